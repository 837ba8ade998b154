#include "graphics/raster/TriRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <cstdint>
#include <limits>

#include "graphics/memory/MemoryImage.h"
#include "graphics/raster/Clip.h"
#include "graphics/raster/Fillers.h"
#include "graphics/raster/Walk.h"

namespace Glim::TriRaster {

FillFunc Fillers[kFillerCount] = {};

namespace {

// Clipping in float may leave a new vertex a little outside its bound. The
// walk covers only pixels whose centres the triangle reaches, so a vertex
// within a quarter pixel of the rectangle cannot reach a pixel outside it,
// even with the rounding of the stepped edges (at most 1.5/65536 pixel per
// row, which kMaxExtent keeps below a further 3/8 pixel). Vertices further
// out come only from huge or non-finite input, and the polygon is dropped.
constexpr int64_t kClipMargin = 0x4000;
constexpr int64_t kMaxExtent = int64_t{1} << 30;

// v * 65536 truncated toward zero, or false when that is not a number or
// does not fit 32 bits.
[[nodiscard]] bool ToFixed(float v, int32_t& fixed)
{
    const float scaled = v * 65536.0f;
    if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f)) {
        return false;
    }
    fixed = static_cast<int32_t>(scaled);
    return true;
}

struct FixedBounds {
    int64_t left;
    int64_t right;
    int64_t top;
    int64_t bottom;
};

// Converts the clipped polygon; false when any vertex cannot be drawn safely.
[[nodiscard]] bool ConvertPolygon(const Vertex* const* polygon, int count, const TextureInfo* texture,
                                  bool vertexColours, const FixedBounds& bounds, FixedVertex* fixed)
{
    int64_t minX = std::numeric_limits<int64_t>::max();
    int64_t maxX = std::numeric_limits<int64_t>::min();
    int64_t minY = minX;
    int64_t maxY = maxX;
    const float width = texture != nullptr ? static_cast<float>(texture->width) : 0.0f;
    const float height = texture != nullptr ? static_cast<float>(texture->height) : 0.0f;
    for (int i = 0; i < count; ++i) {
        const Vertex& in = *polygon[i];
        FixedVertex& out = fixed[i];
        if (!ToFixed(in.x, out.x) || !ToFixed(in.y, out.y)) {
            return false;
        }
        if (out.x < bounds.left || out.x > bounds.right || out.y < bounds.top || out.y > bounds.bottom) {
            return false;
        }
        minX = std::min<int64_t>(minX, out.x);
        maxX = std::max<int64_t>(maxX, out.x);
        minY = std::min<int64_t>(minY, out.y);
        maxY = std::max<int64_t>(maxY, out.y);
        if (texture != nullptr && (!ToFixed(in.u * width, out.u) || !ToFixed(in.v * height, out.v))) {
            return false;
        }
        if (vertexColours) {
            const uint32_t c = in.colour;
            out.a = static_cast<int32_t>(((c >> 24) & 0xFF) << 16);
            out.r = static_cast<int32_t>(c & 0xFF0000);
            out.g = static_cast<int32_t>((c & 0xFF00) << 8);
            out.b = static_cast<int32_t>((c & 0xFF) << 16);
        }
    }
    return maxX - minX <= kMaxExtent && maxY - minY <= kMaxExtent;
}

int32_t ClampChannel(int32_t value) { return std::clamp<int32_t>(value, 0, 255); }

}  // namespace

void FillNothing(const FixedVertex*, void*, uint32_t, const TextureInfo*, const Tint*) {}

uint32_t FormatGroup(int32_t format)
{
    switch (format) {
    case 0x888: return FORMAT_RGB888;
    case 0x565: return FORMAT_RGB565;
    case 0x555: return FORMAT_RGB555;
    default: return FORMAT_ARGB8888;
    }
}

void InitFillers()
{
    for (uint32_t mode = 0; mode < 32; ++mode) {
        const bool tint = (mode & FILL_TINT) != 0;
        FillFunc argb = &FillNothing;
        FillFunc rgb32 = &FillNothing;
        FillFunc rgb565 = &FillNothing;
        FillFunc rgb555 = &FillNothing;
        if ((mode & FILL_TEXTURED) != 0) {
            argb = Detail::ArgbTexturedFiller(mode);
            rgb32 = Detail::Rgb32TexturedFiller(mode);
            rgb565 = Detail::Rgb565TexturedFiller(mode);
            rgb555 = Detail::Rgb555TexturedFiller(mode);
        } else if ((mode & FILL_VERTEX_COLOURS) != 0) {
            // Gouraud fillers blend whenever the interpolated alpha asks for
            // it, so they ignore FILL_BILINEAR and FILL_BLEND.
            argb = tint ? &Detail::FillGouraudTintArgb : &Detail::FillGouraudArgb;
            rgb32 = tint ? &Detail::FillGouraudTintRgb32 : &Detail::FillGouraudRgb32;
            rgb565 = tint ? &Detail::FillGouraudTintRgb565 : &Detail::FillGouraudRgb565;
            rgb555 = tint ? &Detail::FillGouraudTintRgb555 : &Detail::FillGouraudRgb555;
        }
        Fillers[FORMAT_ARGB8888 * 32 + mode] = argb;
        Fillers[FORMAT_RGB888 * 32 + mode] = rgb32;
        Fillers[FORMAT_RGB565 * 32 + mode] = rgb565;
        Fillers[FORMAT_RGB555 * 32 + mode] = rgb555;
    }
}

TextureInfo MakeTextureInfo(const uint32_t* texels, int32_t width, int32_t height)
{
    TextureInfo info{};
    info.texels = texels;
    info.width = width;
    info.height = height;
    const int log2Width = width >= 2 ? std::bit_width(static_cast<uint32_t>(width)) - 1 : 0;
    info.widthShift = 16 - log2Width;
    info.maxU = static_cast<int32_t>(static_cast<uint32_t>(width - 1) << 16);
    info.maxV = static_cast<int32_t>(static_cast<uint32_t>(height - 1) << 16);
    if (texels != nullptr && width > 0 && height > 0) {
        const int64_t count = int64_t{width} * height;
        // The cap only ever shortens what may be read.
        info.texelCount = static_cast<uint32_t>(std::min<int64_t>(count, std::numeric_limits<uint32_t>::max()));
    }
    return info;
}

void DrawStrip(const int32_t* clip, const int32_t* colour, const Vertex* vertices, int32_t count,
               const TextureInfo* texture, bool textureHasAlpha, void* pixels, uint32_t pitch, int32_t format,
               bool bilinear, bool vertexColours)
{
    // Inclusive bounds: the last column and row are x + width - 1, y + height - 1.
    const int64_t clipLeft = clip[0];
    const int64_t clipTop = clip[1];
    const int64_t clipRight = clipLeft + clip[2] - 1;
    const int64_t clipBottom = clipTop + clip[3] - 1;

    uint32_t mode = 0;
    if (bilinear) {
        mode |= FILL_BILINEAR;
    }
    if (colour[0] != 255 || colour[1] != 255 || colour[2] != 255 || colour[3] != 255) {
        mode |= FILL_TINT;
    }
    if (vertexColours) {
        mode |= FILL_VERTEX_COLOURS;
    }
    if (texture != nullptr) {
        mode |= FILL_TEXTURED;
        if (textureHasAlpha || bilinear) {
            mode |= FILL_BLEND;
        }
    }
    // Channels outside 0..255 would carry between channels in the fillers.
    const Tint tint{ClampChannel(colour[3]), ClampChannel(colour[0]), ClampChannel(colour[1]),
                    ClampChannel(colour[2])};

    if (count < 3) {
        return;
    }
    const FillFunc filler = Fillers[FormatGroup(format) * 32 + mode];
    if (filler == nullptr) {
        return;
    }

    const FixedBounds bounds{clipLeft * 65536 - kClipMargin, clipRight * 65536 + kClipMargin,
                             clipTop * 65536 - kClipMargin, clipBottom * 65536 + kClipMargin};
    const auto left = static_cast<float>(clipLeft);
    const auto right = static_cast<float>(clipRight);
    const auto top = static_cast<float>(clipTop);
    const auto bottom = static_cast<float>(clipBottom);

    for (int32_t k = 0; k <= count - 3; ++k) {
        // Odd triangles swap their last two vertices so the strip keeps one winding.
        const bool odd = (k & 1) != 0;
        const Vertex* triangle[4] = {&vertices[k], &vertices[odd ? k + 2 : k + 1], &vertices[odd ? k + 1 : k + 2],
                                     nullptr};
        const Vertex* polygon[kPolygonSlots];
        const int corners = ClipToRect(triangle, polygon, left, right, top, bottom);
        if (corners < 3) {
            continue;
        }
        FixedVertex fixed[kPolygonSlots];
        if (!ConvertPolygon(polygon, corners, texture, vertexColours, bounds, fixed)) {
            continue;
        }
        // The polygon as a fan around its first vertex, all with one filler.
        FixedVertex fan[3] = {fixed[0], fixed[1], fixed[2]};
        filler(fan, pixels, pitch, texture, &tint);
        for (int j = 3; j < corners; ++j) {
            fan[1] = fixed[j - 1];
            fan[2] = fixed[j];
            filler(fan, pixels, pitch, texture, &tint);
        }
    }
}

void DrawTriangles(const int32_t* clip, const int32_t* colour, const Vertex* vertices, int32_t count,
                   MemoryImage* texture, void* pixels, uint32_t pitch, int32_t format, bool bilinear,
                   bool vertexColours)
{
    bool textureHasAlpha = false;
    if (texture != nullptr) {
        // Analysed even when nothing is drawn, so the flags stay current.
        texture->AnalysePixels();
        textureHasAlpha = texture->mHasTranslucency || texture->mHasTransparency;
    }
    if (count < 3) {
        return;
    }
    TextureInfo info{};
    if (texture != nullptr) {
        const uint32_t* texels = texture->GetPixels();
        if (texels == nullptr) {
            return;  // a surface that could not be read back
        }
        info = MakeTextureInfo(texels, texture->mWidth, texture->mHeight);
    }
    DrawStrip(clip, colour, vertices, count, texture != nullptr ? &info : nullptr, textureHasAlpha, pixels, pitch,
              format, bilinear, vertexColours);
}

void DrawTrianglesWithin(const int32_t* clip, const int32_t* bounds, const int32_t* colour, const Vertex* vertices,
                         int32_t count, MemoryImage* texture, void* pixels, uint32_t pitch, int32_t format,
                         bool bilinear, bool vertexColours)
{
    // The pixels the triangles may reach, a pixel wider on every side than
    // their corners, within the destination.
    float minX = std::numeric_limits<float>::infinity();
    float maxX = -minX;
    float minY = minX;
    float maxY = -minX;
    bool finite = true;
    for (int32_t i = 0; i < count; ++i) {
        finite = finite && std::isfinite(vertices[i].x) && std::isfinite(vertices[i].y);
        minX = std::min(minX, vertices[i].x);
        maxX = std::max(maxX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxY = std::max(maxY, vertices[i].y);
    }
    const int64_t boundsRight = int64_t{bounds[0]} + bounds[2];
    const int64_t boundsBottom = int64_t{bounds[1]} + bounds[3];
    const int64_t clipRight = int64_t{clip[0]} + clip[2];
    const int64_t clipBottom = int64_t{clip[1]} + clip[3];
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    if (finite && count >= 3) {
        constexpr float kFar = 1e9f;
        left = std::max<int64_t>(bounds[0], static_cast<int64_t>(std::floor(std::max(minX, -kFar))) - 1);
        top = std::max<int64_t>(bounds[1], static_cast<int64_t>(std::floor(std::max(minY, -kFar))) - 1);
        right = std::min<int64_t>(boundsRight, static_cast<int64_t>(std::ceil(std::min(maxX, kFar))) + 2);
        bottom = std::min<int64_t>(boundsBottom, static_cast<int64_t>(std::ceil(std::min(maxY, kFar))) + 2);
    }
    const bool cut = left < clip[0] || top < clip[1] || right > clipRight || bottom > clipBottom;
    const bool reachesClip = left < clipRight && right > clip[0] && top < clipBottom && bottom > clip[1];
    if (!finite || !cut || !reachesClip || left >= right || top >= bottom) {
        // Nothing is cut at the clip, or nothing of the draw reaches it.
        DrawTriangles(clip, colour, vertices, count, texture, pixels, pitch, format, bilinear, vertexColours);
        return;
    }
    // Cut only where the whole draw is cut, and written only inside the
    // clip: the walk steps over the rest as the whole draw walks it.
    struct ScissorScope {
        explicit ScissorScope(const int32_t* clip) : saved(Detail::g_Scissor)
        {
            Detail::g_Scissor = {clip[0], clip[1], int64_t{clip[0]} + clip[2], int64_t{clip[1]} + clip[3]};
        }
        ~ScissorScope() { Detail::g_Scissor = saved; }
        Detail::Scissor saved;
    } scissor(clip);
    const int32_t reach[4] = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                              static_cast<int32_t>(bottom - top)};
    DrawTriangles(reach, colour, vertices, count, texture, pixels, pitch, format, bilinear, vertexColours);
}

}  // namespace Glim::TriRaster
