#pragma once

// The main menu screen, as far as the shell needs it until the menus come:
// its entry shows "screen\mainmenu\layout.xml" on layer 12, "MenuExit" ends
// the game (state 47), and the profile save is a stand-in that traces. It
// owns the current player (TLogin). Main thread.

#include <string>

#include "engine/ThxFunctor.h"
#include "game/GameScreen.h"
#include "game/GameplayStubs.h"
#include "game/Login.h"

class TMenu : public TGameScreen {
public:
    static constexpr const char* kLayout = "screen\\mainmenu\\layout.xml";

    // Reads the last player; registers "MenuExit".
    TMenu();
    ~TMenu() override;
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    void InitOnce() override {}
    // Unloads every layout, loads the cursor's and the hint window's, then
    // the menu layout with its widgets on layer 12.
    void Enter() override;
    void UpdateScreen() override {}
    void PrepareSave() override {}
    void SaveScreenState() override {}
    // Stops every animation.
    void Leave() override;

    // Every frame in every state: the dialogs' fades (none yet).
    void UpdateDialogs() {}
    // Stand-in: records the player and asks the application to save.
    void SaveProfile();
    void GetPlayerName(std::string& out) const { m_Login.GetName(out); }
    TLogin& GetLogin() { return m_Login; }
    const TLogin& GetLogin() const { return m_Login; }

    // The options and collectibles dialogs are shown (they block the fast
    // menu on a focus loss).
    bool m_bOptionsShown = false;
    bool m_bCollectiblesShown = false;

private:
    void OnMenuExit(hxWidgetEvent* event);

    TLogin m_Login;
    TStubLife m_Life{"TMenu"};
};
