#pragma once

// Scene 14, the frozen garden: two chronometer searches stop time at the
// burning house (zones "Target_SA" and "Target_SA_b"); then close-ups 2
// (the ladder's three bolts, unscrewed with the wrench) and 3 (the wrench,
// and the gnome reached with the stick) open; once the ladder is down the
// chronometer on "Target_SA2" unfreezes time and close-ups 1 (the leaves
// and the field game against the gnome, whose prize is the knocker) and 4
// (the door, the knocker fitted and knocked) open; the knock opens the way
// to scene 15. Close-ups 2 and 4 use the small zoom frame.
//
// Stage (m_iCurState): 0 frozen, 1 after the first search, 2 after the
// second, 3 unfrozen; it never goes back. Tables and handlers are in
// Screen_14.cpp in the order a player meets them. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_14 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 31,
        .sourceFile = "Screen_14.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_14State",
        .innerElement = "Screen_14State",
        .layout = "screen\\screen_14\\layout.xml",
        .fallback = 27,
        .ambience = 3,
        .lastStage = 3,
        .ownStageCheck = true,
    };
    static constexpr int kEchoes = 4;

    TScreen_14();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void UseChronometer(int channel) override;
    void OnChronoClose(hxWidgetEvent* event) override;
    void RefreshChronoItems(hxWidgetEvent* event) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- Channel and animation ends. ---
    void PlayEnergySound(hxWidgetEvent* event);
    void OnTimeStoppedFirst(hxWidgetEvent* event);
    void OnTimeStoppedSecond(hxWidgetEvent* event);
    void OnTimeUnfrozen(hxWidgetEvent* event);
    void OnBoltRemoved(hxWidgetEvent* event);
    void OnLadderShown(hxWidgetEvent* event);
    // The end of the leaves' and of the gnome's animation: the field's cell
    // targets once both are done.
    void OpenFieldGame(hxWidgetEvent* event);
    // After a lost or drawn match: once the game clock has passed the
    // show's end, the cleared field is shown and the loss counts.
    void UpdateScene() override;

    // --- The click table's handlers. ---
    void OnFrozenZone(hxWidget* clicked);
    void OnFirstZone(hxWidget* clicked);
    void OnSecondZone(hxWidget* clicked);
    void OnUnfreezeZone(hxWidget* clicked);
    void OnStairs(hxWidget* clicked);
    void OnBoltBare(hxWidget* clicked);
    void OnBoltWrench(hxWidget* clicked);
    void OnGnomeFar(hxWidget* clicked);
    void OnStick(hxWidget* clicked);
    void OnLeaves(hxWidget* clicked);
    void OnLadybirds(hxWidget* clicked);
    void OnGnomePlaceBare(hxWidget* clicked);
    void OnGnomePlace(hxWidget* clicked);
    void OnDoorBare(hxWidget* clicked);
    void OnFitKnocker(hxWidget* clicked);
    // A field cell "z1_Target_X<n>": the player's ladybird, then the
    // gnome's answer.
    void OnFieldCell(hxWidget* clicked);

    // The echo widget "C_Target_item_<n>" for n in 1..kEchoes; none else.
    static std::optional<std::string> EchoWidget(int n);
    // The lowest echo 1..kEchoes whose bit is clear in the found mask; none
    // when all four are set.
    static std::optional<int> FirstMissingEcho(int foundFlags);

    // --- The field game of close-up 1: three in a row against the gnome,
    // the player's ladybirds (1) against its marks (8), the player first in
    // every match. A line's sum tells its content: 2 two ladybirds and a
    // gap, 3 the player's row, 16 two marks and a gap, 24 the gnome's row.
    struct TCell {
        int row;
        int column;
        bool operator==(const TCell&) const = default;
    };
    static constexpr int kEmpty = 0;
    static constexpr int kLadybird = 1;
    static constexpr int kGnomeMark = 8;
    // The cell targets and token widgets are numbered down the columns
    // (widget 2 is cell (1, 0)); the save attributes run along the rows.
    static constexpr int WidgetOfCell(TCell cell) { return 3 * cell.column + cell.row + 1; }
    static constexpr TCell CellOfWidget(int n) { return {(n - 1) % 3, (n - 1) / 3}; }

    // A line of the field holds three ladybirds: the game is won for good.
    bool HasPlayerWon() const;
    bool HasGnomeWon() const;
    // The gap of the first line, in line order, with two gnome marks; with
    // two ladybirds.
    std::optional<TCell> FindGnomeWin() const;
    std::optional<TCell> FindPlayerThreat() const;
    // The gnome's answer with a draw of the process generator; with a given
    // draw of 0..32767: above 85 % of the range it takes the first gap in
    // reading order, else it wins, blocks, takes the centre, a corner, the
    // first gap. Its cell is no target any more.
    void MakeGnomeMove();
    void MakeGnomeMove(int draw);
    // Cell (r, c) of the field, r and c in 0..2.
    int& Field(int r, int c);
    int Field(int r, int c) const;
    int& Field(TCell cell) { return Field(cell.row, cell.column); }

    // Members, each its save attribute.
    bool m_bWrenchUsed0 = false, m_bWrenchUsed1 = false, m_bWrenchUsed2 = false;
    bool m_bStickUsed = false;
    bool m_bGnomeTaken = false;
    bool m_bLeavesClicked = false;
    bool m_bGnomeUsed = false;
    int m_iField00 = 0, m_iField01 = 0, m_iField02 = 0;
    int m_iField10 = 0, m_iField11 = 0, m_iField12 = 0;
    int m_iField20 = 0, m_iField21 = 0, m_iField22 = 0;
    bool m_bKnockerTaken = false;
    int m_iCurStep = 0;
    // While not 0, a lost or drawn match is on show until the game clock
    // passes this time; not saved.
    float m_fFieldRestartTime = 0.0f;
    bool m_bKnockerUsed = false;
    bool m_bKnockKnockClicked = false;
    bool m_bOnceLost = false;
    bool m_bWrenchTaken = false;
    bool m_bZ2LadderPlayed = false;

    // A lost or drawn match on show is saved as over: the loss counts after
    // Play.
    void WriteState(TiXmlElement* outer) override;

protected:
    void AddEnterRecords() override;
    void RefreshScene() override;
    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;
    void AfterLoad() override;

private:
    bool AllBoltsOut() const { return m_bWrenchUsed0 && m_bWrenchUsed1 && m_bWrenchUsed2; }
    bool& BoltFlag(int n);
    // The chronometer leaves the cursor and the scene's sounds go quiet
    // before a time zone acts.
    void TakeChronometer();
    void OpenZone(int channel);
    // Steps 7 to 9 of the hint: the echo, the time zones, the entries.
    std::optional<bool> HintTime();
    std::optional<bool> HintEntries();
    // The field's hint: the centre before any lost match, after one the win.
    bool HintField();
    // The win: the knocker shows and is offered, the cells are no targets.
    void WinFieldGame();
    // Every cell target registered again (none twice).
    void AddCellTargets();
    // The field's tokens and the ladybirds in stock.
    void ShowField();
    // A saved cell that is no mark reads empty.
    void KeepMarksOnly();
};
