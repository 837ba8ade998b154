/*
 * Packs bytes, bit runs, integers and strings into a growing byte array and reads them back at bit
 * positions that need not fall on byte boundaries. Integers, strings and byte blocks go through
 * WriteByte and ReadByte, which do the shifting, while WriteBits and ReadBits move one bit at a
 * time. The array holds exactly as many bytes as the write position needs, rounded up, and both
 * writers rely on that to know when to append. The stream carries no type marks, so reads must
 * mirror the order and widths of the writes.
 */
#include "storage/Buffer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Glim {

namespace {

// The counts are 32-bit bit positions, so a buffer holds at most this many
// bytes.
constexpr size_t kMaxBytes = static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 8;
constexpr int32_t kMaxBits = static_cast<int32_t>(kMaxBytes * 8);

} // namespace

Buffer::Buffer(Buffer&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_iDataBitSize(other.m_iDataBitSize)
    , m_iReadBitPos(other.m_iReadBitPos)
    , m_iWriteBitPos(other.m_iWriteBitPos)
{
    // The counts were copied, not moved, so they must be reset to agree with the emptied vector.
    other.Clear();
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        m_data = std::move(other.m_data);
        m_iDataBitSize = other.m_iDataBitSize;
        m_iReadBitPos = other.m_iReadBitPos;
        m_iWriteBitPos = other.m_iWriteBitPos;
        other.Clear();
    }
    return *this;
}

Buffer::~Buffer()
{
    Clear();
}

void Buffer::Clear()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_iDataBitSize = 0;
    m_iReadBitPos = 0;
    m_iWriteBitPos = 0;
}

void Buffer::WriteByte(uint8_t value)
{
    // Writes beyond what 32-bit bit counts can address are dropped.
    if (m_iWriteBitPos > kMaxBits - 8)
        return;
    const int shift = m_iWriteBitPos % 8;
    if (shift == 0) {
        m_data.push_back(value);
    } else {
        // At bit 3 the value 0xB5 puts its low five bits on top of the last byte (0xA8) and its
        // high three bits, 0x05, into a new one.
        m_data[static_cast<size_t>(m_iWriteBitPos / 8)] |= static_cast<uint8_t>(value << shift);
        m_data.push_back(static_cast<uint8_t>(value >> (8 - shift)));
    }
    m_iWriteBitPos += 8;
    m_iDataBitSize = std::max(m_iDataBitSize, m_iWriteBitPos);
}

void Buffer::WriteBits(uint32_t value, int count)
{
    count = std::min(count, 32);
    for (int i = 0; i < count && m_iWriteBitPos < kMaxBits; ++i) {
        // A new byte starts at zero because the loop sets bits but does not clear them.
        if (m_iWriteBitPos % 8 == 0)
            m_data.push_back(0);
        if ((value >> i) & 1u)
            m_data[static_cast<size_t>(m_iWriteBitPos / 8)] |= static_cast<uint8_t>(1u << (m_iWriteBitPos % 8));
        ++m_iWriteBitPos;
    }
    m_iDataBitSize = std::max(m_iDataBitSize, m_iWriteBitPos);
}

void Buffer::WriteInt32(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        WriteByte(static_cast<uint8_t>(bits >> (8 * i)));
}

bool Buffer::WriteString(std::string_view text)
{
    if (text.size() > kMaxStringLength)
        return false;
    const size_t length = text.size();
    // The length goes out low byte first, so 300 is written as 0x2C, 0x01; no terminator follows
    // the text.
    WriteByte(static_cast<uint8_t>(length & 0xFF));
    WriteByte(static_cast<uint8_t>((length >> 8) & 0xFF));
    for (char c : text)
        WriteByte(static_cast<uint8_t>(c));
    return true;
}

void Buffer::WriteBytes(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        WriteByte(bytes[i]);
}

uint8_t Buffer::ReadByte()
{
    const int32_t position = m_iReadBitPos;
    // A read position set below 0 reads as past the end.
    if (position < 0)
        return 0;
    const size_t index = static_cast<size_t>(position / 8);
    // Index of the last byte this read touches: bit position 8 gives 1, position 9 gives 2. The
    // sum is 64-bit because a position near the 32-bit maximum would overflow. If that byte is
    // absent, the read position stays where it is.
    const size_t needed = static_cast<size_t>((static_cast<int64_t>(position) + 7) / 8);
    if (needed >= m_data.size())
        return 0;
    const int shift = position % 8;
    uint8_t value;
    if (shift == 0)
        value = m_data[index];
    else
        value = static_cast<uint8_t>((m_data[index] >> shift) | (m_data[index + 1] << (8 - shift)));
    m_iReadBitPos += 8;
    return value;
}

int32_t Buffer::ReadBits(int count, bool signExtend)
{
    count = std::min(count, 32);
    uint32_t result = 0;
    uint32_t lastBit = 0;
    for (int i = 0; i < count; ++i) {
        if (m_iReadBitPos < 0 || static_cast<size_t>(m_iReadBitPos / 8) >= m_data.size())
            break;
        lastBit = (m_data[static_cast<size_t>(m_iReadBitPos / 8)] >> (m_iReadBitPos % 8)) & 1u;
        result |= lastBit << i;
        ++m_iReadBitPos;
    }
    // A 4-bit field 0xE has its top bit set and becomes 0xFFFFFFFE, which is -2. The count test
    // avoids a shift by 32, which is undefined.
    if (signExtend && lastBit != 0 && count < 32)
        result |= ~0u << count;
    return static_cast<int32_t>(result);
}

int32_t Buffer::ReadInt32()
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return static_cast<int32_t>(bits);
}

std::string Buffer::ReadString()
{
    const uint8_t low = ReadByte();
    const uint8_t high = ReadByte();
    const auto length = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    std::string text;
    if (length < 0)
        return text;
    text.reserve(static_cast<size_t>(length));
    // A length that runs past the data still yields that many characters, the absent ones being
    // zero.
    for (int16_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>(ReadByte()));
    return text;
}

void Buffer::ReadBytes(uint8_t* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = ReadByte();
}

void Buffer::SetData(std::vector<uint8_t> bytes)
{
    // Bytes beyond what 32-bit bit counts can address are dropped.
    if (bytes.size() > kMaxBytes)
        bytes.resize(kMaxBytes);
    m_data = std::move(bytes);
    m_iDataBitSize = static_cast<int32_t>(m_data.size() * 8);
    // Later writes append after the loaded bytes.
    m_iWriteBitPos = m_iDataBitSize;
    m_iReadBitPos = 0;
}

} // namespace Glim
