// The region of a frame that changed: whatever is added stays covered, the
// rectangles kept never overlap, and there are never many of them.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/DirtyRegion.h"

namespace DirtyRegionCases {

using Glim::DirtyRegion;
using Glim::Rect;

bool Covers(const DirtyRegion& region, int x, int y) {
    for (const Rect& rect : region.Rects()) {
        if (x >= rect.mX && x < rect.mX + rect.mWidth && y >= rect.mY && y < rect.mY + rect.mHeight) {
            return true;
        }
    }
    return false;
}

bool Overlap(const Rect& a, const Rect& b) {
    const Rect common = a.Intersection(b);
    return common.mWidth > 0 && common.mHeight > 0;
}

struct Case {
    const char* name;
    std::vector<Rect> added;
    size_t rects;  // kept afterwards
    int64_t area;  // covered afterwards
};

TEST(DirtyRegion, WhatIsAddedStaysCoveredByFewRectanglesThatNeverOverlap) {
    const Case cases[] = {
        {"nothing", {}, 0, 0},
        {"empty ones", {Rect(5, 5, 0, 9), Rect(5, 5, 9, 0), Rect(5, 5, -3, 4)}, 0, 0},
        {"one", {Rect(10, 20, 30, 40)}, 1, 1200},
        {"apart", {Rect(0, 0, 10, 10), Rect(100, 100, 10, 10)}, 2, 200},
        {"inside", {Rect(0, 0, 50, 50), Rect(10, 10, 5, 5)}, 1, 2500},
        {"around", {Rect(10, 10, 5, 5), Rect(0, 0, 50, 50)}, 1, 2500},
        // The bar across stays, the one down keeps its parts above and below.
        {"crossing", {Rect(0, 90, 200, 10), Rect(95, 0, 10, 200)}, 3, 3900},
        // A small cross: the rectangle around both costs only a few rows.
        {"a small crossing", {Rect(0, 10, 50, 10), Rect(20, 0, 10, 50)}, 2, 1300},
        {"one moved by a pixel", {Rect(10, 10, 40, 30), Rect(11, 10, 40, 30)}, 1, 1230},
        // Two bands a pillar reaches: the space between the bands beside the
        // pillar is not drawn.
        {"bands and a pillar", {Rect(0, 0, 1000, 100), Rect(0, 500, 1000, 100), Rect(100, 50, 50, 500)}, 3, 220000},
        {"side by side", {Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)}, 1, 200},
        // The third joins the first two into one, which then overlaps nothing.
        {"a bridge", {Rect(0, 0, 10, 10), Rect(40, 0, 10, 10), Rect(5, 0, 40, 10)}, 1, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirtyRegion region;
        for (const Rect& rect : c.added) {
            region.Add(rect);
        }
        EXPECT_EQ(region.Rects().size(), c.rects);
        EXPECT_EQ(region.Area(), c.area);
        EXPECT_EQ(region.IsEmpty(), c.rects == 0);
    }
}

// Many rectangles strewn over a frame: every pixel added is covered, the
// rectangles kept do not overlap and stay within the cap, and clipping keeps
// exactly what lies inside.
TEST(DirtyRegion, ManyRectanglesAreJoinedWithinTheCap) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        DirtyRegion region;
        std::vector<Rect> added;
        for (int i = 0; i < 30; ++i) {
            const Rect rect(static_cast<int>(random() % 300), static_cast<int>(random() % 200),
                            static_cast<int>(random() % 40 + 1), static_cast<int>(random() % 40 + 1));
            added.push_back(rect);
            region.Add(rect);
        }
        ASSERT_LE(region.Rects().size(), DirtyRegion::kMaxRects);
        for (size_t a = 0; a < region.Rects().size(); ++a) {
            for (size_t b = a + 1; b < region.Rects().size(); ++b) {
                EXPECT_FALSE(Overlap(region.Rects()[a], region.Rects()[b]));
            }
        }
        for (const Rect& rect : added) {
            for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
                for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
                    ASSERT_TRUE(Covers(region, x, y)) << x << "," << y;
                }
            }
        }
        const Rect bounds(50, 40, 100, 80);
        DirtyRegion clipped = region;
        clipped.ClipTo(bounds);
        for (int y = 0; y < 260; ++y) {
            for (int x = 0; x < 360; ++x) {
                const bool inside = x >= 50 && x < 150 && y >= 40 && y < 120;
                ASSERT_EQ(Covers(clipped, x, y), inside && Covers(region, x, y)) << x << "," << y;
            }
        }
    }
}

}  // namespace DirtyRegionCases
