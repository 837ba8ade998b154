#pragma once

// Scene 1, the railway platform, where a new game begins: the second part
// of the intro over the scene and the tutorial question; the newspaper's
// cut-scene and the chronometer handed over; the echo search on the
// time-freeze zone, which dissolves a time bubble; three close-ups (a box
// and a lantern, the railway switch, a board with a star-shaped box); the
// tiny key that opens the lost-and-found office (its hidden-object screen)
// and the gate of the gate-lock puzzle, behind which lies scene 2.
//
// Its tables and handlers are in Screen_01.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_01 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 9,
        .sourceFile = "Screen_01.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsBeforeLoad,
        .element = "Screen_01State",
        .innerElement = "Screen_01State",
        .layout = "screen\\screen_01\\layout.xml",
        .ambience = 11,
        .task = "Find all moving things that were not present on the location, so called echoes of the past. "
                "They are disturbing the normal flow of time. You may experience visions during the process - "
                "don't be afraid!",
        .lastStage = 2,
    };

    TScreen_01();

    int GetChronoEffectMode() override { return m_iCurState == 0 ? 1 : 0; }

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void UsableItemApplied(t_usable_object record) override;
    void CollectObjectFound(hxWidget* widget, t_collect_object record) override;
    void RefreshChronoItems(hxWidgetEvent* event) override;
    void OnChronoClose(hxWidgetEvent* event) override;
    void UseChronometer(int channel) override;

    // --- The intro and the tutorial question. ---
    void OnIntroSkip(hxWidgetEvent* event);
    void OnIntroFinished(hxWidgetEvent* event);
    void OnTutorialYes(hxWidgetEvent* event);
    void OnTutorialNo(hxWidgetEvent* event);
    void OnTutorialSkipBasics(hxWidgetEvent* event);
    void RegisterMainTargets();

    // --- Story end actions. ---
    void OnTrailer1Finished(hxWidgetEvent* event);
    void OnSelectionFinished(hxWidgetEvent* event);
    void OnAllEchoesFound(hxWidgetEvent* event);
    void OnUseCFinished(hxWidgetEvent* event);
    void OnKeyUsed(hxWidgetEvent* event);
    void OnGloveAnimationFinished(hxWidgetEvent* event);
    void OnZoom1Closed(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnNewspaper(hxWidget* clicked);
    void OnOffice(hxWidget* clicked);
    void OnZoomEntry(hxWidget* clicked);
    void OnBox(hxWidget* clicked);
    void OnOilOnCatch(hxWidget* clicked);
    void OnRustyCatch(hxWidget* clicked);
    void OnLantern(hxWidget* clicked);
    void OnBulb(hxWidget* clicked);
    void OnRose(hxWidget* clicked);
    void OnSwitch(hxWidget* clicked);
    void OnChronometerOnZone(hxWidget* clicked);
    void OnFrozenZone(hxWidget* clicked);
    void OnKeyOnOffice(hxWidget* clicked);
    void OnLockedOffice(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bKeyUsed = false;
    bool m_bLeatherGloveUsed = false;
    bool m_bTrailer1Played = false;
    bool m_bBoxCloseClicked = false;
    bool m_bCatchClicked = false;        // saved; nothing sets it
    bool m_bLanternHandleUsed = false;   // saved; nothing sets it
    bool m_bRailroadLeverUsed = false;
    bool m_bRailroadClicked = false;
    bool m_bTinyKeyTaken = false;
    bool m_bPartRoseTaken = false;
    bool m_bBoardTaken = false;
    bool m_bStarTaken = false;
    bool m_bTrailer1Playing = false;     // started; never cleared
    bool m_bGateOpenPlayed = false;
    bool m_bLeafAfterStartPlayed = false;
    bool m_bAfterStartPlayed = false;
    bool m_bUseCPlayed = false;
    bool m_bOilUsed = false;
    bool m_bCatch2Clicked = false;
    bool m_b01P1TaskShown = false;
    bool m_bIntro2Played = false;
    bool m_bTutorialCollectiblesSet = false;

protected:
    void OnEntered() override;
    void OnEnterEnd() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void UpdateScene() override;
    bool AmbienceAllowed() const override { return m_bIntro2Played; }
    void OnZoomChanged(int k, bool open) override;

    void BeforeHint() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // The tutorial question, or its "no" at once when the player's options
    // do not offer the tutorial.
    void AskTutorial();
    void StartTrailer1();
    void ShowOpenTasks();
    bool HasChronometer() const;
    // Echo search: channel 0 open, and all its echoes found.
    bool IsSearchOpen() const { return m_iChronoChannel == 0; }
    bool AreEchoesFound() const;
    // The first of echoes 1 to 4 not found; 0 when all are.
    int FirstMissingEcho() const;
    // Work left in close-up k, as the hint's last step and the work query
    // see it.
    bool HasCloseUpWork(int k) const;
};
