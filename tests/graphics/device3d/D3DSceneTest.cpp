// One scene drawn on the 3-D path (the layer on the software device into the
// draw surface) and on the 2-D path (the memory image's own drawing into an
// opaque canvas) gives the same picture.
//
// Tolerance: the two paths round differently. The device blends with exact
// division by 255 (x * a / 255, rounded); the memory image blends through
// its own fixed-point arithmetic and premultiplied copies. Each blend step
// may differ by one level, and a pixel meets at most a few blends here, so a
// channel may differ by at most kTolerance levels. Coverage and texel choice
// must agree exactly: a pixel drawn by one path and missed by the other, or
// taken from a neighbouring texel, differs by far more than that.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "D3DTestSupport.h"

namespace D3DSceneCases {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
constexpr int kTolerance = 3;

std::vector<uint32_t> Gradient(int32_t w, int32_t h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            pixels[static_cast<size_t>(y) * w + x] = 0xff000000u | static_cast<uint32_t>(x * 255 / w) << 16 |
                                                     static_cast<uint32_t>(y * 255 / h) << 8 | 0x40u;
        }
    }
    return pixels;
}

// A disc, opaque inside, with a translucent rim, on transparent texels.
std::vector<uint32_t> Disc(int32_t side, uint32_t color) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
    const double c = side / 2.0;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const double a = std::clamp((c - 1 - d) / 3.0, 0.0, 1.0);
            pixels[static_cast<size_t>(y) * side + x] = static_cast<uint32_t>(a * 255) << 24 | (color & 0xffffff);
        }
    }
    return pixels;
}

// A white glyph-like alpha pattern.
std::vector<uint32_t> Glyph(int32_t w, int32_t h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool stroke = x == 2 || x == 3 || y == 7 || (x + y) % 7 == 0;
            const uint32_t alpha = stroke ? 255u : ((x * 13 + y * 5) % 3 == 0 ? 96u : 0u);
            pixels[static_cast<size_t>(y) * w + x] = alpha << 24 | 0xffffffu;
        }
    }
    return pixels;
}

std::vector<uint32_t> Checker(int32_t side) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            pixels[static_cast<size_t>(y) * side + x] = ((x + y) % 2 == 0) ? 0xffe0e0e0u : 0xff202080u;
        }
    }
    return pixels;
}

TEST(D3DScene, ThreeDAndTwoDPathsAgree) {
    D3DTest::Rig rig(kWidth, kHeight);
    ASSERT_EQ(rig.mInitResult, 0);
    auto background = rig.MakeImage(kWidth, kHeight, Gradient(kWidth, kHeight));
    auto sprite = rig.MakeImage(24, 24, Disc(24, 0xff3366u));
    auto particle = rig.MakeImage(16, 16, Disc(16, 0x80ffc0u));
    auto glyph = rig.MakeImage(12, 16, Glyph(12, 16));
    auto checker = rig.MakeImage(8, 8, Checker(8));
    const Glim::Rect screen(0, 0, kWidth, kHeight);

    auto canvas = Glim::MemoryImage::Create(kWidth, kHeight, nullptr);
    canvas->FillRect(screen, Glim::Color(0, 0, 0, 255), 0);
    canvas->SetAlphaFlags(false, false);

    // The same calls on both paths.
    Glim::D3DInterface& layer = rig.Layer();
    auto drawImage = [&](Glim::MemoryImage* image, int32_t x, int32_t y, const Glim::Color& color, int32_t mode) {
        const Glim::Rect src(0, 0, image->mWidth, image->mHeight);
        const Glim::Rect visible = Glim::Rect(x, y, src.mWidth, src.mHeight).Intersection(screen);
        layer.DrawImage(image, static_cast<float>(x), static_cast<float>(y), src, color, mode, false);
        // The drawing context clips before it calls the image.
        canvas->DrawImage(image, visible.mX, visible.mY,
                          Glim::Rect(visible.mX - x, visible.mY - y, visible.mWidth, visible.mHeight), color, mode);
    };
    drawImage(background.get(), 0, 0, Glim::Color::White(), 0);
    drawImage(sprite.get(), 10, 8, Glim::Color::White(), 0);
    drawImage(sprite.get(), -6, 44, Glim::Color::White(), 0);
    drawImage(sprite.get(), 78, -5, Glim::Color(255, 255, 255, 160), 0);
    drawImage(glyph.get(), 40, 30, Glim::Color(255, 200, 40), 0);
    drawImage(glyph.get(), 54, 30, Glim::Color(40, 120, 255, 200), 0);
    drawImage(particle.get(), 60, 20, Glim::Color::White(), 1);
    drawImage(particle.get(), 66, 26, Glim::Color(255, 255, 255, 128), 1);

    const Glim::Rect band(0, 50, kWidth, 6);
    layer.FillRect(band, Glim::Color(0, 0, 255, 100), 0);
    canvas->FillRect(band, Glim::Color(0, 0, 255, 100), 0);

    const Glim::Rect stretched(70, 36, 16, 16);
    layer.DrawImageStretched(checker.get(), stretched, Glim::Rect(0, 0, 8, 8), screen, Glim::Color::White(), 0, true,
                             false);
    canvas->DrawImageStretched(checker.get(), stretched, Glim::Rect(0, 0, 8, 8), screen, Glim::Color::White(), 0,
                               true);

    const std::vector<uint32_t> threeD = rig.DrawSurfacePixels();
    const uint32_t* twoD = canvas->GetPixels();
    int worst = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>(threeD[i] >> shift & 0xff);
                const int b = static_cast<int>(twoD[i] >> shift & 0xff);
                worst = std::max(worst, std::abs(a - b));
                ASSERT_LE(std::abs(a - b), kTolerance)
                    << "pixel " << x << "," << y << ": 3-D " << std::hex << threeD[i] << ", 2-D " << twoD[i];
            }
        }
    }
    RecordProperty("WorstChannelDifference", worst);
}

}  // namespace
