// The main window's procedure. It does as little as possible at once: input
// and a few window events are queued for the main loop (GlimAppInput.cpp),
// and only what must be answered before the procedure returns (painting,
// activation, system commands, cursor, the second-instance message) is
// handled here.
//
// Thread: the main thread, inside the loop's message pump or inside an
// operation of the window that sends a message. The queue takes no lock.

#include <algorithm>
#include <cctype>
#include <iterator>
#include <thread>

#include "framework/GlimAppBase.h"
#include "framework/SoundServices.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "platform/system/ProcessEnd.h"
#include "platform/window/Window.h"
#include "storage/Common.h"

namespace Glim {

using namespace Platform;

namespace {

// The messages the procedure queues for the loop.
bool IsQueuedMessage(uint32_t message)
{
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
        return true;
    default:
        // The mouse range stops short of the middle double click, which the
        // loop has no use for.
        return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
    }
}

// Mouse moves within this many counted moves do not end the screen saver.
constexpr int kScreenSaverMovesAllowed = 3;
// A close or mouse move this soon after a monitor power-off request is the
// monitor going dark, not the user.
constexpr uint32_t kMonitorPowerGraceMs = 1000;

}  // namespace

void GlimAppBase::PumpWindowMessages()
{
    if (!m_pWindowSystem)
        return;
    // Whatever the window goes through (a flicker of focus, paints while it
    // is not in front), a signal's close is not kept behind it.
    auto closing = [this] {
        return !m_InputQueue.empty() && m_InputQueue.front().m_iMessage == WM_CLOSE && Platform::HasEndSignalArrived();
    };
    while (!m_bShutdown && !closing()) {
        if (CloseOnEndSignal())
            break;
        if (!m_pWindowSystem->PumpMessages())
            break;
    }
}

bool GlimAppBase::CloseOnEndSignal()
{
    if (!m_pMainWindow || std::this_thread::get_id() != m_iMainThreadId || !Platform::TakeEndRequest())
        return false;
    m_pMainWindow->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

LRESULT GlimAppBase::WindowProcedure(Window& window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (m_bScreenSaverMode) {
        LRESULT claimed = 0;
        if (ScreenSaverFilter(window, message, wParam, &claimed))
            return claimed;
    }

    bool isMainWindow = window.Handle() == m_hWnd;

    if (IsQueuedMessage(message)) {
        // A system box is up: input belongs to it.
        if (m_bGdiSurfaceShown)
            return window.DefaultProcedure(message, wParam, lParam);

        bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
        if (keyDown || keyUp) {
            if (wParam == VK_CONTROL)
                m_bCtrlDown = keyDown;
            else if (wParam == VK_MENU)
                m_bAltDown = keyDown;
            else if (wParam == VK_SHIFT)
                m_bShiftDown = keyDown;
        }
        if (keyDown && KeyDownHook(static_cast<int>(wParam), m_bCtrlDown, m_bAltDown))
            return 0;
        // Playback keys act at once; a playback dialog takes the keys itself.
        if (m_bPlayingDemo && m_pDemoDialog == nullptr) {
            if (message == WM_CHAR && HandleDemoKey(static_cast<char>(wParam)))
                return 0;
            // F10 and Alt combinations arrive as system keys.
            if (keyDown)
                (void)HandleDebugKey(static_cast<int>(wParam));
        }

        QueueMessage(message, wParam, lParam);

        switch (message) {
        case WM_SIZE:
            m_bImmediateMinimized = wParam == SIZE_MINIMIZED;
            break;
        case WM_SYSKEYDOWN:
            // Alt combinations must not open the system menu; Alt+F4 still
            // closes through default processing.
            if (wParam != VK_F4)
                return 0;
            break;
        case WM_CLOSE:
            // The queued copy shuts down; the window stays until then.
            CloseRequested();
            return 0;
        default:
            break;
        }
        return window.DefaultProcedure(message, wParam, lParam);
    }

    switch (message) {
    case WM_DESTROY:
        DebugPrintf("DESTROYED HWND: %d\r\n", static_cast<int>(reinterpret_cast<uintptr_t>(window.Handle())));
        break;
    case WM_ENABLE:
        m_bWindowDisabled = wParam == 0;
        break;
    case WM_PAINT:
        if (m_bInitialized && !m_bHidden) {
            if (m_bInMainLoop)
                Present(nullptr);
            return 0;
        }
        break;
    case WM_QUERYOPEN:
        if (!MayRestoreWindow())
            return 0;  // stays minimised
        break;
    case WM_ENDSESSION:
        Shutdown();
        break;
    case WM_ACTIVATEAPP:
        if (!m_bPlayingDemo && isMainWindow)
            m_bActive = wParam != 0;
        if (wParam != 0)
            GetSoundServices().AppActivated(hxClockTime());
        else
            GetSoundServices().AppDeactivated();
        // Losing the focus to the browser means a pending link opened.
        if (wParam == 0 && isMainWindow && m_bUrlPending)
            ClearPendingUrlAndExit();
        ActivateAppHook(wParam);
        // The focus state follows in turn with the input around it: a
        // window manager hands the focus to a new window (Alt+Enter's) only
        // after the switch asked where the focus was.
        if (isMainWindow && !m_bPlayingDemo)
            QueueMessage(WM_ACTIVATEAPP, wParam, lParam);
        DebugPrintf("WM_ACTIVATEAPP = %d %d\n", static_cast<int>(lParam), static_cast<int>(wParam));
        return 0x10000;
    case WM_MENUCHAR:
        return 0x10000;  // closes the menu without a beep
    case WM_SETCURSOR:
        if (!m_bHidden)
            UpdateCursor();
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        NonClientHitTestHook();
        break;
    case WM_NCLBUTTONDOWN: {
        // Default processing runs the modal move or size loop; its time is
        // not caught up afterwards.
        LRESULT result = window.DefaultProcedure(message, wParam, lParam);
        ResetTiming();
        return result;
    }
    case WM_SYSCHAR:
        if (HandleSysChar(static_cast<char>(wParam)))
            return 0;
        break;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MONITORPOWER:
            m_iMonitorPowerTick = TickCount();
            if (!m_bAllowMonitorPowersave || !m_bLoaded)
                return 0;
            break;
        case SC_SCREENSAVE:
            if (!m_bLoaded || !m_bIsWindowedNow)
                return 0;
            break;
        default:
            break;
        }
        SysCommandHook();
        break;
    default:
        if (m_iNotifyMessage != 0 && message == m_iNotifyMessage && isMainWindow) {
            BringToForeground(wParam, lParam);
            return 0;
        }
        break;
    }
    return window.DefaultProcedure(message, wParam, lParam);
}

bool GlimAppBase::HandleSysChar(char character)
{
    int lower = std::tolower(static_cast<unsigned char>(character));
    return lower == '\r' || lower == 'r';
}

void GlimAppBase::BringToForeground(uintptr_t wParam, intptr_t)
{
    if (wParam != 0 || !m_pMainWindow)
        return;
    if (m_pMainWindow->IsMinimized())
        m_pMainWindow->Show(SW_RESTORE);
    m_pMainWindow->BringToForeground();
}

void GlimAppBase::ShowMainWindow()
{
    if (!m_pMainWindow)
        return;
    m_pMainWindow->Show(SW_SHOW);
    m_pMainWindow->BringToForeground();
    UpdateFocusState();
}

void GlimAppBase::UpdateFocusState()
{
    bool focused = m_bActive && !m_bMinimized;
    if (focused == m_bHasFocus)
        return;
    m_bHasFocus = focused;
    WidgetManager& manager = *m_pWidgetManager;
    if (focused) {
        if (m_bMuteOnLostFocus)
            Unmute(true);
        if (!manager.m_bHasFocus) {
            manager.m_bHasFocus = true;
            if (manager.m_pFocusWidget != nullptr)
                manager.m_pFocusWidget->GotFocus();
        }
        AppGotFocus();
    } else {
        if (m_bMuteOnLostFocus)
            Mute(true);
        manager.InputFocusLost();
        AppLostFocus();
        if (m_pMainWindow)
            m_pMainWindow->ReleaseCapture();
        if (manager.m_pCaptureWidget != nullptr && manager.m_iDownButtons != 0) {
            manager.ReleaseButtons(manager.m_pCaptureWidget, manager.m_iDownButtons);
            manager.m_pCaptureWidget = nullptr;
            manager.m_iDownButtons = 0;
        }
    }
}

void GlimAppBase::ClearKeyStates()
{
    std::fill(std::begin(m_pWidgetManager->m_aKeyDown), std::end(m_pWidgetManager->m_aKeyDown), false);
    m_bCtrlDown = false;
    m_bAltDown = false;
    m_bShiftDown = false;
}

// ---------------------------------------------------------------------------
// Screen-saver mode: the first real input ends the program.

bool GlimAppBase::ScreenSaverFilter(Window& window, uint32_t message, uintptr_t wParam, LRESULT* result)
{
    if (m_bScreenSaverClosing)
        return false;
    *result = 0;
    bool monitorGoingDark = m_iMonitorPowerTick != 0 && TickCount() - m_iMonitorPowerTick < kMonitorPowerGraceMs;
    switch (message) {
    case WM_MOUSEMOVE: {
        Platform::Point cursor = m_pWindowSystem ? m_pWindowSystem->GetCursorPos() : Platform::Point{};
        if (cursor.x != m_iScreenSaverCursorX || cursor.y != m_iScreenSaverCursorY) {
            m_iScreenSaverCursorX = cursor.x;
            m_iScreenSaverCursorY = cursor.y;
            ++m_iScreenSaverMoves;
        }
        if (m_iScreenSaverMoves <= kScreenSaverMovesAllowed)
            return true;
        if (!monitorGoingDark)
            EndScreenSaver(window);
        return false;
    }
    case WM_ACTIVATE:
    case WM_NCACTIVATE:
        if (wParam == 0)
            EndScreenSaver(window);
        return false;
    case WM_ACTIVATEAPP:
        if (wParam == 0)
            EndScreenSaver(window);
        return false;
    case WM_SYSCOMMAND:
        // A close passes: it is the window system's (its close button, the
        // session's end) or an end signal's, and with no password to ask
        // for nothing is bypassed by it. The user's keys end the saver
        // first anyway.
        switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_SCREENSAVE:
            return true;
        default:
            return false;
        }
    case WM_CLOSE:
        // The close goes on and ends the program itself; another would
        // only ask the game to save twice.
        if (!monitorGoingDark && window.Handle() == m_hWnd)
            m_bScreenSaverClosing = true;
        return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        EndScreenSaver(window);
        return false;
    default:
        return false;
    }
}

void GlimAppBase::EndScreenSaver(Window& window)
{
    if (window.Handle() != m_hWnd || m_bScreenSaverClosing)
        return;
    // There is no password check on this platform: the saver ends at once.
    m_bScreenSaverClosing = true;
    window.PostMessage(WM_CLOSE, 0, 0);
}

}  // namespace Glim
