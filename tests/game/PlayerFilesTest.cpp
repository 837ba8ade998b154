// Player names as paths, the save folder and the current player's files.

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(PlayerName, OnlyNamesThatCouldBeTypedMakePaths)
{
    struct Case {
        const char* name;
        bool usable;
    };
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
        EXPECT_EQ(path, c.usable ? std::string("/save/") + c.name + ".ini" : std::string());
    }
}

TEST(SaveFolder, BelowTheDataHomeMadeOnEveryCall)
{
    TestSupport::TempFolder home;
    const std::string dataHome = home.String() + "/deep/share";
    ScopedEnv env("XDG_DATA_HOME", dataHome.c_str());
    const std::string expected = dataHome + "/Lanternfold/Velmora Survey/";
    EXPECT_EQ(Game::GetSaveFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));

    // The player deletes it while the game runs.
    std::filesystem::remove_all(dataHome + "/Lanternfold");
    EXPECT_EQ(Game::GetSaveFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(SaveFolder, WithoutDataHomeUnderTheHomeFolder)
{
    TestSupport::TempFolder home;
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
    ScopedEnv env("XDG_DATA_HOME", home.String().c_str());
    Platform::ScopedTraceCapture trace;
    (void)Game::GetSaveFolder();
    (void)Game::GetSaveFolder();
    const std::string text = trace.Text();
    const size_t first = text.find("cannot create the save folder");
    // Traced once per process: an earlier test of the run may have used it up.
    EXPECT_EQ(text.find("cannot create the save folder", first == std::string::npos ? 0 : first + 1),
              std::string::npos);
}

// What of the save folder cannot be read is named with the system's reason
// and the folder to give back; what is not there yet, a pipe in a file's
// place and files of no player are no reason to stop. Nothing is made. Run
// as another user, for root reads every file.
TEST(SaveFolder, WhatIsThereButCannotBeReadIsNamed)
{
    TestSupport::TempFolder home;
    ScopedEnv env("XDG_DATA_HOME", home.String().c_str());
    const std::string folder = home.String() + "/Lanternfold/Velmora Survey";
    const std::string denied = " cannot be read (Permission denied); ";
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
        std::filesystem::remove_all(home.Path() / "Lanternfold");
        for (const std::string& file : c.files)
            home.Write("Lanternfold/Velmora Survey/" + file, "[Game]\r\n");
        for (const std::string& locked : c.locked) {
            const std::filesystem::path path =
                locked.starts_with("Lanternfold") ? home.Path() / locked : std::filesystem::path(folder) / locked;
            std::filesystem::permissions(path, std::filesystem::perms::none);
        }
        const std::optional<std::string> told =
            TestSupport::RunAsAnotherUser([] { return Game::CheckSaveFolder().value_or(""); });
        for (const std::string& locked : c.locked) {
            const std::filesystem::path path =
                locked.starts_with("Lanternfold") ? home.Path() / locked : std::filesystem::path(folder) / locked;
            std::filesystem::permissions(path, std::filesystem::perms(0755));
        }
        ASSERT_TRUE(told.has_value());
        if (c.told.empty()) {
            EXPECT_EQ(*told, "");
        } else {
            EXPECT_TRUE(told->starts_with("The game cannot start: " + c.told)) << *told;
            const std::string giveBack =
                c.told.starts_with("the folder above") ? home.String() + "/Lanternfold" : folder;
            EXPECT_TRUE(told->ends_with("(for example: sudo chown -R \"$USER\" \"" + giveBack +
                                        "\") and start the game again."))
                << *told;
        }
        size_t files = 0;
        if (std::filesystem::exists(folder))
            files = static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
        EXPECT_EQ(files, c.files.size()) << "nothing is made";
    }
    // A pipe of a player file's name holds no progress.
    std::filesystem::remove_all(home.Path() / "Lanternfold");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(mkfifo((folder + "/Ann.ini").c_str(), 0600), 0);
    EXPECT_EQ(Game::CheckSaveFolder(), std::nullopt);
}

// A start over a save folder that cannot be read: the sentence in a box and
// on standard error, exit code 5 before any window or welcome, and nothing
// in the folder changed. Run as another user, for root reads every folder.
class UnreadableSaves : public GameTest::GameFixture {};

TEST_F(UnreadableSaves, StopTheStartWithABoxBeforeAnyWindow)
{
    const std::string folder = m_home.String() + "/Lanternfold/Velmora Survey";
    m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\r\nPlayerName=Ann\r\n\r\n");
    m_home.Write("Lanternfold/Velmora Survey/Ann_se.xml", "<GameApp version=\"18\" state=\"12\" />\n");
    std::filesystem::permissions(folder, std::filesystem::perms::none);
    const std::optional<std::string> seen = TestSupport::RunAsAnotherUser([this] {
        std::string boxes;
        const Platform::MessageBoxHandler previous =
            Platform::SetMessageBoxHandler([&boxes](void*, std::string_view text, std::string_view, unsigned) {
                boxes += std::string(text) + "\n";
                return Platform::IDOK;
            });
        std::string result = "no start";
        // The saves are checked first: no data is needed.
        if (!Game::StartUp(m_switches, m_program.ProgramPath()).has_value()) {
            MakeApp();
            const std::optional<int> exitCode = m_app->InitGame(false, 0);
            result = std::to_string(exitCode.value_or(-1)) + (m_app->GetMainWindow() ? " window" : "") + "\n" +
                     boxes + m_trace.Text();
        }
        Platform::SetMessageBoxHandler(previous);
        return result;
    });
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    ASSERT_TRUE(seen.has_value());
    const std::string sentence = "The game cannot start: its save folder " + folder +
                                 " cannot be read (Permission denied); the game would not find your progress";
    EXPECT_TRUE(seen->starts_with("5\n" + sentence)) << *seen;
    EXPECT_NE(seen->find("Error: " + sentence), std::string::npos) << *seen;
    EXPECT_EQ(seen->find("GameApp: state"), std::string::npos) << *seen;
    EXPECT_EQ(m_home.Read("Lanternfold/Velmora Survey/game.ini"), "[Game]\r\nPlayerName=Ann\r\n\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

class LoginFiles : public ::testing::Test {
protected:
    void SetUp() override { Glim::IniStore::Forget(TLogin::GetGameIniPath()); }
    void TearDown() override { Glim::IniStore::Forget(TLogin::GetGameIniPath()); }

    TestSupport::TempFolder m_home;
    ScopedEnv m_env{"XDG_DATA_HOME", m_home.String().c_str()};
    std::string Folder() const { return m_home.String() + "/Lanternfold/Velmora Survey/"; }
    void WriteGameIni(const std::string& text)
    {
        m_home.Write("Lanternfold/Velmora Survey/game.ini", text);
        Glim::IniStore::Forget(TLogin::GetGameIniPath());
    }
};

TEST_F(LoginFiles, PathsOfTheLastPlayer)
{
    WriteGameIni("[Game]\nPlayerName=Tester\n");
    TLogin login;
    std::string ini, save, name;
    login.GetIniPath(ini);
    login.GetSavePath(save);
    login.GetName(name);
    EXPECT_EQ(name, "Tester");
    EXPECT_EQ(ini, Folder() + "Tester.ini");
    EXPECT_EQ(save, Folder() + "Tester_se.xml");
    login.SetCampaign(true);
    login.GetSavePath(save);
    EXPECT_EQ(save, Folder() + "Tester_ce.xml");
}

TEST_F(LoginFiles, AHandEditedNameReachesNoPath)
{
    for (const char* bad : {"../x", "a/b", "abcdefghijklm"}) {
        SCOPED_TRACE(bad);
        WriteGameIni(std::string("[Game]\nPlayerName=") + bad + "\n");
        TLogin login;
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
    EXPECT_FALSE(login.WasIntroPlayedOnce());
    // Changed behind the store's back.
    m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\nPlayerName=Bob\nIntro1OncePlayed=1\n");
    EXPECT_TRUE(login.WasIntroPlayedOnce());
}

} // namespace
