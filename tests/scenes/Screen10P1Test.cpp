// Scene 10's step puzzle on the whole demo data through the window system:
// the stair, selecting steps, right and wrong niches, the boards in turn,
// the skip and the timed return to scene 8, clicks outside the boards,
// leaving and coming back, the save element and untrusted values, and the
// hint and work query.

#include <tinyxml.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "framework/SoundServices.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_10P1.h"

namespace SceneTest {
namespace Screen10P1Cases {

// These numbers also stand as plain text in the scripts below, such as "wait state 25" and "wait
// state 21", so a change here has to be made there too.
constexpr TGameState kCellar = 25;
constexpr TGameState kSteps = 26;
constexpr TGameState kHall = 21;
// Compared with Task() character by character, so the spelling has to stay exactly as the game
// shows it, "nieche" included.
constexpr const char* kTask =
    "You should place steps in correct places. You may only put a step into a nieche with the same pattern.";
constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

// Turns a bare animation name into the path under which Playing and "wait anim" look it up:
// Anim("p1_L1_board") gives screen\screen_10_p1\p1_L1_board.xml.
std::string Anim(const std::string& name)
{
    return "screen\\screen_10_p1\\" + name + ".xml";
}

// StepName(2, 3) gives "p1_L2_b3_d", the third step of board 2. The result serves both as a click
// target in scripts and as a name for TargetKind.
std::string StepName(int level, int n)
{
    return "p1_L" + std::to_string(level) + "_b" + std::to_string(n) + "_d";
}

// The board number follows a fixed 0 and the niche number is padded to two digits: NicheName(1, 3)
// gives "p1_Target_01_03" and NicheName(3, 20) gives "p1_Target_03_20". Those 15 characters fit
// the buffer well, and snprintf would cut a longer name instead of overrunning it.
std::string NicheName(int level, int nn)
{
    char name[32];
    std::snprintf(name, sizeof name, "p1_Target_0%d_%02d", level, nn);
    return name;
}

// The helpers build on one another: Enter starts a game in the puzzle, Board1 calls Enter and uses
// the stair, and FillBoard moves on from whatever board is current. Enter, Board1 and FillBoard
// each end by clearing the recorded sounds, so a count in a test starts from the last helper it
// called.
class StepPuzzle : public ScreenWalk<TScreen_10P1, kSteps> {
protected:
    // A new game entered straight into the puzzle and faded in.
    void Enter()
    {
        NewGame();
        // A fatal assertion leaves just the function it stands in, so a failure inside NewGame has
        // to be asked for here before the game object is used further.
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kSteps, false);
        ASSERT_EQ(GameApp::GetState(), kSteps);
        Step(60);
        m_pSounds->m_Calls.clear();
    }
    // Entered, the stair against the wall: board 1.
    void Board1()
    {
        Enter();
        ASSERT_FALSE(HasFatalFailure());
        // The script waits for the board's animation to end, so a test that starts from Board1
        // clicks on a board that has finished appearing.
        Play("given item inventory_stair\nuse inventory_stair on p1_Target_stair\nwait anim " + Anim("p1_L1_board") +
             "\n");
        ASSERT_EQ(Scene().m_iCurState, 1);
        m_pSounds->m_Calls.clear();
    }
    // Step n of the current board onto niche nn of board `nicheBoard`
    // (the current one by default), waited out.
    std::string Place(int n, int nn, int nicheBoard = 0)
    {
        // The board number is read when the script text is built, not when it is played. Place(1,
        // 1) + Place(2, 2) is fine within one board, but a script for the next board has to be
        // built after the third placement has been played.
        const int level = Scene().m_iCurState;
        // On board 2, Place(3, 3, 1) clicks p1_L2_b3_d and then p1_Target_01_03, and waits for
        // p1_right_L2_b3. The animation takes the current board's number even if the niche belongs
        // to another board, and its last number comes from the niche.
        return "click " + StepName(level, n) + "\nclick " + NicheName(nicheBoard > 0 ? nicheBoard : level, nn) +
               "\nwait anim " + Anim("p1_right_L" + std::to_string(level) + "_b" + std::to_string(nn)) + "\n";
    }
    // The current board filled and the next one shown.
    void FillBoard()
    {
        // Kept before the loop because the third placement itself raises m_iCurState; the
        // assertion below compares against the board that was filled.
        const int level = Scene().m_iCurState;
        for (int n = 1; n <= 3; ++n)
            Play(Place(n, n));
        ASSERT_EQ(Scene().m_iCurState, level + 1);
        // Board 3 is followed by stage 4, which has no board to bring in, so there is a next-board
        // animation to wait for just after boards 1 and 2.
        if (level < 3)
            Play("wait anim " + Anim("p1_Level_0" + std::to_string(level + 1)) + "\n");
        m_pSounds->m_Calls.clear();
    }
    // Joins name and cursor kind, as in "Target_Back:5", in list order. Comparing the whole vector
    // therefore also catches a surplus target, a wrong kind or a changed order.
    std::vector<std::string> Targets()
    {
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    TiXmlElement* Inner() { return SavedElement("Screen_10P1_State", "Screen_10P1"); }
    // Without an edit this is a plain round trip. The reload may or may not end in the puzzle, so
    // the state is set just when it differs, and the steps afterwards let the entry settle before
    // a test reads the scene.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        SaveEditAndReload("Screen_10P1_State", "Screen_10P1", edit);
        if (HasFatalFailure())
            return;
        if (GameApp::GetState() != kSteps)
            m_app->SetState(kSteps, false);
        Step(60);
    }
    void ChargeSkip()
    {
        // Starting the skip mode with a time one second beyond the recharge time makes the skip
        // ready after a single step, without playing through the wait.
        m_app->m_HintManager.StartSkipMode("p_10P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    // Needs ChargeSkip first; the tests here press the button with a charged skip.
    void Skip() { Click("GAMEMENU_R_HINTSKIP_button"); }
};

// --- The stair ----------------------------------------------------------------------

TEST_F(StepPuzzle, TheStairShowsBoardOneWithItsStepsAndNiches)
{
    Enter();
    // Before the stair is used the list holds just these two entries, so no step or niche can be
    // clicked yet.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "p1_Target_stair:2"}));
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_TRUE(Playing(Anim("p1_ani_loop")));
    EXPECT_EQ(Music(), 5);
    EXPECT_EQ(Ambience(), 1);
    const struct {
        const char* name;
        std::string steps;
        const char* message;
    } clicks[] = {
        {"nothing held", "click p1_Target_stair\n", "The steps are missing..."},
        {"another item", "given item inventory_honey_stick\nuse inventory_honey_stick on p1_Target_stair\n", ""},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        // The second case expects an empty message, which the text left by the first case would
        // spoil.
        ClearHint();
        Play(c.steps);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(Scene().m_iCurState, 0);
        EXPECT_FALSE(Scene().m_bStairUsed);
        EXPECT_EQ(CountPlayed("SE_s10p1_stairs"), 0);
    }
    // There is no wait in this script, so the board's animation is still running when it is
    // checked below, while the flag, the stage and the inventory have already changed.
    Play("given item inventory_stair\nuse inventory_stair on p1_Target_stair\n");
    TScreen_10P1& scene = Scene();
    EXPECT_TRUE(scene.m_bStairUsed);
    EXPECT_EQ(scene.m_iCurState, 1);
    EXPECT_EQ(CountPlayed("SE_s10p1_stairs"), 1);
    EXPECT_TRUE(Playing(Anim("p1_L1_board")));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_stair"));
    EXPECT_EQ(Task(), kTask);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    // The list now has 14 entries: the way back, three steps and ten niches. The stair's target
    // must be gone, and nothing of board 2 may be listed yet.
    std::vector<std::string> expected{"Target_Back:5", "p1_L1_b1_d:1", "p1_L1_b2_d:1", "p1_L1_b3_d:1"};
    for (int nn = 1; nn <= 10; ++nn)
        expected.push_back(NicheName(1, nn) + ":1");
    EXPECT_EQ(Targets(), expected);
}

// --- Steps and niches -----------------------------------------------------------------

TEST_F(StepPuzzle, SelectingAStepSwitchesTheHighlight)
{
    Board1();
    // The pause lets the highlight of step 2 finish. What plays after the second click is then the
    // switch itself: step 2 going off and step 3 coming on.
    Play("click p1_L1_b2_d\nwait 1 s\nclick p1_L1_b3_d\n");
    EXPECT_EQ(Scene().m_iPressedButton, 3);
    EXPECT_TRUE(Playing(Anim("p1_L1_b2_off")));
    EXPECT_TRUE(Playing(Anim("p1_L1_b3_on")));
    // The same step again does nothing.
    Play("wait 1 s\nclick p1_L1_b3_d\n");
    // The second pause has let the earlier on and off animations run out, so one that plays here
    // would have been started by the repeated click.
    EXPECT_EQ(Scene().m_iPressedButton, 3);
    EXPECT_FALSE(Playing(Anim("p1_L1_b3_on")));
    EXPECT_FALSE(Playing(Anim("p1_L1_b3_off")));
}

TEST_F(StepPuzzle, AWrongNicheKeepsTheSelectionAndPlaysItsFlash)
{
    // The flash is named after the board and the two-digit niche, not after the step: step 2 on
    // niche 12 of board 3 plays p1_wrong_L3_t12.
    const struct {
        const char* name;
        int board;
        int step;
        int niche;
        const char* flash;
    } cases[] = {
        {"board 1, step 1 on niche 7", 1, 1, 7, "p1_wrong_L1_t07"},
        {"board 1, step 3 on niche 2", 1, 3, 2, "p1_wrong_L1_t02"},
        {"board 3, step 2 on niche 12", 3, 2, 12, "p1_wrong_L3_t12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board1();
        // Runs not at all for board 1 and twice for board 3. FillBoard clears the sounds, so the
        // counts below begin at zero in both cases.
        while (Scene().m_iCurState < c.board)
            FillBoard();
        // No step selected: the niche does nothing.
        Play("click " + NicheName(c.board, c.niche) + "\nwait 1 s\n");
        EXPECT_EQ(CountPlayed("SE_s10p1_wrong"), 0);
        // The second round clicks a step that is still selected, which changes nothing, and then
        // the same niche. It shows that a rejected niche can be tried again and flashes and sounds
        // once per try.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            Play("click " + StepName(c.board, c.step) + "\nclick " + NicheName(c.board, c.niche) + "\n");
            EXPECT_TRUE(Playing(Anim(c.flash)));
            EXPECT_EQ(CountPlayed("SE_s10p1_wrong"), attempt);
            EXPECT_EQ(Scene().m_iPressedButton, c.step);
            // Lets the flash end, so that Playing in the next round can be true just because the
            // flash was started anew.
            Play("wait 1 s\n");
        }
        // A placed step leaves a bit in its board's code; zero shows that neither wrong try was
        // counted as a placement.
        EXPECT_EQ(*Scene().BoardCode(), 0);
    }
}

// Splits a placement into its two moments. The click updates the code, the selection and the sound
// at once; the stage, the lifting sound and the new targets wait for the end of the third
// animation.
TEST_F(StepPuzzle, TheNextBoardStartsWhenTheThirdPlacementEnds)
{
    Board1();
    Play(Place(1, 1) + Place(2, 2));
    Play("click p1_L1_b3_d\nclick p1_Target_01_03\n");
    TScreen_10P1& scene = Scene();
    // Step n sets bit n in the board's code, so the three steps give 2 + 4 + 8 = 14.
    EXPECT_EQ(scene.m_iStepsCode0, 14);
    EXPECT_EQ(scene.m_iPressedButton, 0);
    EXPECT_EQ(CountPlayed("SE_s10p1_right"), 3);
    EXPECT_TRUE(Playing(Anim("p1_right_L1_b3")));
    // Code 14 alone does not advance the stage: the board is full, but its last placement is still
    // being shown.
    EXPECT_EQ(scene.m_iCurState, 1);
    EXPECT_EQ(CountPlayed("SE_s10p1_lifting"), 0);
    Play("wait anim " + Anim("p1_right_L1_b3") + "\n");
    EXPECT_EQ(scene.m_iCurState, 2);
    EXPECT_EQ(CountPlayed("SE_s10p1_lifting"), 1);
    EXPECT_TRUE(Playing(Anim("p1_Level_02")));
    EXPECT_EQ(TargetKind("p1_L2_b1_d"), 1);
    EXPECT_EQ(TargetKind(NicheName(2, 15)), 1);
    // Board 1's steps and niches stay targets.
    EXPECT_EQ(TargetKind("p1_L1_b1_d"), 1);
    EXPECT_EQ(TargetKind(NicheName(1, 3)), 1);
    // A niche of board 1 counts by its number on board 2.
    Play("wait anim " + Anim("p1_Level_02") + "\n" + Place(3, 3, 1));
    // Step 3 in niche 3 gives 1 << 3 = 8 in board 2's own code. Board 1's code stays at 14
    // although the niche clicked was one of board 1's.
    EXPECT_EQ(scene.m_iStepsCode1, 8);
    EXPECT_EQ(scene.m_iStepsCode0, 14);
    Play(Place(1, 1));
    Play(Place(2, 2));
    EXPECT_EQ(scene.m_iCurState, 3);
    Play("wait anim " + Anim("p1_Level_03") + "\n");
    EXPECT_EQ(TargetKind(NicheName(3, 20)), 1);
    // Filling board 3 takes the stage to 4, which ends the puzzle: the task text and the skip mode
    // go, and the return to state 21 follows without another click.
    FillBoard();
    EXPECT_EQ(scene.m_iCurState, 4);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    Play("wait state 21\n");
}

// --- The skip and the return ------------------------------------------------------------

TEST_F(StepPuzzle, TheSkipShowsTheLastBoardAndReturnsToSceneEight)
{
    Board1();
    // A placement still running when the skip comes completes nothing.
    Play("click p1_L1_b1_d\nclick p1_Target_01_01\n");
    // Runs one step, far too short for the placement to end, so its animation is still going when
    // the skip is pressed.
    ChargeSkip();
    Skip();
    TScreen_10P1& scene = Scene();
    EXPECT_EQ(scene.m_iCurState, 4);
    EXPECT_FALSE(scene.m_bAchievementSkipIsNotUsed);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    // The skip goes straight to the finished picture: the board changes and board 3's placements
    // are not left playing.
    for (const char* end : {"p1_Level_02", "p1_Level_03", "p1_right_L3_b1", "p1_right_L3_b2", "p1_right_L3_b3"})
        EXPECT_FALSE(Playing(Anim(end))) << end;
    // The color is read as hexadecimal text, and its highest byte must be FF; a value of FFFFFFFF
    // shifted right by 24 gives 255. The check for an empty string comes first because std::stoul
    // throws on one.
    const std::string placed = Property("p1_L3_b3_placed", "Color");
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(std::stoul(placed, nullptr, 16) >> 24, 0xFFu);
    // 1.9 seconds is just short of the two-second delay and 0.2 more makes 2.1, so the fade has to
    // start between the two checks.
    AdvanceGameTime(1.9);
    EXPECT_FALSE(Playing(kFadeOut));
    EXPECT_EQ(scene.m_iCurState, 4);
    AdvanceGameTime(0.2);
    EXPECT_TRUE(Playing(kFadeOut));
    Play("wait state 21\n");
    EXPECT_EQ(GameApp::GetState(), kHall);
}

// The solve's two seconds are its ending: the way back, and the bar's back
// target, pressed then, wait; the return leads to the hall.
TEST_F(StepPuzzle, TheWayBackDuringTheTwoSecondsWaitsForTheReturnToTheHall)
{
    for (const char* way : {"Target_Back", "GAMEMENU_ListTarget"}) {
        SCOPED_TRACE(way);
        Board1();
        ChargeSkip();
        Skip();
        // Puts the press in the middle of the two seconds, when the puzzle is solved but the
        // return has not begun.
        Play("wait 1 s\n");
        ClickBeneath(way);
        Step(20);
        EXPECT_FALSE(Playing(kFadeOut));
        // The extra three seconds after arriving give a press that had been kept for later time to
        // act; the hall must still be the current state then.
        Play("wait state 21\nwait 3 s\n");
        EXPECT_EQ(GameApp::GetState(), kHall);
        EXPECT_EQ(Scene().m_fLeaveTime, 0.0f);
    }
}

TEST_F(StepPuzzle, StepsAndNichesDoNothingOutsideTheBoards)
{
    // After the solve the targets remain; a click would build names of a
    // fourth board. The ending holds them until the return: a press there
    // reaches nothing.
    Board1();
    ChargeSkip();
    Skip();
    m_pSounds->m_Calls.clear();
    // These are a step, its matching niche and a wrong niche. Handled as on a board, they would
    // change the selection and play the right or wrong sound.
    for (const char* widget : {"p1_L1_b1_d", "p1_Target_01_01", "p1_Target_01_05"}) {
        ClickBeneath(widget);
        Step(5);
    }
    EXPECT_EQ(Scene().m_iPressedButton, 0);
    EXPECT_EQ(CountPlayed("SE_s10p1_right"), 0);
    EXPECT_EQ(CountPlayed("SE_s10p1_wrong"), 0);
    // The skip leaves board 3's code at 0, so any other value here would come from the clicks.
    EXPECT_EQ(Scene().m_iStepsCode2, 0);
}

TEST_F(StepPuzzle, APlacementEndingAfterTheSolveCompletesNothing)
{
    Board1();
    Play(Place(1, 1) + Place(2, 2) + "click p1_L1_b3_d\nclick p1_Target_01_03\n");
    // Code 14 shows that the third click was accepted. The end of its animation, which would
    // normally move stage 1 to 2, is still to come when the skip sets stage 4.
    ASSERT_EQ(Scene().m_iStepsCode0, 14);
    ChargeSkip();
    Skip();
    ASSERT_EQ(Scene().m_iCurState, 4);
    m_pSounds->m_Calls.clear();
    Play("wait anim " + Anim("p1_right_L1_b3") + "\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iCurState, 4);
    EXPECT_EQ(CountPlayed("SE_s10p1_lifting"), 0);
}

// --- Leaving and loading ---------------------------------------------------------------

TEST_F(StepPuzzle, LeavingDuringBoardTwoAndComingBack)
{
    Board1();
    FillBoard();
    // Gives the skip clock a clearly nonzero time, so that a clock restarted from zero on the
    // return cannot pass the comparison below.
    AdvanceGameTime(7.5);
    Play("click p1_L2_b2_d\nclick Target_Back\nwait state 25\n");
    const float left = Scene().m_fSkipPassedTime;
    EXPECT_GE(left, 7.0f);
    m_app->SetState(kSteps, false);
    Step(30);
    TScreen_10P1& scene = Scene();
    EXPECT_EQ(scene.m_iCurState, 2);
    EXPECT_EQ(Task(), kTask);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    // The clock runs on during the 30 steps since the return; the tolerance of 0.6 leaves room for
    // them.
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), left, 0.6);
    EXPECT_EQ(TargetKind("p1_L2_b3_d"), 1);
    EXPECT_EQ(TargetKind(NicheName(2, 15)), 1);
    // TargetKind gives -1 for a name that is not in the target list: coming back at stage 2 must
    // not bring the stair's target back.
    EXPECT_EQ(TargetKind("p1_Target_stair"), -1);
    FillBoard();
    EXPECT_EQ(scene.m_iCurState, 3);
}

TEST_F(StepPuzzle, TheSaveElementRoundTripsAndAPlacementInFlightCompletes)
{
    Board1();
    // The save is made right after the third click, with code 14 already set but the stage still
    // 1. The loaded game has to finish the animation to reach board 2.
    Play(Place(1, 1) + Place(2, 2) + "click p1_L1_b3_d\nclick p1_Target_01_03\n");
    const std::string path = m_home.String() + "/round.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* inner = Inner();
    ASSERT_NE(inner, nullptr);
    // Collects the attributes in file order, so the comparison fixes their order as well as their
    // values. It is cut before m_fAchievementTimeGameStart, and the skip time is expected as a
    // whole number.
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_fSkipPassedTime=" + std::to_string(static_cast<int>(Scene().m_fSkipPassedTime)) +
                  " m_bStairUsed=1 m_iPressedButton=0 m_iStepsCode0=14 m_iStepsCode1=0 m_iStepsCode2=0");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "p1_L1_board p1_Level_02 p1_Level_03 p1_right_L1_b1 p1_right_L1_b2 p1_right_L1_b3 "
                        "p1_right_L2_b1 p1_right_L2_b2 p1_right_L2_b3 p1_right_L3_b1 p1_right_L3_b2 "
                        "p1_right_L3_b3 HiddenObjectGame ");
    // Clears the running game first, so that what is checked afterwards can come just from the
    // file.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kSteps, false);
    Play("wait anim " + Anim("p1_right_L1_b3") + "\n");
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(TargetKind("p1_L2_b1_d"), 1);
}

TEST_F(StepPuzzle, ASelectionComesBackWithItsHighlight)
{
    Board1();
    Play("click p1_L1_b2_d\nwait 1 s\n");
    SaveEditAndLoad();
    EXPECT_EQ(Scene().m_iPressedButton, 2);
    // The highlight shows as a scale other than 1, so the selection has to return in the picture
    // and not just in m_iPressedButton.
    EXPECT_NE(Property("p1_L1_b2", "AnimScale"), "1");
    // Place clicks step 2 again, which does nothing to a selected step, and then niche 2. The code
    // becomes 1 << 2 = 4.
    Play(Place(2, 2));
    EXPECT_EQ(Scene().m_iStepsCode0, 4);
}

TEST_F(StepPuzzle, UntrustedValuesReadAsAFreshStart)
{
    // The expected codes keep the bits of steps 1 to 3, a mask of 14: 255 gives 14, 7 gives 6 and
    // -1 gives 14. A selection outside 1 to 3 becomes 0, and so does a stage outside 0 to 4.
    const struct {
        const char* name;
        const char* attribute;  // on the inner element; null: m_iCurState
        const char* value;
        int pressed;
        int code0;
        int stage;
    } cases[] = {
        {"selection 4", "m_iPressedButton", "4", 0, 0, 1},
        {"selection -1", "m_iPressedButton", "-1", 0, 0, 1},
        {"selection 3 kept", "m_iPressedButton", "3", 3, 0, 1},
        {"code 255", "m_iStepsCode0", "255", 0, 14, 1},
        {"code 7", "m_iStepsCode0", "7", 0, 6, 1},
        {"code -1", "m_iStepsCode0", "-1", 0, 14, 1},
        {"stage 5", nullptr, "5", 0, 0, 0},
        {"stage -2", nullptr, "-2", 0, 0, 0},
        {"stage 4 kept", nullptr, "4", 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board1();
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            TiXmlElement* target = &inner;
            const char* name = c.attribute;
            // The stage is stored on the HiddenObjectGame child and not among the scene's own
            // attributes, so this case edits a different element.
            if (name == nullptr) {
                target = inner.FirstChildElement("HiddenObjectGame");
                name = "m_iCurState";
            }
            ASSERT_NE(target, nullptr);
            target->SetAttribute(name, c.value);
        });
        TScreen_10P1& scene = Scene();
        EXPECT_EQ(scene.m_iPressedButton, c.pressed);
        EXPECT_EQ(scene.m_iStepsCode0, c.code0);
        EXPECT_EQ(scene.m_iCurState, c.stage);
    }
}

TEST_F(StepPuzzle, NumbersOutOfRangeInNamesDoNothing)
{
    // Names a tampered target list may hold; the data has no such widgets,
    // so a step's and a niche's widget carry them for one click.
    const struct {
        const char* name;
        const char* widget;  // the real widget lent for the click
        const char* as;      // the name it carries
        int selectFirst;     // step selected before (0: none)
        int pressed;
    } cases[] = {
        {"step 0", "p1_L1_b3_d", "p1_L1_b0_d", 0, 0},
        {"step 4", "p1_L1_b3_d", "p1_L1_b4_d", 0, 0},
        {"step 12", "p1_L1_b3_d", "p1_L1_b12_d", 2, 2},
        {"niche 0", "p1_Target_01_05", "p1_Target_01_00", 1, 1},
        {"niche 21", "p1_Target_01_05", "p1_Target_01_21", 1, 1},
        {"niche without digits", "p1_Target_01_05", "p1_Target_01_x", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board1();
        if (c.selectFirst > 0)
            Play("click " + StepName(1, c.selectFirst) + "\nwait 1 s\n");
        TScreen_10P1& scene = Scene();
        m_pSounds->m_Calls.clear();
        hxWidget* widget = Find(c.widget);
        ASSERT_NE(widget, nullptr);
        // The handler is called directly with the renamed widget, and the real name is put back at
        // once so that later lookups by name still find it.
        widget->SetName(c.as);
        scene.TargetClicked(widget);
        widget->SetName(c.widget);
        EXPECT_EQ(scene.m_iPressedButton, c.pressed);
        EXPECT_EQ(CountPlayed("SE_s10p1_wrong"), 0);
        EXPECT_EQ(CountPlayed("SE_s10p1_right"), 0);
        EXPECT_EQ(scene.m_iStepsCode0, 0);
    }
}

// --- Hint and work ---------------------------------------------------------------------------

TEST_F(StepPuzzle, TheHintAndTheWorkFollowTheStages)
{
    // The cases share one game and run in this order, each going on from where the one before
    // stopped, so they cannot be reordered or run alone.
    const struct {
        const char* name;
        std::string steps;
        bool charge;
        const char* pointed;
        bool work;
    } cases[] = {
        {"arrived, no stair", "", false, nullptr, false},
        {"the stair held", "given item inventory_stair\n", true, "p1_Target_stair", true},
        {"board 1", "use inventory_stair on p1_Target_stair\nwait 2 s\n", true, nullptr, true},
        {"solved", "", false, nullptr, false},
    };
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The string_view makes this a comparison of the text; two const char pointers would be
        // compared by address.
        if (std::string_view(c.name) == "solved") {
            ChargeSkip();
            Skip();
        }
        Play(c.steps);
        ExpectHint(c.charge, c.pointed, nullptr);
        for (const int flags : {0, 3}) {
            std::vector<int> visited;
            // The query enters the scene's id, 1101, in the list even when it finds no work. The
            // second call finds the id there and answers false without adding it again.
            EXPECT_EQ(Scene().HasSomethingToDo(visited, flags), c.work) << flags;
            EXPECT_EQ(visited, std::vector<int>{1101});
            // Already visited: no work, nothing appended.
            EXPECT_FALSE(Scene().HasSomethingToDo(visited, flags));
            EXPECT_EQ(visited, std::vector<int>{1101});
        }
    }
    std::vector<int> fromHere;
    Scene().CollectReachableScenes(fromHere);
    std::vector<int> fromCellar;
    Other(kCellar).CollectReachableScenes(fromCellar);
    EXPECT_EQ(fromHere, fromCellar);
}

// Asked from the cellar before the puzzle was ever entered, the stair in
// the application's bar is work here.
TEST_F(StepPuzzle, TheStairHeldIsWorkBeforeThePuzzleWasEverEntered)
{
    NewGame();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<int> visited;
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 0));
    Give("inventory_stair");
    // The first query has put the scene's id in the list; left there, it would make the second
    // answer false whatever the bar holds.
    visited.clear();
    EXPECT_TRUE(Scene().HasSomethingToDo(visited, 0));
}

} // namespace
} // namespace SceneTest
