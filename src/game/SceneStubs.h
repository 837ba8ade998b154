#pragma once

// Stand-ins for the 37 scene classes until the scene layer exists: each one
// shows the placeholder screen (its state name and a way back to the menu)
// under the heads-up menu, with one of each kind of scene record, and holds
// the members the shell reads of it. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "game/GameScreen.h"
#include "game/GameState.h"
#include "game/GameplayStubs.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/InGameMenuListener.h"

struct hxWidgetEvent;

class TSceneStub : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    TSceneStub(const char* className, TGameState state);
    TSceneStub(const TSceneStub&) = delete;
    TSceneStub& operator=(const TSceneStub&) = delete;

    void InitOnce() override {}
    // Unloads every layout, brings up the heads-up menu bound to this scene
    // with the hint window, the text list and the inventory bar, shows
    // "screen\placeholder\layout.xml" with the state name in
    // "PlaceholderTitle", then takes the shared objects and adds the
    // placeholder records.
    void Enter() override;
    void UpdateScreen() override { Update(); }
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    THiddenObjectGame* GetHiddenObjectGame() override { return this; }
    bool MakeHintSteps() override { return false; }
    void HintRecharged() override;
    // The scene's element of the save document ("TScreen_01" writes
    // "Screen_01State"): for now the effects' play state alone.
    void PrepareSave() override { SaveScreenState(); }
    void SaveScreenState() override;
    // Unless `stateOnly`, the effects' play state from the scene's element.
    void LoadSceneState(bool stateOnly) override;
    int GetScreenId() override { return m_iState; }
    // Every placeholder reaches the twelve locations the map travels to.
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    // The fast menu's exit: the fade-out, then the profile saved and the
    // main menu.
    void LeaveToMainMenu() override;

    static constexpr const char* kLayout = "screen\\placeholder\\layout.xml";

private:
    // Does nothing while the fade-out still plays.
    void OnLeaveFadeOutDone(hxWidgetEvent* event);

    TGameState m_iState;
    std::string m_sStateElement;
    TStubLife m_Life;
};

class TScreen_01 : public TSceneStub {
public:
    TScreen_01() : TSceneStub("TScreen_01", 9) {}

    bool m_bLeatherGloveUsed = false;
    bool m_bKeyUsed = false;
    int m_iCurState = 0;
    bool m_bTutorialStarted = false;
};

class TScreen_01P1 : public TSceneStub {
public:
    TScreen_01P1() : TSceneStub("TScreen_01P1", 10) {}

    bool m_bOnceVisited = false;
    int m_iCurState = 0;
};

class TScreen_01H1 : public TSceneStub {
public:
    TScreen_01H1() : TSceneStub("TScreen_01H1", 11) {}
};

class TScreen_02 : public TSceneStub {
public:
    TScreen_02() : TSceneStub("TScreen_02", 12) {}

    int m_iLeatherGloveUsed = 0;
    bool m_bTrailer1Played = false;
    bool m_bMapTaken = false;
    int m_iCurState = 0;
};

class TScreen_03 : public TSceneStub {
public:
    TScreen_03() : TSceneStub("TScreen_03", 13) {}

    bool m_bZ1GasJetUsed = false;
    bool m_bZ2GasJetUsed = false;
    int m_iClawHammerUsed = 0;
};

class TScreen_03P1 : public TSceneStub {
public:
    TScreen_03P1() : TSceneStub("TScreen_03P1", 14) {}
};

class TScreen_04 : public TSceneStub {
public:
    TScreen_04() : TSceneStub("TScreen_04", 15) {}

    int m_iCurState = 0;
};

class TScreen_05 : public TSceneStub {
public:
    TScreen_05() : TSceneStub("TScreen_05", 16) {}

    bool m_bOnceVisited = false;
    int m_iCurState = 0;
    // The trailer that ends with Teodor saved and the shard given.
    bool m_bTrailerPlayed2 = false;
    bool m_bTrailerPlayed3 = false;
    int m_iChronometerShardUsed = 0;
};

class TScreen_06 : public TSceneStub {
public:
    TScreen_06() : TSceneStub("TScreen_06", 17) {}

    bool m_bAdjustableWrenchUsed = false;
    int m_iCurState = 0;
};

class TScreen_06P1 : public TSceneStub {
public:
    TScreen_06P1() : TSceneStub("TScreen_06P1", 18) {}
};

class TScreen_07 : public TSceneStub {
public:
    TScreen_07() : TSceneStub("TScreen_07", 19) {}

    int m_iCurState = 0;
    bool m_bTrailerPlayed0 = false;
    bool m_bTrailerPlayed8 = false;
    bool m_bTrailerPlayed10 = false;
    bool m_bClawHammerUsed = false;
    bool m_bCrackerUsed = false;
};

class TScreen_07P1 : public TSceneStub {
public:
    TScreen_07P1() : TSceneStub("TScreen_07P1", 20) {}
};

class TScreen_08 : public TSceneStub {
public:
    TScreen_08() : TSceneStub("TScreen_08", 21) {}

    int m_iCurState = 0;
};

class TScreen_08P1 : public TSceneStub {
public:
    TScreen_08P1() : TSceneStub("TScreen_08P1", 22) {}
};

class TScreen_09 : public TSceneStub {
public:
    TScreen_09() : TSceneStub("TScreen_09", 23) {}

    int m_iCurState = 0;
    bool m_bDaggerUsed = false;
    int m_iDaggerUsed = 0;
};

class TScreen_09P1 : public TSceneStub {
public:
    TScreen_09P1() : TSceneStub("TScreen_09P1", 24) {}
};

class TScreen_10 : public TSceneStub {
public:
    TScreen_10() : TSceneStub("TScreen_10", 25) {}
};

class TScreen_10P1 : public TSceneStub {
public:
    TScreen_10P1() : TSceneStub("TScreen_10P1", 26) {}
};

class TScreen_11 : public TSceneStub {
public:
    TScreen_11() : TSceneStub("TScreen_11", 27) {}
};

class TScreen_12 : public TSceneStub {
public:
    TScreen_12() : TSceneStub("TScreen_12", 28) {}

    bool m_bClawHammerUsed = false;
};

class TScreen_13 : public TSceneStub {
public:
    TScreen_13() : TSceneStub("TScreen_13", 29) {}
};

class TScreen_130 : public TSceneStub {
public:
    TScreen_130() : TSceneStub("TScreen_130", 30) {}
};

class TScreen_14 : public TSceneStub {
public:
    TScreen_14() : TSceneStub("TScreen_14", 31) {}

    bool m_bWrenchUsed0 = false;
    bool m_bWrenchUsed1 = false;
    bool m_bWrenchUsed2 = false;
};

class TScreen_15 : public TSceneStub {
public:
    TScreen_15() : TSceneStub("TScreen_15", 32) {}
};

class TScreen_15P1 : public TSceneStub {
public:
    TScreen_15P1() : TSceneStub("TScreen_15P1", 33) {}
};

class TScreen_16 : public TSceneStub {
public:
    TScreen_16() : TSceneStub("TScreen_16", 34) {}
};

class TScreen_16H1 : public TSceneStub {
public:
    TScreen_16H1() : TSceneStub("TScreen_16H1", 35) {}
};

class TScreen_16P1 : public TSceneStub {
public:
    TScreen_16P1() : TSceneStub("TScreen_16P1", 36) {}
};

class TScreen_16P2 : public TSceneStub {
public:
    TScreen_16P2() : TSceneStub("TScreen_16P2", 37) {}
};

class TScreen_17 : public TSceneStub {
public:
    TScreen_17() : TSceneStub("TScreen_17", 38) {}
};

class TScreen_18 : public TSceneStub {
public:
    TScreen_18() : TSceneStub("TScreen_18", 39) {}
};

class TScreen_19 : public TSceneStub {
public:
    TScreen_19() : TSceneStub("TScreen_19", 40) {}
};

class TScreen_20 : public TSceneStub {
public:
    TScreen_20() : TSceneStub("TScreen_20", 41) {}
};

class TScreen_21 : public TSceneStub {
public:
    TScreen_21() : TSceneStub("TScreen_21", 42) {}
};

class TScreen_22 : public TSceneStub {
public:
    TScreen_22() : TSceneStub("TScreen_22", 43) {}
};

class TScreen_23 : public TSceneStub {
public:
    TScreen_23() : TSceneStub("TScreen_23", 44) {}
};

class TScreen_24 : public TSceneStub {
public:
    TScreen_24() : TSceneStub("TScreen_24", 45) {}
};

// A new scene object of a scene state (9 to 45); null for any other state.
std::unique_ptr<TGameScreen> CreateSceneObject(TGameState state);
