// Scene 7, the watchmaker's workshop, on the whole demo data through the
// window system: the arrival after the talk in scene 6 and a running
// picture shown again, close-up 1's chain and its lock while the note
// flies, the click rows with the right item, a wrong one and none,
// close-up 4's handle with the casket in and taken, the cage lowered once
// by every way of closing close-up 4, close-up 2's chain, a saved close-up
// 3, the owl, the hint and the work query, saves cut off mid-animation and
// the save element.

#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_07.h"

namespace SceneTest {
namespace Screen07Cases {

// The numbers of the scenes as the app's state machine counts them: the house is scene 6, the
// workshop scene 7, the lock the scene behind Target_p1. Scripts can't use these constants, so the
// lock's 20 is written out again in a "wait state 20" line; a changed number has to be changed
// there too.
constexpr TGameState kHouse = 17;
constexpr TGameState kWorkshop = 19;
constexpr TGameState kLock = 20;
// Script pieces end in a newline because the tests join them by plain concatenation, as in kFadeIn
// + "click Target_zoom_1". A piece without its newline would run into the next command.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kArrival = "screen\\screen_07\\Tr_07_0_ch.xml";
constexpr const char* kCageGoDown = "screen\\screen_07\\cage_go_down.xml";

// Close-up 4 with the blind open and the handle fitted: the next click
// turns it.
constexpr const char* kHandleFitted =
    "click Target_zoom_4\nwait 1 s\nuse inventory_windowsill_handle on z4_Target_use_handle\n"
    "wait anim screen\\screen_07\\zoom_4\\z4_windowsill_handle.xml\n";
// Kept apart from kHandleFitted so that a test can look at the fitted handle, or clear the
// recorded sounds, before the turn starts.
constexpr const char* kHandleTurned = "click z4_Target_use_handle\n";

// Fixture for scene 7. Enter starts every test. Taken and BlindOpen then put the scene into a
// half-played state without playing up to it, and the Expect helpers check results that several
// tests share. The scene keeps its progress in flags, target zones, pickables and widgets side by
// side, so a test that sets a flag by hand must also bring the matching zone or pickable into
// line, or the next click or hint works on a state no player could reach.
class Workshop : public ScreenWalk<TScreen_07, kWorkshop> {
protected:
    // A new game entered straight into scene 7; a game already running is
    // reset as the menu's new game resets it.
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        // A fatal assertion inside NewGame returns only from NewGame, so the failure is asked for
        // here before the app is touched. The options go in after the new game and before
        // SetState, so the scene's enter already runs with them.
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kWorkshop, false);
        ASSERT_EQ(GameApp::GetState(), kWorkshop);
    }
    // A pickable gone from the scene, as its taking leaves it.
    void Taken(const std::string& widget)
    {
        // Only the list entry and the widget go. The item isn't put in the inventory and no flag
        // is set, so callers set the taken flag themselves, as with m_bAdjustableWrenchTaken. A
        // name that isn't in the list removes nothing.
        std::vector<t_pickable_object>& pickables = Scene().m_PickableObjects;
        pickables.erase(std::remove_if(pickables.begin(), pickables.end(),
                                       [&](const t_pickable_object& p) { return p.widgetName == widget; }),
                        pickables.end());
        TScene::ShowWidget(widget, false);
    }
    // Out to scene 6 and back, faded in.
    void LeaveAndReturn()
    {
        // Nothing is reset on the way, so flags set by hand beforehand are what the second enter
        // sees.
        m_app->SetState(kHouse, false);
        m_app->SetState(kWorkshop, false);
        Step(50);
    }
    // Saved to a file and loaded into a fresh game, back in the workshop.
    void SaveAndLoad(const std::function<void(std::string&)>& edit = nullptr)
    {
        // The edit callback gets the whole save as text and changes it in place, before the
        // running game is reset. This lets a test load a state that can't easily be played to. An
        // ASSERT inside the callback leaves only the callback, and the load then goes on with the
        // text as it stands.
        const std::string path = m_home.String() + "/workshop.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        if (edit) {
            std::string text;
            {
                // The inner block closes the reader before the same path is opened for writing.
                std::ifstream in(path, std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
            edit(text);
            // The writer is a temporary that is destroyed at the end of this statement, which
            // flushes and closes the file before Load reads it.
            std::ofstream(path, std::ios::binary) << text;
        }
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        ASSERT_EQ(GameApp::GetState(), kWorkshop);
        // Sounds from before the load are dropped, so a later CountPlayed counts only what the
        // loaded game played.
        m_pSounds->m_Calls.clear();
    }
    // Asks for one hint and checks its three results: the returned charge, the point and the drag.
    // A nullptr for pointed or dragged means that the hint must leave that target alone.
    void ExpectHint(bool charge, const char* pointed, const char* dragged)
    {
        THintManager& hints = m_app->m_HintManager;
        // All four coordinates are set to -1 as a mark for "not written". Without it a point left
        // by an earlier hint could pass for this one's, and the nullptr cases would have nothing
        // to compare with.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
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
    // The blind open and the casket taken or still behind it, as close-up
    // 4's first steps leave them.
    void BlindOpen(bool casketTaken)
    {
        // Sets what the hammer's use would have changed: the flag is on and the nail's zone is
        // gone. With casketTaken false the casket is also made a pickable that accepts clicks;
        // with true there is no pickable and only the flag tells that it was taken.
        Scene().m_bClawHammerUsed = true;
        Scene().RemoveTargetObject("z4_Target_use_mallet");
        if (!casketTaken) {
            Scene().AddPickableObject("inventory_casket", "Casket", "z4_casket", "", true, false);
            TScene::SetWidget("z4_casket", "Color", "0xFFFFFFFF");
            TScene::SetWidget("z4_casket", "IgnoreMouseClicks", "0");
        }
        Scene().m_bCasketTaken = casketTaken;
        // Comes last because the refresh works out the widgets from the flags set above.
        Scene().RefreshSceneWidgets();
    }
    // The cage is down and close-up 2 can be opened.
    void ExpectCageDown()
    {
        // The sound must have been played exactly once since the recorded calls were last cleared,
        // so clear them before the step that lowers the cage. Calling this a second time without
        // clearing also proves that the cage didn't come down again.
        EXPECT_TRUE(Scene().m_bCageGoDownPlayed);
        EXPECT_EQ(TargetKind("Target_zoom_2"), 14);
        EXPECT_FALSE(Scene().IsTarget("cell_ani"));
        EXPECT_EQ(CountPlayed("SE_s7_cage_go_down"), 1);
    }
};

// --- Arriving ----------------------------------------------------------------------------

TEST_F(Workshop, TheWatchmakerWalksInOnTheFirstEnterAfterTheTalkAndTheEnterKeepsMusicAndTask)
{
    // talkOver goes into scene 6's m_bTrailer1Played and trailerStarted into this scene's first
    // playing flag. The arrival is expected only with the first set and the second not, so an
    // arrival that has begun isn't started anew by another enter.
    struct Case {
        const char* name;
        bool talkOver;
        bool trailerStarted;
        bool arrival;
    } const cases[] = {
        {"before the talk", false, false, false},
        {"the talk over", true, false, true},
        {"the watchmaker's first trailer started", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This enter only brings up the scene. The one under test is the second, after the flags
        // are set and the house has been visited.
        Enter();
        Play(kFadeIn);
        ASSERT_TRUE(SetSceneMember<bool>("Screen_06.m_bTrailer1Played", c.talkOver));
        Scene().m_bTrailerPlaying[0] = c.trailerStarted;
        m_app->SetState(kHouse, false);
        // Cleared once the house is entered, so its own music isn't counted and any track found
        // later was set by the workshop's enter.
        Tracks().clear();
        // A leftover value is planted so that the empty string expected below shows that the enter
        // cleared it.
        m_app->m_InGameMenu.SetFinalAction("left over");
        m_app->SetState(kWorkshop, false);
        EXPECT_EQ(Playing(kArrival), c.arrival);
        EXPECT_EQ(Visible("Target_Ferris"), c.talkOver);
        EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "");
        EXPECT_EQ(Ambience(), 3);
        // The house's music goes on: the workshop's enter sets none.
        EXPECT_TRUE(Tracks().empty());
    }
}

TEST_F(Workshop, ARunningPictureIsLaidOverTheRoomAgainOnEnter)
{
    // Odd stages are running pictures and even ones lie between them. The list takes in the start,
    // a gap and the end as well, where no picture may show.
    const int stages[] = {0, 1, 2, 3, 5, 7, 8};
    Enter();
    Play(kFadeIn);
    for (const int stage : stages) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        Scene().m_iCurState = stage;
        LeaveAndReturn();
        for (int n = 1; n <= 4; ++n) {
            // Picture n runs at stage 2n - 1: stage 1 shows picture 1, stage 3 picture 2, stage 5
            // picture 3 and stage 7 picture 4. At 0, 2 and 8 the comparison is false for each n,
            // so all four must be hidden.
            const bool running = stage == 2 * n - 1;
            EXPECT_EQ(Visible(("HOPic" + std::to_string(n) + "_back").c_str()), running) << n;
        }
        // The pictures' objects are listed in small pictures.
        EXPECT_EQ(Scene().m_pHiddenObjectsList, &m_app->m_HiddenObjectsListPic);
    }
}

// --- Close-up 1: the bed --------------------------------------------------------------------

TEST_F(Workshop, TheBedGivesTheWrenchTheMattressTheSpringAndTheNoteInTurn)
{
    // Each step frees the next one: the wrench frees the sheet, the sheet the straps, the cut
    // straps the mattress and the note, the mattress the spring. The checks therefore sit between
    // the steps, and those that a zone isn't there yet are as much the point as those that it is.
    Enter();
    Give("inventory_sharp_sword");
    Play(std::string(kFadeIn) + "click Target_zoom_1\nwait 1 s\n");
    // The sheet waits for the wrench.
    EXPECT_FALSE(Scene().IsTarget("z1_click"));
    Play("click z1_adjustable_wrench\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bAdjustableWrenchTaken);
    EXPECT_EQ(TargetKind("z1_click"), 2);
    Play("click z1_click\nwait anim screen\\screen_07\\zoom_1\\z1_prostinka.xml\n");
    EXPECT_TRUE(Scene().m_bZ1ClickClicked);
    EXPECT_FALSE(Scene().IsTarget("z1_click"));
    EXPECT_FALSE(Visible("sheet_z1"));
    EXPECT_EQ(TargetKind("z1_Target_use_sharp_sword"), 2);

    Play("use inventory_sharp_sword on z1_Target_use_sharp_sword\n"
         "wait anim screen\\screen_07\\zoom_1\\z1_use_sharp_sword.xml\n");
    EXPECT_TRUE(Scene().m_bSharpSwordUsed);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_sharp_sword"));
    EXPECT_FALSE(Visible("r1_z1"));
    EXPECT_TRUE(Visible("r2_z1"));
    EXPECT_TRUE(IsPickable("z1_mattress"));
    EXPECT_EQ(TargetKind("z1_spring"), 2);
    EXPECT_EQ(TargetKind("z1_click_note"), 2);

    // The spring becomes an item only once the mattress is in the bar.
    EXPECT_FALSE(IsPickable("z1_spring"));
    Click("z1_mattress");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_mattress"));
    EXPECT_TRUE(IsPickable("z1_spring"));
    EXPECT_TRUE(Playing("screen\\screen_07\\zoom_1\\z1_spring.xml"));
    Play("wait anim screen\\screen_07\\zoom_1\\z1_spring.xml\nclick z1_spring\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bSpringTaken);
    // The wrench and the spring are taken but the note isn't, so the close-up isn't empty and must
    // not start its closing tail. The note is left for last here, and the tail starts with it.
    EXPECT_FALSE(m_app->m_pZoomFrame->IsTailPlaying());

    // The note flies in by itself at the end of its animation; the close-up
    // neither closes nor reopens meanwhile.
    Click("z1_click_note");
    EXPECT_EQ(CountPlayed("SE_s7z1_note"), 1);
    EXPECT_FALSE(Scene().IsTarget("z1_click_note"));
    // The wrench, the mattress and the spring were picked up before this, so without clearing, the
    // single SE_CLICK_PICKABLE expected below couldn't be put down to the note.
    m_pSounds->m_Calls.clear();
    // Asked for while the note's animation runs. The request must have no effect: the close-up
    // stays open and the note isn't in the bar yet.
    Play("close-zoom\n");
    EXPECT_TRUE(Scene().m_bZoom1);
    EXPECT_FALSE(Scene().m_bNoteBigTaken);
    // Waits for the flag and not for a click, since the note is taken without one. Once it is set,
    // the item, the tail and the removed zone are all checked while the close-up is still on
    // screen.
    Play("wait Screen_07.m_bNoteBigTaken == 1\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_note"));
    EXPECT_EQ(CountPlayed("SE_CLICK_PICKABLE"), 1);
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    Play("wait Screen_07.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_FALSE(Visible("Particle_zoom_1"));
}

// --- Click rows with the right item, a wrong one and none --------------------------------------

TEST_F(Workshop, ZonesAnswerNothingTheWrongItemAndTheRightOne)
{
    using T = TScreen_07;
    // One row is one click. flag names the member to look at after it and done the value it must
    // have, so a row with nothing or the wrong item in hand expects false. The rows share a single
    // game and run in order: a zone's refusals have to come before the row with its right item,
    // which uses up the item and removes the zone.
    struct Case {
        int closeUp;  // 0: the room
        const char* hold;  // "": nothing held
        const char* widget;
        const char* message;  // "": none
        const char* sound;    // "": none
        bool T::*flag;
        bool done;
    } const cases[] = {
        {1, "", "z1_Target_use_sharp_sword", "I'd better find a way to cut these thick straps.", "",
         &T::m_bSharpSwordUsed, false},
        {1, "inventory_parrot_pendant", "z1_Target_use_sharp_sword", "", "", &T::m_bSharpSwordUsed, false},
        {4, "", "z4_Target_use_mallet",
         "What is there behind the blind? Maybe I could find a way to remove this firmly fixed nail and open blinds?",
         "SE_s7z4_click_nail", &T::m_bClawHammerUsed, false},
        {4, "inventory_parrot_pendant", "z4_Target_use_mallet", "", "", &T::m_bClawHammerUsed, false},
        {4, "", "z4_Target_use_handle", "A windowsill handle is needed to lower the chained parrot cage.",
         "SE_s7z4_click_handle", &T::m_bZ4HandleClicked, false},
        {4, "inventory_parrot_pendant", "z4_Target_use_handle", "", "", &T::m_bWindowsillHandleUsed, false},
        {4, "inventory_claw_hammer", "z4_Target_use_mallet", "", "SE_s7z4_use_mallet", &T::m_bClawHammerUsed, true},
        {2, "", "z2_door_close", "", "SE_s7z2_click_door", &T::m_bParrotPendantUsed, false},
        {2, "inventory_cracker", "z2_door_close", "", "", &T::m_bParrotPendantUsed, false},
        {2, "", "z2_Target_parrot", "It seems parrot is not going to give me this jewel.", "SE_s7z2_click_parrot",
         &T::m_bCrackerUsed, false},
        {2, "inventory_parrot_pendant", "z2_Target_parrot", "", "", &T::m_bCrackerUsed, false},
        {2, "inventory_parrot_pendant", "z2_door_close", "", "SE_s7z2_use_parrot", &T::m_bParrotPendantUsed, true},
        {0, "", "cell_ani", "I can't reach it.", "SE_s7_cell_clicked", nullptr, false},
        // The way back ignores a held item.
        {0, "inventory_cracker", "Target_Back", "", "", nullptr, false},
    };
    Enter();
    for (const char* item : {"inventory_parrot_pendant", "inventory_cracker", "inventory_claw_hammer"})
        Give(item);
    Play(kFadeIn);
    // The sheet thrown back; the cage is down, as close-up 4's turned
    // handle leaves it.
    Scene().m_bZ1ClickClicked = true;
    // Zones that played steps would have added are added by hand. The cage's flag is set without
    // the real lowering, which would take cell_ani away; that zone is thus still there for the
    // room's row.
    Scene().AddTargetObject("z1_Target_use_sharp_sword", 2);
    Scene().m_bCageGoDownPlayed = true;
    Scene().AddTargetObject("Target_zoom_2", 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " on " + c.widget);
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.closeUp != 0)
            Play("click Target_zoom_" + std::to_string(c.closeUp) + "\nwait 1 s\n");
        if (*c.hold != '\0')
            Click(c.hold);
        // Carried gives an empty string for empty hands, so the same comparison covers rows with
        // and without an item. It is fatal because the click below would otherwise test a
        // different case from the one named.
        ASSERT_EQ(Carried(), c.hold);
        m_pSounds->m_Calls.clear();
        Click(c.widget);
        EXPECT_EQ(Message(), c.message);
        // The scene's own sound, or none of its own.
        const std::vector<std::string> played = m_pSounds->Played();
        // rfind with position 0 tests for a prefix: SE_s7z4_use_mallet counts as the scene's own,
        // SE_CLICK_PICKABLE doesn't. Only the first such sound is compared, and none at all
        // becomes an empty string to match the table.
        const auto own = std::find_if(played.begin(), played.end(),
                                      [](const std::string& sound) { return sound.rfind("SE_s7", 0) == 0; });
        EXPECT_EQ(own == played.end() ? std::string() : *own, c.sound);
        // The room's rows have no flag to watch and carry nullptr, which must not be used as a
        // member pointer.
        if (c.flag != nullptr) {
            EXPECT_EQ(Scene().*c.flag, c.done);
        }
        Step(10);
        // Matters most for the last row: clicking Target_Back with the cracker in hand must leave
        // the game in the workshop.
        EXPECT_EQ(GameApp::GetState(), kWorkshop);
        // A refused item is still on the cursor. It is let go here so that the next row starts
        // with empty hands and its own item click picks up the right thing.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Step(50);
        if (c.closeUp != 0)
            Play("close-zoom\nwait 1 s\n");
    }
    // The hammer opened the blind (the casket behind it is an item now),
    // the pendant the cage; both are used up.
    EXPECT_TRUE(Visible("light"));
    EXPECT_TRUE(std::any_of(Scene().m_PickableObjects.begin(), Scene().m_PickableObjects.end(),
                            [](const t_pickable_object& p) { return p.widgetName == "z4_casket"; }));
    EXPECT_FALSE(Scene().IsTarget("z4_Target_use_mallet"));
    EXPECT_FALSE(Scene().IsTarget("z2_door_close"));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_parrot_pendant"));
}

// The lock opens whatever is held and takes its zone's name along.
TEST_F(Workshop, TheLockOpensWithAnItemHeld)
{
    Enter();
    Give("inventory_cracker");
    // There is no EXPECT here: the script's final wait for the lock's state is the check, with the
    // cracker still held at the click on Target_p1.
    Play(std::string(kFadeIn) + "click inventory_cracker\nclick Target_p1\nwait state 20\n");
}

// --- Close-up 4's handle and the cage ------------------------------------------------------------

TEST_F(Workshop, TheTurnedHandleClosesCloseUp4OrEmptiesItWhenTheCasketIsGone)
{
    // Both runs turn the same handle. With the casket inside, the close-up closes by itself at the
    // end of the turn and can be opened again. With the casket taken, the turn was the last thing
    // to do there, so the tail runs first, the zone goes for good and the cage comes down only at
    // the closing.
    for (const bool casketTaken : {false, true}) {
        SCOPED_TRACE(casketTaken ? "casket taken" : "casket inside");
        Enter();
        Give("inventory_windowsill_handle");
        Play(kFadeIn);
        BlindOpen(casketTaken);
        Play(kHandleFitted);
        EXPECT_TRUE(Scene().m_bWindowsillHandleUsed);
        EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_windowsill_handle"));
        // The zone stays for the turn.
        EXPECT_TRUE(Scene().IsTarget("z4_Target_use_handle"));
        EXPECT_TRUE(Visible("w_winch_z4"));
        EXPECT_TRUE(Playing("screen\\screen_07\\loop_cell.xml"));
        // ExpectCageDown counts from here. It is asked twice in the run with the casket inside, so
        // the second closing of close-up 4 must not add another lowering.
        m_pSounds->m_Calls.clear();
        Play(std::string(kHandleTurned) + "wait anim screen\\screen_07\\zoom_4\\z4_use_handle.xml\n");
        EXPECT_TRUE(Scene().m_bZ4HandleClicked);
        EXPECT_FALSE(Scene().IsTarget("z4_Target_use_handle"));
        EXPECT_FALSE(Playing("screen\\screen_07\\loop_cell.xml"));
        if (casketTaken) {
            // Emptied: the tail plays in the open close-up and the cage
            // waits for its closing.
            EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
            EXPECT_FALSE(Scene().IsTarget("Target_zoom_4"));
            EXPECT_FALSE(Scene().m_bCageGoDownPlayed);
            Play("wait Screen_07.m_bZoom4 == 0\n");
        } else {
            EXPECT_FALSE(Scene().m_bZoom4);
            EXPECT_TRUE(Scene().IsTarget("Target_zoom_4"));
        }
        ExpectCageDown();
        EXPECT_TRUE(Playing(kCageGoDown));
        if (!casketTaken) {
            // The casket is still there; its taking empties the close-up.
            Play("wait 1 s\nclick Target_zoom_4\nwait 1 s\nclick z4_casket\n");
            EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
            EXPECT_FALSE(Scene().IsTarget("Target_zoom_4"));
            Play("wait Screen_07.m_bZoom4 == 0\nwait 1 s\n");
            EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_casket"));
            ExpectCageDown();
        }
    }
}

// The cage is lowered by the closing of close-up 4 and not by one particular caller, so each route
// that closes it is tried from the same state: handle turned, casket gone, close-up still open.
TEST_F(Workshop, EveryWayOfClosingCloseUp4AfterTheTurnLowersTheCageOnce)
{
    struct Case {
        const char* name;
        // The way of closing is a callable because the routes differ in kind: a script command, a
        // direct call on the scene, a hint, or a scene change followed by a script command. The
        // rows capture the fixture and are used only within this test.
        std::function<void()> close;
    } const cases[] = {
        {"the player", [this] { Play("close-zoom\n"); }},
        {"the map's closing", [this] { Scene().CloseAllZooms(); }},
        {"the hint", [this] { (void)Hint(); }},
        // Left open and entered again: the enter sequence's closing of the
        // close-ups before the load lowers nothing.
        {"the player after leaving and coming back",
         [this] {
             LeaveAndReturn();
             EXPECT_EQ(CountPlayed("SE_s7_cage_go_down"), 0);
             EXPECT_TRUE(Scene().m_bZoom4);
             Play("close-zoom\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give("inventory_windowsill_handle");
        Play(kFadeIn);
        BlindOpen(true);
        Play(kHandleFitted);
        // Turned without its animation's end: the close-up stays open.
        Scene().m_bZ4HandleClicked = true;
        // A played turn takes the zone away as well, so the flag alone would leave a handle that
        // could be clicked again.
        Scene().RemoveTargetObject("z4_Target_use_handle");
        m_pSounds->m_Calls.clear();
        c.close();
        Play("wait Screen_07.m_bZoom4 == 0\nwait 1 s\n");
        ExpectCageDown();
        // Opened and closed again: the cage came down once.
        Scene().ShowZoom(4, true, false);
        // A second closing meets the same turned handle as the first. Since the cage is already
        // down, the count must stay at 1.
        Scene().ShowZoom(4, false, false);
        EXPECT_EQ(CountPlayed("SE_s7_cage_go_down"), 1);
    }
}

// --- Close-up 2: the cage --------------------------------------------------------------------------

TEST_F(Workshop, ThePendantOpensTheCageAndTheCrackerBuysTheCrystalHeart)
{
    Enter();
    Give("inventory_parrot_pendant");
    Give("inventory_cracker");
    Play(kFadeIn);
    // Close-up 2 opens only with its zone, which the lowering adds. Both the flag and the zone are
    // set here, so the test doesn't depend on close-up 4.
    Scene().m_bCageGoDownPlayed = true;
    Scene().AddTargetObject("Target_zoom_2", 14);
    Play("click Target_zoom_2\nwait 1 s\nclick z2_corkscrew\nwait 1 s\n"
         "use inventory_parrot_pendant on z2_door_close\nwait anim screen\\screen_07\\zoom_2\\use_parrot.xml\n");
    EXPECT_TRUE(Scene().m_bCorkscrewTaken);
    EXPECT_FALSE(Visible("pa_corkscrew_z2"));
    EXPECT_TRUE(Scene().m_bParrotPendantUsed);
    EXPECT_FALSE(Scene().IsTarget("z2_door_close"));
    EXPECT_TRUE(Visible("pa_open_z2"));
    EXPECT_FALSE(Visible("pa_close_z2"));
    m_pSounds->m_Calls.clear();
    Play("use inventory_cracker on z2_Target_parrot\n");
    EXPECT_TRUE(Scene().m_bCrackerUsed);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_parrot"));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_cracker"));
    // The achievement belongs to the end of the cracker's animation: none right after the use, one
    // when the animation is over. A check at the end alone couldn't tell that from an award at the
    // click.
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 0);
    Play("wait anim screen\\screen_07\\zoom_2\\use_cracker.xml\n");
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
    EXPECT_TRUE(Playing("screen\\screen_07\\ani_story_03.xml"));
    // The crystal's widget and its inventory item have unrelated names, so the bar is asked for
    // inventory_toolbox_key_2. With the corkscrew already taken, this pick empties the close-up
    // and starts its tail.
    Click("z2_crystal");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_toolbox_key_2"));
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    Play("wait Screen_07.m_bZoom2 == 0\nwait 1 s\n");
    EXPECT_FALSE(Visible("Particle_zoom_2"));
}

// --- Close-up 3 and the saves ------------------------------------------------------------------------

TEST_F(Workshop, ASavedCloseUp3OpensOnEnterAndItsWrenchIsTheBedsWrench)
{
    Enter();
    Play(kFadeIn);
    SaveAndLoad([](std::string& text) {
        // Close-up 3 is opened by turning its saved flag from 0 to 1 in the text. The first match
        // in the file is the one changed, and the check of m_bZoom3 after the load confirms that
        // it reached this scene. Old and new text have the same length.
        const std::string attribute = "m_bZoom3=\"0\"";
        const size_t at = text.find(attribute);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, attribute.size(), "m_bZoom3=\"1\"");
    });
    Step(50);
    EXPECT_TRUE(Scene().m_bZoom3);
    EXPECT_TRUE(Visible("z3_back"));
    Click("z3_adjustable_wrench");
    // The wrench here sets the same flag as the one in close-up 1, so taking either counts for
    // both.
    EXPECT_TRUE(Scene().m_bAdjustableWrenchTaken);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_adjustable_wrench"));
    Play("wait 1 s\nclose-zoom\nwait Screen_07.m_bZoom3 == 0\nwait 1 s\n");
    EXPECT_FALSE(Visible("z3_back"));
}

// A save taken while a step's animation runs: the load finishes the step.
TEST_F(Workshop, ASaveCutOffMidAnimationFinishesTheStepAfterTheLoad)
{
    // setUp is a script that must stop right after the step's animation has started, animation
    // names the one that has to be running at that moment, and check holds what the finished step
    // leaves behind in the loaded game.
    struct Case {
        const char* name;
        const char* setUp;  // ends with the animation running
        const char* animation;
        std::function<void()> check;
        // Only the cracker's row sets this. The rows that leave it out get false, and the cage
        // stays up for them.
        bool cageOpen = false;
    } const cases[] = {
        {"the note",
         "click Target_zoom_1\nwait 1 s\nclick z1_adjustable_wrench\nwait 1 s\nclick z1_click\n"
         "wait anim screen\\screen_07\\zoom_1\\z1_prostinka.xml\n"
         "use inventory_sharp_sword on z1_Target_use_sharp_sword\n"
         "wait anim screen\\screen_07\\zoom_1\\z1_use_sharp_sword.xml\nclick z1_click_note\n",
         "screen\\screen_07\\zoom_1\\z1_note.xml",
         [this] {
             EXPECT_TRUE(Scene().m_bNoteBigTaken);
             EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_note"));
         }},
        {"the handle", "click Target_zoom_4\nwait 1 s\nuse inventory_windowsill_handle on z4_Target_use_handle\n"
                       "wait anim screen\\screen_07\\zoom_4\\z4_windowsill_handle.xml\nclick z4_Target_use_handle\n",
         "screen\\screen_07\\zoom_4\\z4_use_handle.xml",
         [this] {
             EXPECT_FALSE(Scene().m_bZoom4);
             ExpectCageDown();
         }},
        {"the cracker", "click Target_zoom_2\nwait 1 s\nuse inventory_cracker on z2_Target_parrot\n",
         "screen\\screen_07\\zoom_2\\use_cracker.xml",
         [this] { EXPECT_EQ(CountPlayed("SE_new_achievement"), 1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        for (const char* item : {"inventory_sharp_sword", "inventory_windowsill_handle", "inventory_cracker"})
            Give(item);
        Play(kFadeIn);
        // The casket stays inside for each row. The handle's row relies on it: only then does the
        // turn's end close close-up 4 at once, as its check expects.
        BlindOpen(false);
        if (c.cageOpen) {
            // The parrot can be reached only with the cage down and its door open, so the flags,
            // the close-up's zone and the door's removed zone are set together.
            Scene().m_bCageGoDownPlayed = Scene().m_bParrotPendantUsed = true;
            Scene().AddTargetObject("Target_zoom_2", 14);
            Scene().RemoveTargetObject("z2_door_close");
        }
        Play(c.setUp);
        // Makes sure that the save really falls into the running animation. If it had already
        // ended, the step would be complete before the save and the row would prove nothing about
        // the load.
        ASSERT_TRUE(Playing(c.animation));
        SaveAndLoad();
        // The same animation has to run to its end in the loaded game. SaveAndLoad has cleared the
        // sounds, so the single achievement or cage sound in the checks was played after the load.
        Play(std::string("wait anim ") + c.animation + "\nwait 1 s\n");
        c.check();
    }
}

// A save with the watchmaker's arrival marked ended before it began: the
// arrival the load starts still ends in its step and gives the display back.
TEST_F(Workshop, AnArrivalMarkedEndedBySaveEndsInItsStepWhenItPlays)
{
    Enter();
    Play(kFadeIn);
    SaveAndLoad([](std::string& text) {
        const std::string from = "m_bTrailerPlayed0=\"0\"";
        // The search starts at this scene's element, because the attribute's name isn't unique to
        // it by its wording. If the element is missing, the inner find gives npos, the outer one
        // then finds nothing either, and the assertion below reports it.
        const size_t at = text.find(from, text.find("<Screen_07State"));
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), "m_bTrailerPlayed0=\"1\"");
    });
    // Scene 6's talk is marked as over on the loaded game before it is stepped on, which is what
    // lets the arrival start. The script then expects it to be playing in spite of the saved mark
    // that it had ended.
    ASSERT_TRUE(SetSceneMember<bool>("Screen_06.m_bTrailer1Played", true));
    Play(std::string(kFadeIn) + "expect Screen_07.m_bTrailerPlaying0 == 1\nskip-trailer\n"
                                "wait Screen_07.m_bTrailerPlayed0 == 1\n");
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_TRUE(Playing("screen\\screen_07\\Tr_07_1_ch.xml"));
    // A last proof that the display is back: the menu button must take a click, and the menu must
    // open and let the game resume.
    Play("click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\nclick FASTMENU_resume\n");
}

// Pins the layout of the saved element, names and order included. Adding, renaming or moving a
// saved flag or animation in the scene makes this test fail, and the expected strings must then be
// changed along with it.
TEST_F(Workshop, TheSaveElementHoldsTheFlagsThenTheTrailerPairsThenTheAnimationsThenTheBase)
{
    Enter();
    Play(kFadeIn);
    // A few values are set at scattered places so that a shifted or swapped entry shows. Index 10
    // is the last trailer, and 4 is set only as playing and 10 only as played, so mixing up the
    // two halves of a pair is caught too.
    Scene().m_bClawHammerUsed = Scene().m_bCrystalTaken = true;
    Scene().m_bTrailerPlaying[4] = Scene().m_bTrailerPlayed[10] = true;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_07State");
    ASSERT_NE(outer, nullptr);
    // The scene's element holds a second one of the same name, and the flags and animations are
    // read from that inner one.
    const TiXmlElement* inner = outer->FirstChildElement("Screen_07State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    std::string pairs;
    // Builds the expected text for eleven pairs, 0 to 10, playing before played. Each entry ends
    // in a space, just as the collected attributes do, so the two strings can be compared
    // directly.
    for (int i = 0; i <= 10; ++i)
        pairs += "m_bTrailerPlaying" + std::to_string(i) + "=" + (i == 4 ? "1" : "0") + " m_bTrailerPlayed" +
                 std::to_string(i) + "=" + (i == 10 ? "1" : "0") + " ";
    // Cuts the text where the base's attributes begin; the + 1 keeps the space that ends the last
    // pair. If that attribute isn't found, npos + 1 wraps to 0, the left side becomes empty and
    // the comparison fails.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart") + 1),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bZoom4=0 m_bZ1ClickClicked=0 m_bSharpSwordUsed=0 "
              "m_bMattressTaken=0 m_bNoteBigTaken=0 m_bZ1ClickNoteClicked=0 m_bSpringTaken=0 "
              "m_bAdjustableWrenchTaken=0 m_bNoteUsed=0 m_bClawHammerUsed=1 m_bCasketTaken=0 m_bZ4HandleClicked=0 "
              "m_bWindowsillHandleUsed=0 m_bCageGoDownPlayed=0 m_bParrotPendantUsed=0 m_bCrackerUsed=0 "
              "m_bCorkscrewTaken=0 m_bCrystalTaken=1 " +
                  pairs);
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children,
              "loop_character cage_go_down Tr_07_0_ch Tr_07_1_ch Tr_07_2_ch Tr_07_3_ch Tr_07_3_2_ch Tr_07_3_3_ch "
              "Tr_07_3_4_ch Tr_07_4_ch Tr_07_5_ch selection_C loop_cell H1_ani_loop_morf z1_prostinka z1_note "
              "z1_use_sharp_sword z1_spring use_parrot use_cracker z4_open_casket z4_use_mallet "
              "z4_windowsill_handle z4_use_handle HiddenObjectGame ");
    // The flags the shell reads of this scene come back through the lookup.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    // The number at the end of the name is the array index, so a two-digit one has to be read as
    // 10 and not as 1. The check of m_bTrailerPlayed4 shows that playing and played are told apart
    // at the same index.
    EXPECT_TRUE(GetSceneMember<bool>("Screen_07.m_bTrailerPlayed10"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_07.m_bTrailerPlaying4"));
    EXPECT_FALSE(GetSceneMember<bool>("Screen_07.m_bTrailerPlayed4"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_07.m_bClawHammerUsed"));
}

// --- The refresher -----------------------------------------------------------------------------------

TEST_F(Workshop, TheOwlFollowsTheLocksFlagsAtEveryRefresh)
{
    // The values belong to the lock's scene; the owl in the room only shows them. Each row sets
    // all five, so no row depends on the one before, and shown lists just the widgets that matter
    // to it. With two keys the second wings appear but not the third; with four keys and the lock
    // solved the third wings and the door do.
    struct Case {
        const char* name;
        int stage;
        bool zipper;
        bool dog;
        bool mermaid;
        int keys;
        std::vector<std::pair<const char*, bool>> shown;
    } const cases[] = {
        {"untouched", 0, false, false, false, 0,
         {{"owl_glass", true}, {"owl_dog", false}, {"owl_mermaid", false}, {"owl_wings2", false},
          {"owl_wings3", false}, {"owl_door", false}, {"Target_p1", true}}},
        {"glass off, dog in", 1, true, true, false, 1,
         {{"owl_glass", false}, {"owl_dog", true}, {"owl_mermaid", false}, {"owl_wings2", false}}},
        {"two keys, mermaid", 1, true, true, true, 2,
         {{"owl_mermaid", true}, {"owl_wings2", true}, {"owl_wings3", false}, {"owl_door", false}}},
        {"solved", 2, true, true, true, 4, {{"owl_wings3", true}, {"owl_door", true}, {"Target_p1", true}}},
        {"gas jet taken", 4, true, true, true, 4, {{"owl_door", true}, {"Target_p1", false}}},
    };
    Enter();
    Play(kFadeIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is the stage of the lock's own hidden object game, not the workshop's. At 0 and 2
        // the way to the lock is still offered, at 4 Target_p1 is gone.
        m_app->GetSceneOfState(kLock)->GetHiddenObjectGame()->m_iCurState = c.stage;
        ASSERT_TRUE(SetSceneMember<bool>("Screen_07P1.m_bZipperSliderUsed", c.zipper));
        ASSERT_TRUE(SetSceneMember<bool>("Screen_07P1.m_bDogFigurineUsed", c.dog));
        ASSERT_TRUE(SetSceneMember<bool>("Screen_07P1.m_bMermaidFigurineUsed", c.mermaid));
        ASSERT_TRUE(SetSceneMember<int>("Screen_07P1.m_iKeyUsedCnt", c.keys));
        // Any refresh: a close-up opened and closed.
        Play("click Target_zoom_1\nwait 1 s\nclose-zoom\nwait 1 s\n");
        for (const auto& [widget, shown] : c.shown)
            EXPECT_EQ(Visible(widget), shown) << widget;
    }
}

TEST_F(Workshop, SparklesFollowTheCloseUpsAndCloseUp3NeverSparkles)
{
    using T = TScreen_07;
    // flags are the members set for the row; the three bools say whether each close-up should
    // still sparkle. Close-up 1 needs its note, spring and wrench, and the row short of the spring
    // shows that two of them aren't enough.
    struct Case {
        const char* name;
        std::vector<bool T::*> flags;
        bool zoom1;
        bool zoom2;
        bool zoom4;
    } const cases[] = {
        {"nothing done", {}, true, true, true},
        {"close-up 1 done", {&T::m_bNoteBigTaken, &T::m_bSpringTaken, &T::m_bAdjustableWrenchTaken}, false, true, true},
        {"close-up 1 short of its spring", {&T::m_bNoteBigTaken, &T::m_bAdjustableWrenchTaken}, true, true, true},
        {"close-up 2 done", {&T::m_bCorkscrewTaken, &T::m_bCrystalTaken}, true, false, true},
        {"close-up 4 done", {&T::m_bZ4HandleClicked, &T::m_bCasketTaken}, true, true, false},
    };
    Enter();
    Play(kFadeIn);
    // Each flag that a row may set has to be listed here, because the loop below clears these
    // before every row. One left out would stay set for the rows after it.
    const std::vector<bool T::*> all = {&T::m_bNoteBigTaken,   &T::m_bSpringTaken,  &T::m_bAdjustableWrenchTaken,
                                        &T::m_bCorkscrewTaken, &T::m_bCrystalTaken, &T::m_bZ4HandleClicked,
                                        &T::m_bCasketTaken};
    for (const bool sparkles : {true, false}) {
        // The sparkles are switched through the options: the default has the bit of value 2 set,
        // and masking it out turns them off while the other options stay. With it off, no close-up
        // may sparkle whatever is left to do.
        m_app->GetMenu()->m_Difficulty.m_iOptions =
            sparkles ? TDifficulty::kDefaultOptions : TDifficulty::kDefaultOptions & ~2;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sparkles ? "" : ", sparkles off"));
            for (bool T::*flag : all)
                Scene().*flag = false;
            for (bool T::*flag : c.flags)
                Scene().*flag = true;
            // Flags written directly change nothing on screen until the scene works out its
            // widgets again.
            Scene().RefreshSceneWidgets();
            EXPECT_EQ(Visible("Particle_zoom_1"), sparkles && c.zoom1);
            EXPECT_EQ(Visible("Particle_zoom_2"), sparkles && c.zoom2);
            EXPECT_FALSE(Visible("Particle_zoom_3"));
            EXPECT_EQ(Visible("Particle_zoom_4"), sparkles && c.zoom4);
        }
    }
}

// --- Hints and work ------------------------------------------------------------------------------------

TEST_F(Workshop, TheHintFollowsTheCloseUpsAndTheRoomsWaysKeepTheCharge)
{
    using T = TScreen_07;
    // setUp brings a fresh game to the situation, charge is what the hint must return, and work is
    // the answer to the work query. Pointing from the room at a close-up returns false, while a
    // hint inside an open close-up, or the chronometer's drag, returns true.
    struct Case {
        const char* name;
        std::function<void(T&)> setUp;
        bool charge;
        const char* pointed;
        const char* dragged;
        bool work;
    };
    // Close-up 1's work done, as a player who emptied it leaves it.
    const auto bedDone = [this](T& s) {
        // The wrench is removed from the scene as well as flagged, since a pickable still in the
        // list would be something left for a hint to find.
        Taken("z1_adjustable_wrench");
        s.m_bAdjustableWrenchTaken = s.m_bZ1ClickClicked = s.m_bSharpSwordUsed = s.m_bMattressTaken = true;
        s.m_bSpringTaken = s.m_bZ1ClickNoteClicked = s.m_bNoteBigTaken = true;
    };
    const Case cases[] = {
        {"the bed first", [](T&) {}, false, "Target_zoom_1", nullptr, true},
        {"the bed open: the sheet",
         [this](T& s) {
             s.m_bAdjustableWrenchTaken = true;
             Taken("z1_adjustable_wrench");
             // Taking the wrench in play is what adds the sheet's zone. Here only the flag is set,
             // so the zone has to be added before the close-up is opened.
             s.AddTargetObject("z1_click", 2);
             Play("click Target_zoom_1\nwait 1 s\n");
         },
         true, "z1_click", nullptr, true},
        {"the bed open: the note",
         [this](T& s) {
             s.m_bAdjustableWrenchTaken = s.m_bZ1ClickClicked = s.m_bSharpSwordUsed = s.m_bMattressTaken = true;
             s.m_bSpringTaken = true;
             Taken("z1_adjustable_wrench");
             s.AddTargetObject("z1_click_note", 2);
             // The zone alone isn't enough: the widget must also accept the mouse before the note
             // can count as something to click.
             TScene::SetWidget("z1_click_note", "IgnoreMouseClicks", "0");
             Play("click Target_zoom_1\nwait 1 s\n");
         },
         true, "z1_click_note", nullptr, true},
        {"the bed open and done: closed, the window with the hammer",
         [&](T& s) {
             // Nothing is left in the open bed, so the hint has to close it and look further. The
             // hammer in the bar makes the window its next target.
             bedDone(s);
             Give("inventory_claw_hammer");
             Play("click Target_zoom_1\nwait 1 s\n");
         },
         false, "Target_zoom_4", nullptr, true},
        {"the window open with the hammer",
         [&](T& s) {
             bedDone(s);
             Give("inventory_claw_hammer");
             Play("click Target_zoom_4\nwait 1 s\n");
         },
         true, "z4_Target_use_mallet", nullptr, true},
        {"the window open, the handle fitted",
         [&](T& s) {
             bedDone(s);
             s.m_bClawHammerUsed = s.m_bCasketTaken = s.m_bWindowsillHandleUsed = true;
             Play("click Target_zoom_4\nwait 1 s\n");
         },
         true, "z4_Target_use_handle", nullptr, true},
        {"the cage down with the pendant held",
         [&](T& s) {
             bedDone(s);
             s.m_bClawHammerUsed = s.m_bCasketTaken = s.m_bWindowsillHandleUsed = s.m_bZ4HandleClicked = true;
             s.m_bCageGoDownPlayed = s.m_bCorkscrewTaken = true;
             s.AddTargetObject("Target_zoom_2", 14);
             Give("inventory_parrot_pendant");
         },
         false, "Target_zoom_2", nullptr, true},
        {"the cage open with the cracker held",
         [&](T& s) {
             bedDone(s);
             s.m_bClawHammerUsed = s.m_bCasketTaken = s.m_bWindowsillHandleUsed = s.m_bZ4HandleClicked = true;
             s.m_bCageGoDownPlayed = s.m_bCorkscrewTaken = s.m_bParrotPendantUsed = true;
             // The corkscrew lies in the same close-up; it is taken away so that the parrot is the
             // only thing left to point at.
             Taken("z2_corkscrew");
             s.AddTargetObject("Target_zoom_2", 14);
             Give("inventory_cracker");
             Play("click Target_zoom_2\nwait 1 s\n");
         },
         true, "z2_Target_parrot", nullptr, true},
        {"the watchmaker home: the chronometer to him",
         [&](T& s) {
             bedDone(s);
             ASSERT_TRUE(SetSceneMember<bool>("Screen_06.m_bTrailer1Played", true));
             // The refresh brings the watchmaker's widget onto the screen, and the drag needs it
             // as its end.
             s.RefreshSceneWidgets();
         },
         true, "GAMEMENU_L_SS_button", "Target_Ferris", true},
        {"a picture running", [](T& s) { s.m_iCurState = 3; }, false, nullptr, nullptr, true},
        {"nothing left here", [&](T& s) { bedDone(s); }, false, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(kFadeIn);
        c.setUp(Scene());
        // The work query comes before the hint, because a hint can close an open close-up and so
        // change the state being asked about.
        EXPECT_EQ(Work(0), c.work);
        ExpectHint(c.charge, c.pointed, c.dragged);
    }
}

// visited is the list of scenes the walk has already asked. Each scene adds its own number, which
// keeps two scenes that lead to each other from asking back and forth for ever.
TEST_F(Workshop, TheWorkQueryAsksTheLockWithFlagOneTheHouseWithFlagTwoAndTheWalkReachesTheHouseOnly)
{
    Enter();
    Play(kFadeIn);
    TScreen_07& scene = Scene();
    // m_bNoteBigTaken is left out on purpose of the count: the clicked note flies in by itself, so
    // the click is enough for the bed to have no more work.
    scene.m_bAdjustableWrenchTaken = scene.m_bZ1ClickClicked = scene.m_bSharpSwordUsed = true;
    scene.m_bMattressTaken = scene.m_bSpringTaken = scene.m_bZ1ClickNoteClicked = true;
    std::vector<int> visited;
    EXPECT_FALSE(scene.HasSomethingToDo(visited, 0));
    EXPECT_EQ(visited, std::vector<int>{107});
    // Asked again with the scene in the walk: no.
    scene.m_bAdjustableWrenchTaken = false;
    // The wrench is open work again, yet the answer is no because 107 is still in visited. A
    // caller that wants a fresh answer must clear the list first, as is done below.
    EXPECT_FALSE(scene.HasSomethingToDo(visited, 0));
    // Scene 6 has open work of its own on a new game.
    visited.clear();
    scene.m_bAdjustableWrenchTaken = true;
    // With this flag the query goes on to the house: the workshop itself has nothing left, so the
    // yes comes from scene 6, and 106 in the list shows that it was asked.
    EXPECT_TRUE(scene.HasSomethingToDo(visited, 2));
    EXPECT_NE(std::find(visited.begin(), visited.end(), 106), visited.end());
    std::vector<int> reachable;
    scene.CollectReachableScenes(reachable);
    // Fatal, since the two lines below index the list. The walk lists the scene itself first and
    // the house second, and 1071 must not turn up at any place in it.
    ASSERT_GE(reachable.size(), 2u);
    EXPECT_EQ(reachable[0], 107);
    EXPECT_EQ(reachable[1], 106);
    EXPECT_EQ(std::find(reachable.begin(), reachable.end(), 1071), reachable.end());
}

} // namespace
} // namespace SceneTest
