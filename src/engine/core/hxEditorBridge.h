#pragma once

// The bridge to the outside visual editor. With "-editor" the engine loads
// "editor.so" from the program folder and hands its entry "StartEditor" the
// main window, the hub and the slot for the editor's message callback; from
// then on the two talk only through the hub. The editor is trusted to speak
// the protocol, but its messages are checked cheaply so that a bad one cannot
// crash the game: names must fit their 260-byte fields, widgets named must
// exist (or, for a new name, be free), and file paths must be store names
// below the program folder (else the answer is 2). Main thread.

#include <string>
#include <string_view>

#include "engine/core/hxMessageHub.h"

namespace Glim {
class GlimAppBase;
}

// The module's entry: window, the hub, and where it stores its callback.
using hxStartEditorFunction = void(void* window, hxMessageCallback send, hxMessageCallback* callbackSlot);

// Loads the editor module of the program folder into the layout manager.
// Without the module or its entry: one trace line, editor mode stays on and
// no callback is set.
void hxLoadEditor(Glim::GlimAppBase* app);
// Whether the program folder holds an editor module that can be started.
bool hxHasEditorModule();
// The same from the module at `absolutePath`.
void hxLoadEditorFrom(Glim::GlimAppBase* app, const std::string& absolutePath);

// Whether a name from an editor message fits a 260-byte field with its
// terminator and holds no zero byte.
bool hxIsEditorName(std::string_view name);
// Whether `path` is a store name below the program folder: an editor name,
// not empty, relative, without a drive or "." and ".." components.
bool hxIsEditorStorePath(std::string_view path);
