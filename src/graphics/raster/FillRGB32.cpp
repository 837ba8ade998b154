// Textured fillers for 32-bit destinations without alpha. They compute what
// the ARGB fillers of the same mode compute up to the write, then mix the
// colour channels alone: no division, the destination's top byte never read,
// 0xFF written there.

#include <array>
#include <cstdint>
#include <utility>

#include "graphics/raster/Fillers.h"
#include "graphics/raster/Texel.h"
#include "graphics/raster/Walk.h"

namespace Glim::TriRaster::Detail {
namespace {

// Opaque modes with tint or vertex colours: the texture's alpha only weights
// a bilinear sample; the tint and vertex alpha decide the mix.
template <uint32_t kMode>
void FillRgb32Opaque(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                     const Tint* tint)
{
    constexpr bool kBilinear = (kMode & FILL_BILINEAR) != 0;
    constexpr bool kTint = (kMode & FILL_TINT) != 0;
    constexpr bool kColours = (kMode & FILL_VERTEX_COLOURS) != 0;
    static_assert(kTint || kColours, "the plain modes are the ARGB fillers");
    constexpr unsigned kSet = kWalkTexture | (kColours ? kWalkColour : 0u);
    const Texels texels(*texture);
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
            *pixel = MixOpaque(*pixel, 255 - level, kBilinear ? c : ScaleChannels(c, level));
        });
}

template <uint32_t kMode>
void FillRgb32Blend(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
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
                    c = MultiplyChannels(c, f.alpha, f.alpha, f.alpha);
                }
            }
            if (alpha >= 0xF0) {
                *pixel = c | 0xFF000000;
                return;
            }
            // The destination keeps 255 - alpha (not 256), so a mixed channel
            // never reaches 255.
            *pixel = MixOpaque(*pixel, 255 - alpha, kBilinear ? c : ScaleChannels(c, alpha));
        });
}

template <uint32_t kMode>
constexpr FillFunc Rgb32Filler()
{
    if constexpr ((kMode & FILL_BLEND) != 0) {
        return &FillRgb32Blend<kMode>;
    } else if constexpr ((kMode & (FILL_TINT | FILL_VERTEX_COLOURS)) != 0) {
        return &FillRgb32Opaque<kMode>;
    } else {
        return nullptr;  // answered by the ARGB fillers
    }
}

template <uint32_t... kOffsets>
constexpr auto MakeTable(std::integer_sequence<uint32_t, kOffsets...>)
{
    return std::array<FillFunc, sizeof...(kOffsets)>{Rgb32Filler<FILL_TEXTURED | kOffsets>()...};
}

constexpr auto kTable = MakeTable(std::make_integer_sequence<uint32_t, FILL_TEXTURED>());

}  // namespace

FillFunc Rgb32TexturedFiller(uint32_t mode)
{
    if ((mode & FILL_TEXTURED) == 0) {
        return nullptr;
    }
    const FillFunc own = kTable[mode & (FILL_TEXTURED - 1)];
    return own != nullptr ? own : ArgbTexturedFiller(mode);
}

}  // namespace Glim::TriRaster::Detail
