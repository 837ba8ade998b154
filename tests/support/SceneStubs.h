#pragma once

// The stand-in scene of the tests, fuzz targets and benchmarks that build
// the game without (some of) the scene classes: registered for a state, it
// shows the placeholder screen (its state name and a way back to the menu,
// the named callback "PlaceholderBack") under the heads-up menu, with one
// of each kind of scene record, and holds the members the shell and the
// tests read and set of that scene, answering the checked member lookup for
// them. Its trace names the class it stands for ("stub: built TScreen_02").
// Main thread.

#include <string>
#include <string_view>
#include <vector>

#include "game/GameScreen.h"
#include "game/GameState.h"
#include "game/SceneFactory.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/InGameMenuListener.h"

struct hxWidgetEvent;

class TSceneStub : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    explicit TSceneStub(TGameState state);
    ~TSceneStub() override;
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
    // The base's members and those of the state's list.
    TMemberSlot FindMember(std::string_view name) override;

    static constexpr const char* kLayout = "screen\\placeholder\\layout.xml";

private:
    // Does nothing while the fade-out still plays.
    void OnLeaveFadeOutDone(hxWidgetEvent* event);
    // "PlaceholderBack": the main menu.
    void OnBack(hxWidgetEvent* event);

    // One member of the stand-in's list, with its value.
    struct Member {
        std::string name;
        TMemberType type;
        bool b = false;
        int i = 0;
        float f = 0.0f;
    };

    TGameState m_iState;
    std::string m_sClassName;
    std::string m_sStateElement;
    std::vector<Member> m_Members;  // never resized after construction
};

// The stand-in's maker for a scene state (9 to 45), null for any other.
TSceneMaker SceneStandInMaker(TGameState state);
// Gives every scene state without a class the stand-in; the classes
// registered stay. Before the application builds its scenes.
void RegisterSceneStandIns();
