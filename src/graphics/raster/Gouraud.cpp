// Untextured fillers: vertex colours interpolated across the triangle,
// stored opaque above alpha 240, blended from just above 8, skipped below.

#include <cstdint>

#include "graphics/raster/Fill16.h"
#include "graphics/raster/Fillers.h"
#include "graphics/raster/Texel.h"
#include "graphics/raster/Walk.h"

namespace Glim::TriRaster::Detail {
namespace {

constexpr uint32_t kOpaqueAbove = 0xF00000;
constexpr uint32_t kVisibleAbove = 0x80000;

// Channels of interpolated 8.16 values, bits 16-23 of each.
uint32_t OpaqueWord(uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFF000000 | (r & 0x00FF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF);
}

// (s * sa) >> 8 for the integer byte s of each value; the top byte is 0.
uint32_t ScaledSourceWord(uint32_t r, uint32_t g, uint32_t b, uint32_t sa)
{
    const uint32_t redBlue = ((r & 0xFF0000) | ((b >> 16) & 0xFF)) * sa;
    const uint32_t green = (g & 0xFF0000) * sa;
    return ((redBlue >> 8) & 0x00FF00FF) | ((green >> 16) & 0xFF00);
}

template <bool kArgb>
void WalkGouraud(const FixedVertex* vertices, void* pixels, uint32_t pitch)
{
    WalkTriangle<uint32_t, kWalkColour, false>(vertices, pixels, pitch, [](uint32_t* pixel, const Interpolants& values) {
        const uint32_t a = NotBelowZero(values.a);
        if (a <= kVisibleAbove) {
            return;
        }
        const uint32_t r = NotBelowZero(values.r);
        const uint32_t g = NotBelowZero(values.g);
        const uint32_t b = NotBelowZero(values.b);
        if (a > kOpaqueAbove) {
            *pixel = OpaqueWord(r, g, b);
            return;
        }
        const uint32_t sa = a >> 16;
        if constexpr (kArgb) {
            // Red keeps all 16 fraction bits, green 8, blue none.
            const uint32_t source = ((((r * sa) >> 24) & 0xFF) << 16) | (((((g >> 8) * sa) >> 16) & 0xFF) << 8) |
                                    ((((b >> 16) * sa) >> 8) & 0xFF);
            *pixel = CompositeOver(*pixel, sa, source);
        } else {
            *pixel = MixOpaque(*pixel, 255 - sa, ScaledSourceWord(r, g, b, sa));
        }
    });
}

// The 16-bit groups pack what the RGB32 filler would add to the destination,
// and weight the destination by (255 - sa) >> 3 instead of 255 - sa.
template <class Layout>
void WalkGouraud16(const FixedVertex* vertices, void* pixels, uint32_t pitch)
{
    WalkTriangle<uint16_t, kWalkColour, false>(vertices, pixels, pitch, [](uint16_t* pixel, const Interpolants& values) {
        const uint32_t a = NotBelowZero(values.a);
        if (a <= kVisibleAbove) {
            return;
        }
        const uint32_t r = NotBelowZero(values.r);
        const uint32_t g = NotBelowZero(values.g);
        const uint32_t b = NotBelowZero(values.b);
        if (a > kOpaqueAbove) {
            *pixel = static_cast<uint16_t>(Layout::Pack(OpaqueWord(r, g, b)));
            return;
        }
        const uint32_t sa = a >> 16;
        *pixel = Mix16<Layout>(*pixel, sa, Layout::Pack(ScaledSourceWord(r, g, b, sa)));
    });
}

// The tint scales copies of the vertex colours, so records shared by the
// triangles of a fan are scaled once in each of them and never changed.
void ScaleByTint(const FixedVertex* vertices, const Tint& tint, FixedVertex* scaled)
{
    const auto scale = [](int32_t c, int32_t t) {
        return static_cast<int32_t>((static_cast<uint32_t>(c) * static_cast<uint32_t>(t)) >> 8);
    };
    for (int i = 0; i < 3; ++i) {
        scaled[i] = vertices[i];
        scaled[i].a = scale(vertices[i].a, tint.alpha);
        scaled[i].r = scale(vertices[i].r, tint.red);
        scaled[i].g = scale(vertices[i].g, tint.green);
        scaled[i].b = scale(vertices[i].b, tint.blue);
    }
}

}  // namespace

void FillGouraudArgb(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*, const Tint*)
{
    WalkGouraud<true>(vertices, pixels, pitch);
}

void FillGouraudTintArgb(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*,
                         const Tint* tint)
{
    FixedVertex scaled[3];
    ScaleByTint(vertices, *tint, scaled);
    WalkGouraud<true>(scaled, pixels, pitch);
}

void FillGouraudRgb32(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*, const Tint*)
{
    WalkGouraud<false>(vertices, pixels, pitch);
}

void FillGouraudTintRgb32(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*,
                          const Tint* tint)
{
    FixedVertex scaled[3];
    ScaleByTint(vertices, *tint, scaled);
    WalkGouraud<false>(scaled, pixels, pitch);
}

void FillGouraudRgb565(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*, const Tint*)
{
    WalkGouraud16<Rgb565>(vertices, pixels, pitch);
}

void FillGouraudTintRgb565(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*,
                           const Tint* tint)
{
    FixedVertex scaled[3];
    ScaleByTint(vertices, *tint, scaled);
    WalkGouraud16<Rgb565>(scaled, pixels, pitch);
}

void FillGouraudRgb555(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*, const Tint*)
{
    WalkGouraud16<Rgb555>(vertices, pixels, pitch);
}

void FillGouraudTintRgb555(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo*,
                           const Tint* tint)
{
    FixedVertex scaled[3];
    ScaleByTint(vertices, *tint, scaled);
    WalkGouraud16<Rgb555>(scaled, pixels, pitch);
}

}  // namespace Glim::TriRaster::Detail
