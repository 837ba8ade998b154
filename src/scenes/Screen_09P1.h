#pragma once

// Scene 9's cylinder puzzle: the water machine by the river. The bearing
// balls under the cover free four cylinders of eight positions each; three
// codes of the cylinders lift one chain each, and each chain found raises
// the next basket out of the water (always basket 3 first, then 1, then 2).
// With all three chains up the baskets give the jack and, once the crab has
// had the honey, the nippers; with both taken the screen returns to the
// riverside by itself.
//
// Stages: 0 cover closed, 1 cylinders free, 2 solved, 3 both rewards taken.
// The baskets give nothing before stage 2: they are still under water. Its
// tables and handlers are in Screen_09P1.cpp, in the order a player meets
// them. Main thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "scenes/Scene.h"

class TScreen_09P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 24,
        .sourceFile = "Screen_09P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_09P1_State",
        .innerElement = "Screen_09P1",
        .layout = "screen\\screen_09_p1\\layout.xml",
        .parent = 23,
        .fallback = 23,
        .ambience = 1,
        .music = 5,
        .task = "Turn the wheels so the pattern is without open ends.",
        .lastStage = 3,
        .ownStageCheck = true,
    };
    static constexpr int kCylinders = 4;
    static constexpr int kPositions = 8;
    // Chain n's bit in m_iLiftedFlags is 1 << n; all three give 14.
    static constexpr int kAllChains = 14;

    TScreen_09P1();

    // Four digits, cylinder 1 first, each the position minus 1.
    std::string GetCode() const;
    int Position(int cylinder) const;

    // --- The base's slots with the screen's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- The machine. ---
    void StartCylinders();
    // End action of every turn animation.
    void CheckCombinations(hxWidgetEvent* event);
    void FinishPuzzle();

    // --- The click table's handlers. ---
    void OnTuba(hxWidget* clicked);
    void OnBearingBalls(hxWidget* clicked);
    void OnCylinder(hxWidget* clicked);
    void OnHoney(hxWidget* clicked);
    void OnCrabBasket(hxWidget* clicked);
    void OnJackBasket(hxWidget* clicked);

    // Members, each its save attribute.
    int m_iCode0 = 1;
    int m_iCode1 = 1;
    int m_iCode2 = 1;
    int m_iCode3 = 1;
    bool m_bHoneyUsed = false;
    bool m_bNippersTaken = false;
    bool m_bJackTaken = false;
    int m_iLiftedFlags = 0;
    // Not saved: the chains up, always the bits set in m_iLiftedFlags.
    int m_iLiftedCount = 0;

protected:
    void AfterLoad() override;
    void SolvePuzzle() override { FinishPuzzle(); }
    // The turn that forms the third combination: the puzzle is solved when
    // it ends.
    bool MoveSolves() const override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;

private:
    int& Code(int cylinder);
    // The baskets are up: they give what they hold.
    bool BasketsUp() const { return m_iCurState >= 2; }
    void RewardTaken();
    // Values a save may hold that no play reaches read as a fresh start.
    void CheckLoaded();
    // The click targets as the stage and flags call for them.
    void RegisterTargets();
    // The cylinders stand at a combination whose chain is still down.
    bool FormsNewCombination() const;

    // Per cylinder, per position before the turn: the turn's animation.
    std::array<std::array<std::string, kPositions>, kCylinders> m_TurnAnimation;
};
