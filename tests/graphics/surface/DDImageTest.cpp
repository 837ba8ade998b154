// The surface image: surfaces made from pixels, colour keys, nested locks,
// read-back, and the overrides that keep the picture in one place.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "graphics/ImageTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

namespace DDImageCases {

using Glim::DDImage;
using Platform::DisplayCall;

class TestDisplayHost : public Glim::DDInterfaceHost {
public:
    Glim::DDAppSettings GetDisplaySettings() override { return mSettings; }
    void SetVSyncPacingBroken() override {}
    Glim::ImageHost* GetImageHost() override { return &mImages; }

    Glim::DDAppSettings mSettings;
    GraphicsTest::FakeHost mImages;
};

// A windowed display whose screen has the given format.
class WindowedDisplay {
public:
    explicit WindowedDisplay(const Platform::PixelFormat& format) {
        mDriver->SetDesktopSize(Platform::Size{96, 64});
        mDriver->SetDesktopFormat(format);
        mWindows->SetDesktopSize(Platform::Size{96, 64});
        mHost.mSettings.m_iWidth = mHost.mSettings.m_iWindowWidth = 32;
        mHost.mSettings.m_iHeight = mHost.mSettings.m_iWindowHeight = 24;
        Platform::WindowDesc desc;
        desc.clientWidth = 32;
        desc.clientHeight = 24;
        mWindow = mWindows->CreateWindow(desc);
        mDisplay = std::make_unique<Glim::DDInterface>(&mHost, mDriver.get());
        mInitResult = mDisplay->Init(mWindow.get(), true);
    }

    std::unique_ptr<DDImage> MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<DDImage>(mDisplay.get());
        image->CopyPixelsFrom(pixels.data(), width, height, true);
        return image;
    }

    std::shared_ptr<Platform::Surface> MakePlainSurface(uint32_t width, uint32_t height) {
        Platform::SurfaceDesc desc;
        desc.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT;
        desc.caps = Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_SYSTEMMEMORY;
        desc.width = width;
        desc.height = height;
        std::shared_ptr<Platform::Surface> surface;
        EXPECT_EQ(mDisplay->CreateSurface(desc, surface), Platform::DD_OK);
        return surface;
    }

    Platform::ScopedFakeClock mClock;
    Platform::ScopedTraceCapture mTrace;  // keeps the set-up traces out of the test output
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDriver = Platform::MemoryDisplayDriver::Create();
    TestDisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<Glim::DDInterface> mDisplay;
    int mInitResult = -1;
};

// The raw surface value of a colour, as the platform itself converts it.
uint32_t RawOf(const Platform::PixelFormat& format, uint32_t argb) {
    uint8_t bytes[4] = {};
    Platform::WriteArgbPixel(format, bytes, argb);
    uint32_t value = 0;
    std::memcpy(&value, bytes, format.BytesPerPixel());
    return value;
}

uint32_t RawAt(const Platform::SurfaceDesc& desc, uint32_t x, uint32_t y) {
    const auto* pixel = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch +
                        static_cast<size_t>(x) * desc.pixelFormat.BytesPerPixel();
    uint32_t value = 0;
    std::memcpy(&value, pixel, desc.pixelFormat.BytesPerPixel());
    return value;
}

// Raw values of a whole surface, row after row.
std::vector<uint32_t> RawPixels(Platform::Surface& surface) {
    Platform::SurfaceDesc desc;
    EXPECT_EQ(surface.Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
    std::vector<uint32_t> raw;
    for (uint32_t y = 0; y < desc.height; ++y) {
        for (uint32_t x = 0; x < desc.width; ++x) {
            raw.push_back(RawAt(desc, x, y));
        }
    }
    surface.Unlock();
    return raw;
}

struct FormatCase {
    const char* name;
    Platform::PixelFormat format;
    uint32_t keptBits;  // what survives a trip through the surface
};

void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.name;
}

class DDImageFormat : public ::testing::TestWithParam<FormatCase> {};

// A surface image without transparency gets no key; its surface holds the
// top bits of each channel, and reading it back (once the surface is the only
// copy) gives those bits with the low bits zero and alpha 255.
TEST_P(DDImageFormat, OpaqueImageRoundTrip) {
    const FormatCase& param = GetParam();
    WindowedDisplay display(param.format);
    ASSERT_EQ(display.mInitResult, 0);
    const std::vector<uint32_t> pixels = {0xFFFFFFFF, 0xFF123456, 0xFF808080, 0xFF0000FF,
                                          0xFFFF0000, 0xFF00FF00, 0xFF010203, 0xFFFEFDFC};
    auto image = display.MakeImage(4, 2, pixels);
    ASSERT_TRUE(image->CreateSurface());
    ASSERT_NE(image->mPixels, nullptr);  // the memory pixels remain

    Platform::ColorKey key;
    EXPECT_EQ(image->m_pSurface->GetColorKey(Platform::DDCKEY_SRCBLT, key), Platform::DDERR_NOCOLORKEY);
    const std::vector<uint32_t> raw = RawPixels(*image->m_pSurface);
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(raw[i], RawOf(param.format, pixels[i])) << std::hex << pixels[i];
    }

    image->DeletePixelCopies();
    const std::vector<uint32_t> back = GraphicsTest::PixelsOf(*image);
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(back[i], (pixels[i] & param.keptBits) | 0xFF000000u) << std::hex << pixels[i];
    }
    EXPECT_NE(image->m_pSurface, nullptr);
}

// Transparent pixels are written as the key, and the key is a value that no
// visible pixel has, so a keyed blit leaves exactly the transparent places.
TEST_P(DDImageFormat, ColourKeyLeavesOnlyTransparentPixelsOut) {
    const FormatCase& param = GetParam();
    WindowedDisplay display(param.format);
    ASSERT_EQ(display.mInitResult, 0);
    struct Picture {
        const char* name;
        std::vector<uint32_t> pixels;
        bool keyIsFirstTransparentColour;
    };
    const Picture pictures[] = {
        {"first transparent colour is free", {0x00123456, 0xFF000000, 0xFFFFFFFF, 0x00000000}, true},
        {"transparent black beside opaque black", {0x00000000, 0xFF000000, 0xFFFFFFFF, 0xFF000001}, false},
    };
    const uint32_t marker = 0xFF00FF00;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        auto image = display.MakeImage(2, 2, picture.pixels);
        ASSERT_TRUE(image->mHasTransparency);
        ASSERT_TRUE(image->CreateSurface());
        Platform::ColorKey key;
        ASSERT_EQ(image->m_pSurface->GetColorKey(Platform::DDCKEY_SRCBLT, key), Platform::DD_OK);
        EXPECT_EQ(key.low, key.high);
        if (picture.keyIsFirstTransparentColour) {
            EXPECT_EQ(key.low, RawOf(param.format, picture.pixels[0]));
        }
        const std::vector<uint32_t> raw = RawPixels(*image->m_pSurface);
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            const bool transparent = (picture.pixels[i] >> 24) == 0;
            EXPECT_EQ(raw[i], transparent ? key.low : RawOf(param.format, picture.pixels[i])) << i;
            if (!transparent) {
                EXPECT_NE(raw[i], key.low) << i;
            }
        }

        auto dest = display.MakePlainSurface(2, 2);
        Platform::BltFx fill;
        fill.fillColor = RawOf(param.format, marker);
        ASSERT_EQ(dest->Blt(nullptr, nullptr, nullptr, Platform::DDBLT_COLORFILL | Platform::DDBLT_WAIT, &fill),
                  Platform::DD_OK);
        ASSERT_EQ(dest->Blt(nullptr, image->m_pSurface.get(), nullptr, Platform::DDBLT_KEYSRC | Platform::DDBLT_WAIT,
                            nullptr),
                  Platform::DD_OK);
        const std::vector<uint32_t> blitted = RawPixels(*dest);
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            const bool transparent = (picture.pixels[i] >> 24) == 0;
            EXPECT_EQ(blitted[i], RawOf(param.format, transparent ? marker : picture.pixels[i])) << i;
        }

        // Surface only: transparent places come back as the opaque key colour.
        image->DeletePixelCopies();
        const std::vector<uint32_t> back = GraphicsTest::PixelsOf(*image);
        if (picture.keyIsFirstTransparentColour) {
            EXPECT_EQ(back[0], (picture.pixels[0] & param.keptBits) | 0xFF000000u);
        }
        EXPECT_EQ(back[1], (picture.pixels[1] & param.keptBits) | 0xFF000000u);
    }
}

// Moving between video and system memory reads the picture back and makes
// the next surface in the other memory; the same value changes nothing.
TEST_P(DDImageFormat, SetVideoMemoryKeepsThePicture) {
    const FormatCase& param = GetParam();
    WindowedDisplay display(param.format);
    ASSERT_EQ(display.mInitResult, 0);
    const std::vector<uint32_t> pixels = {0xFF102030, 0xFFF0E0D0, 0xFF000000, 0xFFFFFFFF};
    auto image = display.MakeImage(2, 2, pixels);
    ASSERT_TRUE(image->EnsureSurface());
    const Platform::Surface* first = image->m_pSurface.get();
    image->SetVideoMemory(false);
    EXPECT_EQ(image->m_pSurface.get(), first);

    image->DeletePixelCopies();
    image->SetVideoMemory(true);
    EXPECT_EQ(image->m_pSurface, nullptr);
    ASSERT_NE(image->GetSurface(), nullptr);
    uint32_t caps = 0;
    ASSERT_EQ(image->m_pSurface->GetCaps(caps), Platform::DD_OK);
    EXPECT_NE(caps & Platform::DDSCAPS_VIDEOMEMORY, 0u);
    image->DeletePixelCopies();
    const std::vector<uint32_t> back = GraphicsTest::PixelsOf(*image);
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(back[i], (pixels[i] & param.keptBits) | 0xFF000000u);
    }
}

INSTANTIATE_TEST_SUITE_P(DDFormats, DDImageFormat,
                         ::testing::Values(FormatCase{"XRGB", Platform::PixelFormatXrgb8888, 0xFFFFFFFF},
                                           FormatCase{"XBGR", Platform::PixelFormatXbgr8888, 0xFFFFFFFF},
                                           FormatCase{"RGB565", Platform::PixelFormatRgb565, 0xFFF8FCF8},
                                           FormatCase{"RGB555", Platform::PixelFormatRgb555, 0xFFF8F8F8}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// A picture with a transparent pixel and all 65,536 colours of 5-6-5 leaves no
// 16-bit value free for the key: such an image stays in memory and is drawn
// from there, instead of getting a key that makes one of its colours vanish.
// In 5-5-5 the same colours collapse to 32,768 values and a key is found.
TEST(DDImageColourKey, EverySixteenBitColourUsedStaysInMemory) {
    std::vector<uint32_t> pixels(256 * 257, 0xFF000000);
    pixels[0] = 0x00000000;
    for (uint32_t value = 0; value < 65536; ++value) {
        pixels[value + 1] = 0xFF000000u | ((value >> 11) << 19) | (((value >> 5) & 63) << 10) | ((value & 31) << 3);
    }
    struct Case {
        const char* name;
        Platform::PixelFormat format;
        bool surface;
    };
    const Case cases[] = {{"565", Platform::PixelFormatRgb565, false}, {"555", Platform::PixelFormatRgb555, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowedDisplay display(c.format);
        ASSERT_EQ(display.mInitResult, 0);
        auto image = display.MakeImage(256, 257, pixels);
        EXPECT_EQ(image->CreateSurface(), c.surface);
        if (!c.surface) {
            EXPECT_FALSE(image->EnsureSurface());
            EXPECT_EQ(image->GetSurface(), nullptr);
            EXPECT_FALSE(image->LockSurface());
            EXPECT_EQ(GraphicsTest::PixelsOf(*image), pixels);
            // A changed picture may have a free key again.
            const std::vector<uint32_t> few = {0x00000000, 0xFF000000, 0xFFFFFFFF, 0xFF808080};
            image->CopyPixelsFrom(few.data(), 2, 2, true);
            EXPECT_TRUE(image->CreateSurface());
            continue;
        }
        Platform::ColorKey key;
        ASSERT_EQ(image->m_pSurface->GetColorKey(Platform::DDCKEY_SRCBLT, key), Platform::DD_OK);
        EXPECT_EQ(key.low, 0xFFE0u);  // above every 15-bit value
        EXPECT_EQ(RawPixels(*image->m_pSurface)[0], 0xFFE0u);
    }
}

TEST(DDImageSurface, TranslucentImageNeverGetsASurface) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    auto image = display.MakeImage(2, 1, {0xFF000000, 0x80FFFFFF});
    EXPECT_FALSE(image->CreateSurface());
    EXPECT_FALSE(image->LockSurface());
    EXPECT_EQ(image->GetSurface(), nullptr);
    EXPECT_EQ(image->m_iLockDepth, 0);
}

TEST(DDImageSurface, NestedLocksLockTheSurfaceOnce) {
    WindowedDisplay display(Platform::PixelFormatRgb565);
    auto image = display.MakeImage(2, 1, {0xFF000000, 0xFFFFFFFF});
    ASSERT_TRUE(image->EnsureSurface());
    const uint32_t locks = display.mDriver->CallCount(DisplayCall::Lock);
    const uint32_t unlocks = display.mDriver->CallCount(DisplayCall::Unlock);

    ASSERT_TRUE(image->LockSurface());
    void* bits = image->m_SurfaceDesc.surface;
    ASSERT_TRUE(image->LockSurface());
    EXPECT_EQ(image->m_iLockDepth, 2);
    EXPECT_EQ(image->m_SurfaceDesc.surface, bits);
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(display.mDriver->CallCount(DisplayCall::Unlock), unlocks);
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(image->m_iLockDepth, 0);
    EXPECT_EQ(display.mDriver->CallCount(DisplayCall::Lock) - locks, 1u);
    EXPECT_EQ(display.mDriver->CallCount(DisplayCall::Unlock) - unlocks, 1u);

    // A lock that fails is not counted.
    display.mDriver->SetFailure(DisplayCall::Lock, Platform::DDERR_SURFACELOST);
    EXPECT_FALSE(image->LockSurface());
    EXPECT_EQ(image->m_iLockDepth, 0);
}

// The picture is in the pixels or on the surface or both: purging keeps it on
// the surface, a pixel change drops the surface unread, and releasing a
// surface that holds the only copy reads it back first.
TEST(DDImageSurface, PictureStaysInOnePlaceAtLeast) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    const std::vector<uint32_t> first = {0xFF112233, 0xFF445566};
    const std::vector<uint32_t> second = {0xFFABCDEF, 0xFF010101};
    auto image = display.MakeImage(2, 1, first);

    ASSERT_TRUE(image->EnsureSurface());
    image->PurgeBits();
    EXPECT_EQ(image->mPixels, nullptr);
    ASSERT_NE(image->m_pSurface, nullptr);
    EXPECT_EQ(GraphicsTest::PixelsOf(*image), first);

    std::weak_ptr<Platform::Surface> old = image->m_pSurface;
    image->CopyPixelsFrom(second.data(), 2, 1, true);
    EXPECT_TRUE(old.expired());
    ASSERT_NE(image->GetSurface(), nullptr);
    EXPECT_EQ(RawPixels(*image->m_pSurface), (std::vector<uint32_t>{0xABCDEF, 0x010101}));

    image->DeletePixelCopies();
    image->ReleaseSurface();
    EXPECT_EQ(image->m_pSurface, nullptr);
    ASSERT_NE(image->mPixels, nullptr);
    EXPECT_EQ(GraphicsTest::PixelsOf(*image), second);
}

// The screen image holds the display's draw surface: purging and dropping
// copies leave it alone, and software access stops while the display draws
// there with the 3-D device.
TEST(DDImageSurface, AttachedScreenImage) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    ASSERT_EQ(display.mInitResult, 0);
    DDImage& screen = *display.mDisplay->m_pScreenImage;
    EXPECT_EQ(screen.GetWidth(), 32);
    EXPECT_EQ(screen.GetHeight(), 24);
    screen.PurgeBits();
    screen.DeleteExtraCopies();
    screen.DeleteNativeCopy();
    EXPECT_EQ(screen.m_pSurface, display.mDisplay->m_pDrawSurface);
    EXPECT_FALSE(screen.mPurgePixels);

    display.mDisplay->m_bIs3D = true;
    EXPECT_FALSE(screen.LockSurface());
    EXPECT_FALSE(screen.UnlockSurface());
    display.mDisplay->m_bIs3D = false;
    EXPECT_TRUE(screen.LockSurface());
    EXPECT_TRUE(screen.UnlockSurface());

    DDImage other(display.mDisplay.get());
    display.mDriver->SetFailure(DisplayCall::GetSurfaceDesc, Platform::DDERR_SURFACELOST);
    EXPECT_EQ(other.AttachSurface(display.MakePlainSurface(5, 7)), Platform::DDERR_SURFACELOST);
    display.mDriver->ClearFailures();
    EXPECT_EQ(other.AttachSurface(display.MakePlainSurface(5, 7)), Platform::DD_OK);
    EXPECT_EQ(other.GetWidth(), 5);
    EXPECT_EQ(other.GetHeight(), 7);
    EXPECT_FALSE(other.m_bLockDisabled);
}

TEST(DDImageSurface, RegistersWithDisplayAndHost) {
    WindowedDisplay display(Platform::PixelFormatXrgb8888);
    const size_t displayImages = display.mDisplay->m_SurfaceImages.size();
    const size_t hostImages = display.mHost.mImages.mImages.size();
    auto image = std::make_unique<DDImage>(display.mDisplay.get());
    EXPECT_EQ(display.mDisplay->m_SurfaceImages.count(image.get()), 1u);
    EXPECT_EQ(display.mHost.mImages.mImages.size(), hostImages + 1);
    image.reset();
    EXPECT_EQ(display.mDisplay->m_SurfaceImages.size(), displayImages);
    EXPECT_EQ(display.mHost.mImages.mImages.size(), hostImages);

    // An image that outlives its display keeps working in memory.
    auto survivor = display.MakeImage(1, 1, {0xFF808080});
    display.mDisplay.reset();
    EXPECT_EQ(survivor->m_pDDInterface, nullptr);
    EXPECT_FALSE(survivor->CreateSurface());
    EXPECT_EQ(GraphicsTest::PixelsOf(*survivor), (std::vector<uint32_t>{0xFF808080}));
}

}  // namespace
