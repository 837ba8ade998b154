/*
 * Draws a push button and its dialog variant from pictures, cels or plain filled rectangles, and
 * passes mouse events to a listener under the button's id. The mouse handlers and Update move a
 * hover strength between 0 and 1, and Draw blends the hover look by it. A cel of width 0 counts as
 * absent throughout. Fonts are made at the first Draw that has a label to show.
 */
#include "framework/widgets/ButtonWidget.h"

#include <algorithm>

#include "framework/widgets/Listeners.h"
#include "framework/widgets/StockControlsLocal.h"
#include "graphics/fonts/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Glim {

namespace {

// The row order is fixed: Draw picks colours by these literal indices, and the dialog table below
// follows the same order.
constexpr int kButtonColors[][3] = {
    {0, 0, 0},        // label
    {0, 0, 0},        // label under the mouse
    {0, 0, 0},        // dark bevel
    {255, 255, 255},  // light bevel
    {132, 132, 132},  // shade
    {212, 212, 212},  // face
};

constexpr int kDialogButtonColors[][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

constexpr int kButtonPointSize = 10;
constexpr double kAlphaRounding = 1e-9;
constexpr int kDialogButtonPointSize = 12;

// The hover look drawn over what is below with the hover strength as alpha.
class HoverTint {
public:
    // The destructor switches colouring off but leaves mColor changed, so whatever is drawn next
    // has to set its own colour. A strength of 0.5 gives alpha 127.
    HoverTint(Graphics& graphics, double alpha) : m_Graphics(graphics) {
        graphics.mColorizeImages = true;
        graphics.mColor = Color(255, 255, 255, static_cast<int>(alpha * 255));
    }
    ~HoverTint() { m_Graphics.mColorizeImages = false; }
    HoverTint(const HoverTint&) = delete;
    HoverTint& operator=(const HoverTint&) = delete;

private:
    Graphics& m_Graphics;
};

}  // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : m_iId(id), m_pListener(listener) {
    m_bTranslucent = true;
    SetColorsRGB(kButtonColors, static_cast<int>(std::size(kButtonColors)));
}

ButtonWidget::~ButtonWidget() = default;

void ButtonWidget::Update() {
    Widget::Update();
    if (m_bIsDown && m_bIsOver && m_pListener != nullptr) {
        m_pListener->ButtonHeld(m_iId);
    }
    // Steps such as 0.1 do not add up exactly in binary; a strength within
    // rounding of an end is that end, so ten steps of 0.1 take ten updates.
    if (!m_bIsDown && !m_bIsOver && m_dHoverAlpha > 0) {
        // Runs only once the button is neither held nor under the pointer. Without a fade-out step
        // the strength drops to 0 in a single update.
        m_dHoverAlpha = m_dHoverFadeOutStep > 0 ? m_dHoverAlpha - m_dHoverFadeOutStep : 0.0;
        // Ten steps of 0.1 down from 1 leave about 1.4e-16, which this turns into 0; it also
        // catches a last step that goes below 0.
        if (m_dHoverAlpha < kAlphaRounding) {
            m_dHoverAlpha = 0;
        }
        MarkDirty();
    }
    if (m_bIsOver && m_dHoverFadeInStep > 0 && m_dHoverAlpha < 1) {
        m_dHoverAlpha += m_dHoverFadeInStep;
        if (m_dHoverAlpha > 1 - kAlphaRounding) {
            m_dHoverAlpha = 1;
        }
        MarkDirty();
    }
}

void ButtonWidget::EnsureFont(int pointSize, int charSet) {
    // A font that is already set wins. With an empty label none is made, so the drawing code has
    // to test m_pFont.
    if (m_pFont == nullptr && !m_sLabel.empty()) {
        m_pFont = StockControls::MakeDefaultFont(*this, pointSize, charSet);
    }
}

void ButtonWidget::Draw(Graphics& graphics) {
    if (m_bNoDraw) {
        return;
    }
    EnsureFont(kButtonPointSize, 0);
    bool pressed = IsPressed();
    if (m_bInverted) {
        pressed = !pressed;
    }

    int labelX = 0;
    int labelY = 0;
    if (m_pFont != nullptr) {
        const int labelWidth = m_pFont->StringWidth(m_sLabel);
        // 0 centres, 1 aligns right, and other values stay at the left edge. For a width of 100
        // and a label of 40 that gives 30, 60 and 0.
        if (m_iLabelJustification == 0) {
            labelX = (m_iWidth - labelWidth) / 2;
        } else if (m_iLabelJustification == 1) {
            labelX = m_iWidth - labelWidth;
        }
        const int ascent = m_pFont->GetAscent();
        // Integer arithmetic: an ascent of 12 in a height of 30 gives (12 + 30 - 2 - 1) / 2 = 19.
        labelY = (ascent + m_iHeight - ascent / 6 - 1) / 2;
        graphics.mFont = m_pFont.get();
    }
    const auto drawLabel = [&](int colorIndex, int x, int y) {
        if (m_pFont != nullptr) {
            graphics.mColor = GetColor(colorIndex);
            graphics.DrawText(m_sLabel, x, y);
        }
    };
    const int labelColor = m_bIsOver ? 1 : 0;

    if (m_pButtonImage != nullptr || m_pPressedImage != nullptr) {
        if (pressed) {
            // Without a pressed look, the hover or else the normal look is drawn one pixel down
            // and right, so the press still shows. The label moves in all three cases.
            if (m_pPressedImage != nullptr || m_PressedCel.mWidth != 0) {
                DrawImagePart(graphics, m_pPressedImage, m_PressedCel, 0, 0);
            } else if (HasHoverLook()) {
                DrawImagePart(graphics, m_pHoverImage, m_HoverCel, 1, 1);
            } else {
                DrawImagePart(graphics, m_pButtonImage, m_NormalCel, 1, 1);
            }
            drawLabel(1, labelX + 1, labelY + 1);
            return;
        }
        if (m_bDisabled && (m_pDisabledImage != nullptr || m_DisabledCel.mWidth != 0)) {
            DrawImagePart(graphics, m_pDisabledImage, m_DisabledCel, 0, 0);
        } else if (m_dHoverAlpha > 0 && HasHoverLook()) {
            // Below full strength the normal look goes underneath, so the hover look fades in over
            // it; at 1 the hover look is drawn alone.
            if (m_dHoverAlpha < 1 && HasNormalLook()) {
                DrawImagePart(graphics, m_pButtonImage, m_NormalCel, 0, 0);
            }
            const HoverTint tint(graphics, m_dHoverAlpha);
            DrawImagePart(graphics, m_pHoverImage, m_HoverCel, 0, 0);
        } else if ((m_bIsOver || m_bIsDown) && HasHoverLook()) {
            // Reached at strength 0, as when there is no fade-in step: the hover look then appears
            // at full strength.
            DrawImagePart(graphics, m_pHoverImage, m_HoverCel, 0, 0);
        } else if (HasNormalLook()) {
            DrawImagePart(graphics, m_pButtonImage, m_NormalCel, 0, 0);
        }
        drawLabel(labelColor, labelX, labelY);
        return;
    }

    // The drawn button: a face with a bevel, raised at rest and sunk when pressed.
    const int w = m_iWidth;
    const int h = m_iHeight;
    const auto fill = [&](int colorIndex, int x, int y, int width, int height) {
        graphics.mColor = GetColor(colorIndex);
        graphics.FillRect(x, y, width, height);
    };
    if (!m_bNoFrame) {
        fill(5, 0, 0, w, h);
    }
    if (pressed) {
        if (!m_bNoFrame) {
            // Dark edges at the top and left with light ones at the bottom and right make the face
            // look sunk. The first two strips stop one pixel short because the later ones cover
            // those corners.
            fill(2, 0, 0, w - 1, 1);
            fill(2, 0, 0, 1, h - 1);
            fill(3, 0, h - 1, w, 1);
            fill(3, w - 1, 0, 1, h);
            fill(4, 1, 1, w - 3, 1);
            fill(4, 1, 1, 1, h - 3);
        }
        drawLabel(labelColor, labelX + 1, labelY + 1);
    } else {
        if (!m_bNoFrame) {
            // The light and dark edges trade places, and the shade moves to the inner bottom and
            // right.
            fill(3, 0, 0, w - 1, 1);
            fill(3, 0, 0, 1, h - 1);
            fill(2, 0, h - 1, w, 1);
            fill(2, w - 1, 0, 1, h);
            fill(4, 1, h - 2, w - 2, 1);
            fill(4, w - 2, 1, 1, h - 2);
        }
        drawLabel(labelColor, labelX, labelY);
    }
}

void ButtonWidget::SetDisabled(bool disabled) {
    Widget::SetDisabled(disabled);
    if (m_pDisabledImage != nullptr || m_DisabledCel.mWidth != 0) {
        MarkDirty();
    }
}

void ButtonWidget::MouseEnter() {
    // Clears what a fade-out left behind. With no fade-in step Update would never raise it, so a
    // strength of 0.4 would stay there while the pointer is over the button.
    if (m_dHoverFadeInStep == 0 && m_dHoverAlpha > 0) {
        m_dHoverAlpha = 0;
    }
    // Redraws only when entering can change the picture; a held button counts because IsPressed
    // depends on the pointer being over it.
    if (m_bIsDown || HasHoverLook() || GetColor(0) != GetColor(1)) {
        MarkDirty();
    }
    if (m_pListener != nullptr) {
        m_pListener->ButtonHoverEnter(m_iId);
    }
}

void ButtonWidget::MouseLeave() {
    if (m_dHoverFadeOutStep == 0 && m_dHoverAlpha > 0) {
        m_dHoverAlpha = 0;
    } else if (m_dHoverFadeOutStep > 0 && m_dHoverAlpha == 0) {
        // Without a fade-in the hover look was shown in full at strength 0, so the fade-out has to
        // start from 1.
        m_dHoverAlpha = 1;
    }
    if (m_bIsDown || HasHoverLook() || GetColor(0) != GetColor(1)) {
        MarkDirty();
    }
    if (m_pListener != nullptr) {
        m_pListener->ButtonHoverLeave(m_iId);
    }
}

void ButtonWidget::MouseMove(int x, int y) {
    if (m_pListener != nullptr) {
        m_pListener->ButtonHoverMove(m_iId, x, y);
    }
}

void ButtonWidget::MouseDown(int, int, int, int clickCount) {
    if (m_pListener != nullptr) {
        m_pListener->ButtonDownCount(m_iId, clickCount);
    }
    MarkDirty();
}

void ButtonWidget::MouseUp(int, int, int, int) {
    // Releasing the mouse away from the button cancels the click, and so does an application
    // without focus; the redraw happens either way.
    if (m_bIsOver && StockControls::AppHasFocus(*this) && m_pListener != nullptr) {
        m_pListener->ButtonClicked(m_iId);
    }
    MarkDirty();
}

void ButtonWidget::DrawImagePart(Graphics& graphics, Image* image, const Rect& cel, int x, int y) {
    // A cel takes precedence over the separate picture and is cut from m_pButtonImage, whichever
    // look is asked for; `image` is then ignored.
    if (cel.mWidth != 0) {
        if (m_pButtonImage != nullptr) {
            graphics.DrawImageRegion(m_pButtonImage, x, y, cel);
        }
    } else if (image != nullptr) {
        graphics.DrawImage(image, x, y);
    }
}

void ButtonWidget::SetFont(const Font* font) {
    // Keeps its own duplicate, not the caller's font. After null, the next Draw makes a default
    // font if there is a label.
    m_pFont = font != nullptr ? font->Duplicate() : nullptr;
}

bool ButtonWidget::IsPressed() { return m_bIsDown && m_bIsOver && !m_bDisabled; }

DialogButton::DialogButton(int id, ButtonListener* listener) : ButtonWidget(id, listener) {
    m_bShowsFinger = true;
    // Replaces the colours the base constructor has just set, so this has to come after it.
    SetColorsRGB(kDialogButtonColors, static_cast<int>(std::size(kDialogButtonColors)));
}

void DialogButton::Draw(Graphics& graphics) {
    if (m_bNoDraw) {
        return;
    }
    if (m_pComponentImage == nullptr) {
        // The plain drawing uses this class's colours, but a font first made there has size 10
        // instead of 12.
        ButtonWidget::Draw(graphics);
        return;
    }
    EnsureFont(kDialogButtonPointSize, 1);
    const bool pressed = IsPressed();
    const Rect dest(0, 0, m_iWidth, m_iHeight);
    const auto box = [&](const Rect& cel) { graphics.DrawImageBoxRegion(dest, cel, m_pComponentImage); };
    // Moves the drawing origin by the press offset; each call with 1 needs a matching call with -1
    // before returning.
    const auto shift = [&](int sign) {
        graphics.mTransX += static_cast<float>(sign * m_iPressedShiftX);
        graphics.mTransY += static_cast<float>(sign * m_iPressedShiftY);
    };

    // With a normal cel the picture holds one cel per state, and the press moves only the label.
    // Otherwise the whole picture serves all states, so the shift comes before it and moves both.
    if (m_NormalCel.mWidth != 0) {
        if (m_bDisabled && m_DisabledCel.mWidth > 0 && m_DisabledCel.mHeight > 0) {
            box(m_DisabledCel);
        } else if (pressed) {
            box(m_PressedCel);
        } else if (m_dHoverAlpha > 0) {
            if (m_dHoverAlpha < 1) {
                box(m_NormalCel);
            }
            const HoverTint tint(graphics, m_dHoverAlpha);
            box(m_HoverCel);
        } else {
            box(m_bIsOver ? m_HoverCel : m_NormalCel);
        }
        if (pressed) {
            shift(1);
        }
    } else {
        if (pressed) {
            shift(1);
        }
        graphics.DrawImageBox(dest, m_pComponentImage);
    }

    if (m_pFont != nullptr) {
        graphics.mFont = m_pFont.get();
        graphics.mColor = GetColor(m_bIsOver ? 1 : 0);
        const int ascent = m_pFont->GetAscent();
        const int x = (m_iWidth - m_pFont->StringWidth(m_sLabel)) / 2 + m_iLabelOffsetX;
        // As in the base class, less the font's ascent padding: ascent 12, height 30, padding 2
        // and no offset give 37 / 2 = 18.
        const int y =
            m_iLabelOffsetY + (ascent + m_iHeight - ascent / 6 - m_pFont->GetAscentPadding() - 1) / 2;
        graphics.DrawText(m_sLabel, x, y);
    }
    if (pressed) {
        // Restores the origin for later drawing; an early return added above would leave it
        // shifted.
        shift(-1);
    }
}

}  // namespace Glim
