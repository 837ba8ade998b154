// The play road of the main menu: from "Play" (or the campaign chooser) to
// the first scene or to the saved one, and the profile save back.

#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "platform/files/FileSystem.h"
#include "platform/system/Trace.h"

namespace {

constexpr const char* kPlayFadeOut = "screen\\MainMenu\\fadeout.xml";
// The save is renamed to "<save>.bad", never deleted.
constexpr const char* kCorruptedKept = "Profile data was corrupted. It has been kept aside; Play starts a new game.";
constexpr const char* kCorruptedStays = "Profile data was corrupted and could not be kept aside.";
constexpr const char* kNotSaved = "Profile data could not be saved. Progress since the last save may be lost.";
constexpr int kFinishedProgress = 14;

// The menu's messages live in the section "menu_msg".
void ShowMenuHint(const char* text)
{
    if (GameApp* app = GameApp::Get())
        app->m_HintWindow.ShowText(hxGetMsg("Menu.cpp", text), "0xFFFFFFFF");
}

// No game yet: no save, or an empty one (the campaign chooser's reset
// leaves it). Any other save that cannot be used, however short, is kept
// aside: a new game would write over it. A pipe, socket or device in its
// place cannot be read and counts as a damaged save.
bool IsNoGame(const std::string& path)
{
    if (path.empty())
        return true;
    const std::optional<Platform::FileInfo> info = Platform::GetFileInfo(path);
    return !info || info->isFolder || (!info->isSpecial && info->size == 0);
}

} // namespace

void TMenu::StartMainStory()
{
    std::string name;
    m_Login.GetName(name);
    if (name.empty()) {
        m_Login.Show(TLogin::kModeWelcome);
        return;
    }
    GameApp* app = GameApp::Get();
    int progress = 0;
    if (app != nullptr)
        app->ReadProgressId(progress);
    if (progress == kFinishedProgress) {
        ShowMenuHint("Game is finished...");
        return;
    }
    m_Login.SetCampaign(false);
    StartSelectedCampaign();
}

void TMenu::StartBonusChapter()
{
    std::string name;
    m_Login.GetName(name);
    if (name.empty()) {
        m_Login.Show(TLogin::kModeWelcome);
        return;
    }
    m_Login.SetCampaign(true);
    StartSelectedCampaign();
}

void TMenu::StartSelectedCampaign()
{
    std::string path;
    GetSavePath(path);
    if (GameApp::SaveFileParses(path)) {
        FadeOutToGame();
        return;
    }
    if (IsNoGame(path)) {
        m_Difficulty.Show(false);
        return;
    }
    ShowMenuHint(SetAsideBadSave(path) ? kCorruptedKept : kCorruptedStays);
}

void TMenu::FadeOutToGame()
{
    m_bBusy = true;
    if (g_pLayoutManager != nullptr)
        // Nothing of the menu answers the mouse while it fades out into the
        // game, its boxes included: a button the difficulty's OK lay over
        // neither glows nor sounds under the still pointer.
        hxBeginChangeWhilePlaying(kPlayFadeOut, hxChangeOrder_Screen);
    hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(kPlayFadeOut)
                                                                : nullptr;
    if (fade != nullptr)
        fade->PlayRange(0, 30, false, hxMakeFunctor(this, &TMenu::OnPlayFadeOutDone));
    else
        OnPlayFadeOutDone(nullptr);   // a missing fade-out ends at once
}

void TMenu::OnPlayFadeOutDone(hxWidgetEvent*)
{
    m_bBusy = false;
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->EndChange(kPlayFadeOut);
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    if (app->GoToScreenById(app->GetStartScreenId()))
        return;
    std::string path;
    GetSavePath(path);
    // Into a fresh game, as a new run of the program loads it: a game left
    // for the menu in the middle of an end saved the end as it stood, and
    // what its scenes did afterwards on the way out is not the save's.
    app->ResetGame();
    if (app->Load(path.c_str()))
        return;
    if (IsNoGame(path)) {
        // A new bonus chapter has no first scene of its own: back to the
        // menu rather than a menu left faded out.
        app->SetState(m_Login.GetCampaign() ? STATE_MAIN_MENU : STATE_SCREEN_01, false);
        return;
    }
    app->SetState(STATE_MAIN_MENU, false);
    ShowMenuHint(SetAsideBadSave(path) ? kCorruptedKept : kCorruptedStays);
}

bool TMenu::SetAsideBadSave(const std::string& path)
{
    // A failed rename leaves the file as it is.
    if (Platform::RenameFile(path, path + ".bad")) {
        Platform::WriteNotice("TMenu: the save \"" + path + "\" was damaged; it is kept as \"" + path + ".bad\"\n");
        return true;
    }
    Platform::WriteNotice("TMenu: the save \"" + path + "\" could not be set aside\n");
    return false;
}

void TMenu::SaveProfile()
{
    Platform::WriteDebugOutput("TMenu: profile save\n");
    std::string name;
    m_Login.GetName(name);
    if (name.empty())
        return;
    m_Login.SaveLastPlayer();
    m_Options.WriteProfile();
    std::string path;
    GetSavePath(path);
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    // Standard error alone is not where a player looks.
    const bool saved = app->Save(path.c_str());
    if (!saved && !m_bSaveFailureTold)
        ShowMenuHint(kNotSaved);
    m_bSaveFailureTold = !saved;
}
