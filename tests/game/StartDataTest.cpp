// The data the game cannot start without, checked over the file store of a
// program folder the test lays: what the one sentence says for each way the
// data of the screens before the first scene can be missing, damaged or
// unreadable, and nothing where the data is whole, packed or loose; and the
// sentence broken into lines that fit the system's box, which does not wrap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "GameTestSupport.h"
#include "game/StartData.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"
#include "support/AsAnotherUser.h"
#include "support/TempFolder.h"

namespace StartDataCases {

constexpr const char* kMenu = "screen/mainmenu/layout.xml";
// A layout every start screen passes with: the main menu's Play and the
// welcome's and the difficulty's OK, shown on the screen and pressable,
// each its own place.
constexpr const char* kLayout = "<WidgetLayout version=\"1\">\n"
                                "  <Widget class=\"Bitmap\" name=\"BUTTON_Play\">\n"
                                "    <Left value=\"412\" /><Top value=\"260\" />\n"
                                "    <Width value=\"200\" /><Height value=\"60\" />\n"
                                "    <OnClickCallback value=\"MenuPlay\" />\n"
                                "  </Widget>\n"
                                "  <Widget class=\"Bitmap\" name=\"Login_button_ok\">\n"
                                "    <Left value=\"437\" /><Top value=\"440\" />\n"
                                "    <Width value=\"150\" /><Height value=\"50\" />\n"
                                "    <OnClickCallback value=\"LoginOnOK\" />\n"
                                "  </Widget>\n"
                                "  <Widget class=\"Bitmap\" name=\"difficulty_button_ok\">\n"
                                "    <Left value=\"437\" /><Top value=\"614\" />\n"
                                "    <Width value=\"150\" /><Height value=\"50\" />\n"
                                "    <OnClickCallback value=\"DifficultyOnOK\" />\n"
                                "  </Widget>\n"
                                "</WidgetLayout>\n";
// The screens a new player passes before the first scene.
constexpr const char* kStartScreens[] = {kMenu, "screen/Login/layout.xml", "screen/Difficulty/layout.xml",
                                         "screen/loading/layout.xml", "screen/GameMenu/layout.xml"};

class StartData : public ::testing::Test {
protected:
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    std::optional<std::string> Check()
    {
        EXPECT_TRUE(Glim::GroupFileStore::Init(m_folder.ProgramPath()));
        GameTest::CheckApp app;
        return Game::CheckStartData(app);
    }
    void Reset() const
    {
        std::filesystem::remove_all(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path());
    }
    // Every start screen's layout, loose, but `except`.
    void WriteStartScreens(const std::string& except = "") const
    {
        for (const char* screen : kStartScreens)
            if (screen != except)
                m_folder.Write(screen, kLayout);
    }

    TestSupport::TempFolder m_folder;
};

// A pack of the start screens' layouts but `except`, in the program folder.
void WritePack(const TestSupport::TempFolder& folder, const std::string& except = "")
{
    std::vector<Glim::GroupFileStore::PackInput> inputs;
    for (std::string screen : kStartScreens) {
        if (screen == except)
            continue;
        std::replace(screen.begin(), screen.end(), '/', '\\');
        inputs.push_back({screen, 1, std::vector<uint8_t>(kLayout, kLayout + std::strlen(kLayout))});
    }
    ASSERT_TRUE(Glim::GroupFileStore::WriteGroupPack(folder.String() + "/data.grp", inputs).Ok());
}

TEST_F(StartData, TheWholeDataStartsLooseOrPacked)
{
    WriteStartScreens();
    EXPECT_EQ(Check(), std::nullopt);
    std::filesystem::remove_all(m_folder.Path() / "screen");
    WritePack(m_folder);
    EXPECT_EQ(Check(), std::nullopt);
}

// Each screen before the first scene, missing or no layout, loose or
// packed: the start names it, whatever else lies there.
TEST_F(StartData, EachScreenBeforeTheFirstSceneIsNeeded)
{
    const std::string folder = m_folder.String();
    for (const std::string screen : kStartScreens) {
        SCOPED_TRACE(screen);
        Reset();
        WriteStartScreens(screen);
        EXPECT_EQ(Check(), "The game cannot start: its data in " + folder + " is incomplete (" + screen + " is missing).");
        m_folder.Write(screen, "<WidgetLayout version=\"1\">\n  <Widget");
        EXPECT_EQ(Check(), "The game cannot start: its file " + screen + " in " + folder + " is damaged.");
        Reset();
        WritePack(m_folder, screen);
        EXPECT_EQ(Check(), "The game cannot start: its data in " + folder + " is incomplete (" + screen + " is missing).");
    }
}

TEST_F(StartData, EachWayOfMissingOrDamagedDataIsToldInOneSentence)
{
    const std::string folder = m_folder.String();
    struct Case {
        const char* what;
        const char* pack;     // a pack's bytes; null: none
        const char* second;   // a second pack's; null: none
        const char* menu;     // the main menu's layout; null: none
        bool otherData;       // the other start screens' layouts, loose
        std::string told;
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr, nullptr, false,
         "The game cannot start: no game data was found in " + folder +
             " (no .grp pack and no screen/mainmenu/layout.xml)."},
        {"loose data without the menu", nullptr, nullptr, nullptr, true,
         "The game cannot start: its data in " + folder + " is incomplete (screen/mainmenu/layout.xml is missing)."},
        {"an empty pack", "", nullptr, nullptr, false,
         "The game cannot start: its data pack " + folder + "/data.grp is damaged (it is empty)."},
        {"two packs of other bytes", "PK\x03\x04 a zip", "FPR", nullptr, false,
         "The game cannot start: 2 of its data packs in " + folder + " are damaged, among them " + folder +
             "/data.grp (it does not begin as a pack does)."},
        {"a menu that is no layout", nullptr, nullptr, "<NotALayout/>", true,
         "The game cannot start: its file screen/mainmenu/layout.xml in " + folder + " is damaged."},
        {"a menu that is no XML", nullptr, nullptr, "\x89PNG garbage", true,
         "The game cannot start: its file screen/mainmenu/layout.xml in " + folder + " is damaged."},
        {"a damaged pack beside the whole loose data", "", nullptr, kLayout, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        if (c.pack != nullptr)
            m_folder.Write("data.grp", c.pack);
        if (c.second != nullptr)
            m_folder.Write("more.grp", c.second);
        if (c.otherData)
            WriteStartScreens(kMenu);
        if (c.menu != nullptr)
            m_folder.Write(kMenu, c.menu);
        const std::optional<std::string> told = Check();
        if (c.told.empty())
            EXPECT_EQ(told, std::nullopt);
        else
            EXPECT_EQ(told, c.told);
    }
}

// A start screen that reads as a layout but that a new player cannot get
// through: empty, or the welcome's or the difficulty's OK not to be pressed
// on the screen. The start names it and why; an OK whose size the file
// leaves to its picture, or that lies partly on the screen, lets it start.
TEST_F(StartData, AStartScreenANewPlayerCannotPassIsNamed)
{
    const std::string folder = m_folder.String();
    // The OK of the screen, with `properties` as its property elements and
    // `more` as further widgets.
    const auto layoutWithOk = [](const std::string& ok, const std::string& properties, const std::string& more = "") {
        return "<WidgetLayout version=\"1\">\n  <Widget class=\"Bitmap\" name=\"back\">\n"
               "    <Width value=\"600\" /><Height value=\"500\" />\n  </Widget>\n"
               "  <Widget class=\"Bitmap\" name=\"" + ok + "\"" + (more.empty() ? "" : " parent=\"frame\"") + ">\n" +
               properties + "<OnClickCallback value=\"OK\" />\n  </Widget>\n" + more + "</WidgetLayout>\n";
    };
    const std::string onScreen = "<Left value=\"437\" /><Top value=\"440\" /><Width value=\"150\" /><Height value=\"50\" />";
    struct Case {
        const char* what;
        std::string properties;
        std::string more;
        const char* why;  // null: the start passes
    };
    const Case cases[] = {
        {"as laid", onScreen, "", nullptr},
        {"sized by its picture", "<Left value=\"437\" /><Top value=\"440\" />", "", nullptr},
        {"partly on the screen", "<Left value=\"1000\" /><Top value=\"740\" /><Width value=\"150\" /><Height value=\"50\" />",
         "", nullptr},
        {"moved 5000 px right", "<Left value=\"5437\" /><Top value=\"440\" /><Width value=\"150\" /><Height value=\"50\" />",
         "", "has nothing to press on the screen"},
        {"place and size huge",
         "<Left value=\"999999999\" /><Top value=\"999999999\" /><Width value=\"999999999\" /><Height value=\"999999999\" />",
         "", "has nothing to press on the screen"},
        {"above the screen", "<Left value=\"437\" /><Top value=\"-60\" /><Width value=\"150\" /><Height value=\"50\" />",
         "", "has nothing to press on the screen"},
        {"hidden", onScreen + "<Visible value=\"0\" />", "", "has nothing to press on the screen"},
        {"of no size", "<Left value=\"437\" /><Top value=\"440\" /><Width value=\"0\" /><Height value=\"50\" />", "",
         "has nothing to press on the screen"},
        {"deaf to the mouse", onScreen + "<IgnoreMouseClicks value=\"1\" />", "", "has nothing to press on the screen"},
        {"in a hidden frame", onScreen,
         "  <Widget class=\"Bitmap\" name=\"frame\">\n    <Visible value=\"0\" />\n  </Widget>\n",
         "has nothing to press on the screen"},
        {"in a frame moved off the screen", onScreen,
         "  <Widget class=\"Bitmap\" name=\"frame\">\n    <Left value=\"-2000\" />\n  </Widget>\n",
         "has nothing to press on the screen"},
    };
    for (const char* screen : {"screen/Login/layout.xml", "screen/Difficulty/layout.xml"}) {
        const std::string ok = std::strstr(screen, "Login") != nullptr ? "Login_button_ok" : "difficulty_button_ok";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(screen) + ": " + c.what);
            Reset();
            WriteStartScreens(screen);
            m_folder.Write(screen, layoutWithOk(ok, c.properties, c.more));
            if (c.why == nullptr)
                EXPECT_EQ(Check(), std::nullopt);
            else
                EXPECT_EQ(Check(), "The game cannot start: its file " + std::string(screen) + " in " + folder + " " +
                                       c.why + ".");
        }
        SCOPED_TRACE(std::string(screen) + ": without its OK");
        Reset();
        WriteStartScreens(screen);
        m_folder.Write(screen, layoutWithOk("another_button", onScreen));
        EXPECT_EQ(Check(), "The game cannot start: its file " + std::string(screen) + " in " + folder +
                               " has nothing to press on the screen.");
    }
    // Any start screen holding no widget, with or without its version.
    for (const std::string screen : kStartScreens)
        for (const char* empty : {"<WidgetLayout version=\"1\"/>\n", "<WidgetLayout/>\n"}) {
            SCOPED_TRACE(screen + ": " + empty);
            Reset();
            WriteStartScreens(screen);
            m_folder.Write(screen, empty);
            EXPECT_EQ(Check(), "The game cannot start: its file " + screen + " in " + folder + " is empty.");
        }
}

// The main menu a new player leaves by Play, as he meets it once its intro
// has ended: a menu whose every widget lies off the screen, or whose Play
// lies under a widget that takes the mouse, is named; the intro's zone,
// which the menu hides when the intro ends, holds nothing.
TEST_F(StartData, AMainMenuWhosePlayCannotBePressedIsNamed)
{
    const std::string folder = m_folder.String();
    const auto widget = [](const std::string& name, int left, const std::string& more = "") {
        return "  <Widget class=\"Bitmap\" name=\"" + name + "\">\n    <Left value=\"" + std::to_string(left) +
               "\" /><Top value=\"260\" /><Width value=\"200\" /><Height value=\"60\" />" + more +
               "\n  </Widget>\n";
    };
    const std::string press = "<OnClickCallback value=\"MenuPlay\" />";
    struct Case {
        const char* what;
        std::string widgets;
        bool passes;
    };
    const Case cases[] = {
        {"as laid", widget("BUTTON_Play", 412, press), true},
        {"every widget off the screen",
         widget("MENU_background", 5000) + widget("BUTTON_Play", 5412, press) + widget("BUTTON_Exit", 5412, press),
         false},
        {"Play covered", widget("BUTTON_Play", 412, press) + widget("MENU_cloud", 412), false},
        {"Play under the intro's zone", widget("BUTTON_Play", 412, press) + widget("INTRO1_video_zone", 400, press),
         true},
        {"Play without a press", widget("BUTTON_Play", 412), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        WriteStartScreens(kMenu);
        m_folder.Write(kMenu, "<WidgetLayout version=\"1\">\n" + c.widgets + "</WidgetLayout>\n");
        if (c.passes)
            EXPECT_EQ(Check(), std::nullopt);
        else
            EXPECT_EQ(Check(), "The game cannot start: its file " + std::string(kMenu) + " in " + folder +
                                   " has nothing to press on the screen.");
    }
}

// A way on whose press runs nothing (its click callback a name the game
// does not have, as a typo leaves it) lets no new player through: each
// start screen is named with the way on and the name.
TEST_F(StartData, AWayOnWhosePressRunsNothingIsNamed)
{
    const std::string folder = m_folder.String();
    struct Case {
        const char* screen;
        const char* wayOn;
        const char* top;
        const char* callback;
    };
    const Case cases[] = {
        {kMenu, "BUTTON_Play", "260", "MenuPlai"},
        {"screen/Login/layout.xml", "Login_button_ok", "440", "LoginOnOk"},
        {"screen/Difficulty/layout.xml", "difficulty_button_ok", "614", "DifficultyOK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Reset();
        WriteStartScreens(c.screen);
        m_folder.Write(c.screen, std::string("<WidgetLayout version=\"1\">\n  <Widget class=\"Bitmap\" name=\"") +
                                     c.wayOn + "\">\n    <Left value=\"437\" /><Top value=\"" + c.top +
                                     "\" /><Width value=\"150\" /><Height value=\"50\" />\n"
                                     "    <OnClickCallback value=\"" + c.callback +
                                     "\" />\n  </Widget>\n</WidgetLayout>\n");
        EXPECT_EQ(Check(), "The game cannot start: its file " + std::string(c.screen) + " in " + folder +
                               " has nothing to press on the screen: " + c.wayOn + " runs " + c.callback +
                               ", which the game does not have.");
    }
}

// The main menu as it stands once it has appeared: its fade-in and its
// loops played, a loop where each round ends. One that moves Play off the
// screen for good is named; one that brings Play onto the screen passes.
// The welcome as it opens: its rename buttons, which it hides, hold nothing.
TEST_F(StartData, TheStartScreensAreJudgedAsTheyAppear)
{
    const std::string folder = m_folder.String();
    const auto moving = [](const std::string& widget, int from, int to) {
        return "<AnimationContainer version=\"1\">\n  <Track name=\"" + widget +
               "|Left\" propertytype=\"3\" controllertype=\"1\">\n    <Key frame=\"0\" value=\"" +
               std::to_string(from) + "\" flags=\"0\" />\n    <Key frame=\"10\" value=\"" + std::to_string(to) +
               "\" flags=\"0\" />\n  </Track>\n  <TotalRange start=\"0\" end=\"10\" />\n</AnimationContainer>\n";
    };
    const auto play = [](int left) {
        return "<WidgetLayout version=\"1\">\n  <Widget class=\"Bitmap\" name=\"BUTTON_Play\">\n    <Left value=\"" +
               std::to_string(left) +
               "\" /><Top value=\"260\" /><Width value=\"200\" /><Height value=\"60\" />\n"
               "    <OnClickCallback value=\"MenuPlay\" />\n  </Widget>\n</WidgetLayout>\n";
    };
    struct Case {
        const char* what;
        std::string menu;
        const char* animation;
        std::string moves;
        bool passes;
    };
    const Case cases[] = {
        {"fade-in moves Play away", play(412), "screen/mainmenu/fadein.xml", moving("BUTTON_Play", 412, 5412), false},
        {"fade-in brings Play in", play(5412), "screen/mainmenu/fadein.xml", moving("BUTTON_Play", 5412, 412), true},
        {"a loop keeps Play away", play(412), "screen/mainmenu/loop_clouds.xml", moving("BUTTON_Play", 5412, 5412),
         false},
        {"a loop that sways Play", play(412), "screen/mainmenu/loop_clouds.xml", moving("BUTTON_Play", 402, 412),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        WriteStartScreens(kMenu);
        m_folder.Write(kMenu, c.menu);
        m_folder.Write(c.animation, c.moves);
        if (c.passes)
            EXPECT_EQ(Check(), std::nullopt);
        else
            EXPECT_EQ(Check(), "The game cannot start: its file " + std::string(kMenu) + " in " + folder +
                                   " has nothing to press on the screen.");
    }

    SCOPED_TRACE("the welcome's OK under its rename buttons");
    Reset();
    WriteStartScreens("screen/Login/layout.xml");
    std::string welcome = "<WidgetLayout version=\"1\">\n";
    for (const char* name : {"Login_button_ok", "Login_renamebutton_ok", "Login_renamebutton_cancel"})
        welcome += std::string("  <Widget class=\"Bitmap\" name=\"") + name +
                   "\">\n    <Left value=\"437\" /><Top value=\"440\" /><Width value=\"150\" /><Height "
                   "value=\"50\" />\n    <OnClickCallback value=\"LoginOnOK\" />\n  </Widget>\n";
    m_folder.Write("screen/Login/layout.xml", welcome + "</WidgetLayout>\n");
    EXPECT_EQ(Check(), std::nullopt);
}

// A pack the system will not open is not called damaged: it cannot be read,
// and the system's reason is given. Permission bits do not stop root, so
// the rows that run everywhere are a dangling link, a link loop and a pipe;
// a pack without read permission joins them where it stops the reader.
TEST_F(StartData, APackThatCannotBeOpenedCannotBeRead)
{
    const std::string pack = m_folder.String() + "/data.grp";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"a dangling link", [&] { std::filesystem::create_symlink(m_folder.Path() / "gone.grp", pack); },
         "No such file or directory"},
        {"a link loop", [&] { std::filesystem::create_symlink(pack, pack); }, "Too many levels of symbolic links"},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(pack.c_str(), 0644), 0); }, "Not a regular file"},
    };
    if (geteuid() != 0)
        cases.push_back({"no read permission",
                         [&] {
                             m_folder.Write("data.grp", "FPRG");
                             std::filesystem::permissions(pack, std::filesystem::perms::none);
                         },
                         "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        c.make();
        EXPECT_EQ(Check(), "The game cannot start: its data pack " + pack + " cannot be read (" + c.reason + ").");
        ASSERT_EQ(Glim::GroupFileStore::GetGroupCount(), 1);
        EXPECT_TRUE(Glim::GroupFileStore::GetGroup(0)->unreadable);
    }
}

// A start screen's layout that is there but of no use is told with the
// word for its fault, as a pack is: the system's reason where it will not
// be read (a folder, a pipe or a dangling link in its place; no permission
// where that stops the reader), empty, damaged; missing only when missing.
// Named as it lies on disk.
TEST_F(StartData, EachFaultOfALayoutHasItsWord)
{
    const std::string folder = m_folder.String();
    const std::string menu = m_folder.String() + "/" + kMenu;
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string told;
    };
    std::vector<Case> cases = {
        {"missing", [] {}, "its data in " + folder + " is incomplete (screen/mainmenu/layout.xml is missing)."},
        {"a folder", [&] { std::filesystem::create_directories(menu); },
         "its file screen/mainmenu/layout.xml in " + folder + " cannot be read (Is a directory)."},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(menu.c_str(), 0644), 0); },
         "its file screen/mainmenu/layout.xml in " + folder + " cannot be read (Not a regular file)."},
        {"a dangling link", [&] { std::filesystem::create_symlink(folder + "/gone.xml", menu); },
         "its file screen/mainmenu/layout.xml in " + folder + " cannot be read (No such file or directory)."},
        {"empty", [&] { m_folder.Write(kMenu, ""); },
         "its file screen/mainmenu/layout.xml in " + folder + " is empty."},
        {"damaged", [&] { m_folder.Write(kMenu, "<WidgetLayout><Widget"); },
         "its file screen/mainmenu/layout.xml in " + folder + " is damaged."},
        {"in another letter case", [&] { m_folder.Write("screen/MainMenu/Layout.xml", ""); },
         "its file screen/MainMenu/Layout.xml in " + folder + " is empty."},
    };
    if (geteuid() != 0)
        cases.push_back({"no read permission",
                         [&] {
                             m_folder.Write(kMenu, kLayout);
                             std::filesystem::permissions(menu, std::filesystem::perms::none);
                         },
                         "its file screen/mainmenu/layout.xml in " + folder + " cannot be read (Permission denied)."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        WriteStartScreens(kMenu);
        if (std::string_view(c.what) != "in another letter case")
            std::filesystem::create_directories(m_folder.Path() / "screen/mainmenu");
        c.make();
        EXPECT_EQ(Check(), "The game cannot start: " + c.told);
    }
}

// A layout in a folder the user may not read is not called missing: the
// store's walk never saw it, and the system's reason is given for the
// folder it could not read, whichever on the way. Run as another user, for
// root reads every folder.
TEST_F(StartData, ALayoutInAFolderThatCannotBeReadCannotBeRead)
{
    const std::string folder = m_folder.String();
    const std::string told = "The game cannot start: its file screen/mainmenu/layout.xml in " + folder +
                             " cannot be read (Permission denied).";
    for (const char* unreadable : {"screen/mainmenu", "screen"}) {
        SCOPED_TRACE(unreadable);
        Reset();
        WriteStartScreens();
        const std::filesystem::path locked = m_folder.Path() / unreadable;
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        const std::optional<std::string> sentence = TestSupport::RunAsAnotherUser([&] {
            if (!Glim::GroupFileStore::Init(m_folder.ProgramPath()))
                return std::string("no store");
            GameTest::CheckApp app;
            return Game::CheckStartData(app).value_or("");
        });
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
        ASSERT_TRUE(sentence.has_value());
        EXPECT_EQ(*sentence, told);
    }
    // Readable again, the same data starts.
    EXPECT_EQ(Check(), std::nullopt);
}

} // namespace StartDataCases
