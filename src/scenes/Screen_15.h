#pragma once

// Scene 15, the room behind the garden door. Close-up 1 holds a chain of
// four objects used on each other (the napkin cleans the monocle, the
// monocle lights the candle, the candle melts the ice round the knife, the
// knife lifts the cover off the butter); close-up 2 a cat the butter frees,
// under which lies the fan key; close-up 3 a bolt the fan key opens, the
// belts the belt completes and the switch that opens the way to scene 17.
// "Target_p1" leads into the differences puzzle while it is not done.
//
// No stage counter: the progress is the chain of flags. The chain of
// close-up 1 is not enforced: each pairing acts whenever its item is
// dropped on its target. Main thread.

#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_15 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 32,
        .sourceFile = "Screen_15.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_15State",
        .innerElement = "Screen_15State",
        .layout = "screen\\screen_15\\layout.xml",
        .fallback = 31,
        .ambience = 3,
    };

    TScreen_15();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void UsableItemApplied(t_usable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

    // --- The click table's handlers. ---
    void OnNapkinTarget(hxWidget* clicked);
    void OnMonocleTarget(hxWidget* clicked);
    void OnCandleTarget(hxWidget* clicked);
    void OnCoverTarget(hxWidget* clicked);
    void OnCatBare(hxWidget* clicked);
    void OnButterOnCat(hxWidget* clicked);
    void OnBoltBare(hxWidget* clicked);
    void OnFanKey(hxWidget* clicked);
    void OnBelt(hxWidget* clicked);
    void OnSwitch(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bNapkinUsed = false;
    bool m_bMonocleUsed = false;
    bool m_bCandleUsed = false;
    bool m_bIceKnifeUsed = false;
    bool m_bButterTaken = false;
    bool m_bButterUsed = false;
    bool m_bCatTaken = false;
    bool m_bKeyTaken = false;
    bool m_bFanKeyUsed = false;
    bool m_bZ3BoltClicked = false;
    bool m_bBeltUsed = false;
    bool m_bZ3OnClicked = false;
    bool m_bCh2P1Played = false;

protected:
    void AddEnterRecords() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void UpdateScene() override;
    // Only the differences puzzle is offered as a way on; then scene 14's
    // fallback.
    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // The differences puzzle is done (its belt taken).
    static bool PuzzleDone();
    // The main view's entry with work left, in the hint's order; null none.
    const char* EntryWithWork() const;
};
