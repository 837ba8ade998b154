// The entry point's switch parser: whole arguments, the tool order, the
// start-scene forms and what the framework receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameSwitches.h"

namespace GameSwitchesCases {

using Game::TTool;

// Runs the switch parser on short argument lists and compares the tools, editor mode, start scene
// and the arguments handed on to the framework. Parse puts a program name in front, as a real
// argument list has one, so the expected framework lists begin with it too. The tests are tables
// of cases, except where one or two calls are enough.
Game::TGameSwitches Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "velmora");
    return Game::ParseGameSwitches(static_cast<int>(arguments.size()), arguments.data());
}

// The two tools are separate results, so one command line can select one of each, as -makegroup
// with -export does.
struct ToolCase {
    const char* name;
    std::vector<const char*> arguments;
    TTool packTool;
    TTool locTool;
};

TEST(GameSwitches, ToolsAreWholeArgumentsInTheirOrder)
{
    // Within one kind a fixed rank decides, not the position: -exportini wins over an earlier
    // -export, and -makegroup over an earlier -packscr.
    const ToolCase cases[] = {
        {"exportini", {"-exportini"}, TTool::None, TTool::ExportIni},
        {"export", {"-export"}, TTool::None, TTool::Export},
        {"export and exportini", {"-export", "-exportini"}, TTool::None, TTool::ExportIni},
        {"import", {"-import"}, TTool::None, TTool::Import},
        {"makegroup before export", {"-makegroup", "-export"}, TTool::MakeGroup, TTool::Export},
        {"makegroup before packscr", {"-packscr", "-makegroup"}, TTool::MakeGroup, TTool::None},
        {"packscr", {"-packscr"}, TTool::PackScreens, TTool::None},
        {"inside a word", {"-exportinix", "x-makegroup"}, TTool::None, TTool::None},
        {"nothing", {}, TTool::None, TTool::None},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Game::TGameSwitches switches = Parse(c.arguments);
        EXPECT_EQ(switches.packTool, c.packTool);
        EXPECT_EQ(switches.locTool, c.locTool);
    }
}

TEST(GameSwitches, EditorOnlyAsItsOwnArgument)
{
    // The path contains the text -editor, so a search inside arguments would switch the mode on by
    // mistake.
    const Game::TGameSwitches inPath = Parse({"-demofile=/a-editor/b.dmo"});
    EXPECT_FALSE(inPath.editorMode);
    EXPECT_EQ(inPath.frameworkArguments, (std::vector<std::string>{"velmora", "-demofile=/a-editor/b.dmo"}));

    const Game::TGameSwitches editor = Parse({"-editor"});
    EXPECT_TRUE(editor.editorMode);
    // The framework accepts it and must still see it.
    EXPECT_EQ(editor.frameworkArguments, (std::vector<std::string>{"velmora", "-editor"}));
}

struct ScreenCase {
    const char* name;
    std::vector<const char*> arguments;
    bool hasScreen;
    int id;
    std::vector<std::string> framework;
};

TEST(GameSwitches, StartSceneFormsReachTheFrameworkAsOneToken)
{
    // A bad value still counts as a start scene, with id 0. A separate value is taken out of the
    // list, even the useless x, but a following switch such as -editor is kept as a switch. The
    // other arguments keep their order and the single -screen= token goes last, so -record,
    // -screen, 101, -16:9 becomes -record, -16:9, -screen=101.
    const ScreenCase cases[] = {
        {"separate value", {"-screen", "1130"}, true, 1130, {"velmora", "-screen=1130"}},
        {"equals", {"-screen=1130"}, true, 1130, {"velmora", "-screen=1130"}},
        {"joined", {"-screen1130"}, true, 1130, {"velmora", "-screen=1130"}},
        {"not digits", {"-screen", "x"}, true, 0, {"velmora", "-screen=0"}},
        {"digits then text", {"-screen=12a"}, true, 0, {"velmora", "-screen=0"}},
        {"sign", {"-screen=-101"}, true, 0, {"velmora", "-screen=0"}},
        {"too long", {"-screen=99999999999"}, true, 0, {"velmora", "-screen=0"}},
        {"no value at the end", {"-screen"}, true, 0, {"velmora", "-screen=0"}},
        {"a switch follows", {"-screen", "-editor"}, true, 0, {"velmora", "-editor", "-screen=0"}},
        {"screen saver is the framework's", {"-screensaver"}, false, 0, {"velmora", "-screensaver"}},
        {"with others", {"-record", "-screen", "101", "-16:9"}, true, 101,
         {"velmora", "-record", "-16:9", "-screen=101"}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Game::TGameSwitches switches = Parse(c.arguments);
        EXPECT_EQ(switches.hasScreen, c.hasScreen);
        EXPECT_EQ(switches.startScreenId, c.id);
        EXPECT_EQ(switches.frameworkArguments, c.framework);
    }
}

TEST(GameSwitches, EmptyOrMissingArgumentsAreHarmless)
{
    EXPECT_TRUE(Game::ParseGameSwitches(0, nullptr).frameworkArguments.empty());
    // A null entry is passed over and does not end the list, so the switch behind it is still
    // found.
    const char* argv[] = {"velmora", nullptr, "-editor"};
    EXPECT_TRUE(Game::ParseGameSwitches(3, argv).editorMode);
}

} // namespace
