// The surface image's draws that place the source other than one to one:
// golden pixels per pixel format for rotated and stretched draws, mirrored
// stretches, matrix and triangle draws through the rasteriser on every
// layout, clipping guard bands, and agreement with the memory image where
// both draw the same.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/ImageTestSupport.h"
#include "SurfaceTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"
#include "graphics/raster/TriRaster.h"

namespace DDImageTransformDrawCases {

using namespace SurfaceTest;
using Glim::Color;
using Glim::DDImage;
using Glim::Rect;

// Red 200, green 100 and blue 50 are all different and none is 0 or 255, so a blend that drops the
// background or mixes up channels gives a different number. The expected values below all rest on
// this colour.
constexpr uint32_t kDestArgb = 0xFFC86432;
constexpr int kNormal = 0;
constexpr int kAdditive = 1;
// Red is kept, green halved and blue removed, at alpha 200. In the tinted results blue therefore
// comes from the background alone: 50 * 55 / 255 gives 0x0B in a normal draw, and an additive draw
// leaves it at 0x32.
const Color kTint(255, 128, 0, 200);

using Expected = std::vector<std::pair<std::pair<int, int>, uint32_t>>;

// The parameter is an index, not a format: it selects the screen format from kFormats and the
// matching column of each PerFormat list. Both must keep the same order, or a format is checked
// against another one's numbers.
class DDTransformGolden : public testing::TestWithParam<size_t> {
protected:
    // Runs once before the first test of the suite, because the matrix and triangle draws go
    // through the rasteriser. The plain TESTs further down belong to other suites and call it
    // themselves.
    static void SetUpTestSuite() { Glim::TriRaster::InitFillers(); }

    const Platform::PixelFormat& PixelFormat() const { return kFormats[GetParam()].mFormat; }
    // In 32-bit layouts the unused top byte is set to 0xFF. Blended results are expected with 0x00
    // there, so the raw comparison also tells an untouched pixel from one that was written with
    // the same colour.
    uint32_t Dest() const {
        return RawOf(PixelFormat(), kDestArgb) | (PixelFormat().bitCount == 32 ? 0xFF000000u : 0u);
    }
    uint32_t Pick(const PerFormat& values) const { return values[GetParam()]; }
    std::unique_ptr<DDImage> Target(int32_t width, int32_t height) {
        return mDisplay.MakeTarget(width, height, Dest());
    }

    // This initialiser runs while the fixture is being constructed. It may call PixelFormat()
    // because gtest sets the parameter before it creates the fixture and the method reads no other
    // member.
    WindowedDisplay mDisplay{PixelFormat()};
};

// Turned by 0 at a whole-pixel position every sample falls on one texel with
// a weight of 254/256, and the spans leave out source columns 0 and W - 1
// and row H - 1. A draw at a float position on a whole pixel is the same.
TEST_P(DDTransformGolden, ZeroTurnAtAWholePixelSamplesOneTexel) {
    struct Case {
        const char* name;
        uint32_t texel;
        Color color;
        int mode;
        PerFormat expected;
    };
    // Worked for the red of the first row: 48 * 254 / 256 gives 47, the background adds 200 * 2 /
    // 256 = 1, and the result is 0x30. Additive takes 255/256 of that 47, which is 46, and 200 +
    // 46 = 0xF6. Column two is column one with red and blue exchanged, and column six relates to
    // column three in the same way, which helps when checking an edited number.
    const Case cases[] = {
        {"opaque", 0xFF3080C0, Color::White(), kNormal, {0x00307FBE, 0x00BE7F30, 0x2BF7, 0x15F7, 0x027B, 0xBBE5}},
        {"opaque tinted", 0xFF3080C0, kTint, kNormal, {0x0051470B, 0x000B4751, 0x4A21, 0x2501, 0x0440, 0x0A29}},
        {"opaque additive: 255/256 of the sample",
         0xFF3080C0,
         Color::White(),
         kAdditive,
         {0x00F6E2EF, 0x00EFE2F6, 0xEEFC, 0x775C, 0x0DCD, 0xE6FD}},
        {"opaque additive tinted",
         0xFF3080C0,
         kTint,
         kAdditive,
         {0x00EC9532, 0x003295EC, 0xE4A6, 0x7226, 0x0D83, 0x34BC}},
        {"half alpha", 0x80FF4020, Color::White(), kNormal, {0x00E25128, 0x002851E2, 0xDA64, 0x6D24, 0x0D41, 0x227B}},
        {"half alpha tinted", 0x80FF4020, kTint, kNormal, {0x00DC491E, 0x001E49DC, 0xDA43, 0x6D03, 0x0D31, 0x1A5B}},
        {"half alpha additive",
         0x80FF4020,
         Color::White(),
         kAdditive,
         {0x00FF8240, 0x004082FF, 0xFBE6, 0x7DC6, 0x0F63, 0x33FF}},
    };
    // One target serves all the cases, so it must be refilled before each draw; otherwise a blend
    // would start from the previous result.
    auto target = Target(8, 6);
    for (const Case& c : cases) {
        auto source = GraphicsTest::MakeFilled(4, 3, c.texel);
        // Both entry points are held to the same numbers, so a change to the sampling of one that
        // leaves the other behind fails here.
        for (const bool atFloat : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (atFloat ? ", at a float position" : ", turned by 0"));
            WindowedDisplay::FillRaw(*target, Dest());
            if (atFloat) {
                target->DrawImageAtFloat(source.get(), 2, 1, Rect(0, 0, 4, 3), Rect(0, 0, 8, 6), c.color, c.mode);
            } else {
                target->DrawImageRotated(source.get(), 2, 1, Rect(0, 0, 4, 3), Rect(0, 0, 8, 6), c.color, c.mode, 0, 0,
                                         0);
            }
            // Source columns 1..2 and rows 0..1 land at x 3..4, y 1..2.
            ExpectRaw(*target,
                      {{{3, 1}, Pick(c.expected)},
                       {{4, 1}, Pick(c.expected)},
                       {{3, 2}, Pick(c.expected)},
                       {{4, 2}, Pick(c.expected)}},
                      Dest());
        }
    }
}

// Source row: opaque, transparent, translucent (alpha 128), opaque.
const std::vector<uint32_t> kRow = {0xFF3080C0, 0x00FFFFFF, 0x80FF4020, 0xFF102030};

// The fast stretch samples the nearest native word; a source pixel of alpha
// 0 (also through a colour table) is skipped. Mirrored, each row is written
// from its right end.
TEST_P(DDTransformGolden, FastStretchSamplesTheNearestPixel) {
    struct Case {
        const char* name;
        Color color;
        int mode;
        PerFormat expected[4];  // per source pixel; the transparent one is skipped
    };
    // Nothing is lost to filter weights here: white additive red is 200 + 48 = 0xF8, against 0xF6
    // in the smoothed case. An opaque white draw copies the whole native word, so its top byte
    // stays 0xFF. The translucent one keeps its 0x80 there, with red 128 + 100 = 0xE4. Additive
    // sums stop at 0xFF. The empty entries stand for the transparent pixel and are not read.
    const Case cases[] = {
        {"white",
         Color::White(),
         kNormal,
         {{0xFF3080C0, 0xFFC08030, 0x3418, 0x1A18, 0x038C, 0xC406},
          {},
          {0x80E45229, 0x802952E4, 0xE285, 0x7145, 0x0E52, 0x2A9C},
          {0xFF102030, 0xFF302010, 0x1106, 0x0886, 0x0123, 0x3102}}},
        {"tinted",
         kTint,
         kNormal,
         {{0x0051470A, 0x000A4751, 0x5221, 0x2901, 0x0440, 0x0A2A},
          {},
          {0x00DD491E, 0x001E49DD, 0xDA43, 0x6D03, 0x0D41, 0x1A5B},
          {0x0038220A, 0x000A2238, 0x3901, 0x1C81, 0x0320, 0x0907}}},
        {"additive",
         Color::White(),
         kAdditive,
         {{0x00F8E4F2, 0x00F2E4F8, 0xFF3E, 0x7F9E, 0x0FEF, 0xF73F},
          {},
          {0x00FF8442, 0x004284FF, 0xFC28, 0x7E08, 0x0F84, 0x443F},
          {0x00D88462, 0x006284D8, 0xDC2C, 0x6E0C, 0x0D86, 0x643B}}},
        {"additive tinted",
         kTint,
         kAdditive,
         {{0x00ED9632, 0x003296ED, 0xECA6, 0x7646, 0x0E93, 0x34BD},
          {},
          {0x00FF7032, 0x003270FF, 0xFB86, 0x7DA6, 0x0F63, 0x339F},
          {0x00D47032, 0x003270D4, 0xD386, 0x69A6, 0x0C63, 0x339A}}},
    };
    auto source = GraphicsTest::MakeImage(4, 1, kRow);
    auto palettized = GraphicsTest::MakeImage(4, 1, kRow);
    // The second copy of the row goes through a colour table, so alpha 0 has to be recognised in
    // the table's entry. Both sources share one set of expected values.
    ASSERT_TRUE(palettized->MakePalettized());
    auto target = Target(10, 4);
    // Covers x 1..8 and y 1..2 of the 10 x 4 target, which leaves a border one pixel wide on every
    // side to show a write that runs over.
    const Rect dest(1, 1, 8, 2);  // each source pixel doubled both ways
    for (const Case& c : cases) {
        for (Glim::MemoryImage* from : {source.get(), palettized.get()}) {
            for (const bool mirrored : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << (from == palettized.get() ? ", palettized" : "")
                                                << (mirrored ? ", mirrored" : ""));
                WindowedDisplay::FillRaw(*target, Dest());
                if (mirrored) {
                    target->DrawImageStretchedMirrored(from, dest, Rect(0, 0, 4, 1), Rect(0, 0, 10, 4), c.color, c.mode,
                                                       true);
                } else {
                    target->DrawImageStretched(from, dest, Rect(0, 0, 4, 1), Rect(0, 0, 10, 4), c.color, c.mode, true);
                }
                Expected expected;
                for (int j = 0; j < 8; ++j) {
                    if (j / 2 == 1) {
                        continue;  // the transparent pixel
                    }
                    // Here j counts from the source's left end. Mirrored, j = 0 lands on x 8 and j
                    // = 7 on x 1, so the gap of the transparent pixel moves from x 3..4 to x 5..6.
                    const int x = mirrored ? 8 - j : 1 + j;
                    expected.push_back({{x, 1}, Pick(c.expected[j / 2])});
                    expected.push_back({{x, 2}, Pick(c.expected[j / 2])});
                }
                ExpectRaw(*target, expected, Dest());
            }
        }
    }
}

// Matrix and triangle draws reach the rasteriser with the surface's pixels;
// layouts it cannot write are drawn through an XRGB copy, so every layout
// shows the texture's colour in its own bits.
TEST_P(DDTransformGolden, MatrixAndTrianglesDrawTheTextureColourInEveryLayout) {
    const uint32_t texel = 0xFF3080C0;
    auto texture = GraphicsTest::MakeFilled(4, 4, texel);
    auto target = Target(16, 16);
    // The texture is one solid opaque colour drawn with white, so filtering and texture
    // coordinates can't alter the result; what is tested is where pixels land and how the colour
    // is packed.
    const uint32_t colour = RawOf(PixelFormat(), texel);

    Glim::Matrix3 matrix;
    matrix.Scale(2, 2);
    target->DrawImageTransformed(texture.get(), 8, 8, matrix, Rect(0, 0, 16, 16), Color::White(), kNormal,
                                 Rect(0, 0, 4, 4), false);
    std::vector<uint32_t> raw = RawPixels(*target);
    // The 4 x 4 source doubled and centred on (8, 8): pixels 4..11.
    EXPECT_EQ(raw[8 * 16 + 8] & 0xFFFFFFu, colour);
    // These are the first and last pixels of the doubled square. The mask leaves the top byte of
    // 32-bit layouts unchecked and changes nothing in a 16-bit value.
    EXPECT_EQ(raw[4 * 16 + 4] & 0xFFFFFFu, colour);
    EXPECT_EQ(raw[11 * 16 + 11] & 0xFFFFFFu, colour);
    // The background is compared without the mask, so even its top byte must be untouched. The
    // three points lie two pixels outside the square: before its first corner, past its last
    // corner, and to the right of its middle row.
    EXPECT_EQ(raw[2 * 16 + 2], Dest());
    EXPECT_EQ(raw[13 * 16 + 13], Dest());
    EXPECT_EQ(raw[8 * 16 + 13], Dest());

    // Refilled because the matrix draw has coloured x and y 4..11, which overlaps the area of both
    // triangles.
    WindowedDisplay::FillRaw(*target, Dest());
    // Each vertex is x, y, the texture position from 0 to 1, and a colour. With colour 0 the
    // texture is expected to show unchanged. The two right triangles fill opposite corners of the
    // target, with legs 8 pixels long.
    const Glim::TriVertexTriangle triangles[2] = {
        {{0, 0, 0, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 0, 1, 0}},
        {{16, 16, 1, 1, 0}, {8, 16, 0, 1, 0}, {16, 8, 1, 0, 0}},
    };
    target->DrawTexturedTriangles(texture.get(), triangles, 2, Rect(0, 0, 16, 16), Color::White(), kNormal, 0, 0,
                                  false);
    raw = RawPixels(*target);
    // (1, 1) is inside the first triangle because 1 + 1 is below 8, and (14, 14) is inside the
    // second because it is only 2 + 2 from the corner at (16, 16).
    EXPECT_EQ(raw[1 * 16 + 1] & 0xFFFFFFu, colour);
    EXPECT_EQ(raw[14 * 16 + 14] & 0xFFFFFFu, colour);
    // (2, 8) and (8, 2) have a coordinate sum of 10: past the first triangle's slanted edge at 8
    // and well short of the second's at 24.
    EXPECT_EQ(raw[8 * 16 + 2], Dest());
    EXPECT_EQ(raw[2 * 16 + 8], Dest());
}

// The end of Range is excluded, so the indices run from 0 to kFormatCount - 1. A format added to
// kFormats also needs its own value in every PerFormat list above.
INSTANTIATE_TEST_SUITE_P(DDTransformFormats, DDTransformGolden, testing::Range<size_t>(0, kFormatCount), FormatName);

TEST(DDTransformRotated, WhiteOverBlackComesOutAt253) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    auto target = display.MakeTarget(6, 5, 0);
    auto source = GraphicsTest::MakeFilled(4, 3, 0xFFFFFFFF);
    target->DrawImageAtFloat(source.get(), 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), Color::White(), kNormal);
    // Over black the background adds nothing, so the bare filter weight shows: 255 * 254 / 256 =
    // 253, or 0xFD. Source columns 1..2 and rows 0..1 land at x 2..3 and y 1..2.
    ExpectRaw(*target, {{{2, 1}, 0x00FDFDFD}, {{3, 1}, 0x00FDFDFD}, {{2, 2}, 0x00FDFDFD}, {{3, 2}, 0x00FDFDFD}}, 0);
}

TEST(DDTransformRotated, BoxOutsideTheClipDrawsNothingAndKeepsTheMemoryCopies) {
    WindowedDisplay display(Platform::PixelFormatRgb565);
    const std::vector<uint32_t> pixels(64, 0xFF204080u);
    auto target = display.MakeImage(8, 8, pixels);
    ASSERT_TRUE(target->CreateSurface());
    auto source = GraphicsTest::MakeFilled(4, 4, 0xFFFFFFFF);
    // The box turns about (7, 7), and its corners are about 2.83 from there, so no angle brings it
    // below 4.17. The clip ends at 3, so the two can't meet.
    target->DrawImageRotated(source.get(), 5, 5, Rect(0, 0, 4, 4), Rect(0, 0, 3, 3), Color::White(), kNormal, 0.3, 2,
                             2);
    // A draw that reaches the surface drops the memory pixels, as the comparison test at the end
    // relies on. Their presence here shows that the draw gave up before preparing the surface for
    // writing.
    ASSERT_NE(target->mPixels, nullptr);
    EXPECT_EQ(GraphicsTest::PixelsOf(*target), pixels);
}

// A surface image as the source of a fast white stretch is stretched by the
// blitter; at whole ratios it picks the pixels the software stretch picks.
TEST(DDTransformStretch, SurfaceSourceIsStretchedByTheBlitter) {
    WindowedDisplay display(Platform::PixelFormatRgb565);
    // The second pixel is transparent, so the blitter has to stretch and leave out keyed pixels in
    // the same call.
    const std::vector<uint32_t> pixels = {0xFF3080C0, 0x00000000, 0xFF102030, 0xFFF0E0D0};
    auto surfaceSource = display.MakeImage(2, 2, pixels);
    ASSERT_TRUE(surfaceSource->CreateSurface());
    auto memorySource = GraphicsTest::MakeImage(2, 2, pixels);
    auto blitted = display.MakeTarget(8, 8, 0x1234);
    auto drawn = display.MakeTarget(8, 8, 0x1234);
    const uint32_t blits = display.mDriver->CallCount(Platform::DisplayCall::Blt);
    blitted->DrawImageStretched(surfaceSource.get(), Rect(1, 2, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8),
                                Color::White(), kNormal, true);
    // Equal pixels alone would not show which route was taken. The count does: exactly one blit
    // for the whole stretch, with no extra blit for a copy.
    EXPECT_EQ(display.mDriver->CallCount(Platform::DisplayCall::Blt), blits + 1);
    drawn->DrawImageStretched(memorySource.get(), Rect(1, 2, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), Color::White(),
                              kNormal, true);
    EXPECT_EQ(RawPixels(*blitted), RawPixels(*drawn));
    EXPECT_EQ(blitted->mPixels, nullptr);
}

// --- Smoothed stretches at the source's own size: a clip only cuts the
// draw, it never changes a pixel inside. Cut from every side and corner by
// 1 to 15 pixels, against the same draw unclipped. ---

TEST(DDTransformStretch, OwnSizeSmoothDrawCutByTheClipKeepsItsPixels) {
    // The 16-pixel source at 12 covers 12..27 of 40, so 12 pixels of background remain on each
    // side.
    constexpr int32_t kSize = 40;
    constexpr int32_t kAt = 12;
    constexpr int32_t kSource = 16;
    std::vector<uint32_t> texels(kSource * kSource);
    for (size_t i = 0; i < texels.size(); ++i) {
        // Every seventh texel is fully transparent and the others run from alpha 48 to 255, so a
        // sample taken one texel off at a cut edge changes the result visibly.
        const uint32_t alpha = i % 7 == 0 ? 0x00u : static_cast<uint32_t>(0x30 + (i * 37) % 0xD0);
        // The sum outgrows 24 bits for the later texels; the mask keeps the carry out of the
        // alpha.
        texels[i] = (alpha << 24) | static_cast<uint32_t>((0x1F2E3D + i * 0x050709) & 0xFFFFFF);
    }
    auto source = GraphicsTest::MakeImage(kSource, kSource, texels);
    const Rect dest(kAt, kAt, kSource, kSource);
    const Rect all(0, 0, kSize, kSize);
    std::vector<Rect> clips;
    for (int32_t cut = 1; cut < kSource; ++cut) {
        // The width and height are not shortened to fit, so this clip runs past the target's right
        // edge. That cuts nothing more, as the draw itself ends at x 28.
        clips.emplace_back(kAt + cut, 0, kSize, kSize);                     // left
        clips.emplace_back(0, 0, kAt + kSource - cut, kSize);               // right
        clips.emplace_back(0, kAt + cut, kSize, kSize);                     // top
        clips.emplace_back(0, 0, kSize, kAt + kSource - cut);               // bottom
        // Cuts the left side by cut and the top by 16 - cut. With cut = 3 the part left to draw is
        // x 15..27 and y 25..27.
        clips.emplace_back(kAt + cut, kAt + kSource - cut, kSize, kSize);   // bottom left
        // Keeps the first cut columns and cuts the bottom by cut. With cut = 3 that is x 12..14
        // and y 12..24.
        clips.emplace_back(0, 0, kAt + cut, kAt + kSource - cut);           // top right
    }
    for (const Format& format : {kXrgb, k565, k444}) {
        WindowedDisplay display(format.mFormat);
        const uint32_t background = RawOf(format.mFormat, 0xFF5A7A3A);
        for (const auto& [color, mode] : {std::pair{Color::White(), kNormal}, std::pair{kTint, kAdditive}}) {
            auto whole = display.MakeTarget(kSize, kSize, background);
            whole->DrawImageStretched(source.get(), dest, Rect(0, 0, kSource, kSource), all, color, mode, false);
            // The unclipped draw is the reference, so no golden numbers are needed and the test
            // holds whatever filter the smooth stretch uses.
            const std::vector<uint32_t> expected = RawPixels(*whole);
            for (const Rect& clip : clips) {
                // A new target for each clip, because both modes blend with what is already there
                // and a second draw would add to the first.
                auto cut = display.MakeTarget(kSize, kSize, background);
                cut->DrawImageStretched(source.get(), dest, Rect(0, 0, kSource, kSource), clip, color, mode, false);
                const std::vector<uint32_t> raw = RawPixels(*cut);
                for (int32_t y = 0; y < kSize; ++y) {
                    for (int32_t x = 0; x < kSize; ++x) {
                        const bool inside = x >= clip.mX && x < clip.mX + clip.mWidth && y >= clip.mY &&
                                            y < clip.mY + clip.mHeight;
                        const size_t at = static_cast<size_t>(y) * kSize + static_cast<size_t>(x);
                        // An assertion that ends the test at the first difference: there are 90
                        // clips of 1600 pixels for each format and colour, and one wrong edge
                        // would otherwise flood the output.
                        ASSERT_EQ(raw[at], inside ? expected[at] : background)
                            << format.mName << " mode " << mode << ", clip " << clip.mX << "," << clip.mY << " "
                            << clip.mWidth << "x" << clip.mHeight << " at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

// --- Clipping guard bands: every clip-taking draw aimed past all four sides
// of a clip that leaves a border of untouched pixels. ---

TEST(DDTransformClip, ClippedDrawsNeverTouchTheGuardBand) {
    Glim::TriRaster::InitFillers();
    constexpr int kSize = 14;
    constexpr int kBorder = 3;
    // The clip is 8 x 8 at (3, 3), so pixels 3..10 may change and a band of three pixels all round
    // must not.
    const Rect clip(kBorder, kBorder, kSize - 2 * kBorder, kSize - 2 * kBorder);
    std::vector<uint32_t> texels(25);
    for (size_t i = 0; i < texels.size(); ++i) {
        // Every third texel is translucent and the rest are opaque, so blended and fully covering
        // pixels are both tried against the clip.
        texels[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | static_cast<uint32_t>(0x203040 + i * 0x0A0B0C);
    }
    auto source = GraphicsTest::MakeImage(5, 5, texels);
    // Large enough to cover the entire 14 x 14 target: the far edge lies at x + y = 35, beyond the
    // target's corner at 28. Only the clip can keep this draw off the guard band.
    const Glim::TriVertexTriangle triangle = {{-20, -20, 0, 0, 0}, {40, -5, 1, 0, 0xFF00FF00}, {-5, 40, 0, 1, 0}};
    Glim::Matrix3 turned;
    turned.Rotate(0.7f);
    // Scaled by 4, the 5 x 5 source becomes 20 x 20, which is larger than the target.
    turned.Scale(4, 4);
    for (const Format& format : {kXrgb, k565, k444}) {
        WindowedDisplay display(format.mFormat);
        const uint32_t guard = RawOf(format.mFormat, 0xFF5A5A5A);
        // All draws for a format share one target. A stray write from an earlier draw could only
        // be hidden by a later stray write, so a single read at the end is enough.
        auto target = display.MakeTarget(kSize, kSize, guard);
        for (float at : {-6.5f, 4.0f, 11.5f}) {
            for (int mode : {kNormal, kAdditive}) {
                target->DrawImageRotated(source.get(), at, at, Rect(0, 0, 5, 5), clip, Color::White(), mode, 0.4, 2, 2);
                target->DrawImageRotated(source.get(), at, -at, Rect(0, 0, 5, 5), clip, kTint, mode, 2.9, 1, 3);
                // The casts cut towards zero. At -6.5 the box covers x -6..5 and y 6..14, crossing
                // the clip's left and bottom edges; at 4 it covers x 4..15 and y -4..4, crossing
                // the right and top. At 11.5 it starts at x 11, just outside the clip.
                const Rect dest(static_cast<int32_t>(at), static_cast<int32_t>(-at), 12, 9);
                target->DrawImageStretched(source.get(), dest, Rect(0, 0, 5, 5), clip, Color::White(), mode, true);
                target->DrawImageStretched(source.get(), dest, Rect(0, 0, 5, 5), clip, Color::White(), mode, false);
                target->DrawImageStretchedMirrored(source.get(), dest, Rect(1, 0, 4, 5), clip, kTint, mode, true);
            }
            target->DrawImageTransformed(source.get(), at, at, turned, clip, Color::White(), kNormal, Rect(0, 0, 5, 5),
                                         true);
            target->DrawTexturedTriangles(source.get(), &triangle, 1, clip, Color::White(), kNormal, at, 0, true);
        }
        const std::vector<uint32_t> raw = RawPixels(*target);
        int changedInside = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool inside = x >= kBorder && x < kSize - kBorder && y >= kBorder && y < kSize - kBorder;
                if (!inside) {
                    EXPECT_EQ(raw[static_cast<size_t>(y) * kSize + x], guard)
                        << format.mName << " at (" << x << ", " << y << ")";
                } else if (raw[static_cast<size_t>(y) * kSize + x] != guard) {
                    ++changedInside;
                }
            }
        }
        // Without this the test would also pass if every draw were rejected and nothing was
        // written at all.
        EXPECT_GT(changedInside, 0) << format.mName;
    }
}

// --- Where the text says the surface and the memory image agree, on an
// opaque 32-bit picture: the white rotated draw over black (turned so that
// the vertical step is not negative), the smooth enlargement of an opaque
// source, and the rasteriser's matrix and triangle draws. ---

TEST(DDTransformCompare, SurfaceAndMemoryImageAgree) {
    Glim::TriRaster::InitFillers();
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    std::vector<uint32_t> pixels(48);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The test for 7 comes first, so a texel such as 35, a multiple of both 7 and 5, is
        // transparent and not translucent.
        const uint32_t alpha = i % 7 == 0 ? 0x00u : (i % 5 == 0 ? 0x90u : 0xFFu);
        pixels[i] = (alpha << 24) | static_cast<uint32_t>(0x102030 + i * 0x040B05);
    }
    auto translucent = GraphicsTest::MakeImage(8, 6, pixels);
    // The opaque source is the same picture with alpha forced to 255, so colours that were hidden
    // under alpha 0 become visible in it.
    for (uint32_t& pixel : pixels) {
        pixel |= 0xFF000000u;
    }
    auto opaque = GraphicsTest::MakeImage(8, 6, pixels);
    Glim::Matrix3 matrix;
    matrix.Rotate(0.6f);
    matrix.Scale(1.5f, 2.25f);
    const Glim::TriVertexTriangle triangle = {
        {1.5f, 2.0f, 0.1f, 0.0f, 0}, {20.0f, 4.5f, 1.0f, 0.2f, 0}, {6.0f, 19.0f, 0.3f, 1.0f, 0}};
    const Rect all(0, 0, 24, 20);
    struct Case {
        std::string name;
        bool blackBackground;
        // Takes the base class, so one lambda performs the identical call on the surface image and
        // on the memory image.
        std::function<void(Glim::Image&)> draw;
    };
    std::vector<Case> cases;
    // Every angle lies between 0 and pi, where the sine is not negative. An angle outside that
    // range would leave the conditions under which the two are said to agree.
    for (double angle : {0.0, 0.3, 1.2, 2.5}) {
        // The angle is captured by value because the loop variable is gone when the case runs. The
        // sources, matrix and clip are captured by reference and live until the test ends.
        cases.push_back({"turned by " + std::to_string(angle), true, [&, angle](Glim::Image& target) {
                             target.DrawImageRotated(translucent.get(), 6.25f, 3.5f, Rect(0, 0, 8, 6), all,
                                                     Color::White(), kNormal, angle, 4, 3);
                         }});
    }
    cases.push_back({"at a float position", true, [&](Glim::Image& target) {
                         target.DrawImageAtFloat(translucent.get(), 3.75f, 9.5f, Rect(1, 1, 7, 5), Rect(2, 1, 20, 17),
                                                 Color::White(), kNormal);
                     }});
    // Neither ratio of the first stretch is whole (6 to 21 and 5 to 13), and it starts at x -3, so
    // clipping on the left is included. The second overlaps it and is drawn on top.
    cases.push_back({"smooth enlargement", false, [&](Glim::Image& target) {
                         target.DrawImageStretched(opaque.get(), Rect(-3, 2, 21, 13), Rect(1, 0, 6, 5), all,
                                                   Color::White(), kNormal, false);
                         target.DrawImageStretched(opaque.get(), Rect(10, 9, 13, 10), Rect(0, 0, 8, 6), all,
                                                   Color::White(), kNormal, false);
                     }});
    cases.push_back({"matrix and triangles", false, [&](Glim::Image& target) {
                         target.DrawImageTransformed(translucent.get(), 12, 10, matrix, Rect(1, 1, 22, 18), kTint,
                                                     kNormal, Rect(0, 0, 8, 6), true);
                         target.DrawTexturedTriangles(opaque.get(), &triangle, 1, all, Color::White(), kNormal, 0.5f, 0,
                                                      false);
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> background(24 * 20, 0xFF000000u);
        if (!c.blackBackground) {
            for (size_t i = 0; i < background.size(); ++i) {
                // The later products carry past 24 bits, but the carry falls into alpha bits that
                // are already set, so the background stays opaque.
                background[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
            }
        }
        auto surface = display.MakeImage(24, 20, background);
        auto memory = GraphicsTest::MakeImage(24, 20, background);
        memory->SetAlphaFlags(false, false);
        c.draw(*surface);
        c.draw(*memory);
        // If the draw had gone to the memory pixels instead, the comparison below would set the
        // memory code against itself and prove nothing.
        ASSERT_EQ(surface->mPixels, nullptr);  // drawn on the surface
        // Shows that the draw changed something; two untouched backgrounds would also be equal.
        EXPECT_NE(GraphicsTest::PixelsOf(*memory), background);
        // Reading the surface back gives alpha 255 and, in this 32-bit format, all colour bits, so
        // the match must be exact.
        EXPECT_EQ(GraphicsTest::PixelsOf(*surface), GraphicsTest::PixelsOf(*memory));
    }
}

}  // namespace
