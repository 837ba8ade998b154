// Web links: which URLs are opened, and how the launcher is started.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Shell.h"
#include "platform/system/Trace.h"
#include "support/TempFolder.h"

namespace {

// Installs a launcher for one scope. SetProgramLauncher returns the launcher it replaces, and the
// destructor puts that one back, also when a failed ASSERT leaves the test early.
class ScopedLauncher {
public:
    explicit ScopedLauncher(Platform::ProgramLauncher launcher)
        : m_previous(Platform::SetProgramLauncher(std::move(launcher)))
    {
    }
    ~ScopedLauncher() { Platform::SetProgramLauncher(m_previous); }

private:
    Platform::ProgramLauncher m_previous;
};

TEST(Shell, OnlyHttpAndHttpsUrlsReachTheLauncher)
{
    struct Case {
        std::string url;
        bool opened;
    };
    // A scheme in capitals passes, but a blank or an option before it does not: the scheme must
    // stand at the very start, something must follow it, and a line end anywhere refuses the URL.
    const Case cases[] = {
        { "http://example.org/", true },
        { "HTTPS://example.org/path?q=1", true },
        { "https://", false },
        { "ftp://example.org/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { " http://example.org/", false },
        { "--help http://example.org/", false },
        { "http://example.org/\nsecond line", false },
        { "", false },
    };
    std::vector<std::vector<std::string>> launches;
    // Records the call and starts no program. It holds a reference to the list, which is declared
    // first and so outlives it.
    ScopedLauncher fake([&](const std::vector<std::string>& arguments) {
        launches.push_back(arguments);
        return true;
    });
    Platform::ScopedTraceCapture trace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Emptied so that the count belongs to this URL alone.
        launches.clear();
        EXPECT_EQ(Platform::OpenUrl(c.url), c.opened);
        EXPECT_EQ(launches.size(), c.opened ? 1u : 0u);
    }
    EXPECT_NE(trace.Text().find("refused \"file:///etc/passwd\""), std::string::npos);
}

TEST(Shell, TheUrlIsOneArgumentWhateverItHolds)
{
    // Blanks, quotes and shell commands would be split or run if the URL passed through a shell;
    // the expected list holds it unchanged as one element.
    const std::string url = "https://example.org/a b;rm -rf ~ $(id) `id` 'q' \"d\" | & > x";
    std::vector<std::vector<std::string>> launches;
    ScopedLauncher fake([&](const std::vector<std::string>& arguments) {
        launches.push_back(arguments);
        return false;
    });
    EXPECT_FALSE(Platform::OpenUrl(url));  // the launcher's failure is the result
    EXPECT_EQ(launches, (std::vector<std::vector<std::string>> { { "xdg-open", url } }));
}

// The real spawn, with an "xdg-open" of our own first on PATH that writes
// what it received next to itself.
TEST(Shell, TheSpawnedLauncherReceivesTheUrlAsItsOnlyArgument)
{
    TestSupport::TempFolder folder;
    // Writes the argument count and the first argument under a temporary name, then renames it, so
    // the wait below cannot see a half-written result.
    std::filesystem::path script
        = folder.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    const char* oldPath = std::getenv("PATH");
    std::optional<std::string> savedPath = oldPath ? std::optional<std::string>(oldPath) : std::nullopt;
    // Our folder comes first so that our script is found; the old entries stay because the script
    // itself needs mv.
    setenv("PATH", (folder.String() + ":" + savedPath.value_or("/usr/bin:/bin")).c_str(), 1);

    const std::string url = "http://example.org/x y;$(id)";
    bool started = Platform::OpenUrl(url);

    // PATH is put back before the ASSERT, which would leave the test on failure.
    if (savedPath)
        setenv("PATH", savedPath->c_str(), 1);
    else
        unsetenv("PATH");
    ASSERT_TRUE(started);

    // Waits for the child process, not for a measured speed: the bound only
    // keeps a broken system from hanging the run.
    std::filesystem::path out = folder.Path() / "xdg-open.out";
    // At least 1000 times 10 ms, about 10 seconds, before it gives up.
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(folder.Read("xdg-open.out"), "1\n" + url + "\n");
}

} // namespace
