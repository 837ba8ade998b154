#pragma once

// 16-bit destinations: the 5-6-5 and 5-5-5 pixel layouts, and the textured
// filler bodies both layouts share. Private to the rasteriser.
//
// A colour is packed by truncation: no rounding, no dithering. A mix at a
// level below 240 scales every destination field by k / 32, with
// k = (255 - level) >> 3, and adds the packed source. A source field is never
// above level >> 3 (level >> 2 for a six-bit green), so no field sum leaves
// its field and a mixed pixel is never full white.
//
// Up to the write these fillers compute what the 32-bit fillers of the same
// mode compute: over a black destination a 16-bit filler writes exactly the
// packed pixel of its RGB32 counterpart.

#include <array>
#include <cstdint>
#include <utility>

#include "graphics/raster/Texel.h"
#include "graphics/raster/TriRaster.h"
#include "graphics/raster/Walk.h"

namespace Glim::TriRaster::Detail {

// Red in bits 11-15, green 5-10, blue 0-4.
struct Rgb565 {
    // The top 5, 6 and 5 bits of the colour bytes of an ARGB word.
    static uint32_t Pack(uint32_t c) { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F); }

    // Each field times k / 32, truncated. Red and blue share one product: blue
    // times k stays below bit 10, under red's lowest product bit.
    static uint32_t ScaleDestination(uint32_t d, uint32_t k)
    {
        return ((((d & 0xF81F) * k) >> 5) & 0xF81F) | ((((d & 0x07E0) * k) >> 5) & 0x07E0);
    }
};

// Red in bits 10-14, green 5-9, blue 0-4. Bit 15 carries no colour: it is
// never read into one and every written pixel has it clear.
struct Rgb555 {
    static uint32_t Pack(uint32_t c) { return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F); }

    // Bit 15 drops out with the masks.
    static uint32_t ScaleDestination(uint32_t d, uint32_t k)
    {
        return ((((d & 0x7C1F) * k) >> 5) & 0x7C1F) | ((((d & 0x03E0) * k) >> 5) & 0x03E0);
    }
};

// The destination scaled for a level of 0..239, plus a packed source whose
// fields respect the level.
template <class Layout>
[[gnu::always_inline]] inline uint16_t Mix16(uint16_t destination, uint32_t level, uint32_t packedSource)
{
    return static_cast<uint16_t>(Layout::ScaleDestination(destination, (255 - level) >> 3) + packedSource);
}

// Opaque modes: the texture's alpha only weights a bilinear sample; the tint
// and vertex alpha decide whether the colour is stored or mixed.
template <class Layout, uint32_t kMode>
void Fill16Opaque(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                  const Tint* tint)
{
    constexpr bool kBilinear = (kMode & FILL_BILINEAR) != 0;
    constexpr bool kTint = (kMode & FILL_TINT) != 0;
    constexpr bool kColours = (kMode & FILL_VERTEX_COLOURS) != 0;
    constexpr unsigned kSet = kWalkTexture | (kColours ? kWalkColour : 0u);
    const Texels texels(*texture);

    if constexpr (!kTint && !kColours) {
        // A plain copy that never reads the destination.
        WalkTriangle<uint16_t, kSet, kBilinear>(vertices, pixels, pitch, [texels](uint16_t* pixel, const Interpolants& at) {
            const uint32_t sample = kBilinear ? texels.Bilinear(at.u, at.v) : texels.Nearest(at.u, at.v);
            *pixel = static_cast<uint16_t>(Layout::Pack(sample));
        });
    } else {
        const Tint tintCopy = kTint ? *tint : Tint{};
        WalkTriangle<uint16_t, kSet, kBilinear>(
            vertices, pixels, pitch, [=](uint16_t* pixel, const Interpolants& at) {
                const Factors f = FactorsOf<kTint, kColours>(at, tintCopy);
                const uint32_t sample = kBilinear ? texels.Bilinear(at.u, at.v) : texels.Nearest(at.u, at.v);
                uint32_t c = MultiplyChannels(sample, f.red, f.green, f.blue);
                if constexpr (kBilinear) {
                    // Premultiplied, also when the pixel is stored.
                    c = MultiplyChannels(c, f.alpha, f.alpha, f.alpha);
                }
                const uint32_t level = (f.alpha * 255) >> 8;
                if (level >= 0xF0) {
                    *pixel = static_cast<uint16_t>(Layout::Pack(c));
                    return;
                }
                *pixel = Mix16<Layout>(*pixel, level, Layout::Pack(kBilinear ? c : ScaleChannels(c, level)));
            });
    }
}

// Blended modes: every sample is laid over the destination by its own alpha
// times the tint and vertex alpha; skipped when its own alpha is 8 or less.
template <class Layout, uint32_t kMode>
void Fill16Blend(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                 const Tint* tint)
{
    constexpr bool kBilinear = (kMode & FILL_BILINEAR) != 0;
    constexpr bool kTint = (kMode & FILL_TINT) != 0;
    constexpr bool kColours = (kMode & FILL_VERTEX_COLOURS) != 0;
    constexpr unsigned kSet = kWalkTexture | (kColours ? kWalkColour : 0u);
    const Texels texels(*texture);
    const Tint tintCopy = kTint ? *tint : Tint{};

    WalkTriangle<uint16_t, kSet, kBilinear>(
        vertices, pixels, pitch, [=](uint16_t* pixel, const Interpolants& at) {
            const uint32_t sample = kBilinear ? texels.Bilinear(at.u, at.v) : texels.Nearest(at.u, at.v);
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
                    c = MultiplyChannels(c, f.alpha, f.alpha, f.alpha);
                }
            }
            if (alpha >= 0xF0) {
                *pixel = static_cast<uint16_t>(Layout::Pack(c));
                return;
            }
            // A bilinear colour already carries its alpha.
            *pixel = Mix16<Layout>(*pixel, alpha, Layout::Pack(kBilinear ? c : ScaleChannels(c, alpha)));
        });
}

template <class Layout, uint32_t kMode>
constexpr FillFunc Filler16()
{
    if constexpr ((kMode & FILL_BLEND) != 0) {
        return &Fill16Blend<Layout, kMode>;
    } else {
        return &Fill16Opaque<Layout, kMode>;
    }
}

template <class Layout, uint32_t... kOffsets>
constexpr auto MakeTable16(std::integer_sequence<uint32_t, kOffsets...>)
{
    return std::array<FillFunc, sizeof...(kOffsets)>{Filler16<Layout, FILL_TEXTURED | kOffsets>()...};
}

// The textured filler of a 16-bit layout for exactly the mode set `mode`, or
// null when `mode` lacks FILL_TEXTURED.
template <class Layout>
FillFunc TexturedFiller16(uint32_t mode)
{
    // Indexed by the mode bits below FILL_TEXTURED.
    static constexpr auto kTable = MakeTable16<Layout>(std::make_integer_sequence<uint32_t, FILL_TEXTURED>());
    return (mode & FILL_TEXTURED) != 0 ? kTable[mode & (FILL_TEXTURED - 1)] : nullptr;
}

}  // namespace Glim::TriRaster::Detail
