// The drawing operations of the 3-D layer: image blits tile by tile (plain,
// through a matrix, clipped), textured triangles, lines and fills, all as
// pre-transformed vertices.

#include <algorithm>
#include <cmath>

#include "graphics/device3d/D3DInterface.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"

namespace Glim {

namespace {

using Platform::TLVertex;

// Blits, stretches and matrix draws put texel centres on pixel centres.
constexpr float kPixelCentre = 0.5f;
// Textured triangles with one tile go out in batches of this many.
constexpr int32_t kTrianglesPerBatch = 100;

// Builds a vertex already in screen space. With rhw fixed at 1 there is no perspective, so u and v
// run linearly across the screen, and z and specular stay 0 in each draw here.
TLVertex MakeVertex(float x, float y, uint32_t diffuse, float u, float v) {
    return TLVertex{x, y, 0.0f, 1.0f, diffuse, 0u, u, v};
}

float Coordinate(const TLVertex& vertex, ClipAxis axis) {
    switch (axis) {
        case ClipAxis::X: return vertex.x;
        case ClipAxis::Y: return vertex.y;
        case ClipAxis::U: return vertex.u;
        case ClipAxis::V: return vertex.v;
    }
    return 0.0f;
}

// Gives the point at fraction t of the way from previous to current. ClipPolygonToPlane calls it
// for an edge that crosses the limit, so t lies between 0 and 1 and each colour channel stays
// within 0 to 255, with no carry into its neighbour.
TLVertex Intersect(const TLVertex& previous, const TLVertex& current, float t) {
    TLVertex vertex = previous;
    vertex.x = previous.x + (current.x - previous.x) * t;
    vertex.y = previous.y + (current.y - previous.y) * t;
    vertex.u = previous.u + (current.u - previous.u) * t;
    vertex.v = previous.v + (current.v - previous.v) * t;
    // Equal colours skip the float round trip and keep their exact bits. Otherwise each of the
    // four bytes is mixed on its own: from 0 to 255 at t = 0.5 gives 127.5, stored as 127.
    if (previous.diffuse != current.diffuse) {
        uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float from = static_cast<float>(previous.diffuse >> shift & 0xFF);
            const float to = static_cast<float>(current.diffuse >> shift & 0xFF);
            color |= static_cast<uint32_t>(static_cast<int32_t>(from + (to - from) * t)) << shift;
        }
        vertex.diffuse = color;
    }
    return vertex;
}

// The rectangle of the image inside it; empty when none.
Rect ClampToImage(const Rect& src, const MemoryImage& image) {
    return src.Intersection(Rect(0, 0, image.mWidth, image.mHeight));
}

}  // namespace

// Walks the edges of the polygon in order, adding a crossing point wherever an edge changes side
// and then the current vertex if it is inside. The output is cleared first, so it must be a
// different vector from the input. A polygon wholly outside leaves the output empty.
void ClipPolygonToPlane(const std::vector<TLVertex>& input, std::vector<TLVertex>& output, ClipAxis axis,
                        float limit, bool atLeast) {
    output.clear();
    const size_t count = input.size();
    if (count == 0) {
        return;
    }
    auto inside = [&](const TLVertex& vertex) {
        const float c = Coordinate(vertex, axis);
        return atLeast ? c >= limit : c <= limit;
    };
    // Starting from the last vertex makes the closing edge, last to first, the first one tested.
    const TLVertex* previous = &input[count - 1];
    bool previousInside = inside(*previous);
    for (size_t i = 0; i < count; ++i) {
        const TLVertex& current = input[i];
        const bool currentInside = inside(current);
        if (previousInside != currentInside) {
            const float from = Coordinate(*previous, axis);
            const float to = Coordinate(current, axis);
            // The two ends lie on different sides of the limit, so their coordinates differ and
            // the division cannot be by zero. With limit 10, from 4 and to 16, t is 6 / 12 = 0.5.
            // The crossing goes out before the current vertex, which keeps the outline in order.
            output.push_back(Intersect(*previous, current, (limit - from) / (to - from)));
        }
        if (currentInside) {
            output.push_back(current);
        }
        previous = &current;
        previousInside = currentInside;
    }
}

// Source colour is weighted by its alpha in both modes. Normal mode weights the destination by one
// minus that alpha; any other mode value keeps the destination whole, so the draw adds light to
// what is there.
void D3DInterface::SetDrawMode(int32_t drawMode) {
    m_pDevice->SetRenderState(Platform::D3DRENDERSTATE_SRCBLEND, Platform::D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(Platform::D3DRENDERSTATE_DESTBLEND,
                              drawMode == kDrawModeNormal ? Platform::D3DBLEND_INVSRCALPHA : Platform::D3DBLEND_ONE);
}

// gFilterIsLinear stands for what the device holds, and a matching request returns without
// touching the device. Code that changes these filter states elsewhere has to keep the flag in
// step, or the early return would leave the wrong filter on.
void D3DInterface::SetLinearFilter(bool on) {
    if (on == gFilterIsLinear) {
        return;
    }
    using namespace Platform;
    const char* operation = on ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    CheckError(operation, m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, on ? D3DTFN_LINEAR : D3DTFN_POINT));
    CheckError(operation, m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, on ? D3DTFG_LINEAR : D3DTFG_POINT));
    CheckError(operation, m_pDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, on ? D3DTFP_POINT : D3DTFP_NONE));
    gFilterIsLinear = on;
}

// Cuts to left, top, right and bottom in turn, passing the polygon back and forth between the
// caller's vector and m_ClipScratch. The even number of cuts brings the result back into
// `polygon`, whose old contents are lost. The caller must not pass m_ClipScratch itself, and the
// outline must run around the shape, since it is drawn as a fan.
void D3DInterface::DrawClippedPolygon(const Rect& clip, std::vector<TLVertex>& polygon, const char* operation) {
    const float left = static_cast<float>(clip.mX);
    const float top = static_cast<float>(clip.mY);
    // The sum is made in 64 bits so that a clip rectangle reaching past the 32-bit range does not
    // overflow before it becomes a float.
    const float right = static_cast<float>(int64_t{clip.mX} + clip.mWidth);
    const float bottom = static_cast<float>(int64_t{clip.mY} + clip.mHeight);
    ClipPolygonToPlane(polygon, m_ClipScratch, ClipAxis::X, left, true);
    ClipPolygonToPlane(m_ClipScratch, polygon, ClipAxis::Y, top, true);
    ClipPolygonToPlane(polygon, m_ClipScratch, ClipAxis::X, right, false);
    ClipPolygonToPlane(m_ClipScratch, polygon, ClipAxis::Y, bottom, false);
    // Fewer than three vertices enclose no area, as when the shape lies wholly outside the clip,
    // so nothing is sent.
    if (polygon.size() > 2) {
        CheckError(operation, m_pDevice->DrawPrimitive(Platform::D3DPT_TRIANGLEFAN, Platform::D3DFVF_TLVERTEX,
                                                       polygon.data(), static_cast<uint32_t>(polygon.size()),
                                                       Platform::D3DDP_WAIT));
    }
}

// Draws the part of the image at its own size, one textured quad per tile, left to right within a
// band of tiles and then band by band downward. Screen position and source position advance
// together by the size each tile covers.
void D3DInterface::DrawImage(MemoryImage* image, float x, float y, const Rect& src, const Color& color,
                             int32_t drawMode, bool linearFilter) {
    // The texture set is read from image->mTextureData below, so PrepareTexture must have
    // succeeded before that cast.
    if (!BeginScene() || !PrepareTexture(image)) {
        return;
    }
    SetDrawMode(drawMode);
    SetLinearFilter(linearFilter);
    const auto& set = *static_cast<const TextureSet*>(image->mTextureData);
    const uint32_t diffuse = color.ToArgb();
    const Rect part = ClampToImage(src, *image);
    const int32_t right = part.mX + part.mWidth;
    const int32_t bottom = part.mY + part.mHeight;
    // With x = 10 and a tile 4 wide the quad runs from 9.5 to 13.5, so pixel centres 10 to 13 fall
    // in the middle of texels 0 to 3.
    float dy = y - kPixelCentre;
    for (int32_t sy = part.mY; sy < bottom;) {
        float dx = x - kPixelCentre;
        int32_t band = 0;
        for (int32_t sx = part.mX; sx < right;) {
            int32_t w = right - sx;
            int32_t h = bottom - sy;
            float u0, v0, u1, v1;
            // w and h go in as what is left of the part and are used afterwards as the size this
            // tile covers; u0 to v1 are the matching texture coordinates.
            const TextureTile* tile = set.TileAt(sx, sy, w, h, u0, v0, u1, v1);
            // A size of zero or less would leave sx or sy standing still and the loops would not
            // end, so the rest of the image is given up instead.
            if (tile == nullptr || w <= 0 || h <= 0) {
                return;
            }
            const float fw = static_cast<float>(w);
            const float fh = static_cast<float>(h);
            // Strip order: top left, bottom left, top right, bottom right. The two triangles share
            // the edge between the middle two vertices.
            const TLVertex quad[4] = {MakeVertex(dx, dy, diffuse, u0, v0), MakeVertex(dx, dy + fh, diffuse, u0, v1),
                                      MakeVertex(dx + fw, dy, diffuse, u1, v0),
                                      MakeVertex(dx + fw, dy + fh, diffuse, u1, v1)};
            CheckError("SetTexture gTexture", m_pDevice->SetTexture(0, tile->m_pTexture));
            CheckError("DrawPrimitive (Tri) 1",
                       m_pDevice->DrawPrimitive(Platform::D3DPT_TRIANGLESTRIP, Platform::D3DFVF_TLVERTEX, quad, 4,
                                                Platform::D3DDP_WAIT));
            dx += fw;
            sx += w;
            // Remembers the height of the tiles in this band, by which both dy and sy move on once
            // the band is done.
            band = h;
        }
        dy += static_cast<float>(band);
        sy += band;
    }
}

// Same tile walk as DrawImage, but each tile corner goes through the matrix. The clipped,
// mirrored, stretched and rotated draws all build a matrix and end here. A null clip means no
// clipping.
void D3DInterface::DrawImageMatrix(MemoryImage* image, const Rect* clip, const Color& color, int32_t drawMode,
                                   const Rect& src, const Matrix3& matrix, bool linearFilter, float x, float y,
                                   bool center) {
    if (!BeginScene() || !PrepareTexture(image)) {
        return;
    }
    SetDrawMode(drawMode);
    SetLinearFilter(linearFilter);
    const auto& set = *static_cast<const TextureSet*>(image->mTextureData);
    const uint32_t diffuse = color.ToArgb();
    const auto& m = matrix.m;
    // Centring uses the size of src as asked for, not the part left after clamping to the image,
    // so the pivot does not shift when src hangs over an edge.
    const float originX = center ? -static_cast<float>(src.mWidth) * 0.5f : 0.0f;
    const float originY = center ? -static_cast<float>(src.mHeight) * 0.5f : 0.0f;
    // Maps a point of the source rectangle to the screen: the matrix first, then the offset x, y,
    // then the half-pixel shift. Just the first two rows of the matrix are used, so the mapping is
    // affine and a tile's quad becomes a parallelogram.
    auto corner = [&](float px, float py, float u, float v) {
        return MakeVertex(m[0][0] * px + m[0][1] * py + m[0][2] + x - kPixelCentre,
                          m[1][0] * px + m[1][1] * py + m[1][2] + y - kPixelCentre, diffuse, u, v);
    };
    // Reads clip without a null test, so it may run only when there is a clip. Right and bottom
    // are exclusive here; a corner exactly on them merely sends the quad through the clipper,
    // which keeps points on its limits.
    auto inside = [&](const TLVertex& vertex) {
        return vertex.x >= static_cast<float>(clip->mX) &&
               vertex.x < static_cast<float>(int64_t{clip->mX} + clip->mWidth) &&
               vertex.y >= static_cast<float>(clip->mY) &&
               vertex.y < static_cast<float>(int64_t{clip->mY} + clip->mHeight);
    };

    const Rect part = ClampToImage(src, *image);
    const int32_t right = part.mX + part.mWidth;
    const int32_t bottom = part.mY + part.mHeight;
    // Starts at the offset of the clamped part within src, so trimming does not move what remains.
    // If src.mX is -5, part.mX becomes 0 and lx starts 5 further right.
    float ly = originY + static_cast<float>(part.mY - src.mY);
    for (int32_t sy = part.mY; sy < bottom;) {
        float lx = originX + static_cast<float>(part.mX - src.mX);
        int32_t band = 0;
        for (int32_t sx = part.mX; sx < right;) {
            int32_t w = right - sx;
            int32_t h = bottom - sy;
            float u0, v0, u1, v1;
            const TextureTile* tile = set.TileAt(sx, sy, w, h, u0, v0, u1, v1);
            if (tile == nullptr || w <= 0 || h <= 0) {
                return;
            }
            const float fw = static_cast<float>(w);
            const float fh = static_cast<float>(h);
            const TLVertex quad[4] = {corner(lx, ly, u0, v0), corner(lx, ly + fh, u0, v1),
                                      corner(lx + fw, ly, u1, v0), corner(lx + fw, ly + fh, u1, v1)};
            CheckError("SetTexture gTexture", m_pDevice->SetTexture(0, tile->m_pTexture));
            // The null test comes first and keeps `inside` from running without a clip. A
            // parallelogram with all its corners inside a rectangle lies wholly inside, so it can
            // skip the cutting.
            if (clip == nullptr || std::all_of(std::begin(quad), std::end(quad), inside)) {
                CheckError("DrawPrimitive (Tri) 3",
                           m_pDevice->DrawPrimitive(Platform::D3DPT_TRIANGLESTRIP, Platform::D3DFVF_TLVERTEX, quad, 4,
                                                    Platform::D3DDP_WAIT));
            } else {
                // Swaps the last two strip vertices to give an outline: top left, bottom left,
                // bottom right, top right. In strip order the clipper would follow crossing edges
                // and the fan would come out wrong.
                m_Polygon.assign({quad[0], quad[1], quad[3], quad[2]});
                DrawClippedPolygon(*clip, m_Polygon, "DrawPrimitive (Tri) 2");
            }
            lx += fw;
            sx += w;
            band = h;
        }
        ly += static_cast<float>(band);
        sy += band;
    }
}

// The position goes in through the matrix, with the linear filter on so that fractional positions
// blend between texels.
void D3DInterface::DrawImageAtFloatClipped(MemoryImage* image, float x, float y, const Rect& src, const Rect& clip,
                                           const Color& color, int32_t drawMode) {
    Matrix3 m;
    m.Translate(x, y);
    DrawImageMatrix(image, &clip, color, drawMode, src, m, true, 0.0f, 0.0f, false);
}

// The matrix steps act in the order written. For src 32 wide at x = 100, the left edge goes 0,
// -32, 32, 132 and the right edge goes 32, 0, 0, 100, so the flipped image still covers 100 to
// 132.
void D3DInterface::DrawImageMirrored(MemoryImage* image, float x, float y, const Rect& src, const Color& color,
                                     int32_t drawMode) {
    Matrix3 m;
    m.Translate(-static_cast<float>(src.mWidth), 0.0f);
    m.Scale(-1.0f, 1.0f);
    m.Translate(x, y);
    DrawImageMatrix(image, nullptr, color, drawMode, src, m, false, 0.0f, 0.0f, false);
}

void D3DInterface::DrawImageStretched(MemoryImage* image, const Rect& dest, const Rect& src, const Rect& clip,
                                      const Color& color, int32_t drawMode, bool fastStretch, bool mirror) {
    // Either size being zero would divide by zero in the scales below.
    if (src.mWidth == 0 || src.mHeight == 0) {
        return;
    }
    float sx = static_cast<float>(dest.mWidth) / static_cast<float>(src.mWidth);
    const float sy = static_cast<float>(dest.mHeight) / static_cast<float>(src.mHeight);
    Matrix3 m;
    // Moving the image left by its own width before the negative scale keeps it within dest. With
    // src 10 wide and dest 20 wide at 100, the left edge goes 0, -10, 20, 120 and the right edge
    // lands on 100.
    if (mirror) {
        m.Translate(-static_cast<float>(src.mWidth), 0.0f);
        sx = -sx;
    }
    m.Scale(sx, sy);
    m.Translate(static_cast<float>(dest.mX), static_cast<float>(dest.mY));
    DrawImageMatrix(image, &clip, color, drawMode, src, m, !fastStretch, 0.0f, 0.0f, false);
}

// Moves the centre to the origin, turns, and moves it back with the position added. The centre,
// measured from the top left of src, therefore lands at x + centerX, y + centerY (less the
// half-pixel shift) whatever the angle.
void D3DInterface::DrawImageRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color,
                                    int32_t drawMode, double angle, float centerX, float centerY, const Rect& src) {
    Matrix3 m;
    m.Translate(-centerX, -centerY);
    m.Rotate(static_cast<float>(angle));
    m.Translate(x + centerX, y + centerY);
    DrawImageMatrix(image, &clip, color, drawMode, src, m, true, 0.0f, 0.0f, false);
}

// Draws triangles whose u and v span the whole image from 0 to 1. An image with a single tile goes
// out in batches; one with several tiles has each triangle cut up along the tile borders, with one
// fan per tile it touches.
void D3DInterface::DrawTexturedTriangles(MemoryImage* image, const TriVertexTriangle* triangles, int32_t count,
                                         const Color& color, int32_t drawMode, float x, float y, bool linearFilter) {
    // The cheap tests come first, so an empty list neither opens a scene nor prepares a texture.
    if (triangles == nullptr || count <= 0 || !BeginScene() || !PrepareTexture(image)) {
        return;
    }
    SetDrawMode(drawMode);
    SetLinearFilter(linearFilter);
    const auto& set = *static_cast<const TextureSet*>(image->mTextureData);
    const uint32_t drawColor = color.ToArgb();
    const float across = set.m_fTilesAcross;
    const float down = set.m_fTilesDown;
    // Turns image coordinates into tile units, counted in sizes of the first tile: with 2.5 tiles
    // across, u = 0.5 becomes 1.25, a quarter into column 1. A vertex colour of 0 stands for the
    // draw colour; any other replaces it. Positions get no half-pixel shift here.
    auto vertexOf = [&](const TriVertex& in) {
        return MakeVertex(x + in.mX, y + in.mY, in.mColor == 0 ? drawColor : in.mColor, in.mU * across,
                          in.mV * down);
    };

    // With one tile the scaled coordinates are already those of its texture. If the image fills
    // 0.75 of it, u = 1 becomes 0.75, so no cutting is needed and one SetTexture serves all
    // batches.
    if (across <= 1.0f && down <= 1.0f) {
        CheckError("SetTexture gTexture", m_pDevice->SetTexture(0, set.m_Tiles.front().m_pTexture));
        for (int32_t first = 0; first < count; first += kTrianglesPerBatch) {
            // The last batch takes the remainder: 250 triangles go out as 100, 100 and 50.
            const int32_t batch = std::min(kTrianglesPerBatch, count - first);
            m_Polygon.clear();
            for (int32_t i = 0; i < batch; ++i) {
                for (const TriVertex& vertex : triangles[first + i]) {
                    m_Polygon.push_back(vertexOf(vertex));
                }
            }
            CheckError("DrawPrimitive (TriList)",
                       m_pDevice->DrawPrimitive(Platform::D3DPT_TRIANGLELIST, Platform::D3DFVF_TLVERTEX,
                                                m_Polygon.data(), static_cast<uint32_t>(m_Polygon.size()),
                                                Platform::D3DDP_WAIT));
        }
        return;
    }

    const TextureTile& firstTile = set.m_Tiles.front();
    for (int32_t index = 0; index < count; ++index) {
        const TLVertex corners[3] = {vertexOf(triangles[index][0]), vertexOf(triangles[index][1]),
                                     vertexOf(triangles[index][2])};
        // The minimum starts at the far end of the image and the maximum at 0, so the first vertex
        // within the image replaces both, and a triangle wholly left of or above it gives an empty
        // tile range.
        float minU = across, minV = down, maxU = 0.0f, maxV = 0.0f;
        for (const TLVertex& vertex : corners) {
            minU = std::min(minU, vertex.u);
            minV = std::min(minV, vertex.v);
            maxU = std::max(maxU, vertex.u);
            maxV = std::max(maxV, vertex.v);
        }
        // Finds the tiles the triangle touches, held to those that exist. For u from 0.5 to 2.0
        // the columns are 0 to 1: rounding up and taking one off leaves out column 2, which is met
        // only at its border.
        const int32_t columnFrom = std::max(0, static_cast<int32_t>(std::floor(minU)));
        const int32_t columnTo = std::min(set.m_iColumns - 1, static_cast<int32_t>(std::ceil(maxU)) - 1);
        const int32_t rowFrom = std::max(0, static_cast<int32_t>(std::floor(minV)));
        const int32_t rowTo = std::min(set.m_iRows - 1, static_cast<int32_t>(std::ceil(maxV)) - 1);
        for (int32_t row = rowFrom; row <= rowTo; ++row) {
            for (int32_t column = columnFrom; column <= columnTo; ++column) {
                const TextureTile& tile = set.m_Tiles[static_cast<size_t>(row * set.m_iColumns + column)];
                // The last column's texture may be narrower than the first, so a step of one tile
                // unit spans more than its whole width. With a first tile of 256, a last tile of
                // 128 and 2.5 tiles across, the image's edge becomes (2.5 - 2) * 2 = 1.0.
                const float scaleU = column == set.m_iColumns - 1
                                         ? static_cast<float>(firstTile.m_iWidth) / static_cast<float>(tile.m_iWidth)
                                         : 1.0f;
                const float scaleV = row == set.m_iRows - 1 ? static_cast<float>(firstTile.m_iHeight) /
                                                                  static_cast<float>(tile.m_iHeight)
                                                            : 1.0f;
                m_Polygon.clear();
                // Takes each corner by value, because the next tile needs the unshifted
                // coordinates again.
                for (TLVertex vertex : corners) {
                    vertex.u = (vertex.u - static_cast<float>(column)) * scaleU;
                    vertex.v = (vertex.v - static_cast<float>(row)) * scaleV;
                    m_Polygon.push_back(vertex);
                }
                // Cuts in texture space rather than on the screen, leaving the piece that lies on
                // this tile. Screen positions are interpolated along with u and v, so pieces of
                // neighbouring tiles meet at the border. Four cuts again end in m_Polygon.
                ClipPolygonToPlane(m_Polygon, m_ClipScratch, ClipAxis::U, 0.0f, true);
                ClipPolygonToPlane(m_ClipScratch, m_Polygon, ClipAxis::V, 0.0f, true);
                ClipPolygonToPlane(m_Polygon, m_ClipScratch, ClipAxis::U, 1.0f, false);
                ClipPolygonToPlane(m_ClipScratch, m_Polygon, ClipAxis::V, 1.0f, false);
                if (m_Polygon.size() > 2) {
                    CheckError("SetTexture gTexture", m_pDevice->SetTexture(0, tile.m_pTexture));
                    CheckError("DrawPrimitive (Tri) 4",
                               m_pDevice->DrawPrimitive(Platform::D3DPT_TRIANGLEFAN, Platform::D3DFVF_TLVERTEX,
                                                        m_Polygon.data(), static_cast<uint32_t>(m_Polygon.size()),
                                                        Platform::D3DDP_WAIT));
                }
            }
        }
    }
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) {
    if (!BeginScene()) {
        return;
    }
    SetDrawMode(drawMode);
    // Without a texture the vertex colour alone shows; the texture of an earlier image draw would
    // otherwise still be set.
    CheckError("SetTexture NULL", m_pDevice->SetTexture(0, nullptr));
    const uint32_t diffuse = color.ToArgb();
    const float fx2 = static_cast<float>(x2);
    const float fy2 = static_cast<float>(y2);
    // The short last segment makes the end point show.
    const TLVertex line[3] = {MakeVertex(static_cast<float>(x1), static_cast<float>(y1), diffuse, 0, 0),
                              MakeVertex(fx2, fy2, diffuse, 0, 0),
                              MakeVertex(fx2 + 0.5f, fy2 + 0.5f, diffuse, 0, 0)};
    CheckError("DrawPrimitive (Line)", m_pDevice->DrawPrimitive(Platform::D3DPT_LINESTRIP, Platform::D3DFVF_TLVERTEX,
                                                                line, 3, Platform::D3DDP_WAIT));
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int32_t drawMode) {
    if (!BeginScene()) {
        return;
    }
    SetDrawMode(drawMode);
    const uint32_t diffuse = color.ToArgb();
    // The half-pixel shift puts the edges between pixel centres: a rectangle at 10 with width 4
    // spans 9.5 to 13.5 and fills pixels 10 to 13.
    const float x = static_cast<float>(rect.mX) - kPixelCentre;
    const float y = static_cast<float>(rect.mY) - kPixelCentre;
    const float w = static_cast<float>(rect.mWidth);
    const float h = static_cast<float>(rect.mHeight);
    const TLVertex quad[4] = {MakeVertex(x, y, diffuse, 0, 0), MakeVertex(x, y + h, diffuse, 0, 0),
                              MakeVertex(x + w, y, diffuse, 0, 0), MakeVertex(x + w, y + h, diffuse, 0, 0)};
    CheckError("SetTexture NULL", m_pDevice->SetTexture(0, nullptr));
    CheckError("DrawPrimitive (Rect)", m_pDevice->DrawPrimitive(Platform::D3DPT_TRIANGLESTRIP,
                                                                Platform::D3DFVF_TLVERTEX, quad, 4,
                                                                Platform::D3DDP_WAIT));
}

// Fills the outline as a fan from its first point, so the shape should be convex, or at least
// wholly visible from that point. Points are moved by x, y as integers and, unlike in FillRect,
// get no half-pixel shift.
void D3DInterface::FillPolygon(const Point* points, int32_t count, const Rect* clip, const Color& color,
                               int32_t drawMode, int32_t x, int32_t y) {
    if (points == nullptr || count < 3 || !BeginScene()) {
        return;
    }
    SetDrawMode(drawMode);
    CheckError("SetTexture NULL", m_pDevice->SetTexture(0, nullptr));
    const uint32_t diffuse = color.ToArgb();
    m_Polygon.clear();
    for (int32_t i = 0; i < count; ++i) {
        m_Polygon.push_back(MakeVertex(static_cast<float>(points[i].mX + x), static_cast<float>(points[i].mY + y),
                                       diffuse, 0, 0));
    }
    if (clip != nullptr) {
        // The operation name is the same as for a clipped tile in DrawImageMatrix, so the recorded
        // error text does not tell the two apart.
        DrawClippedPolygon(*clip, m_Polygon, "DrawPrimitive (Tri) 2");
        return;
    }
    CheckError("DrawPrimitive (FillPoly)",
               m_pDevice->DrawPrimitive(Platform::D3DPT_TRIANGLEFAN, Platform::D3DFVF_TLVERTEX, m_Polygon.data(),
                                        static_cast<uint32_t>(m_Polygon.size()), Platform::D3DDP_WAIT));
}

}  // namespace Glim
