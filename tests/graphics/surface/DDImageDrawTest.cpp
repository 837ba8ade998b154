// The surface image's one-to-one drawing: golden pixels per pixel format for
// fills, lines, coverage spans and image draws, the choice between surface
// and memory, clipping at the surface's edges, and a frame drawn through the
// drawing context onto the screen image reaching the display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/ImageTestSupport.h"
#include "SurfaceTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"

namespace DDImageDrawCases {

using namespace SurfaceTest;
using Glim::Color;
using Glim::DDImage;
using Glim::Rect;

// Red 200, green 100 and blue 50 differ clearly, so swapped channels show up in the expected
// values.
constexpr uint32_t kDestArgb = 0xFFC86432;
constexpr int kNormal = 0;
constexpr int kAdditive = 1;

using Expected = std::vector<std::pair<std::pair<int, int>, uint32_t>>;

// One display per format; targets start as the destination colour, on
// 32-bit surfaces with a set top byte, which the blends clear.
class DDDrawGolden : public testing::TestWithParam<size_t> {
protected:
    // The test parameter is an index into kFormats, and the expected tables use the same index.
    const Platform::PixelFormat& PixelFormat() const { return kFormats[GetParam()].mFormat; }
    uint32_t Dest() const {
        return RawOf(PixelFormat(), kDestArgb) | (PixelFormat().bitCount == 32 ? 0xFF000000u : 0u);
    }
    // The columns of a PerFormat table must stand in the order of kFormats, or a format is
    // compared with another one's values.
    uint32_t Pick(const PerFormat& values) const { return values[GetParam()]; }
    // A colour's raw value as an opaque native word writes it.
    uint32_t Opaque(uint32_t argb) const {
        return RawOf(PixelFormat(), argb) | (PixelFormat().bitCount == 32 ? 0xFF000000u : 0u);
    }
    std::unique_ptr<DDImage> Target(int32_t width, int32_t height) {
        return mDisplay.MakeTarget(width, height, Dest());
    }

    // The initialiser may call PixelFormat() because googletest sets the parameter before it
    // constructs the fixture.
    WindowedDisplay mDisplay{PixelFormat()};
};

// Normal fills weigh the colour by 255/256 at full alpha, so on 32-bit surfaces white lands as
// 0xFE and 200 as 199 = 0xC7. The 16-bit formats still show full white, because 254 has the same
// top bits as 255.
TEST_P(DDDrawGolden, Fills) {
    struct Case {
        const char* name;
        Color color;
        int mode;
        PerFormat expected;
    };
    // A fill with alpha 0 still writes: on 32-bit surfaces its expected top byte is 0 where the
    // target had 0xFF. In the additive half case red is 200 + 100 x 128 / 256 = 250 = 0xFA.
    const Case cases[] = {
        {"opaque white", Color(255, 255, 255, 255), kNormal, {0x00FEFEFE, 0x00FEFEFE, 0xFFFF, 0x7FFF, 0x0FFF, 0xFFFF}},
        {"opaque colour", Color(200, 100, 50, 255), kNormal, {0x00C76331, 0x003163C7, 0xC306, 0x6186, 0x0B52, 0x3318}},
        {"half blue", Color(0, 0, 255, 128), kNormal, {0x00643298, 0x00983264, 0x6192, 0x30D2, 0x0638, 0x918C}},
        {"alpha 0 keeps every channel",
         Color(10, 20, 30, 0),
         kNormal,
         {0x00C86432, 0x003264C8, 0xCB26, 0x6586, 0x0C63, 0x3339}},
        {"additive white saturates",
         Color(255, 255, 255, 255),
         kAdditive,
         {0x00FFFFFF, 0x00FFFFFF, 0xFFFF, 0x7FFF, 0x0FFF, 0xFFFF}},
        {"additive half", Color(100, 50, 25, 128), kAdditive, {0x00FA7D3E, 0x003E7DFA, 0xFBE7, 0x7DE7, 0x0F73, 0x3BFF}},
    };
    auto target = Target(6, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Blending reads the target, so it goes back to the destination colour before each case;
        // otherwise one case's result would feed the next.
        WindowedDisplay::FillRaw(*target, Dest());
        // The rectangle is x, y, width, height: columns 1 to 4 and rows 1 to 2, which leaves a
        // border of untouched pixels on the 6 x 4 target.
        target->FillRect(Rect(1, 1, 4, 2), c.color, c.mode);
        Expected expected;
        for (int y = 1; y < 3; ++y) {
            for (int x = 1; x < 5; ++x) {
                expected.push_back({{x, y}, Pick(c.expected)});
            }
        }
        // Dest() is the value for pixels outside the list, so a stray write next to the rectangle
        // fails the test as well.
        ExpectRaw(*target, expected, Dest());
    }
}

// Both end points belong to the line, and each pixel of the walk is blended once, so one expected
// value serves the whole line.
TEST_P(DDDrawGolden, Lines) {
    // (0, 0) to (4, 2) steps down after every second pixel.
    const std::pair<int, int> walk[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    struct Case {
        const char* name;
        Color color;
        int mode;
        PerFormat expected;
    };
    // The additive case scales the colour by its alpha before adding: red is 200 + 40 x 100 / 256
    // = 215 = 0xD7.
    const Case cases[] = {
        {"opaque", Color(40, 200, 120, 255), kNormal, {0x0028C778, 0x0078C728, 0x262E, 0x130E, 0x02B7, 0x7624}},
        {"translucent", Color(40, 200, 120, 100), kNormal, {0x008A8B4D, 0x004D8B8A, 0x8448, 0x4208, 0x0773, 0x4450}},
        {"additive", Color(40, 200, 120, 100), kAdditive, {0x00D7B261, 0x0061B2D7, 0xD58B, 0x6AAB, 0x0CA5, 0x5D9A}},
    };
    auto target = Target(6, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowedDisplay::FillRaw(*target, Dest());
        target->DrawLine(0, 0, 4, 2, c.color, c.mode);
        Expected expected;
        for (const auto& at : walk) {
            expected.push_back({at, Pick(c.expected)});
        }
        ExpectRaw(*target, expected, Dest());
    }
}

TEST_P(DDDrawGolden, SmoothedLineSharesCoverageWithTheNeighbourBelow) {
    // Coverage of (0, 0) to (4, 2): 255 on the line where the error is 0, else
    // split 127 / 128 with the pixel below; the end pixel takes 255 - 128.
    struct Pixel {
        std::pair<int, int> at;
        int coverage;  // index into the expected columns
    };
    // The pixel at (2, 2) gets coverage 0 as the neighbour of (2, 1), and on 32-bit surfaces that
    // write still clears the top byte. Nothing is listed below the start pixel, so (0, 1) must
    // keep its old value.
    const Pixel pixels[] = {{{0, 0}, 0}, {{1, 0}, 1}, {{1, 1}, 2}, {{2, 1}, 0},
                            {{2, 2}, 3}, {{3, 1}, 1}, {{3, 2}, 2}, {{4, 2}, 1}};
    struct Case {
        const char* name;
        Color color;
        PerFormat byCoverage[4];  // 255, 127, 128, 0
    };
    // At alpha 100 the columns for 127 and 128 are equal: once scaled by the alpha, the difference
    // of one step is too small to show.
    const Case cases[] = {
        {"opaque",
         Color(40, 200, 120, 255),
         {{0x0027C676, 0x0076C627, 0x1DED, 0x0EED, 0x02A6, 0x6DE3},
          {0x00789554, 0x00549578, 0x6C49, 0x3629, 0x0784, 0x4C4D},
          {0x00779554, 0x00549577, 0x748A, 0x3A4A, 0x0785, 0x548E},
          {0x00C86432, 0x003264C8, 0xCB26, 0x6586, 0x0C63, 0x3339}}},
        {"translucent: coverage scaled by the alpha",
         Color(40, 200, 120, 100),
         {{0x00898A4C, 0x004C8A89, 0x7C08, 0x3E08, 0x0874, 0x440F},
          {0x00A8773F, 0x003F77A8, 0x9B86, 0x4DA6, 0x0A63, 0x3393},
          {0x00A8773F, 0x003F77A8, 0x9B86, 0x4DA6, 0x0A63, 0x3393},
          {0x00C86432, 0x003264C8, 0xCB26, 0x6586, 0x0C63, 0x3339}}},
    };
    auto target = Target(6, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowedDisplay::FillRaw(*target, Dest());
        // The mode is normal because the additive smoothed line draws nothing on a surface, which
        // DrawsThatWriteNothingKeepTheMemoryCopies checks.
        target->DrawLineAntialiased(0, 0, 4, 2, c.color, kNormal);
        Expected expected;
        for (const Pixel& pixel : pixels) {
            // The coverage index picks a row of the case's table, and Pick then takes the column
            // of the current format.
            expected.push_back({pixel.at, Pick(c.byCoverage[pixel.coverage])});
        }
        ExpectRaw(*target, expected, Dest());
    }
}

TEST_P(DDDrawGolden, CoverageSpansWeighEachPixelByItsByte) {
    auto target = Target(6, 4);
    // A span is its row, its first column and its length: row 1, columns 1 to 3.
    const Glim::Span span{1, 1, 3};
    const uint8_t coverage[3] = {255, 0, 127};  // one row starting at x = 1
    target->FillSpansWithCoverage(&span, 1, Color(40, 200, 120, 200), kNormal, coverage, 1, 1, 3, 0);
    // Coverage multiplies the colour's alpha of 200, so even the byte 255 leaves some of the
    // destination in the result.
    const PerFormat full = {0x004AB167, 0x0067B14A, 0x456C, 0x22AC, 0x0496, 0x6568};
    // A coverage of 0 leaves the colour alone but still counts as a write: the top byte of a
    // 32-bit pixel goes from 0xFF to 0.
    const PerFormat none = {0x00C86432, 0x003264C8, 0xCB26, 0x6586, 0x0C63, 0x3339};
    // Coverage 127 at alpha 200 weighs almost the same as 255 at alpha 100 (25400 against 25500),
    // so the 32-bit values match those of the translucent smoothed line.
    const PerFormat half = {0x00898A4C, 0x004C8A89, 0x8449, 0x4209, 0x0874, 0x4C50};
    ExpectRaw(*target, {{{1, 1}, Pick(full)}, {{2, 1}, Pick(none)}, {{3, 1}, Pick(half)}}, Dest());
}

// Source row: opaque, transparent, translucent (alpha 128), opaque.
const std::vector<uint32_t> kRow = {0xFF3080C0, 0x00FFFFFF, 0x80FF4020, 0xFF102030};

TEST_P(DDDrawGolden, ImagesThroughNativeWordsAndRuns) {
    struct Case {
        const char* name;
        Color color;
        int mode;
        PerFormat expected[4];  // per source pixel; the transparent one never changes anything
    };
    // The top byte is still 0xFF here: a transparent pixel is skipped, not blended with weight 0,
    // which would have cleared it. The empty second entry in the cases is not looked at, as this
    // value takes its place.
    const PerFormat untouched = {0xFFC86432, 0xFF3264C8, 0xCB26, 0x6586, 0x0C63, 0x3339};
    // White at full alpha writes opaque pixels unchanged, alpha byte included, while the other
    // colours go through the blend and leave a top byte of 0. In the additive white case red is
    // 200 + 0x30 = 248 = 0xF8.
    const Case cases[] = {
        {"white",
         Color::White(),
         kNormal,
         {{0xFF3080C0, 0xFFC08030, 0x3418, 0x1A18, 0x038C, 0xC406},
          {},
          {0x80E45229, 0x802952E4, 0xE285, 0x7145, 0x0E52, 0x2A9C},
          {0xFF102030, 0xFF302010, 0x1106, 0x0886, 0x0123, 0x3102}}},
        {"red scales opaque pixels by the levels",
         Color(255, 0, 0, 255),
         kNormal,
         {{0x002F0000, 0x0000002F, 0x2800, 0x1400, 0x0200, 0x0005},
          {},
          {0x00E33219, 0x001932E3, 0xE183, 0x70C3, 0x0D31, 0x199C},
          {0x000F0000, 0x0000000F, 0x0800, 0x0400, 0x0000, 0x0001}}},
        {"grey",
         Color(128, 128, 128, 255),
         kNormal,
         {{0x00184060, 0x00604018, 0x1A0C, 0x0D0C, 0x0146, 0x6203},
          {},
          {0x00A44221, 0x002142A4, 0xA204, 0x5104, 0x0A42, 0x2214},
          {0x00081018, 0x00181008, 0x0883, 0x0443, 0x0011, 0x1881}}},
        {"white at half alpha blends opaque pixels too",
         Color(255, 255, 255, 128),
         kNormal,
         {{0x007C7279, 0x0079727C, 0x7B8F, 0x3DCF, 0x0777, 0x7B8F},
          {},
          {0x00D65B2D, 0x002D5BD6, 0xD2C5, 0x6965, 0x0D52, 0x2ADA},
          {0x006C4231, 0x0031426C, 0x6A06, 0x3506, 0x0643, 0x320D}}},
        {"tinted",
         Color(255, 128, 0, 200),
         kNormal,
         {{0x0051470A, 0x000A4751, 0x5221, 0x2901, 0x0440, 0x0A2A},
          {},
          {0x00DD491E, 0x001E49DD, 0xDA43, 0x6D03, 0x0D41, 0x1A5B},
          {0x0038220A, 0x000A2238, 0x3901, 0x1C81, 0x0320, 0x0907}}},
        {"additive white",
         Color::White(),
         kAdditive,
         {{0x00F8E4F2, 0x00F2E4F8, 0xFF3E, 0x7F9E, 0x0FEF, 0xF73F},
          {},
          {0x00FF8442, 0x004284FF, 0xFC28, 0x7E08, 0x0F84, 0x443F},
          {0x00D88462, 0x006284D8, 0xDC2C, 0x6E0C, 0x0D86, 0x643B}}},
        {"additive tinted",
         Color(255, 128, 0, 200),
         kAdditive,
         {{0x00ED9632, 0x003296ED, 0xECA6, 0x7646, 0x0E93, 0x34BD},
          {},
          {0x00FF7032, 0x003270FF, 0xFB86, 0x7DA6, 0x0F63, 0x339F},
          {0x00D47032, 0x003270D4, 0xD386, 0x69A6, 0x0C63, 0x339A}}},
    };
    auto source = GraphicsTest::MakeImage(4, 1, kRow);
    // The same four pixels held as a palette with indices must give the same words as the plain
    // image, so both sources share one table of expected values.
    auto palettized = GraphicsTest::MakeImage(4, 1, kRow);
    ASSERT_TRUE(palettized->MakePalettized());
    auto target = Target(6, 3);
    for (const Case& c : cases) {
        // The two sources are reused over all the cases, so what a draw prepares and keeps on the
        // source must not depend on the colour or mode of an earlier draw.
        for (Glim::MemoryImage* from : {source.get(), palettized.get()}) {
            SCOPED_TRACE(testing::Message() << c.name << (from == palettized.get() ? ", palettized" : ""));
            WindowedDisplay::FillRaw(*target, Dest());
            target->DrawImage(from, 1, 1, Rect(0, 0, 4, 1), c.color, c.mode);
            // The source row lands at columns 1 to 4 of row 1, with the transparent pixel at
            // column 2.
            ExpectRaw(*target,
                      {{{1, 1}, Pick(c.expected[0])},
                       {{2, 1}, Pick(untouched)},
                       {{3, 1}, Pick(c.expected[2])},
                       {{4, 1}, Pick(c.expected[3])}},
                      Dest());
        }
    }
}

TEST_P(DDDrawGolden, VolatileImageBlendsStraightFromItsPixels) {
    auto source = GraphicsTest::MakeImage(4, 1, kRow);
    // A volatile image is expected to build no native copy, so this draw blends from the ARGB
    // pixels themselves.
    source->SetVolatile(true);
    auto target = Target(6, 3);
    target->DrawImage(source.get(), 1, 1, Rect(0, 0, 4, 1), Color::White(), kNormal);
    // Without native words the results differ slightly from the native white draw: opaque
    // 0xFF3080C0 becomes 0x00307FBF, since full alpha weighs 255/256, and the transparent pixel is
    // blended with weight 0, which clears its top byte.
    const PerFormat expected[4] = {{0x00307FBF, 0x00BE7F30, 0x33F7, 0x19F7, 0x027B, 0xBBE5},
                                   {0x00C86432, 0x003264C8, 0xCB26, 0x6586, 0x0C63, 0x3339},
                                   {0x00E35229, 0x002952E3, 0xE285, 0x7145, 0x0D42, 0x229B},
                                   {0x00102030, 0x002F1F10, 0x1106, 0x0886, 0x0112, 0x2902}};
    ExpectRaw(*target,
              {{{1, 1}, Pick(expected[0])},
               {{2, 1}, Pick(expected[1])},
               {{3, 1}, Pick(expected[2])},
               {{4, 1}, Pick(expected[3])}},
              Dest());
    // This shows that the draw took the direct path and did not leave a cached copy behind on the
    // volatile source.
    EXPECT_EQ(source->mNativeCopy, nullptr);
}

// Without translucent pixels a white draw copies: exactly the opaque pixels,
// converted, whether they come from memory or from a keyed surface.
TEST_P(DDDrawGolden, CopyWritesExactlyTheOpaquePixels) {
    // The transparent pixels sit at indices 1, 4 and 6, so gaps fall at the start of a row as well
    // as inside one. Two of them carry colour bits, which must not reach the target.
    const std::vector<uint32_t> pixels = {0xFF3080C0, 0x00FFFFFF, 0xFF102030, 0xFFFFFFFF,
                                          0x00000000, 0xFF808080, 0x00123456, 0xFF0000FF};
    auto inMemory = GraphicsTest::MakeImage(4, 2, pixels);
    auto onSurface = mDisplay.MakeImage(4, 2, pixels);
    // The surface has to exist before the draw; with it the copy becomes one blit from surface to
    // surface.
    ASSERT_TRUE(onSurface->CreateSurface());
    auto target = Target(6, 4);
    for (Glim::MemoryImage* from :
         {static_cast<Glim::MemoryImage*>(inMemory.get()), static_cast<Glim::MemoryImage*>(onSurface.get())}) {
        SCOPED_TRACE(from == inMemory.get() ? "from memory" : "from a surface");
        WindowedDisplay::FillRaw(*target, Dest());
        // Taken after the target is refilled, so the difference below counts the blits of the draw
        // alone.
        const uint32_t blits = mDisplay.mDriver->CallCount(Platform::DisplayCall::Blt);
        target->DrawImage(from, 1, 1, Rect(0, 0, 4, 2), Color::White(), kNormal);
        // The count tells the two paths apart: one blit for the source on a surface, none for the
        // one in memory.
        EXPECT_EQ(mDisplay.mDriver->CallCount(Platform::DisplayCall::Blt) - blits, from == onSurface.get() ? 1u : 0u);
        Expected expected;
        for (int i = 0; i < 8; ++i) {
            if ((pixels[i] >> 24) != 0) {
                // A surface-to-surface copy carries no alpha byte.
                const uint32_t raw = from == onSurface.get() ? RawOf(PixelFormat(), pixels[i]) : Opaque(pixels[i]);
                // Source index i lands at column 1 + i % 4 and row 1 + i / 4; index 5, for
                // example, goes to (2, 2).
                expected.push_back({{1 + i % 4, 1 + i / 4}, raw});
            }
        }
        ExpectRaw(*target, expected, Dest());
    }
}

// A source whose flags say it has no transparent pixels is copied whole:
// words with a zero alpha byte are written too, also at the start of a row.
TEST_P(DDDrawGolden, CopyOfASourceWithoutTransparencyWritesEveryPixel) {
    // Words with alpha 0 stand first in the first row, last in the second and between opaque ones,
    // so both ends of a row are covered.
    const std::vector<uint32_t> pixels = {0x00FFFFFF, 0xFF3080C0, 0x00123456, 0xFF102030,
                                          0xFF808080, 0x00000000, 0xFF0000FF, 0x00C0C0C0};
    auto plain = GraphicsTest::MakeImage(4, 2, pixels);
    auto palettized = GraphicsTest::MakeImage(4, 2, pixels);
    ASSERT_TRUE(palettized->MakePalettized());
    auto target = Target(6, 4);
    for (Glim::MemoryImage* from : {plain.get(), palettized.get()}) {
        SCOPED_TRACE(from == palettized.get() ? "palettized" : "plain");
        // The flags decide here, not the pixels: with both false the draw may not look for
        // transparent runs. They are set before the draw, which picks its routine by them.
        from->SetAlphaFlags(false, false);
        WindowedDisplay::FillRaw(*target, Dest());
        target->DrawImage(from, 1, 1, Rect(0, 0, 4, 2), Color::White(), kNormal);
        Expected expected;
        for (int i = 0; i < 8; ++i) {
            // An alpha of 0 scales the colour to black in the native word.
            const uint32_t raw = (pixels[i] >> 24) != 0 ? Opaque(pixels[i]) : 0u;
            // Every one of the eight pixels is listed, the black ones too, so a skipped word would
            // show the destination colour and fail.
            expected.push_back({{1 + i % 4, 1 + i / 4}, raw});
        }
        ExpectRaw(*target, expected, Dest());
    }
}

TEST_P(DDDrawGolden, MirroredDrawsWriteEachRowFromTheRight) {
    // Three different colours, so a wrong column shows at once. White is the last one and must not
    // appear in either of the first two draws.
    const std::vector<uint32_t> pixels = {0xFF3080C0, 0xFF102030, 0xFFFFFFFF};
    auto source = GraphicsTest::MakeImage(3, 1, pixels);
    auto target = Target(6, 3);
    // Two columns swap.
    target->DrawImageMirrored(source.get(), 2, 1, Rect(0, 0, 2, 1), Color::White(), kNormal);
    // The source rectangle takes in columns 0 and 1 alone; column 1 lands at x = 2 and column 0 at
    // x = 3.
    ExpectRaw(*target, {{{2, 1}, Opaque(pixels[1])}, {{3, 1}, Opaque(pixels[0])}}, Dest());
    // Cut at the left edge: the column that would land at -1 is the last one.
    WindowedDisplay::FillRaw(*target, Dest());
    // Mirrored at x = -1, source columns 2, 1, 0 fall on -1, 0, 1. Clipping the left edge must
    // therefore drop columns from the right end of the source, or the picture would shift.
    target->DrawImageMirrored(source.get(), -1, 0, Rect(0, 0, 3, 1), Color::White(), kNormal);
    ExpectRaw(*target, {{{0, 0}, Opaque(pixels[1])}, {{1, 0}, Opaque(pixels[0])}}, Dest());
    // Additive mirrored adds the same pixels in the same places.
    WindowedDisplay::FillRaw(*target, Dest());
    auto plain = Target(6, 3);
    target->DrawImageMirrored(source.get(), 2, 1, Rect(0, 0, 2, 1), Color::White(), kAdditive);
    // The same two pixels swapped by hand and drawn plainly give the reference, so the mirrored
    // additive draw needs no golden values of its own.
    auto swapped = GraphicsTest::MakeImage(2, 1, {pixels[1], pixels[0]});
    plain->DrawImage(swapped.get(), 2, 1, Rect(0, 0, 2, 1), Color::White(), kAdditive);
    EXPECT_EQ(RawPixels(*target), RawPixels(*plain));
}

// A frame drawn through the drawing context into the display's screen
// image is what the display presents.
TEST_P(DDDrawGolden, FrameDrawnThroughGraphicsIsPresented) {
    const Platform::PixelFormat& format = PixelFormat();
    // The screen image belongs to the display and draws into its draw surface, so what is drawn
    // here is what Redraw shows.
    DDImage* screen = mDisplay.mDisplay->m_pScreenImage.get();
    ASSERT_NE(screen, nullptr);
    const std::vector<uint32_t> spritePixels = {0xFF20C040, 0x00000000, 0x00000000, 0xFF20C040};
    auto sprite = GraphicsTest::MakeImage(2, 2, spritePixels);

    Glim::Graphics graphics(screen);
    graphics.mColor = Color(0, 0, 0, 255);
    // This covers the 32 x 24 screen, so the pixels around the later shapes have a known black
    // background.
    graphics.FillRect(0, 0, 32, 24);
    graphics.mColor = Color(255, 0, 0, 255);
    graphics.FillRect(2, 2, 10, 6);
    // mColor is still red here, but the sprite is expected in its own colours: the context does
    // not tint images with its colour by default.
    graphics.DrawImage(sprite.get(), 20, 10);
    graphics.mColor = Color(0, 0, 255, 255);
    graphics.DrawLine(0, 20, 31, 20);

    EXPECT_EQ(screen->m_pSurface, mDisplay.mDisplay->m_pDrawSurface);  // still drawing into the draw surface
    // No copy in memory came up while drawing, so the whole frame went straight to the surface.
    EXPECT_EQ(screen->mPixels, nullptr);
    ASSERT_TRUE(mDisplay.mDisplay->Redraw(nullptr));
    // The driver reports the presented frame as ARGB whatever the surface format is, which is why
    // the raw values below are converted before they are compared.
    const std::vector<uint32_t> shown = mDisplay.mDriver->PresentedPixels();
    ASSERT_EQ(shown.size(), 32u * 24u);
    auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * 32 + x]; };
    // Takes a raw surface value through the same ARGB reading as the presented frame, so the bits
    // a 16-bit format cannot hold are lost on both sides of the comparison.
    auto shownAs = [&](uint32_t raw) {
        uint8_t bytes[4] = {};
        std::memcpy(bytes, &raw, 4);
        return Platform::ReadPixelAsArgb(format, bytes);
    };
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(5, 5) & 0xFFFFu, 0u);
    // A lower bound in place of an exact value: the fill's weight of 255/256 and the short
    // channels of some formats keep red from being exactly 255 everywhere.
    EXPECT_GE((at(5, 5) >> 16) & 0xFFu, 0xF0u);
    EXPECT_EQ(at(20, 10), shownAs(RawOf(format, spritePixels[0])));
    EXPECT_EQ(at(21, 10), 0xFF000000u);  // transparent: the background shows
    EXPECT_EQ(at(21, 11), shownAs(RawOf(format, spritePixels[3])));
    EXPECT_EQ(at(15, 20) & 0x00FFFF00u, 0u);
    // The line loses a little blue in the blend and in the shorter formats, so the check asks for
    // a strong blue and, above, for no red or green.
    EXPECT_GT(at(15, 20) & 0xFFu, 0xC0u);
    EXPECT_EQ(at(15, 21), 0xFF000000u);
}

// Runs each golden test once per entry of kFormats. A format added there needs a further column in
// all the PerFormat tables above.
INSTANTIATE_TEST_SUITE_P(DDDrawFormats, DDDrawGolden, testing::Range<size_t>(0, kFormatCount), FormatName);

// --- Where the drawing happens. ---

TEST(DDDrawPath, OpaqueImageDrawsIntoItsSurfaceAndDropsItsMemoryCopies) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    // All pixels are opaque, which is what lets the image draw on a surface. It starts without
    // one, so the fill has to create it.
    auto image = display.MakeImage(3, 2, std::vector<uint32_t>(6, 0xFF000000u));
    ASSERT_EQ(image->m_pSurface, nullptr);
    image->FillRect(Rect(1, 0, 2, 2), Color(255, 255, 255, 255), kNormal);
    ASSERT_NE(image->m_pSurface, nullptr);
    // After the surface has been written the pixels in memory would be out of date, so they must
    // be gone.
    EXPECT_EQ(image->mPixels, nullptr);
    // The pixels are read back from the surface: 0xFE is the surface fill's 255/256 weight, which
    // shows where the drawing took place.
    EXPECT_EQ(GraphicsTest::PixelsOf(*image),
              (std::vector<uint32_t>{0xFF000000, 0xFFFEFEFE, 0xFFFEFEFE, 0xFF000000, 0xFFFEFEFE, 0xFFFEFEFE}));
}

TEST(DDDrawPath, ImageWithTransparencyDrawsInMemoryAndLetsItsSurfaceGo) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    auto image = display.MakeImage(2, 1, {0x00000000, 0xFF000000});
    // The surface is made beforehand so that the draw has one to let go; left in place, it would
    // hold the old picture.
    ASSERT_TRUE(image->CreateSurface());
    image->FillRect(Rect(0, 0, 2, 1), Color(10, 20, 30, 255), kNormal);
    EXPECT_EQ(image->m_pSurface, nullptr);
    // The colour arrives exactly as 10, 20, 30. A fill on the surface would weigh it by 255/256
    // and lose a step in each channel.
    EXPECT_EQ(GraphicsTest::PixelsOf(*image), (std::vector<uint32_t>{0xFF0A141E, 0xFF0A141E}));
}

// Whatever keeps a routine from writing (locking disabled, a failing lock,
// a draw mode it does not know, the additive smoothed line) leaves the
// memory copies where they were.
TEST(DDDrawPath, DrawsThatWriteNothingKeepTheMemoryCopies) {
    WindowedDisplay display(Platform::PixelFormatRgb565);
    // RGB565 cannot hold this colour exactly: red 0x33 = 51 has five bits left, 6 of 31, which is
    // about 49. If the pixels were read back from the surface they would differ, so equality at
    // the end proves that the memory copy survived.
    const std::vector<uint32_t> pixels(12, 0xFF336699u);
    auto source = GraphicsTest::MakeImage(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    struct Case {
        const char* name;
        bool lockDisabled;
        bool lockFails;
        // A plain function pointer is enough because the lambdas capture nothing; the target and
        // the source come in as arguments.
        void (*draw)(DDImage&, Glim::MemoryImage&);
    };
    const Case cases[] = {
        {"locking disabled", true, false,
         [](DDImage& image, Glim::MemoryImage&) { image.FillRect(Rect(0, 0, 2, 2), Color(1, 2, 3, 255), kNormal); }},
        {"lock fails", false, true,
         [](DDImage& image, Glim::MemoryImage& from) {
             image.DrawImage(&from, 0, 0, Rect(0, 0, 2, 2), Color::White(), kNormal);
         }},
        {"unknown draw mode", false, false,
         [](DDImage& image, Glim::MemoryImage&) { image.FillRect(Rect(0, 0, 2, 2), Color(1, 2, 3, 255), 2); }},
        {"additive smoothed line", false, false,
         [](DDImage& image, Glim::MemoryImage&) {
             image.DrawLineAntialiased(0.5, 0.5, 3.5, 2.5, Color(1, 2, 3, 255), kAdditive);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = display.MakeImage(4, 3, pixels);
        // With a surface in place the opaque image heads for the surface path, which is where each
        // of these draws has to give up.
        ASSERT_TRUE(image->CreateSurface());
        // The image is made anew for each case, so this setting does not carry over to the next
        // one.
        image->m_bLockDisabled = c.lockDisabled;
        if (c.lockFails) {
            // Set after CreateSurface, so that the failure hits the draw and not the making of the
            // surface.
            display.mDriver->SetFailure(Platform::DisplayCall::Lock, Platform::DDERR_SURFACELOST);
        }
        c.draw(*image, *source);
        // Cleared before the pixels are compared and before the next case makes its surface, so
        // neither of them runs into the lock failure.
        display.mDriver->ClearFailures();
        // This has to come before PixelsOf: a null pointer would mean that the draw dropped the
        // memory copy without having written anything.
        ASSERT_NE(image->mPixels, nullptr);
        EXPECT_EQ(GraphicsTest::PixelsOf(*image), pixels);
    }
}

// A surface held locked over several draws (a text's) is unlocked around a
// blit into it; when it cannot be locked again it is held no longer.
TEST(DDDrawPath, ABlitThatCannotLockAgainLetsGoOfTheHeldLock) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    // The target starts as 0, so the copied colour at (1, 1) can only come from the blit.
    auto target = display.MakeTarget(8, 4, 0);
    auto source = display.MakeImage(2, 2, std::vector<uint32_t>(4, 0xFF336699u));
    // The source needs a surface of its own, since a white copy from surface to surface is what
    // goes to the blitter.
    ASSERT_TRUE(source->CreateSurface());
    // Holds the lock across the draw. DirectDraw does not blit to a locked surface, so the draw
    // has to unlock first and lock again afterwards.
    ASSERT_TRUE(target->LockSurface());
    // The blit's own unlock and lock are the next calls; the lock fails.
    display.mDriver->SetFailure(Platform::DisplayCall::Lock, Platform::DDERR_SURFACELOST, 1);
    target->DrawImage(source.get(), 1, 1, Rect(0, 0, 2, 2), Color::White(), Glim::kDrawModeNormal);
    display.mDriver->ClearFailure(Platform::DisplayCall::Lock);
    // The depth must fall to 0 when the second lock fails; otherwise the image would take itself
    // for locked and write through a pointer that is no longer valid.
    EXPECT_EQ(target->m_iLockDepth, 0);
    const uint32_t unlocks = display.mDriver->CallCount(Platform::DisplayCall::Unlock);
    // The caller still makes its matching unlock. It must succeed and, as the count below shows,
    // must not reach the driver a second time.
    EXPECT_TRUE(target->UnlockSurface());
    EXPECT_EQ(display.mDriver->CallCount(Platform::DisplayCall::Unlock), unlocks);
    // The blit itself went through.
    EXPECT_EQ(RawPixels(*target)[1 * 8 + 1] & 0xFFFFFF, 0x336699u);
}

// A source surface in video memory is not read back into a system-memory
// target by the blitter: the copy runs in software, with the same result.
TEST(DDDrawPath, CopyDownFromVideoMemoryRunsInSoftware) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    const std::vector<uint32_t> pixels = {0xFF112233, 0x00000000, 0xFF445566, 0xFF778899};
    auto source = display.MakeImage(2, 2, pixels);
    // Set before CreateSurface, because it decides in which memory the surface is made.
    source->SetVideoMemory(true);
    ASSERT_TRUE(source->CreateSurface());
    auto target = display.MakeTarget(3, 3, 0xFF000000u);
    const uint32_t blits = display.mDriver->CallCount(Platform::DisplayCall::Blt);
    target->DrawImage(source.get(), 1, 1, Rect(0, 0, 2, 2), Color::White(), kNormal);
    // No blit was counted, so the copy was done by the processor.
    EXPECT_EQ(display.mDriver->CallCount(Platform::DisplayCall::Blt), blits);
    // The transparent source pixel would land at (2, 1) and is left out of the list, so the
    // background must stay there. The set top bytes also mark the software copy, as a blit writes
    // 0 there.
    ExpectRaw(*target, {{{1, 1}, 0xFF112233}, {{1, 2}, 0xFF445566}, {{2, 2}, 0xFF778899}}, 0xFF000000u);
}

// --- The 3-D draw surface: every slot hands its drawing to the 3-D layer
// (or, for a plain white copy of a surface image, to the blitter). ---

// Records the layer calls the surface image makes, one line each.
class RecordingLayer : public Glim::D3DLayer {
public:
    bool InitFromDisplay(Glim::DDInterface&) override { return true; }
    void ReleaseDevice() override {}
    bool IsInScene() const override { return false; }
    void CloseScene() override {}
    const std::string& GetErrorText() const override { return mError; }
    bool IsRenderTargetLost() const override { return false; }
    void ClearRenderTargetLost() override {}
    void SetApplicationLinks(const Glim::D3DApplicationLinks&) override {}
    void SetLowSpec(bool) override {}
    bool IsLowSpec() const override { return false; }
    std::unique_ptr<Glim::D3DCapabilityTester> CreateTester() override { return nullptr; }
    std::unique_ptr<Glim::D3DPresenterDevice> CreatePresenterDevice(Platform::Display&, Platform::Surface&,
                                                                    std::string&) override {
        return nullptr;
    }
    // Reports success so that a draw which prepares its texture first goes on to the drawing call
    // being recorded.
    bool PrepareTexture(Glim::MemoryImage*) override { return true; }
    // Reports that there was nothing to read back, so the images keep the pixels they have.
    bool ReadTexturesBack(Glim::MemoryImage*, uint32_t*) override { return false; }
    void RemoveImage(Glim::MemoryImage*) override {}

    void DrawImage(Glim::MemoryImage*, float x, float y, const Rect& src, const Color&, int32_t mode,
                   bool linear) override {
        Note("DrawImage", x, y, src.mWidth, mode, linear);
    }
    void DrawImageAtFloatClipped(Glim::MemoryImage*, float x, float y, const Rect& src, const Rect&, const Color&,
                                 int32_t mode) override {
        // This call has no flag of its own to record, so the line ends in "off" whatever was asked
        // for.
        Note("DrawImageAtFloatClipped", x, y, src.mWidth, mode, false);
    }
    void DrawImageMirrored(Glim::MemoryImage*, float x, float y, const Rect& src, const Color&, int32_t mode) override {
        Note("DrawImageMirrored", x, y, src.mWidth, mode, false);
    }
    void DrawImageStretched(Glim::MemoryImage*, const Rect& dest, const Rect&, const Rect&, const Color&, int32_t mode,
                            bool fast, bool mirror) override {
        // The position and size come from the destination rectangle, not the source, and the flag
        // at the end is `fast`. Mirroring arrives as an argument of the same layer call and is
        // told apart by name.
        Note(mirror ? "DrawImageStretched mirrored" : "DrawImageStretched", static_cast<float>(dest.mX),
             static_cast<float>(dest.mY), dest.mWidth, mode, fast);
    }
    void DrawImageRotated(Glim::MemoryImage*, float x, float y, const Rect&, const Color&, int32_t mode, double, float,
                          float, const Rect& src) override {
        // The layer's rotated draw has no filter argument, so the flag is a fixed "on" and says
        // nothing about the caller.
        Note("DrawImageRotated", x, y, src.mWidth, mode, true);
    }
    void DrawImageMatrix(Glim::MemoryImage*, const Rect* clip, const Color&, int32_t mode, const Rect& src,
                         const Glim::Matrix3&, bool linear, float x, float y, bool center) override {
        // The centred name appears if the flag is set and a clip was passed, so one string checks
        // both arguments.
        Note(center && clip != nullptr ? "DrawImageMatrix centred" : "DrawImageMatrix", x, y, src.mWidth, mode, linear);
    }
    void DrawTexturedTriangles(Glim::MemoryImage*, const Glim::TriVertexTriangle*, int32_t count, const Color&,
                               int32_t mode, float x, float y, bool linear) override {
        // The size field holds the number of triangles here; FillPolygon uses it for the number of
        // points.
        Note("DrawTexturedTriangles", x, y, count, mode, linear);
    }
    void DrawLine(double x1, double y1, double, double, const Color&, int32_t mode) override {
        // A line has no size, so 0 is written. The end point is not recorded and therefore not
        // checked.
        Note("DrawLine", static_cast<float>(x1), static_cast<float>(y1), 0, mode, false);
    }
    void FillRect(const Rect& rect, const Color&, int32_t mode) override {
        Note("FillRect", static_cast<float>(rect.mX), static_cast<float>(rect.mY), rect.mWidth, mode, false);
    }
    void FillPolygon(const Glim::Point*, int32_t count, const Rect*, const Color&, int32_t mode, int32_t x,
                     int32_t y) override {
        Note("FillPolygon", static_cast<float>(x), static_cast<float>(y), count, mode, false);
    }

    // The calls in the order they came. The test empties it before each case.
    std::vector<std::string> mCalls;

private:
    // PrintToString puts quotes around the name, hence the escaped quotes in the expected strings.
    // It also prints floats briefly, 3 as "3" and 3.5 as "3.5", where std::to_string would write
    // six decimals.
    void Note(const char* name, float x, float y, int32_t size, int32_t mode, bool flag) {
        mCalls.push_back(testing::PrintToString(name) + " " + testing::PrintToString(x) + "," +
                         testing::PrintToString(y) + " size " + std::to_string(size) + " mode " + std::to_string(mode) +
                         (flag ? " on" : " off"));
    }
    // GetErrorText returns a reference, so the empty text needs a place to live in.
    std::string mError;
};

TEST(DDDraw3D, TheDrawSurfaceHandsEveryDrawToTheLayer) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    auto layer = std::make_unique<RecordingLayer>();
    // Taken before the layer is moved into the display. The move hands over the pointer, not the
    // object, so the reference stays valid while the display owns the layer.
    RecordingLayer& calls = *layer;
    display.mDisplay->m_pD3DInterface = std::move(layer);
    // The flag and the layer go together: the screen image counts as the 3-D draw surface once
    // both are in place, which the assertion below confirms before any case runs.
    display.mDisplay->m_bIs3D = true;
    DDImage& screen = *display.mDisplay->m_pScreenImage;
    ASSERT_TRUE(screen.IsThe3DDrawSurface());

    auto memorySource = GraphicsTest::MakeImage(4, 2, std::vector<uint32_t>(8, 0xFF804020u));
    // The same picture as the one in memory, but with a surface. That alone lets a white copy go
    // to the blitter, while a tint sends it back to the layer.
    auto surfaceSource = display.MakeImage(4, 2, std::vector<uint32_t>(8, 0xFF804020u));
    ASSERT_TRUE(surfaceSource->CreateSurface());
    const Rect all(0, 0, 32, 24);
    const Rect src(0, 0, 4, 2);
    const Glim::Point triangle[3] = {{0, 0}, {5, 0}, {0, 5}};
    const Glim::TriVertexTriangle triangles[2] = {};
    const uint8_t coverage[4] = {255, 255, 255, 255};
    // Row 7, columns 5 to 8. The layer is expected to get a picture at x = 5, y = 7, so the order
    // of the two numbers turns round on the way.
    const Glim::Span span{7, 5, 4};
    Glim::Matrix3 matrix;
    struct Case {
        const char* name;
        std::function<void()> draw;
        const char* call;  // null: the layer is not called
    };
    // The smoothed line arrives as a plain DrawLine. At a float position the clip picks the call:
    // wholly inside gives DrawImage with filtering, x = -1.5 reaches over the left edge and gives
    // the clipped call, and x = 40.5 lies past the 32 columns and gives none.
    const Case cases[] = {
        {"fill", [&] { screen.FillRect(Rect(1, 2, 3, 4), Color(1, 2, 3, 255), kAdditive); },
         "\"FillRect\" 1,2 size 3 mode 1 off"},
        {"line", [&] { screen.DrawLine(1, 2, 9, 5, Color::White(), kNormal); }, "\"DrawLine\" 1,2 size 0 mode 0 off"},
        {"smoothed line", [&] { screen.DrawLineAntialiased(1, 2, 9, 5, Color::White(), kNormal); },
         "\"DrawLine\" 1,2 size 0 mode 0 off"},
        {"polygon", [&] { EXPECT_TRUE(screen.TryFillPolygon(triangle, 3, &all, Color::White(), kNormal, 2, 3, 0)); },
         "\"FillPolygon\" 2,3 size 3 mode 0 off"},
        {"coverage spans become a picture of their box",
         [&] { screen.FillSpansWithCoverage(&span, 1, Color::White(), kAdditive, coverage, 5, 7, 4, 0); },
         "\"DrawImage\" 5,7 size 4 mode 1 off"},
        {"image", [&] { screen.DrawImage(memorySource.get(), 3, 4, src, Color::White(), kNormal); },
         "\"DrawImage\" 3,4 size 4 mode 0 off"},
        {"white copy of a surface image is blitted",
         [&] { screen.DrawImage(surfaceSource.get(), 3, 4, src, Color::White(), kNormal); }, nullptr},
        {"tinted surface image",
         [&] { screen.DrawImage(surfaceSource.get(), 3, 4, src, Color(255, 0, 0, 255), kNormal); },
         "\"DrawImage\" 3,4 size 4 mode 0 off"},
        {"mirrored", [&] { screen.DrawImageMirrored(memorySource.get(), 3, 4, src, Color::White(), kNormal); },
         "\"DrawImageMirrored\" 3,4 size 4 mode 0 off"},
        {"at a float position, whole",
         [&] { screen.DrawImageAtFloat(memorySource.get(), 3.5f, 4.25f, src, all, Color::White(), kNormal); },
         "\"DrawImage\" 3.5,4.25 size 4 mode 0 on"},
        {"at a float position, cut by the clip",
         [&] { screen.DrawImageAtFloat(memorySource.get(), -1.5f, 4.25f, src, all, Color::White(), kNormal); },
         "\"DrawImageAtFloatClipped\" -1.5,4.25 size 4 mode 0 off"},
        {"at a float position, outside the clip",
         [&] { screen.DrawImageAtFloat(memorySource.get(), 40.5f, 4.25f, src, all, Color::White(), kNormal); },
         nullptr},
        {"rotated",
         [&] { screen.DrawImageRotated(memorySource.get(), 3, 4, src, all, Color::White(), kNormal, 0.5, 1, 1); },
         "\"DrawImageRotated\" 3,4 size 4 mode 0 on"},
        {"stretched",
         [&] {
             // The last argument is `fast`, which comes out as "on"; the mirrored case below
             // passes false and expects "off".
             screen.DrawImageStretched(memorySource.get(), Rect(2, 3, 9, 9), src, all, Color::White(), kNormal, true);
         },
         "\"DrawImageStretched\" 2,3 size 9 mode 0 on"},
        {"stretched mirrored",
         [&] {
             screen.DrawImageStretchedMirrored(memorySource.get(), Rect(2, 3, 9, 9), src, all, Color::White(), kNormal,
                                               false);
         },
         "\"DrawImageStretched mirrored\" 2,3 size 9 mode 0 off"},
        {"matrix",
         [&] {
             // The last argument asks for centring and the clip is passed along, so the recorder
             // reports the centred name.
             screen.DrawImageTransformed(memorySource.get(), 6, 7, matrix, all, Color::White(), kNormal, src, true);
         },
         "\"DrawImageMatrix centred\" 6,7 size 4 mode 0 on"},
        {"triangles",
         [&] {
             screen.DrawTexturedTriangles(memorySource.get(), triangles, 2, all, Color::White(), kNormal, 1, 2, false);
         },
         "\"DrawTexturedTriangles\" 1,2 size 2 mode 0 off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.mCalls.clear();
        const uint32_t blits = display.mDriver->CallCount(Platform::DisplayCall::Blt);
        c.draw();
        if (c.call != nullptr) {
            // Compares the whole list, so a second call to the layer fails the case just as a
            // wrong one does.
            EXPECT_EQ(calls.mCalls, std::vector<std::string>{c.call});
        } else {
            EXPECT_TRUE(calls.mCalls.empty());
        }
        // The expected blit count hangs on the word "blitted" in the case's name, so renaming a
        // case can change what is checked. The case outside the clip must cause neither a layer
        // call nor a blit.
        EXPECT_EQ(display.mDriver->CallCount(Platform::DisplayCall::Blt) - blits,
                  std::string(c.name).find("blitted") != std::string::npos ? 1u : 0u);
    }
    // The recording layer ignores the images it is given, so this mark was set by the surface
    // image as it passed the draws on.
    EXPECT_TRUE(memorySource->mDrawn);
}

// With 3-D on, other surface images draw in memory, except the cursor
// areas, which the cursor thread keeps on their surfaces.
TEST(DDDraw3D, OtherImagesDrawInMemoryExceptTheCursorAreas) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    display.mDisplay->m_pD3DInterface = std::make_unique<RecordingLayer>();
    display.mDisplay->m_bIs3D = true;
    auto image = display.MakeImage(2, 1, {0xFF000000, 0xFF000000});
    // Gives the image a surface to lose; the draw below must drop it and go on in memory.
    ASSERT_TRUE(image->CreateSurface());
    auto source = GraphicsTest::MakeImage(1, 1, {0xFF112233});
    image->DrawImage(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White(), kNormal);
    EXPECT_EQ(image->m_pSurface, nullptr);
    // The written pixel equals the source exactly, and the second one keeps its old black.
    EXPECT_EQ(GraphicsTest::PixelsOf(*image), (std::vector<uint32_t>{0xFF112233, 0xFF000000}));

    DDImage& cursorArea = *display.mDisplay->m_pOldCursorAreaImage;
    // Starts the cursor area at 0, so the pixel checked below can only come from the draw.
    WindowedDisplay::FillRaw(cursorArea, 0);
    cursorArea.DrawImage(source.get(), 1, 0, Rect(0, 0, 1, 1), Color::White(), kNormal);
    // The surface is still there, in contrast to the ordinary image above, although the same 3-D
    // switch is on.
    ASSERT_NE(cursorArea.m_pSurface, nullptr);
    EXPECT_EQ(RawPixels(cursorArea)[1], 0xFF112233u);
}

// --- Lines. ---

TEST(DDDrawLine, AxisAlignedLinesAreFillsFromTheSmallerEnd) {
    WindowedDisplay display(Platform::PixelFormatRgb555);
    auto target = display.MakeTarget(12, 8, 0);
    // Given from right to left with fractions: the ends are cut to whole columns and ordered, 3 to
    // 10, with both included.
    target->DrawLine(10.7, 5, 3.2, 5, Color(255, 255, 255, 255), kNormal);
    target->DrawLine(1.5, 6.9, 1.2, 1.1, Color(255, 255, 255, 255), kNormal);  // x differs: a walked line
    // Equal x at both ends makes this a fill, from row 6 to row 7, although it is given from the
    // bottom up.
    target->DrawLine(0.5, 7.9, 0.5, 6.2, Color(255, 255, 255, 255), kNormal);
    Expected expected;
    for (int x = 3; x <= 10; ++x) {
        // A fill writes full white in RGB555, where the walked line below stays one step under it
        // in each channel.
        expected.push_back({{x, 5}, 0x7FFF});
    }
    for (int y = 1; y <= 6; ++y) {
        // 31 x 255 / 256 cuts to 30 in each of the three channels, and 30, 30, 30 packs to 0x7BDE.
        expected.push_back({{1, y}, 0x7BDE});  // a walked line scales the colour by 255/256
    }
    expected.push_back({{0, 6}, 0x7FFF});
    expected.push_back({{0, 7}, 0x7FFF});
    ExpectRaw(*target, expected, 0);
}

// The fraction of the start point moves the first step; additive lines on
// 32-bit surfaces start without it.
TEST(DDDrawLine, AdditiveLinesOn32BitSurfacesIgnoreTheStartFraction) {
    const Color color(255, 255, 255, 255);
    // The line climbs half a row per column. Starting from 0.5, y is 1.0 at x = 1 and 2.0 at x =
    // 3, so the steps come there.
    const Expected withFraction = {{{0, 0}, 0}, {{1, 1}, 0}, {{2, 1}, 0}, {{3, 2}, 0}, {{4, 2}, 0}};
    // Starting from 0, y is 0.5 at x = 1 and 1.0 at x = 2, so the steps come one column later. The
    // zeros in both lists are filled in per case.
    const Expected withoutFraction = {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 1}, 0}, {{3, 1}, 0}, {{4, 2}, 0}};
    struct Case {
        const Format* format;
        int mode;
        const Expected* walk;
        uint32_t value;
    };
    // The 32-bit additive case is the one with the other walk. Normal mode leaves 254 of 255 per
    // channel, or 30, 62 and 30 in RGB565 = 0xF7DE, while additive white on black reaches the full
    // value.
    const Case cases[] = {
        {&kXrgb, kNormal, &withFraction, 0x00FEFEFE},
        {&kXrgb, kAdditive, &withoutFraction, 0x00FFFFFF},
        {&k565, kNormal, &withFraction, 0xF7DE},
        {&k565, kAdditive, &withFraction, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format->mName << " mode " << c.mode);
        WindowedDisplay display(c.format->mFormat);
        auto target = display.MakeTarget(6, 4, 0);
        target->DrawLine(0, 0.5, 4, 2.5, color, c.mode);
        // A copy, because the values are written into it and the two walks are shared by several
        // cases.
        Expected expected = *c.walk;
        for (auto& entry : expected) {
            entry.second = c.value;
        }
        ExpectRaw(*target, expected, 0);
    }
}

// --- Clipping: rectangles, lines and spans reaching past the surface
// write exactly the part that lies on it. ---

TEST(DDDrawClip, DrawsPastTheEdgesWriteOnlyTheirPartOnTheSurface) {
    using Pixels = std::vector<std::pair<int, int>>;
    // Nine full bytes, matching the one row of nine that the middle span of the last case covers.
    const uint8_t fullCoverage[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    struct Case {
        const char* name;
        void (*draw)(DDImage&, Glim::MemoryImage&, const uint8_t*);
        Pixels changed;
    };
    const Case cases[] = {
        {"fill over the top-left corner",
         [](DDImage& target, Glim::MemoryImage&, const uint8_t*) {
             // From -3 and 5 long it ends at 1, so 2 x 2 pixels are left on the surface.
             target.FillRect(Rect(-3, -3, 5, 5), Color::White(), kNormal);
         },
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"image over the bottom-right corner",
         [](DDImage& target, Glim::MemoryImage& source, const uint8_t*) {
             // Placed at (3, 2) on the 5 x 4 target, the 4 x 3 image has two columns and two rows
             // left.
             target.DrawImage(&source, 3, 2, Rect(0, 0, 4, 3), Color::White(), kNormal);
         },
         {{3, 2}, {4, 2}, {3, 3}, {4, 3}}},
        {"mirrored image over the top-left corner",
         [](DDImage& target, Glim::MemoryImage& source, const uint8_t*) {
             // Four columns from -3 and three rows from -2 leave just the pixel at (0, 0).
             target.DrawImageMirrored(&source, -3, -2, Rect(0, 0, 4, 3), Color::White(), kNormal);
         },
         {{0, 0}}},
        {"line through the surface",
         [](DDImage& target, Glim::MemoryImage&, const uint8_t*) {
             // The walk must keep its slope when the part before the edge is skipped: the line
             // starts at (-4, -1) with half a row per column, so it enters at y = 1 for x = 0.
             target.DrawLine(-4, -1, 12, 7, Color::White(), kNormal);
         },
         {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}}},
        {"smoothed line whose last neighbour lies below the surface",
         [](DDImage& target, Glim::MemoryImage&, const uint8_t*) {
             // Even columns lie exactly on a row and odd ones split with the row below. At x = 4
             // the line is on row 3, the last one, so its neighbour on row 4 must be dropped.
             target.DrawLineAntialiased(-2, 0, 6, 4, Color::White(), kNormal);
         },
         {{0, 1}, {1, 1}, {1, 2}, {2, 2}, {3, 2}, {3, 3}, {4, 3}}},
        {"spans above, across and below",
         [](DDImage& target, Glim::MemoryImage&, const uint8_t* coverage) {
             // Spans 1 and 3 lie on rows -1 and 9 and are dropped whole. The coverage picture
             // starts at (-2, 3), so the middle span has to skip its first two bytes before it
             // reaches column 0.
             const Glim::Span spans[] = {{-1, 0, 5}, {3, -2, 9}, {9, 0, 5}};
             target.FillSpansWithCoverage(spans, 3, Color::White(), kNormal, coverage, -2, 3, 9, 0);
         },
         {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
    };
    // One 32-bit format and two 16-bit ones, each on a display of its own.
    for (const Format& format : {kXrgb, k565, k444}) {
        WindowedDisplay display(format.mFormat);
        auto source = GraphicsTest::MakeImage(4, 3, std::vector<uint32_t>(12, 0xFFFFFFFFu));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << format.mName << ": " << c.name);
            // A new black target for every case. White drawn on it gives a nonzero word, so "not
            // 0" means written.
            auto target = display.MakeTarget(5, 4, 0);
            c.draw(*target, *source, fullCoverage);
            const std::vector<uint32_t> raw = RawPixels(*target);
            ASSERT_EQ(raw.size(), 20u);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const bool expected =
                        std::find(c.changed.begin(), c.changed.end(), std::make_pair(x, y)) != c.changed.end();
                    // Compares whether a pixel was changed, not its value; the golden tests above
                    // check the values.
                    EXPECT_EQ(raw[static_cast<size_t>(y) * 5 + x] != 0, expected) << "at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// --- Where the text says the surface and the memory image agree: a white
// copy of opaque and transparent pixels onto an opaque 32-bit picture. ---

TEST(DDDrawCompare, OpaqueCopyMatchesTheMemoryImage) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    std::vector<uint32_t> pixels(48);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Every fifth pixel is transparent but keeps its colour bits, which must not show. The
        // largest product, 47 x 0x050A0F, still fits in 24 bits and so does not disturb the alpha
        // byte.
        pixels[i] = (i % 5 == 0 ? 0u : 0xFF000000u) | static_cast<uint32_t>(i * 0x050A0F);
    }
    auto source = GraphicsTest::MakeImage(8, 6, pixels);
    std::vector<uint32_t> background(100);
    for (size_t i = 0; i < background.size(); ++i) {
        // The product grows past 24 bits near the end, but the alpha byte is already full, so the
        // background stays opaque.
        background[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030201);
    }
    auto surface = display.MakeImage(10, 10, background);
    auto memory = GraphicsTest::MakeImage(10, 10, background);
    // Tells the memory image that it is opaque, as the surface is, so that both are drawn as the
    // same kind of target.
    memory->SetAlphaFlags(false, false);
    for (Glim::Image* target : {static_cast<Glim::Image*>(surface.get()), static_cast<Glim::Image*>(memory.get())}) {
        target->DrawImage(source.get(), 1, 2, Rect(0, 0, 8, 6), Color::White(), kNormal);
        // Cut at the top and the left, so that the visible part starts at source pixel (3, 2). It
        // overlaps the first draw in row 2, which also tests drawing over drawn pixels.
        target->DrawImage(source.get(), -2, -1, Rect(1, 1, 6, 4), Color::White(), kNormal);
    }
    // Without this the comparison could pass with both images drawn in memory by the same code.
    ASSERT_EQ(surface->mPixels, nullptr);  // drawn on the surface
    EXPECT_EQ(GraphicsTest::PixelsOf(*surface), GraphicsTest::PixelsOf(*memory));
}

}  // namespace
