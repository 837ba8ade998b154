// Scene 12, the bomb maker's place, on the whole demo data through the
// window system: the entry's lists, the trailers (arrival, a save during
// each later one), the stone and the man on guard, close-up 1's clicks and
// the handcuffs, the time bubble and the villain, the cart and the door of
// close-up 2, the way back with and without its trailer, the refresher,
// the hint, the work query and the save element.

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_11.h"
#include "scenes/Screen_12.h"

namespace SceneTest {
namespace Screen12Cases {

// The numbers in this block are game states, the argument of SetState and the value of GetState.
// Scene ids are a second numbering, which the work and hint tests meet as 112 and 101;
// GetSceneIdOfState leads from a state to its id. Passing one where the other belongs still
// compiles if both are plain integers.
constexpr TGameState kBombRoom = 28;
constexpr TGameState kShop = 27;
// The story's start, and the park (the shop's other way) with its suitcase.
constexpr TGameState kStart = 9;
constexpr TGameState kPark = 13;
constexpr TGameState kSuitcase = 14;
// The default options with the bit of value 2 cleared, which turns the sparkles off. The tests
// that compare pixels enter with it, since moving particles would change the picture between two
// frames.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
// A script line for Play that waits until the fade-in has run out. A trailer that is due starts
// with the fade-in, so a test which looks for one after an entry or a load has to wait this long
// first.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
// The villain's answer once trailer 3 is over. Its digits are the ones OpenDrawer and AllDone put
// on the wheels, so a new code would have to change in all three places.
constexpr const char* kCode = "The right code for the table drawer is 9652.";

// Drives scene 12 in two ways: script text given to Play clicks and waits as a player would, while
// the shortcuts below write the scene's flags directly to start later in the story. A flag alone
// changes neither the target list nor the widgets, so a shortcut or test that needs those also
// removes the targets and calls RefreshSceneWidgets. The order is Enter first, then shortcuts,
// then Open or Play, because Enter begins a new game and drops whatever was set before.
class BombRoom : public ScreenWalk<TScreen_12, kBombRoom> {
public:
    // A new game entered straight into scene 12; `stage` 1 skips the
    // arrival trailer.
    void Enter(int stage = 1, int options = TDifficulty::kDefaultOptions)
    {
        // A fatal failure inside NewGame returns only from NewGame, so the next line passes it on
        // and stops this method too. Callers of Enter that index or dereference afterwards rely on
        // their own asserts.
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        // Cleared after the new game and before the scene is entered, so CountTrack and Tracks
        // report only music started from the entry on.
        Tracks().clear();
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->m_bSSPresent = true;
        m_app->SetState(kBombRoom, false);
        ASSERT_EQ(GameApp::GetState(), kBombRoom);
        // Written after SetState and before the fade-in is waited out, which is still in time:
        // with 1 here the arrival trailer and its track 19 do not start. With 0 the fade-in brings
        // the trailer.
        Scene().m_iCurState = stage;
        Play(kFadeIn);
    }
    void Open(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    std::string Held() { return Scene().Held(); }
    int CountTrack(int track) { return static_cast<int>(std::count(Tracks().begin(), Tracks().end(), track)); }
    // Counts entries instead of asking whether one exists, so an object offered twice gives 2 and
    // fails a check that expects 1.
    int CountUsables(const std::string& widget)
    {
        return static_cast<int>(std::count_if(Scene().m_UsableObjects.begin(), Scene().m_UsableObjects.end(),
                                              [&](const t_usable_object& u) { return u.widgetName == widget; }));
    }
    // The running trailer's skip button calls this id's skip.
    std::string SkipCallback()
    {
        // An absent or hidden button leaves the string empty, so a result of "" is how the tests
        // state that no trailer is running.
        hxWidget* skip = Find("TrailerSkip");
        std::string callback;
        if (skip != nullptr && Visible(skip))
            skip->GetProperty("OnClickCallback", callback);
        return callback;
    }
    void LeaveAndReturn()
    {
        // Goes through SetState and not through Target_Back, so neither an item in the hand nor
        // trailer 4 can get in the way of leaving.
        m_app->SetState(kShop, false);
        m_app->SetState(kBombRoom, false);
        Play(kFadeIn);
    }
    // Saved as the game saves on a change of state, and loaded back.
    void SaveAndLoad() { LoadEdited("version=", "version="); }
    // The saved document as text, with `from` replaced by `to`, loaded back.
    void LoadEdited(const std::string& from, const std::string& to)
    {
        // SaveAndLoad passes the same text twice, so its document stays as saved and only the
        // round trip is tested. Other callers pass an attribute with its value, for example
        // m_iZ1ClickCnt="0", and the text has to match what the save wrote, quotes included.
        ASSERT_NO_FATAL_FAILURE(ReloadEdited(from, to));
        // At a hundredth of a second a step, half a second for the loaded scene to run before it
        // is looked at. That is shorter than some waits need, so callers that depend on the
        // fade-in play kFadeIn as well.
        Step(50);
    }
    // The man down and the stone trailer over, as the story leaves them.
    void StoneThrown()
    {
        // Both flags are set because they mean different moments: Playing turns true at the throw,
        // Played at the trailer's end. The work query, for one, reports the stone as work again
        // when Playing alone is false.
        Scene().m_bTrailer2Playing = Scene().m_bTrailer2Played = true;
        Scene().RemoveTargetObject("Target_stone");
        Scene().RemoveTargetObject("Target_use_stone");
        // Needed after the direct writes above: the refresher decides from the flags what is
        // visible, such as the sparkle on the stone's place.
        Scene().RefreshSceneWidgets();
    }
    void Handcuffed()
    {
        // The stone comes first in the story, so its flags and targets are settled before the
        // man's. Three is the highest value the stir count keeps.
        StoneThrown();
        Scene().m_iZ1ClickCnt = 3;
        Scene().m_bHandcuffsUsed = true;
        // Taking the close-up's entry away is what its real ending does. The refresh that follows
        // then uncovers Target_SA, which stays hidden while the man is loose.
        Scene().RemoveTargetObject("Target_zoom_1");
        Scene().RefreshSceneWidgets();
    }
    // The wheel stands at `position` (its target and what it shows).
    void SetWheel(int wheel, float position)
    {
        // The four positions are separate members, so an array of pointers lets a wheel number
        // from 0 to 3 choose one. A number outside that range would index past the array.
        TScreen_12& s = Scene();
        const std::array<float*, 4> targets{&s.m_fZ3Code0, &s.m_fZ3Code1, &s.m_fZ3Code2, &s.m_fZ3Code3};
        *targets[static_cast<size_t>(wheel)] = position;
        // The spring gets the same number for its value and its target, so the wheel stands at
        // once. If only the stored position changed, the next updates would roll the wheel towards
        // it and a digit read in between could be another one.
        s.m_Wheels[static_cast<size_t>(wheel)].value = position;
        s.m_Wheels[static_cast<size_t>(wheel)].target = position;
    }
    std::array<int, 4> Digits()
    {
        // Left to right, in the order the code is read, so the result can be compared with 9, 6,
        // 5, 2 directly.
        return {Scene().GetCodeDigit(0), Scene().GetCodeDigit(1), Scene().GetCodeDigit(2), Scene().GetCodeDigit(3)};
    }
    // Clicks on each wheel, one frame apart, then the roll waited out.
    void Turn(const std::array<int, 4>& clicks)
    {
        // All clicks go into one script without waits between them, so the wheels are still
        // rolling while later ones are turned. The zone names count from 1 while the array counts
        // from 0: clicks[0] presses z3_Target_cod_1.
        std::string steps;
        for (int wheel = 0; wheel < 4; ++wheel)
            for (int i = 0; i < clicks[static_cast<size_t>(wheel)]; ++i)
                steps += "click z3_Target_cod_" + std::to_string(wheel + 1) + "\n";
        // The closing second lets the wheels come to rest. The drawer opens only when they stand
        // on the code, so a check made straight after the last click would come too early.
        Play(steps + "wait 1 s\n");
    }
    // A zone the data keeps hidden and deaf made clickable.
    void Reveal(const char* widget)
    {
        // Both properties are needed: the colour makes the widget opaque and the other lets it
        // receive the mouse. The scene's flags and lists are untouched, so what a click then does
        // is decided by the scene's own rules.
        hxWidget* found = Find(widget);
        ASSERT_NE(found, nullptr) << widget;
        found->SetProperty("Color", "0xFFFFFFFF", 0);
        found->SetProperty("IgnoreMouseClicks", "0", 0);
    }
    // Close-up 3 open with the drawer opened by its code.
    void OpenDrawer()
    {
        // Call this on a freshly entered scene. The wheels start at 2, 8, 5 and 4, so these clicks
        // bring them to 8, 14, 13 and 10. A wheel shows (position mod 9) + 1, which gives 9, 6, 5
        // and 2.
        Open(3);
        Turn({6, 6, 8, 6});
        ASSERT_TRUE(Scene().m_bZ3OpenBoxPlayed);
        Play("wait anim screen\\screen_12\\zoom_3\\z3_open_box.xml\n");
    }
    // Close-up 3 emptied.
    void DrawerEmptied()
    {
        // Sets flags only: the drawer's own opened flag, the target list and the widgets stay as
        // they were. Target_zoom_3 therefore remains a target, and a test that looks at the
        // sparkles has to refresh afterwards.
        TScreen_12& s = Scene();
        s.m_bWireRClicked = s.m_bZ3BoxBClicked = s.m_bWireL2Clicked = true;
        // The sticks are bits and not a count: the first one gathered gives 2, and 14 is 2 + 4 +
        // 8, all three.
        s.m_iZ3Dynamite = 14;
        s.m_iZ3BoxClicked = 3;
        s.m_bZ3ChronometerTaken = s.m_bZ3InvDynamiteTaken = true;
    }
    // Everything of scene 12 done.
    void AllDone()
    {
        // Built to be called again and again on one scene. The work test spoils a few flags in
        // each row and calls this to restore them, so a flag that a new row clears must be set
        // again somewhere in here. What it does not restore is the inventory.
        Handcuffed();
        // Locked, as the rows before the open drawer's expect.
        Scene().m_bZ3OpenBoxPlayed = false;
        DrawerEmptied();
        TScreen_12& s = Scene();
        // Trailer 3 counts as played, so the code is known to the player. That is why the wheels
        // below must also stand on it: with the drawer locked, wheels off the code would be work
        // left.
        s.m_bSSUsed = s.m_bTrailer3Playing = s.m_bTrailer3Played = true;
        s.m_bZ2UseClicked = s.m_bCanineUsed = s.m_bCartGoAwayPlayed = true;
        s.m_bZ2OpenDoorClicked = s.m_bZ2ChronometerTaken = true;
        s.m_bDynamiteUsed = s.m_bDynamiteClicked = s.m_bClawHammerUsed = s.m_bToothTaken = true;
        // The wheels on the code.
        SetWheel(0, 8.0f);
        // 14 mod 9 is 5, which shows 6. The next two follow the same way: 13 leaves 4 and shows 5,
        // 10 leaves 1 and shows 2. Any position a multiple of nine away would show the same digit.
        SetWheel(1, 14.0f);
        SetWheel(2, 13.0f);
        SetWheel(3, 10.0f);
    }
};

// --- Entering -------------------------------------------------------------------------------

TEST_F(BombRoom, TheEntryListsItsTargetsLoopsTrailersAndChannelAndSetsNoMusic)
{
    // Entered at stage 1, so the list of tracks can be expected empty further down; a first
    // arrival would have put track 19 in it.
    Enter();
    std::vector<std::string> targets;
    // Name and cursor kind are joined into one string so that a single comparison covers names,
    // kinds and order, and a failure prints readable lists.
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    // The zones of all four close-ups are listed from the entry on, even while the close-ups are
    // shut. Three targets are absent because the story adds them later: Vantrel6 after trailer 3,
    // Target_dinamit when the dynamite is placed and z4_Target_TOOTH after the hammer.
    const std::vector<std::string> expected = {
        "Target_Back:5", "Target_stone:15", "Target_SA:2", "Target_use_stone:2", "Target_zoom_1:14",
        "Target_zoom_2:14", "Target_zoom_3:14", "Target_zoom_4:14", "z1_Target_1:2", "z1_Target_2:2",
        "z2_Target_click_door:2", "z2_Target_USE:2", "z2_Target_cart:2", "z3_Target_info:2", "z3_Target_wire_R:2",
        "z3_Target_wire_L:2", "z3_Target_wire_L2:2", "z3_Target_dynamite:2", "z3_box_b:2", "z3_dynamite1:2",
        "z3_dynamite2:2", "z3_dynamite3:2", "z3_Target_box:2", "z3_Target_box2:2", "z3_Target_cod_1:2",
        "z3_Target_cod_2:2", "z3_Target_cod_3:2", "z3_Target_cod_4:2", "z3_Target_in_box:2", "z3_Target_note:2",
        "z4_Target_use_dynamite:2", "z4_Target_use_TOOTH:2", "z4_Target_SA_b:2"};
    EXPECT_EQ(targets, expected);
    // Things to take or use are added when the story reaches them, for instance the handcuffs
    // after a stir of the man or the shard behind the door of close-up 2.
    EXPECT_TRUE(Scene().m_PickableObjects.empty());
    EXPECT_TRUE(Scene().m_UsableObjects.empty());
    EXPECT_EQ(Ambience(), 6);
    EXPECT_TRUE(Tracks().empty());
    // The loops of close-ups 2, 3 and 4 run from the entry too, not from the opening of the
    // close-up.
    for (const char* loop :
         {"screen\\screen_12\\loop_light.xml", "screen\\screen_12\\loop_zona.xml", "screen\\screen_12\\zoom_2\\z2_loop.xml",
          "screen\\screen_12\\zoom_3\\z3_loop.xml", "screen\\screen_12\\zoom_4\\z4_loop_light.xml",
          "screen\\screen_12\\zoom_4\\z4_loop_effect.xml", "screen\\screen_12\\zoom_4\\z4_loop_lianas.xml"})
        EXPECT_TRUE(Playing(loop)) << loop;
    // These handlers are tied by name, so a misspelt one would still compile. Looking for each in
    // the registry finds it here and not at the first click on a skip button.
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    for (const char* name : {"TrailerSkipBtn1121", "TrailerSkipBtn1122", "TrailerSkipBtn1123", "TrailerSkipBtn1124",
                             "S12_ZOOM1_CLOSE", "S12_ZOOM4_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    // Trailers 2 and 3 share a folder: the rewind shows material from the same place as the
    // stone's trailer.
    EXPECT_EQ(Scene().Trailer(3)->m_sFolder, Scene().Trailer(2)->m_sFolder);
    // An assert and not an expectation, because the next lines index the vector.
    ASSERT_EQ(Scene().m_ChronoChannels.size(), 1u);
    EXPECT_EQ(Scene().m_ChronoChannels[0].folder, "screen\\screen_12\\chrono_z4\\");
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemTotalCount, 3);
    // The man still stands: no bubble to use yet.
    EXPECT_TRUE(Visible("Target_zoom_1"));
    // It is in the target list above and yet not visible. The list says what may answer a click,
    // the refresher says what can be seen, and this zone needs both.
    EXPECT_FALSE(Visible("Target_SA"));
}

// The stage in m_iCurState decides: 0 brings the trailer, and the trailer's end moves it to 1.
// Since the stage belongs to the scene and survives leaving it, the second visit starts no track
// 19 and the count stays at 1.
TEST_F(BombRoom, TheFirstArrivalPlaysItsTrailerWithoutTheBarAndLaterVisitsDoNot)
{
    Enter(0);
    EXPECT_EQ(Music(), 19);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1121");
    // Skipping takes the trailer to its end by its normal way, so the wait for stage 1 also proves
    // that the end's work was done after a skip.
    Play("skip-trailer\nwait Screen_12.m_iCurState == 1\n");
    EXPECT_EQ(Music(), 1);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    LeaveAndReturn();
    EXPECT_EQ(CountTrack(19), 1);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(SkipCallback(), "");
}

// A save taken while trailer 2, 3 or 4 plays: the next fade-in starts it
// again from its beginning, and its end does what it would have done.
TEST_F(BombRoom, ASaveDuringALaterTrailerReplaysItFromItsStartAfterTheLoad)
{
    // Each row starts one trailer by the player's own clicks, names its skip handler and its
    // played flag, and checks what the end has to set going. The same end check after a load shows
    // that the loaded trailer is fully tied up again, not just showing pictures.
    struct Case {
        const char* name;
        std::function<void(BombRoom&)> start;
        const char* skip;
        const char* played;
        std::function<void(BombRoom&)> check;
    } const cases[] = {
        {"the stone", [](BombRoom& t) { t.Play("click Target_stone\nclick Target_use_stone\n"); }, "TrailerSkipBtn1122",
         "m_bTrailer2Played",
         [](BombRoom& t) {
             // The end of trailer 2 starts ch1, and the message comes only when ch1 ends, so the
             // two are checked on either side of a wait.
             EXPECT_TRUE(t.Playing("screen\\screen_12\\ch1.xml"));
             t.Play("wait anim screen\\screen_12\\ch1.xml\n");
             EXPECT_EQ(t.Message(), "It looks like chronometer allowed for Vantrel to be in frozen time zone.");
         }},
        {"the rewind",
         [](BombRoom& t) {
             // The bubble can be used only once the man is handcuffed. The click on it plays use_c
             // first and trailer 3 begins at the end of that animation, hence the wait before the
             // save.
             t.Handcuffed();
             t.Play("chrono on Target_SA\nwait anim screen\\screen_12\\use_c.xml\n");
         },
         "TrailerSkipBtn1123", "m_bTrailer3Played",
         [](BombRoom& t) {
             // The villain is no target before this point, so his presence in the list shows that
             // the trailer's end ran.
             EXPECT_EQ(t.TargetKind("Vantrel6"), 2);
             EXPECT_TRUE(t.Playing("screen\\screen_12\\ch2.xml"));
         }},
        {"the leave",
         [](BombRoom& t) {
             t.StoneThrown();
             // With close-up 3 emptied the way back goes through trailer 4; otherwise the click
             // would leave for the shop directly and there would be no trailer to save in.
             t.DrawerEmptied();
             t.Play("click Target_Back\n");
         },
         "TrailerSkipBtn1124", "m_bTrailer4Played",
         [](BombRoom& t) { t.Play("wait state 27\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        c.start(*this);
        // Stops here unless the trailer is really running, since a save taken outside it would let
        // the remaining checks speak about the wrong situation.
        ASSERT_EQ(SkipCallback(), c.skip);
        SaveAndLoad();
        ASSERT_EQ(GameApp::GetState(), kBombRoom);
        EXPECT_EQ(Music(), 19);
        // The bar's hidden state has to come back with the trailer and go away again with its end;
        // both halves are checked, before and after the skip.
        EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
        EXPECT_EQ(SkipCallback(), c.skip);
        // The row's flag name is put into the script's variable path, so it must be spelt exactly
        // as the scene member is.
        Play(std::string("skip-trailer\nwait Screen_12.") + c.played + " == 1\n");
        EXPECT_EQ(Music(), 1);
        EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
        c.check(*this);
    }
}

// --- The stone and the man on guard ------------------------------------------------------------

TEST_F(BombRoom, TheStoneHitsTheManOnlyWhenCarriedFromTheWall)
{
    // The first two rows leave the throw undone and their targets in place, the third goes through
    // with it. The last column drives the checks: sound, flag and both targets must all agree with
    // it.
    struct Case {
        const char* name;
        const char* steps;
        const char* message;  // null: none from the scene
        bool thrown;
    } const cases[] = {
        {"nothing held", "click Target_use_stone\n", "He is armed but he doesn't see me. I need be accurate.", false},
        {"another item", "use inventory_dynamite on Target_use_stone\n", nullptr, false},
        {"the stone", "click Target_stone\nclick Target_use_stone\n", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        // Given in all rows, though only the second one uses it. It must be in the bar before the
        // script names it.
        Give("inventory_dynamite");
        // Empties the message line so that Message() can only return something the row's own steps
        // caused.
        ClearHint();
        Play(c.steps);
        if (c.message != nullptr) {
            EXPECT_EQ(Message(), c.message);
        }
        // Playing is checked and not Played: right after the click the trailer has just begun.
        EXPECT_EQ(Scene().m_bTrailer2Playing, c.thrown);
        EXPECT_EQ(CountPlayed("SE_s12_wall_stone"), c.thrown ? 1 : 0);
        EXPECT_EQ(Scene().IsTarget("Target_stone"), !c.thrown);
        // Once thrown there is nothing left to throw at.
        EXPECT_EQ(Scene().IsTarget("Target_use_stone"), !c.thrown);
        if (!c.thrown)
            continue;
        EXPECT_EQ(Held(), "");
        EXPECT_FALSE(Visible("wall_stone"));
        EXPECT_FALSE(Visible("Particle_stone"));
        EXPECT_EQ(Music(), 19);
        EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1122");
        // A failure answer would come a little after the click, so its sound is counted only once
        // two seconds have passed. The stone was consumed by the throw and must not also count as
        // wrongly used.
        Play("wait 2 s\n");
        EXPECT_EQ(CountPlayed("SE_CLICK_FAIL"), 0);
    }
}

// The stone taken from the wall and given back, by a right click or by a
// click on a close-up's entry that does not use it: it lies again as it
// lay, under its zone (the window shows there what it showed before it was
// taken), deaf as its layout made it, and a click at its place takes it
// again.
TEST_F(BombRoom, TheStoneGivenBackLiesUnderItsZoneAsBeforeAndIsTakenAgainThere)
{
    // The two rows give the stone back by different paths, and the later checks are the same for
    // both, because the result must not depend on the path. The widget wall_stone is itself the
    // thing carried, so its place, look and deafness all have to be restored.
    struct Case {
        const char* name;
        const char* giveBack;
    } const cases[] = {
        {"a right click", "drop\nwait 2 s\n"},
        {"a click on a close-up", "click Target_zoom_2\nwait 2 s\nclose-zoom\nwait 1 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without sparkles nothing moves over the stone's place, which the comparison of zero
        // changed pixels needs.
        Enter(1, kNoSparkles);
        // The box is measured before anything is taken, so both frames are compared over the
        // stone's first place.
        const FrameBox zone = BoxOf(Find("Target_stone"));
        // The pointer is parked well away in both frames. Left over the zone, the cursor itself
        // would be drawn into one of them and count as a change.
        MoveMouseTo(600, 60);
        Step(2);
        const PresentedFrame before(*m_app);
        ASSERT_TRUE(before.Drawn());
        Play("click Target_stone\n");
        ASSERT_EQ(Held(), "wall_stone");
        Play(c.giveBack);
        ASSERT_EQ(Held(), "");
        // The item flies back to its place for a while after it is released. A frame taken during
        // the flight would differ, so the test makes sure it has landed.
        ASSERT_FALSE(m_app->m_Cursor.HasFlyingItems());
        MoveMouseTo(600, 60);
        Step(2);
        const PresentedFrame after(*m_app);
        EXPECT_EQ(PixelsChanged(before, after, zone), 0);
        // The layout makes the stone deaf so that the click goes to its zone, Target_stone. If the
        // stone came back listening, it could take the click meant for the zone.
        EXPECT_EQ(Find("wall_stone")->GetInt("IgnoreMouseClicks"), 1);
        Play("click Target_stone\n");
        EXPECT_EQ(Held(), "wall_stone");
    }
}

// Close-up 3 after the right wire, the small box and the three sticks:
// closed and opened again, straight away or after the game was saved and
// loaded, it shows what it showed before it closed: the sticks gone into
// the bundle, the box and the bundle in their new colours.
TEST_F(BombRoom, CloseUp3OpenedAgainShowsTheWireTheBoxAndTheSticksAsTheyWereLeft)
{
    // The waits keep the scene's order: the sticks answer only once the small box is open, and
    // z3_dynamite_oll runs once all three are gathered. The right wire has no such tie to the
    // sticks but leaves its own picture to be compared.
    constexpr const char* kSteps = "click z3_Target_wire_R\nwait anim screen\\screen_12\\zoom_3\\z3_wire_R.xml\n"
                                   "click z3_box_b\nwait anim screen\\screen_12\\zoom_3\\z3_B_box.xml\n"
                                   "click z3_dynamite1\nclick z3_dynamite2\nclick z3_dynamite3\n"
                                   "wait anim screen\\screen_12\\zoom_3\\z3_dynamite3.xml\n"
                                   "wait anim screen\\screen_12\\zoom_3\\z3_dynamite_oll.xml\n";
    // The screen area that is compared. The mouse is parked at 100, 40, which lies outside it.
    const FrameBox frame{195, 93, 635, 510};
    auto shown = [&] {
        MoveMouseTo(100, 40);
        // Holds the looping animations still for as long as the object lives. It stays alive until
        // the lambda returns, so the frame is captured while they are held; without it two frames
        // could show the same loops at different points.
        const LoopsHeldStill still;
        Step(2);
        return PresentedFrame(*m_app);
    };
    // The first round tests what closing and opening keeps in memory, the second what can be
    // rebuilt from the saved flags alone.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "after a save and a load" : "at once");
        Enter(1, kNoSparkles);
        Open(3);
        Play(kSteps);
        // All three sticks are gathered, 2 + 4 + 8. If a click had missed, both frames might still
        // be equal and the test would prove too little.
        ASSERT_EQ(Scene().m_iZ3Dynamite, 14);
        const PresentedFrame before = shown();
        ASSERT_TRUE(before.Drawn());
        Play("close-zoom\nwait 1 s\n");
        ASSERT_FALSE(Scene().m_bZoom3);
        if (reload) {
            SaveAndLoad();
            Play(kFadeIn);
            // Set once more after the load and followed by a refresh, so that the second frame is
            // taken without sparkles just like the first.
            m_app->GetMenu()->m_Difficulty.m_iOptions = kNoSparkles;
            Scene().RefreshSceneWidgets();
        }
        Open(3);
        EXPECT_EQ(PixelsChanged(before, shown(), frame), 0);
    }
}

// Clicks on the man's body ("1") and hand ("2"): the count, the third
// stir's sound and the handcuffs offered once.
TEST_F(BombRoom, TheManCountsHisStirsUpToThreeAndOffersTheHandcuffsOnce)
{
    // The rows follow one rule. The body brings the count from 0 to 1 and no further. The hand
    // adds one up to 3, and plays the third stir except when the count stands at 1. So 2222 plays
    // it at the first, third and fourth click, three times, while 122 plays it once.
    struct Case {
        const char* clicks;
        int count;
        int thirdStirs;
        bool offered;
    } const cases[] = {
        {"2", 1, 1, true},
        {"22", 2, 1, true},
        {"111", 1, 0, false},
        {"122", 3, 1, true},
        {"12222", 3, 3, true},
        {"2222", 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        Enter();
        StoneThrown();
        Open(1);
        // The characters of the row are the clicks in order: each one completes the widget name
        // z1_Target_1 or z1_Target_2. The second after each click gives its animation time before
        // the next.
        for (const char* k = c.clicks; *k != '\0'; ++k)
            Play(std::string("click z1_Target_") + *k + "\nwait 1 s\n");
        EXPECT_EQ(Scene().m_iZ1ClickCnt, c.count);
        EXPECT_EQ(CountPlayed("SE_s12z1_click2"), c.thirdStirs);
        // Stays at one even where the third stir played three times, as in 12222. A second entry
        // would offer the same pair of handcuffs again.
        EXPECT_EQ(CountUsables("z1_handcuffs"), c.offered ? 1 : 0);
        if (c.thirdStirs > 0) {
            EXPECT_EQ(Message(), "It's safely with gun.");
        }
    }
}

// Runs the man's end and the first bubble by real clicks, from the hand of the man to the
// villain's code. The shortcut Handcuffed stands for the first half of this path, so a change in
// what the handcuffs do has to be made there too.
TEST_F(BombRoom, HandcuffsCloseCloseUp1AndUncoverTheBubbleWhichTakesTheChronometerCleanly)
{
    Enter();
    StoneThrown();
    // The bubble stays out of reach while the man is loose.
    EXPECT_FALSE(Visible("Target_SA"));
    // The zone is a target from the entry on and merely hidden. The handcuffs therefore only have
    // to make it visible, not to list it.
    EXPECT_TRUE(Scene().IsTarget("Target_SA"));
    Open(1);
    // The handcuffs can be picked up only after z1_click3 has ended, hence the wait. They are then
    // used on z1_Target_head, which is not in the scene's target list but is the place this usable
    // object belongs to.
    Play("click z1_Target_2\nwait anim screen\\screen_12\\zoom_1\\z1_click3.xml\n"
         "click z1_handcuffs\nclick z1_Target_head\n");
    EXPECT_TRUE(Scene().m_bHandcuffsUsed);
    EXPECT_EQ(CountPlayed("SE_s12z1_handcuffs"), 1);
    // The close-up shuts by itself once the animation is over; the test sends no close step. The
    // extra second lets it finish before the entry is checked.
    Play("wait anim screen\\screen_12\\zoom_1\\z1_handcuffs.xml\nwait Screen_12.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_SA"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    // Empty-handed: the game's time-frozen answer.
    ClearHint();
    Play("click Target_SA\n");
    EXPECT_FALSE(Message().empty());
    EXPECT_FALSE(Scene().m_bSSUsed);
    ClearHint();
    Play("chrono on Target_SA\n");
    // The flag turns true at the click, while the trailer starts only at the end of use_c. Between
    // the two the bubble is already no target, so a second click cannot use it twice.
    EXPECT_TRUE(Scene().m_bSSUsed);
    EXPECT_EQ(Held(), "");
    EXPECT_FALSE(Scene().IsTarget("Target_SA"));
    EXPECT_TRUE(Playing("screen\\screen_12\\use_c.xml"));
    // The chronometer is used up here: no failure answer follows.
    Play("wait 2 s\n");
    EXPECT_EQ(CountPlayed("SE_CLICK_FAIL"), 0);
    EXPECT_EQ(Message(), "");
    Play("wait anim screen\\screen_12\\use_c.xml\n");
    EXPECT_TRUE(Scene().m_bTrailer3Playing);
    EXPECT_EQ(Music(), 19);
    // The villain becomes clickable when trailer 3 ends, and the click is what makes him speak:
    // the code is not told by the trailer's end itself.
    Play("skip-trailer\nwait Screen_12.m_bTrailer3Played == 1\nwait 1 s\nclick Vantrel6\n");
    EXPECT_EQ(Message(), kCode);
}

// --- Close-up 2: the cart and the door ----------------------------------------------------------

TEST_F(BombRoom, TheCartMovesOnlyWithTheCanineOnItsWheelAndTheDoorOpensOnlyBehindIt)
{
    // Shows what each click may change while the door is still shut. The wheel can be turned once,
    // the canine only fixes the cart, and a further click moves it. A door clicked too early plays
    // an animation and gives nothing.
    struct Case {
        const char* name;
        const char* steps;
        bool wheel, canine, moved;
        const char* animation;
        const char* message;
    } const cases[] = {
        {"the wheel", "click z2_Target_USE\n", true, false, false, "screen\\screen_12\\zoom_2\\z2_click_wheel.xml",
         nullptr},
        {"the cart, nothing held", "click z2_Target_cart\n", false, false, false,
         "screen\\screen_12\\zoom_2\\z2_click_cart.xml",
         "I'd better fixate the wheel with something if I want to move the cart aside."},
        {"the cart, another item", "use inventory_dynamite on z2_Target_cart\n", false, false, false, nullptr, nullptr},
        {"the canine", "use inventory_canine on z2_Target_cart\n", false, true, false,
         "screen\\screen_12\\zoom_2\\z2_use_fang.xml", nullptr},
        {"the cart after the canine", "use inventory_canine on z2_Target_cart\nwait 1 s\nclick z2_Target_cart\n", false,
         true, true, "screen\\screen_12\\zoom_2\\z2_cart_go_away.xml", nullptr},
        {"the door before the cart", "click z2_Target_click_door\n", false, false, false,
         "screen\\screen_12\\zoom_2\\z2_click_door.xml", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        StoneThrown();
        // Both items are given in each row so that the third and fourth rows can name theirs, and
        // so that the check below can tell a consumed canine from one that was never there.
        Give("inventory_dynamite");
        Give("inventory_canine");
        Open(2);
        ClearHint();
        Play(c.steps);
        EXPECT_EQ(Scene().m_bZ2UseClicked, c.wheel);
        // The wheel's zone goes away for either of two reasons: it was clicked, or the cart was
        // moved. In the fifth row the wheel was never clicked and the zone is gone all the same.
        EXPECT_EQ(Scene().IsTarget("z2_Target_USE"), !c.wheel && !c.moved);
        EXPECT_EQ(Scene().m_bCanineUsed, c.canine);
        EXPECT_EQ(Has("inventory_canine"), !c.canine);
        EXPECT_EQ(Scene().m_bCartGoAwayPlayed, c.moved);
        EXPECT_EQ(Scene().IsTarget("z2_Target_cart"), !c.moved);
        EXPECT_FALSE(Scene().m_bZ2OpenDoorClicked);
        if (c.animation != nullptr) {
            EXPECT_TRUE(Playing(c.animation));
        }
        if (c.message != nullptr) {
            EXPECT_EQ(Message(), c.message);
        }
    }
    // The door behind the moved cart gives the fifth shard; taking it
    // closes the close-up for good.
    Enter();
    StoneThrown();
    // The flags stand for the cart's whole course, and the two removals below do what moving it
    // does to the target list. Without them the zones of a cart that is gone would still answer.
    Scene().m_bZ2UseClicked = Scene().m_bCanineUsed = Scene().m_bCartGoAwayPlayed = true;
    Scene().RemoveTargetObject("z2_Target_cart");
    Scene().RemoveTargetObject("z2_Target_USE");
    Open(2);
    Play("click z2_Target_click_door\n");
    EXPECT_TRUE(Scene().m_bZ2OpenDoorClicked);
    EXPECT_EQ(CountPlayed("SE_s12z2_open_door"), 1);
    EXPECT_EQ(Message(), "A-ha! Another part of chronometer!");
    EXPECT_FALSE(Scene().IsTarget("z2_Target_click_door"));
    // The shard is listed at the click but lies behind a door that is still opening, so the script
    // waits for the animation before it takes it.
    EXPECT_TRUE(IsPickable("z2_chronometer"));
    Play("wait anim screen\\screen_12\\zoom_2\\z2_open_door.xml\nclick z2_chronometer\n"
         "wait Screen_12.m_bZoom2 == 0\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bZ2ChronometerTaken);
    EXPECT_TRUE(Has("inventory_chronometer_shard_5"));
    // The shard was the last thing in this close-up. Its entry leaves the list and its sparkle
    // goes out, so there is no way to open it again.
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_FALSE(Visible("Particle_zoom_2"));
}

// --- The way back -------------------------------------------------------------------------------

TEST_F(BombRoom, TheWayBackWaitsForAnEmptyHandAndLeavesThroughTrailer4EveryTimeCloseUp3IsEmpty)
{
    // The first row is emptied and yet starts no trailer: the hand is looked at before close-up 3.
    // The second leaves at once and the third through the trailer, and both end in the shop.
    struct Case {
        const char* name;
        bool held;
        bool emptied;
        bool trailer;
        TGameState after;
    } const cases[] = {
        {"an item held", true, true, false, kBombRoom},
        {"close-up 3 not emptied", false, false, false, kShop},
        {"close-up 3 emptied", false, true, true, kShop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        StoneThrown();
        if (c.emptied)
            DrawerEmptied();
        Give("inventory_dynamite");
        Play(c.held ? "use inventory_dynamite on Target_Back\n" : "click Target_Back\n");
        EXPECT_EQ(Scene().m_bTrailer4Playing, c.trailer);
        if (c.trailer)
            Play("skip-trailer\n");
        // Long enough for a departure to be completed. In the first row the same time proves that
        // none was begun.
        Play("wait 3 s\n");
        EXPECT_EQ(GameApp::GetState(), c.after);
    }
    // Once played, trailer 4 plays again on the next way back.
    m_app->SetState(kBombRoom, false);
    Play(kFadeIn);
    EXPECT_TRUE(Scene().m_bTrailer4Played);
    // Track 19 was already played by the loop's last row, so the check is made on the difference
    // and not on a fixed number.
    const int before = CountTrack(19);
    Play("click Target_Back\n");
    EXPECT_EQ(CountTrack(19), before + 1);
    EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1124");
}

// Leaving is not instant: after the trailer the state is still the bomb maker's place while the
// screen fades out. A click that reached the way back in that gap would start the trailer over and
// hide the bar again.
TEST_F(BombRoom, AClickOnTheWayBackWhileLeavingDoesNotStartTrailer4Again)
{
    Enter();
    StoneThrown();
    DrawerEmptied();
    Play("click Target_Back\nskip-trailer\nwait Screen_12.m_bTrailer4Played == 1\n");
    // Makes sure the gap has really been caught. Were the shop already entered, the click below
    // would test nothing.
    ASSERT_EQ(GameApp::GetState(), kBombRoom);
    const int before = CountTrack(19);
    // The fade-out holds the mouse: the press lands on it.
    ClickBeneath("Target_Back");
    Play("wait state 27\n");
    EXPECT_EQ(CountTrack(19), before);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
}

// --- The refresher -----------------------------------------------------------------------------

TEST_F(BombRoom, TheSparklesFollowTheWorkAndAllGoWithTheOptionOff)
{
    // Each row lists the particles it expects, and the loop checks all six, so one that is shown
    // by mistake fails as well as one that stays dark.
    struct Case {
        const char* name;
        int options;
        std::function<void(BombRoom&)> setUp;
        std::vector<const char*> shown;
    } const cases[] = {
        {"a new visit", TDifficulty::kDefaultOptions, [](BombRoom&) {},
         {"Particle_stone", "Particle_zoom_1", "Particle_zoom_2", "Particle_zoom_3", "Particle_zoom_4"}},
        {"the man handcuffed, dynamite placed", TDifficulty::kDefaultOptions,
         [](BombRoom& t) {
             // Handcuffed puts out the sparkles of the stone and of close-up 1. Placed dynamite
             // lights Particle_dynamite until it is fired, which the next row shows by setting the
             // clicked flag as well.
             t.Handcuffed();
             t.Scene().m_bDynamiteUsed = true;
         },
         {"Particle_dynamite", "Particle_zoom_2", "Particle_zoom_3", "Particle_zoom_4"}},
        {"everything done", TDifficulty::kDefaultOptions,
         [](BombRoom& t) {
             t.Handcuffed();
             t.DrawerEmptied();
             TScreen_12& s = t.Scene();
             // Each close-up's sparkle goes with its last find: the shard for close-up 2, the
             // canine for close-up 4. Close-up 3 is settled by DrawerEmptied.
             s.m_bDynamiteUsed = s.m_bDynamiteClicked = s.m_bZ2ChronometerTaken = s.m_bToothTaken = true;
         },
         {}},
        {"sparkles off", kNoSparkles, [](BombRoom& t) { t.Scene().m_bDynamiteUsed = true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(1, c.options);
        c.setUp(*this);
        // The row's set-up wrote flags behind the scene's back, and the particles change only when
        // the refresher runs.
        Scene().RefreshSceneWidgets();
        for (const char* particle : {"Particle_dynamite", "Particle_stone", "Particle_zoom_1", "Particle_zoom_2",
                                     "Particle_zoom_3", "Particle_zoom_4"}) {
            // The wanted name is made a std::string so that the comparison with the listed
            // pointers goes by their letters. Two bare pointers would be compared by address,
            // which equal literals need not share.
            const bool shown = std::find(c.shown.begin(), c.shown.end(), std::string(particle)) != c.shown.end();
            EXPECT_EQ(Visible(particle), shown) << particle;
        }
    }
}

// --- Hints and work ------------------------------------------------------------------------------

TEST_F(BombRoom, TheHintFollowsTheStoryAndPointsAtEntriesWithoutUsingTheCharge)
{
    // The rows are stages of the story in order. Where the hint points at something to do, the
    // charge is used; where it only points at the entry of a close-up from the main view, the
    // charge is kept. A null in the last column means nothing is to be dragged.
    struct Case {
        const char* name;
        std::function<void(BombRoom&)> setUp;
        int zoom;  // open close-up, 0 none
        bool charge;
        const char* pointed;
        const char* dragged;
    } const cases[] = {
        {"the stone first", [](BombRoom&) {}, 0, true, "Target_stone", "Target_use_stone"},
        {"the man's body", [](BombRoom& t) { t.StoneThrown(); }, 1, true, "z1_Target_1", nullptr},
        {"the man's hand",
         [](BombRoom& t) {
             // At count 0 the hint shows the man's body, and at 1 his hand, which follows how the
             // stirs are counted.
             t.StoneThrown();
             t.Scene().m_iZ1ClickCnt = 1;
         },
         1, true, "z1_Target_2", nullptr},
        {"close-up 1 from the main view", [](BombRoom& t) { t.StoneThrown(); }, 0, false, "Target_zoom_1", nullptr},
        {"the chronometer on the bubble", [](BombRoom& t) { t.Handcuffed(); }, 0, true, "GAMEMENU_L_SS_button",
         "Target_SA"},
        {"the wheel", [](BombRoom& t) {
             // With the bubble used the story moves on to close-up 2. Opened, it yields its first
             // step, the wheel; seen from the main view in the next row, the same state yields its
             // entry.
             t.Handcuffed();
             t.Scene().m_bSSUsed = true;
         }, 2, true, "z2_Target_USE", nullptr},
        {"close-up 2 from the main view",
         [](BombRoom& t) {
             t.Handcuffed();
             t.Scene().m_bSSUsed = true;
         },
         0, false, "Target_zoom_2", nullptr},
        {"close-up 3 from the main view",
         [](BombRoom& t) {
             t.Handcuffed();
             TScreen_12& s = t.Scene();
             // Everything in close-up 2 is settled up to the shard, so the hint passes it by and
             // goes on to close-up 3.
             s.m_bSSUsed = s.m_bZ2UseClicked = s.m_bCanineUsed = s.m_bCartGoAwayPlayed = true;
             s.m_bZ2OpenDoorClicked = s.m_bZ2ChronometerTaken = true;
         },
         0, false, "Target_zoom_3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        c.setUp(*this);
        Scene().RefreshSceneWidgets();
        // Opened after the refresh, so the close-up opens over widgets that already match the
        // flags.
        if (c.zoom != 0)
            Open(c.zoom);
        ExpectHint(c.charge, c.pointed, c.dragged);
    }
}

class BombRoomWork : public BombRoom {
public:
    void RegisterClasses() override
    {
        BombRoom::RegisterClasses();
        RegisterSceneClass(kShop, [] { return std::unique_ptr<TGameScreen>(new TNeighbour<kShop>()); });
    }
    // Returns a reference, so a test sets the shop's answer by assigning to the call.
    bool& ShopWork() { return Neighbour<kShop>().m_bWork; }
};

TEST_F(BombRoomWork, OwnWorkFirstThenWithFlagTwoTheShopAndFlagOneNever)
{
    // The column shop is what the neighbour answers and work is what the query must return. Flags
    // 2 lets the query go on to the shop when nothing is left here; with 0 or 1 the shop's answer
    // must not show.
    struct Case {
        const char* name;
        std::function<void(BombRoomWork&)> setUp;
        int flags;
        bool shop;
        bool work;
    };
    const auto nothing = [](BombRoomWork&) {};
    // Each row starts from everything done and undoes one thing, so the result can be put down to
    // that one thing. The canine is the case that depends on the bar: an unfinished cart is work
    // only while the player holds what moves it.
    const Case cases[] = {
        {"the stone not thrown", [](BombRoomWork& t) { t.Scene().m_bTrailer2Playing = false; }, 1, false, true},
        {"the bubble waits", [](BombRoomWork& t) { t.Scene().m_bSSUsed = false; }, 0, false, true},
        {"the canine held", [](BombRoomWork& t) {
             t.Scene().m_bCanineUsed = t.Scene().m_bCartGoAwayPlayed = false;
             t.Give("inventory_canine");
         }, 0, false, true},
        {"the canine not held", [](BombRoomWork& t) {
             t.Scene().m_bCanineUsed = t.Scene().m_bCartGoAwayPlayed = false;
         }, 0, false, false},
        {"the wheels off the code after the villain spoke", [](BombRoomWork& t) { t.SetWheel(0, 9.0f); }, 0,
         false, true},
        // Each way a close-up ends settles its work, whatever was skipped.
        {"handcuffed at the first stir", [](BombRoomWork& t) { t.Scene().m_iZ1ClickCnt = 1; }, 0, false, false},
        {"the cart moved, its wheel never turned", [](BombRoomWork& t) { t.Scene().m_bZ2UseClicked = false; }, 0,
         false, false},
        {"the sticks gathered, the small box never opened",
         [](BombRoomWork& t) { t.Scene().m_bZ3BoxBClicked = false; }, 0, false, false},
        {"the drawer open, the wheels off the code",
         [](BombRoomWork& t) {
             // With the drawer already open the wheels no longer matter. Position 11 shows 3 and
             // would be work on a locked drawer, as the earlier row with wheel 0 at position 9
             // shows.
             t.Scene().m_bZ3OpenBoxPlayed = true;
             t.SetWheel(3, 11.0f);
         },
         0, false, false},
        {"the dynamite to fire", [](BombRoomWork& t) { t.Scene().m_bDynamiteClicked = false; }, 0, false, true},
        {"own work before the shop", [](BombRoomWork& t) { t.Scene().m_bToothTaken = false; }, 2, false, true},
        {"all done, flags 0", nothing, 0, true, false},
        {"all done, flag 1 never asks the shop", nothing, 1, true, false},
        {"all done, flag 2 and the shop's work", nothing, 2, true, true},
        {"all done, flag 2, the shop done", nothing, 2, false, false},
    };
    // One entry serves all rows, which is why AllDone has to restore every flag that a row may
    // have changed.
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AllDone leaves the bar alone, so the canine given in an earlier row is taken out here.
        // Left in, it would turn the row without the canine into work.
        m_app->m_Inventory.RemoveItem("inventory_canine");
        AllDone();
        c.setUp(*this);
        ShopWork() = c.shop;
        std::vector<int> visited;
        // The query notes the scene in visited, and the second call with the same vector returns
        // false even where work is left. This is what keeps a search from scene to scene from
        // going round in circles.
        EXPECT_EQ(Scene().HasSomethingToDo(visited, c.flags), c.work);
        EXPECT_FALSE(Scene().HasSomethingToDo(visited, c.flags));
    }
    std::vector<int> reachable;
    Scene().CollectReachableScenes(reachable);
    ASSERT_GE(reachable.size(), 2u);
    EXPECT_EQ(reachable[0], 112);
    EXPECT_EQ(reachable[1], 101);
    const size_t size = reachable.size();
    // Called again with the filled vector, it must add nothing: scenes already in the list are not
    // entered twice.
    Scene().CollectReachableScenes(reachable);
    EXPECT_EQ(reachable.size(), size);
}

// The shop has work, and still the hint points at nothing, drags nothing and keeps its charge.
// Target_Back, the way there, is not shown as an answer.
TEST_F(BombRoomWork, WithNothingLeftTheHintHandsOverToTheShopAndNeverPointsAtTheWayBack)
{
    Enter();
    AllDone();
    Scene().RefreshSceneWidgets();
    ShopWork() = true;
    ExpectHint(false, nullptr, nullptr);
}

// Nothing left here, in the shop or the park, work left in the park's
// suitcase and back at the story's start: the last resort, run on the
// shop, offers the first scene with work along the shop's own ways (here,
// the park, its suitcase), not the first of the story its map walk starts
// from.
TEST_F(BombRoom, WithNothingLeftTheHintOffersTheNearestSceneWithWorkOnTheShopsWays)
{
    Enter();
    AllDone();
    Scene().RefreshSceneWidgets();
    // This test uses the plain fixture because it needs the real shop and the scenes behind it.
    // The cast to a reference throws if the shop's state holds another class, so a wrong setup
    // ends the test at once.
    auto& shop = dynamic_cast<TScreen_11&>(Other(kShop));
    // The buttons are numbered from 1 up to and including kButtons.
    for (int n = 1; n <= TScreen_11::kButtons; ++n)
        shop.ButtonFlag(n) = true;
    shop.m_bSAUsed = shop.m_bMetalBirdTaken = shop.m_bArrowTaken = shop.m_bMetalBirdUsed = true;
    shop.m_bRightWingClicked = shop.m_bLeftWingClicked = shop.m_bUniformKeyTaken = shop.m_bHackSawUsed = true;
    shop.m_iFeatherClicked = 3;
    shop.m_bCupidUsed = shop.m_bArrowUsed = true;
    // Checks the setting before the hint is asked. The start of the story has work as well, which
    // is the point: a search in story order would stop there, while one along the shop's ways
    // finds the suitcase first.
    const struct {
        TGameState state;
        bool work;
    } own[] = {{kShop, false}, {kPark, false}, {kSuitcase, true}, {kStart, true}};
    for (const auto& o : own) {
        // A new list for each scene, since a shared one would carry the scenes already visited
        // into the next question. With flags 0 each answers only for itself.
        std::vector<int> visited;
        ASSERT_EQ(Other(o.state).HasSomethingToDo(visited, 0), o.work) << o.state;
    }
    Play("expect no-work\nexpect hint none\n");
    // The offer is read from the dialog's own text, which holds a scene id; it is therefore
    // compared with the id of the suitcase's state and not with 14.
    hxWidget* code = Find("T_Teleport_code");
    ASSERT_NE(code, nullptr);
    std::string text;
    code->GetProperty("Text", text);
    EXPECT_EQ(text, std::to_string(GetSceneIdOfState(kSuitcase)));
    // Accepting the offer has to lead to the same scene the text named, so both the number and the
    // way there are tested.
    Click("T_ok");
    Step(10);
    EXPECT_EQ(GameApp::GetState(), kSuitcase);
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(BombRoom, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    // A few members get values a new game does not have, so the comparison would notice an
    // attribute that always writes its default.
    Scene().m_iZ1ClickCnt = 2;
    Scene().m_bSSUsed = Scene().m_bTrailer3Played = true;
    // A wheel's position is saved as a whole number: 7.75 becomes 7 in the file and 7.0 after the
    // load, without rounding up.
    Scene().m_fZ3Code2 = 7.75f;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // Two elements of the same name lie inside each other, and the attributes are on the inner
    // one. Both steps are asserted because a null pointer would be followed on the next line.
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_12State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_12State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    // Walks the attributes as they stand in the document, so the resulting string fixes their
    // order as well as their values.
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The wheels are saved under names with m_i while the members are called m_f. The names in the
    // file are what old saves carry, so they are fixed here as they are.
    const std::string expected =
        "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bZoom4=0 m_bCartGoAwayPlayed=0 m_bZ2OpenDoorClicked=0 "
        "m_bCanineUsed=0 m_bZ2ChronometerTaken=0 m_iZ1ClickCnt=2 m_bHandcuffsUsed=0 m_iZ3Dynamite=0 m_iZ3Code0=2 "
        "m_iZ3Code1=8 m_iZ3Code2=7 m_iZ3Code3=4 m_bWireRClicked=0 m_bZ3BoxBClicked=0 m_bZ3OpenBoxPlayed=0 "
        "m_iZ3BoxClicked=0 m_bZ3ChronometerTaken=0 m_bZ3InvDynamiteTaken=0 m_bWireL2Clicked=0 m_bZ3Box2Clicked=0 "
        "m_bZ2UseClicked=0 m_bDynamiteUsed=0 m_bClawHammerUsed=0 m_bTrailer2Playing=0 m_bTrailer2Played=0 "
        "m_bTrailer3Playing=0 m_bTrailer3Played=1 m_bTrailer4Playing=0 m_bTrailer4Played=0 m_bSSUsed=1 "
        "m_bDynamiteClicked=0 m_bToothTaken=0 ";
    // The comparison ends where the attributes of the base class begin. If that name were not
    // there, the whole string would be compared and the check would fail.
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")), expected);
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // The animations come in a fixed order, and the base's element closes the list. Each name is
    // followed by a blank, the last one too.
    EXPECT_EQ(children,
              "use_c bang ch1 ch2 ch_use_dynamite z1_click1 z1_click2 z1_click3 z1_handcuffs z2_open_door "
              "z2_click_wheel z2_cart_go_away z2_use_fang z3_ch2 z3_ch1 z3_open_box z3_wire_R z3_detonator_fin "
              "z3_B_box z3_dynamite1 z3_dynamite2 z3_dynamite3 z3_cod_oll z3_detonator z3_note_open z3_rope "
              "z3_dynamite_oll z3_rope_dynamite z3_detonator_ch z3_inv_ch z4_use_dynamite z4_use_hammer z4_ch1 "
              "z4_use_C HiddenObjectGame ");
    // The reset puts the members back to their defaults first, so the values checked afterwards
    // can only have come from the file.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_EQ(GetSceneMember<int>("Screen_12.m_iZ1ClickCnt"), 2);
    EXPECT_TRUE(GetSceneMember<bool>("Screen_12.m_bTrailer3Played"));
    EXPECT_EQ(GetSceneMember<float>("Screen_12.m_iZ3Code2"), 7.0f);
}

TEST_F(BombRoom, UntrustedCountsStagesAndWheelsAreReadWithinTheirRanges)
{
    // Wheel positions are cut by whole turns of nine: 9005 becomes 8996, and both leave 5 and show
    // 6. As a float 99999999999 is 99999997952, which also leaves 5 and arrives at the same 8996.
    // Negative and non-finite positions fall back to 2, the first wheel's start, and stages
    // outside the range to 0.
    struct Case {
        const char* from;
        const char* to;
        int count;
        float wheel0;
        int trailers;  // arrival trailers started by the load
    } const cases[] = {
        {"m_iZ1ClickCnt=\"0\"", "m_iZ1ClickCnt=\"9\"", 3, 2.0f, 0},
        {"m_iZ1ClickCnt=\"0\"", "m_iZ1ClickCnt=\"-4\"", 0, 2.0f, 0},
        {"m_iZ3Code0=\"2\"", "m_iZ3Code0=\"-70\"", 0, 2.0f, 0},
        // Reduced by whole turns: the same digit.
        {"m_iZ3Code0=\"2\"", "m_iZ3Code0=\"99999999999\"", 0, 8996.0f, 0},
        {"m_iZ3Code0=\"2\"", "m_iZ3Code0=\"9005\"", 0, 8996.0f, 0},
        {"m_iZ3Code0=\"2\"", "m_iZ3Code0=\"nan\"", 0, 2.0f, 0},
        {"m_iZ3Code0=\"2\"", "m_iZ3Code0=\"-inf\"", 0, 2.0f, 0},
        {"m_iCurState=\"1\"", "m_iCurState=\"7\"", 0, 2.0f, 1},
        {"m_iCurState=\"1\"", "m_iCurState=\"-1\"", 0, 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Enter();
        // The row's first text must occur in the save of a scene just entered, so it names the
        // default value, or stage 1 as Enter sets it.
        LoadEdited(c.from, c.to);
        EXPECT_EQ(Scene().m_iZ1ClickCnt, c.count);
        EXPECT_EQ(Scene().m_fZ3Code0, c.wheel0);
        // The wheel stands on it.
        EXPECT_EQ(Scene().m_Wheels[0].value, c.wheel0);
        // A stage read as 0 is a first arrival: its trailer plays.
        EXPECT_EQ(Scene().m_iCurState, c.trailers == 0 ? 1 : 0);
        // Enter at stage 1 started no track, so any track 19 counted here was started by the load.
        EXPECT_EQ(CountTrack(19), c.trailers);
    }
}

// A save taken with close-up 2 open, while the man's third stir or the
// handcuffs still move, or the bubble still fades: each comes back.
TEST_F(BombRoom, ALoadReopensCloseUp2AndRebindsTheStirTheHandcuffsAndTheBubble)
{
    // Four saves in one run, each at a moment when an animation or an open close-up has something
    // still to do. What follows an animation's end is set in code and not in the file, so the load
    // has to tie it on again; otherwise the animation would finish and nothing would happen.
    Enter();
    StoneThrown();
    Open(2);
    SaveAndLoad();
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_TRUE(Visible("z2_Target_USE"));
    Play("close-zoom\nwait 1 s\n");
    Open(1);
    Play("click z1_Target_2\n");
    // Taken while z1_click3 still plays. The message and the handcuffs belong to its end, so both
    // must appear after the load and not before it.
    SaveAndLoad();
    ClearHint();
    Play("wait anim screen\\screen_12\\zoom_1\\z1_click3.xml\n");
    EXPECT_EQ(Message(), "It's safely with gun.");
    EXPECT_EQ(CountUsables("z1_handcuffs"), 1);
    Play("click z1_handcuffs\nclick z1_Target_head\n");
    // Here the handcuffs' animation is under way. Its end closes close-up 1 and removes the entry,
    // and the next lines wait for exactly that.
    SaveAndLoad();
    Play("wait anim screen\\screen_12\\zoom_1\\z1_handcuffs.xml\nwait Screen_12.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    Play("chrono on Target_SA\n");
    // The fading bubble is the last one: trailer 3 depends on the end of use_c and would never
    // start if the load left it untied.
    SaveAndLoad();
    Play("wait anim screen\\screen_12\\use_c.xml\n");
    EXPECT_TRUE(Scene().m_bTrailer3Playing);
    EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1123");
}

// --- Close-up 3: the code wheels ----------------------------------------------------------------

TEST_F(BombRoom, APositionShowsItsDigitRoundedHalfUpAndWrapsAfterNine)
{
    // 8.49 rounds to 8 and shows 9, while 8.5 rounds to 9, wraps to 0 and shows 1. The large value
    // is one a load can produce: 8996 is 999 turns of nine and 5 more, so it shows 6.
    struct Case {
        float position;
        int digit;
    } const cases[] = {{0.0f, 1}, {8.0f, 9}, {9.0f, 1}, {8.49f, 9}, {8.5f, 1}, {17.0f, 9}, {8996.0f, 6}};
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        SetWheel(2, c.position);
        EXPECT_EQ(Scene().GetCodeDigit(2), c.digit);
    }
}

// The villain tells 9652: that opens the drawer, what the wheels' rule of
// (position mod 9) + 1 makes of 7, 0, 4, 8 clicks (1914) does not.
TEST_F(BombRoom, TheWheelsShowTheirClicksAndOpenTheDrawerOnlyOnTheToldCode)
{
    // The clicks are added to the start positions 2, 8, 5 and 4. In the third row that makes 9, 8,
    // 9 and 12, shown as 1, 9, 1 and 4. The last row turns the first wheel nine clicks further
    // than the row before it, to 17, and opens the drawer just the same.
    struct Case {
        std::array<int, 4> clicks;
        std::array<int, 4> digits;
        bool opens;
    } const cases[] = {
        {{0, 0, 0, 0}, {3, 9, 6, 5}, false},
        {{7, 1, 0, 0}, {1, 1, 6, 5}, false},
        {{7, 0, 4, 8}, {1, 9, 1, 4}, false},
        {{6, 6, 8, 6}, {9, 6, 5, 2}, true},
        {{15, 6, 8, 6}, {9, 6, 5, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicks));
        Enter();
        Open(3);
        Turn(c.clicks);
        EXPECT_EQ(Digits(), c.digits);
        // One sound for each click, so the count also proves that no click was lost while the
        // wheels were rolling.
        EXPECT_EQ(CountPlayed("SE_s12z3_code"), c.clicks[0] + c.clicks[1] + c.clicks[2] + c.clicks[3]);
        EXPECT_EQ(Scene().m_bZ3OpenBoxPlayed, c.opens);
        EXPECT_EQ(CountPlayed("SE_s12z3_open_box"), c.opens ? 1 : 0);
        // An open drawer takes its wheels out of the target list, and they cannot be turned away
        // from the code any more.
        EXPECT_EQ(Scene().IsTarget("z3_Target_cod_1"), !c.opens);
        EXPECT_EQ(Scene().IsTarget("z3_Target_cod_4"), !c.opens);
        // The inside is a target whether the drawer is open or not. What changes with the opening
        // is that it can be seen.
        EXPECT_EQ(TargetKind("z3_Target_in_box"), 2);
        if (c.opens) {
            EXPECT_TRUE(Visible("z3_Target_in_box"));
        }
    }
}

// The code counts as the wheels show it standing, and the press that turns
// the last wheel onto it is the last: the end holds a quick player's next
// click while the wheels roll there, and the drawer opens once, with every
// wheel on the digit a reload shows. A wheel turned past its digit before
// the others stand on the code keeps the drawer locked.
TEST_F(BombRoom, TheDrawerOpensOnlyOnceTheWheelsStandOnTheCode)
{
    Enter();
    Open(3);
    // One click short: the last wheel goes from 4 to 9 and shows 1, the others already stand on
    // their digits. The next press is the one that completes the code.
    Turn({6, 6, 8, 5});
    ASSERT_FALSE(Scene().m_bZ3OpenBoxPlayed);
    Play("click z3_Target_cod_4\n");
    hxWidget* last = Find("z3_Target_cod_4");
    ASSERT_NE(last, nullptr);
    // After two frames the wheel is still on its way from 9 to 10, which is the moment a quick
    // second click would arrive.
    Step(2);
    ClickAt(static_cast<int>(last->GetLeft()) + last->GetWidth() / 2,
            static_cast<int>(last->GetTop()) + last->GetHeight() / 2);
    // The position is the wheel's target, 4 + 6 = 10. Had the extra click counted it would be 11,
    // and the wheel would roll past the 2.
    EXPECT_EQ(Scene().m_fZ3Code3, 10.0f) << "a click after the code turned the wheel on";
    const hxSpring& wheel = Scene().m_Wheels[3];
    // Steps one frame at a time so that the wheel can be looked at in the very frame the drawer
    // opens. The limit of 100 frames ends the loop if it stays locked.
    for (int frame = 0; frame < 100 && !Scene().m_bZ3OpenBoxPlayed; ++frame)
        Step(1);
    ASSERT_TRUE(Scene().m_bZ3OpenBoxPlayed);
    // An exact comparison: the opening has to wait until the spring has come to rest on its
    // target, not merely until the digit shown is right.
    EXPECT_EQ(wheel.value, 10.0f);
    Step(100);
    EXPECT_EQ(CountPlayed("SE_s12z3_open_box"), 1);
    EXPECT_EQ(wheel.value, 10.0f);
    // The last wheel rolled through the 2 to the 3 first: still locked.
    Enter();
    Open(3);
    // The last wheel goes from 4 to 11 while the others are still off the code, passing the 2 at
    // position 10. Then the others are set, giving 9653.
    Turn({0, 0, 0, 7});
    Turn({6, 6, 8, 0});
    EXPECT_FALSE(Scene().m_bZ3OpenBoxPlayed);
    // The extra brackets keep the macro from taking the commas between the digits as separators of
    // its own arguments.
    EXPECT_EQ(Digits(), (std::array<int, 4>{9, 6, 5, 3}));
    SaveAndLoad();
    EXPECT_EQ(Digits(), (std::array<int, 4>{9, 6, 5, 3}));
    EXPECT_FALSE(Scene().m_bZ3OpenBoxPlayed);
}

// The small box frees the sticks: before it opens, a click where a stick
// lies gathers nothing.
TEST_F(BombRoom, TheSticksAnswerOnlyOnceTheSmallBoxIsOpen)
{
    Enter();
    Open(3);
    hxWidget* stick = Find("z3_dynamite1");
    ASSERT_NE(stick, nullptr);
    // Clicked by position, at the middle of the stick, because the point is what lies there for a
    // player's mouse while the box is shut.
    ClickAt(static_cast<int>(stick->GetLeft()) + stick->GetWidth() / 2,
            static_cast<int>(stick->GetTop()) + stick->GetHeight() / 2);
    Step(50);
    EXPECT_EQ(Scene().m_iZ3Dynamite, 0);
    EXPECT_TRUE(Scene().IsTarget("z3_dynamite1"));
    Play("click z3_box_b\nwait anim screen\\screen_12\\zoom_3\\z3_B_box.xml\nclick z3_dynamite1\n");
    // The first stick is worth 2, not 1: each stick sets a bit of its own.
    EXPECT_EQ(Scene().m_iZ3Dynamite, 2);
}

// Twenty clicks roll a wheel through every step, its strip following; a
// reload shows the position at once; the first update after a visit
// elsewhere takes at most a tenth of a second.
TEST_F(BombRoom, AWheelRollsSmoothlyAndStandsOnItsTargetAfterAReload)
{
    // Starts at 2, so twenty clicks lead to 22 and past two full turns. The wheel must follow them
    // all in one direction instead of taking the shorter way to the same digit.
    Enter();
    Open(3);
    std::string clicks;
    for (int i = 0; i < 20; ++i)
        clicks += "click z3_Target_cod_1\n";
    Play(clicks);
    const hxSpring& wheel = Scene().m_Wheels[0];
    float last = wheel.value;
    for (int frame = 0; frame < 300; ++frame) {
        Step(1);
        // Never backwards and less than one whole position in a frame: the wheel neither swings
        // over its target nor jumps a digit.
        EXPECT_GE(wheel.value, last);
        EXPECT_LT(wheel.value - last, 1.0f);
        // The strip has six pictures for each position and starts at the fifth, so position 22
        // shows picture 137 and position 24, further down, picture 149.
        EXPECT_NEAR(Find("z3_tsifri_stol_1")->GetFloat("TileAnimFrameIndex"), wheel.value * 6.0f + 5.0f, 1e-3);
        last = wheel.value;
    }
    EXPECT_EQ(wheel.value, 22.0f);
    EXPECT_EQ(Scene().m_fZ3Code0, 22.0f);
    // Leave mid-roll: the load stands the wheel on its target.
    Play("click z3_Target_cod_1\nclick z3_Target_cod_1\n");
    // Saved while the wheel is still turning. Only the target is kept, so after the load the wheel
    // stands there at once with nothing left to roll.
    SaveAndLoad();
    EXPECT_EQ(Scene().m_Wheels[0].value, 24.0f);
    EXPECT_FLOAT_EQ(Find("z3_tsifri_stol_1")->GetFloat("TileAnimFrameIndex"), 149.0f);
    // Away for half a minute; back, one more step to roll.
    m_app->SetState(kShop, false);
    // Thirty seconds pass in the shop, where this scene is not the one being played. The next
    // update of scene 12 could otherwise see the whole absence as one step of time.
    Step(3000);
    m_app->SetState(kBombRoom, false);
    Scene().m_fZ3Code0 += 5.0f;
    // A copy of the wheel's own spring, moved by a tenth of a second, serves as the yardstick. The
    // test thus holds whatever stiffness the spring has, and checks only how much time the update
    // was given.
    hxSpring expected = Scene().m_Wheels[0];
    expected.target = Scene().m_fZ3Code0;
    expected.Update(0.1f);
    Step(1);
    EXPECT_FLOAT_EQ(Scene().m_Wheels[0].value, expected.value);
}

// --- Close-up 3: the drawer ---------------------------------------------------------------------

TEST_F(BombRoom, TheLockedDrawerGivesNothingAndAnswersOnlyThroughItsLock)
{
    Enter();
    Open(3);
    ClearHint();
    Play("click z3_Target_box\n");
    // The lid answers with its sound and message while the lock holds; this is the way the player
    // learns that a code is needed.
    EXPECT_EQ(CountPlayed("SE_s12z3_click_cod"), 1);
    EXPECT_EQ(Message(), "It's locked and I don't know the code...");
    // The inside is listed from the first visit; locked, it gives nothing.
    Reveal("z3_Target_in_box");
    // Three clicks, as many as an open drawer needs to give everything. None may count, or the
    // drawer would be partly empty before it was opened.
    Play("click z3_Target_in_box\nwait 1 s\nclick z3_Target_in_box\nwait 1 s\nclick z3_Target_in_box\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iZ3BoxClicked, 0);
    EXPECT_FALSE(IsPickable("z3_chronometer_shard"));
    EXPECT_TRUE(Scene().IsTarget("z3_Target_in_box"));
    // The second box stays hidden in the data: the code is the way in.
    EXPECT_TRUE(Find("z3_Target_box2")->GetInt("IgnoreMouseClicks") != 0);
}

TEST_F(BombRoom, TheSecondBoxOpensTheDrawerAtItsEndWithoutTheSound)
{
    Enter();
    Open(3);
    // The data keeps this zone hidden, so it has to be uncovered before the scene's handling of it
    // can be tested.
    Reveal("z3_Target_box2");
    Play("click z3_Target_box2\n");
    EXPECT_TRUE(Scene().m_bZ3Box2Clicked);
    EXPECT_FALSE(Scene().IsTarget("z3_Target_box2"));
    // The click only starts z3_cod_oll, and the drawer opens when that ends. Until then the flag
    // stays false although the zone has already left the list.
    EXPECT_FALSE(Scene().m_bZ3OpenBoxPlayed);
    Play("wait anim screen\\screen_12\\zoom_3\\z3_cod_oll.xml\n");
    EXPECT_TRUE(Scene().m_bZ3OpenBoxPlayed);
    EXPECT_TRUE(Playing("screen\\screen_12\\zoom_3\\z3_open_box.xml"));
    // The opening sound belongs to the way through the wheels, so it must not be heard on this
    // one.
    EXPECT_EQ(CountPlayed("SE_s12z3_open_box"), 0);
    EXPECT_FALSE(Scene().IsTarget("z3_Target_cod_2"));
    // The wheels no longer turn the lock: its code is not asked.
    EXPECT_NE(Digits(), (std::array<int, 4>{9, 6, 5, 2}));
    Play("wait anim screen\\screen_12\\zoom_3\\z3_open_box.xml\nclick z3_Target_in_box\n");
    EXPECT_EQ(Scene().m_iZ3BoxClicked, 1);
}

TEST_F(BombRoom, TheOpenDrawerGivesDetonatorNoteThenRopeAndShardAndLaterClicksOnlyCount)
{
    Enter();
    OpenDrawer();
    // Inside this test the name Step means this struct and hides the fixture's method, so frames
    // cannot be stepped here by a plain Step call.
    struct Step {
        const char* animation;
        int count;
    } const steps[] = {
        {"screen\\screen_12\\zoom_3\\z3_detonator.xml", 1},
        {"screen\\screen_12\\zoom_3\\z3_note_open.xml", 2},
        {"screen\\screen_12\\zoom_3\\z3_rope.xml", 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.animation);
        // Each click brings one thing, and the next click is sent only after its animation, so the
        // count and the order can be checked against each other.
        Play("click z3_Target_in_box\n");
        EXPECT_TRUE(Playing(step.animation));
        EXPECT_EQ(Scene().m_iZ3BoxClicked, step.count);
        Play(std::string("wait anim ") + step.animation + "\n");
    }
    // The shard can be taken only after the rope's animation, and the inside leaves the target
    // list with that third find.
    EXPECT_TRUE(IsPickable("z3_chronometer_shard"));
    EXPECT_FALSE(Scene().IsTarget("z3_Target_in_box"));
    // Clicked as no target any more: the count stands.
    Scene().TargetClicked(Find("z3_Target_in_box"));
    EXPECT_EQ(Scene().m_iZ3BoxClicked, 4);
    SaveAndLoad();
    EXPECT_EQ(Scene().m_iZ3BoxClicked, 3);
}

// The bundle is tied by whichever ends last: the gathered sticks or the
// rope (with the note open); both late, it is tied twice.
TEST_F(BombRoom, TheBundleIsTiedByTheLastOfTheSticksAndTheRope)
{
    // Each stick is waited out before the next, so the end of the third is also the end of the
    // gathering, and the state of the note alone decides what follows.
    constexpr const char* kSticks = "click z3_box_b\nwait anim screen\\screen_12\\zoom_3\\z3_B_box.xml\n"
                                    "click z3_dynamite1\nwait anim screen\\screen_12\\zoom_3\\z3_dynamite1.xml\n"
                                    "click z3_dynamite2\nwait anim screen\\screen_12\\zoom_3\\z3_dynamite2.xml\n"
                                    "click z3_dynamite3\nwait anim screen\\screen_12\\zoom_3\\z3_dynamite3.xml\n";
    constexpr const char* kTie = "screen\\screen_12\\zoom_3\\z3_rope_dynamite.xml";
    constexpr const char* kBundle = "screen\\screen_12\\zoom_3\\z3_dynamite_oll.xml";
    constexpr const char* kRope = "screen\\screen_12\\zoom_3\\z3_rope.xml";
    // With no drawer click first, the bundle finds no open note and is not tied; the rope ties it
    // later. With two clicks the note is open, so the bundle's end ties it, and the rope ties it a
    // second time when it comes.
    struct Case {
        const char* name;
        int drawerFirst;  // drawer clicks before the sticks
        bool tiedByBundle;
    } const cases[] = {
        {"the sticks before the note", 0, false},
        {"the note before the sticks", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        OpenDrawer();
        for (int i = 0; i < c.drawerFirst; ++i)
            Play("click z3_Target_in_box\nwait 1 s\n");
        Play(kSticks);
        EXPECT_EQ(Scene().m_iZ3Dynamite, 14);
        EXPECT_EQ(CountPlayed("SE_s12z3_dynamite_oll"), 1);
        Play(std::string("wait anim ") + kBundle + "\n");
        EXPECT_EQ(Playing(kTie), c.tiedByBundle);
        // In the first row no tie is running and there is nothing to wait for. In the second the
        // first tie ends here, so that the one checked later is known to be the rope's.
        Play(std::string("wait anim ") + kTie + "\nwait 1 s\n");
        // Makes up the drawer clicks to three: all of them in the first row, one in the second.
        // The third brings the rope.
        while (Scene().m_iZ3BoxClicked < 3)
            Play("click z3_Target_in_box\nwait 1 s\n");
        Play(std::string("wait anim ") + kRope + "\n");
        EXPECT_TRUE(Playing(kTie));
        Play(std::string("wait anim ") + kTie + "\n");
        // Whichever way the bundle was tied, the detonator's animation follows the tie.
        EXPECT_TRUE(Playing("screen\\screen_12\\zoom_3\\z3_detonator_ch.xml"));
    }
}

TEST_F(BombRoom, BothWiresQuicklyListTheDynamiteOnce)
{
    Enter();
    Open(3);
    Reveal("z3_Target_wire_L2");
    // No wait between the two clicks, so both wires are out before either animation has ended.
    // Each end finds both wires done and could list the dynamite, and only one of them may.
    Play("click z3_Target_wire_R\nclick z3_Target_wire_L2\n");
    EXPECT_EQ(CountPlayed("SE_s12z3_wire_r"), 1);
    EXPECT_FALSE(Scene().IsTarget("z3_Target_wire_R"));
    EXPECT_FALSE(Scene().IsTarget("z3_Target_wire_L2"));
    // Nothing is listed at the clicks themselves; the dynamite has to wait for the animations.
    EXPECT_FALSE(IsPickable("z3_inv_dynamite"));
    Play("wait anim screen\\screen_12\\zoom_3\\z3_wire_R.xml\nwait anim screen\\screen_12\\zoom_3\\z3_detonator_fin.xml\n");
    EXPECT_TRUE(Playing("screen\\screen_12\\zoom_3\\z3_inv_ch.xml"));
    // Counted and not merely looked for, because a second entry for the same widget is the very
    // thing this test is about.
    const auto listed = std::count_if(Scene().m_PickableObjects.begin(), Scene().m_PickableObjects.end(),
                                      [](const t_pickable_object& p) { return p.widgetName == "z3_inv_dynamite"; });
    EXPECT_EQ(listed, 1);
    // The left wire answers only before the drawer gives anything.
    ClearHint();
    Play("click z3_Target_wire_L\n");
    EXPECT_EQ(Message(), "It seems something is missing here...");
}

TEST_F(BombRoom, EitherOrderOfTheShardAndTheDynamiteEndsCloseUp3AtTheSecond)
{
    for (const bool shardFirst : {true, false}) {
        SCOPED_TRACE(shardFirst ? "the shard first" : "the dynamite first");
        Enter();
        Open(3);
        // Both finds are listed by hand and made visible, which spares the wires, the sticks and
        // the drawer. The order of taking them is all that matters here.
        Scene().AddPickableObject("inventory_chronometer_shard_4", "Chronometer Shard 4", "z3_chronometer_shard", "",
                                  true, false);
        Scene().AddPickableObject("inventory_dynamite", "Dynamite", "z3_inv_dynamite", "", true, false);
        Reveal("z3_chronometer_shard");
        Reveal("z3_inv_dynamite");
        const char* first = shardFirst ? "z3_chronometer_shard" : "z3_inv_dynamite";
        const char* second = shardFirst ? "z3_inv_dynamite" : "z3_chronometer_shard";
        Play(std::string("click ") + first + "\nwait 2 s\n");
        // After the first find the close-up stays open and its entry stays a target, since the
        // other one still lies inside.
        EXPECT_TRUE(Scene().m_bZoom3);
        EXPECT_TRUE(Scene().IsTarget("Target_zoom_3"));
        // No close step is sent: the second find itself closes the close-up, whichever of the two
        // it is.
        Play(std::string("click ") + second + "\nwait Screen_12.m_bZoom3 == 0\nwait 1 s\n");
        EXPECT_TRUE(Has("inventory_chronometer_shard_4"));
        EXPECT_TRUE(Has("inventory_dynamite"));
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
        EXPECT_FALSE(Visible("Particle_zoom_3"));
    }
}

TEST_F(BombRoom, TheClose3HintPointsAtTheDrawerOnlyOnceItIsOpen)
{
    // While the drawer is locked the hint points at nothing. It gives the code as text if the
    // villain has told it, and no text if he has not, so it does not betray what the player has
    // yet to learn.
    struct Case {
        const char* name;
        bool rewound;   // trailer 3 played: the code is known
        bool open;
        const char* message;
        const char* pointed;
    } const cases[] = {
        {"locked, code known", true, false, "The right code 9652.", nullptr},
        {"locked, code unknown", false, false, "", nullptr},
        {"open", true, true, "", "z3_Target_in_box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        TScreen_12& s = Scene();
        // The wire, the box and the sticks come before the drawer in the hint's order. With them
        // done, the drawer is the next thing it has to speak about.
        s.m_bWireRClicked = s.m_bZ3BoxBClicked = true;
        s.m_iZ3Dynamite = 14;
        s.m_bTrailer3Played = c.rewound;
        if (c.open)
            OpenDrawer();
        else
            Open(3);
        ExpectHint(true, c.pointed, nullptr);
        EXPECT_EQ(Message(), c.message);
    }
}

// --- Close-up 4: the dynamite, the blast, the hammer and the canine --------------------------

TEST_F(BombRoom, TheDynamiteIsPlacedClosesCloseUp4AndIsFiredFromTheScene)
{
    // Follows the dynamite from the bar to the blast by real clicks. Two animations stand between
    // placing and firing: the fuse in the close-up, then the one in the scene after the close-up
    // has shut.
    Enter();
    Give("inventory_dynamite");
    Open(4);
    ClearHint();
    Play("click z4_Target_use_dynamite\n");
    EXPECT_EQ(Message(), "There's something behind the stone but I can't moved it away with bare hands.");
    Play("use inventory_dynamite on z4_Target_use_dynamite\n");
    EXPECT_TRUE(Scene().m_bDynamiteUsed);
    EXPECT_EQ(CountPlayed("SE_s12z4_use_dynamite"), 1);
    EXPECT_FALSE(Has("inventory_dynamite"));
    EXPECT_FALSE(Scene().IsTarget("z4_Target_use_dynamite"));
    // The zone for firing is listed as soon as the dynamite is placed, though the close-up still
    // covers the scene.
    EXPECT_EQ(TargetKind("Target_dinamit"), 2);
    // The close-up holds while the fuse is laid.
    ASSERT_TRUE(Playing("screen\\screen_12\\zoom_4\\z4_use_dynamite.xml"));
    // Both ways of asking the close-up to shut are tried while the fuse is being laid, and neither
    // may work. The animation's end starts what happens in the scene, so leaving early would cut
    // in before it.
    Scene().ShowZoom(4, false, true);
    Scene().ShowZoom(4, false, false);
    EXPECT_TRUE(Scene().m_bZoom4);
    Play("wait anim screen\\screen_12\\zoom_4\\z4_use_dynamite.xml\n");
    EXPECT_TRUE(Playing("screen\\screen_12\\ch_use_dynamite.xml"));
    Play("wait Screen_12.m_bZoom4 == 0\nwait 1 s\nwait anim screen\\screen_12\\ch_use_dynamite.xml\n");
    // The canine behind the stone is still to come, so this closing does not end the close-up for
    // good.
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_4"));
    EXPECT_TRUE(Visible("Particle_dynamite"));
    Play("click Target_dinamit\n");
    EXPECT_TRUE(Scene().m_bDynamiteClicked);
    EXPECT_EQ(CountPlayed("SE_s12_bang"), 1);
    EXPECT_TRUE(Playing("screen\\screen_12\\bang.xml"));
    // The blast also plays inside the shut close-up, so that its stone is gone when the player
    // opens it again.
    EXPECT_TRUE(Playing("screen\\screen_12\\zoom_4\\z4_ch1.xml"));
    EXPECT_FALSE(Scene().IsTarget("Target_dinamit"));
    EXPECT_FALSE(Visible("Particle_dynamite"));
}

// Saved, or left through the menu, while close-up 4 flies shut behind the
// placed dynamite: the load keeps it shut, the fuse waiting in the scene.
TEST_F(BombRoom, CloseUp4SavedWhileItFliesShutBehindTheDynamiteStaysShut)
{
    const struct {
        const char* name;
        const char* reload;  // empty: saved as a change of state saves
    } cases[] = {{"saved", ""}, {"left through the menu and continued", "save-reload\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give("inventory_dynamite");
        Open(4);
        Play("use inventory_dynamite on z4_Target_use_dynamite\n"
             "wait anim screen\\screen_12\\zoom_4\\z4_use_dynamite.xml\n");
        // Makes sure of the moment: the frame is still flying shut, and the scene's flag still
        // says open. A save taken now holds that flag, and a load that followed it blindly would
        // open the close-up again.
        ASSERT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
        ASSERT_TRUE(Scene().m_bZoom4);
        if (*c.reload != '\0')
            Play(c.reload);
        else
            SaveAndLoad();
        Play(kFadeIn);
        // The close-up is shut after the load, and the frame's button must be gone with it, or a
        // lone close button would hang over the scene.
        EXPECT_FALSE(Scene().m_bZoom4);
        EXPECT_FALSE(Visible(m_app->m_pZoomFrame->m_sCloseButton.c_str()));
        EXPECT_TRUE(Scene().IsTarget("Target_zoom_4"));
        // Waiting out the animation and then firing shows that the story goes on from such a save.
        // The dynamite not yet fired also has to count as work.
        Play("wait anim screen\\screen_12\\ch_use_dynamite.xml\nexpect work\nclick Target_dinamit\n");
        EXPECT_TRUE(Scene().m_bDynamiteClicked);
    }
}

// The claw hammer's use here is counted before the consume: its last use
// takes it from the bar, an earlier one leaves it there, the hand empty.
TEST_F(BombRoom, TheHammerLoosensTheCanineAndIsReleasedAfterItsLastUse)
{
    for (const bool lastUse : {false, true}) {
        SCOPED_TRACE(lastUse ? "the last use" : "uses left");
        Enter();
        // The hammer is used in other scenes too, and these two members record it. With the flag
        // set and the count at 3, the use here is the last one; with false and 0 there are more to
        // come.
        ASSERT_TRUE(SetSceneMember("Screen_07.m_bClawHammerUsed", lastUse));
        ASSERT_TRUE(SetSceneMember("Screen_03.m_iClawHammerUsed", lastUse ? 3 : 0));
        Give("inventory_claw_hammer");
        // The stone must have been blasted away before the canine can be reached. Setting the flag
        // spares the whole course of the dynamite.
        Scene().m_bDynamiteClicked = true;
        Open(4);
        Reveal("z4_Target_use_TOOTH");
        ClearHint();
        // With an empty hand the canine only answers with a message and an animation; the flag for
        // the hammer is set by the next step.
        Play("click z4_Target_use_TOOTH\n");
        EXPECT_EQ(Message(), "What are strong canine.");
        EXPECT_TRUE(Playing("screen\\screen_12\\zoom_4\\z4_click_tooth.xml"));
        Play("use inventory_claw_hammer on z4_Target_use_TOOTH\n");
        EXPECT_TRUE(Scene().m_bClawHammerUsed);
        EXPECT_EQ(CountPlayed("SE_s12z4_use_hammer"), 1);
        Play("wait 1 s\n");
        // Only the last use takes the hammer from the bar. The hand is empty in both cases, since
        // a tool that stays in the game goes back to the bar.
        EXPECT_EQ(Has("inventory_claw_hammer"), !lastUse);
        EXPECT_EQ(Held(), "");
        // One zone is exchanged for the other: the place for the hammer goes, and the canine
        // itself becomes a target, with the same cursor kind, 15, as the stone on the wall.
        EXPECT_FALSE(Scene().IsTarget("z4_Target_use_TOOTH"));
        EXPECT_EQ(TargetKind("z4_Target_TOOTH"), 15);
    }
}

// Taking the canine ends close-up 4 whether its echo search was done or
// never opened; a search never opened is then no work.
TEST_F(BombRoom, TheCanineEndsCloseUp4WithOrWithoutTheSearch)
{
    for (const bool searched : {true, false}) {
        SCOPED_TRACE(searched ? "searched" : "never searched");
        Enter();
        // Stands for the blast and the hammer. The two lines after it exchange the zones as the
        // hammer's use does, because the flag does not do it.
        Scene().m_bDynamiteClicked = Scene().m_bClawHammerUsed = true;
        Scene().RemoveTargetObject("z4_Target_use_TOOTH");
        Scene().AddTargetObject("z4_Target_TOOTH", 15);
        Open(4);
        if (searched) {
            // The echoes are clicked only after the opening animation. The search is over when the
            // channel number is back at -1.
            Play("chrono on z4_Target_SA_b\nwait anim screen\\screen_12\\chrono_z4\\C_Start.xml\n"
                 "click C_Target_item_1\nclick C_Target_item_2\nclick C_Target_item_3\n"
                 "wait Screen_12.m_iChronoChannel == -1\n");
        }
        Reveal("z4_Target_TOOTH");
        Play("click z4_Target_TOOTH\n");
        EXPECT_TRUE(Scene().m_bToothTaken);
        EXPECT_EQ(CountPlayed("SE_CLICK_PICKABLE"), 1);
        Play("wait Screen_12.m_bZoom4 == 0\nwait 1 s\n");
        EXPECT_TRUE(Has("inventory_canine"));
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_4"));
        EXPECT_FALSE(Scene().IsTarget("z4_Target_TOOTH"));
        EXPECT_FALSE(Visible("Particle_zoom_4"));
        // A finished search removes its bubble, while one never opened leaves it in the list. That
        // leftover target is out of reach, because the close-up it lies in can no longer be
        // entered.
        EXPECT_EQ(Scene().IsTarget("z4_Target_SA_b"), !searched);
        // The search cannot be reached any more: no echo search is open.
        EXPECT_EQ(Scene().m_iChronoChannel, -1);
    }
}

// The chronometer on the second bubble: the search over close-up 4 with
// its music and task; a save in it keeps the echoes found; the last echo's
// sound comes before the end, the bubble's use after it; the scene's own
// bubble flag is left alone.
TEST_F(BombRoom, TheSecondBubblesSearchRunsOverCloseUp4AndSurvivesASave)
{
    // Runs the search from start to end with a save in the middle. The channel number tells
    // whether a search is open: 0 for this scene's only one, -1 for none.
    Enter();
    Open(4);
    ClearHint();
    Play("click z4_Target_SA_b\n");
    // Unlike the bubble in the main view, this one gives no answer to an empty hand.
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    Play("chrono on z4_Target_SA_b\n");
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Music(), 24);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(Task(), "Find broken things to revert time back.");
    // Layer 10 places the search above the close-up it was started from. It is checked again after
    // the load, when both have to be put back in the same order.
    EXPECT_EQ(Property("C_back", "Layer"), "10");
    // Two of the three echoes are found before the save, so the load has both finds to keep and
    // one to leave open.
    Play("wait anim screen\\screen_12\\chrono_z4\\C_Start.xml\nclick C_Target_item_1\nclick C_Target_item_2\n");
    SaveAndLoad();
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemFoundCount, 2);
    // The close-up the search lies over comes back under it.
    EXPECT_TRUE(Scene().m_bZoom4);
    EXPECT_EQ(Property("C_back", "Layer"), "10");
    EXPECT_EQ(Task(), "Find broken things to revert time back.");
    // The sound belongs to the last echo. The two already found, and their return by the load,
    // must not have played it.
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 0);
    Play("click C_Target_item_3\nwait anim screen\\screen_12\\chrono_z4\\C_item_3.xml\n");
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 1);
    EXPECT_TRUE(Playing("screen\\screen_12\\chrono_z4\\C_END.xml"));
    // The bubble's use may not start while the search is still closing; until C_END is over, its
    // target also remains in the list.
    EXPECT_FALSE(Playing("screen\\screen_12\\zoom_4\\z4_use_C.xml"));
    EXPECT_TRUE(Scene().IsTarget("z4_Target_SA_b"));
    Play("wait anim screen\\screen_12\\chrono_z4\\C_END.xml\n");
    EXPECT_TRUE(Playing("screen\\screen_12\\zoom_4\\z4_use_C.xml"));
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_FALSE(Scene().IsTarget("z4_Target_SA_b"));
    EXPECT_EQ(Task(), "");
    // This flag belongs to the bubble in the main view. If the second bubble set it, the villain's
    // rewind would count as done without having been played.
    EXPECT_FALSE(Scene().m_bSSUsed);
}

TEST_F(BombRoom, UntrustedSticksAndDrawerCountsAreMaskedAndClamped)
{
    // The sticks are masked with 14, the three bits in use: 5 is 4 + 1 and keeps 4, -1 has all
    // bits set and gives 14, and 30 is 16 + 14 and loses the 16. The drawer's count is held
    // between 0 and 3, so 9 becomes 3 and -2 becomes 0.
    struct Case {
        const char* from;
        const char* to;
        int sticks;
        int drawer;
    } const cases[] = {
        {"m_iZ3Dynamite=\"0\"", "m_iZ3Dynamite=\"5\"", 4, 0},
        {"m_iZ3Dynamite=\"0\"", "m_iZ3Dynamite=\"-1\"", 14, 0},
        {"m_iZ3Dynamite=\"0\"", "m_iZ3Dynamite=\"30\"", 14, 0},
        {"m_iZ3BoxClicked=\"0\"", "m_iZ3BoxClicked=\"9\"", 0, 3},
        {"m_iZ3BoxClicked=\"0\"", "m_iZ3BoxClicked=\"-2\"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Enter();
        LoadEdited(c.from, c.to);
        EXPECT_EQ(Scene().m_iZ3Dynamite, c.sticks);
        EXPECT_EQ(Scene().m_iZ3BoxClicked, c.drawer);
    }
}

} // namespace
} // namespace SceneTest
