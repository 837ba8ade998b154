/*
 * Converts between the 44 header bytes and a WaveHeader, and builds the header that matches the
 * data really present. FromBytes and ToBytes use the same fixed offsets, so 44 bytes read and
 * written back come out unchanged. ParseWaveHeader starts from FromBytes, then lets the chunk walk
 * decide the data id and size.
 */
#include "audio/WaveHeader.h"

#include <algorithm>

#include "audio/WaveChunks.h"

namespace Glim {

namespace {

uint16_t LoadU16(const uint8_t* p)
{
    // Low byte first: 0x44, 0xAC gives 0xAC44, or 44100.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

void StoreU16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void StoreU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

WaveHeader WaveHeader::FromBytes(std::span<const uint8_t> bytes)
{
    WaveHeader header;
    if (bytes.size() < kWaveHeaderSize)
        return header;
    const uint8_t* p = bytes.data();
    std::copy_n(p, 4, header.chunkId.begin());
    header.riffSize = LoadU32(p + 4);
    std::copy_n(p + 8, 4, header.formType.begin());
    std::copy_n(p + 12, 4, header.formatChunkId.begin());
    header.formatChunkSize = LoadU32(p + 16);
    header.formatTag = LoadU16(p + 20);
    header.channels = LoadU16(p + 22);
    header.sampleRate = LoadU32(p + 24);
    header.byteRate = LoadU32(p + 28);
    header.blockAlign = LoadU16(p + 32);
    header.bitsPerSample = LoadU16(p + 34);
    std::copy_n(p + 36, 4, header.dataChunkId.begin());
    header.dataSize = LoadU32(p + 40);
    return header;
}

std::array<uint8_t, kWaveHeaderSize> WaveHeader::ToBytes() const
{
    std::array<uint8_t, kWaveHeaderSize> bytes {};
    uint8_t* p = bytes.data();
    std::copy(chunkId.begin(), chunkId.end(), p);
    StoreU32(p + 4, riffSize);
    std::copy(formType.begin(), formType.end(), p + 8);
    std::copy(formatChunkId.begin(), formatChunkId.end(), p + 12);
    StoreU32(p + 16, formatChunkSize);
    StoreU16(p + 20, formatTag);
    StoreU16(p + 22, channels);
    StoreU32(p + 24, sampleRate);
    StoreU32(p + 28, byteRate);
    StoreU16(p + 32, blockAlign);
    StoreU16(p + 34, bitsPerSample);
    std::copy(dataChunkId.begin(), dataChunkId.end(), p + 36);
    StoreU32(p + 40, dataSize);
    return bytes;
}

namespace SoundEngine {

WaveHeader ParseWaveHeader(const uint8_t* bytes, size_t size)
{
    // FromBytes checks only the length, so null is turned away here.
    if (bytes == nullptr || size < kWaveHeaderSize)
        return {};
    WaveHeader header = WaveHeader::FromBytes({ bytes, size });
    // Offsets 36 and 40 hold the data header only when the format chunk is 16 bytes, so the walk's
    // result replaces both fields.
    if (const auto chunk = FindWaveDataChunk({ bytes, size })) {
        header.dataChunkId = chunk->id;
        // The cast loses nothing, as pcmBytes never exceeds the 32-bit declared size. With 1044
        // bytes present and the data header at 36, a declared 5000 becomes 1000.
        header.dataSize = static_cast<uint32_t>(chunk->pcmBytes);
    } else {
        // Clears what FromBytes took from the fixed offsets; the format fields stay filled in.
        header.dataChunkId = {};
        header.dataSize = 0;
    }
    return header;
}

} // namespace SoundEngine
} // namespace Glim
