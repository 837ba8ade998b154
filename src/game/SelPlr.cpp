/*
 * Lets the user pick, add, rename or delete a player. Profiles have no index of their own: they
 * are worked out from the save folder's file names whenever they are asked for, and Show copies
 * them into the list widget, whose selection the button handlers then read back. OK ends in
 * TakePlayer, which makes the name current before options are loaded. New and rename pass through
 * the name entry and finish in ApplyLoginResult; delete passes through a yes/no question and
 * finishes in DeleteSelected. The callback names registered in the constructor tie the layout's
 * buttons to these methods.
 */
#include "game/SelPlr.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxListWidget.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "game/PlayerName.h"
#include "game/SaveFolder.h"
#include "platform/files/FileSystem.h"
#include "platform/system/GameClock.h"
#include "storage/IniStore.h"

namespace {

constexpr float kFadeSeconds = 0.3f;

// Folds A to Z only, whatever the locale; other bytes stay as they are, so names that differ in
// the case of an accented letter count as different. The length never changes, which lets
// PlayerOfFile use an offset found in the lowered copy on the original name.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

bool EndsWith(const std::string& lowerName, std::string_view ending)
{
    // The size test must come first: with a name shorter than the ending the subtraction would
    // wrap round to a huge offset and compare would throw. Both arguments must already be in lower
    // case.
    return lowerName.size() >= ending.size() &&
           lowerName.compare(lowerName.size() - ending.size(), ending.size(), ending) == 0;
}

// The save folder's plain files.
std::vector<std::string> SaveFolderFiles()
{
    std::vector<std::string> names;
    std::optional<std::vector<Platform::FolderEntry>> entries = Platform::ListFolder(Game::GetSaveFolder());
    // A folder that cannot be listed counts as an empty one, so callers see no profiles, not an
    // error.
    if (!entries)
        return names;
    for (const Platform::FolderEntry& entry : *entries) {
        if (!entry.isFolder)
            names.push_back(entry.name);
    }
    return names;
}

// The player a save document of the save folder belongs to ("*.xml" holding
// "_se.xml" or "_ce.xml", the name cut at the first of them, in the file's
// letter case); empty for any other file. A damaged save set aside as
// "<save>.bad" still names its player. A settings file alone makes no
// player: it outlives a player whose saves were deleted by hand.
std::string PlayerOfFile(const std::string& file)
{
    const std::string lower = Lower(file);
    if (!EndsWith(lower, ".xml") && !EndsWith(lower, ".xml.bad"))
        return {};
    // npos is the largest size_t, so min yields the one ending that was found, or npos when
    // neither was. "Ann_SE.xml" and "Ann_se.xml.bad" both cut at 3 and give "Ann"; "_se.xml" cuts
    // at 0 and gives an empty name; "notes.xml" gives npos and so an empty name too.
    const size_t cut = std::min(lower.find("_se.xml"), lower.find("_ce.xml"));
    return cut != std::string::npos ? file.substr(0, cut) : std::string();
}

} // namespace

TSelPlr::TSelPlr(TMenu* menu) : m_pMenu(menu)
{
    // The functors hold this object's address, so a name registered here must also stand in the
    // destructor's list; one left behind would call into a destroyed object.
    hxRegisterCallback::Register("SelPlr_OK", hxMakeFunctor(this, &TSelPlr::OnOKClicked));
    hxRegisterCallback::Register("SelPlr_New", hxMakeFunctor(this, &TSelPlr::OnNewClicked));
    hxRegisterCallback::Register("SelPlr_Edit", hxMakeFunctor(this, &TSelPlr::OnEditClicked));
    hxRegisterCallback::Register("SelPlr_Delete", hxMakeFunctor(this, &TSelPlr::OnDeleteClicked));
}

TSelPlr::~TSelPlr()
{
    for (const char* name : {"SelPlr_OK", "SelPlr_New", "SelPlr_Edit", "SelPlr_Delete"})
        hxRegisterCallback::Unregister(name);
}

Glim::ListWidget* TSelPlr::FindList() const
{
    // Looked up afresh on each call, so no pointer outlives an unloaded layout. Null when there is
    // no such widget or it is not a list; callers must test for it.
    return dynamic_cast<hxListWidget*>(Game::FindWidget("PlayersList"));
}

std::string TSelPlr::GetSelectedName() const
{
    Glim::ListWidget* list = FindList();
    // The index is tested at both ends because it may be negative or lie past the last line of an
    // empty or shortened list.
    if (list == nullptr || list->m_iSelected < 0 || list->m_iSelected >= list->GetLineCount())
        return {};
    return list->GetLineText(list->m_iSelected);
}

std::vector<std::string> TSelPlr::ListProfiles()
{
    // The set both sorts and merges: "Ann_se.xml" and "Ann_ce.xml" give one "Ann". Merging goes by
    // exact spelling, so "Ann" and "ann" would remain two profiles.
    std::set<std::string> names;
    for (const std::string& file : SaveFolderFiles()) {
        std::string player = PlayerOfFile(file);
        // A file the player did not make through the game ("x y!_se.xml",
        // "..._se.xml") names no profile.
        if (Game::IsUsablePlayerName(player))
            names.insert(std::move(player));
    }
    return {names.begin(), names.end()};
}

bool TSelPlr::ProfileExists(const std::string& name)
{
    // Unlike ListProfiles this does not ask IsUsablePlayerName, so a name can count as taken
    // without appearing in the list.
    const std::string wanted = Lower(name);
    for (const std::string& file : SaveFolderFiles()) {
        const std::string player = PlayerOfFile(file);
        if (!player.empty() && Lower(player) == wanted)
            return true;
    }
    return false;
}

std::string TSelPlr::FindProfile(const std::string& name)
{
    const std::vector<std::string> names = ListProfiles();
    // The exact pass comes first because "Ann" sorts before "ann": with both present, a search for
    // "ann" that ignored case from the start would return "Ann".
    if (std::find(names.begin(), names.end(), name) != names.end())
        return name;
    const std::string wanted = Lower(name);
    for (const std::string& profile : names)
        if (Lower(profile) == wanted)
            return profile;
    return {};
}

void TSelPlr::Show()
{
    // OK, with the player chosen, closes the list.
    if (!hxOpenPage(kLayout, true, "12", {}, {"SelPlr_OK_button"}))
        return;
    // Stamped only once the page has opened; a failed open leaves the fade and m_bOpen as they
    // were.
    m_fFadeStart = static_cast<float>(hxGameTime());
    if (Glim::ListWidget* list = FindList()) {
        list->RemoveAllLines();
        list->SelectLine(0);
        std::string current;
        if (m_pMenu != nullptr)
            m_pMenu->GetPlayerName(current);
        const std::string currentLower = Lower(current);
        // -1 stands for "not found yet", so the first match wins and a missing or unknown current
        // player falls back to row 0.
        int selected = -1;
        for (const std::string& name : ListProfiles()) {
            const int row = list->AddLine(name, false);
            if (selected < 0 && !current.empty() && Lower(name) == currentLower)
                selected = row;
        }
        list->SelectLine(selected >= 0 ? selected : 0);
    }
    m_bOpen = true;
    UpdateFade();
}

void TSelPlr::OnOK()
{
    std::string chosen;
    Glim::ListWidget* list = FindList();
    if (list != nullptr && list->GetLineCount() > 0 && list->m_iSelected >= 0 &&
        list->m_iSelected < list->GetLineCount()) {
        Game::PlaySoundEffect("SE_CLICK_MENU");
        // The text must be copied before the layout is unloaded, since the list belongs to that
        // layout.
        chosen = list->GetLineText(list->m_iSelected);
        Game::UnloadLayout(kLayout);
    }
    TakePlayer(chosen);
    m_bOpen = false;
}

void TSelPlr::TakePlayer(const std::string& name)
{
    if (m_pMenu != nullptr && !name.empty()) {
        // The name is set before the options are loaded and saved below; the other way round they
        // would be those of the previous player.
        m_pMenu->GetLogin().SetName(name);
        m_pMenu->GetLogin().SaveLastPlayer();
    }
    if (m_pMenu != nullptr) {
        m_pMenu->UpdatePlayerNameText();
        // Read, then written back: a chosen player's settings file holds
        // every option from here on.
        m_pMenu->LoadOptions();
        m_pMenu->SaveOptions();
    }
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->UnloadAllButMainMenu();
    if (GameApp* app = GameApp::Get())
        app->ResetGame();
    // Repeated after the reset to drop any animation loaded since the first call.
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->UnloadAllButMainMenu();
}

void TSelPlr::OnNew()
{
    Glim::ListWidget* list = FindList();
    // The limit counts list lines: three still admit a new player, four do not. ListProfiles
    // itself has no cap, so a folder with five profiles shows all five.
    if (list != nullptr && list->GetLineCount() >= kMaxProfiles) {
        if (GameApp* app = GameApp::Get())
            app->m_HintWindow.ShowText(hxGetMsg("SelPlr.cpp", "No empty profile slot exists."), "0xFFFFFFFF");
        return;
    }
    Game::PlaySoundEffect("SE_CLICK_MENU");
    // 2 is the new-player mode of ApplyLoginResult; OnEdit uses 1, the rename mode.
    if (m_pMenu != nullptr)
        m_pMenu->GetLogin().Show(2);
}

void TSelPlr::OnEdit()
{
    const std::string name = GetSelectedName();
    if (name.empty())
        return;
    Game::PlaySoundEffect("SE_CLICK_MENU");
    if (m_pMenu != nullptr) {
        m_pMenu->GetLogin().SetEditText(name);
        m_pMenu->GetLogin().Show(1);
    }
}

void TSelPlr::OnDelete()
{
    Game::PlaySoundEffect("SE_CLICK_MENU");
    const std::string name = GetSelectedName();
    if (name.empty())
        return;
    // Only asks. On "yes" DeleteSelected reads the selection again, so the selected line decides
    // what is deleted, not the name shown here.
    if (GameApp* app = GameApp::Get())
        app->m_DlgYesNo.Show(TDlgYN::kKindDeletePlayer, name, hxMakeFunctor(this, &TSelPlr::OnDeleteYes), nullptr);
}

void TSelPlr::DeleteSelected()
{
    Glim::ListWidget* list = FindList();
    const std::string name = GetSelectedName();
    if (list == nullptr || name.empty())
        return;
    const std::string folder = Game::GetSaveFolder();
    for (const char* suffix : {"_se.xml", "_ce.xml", ".ini"}) {
        const std::string path = Game::PlayerFilePath(folder, name, suffix);
        // The result is dropped because a file may well not exist, such as the second save of a
        // player who has only one.
        if (!path.empty())
            (void)Platform::RemoveFile(path);
    }
    const std::string ini = Game::PlayerFilePath(folder, name, ".ini");
    if (!ini.empty())
        Glim::IniStore::Forget(ini);
    // The deleted player stops being current: otherwise the next automatic
    // save would write its files again.
    if (m_pMenu != nullptr) {
        std::string current;
        m_pMenu->GetPlayerName(current);
        if (current == name) {
            m_pMenu->GetLogin().SetName("");
            m_pMenu->GetLogin().SaveLastPlayer();
            m_pMenu->UpdatePlayerNameText();
        }
    }
    list->RemoveLine(list->m_iSelected);
    // Brings the selection back onto an existing line: after deleting row 2 of three, index 2
    // would lie past the two left. With none left, OnNew goes straight to the name entry.
    list->SelectLine(0);
    if (list->GetLineCount() == 0)
        OnNew();
}

void TSelPlr::ApplyLoginResult(int mode, const std::string& name, const std::string& oldName)
{
    Glim::ListWidget* list = FindList();
    // Without the list nothing happens, not even to the files, so the selection page must still be
    // loaded when the name entry reports back.
    if (list == nullptr)
        return;
    const std::string folder = Game::GetSaveFolder();
    if (mode == 1) {
        for (const char* suffix : {"_se.xml", "_ce.xml"}) {
            const std::string from = Game::PlayerFilePath(folder, oldName, suffix);
            const std::string to = Game::PlayerFilePath(folder, name, suffix);
            // Skips a rename onto itself; a change of case alone, "ann" to "Ann", still differs
            // and goes through.
            if (!from.empty() && !to.empty() && from != to)
                (void)Platform::RenameFile(from, to);
        }
        // The line of the profile the rename began with, wherever the
        // selection went meanwhile.
        for (int row = 0; row < list->GetLineCount(); ++row) {
            if (list->GetLineText(row) == oldName) {
                list->SetLineText(row, name);
                list->SelectLine(row);
                break;
            }
        }
    } else if (mode == 2) {
        list->AddLine(name, false);
        // The file's name is what makes the profile: PlayerOfFile never looks inside, so zero
        // bytes are enough for the next ListProfiles to find it.
        const std::string path = Game::PlayerFilePath(folder, name, "_se.xml");
        if (!path.empty())
            (void)Platform::WriteFileAtomically(path, std::span<const uint8_t>());
        list->SelectLine(list->GetLineCount() - 1);
    }
}

void TSelPlr::UpdateFade()
{
    Game::UpdateLayoutFade(m_fFadeStart, kLayout, kFadeSeconds);
}

void TSelPlr::OnOKClicked(hxWidgetEvent*)
{
    OnOK();
}

void TSelPlr::OnNewClicked(hxWidgetEvent*)
{
    OnNew();
}

void TSelPlr::OnEditClicked(hxWidgetEvent*)
{
    OnEdit();
}

void TSelPlr::OnDeleteClicked(hxWidgetEvent*)
{
    OnDelete();
}

void TSelPlr::OnDeleteYes(hxWidgetEvent*)
{
    DeleteSelected();
}
