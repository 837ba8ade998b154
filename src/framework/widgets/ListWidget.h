#pragma once

// A vertical list of single-line texts with per-line colours, a hover row
// (hilite) and a selected row, scrolled by a fractional row position.
//
// Lists can be chained side by side as the columns of one table through
// parent and child links; rows are added, removed, coloured, hilited,
// selected, sorted and scrolled together over the whole chain (first list to
// last), so every column keeps the same row count and order. A row added to
// one column holds "-" in the others.
//
// Rows are indices 0 to GetLineCount() - 1; -1 stands for no row. Accessors
// given a row outside the list do nothing (GetLineText returns "").
// Removing a row shifts the hilite and selected rows below it up by one and
// clears them when they pointed at the removed row.
//
// Ownership: the font, the scroll bar, the listener and the chained lists
// are borrowed. The font must be set before the list is resized, hovered or
// drawn with rows. Thread: main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "framework/widgets/Listeners.h"
#include "framework/widgets/Widget.h"
#include "graphics/Rect.h"

namespace Glim {

class Font;

// The scroll bar a list drives. The list sets its range (rows), page length
// (rows per page) and position, and reads the position back; the bar reports
// moves through the list's ScrollPositionChanged.
class ListScrollBar : public Widget {
public:
    virtual void SetRange(double rowCount) = 0;
    virtual void SetPageLength(double rowsPerPage) = 0;
    virtual void SetPosition(double position) = 0;
    virtual double GetPosition() const = 0;
};

class ListWidget : public Widget, public ScrollListener {
public:
    // Colours 0 background, 1 outline, 2 line text, 3 hilite text,
    // 4 selection bar, 5 selected text.
    ListWidget();
    ~ListWidget() override;

    // Overrides, in slot order.
    // Tells the list listener the list left the tree.
    void DetachManager(WidgetManager* manager) override;
    void Draw(Graphics& graphics) override;
    // The child list and the scroll bar stay just in front of the list.
    void OrderChanged() override;
    void SetColor(int index, const Color& color) override;
    // Computes the page size from the line height.
    void Resize(float x, float y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    // A click on the hilite row goes to the list listener, or selects the
    // row when there is none.
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseWheel(int steps) override;

    // New operations, in slot order.

    // The row's text padded on the left with '0' to the key width, combined
    // with the child list's key (before it with sort from child).
    virtual std::string GetSortKey(int row);
    // Stable: equal keys keep their order. Rearranges the whole chain.
    virtual void SortLines(bool ascending);
    virtual std::string GetLineText(int row);
    // With `sorted`, before the first line that compares greater (byte-wise),
    // else at the end. Returns the new row.
    virtual int AddLine(std::string_view text, bool sorted);
    virtual void SetLineText(int row, std::string_view text);
    virtual int GetLineCount();
    // The first row whose text is equal, or -1.
    virtual int FindLine(std::string_view text);
    virtual void SetLineColorByText(std::string_view text, const Color& color);
    virtual void SetLineColor(int row, const Color& color);
    virtual void RemoveLine(int row);
    virtual void RemoveAllLines();
    // The widest line in the font, plus 16.
    virtual int GetWidestLineWidth();
    // Line height x line count + 8.
    virtual int GetContentHeight();
    virtual void SelectLine(int row);
    // Every line colour of the chain becomes this list's colour 2.
    virtual void ResetLineColors();

    // Scroll listener: the chain below follows first.
    void ScrollPositionChanged(int id, double position) override;

    // The lists of the chain, first to last.
    std::vector<ListWidget*> GetChain();
    // The line height field, or the font's height when it is -1.
    int GetRowHeight() const;

    // Fields, after the widget's and the scroll listener's.
    int m_iId = 1;
    Font* m_pFont = nullptr;
    ListScrollBar* m_pScrollBar = nullptr;
    int m_iJustification = 0;  // 0 left, 1 centred, other right
    std::vector<std::string> m_aLines;
    std::vector<Color> m_aLineColors;  // one per line
    double m_dPosition = 0;  // first row shown; may be fractional
    double m_dPageSize = 0;  // rows that fit, set by Resize
    int m_iHilite = -1;
    int m_iSelected = -1;
    ListListener* m_pListListener = nullptr;
    ListWidget* m_pParentList = nullptr;  // the column before
    ListWidget* m_pChildList = nullptr;   // the column after
    bool m_bSortFromChild = false;
    bool m_bDrawOutline = true;
    int m_iKeyWidth = 0;
    int m_iLineHeight = -1;
    bool m_bBarUnderHilite = false;
    bool m_bFingerOverRows = true;

private:
    void SetHilite(int row);

    bool m_bInChainCall = false;  // set while a call walks on to the child list
};

}  // namespace Glim
