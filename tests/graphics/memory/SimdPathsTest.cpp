// The vector drawing loops against the scalar loops: every draw is made once
// per instruction-set level on the same pixels, and the pictures must agree
// bit for bit. Sizes 1..67, every alignment, runs of every length, opaque
// destinations and destinations with alpha.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graphics/ImageTestSupport.h"
#include "graphics/surface/SurfaceTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/MemoryImageLocal.h"

namespace SimdPathsCases {

using namespace GraphicsTest;
using Glim::Color;
using Glim::MemoryImage;
using Glim::Rect;
using Glim::ImageDraw::SimdLevel;

// Puts the full instruction set back however the test ends.
struct SimdLimitScope {
    ~SimdLimitScope() { Glim::ImageDraw::SetSimdLimit(SimdLevel::Avx512); }
};

// The levels this processor has, scalar first.
std::vector<SimdLevel> Levels() {
    SimdLimitScope scope;
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        Glim::ImageDraw::SetSimdLimit(level);
        if (Glim::ImageDraw::ActiveSimd() == level) {
            levels.push_back(level);
        }
    }
    return levels;
}

enum class AlphaMix { Opaque, Layer, Sprite };

// Pixels in runs of 1..maxRun equal-class alpha: for a sprite 0, 255 or a
// translucent value per pixel; for a layer one alpha per run (uniform blocks
// and mixed ones, 0 and 255 among them); opaque pixels have alpha 255.
std::vector<uint32_t> RunPixels(std::mt19937& random, size_t count, AlphaMix mix, int maxRun) {
    std::vector<uint32_t> pixels(count);
    size_t i = 0;
    while (i < count) {
        const size_t run = 1 + random() % static_cast<uint32_t>(maxRun);
        const uint32_t kind = random() % 3;
        const uint32_t layerAlpha = kind == 0 ? 0 : (kind == 1 ? 255 : random() % 256);
        for (size_t k = 0; k < run && i < count; ++k, ++i) {
            uint32_t alpha = 255;
            if (mix == AlphaMix::Layer) {
                alpha = layerAlpha;
            } else if (mix == AlphaMix::Sprite) {
                alpha = kind == 0 ? 0 : (kind == 1 ? 255 : 1 + random() % 254);
            }
            pixels[i] = alpha << 24 | (random() & 0xFFFFFF);
        }
    }
    return pixels;
}

struct Trial {
    int32_t width;
    int32_t height;
    int32_t destX;
    int32_t srcX;
    int32_t srcY;
};

// A random rectangle: width 1..67, every start alignment.
Trial RandomTrial(std::mt19937& random) {
    Trial t;
    t.width = 1 + static_cast<int32_t>(random() % 67);
    t.height = 1 + static_cast<int32_t>(random() % 4);
    t.destX = static_cast<int32_t>(random() % 9);
    t.srcX = static_cast<int32_t>(random() % 9);
    t.srcY = static_cast<int32_t>(random() % 2);
    return t;
}

constexpr int32_t kDestWidth = 80;
constexpr int32_t kDestHeight = 6;

// Draws on a fresh copy of the destination (width x height) at each level
// and expects every level's picture to equal the scalar one.
void ExpectLevelsAgreeOn(int32_t width, int32_t height, const std::vector<uint32_t>& dest,
                         const std::function<void(MemoryImage&)>& draw, const std::string& what) {
    SimdLimitScope scope;
    std::vector<uint32_t> scalar;
    for (SimdLevel level : Levels()) {
        Glim::ImageDraw::SetSimdLimit(level);
        auto image = MakeImage(width, height, dest);
        draw(*image);
        const std::vector<uint32_t> pixels = PixelsOf(*image);
        if (level == SimdLevel::Scalar) {
            scalar = pixels;
            continue;
        }
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] != scalar[i]) {
                ADD_FAILURE() << what << ": level " << static_cast<int>(level) << " differs at pixel " << i
                              << ": " << std::hex << pixels[i] << " instead of " << scalar[i];
                return;
            }
        }
    }
}

void ExpectLevelsAgree(const std::vector<uint32_t>& dest, const std::function<void(MemoryImage&)>& draw,
                       const std::string& what) {
    ExpectLevelsAgreeOn(kDestWidth, kDestHeight, dest, draw, what);
}

TEST(SimdPaths, FillsAgreeWithTheScalarLoop) {
    std::mt19937 random(1);
    for (int n = 0; n < 300; ++n) {
        const Trial t = RandomTrial(random);
        const AlphaMix mix = n % 2 == 0 ? AlphaMix::Opaque : AlphaMix::Layer;
        const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, mix, 12);
        const int32_t alpha = n % 5 == 0 ? 255 : static_cast<int32_t>(1 + random() % 255);
        const Color color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                          static_cast<int32_t>(random() % 256), alpha);
        const Rect area(t.destX, t.srcY, t.width, t.height);
        ExpectLevelsAgree(dest, [&](MemoryImage& image) { image.FillRect(area, color, 0); },
                          "fill " + std::to_string(n));
    }
}

TEST(SimdPaths, ImageDrawsAgreeWithTheScalarLoop) {
    std::mt19937 random(2);
    constexpr int32_t kSourceWidth = 80;
    constexpr int32_t kSourceHeight = 6;
    for (int n = 0; n < 600; ++n) {
        const Trial t = RandomTrial(random);
        // Opaque and layered destinations, normal draws (run table, "over"
        // and tinted paths) and additive draws of translucent and opaque
        // sources.
        const AlphaMix destMix = n % 2 == 0 ? AlphaMix::Opaque : AlphaMix::Layer;
        const int32_t mode = (n / 2) % 3 == 2 ? 1 : 0;
        const AlphaMix sourceMix = (n / 6) % 4 == 3 ? AlphaMix::Opaque : AlphaMix::Sprite;
        const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, destMix, 12);
        auto source = MakeImage(kSourceWidth, kSourceHeight,
                                RunPixels(random, kSourceWidth * kSourceHeight, sourceMix, 1 + (n % 20)));
        const Rect from(t.srcX, t.srcY, t.width, t.height);
        // White mostly; every fifth draw tinted (text colours).
        const Color color = n % 5 == 4 ? Color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                                               static_cast<int32_t>(random() % 256),
                                               static_cast<int32_t>(random() % 256))
                                       : Color::White();
        ExpectLevelsAgree(
            dest, [&](MemoryImage& image) { image.DrawImage(source.get(), t.destX, 1, from, color, mode); },
            "draw " + std::to_string(n));
    }
}

// Every pair of source and destination alpha onto a layer, where the vector
// loops work out the "over" weight that the scalar loop reads from its
// table: white draws in long rows, in glyph-sized rows and in rows shorter
// than a vector, and fills of every alpha.
TEST(SimdPaths, EveryAlphaPairOntoALayerAgreesWithTheScalarLoop) {
    std::mt19937 random(9);
    constexpr int32_t kSide = 256;
    std::vector<uint32_t> layer(kSide * kSide);
    std::vector<uint32_t> sprite(kSide * kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            // Destination alpha by row, source alpha by column: each row
            // meets every source alpha.
            layer[static_cast<size_t>(y * kSide + x)] = static_cast<uint32_t>(y) << 24 | (random() & 0xFFFFFF);
            sprite[static_cast<size_t>(y * kSide + x)] = static_cast<uint32_t>(x) << 24 | (random() & 0xFFFFFF);
        }
    }
    auto source = MakeImage(kSide, kSide, sprite);
    for (int32_t slice : {kSide, 13, 5}) {
        ExpectLevelsAgreeOn(
            kSide, kSide, layer,
            [&](MemoryImage& image) {
                for (int32_t x = 0; x < kSide; x += slice) {
                    image.DrawImage(source.get(), x, 0, Rect(x, 0, std::min(slice, kSide - x), kSide), Color::White(),
                                    0);
                }
            },
            "slices of " + std::to_string(slice));
    }
    // Fills: row y with alpha y over destination alphas by column.
    std::vector<uint32_t> columns(kSide * kSide);
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i] = static_cast<uint32_t>(i % kSide) << 24 | (random() & 0xFFFFFF);
    }
    ExpectLevelsAgreeOn(
        kSide, kSide, columns,
        [&](MemoryImage& image) {
            for (int32_t y = 1; y < kSide; ++y) {
                image.FillRect(Rect(0, y, kSide, 1), Color(y * 7 % 256, 90, 200, y), 0);
            }
        },
        "fills");
}

// A picture drawn onto itself where the rectangles overlap: each row reads
// what the rows before it wrote, as the scalar loop does, also where glyph
// rows are otherwise read all before any is written.
TEST(SimdPaths, DrawsOntoThemselvesAgreeWithTheScalarLoop) {
    std::mt19937 random(12);
    const std::vector<uint32_t> layer = RunPixels(random, kDestWidth * kDestHeight, AlphaMix::Sprite, 5);
    struct Case {
        Rect from;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {Rect(2, 0, 13, 5), 4, 1},   // down and right
        {Rect(3, 1, 20, 5), 1, 0},   // up and left
        {Rect(0, 0, 16, 5), 8, 0},   // along the row
    };
    for (const Case& c : cases) {
        ExpectLevelsAgree(
            layer, [&](MemoryImage& image) { image.DrawImage(&image, c.x, c.y, c.from, Color::White(), 0); },
            "onto itself at " + std::to_string(c.x) + "," + std::to_string(c.y));
    }
}

// Text colours: tinted draws of glyph-like sources, mostly with an opaque
// colour (its own vector path), onto opaque and layered destinations.
TEST(SimdPaths, TintedDrawsAgreeWithTheScalarLoop) {
    std::mt19937 random(4);
    constexpr int32_t kSourceWidth = 80;
    constexpr int32_t kSourceHeight = 6;
    for (int n = 0; n < 240; ++n) {
        const Trial t = RandomTrial(random);
        const AlphaMix destMix = n % 2 == 0 ? AlphaMix::Opaque : AlphaMix::Layer;
        const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, destMix, 12);
        auto source = MakeImage(kSourceWidth, kSourceHeight,
                                RunPixels(random, kSourceWidth * kSourceHeight, AlphaMix::Sprite, 1 + n % 6));
        const int32_t alpha = n % 4 == 3 ? static_cast<int32_t>(1 + random() % 254) : 255;
        const Color color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                          static_cast<int32_t>(random() % 256), alpha);
        const Rect from(t.srcX, t.srcY, t.width, t.height);
        ExpectLevelsAgree(
            dest, [&](MemoryImage& image) { image.DrawImage(source.get(), t.destX, 1, from, color, 0); },
            "tinted draw " + std::to_string(n));
    }
}

// Rotated bilinear draws: white, tinted and additive, onto opaque pictures
// and layers, at random angles, places and source rectangles.
TEST(SimdPaths, RotatedDrawsAgreeWithTheScalarLoop) {
    std::mt19937 random(4);
    constexpr int32_t kSourceSize = 70;
    for (int n = 0; n < 300; ++n) {
        const Trial t = RandomTrial(random);
        const int32_t height = 1 + static_cast<int32_t>(random() % 67);
        const AlphaMix destMix = n % 2 == 0 ? AlphaMix::Opaque : AlphaMix::Layer;
        const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, destMix, 12);
        auto source = MakeImage(kSourceSize, kSourceSize,
                                RunPixels(random, kSourceSize * kSourceSize,
                                          (n / 2) % 5 == 4 ? AlphaMix::Opaque : AlphaMix::Sprite, 1 + n % 9));
        const int32_t mode = (n / 2) % 3 == 2 ? 1 : 0;
        const Color color = (n / 6) % 2 == 0 ? Color::White()
                                             : Color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                                                     static_cast<int32_t>(random() % 256),
                                                     static_cast<int32_t>(random() % 256));
        const double angle = (static_cast<double>(random() % 20000) / 10000.0 - 1.0) * 3.3;
        const float x = static_cast<float>(random() % 4000) / 100.0f - 20.0f;
        const float y = static_cast<float>(random() % 600) / 100.0f - 3.0f;
        const Rect from(t.srcX, t.srcY, t.width, std::min(height, kSourceSize - t.srcY));
        ExpectLevelsAgree(dest,
                          [&](MemoryImage& image) {
                              image.DrawImageRotated(source.get(), x, y, from, Rect(0, 0, kDestWidth, kDestHeight),
                                                     color, mode, angle, from.mWidth / 2.0f, from.mHeight / 2.0f);
                          },
                          "rotation " + std::to_string(n));
    }
}

// Unturned draws (a whole turn leaves a sine too small to step): white,
// tinted and additive, at fractional and whole positions, onto opaque
// pictures and layers, from sprites with long runs (groups of transparent or
// opaque texels) and short ones.
TEST(SimdPaths, UnturnedDrawsAgreeWithTheScalarLoop) {
    std::mt19937 random(7);
    constexpr int32_t kSourceSize = 70;
    constexpr double kTurns[] = {0.0, 6.283185307179586, -6.283185307179586};
    for (int n = 0; n < 300; ++n) {
        const Trial t = RandomTrial(random);
        const int32_t height = 1 + static_cast<int32_t>(random() % 67);
        const AlphaMix destMix = n % 2 == 0 ? AlphaMix::Opaque : AlphaMix::Layer;
        const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, destMix, 12);
        auto source = MakeImage(kSourceSize, kSourceSize,
                                RunPixels(random, kSourceSize * kSourceSize,
                                          (n / 2) % 5 == 4 ? AlphaMix::Opaque : AlphaMix::Sprite, n % 3 == 0 ? 40 : 1 + n % 9));
        const int32_t mode = (n / 2) % 3 == 2 ? 1 : 0;
        const Color color = (n / 6) % 2 == 0 ? Color::White()
                                             : Color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                                                     static_cast<int32_t>(random() % 256),
                                                     static_cast<int32_t>(random() % 256));
        float x = static_cast<float>(random() % 8000) / 100.0f - 20.0f;
        float y = static_cast<float>(random() % 600) / 100.0f - 3.0f;
        if (n % 4 == 3) {
            x = std::floor(x);
            y = std::floor(y);
        }
        const Rect from(t.srcX, t.srcY, t.width, std::min(height, kSourceSize - t.srcY));
        const Rect clip(0, 0, kDestWidth, kDestHeight);
        const double angle = kTurns[(n / 12) % 3];
        ExpectLevelsAgree(dest,
                          [&](MemoryImage& image) {
                              if (angle == 0.0) {
                                  image.DrawImageAtFloat(source.get(), x, y, from, clip, color, mode);
                              } else {
                                  image.DrawImageRotated(source.get(), x, y, from, clip, color, mode, angle,
                                                         from.mWidth / 2.0f, from.mHeight / 2.0f);
                              }
                          },
                          "unturned " + std::to_string(n));
    }
}

// The per-row division of turned and moved draws (a shift for a step of one
// texel, a 32-bit division where the values fit) against the operator:
// signs either way, values at the 32-bit edges and far past them.
TEST(SimdPaths, StepQuotientsAgreeWithTheDivision) {
    const int64_t edges[] = {0, 1, -1, 65535, -65535, 65536, -65536, 65537, -65537, INT32_MAX, INT32_MIN,
                             int64_t{INT32_MIN} + 1, int64_t{INT32_MAX} + 1, int64_t{INT32_MIN} - 1,
                             int64_t{1} << 40, -(int64_t{1} << 40), INT64_MAX / 2, INT64_MIN / 2};
    const int64_t steps[] = {65536, -65536, 1, -1, 3, -7, 65535, 65537, -65535, INT32_MAX, INT32_MIN,
                             int64_t{INT32_MAX} + 1, -(int64_t{1} << 33)};
    for (const int64_t n : edges) {
        for (const int64_t d : steps) {
            EXPECT_EQ(Glim::ImageDraw::StepQuotient(n, d), n / d) << n << " / " << d;
        }
    }
    std::mt19937_64 random(27);
    for (int i = 0; i < 20000; ++i) {
        // Values around the 16.16 positions of a draw, and steps of any turn.
        const int64_t n = static_cast<int64_t>(random() >> (1 + random() % 63)) * (random() % 2 == 0 ? 1 : -1);
        int64_t d = i % 3 == 0 ? 65536 : static_cast<int64_t>(random() % 131072) - 65536;
        if (d == 0) {
            d = 1;
        }
        ASSERT_EQ(Glim::ImageDraw::StepQuotient(n, d), n / d) << n << " / " << d;
    }
}

// Smooth stretches, enlarging and shrinking, onto opaque pictures and layers.
TEST(SimdPaths, SmoothStretchesAgreeWithTheScalarLoop) {
    std::mt19937 random(5);
    constexpr int32_t kSourceSize = 70;
    for (int n = 0; n < 200; ++n) {
        const Trial t = RandomTrial(random);
        const AlphaMix destMix = n % 2 == 0 ? AlphaMix::Opaque : AlphaMix::Layer;
        const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, destMix, 12);
        auto source =
            MakeImage(kSourceSize, kSourceSize, RunPixels(random, kSourceSize * kSourceSize, AlphaMix::Sprite, 1 + n % 9));
        const Rect from(t.srcX, t.srcY, 1 + static_cast<int32_t>(random() % 60),
                        1 + static_cast<int32_t>(random() % 60));
        const Rect to(t.destX - 4, -static_cast<int32_t>(random() % 3), t.width + 8,
                      1 + static_cast<int32_t>(random() % 12));
        ExpectLevelsAgree(dest,
                          [&](MemoryImage& image) {
                              image.DrawImageStretched(source.get(), to, from, Rect(0, 0, kDestWidth, kDestHeight),
                                                       Color::White(), 0, false);
                          },
                          "stretch " + std::to_string(n));
    }
}

// A stretch drawn right after a slightly different one (whose filter plans
// the drawing keeps) against the same stretch drawn on a fresh thread. The
// first draw differs in one thing: where the destination starts (a window
// shifted by a fraction of a pixel over the same source columns), its size
// or the source rectangle.
TEST(SimdPaths, KeptStretchPlansMatchFreshOnes) {
    std::mt19937 random(6);
    constexpr int32_t kSourceSize = 70;
    auto source =
        MakeImage(kSourceSize, kSourceSize, RunPixels(random, kSourceSize * kSourceSize, AlphaMix::Sprite, 5));
    const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, AlphaMix::Opaque, 12);
    const Rect clip(0, 0, kDestWidth, kDestHeight);
    for (int n = 0; n < 80; ++n) {
        const Rect from(static_cast<int32_t>(random() % 5), static_cast<int32_t>(random() % 5),
                        1 + static_cast<int32_t>(random() % 60), 1 + static_cast<int32_t>(random() % 60));
        const Rect to(0, 0, 1 + static_cast<int32_t>(random() % 75), 1 + static_cast<int32_t>(random() % 6));
        Rect firstFrom = from;
        Rect firstTo = to;
        switch (n % 4) {
            case 0: firstTo = Rect(-1, -1, to.mWidth + 1, to.mHeight + 1); break;
            case 1: firstTo.mWidth += 1 + n % 3; break;
            case 2: firstFrom.mWidth = std::max(1, from.mWidth - 1 - n % 2); break;
            default: firstFrom.mY = (from.mY + 1) % 5; firstTo.mHeight += 1; break;
        }
        auto kept = MakeImage(kDestWidth, kDestHeight, dest);
        kept->DrawImageStretched(source.get(), firstTo, firstFrom, clip, Color::White(), 0, false);
        kept = MakeImage(kDestWidth, kDestHeight, dest);
        kept->DrawImageStretched(source.get(), to, from, clip, Color::White(), 0, false);
        auto fresh = MakeImage(kDestWidth, kDestHeight, dest);
        std::thread([&] { fresh->DrawImageStretched(source.get(), to, from, clip, Color::White(), 0, false); }).join();
        ASSERT_EQ(PixelsOf(*kept), PixelsOf(*fresh)) << "stretch " << n;
    }
}

// Smoothed stretches onto surfaces, whose smoothed pictures the drawing keeps
// per thread: each draw, made twice in a row (the second from the kept
// picture), against the same draw on a fresh thread. Between draws the
// source changes (with and without a change report), the display format
// changes and the geometry moves, each of which must make a new picture.
TEST(SimdPaths, KeptSmoothedPicturesMatchFreshOnes) {
    std::mt19937 random(8);
    SurfaceTest::WindowedDisplay xrgb(SurfaceTest::kXrgb.mFormat);
    SurfaceTest::WindowedDisplay rgb565(SurfaceTest::k565.mFormat);
    constexpr int32_t kSourceSize = 16;
    auto source = MakeImage(kSourceSize, kSourceSize,
                            RunPixels(random, kSourceSize * kSourceSize, AlphaMix::Sprite, 5));
    const Rect clip(0, 0, kDestWidth, kDestHeight);
    Rect from;
    Rect to;
    for (int n = 0; n < 150; ++n) {
        // One geometry for five draws: one with the source as before, one
        // after a change nobody reported, one in the other format, one after
        // a reported change, one as before.
        if (n % 5 == 0) {
            from = Rect(static_cast<int32_t>(random() % 3), static_cast<int32_t>(random() % 3),
                        8 + static_cast<int32_t>(random() % 6), 8 + static_cast<int32_t>(random() % 6));
            to = Rect(static_cast<int32_t>(random() % 70) - 5, static_cast<int32_t>(random() % 5) - 3,
                      1 + static_cast<int32_t>(random() % 30), 1 + static_cast<int32_t>(random() % 12));
        }
        SurfaceTest::WindowedDisplay& display = n % 5 == 2 ? rgb565 : xrgb;
        if (n % 5 == 1) {
            source->GetPixels()[random() % (kSourceSize * kSourceSize)] = static_cast<uint32_t>(random());
        } else if (n % 5 == 3) {
            source->GetPixels()[random() % (kSourceSize * kSourceSize)] ^= 0x01000000u;
            source->PixelsChanged();
        }
        const Color color = n % 4 == 0 ? Color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                                               static_cast<int32_t>(random() % 256),
                                               static_cast<int32_t>(random() % 256))
                                       : Color::White();
        const int32_t mode = n % 7 == 6 ? 1 : 0;
        auto draw = [&] {
            auto target = display.MakeTarget(kDestWidth, kDestHeight, 0x00406080u);
            target->DrawImageStretched(source.get(), to, from, clip, color, mode, false);
            return SurfaceTest::RawPixels(*target);
        };
        const std::vector<uint32_t> first = draw();
        const std::vector<uint32_t> again = draw();
        std::vector<uint32_t> fresh;
        std::thread([&] { fresh = draw(); }).join();
        ASSERT_EQ(first, fresh) << "draw " << n;
        ASSERT_EQ(again, fresh) << "draw " << n << ", again";
    }
}

// Draws on a surface target holding the given raw words once per level and
// expects every level's words to equal the scalar level's.
void ExpectSurfaceLevelsAgree(SurfaceTest::WindowedDisplay& display, const std::vector<uint32_t>& raw,
                              const std::function<void(Glim::DDImage&)>& draw, const std::string& what) {
    SimdLimitScope scope;
    std::vector<uint32_t> scalar;
    for (SimdLevel level : Levels()) {
        Glim::ImageDraw::SetSimdLimit(level);
        auto target = display.MakeTarget(kDestWidth, kDestHeight, 0);
        Platform::SurfaceDesc desc;
        ASSERT_EQ(target->m_pSurface->Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
        const size_t rowBytes = static_cast<size_t>(kDestWidth) * desc.pixelFormat.BytesPerPixel();
        for (int32_t y = 0; y < kDestHeight; ++y) {
            std::memcpy(static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch,
                        &raw[static_cast<size_t>(y) * kDestWidth], rowBytes);
        }
        target->m_pSurface->Unlock();
        draw(*target);
        const std::vector<uint32_t> pixels = SurfaceTest::RawPixels(*target);
        if (level == SimdLevel::Scalar) {
            scalar = pixels;
        } else {
            ASSERT_EQ(pixels, scalar) << what << ", level " << static_cast<int>(level);
        }
    }
}

std::vector<uint32_t> RandomWords(std::mt19937& random, size_t count) {
    std::vector<uint32_t> words(count);
    for (uint32_t& word : words) {
        word = static_cast<uint32_t>(random());
    }
    return words;
}

// The surface image's rows: fills, white draws (translucent sources,
// glyph-like runs), tinted draws (grey and coloured, opaque colours and
// translucent ones) and additive draws, on random raw destination words, in
// both 32-bit channel orders and 5-6-5.
TEST(SimdPaths, SurfaceDrawsAgreeWithTheRunWalks) {
    for (const SurfaceTest::Format& format : {SurfaceTest::kXrgb, SurfaceTest::kXbgr, SurfaceTest::k565}) {
        SCOPED_TRACE(format.mName);
        SurfaceTest::WindowedDisplay display(format.mFormat);
        std::mt19937 random(3);
        for (int n = 0; n < 400; ++n) {
            const Trial t = RandomTrial(random);
            const int kind = n % 5;  // fill with alpha, white draw, additive draw, opaque fill, tinted draw
            const std::vector<uint32_t> raw = RandomWords(random, kDestWidth * kDestHeight);
            auto source = display.MakeImage(kDestWidth, kDestHeight,
                                            RunPixels(random, kDestWidth * kDestHeight, AlphaMix::Sprite, 1 + n % 9));
            const Color color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                              static_cast<int32_t>(random() % 256), static_cast<int32_t>(1 + random() % 254));
            // Tinted: grey or coloured, opaque or not.
            const int32_t grey = static_cast<int32_t>(random() % 256);
            const Color tint = (n / 5) % 2 == 0 ? Color(grey, grey, grey, (n / 10) % 2 == 0 ? 255 : color.mAlpha)
                                                : Color(color.mRed, color.mGreen, color.mBlue,
                                                        (n / 10) % 2 == 0 ? 255 : color.mAlpha);
            ExpectSurfaceLevelsAgree(
                display, raw,
                [&](Glim::DDImage& target) {
                    if (kind == 0 || kind == 3) {
                        const Color fill(color.mRed, color.mGreen, color.mBlue, kind == 3 ? 255 : color.mAlpha);
                        target.FillRect(Rect(t.destX, t.srcY, t.width, t.height), fill, 0);
                    } else if (kind == 4) {
                        target.DrawImage(source.get(), t.destX, 1, Rect(t.srcX, t.srcY, t.width, t.height), tint, 0);
                    } else {
                        target.DrawImage(source.get(), t.destX, 1, Rect(t.srcX, t.srcY, t.width, t.height),
                                         Color::White(), kind == 2 ? 1 : 0);
                    }
                },
                "case " + std::to_string(n));
        }
    }
}

// Coloured text on 32-bit surfaces: glyph rows of every width up to 40
// (whole blocks, short rows ending in four or in eight, masked tails), with
// an opaque and a translucent colour, over sources with blank stretches.
TEST(SimdPaths, SurfaceTintedGlyphsAgreeWithTheRunWalks) {
    for (const SurfaceTest::Format& format : {SurfaceTest::kXrgb, SurfaceTest::kXbgr}) {
        SCOPED_TRACE(format.mName);
        SurfaceTest::WindowedDisplay display(format.mFormat);
        std::mt19937 random(11);
        for (int32_t width = 1; width <= 40; ++width) {
            for (const int32_t alpha : {255, static_cast<int32_t>(1 + random() % 254)}) {
                const std::vector<uint32_t> raw = RandomWords(random, kDestWidth * kDestHeight);
                auto source = display.MakeImage(
                    kDestWidth, kDestHeight,
                    RunPixels(random, kDestWidth * kDestHeight, AlphaMix::Sprite, 1 + width % 12));
                const Color tint(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                                 static_cast<int32_t>(random() % 256), alpha);
                ExpectSurfaceLevelsAgree(
                    display, raw,
                    [&](Glim::DDImage& target) {
                        target.DrawImage(source.get(), width % 7, 1, Rect(width % 5, 0, width, 5), tint, 0);
                    },
                    "width " + std::to_string(width) + ", alpha " + std::to_string(alpha));
            }
        }
    }
}

// The surface image's rotated draws (white, tinted, additive) at random
// angles, places and source rectangles, in both 32-bit channel orders and
// 5-6-5.
TEST(SimdPaths, SurfaceRotationsAgreeWithTheScalarLoop) {
    constexpr int32_t kSourceSize = 70;
    for (const SurfaceTest::Format& format : {SurfaceTest::kXrgb, SurfaceTest::kXbgr, SurfaceTest::k565}) {
        SCOPED_TRACE(format.mName);
        SurfaceTest::WindowedDisplay display(format.mFormat);
        std::mt19937 random(7);
        for (int n = 0; n < 150; ++n) {
            const Trial t = RandomTrial(random);
            const int32_t height = 1 + static_cast<int32_t>(random() % 67);
            const std::vector<uint32_t> raw = RandomWords(random, kDestWidth * kDestHeight);
            auto source = display.MakeImage(
                kSourceSize, kSourceSize,
                RunPixels(random, kSourceSize * kSourceSize, n % 7 == 6 ? AlphaMix::Opaque : AlphaMix::Sprite,
                          1 + n % 9));
            const int32_t mode = n % 5 == 4 ? 1 : 0;
            const Color color = n % 3 == 2 ? Color(static_cast<int32_t>(random() % 256),
                                                   static_cast<int32_t>(random() % 256),
                                                   static_cast<int32_t>(random() % 256),
                                                   static_cast<int32_t>(random() % 256))
                                           : Color::White();
            const double angle = (static_cast<double>(random() % 20000) / 10000.0 - 1.0) * 3.3;
            const float x = static_cast<float>(random() % 4000) / 100.0f - 20.0f;
            const float y = static_cast<float>(random() % 600) / 100.0f - 3.0f;
            const Rect from(t.srcX, t.srcY, t.width, std::min(height, kSourceSize - t.srcY));
            ExpectSurfaceLevelsAgree(
                display, raw,
                [&](Glim::DDImage& target) {
                    target.DrawImageRotated(source.get(), x, y, from, Rect(0, 0, kDestWidth, kDestHeight), color,
                                            mode, angle, from.mWidth / 2.0f, from.mHeight / 2.0f);
                },
                "rotation " + std::to_string(n));
        }
    }
}

// Moved and slightly turned draws, whose rows load their texels and move
// them into their lanes, gathering only the groups that span more than two
// rows or nine columns: turns from none (a draw at a float place) through a
// step a hair below one texel and those where a group crosses one row, to
// those where it crosses two, both ways, and near a half turn, where the
// steps go backwards. Source rectangles at the image's corners (so that a
// load past the rectangle would leave the image's pixels), inside it (its
// neighbours differ from the texels inside), and as narrow as a group or
// narrower; places that cut the picture at every side of the clip; sources
// with long runs (groups of transparent or opaque texels), short runs, and
// opaque ones; white, faded, additive and tinted additive draws.
struct SlightTurnCase {
    double degrees;
    Rect from;
    float x;
    float y;
    Rect clip;
    Color color;
    int32_t mode;
    AlphaMix mix;
    int maxRun;
};

constexpr int32_t kSlightSourceWidth = 40;
constexpr int32_t kSlightSourceHeight = 30;

std::vector<SlightTurnCase> SlightTurnCases() {
    const double turns[] = {0.0, 0.004, -0.3, 1.5, -2.0, 7.0, 9.5, 178.0, -179.5, 180.0};
    const Rect froms[] = {Rect(0, 0, kSlightSourceWidth, kSlightSourceHeight),  // every edge of the image
                          Rect(25, 18, 15, 12),                                   // its bottom-right corner
                          Rect(5, 4, 24, 12),                                     // inside it
                          Rect(31, 0, 9, 30),                                     // a group wide, at its right
                          Rect(3, 2, 7, 20)};                                     // narrower than a group
    const Rect clips[] = {Rect(0, 0, kDestWidth, kDestHeight), Rect(3, 1, 70, 4)};
    std::mt19937 random(13);
    std::vector<SlightTurnCase> cases;
    for (const double degrees : turns) {
        for (int n = 0; n < 20; ++n) {
            SlightTurnCase c;
            c.degrees = degrees;
            c.from = froms[n % 5];
            const int kind = (n / 5) % 4;  // white, faded, additive, tinted additive
            c.mode = kind >= 2 ? 1 : 0;
            c.color = kind == 0 || kind == 2
                          ? Color::White()
                          : Color(static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                                  static_cast<int32_t>(random() % 256), static_cast<int32_t>(1 + random() % 255));
            c.mix = n % 3 == 2 ? AlphaMix::Opaque : AlphaMix::Sprite;
            c.maxRun = n % 3 == 0 ? 40 : 1 + n % 9;
            c.x = static_cast<float>(random() % 9000) / 100.0f - static_cast<float>(c.from.mWidth) / 2 - 5.0f;
            c.y = static_cast<float>(random() % 800) / 100.0f - static_cast<float>(c.from.mHeight) / 2;
            if (n % 7 == 6) {
                c.x = std::floor(c.x);
                c.y = std::floor(c.y);
            }
            c.clip = clips[(n / 2) % 2];
            cases.push_back(c);
        }
    }
    return cases;
}

std::string NameOf(const SlightTurnCase& c, size_t index) {
    return "case " + std::to_string(index) + ", " + std::to_string(c.degrees) + " degrees from " +
           std::to_string(c.from.mX) + "," + std::to_string(c.from.mY) + " at " + std::to_string(c.x) + "," +
           std::to_string(c.y);
}

template <typename Target>
void DrawSlightTurn(Target& target, Glim::MemoryImage* source, const SlightTurnCase& c) {
    if (c.degrees == 0.0) {
        target.DrawImageAtFloat(source, c.x, c.y, c.from, c.clip, c.color, c.mode);
    } else {
        target.DrawImageRotated(source, c.x, c.y, c.from, c.clip, c.color, c.mode, c.degrees * std::numbers::pi / 180,
                                c.from.mWidth / 2.0f, c.from.mHeight / 2.0f);
    }
}

TEST(SimdPaths, MovedAndSlightlyTurnedDrawsAgreeWithTheScalarLoop) {
    std::mt19937 random(14);
    const std::vector<SlightTurnCase> cases = SlightTurnCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const SlightTurnCase& c = cases[i];
        const AlphaMix destMix = i % 2 == 0 ? AlphaMix::Opaque : AlphaMix::Layer;
        const std::vector<uint32_t> dest = RunPixels(random, kDestWidth * kDestHeight, destMix, 12);
        auto source = MakeImage(kSlightSourceWidth, kSlightSourceHeight,
                                RunPixels(random, kSlightSourceWidth * kSlightSourceHeight, c.mix, c.maxRun));
        ExpectLevelsAgree(dest, [&](MemoryImage& image) { DrawSlightTurn(image, source.get(), c); }, NameOf(c, i));
    }
}

// The same on surfaces of every layout: both 32-bit orders, 5-6-5 and 5-5-5
// (their own white rules), 4-4-4 and 5-6-5 in the other order (channel by
// channel).
TEST(SimdPaths, SurfaceMovedAndSlightlyTurnedDrawsAgreeWithTheScalarLoop) {
    const std::vector<SlightTurnCase> cases = SlightTurnCases();
    for (const SurfaceTest::Format& format : SurfaceTest::kFormats) {
        SCOPED_TRACE(format.mName);
        SurfaceTest::WindowedDisplay display(format.mFormat);
        std::mt19937 random(15);
        for (size_t i = 0; i < cases.size(); ++i) {
            const SlightTurnCase& c = cases[i];
            const std::vector<uint32_t> raw = RandomWords(random, kDestWidth * kDestHeight);
            auto source = display.MakeImage(
                kSlightSourceWidth, kSlightSourceHeight,
                RunPixels(random, kSlightSourceWidth * kSlightSourceHeight, c.mix, c.maxRun));
            ExpectSurfaceLevelsAgree(
                display, raw, [&](Glim::DDImage& target) { DrawSlightTurn(target, source.get(), c); }, NameOf(c, i));
        }
    }
}

// Video uploads (plain, alpha expanded from the right half, raw alpha) in
// both ranges from random planes of every byte value: widths 1..67 and a
// few wider ones, planes starting at every offset of a vector, strides
// beyond the width.
TEST(SimdPaths, VideoUploadsAgreeWithTheScalarLoop) {
    using Upload = void (MemoryImage::*)(int32_t, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                         const uint8_t*, int32_t);
    const std::pair<const char*, Upload> uploads[] = {{"SetFromYuv", &MemoryImage::SetFromYuv},
                                                      {"SetColorFromYuv", &MemoryImage::SetColorFromYuv},
                                                      {"SetColorFromYuv2", &MemoryImage::SetColorFromYuv2}};
    std::mt19937 random(8);
    auto plane = [&](size_t size) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(random());
        }
        return bytes;
    };
    for (int n = 0; n < 240; ++n) {
        const int32_t width = n % 8 == 7 ? 68 + static_cast<int32_t>(random() % 100) : 1 + n % 67;
        const int32_t height = 1 + static_cast<int32_t>(random() % 5);
        const auto& [name, upload] = uploads[n % 3];
        // The alpha uploads read a luma plane twice the width.
        const int32_t lumaStride = (n % 3 == 0 ? width : 2 * width) + static_cast<int32_t>(random() % 5);
        const int32_t chromaStride = (width + 1) / 2 + static_cast<int32_t>(random() % 5);
        const size_t lumaOffset = random() % 32;
        const size_t chromaOffset = random() % 32;
        const std::vector<uint8_t> luma = plane(lumaOffset + static_cast<size_t>(lumaStride) * height);
        const std::vector<uint8_t> u = plane(chromaOffset + static_cast<size_t>(chromaStride) * ((height + 1) / 2));
        const std::vector<uint8_t> v = plane(chromaOffset + static_cast<size_t>(chromaStride) * ((height + 1) / 2));
        SimdLimitScope scope;
        std::vector<uint32_t> scalar;
        for (SimdLevel level : Levels()) {
            Glim::ImageDraw::SetSimdLimit(level);
            auto image = MakeImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x5A5A5A5Au));
            image->SetYuvRange((n / 3) % 2 == 0 ? Glim::YuvRange::Full : Glim::YuvRange::Studio);
            ((*image).*upload)(width, height, luma.data() + lumaOffset, lumaStride, u.data() + chromaOffset,
                               chromaStride, v.data() + chromaOffset, chromaStride);
            const std::vector<uint32_t> pixels = PixelsOf(*image);
            if (level == SimdLevel::Scalar) {
                scalar = pixels;
            } else {
                ASSERT_EQ(pixels, scalar) << name << " " << width << " x " << height << ", level "
                                          << static_cast<int>(level);
            }
        }
    }
}

// Keyed video uploads (with the edge erosion that follows) in both ranges
// from random planes and random keys: key colours, wedge widths and alpha
// adjustments from clearing nothing to clearing nearly everything, negative
// ones too; a few odd widths.
TEST(SimdPaths, KeyedVideoUploadsAgreeWithTheScalarLoop) {
    std::mt19937 random(9);
    auto plane = [&](size_t size, int spread) {
        // Chroma near the key half the time, so that every branch is taken.
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(spread == 256 ? random() % 256 : 128 + static_cast<int>(random() % (2 * spread)) - spread);
        }
        return bytes;
    };
    for (int n = 0; n < 200; ++n) {
        const int32_t width = (n % 8 == 7 ? 2 * (34 + static_cast<int32_t>(random() % 50)) : 2 + 2 * (n % 33)) +
                              (n % 5 == 4 ? 1 : 0);
        const int32_t height = 2 + 2 * static_cast<int32_t>(random() % 4);
        const int32_t lumaStride = width + static_cast<int32_t>(random() % 5);
        const int32_t chromaStride = (width + 1) / 2 + static_cast<int32_t>(random() % 5);
        const size_t lumaOffset = random() % 32;
        const size_t chromaOffset = random() % 32;
        const int spread = n % 2 == 0 ? 256 : 8 + static_cast<int>(random() % 60);
        const std::vector<uint8_t> luma = plane(lumaOffset + static_cast<size_t>(lumaStride) * height, 256);
        const std::vector<uint8_t> u = plane(chromaOffset + static_cast<size_t>(chromaStride) * (height / 2), spread);
        const std::vector<uint8_t> v = plane(chromaOffset + static_cast<size_t>(chromaStride) * (height / 2), spread);
        Glim::ChromaKey key;
        key.mRed = static_cast<int32_t>(random() % 256);
        key.mGreen = static_cast<int32_t>(random() % 256);
        key.mBlue = static_cast<int32_t>(random() % 256);
        key.mThreshold = static_cast<float>(random() % 1200) / 1000.0f;
        key.mAlphaAdjust = static_cast<float>(static_cast<int>(random() % 4000) - 1000) / 100.0f;
        SimdLimitScope scope;
        std::vector<uint32_t> scalar;
        for (SimdLevel level : Levels()) {
            Glim::ImageDraw::SetSimdLimit(level);
            auto image = MakeImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0));
            Glim::ChromaKey used = key;
            image->SetYuvRange(n % 3 == 1 ? Glim::YuvRange::Studio : Glim::YuvRange::Full);
            image->SetFromYuvChromaKey(width, height, luma.data() + lumaOffset, lumaStride, u.data() + chromaOffset,
                                       chromaStride, v.data() + chromaOffset, chromaStride, &used);
            const std::vector<uint32_t> pixels = PixelsOf(*image);
            if (level == SimdLevel::Scalar) {
                scalar = pixels;
            } else {
                ASSERT_EQ(pixels, scalar) << "case " << n << ", " << width << " x " << height << ", level "
                                          << static_cast<int>(level);
            }
        }
    }
}

}  // namespace
