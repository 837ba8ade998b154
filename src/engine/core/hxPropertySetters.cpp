/*
 * Four typed setters that follow the same steps: parse the text, mark the widget for redrawing if
 * the value differs, report the change in editor mode, and return the value. Report turns a change
 * into one message and sends it through the hub. The caller must store the returned value itself.
 */
#include "engine/core/hxPropertySetters.h"

#include "engine/core/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxMessageHub.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Widget.h"

namespace {

// A value that changes may change the widget's look: it is drawn again
// where it was and where it goes (the mark comes before the class stores
// the value).
void MarkChanged(hxWidget& widget)
{
    if (Glim::Widget* glim = widget.GetGlimWidget())
        glim->MarkDirty();
}

void Report(hxWidget& widget, int kind, int index, std::string oldText, std::string newText, int flags)
{
    // Kept in a local so that the pointer in the message stays valid through the whole send, in
    // which receivers may rename or delete widgets.
    std::string name = widget.GetName();
    hxMsgPropertyChanged message;
    message.type = kind;
    message.widgetName = name.c_str();
    const hxPropertyTable* table = widget.GetPropertyTable();
    message.propertyName = index >= 0 && index < table->GetCount() ? table->GetRows()[index].name : "";
    message.oldText = std::move(oldText);
    message.newText = std::move(newText);
    // Bit 4 is added to the caller's flags, so a forced report (1) on a selected widget goes out
    // as 5.
    message.flags = widget.IsEditorSelected() ? (flags | 4) : flags;
    hxSendMessage(&message, hxDeliverEveryone, nullptr);
}

} // namespace

std::string hxAssignStringProperty(hxWidget& widget, int index, const char* text, const std::string& current,
                                   int flags)
{
    // A null text counts as empty, since a std::string cannot be built from null.
    std::string value = text != nullptr ? text : "";
    if (value != current)
        MarkChanged(widget);
    if (hxIsEditorMode() && (value != current || (flags & 1) != 0))
        Report(widget, hxPropertyType_String, index, current, value, flags);
    return value;
}

int hxParseIntProperty(hxWidget& widget, int index, const char* text, int current, int flags)
{
    int value = hxParseInt(text);
    if (value != current)
        MarkChanged(widget);
    // With current 5, the text "7" marks the widget, reports and returns 7. The text "5" does
    // neither unless bit 0 of flags is set; then 5 to 5 is reported without a redraw.
    if (hxIsEditorMode() && (value != current || (flags & 1) != 0))
        Report(widget, hxPropertyType_Integer, index, hxFormatInt(current), hxFormatInt(value), flags);
    return value;
}

uint32_t hxParseColorProperty(hxWidget& widget, int index, const char* text, uint32_t current, int flags)
{
    uint32_t value = hxParseColor(text);
    if (value != current)
        MarkChanged(widget);
    if (hxIsEditorMode() && (value != current || (flags & 1) != 0))
        Report(widget, hxPropertyType_Color, index, hxFormatColor(current), hxFormatColor(value), flags);
    return value;
}

float hxParseFloatProperty(hxWidget& widget, int index, const char* text, float current, int flags)
{
    float value = hxParseFloat(text);
    // The comparison is exact, so even the smallest difference between the floats counts as a
    // change.
    if (value != current)
        MarkChanged(widget);
    if (hxIsEditorMode() && (value != current || (flags & 1) != 0))
        Report(widget, hxPropertyType_Float, index, hxFormatFloat5(current), hxFormatFloat5(value), flags);
    return value;
}
