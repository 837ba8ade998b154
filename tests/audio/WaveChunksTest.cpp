/*
 * Builds small WAVE images in memory and checks how FindWaveDataChunk walks from the format chunk
 * to the PCM bytes. MakeWave puts the chunks one after the other behind a fixed 36-byte start, so
 * the expected offsets can be worked out by hand. The cases cover ordinary layouts, a cut at each
 * possible length and declared sizes far beyond the file.
 */
#include "audio/WaveChunks.h"

#include "WaveFiles.h"

#include <gtest/gtest.h>

using TestSupport::MakeWave;
using TestSupport::WaveChunkDesc;

namespace WaveChunksCases {

using namespace Glim;

std::vector<uint8_t> Bytes(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }

std::string IdOf(const WaveChunk& chunk) { return std::string(chunk.id.begin(), chunk.id.end()); }

// The walk steps over at most three chunks and then takes whatever chunk it stands on. With four
// extra chunks the result is therefore "smpl" and not "data", which only the returned id reveals.
TEST(WaveChunksTest, FindsTheDataChunkOrTheChunkAfterThreeSteps)
{
    struct Case {
        const char* name;
        std::vector<WaveChunkDesc> chunks;
        std::string id;
        uint32_t declared;
        uint64_t pcmOffset;
    };
    // The first chunk's bytes start at 44: 12 for RIFF, 24 for the format chunk and 8 for the
    // chunk's own header. Each skipped chunk adds 8 plus its size, so a 26-byte LIST adds 34. Odd
    // sizes get no pad byte: 3 bytes add 11, not 12.
    const std::vector<Case> cases = {
        { "canonical", { { "data", Bytes(100, 1) } }, "data", 100, 44 },
        { "LIST first", { { "LIST", Bytes(26, 2) }, { "data", Bytes(64, 1) } }, "data", 64, 44 + 34 },
        { "three extra", { { "LIST", Bytes(4, 2) }, { "fact", Bytes(4, 3) }, { "cue ", Bytes(24, 4) }, { "data", Bytes(8, 1) } }, "data", 8,
            44 + 12 + 12 + 32 },
        { "four extra", { { "LIST", Bytes(4, 2) }, { "fact", Bytes(4, 3) }, { "cue ", Bytes(24, 4) }, { "smpl", Bytes(6, 5) }, { "data", Bytes(8, 1) } },
            "smpl", 6, 44 + 12 + 12 + 32 },
        { "odd size, no pad", { { "LIST", Bytes(3, 2) }, { "data", Bytes(5, 1) } }, "data", 5, 44 + 11 },
        { "empty data", { { "data", {} } }, "data", 0, 44 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> wave = MakeWave(1, 22050, 16, c.chunks);
        const auto chunk = FindWaveDataChunk(wave);
        ASSERT_TRUE(chunk);
        EXPECT_EQ(IdOf(*chunk), c.id);
        EXPECT_EQ(chunk->declaredSize, c.declared);
        EXPECT_EQ(chunk->pcmOffset, c.pcmOffset);
        EXPECT_EQ(chunk->headerOffset, c.pcmOffset - 8);
        EXPECT_EQ(chunk->pcmBytes, c.declared);
    }
}

TEST(WaveChunksTest, EveryTruncationReadsOnlyBytesPresent)
{
    const std::vector<uint8_t> wave = MakeWave(2, 44100, 16, { { "LIST", Bytes(10, 2) }, { "data", Bytes(40, 7) } });
    const uint64_t listHeader = 36;
    const uint64_t dataHeader = listHeader + 8 + 10;
    for (size_t size = 0; size <= wave.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly `size` bytes, so that the sanitizer sees any read
        // past the end.
        const std::vector<uint8_t> cut(wave.begin(), wave.begin() + static_cast<ptrdiff_t>(size));
        const auto chunk = FindWaveDataChunk(cut);
        // The data header starts at 54 and its samples at 62. A cut at 61 finds nothing, a cut at
        // 62 finds a chunk with 0 PCM bytes, and a cut at 70 finds 8, while the declared size
        // stays 40.
        if (size < dataHeader + 8) {
            EXPECT_FALSE(chunk);
            continue;
        }
        ASSERT_TRUE(chunk);
        EXPECT_EQ(IdOf(*chunk), "data");
        EXPECT_EQ(chunk->declaredSize, 40u);
        EXPECT_EQ(chunk->pcmBytes, size - (dataHeader + 8));
    }
}

// 0xFFFFFFF8 plus the 8-byte chunk header is exactly 2^32, so a 32-bit sum would lead from the
// LIST chunk at 36 back to 36. An oversized data chunk is still found, with its PCM cut to the 4
// bytes present.
TEST(WaveChunksTest, HugeDeclaredSizesDoNotWrapTheWalk)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> wave;
        bool found;
        uint64_t pcmBytes;
    };
    // A chunk size that would bring a 32-bit offset back to the chunk's own
    // header, walking in circles.
    const std::vector<Case> cases = {
        { "chunk size wraps to the next header", MakeWave(1, 8000, 8, { { "LIST", {}, 0xFFFFFFF8 }, { "data", Bytes(4, 9) } }), false, 0 },
        { "data size beyond the file", MakeWave(1, 8000, 8, { { "data", Bytes(4, 9), 0xFFFFFFFF } }), true, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chunk = FindWaveDataChunk(c.wave);
        ASSERT_EQ(chunk.has_value(), c.found);
        if (chunk) {
            EXPECT_EQ(chunk->pcmBytes, c.pcmBytes);
        }
    }
    std::vector<uint8_t> hugeFormat = MakeWave(1, 8000, 8, { { "data", Bytes(4, 9) } });
    // Bytes 16 to 19 hold the size of the format chunk. The walk starts by stepping over that
    // chunk, so a huge size here has to end it with nothing found.
    hugeFormat[16] = hugeFormat[17] = hugeFormat[18] = hugeFormat[19] = 0xFF;
    EXPECT_FALSE(FindWaveDataChunk(hugeFormat));
}

} // namespace
