#pragma once

// Software rasteriser: draws textured, tinted and vertex-coloured triangle
// strips into 32-bit and 16-bit pixel memory. A strip is clipped to a
// rectangle in float, converted to 16.16 fixed point and handed, triangle by
// triangle, to one span filler out of a table of 128, chosen by the
// destination's format group and five mode bits.
//
// Threads: main thread only. The clipper keeps its scratch vertices at module
// level, so two draws must never run at once. The filler table is written
// once by InitFillers, before any draw, and only read afterwards.

#include <cstdint>

namespace Glim {

class MemoryImage;

namespace TriRaster {

// Input vertex, as the caller lays it out in its array.
struct Vertex {
    float x;          // destination x in pixels
    float y;          // destination y in pixels
    float u;          // texture x as a fraction of the texture width
    float v;          // texture y as a fraction of the texture height
    uint32_t colour;  // ARGB: alpha in bits 24-31, blue in bits 0-7
};

// What a filler receives: positions and texture coordinates in 16.16 (the
// texture coordinates already in texels), colour channels in 8.16.
struct FixedVertex {
    int32_t x;
    int32_t y;
    int32_t a;
    int32_t r;
    int32_t g;
    int32_t b;
    int32_t u;
    int32_t v;
};

// The texture as the fillers see it. Fillers read texels, width and
// texelCount only; a texel index at or past texelCount reads as 0.
struct TextureInfo {
    const uint32_t* texels;  // row-major ARGB words, width per row
    int32_t widthShift;      // 16 - floor(log2(width)); 16 for a width of 0 or 1
    int32_t maxU;            // (width - 1) << 16
    int32_t maxV;            // (height - 1) << 16
    int32_t width;
    uint32_t texelCount;     // width * height
    int32_t height;
};

// Tint colour, each channel nominally 0..255. Read only by FILL_TINT fillers.
struct Tint {
    int32_t alpha;
    int32_t red;
    int32_t green;
    int32_t blue;
};

// A span filler draws one triangle of three consecutive records. It never
// writes the records and does not test the destination's bounds: the caller
// keeps every covered pixel inside the destination.
using FillFunc = void (*)(const FixedVertex* vertices, void* pixels, uint32_t pitch,
                          const TextureInfo* texture, const Tint* tint);

// Mode bits: the low five bits of a table index.
inline constexpr uint32_t FILL_BILINEAR = 1;
inline constexpr uint32_t FILL_TINT = 2;
inline constexpr uint32_t FILL_VERTEX_COLOURS = 4;
inline constexpr uint32_t FILL_BLEND = 8;
inline constexpr uint32_t FILL_TEXTURED = 16;

// Format groups: bits 5 and 6 of a table index.
inline constexpr uint32_t FORMAT_ARGB8888 = 0;
inline constexpr uint32_t FORMAT_RGB888 = 1;
inline constexpr uint32_t FORMAT_RGB565 = 2;
inline constexpr uint32_t FORMAT_RGB555 = 3;

inline constexpr int kFillerCount = 128;

// Index = group * 32 + mode bits. All null until InitFillers runs; a draw
// that meets a null entry draws nothing.
extern FillFunc Fillers[kFillerCount];

// Fills the table. Called once at start-up, before any drawing.
void InitFillers();

// Draws and changes nothing.
void FillNothing(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                 const Tint* tint);

// The format group of a destination format code: 0x888, 0x565 and 0x555 name
// their groups, every other code is 32-bit ARGB.
uint32_t FormatGroup(int32_t format);

// Draws `count` vertices as a strip of count - 2 triangles with alternating
// winding, each clipped to `clip` (x, y, width, height) and drawn as a fan;
// only pixels inside the clip rectangle are written, and the caller keeps that
// rectangle inside the destination. `colour` is red, green, blue, alpha
// (0..255); anything but opaque white tints. The texture's AnalysePixels runs
// first; the draw blends when the texture has transparent or translucent
// pixels or `bilinear` is set. `pitch` is in bytes; `format` is a destination
// format code (see FormatGroup). Fewer than three vertices, or a texture
// without pixels, draw nothing. Triangles whose coordinates are not finite or
// do not fit 16.16 fixed point are skipped.
void DrawTriangles(const int32_t* clip, const int32_t* colour, const Vertex* vertices, int32_t count,
                   MemoryImage* texture, void* pixels, uint32_t pitch, int32_t format, bool bilinear,
                   bool vertexColours);

// DrawTriangles for a draw a clip may cut anywhere: the triangles are cut
// only at `bounds` (the whole destination), and where `clip` (inside
// `bounds`) would cut them they are walked whole and written only inside
// the clip. Cut at the clip, their cut edges would move: drawn so, any part
// gives inside its clip exactly what the whole draw gives there, for the
// cost of the rows it walks past.
void DrawTrianglesWithin(const int32_t* clip, const int32_t* bounds, const int32_t* colour, const Vertex* vertices,
                         int32_t count, MemoryImage* texture, void* pixels, uint32_t pitch, int32_t format,
                         bool bilinear, bool vertexColours);

// DrawTriangles after the texture has been read: `texture` is null for an
// untextured draw, else a record whose texels stay valid for the call, and
// `textureHasAlpha` says whether it has transparent or translucent texels.
void DrawStrip(const int32_t* clip, const int32_t* colour, const Vertex* vertices, int32_t count,
               const TextureInfo* texture, bool textureHasAlpha, void* pixels, uint32_t pitch, int32_t format,
               bool bilinear, bool vertexColours);

// Fills a texture record for `width` x `height` texels at `texels`. A
// non-positive size gives a record with no texels.
TextureInfo MakeTextureInfo(const uint32_t* texels, int32_t width, int32_t height);

}  // namespace TriRaster
}  // namespace Glim
