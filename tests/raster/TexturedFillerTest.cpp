// Golden pixels of the textured fillers: one pixel drawn with known texels,
// tint, vertex colour and destination, compared bit for bit.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/raster/Texel.h"
#include "graphics/raster/TriRaster.h"

namespace TexturedFillerCases {

using namespace Glim::TriRaster;
using RasterTest::Canvas;
using RasterTest::SinglePixel;

// As a vertex colour this is the neutral choice but not a lossless one: in entry 22 a tint channel
// of 128 becomes 128 * 255 >> 8 = 127, and a white texel times that gives 126, the 0x7E the case
// expects.
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The channels run alpha, red, green, blue, as {255, 255, 0, 128} over texel FF8040 giving FE0020
// shows. A full channel still costs a step in a tinted entry, since 255 * 255 >> 8 is 254, so
// white comes out as 0xFE.
constexpr Tint kNoTint{255, 255, 255, 255};

// The cases fill this aggregate by position, so the field order is part of every table below.
// Swapping two fields of the same type, such as u and v or destination and expected, would still
// compile and silently change what each case means.
struct PixelCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and made of
    // characters GoogleTest accepts in a name. Separate suites may share one, as PlainSetsTopByte
    // does.
    std::string name;
    // Index into Fillers, 32 entries to a destination format. Within the textured modes from 16
    // up, 1 adds bilinear filtering, 2 the tint, 4 the vertex colour and 8 blending: entry 27 is
    // 16 + 8 + 2 + 1, a blended, tinted, bilinear filler.
    int entry;
    std::vector<uint32_t> texels;  // 1 x 1, or 4 x 4 when 16 texels
    // Texture positions are 16.16 fixed point in texels. 0x8000 is the centre of texel 0, 0x18000
    // that of texel 1, 0x20000 the border between texels 1 and 2, and 0x10000 already lies outside
    // a 1 x 1 texture.
    int32_t u;
    int32_t v;
    Tint tint;
    // Matters to the entries with 4 in their mode; the cases for other entries pass white.
    uint32_t vertexColour;
    // Fills the whole canvas, so it is both the pixel blended over and the value the uncovered
    // neighbour must keep.
    uint32_t destination;
    // Products are cut off rather than rounded to nearest, so results often sit a step below the
    // ideal. With tint channels of 255, texel 0x102030 becomes 0x0F1F2F: 0x10 * 255 >> 8 is 15.
    uint32_t expected;
};

// The braces make a list of one element; parentheses would take the texel as the vector's size.
std::vector<uint32_t> Texel(uint32_t texel) { return {texel}; }

// Here the parentheses matter: braces would build two elements, 16 and the texel. As all texels
// are equal, a bilinear result that differs from the texel comes from the weights, the border or
// the later tint, not from which neighbours were read.
std::vector<uint32_t> Grid(uint32_t texel) { return std::vector<uint32_t>(16, texel); }

// Shows that the bilinear filter finds its right neighbour by index. At u = 0x40000 the sample
// lies halfway between texel 3 and the one after it, which is texel 4, the start of row 1. Half
// white and half black gives 0x7E; a filter that stayed in row 0 would find only white.
std::vector<uint32_t> WhiteGridWithBlackRowStart()
{
    std::vector<uint32_t> texels = Grid(kWhite);
    texels[4] = 0xFF000000;
    return texels;
}

// Shows that a sample at the centre of texel 0 takes nothing from its neighbours: red from any of
// them would appear in the result. The expected 0xFF00FD00 has none, and its green is 255 * 254 >>
// 8 = 253.
std::vector<uint32_t> GreenCornerGrid()
{
    std::vector<uint32_t> texels = Grid(0xFFFF0000);
    texels[0] = 0xFF00FF00;
    return texels;
}

// Runs one case through the table: wraps the texels as a texture, prepares a canvas filled with
// the destination, calls the chosen filler and returns pixel (0, 0) for the caller to compare.
// InitFillers must have run first. The checks in here are EXPECT because ASSERT cannot be used in
// a function that returns a value.
uint32_t DrawOnePixel(const PixelCase& c)
{
    // The texel count alone decides the shape: 16 texels make 4 x 4, and a single one makes 1 x 1.
    // Any other count would become a column one texel wide.
    const int width = c.texels.size() == 16 ? 4 : 1;
    const TextureInfo texture = MakeTextureInfo(c.texels.data(), width, static_cast<int32_t>(c.texels.size()) / width);
    // One pixel larger each way than the area drawn, so that a span running too far right lands on
    // a pixel that can be checked.
    Canvas canvas(2, 2, c.destination);
    SinglePixel pixel(c.u, c.v, c.vertexColour);
    Fillers[c.entry](pixel.records, canvas.Pixels(), canvas.PitchBytes(), &texture, &c.tint);
    EXPECT_TRUE(canvas.GuardIntact());
    EXPECT_EQ(canvas.At(1, 0), c.destination) << "only pixel (0, 0) is covered";
    return canvas.At(0, 0);
}

class TexturedFillerTest : public testing::TestWithParam<PixelCase> {
protected:
    // GoogleTest calls this once before the first test of each instantiated suite, so the table is
    // filled before any case indexes it.
    static void SetUpTestSuite() { InitFillers(); }
};

// One body serves all four suites below; a new golden value needs only another PixelCase in the
// suite for its entry.
TEST_P(TexturedFillerTest, WritesGoldenPixel)
{
    const PixelCase& c = GetParam();
    EXPECT_EQ(DrawOnePixel(c), c.expected) << std::hex << "expected 0x" << c.expected;
}

std::string CaseName(const testing::TestParamInfo<PixelCase>& info) { return info.param.name; }

// Entries 16-23: 32-bit ARGB destination, opaque modes.
INSTANTIATE_TEST_SUITE_P(
    ArgbOpaque, TexturedFillerTest,
    testing::Values(
        PixelCase{"PlainSetsTopByte", 16, Texel(0x00123456), 0, 0, kNoTint, kWhite, 0x11223344, 0xFF123456},
        PixelCase{"PlainOutsideTextureIsOpaqueBlack", 16, Texel(kWhite), 0x10000, 0, kNoTint, kWhite, 0x11223344,
                  0xFF000000},
        PixelCase{"TintIgnoresTexelAlpha", 18, Texel(0x80FF8040), 0, 0, {255, 255, 0, 128}, kWhite, 0, 0xFFFE0020},
        PixelCase{"TintOpaqueTexelSameResult", 18, Texel(0xFFFF8040), 0, 0, {255, 255, 0, 128}, kWhite, 0,
                  0xFFFE0020},
        PixelCase{"TintAlpha241StoresWithoutReading", 18, Texel(0xFF102030), 0, 0, {241, 255, 255, 255}, kWhite,
                  0x12345678, 0xFF0F1F2F},
        PixelCase{"TintAlpha240OverOpaqueBlack", 18, Texel(kWhite), 0, 0, {240, 255, 255, 255}, kWhite, 0xFF000000,
                  0xFFEDEDED},
        PixelCase{"TintAlpha240OverNothing", 18, Texel(kWhite), 0, 0, {240, 255, 255, 255}, kWhite, 0x00000000,
                  0xEEFDFDFD},
        PixelCase{"TintAlpha128OverHalfAlpha", 18, Texel(0xFF102030), 0, 0, {128, 255, 255, 255}, kWhite,
                  0x80445566, 0xBF203040},
        PixelCase{"TintAlpha0KeepsColourLosesAlphaStep", 18, Texel(0xFF102030), 0, 0, {0, 255, 255, 255}, kWhite,
                  0x80445566, 0x7F445466},
        PixelCase{"TintAlpha0OverNothingLeavesPixel", 18, Texel(kWhite), 0, 0, {0, 255, 255, 255}, kWhite,
                  0x00123456, 0x00123456},
        PixelCase{"VertexGreyHalvesWhite", 20, Texel(kWhite), 0, 0, kNoTint, 0xFF808080, 0, 0xFF7F7F7F},
        PixelCase{"VertexHalfAlphaOverNothing", 20, Texel(kWhite), 0, 0, kNoTint, 0x80FFFFFF, 0, 0x7EFDFDFD},
        PixelCase{"TintTimesVertexAppliedOnce", 22, Texel(kWhite), 0, 0, {255, 128, 128, 128}, kWhite, 0,
                  0xFF7E7E7E},
        PixelCase{"BilinearTexelCentreWeighs254", 17, GreenCornerGrid(), 0x8000, 0x8000, kNoTint, kWhite, 0,
                  0xFF00FD00},
        PixelCase{"BilinearTintScalesByAlphaWhenOpaque", 19, Grid(0xFFC8C8C8), 0x8000, 0x8000, {255, 255, 255, 255},
                  kWhite, 0, 0xFFC4C4C4}),
    CaseName);

// Entries 24-31: 32-bit ARGB destination, blended modes.
INSTANTIATE_TEST_SUITE_P(
    ArgbBlend, TexturedFillerTest,
    testing::Values(
        PixelCase{"Alpha8LeavesPixel", 24, Texel(0x08FFFFFF), 0, 0, kNoTint, kWhite, 0x12345678, 0x12345678},
        PixelCase{"Alpha9OverNothing", 24, Texel(0x09FFFFFF), 0, 0, kNoTint, kWhite, 0, 0x08E3E3E3},
        PixelCase{"Alpha9OverOpaqueBlack", 24, Texel(0x09FFFFFF), 0, 0, kNoTint, kWhite, 0xFF000000, 0xFF080808},
        PixelCase{"HalfWhiteOverOpaqueBlack", 24, Texel(0x80FFFFFF), 0, 0, kNoTint, kWhite, 0xFF000000, 0xFF7F7F7F},
        PixelCase{"HalfWhiteOverHalfBlack", 24, Texel(0x80FFFFFF), 0, 0, kNoTint, kWhite, 0x80000000, 0xBFA9A9A9},
        PixelCase{"HalfRedOverNothing", 24, Texel(0x80FF0000), 0, 0, kNoTint, kWhite, 0, 0x7FFE0000},
        PixelCase{"HalfBlackOverHalfWhite", 24, Texel(0x80000000), 0, 0, kNoTint, kWhite, 0x80FFFFFF, 0xBF545454},
        PixelCase{"Alpha239OverNothing", 24, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, 0, 0xEEFEFEFE},
        PixelCase{"Alpha239OverWhite", 24, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, kWhite, 0xFFFEFEFE},
        PixelCase{"Alpha240Stores", 24, Texel(0xF0C86432), 0, 0, kNoTint, kWhite, 0x12345678, 0xFFC86432},
        PixelCase{"OutsideTextureLeavesPixel", 24, Texel(kWhite), 0, 0x10000, kNoTint, kWhite, 0x12345678,
                  0x12345678},
        PixelCase{"HalfRedTint", 26, Texel(kWhite), 0, 0, {128, 255, 0, 0}, kWhite, kWhite, 0xFFFD7F7F},
        PixelCase{"TintAlpha0StillComposites", 26, Texel(kWhite), 0, 0, {0, 255, 255, 255}, kWhite, kWhite,
                  0xFEFEFEFE},
        PixelCase{"TintAlpha0OverNothingLeavesPixel", 26, Texel(kWhite), 0, 0, {0, 255, 255, 255}, kWhite,
                  0x00123456, 0x00123456},
        PixelCase{"VertexAlpha0StillComposites", 28, Texel(kWhite), 0, 0, kNoTint, 0x00FFFFFF, 0x80FFFFFF,
                  0x7FFEFEFE},
        PixelCase{"TintTimesVertexOverBlack", 30, Texel(kWhite), 0, 0, {128, 255, 255, 255}, kWhite, 0xFF000000,
                  0xFF7C7C7C},
        PixelCase{"TintTimesVertexOverNothing", 30, Texel(kWhite), 0, 0, {128, 255, 255, 255}, kWhite, 0,
                  0x7DFBFBFB},
        PixelCase{"BilinearTexelCentre", 25, Grid(kWhite), 0x18000, 0x18000, kNoTint, kWhite, 0, 0xFFFDFDFD},
        PixelCase{"BilinearFourTexelsMeet", 25, Grid(kWhite), 0x20000, 0x20000, kNoTint, kWhite, 0, 0xFFFBFBFB},
        PixelCase{"BilinearFirstTexelAlone", 25, GreenCornerGrid(), 0x8000, 0x8000, kNoTint, kWhite, 0,
                  0xFF00FD00},
        PixelCase{"BilinearTopBorderOverNothing", 25, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite, 0,
                  0xBEFEFEFE},
        PixelCase{"BilinearTopBorderOverBlack", 25, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite, 0xFF000000,
                  0xFFBEBEBE},
        PixelCase{"BilinearTopBorderOverWhite", 25, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite, kWhite,
                  0xFFFEFEFE},
        PixelCase{"BilinearRightEdgeReadsNextRow", 25, WhiteGridWithBlackRowStart(), 0x40000, 0x8000, kNoTint,
                  kWhite, 0, 0xFF7E7E7E},
        PixelCase{"BilinearTintOverBlack", 27, Grid(kWhite), 0x18000, 0x18000, {128, 255, 255, 255}, kWhite,
                  0xFF000000, 0xFF7E7E7E},
        PixelCase{"BilinearTintOverNothing", 27, Grid(kWhite), 0x18000, 0x18000, {128, 255, 255, 255}, kWhite, 0,
                  0x7EFDFDFD},
        // Rounding lifts the premultiplied colour to the level: the quotient
        // 256 is held at white instead of wrapping to black.
        PixelCase{"BilinearQuotient256HeldAtWhite", 27, Grid(0x27FFFFFF), 0x18000, 0x18000, {121, 255, 255, 255},
                  kWhite, 0, 0x10FFFFFF}),
    CaseName);

// Entries 48-55: 32-bit destination without alpha, opaque modes.
INSTANTIATE_TEST_SUITE_P(
    Rgb32Opaque, TexturedFillerTest,
    testing::Values(
        PixelCase{"PlainSetsTopByte", 48, Texel(0x00123456), 0, 0, kNoTint, kWhite, 0x11223344, 0xFF123456},
        PixelCase{"TintAlpha240OverBlack", 50, Texel(kWhite), 0, 0, {240, 255, 255, 255}, kWhite, 0x00000000,
                  0xFFEDEDED},
        PixelCase{"TintAlpha241IgnoresPixel", 50, Texel(kWhite), 0, 0, {241, 255, 255, 255}, kWhite, 0x12345678,
                  0xFFFEFEFE},
        PixelCase{"TintAlpha0ScalesPixel", 50, Texel(kWhite), 0, 0, {0, 255, 255, 255}, kWhite, 0x00FFFFFF,
                  0xFFFEFEFE},
        PixelCase{"TintIgnoresTexelAlpha", 50, Texel(0x80FF8040), 0, 0, {255, 255, 0, 128}, kWhite, 0, 0xFFFE0020},
        PixelCase{"OutsideTextureOpaqueIsBlack", 50, Texel(kWhite), 0x10000, 0, {255, 255, 255, 255}, kWhite,
                  0x00FFFFFF, 0xFF000000},
        PixelCase{"OutsideTextureMixesScaledPixel", 50, Texel(kWhite), 0x10000, 0, {128, 255, 255, 255}, kWhite,
                  0x00FFFFFF, 0xFF7F7F7F},
        PixelCase{"VertexHalfAlphaOverBlack", 52, Texel(kWhite), 0, 0, kNoTint, 0x80FFFFFF, 0x00000000,
                  0xFF7E7E7E},
        PixelCase{"VertexHalfAlphaOverWhite", 52, Texel(kWhite), 0, 0, kNoTint, 0x80FFFFFF, 0x00FFFFFF,
                  0xFFFDFDFD},
        PixelCase{"TintTimesVertexAppliedOnce", 54, Texel(kWhite), 0, 0, {255, 128, 128, 128}, kWhite, 0,
                  0xFF7E7E7E},
        PixelCase{"BilinearTintScalesByAlphaWhenOpaque", 51, Grid(0xFFC8C8C8), 0x8000, 0x8000, {255, 255, 255, 255},
                  kWhite, 0, 0xFFC4C4C4}),
    CaseName);

// Entries 56-63: 32-bit destination without alpha, blended modes.
INSTANTIATE_TEST_SUITE_P(
    Rgb32Blend, TexturedFillerTest,
    testing::Values(
        PixelCase{"Alpha8LeavesPixel", 56, Texel(0x08FFFFFF), 0, 0, kNoTint, kWhite, 0x00123456, 0x00123456},
        PixelCase{"Alpha9OverBlack", 56, Texel(0x09FFFFFF), 0, 0, kNoTint, kWhite, 0, 0xFF080808},
        PixelCase{"HalfRedOverWhite", 56, Texel(0x80FF0000), 0, 0, kNoTint, kWhite, kWhite, 0xFFFD7E7E},
        PixelCase{"HalfBlackIgnoresTopByte", 56, Texel(0x80000000), 0, 0, kNoTint, kWhite, 0x00808080, 0xFF3F3F3F},
        PixelCase{"Alpha239OverBlack", 56, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, 0, 0xFFEEEEEE},
        PixelCase{"Alpha239OverWhite", 56, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, kWhite, 0xFFFDFDFD},
        PixelCase{"Alpha240Stores", 56, Texel(0xF0FFFFFF), 0, 0, kNoTint, kWhite, 0x12345678, 0xFFFFFFFF},
        PixelCase{"OutsideTextureLeavesPixel", 56, Texel(kWhite), 0x10000, 0, kNoTint, kWhite, 0x00123456,
                  0x00123456},
        PixelCase{"HalfRedTint", 58, Texel(kWhite), 0, 0, {128, 255, 0, 0}, kWhite, kWhite, 0xFFFD7F7F},
        PixelCase{"ModulatedAlpha0DarkensOneStep", 58, Texel(0x09FFFFFF), 0, 0, {20, 255, 255, 255}, kWhite, kWhite,
                  0xFFFEFEFE},
        PixelCase{"VertexAlpha0DarkensOneStep", 60, Texel(kWhite), 0, 0, kNoTint, 0x00FFFFFF, kWhite, 0xFFFEFEFE},
        PixelCase{"TintTimesVertexOverBlack", 62, Texel(kWhite), 0, 0, {128, 255, 255, 255}, kWhite, 0, 0xFF7C7C7C},
        PixelCase{"BilinearTexelCentre", 57, Grid(kWhite), 0x18000, 0x18000, kNoTint, kWhite, 0, 0xFFFDFDFD},
        PixelCase{"BilinearFourTexelsMeet", 57, Grid(kWhite), 0x20000, 0x20000, kNoTint, kWhite, 0, 0xFFFBFBFB},
        PixelCase{"BilinearFirstTexelAlone", 57, GreenCornerGrid(), 0x8000, 0x8000, kNoTint, kWhite, 0, 0xFF00FD00},
        PixelCase{"BilinearTopBorderOverBlack", 57, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite, 0, 0xFFBEBEBE},
        PixelCase{"BilinearTopBorderOverWhite", 57, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite, kWhite,
                  0xFFFDFDFD},
        PixelCase{"BilinearRightEdgeReadsNextRow", 57, WhiteGridWithBlackRowStart(), 0x40000, 0x8000, kNoTint,
                  kWhite, 0, 0xFF7E7E7E}),
    CaseName);

// Without tint or vertex colour an opaque filler stores the texel with a top byte of 0xFF and
// never mixes in the destination, so both 32-bit formats can share it. This is also why entry 49
// needs no golden cases of its own: it is entry 17.
TEST(TexturedFillerTableTest, PlainRgb32EntriesAreTheArgbFillers)
{
    // These tests do not use the fixture above, so each one fills the table itself and can run
    // alone or in any order.
    InitFillers();
    EXPECT_EQ(Fillers[32 + 16], Fillers[16]);
    EXPECT_EQ(Fillers[32 + 17], Fillers[17]);
    // From mode 18 on, the destination's alpha can matter. White with tint alpha 240 over
    // 0x00000000 gives 0xEEFDFDFD in entry 18 but 0xFFEDEDED in entry 50, so sharing a filler here
    // would be wrong for one of the formats.
    for (int mode = 18; mode < 32; ++mode) {
        EXPECT_NE(Fillers[32 + mode], Fillers[mode]) << "mode " << mode;
    }
}

// Pixel (c, r) of a 4 x 4 opaque white texture drawn with u = c and v = r
// samples half a texel up and left: the corner sees one texel, the inside
// four. Neighbours are found by index: left of column 0 lies the previous
// row's last texel, so pixel (0, 1) sees three texels, the top row two.
TEST(TexturedFillerTableTest, BilinearGridWeighsEachInsideTexel63)
{
    InitFillers();
    const std::vector<uint32_t> texels = Grid(kWhite);
    const TextureInfo texture = MakeTextureInfo(texels.data(), 4, 4);
    const Tint tint = kNoTint;
    Canvas canvas(4, 4, 0x12345678);
    const int32_t four = 4 * RasterTest::kOne;
    // The two triangles meet along the diagonal from (4, 0) to (0, 4) and together cover the
    // canvas. Each corner's texture position equals its screen position, so the mapping is the
    // same on both sides of the diagonal.
    const FixedVertex upper[3] = {RasterTest::Record(0, 0, 0, 0), RasterTest::Record(four, 0, four, 0),
                                  RasterTest::Record(0, four, 0, four)};
    const FixedVertex lower[3] = {RasterTest::Record(four, 0, four, 0), RasterTest::Record(four, four, four, four),
                                  RasterTest::Record(0, four, 0, four)};
    Fillers[17](upper, canvas.Pixels(), canvas.PitchBytes(), &texture, &tint);
    Fillers[17](lower, canvas.Pixels(), canvas.PitchBytes(), &texture, &tint);
    // The weights are summed before the shift: one texel gives 255 * 63 >> 8 = 62 (0x3E), two give
    // 255 * 126 >> 8 = 125 (0x7D), three 188 (0xBC) and four 251 (0xFB). Texels outside count as
    // black, and the destination does not show through.
    EXPECT_EQ(canvas.At(0, 0), 0xFF3E3E3Eu);
    for (int x = 1; x < 4; ++x) {
        EXPECT_EQ(canvas.At(x, 0), 0xFF7D7D7Du) << x;
    }
    EXPECT_EQ(canvas.At(0, 1), 0xFFBCBCBCu);
    for (int y = 1; y < 4; ++y) {
        // Row 1 starts at column 1 because pixel (0, 1) was checked above. In rows 2 and 3 the
        // left neighbours of column 0 are the last texels of earlier rows, all inside the texture,
        // so those pixels see four texels as well.
        for (int x = y == 1 ? 1 : 0; x < 4; ++x) {
            EXPECT_EQ(canvas.At(x, y), 0xFFFBFBFBu) << x << "," << y;
        }
    }
    EXPECT_TRUE(canvas.GuardIntact());
}

// Every blended member draws nothing from a texture without texels. A 16-bit
// member's pixel (0, 0) is half of the same first word.
TEST(TexturedFillerTableTest, EmptyTextureDrawsNothingWhenBlending)
{
    InitFillers();
    // With no texels behind the pointer, a filler must find the position outside the texture
    // before it reads anything.
    const TextureInfo texture = MakeTextureInfo(nullptr, 0, 0);
    // An unchanged pixel means the composite was skipped, not merely run with alpha 0: entry 26
    // with tint alpha 0 still turns white into 0xFEFEFEFE.
    const Tint tint{128, 200, 100, 50};
    for (int group = 0; group < 4; ++group) {
        for (int mode = 24; mode < 32; ++mode) {
            // A fresh canvas for every entry keeps one filler's stray write from being blamed on
            // the next.
            Canvas canvas(2, 2, 0x80402010);
            SinglePixel pixel(0x8000, 0x8000, kWhite);
            Fillers[group * 32 + mode](pixel.records, canvas.Pixels(), canvas.PitchBytes(), &texture, &tint);
            EXPECT_EQ(canvas.At(0, 0), 0x80402010u) << "entry " << group * 32 + mode;
        }
    }
}

// The composite divides by the new alpha through a table of reciprocals. The
// quotient grows with n, so a wrong one first shows just below or at a
// multiple of m; every such n is checked.
TEST(CompositeDivisionTest, MatchesIntegerDivisionForEveryNumerator)
{
    constexpr uint32_t kNumeratorLimit = 1u << 17;
    // Zero is left out because the division it is compared with would be undefined. The range
    // includes 256, one more than a byte can hold.
    for (uint32_t m = 1; m <= 256; ++m) {
        // n runs through the values just below a multiple of m, and n + 1 is the multiple itself.
        // For m = 3 the pairs are 2 and 3, 5 and 6, 8 and 9, where the quotient steps from 0 to 1,
        // 1 to 2 and 2 to 3.
        for (uint32_t n = m - 1; n < kNumeratorLimit; n += m) {
            ASSERT_EQ(Glim::TriRaster::Detail::DivideByAlpha(n, m), n / m) << n << " / " << m;
            ASSERT_EQ(Glim::TriRaster::Detail::DivideByAlpha(n + 1, m), (n + 1) / m) << n + 1 << " / " << m;
        }
        // Closes the stretch after the last multiple. For m = 3 the loop ends with 131069 and
        // 131070, and 131071 would otherwise go unchecked.
        ASSERT_EQ(Glim::TriRaster::Detail::DivideByAlpha(kNumeratorLimit - 1, m), (kNumeratorLimit - 1) / m);
    }
}

}  // namespace
