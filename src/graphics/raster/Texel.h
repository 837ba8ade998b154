#pragma once

// Per-pixel pieces the textured and Gouraud fillers share: texture samples,
// colour factors and the two ways of laying a colour over a 32-bit pixel.
// Private to the rasteriser.
//
// Words are ARGB: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
// Arithmetic is 32-bit unsigned with logical shifts unless a comment says
// otherwise.

#include <algorithm>
#include <array>
#include <cstdint>

#include "graphics/raster/TriRaster.h"
#include "graphics/raster/Walk.h"

namespace Glim::TriRaster::Detail {

// The texture fields a filler reads, copied into the pixel loop.
struct Texels {
    const uint32_t* texels;
    uint32_t width;
    uint32_t count;

    explicit Texels(const TextureInfo& info)
        : texels(info.texels), width(static_cast<uint32_t>(info.width)), count(info.texelCount) {}

    // An index at or past the count reads as transparent black.
    uint32_t Fetch(uint32_t index) const { return index < count ? texels[index] : 0; }

    // Nothing is clamped: a column past the width reads on into the next row.
    // Slightly negative coordinates have the integer part 65535.
    uint32_t Nearest(uint32_t u, uint32_t v) const { return Fetch((v >> 16) * width + (u >> 16)); }

    // Four texels around (u, v) (already lowered by half a texel), each weighted
    // by its own alpha. The result's alpha is the sum of the weights (at most
    // 254) and its colour is already multiplied by it.
    uint32_t Bilinear(uint32_t u, uint32_t v) const
    {
        // Arithmetic shifts: the floor, also above and left of the texture.
        const uint32_t column = static_cast<uint32_t>(static_cast<int32_t>(u) >> 16);
        const uint32_t row = static_cast<uint32_t>(static_cast<int32_t>(v) >> 16);
        const uint32_t index = row * width + column;
        const uint32_t t00 = Fetch(index);
        const uint32_t t01 = Fetch(index + 1);
        const uint32_t t10 = Fetch(index + width);
        const uint32_t t11 = Fetch(index + width + 1);

        // Odd fractions 1 .. 0xFFFF, so no weight is ever a full 0x10000.
        const uint32_t fx = (u & 0xFFFE) + 1;
        const uint32_t fy = (v & 0xFFFE) + 1;
        const uint32_t gx = 0x10000 - fx;
        const uint32_t gy = 0x10000 - fy;
        const uint32_t w00 = ((((gx * gy) >> 16) * (t00 >> 24)) >> 16);
        const uint32_t w01 = ((((gy * fx) >> 16) * (t01 >> 24)) >> 16);
        const uint32_t w10 = ((((gx * fy) >> 16) * (t10 >> 24)) >> 16);
        const uint32_t w11 = ((((fx * fy) >> 16) * (t11 >> 24)) >> 16);

        // The weights sum to at most 254, so red and blue share one product
        // without carrying into each other.
        const uint32_t redBlue =
            (t00 & 0xFF00FF) * w00 + (t01 & 0xFF00FF) * w01 + (t10 & 0xFF00FF) * w10 + (t11 & 0xFF00FF) * w11;
        const uint32_t green =
            (t00 & 0xFF00) * w00 + (t01 & 0xFF00) * w01 + (t10 & 0xFF00) * w10 + (t11 & 0xFF00) * w11;
        return ((w00 + w01 + w10 + w11) << 24) | ((redBlue >> 8) & 0xFF00FF) | ((green >> 8) & 0xFF00);
    }
};

// Bits 8-15 of c * f: a factor of 255 turns 255 into 254.
inline uint32_t ChannelProduct(uint32_t c, uint32_t f) { return ((c * f) >> 8) & 0xFF; }

// The channel product of each colour byte of `rgb` with its own factor; the
// top byte of the result is 0.
inline uint32_t MultiplyChannels(uint32_t rgb, uint32_t red, uint32_t green, uint32_t blue)
{
    return (ChannelProduct((rgb >> 16) & 0xFF, red) << 16) | (ChannelProduct((rgb >> 8) & 0xFF, green) << 8) |
           ChannelProduct(rgb & 0xFF, blue);
}

// (channel * f) >> 8 for each colour byte, f at most 256; red and blue in one
// product. The top byte of the result is 0.
inline uint32_t ScaleChannels(uint32_t rgb, uint32_t f)
{
    return ((((rgb & 0xFF00FF) * f) >> 8) & 0xFF00FF) | ((((rgb & 0xFF00) * f) >> 8) & 0xFF00);
}

// An interpolated 8.16 value that has dipped below zero through the rounding
// of the stepped values counts as zero rather than as a huge factor.
inline uint32_t NotBelowZero(uint32_t value) { return static_cast<int32_t>(value) < 0 ? 0 : value; }

// Colour factors of a modulated pixel: from the tint, from the interpolated
// vertex colours, or (both) the tint times the vertex colours, applied once.
struct Factors {
    uint32_t alpha;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

template <bool kTint, bool kVertexColours>
inline Factors FactorsOf(const Interpolants& values, const Tint& tint)
{
    static_assert(kTint || kVertexColours);
    if constexpr (!kVertexColours) {
        return {static_cast<uint32_t>(tint.alpha), static_cast<uint32_t>(tint.red),
                static_cast<uint32_t>(tint.green), static_cast<uint32_t>(tint.blue)};
    } else {
        const uint32_t a = NotBelowZero(values.a);
        const uint32_t r = NotBelowZero(values.r);
        const uint32_t g = NotBelowZero(values.g);
        const uint32_t b = NotBelowZero(values.b);
        if constexpr (!kTint) {
            return {a >> 16, r >> 16, g >> 16, b >> 16};
        } else {
            return {(static_cast<uint32_t>(tint.alpha) * a) >> 24, (static_cast<uint32_t>(tint.red) * r) >> 24,
                    (static_cast<uint32_t>(tint.green) * g) >> 24, (static_cast<uint32_t>(tint.blue) * b) >> 24};
        }
    }
}

// Exact floor(n / m) for m in 1..256 and n below 2^17 by one multiplication:
// ceil(2^32 / m) overshoots 1/m by less than 2^-32, too little to reach the
// next whole quotient.
inline constexpr std::array<uint64_t, 257> kDivisorReciprocals = [] {
    std::array<uint64_t, 257> table{};
    for (uint64_t m = 1; m <= 256; ++m) {
        table[m] = ((uint64_t{1} << 32) + m - 1) / m;
    }
    return table;
}();

inline uint32_t DivideByAlpha(uint32_t n, uint32_t m)
{
    return static_cast<uint32_t>((uint64_t{n} * kDivisorReciprocals[m]) >> 32);
}

// Lays a source at `level` (0..255) over a destination pixel that has its own
// alpha; `source` holds the source terms, colour already weighted by the level.
// The result keeps straight colour: each channel is divided by the new alpha,
// and the alpha written is that alpha minus one. A source of level 0 over a
// destination of alpha 0 has no value and leaves the pixel as it is.
[[gnu::always_inline]] inline uint32_t CompositeOver(uint32_t destination, uint32_t level, uint32_t source)
{
    const uint32_t da = destination >> 24;
    const uint32_t keep = 256 - level;
    const uint32_t m = 256 - (((256 - da) * keep) >> 8);
    if (m == 0) {
        return destination;
    }
    const auto channel = [&](int shift) {
        const uint32_t d = (((destination >> shift) & 0xFF) * da) >> 8;
        const uint32_t s = (source >> shift) & 0xFF;
        // Rounding can lift a premultiplied source to the level itself; hold at 255.
        return std::min<uint32_t>(DivideByAlpha(d * keep + s * 256, m), 255) << shift;
    };
    return ((m - 1) << 24) | channel(16) | channel(8) | channel(0);
}

// Mixes a source into a destination without alpha: each channel becomes
// source + (destination * keep) >> 8, and the top byte 0xFF. The caller keeps
// every sum within a byte.
inline uint32_t MixOpaque(uint32_t destination, uint32_t keep, uint32_t source)
{
    return (source + ScaleChannels(destination, keep)) | 0xFF000000;
}

}  // namespace Glim::TriRaster::Detail
