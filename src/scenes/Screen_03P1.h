#pragma once

// Scene 3's suitcase close-up: the husband's things scattered around his
// suitcase (a hat, a pipe, a passport whose pages turn, a fourth thing),
// the diary with a torn letter in five parts to piece together, three
// notes laid onto three photographs one after the other, and the toolbox
// whose latch takes a star and gives the claw hammer. Taking the hammer
// ends the close-up: back to the park two seconds later.
//
// A close-up on the scene pattern, not a puzzle screen: no skip, no back
// button of its own, no refresh of its own (after re-entry its look comes
// from the restored animations). Its tables and handlers are in
// Screen_03P1.cpp. Main thread.

#include <vector>

#include "scenes/Scene.h"

class TScreen_03P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 14,
        .sourceFile = "Screen_03P1.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_03P1State",
        .innerElement = "Screen_03P1State",
        .layout = "screen\\screen_03_p1\\layout.xml",
        // The timed return's state; a main-kind screen never goes back by
        // GoBack.
        .parent = 13,
        .fallback = 13,
        .ambience = 1,
        .music = 5,
        // The tester's entry starts the tutorial and leaves the chronometer
        // as it is.
        .testerChronometer = false,
        .lastStage = 1,
    };

    TScreen_03P1();

    // --- The base's slots with the screen's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void UsableItemApplied(t_usable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    bool MakeHintSteps() override;

    // --- End actions. ---
    void OnLetterOpened(hxWidgetEvent* event);
    void OnLetterRead(hxWidgetEvent* event);
    void OnNote1Placed(hxWidgetEvent* event);
    void OnNote2Placed(hxWidgetEvent* event);
    void OnNote3Placed(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnThing(hxWidget* clicked);
    void OnPage(hxWidget* clicked);
    void OnDiary(hxWidget* clicked);
    void OnLetter(hxWidget* clicked);
    void OnPart(hxWidget* clicked);
    void OnAssembledLetter(hxWidget* clicked);
    void OnStar(hxWidget* clicked);

    // Members, each its save attribute.
    int m_iItemClicked = 0;  // things clicked, 0..4
    bool m_bDiaryClicked = false;
    int m_iClLetterClicked = 0;  // 0, 1 opened, 2 taken out
    int m_iPart1Clicked = 0;     // in place at 1
    int m_iPart2Clicked = 0;     // in place at 3
    int m_iPart3Clicked = 0;     // in place at 1
    int m_iPart4Clicked = 0;     // in place at 3
    int m_iPart5Clicked = 0;     // in place at 3
    bool m_bLetterOllClicked = false;
    bool m_bPartsDone = false;
    bool m_bItem1Applied = false;
    bool m_bItem2Applied = false;
    bool m_bItem3Applied = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false;
    bool m_bTrailer2Playing = false;
    bool m_bTrailer2Played = false;
    bool m_bTrailer3Playing = false;
    bool m_bTrailer3Played = false;  // also: the toolbox is open
    bool m_bStarUsed = false;
    bool m_bMsgShown = false;
    int m_iPassClicked = 0;  // passport pages turned, 0..3

protected:
    void OnFadeIn() override;
    bool HasOwnWork() override;

private:
    // All five parts in place: the assembled letter.
    void CheckLetterParts();
    void OfferNote2();
    void OfferNote3();
    void ShowToolbox();
    // The first step of the hint chain after the pickables; false when none
    // applies.
    bool HintStep();
};
