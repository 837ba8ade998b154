#pragma once

// Scene 16, the solar room: a lamp whose model lacks its three planets and
// two close-ups. Close-up 1 holds a model plane without its propeller and a
// worker figure; the propeller (won in the ball-passing puzzle) makes the
// plane fly and brings planet 3 down. Planets 1 and 2 come from the railway
// diorama. Three sub-screens open from here: the toys search, the
// ball-passing puzzle and the diorama. Its last hint step runs on scene 11.
//
// Its tables and handlers are in Screen_16.cpp. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_16 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 34,
        .sourceFile = "Screen_16.cpp",
        .kind = TSceneKind::Main,
        // The room's loops start before the saved state is read.
        .steps = TEnterSteps::LoopsBeforeLoad,
        .element = "Screen_16State",
        .innerElement = "Screen_16State",
        .layout = "screen\\screen_16\\layout.xml",
        .fallback = 27,
        .ambience = 3,
    };
    // Bits 1 to 3 of m_iPlanetUsed: every planet on the lamp.
    static constexpr int kAllPlanets = 14;

    TScreen_16();

    // The planet a held item is ("inventory_planet_<n>", n 1 to 3); none
    // for anything else.
    static std::optional<int> PlanetOf(const std::string& held);

    // --- The base's slots with the scene's own rules. ---
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- Animation ends. ---
    void OnScrewFitted(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnPlane(hxWidget* clicked);
    void OnLamp(hxWidget* clicked);
    void OnPlanet(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bWorkerTaken = false;
    bool m_bScrewUsed = false;
    int m_iPlanetUsed = 0;      // bit n: "inventory_planet_<n>" set into the model
    int m_iPlanetUsedCnt = 0;   // planets set so far; numbers the light animations
    bool m_bPlanetTaken = false;

protected:
    void OnEntered() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // Close-up 1 has work: the worker to take, or the propeller to fit
    // with the screw in the bar.
    bool HasPlaneWork();
    // A planet in the bar that the model still lacks.
    std::optional<std::string> PlanetToSet();
    // The plane's end after the propeller: planet 3 offered, close-up 1
    // closed for good.
    void FinishPlane();
};
