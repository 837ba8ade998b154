#include "platform/files/FolderWatcher.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/files/FileSystem.h"
#include "platform/system/ProcessEnd.h"
#include "platform/system/Trace.h"

namespace Platform {

namespace {

// IN_ONLYDIR with IN_DONT_FOLLOW refuses a name that is a file or link by the time its watch is
// added. IN_MODIFY reports a file while it is still being written, so one save can give several
// changes before IN_CLOSE_WRITE.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
    IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// A relative path with '/' as the store names it: '\' and upper case.
std::string StoreForm(std::string_view relative)
{
    std::string name(relative);
    // "maps/Town.dat" becomes "MAPS\TOWN.DAT"; bytes outside a-z, such as those of UTF-8 letters,
    // pass unchanged.
    for (char& c : name) {
        if (c == '/')
            c = '\\';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

std::string JoinRelative(const std::string& folder, std::string_view name)
{
    // The root is stored as "", so its children must get no leading '/': "" and "a" give "a",
    // "maps" and "a" give "maps/a".
    if (folder.empty())
        return std::string(name);
    std::string joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined += folder;
    joined += '/';
    joined += name;
    return joined;
}

class InotifyWatcher final : public FolderWatcher {
public:
    explicit InotifyWatcher(std::string root) : m_root(std::move(root)) {}
    ~InotifyWatcher() override { Stop(); }

    bool Start(ChangeCallback callback) override;
    void Stop() override;
    bool IsRunning() const override { return m_running.load(std::memory_order_acquire); }

private:
    std::string FullPath(const std::string& relative) const
    {
        return relative.empty() ? m_root : m_root + "/" + relative;
    }
    // Watches `relative` and every folder below it. With `report`, files
    // found there are reported as new (they arrived before their watch).
    // False when the top folder could not be watched.
    bool WatchTree(const std::string& relative, bool report);
    void ForgetTree(const std::string& relative);
    void Run();
    void HandleEvent(const inotify_event& event, std::string_view name);
    void Report(std::string_view relative);
    void CloseDescriptors();

    std::string m_root;   // Linux path without a final '/'
    ChangeCallback m_callback;
    int m_inotify = -1;
    int m_wake = -1;
    std::thread m_thread;
    // Run clears this when its loop ends, even after a poll error, so it can be false while
    // m_thread still waits to be joined.
    std::atomic<bool> m_running { false };
    // Watch descriptor -> folder relative to the root ("" for the root).
    // Built by Start before the thread runs, then the thread's alone.
    std::unordered_map<int, std::string> m_folders;
    bool m_outOfWatchesReported = false;
};

bool InotifyWatcher::Start(ChangeCallback callback)
{
    // The test is joinable, not m_running: a thread that ended by itself must still go through
    // Stop, because assigning over a joinable std::thread ends the program.
    if (m_thread.joinable() || m_root.empty() || !callback)
        return false;
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Reporting must be off here, as m_callback is not set yet. Changes made during the walk wait
    // in the kernel's queue until the thread reads them.
    if (m_inotify < 0 || m_wake < 0 || !WatchTree(std::string(), false)) {
        CloseDescriptors();
        m_folders.clear();
        return false;
    }
    m_callback = std::move(callback);
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void InotifyWatcher::Stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        // An eventfd write of 8 bytes only fails when the counter would
        // overflow, and then the thread is woken already.
        (void)!write(m_wake, &one, sizeof one);
        // Joining comes before closing, since Run still polls and reads these descriptors.
        m_thread.join();
    }
    m_running.store(false, std::memory_order_release);
    CloseDescriptors();
    m_folders.clear();
}

void InotifyWatcher::CloseDescriptors()
{
    if (m_inotify >= 0)
        close(m_inotify);
    if (m_wake >= 0)
        close(m_wake);
    m_inotify = -1;
    m_wake = -1;
}

bool InotifyWatcher::WatchTree(const std::string& relative, bool report)
{
    std::vector<std::string> pending { relative };
    bool first = true;
    bool topWatched = false;
    while (!pending.empty()) {
        // A large tree takes its time, and a program that is ending needs
        // no watch: an end signal stops the walk with the watches made.
        if (HasEndSignalArrived())
            break;
        std::string folder = std::move(pending.back());
        pending.pop_back();
        const std::string path = FullPath(folder);
        // The watch is added before the folder is listed, so a file arriving in between is seen at
        // least once, perhaps twice. Listing first could miss it.
        const int descriptor = inotify_add_watch(m_inotify, path.c_str(), kWatchMask);
        if (descriptor < 0) {
            if (errno == ENOSPC && !m_outOfWatchesReported) {
                m_outOfWatchesReported = true;
                WriteDebugOutput("folder watch: out of inotify watches at \"" + path +
                    "\"; folders without a watch are not reported\n");
            }
            // A folder below the top that cannot be watched is skipped and the walk goes on; only
            // a failure of the top one makes the result false.
            first = false;
            continue;
        }
        if (first)
            topWatched = true;
        first = false;
        // inotify returns the same descriptor for a folder already watched, so walking again after
        // an overflow overwrites entries instead of doubling them.
        m_folders[descriptor] = folder;
        auto entries = ListFolder(path);
        if (!entries)
            continue;
        for (const FolderEntry& entry : *entries) {
            std::string child = JoinRelative(folder, entry.name);
            if (entry.isFolder) {
                // Links to folders are not followed: a link may loop.
                if (!entry.isLink)
                    pending.push_back(std::move(child));
            } else if (report) {
                Report(child);
            }
        }
    }
    return topWatched;
}

void InotifyWatcher::ForgetTree(const std::string& relative)
{
    // The added '/' keeps siblings apart: forgetting "maps" drops "maps/a" but not "maps2".
    const std::string prefix = relative + "/";
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        const std::string& folder = it->second;
        if (folder == relative || folder.compare(0, prefix.size(), prefix) == 0) {
            // A watch follows its folder when it is moved, so without this, later changes would be
            // reported under the old path.
            inotify_rm_watch(m_inotify, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyWatcher::Report(std::string_view relative)
{
    m_callback(FolderChange { StoreForm(relative), false });
}

void InotifyWatcher::HandleEvent(const inotify_event& event, std::string_view name)
{
    // This comes before the lookup because an overflow record carries descriptor -1, which matches
    // no folder.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
        m_callback(FolderChange { std::string(), true });
        // Folder creations may be among the lost events.
        WatchTree(std::string(), false);
        return;
    }
    if ((event.mask & IN_IGNORED) != 0) {
        // The kernel sends this once a watch is gone, as when its folder is deleted. After
        // ForgetTree the entry is already erased and this does nothing.
        m_folders.erase(event.wd);
        return;
    }
    auto folder = m_folders.find(event.wd);
    // Events queued before ForgetTree removed their watch end here, as do those without a name,
    // which concern the watched folder itself.
    if (folder == m_folders.end() || name.empty())
        return;
    const std::string relative = JoinRelative(folder->second, name);
    if ((event.mask & IN_ISDIR) != 0) {
        // A move inside the tree arrives as a move out and a move in: the old watches are dropped,
        // then new ones are made under the new path.
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0)
            WatchTree(relative, true);
        else if ((event.mask & IN_MOVED_FROM) != 0)
            ForgetTree(relative);
        return;
    }
    Report(relative);
}

void InotifyWatcher::Run()
{
    // Large enough for many events at once; aligned for the records.
    alignas(inotify_event) static thread_local char buffer[64 * 1024];
    pollfd descriptors[2] = { { m_inotify, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
    for (;;) {
        descriptors[0].revents = 0;
        descriptors[1].revents = 0;
        if (poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            WriteDebugOutput(std::string("folder watch: poll failed: ") + std::strerror(errno) + "\n");
            break;
        }
        // The wake descriptor is looked at first, so Stop takes precedence over events still
        // waiting.
        if (descriptors[1].revents != 0)
            break;
        if ((descriptors[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            break;
        if ((descriptors[0].revents & POLLIN) == 0)
            continue;
        // Reads until the non-blocking descriptor has nothing left, then returns to poll.
        for (;;) {
            const ssize_t count = read(m_inotify, buffer, sizeof buffer);
            if (count <= 0)
                break;
            size_t offset = 0;
            const size_t size = static_cast<size_t>(count);
            while (size - offset >= sizeof(inotify_event)) {
                inotify_event event;
                std::memcpy(&event, buffer + offset, sizeof event);
                // event.len counts the NUL padding after the name: with a 16-byte header and a len
                // of 16, "a.txt" takes 32 bytes. The step needs the full length, the name only the
                // part before the first NUL.
                const size_t recordSize = sizeof(inotify_event) + event.len;
                if (recordSize > size - offset)
                    break;
                const char* nameBytes = buffer + offset + sizeof(inotify_event);
                HandleEvent(event, std::string_view(nameBytes, strnlen(nameBytes, event.len)));
                offset += recordSize;
            }
        }
    }
    m_running.store(false, std::memory_order_release);
}

} // namespace

std::unique_ptr<FolderWatcher> CreateFolderWatcher(std::string_view folder)
{
    std::string root = NativePath(folder);
    // "data\maps\" becomes "data/maps", while "/" keeps its only slash. An empty name stays empty,
    // and Start refuses it.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return std::make_unique<InotifyWatcher>(std::move(root));
}

bool FakeFolderWatcher::Start(ChangeCallback callback)
{
    if (m_running || !callback)
        return false;
    m_callback = std::move(callback);
    m_running = true;
    return true;
}

void FakeFolderWatcher::Stop()
{
    ++m_stopCount;
    m_running = false;
    // Dropping the callback also releases whatever it captured.
    m_callback = nullptr;
}

bool FakeFolderWatcher::Post(const FolderChange& change)
{
    if (!m_running)
        return false;
    m_callback(change);
    return true;
}

} // namespace Platform
