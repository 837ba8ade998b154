#pragma once

// The hub every engine message goes through, in every mode. A message is
// handed in a fixed order to the layout manager, the editor's callback, the
// animation manager and then the registered widgets in name order; the first
// non-zero answer ends the delivery and is the result. Main thread only; the
// editor calls back on the same thread.

struct hxEditorMessage;

// Which widgets receive a message (a bit mask).
inline constexpr int hxDeliverSelected = 1;    // widgets selected in the editor
inline constexpr int hxDeliverAllWidgets = 2;  // every widget
inline constexpr int hxDeliverNamed = 4;       // the widget named by widgetName
// The engine's own notifications reach every receiver.
inline constexpr int hxDeliverEveryone = -1;

// The signature of the hub and of the editor's callback.
using hxMessageCallback = int (*)(hxEditorMessage* message, int flags, const char* widgetName);

// Answers: 0 not handled (or let the others see it), 1 and 2 success and
// failure of the save and load codes. A widget may delete any widget, itself
// included, while it handles a message: the walk goes on at the first name
// above the one it was at.
int hxSendMessage(hxEditorMessage* message, int flags, const char* widgetName);
