#include "framework/widgets/ListWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "framework/widgets/Listeners.h"

namespace ControlTest {
namespace ListWidgetCases {

using Glim::Color;
using Glim::ListWidget;
using Lines = std::vector<std::string>;

// Turns each call into a line of text with the list's id first, so that calls from both columns
// can share one log and keep their order.
class RecordingListListener : public Glim::ListListener {
public:
    void ListRowClicked(int id, int row, int count) override {
        mLog.push_back("Clicked " + std::to_string(id) + " " + std::to_string(row) + " " + std::to_string(count));
    }
    void ListRemoved(int id) override { mLog.push_back("Removed " + std::to_string(id)); }
    void ListHoverChanged(int id, int oldRow, int newRow) override {
        mLog.push_back("Hover " + std::to_string(id) + " " + std::to_string(oldRow) + ">" + std::to_string(newRow));
    }
    // Swapping empties the log, so each expectation sees only the calls made since the previous
    // Take.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(mLog);
        return taken;
    }
    std::vector<std::string> mLog;
};

// Stands in for a real scroll bar: it returns the last position it was given, without clamping it
// and without calling the list back.
class RecordingScrollBar : public Glim::ListScrollBar {
public:
    void SetRange(double rows) override { mLog.push_back("Range " + std::to_string(static_cast<int>(rows))); }
    // Logged with six decimals, as a page may end in part of a row; range and position are cut to
    // whole numbers.
    void SetPageLength(double rows) override { mLog.push_back("Page " + std::to_string(rows)); }
    void SetPosition(double position) override {
        mPosition = position;
        mLog.push_back("Position " + std::to_string(static_cast<int>(position)));
    }
    double GetPosition() const override { return mPosition; }

    double mPosition = 0;
    std::vector<std::string> mLog;
};

// Two chained columns, ids 1 and 2, each 40 x 48 (five 8-pixel rows), side
// by side at the top left of the manager.
class ListTest : public ManagerFixture {
protected:
    // The chain is linked in both directions, child and parent, because the tests start changes
    // from either end. The left list keeps its default id.
    ListTest() {
        for (ListWidget* list : {&mLeft, &mRight}) {
            list->m_pFont = &mFont;
        }
        mRight.m_iId = 2;
        mLeft.m_pChildList = &mRight;
        mRight.m_pParentList = &mLeft;
        mLeft.Resize(0, 0, 40, 48);
        mRight.Resize(40, 0, 40, 48);
    }
    // Expects empty columns and a right side at least as long as the left. Adding to the left
    // column also creates a filler row in the right one, whose text is then replaced at the same
    // index.
    void Fill(const Lines& left, const Lines& right) {
        for (size_t i = 0; i < left.size(); ++i) {
            mLeft.AddLine(left[i], false);
            mRight.SetLineText(static_cast<int>(i), right[i]);
        }
    }

    BlockFont mFont;
    ListWidget mLeft;
    ListWidget mRight;
};

// Starts from B, D. The first C goes before D at 1 and the second after its equal at 2, so equal
// lines stay in the order they were added.
TEST_F(ListTest, SortedAddGoesBeforeTheFirstGreaterLine) {
    ListWidget list;
    list.AddLine("B", false);
    list.AddLine("D", false);
    EXPECT_EQ(list.AddLine("C", true), 1);
    EXPECT_EQ(list.AddLine("C", true), 2);  // after its equal
    EXPECT_EQ(list.AddLine("A", true), 0);
    EXPECT_EQ(list.AddLine("E", true), 5);
    EXPECT_EQ(list.AddLine("a", true), 6);  // byte-wise: lower case after upper
    EXPECT_EQ(list.m_aLines, (Lines{"A", "B", "C", "C", "D", "E", "a"}));
}

TEST_F(ListTest, RowsAddedToOneColumnHoldAFillerInTheOthers) {
    // Entry 2 of the right list's colours is the one its new rows take, as the checks at the end
    // show.
    mRight.SetColor(2, Color(1, 2, 3));
    EXPECT_EQ(mRight.AddLine("x", false), 0);
    // Row 0 is already taken by the filler that the right column's line created here, so this line
    // lands in row 1.
    EXPECT_EQ(mLeft.AddLine("y", false), 1);
    EXPECT_EQ(mLeft.m_aLines, (Lines{"-", "y"}));
    EXPECT_EQ(mRight.m_aLines, (Lines{"x", "-"}));
    // Every column takes the colour of the list the row was added to.
    EXPECT_EQ(mLeft.m_aLineColors[0], Color(1, 2, 3));
    // This row came from the left list, whose colours were not changed, so it is black in the
    // right column too.
    EXPECT_EQ(mRight.m_aLineColors[1], Color(0, 0, 0));
}

TEST_F(ListTest, SortMovesTheRowsOfEveryColumnWithTheirColours) {
    struct Case {
        const char* mName;
        int mKeyWidth;
        bool mSortFromChild;
        bool mAscending;
        Lines mLeft, mRight;
        std::vector<size_t> mOrder;  // the old row of each new row
    };
    // Padded on the left to three characters, 7 sorts before 12 and 12 before 100; as plain text
    // the order is 100, 12, 7. In the tie case the two "s" rows are decided by the right column, 1
    // before 2. Descending order does not reverse equal rows: r, s, s becomes old rows 1, 2, 0.
    const Case cases[] = {
        {"descending", 0, false, false, {"A", "C", "B"}, {"a", "c", "b"}, {1, 2, 0}},
        {"padded keys sort numerically", 3, false, true, {"100", "7", "12"}, {"x", "y", "z"}, {1, 2, 0}},
        {"unpadded keys sort as text", 0, false, true, {"100", "7", "12"}, {"x", "y", "z"}, {0, 2, 1}},
        {"the next column breaks ties", 0, false, true, {"s", "s", "r"}, {"2", "1", "9"}, {2, 1, 0}},
        {"the child's key first", 0, true, true, {"1", "1", "2"}, {"b", "a", "c"}, {1, 0, 2}},
        {"equal keys keep their order", 0, false, true, {"s", "s", "r"}, {"1", "1", "9"}, {2, 0, 1}},
        {"equal keys keep their order descending", 0, false, false, {"r", "s", "s"}, {"1", "1", "1"},
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Emptying one column empties the whole chain, which Fill relies on for its row numbers.
        mLeft.RemoveAllLines();
        mLeft.m_iKeyWidth = c.mKeyWidth;
        mLeft.m_bSortFromChild = c.mSortFromChild;
        Fill(c.mLeft, c.mRight);
        // The green of a row's colour is its old index.
        for (int row = 0; row < 3; ++row) {
            // Set through the left column only; the colour reaches the right one as well, and both
            // are checked after the sort.
            mLeft.SetLineColor(row, Color(0, row, 0));
        }
        mLeft.SortLines(c.mAscending);
        for (size_t row = 0; row < 3; ++row) {
            const size_t from = c.mOrder[row];
            EXPECT_EQ(mLeft.m_aLines[row], c.mLeft[from]);
            EXPECT_EQ(mRight.m_aLines[row], c.mRight[from]);
            EXPECT_EQ(mLeft.m_aLineColors[row], Color(0, static_cast<int>(from), 0));
            EXPECT_EQ(mRight.m_aLineColors[row], Color(0, static_cast<int>(from), 0));
        }
    }
}

TEST_F(ListTest, HoverFollowsTheMouseAcrossTheChain) {
    RecordingListListener listener;
    Attach left(mManager, mLeft);
    Attach right(mManager, mRight);
    mLeft.m_pListListener = &listener;
    mRight.m_pListListener = &listener;
    Fill({"a", "b", "c"}, {"x", "y", "z"});

    mManager.MouseMove(10, 14);  // (14 - 4) / 8 = row 1
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"Hover 1 -1>1", "Hover 2 -1>1"}));
    // Leaving the left column first clears the hilite in the whole chain, then entering the right
    // one sets it again. That is why an unchanged row still gives four calls.
    mManager.MouseMove(50, 15);  // the same row in the other column
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"Hover 1 1>-1", "Hover 2 1>-1", "Hover 1 -1>1",
                                                        "Hover 2 -1>1"}));
    // (40 - 4) / 8 gives row 4, but there are only rows 0 to 2, so nothing is hilited.
    mManager.MouseMove(50, 40);  // below the last row
    EXPECT_EQ(mLeft.m_iHilite, -1);
    EXPECT_EQ(mRight.m_iHilite, -1);

    // Scrolled by two rows, the point now lies on row 2.
    mLeft.ScrollPositionChanged(1, 2.0);
    EXPECT_EQ(mRight.m_dPosition, 2.0);
    listener.Take();
    // (4 - 4) / 8 is row 0 of the view, plus the two scrolled rows gives row 2.
    mManager.MouseMove(50, 4);
    EXPECT_EQ(mRight.m_iHilite, 2);
}

TEST_F(ListTest, ClickSelectsTheRowOrGoesToTheListener) {
    RecordingListListener listener;
    Attach left(mManager, mLeft);
    Attach right(mManager, mRight);
    Fill({"a", "b", "c"}, {"x", "y", "z"});

    // (22 - 4) / 8 is 2 after rounding down. With no listener set, the click selects the row in
    // both columns.
    Click(50, 22);  // row 2 of the right column
    EXPECT_EQ(mLeft.m_iSelected, 2);
    EXPECT_EQ(mRight.m_iSelected, 2);

    mRight.m_pListListener = &listener;
    mManager.MouseMove(50, 6);
    // Drops the hover calls, so that only the click remains to compare.
    listener.Take();
    // A double click on row 0 is reported with a count of 2. The selection stays on row 2, because
    // with a listener the list leaves the choice to it.
    mManager.MouseDown(50, 6, Glim::kClickLeftDouble);
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"Clicked 2 0 2"}));
    EXPECT_EQ(mRight.m_iSelected, 2);
}

TEST_F(ListTest, RemovingARowKeepsHiliteAndSelectionOnTheirRows) {
    struct Case {
        int mMarked;
        int mRemoved;
        int mExpected;
    };
    // Removing a row above the marked one moves the mark up by one, from 2 to 1. Removing the
    // marked row clears it to -1, removing one below changes nothing, and rows 3 and -1 do not
    // exist and are ignored.
    const Case cases[] = {{2, 0, 1}, {1, 1, -1}, {0, 2, 0}, {1, 3, 1}, {1, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mMarked) + " minus row " + std::to_string(c.mRemoved));
        mLeft.RemoveAllLines();
        Fill({"a", "b", "c"}, {"x", "y", "z"});
        mLeft.SelectLine(c.mMarked);
        mLeft.m_iHilite = mRight.m_iHilite = c.mMarked;
        // The row is removed through the child column, while the selection was set through the
        // parent, so both directions of the chain are used.
        mRight.RemoveLine(c.mRemoved);
        for (const ListWidget* list : {&mLeft, &mRight}) {
            EXPECT_EQ(list->m_iSelected, c.mExpected);
            EXPECT_EQ(list->m_iHilite, c.mExpected);
            EXPECT_EQ(list->m_aLines.size(), c.mRemoved >= 0 && c.mRemoved < 3 ? 2u : 3u);
            // Texts and colours are parallel arrays and have to keep the same length.
            EXPECT_EQ(list->m_aLineColors.size(), list->m_aLines.size());
        }
    }
}

TEST_F(ListTest, LineAccessorsIgnoreRowsOutsideTheList) {
    Fill({"a", "b"}, {"x", "y"});
    EXPECT_EQ(mLeft.GetLineText(-1), "");
    EXPECT_EQ(mLeft.GetLineText(2), "");
    // Writing one past the end must not append a row.
    mLeft.SetLineText(2, "new");
    mLeft.SetLineText(-1, "new");
    mLeft.SetLineColor(7, Color(9, 9, 9));
    mLeft.SetLineColorByText("missing", Color(9, 9, 9));
    EXPECT_EQ(mLeft.m_aLines, (Lines{"a", "b"}));
    EXPECT_EQ(mLeft.m_aLineColors, (std::vector<Color>{Color(0, 0, 0), Color(0, 0, 0)}));
    // The text is looked up in the left column, but the colour applies to that row in every
    // column.
    mLeft.SetLineColorByText("b", Color(9, 9, 9));
    EXPECT_EQ(mRight.m_aLineColors[1], Color(9, 9, 9));
    mLeft.ResetLineColors();
    EXPECT_EQ(mRight.m_aLineColors[1], Color(0, 0, 0));
}

TEST_F(ListTest, MeasuresAndScrollBar) {
    ListWidget list;
    list.m_pFont = &mFont;
    // An empty list still counts its margins: 4 pixels above and below, and 16 in width.
    EXPECT_EQ(list.GetContentHeight(), 8);
    EXPECT_EQ(list.GetWidestLineWidth(), 16);

    RecordingScrollBar bar;
    list.m_pScrollBar = &bar;
    list.Resize(0, 0, 40, 30);  // (30 - 8) / 8 rows
    list.AddLine("abc", false);
    list.AddLine("a", false);
    // The sign of the wheel steps gives the direction and each call moves five rows: one step up
    // goes from 0 to -5, three steps down only back to 0. The negative position shows because this
    // scroll bar does not clamp.
    list.MouseWheel(1);
    list.MouseWheel(-3);
    list.RemoveLine(0);
    list.RemoveAllLines();
    EXPECT_EQ(bar.mLog, (std::vector<std::string>{"Page 2.750000", "Range 1", "Range 2", "Position -5",
                                                  "Position 0", "Range 1", "Range 0"}));

    list.m_iLineHeight = 10;
    list.AddLine("abcd", false);
    // One line of 10 pixels plus the margins of 8. The width is four characters of 4 pixels plus
    // 16.
    EXPECT_EQ(list.GetContentHeight(), 18);
    EXPECT_EQ(list.GetWidestLineWidth(), 16 + 16);
}

TEST_F(ListTest, ColumnsStayJustInFrontOfEachOther) {
    Glim::Widget other;
    Place(other, 100, 100, 10, 10);
    Attach left(mManager, mLeft);
    Attach right(mManager, mRight);
    Attach third(mManager, other);
    // Only the left column is raised, yet the right one follows and ends up directly in front of
    // it.
    mManager.BringToFront(&mLeft);
    EXPECT_EQ(mManager.GetChildren(), (Glim::WidgetContainer::ChildList{&other, &mLeft, &mRight}));

    // Links that loop back end the walk instead of recursing.
    mRight.m_pChildList = &mLeft;
    mManager.SendToBack(&mRight);
    EXPECT_EQ(mManager.GetChildren().size(), 3u);
    // Cuts the loop again before the columns leave the manager at the end of the test.
    mRight.m_pChildList = nullptr;
}

TEST_F(ListTest, LeavingTheTreeTellsTheListener) {
    RecordingListListener listener;
    mLeft.m_pListListener = &listener;
    { Attach left(mManager, mLeft); }
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"Removed 1"}));
}

TEST(ListDraw, RowsWithSelectionBarAndHiliteText) {
    BlockFont font;
    ListWidget list;
    list.m_pFont = &font;
    list.Resize(0, 0, 24, 28);
    for (const char* line : {"a", "b", "c"}) {
        list.AddLine(line, false);
    }
    list.SelectLine(1);
    list.m_iHilite = 2;
    const Legend legend = {{0xFFFFFFFFu, 'W'}, {0xFF000000u, '#'}, {0xFF00C000u, 'g'}, {0xFF000080u, 'N'}};
    // Rows are 8 high from 4 pixels in, where the hover counts them from and
    // the text is clipped: the first row shows whole, the last is cut at the
    // clip 4 pixels from the bottom.
    const std::string blank(24, 'W');
    // The glyph is 3 pixels wide and starts 4 pixels from the left. It covers 5 of the row's 8
    // lines, from one pixel below the top, which is why five blank lines come before it.
    const std::string text = "WWWW###WWWWWWWWWWWWWWWWW";
    const std::string bar = "W" + std::string(22, 'N') + "W";
    const std::string selected = "WNNNWWWNNNNNNNNNNNNNNNNW";
    const std::string hilite = "WWWWgggWWWWWWWWWWWWWWWWW";
    const std::vector<std::string> expected = {
        blank, blank, blank, blank, blank,
        text, text, text, text, text,
        blank, blank,
        bar, selected, selected, selected, selected, selected, bar, bar,
        blank,
        hilite, hilite, hilite,
        blank, blank, blank, blank,
    };
    EXPECT_EQ(Render(list, legend), expected);

    // Right-justified text ends 4 pixels in; the bar may also sit under the hilite.
    list.m_iJustification = 2;
    list.m_bBarUnderHilite = true;
    const std::vector<std::string> right = Render(list, legend);
    EXPECT_EQ(right[22], "W" + std::string(15, 'N') + "ggg" + std::string(4, 'N') + "W");
}

}  // namespace
}  // namespace ControlTest
