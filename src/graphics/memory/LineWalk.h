#pragma once

// The one-pixel line walk shared by the memory image and the surface image,
// so both draw the same pixels for the same line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Glim::LineWalk {

// Line coordinates further out than this are refused rather than walked.
constexpr double kMaxLineCoordinate = 16777216.0;

inline bool LineIsWalkable(double x1, double y1, double x2, double y2) {
    for (double v : {x1, y1, x2, y2}) {
        if (!std::isfinite(v) || std::fabs(v) > kMaxLineCoordinate) {
            return false;
        }
    }
    return true;
}

// The one-pixel line walk: from the end with the smaller major coordinate,
// a decision value D chooses when the minor coordinate steps; the walk stops
// past the far end or when a step leaves the box of the two end points.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool fractionalStart, Plot&& plot) {
    const bool majorIsX = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    double startMajor = majorIsX ? x1 : y1;
    double startMinor = majorIsX ? y1 : x1;
    double endMajor = majorIsX ? x2 : y2;
    double endMinor = majorIsX ? y2 : x2;
    if (endMajor < startMajor) {
        std::swap(startMajor, endMajor);
        std::swap(startMinor, endMinor);
    }
    const double majorDelta = endMajor - startMajor;
    const double minorDelta = std::fabs(endMinor - startMinor);
    const int64_t minorStep = endMinor >= startMinor ? 1 : -1;
    const int64_t straightIncrement = static_cast<int64_t>(2 * minorDelta);
    const int64_t diagonalIncrement = static_cast<int64_t>(2 * (minorDelta - majorDelta));
    const int64_t base = static_cast<int64_t>(2 * minorDelta - majorDelta);
    int64_t decision = base;
    if (fractionalStart) {
        const double fraction = startMinor - std::trunc(startMinor);
        decision = static_cast<int64_t>(fraction * static_cast<double>(straightIncrement) + static_cast<double>(base));
    }
    const int64_t minorLow = static_cast<int64_t>(std::min(startMinor, endMinor));
    const int64_t minorHigh = static_cast<int64_t>(std::max(startMinor, endMinor));
    int64_t major = static_cast<int64_t>(startMajor);
    int64_t minor = static_cast<int64_t>(startMinor);
    while (static_cast<double>(major) <= endMajor) {
        if (majorIsX) {
            plot(major, minor);
        } else {
            plot(minor, major);
        }
        if (decision <= 0) {
            decision += straightIncrement;
        } else {
            minor += minorStep;
            decision += diagonalIncrement;
            if (minor < minorLow || minor > minorHigh) {
                break;
            }
        }
        ++major;
    }
}

} // namespace Glim::LineWalk
