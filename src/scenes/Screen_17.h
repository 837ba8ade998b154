#pragma once

// Scene 17, the kitchen: close-ups 1 and 3 are views only; close-up 2 holds
// the pan of hot soup. The ladle (a part of the scene, carried on the
// pointer) stirs it three times and brings up a wet piece of a scheme; the
// wet paper is taken out, the three flaps opened (flaps 1 and 2 move flap
// 3 with them), and the dried paper, the first draught part, goes into the
// bar, which closes close-up 2 for good. Entered from scene 15; the way
// back leads there.
//
// Its tables and handlers are in Screen_17.cpp, in the order a player
// meets them. Main thread.

#include <array>
#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_17 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 38,
        .sourceFile = "Screen_17.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_17State",
        .innerElement = "Screen_17State",
        .layout = "screen\\screen_17\\layout.xml",
        .fallback = 27,
        .ambience = 3,
    };
    static constexpr int kStirs = 3;
    static constexpr int kFlaps = 3;

    TScreen_17();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- Animation ends. ---
    void OnAfterStartEnd(hxWidgetEvent* event);
    void OnNoteOrFlapsEnd(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnLadle(hxWidget* clicked);
    void OnPanEmptyHanded(hxWidget* clicked);
    void OnStir(hxWidget* clicked);
    void OnWetPaper(hxWidget* clicked);
    void OnClothespin(hxWidget* clicked);
    void OnFlap(hxWidget* clicked);

    // Members, each its save attribute; flap n (1-based) is m_bZ2Flap[n - 1],
    // saved as "m_bZ2Flap<n - 1>": true while closed.
    int m_iLadleUsed = 0;  // 0..3
    bool m_bZ2AfterStartPlayed = false;
    bool m_bPaperClicked = false;
    std::array<bool, kFlaps> m_bZ2Flap{true, true, true};
    bool m_bZ2Paper3Taken = false;

    bool AllFlapsOpen() const;

protected:
    void UpdateScene() override;
    void AfterLoad() override;
    void OnZoomChanged(int k, bool open) override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // Flap n flipped, with its open or close animation.
    void FlipFlap(int n);
    // The flaps whose attribute the element read lacked (bit n - 1): they
    // stay closed.
    unsigned m_uMissingFlaps = 0;
    void KeepMissingFlapsClosed();
};
