/*
 * Checks a stream of bits that is written at one position and read at another, both counted in
 * bits. Bits fill each byte from the lowest upwards, and fields follow each other without padding,
 * so a reader has to ask for the same widths in the same order as the writer. The tests compare
 * the raw bytes from GetData, read values back, or do both. They also pin the edges: reads at or
 * beyond the end, counts outside 0 to 32, strings too long to store, and buffers that are cleared,
 * refilled, copied or moved.
 */
#include "storage/Buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace BufferCases {

using Glim::Buffer;

TEST(BufferTest, NewBufferIsEmpty)
{
    Buffer buffer;
    EXPECT_TRUE(buffer.GetData().empty());
    EXPECT_EQ(buffer.GetDataLength(), 0);
    EXPECT_EQ(buffer.GetReadPosition(), 0);
    EXPECT_EQ(buffer.GetWritePosition(), 0);
}

// The first value takes the low half of byte 0, so 0xFF is split: four bits go on top of 0xB,
// giving 0xFB, and four go to the bottom of byte 1, giving 0x0F. Only the length of 12 tells that
// the top of byte 1 holds no data.
TEST(BufferTest, FourBitsThenByteStraddle)
{
    Buffer buffer;
    buffer.WriteBits(0b1011, 4);
    buffer.WriteByte(0xFF);
    EXPECT_EQ(buffer.GetData(), (std::vector<uint8_t>{0xFB, 0x0F}));
    EXPECT_EQ(buffer.GetDataLength(), 12);
    EXPECT_EQ(buffer.GetWritePosition(), 12);

    EXPECT_EQ(buffer.ReadBits(4, false), 0b1011);
    EXPECT_EQ(buffer.ReadByte(), 0xFF);
    EXPECT_EQ(buffer.GetReadPosition(), 12);
}

// The unused bits of the last byte have to stay zero: a leak of the upper bits would give 0xF5 or
// more set bits instead of 0x05.
TEST(BufferTest, WriteBitsIgnoresHighBits)
{
    Buffer buffer;
    buffer.WriteBits(0xFFFFFFF5u, 3);   // only 1, 0, 1 are written
    EXPECT_EQ(buffer.GetData(), (std::vector<uint8_t>{0x05}));
    EXPECT_EQ(buffer.GetWritePosition(), 3);
}

// One entry per bit spells out the stream, lowest bit first: {1, 1, 0} reads as 1 + 2 = 3, not 6.
struct SignCase {
    std::vector<int> bits;   // in stream order
    int count;
    bool signExtend;
    int32_t expected;
};

// With signExtend the last bit read is the sign. {1, 0, 1} is 5 as plain bits and 5 - 8 = -3 when
// extended; a single 1 becomes 1 - 2 = -1.
TEST(BufferTest, ReadBitsSignExtension)
{
    const SignCase cases[] = {
        {{1, 1, 0}, 3, true, 3},
        {{1, 0, 1}, 3, true, -3},
        {{1, 0, 1}, 3, false, 5},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 8, true, -128},
        {{1}, 1, true, -1},
    };
    for (const SignCase& c : cases) {
        Buffer buffer;
        for (int bit : c.bits)
            buffer.WriteBits(static_cast<uint32_t>(bit), 1);
        EXPECT_EQ(buffer.ReadBits(c.count, c.signExtend), c.expected) << "count " << c.count;
    }
}

// ReadByte takes eight bits or none. Zero is also a valid byte, so only the unmoved position shows
// that the read failed.
TEST(BufferTest, ReadByteNearEndReturnsZeroAndStays)
{
    Buffer buffer;
    buffer.WriteByte(0xAB);
    buffer.WriteByte(0xCD);
    buffer.SetReadPosition(13);   // 3 bits before the end of the last byte
    EXPECT_EQ(buffer.ReadByte(), 0);
    EXPECT_EQ(buffer.GetReadPosition(), 13);

    buffer.SetReadPosition(16);   // exactly at the end
    EXPECT_EQ(buffer.ReadByte(), 0);
    EXPECT_EQ(buffer.GetReadPosition(), 16);

    buffer.SetReadPosition(8);    // the last whole byte still reads
    EXPECT_EQ(buffer.ReadByte(), 0xCD);
    EXPECT_EQ(buffer.GetReadPosition(), 16);
}

// Unlike ReadByte, ReadBits hands over what is left: three of the eight bits asked for, as the low
// bits of the result, and the position stops at the end.
TEST(BufferTest, ReadBitsStopsAtEnd)
{
    Buffer buffer;
    buffer.WriteByte(0xFF);
    buffer.SetReadPosition(5);
    EXPECT_EQ(buffer.ReadBits(8, false), 0b111);
    EXPECT_EQ(buffer.GetReadPosition(), 8);
    EXPECT_EQ(buffer.ReadBits(8, true), 0);   // nothing read, no sign
    EXPECT_EQ(buffer.GetReadPosition(), 8);
}

// A negative position is kept as given, not corrected to 0. The data is all ones, so any bit that
// was read by mistake would show.
TEST(BufferTest, NegativeReadPositionReadsNothing)
{
    Buffer buffer;
    buffer.WriteInt32(-1);
    buffer.SetReadPosition(-5);
    EXPECT_EQ(buffer.ReadByte(), 0);
    EXPECT_EQ(buffer.ReadBits(4, true), 0);
    EXPECT_EQ(buffer.GetReadPosition(), -5);
}

// Fault 3: a count above 32 must not shift past 32 bits; a negative count
// reads nothing.
TEST(BufferTest, ReadBitsCountClamped)
{
    // readPosition shows how many bits were really taken, which the value alone cannot: -1 comes
    // out of any all-ones read with a sign.
    struct Case {
        int count;
        bool signExtend;
        int32_t expected;
        int32_t readPosition;
    };
    const Case cases[] = {
        {33, false, -1, 32},
        {64, true, -1, 32},
        {1000, false, -1, 32},
        {32, false, -1, 32},
        {0, true, 0, 0},
        {-1, true, 0, 0},
        {-1000, false, 0, 0},
    };
    for (const Case& c : cases) {
        Buffer buffer;
        // Two integers give 64 bits, so a read that stops at 32 was stopped by the limit on the
        // count and not by the end of the data.
        buffer.WriteInt32(-1);
        buffer.WriteInt32(-1);
        EXPECT_EQ(buffer.ReadBits(c.count, c.signExtend), c.expected) << "count " << c.count;
        EXPECT_EQ(buffer.GetReadPosition(), c.readPosition) << "count " << c.count;
    }
}

TEST(BufferTest, WriteBitsCountClamped)
{
    const struct {
        int count;
        int32_t writePosition;
    } cases[] = {{40, 32}, {32, 32}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        Buffer buffer;
        buffer.WriteBits(0xFFFFFFFFu, c.count);
        EXPECT_EQ(buffer.GetWritePosition(), c.writePosition) << "count " << c.count;
        // The expected positions are 0 and 32, whole bytes, so the division is exact: 32 bits make
        // 4 bytes.
        EXPECT_EQ(buffer.GetData().size(), static_cast<size_t>(c.writePosition / 8));
    }
}

// A string is stored as a 16-bit length, low byte first, and then its bytes without an ending
// zero.
TEST(BufferTest, StringBytesAndRoundTrip)
{
    Buffer buffer;
    ASSERT_TRUE(buffer.WriteString("abc"));
    EXPECT_EQ(buffer.GetData(), (std::vector<uint8_t>{3, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(buffer.ReadString(), "abc");
}

TEST(BufferTest, StringRoundTripAtEveryBitOffset)
{
    // The texts cover a zero byte inside the string, a length that needs both of its bytes (300 is
    // 0x012C) and the longest string accepted.
    const std::string texts[] = {"", "x", std::string("a\0b", 3), std::string(300, 'q'),
                                 std::string(Buffer::kMaxStringLength, 'z')};
    for (int offset = 0; offset < 8; ++offset) {
        for (const std::string& text : texts) {
            Buffer buffer;
            buffer.WriteBits(0b1010101, offset);
            ASSERT_TRUE(buffer.WriteString(text));
            // The integer behind the string reads back wrong if ReadString leaves the position
            // even one bit off.
            buffer.WriteInt32(0x12345678);
            buffer.ReadBits(offset, false);
            EXPECT_EQ(buffer.ReadString(), text) << "offset " << offset << " size " << text.size();
            EXPECT_EQ(buffer.ReadInt32(), 0x12345678);
        }
    }
}

// Fault 2: a string the reader would read back as empty is refused, so the
// stream stays in step.
TEST(BufferTest, OverlongStringRefused)
{
    // As a signed 16-bit length, 40000 would read back as -25536 and 65535 as -1, while 65536 and
    // 70000 would wrap to 0 and 4464.
    const size_t sizes[] = {Buffer::kMaxStringLength + 1, 40000, 65535, 65536, 70000};
    for (size_t size : sizes) {
        Buffer buffer;
        buffer.WriteByte(7);
        EXPECT_FALSE(buffer.WriteString(std::string(size, 'x'))) << size;
        // A refused string leaves nothing behind, not even its length, so the next value follows
        // directly on the first byte.
        EXPECT_EQ(buffer.GetWritePosition(), 8) << size;
        EXPECT_EQ(buffer.GetDataLength(), 8) << size;
        EXPECT_EQ(buffer.GetData().size(), 1u) << size;
        buffer.WriteInt32(42);
        EXPECT_EQ(buffer.ReadByte(), 7);
        EXPECT_EQ(buffer.ReadInt32(), 42);
    }
}

TEST(BufferTest, NegativeStoredLengthReadsEmpty)
{
    Buffer buffer;
    buffer.WriteByte(0x00);
    buffer.WriteByte(0x80);   // length -32768
    buffer.WriteByte('a');
    EXPECT_EQ(buffer.ReadString(), "");
    EXPECT_EQ(buffer.GetReadPosition(), 16);   // nothing more is read
    EXPECT_EQ(buffer.ReadByte(), 'a');
}

// The result keeps the stored length of 4, with zeros for the two missing bytes. The expected text
// needs its explicit size, or it would end at the first zero.
TEST(BufferTest, TruncatedStringReadsZeros)
{
    Buffer buffer;
    buffer.WriteByte(4);
    buffer.WriteByte(0);
    buffer.WriteByte('h');
    buffer.WriteByte('i');
    EXPECT_EQ(buffer.ReadString(), std::string("hi\0\0", 4));
}

// From offset 1 on, the 32 bits spread over five bytes, so each byte of the value is put together
// from two bytes of the stream.
TEST(BufferTest, Int32RoundTripAtEveryOffset)
{
    const int32_t values[] = {0, 1, -1, 0x12345678, INT32_MIN, INT32_MAX, -123456789};
    for (int offset = 0; offset < 8; ++offset) {
        for (int32_t value : values) {
            Buffer buffer;
            buffer.WriteBits(0x5A, offset);
            buffer.WriteInt32(value);
            buffer.SetReadPosition(offset);
            EXPECT_EQ(buffer.ReadInt32(), value) << "offset " << offset;
            EXPECT_EQ(buffer.GetDataLength(), offset + 32);
        }
    }
}

// A round trip would also pass if writer and reader both used the opposite order, so the bytes
// themselves are compared.
TEST(BufferTest, Int32IsLowByteFirst)
{
    Buffer buffer;
    buffer.WriteInt32(0x11223344);
    EXPECT_EQ(buffer.GetData(), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
}

// The leading bit shifts every byte across a boundary; the only set bit of 0x80, for instance,
// lands in the byte after.
TEST(BufferTest, BytesRoundTripUnaligned)
{
    const uint8_t bytes[] = {0x00, 0xFF, 0x80, 0x01, 0x7E};
    Buffer buffer;
    buffer.WriteBits(1, 1);
    buffer.WriteBytes(bytes, sizeof bytes);
    EXPECT_EQ(buffer.ReadBits(1, false), 1);
    uint8_t out[sizeof bytes] = {};
    buffer.ReadBytes(out, sizeof out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + sizeof out), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

TEST(BufferTest, MixedFieldsRoundTrip)
{
    Buffer buffer;
    buffer.WriteBits(5, 3);
    // In five bits -7 is 11001, or 25, and reads back as 25 - 32 = -7 only with sign extension.
    buffer.WriteBits(static_cast<uint32_t>(-7), 5);
    buffer.WriteBits(0x3FF, 10);
    ASSERT_TRUE(buffer.WriteString("MENU"));
    buffer.WriteBits(1, 1);
    buffer.WriteInt32(-99);

    EXPECT_EQ(buffer.ReadBits(3, false), 5);
    EXPECT_EQ(buffer.ReadBits(5, true), -7);
    EXPECT_EQ(buffer.ReadBits(10, false), 0x3FF);
    EXPECT_EQ(buffer.ReadString(), "MENU");
    EXPECT_EQ(buffer.ReadBits(1, false), 1);
    EXPECT_EQ(buffer.ReadInt32(), -99);
    EXPECT_EQ(buffer.ReadInt32(), 0);   // past the end
}

TEST(BufferTest, ClearStartsAFreshStream)
{
    Buffer buffer;
    buffer.WriteBits(0b101, 3);
    buffer.WriteInt32(77);
    buffer.ReadBits(3, false);
    buffer.Clear();
    EXPECT_TRUE(buffer.GetData().empty());
    EXPECT_EQ(buffer.GetDataLength(), 0);
    EXPECT_EQ(buffer.GetReadPosition(), 0);
    EXPECT_EQ(buffer.GetWritePosition(), 0);

    buffer.WriteByte(0x42);
    EXPECT_EQ(buffer.GetData(), (std::vector<uint8_t>{0x42}));
    EXPECT_EQ(buffer.ReadByte(), 0x42);
}

// SetData replaces the contents, puts the write position at their end and rewinds reading. The
// ReadByte before it moves the read position off 0, so that the rewind can be seen.
TEST(BufferTest, SetDataThenReadAndAppend)
{
    Buffer buffer;
    buffer.WriteByte(1);
    buffer.ReadByte();
    buffer.SetData({0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(buffer.GetDataLength(), 32);
    EXPECT_EQ(buffer.GetWritePosition(), 32);
    EXPECT_EQ(buffer.GetReadPosition(), 0);
    EXPECT_EQ(buffer.ReadInt32(), 0x12345678);

    buffer.WriteBits(0b11, 2);
    EXPECT_EQ(buffer.GetData().size(), 5u);
    EXPECT_EQ(buffer.ReadBits(2, false), 0b11);
}

// Copies and moves carry the positions along. Reading from the copy must not advance the original,
// which is why the moved buffer still stands at bit 2.
TEST(BufferTest, CopyAndMoveKeepTheStream)
{
    Buffer buffer;
    buffer.WriteBits(3, 2);
    buffer.WriteInt32(1234);
    buffer.ReadBits(2, false);

    Buffer copy = buffer;
    EXPECT_EQ(copy.ReadInt32(), 1234);
    Buffer moved = std::move(buffer);
    EXPECT_EQ(moved.GetReadPosition(), 2);
    EXPECT_EQ(moved.ReadInt32(), 1234);
}

} // namespace
