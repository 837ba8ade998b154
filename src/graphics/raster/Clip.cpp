/*
 * Cuts a triangle to a rectangle by passing a null-ended list of vertex pointers through four
 * one-plane passes. A pass forwards the pointers of the vertices it keeps and takes a new record
 * from ClipVertices where an edge crosses its bound. Records made for one plane can be input to
 * the next, so ClipToRect restarts the shared count once per triangle, never between planes.
 */
#include "graphics/raster/Clip.h"

#include <cstdint>

namespace Glim::TriRaster {

Vertex ClipVertices[kClipVertexSlots];
int32_t ClipVertexCount = 0;

namespace {

// A channel value truncated toward zero. Only a vertex whose coordinates are
// not finite gives a value outside 0..255 (or none); DrawStrip drops such
// vertices, so any byte will do as long as the conversion is defined.
uint32_t ChannelFromFloat(float value)
{
    // Negated so that NaN, which fails every comparison, also ends here instead of reaching the
    // integer cast.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value < 255.0f ? static_cast<uint32_t>(value) : 255;
}

void Interpolate(const Vertex* outside, const Vertex* inside, Vertex* result, float t)
{
    result->x = (inside->x - outside->x) * t + outside->x;
    result->y = (inside->y - outside->y) * t + outside->y;
    result->u = (inside->u - outside->u) * t + outside->u;
    result->v = (inside->v - outside->v) * t + outside->v;
    uint32_t colour = 0;
    // The difference is taken signed because a channel may fall along the edge: from 200 to 100 at
    // t = 0.5 gives -100 * 0.5 + 200 = 150.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto from = static_cast<int32_t>((outside->colour >> shift) & 0xFF);
        const auto to = static_cast<int32_t>((inside->colour >> shift) & 0xFF);
        const float value = static_cast<float>(to - from) * t + static_cast<float>(from);
        colour |= ChannelFromFloat(value) << shift;
    }
    result->colour = colour;
}

// Sutherland-Hodgman against one plane. New vertices are always made from the
// outside vertex towards the inside one.
template <class IsOutside, class Lerp>
int ClipPlane(const Vertex** output, const Vertex* const* input, IsOutside isOutside, Lerp lerp)
{
    int emitted = 0;
    const auto emit = [&](const Vertex* vertex) {
        // The last slot stays free for the null end written after the loop.
        if (emitted < kPolygonSlots - 1) {
            output[emitted++] = vertex;
        }
    };
    const auto emitNew = [&](const Vertex* outside, const Vertex* inside) {
        // A triangle needs at most eight scratch records; only a hand-made
        // polygon of many vertices could run out.
        if (ClipVertexCount >= kClipVertexSlots) {
            return;
        }
        Vertex* made = &ClipVertices[ClipVertexCount++];
        lerp(outside, inside, made);
        emit(made);
    };

    for (int i = 0; i < kPolygonSlots - 1 && input[i] != nullptr; ++i) {
        const Vertex* current = input[i];
        // A null successor means the closing edge, back to the first vertex.
        const Vertex* next = input[i + 1] != nullptr ? input[i + 1] : input[0];
        const bool currentOut = isOutside(current);
        const bool nextOut = isOutside(next);
        // With A and C inside and B outside, the output is A, the cut on AB, the cut on BC, then
        // C: four vertices in the input's winding.
        if (!currentOut) {
            emit(current);
            if (nextOut) {
                emitNew(next, current);
            }
        } else if (!nextOut) {
            emitNew(current, next);
        }
    }
    output[emitted] = nullptr;
    return emitted;
}

}  // namespace

void LerpAtX(const Vertex* outside, const Vertex* inside, Vertex* result, float bound)
{
    // For a crossing edge the ends lie on different sides of the bound, so the divisor is not
    // zero. From x = -10 to 30 with bound 0, t = 10 / 40 = 0.25.
    Interpolate(outside, inside, result, (bound - outside->x) / (inside->x - outside->x));
}

void LerpAtY(const Vertex* outside, const Vertex* inside, Vertex* result, float bound)
{
    Interpolate(outside, inside, result, (bound - outside->y) / (inside->y - outside->y));
}

int ClipLeft(const Vertex** output, const Vertex* const* input, float bound)
{
    return ClipPlane(
        output, input, [bound](const Vertex* v) { return v->x < bound; },
        [bound](const Vertex* outside, const Vertex* inside, Vertex* made) { LerpAtX(outside, inside, made, bound); });
}

int ClipRight(const Vertex** output, const Vertex* const* input, float bound)
{
    // LerpAtX serves both sides, as numerator and divisor change sign together.
    return ClipPlane(
        output, input, [bound](const Vertex* v) { return v->x > bound; },
        [bound](const Vertex* outside, const Vertex* inside, Vertex* made) { LerpAtX(outside, inside, made, bound); });
}

int ClipTop(const Vertex** output, const Vertex* const* input, float bound)
{
    return ClipPlane(
        output, input, [bound](const Vertex* v) { return v->y < bound; },
        [bound](const Vertex* outside, const Vertex* inside, Vertex* made) { LerpAtY(outside, inside, made, bound); });
}

int ClipBottom(const Vertex** output, const Vertex* const* input, float bound)
{
    return ClipPlane(
        output, input, [bound](const Vertex* v) { return v->y > bound; },
        [bound](const Vertex* outside, const Vertex* inside, Vertex* made) { LerpAtY(outside, inside, made, bound); });
}

int ClipToRect(const Vertex* const* triangle, const Vertex** polygon, float left, float right, float top,
               float bottom)
{
    ClipVertexCount = 0;
    const Vertex* corners[4] = {triangle[0], triangle[1], triangle[2], nullptr};
    const Vertex* scratch[kPolygonSlots];
    // After a return of 0, `polygon` may be untouched or hold an earlier pass, so only the count
    // tells whether it is usable.
    if (ClipLeft(scratch, corners, left) < 3) {
        return 0;
    }
    if (ClipRight(polygon, scratch, right) < 3) {
        return 0;
    }
    if (ClipTop(scratch, polygon, top) < 3) {
        return 0;
    }
    // Needs no test against 3: if just one vertex is inside, its two crossing edges add two more.
    return ClipBottom(polygon, scratch, bottom);
}

}  // namespace Glim::TriRaster
