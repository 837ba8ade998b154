// The main window on the scripted window system: what the window procedure
// queues and answers at once, the routing of queued input, the Alt+Enter and
// maximise mode switches, minimise muting, typed text in the interface
// language's code page, the framed window's fit to the work area, and a
// sweep over the ways the window changes, each repeated quickly, with an end
// signal at every point of it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <optional>

#include "AppTestSupport.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Listeners.h"
#include "framework/widgets/Widget.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/GameClock.h"
#include "platform/system/ProcessEnd.h"
#include "storage/TextConversion.h"

namespace WindowProcedureCases {

using namespace AppTest;
using namespace Platform;

// A focusable widget that logs what reaches it, in its own coordinates.
class LogWidget : public Glim::Widget {
public:
    LogWidget()
    {
        m_fX = 100;
        m_fY = 50;
        m_iWidth = 200;
        m_iHeight = 100;
    }
    void GotFocus() override { Log("got focus"); }
    void MouseEnter() override { Log("enter"); }
    void MouseLeave() override { Log("leave"); }
    void LostFocus() override { Log("lost focus"); }
    void KeyDown(int key) override { Log("key down " + std::to_string(key)); }
    void KeyUp(int key) override { Log("key up " + std::to_string(key)); }
    void KeyChar(char character) override { m_chars += character; }
    void MouseDownCode(int x, int y, int code) override { Log(Point("down", x, y) + " " + std::to_string(code)); }
    void MouseUpCode(int x, int y, int code) override { Log(Point("up", x, y) + " " + std::to_string(code)); }
    void MouseWheel(int steps) override { Log("wheel " + std::to_string(steps)); }
    bool WantsFocus() override { return true; }

    std::vector<std::string> m_log;
    std::string m_chars;

private:
    static std::string Point(const char* what, int x, int y)
    {
        return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
    }
    void Log(std::string event) { m_log.push_back(std::move(event)); }
};

class WindowApp : public TestApp {
public:
    bool KeyDownHook(int key, bool ctrl, bool alt) override
    {
        m_hookCalls.push_back({key, ctrl, alt});
        return key == VK_F12;  // claimed by the game
    }
    void CloseRequested() override { ++m_closeRequests; }
    void UpdateCursor() override { ++m_cursorUpdates; }
    void RawMouseMessage(uint32_t message) override
    {
        if (message == WM_LBUTTONDOWN)
            ++m_presses;
    }

    struct HookCall {
        int key;
        bool ctrl;
        bool alt;
        friend bool operator==(const HookCall&, const HookCall&) = default;
    };
    std::vector<HookCall> m_hookCalls;
    int m_closeRequests = 0;
    int m_cursorUpdates = 0;
    int m_presses = 0;
};

// A shown, focused application in a window, with the logging widget as its
// focus widget.
class WindowFixture : public ::testing::Test {
protected:
    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    RecordingSound m_sound;
    ScopedSoundServices m_services{&m_sound};
    WindowApp m_app;
    LogWidget m_widget;

    void SetUp() override { Start(); }
    void TearDown() override
    {
        if (m_widget.m_pParent != nullptr)
            m_widget.m_pParent->RemoveChild(&m_widget);
    }
    void Start()
    {
        ASSERT_FALSE(m_app.Init().has_value());
        m_app.ShowMainWindow();
        m_app.GetWidgetManager()->AddChild(&m_widget);
        m_app.GetWidgetManager()->SetFocus(&m_widget);
        m_widget.m_log.clear();
    }

    Window& MainWindow() { return *m_app.GetMainWindow(); }
    TestWindowSystem& Input() { return *m_app.m_windows; }
    std::vector<std::pair<uint32_t, uintptr_t>> Queued() const
    {
        std::vector<std::pair<uint32_t, uintptr_t>> queued;
        for (const Glim::QueuedMessage& record : m_app.GetInputQueue())
            queued.push_back({record.m_iMessage, record.m_wParam});
        return queued;
    }
    void Key(int key, bool down) { Input().Key(MainWindow(), key, down); }
};

// ---------------------------------------------------------------------------
// What the procedure queues

struct QueueScript {
    const char* name;
    std::function<void(WindowFixture&, Window&, TestWindowSystem&, FakeTimeSource&)> script;
    std::vector<std::pair<uint32_t, uintptr_t>> queued;
    int closeRequests;
};

class WindowQueue : public WindowFixture, public ::testing::WithParamInterface<QueueScript> {
protected:
    void RunScript()
    {
        GetParam().script(*this, MainWindow(), Input(), *m_clock);
        m_app.PumpWindowMessages();
    }
};

// The loop is blocked while the script runs: the queue shows what the
// procedure kept for it.
TEST_P(WindowQueue, QueuesWhatTheLoopNeeds)
{
    // Whatever showing the window queued is handled first.
    m_app.PumpAndProcess();
    RunScript();
    EXPECT_EQ(Queued(), GetParam().queued);
    EXPECT_EQ(m_app.m_closeRequests, GetParam().closeRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowQueue,
    ::testing::Values(
        QueueScript{"TwentyTimersLeaveOne",
                    [](WindowFixture&, Window& window, TestWindowSystem& input, FakeTimeSource& clock) {
                        for (int i = 0; i < 20; ++i) {
                            clock.AdvanceMilliseconds(10);
                            input.PumpMessages();
                        }
                        window.SendMessage(WM_TIMER, Glim::kUpdateTimerId, 0);
                    },
                    {{WM_TIMER, Glim::kUpdateTimerId}},
                    0},
        QueueScript{"NothingAfterClose",
                    [](WindowFixture&, Window& window, TestWindowSystem& input, FakeTimeSource&) {
                        input.Key(window, 'A', true);
                        input.UserClose(window);
                        input.Key(window, 'B', true);
                        input.MouseButton(window, TestWindowSystem::Button::Left, true, {5, 5});
                    },
                    {{WM_KEYDOWN, 'A'}, {WM_CLOSE, 0}},
                    1},
        QueueScript{"AltF4Closes",
                    [](WindowFixture&, Window& window, TestWindowSystem& input, FakeTimeSource&) {
                        input.Key(window, VK_MENU, true);
                        input.Key(window, VK_F4, true);
                        input.Key(window, VK_F4, false);
                        input.Key(window, VK_MENU, false);
                    },
                    {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_F4}, {WM_CLOSE, 0}},
                    1},
        QueueScript{"AltXIsSwallowed",
                    [](WindowFixture&, Window& window, TestWindowSystem& input, FakeTimeSource&) {
                        input.Key(window, VK_MENU, true);
                        input.Key(window, 'X', true);
                        input.Key(window, 'X', false);
                        input.Key(window, VK_MENU, false);
                    },
                    {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSKEYUP, 'X'}, {WM_SYSKEYUP, VK_MENU}},
                    0},
        QueueScript{"DisplayChangeDroppedWhileColourChangeQueued",
                    [](WindowFixture&, Window& window, TestWindowSystem&, FakeTimeSource&) {
                        window.SendMessage(WM_SYSCOLORCHANGE, 0, 0);
                        window.SendMessage(WM_DISPLAYCHANGE, 32, 0);
                    },
                    {{WM_SYSCOLORCHANGE, 0}},
                    0},
        QueueScript{"ClaimedKeyDownIsNotQueued",
                    [](WindowFixture&, Window& window, TestWindowSystem& input, FakeTimeSource&) {
                        input.Key(window, VK_F12, true);
                        input.Key(window, VK_F12, false);
                    },
                    {{WM_KEYUP, VK_F12}},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// The hook sees every key-down with the modifier state of that moment.
TEST_F(WindowFixture, KeyDownHookSeesCtrlAndAlt)
{
    Key(VK_CONTROL, true);
    Key('S', true);
    Key(VK_CONTROL, false);
    Key(VK_MENU, true);
    Key('S', true);
    m_app.PumpWindowMessages();
    EXPECT_EQ(m_app.m_hookCalls, (std::vector<WindowApp::HookCall>{{VK_CONTROL, true, false},
                                                                   {'S', true, false},
                                                                   {VK_MENU, false, true},
                                                                   {'S', false, true}}));
}

// A press released before the window is pumped still reaches the hook, and
// the focus widget gets the press and then the release.
TEST_F(WindowFixture, AQuickPressReachesTheHookAndTheWidgetInOrder)
{
    Key('A', true);
    Key('A', false);
    m_app.PumpAndProcess();
    EXPECT_EQ(m_app.m_hookCalls, (std::vector<WindowApp::HookCall>{{'A', false, false}}));
    EXPECT_EQ(m_widget.m_log, (std::vector<std::string>{"key down 65", "key up 65"}));
}

// ---------------------------------------------------------------------------
// Routing of queued input

// Mouse points reach the widgets in their own coordinates; a release keeps
// the capture while another button is still down; the wheel goes to the
// focus widget wherever the mouse is.
TEST_F(WindowFixture, MouseButtonsCaptureAndWheelGoesToTheFocusWidget)
{
    using Button = TestWindowSystem::Button;
    Input().MouseMove(MainWindow(), {150, 80});
    Input().MouseButton(MainWindow(), Button::Left, true, {150, 80});
    Input().MouseButton(MainWindow(), Button::Right, true, {152, 81});
    Input().MouseButton(MainWindow(), Button::Right, false, {152, 81});
    m_app.PumpAndProcess();
    EXPECT_TRUE(MainWindow().HasCapture());

    Input().MouseButton(MainWindow(), Button::Left, false, {500, 400});
    m_app.PumpAndProcess();
    EXPECT_FALSE(MainWindow().HasCapture());

    Input().MouseWheel(MainWindow(), -2);
    m_app.PumpAndProcess();
    EXPECT_EQ(m_widget.m_log, (std::vector<std::string>{"enter", "down 50,30 1", "down 52,31 -1", "up 52,31 -1",
                                                        "leave", "up 400,350 1", "wheel -2"}));
}

// The timer notices the pointer leaving the window: the hover widget is left
// and the cursor hook runs.
TEST_F(WindowFixture, TimerNoticesThePointerLeavingTheWindow)
{
    m_app.m_bInMainLoop = true;
    Input().MouseMove(MainWindow(), {150, 80});
    m_clock->AdvanceMilliseconds(10);
    m_app.PumpAndProcess();
    ASSERT_TRUE(m_app.m_bMouseInWindow);
    int cursorUpdates = m_app.m_cursorUpdates;
    Input().MouseLeave(MainWindow());
    m_clock->AdvanceMilliseconds(10);
    m_app.PumpAndProcess();
    EXPECT_FALSE(m_app.m_bMouseInWindow);
    EXPECT_GT(m_app.m_cursorUpdates, cursorUpdates);
    EXPECT_EQ(m_widget.m_log, (std::vector<std::string>{"enter", "leave"}));
}

// Typed text arrives as UTF-8 and reaches the widgets as bytes of the
// interface language's code page; the UTF-8 languages keep it.
struct TextCase {
    const char* name;
    uint8_t language;
    const char* typed;
    std::string received;
};

class WindowText : public WindowFixture, public ::testing::WithParamInterface<TextCase> {
protected:
    void TearDown() override
    {
        hxSetLanguage(0);
        WindowFixture::TearDown();
    }
};

TEST_P(WindowText, ArrivesInTheLanguagesCodePage)
{
    hxSetLanguage(GetParam().language);
    Input().Text(MainWindow(), GetParam().typed);
    m_app.PumpAndProcess();
    EXPECT_EQ(m_widget.m_chars, GetParam().received);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowText,
                         ::testing::Values(TextCase{"Western", 0, "Caf\u00e9", "Caf\xe9"},
                                           TextCase{"Cyrillic", 1, "\u0439a", "\xe9" "a"},
                                           TextCase{"MissingFromTheCodePage", 0, "\u0439", "?"},
                                           TextCase{"Korean", 5, "\ud55c", "\xed\x95\x9c"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Minimise and focus

// Minimising mutes (automatic mutes, one for the minimised state and one for
// the focus it takes), tells the sound engine the application went inactive
// and takes the focus from the widgets; restoring undoes all of it and
// redraws the whole tree.
TEST_F(WindowFixture, MinimiseMutesAndRestoreUnmutes)
{
    m_sound.m_log.clear();
    Input().UserMinimize(MainWindow());
    m_app.PumpAndProcess();
    EXPECT_TRUE(m_app.m_bMinimized);
    EXPECT_TRUE(m_app.IsMuted());
    EXPECT_EQ(m_app.m_iAutoMuteCount, m_app.m_iMuteCount);
    EXPECT_EQ(m_sound.m_log, std::vector<std::string>{"app deactivated"});
    EXPECT_EQ(m_widget.m_log, std::vector<std::string>{"lost focus"});

    m_app.GetWidgetManager()->DrawDirtyWidgets();
    Input().UserRestore(MainWindow());
    m_app.PumpAndProcess();
    EXPECT_FALSE(m_app.m_bMinimized);
    EXPECT_EQ(m_app.m_iMuteCount, 0);
    EXPECT_EQ(m_app.m_iAutoMuteCount, 0);
    EXPECT_EQ(m_sound.m_log, (std::vector<std::string>{"app deactivated", "app activated"}));
    EXPECT_DOUBLE_EQ(m_sound.m_activationTime, hxClockTime());
    EXPECT_EQ(m_widget.m_log, (std::vector<std::string>{"lost focus", "got focus"}));
    EXPECT_TRUE(m_app.GetWidgetManager()->DrawDirtyWidgets());
}

TEST_F(WindowFixture, WithoutMuteOnFocusLossMinimisingKeepsTheSound)
{
    m_app.m_bMuteOnLostFocus = false;
    Input().UserMinimize(MainWindow());
    m_app.PumpAndProcess();
    EXPECT_TRUE(m_app.m_bMinimized);
    EXPECT_FALSE(m_app.IsMuted());
}

// The second instance's message restores a minimised window and raises it.
TEST_F(WindowFixture, NotifyMessageBringsTheWindowForward)
{
    Input().UserMinimize(MainWindow());
    m_app.PumpAndProcess();
    ASSERT_TRUE(MainWindow().IsMinimized());
    ASSERT_NE(m_app.m_iNotifyMessage, 0u);
    ASSERT_TRUE(MainWindow().PostMessage(m_app.m_iNotifyMessage, 0, 0));
    m_app.PumpAndProcess();
    EXPECT_FALSE(MainWindow().IsMinimized());
    EXPECT_TRUE(MainWindow().IsActive());
    EXPECT_FALSE(m_app.IsMuted());
}

// In screen-saver mode a few small moves are claimed; more movement or a key
// ends the program through a close of the window.
struct SaverCase {
    const char* name;
    std::function<void(Window&, TestWindowSystem&)> script;
    bool ends;
};

class WindowScreenSaver : public WindowFixture, public ::testing::WithParamInterface<SaverCase> {
protected:
    void SetUp() override
    {
        m_app.SetCommandLine("saver.scr -screensaver");
        WindowFixture::SetUp();
    }
};

TEST_P(WindowScreenSaver, FirstRealInputEndsIt)
{
    m_app.PumpAndProcess();
    GetParam().script(MainWindow(), Input());
    m_app.PumpAndProcess();
    m_app.PumpAndProcess();  // the close it posted
    EXPECT_EQ(m_app.m_bShutdown, GetParam().ends);
}

void MoveMouse(Window& window, TestWindowSystem& input, int moves)
{
    for (int i = 1; i <= moves; ++i)
        input.MouseMove(window, {100 + i, 100});
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowScreenSaver,
    ::testing::Values(
        SaverCase{"ThreeMovesAreClaimed", [](Window& w, TestWindowSystem& i) { MoveMouse(w, i, 3); }, false},
        SaverCase{"FourthMoveEndsIt", [](Window& w, TestWindowSystem& i) { MoveMouse(w, i, 4); }, true},
        SaverCase{"KeyEndsIt", [](Window& w, TestWindowSystem& i) { i.Key(w, VK_SPACE, true); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An end signal, or the window system's close (its close button, the end of
// the session), ends the program in every mode, the screen saver's too,
// whatever the saver lets pass at the time: the game is asked once to save,
// and the loop's next turns end it.
struct EndCase {
    const char* name;
    bool screenSaver;
    std::function<void(Window&, TestWindowSystem&)> before;
    bool signal;  // else the window system's close

    friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

class WindowEnd : public WindowFixture, public ::testing::WithParamInterface<EndCase> {
protected:
    void SetUp() override
    {
        if (GetParam().screenSaver)
            m_app.SetCommandLine("saver.scr -screensaver");
        WindowFixture::SetUp();
    }
};

TEST_P(WindowEnd, EndsSoonAskingTheGameToSaveOnce)
{
    const EndCase& c = GetParam();
    m_app.PumpAndProcess();
    c.before(MainWindow(), Input());
    m_app.PumpAndProcess();
    ASSERT_FALSE(m_app.m_bShutdown);

    Platform::InstallEndSignalHandlers();
    if (c.signal)
        EXPECT_EQ(std::raise(SIGTERM), 0);
    else
        Input().UserClose(MainWindow());
    const uint64_t before = m_clock->NowNanoseconds();
    m_app.m_iLoopState = 0;
    for (int turn = 0; turn < 20 && !m_app.m_bShutdown; ++turn) {
        bool updated = false;
        m_app.LoopIteration(&updated);
    }
    const uint64_t elapsed = m_clock->NowNanoseconds() - before;
    const bool ended = m_app.m_bShutdown;
    Platform::RemoveEndSignalHandlers();

    EXPECT_TRUE(ended);
    EXPECT_EQ(m_app.m_closeRequests, 1);
    EXPECT_LT(elapsed, 350ull * 1000000ull);
}

void Nothing(Window&, TestWindowSystem&) {}
// The screen saver's allowance: small moves it claims.
void ThreeMoves(Window& window, TestWindowSystem& input) { MoveMouse(window, input, 3); }
// The monitor going dark: for a second the saver lets a close through
// without ending itself.
void MonitorOff(Window& window, TestWindowSystem&) { window.SendMessage(WM_SYSCOMMAND, SC_MONITORPOWER, 2); }

INSTANTIATE_TEST_SUITE_P(
    Window, WindowEnd,
    ::testing::Values(EndCase{"SignalInANormalRun", false, Nothing, true},
                      EndCase{"CloseInANormalRun", false, Nothing, false},
                      EndCase{"SignalToTheScreenSaver", true, Nothing, true},
                      EndCase{"CloseOfTheScreenSaver", true, Nothing, false},
                      EndCase{"SignalToTheScreenSaverAfterSmallMoves", true, ThreeMoves, true},
                      EndCase{"CloseOfTheScreenSaverAfterSmallMoves", true, ThreeMoves, false},
                      EndCase{"SignalToTheScreenSaverAsTheMonitorGoesDark", true, MonitorOff, true},
                      EndCase{"CloseOfTheScreenSaverAsTheMonitorGoesDark", true, MonitorOff, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Mode switches

struct ModeScript {
    const char* name;
    bool startWindowed;
    bool forceWindowed;
    std::function<void(Window&, TestWindowSystem&)> script;
    bool windowedAfter;
};

class WindowModeSwitch : public WindowFixture, public ::testing::WithParamInterface<ModeScript> {
protected:
    void SetUp() override
    {
        m_app.m_bWindowed = GetParam().startWindowed;
        m_app.m_bForceWindowed = GetParam().forceWindowed;
        WindowFixture::SetUp();
    }
};

// Alt+Enter (held, not yet released) and maximising replace the window and
// the display; the held keys are forgotten after a switch, the widgets draw
// into the new screen image and the next frame is presented.
TEST_P(WindowModeSwitch, ReplacesTheWindowAndTheDisplay)
{
    const ModeScript& c = GetParam();
    m_app.PumpAndProcess();
    c.script(MainWindow(), Input());
    m_app.PumpAndProcess();

    Window* after = m_app.GetMainWindow();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(m_app.m_bIsWindowedNow, c.windowedAfter);
    EXPECT_EQ(after->GetKind(), c.windowedAfter ? WindowKind::Framed : WindowKind::FullScreen);
    EXPECT_EQ(m_app.GetDDInterface()->m_bWindowedSetup, c.windowedAfter);
    EXPECT_EQ(Input().IsDisplayRequired(), !c.windowedAfter);
    bool switched = c.windowedAfter != c.startWindowed;
    EXPECT_EQ(m_app.GetWidgetManager()->IsKeyDown(VK_MENU), !switched);
    EXPECT_EQ(m_app.m_bAltDown, !switched);
    EXPECT_TRUE(after->IsActive());
    EXPECT_TRUE(m_app.m_bHasFocus);
    EXPECT_FALSE(m_app.IsMuted());
    EXPECT_EQ(m_app.GetWidgetManager()->GetDrawImage(), m_app.GetDDInterface()->m_pScreenImage.get());

    uint32_t presents = m_app.m_driver->PresentCount();
    m_app.m_bForcePresent = true;
    m_clock->AdvanceMilliseconds(20);
    EXPECT_TRUE(m_app.DrawFrame());
    EXPECT_FALSE(m_app.m_bDisplayLost);
    EXPECT_GT(m_app.m_driver->PresentCount(), presents);
}

void HoldAltEnter(Window& window, TestWindowSystem& input)
{
    input.Key(window, VK_MENU, true);
    input.Key(window, VK_RETURN, true);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowModeSwitch,
    ::testing::Values(ModeScript{"AltEnterInAWindow", true, false, HoldAltEnter, false},
                      ModeScript{"AltEnterInFullScreen", false, false, HoldAltEnter, true},
                      ModeScript{"AltEnterWhileWindowedIsForced", true, true, HoldAltEnter, true},
                      ModeScript{"MaximiseGoesFullScreen", true, false,
                                 [](Window& window, TestWindowSystem& input) { input.UserMaximize(window); },
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture's copy in the screen's format is made once: a switch that keeps
// the format keeps the copy, one to another depth (full screen in 16 bits)
// makes it again in the new format.
TEST_F(WindowFixture, ASwitchConvertsPicturesAgainOnlyForAnotherScreenFormat)
{
    struct Case {
        int fullScreenDepth;
        bool convertedAgain;
        uint32_t redAfter;
        uint32_t colourBits;  // of a native word
    };
    for (const Case& c : {Case{32, false, 0x00FF0000u, 0x00FFFFFFu}, Case{16, true, 0xF800u, 0xFFFFu}}) {
        SCOPED_TRACE(std::to_string(c.fullScreenDepth) + " bits full screen");
        m_app.m_iFullScreenBitDepth = c.fullScreenDepth;
        ASSERT_TRUE(m_app.m_bIsWindowedNow);
        std::unique_ptr<Glim::MemoryImage> picture = Glim::MemoryImage::Create(4, 4, m_app.GetImageHost());
        std::fill_n(picture->GetPixels(), 16, 0xFFFF0000u);
        picture->PixelsChanged();
        uint32_t* copy = picture->GetNativeBits(*m_app.GetDDInterface());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy[0] & 0x00FFFFFFu, 0x00FF0000u);
        // A mark only the copy made before the switch has.
        constexpr uint32_t kMark = 0x00123456u;
        copy[0] = kMark;

        HoldAltEnter(MainWindow(), Input());
        m_app.PumpAndProcess();
        ASSERT_FALSE(m_app.m_bIsWindowedNow);
        const uint32_t* after = picture->GetNativeBits(*m_app.GetDDInterface());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(c.convertedAgain ? after[0] & c.colourBits : after[0], c.convertedAgain ? c.redAfter : kMark);
        EXPECT_EQ(after[1] & c.colourBits, c.redAfter);

        Key(VK_RETURN, false);
        Key(VK_MENU, false);
        HoldAltEnter(MainWindow(), Input());
        m_app.PumpAndProcess();
        Key(VK_RETURN, false);
        Key(VK_MENU, false);
        m_app.PumpAndProcess();
        ASSERT_TRUE(m_app.m_bIsWindowedNow);
    }
}

// A window the user moved comes back at the same place after a round trip
// through full screen.
TEST_F(WindowFixture, MovedWindowKeepsItsPlaceAcrossFullScreen)
{
    Input().UserMove(MainWindow(), {300, 200});
    m_app.PumpAndProcess();
    HoldAltEnter(MainWindow(), Input());
    m_app.PumpAndProcess();
    ASSERT_FALSE(m_app.m_bIsWindowedNow);
    Key(VK_RETURN, false);
    Key(VK_MENU, false);
    HoldAltEnter(MainWindow(), Input());
    m_app.PumpAndProcess();
    ASSERT_TRUE(m_app.m_bIsWindowedNow);
    EXPECT_EQ(MainWindow().GetFrameRect().left, 300);
    EXPECT_EQ(MainWindow().GetFrameRect().top, 200);
}

// ---------------------------------------------------------------------------
// The framed window on the work area

struct FitCase {
    const char* name;
    int width, height;  // logical size
    Platform::Rect workArea;
    int preferredX, preferredY;
    Platform::Size client;
    Platform::Rect frame;
};

class WindowFit : public ::testing::TestWithParam<FitCase> {};

// The frame (1-pixel border, 30-pixel caption) fits the work area: the
// client shrinks line by line keeping its shape; a remembered position keeps
// 4 pixels inside the work area; without one the window is centred with 38.2%
// of the free height above it. The logical screen stays as it was and mouse
// points are scaled to it.
TEST_P(WindowFit, FrameFitsTheWorkArea)
{
    const FitCase& c = GetParam();
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    TestApp app;
    app.m_iWidth = c.width;
    app.m_iHeight = c.height;
    app.m_iPreferredX = c.preferredX;
    app.m_iPreferredY = c.preferredY;
    app.m_setUpWindows = [&c](TestWindowSystem& windows) {
        windows.SetWorkArea(c.workArea);
        windows.SetFrameMetrics(1, 30);
    };
    ASSERT_FALSE(app.Init().has_value());

    EXPECT_EQ(app.GetMainWindow()->GetClientSize(), c.client);
    EXPECT_EQ(app.GetMainWindow()->GetFrameRect(), c.frame);
    EXPECT_EQ(app.m_iWindowWidth, c.client.width);
    EXPECT_EQ(app.m_iWidth, c.width);
    EXPECT_EQ(app.GetDDInterface()->m_iDrawWidth, c.width);
    int x = c.client.width - 1;
    int y = c.client.height - 1;
    app.GetWidgetManager()->MapMousePoint(x, y);
    EXPECT_EQ(x, c.width * (c.client.width - 1) / c.client.width);
    EXPECT_EQ(y, c.height * (c.client.height - 1) / c.client.height);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowFit,
    ::testing::Values(FitCase{"ShrinksKeepingTheShape", 1024, 768, {0, 0, 1024, 740}, -1, -1, {944, 708},
                              {39, 0, 985, 740}},
                      FitCase{"CentredWithoutAPosition", 640, 480, {0, 0, 1024, 768}, -1, -1, {640, 480},
                              {191, 97, 833, 609}},
                      FitCase{"PositionOffTheRightEdge", 640, 480, {0, 0, 1024, 768}, 900, 100, {640, 480},
                              {378, 100, 1020, 612}},
                      FitCase{"PositionAboveTheWorkArea", 640, 480, {0, 40, 1024, 768}, -50, 10, {640, 480},
                              {4, 44, 646, 556}},
                      // Shrunk to the work area's height, no room is left for
                      // the margins: the frame keeps its top edge on screen.
                      FitCase{"AsHighAsTheWorkAreaAtARememberedPlace", 1024, 768, {0, 0, 1366, 768}, 75, 0,
                              {981, 736}, {75, 0, 1058, 768}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The window's life: a sweep over the ways it changes

class CountingButtonListener : public Glim::ButtonListener {
public:
    void ButtonClicked(int) override { ++m_clicks; }
    int m_clicks = 0;
};

// An application shown full screen or in a window, with the logging widget
// as its focus widget and a button beside it; the focus comes at once or,
// as a window manager hands it out, later.
struct ShownApp {
    ShownApp(bool windowed, bool focusLater, std::optional<Platform::Size> desktop = std::nullopt)
    {
        app.m_bWindowed = windowed;
        app.m_setUpWindows = [focusLater, desktop](TestWindowSystem& windows) {
            windows.SetFocusFromWindowManager(focusLater);
            if (desktop) {
                windows.SetDesktopSize(*desktop);
                windows.SetWorkArea(Platform::Rect{0, 0, desktop->width, desktop->height});
            }
        };
        ok = !app.Init().has_value();
        if (!ok)
            return;
        app.ShowMainWindow();
        button.Resize(400, 300, 100, 40);
        app.GetWidgetManager()->AddChild(&widget);
        app.GetWidgetManager()->AddChild(&button);
        app.GetWidgetManager()->SetFocus(&widget);
        app.PumpAndProcess();
        widget.m_log.clear();
    }
    ~ShownApp()
    {
        for (Glim::Widget* child : {static_cast<Glim::Widget*>(&widget), static_cast<Glim::Widget*>(&button)})
            if (child->m_pParent != nullptr)
                child->m_pParent->RemoveChild(child);
    }
    Window& MainWindow() { return *app.GetMainWindow(); }
    TestWindowSystem& Input() { return *app.m_windows; }

    WindowApp app;
    LogWidget widget;
    CountingButtonListener listener;
    Glim::ButtonWidget button{1, &listener};
    bool ok = false;
};

// One way the window changes, there and back, as the player or the system
// does it: its parts come one after the other without the loop turning
// between them (a quick player, a busy loop), unless `handledBetween`.
struct WindowChange {
    const char* name;
    bool windowed;
    bool focusLater;  // under a window manager
    std::vector<std::function<void(ShownApp&)>> parts;
    bool handledBetween;
    int focusLosses;  // the player's, in each change
    bool endsWindowed;

    friend void PrintTo(const WindowChange& change, std::ostream* out) { *out << change.name; }
};

void AltEnter(ShownApp& shown)
{
    shown.Input().Key(shown.MainWindow(), VK_MENU, true);
    shown.Input().Key(shown.MainWindow(), VK_RETURN, true);
    shown.Input().Key(shown.MainWindow(), VK_RETURN, false);
    shown.Input().Key(shown.MainWindow(), VK_MENU, false);
}

const std::vector<std::function<void(ShownApp&)>> kMinimiseAndRestore = {
    [](ShownApp& s) { s.Input().UserMinimize(s.MainWindow()); },
    [](ShownApp& s) { s.Input().UserRestore(s.MainWindow()); }};

const std::vector<std::function<void(ShownApp&)>> kFocusAwayAndBack = {
    [](ShownApp& s) { s.Input().Activate(s.MainWindow(), false); },
    [](ShownApp& s) { s.Input().Activate(s.MainWindow(), true); }};

const WindowChange kWindowChanges[] = {
    {"MinimiseAndRestoreFullScreen", false, false, kMinimiseAndRestore, false, 1, false},
    {"MinimiseAndRestoreInAWindow", true, false, kMinimiseAndRestore, false, 1, true},
    {"FocusToAnotherWindowAndBack", false, false, kFocusAwayAndBack, false, 1, false},
    {"FocusToAnotherWindowAndBackUnderAWindowManager", true, true, kFocusAwayAndBack, false, 1, true},
    {"AltEnterToAWindowAndBack", false, false, {AltEnter, AltEnter}, true, 0, false},
    {"AltEnterToFullScreenAndBack", true, false, {AltEnter, AltEnter}, true, 0, true},
    // Five switches: the last one leaves the other mode.
    {"AltEnterToAWindowUnderAWindowManager", false, true, {AltEnter}, true, 0, true},
    {"AltEnterToFullScreenUnderAWindowManager", true, true, {AltEnter}, true, 0, false},
    {"Resize",
     true,
     false,
     {[](ShownApp& s) { s.Input().UserResize(s.MainWindow(), {700, 500}); },
      [](ShownApp& s) { s.Input().UserResize(s.MainWindow(), {800, 600}); }},
     false,
     0,
     true},
};

constexpr int kChangeRepeats = 5;

// A fake clock and sound for tests of a ShownApp, one row each.
template <class Row>
class ShownAppTest : public ::testing::TestWithParam<Row> {
protected:
    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    RecordingSound m_sound;
    ScopedSoundServices m_services{&m_sound};
};

class WindowChanges : public ShownAppTest<WindowChange> {
protected:
    // The first `count` parts of the repeated change.
    static void DoParts(ShownApp& shown, size_t count)
    {
        const WindowChange& change = GetParam();
        for (size_t part = 0; part < count; ++part) {
            change.parts[part % change.parts.size()](shown);
            if (change.handledBetween)
                shown.app.PumpAndProcess();
        }
    }
    static size_t AllParts() { return GetParam().parts.size() * kChangeRepeats; }
};

// The window ends whole, in front and heard; the system was never asked to
// minimise it (such a request is carried out after the player's restore);
// the focus went only as often as the player took it; and the next press
// reaches the widget it lands on.
TEST_P(WindowChanges, TheWindowEndsWholeInFrontAndTheNextPressAnswers)
{
    const WindowChange& change = GetParam();
    ShownApp shown(change.windowed, change.focusLater);
    ASSERT_TRUE(shown.ok);
    m_sound.m_log.clear();
    DoParts(shown, AllParts());
    for (int turn = 0; turn < 3; ++turn)
        shown.app.PumpAndProcess();

    Window& window = shown.MainWindow();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_FALSE(window.IsMinimized());
    EXPECT_TRUE(window.IsActive());
    EXPECT_EQ(shown.Input().MinimizeRequests(window), 0);
    EXPECT_EQ(shown.app.m_bIsWindowedNow, change.endsWindowed);
    EXPECT_FALSE(shown.app.m_bMinimized);
    EXPECT_TRUE(shown.app.m_bActive);
    EXPECT_TRUE(shown.app.m_bHasFocus);
    EXPECT_FALSE(shown.app.IsMuted());
    EXPECT_EQ(std::count(m_sound.m_log.begin(), m_sound.m_log.end(), "app deactivated"),
              change.focusLosses * kChangeRepeats)
        << ::testing::PrintToString(m_sound.m_log);

    // The widget's middle and the button's, in the window's points: the
    // first press reaches each.
    const auto press = [&shown, &window](int x, int y) {
        shown.app.GetWidgetManager()->UnmapMousePoint(x, y);
        shown.Input().MouseMove(window, {x, y});
        shown.Input().MouseButton(window, TestWindowSystem::Button::Left, true, {x, y});
        shown.Input().MouseButton(window, TestWindowSystem::Button::Left, false, {x, y});
        shown.app.PumpAndProcess();
    };
    press(200, 100);
    EXPECT_NE(std::find(shown.widget.m_log.begin(), shown.widget.m_log.end(), "down 100,50 1"),
              shown.widget.m_log.end())
        << ::testing::PrintToString(shown.widget.m_log);
    press(450, 320);
    EXPECT_EQ(shown.listener.m_clicks, 1);
}

// An end signal at every point of the changes, whatever the window and the
// loop still hold: the next turn of the loop closes the window (saving
// first) and ends, before anything else that was queued.
TEST_P(WindowChanges, AnEndSignalAtEveryPointEndsAtTheNextTurn)
{
    for (size_t point = 0; point <= AllParts(); ++point) {
        SCOPED_TRACE("after part " + std::to_string(point));
        ShownApp shown(GetParam().windowed, GetParam().focusLater);
        ASSERT_TRUE(shown.ok);
        DoParts(shown, point);
        // Input the loop has yet to handle, and input the window has yet to
        // deliver.
        shown.app.QueueMessage(WM_MOUSEMOVE, 0, MakePointLParam(5, 5));
        shown.Input().Key(shown.MainWindow(), 'A', true);

        Platform::InstallEndSignalHandlers();
        ASSERT_EQ(std::raise(SIGTERM), 0);
        const uint64_t before = m_clock->NowNanoseconds();
        shown.app.m_iLoopState = 0;
        bool updated = false;
        shown.app.LoopIteration(&updated);
        const bool ended = shown.app.m_bShutdown;
        Platform::RemoveEndSignalHandlers();

        EXPECT_TRUE(ended);
        EXPECT_EQ(shown.app.m_closeRequests, 1);
        EXPECT_LT(m_clock->NowNanoseconds() - before, 1000ull * 1000000ull);
        EXPECT_EQ(std::count(shown.widget.m_log.begin(), shown.widget.m_log.end(), "key down 65"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowChanges, ::testing::ValuesIn(kWindowChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Turns the loop until the game ends or `limit` of fake time has passed.
void RunUntilEnd(ShownApp& shown, Platform::FakeTimeSource& clock, uint64_t limitMilliseconds)
{
    const uint64_t end = clock.NowNanoseconds() + limitMilliseconds * 1000000ull;
    shown.app.m_iLoopState = 0;
    for (int turn = 0; turn < 100000 && !shown.app.m_bShutdown && clock.NowNanoseconds() < end; ++turn) {
        bool updated = false;
        shown.app.LoopIteration(&updated);
    }
}

// Presses the left button and lets it go at a point of the window.
void PressAt(ShownApp& shown, Platform::Point point)
{
    shown.Input().MouseMove(shown.MainWindow(), point);
    shown.Input().MouseButton(shown.MainWindow(), TestWindowSystem::Button::Left, true, point);
    shown.Input().MouseButton(shown.MainWindow(), TestWindowSystem::Button::Left, false, point);
}

// Input that comes while Alt+Enter turns the window full screen or back, at
// each step of the switch: queued with its keys; once the loop has the keys
// but has not switched yet; once the switch ran but the window's own news
// of it (its size, its place, the focus a window manager gives again) is
// still on its way. Each reaches the game in order: a second Alt+Enter
// switches back and leaves no key held, a press reaches its button and so
// does the next one, a close or an end signal ends the game within a second.
enum class During { WithTheKeys, BeforeTheSwitchRuns, BeforeItsEventsArrive };
enum class Sent { AltEnter, Press, Close, Signal };

struct InputDuringSwitch {
    bool windowed;
    bool focusLater;
    During during;
    Sent sent;
};

std::string NameOf(const InputDuringSwitch& row)
{
    static const char* const kSent[] = {"AltEnter", "Press", "Close", "Signal"};
    static const char* const kDuring[] = {"WithTheKeys", "BeforeTheSwitchRuns", "BeforeItsEventsArrive"};
    return std::string(kSent[static_cast<int>(row.sent)]) + kDuring[static_cast<int>(row.during)] +
           (row.windowed ? "ToFullScreen" : "ToAWindow") + (row.focusLater ? "UnderAWindowManager" : "");
}

std::vector<InputDuringSwitch> AllInputDuringSwitch()
{
    std::vector<InputDuringSwitch> rows;
    for (const bool windowed : {false, true})
        for (const bool focusLater : {false, true})
            for (const During during :
                 {During::WithTheKeys, During::BeforeTheSwitchRuns, During::BeforeItsEventsArrive})
                for (const Sent sent : {Sent::AltEnter, Sent::Press, Sent::Close, Sent::Signal})
                    rows.push_back({windowed, focusLater, during, sent});
    return rows;
}

class InputDuringAltEnter : public ShownAppTest<InputDuringSwitch> {};

TEST_P(InputDuringAltEnter, ReachesTheGame)
{
    const InputDuringSwitch& row = GetParam();
    ShownApp shown(row.windowed, row.focusLater);
    ASSERT_TRUE(shown.ok);
    // A button large enough that this point of the window lies on it in
    // either mode (the window is smaller than the screen).
    shown.button.Resize(300, 200, 400, 300);
    const Platform::Point onTheButton{500, 350};
    Window& window = shown.MainWindow();

    AltEnter(shown);
    if (row.during != During::WithTheKeys)
        shown.app.PumpWindowMessages();
    if (row.during == During::BeforeItsEventsArrive) {
        while (shown.app.ProcessQueuedInput()) {
        }
        ASSERT_EQ(shown.app.m_bIsWindowedNow, !row.windowed);
    }
    const uint64_t sent = m_clock->NowNanoseconds();
    switch (row.sent) {
    case Sent::AltEnter:
        AltEnter(shown);
        break;
    case Sent::Press:
        PressAt(shown, onTheButton);
        break;
    case Sent::Close:
        shown.Input().UserClose(window);
        break;
    case Sent::Signal:
        Platform::InstallEndSignalHandlers();
        ASSERT_EQ(std::raise(SIGTERM), 0);
        break;
    }
    if (row.sent == Sent::Close || row.sent == Sent::Signal) {
        RunUntilEnd(shown, *m_clock, 2000);
        Platform::RemoveEndSignalHandlers();
        EXPECT_TRUE(shown.app.m_bShutdown);
        EXPECT_EQ(shown.app.m_closeRequests, 1);
        EXPECT_LT(m_clock->NowNanoseconds() - sent, 1000ull * 1000000ull);
        return;
    }
    for (int turn = 0; turn < 4; ++turn)
        shown.app.PumpAndProcess();

    // One window all along, in front.
    EXPECT_EQ(&shown.MainWindow(), &window);
    EXPECT_TRUE(window.IsActive());
    const bool windowedAfter = row.sent == Sent::AltEnter ? row.windowed : !row.windowed;
    EXPECT_EQ(shown.app.m_bIsWindowedNow, windowedAfter);
    EXPECT_EQ(window.GetKind(), windowedAfter ? WindowKind::Framed : WindowKind::FullScreen);
    if (row.sent == Sent::Press)
        EXPECT_EQ(shown.listener.m_clicks, 1);

    // Nothing is left held: Return alone switches nothing, and the next
    // press reaches its button.
    shown.Input().Key(window, VK_RETURN, true);
    shown.Input().Key(window, VK_RETURN, false);
    shown.app.PumpAndProcess();
    EXPECT_EQ(shown.app.m_bIsWindowedNow, windowedAfter);
    EXPECT_FALSE(shown.app.m_bAltDown);
    const int clicks = shown.listener.m_clicks;
    int x = 500;
    int y = 350;
    shown.app.GetWidgetManager()->UnmapMousePoint(x, y);
    PressAt(shown, {x, y});
    shown.app.PumpAndProcess();
    EXPECT_EQ(shown.listener.m_clicks, clicks + 1);
}

INSTANTIATE_TEST_SUITE_P(Window, InputDuringAltEnter, ::testing::ValuesIn(AllInputDuringSwitch()),
                         [](const auto& info) { return NameOf(info.param); });

// The pointer resting on one point of the screen while Alt+Enter turns the
// window full screen or back, and a press made there without moving the
// mouse: with the keys (before the switch, read as the window was), or once
// the switch ran, with the window's own news of it still on its way or a
// moment later. The press reaches the button under the pointer as the
// player sees it, and the game's pointer rests where the system's is.
enum class PressWhen { WithTheKeys, BeforeItsEventsArrive, After50Milliseconds, After300Milliseconds };

struct RestingPointer {
    bool windowed;
    bool focusLater;
    Platform::Size desktop;
    PressWhen press;
};

class PointerAtRestThroughAltEnter : public ShownAppTest<RestingPointer> {};

TEST_P(PointerAtRestThroughAltEnter, FollowsTheSystemPointerAndThePressLandsUnderIt)
{
    const RestingPointer& row = GetParam();
    ShownApp shown(row.windowed, row.focusLater, row.desktop);
    ASSERT_TRUE(shown.ok);
    Window& window = shown.MainWindow();
    Glim::WidgetManager& manager = *shown.app.GetWidgetManager();
    // A point of the screen inside the window in both modes (the window
    // lies in the screen's middle), off its middle, where the two modes'
    // mappings of one window point lie far apart.
    const Platform::Point screen{row.desktop.width / 2 + shown.app.m_iWidth / 4,
                                 row.desktop.height / 2 + shown.app.m_iHeight / 6};
    const Platform::Point restingClient = window.ScreenToClient(screen);
    shown.Input().MouseMove(window, restingClient);
    shown.app.PumpAndProcess();
    const auto mappedNow = [&] {
        const Platform::Point point = window.ScreenToClient(screen);
        int x = point.x;
        int y = point.y;
        manager.MapMousePoint(x, y);
        return Platform::Point{x, y};
    };
    const Platform::Point beforeTheSwitch = mappedNow();

    AltEnter(shown);
    if (row.press != PressWhen::WithTheKeys) {
        shown.app.PumpWindowMessages();
        while (shown.app.ProcessQueuedInput()) {
        }
        ASSERT_EQ(shown.app.m_bIsWindowedNow, !row.windowed);
        if (row.press == PressWhen::After50Milliseconds)
            shown.app.RunFor(*m_clock, 50);
        else if (row.press == PressWhen::After300Milliseconds)
            shown.app.RunFor(*m_clock, 300);
    }
    // The button under the pointer in the picture the player sees when he
    // presses; the old window point read through the new mapping lies off it.
    const Platform::Point expected = row.press == PressWhen::WithTheKeys ? beforeTheSwitch : mappedNow();
    shown.button.Resize(expected.x - 12, expected.y - 12, 24, 24);
    int staleX = restingClient.x;
    int staleY = restingClient.y;
    manager.MapMousePoint(staleX, staleY);
    if (row.press != PressWhen::WithTheKeys)
        EXPECT_FALSE(std::abs(staleX - expected.x) <= 12 && std::abs(staleY - expected.y) <= 12)
            << "the row does not tell a stale pointer from a fresh one";

    // The system may tell the old point again as a move first (SDL does when
    // the pointer's focus comes back): no move of the player's.
    if (row.press != PressWhen::WithTheKeys)
        shown.Input().RepeatLastMotion(window);
    shown.Input().MouseButtonAtPointer(window, TestWindowSystem::Button::Left, true);
    shown.Input().MouseButtonAtPointer(window, TestWindowSystem::Button::Left, false);
    for (int turn = 0; turn < 6; ++turn)
        shown.app.PumpAndProcess();

    EXPECT_EQ(shown.app.m_bIsWindowedNow, !row.windowed);
    EXPECT_EQ(shown.listener.m_clicks, 1);
    // Resting, the game's pointer is where the system's maps now.
    const Platform::Point now = mappedNow();
    EXPECT_NEAR(manager.m_iLastMouseX, now.x, 1);
    EXPECT_NEAR(manager.m_iLastMouseY, now.y, 1);
}

std::vector<RestingPointer> AllRestingPointers()
{
    std::vector<RestingPointer> rows;
    for (const bool windowed : {false, true})
        for (const bool focusLater : {false, true})
            for (const Platform::Size desktop : {Platform::Size{1024, 768}, Platform::Size{1366, 768},
                                                 Platform::Size{1920, 1080}})
                for (const PressWhen press : {PressWhen::WithTheKeys, PressWhen::BeforeItsEventsArrive,
                                            PressWhen::After50Milliseconds, PressWhen::After300Milliseconds})
                    rows.push_back({windowed, focusLater, desktop, press});
    return rows;
}

std::string NameOf(const RestingPointer& row)
{
    static const char* const kPress[] = {"WithTheKeys", "BeforeItsEventsArrive", "After50Milliseconds",
                                         "After300Milliseconds"};
    return std::string(kPress[static_cast<int>(row.press)]) + (row.windowed ? "ToFullScreen" : "ToAWindow") +
           (row.focusLater ? "UnderAWindowManager" : "") + "On" + std::to_string(row.desktop.width) + "x" +
           std::to_string(row.desktop.height);
}

INSTANTIATE_TEST_SUITE_P(Window, PointerAtRestThroughAltEnter, ::testing::ValuesIn(AllRestingPointers()),
                         [](const auto& info) { return NameOf(info.param); });

// Two Alt+Enters a moment apart, the loop turning between them: the window
// switches and switches back, and Return alone afterwards is no Alt+Enter.
struct TwoAltEnters {
    bool windowed;
    bool focusLater;
    uint64_t apartMilliseconds;
};

class AltEnterTwice : public ShownAppTest<TwoAltEnters> {};

TEST_P(AltEnterTwice, SwitchesTwiceAndHoldsNoKey)
{
    const TwoAltEnters& row = GetParam();
    ShownApp shown(row.windowed, row.focusLater);
    ASSERT_TRUE(shown.ok);
    Window& window = shown.MainWindow();
    // Each switch sets the display up once.
    const int setUps = shown.app.DisplayInitCount();
    const auto switches = [&] { return shown.app.DisplayInitCount() - setUps; };

    AltEnter(shown);
    if (row.apartMilliseconds > 0)
        shown.app.RunFor(*m_clock, row.apartMilliseconds);
    AltEnter(shown);
    shown.app.RunFor(*m_clock, 100);
    EXPECT_EQ(switches(), 2);
    EXPECT_EQ(shown.app.m_bIsWindowedNow, row.windowed);
    EXPECT_EQ(&shown.MainWindow(), &window);
    EXPECT_TRUE(window.IsActive());

    for (int press = 0; press < 2; ++press) {
        shown.Input().Key(window, VK_RETURN, true);
        shown.Input().Key(window, VK_RETURN, false);
        shown.app.RunFor(*m_clock, 50);
    }
    EXPECT_EQ(switches(), 2);
    EXPECT_FALSE(shown.app.m_bAltDown);
}

std::vector<TwoAltEnters> AllTwoAltEnters()
{
    std::vector<TwoAltEnters> rows;
    for (const bool windowed : {false, true})
        for (const bool focusLater : {false, true})
            for (const uint64_t apart : {0, 20, 50})
                rows.push_back({windowed, focusLater, apart});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Window, AltEnterTwice, ::testing::ValuesIn(AllTwoAltEnters()),
                         [](const auto& info) {
                             return std::string(info.param.windowed ? "FromAWindow" : "FromFullScreen") +
                                    (info.param.focusLater ? "UnderAWindowManager" : "") +
                                    std::to_string(info.param.apartMilliseconds) + "MillisecondsApart";
                         });

}  // namespace
