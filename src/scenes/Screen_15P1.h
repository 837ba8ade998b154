#pragma once

// Scene 15's differences puzzle: a locked wardrobe whose dragon ornaments
// differ in nine places ("P1" ... "P9"). When the ninth difference's
// animation ends (or on the skip) the wardrobe opens on a tied-up man; two
// clicks free him and his belt becomes an item; two seconds after the belt
// is taken the game returns to scene 15.
//
// Stages (m_iCurState): 0 searching (the count in the task text, the skip
// button), 1 the wardrobe open, 2 the belt taken. The solve runs once, in
// stage 0 only. Main thread.

#include <optional>
#include <string>
#include <string_view>

#include "scenes/Scene.h"

class TScreen_15P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 33,
        .sourceFile = "Screen_15P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_15P1_State",
        .innerElement = "Screen_15P1",
        .layout = "screen\\screen_15_p1\\layout.xml",
        .parent = 32,
        .fallback = 32,
        .ambience = 1,
        .music = 5,
        .lastStage = 2,
        .ownStageCheck = true,
    };
    static constexpr int kDifferences = 9;
    // Bits 1 to 9: every difference found.
    static constexpr int kAllFound = 1022;

    TScreen_15P1();

    // The difference a widget name stands for: "P1" ... "P9"; none else.
    static std::optional<int> DifferenceNumber(std::string_view name);
    // The task text's key for `count` differences left.
    static std::string CountKey(int count);

    // --- The base's slots with the screen's own rules. ---
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- Animation ends. ---
    // The end of every difference's animation: the wardrobe opens once all
    // nine are found.
    void OnDifferenceShown(hxWidgetEvent* event);
    void OnWardrobeShakeEnd(hxWidgetEvent* event);
    // The solved routine.
    void OpenWardrobe();

    // --- The click table's handlers. ---
    void OnDifference(hxWidget* clicked);
    void OnBrannoc(hxWidget* clicked);

    // Members, each its save attribute.
    int m_iFound = 0;
    int m_iBrannocClicked = 0;
    int m_iDifferenceCnt = kDifferences;

protected:
    void OnEntered() override;
    void OnFadeIn() override;
    void AfterLoad() override;
    void SolvePuzzle() override { OpenWardrobe(); }
    // The ninth difference found: the wardrobe opens when its animation
    // ends.
    bool MoveSolves() const override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override { return m_iCurState < 2; }

private:
    // Values a save may hold that no play reaches read as the nearest sound
    // state: the mask within bits 1..9, the count from it.
    void CheckLoaded();
    void ShowCount();
};
