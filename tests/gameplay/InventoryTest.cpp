// The inventory on the scene harness: the bar, its update, the flights, the
// composite items and the save element, over the demo data's inventory
// files (item template, HUD panel) and a composite "inventory_box" of three
// stages of the test's own (use, click, take).

#include <cmath>
#include <fstream>
#include <sstream>

#include "SceneHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxHelpers.h"
#include "engine/core/hxRegisterCallback.h"
#include "gameplay/Inventory.h"
#include "storage/GroupFileStore.h"
#include "support/DemoDataCache.h"

namespace SceneTest {
namespace InventoryCases {

using GameTest::WidgetBox;

// Every kind of stage in one composite: use the key on the lock (zone 1),
// lift the lid (zone 2), take the lock mechanism out (zone 3).
constexpr const char* kThreeStageBox = R"(
layout screen\Inventory_Complex\inventory_box\layout.xml zOrder=50
widget Bitmap complex_box_back 262 134 500 400 IgnoreMouseClicks=1
widget Bitmap complex_box_close 712 144 40 40 OnClickCallback=INVCOMPLEX_CLOSE
widget Bitmap complex_zone1_use_inventory_key 400 300 80 80 OnClickCallback=INVCOMPLEX_CLICK OnMouseEnterCallback=INVCOMPLEX_MENTER OnMouseLeaveCallback=INVCOMPLEX_MLEAVE
widget TextLabel complex_zone1_text_click 300 480 420 30 "Text=It is locked." Visible=0 IgnoreMouseClicks=1
widget Bitmap complex_zone1_sound_click_SE_CLICK_FAIL 0 0 1 1 Visible=0 IgnoreMouseClicks=1
widget Bitmap complex_zone2_click_lid 500 200 160 80 OnClickCallback=INVCOMPLEX_CLICK OnMouseEnterCallback=INVCOMPLEX_MENTER OnMouseLeaveCallback=INVCOMPLEX_MLEAVE
widget Bitmap complex_zone3_take_inventory_lock_mechanism 520 320 100 50 Visible=0 OnClickCallback=INVCOMPLEX_CLICK OnMouseEnterCallback=INVCOMPLEX_MENTER OnMouseLeaveCallback=INVCOMPLEX_MLEAVE
animation screen\Inventory_Complex\inventory_box\complex_open.xml 8
track complex_box_back AnimColor color 0x00FFFFFF 0xFFFFFFFF
animation screen\Inventory_Complex\inventory_box\complex_loop.xml 30
track complex_box_back AnimScale float 1.0 1.0
animation screen\Inventory_Complex\inventory_box\complex_close.xml 8
track complex_box_back AnimColor color 0xFFFFFFFF 0x00FFFFFF
animation screen\Inventory_Complex\inventory_box\complex_zone1_use.xml 10
track complex_zone1_use_inventory_key Visible int 1 0
animation screen\Inventory_Complex\inventory_box\complex_zone2_click.xml 10
track complex_zone2_click_lid Visible int 1 0
track complex_zone3_take_inventory_lock_mechanism Visible int 0 1
)";

// Twelve plain items the template holds besides the demo ones.
std::string Plain(int i)
{
    // The names run from inventory_item0 to inventory_item11. SetUp writes a widget for each of
    // them into the template, so an index of 12 or more names a widget that has no place there.
    return "inventory_item" + std::to_string(i);
}

// Fixture for the tests below. SetUp lays the data on disk, Start brings up the scene and fills
// m_pInventory, and the other helpers then drive the inventory or read its animations. A test has
// to call Start before Add or OpenFully, since both go through that pointer.
class InventoryTest : public SceneFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because m_program is written to from here on.
        SceneFixture::SetUp();
        // The labels' font comes with the program's files.
        std::vector<TestSupport::ManifestText> texts;
        // A fatal failure here leaves SetUp early, and the test body is then not run, so no test
        // works on half-laid data.
        ASSERT_TRUE(TestSupport::ReadDemoManifests({"program.txt", "inventory.txt"}, texts));
        // The box joins the list before the data is laid, so its layout and animations are written
        // in the same pass as the demo files.
        texts.push_back({"InventoryTest", kThreeStageBox});
        ASSERT_TRUE(TestSupport::LayDemoDataOf(m_program.String(), texts, false));
        // The template, widened by twelve plain items.
        std::ifstream file(m_program.String() + "/screen/inventory/layout.xml", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        // The template is read whole, changed in memory and written back over itself. This has to
        // follow the laying of the demo data, which puts the file there in the first place.
        std::string layout = text.str();
        std::string extra;
        for (int i = 0; i < 12; ++i)
            extra += "<Widget name=\"" + Plain(i) + "\" class=\"Bitmap\"><Visible value=\"0\" /></Widget>\n";
        // The new widgets go in front of the last closing tag, so they become the final children
        // of the layout. The tag has to be present: rfind would otherwise give npos, and insert
        // throws on that position.
        layout.insert(layout.rfind("</WidgetLayout>"), extra);
        m_program.Write("screen/inventory/layout.xml", layout);
    }

    // The test scene with the HUD loaded and `widgets` as its layout.
    void Start(const std::vector<WidgetBox>& widgets = {{"Obj", 500, 300, 100, 50, ""}})
    {
        StartScene(widgets, 1024, [](TestScene&) {
            (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
            // The HUD layout is loaded just before this, so the panel's widgets are there when the
            // item widgets are restored.
            GameApp::GetInventory()->RestoreItemWidgets();
        });
        // Set once the scene has started. The pointer is borrowed from the application object,
        // which owns the inventory as a member.
        m_pInventory = &m_app->m_Inventory;
    }
    // AddItem takes the shown name first and the widget name second, the reverse of this helper.
    // Without a display name the widget name serves as both.
    void Add(const std::string& name, const std::string& display = "")
    {
        m_pInventory->AddItem(display.empty() ? name : display, name, 0, true, false);
    }
    // Runs a registered callback by its name, with the given widget as sender and no mouse
    // involved. A hidden or covered widget can therefore be a sender, which several tests rely on;
    // use Click or Hover where the hit test itself matters.
    static void Run(const char* callback, hxWidget* sender)
    {
        hxWidgetEvent event;
        event.sender = sender;
        hxRegisterCallback::Run(callback, &event);
    }
    // Takes scene coordinates and turns them into client ones for the window. Turns() follows so
    // that the move has been handled before the caller looks at the result.
    void MouseAt(int x, int y)
    {
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, y));
        Turns();
    }
    // The panel fully open: hud_in has ended.
    void OpenFully()
    {
        m_pInventory->OpenInventory();
        // Forty steps let the opening animation run out, so positions read afterwards are those at
        // rest.
        Step(40);
    }
    // Tracks are keyed as "widget|property", for instance "inventory_key|Left". The result points
    // into the loaded container and is of no use once that animation is unloaded; null stands for
    // a missing animation as well as a missing track.
    static const hxAnimationTrack* Track(const char* animation, const std::string& track)
    {
        hxAnimationContainer* container = g_pAnimationManager->Find(animation);
        if (container == nullptr)
            return nullptr;
        auto it = container->tracks.find(track);
        return it != container->tracks.end() ? &it->second : nullptr;
    }
    // Gives the text of the key set at exactly this frame, with no interpolation between keys. The
    // two fallback texts make a failed comparison say what was missing, and a null track is
    // accepted. Passing a fallback to std::stof would throw, so numeric checks need a key that
    // exists.
    static std::string Key(const hxAnimationTrack* track, int frame)
    {
        if (track == nullptr)
            return "no track";
        auto it = track->keys.find(frame);
        return it != track->keys.end() ? it->second.value : "no key";
    }

    // Null until Start has run; not owned.
    TInventory* m_pInventory = nullptr;
};

// --- Bar ------------------------------------------------------------------------------

TEST_F(InventoryTest, AddingTwiceKeepsOneAndRemovingHidesTheWidgetAndClearsItsClick)
{
    Start();
    // The same widget name is added twice, and the bar must still hold a single entry: the widget
    // name is what tells items apart.
    Add("inventory_key");
    Add("inventory_key");
    EXPECT_EQ(m_pInventory->GetItems().size(), 1u);
    EXPECT_TRUE(m_pInventory->HasItem("inventory_key"));
    // HasItemLike finds the item from a part of its name, while HasItem wants the whole name. One
    // letter too few and one too many are both tried below, so a prefix match in either direction
    // would be caught.
    EXPECT_TRUE(m_pInventory->HasItemLike("key"));
    EXPECT_FALSE(m_pInventory->HasItem("inventory_ke"));
    EXPECT_FALSE(m_pInventory->HasItem("inventory_key2"));
    EXPECT_FALSE(m_pInventory->HandleMouseDown(300, 700, 0, 1));
    OpenFully();
    EXPECT_TRUE(Visible("inventory_key"));
    EXPECT_EQ(Property("inventory_key", "OnClickCallback"), "INVItemClicked");
    m_pInventory->RemoveItem("inventory_key");
    // The second removal finds nothing to remove and must leave the state of the first as it is:
    // widget hidden, click callback empty, list empty.
    m_pInventory->RemoveItem("inventory_key");
    EXPECT_FALSE(Visible("inventory_key"));
    EXPECT_EQ(Property("inventory_key", "OnClickCallback"), "");
    EXPECT_TRUE(m_pInventory->GetItems().empty());
}

// Eight slots fit in the row. With nine slots left, the furthest useful first slot is 9 - 8 = 1,
// so a row standing at 2 is pulled back by one. With eight left and the row at 1, the second case
// expects no move at all.
TEST_F(InventoryTest, RemovingPullsTheRowBackBySlotsNotItems)
{
    struct Case {
        const char* name;
        int plain;      // plain items
        bool stack;     // two coins stacked in one slot besides
        int firstSlot;
        int expected;   // first slot after removing the last plain item
    };
    const Case cases[] = {
        {"10 items at 2: 9 left", 10, false, 2, 1},
        {"9 items: 8 left, nothing moves", 9, false, 1, 1},
        // 11 items in 10 slots: after the removal 9 slots, so first slot 1
        // (counting items would give 2 and a blank slot at the right).
        {"a stack", 9, true, 2, 1},
    };
    Start();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // All cases share one inventory, so each starts from an empty bar.
        m_pInventory->ClearAll();
        for (int i = 0; i < entry.plain; ++i)
            Add(Plain(i));
        if (entry.stack) {
            Add("inventory_coin_cnt1");
            Add("inventory_coin_cnt2");
        }
        // Set after the items are in, so that the row stands at a slot the bar really has when the
        // removal comes.
        m_pInventory->SetFirstSlot(entry.firstSlot);
        // Plain(0), the first item added, is the one taken out. In the stack case this leaves 8
        // plain items and the coin pair: 10 items but 9 slots, hence 9 - 8 = 1.
        m_pInventory->RemoveItem(Plain(0));
        EXPECT_EQ(m_pInventory->GetFirstSlot(), entry.expected);
        // The spring's target has to move together with the first slot, or the row would come to
        // rest at a different slot from the one reported. The values are small whole numbers, so
        // the float comparison is exact.
        EXPECT_EQ(m_pInventory->GetSpring().target, static_cast<float>(entry.expected));
    }
}

// Eleven items make ten slots: eight plain ones, one for both coins, and one for the key. The
// scroll limit and the effect of a flight are then checked on that same row.
TEST_F(InventoryTest, StacksShareASlotUnlessFlyingInAndTheArrowsStepOneSlot)
{
    Start();
    for (int i = 0; i < 8; ++i)
        Add(Plain(i));
    Add("inventory_coin_cnt1");
    Add("inventory_coin_cnt2");
    Add("inventory_key_other");  // no "_cnt": never stacks
    std::vector<TInventory::TSlot> slots;
    m_pInventory->BuildSlots(slots);
    // Fatal on purpose, since slots[8] is read next and a shorter list would be indexed past its
    // end.
    ASSERT_EQ(slots.size(), 10u);
    // The slot is represented by the coin added first; the second one shows only in the count.
    EXPECT_EQ(slots[8].item->inventoryWidgetName, "inventory_coin_cnt1");
    EXPECT_EQ(slots[8].count, 2);

    // Nine or more slots from the first: right steps once, then stops.
    m_pInventory->ScrollRight();
    // With ten slots, 10 remain from slot 0 and 9 from slot 1, so two steps are allowed. From slot
    // 2 only 8 remain, which all fit in the row, and the third call changes nothing.
    EXPECT_EQ(m_pInventory->GetFirstSlot(), 1);
    m_pInventory->ScrollRight();
    EXPECT_EQ(m_pInventory->GetFirstSlot(), 2);
    m_pInventory->ScrollRight();
    EXPECT_EQ(m_pInventory->GetFirstSlot(), 2);
    m_pInventory->ScrollLeft();
    EXPECT_EQ(m_pInventory->GetFirstSlot(), 1);
    // No frame has been stepped since the arrow call, yet the spring's value, not just its target,
    // is already 1. An arrow moves the row at once instead of letting it glide.
    EXPECT_EQ(m_pInventory->GetSpring().value, 1.0f);

    // The second coin flying in has a slot of its own; arrows do nothing.
    m_pInventory->FlyItemIn(Find("Obj"), Find("inventory_coin_cnt2"));
    m_pInventory->BuildSlots(slots);
    EXPECT_EQ(slots.size(), 11u);
    // Read after the flight has started, because FlyItemIn can move the first slot itself. The
    // arrows must then leave that value alone in both directions.
    const int first = m_pInventory->GetFirstSlot();
    m_pInventory->ScrollLeft();
    m_pInventory->ScrollRight();
    EXPECT_EQ(m_pInventory->GetFirstSlot(), first);
}

// The same item is entered with the pointer in each half of the 1024-wide screen, so the side of
// the label can come only from the pointer, not from the item's slot.
TEST_F(InventoryTest, TooltipSidesAndWidgetsOutsideTheSlotList)
{
    Start();
    for (int i = 0; i < 4; ++i)
        Add(Plain(i), "Item " + std::to_string(i));
    OpenFully();
    hxWidget* label = Find("GAMEMENU_itemname");
    ASSERT_NE(label, nullptr);
    MouseAt(600, 700);
    Run("INVItemEnter", Find(Plain(3).c_str()));
    // At x = 600 the pointer is in the right half: the text is right-justified and the label ends
    // at the pointer, so its left edge is 600 minus its own width. Its top is level with the
    // pointer.
    EXPECT_EQ(Property("GAMEMENU_itemname", "Justification"), "1");
    EXPECT_EQ(label->GetInt("Left"), 600 - label->GetInt("Width"));
    EXPECT_EQ(label->GetInt("Top"), 700);
    EXPECT_EQ(Property("GAMEMENU_itemname", "Text"), "Item 3");
    EXPECT_TRUE(Visible(label));
    EXPECT_EQ(Kind(), 15);
    MouseAt(300, 700);
    Run("INVItemEnter", Find(Plain(3).c_str()));
    // In the left half the label starts to the right of the pointer, 50 across and 10 down: 300 +
    // 50 = 350 and 700 + 10 = 710.
    EXPECT_EQ(Property("GAMEMENU_itemname", "Justification"), "-1");
    EXPECT_EQ(label->GetInt("Left"), 350);
    EXPECT_EQ(label->GetInt("Top"), 710);
    Run("INVItemLeave", Find(Plain(3).c_str()));
    EXPECT_FALSE(Visible(label));
    EXPECT_EQ(Kind(), 1);

    // A widget the bar does not hold: no text, read from nowhere.
    Run("INVItemEnter", Find(Plain(3).c_str()));
    Run("INVItemEnter", Find("Obj"));
    EXPECT_FALSE(Visible(label));
    EXPECT_EQ(Kind(), 1);
}

// The lock comes first, because a panel that is to close later has to be unlocked. After that,
// each reason for refusing is set, tried and taken away again before the next.
TEST_F(InventoryTest, PadlocksAndTheRefusalsUnderAPageAListOrAFinalAction)
{
    Start();
    Add("inventory_key");
    OpenFully();
    // The inventory starts locked, which the closed padlock shows. Clicking that padlock releases
    // the lock, so each padlock shows the present state and leads to the other.
    EXPECT_TRUE(Visible("GAMEMENU_lock_closed"));
    EXPECT_FALSE(Visible("GAMEMENU_lock_open"));
    Run("GAMEMENU_lock_closed_CLICK", Find("GAMEMENU_lock_closed"));
    // The padlocks' visibility follows in the next frame's update, so one step has to pass before
    // it is read.
    Step(1);
    EXPECT_FALSE(m_pInventory->IsLocked());
    EXPECT_TRUE(Visible("GAMEMENU_lock_open"));

    // A final action or a list holds the panel open.
    m_app->m_InGameMenu.m_strFinalAction = "Leave";
    m_pInventory->CloseInventory();
    EXPECT_TRUE(m_pInventory->IsOpen());
    m_app->m_InGameMenu.m_strFinalAction.clear();
    m_app->m_HiddenObjectsList.AddObjectToFind("Key", 0, 1, false);
    m_pInventory->CloseInventory();
    EXPECT_TRUE(m_pInventory->IsOpen());
    m_app->m_HiddenObjectsList.ResetList();
    m_pInventory->CloseInventory();
    // This closing is the counterpart of the two refusals above: with the final action cleared and
    // the list reset, the same call goes through.
    EXPECT_FALSE(m_pInventory->IsOpen());

    // A menu page refuses the opening.
    m_app->m_InGameMenu.m_bJournalOpen = true;
    m_pInventory->OpenInventory();
    EXPECT_FALSE(m_pInventory->IsOpen());
    // The flag has to be down before the lock is clicked, as that click is expected to open the
    // panel and an open journal refuses an opening.
    m_app->m_InGameMenu.m_bJournalOpen = false;
    Run("GAMEMENU_lock_open_CLICK", Find("GAMEMENU_lock_open"));
    EXPECT_TRUE(m_pInventory->IsLocked());
    // Locking does more than set the flag: the panel was closed a moment ago, and turning the lock
    // on opens it.
    EXPECT_TRUE(m_pInventory->IsOpen());
}

// A sub-screen whose way back unloads the HUD, the clicked target with it.
class SubScene : public TestScene {
public:
    bool IsSubScreen() override { return true; }
    void GoBack() override
    {
        ++m_iBacks;
        // The HUD goes away while the click callback of one of its own widgets is still running.
        // The handler therefore must not touch the sender once GoBack has returned.
        g_pLayoutManager->UnloadLayout(TInventory::kHudLayout);
    }
    int m_iBacks = 0;
};

// The target is tried twice, without a list and then with one, so that the single counted return
// can be put down to the list.
TEST_F(InventoryTest, TheListTargetLeadsBackFromASubScreenWhileAListShows)
{
    Start();
    auto scene = std::make_unique<SubScene>();
    // A plain pointer is kept because ownership passes to the application's screen array a few
    // lines below, which leaves the unique_ptr empty.
    SubScene* sub = scene.get();
    sub->m_OnEnter = [](TestScene&) { (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false); };
    // The screen array starts at the first scene state, so the state number has to be reduced by
    // kFirstSceneState to become an index.
    m_app->m_apScreens[static_cast<size_t>(kTestState + 1 - kFirstSceneState)] = std::move(scene);
    m_app->SetState(kTestState + 1, false);
    ASSERT_EQ(m_app->GetCurrentScreen(), static_cast<TGameScreen*>(sub));
    // The fixture's scene pointer has to follow the change of state, or it would go on naming the
    // scene that was current before.
    m_pScene = sub;
    Step(1);
    Run("INVListEnter", Find("GAMEMENU_ListTarget"));
    EXPECT_EQ(Kind(), 1);
    // With nothing to find, the click must do nothing, even though the callback is run directly on
    // the target.
    Run("INVListClicked", Find("GAMEMENU_ListTarget"));
    EXPECT_EQ(sub->m_iBacks, 0);

    // The picture list is filled here, where other tests use the text list; either one puts the
    // panel into list mode.
    m_app->m_HiddenObjectsListPic.AddObjectToFind("Key", 0, 1, false);
    Step(40);
    // From here the real pointer is used instead of Run, so the target also has to be visible and
    // reachable. The forty steps before this give the panel time to settle.
    Hover("GAMEMENU_ListTarget");
    EXPECT_EQ(Kind(), 5);
    Click("GAMEMENU_ListTarget");
    EXPECT_EQ(sub->m_iBacks, 1);
    EXPECT_EQ(Find("GAMEMENU_ListTarget"), nullptr);
    // Two more frames run with the HUD unloaded. Nothing is compared afterwards; the update just
    // has to get by without the widgets it had before the click.
    Step(2);
}

// --- Update -----------------------------------------------------------------------------

TEST_F(InventoryTest, ThreeItemsSitInTheirSlotsAndTwelveScrolled)
{
    Start();
    for (int i = 0; i < 3; ++i)
        Add(Plain(i));
    OpenFully();
    EXPECT_TRUE(Visible("GAMEMENU_inventory_label"));
    EXPECT_TRUE(Visible("GAMEMENU_coulisse2"));
    EXPECT_FALSE(Visible("GAMEMENU_LArrow"));
    EXPECT_FALSE(Visible("GAMEMENU_RArrow"));
    for (int i = 0; i < 3; ++i) {
        // Slots are 75 apart from 200 on, which puts the three items at 200, 275 and 350.
        EXPECT_EQ(Find(Plain(i).c_str())->GetLeft(), 200.0f + 75.0f * static_cast<float>(i)) << i;
        EXPECT_EQ(Find(Plain(i).c_str())->GetTop(), 678.0f);
        EXPECT_TRUE(Visible(Plain(i).c_str()));
        EXPECT_TRUE(Visible(("GAMEMENU_underlay" + std::to_string(i + 1)).c_str()));
    }

    for (int i = 3; i < 12; ++i)
        Add(Plain(i));
    // Items 4 to 11 now fill positions 0 to 7: item 4 stands at 200 and item 11 at 200 + 7 * 75 =
    // 725. One step is enough for this, so setting the first slot involves no glide.
    m_pInventory->SetFirstSlot(4);
    Step(1);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(Visible(Plain(i).c_str()), i >= 4) << i;
        if (i >= 4) {
            EXPECT_EQ(Find(Plain(i).c_str())->GetLeft(), 200.0f + 75.0f * static_cast<float>(i - 4)) << i;
        }
    }
    // Slot 4 is the furthest first slot for twelve items, since 12 - 4 = 8 fit in the row. The
    // right arrow shows all the same, so a visible arrow does not mean that a step is left in its
    // direction.
    EXPECT_TRUE(Visible("GAMEMENU_LArrow"));
    EXPECT_TRUE(Visible("GAMEMENU_RArrow"));
}

TEST_F(InventoryTest, AListTurnsThePanelIntoListModeAndTheUnderlaysFollowFlights)
{
    Start();
    Add(Plain(0));
    Add(Plain(1));
    OpenFully();
    m_app->m_HiddenObjectsList.AddObjectToFind("Key", 0, 1, false);
    // Filling the list changes nothing on screen by itself; the next update swaps the items and
    // the padlock for the list target and its label. Resetting the list is likewise followed by a
    // step.
    Step(1);
    EXPECT_FALSE(Visible(Plain(0).c_str()));
    EXPECT_TRUE(Visible("GAMEMENU_ListTarget"));
    EXPECT_FALSE(Visible("GAMEMENU_lock_closed"));
    EXPECT_TRUE(Visible("GAMEMENU_list_label"));
    m_app->m_HiddenObjectsList.ResetList();
    Step(1);
    EXPECT_TRUE(Visible(Plain(0).c_str()));
    EXPECT_FALSE(Visible("GAMEMENU_ListTarget"));

    // Carried: no underlay; returning: no underlay either.
    m_app->m_Cursor.AttachItem(Find(Plain(1).c_str()), 1, true);
    Step(1);
    EXPECT_TRUE(Visible("GAMEMENU_underlay1"));
    EXPECT_FALSE(Visible("GAMEMENU_underlay2"));
    // The pointer lets go before the return begins, so the underlay missing after the next step is
    // due to the flight and not to the item still being carried.
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    m_pInventory->ReturnItemFromCursor(Find(Plain(1).c_str()));
    Step(1);
    EXPECT_FALSE(Visible("GAMEMENU_underlay2"));
}

// Each case sets a single condition that may hold the panel open, with the idle case as the
// control. The closing is bracketed rather than timed: still open after 90 steps, closed after 120
// if nothing holds it.
TEST_F(InventoryTest, ThePanelClosesASecondAfterTheLastActivityUnlessHeld)
{
    struct Case {
        const char* name;
        bool locked;
        int mouseY;
        bool carry;
        bool flight;
        bool closes;
    };
    const Case cases[] = {
        {"idle", false, 300, false, false, true},
        {"locked", true, 300, false, false, false},
        {"mouse low", false, 650, false, false, false},
        {"carrying", false, 300, true, false, false},
        {"a flight", false, 300, false, true, false},
    };
    Start();
    Add(Plain(0));
    Add(Plain(1));
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_pInventory->m_bInvLocked = entry.locked;
        MouseAt(400, 300);
        OpenFully();
        MouseAt(400, entry.mouseY);
        if (entry.carry)
            m_app->m_Cursor.AttachItem(Find(Plain(0).c_str()), 1, true);
        if (entry.flight)
            m_pInventory->ReturnItemFromCursor(Find(Plain(1).c_str()));
        // This call starts the waiting time anew. OpenFully has already used 40 steps, so without
        // a restart the check after 90 more would come at step 130, past the point where the idle
        // panel is expected to be closed.
        m_pInventory->OpenInventory();
        Step(90);
        EXPECT_TRUE(m_pInventory->IsOpen());
        Step(30);
        EXPECT_EQ(m_pInventory->IsOpen(), !entry.closes);
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        // The return flight is removed by its animation name, the item's name with "|flyout"
        // added. Left running, it would hold the panel open into the next case.
        g_pAnimationManager->UnloadByName((Plain(1) + "|flyout").c_str());
        MouseAt(400, 300);
        m_pInventory->m_bInvLocked = false;
        // All holds are off by now, and 150 steps are more than the idle panel needs. Each case
        // thus starts from a closed panel, which the fatal check below makes sure of.
        Step(150);
        ASSERT_FALSE(m_pInventory->IsOpen());
    }
}

TEST_F(InventoryTest, TheThreeHudFades)
{
    Start();
    Add(Plain(0));
    OpenFully();
    // The colour is kept as hexadecimal text with the alpha in its top eight bits, so shifting by
    // 24 leaves an alpha from 0 to 255.
    auto alpha = [&] {
        const std::string color = Property("GAMEMENU_coulisse2", "AnimColor");
        return std::stoul(color, nullptr, 16) >> 24;
    };
    m_pInventory->HideHud();
    // Half-way through the fade: ten steps bring the alpha from 255 to about 127, and by step 21
    // it has reached zero. The HUD already counts as hidden at this point, before the fade is
    // over.
    Step(10);
    EXPECT_NEAR(static_cast<double>(alpha()), 127.0, 3.0);
    EXPECT_TRUE(m_pInventory->IsHudHidden());
    Step(11);
    EXPECT_EQ(alpha(), 0u);
    // Once faded out, the panel is also moved 2000 down, far below the 768 rows of the screen.
    EXPECT_EQ(Find("GAMEMENU_coulisse2")->GetInt("OffsetTop"), 2000);
    EXPECT_FALSE(Visible(Plain(0).c_str()));

    m_pInventory->ShowHudAtOnce();
    // The position and the hidden flag are restored without a step; the alpha is not. It comes
    // back slowly, half-way after 40 steps and full after 85, against about 20 steps for the fade
    // out.
    EXPECT_EQ(Find("GAMEMENU_coulisse2")->GetInt("OffsetTop"), 0);
    EXPECT_FALSE(m_pInventory->IsHudHidden());
    Step(40);
    EXPECT_NEAR(static_cast<double>(alpha()), 127.0, 4.0);
    Step(45);
    EXPECT_EQ(alpha(), 255u);

    m_pInventory->HideHudAtOnce();
    // No step has passed since the call, so alpha and offset must both have been set directly,
    // with no fade.
    EXPECT_EQ(alpha(), 0u);
    EXPECT_EQ(Find("GAMEMENU_coulisse2")->GetInt("OffsetTop"), 2000);
    EXPECT_TRUE(m_pInventory->IsHudHidden());
}

// --- Flights ------------------------------------------------------------------------------

TEST_F(InventoryTest, FlyInKeysOfAHundredByFifty)
{
    Start();
    Add("inventory_key");
    m_pInventory->FlyItemIn(Find("Obj"), Find("inventory_key"));
    // The object in the scene disappears as the flight begins, and from then on the item's own
    // widget plays its part. That is why the tracks bear the item's name while the animation bears
    // the object's.
    EXPECT_FALSE(Visible("Obj"));
    EXPECT_TRUE(m_pInventory->IsItemFlying(Find("inventory_key")));
    // d = |(244 - 50 - 500, 720 - 25 - 300)| = 499.7: N = trunc(333.1 / 30 + 8) = 19.
    const int n = 19;
    const char* animation = "Obj|flyout";
    EXPECT_EQ(Key(Track(animation, "inventory_key|Left"), 0), "500");
    // By frame 8 the picture has swollen by 1.3 about its centre: the width goes from 100 to 130,
    // and half of the extra 30 moves the left edge from 500 to 485.
    EXPECT_EQ(Key(Track(animation, "inventory_key|Left"), 8), "485");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Width"), 8), "130");
    // At frame N the picture fits the slot with its sides still 2 to 1, at 89.6 by 44.8. It is
    // centred on (244, 720): 199.2 + 44.8 = 244 and 697.6 + 22.4 = 720.
    EXPECT_EQ(Key(Track(animation, "inventory_key|Left"), n), "199.2");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Top"), n), "697.6");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Width"), n), "89.6");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Height"), n), "44.8");
    // One frame later the widget takes the slot's own box, 84 high. Its centre stays at 678 + 42 =
    // 720, so the change of box does not shift the picture.
    EXPECT_EQ(Key(Track(animation, "inventory_key|Left"), n + 1), "200");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Top"), n + 1), "678");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Height"), n + 1), "84");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Scale"), n + 1), "0.8");
    // After landing, the scale dips by a further factor of 0.8, to 0.64, and is back at its
    // resting value seven frames later. The animation thus runs on to frame N + 15, well past the
    // arrival.
    EXPECT_EQ(Key(Track(animation, "inventory_key|Scale"), n + 8), "0.64");
    EXPECT_EQ(Key(Track(animation, "inventory_key|Scale"), n + 15), "0.8");
    EXPECT_EQ(Track(animation, "inventory_key|Scale")->propertyType, 3);

    // The arc bends upwards: at frame 13 the centre lies above the chord.
    const float p = 5.0f / static_cast<float>(n - 8);
    // The way from frame 8 to N is eased by a square. At frame 13, p = 5 / 11 = 0.455 and t =
    // 0.207, so the straight line would have the centre at about 325 + 0.207 * 395 = 406.6.
    const float t = p * p;
    const float chordY = 325.0f + t * (720.0f - 325.0f);
    // The height shrinks evenly from 50 to 44.8 over the N frames: 50 - 3.56 = 46.4 at frame 13,
    // cut to 46. Half of it is added to the top edge to get the centre that is compared.
    const int hk = static_cast<int>(13.0f * (44.8f - 50.0f) / n + 50.0f);
    const float top = std::stof(Key(Track(animation, "inventory_key|Top"), 13));
    EXPECT_LT(top + static_cast<float>(hk / 2), chordY);

    // The flight ends: the picture sits in slot 0 and the flight is gone.
    Step(150);
    EXPECT_FALSE(m_pInventory->IsItemFlying(Find("inventory_key")));
    EXPECT_EQ(Find("inventory_key")->GetLeft(), 200.0f);
    EXPECT_EQ(Find("inventory_key")->GetTop(), 678.0f);
}

// A turned object flies in keeping its turn through the swell, and lands
// upright whatever the length of its flight: every turn key lies inside the
// flight, and a flight shorter than the swell keys no turn after landing.
TEST_F(InventoryTest, ATurnedObjectKeepsItsTurnOnlyWithinItsFlightAndLandsUpright)
{
    struct Case {
        const char* object;
        int frames;  // N
    } const cases[] = {
        // Into slot 0, d = 499.7: N = 19, shorter than the swell's 26 frames.
        {"Obj", 19},
        // Into slot 1, d = |(319 - 50 - 1000, 695)| = 1008.6: N = trunc(672.4 / 30 + 8) = 30.
        {"Far", 30},
    };
    Start({{"Obj", 500, 300, 100, 50, ""}, {"Far", 1000, 0, 100, 50, ""}});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.object);
        // The order of the cases matters: each adds one more item to the same bar, so the first
        // flight goes to slot 0 and the second to slot 1. The distances worked out in the table
        // depend on that.
        const std::string item = Plain(static_cast<int>(i));
        Add(item);
        hxWidget* object = Find(c.object);
        // The turn has to be on the object before the flight is built, since the keys are made
        // from it at that moment.
        object->SetProperty("Rotate", "-8", 0);
        m_pInventory->FlyItemIn(object, Find(item.c_str()));
        const hxAnimationTrack* turn = Track((std::string(c.object) + "|flyout").c_str(), item + "|Rotate");
        ASSERT_NE(turn, nullptr);
        // The turn brought into (-180, 180] keeps a rounding of its own.
        EXPECT_NEAR(std::stof(Key(turn, 0)), -8.0f, 1e-3f);
        // The flight of 30 frames has room for a key at the swell's end, frame 26, and holds the
        // turn until there. The one of 19 is over before that, and a key at 26 would tilt the
        // picture again after it had landed.
        if (c.frames > 26) {
            EXPECT_NEAR(std::stof(Key(turn, 26)), -8.0f, 1e-3f);
        } else {
            EXPECT_EQ(Key(turn, 26), "no key");
        }
        EXPECT_EQ(Key(turn, c.frames), "0");
        EXPECT_EQ(Key(turn, c.frames + 1), "0");
        // Keys are ordered by frame, so the last one tells where the track ends: frame 20 for the
        // short flight and 31 for the long one.
        EXPECT_EQ(turn->keys.rbegin()->first, c.frames + 1);
        // Long enough for the longer flight as well; what is read next is the widget at rest, not
        // a key.
        Step(250);
        EXPECT_FALSE(m_pInventory->IsItemFlying(Find(item.c_str())));
        EXPECT_EQ(Find(item.c_str())->GetFloat("Rotate"), 0.0f);
    }
}

TEST_F(InventoryTest, LandingOnAStackAndAtNineSlots)
{
    Start();
    Add("inventory_coin_cnt1");
    Add(Plain(0));
    Add("inventory_coin_cnt2");
    // The second coin joins the coin slot (index 0).
    m_pInventory->FlyItemIn(Find("Obj"), Find("inventory_coin_cnt2"));
    // N is 19 for this object and slot 0, so frame 20 holds the resting place. It is the coin
    // slot's 200, although a coin in flight is listed as a slot of its own until it lands.
    EXPECT_EQ(Key(Track("Obj|flyout", "inventory_coin_cnt2|Left"), 20), "200");
    // The second flight starts from the same object and so has the same animation name. The first
    // is removed to keep its keys from being read in place of the new ones.
    g_pAnimationManager->UnloadByName("Obj|flyout");

    // Nine slots: the new one lands in position 7 and the row glides on.
    m_pInventory->ClearAll();
    for (int i = 0; i < 9; ++i)
        Add(Plain(i));
    // The first flight hid the object, so it has to be shown again before it can be the start of
    // another.
    Find("Obj")->SetProperty("Visible", "1", 0);
    m_pInventory->FlyItemIn(Find("Obj"), Find(Plain(8).c_str()));
    // Nine slots need a first slot of 9 - 8 = 1. The new item, at index 8, then belongs in
    // position 7.
    EXPECT_EQ(m_pInventory->GetFirstSlot(), 1);
    EXPECT_EQ(m_pInventory->GetSpring().target, 1.0f);
    const hxAnimationTrack* left = Track("Obj|flyout", Plain(8) + "|Left");
    ASSERT_NE(left, nullptr);
    // The last key is taken instead of a fixed frame, as N differs with the distance. Position 7
    // lies at 200 + 7 * 75 = 725, so the flight aims at where the slot will be once the row has
    // come to rest.
    EXPECT_EQ(std::prev(left->keys.end())->second.value, "725");
}

// The direction of a path is found by dividing by its length, and fitting a picture by dividing by
// its sides. All of these are made zero here, one after another, and the keys must still be finite
// numbers.
TEST_F(InventoryTest, PathsOfLengthZeroAndSidesOfZeroStayFinite)
{
    Start({{"Obj", 500, 300, 0, 50, ""}, {"Flat", 500, 300, 100, 0, ""}});
    Add("inventory_key");
    Add(Plain(0));
    // A returning item already at its slot: no direction, no bend.
    hxWidget* key = Find("inventory_key");
    key->SetProperty("Left", "200", 0);
    key->SetProperty("Top", "678", 0);
    key->SetProperty("Width", "0", 0);
    key->SetProperty("Height", "0", 0);
    m_pInventory->ReturnItemFromCursor(key);
    // A missing track counts as a failure, so the check cannot pass for want of keys. std::stof
    // reads "nan" and "inf" without complaint, which is why each value is also put through
    // isfinite.
    auto finite = [](const hxAnimationTrack* track) {
        if (track == nullptr)
            return false;
        for (const auto& [frame, entry] : track->keys)
            if (!std::isfinite(std::stof(entry.value)))
                return false;
        return true;
    };
    EXPECT_TRUE(finite(Track("inventory_key|flyout", "inventory_key|Left")));
    EXPECT_TRUE(finite(Track("inventory_key|flyout", "inventory_key|Top")));
    EXPECT_EQ(Key(Track("inventory_key|flyout", "inventory_key|Left"), 0), "200");
    Step(2);
    // A path with no length must not drift: two steps into the flight the item is still where it
    // began.
    EXPECT_EQ(key->GetLeft(), 200.0f);

    // Objects of width 0 or height 0 fly to the slot box.
    for (const char* object : {"Obj", "Flat"}) {
        SCOPED_TRACE(object);
        m_pInventory->FlyItemIn(Find(object), Find(Plain(0).c_str()));
        const std::string animation = std::string(object) + "|flyout";
        for (const char* property : {"Left", "Top", "Width", "Height"})
            EXPECT_TRUE(finite(Track(animation.c_str(), Plain(0) + "|" + property))) << property;
        const hxAnimationTrack* width = Track(animation.c_str(), Plain(0) + "|Width");
        ASSERT_NE(width, nullptr);
        // The target is slot 1, as inventory_key holds slot 0. From "Obj" the distance is 434.5,
        // so N = 17 and frame 18 comes just after arrival; from "Flat" it is 479.3, so N = 18.
        // Both show the slot's full box of 89.6 by 84, because a side of zero leaves no proportion
        // to keep.
        EXPECT_EQ(Key(width, 18), "89.6");
        EXPECT_EQ(Key(Track(animation.c_str(), Plain(0) + "|Height"), 18), "84");
    }
}

// --- Composite items --------------------------------------------------------------------

TEST_F(InventoryTest, StagesAreReadFromTheCloseUpsWidgetNames)
{
    struct Case {
        const char* name;
        std::vector<std::string> widgets;
        // One entry for each stage, in order of the zones: the item a "use" stage asks for, or an
        // empty string where a click or a take does the work.
        std::vector<std::string> items;
        // The widgets that are to be clicked. This can be shorter than the list of items: a zone
        // known only by its text still makes a stage, but has no widget to click.
        std::vector<std::string> zones;
    };
    const Case cases[] = {
        {"use then take",
         {"complex_zone1_use_inventory_key", "complex_zone2_take_inventory_result"},
         {"inventory_key", ""},
         {"complex_zone1_use_inventory_key", "complex_zone2_take_inventory_result"}},
        {"click only", {"complex_zone1_click_lid"}, {""}, {"complex_zone1_click_lid"}},
        {"shadow", {"complex_zone1_use_inventory_key", "complex_zone1_use_inventory_key_sh"}, {"inventory_key"},
         {"complex_zone1_use_inventory_key"}},
        {"click sound carrier", {"complex_zone1_click_lid", "complex_zone1_sound_click_SE_X"}, {""},
         {"complex_zone1_click_lid"}},
        {"use sound carrier", {"complex_zone1_use_inventory_key", "complex_zone1_sound_use_SE_Y"},
         {"inventory_key"}, {"complex_zone1_use_inventory_key"}},
        {"zone 10 is not zone 1", {"complex_zone1_click_a", "complex_zone10_click_b"}, {""}, {"complex_zone1_click_a"}},
        {"a gap ends the scan", {"complex_zone1_click_a", "complex_zone3_click_c"}, {""}, {"complex_zone1_click_a"}},
        {"a text only", {"complex_zone1_text_click"}, {""}, {}},
    };
    Start();
    int folder = 0;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::vector<WidgetBox> boxes;
        for (const std::string& name : entry.widgets)
            boxes.push_back({name, 0, 0, 10, 10, ""});
        // Each case gets a folder of its own, scan0 onwards, so no case can meet a layout read for
        // an earlier one.
        const std::string name = "scan" + std::to_string(folder++);
        m_program.Write("screen/Inventory_Complex/" + name + "/layout.xml", GameTest::LayoutOf(boxes));
        // The layout is written after the program has started, so the file store has to be told of
        // it before the composite looks for it.
        Glim::GroupFileStore::RegisterFile("screen\\Inventory_Complex\\" + name + "\\layout.xml");
        t_invcomplex_data complex(name, "Result");
        EXPECT_EQ(complex.GetStageItems(), entry.items);
        EXPECT_EQ(complex.GetZoneWidgets(), entry.zones);
        EXPECT_EQ(complex.GetStageCount(), static_cast<int>(entry.items.size()));
        // A stage with no zone widget has nothing to point at.
        EXPECT_EQ(complex.HintCurrentStage(), !entry.zones.empty() && entry.items[0].empty() &&
                                                  Find(entry.zones[0].c_str()) != nullptr);
    }
}

// One composite is taken through its three stages in order, with the wrong moves tried at the
// first. Most steps use Run, so what counts is the state of the box and not what the pointer could
// reach.
TEST_F(InventoryTest, TheBoxIsWorkedStageByStageAndYieldsTheMechanism)
{
    Start();
    t_invcomplex_data* box = m_pInventory->AddComplexItem("inventory_box", "Lock Mechanism");
    EXPECT_EQ(box->GetStageCount(), 3);
    Add("inventory_box", "Box");
    // The first stage wants the key, which is not in the bar yet. Adding it is all that makes the
    // box ready, and from then on the key is no longer free, as an unfinished stage needs it.
    EXPECT_FALSE(box->IsCurrentStageReady());
    EXPECT_EQ(m_pInventory->FindReadyComplexItem(), "");
    Add("inventory_key", "Key");
    EXPECT_TRUE(box->IsReady());
    EXPECT_EQ(m_pInventory->FindReadyComplexItem(), "inventory_box");
    EXPECT_FALSE(m_pInventory->IsItemFreeOfComplexUse("inventory_key"));
    OpenFully();
    // A ready composite shows it in the bar by a change of picture, to the one ending in "_glow".
    EXPECT_EQ(Property("inventory_box", "Image"), "screen\\inventory\\inventory_box_glow");

    // A click on the bar picture opens the close-up, not the pointer.
    Run("INVItemClicked", Find("inventory_box"));
    EXPECT_EQ(m_pInventory->GetOpenComplexItem(), box);
    EXPECT_EQ(Carried(), "");
    ASSERT_NE(Find("complex_zone1_use_inventory_key"), nullptr);
    EXPECT_EQ(Property("complex_zone1_use_inventory_key", "Layer"), "6");

    // Pointer kinds over the zones.
    Run("INVCOMPLEX_MENTER", Find("complex_zone1_use_inventory_key"));
    EXPECT_EQ(Kind(), 2);
    // Zone 3 is still hidden and two stages away, yet entering it gives the pointer of a take. The
    // kind follows from the zone's name, not from the current stage.
    Run("INVCOMPLEX_MENTER", Find("complex_zone3_take_inventory_lock_mechanism"));
    EXPECT_EQ(Kind(), 15);
    Run("INVCOMPLEX_MENTER", Find("complex_box_back"));
    EXPECT_EQ(Kind(), 1);

    // Wrong zone, nothing carried, wrong item: no stage.
    Run("INVCOMPLEX_CLICK", Find("complex_zone2_click_lid"));
    EXPECT_EQ(box->m_iCurStage, 0);
    Run("INVCOMPLEX_CLICK", Find("complex_zone1_use_inventory_key"));
    EXPECT_EQ(box->m_iCurStage, 0);
    // The sound's name is read from the name of a widget: what follows
    // "complex_zone1_sound_click_" is played when a click on the zone fails.
    EXPECT_EQ(m_pSounds->Played().back(), "SE_CLICK_FAIL");
    m_app->m_Cursor.AttachItem(Find("inventory_box"), 1, true);
    Run("INVCOMPLEX_CLICK", Find("complex_zone1_use_inventory_key"));
    EXPECT_EQ(box->m_iCurStage, 0);
    // The box itself is carried here as the wrong item. A refused item must stay in the bar; just
    // the one the stage asks for is used up.
    EXPECT_TRUE(m_pInventory->HasItem("inventory_box"));

    // The key: consumed at once, the stage at the animation's end; a click
    // meanwhile still gives the zone's feedback.
    m_app->m_Cursor.AttachItem(Find("inventory_key"), 1, true);
    Run("INVCOMPLEX_CLICK", Find("complex_zone1_use_inventory_key"));
    EXPECT_FALSE(m_pInventory->HasItem("inventory_key"));
    // The key is gone while the stage still reads 0, so between the click and the end of the
    // animation the two disagree. Anything that asks about progress in that time has to allow for
    // the use already made.
    EXPECT_EQ(box->m_iCurStage, 0);
    // Its stage counts as done for the tools kept between uses.
    EXPECT_TRUE(m_pInventory->IsItemFreeOfComplexUse("inventory_key"));
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    // The record is emptied so that the comparison below sees the sounds of this one click and no
    // others.
    m_pSounds->m_Calls.clear();
    Run("INVCOMPLEX_CLICK", Find("complex_zone1_use_inventory_key"));
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_CLICK_FAIL"});
    Step(60);
    EXPECT_EQ(box->m_iCurStage, 1);

    // The lid, at once; then the take.
    Run("INVCOMPLEX_CLICK", Find("complex_zone2_click_lid"));
    // Unlike a use, a click stage moves on without waiting for its animation.
    EXPECT_EQ(box->m_iCurStage, 2);
    // The lid's animation ends with zone 3 made visible, so it is given time to finish before the
    // take.
    Step(40);
    Run("INVCOMPLEX_CLICK", Find("complex_zone3_take_inventory_lock_mechanism"));
    // The stage now equals the number of stages, which marks the box as finished. It leaves the
    // bar, and the item named in the take zone comes in.
    EXPECT_EQ(box->m_iCurStage, 3);
    EXPECT_FALSE(m_pInventory->HasItem("inventory_box"));
    ASSERT_TRUE(m_pInventory->HasItem("inventory_lock_mechanism"));
    // The shown name is the one handed to AddComplexItem with the box; the widget name comes from
    // the zone, after "complex_zone3_take_".
    EXPECT_EQ(m_pInventory->GetItems().back().displayName, "Lock Mechanism");
    EXPECT_TRUE(m_pInventory->IsItemFlying(Find("inventory_lock_mechanism")));
    // The close-up stays while "complex_close.xml" plays.
    EXPECT_NE(Find("complex_box_back"), nullptr);
    Step(150);
    EXPECT_EQ(Find("complex_box_back"), nullptr);
    EXPECT_FALSE(box->IsReady());
    EXPECT_FALSE(m_pInventory->HintOpenComplexItem());
    EXPECT_EQ(m_pInventory->GetOpenComplexItem(), nullptr);
    Run("INVItemEnter", Find("inventory_lock_mechanism"));
    EXPECT_EQ(Property("GAMEMENU_itemname", "Text"), "Lock Mechanism");
}

// The key is used and its animation is then cut short in three ways. In each, the stage must end
// at 1: not lost, as the key is already gone, and not counted twice.
TEST_F(InventoryTest, AUseInterruptedCountsAsDoneAndReopeningShowsTheDoneStages)
{
    struct Case {
        const char* name;
        std::function<void(TInventory&, GameApp&)> interrupt;
    };
    const Case cases[] = {
        {"close button",
         [](TInventory&, GameApp&) { Run("INVCOMPLEX_CLOSE", g_pLayoutManager->FindWidget("complex_box_close")); }},
        {"a change of state", [](TInventory&, GameApp& app) { app.SetState(kTestState, false); }},
        {"saved meanwhile", [](TInventory& inventory, GameApp&) {
             // Saving falls in the middle of the animation, so what is written has to be the stage
             // as it will be, not the 0 that the box still shows.
             inventory.Save();
             inventory.Load();
         }},
    };
    // The hint launches from the game menu's button.
    Start({{"Obj", 500, 300, 100, 50, ""}, {"GAMEMENU_R_HINTSKIP_button", 940, 680, 80, 80, ""}});
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The composites are dropped along with the items, so every case begins with a new box at
        // stage 0.
        m_pInventory->ClearComplexItems();
        m_pInventory->ClearAll();
        t_invcomplex_data* box = m_pInventory->AddComplexItem("inventory_box", "Lock Mechanism");
        Add("inventory_box");
        Add("inventory_key");
        ASSERT_TRUE(m_pInventory->OpenComplexItem("inventory_box"));
        m_app->m_Cursor.AttachItem(Find("inventory_key"), 1, true);
        Run("INVCOMPLEX_CLICK", Find("complex_zone1_use_inventory_key"));
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        // SavedStage already counts the use under way, which is what keeps the loaded game from
        // asking again for a key that is no longer there.
        EXPECT_EQ(box->SavedStage(), 1);
        entry.interrupt(*m_pInventory, *m_app);
        // Looked up anew instead of reusing the old pointer, so that the checks are made on the
        // box the inventory holds after the interruption.
        box = m_pInventory->FindComplexItem("inventory_box");
        ASSERT_NE(box, nullptr);
        // Ends the close-up in the cases that have not closed it themselves; after the close
        // button it finds nothing open.
        m_pInventory->CloseComplexItem();
        EXPECT_EQ(box->m_iCurStage, 1);
        EXPECT_TRUE(box->IsCurrentStageReady());
        Step(60);
        // Checked again after more steps than the animation lasts: a leftover ending must not push
        // the stage on to 2.
        EXPECT_EQ(box->m_iCurStage, 1);
    }

    // Reopened at stage 2: the key used and the lid open.
    t_invcomplex_data* box = m_pInventory->FindComplexItem("inventory_box");
    // The stage is set while the close-up is shut, so the opening has to bring the picture up to
    // date by itself. The widgets then stand as the first two stages' animations leave them: key
    // zone and lid hidden, the mechanism visible.
    box->SetStage(2);
    ASSERT_TRUE(m_pInventory->OpenComplexItem("inventory_box"));
    Step(1);
    EXPECT_FALSE(Visible("complex_zone1_use_inventory_key"));
    EXPECT_FALSE(Visible("complex_zone2_click_lid"));
    EXPECT_TRUE(Visible("complex_zone3_take_inventory_lock_mechanism"));
    // Refused because this close-up is open already; the next call is refused because there is no
    // composite of that name.
    EXPECT_FALSE(m_pInventory->OpenComplexItem("inventory_box"));
    EXPECT_FALSE(m_pInventory->OpenComplexItem("inventory_none"));
    EXPECT_TRUE(m_pInventory->HintOpenComplexItem());
    hxWidget* zone = Find("complex_zone3_take_inventory_lock_mechanism");
    ASSERT_NE(zone, nullptr);
    // The hint aims at the middle of the zone, cut to a whole number: a zone at 520 that is 100
    // wide gives 520 + 50 = 570.
    EXPECT_EQ(m_app->m_HintManager.m_HintTarget[0], static_cast<float>(static_cast<int>(zone->GetLeft() + static_cast<float>(zone->GetWidth() / 2))));
    EXPECT_GT(m_app->m_HintManager.m_fHintStartTime, 0.0);
}

// --- Save element -----------------------------------------------------------------------

TEST_F(InventoryTest, SavesItemsLockAndStages)
{
    // Composites without close-up folders.
    m_bMissExpected = true;
    Start();
    for (int i = 0; i < 9; ++i)
        m_pInventory->AddComplexItem("inventory_none" + std::to_string(i), "");
    // A single stage other than zero, in the middle of the list, shows whether each stage is
    // written under its own index.
    m_pInventory->GetComplexItems()[2]->m_iCurStage = 2;
    Add("inventory_key", "Key");
    Add(Plain(0), "Plain");
    m_pInventory->m_bInvLocked = false;
    m_pInventory->Save();
    // Saving twice must replace the element, not add another beside it. The check for a next
    // sibling below would find a second one.
    m_pInventory->Save();
    TiXmlElement* root = GameApp::GetSaveRoot();
    const TiXmlElement* element = root->FirstChildElement("Inventory");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->NextSiblingElement("Inventory"), nullptr);
    EXPECT_STREQ(element->Attribute("version"), "1");
    EXPECT_STREQ(element->Attribute("m_bInvLocked"), "0");
    int objects = 0;
    for (const TiXmlElement* object = element->FirstChildElement("Object"); object != nullptr;
         object = object->NextSiblingElement("Object"))
        ++objects;
    EXPECT_EQ(objects, 2);
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(element->Attribute(("mInvComplexList" + std::to_string(i) + "_m_iCurStage").c_str()),
                     i == 2 ? "2" : "0");

    // The bar is emptied first, so the two items found after loading can have come only from the
    // saved element. Their order is kept as well.
    m_pInventory->ClearAll();
    m_pInventory->Load();
    ASSERT_EQ(m_pInventory->GetItems().size(), 2u);
    EXPECT_EQ(m_pInventory->GetItems()[0].displayName, "Key");
    EXPECT_EQ(m_pInventory->GetItems()[1].inventoryWidgetName, Plain(0));
}

// Odd elements are put into the save root one at a time and loaded over a known state: box at
// stage 1, one plain item, lock as given. Each expected value is then either read from the
// element, brought into range, or left from before.
TEST_F(InventoryTest, AHostileSaveElementIsReadSafely)
{
    struct Case {
        const char* name;
        const char* element;  // "" for none
        // Where the element carries a lock, this is mostly the opposite value, so that the result
        // shows the attribute was read; where it carries none, the earlier lock must survive.
        bool lockedBefore;
        std::vector<std::string> items;
        // Starts at 1 in every case. A saved -5 is raised to 0, 2147483647 is lowered to 3, the
        // box's number of stages, and with no stage attribute the 1 stays.
        int stage;            // of the box afterwards
        bool locked;
    };
    const Case cases[] = {
        {"repeated names", "<Inventory m_bInvLocked='1'><Object inventoryWidgetName='inventory_key'/>"
                           "<Object inventoryWidgetName='inventory_key'/></Inventory>",
         false, {"inventory_key"}, 1, true},
        {"no name, Screen, a HUD widget",
         "<Inventory m_bInvLocked='0'><Object displayName='x'/><Object inventoryWidgetName=''/>"
         "<Object inventoryWidgetName='Screen'/><Object inventoryWidgetName='GAMEMENU_LArrow'/>"
         "<Object inventoryWidgetName='inventory_box'/></Inventory>",
         true, {"inventory_box"}, 1, false},
        {"negative stage", "<Inventory mInvComplexList0_m_iCurStage='-5'/>", false, {}, 0, false},
        {"huge stage", "<Inventory mInvComplexList0_m_iCurStage='2147483647'/>", false, {}, 3, false},
        {"no lock keeps the lock", "<Inventory/>", true, {}, 1, true},
        {"no element", "", true, {}, 1, true},
    };
    Start();
    t_invcomplex_data* box = m_pInventory->AddComplexItem("inventory_box", "Lock Mechanism");
    // The widths are noted before anything is loaded, to tell later whether the bar has taken hold
    // of either widget.
    const int screenWidth = Find("Screen")->GetWidth();
    const int arrowWidth = Find("GAMEMENU_LArrow")->GetWidth();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        box->SetStage(1);
        m_pInventory->ClearAll();
        // This item is in none of the expected lists. Loading must clear it out, even when there
        // is no saved element at all.
        Add(Plain(0));
        m_pInventory->m_bInvLocked = entry.lockedBefore;
        TiXmlElement* root = GameApp::GetSaveRoot();
        // The save root outlives a single case, so the previous element is taken out before the
        // next goes in.
        hxXmlRemoveChild(root, "Inventory");
        if (*entry.element != '\0') {
            TiXmlDocument document;
            document.Parse(entry.element);
            // InsertEndChild puts a copy of the element into the tree, so the local document may
            // go at the end of this block.
            root->InsertEndChild(*document.RootElement());
        }
        m_pInventory->Load();
        std::vector<std::string> names;
        for (const t_inventory_item& item : m_pInventory->GetItems())
            names.push_back(item.inventoryWidgetName);
        // "Screen" and the arrow are real widgets, so existing is not enough to be accepted as an
        // item: the name has to be one the item template holds. A repeated name gives a single
        // item.
        EXPECT_EQ(names, entry.items);
        EXPECT_EQ(box->m_iCurStage, entry.stage);
        EXPECT_EQ(m_pInventory->IsLocked(), entry.locked);
        if (entry.locked) {
            EXPECT_TRUE(m_pInventory->IsOpen());
        }
        // Nothing outside the template was taken into the bar.
        Step(1);
        ASSERT_NE(Find("Screen"), nullptr);
        EXPECT_EQ(Find("Screen")->GetWidth(), screenWidth);
        EXPECT_EQ(Find("GAMEMENU_LArrow")->GetWidth(), arrowWidth);
    }
}

} // namespace
} // namespace SceneTest
