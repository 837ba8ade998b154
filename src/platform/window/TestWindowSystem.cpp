// The scripted window system: windows that exist only in memory and input
// that tests queue. The messages come from the same WindowBase as the SDL
// backend's.

#include "platform/system/Clock.h"
#include "platform/window/WindowLocal.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace Platform {

namespace {

// Turns a test's calls into the same input events a desktop would send and plays them to windows
// that have no screen behind them. Each input call builds an InputEvent stamped with a window's id
// and appends it to one mutex-guarded queue, which posted messages share. PumpMessages takes
// events off in order, finds the window by id and hands the event to WindowBase::HandleInput, then
// delivers due timers. Windows keep only a frame corner and a client size, and work out the rest
// from the system's border, caption and work area. They hold a reference to the system, so it must
// outlive them.
class ScriptedWindowSystem;

class ScriptedWindow final : public WindowBase {
public:
    ScriptedWindow(ScriptedWindowSystem& system, uint32_t id, const WindowDesc& desc);
    // Called from this destructor, while the members and overrides of ScriptedWindow still exist;
    // from the base destructor, virtual calls would no longer reach this class.
    ~ScriptedWindow() override { Destroying(); }

    void SetTitle(std::string_view utf8) override { m_title = std::string(utf8); }
    void SetIcon(const PixelImage& icon) override
    {
        if (icon.IsValid())
            m_icon = icon;
    }
    // Points into the window's own copy, so a later SetIcon changes the picture behind the pointer
    // and the window's destruction ends it.
    const PixelImage* GetIcon() const { return m_icon ? &*m_icon : nullptr; }
    int MinimizeRequests() const { return m_minimizeRequests; }

    Size GetClientSize() const override { return m_clientSize; }
    Rect GetFrameRect() const override;
    WindowPlacement GetPlacement() const override;
    // Changes the place and queues nothing; UserMove is the call that adds the Moved event.
    void SetPosition(Point frameTopLeft) override { m_framePosition = frameTopLeft; }
    // Keeps both sides at 1 or more, so a request for 0 x -5 gives 1 x 1.
    void SetClientSize(Size size) { m_clientSize = Size { std::max(size.width, 1), std::max(size.height, 1) }; }
    Point ClientToScreen(Point client) const override;
    Point ScreenToClient(Point screen) const override;

protected:
    void BackendShow(bool) override {}
    void BackendMinimize() override;
    void BackendMaximize() override;
    void BackendRestore() override;
    void BackendRaise() override;
    void BackendCapture(bool) override {}
    void BackendChangeKind(const WindowDesc& desc) override;
    bool GrantsFocusItself() const override;
    std::optional<PointerPlace> BackendPointer() const override;

private:
    // Takes the place and size a window of the description gets.
    void Place(const WindowDesc& desc);
    Point ClientOrigin() const;
    // Where a framed window of the description's size puts its frame.
    Point FramePositionFor(const WindowDesc& desc) const;

    ScriptedWindowSystem& m_scripted;
    std::string m_title;
    Point m_framePosition;
    Size m_clientSize;
    // The place and size to return to from the maximised state. They are written by Place and
    // BackendMaximize, not by SetPosition or SetClientSize, so they can lag behind while the
    // window is not maximised; read them only when m_maximized is set.
    Point m_normalPosition;
    Size m_normalSize;
    std::optional<PixelImage> m_icon;
    int m_minimizeRequests = 0;
};

class ScriptedWindowSystem final : public TestWindowSystem {
public:
    // The test system is a WindowSystemBase too; TestWindowSystem is the
    // public face. The two are joined through this member.
    class Core final : public WindowSystemBase {
    public:
        // Runs while the owner is still being constructed, so it may store the reference but must
        // not call through it.
        explicit Core(ScriptedWindowSystem& owner) : m_owner(owner) {}
        std::unique_ptr<Window> CreateWindow(const WindowDesc& desc) override { return m_owner.CreateWindow(desc); }
        bool PumpMessages() override { return m_owner.PumpMessages(); }
        bool WaitMessage(uint32_t timeout) override { return m_owner.WaitMessage(timeout); }
        Size GetDesktopSize() const override { return m_owner.GetDesktopSize(); }
        Rect GetWorkArea() const override { return m_owner.GetWorkArea(); }
        Rect AdjustWindowRect(const Rect& client, WindowKind kind) const override
        {
            return m_owner.AdjustWindowRect(client, kind);
        }
        void SetCursor(SystemCursor cursor) override { m_owner.SetCursor(cursor); }
        bool SetCursorImage(const PixelImage& image, Point hotSpot) override
        {
            return m_owner.SetCursorImage(image, hotSpot);
        }
        void SetDisplayRequired(bool required) override { m_owner.SetDisplayRequired(required); }
        Clipboard& GetClipboard() override { return m_owner.GetClipboard(); }
        ScreenSaver& GetScreenSaver() override { return m_owner.GetScreenSaver(); }
        // Posted messages join the queue of scripted input, which keeps the two in the order they
        // were made. The id is not checked here: a message for a window that is gone is still
        // accepted, and the pump drops it.
        bool Post(uint32_t windowId, uint32_t message, WPARAM wParam, LPARAM lParam) override
        {
            InputEvent event;
            event.kind = InputEvent::Kind::Posted;
            event.windowId = windowId;
            event.message = message;
            event.wParam = wParam;
            event.lParam = lParam;
            m_owner.Queue(std::move(event));
            return true;
        }
        using WindowSystemBase::DeliverTimers;
        using WindowSystemBase::NextTimerDue;

    private:
        ScriptedWindowSystem& m_owner;
    };

    ScriptedWindowSystem() : m_core(*this), m_clipboard(Clipboard::CreateMemory()) {}

    std::unique_ptr<Window> CreateWindow(const WindowDesc& desc) override
    {
        auto window = std::make_unique<ScriptedWindow>(*this, m_core.NextWindowId(), desc);
        // Shown only after the constructor has finished, because the Backend overrides of
        // ScriptedWindow cannot be reached from the WindowBase constructor.
        if (desc.visible)
            window->Show(SW_SHOW);
        return window;
    }

    bool PumpMessages() override
    {
        bool any = false;
        // Bounded, so a procedure that posts on every message cannot hold
        // the pump for ever.
        for (int count = 0; count < 100000; ++count) {
            InputEvent event;
            {
                // The lock covers only the removal. HandleInput runs without it because a
                // procedure may post a message, and Queue takes this same non-recursive mutex;
                // holding it here would deadlock.
                std::lock_guard lock(m_queueMutex);
                if (m_queue.empty())
                    break;
                event = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Looked up anew for each event, since the procedure that handled the previous one may
            // have destroyed the window. An event without a window is dropped and does not count
            // as delivered, though it does count towards the bound.
            if (WindowBase* window = m_core.Find(event.windowId)) {
                any = true;
                window->HandleInput(event);
            }
        }
        // Timers come after the queue, and they get their turn even when the loop stopped at its
        // bound with events left for the next pump.
        if (m_core.DeliverTimers() > 0)
            any = true;
        return any;
    }

    bool WaitMessage(uint32_t timeout) override
    {
        const uint64_t start = NowNanoseconds();
        // Widened before multiplying: 5000 ms is 5,000,000,000 ns, which does not fit in 32 bits.
        const uint64_t limit = static_cast<uint64_t>(timeout) * 1000000u;
        for (;;) {
            {
                std::lock_guard lock(m_queueMutex);
                if (!m_queue.empty())
                    return true;
            }
            const uint64_t now = NowNanoseconds();
            if (m_core.NextTimerDue() <= now)
                return true;
            // Tested after the queue and the timers, so a timeout of 0 still looks once and then
            // returns without sleeping.
            if (now - start >= limit)
                return false;
            // In steps of a millisecond, so that a fake clock advances and a
            // message posted by another thread is seen soon.
            SleepMilliseconds(1);
        }
    }

    Size GetDesktopSize() const override { return m_desktop; }
    Rect GetWorkArea() const override { return m_workArea; }
    Rect AdjustWindowRect(const Rect& client, WindowKind kind) const override
    {
        if (kind == WindowKind::FullScreen)
            return client;
        // With a border of 1 and a caption of 30, the client 0,0,640,480 gives the frame
        // -1,-31,641,481, which is 642 x 512. ClientOrigin applies the same left and top offsets
        // the other way, so the two must change together.
        return Rect { client.left - m_border, client.top - m_border - m_caption, client.right + m_border,
                      client.bottom + m_border };
    }
    Window* GetActiveWindow() const override { return m_core.GetActiveWindow(); }
    Window* WindowFromPoint(Point screen) const override { return m_core.WindowFromPoint(screen); }
    Point GetCursorPos() const override { return m_core.GetCursorPos(); }
    void SetCursor(SystemCursor cursor) override
    {
        m_cursor = cursor;
        // A system cursor replaces a picture, so GetCursorImage answers null again. The reverse
        // does not hold: SetCursorImage leaves m_cursor at the last system cursor.
        m_cursorImage.reset();
    }
    bool SetCursorImage(const PixelImage& image, Point hotSpot) override
    {
        // The hot spot must be a pixel of the picture: at a width of 32, x may be 0 to 31. The
        // test comes before any assignment, so a refusal leaves the previous picture and hot spot
        // in place.
        if (!image.IsValid() || hotSpot.x < 0 || hotSpot.y < 0 || hotSpot.x >= image.width ||
            hotSpot.y >= image.height)
            return false;
        m_cursorImage = image;
        m_cursorHotSpot = hotSpot;
        return true;
    }
    void SetDisplayRequired(bool required) override { m_displayRequired = required; }
    uint32_t RegisterWindowMessage(std::string_view name) override { return m_core.RegisterWindowMessage(name); }
    void SetTextInputConverter(TextInputConverter converter) override
    {
        m_core.SetTextInputConverter(std::move(converter));
    }
    Clipboard& GetClipboard() override { return *m_clipboard; }
    TestScreenSaver& GetScreenSaver() override { return m_screenSaver; }

    void SetFocusFromWindowManager(bool later) override { m_focusLater = later; }
    bool FocusLater() const { return m_focusLater; }
    void SetDesktopSize(Size size) override { m_desktop = size; }
    void SetWorkArea(const Rect& area) override { m_workArea = area; }
    void SetFrameMetrics(int32_t border, int32_t caption) override
    {
        m_border = border;
        m_caption = caption;
    }

    void MouseMove(Window& window, Point client) override
    {
        InputEvent event = For(window, InputEvent::Kind::MouseMove);
        event.point = client;
        // Recorded when the move is queued, not when it is delivered, and shared by all windows.
        // Button events do not change it, so RepeatLastMotion uses the point of the last MouseMove
        // call, whichever window that was for.
        m_lastMotion = client;
        Queue(std::move(event));
    }
    void RepeatLastMotion(Window& window) override
    {
        InputEvent event = For(window, InputEvent::Kind::MouseMove);
        event.point = m_lastMotion;
        event.pointOfLastMotion = true;
        Queue(std::move(event));
    }
    void MouseLeave(Window& window) override { Queue(For(window, InputEvent::Kind::MouseLeave)); }
    void MouseButton(Window& window, Button button, bool down, Point client) override
    {
        InputEvent event = For(window, InputEvent::Kind::MouseButton);
        event.button = button == Button::Left ? 0 : button == Button::Right ? 1 : 2;
        event.down = down;
        event.point = client;
        Queue(std::move(event));
    }
    void MouseButtonAtPointer(Window& window, Button button, bool down) override
    {
        InputEvent event = For(window, InputEvent::Kind::MouseButton);
        event.button = button == Button::Left ? 0 : button == Button::Right ? 1 : 2;
        event.down = down;
        // No point is filled in: the flag marks a press where the pointer rests, so event.point
        // holds no position for this event.
        event.atPointer = true;
        Queue(std::move(event));
    }
    void MouseWheel(Window& window, int32_t notches) override
    {
        InputEvent event = For(window, InputEvent::Kind::MouseWheel);
        // One notch is 120 units, so 2 gives 240 and -1 gives -120.
        event.wheelDelta = notches * WHEEL_DELTA;
        Queue(std::move(event));
    }
    void Key(Window& window, int virtualKey, bool down, bool repeat) override
    {
        InputEvent event = For(window, InputEvent::Kind::Key);
        event.virtualKey = virtualKey;
        event.down = down;
        event.repeat = repeat;
        Queue(std::move(event));
    }
    void Text(Window& window, std::string_view utf8) override
    {
        InputEvent event = For(window, InputEvent::Kind::Text);
        event.text = std::string(utf8);
        Queue(std::move(event));
    }
    void Activate(Window& window, bool active) override
    {
        Queue(For(window, active ? InputEvent::Kind::FocusGained : InputEvent::Kind::FocusLost));
    }
    void UserMinimize(Window& window) override { Queue(For(window, InputEvent::Kind::Minimized)); }
    void UserRestore(Window& window) override { Queue(For(window, InputEvent::Kind::Restored)); }
    void UserMaximize(Window& window) override { Queue(For(window, InputEvent::Kind::Maximized)); }
    void UserClose(Window& window) override { Queue(For(window, InputEvent::Kind::CloseRequested)); }
    void UserMove(Window& window, Point frameTopLeft) override
    {
        // The place changes at once while the Moved event waits for the pump, so a geometry query
        // made in between already sees the new position.
        window.SetPosition(frameTopLeft);
        Queue(For(window, InputEvent::Kind::Moved));
    }
    void UserResize(Window& window, Size client) override
    {
        auto* scripted = dynamic_cast<ScriptedWindow*>(&window);
        // A full-screen window keeps the size Place gave it, and no event is queued for it.
        if (!scripted || window.GetKind() == WindowKind::FullScreen)
            return;
        scripted->SetClientSize(client);
        InputEvent event = For(window, InputEvent::Kind::Resized);
        // Read back from the window rather than taken from the argument, so the event carries the
        // size after clamping: a resize to 0 x 0 reports 1 x 1.
        event.point = Point { scripted->GetClientSize().width, scripted->GetClientSize().height };
        Queue(std::move(event));
    }
    void Expose(Window& window) override { Queue(For(window, InputEvent::Kind::Exposed)); }

    SystemCursor GetCursor() const override { return m_cursor; }
    const PixelImage* GetCursorImage() const override { return m_cursorImage ? &*m_cursorImage : nullptr; }
    Point GetCursorHotSpot() const override { return m_cursorHotSpot; }
    const PixelImage* GetIcon(Window& window) const override
    {
        auto* scripted = dynamic_cast<ScriptedWindow*>(&window);
        return scripted ? scripted->GetIcon() : nullptr;
    }
    bool IsDisplayRequired() const override { return m_displayRequired; }
    int MinimizeRequests(Window& window) const override
    {
        auto* scripted = dynamic_cast<ScriptedWindow*>(&window);
        return scripted ? scripted->MinimizeRequests() : 0;
    }

    // Takes the lock itself, so callers must not hold m_queueMutex. This is the path by which a
    // message posted from another thread enters the system.
    void Queue(InputEvent event)
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(event));
    }

    Core& GetCore() { return m_core; }
    int32_t Border() const { return m_border; }
    int32_t Caption() const { return m_caption; }

    static InputEvent For(Window& window, InputEvent::Kind kind)
    {
        InputEvent event;
        event.kind = kind;
        // The cast is unchecked and relies on the window being a WindowBase, as those made by
        // CreateWindow are. The event stores the id instead of a pointer, so it may stay queued
        // after its window is destroyed.
        event.windowId = static_cast<WindowBase&>(window).Id();
        return event;
    }

private:
    Core m_core;
    std::unique_ptr<Clipboard> m_clipboard;
    // Guards m_queue alone; the other members are read and written without a lock and belong to
    // the main thread.
    std::mutex m_queueMutex;
    std::deque<InputEvent> m_queue;
    Size m_desktop { 1024, 768 };
    // Independent of m_desktop: SetDesktopSize does not adjust it, so a test that wants both to
    // change must set both. Centring and maximising use this area, full-screen windows use the
    // desktop size.
    Rect m_workArea { 0, 0, 1024, 768 };
    int32_t m_border = 1;
    int32_t m_caption = 30;
    SystemCursor m_cursor = SystemCursor::Arrow;
    std::optional<PixelImage> m_cursorImage;
    Point m_cursorHotSpot;
    bool m_displayRequired = false;
    bool m_focusLater = false;
    Point m_lastMotion;
    TestScreenSaver m_screenSaver;
};

ScriptedWindow::ScriptedWindow(ScriptedWindowSystem& system, uint32_t id, const WindowDesc& desc)
    : WindowBase(system.GetCore(), id, desc)
    , m_scripted(system)
{
    m_title = desc.title;
    Place(desc);
}

// Goes by the kind in the description, not by GetKind, so the result does not depend on which kind
// the base currently records.
void ScriptedWindow::Place(const WindowDesc& desc)
{
    if (desc.kind == WindowKind::FullScreen) {
        m_framePosition = Point { 0, 0 };
        m_clientSize = m_scripted.GetDesktopSize();
    } else {
        // The size must be set first, because FramePositionFor centres the frame around
        // m_clientSize.
        SetClientSize(Size { desc.clientWidth, desc.clientHeight });
        m_framePosition = FramePositionFor(desc);
    }
    // Overwrites what an earlier maximise saved, so that the window cannot go back to a place from
    // before a change of kind.
    m_normalPosition = m_framePosition;
    m_normalSize = m_clientSize;
}

Point ScriptedWindow::FramePositionFor(const WindowDesc& desc) const
{
    // An explicit position is taken as it is, even outside the work area.
    if (desc.position)
        return *desc.position;
    Rect frame = m_scripted.AdjustWindowRect(Rect { 0, 0, m_clientSize.width, m_clientSize.height }, desc.kind);
    Rect work = m_scripted.GetWorkArea();
    // A 640 x 480 client has a 642 x 512 frame under the default metrics, so in a 1024 x 768 work
    // area it lands at 191,128. A frame larger than the work area gets a corner above or left of
    // it: a 1024 x 768 client lands at -1,-16.
    return Point { work.left + (work.Width() - frame.Width()) / 2, work.top + (work.Height() - frame.Height()) / 2 };
}

// Steps from the frame's corner to the client's: a framed window at 191,128 has its client origin
// at 192,159 under the default metrics. Full-screen windows have no frame, so the two corners
// coincide.
Point ScriptedWindow::ClientOrigin() const
{
    if (GetKind() == WindowKind::FullScreen)
        return m_framePosition;
    return Point { m_framePosition.x + m_scripted.Border(),
                   m_framePosition.y + m_scripted.Border() + m_scripted.Caption() };
}

Rect ScriptedWindow::GetFrameRect() const
{
    Point origin = ClientOrigin();
    // Goes in to the client origin and out again through AdjustWindowRect, which leaves the
    // frame's extent defined in one place. For the 640 x 480 window at 191,128 this gives
    // 191,128,833,640.
    return m_scripted.AdjustWindowRect(
        Rect::FromSize(origin.x, origin.y, m_clientSize.width, m_clientSize.height), GetKind());
}

WindowPlacement ScriptedWindow::GetPlacement() const
{
    WindowPlacement placement;
    // The order decides: hidden wins over minimised, and minimised over maximised. A maximised
    // window that was then minimised reports SW_SHOWMINIMIZED, yet its normal position still comes
    // from the saved values below.
    placement.showCommand = !IsVisible() ? SW_HIDE
        : IsMinimized()                  ? SW_SHOWMINIMIZED
        : m_maximized                    ? SW_SHOWMAXIMIZED
                                         : SW_SHOWNORMAL;
    if (m_maximized) {
        // Only the width and height of this frame are used, so the client rectangle can start at
        // 0,0.
        Rect frame = m_scripted.AdjustWindowRect(Rect { 0, 0, m_normalSize.width, m_normalSize.height }, GetKind());
        placement.normalPosition =
            Rect::FromSize(m_normalPosition.x, m_normalPosition.y, frame.Width(), frame.Height());
    } else {
        placement.normalPosition = GetFrameRect();
    }
    return placement;
}

Point ScriptedWindow::ClientToScreen(Point client) const
{
    Point origin = ClientOrigin();
    return Point { client.x + origin.x, client.y + origin.y };
}

Point ScriptedWindow::ScreenToClient(Point screen) const
{
    Point origin = ClientOrigin();
    return Point { screen.x - origin.x, screen.y - origin.y };
}

// Pairs with BackendRaise: when this answers false, the focus has to arrive as a queued
// FocusGained event.
bool ScriptedWindow::GrantsFocusItself() const { return !m_scripted.FocusLater(); }

// The scripted pointer stays where the last mouse event left it on the
// screen, whatever the window does under it.
std::optional<WindowBase::PointerPlace> ScriptedWindow::BackendPointer() const
{
    // The screen point is the fixed one, and the client point follows from the window's present
    // origin. With the pointer at 200,200 and the origin at 192,159 the client point is 8,41;
    // after the window moves 10 to the right it is -2,41.
    const Point screen = m_scripted.GetCursorPos();
    return PointerPlace { ScreenToClient(screen), screen };
}

void ScriptedWindow::BackendRaise()
{
    // Queues the focus only for a window that could take it and does not have it yet. In the other
    // mode nothing happens here, because GrantsFocusItself answers true.
    if (m_scripted.FocusLater() && IsVisible() && !IsMinimized() && !IsActive())
        m_scripted.Activate(*this, true);
}

void ScriptedWindow::BackendMinimize()
{
    ++m_minimizeRequests;
    // The same event a user's minimise queues, so both take one path through the pump and only the
    // counter tells them apart. The window is not minimised when this returns.
    m_scripted.UserMinimize(*this);
}

void ScriptedWindow::BackendMaximize()
{
    // A second maximise must not reach the lines below, which would save the maximised place and
    // size as the normal ones. This relies on m_maximized still being false when the first
    // maximise calls here.
    if (m_maximized || GetKind() == WindowKind::FullScreen)
        return;
    m_normalPosition = m_framePosition;
    m_normalSize = m_clientSize;
    Rect work = m_scripted.GetWorkArea();
    m_framePosition = Point { work.left, work.top };
    // The frame around an empty client is just the overhead, 2 x 32 with the default metrics, so a
    // 1024 x 768 work area leaves a client of 1022 x 736. A work area smaller than the overhead
    // still gives at least 1 x 1.
    Rect frame = m_scripted.AdjustWindowRect(Rect {}, GetKind());
    m_clientSize = Size { std::max(work.Width() - frame.Width(), 1), std::max(work.Height() - frame.Height(), 1) };
}

// As a desktop does: the window takes its new place and size at once and
// tells them as events; under a window manager, which unmaps and maps the
// window to change its kind, the focus is given again.
void ScriptedWindow::BackendChangeKind(const WindowDesc& desc)
{
    // Comes before the events are built, because the Resized event below carries the new client
    // size.
    Place(desc);
    m_scripted.Queue(ScriptedWindowSystem::For(*this, InputEvent::Kind::Moved));
    InputEvent resized = ScriptedWindowSystem::For(*this, InputEvent::Kind::Resized);
    resized.point = Point { m_clientSize.width, m_clientSize.height };
    m_scripted.Queue(std::move(resized));
    // Only a window that was active gets the focus again, and its event queues behind Moved and
    // Resized, so the procedure hears of the new geometry first.
    if (m_scripted.FocusLater() && IsActive())
        m_scripted.Activate(*this, true);
}

void ScriptedWindow::BackendRestore()
{
    // Restoring a minimised window leaves its geometry alone, so one that was maximised before
    // comes back maximised; a further restore then returns it to the normal place and size. The
    // base must call this before it clears either state, or the test cannot tell the cases apart.
    if (!m_maximized || IsMinimized())
        return;
    m_framePosition = m_normalPosition;
    m_clientSize = m_normalSize;
}

} // namespace

std::unique_ptr<TestWindowSystem> TestWindowSystem::Create() { return std::make_unique<ScriptedWindowSystem>(); }

} // namespace Platform
