#pragma once

// Scene 16's railway diorama: four person spots, an information zone, three
// clouds that only play, and the cloud that hides a planet. Figurines from
// the inventory go onto their spots in any order: the worker frees planet 2,
// the firefighter clicked three times frees the airship, three clicks on
// the cloud free planet 1. With the three rewards taken the screen is
// solved and returns to scene 16 four seconds later.
//
// Stages: 0 playing, 1 solved by the rewards, 4 ended by the skip callback
// (which the screen never offers; data may call it). The screen has no
// instruction and never shows the skip button. Main thread.

#include <array>
#include <optional>

#include "scenes/Scene.h"

class TScreen_16P2 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 37,
        .sourceFile = "Screen_16P2.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_16P2_State",
        .innerElement = "Screen_16P2",
        .layout = "screen\\screen_16_p2\\layout.xml",
        .parent = 34,
        .fallback = 34,
        .ambience = 1,
        .music = 5,
        .lastStage = 4,
        .ownStageCheck = true,
    };
    static constexpr int kSolved = 1;
    static constexpr int kSkipped = 4;

    TScreen_16P2();

    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- The click table's handlers. ---
    void OnCloud(hxWidget* clicked);
    void OnTargetCloud(hxWidget* clicked);
    void OnMachinist(hxWidget* clicked);
    void OnWorker(hxWidget* clicked);
    void OnFirefighter(hxWidget* clicked);
    void OnPers3(hxWidget* clicked);
    void OnInfo(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bCloud1Clicked = false;
    bool m_bCloud2Clicked = false;
    bool m_bCloud3Clicked = false;
    int m_iTCloudClicked = 0;
    bool m_bMachinistUsed = false;
    bool m_bWorkerUsed = false;
    bool m_bPlanet1Taken = false;
    bool m_bPlanet2Taken = false;
    bool m_bFirefighterUsed = false;
    int m_iPers3Clicked = 0;
    bool m_bAirshipTaken = false;

protected:
    // The skip callback: the rewards not taken yet are given, then the
    // screen ends as skipped.
    void SolvePuzzle() override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;

private:
    // Empty task text, success sound, skip mode left, stage 4, the return
    // in two seconds, the solve counted.
    void FinishPuzzle();
    // Adds the reward's pickable (once) and takes it.
    void GiveReward(int reward);
    void AddReward(int reward);
    // Values a save may hold that no play reaches read as a fresh start.
    void CheckLoaded();
    // The skip hands out the rewards: no solve by them meanwhile.
    bool m_bGivingRewards = false;
};
