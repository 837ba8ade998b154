#pragma once

// The current player and the paths of the player's files. Every path comes
// from Game::PlayerFilePath, so a name that could not have been typed (a
// hand-edited "PlayerName=../x") reaches no path: it counts as no player.
// The name-entry dialog itself comes with the menus. Main thread.

#include <string>

class TLogin {
public:
    // Reads the last player.
    TLogin();
    virtual ~TLogin() = default;
    TLogin(const TLogin&) = delete;
    TLogin& operator=(const TLogin&) = delete;

    // "PlayerName" of section "Game" of the save folder's "game.ini".
    void LoadLastPlayer();
    // Writes the current name back as "PlayerName".
    void SaveLastPlayer();
    // "Intro1OncePlayed" of the save folder's "game.ini", read from disk.
    bool WasIntroPlayedOnce();

    // The current name when it is usable, else "".
    void GetName(std::string& out) const;
    void SetName(const std::string& name) { m_sName = name; }
    void SetCampaign(bool bonusChapter) { m_bCampaign = bonusChapter; }
    bool GetCampaign() const { return m_bCampaign; }
    // save folder + name + "_se.xml" / "_ce.xml"; "" without a usable name.
    void GetSavePath(std::string& out) const;
    // save folder + name + ".ini"; "" without a usable name.
    void GetIniPath(std::string& out) const;

    // The save folder's own settings file.
    static std::string GetGameIniPath();

private:
    bool m_bCampaign = false;
    std::string m_sName;
};
