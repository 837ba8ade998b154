/*
 * Draws a scrolling column of text rows and handles hovering, clicking, the wheel, sorting and
 * editing of them. Lists linked as parent and child act as the columns of one table: adding,
 * removing, sorting, colouring, hiliting and selecting go through GetChain to each column, so one
 * row index stands for the same table row. Scrolling passes from the scroll bar to
 * ScrollPositionChanged, which stores the position in rows that Draw and MouseMove both read.
 * Resize works out the page size from the row height of that moment, so the font or line height
 * has to be set before it.
 */
#include "framework/widgets/ListWidget.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "framework/widgets/WidgetManager.h"
#include "graphics/fonts/Font.h"
#include "graphics/Graphics.h"

namespace Glim {

namespace {

// The order is the colour index that GetColor takes in this file, so a new entry belongs at the
// end.
constexpr int kListColors[][3] = {
    {255, 255, 255},  // background
    {255, 255, 255},  // outline
    {0, 0, 0},        // line text
    {0, 192, 0},      // hilite text
    {0, 0, 128},      // selection bar
    {255, 255, 255},  // selected text
};

// Drawing, hit testing, page size and content height all count with this margin; they must keep
// using the same value or the hovered row drifts from the drawn one.
constexpr int kMargin = 4;
// Stands in the other columns of a newly added row until SetLineText gives them their own text.
constexpr const char* kFillerText = "-";

// Takes -1, the value for no row, and answers false, so callers can pass a search result on
// unchecked.
bool IsRow(int row, size_t count) { return row >= 0 && static_cast<size_t>(row) < count; }

// Byte-wise, a shorter text first on a tie of the common part.
int CompareBytes(std::string_view a, std::string_view b) { return a.compare(b); }

}  // namespace

ListWidget::ListWidget() { SetColorsRGB(kListColors, static_cast<int>(std::size(kListColors))); }

ListWidget::~ListWidget() = default;

// Returns the linked columns from the topmost parent down, whichever of them is asked. For A-B-C
// asked at B, the climb collects B, A and the descent from A gives A, B, C. The descent follows
// child links alone, so both directions must be linked for a list to find itself in its own chain.
std::vector<ListWidget*> ListWidget::GetChain() {
    // The links are set by hand; a loop in them must not hang the list.
    std::vector<ListWidget*> parents{this};
    for (ListWidget* parent = m_pParentList; parent != nullptr; parent = parent->m_pParentList) {
        if (std::find(parents.begin(), parents.end(), parent) != parents.end()) {
            break;
        }
        parents.push_back(parent);
    }
    std::vector<ListWidget*> chain;
    for (ListWidget* list = parents.back(); list != nullptr; list = list->m_pChildList) {
        if (std::find(chain.begin(), chain.end(), list) != chain.end()) {
            break;
        }
        chain.push_back(list);
    }
    return chain;
}

// A line height of -1 means the font's own height. With neither the result is 0, so code that
// divides by it has to test for that first.
int ListWidget::GetRowHeight() const {
    if (m_iLineHeight != -1) {
        return m_iLineHeight;
    }
    return m_pFont != nullptr ? m_pFont->GetHeight() : 0;
}

void ListWidget::DetachManager(WidgetManager* manager) {
    Widget::DetachManager(manager);
    if (m_pListListener != nullptr) {
        m_pListListener->ListRemoved(m_iId);
    }
}

void ListWidget::Draw(Graphics& graphics) {
    graphics.mColor = GetColor(0);
    graphics.FillRect(0, 0, m_iWidth, m_iHeight);

    // Text and bar draw through clones with clips of their own: both stop at the top and bottom
    // margin, but only the bar reaches the side edges. The original stays unclipped for the
    // outline.
    const std::unique_ptr<Graphics> text = graphics.Clone();
    text->ClipRect(kMargin, kMargin, m_iWidth - 2 * kMargin, m_iHeight - 2 * kMargin);
    text->mFont = m_pFont;
    const std::unique_ptr<Graphics> bar = graphics.Clone();
    bar->ClipRect(0, kMargin, m_iWidth, m_iHeight - 2 * kMargin);

    const int rowHeight = GetRowHeight();
    const int count = static_cast<int>(m_aLines.size());
    if (m_pFont != nullptr && count > 0) {
        const int first = std::max(0, static_cast<int>(m_dPosition));
        // One row more than a page is drawn because a fractional position cuts rows at both ends.
        // With position 2.5 and page size 5.0, rows 2 to 8 are drawn and the clip trims the rest.
        const int last = std::min(static_cast<int>(m_dPageSize) + first + 1, count - 1);
        // Centres the text in a fixed line height: a height of 20 with a 14 pixel font moves it
        // down by 3.
        const int textOffset = m_iLineHeight != -1 ? (m_iLineHeight - m_pFont->GetHeight()) / 2 : 0;
        for (int i = first; i <= last; ++i) {
            // Rows start at the margin, where the clip starts and the hover
            // counts them from: from 0 the first row's top would be cut.
            const int y = kMargin + static_cast<int>((i - m_dPosition) * rowHeight);
            const bool hilite = i == m_iHilite;
            const bool selected = i == m_iSelected;
            if (selected || (hilite && m_bBarUnderHilite)) {
                bar->mColor = GetColor(4);
                bar->FillRect(0, y, m_iWidth, rowHeight);
            }
            const std::string& line = m_aLines[static_cast<size_t>(i)];
            // The hilite colour wins over the selected one, and both win over the line's own
            // colour. A row without a colour entry falls back to the list's text colour.
            if (hilite) {
                text->mColor = GetColor(3);
            } else if (selected) {
                text->mColor = GetColor(5);
            } else {
                text->mColor = IsRow(i, m_aLineColors.size()) ? m_aLineColors[static_cast<size_t>(i)] : GetColor(2);
            }
            int x = kMargin;
            if (m_iJustification == 1) {
                x = (m_iWidth - m_pFont->StringWidth(line)) / 2;
            } else if (m_iJustification != 0) {
                x = m_iWidth - m_pFont->StringWidth(line) - kMargin;
            }
            text->DrawText(line, x, m_pFont->GetAscent() + y + textOffset);
        }
    }

    if (m_bDrawOutline) {
        graphics.mColor = GetColor(1);
        graphics.DrawRect(0, 0, m_iWidth - 1, m_iHeight - 1);
    }
}

// Keeps the child list and the scroll bar in front of this list when the stacking order changes.
// Without a manager there is no order to adjust.
void ListWidget::OrderChanged() {
    if (m_pManager == nullptr) {
        return;
    }
    // The child moves its own child in turn; links that loop back stop here.
    if (m_pChildList != nullptr && !m_pChildList->m_bInChainCall) {
        m_bInChainCall = true;
        m_pManager->MoveInFrontOf(m_pChildList, this);
        m_bInChainCall = false;
    }
    if (m_pScrollBar != nullptr) {
        m_pManager->MoveInFrontOf(m_pScrollBar, this);
    }
}

void ListWidget::SetColor(int index, const Color& color) { Widget::SetColor(index, color); }

void ListWidget::Resize(float x, float y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const int rowHeight = GetRowHeight();
    const int room = height - 2 * kMargin;
    // The page size is in rows and may be fractional: a height of 108 with rows of 20 leaves 100
    // pixels, so 5.0. It is 1.0 when there is no row height or no more room than one row.
    m_dPageSize = rowHeight > 0 && room > rowHeight ? static_cast<double>(room) / rowHeight : 1.0;
    if (m_pScrollBar != nullptr) {
        m_pScrollBar->SetPageLength(m_dPageSize);
    }
}

// Hilites the row in each column, with -1 for none. A column's listener hears of it under that
// column's own id, and only when its value really changes.
void ListWidget::SetHilite(int row) {
    for (ListWidget* list : GetChain()) {
        const int old = list->m_iHilite;
        list->m_iHilite = row;
        if (old != row && list->m_pListListener != nullptr) {
            list->m_pListListener->ListHoverChanged(list->m_iId, old, row);
        }
        list->MarkDirty();
    }
}

void ListWidget::MouseLeave() {
    SetHilite(-1);
    RequestCursor(false);
}

void ListWidget::MouseMove(int, int y) {
    const int rowHeight = GetRowHeight();
    int row = -1;
    if (rowHeight > 0) {
        const double at = static_cast<double>(y - kMargin) / rowHeight + m_dPosition;
        // Compared in double: a far point must not overflow the conversion.
        if (at > -1.0 && at < static_cast<double>(m_aLines.size())) {
            // The conversion cuts towards zero, so a value between -1 and 0 becomes row 0. With
            // rows of 20 at position 0, y 2 gives -0.1 and hits row 0, while y 49 gives 2.25 and
            // hits row 2.
            row = static_cast<int>(at);
        }
    }
    if (row == m_iHilite) {
        return;
    }
    SetHilite(row);
    RequestCursor(m_bFingerOverRows);
}

// The click goes to the row hilited by the last mouse move, not to one worked out from the click
// point. A listener takes the place of the built-in selection: with one set, nothing is selected
// here and the listener has to call SelectLine itself.
void ListWidget::MouseDown(int, int, int, int clickCount) {
    if (m_iHilite == -1) {
        return;
    }
    if (m_pListListener != nullptr) {
        m_pListListener->ListRowClicked(m_iId, m_iHilite, clickCount);
    } else {
        SelectLine(m_iHilite);
    }
}

void ListWidget::MouseWheel(int steps) {
    if (m_pScrollBar == nullptr || steps == 0) {
        return;
    }
    const double position = m_pScrollBar->GetPosition();
    // Only the sign of the steps counts: each call moves five rows. The list's own position is not
    // touched here; it changes in ScrollPositionChanged.
    m_pScrollBar->SetPosition(steps > 0 ? position - 5 : position + 5);
}

// Builds the text a row is sorted by from this column and the child columns below it; parent
// columns add nothing. With a key width of 4 and a child text "Bob", the line "12" gives
// "0012Bob", or "Bob0012" when the child's key leads.
std::string ListWidget::GetSortKey(int row) {
    std::string key = GetLineText(row);
    if (key.size() < static_cast<size_t>(std::max(m_iKeyWidth, 0))) {
        // Zeros in front make numbers compare by value: at width 4, "7" becomes "0007" and sorts
        // before "0012", although "7" alone would sort after "12". Longer texts are not cut.
        key.insert(0, static_cast<size_t>(m_iKeyWidth) - key.size(), '0');
    }
    // Links that loop back would recurse for ever: a list met again adds nothing.
    if (m_pChildList == nullptr || m_pChildList->m_bInChainCall) {
        return key;
    }
    // Marks this list as busy while the child works, so a link leading back here ends the
    // recursion. OrderChanged and ScrollPositionChanged use the same flag, and it must be cleared
    // again or later calls would skip this list.
    m_bInChainCall = true;
    const std::string childKey = m_pChildList->GetSortKey(row);
    m_bInChainCall = false;
    return m_bSortFromChild ? childKey + key : key + childKey;
}

// Sorts row numbers by keys built once up front, then applies the same order to each column so
// that table rows stay together.
void ListWidget::SortLines(bool ascending) {
    const size_t count = m_aLines.size();
    std::vector<std::string> keys(count);
    for (size_t i = 0; i < count; ++i) {
        keys[i] = GetSortKey(static_cast<int>(i));
    }
    // Holds the old row for each new place: keys "c", "a", "b" sorted ascending give 1, 2, 0.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // A bubble sort swapping only strictly misordered neighbours: stable.
    for (size_t pass = 0; pass + 1 < count; ++pass) {
        bool swapped = false;
        // Each pass carries the last key in order to the end, so the next pass can stop one place
        // earlier.
        for (size_t i = 0; i + 1 < count - pass; ++i) {
            const int cmp = CompareBytes(keys[order[i]], keys[order[i + 1]]);
            if (ascending ? cmp > 0 : cmp < 0) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) {
            break;
        }
    }
    for (ListWidget* list : GetChain()) {
        std::vector<std::string> lines;
        std::vector<Color> colors;
        for (const size_t from : order) {
            if (from < list->m_aLines.size()) {
                lines.push_back(list->m_aLines[from]);
            }
            if (from < list->m_aLineColors.size()) {
                colors.push_back(list->m_aLineColors[from]);
            }
        }
        // A column shorter than this one keeps its rows as they are.
        if (lines.size() == list->m_aLines.size()) {
            // The reordered copy is taken over only when it has as many entries as the column, so
            // a column with more rows than there are keys loses none.
            list->m_aLines = std::move(lines);
        }
        if (colors.size() == list->m_aLineColors.size()) {
            list->m_aLineColors = std::move(colors);
        }
        list->MarkDirty();
    }
}

std::string ListWidget::GetLineText(int row) {
    return IsRow(row, m_aLines.size()) ? m_aLines[static_cast<size_t>(row)] : std::string();
}

// Inserts a row in each column and returns its index in this one. The sorted place compares this
// column's plain text, not the sort keys, and comes before the first greater line, so an equal
// text lands after those already there.
int ListWidget::AddLine(std::string_view text, bool sorted) {
    size_t index = m_aLines.size();
    if (sorted) {
        const auto greater =
            std::find_if(m_aLines.begin(), m_aLines.end(), [text](const std::string& line) {
                return CompareBytes(line, text) > 0;
            });
        index = static_cast<size_t>(greater - m_aLines.begin());
    }
    const Color color = GetColor(2);
    for (ListWidget* list : GetChain()) {
        // A column with fewer rows gets the new one at its end, since inserting past the end is
        // undefined.
        const size_t at = std::min(index, list->m_aLines.size());
        list->m_aLines.insert(list->m_aLines.begin() + static_cast<std::ptrdiff_t>(at),
                              list == this ? std::string(text) : std::string(kFillerText));
        const size_t colorAt = std::min(index, list->m_aLineColors.size());
        list->m_aLineColors.insert(list->m_aLineColors.begin() + static_cast<std::ptrdiff_t>(colorAt), color);
        list->MarkDirty();
    }
    if (m_pScrollBar != nullptr) {
        // Only this list's own scroll bar learns the new count, so rows should be added through
        // the column that has the bar.
        m_pScrollBar->SetRange(static_cast<double>(m_aLines.size()));
    }
    return static_cast<int>(index);
}

// Changes this column alone; the other columns of the row keep their text.
void ListWidget::SetLineText(int row, std::string_view text) {
    if (!IsRow(row, m_aLines.size())) {
        return;
    }
    m_aLines[static_cast<size_t>(row)] = std::string(text);
    MarkDirty();
}

int ListWidget::GetLineCount() { return static_cast<int>(m_aLines.size()); }

// Finds the first line that matches exactly, or returns -1.
int ListWidget::FindLine(std::string_view text) {
    const auto it = std::find(m_aLines.begin(), m_aLines.end(), text);
    return it != m_aLines.end() ? static_cast<int>(it - m_aLines.begin()) : -1;
}

void ListWidget::SetLineColorByText(std::string_view text, const Color& color) {
    // A text that is not found gives -1, which SetLineColor ignores. With duplicates only the
    // first line is coloured.
    SetLineColor(FindLine(text), color);
}

void ListWidget::SetLineColor(int row, const Color& color) {
    if (!IsRow(row, m_aLines.size())) {
        return;
    }
    for (ListWidget* list : GetChain()) {
        if (IsRow(row, list->m_aLineColors.size())) {
            list->m_aLineColors[static_cast<size_t>(row)] = color;
        }
        list->MarkDirty();
    }
}

void ListWidget::RemoveLine(int row) {
    if (!IsRow(row, m_aLines.size())) {
        return;
    }
    // The rows below move up: the hilite and the selection follow their row,
    // and one that pointed at the removed row points nowhere.
    const auto follow = [row](int& index) {
        // Removing row 2 turns an index of 5 into 4 and an index of 2 into -1, while 1 stays.
        if (index == row) {
            index = -1;
        } else if (index > row) {
            --index;
        }
    };
    for (ListWidget* list : GetChain()) {
        if (IsRow(row, list->m_aLines.size())) {
            list->m_aLines.erase(list->m_aLines.begin() + row);
        }
        if (IsRow(row, list->m_aLineColors.size())) {
            list->m_aLineColors.erase(list->m_aLineColors.begin() + row);
        }
        follow(list->m_iHilite);
        follow(list->m_iSelected);
        list->MarkDirty();
    }
    if (m_pScrollBar != nullptr) {
        m_pScrollBar->SetRange(static_cast<double>(m_aLines.size()));
    }
}

void ListWidget::RemoveAllLines() {
    for (ListWidget* list : GetChain()) {
        list->m_aLines.clear();
        list->m_aLineColors.clear();
        list->m_iHilite = -1;
        list->m_iSelected = -1;
        list->MarkDirty();
    }
    if (m_pScrollBar != nullptr) {
        m_pScrollBar->SetRange(0);
    }
}

// Measures this column only; with no lines or no font the result is just the 16 pixels of padding.
int ListWidget::GetWidestLineWidth() {
    int widest = 0;
    if (m_pFont != nullptr) {
        for (const std::string& line : m_aLines) {
            widest = std::max(widest, m_pFont->StringWidth(line));
        }
    }
    return widest + 16;
}

// The height at which every row fits: 5 rows of 20 give 108, for which Resize finds a page size of
// 5.0.
int ListWidget::GetContentHeight() { return GetRowHeight() * static_cast<int>(m_aLines.size()) + 2 * kMargin; }

// The row is not checked: -1 clears the selection, and an index past the end shows nothing because
// Draw visits existing rows only.
void ListWidget::SelectLine(int row) {
    for (ListWidget* list : GetChain()) {
        list->m_iSelected = row;
        list->MarkDirty();
    }
}

void ListWidget::ResetLineColors() {
    // Each column gets this list's text colour, not its own.
    const Color color = GetColor(2);
    for (ListWidget* list : GetChain()) {
        std::fill(list->m_aLineColors.begin(), list->m_aLineColors.end(), color);
        list->MarkDirty();
    }
}

// Passes the position down the child links, then takes it over. Parents are not told, so the call
// has to arrive at the topmost column for the whole table to scroll together.
void ListWidget::ScrollPositionChanged(int id, double position) {
    if (m_pChildList != nullptr && !m_pChildList->m_bInChainCall) {
        m_bInChainCall = true;
        m_pChildList->ScrollPositionChanged(id, position);
        m_bInChainCall = false;
    }
    m_dPosition = position;
    MarkDirty();
}

}  // namespace Glim
