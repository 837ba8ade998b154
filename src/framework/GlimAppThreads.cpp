// The framework threads (cursor and loading thread) and the orderly
// shutdown.
//
// Who touches what: the cursor thread reads m_bShutdown, m_iDrawCount,
// m_iNextDrawTime and the mouse position, and moves the display's cursor
// under the display lock; the loading thread runs LoadingThreadBody and then
// sets m_bLoadingThreadDone. Both are joined on the main thread: the cursor
// thread by Shutdown, the loading thread by Start after the loop (and by the
// destructor at the latest).

#include <chrono>

#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDInterface.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"
#include "storage/Common.h"

namespace Glim {

namespace {

// The cursor thread's period. It paces a real display between frames, so it
// waits on the wall clock: a fake clock's Sleep would move game time.
constexpr std::chrono::milliseconds kCursorPeriod{10};

}  // namespace

void GlimAppBase::Shutdown()
{
    // Only the main thread shuts down; others ask, and the next timing step
    // of the main thread does it.
    if (m_iMainThreadId != std::thread::id() && std::this_thread::get_id() != m_iMainThreadId) {
        m_bShutdownRequested = true;
        return;
    }
    if (m_bShutdown)
        return;

    m_bBreakLoop = true;
    m_bShutdown = true;
    ShuttingDown();
    if (m_bPlayingDemo) {
        SetMusicVolume(m_dDemoSavedMusicVolume);
        SetSfxVolume(m_dDemoSavedSfxVolume);
    }

    JoinCursorThread();

    if (!m_bIsWindowedNow && m_pDDInterface && m_pDDInterface->m_pDD)
        (void)m_pDDInterface->m_pDD->RestoreDisplayMode();
    if (m_pMainWindow)
        m_pMainWindow->Show(Platform::SW_HIDE);

    if (m_bRegistryRead)
        WriteRegistrySettings();
}

void GlimAppBase::HideApp()
{
    SetMusicVolume(0.0);
    if (m_pMainWindow)
        m_pMainWindow->Show(Platform::SW_HIDE);
    m_bHidden = true;
    UpdateCursor();
}

void GlimAppBase::StartLoadingThread()
{
    if (m_bLoadingThreadStarted)
        return;
    m_bYieldToLoadingThread = true;
    m_bLoadingThreadStarted = true;
    m_LoadingThread = std::thread(&GlimAppBase::LoadingThreadMain, this);
}

void GlimAppBase::WaitForLoadingThread()
{
    if (m_LoadingThread.joinable() && m_LoadingThread.get_id() != std::this_thread::get_id())
        m_LoadingThread.join();
}

void GlimAppBase::LoadingThreadMain()
{
    LoadingThreadBody();
    DebugPrintf("Resource Loading Time: %d\r\n", static_cast<int>(Platform::TickCount() - m_iLoadStartTick));
    m_bLoadingThreadDone = true;
}

void GlimAppBase::StartCursorThread()
{
    m_CursorThread = std::thread(&GlimAppBase::CursorThreadBody, this);
}

void GlimAppBase::JoinCursorThread()
{
    if (!m_CursorThread.joinable())
        return;
    {
        // Taken so the wake cannot fall between the thread's test and its wait.
        std::lock_guard lock(m_CursorWakeMutex);
    }
    m_CursorWake.notify_all();
    m_CursorThread.join();
}

void GlimAppBase::CursorThreadBody()
{
    // The display exists from Init until the destructor, which runs after
    // this thread was joined.
    DDInterface* display = m_pDDInterface.get();
    while (!m_bShutdown) {
        if (display != nullptr && m_iDrawCount > 0) {
            // During playback the replay sets the position.
            int x = m_iMouseX.load();
            int y = m_iMouseY.load();
            if (x != display->m_iCursorDrawnX || y != display->m_iCursorDrawnY) {
                // A late frame (more than a refresh period plus 5 ms): the
                // display draws the cursor now; otherwise the next present does.
                uint32_t period = static_cast<uint32_t>(display->m_iFrameMillis.load());
                if (Platform::TickCount() - m_iNextDrawTime > period + 5) {
                    display->SetCursorPos(x, y);
                } else {
                    display->m_iCursorX = x;
                    display->m_iCursorY = y;
                }
            }
        }
        std::unique_lock lock(m_CursorWakeMutex);
        m_CursorWake.wait_for(lock, kCursorPeriod, [this] { return m_bShutdown.load(); });
    }
    m_bCursorThreadRunning = false;
}

}  // namespace Glim
