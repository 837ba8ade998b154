// Coordinates come from data files and cannot be trusted: whatever the
// vertices, a draw writes only inside its clip rectangle and never faults.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/raster/TriRaster.h"

namespace RobustnessCases {

using namespace Glim::TriRaster;
using RasterTest::Canvas;

// Feeds DrawStrip with random strips and with hand-built triangles, then compares the buffer with
// its earlier or untouched contents wherever the clip rectangle does not reach. Generator supplies
// the random strips' values from one seeded engine, so each draw of a number shifts those that
// follow it. The random test keeps drawing on one canvas and takes a copy before each strip, while
// the hazard test uses a new pair of canvases for each triangle and clip. Both call InitFillers
// first.
class Generator {
public:
    // The standard fixes the output of mt19937 for a given seed, so Bits returns the same sequence
    // on each run.
    explicit Generator(uint32_t seed) : m_engine(seed) {}

    uint32_t Bits() { return static_cast<uint32_t>(m_engine()); }
    // Gives 0 to n - 1. n must be positive, since 0 would divide by zero. The remainder is taken
    // unsigned, so it cannot be negative.
    int Below(int n) { return static_cast<int>(Bits() % static_cast<uint32_t>(n)); }
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24 for a fraction from
    // 0 to just under 1. Bits of 0x80000000 give 0.5, so Between(-0.5f, 1.5f) returns 0.5.
    float Between(float low, float high) { return low + (high - low) * static_cast<float>(Bits() >> 8) / 16777216.0f; }

    // A coordinate along an axis of `extent` pixels: mostly near the canvas,
    // sometimes snapped to whole or half pixels, sometimes absurd.
    float Coordinate(float extent)
    {
        // Cases 0 to 6 each come up about once in 16 calls, and the remaining nine values share
        // the default near the canvas.
        switch (Below(16)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return Below(2) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case 2: return (Below(2) ? 1.0f : -1.0f) * std::ldexp(1.0f, 10 + Below(118));  // 2^10 .. 2^127
        // Straddles 32768, the first whole number too large for signed 16.16.
        case 3: return (Below(2) ? 1.0f : -1.0f) * Between(32000.0f, 33000.0f);
        // Whole pixels from -1 to extent + 1, so vertices fall exactly on the canvas edges and one
        // pixel beyond them.
        case 4: return static_cast<float>(Below(static_cast<int>(extent) + 3) - 1);
        // Half pixels from -1 to extent + 1.5: for 23 pixels the integer runs from -2 to 49, which
        // gives -1 to 24.5.
        case 5: return static_cast<float>(Below(2 * static_cast<int>(extent) + 6) - 2) * 0.5f;
        case 6: return Between(-3.0f * extent, 4.0f * extent);
        default: return Between(-0.5f * extent, 1.5f * extent);
        }
    }

    float TextureCoordinate()
    {
        switch (Below(12)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        // Powers of two from 1 to 2^127, the largest power of two a float can hold.
        case 1: return (Below(2) ? 1.0f : -1.0f) * std::ldexp(1.0f, Below(128));
        default: return Between(-0.5f, 1.5f);
        }
    }

private:
    std::mt19937 m_engine;
};

// Owns the texels whose address goes into the TextureInfo, so it must live as long as the draws.
// The empty 0 x 0 entry tests a texture without texels.
struct Texture {
    std::vector<uint32_t> texels;
    int width;
    int height;
};

// Draws 200,000 random triangles as strips of three to six vertices and
// checks after every strip that nothing outside its clip rectangle changed.
// A 16-bit draw uses the same buffer with pixels of two bytes, sometimes
// with an odd pitch, whose low bit the fillers drop.
TEST(RobustnessTest, RandomTrianglesStayInsideClip)
{
    InitFillers();
    Generator random(20240611);
    const Texture textures[] = {
        {{0xFF102030}, 1, 1},
        {{0x00FFFFFF, 0x80FF0000, 0xFF00FF00, 0x0A0000FF, 0xFFFFFFFF, 0x7F7F7F7F}, 3, 2},
        {std::vector<uint32_t>(16, 0xC0FFEEDD), 4, 4},
        {{}, 0, 0},
    };
    // The check treats 0x565 and 0x555 as two bytes per pixel and the other values, unusual ones
    // included, as four.
    const int32_t formats[] = {0x8888, 0x888, 0, 0x1234, 0x565, 0x555};

    // 23 pixels of a 27-pixel pitch with a guard of 6 give a stride of 39 words, or 156 bytes. The
    // four columns after each row count as guard as well.
    Canvas canvas(23, 17, 0x55AA55AA, 27, 6);
    std::vector<uint32_t> before;
    int triangles = 0;
    int stripsThatDrew = 0;
    while (triangles < 200000) {
        // Clip: usually the whole canvas, else a random part of it, sometimes empty.
        std::array<int32_t, 4> clip = {0, 0, canvas.Width(), canvas.Height()};
        if (random.Below(3) == 0) {
            clip[0] = random.Below(canvas.Width());
            clip[1] = random.Below(canvas.Height());
            // The size is at most what remains from the origin, so the clip stays inside the
            // canvas: an origin of 20 leaves a width of 0 to 3. A size of 0 makes it empty.
            clip[2] = random.Below(canvas.Width() - clip[0] + 1);
            clip[3] = random.Below(canvas.Height() - clip[1] + 1);
        }
        std::array<int32_t, 4> colour = {255, 255, 255, 255};
        if (random.Below(2) == 0) {
            for (int32_t& channel : colour) {
                // About one channel in eight falls between -200 and 399, so colours outside 0-255
                // get in too.
                channel = random.Below(8) == 0 ? random.Below(600) - 200 : random.Below(256);
            }
        }
        const Texture* texture = random.Below(4) == 0 ? nullptr : &textures[random.Below(4)];
        TextureInfo info{};
        if (texture != nullptr) {
            // Passes null explicitly, because data() of an empty vector may or may not be null.
            info = MakeTextureInfo(texture->texels.empty() ? nullptr : texture->texels.data(), texture->width,
                                   texture->height);
        }
        const int count = 3 + random.Below(4);
        std::vector<Vertex> strip(count);
        for (Vertex& vertex : strip) {
            vertex.x = random.Coordinate(static_cast<float>(canvas.Width()));
            vertex.y = random.Coordinate(static_cast<float>(canvas.Height()));
            vertex.u = random.TextureCoordinate();
            vertex.v = random.TextureCoordinate();
            vertex.colour = random.Bits();
        }
        // Degenerate strips: repeated and collinear vertices.
        if (random.Below(8) == 0) {
            // Two equal corners leave the first triangle without area.
            strip[2] = strip[random.Below(2)];
        } else if (random.Below(8) == 0) {
            // Puts the third vertex on the line through the first two, with the second halfway:
            // (0, 0) and (3, 2) give (6, 4). Infinite inputs can turn into NaN here.
            strip[2].x = 2 * strip[1].x - strip[0].x;
            strip[2].y = 2 * strip[1].y - strip[0].y;
        }

        const int32_t format = formats[random.Below(6)];
        const bool sixteenBit = format == 0x565 || format == 0x555;
        const int pixelBytes = sixteenBit ? 2 : 4;
        // The canvas pitch of 156 is even, so adding 1 gives 157, which still halves to 78 pixels
        // per row.
        const uint32_t pitch = canvas.PitchBytes() + (sixteenBit ? static_cast<uint32_t>(random.Below(2)) : 0u);

        // Taken before each strip because the canvas is not cleared between strips, so the fill
        // colour is no longer what most pixels hold.
        before = canvas.Words();
        DrawStrip(clip.data(), colour.data(), strip.data(), count, texture != nullptr ? &info : nullptr,
                  random.Below(2) == 0, canvas.Pixels(), pitch, format, random.Below(2) == 0, random.Below(2) == 0);
        // A strip of n vertices makes n - 2 triangles, 1 to 4 here, so the loop may end slightly
        // above the target.
        triangles += count - 2;

        const std::vector<uint32_t>& after = canvas.Words();
        stripsThatDrew += after != before ? 1 : 0;
        // Byte b of buffer row `row` belongs to pixel ((b - 4 * guard) / pixelBytes, row - guard).
        const int guard = canvas.Guard();
        const int rowBytes = canvas.Stride() * 4;
        const int rows = static_cast<int>(after.size()) / canvas.Stride();
        // Comparing bytes lets one loop check both pixel sizes, and a partly overwritten pixel is
        // noticed as well.
        const auto* afterBytes = reinterpret_cast<const uint8_t*>(after.data());
        const auto* beforeBytes = reinterpret_cast<const uint8_t*>(before.data());
        for (int row = 0; row < rows; ++row) {
            const int y = row - guard;
            const bool rowInClip = y >= clip[1] && y < clip[1] + clip[3];
            const size_t start = static_cast<size_t>(row) * rowBytes;
            for (int column = 0; column < rowBytes; ++column) {
                const int fromFirst = column - 4 * guard;
                // Division truncates towards zero, so -1 / 4 would be 0 and a byte left of the
                // canvas would pass for column 0. Negative offsets therefore become -1, which lies
                // in no clip.
                const int x = fromFirst < 0 ? -1 : fromFirst / pixelBytes;
                const bool inClip = rowInClip && x >= clip[0] && x < clip[0] + clip[2];
                if (!inClip && afterBytes[start + column] != beforeBytes[start + column]) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside clip " << clip[0] << "," << clip[1]
                                  << " " << clip[2] << "x" << clip[3] << " changed, format " << std::hex
                                  << format << std::dec << ", pitch " << pitch << "; strip:";
                    for (const Vertex& v : strip) {
                        // Hexadecimal floats print the exact bits, so the failing strip can be
                        // rebuilt without rounding.
                        ADD_FAILURE() << std::hexfloat << v.x << ", " << v.y;
                    }
                    // Stops at the first stray byte, since one bad strip could otherwise report
                    // thousands.
                    return;
                }
            }
        }
    }
    EXPECT_TRUE(canvas.GuardIntact());
    // A draw that did nothing would pass all the checks above. Strips are counted when they change
    // at least one word.
    EXPECT_GT(stripsThatDrew, 5000) << "the strips must mostly reach the canvas";
}

// Hand-made hazards the random strips rarely hit.
TEST(RobustnessTest, HazardsDrawOnlyInsideClip)
{
    InitFillers();
    // Exact in float: one unit is 2^-16, and floats near 1 are spaced 2^-23 or closer.
    const auto unitsFromRow1 = [](int units) { return 1.0f + static_cast<float>(units) / 65536.0f; };
    struct Case {
        const char* name;
        std::array<Vertex, 3> triangle;
    };
    std::vector<Case> cases;
    // Cross one row centre with a height of a few 16.16 units: the edges'
    // steps per row do not fit 32 bits.
    for (int above : {1, 17, 40}) {
        for (int below : {1, 6}) {
            const float top = unitsFromRow1(-above);
            const float bottom = unitsFromRow1(below);
            // The apex is at the left and the base runs right. With one unit above and one below,
            // the long edge moves 22.3 pixels in 2/65536 of a row, about 730,000 pixels per row,
            // while signed 16.16 ends at 32768.
            cases.push_back({"sliver", {{{0.4f, top, 0, 0, 0xFFFFFFFF}, {3.0f, bottom, 0, 0, 0xFFFFFFFF},
                                         {22.7f, bottom, 0, 0, 0xFFFFFFFF}}}});
            // The mirrored sliver, with its steep steps running left.
            cases.push_back({"sliver", {{{22.7f, top, 0, 0, 0xFFFFFFFF}, {20.1f, bottom, 0, 0, 0xFFFFFFFF},
                                         {0.3f, bottom, 0, 0, 0xFFFFFFFF}}}});
        }
    }
    // Clipping in float against vertices millions of pixels away leaves new
    // vertices a pixel or more off their bound.
    for (float far : {-1.1e7f, -3.3e7f, -1.7e8f, 7.7e7f, 3.1e9f}) {
        // Floats this large are coarse: neighbours lie 1 apart at 1.1e7, 16 apart at 1.7e8 and 256
        // apart at 3.1e9, so intersections computed from them lose the fraction of a pixel.
        for (float offset : {0.1f, 3.7f, 11.3f}) {
            cases.push_back({"far vertex", {{{far, offset, 0, 0, 0xFFFFFFFF},
                                             {9.5f + offset, 15.9f, 1, 1, 0xFFFFFFFF},
                                             {2.0f + offset, -far, 0, 1, 0xFFFFFFFF}}}});
            // Swaps the roles of the axes, so the far distances also meet the clip's other pair of
            // bounds.
            cases.push_back({"far vertex", {{{offset, far, 0, 0, 0xFFFFFFFF},
                                             {-far, 9.5f + offset, 1, 1, 0xFFFFFFFF},
                                             {22.9f, 1.0f + offset, 0, 1, 0xFFFFFFFF}}}});
        }
    }
    const std::array<int32_t, 4> white = {255, 255, 255, 255};
    for (const Case& c : cases) {
        // First the whole canvas, then columns 3 to 19 and rows 2 to 12, where a stray write may
        // hit ordinary pixels and not the guard.
        for (const std::array<int32_t, 4>& clip : {std::array<int32_t, 4>{0, 0, 24, 16}, {3, 2, 17, 11}}) {
            Canvas canvas(24, 16, 0, 24, 8);
            // Never drawn to, so it holds the fill inside and the guard word around it, and one
            // comparison covers both.
            Canvas reference(24, 16, 0, 24, 8);
            DrawStrip(clip.data(), white.data(), c.triangle.data(), 3, nullptr, false, canvas.Pixels(),
                      canvas.PitchBytes(), 0x8888, false, true);
            // With a guard of 8 these loops visit the whole buffer. At (-8, -8) the offset is -328
            // from a first pixel at index 328, which is the buffer's first word.
            for (int y = -8; y < 24; ++y) {
                for (int x = -8; x < 32; ++x) {
                    const bool inClip = x >= clip[0] && x < clip[0] + clip[2] && y >= clip[1] && y < clip[1] + clip[3];
                    if (!inClip) {
                        ASSERT_EQ(canvas.Pixels()[y * canvas.Stride() + x], reference.Pixels()[y * canvas.Stride() + x])
                            << c.name << " " << c.triangle[0].x << "," << c.triangle[0].y << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

}  // namespace
