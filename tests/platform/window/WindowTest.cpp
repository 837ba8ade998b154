// The window service on its scripted test backend: the messages, their
// packing and the window state, as the framework's window procedure sees
// them.

#include "platform/window/Clipboard.h"
#include "platform/system/Clock.h"
#include "platform/window/KeyState.h"
#include "platform/window/Window.h"

#include "platform/MessageRecorder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Platform;
using TestSupport::MessageRecorder;

namespace {

// Gives each test one 800 by 600 window on a scripted system, with a recorder attached and a fake
// clock. A test queues input on the system, calls Pump and reads the messages from the recorder.
// Time passes when a test advances the clock or waits on it, so limits can be met to the
// millisecond.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = TestWindowSystem::Create();
        WindowDesc desc;
        desc.title = "Test";
        desc.clientWidth = 800;
        desc.clientHeight = 600;
        window = system->CreateWindow(desc);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // window without a check.
        ASSERT_TRUE(window);
        recorder.Attach(*window);
    }

    void Pump() { system->PumpMessages(); }

    // Being a member, the clock is in place before SetUp creates the window system, and as the
    // first member it is destroyed last.
    ScopedFakeClock clock { 1'000'000'000u };
    MessageRecorder recorder;   // outlives the window, which reports WM_DESTROY
    // Declared before the window so that the window is destroyed while its system still exists.
    std::unique_ptr<TestWindowSystem> system;
    std::unique_ptr<Window> window;
};

} // namespace

TEST(WindowMessagesTest, PackingHelpersMatchWin32)
{
    // x fills the low 16 bits and y the high ones: 10 is 0x000A and 20 is 0x0014.
    EXPECT_EQ(MakePointLParam(10, 20), 0x0014000A);
    // -5 is packed as 0xFFFB and has to be read back as a signed 16-bit number; read as unsigned
    // it would be 65531.
    EXPECT_EQ(GetXLParam(MakePointLParam(-5, 7)), -5);
    EXPECT_EQ(GetYLParam(MakePointLParam(-5, -7)), -7);
    // The delta sits in the signed high word and the buttons in the low word, so neither may
    // disturb the other.
    EXPECT_EQ(GetWheelDeltaWParam(MakeWheelWParam(-240, MK_LBUTTON)), -240);
    EXPECT_EQ(LowWord(MakeWheelWParam(120, MK_LBUTTON | MK_SHIFT)), MK_LBUTTON | MK_SHIFT);
    const LPARAM key = MakeKeyLParam(1, 0x3E, false, true, false, false);
    // Repeat count 1 in the low word, scan code 0x3E from bit 16 and the Alt flag in bit 29,
    // 0x20000000, add up to 0x203E0001.
    EXPECT_EQ(static_cast<uint32_t>(key), 0x203E0001u);
    EXPECT_TRUE(KeyLParamAltDown(key));
    EXPECT_TRUE(KeyLParamReleasing(MakeKeyLParam(1, 0, false, false, true, true)));
    // The width, 1024 or 0x0400, is the low word; the height, 768 or 0x0300, is the high word.
    EXPECT_EQ(MakeSizeLParam(1024, 768), 0x03000400);
    EXPECT_EQ(WM_MOUSEMOVE, 0x200u);
    EXPECT_EQ(WM_MOUSEWHEEL, 0x20Au);
    EXPECT_EQ(VK_F4, 0x73);
}

TEST_F(WindowTest, MouseMessagesCarryPointAndButtons)
{
    system->MouseMove(*window, Point { 100, 200 });
    system->MouseButton(*window, TestWindowSystem::Button::Left, true, Point { 101, 201 });
    system->MouseMove(*window, Point { 150, 250 });
    system->MouseButton(*window, TestWindowSystem::Button::Left, false, Point { 150, 250 });
    // The right button is not released, so the press of the middle one below reports both.
    system->MouseButton(*window, TestWindowSystem::Button::Right, true, Point { 5, 6 });
    system->MouseButton(*window, TestWindowSystem::Button::Middle, true, Point { 5, 6 });
    Pump();
    // An ASSERT, because the checks below index the list.
    ASSERT_EQ(recorder.messages.size(), 6u);
    const auto& m = recorder.messages;
    EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
    // wParam holds the buttons as they are after the event: none for this move, the left one in
    // its own press, and none again in its release.
    EXPECT_EQ(m[0].wParam, 0u);
    EXPECT_EQ(m[0].lParam, MakePointLParam(100, 200));
    EXPECT_EQ(m[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(m[1].wParam, MK_LBUTTON);
    EXPECT_EQ(m[1].lParam, MakePointLParam(101, 201));
    EXPECT_EQ(m[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(m[2].wParam, MK_LBUTTON);
    EXPECT_EQ(m[3].message, WM_LBUTTONUP);
    EXPECT_EQ(m[3].wParam, 0u);
    EXPECT_EQ(m[4].message, WM_RBUTTONDOWN);
    EXPECT_EQ(m[4].wParam, MK_RBUTTON);
    EXPECT_EQ(m[5].message, WM_MBUTTONDOWN);
    EXPECT_EQ(m[5].wParam, MK_RBUTTON | MK_MBUTTON);
}

TEST_F(WindowTest, ShiftAndControlShowInMouseButtons)
{
    system->Key(*window, VK_SHIFT, true);
    system->Key(*window, VK_CONTROL, true);
    system->MouseMove(*window, Point { 1, 1 });
    Pump();
    // Looked up by code because the two key presses leave messages of their own ahead of the move.
    const auto* move = recorder.Find(WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->wParam, MK_SHIFT | MK_CONTROL);
}

TEST_F(WindowTest, SecondPressSoonAndCloseIsADoubleClick)
{
    using B = TestWindowSystem::Button;
    // Both limits are inclusive: 500 ms still counts and 501 does not; 2 pixels off in x and in y
    // still counts and 3 do not.
    struct Case {
        const char* name;
        uint32_t delay;
        Point second;
        uint32_t expected;
    } cases[] = {
        { "quick, same point", 100, { 50, 50 }, WM_LBUTTONDBLCLK },
        { "at the time limit", 500, { 50, 50 }, WM_LBUTTONDBLCLK },
        { "too late", 501, { 50, 50 }, WM_LBUTTONDOWN },
        { "2 pixels away", 100, { 52, 48 }, WM_LBUTTONDBLCLK },
        { "3 pixels away", 100, { 53, 50 }, WM_LBUTTONDOWN },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 2000 ms is past the 500 ms limit, so the last press of one case cannot pair with the
        // first of the next.
        clock->AdvanceMilliseconds(2000);   // forget earlier clicks
        recorder.Clear();
        system->MouseButton(*window, B::Left, true, Point { 50, 50 });
        system->MouseButton(*window, B::Left, false, Point { 50, 50 });
        // The first click is pumped before the clock moves and the second one queued after it, so
        // they lie exactly c.delay apart whether a press is timed when queued or when delivered.
        Pump();
        clock->AdvanceMilliseconds(c.delay);
        system->MouseButton(*window, B::Left, true, c.second);
        Pump();
        // The second press is the newest message because its release is queued only afterwards.
        EXPECT_EQ(recorder.messages.back().message, c.expected);
        system->MouseButton(*window, B::Left, false, c.second);
        Pump();
    }
}

TEST_F(WindowTest, ThirdPressAndOtherButtonsAreNotDoubleClicks)
{
    using B = TestWindowSystem::Button;
    // All three clicks share one place and one moment. The second press completes a double click
    // and uses up the pair, so the third counts as a first press again.
    for (int i = 0; i < 3; ++i) {
        system->MouseButton(*window, B::Right, true, Point { 9, 9 });
        system->MouseButton(*window, B::Right, false, Point { 9, 9 });
    }
    // Same place and time but another button, so it pairs with nothing.
    system->MouseButton(*window, B::Left, true, Point { 9, 9 });
    Pump();
    // The codes passed in are left out of the list, which drops the releases.
    EXPECT_EQ(recorder.Codes({ WM_RBUTTONUP }),
              (std::vector<uint32_t> { WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONDOWN, WM_LBUTTONDOWN }));
}

TEST(WindowClassTest, WithoutDoubleClicksEveryPressIsAPress)
{
    ScopedFakeClock clock;
    MessageRecorder recorder;
    auto system = TestWindowSystem::Create();
    WindowDesc desc;
    // The clock stands still and both clicks hit one point, so the second would be a double click
    // if the window asked for them.
    desc.doubleClicks = false;
    auto window = system->CreateWindow(desc);
    recorder.Attach(*window);
    for (int i = 0; i < 2; ++i) {
        system->MouseButton(*window, TestWindowSystem::Button::Left, true, Point { 1, 1 });
        system->MouseButton(*window, TestWindowSystem::Button::Left, false, Point { 1, 1 });
    }
    system->PumpMessages();
    EXPECT_EQ(recorder.Count(WM_LBUTTONDOWN), 2u);
    EXPECT_EQ(recorder.Count(WM_LBUTTONDBLCLK), 0u);
}

TEST_F(WindowTest, WheelComesIn120thsWithTheScreenPoint)
{
    // MouseWheel takes no point; the messages use the position set by this move.
    system->MouseMove(*window, Point { 10, 20 });
    system->MouseWheel(*window, 1);
    system->MouseWheel(*window, -2);
    Pump();
    ASSERT_EQ(recorder.Count(WM_MOUSEWHEEL), 2u);
    const auto& up = recorder.messages[1];
    // One step is 120, so the two steps back below give -240.
    EXPECT_EQ(GetWheelDeltaWParam(up.wParam), 120);
    // The wheel reports screen coordinates, while the move messages carry client coordinates, so
    // the expected point has to be converted.
    const Point screen = window->ClientToScreen(Point { 10, 20 });
    EXPECT_EQ(GetXLParam(up.lParam), screen.x);
    EXPECT_EQ(GetYLParam(up.lParam), screen.y);
    EXPECT_EQ(GetWheelDeltaWParam(recorder.messages[2].wParam), -240);
}

TEST_F(WindowTest, KeysCarryVirtualKeyScanCodeAndRepeat)
{
    system->Key(*window, 'A', true);
    // The last argument marks a repeat from a key held down. It arrives as another WM_KEYDOWN
    // whose lParam says the key was down before.
    system->Key(*window, 'A', true, true);
    system->Key(*window, 'A', false);
    system->Key(*window, VK_LEFT, true);
    Pump();
    // Four key events give exactly four messages: the key of a plain letter makes no WM_CHAR,
    // which for typed text comes from Text.
    ASSERT_EQ(recorder.messages.size(), 4u);
    const auto& m = recorder.messages;
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>('A'));
    // Scan code 0x1E from bit 16 and repeat count 1 in the low word.
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), 0x001E0001u);
    EXPECT_EQ(m[1].message, WM_KEYDOWN);
    EXPECT_TRUE(KeyLParamWasDown(m[1].lParam));
    EXPECT_EQ(m[2].message, WM_KEYUP);
    // A release adds bit 30, was down, and bit 31, releasing: together 0xC0000000.
    EXPECT_EQ(static_cast<uint32_t>(m[2].lParam), 0xC01E0001u);
    EXPECT_EQ(m[3].wParam, static_cast<WPARAM>(VK_LEFT));
    // Bit 24, 0x01000000, marks the extended key; the scan code is 0x4B.
    EXPECT_EQ(static_cast<uint32_t>(m[3].lParam), 0x014B0001u);   // extended
}

// A press and release queued before one pump both reach the procedure, in
// order; the key is not held afterwards, but a poll still sees the press
// once. A key held down answers every poll until it is released.
TEST_F(WindowTest, AQuickPressIsDeliveredAndPolledOnce)
{
    // The key states belong to no window, so they are cleared here and again at the end to keep
    // presses from passing between tests.
    ResetKeyStates();
    system->Key(*window, VK_ESCAPE, true);
    system->Key(*window, VK_ESCAPE, false);
    Pump();
    std::vector<uint32_t> delivered;
    for (const auto& m : recorder.messages)
        delivered.push_back(m.message);
    EXPECT_EQ(delivered, (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    EXPECT_FALSE(IsKeyHeld(VK_ESCAPE));
    EXPECT_TRUE(PollKeyPress(VK_ESCAPE));
    EXPECT_FALSE(PollKeyPress(VK_ESCAPE));

    system->Key(*window, 'B', true);
    Pump();
    EXPECT_TRUE(IsKeyHeld('B'));
    EXPECT_TRUE(PollKeyPress('B'));
    EXPECT_TRUE(PollKeyPress('B'));
    system->Key(*window, 'B', false);
    Pump();
    EXPECT_FALSE(IsKeyHeld('B'));
    EXPECT_FALSE(PollKeyPress('B'));
    // Codes end at 255; one past the end must answer false and not read beyond the states.
    EXPECT_FALSE(PollKeyPress(256));
    ResetKeyStates();
}

TEST_F(WindowTest, AltF4ReachesTheProcedureAndClosesThroughDefaultProcessing)
{
    system->Key(*window, VK_MENU, true);
    system->Key(*window, VK_F4, true);
    Pump();
    // F4 under Alt is a system key. Default processing turns it into the close command and that
    // into WM_CLOSE. No WM_DESTROY follows, because the window lives until its owner lets go of
    // it.
    EXPECT_EQ(recorder.Codes(),
              (std::vector<uint32_t> { WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE }));
    EXPECT_EQ(recorder.messages[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(recorder.messages[1].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_TRUE(KeyLParamAltDown(recorder.messages[1].lParam));
    EXPECT_EQ(recorder.messages[2].wParam, SC_CLOSE);
}

TEST_F(WindowTest, AltCombinationsAreSystemKeysWithSystemCharacters)
{
    // Letters arrive in lower case because Shift is not held, so the key 'X' gives 'x'.
    struct Case {
        int key;
        WPARAM character;
    } cases[] = { { VK_RETURN, 13 }, { 'X', 'x' }, { 'R', 'r' }, { '5', '5' } };
    // Alt goes down once and stays down for every case; Clear then removes its own message from
    // the lists compared.
    system->Key(*window, VK_MENU, true);
    Pump();
    for (const auto& c : cases) {
        recorder.Clear();
        system->Key(*window, c.key, true);
        system->Text(*window, "x");   // typed text under Alt makes no WM_CHAR
        system->Key(*window, c.key, false);
        Pump();
        EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP }));
        EXPECT_EQ(recorder.messages[0].wParam, static_cast<WPARAM>(c.key));
        EXPECT_EQ(recorder.messages[1].wParam, c.character);
    }
    recorder.Clear();
    // The release of Alt is still a system key message; with Alt up, X is an ordinary WM_KEYDOWN
    // again.
    system->Key(*window, VK_MENU, false);
    system->Key(*window, 'X', true);
    Pump();
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_SYSKEYUP, WM_KEYDOWN }));
}

TEST_F(WindowTest, KeysThatTypeControlCharacters)
{
    // With Ctrl a letter gives its place in the alphabet: A is 1, C is 3, V is 22 and X is 24.
    struct Case {
        std::vector<int> held;
        int key;
        WPARAM character;
    } cases[] = {
        { {}, VK_BACK, 8 },         { {}, VK_TAB, 9 },          { {}, VK_RETURN, 13 },
        { {}, VK_ESCAPE, 27 },      { { VK_CONTROL }, 'C', 3 }, { { VK_CONTROL }, 'V', 22 },
        { { VK_CONTROL }, 'X', 24 }, { { VK_CONTROL }, 'A', 1 },
    };
    for (const auto& c : cases) {
        recorder.Clear();
        for (int held : c.held)
            system->Key(*window, held, true);
        system->Key(*window, c.key, true);
        if (!c.held.empty())
            system->Text(*window, "c");   // what a system may still type; dropped under Ctrl
        system->Key(*window, c.key, false);
        // Released so that the next case starts with no key held.
        for (int held : c.held)
            system->Key(*window, held, false);
        Pump();
        // Exactly one: the control character itself, with nothing from the typed text or from Ctrl
        // alone.
        ASSERT_EQ(recorder.Count(WM_CHAR), 1u) << c.key;
        EXPECT_EQ(recorder.Find(WM_CHAR)->wParam, c.character);
    }
}

TEST_F(WindowTest, TextArrivesAsBytesOfTheConverter)
{
    system->Text(*window, "a\xC3\xA9");
    Pump();
    // One WM_CHAR for each byte, not for each character: "a" gives one and the accented letter
    // two, C3 and A9.
    ASSERT_EQ(recorder.Count(WM_CHAR), 3u);   // UTF-8 passes through unconverted
    EXPECT_EQ(recorder.messages[1].wParam, 0xC3u);

    recorder.Clear();
    // The converter answers "?" to anything but the whole two-byte letter, so text handed over in
    // single bytes would show up as a wrong character.
    system->SetTextInputConverter([](std::string_view utf8) {
        return utf8 == "\xC3\xA9" ? std::string("\xE9") : std::string("?");
    });
    system->Text(*window, "\xC3\xA9");
    Pump();
    ASSERT_EQ(recorder.Count(WM_CHAR), 1u);
    EXPECT_EQ(recorder.messages[0].wParam, 0xE9u);
}

TEST_F(WindowTest, FocusChangesAreActivationMessages)
{
    system->Activate(*window, true);
    Pump();
    // The order is part of the contract: gaining focus tells the application first and then the
    // window, losing it the window first. The focus message comes last in both.
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS }));
    EXPECT_EQ(recorder.messages[0].wParam, 1u);
    // Only the low word holds the state; the high word tells whether the window is minimised.
    EXPECT_EQ(LowWord(recorder.messages[1].wParam), WA_ACTIVE);
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(system->GetActiveWindow(), window.get());

    recorder.Clear();
    system->Activate(*window, false);
    Pump();
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS }));
    EXPECT_EQ(LowWord(recorder.messages[0].wParam), WA_INACTIVE);
    EXPECT_EQ(recorder.messages[1].wParam, 0u);
    EXPECT_FALSE(window->IsActive());
    EXPECT_EQ(system->GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, ShowingActivates)
{
    // Shows the window without making it active, so the call below has an activation left to do.
    window->Show(SW_SHOWNOACTIVATE);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->IsActive());
    window->Show(SW_SHOWNORMAL);
    EXPECT_TRUE(window->IsActive());
    // Recorded without a Pump: Show delivers its messages before it returns.
    EXPECT_EQ(recorder.Count(WM_ACTIVATEAPP), 1u);
    window->Show(SW_HIDE);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(window->IsActive());
}

TEST_F(WindowTest, MinimiseAndRestoreAsSystemCommandsAndSizes)
{
    // Minimising deactivates only a window that was active, so it is shown first, and Clear drops
    // the messages of that.
    window->Show(SW_SHOWNORMAL);
    recorder.Clear();
    system->UserMinimize(*window);
    Pump();
    EXPECT_TRUE(window->IsMinimized());
    EXPECT_FALSE(window->IsActive());
    // The size is reported before the deactivation, so a procedure handling WM_ACTIVATE here
    // already knows that the window is minimised.
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_SYSCOMMAND, WM_SIZE, WM_ACTIVATE, WM_ACTIVATEAPP,
                                                         WM_KILLFOCUS }));
    EXPECT_EQ(recorder.messages[0].wParam, SC_MINIMIZE);
    EXPECT_EQ(recorder.messages[1].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(HighWord(recorder.messages[2].wParam), 1u);   // minimised while deactivated
    EXPECT_EQ(window->GetPlacement().showCommand, SW_SHOWMINIMIZED);

    recorder.Clear();
    system->UserRestore(*window);
    Pump();
    EXPECT_FALSE(window->IsMinimized());
    EXPECT_TRUE(window->IsActive());
    // The window is asked with WM_QUERYOPEN before anything changes, and the new size comes last,
    // after the activation.
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_QUERYOPEN, WM_SYSCOMMAND, WM_ACTIVATEAPP, WM_ACTIVATE,
                                                         WM_SETFOCUS, WM_SIZE }));
    EXPECT_EQ(recorder.messages[1].wParam, SC_RESTORE);
    const auto* size = recorder.Find(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_RESTORED);
    EXPECT_EQ(size->lParam, MakeSizeLParam(800, 600));
}

TEST_F(WindowTest, QueryOpenCanKeepTheWindowMinimised)
{
    window->Show(SW_SHOWNORMAL);
    window->Show(SW_MINIMIZE);
    ASSERT_TRUE(window->IsMinimized());
    // Returning true marks the message as handled and makes result its answer; 0 refuses to open.
    // All other messages return false and go on to default processing.
    recorder.handler = [](uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_QUERYOPEN)
            return false;
        result = 0;
        return true;
    };
    recorder.Clear();
    system->UserRestore(*window);
    Pump();
    EXPECT_TRUE(window->IsMinimized());
    // A refusal ends it at the question: no command, activation or size follows.
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_QUERYOPEN }));
    // The handler is still in place, so a restore by the program itself is refused in the same
    // way.
    window->Show(SW_RESTORE);
    EXPECT_TRUE(window->IsMinimized());
}

TEST_F(WindowTest, MaximisingReportsSizeMaximized)
{
    window->Show(SW_SHOWNORMAL);
    recorder.Clear();
    system->UserMaximize(*window);
    Pump();
    const auto* size = recorder.Find(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_MAXIMIZED);
    // The command comes first and the size is its consequence, hence the lookup by code above.
    EXPECT_EQ(recorder.messages[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(recorder.messages[0].wParam, SC_MAXIMIZE);
    EXPECT_EQ(window->GetPlacement().showCommand, SW_SHOWMAXIMIZED);
}

TEST_F(WindowTest, CloseButtonSendsSysCommandThenClose)
{
    system->UserClose(*window);
    Pump();
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_SYSCOMMAND, WM_CLOSE }));
    EXPECT_EQ(recorder.messages[0].wParam, SC_CLOSE);
    recorder.Clear();
    // The program's own request takes the same path as the close button. It can follow the first
    // because WM_CLOSE left the window alive.
    window->RequestClose();
    Pump();
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_SYSCOMMAND, WM_CLOSE }));
}

TEST_F(WindowTest, TimersFollowTheClockAndCoalesce)
{
    window->SetTimer(100, 10);
    // No timer is due and nothing is queued, so the pump reports that it delivered nothing.
    EXPECT_FALSE(system->PumpMessages());
    // 35 ms cover the periods ending at 10, 20 and 30, yet a single WM_TIMER arrives, and the next
    // pump does not make up for the others.
    clock->AdvanceMilliseconds(35);
    EXPECT_TRUE(system->PumpMessages());
    ASSERT_EQ(recorder.Count(WM_TIMER), 1u);
    EXPECT_EQ(recorder.messages[0].wParam, 100u);
    EXPECT_FALSE(system->PumpMessages());
    clock->AdvanceMilliseconds(10);
    system->PumpMessages();
    EXPECT_EQ(recorder.Count(WM_TIMER), 2u);
    window->KillTimer(100);
    // Ten periods pass, but a removed timer sends nothing more, so the count stays at 2.
    clock->AdvanceMilliseconds(100);
    system->PumpMessages();
    EXPECT_EQ(recorder.Count(WM_TIMER), 2u);
}

TEST_F(WindowTest, TimerMessagesComeAfterOtherPendingMessages)
{
    window->SetTimer(1, 5);
    // The timer is due before the move is queued, but timer messages wait until the other messages
    // are delivered.
    clock->AdvanceMilliseconds(5);
    system->MouseMove(*window, Point { 1, 2 });
    Pump();
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_MOUSEMOVE, WM_TIMER }));
}

TEST_F(WindowTest, WaitMessageWaitsOnTheClock)
{
    const uint32_t start = TickCount();
    // With nothing pending the wait lasts its full 50 ms and returns false. It has to move the
    // fake clock itself, since nothing else here does.
    EXPECT_FALSE(system->WaitMessage(50));
    EXPECT_GE(TickCount() - start, 50u);
    window->SetTimer(7, 20);
    const uint32_t before = TickCount();
    // The timer due after 20 ms ends the wait early, so at most 21 of the 1000 ms may pass.
    EXPECT_TRUE(system->WaitMessage(1000));
    EXPECT_LE(TickCount() - before, 21u);
    system->MouseMove(*window, Point {});
    // A limit of 0 asks whether something is pending without letting time pass.
    EXPECT_TRUE(system->WaitMessage(0));
}

TEST_F(WindowTest, PostedMessagesKeepTheirOrderWithInput)
{
    // Posted messages and input share one queue, so the move must come out between the two posts.
    window->PostMessage(WM_USER + 1, 11, 22);
    system->MouseMove(*window, Point { 3, 4 });
    window->PostMessage(WM_USER + 2, 0, -1);
    EXPECT_EQ(recorder.messages.size(), 0u);   // nothing until the pump
    Pump();
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_USER + 1, WM_MOUSEMOVE, WM_USER + 2 }));
    EXPECT_EQ(recorder.messages[0].wParam, 11u);
    EXPECT_EQ(recorder.messages[0].lParam, 22);
    // lParam is signed, and -1 must come through unchanged.
    EXPECT_EQ(recorder.messages[2].lParam, -1);
    // SendMessage calls the procedure directly: the message is recorded without a Pump, and the
    // return value is the procedure's result.
    EXPECT_EQ(window->SendMessage(WM_USER + 3, 0, 0), 0);
    EXPECT_EQ(recorder.messages.back().message, WM_USER + 3u);
}

TEST_F(WindowTest, PosterWorksFromOtherThreadsAndOutlivesTheWindow)
{
    MessagePoster poster = window->GetPoster();
    std::thread other([&poster] { EXPECT_TRUE(poster(WM_USER, 5, 6)); });
    // Joined before the pump, so the message is certain to be queued by then.
    other.join();
    Pump();
    ASSERT_EQ(recorder.Count(WM_USER), 1u);
    window.reset();
    // The poster may outlive its window: it then returns false, and the pump below finds nothing
    // to deliver.
    EXPECT_FALSE(poster(WM_USER, 0, 0));
    Pump();
}

TEST_F(WindowTest, DestroyingSendsDestroy)
{
    // A weak reference does not keep the token alive, so its expiry tells a holder that the window
    // is gone.
    std::weak_ptr<const void> token = window->LifetimeToken();
    window.reset();
    // Sent from within the reset, without a pump, to a recorder that is still alive.
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_DESTROY }));
    EXPECT_TRUE(token.expired());
}

TEST_F(WindowTest, AProcedureMayDestroyItsWindowMidPump)
{
    recorder.handler = [this](uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_CLOSE)
            return false;
        // Destroys the window from inside its own procedure while the pump is delivering to it.
        // The true below keeps default processing from going on with a window that no longer
        // exists.
        window.reset();
        return true;   // handled: the window is gone
    };
    system->MouseMove(*window, Point {});
    system->UserClose(*window);
    // Still queued when the window goes, so it must be dropped: the list below holds one
    // WM_MOUSEMOVE, not two.
    system->MouseMove(*window, Point { 1, 1 });
    Pump();
    EXPECT_FALSE(window);
    EXPECT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_MOUSEMOVE, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY }));
}

TEST_F(WindowTest, CaptureDeliversPointsOutsideTheClientArea)
{
    window->SetCapture();
    EXPECT_TRUE(window->HasCapture());
    // Left of and below the 800 by 600 client area; with capture the point arrives as it is,
    // neither dropped nor cut to the edge.
    system->MouseMove(*window, Point { -20, 900 });
    Pump();
    EXPECT_EQ(GetXLParam(recorder.messages[0].lParam), -20);
    EXPECT_EQ(GetYLParam(recorder.messages[0].lParam), 900);
    window->ReleaseCapture();
    EXPECT_FALSE(window->HasCapture());
}

TEST_F(WindowTest, GeometryOfAFramedWindow)
{
    EXPECT_EQ(system->GetDesktopSize(), (Size { 1024, 768 }));
    EXPECT_EQ(system->GetWorkArea(), (Rect { 0, 0, 1024, 768 }));
    // The frame takes 1 pixel on the left, right and bottom and 31 on top, so an 800 by 600 client
    // gives a frame of 802 by 632.
    EXPECT_EQ(system->AdjustWindowRect(Rect { 0, 0, 800, 600 }, WindowKind::Framed), (Rect { -1, -31, 801, 601 }));
    EXPECT_EQ(window->GetClientSize(), (Size { 800, 600 }));
    // Centred in the work area when no position was asked for.
    const Rect frame = window->GetFrameRect();
    EXPECT_EQ(frame.Width(), 802);
    EXPECT_EQ(frame.Height(), 632);
    // Half of the 222 pixels left over: 111.
    EXPECT_EQ(frame.left, (1024 - 802) / 2);
    const Point origin = window->ClientToScreen(Point { 0, 0 });
    EXPECT_EQ(origin, (Point { frame.left + 1, frame.top + 31 }));
    EXPECT_EQ(window->ScreenToClient(Point { origin.x + 5, origin.y + 6 }), (Point { 5, 6 }));

    // SetPosition places the frame, so the client area starts at 64 + 1 and 64 + 31, which is (65,
    // 95).
    window->SetPosition(Point { 64, 64 });
    EXPECT_EQ(window->GetFrameRect().left, 64);
    EXPECT_EQ(window->ClientToScreen(Point {}), (Point { 65, 95 }));
    recorder.Clear();
    system->UserMove(*window, Point { 100, 50 });
    Pump();
    ASSERT_EQ(recorder.Count(WM_MOVE), 1u);
    // WM_MOVE reports the client origin, not the frame: 100 + 1 and 50 + 31.
    EXPECT_EQ(recorder.messages[0].lParam, MakePointLParam(101, 81));
}

TEST(WindowGeometryTest, FullScreenWindowCoversTheDesktop)
{
    auto system = TestWindowSystem::Create();
    // Set before the window is created, because a full-screen window takes its size from the
    // desktop and not from the 1024 by 768 asked for below.
    system->SetDesktopSize(Size { 1920, 1080 });
    WindowDesc desc;
    desc.kind = WindowKind::FullScreen;
    desc.clientWidth = 1024;
    desc.clientHeight = 768;
    desc.visible = true;
    auto window = system->CreateWindow(desc);
    EXPECT_EQ(window->GetClientSize(), (Size { 1920, 1080 }));
    // Without a frame, client and screen coordinates are the same.
    EXPECT_EQ(window->ClientToScreen(Point { 3, 4 }), (Point { 3, 4 }));
    EXPECT_TRUE(window->IsVisible());
    // Being created visible also activates the window; no call to Show is needed.
    EXPECT_TRUE(window->IsActive());
}

TEST_F(WindowTest, WindowFromPointFindsTheWindowUnderTheMouse)
{
    window->Show(SW_SHOW);
    const Point inside = window->ClientToScreen(Point { 10, 10 });
    // The answer follows the mouse as last reported, not geometry alone: before any move even a
    // point inside the window finds nothing.
    EXPECT_EQ(system->WindowFromPoint(inside), nullptr);
    system->MouseMove(*window, Point { 10, 10 });
    Pump();
    EXPECT_EQ(system->WindowFromPoint(inside), window.get());
    EXPECT_EQ(system->GetCursorPos(), inside);
    // 900 lies right of the 800 pixel client area, so the point misses although the mouse is in
    // the window.
    EXPECT_EQ(system->WindowFromPoint(window->ClientToScreen(Point { 900, 10 })), nullptr);
    system->MouseLeave(*window);
    Pump();
    EXPECT_EQ(system->WindowFromPoint(inside), nullptr);
}

TEST(WindowSystemTest, RegisteredMessagesAreStablePerName)
{
    auto system = TestWindowSystem::Create();
    const uint32_t notify = system->RegisterWindowMessage("NotifyVelmora");
    EXPECT_GE(notify, RegisteredMessageFirst);
    // Names are compared without regard to case, so both spellings share one number; an empty name
    // gets 0, which is no message.
    EXPECT_EQ(system->RegisterWindowMessage("notifyvelmora"), notify);
    EXPECT_NE(system->RegisterWindowMessage("Other"), notify);
    EXPECT_EQ(system->RegisterWindowMessage(""), 0u);
}

TEST(WindowSystemTest, CursorPicturesAndWindowIcons)
{
    auto system = TestWindowSystem::Create();
    // 2 by 3 needs six pixels, which makes this picture complete.
    const PixelImage picture { 2, 3, { 0xFF000000, 0x00FFFFFF, 0x80102030, 0xFFFFFFFF, 0, 1 } };
    struct Refused {
        const char* what;
        PixelImage image;
        Point hotSpot;
    };
    // The hot spot must lie inside the picture: x from 0 to 1 and y from 0 to 2. (2, 0) and (0, 3)
    // are the first points outside.
    const Refused refused[] = {
        { "too few pixels", PixelImage { 2, 3, { 1, 2, 3 } }, Point { 0, 0 } },
        { "empty", PixelImage {}, Point { 0, 0 } },
        { "hot spot right of it", picture, Point { 2, 0 } },
        { "hot spot below it", picture, Point { 0, 3 } },
        { "hot spot left of it", picture, Point { -1, 1 } },
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(system->SetCursorImage(r.image, r.hotSpot)) << r.what;
        EXPECT_EQ(system->GetCursorImage(), nullptr) << r.what;
    }
    // (1, 2) is the last valid point, the bottom right pixel.
    ASSERT_TRUE(system->SetCursorImage(picture, Point { 1, 2 }));
    ASSERT_NE(system->GetCursorImage(), nullptr);
    EXPECT_EQ(system->GetCursorImage()->pixels, picture.pixels);
    EXPECT_EQ(system->GetCursorHotSpot(), (Point { 1, 2 }));
    // A refused picture leaves the one shown; a system cursor replaces it.
    EXPECT_FALSE(system->SetCursorImage(refused[0].image, Point { 0, 0 }));
    EXPECT_NE(system->GetCursorImage(), nullptr);
    system->SetCursor(SystemCursor::SizeNS);
    EXPECT_EQ(system->GetCursor(), SystemCursor::SizeNS);
    EXPECT_EQ(system->GetCursorImage(), nullptr);

    auto window = system->CreateWindow(WindowDesc {});
    ASSERT_TRUE(window);
    EXPECT_EQ(system->GetIcon(*window), nullptr);
    // SetIcon reports nothing here, so the refusal shows only in the icon that is still missing.
    window->SetIcon(refused[0].image);
    EXPECT_EQ(system->GetIcon(*window), nullptr);
    window->SetIcon(picture);
    ASSERT_NE(system->GetIcon(*window), nullptr);
    EXPECT_EQ(system->GetIcon(*window)->width, 2);
    EXPECT_EQ(system->GetIcon(*window)->pixels, picture.pixels);
}

TEST(WindowSystemTest, CursorDisplayAndClipboard)
{
    auto system = TestWindowSystem::Create();
    system->SetCursor(SystemCursor::None);
    EXPECT_EQ(system->GetCursor(), SystemCursor::None);
    system->SetDisplayRequired(true);
    EXPECT_TRUE(system->IsDisplayRequired());
    // A new system's clipboard starts without text, not with an empty one.
    EXPECT_FALSE(system->GetClipboard().GetText());
    EXPECT_TRUE(system->GetClipboard().SetText("copied"));
    EXPECT_EQ(system->GetClipboard().GetText(), "copied");
}
