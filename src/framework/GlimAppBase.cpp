// Construction, destruction and the small services of the application
// object. Start-up is in GlimAppStartup.cpp, the loop in GlimAppLoop.cpp, the
// threads and shutdown in GlimAppThreads.cpp, the command line in
// GlimAppCommandLine.cpp, the window procedure in GlimAppWindow.cpp, the
// queued input in GlimAppInput.cpp and the display modes in
// GlimAppDisplayModes.cpp.

#include "framework/GlimAppBase.h"

#include <algorithm>
#include <cstring>

#include "framework/ResourceManager.h"
#include "framework/SoundServices.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDImage.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/fonts/SysFont.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "platform/display/Display.h"
#include "platform/files/Folders.h"
#include "platform/window/MessageBox.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"

namespace Glim {

GlimAppBase* gGlimAppBase = nullptr;

GlimAppBase::GlimAppBase()
{
    // The music player starts the sound timing thread.
    SoundServices& sound = GetSoundServices();
    m_pMusicPlayer = sound.CreateMusicPlayer();
    m_pAmbientPlayer = sound.CreateAmbientPlayer();

    gGlimAppBase = this;
    SetImageHost(this);
    CreateImageServices();

    m_sAppDir = Platform::GetProgramFolder();
    m_sProductVersion = GetProductVersion(Platform::GetProgramFile());

    uint32_t now = Platform::TickCount();
    m_iLoadStartTick = now;
    m_iNextDrawTime = now;
    m_iLastPresentTime = now;
    m_iSpeedCheckTime = now;
    for (int i = 0; i < 512; ++i)
        m_aClampTable[i] = static_cast<uint8_t>(std::min(i, 255));

    SetLocalizedString("DIALOG_BUTTON_OK", u"OK");
    SetLocalizedString("DIALOG_BUTTON_CANCEL", u"CANCEL");
    SetLocalizedString("UPDATE_CHECK_TITLE", u"Update Check");
    SetLocalizedString("UPDATE_CHECK_BODY", u"Checking if there are any updates available for this product ...");
    SetLocalizedString("UP_TO_DATE_TITLE", u"Up to Date");
    SetLocalizedString("UP_TO_DATE_BODY", u"There are no updates available for this product at this time.");
    SetLocalizedString("NEW_VERSION_TITLE", u"New Version");
    SetLocalizedString("NEW_VERSION_BODY",
                       u"There is an update available for this product.  Would you like to visit the web site to "
                       u"download it?");

    m_pWidgetManager = std::make_unique<WidgetManager>(this);
}

GlimAppBase::~GlimAppBase()
{
    Shutdown();
    SaveDemoFile();
    // Shutdown only asks when the object dies on another thread than the one
    // that ran Init; the threads must end before the members they read.
    m_bShutdown = true;
    JoinCursorThread();
    if (m_bSteppedClock)
        hxGameClock::SetStepped(false);

    // Objects still waiting for deletion go before the tree they came from.
    m_DeferredDeletes.clear();
    m_pWidgetManager.reset();

    // The resource manager lets go of its shared images before they are deleted.
    DeleteImageServices();
    // The overlay's images unregister while the registry's lock still lives.
    m_pOverlayImage.reset();
    m_pDemoTimeImage.reset();
    m_pOverlayFont.reset();
    m_pDDInterface.reset();
    {
        // The notify callback of the single instance reaches the window
        // under this lock.
        std::lock_guard windowLock(GetWindowLock());
        if (m_pMainWindow)
            m_pMainWindow->SetUserData(nullptr);
        m_pMainWindow.reset();
        m_hWnd = nullptr;
    }

    WaitForLoadingThread();

    if (gGlimAppBase == this)
        gGlimAppBase = nullptr;
    if (Glim::GetImageHost() == this)
        SetImageHost(nullptr);

    m_pSingleInstance.reset();

    SoundServices& sound = GetSoundServices();
    if (m_pMusicPlayer) {
        m_pMusicPlayer->Shutdown();
        m_pMusicPlayer.reset();
    }
    if (m_pAmbientPlayer) {
        sound.ClearTrackList(*m_pAmbientPlayer);
        m_pAmbientPlayer.reset();
    }
    sound.Shutdown();
    sound.UpdateClockAndPurge();

    m_pDisplayDriver.reset();
    m_pWindowSystem.reset();
    ImageLib::UnloadJpeg2000Codec();
}

void GlimAppBase::ButtonDownCount(int id, int)
{
    ButtonDown(id);
}

DDAppSettings GlimAppBase::GetDisplaySettings()
{
    DDAppSettings settings;
    settings.m_iWidth = m_iWidth;
    settings.m_iHeight = m_iHeight;
    settings.m_iWindowWidth = m_iWindowWidth;
    settings.m_iWindowHeight = m_iWindowHeight;
    settings.m_iFullScreenBitDepth = m_iFullScreenBitDepth;
    settings.m_bUsePageFlipping = m_bUsePageFlipping;
    settings.m_bGdiSurfaceShown = m_bGdiSurfaceShown;
    settings.m_bWaitForVSync = m_bWaitForVSync;
    settings.m_bSoftVSyncWindowed = m_bSoftVSyncWindowed;
    settings.m_bTest3D = m_bTest3D;
    settings.m_bForce3D = m_bForce3D;
    settings.m_iMinVidMemory3D = m_iMinVidMemory3D;
    settings.m_iRecVidMemory3D = m_iRecVidMemory3D;
    settings.m_bFullScreenDesktopAspect = m_bFullScreenDesktopAspect;
    settings.m_bAutoWidescreen = m_bAutoWidescreen;
    return settings;
}

NativeDisplay* GlimAppBase::GetDisplay()
{
    return m_pDDInterface.get();
}

bool GlimAppBase::Is3DEnabled()
{
    return m_pDDInterface && m_pDDInterface->m_bIs3D;
}

// ---------------------------------------------------------------------------
// Small services

std::string GlimAppBase::GetLocalizedString(const std::string& id, const std::string& defaultText) const
{
    auto it = m_LocalizedStrings.find(id);
    return it == m_LocalizedStrings.end() ? defaultText : hxWideToAnsi(it->second);
}

void GlimAppBase::SetLocalizedString(const std::string& id, const std::u16string& text)
{
    m_LocalizedStrings[id] = text;
}

void GlimAppBase::FatalErrorBox(const std::string& text)
{
    // One path for both forms: screen-saver logging, the message-box
    // bracketing and the conversion to the platform's text.
    FatalErrorBoxWide(hxAnsiToWide(text));
    ResetTiming();
}

void GlimAppBase::TellUnusableFont(const std::string& file, const std::string& sentence)
{
    // Every font made from the description would tell it again.
    if (!m_UnusableFontsTold.insert(GroupFileStore::NameKey(file)).second)
        return;
    Platform::WriteNotice(sentence + "\n");
    ShowFatalErrorBox(hxAnsiToUtf8(sentence), Platform::MB_WORDS_TOLD);
    ResetTiming();
}

Widget* GlimAppBase::GetWidgetAt(int x, int y, int* localX, int* localY)
{
    return m_pWidgetManager->FindWidgetAt(x, y, localX, localY);
}

void GlimAppBase::GetScreenTransform(float* x, float* y, float* scale, float* matrixA, float* matrixB)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    if (scale)
        *scale = 1.0f;
    if (matrixA)
        std::fill(matrixA, matrixA + 16, 0.0f);
    if (matrixB)
        std::fill(matrixB, matrixB + 16, 0.0f);
}

void GlimAppBase::Mute(bool autoMute)
{
    ++m_iMuteCount;
    if (autoMute)
        ++m_iAutoMuteCount;
    // Re-applied so that an overriding application applies the mute state.
    SetMusicVolume(m_dMusicVolume);
    SetSfxVolumeAgain(m_dSfxVolume);
}

void GlimAppBase::Unmute(bool autoMute)
{
    if (m_iMuteCount > 0) {
        --m_iMuteCount;
        if (autoMute)
            --m_iAutoMuteCount;
    }
    SetMusicVolume(m_dMusicVolume);
    SetSfxVolumeAgain(m_dSfxVolume);
}

double GlimAppBase::GetLoadingProgress()
{
    if (m_bLoaded)
        return 1.0;
    int total = m_iLoadingTotal;
    if (!m_bLoadingThreadStarted || total == 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(m_iLoadingDone) / total);
}

}  // namespace Glim
