#pragma once

// The engine widget that shows text (layout class "TextLabel"): captions,
// button texts and counters. It draws with an image font fetched by name from
// the image cache, wraps words to its width, justifies horizontally and
// vertically, reveals its text letter by letter ("Teletype"), can shrink its
// font to fit its box, grows slightly under the mouse, draws a one-pixel
// shadow and a strike bar, and runs a named callback on a left click. Texts
// from a layout file are translated in the section named after the layout's
// screen folder.
//
// Texts have no length limit. In languages 5 and 6 texts are UTF-8 and every
// count (teletype, wrapping, fading) is in whole characters; otherwise a
// character is a byte.
//
// Nothing is cached between frames: the font, lines, wrap points and colours
// are worked out on every draw. The font belongs to the image cache and is
// shared, so the label sets its scale before every measure or draw.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/widgets/hxWidgetEx.h"
#include "platform/system/GameClock.h"

namespace Glim {
class ImageFont;
}

class hxTextLabel : public hxWidgetEx<Glim::Widget> {
public:
    explicit hxTextLabel(const hxWidgetCreateInfo& info);
    ~hxTextLabel() override;

    // The "TextLabel" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    // "screen\<folder>\..." gives "<folder>_layout" (lower case); "" otherwise.
    static std::string LocSectionOf(std::string_view layoutPath);
    // A name with a backslash becomes "FONTS\" and what follows the last one.
    static std::string NormalizeFontName(std::string_view name);

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;

    // Only the mouse-over spring moves between draws.
    void UpdateFraction(float fraction) override;
    // Labels keep their own hover flag; the adapter's hover hooks stay out.
    void MouseEnter() override;
    void MouseLeave() override;
    bool IgnoresParentClip() const override { return m_bNoClipping; }
    // Only a callback the game has answers a press.
    bool IsClickable() override;

    void DrawContent(Glim::Graphics& graphics) override;
    void OnClick(int x, int y, int button, int clickCount) override;

    // Sets FontScale so that the whole Text fits Width at scale 1, and the
    // vertical offset that keeps the smaller text in the middle of Height.
    void FitToBox();

    // Packed AARRGGBB.
    uint32_t m_uColor = 0xFFFFFFFFu;
    uint32_t m_uMouseOverColor = 0x00FFFFFFu;
    uint32_t m_uAnimColor = 0xFFFFFFFFu;
    std::string m_sFontName;
    std::string m_sText;
    std::string m_sOnClickCallback;
    float m_fFontScale = 1.0f;
    float m_fAnimScale = 1.0f;
    float m_fTeletype = 1.0f;
    float m_fRotate = 0.0f;
    int m_iJustification = -1;
    int m_iVJustification = -1;
    bool m_bStrikeOut = false;
    bool m_bBorder = false;
    bool m_bFitBox = false;
    bool m_bWrapping = false;
    bool m_bScaleOnMouseOver = false;
    bool m_bNoClipping = false;
    std::string m_sLocSection;
    hxSpring m_ScaleSpring;
    bool m_bMouseOver = false;
    int m_iFitOffsetY = 0;
    float m_fTextLeft = 0;
    float m_fTextTop = 0;

private:
    // One line of the work text: its bytes, where it starts (in characters
    // from the start of the work text), and, once measured, its wrapped
    // lines in m_aWrapped and its height.
    struct Line {
        std::string_view text;
        int start;
        size_t firstWrapped;
        size_t wrappedCount;
        int height;
    };
    // One line as drawn: its bytes, the characters of its paragraph before
    // it (a dropped space included) and its offset below the paragraph's
    // baseline.
    struct Wrapped {
        std::string_view text;
        int consumedBefore;
        int offsetY;
    };

    Glim::ImageFont* FetchFont() const;
    // Measures one line (a paragraph when wrapping), finding its wrap
    // points, or draws it with its baseline at y from what the measure
    // found. Returns the height used. `visibleCount` is in characters; a
    // line the teletype has not reached draws nothing but measures as if
    // shown.
    int LayoutParagraph(Glim::Graphics& graphics, Glim::ImageFont& font, Line& line, int y, int visibleCount,
                        bool measureOnly);
    // Appends the paragraph's wrapped lines to m_aWrapped; returns its height.
    int WrapParagraph(Glim::ImageFont& font, std::string_view text);
    // Draws one line: the first `visibleCount` characters, then up to four
    // fading ones, each where it stands in the whole justified line.
    void DrawLine(std::string_view text, Glim::Graphics& graphics, int y, int visibleCount, float rotate);
    // Byte length of the character at `index` of `text` (1 outside the
    // wide languages, and for a byte that starts no whole UTF-8 sequence).
    size_t CharLength(std::string_view text, size_t index) const;
    int CountChars(std::string_view text) const;
    // Byte offset of character `count` (the size when there are fewer).
    size_t ByteOffsetOf(std::string_view text, int count) const;
    int LineHeight(const Glim::ImageFont& font) const;

    // Per-draw scratch, kept for its capacity.
    bool m_bWide = false;
    std::string m_sWork;
    std::vector<Line> m_aLines;
    std::vector<Wrapped> m_aWrapped;
};
