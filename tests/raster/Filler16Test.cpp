// The 16-bit fillers (5-6-5 and 5-5-5, textured and Gouraud): golden pixels,
// agreement with the 32-bit fillers over black, row addressing, and whole
// draws through the entry point.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/raster/TriRaster.h"

namespace Filler16Cases {

using namespace Glim::TriRaster;
using RasterTest::Canvas;
using RasterTest::kOne;
using RasterTest::Record;
using RasterTest::SinglePixel;

// Calls fillers by their index in the Fillers table and compares what they leave in guarded
// canvases with exact values. Each golden PixelCase goes through one parameterised test, which
// also checks the neighbouring pixels, the guard and the input records. The later tests use a
// larger triangle, a hand-laid buffer and a quad, and work out their expected pixels with Pack565
// and Pack555 or by explicit index. InitFillers has to run before an entry is called: the fixture
// does it for the golden cases, and each plain test does it for itself.
constexpr uint16_t kGuard16 = 0xDEAD;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The order is alpha, red, green, blue: {128, 255, 255, 255} halves alpha alone. 255 in all four
// stands for no tint in the cases.
constexpr Tint kNoTint{255, 255, 255, 255};

// Group offsets in the table.
constexpr int k565 = 64;
// The groups are 32 entries apart, and the number added to an offset is a sum of mode bits: 1
// bilinear, 2 tint, 4 vertex colours, 8 blend, 16 textured. So k555 + 25 is entry 121, a textured,
// blended, bilinear draw into 5-5-5.
constexpr int k555 = 96;

// A width x height destination of 16-bit pixels inside `guard` rows and
// columns of kGuard16.
class Canvas16 {
public:
    // The whole buffer starts as guard and the inner rectangle is then painted over it. A 2 x 2
    // canvas with the default guard has a stride of 10 and 100 pixels, of which 4 take the fill
    // and 96 stay guard.
    Canvas16(int width, int height, uint16_t fill, int guard = 4)
        : m_width(width), m_height(height), m_guard(guard), m_stride(width + 2 * guard),
          m_pixels(static_cast<size_t>(m_stride) * (height + 2 * guard), kGuard16)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                At(x, y) = fill;
            }
        }
    }

    // Points into the middle of the buffer, at index 44 for a 2 x 2 canvas, so a filler that
    // strays a few pixels up or left still lands in memory the canvas owns, where GuardIntact can
    // see it.
    uint16_t* Pixels() { return &At(0, 0); }
    // Counts the guard columns too, because the next row starts a full stride later: 10 pixels, or
    // 20 bytes, for a canvas 2 wide.
    uint32_t PitchBytes() const { return static_cast<uint32_t>(m_stride * 2); }
    // Coordinates may reach into the guard, from -m_guard up to the size plus m_guard - 1, and are
    // not checked beyond that. With a guard of 4, (-4, -4) is index 0.
    uint16_t& At(int x, int y) { return m_pixels[static_cast<size_t>(y + m_guard) * m_stride + (x + m_guard)]; }

    // Turns each buffer index back into canvas coordinates and looks at those outside the
    // rectangle. At a stride of 10, index 43 is (-1, 0), the guard pixel just left of the first
    // one.
    bool GuardIntact() const
    {
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            // The cast comes before the subtraction: in size_t, a left guard column would wrap to
            // a huge number instead of turning negative.
            const int x = static_cast<int>(i % m_stride) - m_guard;
            const int y = static_cast<int>(i / m_stride) - m_guard;
            const bool inside = x >= 0 && x < m_width && y >= 0 && y < m_height;
            if (!inside && m_pixels[i] != kGuard16) {
                return false;
            }
        }
        return true;
    }

private:
    int m_width;
    int m_height;
    int m_guard;
    int m_stride;
    // Must stay declared after m_stride. Members are initialised in declaration order, and the
    // size of this vector is computed from m_stride.
    std::vector<uint16_t> m_pixels;
};

// Takes channels already cut to their field widths, red and blue 0-31 and green 0-63. Nothing is
// masked, so a larger value would spill into the next field. P565(2, 13, 10) is 4096 + 416 + 10,
// or 0x11AA.
constexpr uint16_t P565(uint32_t red, uint32_t green, uint32_t blue)
{
    return static_cast<uint16_t>(red << 11 | green << 5 | blue);
}

// All three channels are 0-31 here and bit 15 stays 0, so white is 0x7FFF. P555(2, 6, 10) is 2048
// + 192 + 10, or 0x08CA.
constexpr uint16_t P555(uint32_t red, uint32_t green, uint32_t blue)
{
    return static_cast<uint16_t>(red << 10 | green << 5 | blue);
}

// One draw and its result: the filler, its inputs and the pixel it must leave. The cases fill it
// by position, so the order of the fields matters.
struct PixelCase {
    std::string name;
    // Index into Fillers, written in the cases as a group offset plus mode bits.
    int entry;
    std::vector<uint32_t> texels;  // 1 x 1, or 4 x 4 when 16 texels
    // Texture position in 16.16 texels, the same at all three vertices: 0x8000 is the centre of
    // texel 0, and kOne is already past the edge of a 1 x 1 texture.
    int32_t u;
    int32_t v;
    Tint tint;
    uint32_t vertexColour;
    // Fills the whole 2 x 2 canvas, so it is both what the source is mixed with and what the
    // neighbouring pixels must still hold afterwards.
    uint16_t destination;
    uint16_t expected;
};

// One element makes the test build a 1 x 1 texture.
std::vector<uint32_t> Texel(uint32_t texel) { return {texel}; }

// Sixteen elements make the test build a 4 x 4 texture. With one colour throughout, a bilinear
// sample well inside it mixes equal texels, so what changes the result is the modulation or the
// blend under test.
std::vector<uint32_t> Grid(uint32_t texel) { return std::vector<uint32_t>(16, texel); }

// Red around a green first texel: a bilinear sample at the centre of texel (0, 0) that gave its
// neighbours real weight would show red in the result.
std::vector<uint32_t> GreenCornerGrid()
{
    std::vector<uint32_t> texels = Grid(0xFFFF0000);
    texels[0] = 0xFF00FF00;
    return texels;
}

// Transparent but for the first texel of the second row.
std::vector<uint32_t> SecondRowStartGrid()
{
    std::vector<uint32_t> texels = Grid(0x00FFFFFF);
    // Index 4 is row 1, column 0 at a width of 4. A sample at column 4 of row 0 computes the same
    // index, 0 * 4 + 4, which is what ColumnPastWidthReadsNextRow expects to find.
    texels[4] = 0xFF00FF00;
    return texels;
}

class Filler16PixelTest : public testing::TestWithParam<PixelCase> {
protected:
    // Runs once before the cases of each instantiation, so the table is filled before a case calls
    // through it.
    static void SetUpTestSuite() { InitFillers(); }
};

// Draws a triangle covering pixel (0, 0) alone, every attribute the same at
// its three vertices.
TEST_P(Filler16PixelTest, WritesGoldenPixel)
{
    const PixelCase& c = GetParam();
    // The texel count picks the shape: 16 gives 4 x 4 and one gives 1 x 1. The untextured cases
    // have no texels and end up with a width of 1 and a height of 0.
    const int width = c.texels.size() == 16 ? 4 : 1;
    const TextureInfo texture = MakeTextureInfo(c.texels.data(), width, static_cast<int32_t>(c.texels.size()) / width);
    // Two by two, so the pixels to the right and below are real destination pixels and an overrun
    // by one shows there before it reaches the guard.
    Canvas16 canvas(2, 2, c.destination);
    SinglePixel pixel(c.u, c.v, c.vertexColour);
    // Copied before the call, so that the memcmp below can prove the filler left its input records
    // unchanged.
    const SinglePixel before = pixel;
    Fillers[c.entry](pixel.records, canvas.Pixels(), canvas.PitchBytes(), &texture, &c.tint);
    EXPECT_EQ(canvas.At(0, 0), c.expected) << std::hex << "expected 0x" << c.expected << ", got 0x" << canvas.At(0, 0);
    // The triangle's corners are (0, 0), (1, 0) and (0, 1), so these two pixels touch it but must
    // not be drawn.
    EXPECT_EQ(canvas.At(1, 0), c.destination);
    EXPECT_EQ(canvas.At(0, 1), c.destination);
    EXPECT_TRUE(canvas.GuardIntact());
    EXPECT_EQ(0, std::memcmp(before.records, pixel.records, sizeof(pixel.records))) << "records changed";
}

// GoogleTest builds the test's name from this, so a case name must be letters, digits or
// underscores and unique within its instantiation. Names may recur across instantiations, whose
// prefixes differ.
std::string CaseName(const testing::TestParamInfo<PixelCase>& info) { return info.param.name; }

// Entries 64-71: untextured, vertex colours.
INSTANTIATE_TEST_SUITE_P(
    Gouraud565, Filler16PixelTest,
    testing::Values(
        PixelCase{"OpaqueWhite", k565 + 4, {}, 0, 0, kNoTint, kWhite, 0x1234, 0xFFFF},
        PixelCase{"OpaqueTruncates", k565 + 4, {}, 0, 0, kNoTint, 0xFF123456, 0xFFFF, P565(2, 13, 10)},
        PixelCase{"Alpha240Blends", k565 + 4, {}, 0, 0, kNoTint, 0xF0FFFFFF, 0xFFFF, P565(29, 60, 29)},
        PixelCase{"Alpha8LeavesPixel", k565 + 4, {}, 0, 0, kNoTint, 0x08FFFFFF, 0x1234, 0x1234},
        PixelCase{"HalfBlackOverWhite", k565 + 4, {}, 0, 0, kNoTint, 0x80000000, 0xFFFF, P565(14, 29, 14)},
        PixelCase{"HalfRedOverBlack", k565 + 4, {}, 0, 0, kNoTint, 0x80FF0000, 0x0000, P565(15, 0, 0)},
        PixelCase{"BilinearAndBlendBitsIgnored", k565 + 13, {}, 0, 0, kNoTint, 0x80FF0000, 0x0000, P565(15, 0, 0)},
        PixelCase{"TintHalvesAlphaSoBlends", k565 + 6, {}, 0, 0, {128, 255, 255, 255}, kWhite, 0x0000,
                  P565(15, 31, 15)},
        PixelCase{"TintScalesChannels", k565 + 6, {}, 0, 0, {255, 128, 64, 0}, kWhite, 0xFFFF, P565(15, 15, 0)}),
    CaseName);

// Entries 100 and 102, the 5-5-5 counterparts. They pin down bit 15: a stored or mixed pixel has
// it clear, while an alpha of 8 writes nothing and leaves 0xFFFF as it was. White with and without
// bit 15 must mix to the same P555(14, 14, 14), so the bit must not leak into red.
INSTANTIATE_TEST_SUITE_P(
    Gouraud555, Filler16PixelTest,
    testing::Values(
        PixelCase{"OpaqueWhiteClearsBit15", k555 + 4, {}, 0, 0, kNoTint, kWhite, 0xFFFF, 0x7FFF},
        PixelCase{"OpaqueTruncates", k555 + 4, {}, 0, 0, kNoTint, 0xFF123456, 0xFFFF, P555(2, 6, 10)},
        PixelCase{"Alpha240Blends", k555 + 4, {}, 0, 0, kNoTint, 0xF0FFFFFF, 0xFFFF, P555(29, 29, 29)},
        PixelCase{"Alpha8LeavesBit15", k555 + 4, {}, 0, 0, kNoTint, 0x08FFFFFF, 0xFFFF, 0xFFFF},
        PixelCase{"HalfBlackOverWhite", k555 + 4, {}, 0, 0, kNoTint, 0x80000000, 0xFFFF, P555(14, 14, 14)},
        PixelCase{"HalfBlackOverWhiteWithoutBit15", k555 + 4, {}, 0, 0, kNoTint, 0x80000000, 0x7FFF,
                  P555(14, 14, 14)},
        PixelCase{"TintHalvesAlphaSoBlends", k555 + 6, {}, 0, 0, {128, 255, 255, 255}, kWhite, 0x8000,
                  P555(15, 15, 15)}),
    CaseName);

// Entries 80-87: 5-6-5, opaque modes.
INSTANTIATE_TEST_SUITE_P(
    Rgb565Opaque, Filler16PixelTest,
    testing::Values(
        PixelCase{"PlainIgnoresAlphaAndTruncates", k565 + 16, Texel(0x00123456), 0, 0, kNoTint, kWhite, 0xFFFF,
                  P565(2, 13, 10)},
        PixelCase{"PlainOutsideTextureIsBlack", k565 + 16, Texel(kWhite), kOne, 0, kNoTint, kWhite, 0xFFFF, 0x0000},
        PixelCase{"TintIgnoresTexelAlpha", k565 + 18, Texel(0x00FFFFFF), 0, 0, kNoTint, kWhite, 0x0000, 0xFFFF},
        PixelCase{"TintAlpha241Stores", k565 + 18, Texel(kWhite), 0, 0, {241, 255, 255, 255}, kWhite, 0x1234,
                  0xFFFF},
        PixelCase{"TintAlpha240MixesWithWeight2", k565 + 18, Texel(kWhite), 0, 0, {240, 255, 255, 255}, kWhite,
                  0xFFFF, P565(30, 62, 30)},
        PixelCase{"TintAlpha0ScalesDestination", k565 + 18, Texel(kWhite), 0, 0, {0, 255, 255, 255}, kWhite, 0xFFFF,
                  P565(30, 61, 30)},
        PixelCase{"TintHalfOverBlack", k565 + 18, Texel(kWhite), 0, 0, {128, 255, 255, 255}, kWhite, 0x0000,
                  P565(15, 31, 15)},
        PixelCase{"OutsideTextureMixesScaledDestination", k565 + 18, Texel(kWhite), kOne, 0, {128, 255, 255, 255},
                  kWhite, 0xFFFF, P565(15, 31, 15)},
        PixelCase{"VertexGreyScalesTexel", k565 + 20, Texel(kWhite), 0, 0, kNoTint, 0xFF808080, 0x0000,
                  P565(15, 31, 15)},
        PixelCase{"VertexAlpha0ScalesDestination", k565 + 20, Texel(kWhite), 0, 0, kNoTint, 0x00FFFFFF, 0xFFFF,
                  P565(30, 61, 30)},
        PixelCase{"TintTimesVertexAppliedOnce", k565 + 22, Texel(kWhite), 0, 0, {255, 64, 64, 64}, kWhite, 0x0000,
                  P565(7, 15, 7)},
        PixelCase{"BilinearTexelCentreWeighs254", k565 + 17, GreenCornerGrid(), 0x8000, 0x8000, kNoTint, kWhite,
                  0x0000, P565(0, 63, 0)},
        PixelCase{"BilinearTintScalesByAlphaWhenOpaque", k565 + 19, Grid(0xFFC8C8C8), 0x8000, 0x8000, kNoTint,
                  kWhite, 0x0000, P565(24, 49, 24)},
        PixelCase{"BilinearVertexHalfPremultipliedOverWhite", k565 + 21, Grid(kWhite), 0x18000, 0x18000, kNoTint,
                  0x80FFFFFF, 0xFFFF, P565(30, 62, 30)}),
    CaseName);

// Entries 88-95: 5-6-5, blended modes.
INSTANTIATE_TEST_SUITE_P(
    Rgb565Blend, Filler16PixelTest,
    testing::Values(
        PixelCase{"Alpha8LeavesPixel", k565 + 24, Texel(0x08FFFFFF), 0, 0, kNoTint, kWhite, 0x1234, 0x1234},
        PixelCase{"Alpha9Blends", k565 + 24, Texel(0x09FFFFFF), 0, 0, kNoTint, kWhite, 0xFFFF, P565(30, 61, 30)},
        PixelCase{"HalfRedOverWhite", k565 + 24, Texel(0x80FF0000), 0, 0, kNoTint, kWhite, 0xFFFF, P565(29, 29, 14)},
        PixelCase{"Alpha239OverBlack", k565 + 24, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, 0x0000, P565(29, 59, 29)},
        PixelCase{"Alpha239OverWhiteNeverFull", k565 + 24, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, 0xFFFF,
                  P565(30, 62, 30)},
        PixelCase{"Alpha240StoresUnscaledColour", k565 + 24, Texel(0xF0123456), 0, 0, kNoTint, kWhite, 0xFFFF,
                  P565(2, 13, 10)},
        PixelCase{"OutsideTextureLeavesPixel", k565 + 24, Texel(kWhite), kOne, 0, kNoTint, kWhite, 0x1234, 0x1234},
        PixelCase{"ColumnPastWidthReadsNextRow", k565 + 24, SecondRowStartGrid(), 4 * kOne, 0, kNoTint, kWhite,
                  0x0000, P565(0, 63, 0)},
        PixelCase{"HalfRedTint", k565 + 26, Texel(kWhite), 0, 0, {128, 255, 0, 0}, kWhite, 0xFFFF, P565(30, 31, 15)},
        PixelCase{"ModulatedAlpha0StillScales", k565 + 26, Texel(0x09FFFFFF), 0, 0, {20, 255, 255, 255}, kWhite,
                  0xFFFF, P565(30, 61, 30)},
        PixelCase{"VertexAlpha0StillScales", k565 + 28, Texel(kWhite), 0, 0, kNoTint, 0x00FFFFFF, 0xFFFF,
                  P565(30, 61, 30)},
        PixelCase{"TintTimesVertexOverBlack", k565 + 30, Texel(kWhite), 0, 0, {128, 255, 255, 255}, kWhite, 0x0000,
                  P565(15, 31, 15)},
        PixelCase{"BilinearFirstTexelAlone", k565 + 25, GreenCornerGrid(), 0x8000, 0x8000, kNoTint, kWhite, 0x0000,
                  P565(0, 63, 0)},
        PixelCase{"BilinearTexelCentre", k565 + 25, Grid(0xFF808080), 0x18000, 0x18000, kNoTint, kWhite, 0xFFFF,
                  P565(15, 31, 15)},
        PixelCase{"BilinearTopBorderOverBlack", k565 + 25, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite, 0x0000,
                  P565(23, 47, 23)},
        PixelCase{"BilinearTopBorderOverWhite", k565 + 25, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite, 0xFFFF,
                  P565(30, 62, 30)},
        PixelCase{"BilinearTintPremultipliedOverBlack", k565 + 27, Grid(kWhite), 0x18000, 0x18000,
                  {128, 255, 255, 255}, kWhite, 0x0000, P565(15, 31, 15)},
        PixelCase{"BilinearVertexHalfOverWhite", k565 + 29, Grid(kWhite), 0x18000, 0x18000, kNoTint, 0x80FFFFFF,
                  0xFFFF, P565(30, 62, 30)}),
    CaseName);

// Entries 112-127: 5-5-5, every textured mode.
INSTANTIATE_TEST_SUITE_P(
    Rgb555, Filler16PixelTest,
    testing::Values(
        PixelCase{"PlainWhiteClearsBit15", k555 + 16, Texel(kWhite), 0, 0, kNoTint, kWhite, 0xFFFF, 0x7FFF},
        PixelCase{"PlainIgnoresAlpha", k555 + 16, Texel(0x00FFFFFF), 0, 0, kNoTint, kWhite, 0xFFFF, 0x7FFF},
        PixelCase{"PlainTruncatesGreenToFiveBits", k555 + 16, Texel(0x00123456), 0, 0, kNoTint, kWhite, 0x0000,
                  P555(2, 6, 10)},
        PixelCase{"PlainOutsideTextureIsBlack", k555 + 16, Texel(kWhite), kOne, 0, kNoTint, kWhite, 0xFFFF, 0x0000},
        PixelCase{"BilinearTexelCentreWeighs254", k555 + 17, GreenCornerGrid(), 0x8000, 0x8000, kNoTint, kWhite,
                  0x0000, P555(0, 31, 0)},
        PixelCase{"TintAlpha0ScalesDestination", k555 + 18, Texel(kWhite), 0, 0, {0, 255, 255, 255}, kWhite, 0xFFFF,
                  P555(30, 30, 30)},
        PixelCase{"TintHalfOverBlack", k555 + 18, Texel(kWhite), 0, 0, {128, 255, 255, 255}, kWhite, 0x0000,
                  P555(15, 15, 15)},
        PixelCase{"TintAlpha241Stores", k555 + 18, Texel(kWhite), 0, 0, {241, 255, 255, 255}, kWhite, 0x8000,
                  0x7FFF},
        PixelCase{"TintAlpha240MixesWithWeight2", k555 + 18, Texel(kWhite), 0, 0, {240, 255, 255, 255}, kWhite,
                  0xFFFF, P555(30, 30, 30)},
        PixelCase{"VertexAlpha0ScalesDestination", k555 + 20, Texel(kWhite), 0, 0, kNoTint, 0x00FFFFFF, 0xFFFF,
                  P555(30, 30, 30)},
        PixelCase{"TintTimesVertexAppliedOnce", k555 + 22, Texel(kWhite), 0, 0, {255, 64, 64, 64}, kWhite, 0x0000,
                  P555(7, 7, 7)},
        PixelCase{"BilinearVertexHalfPremultipliedOverWhite", k555 + 21, Grid(kWhite), 0x18000, 0x18000, kNoTint,
                  0x80FFFFFF, 0xFFFF, P555(30, 30, 30)},
        PixelCase{"BlendHalfRedOverWhite", k555 + 24, Texel(0x80FF0000), 0, 0, kNoTint, kWhite, 0xFFFF,
                  P555(29, 14, 14)},
        PixelCase{"BlendHalfRedOverWhiteWithoutBit15", k555 + 24, Texel(0x80FF0000), 0, 0, kNoTint, kWhite, 0x7FFF,
                  P555(29, 14, 14)},
        PixelCase{"BlendAlpha239OverBlack", k555 + 24, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, 0x0000,
                  P555(29, 29, 29)},
        PixelCase{"BlendAlpha239OverWhite", k555 + 24, Texel(0xEFFFFFFF), 0, 0, kNoTint, kWhite, 0xFFFF,
                  P555(30, 30, 30)},
        PixelCase{"BlendAlpha240ClearsBit15", k555 + 24, Texel(0xF0FFFFFF), 0, 0, kNoTint, kWhite, 0x8000, 0x7FFF},
        PixelCase{"BlendAlpha8LeavesBit15", k555 + 24, Texel(0x08FFFFFF), 0, 0, kNoTint, kWhite, 0xFFFF, 0xFFFF},
        PixelCase{"BlendAlpha9", k555 + 24, Texel(0x09FFFFFF), 0, 0, kNoTint, kWhite, 0xFFFF, P555(30, 30, 30)},
        PixelCase{"BlendOutsideTextureLeavesPixel", k555 + 24, Texel(kWhite), kOne, 0, kNoTint, kWhite, 0x9234,
                  0x9234},
        PixelCase{"BlendVertexAlpha0StillScales", k555 + 28, Texel(kWhite), 0, 0, kNoTint, 0x00FFFFFF, 0xFFFF,
                  P555(30, 30, 30)},
        PixelCase{"BlendBilinearTopBorderOverBlack", k555 + 25, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite,
                  0x0000, P555(23, 23, 23)},
        PixelCase{"BlendBilinearTopBorderOverWhite", k555 + 25, Grid(kWhite), 0x18000, 0x4000, kNoTint, kWhite,
                  0xFFFF, P555(30, 30, 30)}),
    CaseName);

// Drops alpha and cuts the low bits of each channel without rounding. The shifts bind tighter than
// the masks, so each byte is moved down first and then isolated: 0xFF123456 gives 18 >> 3, 52 >> 2
// and 86 >> 3, which is P565(2, 13, 10).
uint16_t Pack565(uint32_t argb)
{
    return P565((argb >> 16 & 0xFF) >> 3, (argb >> 8 & 0xFF) >> 2, (argb & 0xFF) >> 3);
}

// Differs from Pack565 in green, which loses three bits instead of two: 0x34 becomes 6, not 13.
uint16_t Pack555(uint32_t argb)
{
    return P555((argb >> 16 & 0xFF) >> 3, (argb >> 8 & 0xFF) >> 3, (argb & 0xFF) >> 3);
}

// Texels whose alpha runs through the skip, blend and store thresholds.
std::vector<uint32_t> MixedTexels()
{
    // The values sit on both sides of the thresholds the textured blend cases pin down: 8 is
    // skipped and 9 blends, 239 blends and 240 stores the colour as it is.
    const uint32_t alphas[] = {0, 8, 9, 64, 128, 200, 239, 240, 255};
    std::vector<uint32_t> texels;
    // 36 texels fill the 6 x 6 texture of the test below. The alphas repeat every 9 texels while
    // rows are 6 wide, so each alpha occurs four times and neighbouring rows start at different
    // alphas.
    for (uint32_t i = 0; i < 36; ++i) {
        // Red and green wrap through the masks, while blue needs none, as it falls from 255 to 10
        // at i = 35. Texel 10 has alpha 8, red 370 & 255 = 114, green 1010 & 255 = 242 and blue
        // 185, which makes 0x0872F2B9.
        texels.push_back(alphas[i % 9] << 24 | (i * 37 & 0xFF) << 16 | (i * 101 & 0xFF) << 8 | (255 - i * 7));
    }
    return texels;
}

// Over a black destination the 16-bit mix adds nothing to the source, so
// every 16-bit filler must write the packed pixel of the 32-bit filler of
// the same mode: one check of sample, modulation, level and write for every
// mode, with coordinates running past the texture on every side.
TEST(Filler16Test, OverBlackWritesThePackedPixelOfThe32BitFiller)
{
    InitFillers();
    const std::vector<uint32_t> texels = MixedTexels();
    const TextureInfo texture = MakeTextureInfo(texels.data(), 6, 6);
    // All four values differ, so a filler that swapped two channels of the tint would give other
    // pixels than the reference.
    const Tint tint{200, 230, 128, 255};
    // Vertices at (0.25, 0.5), (13.125, 2) and (3, 11.375), inside the 14 x 12 canvas. The texture
    // positions run from -1.5 to 7 across and from -1 to 7.5 down a 6 x 6 texture, and the vertex
    // alphas differ, so alpha changes across the triangle as well.
    const std::array<FixedVertex, 3> records = {
        Record(0x4000, 0x8000, -0x18000, -0x10000, 0xFF20FF80),
        Record(13 * kOne + 0x2000, 2 * kOne, 7 * kOne, kOne, 0x40FFFFFF),
        Record(3 * kOne, 11 * kOne + 0x6000, 2 * kOne, 7 * kOne + 0x8000, 0xC0FF0040),
    };
    for (uint32_t mode = FILL_VERTEX_COLOURS; mode < 32; ++mode) {
        // Without texture or vertex colours a mode has no source colour to draw. Starting the loop
        // at FILL_VERTEX_COLOURS leaves out the lowest such modes, and this test skips those that
        // have just the blend bit above them, 8 to 11.
        if ((mode & FILL_TEXTURED) == 0 && (mode & FILL_VERTEX_COLOURS) == 0) {
            continue;
        }
        // The canvases are new and black for each mode, so nothing carries over from the mode
        // before. The top byte of the reference does not matter, since both pack functions drop
        // alpha.
        Canvas reference(14, 12, 0);
        // The same index rule as k565 and k555: 32 entries per format, then the mode.
        Fillers[FORMAT_RGB888 * 32 + mode](records.data(), reference.Pixels(), reference.PitchBytes(), &texture,
                                           &tint);
        Canvas16 rgb565(14, 12, 0);
        Fillers[FORMAT_RGB565 * 32 + mode](records.data(), rgb565.Pixels(), rgb565.PitchBytes(), &texture, &tint);
        Canvas16 rgb555(14, 12, 0);
        Fillers[FORMAT_RGB555 * 32 + mode](records.data(), rgb555.Pixels(), rgb555.PitchBytes(), &texture, &tint);
        int drawn = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 14; ++x) {
                // Asserts rather than expects, so the first differing pixel ends the test instead
                // of reporting up to 168 pixels for each mode.
                ASSERT_EQ(rgb565.At(x, y), Pack565(reference.At(x, y))) << "mode " << mode << " at " << x << "," << y;
                ASSERT_EQ(rgb555.At(x, y), Pack555(reference.At(x, y))) << "mode " << mode << " at " << x << "," << y;
                // Counts pixels that are not black. If all three fillers drew nothing, the
                // comparisons would still hold; the check on this count after the loops rules that
                // out.
                drawn += rgb565.At(x, y) != 0 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 20) << "mode " << mode;
        EXPECT_TRUE(rgb565.GuardIntact() && rgb555.GuardIntact()) << "mode " << mode;
    }
}

// Rows lie pitch >> 1 pixels apart: an odd pitch drops its low bit, and the
// pixels between the rows stay untouched.
TEST(Filler16Test, OddPitchStepsRowsByPitchMinusOne)
{
    InitFillers();
    // A named variable, because the texture is built from its address and is used until the end of
    // the test.
    const uint32_t texel = kWhite;
    const TextureInfo texture = MakeTextureInfo(&texel, 1, 1);
    // Columns 0-2 of row 0, 0-1 of row 1 and 0 of row 2, five pixels apart.
    const std::array<FixedVertex, 3> records = {Record(0, 0), Record(3 * kOne, 0), Record(0, 3 * kOne)};
    // Entries 80 and 112, the plain opaque modes, each with the value white takes in its format.
    // The pairs hold int, hence the cast where the value is stored.
    for (const auto& [entry, white] : {std::pair{k565 + 16, 0xFFFF}, std::pair{k555 + 16, 0x7FFF}}) {
        std::array<uint16_t, 16> pixels{};
        pixels.fill(0x5A5A);
        // A pitch of 11 bytes is 11 >> 1 = 5 pixels, so the rows start at indexes 0, 5 and 10.
        Fillers[entry](records.data(), pixels.data(), 11, &texture, &kNoTint);
        std::array<uint16_t, 16> expected{};
        expected.fill(0x5A5A);
        // Three pixels of row 0, two of row 1 and one of row 2. The other ten must keep 0x5A5A,
        // among them 3, 4 and 7 to 9 between the rows.
        for (int at : {0, 1, 2, 5, 6, 10}) {
            expected[at] = static_cast<uint16_t>(white);
        }
        EXPECT_EQ(pixels, expected) << "entry " << entry;
    }
}

// A whole 4 x 4 image drawn through the entry point at scale 1, opaque and
// with alpha, into both 16-bit formats.
TEST(Filler16Test, QuadThroughTheEntryPoint)
{
    InitFillers();
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 16; ++i) {
        // Red rises by 16 from texel to texel, which still differs after packing to five bits, so
        // a texel drawn in the wrong place cannot match. Texel 5 is 0xFF50D219. Alpha is 255
        // throughout, so the blended draw has to give the same pixels as the opaque one.
        texels.push_back(0xFF000000 | (i * 0x10) << 16 | (255 - i * 9) << 8 | (i * 5));
    }
    const TextureInfo texture = MakeTextureInfo(texels.data(), 4, 4);
    // In strip order: top left, top right, bottom left, bottom right. Texture coordinates from 0
    // to 1 over four pixels put one texel on each pixel. The vertex colour of 0 must not show,
    // since the expected pixels are the plain texels.
    const Vertex quad[4] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}, {4, 4, 1, 1, 0}};
    // Left, top, width and height. It is one pixel wider and taller than the quad, so column 4 and
    // row 4 are left untouched by the quad's own edges and not by clipping.
    const std::array<int32_t, 4> clip = {0, 0, 5, 5};
    const std::array<int32_t, 4> white = {255, 255, 255, 255};
    for (const bool hasAlpha : {false, true}) {
        // DrawStrip takes these codes, not the FORMAT_ numbers that index the table.
        for (const int32_t format : {0x565, 0x555}) {
            Canvas16 canvas(5, 5, 0x8421);
            DrawStrip(clip.data(), white.data(), quad, 4, &texture, hasAlpha, canvas.Pixels(), canvas.PitchBytes(),
                      format, false, false);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 5; ++x) {
                    uint16_t expected = 0x8421;
                    if (x < 4 && y < 4) {
                        // At scale 1 the pixel and texel coordinates are equal, so the index needs
                        // no scaling.
                        const uint32_t texel = texels[y * 4 + x];
                        expected = format == 0x565 ? Pack565(texel) : Pack555(texel);
                    }
                    EXPECT_EQ(canvas.At(x, y), expected)
                        << format << (hasAlpha ? " blended" : " opaque") << " at " << x << "," << y;
                }
            }
            EXPECT_TRUE(canvas.GuardIntact());
        }
    }
}

}  // namespace
