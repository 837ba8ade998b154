/*
 * Puts a display, its window and a D3DInterface together on in-memory drivers and a fake clock, so
 * tests can draw and look at the result without hardware. The Rig constructor does the wiring and
 * runs Init; a test first checks that mInitResult is 0, then draws through Layer() and reads the
 * picture with DrawSurfacePixels(). Images made by a Rig point to its LayerHost, which passes
 * texture removal and read-back on to the layer, so they must go before the Rig does.
 */
#pragma once

// A windowed display drawing through the 3-D layer on a test Direct3D driver
// (recording or drawing), and an image host that routes texture requests to
// that layer, for the tests of the 3-D layer and the capability test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/device3d/D3DInterface.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/memory/ImageHost.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/device3d/Direct3D.h"
#include "platform/display/Display.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

namespace D3DTest {

// Images registered here get their textures from the layer and lose them
// when they go.
class LayerHost : public Glim::ImageHost {
public:
    void AddImage(Glim::MemoryImage*) override {}
    // The pointer is null until Rig has built the layer; an image going before that has no
    // textures to lose.
    void RemoveImage(Glim::MemoryImage* image) override {
        if (mLayer != nullptr) {
            mLayer->RemoveImage(image);
        }
    }
    Glim::NativeDisplay* GetDisplay() override { return mDisplay; }
    bool Is3DEnabled() override { return true; }
    // For the layer, dropping an image's texture and dropping the image are the same step.
    void RemoveTexture(Glim::MemoryImage* image) override { RemoveImage(image); }
    // This is how an image whose own pixels were purged gets them back. False means that there was
    // no layer or that it could not deliver them.
    bool ReadTexturePixels(Glim::MemoryImage* image, uint32_t* pixels) override {
        return mLayer != nullptr && mLayer->ReadTexturesBack(image, pixels);
    }
    void RequestSharedImagePurge() override {}

    // Neither pointer owns its object; both lead into the DDInterface held by Rig.
    Glim::D3DLayer* mLayer = nullptr;
    Glim::NativeDisplay* mDisplay = nullptr;
};

class DisplayHost : public Glim::DDInterfaceHost {
public:
    // Returns a copy, so a change to mSettings reaches the display only when it asks again. Rig
    // therefore fills the settings in before Init.
    Glim::DDAppSettings GetDisplaySettings() override { return mSettings; }
    void SetVSyncPacingBroken() override {}
    Glim::ImageHost* GetImageHost() override { return &mImages; }

    Glim::DDAppSettings mSettings;
    LayerHost mImages;
};

// A windowed display of `width` x `height` with 3-D on, drawing through a
// D3DInterface on `driver`.
class Rig {
public:
    explicit Rig(int32_t width = 64, int32_t height = 48, bool draw = true,
                 const Platform::Direct3DCaps& caps = Platform::Direct3DCaps{})
        : mDriver(Platform::SoftwareDirect3DDriver::Create(caps)) {
        // The driver and the window system must agree on the desktop. At twice the window's size
        // it leaves room for the frame around the client area.
        mDisplayDriver->SetDesktopSize(Platform::Size{width * 2, height * 2});
        mWindows->SetDesktopSize(Platform::Size{width * 2, height * 2});
        mWindows->SetWorkArea(Platform::Rect{0, 0, width * 2, height * 2});
        mHost.mSettings.m_iWidth = mHost.mSettings.m_iWindowWidth = width;
        mHost.mSettings.m_iHeight = mHost.mSettings.m_iWindowHeight = height;
        // Tests that look at textures or limits rather than at the drawn picture pass false for
        // draw.
        mDriver->SetRecording(true, draw);
        mDisplay = std::make_unique<Glim::DDInterface>(&mHost, mDisplayDriver.get());
        // The layer has to be in place before Init, and before the host gets its pointer to it.
        mDisplay->m_pD3DInterface = std::make_unique<Glim::D3DInterface>(mDisplay.get(), mDriver.get());
        mHost.mImages.mLayer = mDisplay->m_pD3DInterface.get();
        mHost.mImages.mDisplay = mDisplay.get();
        Platform::WindowDesc desc;
        desc.kind = Platform::WindowKind::Framed;
        desc.clientWidth = width;
        desc.clientHeight = height;
        desc.visible = true;
        mWindow = mWindows->CreateWindow(desc);
        mDisplay->m_bIs3D = true;
        // A constructor cannot return the result, and the fatal gtest assertions do not compile in
        // one, so it is kept for the test to check.
        mInitResult = mDisplay->Init(mWindow.get(), true);
    }

    // The cast holds because the constructor put a D3DInterface there; a test must not swap in
    // another kind of layer.
    Glim::D3DInterface& Layer() { return static_cast<Glim::D3DInterface&>(*mDisplay->m_pD3DInterface); }
    Glim::ImageHost* Images() { return &mHost.mImages; }

    // An image of this display's host from ARGB pixels.
    std::unique_ptr<Glim::MemoryImage> MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<Glim::MemoryImage>(Images());
        image->CopyPixelsFrom(pixels.data(), width, height, true);
        return image;
    }
    std::unique_ptr<Glim::MemoryImage> MakeFilled(int32_t width, int32_t height, uint32_t pixel) {
        return MakeImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, pixel));
    }

    // The draw surface as 0xFFRRGGBB words; closes the scene first, as a
    // present does.
    std::vector<uint32_t> DrawSurfacePixels() {
        Layer().CloseScene();
        Platform::Surface& surface = *mDisplay->m_pDrawSurface;
        Platform::SurfaceDesc desc;
        EXPECT_EQ(surface.Lock(nullptr, desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY), Platform::DD_OK);
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < desc.height; ++y) {
            // Rows are pitch bytes apart, which may be more than width times pixel size.
            const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (uint32_t x = 0; x < desc.width; ++x) {
                pixels.push_back(
                    Platform::ReadPixelAsArgb(desc.pixelFormat, row + x * desc.pixelFormat.BytesPerPixel()));
            }
        }
        surface.Unlock();
        return pixels;
    }

    // Destruction runs from the bottom up: the display goes first, while its window, host and
    // drivers still exist. Moving mDisplay above them would leave it with dangling pointers.
    Platform::ScopedFakeClock mClock;
    Platform::ScopedTraceCapture mTrace;
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDisplayDriver = Platform::MemoryDisplayDriver::Create();
    std::unique_ptr<Platform::SoftwareDirect3DDriver> mDriver;
    DisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<Glim::DDInterface> mDisplay;
    int mInitResult = -1;
};

}  // namespace D3DTest
