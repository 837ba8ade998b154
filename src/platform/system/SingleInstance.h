#pragma once

// One running copy of the program per user and product. The first instance
// holds an flock on "<product>.lock" in the runtime folder ($XDG_RUNTIME_DIR,
// else a folder the caller names) and listens on a Unix socket "<product>.sock" beside
// it (mode 0600; a hashed name when the path would not fit a socket
// address). A second instance finds the lock taken, connects to the socket
// and asks the first to come forward; the first instance's callback then
// runs (the framework posts its "Notify" message from it). Requests from
// another user are refused by the peer's credentials (SO_PEERCRED), and the
// request's bytes are never interpreted.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

class SingleInstance {
public:
    // Called on the instance's listening thread for each accepted request;
    // it must only hand the news on (post a window message, set a flag).
    using NotifyCallback = std::function<void()>;

    // Claims `productName` in `folder` (empty: the runtime folder; either is
    // made when missing; null when both are empty). The name is reduced to letters, digits, '.', '-' and '_' for
    // the file names. Null when the folder or lock file cannot be used at
    // all; otherwise IsFirst tells which instance this is. The first
    // instance starts listening at once and calls `onNotify` for each
    // request.
    [[nodiscard]] static std::unique_ptr<SingleInstance> Acquire(std::string_view productName,
                                                                 NotifyCallback onNotify,
                                                                 std::string_view folder = {});

    // Stops listening (joins the thread), removes the socket of a first
    // instance and releases the lock.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool IsFirst() const { return m_first; }

    // Second instance: asks the first to come forward. True when the first
    // instance (of this user) took the request; waits at most a second.
    [[nodiscard]] bool NotifyFirstInstance();

    const std::string& LockPath() const { return m_lockPath; }
    const std::string& SocketPath() const { return m_socketPath; }

private:
    struct Listener;
    SingleInstance() = default;

    bool m_first = false;
    int m_lockDescriptor = -1;
    std::string m_lockPath;
    std::string m_socketPath;       // as bound / connected (may go through /proc/self/fd)
    int m_folderDescriptor = -1;    // keeps a long folder reachable by a short path
    std::unique_ptr<Listener> m_listener;
};

} // namespace Platform
