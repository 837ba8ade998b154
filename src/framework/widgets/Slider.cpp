/*
 * Draws a value from 0 to 1 as a thumb on a tiled track and turns mouse input into changes of that
 * value. A press on the thumb stores the grab point and starts a drag, MouseDrag converts pointer
 * positions back into a value, and MouseUpAt ends the drag and reports. Drawing, hit testing and
 * dragging agree because the thumb's place is computed from the value on demand and never stored.
 * A press beside the thumb changes the value silently, so the listener first hears of it on
 * release.
 */
#include "framework/widgets/Slider.h"

#include <algorithm>
#include <memory>

#include "framework/widgets/Listeners.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Glim {

Slider::Slider(SliderListener* listener) : m_pListener(listener) {}

// The value scales the room left beside the thumb, not the full length: a width of 200 with a
// thumb of 20 at value 0.5 gives x = 90. Across the axis the thumb is centred.
Point Slider::GetThumbPosition() const {
    if (m_pThumbImage == nullptr) {
        return Point{};
    }
    const int thumbWidth = m_pThumbImage->GetWidth();
    const int thumbHeight = m_pThumbImage->GetHeight();
    if (m_bHorizontal) {
        return Point{static_cast<int32_t>((m_iWidth - thumbWidth) * m_dValue), (m_iHeight - thumbHeight) / 2};
    }
    return Point{(m_iWidth - thumbWidth) / 2, static_cast<int32_t>((m_iHeight - thumbHeight) * m_dValue)};
}

void Slider::Draw(Graphics& graphics) {
    if (m_pTrackImage != nullptr) {
        if (m_bHorizontal) {
            const int celWidth = m_pTrackImage->GetWidth() / 3;
            const int celHeight = m_pTrackImage->GetHeight();
            const int y = (m_iHeight - celHeight) / 2;
            // An image narrower than three pixels gives a cel width of 0, which would divide by
            // zero below.
            if (celWidth > 0) {
                graphics.DrawImageRegion(m_pTrackImage, 0, y, Rect(0, 0, celWidth, celHeight));
                // The clip goes on a clone so that the end cap and the thumb, drawn through the
                // original context, are not cut by it.
                const std::unique_ptr<Graphics> middle = graphics.Clone();
                middle->ClipRect(celWidth, y, m_iWidth - 2 * celWidth, celHeight);
                // Rounds up so the last tile may run under the end cap, where the clip cuts it.
                // Width 100 with cels of 30 gives 69 / 30 = 2 tiles, at 30 and 60, clipped at 70.
                const int repeats = (m_iWidth - celWidth - 1) / celWidth;
                for (int i = 1; i <= repeats; ++i) {
                    middle->DrawImageRegion(m_pTrackImage, i * celWidth, y, Rect(celWidth, 0, celWidth, celHeight));
                }
                graphics.DrawImageRegion(m_pTrackImage, m_iWidth - celWidth, y,
                                         Rect(2 * celWidth, 0, celWidth, celHeight));
            }
        } else {
            const int celWidth = m_pTrackImage->GetWidth();
            const int celHeight = m_pTrackImage->GetHeight() / 3;
            if (celHeight > 0) {
                graphics.DrawImageRegion(m_pTrackImage, 0, 0, Rect(0, 0, celWidth, celHeight));
                const std::unique_ptr<Graphics> middle = graphics.Clone();
                middle->ClipRect(0, celHeight, celWidth, m_iHeight - 2 * celHeight);
                const int repeats = (m_iHeight - celHeight - 1) / celHeight;
                for (int i = 1; i <= repeats; ++i) {
                    middle->DrawImageRegion(m_pTrackImage, 0, i * celHeight,
                                            Rect(0, celHeight, celWidth, celHeight));
                }
                graphics.DrawImageRegion(m_pTrackImage, 0, m_iHeight - celHeight,
                                         Rect(0, 2 * celHeight, celWidth, celHeight));
            }
        }
    }
    if (m_pThumbImage != nullptr) {
        const Point thumb = GetThumbPosition();
        graphics.DrawImage(m_pThumbImage, thumb.mX, thumb.mY);
    }
}

void Slider::MouseLeave() {
    if (!m_bDragging) {
        RequestCursor(true);
    }
}

void Slider::MouseMove(int, int) {
    if (m_pThumbImage != nullptr) {
        RequestCursor(true);
    }
}

// This reverses the base class, where MouseDownCode calls MouseDown. The override of MouseDownCode
// must therefore stay, or the two would call each other without end.
void Slider::MouseDown(int x, int y, int, int clickCount) { MouseDownCode(x, y, clickCount); }

void Slider::MouseDownCode(int x, int y, int) {
    if (m_pThumbImage == nullptr) {
        return;
    }
    const Point thumb = GetThumbPosition();
    // Only the axis of travel is tested, so a press level with the thumb but beside it still grabs
    // it.
    const bool onThumb = m_bHorizontal ? thumb.mX <= x && x < thumb.mX + m_pThumbImage->GetWidth()
                                       : thumb.mY <= y && y < thumb.mY + m_pThumbImage->GetHeight();
    if (onThumb) {
        RequestCursor(true);
        // Keeping the grab point stops the thumb from jumping its corner to the pointer on the
        // first drag event.
        m_iGrabX = x - thumb.mX;
        m_iGrabY = y - thumb.mY;
        m_bDragging = true;
        if (m_pListener != nullptr) {
            m_pListener->SliderDragStarted(m_iId);
        }
        return;
    }
    // A slider of no length has no place to jump to.
    const int length = m_bHorizontal ? m_iWidth : m_iHeight;
    if (length > 0) {
        SetValue(static_cast<double>(m_bHorizontal ? x : y) / length);
    }
}

void Slider::MouseUp(int, int, int, int) {}

void Slider::MouseUpAt(int, int) {
    m_bDragging = false;
    RequestCursor(true);
    if (m_pListener != nullptr) {
        m_pListener->SliderValueChanged(m_iId, m_dValue);
        m_pListener->SliderDragEnded(m_iId);
    }
}

void Slider::MouseDrag(int x, int y) {
    if (!m_bDragging || m_pThumbImage == nullptr) {
        return;
    }
    // Inverse of GetThumbPosition: with a room of 180, a grab at 5 and the pointer at 95, the
    // offset is 90 and the value 0.5. Pointers beyond the ends clamp to 0 or 1.
    const int room = m_bHorizontal ? m_iWidth - m_pThumbImage->GetWidth() : m_iHeight - m_pThumbImage->GetHeight();
    if (room <= 0) {
        return;
    }
    const int offset = m_bHorizontal ? x - m_iGrabX : y - m_iGrabY;
    const double value = std::clamp(static_cast<double>(offset) / room, 0.0, 1.0);
    if (value == m_dValue) {
        return;
    }
    m_dValue = value;
    if (m_pListener != nullptr) {
        m_pListener->SliderValueChanged(m_iId, m_dValue);
    }
    MarkDirtyWithOverlaps();
}

void Slider::SetValue(double value) {
    // NaN compares false both ways and would slip through a clamp.
    m_dValue = value >= 1.0 ? 1.0 : (value > 0.0 ? value : 0.0);
    MarkDirtyWithOverlaps();
}

bool Slider::QueryFlag() { return true; }

}  // namespace Glim
