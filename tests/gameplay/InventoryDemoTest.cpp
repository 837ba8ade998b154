// The inventory played through the window system on the demo data: two
// objects taken into the bar, the chisel tried on empty space, the plate
// opened and worked to its end.

#include "DemoHarness.h"
#include "gameplay/Inventory.h"

namespace SceneTest {
namespace {

class InventoryDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"program.txt", "hintwindow.txt", "sounds.txt", "inventory.txt", "screen_01.txt"});
    }
};

TEST_F(InventoryDemo, TheChiselOpensThePlateAndTheShardFliesIn)
{
    StartScene({{"PlaceholderPickable", 100, 100, 60, 60, ""}, {"PlaceholderBox", 300, 100, 80, 60, ""}}, 1024,
               [](TestScene& scene) {
                   (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
                   TInventory* inventory = GameApp::GetInventory();
                   if (inventory->FindComplexItem("inventory_plate") == nullptr)
                       inventory->AddComplexItem("inventory_plate", "Chronometer Shard");
                   inventory->RestoreItemWidgets();
                   scene.AddPickableObject("inventory_chisel", "Chisel", "PlaceholderPickable", "", true, false);
                   scene.AddPickableObject("inventory_plate", "Plate", "PlaceholderBox", "", true, false);
               });
    TInventory& inventory = m_app->m_Inventory;
    Click("PlaceholderPickable");
    Step(150);
    Click("PlaceholderBox");
    Step(150);
    ASSERT_TRUE(inventory.HasItem("inventory_chisel"));
    ASSERT_TRUE(inventory.HasItem("inventory_plate"));
    EXPECT_TRUE(Visible("inventory_chisel"));

    // The chisel on empty space: the remark, and the chisel flies back.
    Click("inventory_chisel");
    EXPECT_EQ(Carried(), "inventory_chisel");
    ClickAt(600, 300);
    Step(10);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(CountInTrace("hint window: It doesn't work here..."), 1);
    EXPECT_EQ(inventory.CountReturnFlights(), 1u);
    Step(150);
    EXPECT_EQ(inventory.CountReturnFlights(), 0u);

    // The plate: opened from the bar, the chisel used on it, the shard
    // taken out.
    Click("inventory_plate");
    ASSERT_NE(inventory.GetOpenComplexItem(), nullptr);
    Step(30);
    // Its close button unloads the close-up under the click.
    Click("complex_plate_close");
    EXPECT_EQ(inventory.GetOpenComplexItem(), nullptr);
    EXPECT_EQ(Find("complex_plate_close"), nullptr);
    Step(2);
    Click("inventory_plate");
    t_invcomplex_data* plate = inventory.GetOpenComplexItem();
    ASSERT_NE(plate, nullptr);
    Step(30);
    Click("inventory_chisel");
    EXPECT_EQ(Carried(), "inventory_chisel");
    Click("complex_zone1_use_inventory_chisel");
    EXPECT_FALSE(inventory.HasItem("inventory_chisel"));
    Step(60);
    EXPECT_EQ(plate->m_iCurStage, 1);
    EXPECT_EQ(Carried(), "");
    Click("complex_zone2_take_inventory_chronometer_shard_1");
    EXPECT_EQ(plate->m_iCurStage, 2);
    EXPECT_FALSE(inventory.HasItem("inventory_plate"));
    EXPECT_TRUE(inventory.HasItem("inventory_chronometer_shard_1"));
    EXPECT_TRUE(inventory.IsItemFlying(Find("inventory_chronometer_shard_1")));
    Step(150);
    EXPECT_EQ(Find("complex_plate_back"), nullptr);
    Hover("inventory_chronometer_shard_1");
    EXPECT_EQ(Kind(), 15);
    hxWidget* label = Find("GAMEMENU_itemname");
    ASSERT_NE(label, nullptr);
    std::string text;
    label->GetProperty("Text", text);
    EXPECT_EQ(text, "Chronometer Shard");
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
