// GIF: the first image of the file, LZW-decoded into the frame's own size.
// Decoding stops quietly where the data or the code table ends (the rest of
// the image stays clear); data that would leave the tables (a minimum code
// size outside 1..11, a colour index past the colour table) refuses the file.

#include <array>
#include <cstring>

#include "graphics/codecs/ImageLibLocal.h"

namespace ImageLib {

namespace {

// GIF codes are at most 12 bits wide, hence 4096 table entries.
constexpr int kMaxCodes = 4096;
// Codes start one bit wider than the minimum size, so 11 is the largest value that still starts
// within 12 bits.
constexpr int kMaxMinimumCodeSize = 11;
constexpr size_t kStackSize = kMaxCodes + 1;

// Byte input in 4 KiB pieces; the decoder reads one byte at a time.
class GifInput {
public:
    explicit GifInput(ByteSource& source) : m_source(source) {}

    // Returns the byte as 0..255, or -1 at the end of the source, so the result must be tested
    // before it is narrowed.
    int ReadByte()
    {
        if (m_position == m_length) {
            m_length = m_source.Read(m_buffer.data(), m_buffer.size());
            m_position = 0;
            if (m_length == 0)
                return -1;
        }
        return m_buffer[m_position++];
    }

    // A short count means the source ended; the rest of `out` is left as it was.
    size_t ReadBytes(uint8_t* out, size_t count)
    {
        size_t done = 0;
        for (; done < count; ++done) {
            const int byte = ReadByte();
            if (byte < 0)
                break;
            out[done] = static_cast<uint8_t>(byte);
        }
        return done;
    }

    // One data sub-block into `block`: the bytes present (0 for the
    // terminator or the end of the file).
    size_t ReadSubBlock(uint8_t* block)
    {
        // The end of the file (-1) and the terminator (0) both give 0, so loops over sub-blocks
        // stop on damaged files too. The length is one byte, so a block of 256 bytes is always
        // large enough.
        const int length = ReadByte();
        return length <= 0 ? 0 : ReadBytes(block, static_cast<size_t>(length));
    }

private:
    ByteSource& m_source;
    std::array<uint8_t, 4096> m_buffer {};
    size_t m_length = 0;
    size_t m_position = 0;
};

uint16_t U16(const uint8_t* bytes)
{
    // GIF stores 16-bit values low byte first.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

struct ColorTable {
    std::array<uint32_t, 256> colors {};
    int count = 0;
};

// `flags & 7` gives 2^(n+1) entries of R, G, B. Entries a short file never
// reaches stay black.
ColorTable ReadColorTable(GifInput& input, uint8_t flags)
{
    ColorTable table;
    // Ranges from 2 to 256, so neither `raw` nor `colors` can overrun.
    table.count = 2 << (flags & 7);
    std::array<uint8_t, 256 * 3> raw {};
    input.ReadBytes(raw.data(), static_cast<size_t>(table.count) * 3);
    for (int i = 0; i < table.count; ++i)
        table.colors[i] = 0xFF000000u | (uint32_t { raw[i * 3] } << 16) | (uint32_t { raw[i * 3 + 1] } << 8) |
            raw[i * 3 + 2];
    return table;
}

// The LZW decoder: hands out one colour index at a time.
class LzwDecoder {
public:
    LzwDecoder(GifInput& input, int minimumCodeSize) : m_input(input), m_minimumCodeSize(minimumCodeSize)
    {
        // A minimum size of 2 gives clear code 4, end code 5, first free entry 6 and 3-bit codes.
        m_clearCode = 1 << minimumCodeSize;
        m_endCode = m_clearCode + 1;
        // Root codes stand for themselves. They are filled in once and survive Reset, because new
        // entries are written only from m_clearCode + 2 upwards.
        for (int i = 0; i < m_clearCode; ++i)
            m_suffix[i] = static_cast<uint8_t>(i);
        Reset();
    }

    // The next index, or -1 once decoding has ended.
    int NextIndex()
    {
        // Loops because a clear code succeeds without producing an index. DecodeCode pushes a
        // string last index first, so popping returns it in reading order.
        while (m_stackTop == 0) {
            if (m_ended || !DecodeCode()) {
                m_ended = true;
                return -1;
            }
        }
        return m_stack[--m_stackTop];
    }

private:
    // Forgets the learned entries by moving m_nextFree back. The bit accumulator is left alone,
    // since the codes after a clear continue in the same bit stream.
    void Reset()
    {
        m_codeSize = m_minimumCodeSize + 1;
        m_codeMask = (1 << m_codeSize) - 1;
        m_nextFree = m_clearCode + 2;
        m_previous = -1;
    }

    int NextDataByte()
    {
        if (m_blockPosition == m_blockLength) {
            m_blockLength = m_input.ReadSubBlock(m_block.data());
            m_blockPosition = 0;
            if (m_blockLength == 0)
                return -1;
        }
        return m_block[m_blockPosition++];
    }

    // Codes are packed low bits first and may span bytes and sub-blocks. With 3-bit codes, the
    // byte 0x8C gives 4, then 1, and leaves its top two bits as the low part of the next code. At
    // most 19 bits are held, well within the accumulator.
    int ReadCode()
    {
        while (m_bitCount < m_codeSize) {
            const int byte = NextDataByte();
            if (byte < 0)
                return -1;
            m_accumulator |= static_cast<uint32_t>(byte) << m_bitCount;
            m_bitCount += 8;
        }
        const int code = static_cast<int>(m_accumulator & static_cast<uint32_t>(m_codeMask));
        m_accumulator >>= m_codeSize;
        m_bitCount -= m_codeSize;
        return code;
    }

    bool Push(uint8_t value)
    {
        if (m_stackTop == kStackSize)
            return false;
        m_stack[m_stackTop++] = value;
        return true;
    }

    // Handles one code; false when decoding ends.
    bool DecodeCode()
    {
        int code = ReadCode();
        // A code equal to m_nextFree is allowed: it names the entry this very step is about to
        // create. Anything higher has no meaning yet.
        if (code < 0 || code > m_nextFree || code == m_endCode)
            return false;
        if (code == m_clearCode) {
            Reset();
            return true;
        }
        if (m_previous < 0) {
            // After a clear only a root code makes sense; anything else would
            // walk entries of an earlier table.
            if (code >= m_clearCode)
                return false;
            // The first code after a clear adds no table entry, as there is no previous string to
            // extend.
            m_firstByte = m_suffix[code];
            m_previous = code;
            return Push(m_suffix[code]);
        }
        const int incoming = code;
        // The entry does not exist yet; its string is the previous one plus that string's own
        // first index. The final index is pushed first because the stack reverses order. After
        // codes 4, 1, 6 at minimum size 2, code 6 yields 1, 1.
        if (code >= m_nextFree) {
            if (!Push(m_firstByte))
                return false;
            code = m_previous;
        }
        // Walks from the string's end to its root. An entry's prefix is always a lower code than
        // the entry itself, so the walk terminates.
        while (code >= m_clearCode) {
            if (!Push(m_suffix[code]))
                return false;
            code = m_prefix[code];
        }
        m_firstByte = m_suffix[code];
        // With the table full, only a clear code, handled above, lets decoding go on.
        if (m_nextFree >= kMaxCodes)
            return false;
        if (!Push(m_firstByte))
            return false;
        // The new entry is the previous string followed by the first index of the current one.
        m_prefix[m_nextFree] = static_cast<uint16_t>(m_previous);
        m_suffix[m_nextFree] = m_firstByte;
        ++m_nextFree;
        // True when m_nextFree reaches the next power of two: at 8 with mask 7, codes grow to 4
        // bits and the mask to 15. At 4096 the width stays at 12 bits.
        if ((m_nextFree & m_codeMask) == 0 && m_nextFree < kMaxCodes) {
            ++m_codeSize;
            m_codeMask += m_nextFree;
        }
        // Uses the code as read, since `code` has by now been walked down to its root.
        m_previous = incoming;
        return true;
    }

    GifInput& m_input;
    int m_minimumCodeSize;
    int m_clearCode = 0;
    int m_endCode = 0;
    int m_codeSize = 0;
    int m_codeMask = 0;
    int m_nextFree = 0;
    int m_previous = -1;
    uint8_t m_firstByte = 0;
    bool m_ended = false;
    uint32_t m_accumulator = 0;
    int m_bitCount = 0;
    std::array<uint16_t, kMaxCodes> m_prefix {};
    std::array<uint8_t, kMaxCodes> m_suffix {};
    std::array<uint8_t, kStackSize> m_stack {};
    size_t m_stackTop = 0;
    std::array<uint8_t, 256> m_block {};
    size_t m_blockLength = 0;
    size_t m_blockPosition = 0;
};

struct Pass {
    int32_t first;
    int32_t step;
};
constexpr Pass kSequential[] = { { 0, 1 } };
// Together the four passes visit each row once: for 8 rows they give 0, then 4, then 2 and 6, then
// 1, 3, 5 and 7.
constexpr Pass kInterlaced[] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };

} // namespace

std::unique_ptr<Image> DecodeGif(ByteSource& source, std::string_view name)
{
    auto input = std::make_unique<GifInput>(source);
    uint8_t signature[6];
    // Compares five characters, so the version letter after "GIF87" or "GIF89" is not checked.
    if (input->ReadBytes(signature, 6) != 6 ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0)) {
        ReportBadImage(name, "not a GIF file");
        return nullptr;
    }
    uint8_t screen[7];
    if (input->ReadBytes(screen, 7) != 7) {
        ReportBadImage(name, "GIF screen descriptor cut short");
        return nullptr;
    }
    ColorTable globalTable;
    // Only the flags byte of the screen descriptor is used; the result takes the frame's size, not
    // the screen's.
    if (screen[4] & 0x80)
        globalTable = ReadColorTable(*input, screen[4]);

    // -1 matches no index, because negative results are handled before the comparison. The value
    // carries over between extensions: the last graphic control that sets the flag wins.
    int transparentIndex = -1;
    // Skips blocks up to the first image separator (0x2C). Reaching the trailer (0x3B) or the end
    // of the file first means there is nothing to decode.
    for (;;) {
        const int introducer = input->ReadByte();
        if (introducer < 0 || introducer == 0x3B) {
            ReportBadImage(name, "GIF holds no image");
            return nullptr;
        }
        if (introducer == 0x2C)
            break;
        if (introducer != 0x21)
            continue;   // stray bytes between blocks are skipped
        const int label = input->ReadByte();
        std::array<uint8_t, 256> block {};
        std::array<uint8_t, 256> lastControl {};
        size_t lastControlLength = 0;
        // Sub-blocks of every extension are read through to the terminator, even unused ones;
        // otherwise their bytes would be taken for block introducers.
        for (;;) {
            const size_t length = input->ReadSubBlock(block.data());
            if (length == 0)
                break;
            if (label == 0xF9) {
                lastControl = block;
                lastControlLength = length;
            }
        }
        // Graphic control: flags, delay (2 bytes), transparent index.
        if (label == 0xF9 && lastControlLength >= 4 && (lastControl[0] & 0x01))
            transparentIndex = lastControl[3];
    }

    uint8_t descriptor[9];
    if (input->ReadBytes(descriptor, 9) != 9) {
        ReportBadImage(name, "GIF image descriptor cut short");
        return nullptr;
    }
    // The first four descriptor bytes, the frame's position on the screen, are not used. A zero
    // size or a side above the limit is refused by Image::Create.
    const int32_t width = U16(descriptor + 4);
    const int32_t height = U16(descriptor + 6);
    const uint8_t flags = descriptor[8];
    std::unique_ptr<Image> image = Image::Create(width, height);
    if (!image) {
        ReportBadImage(name, "GIF frame size out of range");
        return nullptr;
    }
    // A local table replaces the global one and must be read here, as it precedes the pixel data.
    // With neither present the count is 0, and the first index that is not transparent refuses the
    // file.
    const ColorTable palette = (flags & 0x80) ? ReadColorTable(*input, flags) : globalTable;

    const int minimumCodeSize = input->ReadByte();
    if (minimumCodeSize < 0)
        return image;   // the data ends before the pixels: a clear frame
    if (minimumCodeSize < 1 || minimumCodeSize > kMaxMinimumCodeSize) {
        ReportBadImage(name, "GIF minimum code size outside 1..11");
        return nullptr;
    }
    // Allocated on the heap, as the decoder's tables take over 16 KB.
    auto decoder = std::make_unique<LzwDecoder>(*input, minimumCodeSize);

    const bool interlaced = (flags & 0x40) != 0;
    const std::span<const Pass> passes = interlaced ? std::span<const Pass>(kInterlaced)
                                                    : std::span<const Pass>(kSequential);
    uint32_t* bits = image->GetBits();
    for (const Pass& pass : passes) {
        for (int32_t y = pass.first; y < height; y += pass.step) {
            uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int32_t x = 0; x < width; ++x) {
                const int index = decoder->NextIndex();
                if (index < 0)
                    return image;   // the data ended inside the image
                // Tested before the palette range, so a transparent index past the colour table is
                // accepted.
                if (index == transparentIndex) {
                    row[x] = 0;
                } else if (index < palette.count) {
                    row[x] = palette.colors[static_cast<size_t>(index)];
                } else {
                    ReportBadImage(name, "GIF colour index past the colour table");
                    return nullptr;
                }
            }
        }
    }
    return image;
}

std::unique_ptr<Image> ReadGifFile(std::string_view name)
{
    // Passes true so that the store is asked to load the file into memory before decoding starts.
    return ReadThroughStore(name, true, DecodeGif);
}

} // namespace ImageLib
