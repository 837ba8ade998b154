// The velmora program as a process: it starts headless, reaches the main
// menu and ends cleanly on SIGTERM; its tools need no display and report
// failure in their exit code; standard error carries only what a player must
// know unless the trace is asked for; a window destroyed under it by another
// program (on an X server of the test's own) ends it as a close request
// does, and so does the display lost (the server ended, or the game's
// connection cut); on such a server SIGTERM ends it whatever is on screen, the fatal
// message box too, and no process of it outlives it, SIGKILL included;
// SIGTERM during the start ends it as quickly, however large its data. The
// program is copied beside data made by the test, since its program folder
// is the folder it runs from.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/DemoFile.h"
#include "platform/Geometry.h"
#include "platform/system/Sanitized.h"
#include "support/AsAnotherUser.h"
#include "support/DemoDataCache.h"
#include "support/TempFolder.h"

namespace ProcessCases {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The large data set of the start's test, and how soon after SIGTERM the
// program must have ended.
constexpr int kStartFolders = 300;
constexpr int kStartFiles = 60;
constexpr double kStartEndBoundSeconds = 5.0;
// How soon after an end signal the program must have ended once it runs.
constexpr double kEndBoundSeconds = 5.0;

class Process {
public:
    // Starts `program` with `arguments` and the environment `environment`
    // (only these variables); standard error and output go to one pipe.
    // `addressSpace`, when not 0, limits the program's memory (RLIMIT_AS).
    Process(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, rlim_t addressSpace = 0, bool asAnotherUser = false)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (const std::string& variable : environment)
                envp.push_back(const_cast<char*>(variable.c_str()));
            envp.push_back(nullptr);
            if (addressSpace != 0) {
                const rlimit limit{addressSpace, addressSpace};
                (void)setrlimit(RLIMIT_AS, &limit);
            }
            if (asAnotherUser && !TestSupport::BecomeAnotherUser())
                _exit(126);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(fds[1]);
        m_output = fds[0];
        fcntl(m_output, F_SETFL, O_NONBLOCK);
        // Room for what a program says while the test attends to another.
        (void)fcntl(m_output, F_SETPIPE_SZ, 1 << 20);
    }
    ~Process()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }

    // Reads what is there; true once `text` was seen, false after `limit`.
    bool WaitForOutput(const std::string& text, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Drain();
            if (m_text.find(text) != std::string::npos)
                return true;
            if (HasExited())
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The exit code once the process ended within `limit`; -1 otherwise.
    int WaitForExit(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!HasExited() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        Drain();
        if (!m_exited)
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }
    // Only while the process is there: once reaped, its id may be another's.
    void Signal(int signal)
    {
        if (m_pid > 0 && !HasExited())
            kill(m_pid, signal);
    }
    pid_t Pid() const { return m_pid; }
    const std::string& Output() const
    {
        const_cast<Process*>(this)->Drain();
        return m_text;
    }

private:
    bool HasExited()
    {
        if (!m_exited && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_exited = true;
        return m_exited;
    }
    void Drain()
    {
        char buffer[4096];
        ssize_t got;
        while ((got = read(m_output, buffer, sizeof buffer)) > 0)
            m_text.append(buffer, static_cast<size_t>(got));
    }

    pid_t m_pid = -1;
    int m_output = -1;
    int m_status = 0;
    bool m_exited = false;
    std::string m_text;
};

class VelmoraProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_program = (m_folder.Path() / "velmora").string();
        std::filesystem::copy_file(VELMORA_PROGRAM, m_program);
        std::filesystem::create_directories(m_home.Path() / "run");
    }
    // A bare environment: no display unless asked for, no trace unless
    // asked for.
    std::vector<std::string> Environment(bool dummyDrivers, bool trace = false) const
    {
        std::vector<std::string> environment{"XDG_DATA_HOME=" + m_home.String(),
                                             "XDG_CONFIG_HOME=" + m_home.String(), "HOME=" + m_home.String(),
                                             "XDG_RUNTIME_DIR=" + (m_home.Path() / "run").string(),
                                             "ASAN_OPTIONS=detect_leaks=1"};
        if (dummyDrivers) {
            environment.push_back("SDL_VIDEODRIVER=dummy");
            environment.push_back("SDL_AUDIODRIVER=dummy");
        }
        if (trace)
            environment.push_back("VELMORA_TRACE=1");
        return environment;
    }
    // The traced game on the X server `display`, without sound.
    std::vector<std::string> EnvironmentOnDisplay(const std::string& display) const
    {
        std::vector<std::string> environment = Environment(false, true);
        environment.push_back("DISPLAY=" + display);
        environment.push_back("SDL_AUDIODRIVER=dummy");
        // The system's X libraries leak by themselves at exit.
        std::replace(environment.begin(), environment.end(), std::string("ASAN_OPTIONS=detect_leaks=1"),
                     std::string("ASAN_OPTIONS=detect_leaks=0"));
        return environment;
    }

    TestSupport::TempFolder m_folder;
    TestSupport::TempFolder m_home;
    std::string m_program;
};

TEST_F(VelmoraProcess, ReachesTheMenuAndEndsOnSigterm)
{
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));

    Process velmora(m_program, {}, Environment(true, true));
    // Start-up under the sanitizers takes its time; the bound is generous.
    ASSERT_TRUE(velmora.WaitForOutput("GameApp: state 4 STATE_MAIN_MENU", 120s)) << velmora.Output();
    velmora.Signal(SIGTERM);
    EXPECT_EQ(velmora.WaitForExit(5s), 0) << velmora.Output();
}

// "-editor" without its editor module: the game starts as usual and says
// once why there is no editor.
TEST_F(VelmoraProcess, EditorWithoutItsModuleStartsTheGame)
{
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    Process velmora(m_program, {"-editor"}, Environment(true, true));
    ASSERT_TRUE(velmora.WaitForOutput("GameApp: state 4 STATE_MAIN_MENU", 120s)) << velmora.Output();
    velmora.Signal(SIGTERM);
    EXPECT_EQ(velmora.WaitForExit(5s), 0) << velmora.Output();
    const std::string said = "No editor module was found; the game starts without the editor.\n";
    const std::string output = velmora.Output();
    const size_t first = output.find(said);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(said, first + 1), std::string::npos) << output;
}

TEST_F(VelmoraProcess, MakeGroupNeedsNoDisplay)
{
    m_folder.Write("group.cfg", "Logo\\*.* r\n");
    m_folder.Write("Logo/Publisher/layout.xml", "<WidgetLayout version=\"1\" />\n");
    Process velmora(m_program, {"-makegroup"}, Environment(false));
    EXPECT_EQ(velmora.WaitForExit(120s), 0) << velmora.Output();
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "newgrp.grp"));
}

TEST_F(VelmoraProcess, BadGroupConfigEndsNonZero)
{
    m_folder.Write("group.cfg", "Logo\\*.*\n\0x\\*.* r\n"s);
    Process velmora(m_program, {"-makegroup"}, Environment(false));
    const int exitCode = velmora.WaitForExit(120s);
    EXPECT_NE(exitCode, 0) << velmora.Output();
    EXPECT_NE(exitCode, -1) << "still running";
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "newgrp.grp"));
}

// A refused localisation tool leaves "loc.xml" as it was, says why and ends
// non-zero.
TEST_F(VelmoraProcess, ImportOfATruncatedWorkbookIsRefused)
{
    const std::string truncated = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table><Row><Cell>";
    m_folder.Write("game.ini", "[Game]\nLanguage=0\n");
    m_folder.Write("loc.xml", truncated);
    Process velmora(m_program, {"-import"}, Environment(false));
    const int exitCode = velmora.WaitForExit(120s);
    EXPECT_NE(exitCode, 0) << velmora.Output();
    EXPECT_NE(exitCode, -1) << "still running";
    EXPECT_EQ(m_folder.Read("loc.xml"), truncated);
    EXPECT_NE(velmora.Output().find("Error: -import"), std::string::npos) << velmora.Output();
}

// Without a display and with no driver asked for, the game says so.
TEST_F(VelmoraProcess, NoDisplayIsToldOnStandardError)
{
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    std::vector<std::string> environment = Environment(false);
    environment.push_back("SDL_AUDIODRIVER=dummy");
    // The system's offscreen video driver leaks by itself at exit.
    std::replace(environment.begin(), environment.end(), std::string("ASAN_OPTIONS=detect_leaks=1"),
                 std::string("ASAN_OPTIONS=detect_leaks=0"));
    Process velmora(m_program, {}, environment);
    EXPECT_TRUE(velmora.WaitForOutput("No display found", 120s)) << velmora.Output();
    velmora.Signal(SIGTERM);
    EXPECT_EQ(velmora.WaitForExit(10s), 0) << velmora.Output();
}

// The trace of a session goes to standard error only when asked for: a run
// with the trace on is recorded up to the main menu, and played back without
// it the same session says nothing.
TEST_F(VelmoraProcess, ASessionWritesItsTraceOnlyWhenAskedFor)
{
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    const std::string demo = (m_home.Path() / "session.dmo").string();
    {
        Process traced(m_program, {"-record", "-demofile=" + demo}, Environment(true, true));
        ASSERT_TRUE(traced.WaitForOutput("GameApp: state 4 STATE_MAIN_MENU", 120s)) << traced.Output();
        traced.Signal(SIGTERM);
        ASSERT_EQ(traced.WaitForExit(10s), 0) << traced.Output();
        EXPECT_NE(traced.Output().find("LoadLayout("), std::string::npos) << traced.Output();
    }
    Process quiet(m_program, {"-play", "-demofile=" + demo}, Environment(true));
    // The recorded close ends the played-back session by itself.
    EXPECT_EQ(quiet.WaitForExit(180s), 0) << quiet.Output();
    EXPECT_EQ(quiet.Output(), "");
}

// An id no scene has stops the start with a message rather than be dropped
// at Play. The message comes in UTF-8, whatever bytes the id held (code page
// 1252 here).
TEST_F(VelmoraProcess, AnUnknownSceneIdIsToldAndNothingStarts)
{
    m_folder.Write("game.ini", "[Game]\nLanguage=0\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string told;
    };
    const Case cases[] = {
        {{"-screen", "14"}, "\"14\" is no scene id; the scene ids are 101-124, 1011, 1012, 1031"},
        {{"-screen=x"}, "\"x\" is no scene id"},
        {{"-screen", "1\x92"}, "\"1\xe2\x80\x99\" is no scene id"},
    };
    for (const Case& c : cases) {
        Process velmora(m_program, c.arguments, Environment(false));
        EXPECT_EQ(velmora.WaitForExit(120s), 2) << velmora.Output();
        EXPECT_NE(velmora.Output().find(c.told), std::string::npos) << velmora.Output();
    }
}

// The program alone in its folder, or beside a pack that is an empty file,
// one whose head is garbled or one cut to 100 bytes: it says in one
// sentence where it looked and what was missing or damaged, tells each
// damaged pack once, enters no screen and ends with exit code 4, at once.
// The intact data starts as before (ReachesTheMenuAndEndsOnSigterm).
TEST_F(VelmoraProcess, WithoutItsDataItSaysWhyAndEnds)
{
    const TestSupport::TempFolder intact;
    ASSERT_TRUE(TestSupport::LayDemoData(intact.String(), {}, true));
    const std::string whole = intact.Read("newgrp.grp");
    ASSERT_GT(whole.size(), 8192u);
    const std::string folder = m_folder.String();
    const std::string pack = folder + "/newgrp.grp";
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: no pack at all
        std::string told;
    };
    const Case cases[] = {
        {"no data", std::nullopt,
         "The game cannot start: no game data was found in " + folder +
             " (no .grp pack and no screen/mainmenu/layout.xml)."},
        {"an empty pack", "", "The game cannot start: its data pack " + pack + " is damaged (it is empty)."},
        {"a garbled head", std::string(4096, 'Z') + whole.substr(4096),
         "The game cannot start: its data pack " + pack + " is damaged (it does not begin as a pack does)."},
        {"a pack cut to 100 bytes", whole.substr(0, 100),
         "The game cannot start: its data pack " + pack +
             " is damaged (the directory runs past the end of the pack)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(pack);
        if (c.bytes)
            m_folder.Write("newgrp.grp", *c.bytes);
        const auto started = std::chrono::steady_clock::now();
        Process velmora(m_program, {}, Environment(true, true));
        EXPECT_EQ(velmora.WaitForExit(60s), 4) << velmora.Output();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "the start should end at once";
        const std::string output = velmora.Output();
        EXPECT_NE(output.find("Error: " + c.told + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("GameApp: state"), std::string::npos) << output;
        const std::string skipped = "GroupFileStore: pack " + pack + " is damaged and skipped";
        const size_t first = output.find(skipped);
        EXPECT_EQ(first != std::string::npos, c.bytes.has_value()) << output;
        EXPECT_EQ(first, output.rfind(skipped)) << output;
        EXPECT_EQ(output.find('\\'), std::string::npos) << output;
    }
}

// The most memory a sanitized program may take, and the address space a
// plain one is given: either way far below the gigabytes a pack's head can
// claim. (The sanitizers reserve terabytes of address space for themselves,
// so a sanitized program runs without the limit and its peak is measured.)
constexpr long kMostMemoryKiB = 1 << 20;
constexpr rlim_t kAddressSpace = rlim_t{3} << 30;
constexpr bool kSanitized = VELMORA_ADDRESS_SANITIZED;

// Sparse packs whose heads claim gigabytes (a 64 GiB file claiming a 4 GiB
// directory, a pack of the longest length claiming a directory as long):
// the program reads no more than their heads, tells the damage within
// seconds, under a memory limit, and ends with exit code 4.
TEST_F(VelmoraProcess, AHugePackIsToldWithinSecondsUnderAMemoryLimit)
{
    const std::string pack = m_folder.String() + "/newgrp.grp";
    struct Case {
        const char* what;
        uint64_t length;
        uint32_t directoryLength;
        std::string told;
    };
    const Case cases[] = {
        {"64 GiB", uint64_t{64} << 30, 0xFFFFFF00u, "is damaged (it is longer than a pack can be)."},
        {"the longest pack", 0xFFFFFFFFu, 0xFFFFFFFFu - 16, "is damaged ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::string head = "FPRG";
            for (const uint32_t value : {1u, 1000u, c.directoryLength})
                for (int shift = 0; shift < 32; shift += 8)
                    head += static_cast<char>(value >> shift);
            m_folder.Write("newgrp.grp", head);
            std::filesystem::resize_file(pack, c.length);
        }
        const auto started = std::chrono::steady_clock::now();
        Process velmora(m_program, {}, Environment(true, true), kSanitized ? 0 : kAddressSpace);
        EXPECT_EQ(velmora.WaitForExit(120s), 4) << velmora.Output();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "the sentence should come within seconds";
        EXPECT_NE(velmora.Output().find("Error: The game cannot start: its data pack " + pack + " " + c.told),
                  std::string::npos)
            << velmora.Output();
        rusage usage{};
        ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
        EXPECT_LT(usage.ru_maxrss, kMostMemoryKiB) << "KiB at the peak";
        std::filesystem::remove(pack);
    }
}

// A pack the system will not open is told as one that cannot be read, with
// the system's reason; loose data without the main menu's layout as
// incomplete. Root reads past permission bits, so a pack without read
// permission is a row only for other users; a dangling link and a pipe
// stand for it everywhere.
TEST_F(VelmoraProcess, APackThatCannotBeReadAndLooseDataWithoutTheMenuEachHaveTheirSentence)
{
    const std::string folder = m_folder.String();
    const std::string pack = folder + "/newgrp.grp";
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::string told;
    };
    std::vector<Case> cases = {
        {"a dangling link", [&] { std::filesystem::create_symlink(folder + "/gone.grp", pack); },
         "its data pack " + pack + " cannot be read (No such file or directory)."},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(pack.c_str(), 0644), 0); },
         "its data pack " + pack + " cannot be read (Not a regular file)."},
        {"loose data without the menu's layout",
         [&] {
             ASSERT_TRUE(TestSupport::LayDemoData(folder, {}, false));
             ASSERT_TRUE(std::filesystem::remove(m_folder.Path() / "screen/mainmenu/layout.xml"));
         },
         "its data in " + folder + " is incomplete (screen/mainmenu/layout.xml is missing)."},
    };
    if (geteuid() != 0)
        cases.insert(cases.begin(), Case{"no read permission",
                                     [&] {
                                         const TestSupport::TempFolder intact;
                                         ASSERT_TRUE(TestSupport::LayDemoData(intact.String(), {}, true));
                                         std::filesystem::copy_file(intact.Path() / "newgrp.grp", pack);
                                         std::filesystem::permissions(pack, std::filesystem::perms::none);
                                     },
                                     "its data pack " + pack + " cannot be read (Permission denied)."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.lay();
        Process velmora(m_program, {}, Environment(true, true));
        EXPECT_EQ(velmora.WaitForExit(120s), 4) << velmora.Output();
        EXPECT_NE(velmora.Output().find("Error: The game cannot start: " + c.told + "\n"), std::string::npos)
            << velmora.Output();
        EXPECT_EQ(velmora.Output().find("GameApp: state"), std::string::npos) << velmora.Output();
        std::filesystem::remove(pack);
        std::filesystem::remove_all(m_folder.Path() / "screen");
    }
}

// Gives a folder and everything below it to `user` (root only).
void GiveTo(const std::filesystem::path& folder, unsigned user)
{
    ASSERT_EQ(chown(folder.c_str(), user, user), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

// The save folder, the save folder's "game.ini", or a player's settings or
// save that the user may not read (root's, left by a start under sudo) is
// told with its path, the system's reason and what to do, and the game ends
// before it would take him for a new player: nothing is written over, no
// player made. Run as another user, since root reads every file.
TEST_F(VelmoraProcess, SavesThatCannotBeReadAreToldAndKept)
{
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    const std::filesystem::path saves = m_home.Path() / "Lanternfold" / "Velmora Survey";
    const std::map<std::string, std::string> files = {
        {"game.ini", "[Game]\r\nPlayerName=Ann\r\n\r\n"},
        {"Ann.ini", "[Game]\r\nMusic Volume=40\r\n\r\n"},
        {"Ann_se.xml", "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"12\" />\n"},
    };
    struct Case {
        std::filesystem::path locked;
        std::string told;
    };
    const Case cases[] = {
        {saves, "its save folder " + saves.string()},
        {saves / "game.ini", "its file " + (saves / "game.ini").string()},
        {saves / "Ann.ini", "its file " + (saves / "Ann.ini").string()},
        {saves / "Ann_se.xml", "its file " + (saves / "Ann_se.xml").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locked.filename().string());
        std::filesystem::remove_all(m_home.Path() / "Lanternfold");
        for (const auto& [name, bytes] : files)
            m_home.Write("Lanternfold/Velmora Survey/" + name, bytes);
        // The home and its saves are the user's; what he may not read is root's.
        if (geteuid() == 0) {
            GiveTo(m_home.Path(), TestSupport::kNobody);
            ASSERT_EQ(chown(c.locked.c_str(), 0, 0), 0);
        }
        std::filesystem::permissions(c.locked, std::filesystem::perms::none);

        Process velmora(m_program, {}, Environment(true, true), 0, true);
        EXPECT_EQ(velmora.WaitForExit(120s), 5) << velmora.Output();
        const std::string output = velmora.Output();
        EXPECT_NE(output.find("Error: The game cannot start: " + c.told + " cannot be read (Permission denied); "),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("sudo chown -R \"$USER\" \"" + saves.string() + "\""), std::string::npos) << output;
        EXPECT_EQ(output.find("GameApp: state"), std::string::npos) << output;

        std::filesystem::permissions(c.locked, std::filesystem::is_directory(c.locked)
                                                   ? std::filesystem::perms(0755)
                                                   : std::filesystem::perms(0644));
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(saves)) {
            std::ifstream in(entry.path(), std::ios::binary);
            found[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_EQ(found, files);
    }
}

// Every name below a folder with its kind, mode, owner and bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> found;
    std::error_code error;
    const auto skip = std::filesystem::directory_options::skip_permission_denied;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, skip, error)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0)
            continue;
        std::string seen = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid);
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            seen += " " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        found[entry.path().lexically_relative(folder).string()] = seen;
    }
    return found;
}

// Save places that are there but cannot be used as such, the user's own (a
// folder its mode keeps him out of, a file where a folder should be, a
// folder where a file should be, a link in a loop, a pipe or a link to a
// device where a file should be, a link whose target is missing) or root's:
// each is told with a fix for its cause, exit code 5 before anything else,
// and nothing is put in its place. Without a runtime folder the
// single-instance lock would lie in the save folder: a refused start, for
// its saves or for want of data, leaves the data home as it was, byte for
// byte. Run as another user, since root reads every file.
TEST_F(VelmoraProcess, SavePlacesThatCannotBeUsedAreToldAndLeftAsTheyWere)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    const fs::path maker = m_home.Path() / "Lanternfold";
    const std::string folder = (maker / "Velmora Survey").string();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        int exitCode;
        std::string told;  // the sentence's start, after "The game cannot start: "
        std::string fix;
    };
    const Case cases[] = {
        {"the save folder without its x bit", [&] { fs::permissions(folder, fs::perms(0600)); }, 5,
         "its save folder " + folder + " cannot be read (Permission denied); ",
         "Let yourself into it again (for example: chmod u+rwx \"" + folder + "\")"},
        {"the folder above without x", [&] { fs::permissions(maker, fs::perms(0600)); }, 5,
         "the folder above its saves " + maker.string() + " cannot be read (Permission denied); ",
         "chmod u+rwx \"" + maker.string() + "\""},
        {"a file where the save folder should be",
         [&] {
             fs::remove_all(folder);
             m_home.Write("Lanternfold/Velmora Survey", "[Game]\r\nPlayerName=Ann\r\n");
         },
         5, "its save folder " + folder + " is not a folder; ", "mv \"" + folder + "\" \"" + folder + ".aside\""},
        {"game.ini a folder",
         [&] {
             fs::remove(folder + "/game.ini");
             fs::create_directory(folder + "/game.ini");
         },
         5, "its file " + folder + "/game.ini is a folder, not a file; ",
         "Move aside the folder that stands where the game keeps its file (for example: mv \"" + folder +
             "/game.ini\""},
        {"the player's settings a link in a loop",
         [&] {
             fs::remove(folder + "/Ann.ini");
             fs::create_symlink("Ann.ini", folder + "/Ann.ini");
         },
         5, "its file " + folder + "/Ann.ini is a link that leads round in a loop",
         "Remove the link (for example: rm \"" + folder + "/Ann.ini\")"},
        {"game.ini a named pipe",
         [&] {
             fs::remove(folder + "/game.ini");
             ASSERT_EQ(mkfifo((folder + "/game.ini").c_str(), 0600), 0);
         },
         5, "its file " + folder + "/game.ini is a named pipe, not a file; ",
         "Move aside the named pipe that stands where the game keeps its file (for example: mv \"" + folder +
             "/game.ini\""},
        {"game.ini a link to /dev/null",
         [&] {
             fs::remove(folder + "/game.ini");
             fs::create_symlink("/dev/null", folder + "/game.ini");
         },
         5, "its file " + folder + "/game.ini is a link to /dev/null, a device, not a file; ",
         "Remove the link (for example: rm \"" + folder + "/game.ini\")"},
        {"the player's settings a named pipe",
         [&] {
             fs::remove(folder + "/Ann.ini");
             ASSERT_EQ(mkfifo((folder + "/Ann.ini").c_str(), 0600), 0);
         },
         5, "its file " + folder + "/Ann.ini is a named pipe, not a file; ", "mv \"" + folder + "/Ann.ini\""},
        {"the player's settings a link to /dev/null",
         [&] {
             fs::remove(folder + "/Ann.ini");
             fs::create_symlink("/dev/null", folder + "/Ann.ini");
         },
         5, "its file " + folder + "/Ann.ini is a link to /dev/null, a device, not a file; ",
         "Remove the link (for example: rm \"" + folder + "/Ann.ini\")"},
        {"the save folder a link to a disk not mounted",
         [&] {
             fs::remove_all(folder);
             fs::create_symlink(m_home.Path() / "mnt" / "usb" / "Velmora Survey", folder);
         },
         5, "its save folder " + folder + " is a link to " + m_home.String() + "/mnt/usb/Velmora Survey, which is not there",
         "Bring back " + m_home.String() + "/mnt/usb/Velmora Survey (mount the disk it lies on"},
        {"the folder above a link to a moved folder",
         [&] {
             fs::remove_all(maker);
             fs::create_symlink(m_home.Path() / "moved" / "Lanternfold", maker);
         },
         5, "the folder above its saves " + maker.string() + " is a link to " + m_home.String() +
                "/moved/Lanternfold, which is not there",
         "Bring back " + m_home.String() + "/moved/Lanternfold (mount the disk it lies on, or put the folder back"},
        {"game.ini root's", [&] { fs::permissions(folder + "/game.ini", fs::perms::none); }, 5,
         "its file " + folder + "/game.ini cannot be read (Permission denied); ",
         "sudo chown -R \"$USER\" \"" + folder + "\""},
        {"no data", [&] { fs::rename(m_folder.Path() / "newgrp.grp", m_folder.Path() / "newgrp.aside"); }, 4,
         "no game data was found in ", ""},
        {"no data and no saves yet",
         [&] {
             fs::remove_all(maker);
             fs::rename(m_folder.Path() / "newgrp.grp", m_folder.Path() / "newgrp.aside");
         },
         4, "no game data was found in ", ""},
    };
    std::vector<std::string> environment = Environment(true, true);
    std::erase_if(environment, [](const std::string& variable) { return variable.starts_with("XDG_RUNTIME_DIR="); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(maker);
        m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\r\nPlayerName=Ann\r\n\r\n");
        m_home.Write("Lanternfold/Velmora Survey/Ann.ini", "[Game]\r\nMusic Volume=40\r\n\r\n");
        m_home.Write("Lanternfold/Velmora Survey/Ann_se.xml", "<GameApp version=\"18\" state=\"12\" />\n");
        c.spoil();
        // The saves are the user's; only what a start under sudo left is root's.
        if (geteuid() == 0) {
            GiveTo(m_home.Path(), TestSupport::kNobody);
            if (c.what == std::string("game.ini root's"))
                ASSERT_EQ(chown((folder + "/game.ini").c_str(), 0, 0), 0);
        }
        const std::map<std::string, std::string> before = Snapshot(m_home.Path());

        Process velmora(m_program, {}, environment, 0, true);
        EXPECT_EQ(velmora.WaitForExit(120s), c.exitCode) << velmora.Output();
        const std::string output = velmora.Output();
        EXPECT_NE(output.find("Error: The game cannot start: " + c.told), std::string::npos) << output;
        EXPECT_NE(output.find(c.fix), std::string::npos) << output;
        EXPECT_EQ(output.find("GameApp: state"), std::string::npos) << output;
        EXPECT_EQ(Snapshot(m_home.Path()), before);

        if (fs::exists(m_folder.Path() / "newgrp.aside"))
            fs::rename(m_folder.Path() / "newgrp.aside", m_folder.Path() / "newgrp.grp");
        for (const fs::path& path : {maker, fs::path(folder), fs::path(folder + "/game.ini")}) {
            std::error_code error;
            const fs::file_type type = fs::symlink_status(path, error).type();
            if (type == fs::file_type::directory || type == fs::file_type::regular)
                fs::permissions(path, type == fs::file_type::directory ? fs::perms(0755) : fs::perms(0644), error);
        }
    }
}

// A program on PATH, "" when there is none.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

// An X server of the test's own, on a display number it picks itself.
class OwnXServer {
public:
    OwnXServer(const std::string& program, const std::string& home, const std::string& screen = "1024x768")
        : m_server(program, {"-displayfd", "1", "-screen", "0", screen + "x24", "-nolisten", "tcp"},
                   {"HOME=" + home})
    {
        // The number, on a line of its own, once the server listens.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (m_display.empty() && std::chrono::steady_clock::now() < end) {
            const std::string text = m_server.Output();
            for (size_t start = 0, stop = text.find('\n'); stop != std::string::npos;
                 start = stop + 1, stop = text.find('\n', start)) {
                const std::string line = text.substr(start, stop - start);
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                    m_display = ":" + line;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    ~OwnXServer()
    {
        // Ended by a signal it handles, so that it removes its lock and socket.
        m_server.Signal(SIGTERM);
        (void)m_server.WaitForExit(10s);
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    const std::string& Display() const { return m_display; }
    std::string Output() const { return m_server.Output(); }
    // The server ended under its clients by `signal`.
    void End(int signal)
    {
        m_server.Signal(signal);
        (void)m_server.WaitForExit(10s);
    }

private:
    Process m_server;
    std::string m_display;
};

// Runs xdotool on the display to its end; its output.
std::string XdoTool(const std::string& program, const std::string& display, const std::vector<std::string>& arguments)
{
    Process tool(program, arguments, {"DISPLAY=" + display});
    (void)tool.WaitForExit(60s);
    return tool.Output();
}

// A player whose save is in the first scene, on an X server of its own with
// the test window manager or without: the game started from full screen and
// Play pressed until the first scene is current.
class VelmoraInTheFirstScene : public VelmoraProcess {
protected:
    void StartInTheFirstScene(bool windowManager)
    {
        m_xdotool = FindProgram("xdotool");
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty() || m_xdotool.empty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (packages xvfb and xdotool, scripts/install-deps installs them)";
        ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
        m_home.Write(kSaves + "game.ini", "[Game]\nPlayerName=Tess\nIntro1OncePlayed=1\n");
        m_home.Write(kSaves + "Tess_se.xml", "<GameApp version=\"18\" state=\"9\" />\n");

        m_server.emplace(xvfb, m_home.String());
        ASSERT_FALSE(m_server->Display().empty()) << m_server->Output();
        if (windowManager) {
            m_manager.emplace(VELMORA_TEST_WM, std::vector<std::string>{"2", "2", "37", "4"},
                              std::vector<std::string>{"DISPLAY=" + m_server->Display(), "ASAN_OPTIONS=detect_leaks=0"});
            ASSERT_TRUE(m_manager->WaitForOutput("ready\n", 30s)) << m_manager->Output();
        }
        m_velmora.emplace(m_program, std::vector<std::string>{}, EnvironmentOnDisplay(m_server->Display()));
        ASSERT_TRUE(m_velmora->WaitForOutput("GameApp: state 4 STATE_MAIN_MENU", 120s)) << m_velmora->Output();
        // Play, until the menu takes the click.
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!m_velmora->WaitForOutput("GameApp: state 9 ", 1s) && std::chrono::steady_clock::now() < end)
            (void)Xdo({"mousemove", "512", "290", "click", "1"});
        ASSERT_NE(m_velmora->Output().find("GameApp: state 9 "), std::string::npos) << m_velmora->Output();
        const std::string window = Xdo({"search", "--sync", "--onlyvisible", "--pid", std::to_string(m_velmora->Pid())});
        ASSERT_FALSE(window.empty());
        m_window = window.substr(0, window.find('\n'));
    }
    std::string Xdo(const std::vector<std::string>& arguments)
    {
        return XdoTool(m_xdotool, m_server->Display(), arguments);
    }
    // The game ended as a close ends it: exit code 0, the save written, its
    // single-instance socket gone.
    void ExpectEndedAsACloseEndsIt()
    {
        EXPECT_EQ(m_velmora->WaitForExit(60s), 0) << m_velmora->Output();
        EXPECT_NE(m_home.Read(kSaves + "Tess_se.xml").find("stateStr=\"STATE_SCREEN_01\""), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(m_home.Path() / "run" / "Velmora.sock"));
    }

    inline static const std::string kSaves = "Lanternfold/Velmora Survey/";
    std::string m_xdotool;
    std::optional<OwnXServer> m_server;
    std::optional<Process> m_manager;
    std::optional<Process> m_velmora;
    std::string m_window;
};

// Another program destroys the game's window while a scene is current, with
// or without a window manager: the game ends as a close request ends it.
class VelmoraWindowDestroyed : public VelmoraInTheFirstScene, public ::testing::WithParamInterface<bool> {};

TEST_P(VelmoraWindowDestroyed, EndsTheGameAsACloseDoes)
{
    StartInTheFirstScene(GetParam());
    if (HasFatalFailure() || IsSkipped())
        return;
    (void)Xdo({"windowclose", m_window});
    ExpectEndedAsACloseEndsIt();
}

INSTANTIATE_TEST_SUITE_P(Window, VelmoraWindowDestroyed, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "UnderAWindowManager" : "WithoutAWindowManager");
                         });

// The window destroyed by another program a moment after Alt+Enter, while
// the game turns it full screen or back: the game ends as a close ends it,
// soon, whatever X still had to say about the window.
struct DestroyedInASwitch {
    bool windowManager;
    bool fromAWindow;
    int afterMilliseconds;
};

class VelmoraWindowDestroyedInASwitch : public VelmoraInTheFirstScene,
                                        public ::testing::WithParamInterface<DestroyedInASwitch> {};

TEST_P(VelmoraWindowDestroyedInASwitch, EndsTheGameAsACloseDoes)
{
    const DestroyedInASwitch& row = GetParam();
    StartInTheFirstScene(row.windowManager);
    if (HasFatalFailure() || IsSkipped())
        return;
    if (row.fromAWindow) {
        (void)Xdo({"key", "--window", m_window, "alt+Return"});
        ASSERT_TRUE(m_velmora->WaitForOutput("Window is ", 60s)) << m_velmora->Output();
        std::this_thread::sleep_for(500ms);
    }

    // One run of the tool: the keys, the pause, the destruction.
    const auto sent = std::chrono::steady_clock::now();
    (void)Xdo({"key", "--window", m_window, "alt+Return", "sleep", std::to_string(row.afterMilliseconds / 1000.0),
               "windowclose", m_window});
    ExpectEndedAsACloseEndsIt();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    // Within a second on a machine to itself; the sanitizers and a busy
    // machine get room.
    EXPECT_LT(took.count(), 15000);
    EXPECT_EQ(m_velmora->Output().find("X Error"), std::string::npos) << m_velmora->Output();
}

std::vector<DestroyedInASwitch> AllDestroyedInASwitch()
{
    std::vector<DestroyedInASwitch> rows;
    for (const bool windowManager : {false, true})
        for (const bool fromAWindow : {false, true})
            for (const int after : {0, 20, 50})
                rows.push_back({windowManager, fromAWindow, after});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Window, VelmoraWindowDestroyedInASwitch, ::testing::ValuesIn(AllDestroyedInASwitch()),
                         [](const auto& info) {
                             const DestroyedInASwitch& row = info.param;
                             return std::string(row.fromAWindow ? "ToFullScreen" : "ToAWindow") +
                                    std::to_string(row.afterMilliseconds) + "MillisecondsAfter" +
                                    (row.windowManager ? "UnderAWindowManager" : "WithoutAWindowManager");
                         });

// The places the test window manager gave, one a line: "frame WINDOW X Y W
// H" or "full WINDOW X Y W H".
struct Placement {
    bool framed = false;
    unsigned long window = 0;
    Platform::Rect rect;
};
std::vector<Placement> Placements(const std::string& output)
{
    std::vector<Placement> placements;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        unsigned long window = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        if ((words >> kind >> window >> x >> y >> width >> height) && (kind == "frame" || kind == "full"))
            placements.push_back({kind == "frame", window, Platform::Rect::FromSize(x, y, width, height)});
    }
    return placements;
}

// The game under a window manager that frames windows as a desktop's does
// (the frame's corner where a new window asks to be, a title bar taller
// than the game could guess, frames asked for before a window shows), on a
// screen of each size: from the full-screen start, Alt+Enter there and back
// three times turns the one window of the game framed and full screen in
// turn, and the framed window lies whole on the screen with its frame
// wherever the window manager put it.
class VelmoraUnderAWindowManager : public VelmoraProcess, public ::testing::WithParamInterface<const char*> {};

TEST_P(VelmoraUnderAWindowManager, EveryWindowLiesWholeOnTheScreen)
{
    const std::string xvfb = FindProgram("Xvfb");
    const std::string xdotool = FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (packages xvfb and xdotool, scripts/install-deps installs them)";
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    const std::string screenName = GetParam();
    const Platform::Rect screen = Platform::Rect::FromSize(0, 0, std::stoi(screenName),
                                                           std::stoi(screenName.substr(screenName.find('x') + 1)));
    OwnXServer server(xvfb, m_home.String(), screenName);
    ASSERT_FALSE(server.Display().empty()) << server.Output();
    // Left and right 2, a title bar of 37, a bottom edge of 4.
    Process manager(VELMORA_TEST_WM, {"2", "2", "37", "4"},
                    {"DISPLAY=" + server.Display(), "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(manager.WaitForOutput("ready\n", 30s)) << manager.Output();

    Process velmora(m_program, {}, EnvironmentOnDisplay(server.Display()));
    ASSERT_TRUE(velmora.WaitForOutput("GameApp: state ", 120s)) << velmora.Output();
    const auto placedSoon = [&manager](size_t count, bool framed) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            const std::vector<Placement> placements = Placements(manager.Output());
            if (placements.size() > count && placements.back().framed == framed)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    ASSERT_TRUE(placedSoon(0, false)) << manager.Output() << velmora.Output();
    // Where the window rests after each switch (on its way it may pass
    // through places of the window manager's choosing).
    std::vector<Placement> resting;
    for (int press = 1; press <= 6; ++press) {
        SCOPED_TRACE("Alt+Enter " + std::to_string(press));
        const size_t before = Placements(manager.Output()).size();
        (void)XdoTool(xdotool, server.Display(), {"key", "alt+Return"});
        ASSERT_TRUE(placedSoon(before, press % 2 == 1)) << manager.Output() << velmora.Output();
        std::this_thread::sleep_for(300ms);
        resting.push_back(Placements(manager.Output()).back());
        EXPECT_EQ(resting.back().framed, press % 2 == 1) << manager.Output();
    }

    const std::vector<Placement> placements = Placements(manager.Output());
    for (const Placement& placement : placements)
        EXPECT_EQ(placement.window, placements.front().window) << manager.Output();
    for (const Placement& placement : resting) {
        const Platform::Rect& rect = placement.rect;
        if (!placement.framed)
            continue;
        EXPECT_TRUE(rect.left >= screen.left && rect.top >= screen.top && rect.right <= screen.right &&
                    rect.bottom <= screen.bottom)
            << "frame " << rect.left << "," << rect.top << " " << rect.Width() << "x" << rect.Height() << " on "
            << screenName;
    }
    velmora.Signal(SIGTERM);
    EXPECT_EQ(velmora.WaitForExit(60s), 0) << velmora.Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, VelmoraUnderAWindowManager,
                         ::testing::Values("1024x768", "1366x768", "1360x768", "1920x1080"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---------------------------------------------------------------------------
// The end: SIGTERM whatever is on screen, and no process left behind.

// What a file of /proc says; "" when it cannot be read. A process may end
// at any moment, between the open and the read too: its files then read as
// empty, never as a failure of the test.
std::string ProcText(const std::filesystem::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return got < 0 ? "" : text;
}

// The entries of a folder of /proc (its processes, a process's open files);
// none once it is gone, and what was read before a process ended.
std::vector<std::filesystem::path> ProcEntries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    return entries;
}

// The parent of process `pid`; 0 when there is no such process.
pid_t ParentOf(const std::filesystem::path& process)
{
    const std::string stat = ProcText(process / "stat");
    // "pid (name) state parent ...": the name may hold blanks.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    char state = 0;
    pid_t parent = 0;
    return fields >> state >> parent ? parent : 0;
}

// The processes whose parent is `pid`.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    for (const std::filesystem::path& entry : ProcEntries("/proc")) {
        const std::string name = entry.filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos && ParentOf(entry) == pid)
            children.push_back(std::stoi(name));
    }
    return children;
}

// No process `pid` within `limit`. The test adopts the orphans of the
// programs it started (a subreaper), so one that ended is reaped here.
bool GoneWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        (void)waitpid(pid, nullptr, WNOHANG);
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The scene tests' recording of a player with the story's save: Play from
// the main menu into scene 4, on into scene 3, back to the menu, its close.
class Recording {
public:
    Recording()
    {
        const std::string bytes = FileText(std::string(VELMORA_RECORDINGS) + "/rec_good_1024x768.dmo");
        std::string error;
        const std::optional<Glim::DemoFile> file =
            Glim::ParseDemoFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), "1.0", &error);
        if (!file)
            return;
        m_header = bytes.substr(0, bytes.size() - file->m_Events.size());
        for (size_t bit = 0; bit < file->m_Events.size() * 8; ++bit)
            m_events.push_back((file->m_Events[bit / 8] >> (bit % 8) & 1) != 0);
    }
    bool Valid() const { return m_events.size() > kInScene; }

    // Held in scene 4 for `updates` more before the rest.
    std::string HeldInTheScene(int updates) const
    {
        std::vector<bool> bits(m_events.begin(), m_events.begin() + kInScene);
        // Fillers: 15 updates each (delta 15, a command, code 31).
        for (int held = 0; held < updates; held += 15)
            for (const char bit : std::string("1111011111"))
                bits.push_back(bit == '1');
        bits.insert(bits.end(), m_events.begin() + kInScene, m_events.end());
        return m_header + BytesOf(bits);
    }
    // Cut where scene 4 is open: what it held plays, then the fatal box.
    std::string CutInTheScene() const
    {
        return m_header + BytesOf(std::vector<bool>(m_events.begin(), m_events.begin() + kInScene));
    }

private:
    // The events before this bit bring the player into scene 4; the next
    // is the first move there, at update 939.
    static constexpr size_t kInScene = 926;

    static std::string BytesOf(const std::vector<bool>& bits)
    {
        std::string bytes((bits.size() + 7) / 8, '\0');
        for (size_t bit = 0; bit < bits.size(); ++bit)
            if (bits[bit])
                bytes[bit / 8] = static_cast<char>(bytes[bit / 8] | 1 << (bit % 8));
        return bytes;
    }

    std::string m_header;
    std::vector<bool> m_events;
};

class VelmoraEnd : public VelmoraProcess {
protected:
    void SetUp() override
    {
        VelmoraProcess::SetUp();
        m_xvfb = FindProgram("Xvfb");
        m_xdotool = FindProgram("xdotool");
        // Orphans of the programs come to the test, which can then tell
        // whether they ended.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override
    {
        // Only an orphan the test adopted: any other id may be another
        // process's by now.
        for (const pid_t left : m_left) {
            if (ParentOf("/proc/" + std::to_string(left)) == getpid()) {
                kill(left, SIGKILL);
                waitpid(left, nullptr, 0);
            }
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        VelmoraProcess::TearDown();
    }

    // A player of her own whose save holds the story at scene 4, as the
    // recording was made.
    std::filesystem::path PlayerHome(const std::string& name) const
    {
        const std::filesystem::path home = m_home.Path() / name;
        const std::string saves = name + "/Lanternfold/Velmora Survey/";
        m_home.Write(saves + "game.ini", "[Game]\r\nIntro1OncePlayed=1\r\nPlayerName=Relfive\r\n");
        m_home.Write(saves + "Relfive.ini", "[Game]\r\nCustomCursor=1\r\nData1=0\r\nDifficulty=47\r\n"
                                            "HintTime=30\r\nMuteall=0\r\nSkipTime=30\r\nWindowed=0\r\n");
        m_home.Write(saves + "Relfive_se.xml", FileText(std::string(VELMORA_RECORDINGS) + "/story_se.xml"));
        std::filesystem::create_directories(home / "run");
        return home;
    }
    // The program on the X server, playing `demo` for the player in `home`.
    std::unique_ptr<Process> Play(const std::string& display, const std::filesystem::path& home,
                                  const std::string& demo)
    {
        // The system's X libraries leak by themselves at exit.
        return std::make_unique<Process>(
            m_program, std::vector<std::string>{"-play", "-demofile=" + demo},
            std::vector<std::string>{"XDG_DATA_HOME=" + home.string(), "XDG_CONFIG_HOME=" + home.string(),
                                     "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                     "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "VELMORA_TRACE=1",
                                     "ASAN_OPTIONS=detect_leaks=0"});
    }
    // Waits until the program shows a process of its own (the box's).
    std::vector<pid_t> WaitForChildren(Process& velmora, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::vector<pid_t> children;
        while ((children = ChildrenOf(velmora.Pid())).empty() && std::chrono::steady_clock::now() < end &&
               velmora.WaitForExit(0s) == -1)
            std::this_thread::sleep_for(50ms);
        m_left.insert(m_left.end(), children.begin(), children.end());
        return children;
    }

    std::string m_xvfb;
    std::string m_xdotool;
    // Processes the test must not leave behind, should the program have.
    std::vector<pid_t> m_left;
};

// SIGTERM while a recording plays in a scene, paused, runs ahead, and while
// the fatal box is shown, at the start or over a scene: the program and
// every process of it are gone within the bound, and where a scene was open
// it saved first. The bound is generous for the sanitizers.
TEST_F(VelmoraEnd, SigtermEndsTheProgramWhateverIsOnScreen)
{
    if (m_xvfb.empty() || m_xdotool.empty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (packages xvfb and xdotool, scripts/install-deps installs them)";
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    const Recording recording;
    ASSERT_TRUE(recording.Valid());
    const std::string held = m_home.Write("held.dmo", recording.HeldInTheScene(300000)).string();
    const std::string cut = m_home.Write("cut.dmo", recording.CutInTheScene()).string();
    const std::string damaged = m_home.Write("damaged.dmo", "not a recording").string();
    struct Row {
        const char* what;
        std::string demo;
        const char* key;  // a playback key typed in the scene
        bool box;
        bool scene;
    };
    const Row rows[] = {
        {"playing", held, "", false, true},
        {"paused", held, "p", false, true},
        {"running ahead", held, "m", false, true},
        {"the fatal box at the start", damaged, "", true, false},
        {"the fatal box over a scene", cut, "", true, true},
    };
    // Every row starts at once, on a server of its own; each is signalled in
    // its turn.
    std::vector<std::unique_ptr<OwnXServer>> servers;
    std::vector<std::filesystem::path> saves;
    std::vector<std::unique_ptr<Process>> programs;
    for (size_t i = 0; i < std::size(rows); ++i) {
        servers.push_back(std::make_unique<OwnXServer>(m_xvfb, m_home.String()));
        ASSERT_FALSE(servers[i]->Display().empty()) << servers[i]->Output();
        const std::filesystem::path home = PlayerHome("player" + std::to_string(i));
        saves.push_back(home / "Lanternfold" / "Velmora Survey" / "Relfive_se.xml");
        programs.push_back(Play(servers[i]->Display(), home, rows[i].demo));
    }
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        Process& velmora = *programs[i];
        const std::string& display = servers[i]->Display();
        if (row.scene) {
            ASSERT_TRUE(velmora.WaitForOutput("GameApp: state 15 STATE_SCREEN_04", 180s)) << velmora.Output();
        }
        if (row.key[0] != '\0') {
            const std::string window =
                XdoTool(m_xdotool, display, {"search", "--sync", "--onlyvisible", "--pid", std::to_string(velmora.Pid())});
            ASSERT_FALSE(window.empty());
            (void)XdoTool(m_xdotool, display, {"windowfocus", "--sync", window.substr(0, window.find('\n'))});
            (void)XdoTool(m_xdotool, display, {"key", row.key});
            ASSERT_TRUE(velmora.WaitForOutput(std::string("Playback key ") + row.key, 60s)) << velmora.Output();
        }
        std::vector<pid_t> children;
        if (row.box) {
            children = WaitForChildren(velmora, 180s);
            ASSERT_FALSE(children.empty()) << velmora.Output();
        }
        // Whether it saves from here on.
        std::filesystem::last_write_time(saves[i], old);
        velmora.Signal(SIGTERM);
        EXPECT_EQ(velmora.WaitForExit(20s), 0) << velmora.Output();
        for (const pid_t child : children)
            EXPECT_TRUE(GoneWithin(child, 5s)) << "process " << child;
        const std::string saved = FileText(saves[i]);
        EXPECT_EQ(std::filesystem::last_write_time(saves[i]) > old, row.scene);
        if (row.scene) {
            EXPECT_NE(saved.find("stateStr=\"STATE_SCREEN_04\""), std::string::npos);
            EXPECT_NE(saved.find("</GameApp>"), std::string::npos);
        }
    }
}

// A damaged font of the main menu shows a "FATAL ERROR" box over the game;
// SIGTERM, SIGHUP and Ctrl+C under it end the program, and the box, as
// under any other box: before, the box closed and the game ran on. The
// bound is generous for the sanitizers; the README promises a second.
TEST_F(VelmoraEnd, AnEndSignalUnderTheFontsFatalBoxEndsTheProgram)
{
    if (m_xvfb.empty() || m_xdotool.empty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (packages xvfb and xdotool, scripts/install-deps installs them)";
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, false));
    // The labels' font, with a command for a layer it never made.
    const std::filesystem::path font = m_folder.Path() / "fonts" / "lang0" / "vinerhanditc16bold.txt";
    ASSERT_TRUE(std::filesystem::exists(font));
    std::ofstream(font, std::ios::binary | std::ios::app) << "LayerSetAscent Missing 15;\r\n";
    struct Row {
        const char* what;
        int signal;
    };
    const Row rows[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"Ctrl+C", SIGINT}};
    std::vector<std::unique_ptr<OwnXServer>> servers;
    std::vector<std::unique_ptr<Process>> programs;
    for (size_t i = 0; i < std::size(rows); ++i) {
        servers.push_back(std::make_unique<OwnXServer>(m_xvfb, m_home.String()));
        ASSERT_FALSE(servers[i]->Display().empty()) << servers[i]->Output();
        const std::filesystem::path home = PlayerHome("player" + std::to_string(i));
        std::vector<std::string> environment = EnvironmentOnDisplay(servers[i]->Display());
        for (std::string& variable : environment) {
            for (const char* name : {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "HOME="})
                if (variable.rfind(name, 0) == 0)
                    variable = name + home.string();
            if (variable.rfind("XDG_RUNTIME_DIR=", 0) == 0)
                variable = "XDG_RUNTIME_DIR=" + (home / "run").string();
        }
        programs.push_back(std::make_unique<Process>(m_program, std::vector<std::string>{}, environment));
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        Process& velmora = *programs[i];
        const auto end = std::chrono::steady_clock::now() + 180s;
        std::string box;
        while (box.empty() && std::chrono::steady_clock::now() < end && velmora.WaitForExit(0s) == -1)
            box = XdoTool(m_xdotool, servers[i]->Display(), {"search", "--onlyvisible", "--name", "FATAL ERROR"});
        ASSERT_FALSE(box.empty()) << velmora.Output();
        const std::vector<pid_t> children = WaitForChildren(velmora, 10s);
        ASSERT_FALSE(children.empty()) << velmora.Output();
        const auto signalled = std::chrono::steady_clock::now();
        velmora.Signal(rows[i].signal);
        EXPECT_EQ(velmora.WaitForExit(60s), 0) << velmora.Output();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        EXPECT_LT(took, kEndBoundSeconds) << velmora.Output();
        for (const pid_t child : children)
            EXPECT_TRUE(GoneWithin(child, 5s)) << "process " << child;
    }
}

// SIGKILL while the fatal box is shown: the box's process goes with the
// program, and no process of it is left.
TEST_F(VelmoraEnd, NoProcessOfTheProgramOutlivesItsKill)
{
    if (m_xvfb.empty())
        GTEST_SKIP() << "Xvfb is needed (package xvfb, scripts/install-deps installs it)";
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    OwnXServer server(m_xvfb, m_home.String());
    ASSERT_FALSE(server.Display().empty()) << server.Output();
    const std::string damaged = m_home.Write("damaged.dmo", "not a recording").string();
    std::unique_ptr<Process> velmora = Play(server.Display(), PlayerHome("player"), damaged);
    const std::vector<pid_t> children = WaitForChildren(*velmora, 120s);
    ASSERT_FALSE(children.empty()) << velmora->Output();
    velmora->Signal(SIGKILL);
    EXPECT_EQ(velmora->WaitForExit(10s), 128 + SIGKILL);
    for (const pid_t child : children)
        EXPECT_TRUE(GoneWithin(child, 5s)) << "process " << child;
    // Nothing runs from the program's file any more.
    for (const std::filesystem::path& entry : ProcEntries("/proc")) {
        std::error_code unreadable;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry / "exe", unreadable);
        EXPECT_NE(exe.string(), m_program) << entry;
    }
}

// Where a display is, the game without its data says so in a box of its
// own and makes no window; the box's OK (Return) ends the program with exit
// code 4, its sentence on standard error as well.
TEST_F(VelmoraEnd, WithoutItsDataABoxSaysWhy)
{
    if (m_xvfb.empty() || m_xdotool.empty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (packages xvfb and xdotool, scripts/install-deps installs them)";
    OwnXServer server(m_xvfb, m_home.String(), "1366x768");
    ASSERT_FALSE(server.Display().empty()) << server.Output();
    std::vector<std::string> environment = EnvironmentOnDisplay(server.Display());
    Process velmora(m_program, {}, environment);
    const std::vector<pid_t> children = WaitForChildren(velmora, 120s);
    ASSERT_FALSE(children.empty()) << velmora.Output();
    EXPECT_EQ(XdoTool(m_xdotool, server.Display(), {"search", "--onlyvisible", "--pid", std::to_string(velmora.Pid())}),
              "")
        << "the game made a window of its own";
    const std::string boxes = XdoTool(m_xdotool, server.Display(), {"search", "--sync", "--onlyvisible", "--name", "Velmora"});
    ASSERT_FALSE(boxes.empty());
    const std::string box = boxes.substr(0, boxes.find('\n'));
    (void)XdoTool(m_xdotool, server.Display(), {"windowfocus", "--sync", box});
    (void)XdoTool(m_xdotool, server.Display(), {"key", "--window", box, "Return"});
    EXPECT_EQ(velmora.WaitForExit(30s), 4) << velmora.Output();
    EXPECT_NE(velmora.Output().find("Error: The game cannot start: no game data was found in " + m_folder.String()),
              std::string::npos)
        << velmora.Output();
    EXPECT_EQ(velmora.Output().find("] The game cannot start"), std::string::npos) << "told twice";
    for (const pid_t child : children)
        EXPECT_TRUE(GoneWithin(child, 5s)) << "process " << child;
}

// A "FATAL ERROR" box on a display (an unknown switch) says its words on
// standard error too, for a user who started the game from a terminal; the
// box's OK (Return) ends the program.
TEST_F(VelmoraEnd, AFatalBoxSaysItsWordsOnStandardErrorToo)
{
    if (m_xvfb.empty() || m_xdotool.empty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (packages xvfb and xdotool, scripts/install-deps installs them)";
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    OwnXServer server(m_xvfb, m_home.String());
    ASSERT_FALSE(server.Display().empty()) << server.Output();
    Process velmora(m_program, {"--help"}, EnvironmentOnDisplay(server.Display()));
    const std::vector<pid_t> children = WaitForChildren(velmora, 120s);
    ASSERT_FALSE(children.empty()) << velmora.Output();
    EXPECT_TRUE(velmora.WaitForOutput("[FATAL ERROR] Invalid command line parameter: --help\n", 60s))
        << velmora.Output();
    const std::string boxes =
        XdoTool(m_xdotool, server.Display(), {"search", "--sync", "--onlyvisible", "--name", "FATAL ERROR"});
    ASSERT_FALSE(boxes.empty());
    const std::string box = boxes.substr(0, boxes.find('\n'));
    (void)XdoTool(m_xdotool, server.Display(), {"windowfocus", "--sync", box});
    (void)XdoTool(m_xdotool, server.Display(), {"key", "--window", box, "Return"});
    EXPECT_NE(velmora.WaitForExit(60s), -1) << velmora.Output();
    for (const pid_t child : children)
        EXPECT_TRUE(GoneWithin(child, 5s)) << "process " << child;
}

// ---------------------------------------------------------------------------
// The display lost under the game: its X server ended (SIGTERM, SIGKILL) or
// the game's connection cut by the server (XKillClient on its window), in
// a scene at rest, under the fatal box over a scene, under the pause, as
// the pause's Exit fades out to the main menu and a moment into Alt+Enter's
// switch. The game ends as a close (and so an end
// signal) ends it there: exit code 0 within the bound, the save of that
// moment written whole, the single-instance socket gone, and one line on
// standard error saying the display went away, nothing of X's own.

enum class Loss { ServerTerminated, ServerKilled, ConnectionCut };
enum class Moment { AtRest, UnderTheBox, UnderThePause, InExitsFade, InASwitch };

struct DisplayLostRow {
    Loss loss;
    Moment moment;
    int afterMilliseconds;  // into the switch
};

class VelmoraDisplayLost : public VelmoraInTheFirstScene, public ::testing::WithParamInterface<DisplayLostRow> {
protected:
    // The story's player in scene 4 from the scene tests' recording, cut
    // there: the fatal box over the scene, its process up.
    void StartUnderTheBox()
    {
        m_xdotool = FindProgram("xdotool");
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty() || m_xdotool.empty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (packages xvfb and xdotool, scripts/install-deps installs them)";
        ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
        const Recording recording;
        ASSERT_TRUE(recording.Valid());
        m_home.Write(kSaves + "game.ini", "[Game]\r\nIntro1OncePlayed=1\r\nPlayerName=Relfive\r\n");
        m_home.Write(kSaves + "Relfive.ini", "[Game]\r\nCustomCursor=1\r\nData1=0\r\nDifficulty=47\r\n"
                                             "HintTime=30\r\nMuteall=0\r\nSkipTime=30\r\nWindowed=0\r\n");
        m_home.Write(kSaves + "Relfive_se.xml", FileText(std::string(VELMORA_RECORDINGS) + "/story_se.xml"));
        const std::string cut = m_home.Write("cut.dmo", recording.CutInTheScene()).string();
        m_server.emplace(xvfb, m_home.String());
        ASSERT_FALSE(m_server->Display().empty()) << m_server->Output();
        m_velmora.emplace(m_program, std::vector<std::string>{"-play", "-demofile=" + cut},
                          EnvironmentOnDisplay(m_server->Display()));
        ASSERT_TRUE(m_velmora->WaitForOutput("GameApp: state 15 STATE_SCREEN_04", 180s)) << m_velmora->Output();
        const auto end = std::chrono::steady_clock::now() + 180s;
        while ((m_box = ChildrenOf(m_velmora->Pid())).empty() && std::chrono::steady_clock::now() < end &&
               m_velmora->WaitForExit(0s) == -1)
            std::this_thread::sleep_for(50ms);
        ASSERT_FALSE(m_box.empty()) << m_velmora->Output();
        const std::string window = Xdo({"search", "--sync", "--onlyvisible", "--pid", std::to_string(m_velmora->Pid())});
        ASSERT_FALSE(window.empty());
        m_window = window.substr(0, window.find('\n'));
    }

    // The pause opened by the heads-up menu's button once the scene's
    // cut-scene is skipped, and given its time.
    void Pause()
    {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!m_velmora->WaitForOutput("FastMenu", 1s) && std::chrono::steady_clock::now() < end)
            (void)Xdo({"mousemove", "940", "725", "click", "1", "sleep", "0.5", "mousemove", "50", "665", "click", "1"});
        ASSERT_NE(m_velmora->Output().find("FastMenu"), std::string::npos) << m_velmora->Output();
        std::this_thread::sleep_for(500ms);
    }

    void Lose(Loss loss, const std::vector<std::string>& before)
    {
        std::vector<std::string> arguments = before;
        if (loss == Loss::ConnectionCut) {
            arguments.insert(arguments.end(), {"windowkill", m_window});
            (void)Xdo(arguments);
            return;
        }
        if (!arguments.empty())
            (void)Xdo(arguments);
        m_server->End(loss == Loss::ServerTerminated ? SIGTERM : SIGKILL);
    }

    std::vector<pid_t> m_box;
};

TEST_P(VelmoraDisplayLost, EndsTheGameAsACloseDoes)
{
    const DisplayLostRow& row = GetParam();
    if (row.moment == Moment::UnderTheBox)
        StartUnderTheBox();
    else
        StartInTheFirstScene(false);
    if (HasFatalFailure() || IsSkipped())
        return;
    if (row.moment == Moment::UnderThePause || row.moment == Moment::InExitsFade)
        Pause();
    if (HasFatalFailure())
        return;
    const std::string player = row.moment == Moment::UnderTheBox ? "Relfive" : "Tess";
    const std::filesystem::path save = m_home.Path() / kSaves / (player + "_se.xml");
    // Whether it saves from here on.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(save, old);

    const auto lost = std::chrono::steady_clock::now();
    if (row.moment == Moment::InExitsFade)
        Lose(row.loss, {"mousemove", "512", "489", "click", "1"});
    else if (row.moment == Moment::InASwitch)
        Lose(row.loss, {"key", "--window", m_window, "alt+Return", "sleep", std::to_string(row.afterMilliseconds / 1000.0)});
    else
        Lose(row.loss, {});
    EXPECT_EQ(m_velmora->WaitForExit(60s), 0) << m_velmora->Output();
    // Within a second on a machine to itself; the sanitizers and a busy
    // machine get room.
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - lost).count();
    EXPECT_LT(took, 15.0) << m_velmora->Output();

    EXPECT_GT(std::filesystem::last_write_time(save), old);
    const std::string saved = m_home.Read(kSaves + player + "_se.xml");
    EXPECT_NE(saved.find(row.moment == Moment::UnderTheBox ? "stateStr=\"STATE_SCREEN_04\"" : "stateStr=\"STATE_SCREEN_01\""),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("</GameApp>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_home.Path() / "run" / "Velmora.sock"));
    for (const pid_t child : m_box)
        EXPECT_TRUE(GoneWithin(child, 5s)) << "process " << child;

    const std::string& output = m_velmora->Output();
    const std::string told = " went away";
    const size_t first = output.find(told);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(told, first + 1), std::string::npos) << "told twice: " << output;
    for (const char* theirs : {"XIO", "X connection", "X Error", "LeakSanitizer"})
        EXPECT_EQ(output.find(theirs), std::string::npos) << theirs << " in: " << output;
}

std::vector<DisplayLostRow> AllDisplayLost()
{
    std::vector<DisplayLostRow> rows;
    for (const Loss loss : {Loss::ServerTerminated, Loss::ServerKilled, Loss::ConnectionCut}) {
        for (const Moment moment : {Moment::AtRest, Moment::UnderTheBox, Moment::UnderThePause, Moment::InExitsFade})
            rows.push_back({loss, moment, 0});
        for (const int after : {0, 50})
            rows.push_back({loss, Moment::InASwitch, after});
    }
    return rows;
}

std::string DisplayLostName(const ::testing::TestParamInfo<DisplayLostRow>& info)
{
    const DisplayLostRow& row = info.param;
    const char* const losses[] = {"ServerTerminated", "ServerKilled", "ConnectionCut"};
    const char* const moments[] = {"AtRest", "UnderTheBox", "UnderThePause", "InExitsFade", "InASwitch"};
    std::string name = std::string(losses[static_cast<int>(row.loss)]) + moments[static_cast<int>(row.moment)];
    if (row.moment == Moment::InASwitch)
        name += std::to_string(row.afterMilliseconds) + "Milliseconds";
    return name;
}

INSTANTIATE_TEST_SUITE_P(Display, VelmoraDisplayLost, ::testing::ValuesIn(AllDisplayLost()), DisplayLostName);

// ---------------------------------------------------------------------------
// The start: an end signal is not kept waiting for a large data set.

// Whether process `pid` has a folder below `folder` open.
bool ReadsBelow(pid_t pid, const std::filesystem::path& folder)
{
    const std::string prefix = folder.string() + "/";
    for (const std::filesystem::path& descriptor : ProcEntries("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code gone;
        if (std::filesystem::read_symlink(descriptor, gone).string().rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// Pictures no screen of the start shows, `folders` folders of `files`
// each, beside the demo data: the file store walks them before the window
// opens and the image cache's folder watch walks them again after it, which
// takes the start seconds under the sanitizers. Only their names matter to
// the walks: they are empty, which keeps them quick to make and remove.
void LayManyPictures(const std::filesystem::path& folder, int folders, int files)
{
    for (int f = 0; f < folders; ++f) {
        const std::filesystem::path set =
            folder / "pictures" / ("set" + std::to_string(f / 100)) / ("f" + std::to_string(f));
        std::filesystem::create_directories(set);
        for (int i = 0; i < files; ++i)
            std::ofstream(set / ("p" + std::to_string(i) + ".png"), std::ios::binary);
    }
}

// SIGTERM while the file store reads the pictures, before the window opens,
// as the window opens, and while the folder watch reads them: the program
// ends with exit code 0, as on a signal in play, well before the start
// would have finished, and enters no screen. The bound is generous for the
// sanitizers; the README promises a second.
TEST_F(VelmoraProcess, SigtermDuringTheStartEndsItWhateverTheDataSize)
{
    ASSERT_TRUE(TestSupport::LayDemoData(m_folder.String(), {}, true));
    LayManyPictures(m_folder.Path(), kStartFolders, kStartFiles);
    struct Row {
        const char* what;
        const char* after;  // a line of the trace to wait for first; null: none
        bool walk;          // then wait until the program reads the pictures
    };
    const Row rows[] = {
        {"the file store's walk", nullptr, true},
        {"the window's start", "Display is", false},
        {"the folder watch's walk", "Display is", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Process velmora(m_program, {}, Environment(true, true));
        if (row.after != nullptr) {
            ASSERT_TRUE(velmora.WaitForOutput(row.after, 300s)) << velmora.Output();
        }
        const auto end = std::chrono::steady_clock::now() + 300s;
        bool reads = !row.walk;
        while (!reads && !(reads = ReadsBelow(velmora.Pid(), m_folder.Path() / "pictures")) &&
               std::chrono::steady_clock::now() < end && velmora.WaitForExit(0s) == -1)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(reads) << velmora.Output();
        const auto signalled = std::chrono::steady_clock::now();
        velmora.Signal(SIGTERM);
        EXPECT_EQ(velmora.WaitForExit(300s), 0) << velmora.Output();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        EXPECT_LT(took, kStartEndBoundSeconds) << velmora.Output();
        EXPECT_EQ(velmora.Output().find("GameApp: state "), std::string::npos) << velmora.Output();
    }
}

} // namespace
