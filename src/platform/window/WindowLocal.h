#pragma once

// Private to src/platform: what the SDL and the test window systems share.
// Both turn their events into InputEvents and hand them to WindowBase, which
// keeps the window's state and makes the Win32 messages, so the two
// backends produce the same messages for the same input.

#include "platform/window/Clipboard.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform {

// One event from the system (or from a test script) for one window.
struct InputEvent {
    enum class Kind {
        MouseMove,
        MouseLeave,
        MouseButton,
        MouseWheel,
        Key,
        Text,
        FocusGained,
        FocusLost,
        Minimized,
        Restored,
        Maximized,
        CloseRequested,
        Moved,
        Resized,
        Reconfigured,   // the system moved or sized the window, told or not as Moved and Resized
        Exposed,
        Posted,
    };
    Kind kind = Kind::Posted;
    uint32_t windowId = 0;
    Point point;                // client point (mouse), frame position (Moved), client size (Resized)
    bool atPointer = false;     // MouseButton: at the window's last pointer point, not `point`
    // MouseMove, MouseButton: `point` may only repeat the last motion's (SDL
    // gives a press that point, and repeats it as a move when the pointer's
    // focus comes back), which the window's own point replaces once it took
    // the pointer afresh since.
    bool pointOfLastMotion = false;
    int button = 0;             // 0 left, 1 right, 2 middle
    bool down = false;
    int32_t wheelDelta = 0;     // 120 per notch
    int virtualKey = 0;
    uint32_t scanCode = 0;
    bool extended = false;
    bool repeat = false;
    std::string text;           // UTF-8
    uint32_t message = 0;       // Posted
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class WindowSystemBase;

// The mutable part of PostMessage shared with posters that outlive the
// window.
struct PostBox {
    std::mutex mutex;
    WindowSystemBase* system = nullptr;   // null once the window is gone
    uint32_t windowId = 0;
};

class WindowBase : public Window {
public:
    WindowBase(WindowSystemBase& system, uint32_t id, const WindowDesc& desc);
    ~WindowBase() override;

    uint32_t Id() const { return m_id; }

    void SetWindowProcedure(WindowProcedure procedure) override { m_procedure = std::move(procedure); }
    LRESULT DefaultProcedure(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    LRESULT SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    bool PostMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    MessagePoster GetPoster() override;
    WindowKind GetKind() const override { return m_kind; }

    void Show(int command) override;
    bool IsVisible() const override { return m_visible; }
    bool IsMinimized() const override { return m_minimized; }
    bool IsActive() const override { return m_active; }
    void BringToForeground() override;

    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;

    void SetTimer(uintptr_t id, uint32_t periodMilliseconds) override;
    void KillTimer(uintptr_t id) override;
    void ChangeKind(const WindowDesc& desc) override;
    std::optional<Point> TakePointer() override;

    // Turns one event into messages. False when the window was destroyed by
    // its procedure meanwhile (the object is gone; touch nothing).
    bool HandleInput(const InputEvent& event);

    // Delivers WM_TIMER for each due timer; false when the window is gone.
    // `delivered` counts the messages.
    bool DeliverDueTimers(uint64_t now, int& delivered);
    // Nanoseconds on the platform clock of the next due timer, or UINT64_MAX.
    uint64_t NextTimerDue() const;

    bool IsMouseInside() const { return m_mouseInside; }

protected:
    // Must be the first thing a backend's destructor does: sends WM_DESTROY
    // while the backend can still answer calls.
    void Destroying();

    // The backend's side of the state changes. Show calls them; the backend
    // reports the system's own changes through HandleInput.
    virtual void BackendShow(bool visible) = 0;
    virtual void BackendMinimize() = 0;
    virtual void BackendMaximize() = 0;
    virtual void BackendRestore() = 0;
    virtual void BackendRaise() = 0;
    virtual void BackendCapture(bool captured) = 0;
    // Makes the system's window full screen or framed as the description
    // says (the kind is already the new one); its new size and place come
    // back through HandleInput as from the system.
    virtual void BackendChangeKind(const WindowDesc& desc) = 0;
    // Whether focus follows showing and raising at once (no window manager
    // will send it): the test backend and SDL's dummy driver.
    virtual bool GrantsFocusItself() const = 0;
    // Where the system's pointer is now: in client coordinates of the window
    // as the system has it now, and on the screen; none when it cannot tell.
    struct PointerPlace {
        Point client;
        Point screen;
    };
    virtual std::optional<PointerPlace> BackendPointer() const = 0;

    WindowSystemBase& System() { return m_system; }
    bool m_maximized = false;

private:
    // Each returns false when the window is gone afterwards.
    bool Deliver(uint32_t message, WPARAM wParam, LPARAM lParam);
    bool SetActiveState(bool active);
    bool SetMinimizedState(bool minimized);
    bool SetMaximizedState();
    bool Activate();
    WPARAM MouseKeyBits() const;
    bool HandleKey(const InputEvent& event);
    bool HandleText(const InputEvent& event);
    bool HandleButton(const InputEvent& event);
    // After the window's place or size changed under the pointer: the
    // pointer's new client point, told as a move when it lies in the window.
    bool RetakePointer();

    WindowSystemBase& m_system;
    uint32_t m_id;
    WindowKind m_kind;
    bool m_doubleClicks;
    WindowProcedure m_procedure;
    std::shared_ptr<PostBox> m_postBox;
    bool m_destroying = false;

    bool m_visible = false;
    bool m_minimized = false;
    // While the system's own minimise is told (WM_SYSCOMMAND SC_MINIMIZE):
    // its default processing has nothing more to ask of the system.
    bool m_minimizeReported = false;
    bool m_active = false;
    bool m_mouseInside = false;

    // Input state.
    bool m_buttons[3] = { false, false, false };
    bool m_keysDown[256] = {};
    bool m_leftAlt = false;
    bool m_rightAlt = false;
    int m_lastClickButton = -1;
    uint32_t m_lastClickTime = 0;
    Point m_lastClickPoint;
    Point m_lastMousePoint;
    // TakePointer ran since the last motion the system told, and that
    // motion's point.
    bool m_pointerRetaken = false;
    Point m_lastSystemMotion;
    // The client area's screen corner when the pointer was last taken: a
    // window manager may move the window without a word to the client.
    std::optional<Point> m_takenOrigin;

    struct Timer {
        uint64_t period = 0;
        uint64_t due = 0;
    };
    std::map<uintptr_t, Timer> m_timers;
};

// The part of a window system the windows call back into.
class WindowSystemBase : public WindowSystem {
public:
    WindowSystemBase();
    ~WindowSystemBase() override;

    uint32_t RegisterWindowMessage(std::string_view name) override;
    void SetTextInputConverter(TextInputConverter converter) override { m_converter = std::move(converter); }
    Window* GetActiveWindow() const override;
    Window* WindowFromPoint(Point screen) const override;
    Point GetCursorPos() const override;

    // Queues a posted message for the window; any thread.
    virtual bool Post(uint32_t windowId, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

    // Bookkeeping the windows call.
    void Register(WindowBase& window);
    void Unregister(WindowBase& window);
    WindowBase* Find(uint32_t id) const;
    uint32_t NextWindowId() { return m_nextId++; }
    void SetCaptureWindow(WindowBase* window) { m_captureWindow = window; }
    WindowBase* GetCaptureWindow() const { return m_captureWindow; }
    void NoteActive(WindowBase* window, bool active);
    void NoteCursor(Point screen);
    std::string ConvertText(std::string_view utf8) const;

protected:
    // Delivers the due timers of every window; the number delivered.
    int DeliverTimers();
    uint64_t NextTimerDue() const;

    std::unordered_map<uint32_t, WindowBase*> m_windows;

private:
    uint32_t m_nextId = 1;
    WindowBase* m_captureWindow = nullptr;
    WindowBase* m_activeWindow = nullptr;
    TextInputConverter m_converter;
    std::map<std::string, uint32_t> m_registeredMessages;
    mutable std::mutex m_cursorMutex;
    Point m_cursor;
};

// The scan code (PC set 1) of a virtual key, with the extended flag; 0 when
// the key has none we know.
uint32_t ScanCodeOfVirtualKey(int virtualKey, bool& extended);

} // namespace Platform
