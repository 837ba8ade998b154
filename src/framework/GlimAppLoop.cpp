// The main loop: message pumping with one queued input message per turn,
// fixed-period updates with a bounded catch-up, draws and presents, and the
// deferred deletions. Main thread only; every time read goes through the
// platform clock (milliseconds of TickCount).

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "framework/GlimAppBase.h"
#include "framework/DemoFile.h"
#include "framework/SoundServices.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/DirtyRegion.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "platform/window/ScreenSaver.h"
#include "platform/window/Window.h"

namespace Glim {

namespace {

// The most real time the updates may owe: a longer stall is dropped.
constexpr double kMaxAccumulatedMs = 200.0;
// Under pacing each catch-up subtracts this much more (single-precision 0.2).
constexpr double kPacingSlackMs = static_cast<double>(0.2f);
// Updates running this fast (per check interval) count as faster than real time.
constexpr uint32_t kSpeedCheckMs = 800;
// While loading, the main thread never sleeps longer than this per step.
constexpr int kMaxLoadingYieldMs = 250;
// A recorder marks loading done at its first update after its loading
// thread ended; a stream that still has not, this many updates (30 s of the
// run) after ours ended, is no recording.
constexpr int kDemoLoadingWaitUpdates = 3000;
// The screen-saver idle check runs at most this often, and reads the
// system's settings again after this long.
constexpr uint32_t kIdleCheckMs = 1000;
constexpr uint32_t kScreenSaverReadMs = 10000;
// The loop counts as idle this much before the system's saver would start,
// and never sooner than after the least limit.
constexpr int64_t kIdleLeadSeconds = 2;
constexpr int64_t kLeastIdleLimitSeconds = 1;

}  // namespace

void GlimAppBase::MainLoop()
{
    while (!m_bShutdown) {
        m_bBreakLoop = false;
        IterateUntilUpdate();
    }
}

bool GlimAppBase::IterateUntilUpdate()
{
    for (;;) {
        bool updated = false;
        if (!LoopIteration(&updated))
            return false;
        if (updated)
            return true;
    }
}

bool GlimAppBase::LoopIteration(bool* updated)
{
    *updated = false;
    if (m_bBreakLoop)
        return false;
    if (m_iLoopState == 3)
        m_iLoopState = 0;

    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_iLoopDepth);

    if (m_iLoopState == 0) {
        if (!m_bShutdown)
            PumpWindowMessages();
        if (m_bPlayingDemo) {
            ProcessDemoEvents();
            if (m_iPendingDemoDialog != 0 && !m_bShutdown)
                ShowPendingDemoDialog();
        }
        if (!ProcessQueuedInput())
            m_iLoopState = 1;
        return true;
    }

    switch (m_iStepMode) {
    case 2:
        Platform::SleepMilliseconds(static_cast<uint32_t>(m_iUpdatePeriod));
        m_iLoopState = 3;
        return true;
    case 1:
        m_iStepMode = 2;
        UpdateStep();
        UpdateFraction(1.0f);
        DrawFrame();
        return true;
    default: {
        int updateCount = m_iUpdateCount;
        RunTimingStep(true);
        *updated = updateCount != m_iUpdateCount;
        return true;
    }
    }
}

bool GlimAppBase::RunTimingStep(bool allowSleep)
{
    if (m_bShutdownRequested)
        Shutdown();

    bool pacing = !m_bPlayingDemo && m_bVSyncPacing && !m_bLastDrawSkipped && !m_bVSyncPacingBroken &&
                  (!m_bIsWindowedNow || (m_bWaitForVSync && !m_bSoftVSyncWindowed));

    double step;
    double weight;
    if (m_bVSyncPacing) {
        step = 1000.0 / m_iRefreshRate / m_fUpdateMultiplier;
        weight = static_cast<float>(1000.0 / (m_iRefreshRate * m_iUpdatePeriod));
    } else {
        step = m_iUpdatePeriod / m_fUpdateMultiplier;
        weight = 1.0;
    }

    // Both end the turn back at the message pump: the playback keys and a
    // close reach the program between the frames drawn while running ahead,
    // and while paused.
    if (m_bPlayingDemo && (m_iUpdateCount < m_iDemoJumpTarget || m_bDemoFastForward) && RunDemoAhead(weight)) {
        m_iLoopState = 3;
        return true;
    }

    if (m_bDemoPaused || !(m_fUpdateMultiplier > 0)) {
        ProcessDeferredDeletes();
        m_iLoopState = 3;
        if (!allowSleep)
            return false;
        Platform::SleepMilliseconds(static_cast<uint32_t>(m_iUpdatePeriod));
        return true;
    }

    uint32_t stepStart = Platform::TickCount();
    if (!pacing)
        AccumulateElapsedTime();

    bool drawBranch = false;
    if (m_iLoopState == 1) {
        ++m_iUpdatesSinceDraw;
        if (m_iUpdatesSinceDraw >= static_cast<int>(std::ceil(m_fUpdateMultiplier * 10)) && m_bLoaded) {
            drawBranch = true;
        } else {
            bool due = pacing ? (!m_bHasPendingDraw || m_dTimeAccumulator >= std::trunc(0.75 * step))
                              : m_dTimeAccumulator >= step;
            if (!due) {
                drawBranch = true;
            } else {
                RunSpeedCheck(stepStart);
                if (UpdateStep())
                    m_iLoopState = 2;
                else if (m_bPlayingDemo || m_bScreenSaverIdle)
                    // A playback waiting for its loading or at the end of
                    // its events, and a loop idle under the screen saver,
                    // let the step pass, so the loop sleeps instead of
                    // spinning.
                    m_dTimeAccumulator = std::max(0.0, m_dTimeAccumulator - step);
                m_bHasPendingDraw = true;
            }
        }
    } else if (m_iLoopState == 2) {
        m_iLoopState = 3;
        m_dUpdateFraction += weight - 1.0;
        ProcessDeferredDeletes();
        while (m_dUpdateFraction >= 1.0) {
            ProcessDemoEvents();
            ++m_iUpdatesSinceDraw;
            if (!UpdateStep())
                break;
            ProcessDeferredDeletes();
            m_dUpdateFraction -= 1.0;
        }
        UpdateFraction(static_cast<float>(weight));
        ProcessDeferredDeletes();
        m_dTimeAccumulator -= step;
        if (pacing)
            m_dTimeAccumulator = std::max(0.0, m_dTimeAccumulator - kPacingSlackMs);
    } else {
        drawBranch = true;
    }

    int slept = 0;
    if (drawBranch) {
        m_iLoopState = 3;
        m_iUpdatesSinceDraw = 0;
        // A frame due before the display's next refresh waits for it, and
        // the loop sleeps to the refresh or to the next update, whichever
        // comes first; updates that are owed are never held back by it.
        int untilUpdate = static_cast<int>(std::ceil(step - m_dTimeAccumulator));
        int untilRefresh = m_bHasPendingDraw && untilUpdate >= 1 ? RefreshWaitMs(pacing) : 0;
        if (m_bHasPendingDraw && untilRefresh == 0) {
            DrawFrame();
        } else {
            int sleepMs = m_bHasPendingDraw ? std::min(untilRefresh, untilUpdate)
                                            : static_cast<int>(step - m_dTimeAccumulator);
            if (sleepMs >= 1) {
                if (!allowSleep)
                    return false;
                Platform::SleepMilliseconds(static_cast<uint32_t>(sleepMs));
                slept = sleepMs;
                ++m_iSleepCount;
            }
        }
    }

    // While loading, give the loading thread about twice the time this step
    // worked.
    if (m_bYieldToLoadingThread) {
        int worked = static_cast<int>(Platform::TickCount() - static_cast<uint32_t>(slept) - stepStart);
        int yieldMs = std::min(2 * worked - slept, kMaxLoadingYieldMs);
        if (yieldMs > 0) {
            if (!allowSleep)
                return false;
            Platform::SleepMilliseconds(static_cast<uint32_t>(yieldMs));
        }
    }

    ProcessDeferredDeletes();
    return true;
}

int GlimAppBase::RefreshWaitMs(bool pacing) const
{
    // Playback runs as its recording did; pacing keeps its own rule (the
    // speed check ends it when the display does not wait).
    if (m_bPlayingDemo || pacing || m_iRefreshRate <= 0)
        return 0;
    // Full-screen flips follow the refresh, and so do a window's presents
    // when they are spaced in software; the display returns from either at
    // once (a virtual display, a driver without vertical sync), so the loop
    // keeps the spacing itself. A window that waits for the vertical blank
    // in its present, or one without sync, is not held here.
    bool followsRefresh = m_bIsWindowedNow ? m_bWaitForVSync && m_bSoftVSyncWindowed : m_bUsePageFlipping;
    if (!followsRefresh)
        return 0;
    uint32_t period = static_cast<uint32_t>(1000 / m_iRefreshRate);
    uint32_t sinceLast = Platform::TickCount() - m_iLastPresentTime;
    return sinceLast < period ? static_cast<int>(period - sinceLast) : 0;
}

void GlimAppBase::RunSpeedCheck(uint32_t stepStart)
{
    if (m_bPlayingDemo || m_fUpdateMultiplier != 1.0)
        return;
    if (++m_iSpeedCheckUpdates < (m_iUpdatePeriod + 999) / m_iUpdatePeriod)
        return;
    if (stepStart - m_iSpeedCheckTime <= kSpeedCheckMs) {
        // Faster than real time three checks in a row: pacing cannot work.
        if (++m_iSpeedCheckRuns >= 3)
            m_bVSyncPacingBroken = true;
    } else {
        m_iSpeedCheckRuns = 0;
    }
    m_iSpeedCheckTime = stepStart;
    m_iSpeedCheckUpdates = 0;
}

void GlimAppBase::AccumulateElapsedTime()
{
    uint32_t now = Platform::TickCount();
    if (!m_bTimingStarted) {
        m_bTimingStarted = true;
        m_iLastTimingTime = now;
        return;
    }
    m_dTimeAccumulator = std::min(m_dTimeAccumulator + static_cast<double>(now - m_iLastTimingTime),
                                  kMaxAccumulatedMs);
    m_iLastTimingTime = now;
}

void GlimAppBase::ResetTiming()
{
    m_iLastTimingTime = Platform::TickCount();
    m_bTimingStarted = true;
    m_dTimeAccumulator = 0;
}

bool GlimAppBase::UpdateStep()
{
    if (m_bScreenSaverIdle)
        return false;
    if (m_bPlayingDemo) {
        // Loading finishes at the recorded update, and no update runs while
        // events of the current one wait.
        if (m_bLoadingThreadDone && !m_bLoaded && m_bDemoLoadingDone) {
            m_bLoaded = true;
            m_bYieldToLoadingThread = false;
            LoadingFinished();
        }
        if (m_bLoaded != m_bDemoLoadingDone || m_iUpdateCount == m_iDemoEventUpdate)
            return false;
        if (m_bLoadingThreadDone && !m_bDemoLoadingDone &&
            ++m_iDemoUpdatesAwaitingLoading > kDemoLoadingWaitUpdates) {
            DemoFileInvalid();
            return false;
        }
    } else if (m_bLoadingThreadDone && !m_bLoaded) {
        m_bLoaded = true;
        m_bYieldToLoadingThread = false;
        LoadingFinished();
        if (m_bRecordingDemo)
            WriteDemoCommand(kDemoLoadingDone);
    }
    UpdateFrame();
    return true;
}

void GlimAppBase::UpdateFrame()
{
    ++m_iUpdateCount;
    if (m_bSteppedClock)
        hxGameClock::Step(m_iUpdatePeriod / 1000.0);
    if (!m_bMinimized && m_pWidgetManager->UpdateTick())
        ++m_iDirtyUpdateCount;
    m_pMusicPlayer->Update();
    m_pAmbientPlayer->Update();
    PurgeSharedImages();
}

void GlimAppBase::UpdateFraction(float updates)
{
    UpdateFractionHook();
    if (m_bVSyncPacing && !m_bMinimized)
        m_pWidgetManager->UpdateTickFraction(updates);
}

bool GlimAppBase::DrawFrame()
{
    auto skip = [this] {
        m_bHasPendingDraw = false;
        m_bLastDrawSkipped = true;
        return false;
    };

    if (m_bDisplayLost) {
        Present(nullptr);  // tries to recover
        return skip();
    }

    uint32_t drawStart = Platform::TickCount();
    if (drawStart - m_iLastIdleCheckTime > kIdleCheckMs) {
        m_iLastIdleCheckTime = drawStart;
        CheckScreenSaverIdle();
    }
    if (m_bScreenSaverIdle)
        return skip();

    if (m_bShowDiagnosticOverlay) {
        RefreshDiagnosticOverlay();
        // Drawn over the frame each time: the tree first, where it goes.
        const DirtyRegion overlay = DiagnosticOverlayRegion();
        for (const Rect& rect : overlay.Rects())
            m_pWidgetManager->AddDirtyRect(rect);
    }
    // Frames drawn into a flipped back buffer find the frame before the last
    // one there: what the last frame changed is drawn again too.
    if (m_pDDInterface && m_pDDInterface->DrawsIntoFlippedBuffer()) {
        for (const Rect& rect : m_LastPresented.Rects())
            m_pWidgetManager->AddDirtyRect(rect);
    }
    m_bDrawing = true;
    bool drawn = m_pWidgetManager->DrawDirtyWidgets();
    m_bDrawing = false;
    // With nothing changed a frame is still shown once a second.
    if (!drawn && drawStart - m_iLastPresentTime < 1000 && !m_bForcePresent)
        return skip();
    if (static_cast<int32_t>(drawStart - m_iNextDrawTime) < 0)
        return skip();

    ++m_iDrawCount;
    m_bLastDrawSkipped = false;
    m_iDrawTime += static_cast<int>(Platform::TickCount() - drawStart);
    if (m_bShowDiagnosticOverlay)
        DrawDiagnosticOverlay();

    // In a window, presents are spaced by one refresh period.
    if (m_bWaitForVSync && m_bIsWindowedNow && m_bSoftVSyncWindowed && m_iRefreshRate > 0) {
        uint32_t period = static_cast<uint32_t>(1000 / m_iRefreshRate);
        uint32_t sinceLast = Platform::TickCount() - m_iLastPresentTime;
        if (sinceLast < period)
            Platform::SleepMilliseconds(period - sinceLast);
    }

    uint32_t presentStart = Platform::TickCount();
    m_iLastPresentTime = presentStart;
    // Only what was drawn is shown; a frame forced out shows everything.
    DirtyRegion shown = m_pWidgetManager->GetDrawnRegion();
    m_iDrawnPixels += shown.Area();
    if (m_bShowDiagnosticOverlay)
        shown.Add(DiagnosticOverlayRegion());
    m_LastPresented = shown;
    Present(m_bForcePresent ? nullptr : &shown);
    AccumulateElapsedTime();
    uint32_t now = Platform::TickCount();
    m_iScreenBltTime += static_cast<int>(now - presentStart);

    // While loading, frames are throttled so the loading thread gets the time.
    if (m_bLoadingThreadStarted && !m_bLoadingThreadDone) {
        uint32_t duration = now - drawStart;
        uint32_t next = m_iNextDrawTime + std::max<uint32_t>(duration, 15) + 35;
        m_iNextDrawTime = static_cast<int32_t>(next - now) < 0 ? now : next;
    } else {
        m_iNextDrawTime = now;
    }

    m_bHasPendingDraw = false;
    m_bForcePresent = false;
    return true;
}

void GlimAppBase::Present(const DirtyRegion* dirty)
{
    if (!m_bActive)
        Platform::SleepMilliseconds(100);
    if (m_bDrawing || m_bShutdown || m_bScreenSaverIdle || !m_pDDInterface)
        return;

    if (m_pDDInterface->Redraw(dirty)) {
        m_bDisplayLost = false;
        m_iLastRecoveryTime = 0;
        ++m_iPresentCount;
        return;
    }

    m_bDisplayLost = true;
    bool minimized = m_bMinimized || (m_pMainWindow && m_pMainWindow->IsMinimized());
    bool mayRecover = !minimized &&
                      (m_bActive || (Platform::TickCount() - m_iLastRecoveryTime >= 1000 && m_bIsWindowedNow));
    if (!mayRecover) {
        ++m_iPresentCount;
        return;
    }
    RecoverDisplay();
}

void GlimAppBase::RecoverDisplay()
{
    m_iLastRecoveryTime = Platform::TickCount();
    m_pWidgetManager->SetDrawImage(nullptr);
    int result = InitDisplay();
    if (result == RESULT_INVALID_COLORDEPTH && m_bWindowed) {
        // The desktop's depth no longer suits a window: full screen, for good.
        if (m_bActive) {
            SetWindowed(false);
            m_bForceFullscreen = true;
        }
        return;
    }
    if (result == RESULT_3D_INIT_FAIL) {
        Set3DAcceleration(false, true);
        return;
    }
    if (result != RESULT_OK)
        return;  // still lost: the next draw tries again

    RestoreImagesAndAttach();
    ++m_iPresentCount;
}

void GlimAppBase::CheckScreenSaverIdle()
{
    if (!m_bIsWindowedNow || m_bScreenSaverMode || !m_pWindowSystem)
        return;
    Platform::ScreenSaver& saver = m_pWindowSystem->GetScreenSaver();
    uint32_t now = Platform::TickCount();

    if (!m_bScreenSaverRead || now - m_iScreenSaverReadTime >= kScreenSaverReadMs) {
        m_bScreenSaverRead = true;
        m_iScreenSaverReadTime = now;
        Platform::ScreenSaver::Settings settings = saver.GetSettings();
        int64_t limitSeconds = std::max<int64_t>(int64_t{settings.timeoutSeconds} - kIdleLeadSeconds,
                                                 kLeastIdleLimitSeconds);
        m_iScreenSaverIdleLimit = static_cast<uint32_t>(std::min<int64_t>(limitSeconds * 1000, INT32_MAX));
        m_bSystemScreenSaverActive = settings.active;
        if (!settings.active)
            m_bScreenSaverIdle = false;
    }

    // The system's last input covers the whole desktop; a time ahead of ours
    // counts as now.
    if (std::optional<uint32_t> lastInput = saver.GetLastInputTick())
        m_iLastInputTime = static_cast<int32_t>(*lastInput - now) > 0 ? now : *lastInput;

    if (!m_bSystemScreenSaverActive)
        return;
    uint32_t idleFor = now - m_iLastInputTime;
    if (m_bScreenSaverIdle) {
        if (!saver.IsRunning() && idleFor <= m_iScreenSaverIdleLimit) {
            m_bScreenSaverIdle = false;
            m_pWidgetManager->MarkEverythingDirty();
        }
    } else if (idleFor > m_iScreenSaverIdleLimit) {
        m_bScreenSaverIdle = true;
    }
}

void GlimAppBase::DeferDelete(std::unique_ptr<Widget> object)
{
    if (object)
        m_DeferredDeletes.push_back({m_iLoopDepth, std::move(object)});
}

void GlimAppBase::ProcessDeferredDeletes()
{
    // Objects are taken off the list first: a destructor may schedule more.
    // One pass keeps the rest in order: a scene change queues thousands, and
    // erasing them one by one would move the tail each time.
    std::vector<std::unique_ptr<Widget>> doomed;
    auto kept = m_DeferredDeletes.begin();
    for (auto it = m_DeferredDeletes.begin(); it != m_DeferredDeletes.end(); ++it) {
        if (it->m_iLoopDepth >= m_iLoopDepth) {
            doomed.push_back(std::move(it->m_pObject));
        } else {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
    }
    m_DeferredDeletes.erase(kept, m_DeferredDeletes.end());
    for (std::unique_ptr<Widget>& object : doomed)
        object.reset();  // in scheduling order
}

}  // namespace Glim
