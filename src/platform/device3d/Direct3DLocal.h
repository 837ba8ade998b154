#pragma once

// Private to src/platform: the software device's rasteriser. The device
// (Direct3DDevice.cpp) turns its states into a Pipeline once per draw;
// the rasteriser (Direct3DRaster.cpp) walks triangles, rectangles and lines
// and hands each span to one shading function and one blending function
// (Direct3DSpans.cpp), chosen per draw and per triangle from tables, so no
// pixel goes through a virtual call, a state switch or an allocation.
//
// Fixed point: positions are snapped to 1/256 pixel; texture positions are
// texels in 16.16; interpolated colour channels are 8.16.

#include "platform/device3d/Direct3D.h"

#include <cstdint>

namespace Platform::SoftRaster {

// Surfaces the device draws into.
enum class TargetKind : uint8_t { Xrgb8888, Xbgr8888, Rgb565, Rgb555 };
// Texel layouts it samples.
enum class TexelKind : uint8_t { Argb8888, Xrgb8888, Argb4444, Rgb565, Pal8 };

enum class Address : uint8_t { Clamp, Wrap, Mirror };

// How the result meets the target.
enum class BlendKind : uint8_t {
    Replace,    // blending off, or ONE/ZERO, or "over" with an opaque source
    Over,       // SRCALPHA / INVSRCALPHA
    AddAlpha,   // SRCALPHA / ONE
    Add,        // ONE / ONE
    Generic,    // any other pair of factors
};
inline constexpr int kBlendKindCount = 5;

// Where the shaded colour comes from.
enum class ColorMode : uint8_t {
    White,     // texture alone (the diffuse colour is opaque white)
    Flat,      // texture (or white) times one colour
    Gouraud,   // texture (or white) times the interpolated diffuse colour
};
inline constexpr int kColorModeCount = 3;

// Which texture channels the combine takes; anything but Modulate runs the
// generic shading function.
enum class Combine : uint8_t {
    Modulate,        // colour and alpha: texture x diffuse (diffuse may be folded to white)
    Generic,
};

// The texels a draw samples.
struct TexelSource {
    const uint8_t* bits = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    TexelKind kind = TexelKind::Argb8888;
    const uint32_t* palette = nullptr;   // Pal8: 0xAARRGGBB of each index, never null
    bool opaque = false;                 // every texel has alpha 255
};

struct Target {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    TargetKind kind = TargetKind::Xrgb8888;
};

// Per-pixel steps of one triangle (or rectangle) along x.
struct SpanSteps {
    int32_t ds = 0;   // 16.16 texels
    int32_t dt = 0;
    int32_t da = 0;   // 8.16 channels
    int32_t dr = 0;
    int32_t dg = 0;
    int32_t db = 0;
};

// Interpolants at the first pixel of a span.
struct SpanStart {
    int32_t s = 0;
    int32_t t = 0;
    int32_t a = 0;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
};

// Everything a draw needs, decided once per DrawPrimitive.
struct Pipeline {
    Target target;
    // Drawing is limited to this rectangle (viewport within the target).
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;

    bool textured = false;
    TexelSource texture;
    Address addressU = Address::Wrap;
    Address addressV = Address::Wrap;
    bool linearMin = false;
    bool linearMag = false;

    Combine combine = Combine::Modulate;
    // Generic combine only: the stage's operations and arguments.
    uint32_t colorOp = D3DTOP_MODULATE;
    uint32_t colorArg1 = D3DTA_TEXTURE;
    uint32_t colorArg2 = D3DTA_CURRENT;
    uint32_t alphaOp = D3DTOP_SELECTARG1;
    uint32_t alphaArg1 = D3DTA_TEXTURE;
    uint32_t alphaArg2 = D3DTA_CURRENT;
    // Modulate combine: the diffuse channels forced to 255 before modulating
    // (the stage selects the texture alone for them).
    bool diffuseAlphaIsOne = false;
    bool diffuseColorIsOne = false;

    BlendKind blend = BlendKind::Replace;
    uint32_t srcBlend = D3DBLEND_ONE;    // Generic only
    uint32_t destBlend = D3DBLEND_ZERO;

    uint32_t cullMode = D3DCULL_NONE;
};

// Shading: fills `out` with `count` ARGB colours of a span. `flat` is the
// colour of Flat mode.
using ShadeFunction = void (*)(const Pipeline& pipeline, const SpanSteps& steps, const SpanStart& start,
                               int32_t count, uint32_t flat, uint32_t* out);
// Blending: writes `count` source colours over target pixels from `dest`.
using BlendFunction = void (*)(const Pipeline& pipeline, uint8_t* dest, const uint32_t* source, int32_t count);

// The most a shading function writes at once; longer spans go in pieces.
inline constexpr int32_t kSpanChunk = 256;

// Sampling: Point or Linear filtering, Sequential when the span steps one
// texel right per pixel from a texel centre inside the texture.
enum class Sampling : uint8_t { Point, Linear, Sequential };

ShadeFunction SelectShade(const Pipeline& pipeline, Sampling sampling, ColorMode colorMode);
BlendFunction SelectBlend(const Pipeline& pipeline);

// The widest instruction set the blending loops use: what the processor has,
// lowered to the limit (tests compare the vector loops with the scalar ones).
enum class VectorLevel : int { Scalar = 0, Sse2 = 1, Avx2 = 2 };
VectorLevel ActiveVectorLevel();
void SetVectorLimit(VectorLevel limit);

// The rasteriser. Vertices are already assembled: three per triangle.
struct Vertex {
    float x = 0;
    float y = 0;
    float u = 0;   // texture fraction
    float v = 0;
    uint32_t diffuse = 0;
};
void DrawTriangle(const Pipeline& pipeline, const Vertex& a, const Vertex& b, const Vertex& c);
// An axis-aligned rectangle from (x0, y0) to (x1, y1) whose texture position
// varies linearly from (u0, v0) to (u1, v1), all in one colour. Covers the
// pixels the two triangles of the same quad would.
void DrawRectangle(const Pipeline& pipeline, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                   float v1, uint32_t diffuse);
void DrawLine(const Pipeline& pipeline, const Vertex& a, const Vertex& b);
void FillRect(const Target& target, const Rect& rect, uint32_t argb);

// Writes 0xAARRGGBB into one pixel of a target.
void WriteTarget(TargetKind kind, uint8_t* pixel, uint32_t argb);
int32_t BytesPerPixel(TargetKind kind);

} // namespace Platform::SoftRaster
