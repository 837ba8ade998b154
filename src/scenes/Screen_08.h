#pragma once

// Scene 8, the watermill. Five close-ups: 1 the mill's locked door (the
// watermill key, then a turn: the way to scene 9), 2 the fireplace whose hot
// door the lily handle opens (an echo search there gives the hack-saw blade;
// the logs hide a note; a half rose lies there from the start), 3 the
// grinder with the glowing mineral (an echo search gives the sun and the
// third chronometer shard), 4 the elk's mouth (the horn gives the second
// half rose) and the rifle (the charged cartridge), 5 the carpet over the
// hatch (the jack lifts the boards: the way to scene 10). The town map on
// the wall leads to the map puzzle, the scene's sub-screen.
//
// Two echo searches: channel 0 in close-up 3 (three echoes, with its sound,
// music and task text), channel 1 in close-up 2 (two echoes, silent).
// Closing either close-up while its search runs unfinished abandons it; the
// echoes found stay counted.
//
// Its tables and handlers are in Screen_08.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_08 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 21,
        .sourceFile = "Screen_08.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_08State",
        .innerElement = "Screen_08State",
        .layout = "screen\\screen_08\\layout.xml",
        .fallback = 13,
        .ambience = 13,
        .music = 0,
        // No task text on entry in any phase: only channel 0's start sets it.
        .task = nullptr,
        .lastStage = 1,
    };
    static constexpr const char* kSearchTask = "Find broken things to revert time back.";

    TScreen_08();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void OnChronoClose(hxWidgetEvent* event) override;
    void RefreshChronoItems(hxWidgetEvent* event) override;
    void UseChronometer(int channel) override;
    void CloseAllZooms() override;
    int GetChronoEffectMode() override;
    bool MakeHintSteps() override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

    // --- Story end actions. ---
    void OnArrivalFinished(hxWidgetEvent* event);
    void OnAllEchoesFound(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnMap(hxWidget* clicked);
    void OnKey(hxWidget* clicked);
    void OnDoor(hxWidget* clicked);
    void OnHandle(hxWidget* clicked);
    void OnFireplaceDoor(hxWidget* clicked);
    void OnChronometerOnFireplace(hxWidget* clicked);
    void OnLogs(hxWidget* clicked);
    void OnNote(hxWidget* clicked);
    void OnChronometerOnGrinder(hxWidget* clicked);
    void OnHorn(hxWidget* clicked);
    void OnMouth(hxWidget* clicked);
    void OnCartridge(hxWidget* clicked);
    void OnRifle(hxWidget* clicked);
    void OnCarpet(hxWidget* clicked);
    void OnJack(hxWidget* clicked);
    void OnBoards(hxWidget* clicked);
    void OnHatch(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bWatermillKeyUsed = false;
    bool m_bClickKeyPlayed = false;  // the key turned: the door to scene 9 open
    bool m_bCarpetClicked = false;
    bool m_bUseJackUsed = false;
    bool m_bZ5OpenClicked = false;  // the hatch open: the way to scene 10
    bool m_bStarTaken = false;
    bool m_bZ3ChronometerTaken = false;
    bool m_bMapClicked = false;
    bool m_bHandleLilyUsed = false;
    bool m_bZ2OpenDoorClicked = false;
    bool m_bSawbladeTaken = false;
    bool m_bNoteTakeClicked = false;
    int m_iLogsClicked = 0;  // 0 untouched, 1 moved
    bool m_bHornOpened = false;
    bool m_bElkHornUsed = false;
    bool m_bZ4HalfRoseTaken = false;
    bool m_bChargedCartridgeUsed = false;
    bool m_bGunOllTaken = false;
    bool m_bZ1AfterStartPlayed = false;
    bool m_bZ2HalfRoseTaken = false;

protected:
    void AddEnterRecords() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void AfterLoad() override;
    void OnZoomChanged(int k, bool open) override;

    std::optional<bool> HintInZoom(int k) override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // The held item leaves the pointer, its failure feedback cancelled.
    void Drop();
    // Channel 0 (close-up 3) or 1 (close-up 2) has echoes left.
    bool Unfinished(int channel) const;
    // The first echo of the channel not found; 0 when all are.
    int FirstMissingEcho(int channel) const;
    // A channel's layout over close-ups on layer 10.
    static void LayerChannel(const char* layout);
    // The hint's and the work query's view of close-up k: what it points at
    // inside the open close-up (a drag when `drag` is set, after the
    // chronometer button's pointer), work without a pointer, or none.
    struct TZoomStep {
        const char* point = nullptr;
        const char* drag = nullptr;
        const char* message = nullptr;
        bool echo = false;  // the next echo of the open channel
        bool charge = true;
    };
    std::optional<TZoomStep> ZoomStep(int k) const;
    // The main view's pointer at close-up k's entry: it has work now.
    bool ZoomHasWork(int k) const;
};
