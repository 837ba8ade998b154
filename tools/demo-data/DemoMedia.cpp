// Sounds and videos of the demo data: encoded here with the codecs' own
// encoders (vorbisenc, libtheora's encoder, libvpx's VP8 encoder), every
// stream serial and seed fixed so that the bytes repeat.

#include "demo-data/DemoWriters.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/files/FileSystem.h"

namespace DemoData {

namespace {

// Little-endian, low byte first, whatever the machine's own order: 0x1234 becomes 34 12. Bits
// above the lower sixteen are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The low half goes first, so 0x00010203 becomes 03 02 01 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    PutU32(out, static_cast<uint32_t>(value));
    PutU32(out, static_cast<uint32_t>(value >> 32));
}

// Copies exactly four characters and no terminator, so the tag must have at least four.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// The canonical 44-byte header of 16-bit PCM of `dataSize` bytes.
void PutWaveHeader(std::vector<uint8_t>& out, int channels, uint32_t dataSize)
{
    PutTag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field themselves: 44 header bytes less 8 make
    // 36, plus the samples.
    PutU32(out, dataSize + 36);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // The length of the format fields that follow; format 1 is plain integer PCM.
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, static_cast<uint32_t>(channels));
    PutU32(out, kSampleRate);
    // Bytes per second, then bytes per frame of all channels, at two bytes a sample: a stereo
    // frame takes 4.
    PutU32(out, static_cast<uint32_t>(kSampleRate * channels * 2));
    PutU16(out, static_cast<uint32_t>(channels * 2));
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataSize);
}

// The page only points into memory owned by the stream, which later calls on that stream may
// reuse, so both parts are copied out at once.
void PutPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

bool WriteFileBytes(const std::string& diskPath, const std::vector<uint8_t>& bytes, std::string& error)
{
    if (!Platform::WriteFileAtomically(diskPath, bytes)) {
        error = diskPath + ": cannot write";
        return false;
    }
    return true;
}

// A tone of the name's own pitch with short fades at both ends, so that a
// stand-in clicks no louder than it must. Frames x channels floats.
std::vector<float> MakeTone(const SoundSpec& sound, size_t frames)
{
    const uint32_t hash = NameHash(sound.path);
    // Gives whole frequencies from 220 to 659 Hz; a hash of 1000 leaves 120 and so 340 Hz. The
    // same name has the same pitch in each run.
    const double frequency = 220.0 + static_cast<double>(hash % 440);
    // A hundredth of a second, or a quarter of a very short sound, so the two ramps can't overlap.
    // Under four frames it is 0, and the tests below then avoid a division by zero.
    const size_t fade = std::min<size_t>(frames / 4, kSampleRate / 100);
    std::vector<float> samples(frames * static_cast<size_t>(sound.channels));
    constexpr double kTwoPi = 6.283185307179586;
    for (size_t i = 0; i < frames; ++i) {
        double level = 0.3;
        if (fade > 0 && i < fade)
            level *= static_cast<double>(i) / static_cast<double>(fade);
        // Reaches exactly 0 on the last frame: with a fade of 4 the last four frames are scaled by
        // 3/4, 2/4, 1/4 and 0.
        if (fade > 0 && frames - i <= fade)
            level *= static_cast<double>(frames - i - 1) / static_cast<double>(fade);
        const double value = level * std::sin(kTwoPi * frequency * static_cast<double>(i) / kSampleRate);
        for (int channel = 0; channel < sound.channels; ++channel) {
            // The second channel a fifth higher: a stereo file sounds stereo.
            const double ratio = channel == 0 ? 1.0 : 1.5;
            // Channels are interleaved, frame by frame, which is the order the PCM writer and the
            // Vorbis encoder both read.
            samples[i * sound.channels + channel] =
                channel == 0 ? static_cast<float>(value)
                             : static_cast<float>(level * std::sin(kTwoPi * frequency * ratio * i / kSampleRate));
        }
    }
    return samples;
}

// Clamping first keeps the result within -32767 to 32767, so the narrowing can't wrap round. A
// level of 0.3 becomes 9830.
int16_t ToPcm(float value)
{
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// Appends a complete Ogg stream to whatever the buffer already holds. The three headers come
// first, then the samples go in by chunks while finished packets are drained into pages, and an
// end mark brings out the rest.
bool EncodeVorbis(const std::vector<float>& samples, const SoundSpec& sound, size_t frames,
                  std::vector<uint8_t>& out, std::string& error)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, sound.channels, kSampleRate, 0.1f) != 0) {
        vorbis_info_clear(&info);
        error = sound.path + ": the Vorbis encoder refused the format";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial follows the name, not a random number: same input, same bytes.
    ogg_stream_init(&stream, static_cast<int>(NameHash(sound.path) & 0x7FFFFFFF));

    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // Flushing forces out pages that aren't full, so the audio packets start on a fresh page, as
    // the Vorbis mapping for Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        PutPage(out, page);

    // Takes each block the encoder has ready through analysis and bitrate management into packets,
    // and writes pages as they fill up. It must run after every hand-over of samples, the final
    // empty one included.
    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    PutPage(out, page);
            }
        }
    };
    constexpr size_t kChunk = 1024;
    for (size_t done = 0; done < frames; done += kChunk) {
        // The last chunk may be shorter: 2500 frames go in as 1024, 1024 and 452.
        const size_t count = std::min(kChunk, frames - done);
        // The encoder hands out a new write position each time, so the buffer is asked for in
        // every round. It has one array per channel, and the interleaved samples are split up
        // here.
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            for (int channel = 0; channel < sound.channels; ++channel)
                buffer[channel][i] = samples[(done + i) * sound.channels + channel];
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
    }
    // A count of zero tells the encoder that the input has ended; it then releases its remaining
    // blocks and marks the last packet as the end of the stream.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        PutPage(out, page);

    // The info is cleared last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

// One 4:2:0 frame showing its number: planes of width x height luma and
// half-size chroma.
struct Frame {
    int width;
    int height;
    std::vector<uint8_t> y, u, v;
};

// Coverage from the painter becomes brightness, while the name's hash sets one flat tint for the
// whole video. Width and height must be even, or the chroma planes would lose a column or row.
Frame MakeFrame(const LabelPainter& painter, int width, int height, int number, uint32_t hash)
{
    Frame frame{width, height, {}, {}, {}};
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * height, 0);
    painter.Paint(std::to_string(number), coverage.data(), width, height);
    frame.y.resize(coverage.size());
    // Maps coverage 0 to 255 onto luma 40 to 235: bare ground is 40, a half-covered 128 gives 137.
    // The product is computed as an int and so doesn't overflow a byte.
    for (size_t i = 0; i < coverage.size(); ++i)
        frame.y[i] = static_cast<uint8_t>(40 + coverage[i] * 195 / 255);
    const size_t chroma = static_cast<size_t>(width / 2) * (height / 2);
    // Five bits of the hash for each plane, giving 112 to 143. A hash of 0x45 has the low bits 5
    // and the next bits 2, so the planes hold 117 and 114.
    frame.u.assign(chroma, static_cast<uint8_t>(112 + (hash & 0x1F)));
    frame.v.assign(chroma, static_cast<uint8_t>(112 + ((hash >> 5) & 0x1F)));
    return frame;
}

bool EncodeTheora(const VideoSpec& video, const LabelPainter& painter, std::vector<uint8_t>& out,
                  std::string& error)
{
    th_info info;
    th_info_init(&info);
    // Theora codes frames in multiples of 16, so the size is rounded up: a width of 100 is coded
    // as 112. The picture fields keep the real size, which tells players what to show.
    info.frame_width = static_cast<ogg_uint32_t>((video.width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((video.height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(video.width);
    info.pic_height = static_cast<ogg_uint32_t>(video.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    // A target bitrate of 0 makes the encoder work by the quality value instead.
    info.target_bitrate = 0;
    info.quality = 32;
    info.fps_numerator = kVideoFramesPerSecond;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (encoder == nullptr) {
        error = video.path + ": the Theora encoder refused the format";
        return false;
    }
    th_comment comment;
    th_comment_init(&comment);
    ogg_stream_state stream;
    const uint32_t hash = NameHash(video.path);
    ogg_stream_init(&stream, static_cast<int>(hash & 0x7FFFFFFF));
    ogg_page page;
    ogg_packet packet;
    // The first header alone on the first page, as decoders expect.
    bool first = true;
    // All header packets must be fetched before the first frame goes in.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            while (ogg_stream_flush(&stream, &page) != 0)
                PutPage(out, page);
            first = false;
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        PutPage(out, page);

    // The encoder expects planes of the coded size and not of the picture size, so frames are
    // drawn with the rounding included.
    const int frameWidth = (video.width + 15) & ~15;
    const int frameHeight = (video.height + 15) & ~15;
    bool ok = true;
    for (int number = 0; number < video.frames && ok; ++number) {
        const Frame frame = MakeFrame(painter, frameWidth, frameHeight, number, hash);
        th_ycbcr_buffer planes;
        // The plane type has no const pointer, hence the casts. The frame lives to the end of the
        // loop body, beyond the calls that encode it.
        planes[0] = {frameWidth, frameHeight, frameWidth, const_cast<unsigned char*>(frame.y.data())};
        planes[1] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, const_cast<unsigned char*>(frame.u.data())};
        planes[2] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, const_cast<unsigned char*>(frame.v.data())};
        if (th_encode_ycbcr_in(encoder, planes) != 0) {
            error = video.path + ": the Theora encoder refused frame " + std::to_string(number);
            ok = false;
            break;
        }
        // The flag lets the encoder mark the packet of the final frame as the end of the stream.
        const int last = number + 1 == video.frames ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) != 0)
                PutPage(out, page);
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        PutPage(out, page);
    // A refused frame also comes through here, so the encoder is released either way; the caller
    // writes no file when the result is false.
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    return ok;
}

bool EncodeVp8(const VideoSpec& video, const LabelPainter& painter, std::vector<uint8_t>& out, std::string& error)
{
    // The twin has half the width and height. The manifest's multiples of 4 keep both halves even,
    // as the 4:2:0 planes need.
    const int width = video.width / 2;
    const int height = video.height / 2;
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK) {
        error = video.path + ": no VP8 encoder configuration";
        return false;
    }
    config.g_w = static_cast<unsigned>(width);
    config.g_h = static_cast<unsigned>(height);
    // One time unit is one frame, so the frame number serves as the timestamp and each duration is
    // 1.
    config.g_timebase.num = 1;
    config.g_timebase.den = kVideoFramesPerSecond;
    config.rc_target_bitrate = 200;
    config.g_threads = 1;
    // With no look-ahead the encoder does not hold frames back to study later ones.
    config.g_lag_in_frames = 0;
    config.kf_max_dist = 30;
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK) {
        error = video.path + ": the VP8 encoder refused the format";
        return false;
    }

    // The IVF header: the rate field holds twice the frame rate, which the
    // game's reader halves.
    PutTag(out, "DKIF");
    PutU16(out, 0);
    PutU16(out, 32);
    PutTag(out, "VP80");
    PutU16(out, static_cast<uint32_t>(width));
    PutU16(out, static_cast<uint32_t>(height));
    PutU32(out, 2 * kVideoFramesPerSecond);
    PutU32(out, 1);
    // The number of frames isn't known until encoding ends, so a zero is written now and its place
    // kept. In an empty buffer that place is offset 24.
    const size_t countOffset = out.size();
    PutU32(out, 0);
    PutU32(out, 0);
    uint32_t written = 0;

    // Each frame gets the 12-byte IVF frame header, a 4-byte size and an 8-byte timestamp, and
    // then its data. The data belongs to the encoder and is valid only until the next call on it,
    // so it is copied here. Packets of other kinds are skipped and not counted.
    auto collect = [&]() {
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iterator)) {
            if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
                continue;
            PutU32(out, static_cast<uint32_t>(packet->data.frame.sz));
            PutU64(out, static_cast<uint64_t>(packet->data.frame.pts));
            const auto* bytes = static_cast<const uint8_t*>(packet->data.frame.buf);
            out.insert(out.end(), bytes, bytes + packet->data.frame.sz);
            ++written;
        }
    };

    vpx_image_t image;
    bool ok = vpx_img_alloc(&image, VPX_IMG_FMT_I420, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            1) != nullptr;
    const uint32_t hash = NameHash(video.path);
    for (int number = 0; number < video.frames && ok; ++number) {
        const Frame frame = MakeFrame(painter, width, height, number, hash);
        // Copied row by row because the image may have strides wider than its rows, while the
        // frame's planes are packed without gaps.
        for (int row = 0; row < height; ++row)
            std::memcpy(image.planes[0] + row * image.stride[0], frame.y.data() + row * width, width);
        for (int row = 0; row < height / 2; ++row) {
            std::memcpy(image.planes[1] + row * image.stride[1], frame.u.data() + row * (width / 2), width / 2);
            std::memcpy(image.planes[2] + row * image.stride[2], frame.v.data() + row * (width / 2), width / 2);
        }
        if (vpx_codec_encode(&codec, &image, number, 1, 0, VPX_DL_GOOD_QUALITY) != VPX_CODEC_OK) {
            error = video.path + ": the VP8 encoder refused frame " + std::to_string(number);
            ok = false;
        }
        collect();
    }
    if (ok) {
        // Drain whatever the encoder still holds.
        for (int round = 0; round < 16; ++round) {
            // A null image asks the encoder to finish its pending work. A round that adds no frame
            // means nothing is left; the limit of 16 keeps the loop finite.
            const uint32_t before = written;
            if (vpx_codec_encode(&codec, nullptr, -1, 1, 0, VPX_DL_GOOD_QUALITY) != VPX_CODEC_OK)
                break;
            collect();
            if (written == before)
                break;
        }
        vpx_img_free(&image);
    }
    vpx_codec_destroy(&codec);
    // Fills in the count reserved in the header, low byte first like the other fields.
    out[countOffset] = static_cast<uint8_t>(written);
    out[countOffset + 1] = static_cast<uint8_t>(written >> 8);
    out[countOffset + 2] = static_cast<uint8_t>(written >> 16);
    out[countOffset + 3] = static_cast<uint8_t>(written >> 24);
    return ok;
}

} // namespace

bool WriteSound(const std::string& diskPath, const SoundSpec& sound, std::string& error)
{
    // Rounded to whole frames, a frame being one sample for each channel. Half a second of stereo
    // is half of kSampleRate in frames and twice kSampleRate in bytes.
    const size_t frames = static_cast<size_t>(std::lround(sound.seconds * kSampleRate));
    const std::vector<float> samples = MakeTone(sound, frames);
    const auto dataSize = static_cast<uint32_t>(frames * sound.channels * 2);
    std::vector<uint8_t> out;
    // The header is written for both kinds of file: PCM samples follow it in a .wav, and the Ogg
    // stream is appended after it otherwise. Its data size counts 16-bit PCM bytes in either case.
    PutWaveHeader(out, sound.channels, dataSize);
    const bool isWave = diskPath.size() >= 4 && diskPath.compare(diskPath.size() - 4, 4, ".wav") == 0;
    if (isWave) {
        out.reserve(out.size() + dataSize);
        for (float value : samples)
            PutU16(out, static_cast<uint16_t>(ToPcm(value)));
    } else if (!EncodeVorbis(samples, sound, frames, out, error)) {
        return false;
    }
    return WriteFileBytes(diskPath, out, error);
}

// Repeats one line of text until the size is reached, cutting the last copy short. For "a.bin" the
// line has 18 bytes, so 40 bytes hold it twice plus "plac". The line is never empty, which keeps
// the remainder defined.
bool WritePlaceholder(const std::string& diskPath, const FileSpec& file, std::string& error)
{
    const std::string line = "placeholder " + file.path + "\n";
    std::vector<uint8_t> out(static_cast<size_t>(file.bytes));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(line[i % line.size()]);
    return WriteFileBytes(diskPath, out, error);
}

bool WriteVideo(const std::string& root, const VideoSpec& video, const LabelPainter& painter, std::string& error)
{
    std::string theoraDisk;
    std::string twinDisk;
    // Both names are settled before the slow encoding starts, so a bad one fails with nothing
    // encoded.
    if (!PrepareFile(root, video.path, theoraDisk) || !PrepareFile(root, VideoTwinPath(video.path), twinDisk)) {
        error = video.path + ": bad video name";
        return false;
    }
    std::vector<uint8_t> theora;
    std::vector<uint8_t> vp8;
    // The chain stops at the first failure, whose message stays in the error. Each file is written
    // only after its own encoding succeeded, so when the VP8 step fails the Theora file is already
    // on disk.
    return EncodeTheora(video, painter, theora, error) && WriteFileBytes(theoraDisk, theora, error) &&
           EncodeVp8(video, painter, vp8, error) && WriteFileBytes(twinDisk, vp8, error);
}

} // namespace DemoData
