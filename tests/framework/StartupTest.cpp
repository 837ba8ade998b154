// Start-up on the test backends: the logical width Init chooses, the single
// instance, and the display fallbacks and fatal ends of the first window.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "platform/system/ProcessEnd.h"
#include "storage/Common.h"
#include "support/TempFolder.h"

namespace StartupCases {

using namespace AppTest;
using namespace Platform;

// ---------------------------------------------------------------------------
// Logical width

struct WidthCase {
    const char* name;
    const char* switches;
    bool autoWidescreen;
    int width, height;  // logical size asked for
    Size desktop;
    int expectedWidth;
};

class StartupWidth : public ::testing::TestWithParam<WidthCase> {};

// The width is chosen before the window exists: the display's draw surface
// already has it.
TEST_P(StartupWidth, InitChoosesTheLogicalWidth)
{
    const WidthCase& c = GetParam();
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    TestApp app;
    app.m_iWidth = c.width;
    app.m_iHeight = c.height;
    app.m_bAutoWidescreen = c.autoWidescreen;
    app.SetCommandLine(std::string("game ") + c.switches);
    app.m_setUpWindows = [&c](TestWindowSystem& windows) {
        windows.SetDesktopSize(c.desktop);
        windows.SetWorkArea(Rect::FromSize(0, 0, c.desktop.width, c.desktop.height));
    };
    app.m_setUpDriver = [&c](MemoryDisplayDriver& driver) { driver.SetDesktopSize(c.desktop); };
    ASSERT_FALSE(app.Init().has_value());

    EXPECT_EQ(app.m_iWidth, c.expectedWidth);
    EXPECT_EQ(app.m_iHeight, c.height);
    EXPECT_EQ(app.GetDDInterface()->m_iDrawWidth, c.expectedWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupWidth,
    ::testing::Values(
        // 768 / 1080 x 1920 = 1365.3 lies within 60 of 1360, which also gives 1280.
        WidthCase{"FullHdDesktop", "", true, 1024, 768, {1920, 1080}, 1280},
        WidthCase{"WideLaptopDesktop", "", true, 1024, 768, {1366, 768}, 1280},
        WidthCase{"SixteenByTenDesktop", "", true, 1024, 768, {1280, 800}, 1280},
        WidthCase{"FiveByFourDesktop", "", true, 1024, 768, {1280, 1024}, 1024},
        WidthCase{"UltraWideDesktop", "", true, 1024, 768, {2560, 1080}, 1024},
        WidthCase{"FourByThreeSwitchOnAWideDesktop", "-4:3", true, 1024, 768, {1920, 1080}, 1024},
        WidthCase{"SixteenByNineSwitch", "-16:9", true, 1024, 768, {1024, 768}, 1360},
        WidthCase{"SixteenByTenSwitchWins", "-16:9 -16:10", true, 1024, 768, {1024, 768}, 1280},
        WidthCase{"OnlyTheGameSizeWidens", "", true, 800, 600, {1920, 1080}, 800},
        WidthCase{"NotAskedFor", "-16:9", false, 1024, 768, {1920, 1080}, 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Single instance

// Points the runtime folder (where instances meet) at a fresh folder.
class ScopedRuntimeFolder {
public:
    explicit ScopedRuntimeFolder(const std::string& folder)
    {
        if (const char* previous = std::getenv("XDG_RUNTIME_DIR"))
            m_previous = previous;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~ScopedRuntimeFolder()
    {
        if (m_previous)
            setenv("XDG_RUNTIME_DIR", m_previous->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::optional<std::string> m_previous;
};

class StartupInstance : public ::testing::Test {
protected:
    TestSupport::TempFolder m_folder;
    ScopedRuntimeFolder m_runtime{m_folder.String()};
    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    ScopedMessageBoxCapture m_boxes;
    TestApp m_first;

    void SetUp() override
    {
        m_first.m_bSingleInstance = true;
        ASSERT_FALSE(m_first.Init().has_value());
        m_first.ShowMainWindow();
    }
    void StartSecond(TestApp& second, const char* commandLine)
    {
        second.m_bSingleInstance = true;
        second.SetCommandLine(commandLine);
        m_result = second.Init();
    }

    std::optional<int> m_result;
};

// The second copy ends with exit code 0 before it makes a window, and the
// first comes forward from the taskbar.
TEST_F(StartupInstance, SecondInstanceEndsAndTheFirstComesForward)
{
    m_first.m_windows->UserMinimize(*m_first.GetMainWindow());
    m_first.PumpAndProcess();
    ASSERT_TRUE(m_first.GetMainWindow()->IsMinimized());

    TestApp second;
    StartSecond(second, "game");
    EXPECT_EQ(m_result, std::optional<int>(Glim::kExitSecondInstance));
    EXPECT_EQ(second.GetMainWindow(), nullptr);
    EXPECT_EQ(second.GetDDInterface(), nullptr);
    EXPECT_FALSE(second.m_bInitialized);
    EXPECT_TRUE(m_boxes.m_boxes.empty());

    // The request reaches the first instance on its listening thread; the
    // window comes forward at the next pump after that.
    for (int wait = 0; wait < 500 && m_first.GetMainWindow()->IsMinimized(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_first.PumpAndProcess();
    }
    EXPECT_FALSE(m_first.GetMainWindow()->IsMinimized());
    EXPECT_TRUE(m_first.GetMainWindow()->IsActive());
    EXPECT_FALSE(m_first.IsMuted());
}

// A screen saver does not claim the product: it runs beside the game and a
// later copy still finds the game first.
TEST_F(StartupInstance, ScreenSaverRunsBesideTheFirst)
{
    TestApp saver;
    StartSecond(saver, "game -screensaver");
    EXPECT_EQ(m_result, std::nullopt);
    EXPECT_TRUE(saver.m_bInitialized);

    TestApp blocked;
    StartSecond(blocked, "game");
    EXPECT_EQ(m_result, std::optional<int>(Glim::kExitSecondInstance));
}

// Once the first copy is gone the next one is first again.
TEST(StartupInstanceAlone, NextCopyAfterTheFirstEndedIsFirst)
{
    TestSupport::TempFolder folder;
    ScopedRuntimeFolder runtime(folder.String());
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    {
        TestApp first;
        first.m_bSingleInstance = true;
        ASSERT_FALSE(first.Init().has_value());
    }
    TestApp next;
    next.m_bSingleInstance = true;
    EXPECT_FALSE(next.Init().has_value());
}

// XDG_DATA_HOME pointed at a folder for the scope, and put back after.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& folder)
    {
        if (const char* previous = std::getenv("XDG_DATA_HOME"))
            m_previous = previous;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (m_previous)
            setenv("XDG_DATA_HOME", m_previous->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Without a runtime folder the lock and the socket lie in the application's
// own data folder, not loose at the top of the data home.
TEST(StartupInstanceAlone, WithoutARuntimeFolderTheLockLiesInTheDataFolder)
{
    TestSupport::TempFolder home;
    ScopedRuntimeFolder runtime("");
    unsetenv("XDG_RUNTIME_DIR");
    ScopedDataHome dataHome(home.String());
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    {
        TestApp first;
        first.m_bSingleInstance = true;
        ASSERT_FALSE(first.Init().has_value());
        const std::string folder = Glim::GetAppDataFolder();
        ASSERT_EQ(folder.rfind(home.String(), 0), 0u) << folder;
        EXPECT_NE(folder, home.String() + "/");
        size_t inFolder = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            inFolder += entry.path().extension() == ".lock" || entry.path().extension() == ".sock" ? 1 : 0;
        EXPECT_EQ(inFolder, 2u);
        for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
            EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
}

// A start the application refuses before its window (its saves or its data
// cannot be used) takes no lock: without a runtime folder the lock would be
// left in the data folder by a start that was to change nothing.
TEST(StartupInstanceAlone, AStartRefusedBeforeTheWindowLeavesNoLock)
{
    class RefusingApp : public TestApp {
        void InitBeforeWindow() override { EndProgram(5); }
    };
    TestSupport::TempFolder home;
    ScopedRuntimeFolder runtime("");
    unsetenv("XDG_RUNTIME_DIR");
    ScopedDataHome dataHome(home.String());
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    {
        RefusingApp app;
        app.m_bSingleInstance = true;
        EXPECT_EQ(app.Init(), std::optional<int>(5));
        EXPECT_EQ(app.GetMainWindow(), nullptr);
    }
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(home.Path()), {}), 0)
        << "the start left something in the data home";
}

// ---------------------------------------------------------------------------
// Display fallbacks

struct DisplayCase {
    const char* name;
    bool windowed;
    std::function<void(MemoryDisplayDriver&)> setUp;
    std::optional<int> exitCode;
    bool windowedAfter;
    const char* message;  // part of the one fatal message, or null for none
};

class StartupDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(StartupDisplay, FallsBackOrEndsWithAMessage)
{
    const DisplayCase& c = GetParam();
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    ScopedMessageBoxCapture boxes;
    TestApp app;
    app.m_bWindowed = c.windowed;
    app.m_setUpDriver = c.setUp;

    EXPECT_EQ(app.Init(), c.exitCode);
    if (c.message) {
        ASSERT_EQ(boxes.m_boxes.size(), 1u);
        EXPECT_THAT(boxes.m_boxes[0], ::testing::HasSubstr(c.message));
        EXPECT_FALSE(app.m_bInitialized);
        EXPECT_TRUE(app.m_bShutdown);  // the loop would not start
        EXPECT_EQ(app.GetExitCode(), c.exitCode);
        return;
    }
    EXPECT_TRUE(boxes.m_boxes.empty());
    EXPECT_EQ(app.m_bIsWindowedNow, c.windowedAfter);
    EXPECT_EQ(app.GetMainWindow()->GetKind(), c.windowedAfter ? WindowKind::Framed : WindowKind::FullScreen);
    EXPECT_TRUE(app.GetDDInterface()->m_bReady);
    EXPECT_EQ(app.m_bForceFullscreen, c.windowed && !c.windowedAfter);
    EXPECT_EQ(app.m_bForceWindowed, !c.windowed && c.windowedAfter);
}

void TwentyFourBitDesktop(MemoryDisplayDriver& driver)
{
    driver.SetDesktopFormat(PixelFormatRgb888);
}
void NoDisplayModes(MemoryDisplayDriver& driver)
{
    driver.SetFailure(DisplayCall::SetDisplayMode, DDERR_INVALIDMODE);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupDisplay,
    ::testing::Values(
        DisplayCase{"WindowOnAnUnsupportedDepthGoesFullScreen", true, TwentyFourBitDesktop, std::nullopt, false,
                    nullptr},
        DisplayCase{"FullScreenRefusedGoesToAWindow", false, NoDisplayModes, std::nullopt, true, nullptr},
        DisplayCase{"WindowThenFullScreenRefused", true,
                    [](MemoryDisplayDriver& driver) {
                        TwentyFourBitDesktop(driver);
                        NoDisplayModes(driver);
                    },
                    Glim::kExitNoDisplay, false, "Please set your desktop color depth to 16 bit."},
        DisplayCase{"FullScreenThenWindowRefused", false,
                    [](MemoryDisplayDriver& driver) {
                        TwentyFourBitDesktop(driver);
                        driver.SetFailure(DisplayCall::SetCooperativeLevel, DDERR_NOEXCLUSIVEMODE, 1);
                    },
                    Glim::kExitNoDisplay, true, "Please set your desktop color depth to 16 bit."},
        DisplayCase{"NoSurfaces", true,
                    [](MemoryDisplayDriver& driver) {
                        driver.SetFailure(DisplayCall::CreateSurface, DDERR_OUTOFMEMORY);
                    },
                    Glim::kExitNoDisplay, true,
                    "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL CreateSurface Windowed Primary"}),
    [](const auto& info) { return std::string(info.param.name); });

// Setting up a display can take seconds: the window stays hidden through
// Init in either mode and shows when Start runs the loop, its display ready.
class StartupShowing : public ::testing::TestWithParam<bool> {};

TEST_P(StartupShowing, TheWindowShowsWhenTheLoopStarts)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    TestApp app;
    app.m_bWindowed = GetParam();
    app.m_bUseLoadingThread = false;
    ASSERT_FALSE(app.Init().has_value());
    EXPECT_FALSE(app.GetMainWindow()->IsVisible());

    std::optional<bool> shownInTheLoop;
    app.m_onFrame = [&app, &shownInTheLoop] {
        shownInTheLoop = app.GetMainWindow()->IsVisible() && app.GetDDInterface()->m_bReady;
        app.Shutdown();
    };
    app.Start();
    EXPECT_EQ(shownInTheLoop, std::optional<bool>(true));
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupShowing, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Window" : "FullScreen"); });

// An end signal during the start: Init opens no window and ends with exit
// code 0, and Start runs no loop.
TEST(StartupEndSignal, NoWindowOpensAfterAnEndSignal)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    TestApp app;
    Platform::InstallEndSignalHandlers();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(app.Init(), std::optional<int>(0));
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    bool looped = false;
    app.m_onFrame = [&app, &looped] {
        looped = true;
        app.Shutdown();
    };
    app.Start();
    EXPECT_FALSE(looped);
    Platform::RemoveEndSignalHandlers();
}

// A display that cannot make its 3-D surfaces falls back to 2-D without a
// word.
TEST(StartupDisplay3D, FailingThreeDFallsBackSilently)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    ScopedMessageBoxCapture boxes;
    TestApp app;
    ASSERT_FALSE(app.Init().has_value());
    app.m_driver->SetFailure(DisplayCall::CreateSurface, DDERR_OUTOFMEMORY, -1, 0, DDSCAPS_3DDEVICE);
    app.ChangeScreenMode(true, true, true);

    EXPECT_TRUE(boxes.m_boxes.empty());
    EXPECT_FALSE(app.GetDDInterface()->m_bIs3D);
    EXPECT_TRUE(app.m_b3DChanged);
    EXPECT_TRUE(app.GetDDInterface()->m_bReady);
    EXPECT_EQ(app.GetExitCode(), std::nullopt);
}

// No video device: the message, then exit code 1.
class NoVideoApp : public TestApp {
public:
    std::unique_ptr<WindowSystem> CreateWindowSystem() override { return nullptr; }
};

TEST(StartupNoVideo, InitReportsTheMissingDisplay)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    ScopedMessageBoxCapture boxes;
    NoVideoApp app;
    EXPECT_EQ(app.Init(), std::optional<int>(Glim::kExitNoDisplay));
    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_THAT(boxes.m_boxes[0], ::testing::HasSubstr("Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL"));
}

}  // namespace
