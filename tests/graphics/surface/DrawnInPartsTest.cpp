// A frame drawn again in parts: each draw cut by a clip gives, inside the
// clip, the pixels the same draw gives uncut, and leaves every pixel outside
// it as it was. For the draws the widgets make (plain, stretched both ways,
// turned and scaled, distorted, tinted, additive, fills and lines), onto a
// display surface in 32 and 16 bits and onto a memory image, cut by clips
// that cross the picture's edges and its middle.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/Transform.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/raster/TriRaster.h"
#include "graphics/surface/SurfaceTestSupport.h"

namespace SurfaceTest {
namespace DrawnInPartsCases {

using Glim::Color;
using Glim::Rect;

// The size of the display and of both kinds of target. The clips are written for these numbers:
// the first three are full-height columns starting at 0, 20 and 43, and the last of them ends at
// 43 + 21 = 64, the right edge.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Fills a picture from a seeded generator whose sequence the C++ standard fixes, so the same seed
// gives the same pixels on each run. Neighbouring pixels are unrelated, so a draw that samples one
// pixel off shows up in the comparison, where a flat picture would hide it.
std::vector<uint32_t> Noise(int width, int height, uint32_t seed, bool opaque) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t& pixel : pixels) {
        pixel = random();
        // The generator fills all 32 bits, alpha included; an opaque picture keeps the random
        // colour and gets alpha 255.
        if (opaque) {
            pixel |= 0xFF000000u;
        }
    }
    return pixels;
}

// One kind of draw under test. It is called once without a clip and once for each clip, with a new
// Graphics each time, so it may change the Graphics state freely but must do the same work on
// every call.
struct Draw {
    const char* name;
    std::function<void(Glim::Graphics&, Glim::Image& opaque, Glim::Image& clear)> draw;
};

const Draw kDraws[] = {
    {"plain", [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) { g.DrawImage(&opaque, 5, 7); }},
    {"translucent", [](Glim::Graphics& g, Glim::Image&, Glim::Image& clear) { g.DrawImage(&clear, -3, 9); }},
    {"stretched larger",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         g.mFastStretch = true;
         g.DrawImageStretched(&opaque, 3, 2, 57, 41);
     }},
    {"stretched smaller, past the edge",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         g.mFastStretch = true;
         // Starts 7 pixels left of the target, so the target's own edge cuts the picture as well
         // as the clip.
         g.DrawImageStretched(&opaque, -7, 20, 23, 35);
     }},
    {"stretched translucent",
     [](Glim::Graphics& g, Glim::Image&, Glim::Image& clear) {
         g.mFastStretch = true;
         g.DrawImageStretched(&clear, 4, 3, 51, 37);
     }},
    {"stretched smooth",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         g.mFastStretch = false;
         g.DrawImageStretched(&opaque, 3, 2, 57, 41);
     }},
    {"stretched and tinted",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         g.mFastStretch = true;
         g.mColorizeImages = true;
         // The tint is not fully opaque.
         g.mColor = Color(200, 120, 60, 180);
         g.DrawImageStretched(&opaque, 3, 2, 57, 41);
     }},
    {"turned",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         Glim::Transform transform;
         // Turning and shifting do not commute, so the order of these calls is part of the case.
         transform.RotateDeg(17);
         transform.Translate(30, 22);
         // The source rectangle covers the whole picture and must match the 20 by 16 size the test
         // gives its images.
         g.DrawImageTransform(&opaque, transform, 0, 0, Rect(0, 0, 20, 16));
     }},
    {"scaled",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         Glim::Transform transform;
         transform.Scale(1.7f, 1.3f);
         transform.Translate(31, 23);
         g.DrawImageTransform(&opaque, transform, 0, 0, Rect(0, 0, 20, 16));
     }},
    {"turned additive",
     [](Glim::Graphics& g, Glim::Image&, Glim::Image& clear) {
         Glim::Transform transform;
         transform.RotateDeg(-31);
         transform.Translate(28, 25);
         g.mDrawMode = Glim::kDrawModeAdditive;
         g.DrawImageTransform(&clear, transform, 0, 0, Rect(0, 0, 20, 16));
     }},
    {"turned and scaled",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         Glim::Transform transform;
         transform.Scale(1.4f, 0.8f);
         transform.RotateDeg(23);
         transform.Translate(32, 24);
         g.DrawImageTransform(&opaque, transform, 0, 0, Rect(0, 0, 20, 16));
     }},
    {"distorted",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         // As a distorted bitmap draws its mesh: textured triangles sharing an edge.
         const Glim::TriVertexTriangle mesh[2] = {
             {{4.3f, 6.2f, 0, 0, 0}, {58.6f, 3.1f, 1, 0, 0}, {9.7f, 44.4f, 0, 1, 0}},
             {{58.6f, 3.1f, 1, 0, 0}, {51.2f, 40.8f, 1, 1, 0}, {9.7f, 44.4f, 0, 1, 0}}};
         // This call goes straight to the destination image, so the clip, the draw mode and the
         // translation take effect only because they are passed on from the Graphics here.
         g.mDestImage->DrawTexturedTriangles(&opaque, mesh, 2, g.mClipRect, Color::White(), g.mDrawMode, g.mTransX,
                                             g.mTransY, g.mLinearBlend);
     }},
    {"mirrored",
     [](Glim::Graphics& g, Glim::Image& opaque, Glim::Image&) {
         g.mFastStretch = true;
         // The destination spans x from -5 to 45, so it crosses the target's left edge.
         g.DrawImageStretchMirror(Rect(-5, 6, 50, 33), Rect(0, 0, 20, 16), &opaque, true);
     }},
    {"fill", [](Glim::Graphics& g, Glim::Image&, Glim::Image&) {
         g.mColor = Color(10, 200, 90, 140);
         g.FillRect(6, 5, 50, 30);
     }},
    {"line", [](Glim::Graphics& g, Glim::Image&, Glim::Image&) {
         g.mColor = Color(250, 250, 10, 255);
         // A slanted line shows whether clipping keeps the steps of the whole line; starting
         // afresh at the clip's edge could round to other pixels.
         g.DrawLine(2, 40, 60, 3);
     }},
};

// Clips across the pictures' edges, through their middles, one pixel wide.
const Rect kClips[] = {Rect(0, 0, 20, 48), Rect(20, 0, 23, 48), Rect(43, 0, 21, 48), Rect(0, 0, 64, 11),
                       Rect(0, 11, 64, 1),  Rect(7, 12, 30, 29), Rect(33, 9, 1, 30), Rect(9, 30, 50, 1)};

// The parameter is an index into kFormats, not a format itself.
class DrawnInParts : public ::testing::TestWithParam<size_t> {
protected:
    // As the game does at start-up: without the fillers the turned and
    // scaled and the distorted pictures draw nothing, whole or in parts.
    static void SetUpTestSuite() { Glim::TriRaster::InitFillers(); }
};

// For each target and draw, three kinds of image start from the same ground: one left untouched,
// one drawn whole, and one per clip drawn in part. The part must equal the whole image inside the
// clip and the untouched one outside it.
TEST_P(DrawnInParts, EachPartGivesWhatTheWholeDrawGivesThere) {
    const Platform::PixelFormat& format = kFormats[GetParam()].mFormat;
    WindowedDisplay display(format, kWidth, kHeight);
    // The pictures and the ground use different seeds, so a pixel left undrawn is unlikely to pass
    // for a drawn one.
    auto opaque = display.MakeImage(20, 16, Noise(20, 16, 1, true));
    auto clear = display.MakeImage(20, 16, Noise(20, 16, 2, false));
    const std::vector<uint32_t> ground = Noise(kWidth, kHeight, 3, true);
    // The targets: a surface of the display's format, and a memory image.
    struct Target {
        const char* name;
        std::function<std::unique_ptr<Glim::Image>()> make;
        std::function<std::vector<uint32_t>(Glim::Image&)> read;
    };
    const Target targets[] = {
        {"surface",
         [&] {
             auto image = display.MakeImage(kWidth, kHeight, ground);
             EXPECT_TRUE(image->CreateSurface());
             // Comes after CreateSurface, which needs the pixels; from here the surface alone
             // holds the picture.
             image->DeletePixelCopies();
             return std::unique_ptr<Glim::Image>(std::move(image));
         },
         [](Glim::Image& image) { return RawPixels(static_cast<Glim::DDImage&>(image)); }},
        {"memory",
         [&] {
             auto image = Glim::MemoryImage::Create(kWidth, kHeight);
             image->CopyPixelsFrom(ground.data(), kWidth, kHeight, true);
             return std::unique_ptr<Glim::Image>(std::move(image));
         },
         [](Glim::Image& image) {
             const uint32_t* pixels = static_cast<Glim::MemoryImage&>(image).GetPixels();
             // Copies the pixels out, so the result stays valid after the image is gone.
             return std::vector<uint32_t>(pixels, pixels + kWidth * kHeight);
         }},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        for (const Draw& draw : kDraws) {
            SCOPED_TRACE(draw.name);
            std::unique_ptr<Glim::Image> untouched = target.make();
            // Read back from a target instead of taken from the ground, since a 16-bit surface
            // cannot hold the full 32-bit values.
            const std::vector<uint32_t> before = target.read(*untouched);
            std::unique_ptr<Glim::Image> whole = target.make();
            {
                Glim::Graphics g(whole.get());
                draw.draw(g, *opaque, *clear);
            }
            const std::vector<uint32_t> expected = target.read(*whole);
            // Each clip whose draw differs, with the first pixel that does.
            std::string differing;
            for (const Rect& clip : kClips) {
                // A new target for each clip: the clips overlap, and a translucent or additive
                // draw repeated on the same pixels would build up.
                std::unique_ptr<Glim::Image> part = target.make();
                {
                    Glim::Graphics g(part.get());
                    // The clip is set before the draw because the distorted case reads it from the
                    // Graphics.
                    g.ClipRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight);
                    draw.draw(g, *opaque, *clear);
                }
                const std::vector<uint32_t> drawn = target.read(*part);
                // Setting found ends both loops, so each clip reports just its first differing
                // pixel in row order.
                for (int y = 0, found = 0; y < kHeight && found == 0; ++y) {
                    for (int x = 0; x < kWidth && found == 0; ++x) {
                        // The right and bottom edges are exclusive: the clip at x 20 with width 23
                        // covers 20 to 42, and column 43 belongs to the next one.
                        const bool inside = x >= clip.mX && x < clip.mX + clip.mWidth && y >= clip.mY &&
                                            y < clip.mY + clip.mHeight;
                        const size_t i = static_cast<size_t>(y) * kWidth + x;
                        if (drawn[i] != (inside ? expected[i] : before[i])) {
                            found = 1;
                            differing += "clip " + std::to_string(clip.mX) + "," + std::to_string(clip.mY) + " " +
                                         std::to_string(clip.mWidth) + "x" + std::to_string(clip.mHeight) + " at " +
                                         std::to_string(x) + "," + std::to_string(y) + (inside ? " inside; " : " outside; ");
                        }
                    }
                }
            }
            // Checked once per draw, after all the clips, so one failure lists each clip that
            // differs; the traces add the target and the draw.
            EXPECT_EQ(differing, "");
        }
    }
}

// Indices 0 and 2 are Xrgb8888 and Rgb565, so reordering kFormats would change which formats run
// here.
INSTANTIATE_TEST_SUITE_P(Formats, DrawnInParts, testing::Values(size_t{0}, size_t{2}), FormatName);

}  // namespace DrawnInPartsCases
}  // namespace SurfaceTest
