// Every dialog and page the game opens, on the demo data, as a player meets
// it: with it open, the mouse moved onto and pressed on every widget beneath
// it that would answer the mouse (the menu's buttons, the heads-up buttons,
// the scene's targets) reaches none of them: no enter, no glow, no sound, no
// press, no change of the pointer's kind. Only a page's named ways out stay
// live (the main menu's back button under the extras, the heads-up book
// under the journal). And the places where the scene stays live under
// something on purpose: an echo search's channel, a composite item's
// close-up, the task window's closing press, the map's floors.

#include <set>
#include <string>
#include <vector>

#include "MouseProbes.h"
#include "ScreenWalk.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Menu.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/TaskWindow.h"
#include "scenes/Screen_02.h"

namespace SceneTest {
namespace PagesHoldTheMouseCases {

constexpr TGameState kStreet = 12;

enum class Where { MainMenu, Street, Platform };

struct PageRow {
    const char* name;
    Where where;
    // Widgets clicked one after another to open it.
    std::vector<const char*> clicks;
    // The page on top once it is open.
    const char* layout;
    // Widgets beneath it that stay live on purpose.
    std::vector<const char*> wayOuts = {};
};

std::string RowName(const ::testing::TestParamInfo<PageRow>& info) { return info.param.name; }

class PagesHoldTheMouse : public ScreenWalk<TScreen_02, kStreet>, public ::testing::WithParamInterface<PageRow> {
protected:
    void Open(const PageRow& row)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        if (row.where == Where::MainMenu) {
            EnterMenuSkippingTheIntro();
            Step(40);
        } else if (row.where == Where::Street) {
            // The journal's first page.
            m_app->m_TaskObjectsFound = {"task_empty"};
            EnterTheStreet();
        } else {
            m_app->SetState(9, false);
            m_Scripts["platform"] = "enter 9\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                                    "click INTRO2_skip\nwait 1 s\n";
            ASSERT_TRUE(PlayIsolated("platform"));
        }
        ASSERT_FALSE(HasFatalFailure());
        for (const char* widget : row.clicks) {
            SCOPED_TRACE(widget);
            Click(widget);
            ASSERT_FALSE(HasFatalFailure());
            Step(60);
        }
        ASSERT_NE(g_pLayoutManager->GetLayoutSet(row.layout), nullptr);
    }
    Glim::WidgetManager& Manager() { return *m_app->GetWidgetManager(); }
    // Beneath the open page: drawn before its rearmost widget (before it
    // in tree order), not one of that widget's ancestors, not a way out the
    // page leaves live.
    bool Beneath(Glim::Widget* widget)
    {
        const PageRow& row = GetParam();
        const hxLayoutSet* page = g_pLayoutManager->GetLayoutSet(row.layout);
        if (widget == nullptr || page == nullptr)
            return false;
        Glim::Widget* rearmost = nullptr;
        for (hxWidget* own : *page)
            if (rearmost == nullptr || Manager().IsChildBefore(own->GetGlimWidget(), rearmost))
                rearmost = own->GetGlimWidget();
        for (Glim::WidgetContainer* node = rearmost; node != nullptr; node = node->m_pParent)
            if (node == widget)
                return false;
        for (const char* way : row.wayOuts)
            if (widget->GetName() == way)
                return false;
        return Manager().IsChildBefore(widget, rearmost);
    }
    // The widgets beneath the page that answer the mouse when nothing
    // covers them, at the centre of each: the points a player would try.
    std::vector<MouseProbe> ProbesBeneath()
    {
        std::vector<MouseProbe> probes;
        for (const MouseProbe& probe : AnsweringWidgets([this](Glim::Widget* widget) { return Beneath(widget); })) {
            // A widget of the page (or one within the press's few pixels
            // of slack) takes a press there: not a point beneath it.
            Glim::Widget* top = m_app->GetWidgetAt(probe.x, probe.y, nullptr, nullptr);
            if (top == nullptr || Beneath(top) || top->GetName() == "Screen")
                probes.push_back(probe);
        }
        return probes;
    }
};

TEST_P(PagesHoldTheMouse, NothingBeneathTakesTheMouse)
{
    const PageRow& row = GetParam();
    Open(row);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<MouseProbe> probes = ProbesBeneath();
    ASSERT_FALSE(probes.empty()) << "nothing lies beneath " << row.layout;

    const TGameState state = GameApp::GetState();
    const std::set<std::string> layouts = LoadedLayouts();
    const int kind = m_app->m_Cursor.GetKind();
    hxWidget* held = m_app->m_Cursor.GetAttachedItem();
    const bool charged = m_app->m_HintManager.IsHintCharged();
    m_pSounds->m_Calls.clear();
    for (const MouseProbe& probe : probes) {
        SCOPED_TRACE(probe.name);
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(probe.x, probe.y));
        Turns();
        Step(3);
        Glim::Widget* over = Manager().m_pOverWidget;
        EXPECT_FALSE(Beneath(over)) << "the mouse entered " << over->GetName();
        EXPECT_EQ(m_app->m_Cursor.GetKind(), kind);
        ClickAt(probe.x, probe.y);
        Step(30);
        EXPECT_EQ(GameApp::GetState(), state);
        EXPECT_EQ(LoadedLayouts(), layouts);
        EXPECT_EQ(m_app->m_Cursor.GetKind(), kind);
        EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), held);
        EXPECT_EQ(m_app->m_HintManager.IsHintCharged(), charged);
        EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{});
        m_pSounds->m_Calls.clear();
    }
}

const PageRow kPages[] = {
    {"Options", Where::MainMenu, {"BUTTON_Options"}, "screen\\Options\\layout.xml"},
    {"DifficultyFromOptions", Where::MainMenu, {"BUTTON_Options", "options_button_difficulty"},
     "screen\\Difficulty\\layout.xml"},
    {"CreditsFromOptions", Where::MainMenu, {"BUTTON_Options", "options_button_credits"},
     "screen\\credits\\layout.xml"},
    {"ExitQuestion", Where::MainMenu, {"BUTTON_Exit"}, "screen\\YesNo\\layout.xml"},
    {"MoreGames", Where::MainMenu, {"BUTTON_MoreGames"}, "screen\\More_Games\\layout.xml"},
    {"PlayerList", Where::MainMenu, {"MENU_changeplayer_zone"}, "screen\\SelectPlayer\\layout.xml"},
    {"NewPlayer", Where::MainMenu, {"MENU_changeplayer_zone", "SelPlr_New_button"}, "screen\\Login\\layout.xml"},
    // The extras pages leave by the main menu's back button beneath them.
    {"Extras", Where::MainMenu, {"BUTTON_Extras"}, "screen\\dlg_extras\\layout.xml", {"MENU_BackButton"}},
    {"ExtrasWallpapers", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Wallpapers"},
     "screen\\dlg_wallpapers\\layout.xml", {"MENU_BackButton"}},
    {"ExtrasMusic", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Music"}, "screen\\dlg_music\\layout.xml",
     {"MENU_BackButton"}},
    {"ExtrasConcepts", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Concepts"},
     "screen\\dlg_concepts\\layout.xml", {"MENU_BackButton"}},
    {"ExtrasAchievements", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Achievements"},
     "screen\\dlg_achievements\\layout.xml", {"MENU_BackButton"}},
    {"ExtrasCollectibles", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Collectibles"},
     "screen\\dlg_collectibles\\layout.xml", {"MENU_BackButton"}},
    {"ExtrasStory", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Story"}, "screen\\dlg_story\\layout.xml",
     {"MENU_BackButton"}},
    {"FastMenu", Where::Street, {"GAMEMENU_menu_button"}, "screen\\FastMenu\\layout.xml"},
    {"OptionsInGame", Where::Street, {"GAMEMENU_menu_button", "FASTMENU_options"}, "screen\\Options\\layout.xml"},
    {"CreditsInGame", Where::Street, {"GAMEMENU_menu_button", "FASTMENU_credits"}, "screen\\credits\\layout.xml"},
    {"Achievements", Where::Street, {"GAMEMENU_achievement_button"}, "screen\\dlg_achievements\\layout.xml"},
    {"Collectibles", Where::Street, {"GAMEMENU_heart"}, "screen\\dlg_collectibles\\layout.xml"},
    // The heads-up book that opened the journal closes it.
    {"Journal", Where::Street, {"GAMEMENU_book_button"}, "screen\\Journal\\empty\\layout.xml",
     {"GAMEMENU_book_button"}},
    {"TutorialQuestion", Where::Platform, {}, "screen\\dlg_TutorialYesNo\\layout.xml"},
};

INSTANTIATE_TEST_SUITE_P(Every, PagesHoldTheMouse, ::testing::ValuesIn(kPages), RowName);

class LiveOnPurpose : public ScreenWalk<TScreen_02, kStreet> {
protected:
    void EnterStreet()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        EnterTheStreet();
    }
};

// What is no page leaves the scene and the heads-up menu live beside it.
TEST_F(LiveOnPurpose, TheTaskWindowTheMapAndACompositeCloseUpLeaveWhatIsBesideThemLive)
{
    EnterStreet();
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("the task window: the press that closes it is the scene's too");
        Click("GAMEMENU_task_button");
        Step(150);
        ASSERT_TRUE(m_app->m_TaskWindow.IsOpen());
        Click("Target_zoom_1");
        Step(100);
        EXPECT_TRUE(Scene().m_bZoom1);
        EXPECT_FALSE(m_app->m_TaskWindow.IsOpen());
        Play("close-zoom\nwait 1 s\n");
    }
    {
        SCOPED_TRACE("the map: the heads-up strip under its floors answers");
        Click("GAMEMENU_L_MAP_button");
        Step(60);
        ASSERT_TRUE(m_app->m_InGameMenu.IsMapOpen());
        Click("GAMEMENU_menu_button");
        Step(60);
        EXPECT_NE(g_pLayoutManager->GetLayoutSet("screen\\FastMenu\\layout.xml"), nullptr);
        Click("FASTMENU_resume");
        Step(30);
        Play("click MAP_close_button\nwait 1 s\n");
        EXPECT_FALSE(m_app->m_InGameMenu.IsMapOpen());
    }
    {
        SCOPED_TRACE("a composite item's close-up: the bar beside it answers");
        Give("inventory_box");
        Give("inventory_hour_hand");
        Play("click inventory_box\nwait 1 s\n");
        ASSERT_NE(g_pLayoutManager->GetLayoutSet("screen\\Inventory_Complex\\inventory_box\\layout.xml"), nullptr);
        Play("click inventory_hour_hand\n");
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
        EXPECT_EQ(m_app->m_Cursor.GetAttachedItem()->GetName(), "inventory_hour_hand");
    }
}

// An echo search's channel lies over the scene as part of it: the
// heads-up menu above it answers, and the fast menu it opens is a page
// over the channel.
TEST_F(LiveOnPurpose, AnEchoSearchsChannelLeavesTheHeadsUpMenuLive)
{
    NewGame();
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_bSSPresent = true;
    m_app->SetState(9, false);
    m_Scripts["platform"] = "enter 9\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                            "click INTRO2_skip\nclick TYN_No\nclick Target_click\nskip-trailer\n"
                            "wait Screen_01.m_bTrailer1Played == 1\nwait 2 s\nclick Target_click\n"
                            "wait anim screen\\screen_01\\selection_C.xml\nchrono on Target_SA\n"
                            "wait anim screen\\screen_01\\chrono\\C_Start.xml\n";
    ASSERT_TRUE(PlayIsolated("platform"));
    ASSERT_NE(Find("C_Target_item_1"), nullptr);
    Click("GAMEMENU_menu_button");
    Step(60);
    EXPECT_EQ(g_pLayoutManager->GetTopPage(), "screen\\FastMenu\\layout.xml");
    ClickBeneath("C_Target_item_1");
    Step(30);
    EXPECT_TRUE(Visible("C_Target_item_1"));
}

} // namespace PagesHoldTheMouseCases
} // namespace SceneTest
