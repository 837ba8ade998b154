#pragma once

// The chunk walk of a RIFF/WAVE file, checked against the bytes present.
// Chunks follow the format chunk end to end (8-byte header: 4-byte id,
// 32-bit little-endian size, then the bytes; no pad byte after an odd size).

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Glim {

struct WaveChunk {
    std::array<uint8_t, 4> id {};
    uint32_t declaredSize = 0;
    // Offset of the chunk's 8-byte header, and of its bytes right after it.
    uint64_t headerOffset = 0;
    uint64_t pcmOffset = 0;
    // The bytes of the chunk present in the data: min(declared, after it).
    uint64_t pcmBytes = 0;
};

// Steps over at most this many chunks after the format chunk.
inline constexpr int kMaxWaveChunkSteps = 3;

// Walks from the chunk after the format chunk (offset 20 + format chunk
// size) to the first chunk named "data", stepping over at most three
// others; after three steps the chunk reached is taken whatever its id.
// Nullopt when the format chunk size or a chunk header it must read does not
// lie wholly inside the bytes. Offsets are computed in 64 bits: no declared
// size can wrap the walk.
[[nodiscard]] std::optional<WaveChunk> FindWaveDataChunk(std::span<const uint8_t> bytes);

} // namespace Glim
