#pragma once

// Scene 6, the watchmaker's house: Ferris hangs in frozen time above a
// sharp sword. The four fingers of a knight glove pressed in order free the
// sword (close-up 1); a mattress laid under him and the echo search on the
// time bubble let him fall safely, and a talk with him follows. Close-up 2
// holds a dog figurine that only tweezers pull out and the workshop door
// with its handle missing, the way to scene 7; close-up 3 holds the
// tweezers, a warped drawer the bellows lift (a zipper slider and the
// lamp's power button), the lamp whose light shows a key, a wine decanter
// with a parrot pendant and a fastened windowsill handle. The memory puzzle
// on the wall clocks is the scene's sub-screen.
//
// Its stages differ from the shared convention: 0 never entered, 1 arrived
// (and after an echo search closed unfinished), 2 echo search running,
// 3 Ferris rescued.
//
// Its tables and handlers are in Screen_06.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_06 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 17,
        .sourceFile = "Screen_06.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_06State",
        .innerElement = "Screen_06State",
        .layout = "screen\\screen_06\\layout.xml",
        .fallback = 12,
        .ambience = 3,
        .music = 1,
        // No task text on entry in any stage: only the search's start sets it.
        .task = nullptr,
        .lastStage = 3,
    };
    static constexpr const char* kSearchTask =
        "Find all moving things that were not present on the location, so called echoes of the past. "
        "They are disturbing the normal flow of time.";

    TScreen_06();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void OnChronoClose(hxWidgetEvent* event) override;
    void UseChronometer(int channel) override;
    bool MakeHintSteps() override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

    // --- Story end actions. ---
    void OnAllEchoesFound(hxWidgetEvent* event);
    void OnFallFinished(hxWidgetEvent* event);
    void OnTrailer1Finished(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnFinger(hxWidget* clicked);
    void OnMattress(hxWidget* clicked);
    void OnFerris(hxWidget* clicked);
    void OnChronometerOnBubble(hxWidget* clicked);
    void OnTalk(hxWidget* clicked);
    void OnTweezers(hxWidget* clicked);
    void OnStuckFigurine(hxWidget* clicked);
    void OnDoorHandle(hxWidget* clicked);
    void OnDoor(hxWidget* clicked);
    void OnBellows(hxWidget* clicked);
    void OnWarpedDrawer(hxWidget* clicked);
    void OnPowerButton(hxWidget* clicked);
    void OnButtonOnLamp(hxWidget* clicked);
    void OnLamp(hxWidget* clicked);
    void OnKeySpot(hxWidget* clicked);
    void OnWrench(hxWidget* clicked);
    void OnFastenedHandle(hxWidget* clicked);
    void OnWine(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bAdjustableWrenchUsed = false;
    bool m_bTrailer1Played = false;
    int m_iZ1Finger = 0;  // fingers pressed in order, 0..4
    bool m_bSharpSwordTaken = false;
    bool m_bClawHammerUsed = false;  // the mattress laid (the save's name)
    bool m_bTweezersUsed = false;
    bool m_bDoorHandleUsed = false;
    bool m_bDoorHandleClicked = false;
    bool m_bDogFigurineTaken = false;
    bool m_bBellowsUsed = false;
    bool m_bTweezersTaken = false;
    bool m_bZipperTaken = false;
    bool m_bWineUsed = false;
    bool m_bLampPowerButtonUsed = false;
    bool m_bUseButtonClicked = false;
    bool m_bKeyClicked = false;
    bool m_bHandleTaken = false;
    bool m_bParrotTaken = false;
    bool m_bKeyTaken = false;
    bool m_bTrailer1Playing = false;  // started; never cleared

protected:
    void RefreshScene() override;
    void OnFadeIn() override;

    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    void StartTalk();
    // The held item leaves the pointer, its failure feedback cancelled.
    void Drop();
    bool AreEchoesFound() const;
    // The first of echoes 1 to 4 not found; 0 when all are.
    int FirstMissingEcho() const;
    // Close-up k's next step as the hint sees it: the widget to point at
    // (and the one to drag to), or work without a pointer; none when the
    // close-up has nothing left to do now.
    struct TZoomStep {
        const char* point = nullptr;
        const char* drag = nullptr;
    };
    std::optional<TZoomStep> ZoomStep(int k) const;
};
