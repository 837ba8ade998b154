#pragma once

// A value from 0 to 1 shown as a thumb on a three-part track (start cap,
// middle, end cap), horizontal or vertical. The thumb is dragged, or the
// track clicked to jump there; the listener hears the value while dragging
// and once more, with the end of the drag, on every release.
//
// A slider whose track is no longer than its thumb has no room to move the
// thumb: a drag keeps the value.
//
// Ownership: images and the listener are borrowed; the listener may be null.
// Thread: main thread only.

#include "framework/widgets/Widget.h"
#include "graphics/Rect.h"

namespace Glim {

class Image;
class SliderListener;

class Slider : public Widget {
public:
    explicit Slider(SliderListener* listener);

    // Overrides, in slot order.
    void Draw(Graphics& graphics) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    // Forwards to MouseDownCode with the click count.
    void MouseDown(int x, int y, int button, int clickCount) override;
    // A press on the thumb starts a drag; elsewhere on the track the value
    // jumps there without a listener call.
    void MouseDownCode(int x, int y, int clickCode) override;
    // The release is handled in MouseUpAt.
    void MouseUp(int x, int y, int button, int clickCount) override;
    // Ends a drag and reports the value and the drag end, on every release.
    void MouseUpAt(int x, int y) override;
    void MouseDrag(int x, int y) override;

    // New operations, in slot order.

    // Clamps to 0 to 1; the listener is not told.
    virtual void SetValue(double value);
    virtual bool QueryFlag();

    // The thumb's top-left corner in the slider's coordinates.
    Point GetThumbPosition() const;

    // Fields, after the widget's.
    SliderListener* m_pListener;
    double m_dValue = 0;
    int m_iId = 1;
    Image* m_pTrackImage = nullptr;  // three equal cels side by side (horizontal) or stacked
    Image* m_pThumbImage = nullptr;  // without it presses and drags do nothing
    bool m_bDragging = false;
    int m_iGrabX = 0;  // where the thumb was grabbed, relative to the thumb
    int m_iGrabY = 0;
    bool m_bHorizontal = true;
};

}  // namespace Glim
