#pragma once

// The window point a test or a benchmark reports for a point of the widget
// tree: the inverse of the manager's mouse mapping, which may scale and
// round, so the nearest guess is checked against the mapping itself.

#include <cstdint>

#include "framework/widgets/WidgetManager.h"

namespace TestSupport {

struct WindowPoint {
    int x = 0;
    int y = 0;
};

inline WindowPoint WindowPointOf(const Glim::WidgetManager& manager, int x, int y)
{
    auto inverse = [](int value, int sourceStart, int sourceExtent, int destStart, int destExtent, auto forward) {
        if (destExtent == 0)
            return value;
        const int guess = static_cast<int>((int64_t{value} - destStart) * sourceExtent / destExtent) + sourceStart;
        for (int delta : {0, 1, -1, 2, -2})
            if (forward(guess + delta) == value)
                return guess + delta;
        return guess;
    };
    const Glim::Rect& source = manager.m_MouseSourceRect;
    const Glim::Rect& dest = manager.m_MouseDestRect;
    WindowPoint point;
    point.x = inverse(x, source.mX, source.mWidth, dest.mX, dest.mWidth, [&](int c) {
        int mx = c;
        int my = 0;
        manager.MapMousePoint(mx, my);
        return mx;
    });
    point.y = inverse(y, source.mY, source.mHeight, dest.mY, dest.mHeight, [&](int c) {
        int mx = 0;
        int my = c;
        manager.MapMousePoint(mx, my);
        return my;
    });
    return point;
}

}  // namespace TestSupport
