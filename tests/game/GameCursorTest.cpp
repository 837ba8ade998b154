// The game cursor on the demo data's pointer layout, on the test window
// system (which records the system cursor).

#include <cmath>
#include <set>

#include "GameTestSupport.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/core/hxHelpers.h"
#include "game/GameCursor.h"
#include "platform/system/Random.h"

namespace GameTest {
namespace GameCursorCases {

// Gives the tests an application in a scene with three loose items and the pointer at (400, 300).
// The expected positions below are worked out from these numbers.
class GameCursorTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        WriteShellData(m_program);
        // The bar's item template: its one item is made in the bar when held.
        m_program.Write("screen/inventory/layout.xml", LayoutOf({{"inventory_key", 0, 0, 90, 84, ""}}));
        StartAppAs("Bob");
        // Clock time 0.0 would read as "no penalty".
        AdvanceSeconds(1.0);
        m_app->SetState(STATE_SCREEN_02, true);
        // The items differ in size on purpose of the flight sums: a small one, one over twice as
        // wide and high, and one with no size at all.
        LoadLayoutFile("screen/test/items.xml", {{"ITEM_key", 300, 200, 60, 40, ""},
                                                 {"ITEM_big", 500, 400, 200, 100, ""},
                                                 {"ITEM_flat", 80, 90, 0, 0, ""}});
        SetMouse(400, 300);
    }
    // The cursor belongs to the application, so frames and mouse hooks act on the same object that
    // the tests call directly.
    TGameCursor& Cursor() { return m_app->m_Cursor; }
    bool Visible(const char* name) { return Find(name)->GetInt("Visible") != 0; }
    // The pointer widgets that show.
    std::vector<std::string> VisiblePointers()
    {
        // The walk starts at 1 because kind 0 has no widget. The result is in order of kind, so
        // comparing it with a one-name vector also proves that no second pointer is showing.
        std::vector<std::string> names;
        for (int kind = 1; kind < TGameCursor::kKindCount; ++kind) {
            if (Visible(GetPointerWidgetName(kind)))
                names.emplace_back(GetPointerWidgetName(kind));
        }
        return names;
    }
    static std::string FloatKey(float value)
    {
        char text[32];
        // Prints up to six significant digits and no trailing zeros, so 300.0f becomes "300", the
        // form in which whole positions appear in the animation keys.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
    Platform::TestWindowSystem& Windows() { return m_app->TestWindows(); }
    void SetCustom(bool on) { m_app->m_bCustomCursors = on; }
    hxAnimationContainer* Flight(const char* widget)
    {
        // A flight is found by its name, which is the widget's name followed by "|flyout". Null
        // means that no such container exists.
        return g_pAnimationManager->Find((std::string(widget) + "|flyout").c_str());
    }
    std::string KeyAt(hxAnimationContainer* container, const std::string& track, int frame)
    {
        // A missing track throws from at() and fails the test, while a missing key in an existing
        // track gives "none".
        const auto& keys = container->tracks.at(track).keys;
        auto it = keys.find(frame);
        return it != keys.end() ? it->second.value : std::string("none");
    }
};

TEST_F(GameCursorTest, EachKindShowsItsWidgetOrItsSystemCursor)
{
    // The picture size and hot spot apply to rows with a resource id; for the two special values
    // they are zero and not compared.
    struct Row {
        int kind;
        const char* widget;
        int resource;  // kStandardArrow, kNoCursor or the picture's id
        int hotX;
        int hotY;
        int size;
    };
    const Row rows[] = {
        {0, nullptr, kNoCursor, 0, 0, 0},
        {1, "cursor_arrow", kStandardArrow, 0, 0, 0},
        {2, "cursor_action", 112, 2, 2, 32},
        {3, "cursor_scroll_left", kStandardArrow, 0, 0, 0},
        {4, "cursor_scroll_right", kStandardArrow, 0, 0, 0},
        {5, "cursor_goback", 110, 16, 8, 32},
        {6, "cursor_gofwd", 109, 15, 20, 32},
        {7, "cursor_goleft", 113, 21, 14, 32},
        {8, "cursor_goright", 117, 10, 14, 32},
        {9, "cursor_gofr", 119, 12, 18, 32},
        {10, "cursor_gofl", 115, 20, 18, 32},
        {11, "cursor_gobr", 118, 12, 11, 32},
        {12, "cursor_gobl", 114, 19, 10, 32},
        {13, "cursor_talk", kStandardArrow, 0, 0, 0},
        {14, "cursor_zoom", 116, 9, 8, 32},
        {15, "cursor_hand", 111, 9, 0, 48},
        {16, "cursor_chrono", 112, 2, 2, 32},
    };
    for (bool custom : {true, false}) {
        SetCustom(custom);
        for (const Row& row : rows) {
            SCOPED_TRACE("kind " + std::to_string(row.kind) + (custom ? " custom" : " system"));
            // Another shape first, so that every row changes the cursor.
            Cursor().SetKind(row.kind == 1 ? 2 : 1);
            // The cursor is updated after each change of kind, since the tests look at the shape
            // as UpdateFraction leaves it.
            Cursor().UpdateFraction(0);
            Cursor().SetKind(row.kind);
            Cursor().UpdateFraction(0);
            const std::vector<std::string> expected =
                row.widget != nullptr && custom ? std::vector<std::string>{row.widget} : std::vector<std::string>{};
            EXPECT_EQ(VisiblePointers(), expected);
            if (row.widget != nullptr) {
                hxWidget* pointer = Find(row.widget);
                // Checked in both modes: the widget is placed even when the system cursor is drawn
                // in its stead. PointerX and PointerY are the hot spot, so that point of the
                // picture lies at (400, 300).
                EXPECT_EQ(pointer->GetInt("Left"), 400 - pointer->GetInt("PointerX"));
                EXPECT_EQ(pointer->GetInt("Top"), 300 - pointer->GetInt("PointerY"));
            }
            // Kind 0 has no cursor in either mode. With custom pointers the system cursor is
            // hidden for all kinds, because the widget takes its place.
            if (custom || row.resource == kNoCursor) {
                EXPECT_EQ(Windows().GetCursor(), Platform::SystemCursor::None);
                EXPECT_EQ(Windows().GetCursorImage(), nullptr);
            } else if (row.resource == kStandardArrow) {
                EXPECT_EQ(Windows().GetCursor(), Platform::SystemCursor::Arrow);
                EXPECT_EQ(Windows().GetCursorImage(), nullptr);
            } else {
                ASSERT_NE(Windows().GetCursorImage(), nullptr);
                EXPECT_EQ(Windows().GetCursorImage()->width, row.size);
                EXPECT_EQ(Windows().GetCursorHotSpot().x, row.hotX);
                EXPECT_EQ(Windows().GetCursorHotSpot().y, row.hotY);
            }
        }
    }
    // A kind outside the table leaves the shape as it was.
    SetCustom(true);
    Cursor().SetKind(14);
    Cursor().UpdateFraction(0);
    // 17 is the first value past the last row, and -3 lies below the table. The zoom pointer set
    // before has to survive all three.
    for (int kind : {17, 99, -3}) {
        Cursor().SetKind(kind);
        Cursor().UpdateFraction(0);
        EXPECT_EQ(VisiblePointers(), std::vector<std::string>{"cursor_zoom"});
    }
}

TEST_F(GameCursorTest, ACarriedItemShowsTheHandAndFollowsThePointer)
{
    hxWidget* key = Find("ITEM_key");
    // Another kind is set first to show that a carried item overrides it with the hand.
    Cursor().SetKind(6);
    Cursor().AttachItem(key, 1, true);
    Cursor().UpdateFraction(0);
    EXPECT_EQ(VisiblePointers(), std::vector<std::string>{"cursor_hand"});
    // The third argument of AttachItem asks for resizing, so the 60 x 40 item becomes 112 x 105.
    // It is centred on the pointer: 112 / 2 = 56 and 105 / 2 = 52 in whole numbers.
    EXPECT_EQ(key->GetInt("Width"), 112);
    EXPECT_EQ(key->GetInt("Height"), 105);
    EXPECT_EQ(key->GetInt("Left"), 400 - 56);
    EXPECT_EQ(key->GetInt("Top"), 300 - 52);
    EXPECT_EQ(key->GetInt("zOrder"), 249);

    SetCustom(false);
    Cursor().UpdateFraction(0);
    EXPECT_TRUE(VisiblePointers().empty());
    ASSERT_NE(Windows().GetCursorImage(), nullptr);
    // 48 is the width of the hand's picture; the other pictures in the table above are 32 wide.
    EXPECT_EQ(Windows().GetCursorImage()->width, 48);

    // Detached, it gets its place back (not its size).
    Cursor().DetachItem();
    // The place on the level was stored when the item was attached, before it began to follow the
    // pointer.
    EXPECT_EQ(key->GetInt("Left"), 300);
    EXPECT_EQ(key->GetInt("Top"), 200);
    EXPECT_EQ(Cursor().GetAttachedItem(), nullptr);
}

TEST_F(GameCursorTest, TheClickPenaltyTurnsTheArrowAboveTheBarOnly)
{
    SetCustom(false);
    Cursor().SetKind(14);
    // The penalty overrides both the zoom kind and the choice of the system cursor: the arrow
    // widget shows although custom pointers are off.
    Cursor().StartClickPenalty();
    AdvanceSeconds(0.25);
    Cursor().UpdateFraction(0);
    EXPECT_TRUE(Cursor().IsClickPenaltyActive());
    EXPECT_EQ(VisiblePointers(), std::vector<std::string>{"cursor_arrow"});
    // A quarter of a second into the penalty the arrow stands at a quarter turn.
    EXPECT_EQ(Find("cursor_arrow")->GetInt("Rotate"), 90);

    // The edge is exact: at y 670 the penalty counts, at 671 it does not. The height is tested on
    // each query, so no update is needed in between.
    SetMouse(400, 670);
    EXPECT_TRUE(Cursor().IsClickPenaltyActive());
    SetMouse(400, 671);
    EXPECT_FALSE(Cursor().IsClickPenaltyActive());
    // The pointer goes back above the bar first, so the false that follows comes from the time
    // passed, 0.25 + 2.8 = 3.05 s, and not from the height.
    SetMouse(400, 300);
    AdvanceSeconds(2.8);
    EXPECT_FALSE(Cursor().IsClickPenaltyActive());
}

TEST_F(GameCursorTest, AnUnusedClickGivesTheItemBackAfterFourUpdates)
{
    // The item has to be held in the inventory for a return with behaviour 1 to go to the bar.
    m_app->m_Inventory.AddItem("Key", "ITEM_key", 0, true, false);
    struct Case {
        int mouseY;
        double sinceHint;
        bool cancel;
        bool message;
        bool returned;
    };
    // The rows come in pairs around each limit: y 629 speaks and 630 does not; a hint 0.3 s old is
    // talked over and one 0.1 s old is not. The return itself happens in all four. A cancelled
    // click gives neither.
    const Case cases[] = {
        {629, 1.0, false, true, true},
        {630, 1.0, false, false, true},
        {300, 0.1, false, false, true},
        {300, 0.3, false, true, true},
        {300, 1.0, true, false, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE("y " + std::to_string(entry.mouseY) + " hint " + std::to_string(entry.sinceHint));
        Cursor().AttachItem(Find("ITEM_key"), 1, true);
        // The last case's flight ends here.
        g_pAnimationManager->UnloadByName("ITEM_key|flyout");
        SetMouse(400, entry.mouseY);
        m_app->m_HintWindow.HintBoxText = "remark";
        // Backdates the last hint, as if it had appeared sinceHint seconds ago, without having to
        // wait for it.
        m_app->m_HintWindow.HintBoxTime = hxGameTime() - entry.sinceHint;
        // The trace grows through all cases, so the message is counted as a difference.
        const int messages = CountInTrace("hint window: It doesn't work here...");
        // MouseDownHook takes the margin off x, so it is added here to land on 400.
        m_app->MouseDownHook(400 + hxScreenMarginX(), entry.mouseY, 0, 1);
        if (entry.cancel)
            Cursor().CancelFailFeedback();
        // Three frames leave the item on the pointer and the fourth takes it. The gap is what
        // gives CancelFailFeedback time to call off a return already armed.
        Frames(3);
        EXPECT_NE(Cursor().GetAttachedItem(), nullptr);
        Frames(1);
        EXPECT_EQ(Cursor().GetAttachedItem() == nullptr, entry.returned);
        EXPECT_EQ(m_app->m_Inventory.CountReturnFlights(), entry.returned ? 1u : 0u);
        EXPECT_EQ(CountInTrace("hint window: It doesn't work here...") - messages, entry.message ? 1 : 0);
        // Needed after the cancelled case, whose item is still attached.
        Cursor().AttachItem(nullptr, 0, true);
    }
}

TEST_F(GameCursorTest, NoReturnIsArmedWithinTenUpdatesOfALoad)
{
    m_app->m_Inventory.AddItem("Key", "inventory_key", 0, true, false);
    // The item's bar widget must exist before the load, because the saved attachment refers to it
    // by name.
    ASSERT_NE(m_app->m_Inventory.FindItemWidget("inventory_key"), nullptr);
    TiXmlElement* root = GameApp::GetSaveRoot();
    // The element is built by hand instead of by Save. LinkEndChild gives it to the root, so the
    // test must not delete it.
    auto* element = new TiXmlElement("Cursor");
    element->SetAttribute("kind", 2);
    element->SetAttribute("AttachmentWidget", "inventory_key");
    element->SetAttribute("AttachmentBehaviour", 1);
    root->LinkEndChild(element);
    Frames(1);
    Cursor().Load();
    ASSERT_EQ(Cursor().GetAttachedItem(), Find("inventory_key"));
    Frames(10);
    Cursor().DelayItemReturn();
    // A return time of 0 means that none is armed. Ten updates after the load the request is still
    // ignored; the eleventh lets it through.
    EXPECT_EQ(Cursor().m_uReturnTime, 0u);
    Frames(1);
    Cursor().DelayItemReturn();
    EXPECT_NE(Cursor().m_uReturnTime, 0u);
}

TEST_F(GameCursorTest, LoadRefusesWhatCannotHangOnThePointer)
{
    TiXmlElement* root = GameApp::GetSaveRoot();
    // Kind 7 and a carried item are set first, so the values after the load can only be a reset:
    // without a saved element the kind falls back to 1 and the pointer is emptied.
    Cursor().SetKind(7);
    Cursor().AttachItem(Find("ITEM_key"), 2, false);
    Cursor().Load();  // no "Cursor" element
    EXPECT_EQ(Cursor().GetKind(), 1);
    EXPECT_EQ(Cursor().GetAttachedItem(), nullptr);

    // A held item's bar widget goes back to the bar (1); a widget that is
    // no held item's does not, and nothing comes back with another
    // behaviour (0, 3).
    m_app->m_Inventory.AddItem("Key", "inventory_key", 0, true, false);
    struct Case {
        const char* name;
        const char* behaviour;  // null: absent (1)
    };
    const Case cases[] = {{"Screen", "2"},           {"cursor_arrow", nullptr}, {"cursor_hand", "2"},
                          {"NO_SUCH_WIDGET", nullptr}, {"ITEM_key", nullptr},   {"ITEM_key", "3"},
                          {"inventory_key", "3"},      {"inventory_key", "0"}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.name) + " " + (entry.behaviour != nullptr ? entry.behaviour : "absent"));
        // Takes out the element of the previous case, so that the load meets the one built here.
        hxXmlRemoveChild(root, "Cursor");
        auto* element = new TiXmlElement("Cursor");
        element->SetAttribute("kind", 3);
        element->SetAttribute("AttachmentWidget", entry.name);
        if (entry.behaviour != nullptr)
            element->SetAttribute("AttachmentBehaviour", entry.behaviour);
        root->LinkEndChild(element);
        const int traced = CountInTrace("GameCursor: the save's \"" + std::string(entry.name) + "\"");
        Cursor().Load();
        EXPECT_EQ(Cursor().GetAttachedItem(), nullptr);
        // A refused attachment does not spoil the rest of the element: the saved kind is still
        // taken over, and the refusal is traced exactly once.
        EXPECT_EQ(Cursor().GetKind(), 3);
        EXPECT_EQ(CountInTrace("GameCursor: the save's \"" + std::string(entry.name) + "\"") - traced, 1);
    }
}

TEST_F(GameCursorTest, SaveAndLoadKeepTheCarriedItem)
{
    hxWidget* key = Find("ITEM_key");
    Cursor().SetKind(14);
    // Behaviour 2 without resizing differs from the 1 and true used in other tests, so a load that
    // fell back to those would be noticed.
    Cursor().AttachItem(key, 2, false);
    Cursor().Save();
    const TiXmlElement* element = GameApp::GetSaveRoot()->FirstChildElement("Cursor");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("AttachmentWidget"), "ITEM_key");
    EXPECT_STREQ(element->Attribute("iAttachmentOnLevelX"), "300");

    // Empties the pointer before loading, so that what is found afterwards comes from the saved
    // element and not from leftover state.
    Cursor().AttachItem(nullptr, 0, true);
    Cursor().Load();
    EXPECT_EQ(Cursor().GetAttachedItem(), key);
    EXPECT_EQ(Cursor().GetKind(), 14);
    EXPECT_EQ(Cursor().m_iAttachmentBehaviour, 2);
    EXPECT_FALSE(Cursor().m_bResizeAttachment);
    EXPECT_EQ(Cursor().m_iAttachmentOnLevelX, 300);
}

TEST_F(GameCursorTest, AFlightBackBendsUpwardsAndLandsOnTheSavedPlace)
{
    hxWidget* key = Find("ITEM_key");
    // Attaching stores the place on the level. The item is moved by hand only afterwards, so the
    // flight has a start that differs from its goal.
    Cursor().AttachItem(key, 2, false);  // saved place (300, 200)
    key->SetInt("Left", 650, 0);
    key->SetInt("Top", 200, 0);
    Cursor().FlyItemBack(key);
    hxAnimationContainer* flight = Flight("ITEM_key");
    ASSERT_NE(flight, nullptr);
    // d = (300 - 30 - 650, 200 - 20 - 200): |d| = 380.5, N = trunc(253.7 * 0.0333) = 8.
    EXPECT_EQ(flight->endFrame, 8);
    // The item is hidden in the flight's first frame and shown from the next one on.
    EXPECT_EQ(KeyAt(flight, "ITEM_key|Visible", 0), "0");
    EXPECT_EQ(KeyAt(flight, "ITEM_key|Visible", 1), "1");
    EXPECT_EQ(KeyAt(flight, "ITEM_key|Left", 0), "650");
    EXPECT_EQ(KeyAt(flight, "ITEM_key|Left", 8), "300");
    EXPECT_EQ(KeyAt(flight, "ITEM_key|Top", 8), "200");
    // The three keys are the start, the bend at frame 5 and the landing at frame 8.
    EXPECT_EQ(flight->tracks.at("ITEM_key|Top").keys.size(), 3u);
    EXPECT_TRUE(Cursor().HasFlyingItems());

    // At t = 5/8 the arc is well above the straight line (y 200).
    EXPECT_LT(std::stof(KeyAt(flight, "ITEM_key|Top", 5)), 100.0f);

    AdvanceSeconds(1.0);
    // Updates the animations alone, without a whole frame. The finished flight must remove its
    // container and leave the item exactly on the saved place.
    g_pAnimationManager->Update();
    EXPECT_FALSE(Cursor().HasFlyingItems());
    EXPECT_EQ(Flight("ITEM_key"), nullptr);
    EXPECT_EQ(key->GetInt("Left"), 300);
    EXPECT_EQ(key->GetInt("Top"), 200);
}

TEST_F(GameCursorTest, FlightLengthsScaleAndDegenerateFlights)
{
    struct Case {
        const char* widget;
        float fromX;
        float fromY;
        int frames;
        bool bends;
    };
    // Saved places: key (300, 200) 60 x 40, big (500, 400) 200 x 100 (scale
    // 0.5 in the estimate), flat (80, 90) 0 x 0 (scale 1).
    const Case cases[] = {
        {"ITEM_key", 270, 180, 2, false},   // short: the floor of 2 frames, no key between
        {"ITEM_key", 300, 200, 2, false},   // length 0: no direction, no bend
        {"ITEM_key", 300, 600, 9, true},    // straight up: bends sideways
        {"ITEM_big", 50, 400, 8, true},     // d from the scaled size: (400, -25)
        {"ITEM_flat", 80, 90, 2, false},    // size 0 and length 0
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.widget) + " from " + std::to_string(entry.fromX));
        hxWidget* widget = Find(entry.widget);
        Cursor().AttachItem(widget, 2, false);
        // Moved after attaching, since AttachItem takes the widget's position at that moment as
        // the saved place.
        widget->SetFloat("Left", entry.fromX, 0);
        widget->SetFloat("Top", entry.fromY, 0);
        Cursor().FlyItemBack(widget);
        hxAnimationContainer* flight = Flight(entry.widget);
        ASSERT_NE(flight, nullptr);
        EXPECT_EQ(flight->endFrame, entry.frames);
        // A flight without length has no direction to normalise. Searching the key texts for "nan"
        // shows that no division by zero reached the positions.
        for (const auto& [name, track] : flight->tracks) {
            for (const auto& [frame, key] : track.keys)
                EXPECT_EQ(key.value.find("nan"), std::string::npos) << name << " " << frame;
        }
        const float savedX = static_cast<float>(Cursor().m_iAttachmentOnLevelX);
        const float savedY = static_cast<float>(Cursor().m_iAttachmentOnLevelY);
        EXPECT_EQ(KeyAt(flight, std::string(entry.widget) + "|Left", entry.frames), FloatKey(savedX));
        // Flights of more than 5 frames have a key at 5: off the straight
        // line from the start to the saved place when the arc bends.
        bool bends = false;
        if (entry.frames > 5) {
            const float x = std::stof(KeyAt(flight, std::string(entry.widget) + "|Left", 5));
            const float y = std::stof(KeyAt(flight, std::string(entry.widget) + "|Top", 5));
            // The cross product of the whole way and the way to frame 5 is zero when the key lies
            // on the straight line. For the flight straight up it is 400 * (x - 300), so even a
            // small sideways shift passes the limit of 1.
            const float cross = (savedX - entry.fromX) * (y - entry.fromY) - (savedY - entry.fromY) * (x - entry.fromX);
            bends = std::fabs(cross) > 1.0f;
        }
        EXPECT_EQ(bends, entry.bends);
        // The next row may use the same widget and thus the same container name, so the flight is
        // removed and the pointer emptied before it starts.
        g_pAnimationManager->Unload(flight);
        Cursor().AttachItem(nullptr, 0, true);
    }
}

TEST_F(GameCursorTest, AStateChangeEndsEveryFlight)
{
    hxWidget* key = Find("ITEM_key");
    Cursor().AttachItem(key, 2, false);
    key->SetInt("Left", 20, 0);
    Cursor().FlyItemBack(key);
    ASSERT_TRUE(Cursor().HasFlyingItems());
    // The change stops and deletes every container made in code.
    m_app->SetState(STATE_SCREEN_01, true);
    EXPECT_FALSE(Cursor().HasFlyingItems());

    // The same when only the list was left behind.
    Cursor().m_aFlyingItems.push_back({nullptr, "gone|flyout"});
    EXPECT_FALSE(Cursor().HasFlyingItems());
}

TEST_F(GameCursorTest, ASceneObjectReturnFliesBackAndTheGlowSpeaks)
{
    hxWidget* key = Find("ITEM_key");
    // With behaviour 2 an unused click sends the item through FlyItemBack to its place in the
    // scene, not to the bar as with 1. The four-frame delay is the same, but no remark is made.
    Cursor().AttachItem(key, 2, false);
    key->SetInt("Left", 20, 0);
    m_app->MouseDownHook(400, 300, 0, 1);
    Frames(4);
    EXPECT_EQ(Cursor().GetAttachedItem(), nullptr);
    EXPECT_NE(Flight("ITEM_key"), nullptr);
    // The count covers the whole trace of this test, so no hint of any wording may have appeared.
    EXPECT_EQ(CountInTrace("hint window:"), 0);
}

// Where second sight finds nothing, the chronometer given back says one of
// its three texts. The data keys the first with a misspelling: the demo
// data's table and a table without the keys show the texts as they read,
// and a table that translates the key as it is spelt shows its own text.
TEST_F(GameCursorTest, TheChronometerMissSaysItsTextsAsTheyRead)
{
    LoadLayoutFile("screen/test/glow.xml", {{"GAMEMENU_L_SS_glow_ani", 20, 600, 40, 40, ""}});
    hxWidget* glow = Find("GAMEMENU_L_SS_glow_ani");
    // A copy, because the loop below overwrites the global table.
    const hxLocalization demo = g_Localization;
    hxLocalization translating;
    hxLocEntry translated;
    // The key is spelt exactly as the game looks it up. Correcting it here would make the lookup
    // miss, and the third case would no longer find its translation.
    translated[kLocKeySlot] = "Nothing mistical here...";
    translated[kLocSectionSlot] = "cursor_msg";
    translated[hxLocLanguageSlot(0)] = "Nothing of second sight here...";
    translating.AppendEntry(translated);
    const std::set<std::string> asTheyRead = {"Nothing mystical here...", "See no mysterious things in here...",
                                              "Second sight reveals nothing here..."};
    const struct {
        const char* table;
        // One row binds this reference to a temporary. Brace initialisation of a plain struct
        // extends its life to that of the array; a constructor taking the reference would not.
        const hxLocalization& texts;
        std::set<std::string> said;
    } cases[] = {
        {"the demo data's", demo, asTheyRead},
        {"without the keys", hxLocalization(), asTheyRead},
        {"translating the misspelt key", translating,
         {"Nothing of second sight here...", "See no mysterious things in here...",
          "Second sight reveals nothing here..."}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.table);
        g_Localization = entry.texts;
        // Set after the assignment, which has just replaced the whole object including its
        // language.
        g_Localization.m_iLanguage = 0;
        // Seeding anew gives each table the same sequence of random choices, so the 24 clicks draw
        // the same texts in each run.
        Platform::SeedRandom(1);
        std::set<std::string> said;
        for (int click = 0; click < 24; ++click) {
            // Ends the flight of the click before, so that the glow can be picked up again.
            g_pAnimationManager->UnloadByName("GAMEMENU_L_SS_glow_ani|flyout");
            Cursor().AttachItem(glow, 2, false);
            m_app->MouseDownHook(400 + hxScreenMarginX(), 300, 0, 1);
            Frames(4);
            ASSERT_EQ(Cursor().GetAttachedItem(), nullptr);
            said.insert(m_app->m_HintWindow.HintBoxText);
        }
        // Compares the whole sets: each of the three texts must turn up at least once, and no
        // other text may.
        EXPECT_EQ(said, entry.said);
    }
}

TEST_F(GameCursorTest, AFollowerTracksThePointerUntilTheLeftButtonIsUp)
{
    struct Counter {
        // The release passes a null event, so a handler given to SetTargetWidget must not rely on
        // one.
        void OnRelease(hxWidgetEvent* event)
        {
            ++calls;
            sawNull = event == nullptr;
        }
        int calls = 0;
        bool sawNull = false;
    } counter;
    ThxFunctor<Counter> release(&counter, &Counter::OnRelease);
    hxWidget* key = Find("ITEM_key");
    Glim::WidgetManager* manager = m_app->GetWidgetManager();
    // Sets the button state directly in the widget manager, where the cursor looks for it; no
    // mouse event is sent.
    manager->m_iActualDownButtons = Glim::kButtonBitLeft;
    // The functor is passed by address and bound to a local counter; both stay alive until the
    // release has run.
    Cursor().SetTargetWidget(key, &release);
    Cursor().UpdateFraction(0);
    // The follower keeps its size and is centred on the pointer: half of 60 x 40 is taken off
    // (400, 300). No pointer widget shows while it is being dragged.
    EXPECT_EQ(key->GetInt("Left"), 400 - 30);
    EXPECT_EQ(key->GetInt("Top"), 300 - 20);
    EXPECT_TRUE(VisiblePointers().empty());
    EXPECT_EQ(counter.calls, 0);
    manager->m_iActualDownButtons = 0;
    Cursor().UpdateFraction(0);
    // The second update with the button up shows that the release runs once and the follower is
    // then dropped.
    Cursor().UpdateFraction(0);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(counter.sawNull);
    EXPECT_EQ(VisiblePointers(), std::vector<std::string>{"cursor_arrow"});
}

} // namespace
} // namespace GameTest
