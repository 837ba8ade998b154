#pragma once

// The canonical 44-byte RIFF/WAVE header that begins every sound file, ".wav"
// and ".ogg" alike (in a sound ".ogg" it describes the PCM the Ogg stream
// decodes to). All numbers little-endian; the chunk ids are kept but never
// compared with anything except "data" by the chunk walk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Glim {

constexpr size_t kWaveHeaderSize = 44;

struct WaveHeader {
    std::array<uint8_t, 4> chunkId {};        // "RIFF"
    uint32_t riffSize = 0;                    // file size - 8 in a canonical file
    std::array<uint8_t, 4> formType {};       // "WAVE"
    std::array<uint8_t, 4> formatChunkId {};  // "fmt "
    uint32_t formatChunkSize = 0;             // 16 in a canonical file
    uint16_t formatTag = 0;                   // 1 = PCM
    uint16_t channels = 0;
    uint32_t sampleRate = 0;                  // Hz
    uint32_t byteRate = 0;                    // bytes per second
    uint16_t blockAlign = 0;                  // bytes per sample frame
    uint16_t bitsPerSample = 0;
    std::array<uint8_t, 4> dataChunkId {};    // "data" in a canonical file
    uint32_t dataSize = 0;                    // bytes of PCM

    // Reads the 44 bytes field by field; fewer than 44 bytes give a zero header.
    static WaveHeader FromBytes(std::span<const uint8_t> bytes);
    std::array<uint8_t, kWaveHeaderSize> ToBytes() const;

    friend bool operator==(const WaveHeader&, const WaveHeader&) = default;
};

namespace SoundEngine {

// The file's first 44 bytes with the data chunk id and size replaced by those
// of the chunk the checked chunk walk finds. `size` is the number of bytes
// present; under 44 gives a zero header, a walk that leaves the file finds no
// data (size 0), and the data size is never more than the bytes present after
// the chunk header.
WaveHeader ParseWaveHeader(const uint8_t* bytes, size_t size);

} // namespace SoundEngine
} // namespace Glim
