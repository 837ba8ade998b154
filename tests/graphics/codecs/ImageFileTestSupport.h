/*
 * Turns plain pixel data into the bytes of complete image files, and can place such bytes in a
 * folder that the file store reads. PNG, TGA and GIF start from a spec struct whose defaults
 * describe a tiny image, so a test sets just the fields it cares about, including values that a
 * reader should refuse; JPEG takes plain arguments. The builders return a std::string, which a
 * test cuts, patches, decodes directly or passes to Put. Pixel words are 0xAARRGGBB, while GIF
 * colour tables use 0xRRGGBB. With StoreFolderTest, files are written first and StartStore is
 * called afterwards.
 */
#pragma once

// Builders of small image files for the image-file tests: PNG and JPEG made
// with the libraries directly, TGA and GIF by hand (the GIF with a plain LZW
// encoder of its own), and a fixture that serves a temporary folder through
// the file store.

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "graphics/codecs/ImageLib.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace ImageFileTest {

using Pixels = std::vector<uint32_t>;

// Returns a copy, so a whole image can be compared with one EXPECT_EQ and the result does not
// depend on the image's lifetime.
inline Pixels PixelsOf(const ImageLib::Image& image)
{
    return Pixels(image.GetBits(), image.GetBits() + image.GetPixelCount());
}

// `pixels` may hold at most width * height entries, since the copy runs to the end of the vector.
// If the image cannot be created, the failure is recorded and null is returned.
inline std::unique_ptr<ImageLib::Image> MakeImage(int32_t width, int32_t height, const Pixels& pixels)
{
    auto image = ImageLib::Image::Create(width, height);
    EXPECT_NE(image, nullptr);
    if (image)
        std::copy(pixels.begin(), pixels.end(), image->GetBits());
    return image;
}

// Pseudo-random pixels (a fixed LCG), alpha included unless `opaque`.
inline Pixels NoisePixels(size_t count, uint32_t seed, bool opaque = false)
{
    Pixels pixels(count);
    for (uint32_t& pixel : pixels) {
        // The low bits of this generator repeat after short periods, so the pixel is mixed from
        // two shifts of the seed. The left shift also fills the top byte, which the right shift
        // leaves at zero, so alpha varies too.
        seed = seed * 1103515245u + 12345u;
        pixel = (seed >> 8) ^ (seed << 13);
        if (opaque)
            pixel |= 0xFF000000u;
    }
    return pixels;
}

// --- PNG through libpng ---

struct PngSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    bool interlaced = false;
    std::vector<uint8_t> rows {};         // packed rows as the file stores them
    std::vector<png_color> palette {};
    std::vector<uint8_t> paletteAlpha {}; // tRNS of a palette image
};

namespace Detail {

// Carries the output string through libpng's untyped I/O pointer. It borrows both pointers, so
// spec and string have to outlive the write.
struct PngOut {
    const PngSpec* spec;
    std::string* bytes;
};

inline void PngAppend(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
    out->bytes->append(reinterpret_cast<const char*>(data), length);
}

// Nothing needs flushing in a string, but a function has to be given: with a null one libpng falls
// back to its own flush, which takes the I/O pointer for a FILE.
inline void PngNoFlush(png_structp) {}

// The setjmp frame holds nothing with a destructor.
inline bool WritePngTo(PngOut& out)
{
    const PngSpec& spec = *out.spec;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error inside libpng jumps back here with a nonzero value. `png` and `info` were set
    // before setjmp and do not change after it, so they still hold valid values for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngAppend, PngNoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alpha have to be set before png_write_info, which writes their chunks.
    // The alpha list may be shorter than the palette; the entries left over are opaque.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    // The row size comes from the data and not from depth and colour type, so `rows` has to hold
    // whole rows of equal length. Four grey pixels of 2 bits, for example, are one byte.
    const size_t rowBytes = spec.rows.size() / spec.height;
    const int passes = png_set_interlace_handling(png);
    // Adam7 takes the full set of rows once per pass, seven times in all, and libpng picks out the
    // pixels that belong to the pass. Without interlacing there is one pass.
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < spec.height; ++y)
            png_write_row(png, spec.rows.data() + y * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace Detail

inline std::string MakePng(const PngSpec& spec)
{
    std::string bytes;
    Detail::PngOut out { &spec, &bytes };
    EXPECT_TRUE(Detail::WritePngTo(out));
    return bytes;
}

// 8-bit RGBA rows from pixel words.
inline PngSpec RgbaPng(uint32_t width, uint32_t height, const Pixels& pixels)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    // Splits each word into R, G, B, A order: 0x80112233 becomes 11 22 33 80.
    for (uint32_t pixel : pixels) {
        spec.rows.push_back(static_cast<uint8_t>(pixel >> 16));
        spec.rows.push_back(static_cast<uint8_t>(pixel >> 8));
        spec.rows.push_back(static_cast<uint8_t>(pixel));
        spec.rows.push_back(static_cast<uint8_t>(pixel >> 24));
    }
    return spec;
}

// --- JPEG through libjpeg ---

inline std::string MakeJpeg(uint32_t width, uint32_t height, int components, J_COLOR_SPACE colorSpace,
                            const std::vector<uint8_t>& samples, int quality = 95)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The standard error handler ends the process on a fatal error, so the arguments have to
    // describe an image that libjpeg can encode.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    // A null buffer of size 0 makes libjpeg allocate the memory itself. Pointer and size are final
    // once jpeg_finish_compress has run, and the buffer is then the caller's to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = colorSpace;
    // The defaults depend on the input colour space, so that is set first. They also set a quality
    // of their own, so the requested one has to come after them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library advances next_scanline with each row it accepts. The index is widened to
        // size_t before multiplying, and the const_cast serves an interface that takes non-const
        // rows but just reads them.
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data()) + size_t { cinfo.next_scanline } * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// A flat colour (0xRRGGBB), or a flat grey when `components` is 1.
inline std::string FlatJpeg(uint32_t width, uint32_t height, int components, uint32_t color)
{
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < width * height; ++i) {
        if (components == 1) {
            samples.push_back(static_cast<uint8_t>(color));
        } else {
            samples.push_back(static_cast<uint8_t>(color >> 16));
            samples.push_back(static_cast<uint8_t>(color >> 8));
            samples.push_back(static_cast<uint8_t>(color));
        }
    }
    return MakeJpeg(width, height, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB, samples);
}

// --- TGA by hand ---

struct TgaSpec {
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t bitsPerPixel = 32;
    // 0x20 puts the origin at the top left and the low four bits declare 8 alpha bits. A value of
    // 0x08 keeps the alpha but puts the origin at the bottom left.
    uint8_t descriptor = 0x28;
    uint8_t imageType = 2;
    uint8_t colorMapType = 0;
    std::string id {};
    Pixels pixels {};   // written as B, G, R, A
};

// Header bytes not set here stay zero. The pixel count is not compared with width * height, so a
// file with missing pixels can be built. The id length is one byte, which limits the id to 255
// characters.
inline std::string MakeTga(const TgaSpec& spec)
{
    std::string bytes(18, '\0');
    bytes[0] = static_cast<char>(spec.id.size());
    bytes[1] = static_cast<char>(spec.colorMapType);
    bytes[2] = static_cast<char>(spec.imageType);
    bytes[12] = static_cast<char>(spec.width);
    bytes[13] = static_cast<char>(spec.width >> 8);
    bytes[14] = static_cast<char>(spec.height);
    bytes[15] = static_cast<char>(spec.height >> 8);
    bytes[16] = static_cast<char>(spec.bitsPerPixel);
    bytes[17] = static_cast<char>(spec.descriptor);
    bytes += spec.id;
    for (uint32_t pixel : spec.pixels) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>(pixel >> shift));
    }
    return bytes;
}

// --- GIF by hand ---

// Plain GIF LZW: clear code first, a new entry per code, the code size
// growing with the table and a clear code whenever the table is full.
inline std::string LzwEncode(const std::vector<uint8_t>& indices, int minimumCodeSize)
{
    // Codes below `clear` are the indices themselves, clear + 1 ends the data and new entries
    // start at clear + 2. With a minimum code size of 2 these are 4, 5 and 6.
    const int clear = 1 << minimumCodeSize;
    std::string bytes;
    uint32_t accumulator = 0;
    int bitCount = 0;
    int codeSize = minimumCodeSize + 1;
    // Packs codes with the lowest bits first. At most 7 bits wait between calls and a code has at
    // most 12, so the 32-bit accumulator has room.
    auto emit = [&](int code) {
        accumulator |= static_cast<uint32_t>(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            bytes.push_back(static_cast<char>(accumulator & 0xFF));
            accumulator >>= 8;
            bitCount -= 8;
        }
    };
    std::map<int, int> table;
    int next = clear + 2;
    emit(clear);
    int prefix = -1;
    for (uint8_t index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        auto found = table.find(prefix << 8 | index);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        table[prefix << 8 | index] = next++;
        // A decoder makes its entries one code later than the encoder, so the size grows one entry
        // late: from 3 to 4 bits when entry 8 has been made and `next` is 9, not when `next`
        // reaches 8.
        if (next > (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // Code 4095 is the last that 12 bits can hold. The clear code goes out at the old size, so
        // the size is reset after it. The current index has not been sent yet and becomes the
        // first prefix of the new table.
        if (next == 4096) {
            emit(clear);
            table.clear();
            next = clear + 2;
            codeSize = minimumCodeSize + 1;
        }
        prefix = index;
    }
    // Empty input leaves no prefix, and the stream is then just the clear and end codes.
    if (prefix >= 0)
        emit(prefix);
    emit(clear + 1);
    if (bitCount > 0)
        bytes.push_back(static_cast<char>(accumulator & 0xFF));
    return bytes;
}

// Data split into sub-blocks of at most 255 bytes, then the terminator.
inline std::string SubBlocks(const std::string& data)
{
    // 600 bytes become blocks of 255, 255 and 90, each after its length byte. Empty data gives the
    // terminator alone.
    std::string out;
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<char>(length));
        out += data.substr(at, length);
    }
    out.push_back('\0');
    return out;
}

// A graphic control extension; bit 0 of `flags` marks `transparentIndex`.
inline std::string GraphicControl(uint8_t flags, uint8_t transparentIndex)
{
    // The zero bytes need an explicit length, since a string built from a plain literal would stop
    // at the first of them.
    return std::string("\x21\xF9\x04", 3) + static_cast<char>(flags) + std::string("\0\0", 2) +
        static_cast<char>(transparentIndex) + std::string(1, '\0');
}

struct GifSpec {
    uint16_t width = 1;
    uint16_t height = 1;
    uint16_t screenWidth = 0;   // 0: the frame's size
    uint16_t screenHeight = 0;
    Pixels globalColors {};     // 0xRRGGBB, 2..256 entries, a power of two
    Pixels localColors {};
    bool interlaced = false;
    std::string beforeImage {}; // extensions and such, as raw bytes
    std::vector<uint8_t> indices {};   // in file order
    // Independent of the colour table's size, so `indices` may name a colour the table lacks, such
    // as index 3 with two colours.
    int minimumCodeSize = 2;
};

inline std::string ColorTableBytes(const Pixels& colors)
{
    std::string out;
    for (uint32_t color : colors) {
        out.push_back(static_cast<char>(color >> 16));
        out.push_back(static_cast<char>(color >> 8));
        out.push_back(static_cast<char>(color));
    }
    return out;
}

// A stored value of n stands for 2 << n colours: 2 colours give 0, 8 give 2 and 256 give 7. Other
// counts round up, and the table would then be shorter than declared, hence the power of two.
inline uint8_t TableSizeBits(const Pixels& colors)
{
    uint8_t bits = 0;
    while ((2u << bits) < colors.size())
        ++bits;
    return bits;
}

// Low byte first: 300 (0x012C) becomes 2C 01.
inline std::string U16Bytes(uint16_t value)
{
    return { static_cast<char>(value & 0xFF), static_cast<char>(value >> 8) };
}

// Everything up to and including the image descriptor and its colour table.
inline std::string GifHead(const GifSpec& spec)
{
    // The header and screen descriptor take 13 bytes, so with a two-colour global table the next
    // part starts at byte 19. Tests that cut the file rely on this layout. Kept apart from MakeGif
    // so that a test can add its own or no image data.
    std::string out = "GIF89a";
    out += U16Bytes(spec.screenWidth ? spec.screenWidth : spec.width);
    out += U16Bytes(spec.screenHeight ? spec.screenHeight : spec.height);
    out.push_back(static_cast<char>(spec.globalColors.empty() ? 0 : 0x80 | TableSizeBits(spec.globalColors)));
    out += std::string("\0\0", 2);
    out += ColorTableBytes(spec.globalColors);
    out += spec.beforeImage;
    out.push_back(',');
    out += U16Bytes(0) + U16Bytes(0) + U16Bytes(spec.width) + U16Bytes(spec.height);
    uint8_t flags = spec.interlaced ? 0x40 : 0;
    if (!spec.localColors.empty())
        flags |= 0x80 | TableSizeBits(spec.localColors);
    out.push_back(static_cast<char>(flags));
    out += ColorTableBytes(spec.localColors);
    return out;
}

inline std::string MakeGif(const GifSpec& spec)
{
    return GifHead(spec) + static_cast<char>(spec.minimumCodeSize) +
        SubBlocks(LzwEncode(spec.indices, spec.minimumCodeSize)) + ";";
}

// --- A folder served through the file store ---

class StoreFolderTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the store is shut down while the
    // temporary folder still exists.
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    // `relative` uses '/' between folders.
    void Put(const std::string& relative, const std::string& bytes) { m_base.Write(relative, bytes); }
    // The store sees the files written so far.
    void StartStore() { Glim::GroupFileStore::Init(m_base.ProgramPath()); }

    TestSupport::TempFolder m_base;
};

} // namespace ImageFileTest
