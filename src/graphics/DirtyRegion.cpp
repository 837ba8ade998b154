#include "graphics/DirtyRegion.h"

#include <algorithm>
#include <limits>

namespace Glim {

namespace {

int64_t Right(const Rect& rect) { return int64_t{rect.mX} + rect.mWidth; }
int64_t Bottom(const Rect& rect) { return int64_t{rect.mY} + rect.mHeight; }

int64_t AreaOf(const Rect& rect) { return int64_t{rect.mWidth} * rect.mHeight; }

bool IsEmptyRect(const Rect& rect) { return rect.mWidth <= 0 || rect.mHeight <= 0; }

Rect Around(const Rect& a, const Rect& b) {
    const int64_t left = std::min<int64_t>(a.mX, b.mX);
    const int64_t top = std::min<int64_t>(a.mY, b.mY);
    const int64_t right = std::max(Right(a), Right(b));
    const int64_t bottom = std::max(Bottom(a), Bottom(b));
    return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                static_cast<int32_t>(bottom - top));
}

// Overlapping, or so close that one rectangle around both costs little
// more than the two: a few rows or columns of a neighbour.
bool WorthJoining(const Rect& a, const Rect& b) {
    constexpr int64_t kGap = 8;
    const bool near = a.mX <= Right(b) + kGap && b.mX <= Right(a) + kGap && a.mY <= Bottom(b) + kGap &&
                      b.mY <= Bottom(a) + kGap;
    if (!near) {
        return false;
    }
    const Rect both = Around(a, b);
    const Rect common = a.Intersection(b);
    return (common.mWidth > 0 && common.mHeight > 0) ||
           AreaOf(both) <= AreaOf(a) + AreaOf(b) + (int64_t{both.mWidth} + both.mHeight) * kGap;
}

}  // namespace

void DirtyRegion::Add(const Rect& rect) {
    if (IsEmptyRect(rect)) {
        return;
    }
    Rect joined = rect;
    // Whatever the new rectangle reaches is taken into it, until it reaches
    // nothing more: the rectangles kept never overlap.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < m_Rects.size();) {
            const Rect& kept = m_Rects[i];
            if (joined.Intersection(kept) == kept && !IsEmptyRect(kept)) {
                m_Rects.erase(m_Rects.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (WorthJoining(joined, kept)) {
                joined = Around(joined, kept);
                m_Rects.erase(m_Rects.begin() + static_cast<std::ptrdiff_t>(i));
                grew = true;
                continue;
            }
            ++i;
        }
    }
    m_Rects.push_back(joined);
    while (m_Rects.size() > kMaxRects) {
        // The pair whose rectangle around both adds the least.
        size_t bestA = 0;
        size_t bestB = 1;
        int64_t bestCost = std::numeric_limits<int64_t>::max();
        for (size_t a = 0; a < m_Rects.size(); ++a) {
            for (size_t b = a + 1; b < m_Rects.size(); ++b) {
                const int64_t cost =
                    AreaOf(Around(m_Rects[a], m_Rects[b])) - AreaOf(m_Rects[a]) - AreaOf(m_Rects[b]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        const Rect both = Around(m_Rects[bestA], m_Rects[bestB]);
        m_Rects.erase(m_Rects.begin() + static_cast<std::ptrdiff_t>(bestB));
        m_Rects.erase(m_Rects.begin() + static_cast<std::ptrdiff_t>(bestA));
        // Joined again, so that it swallows whatever it now overlaps.
        Add(both);
    }
}

void DirtyRegion::Add(const DirtyRegion& other) {
    for (const Rect& rect : other.m_Rects) {
        Add(rect);
    }
}

void DirtyRegion::ClipTo(const Rect& bounds) {
    std::vector<Rect> clipped;
    clipped.reserve(m_Rects.size());
    for (const Rect& rect : m_Rects) {
        const Rect inside = rect.Intersection(bounds);
        if (!IsEmptyRect(inside)) {
            clipped.push_back(inside);
        }
    }
    m_Rects = std::move(clipped);
}

Rect DirtyRegion::Bounds() const {
    if (m_Rects.empty()) {
        return Rect();
    }
    Rect around = m_Rects.front();
    for (const Rect& rect : m_Rects) {
        around = Around(around, rect);
    }
    return around;
}

bool DirtyRegion::Intersects(const Rect& rect) const {
    for (const Rect& kept : m_Rects) {
        if (!IsEmptyRect(kept.Intersection(rect))) {
            return true;
        }
    }
    return false;
}

int64_t DirtyRegion::Area() const {
    int64_t area = 0;
    for (const Rect& rect : m_Rects) {
        area += AreaOf(rect);
    }
    return area;
}

}  // namespace Glim
