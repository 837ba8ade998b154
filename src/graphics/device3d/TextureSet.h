#pragma once

// The textures of one image on the 3-D device: the image cut into tiles no
// larger than the device allows, each a texture in one format, row by row.
// Owned by its image (MemoryImage::mTextureData) and made, refilled and
// deleted only by the 3-D layer (D3DInterface). Main thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class Palette;
class Texture;
}  // namespace Platform

namespace Glim {

class D3DInterface;
class MemoryImage;

// Texture format codes of a texture set; 0 means no valid textures.
inline constexpr int32_t kTextureFormatNone = 0;
inline constexpr int32_t kTextureFormatA8R8G8B8 = 1;
inline constexpr int32_t kTextureFormatA4R4G4B4 = 2;
inline constexpr int32_t kTextureFormatR5G6B5 = 4;
inline constexpr int32_t kTextureFormatPalettized = 8;

// An image's texture flags (MemoryImage::mTextureFlags).
inline constexpr uint32_t TextureFlag_FewestTiles = 1;  // cut only where the maximum forces it, powers of two
inline constexpr uint32_t TextureFlag_64x64 = 2;        // tiles of 64 x 64
inline constexpr uint32_t TextureFlag_16Bit = 4;        // prefer A4R4G4B4

// The device's texture size limits, as the layer keeps them.
struct TextureLimits {
    int32_t mMinWidth = 64;
    int32_t mMinHeight = 64;
    int32_t mMaxWidth = 64;
    int32_t mMaxHeight = 64;
    int32_t mMaxAspect = 0;
};

struct TileSize {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool operator==(const TileSize&) const = default;
};

// The tile side for an image side below 1024: the smallest power of two not
// below it when that wastes at most 64 texels, else the largest smaller
// power of two that leaves a remainder below 64 or of exactly one bit.
int32_t TileSizeTableEntry(int32_t side);

// The size of a tile for an image (or remainder) of w x h. `edge`: a
// remainder, which gets the smallest power of two covering it.
TileSize ChooseTileSize(int32_t width, int32_t height, bool edge, uint32_t flags, const TextureLimits& limits);

struct TextureTile {
    std::shared_ptr<Platform::Texture> m_pTexture;  // null until made
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
};

class TextureSet {
public:
    TextureSet() = default;
    TextureSet(const TextureSet&) = delete;
    TextureSet& operator=(const TextureSet&) = delete;

    // The tile grid for the image's size and texture flags (no textures).
    void LayoutTiles(const MemoryImage& image, const TextureLimits& limits);

    // Makes (when the size, format or flags changed) and fills the tiles
    // from the image's pixels. False, with the format 0, when a texture
    // cannot be made or the image's pixels cannot be had.
    bool BuildTiles(MemoryImage& image, D3DInterface& layer);

    // The tile holding image point (x, y): `width` and `height` (in: wanted,
    // out: what fits in the tile from there) and the texture rectangle as
    // fractions of the tile's texture. Null for a point outside the grid.
    const TextureTile* TileAt(int32_t x, int32_t y, int32_t& width, int32_t& height, float& uMin, float& vMin,
                              float& uMax, float& vMax) const;

    // Copies the textures into `pixels` (image width x height words).
    bool ReadBack(D3DInterface& layer, uint32_t* pixels) const;

    // Drops every texture and the palette.
    void Release();

    std::vector<TextureTile> m_Tiles;  // row by row, m_iColumns per row
    std::shared_ptr<Platform::Palette> m_pPalette;
    int32_t m_iImageWidth = 0;
    int32_t m_iImageHeight = 0;
    int32_t m_iColumns = 0;
    int32_t m_iRows = 0;
    int32_t m_iTileWidth = 64;   // inner tiles
    int32_t m_iTileHeight = 64;
    int32_t m_iChangeCount = 0;
    // Texture memory: the tiles' texels, plus 1024 while a palette is given.
    int32_t m_iTextureBytes = 0;
    float m_fTilesAcross = 0;
    float m_fTilesDown = 0;
    int32_t m_iFormatCode = kTextureFormatNone;
    uint32_t m_iTileFlags = 0;

private:
    void FillTile(D3DInterface& layer, Platform::Texture& texture, const MemoryImage& image, int32_t x, int32_t y,
                  int32_t tileWidth, int32_t tileHeight) const;
};

}  // namespace Glim
