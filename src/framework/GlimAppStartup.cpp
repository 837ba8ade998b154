// Start-up: Init prepares the process, the platform services, the single
// instance and the main window with its display; Start shows the window,
// starts the framework threads and runs the main loop until shutdown.
//
// Nothing here ends the process: a fatal condition shows its message and
// leaves an exit code (GetExitCode) that Init returns to the entry point.

#include <cmath>
#include <cstdlib>

#include "framework/GlimAppBase.h"
#include "framework/Random.h"
#include "framework/SoundServices.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDInterface.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/files/Folders.h"
#include "platform/system/GameClock.h"
#include "platform/system/ProcessEnd.h"
#include "platform/system/Random.h"
#include "platform/system/SingleInstance.h"
#include "platform/window/Window.h"
#include "storage/Common.h"
#include "storage/PakInterface.h"
#include "storage/TextConversion.h"

namespace Glim {

using namespace Platform;

namespace {

// Typed text arrives as UTF-8; the widgets take bytes of the interface
// language's code page, except in the languages whose texts are UTF-8.
std::string TypedTextToLanguageBytes(std::string_view utf8)
{
    int language = hxGetLanguage();
    if (hxIsWideLanguage(language))
        return std::string(utf8);
    return hxWideToCodePage(hxUtf8ToWide(utf8), language);
}

}  // namespace

int WideLogicalWidth(const WideScreenChoice& choice)
{
    if (choice.m_iWidth != 1024 || choice.m_iHeight != 768 || choice.m_bForce4x3)
        return choice.m_iWidth;
    if (choice.m_bForce16x10)
        return 1280;
    if (choice.m_bForce16x9)
        return 1360;
    if (choice.m_iScreenWidth <= 0 || choice.m_iScreenHeight <= 0)
        return choice.m_iWidth;
    // The width a 768-line screen of the desktop's shape would have.
    float width = 768.0f / static_cast<float>(choice.m_iScreenHeight) * static_cast<float>(choice.m_iScreenWidth);
    if (std::fabs(width - 1280.0f) <= 60.0f || std::fabs(width - 1360.0f) <= 60.0f)
        return 1280;
    return choice.m_iWidth;
}

std::unique_ptr<WindowSystem> GlimAppBase::CreateWindowSystem()
{
    return WindowSystem::CreateSdl();
}

std::unique_ptr<DisplayDriver> GlimAppBase::CreateDisplayDriver()
{
    return DisplayDriver::CreateSdl();
}

std::optional<int> GlimAppBase::Init()
{
    // There is no crash reporter on this platform to hand the folder to; the
    // folder holds the recordings, screenshots and dumps instead.
    std::string dataFolder;
    GetDataFolder(&dataFolder);

    m_iMainThreadId = std::this_thread::get_id();
    if (m_bShutdown)
        return m_FatalExitCode;

    // The window system and the display driver stand where the DirectX
    // libraries were checked; without them no window can be made.
    if (!m_pWindowSystem)
        m_pWindowSystem = CreateWindowSystem();
    if (!m_pDisplayDriver && m_pWindowSystem)
        m_pDisplayDriver = CreateDisplayDriver();
    if (!m_pWindowSystem || !m_pDisplayDriver) {
        FatalErrorBox(GetLocalizedString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                      DDInterface::ResultToString(RESULT_DD_CREATE_FAIL) + " " + "no video device");
        EndProgram(kExitNoDisplay);
        return m_FatalExitCode;
    }
    m_pWindowSystem->SetTextInputConverter(&TypedTextToLanguageBytes);

    PreInit();
    ReadRegistrySettings();

    // The framework's data folder: the application's own when it names one,
    // else <data home>/<subfolder>/<product>/.
    std::string folder = dataFolder;
    if (folder.empty()) {
        folder = RemoveTrailingSlash(Platform::GetDataHomeFolder()) + "/";
        if (!m_sDataSubfolder.empty())
            folder += m_sDataSubfolder + "/";
        folder += m_sProductName + "/";
    }
    SetAppDataFolder(folder);
    if (!IsAbsoluteCommandLinePath(m_sDemoFileName))
        m_sDemoFileName = GetAppDataFolder() + m_sDemoFileName;

    if (!m_bCommandLineHandled)
        SplitCommandLine();
    if (m_bInvalidCommandLine)
        return kExitInvalidCommandLine;
    ChooseNumberedDemoFile();

    const int askedWidth = m_iWidth;
    if (m_bAutoWidescreen)
        ChooseWideLogicalWidth();
    if (m_bScreenSaverMode)
        m_bSingleInstance = false;

    // The file store resolves every name against the program folder, so the
    // working folder is left as it is; KeepWorkingDirectory is still asked
    // for subclasses that rely on the call.
    (void)KeepWorkingDirectory(m_sAppDir);

    if (PakInterface* pak = PakInterface::GetShared())
        (void)pak->MountPackFile("main.pak");  // a missing pack changes nothing

    m_iNotifyMessage = m_pWindowSystem->RegisterWindowMessage("Notify" + m_sProductName);

    // The start tick is the application's random seed; recordings keep it.
    m_iStartTick = TickCount();
    RandomSeed(m_iStartTick);
    if (m_bPlayingDemo) {
        std::string error;
        // The recorded run's logical size, not this screen's choice.
        if (!LoadDemoFile(&error) || !TakeDemoGameSize(askedWidth, &error)) {
            m_bPlayingDemo = false;
            FatalErrorBox(error);
            EndProgram(0);
            return m_FatalExitCode;
        }
        // The sound toggle and shutdown give back the volumes in force now.
        m_dDemoSavedMusicVolume = m_dMusicVolume;
        m_dDemoSavedSfxVolume = m_dSfxVolume;
    }
    // The game's own random numbers follow the seed a recording keeps too.
    Platform::SeedRandom(m_iStartTick);
    // A recorded or replayed run keeps its time in updates.
    if (m_bRecordingDemo || m_bPlayingDemo) {
        hxGameClock::SetStepped(true);
        m_bSteppedClock = true;
    }

    PrepareWindowIcon();
    InitBeforeWindow();
    // The application found it cannot run (its data is missing): no window.
    if (m_bShutdown)
        return m_FatalExitCode;

    // Claimed only now: a start the checks above refuse leaves no lock in
    // the data folder, which is where it lies without a runtime folder.
    if (m_bSingleInstance) {
        // The lock and socket go to the runtime folder, else into the
        // application's own data folder, never loose at the data home's top.
        std::string lockFolder = Platform::GetRuntimeFolder();
        if (lockFolder.empty())
            lockFolder = GetAppDataFolder();
        // The callback runs on the instance's listening thread; the window
        // lock keeps the window from being replaced under it.
        m_pSingleInstance = SingleInstance::Acquire(m_sProductName, [this] {
            std::lock_guard windowLock(GetWindowLock());
            if (m_pMainWindow && m_iNotifyMessage != 0)
                (void)m_pMainWindow->PostMessage(m_iNotifyMessage, 0, 0);
        }, lockFolder);
        if (m_pSingleInstance && !m_pSingleInstance->IsFirst()) {
            NotifyFirstInstance();
            if (m_FatalExitCode)
                return m_FatalExitCode;
        }
    }

    Rect screen{0, 0, m_iWidth, m_iHeight};
    m_pWidgetManager->SetMouseRects(screen, screen);

    // An end signal during the start: no window or display is made, and the
    // program ends with exit code 0, as on a close (before the main loop
    // nothing is open that a close would save).
    if (IsEndRequested()) {
        EndProgram(0);
        return m_FatalExitCode;
    }
    CreateMainWindow();
    if (m_FatalExitCode)
        return m_FatalExitCode;
    ReadDemoDisplayRecord();
    if (m_FatalExitCode)
        return m_FatalExitCode;

    if (m_pMainWindow)
        m_pMainWindow->BringToForeground();
    GetSoundServices().Restart(m_hWnd);
    SetSfxVolumeAgain(m_dSfxVolume);
    SetMusicVolume(m_dMusicVolume);

    if (m_bScreenSaverMode) {
        m_iCursorKind = 11;
        UpdateCursor();
    }

    InitFinished();
    m_bInitialized = true;
    return std::nullopt;
}

void GlimAppBase::NotifyFirstInstance()
{
    if (!m_bSingleInstance)
        return;
    if (m_iNotifyMessage != 0 && m_pSingleInstance)
        (void)m_pSingleInstance->NotifyFirstInstance();
    EndProgram(kExitSecondInstance);
}

void GlimAppBase::ChooseWideLogicalWidth()
{
    Size screen = m_pWindowSystem ? m_pWindowSystem->GetDesktopSize() : Size{};
    m_iWidth = WideLogicalWidth(
        {m_iWidth, m_iHeight, m_bForce4x3, m_bForce16x9, m_bForce16x10, screen.width, screen.height});
}

void GlimAppBase::EndProgram(int exitCode)
{
    if (!m_FatalExitCode)
        m_FatalExitCode = exitCode;
    // A changed desktop mode is put back before anything else.
    if (!m_bIsWindowedNow && m_pDDInterface && m_pDDInterface->m_pDD)
        (void)m_pDDInterface->m_pDD->RestoreDisplayMode();
    m_bBreakLoop = true;
    m_bShutdown = true;
}

void GlimAppBase::Start()
{
    if (m_bShutdown)
        return;

    if (!m_bCursorThreadRunning) {
        m_bCursorThreadRunning = true;
        StartCursorThread();
    }
    if (m_bUseLoadingThread)
        StartLoadingThread();

    ShowMainWindow();

    uint32_t startTime = TickCount();
    m_bInMainLoop = true;
    m_iLastInputTime = startTime;
    m_iLastTimerTick = startTime;

    MainLoop();
    ProcessDeferredDeletes();
    m_bInMainLoop = false;

    WaitForLoadingThread();
    if (m_FatalExitCode)
        return;  // the program ends as after exit(): no statistics, no settings written

    DebugPrintf("Seconds       = %g\r\n", (TickCount() - startTime) * 0.001);
    DebugPrintf("Sleep Count   = %d\r\n", m_iSleepCount);
    DebugPrintf("Update Count  = %d\r\n", m_iUpdateCount);
    DebugPrintf("Draw Count    = %d\r\n", m_iDrawCount.load());
    DebugPrintf("Draw Time     = %d\r\n", m_iDrawTime);
    DebugPrintf("Screen Blt    = %d\r\n", m_iScreenBltTime);
    if (m_iDrawTime + m_iScreenBltTime > 0)
        DebugPrintf("Avg FPS       = %d\r\n", m_iDrawCount * 1000 / (m_iDrawTime + m_iScreenBltTime));

    LoopEnded();
    WriteRegistrySettings();
}

}  // namespace Glim
