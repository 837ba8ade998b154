#pragma once

// Helpers of the surface drawing tests: a windowed display on the test
// display backend in a chosen pixel format, surface images made from pixel
// lists, and raw access to their surfaces.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/ImageTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

namespace SurfaceTest {

struct Format {
    const char* mName;
    Platform::PixelFormat mFormat;
};

inline void PrintTo(const Format& format, std::ostream* out) {
    *out << format.mName;
}

// The layouts the surface routines tell apart: the two fast 16-bit ones,
// 5-6-5 in the other order (fast by its green mask but not in the usual
// order), a 16-bit layout of neither kind, and 32-bit in both orders.
inline constexpr Platform::PixelFormat kRgb444{Platform::DDPF_RGB, 16, 0x0F00, 0x00F0, 0x000F, 0};
inline constexpr Platform::PixelFormat kBgr565{Platform::DDPF_RGB, 16, 0x001F, 0x07E0, 0xF800, 0};

inline const Format kXrgb{"Xrgb8888", Platform::PixelFormatXrgb8888};
inline const Format kXbgr{"Xbgr8888", Platform::PixelFormatXbgr8888};
inline const Format k565{"Rgb565", Platform::PixelFormatRgb565};
inline const Format k555{"Rgb555", Platform::PixelFormatRgb555};
inline const Format k444{"Rgb444", kRgb444};
inline const Format kBgr{"Bgr565", kBgr565};

// The order of every per-format column of the golden tables.
inline const Format kFormats[] = {kXrgb, kXbgr, k565, k555, k444, kBgr};
inline constexpr size_t kFormatCount = std::size(kFormats);
using PerFormat = uint32_t[kFormatCount];

// Names the instances of a test over format indices.
inline std::string FormatName(const testing::TestParamInfo<size_t>& info) {
    return kFormats[info.param].mName;
}

class DisplayHost : public Glim::DDInterfaceHost {
public:
    Glim::DDAppSettings GetDisplaySettings() override { return mSettings; }
    void SetVSyncPacingBroken() override {}
    Glim::ImageHost* GetImageHost() override { return &mImages; }

    Glim::DDAppSettings mSettings;
    GraphicsTest::FakeHost mImages;
};

// A windowed display of width x height whose screen has the given format.
class WindowedDisplay {
public:
    explicit WindowedDisplay(const Platform::PixelFormat& format, int32_t width = 32, int32_t height = 24) {
        mDriver->SetDesktopSize(Platform::Size{160, 120});
        mDriver->SetDesktopFormat(format);
        mWindows->SetDesktopSize(Platform::Size{160, 120});
        mWindows->SetWorkArea(Platform::Rect{0, 0, 160, 120});
        mHost.mSettings.m_iWidth = mHost.mSettings.m_iWindowWidth = width;
        mHost.mSettings.m_iHeight = mHost.mSettings.m_iWindowHeight = height;
        Platform::WindowDesc desc;
        desc.clientWidth = width;
        desc.clientHeight = height;
        desc.kind = Platform::WindowKind::Framed;
        desc.position = Platform::Point{10, 10};
        desc.visible = true;  // presents show only in a visible window
        mWindow = mWindows->CreateWindow(desc);
        mDisplay = std::make_unique<Glim::DDInterface>(&mHost, mDriver.get());
        mInitResult = mDisplay->Init(mWindow.get(), true);
        EXPECT_EQ(mInitResult, 0);
    }

    // A surface image of the pixels; opaque and keyed pictures get their surface.
    std::unique_ptr<Glim::DDImage> MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<Glim::DDImage>(mDisplay.get());
        image->CopyPixelsFrom(pixels.data(), width, height, true);
        return image;
    }

    // An opaque surface image of one raw surface value everywhere, held by
    // its surface alone.
    std::unique_ptr<Glim::DDImage> MakeTarget(int32_t width, int32_t height, uint32_t raw) {
        auto image = MakeImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFF000000u));
        EXPECT_TRUE(image->CreateSurface());
        image->DeletePixelCopies();
        FillRaw(*image, raw);
        return image;
    }

    Platform::ScopedFakeClock mClock;
    Platform::ScopedTraceCapture mTrace;  // keeps the set-up traces out of the test output
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDriver = Platform::MemoryDisplayDriver::Create();
    DisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<Glim::DDInterface> mDisplay;
    int mInitResult = -1;

    static void FillRaw(Glim::DDImage& image, uint32_t raw) {
        Platform::SurfaceDesc desc;
        ASSERT_EQ(image.m_pSurface->Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
        const uint32_t bytes = desc.pixelFormat.BytesPerPixel();
        for (uint32_t y = 0; y < desc.height; ++y) {
            for (uint32_t x = 0; x < desc.width; ++x) {
                std::memcpy(static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch + x * bytes, &raw,
                            bytes);
            }
        }
        image.m_pSurface->Unlock();
    }
};

// Raw values of a surface, row after row.
inline std::vector<uint32_t> RawPixels(Platform::Surface& surface) {
    Platform::SurfaceDesc desc;
    EXPECT_EQ(surface.Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
    std::vector<uint32_t> raw;
    const uint32_t bytes = desc.pixelFormat.BytesPerPixel();
    for (uint32_t y = 0; y < desc.height; ++y) {
        for (uint32_t x = 0; x < desc.width; ++x) {
            uint32_t value = 0;
            std::memcpy(&value,
                        static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch + x * bytes,
                        bytes);
            raw.push_back(value);
        }
    }
    surface.Unlock();
    return raw;
}

inline std::vector<uint32_t> RawPixels(Glim::DDImage& image) {
    if (!image.m_pSurface) {
        ADD_FAILURE() << "the image has no surface";
        return {};
    }
    return RawPixels(*image.m_pSurface);
}

// The raw surface value of a colour, as the platform converts it (the top
// bits of each channel).
inline uint32_t RawOf(const Platform::PixelFormat& format, uint32_t argb) {
    uint8_t bytes[4] = {};
    Platform::WriteArgbPixel(format, bytes, argb);
    uint32_t value = 0;
    std::memcpy(&value, bytes, format.BytesPerPixel());
    return value;
}

// Expects every raw value of the image to be `rest` except where `expected` says otherwise.
inline void ExpectRaw(Glim::DDImage& image, const std::vector<std::pair<std::pair<int, int>, uint32_t>>& expected,
                      uint32_t rest) {
    const std::vector<uint32_t> raw = RawPixels(image);
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            uint32_t want = rest;
            for (const auto& [at, value] : expected) {
                if (at.first == x && at.second == y) {
                    want = value;
                }
            }
            EXPECT_EQ(raw[static_cast<size_t>(y) * image.mWidth + x], want)
                << std::hex << "at (" << x << ", " << y << ")";
        }
    }
}

}  // namespace SurfaceTest
