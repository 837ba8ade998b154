// What the 3-D layer sends to the device for each drawing operation, read
// from a recording device that draws nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "D3DTestSupport.h"
#include "graphics/device3d/TextureSet.h"

namespace D3DPrimitiveStreamCases {

using Platform::RecordedPrimitive;
using Platform::TLVertex;

class D3DStream : public ::testing::Test {
protected:
    D3DStream() : mRig(64, 48, false) {}

    const std::vector<RecordedPrimitive>& Recorded() const { return mRig.mDriver->Recorded(); }
    const void* TileTexture(const Glim::MemoryImage& image, size_t index) const {
        return static_cast<const Glim::TextureSet*>(image.mTextureData)->m_Tiles[index].m_pTexture.get();
    }

    D3DTest::Rig mRig;
};

float MinOf(const std::vector<TLVertex>& vertices, float TLVertex::*field) {
    float value = vertices.front().*field;
    for (const TLVertex& v : vertices) {
        value = std::min(value, v.*field);
    }
    return value;
}

float MaxOf(const std::vector<TLVertex>& vertices, float TLVertex::*field) {
    float value = vertices.front().*field;
    for (const TLVertex& v : vertices) {
        value = std::max(value, v.*field);
    }
    return value;
}

// A 300-wide image has tiles of 256 and 64 texels: a source rectangle across
// the border is two quads, each from its own tile, meeting at one x.
TEST_F(D3DStream, BlitAcrossATileBorderIsTwoQuadsThatMeet) {
    ASSERT_EQ(mRig.mInitResult, 0);
    auto image = mRig.MakeFilled(300, 200, 0xff336699u);
    mRig.Layer().DrawImage(image.get(), 5.0f, 7.0f, Glim::Rect(250, 10, 20, 5), Glim::Color::White(), 0, false);

    ASSERT_EQ(Recorded().size(), 2u);
    const RecordedPrimitive& left = Recorded()[0];
    const RecordedPrimitive& right = Recorded()[1];
    EXPECT_EQ(left.type, Platform::D3DPT_TRIANGLESTRIP);
    ASSERT_EQ(left.vertices.size(), 4u);
    ASSERT_EQ(right.vertices.size(), 4u);
    EXPECT_EQ(left.texture, TileTexture(*image, 0));
    EXPECT_EQ(right.texture, TileTexture(*image, 1));
    EXPECT_EQ(right.textureWidth, 64u);

    // Corners: top-left, bottom-left, top-right, bottom-right.
    EXPECT_FLOAT_EQ(left.vertices[0].x, 4.5f);
    EXPECT_FLOAT_EQ(left.vertices[0].y, 6.5f);
    EXPECT_FLOAT_EQ(left.vertices[3].y, 11.5f);
    EXPECT_EQ(left.vertices[2].x, right.vertices[0].x);
    EXPECT_EQ(left.vertices[3].x, right.vertices[1].x);
    EXPECT_FLOAT_EQ(right.vertices[2].x, 24.5f);
    EXPECT_FLOAT_EQ(left.vertices[0].u, 250.0f / 256);
    EXPECT_FLOAT_EQ(left.vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(right.vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(right.vertices[2].u, 14.0f / 64);
    EXPECT_FLOAT_EQ(left.vertices[0].v, 10.0f / 256);
    EXPECT_FLOAT_EQ(left.vertices[1].v, 15.0f / 256);
    for (const RecordedPrimitive& quad : Recorded()) {
        for (const TLVertex& v : quad.vertices) {
            EXPECT_EQ(v.diffuse, 0xffffffffu);
        }
        EXPECT_EQ(quad.destBlend, Platform::D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(quad.minFilter, Platform::D3DTFN_POINT);
    }
}

// A rotated blit wholly inside the clip rectangle is a strip; one with a
// corner outside is the fan of the cut polygon, inside the rectangle; one
// wholly outside is nothing.
TEST_F(D3DStream, RotatedBlitAgainstTheClipRectangle) {
    ASSERT_EQ(mRig.mInitResult, 0);
    auto image = mRig.MakeFilled(16, 16, 0xffffffffu);
    struct Case {
        const char* mName;
        float mX, mY;
        Glim::Rect mClip;
        size_t mPrimitives;
        Platform::PrimitiveType mType;
    };
    const Case cases[] = {
        {"inside", 20, 20, Glim::Rect(0, 0, 64, 48), 1, Platform::D3DPT_TRIANGLESTRIP},
        {"one corner out", 2, 20, Glim::Rect(0, 0, 64, 48), 1, Platform::D3DPT_TRIANGLEFAN},
        {"outside", 200, 200, Glim::Rect(0, 0, 64, 48), 0, Platform::D3DPT_TRIANGLEFAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mRig.mDriver->ClearRecorded();
        mRig.Layer().DrawImageRotated(image.get(), c.mX, c.mY, c.mClip, Glim::Color::White(), 0,
                                      std::numbers::pi / 6, 8.0f, 8.0f, Glim::Rect(0, 0, 16, 16));
        ASSERT_EQ(Recorded().size(), c.mPrimitives);
        if (c.mPrimitives == 0) {
            continue;
        }
        const RecordedPrimitive& p = Recorded()[0];
        EXPECT_EQ(p.type, c.mType);
        EXPECT_EQ(p.minFilter, Platform::D3DTFN_LINEAR);
        if (c.mType == Platform::D3DPT_TRIANGLEFAN) {
            EXPECT_GT(p.vertices.size(), 4u);
            EXPECT_GE(MinOf(p.vertices, &TLVertex::x), static_cast<float>(c.mClip.mX));
            EXPECT_GE(MinOf(p.vertices, &TLVertex::y), static_cast<float>(c.mClip.mY));
            EXPECT_LE(MaxOf(p.vertices, &TLVertex::x), static_cast<float>(c.mClip.mX + c.mClip.mWidth));
        }
    }
}

TEST_F(D3DStream, FilledPolygons) {
    ASSERT_EQ(mRig.mInitResult, 0);
    const Glim::Point points[] = {{1, 1}, {30, 2}, {10, 40}};
    const Glim::Color red(255, 0, 0, 128);

    mRig.Layer().FillPolygon(points, 2, nullptr, red, 0, 0, 0);
    EXPECT_TRUE(Recorded().empty());

    mRig.Layer().FillPolygon(points, 3, nullptr, red, 1, 5, 6);
    ASSERT_EQ(Recorded().size(), 1u);
    const RecordedPrimitive& fan = Recorded()[0];
    EXPECT_EQ(fan.type, Platform::D3DPT_TRIANGLEFAN);
    EXPECT_EQ(fan.texture, nullptr);
    EXPECT_EQ(fan.destBlend, Platform::D3DBLEND_ONE);
    ASSERT_EQ(fan.vertices.size(), 3u);
    EXPECT_EQ(fan.vertices[1].x, 35.0f);
    EXPECT_EQ(fan.vertices[1].y, 8.0f);
    EXPECT_EQ(fan.vertices[0].diffuse, 0x80ff0000u);

    const Glim::Rect clip(0, 0, 20, 20);
    mRig.Layer().FillPolygon(points, 3, &clip, red, 0, 0, 0);
    ASSERT_EQ(Recorded().size(), 2u);
    EXPECT_LE(MaxOf(Recorded()[1].vertices, &TLVertex::x), 20.0f);
    EXPECT_LE(MaxOf(Recorded()[1].vertices, &TLVertex::y), 20.0f);
}

// A mirrored stretch maps the source's left edge to the destination's right
// edge.
TEST_F(D3DStream, MirroredStretch) {
    ASSERT_EQ(mRig.mInitResult, 0);
    auto image = mRig.MakeFilled(10, 4, 0xffffffffu);
    mRig.Layer().DrawImageStretched(image.get(), Glim::Rect(3, 5, 20, 8), Glim::Rect(0, 0, 10, 4),
                                    Glim::Rect(0, 0, 64, 48), Glim::Color::White(), 0, true, true);
    ASSERT_EQ(Recorded().size(), 1u);
    const RecordedPrimitive& quad = Recorded()[0];
    EXPECT_EQ(quad.minFilter, Platform::D3DTFN_POINT);
    for (const TLVertex& v : quad.vertices) {
        if (v.u == 0.0f) {
            EXPECT_FLOAT_EQ(v.x, 3 + 20 - 0.5f);
        } else {
            EXPECT_FLOAT_EQ(v.x, 3 - 0.5f);
        }
    }
}

// A line ends with a short segment so that its end point is drawn.
TEST_F(D3DStream, LineStripReachesTheEndPoint) {
    ASSERT_EQ(mRig.mInitResult, 0);
    mRig.Layer().DrawLine(0, 0, 10, 0, Glim::Color(0, 255, 0), 0);
    ASSERT_EQ(Recorded().size(), 1u);
    const RecordedPrimitive& line = Recorded()[0];
    EXPECT_EQ(line.type, Platform::D3DPT_LINESTRIP);
    ASSERT_EQ(line.vertices.size(), 3u);
    EXPECT_EQ(line.vertices[1].x, 10.0f);
    EXPECT_EQ(line.vertices[2].x, 10.5f);
    EXPECT_EQ(line.vertices[2].y, 0.5f);
}

// A triangle whose texture spans two tile columns is drawn once per tile,
// each part cut at the tile border and scaled to that tile.
TEST_F(D3DStream, TrianglesAcrossTilesAreCutAtTheBorder) {
    ASSERT_EQ(mRig.mInitResult, 0);
    auto image = mRig.MakeFilled(300, 64, 0xffffffffu);  // tiles 256 and 64 wide
    // Texture positions 0.9 to 1.1 in units of the 256-texel tile.
    const float across = 300.0f / 256.0f;
    Glim::TriVertexTriangle triangle = {{0, 0, 0.9f / across, 0.0f, 0},
                                        {20, 0, 1.1f / across, 0.0f, 0},
                                        {10, 20, 1.0f / across, 1.0f, 0}};
    mRig.Layer().DrawTexturedTriangles(image.get(), &triangle, 1, Glim::Color(255, 0, 0), 0, 1.0f, 2.0f, true);
    ASSERT_EQ(Recorded().size(), 2u);
    const RecordedPrimitive& first = Recorded()[0];
    const RecordedPrimitive& second = Recorded()[1];
    EXPECT_EQ(first.type, Platform::D3DPT_TRIANGLEFAN);
    EXPECT_EQ(first.texture, TileTexture(*image, 0));
    EXPECT_EQ(second.texture, TileTexture(*image, 1));
    EXPECT_NEAR(MinOf(first.vertices, &TLVertex::u), 0.9f, 1e-4);
    EXPECT_NEAR(MaxOf(first.vertices, &TLVertex::u), 1.0f, 1e-4);
    // The last column's tile is 64 texels: a quarter of a tile unit each.
    EXPECT_NEAR(MinOf(second.vertices, &TLVertex::u), 0.0f, 1e-4);
    EXPECT_NEAR(MaxOf(second.vertices, &TLVertex::u), 0.4f, 1e-4);
    // Both parts meet where the texture crosses the border: x = 1 + 10.
    EXPECT_NEAR(MaxOf(first.vertices, &TLVertex::x), 11.0f, 1e-3);
    EXPECT_NEAR(MinOf(second.vertices, &TLVertex::x), 11.0f, 1e-3);
    // A zero vertex colour stands for the draw colour.
    EXPECT_EQ(first.vertices[0].diffuse, 0xffff0000u);
}

TEST_F(D3DStream, TrianglesInOneTileGoOutInHundreds) {
    ASSERT_EQ(mRig.mInitResult, 0);
    auto image = mRig.MakeFilled(32, 32, 0xffffffffu);
    std::vector<Glim::TriVertex> vertices(250 * 3, Glim::TriVertex{1, 1, 0.5f, 0.5f, 0xff00ff00u});
    mRig.Layer().DrawTexturedTriangles(image.get(), reinterpret_cast<const Glim::TriVertexTriangle*>(vertices.data()),
                                       250, Glim::Color::White(), 0, 0, 0, false);
    ASSERT_EQ(Recorded().size(), 3u);
    EXPECT_EQ(Recorded()[0].type, Platform::D3DPT_TRIANGLELIST);
    EXPECT_EQ(Recorded()[0].vertices.size(), 300u);
    EXPECT_EQ(Recorded()[2].vertices.size(), 150u);
}

// The clipper interpolates the colour channel by channel, truncating.
TEST(D3DClipper, ColourAtTheCutIsInterpolatedAndTruncated) {
    const std::vector<TLVertex> polygon = {{0, 0, 0, 1, 0xffffffffu, 0, 0, 0},
                                           {2, 0, 0, 1, 0x00000000u, 0, 1, 0},
                                           {2, 2, 0, 1, 0x00000000u, 0, 1, 1},
                                           {0, 2, 0, 1, 0xffffffffu, 0, 0, 1}};
    std::vector<TLVertex> cut;
    Glim::ClipPolygonToPlane(polygon, cut, Glim::ClipAxis::X, 1.0f, false);
    ASSERT_EQ(cut.size(), 4u);
    int crossings = 0;
    for (const TLVertex& v : cut) {
        EXPECT_LE(v.x, 1.0f);
        if (v.x == 1.0f) {
            ++crossings;
            EXPECT_EQ(v.diffuse, 0x7f7f7f7fu);
            EXPECT_FLOAT_EQ(v.u, 0.5f);
        }
    }
    EXPECT_EQ(crossings, 2);

    // Keeping the side at or above the limit; a vertex on it stays.
    Glim::ClipPolygonToPlane(polygon, cut, Glim::ClipAxis::X, 0.0f, true);
    EXPECT_EQ(cut.size(), 4u);
    Glim::ClipPolygonToPlane(polygon, cut, Glim::ClipAxis::Y, 3.0f, true);
    EXPECT_TRUE(cut.empty());
}

}  // namespace
