/*
 * Puts a stock check box under layout control: property text is parsed into fields by row number,
 * and each draw turns those fields into two pictures and a tint for the stock drawing. The shared
 * property handler is asked first, and the switches here see the rows it declines. Picture names
 * are looked up in the image cache while drawing, so a newly set name shows at the next draw.
 */
#include "engine/widgets/hxCheckBox.h"

#include "engine/images/hxImageCache.h"
#include "graphics/surface/DDImage.h"

namespace {

// Row numbers of the table below. The getter and setter switch on them, so both lists must keep
// the same order.
enum CheckBoxRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kOnClickCallback, kVisible, kCheckedImage, kUnCheckedImage,
    kIsChecked, kLayer, kColor, kId, kAnimColor, kRowCount,
};

const hxPropertyDesc kCheckBoxProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"OnClickCallback", hxPropertyType_String},
    {"Visible", hxPropertyType_Integer},
    {"CheckedImage", hxPropertyType_String},
    {"UnCheckedImage", hxPropertyType_String},
    {"IsChecked", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {"Color", hxPropertyType_Color},
    {"ID", hxPropertyType_Integer},
    {"AnimColor", hxPropertyType_Color},
    {nullptr, 0},
};
// Catches a row added to only one list: 14 rows plus the null terminator make 15 entries. It
// compares counts, so two swapped rows still compile.
static_assert(sizeof(kCheckBoxProperties) / sizeof(kCheckBoxProperties[0]) == kRowCount + 1);

} // namespace

const hxPropertyTable& hxCheckBox::Table()
{
    static const hxPropertyTable table(kCheckBoxProperties);
    return table;
}

hxCheckBox::hxCheckBox(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Checkbox>(info, &Table(), nullptr)
{
    // Set here rather than in the initialiser: the listener part is built
    // only now.
    m_pListener = this;
    m_iZOrder = 1;
}

hxCheckBox::~hxCheckBox()
{
    // The listener part is destroyed before the stock check box part, which must not be left
    // pointing at it.
    m_pListener = nullptr;
}

std::unique_ptr<hxWidget> hxCheckBox::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxCheckBox>(*info) : nullptr;
}

void hxCheckBox::GetPropertyAt(int index, std::string& text)
{
    if (GetCommonProperty(index, text))
        return;
    switch (index) {
    case kOnClickCallback: text = m_sOnClickCallback; break;
    case kCheckedImage: text = m_sCheckedImage; break;
    case kUnCheckedImage: text = m_sUnCheckedImage; break;
    case kIsChecked: text = hxFormatInt(m_bChecked ? 1 : 0); break;
    case kColor: text = hxFormatColor(m_uColor); break;
    case kId: text = hxFormatInt(m_iId); break;
    case kAnimColor: text = hxFormatColor(m_uAnimColor); break;
    default: break;
    }
}

void hxCheckBox::SetPropertyAt(int index, const char* text, int flags)
{
    if (text == nullptr)
        text = "";
    if (SetCommonProperty(index, text, flags))
        return;
    auto setString = [&](std::string& field) { field = hxAssignStringProperty(*this, index, text, field, flags); };
    switch (index) {
    case kOnClickCallback: setString(m_sOnClickCallback); break;
    case kCheckedImage: setString(m_sCheckedImage); break;
    case kUnCheckedImage: setString(m_sUnCheckedImage); break;
    case kIsChecked:
        // Straight into the state: no listener call, no redraw request.
        m_bChecked = hxParseIntProperty(*this, index, text, m_bChecked ? 1 : 0, flags) != 0;
        break;
    case kColor: m_uColor = hxParseColorProperty(*this, index, text, m_uColor, flags); break;
    case kId: m_iId = hxParseIntProperty(*this, index, text, m_iId, flags); break;
    case kAnimColor: m_uAnimColor = hxParseColorProperty(*this, index, text, m_uAnimColor, flags); break;
    default: break;
    }
}

void hxCheckBox::Draw(Glim::Graphics& graphics)
{
    const Glim::Color color = Glim::Color::FromArgb(m_uColor);
    const Glim::Color anim = Glim::Color::FromArgb(m_uAnimColor);
    // Each channel is a product scaled back to 0..255 and rounded down: 128 and 128 give 64, while
    // 255 leaves the other factor unchanged.
    const Glim::Color tint(anim.mRed * color.mRed / 255, anim.mGreen * color.mGreen / 255,
                           anim.mBlue * color.mBlue / 255, anim.mAlpha * color.mAlpha / 255);
    // Rounding down can give 0 from two alphas above 0: 10 * 20 / 255 is 0.
    if (tint.mAlpha == 0)
        return;
    graphics.mColor = tint;
    // An opaque white tint would change no pixel, so colouring is switched on only for other
    // tints.
    graphics.mColorizeImages = tint.mRed != 255 || tint.mGreen != 255 || tint.mBlue != 255 || tint.mAlpha != 255;
    m_pCheckedImage = hxCachedImage(m_sCheckedImage);
    m_pUncheckedImage = hxCachedImage(m_sUnCheckedImage);
    Glim::Checkbox::Draw(graphics);

    const bool editorMode = hxIsEditorMode();
    // The grey flash after a selection is not limited to the editor; only a widget hidden in the
    // editor goes without it.
    if (!(m_bEditorHidden && editorMode) && Platform::TickCount() - m_dwSelectTime < hxSelectFlashMs) {
        graphics.mColor = Glim::Color(128, 128, 128, 128);
        graphics.FillRect(0, 0, m_iWidth, m_iHeight);
    }
    if (editorMode && m_bSelected)
        QueueOverlay(255);
}
