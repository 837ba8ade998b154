// How the 3-D layer cuts an image into texture tiles for the device's limits.

#include <gtest/gtest.h>

#include "D3DTestSupport.h"
#include "graphics/device3d/TextureSet.h"

namespace D3DTileLayoutCases {

using Glim::TextureLimits;
using Glim::TextureSet;
using Glim::TileSize;

// Any aspect up to 65536 is allowed, so with sides of 1 to 1024 only the size limits can take
// effect.
constexpr TextureLimits kWide{1, 1, 1024, 1024, 65536};

// One image and the grid expected for it. The inner size holds for tiles away from the right and
// bottom edges; those at the edges may be smaller, which mRight, mBottom and mCorner check.
struct LayoutCase {
    const char* mName;
    TextureLimits mLimits;
    int32_t mWidth;
    int32_t mHeight;
    uint32_t mFlags;
    TileSize mInner;
    int32_t mColumns;
    int32_t mRows;
    TileSize mRight;   // last tile of the first row
    TileSize mBottom;  // first tile of the last row
    TileSize mCorner;  // last tile
    // The image's size in inner tiles, fraction included, so it can be less than the number of
    // columns.
    float mAcross;
    float mDown;
};

TEST(D3DTileLayout, GridAndTileSizes) {
    // Traced for 300 x 200: the first column takes 256 pixels and leaves 44, which round up to a
    // tile 64 wide, and 300 / 256 is 1.171875. For 1000 x 700, five rows of 128 leave 60, so the
    // last row is 64 high. With square tiles only, the narrow last column has to stay 256 wide.
    const LayoutCase cases[] = {
        {"300x200", kWide, 300, 200, 0, {256, 256}, 2, 1, {64, 256}, {256, 256}, {64, 256}, 1.171875f, 0.78125f},
        {"1024x768", kWide, 1024, 768, 0, {1024, 512}, 1, 2, {1024, 512}, {1024, 256}, {1024, 256}, 1.0f, 1.5f},
        {"1000x700", kWide, 1000, 700, 0, {1024, 128}, 1, 6, {1024, 128}, {1024, 64}, {1024, 64}, 1000.0f / 1024,
         700.0f / 128},
        {"fewest tiles", kWide, 300, 200, Glim::TextureFlag_FewestTiles, {512, 256}, 1, 1, {512, 256}, {512, 256},
         {512, 256}, 300.0f / 512, 200.0f / 256},
        {"64x64 flag", kWide, 300, 200, Glim::TextureFlag_64x64, {64, 64}, 5, 4, {64, 64}, {64, 64}, {64, 64},
         300.0f / 64, 200.0f / 64},
        {"square only", {1, 1, 1024, 1024, 1}, 300, 200, 0, {256, 256}, 2, 1, {256, 256}, {256, 256}, {256, 256},
         300.0f / 256, 200.0f / 256},
        {"small maximum", {1, 1, 128, 128, 65536}, 300, 200, 0, {128, 128}, 3, 2, {64, 128}, {128, 128}, {64, 128},
         300.0f / 128, 200.0f / 128},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // No host is needed, because the layout depends only on size, flags and limits and makes
        // no textures.
        Glim::MemoryImage image(nullptr);
        image.Resize(c.mWidth, c.mHeight);
        image.mTextureFlags = c.mFlags;
        TextureSet set;
        set.LayoutTiles(image, c.mLimits);
        EXPECT_EQ((TileSize{set.m_iTileWidth, set.m_iTileHeight}), c.mInner);
        // These stop the case on a mismatch, since the indices below are worked out from the
        // expected grid and could run past the tiles.
        ASSERT_EQ(set.m_iColumns, c.mColumns);
        ASSERT_EQ(set.m_iRows, c.mRows);
        ASSERT_EQ(set.m_Tiles.size(), static_cast<size_t>(c.mColumns * c.mRows));
        auto sizeOf = [&](size_t index) {
            return TileSize{set.m_Tiles[index].m_iWidth, set.m_Tiles[index].m_iHeight};
        };
        EXPECT_EQ(sizeOf(static_cast<size_t>(c.mColumns - 1)), c.mRight);
        // Tiles are stored row by row, so the last row starts at (rows - 1) * columns. With a
        // single row that is tile 0.
        EXPECT_EQ(sizeOf(static_cast<size_t>((c.mRows - 1) * c.mColumns)), c.mBottom);
        EXPECT_EQ(sizeOf(set.m_Tiles.size() - 1), c.mCorner);
        EXPECT_FLOAT_EQ(set.m_fTilesAcross, c.mAcross);
        EXPECT_FLOAT_EQ(set.m_fTilesDown, c.mDown);
    }
}

TEST(D3DTileLayout, ChooseTileSizeLimits) {
    struct Case {
        const char* mName;
        TextureLimits mLimits;
        int32_t mWidth, mHeight;
        // True for a piece at the image's edge, whose tile must cover what is left. Otherwise the
        // tile may be smaller than the image, which then takes several.
        bool mEdge;
        TileSize mExpected;
    };
    // Traced for aspect 2: 256 x 32 is 8 to 1, so the short side doubles to 64 and then 128, where
    // the ratio is 2. The long side is never cut. At an edge 44 becomes 64 and 200 becomes 256,
    // while 700 x 300 inside an image gets 128 x 256 instead of 1024 x 512.
    const Case cases[] = {
        {"aspect 2 doubles the short side", {1, 1, 1024, 1024, 2}, 256, 32, true, {256, 128}},
        {"aspect 2 the other way", {1, 1, 1024, 1024, 2}, 16, 256, true, {128, 256}},
        {"minimum raises", {32, 16, 1024, 1024, 65536}, 4, 4, true, {32, 16}},
        {"a side at the maximum stays", {1, 1, 256, 256, 65536}, 256, 1000, false, {256, 256}},
        {"table entry, not a power above", kWide, 700, 300, false, {128, 256}},
        {"edges round up", kWide, 44, 200, true, {64, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Glim::ChooseTileSize(c.mWidth, c.mHeight, c.mEdge, 0, c.mLimits), c.mExpected);
    }
}

// The device's description sets the limits: a device reporting a maximum
// texture width of 0 gets 64 x 64 tiles everywhere.
TEST(D3DTileLayout, DeviceLimitsFromItsDescription) {
    struct Case {
        const char* mName;
        Platform::DeviceDesc mDesc;
        TextureLimits mExpected;
        TileSize mInner;  // of a 300 x 200 image
    };
    using Platform::D3DPTEXTURECAPS_ALPHAPALETTE;
    // Zeros are replaced: a minimum of 0 becomes 1 and an aspect of 0 becomes 65536. The reported
    // 4096 x 2048 is cut to 1024 on both sides. Values within range come through unchanged.
    const Case cases[] = {
        {"maximum 0", {D3DPTEXTURECAPS_ALPHAPALETTE, 0, 0, 0, 0, 0}, {64, 64, 64, 64, 1}, {64, 64}},
        {"large maximum, no aspect", {D3DPTEXTURECAPS_ALPHAPALETTE, 0, 0, 4096, 2048, 0}, {1, 1, 1024, 1024, 65536},
         {256, 256}},
        {"limits kept", {D3DPTEXTURECAPS_ALPHAPALETTE, 8, 4, 512, 256, 8}, {8, 4, 512, 256, 8}, {256, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Platform::Direct3DCaps caps;
        caps.desc = c.mDesc;
        D3DTest::Rig rig(64, 48, false, caps);
        ASSERT_EQ(rig.mInitResult, 0);
        // The limits are not tied to a particular layer object, so they are read only after this
        // Rig's Init has set them from its device.
        const TextureLimits limits = Glim::CurrentTextureLimits();
        EXPECT_EQ(limits.mMinWidth, c.mExpected.mMinWidth);
        EXPECT_EQ(limits.mMinHeight, c.mExpected.mMinHeight);
        EXPECT_EQ(limits.mMaxWidth, c.mExpected.mMaxWidth);
        EXPECT_EQ(limits.mMaxHeight, c.mExpected.mMaxHeight);
        EXPECT_EQ(limits.mMaxAspect, c.mExpected.mMaxAspect);

        auto image = rig.MakeFilled(300, 200, 0xff808080u);
        ASSERT_TRUE(rig.Layer().PrepareTexture(image.get()));
        // The image's texture data is a TextureSet only once the layer has prepared it, hence the
        // assertion before the cast.
        const auto& set = *static_cast<const TextureSet*>(image->mTextureData);
        EXPECT_EQ((TileSize{set.m_iTileWidth, set.m_iTileHeight}), c.mInner);
        // Includes the smaller tiles at the edges: the 44 pixels left over from 256 need a tile of
        // 64, which must still lie within the device's range.
        for (const Glim::TextureTile& tile : set.m_Tiles) {
            EXPECT_GE(tile.m_iWidth, limits.mMinWidth);
            EXPECT_LE(tile.m_iWidth, limits.mMaxWidth);
            EXPECT_LE(tile.m_iHeight, limits.mMaxHeight);
        }
    }
}

}  // namespace
