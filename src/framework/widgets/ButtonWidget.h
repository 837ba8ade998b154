#pragma once

// The push button: a label over either a drawn bevel or images for the
// normal, hover, pressed and disabled looks, with an optional hover
// cross-fade. Presses, clicks, holding and hovering go to a ButtonListener
// under the button's id.
//
// DialogButton is the button of the stock dialogs: it stretches a component
// image as a 3 x 3 box over any size and shifts its face while pressed.
//
// Ownership: the button owns its font; images and the listener are borrowed
// and must outlive the button (or be cleared first). A button without a
// listener works and reports nothing.
//
// Thread: main thread only.

#include <memory>
#include <string>

#include "framework/widgets/Widget.h"
#include "graphics/Rect.h"

namespace Glim {

class ButtonListener;
class Font;
class Image;

class ButtonWidget : public Widget {
public:
    // Translucent; colours 0 label, 1 label under the mouse, 2 dark bevel,
    // 3 light bevel, 4 shade, 5 face.
    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    // Overrides, in slot order.
    void Update() override;
    void Draw(Graphics& graphics) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    // New operations, in slot order.

    // With a set cel (width not 0) that cel of the button image, whatever
    // image is given; else the whole given image. Nothing for a null image.
    virtual void DrawImagePart(Graphics& graphics, Image* image, const Rect& cel, int x, int y);
    // Keeps a duplicate; the caller keeps its font. Null drops the font (the
    // next draw makes the default one again).
    virtual void SetFont(const Font* font);
    // Down, under the mouse and enabled.
    virtual bool IsPressed();

    // Fields, after the widget's.
    int m_iId;
    std::string m_sLabel;
    int m_iLabelJustification = 0;  // 0 centred, 1 right-aligned, other left
    std::unique_ptr<Font> m_pFont;  // made on the first draw of a label when null
    Image* m_pButtonImage = nullptr;  // the normal look and the sheet the cels cut from
    Image* m_pHoverImage = nullptr;
    Image* m_pPressedImage = nullptr;
    Image* m_pDisabledImage = nullptr;
    Rect m_NormalCel;    // cels of the button image; set when the width is not 0
    Rect m_HoverCel;
    Rect m_PressedCel;
    Rect m_DisabledCel;
    bool m_bInverted = false;  // shows the pressed look at rest and the released look when pressed
    bool m_bNoDraw = false;
    bool m_bNoFrame = false;   // the drawn button draws only its label
    ButtonListener* m_pListener;
    double m_dHoverAlpha = 0;         // 0 to 1, strength of the hover look over the normal one
    double m_dHoverFadeOutStep = 0;   // per update while the mouse is away; 0 drops at once
    double m_dHoverFadeInStep = 0;    // per update while the mouse is over; 0 no fade-in

protected:
    bool HasHoverLook() const { return m_pHoverImage != nullptr || m_HoverCel.mWidth != 0; }
    bool HasNormalLook() const { return m_pButtonImage != nullptr || m_NormalCel.mWidth != 0; }
    // Makes the default system font of `pointSize` when there is none and
    // the label is not empty.
    void EnsureFont(int pointSize, int charSet);
};

class DialogButton : public ButtonWidget {
public:
    // Shows the finger; white labels.
    DialogButton(int id, ButtonListener* listener);

    void Draw(Graphics& graphics) override;

    // Fields, after the button's.
    Image* m_pComponentImage = nullptr;  // null: drawn as a ButtonWidget
    int m_iPressedShiftX = 1;
    int m_iPressedShiftY = 1;
    int m_iLabelOffsetX = 0;
    int m_iLabelOffsetY = 0;
};

}  // namespace Glim
