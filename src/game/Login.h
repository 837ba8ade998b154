#pragma once

// The current player and the name-entry dialog ("screen\Login\layout.xml"):
// the welcome entry of a first start (mode 0), the renaming of a player
// (mode 1) and a new player (mode 2). Every path of a player's files comes
// from here, through Game::PlayerFilePath, so a name that could not have
// been typed (a hand-edited "PlayerName=../x") reaches no path: it counts as
// no player.
//
// Every source of a name passes one check (Game::IsUsablePlayerName): OK on
// typed or pasted text, "PlayerName" of the save folder's "game.ini", and
// the player selection's names cut from file names.
//
// Thread: main thread.

#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "framework/widgets/Listeners.h"

class TLogin;
class TMenu;

// The edit field's listener: which characters and texts the field takes.
class TLoginNameListener : public Glim::EditListener {
public:
    explicit TLoginNameListener(TLogin* login) : m_pLogin(login) {}

    bool AcceptsKey(int id, int keyCode) override;
    // Enter runs TLogin::OnOK (which unloads the field's layout; the field
    // itself is deleted only at the next update) and is refused.
    bool AcceptsChar(int id, char character) override;
    bool AcceptsText(int id, const std::string& text) override;
    void EditMouseDown() override;

private:
    TLogin* m_pLogin;
};

class TLogin {
public:
    static constexpr const char* kLayout = "screen\\Login\\layout.xml";
    // The first player's way on; a new name or player has OK and Cancel.
    static constexpr const char* kOkButton = "Login_button_ok";
    static constexpr int kModeWelcome = 0;
    static constexpr int kModeRename = 1;
    static constexpr int kModeNewPlayer = 2;
    static constexpr size_t kMaxNameLength = 12;
    // The buttons that leave the dialog in `mode`, and the widgets it hides
    // as it opens in that mode: the dialog is judged, by the game and by
    // the start's check, as it opens.
    static std::vector<std::string> WaysOnIn(int mode);
    static std::vector<std::string> HiddenIn(int mode);

    // `menu` is borrowed (null in tests of the player alone). Registers
    // "LoginOnOK", "LoginRenameOnOK" and "LoginRenameOnCancel" and reads the
    // last player.
    explicit TLogin(TMenu* menu = nullptr);
    virtual ~TLogin();
    TLogin(const TLogin&) = delete;
    TLogin& operator=(const TLogin&) = delete;

    // Opens the dialog; mode 0 does nothing while a player is current. The
    // welcome entry has only OK; a rename and a new player OK and Cancel.
    virtual void Show(int mode);
    virtual void Spare() {}
    // Accepts the typed name (also Enter in the field). In the welcome the
    // name of a player the save folder holds, in any letter case, makes
    // that player current (TSelPlr::TakePlayer); elsewhere it is refused.
    void OnOK();
    // The Cancel of a rename or a new player: the box closes, nothing made.
    void OnRenameCancel();
    // Per frame: the 0.3 s fade-in.
    void UpdateFade();

    // "PlayerName" of section "Game" of the save folder's "game.ini"; a name
    // that fails the check is refused (no player) with one trace line.
    void LoadLastPlayer();
    // Writes the current name back as "PlayerName".
    void SaveLastPlayer();
    // No usable player recorded yet in the save folder's "game.ini" (read
    // from disk): the welcome entry then makes the first player's files.
    static bool IsFirstPlayer();
    // "Intro1OncePlayed" of the save folder's "game.ini", read from disk.
    bool WasIntroPlayedOnce();
    // Writes "Intro1OncePlayed=1" (the end of the first intro).
    void SetIntroPlayedOnce();

    // The current name when it is usable, else "".
    void GetName(std::string& out) const;
    void SetName(const std::string& name) { m_sName = name; }
    void SetCampaign(bool bonusChapter) { m_bCampaign = bonusChapter; }
    bool GetCampaign() const { return m_bCampaign; }
    // save folder + name + "_se.xml" / "_ce.xml"; "" without a usable name.
    void GetSavePath(std::string& out) const;
    // save folder + name + ".ini"; "" without a usable name.
    void GetIniPath(std::string& out) const;
    void SetEditText(const std::string& text) { m_sEditText = text; }
    bool IsOpen() const { return m_bOpen; }
    int GetMode() const { return m_iMode; }

    // The save folder's own settings file.
    static std::string GetGameIniPath();
    // The localised "Enter your name".
    static std::string GetPlaceholder();
    // The text rule: refused when it holds the placeholder or is longer
    // than 12 characters.
    static bool IsAcceptableText(const std::string& text);
    // The character rule of typed characters (Enter aside).
    static bool IsAcceptableChar(char character);

    // Fields, in order.
    float m_fFadeStart = 0.0f;
    TLoginNameListener m_NameListener{this};
    bool m_bCampaign = false;
    std::string m_sName;
    std::string m_sEditText;
    std::string m_sNameBeforeRenaming;
    bool m_bOpen = false;
    int m_iMode = kModeWelcome;

private:
    void OnOKClicked(hxWidgetEvent* event);
    void OnRenameCancelClicked(hxWidgetEvent* event);
    void ShowHint(const char* text);

    TMenu* m_pMenu;
};
