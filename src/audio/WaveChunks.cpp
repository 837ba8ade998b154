/*
 * Finds the sample data of a wave file by hopping from chunk header to chunk header.
 */
#include "audio/WaveChunks.h"

#include <algorithm>
#include <cstring>

namespace Glim {

namespace {

constexpr uint64_t kChunkHeaderSize = 8;
constexpr std::array<uint8_t, 4> kDataId { 'd', 'a', 't', 'a' };

uint32_t LoadU32(const uint8_t* p) { return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24; }

} // namespace

std::optional<WaveChunk> FindWaveDataChunk(std::span<const uint8_t> bytes)
{
    const uint64_t size = bytes.size();
    if (size < 20)
        return std::nullopt;
    // A 16-byte format chunk gives 20 + 16 = 36.
    uint64_t at = 20 + uint64_t { LoadU32(bytes.data() + 16) };
    for (int step = 0;; ++step) {
        // Testing at > size first keeps the unsigned subtraction from wrapping.
        if (at > size || size - at < kChunkHeaderSize)
            return std::nullopt;
        WaveChunk chunk;
        std::memcpy(chunk.id.data(), bytes.data() + at, 4);
        chunk.declaredSize = LoadU32(bytes.data() + at + 4);
        chunk.headerOffset = at;
        chunk.pcmOffset = at + kChunkHeaderSize;
        chunk.pcmBytes = std::min<uint64_t>(chunk.declaredSize, size - chunk.pcmOffset);
        // step counts the chunks already passed, so at step 3 the fourth chunk is returned even
        // under another id.
        if (chunk.id == kDataId || step == kMaxWaveChunkSteps)
            return chunk;
        at = chunk.pcmOffset + chunk.declaredSize;
    }
}

} // namespace Glim
