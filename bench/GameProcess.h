#pragma once

// The game as a process of its own, for the benchmarks that watch a whole
// run of it (its start, its idle loop): the benchmark binary copies itself
// beside demo data generated once and starts that copy with a child switch,
// so the copy runs the program's own Main in the data's folder, as velmora
// does, with whatever probe the benchmark puts into its application. Each
// run gets its own XDG folders, a fresh profile, SDL's dummy sound and the
// video driver of its case. The child tells what it measured in one line on
// standard output, "report <key>=<value> ...".
//
// Displays: SDL's dummy video driver always; an X display when the
// environment names one in DISPLAY (an Xvfb screen of 1024x768, say).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"

extern char** environ;

namespace GameProcess {

// Where a run shows its window: "dummy", or an X display such as ":97".
struct Display {
    std::string name;
    bool IsDummy() const { return name == "dummy"; }
    std::string Label() const { return IsDummy() ? "SDL dummy" : "X " + name; }
};

// The dummy driver, and the X display of DISPLAY when there is one.
inline std::vector<Display> Displays()
{
    std::vector<Display> displays{{"dummy"}};
    if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0')
        displays.push_back({x});
    return displays;
}

// An X screen of its own for a benchmark: an Xvfb server of the given size
// at 24 bits, started on a display number it picks itself and stopped when
// the object goes. Empty (Name() "") when Xvfb could not be started.
class VirtualScreen {
public:
    VirtualScreen(int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = -1;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it takes connections.
        std::string number;
        pollfd readable{fds[0], POLLIN, 0};
        while (poll(&readable, 1, 10000) > 0) {
            char buffer[32];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<size_t>(got));
            if (number.find('\n') != std::string::npos)
                break;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (number.empty()) {
            Stop();
            return;
        }
        m_name = ":" + number;
    }
    ~VirtualScreen() { Stop(); }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    const std::string& Name() const { return m_name; }

private:
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    std::string m_name;
};

// The child's report, key by key; empty when the child said nothing.
using Report = std::map<std::string, double>;

inline Report ParseReport(const std::string& output)
{
    Report report;
    const size_t at = output.rfind("report ");
    if (at == std::string::npos)
        return report;
    std::istringstream words(output.substr(at + 7, output.find('\n', at) - at - 7));
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
            report[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
    }
    return report;
}

// Prints the report line of a child (what the parent parses).
inline void PrintReport(const std::vector<std::pair<std::string, double>>& values)
{
    std::string line = "report";
    for (const auto& [key, value] : values) {
        char number[64];
        std::snprintf(number, sizeof number, "%.6f", value);
        line += " " + key + "=" + number;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Lab {
public:
    // Generates the demo data (packed, as make play has it) into a fresh
    // temporary folder and copies this binary beside it.
    bool Prepare(const char* benchName)
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("velmora_bench_" + std::string(benchName) + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        DemoData::Manifest manifest;
        std::string error;
        if (!DemoData::ReadManifestFolder(VELMORA_DEMO_MANIFEST, manifest, error) ||
            !DemoData::Generate(manifest, (m_root / "game").string(), true).ok) {
            std::fprintf(stderr, "demo data: %s\n", error.c_str());
            return false;
        }
        m_program = m_root / "game" / benchName;
        std::error_code failed;
        std::filesystem::copy_file("/proc/self/exe", m_program, failed);
        if (failed) {
            std::fprintf(stderr, "cannot copy the benchmark beside its data: %s\n", failed.message().c_str());
            return false;
        }
        return true;
    }
    ~Lab()
    {
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }

    std::filesystem::path GameFolder() const { return m_root / "game"; }

    // Runs the copy on `display` with the probe settings `probe` (variables
    // "NAME=value": the program's own command line stays the player's) until
    // it ends (at most `limit`; then it is killed) and returns its report.
    Report Run(const std::vector<std::string>& probe, const Display& display,
               std::chrono::seconds limit = std::chrono::seconds(180))
    {
        const std::filesystem::path home = m_root / ("home" + std::to_string(++m_runs));
        std::filesystem::remove_all(home);
        for (const char* sub : {"data", "config", "cache", "runtime"})
            std::filesystem::create_directories(home / sub);
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

        std::vector<std::string> environment{
            "HOME=" + home.string(),
            "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
            "SDL_AUDIODRIVER=dummy",
        };
        if (display.IsDummy())
            environment.push_back("SDL_VIDEODRIVER=dummy");
        else
            environment.push_back("DISPLAY=" + display.name);
        environment.insert(environment.end(), probe.begin(), probe.end());
        for (const char* keep : {"PATH", "LD_LIBRARY_PATH"}) {
            if (const char* value = std::getenv(keep))
                environment.push_back(std::string(keep) + "=" + value);
        }
        Report report = Spawn(environment, limit);
        std::filesystem::remove_all(home);
        return report;
    }

private:
    Report Spawn(const std::vector<std::string>& environment, std::chrono::seconds limit)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        // The game's trace would bury the table.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        const std::string program = m_program.string();
        std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
        std::vector<char*> envp;
        for (const std::string& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            return {};
        }

        std::string output;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                std::fprintf(stderr, "the game did not end within %llds: stopped\n",
                             static_cast<long long>(limit.count()));
                kill(pid, SIGKILL);
                break;
            }
            pollfd readable{fds[0], POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            output.append(buffer, static_cast<size_t>(got));
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return ParseReport(output);
    }

    std::filesystem::path m_root;
    std::filesystem::path m_program;
    int m_runs = 0;
};

// A process that wants a whole core: it spins for `seconds` and reports the
// CPU seconds it got per second of wall time. Beside a figure in CPU seconds
// per second it shows what one core gives on this machine at this moment.
inline int SpinChild(double seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    timespec cpu0{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    volatile uint64_t spins = 0;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds)
        spins = spins + 1;
    timespec cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) +
                       static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    PrintReport({{"cpu_per_second", cpu / wall}});
    return 0;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace GameProcess
