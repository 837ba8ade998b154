// The rasteriser's vector spans (the unfiltered blend, untinted and tinted)
// against its scalar loop: random triangles (spans of 1..67 pixels at every
// start, texture steps of any size and sign, texels before, inside and past
// the texture) over textures with runs of transparent, opaque and translucent
// texels, drawn once per instruction set level onto the same destination and
// compared bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/memory/MemoryImageLocal.h"
#include "graphics/raster/TriRaster.h"

namespace TriangleSpanSimdCases {

using namespace Glim::TriRaster;
using Glim::ImageDraw::SimdLevel;
using RasterTest::Canvas;
using RasterTest::Record;

struct SimdLimitScope {
    ~SimdLimitScope() { Glim::ImageDraw::SetSimdLimit(SimdLevel::Avx512); }
};

// Runs of 1..maxRun texels of one kind: alpha 0, 255, or any value (the
// skip and copy thresholds among them).
std::vector<uint32_t> RunTexels(std::mt19937& random, size_t count, int maxRun)
{
    std::vector<uint32_t> texels(count);
    size_t i = 0;
    while (i < count) {
        const size_t run = 1 + random() % static_cast<uint32_t>(maxRun);
        const uint32_t kind = random() % 3;
        for (size_t k = 0; k < run && i < count; ++k, ++i) {
            const uint32_t alpha = kind == 0 ? 0 : (kind == 1 ? 255 : random() % 256);
            texels[i] = alpha << 24 | (random() & 0xFFFFFF);
        }
    }
    return texels;
}

int32_t Fixed(std::mt19937& random, int32_t low, int32_t high)
{
    return low * 0x10000 + static_cast<int32_t>(random() % static_cast<uint32_t>((high - low) * 0x10000));
}

TEST(TriangleSpanSimd, BlendedSpansAgreeWithTheScalarLoop)
{
    SimdLimitScope scope;
    Glim::ImageDraw::SetSimdLimit(SimdLevel::Avx2);
    if (Glim::ImageDraw::ActiveSimd() < SimdLevel::Avx2) {
        GTEST_SKIP() << "no AVX2 spans to compare on this processor";
    }
    InitFillers();
    constexpr int kWidth = 80;
    constexpr int kHeight = 24;
    const FillFunc plain = Fillers[FORMAT_RGB888 * 32 + (FILL_TEXTURED | FILL_BLEND)];
    const FillFunc tinted = Fillers[FORMAT_RGB888 * 32 + (FILL_TEXTURED | FILL_BLEND | FILL_TINT)];
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(tinted, nullptr);
    std::mt19937 random(27);
    int changed = 0;  // triangles that changed some pixel
    for (int n = 0; n < 800; ++n) {
        // Untinted, and tinted with channels 0..255 (now and then the
        // alpha whole, which copies where the texel is opaque).
        const bool withTint = n % 2 == 1;
        const FillFunc fill = withTint ? tinted : plain;
        auto channel = [&] { return static_cast<int32_t>(random() % 256); };
        const Tint tint{n % 6 == 1 ? 255 : channel(), channel(), channel(), channel()};
        const int32_t textureWidth = 1 + static_cast<int32_t>(random() % 24);
        const int32_t textureHeight = 1 + static_cast<int32_t>(random() % 24);
        const std::vector<uint32_t> texels =
            RunTexels(random, static_cast<size_t>(textureWidth) * textureHeight, 1 + n % 12);
        const TextureInfo texture = MakeTextureInfo(texels.data(), textureWidth, textureHeight);
        // A span width of 1..67 pixels from a start anywhere in 0..12.
        const int32_t spanWidth = 1 + static_cast<int32_t>(random() % 67);
        const int32_t left = Fixed(random, 0, 12);
        const int32_t top = Fixed(random, 0, 4);
        const int32_t bottom = Fixed(random, 8, kHeight - 1);
        const int32_t right = left + spanWidth * 0x10000;
        // Texture positions a few texels before and past the texture, so
        // that steps run either way and some texels read as transparent.
        auto u = [&] { return Fixed(random, -3, textureWidth + 3); };
        auto v = [&] { return Fixed(random, -3, textureHeight + 3); };
        const FixedVertex records[3] = {Record(left, top, u(), v()), Record(right, top + Fixed(random, 0, 4), u(), v()),
                                        Record(left + Fixed(random, 0, 8), bottom, u(), v())};
        std::vector<uint32_t> dest(static_cast<size_t>(kWidth) * kHeight);
        for (uint32_t& d : dest) {
            d = static_cast<uint32_t>(random()) | 0xFF000000u;
        }
        std::vector<uint32_t> scalar;
        for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Avx2}) {
            Glim::ImageDraw::SetSimdLimit(level);
            if (Glim::ImageDraw::ActiveSimd() != level) {
                continue;
            }
            Canvas canvas(kWidth, kHeight, 0);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    canvas.At(x, y) = dest[static_cast<size_t>(y) * kWidth + x];
                }
            }
            fill(records, canvas.Pixels(), canvas.PitchBytes(), &texture, &tint);
            ASSERT_TRUE(canvas.GuardIntact()) << "triangle " << n;
            if (level == SimdLevel::Scalar) {
                scalar = canvas.Words();
                for (int y = 0; y < kHeight; ++y) {
                    if (!std::equal(dest.begin() + y * kWidth, dest.begin() + (y + 1) * kWidth, &canvas.At(0, y))) {
                        ++changed;
                        break;
                    }
                }
                continue;
            }
            for (size_t i = 0; i < scalar.size(); ++i) {
                if (canvas.Words()[i] != scalar[i]) {
                    ADD_FAILURE() << "triangle " << n << " differs at word " << i << ": " << std::hex
                                  << canvas.Words()[i] << " instead of " << scalar[i];
                    break;
                }
            }
        }
    }
    EXPECT_GT(changed, 400);
}

}  // namespace
