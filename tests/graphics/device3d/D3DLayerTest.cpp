// The 3-D layer inside the display: made by the display, started by Init,
// scenes, refusals, and the textures dropped with the device.

#include <gtest/gtest.h>

#include "D3DTestSupport.h"
#include "graphics/surface/DDInterfaceBliter.h"

namespace D3DLayerCases {

class CountingHost : public D3DTest::DisplayHost {
public:
    void OnNew3DConfiguration() override { ++mNewConfigurations; }
    int mNewConfigurations = 0;
};

// The display makes its layer on the process's software device: forcing
// 3-D runs the capability test once and draws through the device, and in
// full screen the presenter is active.
TEST(D3DLayer, DisplayDrawsThroughItsOwnLayer) {
    Platform::ScopedFakeClock clock;
    Platform::ScopedTraceCapture trace;
    auto windows = Platform::TestWindowSystem::Create();
    auto driver = Platform::MemoryDisplayDriver::Create();
    driver->SetDesktopSize(Platform::Size{160, 120});
    windows->SetDesktopSize(Platform::Size{160, 120});
    windows->SetWorkArea(Platform::Rect{0, 0, 160, 120});
    CountingHost host;
    host.mSettings.m_iWidth = host.mSettings.m_iWindowWidth = 80;
    host.mSettings.m_iHeight = host.mSettings.m_iWindowHeight = 60;
    host.mSettings.m_bForce3D = true;
    host.mSettings.m_bTest3D = true;
    Glim::DDInterface display(&host, driver.get());
    ASSERT_NE(display.m_pD3DInterface, nullptr);
    host.mImages.mLayer = display.m_pD3DInterface.get();

    for (bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        Platform::WindowDesc desc;
        desc.kind = windowed ? Platform::WindowKind::Framed : Platform::WindowKind::FullScreen;
        desc.clientWidth = 80;
        desc.clientHeight = 60;
        desc.visible = true;
        display.ReleaseAll();
        auto window = windows->CreateWindow(desc);
        ASSERT_EQ(display.Init(window.get(), windowed), Glim::RESULT_OK) << display.m_sLastError;
        EXPECT_TRUE(display.m_bIs3D);
        ASSERT_NE(display.m_pD3DTester, nullptr);
        EXPECT_EQ(host.mNewConfigurations, 1) << "the test runs once";
        EXPECT_EQ(display.m_pBliter->m_bActive, !windowed);

        display.m_pD3DInterface->FillRect(Glim::Rect(0, 0, 80, 60), Glim::Color(10, 200, 30), 0);
        EXPECT_TRUE(display.m_pD3DInterface->IsInScene());
        ASSERT_TRUE(display.Redraw(nullptr));
        EXPECT_FALSE(display.m_pD3DInterface->IsInScene());
        const std::vector<uint32_t> shown = driver->PresentedPixels();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[shown.size() / 2], 0xff0ac81eu);
    }
    display.ReleaseAll();
}

// Nothing is drawn while the window is minimised or the render target is
// lost; the lost target is noted until the application clears it.
TEST(D3DLayer, ScenesAreRefused) {
    D3DTest::Rig rig(16, 16);
    ASSERT_EQ(rig.mInitResult, 0);
    auto image = rig.MakeFilled(4, 4, 0xffffffffu);
    const std::vector<uint32_t> black = rig.DrawSurfacePixels();

    rig.mWindows->UserMinimize(*rig.mWindow);
    rig.mWindows->PumpMessages();
    EXPECT_FALSE(rig.Layer().BeginScene());
    rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
    rig.Layer().FillRect(Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0);
    EXPECT_EQ(rig.DrawSurfacePixels(), black);
    rig.mWindows->UserRestore(*rig.mWindow);
    rig.mWindows->PumpMessages();

    rig.mDisplayDriver->LoseSurfaces();
    rig.Layer().FillRect(Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0);
    EXPECT_TRUE(rig.Layer().IsRenderTargetLost());
    EXPECT_TRUE(rig.Layer().GetErrorText().empty());
    rig.Layer().ClearRenderTargetLost();
    EXPECT_FALSE(rig.Layer().IsRenderTargetLost());
}

// Rebuilding the display drops every texture; images draw again afterwards.
TEST(D3DLayer, ReleaseAllDropsTheTextures) {
    D3DTest::Rig rig(16, 16);
    ASSERT_EQ(rig.mInitResult, 0);
    auto image = rig.MakeFilled(4, 4, 0xff123456u);
    rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
    ASSERT_NE(image->mTextureData, nullptr);
    EXPECT_EQ(rig.Layer().m_TexturedImages.count(image.get()), 1u);

    rig.mDisplay->ReleaseAll();
    EXPECT_EQ(image->mTextureData, nullptr);
    EXPECT_TRUE(rig.Layer().m_TexturedImages.empty());

    ASSERT_EQ(rig.mDisplay->Init(rig.mWindow.get(), true), Glim::RESULT_OK);
    rig.Layer().DrawImage(image.get(), 0, 0, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
    EXPECT_EQ(rig.DrawSurfacePixels()[0], 0xff123456u);

    // An image that goes away leaves the layer's set; a surface image does so
    // through its display even when its host does not pass it on.
    image.reset();
    EXPECT_TRUE(rig.Layer().m_TexturedImages.empty());
    rig.mHost.mImages.mLayer = nullptr;
    {
        Glim::DDImage surfaceImage(rig.mDisplay.get());
        const std::vector<uint32_t> pixels(16, 0xff00ff00u);
        surfaceImage.CopyPixelsFrom(pixels.data(), 4, 4, true);
        rig.Layer().DrawImage(&surfaceImage, 0, 0, Glim::Rect(0, 0, 4, 4), Glim::Color::White(), 0, false);
        EXPECT_EQ(rig.Layer().m_TexturedImages.count(&surfaceImage), 1u);
    }
    EXPECT_TRUE(rig.Layer().m_TexturedImages.empty());
}

}  // namespace
