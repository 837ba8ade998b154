// Player names as paths, the save folder and the current player's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameTestSupport.h"
#include "game/Login.h"
#include "game/PlayerName.h"
#include "game/SaveFolder.h"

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
