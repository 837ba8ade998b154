// The main menu: busy buttons during the fade-in and the intro, the intro's
// skips, the player-name label under the dialogs, the hover glow, and the
// no-device message, also as a recording keeps it.

#include "MenuTestSupport.h"

#include "engine/widgets/hxTextLabel.h"
#include "framework/DemoFile.h"

namespace MenuCases {

using MenuTest::MenuFixture;

class MainMenu : public MenuFixture {
protected:
    void PrepareProgramFolder(const std::filesystem::path&) override
    {
        // A fade-in and an intro that take their time.
        m_program.Write("screen/mainmenu/fadein.xml", GameTest::AnimationOf("LOGO", 30));
        m_program.Write("screen/mainmenu/start.xml", GameTest::AnimationOf("LOGO", 300));
    }
    void EnterMenu() { m_app->SetState(STATE_MAIN_MENU, false); }
    // Until the intro has ended by itself.
    void RunIntro()
    {
        for (int i = 0; i < 2000 && !Menu().m_bIntroPlayed; ++i)
            Frame(50);
        ASSERT_TRUE(Menu().m_bIntroPlayed);
    }
};

TEST_F(MainMenu, FiveButtonsAreBusyDuringFadeInAndIntroButNotPlayerSelection)
{
    EnterMenu();
    auto clickAll = [&] {
        for (const char* name : {"MenuPlay", "MenuOptions", "MenuExit", "MenuExtas", "MenuMoreGames"})
            Click(name);
    };
    clickAll();   // fade-in
    EXPECT_EQ(CountSound("SE_CLICK_MAINMENU"), 0);
    for (int i = 0; i < 200 && !Menu().m_bFadeInDone; ++i)
        Frame(50);
    ASSERT_TRUE(Menu().m_bFadeInDone);
    ASSERT_FALSE(Menu().m_bIntroPlayed);
    clickAll();   // intro
    EXPECT_EQ(CountSound("SE_CLICK_MAINMENU"), 0);
    EXPECT_FALSE(Loaded(TDlgYN::kLayout));
    // "Change player" ends the intro; its list comes after the box the
    // intro's end shows on a machine without sound.
    Menu().GetLogin().SetName("Anna");
    Click("SelectPlayer");
    EXPECT_TRUE(Menu().m_bIntroPlayed);
    ASSERT_TRUE(Loaded(TDlgOK::kLayout));
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
    Click("OK_button");
    EXPECT_TRUE(Loaded(TSelPlr::kLayout));

    RunIntro();
    Click("MenuExit");
    EXPECT_EQ(CountSound("SE_CLICK_MAINMENU"), 1);
    EXPECT_TRUE(Loaded(TDlgYN::kLayout));
    EXPECT_EQ(Property("YN_TextExit", "Visible"), "1");
    Click("YN_Yes");
    EXPECT_EQ(GameApp::GetState(), STATE_EXIT);
}

TEST_F(MainMenu, VideoZoneSkipsOnlyAfterAnIntroOnceWatched)
{
    struct Case {
        const char* ini;
        bool skips;
    };
    for (const Case& c : {Case{"", false}, Case{"[Game]\nIntro1OncePlayed=0\n", false},
                          Case{"[Game]\nIntro1OncePlayed=1\n", true}}) {
        SCOPED_TRACE(c.ini);
        StopApp();
        WriteSaveFile("game.ini", c.ini);
        StartApp();
        EnterMenu();
        for (int i = 0; i < 200 && !Menu().m_bFadeInDone; ++i)
            Frame(50);
        Click("INTRO1_video_zone");
        EXPECT_EQ(Menu().m_bIntroPlayed, c.skips);
        EXPECT_EQ(Menu().m_bBusy, !c.skips);
        Click("INTRO_SKIP_1");   // always skips
        EXPECT_TRUE(Menu().m_bIntroPlayed);
        EXPECT_FALSE(Menu().m_bBusy);
        EXPECT_EQ(Property("INTRO1_video", "Visible"), "0");
        EXPECT_EQ(Property("LOGO", "Visible"), "1");
    }
    // The end of an intro records it on disk.
    Glim::IniStore::Forget(Game::GetSaveFolder() + "game.ini");
    EXPECT_EQ(Glim::IniStore::GetInt("Game", "Intro1OncePlayed", 0, Game::GetSaveFolder() + "game.ini"), 1);
}

TEST_F(MainMenu, PlayerNameLabelHiddenWhileADialogIsOpen)
{
    WriteSaveFile("Anna_se.xml");
    WriteSaveFile("game.ini", "[Game]\nPlayerName=Anna\n");
    StopApp();
    StartApp();
    EnterMenu();
    RunIntro();
    Frame();
    EXPECT_EQ(Property("MENU_playername", "Visible"), "1");
    EXPECT_EQ(Property("MENU_playername", "Text"), "Anna");
    Click("SelectPlayer");
    Frame();
    EXPECT_EQ(Property("MENU_playername", "Visible"), "0");
    Click("SelPlr_Edit");   // the name entry over the selection
    Frame();
    EXPECT_EQ(Property("MENU_playername", "Visible"), "0");
    Click("LoginRenameOnCancel");
    Click("SelPlr_OK");
    Frame();
    EXPECT_EQ(Property("MENU_playername", "Visible"), "1");
    // A flag left set by a dialog that went with its layout hides nothing.
    Menu().m_Options.m_bShown = true;
    Frame();
    EXPECT_EQ(Property("MENU_playername", "Visible"), "1");
    Menu().m_Options.m_bShown = false;
}

TEST_F(MainMenu, GlowTurnsBackSmoothlyAfterAnEarlyLeave)
{
    EnterMenu();
    Click("INTRO_SKIP_1");
    Frame();
    auto alpha = [&] { return std::stoul(Property("BUTTON_Play_glow", "Color"), nullptr, 16) >> 24; };
    Click("MenuPlayEnter");
    EXPECT_EQ(CountSound("SE_OVER_MAINMENU"), 1);
    Frames(3);
    const unsigned long atLeave = alpha();
    EXPECT_GT(atLeave, 0u);
    EXPECT_LT(atLeave, 255u);
    Click("MenuPlayLeave");
    unsigned long previous = 255;
    for (int i = 0; i < 100; ++i) {
        Frame();
        const unsigned long now = alpha();
        EXPECT_LE(now, atLeave + 40) << i;   // the spring's speed carries it on a little, then back
        if (i > 10) {
            EXPECT_LE(now, previous) << i;
        }
        EXPECT_GE(Menu().m_Springs[0].value, 0.0f) << "undershoot at frame " << i;
        previous = now;
    }
    EXPECT_EQ(alpha(), 0u);
    // Outside the menu state the springs stand still.
    m_app->m_iState = STATE_SCREEN_01;
    Click("MenuPlayEnter");
    Frames(5);
    EXPECT_EQ(Menu().m_Springs[0].value, 0.0f);
}

TEST_F(MainMenu, NoDeviceMessageShowsOncePerRun)
{
    EnterMenu();
    Click("INTRO_SKIP_1");
    ASSERT_TRUE(Loaded(TDlgOK::kLayout));
    EXPECT_EQ(Property("OK_Text", "Text"), "No sound device has been detected. The game will continue without audio.");
    Click("OK_button");
    EnterMenu();
    Click("INTRO_SKIP_1");
    EXPECT_FALSE(Loaded(TDlgOK::kLayout));
}

// Whether a sound device opened is the machine's answer: a recording keeps
// it (a value event), and a replay takes the recorded answer, so a replay
// shows the box exactly when the recorded run did.
TEST_F(MainMenu, TheSoundDeviceAnswerTravelsInARecording)
{
    m_app->m_bRecordingDemo = true;
    EnterMenu();
    Click("INTRO_SKIP_1");
    m_app->m_bRecordingDemo = false;
    EXPECT_TRUE(Loaded(TDlgOK::kLayout));
    Glim::Buffer& stream = m_app->m_DemoBuffer;
    stream.SetReadPosition(0);
    EXPECT_EQ(stream.ReadBits(4, false), 0);
    EXPECT_EQ(stream.ReadBits(1, false), 0);
    EXPECT_EQ(stream.ReadBits(5, false), Glim::kDemoSync);
    EXPECT_EQ(stream.ReadInt32(), 1);
    EXPECT_EQ(stream.ReadByte(), 1) << "no device";
}

TEST_F(MainMenu, AReplayShowsNoBoxWhereTheRecordedRunHadADevice)
{
    Glim::Buffer recorded;
    recorded.WriteBits(0, 4);
    recorded.WriteBits(0, 1);
    recorded.WriteBits(Glim::kDemoSync, 5);
    recorded.WriteInt32(1);
    recorded.WriteByte(0);
    m_app->m_DemoBuffer.SetData(recorded.GetData());
    m_app->m_DemoBuffer.SetReadPosition(0);
    m_app->m_bPlayingDemo = true;
    EnterMenu();
    Click("INTRO_SKIP_1");
    m_app->m_bPlayingDemo = false;
    EXPECT_FALSE(Loaded(TDlgOK::kLayout));
}

} // namespace
