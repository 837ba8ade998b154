#pragma once

// The single owner of every animation container. Game code asks for an
// animation by its file name whenever it plays it: the first request loads
// the file, later ones get the same container. Containers built in code are
// registered under names of their makers' choice. The manager advances every
// registered container once per frame and unloads them in bulk when screens
// change.
//
// Names are compared by the caches' one rule for file names
// (Glim::GroupFileStore::NameKeyLess): a file asked for under another
// spelling (letter case, separators) is the same container, which keeps the
// name it was first asked for by. Names built in code follow the same rule.
//
// The tick walks a snapshot of the registry; every operation that deletes a
// container nulls its slot there, so a finish callback may play, stop,
// create or unload any container, call StopAll, or reach ClearAll through
// the layout manager's UnloadAll.
//
// Ownership: the manager owns every container it made. Thread: main thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "engine/hxEngine.h"
#include "storage/GroupFileStore.h"

class hxAnimationContainer;

class hxAnimationManager final : public hxAnimationHooks {
public:
    using Registry = std::map<std::string, std::unique_ptr<hxAnimationContainer>, Glim::GroupFileStore::NameKeyLess>;

    hxAnimationManager();
    ~hxAnimationManager() override;
    hxAnimationManager(const hxAnimationManager&) = delete;
    hxAnimationManager& operator=(const hxAnimationManager&) = delete;

    // The registered container of that name, else a new one loaded from the
    // file of that name and registered. Null, with nothing registered and
    // the miss logged, when the file is missing or malformed; a later call
    // tries the file again.
    hxAnimationContainer* GetAnimation(const char* name);
    // The registered container of that name, or null; never loads a file.
    hxAnimationContainer* Find(const char* name) const;
    // An empty container registered under `name`. A taken name keeps its
    // entry: the new container is then never advanced, but the manager
    // still owns it (freed by Unload of it and by ClearAll) and traces a
    // warning.
    hxAnimationContainer* CreateAnimation(const char* name);
    // Advances every registered container once, on the game time.
    // Containers created during the tick first move on the next one. A tick
    // started from inside a tick does nothing.
    void Update();
    // Deletes the container; a pointer the manager does not own does nothing.
    void Unload(hxAnimationContainer* container);
    // Deletes the registered container of that name, and makes the next
    // request of the name read the file again.
    void UnloadByName(const char* name);
    // A new editor container; deletes every registered container whose name
    // does not hold "mainmenu" in any letter case.
    void UnloadAllButMainMenu();
    // Stops every registered container (no callback runs); deletes those
    // made in code, keeps the loaded ones.
    void StopAll();
    // Deletes every container the manager holds (the editor's aside).
    void ClearAll() override;

    // The editor's part of the hub (hxAnimationEditing.cpp): codes 16, 33
    // and 34 set the manager's editor state and answer 0; 22 and 23 save and
    // load the edited animation and answer 1 (done) or 2 (failed, or a path
    // that is no store name); every other code goes to the edited
    // container, which answers 0.
    int HandleEditorMessage(hxEditorMessage* message, int flags, const char* widgetName) override;
    bool IsMotionPathShown() override { return showMotionPath; }
    // The edited animation's path of the widget within the frame selection.
    std::vector<hxMotionPoint> GetMotionPath(const std::string& widgetName) override;

    hxAnimationContainer* GetEditorContainer() const { return editorContainer.get(); }
    const Registry& GetRegistry() const { return registry; }

    // Fields, in the order of the data model.
    Registry registry;
    std::unique_ptr<hxAnimationContainer> editorContainer;
    std::vector<hxAnimationContainer*> tickSnapshot;
    bool recordKeys = false;
    bool showMotionPath = true;
    int selectionStart = 0;
    int selectionEnd = 1000;

private:
    // Erases the entry and deletes its container after nulling its slot.
    void Erase(Registry::iterator entry);
    void ForgetInTick(const hxAnimationContainer* container);

    // A new empty edited animation. The old one lives on until the
    // outermost editor message is handled: the editor may ask for a new one
    // from inside a notification the old one sends.
    void ReplaceEditorContainer();

    // Containers made under a taken name: never ticked, still owned.
    std::vector<std::unique_ptr<hxAnimationContainer>> m_Unregistered;
    bool m_bTicking = false;
    int m_iEditorDepth = 0;
    std::vector<std::unique_ptr<hxAnimationContainer>> m_RetiredEditors;
};

// Made by hxInitEngine, destroyed by hxShutdownEngine.
extern hxAnimationManager* g_pAnimationManager;

// Plays the animation `name` from its start. When the file is missing (a
// normal state of partial data) the finish functor runs at once with an
// event that names no container, and is deleted. Returns the container, or
// null when it is missing.
hxAnimationContainer* hxPlayAnimation(const char* name, std::unique_ptr<ThxFunctorBase> onFinish = nullptr,
                                      bool loop = false);

// The animation `name` is loaded and playing; asking never loads it.
bool hxIsAnimationPlaying(const char* name);
