#pragma once

// Clipping of one triangle against an axis-aligned rectangle, plane by plane
// (left, right, top, bottom), in float on the input vertices. New vertices
// are interpolated in every attribute and live in a module-level scratch
// array until the next ClipToRect.
//
// Bounds are inclusive: a point is inside when left <= x <= right and
// top <= y <= bottom. Comparisons are strict float comparisons, so a point on
// a bound is inside and a coordinate that is not a number is inside every
// bound.
//
// Threads: main thread only (module-level scratch).

#include <cstdint>

#include "graphics/raster/TriRaster.h"

namespace Glim::TriRaster {

// Slots of every polygon array: at most 63 vertices and a null end.
inline constexpr int kPolygonSlots = 64;

// Vertices made by clipping; a triangle uses at most eight of them.
inline constexpr int kClipVertexSlots = 64;
extern Vertex ClipVertices[kClipVertexSlots];
extern int32_t ClipVertexCount;

// Clips a null-ended list of three vertex pointers into `polygon` (64 slots,
// null-ended). Returns the vertex count, 0 or at least 3, keeping the
// triangle's winding. The pointers are the caller's own vertices (never
// modified) or records of ClipVertices, valid until the next call.
int ClipToRect(const Vertex* const* triangle, const Vertex** polygon, float left, float right, float top,
               float bottom);

// One plane each: from the null-ended `input` into `output`; returns the
// number of vertices written before the null end.
int ClipLeft(const Vertex** output, const Vertex* const* input, float bound);
int ClipRight(const Vertex** output, const Vertex* const* input, float bound);
int ClipTop(const Vertex** output, const Vertex* const* input, float bound);
int ClipBottom(const Vertex** output, const Vertex* const* input, float bound);

// Fills `result` with the point of the edge from `outside` to `inside` at
// x == bound (LerpAtX) or y == bound (LerpAtY), in single precision, always
// measured from the outside vertex, so an edge shared by two triangles yields
// the same vertex in both.
void LerpAtX(const Vertex* outside, const Vertex* inside, Vertex* result, float bound);
void LerpAtY(const Vertex* outside, const Vertex* inside, Vertex* result, float bound);

}  // namespace Glim::TriRaster
