// How the program ends: an end signal is a request, never the end itself; a
// process forked inside a tied scope (a message box's) dies with the program
// however the program ends, and an end signal ends it at once; a process
// forked outside one is left alone. Each "program" here is a forked stand-in
// of this test; the test adopts the orphans it leaves (a subreaper), so it
// can tell how each child ended.

#include "platform/system/ProcessEnd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;

namespace ProcessEndCases {

using namespace std::chrono_literals;

// A stand-in of the program: `body` runs in a forked process, which ends
// with its result; it may hand the test a process id through `Read`.
class Program {
public:
    explicit Program(const std::function<int(int out)>& body)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            _exit(body(fds[1]));
        }
        close(fds[1]);
        m_in = fds[0];
    }
    ~Program()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_in >= 0)
            close(m_in);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    pid_t Read() const
    {
        pid_t pid = -1;
        return read(m_in, &pid, sizeof pid) == sizeof pid ? pid : -1;
    }
    // The status once it ended within `limit`.
    std::optional<int> Wait(std::chrono::seconds limit)
    {
        if (!m_status)
            m_status = WaitForChild(m_pid, limit);
        return m_status;
    }

    // A child of this test (an adopted orphan too) ended within `limit`:
    // its status.
    static std::optional<int> WaitForChild(pid_t pid, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    std::optional<int> m_status;
};

void Send(int out, pid_t pid)
{
    (void)write(out, &pid, sizeof pid);
}

// Forks a child that waits for ever.
pid_t ForkSleeper()
{
    const pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    return child;
}

bool KilledBy(const std::optional<int>& status, int signal)
{
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}

class ProcessEnd : public ::testing::Test {
protected:
    // Orphans of the stand-ins come to this test, not to the system's reaper.
    void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

TEST_F(ProcessEnd, AnEndSignalIsARequestAndTheLastRemovalPutsBackWhatWasThere)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        struct sigaction before {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        InstallEndSignalHandlers();
        InstallEndSignalHandlers();
        EXPECT_FALSE(IsEndRequested());
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(IsEndRequested());
        EXPECT_TRUE(TakeEndRequest());
        EXPECT_FALSE(IsEndRequested());
        RemoveEndSignalHandlers();
        // Installed twice: still ours.
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(TakeEndRequest());
        RemoveEndSignalHandlers();
        struct sigaction after {};
        ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// The program killed, or ending by itself: its tied child ends too; a child
// it forked outside the scope (a browser's launcher) is left alone.
TEST_F(ProcessEnd, ATiedChildEndsWithTheProgramHoweverItEnds)
{
    const struct {
        const char* what;
        bool tied;
        bool killed;
        bool childEnds;
    } cases[] = {
        {"tied, the program killed", true, true, true},
        {"tied, the program ending by itself", true, false, true},
        {"not tied, the program killed", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program program([&](int out) {
            std::optional<TiedChildScope> tied;
            if (c.tied)
                tied.emplace();
            Send(out, ForkSleeper());
            if (!c.killed)
                return 0;
            for (;;)
                pause();
        });
        const pid_t child = program.Read();
        ASSERT_GT(child, 0);
        if (c.killed)
            kill(program.Pid(), SIGKILL);
        ASSERT_TRUE(program.Wait(10s));
        const std::optional<int> ended = Program::WaitForChild(child, c.childEnds ? 10s : 1s);
        EXPECT_EQ(ended.has_value(), c.childEnds);
        if (!ended) {
            kill(child, SIGKILL);
            (void)Program::WaitForChild(child, 10s);
        }
    }
}

// The program waits for its tied child as SDL waits for a box's process.
// An end signal to the program ends the child and so the wait, and stays a
// request; so does the end another thread of the program asks for (the
// display lost); one that came before the child was forked ends it at
// once; one sent to the child alone ends the child by its default action.
TEST_F(ProcessEnd, AnEndSignalEndsATiedChildAtOnce)
{
    enum class Target { Program, ProgramBefore, ProgramItself, Child };
    const struct {
        const char* what;
        Target target;
    } cases[] = {
        {"to the program", Target::Program},
        {"to the program, before the child", Target::ProgramBefore},
        {"asked by the program itself", Target::ProgramItself},
        {"to the child", Target::Child},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program program([&](int out) {
            InstallEndSignalHandlers();
            if (c.target == Target::ProgramBefore)
                raise(SIGTERM);
            // Held until the child was waited for, as the box's presenter
            // holds it.
            TiedChildScope tied;
            const pid_t child = ForkSleeper();
            Send(out, child);
            std::thread asking;
            if (c.target == Target::ProgramItself)
                asking = std::thread([] {
                    std::this_thread::sleep_for(50ms);
                    RequestEnd();
                });
            int status = 0;
            pid_t waited;
            do {
                waited = waitpid(child, &status, 0);
            } while (waited < 0 && errno == EINTR);
            if (asking.joinable())
                asking.join();
            if (waited != child)
                return 10;
            // Killed, or ended by itself where it saw the signal's mark
            // before the program saw it.
            if (c.target != Target::Child)
                return (KilledBy(status, SIGKILL) || WIFEXITED(status)) && IsEndRequested() && HasEndSignalArrived()
                    ? 0
                    : 11;
            return KilledBy(status, SIGTERM) && !IsEndRequested() ? 0 : 12;
        });
        const pid_t child = program.Read();
        ASSERT_GT(child, 0);
        if (c.target == Target::Program)
            kill(program.Pid(), SIGTERM);
        else if (c.target == Target::Child)
            kill(child, SIGTERM);
        const std::optional<int> status = program.Wait(10s);
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
}

} // namespace ProcessEndCases
