#pragma once

// The window service: the one main window of the program and the input that
// reaches it, in the shape the framework's window procedure expects.
//
// Events arrive as window messages with the Win32 numeric codes, wParam and
// lParam packing and virtual-key codes (WindowMessages.h). Each message is
// delivered to the window's procedure (SetWindowProcedure), during
// WindowSystem::PumpMessages for input and posted messages, and at once for
// messages the service sends while it runs an operation (WM_DESTROY from the
// destructor, WM_SIZE from Show, WM_CLOSE from default processing of
// SC_CLOSE, ...).
//
// What the service delivers (a "send" is a direct call of the procedure):
// - Mouse: WM_MOUSEMOVE, WM_[LRM]BUTTONDOWN/UP, and WM_[LRM]BUTTONDBLCLK for
//   the second press of a button within 500 ms and 2 pixels of the first when
//   the window was created with double clicks (the CS_DBLCLKS class style);
//   wParam holds the MK_* bits of the buttons and of Shift and Ctrl after the
//   event, lParam the client point (MakePointLParam). While the mouse is
//   captured (SetCapture) points outside the client area are delivered too.
//   WM_MOUSEWHEEL: wParam = MakeWheelWParam(120 per notch, upwards positive,
//   MK_* bits), lParam the screen point.
// - Keys: WM_KEYDOWN/WM_KEYUP with the virtual key in wParam and
//   MakeKeyLParam in lParam (auto-repeat sets the previous-state bit). While
//   Alt is held, and for F10 and the Alt key itself, WM_SYSKEYDOWN and
//   WM_SYSKEYUP instead, so Alt+F4 and Alt+Enter reach the procedure.
// - Characters: WM_CHAR with one byte per message, as TranslateMessage makes
//   them: typed text (UTF-8 from the system, turned into bytes by the text
//   converter, see WindowSystem::SetTextInputConverter), Backspace 8, Tab 9,
//   Enter 13, Escape 27, and Ctrl+letter 1 to 26. With Alt held: WM_SYSCHAR
//   with the lower-case letter or digit, or 13 for Enter, and no WM_CHAR.
// - Focus: on gaining it WM_ACTIVATEAPP(1), WM_ACTIVATE(WA_ACTIVE),
//   WM_SETFOCUS; on losing it WM_ACTIVATE(WA_INACTIVE), WM_ACTIVATEAPP(0),
//   WM_KILLFOCUS. The high word of WM_ACTIVATE's wParam is 1 while minimised.
// - Window state: minimising delivers WM_SYSCOMMAND(SC_MINIMIZE) then
//   WM_SIZE(SIZE_MINIMIZED); restoring first sends WM_QUERYOPEN (a 0 result
//   keeps the window minimised), then WM_SYSCOMMAND(SC_RESTORE) and
//   WM_SIZE(SIZE_RESTORED, client size); maximising WM_SYSCOMMAND(SC_MAXIMIZE)
//   then WM_SIZE(SIZE_MAXIMIZED, client size). Moving delivers WM_MOVE with
//   the client origin in screen coordinates. The window needing its picture
//   again delivers WM_PAINT.
// - Closing: the user's close request delivers WM_SYSCOMMAND(SC_CLOSE), whose
//   default processing sends WM_CLOSE.
// - WM_TIMER(id) for each running timer whose period has passed, at most one
//   per timer per pump, after all other pending messages.
//
// Threads: everything belongs to the thread that made the WindowSystem (the
// main thread), except Window::PostMessage, WindowSystem::GetCursorPos and
// LifetimeToken and GetPoster's function, which any thread may call.

#include "platform/Geometry.h"
#include "platform/window/ScreenSaver.h"
#include "platform/window/WindowMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Clipboard;
class Window;

// The window procedure: the framework's handler of every message. Whatever it
// does not handle itself it passes to Window::DefaultProcedure, as a Win32
// procedure calls DefWindowProc.
using WindowProcedure = std::function<LRESULT(Window& window, uint32_t message, WPARAM wParam, LPARAM lParam)>;

// Posts a message to one window; see Window::GetPoster.
using MessagePoster = std::function<bool(uint32_t message, WPARAM wParam, LPARAM lParam)>;

// Turns text typed by the user (UTF-8) into the bytes of the interface
// language's code page; each byte becomes one WM_CHAR. The platform knows no
// code pages, so the framework installs this.
using TextInputConverter = std::function<std::string(std::string_view utf8)>;

enum class WindowKind {
    Framed,       // a captioned window with a close and a minimise button
    FullScreen,   // a borderless window covering the whole desktop (its client size is the desktop size)
};

struct WindowDesc {
    std::string title;   // UTF-8; the caller converts from its code page
    WindowKind kind = WindowKind::Framed;
    // Client size of a framed window; a full-screen window ignores it.
    int32_t clientWidth = 640;
    int32_t clientHeight = 480;
    // Top-left corner of the outer frame on the screen; none: centred.
    std::optional<Point> position;
    bool hasMaximizeBox = false;
    bool doubleClicks = true;   // double-click messages (CS_DBLCLKS)
    bool visible = false;       // shown at once (WS_VISIBLE)
};

// GetWindowPlacement's answer.
struct WindowPlacement {
    int showCommand = SW_HIDE;   // SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_HIDE
    Rect normalPosition;         // the outer frame when shown normally, screen coordinates
};

// The mouse pointer's look. The four sizing arrows point north-west and
// south-east, north-east and south-west, west and east, north and south.
enum class SystemCursor { None, Arrow, Hand, Wait, IBeam, Crosshair, SizeAll, No, SizeNWSE, SizeNESW, SizeWE, SizeNS };
inline constexpr int kSystemCursorCount = static_cast<int>(SystemCursor::SizeNS) + 1;

// A picture for the pointer or a window's icon: width x height words
// 0xAARRGGBB (alpha not premultiplied), rows from the top. A picture whose
// pixel count does not match its size is refused wherever it is given.
struct PixelImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    bool IsValid() const
    {
        return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
};

class Window {
public:
    // Destroying a window sends WM_DESTROY to its procedure first, kills its
    // timers and releases a capture it holds.
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The handle value the framework stores and compares (its HWND).
    void* Handle() { return this; }
    static Window* FromHandle(void* handle) { return static_cast<Window*>(handle); }

    // Installs the procedure; an empty one sends every message to default
    // processing. May be replaced at any time, also from inside the procedure.
    virtual void SetWindowProcedure(WindowProcedure procedure) = 0;

    // A pointer the owner keeps with the window (GWL_USERDATA); null at first.
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    // What DefWindowProc does for the messages this service produces:
    // WM_SYSKEYDOWN with VK_F4 and Alt held sends WM_SYSCOMMAND(SC_CLOSE);
    // WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE, SC_MINIMIZE, SC_MAXIMIZE and
    // SC_RESTORE do what they say; WM_QUERYOPEN and WM_SETCURSOR answer 1,
    // WM_MOUSEACTIVATE 1 (activate); everything else, WM_CLOSE included, does
    // nothing and answers 0 (the owner destroys the window when it likes).
    virtual LRESULT DefaultProcedure(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

    // Calls the procedure now (SendMessage) and returns its answer.
    virtual LRESULT SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

    // Queues a message for the next pump (PostMessage). Any thread while the
    // window lives; false when the queue refused it.
    virtual bool PostMessage(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

    // PostMessage as a function object that may outlive the window: posting
    // after the window was destroyed does nothing and returns false. Any
    // thread (a SingleInstance callback posts through one).
    virtual MessagePoster GetPoster() = 0;

    virtual WindowKind GetKind() const = 0;
    virtual void SetTitle(std::string_view utf8) = 0;
    // The picture the system shows for the window (title bar, task list);
    // an invalid picture is ignored.
    virtual void SetIcon(const PixelImage& icon) = 0;

    // ShowWindow: SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_SHOWNOACTIVATE,
    // SW_MINIMIZE, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_RESTORE.
    virtual void Show(int command) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimized() const = 0;   // IsIconic
    // The window holds the keyboard focus (is the active window).
    virtual bool IsActive() const = 0;
    // Raises the window and asks for the keyboard focus (SetForegroundWindow);
    // the focus messages follow when the system grants it.
    virtual void BringToForeground() = 0;

    virtual Size GetClientSize() const = 0;
    // The outer frame, screen coordinates (GetWindowRect).
    virtual Rect GetFrameRect() const = 0;
    virtual WindowPlacement GetPlacement() const = 0;
    // Moves the outer frame's top-left corner.
    virtual void SetPosition(Point frameTopLeft) = 0;
    virtual Point ClientToScreen(Point client) const = 0;
    virtual Point ScreenToClient(Point screen) const = 0;

    // Takes the pointer's place afresh from the system, in client
    // coordinates, and keeps it as the window's last mouse point: a press
    // made without a move lands there. None when the system cannot tell
    // (no pointer, the window gone). Called by the window itself whenever
    // its place or size changes under the pointer, which then also gets
    // WM_MOUSEMOVE when it lies in the client area.
    virtual std::optional<Point> TakePointer() = 0;

    // Mouse capture: mouse messages keep coming to this window while a button
    // is held outside it.
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;

    // A timer posting WM_TIMER with wParam = id every period (at least 1 ms),
    // measured on the platform clock (Clock.h), so a fake clock drives it.
    // Setting an id that runs restarts it with the new period.
    virtual void SetTimer(uintptr_t id, uint32_t periodMilliseconds) = 0;
    virtual void KillTimer(uintptr_t id) = 0;

    // Turns the window full screen or back into a framed window of the
    // description's kind, client size, place and maximise box; its title,
    // procedure, input state, timers and focus stay. The new size arrives
    // as WM_SIZE, as from the system; a maximised window is restored
    // first.
    virtual void ChangeKind(const WindowDesc& desc) = 0;

    // Asks the window to close as the user's close button does: posts
    // WM_SYSCOMMAND(SC_CLOSE).
    void RequestClose() { PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }

    // Expires when the window is destroyed, so that holders of a Window
    // pointer (a display's clipper, a notify callback) can tell whether it is
    // still there. Any thread.
    std::weak_ptr<const void> LifetimeToken() const { return m_lifetime; }

protected:
    Window() = default;

private:
    void* m_userData = nullptr;
    std::shared_ptr<const void> m_lifetime = std::make_shared<int>(0);
};

// The window system: makes windows, pumps their messages, and answers the
// questions about the desktop the framework asks the system. Its windows
// (and displays made for them) must be destroyed before it is.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The SDL2 window system (SDL_VIDEODRIVER=dummy runs it without a
    // display). Null when SDL's video cannot start. One at a time.
    [[nodiscard]] static std::unique_ptr<WindowSystem> CreateSdl();

    // Null when the window cannot be made.
    [[nodiscard]] virtual std::unique_ptr<Window> CreateWindow(const WindowDesc& desc) = 0;

    // Delivers every message that is pending now (input, posted messages,
    // due timers) to the procedures, as a PeekMessage/DispatchMessage loop
    // does. True when at least one message was delivered. Stops early when
    // a procedure destroyed the window a message was for.
    virtual bool PumpMessages() = 0;

    // Waits until a message is pending or the time has passed (WaitMessage,
    // MsgWaitForMultipleObjects). True when one is pending. A due timer
    // counts as pending. With a fake clock the wait advances the clock.
    virtual bool WaitMessage(uint32_t timeoutMilliseconds) = 0;

    // The primary screen's size in pixels (SM_CXSCREEN, SM_CYSCREEN) and the
    // part not covered by panels (SPI_GETWORKAREA).
    virtual Size GetDesktopSize() const = 0;
    virtual Rect GetWorkArea() const = 0;
    // The outer frame of a window of the given kind around a client
    // rectangle (AdjustWindowRect); unchanged for full-screen windows.
    virtual Rect AdjustWindowRect(const Rect& client, WindowKind kind) const = 0;

    // The window holding the keyboard focus, if it is one of ours.
    virtual Window* GetActiveWindow() const = 0;
    // Our window whose client area lies under the screen point, if any.
    virtual Window* WindowFromPoint(Point screen) const = 0;
    // The mouse pointer's last known position in screen coordinates. Any
    // thread (the cursor thread reads it).
    virtual Point GetCursorPos() const = 0;

    // The pointer's look over our windows; None hides it.
    virtual void SetCursor(SystemCursor cursor) = 0;
    // The pointer becomes the picture, with its hot spot at that point of
    // it. False (the pointer unchanged) for an invalid picture, a hot spot
    // outside it, or when the system cannot make the pointer.
    [[nodiscard]] virtual bool SetCursorImage(const PixelImage& image, Point hotSpot) = 0;
    // Keeps the screen on (no screen saver, no power-down) while true.
    virtual void SetDisplayRequired(bool required) = 0;

    // A message code unique to the name within the process, the same for
    // the same name (case-insensitive), from RegisteredMessageFirst up;
    // 0 when all are taken.
    virtual uint32_t RegisterWindowMessage(std::string_view name) = 0;

    // See TextInputConverter; empty passes the UTF-8 bytes through.
    virtual void SetTextInputConverter(TextInputConverter converter) = 0;

    // The clipboard of this window system: the system's for SDL, an
    // in-memory one for the test backend. Main thread.
    virtual Clipboard& GetClipboard() = 0;

    // The system's screen saver: through the X screen-saver extension when
    // SDL runs on its x11 driver, a saver that is never active elsewhere,
    // the scripted one in the test backend. Main thread.
    virtual ScreenSaver& GetScreenSaver() = 0;

    // The system's default beep (MessageBeep; the type is not told apart):
    // a short tone through the open sound device. The test backend counts
    // it instead. Main thread.
    virtual void MessageBeep(uint32_t type);
};

// The scripted test backend. Nothing reaches a window until PumpMessages:
// every scripted event is queued in order with posted messages and then
// translated exactly as the SDL backend translates the system's events.
// Points are client coordinates of the window given.
class TestWindowSystem : public WindowSystem {
public:
    enum class Button { Left, Right, Middle };

    [[nodiscard]] static std::unique_ptr<TestWindowSystem> Create();

    // As under a desktop's window manager: a window that asks for the focus
    // (BringToForeground, a restore, showing) gets it later, as an event of
    // its own. Off: it gets it at once.
    virtual void SetFocusFromWindowManager(bool later) = 0;

    // The desktop: 1024 x 768 with a work area of the same size, frames with
    // a 1-pixel border and a 30-pixel caption, unless set otherwise.
    virtual void SetDesktopSize(Size size) = 0;
    virtual void SetWorkArea(const Rect& area) = 0;
    virtual void SetFrameMetrics(int32_t border, int32_t caption) = 0;

    // Scripted input. Keys are virtual keys; modifier keys (VK_SHIFT,
    // VK_CONTROL, VK_MENU) are pressed and released like any other key.
    virtual void MouseMove(Window& window, Point client) = 0;
    // The pointer left the window (WindowFromPoint no longer finds it).
    virtual void MouseLeave(Window& window) = 0;
    virtual void MouseButton(Window& window, Button button, bool down, Point client) = 0;
    // A press or release where the pointer rests, as a player's that does
    // not move the mouse: at the system pointer's place, whatever the
    // window did under it meanwhile.
    virtual void MouseButtonAtPointer(Window& window, Button button, bool down) = 0;
    // What SDL does when the pointer's focus comes back to a window: a move
    // at the point of the last motion it had, however the window changed
    // under the pointer since.
    virtual void RepeatLastMotion(Window& window) = 0;
    // Notches of the wheel, positive away from the user.
    virtual void MouseWheel(Window& window, int32_t notches) = 0;
    virtual void Key(Window& window, int virtualKey, bool down, bool repeat = false) = 0;
    virtual void Text(Window& window, std::string_view utf8) = 0;

    // The user's window actions.
    virtual void Activate(Window& window, bool active) = 0;
    virtual void UserMinimize(Window& window) = 0;
    virtual void UserRestore(Window& window) = 0;
    virtual void UserMaximize(Window& window) = 0;
    virtual void UserClose(Window& window) = 0;
    virtual void UserMove(Window& window, Point frameTopLeft) = 0;
    // The user dragged a framed window's edge: its client area is `client`.
    virtual void UserResize(Window& window, Size client) = 0;
    virtual void Expose(Window& window) = 0;

    // What the service was asked to do. The cursor picture is null while a
    // system cursor is current; the icon is null until one was given.
    virtual SystemCursor GetCursor() const = 0;
    virtual const PixelImage* GetCursorImage() const = 0;
    virtual Point GetCursorHotSpot() const = 0;
    virtual const PixelImage* GetIcon(Window& window) const = 0;
    virtual bool IsDisplayRequired() const = 0;
    // The minimise requests the program made of the system for a window
    // (ShowWindow SW_MINIMIZE where the window was not minimised yet). As
    // X does, the system carries one out later: its Minimized event queues
    // behind whatever the user did meanwhile.
    virtual int MinimizeRequests(Window& window) const = 0;

    // The scripted screen saver (never active until a test says otherwise).
    TestScreenSaver& GetScreenSaver() override = 0;

    // Beeps are counted, never heard.
    void MessageBeep(uint32_t) override { ++m_beeps; }
    int BeepCount() const { return m_beeps; }

private:
    int m_beeps = 0;
};

} // namespace Platform
