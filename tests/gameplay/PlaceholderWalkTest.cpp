// The scene stand-ins on the demo data: from the main menu into the first
// scene, where the player takes the item, carries the object onto its zone
// and clicks the target, with no name missing from the data.

#include "DemoHarness.h"

namespace SceneTest {
namespace {

class PlaceholderWalk : public DemoFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        // The placeholder scene as the demo data makes it, with the program
        // folder's fonts its labels use.
        GenerateDemoData(m_program, {"placeholder.txt", "program.txt"});
    }
};

TEST_P(PlaceholderWalk, TakeCarryApplyAndClick)
{
    m_bPassesThroughMenu = true;
    StartGame(GetParam());
    m_app->SetState(STATE_MAIN_MENU, false);
    m_app->ResetGame();
    m_app->SetState(STATE_SCREEN_01, false);
    ASSERT_EQ(m_app->GetState(), STATE_SCREEN_01);
    THiddenObjectGame* scene = m_app->GetCurrentScreen()->GetHiddenObjectGame();
    ASSERT_NE(scene, nullptr);
    m_pSounds->m_Calls.clear();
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
}

INSTANTIATE_TEST_SUITE_P(Widths, PlaceholderWalk, ::testing::Values(1024, 1360));

} // namespace
} // namespace SceneTest
