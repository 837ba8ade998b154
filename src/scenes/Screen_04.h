#pragma once

// Scene 4, the fruit-scales street: a row of barrels that explode in steps
// as scene 5 moves on, a gloomy mansion and two close-ups. Close-up 1 is a
// cupboard with a door, a box holding a bottle, a note and a fruit scale
// (two places, a spring-driven needle, a screwdriver compartment that opens
// when the places weigh 6); close-up 2 hides an empty oil can behind two
// branches. Once scene 5 has used five chronometer shards the street plays
// its aftermath cut-scene and the ways to scenes 130 and 14 open.
//
// Its tables and handlers are in Screen_04.cpp. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/system/GameClock.h"
#include "scenes/Scene.h"

class TScreen_04 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 15,
        .sourceFile = "Screen_04.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_04State",
        .innerElement = "Screen_04State",
        .layout = "screen\\screen_04\\layout.xml",
        .fallback = 13,
        .ambience = 11,
        .lastStage = 1,
    };

    // Fruit weights; only apple and pear together weigh kSolvedWeight.
    static constexpr int kOrange = 1;
    static constexpr int kApple = 2;
    static constexpr int kPear = 4;
    static constexpr int kKiwi = 8;
    static constexpr int kSolvedWeight = 6;

    static constexpr const char* kArrow = "screen\\screen_04\\zoom_1\\arrow.xml";

    TScreen_04();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    bool MakeHintSteps() override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- Story end actions. ---
    void OnArrivalFinished(hxWidgetEvent* event);
    void OnTrailer1Finished(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnBack(hxWidget* clicked);
    void OnWayToScene5(hxWidget* clicked);
    void OnDoor(hxWidget* clicked);
    void OnBox(hxWidget* clicked);
    void OnNoteOpen(hxWidget* clicked);
    void OnNoteClose(hxWidget* clicked);
    void OnScaleClicked(hxWidget* clicked);
    void OnFruitTaken(hxWidget* clicked);
    void OnFruitOnPan(hxWidget* clicked);
    void OnBranches(hxWidget* clicked);

    // After a fruit's weight was written to the current place.
    void OnFruitPlaced();

    // The needle's target for the weight on the scale, 0..100.
    static float NeedleTarget(int weight);

    // Members, each its save attribute.
    bool m_bBottleTaken = false;
    bool m_bDoorCloseClicked = false;
    bool m_bBoxClicked = false;
    int m_iFruit0 = 0;
    int m_iFruit1 = 0;
    int m_iCurPlace = 0;
    bool m_bScrewdriverOpened = false;
    bool m_bScrewdriverTaken = false;
    bool m_bBarrel2Played = false;
    bool m_bBarrel3Played = false;
    bool m_bBarrel4Played = false;
    bool m_bBarrel5Played = false;
    int m_iZ2Clicked = 0;
    bool m_bOilcanTaken = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false;
    float m_fLastTime = 0.0f;  // not saved
    // The needle; saved as its target ("m_WeightSpring"), kept in
    // m_fWeightTarget for the save table.
    hxSpring m_WeightSpring;
    float m_fWeightTarget = 0.0f;

protected:
    void AddEnterRecords() override;
    void OnEntered() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void UpdateScene() override;
    void AfterLoad() override;

    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    bool ScaleSolved() const { return m_iFruit0 + m_iFruit1 == kSolvedWeight; }
    // Whether scene 4 itself still has something to do.
    bool OwnWorkOpen() const;
    // The step of the barrels scene 5's progress calls for on entry.
    void StepBarrels();
    // Saved values the scene cannot show read as empty.
    void SanitiseLoaded();
    void StartTrailer1();
    bool NeighbourHasWork(TGameState state);
};
