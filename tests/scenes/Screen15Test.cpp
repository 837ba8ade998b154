// Scene 15, the room behind the garden door, on the whole demo data
// through the window system: the entry's lists, close-up 1's chain in any
// order with its targets speaking whatever is held and the candle's flame
// following the candle, the butter, the cat and the fan key, close-up 3's
// bolt and switch, the after-puzzle animation once, the way into the
// puzzle hidden once it is done, the hint, the work query and the save
// element.

#include <tinyxml.h>

#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_15.h"

namespace SceneTest {
namespace Screen15Cases {

// Drives the room through short text scripts and then reads the scene object, the window and the
// inventory to see what each step left behind. Most tests begin with Enter, go into a close-up
// with Open, and hand their steps to Play one line at a time. Tests that need a late stage write
// the scene's flags directly instead of playing up to it, so widgets and target lists may lag
// behind the flags until the scene refreshes. Tables of cases run inside a single game, so a row
// usually starts from what the row before it left.
constexpr TGameState kGarden = 31;
constexpr TGameState kRoom = 32;
constexpr TGameState kPuzzle = 33;
constexpr TGameState kKitchen = 38;
// This is a complete script line with its own newline, so it can be given to Play as it stands.
// The two constants below are bare paths: they fit Playing directly, but need "wait anim " and a
// newline around them in a script.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kCh2P1 = "screen\\screen_15\\ch2_p1.xml";
constexpr const char* kCatLoop = "screen\\screen_15\\zoom_2\\z2_loop.xml";

// The close-up number only picks the folder; the name must bring its own prefix. Zoom(3, "z3_on")
// gives screen\screen_15\zoom_3\z3_on.xml, the path form that Playing and "wait anim" are given.
std::string Zoom(int k, const std::string& name)
{
    return "screen\\screen_15\\zoom_" + std::to_string(k) + "\\" + name + ".xml";
}

// Googletest builds a new Room for each test, so nothing carries over between tests. Construction
// does not enter the scene: a test has to call Enter, or do the same steps itself, before it uses
// Scene().
class Room : public ScreenWalk<TScreen_15, kRoom> {
protected:
    // A new game entered straight into scene 15 and faded in.
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        // A failed ASSERT inside a helper returns from that helper only. Without this check Enter
        // would go on with a game that never started.
        ASSERT_FALSE(HasFatalFailure());
        // Written after NewGame and before SetState, so that the scene is already entered under
        // the wanted difficulty options.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kRoom, false);
        ASSERT_EQ(GameApp::GetState(), kRoom);
        Play(kFadeIn);
    }
    void Open(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    std::string Held() { return Scene().Held(); }
    // Every step of the three close-ups done, as a save would bring them.
    void AllDone()
    {
        // Writes the twelve step flags and nothing else: no animation starts, no item moves, and
        // the zoom flags and m_bCh2P1Played keep their values. Callers that depend on the bar
        // being empty clear the inventory themselves.
        TScreen_15& s = Scene();
        s.m_bNapkinUsed = s.m_bMonocleUsed = s.m_bCandleUsed = s.m_bIceKnifeUsed = s.m_bButterTaken = true;
        s.m_bButterUsed = s.m_bCatTaken = s.m_bKeyTaken = true;
        s.m_bFanKeyUsed = s.m_bZ3BoltClicked = s.m_bBeltUsed = s.m_bZ3OnClicked = true;
    }
};

// --- Entering -------------------------------------------------------------------------

TEST_F(Room, TheEntryListsItsTargetsAndPairingsStartsItsLoopsAndBuildsTrailersItNeverStarts)
{
    Enter();
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    // Each entry is widget name, colon, cursor kind. Whole vectors are compared, so the order of
    // the scene's list counts too: a new target has to be inserted here at the same position it
    // takes there.
    const std::vector<std::string> expected = {
        "Target_Back:5",     "Target_zoom_1:14",  "Target_zoom_2:14",        "Target_zoom_3:14",
        "Target_p1:14",      "z2_Target_cat:2",   "z3_Target_bolt:2",        "z3_Target_on:2",
        "z1_Target_use_napkin:2", "z1_Target_use_monocle:2", "z1_Target_use_candle:2", "z1_Target_use_iceknife:2",
    };
    EXPECT_EQ(targets, expected);
    std::vector<std::string> usables;
    for (const t_usable_object& usable : Scene().m_UsableObjects)
        usables.push_back(usable.widgetName + ">" + usable.onWidgetName + ":" + std::to_string(usable.cursor_kind));
    // Read as item > target it belongs on : cursor kind. The four items are paired one to one with
    // the four z1_Target_use zones.
    const std::vector<std::string> pairs = {
        "z1_u_napkin>z1_Target_use_napkin:15", "z1_u_monocle>z1_Target_use_monocle:15",
        "z1_u_candle>z1_Target_use_candle:15", "z1_u_iceknife>z1_Target_use_iceknife:15"};
    EXPECT_EQ(usables, pairs);
    // Nothing can be picked up on entry. The butter, the cat and the key are offered later, each
    // as the result of a step.
    EXPECT_TRUE(Scene().m_PickableObjects.empty());
    EXPECT_EQ(Ambience(), 3);
    EXPECT_EQ(Task(), "");
    for (const char* loop : {kCatLoop, "screen\\screen_15\\loop_after_start.xml",
                             "screen\\screen_15\\zoom_1\\z1_loop_light.xml",
                             "screen\\screen_15\\zoom_1\\z1_loop_candle.xml", "screen\\screen_15\\zoom_3\\z3_loop.xml"})
        EXPECT_TRUE(Playing(loop)) << loop;
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    for (const char* name : {"TrailerSkipBtn1151", "TrailerSkipBtn1152", "S15_ZOOM1_CLOSE", "S15_ZOOM3_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    EXPECT_FALSE(Playing("screen\\Trailer_15_1\\start.xml"));
    // The way into the puzzle shows because the puzzle is not done yet, while the napkin stays out
    // of view until close-up 1 is opened.
    EXPECT_TRUE(Visible("Target_p1"));
    EXPECT_FALSE(Visible("z1_u_napkin"));
}

// --- Close-up 1: the chain --------------------------------------------------------------

TEST_F(Room, TheChainWorksInAnyOrderAndTheButterEndsTheCloseUp)
{
    Enter();
    Open(1);
    EXPECT_TRUE(Visible("z1_u_napkin"));
    // The knife first: the cover comes off before the ice has melted.
    const struct {
        const char* item;
        const char* target;
        const char* animation;
        // A pointer to member lets each row name the flag it must raise. Scene().*step.flag below
        // applies it to the live scene, since the dot in step.flag binds tighter than the .*
        // operator.
        bool TScreen_15::*flag;
    } chain[] = {
        {"z1_u_iceknife", "z1_Target_use_iceknife", "z1_use_iceknife", &TScreen_15::m_bIceKnifeUsed},
        {"z1_u_candle", "z1_Target_use_candle", "z1_use_candle", &TScreen_15::m_bCandleUsed},
        {"z1_u_napkin", "z1_Target_use_napkin", "z1_use_napkin", &TScreen_15::m_bNapkinUsed},
        {"z1_u_monocle", "z1_Target_use_monocle", "z1_use_monocle", &TScreen_15::m_bMonocleUsed},
    };
    for (const auto& step : chain) {
        SCOPED_TRACE(step.item);
        Play(std::string("carry ") + step.item + " to " + step.target + "\n");
        EXPECT_TRUE(Scene().*step.flag);
        EXPECT_TRUE(Playing(Zoom(1, step.animation)));
        EXPECT_EQ(Held(), "");
        // A used zone leaves the target list, so the same step cannot be played twice.
        EXPECT_FALSE(Scene().IsTarget(step.target));
        EXPECT_FALSE(Visible(step.item));
        // The knife is the first row, so the butter must be on offer from the first pass on, and
        // the three later steps must not withdraw it.
        EXPECT_EQ(IsPickable("z1_butter"), true);
    }
    // Waits for the animation of the table's last row before reaching for the butter. If the rows
    // are reordered, the animation named here has to follow.
    Play("wait anim " + Zoom(1, "z1_use_monocle") + "\nclick z1_butter\n");
    EXPECT_TRUE(Scene().m_bButterTaken);
    EXPECT_TRUE(Has("inventory_butter"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    // The way in is gone as soon as the butter is taken, but the close-up itself shuts a little
    // later, so the script waits on the scene's flag by name before it is checked.
    Play("wait Screen_15.m_bZoom1 == 0\n");
    EXPECT_FALSE(Scene().m_bZoom1);
}

TEST_F(Room, EachTargetOfTheChainSpeaksWhenAnythingButItsOwnItemIsUsedOnIt)
{
    const struct {
        const char* target;
        const char* held;  // "" for nothing
        const char* text;
        const char* animation;  // nullptr for none
    } cases[] = {
        {"z1_Target_use_napkin", "", "This monocle is too dirty.", nullptr},
        {"z1_Target_use_napkin", "z1_u_candle", "This monocle is too dirty.", nullptr},
        {"z1_Target_use_monocle", "z1_u_napkin",
         "Light shines so bright, but I don't see anything that could help me fire up the candle.", nullptr},
        {"z1_Target_use_candle", "z1_u_iceknife",
         "A knife is frozen in ice and could not be taken out without melting it.", "z1_click_candle"},
        {"z1_Target_use_iceknife", "", "Too smooth, could not lift it with bare fingers. Maybe I could raise it a "
                                       "little bit with help of a sharp knife?", "z1_click_cover"},
        {"z1_Target_use_iceknife", "z1_u_monocle", "Too smooth, could not lift it with bare fingers. Maybe I could "
                                                   "raise it a little bit with help of a sharp knife?", "z1_click_cover"},
    };
    Enter();
    Open(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " with " + c.held);
        // Neighbouring rows can expect the same text, as the first two do. Clearing first makes
        // sure the message read below was spoken by this row's click.
        ClearHint();
        if (c.held[0] != 0) {
            Click(c.held);
            // If the pick-up failed, the row would quietly repeat the empty-handed case, so it
            // stops here instead.
            ASSERT_EQ(Held(), c.held);
        }
        Click(c.target);
        EXPECT_EQ(Message(), c.text);
        if (c.animation != nullptr) {
            EXPECT_TRUE(Playing(Zoom(1, c.animation)));
        }
        // No row may count as a step done. All rows share one game, so a flag raised by mistake
        // would also remove the zone a later row clicks.
        EXPECT_FALSE(Scene().m_bNapkinUsed || Scene().m_bMonocleUsed || Scene().m_bCandleUsed ||
                     Scene().m_bIceKnifeUsed);
        EXPECT_TRUE(Scene().IsTarget(c.target));
        // Whatever was held goes back to its place.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Play("wait 1 s\n");
    }
}

TEST_F(Room, TheFlameFollowsTheCandleAlsoWhileItIsCarried)
{
    Enter();
    Open(1);
    const auto expectFlameAtCandle = [this] {
        hxWidget* candle = Find("z1_u_candle");
        hxWidget* flame = Find("z1_candle_fire");
        ASSERT_NE(candle, nullptr);
        ASSERT_NE(flame, nullptr);
        // The flame hangs at a fixed offset from the candle, 26 to the left and 89 above. A candle
        // at Left 300, Top 400 puts the flame at 274, 311.
        EXPECT_FLOAT_EQ(flame->GetFloat("Left"), candle->GetFloat("Left") - 26.0f);
        EXPECT_FLOAT_EQ(flame->GetFloat("Top"), candle->GetFloat("Top") - 89.0f);
    };
    expectFlameAtCandle();
    // Kept so the test can prove that the candle really moved. With both widgets standing still
    // the offset would hold without anything being followed.
    const float left = Find("z1_u_candle")->GetFloat("Left");
    Click("z1_u_candle");
    ASSERT_EQ(Held(), "z1_u_candle");
    // The pointer moves and the cursor's frame places the carried candle;
    // the scene's next frame places the flame.
    const auto moveTo = [this](const char* widget) {
        Hover(widget);
        m_app->m_Cursor.UpdateFraction(1.0f);
        Step(1);
    };
    moveTo("z1_Target_use_napkin");
    EXPECT_NE(Find("z1_u_candle")->GetFloat("Left"), left);
    expectFlameAtCandle();
    moveTo("z1_Target_use_iceknife");
    expectFlameAtCandle();
}

// --- Close-up 2: the cat -------------------------------------------------------------------

TEST_F(Room, TheButterFreesTheCatAndTheFanKeyShowsAtOnceWhenTheCatIsTaken)
{
    Enter();
    // The butter is handed over directly, so m_bButterTaken stays false. Close-up 2 has to go by
    // the item in the bar, not by how it was won.
    Give("inventory_butter");
    Open(2);
    Play("click z2_Target_cat\n");
    EXPECT_EQ(Message(), "Poor kitty!");
    EXPECT_FALSE(IsPickable("z2_cat_b"));
    Play("use inventory_butter on z2_Target_cat\n");
    EXPECT_TRUE(Scene().m_bButterUsed);
    // The butter swaps one animation for another: the cat's loop must stop as the freeing
    // animation starts, or both would run at once.
    EXPECT_FALSE(Playing(kCatLoop));
    EXPECT_TRUE(Playing(Zoom(2, "z2_use_oil")));
    EXPECT_FALSE(Has("inventory_butter"));
    EXPECT_FALSE(Scene().IsTarget("z2_Target_cat"));
    EXPECT_TRUE(IsPickable("z2_cat_b"));
    // The offers come one after the other: the butter offers the cat, and only taking the cat
    // offers the key.
    EXPECT_FALSE(IsPickable("z2_key"));
    Play("wait anim " + Zoom(2, "z2_use_oil") + "\n");
    EXPECT_EQ(Held(), "");
    Play("click z2_cat_b\n");
    EXPECT_TRUE(Scene().m_bCatTaken);
    EXPECT_TRUE(Has("inventory_cat"));
    // The key is offered and in view the same moment.
    EXPECT_TRUE(IsPickable("z2_key"));
    EXPECT_TRUE(Visible("z2_key"));
    // The key is still inside, so the way into the close-up must outlast the cat. It goes only
    // once the key is taken, and the close-up then shuts without a click.
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_2"));
    // Clicked once the cat has flown to the bar.
    Play("wait 1 s\nclick z2_key\n");
    EXPECT_TRUE(Scene().m_bKeyTaken);
    EXPECT_TRUE(Has("inventory_fan_key"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    Play("wait Screen_15.m_bZoom2 == 0\n");
}

// --- Close-up 3: the bolt and the switch ------------------------------------------------------

TEST_F(Room, TheBoltAnswersByWhatIsHeldAndWhatIsDone)
{
    Enter();
    Give("inventory_fan_key");
    Give("inventory_belt");
    Open(3);
    const struct {
        const char* name;
        const char* step;
        const char* text;       // "" for none
        const char* animation;  // played, nullptr for none
        // These are the values after the row's step, and they build up. Row three raises keyUsed,
        // row five boltClicked, and only then does the belt in row seven count; the same belt in
        // rows two and four changes nothing and stays in the bar.
        bool keyUsed, boltClicked, beltUsed;
        bool keyHeld, beltHeld;  // still in the bar
    } rows[] = {
        {"bare, no key", "click z3_Target_bolt", "How can I unscrew it?", "z3_click_bolt", false, false, false, true, true},
        {"the belt too early", "use inventory_belt on z3_Target_bolt", "", nullptr, false, false, false, true, true},
        {"the fan key", "use inventory_fan_key on z3_Target_bolt", "", "z3_use_key", true, false, false, false, true},
        {"the belt still too early", "use inventory_belt on z3_Target_bolt", "", nullptr, true, false, false, false,
         true},
        {"bare after the key", "click z3_Target_bolt", "", "z3_click_belts", true, true, false, false, true},
        {"bare again", "click z3_Target_bolt", "The bolt is torn.", nullptr, true, true, false, false, true},
        {"the belt", "use inventory_belt on z3_Target_bolt", "", "z3_use_belts", true, true, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClearHint();
        Play(std::string(row.step) + "\n");
        EXPECT_EQ(Message(), row.text);
        if (row.animation != nullptr) {
            EXPECT_TRUE(Playing(Zoom(3, row.animation)));
        }
        EXPECT_EQ(Scene().m_bFanKeyUsed, row.keyUsed);
        EXPECT_EQ(Scene().m_bZ3BoltClicked, row.boltClicked);
        EXPECT_EQ(Scene().m_bBeltUsed, row.beltUsed);
        EXPECT_EQ(Has("inventory_fan_key"), row.keyHeld);
        EXPECT_EQ(Has("inventory_belt"), row.beltHeld);
        // A refused belt is still on the cursor after its row. It is let go here so that the bare
        // click in the next row really is made with an empty hand.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Play("wait 1 s\n");
    }
    EXPECT_FALSE(Scene().IsTarget("z3_Target_bolt"));
}

TEST_F(Room, TheSwitchIsBrokenBeforeTheBeltAndAfterItOpensTheWayToScene17)
{
    Enter();
    Give("inventory_fan_key");
    Open(3);
    // The broken switch gives the same answer to an empty hand and to an item. Its flag stays
    // down, so it can be tried again.
    for (const char* step : {"click z3_Target_on", "use inventory_fan_key on z3_Target_on"}) {
        SCOPED_TRACE(step);
        ClearHint();
        Play(std::string(step) + "\n");
        EXPECT_EQ(Message(), "Something is broken.");
        EXPECT_TRUE(Playing(Zoom(3, "z3_click_on")));
        EXPECT_FALSE(Scene().m_bZ3OnClicked);
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Play("wait 1 s\n");
    }
    // Only the belt's flag is raised, with the key and bolt flags still down: the switch depends
    // on the belt alone.
    Scene().m_bBeltUsed = true;
    Play("click z3_Target_on\n");
    EXPECT_TRUE(Scene().m_bZ3OnClicked);
    EXPECT_TRUE(Playing(Zoom(3, "z3_on")));
    EXPECT_TRUE(Playing("screen\\screen_15\\smog.xml"));
    EXPECT_EQ(TargetKind("Target_screen_17"), 9);
    EXPECT_FALSE(Scene().IsTarget("z3_Target_on"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
    // No refresh yet: the sparkle goes out with the next one.
    EXPECT_TRUE(Visible("Particle_zoom_3"));
    Play("wait Screen_15.m_bZoom3 == 0\nwait 1 s\n");
    EXPECT_FALSE(Visible("Particle_zoom_3"));
    // The script needs the state as a number, so 38 here must stay equal to kKitchen.
    Play("click Target_screen_17\nwait state 38\n");
    EXPECT_EQ(GameApp::GetState(), kKitchen);
}

// --- After the puzzle --------------------------------------------------------------------------

TEST_F(Room, TheAfterPuzzleAnimationPlaysOnceWithThePuzzlesAchievementsAndTheWayInHides)
{
    NewGame();
    m_app->GetMenu()->m_Difficulty.m_iOptions = TDifficulty::kDefaultOptions;
    // Before the puzzle is done: nothing plays.
    m_app->SetState(kRoom, false);
    Play(kFadeIn);
    EXPECT_FALSE(Playing(kCh2P1));
    EXPECT_TRUE(Visible("Target_p1"));
    EXPECT_TRUE(Visible("Particle_p1"));
    // The room takes notice of the puzzle when it is entered, so the test leaves, marks the puzzle
    // done with state 2, and comes back. The achievement bits are planted nonzero so that the zero
    // read later shows the room took them over.
    m_app->SetState(kGarden, false);
    Other(kPuzzle).m_iCurState = 2;
    Other(kPuzzle).m_iAchievementBits = 4;
    m_app->SetState(kRoom, false);
    // Checked before the fade-in is played, so the way in must already be hidden by the entry
    // itself. The animation is looked for only after the fade.
    EXPECT_FALSE(Visible("Target_p1"));
    EXPECT_FALSE(Visible("Particle_p1"));
    Play(kFadeIn);
    EXPECT_TRUE(Playing(kCh2P1));
    EXPECT_TRUE(Scene().m_bCh2P1Played);
    EXPECT_EQ(Other(kPuzzle).m_iAchievementBits, 0);
    // The first run has to be over before the second visit, or the last check could see its
    // remains. The puzzle still stands at 2 then, so only m_bCh2P1Played holds the animation back.
    Play(std::string("wait anim ") + kCh2P1 + "\n");
    m_app->SetState(kGarden, false);
    m_app->SetState(kRoom, false);
    Play(kFadeIn);
    EXPECT_FALSE(Playing(kCh2P1));
}

// --- Hints and work ---------------------------------------------------------------------------

TEST_F(Room, TheHintPointsAtTheEntryWithWorkAndFallsBackToScene14WithoutUsingTheCharge)
{
    Enter();
    // The chain of close-up 1 first.
    ExpectHint(false, "Target_zoom_1", nullptr);
    Open(1);
    ClearHint();
    EXPECT_TRUE(Hint());
    TScreen_15& s = Scene();
    s.m_bNapkinUsed = s.m_bMonocleUsed = s.m_bCandleUsed = s.m_bIceKnifeUsed = s.m_bButterTaken = true;
    Play("close-zoom\nwait 1 s\n");
    const struct {
        const char* name;
        const char* item;  // given first, nullptr none
        // A plain function pointer, which takes lambdas without captures only. A row can therefore
        // change nothing but the scene passed to it.
        void (*set)(TScreen_15&);
        const char* entry;  // nullptr: no entry, the puzzle's way in
    } rows[] = {
        {"nothing for the cat", nullptr, [](TScreen_15&) {}, "Target_p1"},
        {"the butter for the cat", "inventory_butter", [](TScreen_15&) {}, "Target_zoom_2"},
        {"the cat to take", nullptr, [](TScreen_15& t) { t.m_bButterUsed = true; }, "Target_zoom_2"},
        {"the key to take", nullptr, [](TScreen_15& t) { t.m_bCatTaken = true; }, "Target_zoom_2"},
        {"the key for the bolt", "inventory_fan_key", [](TScreen_15& t) { t.m_bKeyTaken = true; }, "Target_zoom_3"},
        {"the bolt to click", nullptr, [](TScreen_15& t) { t.m_bFanKeyUsed = true; }, "Target_zoom_3"},
        {"the belt for the bolt", "inventory_belt", [](TScreen_15& t) { t.m_bZ3BoltClicked = true; }, "Target_zoom_3"},
        {"the switch", nullptr, [](TScreen_15& t) { t.m_bBeltUsed = true; }, "Target_zoom_3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Flags add up from row to row, but the bar is emptied each time, so only this row's item
        // can make a close-up worth entering. In the first row there is no butter, so the cat
        // offers nothing and the hint goes to the puzzle.
        m_app->m_Inventory.ClearItems();
        if (row.item != nullptr)
            Give(row.item);
        row.set(Scene());
        ExpectHint(false, row.entry, nullptr);
        // With argument 0 the puzzle does not count as work, so the row that points at Target_p1
        // must answer false and the others true. The std::string makes this a comparison of text,
        // not of pointers.
        EXPECT_EQ(Work(0), std::string(row.entry) != "Target_p1");
    }
    // Everything done here and in the puzzle: scene 14's fallback, no charge.
    AllDone();
    m_app->m_Inventory.ClearItems();
    Other(kPuzzle).m_iCurState = 2;
    // The flags and the puzzle's state were written directly, so the widgets have to be brought in
    // line by hand before the hint is asked.
    Scene().RefreshSceneWidgets();
    EXPECT_FALSE(Work(1));
    ClearHint();
    EXPECT_FALSE(Hint());
    EXPECT_EQ(m_app->m_HintManager.m_HintTarget[0], -1.0f);
}

TEST_F(Room, InsideTheCloseUpsTheHintPointsAtTheZoneToActOn)
{
    Enter();
    Give("inventory_butter");
    Open(2);
    ExpectHint(true, "z2_Target_cat", nullptr);
    Scene().m_bButterUsed = true;
    ExpectHint(true, nullptr, nullptr);
    AllDone();
    ClearHint();
    EXPECT_FALSE(Hint());
    // Asking for a hint in a close-up with nothing left to do also shuts it, which is why no close
    // step follows.
    EXPECT_FALSE(Scene().m_bZoom2);
    Play("wait 1 s\n");
    // Putting back this one flag leaves the switch as the only open step, with the belt already
    // used, so the hint has a single zone to name.
    Scene().m_bZ3OnClicked = false;
    Open(3);
    ExpectHint(true, "z3_Target_on", nullptr);
}

TEST_F(Room, TheWorkQueryAsksThePuzzleWithBitOneAndScene14WithBitTwo)
{
    Enter();
    AllDone();
    m_app->m_Inventory.ClearItems();
    // The puzzle still open.
    EXPECT_FALSE(Work(0));
    EXPECT_TRUE(Work(1));
    Other(kPuzzle).m_iCurState = 2;
    EXPECT_FALSE(Work(1));
    // Scene 14 at its start has work of its own.
    EXPECT_TRUE(Work(3));
    // Argument 3 is both bits, 1 + 2; the puzzle is done, so the true above can only come from
    // scene 14. With 115 already in the visited list the same question answers false, which keeps
    // scenes that lead to each other from asking in circles.
    std::vector<int> visited{115};
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    std::vector<int> reachable;
    Scene().CollectReachableScenes(reachable);
    // Calling front() on an empty vector is undefined, so the test stops here if nothing was
    // collected.
    ASSERT_FALSE(reachable.empty());
    EXPECT_EQ(reachable.front(), 115);
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), 101), reachable.end());
}

// --- The save element --------------------------------------------------------------------------

TEST_F(Room, TheElementKeepsTheFlagsInOrderAndTheirAnimations)
{
    Enter();
    // One flag from each close-up and the animation's flag are raised. The others stay down, so
    // the reload can show that false survives as well as true.
    Scene().m_bNapkinUsed = true;
    Scene().m_bButterUsed = true;
    Scene().m_bZ3BoltClicked = true;
    Scene().m_bCh2P1Played = true;
    Scene().SaveScreenState();
    TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_15State");
    ASSERT_NE(outer, nullptr);
    TiXmlElement* inner = outer->FirstChildElement("Screen_15State");
    ASSERT_NE(inner, nullptr);
    std::vector<std::string> attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes.push_back(a->Name());
    const std::vector<std::string> expected = {
        "version",        "m_bZoom1",       "m_bZoom2",        "m_bZoom3",       "m_bNapkinUsed",
        "m_bMonocleUsed", "m_bCandleUsed",  "m_bIceKnifeUsed", "m_bButterTaken", "m_bButterUsed",
        "m_bCatTaken",    "m_bKeyTaken",    "m_bFanKeyUsed",   "m_bZ3BoltClicked", "m_bBeltUsed",
        "m_bZ3OnClicked", "m_bCh2P1Played"};
    // Further attributes may follow the listed ones, so only the first 17 are compared. The length
    // check keeps begin() + 17 inside the vector, and that 17 must change together with the
    // expected list.
    ASSERT_GE(attributes.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(attributes.begin(), attributes.begin() + 17), expected);
    std::vector<std::string> children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children.push_back(child->Value());
    // The children must match exactly and in order. Of the loops started on entry only z2_loop is
    // among them, the one the butter stops.
    const std::vector<std::string> animations = {
        "ch2_p1",  "smog",       "z1_use_napkin", "z1_use_monocle", "z1_use_candle",  "z1_use_iceknife", "z2_loop",
        "z2_use_oil", "z3_use_key", "z3_click_belts", "z3_use_belts", "z3_on", "HiddenObjectGame"};
    EXPECT_EQ(children, animations);

    TiXmlPrinter printer;
    m_app->m_SaveDocument.Accept(&printer);
    // The text is copied into a string before ResetGame, so the reload below works from the saved
    // form alone and not from anything still in memory.
    const std::string text = printer.CStr();
    m_app->ResetGame();
    ASSERT_TRUE(m_app->LoadFromText(text));
    if (GameApp::GetState() != kRoom)
        m_app->SetState(kRoom, false);
    EXPECT_TRUE(Scene().m_bNapkinUsed);
    EXPECT_TRUE(Scene().m_bButterUsed);
    EXPECT_TRUE(Scene().m_bZ3BoltClicked);
    EXPECT_TRUE(Scene().m_bCh2P1Played);
    // The control: a load that simply raised every flag would pass the four checks above and fail
    // here.
    EXPECT_FALSE(Scene().m_bMonocleUsed);
}

} // namespace
} // namespace SceneTest
