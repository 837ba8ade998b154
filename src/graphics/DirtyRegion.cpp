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

// Close, and the pixels a rectangle around both would draw in vain few: a
// few rows or columns of a neighbour. `a` and `b` do not overlap.
bool WorthJoining(const Rect& a, const Rect& b) {
    constexpr int64_t kGap = 8;
    const bool near = a.mX <= Right(b) + kGap && b.mX <= Right(a) + kGap && a.mY <= Bottom(b) + kGap &&
                      b.mY <= Bottom(a) + kGap;
    if (!near) {
        return false;
    }
    const Rect both = Around(a, b);
    return AreaOf(both) - AreaOf(a) - AreaOf(b) <= (int64_t{both.mWidth} + both.mHeight) * kGap;
}

bool Overlaps(const Rect& a, const Rect& b) { return !IsEmptyRect(a.Intersection(b)); }

// The parts of `rect` outside `hole`: up to four rectangles, bands above
// and below and the pieces left and right between them.
void Subtract(const Rect& rect, const Rect& hole, std::vector<Rect>& out) {
    const Rect common = rect.Intersection(hole);
    if (IsEmptyRect(common)) {
        out.push_back(rect);
        return;
    }
    const int64_t right = Right(rect);
    const int64_t bottom = Bottom(rect);
    const int64_t commonRight = Right(common);
    const int64_t commonBottom = Bottom(common);
    auto add = [&out](int64_t left, int64_t top, int64_t r, int64_t b) {
        if (r > left && b > top) {
            out.emplace_back(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(r - left),
                             static_cast<int32_t>(b - top));
        }
    };
    add(rect.mX, rect.mY, right, common.mY);
    add(rect.mX, commonBottom, right, bottom);
    add(rect.mX, common.mY, common.mX, commonBottom);
    add(commonRight, common.mY, right, commonBottom);
}

}  // namespace

void DirtyRegion::Add(const Rect& rect) {
    if (IsEmptyRect(rect)) {
        return;
    }
    // Only what no rectangle covers yet is new: the rectangles kept never
    // overlap, and a change overlapping another adds no more than itself.
    std::vector<Rect> pieces{rect};
    std::vector<Rect> rest;
    for (const Rect& kept : m_Rects) {
        rest.clear();
        for (const Rect& piece : pieces) {
            Subtract(piece, kept, rest);
        }
        pieces.swap(rest);
        if (pieces.empty()) {
            return;
        }
    }
    for (const Rect& piece : pieces) {
        Place(piece);
    }
    while (m_Rects.size() > kMaxRects) {
        JoinCheapestPair();
    }
}

void DirtyRegion::Place(Rect rect) {
    // Joined with a neighbour while the rectangle around both costs little
    // and lies over nothing else but what it swallows whole.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < m_Rects.size(); ++i) {
            const Rect both = Around(rect, m_Rects[i]);
            if (!WorthJoining(rect, m_Rects[i])) {
                continue;
            }
            const bool clear = std::none_of(m_Rects.begin(), m_Rects.end(), [&](const Rect& other) {
                return Overlaps(both, other) && !(both.Intersection(other) == other);
            });
            if (!clear) {
                continue;
            }
            std::erase_if(m_Rects, [&](const Rect& other) { return both.Intersection(other) == other; });
            rect = both;
            grew = true;
            break;
        }
    }
    m_Rects.push_back(rect);
}

void DirtyRegion::JoinCheapestPair() {
    // The pair whose rectangle around both adds the least.
    size_t bestA = 0;
    size_t bestB = 1;
    int64_t bestCost = std::numeric_limits<int64_t>::max();
    for (size_t a = 0; a < m_Rects.size(); ++a) {
        for (size_t b = a + 1; b < m_Rects.size(); ++b) {
            const int64_t cost = AreaOf(Around(m_Rects[a], m_Rects[b])) - AreaOf(m_Rects[a]) - AreaOf(m_Rects[b]);
            if (cost < bestCost) {
                bestCost = cost;
                bestA = a;
                bestB = b;
            }
        }
    }
    // The rectangle around both swallows whatever it overlaps, until it
    // overlaps nothing more: the count only falls.
    Rect joined = Around(m_Rects[bestA], m_Rects[bestB]);
    m_Rects.erase(m_Rects.begin() + static_cast<std::ptrdiff_t>(bestB));
    m_Rects.erase(m_Rects.begin() + static_cast<std::ptrdiff_t>(bestA));
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < m_Rects.size(); ++i) {
            if (Overlaps(joined, m_Rects[i])) {
                joined = Around(joined, m_Rects[i]);
                m_Rects.erase(m_Rects.begin() + static_cast<std::ptrdiff_t>(i));
                grew = true;
                break;
            }
        }
    }
    m_Rects.push_back(joined);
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
