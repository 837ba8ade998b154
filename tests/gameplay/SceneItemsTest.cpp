// Scene records and their clicks, driven through the window system.

#include "SceneHarness.h"

#include <tinyxml.h>

#include <algorithm>

#include "engine/layout/hxLayoutManager.h"
#include "game/Menu.h"

namespace SceneTest {
namespace SceneItemsCases {

using GameTest::WidgetBox;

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
    };
}

// The bar's item template: the bar makes the key's widget when it is held.
void WriteItemTemplate(const TestSupport::TempFolder& folder)
{
    folder.Write("screen/inventory/layout.xml", GameTest::LayoutOf({{"inventory_key", 0, 0, 90, 84, ""}}));
}

void AddProps(TestScene& scene)
{
    scene.AddPickableObject("inventory_key", "Key", "Pickable", "", true, false);
    scene.AddUsableObject("Zone", "Item", true, 2, false, false);
    scene.AddStencilObject("Item", "Stencil");
    scene.AddTargetObject("Target", 5);
}

class SceneItems : public SceneFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        WriteItemTemplate(m_program);
    }
};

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

TEST_P(SceneItems, WrongObjectOnAZoneReachesTheScene)
{
    StartScene(Props(), GetParam(), [](TestScene& scene) {
        AddProps(scene);
        scene.AddUsableObject("Target", "Other", true, 2, false, false);
    });
    Click("Other");
    ASSERT_EQ(Carried(), "Other");
    Click("Zone");
    EXPECT_EQ(m_pScene->m_Log.back(), "TargetClicked Zone");
    EXPECT_TRUE(m_pScene->m_UsableObjects[0].bVisible);
    const std::vector<RecordingSoundManager::Call> expected = {
        {"stop", "SE_CLICK_USABLE", false}, {"play", "SE_CLICK_USABLE", false}, {"play", "SE_CLICK_MENU", false},
        {"stop", "SE_CLICK_TARGET", false}, {"play", "SE_CLICK_TARGET", false}};
    EXPECT_EQ(m_pSounds->m_Calls, expected);
}

TEST_P(SceneItems, ClicksAreIgnoredDuringThePenalty)
{
    StartScene(Props(), GetParam(), AddProps);
    m_app->m_Cursor.StartClickPenalty();
    for (const char* name : {"Target", "Pickable", "Item"})
        Click(name);
    for (const std::string& entry : m_pScene->m_Log)
        EXPECT_EQ(entry.rfind("OnMouseDown", 0), 0u) << entry;
    EXPECT_TRUE(m_pSounds->m_Calls.empty());
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(m_pScene->m_PickableObjects[0].bVisible);
}

// Stencils show only while the exact item named is carried.
TEST_P(SceneItems, StencilFollowsTheCarriedItem)
{
    StartScene(Props(), GetParam(), [](TestScene& scene) {
        AddProps(scene);
        scene.AddUsableObject("Target", "Other", true, 2, false, false);
    });
    struct Case {
        const char* carried;  // "" for nothing
        bool shown;
    };
    for (const Case& c : {Case{"Item", true}, Case{"Other", false}, Case{"", false}, Case{"Item", true}}) {
        m_app->m_Cursor.AttachItem(c.carried[0] != 0 ? Find(c.carried) : nullptr, 2, false);
        Step(1);
        EXPECT_EQ(Visible("Stencil"), c.shown) << "carrying '" << c.carried << "'";
    }
}

// A carried object's shadow hides while it is carried and both show again
// once its flight back to its place has ended; an object without shadow is
// never remembered as carried.
TEST_P(SceneItems, CarriedUsableShowsAgainAfterItsFlightBack)
{
    StartScene(Props(), GetParam(), [](TestScene& scene) {
        AddProps(scene);
        scene.AddUsableObject("Target", "Other", true, 2, false, false);
    });
    Click("Other");
    ASSERT_EQ(Carried(), "Other");
    Step(1);
    EXPECT_EQ(m_pScene->m_strCarriedUsable, "");

    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    Step(1);
    Click("Item");
    ASSERT_EQ(Carried(), "Item");
    Step(1);
    EXPECT_EQ(m_pScene->m_strCarriedUsable, "Item");
    EXPECT_FALSE(Visible("Item_sh"));
    // A press on empty space: the object goes back to its place.
    ClickAt(900 + hxScreenMarginX(), 600);
    for (int i = 0; i < 400 && (Carried() != "" || m_app->m_Cursor.HasFlyingItems()); ++i)
        Step(1);
    ASSERT_EQ(Carried(), "");
    ASSERT_FALSE(m_app->m_Cursor.HasFlyingItems());
    Step(1);
    EXPECT_EQ(m_pScene->m_strCarriedUsable, "");
    EXPECT_TRUE(Visible("Item"));
    EXPECT_TRUE(Visible("Item_sh"));
}

// The pointer kind follows the records under the mouse without a move.
TEST_P(SceneItems, PointerKindFollowsAddsAndRemoves)
{
    StartScene(Props(), GetParam());
    struct Step {
        const char* hover;
        std::function<void(TestScene&)> change;
        int kind;
    };
    const std::vector<Step> steps = {
        {"Target", [](TestScene& s) { s.AddTargetObject("Target", 5); }, 5},
        {"Target", [](TestScene& s) { s.RemoveTargetObject("Target"); }, 1},
        {"Pickable", [](TestScene& s) { s.AddPickableObject("inventory_key", "Key", "Pickable", "", true, false); },
         15},
        {"Zone", [](TestScene& s) { s.AddUsableObject("Zone", "Item", true, 2, false, false); }, 2},
        {"Item", [](TestScene& s) { s.RemoveUsableObject("Item"); }, 1},
        {"Item", [](TestScene& s) { s.AddUsableObject("Zone", "Item", true, 2, false, false); }, 15},
        // A duplicate adds nothing and leaves the pointer alone.
        {"Zone", [](TestScene& s) { s.AddTargetObject("Zone", 9); }, 0},
    };
    for (const Step& step : steps) {
        Hover(step.hover);
        m_app->m_Cursor.SetKind(0);
        step.change(*m_pScene);
        EXPECT_EQ(Kind(), step.kind) << "over " << step.hover;
    }
}

TEST_P(SceneItems, HoveringAPickableWhileCarryingKeepsThePointer)
{
    StartScene(Props(), GetParam(), AddProps);
    Hover("Pickable");
    EXPECT_EQ(Kind(), 15);
    Hover("Target");
    EXPECT_EQ(Kind(), 5);
    Click("Item");
    ASSERT_EQ(Carried(), "Item");
    // Leaving a widget gives the arrow; entering one while carrying keeps
    // whatever the pointer shows.
    for (const char* name : {"Pickable", "Target"}) {
        Hover("Stencil");
        m_app->m_Cursor.SetKind(3);
        Hover(name);
        EXPECT_EQ(Kind(), 3) << name;
    }
}

// Inventory item clicks: an item in flight is ignored; a puzzle state keeps
// what is carried; otherwise the item goes onto the pointer.
TEST_P(SceneItems, InventoryItemClick)
{
    StartScene(Props(), GetParam(), AddProps);
    m_app->m_Inventory.AddItem("Key", "inventory_key", 0, true, false);
    hxWidget* item = Find("inventory_key");
    ASSERT_NE(item, nullptr);
    hxWidgetEvent event;
    event.sender = item;
    auto click = [&] { m_app->m_Inventory.GetListener()->InventoryItemClicked(&event); };
    ASSERT_EQ(m_app->m_Inventory.GetListener(), static_cast<TInventoryListener*>(m_pScene));

    m_app->m_Inventory.ReturnItemFromCursor(item);
    ASSERT_TRUE(m_app->m_Inventory.IsItemFlying(item));
    click();
    EXPECT_TRUE(m_pSounds->m_Calls.empty());
    EXPECT_EQ(Carried(), "");
    g_pAnimationManager->UnloadByName("inventory_key|flyout");

    click();
    EXPECT_EQ(Carried(), "inventory_key");
    EXPECT_EQ(m_app->m_Cursor.m_iAttachmentBehaviour, 1);
    EXPECT_TRUE(m_app->m_Cursor.m_bResizeAttachment);
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_CLICK_INVENTORY"});

    m_app->m_Cursor.AttachItem(Find("Other"), 2, false);
    m_pScene->m_bPuzzleState = true;
    click();
    EXPECT_EQ(m_pScene->m_Log.back(), "IsPuzzleState inventory_key,Other");
    EXPECT_EQ(Carried(), "Other");
    m_pScene->m_bPuzzleState = false;
    click();
    EXPECT_EQ(Carried(), "inventory_key");
}

// Overrides that change the records before calling the base: the base works
// on a copy and writes to the listed record of the same name.
TEST_P(SceneItems, OverridesMayChangeTheRecords)
{
    StartScene(Props(), GetParam(), AddProps);
    m_pScene->m_OnPickable = [](TestScene& scene, hxWidget*) {
        for (int i = 0; i < 100; ++i)
            scene.AddPickableObject("inv" + std::to_string(i), "", "Extra" + std::to_string(i), "", true, false);
    };
    Click("Pickable");
    ASSERT_EQ(m_pScene->m_PickableObjects.size(), 101u);
    EXPECT_FALSE(m_pScene->m_PickableObjects[0].bVisible);
    EXPECT_TRUE(m_pScene->m_PickableObjects[1].bVisible);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_key"));

    m_pScene->m_OnUsable = [](TestScene& scene) { scene.RemoveUsableObject("Item"); };
    Click("Item");
    Click("Zone");
    EXPECT_EQ(m_pScene->m_Log.back(), "UsableItemApplied Item");
    EXPECT_TRUE(m_pScene->m_UsableObjects.empty());
    EXPECT_EQ(Carried(), "");

    // The scene unloads the layout of the widget just clicked.
    m_bMissExpected = false;
    m_pScene->m_OnTarget = [](TestScene&, hxWidget*) { g_pLayoutManager->UnloadLayout(kTestLayout); };
    Click("Target");
    EXPECT_EQ(Find("Target"), nullptr);
    Step(2);
    m_pScene->RefreshWidgets();
    m_pScene->RefreshCursorUnderMouse();
    EXPECT_EQ(Kind(), 1);
}

// A fly-out container deleted by the state change is no flight any more.
TEST_P(SceneItems, FlightDeletedByLeavingIsGone)
{
    StartScene(Props(), GetParam(), AddProps);
    t_hidden_object entry;
    entry.count = 1;
    entry.displayName = "key";
    entry.instances[0].widget = "Other";
    entry.instances[0].bVisible = true;
    entry.instances[0].flyAnimation = "Other|flyout";
    ASSERT_NE(g_pAnimationManager->CreateAnimation("Other|flyout"), nullptr);
    m_pScene->m_HiddenObjects.push_back(entry);
    EXPECT_TRUE(m_pScene->IsFoundAnimationPending());
    m_pScene->RefreshWidgets();
    EXPECT_TRUE(Visible("Other"));

    m_bPassesThroughMenu = true;
    m_app->SetState(STATE_MAIN_MENU, false);
    EXPECT_EQ(g_pAnimationManager->Find("Other|flyout"), nullptr);
    EXPECT_FALSE(m_pScene->IsFoundAnimationPending());
    m_pScene->RefreshWidgets();
    m_app->SetState(kTestState, false);
    EXPECT_EQ(m_pScene->m_iEntered, 2);
    EXPECT_FALSE(m_pScene->IsFoundAnimationPending());
}

TEST_P(SceneItems, RefreshAppliesFlagsToWidgetsAndShadows)
{
    StartScene(Props(), GetParam(), [](TestScene& scene) {
        AddProps(scene);
        scene.AddPickableObject("inv_o", "O", "Other", "Stencil", true, false);
        scene.AddHideObject("Target");
    });
    EXPECT_FALSE(Visible("Target"));
    EXPECT_FALSE(Visible("Stencil"));  // sparkles need the difficulty flag
    m_app->GetMenu()->m_Difficulty.m_iOptions = 2;
    m_pScene->RefreshWidgets();
    EXPECT_TRUE(Visible("Stencil"));
    m_pScene->HidePickableObject("Other");
    EXPECT_FALSE(Visible("Other"));
    EXPECT_FALSE(Visible("Stencil"));
    m_pScene->ShowPickableObject("Other");
    EXPECT_TRUE(Visible("Other"));
    m_pScene->HideUsableObject("Item");
    EXPECT_FALSE(Visible("Item"));
    EXPECT_FALSE(Visible("Item_sh"));
    EXPECT_FALSE(Visible("Zone"));
    m_pScene->ShowUsableObject("Item");
    EXPECT_TRUE(Visible("Item"));
    EXPECT_TRUE(Visible("Item_sh"));
    EXPECT_TRUE(Visible("Zone"));
    m_pScene->m_UsableObjects[0].bTargetHidden = true;
    m_pScene->RefreshWidgets();
    EXPECT_TRUE(Visible("Item"));
    EXPECT_FALSE(Visible("Zone"));
}

// A scene deleted by a new game leaves the inventory without a listener.
TEST_P(SceneItems, NewGameDeletesTheSceneAndItsListener)
{
    StartScene(Props(), GetParam(), AddProps);
    EXPECT_EQ(m_app->m_Inventory.GetListener(), static_cast<TInventoryListener*>(m_pScene));
    EXPECT_EQ(m_app->m_HintManager.GetHintMaker(), static_cast<THintMakerInterface*>(m_pScene));
    m_app->m_Inventory.ClearAll();
    EXPECT_EQ(m_app->m_Inventory.GetListener(), static_cast<TInventoryListener*>(m_pScene));
    m_pScene = nullptr;
    m_app->ResetGame();
    EXPECT_EQ(m_app->m_Inventory.GetListener(), nullptr);
    EXPECT_EQ(m_app->m_HintManager.GetHintMaker(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Widths, SceneItems, ::testing::Values(1024, 1360));

class SavedRecords : public SceneFixture {};

// A save's records name only the scene's own widgets and leave its way out
// alone: a record of any kind naming a widget of another layout (a menu's
// button; live at the load, or loaded later) is refused, and none naming
// the way back takes it away or hides it; the rest of the save loads.
TEST_F(SavedRecords, ASaveNamesNeitherAnotherLayoutsWidgetsNorTheWayOut)
{
    std::vector<WidgetBox> props = Props();
    props.push_back({"Target_Back", 20, 20, 80, 60, ""});
    props.push_back({"Particle", 120, 120, 10, 10, ""});
    StartScene(props, 1024, [](TestScene& scene) {
        scene.m_RecordLayouts = {kTestLayout};
        scene.m_WaysOut = {{5, "Target_Back"}};
        AddProps(scene);
        scene.AddTargetObject("Target_Back", 5);
    });
    ASSERT_FALSE(HasFatalFailure());
    m_app->GetMenu()->m_Difficulty.m_iOptions = 2;  // sparkles shown
    const auto menuLayout = [this](const char* path, const char* button) {
        const std::string file = std::string(path) + "/layout.xml";
        m_program.Write(file, GameTest::LayoutOf({{button, 900, 20, 80, 60, "    <OnClickCallback value=\"Menu\" />\n"}}));
        return std::string(path) + "\\layout.xml";
    };
    const std::string live = menuLayout("screen/menu", "Menu_button");
    const std::string later = menuLayout("screen/later", "Later_button");
    const std::string way = "Target_Back";
    const std::string records[] = {
        "<HideObject Widget=\"@\" />",
        "<TargetObject Widget=\"@\" Cursor=\"2\" />",
        "<StencilObject InventoryWidget=\"inventory_key\" Widget=\"@\" />",
        "<PickableObject widgetName=\"@\" invWidgetName=\"inventory_cup\" invName=\"Cup\" particleName=\"\" "
        "bVisible=\"0\" bHidden=\"0\" />",
        "<PickableObject widgetName=\"Other\" invWidgetName=\"inventory_cup\" invName=\"Cup\" particleName=\"@\" "
        "bVisible=\"0\" bHidden=\"0\" />",
        "<CollectObject widgetName=\"@\" widgetNameFlyOut=\"\" collect_id=\"1\" bVisible=\"0\" bHidden=\"0\" />",
        "<MorphingObject targetName=\"@\" w1Name=\"\" w2Name=\"\" wflyName=\"\" morph_id=\"1\" bVisible=\"0\" "
        "bHidden=\"0\" />",
        "<UsableObject widgetName=\"@\" onWidgetName=\"Zone\" bVisible=\"0\" bHidden=\"0\" bTargetHidden=\"0\" "
        "cursor_kind=\"2\" />",
        "<HiddenObject count=\"1\" displayName=\"Cup\" sortOrder=\"0\"><SubObject Widget=\"@\" InventoryWidget=\"\" "
        "bAccesible=\"1\" bVisible=\"0\" bFound=\"0\" bHasDependency=\"0\" bHandCursor=\"0\" /></HiddenObject>",
    };
    for (const std::string& name : {std::string("Menu_button"), std::string("Later_button"), way}) {
        for (std::string record : records) {
            record.replace(record.find('@'), 1, name);
            SCOPED_TRACE(record);
            // A way out given as a target keeps its own kind; no record at
            // all leaves it a target too.
            const std::string targets = name == way && record.rfind("<TargetObject", 0) == 0
                                            ? "<TargetObject Widget=\"Target\" Cursor=\"5\" />" + record
                                            : "<TargetObject Widget=\"Target\" Cursor=\"5\" />";
            TiXmlDocument document;
            document.Parse(("<Screen_TestState><HiddenObjectGame>" + targets + record + "</HiddenObjectGame></Screen_TestState>").c_str());
            ASSERT_FALSE(document.Error());
            g_pLayoutManager->UnloadLayout(later.c_str());
            ASSERT_TRUE(g_pLayoutManager->LoadLayout(live.c_str(), false));
            m_pScene->LoadState(document.RootElement(), false);
            ASSERT_TRUE(g_pLayoutManager->LoadLayout(later.c_str(), false));
            m_pScene->RefreshWidgets();
            m_pScene->Update();
            for (const char* button : {"Menu_button", "Later_button"}) {
                EXPECT_TRUE(Visible(button)) << button;
                EXPECT_EQ(Property(button, "OnClickCallback"), "Menu") << button;
            }
            EXPECT_TRUE(Visible("Target_Back"));
            EXPECT_TRUE(m_pScene->IsForeignWidget("Menu_button"));
            EXPECT_FALSE(m_pScene->IsForeignWidget("Target"));
            m_pScene->m_Log.clear();
            Click("Target_Back");
            Click("Target");
            std::vector<std::string> clicked;
            for (const std::string& entry : m_pScene->m_Log)
                if (entry.rfind("TargetClicked", 0) == 0)
                    clicked.push_back(entry);
            EXPECT_EQ(clicked, (std::vector<std::string>{"TargetClicked Target_Back", "TargetClicked Target"}));
            Hover("Target_Back");
            EXPECT_EQ(Kind(), 5);
        }
    }
}

// A pickable gives only an item the bar makes: a saved record whose item
// names another widget (a menu's button, a widget of the scene) or no item
// of the bar's template is dropped with a trace line; a record the scene
// made whose item names a widget of the scene puts the item in the bar but
// flies no widget there. The widget named stays where it was and answers
// a click; the key of the template flies into the bar.
TEST_F(SavedRecords, APickableGivesOnlyAnItemOfTheBar)
{
    WriteItemTemplate(m_program);
    m_program.Write("screen/menu/layout.xml",
                    GameTest::LayoutOf({{"Menu_button", 900, 20, 80, 60, "    <OnClickCallback value=\"Menu\" />\n"}}));
    StartScene(Props(), 1024, [](TestScene& scene) { scene.m_RecordLayouts = {kTestLayout}; });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(g_pLayoutManager->LoadLayout("screen\\menu\\layout.xml", false));
    struct Case {
        const char* item;
        bool saved;  // from a save, or made by the scene
        bool kept;
        bool flies;
    };
    const Case cases[] = {
        {"Menu_button", true, false, false}, {"Target", true, false, false},       {"inventory_cup", true, false, false},
        {"", true, false, false},            {"Target", false, true, false},       {"Menu_button", false, true, false},
        {"inventory_key", true, true, true},
    };
    // What a flight into the bar changes of the widget it takes.
    const auto looks = [this](const char* name) {
        std::string text;
        for (const char* property : {"Left", "Top", "zOrder", "Visible", "Image", "OnClickCallback"})
            text += Property(name, property) + "|";
        return text;
    };
    const std::string menuLooks = looks("Menu_button");
    const std::string targetLooks = looks("Target");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.saved ? " saved" : " made"));
        m_app->m_Inventory.ClearItems();
        if (c.saved) {
            TiXmlDocument document;
            document.Parse((std::string("<Screen_TestState><HiddenObjectGame><PickableObject widgetName=\"Pickable\" "
                                        "invWidgetName=\"") +
                            c.item + "\" invName=\"Cup\" particleName=\"\" bVisible=\"1\" bHidden=\"0\" />"
                                     "</HiddenObjectGame></Screen_TestState>")
                               .c_str());
            ASSERT_FALSE(document.Error());
            const int traced = CountInTrace("the saved pickable \"Pickable\" gives \"" + std::string(c.item) + "\"");
            m_pScene->LoadState(document.RootElement(), false);
            EXPECT_EQ(CountInTrace("the saved pickable \"Pickable\" gives \"" + std::string(c.item) + "\"") - traced,
                      c.kept ? 0 : 1);
        } else {
            m_pScene->m_PickableObjects.clear();
            m_pScene->AddPickableObject(c.item, "Cup", "Pickable", "", true, false);
            m_pScene->RefreshWidgets();
        }
        ASSERT_EQ(m_pScene->m_PickableObjects.size(), c.kept ? 1u : 0u);
        if (c.kept)
            Click("Pickable");
        EXPECT_EQ(m_app->m_Inventory.HasItem(c.item), c.kept);
        EXPECT_EQ(m_app->m_Inventory.CountFlyInFlights(), c.flies ? 1u : 0u);
        // The widgets named are as they were, shown and topmost at their
        // places; the scene's target answers.
        EXPECT_EQ(looks("Menu_button"), menuLooks);
        EXPECT_EQ(looks("Target"), targetLooks);
        int x = 0;
        int y = 0;
        EXPECT_TRUE(CentreOf("Menu_button", x, y));
        m_pScene->AddTargetObject("Target", 5);
        m_pScene->m_Log.clear();
        Click("Target");
        EXPECT_EQ(std::count(m_pScene->m_Log.begin(), m_pScene->m_Log.end(), "TargetClicked Target"), 1);
        m_pScene->RemoveTargetObject("Target");
        g_pAnimationManager->UnloadByName("Pickable|flyout");
    }
}

} // namespace
} // namespace SceneTest
