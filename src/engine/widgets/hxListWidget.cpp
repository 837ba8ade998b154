/*
 * Connects a stock list of text lines to layout properties, puts pictures behind its rows and
 * reports clicks to a named callback. Drawing goes from back to front: row pictures, the selection
 * flash, then the stock list's own drawing. Interval and Centered each exist twice, as a property
 * field and as the stock list's setting, and the two must change together. The six Color_
 * properties live only in the stock colour table and are reached by their distance from the first
 * of them.
 */
#include "engine/widgets/hxListWidget.h"

#include "engine/images/hxImageCache.h"
#include "engine/core/hxRegisterCallback.h"
#include "graphics/surface/DDImage.h"
#include "graphics/fonts/ImageFont.h"

namespace {

// The rows from kColorBkg to kColorSelectText must stay adjacent and in the order of the stock
// colour table, because the getter and setter subtract kColorBkg to find the entry.
enum ListRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kColor, kItemImage, kHoverImage, kSelectImage, kOnClickCallback,
    kIgnoreMouseClicks, kVisible, kOnMouseEnterCallback, kOnMouseLeaveCallback, kFontName, kInterval, kCentered,
    kLayer, kColorBkg, kColorOutline, kColorText, kColorHilite, kColorSelect, kColorSelectText, kTopOffset,
    kRowCount,
};

const hxPropertyDesc kListProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"Color", hxPropertyType_Color},
    {"ItemImage", hxPropertyType_String},
    {"HoverImage", hxPropertyType_String},
    {"SelectImage", hxPropertyType_String},
    {"OnClickCallback", hxPropertyType_String},
    {"IgnoreMouseClicks", hxPropertyType_Integer},
    {"Visible", hxPropertyType_Integer},
    {"OnMouseEnterCallback", hxPropertyType_String},
    {"OnMouseLeaveCallback", hxPropertyType_String},
    {"FontName", hxPropertyType_String},
    {"Interval", hxPropertyType_Integer},
    {"Centered", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {"Color_BKG", hxPropertyType_Color},
    {"Color_OUTLINE", hxPropertyType_Color},
    {"Color_TEXT", hxPropertyType_Color},
    {"Color_HILITE", hxPropertyType_Color},
    {"Color_SELECT", hxPropertyType_Color},
    {"Color_SELECT_TEXT", hxPropertyType_Color},
    {"TopOffset", hxPropertyType_Integer},
    {nullptr, 0},
};
// 25 rows and the terminator make 26 entries. The order is not checked here, and a row moved in
// one list alone would attach a name to the wrong value.
static_assert(sizeof(kListProperties) / sizeof(kListProperties[0]) == kRowCount + 1);

constexpr const char* kDefaultFont = "fonts\\vinerhanditc16bold.txt";
// Fixed distance in pixels added to the top of every row picture, on top of TopOffset.
constexpr int kPictureTop = 4;

} // namespace

const hxPropertyTable& hxListWidget::Table()
{
    static const hxPropertyTable table(kListProperties);
    return table;
}

hxListWidget::hxListWidget(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::ListWidget>(info, &Table())
{
    // Gives the list a font from the start, before any FontName is set.
    m_pFont = hxCachedFont(kDefaultFont);
    SetColor(0, Glim::Color(255, 255, 255, 0));
    SetColor(1, Glim::Color(255, 255, 255, 0));
    SetColor(2, Glim::Color(255, 200, 200, 200));
    SetColor(3, Glim::Color(255, 255, 255, 255));
    SetColor(4, Glim::Color(255, 255, 255, 0));
    SetColor(5, Glim::Color(255, 255, 255, 255));
    AddLine("Test 1", false);
    AddLine("Test 2", false);
    AddLine("Test 3", false);
    m_iZOrder = 1;
    // The stock list spaces its lines by its own line height, so it has to start out equal to the
    // interval that spaces the pictures.
    m_iLineHeight = m_iInterval;
    m_iJustification = m_bCentered ? 1 : 0;
    Resize(0, 0, 100, 100);
}

hxListWidget::~hxListWidget() = default;

std::unique_ptr<hxWidget> hxListWidget::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxListWidget>(*info) : nullptr;
}

void hxListWidget::GetPropertyAt(int index, std::string& text)
{
    if (GetCommonProperty(index, text))
        return;
    // One formula serves all six colours: Color_BKG is row 18 and entry 0, Color_TEXT is row 20
    // and so entry 2.
    if (index >= kColorBkg && index <= kColorSelectText) {
        // Reading Color_TEXT also acts on the list, as ResetLineColors runs before the value is
        // formatted.
        if (index == kColorText)
            ResetLineColors();
        text = hxFormatColor(GetColor(index - kColorBkg).ToArgb());
        return;
    }
    switch (index) {
    case kColor: text = hxFormatColor(m_uColor); break;
    case kItemImage: text = m_sItemImage; break;
    case kHoverImage: text = m_sHoverImage; break;
    case kSelectImage: text = m_sSelectImage; break;
    case kOnClickCallback: text = m_sOnClickCallback; break;
    case kOnMouseEnterCallback: text = m_sOnMouseEnterCallback; break;
    case kOnMouseLeaveCallback: text = m_sOnMouseLeaveCallback; break;
    case kFontName: text = m_sFontName; break;
    case kInterval: text = hxFormatInt(m_iInterval); break;
    case kCentered: text = hxFormatInt(m_bCentered ? 1 : 0); break;
    case kTopOffset: text = hxFormatInt(m_iTopOffset); break;
    default: break;
    }
}

void hxListWidget::SetPropertyAt(int index, const char* text, int flags)
{
    if (text == nullptr)
        text = "";
    if (SetCommonProperty(index, text, flags))
        return;
    if (index >= kColorBkg && index <= kColorSelectText) {
        const int entry = index - kColorBkg;
        // The entry's present colour is handed to the parser as the current value, since no
        // separate field holds it.
        const uint32_t color = hxParseColorProperty(*this, index, text, GetColor(entry).ToArgb(), flags);
        SetColor(entry, Glim::Color::FromArgb(color));
        return;
    }
    auto setString = [&](std::string& field) { field = hxAssignStringProperty(*this, index, text, field, flags); };
    switch (index) {
    case kColor: m_uColor = hxParseColorProperty(*this, index, text, m_uColor, flags); break;
    case kItemImage: setString(m_sItemImage); break;
    case kHoverImage: setString(m_sHoverImage); break;
    case kSelectImage: setString(m_sSelectImage); break;
    case kOnClickCallback: setString(m_sOnClickCallback); break;
    case kOnMouseEnterCallback: setString(m_sOnMouseEnterCallback); break;
    case kOnMouseLeaveCallback: setString(m_sOnMouseLeaveCallback); break;
    case kFontName:
        setString(m_sFontName);
        // The lookup uses the stored name, so it has to follow the assignment.
        m_pFont = hxCachedFont(m_sFontName);
        break;
    case kInterval:
        m_iInterval = hxParseIntProperty(*this, index, text, m_iInterval, flags);
        // Keeps the text lines in step with the pictures, which DrawContent places by m_iInterval.
        m_iLineHeight = m_iInterval;
        break;
    case kCentered:
        m_bCentered = hxParseIntProperty(*this, index, text, m_bCentered ? 1 : 0, flags) != 0;
        m_iJustification = m_bCentered ? 1 : 0;
        break;
    case kTopOffset: m_iTopOffset = hxParseIntProperty(*this, index, text, m_iTopOffset, flags); break;
    default: break;
    }
}

void hxListWidget::Draw(Glim::Graphics& graphics)
{
    const bool editorMode = hxIsEditorMode();
    // Hiding in the editor holds back the pictures and the flash; the stock drawing below runs
    // either way.
    if (!(m_bEditorHidden && editorMode)) {
        DrawContent(graphics);
        if (Platform::TickCount() - m_dwSelectTime < hxSelectFlashMs) {
            graphics.mColor = Glim::Color(128, 128, 128, 128);
            graphics.FillRect(0, 0, m_iWidth, m_iHeight);
        }
    }
    // Comes after the pictures and the flash so that the text lies on top of both.
    Glim::ListWidget::Draw(graphics);
    if (editorMode && m_bSelected)
        QueueOverlay(255);
}

void hxListWidget::DrawContent(Glim::Graphics& graphics)
{
    Glim::DDImage* item = hxCachedImage(m_sItemImage);
    Glim::DDImage* selected = hxCachedImage(m_sSelectImage);
    // Either picture may be missing on its own; the loop is skipped only when there is nothing at
    // all to draw.
    if (item == nullptr && selected == nullptr)
        return;
    const int count = GetLineCount();
    for (int row = 0; row < count; ++row) {
        // Computed in float because a large interval times the row number could overflow an int.
        // With interval 20 and offset 5, row 0 lands at 9 and row 2 at 49.
        const int y = hxFloatToInt(static_cast<float>(row) * static_cast<float>(m_iInterval) +
                                   static_cast<float>(m_iTopOffset) + kPictureTop);
        // Passing the picture's own width and height draws it unscaled at the left edge, whatever
        // the size of the list.
        if (item != nullptr)
            graphics.DrawImageStretched(item, 0, y, item->mWidth, item->mHeight);
        // Drawn after the item picture of the same row, so it covers it. A selection that matches
        // no row draws none.
        if (row == m_iSelected && selected != nullptr)
            graphics.DrawImageStretched(selected, 0, y, selected->mWidth, selected->mHeight);
    }
}

void hxListWidget::OnClick(int x, int y, int button, int clickCount)
{
    // Only button 0 with a callback name set goes further.
    if (button != 0 || m_sOnClickCallback.empty())
        return;
    // The event lives on the stack, so a callback must not keep its address after returning.
    hxWidgetEvent event{.sender = this, .x = x, .y = y};
    (void)clickCount;
    // A copy, because the callback may set OnClickCallback anew while it runs and so change the
    // field under the call.
    const std::string name = m_sOnClickCallback;
    hxRegisterCallback::Run(name, &event);
}
