#pragma once

// Scene 13, the drawbridge: close-up 1, a door without handle or lock that
// the wand opens onto the way to scene 16; close-up 2, the bridge's control
// mechanism, whose missing spring frees the stuck cane (taken as a stick)
// and whose plate names the officer who knows how to lower the bridge.
// Entered from scene 130 and from the scenes behind its exits; its last
// hint step runs on scene 11.
//
// Its tables and handlers are in Screen_13.cpp. Main thread.

#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_13 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 29,
        .sourceFile = "Screen_13.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_13State",
        .innerElement = "Screen_13State",
        .layout = "screen\\screen_13\\layout.xml",
        .fallback = 27,
        .ambience = 14,
    };

    TScreen_13();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

    // --- Animation ends. ---
    void OnWandAnimationEnd(hxWidgetEvent* event);
    void PlayDoorOpening(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void GoToScene18(hxWidget* clicked);
    void OnWand(hxWidget* clicked);
    void OnEmptySeat(hxWidget* clicked);
    void OnSpring(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bWandUsed = false;
    bool m_bSpringOnceClicked = false;
    bool m_bSpringUsed = false;
    bool m_bCaneTaken = false;

protected:
    void OnEntered() override;
    void AfterLoad() override;
    void RefreshScene() override;
    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // The door's close-up and the mechanism's still hold something to do.
    bool DoorWork() const;
    bool MechanismWork() const;
};
