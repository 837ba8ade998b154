#pragma once

// A check box: every press (any button, any click count) toggles the checked
// state and tells the listener. Drawn from two images, from two cels of one
// sheet, or as a frame with a cross when no image is set.
//
// Ownership: images and the listener are borrowed; the listener may be null.
// Thread: main thread only.

#include "framework/widgets/Widget.h"
#include "graphics/Rect.h"

namespace Glim {

class CheckboxListener;
class Image;

class Checkbox : public Widget {
public:
    // Shows the finger.
    explicit Checkbox(CheckboxListener* listener);

    // Overrides, in slot order.
    void Draw(Graphics& graphics) override;
    void MouseDown(int x, int y, int button, int clickCount) override;

    // New operations, in slot order.

    // Tells the listener only when `notify` is set.
    virtual void SetChecked(bool checked, bool notify);
    virtual bool IsChecked();

    // Fields, after the widget's.
    CheckboxListener* m_pListener;
    int m_iId = 1;
    bool m_bChecked = false;
    Image* m_pUncheckedImage = nullptr;  // also the sheet the cels cut from
    Image* m_pCheckedImage = nullptr;
    Rect m_CheckedCel;    // the cels are used when the checked cel's width is not 0
    Rect m_UncheckedCel;
    Color m_FrameColor{255, 255, 255, 255};
    Color m_FillColor{80, 80, 80, 255};
    Color m_CheckColor{255, 255, 0, 255};
};

}  // namespace Glim
