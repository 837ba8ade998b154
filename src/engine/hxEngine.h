#pragma once

// Start and end of the engine library, its singletons and the small hook
// interfaces through which it calls up into the game and across to parts
// that register themselves later. Main thread.

#include <string>
#include <vector>

struct hxEditorMessage;

namespace Glim {
class GlimAppBase;
}

// What the engine calls of the game. With none registered, the calls are
// skipped.
class hxGameHooks {
public:
    virtual ~hxGameHooks() = default;
    // Called by hxLayoutManager::UnloadAll outside editor mode, in this
    // order, once the scene's widgets are gone.
    virtual void HintLeaveSkipMode() = 0;
    virtual void InventoryLayoutsCleared() = 0;
    virtual void InGameMenuLayoutsCleared() = 0;
    // The current game state (an int of the game's state table).
    virtual int GetGameState() = 0;
    // Called on the image cache's folder-watch thread when "loc.xml" or
    // "loc_eng.ini" in the program folder changed: set an atomic flag that
    // the next frame's update checks, nothing more.
    virtual void MarkLocXmlChanged() {}
    virtual void MarkLocIniChanged() {}
};

// One point of a widget's motion path, in its parent's coordinates.
struct hxMotionPoint {
    float x = 0;
    float y = 0;
    bool isKey = false;   // a key frame lies here
    bool isHold = false;  // the key holds its value
};

// What the hub, the layout manager and the widgets call of the animation
// manager.
class hxAnimationHooks {
public:
    virtual ~hxAnimationHooks() = default;
    // Third receiver of every hub message; non-zero ends the delivery.
    virtual int HandleEditorMessage(hxEditorMessage* message, int flags, const char* widgetName) = 0;
    // Deletes every animation container (end of hxLayoutManager::UnloadAll).
    virtual void ClearAll() = 0;
    // Whether the editor asked to see motion paths (editor message 34).
    virtual bool IsMotionPathShown() { return false; }
    // The edited animation's path of the widget; empty when it has none.
    virtual std::vector<hxMotionPoint> GetMotionPath(const std::string& /*widgetName*/) { return {}; }
};

// Borrowed; the registrant unregisters (null) before it dies. The game hooks
// are also read by the folder-watch thread, which hxShutdownEngine stops.
void hxSetGameHooks(hxGameHooks* hooks);
hxGameHooks* hxGetGameHooks();
void hxSetAnimationHooks(hxAnimationHooks* hooks);
hxAnimationHooks* hxGetAnimationHooks();

// Registers the widget classes and makes the engine singletons, once, after
// the application object has been set up and its window created. `app` is
// borrowed and must outlive hxShutdownEngine.
void hxInitEngine(Glim::GlimAppBase* app, bool editorMode);
// Destroys the singletons in the reverse order of their making; the image
// cache's watch thread is stopped and joined. The engine's widgets go to the
// application's deferred deletion.
void hxShutdownEngine();

// Set by the main menu while its preload thread reads through the file
// store, cleared once that thread is joined. Store calls that change the
// table (RegisterFile: the image cache's and the localisation's reloads)
// wait while it is set, as the store requires. Any thread may read it.
void hxSetStorePreloadRunning(bool running);
bool hxIsStorePreloadRunning();

// The layout manager's editor-mode flag; false before hxInitEngine.
bool hxIsEditorMode();
