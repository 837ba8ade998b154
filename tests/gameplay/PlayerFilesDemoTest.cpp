// The player's files behind the main menu, played by clicks and keys on the
// demo data: the first player of an installation gets their files and
// options whatever the intro left in "game.ini", and meets one box at a
// time on the way, "Change player" pressed during the intro or not; a
// player deleted down to none makes the next in a box in front; a player
// whose save was set aside stays a player; choosing a player writes their
// options back; the new-player box closes by its Cancel without making a
// player; a save that cannot be written is told in the game.

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "DemoHarness.h"
#include "framework/widgets/ListWidget.h"
#include "game/Dialogs.h"
#include "game/Login.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "game/SelPlr.h"
#include "platform/display/Display.h"
#include "scenes/DrawnFrame.h"
#include "storage/IniStore.h"

namespace SceneTest {
namespace PlayerFilesDemoCases {

// A widget's box in the frame the window shows: its pixels, drawn and
// presented by the game, row by row.
std::vector<uint32_t> ShownPixels(GameTest::TestGameApp& app, hxWidget& box)
{
    const ShownFrame shown(app);
    std::vector<uint32_t> pixels;
    if (!shown.Drawn() || app.m_pMemoryDriver == nullptr)
        return pixels;
    const Platform::Size size = app.m_pMemoryDriver->PresentedSize();
    const std::vector<uint32_t> presented = app.m_pMemoryDriver->PresentedPixels();
    const int left = static_cast<int>(box.GetLeft()) + app.GetWidgetManager()->m_MouseDestRect.mX;
    const int top = static_cast<int>(box.GetTop()) + app.GetWidgetManager()->m_MouseDestRect.mY;
    for (int y = std::max(top, 0); y < std::min(top + box.GetInt("Height"), size.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + box.GetInt("Width"), size.width); ++x)
            pixels.push_back(presented[static_cast<size_t>(y) * size.width + x] | 0xFF000000u);
    return pixels;
}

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
        return ListedPlayers();
    }
    // The lines of the player list open.
    std::vector<std::string> ListedPlayers()
    {
        std::vector<std::string> lines;
        hxWidget* widget = Find("PlayersList");
        auto* list = widget != nullptr ? dynamic_cast<Glim::ListWidget*>(widget->GetGlimWidget()) : nullptr;
        if (list != nullptr) {
            for (int i = 0; i < list->GetLineCount(); ++i)
                lines.push_back(list->GetLineText(i));
        }
        return lines;
    }
    // A name typed into the name entry through the window: it reaches the
    // field, and the field's box in the window reads otherwise than before.
    void TypeIntoTheShownField(const char* name)
    {
        hxWidget* field = Find("LoginName");
        ASSERT_NE(field, nullptr);
        const std::vector<uint32_t> before = ShownPixels(*m_app, *field);
        m_app->TestWindows().Text(m_app->MainWindow(), name);
        Turns();
        Step(2);
        EXPECT_EQ(Property("LoginName"), name);
        const std::vector<uint32_t> after = ShownPixels(*m_app, *field);
        ASSERT_FALSE(after.empty());
        EXPECT_NE(after, before) << "the name typed does not show in the window";
    }
    // The menu with `name` current and free: no box left over it, the
    // name's label showing it in the window, "Change player" taking presses.
    void ExpectTheMenuShows(const std::string& name)
    {
        std::string current;
        Menu().GetPlayerName(current);
        EXPECT_EQ(current, name);
        EXPECT_TRUE(SaveFileExists(name + "_se.xml"));
        for (const char* layout : {TLogin::kLayout, TSelPlr::kLayout, TDlgOK::kLayout, TDlgYN::kLayout})
            EXPECT_FALSE(Loaded(layout)) << layout;
        EXPECT_EQ(Property("MENU_playername"), name);
        hxWidget* label = Find("MENU_playername");
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(Visible(label));
        const std::vector<uint32_t> shown = ShownPixels(*m_app, *label);
        label->SetProperty("Text", "", 0);
        const std::vector<uint32_t> blank = ShownPixels(*m_app, *label);
        label->SetProperty("Text", name.c_str(), 0);
        EXPECT_NE(shown, blank) << "the name does not show in the window";
        int x = 0;
        int y = 0;
        EXPECT_TRUE(CentreOf("MENU_changeplayer_zone", x, y));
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
    EnterMenuSkippingTheIntro();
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

// "Change player" pressed during a run's first intro: at its first frames,
// mid-way, just before its end, and after it, when the welcome entry holds
// the press. With no sound device its box comes first. On the first start,
// before any player has a name, the welcome entry comes; on a later one the
// player list. Whatever comes up lies in front: its OK is topmost, a name
// typed shows in its field, and the menu ends with the player's name.
struct ChangePlayerMoment {
    const char* name;
    // Into the intro, as a share of its length; none: after its end.
    std::optional<double> share;
    bool soundDevice;
    // The player current at the start; "" for the first start.
    const char* player;
};

void PrintTo(const ChangePlayerMoment& moment, std::ostream* out)
{
    *out << moment.name;
}

const ChangePlayerMoment kChangePlayerMoments[] = {
    {"IntroFirstFrames", 0.0, false, ""},
    {"IntroMidWay", 0.5, false, ""},
    {"IntroJustBeforeItsEnd", 0.97, false, ""},
    {"AfterTheIntro", std::nullopt, false, ""},
    {"IntroFirstFramesWithSound", 0.0, true, ""},
    {"IntroMidWayWithSound", 0.5, true, ""},
    {"IntroJustBeforeItsEndWithSound", 0.97, true, ""},
    {"AfterTheIntroWithSound", std::nullopt, true, ""},
    {"LaterStartIntroMidWay", 0.5, false, "Zoe"},
    {"LaterStartIntroMidWayWithSound", 0.5, true, "Zoe"},
};

class ChangePlayerDuringTheIntro : public PlayerFilesDemo,
                                   public ::testing::WithParamInterface<ChangePlayerMoment> {
protected:
    // The menu entered as on a run's first start, until its fade-in ends
    // and the intro begins.
    void EnterTheMenu()
    {
        m_app->SetState(STATE_MAIN_MENU, false);
        for (int i = 0; i < 300 && !Menu().m_bFadeInDone; ++i)
            Step(1);
        ASSERT_TRUE(Menu().m_bFadeInDone);
        ASSERT_FALSE(Menu().m_bIntroPlayed);
    }
    // "Change player" pressed where the moment says.
    void PressChangePlayer(const ChangePlayerMoment& moment)
    {
        if (!moment.share) {
            for (int i = 0; i < 1000 && !Menu().m_bIntroPlayed; ++i)
                Step(1);
            ASSERT_TRUE(Menu().m_bIntroPlayed);
            Step(40);
            ASSERT_TRUE(Loaded(moment.soundDevice ? TLogin::kLayout : TDlgOK::kLayout));
            ClickBeneath("MENU_changeplayer_zone");
            return;
        }
        hxAnimationContainer* intro = g_pAnimationManager->Find("screen\\mainmenu\\start.xml");
        ASSERT_NE(intro, nullptr);
        ASSERT_TRUE(intro->IsPlaying());
        const double at = hxGameTime() + intro->GetDuration() * *moment.share;
        while (hxGameTime() + 0.01 < at)
            Step(1);
        Step(1);
        ASSERT_FALSE(Menu().m_bIntroPlayed) << "the intro ended before the press";
        ASSERT_TRUE(intro->IsPlaying());
        Click("MENU_changeplayer_zone");
    }
};

TEST_P(ChangePlayerDuringTheIntro, WhatComesUpLiesInFrontAndTakesThePlayer)
{
    const ChangePlayerMoment& moment = GetParam();
    const std::string player = moment.player;
    if (!player.empty())
        WriteSaveFile(player + "_se.xml", "");
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Menu().GetLogin().SetName(player);
    // A device looked at already: no box of its own comes.
    Menu().m_bSoundTestDone = moment.soundDevice;
    EnterTheMenu();
    ASSERT_FALSE(HasFatalFailure());
    PressChangePlayer(moment);
    ASSERT_FALSE(HasFatalFailure());
    Step(40);
    EXPECT_TRUE(Menu().m_bIntroPlayed);

    if (!moment.soundDevice) {
        ASSERT_TRUE(Loaded(TDlgOK::kLayout));
        EXPECT_FALSE(Loaded(TSelPlr::kLayout));
        EXPECT_FALSE(Loaded(TLogin::kLayout));
        Click("OK_button");
        Step(40);
    }
    if (!player.empty()) {
        EXPECT_FALSE(Loaded(TLogin::kLayout));
        ASSERT_TRUE(Loaded(TSelPlr::kLayout));
        EXPECT_EQ(ListedPlayers(), std::vector<std::string>{player});
        Click("SelPlr_OK_button");
        Step(40);
        ExpectTheMenuShows(player);
        return;
    }
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
    EXPECT_TRUE(Visible("Login_welcome_text"));
    TypeIntoTheShownField("Ann");
    Click("Login_button_ok");
    Step(40);
    ExpectTheMenuShows("Ann");
    EXPECT_TRUE(SaveFileExists("Ann_ce.xml"));
    EXPECT_EQ(ProfileKey("Ann", "CustomCursor"), "1");
}

INSTANTIATE_TEST_SUITE_P(Moments, ChangePlayerDuringTheIntro, ::testing::ValuesIn(kChangePlayerMoments),
                         [](const auto& info) { return std::string(info.param.name); });

// The only player deleted from the list: the new-player box comes in front
// of the empty list; called off, the list's "New player" brings it in
// front again, and its name becomes the player. A player who leaves the
// game with none is asked for a name at the next start, "Change player"
// pressed during its intro.
TEST_F(PlayerFilesDemo, APlayerDeletedDownToNoneMakesTheNextInFront)
{
    WriteSaveFile("Zoe_se.xml", "");
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ChangePlayerLines(), std::vector<std::string>{"Zoe"});
    Click("SelPlr_Delete_button");
    Step(60);
    ASSERT_TRUE(Loaded(TDlgYN::kLayout));
    Click("YN_Yes");
    Step(40);
    EXPECT_FALSE(SaveFileExists("Zoe_se.xml"));
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    EXPECT_TRUE(Visible("Login_newplayer_text"));
    Click("Login_renamebutton_cancel");
    Step(40);
    ASSERT_TRUE(Loaded(TSelPlr::kLayout));
    EXPECT_EQ(ListedPlayers(), std::vector<std::string>{});

    Click("SelPlr_New_button");
    Step(40);
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    TypeIntoTheShownField("Ann");
    Click("Login_renamebutton_ok");
    Step(40);
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_EQ(ListedPlayers(), std::vector<std::string>{"Ann"});
    Click("SelPlr_OK_button");
    Step(40);
    ExpectTheMenuShows("Ann");

    // Ann deleted too, and the game left with the empty list.
    ASSERT_EQ(ChangePlayerLines(), std::vector<std::string>{"Ann"});
    Click("SelPlr_Delete_button");
    Step(60);
    Click("YN_Yes");
    Step(40);
    Click("Login_renamebutton_cancel");
    Step(40);
    ASSERT_TRUE(TSelPlr::ListProfiles().empty());
    StopApp();

    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    // The harness names a player of its own: the last run's is read back.
    Menu().GetLogin().LoadLastPlayer();
    std::string current = "(unread)";
    Menu().GetPlayerName(current);
    ASSERT_EQ(current, "");
    Menu().m_bSoundTestDone = true;
    m_app->SetState(STATE_MAIN_MENU, false);
    for (int i = 0; i < 300 && !Menu().m_bFadeInDone; ++i)
        Step(1);
    Step(20);
    ASSERT_FALSE(Menu().m_bIntroPlayed);
    Click("MENU_changeplayer_zone");
    Step(40);
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    TypeIntoTheShownField("Nell");
    Click("Login_button_ok");
    Step(40);
    ExpectTheMenuShows("Nell");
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

// "game.ini" lost, or moved aside as the start's refusal of a folder there
// tells the user to do: the welcome greets the player again, and his own
// name typed there, in any letter case, is that player come back, not a
// name taken: his settings stay his, and Play takes him into the scene his
// save holds, not into a new game.
class AReturningPlayer : public PlayerFilesDemo, public ::testing::WithParamInterface<const char*> {};

TEST_P(AReturningPlayer, TypesHisNameInTheWelcomeAndPlaysOnInHisScene)
{
    WriteSaveFile("game.ini.aside", "[Game]\r\nPlayerName=Ann\r\n");
    WriteSaveFile("Ann.ini", "[Game]\r\nMusic Volume=40\r\nDifficulty=2\r\n");
    WriteSaveFile("Ann_se.xml", "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"12\" "
                                "stateStr=\"STATE_SCREEN_02\" />\n");
    StartAtMenu("");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    EXPECT_TRUE(Visible("Login_welcome_text"));
    TypeIntoTheShownField(GetParam());
    m_trace.Clear();
    Click("Login_button_ok");
    Step(40);
    EXPECT_EQ(m_trace.Text().find("Such profile already exists..."), std::string::npos) << m_trace.Text();
    ExpectTheMenuShows("Ann");
    EXPECT_EQ(Menu().m_Difficulty.m_iOptions, 2) << "his difficulty in play";
    EXPECT_EQ(ProfileKey("Ann", "Music Volume"), "40");
    EXPECT_EQ(ProfileKey("Ann", "Difficulty"), "2");
    EXPECT_EQ(ChangePlayerLines(), std::vector<std::string>{"Ann"}) << "no second player of his name";
    Click("SelPlr_OK_button");
    Step(20);

    Click("BUTTON_Play");
    EXPECT_FALSE(Loaded(TDifficulty::kLayout)) << "a new game";
    for (int frame = 0; frame < 600 && m_app->GetState() != STATE_SCREEN_02; ++frame)
        Step(1);
    EXPECT_EQ(m_app->GetState(), STATE_SCREEN_02);
    EXPECT_FALSE(SaveFileExists("ann.ini"));
}

INSTANTIATE_TEST_SUITE_P(Names, AReturningPlayer, ::testing::Values("Ann", "ann"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "Ann" ? "AsHisFilesSpellIt" : "InSmallLetters";
                         });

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

// The save document's path taken by a folder once the game runs (one there
// at the start stops it, told): no save can be written. The player is told
// once, in the game's hint box at the top of the window, as a damaged save
// is told, while the game saves twice at each change of scene; and plays
// on, into the first scene, back to the menu and in again.
TEST_F(PlayerFilesDemo, ASaveThatCannotBeWrittenIsToldOnceInTheGame)
{
    const std::string told = "hint window: Profile data could not be saved. Progress since the last save may be lost.";
    WriteSaveFile("Ann.ini", "[Game]\nMusic Volume=40\n");
    StartAtMenu("Ann");
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Game::GetSaveFolder() + "Ann_se.xml");
    m_trace.Clear();

    Click("BUTTON_Play");
    ASSERT_TRUE(Loaded(TDifficulty::kLayout));
    Step(40);
    Click("difficulty_checkbox_2");
    Click("difficulty_button_ok");
    for (int frame = 0; frame < 600 && m_app->GetState() != STATE_SCREEN_01; ++frame)
        Step(1);
    ASSERT_EQ(m_app->GetState(), STATE_SCREEN_01);
    Step(30);
    EXPECT_EQ(CountInTrace(told), 1) << m_trace.Text();
    EXPECT_EQ(CountInTrace("GameApp: the save"), 1);

    // The box is up with the text, and the window shows it: its place
    // reads differently once a press has closed it.
    hxWidget* box = Find("hint_top");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Visible("hint_top"));
    EXPECT_TRUE(Visible("hint_text"));
    EXPECT_EQ(Property("hint_text"), told.substr(std::string("hint window: ").size()));
    const std::vector<uint32_t> up = ShownPixels(*m_app, *box);
    ASSERT_FALSE(up.empty());
    EXPECT_NE(std::count(up.begin(), up.end(), up.front()), static_cast<std::ptrdiff_t>(up.size()))
        << "the box shows no text";
    ClickAt(512, 700);
    Step(40);
    EXPECT_FALSE(Visible("hint_text"));
    EXPECT_NE(ShownPixels(*m_app, *box), up);

    // Play goes on: back to the menu and in again, every save failing, and
    // nothing is told again.
    Click("GAMEMENU_menu_button");
    Step(60);
    Click("FASTMENU_exit");
    for (int frame = 0; frame < 600 && m_app->GetState() != STATE_MAIN_MENU; ++frame)
        Step(1);
    ASSERT_EQ(m_app->GetState(), STATE_MAIN_MENU);
    for (int frame = 0; frame < 600 && Menu().m_bBusy; ++frame)
        Step(1);
    Step(20);
    Click("BUTTON_Play");
    EXPECT_TRUE(Loaded(TDifficulty::kLayout));
    EXPECT_EQ(CountInTrace("GameApp: the save"), 3);
    EXPECT_EQ(CountInTrace(told), 1);
    EXPECT_TRUE(std::filesystem::is_directory(Game::GetSaveFolder() + "Ann_se.xml"));
}

} // namespace
} // namespace SceneTest
