#pragma once

// Reports changes of the files below a folder while the program runs. The
// real watcher uses inotify: one watch per folder of the tree, a watch added
// for every folder created or moved in later (the files it already holds are
// reported as new), and a thread that waits on the inotify descriptor and a
// wake descriptor. Files created, deleted, moved and written are reported;
// a move onto a name counts as a change of that name, since our writers save
// by renaming a finished temporary file over the old one. Folders themselves
// are not reported.
//
// Names are relative to the watched folder, upper case (ASCII letters), with
// '\' between folders: the form the file store keeps.
//
// When the kernel's event queue overflows, changes were lost: the watcher
// reports one overflow (everything may have changed) and walks the tree again
// to watch folders it missed. When the system runs out of watches, a trace
// line says so once and the watches made so far stay. An end signal
// (ProcessEnd.h) stops a walk of the tree the same way: the program is
// ending.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

struct FolderChange {
    // Empty for an overflow.
    std::string name;
    // The kernel dropped events: every file may have changed.
    bool overflow = false;
};

class FolderWatcher {
public:
    // Called on the watch thread, one change at a time. It must only hand
    // the news on (queue the name under a lock, set an atomic flag) and must
    // not call Stop.
    using ChangeCallback = std::function<void(const FolderChange& change)>;

    virtual ~FolderWatcher() = default;

    // Starts watching and the thread. False (no thread) when the folder
    // cannot be watched at all, or when already started.
    [[nodiscard]] virtual bool Start(ChangeCallback callback) = 0;
    // Wakes the thread and joins it; no callback runs once it returns. Safe
    // to call more than once and without a Start. Not from the callback.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

// An inotify watcher of `folder` (a Linux path; a final '/' or '\' is
// ignored). Start fails when the folder is empty, missing or not a folder.
std::unique_ptr<FolderWatcher> CreateFolderWatcher(std::string_view folder);

// Test backend: no thread; Post hands a change to the callback on the
// calling thread, as the watch thread would, while started.
class FakeFolderWatcher final : public FolderWatcher {
public:
    bool Start(ChangeCallback callback) override;
    void Stop() override;
    bool IsRunning() const override { return m_running; }

    // True when a started watcher passed the change on.
    bool Post(const FolderChange& change);
    bool PostName(std::string_view name) { return Post(FolderChange { std::string(name), false }); }
    bool PostOverflow() { return Post(FolderChange { std::string(), true }); }

    int StopCount() const { return m_stopCount; }

private:
    ChangeCallback m_callback;
    bool m_running = false;
    int m_stopCount = 0;
};

} // namespace Platform
