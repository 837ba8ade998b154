// The main window and the display behind it: the framed window fitted to the
// work area or the full-screen window, the (re)initialisation of the display
// with its numbered result, the fallbacks between windowed and full screen
// and between 3-D and 2-D, and the fatal messages when nothing works. Every
// change of windowed mode goes through ChangeScreenMode, which turns the one
// window full screen or back and sets the display up again for its size.
//
// Thread: main thread. CreateMainWindow holds the window lock (shared with
// the sound timing thread) for its whole length; the display takes its own
// lock inside.

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/GlimAppBase.h"
#include "framework/DemoFile.h"
#include "framework/SoundServices.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"
#include "storage/TextConversion.h"

namespace Glim {

namespace {

// The window keeps this distance from the work area's edges.
constexpr int kWorkAreaMargin = 4;
// A window without a remembered position starts here before it is centred.
constexpr int kDefaultWindowPosition = 64;
// The vertical place of a centred window: this fraction of the free height
// lies above it.
constexpr double kCentredWindowHeightShare = 0.382;

// The title as the window system takes it: UTF-8 from the wide form of the
// interface language's text.
std::string WindowTitleUtf8(const std::string& title)
{
    int language = hxGetLanguage();
    std::u16string wide = hxIsWideLanguage(language) ? hxUtf8ToWide(title) : hxCodePageToWide(title, language);
    return hxWideToUtf8(wide);
}

Platform::LRESULT MainWindowProcedure(Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                      Platform::LPARAM lParam)
{
    // The application is taken from the window on every message: it is
    // cleared before the window is destroyed.
    auto* app = static_cast<GlimAppBase*>(window.GetUserData());
    if (app == nullptr)
        return window.DefaultProcedure(message, wParam, lParam);
    return app->WindowProcedure(window, message, wParam, lParam);
}

}  // namespace

Platform::WindowDesc GlimAppBase::DescribeMainWindow()
{
    Platform::WindowSystem& system = *m_pWindowSystem;
    Platform::WindowDesc desc;
    desc.title = WindowTitleUtf8(m_sTitle);
    desc.doubleClicks = true;
    if (m_bPlayingDemo || m_bWindowed) {
        desc.kind = Platform::WindowKind::Framed;
        desc.hasMaximizeBox = m_bHasMaximizeBox;
        Platform::Rect work = system.GetWorkArea();

        // Shrink the client area line by line, keeping its shape, until the
        // frame fits the work area.
        Platform::Rect frame;
        for (int shrink = 0;; ++shrink) {
            m_iWindowHeight = m_iHeight - shrink;
            m_iWindowWidth = m_iWidth * (m_iHeight - shrink) / m_iHeight;
            frame = system.AdjustWindowRect(Platform::Rect::FromSize(0, 0, m_iWindowWidth, m_iWindowHeight),
                                            desc.kind);
            bool fits = frame.Width() <= work.Width() && frame.Height() <= work.Height();
            if (fits || m_iWindowHeight <= 1)
                break;
        }
        int width = frame.Width();
        int height = frame.Height();

        Platform::Point position{kDefaultWindowPosition, kDefaultWindowPosition};
        if (m_iPreferredX == -1) {
            position.x = work.left + (work.Width() - width) / 2;
            position.y = work.top + static_cast<int>((work.Height() - height) * kCentredWindowHeightShare);
        } else {
            position.x = std::max(m_iPreferredX, work.left + kWorkAreaMargin);
            position.y = std::max(m_iPreferredY, work.top + kWorkAreaMargin);
            if (position.x + width > work.right - kWorkAreaMargin)
                position.x = work.right - kWorkAreaMargin - width;
            if (position.y + height > work.bottom - kWorkAreaMargin)
                position.y = work.bottom - kWorkAreaMargin - height;
            // A frame too large for the margins (one shrunk to the work
            // area's height) keeps none rather than lose its edge.
            position.x = std::max(position.x, work.left);
            position.y = std::max(position.y, work.top);
        }
        desc.position = position;
        desc.clientWidth = m_iWindowWidth;
        desc.clientHeight = m_iWindowHeight;
        m_bIsWindowedNow = true;
    } else {
        m_iWindowWidth = m_iWidth;
        m_iWindowHeight = m_iHeight;
        desc.kind = Platform::WindowKind::FullScreen;
        desc.clientWidth = m_iWidth;
        desc.clientHeight = m_iHeight;
        desc.position = Platform::Point{0, 0};
        m_bIsWindowedNow = false;
    }
    return desc;
}

void GlimAppBase::CreateMainWindow()
{
    // The sound timing thread must not mix while the display behind the
    // window is set up again.
    std::lock_guard windowLock(GetWindowLock());
    Platform::WindowSystem& system = *m_pWindowSystem;
    const Platform::WindowDesc desc = DescribeMainWindow();

    if (m_pMainWindow) {
        // One window for the game's life: a change of mode turns it full
        // screen or back, so that what the player sends meanwhile reaches
        // the window it was sent to, in order, and no key stays held.
        m_pWidgetManager->SetDrawImage(nullptr);
        m_pMainWindow->ChangeKind(desc);
    } else {
        // Made hidden in either mode and shown by Start once its display is
        // set up: that can take seconds, and the player would look at a
        // blank window meanwhile.
        std::unique_ptr<Platform::Window> window = system.CreateWindow(desc);
        if (!window) {
            FatalErrorBox(GetLocalizedString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                          DDInterface::ResultToString(RESULT_FAIL) + " " + "the main window could not be made");
            EndProgram(kExitNoDisplay);
            return;
        }
        window->SetUserData(this);
        window->SetWindowProcedure(&MainWindowProcedure);
        if (m_pWindowIcon)
            window->SetIcon(*m_pWindowIcon);
        m_pMainWindow = std::move(window);
        m_hWnd = m_pMainWindow->Handle();
    }
    if (m_bScreenSaverMode) {
        // Moves are counted from where the cursor was when the saver started.
        Platform::Point cursor = system.GetCursorPos();
        m_iScreenSaverCursorX = cursor.x;
        m_iScreenSaverCursorY = cursor.y;
        m_iScreenSaverMoves = 0;
    }

    if (!m_pDDInterface) {
        m_pDDInterface = std::make_unique<DDInterface>(this, m_pDisplayDriver.get());
        // The 3-D capability test's results travel through recorded input.
        if (m_pDDInterface->m_pD3DInterface) {
            D3DApplicationLinks links;
            links.mRegistryKey = m_sRegistryKey;
            links.mRecording = GetDemoTestRecording();
            m_pDDInterface->m_pD3DInterface->SetApplicationLinks(links);
        }
    }

    int result = InitDisplay();
    if (m_bWindowed && result == RESULT_INVALID_COLORDEPTH) {
        if (!m_bForceWindowed) {
            // The desktop's depth does not suit a window: try full screen.
            m_bForceFullscreen = true;
            SetWindowed(false);
            return;
        }
        FatalErrorBox(GetLocalizedString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
        EndProgram(kExitNoDisplay);
        return;
    }
    if (!m_bIsWindowedNow && (result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL)) {
        if (m_bForceFullscreen) {
            // A window was refused for its colour depth before: neither works.
            FatalErrorBox(
                GetLocalizedString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            EndProgram(kExitNoDisplay);
            return;
        }
        m_bForceWindowed = true;
        SetWindowed(true);
        if (m_FatalExitCode || !m_pMainWindow)
            return;
    } else if (result == RESULT_3D_INIT_FAIL) {
        Set3DAcceleration(false, true);
        return;
    } else if (result != RESULT_OK) {
        if (m_pDDInterface->m_bIs3D)
            Set3DAcceleration(false, true);
        else
            FatalDisplayError(result);
        return;
    }

    bool wasActive = m_bActive;
    m_bActive = system.GetActiveWindow() == m_pMainWindow.get();
    m_bImmediateMinimized = false;
    if (m_bMinimized) {
        if (m_bMuteOnLostFocus)
            Unmute(true);
        m_bMinimized = false;
        UpdateFocusState();
    }
    if (m_bActive != wasActive)
        UpdateFocusState();

    RestoreImagesAndAttach();
    m_pMainWindow->SetTimer(kUpdateTimerId, static_cast<uint32_t>(std::max(m_iUpdatePeriod, 1)));
    // The window's place and scale changed under a pointer that may not move
    // again for a while: the game's idea of it follows now.
    RetakePointer();
}

int GlimAppBase::InitDisplay()
{
    BeforeDisplayInit();
    // Surfaces belong to the display object and go with it; copies of the
    // pictures in the screen's format stay while the format does, so a
    // change of mode converts nothing again.
    ReleaseAllImageSurfacesKeepingPixels();

    int result = m_pDDInterface->Init(m_pMainWindow.get(), m_bIsWindowedNow);
    StoreRefreshRate();

    if (result != RESULT_OK) {
        m_NativeCopiesFormat.reset();
    } else {
        const ScreenFormat format{m_pDDInterface->m_iBitsPerPixel, m_pDDInterface->m_iRedMask,
                                  m_pDDInterface->m_iGreenMask, m_pDDInterface->m_iBlueMask};
        if (m_NativeCopiesFormat != format) {
            ReleaseAllImageData();
            m_NativeCopiesFormat = format;
        }
        // The draw surface sits centred in the logical screen; mouse points
        // arrive in the presentation rectangle's coordinates.
        int drawWidth = m_pDDInterface->m_iDrawWidth;
        int drawHeight = m_pDDInterface->m_iDrawHeight;
        Rect destination{(m_iWidth - drawWidth) / 2, (m_iHeight - drawHeight) / 2, drawWidth, drawHeight};
        m_pWidgetManager->SetMouseRects(destination, m_pDDInterface->m_ScreenRect);
        AfterDisplayInit();
    }
    return result;
}

void GlimAppBase::StoreRefreshRate()
{
    m_iRefreshRate = m_pDDInterface->m_iRefreshHz;
    if (m_bRecordingDemo) {
        WriteDemoCommand(kDemoDisplay);
        m_DemoBuffer.WriteByte(m_bWindowed ? 1 : 0);
        m_DemoBuffer.WriteByte(static_cast<uint8_t>(m_iRefreshRate));
    }
}

void GlimAppBase::Set3DAcceleration(bool use3D, bool reinit)
{
    if (!m_pDDInterface || m_pDDInterface->m_bIs3D == use3D)
        return;
    m_b3DChanged = true;
    m_pDDInterface->m_bIs3D = use3D;
    if (!reinit)
        return;  // the next display initialisation uses it

    int result = InitDisplay();
    if (result != RESULT_OK) {
        if (use3D)
            Set3DAcceleration(false, reinit);
        else
            FatalDisplayError(result);
        return;
    }
    RestoreImagesAndAttach();
}

void GlimAppBase::ChangeScreenMode(bool windowed, bool use3D, bool force)
{
    if (m_bForceFullscreen)
        windowed = false;
    if (windowed == m_bWindowed && !force) {
        Set3DAcceleration(use3D, true);
        return;
    }
    if (m_pDDInterface && use3D != m_pDDInterface->m_bIs3D) {
        m_b3DChanged = true;
        m_pDDInterface->m_bIs3D = use3D;
    }
    m_bWindowed = windowed;
    CreateMainWindow();
    if (m_FatalExitCode || !m_pMainWindow)
        return;
    if (m_bUrlPending) {
        // The browser keeps the focus while a web link opens.
        m_pMainWindow->Show(Platform::SW_SHOWNOACTIVATE);
    } else {
        m_pMainWindow->Show(Platform::SW_SHOWNORMAL);
        m_pMainWindow->BringToForeground();
    }
    // Showing delivers no WM_SIZE here to bring the focus state up to date.
    UpdateFocusState();
}

void GlimAppBase::SetWindowed(bool windowed)
{
    if (!m_pDDInterface)
        return;
    ChangeScreenMode(windowed, m_pDDInterface->m_bIs3D, false);
    // The screen stays on while the game fills it.
    if (m_pWindowSystem)
        m_pWindowSystem->SetDisplayRequired(!windowed);
}

void GlimAppBase::ReapplyScreenMode()
{
    ChangeScreenMode(m_bWindowed, m_pDDInterface && m_pDDInterface->m_bIs3D, true);
}

void GlimAppBase::ToggleDisplayOption(bool drawToVideoMemory)
{
    if (drawToVideoMemory == m_bDrawToVideoMemory || !m_pDDInterface)
        return;
    m_bDrawToVideoMemory = drawToVideoMemory;
    m_pDDInterface->SetDrawToVideoMemory(drawToVideoMemory);
    m_pWidgetManager->SetDrawImage(m_pDDInterface->m_pScreenImage.get());
    m_pWidgetManager->MarkEverythingDirty();
}

void GlimAppBase::ToggleFullScreen()
{
    SetWindowed(!m_bWindowed);
    ClearKeyStates();
}

void GlimAppBase::RestoreImagesAndAttach()
{
    {
        // A copy: restoring may register images of its own.
        std::lock_guard lock(ImageLock());
        std::vector<MemoryImage*> images(m_ImageSet.begin(), m_ImageSet.end());
        for (MemoryImage* image : images)
            image->ReapplyLoadFlags();
    }
    m_pWidgetManager->SetDrawImage(m_pDDInterface->m_pScreenImage.get());
    m_pWidgetManager->MarkEverythingDirty();
}

void GlimAppBase::FatalDisplayError(int result)
{
    FatalErrorBox(GetLocalizedString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                  DDInterface::ResultToString(result) + " " + m_pDDInterface->m_sLastError);
    EndProgram(kExitNoDisplay);
}

}  // namespace Glim
