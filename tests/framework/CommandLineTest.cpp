// The command line: splitting into name/value pairs (quotes, '='), the
// framework's switches, and invalid switches, which show their message and
// make Init report a non-zero exit code instead of ending the process.

#include <gtest/gtest.h>

#include <utility>

#include "AppTestSupport.h"
#include "platform/window/MessageBox.h"
#include "storage/Common.h"

namespace CommandLineCases {

using namespace AppTest;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns command lines into name/value pairs and checks what the application makes of them. The
// split tests replace HandleCommandLineParam with a recorder, so they see the raw pairs; the
// switch tests let the framework handle the pairs and then read the application's members. The
// invalid cases go through Init, which splits the line itself, and compare its exit code with the
// message boxes captured meanwhile. In each test the line is set before it is split or Init runs,
// and the fake clock is declared before the application, so it outlives it.
class PairRecordingApp : public TestApp {
public:
    void HandleCommandLineParam(const std::string& name, const std::string& value) override
    {
        // The base handler is not called, so made-up names such as -a are only recorded and real
        // ones such as -record change no state.
        m_pairs.emplace_back(name, value);
    }
    Pairs m_pairs;
};

struct SplitCase {
    // Used as the last part of the test's name, so it has to be unique within its list and made of
    // letters and digits only.
    const char* name;
    const char* line;
    // Expected pairs in the order they stand on the line; a parameter without '=' has an empty
    // value.
    Pairs pairs;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheNameValuePairs)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    PairRecordingApp app;
    app.SetCommandLine(GetParam().line);
    app.SplitCommandLine();
    // Expected even when no pair came out, as with the program name alone.
    EXPECT_TRUE(app.m_bCommandLineHandled);
    EXPECT_EQ(app.m_pairs, GetParam().pairs);
}

// The first '=' ends the name and later ones vanish: -a==b=c gives the name -a and the value bc.
// Quotes keep blanks together and are dropped themselves. If the program path's quote is never
// closed, the rest of the line belongs to the path, so -record yields no pair. Repeated blanks
// make no empty pairs.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineSplit,
    ::testing::Values(
        SplitCase{"QuotedValueKeepsItsBlank", R"(game.exe -demofile="C:\my demos\a.dmo" -16:9)",
                  {{"-demofile", R"(C:\my demos\a.dmo)"}, {"-16:9", ""}}},
        SplitCase{"QuotedProgramPathWithBlanks", R"("C:\Program Files\game.exe" -record)", {{"-record", ""}}},
        SplitCase{"UnclosedProgramQuoteIgnoresEverything", R"("C:\Program Files\game.exe -record)", {}},
        SplitCase{"ProgramNameOnly", "game.exe", {}},
        SplitCase{"RepeatedBlanks", "game.exe   -a    -b", {{"-a", ""}, {"-b", ""}}},
        SplitCase{"SecondEqualsIsDropped", "game.exe -a==b=c", {{"-a", "bc"}}},
        SplitCase{"QuotedNameKeepsItsBlank", R"(game.exe "-x y" -z)", {{"-x y", ""}, {"-z", ""}}},
        SplitCase{"LastCharacterEndsTheParameter", "game.exe -w=1", {{"-w", "1"}}},
        SplitCase{"EmptyValue", "game.exe -changedir= -play", {{"-changedir", ""}, {"-play", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineJoin, ArgumentsWithBlanksSurviveTheRoundTrip)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    // The program path has a blank too: joined without protection, "game/velmora" would come out
    // as a parameter of its own.
    const char* argv[] = {"/opt/my game/velmora", "-changedir=/srv/a b", "-play"};
    PairRecordingApp app;
    // The count has to match argv exactly, as the array has no null pointer at its end.
    app.SetCommandLine(Glim::GlimAppBase::JoinArguments(3, argv));
    app.SplitCommandLine();
    EXPECT_EQ(app.m_pairs, (Pairs{{"-changedir", "/srv/a b"}, {"-play", ""}}));
}

// ---------------------------------------------------------------------------
// Switches

struct SwitchCase {
    const char* name;
    const char* arguments;
    // Reads the application after the split; it can also demand that a flag is off, which shows
    // one switch undoing another.
    std::function<bool(const TestApp&)> holds;
};

class CommandLineSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CommandLineSwitch, IsAcceptedAndTakesEffect)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    // In place before the split, so a box shown for a rejected switch is recorded and fails the
    // test.
    ScopedMessageBoxCapture boxes;
    TestApp app;
    // The split skips the first word as the program name; without it the first switch under test
    // would be swallowed.
    app.SetCommandLine(std::string("game.exe ") + GetParam().arguments);
    app.SplitCommandLine();
    EXPECT_FALSE(app.m_bInvalidCommandLine);
    EXPECT_TRUE(boxes.m_boxes.empty());
    EXPECT_TRUE(GetParam().holds(app));
}

// Adds no separator between folder and name. The predicates call it while a test runs, not while
// the cases are being registered.
std::string InDataFolder(const std::string& name)
{
    return Glim::GetAppDataFolder() + name;
}

// Of -record and -play the later one wins and clears the other. -recnum=0 still turns recording on
// but leaves the count at 5, while -recnum=3 sets it to 3. A demo file with a drive or a leading
// slash is kept as given; a bare name is put into the data folder.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineSwitch,
    ::testing::Values(
        SwitchCase{"Play", "-record -play", [](const TestApp& a) { return a.m_bPlayingDemo && !a.m_bRecordingDemo; }},
        SwitchCase{"Record", "-play -record", [](const TestApp& a) { return a.m_bRecordingDemo && !a.m_bPlayingDemo; }},
        SwitchCase{"RecnumZeroKeepsFive", "-recnum=0",
                   [](const TestApp& a) { return a.m_bRecordingDemo && a.m_iDemoNumberCount == 5; }},
        SwitchCase{"RecnumKeepsItsCount", "-recnum=3", [](const TestApp& a) { return a.m_iDemoNumberCount == 3; }},
        SwitchCase{"Playnum", "-playnum=2",
                   [](const TestApp& a) { return a.m_bPlayingDemo && a.m_iDemoPlayNumber == 2; }},
        SwitchCase{"RelativeDemofileGoesIntoTheDataFolder", "-demofile=take1.dmo",
                   [](const TestApp& a) { return a.m_sDemoFileName == InDataFolder("take1.dmo"); }},
        SwitchCase{"DriveDemofileIsKept", R"(-demofile=C:\d\x.dmo)",
                   [](const TestApp& a) { return a.m_sDemoFileName == R"(C:\d\x.dmo)"; }},
        SwitchCase{"RootedDemofileIsKept", "-demofile=/srv/x.dmo",
                   [](const TestApp& a) { return a.m_sDemoFileName == "/srv/x.dmo"; }},
        SwitchCase{"ChangedirKeepsTheBlank", R"(-changedir="/srv/a b")",
                   [](const TestApp& a) { return a.m_sAppDir == "/srv/a b"; }},
        SwitchCase{"ScreenSaver", "-screensaver", [](const TestApp& a) { return a.m_bScreenSaverMode; }},
        SwitchCase{"Shapes", "-4:3 -16:9 -16:10",
                   [](const TestApp& a) { return a.m_bForce4x3 && a.m_bForce16x9 && a.m_bForce16x10; }},
        SwitchCase{"EntryPointSwitches", "-editor -screen=5 --screen05",
                   [](const TestApp& a) { return !a.m_bPlayingDemo; }}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
    const char* name;
    const char* arguments;
    // The name alone, without '=' and value: -x=1 is reported as -x.
    const char* shownName;
};

class CommandLineInvalid : public ::testing::TestWithParam<InvalidCase> {};

// The first invalid switch shows its message once; Init stops there (no
// display, no later switch) and reports a non-zero exit code.
TEST_P(CommandLineInvalid, ShowsTheMessageAndInitReportsAnExitCode)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    ScopedMessageBoxCapture boxes;
    TestApp app;
    // The two extra switches show where handling stops: -bogus would add a second box and -record
    // would turn recording on if either were still handled.
    app.SetCommandLine(std::string("game.exe ") + GetParam().arguments + " -bogus -record");

    std::optional<int> exitCode = app.Init();

    // Stops the test here when there is no code, since the next line dereferences the optional.
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, Glim::kExitInvalidCommandLine);
    EXPECT_NE(*exitCode, 0);
    // Comparing the whole list checks the wording and also that exactly one box was shown.
    EXPECT_EQ(boxes.m_boxes,
              std::vector<std::string>{std::string("FATAL ERROR: Invalid command line parameter: ") +
                                       GetParam().shownName});
    EXPECT_TRUE(boxes.m_flags & Platform::MB_ICONERROR);
    EXPECT_FALSE(app.m_bRecordingDemo);
    EXPECT_EQ(app.GetDDInterface(), nullptr);
    EXPECT_FALSE(app.m_bInitialized);
}

// Names are case-sensitive: -Play is rejected although -play is accepted. In the last case -16:9
// passes first, so a valid start does not hide a later invalid switch.
INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineInvalid,
                         ::testing::Values(InvalidCase{"CapitalLetter", "-Play", "-Play"},
                                           InvalidCase{"Unknown", "-windowed", "-windowed"},
                                           InvalidCase{"NoDash", "play", "play"},
                                           InvalidCase{"AfterValidOnes", "-16:9 -x=1", "-x"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game accepts its own switches and hands the rest to the framework.
class GameWithSwitches : public TestApp {
public:
    // Names it does not know must reach the base handler; otherwise -16:9 would have no effect and
    // -skipoutro would raise no error.
    void HandleCommandLineParam(const std::string& name, const std::string& value) override
    {
        if (name == "-skipintro")
            m_skipIntro = true;
        else
            TestApp::HandleCommandLineParam(name, value);
    }
    bool m_skipIntro = false;
};

TEST(CommandLineHook, SubclassAcceptsItsOwnSwitches)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    ScopedMessageBoxCapture boxes;
    GameWithSwitches app;
    app.SetCommandLine("game.exe -skipintro -16:9");
    // An empty result means that start-up may go on; a value is the exit code to end with.
    EXPECT_FALSE(app.Init().has_value());
    EXPECT_TRUE(app.m_skipIntro);
    EXPECT_TRUE(app.m_bForce16x9);
    EXPECT_TRUE(boxes.m_boxes.empty());

    GameWithSwitches other;
    other.SetCommandLine("game.exe -skipintro -skipoutro");
    EXPECT_EQ(other.Init(), std::optional<int>(Glim::kExitInvalidCommandLine));
    // The capture serves both applications. It was still empty after the first, so this one box
    // comes from -skipoutro.
    EXPECT_EQ(boxes.m_boxes.size(), 1u);
}

}  // namespace
