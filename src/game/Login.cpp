/*
 * Runs the name-entry dialog and keeps track of the current player. Show opens the layout for one
 * of three modes, the listener filters what goes into the field, and OnOK, reached by Enter or an
 * OK button, checks the text and branches by mode. The welcome makes the name current and records
 * it in "game.ini", a rename moves the settings file and informs the player selection, and a new
 * player is only reported to that selection. Show leaves the mode, the edit text and the name
 * before renaming in members that OnOK reads, so it has to run first.
 */
#include "game/Login.h"

#include <cstdlib>
#include <span>

#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxEditWidget.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "game/PlayerName.h"
#include "game/SaveFolder.h"
#include "game/SelPlr.h"
#include "platform/files/FileSystem.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/IniStore.h"
#include "storage/StringUtil.h"

namespace {

// What the dialog shows in which mode (welcome, rename, new player), and
// hides in the others. A new player, like a new name, may be called off:
// both get OK and Cancel. Only the first player of a start must be made.
struct TModeWidget {
    const char* name;
    bool shown[3];
};
constexpr TModeWidget kModeWidgets[] = {
    {"Login_welcome_text", {true, false, false}},
    {"Login_changename_text", {false, true, false}},
    {"Login_newplayer_text", {false, false, true}},
    {"Login_renamebutton_ok", {false, true, true}},
    {"Login_renamebutton_ok_text", {false, true, true}},
    {"Login_renamebutton_cancel", {false, true, true}},
    {"Login_renamebutton_cancel_text", {false, true, true}},
    {"Login_button_ok", {true, false, false}},
    {"Login_button_ok_text", {true, false, false}},
};

constexpr float kFadeSeconds = 0.3f;

hxEditWidget* FindNameField()
{
    // The cast gives null for a widget of another type, so callers need just one test before they
    // use the field.
    return dynamic_cast<hxEditWidget*>(Game::FindWidget("LoginName"));
}

// An empty file; failure is ignored, as for every profile file operation.
void CreateEmptyFile(const std::string& path)
{
    // Game::PlayerFilePath gives an empty path for a name that is not usable, and then nothing is
    // written.
    if (!path.empty())
        (void)Platform::WriteFileAtomically(path, std::span<const uint8_t>());
}

} // namespace

// ---------------------------------------------------------------------------
// The field's listener

bool TLoginNameListener::AcceptsKey(int, int)
{
    // Every key passes here; the filtering is done on characters and on whole texts below.
    return true;
}

bool TLoginNameListener::AcceptsChar(int, char character)
{
    if (character == '\r') {
        m_pLogin->OnOK();
        return false;
    }
    return TLogin::IsAcceptableChar(character);
}

bool TLoginNameListener::AcceptsText(int, const std::string& text)
{
    return TLogin::IsAcceptableText(text);
}

void TLoginNameListener::EditMouseDown()
{
    // A click removes the placeholder, since OnOK refuses a text that still contains it.
    hxEditWidget* field = FindNameField();
    if (field != nullptr && field->m_sText.find(TLogin::GetPlaceholder()) != std::string::npos)
        field->SetText("", true);
}

// ---------------------------------------------------------------------------

TLogin::TLogin(TMenu* menu) : m_pMenu(menu)
{
    // Both OK buttons share one handler, because the stored mode and not the button decides what
    // OK does.
    hxRegisterCallback::Register("LoginOnOK", hxMakeFunctor(this, &TLogin::OnOKClicked));
    hxRegisterCallback::Register("LoginRenameOnOK", hxMakeFunctor(this, &TLogin::OnOKClicked));
    hxRegisterCallback::Register("LoginRenameOnCancel", hxMakeFunctor(this, &TLogin::OnRenameCancelClicked));
    LoadLastPlayer();
}

TLogin::~TLogin()
{
    // The registered functors are bound to this object, so the names must be released before it is
    // gone.
    hxRegisterCallback::Unregister("LoginOnOK");
    hxRegisterCallback::Unregister("LoginRenameOnOK");
    hxRegisterCallback::Unregister("LoginRenameOnCancel");
}

std::string TLogin::GetGameIniPath()
{
    return Game::GetSaveFolder() + "game.ini";
}

std::string TLogin::GetPlaceholder()
{
    return g_Localization.GetString("Enter your name");
}

bool TLogin::IsAcceptableText(const std::string& text)
{
    const std::string placeholder = GetPlaceholder();
    // Searching for an empty string succeeds at position 0, so without the first test an empty
    // placeholder would make every text unacceptable.
    if (!placeholder.empty() && text.find(placeholder) != std::string::npos)
        return false;
    return text.size() <= kMaxNameLength;
}

bool TLogin::IsAcceptableChar(char character)
{
    switch (character) {
    case 3:    // copy
    case 22:   // paste
    case 24:   // cut
    case 26:   // undo
    case ' ':
        return true;
    default:
        // Only ASCII letters and digits pass, so accented letters and punctuation cannot be typed,
        // nor can the dots and slashes of a path.
        return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
               (character >= '0' && character <= '9');
    }
}

void TLogin::Show(int mode)
{
    m_iMode = mode;
    m_fFadeStart = static_cast<float>(hxGameTime());
    if (mode == kModeWelcome) {
        if (!m_sName.empty())
            return;
        m_sEditText = GetPlaceholder();
    } else if (mode == kModeNewPlayer) {
        m_sEditText = GetPlaceholder();
    } else if (mode == kModeRename) {
        // The old name is taken from the edit text, so a caller must pass the player's name to
        // SetEditText before opening a rename.
        m_sNameBeforeRenaming = m_sEditText;
    }
    const std::vector<std::string> hidden = HiddenIn(mode);
    if (!hxOpenPage(kLayout, true, "12", {}, WaysOnIn(mode), {}, hidden))
        return;

    if (hxEditWidget* field = FindNameField()) {
        field->SetText(m_sEditText, true);
        field->m_pListener = &m_NameListener;
        field->m_iCursor = static_cast<int>(field->m_sText.size());
        // The cursor stands at the end. In a rename the anchor joins it, both at 4 for "Anna", so
        // no text lies between them; in the other modes an anchor of 0 spans the whole
        // placeholder.
        field->m_iAnchor = mode == kModeRename ? field->m_iCursor : 0;
        if (GameApp* app = GameApp::Get()) {
            if (Glim::WidgetManager* manager = app->GetWidgetManager())
                manager->SetFocus(field);
        }
    }
    // All mode widgets are shown first and the unwanted ones hidden after that, so the result does
    // not depend on what was visible before. Swapping the two loops would leave everything
    // visible.
    for (const TModeWidget& widget : kModeWidgets)
        Game::SetWidgetProperty(widget.name, "Visible", "1");
    for (const std::string& name : hidden)
        Game::SetWidgetProperty(name.c_str(), "Visible", "0");
    m_bOpen = true;
}

std::vector<std::string> TLogin::WaysOnIn(int mode)
{
    if (mode == kModeWelcome)
        return {kOkButton};
    // A new player uses the same pair of buttons as a rename, matching the rows of kModeWidgets
    // that are shown in both modes.
    return {"Login_renamebutton_ok", "Login_renamebutton_cancel"};
}

std::vector<std::string> TLogin::HiddenIn(int mode)
{
    // The range test stands before the table access, so a mode outside 0 to 2 hides all nine
    // widgets instead of reading past the row. Mode 1 hides four: the welcome text, the new-player
    // text, and the plain OK button with its label.
    std::vector<std::string> hidden;
    for (const TModeWidget& widget : kModeWidgets)
        if (mode < 0 || mode > 2 || !widget.shown[mode])
            hidden.emplace_back(widget.name);
    return hidden;
}

void TLogin::OnOK()
{
    // If the field is not found, the name already in m_sEditText is used. Otherwise the length
    // rule applies to the raw text, blanks included, before NormalizeBlanks tidies a copy. A
    // refusal here or just below returns with the dialog still open.
    if (hxEditWidget* field = FindNameField()) {
        if (!IsAcceptableText(field->m_sText))
            return;
        std::string text = field->m_sText;
        Glim::NormalizeBlanks(text);
        m_sEditText = text;
    }
    if (m_sEditText.empty())
        return;
    // Pasted text passes only the text rule; no name that fails the one
    // check becomes part of a file name.
    if (!Game::IsUsablePlayerName(m_sEditText))
        return;

    // A rename confirmed without a change would find the player's own profile and be refused as
    // taken, so it skips the test for existing names.
    const bool renamingToItself = m_iMode == kModeRename && m_sEditText == m_sNameBeforeRenaming;
    TSelPlr* selection = m_pMenu != nullptr ? &m_pMenu->GetSelPlr() : nullptr;
    if (!renamingToItself && TSelPlr::ProfileExists(m_sEditText)) {
        // The welcome asks only while no player is current ("game.ini" lost
        // or moved aside): a name the folder holds is that player come
        // back, with his settings and progress. A new or renamed player
        // may not take another's name.
        const std::string own = m_iMode == kModeWelcome ? TSelPlr::FindProfile(m_sEditText) : std::string();
        // Outside the welcome this is empty by construction, so renaming "Anna" to an existing
        // "Ben" shows the hint and leaves the dialog open for another try.
        if (own.empty()) {
            ShowHint("Such profile already exists...");
            return;
        }
        Game::PlaySoundEffect("SE_CLICK_MENU");
        Game::UnloadLayout(kLayout);
        m_bOpen = false;
        if (selection != nullptr) {
            // The name found in the folder is passed on rather than the typed one, as the two may
            // differ in letter case.
            selection->TakePlayer(own);
        } else {
            m_sName = own;
            SaveLastPlayer();
        }
        return;
    }
    Game::PlaySoundEffect("SE_CLICK_MENU");

    const std::string folder = Game::GetSaveFolder();
    if (m_iMode == kModeWelcome) {
        m_sName = m_sEditText;
        // Must be asked before SaveLastPlayer below: once the name is recorded in "game.ini", the
        // answer is no and the first player's files would not be made.
        if (IsFirstPlayer()) {
            CreateEmptyFile(Game::PlayerFilePath(folder, m_sName, "_se.xml"));
            CreateEmptyFile(Game::PlayerFilePath(folder, m_sName, "_ce.xml"));
            if (m_pMenu != nullptr)
                m_pMenu->SaveOptions();
        }
        SaveLastPlayer();
        Game::UnloadLayout(kLayout);
        if (m_pMenu != nullptr)
            m_pMenu->UpdatePlayerNameText();
    } else if (m_iMode == kModeRename) {
        const std::string oldName = m_sNameBeforeRenaming;
        const std::string oldIni = Game::PlayerFilePath(folder, oldName, ".ini");
        const std::string newIni = Game::PlayerFilePath(folder, m_sEditText, ".ini");
        // Only the settings file is moved here, and equal paths, as in a rename to the same name,
        // are left alone. The selection gets both names afterwards.
        if (!oldIni.empty() && !newIni.empty() && oldIni != newIni)
            (void)Platform::RenameFile(oldIni, newIni);
        // The store's cached copies would bring the old settings back.
        if (!oldIni.empty())
            Glim::IniStore::Forget(oldIni);
        if (!newIni.empty())
            Glim::IniStore::Forget(newIni);
        Game::UnloadLayout(kLayout);
        if (selection != nullptr)
            selection->ApplyLoginResult(kModeRename, m_sEditText, oldName);
        // The current player keeps being current under the new name, or
        // the next automatic save would write the old profile again.
        if (!m_sName.empty() && m_sName == oldName) {
            // With "Anna" current, renaming her to "Eve" records "Eve" in "game.ini"; renaming
            // "Ben" instead leaves the current player and the file as they are.
            m_sName = m_sEditText;
            SaveLastPlayer();
            if (m_pMenu != nullptr)
                m_pMenu->UpdatePlayerNameText();
        }
    } else if (m_iMode == kModeNewPlayer) {
        // The current player is not changed here; the selection receives the new name and an empty
        // old one.
        Game::UnloadLayout(kLayout);
        if (selection != nullptr)
            selection->ApplyLoginResult(kModeNewPlayer, m_sEditText, std::string());
    }
    // Each accepted mode ends here, while the refusals above return early and keep the dialog
    // marked open.
    m_bOpen = false;
}

void TLogin::OnRenameCancel()
{
    Game::UnloadLayout(kLayout);
    m_bOpen = false;
}

void TLogin::UpdateFade()
{
    // The fade counts from the game time stored by Show, so opening the dialog again restarts it.
    Game::UpdateLayoutFade(m_fFadeStart, kLayout, kFadeSeconds);
}

void TLogin::LoadLastPlayer()
{
    m_sName = Glim::IniStore::GetString("Game", "PlayerName", "", GetGameIniPath());
    // Only the name in memory is cleared; the entry in "game.ini" stays until SaveLastPlayer
    // writes a new one.
    if (!m_sName.empty() && !Game::IsUsablePlayerName(m_sName)) {
        Platform::WriteDebugOutput("Login: \"PlayerName\" is no usable player name; no player is current\n");
        m_sName.clear();
    }
}

bool TLogin::IsFirstPlayer()
{
    // The intro's flag may have made "game.ini" already, so the file alone
    // says nothing: no usable player recorded in it is what counts. Asked
    // of the disk, as another run may have written it.
    const std::string path = GetGameIniPath();
    // Drops the cached copy, so that the next read goes to the disk.
    Glim::IniStore::Forget(path);
    return !Game::IsUsablePlayerName(Glim::IniStore::GetString("Game", "PlayerName", "", path));
}

void TLogin::SaveLastPlayer()
{
    (void)Glim::IniStore::SetString("Game", "PlayerName", m_sName, GetGameIniPath());
}

bool TLogin::WasIntroPlayedOnce()
{
    const std::string path = GetGameIniPath();
    Glim::IniStore::Forget(path);
    const std::string value = Glim::IniStore::GetString("Game", "Intro1OncePlayed", "", path).substr(0, 260);
    // A missing entry or text without a leading number converts to 0 and counts as not played;
    // "1", as SetIntroPlayedOnce writes it, counts as played.
    return std::strtol(value.c_str(), nullptr, 10) != 0;
}

void TLogin::SetIntroPlayedOnce()
{
    (void)Glim::IniStore::SetString("Game", "Intro1OncePlayed", "1", GetGameIniPath());
}

void TLogin::GetName(std::string& out) const
{
    // Checked again on the way out, because SetName stores a name without testing it.
    out = Game::IsUsablePlayerName(m_sName) ? m_sName : std::string();
}

void TLogin::GetSavePath(std::string& out) const
{
    // The campaign flag picks the file, so one player has separate saves for the main game and the
    // bonus chapter.
    out = Game::PlayerFilePath(Game::GetSaveFolder(), m_sName, m_bCampaign ? "_ce.xml" : "_se.xml");
}

void TLogin::GetIniPath(std::string& out) const
{
    out = Game::PlayerFilePath(Game::GetSaveFolder(), m_sName, ".ini");
}

void TLogin::OnOKClicked(hxWidgetEvent*)
{
    // The event is not looked at; a click does exactly what Enter in the field does.
    OnOK();
}

void TLogin::OnRenameCancelClicked(hxWidgetEvent*)
{
    OnRenameCancel();
}

void TLogin::ShowHint(const char* text)
{
    if (GameApp* app = GameApp::Get())
        app->m_HintWindow.ShowText(hxGetMsg("Login.cpp", text), "0xFFFFFFFF");
}
