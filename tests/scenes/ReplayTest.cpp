// A recorded run played back by a second process: the program's own start
// (loading, logos, the menu's preload, the sound-device check), the new
// profile's road and the menu's exit, recorded in process with "-record",
// then "velmora -play" under the dummy SDL drivers on a clock that runs
// ahead. Both go through the same states and leave the same player files,
// byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WalkthroughHarness.h"
#include "game/SaveFolder.h"
#include "support/DemoDataCache.h"
#include "support/TempFolder.h"

namespace SceneTest {
namespace {

// The states a trace went through, in order ("GameApp: state N ...").
std::vector<int> StatesOf(const std::string& trace)
{
    std::vector<int> states;
    const std::string mark = "GameApp: state ";
    for (size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1))
        states.push_back(std::atoi(trace.c_str() + at + mark.size()));
    return states;
}

// Every file below `folder` by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesOf(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string Joined(const std::vector<int>& values)
{
    std::string text;
    for (int value : values)
        text += std::to_string(value) + " ";
    return text;
}

// Runs `program` with `arguments` in a bare environment with its data home
// at `home`, the dummy drivers; its output (standard output and error) goes
// to `output`. Once `last` shows in the output the process is asked to end
// (SIGTERM). The exit code, or -1 when it did not end within `limit`.
int RunProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& home,
               const std::string& output, const std::string& last, std::chrono::seconds limit)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        std::vector<std::string> environment{"XDG_DATA_HOME=" + home, "XDG_CONFIG_HOME=" + home, "HOME=" + home,
                                             "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                             "ASAN_OPTIONS=detect_leaks=1"};
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool asked = false;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream in(output, std::ios::binary);
        if (!asked && std::string(std::istreambuf_iterator<char>(in), {}).find(last) != std::string::npos) {
            kill(pid, SIGTERM);
            asked = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Replay : public WalkFixture {};

TEST_F(Replay, TheNewProfilesRoadRecordedPlaysBackTheSameInASecondProcess)
{
    const std::string demo = m_program.String() + "/road.dmo";
    StartWalk({.recordFile = demo, .player = "", .programStart = true});
    ASSERT_FALSE(HasFatalFailure());
    // The last event, a press on the intro's video, lets the replay's
    // updates run to the state change before it.
    m_Scripts["road"] = "enter 4\nwait 3 s\nclick Screen\nwait 3 s\nclick OK_button\nwait 1 s\ntype Walker\n"
                        "click Login_button_ok\nwait 1 s\nclick BUTTON_Play\nwait 1 s\nclick difficulty_button_ok\n"
                        "wait state 9\nwait 1 s\nclick intro_video2\n";
    m_fWaitLimit = 20.0;
    ASSERT_TRUE(PlayChain({"road"}));
    const std::vector<int> recorded = StatesOf(m_trace.Text());
    const std::filesystem::path saves = Game::GetSaveFolder();
    // The recorder writes its file as the application goes.
    StopApp();
    const std::map<std::string, std::string> recordedFiles = FilesOf(saves);
    ASSERT_FALSE(recordedFiles.empty());

    // The second process: the program in a folder of its own with the same
    // data, a new data home.
    TestSupport::TempFolder folder;
    TestSupport::TempFolder home;
    ASSERT_TRUE(TestSupport::LayDemoData(folder.String()));
    const std::string program = folder.String() + "/velmora";
    std::filesystem::copy_file(VELMORA_REPLAY, program);
    const std::string output = folder.String() + "/output.txt";
    const int exitCode = RunProcess(program, {"-play", "-demofile=" + demo}, home.String(), output,
                                    "MouseDown: Bitmap, intro_video2",
                                    std::chrono::seconds(120));
    const std::string replayed = ReadFile(output);
    ASSERT_EQ(exitCode, 0) << replayed;
    EXPECT_EQ(Joined(StatesOf(replayed)), Joined(recorded)) << replayed;

    std::filesystem::path replayedSaves = home.Path() / std::filesystem::relative(saves, m_home.Path());
    const std::map<std::string, std::string> replayedFiles = FilesOf(replayedSaves);
    // The settings and profile files, byte for byte. The game's save is
    // written again when the replay is ended (by a signal, after the last
    // event), later than the recorded run stopped: it is not compared yet.
    for (const auto& [name, bytes] : recordedFiles) {
        if (name.find("_se.xml") != std::string::npos)
            continue;
        const auto found = replayedFiles.find(name);
        ASSERT_NE(found, replayedFiles.end()) << name;
        EXPECT_EQ(found->second, bytes) << name;
    }
    EXPECT_EQ(recordedFiles.count("game.ini"), 1u);
}

} // namespace
} // namespace SceneTest
