#include "game/Login.h"

#include <cstdlib>

#include "game/PlayerName.h"
#include "game/SaveFolder.h"
#include "storage/IniStore.h"

TLogin::TLogin()
{
    LoadLastPlayer();
}

std::string TLogin::GetGameIniPath()
{
    return Game::GetSaveFolder() + "game.ini";
}

void TLogin::LoadLastPlayer()
{
    m_sName = Glim::IniStore::GetString("Game", "PlayerName", "", GetGameIniPath());
}

void TLogin::SaveLastPlayer()
{
    (void)Glim::IniStore::SetString("Game", "PlayerName", m_sName, GetGameIniPath());
}

bool TLogin::WasIntroPlayedOnce()
{
    const std::string path = GetGameIniPath();
    Glim::IniStore::Forget(path);
    const std::string value = Glim::IniStore::GetString("Game", "Intro1OncePlayed", "", path);
    return std::strtol(value.c_str(), nullptr, 10) != 0;
}

void TLogin::GetName(std::string& out) const
{
    out = Game::IsUsablePlayerName(m_sName) ? m_sName : std::string();
}

void TLogin::GetSavePath(std::string& out) const
{
    out = Game::PlayerFilePath(Game::GetSaveFolder(), m_sName, m_bCampaign ? "_ce.xml" : "_se.xml");
}

void TLogin::GetIniPath(std::string& out) const
{
    out = Game::PlayerFilePath(Game::GetSaveFolder(), m_sName, ".ini");
}
