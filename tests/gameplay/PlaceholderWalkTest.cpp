// The scene stand-ins on the whole demo data: from the main menu into the
// first scene, under the heads-up menu, where the player takes the item,
// carries the object onto its zone and clicks the target; then the fast menu
// opened and resumed by clicks, and its exit back to the main menu through
// the scene, over some hundreds of frames with no name missing from the data.

#include "DemoHarness.h"
#include "game/EffectsManager.h"
#include "gameplay/InGameMenu.h"

namespace SceneTest {
namespace PlaceholderWalkCases {

class PlaceholderWalk : public DemoFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        // The whole data, so that the main menu the walk passes through
        // misses nothing either.
        GameTest::GenerateDemoData(m_program.String(), false);
    }
    TInGameMenu& Menu() { return m_app->m_InGameMenu; }
    TInGameMenuListener* CurrentListener() { return dynamic_cast<TInGameMenuListener*>(m_app->GetCurrentScreen()); }
};

TEST_P(PlaceholderWalk, TakeCarryApplyAndClickUnderTheMenuThenLeaveThroughIt)
{
    StartGame(GetParam());
    m_app->SetState(STATE_MAIN_MENU, false);
    m_app->ResetGame();
    m_app->SetState(STATE_SCREEN_01, false);
    ASSERT_EQ(m_app->GetState(), STATE_SCREEN_01);
    THiddenObjectGame* scene = m_app->GetCurrentScreen()->GetHiddenObjectGame();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(CurrentListener(), nullptr);
    EXPECT_EQ(Menu().GetListener(), CurrentListener());
    Step(10);
    m_pSounds->m_Calls.clear();

    // The heads-up menu lies over the placeholder on its own layer.
    for (const char* name : {"GAMEMENU_menu_button", "GAMEMENU_task_button", "GAMEMENU_inventory_panel",
                             "GAMEMENU_R_HINTSKIP_button", "GAMEMENU_heart"}) {
        EXPECT_TRUE(Visible(name)) << name;
        EXPECT_EQ(Property(name, "Layer"), "12") << name;
    }
    EXPECT_EQ(Property("PlaceholderTitle"), "STATE_SCREEN_01");
    EXPECT_FALSE(Visible("PlaceholderStencil"));

    Click("PlaceholderPickable");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_key"));
    EXPECT_FALSE(Visible("PlaceholderPickable"));

    Click("PlaceholderItem");
    ASSERT_EQ(Carried(), "PlaceholderItem");
    Step(1);
    EXPECT_TRUE(Visible("PlaceholderStencil"));
    EXPECT_FALSE(Visible("PlaceholderItem_sh"));

    Click("PlaceholderZone");
    EXPECT_EQ(Carried(), "");
    Step(1);
    EXPECT_FALSE(Visible("PlaceholderStencil"));
    EXPECT_FALSE(Visible("PlaceholderItem"));
    EXPECT_FALSE(Visible("PlaceholderZone"));

    Click("PlaceholderTarget");
    EXPECT_EQ(m_pSounds->Played(),
              (std::vector<std::string>{"SE_CLICK_PICKABLE", "SE_CLICK_USABLE", "SE_CLICK_MENU", "SE_CLICK_TARGET",
                                        "SE_CLICK_TARGET"}));
    // Every name the scene plays is in the sound-effect table.
    TSoundEffectManager table;
    table.RegisterAll();
    for (const std::string& name : m_pSounds->Played())
        EXPECT_NE(table.Find(name), nullptr) << name;
    // The key ends in the bar.
    Step(100);
    EXPECT_TRUE(Visible("inventory_key"));

    // The fast menu by its button; resumed, the scene plays on.
    Click("GAMEMENU_menu_button");
    ASSERT_NE(Find("FASTMENU_resume"), nullptr);
    Step(60);
    EXPECT_TRUE(Menu().IsPaused());
    Click("FASTMENU_resume");
    EXPECT_FALSE(Menu().IsPaused());
    EXPECT_EQ(Find("FASTMENU_resume"), nullptr);
    Step(50);
    EXPECT_EQ(m_app->GetState(), STATE_SCREEN_01);

    // Its exit: the scene fades out under the pause, saves the profile and
    // goes to the menu, where the pause has ended.
    Click("GAMEMENU_menu_button");
    Step(60);
    m_trace.Clear();
    Click("FASTMENU_exit");
    EXPECT_TRUE(Menu().IsPaused());
    EXPECT_EQ(m_app->GetState(), STATE_SCREEN_01);
    Step(60);
    EXPECT_EQ(m_app->GetState(), STATE_MAIN_MENU);
    EXPECT_FALSE(Menu().IsPaused());
    // Once by the scene, once by the change of state.
    EXPECT_EQ(CountInTrace("TMenu: profile save"), 2);

    // The next scene binds the menu to itself.
    m_app->SetState(STATE_SCREEN_02, false);
    EXPECT_EQ(Menu().GetListener(), CurrentListener());
    Step(50);
    EXPECT_TRUE(Visible("GAMEMENU_menu_button"));
    EXPECT_TRUE(Visible("inventory_key"));
}

TEST_P(PlaceholderWalk, HintEffectsShowOverTheSceneAndPlayOnAfterALoad)
{
    StartGame(GetParam());
    m_app->SetState(STATE_MAIN_MENU, false);
    m_app->ResetGame();
    m_app->SetState(STATE_SCREEN_01, false);
    Step(10);
    // Every effect is there from the scene's entry on, hidden.
    for (int index = 0; index < TEffectsManager::kEffectCount; ++index) {
        hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(TEffectsManager::GetLayoutName(index));
        ASSERT_NE(set, nullptr) << index;
        for (hxWidget* widget : *set)
            EXPECT_FALSE(Visible(widget)) << widget->GetName();
    }
    hxLayoutSet* found = g_pLayoutManager->GetLayoutSet(TEffectsManager::GetLayoutName(0));
    const std::string animation = TEffectsManager::GetAnimationName(0);
    auto shown = [&] {
        bool all = !found->empty();
        for (hxWidget* widget : *found)
            all = all && Visible(widget);
        return all;
    };

    // The "found" sparkle, as a found object plays it.
    m_app->m_HintManager.ShowFoundEffectAt(300, 200, 0);
    Step(2);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(Playing(animation));

    // Saved while it plays, the game left and loaded again: its animation
    // plays on and hides the effect at its end.
    const std::string path = SavePath();
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->SetState(STATE_MAIN_MENU, false);
    EXPECT_FALSE(Playing(animation));
    ASSERT_TRUE(m_app->Load(path.c_str()));
    ASSERT_EQ(m_app->GetState(), STATE_SCREEN_01);
    found = g_pLayoutManager->GetLayoutSet(TEffectsManager::GetLayoutName(0));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(Playing(animation));
    for (int i = 0; i < 1000 && Playing(animation); ++i)
        Step(1);
    EXPECT_FALSE(Playing(animation));
    for (hxWidget* widget : *found)
        EXPECT_FALSE(Visible(widget)) << widget->GetName();
}

INSTANTIATE_TEST_SUITE_P(Widths, PlaceholderWalk, ::testing::Values(1024, 1360));

} // namespace
} // namespace SceneTest
