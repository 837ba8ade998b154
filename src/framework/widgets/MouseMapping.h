#pragma once

// How a point of the window becomes a point of the widget tree: the
// presentation rectangle in the window (source) onto the tree's drawing
// area (destination). A mouse message keeps the mapping of the moment it
// came, so a press made before a change of the window's size or place is
// read as the player made it.

#include <cstdint>

#include "graphics/Rect.h"

namespace Glim {

struct MouseMapping {
    Rect mSource;
    Rect mDest;

    // Window point to tree point, integer arithmetic, truncating; nothing
    // changes while no mapping is set (an empty source).
    void Map(int& x, int& y) const
    {
        x = MapCoordinate(x, mSource.mX, mSource.mWidth, mDest.mX, mDest.mWidth);
        y = MapCoordinate(y, mSource.mY, mSource.mHeight, mDest.mY, mDest.mHeight);
    }
    // Tree point to a window point that maps near it.
    void Unmap(int& x, int& y) const
    {
        x = MapCoordinate(x, mDest.mX, mDest.mWidth, mSource.mX, mSource.mWidth);
        y = MapCoordinate(y, mDest.mY, mDest.mHeight, mSource.mY, mSource.mHeight);
    }

private:
    static int MapCoordinate(int value, int sourceStart, int sourceExtent, int destStart, int destExtent)
    {
        if (sourceExtent == 0)
            return value;
        return static_cast<int>((int64_t{value} - sourceStart) * destExtent / sourceExtent + destStart);
    }
};

}  // namespace Glim
