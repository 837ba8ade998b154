#pragma once

// The stock dialog: a box with a header line, word-wrapped body text, an
// optional footer line and none, one or two DialogButtons (ids 1000 and
// 1001), dragged around by the mouse and kept on screen. Its buttons report
// to the dialog, which reports to its DialogListener (the application by
// default).
//
// The buttons are not children of the dialog: while the dialog is in the
// tree they are top-level widgets of the manager kept just in front of it,
// placed in manager coordinates by ResizeWithButtons.
//
// Ownership: the dialog owns its buttons and fonts; images and the listener
// are borrowed. Thread: main thread only; WaitForResult runs nested loop
// iterations on the calling thread.

#include <memory>
#include <string>

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Listeners.h"
#include "framework/widgets/Widget.h"

namespace Glim {

class DialogListener;
class Font;
class Image;

// The result of a dialog whose buttons were not clicked yet.
inline constexpr int kDialogNoResult = 2147483647;

inline constexpr int kDialogFirstButtonId = 1000;
inline constexpr int kDialogSecondButtonId = 1001;

// Button modes: the buttons a dialog gets and their labels.
inline constexpr int kDialogButtonsYesNo = 1;
inline constexpr int kDialogButtonsOkCancel = 2;
inline constexpr int kDialogButtonFooter = 3;  // one button labelled with the footer

class Dialog : public Widget, public ButtonListener {
public:
    // See-through, translucent, overlay priority 1; colours 0 header, 1 body,
    // 2 footer, 3 button label, 4 button label under the mouse, 5 background,
    // 6 outline. Any button mode other than 1 to 3 gives no buttons.
    Dialog(int id, bool modal, std::string header, std::string body, std::string footer, int buttonMode);
    // Unlinks the buttons when they are still in a tree, then deletes them.
    ~Dialog() override;

    // Overrides, in slot order.
    // Adds both buttons to the manager.
    void AttachManager(WidgetManager* manager) override;
    // Removes both buttons from the manager.
    void DetachManager(WidgetManager* manager) override;
    void Draw(Graphics& graphics) override;
    // Keeps the buttons just in front of the dialog.
    void OrderChanged() override;
    // Colours 3 and 4 also become the buttons' label colours 0 and 1.
    void SetColor(int index, const Color& color) override;
    // A single press (any button) starts a drag.
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    // Follows the mouse, keeping at most 8 pixels beyond the manager's
    // edges; the buttons move with the dialog.
    void MouseDrag(int x, int y) override;

    // New operations, in slot order.

    // Each takes a duplicate; the caller keeps its font.
    virtual void SetButtonFont(const Font* font);
    virtual void SetHeaderFont(const Font* font);
    virtual void SetBodyFont(const Font* font);
    // The height the dialog needs at `width`.
    virtual int GetPreferredHeight(int width);
    // Resize, then the buttons along the bottom edge, in manager coordinates.
    virtual void ResizeWithButtons(int x, int y, int width, int height);
    virtual bool IsModal();
    // Turns the application's loop until a button is clicked, the dialog
    // leaves the tree or the loop breaks; with `remove` the dialog then
    // leaves the screen. Returns the result (kDialogNoResult when none).
    virtual int WaitForResult(bool remove);

    // Button listener: reports buttons 1000 and 1001 to the dialog listener.
    void ButtonDown(int id) override;
    void ButtonClicked(int id) override;

    // Fields, after the widget's and the button listener's.
    DialogListener* m_pDialogListener;
    Image* m_pComponentImage = nullptr;  // 3 x 3 box behind the dialog instead of the drawn box
    std::unique_ptr<DialogButton> m_pFirstButton;   // id 1000
    std::unique_ptr<DialogButton> m_pSecondButton;  // id 1001
    std::string m_sHeader;
    std::string m_sFooter;
    std::string m_sBody;
    int m_iButtonMode;
    std::unique_ptr<Font> m_pHeaderFont;  // made on demand
    std::unique_ptr<Font> m_pBodyFont;    // made on demand
    int m_iTextAlignment = 0;
    int m_iLineSpacingOffset = 0;
    int m_iButtonHeight = 24;
    Insets m_BackgroundInsets;                 // the background box within the widget
    Insets m_ContentInsets{24, 24, 24, 24};    // the content within the background
    int m_iSpaceAfterHeader = 10;
    bool m_bDragging = false;
    int m_iGrabX = 0;
    int m_iGrabY = 0;
    int m_iId;
    bool m_bModal;
    int m_iResult = kDialogNoResult;
    int m_iButtonSpacing = 8;
    int m_iButtonSidePadding = 0;

private:
    void EnsureFonts();
    // Takes the dialog off the screen after WaitForResult.
    void RemoveFromScreen();
};

}  // namespace Glim
