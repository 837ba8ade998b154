/*
 * Opens the more-games page, fades it in and turns its buttons into an exit or a web page. The
 * constructor registers the button callbacks under fixed names, and the widget events arrive
 * through them. Show stamps the fade start that UpdateFade then works from on later frames.
 */
#include "game/MoreGames.h"

#include "engine/core/hxRegisterCallback.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/Achievements.h"
#include "game/MenuHelpers.h"
#include "platform/system/GameClock.h"
#include "platform/system/Shell.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"

TMoreGames::TMoreGames()
{
    auto add = [this](const char* name, void (TMoreGames::*member)(hxWidgetEvent*)) {
        hxRegisterCallback::Register(name, hxMakeFunctor(this, member));
        m_RegisteredNames.emplace_back(name);
    };
    add("MOREGAMES_EXIT_TO_MENU", &TMoreGames::OnExit);
    add("MORE_Target_goto_web_QVR1", &TMoreGames::OnWebQvr);
    add("MORE_Target_goto_web_Nrx1", &TMoreGames::OnWebNrx);
}

TMoreGames::~TMoreGames()
{
    // The registered functors point at this object, so they have to go before it does.
    for (const std::string& name : m_RegisteredNames)
        hxRegisterCallback::Unregister(name);
}

void TMoreGames::Show()
{
    if (!hxOpenPage(kLayout, false, "12", {}, {"MOREGAMES_EXIT_TO_MENU"}))
        return;
    m_fFadeStart = static_cast<float>(hxClockTime());
    UpdateFade();
    Game::PlayAnimationLooping(kLoop);
}

void TMoreGames::UpdateFade()
{
    Game::UpdateClockFade(m_fFadeStart, kLayout);
}

void TMoreGames::OnExit(hxWidgetEvent*)
{
    Game::UnloadLayout(kLayout);
}

void TMoreGames::OnWebQvr(hxWidgetEvent*)
{
    OpenWebPage("QVR1_URL");
}

void TMoreGames::OnWebNrx(hxWidgetEvent*)
{
    OpenWebPage("NRX1_URL");
}

void TMoreGames::OpenWebPage(const char* key)
{
    Game::UnloadLayout(kLayout);
    // The file name is appended without a separator, so the base folder has to end in one.
    const std::string ini = Glim::GroupFileStore::GetBaseFolder() + "game.ini";
    const std::string url = Glim::IniStore::GetString("Game", key, "", ini);
    (void)Platform::OpenUrl(url);
}
