#pragma once

// Scene 130, the frozen side scene between scene 4 and scene 13: time
// stands still until the chronometer on the time bubble plays the
// unfreezing cut-scene, which opens the way on to scene 13. Close-up 1
// holds two crows: the first takes the old necklace, the second gives the
// wand and, chased off by the cat, leaves a ruby heart. Close-up 2 holds
// nothing to do. Its last hint step runs on scene 11.
//
// Its tables and handlers are in Screen_130.cpp. Main thread.

#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_130 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 30,
        .sourceFile = "Screen_130.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_130State",
        .innerElement = "Screen_130State",
        .layout = "screen\\screen_130\\layout.xml",
        .fallback = 27,
        .ambience = 11,
    };

    TScreen_130();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

    // --- Animation and cut-scene ends. ---
    void OnCatAnimationEnd(hxWidgetEvent* event);
    void OnUnfreezeTrailerEnd(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnFrozenZone(hxWidget* clicked);
    void OnChronometer(hxWidget* clicked);
    void OnNecklace(hxWidget* clicked);
    void OnSecondCrow(hxWidget* clicked);
    void OnCat(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bNecklaceUsed = false;
    bool m_bCrow2Taken = false;
    bool m_bCatUsed = false;
    bool m_bRubyHeartTaken = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false;

protected:
    void RefreshScene() override;
    void OnFadeIn() override;
    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // Close-up 1 still holds something to do.
    bool CrowsWork() const;
    void StartUnfreezing();
};
