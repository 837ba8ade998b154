// The menu's and the heads-up menu's dialogs and pages on the demo data,
// played by clicks: while one is open only it takes a click, the credits
// close by their back, by Escape, Return, Space or a right click from the
// options and from the fast menu, the "New player" box holds the clicks over
// the player list, and the player's name label is back when a dialog closes.

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DemoHarness.h"
#include "scenes/DrawnFrame.h"
#include "engine/widgets/hxListWidget.h"
#include "game/GameApp.h"
#include "game/Login.h"
#include "game/Options.h"
#include "game/SaveFolder.h"
#include "game/SelPlr.h"
#include "gameplay/InGameMenu.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"

namespace SceneTest {
namespace ModalPagesDemoCases {

constexpr const char* kCredits = "screen\\credits\\layout.xml";

// The centre of a widget's rectangle in the tree, covered or not.
void CentreOfRect(hxWidget* widget, int& x, int& y)
{
    Glim::Widget* glim = widget->GetGlimWidget();
    float left = 0.0f;
    float top = 0.0f;
    for (Glim::WidgetContainer* node = glim; node != nullptr; node = node->m_pParent) {
        left += node->m_fX;
        top += node->m_fY;
    }
    x = static_cast<int>(left) + glim->m_iWidth / 2;
    y = static_cast<int>(top) + glim->m_iHeight / 2;
}

class ModalPagesDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GameTest::GenerateDemoData(m_program.String(), false);
    }
    // The player's save document, so that the player list shows them.
    static void MakeProfile(const std::string& player)
    {
        std::ofstream(Game::GetSaveFolder() + player + "_se.xml", std::ios::binary) << "<Save/>";
    }
    // A click at the centre of `beneath`, which an open dialog covers.
    void ClickThrough(const char* beneath)
    {
        hxWidget* widget = Find(beneath);
        ASSERT_NE(widget, nullptr) << beneath;
        int x = 0;
        int y = 0;
        CentreOfRect(widget, x, y);
        ClickAt(x, y);
        Step(30);
    }
};

TEST_F(ModalPagesDemo, TheCreditsFromTheOptionsHoldTheClicksAndCloseByTheirBack)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    Click("BUTTON_Options");
    Step(40);
    ASSERT_TRUE(Loaded(TOptions::kLayout));
    Click("options_button_credits");
    Step(40);
    ASSERT_TRUE(Loaded(kCredits));

    // The options' OK and the menu's buttons lie under the credits.
    for (const char* beneath : {"options_button_ok", "options_button_difficulty", "BUTTON_MoreGames"}) {
        SCOPED_TRACE(beneath);
        ClickThrough(beneath);
        EXPECT_TRUE(Loaded(kCredits));
        EXPECT_TRUE(Loaded(TOptions::kLayout));
        EXPECT_FALSE(Loaded("screen\\Difficulty\\layout.xml"));
        EXPECT_FALSE(Loaded("screen\\More_Games\\layout.xml"));
    }
    Click("CREDITS_button_back");
    Step(20);
    EXPECT_FALSE(Loaded(kCredits));
    EXPECT_TRUE(Loaded(TOptions::kLayout));
    Click("options_button_ok");
    Step(20);
    EXPECT_FALSE(Loaded(TOptions::kLayout));
    EXPECT_TRUE(Visible("MENU_playername"));
}

// The credits over the options close by Escape, Return, Space or a right
// click as well as by their back; the options stay open under them, and a
// right click over the options' OK does not press it.
TEST_F(ModalPagesDemo, TheCreditsCloseByTheirKeysAndARightClick)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    Click("BUTTON_Options");
    Step(40);
    ASSERT_TRUE(Loaded(TOptions::kLayout));
    auto rightClick = [this](const char* beneath) {
        int x = 0;
        int y = 0;
        CentreOfRect(Find(beneath), x, y);
        RightClickAt(x, y);
    };
    const struct {
        const char* way;
        std::function<void()> close;
    } ways[] = {
        {"Escape", [&] { PressKey(Platform::VK_ESCAPE); }},
        {"Return", [&] { PressKey(Platform::VK_RETURN); }},
        {"Space", [&] { PressKey(Platform::VK_SPACE); }},
        {"right click", [&] { rightClick("options_button_ok"); }},
        {"back", [&] { Click("CREDITS_button_back"); }},
    };
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        Click("options_button_credits");
        Step(40);
        ASSERT_TRUE(Loaded(kCredits));
        close();
        Step(20);
        EXPECT_FALSE(Loaded(kCredits));
        EXPECT_TRUE(Loaded(TOptions::kLayout));
    }
    Click("options_button_ok");
    Step(20);
    EXPECT_FALSE(Loaded(TOptions::kLayout));
}

struct MenuDialogCase {
    const char* player;
    const char* open;  // "" for the welcome entry shown at the start
    const char* layout;
    const char* close;  // "" when the dialog needs more than a click
};

class MainMenuDialogs : public ModalPagesDemo, public ::testing::WithParamInterface<MenuDialogCase> {};

// Each dialog of the main menu, opened by its button: a click on the menu's
// Play, Options, Extras or change-player zone beneath does nothing; the
// dialog closes by its own button and the player's name label shows again.
TEST_P(MainMenuDialogs, TakeNoClickForTheButtonsUnderThem)
{
    const MenuDialogCase& entry = GetParam();
    StartAtMenu(entry.player);
    ASSERT_FALSE(HasFatalFailure());
    if (*entry.player != '\0')
        MakeProfile(entry.player);
    if (*entry.open != '\0')
        Click(entry.open);
    Step(40);
    ASSERT_TRUE(Loaded(entry.layout));
    for (const char* beneath : {"BUTTON_Play", "BUTTON_Options", "BUTTON_Extras", "MENU_changeplayer_zone"}) {
        SCOPED_TRACE(beneath);
        ClickThrough(beneath);
        EXPECT_TRUE(Loaded(entry.layout));
        EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
        for (const char* other : {TOptions::kLayout, TSelPlr::kLayout, "screen\\dlg_extras\\layout.xml",
                                  "screen\\Difficulty\\layout.xml"})
            if (std::string(other) != entry.layout) {
                EXPECT_FALSE(Loaded(other)) << other;
            }
    }
    if (*entry.close != '\0') {
        Click(entry.close);
        Step(40);
        EXPECT_FALSE(Loaded(entry.layout));
        EXPECT_TRUE(Visible("MENU_playername"));
    }
}

INSTANTIATE_TEST_SUITE_P(Menu, MainMenuDialogs,
                         ::testing::Values(MenuDialogCase{"Zoe", "BUTTON_Options", TOptions::kLayout,
                                                          "options_button_ok"},
                                           MenuDialogCase{"Zoe", "MENU_changeplayer_zone", TSelPlr::kLayout,
                                                          "SelPlr_OK_button"},
                                           MenuDialogCase{"", "", TLogin::kLayout, ""}),
                         // The dialog's screen folder names the case.
                         [](const auto& info) {
                             const std::string layout(info.param.layout);
                             const size_t start = layout.find('\\') + 1;
                             return layout.substr(start, layout.find('\\', start) - start);
                         });

// The player list's "New player" box: the list's buttons and names beside
// and under it take no click while it is open (no player chosen, deleted
// or renamed), and its OK makes the player and leaves the list.
TEST_F(ModalPagesDemo, TheNewPlayerBoxHoldsTheClicksOverThePlayerList)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    MakeProfile("Ann");
    MakeProfile("Zoe");
    Click("MENU_changeplayer_zone");
    Step(60);
    ASSERT_TRUE(Loaded(TSelPlr::kLayout));
    auto chosen = [this] {
        auto* list = dynamic_cast<hxListWidget*>(Find("PlayersList"));
        return list != nullptr ? list->GetLineText(list->m_iSelected) : std::string("no list");
    };
    ASSERT_EQ(chosen(), "Zoe");
    Click("SelPlr_New_button");
    Step(40);
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    for (const char* beneath : {"SelPlr_OK_button", "SelPlr_Delete_button", "SelPlr_Edit_button", "PlayersList"}) {
        SCOPED_TRACE(beneath);
        ClickThrough(beneath);
        EXPECT_TRUE(Loaded(TLogin::kLayout));
        EXPECT_TRUE(Loaded(TSelPlr::kLayout));
        EXPECT_FALSE(Loaded("screen\\YesNo\\layout.xml"));
        EXPECT_TRUE(Visible("Login_newplayer_text"));
        EXPECT_EQ(chosen(), "Zoe");
        std::string current;
        Menu().GetPlayerName(current);
        EXPECT_EQ(current, "Zoe");
    }
    EXPECT_EQ(TSelPlr::ListProfiles(), (std::vector<std::string>{"Ann", "Zoe"}));

    m_app->TestWindows().Text(m_app->MainWindow(), "Nell");
    Turns();
    Click("Login_renamebutton_ok");
    Step(40);
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_TRUE(Loaded(TSelPlr::kLayout));
    EXPECT_EQ(chosen(), "Nell");
    EXPECT_EQ(TSelPlr::ListProfiles(), (std::vector<std::string>{"Ann", "Nell", "Zoe"}));
}

// Each extras page over the extras home: a click on an empty part of it,
// over a home button, reaches nothing; the menu's back returns to the home
// and from there to the menu.
TEST_F(ModalPagesDemo, AnExtrasPageTakesNoClickForTheHomeUnderItAndLeadsBackToIt)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    const char* home = "screen\\dlg_extras\\layout.xml";
    const char* pages[][2] = {
        {"EXTRAS_Button_Wallpapers", "screen\\dlg_wallpapers\\layout.xml"},
        {"EXTRAS_Button_Concepts", "screen\\dlg_concepts\\layout.xml"},
        {"EXTRAS_Button_Achievements", "screen\\dlg_achievements\\layout.xml"},
        {"EXTRAS_Button_Collectibles", "screen\\dlg_collectibles\\layout.xml"},
        {"EXTRAS_Button_Story", "screen\\dlg_story\\layout.xml"},
    };
    Click("BUTTON_Extras");
    Step(60);
    ASSERT_TRUE(Loaded(home));
    for (const auto& [button, layout] : pages) {
        SCOPED_TRACE(layout);
        Click(button);
        Step(60);
        ASSERT_TRUE(Loaded(layout));
        for (const char* beneath : {"EXTRAS_Button_Music", "EXTRAS_Button_Story", "EXTRAS_Button_Concepts"}) {
            if (std::string(beneath).find(button) != std::string::npos)
                continue;
            ClickThrough(beneath);
            EXPECT_TRUE(Loaded(layout)) << beneath;
            for (const auto& [otherButton, other] : pages)
                if (std::string(other) != layout) {
                    EXPECT_FALSE(Loaded(other)) << beneath << " opened " << other;
                }
            EXPECT_FALSE(Loaded("screen\\dlg_music\\layout.xml")) << beneath;
        }
        Click("MENU_BackButton");
        Step(60);
        EXPECT_FALSE(Loaded(layout));
        EXPECT_TRUE(Loaded(home));
        EXPECT_TRUE(Visible("MENU_BackButton"));
    }
    Click("MENU_BackButton");
    Step(60);
    EXPECT_FALSE(Loaded(home));
    EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
}

// Whether `upper` is drawn over `lower` (later among the same parent's
// children).
bool DrawnOver(hxWidget* upper, hxWidget* lower)
{
    Glim::Widget* a = upper->GetGlimWidget();
    Glim::Widget* b = lower->GetGlimWidget();
    if (a->m_pParent == nullptr || a->m_pParent != b->m_pParent)
        return false;
    bool lowerSeen = false;
    for (Glim::Widget* child : a->m_pParent->m_lChildren) {
        if (child == b)
            lowerSeen = true;
        if (child == a)
            return lowerSeen;
    }
    return false;
}

// A later start, the intro running: its captions stand over the menu's Exit
// and fog; the menu's buttons under it open nothing, and the change-player
// zone beneath its band ends the intro before the list opens over the menu,
// after the box the intro's end shows on a machine without sound.
TEST_F(ModalPagesDemo, NoDialogOpensUnderARunningIntro)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Menu().GetLogin().SetName("Zoe");
    MakeProfile("Zoe");
    m_app->SetState(STATE_MAIN_MENU, false);
    for (int i = 0; i < 300 && !Menu().m_bFadeInDone; ++i)
        Step(1);
    Step(10);
    ASSERT_FALSE(Menu().m_bIntroPlayed);
    for (const char* caption : {"INTRO1_text1", "INTRO1_text2"})
        for (const char* menu : {"BUTTON_Exit", "BUTTON_Exit_light", "MENU_fog", "MENU_fog2"})
            EXPECT_TRUE(DrawnOver(Find(caption), Find(menu))) << caption << " under " << menu;
    // The captions are read on the intro's plain lower band: in the frame
    // the player sees, nothing else lies under each caption's box (no menu
    // button, no fog, no label).
    {
        // The pointer away from the captions.
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(10, 300));
        Turns();
        for (const char* caption : {"INTRO1_text1", "INTRO1_text2"})
            Find(caption)->SetProperty("Visible", "0", 0);
        ShownFrame ground(*m_app);
        for (const char* caption : {"INTRO1_text1", "INTRO1_text2"})
            Find(caption)->SetProperty("Visible", "1", 0);
        ASSERT_TRUE(ground.Drawn());
        hxWidget* band = Find("INTRO1BTM_coulisse");
        for (const char* caption : {"INTRO1_text1", "INTRO1_text2"})
            EXPECT_EQ(PixelsOffPlainGround(ground, Find(caption), band), 0)
                << caption << " is read over more than the plain band";
    }

    // A few frames apart: the demo intro lasts a second and a half.
    for (const char* beneath : {"BUTTON_Options", "BUTTON_Exit", "BUTTON_Extras", "BUTTON_MoreGames"}) {
        SCOPED_TRACE(beneath);
        int x = 0;
        int y = 0;
        CentreOfRect(Find(beneath), x, y);
        ClickAt(x, y);
        Step(5);
        ASSERT_FALSE(Menu().m_bIntroPlayed);
        for (const char* layout : {TOptions::kLayout, TSelPlr::kLayout, "screen\\dlg_extras\\layout.xml",
                                   "screen\\YesNo\\layout.xml", "screen\\More_Games\\layout.xml"})
            EXPECT_FALSE(Loaded(layout)) << layout;
    }
    int x = 0;
    int y = 0;
    CentreOfRect(Find("MENU_changeplayer_zone"), x, y);
    ClickAt(x, y);
    Step(1);
    EXPECT_TRUE(Menu().m_bIntroPlayed) << "the list opened under the running intro";
    ASSERT_TRUE(Loaded(TDlgOK::kLayout));
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
    Step(40);
    Click("OK_button");
    ASSERT_TRUE(Loaded(TSelPlr::kLayout));
    Step(60);
    Click("SelPlr_OK_button");
    Step(20);
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
    EXPECT_TRUE(Visible("MENU_playername"));
}

class FastMenuCreditsDemo : public ModalPagesDemo {
protected:
    void SetUp() override
    {
        // The scene's few manifests, not the whole demo data.
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"program.txt", "sounds.txt", "inventory.txt", "gamemenu.txt", "fastmenu.txt",
                                     "tasks.txt", "mainmenu.txt", "options.txt"});
        m_bPassesThroughMenu = true;
    }
    void Start()
    {
        StartScene({{"DemoPlain", 650, 250, 100, 100, ""}}, 1024, [](TestScene& scene) {
            GameApp* app = GameApp::Get();
            app->m_InGameMenu.SetListener(&scene);
            app->m_HintWindow.LoadLayout();
            app->m_InGameMenu.LoadGameMenuLayout();
            GameApp::GetInventory()->RestoreItemWidgets();
            GameApp::GetHintManager()->InitHintWidgets();
        });
        ASSERT_FALSE(HasFatalFailure());
        Step(10);
    }
};

// The fast menu's credits over a scene: the heads-up buttons under them take
// no click, their back leads back to the fast menu, and its Resume leaves
// none.
TEST_F(FastMenuCreditsDemo, TheCreditsOverASceneCloseByTheirBackAndResumeLeavesNone)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Click("GAMEMENU_menu_button");
    Step(30);
    Click("FASTMENU_credits");
    Step(30);
    ASSERT_TRUE(Loaded(kCredits));
    ClickThrough("GAMEMENU_menu_button");
    EXPECT_EQ(Find("FASTMENU_resume"), nullptr) << "the fast menu opened under the credits";
    EXPECT_TRUE(Loaded(kCredits));
    Click("CREDITS_button_back");
    Step(20);
    EXPECT_FALSE(Loaded(kCredits));
    EXPECT_NE(Find("FASTMENU_resume"), nullptr) << "the credits' back left the pause";

    // Opened again, then the fast menu's Resume: nothing of the credits stays.
    Click("FASTMENU_credits");
    Step(30);
    ASSERT_TRUE(Loaded(kCredits));
    Click("CREDITS_button_back");
    Step(10);
    Click("FASTMENU_resume");
    Step(20);
    EXPECT_FALSE(Loaded(kCredits));
    EXPECT_EQ(Find("FASTMENU_resume"), nullptr);
}

// Over a scene too, Escape closes the fast menu's credits, back to the
// fast menu; after its Resume the scene's heads-up menu takes a click again.
TEST_F(FastMenuCreditsDemo, TheCreditsOverASceneCloseByEscape)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Click("GAMEMENU_menu_button");
    Step(30);
    Click("FASTMENU_credits");
    Step(30);
    ASSERT_TRUE(Loaded(kCredits));
    m_app->TestWindows().Key(m_app->MainWindow(), Platform::VK_ESCAPE, true);
    m_app->TestWindows().Key(m_app->MainWindow(), Platform::VK_ESCAPE, false);
    Turns();
    Step(20);
    EXPECT_FALSE(Loaded(kCredits));
    Click("FASTMENU_resume");
    Step(20);
    EXPECT_EQ(Find("FASTMENU_resume"), nullptr);
    Click("GAMEMENU_menu_button");
    Step(30);
    EXPECT_NE(Find("FASTMENU_resume"), nullptr);
}

} // namespace ModalPagesDemoCases
} // namespace SceneTest
