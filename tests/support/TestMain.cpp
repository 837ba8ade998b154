// The test programs' entry point. Without --each-in-own-process it is
// GoogleTest's own main. With it, every case the filter names (full names,
// separated by ':') runs in a child forked from this process before any
// case ran: no case sees what another left, as when each ran in a program
// of its own, but a case no longer pays a program's start (loading, the
// sanitizers' set-up, static constructors), which under the sanitizers
// cost about as much as a short case. A child ends as such a program ends
// (static destructors, the leak check), and its exit status is the case's.
//
// The cases run one after the other, each told as GoogleTest tells it; the
// cases that failed are named again at the end, with the count of cases
// run and passed. With VELMORA_CASE_LOG set, a line "<case> <outcome>" is
// appended to that file for every case (make test sums them).

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kEachFlag = "--each-in-own-process";

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void AppendToLog(const std::string& line)
{
    const char* path = std::getenv("VELMORA_CASE_LOG");
    if (path == nullptr || *path == '\0')
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write of a short line: lines of programs running beside this one
    // do not mix.
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

// Threads do not survive a fork: a forked child of a process with threads
// could wait forever on a lock one of them held.
bool SingleThreaded()
{
    std::error_code error;
    size_t threads = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++threads;
    return !error && threads == 1;
}

// The outcome of the one case a program ran, for the runner that started it.
const char* Outcome(int result)
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    return unit.test_to_run_count() != 1 ? "none"
           : unit.skipped_test_count() == 1 ? "skipped"
           : result == 0 ? "passed"
                         : "failed";
}

constexpr const char* kOutcomeFd = "VELMORA_OUTCOME_FD";

// Runs the one case `name` in a child; its outcome ("passed", "skipped",
// "failed") and, for a failure, why. `forked`: the child runs the case
// itself; otherwise it starts the program again for the case.
std::string RunInChild(const std::string& name, bool forked, const char* program, std::string& why)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return "failed";
    }
    // Made before the fork: a child of a process with threads may only exec.
    const std::string filterArg = "--gtest_filter=" + name;
    const std::string fdText = std::to_string(pipeFds[1]);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::string("fork: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return "failed";
    }
    if (child == 0) {
        // A runner killed (a time-out) takes its case with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(pipeFds[0]);
        if (!forked) {
            (void)::fcntl(pipeFds[1], F_SETFD, 0);
            ::setenv(kOutcomeFd, fdText.c_str(), 1);
            char* const args[] = {const_cast<char*>(program), const_cast<char*>(filterArg.c_str()), nullptr};
            ::execv("/proc/self/exe", args);
            ::_exit(127);
        }
        GTEST_FLAG_SET(filter, name);
        const int result = RUN_ALL_TESTS();
        const char* outcome = Outcome(result);
        (void)!::write(pipeFds[1], outcome, std::strlen(outcome));
        ::close(pipeFds[1]);
        std::fflush(nullptr);
        std::exit(result);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child has ended; what it wrote waits in the pipe (a process it
    // left behind may still hold the pipe open: do not wait for the end).
    (void)::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    char said[16] = {};
    const ssize_t got = ::read(pipeFds[0], said, sizeof said - 1);
    ::close(pipeFds[0]);
    const std::string outcome = got > 0 ? std::string(said, static_cast<size_t>(got)) : std::string();
    if (WIFSIGNALED(status)) {
        why = "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
        return "failed";
    }
    if (!WIFEXITED(status)) {
        why = "ended abnormally";
        return "failed";
    }
    if (outcome == "none") {
        why = "no case of this name ran";
        return "failed";
    }
    if (outcome.empty()) {
        why = "ended before its case did (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
        return "failed";
    }
    if (WEXITSTATUS(status) != 0) {
        // A sanitizer's report at the end (a leak) fails a case that passed.
        why = "exit code " + std::to_string(WEXITSTATUS(status)) +
              (outcome == "passed" ? " after the case passed" : "");
        return "failed";
    }
    if (outcome == "failed")
        why = "failed";
    return outcome;
}

int RunEachInOwnProcess(const char* program)
{
    const std::string filter = GTEST_FLAG_GET(filter);
    const std::vector<std::string> names = Split(filter, ':');
    if (names.empty() || filter.find_first_of("*?-") != std::string::npos) {
        std::fprintf(stderr, "%s takes the full names of the cases in --gtest_filter, without patterns\n", kEachFlag);
        return 2;
    }
    // Where the program started threads before its first case (a
    // sanitizer's runtime may), each case starts the program again.
    const bool forked = SingleThreaded();
    std::set<std::string> known;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
            known.insert(std::string(suite.name()) + "." + suite.GetTestInfo(t)->name());
    }
    int passed = 0;
    int skipped = 0;
    std::vector<std::string> failed;
    for (const std::string& name : names) {
        std::string why;
        std::string outcome;
        if (known.count(name) == 0) {
            outcome = "failed";
            why = "no case of this name";
        } else {
            outcome = RunInChild(name, forked, program, why);
        }
        if (outcome == "passed") {
            ++passed;
        } else if (outcome == "skipped") {
            ++skipped;
        } else {
            outcome = "failed";
            failed.push_back(name + ": " + why);
            std::printf("[  FAILED  ] %s: %s\n", name.c_str(), why.c_str());
        }
        AppendToLog(name + " " + outcome + "\n");
    }
    std::printf("\n%zu cases run in processes of their own: %d passed, %d skipped, %zu failed\n", names.size(),
                passed, skipped, failed.size());
    for (const std::string& line : failed)
        std::printf("  failed: %s\n", line.c_str());
    std::fflush(nullptr);
    return failed.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool each = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], kEachFlag) == 0)
            each = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    testing::InitGoogleTest(&count, args.data());
    if (each)
        return RunEachInOwnProcess(argv[0]);
    const int result = RUN_ALL_TESTS();
    if (const char* fd = std::getenv(kOutcomeFd)) {
        const char* outcome = Outcome(result);
        (void)!::write(std::atoi(fd), outcome, std::strlen(outcome));
    }
    return result;
}
