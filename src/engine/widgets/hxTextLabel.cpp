/*
 * Draws a label's text with wrapping, justification, a shadow, a hover scale and a
 * character-by-character reveal. Each draw expands the escapes of m_sText into m_sWork, cuts that
 * into paragraphs in m_aLines and has LayoutParagraph measure them, which fills m_aWrapped with
 * rows. The shadow pass and the text pass then walk the same rows through DrawLine. Paragraphs and
 * rows are views into m_sWork, so that string must not change its length until the drawing is
 * done. Outside drawing, property changes may run FitToBox, which replaces the font scale so that
 * the text fits the width.
 */
#include "engine/widgets/hxTextLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/images/hxImageCache.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "graphics/fonts/ImageFont.h"
#include "platform/AsciiText.h"
#include "storage/TextConversion.h"

namespace {

// Row numbers in kLabelProperties. A new property needs its entry at the same position in both
// lists, since the assertion below checks only the count.
enum LabelRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kColor, kFontName, kOnClickCallback, kIgnoreMouseClicks, kText,
    kFontScale, kJustification, kStrikeOut, kVisible, kTeletype, kScaleOnMouseOver, kWrapping, kLayer,
    kOffsetTop, kOffsetLeft, kBorder, kFitBox, kMouseOverColor, kVJustification, kAnimScale, kAnimColor,
    kRotate, kNoClipping, kRowCount,
};

const hxPropertyDesc kLabelProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"Color", hxPropertyType_Color},
    {"FontName", hxPropertyType_String},
    {"OnClickCallback", hxPropertyType_String},
    {"IgnoreMouseClicks", hxPropertyType_Integer},
    {"Text", hxPropertyType_String},
    {"FontScale", hxPropertyType_Float},
    {"Justification", hxPropertyType_Integer},
    {"StrikeOut", hxPropertyType_Integer},
    {"Visible", hxPropertyType_Integer},
    {"Teletype", hxPropertyType_Float},
    {"ScaleOnMouseOver", hxPropertyType_Integer},
    {"Wrapping", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {"OffsetTop", hxPropertyType_Float},
    {"OffsetLeft", hxPropertyType_Float},
    {"Border", hxPropertyType_Integer},
    {"FitBox", hxPropertyType_Integer},
    {"MouseOverColor", hxPropertyType_Color},
    {"VJustification", hxPropertyType_Integer},
    {"AnimScale", hxPropertyType_Float},
    {"AnimColor", hxPropertyType_Color},
    {"Rotate", hxPropertyType_Float},
    {"NoClipping", hxPropertyType_Integer},
    {nullptr, 0},
};
static_assert(sizeof(kLabelProperties) / sizeof(kLabelProperties[0]) == kRowCount + 1);

// MouseOverColor at this value (white, alpha 0) means "none".
constexpr uint32_t kNoMouseOverColor = 0x00FFFFFFu;
constexpr int kFadingCharacters = 4;
constexpr int kTabSpaces = 5;

// Multiplies channel by channel, with 255 as the neutral value: 200 by 128 gives 25600 / 255 =
// 100, rounded down.
Glim::Color Modulate(uint32_t color, uint32_t multiplier)
{
    const Glim::Color a = Glim::Color::FromArgb(color);
    const Glim::Color b = Glim::Color::FromArgb(multiplier);
    return Glim::Color(a.mRed * b.mRed / 255, a.mGreen * b.mGreen / 255, a.mBlue * b.mBlue / 255,
                       a.mAlpha * b.mAlpha / 255);
}

// Sums of positions from data: saturating, never overflowing.
int AddSaturated(int64_t a, int64_t b)
{
    // The callers widen int values to 64 bits first, so neither the sum nor the negation of a
    // start position can overflow before the clamp.
    return static_cast<int>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

int AlphaOf(uint32_t color)
{
    return static_cast<int>(color >> 24);
}


} // namespace

const hxPropertyTable& hxTextLabel::Table()
{
    static const hxPropertyTable table(kLabelProperties);
    return table;
}

hxTextLabel::hxTextLabel(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Widget>(info, &Table()),
      m_sLocSection(LocSectionOf(info.layoutPath != nullptr ? info.layoutPath : ""))
{
    m_iZOrder = 1;
    m_ScaleSpring.stiffness = 10.0f;
    // Twice the root of the stiffness, about 6.32 here, is critical damping for a unit mass: the
    // fastest approach to the target without swinging past it.
    m_ScaleSpring.damping = 2.0f * std::sqrt(10.0f);
    // Value and target start equal, so a new label is at rest and does not grow into place.
    m_ScaleSpring.value = 1.0f;
    m_ScaleSpring.target = 1.0f;
    Resize(0, 0, 100, 100);
}

hxTextLabel::~hxTextLabel() = default;

std::unique_ptr<hxWidget> hxTextLabel::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxTextLabel>(*info) : nullptr;
}

// Takes the folder after "screen\" as the section, in lower case: "Data\Screen\MainMenu\main.xml"
// gives "mainmenu_layout". If no further backslash follows, the rest of the path is used. A path
// without "screen\" gives an empty section.
std::string hxTextLabel::LocSectionOf(std::string_view layoutPath)
{
    std::string lower = Platform::AsciiLowerCopy(layoutPath);
    constexpr std::string_view kScreen = "screen\\";
    const size_t found = lower.find(kScreen);
    if (found == std::string::npos)
        return std::string();
    const size_t start = found + kScreen.size();
    const size_t end = lower.find('\\', start);
    return lower.substr(start, end == std::string::npos ? std::string::npos : end - start) + "_layout";
}

// Replaces whatever folder the name carries: "Data\Fonts\Title" becomes "FONTS\Title". A name
// without a backslash stays as it is.
std::string hxTextLabel::NormalizeFontName(std::string_view name)
{
    const size_t slash = name.rfind('\\');
    if (slash == std::string_view::npos)
        return std::string(name);
    return "FONTS\\" + std::string(name.substr(slash + 1));
}

// The label keeps only the font's name and looks the font up at each use. The result can be null,
// which both FitToBox and DrawContent check.
Glim::ImageFont* hxTextLabel::FetchFont() const
{
    return hxCachedFont(m_sFontName);
}

// ---------------------------------------------------------------------------
// Properties

void hxTextLabel::GetPropertyAt(int index, std::string& text)
{
    if (GetCommonProperty(index, text))
        return;
    switch (index) {
    case kColor: text = hxFormatColor(m_uColor); break;
    case kFontName: text = m_sFontName; break;
    case kOnClickCallback: text = m_sOnClickCallback; break;
    case kText: text = m_sText; break;
    case kFontScale: text = hxFormatFloat5(m_fFontScale); break;
    case kJustification: text = hxFormatInt(m_iJustification); break;
    case kStrikeOut: text = hxFormatInt(m_bStrikeOut ? 1 : 0); break;
    case kTeletype: text = hxFormatFloat5(m_fTeletype); break;
    case kScaleOnMouseOver: text = hxFormatInt(m_bScaleOnMouseOver ? 1 : 0); break;
    case kWrapping: text = hxFormatInt(m_bWrapping ? 1 : 0); break;
    case kOffsetTop: text = hxFormatFloat(m_fOffsetY); break;
    case kOffsetLeft: text = hxFormatFloat(m_fOffsetX); break;
    case kBorder: text = hxFormatInt(m_bBorder ? 1 : 0); break;
    case kFitBox: text = hxFormatInt(m_bFitBox ? 1 : 0); break;
    case kMouseOverColor: text = hxFormatColor(m_uMouseOverColor); break;
    case kVJustification: text = hxFormatInt(m_iVJustification); break;
    case kAnimScale: text = hxFormatFloat(m_fAnimScale); break;
    case kAnimColor: text = hxFormatColor(m_uAnimColor); break;
    case kRotate: text = hxFormatFloat5(m_fRotate); break;
    case kNoClipping: text = hxFormatInt(m_bNoClipping ? 1 : 0); break;
    default: break;
    }
}

void hxTextLabel::SetPropertyAt(int index, const char* text, int flags)
{
    if (text == nullptr)
        text = "";
    if (SetCommonProperty(index, text, flags))
        return;
    // The current value goes in as 0 or 1, and any nonzero result counts as true.
    auto setBool = [&](bool& field) { field = hxParseIntProperty(*this, index, text, field ? 1 : 0, flags) != 0; };
    switch (index) {
    case kColor: m_uColor = hxParseColorProperty(*this, index, text, m_uColor, flags); break;
    case kFontName:
        // The name is normalised before it is stored, so reading the property back gives the
        // "FONTS\" form and not the text passed in.
        m_sFontName = hxAssignStringProperty(*this, index, NormalizeFontName(text).c_str(), m_sFontName, flags);
        // A text set before its font was fitted with another one.
        if (m_bFitBox)
            FitToBox();
        break;
    case kOnClickCallback:
        m_sOnClickCallback = hxAssignStringProperty(*this, index, text, m_sOnClickCallback, flags);
        break;
    case kText:
        if (flags == 0) {
            // With flags 0 the text is looked up in the section derived from the layout path, and
            // the result is what gets stored and read back.
            const std::string translated = g_Localization.GetText(text, m_sLocSection);
            m_sText = hxAssignStringProperty(*this, index, translated.c_str(), m_sText, 0);
        } else {
            // Game code hands in texts it translated itself; an equal text
            // changes nothing, not even the fitting.
            if (m_sText == text)
                break;
            m_sText = hxAssignStringProperty(*this, index, text, m_sText, flags);
        }
        // The fit depends on the width of the text, so a new text needs a new scale.
        if (m_bFitBox)
            FitToBox();
        break;
    case kFontScale:
        m_fFontScale = hxParseFloatProperty(*this, index, text, m_fFontScale, flags);
        // With FitBox on, the scale just parsed survives only if FitToBox returns early, for want
        // of a font or of any text width.
        if (m_bFitBox)
            FitToBox();
        break;
    case kJustification: m_iJustification = hxParseIntProperty(*this, index, text, m_iJustification, flags); break;
    case kStrikeOut: setBool(m_bStrikeOut); break;
    case kTeletype: m_fTeletype = hxParseFloatProperty(*this, index, text, m_fTeletype, flags); break;
    case kScaleOnMouseOver: setBool(m_bScaleOnMouseOver); break;
    case kWrapping: setBool(m_bWrapping); break;
    case kOffsetTop: m_fOffsetY = hxParseFloatProperty(*this, index, text, m_fOffsetY, flags); break;
    case kOffsetLeft: m_fOffsetX = hxParseFloatProperty(*this, index, text, m_fOffsetX, flags); break;
    case kBorder: setBool(m_bBorder); break;
    case kFitBox:
        setBool(m_bFitBox);
        if (m_bFitBox)
            FitToBox();
        break;
    case kMouseOverColor:
        m_uMouseOverColor = hxParseColorProperty(*this, index, text, m_uMouseOverColor, flags);
        break;
    case kVJustification:
        m_iVJustification = hxParseIntProperty(*this, index, text, m_iVJustification, flags);
        break;
    case kAnimScale:
        // Animation tracks write it every frame: no report.
        m_fAnimScale = hxParseFloat(text);
        break;
    case kAnimColor: m_uAnimColor = hxParseColorProperty(*this, index, text, m_uAnimColor, flags); break;
    case kRotate: m_fRotate = hxParseFloatProperty(*this, index, text, m_fRotate, flags); break;
    case kNoClipping: setBool(m_bNoClipping); break;
    default: break;
    }
}

// Shrinks the text to the label's width and never enlarges it. Width 200 and a text of 250 give a
// scale of 0.8; a text of 150 keeps 1.
void hxTextLabel::FitToBox()
{
    Glim::ImageFont* font = FetchFont();
    if (font == nullptr)
        return;
    // DrawContent leaves its own scale on the font, so it is put back to 1 before measuring.
    // Otherwise the fit would be computed from a width that is already scaled.
    font->SetScale(1.0);
    font->EnsurePrepared();
    const int textWidth = font->StringWidth(m_sText);
    // Avoids a division by zero and leaves the previous scale and offset in place.
    if (textWidth == 0)
        return;
    const float fit = std::min(static_cast<float>(m_iWidth) / static_cast<float>(textWidth), 1.0f);
    m_fFontScale = fit;
    // Half of the height given up by shrinking, which keeps the smaller text centred: scale 0.8 in
    // a height of 50 moves it down by 5.
    m_iFitOffsetY = hxFloatToInt((1.0f - fit) * static_cast<float>(m_iHeight) * 0.5f);
}

// ---------------------------------------------------------------------------
// Events

void hxTextLabel::UpdateFraction(float fraction)
{
    // Asks for a redraw only while the spring moves. DrawContent sets the target, so the redraw
    // requested by MouseEnter or MouseLeave is what starts the motion.
    const float before = m_ScaleSpring.value;
    m_ScaleSpring.Update(fraction);
    if (m_ScaleSpring.value != before)
        MarkDirty();
}

void hxTextLabel::MouseEnter()
{
    m_bMouseOver = true;
    MarkDirty();
}

void hxTextLabel::MouseLeave()
{
    m_bMouseOver = false;
    MarkDirty();
}

bool hxTextLabel::IsClickable()
{
    return hxRegisterCallback::IsRegistered(m_sOnClickCallback);
}

void hxTextLabel::OnClick(int x, int y, int button, int /*clickCount*/)
{
    // Only button 0 runs the callback, and an empty name means there is none.
    if (button != 0 || m_sOnClickCallback.empty())
        return;
    hxWidgetEvent event{.sender = this, .x = x, .y = y};
    // The callback may change the property; the name is copied first.
    const std::string name = m_sOnClickCallback;
    hxRegisterCallback::Run(name, &event);
}

// ---------------------------------------------------------------------------
// Characters

size_t hxTextLabel::CharLength(std::string_view text, size_t index) const
{
    if (!m_bWide)
        return 1;
    const size_t length = hxUtf8SequenceLength(text.substr(index));
    // A length of 0 is taken as one byte, so loops that step by this value always move forward.
    return length != 0 ? length : 1;
}

int hxTextLabel::CountChars(std::string_view text) const
{
    if (!m_bWide)
        return static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
    int count = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        ++count;
    return count;
}

// Turns a number of characters into a byte position: in a wide language, 2 characters of three
// bytes each give 6. Negative counts give 0, and a count beyond the text stops at its end.
size_t hxTextLabel::ByteOffsetOf(std::string_view text, int count) const
{
    if (count <= 0)
        return 0;
    if (!m_bWide)
        return std::min(text.size(), static_cast<size_t>(count));
    size_t i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += CharLength(text, i);
    return i;
}

// Uses m_fFontScale alone, so neither AnimScale nor the hover spring adds a factor to the line
// spacing.
int hxTextLabel::LineHeight(const Glim::ImageFont& font) const
{
    return hxFloatToInt(static_cast<float>(font.GetHeight()) * m_fFontScale);
}

// ---------------------------------------------------------------------------
// Drawing

void hxTextLabel::DrawContent(Glim::Graphics& graphics)
{
    Glim::ImageFont* font = FetchFont();
    // The label is skipped only when both colours are fully transparent, because a label that is
    // invisible at rest may still have a visible hover colour.
    if (font == nullptr || (AlphaOf(m_uColor) == 0 && AlphaOf(m_uMouseOverColor) == 0))
        return;

    // Comes before ClipToLayer, so the layer's clip is applied after the opening and not undone by
    // it.
    if (m_bNoClipping)
        OpenClip(graphics);
    ClipToLayer(graphics);

    // Only the target changes here; UpdateFraction moves the value towards it in later updates.
    m_ScaleSpring.target = m_bMouseOver && m_bScaleOnMouseOver ? 1.1f : 1.0f;

    const int halfWidth = m_iWidth / 2;
    const int halfHeight = m_iHeight / 2;
    // Moves the origin so that AnimScale works about the label's middle: width 200 at scale 0.5
    // starts the text at 50, and scale 1 starts it at 0.
    m_fTextLeft = (1.0f - m_fAnimScale) * static_cast<float>(halfWidth);
    m_fTextTop = (1.0f - m_fAnimScale) * static_cast<float>(halfHeight);
    // The three factors multiply: a fitted scale of 0.8 under a full hover scale of 1.1 gives
    // 0.88.
    const float scale = m_fFontScale * m_fAnimScale * m_ScaleSpring.value;
    // The scale must be set and the font prepared before the first width is measured below.
    font->SetScale(scale);
    graphics.mFont = font;
    font->EnsurePrepared();
    // CharLength, CountChars and ByteOffsetOf depend on this flag, so it is set before any
    // character is counted.
    m_bWide = hxIsWideLanguage(hxGetLanguage());

    // Tabs: a backslash and 't' give five spaces.
    m_sWork.clear();
    // The five spaces are real characters from here on, for wrapping as well as for the teletype
    // count. A backslash at the very end of the text is copied unchanged.
    for (size_t i = 0; i < m_sText.size(); ++i) {
        if (m_sText[i] == '\\' && i + 1 < m_sText.size() && m_sText[i + 1] == 't') {
            m_sWork.append(kTabSpaces, ' ');
            ++i;
        } else {
            m_sWork.push_back(m_sText[i]);
        }
    }
    // The strike bar spans the text as written, line-break escapes included.
    const int strikeWidth = m_bStrikeOut ? font->StringWidth(m_sWork) : 0;

    // Lines: a backslash and 'n' end a line, which keeps a space in place of
    // the backslash; the two characters still count for the teletype.
    m_aLines.clear();
    int totalChars = 0;
    {
        const std::string_view work(m_sWork);
        size_t lineStart = 0;
        int lineStartChar = 0;
        size_t i = 0;
        while (i < work.size()) {
            if (work[i] == '\\' && i + 1 < work.size() && work[i + 1] == 'n') {
                // Overwrites one byte in place. The buffer does not move, so the views already
                // taken stay valid and show the space.
                m_sWork[i] = ' ';
                // For ab\ncd the first paragraph is "ab " with start 0, and the escape brings the
                // count to 4, so "cd" starts at character 4.
                m_aLines.push_back({work.substr(lineStart, i + 1 - lineStart), lineStartChar, 0, 0, 0});
                totalChars += 2;
                i += 2;
                lineStart = i;
                lineStartChar = totalChars;
                continue;
            }
            i += CharLength(work, i);
            ++totalChars;
        }
        // Runs for an empty text too, so there is always at least one paragraph.
        m_aLines.push_back({work.substr(lineStart), lineStartChar, 0, 0, 0});
    }

    // Teletype: how many characters show; four more fade in after them.
    // Single precision, as the fraction is kept: 0.9 of 20 is 18.
    const int shown = hxFloatToInt(static_cast<float>(int64_t{totalChars} + kFadingCharacters + 1) * m_fTeletype);
    // With 20 characters the fraction is spread over 25 steps: 1 gives 25 - 5 = 20, the whole
    // text; 0.6 gives 15 - 5 = 10 full characters with the fading ones behind them; 0 gives -5,
    // which draws nothing.
    const int visible = AddSaturated(shown, -(kFadingCharacters + 1));

    float height = 0;
    m_aWrapped.clear();
    // This pass draws nothing. It has to finish before the two passes below, which read the rows
    // it stores and need the total height for their starting position.
    for (Line& line : m_aLines)
        height += static_cast<float>(LayoutParagraph(graphics, *font, line, hxFloatToInt(height),
                                                     AddSaturated(visible, -int64_t{line.start}), true));

    float offsetY = 0;
    // 0 centres and 1 aligns to the bottom; any other value keeps the text at the top. A text 40
    // high in a label of 100 moves down by 30 or 60.
    if (m_iVJustification == 0)
        offsetY = (static_cast<float>(m_iHeight) - height) * 0.5f;
    else if (m_iVJustification == 1)
        offsetY = static_cast<float>(m_iHeight) - height;

    const float ascent = static_cast<float>(font->GetAscent());
    // The scaled ascent is rounded to a whole pixel before the offset is added: 20 at scale 0.88
    // is 17.6 and becomes 18.
    const float baseline = std::floor(ascent * scale + 0.5f) + offsetY;

    const Glim::Color color = Glim::Color::FromArgb(m_uColor);
    const Glim::Color animColor = Glim::Color::FromArgb(m_uAnimColor);
    // The border is a black copy of the text, one pixel to the right and one down, drawn first so
    // that the text covers it. Its alpha combines both colours' alphas, so the copy fades with
    // AnimColor.
    if (m_bBorder) {
        const float alpha = static_cast<float>(color.mAlpha) * static_cast<float>(animColor.mAlpha) / 255.0f;
        graphics.mColor = Glim::Color(0, 0, 0, hxFloatToInt(alpha));
        graphics.mTransX += 1.0f;
        int y = hxFloatToInt(baseline + 1.0f);
        for (Line& line : m_aLines)
            y = AddSaturated(y, LayoutParagraph(graphics, *font, line, y,
                                                AddSaturated(visible, -int64_t{line.start}), false));
        // Takes the shift back, or the text itself would land on its shadow's column.
        graphics.mTransX -= 1.0f;
    }

    const bool hover = m_bMouseOver && m_uMouseOverColor != kNoMouseOverColor;
    const Glim::Color textColor = Modulate(hover ? m_uMouseOverColor : m_uColor, m_uAnimColor);
    graphics.mColor = textColor;
    // Opaque white would leave the glyphs unchanged, so colouring is switched on only for other
    // colours.
    graphics.mColorizeImages = textColor.mRed != 255 || textColor.mGreen != 255 || textColor.mBlue != 255 ||
                               textColor.mAlpha != 255;
    // Starts again from the baseline, because the shadow pass advanced its own y.
    int y = hxFloatToInt(baseline);
    for (Line& line : m_aLines)
        y = AddSaturated(y, LayoutParagraph(graphics, *font, line, y,
                                            AddSaturated(visible, -int64_t{line.start}), false));

    if (m_bStrikeOut) {
        // The larger the scale, the higher the bar: an ascent of 20 gives 14 at scale 1 and 17 at
        // scale 0.5, before the fit offset is added.
        const int top = AddSaturated(hxFloatToInt(ascent * (1.0f - 0.3f * scale)), m_iFitOffsetY);
        const int left = m_iJustification == 0 ? AddSaturated(m_iWidth, -int64_t{strikeWidth}) / 2 : 0;
        if (graphics.mColor.mAlpha != 0)
            graphics.FillRect(left, top, strikeWidth, 2);
    }
}

// Returns how far y moves on. When measuring, that is the full height of the paragraph; when
// drawing, it is 0 if the teletype has not reached the paragraph, and the offset of the first row
// left out if the teletype ends inside it. A drawing call needs the measuring call of the same
// frame before it.
int hxTextLabel::LayoutParagraph(Glim::Graphics& graphics, Glim::ImageFont& font, Line& line, int y,
                                 int visibleCount, bool measureOnly)
{
    if (measureOnly) {
        // The wrap points are found once a frame; the shadow and the text
        // draw from them.
        line.firstWrapped = m_aWrapped.size();
        // Without wrapping the whole paragraph becomes a single row, so the drawing loop below
        // handles both cases alike.
        line.height = m_bWrapping ? WrapParagraph(font, line.text) : LineHeight(font);
        if (!m_bWrapping)
            m_aWrapped.push_back({line.text, 0, 0});
        // Rows are remembered by index and count, not by pointer, because m_aWrapped may
        // reallocate while later paragraphs are added.
        line.wrappedCount = m_aWrapped.size() - line.firstWrapped;
        return line.height;
    }

    // Changes only the local y. The offset is not part of the returned height, so it does not add
    // up from paragraph to paragraph.
    y = AddSaturated(y, m_iFitOffsetY);
    // Drawing stops where the teletype has not come; the measure went on, so
    // that vertical justification does not move while the text appears.
    if (visibleCount <= 0)
        return 0;
    for (size_t k = 0; k < line.wrappedCount; ++k) {
        const Wrapped& wrapped = m_aWrapped[line.firstWrapped + k];
        const int count = AddSaturated(visibleCount, -int64_t{wrapped.consumedBefore});
        // With 10 characters visible, a row that begins after 12 gets -2 and ends the drawing. A
        // count of 0 goes on, so that the fading characters can enter the new row.
        if (k > 0 && count < 0)
            return wrapped.offsetY;
        DrawLine(wrapped.text, graphics, AddSaturated(y, wrapped.offsetY), count, m_fRotate);
    }
    return line.height;
}

// Cuts a paragraph into rows, greedily from the left, and returns its height. Each row stores the
// characters used before it, which the teletype needs, and its vertical offset from the first row.
int hxTextLabel::WrapParagraph(Glim::ImageFont& font, std::string_view text)
{
    const float lineStep = static_cast<float>(font.GetHeight()) * m_fFontScale;
    int used = 0;
    int consumed = 0;
    size_t lineStart = 0;
    // The width of the current line, kept as the font's StringWidth sums it:
    // character by character, each after the one before.
    int64_t width = 0;
    char previous = '\0';
    size_t i = 0;
    while (i < text.size()) {
        const size_t appended = i;
        const size_t length = CharLength(text, i);
        i += length;
        // A wide character is measured on its own by its bytes; a single-byte one is measured with
        // kerning against the character before it.
        width += m_bWide ? font.StringWidth(text.substr(appended, length))
                         : font.CharWidthKern(text[appended], previous);
        previous = text[appended];
        // A character as wide as the label on its own stays on its line: a
        // break before it would only leave an empty line.
        if (appended == lineStart || width < m_iWidth)
            continue;

        // Break after the last space or hyphen (the appended character
        // included), else before the appended character. Both are single
        // bytes, which no UTF-8 sequence contains.
        size_t breakAt = std::string_view::npos;
        // Searches backwards from the appended character. The decrement sits inside the
        // comparison, so the unsigned index stops at lineStart without wrapping below 0.
        for (size_t k = appended + 1; k-- > lineStart;) {
            if (text[k] == ' ' || text[k] == '-') {
                breakAt = k;
                break;
            }
        }
        std::string_view shownLine;
        size_t next = 0;
        if (breakAt != std::string_view::npos) {
            // A space ends the line unseen on the byte path; a hyphen stays.
            const bool dropSpace = !m_bWide && text[breakAt] == ' ';
            // If "hello big" overflows at the i, the break is at byte 5: the row shows "hello" and
            // the next starts at byte 6. In a wide language the row keeps its space.
            shownLine = text.substr(lineStart, breakAt + (dropSpace ? 0 : 1) - lineStart);
            next = breakAt + 1;
        } else {
            // A word with no break point is cut before the appended character. That character is
            // not the first of its row, as tested above, so the row is not empty and the loop
            // advances.
            shownLine = text.substr(lineStart, appended - lineStart);
            next = appended;
        }
        m_aWrapped.push_back({shownLine, consumed, used});
        // Each offset is rounded before the next step is added, so rows sit on whole pixels.
        used = hxFloatToInt(lineStep + static_cast<float>(used));
        // Every character up to the break was used, a dropped space included.
        consumed = AddSaturated(consumed, CountChars(text.substr(lineStart, next - lineStart)));
        lineStart = next;
        // The characters between the break and i already belong to the new row, so its width
        // starts with them and not at 0.
        width = font.StringWidth(text.substr(lineStart, i - lineStart));
        // The next character is kerned against the last one carried over, or against nothing if
        // the break fell exactly at i.
        previous = lineStart < i ? text[i - 1] : '\0';
    }
    // The rest is always stored, even when empty, so a paragraph has at least one row and takes up
    // at least one line step.
    m_aWrapped.push_back({text.substr(lineStart), consumed, used});
    return hxFloatToInt(lineStep + static_cast<float>(used));
}

// Draws one row in up to two parts: the characters fully shown and up to four fading ones behind
// them. A complete row takes the short way and leaves the justification to DrawTextRun. The calls
// that pass false draw nothing and serve only for the width they return.
void hxTextLabel::DrawLine(std::string_view text, Glim::Graphics& graphics, int y, int visibleCount, float rotate)
{
    if (visibleCount < 0)
        return;
    const int x = hxFloatToInt(m_fTextLeft);
    const int baseline = hxFloatToInt(static_cast<float>(y) + m_fTextTop);
    const int length = CountChars(text);
    if (visibleCount >= length) {
        DrawTextRun(graphics, text, x, baseline, rotate, m_iWidth, m_iJustification, true, 0, -1);
        return;
    }

    // The shown part and the fading characters stand where they stand in
    // the whole line, justified as a whole.
    int left = x;
    // A row 120 wide in a label of 200 moves right by 40 when centred, and by 200 - 120 - 6 = 74
    // for justification 1. Other values start at the left.
    if (m_iJustification == 0 || m_iJustification == 1) {
        const int64_t whole = DrawTextRun(graphics, text, 0, 0, rotate, m_iWidth, -1, false, 0, -1);
        const int64_t shift =
            m_iJustification == 0 ? (int64_t{m_iWidth} - whole) / 2 : int64_t{m_iWidth} - whole - 6;
        left = static_cast<int>(std::clamp<int64_t>(x + shift, INT32_MIN, INT32_MAX));
    }
    // The teletype counts characters while DrawTextRun is given byte positions, so the count is
    // converted once here.
    size_t offset = ByteOffsetOf(text, visibleCount);
    if (visibleCount > 0)
        DrawTextRun(graphics, text, left, baseline, rotate, m_iWidth, -1, true, 0, static_cast<int>(offset));

    const Glim::Color color = Glim::Color::FromArgb(m_uColor);
    // fade runs from 4 down to 1, so an alpha of 255 becomes 204, 153, 102 and 51. The loop ends
    // sooner if the row has fewer characters left.
    for (int fade = kFadingCharacters; fade > 0 && offset < text.size(); --fade) {
        const size_t charLength = CharLength(text, offset);
        // The width of everything before this character places it where it will stand once the row
        // is complete, so the text does not shift as it appears.
        const int before =
            DrawTextRun(graphics, text, 0, 0, rotate, m_iWidth, -1, false, 0, static_cast<int>(offset));
        graphics.mColor = Glim::Color(color.mRed, color.mGreen, color.mBlue, fade * color.mAlpha / 5);
        DrawTextRun(graphics, text, AddSaturated(left, before), baseline, rotate, m_iWidth, -1, true,
                    static_cast<int>(offset), static_cast<int>(charLength));
        offset += charLength;
    }
}
