/*
 * Finds the PCM of a RIFF/WAVE file held in memory by stepping from chunk to chunk, and reports
 * offsets into the caller's bytes without copying any sound data.
 */
#pragma once

// Stand-in for the device's checked chunk walk (audio/WaveChunks.h) until it
// lands; same interface.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Glim {

struct WaveChunk {
    std::array<uint8_t, 4> id {};
    uint32_t declaredSize = 0;
    uint64_t headerOffset = 0;
    uint64_t pcmOffset = 0;
    uint64_t pcmBytes = 0;
};

inline std::optional<WaveChunk> FindWaveDataChunk(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 20)
        return std::nullopt;
    auto u32 = [&](uint64_t at) {
        return uint32_t { bytes[at] } | uint32_t { bytes[at + 1] } << 8 | uint32_t { bytes[at + 2] } << 16 |
            uint32_t { bytes[at + 3] } << 24;
    };
    // The first chunk's body starts at 20: a size of 16 puts the next header at 36 and, if that is
    // the data chunk, the PCM at 44.
    uint64_t at = 20 + uint64_t { u32(16) };
    for (int steps = 0;; ++steps) {
        if (at + 8 > bytes.size())
            return std::nullopt;
        WaveChunk chunk;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 4, chunk.id.begin());
        chunk.declaredSize = u32(at + 4);
        // The fourth header is accepted whatever its id, which bounds the walk.
        if (steps == 3 || chunk.id == std::array<uint8_t, 4> { 'd', 'a', 't', 'a' }) {
            chunk.headerOffset = at;
            chunk.pcmOffset = at + 8;
            // A declared size larger than the rest of the file is cut to the bytes present.
            chunk.pcmBytes = std::min<uint64_t>(chunk.declaredSize, bytes.size() - chunk.pcmOffset);
            return chunk;
        }
        at += 8 + uint64_t { chunk.declaredSize };
    }
}

} // namespace Glim
