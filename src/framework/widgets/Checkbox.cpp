/*
 * Draws a two-state box and flips it on a press. MouseDown and SetChecked both store the new state
 * before they tell the listener, then mark the widget dirty so that the next Draw picks the
 * matching look.
 */
#include "framework/widgets/Checkbox.h"

#include "framework/widgets/Listeners.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Glim {

Checkbox::Checkbox(CheckboxListener* listener) : m_pListener(listener) { m_bShowsFinger = true; }

void Checkbox::Draw(Graphics& graphics) {
    // The cels need just the one sheet, so they are tried before the pair of images and win when
    // both are set.
    if (m_CheckedCel.mWidth != 0 && m_pUncheckedImage != nullptr) {
        graphics.DrawImageRegion(m_pUncheckedImage, 0, 0, m_bChecked ? m_CheckedCel : m_UncheckedCel);
        return;
    }
    if (m_pCheckedImage != nullptr && m_pUncheckedImage != nullptr) {
        graphics.DrawImage(m_bChecked ? m_pCheckedImage : m_pUncheckedImage, 0, 0);
        return;
    }
    // With a single image there is no look for the other state: nothing.
    if (m_pCheckedImage != nullptr || m_pUncheckedImage != nullptr) {
        return;
    }
    graphics.mColor = m_FrameColor;
    graphics.FillRect(0, 0, m_iWidth, m_iHeight);
    graphics.mColor = m_FillColor;
    // One pixel in from each side, which leaves the frame colour showing as a border.
    graphics.FillRect(1, 1, m_iWidth - 2, m_iHeight - 2);
    if (m_bChecked) {
        graphics.mColor = m_CheckColor;
        graphics.DrawLine(1, 1, m_iWidth - 2, m_iHeight - 2);
        graphics.DrawLine(m_iWidth - 1, 1, 1, m_iHeight - 2);
    }
}

void Checkbox::MouseDown(int, int, int, int) {
    m_bChecked = !m_bChecked;
    if (m_pListener != nullptr) {
        m_pListener->CheckboxToggled(m_iId, m_bChecked);
    }
    MarkDirty();
}

void Checkbox::SetChecked(bool checked, bool notify) {
    m_bChecked = checked;
    if (notify && m_pListener != nullptr) {
        m_pListener->CheckboxToggled(m_iId, checked);
    }
    MarkDirty();
}

bool Checkbox::IsChecked() { return m_bChecked; }

}  // namespace Glim
