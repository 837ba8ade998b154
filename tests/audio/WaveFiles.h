#pragma once

// Small RIFF/WAVE files made by the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/SoundFixtures.h"

namespace TestSupport {

struct WaveChunkDesc {
    std::string id; // four characters
    std::vector<uint8_t> bytes;
    // Declared size; -1 means the byte count.
    int64_t declared = -1;
};

// "RIFF", size, "WAVE", a 16-byte PCM format chunk, then the chunks given.
inline std::vector<uint8_t> MakeWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<WaveChunkDesc>& chunks)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    PutU32(out, 0);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, channels);
    PutU32(out, rate);
    const uint32_t align = channels * bits / 8u;
    PutU32(out, rate * align);
    PutU16(out, align);
    PutU16(out, bits);
    for (const WaveChunkDesc& chunk : chunks) {
        out.insert(out.end(), chunk.id.begin(), chunk.id.begin() + 4);
        PutU32(out, chunk.declared < 0 ? static_cast<uint32_t>(chunk.bytes.size()) : static_cast<uint32_t>(chunk.declared));
        out.insert(out.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    const auto riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return out;
}

} // namespace TestSupport
