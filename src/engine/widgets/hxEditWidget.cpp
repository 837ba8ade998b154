/*
 * Exposes a stock text field to layouts, keeping most values in the stock field's own state and
 * reading them back from there. Colours go straight into the stock colour table. Two kinds of
 * property need more than a store: the font name and scale both end in ApplyFont, which combines
 * them, and new text goes through AssignText, which pulls the caret and scroll positions back into
 * range.
 */
#include "engine/widgets/hxEditWidget.h"

#include <algorithm>

#include "engine/images/hxImageCache.h"
#include "graphics/fonts/ImageFont.h"

namespace {

// Position, size, zOrder, Visible and Layer have no case in the switches below; they are left to
// the shared handlers, which are asked first.
enum EditRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kColor, kFontName, kOnClickCallback, kText, kFontScale, kStrikeOut,
    kVisible, kBackColor, kOutlineColor, kMiddle, kLayer, kRowCount,
};

const hxPropertyDesc kEditProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"Color", hxPropertyType_Color},
    {"FontName", hxPropertyType_String},
    {"OnClickCallback", hxPropertyType_String},
    {"Text", hxPropertyType_String},
    {"FontScale", hxPropertyType_Float},
    {"StrikeOut", hxPropertyType_Integer},
    {"Visible", hxPropertyType_Integer},
    {"BackColor", hxPropertyType_Color},
    {"OutlineColor", hxPropertyType_Color},
    {"Middle", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {nullptr, 0},
};
// 16 rows and the terminator make 17 entries; a property needs its row in both lists, at the same
// place.
static_assert(sizeof(kEditProperties) / sizeof(kEditProperties[0]) == kRowCount + 1);

// Alpha 1 of 255: the background and outline are barely there until BackColor or OutlineColor is
// set.
constexpr Glim::Color kNearlyTransparent(1, 1, 1, 1);

} // namespace

const hxPropertyTable& hxEditWidget::Table()
{
    static const hxPropertyTable table(kEditProperties);
    return table;
}

hxEditWidget::hxEditWidget(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::EditWidget>(info, &Table(), nullptr)
{
    // Set here rather than in the initialiser: the listener part is built
    // only now.
    m_pListener = this;
    m_iZOrder = 1;
    SetColor(kColorText, Glim::Color(0, 0, 0, 255));
    SetColor(kColorBackground, kNearlyTransparent);
    SetColor(kColorOutline, kNearlyTransparent);
}

hxEditWidget::~hxEditWidget()
{
    // Game code may have installed its own listener, which is left in place. If it is still this
    // object, the pointer must go now, because the listener part is destroyed before the stock
    // field.
    if (m_pListener == this)
        m_pListener = nullptr;
}

std::unique_ptr<hxWidget> hxEditWidget::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxEditWidget>(*info) : nullptr;
}

void hxEditWidget::GetPropertyAt(int index, std::string& text)
{
    if (GetCommonProperty(index, text))
        return;
    switch (index) {
    // Color fills three table entries, but the text entry holds the value as given, so that one is
    // read back.
    case kColor: text = hxFormatColor(GetColor(kColorText).ToArgb()); break;
    case kFontName: text = m_sFontName; break;
    case kOnClickCallback: text = m_sOnClickCallback; break;
    case kText: text = m_sText; break;
    case kFontScale: text = hxFormatFloat5(m_fFontScale); break;
    case kStrikeOut: text = hxFormatInt(m_bStrikeOut ? 1 : 0); break;
    case kBackColor: text = hxFormatColor(GetColor(kColorBackground).ToArgb()); break;
    case kOutlineColor: text = hxFormatColor(GetColor(kColorOutline).ToArgb()); break;
    case kMiddle: text = hxFormatInt(m_bCentered ? 1 : 0); break;
    default: break;
    }
}

void hxEditWidget::SetPropertyAt(int index, const char* text, int flags)
{
    if (text == nullptr)
        text = "";
    if (SetCommonProperty(index, text, flags))
        return;
    switch (index) {
    case kColor: {
        const Glim::Color color = Glim::Color::FromArgb(
            hxParseColorProperty(*this, index, text, GetColor(kColorText).ToArgb(), flags));
        SetColor(kColorText, color);
        SetColor(kColorSelection, color);
        // The inverse keeps selected text readable on a selection of the text's colour: red 255,
        // green 200, blue 0 becomes 0, 55, 255. Alpha is carried over, not inverted.
        SetColor(kColorSelectedText,
                 Glim::Color(255 - color.mRed, 255 - color.mGreen, 255 - color.mBlue, color.mAlpha));
        break;
    }
    case kFontName:
        // The name must be stored before ApplyFont, which takes no arguments and reads the fields.
        m_sFontName = hxAssignStringProperty(*this, index, text, m_sFontName, flags);
        ApplyFont();
        break;
    case kOnClickCallback:
        m_sOnClickCallback = hxAssignStringProperty(*this, index, text, m_sOnClickCallback, flags);
        break;
    case kText: AssignText(hxAssignStringProperty(*this, index, text, m_sText, flags)); break;
    case kFontScale:
        m_fFontScale = hxParseFloatProperty(*this, index, text, m_fFontScale, flags);
        ApplyFont();
        break;
    case kStrikeOut:
        m_bStrikeOut = hxParseIntProperty(*this, index, text, m_bStrikeOut ? 1 : 0, flags) != 0;
        break;
    case kBackColor:
        SetColor(kColorBackground, Glim::Color::FromArgb(hxParseColorProperty(
                                       *this, index, text, GetColor(kColorBackground).ToArgb(), flags)));
        break;
    case kOutlineColor:
        SetColor(kColorOutline, Glim::Color::FromArgb(
                                    hxParseColorProperty(*this, index, text, GetColor(kColorOutline).ToArgb(), flags)));
        break;
    case kMiddle: m_bCentered = hxParseIntProperty(*this, index, text, m_bCentered ? 1 : 0, flags) != 0; break;
    default: break;
    }
}

void hxEditWidget::ApplyFont()
{
    // If no font is found, the field keeps the one it had. The name and scale stay stored, so a
    // scale set too early still takes effect once a later name finds a font.
    Glim::ImageFont* font = hxCachedFont(m_sFontName);
    if (font == nullptr)
        return;
    font->SetScale(m_fFontScale);
    SetFont(font, nullptr);
    font->EnsurePrepared();
}

void hxEditWidget::AssignText(const std::string& text)
{
    // Written directly to the stock field's text, so the positions that depend on it have to be
    // corrected here.
    m_sText = text;
    // The field indexes its text by these; a shorter text must not leave
    // them past its end.
    const int length = static_cast<int>(std::min<size_t>(m_sText.size(), INT32_MAX));
    // With a new text of 4 characters, a caret at 10 moves to 4 and a caret at 2 stays.
    m_iCursor = std::clamp(m_iCursor, 0, length);
    // An anchor of -1 is skipped because clamping would turn it into 0, a real position in the
    // text.
    if (m_iAnchor != -1)
        m_iAnchor = std::clamp(m_iAnchor, 0, length);
    m_iFirstVisible = std::clamp(m_iFirstVisible, 0, length);
    m_iLastEditPos = std::clamp(m_iLastEditPos, 0, length);
}
