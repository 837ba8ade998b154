#pragma once

// Scene 10, the cellar: the fall-down cut-scene on the first visit; six
// improvised steps gathered in any order into a pile (the item "Stair")
// for the step puzzle, which opens the way back up to scene 8; close-up 1
// (the handle lily, a dueling pistol, a spot the nippers cut to free a
// cupid); close-up 2 (a honeypot the wooden bee opens and the honey stick
// dips into, two duelist figurines that take a pistol each); close-up 3 (a
// saw without its blade, a broken grinder, the honey stick).
//
// Its tables and handlers are in Screen_10.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_10 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 25,
        .sourceFile = "Screen_10.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_10State",
        .innerElement = "Screen_10State",
        .layout = "screen\\screen_10\\layout.xml",
        .fallback = 21,
        .ambience = 13,
        .lastStage = 1,
        .ownStageCheck = true,
    };
    static constexpr int kSteps = 6;
    // Bit 0 is set from the start, bits 1..6 by the steps: 127 is all six.
    static constexpr int kAllSteps = 127;

    TScreen_10();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- Animation ends. ---
    void OnFallDownEnd(hxWidgetEvent* event);
    void OnStepLanded(hxWidgetEvent* event);
    void OnHoneyTaken(hxWidgetEvent* event);
    void OnSawSharpened(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnStep(hxWidget* clicked);
    void OnNippersSpot(hxWidget* clicked);
    void OnHoneypot(hxWidget* clicked);
    void OnFigurine1(hxWidget* clicked);
    void OnFigurine2(hxWidget* clicked);
    void OnSaw(hxWidget* clicked);
    void OnGrinder(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bNippersUsed = false;
    bool m_bCupidTaken = false;
    bool m_bWoodenBeeUsed = false;
    bool m_bHoneyKeyUsed = false;
    bool m_bStickHoneyTaken = false;
    bool m_bPistol1Used = false;
    bool m_bPistol2Used = false;
    bool m_bHornTaken = false;
    bool m_bGrindStoneTaken = false;
    bool m_bHandleLilyTaken = false;
    int m_iStepFlags = 1;
    bool m_bStepTaken = false;
    bool m_bPistolTaken = false;
    bool m_bBluntHackSawUsed = false;
    bool m_bGrindingStoneUsed = false;
    bool m_bBladeOnceClicked = false;
    bool m_bHoneyStickTaken = false;
    bool m_bSawOllUsed = false;
    bool m_bZ3SawBladeTaken = false;

protected:
    void RefreshScene() override;
    void OnFadeIn() override;
    void OnEntered() override;
    void UpdateScene() override;
    void AfterLoad() override;

    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;

private:
    bool HasSomePistol() const;
    bool HoldsPistol();
    // The step puzzle is solved: the way up to scene 8 is open.
    static bool WayUpOpen();
    // Work left in close-up k, as the hint's entries and the work query see
    // it.
    bool HasCloseUpWork(int k);
    void CheckCloseUp1Done();
    void CheckCloseUp2Done();
    void CheckCloseUp3Done();
    // Values a save may bring that the scene cannot take read as safe ones.
    void CheckLoadedValues();

    // The saw's pictures as last set: -1 unknown, 0 hidden, 1 shown.
    int m_iSawShown = -1;
};
