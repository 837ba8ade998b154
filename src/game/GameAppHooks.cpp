// GameApp's framework hooks around focus, hit testing, the screen transform,
// the present and the display mode, and the pause freeze and volume fade of
// the frame update. Main thread.

#include "audio/SoundEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxScreen.h"
#include "engine/widgets/hxWidget.h"
#include "engine/widgets/hxWidgetEx.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "gameplay/HiddenObjectGame.h"
#include "graphics/Graphics.h"
#include "platform/system/GameClock.h"
#include "platform/window/Window.h"
#include "storage/IniStore.h"
#include "storage/StringUtil.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr uint16_t kGameMuteGroups = 0x000F;

struct TVolumeKey {
    const char* key;
    int defaultValue;
    int category;
};

constexpr TVolumeKey kVolumeKeys[] = {
    {"Sound Volume", 90, 0},
    {"Music Volume", 70, 1},
    {"Ambient Volume", 90, 3},
    {"VO Volume", 90, 2},
};

// What the fade brings a category up to: the player's saved percent.
int ProfilePercent(const TVolumeKey& entry, const std::string& profile)
{
    return profile.empty() ? entry.defaultValue
                           : Glim::IniStore::GetInt("Game", entry.key, entry.defaultValue, profile);
}

constexpr const char* kCurtains[] = {"COULISSE_LEFT1", "COULISSE_RIGHT1"};

constexpr const char* kCreditsLayout = "screen\\credits\\layout.xml";

} // namespace

std::string GameApp::GetProfilePath() const
{
    std::string path;
    if (m_pMenu)
        m_pMenu->GetLogin().GetIniPath(path);
    return path;
}

double GameApp::FadeClockNow()
{
    return hxGameTime();
}

void GameApp::FreezeGameClock()
{
    hxPauseGameTime();
}

bool GameApp::ShouldFreezeInsteadOfFastMenu() const
{
    // A change of the whole screen (a fade-out, the journal's turn) holds
    // a page opened over it: it waits, frozen, for the player's return.
    return m_Inventory.IsHudHidden() || m_FoundWindow.IsShown() ||
           (m_pMenu && (m_pMenu->m_Options.m_bShown || m_pMenu->m_bCollectiblesShown)) || m_iState == STATE_MAIN_MENU ||
           (g_pLayoutManager != nullptr && g_pLayoutManager->IsChangingAt(hxChangeOrder_Screen));
}

void GameApp::UpdateVolumeFade()
{
    if (m_fVolumeFadeStart == 0.0f)
        return;
    const double elapsed = FadeClockNow() - static_cast<double>(m_fVolumeFadeStart);
    float k = static_cast<float>(elapsed * elapsed);
    if (k > 1.0f) {
        k = 1.0f;
        m_fVolumeFadeStart = 0.0f;
    }
    const std::string profile = GetProfilePath();
    for (const TVolumeKey& entry : kVolumeKeys) {
        const float volume = std::clamp(static_cast<float>(ProfilePercent(entry, profile)) * k * 0.01f, 0.0f, 1.0f);
        Glim::SoundEngine::SetUserVolume(entry.category, volume);
    }
}

float GameApp::GetPlayerVolume(int category) const
{
    if (m_fVolumeFadeStart != 0.0f) {
        const std::string profile = GetProfilePath();
        for (const TVolumeKey& entry : kVolumeKeys) {
            if (entry.category == category)
                return std::clamp(static_cast<float>(ProfilePercent(entry, profile)) * 0.01f, 0.0f, 1.0f);
        }
    }
    return Glim::SoundEngine::GetUserVolume(category);
}

void GameApp::ActivateAppHook(uintptr_t activeFlag)
{
    const bool active = activeFlag != 0;
    const std::string profile = GetProfilePath();
    if (!active) {
        // Only the drawing state changes: the player's choice stays.
        m_bCustomCursors = false;
        SetArrowCursor();
        Glim::SoundEngine::SetMutedGroups(Glim::SoundEngine::GetMutedGroups() | kGameMuteGroups);
        // The game stops where it stands: the clock at once, not when the
        // pause's menu has opened, and nothing on screen is taken or said.
        // An item on the pointer stays there; a press the menu takes is
        // its own, so Resume gives the item back where it was.
        FreezeGameClock();
        if (g_pLayoutManager != nullptr)
            g_pLayoutManager->HoldChanges(true);
        if (m_pCurrentScreen != nullptr && !ShouldFreezeInsteadOfFastMenu())
            m_InGameMenu.OpenFastMenu();
    } else {
        // Read from disk, as the player may have edited the file meanwhile.
        int custom = 1;
        if (!profile.empty())
            custom = Glim::IniFile(profile).GetInt("Game", "CustomCursor", 1);
        m_bCustomCursors = custom != 0;
        m_bCustomCursorSetting = m_bCustomCursors;
        if (m_bCustomCursors)
            ShowGamePointer(kNoCursor);
        else
            SetArrowCursor();
        // The pause holds the clock through all it opens; otherwise the
        // lost focus alone stopped it.
        if (!m_InGameMenu.IsPaused())
            hxResumeGameTime();
        if (g_pLayoutManager != nullptr)
            g_pLayoutManager->HoldChanges(false);
    }
    const int muteAll = profile.empty() ? 0 : Glim::IniStore::GetInt("Game", "Muteall", 0, profile);
    if (active && muteAll == 0) {
        Glim::SoundEngine::SetMutedGroups(Glim::SoundEngine::GetMutedGroups() & ~kGameMuteGroups);
        for (const TVolumeKey& entry : kVolumeKeys)
            Glim::SoundEngine::SetUserVolume(entry.category, 0.0f);
        m_fVolumeFadeStart = static_cast<float>(FadeClockNow());
    }
}

void GameApp::ShowGamePointer(int resource)
{
    if (resource == m_iShownPointer)
        return;
    m_iShownPointer = resource;
    if (resource == kNoCursor) {
        if (m_pWindowSystem)
            m_pWindowSystem->SetCursor(Platform::SystemCursor::None);
    } else if (resource == kStandardArrow) {
        (void)ShowSystemCursorByName("IDC_ARROW");
    } else {
        Glim::SetCursorByName(std::to_string(resource));
    }
}

Glim::Widget* GameApp::GetWidgetAt(int x, int y, int* localX, int* localY)
{
    Glim::WidgetManager* manager = m_pWidgetManager.get();
    if (manager == nullptr)
        return nullptr;
    // The manager's own search, which an open page's layer already bounds.
    Glim::Widget* widget = manager->FindWidgetAt(x, y, localX, localY);
    if (m_bEditorMode || (widget != nullptr && widget->IsClickable()))
        return widget;
    static constexpr int kProbes[4][2] = {{5, 0}, {0, 5}, {-5, 0}, {0, -5}};
    const int flags = manager->GetCurrentFlags();
    for (const auto& probe : kProbes) {
        int probeX = 0;
        int probeY = 0;
        Glim::Widget* candidate = manager->FindChildAt(x + probe[0], y + probe[1], flags, nullptr, &probeX, &probeY);
        if (candidate != nullptr && !candidate->m_bDisabled && candidate->IsClickable()) {
            if (localX != nullptr)
                *localX = probeX;
            if (localY != nullptr)
                *localY = probeY;
            return candidate;
        }
    }
    return widget;
}

bool GameApp::IsPageOpen() const
{
    return m_pWidgetManager && m_pWidgetManager->m_pBaseModalWidget != nullptr;
}

bool GameApp::CloseCreditsOnTop()
{
    if (m_bEditorMode || g_pLayoutManager == nullptr || !m_pMenu)
        return false;
    const std::string top = g_pLayoutManager->GetTopPage();
    if (Glim::CompareNoCase(top, kCreditsLayout) != 0)
        return false;
    m_pMenu->m_Options.OnCreditsBack(nullptr);
    return true;
}

void GameApp::GetScreenTransform(float* x, float* y, float* scale, float* matrixA, float* matrixB)
{
    if (g_pLayoutManager == nullptr || g_pLayoutManager->GetScreenWidget() == nullptr) {
        GlimAppBase::GetScreenTransform(x, y, scale, matrixA, matrixB);
        return;
    }
    hxGetScreenTransform(x, y, scale, matrixA, matrixB);
}

bool GameApp::DrawFrame()
{
    if (m_pWidgetManager) {
        // A curtain is drawn again where it was and where it goes when it
        // moved, came or went, or its look changed (its widget is hidden: it
        // tells the manager no place of its own).
        for (size_t i = 0; i < std::size(kCurtains); ++i) {
            const Glim::Rect now = CurtainArea(kCurtains[i]);
            hxWidget* widget = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(kCurtains[i]) : nullptr;
            const bool changed = widget != nullptr && widget->GetGlimWidget()->m_bLookChanged;
            if (changed || !(now == m_CurtainsPainted[i])) {
                m_pWidgetManager->AddDirtyRect(m_CurtainsPainted[i]);
                m_pWidgetManager->AddDirtyRect(now);
                m_CurtainsPainted[i] = now;
            }
        }
        // The tester's frames are painted over each frame whole, and gone
        // once they are off.
        const bool debugFrames = m_bDebugOverlay && m_pCurrentScreen != nullptr &&
                                 m_pCurrentScreen->GetHiddenObjectGame() != nullptr;
        if (debugFrames || m_bDebugFramesShown)
            m_pWidgetManager->MarkEverythingDirty();
        m_bDebugFramesShown = debugFrames;
    }
    return Glim::GlimAppBase::DrawFrame();
}

void GameApp::Present(const Glim::DirtyRegion* dirty)
{
    Glim::Image* surface = m_pWidgetManager ? m_pWidgetManager->GetDrawImage() : nullptr;
    if (m_pCurrentScreen != nullptr && surface != nullptr) {
        Glim::Graphics graphics(surface);
        m_pCurrentScreen->DrawScreenOverlay(&graphics);
        if (m_bDebugOverlay) {
            if (THiddenObjectGame* scene = m_pCurrentScreen->GetHiddenObjectGame()) {
                scene->DrawDebugFrames(&graphics);
                dirty = nullptr;
            }
        }
    }
    GlimAppBase::Present(dirty);
}

Glim::Rect GameApp::CurtainArea(const char* name) const
{
    if (m_pCurrentScreen == nullptr || m_bEditorMode || g_pLayoutManager == nullptr)
        return Glim::Rect();
    hxWidget* widget = g_pLayoutManager->FindWidget(name);
    auto* drawable = dynamic_cast<hxWidgetEx<Glim::Widget>*>(widget);
    if (drawable == nullptr)
        return Glim::Rect();
    // Its draw rectangle, at the place DrawOverWidgets paints it, and a
    // pixel more on each side.
    const Glim::Rect own = drawable->GetRect();
    const Glim::Rect drawn = drawable->GetDrawRect();
    return Glim::Rect(widget->GetInt("Left") + hxScreenMarginX() + (drawn.mX - own.mX) - 1,
                      widget->GetInt("Top") + (drawn.mY - own.mY) - 1, drawn.mWidth + 2, drawn.mHeight + 2);
}

// The side curtains go over everything the tree drew, at the widget's place
// shifted by the wide-screen margin; what follows the mouse goes over them.
void GameApp::DrawOverWidgets(Glim::Graphics& graphics)
{
    if (m_pCurrentScreen == nullptr || m_bEditorMode || g_pLayoutManager == nullptr)
        return;
    for (const char* name : kCurtains) {
        hxWidget* widget = g_pLayoutManager->FindWidget(name);
        auto* drawable = dynamic_cast<hxWidgetEx<Glim::Widget>*>(widget);
        if (drawable == nullptr)
            continue;
        Glim::Graphics curtain(graphics);
        curtain.mTransX += static_cast<float>(widget->GetInt("Left") + hxScreenMarginX());
        curtain.mTransY += static_cast<float>(widget->GetInt("Top"));
        drawable->DrawContent(curtain);
    }
}

void GameApp::ToggleFullScreen()
{
    SetWindowed(!m_bWindowed);
    ClearKeyStates();
    if (!m_pMenu)
        return;
    if (m_pMenu->m_Options.m_bShown)
        m_pMenu->m_Options.SyncFullScreenCheckbox();
    m_pMenu->m_Options.WriteProfile();
}
