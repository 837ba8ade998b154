// Clipping of one triangle against the inclusive clip bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graphics/raster/Clip.h"

namespace ClipCases {

using namespace Glim::TriRaster;

// Bounds of a 10 x 10 clip rectangle at the origin: 0 .. 9 inclusive.
constexpr float kLeft = 0.0f;
constexpr float kRight = 9.0f;
constexpr float kTop = 0.0f;
constexpr float kBottom = 9.0f;

// The texture coordinates are a tenth of the position, so a vertex made by clipping can be checked
// for u == x / 10 at any point of the triangle.
Vertex V(float x, float y, uint32_t colour = 0xFFFFFFFF) { return Vertex{x, y, x / 10.0f, y / 10.0f, colour}; }

// Holds pointers, not copies, so the vertices passed to Clip must outlive it.
struct Clipped {
    int count;
    std::vector<const Vertex*> polygon;
};

Clipped Clip(const Vertex* a, const Vertex* b, const Vertex* c, float left = kLeft, float right = kRight,
             float top = kTop, float bottom = kBottom)
{
    const Vertex* triangle[4] = {a, b, c, nullptr};
    const Vertex* polygon[kPolygonSlots];
    // The braces run ClipToRect first, which fills the local array, and start the vector empty.
    // The loop then copies just the first count slots, as the rest of the array is uninitialised.
    Clipped result{ClipToRect(triangle, polygon, left, right, top, bottom), {}};
    for (int i = 0; i < result.count; ++i) {
        result.polygon.push_back(polygon[i]);
    }
    return result;
}

// Shoelace sum, whose sign tells the winding. For (0, 0), (9, 0), (0, 9) the terms are 0, 81 and
// 0, so the area is 40.5. An empty polygon gives 0 without reaching the modulo.
double SignedArea(const std::vector<const Vertex*>& polygon)
{
    double area = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vertex* p = polygon[i];
        const Vertex* q = polygon[(i + 1) % polygon.size()];
        area += static_cast<double>(p->x) * q->y - static_cast<double>(q->x) * p->y;
    }
    return area / 2;
}

TEST(ClipTest, TriangleInsideComesBackUnchanged)
{
    const Vertex a = V(0, 0), b = V(9, 0), c = V(0, 9);  // on the bounds counts as inside
    const Clipped clipped = Clip(&a, &b, &c);
    ASSERT_EQ(clipped.count, 3);
    // Compares addresses: the caller's own vertices must come back in their original order, not
    // equal copies.
    EXPECT_EQ(clipped.polygon, (std::vector<const Vertex*>{&a, &b, &c}));
    EXPECT_EQ(ClipVertexCount, 0);
}

TEST(ClipTest, TriangleBeyondAnyOneBoundIsDropped)
{
    struct Case {
        const char* name;
        Vertex a, b, c;
    };
    // In each row all three vertices lie beyond the named bound while the other coordinate stays
    // within 0 to 9, so no second bound can cause the drop. The nearest vertex is at most half a
    // unit outside.
    const Case cases[] = {
        {"left", V(-3, 1), V(-0.001f, 5), V(-2, 8)},
        {"right", V(9.001f, 1), V(12, 5), V(10, 8)},
        {"top", V(1, -3), V(5, -0.001f), V(8, -2)},
        {"bottom", V(1, 9.5f), V(5, 12), V(8, 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Clip(&c.a, &c.b, &c.c).count, 0) << c.name;
    }
}

TEST(ClipTest, EmptyRectangleDropsEverything)
{
    const Vertex a = V(1, 1), b = V(5, 1), c = V(1, 5);
    // With inclusive bounds the right one is left + width - 1, so width 0 at the origin gives -1.
    EXPECT_EQ(Clip(&a, &b, &c, 0.0f, -1.0f, 0.0f, 9.0f).count, 0);  // width 0
    EXPECT_EQ(Clip(&a, &b, &c, 0.0f, 9.0f, 0.0f, -1.0f).count, 0);  // height 0
}

// One vertex on the left bound, the others left of it: a polygon of no area
// whose new vertices sit on top of that vertex.
TEST(ClipTest, TouchingVertexGivesZeroAreaPolygon)
{
    const Vertex a = V(-4, 1), b = V(0, 5), c = V(-2, 8);
    // b lies on the bound and counts as inside. Edges a-b and b-c both cross x = 0 at b itself,
    // which gives b and two new vertices at (0, 5).
    const Clipped clipped = Clip(&a, &b, &c);
    ASSERT_EQ(clipped.count, 3);
    for (const Vertex* v : clipped.polygon) {
        EXPECT_EQ(v->x, 0.0f);
        EXPECT_EQ(v->y, 5.0f);
    }
}

TEST(ClipTest, TriangleOverAllFourBoundsKeepsWindingInsideBounds)
{
    // Edge a-b follows x + y = 0 and meets the rectangle just at its corner (0, 0), so that
    // position occurs twice among the seven vertices.
    const Vertex a = V(-5, 5), b = V(5, -5), c = V(15, 12);
    const Clipped clipped = Clip(&a, &b, &c);
    ASSERT_EQ(clipped.count, 7);
    EXPECT_LE(ClipVertexCount, 8);
    const float slack = 1e-5f;
    for (const Vertex* v : clipped.polygon) {
        EXPECT_GE(v->x, kLeft - slack);
        EXPECT_LE(v->x, kRight + slack);
        EXPECT_GE(v->y, kTop - slack);
        EXPECT_LE(v->y, kBottom + slack);
        EXPECT_NEAR(v->u, v->x / 10.0f, 1e-5f) << "attributes follow the position";
    }
    const std::vector<const Vertex*> original = {&a, &b, &c};
    // The product is positive only if both areas have the same sign and neither is zero. The
    // original's area is 135.
    EXPECT_GT(SignedArea(clipped.polygon) * SignedArea(original), 0.0) << "same winding";
}

TEST(ClipTest, ColourChannelsTruncateTowardZero)
{
    const Vertex outside{0, 0, 0, 0, 0x00000000};
    const Vertex inside{2, 0, 0, 0, 0xFFFFFFFF};
    Vertex made{};
    // x = 1 is halfway, so each channel is 127.5 before truncation and 0x7F after it; rounding
    // would give 0x80.
    LerpAtX(&outside, &inside, &made, 1.0f);
    EXPECT_EQ(made.colour, 0x7F7F7F7Fu);
    EXPECT_EQ(made.x, 1.0f);

    const Vertex above{0, -2, 0, 0, 0x10FF2000};
    const Vertex below{0, 2, 0, 0, 0x30004080};
    LerpAtY(&above, &below, &made, 0.0f);
    EXPECT_EQ(made.colour, 0x207F3040u);
}

// Both strip triangles that share an edge across a bound make the very same
// new vertex, whichever way round they walk the edge.
TEST(ClipTest, SharedEdgeGivesIdenticalVertexBothWays)
{
    // p is left of the rectangle and q inside it, so their edge crosses one bound, x = 0.
    const Vertex p = V(-3.3f, 1.7f, 0xFF102030), q = V(6.1f, 7.9f, 0x80FFEEDD);
    const Vertex r = V(5.2f, 0.4f), s = V(-1.1f, 8.6f);
    const Clipped first = Clip(&p, &q, &r);
    // ClipVertices is shared by all clips, so the new vertices are copied out before the second
    // Clip can overwrite them.
    std::vector<Vertex> firstMade(ClipVertices, ClipVertices + ClipVertexCount);
    const Clipped second = Clip(&q, &p, &s);
    std::vector<Vertex> secondMade(ClipVertices, ClipVertices + ClipVertexCount);
    ASSERT_GE(first.count, 3);
    ASSERT_GE(second.count, 3);
    bool found = false;
    for (const Vertex& one : firstMade) {
        for (const Vertex& other : secondMade) {
            // Exact comparison on purpose: a difference in the last bit could move the shared edge
            // differently for the two triangles.
            if (one.x == other.x && one.y == other.y) {
                found = one.u == other.u && one.v == other.v && one.colour == other.colour;
            }
        }
    }
    EXPECT_TRUE(found);
}

// Ordered comparisons with NaN are false, so no bound rejects such a vertex. Skipping the triangle
// is left to DrawStrip.
TEST(ClipTest, NotANumberCountsAsInside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vertex a = V(nan, 1), b = V(5, nan), c = V(1, 5);
    const Clipped clipped = Clip(&a, &b, &c);
    ASSERT_EQ(clipped.count, 3);
    EXPECT_EQ(clipped.polygon, (std::vector<const Vertex*>{&a, &b, &c}));
}

}  // namespace
