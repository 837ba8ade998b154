// The queued input: the window procedure appends messages (QueueMessage),
// the loop hands the oldest one per turn to the widget manager (an
// activation goes with the one after it). Main thread only, so the queue
// takes no lock.

#include <algorithm>

#include "framework/GlimAppBase.h"
#include "framework/DemoFile.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDInterface.h"
#include "platform/system/Clock.h"
#include "platform/system/ProcessEnd.h"
#include "platform/window/Window.h"

namespace Glim {

using namespace Platform;

namespace {

bool IsDisplaySettingsMessage(uint32_t message)
{
    return message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE;
}

}  // namespace

void GlimAppBase::QueueMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!m_InputQueue.empty()) {
        uint32_t tail = m_InputQueue.back().m_iMessage;
        // After a close nothing more is taken; timers and display changes collapse.
        if (tail == WM_CLOSE || m_InputQueue.front().m_iMessage == WM_CLOSE)
            return;
        if (message == WM_TIMER && tail == WM_TIMER)
            return;
        if (IsDisplaySettingsMessage(message) &&
            std::any_of(m_InputQueue.begin(), m_InputQueue.end(),
                        [](const QueuedMessage& queued) { return IsDisplaySettingsMessage(queued.m_iMessage); }))
            return;
    }
    QueuedMessage record;
    record.m_hWnd = m_hWnd;
    record.m_iMessage = message;
    record.m_wParam = wParam;
    record.m_lParam = lParam;
    record.m_MouseMapping = m_pWidgetManager->GetMouseMapping();
    // The end a signal asks for is not kept waiting behind the input of a
    // window it ends: the close the signal made goes first.
    if (message == WM_CLOSE && Platform::HasEndSignalArrived())
        m_InputQueue.push_front(record);
    else
        m_InputQueue.push_back(record);
}

bool GlimAppBase::ProcessQueuedInput()
{
    if (m_InputQueue.empty())
        return false;
    QueuedMessage record = m_InputQueue.front();
    m_InputQueue.pop_front();
    WidgetManager& manager = *m_pWidgetManager;
    bool forMainWindow = record.m_hWnd == m_hWnd;

    RecordQueuedMessage(record);
    // Playback drops live input, except while a playback dialog is up,
    // which takes it.
    bool live = !m_bPlayingDemo || (m_pDemoDialog != nullptr && record.m_iMessage != WM_TIMER);
    if (live) {
        switch (record.m_iMessage) {
        case WM_MOVE:
            if (forMainWindow && m_bWindowed && m_pMainWindow) {
                WindowPlacement placement = m_pMainWindow->GetPlacement();
                if (placement.showCommand == SW_SHOW || placement.showCommand == SW_SHOWNORMAL) {
                    m_iPreferredX = placement.normalPosition.left;
                    m_iPreferredY = placement.normalPosition.top;
                }
            }
            break;
        case WM_SIZE:
            if (forMainWindow && !m_bShutdown) {
                ApplyMinimizedState(record.m_wParam == SIZE_MINIMIZED, m_bMuteOnLostFocus);
                if (record.m_wParam == SIZE_MAXIMIZED)
                    SetWindowed(false);
            }
            break;
        case WM_SYSCOLORCHANGE:
        case WM_DISPLAYCHANGE:
            manager.SystemSettingsChangedTree();
            manager.MarkEverythingDirty();
            break;
        case WM_ACTIVATEAPP:
            // The window procedure answered the message itself; the focus
            // state of the widgets follows here.
            if (forMainWindow && !m_bShutdown)
                ApplyActivationState();
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            m_iLastInputTime = m_iLastTimerTick;
            if (record.m_iMessage == WM_SYSKEYDOWN && record.m_wParam == VK_RETURN) {
                if (!m_bForceFullscreen && !m_bForceWindowed)
                    ToggleFullScreen();
                break;
            }
            manager.KeyDown(static_cast<int>(record.m_wParam));
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            m_iLastInputTime = m_iLastTimerTick;
            manager.KeyUp(static_cast<int>(record.m_wParam));
            break;
        case WM_CHAR:
            m_iLastInputTime = m_iLastTimerTick;
            manager.KeyChar(static_cast<char>(record.m_wParam & 0xFF));
            break;
        case WM_TIMER:
            if (!m_bHidden && m_bInMainLoop)
                HandleTimerMessage();
            break;
        case WM_MOUSEWHEEL:
            manager.MouseWheel(static_cast<int8_t>(GetWheelDeltaWParam(record.m_wParam) / WHEEL_DELTA));
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            if (!m_bHidden)
                RouteMouseMessage(record);
            break;
        default:
            break;
        }
    }

    if (record.m_iMessage == WM_CLOSE && forMainWindow) {
        m_bDemoClosed = true;
        Shutdown();
    }
    // An activation takes no turn of its own: the input queued behind it is
    // handled in the turn it would have been without it.
    if (record.m_iMessage == WM_ACTIVATEAPP)
        return ProcessQueuedInput();
    return !m_InputQueue.empty();
}

void GlimAppBase::ApplyMinimizedState(bool minimized, bool mute)
{
    if (minimized != m_bMinimized) {
        m_bMinimized = minimized;
        if (mute) {
            if (minimized) {
                Mute(true);
            } else {
                Unmute(true);
                m_pWidgetManager->MarkEverythingDirty();
            }
        }
    }
    UpdateFocusState();
}

void GlimAppBase::ApplyActivationState()
{
    if (m_bHidden)
        return;
    UpdateFocusState();
    if (m_bActive && !m_bIsWindowedNow)
        m_pWidgetManager->MarkEverythingDirty();
    // Losing the focus to the browser means the link opened.
    if (m_bUrlPending && !m_bActive)
        ClearPendingUrlAndExit();
}

void GlimAppBase::RouteMouseMessage(const QueuedMessage& record)
{
    WidgetManager& manager = *m_pWidgetManager;
    int clientX = GetXLParam(record.m_lParam);
    int clientY = GetYLParam(record.m_lParam);
    // The cursor thread works in the window's client coordinates.
    m_iMouseX = clientX;
    m_iMouseY = clientY;
    int x = clientX;
    int y = clientY;
    record.m_MouseMapping.Map(x, y);
    m_iLastInputTime = m_iLastTimerTick;
    manager.MouseMove(x, y);
    if (!m_bMouseInWindow) {
        m_bMouseInWindow = true;
        if (m_bRecordingDemo && !m_bShutdown)
            WriteDemoCommand(kDemoMouseEnter);
        UpdateCursor();
    }
    RawMouseMessage(record.m_iMessage);

    Window* window = m_pMainWindow.get();
    auto press = [&](int clickCode) {
        if (window)
            window->SetCapture();
        manager.MouseDown(x, y, clickCode);
    };
    // wParam holds the buttons still down after the release.
    auto release = [&](uintptr_t otherButtons, int clickCode) {
        if (window && (record.m_wParam & otherButtons) == 0)
            window->ReleaseCapture();
        manager.MouseUp(x, y, clickCode);
    };
    switch (record.m_iMessage) {
    case WM_LBUTTONDOWN: press(1); break;
    case WM_LBUTTONDBLCLK: press(2); break;
    case WM_RBUTTONDOWN: press(-1); break;
    case WM_RBUTTONDBLCLK: press(-2); break;
    case WM_MBUTTONDOWN: press(3); break;
    case WM_LBUTTONUP: release(MK_RBUTTON | MK_MBUTTON, 1); break;
    case WM_RBUTTONUP: release(MK_LBUTTON | MK_MBUTTON, -1); break;
    case WM_MBUTTONUP: release(MK_LBUTTON | MK_RBUTTON, 3); break;
    default: break;
    }
}

void GlimAppBase::RetakePointer()
{
    // Playback moves the pointer itself.
    if (m_bPlayingDemo || m_bHidden || m_bShutdown || !m_pMainWindow || !m_pMainWindow->IsVisible())
        return;
    const std::optional<Platform::Point> point = m_pMainWindow->TakePointer();
    if (!point)
        return;
    const Platform::Size size = m_pMainWindow->GetClientSize();
    if (point->x < 0 || point->y < 0 || point->x >= size.width || point->y >= size.height)
        return;
    // Handled now, not queued: the next frame draws the pointer where it is.
    QueuedMessage record;
    record.m_hWnd = m_hWnd;
    record.m_iMessage = WM_MOUSEMOVE;
    record.m_lParam = MakePointLParam(point->x, point->y);
    record.m_MouseMapping = m_pWidgetManager->GetMouseMapping();
    RecordQueuedMessage(record);
    RouteMouseMessage(record);
}

void GlimAppBase::HandleTimerMessage()
{
    uint32_t now = TickCount();
    // A gap of more than half a second starts a new run of timer messages.
    if (now - m_iLastTimerTick > 500)
        m_iTimerRunStart = now;
    m_iLastTimerTick = now;

    // A link still pending after a steady run of timer messages: gone
    // inactive means the browser came up; still active means it never will.
    if (m_bUrlPending && now - m_iTimerRunStart > 5000) {
        if (now - m_iUrlOpenTime > 8000 && !m_bActive)
            ClearPendingUrlAndExit();
        else if (now - m_iUrlOpenTime > 12000 && m_bActive)
            ClearPendingUrl();
    }

    if (!m_pWindowSystem || !m_pMainWindow || !m_pDDInterface)
        return;
    Platform::Point screen = m_pWindowSystem->GetCursorPos();
    bool inside = false;
    if (m_pWindowSystem->WindowFromPoint(screen) == m_pMainWindow.get()) {
        Platform::Point client = m_pMainWindow->ScreenToClient(screen);
        inside = client.x >= 0 && client.y >= 0 && client.x < m_pDDInterface->m_iDisplayWidth &&
                 client.y < m_pDDInterface->m_iDisplayHeight;
    }
    if (inside == m_bMouseInWindow)
        return;
    if (m_bRecordingDemo && !m_bShutdown)
        WriteDemoCommand(inside ? kDemoMouseEnter : kDemoMouseLeave);
    if (!inside)
        m_pWidgetManager->MouseExit();
    m_bMouseInWindow = inside;
    UpdateCursor();
}

}  // namespace Glim
