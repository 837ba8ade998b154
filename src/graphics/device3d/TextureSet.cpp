/*
 * Cuts an image into a grid of device textures, fills them from its pixels or palette indices, and
 * finds the tile that holds a point. BuildTiles drives the work: it picks a format, either keeps
 * the present textures or starts over with Release and LayoutTiles, then fills the tiles row by
 * row. FillTile reads the format code set during the build; TileAt and ReadBack depend on the grid
 * the build leaves behind. The grid step is the inner tile's size, while tiles in the last column
 * and row can have sizes of their own.
 */
#include "graphics/device3d/TextureSet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "graphics/device3d/D3DInterface.h"
#include "graphics/memory/MemoryImage.h"

namespace Glim {

namespace {

// Zero and negative sides give 1, and 300 gives 512. The cast is needed because std::bit_ceil
// accepts only unsigned types.
int32_t PowerOfTwoAtLeast(int32_t side) {
    return side <= 1 ? 1 : static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(side)));
}

// Index 0..1023; built on first use.
const std::array<int32_t, 1024>& TileTable() {
    static const std::array<int32_t, 1024> table = [] {
        std::array<int32_t, 1024> entries{};
        for (int32_t i = 0; i < 1024; ++i) {
            const int32_t p = PowerOfTwoAtLeast(i);
            // A side of 200 takes 256 and wastes 56 texels. A side of 300 would waste 212 in 512,
            // so it goes on to the search below.
            if (p - i <= 64) {
                entries[static_cast<size_t>(i)] = p;
                continue;
            }
            int32_t c = p / 2;
            // For 400, a tile of 256 leaves 144, which is neither below 64 nor a single bit; 128
            // leaves 16, so the entry is 128. For 384 the search stops at 256, because the
            // remainder 128 is itself a power of two and fills its edge tile exactly. Any
            // remainder by 64 is below 64, so the search never ends under 64.
            while (c > 1) {
                const int32_t rest = i % c;
                if (rest < 64 || std::popcount(static_cast<uint32_t>(rest)) == 1) {
                    break;
                }
                c /= 2;
            }
            entries[static_cast<size_t>(i)] = c;
        }
        return entries;
    }();
    return table;
}

// The default covers both 16-bit formats.
int32_t BytesPerTexel(int32_t formatCode) {
    switch (formatCode) {
        case kTextureFormatA8R8G8B8: return 4;
        case kTextureFormatPalettized: return 1;
        default: return 2;
    }
}

// Keeps the top four bits of each channel: 0xFF8040C0 becomes 0xF84C. The masks leave no
// overlapping bits, so the sums act as ORs.
uint32_t To4444(uint32_t c) {
    return (c >> 16 & 0xf000) + (c >> 12 & 0xf00) + (c >> 8 & 0xf0) + (c >> 4 & 0xf);
}

// Drops alpha and keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040C0 becomes 0x8218.
uint32_t To565(uint32_t c) {
    return (c >> 8 & 0xf800) + (c >> 5 & 0x7e0) + (c >> 3 & 0x1f);
}

// Writes texel `x` of a row.
template <typename Texel>
void StoreTexel(uint8_t* row, int32_t x, Texel value) {
    // memcpy writes the texel without assuming that the row address is aligned for Texel.
    std::memcpy(row + static_cast<size_t>(x) * sizeof(Texel), &value, sizeof(Texel));
}

}  // namespace

int32_t TileSizeTableEntry(int32_t side) {
    // A side above 1023 takes the entry of 1023, which is 1024.
    return TileTable()[static_cast<size_t>(std::clamp(side, 0, 1023))];
}

TileSize ChooseTileSize(int32_t width, int32_t height, bool edge, uint32_t flags, const TextureLimits& limits) {
    TileSize size{width, height};
    // This flag goes before everything else: neither the device limits nor the edge rule changes
    // the 64 x 64 size.
    if (flags & TextureFlag_64x64) {
        return TileSize{64, 64};
    }
    auto side = [&](int32_t value, int32_t maximum) {
        // The maximum is tested first, so a side that reaches it is cut there and the table or the
        // power of two serves only smaller sides.
        if (value >= maximum) {
            return maximum;
        }
        return (edge || (flags & TextureFlag_FewestTiles)) ? PowerOfTwoAtLeast(value) : TileSizeTableEntry(value);
    };
    size.mWidth = side(width, limits.mMaxWidth);
    size.mHeight = side(height, limits.mMaxHeight);
    // The minimum is applied after the maximum, so it wins if the two ever conflict.
    size.mWidth = std::max(size.mWidth, limits.mMinWidth);
    size.mHeight = std::max(size.mHeight, limits.mMinHeight);
    // An aspect of 0 means no limit. Otherwise the shorter side is doubled until the ratio fits:
    // 256 x 16 with an aspect of 8 becomes 256 x 32. The 64-bit type keeps the products from
    // overflowing.
    const int64_t aspect = limits.mMaxAspect;
    if (aspect > 0) {
        while (size.mWidth > aspect * size.mHeight) {
            size.mHeight *= 2;
        }
        while (size.mHeight > aspect * size.mWidth) {
            size.mWidth *= 2;
        }
    }
    return size;
}

void TextureSet::LayoutTiles(const MemoryImage& image, const TextureLimits& limits) {
    const int32_t width = image.mWidth;
    const int32_t height = image.mHeight;
    const uint32_t flags = image.mTextureFlags;
    const TileSize inner = ChooseTileSize(width, height, false, flags, limits);
    // The tile sides are divisors below, so they must not be zero.
    m_iTileWidth = std::max(inner.mWidth, 1);
    m_iTileHeight = std::max(inner.mHeight, 1);

    // An image that divides evenly has no remainder, and its last column or row keeps the inner
    // size.
    TileSize right = inner;
    TileSize bottom = inner;
    const int32_t rightRest = width % m_iTileWidth;
    const int32_t bottomRest = height % m_iTileHeight;
    if (rightRest > 0) {
        right = ChooseTileSize(rightRest, m_iTileHeight, true, flags, limits);
    }
    if (bottomRest > 0) {
        bottom = ChooseTileSize(m_iTileWidth, bottomRest, true, flags, limits);
    }
    // The corner joins the right column's width with the bottom row's height. It goes through the
    // limits again because that pair may break the aspect limit even though each edge size kept
    // it.
    const TileSize corner = ChooseTileSize(right.mWidth, bottom.mHeight, true, flags, limits);

    // Rounds up, so a partial tile counts: width 300 with tiles of 256 gives 2 columns, the second
    // holding 44 pixels in a tile 64 wide if the limits allow it.
    m_iColumns = (width + m_iTileWidth - 1) / m_iTileWidth;
    m_iRows = (height + m_iTileHeight - 1) / m_iTileHeight;
    m_Tiles.assign(static_cast<size_t>(m_iColumns) * static_cast<size_t>(m_iRows),
                   TextureTile{nullptr, m_iTileWidth, m_iTileHeight});
    // An image with a zero side has no tiles, and the last-column and last-row indices below would
    // then be out of range.
    if (!m_Tiles.empty()) {
        for (int32_t row = 0; row < m_iRows; ++row) {
            TextureTile& tile = m_Tiles[static_cast<size_t>(row * m_iColumns + m_iColumns - 1)];
            tile.m_iWidth = right.mWidth;
            tile.m_iHeight = right.mHeight;
        }
        // The order matters: the bottom row overwrites the last entry of the right column, and the
        // corner size then replaces both.
        for (int32_t column = 0; column < m_iColumns; ++column) {
            TextureTile& tile = m_Tiles[static_cast<size_t>((m_iRows - 1) * m_iColumns + column)];
            tile.m_iWidth = bottom.mWidth;
            tile.m_iHeight = bottom.mHeight;
        }
        m_Tiles.back().m_iWidth = corner.mWidth;
        m_Tiles.back().m_iHeight = corner.mHeight;
    }
    // The fractional counts are in inner tiles, so 300 over 256 gives about 1.17 although there
    // are 2 columns.
    m_fTilesAcross = static_cast<float>(width) / static_cast<float>(m_iTileWidth);
    m_fTilesDown = static_cast<float>(height) / static_cast<float>(m_iTileHeight);
}

void TextureSet::Release() {
    // The image size and format code stay as they were; the empty tile list alone makes the next
    // BuildTiles create textures again.
    m_Tiles.clear();
    m_pPalette.reset();
    m_iTextureBytes = 0;
}

bool TextureSet::BuildTiles(MemoryImage& image, D3DInterface& layer) {
    image.DeleteSoftwareCopies();
    image.AnalysePixels();
    // Read after the two calls above, so the choice rests on the table and indices as they leave
    // them. Both are needed, since an index means nothing without its table.
    const bool palettized = image.mColorTable && image.mColorIndices;
    if (image.PixelCount() == 0 || (!image.mPixels && !palettized)) {
        // Nothing to fill the textures from (an empty image, or one whose
        // picture could not be read back): no draw rather than garbage.
        m_iFormatCode = kTextureFormatNone;
        return false;
    }

    int32_t format = kTextureFormatA8R8G8B8;
    std::shared_ptr<Platform::Palette> palette;
    // When the device offers no palettized textures, an indexed image still works: FillTile looks
    // its colours up in the table.
    if (palettized && (gTextureFormatsOffered & kTextureFormatPalettized)) {
        Platform::PaletteEntry entries[256];
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = image.mColorTable[static_cast<size_t>(i)];
            entries[i] = Platform::PaletteEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                                static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24)};
        }
        const uint32_t caps = Platform::DDPCAPS_8BIT | Platform::DDPCAPS_ALLOW256 | Platform::DDPCAPS_ALPHA;
        if (layer.m_pD3D && Platform::Succeeded(layer.m_pD3D->CreatePalette(caps, entries, palette)) && palette) {
            format = kTextureFormatPalettized;
        } else {
            // The format is also withdrawn from the global offer, so later builds do not try a
            // palette again. This image goes on to a direct-colour format below.
            palette.reset();
            gTextureFormatsOffered &= ~kTextureFormatPalettized;
        }
    }
    if (format == kTextureFormatA8R8G8B8 &&
        (((image.mTextureFlags & TextureFlag_16Bit) && (gTextureFormatsOffered & kTextureFormatA4R4G4B4)) ||
         !(gTextureFormatsOffered & kTextureFormatA8R8G8B8))) {
        format = kTextureFormatA4R4G4B4;
    }

    // If only the pixels changed, the existing textures are refilled in place. Any change of size,
    // format or flags could alter the grid, so it is laid out anew.
    const bool create = m_Tiles.empty() || m_iImageWidth != image.mWidth || m_iImageHeight != image.mHeight ||
                        m_iFormatCode != format || m_iTileFlags != image.mTextureFlags;
    if (create) {
        // Release also drops m_pPalette, so the new palette waits in the local variable and is
        // stored only afterwards. The format code is set before the fill because FillTile reads
        // it.
        Release();
        m_iFormatCode = format;
        m_iTileFlags = image.mTextureFlags;
        LayoutTiles(image, CurrentTextureLimits());
    }
    // A refill gives the new palette to the tiles that exist; the previous
    // palette goes with the last tile that held it.
    m_pPalette = std::move(palette);

    const int32_t bytesPerTexel = BytesPerTexel(format);
    int32_t texelBytes = 0;
    size_t index = 0;
    // Stepping by the inner tile size visits exactly m_iColumns x m_iRows positions, which keeps
    // index in step with m_Tiles.
    for (int32_t y = 0; y < image.mHeight; y += m_iTileHeight) {
        for (int32_t x = 0; x < image.mWidth; x += m_iTileWidth, ++index) {
            TextureTile& tile = m_Tiles[index];
            if (create) {
                tile.m_pTexture = layer.MakeTextureSurface(tile.m_iWidth, tile.m_iHeight, format);
                if (!tile.m_pTexture) {
                    // No format chosen above equals kTextureFormatNone, so the next call sees a
                    // mismatch and rebuilds the whole grid, including the tiles not reached here.
                    m_iFormatCode = kTextureFormatNone;
                    return false;
                }
            }
            if (format == kTextureFormatPalettized) {
                tile.m_pTexture->SetPalette(m_pPalette);
            }
            texelBytes += tile.m_iWidth * tile.m_iHeight * bytesPerTexel;
            FillTile(layer, *tile.m_pTexture, image, x, y, tile.m_iWidth, tile.m_iHeight);
        }
    }
    // The 1024 bytes are 256 palette entries of 4 bytes each.
    m_iTextureBytes = texelBytes + (m_pPalette ? 1024 : 0);
    m_iImageWidth = image.mWidth;
    m_iImageHeight = image.mHeight;
    m_iChangeCount = image.mChangeCount;
    m_iFormatCode = format;
    return true;
}

void TextureSet::FillTile(D3DInterface& layer, Platform::Texture& texture, const MemoryImage& image, int32_t x,
                          int32_t y, int32_t tileWidth, int32_t tileHeight) const {
    Platform::SurfaceDesc desc;
    if (layer.CheckError("Lock Texture",
                         texture.Lock(desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_WRITEONLY))) {
        return;
    }
    // An edge tile can be larger than what is left of the image, so the copy stops at whichever
    // ends first.
    const int32_t w = std::min(image.mWidth - x, tileWidth);
    const int32_t h = std::min(image.mHeight - y, tileHeight);
    const uint32_t* pixels = image.mPixels.get();
    const uint32_t* table = image.mColorTable.get();
    const uint8_t* indices = image.mColorIndices.get();
    // Without pixels, the table and indices are present, because BuildTiles refuses an image that
    // has neither source.
    const bool fromPixels = pixels != nullptr && m_iFormatCode != kTextureFormatPalettized;
    auto* base = static_cast<uint8_t*>(desc.surface);
    for (int32_t row = 0; row < h; ++row) {
        // Rows are found through the pitch, which may be larger than the texels of one row.
        uint8_t* out = base + static_cast<ptrdiff_t>(row) * desc.pitch;
        const size_t from = static_cast<size_t>(y + row) * static_cast<size_t>(image.mWidth) + static_cast<size_t>(x);
        auto colorAt = [&](int32_t column) {
            return fromPixels ? pixels[from + static_cast<size_t>(column)] : table[indices[from + static_cast<size_t>(column)]];
        };
        switch (m_iFormatCode) {
            case kTextureFormatA8R8G8B8:
                for (int32_t column = 0; column < w; ++column) {
                    StoreTexel<uint32_t>(out, column, colorAt(column));
                }
                break;
            case kTextureFormatA4R4G4B4:
                for (int32_t column = 0; column < w; ++column) {
                    StoreTexel<uint16_t>(out, column, static_cast<uint16_t>(To4444(colorAt(column))));
                }
                break;
            case kTextureFormatR5G6B5:
                for (int32_t column = 0; column < w; ++column) {
                    StoreTexel<uint16_t>(out, column, static_cast<uint16_t>(To565(colorAt(column))));
                }
                break;
            case kTextureFormatPalettized:
                // The texture holds the indices themselves; the colours come from the palette set
                // on it.
                std::memcpy(out, indices + from, static_cast<size_t>(w));
                break;
            default:
                break;
        }
        // The texel after the last copied one repeats it, so that filtering
        // at the image's edge does not pull in the unused part of the tile.
        if (w < tileWidth && w > 0) {
            const size_t bytes = static_cast<size_t>(BytesPerTexel(m_iFormatCode));
            std::memcpy(out + static_cast<size_t>(w) * bytes, out + static_cast<size_t>(w - 1) * bytes, bytes);
        }
    }
    // Repeats the last row below the image for the same reason. It takes w + 1 texels where the
    // tile has room, so the texel diagonally past the image's corner is filled too.
    if (h < tileHeight && h > 0) {
        std::memcpy(base + static_cast<ptrdiff_t>(h) * desc.pitch, base + static_cast<ptrdiff_t>(h - 1) * desc.pitch,
                    static_cast<size_t>(std::min(w + 1, tileWidth)) * static_cast<size_t>(BytesPerTexel(m_iFormatCode)));
    }
    layer.CheckError("Texture Unlock", texture.Unlock());
}

const TextureTile* TextureSet::TileAt(int32_t x, int32_t y, int32_t& width, int32_t& height, float& uMin,
                                      float& vMin, float& uMax, float& vMax) const {
    // Negative points must be refused before the division, which rounds toward zero and would put
    // -5 in column 0.
    if (x < 0 || y < 0 || m_iTileWidth <= 0 || m_iTileHeight <= 0) {
        return nullptr;
    }
    const int32_t column = x / m_iTileWidth;
    const int32_t row = y / m_iTileHeight;
    if (column >= m_iColumns || row >= m_iRows) {
        return nullptr;
    }
    const TextureTile& tile = m_Tiles[static_cast<size_t>(row * m_iColumns + column)];
    const int32_t localX = x % m_iTileWidth;
    const int32_t localY = y % m_iTileHeight;
    // With tiles of 256 and an edge tile 64 wide, x = 260 and width 40 give localX 4 and right 44.
    // The width stays 40, and u runs from 0.0625 to 0.6875.
    const int32_t right = std::min(tile.m_iWidth, localX + width);
    const int32_t bottom = std::min(tile.m_iHeight, localY + height);
    width = right - localX;
    height = bottom - localY;
    const float tileWidth = static_cast<float>(tile.m_iWidth);
    const float tileHeight = static_cast<float>(tile.m_iHeight);
    // Divides by this tile's own size, not the grid step, because an edge tile's texture may be
    // smaller.
    uMin = static_cast<float>(localX) / tileWidth;
    vMin = static_cast<float>(localY) / tileHeight;
    uMax = static_cast<float>(right) / tileWidth;
    vMax = static_cast<float>(bottom) / tileHeight;
    return &tile;
}

bool TextureSet::ReadBack(D3DInterface& layer, uint32_t* pixels) const {
    uint32_t palette[256] = {};
    if (m_iFormatCode == kTextureFormatPalettized) {
        Platform::PaletteEntry entries[256];
        // The colours come from the device palette, so the image's own table is not needed here.
        if (!m_pPalette || Platform::Failed(m_pPalette->GetEntries(0, 256, entries))) {
            return false;
        }
        for (int i = 0; i < 256; ++i) {
            // Undoes the split made in BuildTiles, where the flags byte carries alpha.
            palette[i] = static_cast<uint32_t>(entries[i].flags) << 24 | static_cast<uint32_t>(entries[i].red) << 16 |
                         static_cast<uint32_t>(entries[i].green) << 8 | entries[i].blue;
        }
    }
    size_t index = 0;
    for (int32_t y = 0; y < m_iImageHeight; y += m_iTileHeight) {
        for (int32_t x = 0; x < m_iImageWidth; x += m_iTileWidth, ++index) {
            const TextureTile& tile = m_Tiles[index];
            if (!tile.m_pTexture) {
                // A failure part way leaves the tiles already copied in `pixels`, so the caller
                // must not use the buffer when the result is false.
                return false;
            }
            Platform::SurfaceDesc desc;
            if (layer.CheckError("Lock Texture",
                                 tile.m_pTexture->Lock(desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY))) {
                return false;
            }
            // Limits the copy to the image, leaving out the repeated edge texels and the unused
            // rest of the tile.
            const int32_t w = std::min(m_iImageWidth - x, tile.m_iWidth);
            const int32_t h = std::min(m_iImageHeight - y, tile.m_iHeight);
            const auto* base = static_cast<const uint8_t*>(desc.surface);
            for (int32_t row = 0; row < h; ++row) {
                const uint8_t* in = base + static_cast<ptrdiff_t>(row) * desc.pitch;
                uint32_t* out = pixels + static_cast<size_t>(y + row) * static_cast<size_t>(m_iImageWidth) +
                                static_cast<size_t>(x);
                for (int32_t column = 0; column < w; ++column) {
                    uint32_t value = 0;
                    switch (m_iFormatCode) {
                        case kTextureFormatA8R8G8B8:
                            std::memcpy(&value, in + static_cast<size_t>(column) * 4, 4);
                            break;
                        case kTextureFormatA4R4G4B4: {
                            uint16_t t;
                            std::memcpy(&t, in + static_cast<size_t>(column) * 2, 2);
                            // Each colour goes back to the top of its byte with the low four bits
                            // zero, so 0x84C gives 0x8040C0.
                            value = 0xff000000u + ((t >> 8 & 0xfu) << 20) + ((t >> 4 & 0xfu) << 12) + ((t & 0xfu) << 4);
                            break;
                        }
                        case kTextureFormatR5G6B5: {
                            uint16_t t;
                            std::memcpy(&t, in + static_cast<size_t>(column) * 2, 2);
                            // The format has no alpha, so the texel comes back opaque. The bits
                            // lost in To565 return as zeros: 0x8218 gives 0xFF8040C0.
                            value = 0xff000000u + ((t >> 11 & 0x1fu) << 19) + ((t >> 5 & 0x3fu) << 10) + ((t & 0x1fu) << 3);
                            break;
                        }
                        case kTextureFormatPalettized:
                            value = palette[in[column]];
                            break;
                        default:
                            break;
                    }
                    out[column] = value;
                }
            }
            layer.CheckError("Texture Unlock", tile.m_pTexture->Unlock());
        }
    }
    return true;
}

}  // namespace Glim
