// The textures of images on the 3-D layer: formats, refills, read-back,
// the repeated edge texels, and what happens when a texture cannot be made.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "D3DTestSupport.h"
#include "support/TempFolder.h"
#include "graphics/device3d/TextureSet.h"
#include "platform/system/Registry.h"
#include "storage/Common.h"

namespace D3DTextureCases {

using Glim::TextureSet;

const TextureSet& SetOf(const Glim::MemoryImage& image) {
    return *static_cast<const TextureSet*>(image.mTextureData);
}

// Refilling a palettized image whose tiles stay as they are gives the tiles
// the new palette and lets the old one go.
TEST(D3DTexture, PalettizedRefillGivesTheTilesTheNewPalette) {
    D3DTest::Rig rig(16, 16);
    ASSERT_EQ(rig.mInitResult, 0);
    auto image = rig.MakeFilled(8, 8, 0xffff0000u);
    ASSERT_TRUE(image->MakePalettized());
    rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 8, 8), Glim::Color::White(), 0, false);
    EXPECT_EQ(rig.DrawSurfacePixels()[0], 0xffff0000u);
    ASSERT_EQ(SetOf(*image).m_iFormatCode, Glim::kTextureFormatPalettized);
    const std::shared_ptr<Platform::Texture> tile = SetOf(*image).m_Tiles[0].m_pTexture;
    const std::weak_ptr<Platform::Palette> oldPalette = SetOf(*image).m_pPalette;

    const std::vector<uint32_t> blue(64, 0xff0000ffu);
    image->CopyPixelsFrom(blue.data(), 8, 8, true);
    ASSERT_TRUE(image->MakePalettized());
    rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 8, 8), Glim::Color::White(), 0, false);
    EXPECT_EQ(rig.DrawSurfacePixels()[0], 0xff0000ffu);

    const TextureSet& set = SetOf(*image);
    EXPECT_EQ(set.m_Tiles[0].m_pTexture, tile) << "refilled, not made again";
    EXPECT_EQ(tile->GetPalette(), set.m_pPalette);
    EXPECT_TRUE(oldPalette.expired());
    EXPECT_EQ(set.m_iTextureBytes, 8 * 8 + 1024);
}

// An image whose picture cannot be read gets no textures and draws nothing;
// once it can be read it draws.
TEST(D3DTexture, ImageWithoutPixelsIsSkipped) {
    D3DTest::Rig rig(16, 16);
    ASSERT_EQ(rig.mInitResult, 0);
    Platform::SurfaceDesc desc;
    desc.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT;
    desc.caps = Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_SYSTEMMEMORY;
    desc.width = 4;
    desc.height = 4;
    std::shared_ptr<Platform::Surface> surface;
    ASSERT_EQ(rig.mDisplay->CreateSurface(desc, surface), Platform::DD_OK);
    Platform::BltFx fill;
    fill.fillColor = 0x00ff00;
    ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, Platform::DDBLT_COLORFILL | Platform::DDBLT_WAIT, &fill),
              Platform::DD_OK);
    Glim::DDImage image(rig.mDisplay.get());
    image.AttachSurface(surface);
    image.m_bLockDisabled = true;  // the surface holds the only picture and may not be read

    const std::vector<uint32_t> before = rig.DrawSurfacePixels();
    rig.Layer().DrawImage(&image, 2, 2, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
    EXPECT_EQ(rig.DrawSurfacePixels(), before);
    EXPECT_EQ(SetOf(image).m_iFormatCode, Glim::kTextureFormatNone);
    EXPECT_TRUE(rig.Layer().GetErrorText().empty());

    image.m_bLockDisabled = false;
    rig.Layer().DrawImage(&image, 2, 2, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
    EXPECT_EQ(rig.DrawSurfacePixels()[2 * 16 + 2], 0xff00ff00u);
}

// Reading the textures back gives the picture in the texture's precision:
// A4R4G4B4 comes back opaque with four bits a channel.
TEST(D3DTexture, ReadBackPerFormat) {
    struct Case {
        const char* mName;
        uint32_t mFlags;
        bool mPalettize;
        int32_t mFormat;
        uint32_t mPixel;
        uint32_t mReadBack;
    };
    const Case cases[] = {
        {"A8R8G8B8", 0, false, Glim::kTextureFormatA8R8G8B8, 0x80123456u, 0x80123456u},
        {"A4R4G4B4", Glim::TextureFlag_16Bit, false, Glim::kTextureFormatA4R4G4B4, 0x80123456u, 0xff103050u},
        {"palettized", 0, true, Glim::kTextureFormatPalettized, 0x80123456u, 0x80123456u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        D3DTest::Rig rig(16, 16, false);
        ASSERT_EQ(rig.mInitResult, 0);
        auto image = rig.MakeFilled(5, 3, c.mPixel);
        image->mTextureFlags = c.mFlags;
        if (c.mPalettize) {
            ASSERT_TRUE(image->MakePalettized());
        }
        image->PurgeBits();  // the textures will stand in for the pixels
        ASSERT_TRUE(rig.Layer().PrepareTexture(image.get()));
        EXPECT_EQ(SetOf(*image).m_iFormatCode, c.mFormat);
        EXPECT_EQ(image->mPixels, nullptr);
        EXPECT_EQ(image->mColorIndices, nullptr);
        const uint32_t* pixels = image->GetPixels();
        ASSERT_NE(pixels, nullptr);
        for (size_t i = 0; i < 15; ++i) {
            EXPECT_EQ(pixels[i], c.mReadBack) << i;
        }
    }
}

// A tile larger than its part of the image repeats the last column and the
// last row once, so that filtering at the edge stays within the picture.
TEST(D3DTexture, EdgeTexelsAreRepeatedOnce) {
    D3DTest::Rig rig(16, 16, false);
    ASSERT_EQ(rig.mInitResult, 0);
    std::vector<uint32_t> pixels(5 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = 0xff000000u | static_cast<uint32_t>(i + 1);
    }
    auto image = rig.MakeImage(5, 3, pixels);
    ASSERT_TRUE(rig.Layer().PrepareTexture(image.get()));
    const Glim::TextureTile& tile = SetOf(*image).m_Tiles[0];
    ASSERT_EQ(tile.m_iWidth, 8);
    ASSERT_EQ(tile.m_iHeight, 4);
    Platform::SurfaceDesc desc;
    ASSERT_EQ(tile.m_pTexture->Lock(desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY), Platform::D3D_OK);
    auto texel = [&](int x, int y) {
        uint32_t value;
        std::memcpy(&value, static_cast<const uint8_t*>(desc.surface) + y * desc.pitch + x * 4, 4);
        return value;
    };
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(texel(5, y), pixels[static_cast<size_t>(y) * 5 + 4]);
        EXPECT_EQ(texel(6, y), 0u);
    }
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(texel(x, 3), texel(x, 2));
    }
    EXPECT_EQ(texel(6, 3), 0u);
    tile.m_pTexture->Unlock();
}

// Failing Direct3D calls record their text (and, under an application key,
// the registry value Test3D\RuntimeError); the next present turns 3-D off.
TEST(D3DTexture, FailedCallsRecordTheirText) {
    TestSupport::TempFolder folder;
    auto registry = Platform::Registry::Open(folder.String() + "/registry.txt");
    struct Case {
        const char* mName;
        std::string mKey;
        bool mWritten;
    };
    const Case cases[] = {{"no application key", "", false}, {"application key", "Lanternfold\\Game\\", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        D3DTest::Rig rig(16, 16);
        ASSERT_EQ(rig.mInitResult, 0);
        rig.Layer().SetApplicationLinks(Glim::D3DApplicationLinks{registry.get(), c.mKey, nullptr});
        EXPECT_FALSE(rig.Layer().CheckError("Anything", Platform::D3D_OK));
        EXPECT_FALSE(rig.Layer().CheckError("Anything", Platform::S_FALSE));
        EXPECT_TRUE(rig.Layer().GetErrorText().empty());

        auto image = rig.MakeFilled(4, 4, 0xffffffffu);
        rig.mDriver->SetFailure(Platform::Direct3DCall::DrawPrimitive, Platform::DDERR_SURFACELOST, 1);
        rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
        const std::string text = "DrawPrimitive (Tri) 1: " + Glim::DirectXErrorName(Platform::DDERR_SURFACELOST);
        EXPECT_EQ(rig.Layer().GetErrorText(), text);
        const auto stored = registry->ReadString(Platform::RegistryRoot::CurrentUser,
                                                 "SOFTWARE\\Lanternfold\\Game\\Test3D", "RuntimeError");
        EXPECT_EQ(stored.has_value(), c.mWritten);

        EXPECT_FALSE(rig.mDisplay->Redraw(nullptr));
        EXPECT_FALSE(rig.mDisplay->m_bIs3D);
    }
}

// A texture that cannot be made leaves the image without textures and the
// draw undone, recording no error.
TEST(D3DTexture, FailedTextureCreationSkipsTheDraw) {
    D3DTest::Rig rig(16, 16);
    ASSERT_EQ(rig.mInitResult, 0);
    auto image = rig.MakeFilled(4, 4, 0xffffffffu);
    rig.mDriver->SetFailure(Platform::Direct3DCall::CreateTexture, Platform::DDERR_OUTOFMEMORY, 1);
    const std::vector<uint32_t> before = rig.DrawSurfacePixels();
    rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
    EXPECT_EQ(rig.DrawSurfacePixels(), before);
    EXPECT_TRUE(rig.Layer().GetErrorText().empty());
    // The next draw tries again.
    rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
    EXPECT_EQ(rig.DrawSurfacePixels()[0], 0xffffffffu);
}

}  // namespace
