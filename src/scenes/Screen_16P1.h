#pragma once

// Scene 16's ball-passing game: three levels on one field. The player's
// five players hold the ball in turn; a click on one of them passes it
// there, a click on the basket shoots. A pass takes one second of game time
// along a straight line; coming within 45 pixels of an opposing player the
// ball is lost (the system beep) and goes back to the level's starting
// player. The ball resting in the basket wins the level; after the third
// the propeller lies ready, and two seconds after it is taken the game is
// back in scene 16.
//
// Stages: 0, 1, 2 playing levels 1 to 3; 3 third level won; 4 propeller
// offered; 5 propeller taken. Positions come from the level's widgets at
// each level start. Main thread.

#include <array>
#include <optional>
#include <string>

#include "scenes/Scene.h"

class TScreen_16P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 36,
        .sourceFile = "Screen_16P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_16P1_State",
        .innerElement = "Screen_16P1",
        .layout = "screen\\screen_16_p1\\layout.xml",
        .parent = 34,
        .fallback = 34,
        .ambience = 1,
        .music = 5,
        .task = "Defeat the opposing team. We should plan actions of your team so that due to result of several passes "
                "ball will get into the right basket.",
        .lastStage = 5,
        .ownStageCheck = true,
    };
    static constexpr int kLevels = 3;
    static constexpr int kPlayers = 5;
    // Ball position 6 is the basket.
    static constexpr int kBasket = 6;
    static constexpr int kWon = 3;
    static constexpr int kOffered = 4;
    static constexpr int kTaken = 5;
    // A ball closer than 45 pixels to an opposing player is lost.
    static constexpr float kLostDistanceSquared = 2025.0f;

    TScreen_16P1();

    // The level's starting player (1, 2, 4); 0 outside the levels.
    static int StartPlayer(int stage);

    void ResetBall();
    void ReadLevelPositions();
    // The base refresh, then the ball's place, size and turn (levels only).
    void UpdateBall();
    void CompleteLevel();

    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;
    // A pass under way is saved where it ends: with the level's starting
    // player when an opponent on its way catches it, else at its goal.
    void WriteState(TiXmlElement* outer) override;

    // --- The click table's handlers. ---
    void OnPlayer(hxWidget* clicked);
    void OnBasket(hxWidget* clicked);

    // Saved.
    int m_iGoalBallPos = 0;
    // Not saved: where the ball comes from or rests, how far the pass is.
    int m_iCurBallPos = 0;
    float m_fPassProgress = 0.0f;
    float m_fLastUpdateTime = 0.0f;

    struct TPoint {
        float x = 0.0f;
        float y = 0.0f;
    };
    // Index 0 unused: ball positions 1 to 6, opponents 1 to 5.
    std::array<TPoint, kBasket + 1> m_BallPositions{};
    std::array<TPoint, kPlayers + 1> m_OpponentPositions{};

    TPoint BallPoint() const;

protected:
    void AddEnterRecords() override;
    void OnEnterEnd() override { UpdateBall(); }
    void UpdateScene() override;
    void AfterLoad() override;
    // The skip: the level animations at their end, the level's targets
    // gone, the ball in the basket, the propeller offered.
    void SolvePuzzle() override;
    bool HasOwnWork() override { return m_iCurState < kTaken; }
    // Left while the ball flies: the pass ends as the updates would end it
    // (caught by an opponent on its way, or landed), and a ball landed in
    // the basket wins the level.
    void FinishMoves() override;
    // A shot at the basket in the last level, until an opponent catches it
    // or the propeller is offered.
    bool MoveSolves() const override
    {
        return m_iCurState == kWon ||
               (m_iCurState == kLevels - 1 && m_iGoalBallPos == kBasket && m_iCurBallPos != kBasket);
    }

private:
    // A pass under way moves on by `step` (of its whole length), meeting
    // the opponents on its way.
    void AdvancePass(float step);
    // Where the pass under way comes to rest, met as the updates meet it.
    int PassEnd() const;
    bool Playing() const { return m_iCurState >= 0 && m_iCurState < kLevels; }
    void StartPass(int goal);
    void RemoveLevelTargets(int level);
    void AddLevelTargets(int level);
    // Values a save may hold that no play reaches read as a fresh start.
    void CheckLoaded();
};
