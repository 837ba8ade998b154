#pragma once

// The triangle walk every span filler uses. Private to the rasteriser.
//
// Fixed point: positions and texture coordinates 16.16, colours 8.16. Set-up
// divides 2^48 by 16.16 differences and forms 64-bit products; per pixel only
// the x gradients are added. Pixel centres lie on whole coordinates; points on
// a left or top edge are inside, points on a right or bottom edge outside.
//
// Attribute values wrap as 32-bit two's complement, as the fixed-point
// arithmetic defines them. Positions must not wrap: a triangle whose position
// differences or edge steps do not fit 32 bits draws nothing. The walk does
// not test the destination's bounds; DrawStrip keeps every vertex within a
// quarter pixel of the clip rectangle, which bounds every span.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "graphics/raster/TriRaster.h"

namespace Glim::TriRaster::Detail {

// Attribute slots, in the order the walk keeps them.
inline constexpr int kAttrU = 0;
inline constexpr int kAttrV = 1;
inline constexpr int kAttrA = 2;
inline constexpr int kAttrR = 3;
inline constexpr int kAttrG = 4;
inline constexpr int kAttrB = 5;
inline constexpr int kAttrSlots = 6;

// Attribute sets a filler asks the walk to carry.
inline constexpr unsigned kWalkTexture = 1;  // u, v
inline constexpr unsigned kWalkColour = 2;   // a, r, g, b

inline int32_t AttributeOf(const FixedVertex& vertex, int slot)
{
    switch (slot) {
    case kAttrU: return vertex.u;
    case kAttrV: return vertex.v;
    case kAttrA: return vertex.a;
    case kAttrR: return vertex.r;
    case kAttrG: return vertex.g;
    default: return vertex.b;
    }
}

inline bool FitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The first row whose centre lies at or below v.
inline int64_t RowOf(int32_t v) { return (int64_t{v} + 0xFFFF) >> 16; }

// 2^48 / d: the 32.32 reciprocal of a non-zero 16.16 value.
inline int64_t Reciprocal(int64_t d) { return (int64_t{1} << 48) / d; }

// (p * q) >> n with the exact 64-bit product; the low 32 bits of the result.
inline int32_t MulShift(int32_t p, int32_t q, int n)
{
    return static_cast<int32_t>(static_cast<uint32_t>((int64_t{p} * q) >> n));
}

// (p * r) >> 32 keeping the low 64 bits of the product, then the low 32 bits:
// the step of an attribute, which may wrap.
inline int32_t ScaleByReciprocal(int64_t p, int64_t r)
{
    const auto product = static_cast<int64_t>(static_cast<uint64_t>(p) * static_cast<uint64_t>(r));
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product >> 32)));
}

// The same for an edge's x step, which must not wrap: false when the product
// or the step does not fit.
[[nodiscard]] inline bool EdgeStep(int64_t dx, int64_t reciprocal, int32_t& step)
{
    int64_t product = 0;
    if (__builtin_mul_overflow(dx, reciprocal, &product)) {
        return false;
    }
    const int64_t shifted = product >> 32;
    if (!FitsInt32(shifted)) {
        return false;
    }
    step = static_cast<int32_t>(shifted);
    return true;
}

inline uint32_t Ceil16(uint32_t v) { return (v + 0xFFFFu) & 0xFFFF0000u; }

// The pixels a walk writes, whole pixels [left, right) x [top, bottom):
// outside them it steps as if it drew, so what it writes inside is what
// the whole walk writes there. Unbounded but while a draw cut by a clip
// that must not move the triangles' edges runs (DrawTrianglesWithin).
struct Scissor {
    int64_t left = std::numeric_limits<int32_t>::min();
    int64_t top = std::numeric_limits<int32_t>::min();
    int64_t right = std::numeric_limits<int32_t>::max();
    int64_t bottom = std::numeric_limits<int32_t>::max();
};
inline thread_local Scissor g_Scissor;

// The values a pixel operation sees, 16.16 (u, v) and 8.16 (a, r, g, b).
struct Interpolants {
    uint32_t u;
    uint32_t v;
    uint32_t a;
    uint32_t r;
    uint32_t g;
    uint32_t b;
};

inline Interpolants ToInterpolants(const uint32_t* slots)
{
    return {slots[kAttrU], slots[kAttrV], slots[kAttrA], slots[kAttrR], slots[kAttrG], slots[kAttrB]};
}

// One span: named scalars and a local copy of the operation, so that the
// pixel loop keeps everything in registers. An operation with a member
// Span(pixel, count, at, step) draws whole spans itself (a vector loop that
// steps the values as this loop does).
template <class Pixel, unsigned kSet, class PixelOp>
inline void FillSpan(Pixel* pixel, int32_t count, Interpolants at, const Interpolants& step, PixelOp op)
{
    if constexpr (requires { op.Span(pixel, count, at, step); }) {
        op.Span(pixel, count, at, step);
    } else {
        for (; count > 0; --count, ++pixel) {
            op(pixel, at);
            if constexpr ((kSet & kWalkTexture) != 0) {
                at.u += step.u;
                at.v += step.v;
            }
            if constexpr ((kSet & kWalkColour) != 0) {
                at.a += step.a;
                at.r += step.r;
                at.g += step.g;
                at.b += step.b;
            }
        }
    }
}

// Walks one triangle and calls op(Pixel* pixel, const Interpolants& values)
// for every covered pixel, row by row from the top, left to right. Carries
// u, v (kWalkTexture) and a, r, g, b (kWalkColour) in the slots above; with
// kHalfTexel, u and v start half a texel lower in every span.
template <class Pixel, unsigned kSet, bool kHalfTexel, class PixelOp>
inline void WalkTriangle(const FixedVertex* records, void* pixels, uint32_t pitch, PixelOp op)
{
    constexpr int kFirst = (kSet & kWalkTexture) ? kAttrU : kAttrA;
    constexpr int kEnd = (kSet & kWalkColour) ? kAttrSlots : kAttrA;
    static_assert(!kHalfTexel || (kSet & kWalkTexture));

    // Sort by y with strict comparisons, so vertices of equal y keep their order.
    const FixedVertex* top = &records[0];
    const FixedVertex* middle = &records[1];
    if (top->y > middle->y) {
        std::swap(top, middle);
    }
    const FixedVertex* bottom = &records[2];
    if (middle->y > bottom->y) {
        std::swap(middle, bottom);
    }
    if (top->y > middle->y) {
        std::swap(top, middle);
    }

    const int64_t firstRow = RowOf(top->y);
    const int64_t midRow = RowOf(middle->y);
    const int64_t endRow = RowOf(bottom->y);
    if (firstRow == endRow) {
        return;  // no row centre inside
    }

    const int64_t longHeight = int64_t{bottom->y} - top->y;
    const int64_t upperHeight = int64_t{middle->y} - top->y;
    const int64_t lowerHeight = int64_t{bottom->y} - middle->y;
    const int64_t longWidth = int64_t{bottom->x} - top->x;
    const int64_t upperWidth = int64_t{middle->x} - top->x;
    const int64_t lowerWidth = int64_t{bottom->x} - middle->x;
    if (!FitsInt32(longHeight) || !FitsInt32(longWidth) || !FitsInt32(upperWidth) || !FitsInt32(lowerWidth)) {
        return;
    }

    const int64_t longReciprocal = Reciprocal(longHeight);
    int32_t longStep = 0;
    if (!EdgeStep(longWidth, longReciprocal, longStep)) {
        return;
    }
    // The long edge's x at the middle vertex's height.
    const int64_t split = int64_t{top->x} + ((int64_t{longStep} * upperHeight) >> 16);
    if (!FitsInt32(split) || split == middle->x) {
        return;  // no width
    }
    const int64_t spanWidth = middle->x - split;
    if (!FitsInt32(spanWidth)) {
        return;
    }
    const int64_t spanReciprocal = Reciprocal(spanWidth);
    const bool longOnLeft = split < middle->x;

    // Distance from the top vertex down to the first row centre, 0 .. 0xFFFF.
    const auto firstOffset = static_cast<int32_t>((firstRow << 16) - top->y);

    // Both short edges are set up before anything is drawn, so a triangle
    // whose lower edge cannot be stepped draws nothing at all.
    int32_t upperStep = 0;
    uint32_t upperX = 0;
    if (midRow > firstRow) {
        if (!EdgeStep(upperWidth, Reciprocal(upperHeight), upperStep)) {
            return;
        }
        upperX = static_cast<uint32_t>(top->x) + static_cast<uint32_t>(MulShift(upperStep, firstOffset, 16));
    }
    int32_t lowerStep = 0;
    uint32_t lowerX = 0;
    if (endRow > midRow) {
        if (!EdgeStep(lowerWidth, Reciprocal(lowerHeight), lowerStep)) {
            return;
        }
        const auto midOffset = static_cast<int32_t>((midRow << 16) - middle->y);
        lowerX = static_cast<uint32_t>(middle->x) + static_cast<uint32_t>(MulShift(lowerStep, midOffset, 16));
    }

    int32_t edgeStep[kAttrSlots] = {};
    uint32_t gradient[kAttrSlots] = {};
    uint32_t edgeValue[kAttrSlots] = {};
    for (int slot = kFirst; slot < kEnd; ++slot) {
        const int32_t topValue = AttributeOf(*top, slot);
        const int32_t middleValue = AttributeOf(*middle, slot);
        const int32_t bottomValue = AttributeOf(*bottom, slot);
        const auto difference =
            static_cast<int32_t>(static_cast<uint32_t>(bottomValue) - static_cast<uint32_t>(topValue));
        edgeStep[slot] = ScaleByReciprocal(difference, longReciprocal);
        edgeValue[slot] =
            static_cast<uint32_t>(topValue) + static_cast<uint32_t>(MulShift(edgeStep[slot], firstOffset, 16));
        const int64_t numerator =
            int64_t{middleValue} - ((int64_t{edgeStep[slot]} * upperHeight) >> 16) - int64_t{topValue};
        gradient[slot] = static_cast<uint32_t>(ScaleByReciprocal(numerator, spanReciprocal));
    }

    const Interpolants step = ToInterpolants(gradient);
    const ptrdiff_t rowPixels = pitch / sizeof(Pixel);
    // Row addresses are formed only for rows that are drawn.
    int64_t rowIndex = firstRow;
    uint32_t longX = static_cast<uint32_t>(top->x) + static_cast<uint32_t>(MulShift(longStep, firstOffset, 16));

    const Scissor scissor = g_Scissor;
    const int64_t scissorLeft = scissor.left * 65536;
    const int64_t scissorRight = scissor.right * 65536;
    const auto drawRows = [&](int64_t rows, uint32_t shortX, int32_t shortStep) {
        for (; rows > 0; --rows) {
            const uint32_t left = longOnLeft ? longX : shortX;
            const uint32_t right = longOnLeft ? shortX : longX;
            uint32_t x0 = Ceil16(left);
            int32_t count = static_cast<int32_t>(Ceil16(right) - x0) >> 16;
            if (rowIndex < scissor.top || rowIndex >= scissor.bottom) {
                count = 0;
            } else if (count > 0) {
                // Spans start on whole pixels, so a span cut on the left
                // starts with the values the whole span has there.
                const int64_t start = static_cast<int32_t>(x0);
                const int64_t end = start + (int64_t{count} << 16);
                const int64_t from = std::max(start, scissorLeft);
                const int64_t to = std::min(end, scissorRight);
                x0 = static_cast<uint32_t>(from);
                count = to > from ? static_cast<int32_t>((to - from) >> 16) : 0;
            }
            if (count > 0) {
                // Start values are measured from the long edge, whichever side it is on.
                const auto fromLongEdge = static_cast<int32_t>(x0 - longX);
                uint32_t values[kAttrSlots] = {};
                for (int slot = kFirst; slot < kEnd; ++slot) {
                    values[slot] = edgeValue[slot] +
                                   static_cast<uint32_t>(MulShift(static_cast<int32_t>(gradient[slot]), fromLongEdge, 16));
                }
                if constexpr (kHalfTexel) {
                    values[kAttrU] -= 0x8000;
                    values[kAttrV] -= 0x8000;
                }
                Pixel* first = static_cast<Pixel*>(pixels) + rowIndex * rowPixels + (static_cast<int32_t>(x0) >> 16);
                FillSpan<Pixel, kSet>(first, count, ToInterpolants(values), step, op);
            }
            longX += static_cast<uint32_t>(longStep);
            shortX += static_cast<uint32_t>(shortStep);
            for (int slot = kFirst; slot < kEnd; ++slot) {
                edgeValue[slot] += static_cast<uint32_t>(edgeStep[slot]);
            }
            ++rowIndex;
        }
    };
    drawRows(midRow - firstRow, upperX, upperStep);
    drawRows(endRow - midRow, lowerX, lowerStep);
}

}  // namespace Glim::TriRaster::Detail
