#pragma once

// A named pipe standing where a file is expected. Whoever opens it to read
// with a plain blocking open waits for a writer for ever; after `patience`
// of wall time the guard becomes that writer for a moment (writing nothing),
// so a test that would hang there goes on and fails instead, and Blocked()
// tells that someone waited. The guard only measures a hang, never speed.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

class GuardedFifo {
public:
    explicit GuardedFifo(std::filesystem::path path, std::chrono::seconds patience = std::chrono::seconds(30))
        : m_path(std::move(path))
    {
        m_made = mkfifo(m_path.c_str(), 0600) == 0;
        m_guard = std::thread([this, patience] { Guard(patience); });
    }
    ~GuardedFifo()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_guard.join();
    }
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    bool Made() const { return m_made; }
    bool Blocked() const
    {
        std::lock_guard lock(m_lock);
        return m_blocked;
    }

private:
    void Guard(std::chrono::seconds patience)
    {
        std::unique_lock lock(m_lock);
        if (m_wake.wait_for(lock, patience, [this] { return m_stop; }))
            return;
        // From now on a reader waiting in open() is let through with an
        // empty pipe. A non-blocking open for writing succeeds only while a
        // reader has the pipe open.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; })) {
            const int descriptor = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0)
                continue;
            struct stat info;
            if (fstat(descriptor, &info) == 0 && S_ISFIFO(info.st_mode))
                m_blocked = true;
            close(descriptor);
        }
    }

    std::filesystem::path m_path;
    bool m_made = false;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_blocked = false;
    std::thread m_guard;
};

} // namespace TestSupport
