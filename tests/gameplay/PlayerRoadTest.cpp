// The road of a new player on the whole demo data, packed as `make play`
// lays it out, with nothing but what a player has: clicks at the places the
// widgets show and keys typed into the window, on the fake clock. The logos
// are cut short by clicks, the loading screen waits for a press, the intro
// plays to its end, the welcome entry takes a name, Play leads through the
// difficulty into the first scene and the fast menu's exit back to the
// menu, whose every button then answers; a second start of the program
// skips the intro by a click on it.

#include <chrono>
#include <filesystem>
#include <thread>

#include "DemoHarness.h"
#include "framework/widgets/ListWidget.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"

namespace SceneTest {
namespace PlayerRoadCases {

class PlayerRoad : public DemoFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        // Only the generated data, packed: nothing of the harness's own.
        for (const auto& entry : std::filesystem::directory_iterator(m_program.Path()))
            std::filesystem::remove_all(entry.path());
        GameTest::GenerateDemoData(m_program.String(), true);
    }

    // The program started as the player starts it: the entry point's
    // start-up, the application on the test backends, the loop's own
    // loading step and first state. Frames are not drawn (the sanitizers
    // make drawing slow); everything else runs.
    void Launch()
    {
        ASSERT_FALSE(StartUp({}).has_value());
        AdvanceSeconds(1.0);
        MakeApp();
        m_app->m_bForce16x9 = GetParam() == 1360;
        InitApp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(m_app->m_iWidth, GetParam());
        m_app->m_bDraw = false;
    }
    // Loop turns over `milliseconds` of fake time.
    void Play(uint64_t milliseconds) { Run(milliseconds); }
    // Plays on until `done` holds (at most `limit` ms).
    template <typename Done>
    bool PlayUntil(Done done, uint64_t limit = 10000)
    {
        for (uint64_t spent = 0; spent < limit && !done(); spent += 20)
            Play(20);
        return done();
    }
    // The centre of the screen, where any click lands on the logos and the
    // loading screen.
    void ClickTheScreen() { ClickAt(hxScreenMarginX() + 512, 384); }

    // The three logos, each cut short by a click, then (the data is packed)
    // the loading screen, which reads the data in its thread and waits for
    // a press.
    void LogosAndLoading()
    {
        ASSERT_TRUE(PlayUntil([&] { return m_app->GetState() == STATE_INIT; }));
        for (TGameState logo : {STATE_INIT, STATE_INIT + 1, STATE_INIT + 2}) {
            ASSERT_EQ(m_app->GetState(), logo);
            Play(200);
            ClickTheScreen();
            ASSERT_TRUE(PlayUntil([&] { return m_app->GetState() == logo + 1; }, 1000)) << "logo " << logo;
        }
        ASSERT_EQ(m_app->GetState(), STATE_MAIN_MENU);
        ASSERT_TRUE(Loaded(TMenu::kLoadingLayout));
        for (int i = 0; i < 2000 && !Menu().m_bPreloadWaitsForPress.load(); ++i) {
            Play(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(Menu().m_bPreloadWaitsForPress.load());
        Play(20);
        EXPECT_TRUE(Visible("LOADING_PRESSKEY"));
        ClickTheScreen();
        ASSERT_TRUE(PlayUntil([&] { return Loaded(TMenu::kLayout); }));
        EXPECT_FALSE(Loaded(TMenu::kLoadingLayout));
        ASSERT_TRUE(PlayUntil([&] { return Menu().m_bFadeInDone; }));
    }
    // The message a machine without sound shows once, closed.
    void CloseNoSoundMessage()
    {
        Play(100);
        if (Loaded(TDlgOK::kLayout)) {
            Click("OK_button");
            Play(100);
        }
        EXPECT_FALSE(Loaded(TDlgOK::kLayout));
    }
    // The menu after its intro: the intro's zone and captions gone, every
    // button free.
    void ExpectMenuFree()
    {
        ASSERT_TRUE(PlayUntil([&] { return !Menu().m_bBusy; }));
        for (const char* name : {"INTRO1_video_zone", "INTRO1_text1", "INTRO1_text2", "INTRO1_video", "INTRO1_skip"})
            EXPECT_FALSE(Visible(name)) << name;
        EXPECT_TRUE(Visible("LOGO"));
    }
    std::vector<std::string> PlayerLines()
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
    bool SaveFileExists(const std::string& name) const
    {
        return std::filesystem::exists(Game::GetSaveFolder() + name);
    }
};

TEST_P(PlayerRoad, FromTheFirstStartIntoTheGameAndThroughEveryMenuButton)
{
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    LogosAndLoading();
    ASSERT_FALSE(HasFatalFailure());

    // The first start: the intro plays to its end; the menu waits meanwhile.
    EXPECT_TRUE(Menu().m_bBusy);
    EXPECT_FALSE(Menu().m_bIntroPlayed);
    EXPECT_TRUE(Visible("INTRO1_video"));
    ASSERT_TRUE(PlayUntil([&] { return Menu().m_bIntroPlayed; }));
    CloseNoSoundMessage();

    // The welcome entry: a name typed, OK clicked.
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    m_app->TestWindows().Text(m_app->MainWindow(), "Zoe");
    Turns();
    EXPECT_EQ(Property("LoginName"), "Zoe");
    Click("Login_button_ok");
    Play(100);
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_EQ(Property("MENU_playername"), "Zoe");
    // The first player of the installation has their files and options.
    for (const char* file : {"Zoe_se.xml", "Zoe_ce.xml", "Zoe.ini"})
        EXPECT_TRUE(SaveFileExists(file)) << file;
    ExpectMenuFree();

    // Play: no game yet, so the difficulty first; then the first scene.
    Click("BUTTON_Play");
    ASSERT_TRUE(Loaded(TDifficulty::kLayout));
    Play(400);
    Click("difficulty_checkbox_2");
    EXPECT_EQ(Menu().m_Difficulty.m_iMode, 2);
    Click("difficulty_button_ok");
    ASSERT_TRUE(PlayUntil([&] { return m_app->GetState() == STATE_SCREEN_01; }));
    Play(500);
    EXPECT_EQ(Property("PlaceholderTitle"), "STATE_SCREEN_01");

    // The fast menu's exit leads back to the menu.
    Click("GAMEMENU_menu_button");
    Play(600);
    Click("FASTMENU_exit");
    ASSERT_TRUE(PlayUntil([&] { return m_app->GetState() == STATE_MAIN_MENU; }));
    EXPECT_TRUE(SaveFileExists("Zoe_se.xml"));
    // A later visit shows the menu as the intro left it.
    ExpectMenuFree();
    ASSERT_FALSE(HasFatalFailure());

    // Change player lists the player; OK closes it.
    Click("MENU_changeplayer_zone");
    ASSERT_TRUE(Loaded(TSelPlr::kLayout));
    Play(400);
    EXPECT_EQ(PlayerLines(), std::vector<std::string>{"Zoe"});
    Click("SelPlr_OK_button");
    Play(100);
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));

    // Options, Extras and More Games, each opened and closed.
    Click("BUTTON_Options");
    ASSERT_TRUE(Loaded(TOptions::kLayout));
    Play(400);
    Click("options_button_ok");
    Play(100);
    EXPECT_FALSE(Loaded(TOptions::kLayout));

    Click("BUTTON_Extras");
    ASSERT_TRUE(Loaded(TMenu::kExtrasLayout));
    Play(1000);
    Click("MENU_BackButton");
    ASSERT_TRUE(PlayUntil([&] { return !Loaded(TMenu::kExtrasLayout); }, 3000));
    Play(1000);

    Click("BUTTON_MoreGames");
    ASSERT_TRUE(Loaded(TMoreGames::kLayout));
    Play(400);
    Click("MOREGAMES_EXIT_TO_MENU");
    Play(100);
    EXPECT_FALSE(Loaded(TMoreGames::kLayout));

    // Exit, asked first.
    Click("BUTTON_Exit");
    ASSERT_TRUE(Loaded(TDlgYN::kLayout));
    Play(400);
    Click("YN_Yes");
    Play(100);
    EXPECT_EQ(m_app->GetState(), STATE_EXIT);
    StopApp();

    // The second start: the intro was seen once, so a click on it skips it.
    m_trace.Clear();
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    LogosAndLoading();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(Menu().m_bIntroPlayed);
    Play(200);
    Click("INTRO1_video_zone");
    EXPECT_TRUE(Menu().m_bIntroPlayed);
    CloseNoSoundMessage();
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_EQ(Property("MENU_playername"), "Zoe");
    ExpectMenuFree();
    ASSERT_FALSE(HasFatalFailure());

    // Play goes on from the save.
    Click("BUTTON_Play");
    EXPECT_FALSE(Loaded(TDifficulty::kLayout));
    ASSERT_TRUE(PlayUntil([&] { return m_app->GetState() == STATE_SCREEN_01; }));
}

INSTANTIATE_TEST_SUITE_P(Widths, PlayerRoad, ::testing::Values(1024, 1360));

} // namespace
} // namespace SceneTest
