#pragma once

// Scene 6's memory puzzle on the wall clocks: a click on the mermaid frees
// its figurine, the clock hand is taken, and the clock face put on the clock
// starts a memory game of twelve cards (small clocks, each hiding a
// chrono-mineral): six pairs found two cards at a time. Solved or skipped,
// the time-stop mineral is the reward; once it and the figurine are both
// taken the screen returns to the house by itself.
//
// The layout fixes which card lies where; nothing is dealt at random.
// Stages: 0 preparation, 1 the game running, 2 solved, 3 both rewards
// taken. Its tables and handlers are in Screen_06P1.cpp, in the order a
// player meets them. Main thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "scenes/Scene.h"

class TScreen_06P1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 18,
        .sourceFile = "Screen_06P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_06P1_State",
        .innerElement = "Screen_06P1",
        .layout = "screen\\screen_06_p1\\layout.xml",
        .parent = 17,
        .fallback = 17,
        .ambience = 1,
        .music = 5,
        .task = "Find all the pairs of chrono-minerals of the same shape behind clocks.",
        .lastStage = 3,
    };
    static constexpr int kPairs = 6;

    // A card: its pair (1..6) and its letter (0 for "A", 1 for "B").
    struct TCard {
        int pair;
        int letter;
    };
    // The card a widget name names: "Target_" and a pair 1..6 and "A" or
    // "B"; none for any other name.
    static std::optional<TCard> CardOf(std::string_view name);

    TScreen_06P1();

    // --- The base's slots with the screen's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    TMemberSlot FindMember(std::string_view name) override;
    void WriteState(TiXmlElement* outer) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- The memory game. ---
    void StartMemoryGame();
    // End action of a mismatching card's open animation: both cards down.
    void CloseMismatchedCards(hxWidgetEvent* event);
    void SolveMemoryGame();
    void RefreshPuzzleWidgets() { RefreshSceneWidgets(); }
    bool IsOpened(int pair, int letter) const;
    // One of the twelve close animations is playing.
    bool IsAnyCardClosing() const;

    // --- The click table's handlers. ---
    void OnClockFace(hxWidget* clicked);
    void OnMermaid(hxWidget* clicked);

    bool m_bClockFaceUsed = false;
    bool m_bHourHandTaken = false;
    bool m_bMineralsTaken = false;
    bool m_bMermaidFigurineTaken = false;
    // Not saved: two cards of different pairs are up and wait to go down.
    bool m_bMismatchPending = false;
    // Not saved: the pair of the one card up in this attempt (0 none) and
    // the pair of a mismatch's second card.
    int m_iFirstCard = 0;
    int m_iSecondCard = 0;
    // Per pair: card A up, card B up.
    std::array<std::array<bool, 2>, kPairs> m_bOpened{};
    bool m_bFigurineClicked = false;

    // Whole pairs as the save element carries them ("m_bOpened0" ..
    // "m_bOpened5"): filled before a write, taken over after a read.
    bool m_bPairSaved0 = false;
    bool m_bPairSaved1 = false;
    bool m_bPairSaved2 = false;
    bool m_bPairSaved3 = false;
    bool m_bPairSaved4 = false;
    bool m_bPairSaved5 = false;

protected:
    void RefreshScene() override;
    void AfterLoad() override;
    void SolvePuzzle() override;
    void OnOtherTarget(hxWidget* clicked) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;

private:
    void OnCard(const TCard& card);
    // The mineral and the figurine both taken: stage 3 and the return.
    void RewardsTaken();
    bool HasClockFace() const;
    bool& PairSaved(int pair);
    void FillSavedPairs();
    // The saved pairs taken over: whole pairs up, no attempt under way.
    void TakeOverSavedPairs();

    // Animation names built once: per pair, per letter its open and close,
    // and the pair's correct.
    std::array<std::array<std::string, 2>, kPairs> m_OpenAnimation;
    std::array<std::array<std::string, 2>, kPairs> m_CloseAnimation;
    std::array<std::string, kPairs> m_CorrectAnimation;
};
