/*
 * Supplies the default behaviour that concrete widgets inherit: state changes with repaint
 * marking, a colour table, event hooks, and text and digit drawing helpers. Changes of place or
 * visibility mark the affected area and then ask the manager to recheck what lies under the mouse,
 * since that can change while the pointer stands still. Mouse events arrive as a click code, which
 * the Code variants split into button and count before calling the plain hooks. The manager
 * pointer may be null, in which case the state still changes but the manager is not told.
 */
#include "framework/widgets/Widget.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/fonts/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Glim {

namespace {

constexpr Color kOpaqueBlack{0, 0, 0, 255};
constexpr int kCursorKindRequested = 11;

bool IsColorIndex(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// Switches the context's colour codes on for one call.
class ColorCodesOn {
public:
    // The previous flag is put back by the destructor, so the callers can return the drawing
    // result directly and nested uses unwind correctly.
    explicit ColorCodesOn(Graphics& graphics) : m_Graphics(graphics), m_bOld(graphics.mWriteColoredString) {
        graphics.mWriteColoredString = true;
    }
    ~ColorCodesOn() { m_Graphics.mWriteColoredString = m_bOld; }
    ColorCodesOn(const ColorCodesOn&) = delete;
    ColorCodesOn& operator=(const ColorCodesOn&) = delete;

private:
    Graphics& m_Graphics;
    bool m_bOld;
};

}  // namespace

// The middle code is tested first because 3 would otherwise read as a left click with a count of
// 3. For the rest the sign picks the button and the magnitude the count: -2 is button 1, count 2.
int ClickCodeButton(int clickCode) {
    if (clickCode == kClickMiddle) {
        return 2;
    }
    return clickCode < 0 ? 1 : 0;
}

int ClickCodeCount(int clickCode) {
    if (clickCode == kClickMiddle) {
        return 1;
    }
    return clickCode < 0 ? -clickCode : clickCode;
}

Widget::Widget() = default;

Widget::~Widget() = default;

void Widget::OrderChanged() {}

void Widget::SetVisible(bool visible) {
    if (visible == m_bVisible) {
        return;
    }
    // Marked while it still shows as it did: where it was drawn goes first.
    if (visible) {
        MarkDirty();
    } else {
        MarkDirtyWithOverlaps();
    }
    // The flag must change before the recheck, so that the manager judges the widget by its new
    // visibility.
    m_bVisible = visible;
    if (m_pManager != nullptr) {
        m_pManager->RecheckMouseOver();
    }
}

// Clearing first drops entries beyond the new count. Each entry goes through the virtual SetColor,
// so a subclass that overrides it sees these colours too.
void Widget::SetColorsRGBA(const int (*colors)[4], int count) {
    m_aColors.clear();
    for (int i = 0; i < count; ++i) {
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    }
    MarkDirty();
}

void Widget::SetColorsRGB(const int (*colors)[3], int count) {
    m_aColors.clear();
    for (int i = 0; i < count; ++i) {
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    }
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color) {
    if (index < 0) {
        return;
    }
    // Setting index 3 in an empty table creates four entries, with 0 to 2 opaque black. Growing
    // may move the storage, which invalidates references obtained earlier from GetColor.
    if (static_cast<size_t>(index) >= m_aColors.size()) {
        m_aColors.resize(static_cast<size_t>(index) + 1, kOpaqueBlack);
    }
    m_aColors[static_cast<size_t>(index)] = color;
    MarkDirty();
}

Color Widget::GetColorOr(int index, const Color& fallback) const {
    return IsColorIndex(index, m_aColors.size()) ? m_aColors[static_cast<size_t>(index)] : fallback;
}

// Returns a reference into the table, good only until the table is next changed in size;
// GetColorOr returns a copy instead. The fallback is static so that its reference outlives the
// call.
const Color& Widget::GetColor(int index) const {
    static const Color sBlack = kOpaqueBlack;
    return IsColorIndex(index, m_aColors.size()) ? m_aColors[static_cast<size_t>(index)] : sBlack;
}

void Widget::SetDisabled(bool disabled) {
    if (disabled == m_bDisabled) {
        return;
    }
    m_bDisabled = disabled;
    // A disabled widget must not stay referenced by the manager, for instance as a target of
    // input.
    if (disabled && m_pManager != nullptr) {
        m_pManager->DropWidgetReferences(this);
    }
    MarkDirty();
    // Enabling passes the last mouse position to the manager again, so tracking need not wait for
    // the next mouse move.
    if (!disabled && m_pManager != nullptr &&
        ContainsPoint(m_pManager->m_iLastMouseX, m_pManager->m_iLastMouseY)) {
        m_pManager->TrackMouse(m_pManager->m_iLastMouseX, m_pManager->m_iLastMouseY);
    }
}

void Widget::RequestCursor(bool) {
    // The kind is the same for both requests; the game draws its own cursor.
    if (m_pManager != nullptr && m_pManager->m_pApp != nullptr) {
        m_pManager->m_pApp->m_iCursorKind = kCursorKindRequested;
        m_pManager->m_pApp->UpdateCursor();
    }
}

void Widget::ResizeToRect(const Rect& rect) {
    Resize(static_cast<float>(rect.mX), static_cast<float>(rect.mY), rect.mWidth, rect.mHeight);
}

// ResizeToRect and Move both end here, so a subclass that lays out its contents needs to override
// only this method.
void Widget::Resize(float x, float y, int width, int height) {
    if (x == m_fX && y == m_fY && width == m_iWidth && height == m_iHeight) {
        return;
    }
    // The old area has to be marked before the fields change, because marking works from the
    // current position and size; the second call then covers the new area.
    MarkDirtyWithOverlaps();
    m_fX = x;
    m_fY = y;
    m_iWidth = width;
    m_iHeight = height;
    MarkDirty();
    if (m_pManager != nullptr) {
        m_pManager->RecheckMouseOver();
    }
}

void Widget::Move(float x, float y) { Resize(x, y, m_iWidth, m_iHeight); }

bool Widget::WantsFocus() { return m_bWantsFocus; }

// The priority is dropped here. A widget that queues itself at several priorities must override
// this method to tell the passes apart.
void Widget::DrawOverlayPass(Graphics& graphics, int) { DrawOverlay(graphics); }

void Widget::DrawOverlay(Graphics&) {}

void Widget::GotFocus() { m_bHasFocus = true; }

void Widget::LostFocus() { m_bHasFocus = false; }

void Widget::KeyChar(char) {}

void Widget::KeyDown(int keyCode) {
    if (keyCode != kKeyTab || m_pManager == nullptr) {
        return;
    }
    // A missing link in the chosen direction leaves the focus where it is.
    Widget* target = m_pManager->IsKeyDown(kKeyShift) ? m_pTabPrevious : m_pTabNext;
    if (target != nullptr) {
        m_pManager->SetFocus(target);
    }
}

void Widget::KeyUp(int) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int, int) {}

void Widget::MouseDown(int, int, int, int) {}

void Widget::MouseDownCode(int x, int y, int clickCode) {
    MouseDown(x, y, ClickCodeButton(clickCode), ClickCodeCount(clickCode));
}

void Widget::MouseUp(int, int, int, int) {}

// Both hooks run for every release, the position-only one first, so a subclass handling both must
// expect MouseUpAt before MouseUp.
void Widget::MouseUpCode(int x, int y, int clickCode) {
    MouseUpAt(x, y);
    MouseUp(x, y, ClickCodeButton(clickCode), ClickCodeCount(clickCode));
}

void Widget::MouseUpAt(int, int) {}

void Widget::MouseDrag(int, int) {}

void Widget::MouseWheel(int) {}

bool Widget::HitTest(int, int) { return true; }

// The context's colour is left at the text colour. Without a font the measurements are all 0, so
// the returned area covers no more than the offset.
Rect Widget::DrawCenteredLineShadowed(Graphics& graphics, int y, std::string_view text, const Color& textColor,
                                      const Color& shadowColor, const Point& offset) {
    const Font* font = graphics.mFont;
    const int textWidth = font != nullptr ? font->StringWidth(text) : 0;
    const int ascent = font != nullptr ? font->GetAscent() : 0;
    const int height = font != nullptr ? font->GetHeight() : 0;
    const int x = (m_iWidth - textWidth) / 2;
    graphics.mColor = shadowColor;
    graphics.DrawText(text, x + offset.mX, y + offset.mY);
    graphics.mColor = textColor;
    graphics.DrawText(text, x, y);
    // The area spans text and shadow, growing towards the side the shadow falls on. For a widget
    // 100 wide, text 40 wide and offset (-2, 3), the text starts at 30, and the area starts at 28,
    // is 42 wide and 3 taller than the font.
    const int top = offset.mY < 1 ? y + offset.mY : y;
    return Rect(x + std::min(offset.mX, 0), top - ascent, textWidth + std::abs(offset.mX),
                height + std::abs(offset.mY));
}

Rect Widget::DrawCenteredLine(Graphics& graphics, int y, std::string_view text) {
    const Font* font = graphics.mFont;
    const int textWidth = font != nullptr ? font->StringWidth(text) : 0;
    const int ascent = font != nullptr ? font->GetAscent() : 0;
    const int height = font != nullptr ? font->GetHeight() : 0;
    const int x = (m_iWidth - textWidth) / 2;
    graphics.DrawText(text, x, y);
    return Rect(x, y - ascent, textWidth, height);
}

// The context's current colour is passed along as the packed ARGB argument, so set it before the
// call.
int Widget::DrawTextRun(Graphics& graphics, std::string_view text, int x, int y, float angle, int width,
                        int justification, bool draw, int offset, int length) {
    const ColorCodesOn codes(graphics);
    return graphics.DrawColoredText(text, x, y, angle, width, justification, draw, offset, length,
                                    static_cast<int32_t>(graphics.mColor.ToArgb()));
}

int Widget::DrawWrappedText(Graphics& graphics, const Rect& rect, std::string_view text, int lineSpacing,
                            int justification) {
    const ColorCodesOn codes(graphics);
    return graphics.DrawWrappedText(rect, text, lineSpacing, justification);
}

int Widget::GetWrappedTextHeight(Graphics& graphics, int width, std::string_view text, int lineSpacing) {
    return Graphics::GetWrappedTextHeight(graphics, width, text, lineSpacing);
}

// Divides until one digit is left: 407, 40, 4 gives 3. Starting at 1 makes 0 count as one digit.
int Widget::CountDigits(int number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

void Widget::DrawNumberFromDigitStrip(Graphics& graphics, int number, int x, int y, Image* strip, int spacing) {
    // A negative number has no digits in the strip: nothing is drawn.
    if (strip == nullptr || number < 0) {
        return;
    }
    const int celWidth = strip->GetWidth() / 10;
    const int digits = CountDigits(number);
    // Starts one power of ten above the leading digit, since the loop divides before use: 407
    // starts at 1000, then 100, 10 and 1 yield 4, 0 and 7. A ten-digit number needs 10000000000,
    // which does not fit in 32 bits.
    int64_t divisor = 1;
    for (int i = 0; i < digits; ++i) {
        divisor *= 10;
    }
    int offset = 0;
    for (int i = 0; i < digits; ++i) {
        divisor /= 10;
        const int digit = static_cast<int>((number / divisor) % 10);
        // A new clone for each digit keeps one digit's clip from affecting the next. The whole
        // strip is shifted left until the wanted cel lies in the clip: with cels of 12, digit 4
        // draws the strip 48 to the left.
        const std::unique_ptr<Graphics> cel = graphics.Clone();
        cel->ClipRect(x + offset, y, celWidth, strip->GetHeight());
        cel->DrawImage(strip, x + offset - digit * celWidth, y);
        offset += celWidth + spacing;
    }
}

// The far edges are excluded, so widgets that touch do not both claim the shared edge. The
// comparison is in floats: a widget at 10.5 does not contain x = 10.
bool Widget::ContainsPoint(int x, int y) {
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    return m_fX <= px && px < m_fX + static_cast<float>(m_iWidth) && m_fY <= py &&
           py < m_fY + static_cast<float>(m_iHeight);
}

// The left and top insets both move the origin and reduce the size: width 100 with insets 5 left
// and 10 right gives 85, starting 5 further right. The sum is truncated once, after the fractions
// are added.
Rect Widget::GetInnerRect() {
    return Rect(static_cast<int>(m_fOffsetX + m_fX + static_cast<float>(m_Insets.m_iLeft)),
                static_cast<int>(m_fOffsetY + m_fY + static_cast<float>(m_Insets.m_iTop)),
                m_iWidth - m_Insets.m_iRight - m_Insets.m_iLeft, m_iHeight - m_Insets.m_iBottom - m_Insets.m_iTop);
}

std::string Widget::GetName() { return std::string(); }

void Widget::GetDrawPosition(float* x, float* y, float* scale) {
    if (x != nullptr) {
        *x = m_fX;
    }
    if (y != nullptr) {
        *y = m_fY;
    }
    if (scale != nullptr) {
        *scale = 1.0f;
    }
}

bool Widget::IsClickable() { return false; }

void Widget::QueueOverlay(int priority) {
    if (m_pManager == nullptr) {
        return;
    }
    // The queue holds a raw pointer, so the widget must stay alive until the entry has been used.
    m_pManager->m_aOverlays.push_back(OverlayEntry{this, priority});
    // Keeps the lowest queued priority up to date together with the queue; both must change in
    // step.
    m_pManager->m_iMinOverlayPriority = std::min(m_pManager->m_iMinOverlayPriority, priority);
}

}  // namespace Glim
