// YUV 4:2:0 frame uploads into memory images.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "graphics/ImageTestSupport.h"
#include "graphics/memory/MemoryImage.h"

namespace VideoFrameCases {

using namespace GraphicsTest;
using Glim::MemoryImage;

// A frame whose luma plane is `width` wide and whose chroma is uniform.
struct Frame {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> luma;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;

    // Both chroma sides round up, so an odd width still has a sample for its last column: 3 x 2
    // luma gives 2 x 1 chroma. Each plane holds one value throughout, which lets a test case
    // describe a whole frame with three bytes.
    Frame(int32_t w, int32_t h, uint8_t y, uint8_t uValue, uint8_t vValue)
        : width(w), height(h), luma(static_cast<size_t>(w * h), y),
          u(static_cast<size_t>(((w + 1) / 2) * ((h + 1) / 2)), uValue),
          v(static_cast<size_t>(((w + 1) / 2) * ((h + 1) / 2)), vValue) {}
    int32_t ChromaStride() const { return (width + 1) / 2; }
};

TEST(VideoFrame, ConvertsWithTheIntegerCoefficients) {
    struct Case {
        uint8_t y, u, v;
        uint32_t expected;
    };
    // In the last case both chroma offsets are -128. Red and blue fall below 0 and are clamped,
    // while green, from which the offsets are subtracted, rises to 0x87 = 135.
    const Case cases[] = {
        {255, 128, 128, 0xFFFFFFFF},  // white
        {0, 128, 128, 0xFF000000},    // black
        {128, 128, 255, 0xFFFF2580},  // red saturates, green 128 - 183 * 127 / 256 = 37
        {128, 255, 128, 0xFF8054FF},  // blue saturates
        {0, 0, 0, 0xFF008700},        // negative sums give 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "/" << int(c.u) << "/" << int(c.v));
        // A 2 x 2 frame has a single chroma sample, hence the chroma strides of 1 and one expected
        // value for the four pixels.
        Frame frame(2, 2, c.y, c.u, c.v);
        MemoryImage image(nullptr);
        image.SetFromYuv(2, 2, frame.luma.data(), 2, frame.u.data(), 1, frame.v.data(), 1);
        EXPECT_EQ(PixelsOf(image), std::vector<uint32_t>(4, c.expected));
    }
}

TEST(VideoFrame, ChromaIsSharedByPairsAndRowPairs) {
    // 4 x 4 frame; each 2 x 2 block gets its own chroma.
    std::vector<uint8_t> luma(16, 128);
    // The samples are stored row by row, two to a row: index 1 tints the top right block blue, and
    // index 2 of the v plane tints the bottom left block red.
    const std::vector<uint8_t> u = {128, 255, 128, 128};
    const std::vector<uint8_t> v = {128, 128, 255, 128};
    MemoryImage image(nullptr);
    image.SetFromYuv2(4, 4, luma.data(), 4, u.data(), 2, v.data(), 2);
    const uint32_t grey = 0xFF808080;
    const uint32_t blue = 0xFF8054FF;
    const uint32_t red = 0xFFFF2580;
    EXPECT_EQ(PixelsOf(image), (std::vector<uint32_t>{grey, grey, blue, blue, grey, grey, blue, blue,
                                                      red, red, grey, grey, red, red, grey, grey}));
}

TEST(VideoFrame, AlphaComesFromTheRightHalf) {
    // Image 6 x 2; the luma plane is 12 wide, its right half the alpha picture.
    const uint8_t alphaLuma[6] = {0, 16, 126, 235, 236, 255};
    // The left half keeps luma 255 and the chroma is neutral, so the colour is white and the low
    // 24 bits of a result stay 0xFFFFFF whatever its alpha.
    std::vector<uint8_t> luma(24, 255);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 6; ++x) {
            luma[row * 12 + 6 + x] = alphaLuma[x];
        }
    }
    // Chroma covers the 6-pixel image, not the 12-wide luma plane: three samples across, and one
    // row for the two luma rows.
    const std::vector<uint8_t> chroma(3, 128);
    MemoryImage expanded(nullptr);
    expanded.SetColorFromYuv(6, 2, luma.data(), 12, chroma.data(), 3, chroma.data(), 3);
    MemoryImage raw(nullptr);
    raw.SetColorFromYuv2(6, 2, luma.data(), 12, chroma.data(), 3, chroma.data(), 3);
    // The values agree with (luma - 16) x 255 / 220, cut to a whole number and clamped: 126 gives
    // 110 x 255 / 220 = 127.5, so 127, and 235 gives 253.
    const uint32_t expandedAlpha[6] = {0, 0, 127, 253, 255, 255};
    for (int x = 0; x < 6; ++x) {
        SCOPED_TRACE(x);
        // The expanded picture is checked on its second row and the raw one on its first, so
        // between them both rows of the frame are read.
        EXPECT_EQ(expanded.GetPixels()[6 + x], (expandedAlpha[x] << 24) | 0xFFFFFFu);
        EXPECT_EQ(raw.GetPixels()[x], (static_cast<uint32_t>(alphaLuma[x]) << 24) | 0xFFFFFFu);
    }
}

// Studio range (what video encoders write): luma 16..235 and chroma
// 16..240 stretched to 0..255 with the BT.601 factors.
TEST(VideoFrame, StudioRangeStretchesToFullScale) {
    struct Case {
        uint8_t y, u, v;
        uint32_t expected;
    };
    const Case cases[] = {
        {16, 128, 128, 0xFF000000},   // black
        {235, 128, 128, 0xFFFFFFFF},  // white
        {126, 128, 128, 0xFF808080},  // mid-grey: 110 x 255 / 219 = 128.1
        {0, 128, 128, 0xFF000000},    // below black
        {255, 128, 128, 0xFFFFFFFF},  // above white
        {81, 90, 240, 0xFFFF0000},    // BT.601 red
        {145, 54, 34, 0xFF00FF01},    // BT.601 green (blue 0.8 rounds up)
        {41, 240, 110, 0xFF0000FF},   // BT.601 blue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "/" << int(c.u) << "/" << int(c.v));
        Frame frame(2, 2, c.y, c.u, c.v);
        MemoryImage image(nullptr);
        // The range has to be set before the upload, because the upload is what turns the samples
        // into pixels.
        image.SetYuvRange(Glim::YuvRange::Studio);
        image.SetFromYuv(2, 2, frame.luma.data(), 2, frame.u.data(), 1, frame.v.data(), 1);
        EXPECT_EQ(PixelsOf(image), std::vector<uint32_t>(4, c.expected));
    }
}

// The last column of an odd width has a chroma sample of its own.
TEST(VideoFrame, OddWidthWritesTheLastColumn) {
    // The image is filled with this value first, so a column the upload skips would still show
    // 0x345678 in its colour bits.
    const uint32_t sentinel = 0x12345678;
    // Two rows of 6: the colour uploads need a luma plane twice the image width, and SetFromYuv
    // reads the same buffer by its stride of 6.
    std::vector<uint8_t> luma(12, 128);
    const std::vector<uint8_t> u = {128, 255, 128, 255};
    const std::vector<uint8_t> v(4, 128);
    // The three uploads share one signature, so a table of member pointers runs them through the
    // same checks.
    const std::pair<const char*, void (MemoryImage::*)(int32_t, int32_t, const uint8_t*, int32_t, const uint8_t*,
                                                       int32_t, const uint8_t*, int32_t)>
        uploads[] = {{"SetFromYuv", &MemoryImage::SetFromYuv},
                     {"SetColorFromYuv", &MemoryImage::SetColorFromYuv},
                     {"SetColorFromYuv2", &MemoryImage::SetColorFromYuv2}};
    for (const auto& [name, upload] : uploads) {
        SCOPED_TRACE(name);
        auto image = MakeFilled(3, 2, sentinel);
        (image.get()->*upload)(3, 2, luma.data(), 6, u.data(), 2, v.data(), 2);
        const uint32_t* pixels = image->GetPixels();
        for (int row = 0; row < 2; ++row) {
            // Alpha is masked off because the SetColor uploads take it from the right half of the
            // luma plane, where it is not 255.
            EXPECT_EQ(pixels[3 * row] & 0xFFFFFF, 0x808080u);
            EXPECT_EQ(pixels[3 * row + 2] & 0xFFFFFF, 0x8054FFu);   // the blue sample of its own
        }
        // A 3 x 2 image ends at index 5. The word after it must still hold the guard value, which
        // catches an upload that writes a full pair at the odd column.
        EXPECT_EQ(image->mPixels[6], Glim::kPixelGuardWord);
    }
}

Glim::ChromaKey GreenKey(float alphaAdjust) {
    Glim::ChromaKey key;
    key.mRed = 0;
    key.mGreen = 255;
    key.mBlue = 0;
    key.mThreshold = 0.2f;
    key.mAlphaAdjust = alphaAdjust;
    return key;
}

// The upload writes the derived values into the key it is given. Full-scale green has chroma (49,
// 28), so its direction from neutral is 49 - 128 = -79 and 28 - 128 = -100.
TEST(VideoFrameKey, PreparesTheKeyDirection) {
    Glim::ChromaKey key = GreenKey(1.0f);
    Frame frame(2, 2, 0, 128, 128);
    MemoryImage image(nullptr);
    image.SetFromYuvChromaKey(2, 2, frame.luma.data(), 2, frame.u.data(), 1, frame.v.data(), 1, &key);
    EXPECT_EQ(key.mKeyLuma, 149);
    EXPECT_EQ(key.mKeyDirU, -79);
    EXPECT_EQ(key.mKeyDirV, -100);
    EXPECT_EQ(key.mLumaSuppression, 149);
    EXPECT_EQ(key.mGain, 588);
    EXPECT_FLOAT_EQ(key.mAngle, 0.2f * 84 + 1);
    // The frame's chroma is neutral, far from the green key, and the flag is expected all the
    // same.
    EXPECT_TRUE(image.mHasTransparency);
}

TEST(VideoFrameKey, KeysPairsInsideTheWedge) {
    struct Case {
        const char* name;
        float alphaAdjust;
        uint8_t y, u, v;
        uint32_t expected;
    };
    // At half gain the alpha is 111 = 0x6F and the luma 200 - 146 = 54 = 0x36. With a gain that is
    // not a number the alpha stays 0xFF, yet the luma is still lowered to 0x36.
    const Case cases[] = {
        {"on the key direction becomes transparent black", 1.0f, 200, 49, 28, 0x00000000},
        {"half gain: alpha 111, neutral chroma, luma lowered by 146", 0.5f, 200, 49, 28, 0x6F363636},
        {"luma is not lowered below 0", 0.5f, 100, 49, 28, 0x6F000000},
        {"pointing away from the key stays opaque", 1.0f, 100, 200, 200, 0xFFC817E3},
        {"an adjustment that is not a number gives no gain", std::numeric_limits<float>::quiet_NaN(), 200, 49, 28,
         0xFF363636},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh key for each case, since the upload stores its derived values in the key.
        Glim::ChromaKey key = GreenKey(c.alphaAdjust);
        Frame frame(2, 2, c.y, c.u, c.v);
        MemoryImage image(nullptr);
        image.SetFromYuvChromaKey2(2, 2, frame.luma.data(), 2, frame.u.data(), 1, frame.v.data(), 1, &key);
        EXPECT_EQ(PixelsOf(image), std::vector<uint32_t>(4, c.expected));
    }
}

TEST(VideoFrameKey, ErosionOnlyLowersAlpha) {
    // Left column pair keyed away, right pair opaque.
    std::vector<uint8_t> luma(16, 100);
    // The rows of samples are alike, so the border between keyed and opaque runs straight down
    // between columns 1 and 2.
    const std::vector<uint8_t> u = {49, 200, 49, 200};
    const std::vector<uint8_t> v = {28, 200, 28, 200};
    Glim::ChromaKey key = GreenKey(1.0f);
    MemoryImage image(nullptr);
    image.SetFromYuvChromaKey(4, 4, luma.data(), 4, u.data(), 2, v.data(), 2, &key);
    // Column 2 touches the keyed pair and drops from 255 to 168 or 169, while column 3 loses at
    // most 1. The keyed columns stay at 0 and are not raised by their opaque neighbours.
    const uint32_t rows[4][4] = {{0, 0, 169, 255}, {0, 0, 168, 254}, {0, 0, 168, 254}, {0, 0, 169, 255}};
    const uint32_t* pixels = image.GetPixels();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
            EXPECT_EQ(pixels[y * 4 + x] >> 24, rows[y][x]);
            // Erosion touches the top byte alone: the opaque side keeps its converted colour.
            EXPECT_EQ(pixels[y * 4 + x] & 0xFFFFFF, x < 2 ? 0u : 0xC817E3u);
        }
    }
}

// An odd width is keyed to its last column; the edge erosion needs even
// sides and leaves it out.
TEST(VideoFrameKey, OddWidthIsKeyedToTheLastColumn) {
    Glim::ChromaKey key = GreenKey(1.0f);
    std::vector<uint8_t> luma(6, 100);
    // The first sample serves columns 0 and 1, the second column 2 alone, which is the one keyed
    // away.
    const std::vector<uint8_t> u = {200, 49};
    const std::vector<uint8_t> v = {200, 28};
    auto image = MakeFilled(3, 2, 0x12345678);
    image->SetFromYuvChromaKey(3, 2, luma.data(), 3, u.data(), 2, v.data(), 2, &key);
    // Column 1 keeps alpha 0xFF right beside the keyed column, which shows that no erosion ran.
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFFC817E3, 0xFFC817E3, 0, 0xFFC817E3, 0xFFC817E3, 0}));
    EXPECT_TRUE(image->mHasTransparency);
}

// Studio-range frames are keyed on their stretched samples: the key's
// green at studio scale is cleared as full-scale green is.
TEST(VideoFrameKey, StudioRangeIsKeyedOnFullScale) {
    Glim::ChromaKey key = GreenKey(1.0f);
    // Full-scale chroma (49, 28) at studio scale: 128 + (c - 128) x 224 / 255.
    Frame green(2, 2, 200, 59, 41);
    // Luma 126 stretches to 0x80, so the second upload also shows that the range set once on the
    // image still holds: unstretched it would give 0x7E.
    Frame grey(2, 2, 126, 128, 128);
    MemoryImage image(nullptr);
    image.SetYuvRange(Glim::YuvRange::Studio);
    image.SetFromYuvChromaKey(2, 2, green.luma.data(), 2, green.u.data(), 1, green.v.data(), 1, &key);
    EXPECT_EQ(PixelsOf(image), std::vector<uint32_t>(4, 0u));
    // The second frame replaces an image that was cleared to 0, so its pixels must be written in
    // full, alpha included.
    Glim::ChromaKey again = GreenKey(1.0f);
    image.SetFromYuvChromaKey(2, 2, grey.luma.data(), 2, grey.u.data(), 1, grey.v.data(), 1, &again);
    EXPECT_EQ(PixelsOf(image), std::vector<uint32_t>(4, 0xFF808080u));
}

}  // namespace
