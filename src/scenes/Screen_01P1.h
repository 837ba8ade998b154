#pragma once

// Scene 1's gate-lock puzzle: two lock-mechanism parts fitted into the gate
// start it; then five medallions are slid along a small track network onto
// the places of their colours, one place a third of a second, by the arrow
// buttons, by a drag from a medallion or by a press on a reachable place
// (a route). Solved or skipped, a win animation and an end trailer play and
// the screen returns to the platform by itself.
//
// Its tables and handlers are in Screen_01P1.cpp, in the order a player
// meets them. Main thread.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

// A medallion: where it rests, where its running step goes (equal to the
// current place at rest) and the places of its route still to walk. The
// current place changes only when a step completes.
struct t_medallion {
    int current = 0;
    int next = 0;
    std::vector<int> route;
    int spare = 0;
    std::string widget;

    // The route's first place becomes the next place; false when the route
    // is empty.
    bool PopNextPlace();
};

// A track between two places: kind 0 is walked with "left"/"right", kind 1
// with "up"/"down"; "right" and "down" go from the first place to the
// second.
struct t_track {
    int first;
    int second;
    int kind;
};

class TScreen_01P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 10,
        .sourceFile = "Screen_01P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_01P1_State",
        .innerElement = "Screen_01P1",
        .layout = "screen\\screen_01_p1\\layout.xml",
        .parent = 9,
        .fallback = 9,
        .ambience = 1,
        .music = 5,
        .task = "To open the lock move puzzles on a places with corresponding color.",
        .lastStage = 3,
    };
    static constexpr int kMedallions = 5;
    static constexpr int kPlaces = 8;

    TScreen_01P1();

    // --- The frame's slots with the screen's own rules. ---
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    void FinishHiddenObjectMode() override;
    TMemberSlot FindMember(std::string_view name) override;
    // A medallion saved during a step or a route is saved where the move
    // ends, as landed; a move that solves is solved by the load.
    void WriteState(TiXmlElement* outer) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- The puzzle. ---
    void StartMedallionPuzzle();
    void SolveGateLock();
    void OnEndTrailerFinished(hxWidgetEvent* event);
    void RefreshPuzzleWidgets() { RefreshSceneWidgets(); }
    // One place along a track from the selected medallion's place: dx, dy
    // one of them 0, the other -1 or 1. Nothing while a step runs.
    void StepSelectedMedallion(int dx, int dy);
    // A medallion 1-5 rests on the place (a moving one on the place it
    // left).
    bool IsPlaceOccupied(int place) const;
    bool AllMedallionsPlaced() const;
    // The free places joined to `start` by free places, in the order the
    // passes find them; `start` itself not listed.
    std::vector<int> CollectReachablePlaces(int start) const;
    // A route from `from` to `to` over free places, appended to `route`
    // (which holds the places already on it): direct neighbours first, then
    // depth first in track order. False, `route` unchanged, when none.
    bool FindPath(int from, int to, std::vector<int>& route) const;

    // --- The click table's handlers. ---
    void OnFitFirstPart(hxWidget* clicked);
    void OnFitSecondPart(hxWidget* clicked);
    void OnSelect(hxWidget* clicked);
    void OnLeft(hxWidget*) { StepSelectedMedallion(-1, 0); }
    void OnRight(hxWidget*) { StepSelectedMedallion(1, 0); }
    void OnUp(hxWidget*) { StepSelectedMedallion(0, -1); }
    void OnDown(hxWidget*) { StepSelectedMedallion(0, 1); }

    bool m_bOnceVisited = false;
    // Record 0 is a placeholder on place 0 that never moves or shows.
    std::array<t_medallion, kMedallions + 1> m_vMedalion{};
    float m_fPressX = 0.0f;
    float m_fPressY = 0.0f;
    bool m_bLockMechanism1Used = false;
    bool m_bLockMechanism2Used = false;
    int m_iMedalionID = 1;
    bool m_bMouseCaptured = false;
    int m_iDoorFlags = 0;
    // Game time at which the running step began; 0: none.
    float m_fStepStartTime = 0.0f;

    // The current places as the save element carries them ("m_vMedalion0"
    // .. "m_vMedalion5"): filled right before a write, taken over after a
    // read.
    int m_iSavedPlace0 = 0;
    int m_iSavedPlace1 = 0;
    int m_iSavedPlace2 = 0;
    int m_iSavedPlace3 = 0;
    int m_iSavedPlace4 = 0;
    int m_iSavedPlace5 = 0;

protected:
    void RefreshScene() override;
    void OnFadeIn() override;
    void UpdateScene() override;
    void AfterLoad() override;
    void SolvePuzzle() override;
    void FinishMoves() override;
    // The selected medallion's route ends on its place, and every other
    // stands on its own.
    bool MoveSolves() const override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;

private:
    // The fitted part's steps; the puzzle starts with the second.
    void FitPart(bool& used, const char* animation, const char* item);
    void PressOnPlace(int x, int y);
    void StartStep();
    // The running step moved on to the frame's time (`land`: to its
    // place); its end.
    void AdvanceStep(bool land = false);
    void KeepDoorFlags();
    void PlaceWidgets(int n, float left, float top);
    // The saved places checked and taken over; the selection, the capture
    // and every motion brought to rest.
    void TakeOverSavedPlaces();
    bool HasUnfittedPart();
    int* SavedPlace(int record);
    // Where the record stands once the move under way has landed.
    int PlaceAfterMove(int record) const;

    // Names built once: per medallion its glow, indicator and correct-light
    // widgets and its two animations; per place its light.
    std::array<std::string, kMedallions + 1> m_Glow;
    std::array<std::string, kMedallions + 1> m_Indicator;
    std::array<std::string, kMedallions + 1> m_Light;
    std::array<std::string, kMedallions + 1> m_CorrectAnimation;
    std::array<std::string, kMedallions + 1> m_IncorrectAnimation;
    std::array<std::string, kPlaces + 1> m_PlaceLight;
};
