#pragma once

// Scene 7's clock-hands lock: a magnet opens the glass of the cabinet, the
// two figurines open its small doors (the cracker behind the first, the
// fourth gem behind the second), the torn note is pinned and the gems go
// into the owl. With the note pinned and all four gems in place the four
// clocks are turned until they read the note's 3, 2, 1, 2. The open lock
// gives a clock face and a broken gas jet; taking the gas jet returns to
// the workshop two seconds later.
//
// Stages: 0 preparing, 1 the clocks running, 2 solved, 3 the clock face
// taken, 4 the gas jet taken (the return pending). Tables and handlers are
// in Screen_07P1.cpp, in the order a player meets them. Main thread.

#include <array>
#include <vector>

#include "scenes/Scene.h"

class TScreen_07P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 20,
        .sourceFile = "Screen_07P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_07P1State",
        .innerElement = "Screen_07P1State",
        .layout = "screen\\screen_07_p1\\layout.xml",
        .parent = 19,
        .fallback = 19,
        .ambience = 1,
        .music = 5,
        .task = "Put all clock hands as shown on the note.",
        .lastStage = 4,
    };
    static constexpr int kClocks = 4;
    static constexpr int kAllKeys = 30;
    static constexpr std::array<int, kClocks> kSolution{3, 2, 1, 2};

    TScreen_07P1();

    // --- The base's slots with the screen's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;
    void UseChronometer(int) override {}

    // --- The lock. ---
    void StartClockPuzzle();
    void SolveLock();
    // End actions.
    void OnClockTurned(hxWidgetEvent* event);
    void OnNoteAttached(hxWidgetEvent* event);
    void OnKeyInserted(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnGlass(hxWidget* clicked);
    void OnMagnet(hxWidget* clicked);
    void OnNote(hxWidget* clicked);
    void OnDog(hxWidget* clicked);
    void OnEmptyDoor2(hxWidget* clicked);
    void OnMermaid(hxWidget* clicked);
    void OnSceneKey(hxWidget* clicked);
    void OnClockDoor(hxWidget* clicked);
    void OnOwl(hxWidget* clicked);
    void OnClock(hxWidget* clicked);
    void OnNothing(hxWidget*) {}

    bool m_bZipperSliderUsed = false;
    bool m_bDogFigurineUsed = false;
    bool m_bMermaidFigurineUsed = false;
    int m_iKeyUsedCnt = 1;
    bool m_bNoteUsed = false;
    bool m_bCrackerTaken = false;
    int m_iKeyUsed = 2;
    int m_iCode[kClocks] = {4, 4, 4, 4};

protected:
    void OnEntered() override;
    void UpdateScene() override;
    void RefreshScene() override;
    void AfterLoad() override;
    void SolvePuzzle() override;
    // The clocks turn to the note's time (or the note goes up while they
    // show it): the lock opens when the move ends.
    bool MoveSolves() const override;
    bool MakeHintSteps() override;
    bool HasOwnWork() override;

private:
    // Saved values a hostile file may have broken, made sound.
    void CheckSavedValues();
    void InsertKey(int number, const char* animation);
    void RegisterClocks();
    bool ClocksRight() const;
    bool HasItem(const char* item) const;
    // -1: not set since the layout came; 0/1: the shadow's last colour
    // (1 while the key is held).
    int m_iShadowHeld = -1;
    const hxWidget* m_pLastHeld = nullptr;
};
