// Scene 8, the watermill, on the whole demo data through the window system:
// the arrival and the map puzzle's achievements, the map, the five close-ups'
// click rows, the mill door and the hatch, the elk's mouth, both echo
// searches (finished, abandoned with their close-ups and reopened, the close
// button during the end), close-up 2 emptied before its logs, the refresher,
// the hint and the work query, and the save element.

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/SoundServices.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_08.h"

namespace SceneTest {
namespace Screen08Cases {

// Plays scene 8 through short click scripts and compares what comes out with fixed values: flags,
// click targets, widget visibility, sounds, messages and save text. A test starts a new game with
// Enter, brings the scene to the wanted point either by Play scripts or by writing its flags
// directly, and then reads the result. Flags written directly change no widget until
// RefreshSceneWidgets runs, so tests that look at widgets call it themselves. Table tests run
// their rows in order, some within one game, where a row builds on what the earlier ones left.
// MillWork swaps the neighbouring scenes for screens whose answer about work is a plain switch.
constexpr TGameState kMill = 21;
constexpr TGameState kPark = 13;
// The scripts spell such numbers out: "wait state 22" is this one, "wait state 23" is kRiverside
// and "wait state 25" is kCellar. A changed constant has to be changed in those strings too, or
// the script waits for a state that no longer matches.
constexpr TGameState kMapPuzzle = 22;
constexpr TGameState kRiverside = 23;
constexpr TGameState kCellar = 25;
// The default options with the bit of value 2 cleared and the other bits left as they are. The
// refresher test expects the Particle_ widgets to hide under it and the rest to stay.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
// Script pieces end with a newline, one command to a line, so that they can be joined with +
// without the last command of one running into the first of the next.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kGrinderLayout = "screen\\screen_08\\chrono_z3\\layout.xml";
constexpr const char* kFireplaceLayout = "screen\\screen_08\\chrono_z2\\layout.xml";
// Compared with Message() character for character, so the wording and spelling here have to follow
// the text the scene shows.
constexpr const char* kGrinderMessage =
    "This glowing mineral must be grinded here. Oh no! And a chronometer part was greended as well. What can I do?";
constexpr const char* kRewound =
    "I've rewinded time backwards - when chronometer part still was not destroyed. Amazing!";
// Close-up 2 with the lily handle on and the door opened.
constexpr const char* kFireplaceOpen =
    "click Target_zoom_2\nwait 1 s\nuse inventory_handle_lily on z2_Target_use_handle\n"
    "wait anim screen\\screen_08\\zoom_2\\z2_use_handle.xml\nclick z2_Target_use_handle\n"
    "wait anim screen\\screen_08\\zoom_2\\z2_open_door.xml\n";

// The fixture for the tests that keep the game's own neighbouring scenes. The template arguments
// tie Scene() to TScreen_08 and the walk to the mill's state.
class Mill : public ScreenWalk<TScreen_08, kMill> {
protected:
    // A new game entered straight into scene 8, the chronometer owned as the
    // story brings it here.
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        // A failed ASSERT inside a called function ends only that function, so a failure in
        // NewGame has to be asked for here before m_app is used. For the same reason the ASSERTs
        // in Enter end Enter and not the test that called it.
        ASSERT_FALSE(HasFatalFailure());
        // The options and the chronometer are set after the new game begins and before the state
        // changes, so that the scene's arrival already finds them in place.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->m_bSSPresent = true;
        m_app->SetState(kMill, false);
        ASSERT_EQ(GameApp::GetState(), kMill);
    }
    // The channel is 0 for close-up 3's search and 1 for close-up 2's. The scene's resting value
    // of -1 must not be passed in, because the cast would turn it into a huge index.
    int Found(int channel) { return Scene().m_ChronoChannels[static_cast<size_t>(channel)].iItemFoundCount; }
    std::string LayerOf(const char* layout)
    {
        // A layout that is not loaded, or a set with nothing in it, gives an empty string. That
        // can't equal the "10" a running search expects, so the test reports a mismatch instead of
        // reading through a null pointer.
        const hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout);
        if (set == nullptr || set->empty())
            return "";
        // Only the first layout of the set is asked; its layer stands for the whole set.
        std::string layer;
        (*set->begin())->GetProperty("Layer", layer);
        return layer;
    }
    void LeaveAndReturn()
    {
        // Going by the park makes the mill arrive a second time. Whatever a test planted after
        // Enter, such as achievement bits or an old task text, is thus met by a real entry, and
        // the steps afterwards let that entry run.
        m_app->SetState(kPark, false);
        m_app->SetState(kMill, false);
        Step(50);
    }
    void ExpectHint(bool charge, const char* pointed, const char* dragged)
    {
        // Asks for one hint and checks its three results. The charge is what Hint() returns; a
        // null name for the pointed or dragged widget means that this target must stay unset.
        THintManager& hints = m_app->m_HintManager;
        // -1 marks a target as untouched. Without the reset, the coordinates of an earlier hint
        // would still be there and a hint that points at nothing would look as if it did.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        // Emptied before the hint, so that a caller reading Message() afterwards sees this hint's
        // text and not an older one.
        m_app->m_HintWindow.HintBoxText.clear();
        EXPECT_EQ(Hint(), charge);
        if (pointed != nullptr) {
            EXPECT_TRUE(Covers(pointed, hints.m_HintTarget)) << "pointed at " << pointed;
        } else {
            EXPECT_EQ(hints.m_HintTarget[0], -1.0f) << "a point";
        }
        if (dragged != nullptr) {
            EXPECT_TRUE(Covers(dragged, hints.m_DragTarget)) << "dragged to " << dragged;
        } else {
            EXPECT_EQ(hints.m_DragTarget[0], -1.0f) << "a drag";
        }
    }
    // Close-up 3's search done and both its items taken; the map looked at.
    void GrinderDone()
    {
        // Writes the result straight into the scene instead of playing the search. The widgets are
        // not refreshed here, so a caller that needs them to match has to do that itself.
        TScreen_08& scene = Scene();
        scene.m_bMapClicked = true;
        scene.m_ChronoChannels[0].iItemFoundCount = 3;
        // Bit n stands for echo n, and bit 0 is not used: echoes 1, 2 and 3 give 2 + 4 + 8 = 14,
        // which is 0b1110. The count beside it has to agree, here 3.
        scene.m_ChronoChannels[0].iItemFoundFlags = 0b1110;
        scene.m_bStarTaken = scene.m_bZ3ChronometerTaken = true;
        // The carpet gives way to an empty hand, so it is marked as done too. Otherwise it would
        // remain an open step in the cases that expect the scene to have no work.
        scene.m_bCarpetClicked = true;
    }
};

// --- Arriving ----------------------------------------------------------------------------

TEST_F(Mill, TheFirstFadeInArrivesOnceWithItsBannerAndThePuzzlesAchievementsAreAnnouncedOnce)
{
    Enter();
    // Planted on the puzzle after Enter, for the second arrival to collect. The value 2048 has to
    // leave the puzzle's field, which falls to 0, and turn up in the flags the application reads,
    // with a single achievement sound.
    Other(kMapPuzzle).m_iAchievementBits = 2048;
    // A text from elsewhere, put there so that the empty Task() below proves the arrival cleared
    // it and not merely that nothing was ever set.
    m_app->m_InGameMenu.SetFinalAction("left over");
    LeaveAndReturn();
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(Task(), "");
    EXPECT_EQ(Music(), 1);
    EXPECT_EQ(Ambience(), 13);
    EXPECT_EQ(CountPlayed("SE_s8_stingers_character_enter_mill"), 1);
    // The loop only has to have started, so its count has a lower bound, while the stinger and the
    // achievement sound must have played exactly once over both entries.
    EXPECT_GE(CountPlayed("SE_s8_mill_loop"), 1);
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
    EXPECT_EQ(Other(kMapPuzzle).m_iAchievementBits, 0);
    EXPECT_EQ(m_app->ReadAchievementFlags() & 2048, 2048);
    EXPECT_TRUE(Playing("screen\\screen_08\\after_start.xml"));
    // The task window stays shut while after_start plays. It is checked again after the animation
    // and one more second, when it has to be open.
    EXPECT_FALSE(m_app->m_TaskWindow.IsOpen());
    Play("wait anim screen\\screen_08\\after_start.xml\nwait 1 s\n");
    EXPECT_TRUE(m_app->m_TaskWindow.IsOpen());

    // Later visits: no arrival, no music of the scene's own, no task text.
    m_app->SetState(kPark, false);
    // A copy taken before the next entry. Comparing the whole list afterwards shows that the entry
    // added no track, whichever tracks were played before.
    const std::vector<int> tracks = Tracks();
    m_app->m_InGameMenu.SetFinalAction("left over");
    m_app->SetState(kMill, false);
    Step(50);
    EXPECT_EQ(CountPlayed("SE_s8_stingers_character_enter_mill"), 1);
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
    EXPECT_FALSE(Playing("screen\\screen_08\\after_start.xml"));
    EXPECT_EQ(Tracks(), tracks);
    EXPECT_EQ(Ambience(), 13);
    EXPECT_EQ(Task(), "");
}

// --- The map and the puzzle's way ------------------------------------------------------------

TEST_F(Mill, TheMapOpensThePuzzlesWayWhichShowsWhileThePuzzleIsBelowItsLastStage)
{
    Enter();
    Give("inventory_jack");
    Play(kFadeIn);
    // Until the map is clicked the way to the puzzle does not answer, although the refresher test
    // finds the same widget visible in a new game. Being shown and being a target are separate
    // things.
    EXPECT_FALSE(Scene().IsTarget("Target_p1"));
    Click("Target_map");
    EXPECT_TRUE(Scene().m_bMapClicked);
    EXPECT_EQ(CountPlayed("SE_s8_click_map"), 1);
    EXPECT_FALSE(Scene().IsTarget("Target_map"));
    EXPECT_EQ(TargetKind("Target_p1"), 14);
    Play("wait anim screen\\screen_08\\click_map.xml\n");
    // The stage is written into the puzzle directly and the mill refreshed by hand. Stages 0 and 2
    // must show the way and its sparkle; stage 3 must hide both.
    for (const int stage : {0, 2, 3}) {
        SCOPED_TRACE(stage);
        Other(kMapPuzzle).m_iCurState = stage;
        Scene().RefreshSceneWidgets();
        EXPECT_EQ(Visible("Target_p1"), stage < 3);
        EXPECT_EQ(Visible("Particle_map"), stage < 3);
    }
    // The loop ended on stage 3, which hides the way. Back at stage 1 it is shown again, and the
    // clicks that follow have something to land on.
    Other(kMapPuzzle).m_iCurState = 1;
    Scene().RefreshSceneWidgets();
    // An item held goes nowhere; with nothing held the puzzle opens.
    Click("inventory_jack");
    ASSERT_EQ(Carried(), "inventory_jack");
    Click("Target_p1");
    // Gives a state change the time to happen before the next line says that it did not. Checked
    // at once, a change still under way would go unnoticed.
    Step(60);
    EXPECT_EQ(GameApp::GetState(), kMill);
    // Puts the held item away, so that the following click is made with an empty hand and is the
    // one that opens the puzzle.
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    Step(50);
    Play("click Target_p1\nwait state 22\n");
}

// --- Click rows ------------------------------------------------------------------------------

TEST_F(Mill, ClickRowsAnswerNothingTheWrongItemAndTheRightOne)
{
    using T = TScreen_08;
    // One click per row: the close-up to open, the item to hold, the widget to press, and what
    // must follow. A null flag means that the row checks no step; otherwise the flag is read
    // through the member pointer after the click and compared with done.
    struct Case {
        int closeUp;          // 0: the main view
        const char* hold;     // "": nothing held
        const char* widget;
        const char* message;  // "": none
        bool T::*flag;        // the step the widget waits for
        bool done;
    } const cases[] = {
        {1, "", "z1_Target_info", "Who is there? Lets find out.", nullptr, false},
        {1, "", "z1_Target_use_key", "It's locked.", &T::m_bWatermillKeyUsed, false},
        {1, "inventory_jack", "z1_Target_use_key", "", &T::m_bWatermillKeyUsed, false},
        {2, "", "z2_Target_use_handle", "Hot and stuck, couldn't open it without proper handle.",
         &T::m_bHandleLilyUsed, false},
        {2, "inventory_jack", "z2_Target_use_handle", "", &T::m_bHandleLilyUsed, false},
        {3, "", "z3_Target_SA_b", kGrinderMessage, nullptr, false},
        {3, "inventory_jack", "z3_Target_SA_b", "", nullptr, false},
        {3, "", "z3_Target_pen", "The handle is blocked.", nullptr, false},
        {4, "", "z4_Target_use_gun_cartridge", "The rifle is not charged.", &T::m_bChargedCartridgeUsed, false},
        {4, "inventory_jack", "z4_Target_use_gun_cartridge", "", &T::m_bChargedCartridgeUsed, false},
        {4, "inventory_charged_cartridge", "z4_Target_use_gun_cartridge", "", &T::m_bChargedCartridgeUsed, true},
        {4, "inventory_jack", "z4_Target_use_horn", "", &T::m_bElkHornUsed, false},
        {5, "", "z5_carpet", "", &T::m_bCarpetClicked, true},
        {5, "", "z5_Target_use_jack", "Stuck too firmly. I'll need a great force to lift it.", &T::m_bUseJackUsed,
         false},
        {5, "inventory_handle_lily", "z5_Target_use_jack", "", &T::m_bUseJackUsed, false},
        {0, "inventory_jack", "Target_Back", "", nullptr, false},
    };
    // All rows share this one game, so their order matters. The empty hand and the wrong item try
    // the rifle before the cartridge row, which takes that target away for good, and the carpet
    // row comes before the rows for the jack's target that lies beneath it.
    Enter();
    for (const char* item : {"inventory_jack", "inventory_handle_lily", "inventory_charged_cartridge"})
        Give(item);
    Play(kFadeIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " on " + c.widget);
        // Cleared for each row, because a row that expects no message would otherwise read the
        // text of the row before it.
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.closeUp != 0)
            Play("click Target_zoom_" + std::to_string(c.closeUp) + "\nwait 1 s\n");
        if (*c.hold != '\0')
            Click(c.hold);
        // An empty hold is compared too, so a row for the empty hand fails here if an item is
        // still on the cursor from the row before.
        ASSERT_EQ(Carried(), c.hold);
        Click(c.widget);
        EXPECT_EQ(Message(), c.message);
        if (c.flag != nullptr) {
            EXPECT_EQ(Scene().*c.flag, c.done);
        }
        Step(10);
        EXPECT_EQ(GameApp::GetState(), kMill);
        // Empties the cursor whatever the click made of the item, so that the next row starts with
        // nothing held. That the jack is still in the inventory after the loop shows that its
        // wrong uses did not spend it.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Step(50);
        if (c.closeUp != 0)
            Play("close-zoom\nwait 1 s\n");
    }
    // The cartridge charged the rifle, which waits to be taken; the carpet
    // gave way to the boards.
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_charged_cartridge"));
    EXPECT_FALSE(Scene().IsTarget("z4_Target_use_gun_cartridge"));
    EXPECT_TRUE(IsPickable("z4_gun_oll"));
    EXPECT_FALSE(Scene().IsTarget("z5_carpet"));
    EXPECT_EQ(TargetKind("z5_Target_use_jack"), 2);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_jack"));
}

// --- Close-up 1: the mill door --------------------------------------------------------------

TEST_F(Mill, TheDoorsFirstLookPlaysOnceThenTheKeyAndATurnOpenTheWayToScene9)
{
    Enter();
    Give("inventory_watermill_key");
    Play(kFadeIn);
    // Forgets the tracks of the arrival, so the list below holds what the first look at the door
    // adds: track 1 and nothing more.
    Tracks().clear();
    Play("click Target_zoom_1\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bZ1AfterStartPlayed);
    EXPECT_EQ(CountPlayed("SE_s8z1_stingers_door_mill"), 1);
    EXPECT_EQ(Tracks(), std::vector<int>{1});
    // The second opening has to leave the stinger's count at 1. The flag m_bZ1AfterStartPlayed is
    // already set by then.
    Play("close-zoom\nwait 1 s\nclick Target_zoom_1\nwait 1 s\n");
    EXPECT_EQ(CountPlayed("SE_s8z1_stingers_door_mill"), 1);

    Play("use inventory_watermill_key on z1_Target_use_key\n"
         "wait anim screen\\screen_08\\zoom_1\\z1_use_watermill_key.xml\n");
    EXPECT_TRUE(Scene().m_bWatermillKeyUsed);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_watermill_key"));
    EXPECT_EQ(CountPlayed("SE_s8z1_use_watermill_key"), 1);
    // Using the key and turning it are two steps with a flag each. The same target serves both: it
    // takes the key first, then a click with an empty hand, and is no target any more after that.
    EXPECT_FALSE(Scene().m_bClickKeyPlayed);
    Click("z1_Target_use_key");
    EXPECT_TRUE(Scene().m_bClickKeyPlayed);
    EXPECT_EQ(CountPlayed("SE_s8z1_click_key"), 1);
    EXPECT_TRUE(Playing("screen\\screen_08\\door_open.xml"));
    EXPECT_FALSE(Scene().IsTarget("z1_Target_use_key"));
    // The close-up stops being a target at once, while the frame still plays its tail. The widgets
    // in the main view are looked at later, when m_bZoom1 has dropped to 0 and one more second has
    // passed.
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    Play("wait Screen_08.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    EXPECT_TRUE(Visible("Target_screen_09"));
    EXPECT_EQ(TargetKind("Target_screen_09"), 9);
    Play("click Target_screen_09\nwait state 23\n");
}

// --- Close-up 4: the elk's mouth, the horn and the rifle --------------------------------------

TEST_F(Mill, TheEmptyMouthOpensAndShutsByTurnsAndOnlyTheSecondClickSpeaks)
{
    // Two full rounds, so that the third click shows the mouth starting over with the first
    // animation and no message instead of staying in its second state.
    struct Case {
        const char* animation;
        bool opened;
        const char* message;
    } const cases[] = {
        {"screen\\screen_08\\zoom_4\\click_mouth1.xml", true, ""},
        {"screen\\screen_08\\zoom_4\\click_mouth2.xml", false, "It's look like some secret is here."},
        {"screen\\screen_08\\zoom_4\\click_mouth1.xml", true, ""},
        {"screen\\screen_08\\zoom_4\\click_mouth2.xml", false, "It's look like some secret is here."},
    };
    Enter();
    Play(std::string(kFadeIn) + "click Target_zoom_4\nwait 1 s\n");
    int clicks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++clicks);
        // Cleared before each click; without it the third click, which must say nothing, would
        // still find the message of the second.
        m_app->m_HintWindow.HintBoxText.clear();
        Click("z4_Target_use_horn");
        EXPECT_EQ(Scene().m_bHornOpened, c.opened);
        EXPECT_EQ(Message(), c.message);
        EXPECT_TRUE(Playing(c.animation));
        // The sound plays once for each click whichever way the mouth moves, so its count equals
        // the click's number: 3 after the third.
        EXPECT_EQ(CountPlayed("SE_s8z4_click_mouth"), clicks);
        Step(20);
    }
    EXPECT_TRUE(Scene().IsTarget("z4_Target_use_horn"));
}

TEST_F(Mill, CloseUp4EmptiesWithItsSecondItemInEitherOrder)
{
    const std::vector<std::vector<const char*>> orders = {{"z4_half_rose_2", "z4_gun_oll"},
                                                          {"z4_gun_oll", "z4_half_rose_2"}};
    for (const std::vector<const char*>& order : orders) {
        SCOPED_TRACE(std::string("first ") + order.front());
        // Each order needs a game of its own, because the first one leaves the close-up emptied
        // and closed.
        Enter();
        Give("inventory_elk_horn");
        Give("inventory_charged_cartridge");
        // The horn gives the mouth its item and the cartridge the rifle, so both are used before
        // the picking starts. Each use waits for its animation, so that the next item is not used
        // in the middle of it.
        Play(std::string(kFadeIn) +
             "click Target_zoom_4\nwait 1 s\nuse inventory_elk_horn on z4_Target_use_horn\n"
             "wait anim screen\\screen_08\\zoom_4\\use_horn.xml\n"
             "use inventory_charged_cartridge on z4_Target_use_gun_cartridge\n"
             "wait anim screen\\screen_08\\zoom_4\\use_cartridge.xml\n");
        EXPECT_TRUE(Scene().m_bElkHornUsed);
        EXPECT_FALSE(Scene().IsTarget("z4_Target_use_horn"));
        EXPECT_EQ(CountPlayed("SE_s8z4_use_horn"), 1);
        EXPECT_EQ(CountPlayed("SE_s8z4_use_cartridge"), 1);
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_FALSE(m_app->m_pZoomFrame->IsTailPlaying());
            Click(order[i]);
            // With two items, i = 0 gives false: the close-up stays a target and no tail plays.
            // With i = 1 it is true, and the click itself starts the tail and drops the target.
            const bool last = i + 1 == order.size();
            EXPECT_EQ(m_app->m_pZoomFrame->IsTailPlaying(), last);
            EXPECT_EQ(Scene().IsTarget("Target_zoom_4"), !last);
        }
        EXPECT_TRUE(Scene().m_bZ4HalfRoseTaken);
        EXPECT_TRUE(Scene().m_bGunOllTaken);
        Play("wait Screen_08.m_bZoom4 == 0\nwait 1 s\n");
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_half_rose_2"));
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_gun"));
        // The rifle also hangs in the main view, as shotgun, and must be gone from there once it
        // was taken in the close-up.
        EXPECT_FALSE(Visible("shotgun"));
        EXPECT_FALSE(Visible("Particle_zoom_4"));
    }
}

// --- Close-up 5: the carpet and the hatch -----------------------------------------------------

TEST_F(Mill, TheCarpetTheJackAndTheHatchOpenTheWayToScene10)
{
    Enter();
    Give("inventory_jack");
    Play(std::string(kFadeIn) + "click Target_zoom_5\nwait 1 s\nclick z5_carpet\n"
                                "wait anim screen\\screen_08\\zoom_5\\z5_click_carpet.xml\n");
    // The carpet is a pair of widgets in the main view, and exactly one of the two is shown:
    // carpet1 before the click in the close-up, carpe2 after it.
    EXPECT_TRUE(Visible("carpe2"));
    EXPECT_FALSE(Visible("carpet1"));
    Play("use inventory_jack on z5_Target_use_jack\nwait anim screen\\screen_08\\zoom_5\\z5_use_jack.xml\n");
    EXPECT_TRUE(Scene().m_bUseJackUsed);
    EXPECT_FALSE(Scene().IsTarget("z5_Target_use_jack"));
    // The hatch becomes a target when the jack has been used, at the same moment as the jack's own
    // target goes. Opening it is a separate click with a flag of its own.
    EXPECT_EQ(TargetKind("z5_Target_open"), 2);
    Click("z5_Target_open");
    EXPECT_TRUE(Scene().m_bZ5OpenClicked);
    EXPECT_EQ(CountPlayed("SE_s8z5_open"), 1);
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_5"));
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    Play("wait Screen_08.m_bZoom5 == 0\nwait 1 s\n");
    EXPECT_TRUE(Visible("hatch_open"));
    EXPECT_FALSE(Visible("Target_zoom_5"));
    EXPECT_TRUE(Visible("Target_screen_10"));
    EXPECT_EQ(TargetKind("Target_screen_10"), 12);
    Play("click Target_screen_10\nwait state 25\n");
}

// --- The echo searches --------------------------------------------------------------------------

TEST_F(Mill, TheGrindersSearchClosedWithItsCloseUpKeepsItsFindsAndItsEndGivesTheSunAndTheShard)
{
    Enter();
    Play(std::string(kFadeIn) + "click Target_zoom_3\nwait 1 s\n");
    // The effect mode follows the open close-up and its unfinished search. It is 1 here, 0 once
    // the close-up is shut, and still 0 after the search is done, even though the close-up is open
    // then.
    EXPECT_EQ(Scene().GetChronoEffectMode(), 1);
    // The mineral takes clicks while no search runs, and ignores them during the search and after
    // its end. The property is text, so it is compared with "0" and "1".
    EXPECT_EQ(Property("z3_Target_SA_b", "IgnoreMouseClicks"), "0");
    Tracks().clear();
    Play("chrono on z3_Target_SA_b\n");
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(CountPlayed("SE_s8z3_chrono_start"), 1);
    // Starting this search changes both the music and the ambience and sets a task. The
    // fireplace's search does none of the three, which is why the two have tests of their own.
    EXPECT_EQ(Music(), 24);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(Task(), Scene().Msg(TScreen_08::kSearchTask));
    EXPECT_EQ(LayerOf(kGrinderLayout), "10");
    EXPECT_EQ(Property("z3_Target_SA_b", "IgnoreMouseClicks"), "1");
    Play("wait anim screen\\screen_08\\chrono_z3\\C_Start.xml\n");
    EXPECT_TRUE(Playing("screen\\screen_08\\chrono_z3\\ch_z3_loop_idle.xml"));

    // Echo 1 found, then the close-up closed: the search is abandoned.
    Play("click C_Target_item_1\nwait anim screen\\screen_08\\chrono_z3\\C_item_1.xml\nclose-zoom\nwait 1 s\n");
    EXPECT_EQ(CountPlayed("SE_s8z3_item1"), 1);
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    // Abandoning removes the echo view's widgets altogether, so the lookup gives null. The finds
    // live in the channel and not in the widgets, and are still there when the search is opened
    // again.
    EXPECT_EQ(Find("C_Target_item_2"), nullptr);
    EXPECT_EQ(Task(), "");
    EXPECT_EQ(Found(0), 1);
    EXPECT_EQ(Scene().GetChronoEffectMode(), 0);

    // Reopened: the count is kept, the rest found.
    Play("click Target_zoom_3\nwait 1 s\nchrono on z3_Target_SA_b\nwait anim screen\\screen_08\\chrono_z3\\C_Start.xml\n");
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Found(0), 1);
    // Drops the calls of the first, abandoned search, so that the counts below belong to the
    // second one alone.
    m_pSounds->m_Calls.clear();
    // One echo was kept from before, so these two bring the count from 1 to 3, and the search ends
    // by itself. The channel going back to -1 is the sign that the end has run through.
    Play("click C_Target_item_2\nclick C_Target_item_3\nwait Screen_08.m_iChronoChannel == -1\n");
    EXPECT_EQ(CountPlayed("SE_s8z3_item2"), 1);
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 1);
    EXPECT_EQ(CountPlayed("SE_s8z3_use_C"), 1);
    EXPECT_EQ(Message(), kRewound);
    EXPECT_EQ(Task(), "");
    EXPECT_TRUE(Playing("screen\\screen_08\\zoom_3\\z3_use_C.xml"));
    EXPECT_TRUE(IsPickable("z3_star"));
    EXPECT_TRUE(IsPickable("z3_chronometer"));
    EXPECT_EQ(Scene().GetChronoEffectMode(), 0);
    EXPECT_EQ(Property("z3_Target_SA_b", "IgnoreMouseClicks"), "1");
    Play("wait anim screen\\screen_08\\zoom_3\\z3_use_C.xml\nclick z3_chronometer\nclick z3_star\n"
         "wait Screen_08.m_bZoom3 == 0\nwait 1 s\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_sun"));
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_chronometer_shard_3"));
}

// Closing close-up 2 while its search runs unfinished abandons it as close-up
// 3 does; its layout stayed over the main view with the channel active.
TEST_F(Mill, TheFireplacesSearchIsSilentAndClosedWithItsCloseUpIsAbandonedToo)
{
    Enter();
    Give("inventory_handle_lily");
    Play(std::string(kFadeIn) + kFireplaceOpen);
    EXPECT_TRUE(Scene().m_bZ2OpenDoorClicked);
    EXPECT_EQ(TargetKind("z2_Target_SA_b"), 16);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_use_handle"));
    EXPECT_TRUE(Visible("fireplace_open"));
    // Counts the sounds whose names begin with SE_s8. Searching backwards from position 0 can only
    // match at the very start, so rfind serves as a prefix test here.
    const auto sceneSounds = [this] {
        const std::vector<std::string> played = m_pSounds->Played();
        return std::count_if(played.begin(), played.end(),
                             [](const std::string& name) { return name.rfind("SE_s8", 0) == 0; });
    };
    // Taken just before the search starts. An equal number afterwards means that the start added
    // no sound of this scene, whatever had been played on the way to it.
    const auto sounds = sceneSounds();
    Tracks().clear();
    Play("chrono on z2_Target_SA_b\n");
    EXPECT_EQ(Scene().m_iChronoChannel, 1);
    EXPECT_TRUE(Tracks().empty());
    EXPECT_EQ(Ambience(), 13);
    EXPECT_EQ(sceneSounds(), sounds);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(Task(), "");
    EXPECT_EQ(LayerOf(kFireplaceLayout), "10");

    Play("wait anim screen\\screen_08\\chrono_z2\\C_Start.xml\nclick C_Target_item_1\n"
         "wait anim screen\\screen_08\\chrono_z2\\C_item_1.xml\nclose-zoom\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_EQ(Find("C_Target_item_2"), nullptr);
    EXPECT_EQ(Found(1), 1);

    // This search has two echoes. The first was kept when the close-up was shut, so the second
    // alone brings the count to 2 and ends it.
    Play("click Target_zoom_2\nwait 1 s\nchrono on z2_Target_SA_b\nwait anim screen\\screen_08\\chrono_z2\\C_Start.xml\n"
         "click C_Target_item_2\nwait Screen_08.m_iChronoChannel == -1\n");
    EXPECT_EQ(Found(1), 2);
    EXPECT_TRUE(Playing("screen\\screen_08\\zoom_2\\z2_use_C.xml"));
    EXPECT_FALSE(Playing("screen\\screen_08\\zoom_2\\z2_loop_effect.xml"));
    EXPECT_TRUE(IsPickable("z2_sawblade"));
    EXPECT_EQ(TargetKind("z2_Target_logs"), 2);

    // The logs uncover the note, which may be looked at again and again.
    Play("wait anim screen\\screen_08\\zoom_2\\z2_use_C.xml\nclick z2_Target_logs\n"
         "wait anim screen\\screen_08\\zoom_2\\z2_note.xml\n");
    EXPECT_EQ(Scene().m_iLogsClicked, 1);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_logs"));
    EXPECT_EQ(TargetKind("z2_NOTE_big"), 2);
    // Done twice, because the first look sets m_bNoteTakeClicked; the second pass shows that the
    // flag does not take the note away as a target.
    for (int i = 0; i < 2; ++i) {
        Play("click z2_NOTE_big\nwait anim screen\\screen_08\\zoom_2\\z2_note_take.xml\n");
        EXPECT_TRUE(Scene().m_bNoteTakeClicked);
        EXPECT_TRUE(Scene().IsTarget("z2_NOTE_big"));
    }

    // Saved and loaded: the fireplace's glow stays out.
    const std::string path = m_home.String() + "/fireplace.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // The game is reset between saving and loading, so that what is checked afterwards comes out
    // of the file and not out of the scene still in memory.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    Step(50);
    EXPECT_FALSE(Playing("screen\\screen_08\\zoom_2\\z2_loop_effect.xml"));
}

// The echo view's close button waits until the channel rests: the echo
// search's end holds the mouse, so a press on it then reaches nothing, and
// the end gives its items.
TEST_F(Mill, TheEchoViewsCloseButtonDuringTheEndWaitsAndTheEndStillGivesItsItems)
{
    // What differs between the two searches: the script that starts them, the folder of their
    // animations, the channel, the number of echoes and one item that their end uncovers.
    struct Case {
        const char* name;
        std::string open;
        std::string folder;
        int channel;
        int echoes;
        const char* item;
    };
    const Case cases[] = {
        {"the grinder", "click Target_zoom_3\nwait 1 s\nchrono on z3_Target_SA_b\n",
         "screen\\screen_08\\chrono_z3\\", 0, 3, "z3_star"},
        {"the fireplace", std::string(kFireplaceOpen) + "chrono on z2_Target_SA_b\n",
         "screen\\screen_08\\chrono_z2\\", 1, 2, "z2_sawblade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give("inventory_handle_lily");
        Play(std::string(kFadeIn) + c.open + "wait anim " + c.folder + "C_Start.xml\n");
        // At rest mid-search the button closes; the finds stay.
        Play("click C_Target_item_1\nwait anim " + c.folder + "C_item_1.xml\nclick C_close_button\n");
        EXPECT_EQ(Scene().m_iChronoChannel, -1);
        EXPECT_EQ(Found(c.channel), 1);
        EXPECT_EQ(Task(), "");
        // The button closes the echo view and leaves the close-up open, so the search can be
        // started again without another click on Target_zoom.
        Play(c.channel == 0 ? "chrono on z3_Target_SA_b\n" : "chrono on z2_Target_SA_b\n");
        std::string rest = "wait anim " + c.folder + "C_Start.xml\n";
        // Echo 1 is already found, so the clicks start at 2. The grinder with 3 echoes gets items
        // 2 and 3 and waits for C_item_3.xml; the fireplace with 2 gets item 2 and waits for
        // C_item_2.xml.
        for (int n = 2; n <= c.echoes; ++n)
            rest += "click C_Target_item_" + std::to_string(n) + "\n";
        rest += "wait anim " + c.folder + "C_item_" + std::to_string(c.echoes) + ".xml\n";
        Play(rest);
        // The press on the button proves something only while the end is playing, so the test
        // stops here if it isn't.
        ASSERT_TRUE(Playing(c.folder + "C_END.xml"));
        ClickBeneath("C_close_button");
        EXPECT_EQ(Scene().m_iChronoChannel, c.channel);
        Play("wait Screen_08.m_iChronoChannel == -1\n");
        EXPECT_TRUE(IsPickable(c.item));
        EXPECT_EQ(Found(c.channel), c.echoes);
    }
}

// --- Close-up 2 emptied before its logs -------------------------------------------------------

// The half rose is there from the start: taken first, the hack-saw empties
// the close-up with the logs untouched. Neither the hint nor the work query
// then names the removed close-up.
TEST_F(Mill, CloseUp2EmptiedBeforeItsLogsIsNoWorkAndNoHintAnyMore)
{
    Enter();
    Give("inventory_handle_lily");
    Play(std::string(kFadeIn) + "");
    // Clears the other steps away, so that the work still reported further down can come only from
    // close-up 2.
    GrinderDone();
    Play("click Target_zoom_2\nwait 1 s\nclick z2_half_rose\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bZ2HalfRoseTaken);
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_FALSE(m_app->m_pZoomFrame->IsTailPlaying());
    Play("use inventory_handle_lily on z2_Target_use_handle\nwait anim screen\\screen_08\\zoom_2\\z2_use_handle.xml\n"
         "click z2_Target_use_handle\nwait anim screen\\screen_08\\zoom_2\\z2_open_door.xml\n"
         "chrono on z2_Target_SA_b\nwait anim screen\\screen_08\\chrono_z2\\C_Start.xml\n"
         "click C_Target_item_1\nclick C_Target_item_2\nwait Screen_08.m_iChronoChannel == -1\n"
         "wait anim screen\\screen_08\\zoom_2\\z2_use_C.xml\n");
    // The work still stands here because the hack-saw lies uncovered in the close-up. Together
    // with the same question after it is taken, this ties the change to that one click.
    EXPECT_TRUE(Work(0));
    Click("z2_sawblade");
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    Play("wait Screen_08.m_bZoom2 == 0\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iLogsClicked, 0);
    // The map puzzle is still unsolved at this point and yet there is no work, because flags of 0
    // ask about the scene itself. The hint does look at the puzzle, so that has to be solved
    // before the hint can come out empty.
    EXPECT_FALSE(Work(0));
    // The map puzzle done too: nothing to point at.
    Other(kMapPuzzle).m_iCurState = 3;
    ExpectHint(false, nullptr, nullptr);
}

// --- The refresher ------------------------------------------------------------------------------

TEST_F(Mill, TheRefresherFollowsTheFlagsAndThePuzzlesStageAndSparklesOffHideEveryOne)
{
    using T = TScreen_08;
    // The flags named are set and the other ones in the list called all are cleared. Only the
    // widgets a case names are looked at, so a widget left out is not checked in that case.
    struct Case {
        const char* name;
        int puzzle;
        std::vector<bool T::*> flags;
        std::vector<std::pair<const char*, bool>> shown;
    };
    const Case cases[] = {
        {"a new game",
         0,
         {},
         {{"Particle_map", true}, {"Target_p1", true}, {"Particle_zoom_1", true}, {"Particle_zoom_2", true},
          {"Particle_zoom_3", true}, {"Particle_zoom_4", true}, {"Particle_zoom_5", true}, {"Target_zoom_1", true},
          {"Target_screen_09", false}, {"Target_zoom_5", true}, {"Target_screen_10", false},
          {"fireplace_open", false}, {"fireplace_open_ani", false}, {"carpet1", true}, {"carpe2", false},
          {"hatch_open", false}, {"shotgun", true}}},
        {"the puzzle solved", 3, {}, {{"Particle_map", false}, {"Target_p1", false}}},
        {"one item of each pair", 2,
         {&T::m_bSawbladeTaken, &T::m_bStarTaken, &T::m_bGunOllTaken},
         {{"Particle_zoom_2", true}, {"Particle_zoom_3", true}, {"Particle_zoom_4", true}, {"shotgun", false}}},
        {"everything done", 3,
         {&T::m_bClickKeyPlayed, &T::m_bSawbladeTaken, &T::m_bZ2HalfRoseTaken, &T::m_bStarTaken,
          &T::m_bZ3ChronometerTaken, &T::m_bZ4HalfRoseTaken, &T::m_bGunOllTaken, &T::m_bZ5OpenClicked,
          &T::m_bZ2OpenDoorClicked, &T::m_bCarpetClicked},
         {{"Particle_zoom_1", false}, {"Particle_zoom_2", false}, {"Particle_zoom_3", false},
          {"Particle_zoom_4", false}, {"Particle_zoom_5", false}, {"Target_zoom_1", false},
          {"Target_screen_09", true}, {"Target_zoom_5", false}, {"Target_screen_10", true},
          {"fireplace_open", true}, {"fireplace_open_ani", true}, {"carpet1", false}, {"carpe2", true},
          {"hatch_open", true}}},
    };
    Enter();
    Play(kFadeIn);
    TScreen_08& scene = Scene();
    // Has to contain each flag that a case sets, since this list is what clears them between
    // cases. A flag missing here would stay true and spoil the cases after it.
    const std::vector<bool T::*> all = {&T::m_bClickKeyPlayed,  &T::m_bSawbladeTaken,  &T::m_bZ2HalfRoseTaken,
                                        &T::m_bStarTaken,       &T::m_bZ3ChronometerTaken, &T::m_bZ4HalfRoseTaken,
                                        &T::m_bGunOllTaken,     &T::m_bZ5OpenClicked,  &T::m_bZ2OpenDoorClicked,
                                        &T::m_bCarpetClicked};
    for (const bool sparkles : {true, false}) {
        // Changed in the middle of the game, without entering the scene again: the refresh further
        // down has to pick up the new options by itself.
        m_app->GetMenu()->m_Difficulty.m_iOptions = sparkles ? TDifficulty::kDefaultOptions : kNoSparkles;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sparkles ? "" : ", sparkles off"));
            for (bool T::*flag : all)
                scene.*flag = false;
            for (bool T::*flag : c.flags)
                scene.*flag = true;
            Other(kMapPuzzle).m_iCurState = c.puzzle;
            // The flags and the puzzle's stage were written from outside, so nothing on the screen
            // has followed them until this call.
            scene.RefreshSceneWidgets();
            for (const auto& [widget, shown] : c.shown) {
                const bool particle = std::string_view(widget).rfind("Particle_", 0) == 0;
                // Without sparkles, a Particle_ widget is expected hidden whatever its case says:
                // true && (false || false) is false. For carpet1 in a new game it is true &&
                // (false || true), so it stays shown.
                EXPECT_EQ(Visible(widget), shown && (sparkles || !particle)) << widget;
            }
        }
    }
}

// --- Closing every close-up ---------------------------------------------------------------------

TEST_F(Mill, CloseAllZoomsClosesTheFirstThreeOnly)
{
    for (const int k : {1, 3, 4, 5}) {
        SCOPED_TRACE(k);
        // A new game for each number, because 4 and 5 are still open when their round ends and
        // would be in the way of the next.
        Enter();
        Play(std::string(kFadeIn) + "click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n");
        ASSERT_TRUE(Scene().IsZoomOpen(k));
        Scene().CloseAllZooms();
        // The expected value is the comparison itself: false for 1 and 3, which must be shut, and
        // true for 4 and 5, which must stay open.
        EXPECT_EQ(Scene().IsZoomOpen(k), k >= 4);
    }
}

// --- Hints and work -----------------------------------------------------------------------------

TEST_F(Mill, TheHintUsesItsChargeInsideACloseUpAndAtTheUnseenMapAndKeepsItForTheEntries)
{
    using T = TScreen_08;
    // The set-up is a function because it plays scripts and gives items, which needs the game that
    // the loop starts for each case. A null message leaves the text unchecked, while an empty one
    // demands that the hint says nothing.
    struct Case {
        const char* name;
        std::function<void(T&)> setUp;
        bool charge;
        const char* pointed;
        const char* dragged;
        const char* message;
        bool work;
    };
    // Opens a close-up from within a set-up. The cases that use it capture it by reference, so it
    // has to be declared before the table and live as long as the table does.
    const auto open = [this](int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); };
    // The same step is asked for from outside and from inside. With the key owned, the hint points
    // at the close-up's entry and keeps its charge; with close-up 1 open it points at the lock and
    // uses the charge.
    const Case cases[] = {
        {"the unseen map", [](T&) {}, true, "Target_map", nullptr, "", true},
        {"close-up 1 with the key",
         [this](T&) {
             GrinderDone();
             Give("inventory_watermill_key");
         },
         false, "Target_zoom_1", nullptr, "", true},
        {"close-up 1 open: the key on the lock",
         [&](T&) {
             GrinderDone();
             Give("inventory_watermill_key");
             open(1);
         },
         true, "z1_Target_use_key", nullptr, "", true},
        {"close-up 3: the grinder waits", [](T& s) { s.m_bMapClicked = true; }, false, "Target_zoom_3", nullptr, "",
         true},
        {"close-up 3 open: the chronometer onto the mineral",
         [&](T& s) {
             s.m_bMapClicked = true;
             open(3);
         },
         true, "GAMEMENU_L_SS_button", "z3_Target_SA_b", "I feel time distortion here...", true},
        {"close-up 3 searching: the next echo",
         [&](T& s) {
             s.m_bMapClicked = true;
             open(3);
             Play("chrono on z3_Target_SA_b\nwait anim screen\\screen_08\\chrono_z3\\C_Start.xml\n"
                  "click C_Target_item_1\nwait 1 s\n");
         },
         true, nullptr, "C_Target_item_2", "", true},
        {"close-up 5 open: the carpet",
         [&](T& s) {
             s.m_bMapClicked = true;
             open(5);
         },
         true, "z5_carpet", nullptr, "", true},
        {"close-up 4 with the horn",
         [this](T&) {
             GrinderDone();
             Give("inventory_elk_horn");
         },
         false, "Target_zoom_4", nullptr, "", true},
        {"close-up 5 with the jack",
         [this](T&) {
             GrinderDone();
             Give("inventory_jack");
         },
         false, "Target_zoom_5", nullptr, "", true},
        {"nothing here: scene 3's fallback",
         [this](T&) {
             GrinderDone();
             Other(kMapPuzzle).m_iCurState = 3;
         },
         false, nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(kFadeIn);
        c.setUp(Scene());
        // Asked before the hint, so that the answer describes the state the set-up left and
        // nothing the hint itself may have changed.
        EXPECT_EQ(Work(0), c.work);
        ExpectHint(c.charge, c.pointed, c.dragged);
        if (c.message != nullptr) {
            EXPECT_EQ(Message(), c.message);
        }
    }
}

// The screens around scene 8 whose work the test decides.
constexpr TSceneInfo WorkInfo(TGameState state)
{
    // Builds the description of a scene at compile time, so it can initialise a static constant.
    // The park falls under default, as would any other state, so a further scene needs a case of
    // its own here. The puzzle is the one with a parent, the mill.
    switch (state) {
    case kMapPuzzle:
        return {.state = state, .sourceFile = "Screen_08P1.cpp", .kind = TSceneKind::Puzzle,
                .element = "Screen_08P1State", .innerElement = "Screen_08P1", .parent = kMill};
    case kRiverside:
        return {.state = state, .sourceFile = "Screen_09.cpp", .kind = TSceneKind::Main,
                .element = "Screen_09State", .innerElement = "Screen_09State"};
    case kCellar:
        return {.state = state, .sourceFile = "Screen_10.cpp", .kind = TSceneKind::Main,
                .element = "Screen_10State", .innerElement = "Screen_10State"};
    default:
        return {.state = state, .sourceFile = "Screen_03.cpp", .kind = TSceneKind::Main,
                .element = "Screen_03State", .innerElement = "Screen_03State"};
    }
}

// A scene with nothing in it but a switch for its work. Each state makes a class of its own, so
// the four can be registered side by side and told apart by a cast.
template <TGameState State>
class TWorkScreen : public TScene {
public:
    // Static, so that it exists before any object does: the base class is constructed first and is
    // handed it at that moment, when an ordinary member would not be initialised yet.
    static constexpr TSceneInfo kInfo = WorkInfo(State);
    TWorkScreen() : TScene(kInfo, {}) {}
    bool HasOwnWork() override { return m_bWork; }
    // Adds its own number and asks nobody further, so the collected list shows exactly which
    // neighbours the mill asked, and in which order.
    void CollectReachableScenes(std::vector<int>& sceneIds) override { sceneIds.push_back(SceneId()); }
    bool m_bWork = false;
};

// The fixture for questions that leave the mill. The puzzle, scenes 9 and 10 and the park answer
// from a switch, so no story state has to be built up in them.
class MillWork : public Mill {
protected:
    void RegisterClasses() override
    {
        // The game's own classes are registered first and the four work screens after them, under
        // the states they take over. Screen() relies on finding these classes there.
        Mill::RegisterClasses();
        RegisterSceneClass(kMapPuzzle, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kMapPuzzle>()); });
        RegisterSceneClass(kRiverside, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kRiverside>()); });
        RegisterSceneClass(kCellar, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kCellar>()); });
        RegisterSceneClass(kPark, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kPark>()); });
    }
    template <TGameState State>
    TWorkScreen<State>& Screen()
    {
        // State has to be one of the four registered above. For a scene of another class the cast
        // gives null, and there would be nothing to refer to.
        return *dynamic_cast<TWorkScreen<State>*>(m_app->GetSceneOfState(State));
    }
    void SetWork(bool puzzle, bool riverside, bool cellar, bool park)
    {
        // Sets all four switches each time, so nothing is carried over from the row before.
        Screen<kMapPuzzle>().m_bWork = puzzle;
        Screen<kRiverside>().m_bWork = riverside;
        Screen<kCellar>().m_bWork = cellar;
        Screen<kPark>().m_bWork = park;
    }
};

TEST_F(MillWork, FlagOneAsksThePuzzleFlagTwoTheOpenWaysAndThePark)
{
    // Flag 1 asks the puzzle alone; flag 2 asks scenes 9 and 10 if their ways are open, and the
    // park in either case. So flags 2 with both ways shut and work in 9 and 10 gives false, while
    // work in the park gives true. Flags 3 ask both groups.
    struct Case {
        int flags;
        bool open;  // the door turned and the hatch open
        bool puzzle, riverside, cellar, park;
        bool work;
    } const cases[] = {
        {0, true, true, true, true, true, false},    {1, true, true, false, false, false, true},
        {1, true, false, true, true, true, false},   {2, false, false, true, true, false, false},
        {2, true, false, true, false, false, true},  {2, true, false, false, true, false, true},
        {2, false, false, false, false, true, true}, {3, true, false, false, false, false, false},
        {3, true, true, false, false, false, true},
    };
    Enter();
    Play(kFadeIn);
    TScreen_08& scene = Scene();
    // The mill's own steps have to be out of the way, or they would answer true for the rows that
    // expect false, starting with the one for flags 0.
    GrinderDone();
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.open ? ", ways open" : ""));
        scene.m_bClickKeyPlayed = scene.m_bZ5OpenClicked = c.open;
        SetWork(c.puzzle, c.riverside, c.cellar, c.park);
        // Empty for each row, since the scenes already asked are remembered in it.
        std::vector<int> visited;
        EXPECT_EQ(scene.HasSomethingToDo(visited, c.flags), c.work);
        // The same list again: the mill is in it by now and must answer false even where it has
        // just said true. That is what keeps scenes that lead to each other from asking in
        // circles.
        EXPECT_FALSE(scene.HasSomethingToDo(visited, c.flags));
    }
    // Reachable: scene 9, scene 10, then the park; never the map puzzle.
    for (const bool open : {false, true}) {
        scene.m_bClickKeyPlayed = scene.m_bZ5OpenClicked = open;
        std::vector<int> reachable;
        scene.CollectReachableScenes(reachable);
        // The mill comes first as 108, then 109 and 110 if the ways are open, and 103 for the park
        // at the end. The order is compared along with the contents.
        const std::vector<int> expected = open ? std::vector<int>{108, 109, 110, 103} : std::vector<int>{108, 103};
        EXPECT_EQ(reachable, expected);
    }
}

TEST_F(MillWork, TheHintsWaysAreThePuzzleTheMillDoorAndTheHatchWithTheChargeKept)
{
    // Each row takes away the work that the row before pointed at, so the table shows the order of
    // preference: the puzzle, then scene 9, then scene 10.
    struct Case {
        const char* name;
        bool puzzle, riverside, cellar;
        const char* pointed;
    } const cases[] = {
        {"the puzzle", true, true, true, "Target_p1"},
        {"scene 9", false, true, true, "Target_screen_09"},
        {"scene 10", false, false, true, "Target_screen_10"},
        {"nothing near: the park gets no pointer", false, false, false, nullptr},
    };
    Enter();
    Play(kFadeIn);
    TScreen_08& scene = Scene();
    GrinderDone();
    scene.m_bClickKeyPlayed = scene.m_bZ5OpenClicked = true;
    // The door and the hatch were opened by writing flags, so the exits to scenes 9 and 10 have to
    // be brought on screen before a hint can be compared with their places.
    scene.RefreshSceneWidgets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The park has work in all rows. In the last one it is the only scene with any, and the
        // hint must still point nowhere and keep its charge.
        SetWork(c.puzzle, c.riverside, c.cellar, true);
        ExpectHint(false, c.pointed, nullptr);
    }
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(Mill, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Play(kFadeIn);
    // Three values that differ from 0, far apart in the list, so that an attribute written with
    // another field's value shows up in the comparison.
    Scene().m_bClickKeyPlayed = Scene().m_bZ2HalfRoseTaken = true;
    Scene().m_iLogsClicked = 1;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // The scene is saved as an element within an element, and both carry the same name. The
    // attributes and the animations belong to the inner one.
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_08State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_08State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The text is cut where the base class's attributes begin, so their values do not matter here.
    // If that name were missing, find would give npos, the whole string would be compared, and the
    // test would fail.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bZoom4=0 m_bZoom5=0 m_bWatermillKeyUsed=0 "
              "m_bClickKeyPlayed=1 m_bCarpetClicked=0 m_bUseJackUsed=0 m_bZ5OpenClicked=0 m_bStarTaken=0 "
              "m_bZ3ChronometerTaken=0 m_bMapClicked=0 m_bHandleLilyUsed=0 m_bZ2OpenDoorClicked=0 "
              "m_bSawbladeTaken=0 m_bNoteTakeClicked=0 m_iLogsClicked=1 m_bHornOpened=0 m_bElkHornUsed=0 "
              "m_bZ4HalfRoseTaken=0 m_bChargedCartridgeUsed=0 m_bGunOllTaken=0 m_bZ1AfterStartPlayed=0 "
              "m_bZ2HalfRoseTaken=1");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // Children are compared by name and order, not by content. Each name is followed by a blank,
    // which is why the expected text ends with one.
    EXPECT_EQ(children,
              "after_start click_map click_item door_open z1_ani_after_start z1_click_key z1_use_watermill_key "
              "z2_loop_effect z2_use_handle z2_open_door z2_use_C z2_note z2_brevna z2_note_take z3_use_C z3ch "
              "use_horn use_cartridge z5_click_carpet z5_use_jack z5_open HiddenObjectGame ");
}

TEST_F(Mill, SavedMidSearchTheGrinderComesBackWithItsChannelOpenAndItsFinds)
{
    Enter();
    // Echo 2 is taken first on purpose: the save then has to remember which echo was found, and
    // not just that there was one.
    Play(std::string(kFadeIn) + "click Target_zoom_3\nwait 1 s\nchrono on z3_Target_SA_b\n"
                                "wait anim screen\\screen_08\\chrono_z3\\C_Start.xml\nclick C_Target_item_2\n"
                                "wait anim screen\\screen_08\\chrono_z3\\C_item_2.xml\n");
    const std::string path = m_home.String() + "/search.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    ASSERT_EQ(GameApp::GetState(), kMill);
    Step(50);
    EXPECT_TRUE(Scene().m_bZoom3);
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Found(0), 1);
    EXPECT_EQ(LayerOf(kGrinderLayout), "10");
    // The echo found before saving must not be offered again. The count of 1 alone would not show
    // this, as it would be the same if another echo had been marked.
    EXPECT_FALSE(Scene().IsTarget("C_Target_item_2"));
    // The two echoes left bring the loaded count from 1 to 3, so the search ends as it would have
    // without the save, and both items are there to be taken.
    Play("click C_Target_item_1\nclick C_Target_item_3\nwait Screen_08.m_iChronoChannel == -1\n");
    EXPECT_TRUE(IsPickable("z3_star"));
    EXPECT_TRUE(IsPickable("z3_chronometer"));
}

} // namespace
} // namespace SceneTest
