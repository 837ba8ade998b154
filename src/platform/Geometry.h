#pragma once

// Points, sizes and rectangles of the window and display services, in the
// Win32 sense: a rectangle is left, top, right, bottom with the right and
// bottom edges excluded.

#include <algorithm>
#include <cstdint>

namespace Platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    static constexpr Rect FromSize(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        return Rect { x, y, x + width, y + height };
    }
    constexpr int32_t Width() const { return right - left; }
    constexpr int32_t Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(Point point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    // The common part; empty (all zero) when there is none.
    constexpr Rect Intersect(const Rect& other) const
    {
        Rect result { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                      std::min(bottom, other.bottom) };
        return result.IsEmpty() ? Rect {} : result;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Platform
