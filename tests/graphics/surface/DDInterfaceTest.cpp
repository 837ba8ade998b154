// The display: set-up results and their texts, screen geometry and format,
// refresh rate, presents, the video-memory secondary surface and the 3-D seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/ImageTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/surface/DDInterfaceBliter.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

namespace DDInterfaceCases {

using Glim::DDInterface;
using Platform::DisplayCall;

// The application side that DDInterface talks to. Settings go out by value, so a test steers a
// display by changing mSettings on the rig's host, either before Init or between two presents, and
// nothing the display does to its copy comes back here.
class TestDisplayHost : public Glim::DDInterfaceHost {
public:
    Glim::DDAppSettings GetDisplaySettings() override { return mSettings; }
    // Counts the reports instead of keeping a flag; the refresh-rate test only asks whether the
    // count is above zero, so the display may report more than once.
    void SetVSyncPacingBroken() override { ++mPacingBroken; }
    Glim::ImageHost* GetImageHost() override { return &mImages; }

    Glim::DDAppSettings mSettings;
    int mPacingBroken = 0;
    GraphicsTest::FakeHost mImages;
};

// A test window system, a memory display driver and a display on them.
// Small sizes by default so that pictures stay cheap to compare.
class DisplayRig {
public:
    // The member initialisers below have already made the window system and the driver when this
    // body runs. The sizes are set before the display is constructed. Nothing is set up yet, so a
    // test can still change settings, inject failures or drop the 3-D layer before it calls Init.
    // Both default sizes are 4:3, so a full-screen picture of 64 x 48 fills 160 x 120 at a scale
    // of 2.5 without bars.
    DisplayRig() {
        SetDesktop(160, 120);
        SetLogicalSize(64, 48);
        mDisplay = std::make_unique<DDInterface>(&mHost, mDriver.get());
    }

    // The driver and the window system each keep their own desktop size, so both must be told the
    // same one. The work area is the whole desktop, with no strip taken off.
    void SetDesktop(int32_t width, int32_t height) {
        mDriver->SetDesktopSize(Platform::Size{width, height});
        mWindows->SetDesktopSize(Platform::Size{width, height});
        mWindows->SetWorkArea(Platform::Rect{0, 0, width, height});
    }
    // Logical and window size are kept equal, so a windowed picture is shown pixel for pixel.
    // Takes effect with the next Init.
    void SetLogicalSize(int32_t width, int32_t height) {
        mHost.mSettings.m_iWidth = mHost.mSettings.m_iWindowWidth = width;
        mHost.mSettings.m_iHeight = mHost.mSettings.m_iWindowHeight = height;
    }

    // Makes a new window and sets the display up on it, returning the display's result code, 0 for
    // success. Can be called again on the same rig, in the same or the other mode. The display
    // gets a bare pointer, so mWindow has to stay alive while the display uses it.
    int Init(bool windowed) {
        Platform::WindowDesc desc;
        desc.kind = windowed ? Platform::WindowKind::Framed : Platform::WindowKind::FullScreen;
        desc.clientWidth = mHost.mSettings.m_iWindowWidth;
        desc.clientHeight = mHost.mSettings.m_iWindowHeight;
        desc.position = Platform::Point{10, 10};
        desc.visible = true;
        // Must come before the assignment to mWindow: that assignment destroys the previous
        // window, and the display would still hold surfaces set up on it.
        mDisplay->ReleaseAll();
        mWindow = mWindows->CreateWindow(desc);
        return mDisplay->Init(mWindow.get(), windowed);
    }

    // Fills the draw surface (or another) with one colour through a lock.
    static void Fill(Platform::Surface& surface, uint32_t argb) {
        // A failed ASSERT in a helper only returns from the helper, so the test goes on with an
        // unfilled surface and the failure is recorded.
        Platform::SurfaceDesc desc;
        ASSERT_EQ(surface.Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
        auto* row = static_cast<uint8_t*>(desc.surface);
        // Rows are stepped by the pitch, not by width times pixel size, because a surface row may
        // be longer than its visible pixels.
        for (uint32_t y = 0; y < desc.height; ++y, row += desc.pitch) {
            for (uint32_t x = 0; x < desc.width; ++x) {
                Platform::WriteArgbPixel(desc.pixelFormat, row + x * desc.pixelFormat.BytesPerPixel(), argb);
            }
        }
        surface.Unlock();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // display goes before its window, host, driver and window system, and can still reach them
    // while it releases its surfaces.
    Platform::ScopedFakeClock mClock;
    Platform::ScopedTraceCapture mTrace;  // keeps the set-up traces out of the test output
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDriver = Platform::MemoryDisplayDriver::Create();
    TestDisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<DDInterface> mDisplay;
};

TEST(DDInterfaceResults, NamesOfTheResultCodes) {
    const char* const names[] = {"RESULT_OK",          "RESULT_FAIL",           "RESULT_DD_CREATE_FAIL",
                                 "RESULT_SURFACE_FAIL", "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                                 "RESULT_INVALID_COLORDEPTH"};
    // The array index is the result code, so the order of the names fixes the numeric values 0 to
    // 6 as well as the texts.
    for (int code = 0; code < 7; ++code) {
        EXPECT_STREQ(DDInterface::ResultToString(code), names[code]);
    }
    // The 3-D failure is a real code, 7, yet it has no name of its own and gets the same text as
    // values outside the range, here -1 and 8.
    EXPECT_STREQ(DDInterface::ResultToString(Glim::RESULT_3D_INIT_FAIL), "RESULT_UNKNOWN");
    EXPECT_STREQ(DDInterface::ResultToString(-1), "RESULT_UNKNOWN");
    EXPECT_STREQ(DDInterface::ResultToString(8), "RESULT_UNKNOWN");
}

TEST(DDInterfaceResults, ReduceRatio) {
    struct Case {
        int32_t a, b, num, den;
    };
    // Both numbers are divided by their greatest common divisor: 1366 and 768 share 2 and give
    // 683:384, 1920 and 1080 share 120 and give 16:9. A zero side is accepted, since the divisor
    // is then the other side: 800 and 0 give 1:0.
    const Case cases[] = {{1366, 768, 683, 384}, {1024, 768, 4, 3}, {1920, 1080, 16, 9}, {800, 0, 1, 0},
                          {0, 600, 0, 1},        {7, 7, 1, 1}};
    for (const Case& c : cases) {
        int32_t ratio[2] = {};
        Glim::ReduceRatio(ratio, c.a, c.b);
        EXPECT_EQ(ratio[0], c.num) << c.a << " x " << c.b;
        EXPECT_EQ(ratio[1], c.den) << c.a << " x " << c.b;
    }
}

// Each failing DirectDraw call gives its result code and names the operation
// and the result in m_sLastError; a failed set-up presents nothing.
TEST(DDInterfaceResults, InjectedFailuresGiveTheirCodeAndText) {
    using namespace Platform;
    // The set-up makes several surfaces, so a failing CreateSurface is picked by capability bits.
    // These bits match the draw surface and the two cursor areas, but not the primary.
    constexpr uint32_t kPlainSystem = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    struct Case {
        const char* name;
        bool windowed;
        DisplayCall call;
        // Bits a surface must ask for before the failure applies to it; 0 where the kind of call
        // alone is enough.
        uint32_t requiredCaps;
        // Number of matching calls let through before the failure. Plain system surfaces are made
        // in the order draw surface, old cursor area, new cursor area, so 0, 1 and 2 pick them
        // out. A change of that order in the set-up changes which text these cases get.
        uint32_t skip;
        HRESULT error;
        int code;
        const char* text;
    };
    // The last case differs from the rest: a monitor frequency that cannot be read is no set-up
    // failure, so the code is 0, the error text stays empty and the display presents normally.
    const Case cases[] = {
        {"DirectDraw object", true, DisplayCall::CreateDisplay, 0, 0, DDERR_NODIRECTDRAWHW, 2,
         "DirectDrawCreateEx: DDERR_NODIRECTDRAWHW"},
        {"windowed primary", true, DisplayCall::CreateSurface, DDSCAPS_PRIMARYSURFACE, 0, DDERR_OUTOFVIDEOMEMORY, 3,
         "CreateSurface Windowed Primary: DDERR_OUTOFVIDEOMEMORY"},
        {"windowed draw surface", true, DisplayCall::CreateSurface, kPlainSystem, 0, DDERR_OUTOFVIDEOMEMORY, 3,
         "CreateSurface Windowed DrawSurface: DDERR_OUTOFVIDEOMEMORY"},
        {"windowed clipper", true, DisplayCall::CreateClipper, 0, 0, DDERR_NOCLIPLIST, 1,
         "CreateClipper Windowed: DDERR_NOCLIPLIST"},
        {"old cursor area", true, DisplayCall::CreateSurface, kPlainSystem, 1, DDERR_OUTOFVIDEOMEMORY, 3,
         "CreateSurface OldCursorArea: DDERR_OUTOFVIDEOMEMORY"},
        {"new cursor area", false, DisplayCall::CreateSurface, kPlainSystem, 2, DDERR_OUTOFVIDEOMEMORY, 3,
         "CreateSurface NewCursorArea: DDERR_OUTOFVIDEOMEMORY"},
        {"exclusive level", false, DisplayCall::SetCooperativeLevel, 0, 0, DDERR_NOEXCLUSIVEMODE, 4,
         "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE"},
        {"display mode", false, DisplayCall::SetDisplayMode, 0, 0, DDERR_UNSUPPORTEDMODE, 5,
         "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"},
        {"full-screen primary", false, DisplayCall::CreateSurface, DDSCAPS_PRIMARYSURFACE, 0, DDERR_OUTOFVIDEOMEMORY,
         3, "CreateSurface FullScreen Primary: DDERR_OUTOFVIDEOMEMORY"},
        {"back buffer", false, DisplayCall::GetAttachedSurface, 0, 0, DDERR_NOTFOUND, 3,
         "GetAttachedSurface: DDERR_NOTFOUND"},
        {"full-screen draw surface", false, DisplayCall::CreateSurface, kPlainSystem, 0, DDERR_OUTOFVIDEOMEMORY, 3,
         "CreateSurface FullScreen DrawSurface: DDERR_OUTOFVIDEOMEMORY"},
        {"full-screen clipper", false, DisplayCall::CreateClipper, 0, 0, DDERR_NOCLIPLIST, 1,
         "CreateClipper FullScreen: DDERR_NOCLIPLIST"},
        {"refresh rate unknown", false, DisplayCall::GetMonitorFrequency, 0, 0, DDERR_UNSUPPORTED, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        // Set after the display is constructed and before Init. That this also catches
        // CreateDisplay shows that the DirectDraw object is made by Init and not by the
        // constructor.
        rig.mDriver->SetFailure(c.call, c.error, -1, c.skip, c.requiredCaps);
        EXPECT_EQ(rig.Init(c.windowed), c.code);
        EXPECT_EQ(rig.mDisplay->m_sLastError, c.text);
        EXPECT_EQ(rig.mDisplay->m_bReady, c.code == 0);
        // Presents are compared as a difference, so that any made during the set-up do not count
        // towards the one Redraw below.
        const uint32_t presents = rig.mDriver->PresentCount();
        EXPECT_EQ(rig.mDisplay->Redraw(nullptr), c.code == 0);
        EXPECT_EQ(rig.mDriver->PresentCount() - presents, c.code == 0 ? 1u : 0u);
    }
}

// The screen format: accepted formats fill the masks, widths, shifts and the
// tables of the surface blitters; a 24-bit desktop is refused in a window (so
// the application tries full screen, whose 32-bit mode works).
TEST(DDInterfaceFormat, ScreenFormatAndTables) {
    using namespace Platform;
    struct Case {
        const char* name;
        PixelFormat desktop;
        bool windowed;
        int code;
        int32_t bits;
        int32_t redShift, greenShift, blueShift;
        int32_t redWidth, greenWidth;
        bool usualOrder;
        // A channel value is scaled to the channel's width, rounded down and moved to its place.
        // In 565, red 128 becomes 128 * 31 / 255 = 15, and 15 << 11 is 0x7800; a plain shift by
        // three bits would give 16 and so 0x8000. With eight bits the value is kept: 128 << 16 is
        // 0x800000.
        int32_t red128, green128, blue200;  // lookup entries
        // The table is indexed by the sum of two channel values, so it needs twice the largest
        // value plus one entries: 2 * 255 + 1 = 511 for eight bits, 2 * 31 + 1 = 63 for five.
        size_t redSaturateSize;
    };
    // A window has to live with the desktop's format, while full screen sets a mode of its own, so
    // the same 24-bit desktop gives code 6 in one and a 32-bit screen in the other. For the
    // refused case only the code is compared; its other columns are fillers.
    const Case cases[] = {
        {"XRGB", PixelFormatXrgb8888, true, 0, 32, 16, 8, 0, 8, 8, true, 0x800000, 0x8000, 0xC8, 511},
        {"XBGR", PixelFormatXbgr8888, true, 0, 32, 0, 8, 16, 8, 8, false, 0x80, 0x8000, 0xC80000, 511},
        {"565", PixelFormatRgb565, true, 0, 16, 11, 5, 0, 5, 6, true, 0x7800, 0x3E0, 0x18, 63},
        {"555", PixelFormatRgb555, true, 0, 16, 10, 5, 0, 5, 5, true, 0x3C00, 0x1E0, 0x18, 63},
        {"24-bit in a window", PixelFormatRgb888, true, 6, 0, 0, 0, 0, 0, 0, true, 0, 0, 0, 0},
        {"24-bit in full screen", PixelFormatRgb888, false, 0, 32, 16, 8, 0, 8, 8, true, 0x800000, 0x8000, 0xC8, 511},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        rig.mDriver->SetDesktopFormat(c.desktop);
        ASSERT_EQ(rig.Init(c.windowed), c.code);
        const DDInterface& display = *rig.mDisplay;
        // A refused format must leave no half-made set-up behind: neither surface nor the screen
        // image may exist.
        if (c.code != 0) {
            EXPECT_EQ(display.m_pPrimarySurface, nullptr);
            EXPECT_EQ(display.m_pDrawSurface, nullptr);
            EXPECT_EQ(display.m_pScreenImage, nullptr);
            continue;
        }
        EXPECT_EQ(display.m_iBitsPerPixel, c.bits);
        EXPECT_EQ(display.m_iRedShift, c.redShift);
        EXPECT_EQ(display.m_iGreenShift, c.greenShift);
        EXPECT_EQ(display.m_iBlueShift, c.blueShift);
        EXPECT_EQ(display.m_iRedWidth, c.redWidth);
        EXPECT_EQ(display.m_iGreenWidth, c.greenWidth);
        // A static function, so its answer belongs to the program and not to one display. It is
        // read here while this case's display is the latest one set up. It is false only for XBGR,
        // where red sits in the lowest bits.
        EXPECT_EQ(DDInterface::IsUsualChannelOrder(), c.usualOrder);
        EXPECT_EQ(display.m_iRedLookup[128], c.red128);
        EXPECT_EQ(display.m_iGreenLookup[128], c.green128);
        EXPECT_EQ(display.m_iBlueLookup[200], c.blue200);
        EXPECT_EQ(display.m_iRedLookup[0], 0);
        // The top entry must be the complete mask, so that full intensity stays full intensity: in
        // 565, 255 * 31 / 255 = 31, which fills all five bits.
        EXPECT_EQ(display.m_iRedLookup[255], static_cast<int32_t>(display.m_iRedMask));
        ASSERT_EQ(display.m_pRedSaturate.size(), c.redSaturateSize);
        // Half the odd table size is the largest channel value: 511 / 2 = 255, 63 / 2 = 31. Sums
        // up to it map to themselves, and the last entry, for two full values, is held at the
        // largest value instead of running into the next channel.
        const int32_t largest = static_cast<int32_t>(c.redSaturateSize / 2);
        EXPECT_EQ(display.m_pRedSaturate[static_cast<size_t>(largest) - 1], largest - 1);
        EXPECT_EQ(display.m_pRedSaturate.back(), largest);
    }
}

// Full screen on a 1920 x 1080 desktop with a 1024 x 768 logical size, and
// the same size in a window.
TEST(DDInterfaceGeometry, ScreenRectangleAndAspect) {
    struct Case {
        const char* name;
        bool windowed;
        bool desktopAspect;
        bool autoWidescreen;
        Glim::Rect screen;
        int32_t drawWidth;
        int32_t drawRatio[2];
        int32_t displayWidth;
        const char* drawTrace;
    };
    // With the desktop's aspect the width follows from the height: 768 * 16 / 9 = 1365, rounded
    // down. When the application widens by itself the width stays 1024, though the ratio is still
    // 16:9. With its own aspect the picture is 1080 * 4 / 3 = 1440 wide, which leaves (1920 -
    // 1440) / 2 = 240 for each bar. A window ignores the desktop aspect and starts at 0, 0.
    const Case cases[] = {
        {"desktop aspect", false, true, false, Glim::Rect(0, 0, 1920, 1080), 1365, {16, 9}, 1920,
         "Draw buffer is       1365 x  768 [16: 9]\n"},
        {"desktop aspect, width widened by the application", false, true, true, Glim::Rect(0, 0, 1920, 1080), 1024,
         {16, 9}, 1920, "Draw buffer is       1024 x  768 [16: 9]\n"},
        {"own aspect with bars", false, false, false, Glim::Rect(240, 0, 1440, 1080), 1024, {4, 3}, 1920,
         "Draw buffer is       1024 x  768 [ 4: 3]\n"},
        {"window", true, true, false, Glim::Rect(0, 0, 1024, 768), 1024, {4, 3}, 1024,
         "Draw buffer is       1024 x  768 [ 4: 3]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        rig.SetDesktop(1920, 1080);
        rig.SetLogicalSize(1024, 768);
        rig.mHost.mSettings.m_bFullScreenDesktopAspect = c.desktopAspect;
        rig.mHost.mSettings.m_bAutoWidescreen = c.autoWidescreen;
        // Opened after the rig, whose own capture is already running, so the text searched below
        // is what Init traced for this case.
        Platform::ScopedTraceCapture trace;
        ASSERT_EQ(rig.Init(c.windowed), 0);
        const DDInterface& display = *rig.mDisplay;
        EXPECT_EQ(display.m_ScreenRect, c.screen);
        EXPECT_EQ(display.m_iDrawWidth, c.drawWidth);
        // Only the width is ever adapted; the height stays the logical one in every case.
        EXPECT_EQ(display.m_iDrawHeight, 768);
        EXPECT_EQ(display.m_DrawRatio[0], c.drawRatio[0]);
        EXPECT_EQ(display.m_DrawRatio[1], c.drawRatio[1]);
        EXPECT_EQ(display.m_iDisplayWidth, c.displayWidth);
        // The desktop's ratio is worked out in a window too, where the picture does not use it.
        EXPECT_EQ(display.m_DesktopRatio[0], 16);
        EXPECT_EQ(display.m_DesktopRatio[1], 9);
        EXPECT_EQ(display.m_bFullScreenPresent, !c.windowed);
        // The draw surface and the screen image have the (widened) draw size.
        Platform::SurfaceDesc draw;
        ASSERT_EQ(display.m_pDrawSurface->GetSurfaceDesc(draw), Platform::DD_OK);
        EXPECT_EQ(static_cast<int32_t>(draw.width), c.drawWidth);
        EXPECT_EQ(display.m_pScreenImage->GetWidth(), c.drawWidth);
        EXPECT_NE(trace.Text().find(c.drawTrace), std::string::npos) << trace.Text();
    }
}

TEST(DDInterfaceGeometry, RefreshRateIsKeptBetween60And100Hz) {
    struct Case {
        uint32_t monitorHz;
        int32_t rate;
        int32_t frameMillis;
        bool pacingBroken;
    };
    // Rates outside the range are moved to the nearer end and reported to the host as broken
    // pacing: 59 gives 60, 120 gives 100, and 0, an unknown rate, gives 60. Both ends count as
    // good. The frame time is 1000 / rate in whole milliseconds, so 60 Hz gives 16 and 75 Hz gives
    // 13.
    const Case cases[] = {{0, 60, 16, true},    {120, 100, 10, true}, {59, 60, 16, true},
                          {60, 60, 16, false},  {75, 75, 13, false},  {100, 100, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitorHz);
        DisplayRig rig;
        rig.mDriver->SetRefreshRate(c.monitorHz);
        ASSERT_EQ(rig.Init(false), 0);
        EXPECT_EQ(rig.mDisplay->m_iRefreshHz, c.rate);
        EXPECT_EQ(rig.mDisplay->m_iFrameMillis, c.frameMillis);
        EXPECT_EQ(rig.mHost.mPacingBroken > 0, c.pacingBroken);
    }
}

TEST(DDInterfaceSetup, SecondInitReleasesTheFirstSurfacesAndKeepsImages) {
    DisplayRig rig;
    ASSERT_EQ(rig.Init(true), 0);
    // Weak pointers watch the first surfaces without keeping them alive. If any owner is left
    // after the second Init, such as an old screen image, they do not expire.
    std::weak_ptr<Platform::Surface> firstDraw = rig.mDisplay->m_pDrawSurface;
    std::weak_ptr<Platform::Surface> firstPrimary = rig.mDisplay->m_pPrimarySurface;
    // The image enters itself in the display's set when it is constructed with that display. It is
    // declared after the rig, so it is destroyed first, while the display still exists.
    Glim::DDImage loaded(rig.mDisplay.get());

    ASSERT_EQ(rig.Init(false), 0);
    EXPECT_TRUE(firstDraw.expired());
    EXPECT_TRUE(firstPrimary.expired());
    // The release that the rig does before each Init leaves this count alone, so it tells set-ups
    // apart over the display's whole life.
    EXPECT_EQ(rig.mDisplay->m_iSetupCount, 2);
    // The loaded image stays registered beside the new screen and cursor-area images.
    EXPECT_EQ(rig.mDisplay->m_SurfaceImages.count(&loaded), 1u);
    // The loaded image, the screen image and the two cursor-area images. The old screen and
    // cursor-area images must have left the set, or the count would be higher.
    EXPECT_EQ(rig.mDisplay->m_SurfaceImages.size(), 4u);
    EXPECT_EQ(rig.mDisplay->m_pScreenImage->m_pSurface, rig.mDisplay->m_pDrawSurface);
    EXPECT_TRUE(rig.mDisplay->m_pScreenImage->m_bSurfaceAttached);

    // Releasing removes the display's own three images but not the loaded one, which belongs to
    // its creator. A present without surfaces returns false.
    rig.mDisplay->ReleaseAll();
    EXPECT_FALSE(rig.mDisplay->Redraw(nullptr));
    EXPECT_EQ(rig.mDisplay->m_SurfaceImages.size(), 1u);
}

// Without a 3-D layer, 3-D stays off: forcing it does nothing, and a display
// asked for 3-D fails with result 7 so that the application falls back to 2-D.
TEST(DDInterfaceSetup, ThreeDIsOffWithoutALayer) {
    DisplayRig rig;
    // Has to happen before Init, which is where the layer would be used.
    rig.mDisplay->m_pD3DInterface.reset();
    rig.mHost.mSettings.m_bForce3D = true;
    rig.mHost.mSettings.m_bTest3D = true;
    ASSERT_EQ(rig.Init(true), 0);
    EXPECT_FALSE(rig.mDisplay->m_bIs3D);
    EXPECT_EQ(rig.mDisplay->m_pD3DTester, nullptr);

    // The flag acts as the request for 3-D when Init runs, so it is set by hand here; the settings
    // alone did not turn it on above.
    rig.mDisplay->m_bIs3D = true;
    EXPECT_EQ(rig.Init(true), Glim::RESULT_3D_INIT_FAIL);
    // rfind with position 0 matches only at the start, so this pins the prefix and leaves the rest
    // of the text free.
    EXPECT_EQ(rig.mDisplay->m_sLastError.rfind("3D init error: ", 0), 0u) << rig.mDisplay->m_sLastError;
    // The failed set-up must not spoil the display: with the request withdrawn, the same object
    // sets up again in 2-D.
    rig.mDisplay->m_bIs3D = false;
    EXPECT_EQ(rig.Init(true), 0);
}

// No cursor image is ever given to the display: the cursor thread's calls
// store the position and leave no saved area, and nothing reaches the screen.
TEST(DDInterfaceCursor, PositionIsStoredAndNoAreaIsSaved) {
    DisplayRig rig;
    ASSERT_EQ(rig.Init(true), 0);
    DDInterface& display = *rig.mDisplay;
    const uint32_t presents = rig.mDriver->PresentCount();

    // During a present the new position is only noted. The drawn position stays at 0, because the
    // present is the one that will draw the cursor there.
    display.m_bPresenting = true;  // a present draws the cursor itself
    display.SetCursorPos(5, 6);
    EXPECT_EQ(display.m_iCursorX, 5);
    EXPECT_EQ(display.m_iCursorDrawnX, 0);
    display.m_bPresenting = false;

    // Set by hand to show that a move drops a saved area. Otherwise old pixels could later be put
    // back over the picture.
    display.m_bCursorAreaSaved = true;
    display.SetCursorPos(12, 34);
    EXPECT_FALSE(display.m_bCursorAreaSaved);
    // The same position again: the state must stay as the first call left it.
    display.SetCursorPos(12, 34);
    EXPECT_EQ(display.m_iCursorX, 12);
    EXPECT_EQ(display.m_iCursorY, 34);
    EXPECT_EQ(display.m_iCursorDrawnX, 12);
    EXPECT_EQ(display.m_iCursorDrawnY, 34);
    EXPECT_FALSE(display.m_bCursorAreaSaved);
    EXPECT_EQ(rig.mDriver->PresentCount(), presents);
}

// --- Presents. ---

std::vector<uint32_t> Solid(size_t count, uint32_t argb) {
    return std::vector<uint32_t>(count, argb);
}

TEST(DDInterfacePresent, WindowedPresentShowsTheDrawSurfaceAndHonoursTheDirtyRectangle) {
    DisplayRig rig;
    EXPECT_FALSE(rig.mDisplay->Redraw(nullptr));
    ASSERT_EQ(rig.Init(true), 0);
    DDInterface& display = *rig.mDisplay;

    DisplayRig::Fill(*display.m_pDrawSurface, 0xFFFF0000);
    ASSERT_TRUE(display.Redraw(nullptr));
    // An absolute count, which also shows that a windowed set-up presents nothing by itself.
    EXPECT_EQ(rig.mDriver->PresentCount(), 1u);
    ASSERT_EQ(rig.mDriver->PresentedSize(), (Platform::Size{64, 48}));
    EXPECT_EQ(rig.mDriver->PresentedPixels(), Solid(64 * 48, 0xFFFF0000));

    // The whole draw surface turns blue but only a small part is reported. Whatever stays red on
    // the screen proves that the present copied no more than the dirty rectangle.
    DisplayRig::Fill(*display.m_pDrawSurface, 0xFF0000FF);
    Glim::DirtyRegion dirty;
    dirty.Add(Glim::Rect(8, 4, 10, 6));
    ASSERT_TRUE(display.Redraw(&dirty));
    const std::vector<uint32_t> shown = rig.mDriver->PresentedPixels();
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            // The rectangle is given as x, y, width, height, so 8, 4, 10, 6 covers columns 8 to 17
            // and rows 4 to 9; the right and lower ends are exclusive.
            const bool inside = x >= 8 && x < 18 && y >= 4 && y < 10;
            ASSERT_EQ(shown[static_cast<size_t>(y * 64 + x)], inside ? 0xFF0000FFu : 0xFFFF0000u) << x << "," << y;
        }
    }
}

// A windowed present waits for the vertical blank only when the application
// waits for it and does not space its presents itself.
TEST(DDInterfacePresent, WindowedPresentWaitsForTheBlankOnlyWhenAsked) {
    struct Case {
        bool waitForVSync;
        bool softVSyncWindowed;
        uint32_t waits;
    };
    const Case cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        DisplayRig rig;
        rig.mHost.mSettings.m_bWaitForVSync = c.waitForVSync;
        rig.mHost.mSettings.m_bSoftVSyncWindowed = c.softVSyncWindowed;
        ASSERT_EQ(rig.Init(true), 0);
        ASSERT_TRUE(rig.mDisplay->Redraw(nullptr));
        // The count runs from the creation of the driver, so it covers the set-up as well as the
        // one present: a wait made by Init would show up here.
        EXPECT_EQ(rig.mDriver->CallCount(DisplayCall::WaitForVerticalBlank), c.waits)
            << c.waitForVSync << c.softVSyncWindowed;
    }
}

// Full screen shows the whole picture, with page flipping, without it and
// while a system box is up, with bars left and right when the picture keeps
// its own aspect.
TEST(DDInterfacePresent, FullScreenFlipsOrBlitsTheWholePicture) {
    struct Case {
        const char* name;
        bool pageFlipping;
        bool gdiShown;
    };
    const Case cases[] = {{"flip", true, false}, {"no flipping", false, false}, {"box up", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        rig.mHost.mSettings.m_bUsePageFlipping = c.pageFlipping;
        rig.mHost.mSettings.m_bGdiSurfaceShown = c.gdiShown;
        // A 16:9 desktop under the 4:3 picture: 90 * 4 / 3 = 120 columns of picture and (160 -
        // 120) / 2 = 20 for each bar.
        rig.SetDesktop(160, 90);
        ASSERT_EQ(rig.Init(false), 0);
        DDInterface& display = *rig.mDisplay;
        ASSERT_EQ(display.m_ScreenRect, Glim::Rect(20, 0, 120, 90));

        const uint32_t presentsBefore = rig.mDriver->PresentCount();
        DisplayRig::Fill(*display.m_pDrawSurface, 0xFF00FF00);
        // Three presents, because flipping alternates between two surfaces. After three, each of
        // them has been shown at least once, so a surface left without its bars or picture has had
        // its turn.
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(display.Redraw(nullptr));
        }
        EXPECT_EQ(rig.mDriver->PresentCount() - presentsBefore, 3u);
        ASSERT_EQ(rig.mDriver->PresentedSize(), (Platform::Size{160, 90}));
        const std::vector<uint32_t> shown = rig.mDriver->PresentedPixels();
        // Samples of the middle row, chosen around the edges: 19 and 139 are the last columns
        // before a change, 20 and 140 the first after it.
        for (int32_t x : {0, 19, 20, 100, 139, 140, 159}) {
            const bool picture = x >= 20 && x < 140;
            EXPECT_EQ(shown[static_cast<size_t>(45 * 160 + x)], picture ? 0xFF00FF00u : 0xFF000000u) << x;
        }
    }
}

// The text names the path whatever its last step: frames from the draw
// surface reach a flipping front by a copy, frames drawn into the back
// buffer by a flip.
TEST(DDInterfacePresent, FailedFinalCopyNamesThePresentPath) {
    using namespace Platform;
    struct Case {
        const char* name;
        bool windowed;
        bool pageFlipping;
        bool videoMemory;
        DisplayCall call;
        const char* text;
    };
    const Case cases[] = {
        {"window", true, true, false, DisplayCall::Blt, "Redraw Windowed: DDERR_SURFACELOST"},
        {"flip", false, true, false, DisplayCall::Blt, "Redraw FullScreen Flip: DDERR_SURFACELOST"},
        {"flip of the back buffer", false, true, true, DisplayCall::Flip, "Redraw FullScreen Flip: DDERR_SURFACELOST"},
        {"blit", false, false, false, DisplayCall::Blt, "Redraw FullScreen Blt: DDERR_SURFACELOST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        rig.mHost.mSettings.m_bUsePageFlipping = c.pageFlipping;
        ASSERT_EQ(rig.Init(c.windowed), 0);
        // With video memory on, the frame already lies in the back buffer and no copy is made, so
        // that case can only fail in the flip.
        rig.mDisplay->SetDrawToVideoMemory(c.videoMemory);
        // Injected after Init, so that the set-up's own copies and flips are not hit.
        rig.mDriver->SetFailure(c.call, DDERR_SURFACELOST);
        EXPECT_FALSE(rig.mDisplay->Redraw(nullptr));
        EXPECT_EQ(rig.mDisplay->m_sLastError, c.text);
        // The flag must be cleared on the failing path too. If it stayed set, SetCursorPos would
        // go on leaving the cursor to a present that is no longer running.
        EXPECT_FALSE(rig.mDisplay->m_bPresenting);
        rig.mDriver->ClearFailures();
        // A failed present leaves the set-up intact: once the cause is gone, the next one works
        // without another Init.
        EXPECT_TRUE(rig.mDisplay->Redraw(nullptr));
    }
}

// Drawing to video memory: the screen image wraps the secondary surface (and
// may not be locked), and the present copies from there.
TEST(DDInterfacePresent, SecondaryDrawSurfaceInAWindow) {
    DisplayRig rig;
    ASSERT_EQ(rig.Init(true), 0);
    DDInterface& display = *rig.mDisplay;
    // The secondary surface is made during Init, before anyone asks to draw to it; the switch
    // below only moves the screen image over.
    ASSERT_NE(display.m_pSecondarySurface, nullptr);

    display.SetDrawToVideoMemory(true);
    Glim::DDImage& screen = *display.m_pScreenImage;
    EXPECT_EQ(screen.m_pSurface, display.m_pSecondarySurface);
    EXPECT_TRUE(screen.m_bLockDisabled);
    EXPECT_TRUE(screen.m_bInVideoMemory);
    EXPECT_FALSE(screen.mHasTransparency || screen.mHasTranslucency);
    // With locking disabled there is no pixel pointer to hand out, so callers that draw through
    // GetPixels must be ready for null while video memory is in use.
    EXPECT_EQ(screen.GetPixels(), nullptr);

    // The two surfaces get different colours, so the colour on the screen tells which of them the
    // present copied from.
    DisplayRig::Fill(*display.m_pDrawSurface, 0xFFFF0000);
    DisplayRig::Fill(*display.m_pSecondarySurface, 0xFF00FFFF);
    ASSERT_TRUE(display.Redraw(nullptr));
    EXPECT_EQ(rig.mDriver->PresentedPixels(), Solid(64 * 48, 0xFF00FFFF));

    display.SetDrawToVideoMemory(false);
    // Read from the display again instead of through the reference taken above, so the checks hold
    // whether the switch keeps the image object or replaces it.
    EXPECT_EQ(display.m_pScreenImage->m_pSurface, display.m_pDrawSurface);
    EXPECT_FALSE(display.m_pScreenImage->m_bLockDisabled);
    ASSERT_TRUE(display.Redraw(nullptr));
    EXPECT_EQ(rig.mDriver->PresentedPixels(), Solid(64 * 48, 0xFFFF0000));
}

TEST(DDInterfacePresent, SecondaryDrawSurfaceThatCannotBeMadeLeavesTheFlagOff) {
    DisplayRig rig;
    // Only surfaces that ask for video memory fail. The secondary surface is optional, so Init
    // still returns 0, and asking for it later leaves drawing on the draw surface.
    rig.mDriver->SetFailure(DisplayCall::CreateSurface, Platform::DDERR_OUTOFVIDEOMEMORY, -1, 0,
                            Platform::DDSCAPS_VIDEOMEMORY);
    ASSERT_EQ(rig.Init(true), 0);
    rig.mDisplay->SetDrawToVideoMemory(true);
    EXPECT_FALSE(rig.mDisplay->m_bVideoMemoryDraw);
    EXPECT_EQ(rig.mDisplay->m_pScreenImage->m_pSurface, rig.mDisplay->m_pDrawSurface);
    EXPECT_TRUE(rig.mDisplay->Redraw(nullptr));
}

// In full screen the frame drawn into the back buffer is flipped as it is.
TEST(DDInterfacePresent, SecondaryDrawSurfaceInFullScreenIsTheBackBuffer) {
    DisplayRig rig;
    ASSERT_EQ(rig.Init(false), 0);
    DDInterface& display = *rig.mDisplay;
    display.SetDrawToVideoMemory(true);
    EXPECT_EQ(display.m_pScreenImage->m_pSurface, display.m_pSecondarySurface);

    DisplayRig::Fill(*display.m_pDrawSurface, 0xFFFF0000);
    DisplayRig::Fill(*display.m_pSecondarySurface, 0xFF0000FF);
    // Taken after the fills and the set-up, so the comparison below covers the present alone. An
    // unchanged count means that the frame reached the screen by the flip.
    const uint32_t blits = rig.mDriver->CallCount(DisplayCall::Blt);
    ASSERT_TRUE(display.Redraw(nullptr));
    EXPECT_EQ(rig.mDriver->CallCount(DisplayCall::Blt), blits);
    // The back buffer has the size of the screen, 160 x 120, not the logical 64 x 48, so filling
    // it covers everything that is shown.
    EXPECT_EQ(rig.mDriver->PresentedPixels(), Solid(160 * 120, 0xFF0000FF));
}

// The presenter needs the 3-D layer's device: without it the set-up stops
// with its trace and full-screen presents copy the draw surface directly.
TEST(DDInterfacePresent, PresenterStaysInactiveWithoutTheThreeDLayer) {
    DisplayRig rig;
    rig.mDisplay->m_pD3DInterface.reset();
    Platform::ScopedTraceCapture trace;
    ASSERT_EQ(rig.Init(false), 0);
    EXPECT_FALSE(rig.mDisplay->m_pBliter->m_bActive);
    EXPECT_EQ(rig.mDisplay->m_pBliter->GetSurface(), nullptr);
    // The size is traced before the presenter looks for its device, so both lines appear even
    // though the set-up stops at the second.
    EXPECT_NE(trace.Text().find("hxBliter: Secondary draw surface is  160 x  120\n"), std::string::npos);
    EXPECT_NE(trace.Text().find("hxBliter: Unable to query D3D interface"), std::string::npos);
    DisplayRig::Fill(*rig.mDisplay->m_pDrawSurface, 0xFF00FF00);
    ASSERT_TRUE(rig.mDisplay->Redraw(nullptr));
    EXPECT_EQ(rig.mDriver->PresentedPixels(), Solid(160 * 120, 0xFF00FF00));
}

// A frame as large as the screen is shown pixel for pixel through the
// presenter, at both depths, flipped or blitted.
TEST(DDInterfacePresent, FullScreenFrameOfTheScreenSizeIsShownAsItIs) {
    struct Case {
        const char* name;
        int32_t bits;
        bool pageFlipping;
    };
    const Case cases[] = {{"32-bit flip", 32, true}, {"32-bit blit", 32, false}, {"16-bit flip", 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        // Equal to the desktop size, so that nothing is scaled and single pixels can be compared.
        rig.SetLogicalSize(160, 120);
        rig.mHost.mSettings.m_iFullScreenBitDepth = c.bits;
        rig.mHost.mSettings.m_bUsePageFlipping = c.pageFlipping;
        ASSERT_EQ(rig.Init(false), 0);
        // Without this check the test could pass through the direct copy and say nothing about the
        // presenter.
        ASSERT_TRUE(rig.mDisplay->m_pBliter->m_bActive);
        Platform::Surface& draw = *rig.mDisplay->m_pDrawSurface;
        Platform::SurfaceDesc desc;
        ASSERT_EQ(draw.Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
        std::vector<uint32_t> frame;
        for (uint32_t y = 0; y < desc.height; ++y) {
            auto* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (uint32_t x = 0; x < desc.width; ++x) {
                uint8_t* pixel = row + x * desc.pixelFormat.BytesPerPixel();
                // Multiplication binds tighter than the exclusive or, and the unsigned products
                // wrap. Neighbouring pixels differ strongly, so a shift by one column or row would
                // show.
                Platform::WriteArgbPixel(desc.pixelFormat, pixel, x * 2654435761u ^ y * 40503u);
                // The expected value is read back and not taken from the pattern: a 16-bit surface
                // keeps only part of each channel, and the screen can show no more than the
                // surface holds.
                frame.push_back(Platform::ReadPixelAsArgb(desc.pixelFormat, pixel));
            }
        }
        draw.Unlock();
        ASSERT_TRUE(rig.mDisplay->Redraw(nullptr));
        EXPECT_EQ(rig.mDriver->PresentedPixels(), frame);
    }
}

// A frame stretched onto the larger screen, then changed in a few rows (the
// first, a run in the middle, the last) or changed back, shows after every
// present what a display presenting that frame first shows, whichever of the
// two flipped surfaces it lands in. At both depths.
TEST(DDInterfacePresent, FullScreenFrameChangedInAFewRowsIsShownWhole) {
    // Pixels of the pattern `seed`, with rows `changed` in the pattern
    // `seed` + 1.
    auto paint = [](Platform::Surface& draw, uint32_t seed, const std::vector<uint32_t>& changed) {
        Platform::SurfaceDesc desc;
        ASSERT_EQ(draw.Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
        for (uint32_t y = 0; y < desc.height; ++y) {
            const bool other = std::find(changed.begin(), changed.end(), y) != changed.end();
            auto* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (uint32_t x = 0; x < desc.width; ++x) {
                // The seed multiplies the whole pattern, so a changed row differs from the plain
                // one almost everywhere. The pixel at 0, 0 is the exception: its pattern is 0 with
                // either seed.
                Platform::WriteArgbPixel(desc.pixelFormat, row + x * desc.pixelFormat.BytesPerPixel(),
                                         (x * 2654435761u ^ y * 40503u) * (seed + (other ? 1 : 0)));
            }
        }
        draw.Unlock();
    };
    const std::vector<uint32_t> changed = {0, 30, 31, 32, 60};
    for (int32_t bits : {32, 16}) {
        SCOPED_TRACE(bits);
        // The frame (107 x 61) is stretched over the 160 x 120 screen.
        auto shown = [&](const std::vector<std::vector<uint32_t>>& frames) {
            // Plays the frames in order on a new display and returns the picture after the last
            // present. The new rig matters: nothing from an earlier sequence may be left in its
            // surfaces.
            DisplayRig rig;
            rig.SetLogicalSize(107, 61);
            rig.mHost.mSettings.m_iFullScreenBitDepth = bits;
            rig.mHost.mSettings.m_bFullScreenDesktopAspect = true;
            // Keeps the width at 107. Otherwise it would be derived from the height and the 4:3
            // desktop, 61 * 4 / 3 = 81, and the frame would have another size.
            rig.mHost.mSettings.m_bAutoWidescreen = true;
            std::vector<uint32_t> pixels;
            EXPECT_EQ(rig.Init(false), 0);
            EXPECT_TRUE(rig.mDisplay->m_pBliter->m_bActive);
            for (const std::vector<uint32_t>& rows : frames) {
                paint(*rig.mDisplay->m_pDrawSurface, 3, rows);
                // Null reports no changed part, so the display gets no hint about which rows
                // differ from the last frame.
                EXPECT_TRUE(rig.mDisplay->Redraw(nullptr));
                pixels = rig.mDriver->PresentedPixels();
            }
            return pixels;
        };
        const std::vector<uint32_t> fresh = shown({changed});
        // One frame without changed rows, not an empty list of frames.
        const std::vector<uint32_t> plain = shown({{}});
        // The comparisons below prove something only if the changed rows are visible on the screen
        // at all.
        ASSERT_NE(plain, fresh);
        EXPECT_EQ(shown({{}, changed}), fresh);
        // The repeated frame is the telling one. The draw surface has not changed since the
        // previous present, but with flipping the third present lands in the surface that last
        // held the plain frame, so the rows must be brought up to date there too.
        EXPECT_EQ(shown({{}, changed, changed}), fresh);
        EXPECT_EQ(shown({{}, changed, changed, changed}), fresh);
        EXPECT_EQ(shown({{}, {}, changed}), fresh);
        // The way back: the rows return to the plain pattern after a single changed frame, and no
        // trace of that frame may remain.
        EXPECT_EQ(shown({{}, {}, {}, changed, {}}), plain);
        EXPECT_EQ(shown({changed, {}, {}, {}}), plain);
    }
}

// Frames drawn straight into the back buffer for a while: once the frame is
// drawn on the draw surface again, every present shows it whole.
TEST(DDInterfacePresent, FullScreenFrameAfterDrawingIntoTheBackBufferIsShownWhole) {
    DisplayRig rig;
    rig.SetLogicalSize(107, 61);
    rig.mHost.mSettings.m_bFullScreenDesktopAspect = true;
    rig.mHost.mSettings.m_bAutoWidescreen = true;
    ASSERT_EQ(rig.Init(false), 0);
    DDInterface& display = *rig.mDisplay;
    ASSERT_TRUE(display.m_pBliter->m_bActive);
    DisplayRig::Fill(*display.m_pDrawSurface, 0xFF20A040);
    // Enough presents to bring the frame into both flipped surfaces, so that the display has every
    // reason to treat them as up to date.
    for (int present = 0; present < 3; ++present) {
        ASSERT_TRUE(display.Redraw(nullptr));
    }
    const std::vector<uint32_t> shown = rig.mDriver->PresentedPixels();
    EXPECT_EQ(shown, Solid(160 * 120, 0xFF20A040));

    display.SetDrawToVideoMemory(true);
    // Two presents overwrite both flipped surfaces. The fill is repeated inside the loop because
    // each flip puts another surface behind the screen.
    for (int present = 0; present < 2; ++present) {
        DisplayRig::Fill(*display.m_pSecondarySurface, 0xFFFF00FF);
        ASSERT_TRUE(display.Redraw(nullptr));
    }
    // The draw surface is not painted again, so its content is the same as before the detour. The
    // display must still copy it whole, because what the flipped surfaces hold is now magenta.
    display.SetDrawToVideoMemory(false);
    for (int present = 0; present < 3; ++present) {
        ASSERT_TRUE(display.Redraw(nullptr));
        EXPECT_EQ(rig.mDriver->PresentedPixels(), shown) << present;
    }
}

// Frames changed in a few small parts, each present told only those, show
// after every present what a display presenting the same frame whole
// shows: flipping or not, through the presenter (stretched or as large as
// the screen) or straight from the draw surface, with bars, at both
// depths, with a system box up for a while and frames drawn into the back
// buffer for a while.
TEST(DDInterfacePresent, FullScreenFramesShownInPartsMatchAWholePresent) {
    struct Case {
        const char* name;
        Platform::Size logical;
        int32_t bits;
        bool pageFlipping;
        bool presenter;
        bool desktopAspect;
    };
    const Case cases[] = {
        {"stretched, flipping", {107, 61}, 32, true, true, true},
        {"stretched, flipping, 16-bit", {107, 61}, 16, true, true, true},
        {"stretched, blitting", {107, 61}, 32, false, true, true},
        {"screen size, flipping", {160, 120}, 32, true, true, true},
        {"screen size, flipping, 16-bit", {160, 120}, 16, true, true, true},
        {"no presenter, flipping", {160, 120}, 32, true, false, true},
        {"bars, no presenter, flipping", {64, 48}, 32, true, false, false},
    };
    // Pixels of the pattern `seed` within `rect` of the draw surface.
    auto paint = [](Platform::Surface& draw, const Glim::Rect& rect, uint32_t seed) {
        Platform::SurfaceDesc desc;
        ASSERT_EQ(draw.Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
        const uint32_t bpp = desc.pixelFormat.BytesPerPixel();
        for (int32_t y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
            auto* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (int32_t x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
                Platform::WriteArgbPixel(desc.pixelFormat, row + static_cast<size_t>(x) * bpp,
                                         (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) * seed);
            }
        }
        draw.Unlock();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto open = [&](DisplayRig& rig) {
            rig.SetLogicalSize(c.logical.width, c.logical.height);
            rig.mHost.mSettings.m_iFullScreenBitDepth = c.bits;
            rig.mHost.mSettings.m_bUsePageFlipping = c.pageFlipping;
            rig.mHost.mSettings.m_bFullScreenDesktopAspect = c.desktopAspect;
            rig.mHost.mSettings.m_bAutoWidescreen = true;
            if (!c.presenter) {
                // Dropping the layer before Init is what keeps the presenter inactive and sends
                // the frames straight from the draw surface.
                rig.mDisplay->m_pD3DInterface.reset();
            }
            ASSERT_EQ(rig.Init(false), 0);
            // Makes sure that the case really takes the path its name promises.
            ASSERT_EQ(rig.mDisplay->m_pBliter->m_bActive, c.presenter);
        };
        DisplayRig parts;
        DisplayRig whole;
        // The assertions in the lambda only leave the lambda. This wrapper stops the test as well,
        // so that no present runs on a display that was not set up.
        ASSERT_NO_FATAL_FAILURE(open(parts));
        ASSERT_NO_FATAL_FAILURE(open(whole));
        const Glim::Rect frame(0, 0, c.logical.width, c.logical.height);
        // A fixed seed gives the same parts in every run, so a failing present can be repeated.
        // The values are reduced with the remainder and not with a standard distribution, whose
        // results may differ between libraries.
        std::mt19937 random(7);
        for (int present = 0; present < 12; ++present) {
            SCOPED_TRACE(present);
            // The first frame is new everywhere; then a few parts change,
            // some at the edges.
            Glim::DirtyRegion dirty;
            // One part, the whole frame, for the first present; one to four small ones afterwards.
            const int changes = present == 0 ? 1 : 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                Glim::Rect rect = frame;
                if (present > 0) {
                    const int32_t width = 1 + static_cast<int32_t>(random() % 17);
                    const int32_t height = 1 + static_cast<int32_t>(random() % 9);
                    // The first part of each present touches the right edge: on a 107-wide frame a
                    // part 17 wide starts at column 90. The others start anywhere and may reach
                    // over an edge; the intersection cuts them off, and at least one pixel remains
                    // because the corner lies inside the frame.
                    const int32_t x = i == 0 ? c.logical.width - width : static_cast<int32_t>(random() % c.logical.width);
                    const int32_t y = static_cast<int32_t>(random() % c.logical.height);
                    rect = Glim::Rect(x, y, width, height).Intersection(frame);
                }
                const uint32_t seed = 3 + static_cast<uint32_t>(random() % 1000);
                // Both displays get the same rectangle and seed, so their draw surfaces stay equal
                // and a difference on the screen comes from the present.
                paint(*parts.mDisplay->m_pDrawSurface, rect, seed);
                paint(*whole.mDisplay->m_pDrawSurface, rect, seed);
                // Each painted pixel has to be covered by the region, as the display told only the
                // parts may leave everything else untouched.
                dirty.Add(rect);
            }
            // The box comes up for two presents and goes away again without a new Init, so the
            // change of path and the way back both happen while the surfaces hold older frames.
            const bool boxUp = c.pageFlipping && (present == 5 || present == 6);
            parts.mHost.mSettings.m_bGdiSurfaceShown = boxUp;
            whole.mHost.mSettings.m_bGdiSurfaceShown = boxUp;
            // Frames drawn into the back buffer for a while: the draw
            // surface's frame comes back whole afterwards.
            const bool backBuffer = present == 8 || present == 9;
            // Drawn in every present, used or not, and once for both displays. The alpha is forced
            // to full.
            const uint32_t backColour = 0xFF000000u | static_cast<uint32_t>(random());
            for (DisplayRig* rig : {&parts, &whole}) {
                // Switched only when the state changes: on at present 8, off at present 10.
                if (rig->mDisplay->m_bVideoMemoryDraw != backBuffer) {
                    rig->mDisplay->SetDrawToVideoMemory(backBuffer);
                }
                // The parts painted on the draw surface during these two presents are never
                // reported, because Redraw gets null. At present 10 the region names only that
                // present's own parts, so the display itself must remember that the flipped
                // surfaces no longer hold the draw surface's frame.
                if (backBuffer) {
                    DisplayRig::Fill(*rig->mDisplay->m_pSecondarySurface, backColour);
                }
            }
            // A frame drawn into the back buffer changed everywhere.
            ASSERT_TRUE(parts.mDisplay->Redraw(backBuffer ? nullptr : &dirty));
            ASSERT_TRUE(whole.mDisplay->Redraw(nullptr));
            // Compared after each present and stopped at the first difference, since an error in
            // one surface could come and go as the two are flipped.
            ASSERT_EQ(parts.mDriver->PresentedPixels(), whole.mDriver->PresentedPixels());
        }
    }
}

TEST(DDInterfacePresent, PresenterTextureSize) {
    struct Case {
        int32_t width, height;
        bool nonPow2;
        Platform::Size texture;
    };
    // Without support for other sizes each side goes up to the next power of two on its own: 1280
    // to 2048, 768 to 1024, 3 to 4. Sides that are powers already stay, even 1. A width of 40000
    // is kept as it is instead of growing to 65536.
    const Case cases[] = {{1280, 768, false, {2048, 1024}},
                          {1280, 768, true, {1280, 768}},
                          {1024, 1, false, {1024, 1}},
                          {40000, 3, false, {40000, 4}}};
    for (const Case& c : cases) {
        EXPECT_EQ(Glim::hxBliter::TextureSizeFor(c.width, c.height, c.nonPow2), c.texture) << c.width;
    }
}

}  // namespace
