// The inventory played through the window system on the demo data: two
// objects taken into the bar, the key tried on empty space, the box opened
// and worked to its end.

#include "DemoHarness.h"
#include "gameplay/Inventory.h"

namespace SceneTest {
namespace {

class InventoryDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"program.txt", "hintwindow.txt", "sounds.txt", "inventory.txt"});
    }
};

TEST_F(InventoryDemo, TheKeyOpensTheBoxAndTheMechanismFliesIn)
{
    StartScene({{"PlaceholderPickable", 100, 100, 60, 60, ""}, {"PlaceholderBox", 300, 100, 80, 60, ""}}, 1024,
               [](TestScene& scene) {
                   (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
                   TInventory* inventory = GameApp::GetInventory();
                   if (inventory->FindComplexItem("inventory_box") == nullptr)
                       inventory->AddComplexItem("inventory_box", "Lock Mechanism");
                   inventory->RestoreItemWidgets();
                   scene.AddPickableObject("inventory_key", "Key", "PlaceholderPickable", "", true, false);
                   scene.AddPickableObject("inventory_box", "Box", "PlaceholderBox", "", true, false);
               });
    TInventory& inventory = m_app->m_Inventory;
    Click("PlaceholderPickable");
    Step(150);
    Click("PlaceholderBox");
    Step(150);
    ASSERT_TRUE(inventory.HasItem("inventory_key"));
    ASSERT_TRUE(inventory.HasItem("inventory_box"));
    EXPECT_TRUE(Visible("inventory_key"));

    // The key on empty space: the remark, and the key flies back.
    Click("inventory_key");
    EXPECT_EQ(Carried(), "inventory_key");
    ClickAt(600, 300);
    Step(10);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(CountInTrace("hint window: It doesn't work here..."), 1);
    EXPECT_EQ(inventory.CountReturnFlights(), 1u);
    Step(150);
    EXPECT_EQ(inventory.CountReturnFlights(), 0u);

    // The box: opened from the bar, the key used on its lock, the lid
    // lifted, the mechanism taken out.
    Click("inventory_box");
    ASSERT_NE(inventory.GetOpenComplexItem(), nullptr);
    Step(30);
    // Its close button unloads the close-up under the click.
    Click("complex_box_close");
    EXPECT_EQ(inventory.GetOpenComplexItem(), nullptr);
    EXPECT_EQ(Find("complex_box_close"), nullptr);
    Step(2);
    Click("inventory_box");
    t_invcomplex_data* box = inventory.GetOpenComplexItem();
    ASSERT_NE(box, nullptr);
    Step(30);
    Click("inventory_key");
    EXPECT_EQ(Carried(), "inventory_key");
    Click("complex_zone1_use_inventory_key");
    EXPECT_FALSE(inventory.HasItem("inventory_key"));
    Step(60);
    EXPECT_EQ(box->m_iCurStage, 1);
    EXPECT_EQ(Carried(), "");
    Click("complex_zone2_click_lid");
    EXPECT_EQ(box->m_iCurStage, 2);
    Step(40);
    Click("complex_zone3_take_inventory_lock_mechanism");
    EXPECT_EQ(box->m_iCurStage, 3);
    EXPECT_FALSE(inventory.HasItem("inventory_box"));
    EXPECT_TRUE(inventory.HasItem("inventory_lock_mechanism"));
    EXPECT_TRUE(inventory.IsItemFlying(Find("inventory_lock_mechanism")));
    Step(150);
    EXPECT_EQ(Find("complex_box_back"), nullptr);
    Hover("inventory_lock_mechanism");
    EXPECT_EQ(Kind(), 15);
    hxWidget* label = Find("GAMEMENU_itemname");
    ASSERT_NE(label, nullptr);
    std::string text;
    label->GetProperty("Text", text);
    EXPECT_EQ(text, "Lock Mechanism");
}

TEST_F(InventoryDemo, TheMorphingIndicatorShowsWhileAnObjectIsLeftToFind)
{
    StartScene({{"MorphT", 700, 400, 40, 40, ""},
                {"Morph1", 760, 400, 40, 40, ""},
                {"Morph2", 820, 400, 40, 40, ""},
                {"MorphFly", 880, 400, 40, 40, ""}},
               1024, [](TestScene& scene) {
                   (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
                   GameApp::GetInventory()->RestoreItemWidgets();
                   scene.AddMorphingObject("MorphFly", "MorphT", "Morph1", "Morph2", 1, true, false);
               });
    Step(2);
    EXPECT_TRUE(Visible("GAMEMENU_morphing"));
    // Hidden by its scene (out of reach for now): nothing left to find here.
    m_pScene->HideMorphingObject("MorphT");
    Step(2);
    for (const char* name :
         {"GAMEMENU_morphing", "GAMEMENU_morphing_L", "GAMEMENU_morphing_fon", "GAMEMENU_morphing_wire"})
        EXPECT_FALSE(Visible(name)) << name;
    m_pScene->ShowMorphingObject("MorphT");
    Step(2);
    EXPECT_TRUE(Visible("GAMEMENU_morphing"));
}

} // namespace
} // namespace SceneTest
