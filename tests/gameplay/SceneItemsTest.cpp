// Scene records and their clicks, driven through the window system.

#include "SceneHarness.h"

namespace SceneTest {
namespace {

using ShellTest::WidgetBox;

// Item, shadow, zone, stencil, target, pickable, a second item.
std::vector<WidgetBox> Props()
{
    return {
        {"Pickable", 100, 100, 60, 60, ""},
        {"Item_sh", 305, 105, 60, 60, ""},
        {"Item", 300, 100, 60, 60, ""},
        {"Zone", 500, 100, 80, 80, ""},
        {"Stencil", 500, 300, 80, 80, ""},
        {"Target", 700, 100, 80, 80, ""},
        {"Other", 300, 300, 60, 60, ""},
        {"inventory_key", 100, 690, 50, 50, ""},
    };
}

void AddProps(TestScene& scene)
{
    scene.AddPickableObject("inventory_key", "Key", "Pickable", "", true, false);
    scene.AddUsableObject("Zone", "Item", true, 2, false, false);
    scene.AddStencilObject("Item", "Stencil");
    scene.AddTargetObject("Target", 5);
}

class SceneItems : public SceneFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SceneItems, PickableGoesToTheInventory)
{
    StartScene(Props(), GetParam(), AddProps);
    ExpectRecordsResolve();
    Click("Pickable");
    EXPECT_EQ(m_pScene->m_Log.back(), "PickableTaken Pickable");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_key"));
    EXPECT_EQ(m_app->m_Inventory.CountFlyInFlights(), 1u);
    EXPECT_FALSE(m_pScene->m_PickableObjects[0].bVisible);
    EXPECT_FALSE(Visible("Pickable"));
    const std::vector<RecordingSoundManager::Call> expected = {{"stop", "SE_CLICK_PICKABLE", false},
                                                               {"play", "SE_CLICK_PICKABLE", false}};
    EXPECT_EQ(m_pSounds->m_Calls, expected);
}

TEST_P(SceneItems, CarriedUsableReachesItsZone)
{
    StartScene(Props(), GetParam(), AddProps);
    EXPECT_FALSE(Visible("Stencil"));
    Click("Item");
    EXPECT_EQ(Carried(), "Item");
    Step(1);
    EXPECT_TRUE(Visible("Stencil"));
    EXPECT_FALSE(Visible("Item_sh"));
    EXPECT_EQ(m_pScene->m_strCarriedUsable, "Item");
    Click("Zone");
    EXPECT_EQ(m_pScene->m_Log.back(), "UsableItemApplied Item");
    EXPECT_EQ(Carried(), "");
    Step(1);
    EXPECT_FALSE(Visible("Stencil"));
    EXPECT_FALSE(Visible("Item"));
    EXPECT_FALSE(Visible("Zone"));
    for (const std::string& entry : m_pScene->m_Log)
        EXPECT_EQ(entry.find("TargetClicked"), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(Widths, SceneItems, ::testing::Values(1024, 1360));

} // namespace
} // namespace SceneTest
