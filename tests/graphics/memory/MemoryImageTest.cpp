// Pixels, derived copies and the alpha analysis of the memory image.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <numeric>

#include "graphics/ImageTestSupport.h"
#include "graphics/memory/MemoryImage.h"

namespace MemoryImageCases {

using namespace GraphicsTest;
using Glim::MemoryImage;

// Pixels and the two flags the analysis must report. Transparent means that some pixel has alpha
// 0, translucent that some pixel has an alpha from 1 to 254; the two are independent of each
// other.
struct AlphaCase {
    const char* name;
    std::vector<uint32_t> pixels;
    bool transparent;
    bool translucent;
};

TEST(MemoryImageAlpha, AnalysisFindsTransparentAndTranslucentPixels) {
    std::vector<uint32_t> tail(40, 0xFF123456);
    // Of 40 pixels the first 32 form a block and the last 8 the tail, so only the handling of the
    // tail can find index 37.
    tail[37] = 0x7F123456;  // past the last whole block of 32
    // Both kinds appear in the first of two whole blocks, followed by opaque pixels only. What was
    // found early must survive to the end, whether or not the scan stops there.
    std::vector<uint32_t> bothInFirstBlock(70, 0xFF000000);
    bothInFirstBlock[1] = 0;
    bothInFirstBlock[2] = 0x01000000;
    const AlphaCase cases[] = {
        {"opaque", {0xFF000000, 0xFFFFFFFF, 0xFF808080}, false, false},
        {"one transparent", {0xFF000000, 0x00FFFFFF, 0xFF808080}, true, false},
        {"one translucent", {0xFF000000, 0xFE000000, 0xFF808080}, false, true},
        {"alpha 1 is translucent", {0x01000000}, false, true},
        {"both", {0x00000000, 0x80000000}, true, true},
        {"translucent in the tail", tail, false, true},
        {"both in the first block", bothInFirstBlock, true, true},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeImage(static_cast<int32_t>(c.pixels.size()), 1, c.pixels);
        EXPECT_EQ(image->mHasTransparency, c.transparent);
        EXPECT_EQ(image->mHasTranslucency, c.translucent);
    }
}

// Before an analysis the flags have to assume the worst, since wrongly calling an image opaque
// would let a draw skip blending. The analysis then narrows them down to what the pixels really
// hold.
TEST(MemoryImageAlpha, ResizeReportsBothFlagsUntilAnalysed) {
    MemoryImage image(nullptr);
    image.Resize(4, 4);
    EXPECT_TRUE(image.mHasTransparency);
    EXPECT_TRUE(image.mHasTranslucency);
    // No pixels, no colour table: transparent, not translucent.
    image.AnalysePixels();
    EXPECT_TRUE(image.mHasTransparency);
    EXPECT_FALSE(image.mHasTranslucency);

    // The fill makes all 16 pixels opaque, so a second analysis must clear the transparency flag
    // the first one left set.
    image.FillRect(Glim::Rect(0, 0, 4, 4), Glim::Color(1, 2, 3, 255), 0);
    image.AnalysePixels();
    EXPECT_FALSE(image.mHasTransparency);
    EXPECT_FALSE(image.mHasTranslucency);
}

TEST(MemoryImageAlpha, GivenFlagsSurviveDrawingAndAnalysis) {
    auto image = MakeFilled(4, 4, 0xFF000000);
    image->SetAlphaFlags(false, false);
    // Puts real transparent pixels into an image declared opaque. An analysis that looked at them
    // would set the flag; the declared values must win.
    image->ClearRect(Glim::Rect(0, 0, 2, 2));
    image->AnalysePixels();
    EXPECT_FALSE(image->mHasTransparency);
    EXPECT_FALSE(image->mHasTranslucency);
}

TEST(MemoryImagePalette, ExactlyTwoHundredFiftySixColoursRoundTrip) {
    std::vector<uint32_t> pixels(512);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // 256 greys from light to dark, then the same again. As the order descends, a sorted table
        // would have 0x80000000 first, while order of appearance puts 0x80FFFFFF there. Pixel 300
        // repeats colour 300 - 256 = 44.
        pixels[i] = 0x80000000u | static_cast<uint32_t>((255 - i % 256) * 0x010101u);
    }
    auto image = MakeImage(32, 16, pixels);
    ASSERT_TRUE(image->MakePalettized());
    EXPECT_EQ(image->mPixels, nullptr);
    EXPECT_TRUE(image->mWantPalette);
    // Table in order of first appearance, not sorted.
    EXPECT_EQ(image->mColorTable[0], pixels[0]);
    EXPECT_EQ(image->mColorTable[255], pixels[255]);
    EXPECT_EQ(image->mColorIndices[300], 300 - 256);

    // Reading the pixels expands the image again, and the table and indices must go with it, so
    // that only one form of the picture exists.
    EXPECT_EQ(PixelsOf(*image), pixels);
    EXPECT_EQ(image->mColorTable, nullptr);
    EXPECT_EQ(image->mColorIndices, nullptr);
}

// Two colours leave most of the table unused. If the analysis went through the whole table, an
// unused entry of zero would count as a transparent pixel.
TEST(MemoryImagePalette, UnusedTableEntriesDoNotChangeTheAnalysis) {
    auto image = MakeImage(3, 1, {0xFF000000, 0xFFFFFFFF, 0xFF000000});
    ASSERT_TRUE(image->MakePalettized());
    image->PixelsChanged();
    image->AnalysePixels();
    EXPECT_FALSE(image->mHasTransparency);
    EXPECT_FALSE(image->mHasTranslucency);
}

TEST(MemoryImagePalette, TwoHundredFiftySevenColoursStayAsTheyAre) {
    std::vector<uint32_t> pixels(257);
    std::iota(pixels.begin(), pixels.end(), 0xFF000000u);
    auto image = MakeImage(257, 1, pixels);
    // Set beforehand to show that a failed conversion withdraws the wish for a palette. The pixels
    // themselves must come through unchanged.
    image->mWantPalette = true;
    EXPECT_FALSE(image->MakePalettized());
    EXPECT_FALSE(image->mWantPalette);
    EXPECT_EQ(image->mColorTable, nullptr);
    EXPECT_EQ(PixelsOf(*image), pixels);
}

TEST(MemoryImagePalette, ResizeOfAPalettizedImageDropsThePalette) {
    // The indices belong to the old size; expanding them into the new
    // pixels would read past their end.
    auto image = MakeFilled(2, 2, 0xFF00FF00);
    ASSERT_TRUE(image->MakePalettized());
    image->Resize(8, 8);
    EXPECT_EQ(PixelsOf(*image), std::vector<uint32_t>(64, 0));
}

// Colour is multiplied by alpha + 1 and divided by 256 on the way out, and the reverse on the way
// back. At alpha 0x80, 255 * 129 / 256 = 128 and back 128 * 256 / 129 = 254. At alpha 3, 200 * 4 /
// 256 = 3 and back 3 * 256 / 4 = 192 (0xC0). The alpha itself is kept in the top byte, even for 16
// bit formats.
TEST(MemoryImageNative, ConvertsToTheScreenFormatAndBack) {
    Glim::NativeDisplay xrgb;
    xrgb.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    Glim::NativeDisplay rgb565;
    rgb565.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F);
    struct Case {
        const char* name;
        const Glim::NativeDisplay* display;
        uint32_t pixel;
        uint32_t native;
        uint32_t back;
    };
    const Case cases[] = {
        {"opaque is exact", &xrgb, 0xFF123456, 0xFF123456, 0xFF123456},
        {"premultiplied by (a + 1) / 256", &xrgb, 0x80FF8040, 0x80804020, 0x80FE7F3F},
        {"alpha 0 keeps no colour", &xrgb, 0x00FFFFFF, 0x00000000, 0x00000000},
        {"low alpha loses precision", &xrgb, 0x03C8C8C8, 0x03030303, 0x03C0C0C0},
        {"565 truncates", &rgb565, 0xFFFF8040, 0xFF00FC08, 0xFFF88040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Glim::ToNativePixel(c.pixel, *c.display), c.native);
        EXPECT_EQ(Glim::FromNativePixel(c.native, *c.display), c.back);
    }
}

// Once purged, the native copy is the only source of the pixels, so its losses become visible:
// opaque pixels return exactly, 0xC8 at alpha 3 returns as 0xC0, and transparent white loses its
// colour.
TEST(MemoryImageNative, PurgeIn2DKeepsTheNativeCopyAndGetPixelsRestoresFromIt) {
    FakeHost host;
    host.mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    ScopedHost scoped(&host);
    auto image = MakeImage(3, 1, {0xFF102030, 0x03C8C8C8, 0x00FFFFFF}, &host);
    image->PurgeBits();
    EXPECT_EQ(image->mPixels, nullptr);
    ASSERT_NE(image->mNativeCopy, nullptr);
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF102030, 0x03C0C0C0, 0x00000000}));
    EXPECT_NE(image->mNativeCopy, nullptr);
}

TEST(MemoryImageNative, PurgeIn3DNeedsATextureAndReadsItBack) {
    FakeHost host;
    host.m3D = true;
    host.mTextureReadable = true;
    host.mTexturePixel = 0xFF0000FF;
    ScopedHost scoped(&host);
    auto image = MakeFilled(2, 2, 0xFFFFFFFF);
    image->mHost = &host;
    image->PurgeBits();
    EXPECT_NE(image->mPixels, nullptr);  // no texture yet: nothing to stand in

    // Only the address matters: it makes the texture pointer non-null, and the fake host supplies
    // the pixel.
    int texture = 0;
    image->mTextureData = &texture;
    image->PurgeBits();
    EXPECT_EQ(image->mPixels, nullptr);
    // Blue, where the image was white, proves that the pixels came from the texture and not from a
    // kept copy.
    EXPECT_EQ(PixelsOf(*image), std::vector<uint32_t>(4, 0xFF0000FF));
    // The pointer leads to a local variable that is no real texture, so it is taken away before
    // the image is destroyed.
    image->mTextureData = nullptr;
}

// Each entry tells how many pixels of the same kind follow, itself included, so a reader can start
// at any column. Kinds go by alpha alone: the two alpha 0 pixels form one run despite their
// different colours.
TEST(MemoryImageRuns, RunLengthsCountToTheEndOfEachRunCappedAt255) {
    auto row = MakeImage(5, 1, {0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000, 0x80FFFFFF});
    const uint8_t* runs = row->GetRunLengthAlpha();
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 5), (std::vector<uint8_t>{2, 1, 1, 2, 1}));

    auto longRun = MakeFilled(300, 2, 0xFF000000);
    const uint8_t* longRuns = longRun->GetRunLengthAlpha();
    for (int row = 0; row < 2; ++row) {
        const uint8_t* r = longRuns + row * 300;
        EXPECT_EQ(r[0], 255);
        // From column 45 exactly 255 pixels remain, and from 46 there are 254. The last column
        // holds 1 although the next row is opaque too, so runs stop at the end of a row.
        EXPECT_EQ(r[45], 255);
        EXPECT_EQ(r[46], 254);
        EXPECT_EQ(r[299], 1);
    }

    auto column = MakeFilled(1, 3, 0x80000000);
    const uint8_t* columnRuns = column->GetRunLengthAlpha();
    EXPECT_EQ(std::vector<uint8_t>(columnRuns, columnRuns + 3), (std::vector<uint8_t>{1, 1, 1}));
}

TEST(MemoryImageRuns, AdditiveRunsSplitBlackFromColour) {
    auto image = MakeImage(4, 1, {0xFF000000, 0x80000000, 0x00FFFFFF, 0xFF000001});
    Glim::NativeDisplay xrgb;
    xrgb.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    // 0x00FFFFFF premultiplies to black.
    const uint8_t* runs = image->GetRunLengthAdditive(xrgb);
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 4), (std::vector<uint8_t>{3, 2, 1, 1}));
}

TEST(MemoryImageCaches, EveryPixelChangeDropsTheDerivedCopies) {
    Glim::NativeDisplay xrgb;
    xrgb.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    auto source = MakeFilled(2, 2, 0xFFFFFFFF);
    std::vector<uint8_t> frame(64, 128);
    const uint32_t pixels[16] = {};
    // Operations that write pixels or replace the array. A new method that changes pixels belongs
    // in this list, since a stale copy would go on showing the old picture.
    const std::pair<const char*, std::function<void(MemoryImage&)>> operations[] = {
        {"PixelsChanged", [](MemoryImage& m) { m.PixelsChanged(); }},
        {"FillRect", [](MemoryImage& m) { m.FillRect(Glim::Rect(0, 0, 1, 1), Glim::Color(1, 1, 1, 255), 0); }},
        {"ClearRect", [](MemoryImage& m) { m.ClearRect(Glim::Rect(0, 0, 1, 1)); }},
        {"DrawLine", [](MemoryImage& m) { m.DrawLine(0, 0, 3, 2, Glim::Color(), 0); }},
        {"DrawImage", [&](MemoryImage& m) { m.DrawImage(source.get(), 0, 0, Glim::Rect(0, 0, 2, 2), Glim::Color::White(), 0); }},
        {"ClearPixels", [](MemoryImage& m) { m.ClearPixels(); }},
        {"CopyPixelsFrom", [&](MemoryImage& m) { m.CopyPixelsFrom(pixels, 4, 4, false); }},
        {"SetFromYuv", [&](MemoryImage& m) { m.SetFromYuv(4, 4, frame.data(), 4, frame.data(), 2, frame.data(), 2); }},
        {"Resize", [](MemoryImage& m) { m.Resize(4, 4); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        auto image = MakeFilled(4, 4, 0x80FF0000);
        // All three copies are built first; otherwise the null checks below would pass without
        // showing anything.
        ASSERT_NE(image->GetNativeBits(xrgb), nullptr);
        ASSERT_NE(image->GetRunLengthAlpha(), nullptr);
        ASSERT_NE(image->GetRunLengthAdditive(xrgb), nullptr);
        const int32_t before = image->mChangeCount;
        operation(*image);
        // Exactly one step for each operation, so an operation built on others must not count
        // twice.
        EXPECT_EQ(image->mChangeCount, before + 1);
        EXPECT_TRUE(image->mPixelsChanged);
        EXPECT_EQ(image->mNativeCopy, nullptr);
        EXPECT_EQ(image->mRunLengthAlpha, nullptr);
        EXPECT_EQ(image->mRunLengthAdditive, nullptr);
    }
}

TEST(MemoryImageCaches, NativeCopyIsBuiltOnceAndReused) {
    Glim::NativeDisplay xrgb;
    xrgb.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    auto image = MakeFilled(4, 4, 0x80FF0000);
    const uint32_t* first = image->GetNativeBits(xrgb);
    // The same address means that the second call did not convert again. Callers may rely on it
    // only until the pixels change.
    EXPECT_EQ(image->GetNativeBits(xrgb), first);
    EXPECT_EQ(first[0], 0x80800000u);
}

// Source and target are the same array here, so the call must neither free nor clear it before
// reading, and it reports no change.
TEST(MemoryImagePixels, CopyFromItsOwnArrayChangesNothing) {
    auto image = MakeFilled(4, 4, 0xFF000000);
    const int32_t before = image->mChangeCount;
    image->CopyPixelsFrom(image->GetPixels(), 4, 4, true);
    EXPECT_EQ(image->mChangeCount, before);
    EXPECT_FALSE(image->mPixelsChanged);
}

TEST(MemoryImagePixels, EveryPixelArrayEndsInTheGuardWord) {
    auto image = MakeFilled(3, 3, 0xFF000000);
    EXPECT_EQ(image->mPixels[9], Glim::kPixelGuardWord);
    image->Resize(5, 2);
    // Resize leaves the image without pixels, so this call is what creates the array whose end is
    // checked next.
    image->GetPixels();
    EXPECT_EQ(image->mPixels[10], Glim::kPixelGuardWord);
    std::vector<uint8_t> frame(32, 128);
    image->SetFromYuv(4, 4, frame.data(), 4, frame.data(), 2, frame.data(), 2);
    EXPECT_EQ(image->mPixels[16], Glim::kPixelGuardWord);
}

// 65536 x 65536 wraps to 0 in 32 bits, so the product has to be checked in a wider type. The sizes
// just above 1 << 28 test the limit from outside, while 16384 x 16384 is exactly 1 << 28 and still
// valid.
TEST(MemoryImagePixels, UntrustedSizesGiveAnEmptyImage) {
    const std::pair<int32_t, int32_t> sizes[] = {
        {-1, 5}, {5, -1}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {65536, 65536}, {(1 << 28) + 1, 1}, {1, (1 << 28) + 1},
    };
    std::vector<uint8_t> frame(16, 0);
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        MemoryImage resized(nullptr);
        resized.Resize(width, height);
        EXPECT_EQ(resized.mWidth, 0);
        EXPECT_EQ(resized.GetPixels(), nullptr);
        EXPECT_EQ(resized.ClearPixels(), nullptr);
        EXPECT_FALSE(resized.MakePalettized());

        auto copied = MakeFilled(2, 2, 0xFF000000);
        // The buffer holds only 16 bytes, so the size must be turned down before anything is read.
        // The image loses its former 2 x 2 size as well.
        copied->CopyPixelsFrom(reinterpret_cast<const uint32_t*>(frame.data()), width, height, true);
        EXPECT_EQ(copied->mWidth, 0);
        EXPECT_EQ(copied->mHeight, 0);

        MemoryImage video(nullptr);
        video.SetFromYuv(width, height, frame.data(), 0, frame.data(), 0, frame.data(), 0);
        EXPECT_EQ(video.mWidth, 0);
        EXPECT_EQ(video.GetPixels(), nullptr);
    }
    EXPECT_TRUE(MemoryImage::IsValidSize(0, 5));
    EXPECT_TRUE(MemoryImage::IsValidSize(16384, 16384));
}

// The default constructor and the copy constructor both register, while an image made with a null
// host does not. On leaving the block just the two registered images are removed, so the host
// keeps no pointer to a destroyed image.
TEST(MemoryImageHost, ImagesRegisterWithTheirHostForTheirWholeLife) {
    FakeHost host;
    ScopedHost scoped(&host);
    {
        MemoryImage image;  // the process-wide host
        EXPECT_EQ(host.mImages, std::vector<Glim::MemoryImage*>{&image});
        MemoryImage copy(image);
        EXPECT_EQ(host.mImages.size(), 2u);
        MemoryImage unregistered(nullptr);
        EXPECT_EQ(host.mImages.size(), 2u);
    }
    EXPECT_TRUE(host.mImages.empty());
    EXPECT_EQ(host.mRemoved, 2);
}

// Copying must not bring the source's pixels back into memory, as that would undo the purge. The
// file path and the drawn mark stay with the source. Opaque colours are used because they survive
// the native format exactly.
TEST(MemoryImageCopy, CopiesPixelsDeeplyAndLeavesAPurgedSourcePurged) {
    FakeHost host;
    host.mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    ScopedHost scoped(&host);
    auto source = MakeImage(2, 1, {0xFF010203, 0xFF040506}, &host);
    source->mFilePath = "IMAGES\\A.PNG";
    source->mDrawn = true;
    source->PurgeBits();
    MemoryImage copy(*source);
    EXPECT_EQ(source->mPixels, nullptr);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_FALSE(copy.mDrawn);
    EXPECT_TRUE(copy.mPurgePixels);
    EXPECT_EQ(PixelsOf(copy), (std::vector<uint32_t>{0xFF010203, 0xFF040506}));
    EXPECT_EQ(copy.mPixels[2], Glim::kPixelGuardWord);
    // Clearing the copy and then reading the source shows that the two share no pixel array.
    copy.ClearPixels();
    EXPECT_EQ(PixelsOf(*source), (std::vector<uint32_t>{0xFF010203, 0xFF040506}));
}

}  // namespace
