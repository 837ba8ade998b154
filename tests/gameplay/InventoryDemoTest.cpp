// The inventory played through the window system on the demo data: two
// objects taken into the bar, the chisel tried on empty space, the plate
// opened and worked to its end; an item's name pointed at from below the
// bar.

#include "DemoHarness.h"
#include "gameplay/Inventory.h"
#include "scenes/DrawnFrame.h"

namespace SceneTest {
namespace InventoryDemoCases {

class InventoryDemo : public DemoFixture {
protected:
    // The whole window as drawn now.
    std::vector<uint32_t> Screen()
    {
        return DrawnFrame(*m_app->GetWidgetManager()).Pixels();
    }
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

// The bar lies at the bottom edge, where the pointer opens it, so the
// pointer often enters an item from below: the item's name shows whole
// inside the screen, on the side of the pointer its half of the screen
// gives.
TEST_F(InventoryDemo, AnItemsNameShowsInsideTheScreenWhenThePointerComesFromBelow)
{
    static constexpr std::pair<const char*, const char*> kItems[] = {
        {"inventory_key", "Key"},   {"inventory_star", "Star"},         {"inventory_oil", "Oil"},
        {"inventory_chisel", "Chisel"}, {"inventory_wine", "Wine"},     {"inventory_spring", "Spring"},
        {"inventory_note", "Note"}, {"inventory_claw_hammer", "Claw Hammer"},
    };
    StartScene({}, 1024, [](TestScene&) {
        (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
        TInventory* inventory = GameApp::GetInventory();
        for (const auto& [widget, name] : kItems)
            inventory->AddItem(name, widget, 0, false, false);
        inventory->RestoreItemWidgets();
    });
    Step(100);
    auto moveTo = [this](int x, int y) {
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, y));
        Turns();
    };
    // Slot 0 lies in the left half of the screen, slot 7 in the right.
    for (const size_t slot : {size_t{0}, size_t{7}}) {
        const auto& [widgetName, name] = kItems[slot];
        SCOPED_TRACE(name);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf(widgetName, x, y));
        // The lowest row where the pointer is on the item.
        Glim::Widget* item = Find(widgetName)->GetGlimWidget();
        while (m_app->GetWidgetManager()->FindWidgetAt(x, y + 1, nullptr, nullptr) == item)
            ++y;
        ASSERT_GT(y, 748) << "the item ends high above the bottom edge";
        moveTo(x, 767);
        moveTo(x, y);
        hxWidget* label = Find("GAMEMENU_itemname");
        ASSERT_TRUE(Visible(label));
        EXPECT_EQ(Property("GAMEMENU_itemname"), name);
        const int left = label->GetInt("Left");
        const int top = label->GetInt("Top");
        EXPECT_GE(left, 0);
        EXPECT_LE(left + label->GetInt("Width"), 1024);
        EXPECT_GE(top, 0);
        EXPECT_LE(top + label->GetInt("Height"), 768);
        EXPECT_EQ(label->GetInt("Justification"), x < 512 ? -1 : 1);
        // The name lies whole inside its label: unclipped, nothing more
        // shows.
        const std::vector<uint32_t> shown = Screen();
        label->SetProperty("NoClipping", "1", 0);
        EXPECT_EQ(Screen(), shown) << "the name runs out of its label";
        label->SetProperty("NoClipping", "0", 0);
        moveTo(x, 500);
        EXPECT_FALSE(Visible(label));
    }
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
