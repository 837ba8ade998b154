// The triangle walk (which pixels a triangle covers) and the untextured
// vertex-colour fillers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/raster/TriRaster.h"

namespace WalkCases {

using namespace Glim::TriRaster;
using RasterTest::Canvas;
using RasterTest::kOne;
using RasterTest::Record;
using RasterTest::SinglePixel;

// Pins which pixels entries of the Fillers table cover and the exact words they write. InitFillers
// has to run before an entry is called, so both fixtures do that once per suite. The WalkTest
// cases turn plain coordinates into fixed-point vertices, draw them on a Canvas filled with a
// known word and compare what is left in it. GouraudPixelTest instead gives all three vertices one
// colour and compares a single pixel with a golden value from the parameter list.
constexpr uint32_t kBackground = 0x11223344;
constexpr int kGouraudArgb = FILL_VERTEX_COLOURS;
constexpr int kGouraudTintArgb = FILL_VERTEX_COLOURS | FILL_TINT;
// An index is the fill flags plus an offset: adding 32 picks the Rgb32 form, whose golden pixels
// below all carry 0xFF in the top byte.
constexpr int kGouraudRgb32 = 32 + FILL_VERTEX_COLOURS;
constexpr int kGouraudTintRgb32 = 32 + (FILL_VERTEX_COLOURS | FILL_TINT);
// The members run alpha, red, green, blue: in the rows below {255, 128, 64, 0} turns white into
// 0x7F3F00.
constexpr Tint kNoTint{255, 255, 255, 255};

class WalkTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitFillers(); }

    // Draws with the opaque Gouraud filler and returns the covered pixels as
    // text rows, '#' covered and '.' not.
    static std::vector<std::string> Coverage(const std::array<FixedVertex, 3>& records, int width = 8,
                                             int height = 8)
    {
        Canvas canvas(width, height, kBackground);
        // The colours passed in must have an alpha above 8, because a fainter pixel is left as it
        // was and would read as not covered.
        Fillers[kGouraudArgb](records.data(), canvas.Pixels(), canvas.PitchBytes(), nullptr, &kNoTint);
        EXPECT_TRUE(canvas.GuardIntact());
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                // An opaque write has alpha 0xFF while the background has 0x11, so a covered pixel
                // cannot be mistaken for background whatever its colour.
                row += canvas.At(x, y) == kBackground ? '.' : '#';
            }
            rows.push_back(row);
        }
        return rows;
    }

    static FixedVertex At(double x, double y, uint32_t argb = 0xFFFFFFFF)
    {
        // The cast truncates toward zero, so a fraction that kOne cannot represent lands slightly
        // nearer to zero than written.
        return Record(static_cast<int32_t>(x * kOne), static_cast<int32_t>(y * kOne), 0, 0, argb);
    }
};

// Eight rows of eight match Coverage's default size; a call with another size would never compare
// equal to this.
const std::vector<std::string> kEmpty(8, "........");

TEST_F(WalkTest, LeftAndTopEdgesFilledRightAndBottomNot)
{
    // Pixel centres lie on whole coordinates. Row 1 spans x from 0 to 3, which takes columns 0, 1
    // and 2 but not 3, and row 4 is the bottom limit and stays empty.
    EXPECT_EQ(Coverage({At(0, 0), At(4, 0), At(0, 4)}),
              (std::vector<std::string>{"####....", "###.....", "##......", "#.......", "........", "........",
                                        "........", "........"}));
}

TEST_F(WalkTest, FlatTopAndFlatBottomHalves)
{
    // Flat top: top and middle share y, so only the lower half runs.
    EXPECT_EQ(Coverage({At(1, 1), At(5, 1), At(3, 5)}),
              (std::vector<std::string>{"........", ".####...", "..###...", "..##....", "...#....", "........",
                                        "........", "........"}));
    // Flat bottom: no lower half.
    EXPECT_EQ(Coverage({At(3, 1), At(5, 5), At(1, 5)}),
              (std::vector<std::string>{"........", "........", "...#....", "..##....", "..###...", "........",
                                        "........", "........"}));
}

TEST_F(WalkTest, VertexOrderDoesNotChangeCoverage)
{
    const std::array<FixedVertex, 3> base = {At(0.5, 0.25), At(6.75, 2.5), At(2.25, 7.5)};
    const std::vector<std::string> expected = Coverage(base);
    // The order must start sorted, since next_permutation stops after the last arrangement; from
    // 0, 1, 2 it visits all six.
    std::array<int, 3> order = {0, 1, 2};
    do {
        EXPECT_EQ(Coverage({base[order[0]], base[order[1]], base[order[2]]}), expected)
            << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(WalkTest, TrianglesWithoutRowCentreOrWidthDrawNothing)
{
    // All three y within one gap between row centres.
    EXPECT_EQ(Coverage({At(0, 2.2), At(6, 2.5), At(1, 2.9)}), kEmpty);
    // Middle vertex exactly on the long edge.
    EXPECT_EQ(Coverage({At(0, 0), At(2, 3), At(4, 6)}), kEmpty);
    // All three vertices the same.
    EXPECT_EQ(Coverage({At(3, 3), At(3, 3), At(3, 3)}), kEmpty);
}

// Two triangles sharing an edge cover every pixel of their square once.
TEST_F(WalkTest, SharedEdgeCoveredExactlyOnce)
{
    // The canvas starts fully transparent rather than with kBackground, because the alpha test
    // below relies on blending over alpha 0.
    Canvas canvas(8, 8, 0);
    const Tint tint{255, 255, 255, 255};
    // Additive-looking draw through the blend: alpha 128 over a transparent
    // pixel gives alpha 127; a pixel drawn twice would have a higher alpha.
    const std::array<FixedVertex, 3> first = {At(0.3, 0.7, 0x80FFFFFF), At(7.6, 1.2, 0x80FFFFFF),
                                              At(1.1, 7.9, 0x80FFFFFF)};
    // The edge from (7.6, 1.2) to (1.1, 7.9) is shared. Both triangles get its ends from the same
    // literals, so the fixed-point ends are identical and a pixel on the edge must fall to one
    // side only.
    const std::array<FixedVertex, 3> second = {At(7.6, 1.2, 0x80FFFFFF), At(6.4, 7.3, 0x80FFFFFF),
                                               At(1.1, 7.9, 0x80FFFFFF)};
    Fillers[kGouraudArgb](first.data(), canvas.Pixels(), canvas.PitchBytes(), nullptr, &tint);
    Fillers[kGouraudArgb](second.data(), canvas.Pixels(), canvas.PitchBytes(), nullptr, &tint);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t alpha = canvas.At(x, y) >> 24;
            EXPECT_TRUE(alpha == 0 || alpha == 127) << x << "," << y << " alpha " << alpha;
        }
    }
}

TEST_F(WalkTest, PitchWiderThanRowIsNeverWrittenBeyondRow)
{
    // The last argument makes the pitch wider than the five visible columns, so a filler that
    // stepped by width instead of pitch would put later rows in the wrong place.
    Canvas canvas(5, 5, kBackground, 9);
    const std::array<FixedVertex, 3> records = {At(-0.0, 0), At(5, 0), At(0, 5)};
    Fillers[kGouraudArgb](records.data(), canvas.Pixels(), canvas.PitchBytes(), nullptr, &kNoTint);
    EXPECT_TRUE(canvas.GuardIntact());
    // These two are the far ends of the triangle, the last column of row 0 and the only pixel of
    // row 4; they show that the rows were reached as well as the guard kept.
    EXPECT_NE(canvas.At(4, 0), kBackground);
    EXPECT_NE(canvas.At(0, 4), kBackground);
}

// A linear gradient across x: the pixel at column c sees red = 32 c exactly.
TEST_F(WalkTest, ColoursStepLinearlyAcrossSpan)
{
    Canvas canvas(8, 8, 0);
    std::array<FixedVertex, 3> exact = {At(0, 0, 0xFF000000), At(8, 0, 0xFF000000), At(0, 8, 0xFF000000)};
    exact[1].r = 256 << 16;  // one past the byte, so the step is exactly 32.0
    Fillers[kGouraudArgb](exact.data(), canvas.Pixels(), canvas.PitchBytes(), nullptr, &kNoTint);
    for (int x = 0; x < 7; ++x) {
        // Red rises by 256 / 8 = 32 a column, so column 3 holds 96 and the word is 0xFF600000.
        EXPECT_EQ(canvas.At(x, 0), 0xFF000000u | (static_cast<uint32_t>(x * 32) << 16)) << x;
    }
}

struct GouraudCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string name;
    int entry;
    FixedVertex colour;  // a, r, g, b in 8.16; x, y unused
    Tint tint;
    uint32_t destination;
    uint32_t expected;
};

// Takes raw 8.16 values, not bytes: 0x100000 is 16.0 and ends up as the byte 0x10. The zeroed
// position is never drawn.
FixedVertex Colour(int32_t a, int32_t r, int32_t g, int32_t b)
{
    FixedVertex vertex{};
    vertex.a = a;
    vertex.r = r;
    vertex.g = g;
    vertex.b = b;
    return vertex;
}

class GouraudPixelTest : public testing::TestWithParam<GouraudCase> {
protected:
    static void SetUpTestSuite() { InitFillers(); }
};

TEST_P(GouraudPixelTest, WritesGoldenPixel)
{
    const GouraudCase& c = GetParam();
    SinglePixel pixel(0, 0, 0);
    // With the same colour at all three corners there is no gradient, so the pixel gets exactly
    // the case's values; the positions stay those of SinglePixel.
    for (FixedVertex& record : pixel.records) {
        record.a = c.colour.a;
        record.r = c.colour.r;
        record.g = c.colour.g;
        record.b = c.colour.b;
    }
    // Kept to prove that a filler only reads its vertices, so a caller can draw the same records
    // again.
    const SinglePixel before = pixel;
    Canvas canvas(2, 2, c.destination);
    Fillers[c.entry](pixel.records, canvas.Pixels(), canvas.PitchBytes(), nullptr, &c.tint);
    EXPECT_EQ(canvas.At(0, 0), c.expected) << std::hex << "expected 0x" << c.expected;
    // The neighbour lies outside the triangle and must keep the destination word.
    EXPECT_EQ(canvas.At(1, 0), c.destination);
    EXPECT_TRUE(canvas.GuardIntact());
    EXPECT_EQ(0, std::memcmp(before.records, pixel.records, sizeof(pixel.records))) << "records changed";
}

// 255.0 in 8.16, the largest whole byte value.
constexpr int32_t kFull = 0xFF0000;

// The rows sit on the edges of the alpha rules. Alpha 8.0 leaves the pixel alone, while one
// fraction step more blends: white over black gives 255 * 8 / 256, cut to 7. Alpha 240 still
// blends, giving 0xEF rather than 0xFF. Argb results are not premultiplied: half red over half
// blue has alpha 0xBF, with red near two thirds and blue near one third. Rgb32 ignores the stored
// top byte, so 0x00FFFFFF counts as full white. A tint alpha of 128 makes an opaque colour blend.
INSTANTIATE_TEST_SUITE_P(
    Pixels, GouraudPixelTest,
    testing::Values(
        GouraudCase{"ArgbOpaque", kGouraudArgb, Colour(kFull, 0x100000, 0x200000, 0x300000), kNoTint, 0, 0xFF102030},
        GouraudCase{"Rgb32Opaque", kGouraudRgb32, Colour(kFull, 0x100000, 0x200000, 0x300000), kNoTint, 0,
                    0xFF102030},
        GouraudCase{"Alpha240Blends", kGouraudArgb, Colour(0xF00000, kFull, kFull, kFull), kNoTint, 0xFF000000,
                    0xFFEFEFEF},
        GouraudCase{"Alpha8LeavesPixel", kGouraudArgb, Colour(0x80000, kFull, kFull, kFull), kNoTint, 0xFF000000,
                    0xFF000000},
        GouraudCase{"JustAbove8Blends", kGouraudArgb, Colour(0x80001, kFull, kFull, kFull), kNoTint, 0xFF000000,
                    0xFF070707},
        GouraudCase{"ArgbHalfOverNothing", kGouraudArgb, Colour(0x800000, kFull, kFull, kFull), kNoTint, 0,
                    0x7FFEFEFE},
        GouraudCase{"ArgbHalfOverHalf", kGouraudArgb, Colour(0x800000, kFull, 0, 0), kNoTint, 0x800000FF,
                    0xBFA90054},
        GouraudCase{"Rgb32HalfWritesOpaqueTop", kGouraudRgb32, Colour(0x800000, kFull, kFull, kFull), kNoTint, 0,
                    0xFF7F7F7F},
        GouraudCase{"Rgb32HalfOverWhite", kGouraudRgb32, Colour(0x800000, 0, 0, 0), kNoTint, 0x00FFFFFF,
                    0xFF7E7E7E},
        GouraudCase{"TintHalvesAlphaSoBlends", kGouraudTintArgb, Colour(kFull, kFull, kFull, kFull),
                    {128, 255, 255, 255}, 0xFF000000, 0xFF7E7E7E},
        GouraudCase{"Rgb32TintHalvesAlphaSoBlends", kGouraudTintRgb32, Colour(kFull, kFull, kFull, kFull),
                    {128, 255, 255, 255}, 0, 0xFF7E7E7E},
        GouraudCase{"TintScalesChannels", kGouraudTintArgb, Colour(kFull, kFull, kFull, kFull), {255, 128, 64, 0},
                    0, 0xFF7F3F00},
        // A value that dipped below zero through rounding counts as zero.
        GouraudCase{"DippedAlphaIsTransparent", kGouraudArgb, Colour(-3, kFull, kFull, kFull), kNoTint, 0x12345678,
                    0x12345678},
        GouraudCase{"DippedChannelIsZero", kGouraudArgb, Colour(kFull, -3, kFull, -1), kNoTint, 0, 0xFF00FF00}),
    [](const testing::TestParamInfo<GouraudCase>& info) { return info.param.name; });

TEST_F(WalkTest, FillNothingChangesNothing)
{
    Canvas canvas(8, 8, kBackground);
    // A copy of the whole buffer, so a stray write anywhere in it fails the comparison, not just
    // one inside the triangle.
    const std::vector<uint32_t> before = canvas.Words();
    const std::array<FixedVertex, 3> records = {At(0, 0), At(8, 0), At(0, 8)};
    // The triangle would cover much of the canvas, so an entry here that drew at all would show.
    // FillNothing is then called directly, to hold it to the same rule apart from the table.
    for (int entry : {0, 1, 2, 3, 8, 11, 32, 35, 40}) {
        Fillers[entry](records.data(), canvas.Pixels(), canvas.PitchBytes(), nullptr, &kNoTint);
    }
    FillNothing(records.data(), canvas.Pixels(), canvas.PitchBytes(), nullptr, &kNoTint);
    EXPECT_EQ(canvas.Words(), before);
}

}  // namespace
