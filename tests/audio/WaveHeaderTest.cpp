/*
 * Checks that ParseWaveHeader fills a WaveHeader from raw bytes with the format fields and the
 * data chunk's id and usable size, and that a header survives conversion to bytes and back.
 * MakeWav builds each input, with optional extra chunks ahead of the data. The damaged inputs are
 * cut short or claim too much, and the expected sizes then follow from the bytes really present.
 */
#include "audio/WaveHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "audio/SoundFixtures.h"

namespace WaveHeaderCases {

using TestSupport::Bytes;
using TestSupport::ExtraChunk;
using TestSupport::MakeWav;

// The id is four bytes with no terminating zero, so the text takes its length from the array.
std::string IdText(const std::array<uint8_t, 4>& id)
{
    return std::string(id.begin(), id.end());
}

Bytes Pcm(size_t size)
{
    Bytes pcm(size);
    for (size_t i = 0; i < size; ++i)
        pcm[i] = static_cast<uint8_t>(i * 7);
    return pcm;
}

// The expected id is stored beside the size because the chunk that the walk ends on need not be
// called "data".
struct HeaderCase {
    const char* name;
    std::vector<ExtraChunk> extra;
    const char* expectedId;
    uint32_t expectedSize;
};

TEST(ParseWaveHeader, FindsTheDataChunk)
{
    const std::vector<HeaderCase> cases {
        { "canonical", {}, "data", 100 },
        { "LIST chunk", { { "LIST", Bytes(26, 'x') } }, "data", 100 },
        { "three extra chunks", { { "LIST", Bytes(4) }, { "fact", Bytes(4) }, { "cue ", Bytes(7) } }, "data", 100 },
        // After three steps the fourth extra chunk is taken as the data.
        { "four extra chunks", { { "LIST", Bytes(4) }, { "fact", Bytes(4) }, { "cue ", Bytes(6) }, { "junk", Bytes(9) } }, "junk", 9 },
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes wav = MakeWav(2, 44100, 16, Pcm(100), c.extra);
        const Glim::WaveHeader header = Glim::SoundEngine::ParseWaveHeader(wav.data(), wav.size());
        EXPECT_EQ(IdText(header.dataChunkId), c.expectedId);
        EXPECT_EQ(header.dataSize, c.expectedSize);
        EXPECT_EQ(header.sampleRate, 44100u);
        // The byte rate is 44100 frames of 4 bytes each, 2 channels of 16 bits.
        EXPECT_EQ(header.byteRate, 176400u);
        EXPECT_EQ(header.channels, 2);
        EXPECT_EQ(header.bitsPerSample, 16);
        EXPECT_EQ(header.blockAlign, 4);
    }
}

// Every prefix of a file is parsed from a buffer of exactly that size, so
// AddressSanitizer sees any read past the bytes present.
TEST(ParseWaveHeader, EveryTruncationStaysInsideTheBytes)
{
    const std::vector<std::vector<ExtraChunk>> layouts { {}, { { "LIST", Bytes(26, 'x') } } };
    for (const auto& extra : layouts) {
        const Bytes wav = MakeWav(1, 22050, 8, Pcm(50), extra);
        // The 50 PCM bytes end the file, so the data chunk's 8-byte header starts 58 bytes before
        // the end, with or without a LIST chunk in front.
        const size_t dataHeader = wav.size() - 50 - 8;
        for (size_t length = 0; length <= wav.size(); ++length) {
            SCOPED_TRACE(length);
            const Bytes prefix(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(length));
            const Glim::WaveHeader header = Glim::SoundEngine::ParseWaveHeader(prefix.data(), prefix.size());
            // Below the fixed header size the result is wholly default, with no half-filled
            // fields. From that size on the format fields are valid even when the cut hides the
            // data chunk, and dataSize counts only what is there: a cut 10 bytes past the data
            // header gives 10.
            if (length < Glim::kWaveHeaderSize) {
                EXPECT_EQ(header, Glim::WaveHeader {});
                continue;
            }
            EXPECT_EQ(header.sampleRate, 22050u);
            const uint32_t expected = length < dataHeader + 8 ? 0 : static_cast<uint32_t>(length - dataHeader - 8);
            EXPECT_EQ(header.dataSize, expected);
        }
    }
}

TEST(ParseWaveHeader, ClaimsBeyondTheFileAreCut)
{
    // A data size larger than the bytes present, and a chunk size near 2^32
    // that would wrap a 32-bit walk back into the file.
    const Bytes longClaim = MakeWav(2, 44100, 16, Pcm(40), {}, 0xFFFFFFF0);
    EXPECT_EQ(Glim::SoundEngine::ParseWaveHeader(longClaim.data(), longClaim.size()).dataSize, 40u);

    Bytes wrapping = MakeWav(2, 44100, 16, Pcm(40), { { "LIST", Bytes(8) } });
    const size_t listSize = 40;   // RIFF(12) + fmt(24) + "LIST", then its size
    // This writes the LIST size in little-endian order. The chunk starts at 36, and 36 + 8 +
    // 0xFFFFFFF8 is 2^32 + 36, which 32 bits would turn into 36 again. The expected dataSize of 0
    // shows that the walk gave up.
    for (int i = 0; i < 4; ++i)
        wrapping[listSize + i] = static_cast<uint8_t>(0xFFFFFFF8u >> (8 * i));
    const Glim::WaveHeader header = Glim::SoundEngine::ParseWaveHeader(wrapping.data(), wrapping.size());
    EXPECT_EQ(header.dataSize, 0u);

    // A null pointer gives the default header even when the size claims 100 bytes.
    EXPECT_EQ(Glim::SoundEngine::ParseWaveHeader(nullptr, 100), Glim::WaveHeader {});
}

TEST(WaveHeader, BytesRoundTrip)
{
    const Bytes wav = MakeWav(2, 32000, 16, Pcm(12));
    const Glim::WaveHeader header = Glim::WaveHeader::FromBytes(wav);
    const auto bytes = header.ToBytes();
    // Only as many bytes as ToBytes returns are compared, so the samples after the header play no
    // part.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), wav.begin()));
}

} // namespace
