// The software 3-D device's vector blending loops against its scalar loop:
// spans of 1..67 pixels at every alignment, sources with runs of transparent,
// opaque and translucent texels, compared bit for bit.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/device3d/Direct3DLocal.h"

namespace SpanBlendSimdCases {

using namespace Platform::SoftRaster;

struct LimitScope {
    ~LimitScope() { SetVectorLimit(VectorLevel::Avx2); }
};

std::vector<uint32_t> RunTexels(std::mt19937& random, size_t count) {
    std::vector<uint32_t> texels(count);
    size_t i = 0;
    while (i < count) {
        const size_t run = 1 + random() % 10;
        const uint32_t kind = random() % 3;
        for (size_t k = 0; k < run && i < count; ++k, ++i) {
            const uint32_t alpha = kind == 0 ? 0 : (kind == 1 ? 255 : random() % 256);
            texels[i] = alpha << 24 | (random() & 0xFFFFFF);
        }
    }
    return texels;
}

TEST(SpanBlendSimd, VectorLoopsEqualTheScalarLoop) {
    LimitScope scope;
    std::mt19937 random(9);
    for (BlendKind blend : {BlendKind::Over, BlendKind::Replace, BlendKind::Add, BlendKind::AddAlpha}) {
        Pipeline pipeline;
        pipeline.target.kind = TargetKind::Xrgb8888;
        pipeline.blend = blend;
        for (int n = 0; n < 400; ++n) {
            const int32_t count = 1 + static_cast<int32_t>(random() % 67);
            const int32_t offset = static_cast<int32_t>(random() % 8);
            const std::vector<uint32_t> source = RunTexels(random, 80);
            std::vector<uint32_t> dest(80);
            // Every write sets the X byte of an XRGB target, so it is 0xFF.
            for (uint32_t& d : dest) {
                d = static_cast<uint32_t>(random()) | 0xFF000000u;
            }
            std::vector<uint32_t> scalar;
            for (VectorLevel level : {VectorLevel::Scalar, VectorLevel::Sse2, VectorLevel::Avx2}) {
                SetVectorLimit(level);
                if (ActiveVectorLevel() != level) {
                    continue;
                }
                // The row function is chosen per draw, at the level then in force.
                const BlendFunction fn = SelectBlend(pipeline);
                ASSERT_NE(fn, nullptr);
                std::vector<uint32_t> out = dest;
                fn(pipeline, reinterpret_cast<uint8_t*>(out.data() + offset), source.data() + (n % 5), count);
                if (level == VectorLevel::Scalar) {
                    scalar = out;
                } else {
                    ASSERT_EQ(out, scalar) << "blend " << static_cast<int>(blend) << ", span " << n << ", level "
                                           << static_cast<int>(level);
                }
            }
        }
    }
}

}  // namespace
