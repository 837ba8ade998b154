/*
 * Builds a windowed display with no real screen behind it and hands benchmarks its display, 3-D
 * layer, screen image and image host. The constructor joins the test window system, the memory
 * driver and the host objects, then initialises the display on a window of the requested size.
 * Images made with the host reach the layer through it when they are removed or their texture
 * pixels are read back.
 */
#pragma once

// The 3-D path of the drawing benchmarks: a windowed display of a given
// size on the memory backend, drawing with the software 3-D device. Images
// made on it (MemoryImage with Images() as host) must go before it.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "graphics/device3d/D3DInterface.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/memory/ImageHost.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/display/Display.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

namespace Bench {

class Display3D {
public:
    Display3D(int32_t width, int32_t height) : mHost(width, height) {
        // The desktop is twice the window in each direction, so an 800 x 600 window gets a 1600 x
        // 1200 desktop and fits with room to spare.
        mDriver->SetDesktopSize(Platform::Size{width * 2, height * 2});
        mWindows->SetDesktopSize(Platform::Size{width * 2, height * 2});
        mWindows->SetWorkArea(Platform::Rect{0, 0, width * 2, height * 2});
        mDisplay = std::make_unique<Glim::DDInterface>(&mHost, mDriver.get());
        // The host exists before the display, which takes its address, so these two pointers can
        // only be filled in now; they are set before Init runs.
        mHost.mImages.mLayer = mDisplay->m_pD3DInterface.get();
        mHost.mImages.mDisplay = mDisplay.get();
        Platform::WindowDesc desc;
        desc.clientWidth = width;
        desc.clientHeight = height;
        mWindow = mWindows->CreateWindow(desc);
        mDisplay->m_bIs3D = true;
        // A constructor has no result to return and a benchmark cannot go on without a display, so
        // a failure prints the reason and ends the process.
        if (mDisplay->Init(mWindow.get(), true) != Glim::RESULT_OK) {
            std::fprintf(stderr, "display set-up failed: %s\n", mDisplay->m_sLastError.c_str());
            std::abort();
        }
    }

    Glim::DDInterface& Display() { return *mDisplay; }
    Glim::D3DLayer& Layer() { return *mDisplay->m_pD3DInterface; }
    Glim::DDImage& Screen() { return *mDisplay->m_pScreenImage; }
    Glim::ImageHost* Images() { return &mHost.mImages; }

private:
    class ImageHost : public Glim::ImageHost {
    public:
        void AddImage(Glim::MemoryImage*) override {}
        void RemoveImage(Glim::MemoryImage* image) override {
            // Null until the constructor has made the display; a removal before then has no layer
            // to tell.
            if (mLayer != nullptr) {
                mLayer->RemoveImage(image);
            }
        }
        Glim::NativeDisplay* GetDisplay() override { return mDisplay; }
        bool Is3DEnabled() override { return true; }
        void RemoveTexture(Glim::MemoryImage* image) override { RemoveImage(image); }
        bool ReadTexturePixels(Glim::MemoryImage* image, uint32_t* pixels) override {
            return mLayer != nullptr && mLayer->ReadTexturesBack(image, pixels);
        }
        void RequestSharedImagePurge() override {}
        Glim::D3DLayer* mLayer = nullptr;
        Glim::NativeDisplay* mDisplay = nullptr;
    };

    class DisplayHost : public Glim::DDInterfaceHost {
    public:
        DisplayHost(int32_t width, int32_t height) : mWidth(width), mHeight(height) {}
        Glim::DDAppSettings GetDisplaySettings() override {
            Glim::DDAppSettings settings;
            // Display and window sizes are equal, and match the client area the constructor asks
            // for.
            settings.m_iWidth = settings.m_iWindowWidth = mWidth;
            settings.m_iHeight = settings.m_iWindowHeight = mHeight;
            return settings;
        }
        void SetVSyncPacingBroken() override {}
        Glim::ImageHost* GetImageHost() override { return &mImages; }
        ImageHost mImages;
        int32_t mWidth;
        int32_t mHeight;
    };

    // Members are destroyed in reverse order: the display goes first, while the window, host and
    // driver it was given still exist. Keep this order.
    Platform::ScopedTraceCapture mTrace;  // keeps the set-up traces out of the report
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDriver = Platform::MemoryDisplayDriver::Create();
    DisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<Glim::DDInterface> mDisplay;
};

}  // namespace Bench
