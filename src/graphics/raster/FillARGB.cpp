// Textured fillers for 32-bit destinations that keep their own alpha.
//
// Opaque modes (no FILL_BLEND): the texture's alpha never decides coverage;
// the tint and vertex alpha do, and below 241 the colour is composited over
// the destination. Blended modes: every sample is laid over the destination
// by its own alpha (times the tint and vertex alpha), skipped at alpha 8 or
// less, stored at 240 or more.

#include <array>
#include <cstdint>
#include <utility>

#include "graphics/raster/Fillers.h"
#include "graphics/raster/Texel.h"
#include "graphics/raster/Walk.h"

namespace Glim::TriRaster::Detail {
namespace {

template <uint32_t kMode>
void FillArgbOpaque(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                    const Tint* tint)
{
    constexpr bool kBilinear = (kMode & FILL_BILINEAR) != 0;
    constexpr bool kTint = (kMode & FILL_TINT) != 0;
    constexpr bool kColours = (kMode & FILL_VERTEX_COLOURS) != 0;
    constexpr unsigned kSet = kWalkTexture | (kColours ? kWalkColour : 0u);
    const Texels texels(*texture);

    if constexpr (!kTint && !kColours) {
        // A plain copy: never reads the destination, always opaque.
        WalkTriangle<uint32_t, kSet, kBilinear>(vertices, pixels, pitch, [texels](uint32_t* pixel, const Interpolants& at) {
            if constexpr (kBilinear) {
                *pixel = texels.Bilinear(at.u, at.v) | 0xFF000000;
            } else {
                *pixel = texels.Nearest(at.u, at.v) | 0xFF000000;
            }
        });
    } else {
        const Tint tintCopy = kTint ? *tint : Tint{};
        WalkTriangle<uint32_t, kSet, kBilinear>(
            vertices, pixels, pitch, [=](uint32_t* pixel, const Interpolants& at) {
                const Factors f = FactorsOf<kTint, kColours>(at, tintCopy);
                const uint32_t sample =
                    kBilinear ? texels.Bilinear(at.u, at.v) : texels.Nearest(at.u, at.v);
                uint32_t c = MultiplyChannels(sample, f.red, f.green, f.blue);
                if constexpr (kBilinear) {
                    c = MultiplyChannels(c, f.alpha, f.alpha, f.alpha);
                }
                const uint32_t level = (f.alpha * 255) >> 8;
                if (level >= 0xF0) {
                    *pixel = c | 0xFF000000;
                    return;
                }
                *pixel = CompositeOver(*pixel, level, kBilinear ? c : ScaleChannels(c, level));
            });
    }
}

template <uint32_t kMode>
void FillArgbBlend(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                   const Tint* tint)
{
    constexpr bool kBilinear = (kMode & FILL_BILINEAR) != 0;
    constexpr bool kTint = (kMode & FILL_TINT) != 0;
    constexpr bool kColours = (kMode & FILL_VERTEX_COLOURS) != 0;
    constexpr unsigned kSet = kWalkTexture | (kColours ? kWalkColour : 0u);
    const Texels texels(*texture);
    const Tint tintCopy = kTint ? *tint : Tint{};

    WalkTriangle<uint32_t, kSet, kBilinear>(
        vertices, pixels, pitch, [=](uint32_t* pixel, const Interpolants& at) {
            const uint32_t sample =
                kBilinear ? texels.Bilinear(at.u, at.v) : texels.Nearest(at.u, at.v);
            const uint32_t sampleAlpha = sample >> 24;
            // The skip looks at the sample's own alpha, before any modulation.
            if (sampleAlpha <= 8) {
                return;
            }
            uint32_t alpha = sampleAlpha;
            uint32_t c = sample & 0xFFFFFF;
            if constexpr (kTint || kColours) {
                const Factors f = FactorsOf<kTint, kColours>(at, tintCopy);
                alpha = (f.alpha * sampleAlpha) >> 8;
                c = MultiplyChannels(c, f.red, f.green, f.blue);
                if constexpr (kBilinear) {
                    // Keeps the colour multiplied by the final alpha.
                    c = MultiplyChannels(c, f.alpha, f.alpha, f.alpha);
                }
            }
            if (alpha >= 0xF0) {
                *pixel = c | 0xFF000000;
                return;
            }
            // A bilinear colour already carries its alpha.
            *pixel = CompositeOver(*pixel, alpha, kBilinear ? c : ScaleChannels(c, alpha));
        });
}

template <uint32_t kMode>
constexpr FillFunc ArgbFiller()
{
    if constexpr ((kMode & FILL_BLEND) != 0) {
        return &FillArgbBlend<kMode>;
    } else {
        return &FillArgbOpaque<kMode>;
    }
}

template <uint32_t... kOffsets>
constexpr auto MakeTable(std::integer_sequence<uint32_t, kOffsets...>)
{
    return std::array<FillFunc, sizeof...(kOffsets)>{ArgbFiller<FILL_TEXTURED | kOffsets>()...};
}

// Indexed by the mode bits below FILL_TEXTURED.
constexpr auto kTable = MakeTable(std::make_integer_sequence<uint32_t, FILL_TEXTURED>());

}  // namespace

FillFunc ArgbTexturedFiller(uint32_t mode)
{
    return (mode & FILL_TEXTURED) != 0 ? kTable[mode & (FILL_TEXTURED - 1)] : nullptr;
}

}  // namespace Glim::TriRaster::Detail
