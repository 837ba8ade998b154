#pragma once

// Scene 10's step puzzle: the way out of the cellar. The stair put against
// the wall shows board 1; on each of three boards the player selects one of
// three steps and puts it into the niche of the same pattern (niche n takes
// step n, the other niches none). A board is done when its third placement
// has ended; after the third board the player climbs out and, two seconds
// later, the game goes on in scene 8.
//
// Stages: 0 the stair missing, 1 to 3 the board being filled, 4 solved.
// Steps and niches stay targets once placed, and a niche of an earlier
// board still counts by its number on the current board. Main thread.

#include <optional>
#include <string>

#include "scenes/Scene.h"

class TScreen_10P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 26,
        .sourceFile = "Screen_10P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_10P1_State",
        .innerElement = "Screen_10P1",
        .layout = "screen\\screen_10_p1\\layout.xml",
        .parent = 25,
        .fallback = 25,
        .ambience = 1,
        .music = 5,
        .task = "You should place steps in correct places. You may only put a step into a nieche with the same pattern.",
        .lastStage = 4,
        .ownStageCheck = true,
    };
    static constexpr int kBoards = 3;
    static constexpr int kSteps = 3;
    // Bit n set when step n is in place: all three give 14.
    static constexpr int kBoardDone = 14;
    static constexpr int kSolved = 4;

    TScreen_10P1();

    // The code of the board being filled; null outside stages 1 to 3.
    int* BoardCode();
    // Niches on board l (1-based): 10, 15, 20.
    static int NicheCount(int level) { return 5 + 5 * level; }

    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- The puzzle. ---
    void StartNextLevel();
    // End action of every placement animation.
    void OnStepPlaced(hxWidgetEvent* event);
    void FinishPuzzle();

    // --- The click table's handlers. ---
    void OnStair(hxWidget* clicked);
    void OnStep(hxWidget* clicked);
    void OnNiche(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bStairUsed = false;
    int m_iPressedButton = 0;
    int m_iStepsCode0 = 0;
    int m_iStepsCode1 = 0;
    int m_iStepsCode2 = 0;

protected:
    void AfterLoad() override;
    // The skip: the last two boards and the last board's steps shown at
    // their end, then solved.
    void SolvePuzzle() override;
    // The last step placed on the last board: the player climbs out when it
    // lands.
    bool MoveSolves() const override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;

private:
    bool HasStair() const;
    bool BoardOpen() const { return m_iCurState >= 1 && m_iCurState <= kBoards; }
    // Values a save may hold that no play reaches read as a fresh start.
    void CheckLoaded();
};
