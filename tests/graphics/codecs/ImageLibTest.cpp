/*
 * Checks how image names lead to files, how separate alpha images are merged, and how the decoders
 * treat good, cut and malformed data. Tests of names write files, start the store and call
 * GetImage; most tests of one format pass bytes straight to a decoder through DecodeBytes. For
 * malformed input the usual proof is a null image plus a phrase in the captured trace, which shows
 * the reason for the refusal. Several inputs are built whole and then cut or patched at fixed byte
 * offsets, so they depend on the exact layout the builders produce. The JPEG-2000 test makes its
 * files with the system's own OpenJPEG library and is skipped where the codec cannot be loaded.
 */
#include "graphics/codecs/ImageLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

#include "graphics/codecs/ImageFileTestSupport.h"
#include "graphics/codecs/ImageLibLocal.h"
#include "graphics/codecs/OpenJpegApi.h"
#include "platform/system/Module.h"
#include "platform/system/Trace.h"

namespace ImageLibCases {

using namespace ImageFileTest;

class ImageLibTest : public StoreFolderTest {};

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The byte vector and the source over it live just for this call, so the returned image has to
// stand on its own.
std::unique_ptr<ImageLib::Image> DecodeBytes(ImageLib::Decoder decoder, const std::string& bytes)
{
    const std::vector<uint8_t> data = Bytes(bytes);
    ImageLib::MemorySource source(data);
    return decoder(source, "test");
}

std::string SolidPng(uint32_t width, uint32_t height, uint32_t pixel)
{
    return MakePng(RgbaPng(width, height, Pixels(size_t { width } * height, pixel)));
}

TEST_F(ImageLibTest, ExtensionPicksTheReaders)
{
    // Each file has its own width, so the width tells which file was read.
    Put("door.png", SolidPng(2, 1, 0xFF000000));
    Put("door.jpg", FlatJpeg(3, 1, 3, 0x808080));
    Put("fx.old/glow.tga", MakeTga({ .width = 4, .pixels = Pixels(4) }));
    Put("fx.old/glow.gif", MakeGif({ .width = 5, .globalColors = { 0, 0 }, .indices = { 0, 0, 0, 0, 0 } }));
    Put("only.gif", MakeGif({ .width = 6, .globalColors = { 0, 0 }, .indices = std::vector<uint8_t>(6) }));
    StartStore();

    // The same base name exists in several formats, so the bare names show the search order and
    // the names with an extension show that no other format is tried: "door.bmp" finds nothing
    // although two other door files exist.
    struct Case {
        std::string name;
        int32_t width;   // 0: no image
    } cases[] = {
        { "door", 3 },              // ".jpg" comes before ".png"
        { "door.png", 2 },
        { "door.PNG", 2 },          // the extension test ignores case
        { "DOOR.Jpg", 3 },
        { "door.bmp", 0 },          // no reader for the extension
        { "door.jpeg", 0 },
        { "door.", 0 },
        { "fx.old\\glow", 4 },      // the dot before the separator is no extension; ".tga" first
        { "only", 6 },
        { "missing", 0 },
        { m_base.ProgramPath() + "door.png", 2 },   // a full path below the base folder
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<ImageLib::Image> image = ImageLib::GetImage(test.name, false);
        // A null image counts as width 0, so one comparison covers both the choice of file and the
        // cases without an image.
        EXPECT_EQ(image ? image->GetWidth() : 0, test.width);
    }
}

TEST_F(ImageLibTest, AlphaCompanions)
{
    // The colour file has alpha values of its own, 0x80 and 0xFF, that differ from those in both
    // alpha files, so the result shows which source won.
    const Pixels color = { 0x80112233, 0xFF445566 };
    const std::string colorPng = MakePng(RgbaPng(2, 1, color));
    // The alpha comes from the blue byte, whatever red and green hold.
    const std::string alphaPng = MakePng(RgbaPng(2, 1, { 0xFF1234AA, 0xFF5678BB }));
    const std::string otherAlphaPng = MakePng(RgbaPng(2, 1, { 0xFF000011, 0xFF000022 }));
    // Red, green and blue stay, and alpha is replaced: 0x80112233 with the companion pixel
    // 0xFF1234AA gives 0xAA112233.
    const Pixels merged = { 0xAA112233, 0xBB445566 };

    // `files` are written with '/' while `request` uses backslashes, so the cases also cover the
    // conversion of separators. With lookForAlpha off, a companion that exists has to be ignored.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string request;
        bool lookForAlpha;
        uint32_t alphaOnlyColor;
        Pixels expected;   // empty: no image
    } cases[] = {
        { "leading underscore", { { "images/door.png", colorPng }, { "images/_door.png", alphaPng } },
          "images\\door.png", true, 0xFFFFFF, merged },
        { "trailing underscore for a name without extension",
          { { "images/door.png", colorPng }, { "images/door_.png", alphaPng } }, "images\\door", true, 0xFFFFFF,
          merged },
        { "trailing underscore after an extension is never found",
          { { "images/door.png", colorPng }, { "images/door_.png", alphaPng } }, "images\\door.png", true,
          0xFFFFFF, color },
        { "leading form wins",
          { { "images/door.png", colorPng }, { "images/_door.png", alphaPng }, { "images/door_.png", otherAlphaPng } },
          "images\\door", true, 0xFFFFFF, merged },
        { "companion of another format", 
          { { "images/door.png", colorPng },
            { "images/_door.tga", MakeTga({ .width = 2, .pixels = { 0x000000AA, 0x000000BB } }) } },
          "images\\door", true, 0xFFFFFF, merged },
        { "size mismatch keeps the file's own alpha",
          { { "images/door.png", colorPng }, { "images/_door.png", SolidPng(1, 1, 0xFF0000AA) } },
          "images\\door.png", true, 0xFFFFFF, color },
        { "no alpha request", { { "images/door.png", colorPng }, { "images/_door.png", alphaPng } },
          "images\\door.png", false, 0xFFFFFF, color },
        { "alpha only, default colour", { { "images/_mask.png", alphaPng } }, "images\\mask", true, 0xFFFFFF,
          { 0xAAFFFFFF, 0xBBFFFFFF } },
        { "alpha only, resource colour", { { "images/_mask.png", alphaPng } }, "images\\mask", true, 0x123456,
          { 0xAA123456, 0xBB123456 } },
        { "nothing", {}, "images\\door", true, 0xFFFFFF, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh folder for each case keeps a companion from an earlier case from being found in
        // a later one.
        TestSupport::TempFolder folder;
        for (const auto& [name, bytes] : test.files)
            folder.Write(name, bytes);
        Glim::GroupFileStore::Init(folder.ProgramPath());
        // This colour is global state. It is put back directly after the load and before the
        // checks, because a failing ASSERT leaves the test at once and would otherwise pass the
        // changed colour on to later tests.
        ImageLib::AlphaOnlyColor = test.alphaOnlyColor;
        std::unique_ptr<ImageLib::Image> image = ImageLib::GetImage(test.request, test.lookForAlpha);
        ImageLib::AlphaOnlyColor = 0xFFFFFF;
        if (test.expected.empty()) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(PixelsOf(*image), test.expected);
    }
}

TEST_F(ImageLibTest, TgaPixels)
{
    const Pixels pixels = { 0x01020304, 0xFF8040C0, 0x00000000, 0x7F7F7F7F };
    // The 12 characters of the id move the pixels from byte 18 to byte 30, so a reader that skips
    // just the fixed header would return shifted pixels. The low alpha values check that colours
    // are not scaled by alpha.
    Put("id.tga", MakeTga({ .width = 2, .height = 2, .id = "made by hand", .pixels = pixels }));
    // Three of four pixels present: the fourth stays clear.
    Put("short.tga", MakeTga({ .width = 2, .height = 2, .pixels = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF } }));
    StartStore();

    std::unique_ptr<ImageLib::Image> image = ImageLib::GetImage("id.tga", false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(*image), pixels);

    image = ImageLib::GetImage("short.tga", false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(*image), (Pixels { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0 }));
}

TEST(ImageLibPng, EveryFormComesOutAs8BitArgb)
{
    // At 9 by 7 each of the seven Adam7 passes has pixels, and the width is not a multiple of the
    // 8-pixel pattern.
    PngSpec interlaced = RgbaPng(9, 7, NoisePixels(63, 7));
    interlaced.interlaced = true;
    // The same count and seed give the same noise again, so this is what was encoded.
    const Pixels interlacedPixels = NoisePixels(63, 7);

    // The expected words follow from the packed rows. 0b00011011 holds the 2-bit greys 0, 1, 2 and
    // 3, which scale by 85 to 00, 55, AA and FF. Grey 100 with alpha 50 becomes 0x32646464. Of the
    // 16-bit channels 1234, 5678, 9ABC and DEF0 the high bytes remain, giving 0xDE12569A. In the
    // 1-bit row the first three bits are the indices 0, 1, 0 and the rest is padding.
    struct Case {
        const char* what;
        PngSpec spec;
        Pixels expected;
    } cases[] = {
        { "palette with transparency chunk",
          { .width = 3, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = { 0, 1, 2 },
            .palette = { { 10, 20, 30 }, { 40, 50, 60 }, { 70, 80, 90 } }, .paletteAlpha = { 0x00, 0x80 } },
          { 0x000A141E, 0x8028323C, 0xFF46505A } },
        { "palette of 1 bit without transparency",
          { .width = 3, .bitDepth = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = { 0b01000000 },
            .palette = { { 1, 2, 3 }, { 4, 5, 6 } } },
          { 0xFF010203, 0xFF040506, 0xFF010203 } },
        { "grey", { .width = 3, .colorType = PNG_COLOR_TYPE_GRAY, .rows = { 0, 128, 255 } },
          { 0xFF000000, 0xFF808080, 0xFFFFFFFF } },
        { "grey of 2 bits", { .width = 4, .bitDepth = 2, .colorType = PNG_COLOR_TYPE_GRAY, .rows = { 0b00011011 } },
          { 0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF } },
        { "grey with alpha", { .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = { 100, 50 } }, { 0x32646464 } },
        { "RGB", { .colorType = PNG_COLOR_TYPE_RGB, .rows = { 1, 2, 3 } }, { 0xFF010203 } },
        { "16 bits a channel",
          { .bitDepth = 16, .rows = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0 } }, { 0xDE12569A } },
        { "interlaced", interlaced, interlacedPixels },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodePng, MakePng(test.spec));
        // Stops at the first case without an image, since the lines below dereference it.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), static_cast<int32_t>(test.spec.width));
        EXPECT_EQ(image->GetHeight(), static_cast<int32_t>(test.spec.height));
        EXPECT_EQ(PixelsOf(*image), test.expected);
    }
}

// A chunk of `type` declaring `length` bytes (by default the data's), followed
// by `data` and, when the data is complete, its checksum.
std::string PngChunk(const std::string& type, const std::string& data, std::optional<uint32_t> declared = {})
{
    // A declared length different from the data's size gives a chunk that claims more or less than
    // it carries.
    const uint32_t length = declared.value_or(static_cast<uint32_t>(data.size()));
    std::string chunk;
    for (int i = 0; i < 4; ++i)
        chunk += static_cast<char>(length >> (24 - 8 * i));
    chunk += type + data;
    if (data.size() == length) {
        // The checksum covers type and data but not the length, so the second crc32 call continues
        // from the result of the first. `type` has to be four characters long.
        const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                                reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        for (int i = 0; i < 4; ++i)
            chunk += static_cast<char>(crc >> (24 - 8 * i));
    }
    return chunk;
}

// Peak resident memory of the process so far, in KiB.
long PeakMemoryKib()
{
    rusage usage {};
    // ru_maxrss is a high-water mark, in KiB on Linux, and does not fall when memory is freed. A
    // difference of two readings therefore shows just the growth beyond the earlier peak, and work
    // that stays below that peak shows as 0.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ImageLibPng, ChunkDeclaringMoreThanTheFileHoldsIsRefusedUpFront)
{
    // Signature and header of a 1x1 image, then one chunk declaring nearly
    // 2 GiB in a file of about 50 bytes.
    const std::string head = SolidPng(1, 1, 0xFFFFFFFF).substr(0, 33);
    // Still within the 31 bits that PNG allows for a length, so the number is valid in itself and
    // has to be refused by comparing it with the size of the file. The 33 bytes kept above are the
    // 8-byte signature and the 25-byte header chunk.
    const uint32_t huge = 0x7FFFFFF0;
    const std::string types[] = { "tEXt", "zTXt", "iTXt", "iCCP", "sCAL", "sPLT", "IDAT", "vpAg" };
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        const long peakBefore = PeakMemoryKib();
        Platform::ScopedTraceCapture trace;
        // The explicit size of 8 keeps the zero byte between keyword and text. The data is shorter
        // than declared, so PngChunk adds no checksum and the file ends there.
        EXPECT_EQ(DecodeBytes(ImageLib::DecodePng, head + PngChunk(type, std::string("key\0text", 8), huge)),
                  nullptr);
        EXPECT_NE(trace.Text().find("chunk"), std::string::npos) << trace.Text();
        // The limit is 64 MiB, far below the declared size, so a buffer of that size being filled
        // would show up.
        EXPECT_LT(PeakMemoryKib() - peakBefore, 64 * 1024);
    }
}

TEST(ImageLibPng, CompressedTextIsNeverInflated)
{
    // A hundred text chunks of 4 KiB, each inflating to 4 MiB of text that
    // libpng would keep with the image's information.
    std::string text(4 << 20, 'a');
    // compressBound gives the largest size the result can have, so compress2 cannot run out of
    // room. packedSize goes in as the capacity and comes back as the size used, to which the
    // string is then cut.
    std::string packed(compressBound(static_cast<uLong>(text.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9),
              Z_OK);
    packed.resize(packedSize);
    using namespace std::string_literals;
    // A zTXt chunk holds the keyword, a zero byte, the compression method 0 and then the zlib
    // stream. The s suffix keeps both zero bytes, which a plain literal would lose.
    const std::string chunk = PngChunk("zTXt", "Comment\0\0"s + packed);
    const std::string png = SolidPng(2, 2, 0xFF102030);
    // The chunks go in after the first 33 bytes, between header and image data, so the decoder
    // meets them before any pixel.
    std::string bomb = png.substr(0, 33);
    for (int i = 0; i < 100; ++i)
        bomb += chunk;
    bomb += png.substr(33);

    // Read after the text and the file have been built, so their memory is already part of the
    // baseline. Keeping the inflated text would take about 400 MiB against a limit of 64 MiB.
    const long peakBefore = PeakMemoryKib();
    std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodePng, bomb);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(*image), Pixels(4, 0xFF102030));
    EXPECT_LT(PeakMemoryKib() - peakBefore, 64 * 1024);
}

TEST(ImageLibPng, ChunksBesideTheImageDataDoNotStopIt)
{
    // Text, profile and scale chunks around the image data, and bytes after
    // the end chunk, which the up-front walk must not take for chunks.
    const std::string png = SolidPng(2, 2, 0xFF102030);
    using namespace std::string_literals;
    // The profile's content is not a valid zlib stream, and neither is the text chunk that follows
    // the image data. Damage in such side chunks must not cost the image.
    const std::string before =
        PngChunk("tEXt", "Title\0Door"s) + PngChunk("iCCP", "p\0\0garbage"s) + PngChunk("gAMA", "\0\0\xB1\x8F"s);
    const std::string after = PngChunk("zTXt", "c\0\0xx"s);
    // The end chunk has no data and takes 12 bytes: length, type and checksum, 4 bytes each.
    const size_t end = png.size() - 12;   // the end chunk
    // The file is put together as header, side chunks, image data, one more text chunk, end chunk
    // and trailing bytes. Read as a chunk length, the four FF bytes would be far larger than the
    // file, so a walk that went on past the end chunk would refuse it.
    std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodePng,
        png.substr(0, 33) + before + png.substr(33, end - 33) + after + png.substr(end) + "\xFF\xFF\xFF\xFF junk");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(*image), Pixels(4, 0xFF102030));
}

TEST(ImageLibJpeg, GreyAndColour)
{
    std::unique_ptr<ImageLib::Image> grey = DecodeBytes(ImageLib::DecodeJpeg, FlatJpeg(16, 8, 1, 100));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetWidth(), 16);
    EXPECT_EQ(grey->GetHeight(), 8);
    for (uint32_t pixel : PixelsOf(*grey)) {
        // Opaque, and the one sample in all three channels.
        EXPECT_EQ(pixel >> 24, 0xFFu);
        // Multiplying by 0x010101 repeats the low byte in the three channels: 0x64 gives 0x646464.
        // The value itself is compared with a tolerance because JPEG is lossy.
        EXPECT_EQ(pixel & 0xFFFFFF, (pixel & 0xFF) * 0x010101u);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 100, 2);
    }

    // The three channels lie far apart, so swapped red and blue would fall outside the tolerance.
    // It is wider than for grey because colour also passes through a change of colour space.
    std::unique_ptr<ImageLib::Image> color = DecodeBytes(ImageLib::DecodeJpeg, FlatJpeg(16, 8, 3, 0xC86432));
    ASSERT_NE(color, nullptr);
    for (uint32_t pixel : PixelsOf(*color)) {
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0xC8, 4);
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0x64, 4);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x32, 4);
    }
}

TEST(ImageLibJpeg, FileEndingEarlyStillGivesTheWholeImage)
{
    // Varied samples keep the compressed data large beside the headers, so that cutting the file
    // in half removes picture data and not the header.
    std::vector<uint8_t> samples(64 * 64 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i * 7);
    const std::string jpeg = MakeJpeg(64, 64, 3, JCS_RGB, samples);
    Platform::ScopedTraceCapture trace;
    std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodeJpeg, jpeg.substr(0, jpeg.size() / 2));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetHeight(), 64);
    // The loss is reported in the trace but does not fail the decode. The test checks the size of
    // the image and not what the missing part looks like.
    EXPECT_NE(trace.Text().find("libjpeg"), std::string::npos);
}

TEST(ImageLibGif, LzwRoundTripThroughFullTables)
{
    // Enough pixels that the table fills and is cleared several times; a run
    // of one index exercises codes that name the entry being made.
    struct Case {
        int minimumCodeSize;
        size_t colors;
    } cases[] = { { 2, 4 }, { 4, 16 }, { 8, 256 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.minimumCodeSize);
        GifSpec spec { .width = 160, .height = 120, .minimumCodeSize = test.minimumCodeSize };
        // The multiples of 0x010203 give each index a colour of its own. For index 255 the product
        // is 0x010100FD, one bit too wide: the table bytes drop that bit, and in `expected` it
        // falls into the alpha byte, which is FF already.
        for (size_t i = 0; i < test.colors; ++i)
            spec.globalColors.push_back(static_cast<uint32_t>(i * 0x010203));
        Pixels expected;
        uint32_t seed = 99;
        for (int i = 0; i < 160 * 120; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Taken from the upper half of the seed because the generator's low bits repeat
            // quickly. In the leading run with a minimum code size of 2, the encoder sends 1 and
            // makes entry 6 for the pair 1, 1; it sends 6 next, before the decoder has made that
            // entry.
            const uint8_t index = i < 2000 ? 1 : static_cast<uint8_t>((seed >> 16) % test.colors);
            spec.indices.push_back(index);
            expected.push_back(0xFF000000u | spec.globalColors[index]);
        }
        std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodeGif, MakeGif(spec));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(PixelsOf(*image), expected);
    }
}

TEST(ImageLibGif, TransparentIndexAndColourTables)
{
    // The global colours are all black and the local ones all differ, so a pixel shows which table
    // was read. Index 6 gives 0xFF000007 and index 7 gives 0xFF000008.
    GifSpec spec { .width = 4, .screenWidth = 100, .screenHeight = 100, .globalColors = { 0, 0, 0, 0, 0, 0, 0, 0 },
                   .localColors = { 0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006, 0x000007, 0x000008 },
                   .indices = { 5, 6, 7, 5 }, .minimumCodeSize = 3 };
    // A later control extension without the flag leaves index 5 transparent.
    spec.beforeImage = GraphicControl(0x01, 5) + GraphicControl(0x00, 7) + "\x21\xFE\x03" "abc" + std::string(1, '\0');
    // Before the image come two control extensions and a comment extension that has to be skipped.
    // The literal is split before "abc" because the hex escape would otherwise take in those
    // letters as digits.
    std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodeGif, MakeGif(spec));
    ASSERT_NE(image, nullptr);
    // The frame's size, not the screen's; the local table, not the global one.
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_EQ(image->GetHeight(), 1);
    // The transparent pixels are 0 throughout, without the colour 0x000006 that the table holds
    // for index 5. Index 7 stays opaque although the second control extension names it, since the
    // flag is off there.
    EXPECT_EQ(PixelsOf(*image), (Pixels { 0, 0xFF000007, 0xFF000008, 0 }));
}

TEST(ImageLibGif, InterlacedRowsComeOutInOrder)
{
    // Ten rows are stored as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. With three rows the pass that starts at
    // row 4 is empty and has to be passed over, giving 0, 2, 1.
    for (uint16_t height : { uint16_t { 10 }, uint16_t { 3 } }) {
        SCOPED_TRACE(height);
        // The 16 colours equal their own index and each row is filled with its row number, so a
        // pixel tells which row it was stored for.
        GifSpec spec { .width = 2, .height = height, .interlaced = true, .minimumCodeSize = 4 };
        for (uint32_t i = 0; i < 16; ++i)
            spec.globalColors.push_back(i);
        // File order: rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
        for (int first : { 0, 4, 2, 1 }) {
            // The passes start at rows 0, 4, 2 and 1 and advance by 8, 8, 4 and 2 rows.
            const int step = first == 0 ? 8 : first == 4 ? 8 : first == 2 ? 4 : 2;
            for (int row = first; row < height; row += step)
                spec.indices.insert(spec.indices.end(), 2, static_cast<uint8_t>(row));
        }
        // Data for rows past the image must not be written anywhere.
        spec.indices.insert(spec.indices.end(), 6, 15);
        // By now the data holds six more pixels of index 15, three rows beyond the image. That
        // index matches no row, so it would stand out in the result.
        std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodeGif, MakeGif(spec));
        ASSERT_NE(image, nullptr);
        Pixels expected;
        for (uint32_t row = 0; row < height; ++row)
            expected.insert(expected.end(), 2, 0xFF000000u | row);
        EXPECT_EQ(PixelsOf(*image), expected);
    }
}

TEST(ImageLibGif, CutShortGivesTheFrameSizeWithClearRest)
{
    GifSpec spec { .width = 8, .height = 8, .globalColors = { 0x111111, 0x222222 } };
    for (int i = 0; i < 64; ++i)
        spec.indices.push_back(static_cast<uint8_t>((i * 5 / 3) & 1));

    // The file stops straight after the image descriptor, before the code size. The frame's size
    // is known by then, so an image of clear pixels is expected instead of null.
    std::unique_ptr<ImageLib::Image> image = DecodeBytes(ImageLib::DecodeGif, GifHead(spec));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 8);
    EXPECT_EQ(PixelsOf(*image), Pixels(64, 0));

    // Half the LZW data in one sub-block, then the end of the file.
    const std::string data = LzwEncode(spec.indices, 2);
    // 64 pixels encode to far fewer than 255 bytes, so a single length byte covers the half. The
    // 02 before it is the minimum code size, and the file has neither block terminator nor
    // trailer.
    const std::string half = data.substr(0, data.size() / 2);
    image = DecodeBytes(ImageLib::DecodeGif, GifHead(spec) + "\x02" + static_cast<char>(half.size()) + half);
    ASSERT_NE(image, nullptr);
    const Pixels pixels = PixelsOf(*image);
    EXPECT_EQ(pixels[0], 0xFF111111u);
    // The last index is (63 * 5 / 3) & 1 = 1, which would decode to 0xFF222222. A value of 0
    // therefore shows that decoding ended before this pixel.
    EXPECT_EQ(pixels[63], 0u);
}

// Gives a valid 1x1 PNG a header with other dimensions. The image data still belongs to one pixel,
// so the result suits tests that expect a refusal on size.
std::string PatchedIhdr(uint32_t width, uint32_t height)
{
    std::string png = SolidPng(1, 1, 0xFFFFFFFF);
    // Signature, length and type fill bytes 0 to 15, so width starts at 16 and height at 20, high
    // byte first: 20000 is written as 00 00 4E 20.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The checksum covers the 4 type bytes and 13 header bytes from offset 12 and is stored at 29.
    // Without the update the file would be refused for its checksum and the size would go
    // untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

TEST(ImageLibMalformed, RefusedWithATraceLine)
{
    // Byte offsets in this file: signature up to 6, screen descriptor up to 13, colour table up to
    // 19, image descriptor up to 29. The cuts at 9, 19 and 24 therefore fall inside the screen
    // descriptor, just before the image, and inside the image descriptor.
    const std::string gifOk = MakeGif({ .width = 2, .globalColors = { 0, 0 }, .indices = { 0, 1 } });
    const std::string png = SolidPng(4, 4, 0xFF00FF00);
    std::string badPngCrc = png;
    // Byte 30 lies in the header chunk's checksum, at bytes 29 to 32, so the dimensions themselves
    // stay valid.
    badPngCrc[30] ^= 0x55;
    std::vector<uint8_t> cmyk(4 * 4 * 4, 0x40);

    // The two cut PNGs fail at different stages. Removing 20 bytes takes the end chunk and the
    // last 8 bytes of the image data chunk, whose declared length then exceeds the file. Removing
    // 12 takes exactly the end chunk, so the remaining lengths are right and libpng reports the
    // problem. Likewise 20000 x 1 breaks the side limit, while 12000 x 12000 breaks the limit on
    // total pixels.
    struct Case {
        const char* what;
        ImageLib::Decoder decoder;
        std::string bytes;
        const char* traceText;
    } cases[] = {
        { "TGA shorter than its header", ImageLib::DecodeTga, std::string(10, '\0'), "cut short" },
        { "TGA of 24 bits", ImageLib::DecodeTga, MakeTga({ .bitsPerPixel = 24 }), "32-bit" },
        { "TGA origin at the bottom left", ImageLib::DecodeTga, MakeTga({ .descriptor = 0x08 }), "32-bit" },
        { "TGA run-length coded", ImageLib::DecodeTga, MakeTga({ .imageType = 10 }), "true colour" },
        { "TGA with colour map", ImageLib::DecodeTga, MakeTga({ .colorMapType = 1 }), "true colour" },
        { "TGA of width 0", ImageLib::DecodeTga, MakeTga({ .width = 0 }), "size" },
        { "TGA past the pixel limit", ImageLib::DecodeTga, MakeTga({ .width = 16384, .height = 16384 }), "size" },

        { "GIF with another version", ImageLib::DecodeGif, "GIF88a" + gifOk.substr(6), "not a GIF" },
        { "GIF signature in lower case", ImageLib::DecodeGif, "gif89a" + gifOk.substr(6), "not a GIF" },
        { "GIF screen descriptor cut", ImageLib::DecodeGif, gifOk.substr(0, 9), "screen descriptor" },
        { "GIF without image", ImageLib::DecodeGif, gifOk.substr(0, 19) + ";", "no image" },
        { "GIF ending before an image", ImageLib::DecodeGif, gifOk.substr(0, 19), "no image" },
        { "GIF image descriptor cut", ImageLib::DecodeGif, gifOk.substr(0, 24), "image descriptor" },
        { "GIF code size 12", ImageLib::DecodeGif,
          GifHead({ .width = 2, .globalColors = { 0, 0 } }) + "\x0C\x01\x00" + std::string(1, '\0'), "code size" },
        { "GIF code size 0", ImageLib::DecodeGif,
          GifHead({ .width = 2, .globalColors = { 0, 0 } }) + "\x00\x01\x00" + std::string(1, '\0'), "code size" },
        { "GIF index past its table", ImageLib::DecodeGif,
          MakeGif({ .width = 2, .globalColors = { 0, 0 }, .indices = { 0, 3 } }), "colour index" },
        { "GIF without colour table", ImageLib::DecodeGif, MakeGif({ .width = 2, .indices = { 0, 0 } }),
          "colour index" },
        { "GIF frame of width 0", ImageLib::DecodeGif, MakeGif({ .width = 0, .globalColors = { 0, 0 } }), "size" },
        { "GIF frame past the pixel limit", ImageLib::DecodeGif,
          MakeGif({ .width = 16384, .height = 16384, .globalColors = { 0, 0 } }), "size" },

        { "PNG signature wrong", ImageLib::DecodePng, "\x89PNX" + png.substr(4), "libpng error" },
        { "PNG cut short", ImageLib::DecodePng, png.substr(0, png.size() - 20), "more bytes than the file holds" },
        { "PNG without its end chunk", ImageLib::DecodePng, png.substr(0, png.size() - 12), "libpng error" },
        { "PNG header checksum wrong", ImageLib::DecodePng, badPngCrc, "libpng error" },
        { "PNG wider than the side limit", ImageLib::DecodePng, PatchedIhdr(20000, 1), "libpng error" },
        { "PNG past the pixel limit", ImageLib::DecodePng, PatchedIhdr(12000, 12000), "size out of range" },

        { "JPEG empty", ImageLib::DecodeJpeg, "", "libjpeg" },
        { "JPEG of something else", ImageLib::DecodeJpeg, png, "libjpeg" },
        { "JPEG in CMYK", ImageLib::DecodeJpeg, MakeJpeg(4, 4, 4, JCS_CMYK, cmyk), "CMYK" },
        { "JPEG wider than the side limit", ImageLib::DecodeJpeg, FlatJpeg(20000, 1, 1, 0), "size out of range" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new capture for each case, so that text from an earlier case cannot satisfy the
        // search. Looking for a particular phrase makes sure the file was refused for the intended
        // reason and not some other fault.
        Platform::ScopedTraceCapture trace;
        EXPECT_EQ(DecodeBytes(test.decoder, test.bytes), nullptr);
        EXPECT_NE(trace.Text().find(test.traceText), std::string::npos) << trace.Text();
    }
}

// --- JPEG-2000 ---

// Writes JPEG-2000 files with the library's own encoder (lossless defaults).
class Jpeg2000Encoder {
public:
    // Returns null when the library is not found, does not load or lacks one of the functions, so
    // a caller that gets an encoder can call Encode without further checks.
    static std::unique_ptr<Jpeg2000Encoder> Load()
    {
        const auto path = Platform::FindSystemLibrary(ImageLib::OpenJpeg::kLibraryName);
        std::unique_ptr<Platform::Module> module = path ? Platform::Module::Load(*path) : nullptr;
        if (!module)
            return nullptr;
        // The constructor is private, which rules out std::make_unique.
        auto encoder = std::unique_ptr<Jpeg2000Encoder>(new Jpeg2000Encoder(std::move(module)));
        // Inside a conditional expression a local is not moved implicitly, so the move has to be
        // written out.
        return encoder->m_ready ? std::move(encoder) : nullptr;
    }

    // `pixels` 0xRRGGBB (or grey in the low byte when `components` is 1).
    std::string Encode(ImageLib::OpenJpeg::CodecFormat format, uint32_t width, uint32_t height, int components,
                       const Pixels& pixels)
    {
        namespace Opj = ImageLib::OpenJpeg;
        std::vector<Opj::ComponentParameters> parameters(components);
        // One sample for each pixel in both directions, no offset, 8 bits, unsigned.
        for (auto& component : parameters)
            component = { 1, 1, width, height, 0, 0, 8, 8, 0 };
        Opj::ImageRecord* image = m_imageCreate(static_cast<uint32_t>(components), parameters.data(),
                                                components == 1 ? Opj::kColorGray : Opj::kColorSrgb);
        // Creating the image sets up the components but not the area it covers, so the corners are
        // filled in here before the encoder is set up.
        image->x0 = 0;
        image->y0 = 0;
        image->x1 = width;
        image->y1 = height;
        for (int c = 0; c < components; ++c) {
            // Components 0, 1 and 2 take shifts 16, 8 and 0, which are red, green and blue. The
            // loop below follows `pixels`, so its length has to be width * height to match the
            // component buffers.
            const int shift = components == 1 ? 0 : 16 - 8 * c;
            for (size_t i = 0; i < pixels.size(); ++i)
                image->comps[c].data[i] = static_cast<int32_t>((pixels[i] >> shift) & 0xFF);
        }
        // The library's parameter structure is treated as an opaque block that the library fills
        // with its defaults. Storing it as uint64_t gives it 8-byte alignment.
        std::vector<uint64_t> encoderParameters(Opj::kParameterBufferSize / sizeof(uint64_t));
        m_setDefaultEncoderParameters(encoderParameters.data());
        Opj::Codec* codec = m_createCompress(format);
        Output output;
        // The 0 asks for an output stream. The callbacks have to be in place before compression
        // starts, as they are the stream's one way to reach `output`.
        Opj::Stream* stream = m_streamCreate(64 * 1024, 0);
        m_streamSetWriteFunction(stream, Output::Write);
        m_streamSetSkipFunction(stream, Output::Skip);
        m_streamSetSeekFunction(stream, Output::Seek);
        // No free function is given because `output` is a local. It outlives the stream, which is
        // destroyed before the function returns.
        m_streamSetUserData(stream, &output, nullptr);
        // The steps have to run in this order, and the first that fails skips the rest. The
        // stream, codec and image are released either way, before the result is checked.
        const bool ok = m_setupEncoder(codec, encoderParameters.data(), image) &&
            m_startCompress(codec, image, stream) && m_encode(codec, stream) && m_endCompress(codec, stream);
        m_streamDestroy(stream);
        m_destroyCodec(codec);
        m_imageDestroy(image);
        EXPECT_TRUE(ok);
        return output.bytes;
    }

private:
    struct Output {
        std::string bytes;
        size_t position = 0;
        // Writes at the current position and not always at the end, so after a seek back earlier
        // bytes are replaced and those behind them stay. If the position lies past the end, resize
        // fills the gap with zeros.
        static size_t Write(void* buffer, size_t count, void* userData)
        {
            auto* out = static_cast<Output*>(userData);
            if (out->bytes.size() < out->position + count)
                out->bytes.resize(out->position + count);
            std::memcpy(out->bytes.data() + out->position, buffer, count);
            out->position += count;
            return count;
        }
        static int64_t Skip(int64_t count, void* userData)
        {
            auto* out = static_cast<Output*>(userData);
            // The sum is done in signed 64-bit numbers, so a negative count moves the position
            // back.
            out->position = static_cast<size_t>(static_cast<int64_t>(out->position) + count);
            return count;
        }
        static ImageLib::OpenJpeg::Bool Seek(int64_t position, void* userData)
        {
            // Moves the position without changing the size; the string grows at the next write.
            static_cast<Output*>(userData)->position = static_cast<size_t>(position);
            return 1;
        }
    };

    explicit Jpeg2000Encoder(std::unique_ptr<Platform::Module> module) : m_module(std::move(module))
    {
        namespace Opj = ImageLib::OpenJpeg;
        m_imageCreate = m_module->Find<Opj::ImageCreateFn>("opj_image_create");
        m_imageDestroy = m_module->Find<Opj::ImageDestroyFn>("opj_image_destroy");
        m_setDefaultEncoderParameters =
            m_module->Find<Opj::SetDefaultEncoderParametersFn>("opj_set_default_encoder_parameters");
        m_createCompress = m_module->Find<Opj::CreateCompressFn>("opj_create_compress");
        m_setupEncoder = m_module->Find<Opj::SetupEncoderFn>("opj_setup_encoder");
        m_startCompress = m_module->Find<Opj::StartCompressFn>("opj_start_compress");
        m_encode = m_module->Find<Opj::EncodeFn>("opj_encode");
        m_endCompress = m_module->Find<Opj::EndCompressFn>("opj_end_compress");
        m_destroyCodec = m_module->Find<Opj::DestroyCodecFn>("opj_destroy_codec");
        m_streamCreate = m_module->Find<Opj::StreamCreateFn>("opj_stream_create");
        m_streamDestroy = m_module->Find<Opj::StreamDestroyFn>("opj_stream_destroy");
        m_streamSetWriteFunction = m_module->Find<Opj::StreamSetWriteFunctionFn>("opj_stream_set_write_function");
        m_streamSetSkipFunction = m_module->Find<Opj::StreamSetSkipFunctionFn>("opj_stream_set_skip_function");
        m_streamSetSeekFunction = m_module->Find<Opj::StreamSetSeekFunctionFn>("opj_stream_set_seek_function");
        m_streamSetUserData = m_module->Find<Opj::StreamSetUserDataFn>("opj_stream_set_user_data");
        // A single missing function makes the encoder unusable, and Load then returns null. This
        // lets Encode call the pointers without testing them.
        m_ready = m_imageCreate && m_imageDestroy && m_setDefaultEncoderParameters && m_createCompress &&
            m_setupEncoder && m_startCompress && m_encode && m_endCompress && m_destroyCodec && m_streamCreate &&
            m_streamDestroy && m_streamSetWriteFunction && m_streamSetSkipFunction && m_streamSetSeekFunction &&
            m_streamSetUserData;
    }

    // The function pointers below point into this library, so it is held as long as the encoder
    // exists.
    std::unique_ptr<Platform::Module> m_module;
    bool m_ready = false;
    ImageLib::OpenJpeg::ImageCreateFn* m_imageCreate = nullptr;
    ImageLib::OpenJpeg::ImageDestroyFn* m_imageDestroy = nullptr;
    ImageLib::OpenJpeg::SetDefaultEncoderParametersFn* m_setDefaultEncoderParameters = nullptr;
    ImageLib::OpenJpeg::CreateCompressFn* m_createCompress = nullptr;
    ImageLib::OpenJpeg::SetupEncoderFn* m_setupEncoder = nullptr;
    ImageLib::OpenJpeg::StartCompressFn* m_startCompress = nullptr;
    ImageLib::OpenJpeg::EncodeFn* m_encode = nullptr;
    ImageLib::OpenJpeg::EndCompressFn* m_endCompress = nullptr;
    ImageLib::OpenJpeg::DestroyCodecFn* m_destroyCodec = nullptr;
    ImageLib::OpenJpeg::StreamCreateFn* m_streamCreate = nullptr;
    ImageLib::OpenJpeg::StreamDestroyFn* m_streamDestroy = nullptr;
    ImageLib::OpenJpeg::StreamSetWriteFunctionFn* m_streamSetWriteFunction = nullptr;
    ImageLib::OpenJpeg::StreamSetSkipFunctionFn* m_streamSetSkipFunction = nullptr;
    ImageLib::OpenJpeg::StreamSetSeekFunctionFn* m_streamSetSeekFunction = nullptr;
    ImageLib::OpenJpeg::StreamSetUserDataFn* m_streamSetUserData = nullptr;
};

TEST_F(ImageLibTest, Jpeg2000WhenTheCodecIsPresent)
{
    // A system without the library skips the test. Once the codec has loaded, an encoder that
    // fails to load counts as a failure.
    if (!ImageLib::LoadJpeg2000Codec())
        GTEST_SKIP() << "no OpenJPEG library on this system";
    std::unique_ptr<Jpeg2000Encoder> encoder = Jpeg2000Encoder::Load();
    ASSERT_NE(encoder, nullptr);

    // At least 32 pixels a side for the encoder's default of six resolutions.
    constexpr uint32_t kWidth = 40;
    constexpr uint32_t kHeight = 33;
    const Pixels rgb = NoisePixels(kWidth * kHeight, 3);
    Pixels opaque;
    Pixels grey;
    // The noise has random alpha that is not encoded, so the expected pixels are opaque. For grey
    // the low byte is repeated: a pixel ending in 34 becomes 0xFF343434. The encoding is lossless,
    // so the comparison below can be exact.
    for (uint32_t pixel : rgb) {
        opaque.push_back(pixel | 0xFF000000u);
        grey.push_back(0xFF000000u | (pixel & 0xFF) * 0x010101u);
    }
    const std::string codestream = encoder->Encode(ImageLib::OpenJpeg::kCodecJ2k, kWidth, kHeight, 3, rgb);
    Put("pic.j2k", codestream);
    Put("boxed.jp2", encoder->Encode(ImageLib::OpenJpeg::kCodecJp2, kWidth, kHeight, 3, rgb));
    Put("grey.jp2", encoder->Encode(ImageLib::OpenJpeg::kCodecJp2, kWidth, kHeight, 1, rgb));
    // Unlike a JPEG or GIF that ends early, a JPEG-2000 file cut to a third is expected to give no
    // image.
    Put("cut.j2k", codestream.substr(0, codestream.size() / 3));
    StartStore();

    // "pic" has no extension and has to be found as "pic.j2k", and "boxed.JP2" checks that case is
    // ignored here too. Empty `expected` stands for no image.
    struct Case {
        const char* name;
        Pixels expected;
    } cases[] = {
        { "pic.j2k", opaque },
        { "pic", opaque },
        { "boxed.JP2", opaque },
        { "grey.jp2", grey },
        { "cut.j2k", {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<ImageLib::Image> image = ImageLib::GetImage(test.name, false);
        if (test.expected.empty()) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), static_cast<int32_t>(kWidth));
        EXPECT_EQ(image->GetHeight(), static_cast<int32_t>(kHeight));
        EXPECT_EQ(PixelsOf(*image), test.expected);
    }

    // Without the codec the same file does not load.
    ImageLib::UnloadJpeg2000Codec();
    // The file that loaded above now has to fail, which ties the result to the codec and not to
    // the file. Loading the codec again checks that it can return after an unload, and leaves it
    // loaded for tests that run later.
    EXPECT_EQ(ImageLib::GetImage("pic.j2k", false), nullptr);
    EXPECT_TRUE(ImageLib::LoadJpeg2000Codec());
    EXPECT_NE(ImageLib::GetImage("pic.j2k", false), nullptr);
}

} // namespace
