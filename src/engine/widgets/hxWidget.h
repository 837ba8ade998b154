#pragma once

// The interface of every engine widget: a framework widget whose whole state
// is read and written as named, typed text properties. A widget object is a
// Glim::Widget (or a stock control) and an hxWidget at once; the adapter over
// the framework classes implements most of this, each widget class its two
// by-index property operations.
//
// The by-name and typed operations are defined here once, on the class's
// property table and the two by-index operations; an unknown name does
// nothing (get: the text stays as it was, the numbers read 0).
//
// Ownership: the layout manager owns registered widgets. Thread: main thread.

#include <string>

class hxPropertyTable;
struct hxEditorMessage;

namespace Glim {
class Widget;
}

class hxWidget {
public:
    virtual ~hxWidget() = default;

    int GetPropertyCount();
    // Row `index` of the table; "" outside 0 to count - 1.
    const char* GetPropertyName(int index);
    // Writes the text of property `index`; an index the class does not know
    // leaves `text` untouched.
    virtual void GetPropertyAt(int index, std::string& text) = 0;
    virtual void GetProperty(const char* name, std::string& text);
    // Parses `text` into property `index` and applies its effect; an unknown
    // index does nothing. Flags: 1 report even when unchanged, 2 exact key
    // frame, 4 added by reports for a selected widget, 8 apply side effects,
    // 16 key holds its value.
    virtual void SetPropertyAt(int index, const char* text, int flags) = 0;
    virtual void SetProperty(const char* name, const char* text, int flags);
    virtual int GetInt(const char* name);
    // atoi of the property's text (decimal, saturating).
    virtual int GetIntAt(int index);
    virtual float GetFloat(const char* name);
    virtual float GetFloatAt(int index);
    virtual void SetIntAt(int index, int value, int flags);
    virtual void SetInt(const char* name, int value, int flags);
    // The text as a default-formatted stream writes the float.
    virtual void SetFloatAt(int index, float value, int flags);
    virtual void SetFloat(const char* name, float value, int flags);

    virtual float GetLeft() = 0;
    virtual float GetTop() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Top + Height and Left + Width, truncated toward zero.
    virtual int GetBottom();
    virtual int GetRight();
    virtual float GetLayerOffsetX() = 0;
    virtual float GetLayerOffsetY() = 0;
    virtual void SetLeft(float left) = 0;
    virtual void SetTop(float top) = 0;
    // 0 off, 1 on, 2 toggle.
    virtual void SetEditorSelection(int mode) = 0;
    // Non-zero ends the hub's delivery.
    virtual int HandleEditorCommand(hxEditorMessage* message, int flags, const char* name) = 0;
    virtual const char* GetClassName() = 0;
    // The registered name; the same operation serves Glim::Widget::GetName.
    virtual std::string GetName() = 0;
    virtual hxWidget* GetParent() = 0;
    virtual Glim::Widget* GetGlimWidget() = 0;
    virtual void ApplyPosition() = 0;
    virtual int GetRawDataCount() { return 0; }
    virtual std::string GetRawData(int /*index*/) { return std::string(); }
    virtual void SetRawData(int /*index*/, std::string /*text*/) {}
    virtual void RefreshVideoTexture() {}
    virtual void RefreshTexture() {}
    virtual void GetDrawPosition(float* x, float* y, float* scale) = 0;

    // What the layout manager and the hub need besides the above.

    // The class's table; never null.
    virtual const hxPropertyTable* GetPropertyTable() = 0;
    // The widget keeps its own copy of its name; the layout manager sets it
    // when it renames the widget.
    virtual void SetName(const std::string& name) = 0;
    // The layout manager clears the parent when the parent is deleted first.
    virtual void SetParent(hxWidget* parent) = 0;
    virtual bool IsEditorSelected() = 0;
    // Editor-hidden and editor-frozen flags (layout attributes "editorHidden"
    // and "editorFrozen"); a class without editor state keeps none.
    virtual void SetEditorHidden(bool /*hidden*/) {}
    virtual void SetEditorFrozen(bool /*frozen*/) {}
    virtual bool IsEditorHidden() { return false; }
    virtual bool IsEditorFrozen() { return false; }
};
