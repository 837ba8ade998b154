#pragma once

// Scene 8's town-map puzzle: a dagger stuck in the map is pulled out (it
// flies into the bar), and two seconds later seven pictures of town
// buildings wait to be carried onto their places on the map; each right
// place names its building. Placed or skipped, the map shows the watermill
// key; taking it returns to the mill two seconds later.
//
// Stages: 0 the dagger in the map, 1 the puzzle running, 2 solved (the key
// on the map), 3 the key taken. Its tables and handlers are in
// Screen_08P1.cpp, in the order a player meets them. Main thread.

#include <vector>

#include "scenes/Scene.h"

class TScreen_08P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 22,
        .sourceFile = "Screen_08P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_08P1State",
        .innerElement = "Screen_08P1State",
        .layout = "screen\\screen_08_p1\\layout.xml",
        .parent = 21,
        .fallback = 21,
        .ambience = 1,
        .music = 5,
        .task = "Return items to correct places.",
        .lastStage = 3,
    };
    static constexpr int kPictures = 7;
    // The delay from the dagger's end to the puzzle's start, in seconds.
    static constexpr float kStartDelay = 2.0f;

    TScreen_08P1();

    // --- The base's slots with the screen's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void UsableItemApplied(t_usable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void WriteState(TiXmlElement* outer) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;
    void UseChronometer(int) override {}

    // --- The puzzle. ---
    // End action of the dagger's animation.
    void OnDaggerPulled(hxWidgetEvent* event);
    void StartMapPuzzle();
    void SolveMapPuzzle();

    // --- The click table's handlers. ---
    void OnKnife(hxWidget* clicked);
    void OnBackWhileHeld(hxWidget* clicked);

    int m_iItemPlaced = 0;
    // Game time of the puzzle's start; 0: none pending.
    float m_fStartGameTime = 0.0f;
    // The pending start as the save element carries it: whole seconds from
    // now, filled before a write and taken over after a read.
    int m_iStartSaved = 0;

protected:
    void OnEntered() override;
    void OnFadeIn() override;
    void UpdateScene() override;
    void RefreshScene() override;
    void SolvePuzzle() override { SolveMapPuzzle(); }
    bool MakeHintSteps() override;
    bool HasOwnWork() override { return m_iCurState < 3; }

private:
    bool IsKnifePlaying() const;
};
