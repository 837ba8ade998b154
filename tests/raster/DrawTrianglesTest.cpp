// The entry point: filler choice, strip order, clipping into fans, fixed-point
// conversion, and whole draws through a memory image.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/raster/TriRaster.h"

namespace DrawTrianglesCases {

using namespace Glim::TriRaster;
using RasterTest::Canvas;

// One recorded filler call. The records and the tint are copied by value, so they stay valid after
// DrawStrip has returned.
struct Call {
    int entry;
    std::array<FixedVertex, 3> records;
    Tint tint;
};

// Global because the table holds plain function pointers, which cannot carry a reference to the
// fixture. SetUp empties it for each test.
std::vector<Call> g_calls;

// Each instantiation is a separate function that knows its own table index, which is how a call
// reveals the entry chosen. It reads three records and the tint, so both pointers must be valid,
// and it never writes to the target.
template <int kEntry>
void Spy(const FixedVertex* vertices, void*, uint32_t, const TextureInfo*, const Tint* tint)
{
    g_calls.push_back({kEntry, {vertices[0], vertices[1], vertices[2]}, *tint});
}

// Expands the sequence 0, 1, 2 and so on in order, so the spy at index n reports n.
template <int... kEntries>
std::array<FillFunc, kFillerCount> MakeSpies(std::integer_sequence<int, kEntries...>)
{
    return {&Spy<kEntries>...};
}

// Replaces the table with spies that record the entry and the records of
// every call; restores the table afterwards.
class DrawTrianglesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The real table must be saved before the spies overwrite it: Fillers is global and other
        // tests in the same process use it too.
        std::memcpy(m_saved, Fillers, sizeof(Fillers));
        const auto spies = MakeSpies(std::make_integer_sequence<int, kFillerCount>());
        std::memcpy(Fillers, spies.data(), sizeof(Fillers));
        g_calls.clear();
    }
    void TearDown() override { std::memcpy(Fillers, m_saved, sizeof(Fillers)); }

    // The defaults describe the draw that selects entry 0: opaque white, no texture, ARGB, no
    // flags. Cases override single fields with designated initialisers, which must follow the
    // declaration order here. The clip is left, top, width, height.
    struct Options {
        std::array<int32_t, 4> colour = {255, 255, 255, 255};
        const TextureInfo* texture = nullptr;
        bool textureHasAlpha = false;
        int32_t format = 0x8888;
        bool bilinear = false;
        bool vertexColours = false;
        std::array<int32_t, 4> clip = {0, 0, 100, 100};
    };

    void Draw(const std::vector<Vertex>& vertices, const Options& options)
    {
        DrawStrip(options.clip.data(), options.colour.data(), vertices.data(), static_cast<int32_t>(vertices.size()),
                  options.texture, options.textureHasAlpha, m_pixels, 400, options.format, options.bilinear,
                  options.vertexColours);
    }

    static std::vector<Vertex> Triangle() { return {{10, 10, 0, 0, 0}, {20, 10, 1, 0, 0}, {10, 20, 0, 1, 0}}; }

    // One word is enough as a target because the spies write no pixels; the pitch of 400 that Draw
    // passes is never used to address memory.
    uint32_t m_pixels[1] = {};
    FillFunc m_saved[kFillerCount] = {};
};

TEST_F(DrawTrianglesTest, ModeBitsAndFormatGroupChooseTheEntry)
{
    const uint32_t texel = 0xFFFFFFFF;
    const TextureInfo texture = MakeTextureInfo(&texel, 1, 1);
    struct Case {
        const char* name;
        Options options;
        int entry;
    };
    // The expected entry is 32 times the format group plus the mode bits. Format 0x555 is group 3,
    // and with all five mode bits set the entry is 3 * 32 + 31 = 127. Unrecognised formats fall
    // into group 0.
    const Case cases[] = {
        {"plain untextured", {}, 0},
        {"opaque white is no tint", {.colour = {255, 255, 255, 255}}, 0},
        {"alpha 254 tints", {.colour = {255, 255, 255, 254}}, FILL_TINT},
        {"red 0 tints", {.colour = {0, 255, 255, 255}}, FILL_TINT},
        {"bilinear without texture does not blend", {.bilinear = true}, FILL_BILINEAR},
        {"vertex colours", {.vertexColours = true}, FILL_VERTEX_COLOURS},
        {"opaque texture", {.texture = &texture}, FILL_TEXTURED},
        {"texture with alpha blends", {.texture = &texture, .textureHasAlpha = true}, FILL_TEXTURED | FILL_BLEND},
        {"bilinear texture blends",
         {.texture = &texture, .bilinear = true},
         FILL_TEXTURED | FILL_BLEND | FILL_BILINEAR},
        {"format 0 is ARGB", {.format = 0}, 0},
        {"format 0x1234 is ARGB", {.format = 0x1234}, 0},
        {"format 0x888", {.format = 0x888}, 32},
        {"format 0x565", {.format = 0x565}, 64},
        {"format 0x555 with everything",
         {.colour = {1, 2, 3, 4}, .texture = &texture, .format = 0x555, .bilinear = true, .vertexColours = true},
         96 + 31},
    };
    for (const Case& c : cases) {
        // Calls of the previous case would otherwise add to the count and leave its entry at index
        // 0.
        g_calls.clear();
        Draw(Triangle(), c.options);
        ASSERT_EQ(g_calls.size(), 1u) << c.name;
        EXPECT_EQ(g_calls[0].entry, c.entry) << c.name;
    }
}

TEST_F(DrawTrianglesTest, StripAlternatesWinding)
{
    std::vector<Vertex> strip;
    for (int i = 0; i < 5; ++i) {
        // Zigzags between two rows: (10, 10), (10, 20), (20, 10), (20, 20), (30, 10). The
        // positions are all different, so each one identifies its vertex.
        strip.push_back({static_cast<float>(10 + 10 * (i / 2)), static_cast<float>(10 + 10 * (i % 2)), 0, 0, 0});
    }
    // Maps a record back to its strip vertex by position. Small whole numbers scale to 16.16
    // exactly, so equality is reliable; -1 matches no expected index.
    const auto index = [&](const FixedVertex& record) {
        for (int i = 0; i < 5; ++i) {
            if (record.x == static_cast<int32_t>(strip[i].x * 65536) && record.y == static_cast<int32_t>(strip[i].y * 65536)) {
                return i;
            }
        }
        return -1;
    };
    Draw(strip, {});
    ASSERT_EQ(g_calls.size(), 3u);
    // The middle triangle is drawn as 1, 3, 2. Taken as 1, 2, 3 it would wind the opposite way
    // from its neighbours.
    const std::array<std::array<int, 3>, 3> expected = {{{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}};
    for (size_t t = 0; t < 3; ++t) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(index(g_calls[t].records[k]), expected[t][k]) << "triangle " << t << " vertex " << k;
        }
    }
}

TEST_F(DrawTrianglesTest, FewerThanThreeVerticesDrawNothing)
{
    const std::vector<Vertex> three = Triangle();
    // Calls DrawStrip directly because Draw takes the count from the vector's size and could not
    // pass -1. The vertices themselves are valid, so the count alone stops the draw.
    for (int count = -1; count < 3; ++count) {
        const std::array<int32_t, 4> clip = {0, 0, 100, 100};
        const std::array<int32_t, 4> colour = {255, 255, 255, 255};
        DrawStrip(clip.data(), colour.data(), three.data(), count, nullptr, false, m_pixels, 400, 0x8888, false,
                  false);
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DrawTrianglesTest, ClippedPolygonDrawnAsFanAroundFirstVertex)
{
    // Sticks out on all four sides of a 10 x 10 rectangle: seven corners.
    const std::vector<Vertex> triangle = {{-5, 5, 0, 0, 0}, {5, -5, 0, 0, 0}, {15, 12, 0, 0, 0}};
    Draw(triangle, {.colour = {255, 0, 0, 255}, .vertexColours = true, .clip = {0, 0, 10, 10}});
    // A fan over n vertices has n - 2 triangles, so seven give five.
    ASSERT_EQ(g_calls.size(), 5u);
    for (size_t i = 0; i < g_calls.size(); ++i) {
        EXPECT_EQ(g_calls[i].entry, FILL_TINT | FILL_VERTEX_COLOURS);
        EXPECT_EQ(std::memcmp(&g_calls[i].records[0], &g_calls[0].records[0], sizeof(FixedVertex)), 0);
        // The second corner of each triangle is the third of the one before, as in 0-1-2, 0-2-3,
        // 0-3-4. Together with the shared first record this proves that the fan leaves no gaps
        // between its triangles.
        if (i > 0) {
            EXPECT_EQ(std::memcmp(&g_calls[i].records[1], &g_calls[i - 1].records[2], sizeof(FixedVertex)), 0);
        }
        for (const FixedVertex& record : g_calls[i].records) {
            // 0x4000 is a quarter of a pixel in 16.16, the tolerance for rounding in the clipped
            // positions. The upper bound is 9, the last column or row of the rectangle.
            EXPECT_GE(record.x, -0x4000);
            EXPECT_LE(record.x, 9 * 65536 + 0x4000);
        }
    }
}

TEST_F(DrawTrianglesTest, TriangleOutsideClipCallsNoFiller)
{
    // The triangle spans 10 to 20 in both directions, so it lies wholly before a rectangle that
    // starts at 30. The second rectangle has width 0.
    Draw(Triangle(), {.clip = {30, 30, 10, 10}});
    Draw(Triangle(), {.clip = {0, 0, 0, 100}});
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DrawTrianglesTest, ConvertsToFixedPointByTruncation)
{
    const uint32_t texels[12] = {};
    const TextureInfo texture = MakeTextureInfo(texels, 4, 3);
    // The first x times 65536 is about 720895.3, which truncates to 0xAFFFF; rounding to nearest
    // would rather suit 11 if the value were slightly larger, so the fraction is kept well below
    // one unit.
    const std::vector<Vertex> triangle = {
        {10.99999f, 20.5f, 0.5f, 0.1f, 0x80402010},
        {30.0f, 20.5f, 1.0f, 0.0f, 0xFF000000},
        {10.99999f, 40.25f, 0.0f, 1.0f, 0x00FFFFFF},
    };
    Draw(triangle, {.texture = &texture, .vertexColours = true});
    ASSERT_EQ(g_calls.size(), 1u);
    const FixedVertex& first = g_calls[0].records[0];
    EXPECT_EQ(first.x, 0xAFFFF);
    EXPECT_EQ(first.y, 0x148000);
    // Texture coordinates are scaled by the texture size, here 4 x 3, before conversion: u is 0.5
    // * 4 = 2 texels, v is 0.1 * 3 = 0.3.
    EXPECT_EQ(first.u, 2 * 65536);
    EXPECT_EQ(first.v, 19660);  // 0.3 texels, truncated
    EXPECT_EQ(first.a, 0x80 << 16);
    EXPECT_EQ(first.r, 0x40 << 16);
    EXPECT_EQ(first.g, 0x20 << 16);
    EXPECT_EQ(first.b, 0x10 << 16);
}

TEST_F(DrawTrianglesTest, TintRecordIsAlphaRedGreenBlueHeldToByteRange)
{
    // The colour array is ordered red, green, blue, alpha, while the record starts with alpha. The
    // out-of-range blue 300 is held to 255 and alpha -4 to 0.
    Draw(Triangle(), {.colour = {10, 20, 300, -4}});
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].tint.alpha, 0);
    EXPECT_EQ(g_calls[0].tint.red, 10);
    EXPECT_EQ(g_calls[0].tint.green, 20);
    EXPECT_EQ(g_calls[0].tint.blue, 255);
}

// Coordinates that do not fit 16.16, or are not numbers, skip their triangle;
// the other triangles of the strip still draw.
TEST_F(DrawTrianglesTest, UnrepresentableTriangleSkippedRestOfStripDrawn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        g_calls.clear();
        // Triangle 0 holds the bad vertex; triangle 1 (1, 3, 2) does not.
        const std::vector<Vertex> strip = {
            {bad, 10, 0, 0, 0}, {20, 10, 0, 0, 0}, {10, 20, 0, 0, 0}, {20, 20, 0, 0, 0}};
        Draw(strip, {});
        EXPECT_EQ(g_calls.size(), 1u) << bad;
    }
    g_calls.clear();
    const uint32_t texel = 0;
    const TextureInfo texture = MakeTextureInfo(&texel, 1, 1);
    // The positions are all good here; with a texture, one u that is not a number is enough to
    // skip the triangle.
    const std::vector<Vertex> badU = {{10, 10, nan, 0, 0}, {20, 10, 0, 0, 0}, {10, 20, 0, 0, 0}};
    Draw(badU, {.texture = &texture});
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DrawTrianglesTest, NothingDrawnBeforeInitFillers)
{
    // Wipes the spies as well, so what matters is that DrawStrip returns without calling through a
    // null entry. TearDown brings the real table back.
    std::memset(Fillers, 0, sizeof(Fillers));
    Draw(Triangle(), {.vertexColours = true});
    EXPECT_TRUE(g_calls.empty());
}

TEST(FillerTableTest, CellsFollowTheModeRule)
{
    InitFillers();
    for (int group = 0; group < 4; ++group) {
        for (uint32_t mode = 0; mode < 32; ++mode) {
            const FillFunc cell = Fillers[group * 32 + mode];
            ASSERT_NE(cell, nullptr);
            const bool textured = (mode & FILL_TEXTURED) != 0;
            // Neither texture nor vertex colours: every such cell is FillNothing, including entry
            // 0, which a plain untextured draw selects.
            if (!textured && (mode & FILL_VERTEX_COLOURS) == 0) {
                EXPECT_EQ(cell, &FillNothing) << group << "/" << mode;
            } else if (!textured) {
                // One Gouraud filler per group and tint, whatever BI and BL say.
                const uint32_t base = FILL_VERTEX_COLOURS | (mode & FILL_TINT);
                EXPECT_EQ(cell, Fillers[group * 32 + base]) << group << "/" << mode;
                EXPECT_NE(cell, &FillNothing);
            } else {
                // A mode with the FILL_TEXTURED bit is never smaller than that bit's value, so
                // starting there misses no textured cell. Over the whole loop every pair of
                // textured cells in a group is compared.
                for (uint32_t other = FILL_TEXTURED; other < mode; ++other) {
                    EXPECT_NE(cell, Fillers[group * 32 + other]) << group << "/" << mode << " vs " << other;
                }
            }
        }
    }
    EXPECT_NE(Fillers[FILL_VERTEX_COLOURS], Fillers[FILL_VERTEX_COLOURS | FILL_TINT]);
    // Every group has fillers of its own, but for the plain RGB888 cells,
    // which hold the ARGB fillers.
    for (uint32_t mode = FILL_VERTEX_COLOURS; mode < 32; ++mode) {
        // FillNothing is common to all groups, so these modes would fail the comparison between
        // groups.
        if (Fillers[mode] == &FillNothing) {
            continue;
        }
        for (int group = 1; group < 4; ++group) {
            for (int other = 0; other < group; ++other) {
                const bool plain = mode == FILL_TEXTURED || mode == (FILL_TEXTURED | FILL_BILINEAR);
                const bool shared = group == FORMAT_RGB888 && other == FORMAT_ARGB8888 && plain;
                // Comparing two booleans checks both directions: the plain RGB888 cells must equal
                // the ARGB ones, and every other pair must differ.
                EXPECT_EQ(Fillers[group * 32 + mode] == Fillers[other * 32 + mode], shared)
                    << "mode " << mode << ", groups " << group << " and " << other;
            }
        }
    }
}

TEST(TextureInfoTest, FieldsFromSize)
{
    // One texel stands behind all the sizes used below, so MakeTextureInfo must work from the
    // dimensions without reading the pixels.
    const uint32_t texel = 0;
    const TextureInfo info = MakeTextureInfo(&texel, 100, 7);
    // The shift is 16 less the whole part of log2 of the width: 64 <= 100 < 128 gives 6, and width
    // 1 gives 0. maxU and maxV are the last column and row in 16.16, and a negative size yields a
    // texel count of 0.
    EXPECT_EQ(info.widthShift, 16 - 6);
    EXPECT_EQ(info.maxU, 99 << 16);
    EXPECT_EQ(info.maxV, 6 << 16);
    EXPECT_EQ(info.texelCount, 700u);
    EXPECT_EQ(MakeTextureInfo(&texel, 1, 1).widthShift, 16);
    EXPECT_EQ(MakeTextureInfo(&texel, -3, 5).texelCount, 0u);
}

// A memory image whose analysis is counted.
class CountingImage : public Glim::MemoryImage {
public:
    CountingImage() : Glim::MemoryImage(nullptr) {}
    // Still runs the base analysis, so the image behaves as usual while being counted.
    void AnalysePixels() override
    {
        ++m_analyses;
        Glim::MemoryImage::AnalysePixels();
    }
    int m_analyses = 0;
};

// Copies all the given texels as one block, so there must be no more than width * height of them.
// PixelsChanged comes after the copy because the image cannot notice a direct write to its memory.
std::unique_ptr<CountingImage> MakeTexture(int width, int height, const std::vector<uint32_t>& texels)
{
    auto image = std::make_unique<CountingImage>();
    image->Resize(width, height);
    std::memcpy(image->GetPixels(), texels.data(), texels.size() * sizeof(uint32_t));
    image->PixelsChanged();
    return image;
}

// Sixteen different texels, so a pixel taken from the wrong place shows up. With alpha 0xFF,
// number 5 is 0xFF5005FA.
std::vector<uint32_t> NumberedTexels(uint32_t alpha)
{
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 16; ++i) {
        texels.push_back((alpha << 24) | (i * 0x10 << 16) | (i << 8) | (255 - i));
    }
    return texels;
}

TEST(DrawTrianglesImageTest, TextureAnalysedEvenWhenNothingIsDrawn)
{
    InitFillers();
    auto texture = MakeTexture(4, 4, NumberedTexels(0xFF));
    Canvas canvas(4, 4, 0);
    const std::array<int32_t, 4> clip = {0, 0, 4, 4};
    const std::array<int32_t, 4> white = {255, 255, 255, 255};
    // Two vertices make no triangle, yet the texture must be analysed exactly once, counted from
    // its creation.
    const Vertex vertices[2] = {};
    DrawTriangles(clip.data(), white.data(), vertices, 2, texture.get(), canvas.Pixels(), canvas.PitchBytes(),
                  0x8888, false, false);
    EXPECT_EQ(texture->m_analyses, 1);
    EXPECT_TRUE(canvas.GuardIntact());
    EXPECT_EQ(canvas.At(0, 0), 0u);
}

// Strip order: top left, top right, bottom left, bottom right. Coordinates 0 to 1 over four pixels
// advance one texel per pixel.
std::array<Vertex, 4> WholeImageQuad()
{
    return {{{0, 0, 0, 0, 0xFFFFFFFF}, {4, 0, 1, 0, 0xFFFFFFFF}, {0, 4, 0, 1, 0xFFFFFFFF}, {4, 4, 1, 1, 0xFFFFFFFF}}};
}

// The matrix draw of a whole 4 x 4 image at scale 1 copies it texel for texel.
TEST(DrawTrianglesImageTest, QuadCopiesTexture)
{
    InitFillers();
    const std::vector<uint32_t> texels = NumberedTexels(0xFF);
    auto texture = MakeTexture(4, 4, texels);
    // One pixel larger than the quad each way, so the inclusive bounds reach 4 and the quad's
    // edges at 4 are not clipped. Row and column 4 must keep the background.
    const std::array<int32_t, 4> clip = {0, 0, 5, 5};
    const std::array<int32_t, 4> white = {255, 255, 255, 255};
    for (int32_t format : {0x8888, 0x888}) {
        Canvas canvas(5, 5, 0x12345678);
        DrawTriangles(clip.data(), white.data(), WholeImageQuad().data(), 4, texture.get(), canvas.Pixels(),
                      canvas.PitchBytes(), format, false, false);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                // The same value is expected for both formats, alpha byte included, which fits the
                // plain RGB888 cells holding the ARGB fillers.
                const uint32_t expected = (x < 4 && y < 4) ? texels[y * 4 + x] : 0x12345678;
                EXPECT_EQ(canvas.At(x, y), expected) << format << " at " << x << "," << y;
            }
        }
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

// Clipped to its own 4 x 4 area, the quad's new vertices land on the last
// column and row (the inclusive bounds), which the fill rule leaves out.
TEST(DrawTrianglesImageTest, ClipBoundsOnLastColumnAndRowLeaveThemUnfilled)
{
    InitFillers();
    auto texture = MakeTexture(4, 4, NumberedTexels(0xFF));
    const std::array<int32_t, 4> clip = {0, 0, 4, 4};
    const std::array<int32_t, 4> white = {255, 255, 255, 255};
    Canvas canvas(4, 4, 0x12345678);
    DrawTriangles(clip.data(), white.data(), WholeImageQuad().data(), 4, texture.get(), canvas.Pixels(),
                  canvas.PitchBytes(), 0x8888, false, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Checks both ways: the last column and row keep the background, and every other pixel
            // has changed. The texels have alpha 0xFF, so none of them can equal the background.
            EXPECT_EQ(canvas.At(x, y) == 0x12345678u, x == 3 || y == 3) << x << "," << y;
        }
    }
}

// Translucent texels select the blended filler: half-alpha texels over opaque
// black come out at half brightness.
TEST(DrawTrianglesImageTest, TranslucentTextureBlends)
{
    InitFillers();
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0x80FFFFFF));
    const std::array<int32_t, 4> clip = {0, 0, 4, 4};
    const std::array<int32_t, 4> white = {255, 255, 255, 255};
    // The zero vertex colours have no effect because the draw has vertex colours switched off.
    const Vertex quad[4] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}, {4, 4, 1, 1, 0}};
    Canvas canvas(4, 4, 0xFF000000);
    DrawTriangles(clip.data(), white.data(), quad, 4, texture.get(), canvas.Pixels(), canvas.PitchBytes(), 0x8888,
                  false, false);
    EXPECT_EQ(canvas.At(1, 1), 0xFF7F7F7Fu);
    // Column and row 3 are the clip's inclusive bounds, so this corner stays unfilled and keeps
    // the opaque black.
    EXPECT_EQ(canvas.At(3, 3), 0xFF000000u);
}

}  // namespace
