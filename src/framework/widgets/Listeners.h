#pragma once

// The interfaces through which the stock controls report their events. Each
// report carries the control's integer id, so one listener can serve many
// controls. Every operation has an empty default unless noted, so a listener
// overrides only what it needs.
//
// Ownership: a control borrows its listener; the listener outlives the
// control or is cleared first. Main thread only.

#include <string>

namespace Glim {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;

    // A mouse button (any) went down on the button. The default forwards to
    // ButtonDown.
    virtual void ButtonDownCount(int id, int clickCount);
    virtual void ButtonDown(int /*id*/) {}
    // A mouse button was released over the button while the application had
    // input focus.
    virtual void ButtonClicked(int /*id*/) {}
    // Every update tick while the button is held with the mouse over it.
    virtual void ButtonHeld(int /*id*/) {}
    virtual void ButtonHoverEnter(int /*id*/) {}
    virtual void ButtonHoverLeave(int /*id*/) {}
    // (x, y) relative to the button.
    virtual void ButtonHoverMove(int /*id*/, int /*x*/, int /*y*/) {}
};

inline void ButtonListener::ButtonDownCount(int id, int) { ButtonDown(id); }

// Reports of a stock dialog's buttons: buttonId is 1000 or 1001.
class DialogListener {
public:
    virtual ~DialogListener() = default;

    virtual void DialogButtonDown(int /*dialogId*/, int /*buttonId*/) {}
    virtual void DialogButtonClicked(int /*dialogId*/, int /*buttonId*/) {}
};

class ScrollListener {
public:
    virtual ~ScrollListener() = default;

    // `position` is in rows (may be fractional).
    virtual void ScrollPositionChanged(int /*id*/, double /*position*/) {}
};

class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;

    virtual void CheckboxToggled(int /*id*/, bool /*checked*/) {}
};

class SliderListener {
public:
    virtual ~SliderListener() = default;

    // `value` is within 0 to 1.
    virtual void SliderValueChanged(int /*id*/, double /*value*/) {}
    virtual void SliderDragStarted(int /*id*/) {}
    virtual void SliderDragEnded(int /*id*/) {}
};

// The Accepts operations are vetoes: false undoes what the edit widget was
// about to do, silently.
class EditListener {
public:
    virtual ~EditListener() = default;

    // Enter was pressed; `text` is the whole text.
    virtual void EditTextEntered(int /*id*/, const std::string& /*text*/) {}
    virtual bool AcceptsKey(int /*id*/, int /*keyCode*/) { return true; }
    virtual bool AcceptsChar(int /*id*/, char /*character*/) { return true; }
    // Asked after every handled key with the resulting text; false restores
    // the text, caret and selection of before the key.
    virtual bool AcceptsText(int /*id*/, const std::string& /*text*/) { return true; }
    // The field was pressed.
    virtual void EditMouseDown() {}
};

// Reports of a list widget: rows are indices into the list's lines.
class ListListener {
public:
    virtual ~ListListener() = default;

    virtual void ListRowClicked(int /*listId*/, int /*row*/, int /*clickCount*/) {}
    // The list left the widget tree.
    virtual void ListRemoved(int /*listId*/) {}
    // -1 stands for no row.
    virtual void ListHoverChanged(int /*listId*/, int /*oldRow*/, int /*newRow*/) {}
};

}  // namespace Glim
