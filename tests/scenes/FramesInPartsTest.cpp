// Frames drawn and shown in parts: what reaches the window, frame after
// frame, is what the whole tree drawn again and the whole frame shown again
// would show at that moment. Played over the story's first segments from a
// new profile (the menu and its dialogs, the change of scene, the cut-scene,
// the close-ups, items carried on the pointer, the lost-and-found search),
// and over a wide screen stretched full screen, switched to a window and
// back, left and found again, exposed, at 32 and 16 bits.

#include <cstdio>
#include <string>
#include <vector>

#include "SegmentText.h"
#include "WalkthroughHarness.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"

namespace SceneTest {
namespace FramesInPartsCases {

class FramesInParts : public WalkFixture {
protected:
    // The frame the window shows against the same moment drawn and shown
    // whole; the first difference is kept (the run goes on to its end).
    void Compare(const std::string& where)
    {
        Platform::MemoryDisplayDriver& driver = *m_app->m_pMemoryDriver;
        const std::vector<uint32_t> shown = driver.PresentedPixels();
        const Platform::Size size = driver.PresentedSize();
        m_app->m_pWidgetManager->MarkEverythingDirty();
        m_app->m_bForcePresent = true;
        (void)m_app->DrawFrame();
        ++m_iCompared;
        if (!m_sFirstDifference.empty())
            return;
        const std::vector<uint32_t> whole = driver.PresentedPixels();
        if (shown.size() != whole.size()) {
            m_sFirstDifference = where + ": the shown frame's size changed with a whole present";
            return;
        }
        int differing = 0;
        size_t first = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if ((shown[i] & 0xFFFFFFu) != (whole[i] & 0xFFFFFFu) && differing++ == 0)
                first = i;
        }
        if (differing == 0)
            return;
        char text[160];
        std::snprintf(text, sizeof text, ": %d pixels differ, the first at %d,%d of %dx%d (shown %08X, whole %08X)",
                      differing, static_cast<int>(first % static_cast<size_t>(size.width)),
                      static_cast<int>(first / static_cast<size_t>(size.width)), size.width, size.height,
                      shown[first], whole[first]);
        m_sFirstDifference = where + " in state " + std::to_string(GameApp::GetState()) + text;
    }

    // Every walkthrough frame is drawn as the loop draws it; every
    // `every`-th one is compared.
    void WatchFrames(int every)
    {
        m_AfterFrame = [this, every] {
            m_app->m_bDraw = true;
            (void)m_app->DrawFrame();
            if (++m_iFrames % every == 0)
                Compare("frame " + std::to_string(m_iFrames));
        };
    }

    // The loop run for `milliseconds` with its updates and draws; after each
    // `step` milliseconds a frame is drawn as the loop draws it (the loop may
    // have updated since its last one) and compared.
    void RunComparing(uint64_t milliseconds, uint64_t step, const std::string& where)
    {
        m_app->m_bDraw = true;
        for (uint64_t done = 0; done < milliseconds; done += step) {
            Run(step);
            (void)m_app->DrawFrame();
            Compare(where + " after " + std::to_string(done + step) + " ms");
        }
    }

    // The mouse moved through the window system to a point of the tree.
    void MoveTo(int x, int y) { m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, y)); }

    // Alt+Enter through the window system.
    void AltEnter()
    {
        Platform::TestWindowSystem& windows = m_app->TestWindows();
        windows.Key(m_app->MainWindow(), Platform::VK_MENU, true);
        windows.Key(m_app->MainWindow(), Platform::VK_RETURN, true);
        windows.Key(m_app->MainWindow(), Platform::VK_RETURN, false);
        windows.Key(m_app->MainWindow(), Platform::VK_MENU, false);
        Turns();
    }

    long m_iFrames = 0;
    int m_iCompared = 0;
    std::string m_sFirstDifference;
};

// The story's first segments from a new profile, every third frame
// compared.
TEST_F(FramesInParts, StorySegmentsShowWhatAWholeRedrawShows)
{
    m_Options.player = "";
    WatchFrames(3);
    ASSERT_TRUE(PlayChain({"new-game"}));
    EXPECT_GT(m_iCompared, 100);
    EXPECT_EQ(m_sFirstDifference, "");
}

struct ScreenCase {
    const char* name;
    Platform::Size desktop;
    int width;
    int bits;  // full screen, and of the desktop the window is made on
};

class FramesInPartsOnScreens : public FramesInParts, public ::testing::WithParamInterface<ScreenCase> {};

// A wide screen, full screen and stretched: the scene entered, the mouse
// over the picture and both bars, a close-up opened and closed; a window
// (Alt+Enter), the mouse moved there; another window in front and gone
// again, the window exposed; full screen again (Alt+Enter), the mouse over
// a bar.
TEST_P(FramesInPartsOnScreens, SwitchesAndAStretchedScreenShowWhatAWholeRedrawShows)
{
    const ScreenCase& screen = GetParam();
    StartWalk({.width = screen.width, .desktop = screen.desktop, .fullScreen = true});
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_iFullScreenBitDepth = screen.bits;
    if (screen.bits == 16)
        m_app->m_pMemoryDriver->SetDesktopFormat(Platform::PixelFormatRgb565);
    m_app->SetWindowed(false);
    ASSERT_FALSE(m_app->m_bIsWindowedNow);
    const int margin = hxScreenMarginX();
    ASSERT_GT(margin, 0);

    m_Scripts["into"] = LinesBefore(ReadSegmentText("platform-arrival"), "click Target_zoom_3");
    WatchFrames(4);
    ASSERT_TRUE(PlayIsolated("into"));
    RunComparing(300, 30, "the scene");
    for (const auto& [x, y] : {std::pair{margin / 2, 300}, std::pair{margin + 500, 400}, std::pair{margin + 1020, 200},
                               std::pair{margin + 1024 + margin / 2, 600}}) {
        MoveTo(x, y);
        RunComparing(60, 20, "the mouse at " + std::to_string(x) + "," + std::to_string(y));
    }
    m_Scripts["zoom"] = "enter 9\nclick Target_zoom_3\nwait 1 s\n";
    ASSERT_TRUE(PlayIsolated("zoom"));
    RunComparing(100, 20, "the close-up open");
    m_Scripts["closed"] = "enter 9\nclose-zoom\nwait 1 s\n";
    ASSERT_TRUE(PlayIsolated("closed"));
    RunComparing(100, 20, "the close-up closed");

    AltEnter();
    ASSERT_TRUE(m_app->m_bIsWindowedNow);
    RunComparing(200, 20, "a window");
    MoveTo(margin + 300, 200);
    RunComparing(60, 20, "a window, the mouse moved");
    m_app->TestWindows().Activate(m_app->MainWindow(), false);
    Turns();
    m_app->TestWindows().Activate(m_app->MainWindow(), true);
    Turns();
    RunComparing(60, 20, "the window found again");
    m_app->TestWindows().Expose(m_app->MainWindow());
    Turns();
    RunComparing(40, 20, "the window exposed");

    AltEnter();
    ASSERT_FALSE(m_app->m_bIsWindowedNow);
    RunComparing(200, 20, "full screen again");
    MoveTo(margin / 2, 500);
    RunComparing(60, 20, "full screen again, the mouse over a bar");

    EXPECT_GT(m_iCompared, 40);
    EXPECT_EQ(m_sFirstDifference, "");
}

INSTANTIATE_TEST_SUITE_P(Screens, FramesInPartsOnScreens,
                         ::testing::Values(ScreenCase{"Stretched1920x1080", {1920, 1080}, 1280, 32},
                                           ScreenCase{"Stretched1360x768At16Bits", {1360, 768}, 1280, 16}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace SceneTest
