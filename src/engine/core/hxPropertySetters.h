#pragma once

// The typed setters every widget class sets its values through. Each parses
// the text (strings are taken as they stand), and in editor mode, when the
// value changes or flag bit 0 is set, reports the change with message 15 to
// every receiver, adding flag 4 when the widget is selected. A setter does
// not store the value: the class stores the returned value after the call,
// so a receiver of the report still sees the old value in the widget.
// Main thread.

#include <cstdint>
#include <string>

class hxWidget;

std::string hxAssignStringProperty(hxWidget& widget, int index, const char* text, const std::string& current,
                                   int flags);
int hxParseIntProperty(hxWidget& widget, int index, const char* text, int current, int flags);
// Colours are packed AARRGGBB.
uint32_t hxParseColorProperty(hxWidget& widget, int index, const char* text, uint32_t current, int flags);
float hxParseFloatProperty(hxWidget& widget, int index, const char* text, float current, int flags);
