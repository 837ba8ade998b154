// The player's files behind the main menu, played by clicks and keys on the
// demo data: the first player of an installation gets their files and
// options whatever the intro left in "game.ini", and meets one box at a
// time on the way; a player whose save was set aside stays a player;
// choosing a player writes their options back; the new-player box closes
// by its Cancel without making a player.

#include <filesystem>
#include <fstream>

#include "DemoHarness.h"
#include "framework/widgets/ListWidget.h"
#include "game/Dialogs.h"
#include "game/Login.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "game/SelPlr.h"
#include "storage/IniStore.h"

namespace SceneTest {
namespace PlayerFilesDemoCases {

class PlayerFilesDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GameTest::GenerateDemoData(m_program.String(), false);
    }
    void WriteSaveFile(const std::string& name, const std::string& text)
    {
        std::ofstream(Game::GetSaveFolder() + name, std::ios::binary) << text;
    }
    bool SaveFileExists(const std::string& name) const
    {
        return std::filesystem::exists(Game::GetSaveFolder() + name);
    }
    // A key of the player's settings file as the disk holds it.
    std::string ProfileKey(const std::string& player, const char* key)
    {
        const std::string path = Game::GetSaveFolder() + player + ".ini";
        Glim::IniStore::Forget(path);
        return Glim::IniStore::GetString("Game", key, "(none)", path);
    }
    // The lines of "Change player".
    std::vector<std::string> ChangePlayerLines()
    {
        Click("MENU_changeplayer_zone");
        Step(40);
        std::vector<std::string> lines;
        hxWidget* widget = Find("PlayersList");
        auto* list = widget != nullptr ? dynamic_cast<Glim::ListWidget*>(widget->GetGlimWidget()) : nullptr;
        if (list != nullptr) {
            for (int i = 0; i < list->GetLineCount(); ++i)
                lines.push_back(list->GetLineText(i));
        }
        return lines;
    }
};

TEST_F(PlayerFilesDemo, TheFirstPlayerGetsTheirFilesWhateverTheIntroLeft)
{
    // An earlier run saw the intro and left no player.
    WriteSaveFile("game.ini", "[Game]\nIntro1OncePlayed=1\n");
    StartAtMenu("");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    m_app->TestWindows().Text(m_app->MainWindow(), "Ann");
    Turns();
    Click("Login_button_ok");
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_TRUE(SaveFileExists("Ann_se.xml"));
    EXPECT_TRUE(SaveFileExists("Ann_ce.xml"));
    EXPECT_EQ(ProfileKey("Ann", "CustomCursor"), "1");

    EXPECT_EQ(ChangePlayerLines(), std::vector<std::string>{"Ann"});
    Click("SelPlr_OK_button");
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
}

// A first start without a sound device: when the intro ends, the no-sound
// box opens alone; its OK opens the welcome entry, which has no way out but
// a name.
TEST_F(PlayerFilesDemo, OnAFirstStartTheNoSoundBoxComesAloneThenTheWelcomeEntry)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Menu().GetLogin().SetName("");
    m_app->SetState(STATE_MAIN_MENU, false);
    for (int i = 0; i < 300 && !Menu().m_bFadeInDone; ++i)
        Step(1);
    Step(20);
    Click("INTRO1_skip");
    Step(40);
    ASSERT_TRUE(Loaded(TDlgOK::kLayout));
    EXPECT_EQ(Property("OK_Text"), "No sound device has been detected. The game will continue without audio.");
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_FALSE(Menu().GetLogin().IsOpen());

    Click("OK_button");
    Step(40);
    EXPECT_FALSE(Loaded(TDlgOK::kLayout));
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    EXPECT_TRUE(Visible("Login_welcome_text"));
    EXPECT_FALSE(Visible("Login_renamebutton_cancel"));
    m_app->TestWindows().Text(m_app->MainWindow(), "Ann");
    Turns();
    Click("Login_button_ok");
    Step(20);
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_FALSE(Loaded(TDlgOK::kLayout));
    std::string current;
    Menu().GetPlayerName(current);
    EXPECT_EQ(current, "Ann");
    EXPECT_TRUE(SaveFileExists("Ann_se.xml"));
}

TEST_F(PlayerFilesDemo, APlayerWhoseSaveWasSetAsideStaysAPlayer)
{
    WriteSaveFile("Ann.ini", "[Game]\nMusic Volume=40\n");
    WriteSaveFile("Ann_se.xml", "this is no saved game at all");
    StartAtMenu("Ann");
    ASSERT_FALSE(HasFatalFailure());
    m_trace.Clear();
    Click("BUTTON_Play");
    EXPECT_EQ(CountInTrace("hint window: Profile data was corrupted. It has been kept aside; Play starts a new game."),
              1)
        << m_trace.Text();
    EXPECT_FALSE(SaveFileExists("Ann_se.xml"));
    EXPECT_TRUE(SaveFileExists("Ann_se.xml.bad"));
    Step(20);

    EXPECT_EQ(ChangePlayerLines(), std::vector<std::string>{"Ann"});
    Click("SelPlr_OK_button");
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
    EXPECT_EQ(ProfileKey("Ann", "Music Volume"), "40");
    // Play again: a new game.
    Step(20);
    Click("BUTTON_Play");
    EXPECT_TRUE(Loaded(TDifficulty::kLayout));
}

TEST_F(PlayerFilesDemo, ChoosingAPlayerWritesTheirOptionsBack)
{
    WriteSaveFile("Bob_se.xml", "");
    WriteSaveFile("Bob.ini", "[Game]\nMusic Volume=40\nCustomCursor=0\n");
    StartAtMenu("Bob");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ProfileKey("Bob", "Muteall"), "(none)");

    EXPECT_EQ(ChangePlayerLines(), std::vector<std::string>{"Bob"});
    Click("SelPlr_OK_button");
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
    EXPECT_EQ(ProfileKey("Bob", "Muteall"), "0");
    EXPECT_EQ(ProfileKey("Bob", "CustomCursor"), "0");
    EXPECT_EQ(ProfileKey("Bob", "Music Volume"), "40");
}

// "New player" pressed by mistake: the box closes by its Cancel, as the
// rename box does, the name typed so far making no player; the list keeps
// its names and its choice. Its OK still makes the player.
TEST_F(PlayerFilesDemo, TheNewPlayerBoxClosesByItsCancelWithoutMakingAPlayer)
{
    WriteSaveFile("Zoe_se.xml", "");
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ChangePlayerLines(), std::vector<std::string>{"Zoe"});
    auto* list = dynamic_cast<Glim::ListWidget*>(Find("PlayersList")->GetGlimWidget());
    ASSERT_NE(list, nullptr);

    for (const char* way : {"Login_renamebutton_cancel", "Login_renamebutton_ok"}) {
        SCOPED_TRACE(way);
        Click("SelPlr_New_button");
        Step(40);
        ASSERT_TRUE(Loaded(TLogin::kLayout));
        EXPECT_TRUE(Visible("Login_newplayer_text"));
        m_app->TestWindows().Text(m_app->MainWindow(), "Nell");
        Turns();
        Click(way);
        Step(20);
        EXPECT_FALSE(Loaded(TLogin::kLayout));
        EXPECT_FALSE(Menu().GetLogin().IsOpen());
        EXPECT_TRUE(Loaded(TSelPlr::kLayout));
    }
    // Cancelled once, made once.
    std::vector<std::string> lines;
    for (int i = 0; i < list->GetLineCount(); ++i)
        lines.push_back(list->GetLineText(i));
    EXPECT_EQ(lines, (std::vector<std::string>{"Zoe", "Nell"}));
    EXPECT_TRUE(SaveFileExists("Nell_se.xml"));
    std::string current;
    Menu().GetPlayerName(current);
    EXPECT_EQ(current, "Zoe");
}

} // namespace
} // namespace SceneTest
