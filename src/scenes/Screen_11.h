#pragma once

// Scene 11, the shop: a frozen corner freed with the chronometer; close-up
// 1, a mechanical-bird display whose eight buttons give the metal bird
// (its fourteen pieces only move); close-up 2, a bird silhouette that
// takes the metal bird, two wings and a feather clicked three times over
// the second dueling pistol, the bee handle sawn off and the arrow lying
// there; close-up 3, a Cupid figure armed with the arrow, which opens the
// way to scene 12. Entered from scene 3 and from scene 12; the later scenes
// run their last hint step on this one.
//
// Its tables and handlers are in Screen_11.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_11 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 27,
        .sourceFile = "Screen_11.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_11State",
        .innerElement = "Screen_11State",
        .layout = "screen\\screen_11\\layout.xml",
        .fallback = 13,
        .ambience = 9,
        .lastStage = 1,
        .ownStageCheck = true,
    };
    static constexpr int kPieces = 14;
    static constexpr int kButtons = 8;

    TScreen_11();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- Animation ends. ---
    void OnOpeningAnimationEnd(hxWidgetEvent* event);
    void OnButtonAnimationEnd(hxWidgetEvent* event);
    void OnHackSawAnimationEnd(hxWidgetEvent* event);
    void OnWingAnimationEnd(hxWidgetEvent* event);
    void OnArrowAnimationEnd(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnPiece(hxWidget* clicked);
    void OnButton(hxWidget* clicked);
    void OnBeeHandle(hxWidget* clicked);
    void OnHackSaw(hxWidget* clicked);
    void OnSilhouette(hxWidget* clicked);
    void OnMetalBird(hxWidget* clicked);
    void OnRightWing(hxWidget* clicked);
    void OnLeftWing(hxWidget* clicked);
    void OnFeather(hxWidget* clicked);
    void OnEmptyStand(hxWidget* clicked);
    void OnCupid(hxWidget* clicked);
    void OnArrow(hxWidget* clicked);
    void OnFrozenZone(hxWidget* clicked);
    void OnChronometer(hxWidget* clicked);

    // Members, each its save attribute (the pieces and buttons by index,
    // number - 1).
    bool m_bMetalBirdTaken = false;
    bool m_bZ1LPlayed0 = false, m_bZ1LPlayed1 = false, m_bZ1LPlayed2 = false, m_bZ1LPlayed3 = false;
    bool m_bZ1LPlayed4 = false, m_bZ1LPlayed5 = false, m_bZ1LPlayed6 = false, m_bZ1LPlayed7 = false;
    bool m_bZ1LPlayed8 = false, m_bZ1LPlayed9 = false, m_bZ1LPlayed10 = false, m_bZ1LPlayed11 = false;
    bool m_bZ1LPlayed12 = false, m_bZ1LPlayed13 = false;
    bool m_bZ1BPlayed0 = false, m_bZ1BPlayed1 = false, m_bZ1BPlayed2 = false, m_bZ1BPlayed3 = false;
    bool m_bZ1BPlayed4 = false, m_bZ1BPlayed5 = false, m_bZ1BPlayed6 = false, m_bZ1BPlayed7 = false;
    bool m_bBeeHandleTaken = false;
    bool m_bUniformKeyTaken = false;
    bool m_bHackSawUsed = false;
    bool m_bMetalBirdUsed = false;
    bool m_bRightWingClicked = false;
    bool m_bLeftWingClicked = false;
    int m_iFeatherClicked = 0;  // 0..3
    bool m_bCupidUsed = false;
    bool m_bArrowUsed = false;
    bool m_bArrowTaken = false;
    bool m_bSAUsed = false;

    // Piece or button n (1-based) pressed.
    bool& PieceFlag(int n);
    bool& ButtonFlag(int n);
    bool AllButtonsPressed() const;

protected:
    // The eighth button's display shows, and the bird comes when it ends;
    // the second wing moves, and the silhouette opens when it ends.
    bool MoveSolves() const override;
    void RefreshScene() override;
    void OnFadeIn() override;
    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // The feather's third click: the feather goes, the pistol shows.
    void UncoverPistol();
    // Close-up 2 is done once bee handle, key and arrow are all taken.
    void CheckCloseUp2Done();
    // Work left in close-up k, as the hint's entries and the work query
    // see it.
    bool HasCloseUpWork(int k);
};
