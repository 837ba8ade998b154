#pragma once

// The application base class. Exactly one instance lives per process; the
// game's application class derives from it and overrides its hooks. It owns
// the display, the widget manager, the music and ambient players, the image
// registry, the queued input, the deferred-deletion list, the loop and timing
// state and the framework threads (cursor and loading thread).
//
// Threads: the object belongs to the main thread. The cursor thread reads
// m_bShutdown, m_iDrawCount, m_iNextDrawTime and the mouse position; the
// loading thread runs LoadingThreadBody and sets m_bLoadingThreadDone; any
// thread may call Shutdown, which on another thread only raises
// m_bShutdownRequested; the single instance's listening thread posts the
// notify message to the main window under the window lock, which guards
// m_pMainWindow against replacement. The shared flags are atomic. The
// image registry is guarded by the display lock (the DDInterface's). Both
// framework threads are joined by Shutdown / WaitForLoadingThread and at the
// latest by the destructor.
//
// Ending the program is the entry point's job: Init reports a fatal start-up
// condition as an exit code instead of ending the process, and a display that
// fails for good later ends the loop with GetExitCode() set.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/QueuedMessage.h"
#include "framework/widgets/Listeners.h"
#include "graphics/DirtyRegion.h"
#include "graphics/surface/DDInterfaceHost.h"
#include "graphics/fonts/FontData.h"
#include "graphics/memory/ImageHost.h"
#include "graphics/memory/SharedImageHandle.h"
#include "storage/Buffer.h"

namespace ImageLib {
class Image;
}  // namespace ImageLib

namespace Platform {
class DisplayDriver;
class SingleInstance;
class Window;
class WindowSystem;
struct PixelImage;
struct WindowDesc;
}  // namespace Platform

namespace Glim {

class AmbientPlayer;
class D3DTestRecording;
class DDImage;
class DDInterface;
class Dialog;
class Graphics;
class HitMask;
class ResourceManager;
class SysFont;
class Image;
class MemoryImage;
class MusicPlayer;
class Widget;
class WidgetManager;
struct Rect;

class GlimAppBase;

// The one application object; set first thing by the constructor, cleared by
// the destructor. Main thread.
extern GlimAppBase* gGlimAppBase;

// Makes the program's cursor of that name current (GlimAppBase::
// AddCursorResource), else the system cursor of that name (see
// GlimAppBase::ShowSystemCursorByName). An unknown name, or no application,
// leaves the cursor as it is; the miss is traced. Main thread.
void SetCursorByName(const std::string& name);

// An object whose deletion waits until the loop is back at the depth at which
// it was scheduled.
struct DeferredDelete {
    int m_iLoopDepth = 0;
    std::unique_ptr<Widget> m_pObject;
};

// Exit codes the entry point receives from Init (or GetExitCode after Start).
inline constexpr int kExitSecondInstance = 0;
inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitInvalidCommandLine = 2;

// The window timer that drives WM_TIMER while the main window exists.
inline constexpr uintptr_t kUpdateTimerId = 100;

// What decides the logical width of a widened screen.
struct WideScreenChoice {
    int m_iWidth = 0;  // logical size
    int m_iHeight = 0;
    bool m_bForce4x3 = false;
    bool m_bForce16x9 = false;
    bool m_bForce16x10 = false;
    int m_iScreenWidth = 0;  // the desktop
    int m_iScreenHeight = 0;
};

// Only a 1024 x 768 logical screen widens, never with -4:3: -16:10 gives
// 1280, -16:9 1360; otherwise a desktop whose shape makes a 768-line screen
// within 60 pixels of 1280 or 1360 wide gives 1280. Anything else keeps the
// width.
int WideLogicalWidth(const WideScreenChoice& choice);

// "SOFTWARE\<registry key>" without a trailing separator: the key below
// HKCU that holds the application's values.
std::string ApplicationRegistryKey(const std::string& registryKey);

// A path the command line gives counts as absolute with a drive colon as
// second character, a backslash as third, or a leading '/'.
bool IsAbsoluteCommandLinePath(std::string_view path);

class GlimAppBase : public ButtonListener,
                    public DialogListener,
                    public ImageHost,
                    public DDInterfaceHost,
                    public FontHost {
public:
    GlimAppBase();
    GlimAppBase(const GlimAppBase&) = delete;
    GlimAppBase& operator=(const GlimAppBase&) = delete;
    ~GlimAppBase() override;

    // --- Button listener (the dialog layer routes its buttons here). ---
    void ButtonDownCount(int id, int clickCount) override;
    void ButtonDown(int /*id*/) override {}
    void ButtonClicked(int /*id*/) override {}
    void ButtonHeld(int /*id*/) override {}
    void ButtonHoverEnter(int /*id*/) override {}
    void ButtonHoverLeave(int /*id*/) override {}
    void ButtonHoverMove(int /*id*/, int /*x*/, int /*y*/) override {}

    // --- Loop and update timing. ---
    // One timing step; with allowSleep false it returns false where it would
    // have slept.
    virtual bool RunTimingStep(bool allowSleep);
    virtual void UpdateFrame();
    // One update unless updates are suspended; true when it ran.
    virtual bool UpdateStep();
    virtual void UpdateFraction(float updates);
    // The application's per-frame logic, after each group of updates.
    virtual void UpdateFractionHook() = 0;
    // Draws the dirty widgets and presents; true when a frame was presented.
    virtual bool DrawFrame();
    // Shows the draw image; recovers a lost display. `dirty` is the part of
    // the draw image that changed since the last present (null: all of it,
    // as after an expose); only that is copied and shown.
    virtual void Present(const DirtyRegion* dirty);
    // Paints over a freshly drawn tree, under the widget manager's mouse
    // layer; `graphics` draws into the draw image at window coordinates.
    // Runs in every draw that drew anything.
    virtual void DrawOverWidgets(Graphics& /*graphics*/) {}
    virtual void MainLoop();
    // One turn of the loop; false only when m_bBreakLoop is set.
    virtual bool LoopIteration(bool* updated);
    // Turns the loop until an update ran (true) or the loop breaks (false).
    // Modal waits call it directly.
    virtual bool IterateUntilUpdate();
    // Takes ownership; the object is deleted once the loop is back at the
    // current depth or an outer one.
    virtual void DeferDelete(std::unique_ptr<Widget> object);
    void ProcessDeferredDeletes();
    // The last timing time becomes now and nothing is owed.
    void ResetTiming();
    // DrawFrame's once-a-second check, only in a window and outside
    // screen-saver mode: sets m_bScreenSaverIdle once the user has been idle
    // for as long as the system's saver waits (less 2 s), clears it and
    // marks the whole tree dirty when input came while the saver is not
    // running. Re-reads the saver's settings every 10 s.
    void CheckScreenSaverIdle();

    // --- Start-up and shutdown. ---
    // Prepares the process and the display. A value means the program must
    // end with that exit code (the message was shown already); 0 after an
    // end signal, which leaves the window unmade.
    [[nodiscard]] virtual std::optional<int> Init();
    // Starts the framework threads and runs the main loop until shutdown.
    virtual void Start();
    // Any thread; performed on the main thread only. Final.
    virtual void Shutdown();
    virtual void HideApp();
    void StartLoadingThread();
    // Returns once a started loading thread has finished (and is joined).
    void WaitForLoadingThread();

    // --- Command line. ---
    // The text the entry point hands over, program name first (as the system
    // gives it: a quoted program path may contain blanks).
    void SetCommandLine(std::string commandLine) { m_sCommandLine = std::move(commandLine); }
    // Builds such a text from the entry point's arguments, quoting those that
    // contain a blank.
    static std::string JoinArguments(int argc, const char* const* argv);
    virtual void SplitCommandLine();
    virtual void ParseCommandLine(std::string_view arguments);
    // Acts on one switch. The framework's own switches and the names the
    // game's entry point handles are accepted; anything else shows the
    // invalid-parameter message and makes Init report kExitInvalidCommandLine.
    // A subclass accepts its own switches and passes the rest to this one.
    virtual void HandleCommandLineParam(const std::string& name, const std::string& value);

    // --- Hooks, empty in the framework. ---
    virtual void UpdateCursor() {}
    virtual void LoadingFinished() {}
    virtual void InitFinished() {}
    virtual void ShuttingDown() {}
    virtual void LoopEnded() {}
    // The loading thread's work; runs once, on the loading thread. Start
    // waits for it; a subclass destroyed without Start having returned calls
    // WaitForLoadingThread in its own destructor, since its override must
    // not run on a half-destroyed object.
    virtual void LoadingThreadBody() {}
    // GlimAppRegistry.cpp.
    virtual void WriteRegistrySettings();
    virtual void ReadRegistrySettings();
    // The application's own checks before the window; EndProgram there
    // refuses the start before the single-instance lock is taken.
    virtual void InitBeforeWindow() {}
    virtual void PreInit() {}
    virtual void BeforeDisplayInit() {}
    virtual void AfterDisplayInit() {}
    virtual bool KeepWorkingDirectory(const std::string& /*folder*/) { return false; }
    virtual void ModalOpened() {}
    virtual void ModalClosed() {}
    virtual void AppGotFocus() {}
    virtual void AppLostFocus() {}
    virtual bool KeyDownHook(int /*key*/, bool /*ctrl*/, bool /*alt*/) { return false; }
    virtual void CloseRequested() {}
    virtual void RawMouseMessage(uint32_t /*message*/) {}
    virtual void ActivateAppHook(uintptr_t /*wParam*/) {}
    virtual bool MayRestoreWindow() { return !m_bWindowDisabled; }
    // Delivers the waiting window messages to the window procedure until
    // none is left or the application shut down. An end signal closes the
    // main window first, and nothing more is delivered once its close is
    // queued.
    virtual void PumpWindowMessages();
    virtual void GetDataFolder(std::string* folder) { folder->clear(); }

    // --- Called back by the widget manager. ---
    // True swallows the press / release. Button: 0 left, 1 right, 2 middle.
    virtual bool MouseDownHook(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) { return false; }
    virtual void MouseMoveHook(int /*x*/, int /*y*/) {}
    virtual bool MouseUpHook(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) { return false; }
    // The widget under a point: the manager's hit test with its current
    // flags; a disabled widget yields none.
    virtual Widget* GetWidgetAt(int x, int y, int* localX, int* localY);
    // Offset 0, scale 1; each matrix (16 floats) zero-filled when given.
    virtual void GetScreenTransform(float* x, float* y, float* scale, float* matrixA, float* matrixB);

    // --- Cursors and the window icon (GlimAppCursors.cpp). Main thread. ---
    // Loads the system cursor of that name and makes it current.
    virtual void SetSystemCursorByName(const std::string& name);
    // The picture every main window shows as its icon, asked once by Init;
    // none here.
    virtual std::unique_ptr<ImageLib::Image> LoadWindowIcon();
    // A cursor of the program for SetCursorByName: the image file (a name of
    // the data folders) with its hot spot in image pixels. A later entry of
    // the same name, in any letter case, replaces the earlier one.
    void AddCursorResource(const std::string& name, const std::string& imageFile, int hotSpotX, int hotSpotY);
    // Makes the program's cursor of that name current; false (the cursor
    // unchanged) when there is none or its image cannot be read.
    bool ShowCursorResource(const std::string& name);
    // Makes a system cursor current by its name: "IDC_ARROW", "IDC_HAND",
    // "IDC_IBEAM", "IDC_WAIT", "IDC_SIZEALL", "IDC_SIZENWSE", "IDC_SIZENESW",
    // "IDC_SIZEWE", "IDC_SIZENS" or "IDC_NO" in any letter case, or the
    // number of one of them ("32512" or "#32512"). False (the cursor
    // unchanged, the miss traced) for any other name. Unlike
    // SetSystemCursorByName, which the game may silence, this always acts.
    bool ShowSystemCursorByName(const std::string& name);

    // --- Messages. ---
    // Shows the error box (not in screen-saver mode). Does not end anything.
    void FatalErrorBox(const std::string& text) override;
    // A font description that cannot be used, told once a run: its sentence
    // on standard error and in one error box (FatalErrorBox's).
    void TellUnusableFont(const std::string& file, const std::string& sentence) override;

    // --- Sound volumes and muting. ---
    virtual double GetMusicVolume() { return m_dMusicVolume; }
    virtual double GetSfxVolume() { return m_dSfxVolume; }
    virtual bool IsMuted() { return m_iMuteCount > 0; }
    virtual void SetSfxVolume(double volume) { m_dSfxVolume = volume; }
    virtual void SetMusicVolume(double volume) { m_dMusicVolume = volume; }
    virtual void SetSfxVolumeAgain(double volume) { SetSfxVolume(volume); }
    virtual void Mute(bool autoMute);
    virtual void Unmute(bool autoMute);
    // 0..1: 1 once loaded; done / total of the loading thread's tasks.
    virtual double GetLoadingProgress();

    // --- Start-up details. ---
    // The platform services Init makes: the SDL2 window system and display
    // driver unless overridden (tests hand in the test backends). A null
    // window system or driver is fatal (kExitNoDisplay).
    virtual std::unique_ptr<Platform::WindowSystem> CreateWindowSystem();
    virtual std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver();
    // A second instance asks the first to come forward and ends
    // (kExitSecondInstance); only with m_bSingleInstance.
    virtual void NotifyFirstInstance();
    // For a 1024 x 768 logical screen: 1280 or 1360 by the switches or the
    // desktop's shape (see WideLogicalWidth).
    void ChooseWideLogicalWidth();
    // Set once the program must end (after its message was shown): Init
    // returns it, and a later fatal display failure ends the loop with it.
    std::optional<int> GetExitCode() const { return m_FatalExitCode; }

    // --- Main window and window procedure. ---
    // The procedure installed on the main window: answers what must be
    // answered at once and queues input. Main thread.
    Platform::LRESULT WindowProcedure(Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                      Platform::LPARAM lParam);
    // Claims Alt+Enter and Alt+R so that the system does not beep.
    virtual bool HandleSysChar(char character);
    // The notify message of a second instance (wParam 0): restore and raise.
    virtual void BringToForeground(uintptr_t wParam, intptr_t lParam);
    virtual void NonClientHitTestHook() {}
    virtual void SysCommandHook() {}
    void UpdateFocusState();
    // Shows the main window (SW_SHOW) with the keyboard focus, as Start does,
    // and takes the focus state from it: showing a window delivers no
    // WM_SIZE here, which would otherwise bring the state up to date.
    void ShowMainWindow();
    // Clears the widget manager's key table and the Ctrl and Alt flags.
    void ClearKeyStates();
    Platform::WindowSystem* GetWindowSystem() { return m_pWindowSystem.get(); }
    Platform::Window* GetMainWindow() { return m_pMainWindow.get(); }

    // --- Display modes. ---
    // Makes the main window, or turns it into the kind the mode asks for,
    // and sets the display behind it up, under the window lock. May end the
    // program (GetExitCode) when no mode works.
    virtual void CreateMainWindow();
    // The main window the mode asks for; sets the window size and
    // m_bIsWindowedNow.
    Platform::WindowDesc DescribeMainWindow();
    // One of the display's result codes (DDInterface).
    int InitDisplay();
    void StoreRefreshRate();
    void Set3DAcceleration(bool use3D, bool reinit);
    virtual void ChangeScreenMode(bool windowed, bool use3D, bool force);
    virtual void SetWindowed(bool windowed);
    virtual void ReapplyScreenMode();
    virtual void ToggleDisplayOption(bool drawToVideoMemory);
    virtual void ToggleFullScreen();
    DDInterface* GetDDInterface() { return m_pDDInterface.get(); }
    WidgetManager* GetWidgetManager() { return m_pWidgetManager.get(); }

    // --- Display host (DDInterfaceHost). ---
    DDAppSettings GetDisplaySettings() override;
    void SetVSyncPacingBroken() override { m_bVSyncPacingBroken = true; }
    ImageHost* GetImageHost() override { return this; }

    // --- Queued input. ---
    // Appends a window message with the queue's filter (a close at the tail
    // ends queuing, repeated timers and display changes collapse); a close
    // after an end signal goes before everything queued. Main thread.
    void QueueMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // An end signal not taken yet closes the main window as the user's
    // close does (which saves first); its close is the next queued message.
    // Main thread, with a main window; true when it closed it.
    bool CloseOnEndSignal();
    // Handles the oldest queued message; true when more remain.
    bool ProcessQueuedInput();
    const std::deque<QueuedMessage>& GetInputQueue() const { return m_InputQueue; }

    // --- Localised strings. ---
    std::string GetLocalizedString(const std::string& id, const std::string& defaultText) const;
    void SetLocalizedString(const std::string& id, const std::u16string& text);

    // --- Image registry (ImageHost). ---
    void RegisterImage(MemoryImage* image);
    void UnregisterImage(MemoryImage* image);
    void PurgeSharedImages();
    bool IsImageRegistered(MemoryImage* image);
    void AddImage(MemoryImage* image) override { RegisterImage(image); }
    void RemoveImage(MemoryImage* image) override { UnregisterImage(image); }
    NativeDisplay* GetDisplay() override;
    bool Is3DEnabled() override;
    void RemoveTexture(MemoryImage* image) override;
    bool ReadTexturePixels(MemoryImage* image, uint32_t* pixels) override;
    void RequestSharedImagePurge() override;

    // ---------------------------------------------------------------------
    // Fields. Names are those of the save documents and the game code.

    // Identity.
    std::string m_sProductName = "Product";
    std::string m_sTitle = "GlimApp";
    std::string m_sRegistryKey;
    std::string m_sDataSubfolder;
    std::string m_sProductVersion;
    std::string m_sAppDir;
    uint32_t m_iStartTick = 0;
    uint32_t m_iLoadStartTick = 0;

    // Size.
    int m_iWidth = 640;
    int m_iHeight = 480;
    int m_iContentWidth = -1;
    int m_iWindowWidth = 0;
    int m_iWindowHeight = 0;
    int m_iFullScreenBitDepth = 32;
    int m_iPreferredX = -1;
    int m_iPreferredY = -1;

    // Window.
    WindowHandle m_hWnd = nullptr;
    bool m_bWindowed = false;
    bool m_bIsWindowedNow = true;
    bool m_bForceFullscreen = false;
    bool m_bForceWindowed = false;
    bool m_bHasMaximizeBox = false;
    bool m_bActive = true;
    bool m_bMinimized = false;
    bool m_bWindowDisabled = false;
    bool m_bHasFocus = true;
    bool m_bMouseInWindow = false;
    bool m_bHidden = false;
    bool m_bGdiSurfaceShown = false;
    bool m_bCustomCursor = true;
    int m_iCursorKind = 0;
    bool m_bAllowMonitorPowersave = true;
    bool m_bUsePageFlipping = true;
    bool m_bTabletPC = false;
    // The platform services and the main window (m_hWnd is its handle), all
    // owned and made by Init. The window system outlives the display driver,
    // which outlives the display.
    std::unique_ptr<Platform::WindowSystem> m_pWindowSystem;
    std::unique_ptr<Platform::DisplayDriver> m_pDisplayDriver;
    std::unique_ptr<Platform::Window> m_pMainWindow;
    // The claim of the first instance; its listening thread posts the notify
    // message to the main window under the window lock.
    std::unique_ptr<Platform::SingleInstance> m_pSingleInstance;
    uint32_t m_iNotifyMessage = 0;
    // WM_SIZE's minimised state as it arrives, before the queue handles it;
    // the 3-D layer reads it.
    bool m_bImmediateMinimized = false;
    // The tick of the last WM_TIMER handled and the start of the current run
    // of them (a gap of more than 500 ms starts a new run).
    uint32_t m_iLastTimerTick = 0;
    uint32_t m_iTimerRunStart = 0;
    // The tick of the last monitor power-off request (0: none yet).
    uint32_t m_iMonitorPowerTick = 0;
    // Screen-saver mode: the filter's closing flag, move count and the
    // cursor position it counts moves from.
    bool m_bScreenSaverClosing = false;
    int m_iScreenSaverMoves = 0;
    int m_iScreenSaverCursorX = 0;
    int m_iScreenSaverCursorY = 0;

    // Subsystems (owned). m_pDDInterface is null until the first window.
    std::unique_ptr<WidgetManager> m_pWidgetManager;
    std::unique_ptr<DDInterface> m_pDDInterface;
    std::unique_ptr<MusicPlayer> m_pMusicPlayer;
    std::unique_ptr<AmbientPlayer> m_pAmbientPlayer;

    // Loop and timing.
    int m_iUpdatePeriod = 10;
    double m_fUpdateMultiplier = 1.0;
    bool m_bVSyncPacing = false;
    int m_iRefreshRate = 100;
    bool m_bVSyncPacingBroken = false;
    bool m_bWaitForVSync = false;
    bool m_bSoftVSyncWindowed = true;
    int m_iLoopState = 0;  // 0 pump messages, 1 update, 2 catch-up, 3 step done
    int m_iLoopDepth = 0;
    double m_dTimeAccumulator = 0;
    uint32_t m_iLastTimingTime = 0;
    bool m_bTimingStarted = false;  // m_iLastTimingTime holds a reading
    double m_dUpdateFraction = 0;
    int m_iUpdatesSinceDraw = 0;
    bool m_bHasPendingDraw = true;
    bool m_bLastDrawSkipped = false;
    std::atomic<uint32_t> m_iNextDrawTime{0};  // read by the cursor thread
    uint32_t m_iLastPresentTime = 0;
    bool m_bForcePresent = false;
    DirtyRegion m_LastPresented;  // what the last frame showed again
    bool m_bDrawing = false;
    int m_iStepMode = 0;  // 0 run, 1 step one frame, 2 halted
    bool m_bInMainLoop = false;
    // Updates and presents stop while the system screen saver would run.
    bool m_bScreenSaverIdle = false;
    bool m_bDisplayLost = false;
    uint32_t m_iLastRecoveryTime = 0;
    uint32_t m_iLastIdleCheckTime = 0;
    uint32_t m_iLastInputTime = 0;
    // The system saver's settings as last read (m_iScreenSaverReadTime, when
    // m_bScreenSaverRead): whether it is active and the idle time, in
    // milliseconds, after which the loop counts as idle.
    bool m_bScreenSaverRead = false;
    uint32_t m_iScreenSaverReadTime = 0;
    bool m_bSystemScreenSaverActive = false;
    uint32_t m_iScreenSaverIdleLimit = 0;
    int m_iSpeedCheckUpdates = 0;
    uint32_t m_iSpeedCheckTime = 0;
    int m_iSpeedCheckRuns = 0;
    // Statistics.
    int m_iUpdateCount = 0;
    std::atomic<int> m_iDrawCount{0};  // read by the cursor thread
    int m_iSleepCount = 0;
    int m_iDrawTime = 0;
    int m_iScreenBltTime = 0;
    int m_iPresentCount = 0;
    int m_iDirtyUpdateCount = 0;
    int64_t m_iDrawnPixels = 0;  // draw-image pixels drawn again, over every frame shown

    // Threads and state. Atomic where another thread reads or writes.
    bool m_bUseLoadingThread = true;
    std::atomic<bool> m_bLoadingThreadStarted{false};
    std::atomic<bool> m_bLoadingThreadDone{false};
    std::atomic<bool> m_bLoaded{false};
    bool m_bYieldToLoadingThread = false;
    std::atomic<bool> m_bCursorThreadRunning{false};
    std::thread::id m_iMainThreadId;  // default (none) until Init
    std::atomic<bool> m_bShutdown{false};
    std::atomic<bool> m_bShutdownRequested{false};
    bool m_bBreakLoop = false;
    bool m_bInitialized = false;
    bool m_bRegistryRead = false;
    std::atomic<int> m_iLoadingTotal{0};
    std::atomic<int> m_iLoadingDone{0};
    // The mouse position in the main window's client coordinates, for the
    // cursor thread; playback sets it to the replayed position.
    std::atomic<int> m_iMouseX{0};
    std::atomic<int> m_iMouseY{0};

    // Sound.
    double m_dMusicVolume = 0.85;
    double m_dSfxVolume = 0.85;
    int m_iMuteCount = 0;
    int m_iAutoMuteCount = 0;
    bool m_bMuteOnLostFocus = true;

    // Display options.
    bool m_bDrawToVideoMemory = false;
    // The screen format the images' native copies were made in; none while
    // unknown (no display yet, or one that failed to set up).
    struct ScreenFormat {
        int32_t bitsPerPixel;
        uint32_t redMask;
        uint32_t greenMask;
        uint32_t blueMask;
        friend bool operator==(const ScreenFormat&, const ScreenFormat&) = default;
    };
    std::optional<ScreenFormat> m_NativeCopiesFormat;
    bool m_b3DChanged = false;
    bool m_bForce3D = false;
    bool m_bTest3D = false;
    int m_iMinVidMemory3D = 6;
    int m_iRecVidMemory3D = 14;
    bool m_bFullScreenDesktopAspect = false;
    bool m_bAutoWidescreen = false;
    bool m_bForce4x3 = false;
    bool m_bForce16x9 = false;
    bool m_bForce16x10 = false;
    bool m_bScreenSaverMode = false;
    bool m_bSingleInstance = true;

    // Images. The set is guarded by the display lock (or m_ImageLock before
    // there is a display).
    std::set<MemoryImage*> m_ImageSet;
    bool m_bPurgeSharedImages = false;
    uint8_t m_aClampTable[512] = {};

    // The program's cursors by upper-case name, and the window icon (none
    // until Init asked LoadWindowIcon for one).
    struct CursorResource {
        std::string m_sImageFile;
        int m_iHotSpotX = 0;
        int m_iHotSpotY = 0;
        // Read on first use.
        std::shared_ptr<const Platform::PixelImage> m_pImage;
    };
    std::map<std::string, CursorResource> m_CursorResources;
    std::unique_ptr<Platform::PixelImage> m_pWindowIcon;

    // Input.
    bool m_bAllowExtendedChars = true;
    // The modifiers the user holds, from the key messages as they come;
    // during playback the widget manager's key table follows the recording.
    bool m_bCtrlDown = false;
    bool m_bAltDown = false;
    bool m_bShiftDown = false;
    std::deque<QueuedMessage> m_InputQueue;
    std::vector<DeferredDelete> m_DeferredDeletes;

    // Texts.
    std::map<std::string, std::u16string> m_LocalizedStrings;
    // Store names (upper case) of the font descriptions told unusable.
    std::set<std::string> m_UnusableFontsTold;

    // Recorded input: see the recording block below.
    std::string m_sDemoFileName = "glimapp.dmo";
    int m_iDemoNumberCount = 0;  // -recnum: numbered recordings kept
    int m_iDemoPlayNumber = 0;   // -playnum: 1 the newest
    bool m_bPlayingDemo = false;
    bool m_bRecordingDemo = false;
    // This application switched the game clock to count updates (a
    // recorded or replayed run).
    bool m_bSteppedClock = false;
    bool m_bDemoPaused = false;
    bool m_bDemoClosed = false;

    // Web link being opened.
    bool m_bUrlPending = false;
    bool m_bExitAfterUrl = false;
    std::string m_sPendingUrl;
    uint32_t m_iUrlOpenTime = 0;

    // Command line.
    std::string m_sCommandLine;
    bool m_bCommandLineHandled = false;
    // Set by HandleCommandLineParam for a name it does not accept.
    bool m_bInvalidCommandLine = false;
    bool m_bCrashRequested = false;
    // A fatal start-up condition: Init returns this exit code.
    std::optional<int> m_FatalExitCode;

    // =====================================================================
    // Recorded input (GlimAppDemo.cpp) and the playback dialogs
    // (GlimAppDemoDialogs.cpp). Main thread.

    struct DemoMarker {
        std::string m_sName;
        int m_iUpdate = 0;
    };

    // Reads m_sDemoFileName; false with the message in *error.
    bool LoadDemoFile(std::string* error);
    // The played file's logical size becomes the game's, when the file
    // gives one this application could have had (`askedWidth`: its width
    // before the wide-screen choice); false with the message otherwise.
    bool TakeDemoGameSize(int askedWidth, std::string* error);
    // Writes the recording when recording; a file that cannot be made is
    // skipped.
    void SaveDemoFile();
    // The update delta of a new event header, with fillers for long gaps.
    void WriteDemoUpdateDelta();
    // Reads the next header; true when its event is due at this update.
    bool ReadDemoEventHeader();
    // Replays every recorded event due at the current update count.
    void ProcessDemoEvents();
    // Passes a value through the recording: recording writes it, playback
    // replaces it by the recorded bytes.
    void DemoSyncBuffer(Buffer& data);
    void DemoSyncString(std::string& text);
    void DemoSyncBool(bool& value);
    // The highest n of the files prefix + n + ".dmo"; with deleteOldest and
    // at least `keep` of them, the lowest is deleted first.
    static int FindHighestDemoNumber(const std::string& prefix, int keep, bool deleteOldest);
    // The numbered file of -recnum / -playnum (after the command line).
    void ChooseNumberedDemoFile();
    // Playback start after the display exists: the recorded display record.
    void ReadDemoDisplayRecord();
    // A typed character during playback; true when it is a playback key.
    bool HandleDemoKey(char character);
    void ToggleDemoSound();
    // A recording found damaged during playback: the error box, and the
    // program ends.
    void DemoFileInvalid();
    // The event stream ran out before the close (or the exit it replays)
    // that ends every recording this program makes: the file was cut
    // short. What it held has played; it ends as a damaged file does.
    void EndDemoStream();
    // Playback's running ahead to a jump target; true when the timing step
    // is done (it ran updates), false when no update could run and the
    // timing step goes on as usual. `weight`: the timing step's update
    // weight.
    bool RunDemoAhead(double weight);
    // Recorders: a command header, a mouse header, a queued input message
    // (before it is handled), a mouse position in the game's coordinates.
    void WriteDemoCommand(int code);
    void WriteDemoMouseHeader(int subKind);
    void RecordQueuedMessage(const QueuedMessage& record);
    void RecordDemoMousePosition(int x, int y);
    // The header of a value event read by its own caller (registry, synced
    // values); false when the recording holds no further event.
    bool ReadDemoValueHeader();
    // Whether `bits` more bits are left in the event stream, and whether a
    // whole event header is.
    bool DemoBitsLeft(int64_t bits) const;
    bool DemoHeaderFits();
    // Replays the event whose header was just read.
    void ReplayDemoEvent();
    // The two playback dialogs, modal, made of the framework's widgets.
    // Their result is 0.
    int ShowJumpToTimeDialog();
    int ShowMarkerListDialog();
    // What the 3-D capability test passes its results through.
    D3DTestRecording* GetDemoTestRecording();
    // A dialog asked for by a playback key (1 jump to time, 2 marker list)
    // is shown from the loop, not from inside the window procedure.
    void ShowPendingDemoDialog();

    std::string m_sDemoPrefix = "glimapp";
    // -playnum was given (m_iDemoPlayNumber may be 0).
    bool m_bDemoPlayNumbered = false;
    Buffer m_DemoBuffer;
    int m_iDemoTotalUpdates = 0;
    // The last recorded or replayed mouse position, in the recording's
    // coordinates: the game's own, or window points in a played file
    // older than version 3 (m_bDemoWindowPoints).
    int m_iDemoMouseX = 0;
    int m_iDemoMouseY = 0;
    bool m_bDemoWindowPoints = false;
    // The played file's logical size; 0 when it gives none.
    int m_iDemoGameWidth = 0;
    int m_iDemoGameHeight = 0;
    int m_iDemoEventUpdate = 0;
    bool m_bDemoNeedHeader = true;
    bool m_bDemoMouseEvent = false;
    int m_iDemoEventCode = 0;
    bool m_bDemoLoadingDone = false;
    // Updates run since the loading thread was done while the stream had not
    // yet marked loading done.
    int m_iDemoUpdatesAwaitingLoading = 0;
    std::vector<DemoMarker> m_DemoMarkers;
    int m_iDemoJumpTarget = 0;
    bool m_bDemoFastForward = false;
    bool m_bDemoForceDraw = false;
    bool m_bDemoMuted = false;
    // The volumes the sound toggle gives back; the volumes in force when
    // playback starts.
    double m_dDemoSavedMusicVolume = 0;
    double m_dDemoSavedSfxVolume = 0;
    // Tick of the last frame drawn while running ahead.
    uint32_t m_iDemoAheadDrawTime = 0;
    int m_iPendingDemoDialog = 0;
    // The playback dialog on the screen: live input reaches the widgets and
    // the recording stands still while it is up. Borrowed.
    Dialog* m_pDemoDialog = nullptr;
    std::unique_ptr<D3DTestRecording> m_pDemoTestRecording;
    // End of the recording block.
    // =====================================================================

    // =====================================================================
    // Diagnostic keys, screenshots, the image dump, video statistics and
    // the diagnostic overlay (GlimAppDiagnostics.cpp); the modifiable values
    // are in ModVal.h. Main thread.

    // Function keys during playback; true for F8, F10 and F11.
    virtual bool HandleDebugKey(int key);
    // "_screenshots/imageN.png" in the data folder, N one above the highest.
    void TakeScreenshot();
    // Every registered image into "_dump" with an HTML index.
    void DumpImages();
    void ShowVideoStats();
    virtual std::string GetSystemInfoText();
    // The product version of a program file's version block; empty here.
    virtual std::string GetProductVersion(const std::string& path);
    // DrawFrame's overlay: the refresh of its images before the widgets
    // draw, and their drawing onto the screen image after.
    void RefreshDiagnosticOverlay();
    void DrawDiagnosticOverlay();
    // Where DrawDiagnosticOverlay draws, in draw-image pixels.
    DirtyRegion DiagnosticOverlayRegion() const;

    bool m_bShowDiagnosticOverlay = false;
    int m_iDiagnosticOverlayKind = 0;  // 0 frames per second, 1 mouse position
    // The overlay's images (made on first use) and its frame counters.
    std::unique_ptr<DDImage> m_pOverlayImage;
    std::unique_ptr<DDImage> m_pDemoTimeImage;
    std::unique_ptr<SysFont> m_pOverlayFont;
    int m_iOverlayFrames = 0;
    int64_t m_iOverlayStartTime = 0;
    uint32_t m_iDemoTimeRefreshTick = 0;
    bool m_bOverlayRestart = true;
    // End of the diagnostics block.
    // =====================================================================

    // =====================================================================
    // Dialogs, message boxes, error log, web links and clipboard
    // (GlimAppDialogs.cpp); registry settings (GlimAppRegistry.cpp).
    // Main thread.

    // --- Stock dialogs. ---
    // The application owns every dialog registered with it; at most one per
    // id. Null only when memory runs out.
    virtual std::unique_ptr<Dialog> CreateStockDialog(int id, bool modal, const std::string& header,
                                                      const std::string& body, const std::string& footer,
                                                      int buttonMode);
    // Replaces whatever is shown under `id` by a new stock dialog; borrowed.
    virtual Dialog* ShowDialog(int id, bool modal, const std::string& header, const std::string& body,
                               const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int id);
    // Takes ownership. A dialog already shown under the id is removed and
    // deleted; a dialog of width 0 is centred at a fifth of the height.
    virtual void AddDialog(std::unique_ptr<Dialog> dialog);
    virtual void AddDialogWithId(int id, std::unique_ptr<Dialog> dialog);
    virtual bool RemoveDialog(Dialog* dialog);
    // Off the screen and deleted at the next update (deferred: the caller
    // may be one of the dialog's own handlers). False when nothing is shown
    // under the id.
    virtual bool RemoveDialogById(int id);
    // Without `deleteDialog` ownership leaves the application: into *keep
    // when given, else to whoever holds the pointer.
    virtual bool RemoveDialogWithOptions(int id, bool removeWidget, bool deleteDialog,
                                         std::unique_ptr<Dialog>* keep = nullptr);
    virtual int GetDialogCount() { return static_cast<int>(m_DialogMap.size()); }
    // Buttons 1000 and 1001 of dialog d become buttons d + 2000 and d + 3000.
    void DialogButtonDown(int dialogId, int buttonId) override;
    void DialogButtonClicked(int dialogId, int buttonId) override;

    // --- System message boxes. Text is in the interface code page (narrow)
    // or UTF-16 (wide). In screen-saver mode nothing is shown: the text goes
    // to the error log and the answer is IDOK. ---
    virtual void BeforeMessageBox();
    virtual void AfterMessageBox();
    virtual int MessageBoxWide(const std::u16string& text, const std::u16string& caption, unsigned type);
    virtual int MessageBoxText(const std::string& text, const std::string& caption, unsigned type);
    virtual void FatalErrorBoxWide(const std::u16string& text);
    // The error box of FatalErrorBoxWide, of UTF-8 text, with more message
    // box flags (MB_WORDS_TOLD).
    void ShowFatalErrorBox(const std::string& text, unsigned flags);
    // One line "text hh:mm:ss tick" in m_sErrorLogPath; `text` is UTF-8, as
    // the whole file is. The first write of the process empties the file; a
    // file that cannot be opened is skipped.
    virtual void LogError(const std::string& text);
    // As at process start: the next LogError empties the log again.
    static void RestartErrorLog();

    // --- Web links. Only http and https; the shell's launcher starts the
    // browser. True while (or once) the open is under way. ---
    virtual bool OpenUrl(const std::string& url, bool exitAfter);
    virtual void ClearPendingUrl();
    virtual void ClearPendingUrlAndExit();

    // --- Clipboard (the edit widget's). Nothing during playback. ---
    void CopyToClipboard(const std::string& text);
    std::string GetClipboard();

    // --- Registry settings: values below HKCU\SOFTWARE\m_sRegistryKey. With
    // an empty key every operation does nothing and reports failure. A name
    // may carry a sub-key: "Test3D\RuntimeError". ---
    bool WriteRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length);
    // *length: the buffer's size in, the value's length out.
    bool ReadRegistryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length);
    // ReadRegistryValue during playback: the recorded reply.
    bool ReadRecordedRegistryValue(uint32_t* type, uint8_t* data, uint32_t* length);
    void DeleteRegistryValue(const std::string& name);

    // Deletes a dialog where Dialog is complete, so that this header needs
    // only its name.
    struct DialogDeleter {
        void operator()(Dialog* dialog) const;
    };
    // Dialog id -> dialog (owned) and the dialogs in the order they came.
    // Dialogs still shown when the application dies go with these members,
    // after the widget manager has let go of them.
    std::map<int, std::unique_ptr<Dialog, DialogDeleter>> m_DialogMap;
    std::list<Dialog*> m_DialogList;
    // The error log; relative names are below the working folder.
    std::string m_sErrorLogPath = "ScrError.txt";
    // End of the dialogs / registry block.
    // =====================================================================

    // =====================================================================
    // Image registry, shared images and image loading (GlimAppImages.cpp);
    // the resource manager (ResourceManager.h).
    //
    // Threads: the image set, the shared-image map and the purge flag are
    // guarded by the display lock (ImageLock); images register from any
    // thread. The loaders may run on the loading thread.

    // Every registered image drops its display-format data (before the
    // display is initialised), drops its extra copies (under the display
    // lock), or re-applies its load flags (after a display initialisation).
    virtual void ReleaseAllImageData();
    virtual void ReleaseAllImageSurfaces();
    // Every registered image lets go of its surface, keeping its pixels and
    // its copy in the screen's format (before the display is set up again).
    void ReleaseAllImageSurfacesKeepingPixels();
    virtual void RestoreAllImages();

    // Points `handle` at the shared record of (fileName, variant), the name
    // compared as the caches' one rule says (GroupFileStore::NameKey), the
    // variant upper-cased, after letting go of what it held. A new record
    // reads its image with LoadImageFile(fileName, 0), or, for a name
    // beginning with '!', gets a new empty surface image that the caller
    // fills. The record's image is null when the file cannot be read; the
    // request counts as a reference all the same.
    void FindOrCreateSharedImage(SharedImageHandle& handle, const std::string& fileName,
                                 const std::string& variant, bool* isNew) override;
    // PurgeSharedImages (declared with the registry above) deletes the
    // records no handle uses any more, once a release asked for it; every
    // UpdateFrame calls it.
    // Records in the shared-image map.
    size_t GetSharedImageCount();

    // A surface image of the display named after the path, from the file and
    // its alpha companion; `flags` non-zero analyses the pixels. Null when
    // nothing can be read. The caller owns the image.
    virtual std::unique_ptr<DDImage> LoadImageFile(const std::string& path, int flags);
    // The same with the pixels analysed, plus the hit mask of the picture;
    // both null when nothing can be read.
    void LoadImageWithHitMask(const std::string& path, std::unique_ptr<DDImage>& image,
                              std::unique_ptr<HitMask>& hitMask);

    ResourceManager* GetResourceManager() { return m_pResourceManager.get(); }

    // (file name in the store's form, variant upper-cased).
    using SharedImageKey = std::pair<std::string, std::string>;
    std::map<SharedImageKey, SharedImage> m_SharedImageMap;
    // Owned; made by the constructor, deleted before the shared images.
    std::unique_ptr<ResourceManager> m_pResourceManager;
    // End of the image block.
    // =====================================================================

protected:
    // Ends the program with `exitCode` (the first code given stays): the
    // loop breaks and Init returns it. A changed desktop mode goes back.
    void EndProgram(int exitCode);

private:
    // Constructor and destructor steps of the image block.
    void CreateImageServices();
    void DeleteImageServices();

    void AccumulateElapsedTime();
    // Milliseconds until a frame may be presented where presents must follow
    // the display's refresh and the display does not hold the loop to it;
    // 0 when it may be presented now or is not held.
    int RefreshWaitMs(bool pacing) const;
    void RunSpeedCheck(uint32_t stepStart);
    void RecoverDisplay();
    void RestoreImagesAndAttach();
    // Init's step: the icon of LoadWindowIcon, kept for every main window.
    void PrepareWindowIcon();
    void FatalDisplayError(int result);
    void HandleTimerMessage();
    void RouteMouseMessage(const QueuedMessage& record);
    // Takes the system pointer's place afresh after the window changed
    // under it and moves the tree's pointer there, mapped as it now maps.
    void RetakePointer();
    // A minimised state that arrived (muting with it when `mute`), and an
    // activation state: the focus state follows.
    void ApplyMinimizedState(bool minimized, bool mute);
    void ApplyActivationState();
    bool ScreenSaverFilter(Platform::Window& window, uint32_t message, uintptr_t wParam, Platform::LRESULT* result);
    void EndScreenSaver(Platform::Window& window);
    void StartCursorThread();
    void CursorThreadBody();
    void LoadingThreadMain();
    void JoinCursorThread();
    std::recursive_mutex& ImageLock();

    std::recursive_mutex m_ImageLock;  // the image registry's lock while there is no display
    std::thread m_CursorThread;
    std::thread m_LoadingThread;
    // Wakes the cursor thread early at shutdown.
    std::mutex m_CursorWakeMutex;
    std::condition_variable m_CursorWake;
};

}  // namespace Glim
