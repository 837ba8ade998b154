#pragma once

// The part of a frame that changed: a few rectangles that never overlap,
// in the frame's pixels. The widget manager gathers one per frame; the
// display copies, stretches and shows no more than it covers.
//
// A rectangle added keeps only its part that nothing covers yet; parts
// that lie close are joined into the rectangle around them where that
// draws few pixels in vain, and the two that grow least when there are
// more than kMaxRects, so the region may cover somewhat more than was
// added, never less.

#include <cstdint>
#include <vector>

#include "graphics/Rect.h"

namespace Glim {

class DirtyRegion {
public:
    static constexpr size_t kMaxRects = 24;

    // Adds `rect` (nothing when it is empty).
    void Add(const Rect& rect);
    void Add(const DirtyRegion& other);
    // Keeps only what lies inside `bounds`.
    void ClipTo(const Rect& bounds);
    void Clear() { m_Rects.clear(); }

    bool IsEmpty() const { return m_Rects.empty(); }
    const std::vector<Rect>& Rects() const { return m_Rects; }
    // The rectangle around every rectangle; empty for an empty region.
    Rect Bounds() const;
    bool Intersects(const Rect& rect) const;
    // Pixels covered.
    int64_t Area() const;

private:
    // Keeps `rect`, which overlaps nothing kept, joined with what lies close.
    void Place(Rect rect);
    void JoinCheapestPair();

    std::vector<Rect> m_Rects;
};

}  // namespace Glim
