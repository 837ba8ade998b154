// Player names as paths, the save folder and the current player's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "GameTestSupport.h"
#include "game/Login.h"
#include "game/PlayerName.h"
#include "game/SaveFolder.h"
#include "platform/window/MessageBox.h"
#include "support/AsAnotherUser.h"

namespace PlayerFilesCases {

using GameTest::ScopedEnv;

// Holds the name check and the path builder to the same answer, so a name the check refuses cannot
// become a path by another way.
TEST(PlayerName, OnlyNamesThatCouldBeTypedMakePaths)
{
    struct Case {
        const char* name;
        bool usable;
    };
    // Twelve characters pass and thirteen do not. Single spaces inside a name are fine, but not at
    // its ends or in pairs. "game" is refused in any letter case because its settings would land
    // in game.ini; the whole name is compared, so "Games" passes.
    const Case cases[] = {
        {"Bob", true},
        {"A B", true},
        {"Tester", true},
        {"abcdefghijkl", true},   // 12
        {"abcdefghijklm", false}, // 13
        {"../x", false},
        {"a/b", false},
        {"", false},
        {"\xC3\xA9", false},  // é in UTF-8
        {"\xE9", false},      // é in code page 1252
        {" Bob", false},
        {"Bob ", false},
        {"A  B", false},
        {"A\tB", false},
        {"..", false},
        {"game", false}, // the save folder's own settings file
        {"GaMe", false},
        {"Games", true},
        {"A game", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Game::IsUsablePlayerName(c.name), c.usable);
        const std::string path = Game::PlayerFilePath("/save/", c.name, ".ini");
        // "Bob" gives "/save/Bob.ini". A refused name gives an empty path rather than a repaired
        // one, so two names cannot end up on one file.
        EXPECT_EQ(path, c.usable ? std::string("/save/") + c.name + ".ini" : std::string());
    }
}

TEST(SaveFolder, BelowTheDataHomeMadeOnEveryCall)
{
    TestSupport::TempFolder home;
    // Neither "deep" nor "share" exists yet, so the call has to make the whole chain of folders.
    const std::string dataHome = home.String() + "/deep/share";
    ScopedEnv env("XDG_DATA_HOME", dataHome.c_str());
    // The path ends in a slash because callers append the file name directly.
    const std::string expected = dataHome + "/Lanternfold/Velmora Survey/";
    EXPECT_EQ(Game::GetSaveFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));

    // The player deletes it while the game runs.
    std::filesystem::remove_all(dataHome + "/Lanternfold");
    // The second call must make the folder again; remembering that it was once made would leave
    // later saves without a place.
    EXPECT_EQ(Game::GetSaveFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(SaveFolder, WithoutDataHomeUnderTheHomeFolder)
{
    TestSupport::TempFolder home;
    // Null takes the variable out of the environment, so the path has to come from HOME.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv user("HOME", home.String().c_str());
    const std::string expected = home.String() + "/.local/share/Lanternfold/Velmora Survey/";
    EXPECT_EQ(Game::GetSaveFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(SaveFolder, AFolderThatCannotBeMadeIsTracedOnce)
{
    TestSupport::TempFolder home;
    // A file where the maker's folder should be.
    home.Write("Lanternfold", "not a folder");
    // The data home itself is fine; the plain file named Lanternfold in it is what stops the
    // folder from being made.
    ScopedEnv env("XDG_DATA_HOME", home.String().c_str());
    Platform::ScopedTraceCapture trace;
    (void)Game::GetSaveFolder();
    (void)Game::GetSaveFolder();
    const std::string text = trace.Text();
    // Looks for a second trace after the first. If there is no first, the search from 0 finds
    // nothing either, so none or one passes and two fail.
    const size_t first = text.find("cannot create the save folder");
    // Traced once per process: an earlier test of the run may have used it up.
    EXPECT_EQ(text.find("cannot create the save folder", first == std::string::npos ? 0 : first + 1),
              std::string::npos);
}

// What of the save folder cannot be read is named with the system's reason
// and the folder to give back; what is not there yet and files of no player
// are no reason to stop. Nothing is made. Run as another user, for root
// reads every file.
TEST(SaveFolder, WhatIsThereButCannotBeReadIsNamed)
{
    TestSupport::TempFolder home;
    ScopedEnv env("XDG_DATA_HOME", home.String().c_str());
    const std::string folder = home.String() + "/Lanternfold/Velmora Survey";
    // Up to the semicolon the sentence is compared exactly; what follows is checked by its ending.
    const std::string denied = " cannot be read (Permission denied); ";
    // Paths in `files` are relative to the save folder. Those in `locked` are too, unless they
    // start with "Lanternfold", which makes them relative to the data home.
    struct Case {
        const char* what;
        std::vector<std::string> files;   // laid readable
        std::vector<std::string> locked;  // made unreadable, files or folders
        std::string told;                 // the sentence's start; "" for none
    };
    const Case cases[] = {
        {"nothing there yet", {}, {}, ""},
        {"all readable", {"game.ini", "Ann.ini", "Ann_se.xml", "Ann_ce.xml"}, {}, ""},
        {"the save folder", {"game.ini"}, {"Lanternfold/Velmora Survey"}, "its save folder " + folder + denied},
        {"the maker's folder", {"game.ini"}, {"Lanternfold"},
         "the folder above its saves " + home.String() + "/Lanternfold" + denied},
        {"game.ini", {"game.ini", "Ann.ini"}, {"game.ini"}, "its file " + folder + "/game.ini" + denied},
        {"a save, in another letter case", {"game.ini", "Ann.INI", "Ann_SE.XML"}, {"Ann_SE.XML"},
         "its file " + folder + "/Ann_SE.XML" + denied},
        {"three files", {"Ann.ini", "Ann_se.xml", "Bob.ini"}, {"Ann.ini", "Ann_se.xml", "Bob.ini"},
         "its file " + folder + "/Ann.ini (and 2 more files there)" + denied},
        {"files of no player", {"shot.png", "session.dmo", "Ann_se.xml.bad"},
         {"shot.png", "session.dmo", "Ann_se.xml.bad"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds the tree anew for each case; for "nothing there yet" it stays away altogether.
        std::filesystem::remove_all(home.Path() / "Lanternfold");
        for (const std::string& file : c.files)
            home.Write("Lanternfold/Velmora Survey/" + file, "[Game]\r\n");
        for (const std::string& locked : c.locked) {
            const std::filesystem::path path =
                locked.starts_with("Lanternfold") ? home.Path() / locked : std::filesystem::path(folder) / locked;
            // Done after all files are laid, since a locked folder would refuse them.
            std::filesystem::permissions(path, std::filesystem::perms::none);
        }
        // An empty string stands for "nothing to complain about", which keeps it apart from a run
        // that gave no answer.
        const std::optional<std::string> told =
            TestSupport::RunAsAnotherUser([] { return Game::CheckSaveFolder().value_or(""); });
        for (const std::string& locked : c.locked) {
            const std::filesystem::path path =
                locked.starts_with("Lanternfold") ? home.Path() / locked : std::filesystem::path(folder) / locked;
            // Given back before any check, so that a failing ASSERT leaves no locked folder behind
            // and the count below can look inside.
            std::filesystem::permissions(path, std::filesystem::perms(0755));
        }
        ASSERT_TRUE(told.has_value());
        if (c.told.empty()) {
            EXPECT_EQ(*told, "");
        } else {
            EXPECT_TRUE(told->starts_with("The game cannot start: " + c.told)) << *told;
            // One unreadable file still names the whole save folder to give back; only trouble
            // above it names the maker's folder.
            const std::string giveBack =
                c.told.starts_with("the folder above") ? home.String() + "/Lanternfold" : folder;
            EXPECT_TRUE(told->ends_with("(for example: sudo chown -R \"$USER\" \"" + giveBack +
                                        "\") and start the game again."))
                << *told;
        }
        // Stays 0 if the folder is not there, which matches the case without files. With files,
        // the count shows that the check added none.
        size_t files = 0;
        if (std::filesystem::exists(folder))
            files = static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
        EXPECT_EQ(files, c.files.size()) << "nothing is made";
    }
    // A pipe of a player file's name is named, not taken for no file (and
    // not read, which would block).
    std::filesystem::remove_all(home.Path() / "Lanternfold");
    std::filesystem::create_directories(folder);
    // Opening a pipe to read waits for a writer, so a check that opened this one would hang the
    // test instead of failing it.
    ASSERT_EQ(mkfifo((folder + "/Ann.ini").c_str(), 0600), 0);
    EXPECT_TRUE(Game::CheckSaveFolder().value_or("").starts_with("The game cannot start: its file " + folder +
                                                                   "/Ann.ini is a named pipe, not a file; "));
}

// Gives a folder and everything below it, links too, to `user`.
void GiveAll(const std::filesystem::path& folder, unsigned user)
{
    // lchown changes the link itself. Plain chown would follow it, and for a link to /dev/null
    // would change the owner of the device.
    ASSERT_EQ(lchown(folder.c_str(), user, user), 0);
    // A folder that is itself a link has nothing of ours below it, and its target may be missing
    // or lead back to itself.
    if (std::filesystem::is_symlink(folder))
        return;
    // By default the iterator does not enter linked folders, so the change of owner stays within
    // the tree.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

// Every name below a folder with its kind and mode: what a check must leave.
std::string Tree(const std::filesystem::path& folder)
{
    // Gives one line per entry: relative path, kind and mode as numbers. The numbers serve for
    // comparing two calls, not for reading. File contents are not part of it.
    std::string tree;
    std::error_code error;
    // A locked folder is passed over instead of ending the walk. It still has its own line, as it
    // is listed from its parent.
    const auto skip = std::filesystem::directory_options::skip_permission_denied;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, skip, error)) {
        // Looks at the link, not its target, so links that loop or lead nowhere are recorded too.
        const std::filesystem::file_status status = entry.symlink_status();
        tree += entry.path().lexically_relative(folder).string() + " " +
                std::to_string(static_cast<int>(status.type())) + " " +
                std::to_string(static_cast<int>(status.permissions())) + "\n";
    }
    return tree;
}

// A save place that is there but cannot be used as one, in the user's own
// account: a folder its mode keeps him out of, a file where a folder should
// be or a folder where a file should be, a link in a loop, a pipe or a link
// to a device where a file should be, a link whose target is missing (a
// disk not mounted, a folder moved). Each is named with what is wrong and a
// fix for that cause; nothing is made or changed.
TEST(SaveFolder, WhatIsThereButCannotBeUsedIsNamedWithItsFix)
{
    TestSupport::TempFolder temp;
    // The data home is one level below the temp folder, so a case can lock or replace it, and link
    // targets can lie beside it.
    const std::filesystem::path home = temp.Path() / "share";
    ScopedEnv env("XDG_DATA_HOME", home.c_str());
    const std::string maker = home.string() + "/Lanternfold";
    const std::string folder = maker + "/Velmora Survey";
    // Used where something of the wrong kind stands in the place; `denied` below also warns of
    // writing over progress, as there the files do exist.
    const std::string lost = "; the game would not find your progress there. Nothing was changed. ";
    const std::string denied = " cannot be read (Permission denied); the game would not find your progress and would "
                               "write over it. Nothing was changed. ";
    const std::string looped = " is a link that leads round in a loop (Too many levels of symbolic links)" + lost;
    // Follows the name of the missing target, so a case puts " is a link to " and the path before
    // it.
    const std::string gone =
        ", which is not there (a disk not mounted, or moved or removed); the game would not find your progress "
        "there. Nothing was changed. ";
    // The folder is the user's own, so the fix is chmod, not the chown that the test above expects
    // for another's folder.
    const auto chmod = [](const std::string& path) {
        return "Let yourself into it again (for example: chmod u+rwx \"" + path + "\")";
    };
    // For a pipe at Ann.ini this suggests mv "…/Ann.ini" "…/Ann.ini.aside": the thing in the way
    // is kept, not deleted.
    const auto moveAside = [](const std::string& what, const std::string& path) {
        return "Move aside the " + what + " (for example: mv \"" + path + "\" \"" + path + ".aside\")";
    };
    namespace fs = std::filesystem;
    // `spoil` damages a good tree in one way. `told` is the sentence between "The game cannot
    // start: " and " and start the game again.", both of which the loop adds.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string told;
    };
    // The lambdas capture by reference and run later, in the loop, each on a tree just built. Mode
    // 0600 lets a folder be listed but not entered, 0300 entered but not listed; either must stop
    // the start.
    const Case cases[] = {
        {"the save folder without its x bit", [&] { fs::permissions(folder, fs::perms(0600)); },
         "its save folder " + folder + denied + chmod(folder)},
        {"the save folder without its r bit", [&] { fs::permissions(folder, fs::perms(0300)); },
         "its save folder " + folder + denied + chmod(folder)},
        {"the folder above without x", [&] { fs::permissions(maker, fs::perms(0600)); },
         "the folder above its saves " + maker + denied + chmod(maker)},
        {"the data home without x", [&] { fs::permissions(home, fs::perms(0600)); },
         "the folder above its saves " + home.string() + denied + chmod(home.string())},
        {"a file where the save folder should be",
         [&] {
             // The folder has to go first, for a file cannot be written where a folder stands.
             fs::remove_all(folder);
             temp.Write("share/Lanternfold/Velmora Survey", "[Game]\r\n");
         },
         "its save folder " + folder + " is not a folder" + lost +
             moveAside("file that stands where the game keeps its folder", folder)},
        {"a file where the folder above should be",
         [&] {
             fs::remove_all(maker);
             temp.Write("share/Lanternfold", "");
         },
         "the folder above its saves " + maker + " is not a folder" + lost +
             moveAside("file that stands where the game keeps its folder", maker)},
        {"a folder where game.ini should be",
         [&] {
             fs::remove(folder + "/game.ini");
             fs::create_directory(folder + "/game.ini");
         },
         "its file " + folder + "/game.ini is a folder, not a file" + lost +
             moveAside("folder that stands where the game keeps its file", folder + "/game.ini")},
        {"a folder where a save should be",
         [&] {
             fs::remove(folder + "/Ann_se.xml");
             fs::create_directories(folder + "/Ann_se.xml/inside");
         },
         "its file " + folder + "/Ann_se.xml is a folder, not a file" + lost +
             moveAside("folder that stands where the game keeps its file", folder + "/Ann_se.xml")},
        {"the player's settings a link in a loop",
         [&] {
             fs::remove(folder + "/Ann.ini");
             // The relative target is looked up in the link's own folder, so Ann.ini leads to
             // itself.
             fs::create_symlink("Ann.ini", folder + "/Ann.ini");
         },
         "its file " + folder + "/Ann.ini" + looped + "Remove the link (for example: rm \"" + folder + "/Ann.ini\")"},
        {"the save folder a link in a loop",
         [&] {
             fs::remove_all(folder);
             // Also a link to itself, this time in place of the whole folder.
             fs::create_symlink("Velmora Survey", folder);
         },
         "its save folder " + folder + looped + "Remove the link (for example: rm \"" + folder + "\")"},
        {"game.ini a named pipe",
         [&] {
             fs::remove(folder + "/game.ini");
             ASSERT_EQ(mkfifo((folder + "/game.ini").c_str(), 0600), 0);
         },
         "its file " + folder + "/game.ini is a named pipe, not a file" + lost +
             moveAside("named pipe that stands where the game keeps its file", folder + "/game.ini")},
        {"game.ini a link to /dev/null",
         [&] {
             fs::remove(folder + "/game.ini");
             // The device opens without an error, reads as empty and drops what is written, so
             // trying to open it would not show the loss; its kind has to be looked at.
             fs::create_symlink("/dev/null", folder + "/game.ini");
         },
         "its file " + folder + "/game.ini is a link to /dev/null, a device, not a file" + lost +
             "Remove the link (for example: rm \"" + folder + "/game.ini\")"},
        {"the player's settings a named pipe",
         [&] {
             fs::remove(folder + "/Ann.ini");
             ASSERT_EQ(mkfifo((folder + "/Ann.ini").c_str(), 0600), 0);
         },
         "its file " + folder + "/Ann.ini is a named pipe, not a file" + lost +
             moveAside("named pipe that stands where the game keeps its file", folder + "/Ann.ini")},
        {"the player's settings a link to /dev/null",
         [&] {
             fs::remove(folder + "/Ann.ini");
             fs::create_symlink("/dev/null", folder + "/Ann.ini");
         },
         "its file " + folder + "/Ann.ini is a link to /dev/null, a device, not a file" + lost +
             "Remove the link (for example: rm \"" + folder + "/Ann.ini\")"},
        {"a save a link to a file on a disk not mounted",
         [&] {
             fs::remove(folder + "/Ann_se.xml");
             // Nothing makes the "usb" folder, so the link's target is missing just as with a disk
             // not mounted.
             fs::create_symlink(temp.String() + "/usb/Ann_se.xml", folder + "/Ann_se.xml");
         },
         "its file " + folder + "/Ann_se.xml is a link to " + temp.String() + "/usb/Ann_se.xml" + gone +
             "Bring back " + temp.String() + "/usb/Ann_se.xml (mount the disk it lies on, or put the file back there)"},
        {"the save folder a link to a disk not mounted",
         [&] {
             fs::remove_all(folder);
             fs::create_symlink(temp.String() + "/usb/Velmora Survey", folder);
         },
         "its save folder " + folder + " is a link to " + temp.String() + "/usb/Velmora Survey" + gone +
             "Bring back " + temp.String() +
             "/usb/Velmora Survey (mount the disk it lies on, or put the folder back there)"},
        {"the save folder a link to a link to a moved folder",
         [&] {
             fs::remove_all(folder);
             // Two links in a row: the sentence must name the last target, not "saves". The second
             // link is relative and lies in the temp folder, so "moved/Velmora Survey" means the
             // one below that folder.
             fs::create_symlink(temp.String() + "/saves", folder);
             fs::create_symlink("moved/Velmora Survey", temp.Path() / "saves");
         },
         "its save folder " + folder + " is a link to " + temp.String() + "/moved/Velmora Survey" + gone +
             "Bring back " + temp.String() +
             "/moved/Velmora Survey (mount the disk it lies on, or put the folder back there)"},
        {"the folder above a link to a moved folder",
         [&] {
             fs::remove_all(maker);
             // The missing target belongs to the folder above, so that is the one named, although
             // the save folder cannot be reached either.
             fs::create_symlink(temp.String() + "/moved", maker);
         },
         "the folder above its saves " + maker + " is a link to " + temp.String() + "/moved" + gone +
             "Bring back " + temp.String() + "/moved (mount the disk it lies on, or put the folder back there)"},
        {"the data home a link to a disk not mounted",
         [&] {
             fs::remove_all(home);
             // The next round's remove_all takes away this link itself and does not follow it.
             fs::create_symlink(temp.String() + "/usb", home);
         },
         "the folder above its saves " + home.string() + " is a link to " + temp.String() + "/usb" + gone +
             "Bring back " + temp.String() + "/usb (mount the disk it lies on, or put the folder back there)"},
        {"game.ini the user may not read",
         [&] { fs::permissions(folder + "/game.ini", fs::perms(0200)); },
         "its file " + folder + "/game.ini" + denied + "Let yourself read it again (for example: chmod u+rw \"" +
             folder + "/game.ini\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes whatever the last case left, link or folder, and lays three good files for the
        // next.
        fs::remove_all(home);
        for (const char* file : {"game.ini", "Ann.ini", "Ann_se.xml"})
            temp.Write(std::string("share/Lanternfold/Velmora Survey/") + file, "[Game]\r\n");
        c.spoil();
        // The files are the user's own: root's test gives them to the user
        // it runs the check as.
        if (geteuid() == 0)
            GiveAll(home, TestSupport::kNobody);
        // Taken after the damage and the change of owner, so a difference later can come only from
        // the check.
        const std::string before = Tree(temp.Path());
        const std::optional<std::string> told =
            TestSupport::RunAsAnotherUser([] { return Game::CheckSaveFolder().value_or(""); });
        // Compared before the modes are restored, since restoring them changes the tree as well.
        EXPECT_EQ(Tree(temp.Path()), before) << "nothing is made or changed";
        // Goes from the outside in, because an inner path cannot be reached until the folder above
        // it has its x bit back.
        for (const fs::path& path : {home, fs::path(maker), fs::path(folder), fs::path(folder + "/game.ini")}) {
            std::error_code error;
            const fs::file_type type = fs::symlink_status(path, error).type();
            // Links and pipes are left out: setting permissions follows a link, and for game.ini
            // linked to /dev/null would reach the device.
            if (type == fs::file_type::directory || type == fs::file_type::regular)
                fs::permissions(path, type == fs::file_type::directory ? fs::perms(0755) : fs::perms(0644), error);
        }
        ASSERT_TRUE(told.has_value());
        // Compares the whole sentence, so wording, cause and suggested fix are all fixed here.
        EXPECT_EQ(*told, "The game cannot start: " + c.told + " and start the game again.");
    }
}

// A start over a save folder that cannot be read: the sentence in a box and
// on standard error, exit code 5 before any window or welcome, and nothing
// in the folder changed. Run as another user, for root reads every folder.
class UnreadableSaves : public GameTest::GameFixture {};

// Runs the real start as another user and brings back a single string, on which the checks after
// it work.
TEST_F(UnreadableSaves, StopTheStartWithABoxBeforeAnyWindow)
{
    const std::string folder = m_home.String() + "/Lanternfold/Velmora Survey";
    m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\r\nPlayerName=Ann\r\n\r\n");
    m_home.Write("Lanternfold/Velmora Survey/Ann_se.xml", "<GameApp version=\"18\" state=\"12\" />\n");
    std::filesystem::permissions(folder, std::filesystem::perms::none);
    const std::optional<std::string> seen = TestSupport::RunAsAnotherUser([this] {
        std::string boxes;
        // Collects the text of each box and answers OK at once, so the test does not wait for a
        // person.
        const Platform::MessageBoxHandler previous =
            Platform::SetMessageBoxHandler([&boxes](void*, std::string_view text, std::string_view, unsigned) {
                boxes += std::string(text) + "\n";
                return Platform::IDOK;
            });
        // Stays in place if StartUp already returns a value; the check for "5" then fails and
        // prints this.
        std::string result = "no start";
        // The saves are checked first: no data is needed.
        if (!Game::StartUp(m_switches, m_program.ProgramPath()).has_value()) {
            MakeApp();
            const std::optional<int> exitCode = m_app->InitGame(false, 0);
            // The exit code comes first, followed by " window" if there is one. With code 5 and no
            // window the string starts "5" and a line break, then the box text, then the trace.
            result = std::to_string(exitCode.value_or(-1)) + (m_app->GetMainWindow() ? " window" : "") + "\n" +
                     boxes + m_trace.Text();
        }
        // The handler refers to the local `boxes`, so it must be replaced before that goes out of
        // scope.
        Platform::SetMessageBoxHandler(previous);
        return result;
    });
    // Readable again before the checks, which open game.ini and count the folder.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    ASSERT_TRUE(seen.has_value());
    const std::string sentence = "The game cannot start: its save folder " + folder +
                                 " cannot be read (Permission denied); the game would not find your progress";
    // One comparison covers three things: exit code 5, no window, and the sentence as the first
    // box.
    EXPECT_TRUE(seen->starts_with("5\n" + sentence)) << *seen;
    EXPECT_NE(seen->find("Error: " + sentence), std::string::npos) << *seen;
    // No state line in the trace means that the game did not get as far as its first state.
    EXPECT_EQ(seen->find("GameApp: state"), std::string::npos) << *seen;
    EXPECT_EQ(m_home.Read("Lanternfold/Velmora Survey/game.ini"), "[Game]\r\nPlayerName=Ann\r\n\r\n");
    // Still just game.ini and Ann_se.xml: the refused start added no file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

// Points the save folder at a temp folder and lets each test write its own game.ini, from which
// TLogin takes the last player.
class LoginFiles : public ::testing::Test {
protected:
    // The store is reached through static calls and outlives a test, so its copy of game.ini is
    // dropped before and after each one. The members exist by now, so the path already lies in the
    // temp folder.
    void SetUp() override { Glim::IniStore::Forget(TLogin::GetGameIniPath()); }
    void TearDown() override { Glim::IniStore::Forget(TLogin::GetGameIniPath()); }

    TestSupport::TempFolder m_home;
    // Has to stand after m_home, whose path it uses. On destruction the variable is restored first
    // and the folder removed after.
    ScopedEnv m_env{"XDG_DATA_HOME", m_home.String().c_str()};
    std::string Folder() const { return m_home.String() + "/Lanternfold/Velmora Survey/"; }
    void WriteGameIni(const std::string& text)
    {
        m_home.Write("Lanternfold/Velmora Survey/game.ini", text);
        // Makes the next TLogin see the new text even if the old file was read before.
        Glim::IniStore::Forget(TLogin::GetGameIniPath());
    }
};

TEST_F(LoginFiles, PathsOfTheLastPlayer)
{
    WriteGameIni("[Game]\nPlayerName=Tester\n");
    // Made after game.ini is written, since the name is to come from there.
    TLogin login;
    std::string ini, save, name;
    login.GetIniPath(ini);
    login.GetSavePath(save);
    login.GetName(name);
    EXPECT_EQ(name, "Tester");
    EXPECT_EQ(ini, Folder() + "Tester.ini");
    EXPECT_EQ(save, Folder() + "Tester_se.xml");
    // The campaign flag changes the ending of the save from "_se.xml" to "_ce.xml"; the player's
    // name stays.
    login.SetCampaign(true);
    login.GetSavePath(save);
    EXPECT_EQ(save, Folder() + "Tester_ce.xml");
}

TEST_F(LoginFiles, AHandEditedNameReachesNoPath)
{
    // One name that climbs out of the folder, one that goes into a subfolder, and one of thirteen
    // characters.
    for (const char* bad : {"../x", "a/b", "abcdefghijklm"}) {
        SCOPED_TRACE(bad);
        WriteGameIni(std::string("[Game]\nPlayerName=") + bad + "\n");
        TLogin login;
        // Filled beforehand, so the test tells a getter that clears its result from one that
        // returns without touching it.
        std::string ini = "x", save = "x", name = "x";
        login.GetIniPath(ini);
        login.GetSavePath(save);
        login.GetName(name);
        EXPECT_EQ(ini, "");
        EXPECT_EQ(save, "");
        EXPECT_EQ(name, "");
    }
}

TEST_F(LoginFiles, IntroFlagIsReadFromDisk)
{
    WriteGameIni("[Game]\nPlayerName=Bob\n");
    TLogin login;
    // A missing key counts as not played.
    EXPECT_FALSE(login.WasIntroPlayedOnce());
    // Changed behind the store's back.
    m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\nPlayerName=Bob\nIntro1OncePlayed=1\n");
    // The same login object is asked again and Forget is not called, so the method itself has to
    // go back to the disk.
    EXPECT_TRUE(login.WasIntroPlayedOnce());
}

} // namespace
