#pragma once

// The stock single-line text field in layouts (layout class "Edit"), with
// font, scale, colours and text as properties. It is its own field's
// listener until game code gives the field another: it accepts every key,
// character and text and ignores Enter and presses. A click runs no named
// callback.
//
// Colours by meaning onto the stock field's table (0 background, 2 outline,
// 3 text, 4 selection, 5 selected text): "Color" is the text and the
// selection, its inverse the selected text; "BackColor" the background;
// "OutlineColor" the outline. Main thread.

#include <memory>
#include <string>

#include "engine/widgets/hxWidgetEx.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/Listeners.h"

class hxEditWidget : public hxWidgetEx<Glim::EditWidget>, public Glim::EditListener {
public:
    static constexpr int kColorBackground = 0;
    static constexpr int kColorOutline = 2;
    static constexpr int kColorText = 3;
    static constexpr int kColorSelection = 4;
    static constexpr int kColorSelectedText = 5;

    explicit hxEditWidget(const hxWidgetCreateInfo& info);
    ~hxEditWidget() override;

    // The "Edit" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;
    bool IsClickable() override { return true; }

    std::string m_sFontName;
    float m_fFontScale = 1.0f;
    std::string m_sOnClickCallback;
    bool m_bStrikeOut = false;

private:
    // The image cache's font of FontName at FontScale, handed to the field.
    void ApplyFont();
    // Stores the text as it stands, nothing selected; caret, selection and
    // scroll position stay where they were unless the text became shorter.
    void AssignText(const std::string& text);
};
