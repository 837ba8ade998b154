/*
 * Builds sound files in memory for the tests. The generators produce interleaved 16-bit samples,
 * which go either through Samples16 into MakeWav or straight into MakeSoundOgg. Both makers append
 * to a byte vector through the little-endian Put helpers and can state a false data size on
 * request. DecodeWithVorbisfile skips the 44-byte header that MakeSoundOgg writes and returns the
 * decoded PCM as a reference to compare with.
 */
#pragma once

// Sound files made by the tests: WAV files with optional extra chunks, and
// sound ".ogg" files (44-byte header, then Ogg Vorbis from vorbisenc).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <cstdio>

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace TestSupport {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, as RIFF requires, whatever the byte order of the machine: 0x1234
// becomes 34 12. Bits above the lowest 16 are dropped.
inline void PutU16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Copies exactly four bytes and no terminator, so the id needs four characters, such as "fmt "
// with its trailing blank.
inline void PutId(Bytes& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

struct ExtraChunk {
    std::string id;
    Bytes bytes;
};

// A RIFF/WAVE file: format chunk, the extra chunks, then "data" with `pcm`.
// `claimedDataSize` (when not -1) replaces the data chunk's size field.
inline Bytes MakeWav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& pcm,
    const std::vector<ExtraChunk>& extra = {}, int64_t claimedDataSize = -1)
{
    Bytes out;
    PutId(out, "RIFF");
    size_t extraBytes = 0;
    for (const ExtraChunk& chunk : extra)
        extraBytes += 8 + chunk.bytes.size();
    // Counts everything after this field: 4 for "WAVE", 24 for the format chunk with its header,
    // the extra chunks, 8 for the data header, and the samples. With 4,000 bytes of samples and no
    // extra chunks that is 4,036. It uses the real sample size even when claimedDataSize is given.
    PutU32(out, static_cast<uint32_t>(4 + 24 + extraBytes + 8 + pcm.size()));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, channels);
    PutU32(out, rate);
    // For 16-bit stereo this is 2 x 16 / 8 = 4, which at 44,100 Hz gives 176,400 bytes per second.
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    PutU32(out, rate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, bits);
    for (const ExtraChunk& chunk : extra) {
        PutId(out, chunk.id.c_str());
        PutU32(out, static_cast<uint32_t>(chunk.bytes.size()));
        out.insert(out.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    PutId(out, "data");
    // Any negative value selects the real size, so 0 can be claimed too.
    PutU32(out, claimedDataSize >= 0 ? static_cast<uint32_t>(claimedDataSize) : static_cast<uint32_t>(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

inline Bytes Samples16(const std::vector<int16_t>& samples)
{
    Bytes out;
    for (int16_t s : samples)
        PutU16(out, static_cast<uint16_t>(s));
    // The cast to unsigned keeps the two's-complement bits, so -2 is stored as FE FF.
    return out;
}

// `frames` stereo frames of a sawtooth: left rises by 3 per frame, right
// falls by 5, so every frame of the pattern differs from its neighbours.
inline std::vector<int16_t> StereoRamp(int frames)
{
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // Left starts at -10,000 and right at 10,000. Left wraps after 6,667 frames, right after
        // 4,000, and the pair repeats after 20,000 frames, so offsets that far apart look alike.
        samples.push_back(static_cast<int16_t>((i * 3) % 20000 - 10000));
        samples.push_back(static_cast<int16_t>(10000 - (i * 5) % 20000));
    }
    return samples;
}

inline std::vector<int16_t> StereoSine(int frames, double hertz, double rate, double amplitude)
{
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // The amplitude must not exceed 32,767, or the rounded value no longer fits the cast.
        const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hertz * i / rate)));
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

// One second of 441 Hz at 44,100 Hz: its first half at amplitude 8000, its
// second at 2000, so that where a play starts in it can be heard.
inline std::vector<int16_t> TwoLevelSecond(int channels)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
        // One period is 100 frames, so the level changes after 220.5 periods, where the sine
        // crosses zero, and the switch causes no jump.
        const double amplitude = i < 22050 ? 8000.0 : 2000.0;
        const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * 441.0 * i / 44100.0)));
        samples.insert(samples.end(), static_cast<size_t>(channels), value);
    }
    return samples;
}

// A sound ".ogg": canonical header describing 16-bit PCM of `frames` frames,
// then the Ogg Vorbis stream of the samples (interleaved, `channels`).
inline Bytes MakeSoundOgg(const std::vector<int16_t>& samples, int channels, int rate, int64_t claimedDataSize = -1)
{
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    // Describes the decoded PCM, not the Ogg bytes that follow: 44,100 mono frames give 88,200.
    const uint32_t dataSize = claimedDataSize >= 0 ? static_cast<uint32_t>(claimedDataSize)
                                                   : static_cast<uint32_t>(frames * channels * 2);
    Bytes out;
    PutId(out, "RIFF");
    // 36 is the rest of the header after this field, 4 + 24 + 8. A claimed size changes this field
    // as well, unlike in MakeWav.
    PutU32(out, 36 + dataSize);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, static_cast<uint16_t>(channels));
    PutU32(out, static_cast<uint32_t>(rate));
    PutU32(out, static_cast<uint32_t>(rate * channels * 2));
    PutU16(out, static_cast<uint16_t>(channels * 2));
    PutU16(out, 16);
    PutId(out, "data");
    PutU32(out, dataSize);

    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the output the same from run to run.
    ogg_stream_init(&stream, 1234);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    auto emit = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing forces the three header packets out, so that audio begins on a fresh page, as
    // Vorbis demands.
    while (ogg_stream_flush(&stream, &page) != 0)
        emit(page);

    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // Feeds at most 4,096 frames at a time. 44,100 frames make ten full chunks and one of
        // 3,140; the next chunk is 0, and writing 0 frames tells the encoder that the input has
        // ended.
        const size_t chunk = std::min<size_t>(4096, frames - done);
        if (chunk == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            // Splits the interleaved samples into one float array per channel, scaled to the range
            // from -1 to just below 1.
            for (size_t i = 0; i < chunk; ++i) {
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            done += chunk;
        }
        // One chunk may complete several blocks or none, so each stage is drained before more
        // input goes in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    emit(page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // Ends the loop even if no page carried the end mark; otherwise the end of input would be
        // signalled again.
        if (chunk == 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        emit(page);

    // The block and the encoder state refer to info, so info is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// What plain vorbisfile (ov_open on a stdio stream, ov_read) decodes from a
// sound ".ogg" after its header.
inline Bytes DecodeWithVorbisfile(const Bytes& soundOgg)
{
    Bytes pcm;
    // The const_cast is acceptable because mode "rb" only reads. The input must be longer than the
    // 44-byte header, or the size wraps around.
    FILE* file = fmemopen(const_cast<uint8_t*>(soundOgg.data() + 44), soundOgg.size() - 44, "rb");
    OggVorbis_File vf;
    // When ov_open fails, the stream still belongs to the caller and has to be closed here.
    if (ov_open(file, &vf, nullptr, 0) < 0) {
        std::fclose(file);
        return pcm;
    }
    char buffer[4096];
    int section = 0;
    long got = 0;
    // Asks for little-endian, 16-bit, signed samples, the layout Samples16 writes. Both the end
    // (0) and an error (negative) stop the loop, so a damaged stream yields shorter PCM.
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0)
        pcm.insert(pcm.end(), buffer, buffer + got);
    ov_clear(&vf);   // closes the stream
    return pcm;
}

} // namespace TestSupport
