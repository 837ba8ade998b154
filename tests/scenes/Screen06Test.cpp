// Scene 6, the watchmaker's house, on the whole demo data through the
// window system: the arrival, the knight glove's fingers, the rescue with
// the sword and the mattress in either order, the echo search closed early
// and finished, the talk left and started again, the click rows, close-up
// 2's door, close-up 3's five items, the hint and the work query step by
// step through close-up 3, the memory puzzle's achievements and stage, the
// refresher, the work query's ways and the save element.

#include <tinyxml.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "audio/Voice.h"
#include "framework/SoundServices.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/Trailer.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_06.h"

namespace SceneTest {
namespace Screen06Cases {

// As with the puzzle's tests, the scripts repeat some of these numbers, such as "wait state 19"
// for the workshop.
constexpr TGameState kHouse = 17;
constexpr TGameState kStreet = 12;
constexpr TGameState kMemoryPuzzle = 18;
constexpr TGameState kWorkshop = 19;
// Clears the bit of value 2 and keeps the other options as they are: 7, for example, would become
// 5.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kWrongFinger = "I'd better push on the fingers in the right order.";

// Enter stops before the fade-in has ended, so a test can look at what happens during it; tests
// that want to click play kFadeIn first. RescueReady sets the scene's members directly and saves
// playing close-up 1 and the mattress again.
class House : public ScreenWalk<TScreen_06, kHouse> {
protected:
    // A new game entered straight into scene 6; a game already running is
    // reset as the menu's new game resets it.
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        // Set after the new game and before the state changes, so that the scene is already
        // entered with these options.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kHouse, false);
        ASSERT_EQ(GameApp::GetState(), kHouse);
    }
    // Out to the street and back, faded in.
    void LeaveAndReturn()
    {
        m_app->SetState(kStreet, false);
        m_app->SetState(kHouse, false);
        // Long enough for the fade-in to end, so what the scene does at its end has happened when
        // this returns.
        Step(50);
    }
    // The sword taken and the mattress laid, as the story leaves them.
    void RescueReady()
    {
        // A finger count of 4 means the glove is solved.
        Scene().m_iZ1Finger = 4;
        // m_bClawHammerUsed is the flag that laying the mattress sets.
        Scene().m_bSharpSwordTaken = Scene().m_bClawHammerUsed = true;
        Scene().RemoveTargetObject("Target_interactive");
        // Writing the members changes nothing on screen. The refresh applies them: it hides
        // Target_Ferris and shows Target_SA, which the chronometer needs.
        Scene().RefreshSceneWidgets();
    }
};

// --- Arriving ----------------------------------------------------------------------------

TEST_F(House, TheFirstFadeInSpeaksOnceAndTheEnterLeavesNoTaskText)
{
    Enter();
    // A text is planted so that the empty task text below shows that entering cleared it, and not
    // that there was none.
    m_app->m_InGameMenu.SetFinalAction("left over");
    LeaveAndReturn();
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(Message(), "Ferris is close to be dead. I need to rescure him.");
    EXPECT_EQ(Task(), "");
    EXPECT_EQ(Music(), 1);
    EXPECT_EQ(Ambience(), 3);
    EXPECT_TRUE(Playing("screen\\screen_06\\C_loop_frozen.xml"));
    // The message is the first visit's only.
    m_app->m_HintWindow.HintBoxText.clear();
    // With the stage past its first value, the next fade-in must keep silent.
    Scene().m_iCurState = 1;
    LeaveAndReturn();
    EXPECT_EQ(Message(), "");
}

// --- Close-up 1: the knight glove --------------------------------------------------------

TEST_F(House, FingersCountOnlyInOrderAndAWrongOneDarkensThemAll)
{
    struct Case {
        const char* name;
        std::vector<const char*> presses;
        int fingers;
        // Counted by sound. In the second case F1 and F2 are right and F4 is not, so the count
        // goes 0, 1, 2 and back to 0 while two right presses remain recorded.
        int rightPresses;
        const char* message;
    };
    const Case cases[] = {
        {"F3 first", {"z1_Target_F3"}, 0, 0, kWrongFinger},
        {"a reset midway", {"z1_Target_F1", "z1_Target_F2", "z1_Target_F4"}, 0, 2, kWrongFinger},
        {"F2 after F1, then F1's turn is over", {"z1_Target_F1", "z1_Target_F2"}, 2, 2, ""},
        {"the full order", {"z1_Target_F1", "z1_Target_F2", "z1_Target_F3", "z1_Target_F4"}, 4, 4, ""},
    };
    Enter();
    // The close-up is opened once and the cases share it.
    Play(std::string(kFadeIn) + "click Target_zoom_1\nwait 1 s\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the glove back to untouched; the refresh is needed to darken the fingers the case
        // before lit and to let them take clicks again.
        Scene().m_iZ1Finger = 0;
        Scene().RefreshSceneWidgets();
        m_pSounds->m_Calls.clear();
        m_app->m_HintWindow.HintBoxText.clear();
        for (const char* finger : c.presses)
            Click(finger);
        EXPECT_EQ(Scene().m_iZ1Finger, c.fingers);
        EXPECT_EQ(CountPlayed("SE_s6z1_Target_F"), c.rightPresses);
        EXPECT_EQ(Message(), c.message);
        for (int k = 1; k <= 4; ++k) {
            const std::string n = std::to_string(k);
            // The count alone decides the picture: with 2, fingers 1 and 2 are lit and ignore
            // clicks while 3 and 4 are dark and take them. A lit finger therefore cannot be
            // pressed a second time and counted as wrong.
            EXPECT_EQ(Property("z1_F" + n, "Color"), k <= c.fingers ? "0xffffffff" : "0x00000000") << k;
            EXPECT_EQ(Property("z1_Target_F" + n, "IgnoreMouseClicks"), k <= c.fingers ? "1" : "0") << k;
        }
        EXPECT_EQ(IsPickable("z1_sharp_sword"), c.fingers == 4);
    }
    // The sword taken: gone from the room, the close-up emptied.
    Click("z1_sharp_sword");
    EXPECT_TRUE(Scene().m_bSharpSwordTaken);
    EXPECT_TRUE(Playing("screen\\screen_06\\ch1.xml"));
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    // Nobody closes the close-up here; it shuts by itself once its tail has played.
    Play("wait Screen_06.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_sharp_sword"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
}

// --- The rescue ----------------------------------------------------------------------------

TEST_F(House, TheBubbleTakesTheChronometerOnlyWithTheSwordTakenAndTheMattressLaidInEitherOrder)
{
    constexpr const char* kSword = "If I unfroze time right now Ferris will fall on sword and be dead.";
    constexpr const char* kMattress = "I am afraid if he falls from such height Ferris will seriously suffer.";
    // The script ends when the close-up has shut, so the clicks that follow reach the room.
    constexpr const char* kTakeSword =
        "click Target_zoom_1\nwait 1 s\nclick z1_Target_F1\nclick z1_Target_F2\nclick z1_Target_F3\n"
        "click z1_Target_F4\nclick z1_sharp_sword\nwait Screen_06.m_bZoom1 == 0\nwait 1 s\n";
    constexpr const char* kLayMattress =
        "use inventory_mattress on Target_interactive\nwait anim screen\\screen_06\\use_mattress.xml\n";
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        // After the first step the refusal names what is still missing: the mattress once the
        // sword is taken, and the sword once the mattress is laid. With both missing it is the
        // sword that is named.
        const char* refusalBetween;
    } const cases[] = {
        {"sword first", kTakeSword, kLayMattress, kMattress},
        {"mattress first", kLayMattress, kTakeSword, kSword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give("inventory_mattress");
        Give("inventory_wine");
        Play(kFadeIn);
        // Ferris speaks and empties the cursor, whatever it holds.
        Click("inventory_wine");
        ASSERT_EQ(Carried(), "inventory_wine");
        Click("Target_Ferris");
        EXPECT_EQ(Message(), kSword);
        EXPECT_EQ(Carried(), "");
        // The cursor was emptied but the item not used up: the wine is still owned.
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_wine"));
        EXPECT_FALSE(Visible("Target_SA"));

        Play(c.first);
        Click("Target_Ferris");
        EXPECT_EQ(Message(), c.refusalBetween);
        EXPECT_TRUE(Visible("Target_Ferris"));
        EXPECT_FALSE(Visible("Target_SA"));

        Play(c.second);
        EXPECT_TRUE(Scene().m_bClawHammerUsed);
        EXPECT_FALSE(Scene().IsTarget("Target_interactive"));
        EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_mattress"));
        EXPECT_FALSE(Visible("Particle_mattress"));
        // The two zones change places. From here on the spot belongs to Target_SA, which takes the
        // chronometer.
        EXPECT_FALSE(Visible("Target_Ferris"));
        EXPECT_TRUE(Visible("Target_SA"));
        // Cleared so that the message read next can only come from the click on Target_SA.
        m_app->m_HintWindow.HintBoxText.clear();
        Click("Target_SA");
        EXPECT_EQ(Message(), "If I unfroze time I can talk to Ferris.");
    }
}

TEST_F(House, AnEchoSearchClosedEarlyIsStageOneAndTheFinishedOneRescuesFerris)
{
    Enter();
    Play(kFadeIn);
    RescueReady();
    Play("given chrono\nchrono on Target_SA\n");
    // Stage 2 is the open search and channel 0 the one being searched. A channel of -1 means that
    // none is open.
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Task(), Scene().Msg(TScreen_06::kSearchTask));
    EXPECT_EQ(Music(), 24);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 1);

    // Closed while an echo's animation runs: it stays; at rest it closes
    // back to stage 1.
    Play("wait anim screen\\screen_06\\chrono\\C_Start.xml\nclick C_Target_item_2\n");
    // The close button is pressed while item 2's animation still runs, and the search must stay
    // open.
    Click("C_close_button");
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    Play("wait anim screen\\screen_06\\chrono\\C_item_2.xml\nclick C_close_button\n");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(Task(), "");

    // Reopened and left: the way back keeps the search open with no task
    // text.
    Play("chrono on Target_SA\nwait anim screen\\screen_06\\chrono\\C_Start.xml\n");
    // The echo found before the close is still counted, so closing early costs no progress.
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemFoundCount, 1);
    LeaveAndReturn();
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Task(), "");

    m_pSounds->m_Calls.clear();
    // Item 2 was found earlier, so these three complete the four and the stage moves to 3 without
    // another click.
    Play("click C_Target_item_1\nclick C_Target_item_3\nclick C_Target_item_4\nwait Screen_06.m_iCurState == 3\n");
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 1);
    EXPECT_EQ(CountPlayed("SE_s6_usec"), 1);
    EXPECT_EQ(CountPlayed("SE_s6_usec_voice"), 1);
    EXPECT_EQ(Message(), "Oh, no! No-o-o!!! Ouch!");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_EQ(TargetKind("Target_trailer"), 13);
    EXPECT_EQ(Task(), "");
    // The search's own music and ambience give way to the room's, the same numbers as on arrival.
    EXPECT_EQ(Music(), 1);
    EXPECT_EQ(Ambience(), 3);
    EXPECT_TRUE(Playing("screen\\screen_06\\use_C.xml"));
    Play("wait anim screen\\screen_06\\use_C.xml\n");
    // The loop takes over when use_C ends, which is why the script waits for that animation first.
    EXPECT_TRUE(Playing("screen\\screen_06\\loop_ferris.xml"));
    EXPECT_TRUE(Visible("Target_trailer"));
}

TEST_F(House, ATalkLeftUnfinishedStartsAgainAndItsEndSendsFerrisAway)
{
    Enter();
    Play(kFadeIn);
    RescueReady();
    Play("given chrono\nchrono on Target_SA\nwait anim screen\\screen_06\\chrono\\C_Start.xml\n"
         "click C_Target_item_1\nclick C_Target_item_2\nclick C_Target_item_3\nclick C_Target_item_4\n"
         "wait Screen_06.m_iCurState == 3\nwait anim screen\\screen_06\\use_C.xml\n");
    Click("Target_trailer");
    EXPECT_TRUE(Scene().m_bTrailer1Playing);
    // The zone is taken away as soon as the talk starts, so a second click cannot start it again.
    EXPECT_FALSE(Scene().IsTarget("Target_trailer"));
    EXPECT_EQ(Music(), 20);
    Step(60);
    ASSERT_NE(Find("T061_back"), nullptr);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());

    // Saved during the talk and loaded: it starts again after the fade-in.
    const std::string path = m_home.String() + "/talk.xml";
    // Saved between the two flags, with the talk begun and not yet played to its end. Loading must
    // start it over and not count it as seen.
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    // The game was saved in this scene, so loading leads straight back into it without a SetState.
    ASSERT_EQ(GameApp::GetState(), kHouse);
    Step(60);
    EXPECT_FALSE(Scene().m_bTrailer1Played);
    // The talk's widget exists again although nothing was clicked after loading.
    ASSERT_NE(Find("T061_back"), nullptr);
    EXPECT_EQ(Music(), 20);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_TRUE(Playing("screen\\screen_06\\loop_ferris.xml"));

    Play("skip-trailer\nwait Screen_06.m_bTrailer1Played == 1\n");
    EXPECT_FALSE(Playing("screen\\screen_06\\loop_ferris.xml"));
    EXPECT_TRUE(Playing("screen\\screen_06\\ch2.xml"));
    // A sound number other than 0 shows that a voice was started at the talk's end.
    EXPECT_NE(m_app->m_pVoice->m_iSound, 0);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    // Once over, the way back starts nothing.
    LeaveAndReturn();
    // Find answers null once the talk's layout is gone, so this shows that the finished talk was
    // not started again.
    EXPECT_EQ(Find("T061_back"), nullptr);
}

// --- Click rows that need an item ---------------------------------------------------------

TEST_F(House, ClickRowsAnswerNothingTheWrongItemAndTheRightOne)
{
    using T = TScreen_06;
    // The rows share one game and one inventory. The row in which the wine works uses it up, so
    // the rows that hold the wine in vain have to come before it.
    struct Case {
        int closeUp;          // 0: the room
        const char* hold;     // "": nothing held
        const char* widget;
        const char* message;  // "": none
        // Null for widgets that are no step of the story; for those only the message is checked.
        bool T::*flag;        // the step the widget waits for
        bool done;
    } const cases[] = {
        {1, "", "z1_Target_info", "Looks like a knight glove. But what does this numbers mean?", nullptr, false},
        {2, "", "z2_Target_use_tweezers", "Stuck. And my fingers is too large to take it out.", &T::m_bTweezersUsed,
         false},
        {2, "inventory_wine", "z2_Target_use_tweezers", "", &T::m_bTweezersUsed, false},
        {3, "", "z3_Target_use_wrench", "Handle is fastened.", &T::m_bAdjustableWrenchUsed, false},
        {3, "inventory_wine", "z3_Target_use_wrench", "", &T::m_bAdjustableWrenchUsed, false},
        {3, "", "z3_Target_use_bellows",
         "Drawer warped and stuck. Maybe it could be lift up a little bit if I'll puff up the ball it squeezed.",
         &T::m_bBellowsUsed, false},
        {3, "inventory_wine", "z3_Target_use_bellows", "", &T::m_bBellowsUsed, false},
        {3, "", "z3_Target_use_button", "And where is the lamp switch?", &T::m_bUseButtonClicked, false},
        {3, "", "z3_Target_use_wine_bottle",
         "It is on the bottom of the wine decanter. Maybe, I could pour something in it so it'll float up?",
         &T::m_bWineUsed, false},
        {3, "inventory_bellows", "z3_Target_use_wine_bottle", "", &T::m_bWineUsed, false},
        {3, "inventory_wine", "z3_Target_use_wine_bottle", "", &T::m_bWineUsed, true},
        {0, "", "Target_interactive", "I need to soften the fall to rescue him when time is unfrozen,",
         &T::m_bClawHammerUsed, false},
        {0, "inventory_bellows", "Target_interactive", "", &T::m_bClawHammerUsed, false},
        // An exit with an item held goes nowhere.
        {0, "inventory_bellows", "Target_Back", "", nullptr, false},
    };
    Enter();
    for (const char* item : {"inventory_wine", "inventory_bellows"})
        Give(item);
    Play(kFadeIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " on " + c.widget);
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.closeUp != 0)
            Play("click Target_zoom_" + std::to_string(c.closeUp) + "\nwait 1 s\n");
        if (*c.hold != '\0')
            Click(c.hold);
        // Also covers the rows with nothing held, where both sides are empty.
        ASSERT_EQ(Carried(), c.hold);
        Click(c.widget);
        EXPECT_EQ(Message(), c.message);
        if (c.flag != nullptr) {
            // The flag is read through a pointer to member, so one line serves a different step in
            // each row.
            EXPECT_EQ(Scene().*c.flag, c.done);
        }
        // Gives a change of scene time to happen before the state is looked at; this matters for
        // the row that clicks the exit with an item held.
        Step(10);
        EXPECT_EQ(GameApp::GetState(), kHouse);
        // A refused item goes back to the bar first.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        // The flight back to the bar must be over before the next row, which picks an item up
        // again and needs it at rest in its place.
        Step(50);
        if (*c.hold != '\0')
            WaitLanded(c.hold);
        if (c.closeUp != 0)
            Play("close-zoom\nwait 1 s\n");
    }
    // The wine floated the pendant up.
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_wine"));
    EXPECT_TRUE(IsPickable("z3_parrot"));
    EXPECT_FALSE(Scene().IsTarget("z3_Target_use_wine_bottle"));
}

// --- Close-up 2: the figurine and the door ---------------------------------------------------

TEST_F(House, TheDoorOpensWithItsHandleAndThenAClickAndShowsTheWayToTheWorkshop)
{
    Enter();
    Give("inventory_tweezers");
    Play(std::string(kFadeIn) +
         "click Target_zoom_2\nwait 1 s\nuse inventory_tweezers on z2_Target_use_tweezers\n"
         "wait anim screen\\screen_06\\zoom_2\\z2_use_tweezers.xml\n");
    EXPECT_TRUE(Scene().m_bTweezersUsed);
    // The figurine comes first: until it is taken, the place for the handle is no target.
    EXPECT_FALSE(Scene().IsTarget("z2_Target_use_door_handle"));
    Click("z2_dog_figurine");
    EXPECT_TRUE(Scene().m_bDogFigurineTaken);
    EXPECT_TRUE(Playing("screen\\screen_06\\zoom_2\\z2_note_hide.xml"));
    EXPECT_EQ(TargetKind("z2_Target_use_door_handle"), 2);

    // An empty hand gets the spoken clue, which is why the handle is given only afterwards.
    Click("z2_Target_use_door_handle");
    EXPECT_EQ(Message(), "Someone broke out the door handle so I couldn't enter the watchmaker's workshop. Maybe I "
                         "could find a substitute for it?");
    Give("inventory_door_handle");
    Play("wait 1 s\nuse inventory_door_handle on z2_Target_use_door_handle\n"
         "wait anim screen\\screen_06\\zoom_2\\z2_use_door_handle.xml\n");
    EXPECT_TRUE(Scene().m_bDoorHandleUsed);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_door_handle"));
    // The zone remains after the handle is on, since the door still needs a click of its own.
    // Removing it with the handle would leave the door shut for good.
    EXPECT_TRUE(Scene().IsTarget("z2_Target_use_door_handle"));
    EXPECT_FALSE(Scene().m_bDoorHandleClicked);
    EXPECT_TRUE(Visible("Particle_zoom_2"));
    // The handle on, the door shut: the hint points at it and uses the
    // charge.
    ExpectHint(true, "z2_Target_use_door_handle", nullptr);

    Click("z2_Target_use_door_handle");
    EXPECT_TRUE(Scene().m_bDoorHandleClicked);
    EXPECT_EQ(CountPlayed("SE_s6z2_open_door"), 1);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_use_door_handle"));
    // The open door ends close-up 2: its zone goes at once, while the room's picture is checked
    // after the close-up has shut.
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    Play("wait Screen_06.m_bZoom2 == 0\nwait 1 s\n");
    EXPECT_TRUE(Visible("open_door"));
    EXPECT_TRUE(Visible("Target_screen_07"));
    EXPECT_FALSE(Visible("Target_zoom_2"));
    EXPECT_FALSE(Visible("Particle_zoom_2"));
    Play("click Target_screen_07\nwait state 19\n");
}

// --- Close-up 3's five items -------------------------------------------------------------------

TEST_F(House, CloseUp3EmptiesWithItsFifthItemWhateverTheOrder)
{
    // Makes all five items reachable without taking any. The order inside matters: the bellows
    // free the drawer that holds the power button, and the lamp must be lit before the key's spot
    // is clicked.
    constexpr const char* kAllFive =
        "click Target_zoom_3\nwait 1 s\n"
        "use inventory_adjustable_wrench on z3_Target_use_wrench\nwait anim screen\\screen_06\\zoom_3\\z3_use_wrench.xml\n"
        "use inventory_bellows on z3_Target_use_bellows\nwait anim screen\\screen_06\\zoom_3\\z3_use_bellows.xml\n"
        "carry z3_lamp_power_button to z3_Target_use_button\nwait anim screen\\screen_06\\zoom_3\\z3_use_button.xml\n"
        "click z3_Target_use_button\nwait anim screen\\screen_06\\zoom_3\\z3_light_ON.xml\n"
        "click z3_Target_KEY\nwait anim screen\\screen_06\\zoom_3\\z3_key.xml\n"
        "use inventory_wine on z3_Target_use_wine_bottle\nwait anim screen\\screen_06\\zoom_3\\z3_use_wine_bottle.xml\n";
    // The second order is the exact reverse of the first, so the item that comes last in one comes
    // first in the other. Closing on one particular item, and not on the fifth, would fail one of
    // them.
    const std::vector<std::vector<const char*>> orders = {
        {"z3_tweezers", "z3_zipper", "z3_handle", "z3_parrot", "z3_KEY"},
        {"z3_KEY", "z3_parrot", "z3_handle", "z3_zipper", "z3_tweezers"},
    };
    for (const std::vector<const char*>& order : orders) {
        SCOPED_TRACE(std::string("first ") + order.front());
        Enter();
        for (const char* item : {"inventory_adjustable_wrench", "inventory_bellows", "inventory_wine"})
            Give(item);
        Play(std::string(kFadeIn) + kAllFive);
        EXPECT_TRUE(Scene().m_bLampPowerButtonUsed);
        // The button is now part of the lamp and no longer lies in the drawer.
        EXPECT_FALSE(Visible("z3_lamp_power_button"));
        EXPECT_TRUE(Visible("lamp_on_z3"));
        EXPECT_TRUE(Visible("wine_z3"));
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_FALSE(m_app->m_pZoomFrame->IsTailPlaying());
            EXPECT_TRUE(Visible("Particle_zoom_3"));
            Click(order[i]);
            // True for the fifth item alone, at index 4. Before that the tail must not play and
            // the way into the close-up must remain.
            const bool last = i + 1 == order.size();
            EXPECT_EQ(m_app->m_pZoomFrame->IsTailPlaying(), last);
            EXPECT_EQ(Scene().IsTarget("Target_zoom_3"), !last);
        }
        EXPECT_FALSE(Visible("tweezers_z3"));
        Play("wait Screen_06.m_bZoom3 == 0\nwait 1 s\n");
        EXPECT_FALSE(Visible("Particle_zoom_3"));
        // The names in the bar differ from those of the widgets clicked: z3_KEY, for one, arrives
        // as inventory_toolbox_key_3.
        for (const char* item : {"inventory_tweezers", "inventory_zipper_slider", "inventory_windowsill_handle",
                                 "inventory_parrot_pendant", "inventory_toolbox_key_3"})
            EXPECT_TRUE(m_app->m_Inventory.HasItem(item)) << item;
    }
}

// --- Hints and work through close-up 3, the power button included -------------------------

// The power button is a part of the drawer carried on the pointer, never an
// item of the bar: from the bellows on it waits for the lamp, and both the
// hint and the work query see it.
TEST_F(House, TheHintAndTheWorkQueryFollowCloseUp3StepByStepTheLampsButtonIncluded)
{
    // The rows are one continuous game, each script starting where the hint of the row before left
    // things, so their order cannot be changed.
    struct Case {
        const char* step;
        std::string script;  // from where the step before left the game
        // False where the hint merely shows the way, as to the closed close-up or to the memory
        // puzzle, and true where it points at a step that can be done on the spot.
        bool charge;
        const char* pointed;
        // The place an item is to be brought to; null when a plain click is enough.
        const char* dragged;
        bool work;
    } const cases[] = {
        {"the tweezers", "", true, "z3_tweezers", nullptr, true},
        {"the bellows", "click z3_tweezers\nwait 1 s\n", true, "z3_Target_use_bellows", nullptr, true},
        {"the zipper slider",
         "use inventory_bellows on z3_Target_use_bellows\nwait anim screen\\screen_06\\zoom_3\\z3_use_bellows.xml\n",
         true, "z3_zipper", nullptr, true},
        {"the power button onto the lamp", "click z3_zipper\nwait 1 s\n", true, "z3_lamp_power_button",
         "z3_Target_use_button", true},
        {"the power button, the close-up closed", "close-zoom\nwait 1 s\n", false, "Target_zoom_3", nullptr, true},
        {"the lamp",
         "click Target_zoom_3\nwait 1 s\ncarry z3_lamp_power_button to z3_Target_use_button\n"
         "wait anim screen\\screen_06\\zoom_3\\z3_use_button.xml\n",
         true, "z3_Target_use_button", nullptr, true},
        {"the key spot", "click z3_Target_use_button\nwait anim screen\\screen_06\\zoom_3\\z3_light_ON.xml\n", true,
         "z3_Target_KEY", nullptr, true},
        {"the key", "click z3_Target_KEY\nwait anim screen\\screen_06\\zoom_3\\z3_key.xml\n", true, "z3_KEY",
         nullptr, true},
        // The memory puzzle's preparation is still to do: the way to it.
        {"nothing left", "click z3_KEY\nwait 1 s\n", false, "Target_p1", nullptr, false},
    };
    Enter();
    // The wrench and the wine are not given, so their places must not be hinted at, although they
    // are still undone.
    Give("inventory_bellows");
    Play(kFadeIn);
    // Nothing else to do: the sword taken, close-up 2 done as far as it goes.
    Scene().m_iZ1Finger = 4;
    // Whatever lies outside close-up 3 is marked as done, otherwise the hint or the work query
    // could answer for the sword or the figurine.
    Scene().m_bSharpSwordTaken = Scene().m_bTweezersUsed = Scene().m_bDogFigurineTaken = true;
    Play("click Target_zoom_3\nwait 1 s\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Play(c.script);
        // Asked with no flags, so the scene answers for itself alone. It is asked before the hint,
        // because a hint can change the scene: the last one closes the close-up.
        EXPECT_EQ(Work(0), c.work);
        ExpectHint(c.charge, c.pointed, c.dragged);
    }
    // With nothing left the hint closed the close-up.
    EXPECT_FALSE(Scene().m_bZoom3);
}

TEST_F(House, TheRoomsHintStepsFromTheMattressToTheTalk)
{
    using T = TScreen_06;
    struct Case {
        const char* name;
        // Each row begins a new game and is put by its function straight into the moment it is
        // about.
        std::function<void(T&)> setUp;
        bool charge;
        const char* pointed;
        const char* dragged;
        const char* message;
    };
    const auto echoes = [](T& scene, int found) {
        scene.m_ChronoChannels[0].iItemFoundCount = found;
        // The flags start at bit 1, with bit 0 left clear. Two found gives (1 << 3) - 2 = 6, bits
        // 1 and 2; four found gives 32 - 2 = 30, bits 1 to 4.
        scene.m_ChronoChannels[0].iItemFoundFlags = (1 << (found + 1)) - 2;
    };
    const Case cases[] = {
        {"close-up 1 first", [](T&) {}, false, "Target_zoom_1", nullptr, ""},
        {"close-up 1 open: the next finger",
         [](T& scene) {
             // Two fingers are done, so the hint has to name the third.
             scene.m_iZ1Finger = 2;
             scene.ShowZoom(1, true, false);
         },
         true, "z1_Target_F3", nullptr, ""},
        {"the mattress held", [this](T&) { Give("inventory_mattress"); }, true, "Target_interactive", nullptr, ""},
        {"the chronometer onto the bubble", [this](T&) { RescueReady(); }, true, "GAMEMENU_L_SS_button",
         "Target_SA", "I feel time distortion here..."},
        {"the next echo",
         [&](T& scene) {
             RescueReady();
             echoes(scene, 2);
             scene.OpenChronoChannel(0);
             Step(50);
         },
         true, nullptr, "C_Target_item_3", ""},
        {"the talk",
         [&](T& scene) {
             RescueReady();
             echoes(scene, 4);
             // The fields are set by hand here, so the zone that a finished search would add has
             // to be added and shown as well.
             scene.AddTargetObject("Target_trailer", 13);
             TScene::ShowWidget("Target_trailer", true);
         },
         true, "Target_trailer", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(kFadeIn);
        c.setUp(Scene());
        // The first row and the one with the mattress differ only in the item held: with it, the
        // hint goes to its place in the room even though close-up 1 is still undone.
        ExpectHint(c.charge, c.pointed, c.dragged);
        EXPECT_EQ(Message(), c.message);
    }
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(House, ASavedFingerCountIsReadWithinTheGlove)
{
    struct Case {
        const char* saved;
        // Values outside 0 to 4 are drawn to the nearer end, so 9 becomes 4 and -3 becomes 0,
        // while values inside pass unchanged.
        int read;
    } const cases[] = {{"9", 4}, {"-3", 0}, {"2", 2}, {"4", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Enter();
        Play(kFadeIn);
        const std::string path = m_home.String() + "/fingers.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        std::string text;
        {
            // The inner block closes the file before it is written again below. Reading and
            // writing in binary mode keeps the line ends as they were.
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Relies on a fresh game, in which the count is saved as 0.
        const std::string attribute = "m_iZ1Finger=\"0\"";
        const size_t at = text.find(attribute);
        // Without this check a missing attribute would pass npos to replace, which throws.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, attribute.size(), std::string("m_iZ1Finger=\"") + c.saved + "\"");
        // The stream is a temporary that ends with this statement, so the text is fully written
        // and the file closed before Load opens it.
        std::ofstream(path, std::ios::binary) << text;
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        Step(50);
        EXPECT_EQ(Scene().m_iZ1Finger, c.read);
        Play("click Target_zoom_1\nwait 1 s\n");
        // The widgets have to follow the corrected number too, not the one in the file.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(Property("z1_Target_F" + std::to_string(k), "IgnoreMouseClicks"), k <= c.read ? "1" : "0") << k;
    }
}

TEST_F(House, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Play(kFadeIn);
    // Values that differ from a new game's are set at the start, in the middle and at the end of
    // the list, so a value written under another name would show up.
    Scene().m_bAdjustableWrenchUsed = Scene().m_bTrailer1Played = true;
    Scene().m_iZ1Finger = 3;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_06State");
    ASSERT_NE(outer, nullptr);
    // In this scene the inner element has the same name as the outer one, so the lookup is done
    // twice.
    const TiXmlElement* inner = outer->FirstChildElement("Screen_06State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The base's achievement times are cut off, as they depend on the run.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_iZ1Finger=3 m_bSharpSwordTaken=0 m_bClawHammerUsed=0 "
              "m_bTweezersUsed=0 m_bDoorHandleUsed=0 m_bDoorHandleClicked=0 m_bDogFigurineTaken=0 m_bBellowsUsed=0 "
              "m_bTweezersTaken=0 m_bZipperTaken=0 m_bAdjustableWrenchUsed=1 m_bWineUsed=0 "
              "m_bLampPowerButtonUsed=0 m_bUseButtonClicked=0 m_bKeyClicked=0 m_bHandleTaken=0 m_bParrotTaken=0 "
              "m_bKeyTaken=0 m_bTrailer1Playing=0 m_bTrailer1Played=1");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children,
              "use_mattress use_C loop_ferris ch1 ch2 z2_use_nail_drawer z2_use_tweezers z2_open_door "
              "z2_use_door_handle z2_note_hide z3_use_bellows z3_use_wrench z3_use_wine_bottle z3_light_ON "
              "z3_use_button z3_key HiddenObjectGame ");
    // The wrench's flag is the one the shell reads of this scene.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    // Read by its name in text, as code outside the scene does, so this also guards the names
    // against renaming.
    EXPECT_TRUE(GetSceneMember<bool>("Screen_06.m_bAdjustableWrenchUsed"));
    EXPECT_EQ(GetSceneMember<int>("Screen_06.m_iZ1Finger"), 3);
}

// --- The memory puzzle seen from the room ---------------------------------------------------

TEST_F(House, ThePuzzlesAchievementsAreAnnouncedOnceBackInTheRoom)
{
    Enter();
    Play(kFadeIn);
    // The bit is planted in the puzzle's own scene, which is where the room collects it from.
    Other(kMemoryPuzzle).m_iAchievementBits = 2048;
    m_app->SetState(kStreet, false);
    m_pSounds->m_Calls.clear();
    m_app->SetState(kHouse, false);
    // Entering alone stays silent; the announcement waits for the end of the fade-in.
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 0);
    Play(kFadeIn);
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
    // The bits are cleared when announced and kept in the game's own flags. The next return finds
    // nothing new, which is why the sound count stays at 1.
    EXPECT_EQ(Other(kMemoryPuzzle).m_iAchievementBits, 0);
    EXPECT_EQ(m_app->ReadAchievementFlags() & 2048, 2048);
    LeaveAndReturn();
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
}

TEST_F(House, TheRefresherFollowsTheFlagsAndThePuzzlesStageAndSparklesOffHideEveryOne)
{
    using T = TScreen_06;
    struct Case {
        const char* name;
        // The stage runs from 0 to 3: mg_02 shows at 0 alone, mg_03 at 2 and 3, and the way in
        // stays open until 3, when both rewards have been taken.
        int puzzle;
        // Pointers to the members a row switches on; the remaining ones from the list below are
        // switched off.
        std::vector<bool T::*> flags;
        std::vector<std::pair<const char*, bool>> shown;
    } const cases[] = {
        {"arrival", 0, {},
         {{"Target_p1", true}, {"Particle_p1", true}, {"mg_02", true}, {"mg_03", false}, {"Particle_zoom_1", true},
          {"Particle_zoom_2", true}, {"Particle_zoom_3", true}, {"Particle_mattress", true}, {"Target_Ferris", true},
          {"Target_SA", false}, {"open_door", false}, {"Target_screen_07", false}, {"Target_zoom_2", true}}},
        {"puzzle running", 1, {}, {{"mg_02", false}, {"mg_03", false}, {"Target_p1", true}}},
        {"puzzle solved", 2, {}, {{"mg_02", false}, {"mg_03", true}, {"Particle_p1", true}}},
        {"puzzle done", 3, {}, {{"Target_p1", false}, {"Particle_p1", false}, {"mg_03", true}}},
        {"sword taken", 0, {&T::m_bSharpSwordTaken},
         {{"Particle_zoom_1", false}, {"Target_Ferris", true}, {"Target_SA", false}}},
        {"mattress laid", 0, {&T::m_bClawHammerUsed}, {{"Particle_mattress", false}, {"Target_SA", false}}},
        {"both", 0, {&T::m_bSharpSwordTaken, &T::m_bClawHammerUsed}, {{"Target_Ferris", false}, {"Target_SA", true}}},
        {"door open", 0, {&T::m_bDoorHandleClicked},
         {{"Particle_zoom_2", false}, {"open_door", true}, {"Target_screen_07", true}, {"Target_zoom_2", false}}},
        {"four of five", 0, {&T::m_bTweezersTaken, &T::m_bZipperTaken, &T::m_bHandleTaken, &T::m_bParrotTaken},
         {{"Particle_zoom_3", true}}},
        {"five of five", 0,
         {&T::m_bTweezersTaken, &T::m_bZipperTaken, &T::m_bHandleTaken, &T::m_bParrotTaken, &T::m_bKeyTaken},
         {{"Particle_zoom_3", false}}},
    };
    Enter();
    Play(kFadeIn);
    TScreen_06& scene = Scene();
    // This has to hold every flag that some row sets. One left out would stay on and spoil the
    // rows after it.
    const std::vector<bool T::*> all = {&T::m_bSharpSwordTaken, &T::m_bClawHammerUsed, &T::m_bDoorHandleClicked,
                                        &T::m_bTweezersTaken,   &T::m_bZipperTaken,    &T::m_bHandleTaken,
                                        &T::m_bParrotTaken,     &T::m_bKeyTaken};
    for (const bool sparkles : {true, false}) {
        m_app->GetMenu()->m_Difficulty.m_iOptions = sparkles ? TDifficulty::kDefaultOptions : kNoSparkles;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sparkles ? "" : ", sparkles off"));
            for (bool T::*flag : all)
                scene.*flag = false;
            for (bool T::*flag : c.flags)
                scene.*flag = true;
            // "Particle_mattress" is only ever hidden: it starts shown.
            TScene::ShowWidget("Particle_mattress", true);
            // The stage is written into the puzzle's scene, because the room reads it from there
            // at each refresh.
            Other(kMemoryPuzzle).m_iCurState = c.puzzle;
            scene.RefreshSceneWidgets();
            for (const auto& [widget, shown] : c.shown) {
                // A prefix test: rfind with position 0 can match nowhere but at the start.
                const bool particle = std::string_view(widget).rfind("Particle_", 0) == 0;
                // With sparkles off, a particle is expected hidden whatever the row says, while
                // other widgets keep their expected value: "Particle_p1" on arrival turns from
                // shown to hidden and "Target_p1" stays shown.
                EXPECT_EQ(Visible(widget), shown && (sparkles || !particle)) << widget;
            }
        }
    }
}

// --- The work query and the hint's ways out --------------------------------------------------

constexpr TSceneInfo WorkInfo(TGameState state)
{
    switch (state) {
    case kMemoryPuzzle:
        return {.state = state, .sourceFile = "Screen_06P1.cpp", .kind = TSceneKind::Puzzle,
                .element = "Screen_06P1_State", .innerElement = "Screen_06P1", .parent = kHouse};
    case kWorkshop:
        return {.state = state, .sourceFile = "Screen_07.cpp", .kind = TSceneKind::Main,
                .element = "Screen_07State", .innerElement = "Screen_07State"};
    default:
        return {.state = state, .sourceFile = "Screen_02.cpp", .kind = TSceneKind::Main,
                .element = "Screen_02State", .innerElement = "Screen_02State"};
    }
}

// A screen around scene 6 whose work the test decides and whose reachable
// walk it records.
template <TGameState State>
class TWorkScreen : public TScene {
public:
    static constexpr TSceneInfo kInfo = WorkInfo(State);
    TWorkScreen() : TScene(kInfo, {}) { BindMembers(this, kMembers); }
    bool HasOwnWork() override { return m_bWork; }
    void CollectReachableScenes(std::vector<int>& sceneIds) override { sceneIds.push_back(SceneId()); }
    bool m_bWork = false;
    // What the shell reads of the street.
    bool m_bMapTaken = false;
    static constexpr std::array<TMemberRow<TWorkScreen>, 1> kMembers{
        {TMemberRow<TWorkScreen>::Bool("m_bMapTaken", &TWorkScreen::m_bMapTaken)}};
};

// Swaps three neighbours of the house for screens whose work a test can switch on and off, so that
// an answer can be traced to the scene that gave it.
class HouseWork : public House {
protected:
    void RegisterClasses() override
    {
        // The base registers first, so the three registrations below take the place of the usual
        // classes for their states.
        House::RegisterClasses();
        RegisterSceneClass(kMemoryPuzzle, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kMemoryPuzzle>()); });
        RegisterSceneClass(kWorkshop, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kWorkshop>()); });
        RegisterSceneClass(kStreet, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kStreet>()); });
    }
    template <TGameState State>
    TWorkScreen<State>& Screen()
    {
        // The cast succeeds for the three states registered above, so this must not be asked for
        // another state; the result is used without a check for null.
        return *dynamic_cast<TWorkScreen<State>*>(m_app->GetSceneOfState(State));
    }
};

TEST_F(HouseWork, FlagOneAsksThePuzzleFlagTwoTheWorkshopBehindTheOpenDoorAndTheStreet)
{
    struct Case {
        // Value 1 lets the query ask the puzzle, and value 2 the workshop and the street. With 0
        // the neighbours are not asked at all, even when each has work.
        int flags;
        // The workshop counts only behind the open door: with flag 2, its work gives false while
        // the door is shut and true once it is open.
        bool doorOpen;
        bool puzzleWork;
        bool workshopWork;
        bool streetWork;
        bool work;
    } const cases[] = {
        {0, true, true, true, true, false},    {1, false, true, false, false, true},
        {1, true, false, true, true, false},   {2, false, true, true, false, false},
        {2, true, false, true, false, true},   {2, false, false, false, true, true},
        {3, true, false, false, false, false},
    };
    Enter();
    Play(kFadeIn);
    TScreen_06& scene = Scene();
    // Scene 6's own work all done.
    scene.m_iZ1Finger = 4;
    // Together with the four fingers this leaves the scene no work of its own, so a yes can come
    // only from a neighbour.
    scene.m_bSharpSwordTaken = scene.m_bTweezersTaken = true;
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.doorOpen ? ", door open" : ""));
        scene.m_bDoorHandleClicked = c.doorOpen;
        Screen<kMemoryPuzzle>().m_bWork = c.puzzleWork;
        Screen<kWorkshop>().m_bWork = c.workshopWork;
        Screen<kStreet>().m_bWork = c.streetWork;
        std::vector<int> visited;
        EXPECT_EQ(scene.HasSomethingToDo(visited, c.flags), c.work);
        // The list still holds the scene's number from the first call, so the second is refused
        // before any neighbour is asked.
        EXPECT_FALSE(scene.HasSomethingToDo(visited, c.flags));
    }
    // Reachable: the workshop behind the open door, then the street; the
    // memory puzzle is not walked from here.
    for (const bool doorOpen : {false, true}) {
        scene.m_bDoorHandleClicked = doorOpen;
        std::vector<int> reachable;
        scene.CollectReachableScenes(reachable);
        // The house is 106, the workshop 107 and the street 102. The order is that of the walk,
        // the house itself first.
        const std::vector<int> expected = doorOpen ? std::vector<int>{106, 107, 102} : std::vector<int>{106, 102};
        EXPECT_EQ(reachable, expected);
        scene.CollectReachableScenes(reachable);
        EXPECT_EQ(reachable.size(), doorOpen ? 3u : 2u);
    }
}

TEST_F(HouseWork, TheHintsWaysOutAreThePuzzleThenTheOpenWorkshopThenTheStreetsFallback)
{
    struct Case {
        const char* name;
        bool doorOpen;
        bool puzzleWork;
        bool workshopWork;
        // The rows take the ways out in order of preference: the puzzle wins while it has work,
        // even with the workshop open and busy.
        const char* pointed;  // null: the street's fallback speaks
    } const cases[] = {
        {"the puzzle", true, true, true, "Target_p1"},
        {"the workshop", true, false, true, "Target_screen_07"},
        {"the workshop's work behind a shut door", false, false, true, nullptr},
        {"nothing near", true, false, false, nullptr},
    };
    Enter();
    Play(kFadeIn);
    TScreen_06& scene = Scene();
    scene.m_iZ1Finger = 4;
    scene.m_bSharpSwordTaken = scene.m_bTweezersTaken = true;
    // The street has work in each row, so in the first two it is passed over and not merely idle.
    Screen<kStreet>().m_bWork = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.m_bDoorHandleClicked = c.doorOpen;
        // The flag was set directly, so the way to the workshop appears or disappears only with
        // this refresh, and the hint needs it on screen to point at it.
        scene.RefreshSceneWidgets();
        Screen<kMemoryPuzzle>().m_bWork = c.puzzleWork;
        Screen<kWorkshop>().m_bWork = c.workshopWork;
        // A way out costs no charge, whichever neighbour it leads to.
        ExpectHint(false, c.pointed, nullptr);
        // The street, with work of its own, answers the fallback with its
        // text; the way back gets no pointer.
        EXPECT_EQ(Message().empty(), c.pointed != nullptr);
    }
}

} // namespace
} // namespace SceneTest
