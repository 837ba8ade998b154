#pragma once

// A part of a test run as a user who owns none of the test's files. Root
// reads a file whatever its mode, so a test about what the game does with a
// file or folder it may not read runs that part in a child process, which,
// started by root, gives root up for the unprivileged "nobody" (65534)
// before it reads; started by another user it stays that user, whom the
// modes stop already. What the child returns comes back as text.

#include <functional>
#include <optional>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

inline constexpr unsigned kNobody = 65534;

// Gives root up for "nobody"; true when the process may now be stopped by
// file modes (also when it never was root).
inline bool BecomeAnotherUser()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() == kNobody;
}

// `work`'s result, run in a child as another user; nullopt when the child
// could not become one or did not end normally. The child leaves with
// _exit: no destructor of the test's objects runs twice.
inline std::optional<std::string> RunAsAnotherUser(const std::function<std::string()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        close(fds[0]);
        if (!BecomeAnotherUser())
            _exit(20);
        const std::string result = work();
        for (size_t written = 0; written < result.size();) {
            const ssize_t step = write(fds[1], result.data() + written, result.size() - written);
            if (step <= 0)
                _exit(21);
            written += static_cast<size_t>(step);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

} // namespace TestSupport
