// The services the gameplay objects ask of the application (gameplay/
// AppServices.h) that are more than handing out a member.

#include <cstdint>

#include "audio/TrackPlayers.h"
#include "audio/Voice.h"
#include "game/GameApp.h"
#include "game/Menu.h"

// Forwards requests from the gameplay objects to the GameApp members that do the work, such as the
// menu, the music player and the effects manager. The static calls go to GameApp's functions of
// the same name, so callers need only the interface. Members held by pointer are tested first:
// without them a request does nothing and a query answers false.
TAppServices* TAppServices::Get()
{
    return GameApp::Get();
}

int TAppServices::GetDifficultyOptions()
{
    return GameApp::GetDifficultyOptions();
}

float TAppServices::GetHintRechargeTime()
{
    return GameApp::GetHintRechargeTime();
}

float TAppServices::GetSkipRechargeTime()
{
    return GameApp::GetSkipRechargeTime();
}

void GameApp::PlayMusicTrack(int track)
{
    // The cast keeps the low 16 bits, so -1 would arrive as 65535.
    if (m_pMusicPlayer)
        (void)m_pMusicPlayer->SetTrack(static_cast<uint16_t>(track));
}

void GameApp::PlayVoice(const std::string& name)
{
    if (m_pVoice)
        m_pVoice->Play(name, false, 1.0f);
}

void GameApp::PlayEffect(int effect, int x, int y, int zOrder, int layer)
{
    m_EffectsManager.PlayEffect(&m_EffectsManager, effect, x, y, zOrder, layer);
}

TAchievementCounters GameApp::AchievementCounters()
{
    // The values are matched by position, so their order must follow the fields of
    // TAchievementCounters.
    return {m_iAchievementHOThreeInRow, m_iAchievementHONoHint, m_iAchievementMGThreeInRow, m_iAchievementMGNoSkip};
}

void GameApp::ShowOptions()
{
    if (m_pMenu)
        m_pMenu->m_Options.Show();
}

bool GameApp::IsOptionsShown() const
{
    return m_pMenu && m_pMenu->m_Options.m_bShown;
}

void GameApp::ShowCollectibles()
{
    if (m_pMenu)
        m_pMenu->m_DlgCollect.Show();
}

bool GameApp::IsCollectiblesShown() const
{
    return m_pMenu && m_pMenu->m_DlgCollect.m_bShown;
}

void GameApp::ShowAchievements()
{
    if (m_pMenu)
        m_pMenu->m_DlgAchieve.Show();
}
