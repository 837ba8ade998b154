#pragma once

// The stock scrolling text list in layouts (layout class "List"): font, row
// spacing, alignment, the stock colour table, a picture behind every row and
// one behind the selected row, and a named click callback. No property holds
// the rows: a new list carries three sample rows, and rows change only
// through the stock list's own operations. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/widgets/hxWidgetEx.h"
#include "framework/widgets/ListWidget.h"

class hxListWidget : public hxWidgetEx<Glim::ListWidget> {
public:
    explicit hxListWidget(const hxWidgetCreateInfo& info);
    ~hxListWidget() override;

    // The "List" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    // Reading "Color_TEXT" also gives every row the current row colour.
    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;
    bool IsClickable() override { return true; }

    // The row pictures, then the stock list over them, then the editor's
    // marks.
    void Draw(Glim::Graphics& graphics) override;
    // Row pictures at i * Interval + TopOffset + 4, whatever the scroll.
    void DrawContent(Glim::Graphics& graphics) override;
    // A left click runs OnClickCallback (the stock list has selected the row
    // under the mouse already).
    void OnClick(int x, int y, int button, int clickCount) override;

    // Packed AARRGGBB.
    uint32_t m_uColor = 0xFFFFFFFFu;
    std::string m_sItemImage;
    std::string m_sHoverImage;
    std::string m_sSelectImage;
    std::string m_sFontName;
    std::string m_sOnClickCallback;
    std::string m_sOnMouseEnterCallback;
    std::string m_sOnMouseLeaveCallback;
    // The stock row height and alignment start at 20 and left; these mirror them.
    int m_iInterval = 20;
    bool m_bCentered = false;
    int m_iTopOffset = 0;
};
