/*
 * Turns backend input events into Win32-style messages and keeps the state those messages depend
 * on: activation, minimised and maximised flags, held keys and buttons, pointer position and
 * timers. An event enters through HandleInput, updates that state and goes out through Deliver,
 * which runs the window's procedure at once and reports whether the window survived it. The system
 * object maps ids to live windows and holds the capture window, the active window and the cursor
 * position they share. Destroying is meant to run before the base destructor, while the procedure
 * and the backend can still be called.
 */
#include "platform/window/WindowLocal.h"

#include "platform/system/Clock.h"
#include "platform/sound/DirectSound.h"
#include "platform/window/KeyState.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace Platform {

namespace {

constexpr uint32_t DoubleClickMilliseconds = 500;
// Half the side of the double-click rectangle (SM_CXDOUBLECLK is 4).
constexpr int32_t DoubleClickDistance = 2;

// These four tables share one index: 0 is left, 1 is right and 2 is middle. HandleButton clamps
// the event's button into that range before using them.
constexpr uint32_t ButtonDown[3] = { WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN };
constexpr uint32_t ButtonUp[3] = { WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP };
constexpr uint32_t ButtonDoubleClick[3] = { WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK };
constexpr WPARAM ButtonBit[3] = { MK_LBUTTON, MK_RBUTTON, MK_MBUTTON };

// Virtual-key codes of letters and digits equal their upper-case ASCII codes, so HandleKey can use
// such a key directly as a character.
bool IsLetterKey(int virtualKey) { return virtualKey >= 'A' && virtualKey <= 'Z'; }
bool IsDigitKey(int virtualKey) { return virtualKey >= '0' && virtualKey <= '9'; }

} // namespace

// ---------------------------------------------------------------------------
// WindowBase

WindowBase::WindowBase(WindowSystemBase& system, uint32_t id, const WindowDesc& desc)
    : m_system(system)
    , m_id(id)
    , m_kind(desc.kind)
    , m_doubleClicks(desc.doubleClicks)
    , m_postBox(std::make_shared<PostBox>())
{
    // The post box must be filled before Register makes the window findable. It is a shared object
    // because posters hold it and may outlive the window.
    m_postBox->system = &system;
    m_postBox->windowId = id;
    m_system.Register(*this);
}

// The derived backend is already gone here, so this path only detaches the window: it sends no
// message and makes no backend call.
WindowBase::~WindowBase()
{
    if (!m_destroying) {
        // A backend that forgot Destroying(): still leave nothing dangling.
        m_destroying = true;
        {
            std::lock_guard lock(m_postBox->mutex);
            m_postBox->system = nullptr;
        }
        m_system.Unregister(*this);
    }
}

// Call this while the derived object is still whole, since WM_DESTROY runs the procedure and
// ReleaseCapture calls the backend. The flag is set first, so a nested call from the procedure
// returns at once and the destructor has nothing left to do.
void WindowBase::Destroying()
{
    if (m_destroying)
        return;
    m_destroying = true;
    {
        // Taking the lock waits for a poster that is in the middle of a Post. From here on posters
        // return false, even those called while WM_DESTROY is handled.
        std::lock_guard lock(m_postBox->mutex);
        m_postBox->system = nullptr;
    }
    SendMessage(WM_DESTROY, 0, 0);
    if (HasCapture())
        ReleaseCapture();
    // Cleared after WM_DESTROY, so timers the procedure sets while handling it go as well.
    m_timers.clear();
    if (m_active)
        m_system.NoteActive(this, false);
    m_system.Unregister(*this);
}

// Runs the procedure synchronously and returns its result. The procedure may destroy the window,
// so no member is touched after the call; callers that go on afterwards use Deliver or hold a
// lifetime token.
LRESULT WindowBase::SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!m_procedure)
        return DefaultProcedure(message, wParam, lParam);
    // A copy, so that a procedure replacing itself keeps running safely.
    WindowProcedure procedure = m_procedure;
    return procedure(*this, message, wParam, lParam);
}

// Closing passes through several messages: Alt+F4 gives WM_SYSKEYDOWN, then WM_SYSCOMMAND with
// SC_CLOSE, then WM_CLOSE. Each goes through SendMessage, so the procedure can stop the chain at
// any step. WM_CLOSE itself just returns 0 here, which leaves the actual closing to the procedure.
LRESULT WindowBase::DefaultProcedure(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F4) && KeyLParamAltDown(lParam))
            SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows reserves the low four bits of the command, so they are masked off: 0xF063 still
        // compares equal to SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            Show(SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            Show(SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            Show(SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    // For WM_QUERYOPEN the 1 is essential: the restore paths read 0 as a refusal and minimise the
    // window again.
    case WM_QUERYOPEN:
    case WM_SETCURSOR:
    case WM_MOUSEACTIVATE:
    case WM_ERASEBKGND:
    case WM_NCHITTEST:   // HTCLIENT
        return 1;
    default:
        return 0;
    }
}

bool WindowBase::PostMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return m_system.Post(m_id, message, wParam, lParam);
}

// The returned function captures the shared box and not the window, so it may be called after the
// window is gone and then returns false. The lock is held through Post, so the system pointer
// cannot be cleared between the test and its use.
MessagePoster WindowBase::GetPoster()
{
    std::shared_ptr<PostBox> box = m_postBox;
    return [box](uint32_t message, WPARAM wParam, LPARAM lParam) {
        std::lock_guard lock(box->mutex);
        if (!box->system)
            return false;
        return box->system->Post(box->windowId, message, wParam, lParam);
    };
}

// Returns whether the window still exists, not what the procedure answered; that result is
// dropped. After false the caller must return without touching a member. The token is a local, so
// it can be tested even when this object is gone.
bool WindowBase::Deliver(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    std::weak_ptr<const void> token = LifetimeToken();
    SendMessage(message, wParam, lParam);
    return !token.expired();
}

// Visibility is settled first, then the command is carried out. Messages sent on the way can
// destroy the window, so each step that continues afterwards checks for that.
void WindowBase::Show(int command)
{
    std::weak_ptr<const void> token = LifetimeToken();
    auto alive = [&token] { return !token.expired(); };

    if (command == SW_HIDE) {
        if (!m_visible)
            return;
        // Cleared before the deactivation messages go out, so a procedure that hides the window
        // again from one of them finds nothing to do.
        m_visible = false;
        BackendShow(false);
        if (m_active)
            SetActiveState(false);
        return;
    }
    if (!m_visible) {
        m_visible = true;
        BackendShow(true);
    }
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // A request after the system minimised the window would be carried
        // out after whatever the player did next: a restore, undone.
        if (!m_minimized && !m_minimizeReported)
            BackendMinimize();
        SetMinimizedState(true);
        return;
    case SW_SHOWMAXIMIZED:
        if (m_minimized) {
            BackendRestore();
            // Two different reasons to stop: false means the window was destroyed, while true with
            // m_minimized still set means that the procedure refused WM_QUERYOPEN.
            if (!SetMinimizedState(false) || m_minimized)
                return;
        }
        BackendMaximize();
        if (!SetMaximizedState() || !alive())
            return;
        Activate();
        return;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // Leaving the minimised state keeps m_maximized. A window maximised and then minimised
        // therefore returns with SIZE_MAXIMIZED on the first SW_RESTORE, and only a second one
        // reaches the branch that sends SIZE_RESTORED.
        if (m_minimized) {
            BackendRestore();
            if (!SetMinimizedState(false) || m_minimized)
                return;
        } else if (m_maximized) {
            BackendRestore();
            m_maximized = false;
            Size size = GetClientSize();
            if (!Deliver(WM_SIZE, SIZE_RESTORED, MakeSizeLParam(size.width, size.height)))
                return;
        }
        Activate();
        return;
    case SW_SHOWNOACTIVATE:
        return;
    default:   // SW_SHOW
        // SW_SHOW does not restore a minimised window, and so does not activate it either.
        if (!m_minimized)
            Activate();
        return;
    }
}

void WindowBase::BringToForeground()
{
    if (m_visible)
        Activate();
}

// Where the backend does not grant focus itself, this only raises the window, and the active state
// changes when a FocusGained event arrives. The result says that the window still exists, not that
// it became active.
bool WindowBase::Activate()
{
    BackendRaise();
    if (GrantsFocusItself() && m_visible && !m_minimized)
        return SetActiveState(true);
    return true;
}

// A repeated report returns early, so activation messages are sent once per change. The state is
// stored before the messages, so a procedure asking for the active window sees the new one. The &&
// chains stop as soon as a procedure destroys the window.
bool WindowBase::SetActiveState(bool active)
{
    if (m_active == active)
        return true;
    m_active = active;
    m_system.NoteActive(this, active);
    const WPARAM minimized = m_minimized ? 1 : 0;
    if (active) {
        return Deliver(WM_ACTIVATEAPP, 1, 0) && Deliver(WM_ACTIVATE, MakeWParam(WA_ACTIVE, minimized), 0) &&
            Deliver(WM_SETFOCUS, 0, 0);
    }
    // Keys held when the focus went will send no key-up to us.
    std::fill(std::begin(m_keysDown), std::end(m_keysDown), false);
    // The two Alt flags must be cleared along with the key table, because HandleKey recomputes the
    // VK_MENU entry from them.
    m_leftAlt = m_rightAlt = false;
    if (HasCapture())
        ReleaseCapture();
    return Deliver(WM_ACTIVATE, MakeWParam(WA_INACTIVE, minimized), 0) && Deliver(WM_ACTIVATEAPP, 0, 0) &&
        Deliver(WM_KILLFOCUS, 0, 0);
}

// Returns false only when the window is gone. A refused restore returns true and leaves
// m_minimized set, so callers that restore must test the flag as well.
bool WindowBase::SetMinimizedState(bool minimized)
{
    if (m_minimized == minimized)
        return true;
    if (minimized) {
        m_minimized = true;
        if (!Deliver(WM_SIZE, SIZE_MINIMIZED, 0))
            return false;
        // Other backends report the loss of focus as a FocusLost event, which reaches
        // SetActiveState by itself.
        if (m_active && GrantsFocusItself())
            return SetActiveState(false);
        return true;
    }
    std::weak_ptr<const void> token = LifetimeToken();
    LRESULT allowed = SendMessage(WM_QUERYOPEN, 0, 0);
    if (token.expired())
        return false;
    if (allowed == 0) {
        // The refusal comes after Show has already asked the backend to restore, so the backend is
        // told to minimise again. m_minimized was not changed yet and still agrees with it.
        BackendMinimize();
        return true;
    }
    m_minimized = false;
    Size size = GetClientSize();
    return Deliver(WM_SIZE, m_maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MakeSizeLParam(size.width, size.height));
}

// Also ends the minimised state, without asking WM_QUERYOPEN. The early return keeps a second
// WM_SIZE from being sent when Show has already recorded the change.
bool WindowBase::SetMaximizedState()
{
    if (m_maximized && !m_minimized)
        return true;
    m_maximized = true;
    m_minimized = false;
    Size size = GetClientSize();
    return Deliver(WM_SIZE, SIZE_MAXIMIZED, MakeSizeLParam(size.width, size.height));
}

// One window at a time holds the capture for the whole system. The previous holder's backend lets
// go before the new one grabs, and no message tells the previous window of it.
void WindowBase::SetCapture()
{
    WindowBase* previous = m_system.GetCaptureWindow();
    if (previous == this)
        return;
    if (previous)
        previous->BackendCapture(false);
    m_system.SetCaptureWindow(this);
    BackendCapture(true);
}

void WindowBase::ReleaseCapture()
{
    // A window that lost the capture to another must not release the new holder's.
    if (m_system.GetCaptureWindow() != this)
        return;
    m_system.SetCaptureWindow(nullptr);
    BackendCapture(false);
}

bool WindowBase::HasCapture() const { return m_system.GetCaptureWindow() == this; }

// Setting an existing id replaces its period and starts it afresh. A period of 0 becomes 1 ms. The
// value is widened before the conversion to nanoseconds: 5000 ms gives 5,000,000,000, which does
// not fit in 32 bits.
void WindowBase::SetTimer(uintptr_t id, uint32_t periodMilliseconds)
{
    Timer timer;
    timer.period = static_cast<uint64_t>(std::max<uint32_t>(periodMilliseconds, 1)) * 1000000u;
    timer.due = NowNanoseconds() + timer.period;
    m_timers[id] = timer;
}

void WindowBase::KillTimer(uintptr_t id) { m_timers.erase(id); }

// Without timers the result is UINT64_MAX, which compares as later than other times, so callers
// need no special case.
uint64_t WindowBase::NextTimerDue() const
{
    uint64_t next = UINT64_MAX;
    for (const auto& [id, timer] : m_timers)
        next = std::min(next, timer.due);
    return next;
}

// Due ids are collected first, because a procedure may set or kill timers during delivery and so
// change the map being walked. With a period of 10, a due time of 100 and now at 135, one message
// is sent and the next is due at 145. Returns false if the window was destroyed.
bool WindowBase::DeliverDueTimers(uint64_t now, int& delivered)
{
    std::vector<uintptr_t> due;
    for (auto& [id, timer] : m_timers) {
        if (timer.due <= now) {
            // Like Win32, missed periods are not made up: one message, and
            // the next one a whole period from now.
            timer.due = now + timer.period;
            due.push_back(id);
        }
    }
    for (uintptr_t id : due) {
        // A procedure may have killed the timer meanwhile.
        if (!m_timers.contains(id))
            continue;
        ++delivered;
        if (!Deliver(WM_TIMER, id, 0))
            return false;
    }
    return true;
}

// Built from the state that earlier events left behind. HandleButton updates m_buttons before
// calling this, so a press includes its own button's bit and a release does not.
WPARAM WindowBase::MouseKeyBits() const
{
    WPARAM bits = 0;
    for (int b = 0; b < 3; ++b) {
        if (m_buttons[b])
            bits |= ButtonBit[b];
    }
    if (m_keysDown[VK_SHIFT])
        bits |= MK_SHIFT;
    if (m_keysDown[VK_CONTROL])
        bits |= MK_CONTROL;
    return bits;
}

// Returns false once the window has been destroyed by one of the messages sent; the caller must
// not use it after that.
bool WindowBase::HandleInput(const InputEvent& event)
{
    switch (event.kind) {
    case InputEvent::Kind::MouseMove: {
        // After TakePointer has read a fresher position, an event that merely repeats the system's
        // last motion point is stale. It must not overwrite m_lastMousePoint; the first motion to
        // a different point ends this state.
        const bool repeated = event.pointOfLastMotion && m_pointerRetaken && event.point == m_lastSystemMotion;
        if (!repeated) {
            m_lastMousePoint = event.point;
            m_lastSystemMotion = event.point;
            m_pointerRetaken = false;
        }
        const Point point = m_lastMousePoint;
        Size size = GetClientSize();
        m_mouseInside = Rect::FromSize(0, 0, size.width, size.height).Contains(point);
        m_system.NoteCursor(ClientToScreen(point));
        return Deliver(WM_MOUSEMOVE, MouseKeyBits(), MakePointLParam(point.x, point.y));
    }
    case InputEvent::Kind::MouseLeave:
        m_mouseInside = false;
        return true;
    case InputEvent::Kind::MouseButton:
        return HandleButton(event);
    case InputEvent::Kind::MouseWheel: {
        // WM_MOUSEWHEEL carries screen coordinates, unlike the move and button messages, which
        // carry client ones.
        Point screen = ClientToScreen(m_lastMousePoint);
        return Deliver(WM_MOUSEWHEEL, MakeWheelWParam(event.wheelDelta, static_cast<uint32_t>(MouseKeyBits())),
                       MakePointLParam(screen.x, screen.y));
    }
    case InputEvent::Kind::Key:
        return HandleKey(event);
    case InputEvent::Kind::Text:
        return HandleText(event);
    case InputEvent::Kind::FocusGained:
        return SetActiveState(true);
    case InputEvent::Kind::FocusLost:
        return SetActiveState(false);
    case InputEvent::Kind::Minimized:
        if (m_minimized)
            return true;
        // The system minimised the window already, whatever the procedure
        // says: the command is news, not a request.
        m_minimizeReported = true;
        if (!Deliver(WM_SYSCOMMAND, SC_MINIMIZE, 0))
            return false;
        m_minimizeReported = false;
        return SetMinimizedState(true);
    case InputEvent::Kind::Restored: {
        if (m_minimized) {
            std::weak_ptr<const void> token = LifetimeToken();
            LRESULT allowed = SendMessage(WM_QUERYOPEN, 0, 0);
            if (token.expired())
                return false;
            if (allowed == 0) {
                BackendMinimize();
                return true;
            }
            // Cleared before SC_RESTORE is sent, so that the default handling, which calls
            // Show(SW_RESTORE), does not ask WM_QUERYOPEN a second time.
            m_minimized = false;
            if (!Deliver(WM_SYSCOMMAND, SC_RESTORE, 0))
                return false;
            Size size = GetClientSize();
            return Deliver(WM_SIZE, m_maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                           MakeSizeLParam(size.width, size.height));
        }
        if (m_maximized) {
            BackendRestore();
            m_maximized = false;
            if (!Deliver(WM_SYSCOMMAND, SC_RESTORE, 0))
                return false;
            Size size = GetClientSize();
            return Deliver(WM_SIZE, SIZE_RESTORED, MakeSizeLParam(size.width, size.height));
        }
        return true;
    }
    case InputEvent::Kind::Maximized:
        if (m_maximized && !m_minimized)
            return true;
        if (!Deliver(WM_SYSCOMMAND, SC_MAXIMIZE, 0))
            return false;
        // Does nothing if the default handling of SC_MAXIMIZE has recorded the state already, and
        // records it if the procedure kept the command to itself.
        return SetMaximizedState();
    case InputEvent::Kind::CloseRequested:
        return Deliver(WM_SYSCOMMAND, SC_CLOSE, 0);
    case InputEvent::Kind::Moved: {
        // WM_MOVE reports where the client area's top-left corner lies on the screen, not the
        // frame's.
        Point client = ClientToScreen(Point { 0, 0 });
        return Deliver(WM_MOVE, 0, MakePointLParam(client.x, client.y)) && RetakePointer();
    }
    case InputEvent::Kind::Resized: {
        // A minimised window has already been told SIZE_MINIMIZED, and the restore paths send the
        // current size themselves.
        if (m_minimized)
            return true;
        // For this kind of event the point holds the new width in x and the new height in y.
        return Deliver(WM_SIZE, m_maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                       MakeSizeLParam(event.point.x, event.point.y)) &&
            RetakePointer();
    }
    case InputEvent::Kind::Reconfigured:
        return RetakePointer();
    case InputEvent::Kind::Exposed:
        return Deliver(WM_PAINT, 0, 0);
    case InputEvent::Kind::Posted:
        return Deliver(event.message, event.wParam, event.lParam);
    }
    return true;
}

bool WindowBase::HandleButton(const InputEvent& event)
{
    // Numbers out of range fall to the nearest end, so 7 counts as the middle button and -1 as the
    // left; the arrays below are then indexed within bounds.
    const int b = std::clamp(event.button, 0, 2);
    // The window may have moved under a resting pointer with no news the
    // client hears of (a window manager moving its frame): a press at the
    // last motion's point then takes the pointer afresh.
    if (event.pointOfLastMotion && m_takenOrigin) {
        if (const std::optional<PointerPlace> place = BackendPointer()) {
            // Screen position minus client position gives the client area's origin on the screen.
            // Screen (500,300) with client (100,50) gives (400,250); if the origin remembered by
            // TakePointer was (380,250), the window has moved by 20.
            const Point origin { place->screen.x - place->client.x, place->screen.y - place->client.y };
            if (origin != *m_takenOrigin)
                (void)TakePointer();
        }
    }
    // The event's own point is used unless the event asks for the current pointer, or it repeats
    // the last motion after the pointer was taken afresh. In both those cases m_lastMousePoint is
    // the better position.
    const Point point =
        event.atPointer || (event.pointOfLastMotion && m_pointerRetaken) ? m_lastMousePoint : event.point;
    uint32_t message;
    if (event.down) {
        m_buttons[b] = true;
        const uint32_t now = TickCount();
        // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
        // 0x10 is 32 ms. Both limits are inclusive, so a second press after 500 ms and 2 pixels
        // away still counts. A press of another button in between replaces the record and breaks
        // the pair.
        const bool isDouble = m_doubleClicks && m_lastClickButton == b &&
            now - m_lastClickTime <= DoubleClickMilliseconds &&
            std::abs(point.x - m_lastClickPoint.x) <= DoubleClickDistance &&
            std::abs(point.y - m_lastClickPoint.y) <= DoubleClickDistance;
        if (isDouble) {
            // A third press starts over with a plain press.
            m_lastClickButton = -1;
            message = ButtonDoubleClick[b];
        } else {
            m_lastClickButton = b;
            m_lastClickTime = now;
            m_lastClickPoint = point;
            message = ButtonDown[b];
        }
    } else {
        m_buttons[b] = false;
        message = ButtonUp[b];
    }
    m_lastMousePoint = point;
    m_system.NoteCursor(ClientToScreen(point));
    return Deliver(message, MouseKeyBits(), MakePointLParam(point.x, point.y));
}

// Reads the pointer from the backend and makes it the current position. m_pointerRetaken then
// tells HandleInput and HandleButton to distrust repeats of the older motion point. If the backend
// has no position, nothing is changed.
std::optional<Point> WindowBase::TakePointer()
{
    const std::optional<PointerPlace> place = BackendPointer();
    if (!place)
        return std::nullopt;
    const Point point = place->client;
    m_takenOrigin = Point { place->screen.x - point.x, place->screen.y - point.y };
    const Size size = GetClientSize();
    m_mouseInside = Rect::FromSize(0, 0, size.width, size.height).Contains(point);
    m_lastMousePoint = point;
    m_pointerRetaken = true;
    m_system.NoteCursor(ClientToScreen(point));
    return point;
}

// When the window moves or changes size under a resting pointer, the client position changes
// without a motion event, so a WM_MOUSEMOVE is sent here. A pointer outside the client area is
// reported only while this window holds the capture.
bool WindowBase::RetakePointer()
{
    if (!m_visible || m_minimized)
        return true;
    const std::optional<Point> point = TakePointer();
    if (!point || (!m_mouseInside && !HasCapture()))
        return true;
    return Deliver(WM_MOUSEMOVE, MouseKeyBits(), MakePointLParam(point->x, point->y));
}

void WindowBase::ChangeKind(const WindowDesc& desc)
{
    // Full screen is never maximised: the system restores the window first.
    if (m_maximized && !m_minimized)
        BackendRestore();
    m_maximized = false;
    m_kind = desc.kind;
    BackendChangeKind(desc);
}

// Sends the key message and then, for a press, the character of keys that produce no Text event.
// Ordinary typed characters come through HandleText instead.
bool WindowBase::HandleKey(const InputEvent& event)
{
    // The mask keeps the index into m_keysDown within 0 to 255; code 0 stands for no key and is
    // dropped.
    const int key = event.virtualKey & 0xFF;
    if (key == 0)
        return true;
    const bool down = event.down;
    // Read before the update, so a held key is marked as a repeat even when the backend does not
    // flag it.
    const bool wasDown = m_keysDown[key];
    // Both Alt keys share VK_MENU and differ only in the extended flag. With both held, releasing
    // the left one leaves m_rightAlt set, and Alt still counts as down.
    if (key == VK_MENU) {
        (event.extended ? m_rightAlt : m_leftAlt) = down;
        m_keysDown[VK_MENU] = m_leftAlt || m_rightAlt;
    } else {
        m_keysDown[key] = down;
    }
    // Releasing one Alt key while the other is held is no press of Alt.
    if (down || !m_keysDown[key])
        SetKeyHeld(key, m_keysDown[key]);
    // Copied before the key message goes out: its procedure may cause the focus to be lost, which
    // clears m_keysDown, yet the character below must match the modifiers at the press.
    const bool alt = m_keysDown[VK_MENU];
    const bool ctrl = m_keysDown[VK_CONTROL];
    const bool shift = m_keysDown[VK_SHIFT];

    // As Windows does: with Alt (and no Ctrl) held, and for F10, the keys are
    // system keys; the Alt key's own release is one too.
    const bool system = key == VK_F10 || (key == VK_MENU ? !ctrl : (alt && !ctrl));
    const bool context = system && (alt || key == VK_MENU);
    bool extended = event.extended;
    uint32_t scanCode = event.scanCode;
    // Zero means the event brought no scan code, so the US table supplies one. Its extended flag
    // is added to the event's own rather than replacing it.
    if (scanCode == 0) {
        bool tableExtended = false;
        scanCode = ScanCodeOfVirtualKey(key, tableExtended);
        extended = extended || tableExtended;
    }
    // The fifth argument is the key's previous state: a release reports it as down, and a press
    // does so only for a repeat. The last argument marks a release.
    const LPARAM lParam =
        MakeKeyLParam(1, scanCode, extended, context, down ? (event.repeat || wasDown) : true, !down);
    const uint32_t message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The key message itself may close the window, as Alt+F4 can, so the character must not follow
    // unchecked.
    if (!Deliver(message, static_cast<WPARAM>(key), lParam))
        return false;
    if (!down)
        return true;

    // The characters TranslateMessage makes of keys that type no text.
    if (alt && !ctrl) {
        int character = 0;
        if (IsLetterKey(key))
            character = shift ? key : std::tolower(key);
        else if (IsDigitKey(key))
            character = key;
        else if (key == VK_RETURN)
            character = 13;
        else if (key == VK_SPACE)
            character = ' ';
        else if (key == VK_BACK)
            character = 8;
        if (character != 0)
            return Deliver(WM_SYSCHAR, static_cast<WPARAM>(character), lParam);
        return true;
    }
    int character = 0;
    if (ctrl && !alt) {
        // Ctrl with a letter gives its control code: for Ctrl+C, 67 - 65 + 1 = 3. Ctrl with Alt
        // matches neither branch and makes no character here, leaving AltGr to HandleText.
        if (IsLetterKey(key))
            character = key - 'A' + 1;
        else if (key == VK_BACK)
            character = 0x7F;
        else if (key == VK_RETURN)
            character = 10;
        else if (key == VK_ESCAPE)
            character = 27;
    } else if (!alt && !ctrl) {
        if (key == VK_BACK)
            character = 8;
        else if (key == VK_TAB)
            character = 9;
        else if (key == VK_RETURN)
            character = 13;
        else if (key == VK_ESCAPE)
            character = 27;
    }
    if (character != 0)
        return Deliver(WM_CHAR, static_cast<WPARAM>(character), lParam);
    return true;
}

bool WindowBase::HandleText(const InputEvent& event)
{
    const bool alt = m_keysDown[VK_MENU];
    const bool ctrl = m_keysDown[VK_CONTROL];
    // Ctrl or Alt alone make their own characters from the key (above);
    // Ctrl with Alt is AltGr, which types text.
    if (alt != ctrl)
        return true;
    const std::string bytes = m_system.ConvertText(event.text);
    // Each byte becomes its own WM_CHAR, so a character that converts to several bytes arrives as
    // several messages. The unsigned type matters above 0x7F: 0xE9 must arrive as 233 and not
    // sign-extended.
    for (unsigned char byte : bytes) {
        if (!Deliver(WM_CHAR, byte, MakeKeyLParam(1, 0, false, false, false, false)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// WindowSystemBase

WindowSystemBase::WindowSystemBase() = default;
WindowSystemBase::~WindowSystemBase() = default;

// The map does not own the windows, so each must unregister before its memory goes.
void WindowSystemBase::Register(WindowBase& window) { m_windows[window.Id()] = &window; }

// Clears every pointer the system keeps to the window. It calls no backend function, which lets
// the base destructor use it.
void WindowSystemBase::Unregister(WindowBase& window)
{
    m_windows.erase(window.Id());
    if (m_captureWindow == &window)
        m_captureWindow = nullptr;
    if (m_activeWindow == &window)
        m_activeWindow = nullptr;
}

WindowBase* WindowSystemBase::Find(uint32_t id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second;
}

// Losing focus clears the record only if it still names this window. If B reports its gain before
// A reports its loss, B stays active.
void WindowSystemBase::NoteActive(WindowBase* window, bool active)
{
    if (active)
        m_activeWindow = window;
    else if (m_activeWindow == window)
        m_activeWindow = nullptr;
}

// The cursor has a mutex of its own, so it can be read from another thread while input is being
// handled.
void WindowSystemBase::NoteCursor(Point screen)
{
    std::lock_guard lock(m_cursorMutex);
    m_cursor = screen;
}

Point WindowSystemBase::GetCursorPos() const
{
    std::lock_guard lock(m_cursorMutex);
    return m_cursor;
}

Window* WindowSystemBase::GetActiveWindow() const { return m_activeWindow; }

// Considers only windows the pointer was last known to be inside, so this answers for the place of
// the pointer rather than for an arbitrary screen point. Stacking order is not consulted: the
// first match in the map wins.
Window* WindowSystemBase::WindowFromPoint(Point screen) const
{
    for (const auto& [id, window] : m_windows) {
        if (!window->IsVisible() || window->IsMinimized() || !window->IsMouseInside())
            continue;
        Size size = window->GetClientSize();
        Point origin = window->ClientToScreen(Point { 0, 0 });
        if (Rect::FromSize(origin.x, origin.y, size.width, size.height).Contains(screen))
            return window;
    }
    return nullptr;
}

// Names are compared without regard to case, so "Update" and "UPDATE" share a code. New codes
// count up from RegisteredMessageFirst by the map's size, which relies on entries not being
// removed. Returns 0 for an empty name or when the range is used up; names already known are still
// found then.
uint32_t WindowSystemBase::RegisterWindowMessage(std::string_view name)
{
    if (name.empty())
        return 0;
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = m_registeredMessages.find(key);
    if (it != m_registeredMessages.end())
        return it->second;
    const uint32_t code = RegisteredMessageFirst + static_cast<uint32_t>(m_registeredMessages.size());
    if (code > RegisteredMessageLast)
        return 0;
    m_registeredMessages.emplace(std::move(key), code);
    return code;
}

// With no converter set, the UTF-8 bytes pass through unchanged and HandleText sends them one by
// one.
std::string WindowSystemBase::ConvertText(std::string_view utf8) const
{
    if (!m_converter)
        return std::string(utf8);
    return m_converter(utf8);
}

// Procedures may create or destroy windows, so ids are collected first and each is looked up again
// before its delivery. Sorting gives a fixed order by id. A single clock reading serves all
// windows, and the survival result is ignored because the pointer is not used again.
int WindowSystemBase::DeliverTimers()
{
    const uint64_t now = NowNanoseconds();
    std::vector<uint32_t> ids;
    for (const auto& [id, window] : m_windows) {
        if (window->NextTimerDue() <= now)
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    int delivered = 0;
    for (uint32_t id : ids) {
        if (WindowBase* window = Find(id))
            window->DeliverDueTimers(now, delivered);
    }
    return delivered;
}

uint64_t WindowSystemBase::NextTimerDue() const
{
    uint64_t next = UINT64_MAX;
    for (const auto& [id, window] : m_windows)
        next = std::min(next, window->NextTimerDue());
    return next;
}

// ---------------------------------------------------------------------------
// Scan codes (PC set 1) of a US keyboard.

uint32_t ScanCodeOfVirtualKey(int virtualKey, bool& extended)
{
    extended = false;
    static constexpr struct {
        int key;
        uint8_t scan;
        bool extended;
    } table[] = {
        { VK_ESCAPE, 0x01, false }, { '1', 0x02, false }, { '2', 0x03, false }, { '3', 0x04, false },
        { '4', 0x05, false }, { '5', 0x06, false }, { '6', 0x07, false }, { '7', 0x08, false },
        { '8', 0x09, false }, { '9', 0x0A, false }, { '0', 0x0B, false }, { VK_OEM_MINUS, 0x0C, false },
        { VK_OEM_PLUS, 0x0D, false }, { VK_BACK, 0x0E, false }, { VK_TAB, 0x0F, false }, { 'Q', 0x10, false },
        { 'W', 0x11, false }, { 'E', 0x12, false }, { 'R', 0x13, false }, { 'T', 0x14, false },
        { 'Y', 0x15, false }, { 'U', 0x16, false }, { 'I', 0x17, false }, { 'O', 0x18, false },
        { 'P', 0x19, false }, { VK_OEM_4, 0x1A, false }, { VK_OEM_6, 0x1B, false }, { VK_RETURN, 0x1C, false },
        { VK_CONTROL, 0x1D, false }, { 'A', 0x1E, false }, { 'S', 0x1F, false }, { 'D', 0x20, false },
        { 'F', 0x21, false }, { 'G', 0x22, false }, { 'H', 0x23, false }, { 'J', 0x24, false },
        { 'K', 0x25, false }, { 'L', 0x26, false }, { VK_OEM_1, 0x27, false }, { VK_OEM_7, 0x28, false },
        { VK_OEM_3, 0x29, false }, { VK_SHIFT, 0x2A, false }, { VK_OEM_5, 0x2B, false }, { 'Z', 0x2C, false },
        { 'X', 0x2D, false }, { 'C', 0x2E, false }, { 'V', 0x2F, false }, { 'B', 0x30, false },
        { 'N', 0x31, false }, { 'M', 0x32, false }, { VK_OEM_COMMA, 0x33, false }, { VK_OEM_PERIOD, 0x34, false },
        { VK_OEM_2, 0x35, false }, { VK_MULTIPLY, 0x37, false }, { VK_MENU, 0x38, false },
        { VK_SPACE, 0x39, false }, { VK_CAPITAL, 0x3A, false }, { VK_F1, 0x3B, false }, { VK_F2, 0x3C, false },
        { VK_F3, 0x3D, false }, { VK_F4, 0x3E, false }, { VK_F5, 0x3F, false }, { VK_F6, 0x40, false },
        { VK_F7, 0x41, false }, { VK_F8, 0x42, false }, { VK_F9, 0x43, false }, { VK_F10, 0x44, false },
        { VK_NUMLOCK, 0x45, false }, { VK_SCROLL, 0x46, false }, { VK_NUMPAD7, 0x47, false },
        { VK_NUMPAD8, 0x48, false }, { VK_NUMPAD9, 0x49, false }, { VK_SUBTRACT, 0x4A, false },
        { VK_NUMPAD4, 0x4B, false }, { VK_NUMPAD5, 0x4C, false }, { VK_NUMPAD6, 0x4D, false },
        { VK_ADD, 0x4E, false }, { VK_NUMPAD1, 0x4F, false }, { VK_NUMPAD2, 0x50, false },
        { VK_NUMPAD3, 0x51, false }, { VK_NUMPAD0, 0x52, false }, { VK_DECIMAL, 0x53, false },
        { VK_OEM_102, 0x56, false }, { VK_F11, 0x57, false }, { VK_F12, 0x58, false },
        { VK_DIVIDE, 0x35, true }, { VK_HOME, 0x47, true }, { VK_UP, 0x48, true }, { VK_PRIOR, 0x49, true },
        { VK_LEFT, 0x4B, true }, { VK_RIGHT, 0x4D, true }, { VK_END, 0x4F, true }, { VK_DOWN, 0x50, true },
        { VK_NEXT, 0x51, true }, { VK_INSERT, 0x52, true }, { VK_DELETE, 0x53, true }, { VK_LWIN, 0x5B, true },
        { VK_RWIN, 0x5C, true }, { VK_APPS, 0x5D, true }, { VK_SNAPSHOT, 0x37, true },
    };
    for (const auto& entry : table) {
        if (entry.key == virtualKey) {
            extended = entry.extended;
            return entry.scan;
        }
    }
    return 0;
}

// The sound type is ignored; each call plays the same system beep.
void WindowSystem::MessageBeep(uint32_t)
{
    PlaySystemBeep();
}

} // namespace Platform
