// The real SDL2 backends under SDL's dummy video driver: SDL's own events
// pushed into its queue come out as Win32 messages, and frames reach the
// window through its framebuffer or the renderer's streaming texture.

#include "platform/sound/DirectSound.h"
#include "platform/display/Display.h"
#include "platform/Sdl.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdlLocal.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

using namespace Platform;
using TestSupport::MessageRecorder;

namespace {

// Gives each test a fresh SDL window system and one 640 by 480 window whose messages are recorded.
// The Push helpers put raw SDL events for that window into SDL's queue; nothing reaches the
// recorder from them until the test calls PumpMessages, which translates the queue in order. Tests
// then compare the recorded codes first and the parameters by index afterwards.
class SdlBackendTest : public ::testing::Test {
protected:
    // A failed assertion here is fatal for the test: googletest then skips the test body, so the
    // bodies can use system and window without checking them again.
    void SetUp() override
    {
        // Never a real window or sound card from a test.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL reads the driver variables when its subsystems start, so both must be set before the
        // window system is created.
        system = WindowSystem::CreateSdl();
        ASSERT_TRUE(system);
        WindowDesc desc;
        desc.title = "Velmora \xE2\x80\x93 test";
        desc.clientWidth = 640;
        desc.clientHeight = 480;
        window = system->CreateWindow(desc);
        ASSERT_TRUE(window);
        recorder.Attach(*window);
        // SDL events name their window by this number. The Push helpers copy it into each event so
        // that the backend can find the window the event belongs to.
        sdlWindowId = SDL_GetWindowID(SdlWindow::From(window.get())->GetSdlWindow());
        // Deliver and then drop whatever creating the window queued, so that a test's expected
        // list starts with its own first event.
        system->PumpMessages();
        recorder.Clear();
    }

    SDL_Event Event(uint32_t type)
    {
        // SDL_Event is a union. Clearing all of it first means that fields a helper does not set,
        // such as modifiers or the device, read as zero and not as stack contents.
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = type;
        return event;
    }
    void PushMotion(int x, int y)
    {
        SDL_Event event = Event(SDL_MOUSEMOTION);
        event.motion.windowID = sdlWindowId;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }
    void PushButton(uint8_t button, bool down, int x, int y)
    {
        SDL_Event event = Event(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
        event.button.windowID = sdlWindowId;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        // Stays 1 even for the second press of a double click, so the double click expected by the
        // mouse test has to come from the backend's own judgement and not from SDL's counter.
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    void PushWheel(int y)
    {
        SDL_Event event = Event(SDL_MOUSEWHEEL);
        event.wheel.windowID = sdlWindowId;
        // The whole and the precise amount are kept equal, so the result is the same whichever of
        // them is read. Positive y is a turn away from the user, as in Win32.
        event.wheel.y = y;
        event.wheel.preciseY = static_cast<float>(y);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&event);
    }
    void PushKey(SDL_Keycode key, SDL_Scancode scancode, bool down, bool repeat = false)
    {
        SDL_Event event = Event(down ? SDL_KEYDOWN : SDL_KEYUP);
        event.key.windowID = sdlWindowId;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }
    void PushText(const char* utf8)
    {
        SDL_Event event = Event(SDL_TEXTINPUT);
        event.text.windowID = sdlWindowId;
        // Copies at most one byte less than the array holds. Event() cleared the array, so the
        // last byte stays zero and the text is terminated even when a long string is cut.
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    }
    void PushWindowEvent(uint8_t which)
    {
        SDL_Event event = Event(SDL_WINDOWEVENT);
        event.window.windowID = sdlWindowId;
        event.window.event = which;
        SDL_PushEvent(&event);
    }

    // Members are destroyed from the last to the first: the window goes before the system that
    // made it, and the recorder goes last because the window procedure holds a pointer to it.
    // Messages sent while the window is being destroyed can still be recorded.
    MessageRecorder recorder;
    std::unique_ptr<WindowSystem> system;
    std::unique_ptr<Window> window;
    uint32_t sdlWindowId = 0;
};

// The display's primary surface, or null.
std::shared_ptr<Surface> PrimarySurface(Display& display)
{
    // No size is given, because a primary surface takes that of the display. The helpers return
    // null on failure since googletest's ASSERT macros work only in functions returning void;
    // callers assert on the pointer.
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS;
    desc.caps = DDSCAPS_PRIMARYSURFACE;
    std::shared_ptr<Surface> surface;
    return display.CreateSurface(desc, surface) == DD_OK ? surface : nullptr;
}

// An off-screen surface of the display's format in system memory, or null.
std::shared_ptr<Surface> OffscreenSurface(Display& display, Size size)
{
    SurfaceDesc desc;
    // The flags tell which fields are filled in. The pixel format is not among them, which is why
    // the surface gets the display's.
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.width = static_cast<uint32_t>(size.width);
    desc.height = static_cast<uint32_t>(size.height);
    std::shared_ptr<Surface> surface;
    return display.CreateSurface(desc, surface) == DD_OK ? surface : nullptr;
}

// A surface of the display's format with a picture of distinct pixels, one
// picture for each `seed`.
std::shared_ptr<Surface> PictureSurface(Display& display, Size size, uint32_t seed = 1)
{
    std::shared_ptr<Surface> surface = OffscreenSurface(display, size);
    if (!surface)
        return nullptr;
    SurfaceDesc locked;
    if (surface->Lock(nullptr, locked, DDLOCK_WAIT) != DD_OK)
        return nullptr;
    // Each row is found through the pitch, which may be larger than the width times the bytes per
    // pixel. The value wraps in 32 bits: with seed 1, pixel (1,0) is 0x9E3779B1 and (1,1) is
    // 0x9E37E786. Seeds should be odd, since an even factor would shift the top bit out and let
    // different pixels become equal. Formats with fewer bits keep just part of this value.
    const uint32_t bpp = locked.pixelFormat.BytesPerPixel();
    for (uint32_t y = 0; y < locked.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
        for (uint32_t x = 0; x < locked.width; ++x)
            WriteArgbPixel(locked.pixelFormat, row + x * bpp, ((x * 2654435761u) ^ (y * 40503u)) * seed);
    }
    return surface->Unlock() == DD_OK ? surface : nullptr;
}

// The colour (0x00RRGGBB) of every pixel of `area` of a surface, row by row.
std::vector<uint32_t> Colours(Surface& surface, const Rect& area)
{
    std::vector<uint32_t> colours;
    SurfaceDesc locked;
    // On a failed lock the empty result also makes ExpectSamePicture fail on the size, unless the
    // other picture is empty too.
    if (surface.Lock(nullptr, locked, DDLOCK_WAIT | DDLOCK_READONLY) != DD_OK) {
        ADD_FAILURE() << "lock failed";
        return colours;
    }
    const uint32_t bpp = locked.pixelFormat.BytesPerPixel();
    // The area is not clipped here, so it must lie wholly inside the surface. The top byte is
    // masked off below because it carries no colour and may differ between a surface and the
    // window.
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
        for (int32_t x = area.left; x < area.right; ++x)
            colours.push_back(ReadPixelAsArgb(locked.pixelFormat, row + static_cast<size_t>(x) * bpp) & 0x00FFFFFF);
    }
    EXPECT_EQ(surface.Unlock(), DD_OK);
    return colours;
}

// Compares two pictures of `width` pixels a row, naming the first few
// pixels that differ.
void ExpectSamePicture(const std::vector<uint32_t>& got, const std::vector<uint32_t>& expected, int32_t width)
{
    // Equal sizes are needed before indexing both lists with i. This assertion leaves just this
    // function, so the calling test carries on with its next step.
    ASSERT_EQ(got.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < got.size() && wrong < 5; ++i) {
        if (got[i] != expected[i]) {
            // Turns the index back into a position: at a width of 320, index 645 is pixel 5,2. The
            // hex switch comes after the coordinates, so those stay decimal.
            ADD_FAILURE() << "pixel " << i % static_cast<size_t>(width) << "," << i / static_cast<size_t>(width) << ": "
                          << std::hex << got[i] << " for " << expected[i];
            ++wrong;
        }
    }
}

// Reads a pixel of what the window shows, as 0x00RRGGBB.
uint32_t ShownPixel(Window& window, int x, int y)
{
    const std::vector<uint32_t> pixel = SdlWindow::From(&window)->ReadShownPixels(Rect::FromSize(x, y, 1, 1));
    EXPECT_EQ(pixel.size(), 1u) << SDL_GetError();
    return pixel.empty() ? 0xDEADBEEF : pixel[0];
}

} // namespace

TEST_F(SdlBackendTest, MouseEventsBecomeMouseMessages)
{
    // All events are queued before the single pump, so the test covers their order as well as
    // their translation.
    PushMotion(10, 20);
    PushButton(SDL_BUTTON_LEFT, true, 11, 21);
    PushButton(SDL_BUTTON_LEFT, false, 11, 21);
    PushButton(SDL_BUTTON_LEFT, true, 11, 21);   // soon after: a double click
    PushButton(SDL_BUTTON_LEFT, false, 11, 21);
    PushButton(SDL_BUTTON_RIGHT, true, 300, 400);
    PushWheel(1);
    PushWheel(-2);
    EXPECT_TRUE(system->PumpMessages());
    // Eight events give eight messages. The second left press arrives as WM_LBUTTONDBLCLK in place
    // of WM_LBUTTONDOWN, as for a window class with double clicks enabled, and its release is an
    // ordinary WM_LBUTTONUP.
    const std::vector<uint32_t> expected { WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                           WM_LBUTTONUP,  WM_RBUTTONDOWN, WM_MOUSEWHEEL, WM_MOUSEWHEEL };
    ASSERT_EQ(recorder.Codes(), expected);
    const auto& m = recorder.messages;
    EXPECT_EQ(m[0].lParam, MakePointLParam(10, 20));
    // wParam holds the buttons down after the event: the left one on its press, none on its
    // release.
    EXPECT_EQ(m[1].wParam, MK_LBUTTON);
    EXPECT_EQ(m[1].lParam, MakePointLParam(11, 21));
    EXPECT_EQ(m[2].wParam, 0u);
    EXPECT_EQ(m[5].lParam, MakePointLParam(300, 400));
    // One wheel step is 120 in the signed high word, so two steps the other way give -240. The low
    // word still names the right button, which was pressed before and not released.
    EXPECT_EQ(GetWheelDeltaWParam(m[6].wParam), 120);
    EXPECT_EQ(LowWord(m[6].wParam), MK_RBUTTON);
    EXPECT_EQ(GetWheelDeltaWParam(m[7].wParam), -240);
}

TEST_F(SdlBackendTest, KeyEventsBecomeKeyMessagesWithVirtualKeys)
{
    PushKey(SDLK_a, SDL_SCANCODE_A, true);
    PushKey(SDLK_a, SDL_SCANCODE_A, true, true);
    PushKey(SDLK_a, SDL_SCANCODE_A, false);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
    PushKey(SDLK_F1, SDL_SCANCODE_F1, true);
    PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
    system->PumpMessages();
    // The letter gives no WM_CHAR here, because characters for letters come from SDL's separate
    // text events, which this test does not push. Return produces no such text, so its WM_CHAR
    // with code 13 has to be made from the key press itself. F1 and Up give key messages alone.
    const std::vector<uint32_t> expected { WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_KEYDOWN };
    ASSERT_EQ(recorder.Codes(), expected);
    const auto& m = recorder.messages;
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>('A'));
    // The low word is the repeat count 1 and bits 16 to 23 are the scan code 0x1E of the A key.
    // Bits 30 and 31 are clear for a first press; the repeat sets bit 30 (was down) and the
    // release sets bit 31.
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), 0x001E0001u);
    EXPECT_TRUE(KeyLParamWasDown(m[1].lParam));
    EXPECT_TRUE(KeyLParamReleasing(m[2].lParam));
    EXPECT_EQ(m[3].wParam, static_cast<WPARAM>(VK_RETURN));
    EXPECT_EQ(m[4].wParam, 13u);
    EXPECT_EQ(m[5].wParam, static_cast<WPARAM>(VK_F1));
    EXPECT_EQ(m[6].wParam, static_cast<WPARAM>(VK_UP));
}

TEST_F(SdlBackendTest, AltF4AndAltEnterReachTheProcedure)
{
    // Alt is pressed and not released, so each key after it must arrive as a system key.
    PushKey(SDLK_LALT, SDL_SCANCODE_LALT, true);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
    PushKey(SDLK_F4, SDL_SCANCODE_F4, true);
    system->PumpMessages();
    // Alt gives the first message, Return the next three (down, character, up) and F4 the last
    // three. The final two depend on the recorder passing messages on: as in Win32, default
    // processing of Alt+F4 leads to WM_SYSCOMMAND with SC_CLOSE, and that in turn to WM_CLOSE.
    const std::vector<uint32_t> expected { WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP,
                                           WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE };
    ASSERT_EQ(recorder.Codes(), expected);
    EXPECT_EQ(recorder.messages[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(recorder.messages[1].wParam, static_cast<WPARAM>(VK_RETURN));
    EXPECT_EQ(recorder.messages[2].wParam, 13u);
    EXPECT_EQ(recorder.messages[4].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_EQ(recorder.messages[5].wParam, SC_CLOSE);
}

TEST_F(SdlBackendTest, TextInputIsConvertedToCodePageBytes)
{
    // The converter receives UTF-8 and returns the bytes of the code page; the backend then sends
    // one WM_CHAR for each returned byte.
    system->SetTextInputConverter([](std::string_view utf8) {
        std::string bytes;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            // For the bytes C3 A9, the low six bits of A9 are 0x29, and with 0xC0 they give 0xE9,
            // which is é in Latin-1. The length check keeps a lead byte at the very end from
            // reading past the text.
            if (c == 0xC3 && i + 1 < utf8.size())   // Latin-1 letters of this test
                bytes += static_cast<char>(0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
            else
                bytes += static_cast<char>(c);
        }
        return bytes;
    });
    PushText("h\xC3\xA9");
    system->PumpMessages();
    ASSERT_EQ(recorder.Codes(), (std::vector<uint32_t> { WM_CHAR, WM_CHAR }));
    EXPECT_EQ(recorder.messages[0].wParam, static_cast<WPARAM>('h'));
    // The byte must arrive unsigned. Widened from a signed char it would become a huge value with
    // its upper bits set.
    EXPECT_EQ(recorder.messages[1].wParam, 0xE9u);
}

TEST_F(SdlBackendTest, WindowEventsBecomeWindowMessages)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    system->PumpMessages();
    // Focus gained gives the first three messages, focus lost the next three, exposure WM_PAINT,
    // and the close request the last two. Gaining activates the application before the window,
    // while losing deactivates the window before the application. WM_CLOSE comes after
    // WM_SYSCOMMAND has gone through default processing, so a handler can still stop the closing
    // at that point.
    const std::vector<uint32_t> expected { WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP,
                                           WM_KILLFOCUS,   WM_PAINT,    WM_SYSCOMMAND, WM_CLOSE };
    EXPECT_EQ(recorder.Codes(), expected);
}

TEST_F(SdlBackendTest, HeadlessWindowsTakeTheFocusWhenShown)
{
    // No SDL focus event is pushed in this test, so becoming active has to follow from Show
    // itself.
    window->Show(SW_SHOWNORMAL);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(system->GetActiveWindow(), window.get());
    window->Show(SW_MINIMIZE);
    EXPECT_TRUE(window->IsMinimized());
    // Find returns the first WM_SIZE since SetUp cleared the list, so a WM_SIZE sent by the
    // earlier SW_SHOWNORMAL would be found in its place and fail the check on wParam.
    const auto* size = recorder.Find(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_MINIMIZED);
    window->Show(SW_RESTORE);
    EXPECT_FALSE(window->IsMinimized());
    EXPECT_EQ(window->GetClientSize(), (Size { 640, 480 }));
}

// A played-back recording clicks where it was recorded only in a window of
// the recorded size: under a driver that shows nothing, a framed window as
// large as the work area fits it.
TEST_F(SdlBackendTest, HeadlessFramedWindowsHaveNoBorders)
{
    const Rect work = system->GetWorkArea();
    const Rect client = Rect::FromSize(0, 0, work.Width(), work.Height());
    // With borders the result would be larger than the client area by the frame and title. Getting
    // the same rectangle back means client and window sizes agree.
    EXPECT_EQ(system->AdjustWindowRect(client, WindowKind::Framed), client);
    EXPECT_EQ(window->GetFrameRect().Width(), window->GetClientSize().width);
}

TEST_F(SdlBackendTest, PostedMessagesAndTimersWakeTheWait)
{
    MessagePoster poster = window->GetPoster();
    // The message is posted from another thread and that thread is finished before the wait
    // begins. WaitMessage must therefore notice a message already queued and return true well
    // within its second, not just react to one that arrives while it sleeps.
    std::thread other([&poster] { EXPECT_TRUE(poster(WM_USER + 5, 1, 2)); });
    other.join();
    EXPECT_TRUE(system->WaitMessage(1000));
    system->PumpMessages();
    ASSERT_EQ(recorder.Count(WM_USER + 5), 1u);
    EXPECT_EQ(recorder.Find(WM_USER + 5)->lParam, 2);

    recorder.Clear();
    window->SetTimer(100, 5);
    EXPECT_TRUE(system->WaitMessage(2000));
    // Longer than the 5 ms period, so the timer is due at the pump even if the wait ended for
    // another reason. More than one period may have passed by then, hence the check for at least
    // one message.
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    system->PumpMessages();
    EXPECT_GE(recorder.Count(WM_TIMER), 1u);
}

TEST_F(SdlBackendTest, DesktopAndFullScreenWindow)
{
    const Size desktop = system->GetDesktopSize();
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.height, 0);
    EXPECT_FALSE(system->GetWorkArea().IsEmpty());
    WindowDesc desc;
    desc.kind = WindowKind::FullScreen;
    desc.clientWidth = 1024;
    desc.clientHeight = 768;
    auto full = system->CreateWindow(desc);
    ASSERT_TRUE(full);
    // The 1024 by 768 asked for has no effect: a full-screen window covers the desktop.
    EXPECT_EQ(full->GetClientSize(), desktop);
    // These calls give no result to compare; the test is that they run under a driver without a
    // real pointer or power management.
    system->SetCursor(SystemCursor::None);
    system->SetCursor(SystemCursor::Hand);
    system->SetDisplayRequired(true);
    system->SetDisplayRequired(false);
}

// The dummy driver shows no screen saver: it is never active, so the idle
// check leaves the game running. SDL must not have switched the system's
// saver off behind the game's back.
TEST_F(SdlBackendTest, TheScreenSaverIsAllowedAndInactiveWithoutX11)
{
    // SDL2 turns the screen saver off by default when its video starts, so this holds only if the
    // backend allows it again.
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    ScreenSaver& saver = system->GetScreenSaver();
    EXPECT_FALSE(saver.GetSettings().active);
    EXPECT_FALSE(saver.IsRunning());
    EXPECT_FALSE(saver.GetLastInputTick());
}

TEST_F(SdlBackendTest, TheBeepSoundsThroughTheOpenSoundDeviceAndTheTestBackendCountsIt)
{
    // Takes the place of the sound output and keeps what is played for Capture. It is declared
    // before the device so that it outlives it.
    ScopedTestSoundSystem sound;
    ASSERT_EQ(CoInitialize(), S_OK);
    std::unique_ptr<DirectSound> device;
    ASSERT_EQ(CreateDirectSoundInstance(CLSID_DirectSound8, &device), S_OK);
    // The beep needs an open device to sound through, so the device is initialized before
    // MessageBeep. It is released again before CoUninitialize, since COM objects must not outlive
    // COM on their thread.
    ASSERT_EQ(device->Initialize(nullptr), DS_OK);
    system->MessageBeep(0);
    sound->Advance(0.2);
    const std::vector<int16_t>& capture = sound->Capture();
    // Asking for more than 1000 non-zero samples within the 0.2 seconds tells a tone from silence
    // or a short click, without fixing its pitch or loudness.
    EXPECT_GT(std::count_if(capture.begin(), capture.end(), [](int16_t s) { return s != 0; }), 1000);
    device.reset();
    CoUninitialize();

    // The test backend plays nothing for a beep that is checked here; its counter starts at 0 and
    // goes up by one for each call.
    const std::unique_ptr<TestWindowSystem> test = TestWindowSystem::Create();
    EXPECT_EQ(test->BeepCount(), 0);
    test->MessageBeep(0);
    test->MessageBeep(0);
    EXPECT_EQ(test->BeepCount(), 2);
}

TEST(ScreenSaverTest, WithoutAnXDisplayThereIsNoX11ScreenSaver)
{
    const char* previous = std::getenv("DISPLAY");
    // Copied before setenv, which may invalidate the pointer. Later the pointer only tells whether
    // to restore the value or to remove the variable.
    std::string saved = previous ? previous : "";
    setenv("DISPLAY", ":917", 1);   // no server listens there
    EXPECT_EQ(ScreenSaver::CreateX11(), nullptr);
    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST_F(SdlBackendTest, PointerPicturesAndIconsAreCheckedBeforeSdlSeesThem)
{
    // Four ARGB pixels for 2 by 2: opaque black, fully transparent, half transparent and opaque
    // white, so that each kind of alpha is passed on.
    const PixelImage picture { 2, 2, { 0xFF000000, 0x00FFFFFF, 0x80102030, 0xFFFFFFFF } };
    // A 4 by 4 picture needs 16 pixels and this one has 2, so using it would read past the end.
    // The next call has a valid picture, but its hot spot x of 2 lies outside the columns 0 and 1.
    EXPECT_FALSE(system->SetCursorImage(PixelImage { 4, 4, { 1, 2 } }, Point { 0, 0 }));
    EXPECT_FALSE(system->SetCursorImage(picture, Point { 2, 0 }));
    // The dummy driver may refuse colour cursors; either way a system cursor
    // takes over afterwards.
    (void)system->SetCursorImage(picture, Point { 1, 1 });
    for (int cursor = 0; cursor < kSystemCursorCount; ++cursor)
        system->SetCursor(static_cast<SystemCursor>(cursor));
    // SetIcon reports nothing back. The malformed icon must be ignored without reading the missing
    // pixels, and a good one must still be accepted after it.
    window->SetIcon(PixelImage { 4, 4, { 1, 2 } });
    window->SetIcon(picture);
}

TEST_F(SdlBackendTest, WindowedFramesArePresentedInEveryFormat)
{
    struct Case {
        const char* name;
        PixelFormat format;
    } cases[] = {
        { "xrgb", PixelFormatXrgb8888 }, { "xbgr", PixelFormatXbgr8888 }, { "565", PixelFormatRgb565 },
        { "555", PixelFormatRgb555 },    { "24-bit", PixelFormatRgb888 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SdlDisplayOptions options;
        options.desktopFormat = c.format;
        auto driver = DisplayDriver::CreateSdl(options);
        ASSERT_TRUE(driver);
        std::unique_ptr<Display> display;
        ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
        ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
        std::shared_ptr<Surface> primary = PrimarySurface(*display);
        ASSERT_TRUE(primary);
        std::shared_ptr<Surface> draw = OffscreenSurface(*display, Size { 640, 480 });
        ASSERT_TRUE(draw);
        BltFx fx;
        // The fill colour is a raw pixel value in the surface's format, so it is written through
        // the same routine as a pixel: opaque red becomes 0xF800 in 5-6-5. Writing blue later
        // covers the same bytes, so nothing of the red value remains.
        WriteArgbPixel(c.format, reinterpret_cast<uint8_t*>(&fx.fillColor), 0xFFFF0000);
        ASSERT_EQ(draw->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        WriteArgbPixel(c.format, reinterpret_cast<uint8_t*>(&fx.fillColor), 0xFF0000FF);
        // Covers x 600 to 639 and y 440 to 479. Of the two pixels checked below, (620,460) lies
        // inside it and (5,5) outside, so a frame shown shifted or upside down is noticed.
        const Rect corner = Rect::FromSize(600, 440, 40, 40);
        ASSERT_EQ(draw->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        // The primary stands for the whole screen, so a frame for the window has to be placed at
        // the window's client origin in screen coordinates.
        const Point origin = window->ClientToScreen(Point {});
        const Rect destination = Rect::FromSize(origin.x, origin.y, 640, 480);
        ASSERT_EQ(primary->Blt(&destination, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(ShownPixel(*window, 5, 5), 0xFF0000u);
        EXPECT_EQ(ShownPixel(*window, 620, 460), 0x0000FFu);

        // A frame of varied pixels: the window shows exactly what the
        // primary holds, every pixel.
        SurfaceDesc locked;
        ASSERT_EQ(draw->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
        const uint32_t bpp = locked.pixelFormat.BytesPerPixel();
        for (uint32_t y = 0; y < locked.height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
            for (uint32_t x = 0; x < locked.width; ++x)
                WriteArgbPixel(locked.pixelFormat, row + x * bpp, (x * 2654435761u) ^ (y * 40503u));
        }
        ASSERT_EQ(draw->Unlock(), DD_OK);
        ASSERT_EQ(primary->Blt(&destination, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        const std::vector<uint32_t> shown = SdlWindow::From(window.get())->ReadShownPixels(Rect::FromSize(0, 0, 640, 480));
        ASSERT_EQ(shown.size(), 640u * 480u);
        ASSERT_EQ(primary->Lock(nullptr, locked, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
        int wrong = 0;
        for (int y = 0; y < 480 && wrong < 5; ++y) {
            // The same variable now describes the primary. Its rows and columns are shifted by the
            // window's place on the screen, which works because the whole window lies on the
            // screen here.
            const uint8_t* row = static_cast<const uint8_t*>(locked.surface) +
                static_cast<size_t>(y + destination.top) * static_cast<size_t>(locked.pitch);
            for (int x = 0; x < 640 && wrong < 5; ++x) {
                // Expected values are read from the primary and not computed again, because the
                // 16-bit formats have already dropped low bits of the pattern. Reading them back
                // expands them to 8 bits a channel in the way the window should show them.
                const uint32_t expected =
                    ReadPixelAsArgb(locked.pixelFormat, row + static_cast<size_t>(x + destination.left) * bpp) & 0x00FFFFFF;
                const uint32_t got = shown[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)] & 0x00FFFFFF;
                if (got != expected) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " for " << expected;
                    ++wrong;
                }
            }
        }
        ASSERT_EQ(primary->Unlock(), DD_OK);
    }
}

TEST(SdlPresentPath, TheWindowsOwnFramebufferWhereTheDriverHasOneAndNoSyncIsAsked)
{
    struct Case {
        const char* driver;
        bool vsync;
        PresentPath path;
    } cases[] = {
        { "x11", false, PresentPath::Framebuffer },     { "dummy", false, PresentPath::Framebuffer },
        { "offscreen", false, PresentPath::Framebuffer }, { "x11", true, PresentPath::Renderer },
        { "dummy", true, PresentPath::Renderer },        { "wayland", false, PresentPath::Renderer },
        { "kmsdrm", false, PresentPath::Renderer },      { "", false, PresentPath::Renderer },
    };
    // The choice depends on the two arguments alone, so drivers absent from the machine can be
    // covered too. Asking for vertical sync overrides the driver: "x11" and "dummy" change from
    // the framebuffer to the renderer. Without it, a driver that is not known to have a
    // framebuffer of its own takes the renderer.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + (c.vsync ? ", vsync" : ""));
        EXPECT_EQ(ChoosePresentPath(c.driver, c.vsync), c.path);
    }
}

TEST_F(SdlBackendTest, AWindowShowsTheScreenUnderItPixelForPixelOnEitherPath)
{
    // Asking for vertical sync takes the renderer; the dummy driver's
    // windows otherwise show frames through their own framebuffer.
    for (const bool vsync : { false, true }) {
        SCOPED_TRACE(vsync ? "renderer" : "framebuffer");
        auto driver = DisplayDriver::CreateSdl(SdlDisplayOptions { PixelFormatXrgb8888, vsync });
        ASSERT_TRUE(driver);
        std::unique_ptr<Display> display;
        ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
        const Size desktop = display->GetDesktopSize();
        // The second and third places leave part of the window off the screen: 300 by 200 pixels
        // remain visible at the bottom right, and at the top left the first 200 columns and 100
        // rows are cut off.
        struct Placement {
            const char* name;
            Point client;
        } placements[] = { { "on the screen", Point { 100, 50 } },
                           { "off the bottom right", Point { desktop.width - 300, desktop.height - 200 } },
                           { "off the top left", Point { -200, -100 } } };
        for (const Placement& placement : placements) {
            SCOPED_TRACE(placement.name);
            WindowDesc desc;
            desc.clientWidth = 640;
            desc.clientHeight = 480;
            auto shownWindow = system->CreateWindow(desc);
            ASSERT_TRUE(shownWindow);
            SDL_SetWindowPosition(SdlWindow::From(shownWindow.get())->GetSdlWindow(), placement.client.x,
                                  placement.client.y);
            const Point origin = shownWindow->ClientToScreen(Point {});
            // Everything below is computed from the origin, so first make sure that the driver
            // really moved the window.
            ASSERT_EQ(origin.x, placement.client.x);
            ASSERT_EQ(display->SetCooperativeLevel(shownWindow.get(), DDSCL_NORMAL), DD_OK);
            std::shared_ptr<Surface> primary = PrimarySurface(*display);
            ASSERT_TRUE(primary);
            // A screen of distinct pixels, then a small change: only that
            // is copied the next time, and the rest stays shown.
            std::shared_ptr<Surface> draw = OffscreenSurface(*display, desktop);
            ASSERT_TRUE(draw);
            SurfaceDesc locked;
            ASSERT_EQ(draw->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
            for (uint32_t y = 0; y < locked.height; ++y) {
                // Rows can be written as 32-bit values directly because this display was made with
                // the 32-bit XRGB format. The top byte is cleared, as it is unused there.
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.surface) +
                                                            static_cast<size_t>(y) * static_cast<size_t>(locked.pitch));
                for (uint32_t x = 0; x < locked.width; ++x)
                    row[x] = ((x * 2654435761u) ^ (y * 40503u)) & 0x00FFFFFF;
            }
            ASSERT_EQ(draw->Unlock(), DD_OK);
            // Without rectangles the whole surface goes to the whole screen, so the primary also
            // holds pixels that lie outside the window.
            ASSERT_EQ(primary->Blt(nullptr, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
            // What lies on the screen of the window is shown one to one.
            const Rect screen = Rect::FromSize(0, 0, desktop.width, desktop.height);
            // For a client origin of (-200,-100) this starts at (0,0) and is 440 by 380 on a
            // desktop at least that large. In the window the same corner is at (200,100), which is
            // why the origin is subtracted when reading shown pixels.
            const Rect visible = Rect::FromSize(origin.x, origin.y, 640, 480).Intersect(screen);
            BltFx fx;
            fx.fillColor = 0x00FFEE00;
            const Rect changed = Rect::FromSize(visible.left + 20, visible.top + 10, 30, 20);
            ASSERT_EQ(primary->Blt(&changed, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
            // SDL returns null when a window has no renderer, so this confirms that the frames
            // took the intended path. It is asked after the blits, once something has been
            // presented.
            EXPECT_EQ(SDL_GetRenderer(SdlWindow::From(shownWindow.get())->GetSdlWindow()) != nullptr, vsync);

            const std::vector<uint32_t> shown = SdlWindow::From(shownWindow.get())
                                                    ->ReadShownPixels(Rect::FromSize(visible.left - origin.x, visible.top - origin.y,
                                                                                     visible.Width(), visible.Height()));
            ASSERT_EQ(shown.size(), static_cast<size_t>(visible.Width()) * static_cast<size_t>(visible.Height()));
            ASSERT_EQ(primary->Lock(nullptr, locked, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
            int wrong = 0;
            for (int y = 0; y < visible.Height() && wrong < 5; ++y) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(locked.surface) +
                    static_cast<size_t>(visible.top + y) * static_cast<size_t>(locked.pitch));
                for (int x = 0; x < visible.Width() && wrong < 5; ++x) {
                    const uint32_t expected = row[visible.left + x] & 0x00FFFFFF;
                    const uint32_t got = shown[static_cast<size_t>(y) * static_cast<size_t>(visible.Width()) +
                                               static_cast<size_t>(x)];
                    if (got != expected) {
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " for " << expected;
                        ++wrong;
                    }
                }
            }
            ASSERT_EQ(primary->Unlock(), DD_OK);
            // Row 10, column 20 of the visible area is the first pixel of the changed rectangle.
            // The loop above would also pass if the fill had reached neither the primary nor the
            // window; this check would not.
            EXPECT_EQ(shown[static_cast<size_t>(10) * static_cast<size_t>(visible.Width()) + 20], 0xFFEE00u);
        }
    }
}

// A blit onto the primary goes from its source straight into the window's
// framebuffer, and so does each part of a blit of parts: in every format,
// plain and stretched, with the window on the screen or partly off it, the
// window shows what the same blits give an off-screen surface, also after
// a small change and after two frames shown in parts; and the primary,
// read afterwards, holds that picture.
TEST_F(SdlBackendTest, FramesBlittedIntoTheWindowMatchTheSameBlitOffScreen)
{
    const PixelFormat formats[] = { PixelFormatXrgb8888, PixelFormatXbgr8888, PixelFormatRgb565, PixelFormatRgb555,
                                    PixelFormatRgb888 };
    const Size client { 320, 240 };
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.bitCount);
        // The bit count alone does not tell the two 32-bit formats apart, so the trace names the
        // red mask as well.
        SCOPED_TRACE(format.redMask);
        SdlDisplayOptions options;
        options.desktopFormat = format;
        auto driver = DisplayDriver::CreateSdl(options);
        ASSERT_TRUE(driver);
        std::unique_ptr<Display> display;
        ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
        const Size desktop = display->GetDesktopSize();
        // With a client area of 320 by 240, these leave all of it, 220 by 180, and 200 by 100
        // pixels on the screen.
        const Point placements[] = { Point { 100, 50 }, Point { -100, -60 },
                                     Point { desktop.width - 200, desktop.height - 100 } };
        for (const Point placement : placements) {
            // The client size gives a plain copy, and 400 by 300 is shrunk to four fifths in each
            // direction.
            for (const Size drawn : { client, Size { 400, 300 } }) {
                SCOPED_TRACE(std::to_string(placement.x) + "," + std::to_string(placement.y) + " from " +
                             std::to_string(drawn.width) + "x" + std::to_string(drawn.height));
                WindowDesc desc;
                desc.clientWidth = client.width;
                desc.clientHeight = client.height;
                auto shownWindow = system->CreateWindow(desc);
                ASSERT_TRUE(shownWindow);
                SDL_SetWindowPosition(SdlWindow::From(shownWindow.get())->GetSdlWindow(), placement.x, placement.y);
                ASSERT_EQ(display->SetCooperativeLevel(shownWindow.get(), DDSCL_NORMAL), DD_OK);
                std::shared_ptr<Surface> primary = PrimarySurface(*display);
                ASSERT_TRUE(primary);
                std::shared_ptr<Clipper> clipper;
                // Ties drawing on the primary to the window's area, as a windowed DirectDraw
                // program does, so the blits below also pass through clipping.
                ASSERT_EQ(display->CreateClipper(0, clipper), DD_OK);
                ASSERT_EQ(clipper->SetHWnd(0, shownWindow.get()), DD_OK);
                ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
                std::shared_ptr<Surface> draw = PictureSurface(*display, drawn);
                std::shared_ptr<Surface> reference = PictureSurface(*display, client);
                ASSERT_TRUE(draw && reference);
                // The reference gets the same source at the same size in the same format, so
                // scaling and colour rounding must come out equal. Its own first picture is
                // covered completely.
                ASSERT_EQ(reference->Blt(nullptr, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);

                const Point origin = shownWindow->ClientToScreen(Point {});
                const Rect destination = Rect::FromSize(origin.x, origin.y, client.width, client.height);
                const Rect visible = destination.Intersect(Rect::FromSize(0, 0, desktop.width, desktop.height));
                // The visible area in client coordinates: for a window at (-100,-60), the screen
                // part (0,0)-(220,180) becomes (100,60)-(320,240).
                const Rect visibleInClient { visible.left - origin.x, visible.top - origin.y, visible.right - origin.x,
                                             visible.bottom - origin.y };
                // Reads the reference anew at each call, so every step below has to change the
                // reference and the primary alike before calling it.
                auto expectShown = [&] {
                    ExpectSamePicture(SdlWindow::From(shownWindow.get())->ReadShownPixels(visibleInClient),
                                      Colours(*reference, visibleInClient), visibleInClient.Width());
                };
                ASSERT_EQ(primary->Blt(&destination, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
                expectShown();

                BltFx fx;
                WriteArgbPixel(format, reinterpret_cast<uint8_t*>(&fx.fillColor), 0xFFFFEE00);
                // Fits even into the smallest visible area of 200 by 100. The same rectangle is
                // then moved by the window's origin for the primary, which is addressed in screen
                // coordinates.
                const Rect small = Rect::FromSize(visibleInClient.left + 20, visibleInClient.top + 10, 30, 20);
                ASSERT_EQ(reference->Blt(&small, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
                const Rect smallOnScreen = Rect::FromSize(small.left + origin.x, small.top + origin.y, 30, 20);
                ASSERT_EQ(primary->Blt(&smallOnScreen, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
                expectShown();

                // Two frames shown in parts, one at the visible area's
                // corner, one at the opposite one.
                for (const uint32_t seed : { 5u, 11u }) {
                    // Another seed gives another picture, so a part that was not copied, or one
                    // copied from the earlier frame, shows up as a difference.
                    std::shared_ptr<Surface> next = PictureSurface(*display, drawn, seed);
                    ASSERT_TRUE(next);
                    const int32_t right = visibleInClient.right;
                    const int32_t bottom = visibleInClient.bottom;
                    // The seed also moves and widens the parts, so the second frame touches pixels
                    // the first left alone. The last part ends exactly at the visible corner:
                    // right - 20 - seed plus its width 20 + seed is right.
                    std::vector<Rect> parts { Rect::FromSize(visibleInClient.left + seed, visibleInClient.top, 40, 12),
                                              Rect::FromSize(visibleInClient.left + 60, visibleInClient.top + 30, 7, 50),
                                              Rect::FromSize(right - 20 - seed, bottom - 9, 20 + seed, 9) };
                    // Parts are areas of the destination, while scaling still follows the full
                    // source and destination. Pixels outside the parts must keep the earlier
                    // frame. For the primary, each part is first moved into screen coordinates.
                    ASSERT_EQ(reference->BltParts(nullptr, next.get(), nullptr, DDBLT_WAIT, parts), DD_OK);
                    for (Rect& part : parts)
                        part = Rect { part.left + origin.x, part.top + origin.y, part.right + origin.x, part.bottom + origin.y };
                    ASSERT_EQ(primary->BltParts(&destination, next.get(), nullptr, DDBLT_WAIT, parts), DD_OK);
                    expectShown();
                }
                // Left until the end because locking the primary fetches the picture back from the
                // window; doing so between the steps would disturb the state they are meant to
                // test.
                ExpectSamePicture(Colours(*primary, visible), Colours(*reference, visibleInClient), visible.Width());
            }
        }
    }
}

// What a blit, or blits of parts after it, left in the window's
// framebuffer comes back to the primary whenever the primary's pixels are
// needed, before the framebuffer holding them goes, and before the window
// shows another part of the screen.
TEST_F(SdlBackendTest, APictureLeftInTheWindowComesBackToThePrimary)
{
    // The window is declared first and so destroyed last, after the surfaces, the display and the
    // driver that use it. The case that destroys the window early does so through reset.
    struct Shown {
        std::unique_ptr<Window> window;
        std::unique_ptr<DisplayDriver> driver;
        std::unique_ptr<Display> display;
        std::shared_ptr<Surface> primary;
        std::shared_ptr<Surface> draw;
        Rect frame;   // where the draw surface went on the primary
    };
    struct Case {
        const char* name;
        bool fullScreen;
        // What happens next; gives the surface and its rectangle that must
        // then hold the frame.
        std::function<std::pair<std::shared_ptr<Surface>, Rect>(Shown&)> next;
    } cases[] = {
        { "the primary locked", false, [](Shown& t) { return std::pair { t.primary, t.frame }; } },
        { "the primary copied", false,
          [](Shown& t) {
              // Blitting from the primary needs its pixels just as a lock does, but reaches them
              // by another way. The copy starts at (0,0), so the rectangle returned is the frame's
              // size without its place.
              std::shared_ptr<Surface> copy = PictureSurface(*t.display, Size { t.frame.Width(), t.frame.Height() });
              EXPECT_EQ(copy->Blt(nullptr, t.primary.get(), &t.frame, DDBLT_WAIT, nullptr), DD_OK);
              return std::pair { copy, Rect::FromSize(0, 0, t.frame.Width(), t.frame.Height()) };
          } },
        { "the window resized and looked at", false,
          [this](Shown& t) {
              SdlWindow* sdl = SdlWindow::From(t.window.get());
              // Smaller than the 320 by 240 shown. SDL gives up a window's framebuffer when the
              // size changes, so the picture has to be saved from the old one first. Reading a
              // pixel makes sure a framebuffer of the new size is in use.
              SDL_SetWindowSize(sdl->GetSdlWindow(), 200, 150);
              system->PumpMessages();
              EXPECT_EQ(sdl->ReadShownPixels(Rect::FromSize(0, 0, 1, 1)).size(), 1u);
              return std::pair { t.primary, t.frame };
          } },
        { "the window destroyed", false,
          [](Shown& t) {
              // The primary belongs to the display and lives on, so it must hold the frame even
              // though the window that showed it is gone.
              t.window.reset();
              return std::pair { t.primary, t.frame };
          } },
        { "another display shown in the window", false,
          [](Shown& t) {
              auto driver = DisplayDriver::CreateSdl();
              std::unique_ptr<Display> display;
              EXPECT_EQ(driver->CreateDisplay(display), DD_OK);
              EXPECT_EQ(display->SetCooperativeLevel(t.window.get(), DDSCL_NORMAL), DD_OK);
              std::shared_ptr<Surface> primary = PrimarySurface(*display);
              EXPECT_TRUE(primary);
              BltFx fx;
              fx.fillColor = 0x00123456;
              // Fills the same area of the window through a second display. The first primary must
              // keep its own frame and not pick up this colour when its picture is fetched. The
              // second display is gone again when the lambda returns.
              EXPECT_EQ(primary->Blt(&t.frame, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
              return std::pair { t.primary, t.frame };
          } },
        // Writes off the present thread are not shown until the next
        // present: the window's copy of those parts is out of date meanwhile.
        { "part of it filled off the present thread", false,
          [](Shown& t) {
              BltFx fx;
              fx.fillColor = 0x00123456;
              const Rect part = Rect::FromSize(t.frame.left + 10, t.frame.top + 20, 40, 30);
              // Joined at once, so the write is complete before the check. The window still holds
              // the old pixels of this part, and fetching the picture back must not put them over
              // the new fill.
              std::thread([&] { EXPECT_EQ(t.primary->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK); }).join();
              const Rect inDraw = Rect::FromSize(10, 20, 40, 30);
              // Repeats the fill on the draw surface at the same place within the frame, because
              // that surface is what the result is compared with.
              EXPECT_EQ(t.draw->Blt(&inDraw, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
              return std::pair { t.primary, t.frame };
          } },
        { "part of it copied over off the present thread", false,
          [](Shown& t) {
              std::shared_ptr<Surface> patch = PictureSurface(*t.display, Size { 16, 8 });
              const Rect part = Rect::FromSize(t.frame.left + 100, t.frame.top + 50, 16, 8);
              std::thread([&] { EXPECT_EQ(t.primary->Blt(&part, patch.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK); }).join();
              const Rect inDraw = Rect::FromSize(100, 50, 16, 8);
              EXPECT_EQ(t.draw->Blt(&inDraw, patch.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
              return std::pair { t.primary, t.frame };
          } },
        // The window moved well away: a part shown where it is now.
        { "the window moved and a part shown", false,
          [this](Shown& t) {
              // The frame covered (100,50)-(420,290), and the new place starts at (500,320), so
              // the two do not overlap. The old area must be back on the primary before the
              // window's framebuffer is used for the new one.
              SDL_SetWindowPosition(SdlWindow::From(t.window.get())->GetSdlWindow(), 500, 320);
              system->PumpMessages();
              const Point origin = t.window->ClientToScreen(Point {});
              EXPECT_EQ(origin.x, 500);
              const Rect moved = Rect::FromSize(origin.x, origin.y, t.frame.Width(), t.frame.Height());
              const Rect part[] = { Rect::FromSize(origin.x + 5, origin.y + 7, 30, 20) };
              // Just 30 by 20 pixels are drawn at the new place. The frame at the old place is
              // what the test goes on to check, and it must be untouched.
              EXPECT_EQ(t.primary->BltParts(&moved, t.draw.get(), nullptr, DDBLT_WAIT, part), DD_OK);
              return std::pair { t.primary, t.frame };
          } },
        { "the primary flipped", true,
          [](Shown& t) {
              // Flipping exchanges the two buffers, so the frame that was on the primary is
              // afterwards found in the back buffer.
              EXPECT_EQ(t.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
              std::shared_ptr<Surface> back;
              EXPECT_EQ(t.primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, back), DD_OK);
              return std::pair { back, t.frame };
          } },
    };
    for (const Case& c : cases) {
        // Each case runs once with the picture left by a single blit and once with parts blitted
        // over it, since both leave pixels in the window that the primary must get back.
        for (const bool inParts : { false, true }) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(inParts ? "then in parts" : "in one blit");
            Shown t;
            WindowDesc desc;
            desc.clientWidth = 320;
            desc.clientHeight = 240;
            desc.position = Point { 100, 50 };
            if (c.fullScreen)
                desc.kind = WindowKind::FullScreen;
            t.window = system->CreateWindow(desc);
            ASSERT_TRUE(t.window);
            t.driver = DisplayDriver::CreateSdl();
            ASSERT_TRUE(t.driver);
            ASSERT_EQ(t.driver->CreateDisplay(t.display), DD_OK);
            SurfaceDesc primaryDesc;
            primaryDesc.flags = DDSD_CAPS;
            primaryDesc.caps = DDSCAPS_PRIMARYSURFACE;
            if (c.fullScreen) {
                // The order matters in DirectDraw: exclusive full-screen access comes before
                // changing the mode, and both come before creating a primary with a back buffer to
                // flip to.
                ASSERT_EQ(t.display->SetCooperativeLevel(t.window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
                const Size desktop = t.display->GetDesktopSize();
                ASSERT_EQ(t.display->SetDisplayMode(static_cast<uint32_t>(desktop.width),
                                                    static_cast<uint32_t>(desktop.height), 32, 0, 0),
                          DD_OK);
                primaryDesc.flags |= DDSD_BACKBUFFERCOUNT;
                primaryDesc.caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
                primaryDesc.backBufferCount = 1;
                t.frame = Rect::FromSize(0, 0, desktop.width, desktop.height);
            } else {
                ASSERT_EQ(t.display->SetCooperativeLevel(t.window.get(), DDSCL_NORMAL), DD_OK);
                const Point origin = t.window->ClientToScreen(Point {});
                t.frame = Rect::FromSize(origin.x, origin.y, 320, 240);
            }
            ASSERT_EQ(t.display->CreateSurface(primaryDesc, t.primary), DD_OK);
            t.draw = PictureSurface(*t.display, Size { t.frame.Width(), t.frame.Height() });
            ASSERT_TRUE(t.draw);
            // Leaves the frame in the window. Nothing reads the primary between here and the
            // case's own step, so that step is what must bring the picture back.
            ASSERT_EQ(t.primary->Blt(&t.frame, t.draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
            // Two frames changed in parts, the draw surface following them.
            for (const uint32_t seed : { 3u, 7u }) {
                if (!inParts)
                    continue;
                std::shared_ptr<Surface> next = PictureSurface(*t.display, Size { t.frame.Width(), t.frame.Height() }, seed);
                ASSERT_TRUE(next);
                // The parts are relative to the frame. They are applied to the draw surface as
                // they are and to the primary after adding the frame's corner, so the draw surface
                // stays the full expected picture. For 320 by 240 the last part is
                // (289,228)-(320,240), ending at the corner.
                std::vector<Rect> parts { Rect::FromSize(static_cast<int32_t>(seed), 2, 50, 9), Rect::FromSize(100, 60, 13, 70),
                                          Rect::FromSize(t.frame.Width() - 31, t.frame.Height() - 12, 31, 12) };
                ASSERT_EQ(t.draw->BltParts(nullptr, next.get(), nullptr, DDBLT_WAIT, parts), DD_OK);
                for (Rect& part : parts)
                    part = Rect { part.left + t.frame.left, part.top + t.frame.top, part.right + t.frame.left,
                                  part.bottom + t.frame.top };
                ASSERT_EQ(t.primary->BltParts(&t.frame, next.get(), nullptr, DDBLT_WAIT, parts), DD_OK);
            }

            // The pair holds a shared pointer, so a surface made inside the case, such as the
            // copy, stays alive for the comparison.
            const auto [surface, rect] = c.next(t);
            ASSERT_TRUE(surface);
            ExpectSamePicture(Colours(*surface, rect),
                              Colours(*t.draw, Rect::FromSize(0, 0, t.frame.Width(), t.frame.Height())), rect.Width());
        }
    }
}

TEST_F(SdlBackendTest, FullScreenFlipIsPresented)
{
    WindowDesc desc;
    desc.kind = WindowKind::FullScreen;
    desc.visible = true;
    auto full = system->CreateWindow(desc);
    ASSERT_TRUE(full);
    auto driver = DisplayDriver::CreateSdl();
    ASSERT_TRUE(driver);
    std::unique_ptr<Display> display;
    ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
    ASSERT_EQ(display->SetCooperativeLevel(full.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    const Size desktop = display->GetDesktopSize();
    // Changes to 16 bits a pixel at the desktop's size, so the frame is converted on its way to
    // the window but not scaled.
    ASSERT_EQ(display->SetDisplayMode(static_cast<uint32_t>(desktop.width), static_cast<uint32_t>(desktop.height), 16, 0, 0),
              DD_OK);
    SurfaceDesc primaryDesc;
    primaryDesc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primaryDesc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    primaryDesc.backBufferCount = 1;
    std::shared_ptr<Surface> primary;
    ASSERT_EQ(display->CreateSurface(primaryDesc, primary), DD_OK);
    std::shared_ptr<Surface> back;
    // The back buffer was created together with the primary and is fetched from it, not created
    // separately.
    ASSERT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, back), DD_OK);
    BltFx fx;
    fx.fillColor = 0x07E0;   // green in 5-6-5
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // Full green in six bits has to widen to the full 0xFF, not to 0xFC. The middle of the window
    // is read, away from its edges.
    EXPECT_EQ(ShownPixel(*full, desktop.width / 2, desktop.height / 2), 0x00FF00u);
    uint32_t hertz = 0;
    const HRESULT frequency = display->GetMonitorFrequency(hertz);
    // A driver without a real monitor may not know its refresh rate, so both outcomes are
    // accepted, but no other error.
    EXPECT_TRUE(frequency == DD_OK || frequency == DDERR_UNSUPPORTED);
}
