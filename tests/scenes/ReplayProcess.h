#pragma once

// A recording played back by a second process: the test-built program
// (tests/replay/ReplayMain.cpp) started with "-play -demofile=" under SDL's
// dummy drivers, in a bare environment of its own, running the recording
// ahead, its trace on standard error. What a run leaves to compare: the
// states it went through, the hash of its last frame, the player's files.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SceneTest {

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The hash the replay program printed at its loop's end; "" without one.
inline std::string FrameHashOf(const std::string& output)
{
    const std::string mark = "frame hash: ";
    const size_t at = output.rfind(mark);
    return at == std::string::npos ? "" : output.substr(at + mark.size(), 16);
}

// Every file below `folder` by its path relative to it, with its bytes.
inline std::map<std::string, std::string> FilesOf(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path());
    return files;
}

class ReplayProcess {
public:
    // Plays `demo` with the program in `programFolder` (the demo data laid
    // there, the program linked in beside it), its data home `home`, its
    // output into `output`. `given`: "<update> <item>...", or "";
    // `switches`: the recorded run's own ("-screen", "118").
    ReplayProcess(const std::string& programFolder, const std::string& demo, const std::string& home,
                  const std::string& output, const std::string& given, const std::vector<std::string>& switches = {})
        : m_output(output)
    {
        const std::filesystem::path program = std::filesystem::path(programFolder) / "velmora";
        std::error_code error;
        if (!std::filesystem::exists(program)) {
            // A hard link where the file system allows it: the test program
            // is large.
            std::filesystem::create_hard_link(VELMORA_REPLAY, program, error);
            if (error)
                std::filesystem::copy_file(VELMORA_REPLAY, program, error);
        }
        std::filesystem::create_directories(home);
        std::vector<std::string> environment{"XDG_DATA_HOME=" + home, "XDG_CONFIG_HOME=" + home, "HOME=" + home,
                                             "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                             "VELMORA_TRACE=1"};
        if (const char* sanitizer = std::getenv("ASAN_OPTIONS"))
            environment.push_back(std::string("ASAN_OPTIONS=") + sanitizer);
        if (!given.empty())
            environment.push_back("VELMORA_REPLAY_GIVEN=" + given);
        std::vector<std::string> arguments{program.string(), "-play", "-demofile=" + demo};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& variable : environment)
                envp.push_back(variable.data());
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ReplayProcess(const ReplayProcess&) = delete;
    ReplayProcess& operator=(const ReplayProcess&) = delete;
    ~ReplayProcess()
    {
        if (m_pid > 0 && !m_bEnded) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The exit code once the process ended by itself, -1 when it ran past
    // `limit` (it is killed then).
    int Wait(std::chrono::seconds limit)
    {
        if (m_bEnded)
            return m_iExitCode;
        if (m_pid < 0)
            return -1;
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_bEnded = true;
                m_iExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return m_iExitCode;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    std::string Output() const { return ReadWholeFile(m_output); }

private:
    std::string m_output;
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_iExitCode = -1;
};

} // namespace SceneTest
