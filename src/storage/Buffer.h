#pragma once

// A growable byte array written and read as a stream of bits, least
// significant bit first. Bit i of the stream lies in byte i / 8
// at bit i mod 8. Writes append at the write position; reads walk from a
// separate read position. Reading past the end yields zeros.
//
// Threads: a Buffer belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Glim {

class Buffer {
public:
    // Longest string WriteString accepts: the reader takes the 16-bit length
    // as signed, so anything longer would read back empty.
    static constexpr size_t kMaxStringLength = 32767;

    Buffer() = default;
    virtual ~Buffer();

    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    // A moved-from buffer is empty with all three counts 0.
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;

    // Removes all bytes; the three counts become 0.
    void Clear();

    void WriteByte(uint8_t value);
    // Appends the low `count` bits of value (count clamped to 0..32).
    void WriteBits(uint32_t value, int count);
    void WriteInt32(int32_t value);
    // Refuses (false, nothing written) a text longer than kMaxStringLength.
    [[nodiscard]] bool WriteString(std::string_view text);
    void WriteBytes(const uint8_t* bytes, size_t count);

    uint8_t ReadByte();
    // Reads up to 32 bits (count clamped to 32; zero or negative reads
    // nothing). With signExtend, when the last bit read was 1, every result
    // bit from count up to 31 is set.
    int32_t ReadBits(int count, bool signExtend);
    int32_t ReadInt32();
    std::string ReadString();
    void ReadBytes(uint8_t* destination, size_t count);

    // The stream's bytes, e.g. for a file writer.
    const std::vector<uint8_t>& GetData() const { return m_data; }
    // Replaces the bytes (e.g. loaded from a file): the data length and the
    // write position become the bit count, the read position 0.
    void SetData(std::vector<uint8_t> bytes);

    int32_t GetDataLength() const { return m_iDataBitSize; }
    int32_t GetReadPosition() const { return m_iReadBitPos; }
    void SetReadPosition(int32_t bitPosition) { m_iReadBitPos = bitPosition; }
    int32_t GetWritePosition() const { return m_iWriteBitPos; }

private:
    std::vector<uint8_t> m_data;
    int32_t m_iDataBitSize = 0;   // highest write position reached, in bits
    int32_t m_iReadBitPos = 0;    // next bit to read
    int32_t m_iWriteBitPos = 0;   // next bit to write
};

} // namespace Glim
