/*
 * Draws a sine-based wave as a chain of short line segments and exposes its shape through a
 * property table. Layout data reaches SetPropertyAt as a row index and a text; Evaluate reads the
 * parsed fields and turns a position along the strip into a height. DrawContent calls it for both
 * ends of each step it draws. No curve is kept between frames, so a changed amplitude, frequency
 * or offset shows with the next draw.
 */
#include "engine/widgets/hxSinus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/Image.h"

namespace {

// The values are row numbers in kSinusProperties, so both lists must keep the same order; the two
// property switches pick their field by them.
enum SinusRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kImage, kAdditiveBlending, kColor, kVisible, kLayer, kType, kAmp,
    kFreq, kOffset, kRowCount,
};

const hxPropertyDesc kSinusProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"Image", hxPropertyType_String},
    {"AdditiveBlending", hxPropertyType_Integer},
    {"Color", hxPropertyType_Color},
    {"Visible", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {"f_type", hxPropertyType_Integer},
    {"f_amp", hxPropertyType_Float},
    {"f_freq", hxPropertyType_Float},
    {"f_offset", hxPropertyType_Float},
    {nullptr, 0},
};
// One more than kRowCount for the closing null row. This catches a missing or extra row, but not
// two rows in swapped order.
static_assert(sizeof(kSinusProperties) / sizeof(kSinusProperties[0]) == kRowCount + 1);

constexpr float kTwoPi = 6.2831855f;

float Sin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float Cos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

} // namespace

const hxPropertyTable& hxSinus::Table()
{
    static const hxPropertyTable table(kSinusProperties);
    return table;
}

hxSinus::hxSinus(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Widget>(info, &Table())
{
    m_fLeft = -168.0f;
    Resize(-168.0f, 0, 100, 100);
}

std::unique_ptr<hxWidget> hxSinus::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxSinus>(*info) : nullptr;
}

void hxSinus::GetPropertyAt(int index, std::string& text)
{
    switch (index) {
    case kImage: text = m_sImage; break;
    case kAdditiveBlending: text = hxFormatInt(m_bAdditiveBlending); break;
    case kColor: text = hxFormatColor(m_uColor); break;
    case kType: text = hxFormatInt(m_iType); break;
    case kAmp: text = hxFormatFloat(m_fAmp); break;
    case kFreq: text = hxFormatFloat(m_fFreq); break;
    case kOffset: text = hxFormatFloat(m_fOffset); break;
    default: GetCommonProperty(index, text); break;
    }
}

void hxSinus::SetPropertyAt(int index, const char* text, int flags)
{
    if (text == nullptr)
        text = "";
    switch (index) {
    case kImage: m_sImage = hxAssignStringProperty(*this, index, text, m_sImage, flags); break;
    case kAdditiveBlending:
        m_bAdditiveBlending = hxParseIntProperty(*this, index, text, m_bAdditiveBlending ? 1 : 0, flags) != 0;
        break;
    case kColor: m_uColor = hxParseColorProperty(*this, index, text, m_uColor, flags); break;
    case kType: m_iType = hxParseIntProperty(*this, index, text, m_iType, flags); break;
    case kAmp: m_fAmp = hxParseFloatProperty(*this, index, text, m_fAmp, flags); break;
    case kFreq: m_fFreq = hxParseFloatProperty(*this, index, text, m_fFreq, flags); break;
    case kOffset: m_fOffset = hxParseFloatProperty(*this, index, text, m_fOffset, flags); break;
    default: SetCommonProperty(index, text, flags); break;
    }
}

float hxSinus::Evaluate(float u) const
{
    // u = 1 is one widget width: at frequency 1 it gives x = 2 pi, one full cycle.
    const float x = u * kTwoPi * m_fFreq;
    float s = 0;
    switch (m_iType) {
    case 0: s = Sin(x + m_fOffset); break;
    case 1: s = Sin(0.5f * x + m_fOffset) + Sin(x + m_fOffset); break;
    // At frequency 1 the half-rate sine repeats only after two widths, so the two halves of the
    // strip differ.
    case 2: s = Cos(0.5f * x + m_fOffset) + Sin(x + m_fOffset) + 0.33333334f * Sin(x); break;
    // An unknown type leaves s at 0, which draws a flat line at half height.
    default: break;
    }
    return m_fAmp * s + static_cast<float>(m_iHeight / 2);
}

void hxSinus::DrawContent(Glim::Graphics& graphics)
{
    ClipToLayer(graphics);
    graphics.mDrawMode = Glim::kDrawModeNormal;
    graphics.mColor = Glim::Color::FromArgb(m_uColor);
    const int64_t width = m_iWidth;
    if (width <= 0)
        return;
    // Only the steps whose x lies near the clip rectangle can leave pixels;
    // the rest would be clipped away, one ClipLine each, for a huge width.
    const Glim::Rect& clip = graphics.mClipRect;
    if (clip.mWidth <= 0 || clip.mHeight <= 0)
        return;
    const double translateX = graphics.mTransX;
    // Width 100 gives steps 0 to 199, the last one ending at x = 200. The 64-bit width keeps the
    // doubling from overflowing.
    const int64_t last = 2 * width - 1;
    // The clip edges in widget coordinates, with a margin of two steps before and one after: clip
    // x 50 under a translation of 20 gives 28, and a clip width of 100 ends the range at 131.
    const double from = std::floor(static_cast<double>(clip.mX) - translateX) - 2;
    const double to = std::ceil(static_cast<double>(clip.mX) + clip.mWidth - translateX) + 1;
    if (to < 0 || from > static_cast<double>(last))
        return;
    // The test above leaves from no larger than last, so the cast stays in range.
    const int64_t first = from < 0 ? 0 : static_cast<int64_t>(from);
    const int64_t end = std::min<int64_t>(last, static_cast<int64_t>(to));
    const float widthF = static_cast<float>(width);
    for (int64_t b = first; b <= end; ++b) {
        double x1 = static_cast<double>(graphics.mTransX + static_cast<float>(b));
        // The height becomes a whole number before the translation is added. y2 does the same for
        // b + 1, which is the next step's y1, so neighbouring segments meet.
        double y1 = static_cast<double>(static_cast<float>(hxFloatToInt(Evaluate(static_cast<float>(b) / widthF))) +
                                        graphics.mTransY);
        double x2 = x1 + 1;
        double y2 = static_cast<double>(
            static_cast<float>(hxFloatToInt(Evaluate(static_cast<float>(b + 1) / widthF))) + graphics.mTransY);
        graphics.DrawDestLine(x1, y1, x2, y2);
    }
}
