/*
 * Lays out and draws a message box, drags it with the mouse and turns button clicks into a result.
 * The constructor makes the buttons and AttachManager puts them into the manager; from then on
 * moves, order changes and label colours are passed on to them by hand, because they are not
 * children. GetPreferredHeight adds up the pieces that Draw stacks from top to bottom, so a change
 * to one needs a matching change in the other. A click reaches ButtonClicked, which stores
 * m_iResult, the value WaitForResult checks after each loop iteration.
 */
#include "framework/widgets/Dialog.h"

#include <algorithm>

#include "framework/widgets/StockControlsLocal.h"
#include "graphics/fonts/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Glim {

namespace {

constexpr int kDialogColors[][3] = {
    {255, 255, 255},  // header
    {255, 255, 0},    // body
    {255, 255, 255},  // footer
    {0, 0, 0},        // button label
    {0, 0, 0},        // button label under the mouse
    {80, 80, 80},     // background
    {255, 255, 255},  // outline
};

constexpr int kHeaderPointSize = 14;
constexpr int kBodyPointSize = 12;
// How far the dialog may be dragged past the manager's edges, and how far
// inside the dialog the grab point stays.
constexpr int kDragMargin = 8;

std::unique_ptr<DialogButton> MakeButton(int id, ButtonListener* listener, std::string label) {
    auto button = std::make_unique<DialogButton>(id, listener);
    button->m_sLabel = std::move(label);
    return button;
}

// When `high` is below `low`, `low` wins: a dialog less than 17 pixels wide gets a grab point of
// 8.
int ClampBetween(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

Dialog::Dialog(int id, bool modal, std::string header, std::string body, std::string footer, int buttonMode)
    : m_pDialogListener(gGlimAppBase),
      m_sHeader(std::move(header)),
      m_sFooter(std::move(footer)),
      m_sBody(std::move(body)),
      m_iButtonMode(buttonMode),
      m_iId(id),
      m_bModal(modal) {
    switch (buttonMode) {
        case kDialogButtonsYesNo:
            m_pFirstButton = MakeButton(kDialogFirstButtonId, this, "YES");
            m_pSecondButton = MakeButton(kDialogSecondButtonId, this, "NO");
            break;
        case kDialogButtonsOkCancel:
            m_pFirstButton = MakeButton(kDialogFirstButtonId, this, "OK");
            m_pSecondButton = MakeButton(kDialogSecondButtonId, this, "CANCEL");
            break;
        case kDialogButtonFooter:
            // Reads the member, because the parameter was already moved from in the initialiser
            // list.
            m_pFirstButton = MakeButton(kDialogFirstButtonId, this, m_sFooter);
            break;
        default:
            break;
    }
    m_bSeeThrough = true;
    m_bTranslucent = true;
    m_iPriority = 1;
    // Through SetColor, so the buttons' label colours start as colours 3 and 4.
    SetColorsRGB(kDialogColors, static_cast<int>(std::size(kDialogColors)));
}

Dialog::~Dialog() {
    // The members delete the buttons after this body, so a parent that still listed one would be
    // left with a dangling pointer.
    for (DialogButton* button : {m_pFirstButton.get(), m_pSecondButton.get()}) {
        if (button != nullptr && button->m_pParent != nullptr) {
            button->m_pParent->RemoveChild(button);
        }
    }
}

void Dialog::AttachManager(WidgetManager* manager) {
    Widget::AttachManager(manager);
    for (DialogButton* button : {m_pFirstButton.get(), m_pSecondButton.get()}) {
        if (button != nullptr) {
            manager->AddChild(button);
        }
    }
}

void Dialog::DetachManager(WidgetManager* manager) {
    Widget::DetachManager(manager);
    for (DialogButton* button : {m_pFirstButton.get(), m_pSecondButton.get()}) {
        if (button != nullptr) {
            // Goes through the parameter, so it does not depend on what the base call above leaves
            // in m_pManager.
            manager->RemoveChild(button);
        }
    }
}

// Fills in just the fonts that are null, so a font set by the caller stays. Draw and
// GetPreferredHeight call this first because they use both fonts without a null test.
void Dialog::EnsureFonts() {
    if (m_pHeaderFont == nullptr) {
        m_pHeaderFont = StockControls::MakeDefaultFont(*this, kHeaderPointSize, 0);
    }
    if (m_pBodyFont == nullptr) {
        m_pBodyFont = StockControls::MakeDefaultFont(*this, kBodyPointSize, 0);
    }
}

void Dialog::Draw(Graphics& graphics) {
    EnsureFonts();
    const Insets& bg = m_BackgroundInsets;
    const Insets& content = m_ContentInsets;
    const int w = m_iWidth;
    const int h = m_iHeight;

    if (m_pComponentImage != nullptr) {
        graphics.DrawImageBoxRegion(
            Rect(bg.m_iLeft, bg.m_iTop, w - bg.m_iLeft - bg.m_iRight, h - bg.m_iTop - bg.m_iBottom),
            Rect(0, 0, m_pComponentImage->GetWidth(), m_pComponentImage->GetHeight()), m_pComponentImage);
    } else {
        graphics.mColor = GetColor(6);
        graphics.DrawRect(12, 12, w - 25, h - 25);
        graphics.mColor = GetColor(5);
        graphics.FillRect(13, 13, w - 26, h - 26);
        graphics.mColor = Color(0, 0, 0, 128);
        // The two shadow strips meet without overlapping: this one ends at h - 12, where the
        // bottom one starts. An overlap would show as a darker corner, since the colour is half
        // transparent. At w = 200 the fill covers x 13 to 186 and this strip 188 to 199, with the
        // outline's column between them.
        graphics.FillRect(w - 12, 24, 12, h - 36);
        graphics.FillRect(24, h - 12, w - 24, 12);
    }

    int y = content.m_iTop + bg.m_iTop;
    if (!m_sHeader.empty()) {
        graphics.mFont = m_pHeaderFont.get();
        graphics.mColor = GetColor(0);
        const int ascent = m_pHeaderFont->GetAscent();
        // Takes off the blank space above the letters, so that they, not the font's box, start at
        // y. With y 24, padding 3, ascent 14, height 18 and a space of 10, the baseline is 35 and
        // the next y is 49. That advance of 25 is what GetPreferredHeight adds for a header
        // followed by a body: 18 - 3 + 10.
        const int baseline = y - m_pHeaderFont->GetAscentPadding() + ascent;
        DrawCenteredLine(graphics, baseline, m_sHeader);
        y = baseline - ascent + m_pHeaderFont->GetHeight() + m_iSpaceAfterHeader;
    }
    if (!m_sBody.empty()) {
        graphics.mFont = m_pBodyFont.get();
        graphics.mColor = GetColor(1);
        // The text keeps 2 pixels free on both sides. GetPreferredHeight subtracts the same 4 from
        // the width; otherwise the lines would wrap differently from the measured ones.
        y += DrawWrappedText(graphics,
                             Rect(bg.m_iLeft + content.m_iLeft + 2, y,
                                  w - content.m_iLeft - content.m_iRight - bg.m_iLeft - bg.m_iRight - 4, 0),
                             m_sBody, m_pBodyFont->GetLineSpacing() + m_iLineSpacingOffset, m_iTextAlignment);
    }
    // In footer mode the text is already the label of the button, so it is not drawn a second
    // time.
    if (!m_sFooter.empty() && m_iButtonMode != kDialogButtonFooter) {
        y += m_pHeaderFont->GetLineSpacing() + 8;
        graphics.mFont = m_pHeaderFont.get();
        graphics.mColor = GetColor(2);
        DrawCenteredLine(graphics, y, m_sFooter);
    }
}

void Dialog::OrderChanged() {
    if (m_pManager == nullptr) {
        return;
    }
    for (DialogButton* button : {m_pFirstButton.get(), m_pSecondButton.get()}) {
        if (button != nullptr) {
            m_pManager->MoveInFrontOf(button, this);
        }
    }
}

void Dialog::SetColor(int index, const Color& color) {
    Widget::SetColor(index, color);
    if (index != 3 && index != 4) {
        return;
    }
    for (DialogButton* button : {m_pFirstButton.get(), m_pSecondButton.get()}) {
        if (button != nullptr) {
            button->SetColor(index - 3, color);
        }
    }
}

void Dialog::MouseDown(int x, int y, int, int clickCount) {
    // The second press of a double click does not start a new drag.
    if (clickCount != 1) {
        return;
    }
    RequestCursor(true);
    m_bDragging = true;
    m_iGrabX = x;
    m_iGrabY = y;
}

void Dialog::MouseUp(int, int, int, int) {
    if (m_bDragging) {
        RequestCursor(true);
        m_bDragging = false;
    }
}

// Works in manager coordinates, because x and y are relative to a dialog that moves under the
// mouse. With the dialog at 100, grabbed at 30 and the mouse now at 50, the mouse is at 150 and
// the dialog goes to 120.
void Dialog::MouseDrag(int x, int y) {
    if (!m_bDragging) {
        return;
    }
    const float mouseX = m_fX + static_cast<float>(x);
    const float mouseY = m_fY + static_cast<float>(y);
    int newX = static_cast<int>(mouseX - static_cast<float>(m_iGrabX));
    int newY = static_cast<int>(mouseY - static_cast<float>(m_iGrabY));
    if (m_pManager != nullptr) {
        // The outer max makes the left and top limits win when the dialog is larger than the
        // manager and both margins together.
        newX = std::max(-kDragMargin, std::min(newX, m_pManager->m_iWidth + kDragMargin - m_iWidth));
        newY = std::max(-kDragMargin, std::min(newY, m_pManager->m_iHeight + kDragMargin - m_iHeight));
    }
    // Takes the grab point again after the clamping. With the dialog at 0, grabbed at 30 and the
    // mouse at 10, the wanted position -20 becomes -8 and the grab point 18, so the dialog follows
    // at once when the mouse turns back. The clamp below keeps the grab point inside the dialog
    // when the mouse has left it.
    const int grabX = static_cast<int>(mouseX - static_cast<float>(newX));
    const int grabY = static_cast<int>(mouseY - static_cast<float>(newY));
    m_iGrabX = ClampBetween(grabX, kDragMargin, m_iWidth - kDragMargin - 1);
    m_iGrabY = ClampBetween(grabY, kDragMargin, m_iHeight - kDragMargin - 1);
    // The buttons are top-level widgets of their own: they move by the same step.
    const float stepX = static_cast<float>(newX) - m_fX;
    const float stepY = static_cast<float>(newY) - m_fY;
    // The steps are worked out before this call, while m_fX and m_fY still hold the old position.
    Move(static_cast<float>(newX), static_cast<float>(newY));
    for (DialogButton* button : {m_pFirstButton.get(), m_pSecondButton.get()}) {
        if (button != nullptr) {
            button->Move(button->m_fX + stepX, button->m_fY + stepY);
        }
    }
}

void Dialog::SetButtonFont(const Font* font) {
    for (DialogButton* button : {m_pFirstButton.get(), m_pSecondButton.get()}) {
        if (button != nullptr) {
            button->SetFont(font);
        }
    }
}

// The duplicate is made before the old font is released, so the dialog's own font may be passed
// in. After a null, EnsureFonts makes the default font again at the next draw or measurement.
void Dialog::SetHeaderFont(const Font* font) { m_pHeaderFont = font != nullptr ? font->Duplicate() : nullptr; }

void Dialog::SetBodyFont(const Font* font) { m_pBodyFont = font != nullptr ? font->Duplicate() : nullptr; }

// Adds up insets, header, body, footer and buttons; `textAbove` decides whether a gap is needed
// before the next piece. With content insets of 24, no background insets, no text and a 24-pixel
// button the result is 48 + 24 + 8 = 80.
int Dialog::GetPreferredHeight(int width) {
    EnsureFonts();
    const Insets& bg = m_BackgroundInsets;
    const Insets& content = m_ContentInsets;
    int height = content.m_iTop + content.m_iBottom + bg.m_iTop + bg.m_iBottom;
    bool textAbove = false;
    if (!m_sHeader.empty()) {
        height += m_pHeaderFont->GetHeight() - m_pHeaderFont->GetAscentPadding();
        textAbove = true;
    }
    if (!m_sBody.empty()) {
        if (textAbove) {
            height += m_iSpaceAfterHeader;
        }
        Graphics measure;
        measure.mFont = m_pBodyFont.get();
        height += GetWrappedTextHeight(measure,
                                       width - content.m_iLeft - content.m_iRight - bg.m_iLeft - bg.m_iRight - 4,
                                       m_sBody, m_pBodyFont->GetLineSpacing() + m_iLineSpacingOffset);
        textAbove = true;
    }
    if (!m_sFooter.empty() && m_iButtonMode != kDialogButtonFooter) {
        height += m_pHeaderFont->GetLineSpacing() + (textAbove ? 8 : 0);
        textAbove = true;
    }
    if (m_pFirstButton != nullptr) {
        height += m_iButtonHeight + (textAbove ? 16 : 8);
    }
    return height;
}

void Dialog::ResizeWithButtons(int x, int y, int width, int height) {
    // Has to come first, because the button positions below are built on m_fX and m_fY.
    Resize(static_cast<float>(x), static_cast<float>(y), width, height);
    const Insets& bg = m_BackgroundInsets;
    const Insets& content = m_ContentInsets;
    const float buttonX = static_cast<float>(bg.m_iLeft + content.m_iLeft) + m_fX;
    const float buttonY = m_fY + static_cast<float>(height - content.m_iBottom - bg.m_iBottom - m_iButtonHeight);
    const int inner = width - content.m_iLeft - content.m_iRight - bg.m_iLeft - bg.m_iRight;
    if (m_pFirstButton != nullptr && m_pSecondButton != nullptr) {
        // With a width of 300, side insets of 24 and a spacing of 8, `inner` is 252 and each
        // button gets (252 - 8) / 2 = 122 pixels. An odd remainder leaves one pixel free at the
        // right. The side padding applies to a pair of buttons; a single one fills `inner`.
        const int buttonWidth = (inner - 2 * m_iButtonSidePadding - m_iButtonSpacing) / 2;
        const float firstX = buttonX + static_cast<float>(m_iButtonSidePadding);
        m_pFirstButton->Resize(firstX, buttonY, buttonWidth, m_iButtonHeight);
        m_pSecondButton->Resize(firstX + static_cast<float>(buttonWidth + m_iButtonSpacing), buttonY, buttonWidth,
                                m_iButtonHeight);
    } else if (m_pFirstButton != nullptr) {
        m_pFirstButton->Resize(buttonX, buttonY, inner, m_iButtonHeight);
    }
}

bool Dialog::IsModal() { return m_bModal; }

// Without an application there is no loop to turn, and the current result is returned at once.
// Otherwise at least one iteration runs, even when a result is already stored. Members are read
// after each iteration, so the dialog has to stay alive until the loop has ended.
int Dialog::WaitForResult(bool remove) {
    GlimAppBase* app = StockControls::AppOf(*this);
    if (app != nullptr) {
        for (;;) {
            bool updated = false;
            if (!app->LoopIteration(&updated) || m_pManager == nullptr || m_iResult != kDialogNoResult) {
                break;
            }
        }
    }
    // Read before the removal: the application may delete the dialog.
    const int result = m_iResult;
    if (remove) {
        RemoveFromScreen();
    }
    return result;
}

void Dialog::RemoveFromScreen() {
    // A dialog the application shows is removed by it and deleted at the next
    // update; one shown by other means (or replaced under its id) only leaves
    // the tree, and its owner keeps it.
    GlimAppBase* app = StockControls::AppOf(*this);
    if (app != nullptr && app->GetDialog(m_iId) == this && app->RemoveDialogById(m_iId)) {
        return;
    }
    if (m_pParent != nullptr) {
        m_pParent->RemoveChild(this);
    }
}

void Dialog::ButtonDown(int id) {
    if ((id == kDialogFirstButtonId || id == kDialogSecondButtonId) && m_pDialogListener != nullptr) {
        m_pDialogListener->DialogButtonDown(m_iId, id);
    }
}

void Dialog::ButtonClicked(int id) {
    if (id != kDialogFirstButtonId && id != kDialogSecondButtonId) {
        return;
    }
    // Stored before the listener is told and also without a listener, since this is what ends
    // WaitForResult.
    m_iResult = id;
    if (m_pDialogListener != nullptr) {
        m_pDialogListener->DialogButtonClicked(m_iId, id);
    }
}

}  // namespace Glim
