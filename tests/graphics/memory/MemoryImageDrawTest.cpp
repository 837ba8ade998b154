// Software drawing into memory images: golden pixels per operation.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "graphics/ImageTestSupport.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"
#include "graphics/raster/TriRaster.h"

namespace MemoryImageDrawCases {

using namespace GraphicsTest;
using Glim::Color;
using Glim::MemoryImage;
using Glim::Rect;

constexpr uint32_t kOpaqueBlack = 0xFF000000;

// Expected pixels at given positions; every other pixel must still be `rest`.
void ExpectPixels(MemoryImage& image, const std::map<std::pair<int, int>, uint32_t>& expected, uint32_t rest) {
    // The walk covers the whole image, so a draw that spills past its target fails just like one
    // that misses it. Pixels lie row after row, mWidth to a row. A key outside the image is never
    // looked up, so it checks nothing.
    const uint32_t* pixels = image.GetPixels();
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            const auto found = expected.find({x, y});
            const uint32_t want = found != expected.end() ? found->second : rest;
            // A non-fatal expectation, so one run reports every wrong pixel with its place and the
            // shape of the error can be read from the log.
            EXPECT_EQ(pixels[y * image.mWidth + x], want) << "at (" << x << ", " << y << ")";
        }
    }
}

// One fill: the image starts out full of `dest`, `color` is laid over part of it, and the covered
// pixels must become `expected`. Pixel values are packed as alpha, red, green, blue from the top
// byte down.
struct BlendCase {
    const char* name;
    uint32_t dest;
    Color color;
    uint32_t expected;
};

// The expected values pin the rounding as well as the formula. In the half way case red goes from
// 200 to 100 and green from 100 to 50, while blue gets 255 * 128 / 256 = 127 (0x7F). Over a
// translucent pixel the alphas combine to 64 + 128 * 191 / 255, cut to 159 (0x9F). A fully
// transparent destination gives no colour of its own, yet red still comes out as 254, not 255.
TEST(MemoryImageFill, FillsWriteOrBlendTheColour) {
    const BlendCase cases[] = {
        {"alpha 255 writes the colour exactly", 0x80FFFFFF, Color(10, 20, 30, 255), 0xFF0A141E},
        {"alpha 128 over opaque moves half way", 0xFFC86400, Color(0, 0, 255, 128), 0xFF64327F},
        {"over transparent takes the colour", 0x00000000, Color(255, 0, 0, 128), 0x80FE0000},
        {"over translucent", 0x80646464, Color(255, 255, 255, 64), 0x9FA1A1A1},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven pixels wide: a block of four and a tail.
        auto image = MakeFilled(9, 3, c.dest);
        // Covers columns 1 to 7 of row 1. The 9 x 3 image leaves an untouched pixel on each side,
        // so a block of four that ran on past the tail would show up in column 8.
        image->FillRect(Rect(1, 1, 7, 1), c.color, 0);
        std::map<std::pair<int, int>, uint32_t> expected;
        for (int x = 1; x < 8; ++x) {
            expected[{x, 1}] = c.expected;
        }
        ExpectPixels(*image, expected, c.dest);
    }
}

// Coverage acts as an extra alpha. White at 255 over black gives 254, at 127 it gives 255 * 127 /
// 256 = 126 (0x7E), and at 0 it leaves the pixel alone, which is why (2, 1) is not in the expected
// map.
TEST(MemoryImageFill, CoverageSpansWeighEachPixelByItsOwnByte) {
    auto image = MakeFilled(5, 2, kOpaqueBlack);
    // The fields are row, first column and width: row 1, columns 1 to 3.
    const Glim::Span span{1, 1, 3};
    const uint8_t coverage[6] = {9, 9, 9, 255, 0, 127};  // row 1 of a 3-wide mask starting at x = 1
    // The mask's top left corner lies at (1, 0) and its rows are 3 bytes apart, so pixel (x, 1)
    // reads coverage[3 + x - 1]. The three nines belong to row 0; if one of them showed up in the
    // result, the row offset would be wrong.
    image->FillSpansWithCoverage(&span, 1, Color::White(), 0, coverage, 1, 0, 3, 0);
    ExpectPixels(*image, {{{1, 1}, 0xFFFEFEFE}, {{3, 1}, 0xFF7E7E7E}}, kOpaqueBlack);
}

// The line from (0, 0) to (4, 2) includes both end points and takes one pixel per column. Where
// the ideal height is half way between two rows, at x = 1 and x = 3, the upper row is taken. The
// zeros in the map are placeholders that the loop replaces with each case's colour.
TEST(MemoryImageLine, NormalLinesWalkAndScaleTheColour) {
    const std::map<std::pair<int, int>, uint32_t> walk = {
        {{0, 0}, 0}, {{1, 0}, 0}, {{2, 1}, 0}, {{3, 1}, 0}, {{4, 2}, 0}};
    struct Case {
        const char* name;
        Color color;
        int mode;
        uint32_t dest;
        uint32_t expected;
    };
    // Translucent red over grey 100: red is 127 + 50 = 177 (0xB1), the other channels fall to 50
    // (0x32). In the additive case red is 200 + 100, held at 255, and the alpha goes from 0 to
    // 255, unlike in additive image copies, which keep the destination's alpha.
    const Case cases[] = {
        {"white becomes 254", Color::White(), 0, 0x00000000, 0xFFFEFEFE},
        {"translucent over grey", Color(255, 0, 0, 128), 0, 0xFF646464, 0xFFB13232},
        {"additive saturates and sets alpha", Color(100, 0, 0, 255), 1, 0x00C80A0A, 0xFFFF0A0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeFilled(6, 4, c.dest);
        image->DrawLine(0, 0, 4, 2, c.color, c.mode);
        auto expected = walk;
        for (auto& [at, value] : expected) {
            value = c.expected;
        }
        ExpectPixels(*image, expected, c.dest);
    }
}

// Horizontal and vertical lines must give the exact colour, without the loss to 254/256 that
// sloping lines show. Fractions are cut off and both ends count: 4.7 to 1.5 covers columns 1 to 4,
// and 0.2 to 1.9 covers rows 0 and 1. The first line also runs from right to left.
TEST(MemoryImageLine, AxisAlignedLinesAreFills) {
    auto image = MakeFilled(6, 4, 0);
    image->DrawLine(4.7, 2, 1.5, 2, Color(1, 2, 3, 255), 0);
    image->DrawLineAntialiased(0, 0.2, 0, 1.9, Color(1, 2, 3, 255), 0);
    const uint32_t c = 0xFF010203;
    ExpectPixels(*image, {{{1, 2}, c}, {{2, 2}, c}, {{3, 2}, c}, {{4, 2}, c}, {{0, 0}, c}, {{0, 1}, c}}, 0);
}

// At x = 1 the ideal height is 0.5, so rows 0 and 1 share the white as 0x7E and 0x7F; at x = 2 the
// line meets row 1 exactly and that pixel gets 0xFE. The result is not symmetric: the end the line
// starts from, (4, 2), holds 0x7E, while (0, 0) holds 0xFE.
TEST(MemoryImageLine, SmoothedLineSplitsCoverageBetweenNeighbours) {
    auto image = MakeFilled(6, 4, kOpaqueBlack);
    image->DrawLineAntialiased(4, 2, 0, 0, Color::White(), 0);
    ExpectPixels(*image,
                 {{{0, 0}, 0xFFFEFEFE}, {{1, 0}, 0xFF7E7E7E}, {{1, 1}, 0xFF7F7F7F}, {{2, 1}, 0xFFFEFEFE},
                  {{3, 1}, 0xFF7E7E7E}, {{3, 2}, 0xFF7F7F7F}, {{4, 2}, 0xFF7E7E7E}},
                 kOpaqueBlack);
}

TEST(MemoryImageLine, SmoothedLineInAdditiveModeDrawsNothing) {
    auto image = MakeFilled(6, 4, kOpaqueBlack);
    image->DrawLineAntialiased(0, 0, 4, 2, Color::White(), 1);
    // With an empty map, every pixel has to match the background.
    ExpectPixels(*image, {}, kOpaqueBlack);
}

// One source row of four kinds of pixel: transparent, opaque, half, quarter.
const std::vector<uint32_t> kMixedRow = {0x00FF0000, 0xFF00FF00, 0x80FFFFFF, 0x40000080};

// One row drawn over a background of a single colour. `source` and `expected` run in parallel, one
// entry per pixel. The sample blending test further down uses the same struct but reads only entry
// 0 of each.
struct CopyCase {
    const char* name;
    uint32_t dest;
    Color color;
    int mode;
    std::vector<uint32_t> source;
    std::vector<uint32_t> expected;
};

// The same source row is expected to differ with the destination. Over opaque `d` an opaque pixel
// is copied exactly (0xFF00FF00); over `h`, which has alpha 0x80, it goes through the blend and
// green ends at 0xFE. Changing which path a draw takes can therefore change pixels by one step
// even where the formula is the same.
TEST(MemoryImageCopy, NormalAndAdditiveCopiesBlendPerPath) {
    const uint32_t d = 0xFF204060;
    const uint32_t h = 0x80204060;
    // Quarter alpha over `d`, the last pixel of the first case: red 32 * 3/4 = 24 (0x18), green 64
    // * 3/4 = 48 (0x30), blue 96 * 3/4 + 128 / 4 = 104 (0x68). In additive mode, a source without
    // translucent pixels adds its colour even at alpha 0, so 200 + 16 = 216 (0xD8). With
    // translucent pixels the colour is weighed first: 16 + 127 = 143 (0x8F).
    const CopyCase cases[] = {
        {"opaque destination walks the runs", d, Color::White(), 0, kMixedRow, {d, 0xFF00FF00, 0xFF8F9FAF, 0xFF183068}},
        {"destination with alpha blends over", h, Color::White(), 0, kMixedRow, {h, 0xFF00FE00, 0xBFB3BEC9, 0x9F13266C}},
        {"grey colour", d, Color(128, 128, 128, 255), 0, {0xFFC86432}, {0xFF633218}},
        {"tinted colour", d, Color(255, 0, 128, 255), 0, {0xFFC86432}, {0xFFC60018}},
        {"additive saturates and keeps alpha", 0x80C8C8C8, Color::White(), 1, {0xFFFFFFFF, 0x00102030},
         {0x80FFFFFF, 0x80D8E8F8}},
        {"additive translucent source", 0x10101010, Color::White(), 1, {0x80FF0000}, {0x108F1010}},
        {"additive tinted", kOpaqueBlack, Color(255, 128, 0, 255), 1, {0xFF646464}, {0xFF633200}},
        {"additive tinted translucent", kOpaqueBlack, Color(255, 128, 0, 255), 1, {0x80646464}, {0xFF311900}},
        {"unknown draw mode", d, Color::White(), 2, {0xFFFFFFFF}, {d}},
        // Rows long enough for whole blocks of four as well as a tail.
        {"opaque blocks over alpha", h, Color::White(), 0, std::vector<uint32_t>(6, 0xFF00FF00),
         std::vector<uint32_t>(6, 0xFF00FE00)},
        {"transparent blocks over alpha", h, Color::White(), 0, std::vector<uint32_t>(5, 0x00FFFFFF),
         std::vector<uint32_t>(5, h)},
        {"additive opaque blocks", 0x80C8C8C8, Color::White(), 1, std::vector<uint32_t>(5, 0xFF10FF30),
         std::vector<uint32_t>(5, 0x80D8FFF8)},
        {"additive translucent blocks", 0x10101010, Color::White(), 1, std::vector<uint32_t>(6, 0x80FF0000),
         std::vector<uint32_t>(6, 0x108F1010)},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t width = static_cast<int32_t>(c.source.size());
        auto source = MakeImage(width, 1, c.source);
        auto image = MakeFilled(width, 1, c.dest);
        image->DrawImage(source.get(), 0, 0, Rect(0, 0, width, 1), c.color, c.mode);
        EXPECT_EQ(PixelsOf(*image), c.expected);
        // The source is marked as drawn in every case, including the unknown draw mode that leaves
        // the pixels as they were.
        EXPECT_TRUE(source->mDrawn);
    }
}

// The single pixel draw serves as the reference, so no golden values are needed here. The test
// shows that both ways agree, not that the blend itself is right; the fixed cases above cover
// that.
TEST(MemoryImageCopy, RowsBlendLikeSinglePixels) {
    // Whole rows take block paths; every pixel must come out as it does when
    // drawn on its own. Alphas and destination alphas cover all pairs.
    std::vector<uint32_t> source;
    std::vector<uint32_t> dest;
    // Steps of 3 and 5 both land on 0 and on 255, so the two special alphas are included: 86
    // source alphas times 52 destination alphas make a row of 4472 pixels.
    for (uint32_t sa = 0; sa < 256; sa += 3) {
        for (uint32_t da = 0; da < 256; da += 5) {
            // The colour varies with the alpha and differs per channel, so swapped channels would
            // be noticed. At high alphas the product needs more than 24 bits, and the mask keeps
            // the excess out of the alpha byte.
            source.push_back((sa << 24) | (sa * 0x010203u & 0xFFFFFF));
            dest.push_back((da << 24) | (da * 0x030201u & 0xFFFFFF));
        }
    }
    const int32_t width = static_cast<int32_t>(source.size());
    for (int mode : {0, 1}) {
        for (bool opaqueDest : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (opaqueDest ? " opaque destination" : ""));
            auto row = MakeImage(width, 1, source);
            std::vector<uint32_t> background = dest;
            if (opaqueDest) {
                for (uint32_t& p : background) {
                    // Only the alpha is raised to 255. The colours stay the same, so the second
                    // pass puts the same source row through the handling of an opaque destination.
                    p |= 0xFF000000u;
                }
            }
            auto whole = MakeImage(width, 1, background);
            whole->DrawImage(row.get(), 0, 0, Rect(0, 0, width, 1), Color::White(), mode);
            const uint32_t* drawn = whole->GetPixels();
            int mismatches = 0;
            // Stops after five mismatches, as a broken blend would otherwise print thousands of
            // lines.
            for (int32_t x = 0; x < width && mismatches < 5; ++x) {
                auto single = MakeImage(1, 1, {background[x]});
                // A one pixel image cannot be both transparent and translucent, while the row has
                // pixels of both kinds. Flags found from the single pixel could steer the draw to
                // another path than the row took, so the row's flags are copied over.
                single->mHasTransparency = whole->mHasTransparency;
                single->mHasTranslucency = whole->mHasTranslucency;
                auto one = MakeImage(1, 1, {source[x]});
                one->mHasTranslucency = row->mHasTranslucency;
                // Marks the flags as given, so that an analysis does not replace the copied value
                // with one found from this single pixel.
                one->mFlagsGiven = true;
                single->DrawImage(one.get(), 0, 0, Rect(0, 0, 1, 1), Color::White(), mode);
                if (single->GetPixels()[0] != drawn[x]) {
                    ++mismatches;
                    ADD_FAILURE() << "pixel " << x << std::hex << ": " << drawn[x] << " alone " << single->GetPixels()[0];
                }
            }
        }
    }
}

// Both sources hold the same four pixels, one directly and one through a colour table. Each pair
// of mode and destination gets fresh images, so no result builds on an earlier draw.
TEST(MemoryImageCopy, PalettizedSourcesDrawLikeTheirPixels) {
    for (int mode : {0, 1}) {
        for (uint32_t dest : {0xFF204060u, 0x80204060u}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " dest " << std::hex << dest);
            auto plain = MakeImage(4, 1, kMixedRow);
            auto palettized = MakeImage(4, 1, kMixedRow);
            ASSERT_TRUE(palettized->MakePalettized());
            auto expected = MakeFilled(4, 1, dest);
            auto actual = MakeFilled(4, 1, dest);
            expected->DrawImage(plain.get(), 0, 0, Rect(0, 0, 4, 1), Color::White(), mode);
            actual->DrawImage(palettized.get(), 0, 0, Rect(0, 0, 4, 1), Color::White(), mode);
            EXPECT_EQ(PixelsOf(*actual), PixelsOf(*expected));
            // Drawing has to read through the table. Had the draw expanded the source back into
            // plain pixels, the pictures would still match, but the table would be gone.
            EXPECT_NE(palettized->mColorTable, nullptr);
        }
    }
}

// Palettized sources are read through their table by the plain loops, pixel
// sources by the block paths: both must give the same picture.
TEST(MemoryImageRotated, PalettizedAndPixelSourcesTurnAlike) {
    std::vector<uint32_t> texels(64);
    // Stepping the alpha by 37 and the colour by a different amount per channel mixes many alphas
    // and colours in one picture. 64 texels cannot exceed the 256 colours a table holds, so the
    // conversion below must succeed.
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = (static_cast<uint32_t>(i * 37 % 256) << 24) | static_cast<uint32_t>(i * 0x050403);
    }
    auto plain = MakeImage(8, 8, texels);
    auto palettized = MakeImage(8, 8, texels);
    ASSERT_TRUE(palettized->MakePalettized());
    // White and a translucent tint, each in both modes, so that plain and coloured draws are
    // compared over a destination that has alpha itself.
    for (const Color& color : {Color::White(), Color(200, 100, 50, 180)}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " alpha " << color.mAlpha);
            auto expected = MakeFilled(16, 16, 0x80402010);
            auto actual = MakeFilled(16, 16, 0x80402010);
            // The fractional position and the turn about the source's centre (4, 4) put samples
            // between texels, so neighbouring texels have to be mixed and not just copied.
            expected->DrawImageRotated(plain.get(), 3.3f, 2.1f, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), color, mode,
                                       0.6, 4, 4);
            actual->DrawImageRotated(palettized.get(), 3.3f, 2.1f, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), color, mode,
                                     0.6, 4, 4);
            EXPECT_EQ(PixelsOf(*actual), PixelsOf(*expected));
            // Draws on top of the turned picture without clearing, so the stretch blends over
            // varied pixels. A difference left by the rotation would therefore be reported a
            // second time here.
            expected->DrawImageStretched(plain.get(), Rect(1, 1, 13, 11), Rect(1, 0, 7, 8), Rect(0, 0, 16, 16), color,
                                         mode, false);
            actual->DrawImageStretched(palettized.get(), Rect(1, 1, 13, 11), Rect(1, 0, 7, 8), Rect(0, 0, 16, 16),
                                       color, mode, false);
            EXPECT_EQ(PixelsOf(*actual), PixelsOf(*expected));
        }
    }
}

// In the first draw, column 0 falls off the left and row 1 off the bottom, leaving 2 and 3. In the
// second only texel 4 lands inside, at (3, 0). In the third the source rectangle starts one column
// before the source, so the picture moves right by one and texel 4 lands at x = 2, not 1.
TEST(MemoryImageCopy, CopyIsClippedToBothImages) {
    auto source = MakeImage(3, 2, {1, 2, 3, 4, 5, 6});
    for (auto* pixel = source->GetPixels(); pixel != source->GetPixels() + 6; ++pixel) {
        *pixel |= 0xFF000000;
    }
    // The loop wrote through the raw pointer, which the image cannot notice. This call tells it
    // that whatever it derived from the old pixels, all of alpha 0, no longer holds.
    source->PixelsChanged();
    auto image = MakeFilled(4, 3, kOpaqueBlack);
    image->DrawImage(source.get(), -1, 2, Rect(0, 0, 3, 2), Color::White(), 0);
    image->DrawImage(source.get(), 3, -1, Rect(0, 0, 3, 2), Color::White(), 0);
    image->DrawImage(source.get(), 1, 0, Rect(-1, 1, 2, 9), Color::White(), 0);  // source rect past the source
    ExpectPixels(*image, {{{0, 2}, 0xFF000002}, {{1, 2}, 0xFF000003}, {{3, 0}, 0xFF000004}, {{2, 0}, 0xFF000004}},
                 kOpaqueBlack);
}

TEST(MemoryImageRotated, AtFloatOnAWholePixelLeavesTheEdgeSamplesOut) {
    // A 4 x 3 source at (2, 1): only source columns 1..2 and rows 0..1
    // have a full 2 x 2 neighbourhood.
    std::vector<uint32_t> pixels(12);
    for (int i = 0; i < 12; ++i) {
        // The largest value is 11 * 20 = 220, so each texel has its own blue byte and a sample
        // taken from the wrong place can be told apart.
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 20);
    }
    auto source = MakeImage(4, 3, pixels);
    auto image = MakeFilled(8, 6, 0xFF777777);
    image->DrawImageAtFloat(source.get(), 2, 1, Rect(0, 0, 4, 3), Rect(0, 0, 8, 6), Color::White(), 0);
    // Each sample weighs its own texel 65534/65536: colour (c * 254) >> 8.
    auto at = [&](int column, int row) { return 0xFF000000u | ((pixels[row * 4 + column] & 0xFF) * 254 >> 8); };
    // The source is placed at (2, 1), so source column 1 appears at x = 3. With the scaling above,
    // texel 6 (column 2, row 1) goes from 120 to 120 * 254 / 256 = 119.
    ExpectPixels(*image, {{{3, 1}, at(1, 0)}, {{4, 1}, at(2, 0)}, {{3, 2}, at(1, 1)}, {{4, 2}, at(2, 1)}},
                 0xFF777777);
}

// A 3 x 2 source on a whole pixel has just one sample with a full neighbourhood, column 1 of row
// 0, so each case comes down to the pixel at (1, 0). In the additive case 0x80 is scaled to 127
// and added to 16, which gives 143 (0x8F).
TEST(MemoryImageRotated, SampleBlendsPerMode) {
    const CopyCase cases[] = {
        {"additive keeps alpha", 0x40101010, Color::White(), 1, {0xFF808080}, {0x408F8F8F}},
        {"translucent over transparent", 0x00000000, Color::White(), 0, {0x80FFFFFF}, {0x7EFDFDFD}},
        {"tinted", kOpaqueBlack, Color(128, 255, 0, 255), 0, {0xFFFFFFFF}, {0xFF7EFC00}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = MakeFilled(3, 2, c.source[0]);
        auto image = MakeFilled(3, 2, c.dest);
        image->DrawImageAtFloat(source.get(), 0, 0, Rect(0, 0, 3, 2), Rect(0, 0, 3, 2), c.color, c.mode);
        ExpectPixels(*image, {{{1, 0}, c.expected[0]}}, c.dest);
    }
}

TEST(MemoryImageRotated, TurnedImageStaysInsideItsBoundsAndKeepsItsColour) {
    auto source = MakeFilled(10, 10, 0xFF40C080);
    auto image = MakeFilled(30, 30, 0);
    const double angle = 0.5;
    image->DrawImageRotated(source.get(), 10, 10, Rect(0, 0, 10, 10), Rect(0, 0, 30, 30), Color::White(), 0, angle,
                            5, 5);
    MemoryImage::FloatRect box;
    // Takes the same rectangles, angle, position and pivot as the draw. If the two calls drift
    // apart, the box no longer describes the picture being checked.
    ASSERT_TRUE(MemoryImage::GetRotatedBounds(Rect(0, 0, 10, 10), Rect(0, 0, 30, 30), angle, 10, 10, 5, 5, box));
    const uint32_t* pixels = image->GetPixels();
    int drawn = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const uint32_t p = pixels[y * 30 + x];
            // The image starts as all zeros and the source is opaque, so a zero pixel is one the
            // draw did not reach.
            if (p == 0) {
                continue;
            }
            ++drawn;
            // The box has fractional edges. The left and top are cut down to whole pixels, since a
            // pixel that is partly inside may be drawn.
            EXPECT_GE(x, static_cast<int>(box.mX));
            EXPECT_LT(x, box.mX + box.mWidth);
            EXPECT_GE(y, static_cast<int>(box.mY));
            EXPECT_LT(y, box.mY + box.mHeight);
        }
    }
    // The square has an area of 100 pixels. Half of that is a loose lower bound: it allows for
    // samples lost at the edges but fails if little or nothing is drawn.
    EXPECT_GT(drawn, 50);
    // The centre is well inside: full coverage, colour scaled by ~254/256.
    const uint32_t centre = pixels[15 * 30 + 15];
    EXPECT_EQ(centre >> 24, 0xFFu);
    // With integer division the expected red is 64 * 254 / 256 = 63 and the green 192 * 254 / 256
    // = 190; one step either way is allowed for rounding.
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), 0x40 * 254 / 256, 1);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFF), 0xC0 * 254 / 256, 1);
}

// Red is set only in the right column and green only in the bottom row, so red depends on x alone
// and green on y alone. The outer pixels sit on the outer texels and the two between at thirds:
// 255 / 3 = 85 and 170, less small rounding losses. The draw colour (9, 9, 9, 9) must have no
// effect, as the reds reach 254.
TEST(MemoryImageStretch, SmoothEnlargementInterpolates) {
    auto source = MakeImage(2, 2, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00});
    auto image = MakeFilled(4, 4, kOpaqueBlack);
    image->DrawImageStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color(9, 9, 9, 9), 1,
                              false);
    const uint32_t reds[4] = {0, 84, 170, 254};
    const uint32_t greens[4] = {0, 84, 169, 254};
    std::map<std::pair<int, int>, uint32_t> expected;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            expected[{x, y}] = 0xFF000000u | (reds[x] << 16) | (greens[y] << 8);
        }
    }
    // All sixteen positions are in the map, so the `rest` value is not used.
    ExpectPixels(*image, expected, 0);
}

TEST(MemoryImageStretch, SmoothShrinkAveragesAndClipsWithTheWindow) {
    auto source = MakeImage(4, 2, {0xFF000000, 0xFF640000, 0xFFC80000, 0xFFFF0000,
                                   0xFF000000, 0xFF640000, 0xFFC80000, 0xFFFF0000});
    auto image = MakeFilled(3, 1, kOpaqueBlack);
    // Each target pixel averages a 2 x 2 block: (0 + 100) / 2 = 50 and (200 + 255) / 2 = 227,
    // which come out as 49 (0x31) and 226 (0xE2). The third pixel lies inside the clip but outside
    // the target and stays black.
    image->DrawImageStretched(source.get(), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Rect(0, 0, 3, 1), Color::White(), 0,
                              false);
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF310000, 0xFFE20000, kOpaqueBlack}));

    // Clipping the destination moves the source window: the right half only.
    auto clipped = MakeFilled(3, 1, kOpaqueBlack);
    // The clip leaves only column 1 of the target, which must still show source columns 2 and 3.
    // Had the whole source been squeezed into the remaining pixel, the value would differ from
    // 0xE2.
    clipped->DrawImageStretched(source.get(), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Rect(1, 0, 2, 1), Color::White(),
                                0, false);
    EXPECT_EQ(PixelsOf(*clipped), (std::vector<uint32_t>{kOpaqueBlack, 0xFFE20000, kOpaqueBlack}));
}

// Each texel becomes a 2 x 2 square with no mixing at the borders. The transparent texel at the
// top right leaves its square black, so those positions are missing from the map. Full channels
// come out as 254.
TEST(MemoryImageStretch, FastStretchIsNearestAndOnlyWhite) {
    auto source = MakeImage(2, 2, {0xFFFF0000, 0x00FFFFFF, 0xFF0000FF, 0xFF00FF00});
    auto image = MakeFilled(4, 4, kOpaqueBlack);
    image->DrawImageStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White(), 0,
                              true);
    std::map<std::pair<int, int>, uint32_t> expected;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 2; ++x) {
            expected[{x, y}] = y < 2 ? 0xFFFE0000 : 0xFF0000FE;
        }
        if (y >= 2) {
            expected[{2, y}] = expected[{3, y}] = 0xFF00FE00;
        }
    }
    ExpectPixels(*image, expected, kOpaqueBlack);

    auto tinted = MakeFilled(4, 4, kOpaqueBlack);
    // The same fast stretch with a colour other than white must leave the image untouched.
    tinted->DrawImageStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                               Color(255, 0, 0, 255), 0, true);
    ExpectPixels(*tinted, {}, kOpaqueBlack);
}

// The target is twice the size of the source, so one target pixel is half a source pixel. A clip
// that starts 5 pixels in moves the window by 2.5, from 4 to 6.5, and its 10 pixels span 5 source
// pixels.
TEST(MemoryImageGeometry, StretchedAndMirroredWindowsFollowTheClip) {
    Rect clipped;
    MemoryImage::FloatRect window;
    ASSERT_TRUE(MemoryImage::GetStretchedSource(Rect(10, 0, 20, 10), Rect(4, 0, 10, 5), Rect(15, 0, 10, 10), clipped,
                                                window));
    EXPECT_EQ(clipped, Rect(15, 0, 10, 10));
    EXPECT_DOUBLE_EQ(window.mX, 6.5);
    EXPECT_DOUBLE_EQ(window.mWidth, 5);
    // This clip cuts 5 pixels from each side, so mirroring gives the same window start and cannot
    // tell the two functions apart. The next call, with a clip at the left edge, can: its 4 pixels
    // show the last 2 source pixels, so the window starts at 14 - 2 = 12, not at 4.
    ASSERT_TRUE(MemoryImage::GetMirroredStretchedSource(Rect(10, 0, 20, 10), Rect(4, 0, 10, 5), Rect(15, 0, 10, 10),
                                                        clipped, window));
    EXPECT_DOUBLE_EQ(window.mX, 6.5);
    ASSERT_TRUE(MemoryImage::GetMirroredStretchedSource(Rect(10, 0, 20, 10), Rect(4, 0, 10, 5), Rect(10, 0, 4, 10),
                                                        clipped, window));
    EXPECT_DOUBLE_EQ(window.mX, 12);
    // An empty target, or a picture that lies wholly outside the clip as in the next call, is
    // reported with false, and the caller has nothing to draw.
    EXPECT_FALSE(MemoryImage::GetStretchedSource(Rect(0, 0, 0, 10), Rect(0, 0, 4, 4), Rect(0, 0, 9, 9), clipped,
                                                 window));
    EXPECT_FALSE(MemoryImage::GetRotatedBounds(Rect(0, 0, 4, 4), Rect(0, 0, 9, 9), 0, 20, 0, 0, 0, window));
}

// Fixture for the tests that draw through triangles or a matrix. The fillers are set up once,
// before the first test of the suite, so a new test of this kind belongs here and not in a plain
// TEST.
class RasterDraws : public testing::Test {
protected:
    static void SetUpTestSuite() { Glim::TriRaster::InitFillers(); }
};

// A vertex holds x, y, u, v and a colour. Three zero colours mean no vertex tint, not a black one,
// so the white texture comes through exactly. With all three set to blue, red and green must
// vanish, while blue may lose a little in the scaling.
TEST_F(RasterDraws, TrianglesWithAllColoursZeroAreTintedOnlyByTheDrawColour) {
    auto texture = MakeFilled(4, 4, 0xFFFFFFFF);
    const Glim::TriVertexTriangle triangles[2] = {
        {{0, 0, 0, 0, 0}, {16, 0, 1, 0, 0}, {0, 16, 0, 1, 0}},
        {{0, 0, 0, 0, 0xFF0000FF}, {16, 0, 1, 0, 0xFF0000FF}, {0, 16, 0, 1, 0xFF0000FF}},
    };
    // The triangle's long side runs along x + y = 16, beyond the far corner of the 8 x 8 image, so
    // the checked pixel (1, 1) is well inside.
    auto plain = MakeFilled(8, 8, kOpaqueBlack);
    plain->DrawTexturedTriangles(texture.get(), &triangles[0], 1, Rect(0, 0, 8, 8), Color::White(), 0, 0, 0, false);
    EXPECT_EQ(plain->GetPixels()[1 * 8 + 1], 0xFFFFFFFFu);

    auto coloured = MakeFilled(8, 8, kOpaqueBlack);
    coloured->DrawTexturedTriangles(texture.get(), &triangles[1], 1, Rect(0, 0, 8, 8), Color::White(), 0, 0, 0,
                                    false);
    const uint32_t blueish = coloured->GetPixels()[1 * 8 + 1];
    EXPECT_EQ(blueish & 0x00FFFF00u, 0u);
    EXPECT_GT(blueish & 0xFF, 0xF0u);
}

TEST_F(RasterDraws, MatrixDrawCoversTheTransformedRectangleOnly) {
    auto texture = MakeFilled(4, 4, 0xFFFF0000);
    auto image = MakeFilled(16, 16, kOpaqueBlack);
    // Declares the target opaque. Flags set this way stay in force while it is drawn on.
    image->SetAlphaFlags(false, false);
    Glim::Matrix3 matrix;
    matrix.Scale(2, 2);
    image->DrawImageTransformed(texture.get(), 8, 8, matrix, Rect(0, 0, 16, 16), Color::White(), 0, Rect(0, 0, 4, 4),
                                false);
    // The 4 x 4 source doubled and centred on (8, 8): pixels 4..11.
    const uint32_t* pixels = image->GetPixels();
    // The middle and the first covered corner must show the exact texture colour, and points two
    // pixels beyond the picture on either side must stay black.
    EXPECT_EQ(pixels[8 * 16 + 8], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * 16 + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[2 * 16 + 2], kOpaqueBlack);
    EXPECT_EQ(pixels[13 * 16 + 13], kOpaqueBlack);
    EXPECT_TRUE(texture->mDrawn);
}

// A picture drawn unsmoothed through a matrix at one texel a pixel along an
// axis shows each of its rows (or columns) once, in order, on the pixels it
// covers, wherever it lies: at a half-pixel place every pixel centre meets
// the picture where two of its rows touch. The other axis is stretched, so
// that the draw is no plain copy. A pixel's green byte names its texel's
// row, its blue byte the column.
TEST_F(RasterDraws, OneTexelAPixelAlongAnAxisShowsEachTexelOnce) {
    constexpr int kSide = 6;
    std::vector<uint32_t> texels;
    for (uint32_t row = 0; row < kSide; ++row)
        for (uint32_t column = 0; column < kSide; ++column)
            texels.push_back(0xFF000000u | (row + 1) << 8 | (column + 1));
    auto picture = MakeImage(kSide, kSide, texels);
    // A pixel belongs to the picture if its centre does. Centred on 8.5, the six texels run from
    // 5.5 to 11.5 and pixel 5, with its centre at 5.5, is the first. Centred on 8.75 they start at
    // 5.75, so the first is pixel 6.
    const struct {
        const char* name;
        bool alongRows;  // one texel a row, else one a column
        float centre;    // of the picture along that axis
        int first;       // the first row or column it covers
    } cases[] = {
        {"rows, on a whole pixel", true, 8.0f, 5},
        {"rows, half a pixel below", true, 8.5f, 5},
        {"rows, a quarter below", true, 8.25f, 5},
        {"rows, three quarters below", true, 8.75f, 6},
        {"columns, half a pixel right", false, 8.5f, 5},
        {"columns, three quarters right", false, 8.75f, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeFilled(16, 16, kOpaqueBlack);
        image->SetAlphaFlags(false, false);
        Glim::Matrix3 matrix;
        // The other axis grows to 9 pixels, from 3.5 to 12.5, so the line read at position 8 below
        // passes through the picture.
        matrix.Scale(c.alongRows ? 1.5f : 1.0f, c.alongRows ? 1.0f : 1.5f);
        image->DrawImageTransformed(picture.get(), c.alongRows ? 8.0f : c.centre, c.alongRows ? c.centre : 8.0f,
                                    matrix, Rect(0, 0, 16, 16), Color::White(), 0, Rect(0, 0, kSide, kSide), false);
        // Along the axis, at the middle of the other: each pixel's texel.
        for (int at = 0; at < 16; ++at) {
            const uint32_t pixel = c.alongRows ? image->GetPixels()[at * 16 + 8] : image->GetPixels()[8 * 16 + at];
            const int texel = static_cast<int>(c.alongRows ? (pixel >> 8 & 0xFF) : (pixel & 0xFF)) - 1;
            // Pixel `first` shows texel 0 and the next five follow in order. Anything before or
            // after must be background, so a repeated, skipped or extra row fails.
            const int want = at >= c.first && at < c.first + kSide ? at - c.first : -1;
            EXPECT_EQ(texel, want) << (c.alongRows ? "row " : "column ") << at;
        }
    }
}

// Every clip-taking draw is aimed past all four sides of a clip that leaves a
// border of untouched pixels; the border and the guard word must survive.
TEST_F(RasterDraws, ClippedDrawsNeverTouchTheGuardBand) {
    constexpr int kSize = 14;
    constexpr int kBorder = 3;
    constexpr uint32_t kGuard = 0x5A5A5A5A;
    // The clip is 8 x 8 and covers pixels 3 to 10 both ways.
    const Rect clip(kBorder, kBorder, kSize - 2 * kBorder, kSize - 2 * kBorder);
    std::vector<uint32_t> texels(25);
    for (size_t i = 0; i < texels.size(); ++i) {
        // Every third texel is half transparent and the rest are opaque, so blending and plain
        // writing are both exercised. The largest colour still fits in 24 bits and leaves the
        // alpha byte alone.
        texels[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | static_cast<uint32_t>(i * 0x0A0B0C);
    }
    auto source = MakeImage(5, 5, texels);
    auto palettized = MakeImage(5, 5, texels);
    ASSERT_TRUE(palettized->MakePalettized());
    // The corners lie far outside the image on all sides, so the edges have to be cut before any
    // pixel is written.
    const Glim::TriVertexTriangle triangle = {{-20, -20, 0, 0, 0}, {40, -5, 1, 0, 0xFF00FF00}, {-5, 40, 0, 1, 0}};
    Glim::Matrix3 turned;
    turned.Rotate(0.7f);
    turned.Scale(6, 6);

    // The draws share the clip, triangle and matrix by reference. Each takes its source as a
    // parameter, so the same list runs with plain and with palettized pixels.
    const std::pair<const char*, std::function<void(MemoryImage&, MemoryImage*)>> draws[] = {
        {"at float", [&](MemoryImage& m, MemoryImage* s) {
             // The picture would reach from 1.5 to 6.5 across and from 8.25 to 13.25 down, so it
             // crosses the clip's left and bottom edges at fractional positions.
             m.DrawImageAtFloat(s, 1.5f, 8.25f, Rect(0, 0, 5, 5), clip, Color::White(), 0);
         }},
        {"rotated", [&](MemoryImage& m, MemoryImage* s) {
             m.DrawImageRotated(s, 2, 2, Rect(0, 0, 5, 5), clip, Color(10, 200, 30, 128), 0, 0.9, 2.5f, 2.5f);
         }},
        {"rotated additive", [&](MemoryImage& m, MemoryImage* s) {
             m.DrawImageRotated(s, 7, 1, Rect(0, 0, 5, 5), clip, Color::White(), 1, 2.2, 2.5f, 2.5f);
         }},
        {"smooth stretch", [&](MemoryImage& m, MemoryImage* s) {
             m.DrawImageStretched(s, Rect(-4, -3, 23, 19), Rect(1, 1, 4, 3), clip, Color::White(), 0, false);
         }},
        {"smooth shrink", [&](MemoryImage& m, MemoryImage* s) {
             m.DrawImageStretched(s, Rect(1, 9, 4, 5), Rect(0, 0, 5, 5), clip, Color::White(), 0, false);
         }},
        {"fast stretch", [&](MemoryImage& m, MemoryImage* s) {
             m.DrawImageStretched(s, Rect(-7, -7, 30, 30), Rect(0, 0, 5, 5), clip, Color::White(), 0, true);
         }},
        {"matrix", [&](MemoryImage& m, MemoryImage* s) {
             m.DrawImageTransformed(s, 7, 7, turned, clip, Color::White(), 0, Rect(0, 0, 5, 5), true);
         }},
        {"triangles", [&](MemoryImage& m, MemoryImage* s) {
             m.DrawTexturedTriangles(s, &triangle, 1, clip, Color(255, 0, 0, 200), 0, 1, 1, false);
         }},
    };
    for (const auto& [name, draw] : draws) {
        for (MemoryImage* from : {source.get(), palettized.get()}) {
            SCOPED_TRACE(testing::Message() << name << (from == palettized.get() ? " (palettized)" : ""));
            // A fresh image for each draw, so that damage to the border is reported under the name
            // of the draw that caused it.
            auto image = MakeFilled(kSize, kSize, kGuard);
            draw(*image, from);
            const uint32_t* pixels = image->GetPixels();
            int changed = 0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    const bool inside = x >= kBorder && x < kSize - kBorder && y >= kBorder && y < kSize - kBorder;
                    if (!inside) {
                        EXPECT_EQ(pixels[y * kSize + x], kGuard) << "at (" << x << ", " << y << ")";
                    } else if (pixels[y * kSize + x] != kGuard) {
                        ++changed;
                    }
                }
            }
            // Without this a draw that was clipped away entirely would pass, as it leaves the
            // border alone too.
            EXPECT_GT(changed, 0);
            // The image keeps one extra word behind its last pixel. A write that runs past the end
            // of the array would change it.
            EXPECT_EQ(image->mPixels[kSize * kSize], Glim::kPixelGuardWord);
        }
    }
}

TEST(MemoryImageDraw, RectanglesOutsideTheImageAreClippedToIt) {
    auto source = MakeFilled(6, 6, 0x80FF00FF);
    auto image = MakeFilled(4, 4, 0x11111111);
    // Rows -10 to 1, so rows 0 and 1 of the image are filled. The clear that follows reaches only
    // column 3 of row 0, which is why pixel 0 ends with the fill colour and pixel 3 with zero.
    image->FillRect(Rect(-10, -10, 100, 2 + 10), Color(1, 2, 3, 255), 0);
    image->ClearRect(Rect(3, -50, 100, 51));
    image->DrawImage(source.get(), -3, 3, Rect(0, 0, 6, 6), Color::White(), 1);
    image->DrawLine(-100, 3.5, 100, 2.5, Color::White(), 0);
    image->DrawLineAntialiased(-100, 3.5, 100, 2.5, Color::White(), 0);
    // Coordinates far beyond the range of an int. Converting such a double to int is undefined in
    // C++, so the line has to be cut to the image first.
    image->DrawLine(1e300, 0, -1e300, 1, Color::White(), 0);
    // The first span starts 5 pixels left of the image and runs far past its right edge. The
    // second lies in row 99, where the mask has no data, so it has to be dropped before any
    // coverage is read.
    const Glim::Span spans[2] = {{3, -5, 100}, {99, 0, 1}};
    const uint8_t coverage[105] = {};
    image->FillSpansWithCoverage(spans, 2, Color::White(), 0, coverage, -5, 3, 105, 0);
    EXPECT_EQ(image->GetPixels()[0], 0xFF010203u);
    EXPECT_EQ(image->GetPixels()[3], 0u);
    EXPECT_EQ(image->mPixels[16], Glim::kPixelGuardWord);
}

// A plain Glim::Image as the source must be turned down by copy, stretch and rotation alike. The
// change count stays the same and the source is not marked as drawn, so a refused draw leaves no
// trace on either side.
TEST(MemoryImageDraw, DrawingFromANonMemoryImageDrawsNothingAndChangesNothing) {
    Glim::Image plain;
    auto image = MakeFilled(2, 2, kOpaqueBlack);
    const int32_t before = image->mChangeCount;
    image->DrawImage(&plain, 0, 0, Rect(0, 0, 0, 0), Color::White(), 0);
    image->DrawImageStretched(&plain, Rect(0, 0, 2, 2), Rect(0, 0, 0, 0), Rect(0, 0, 2, 2), Color::White(), 0, false);
    image->DrawImageRotated(&plain, 0, 0, Rect(0, 0, 0, 0), Rect(0, 0, 2, 2), Color::White(), 0, 1, 0, 0);
    EXPECT_EQ(image->mChangeCount, before);
    EXPECT_FALSE(plain.mDrawn);
}

}  // namespace
