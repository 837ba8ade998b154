// Scene 16's ball game on the whole demo data through the window system:
// passes, lost balls and the beep, clicks during a flight, the three levels
// and the propeller, the skip from each level, leaving and coming back, the
// save element and untrusted values, and the hint and work query.

#include <tinyxml.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/core/hxRegisterCallback.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_16P1.h"

namespace SceneTest {
namespace Screen16P1Cases {

constexpr TGameState kBallGame = 36;
constexpr TGameState kSolarRoom = 34;
constexpr const char* kTask =
    "Defeat the opposing team. We should plan actions of your team so that due to result of several passes ball "
    "will get into the right basket.";

std::string Anim(const std::string& name)
{
    return "screen\\screen_16_p1\\" + name + ".xml";
}

std::string Player(int level, int i)
{
    return "p1_Target_LV" + std::to_string(level) + "_0" + std::to_string(i);
}

// The clear route of each level: the own player the ball goes to first.
constexpr int kRouteVia[] = {2, 3, 2};

class BallGame : public ScreenWalk<TScreen_16P1, kBallGame> {
protected:
    // A new game entered straight into the ball game and faded in.
    void Enter()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kBallGame, false);
        ASSERT_EQ(GameApp::GetState(), kBallGame);
        Step(60);
        m_pSounds->m_Calls.clear();
        m_iBeepsBefore = m_app->TestWindows().BeepCount();
    }
    int Beeps() { return m_app->TestWindows().BeepCount() - m_iBeepsBefore; }
    // The current level won along its clear route.
    void WinLevel()
    {
        const int stage = Scene().m_iCurState;
        ASSERT_LT(stage, 3);
        Play("click " + Player(stage + 1, kRouteVia[stage]) + "\nwait 2 s\nclick p1_Target_oll_vin\nwait 2 s\n");
        ASSERT_GE(Scene().m_iCurState, stage + 1);
    }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    float BallProperty(const char* property) { return Find("p1_BALL")->GetFloat(property); }
    // The ball drawn at the own player's (or the basket's) corner.
    void ExpectBallAt(const std::string& widget)
    {
        EXPECT_FLOAT_EQ(BallProperty("Left"), Find(widget.c_str())->GetFloat("Left")) << widget;
        EXPECT_FLOAT_EQ(BallProperty("Top"), Find(widget.c_str())->GetFloat("Top")) << widget;
    }
    TiXmlElement* Inner() { return SavedElement("Screen_16P1_State", "Screen_16P1"); }
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        SaveEditAndReload("Screen_16P1_State", "Screen_16P1", edit);
        if (HasFatalFailure())
            return;
        if (GameApp::GetState() != kBallGame)
            m_app->SetState(kBallGame, false);
    }
    void ChargeSkip()
    {
        m_app->m_HintManager.StartSkipMode("p_16P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    int m_iBeepsBefore = 0;
};

// --- Entry ------------------------------------------------------------------------------

TEST_F(BallGame, LevelOneStartsWithTheInstructionAndTheBallAtPlayerOne)
{
    Enter();
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "p1_Target_new:2", "p1_Target_LV1_01:1",
                                                   "p1_Target_LV1_02:1", "p1_Target_LV1_03:1", "p1_Target_LV1_04:1",
                                                   "p1_Target_LV1_05:1", "p1_Target_oll_vin:1"}));
    EXPECT_EQ(Task(), kTask);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Music(), 5);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_EQ(Scene().m_iGoalBallPos, 1);
    ExpectBallAt("p1_LV1_T1");
    EXPECT_EQ(Beeps(), 0);
}

// --- Passes -----------------------------------------------------------------------------

TEST_F(BallGame, PassesLandOrAreLostOnTheWay)
{
    const struct {
        const char* name;
        const char* click;
        int beeps;
        int restsAt;            // the player (6: the basket) the ball rests with after 2 s
        const char* ballWidget; // where it is drawn then
        int stage;
    } cases[] = {
        {"the holder clicked: no pass", "p1_Target_LV1_01", 0, 1, "p1_LV1_T1", 0},
        {"a clear pass to player 2", "p1_Target_LV1_02", 0, 2, "p1_LV1_T2", 0},
        {"the direct shot passes opponent 1", "p1_Target_oll_vin", 1, 1, "p1_LV1_T1", 0},
        {"player 5 stands by opponent 5", "p1_Target_LV1_05", 1, 1, "p1_LV1_T1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(std::string("click ") + c.click + "\nwait 2 s\n");
        TScreen_16P1& scene = Scene();
        EXPECT_EQ(Beeps(), c.beeps);
        EXPECT_EQ(scene.m_iGoalBallPos, c.restsAt);
        EXPECT_EQ(scene.m_iCurBallPos, c.restsAt);
        EXPECT_EQ(scene.m_fPassProgress, 0.0f);
        EXPECT_EQ(scene.m_iCurState, c.stage);
        ExpectBallAt(c.ballWidget);
        // A lost ball says nothing.
        EXPECT_EQ(Message(), "");
    }
}

TEST_F(BallGame, APassTakesOneSecondAndTheBallShrinksAndTurnsOnTheWay)
{
    Enter();
    Click("p1_Target_LV1_02");
    AdvanceGameTime(0.5);
    TScreen_16P1& scene = Scene();
    EXPECT_NEAR(scene.m_fPassProgress, 0.5f, 0.03f);
    EXPECT_NEAR(BallProperty("Scale"), 0.7f, 0.02f);
    EXPECT_NEAR(BallProperty("Rotate"), 180.0f, 10.0f);
    const float left1 = Find("p1_LV1_T1")->GetFloat("Left");
    const float left2 = Find("p1_LV1_T2")->GetFloat("Left");
    EXPECT_NEAR(BallProperty("Left"), left1 + (left2 - left1) * scene.m_fPassProgress, 0.01f);
    // The game paused, the ball stands still.
    const float before = scene.m_fPassProgress;
    Pause(true);
    Step(100);
    EXPECT_EQ(scene.m_fPassProgress, before);
    Pause(false);
    AdvanceGameTime(0.45);
    EXPECT_EQ(scene.m_iCurBallPos, 1);
    AdvanceGameTime(0.1);
    EXPECT_EQ(scene.m_iCurBallPos, 2);
    EXPECT_FLOAT_EQ(BallProperty("Scale"), 1.0f);
}

TEST_F(BallGame, APassToAPlayerByAnOpponentIsLostOnlyAsItLands)
{
    Enter();
    Click("p1_Target_LV1_05");
    AdvanceGameTime(0.95);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Scene().m_iGoalBallPos, 5);
    AdvanceGameTime(0.2);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Scene().m_iGoalBallPos, 1);
    // Resting again at player 1: no more beeps.
    AdvanceGameTime(2.0);
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(BallGame, ClicksDuringAFlightDoNothing)
{
    Enter();
    Click("p1_Target_LV1_02");
    AdvanceGameTime(0.3);
    for (const char* other : {"p1_Target_LV1_04", "p1_Target_oll_vin", "p1_Target_LV1_01"}) {
        Click(other);
        EXPECT_EQ(Scene().m_iGoalBallPos, 2) << other;
    }
    Play("wait 2 s\n");
    EXPECT_EQ(Scene().m_iCurBallPos, 2);
    EXPECT_EQ(Beeps(), 0);
    // At rest the next pass goes.
    Click("p1_Target_LV1_04");
    EXPECT_EQ(Scene().m_iGoalBallPos, 4);
}

TEST_F(BallGame, ABallRestingByAnOpponentStaysWithoutABeep)
{
    // An opponent stepping next to the resting ball: read as a pass under
    // way every frame, the ball would beep and reset for ever.
    Enter();
    hxWidget* opponent = Find("p1_Target_LV1_03b");
    ASSERT_NE(opponent, nullptr);
    opponent->SetProperty("Left", "130", 0);
    opponent->SetProperty("Top", "310", 0);
    Scene().ReadLevelPositions();
    Step(100);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Scene().m_iGoalBallPos, 1);
    // Leaving player 1 the ball is lost at once.
    Click("p1_Target_LV1_02");
    Step(5);
    EXPECT_EQ(Beeps(), 1);
    Step(100);
    EXPECT_EQ(Beeps(), 1);
}

// --- Levels and the propeller -------------------------------------------------------------

TEST_F(BallGame, ThreeLevelsWonGiveThePropellerAndTheWayBackToSceneSixteen)
{
    Enter();
    const struct {
        int stage;
        const char* end;
        const char* start;  // the next level's starting player's picture
        int startPlayer;
    } levels[] = {
        {1, "p1_L1", "p1_LV2_T2", 2},
        {2, "p1_L2", "p1_LV3_T4", 4},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.stage);
        WinLevel();
        TScreen_16P1& scene = Scene();
        EXPECT_EQ(scene.m_iCurState, level.stage);
        EXPECT_EQ(scene.m_iGoalBallPos, level.startPlayer);
        EXPECT_EQ(TargetKind(Player(level.stage, 1)), -1);
        EXPECT_EQ(TargetKind(Player(level.stage + 1, 5)), 1);
        EXPECT_EQ(TargetKind("p1_Target_oll_vin"), 1);
        Play("wait anim " + Anim(level.end) + "\n");
        ExpectBallAt(level.start);
        // The task stays as the instruction left it: the skip is level 1's.
        EXPECT_EQ(Beeps(), 0);
    }
    const int solvedBefore = m_app->m_iAchievementMGNoSkip;
    WinLevel();
    TScreen_16P1& scene = Scene();
    EXPECT_EQ(scene.m_iCurState, 4);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(CountPlayed("SE_SUCCESS1") + CountPlayed("SE_SUCCESS2") + CountPlayed("SE_SUCCESS3"), 1);
    EXPECT_EQ(TargetKind("p1_Target_oll_vin"), -1);
    EXPECT_EQ(TargetKind(Player(3, 2)), -1);
    EXPECT_TRUE(IsPickable("p1_propeller"));
    // Counted when taken, not when offered.
    EXPECT_EQ(m_app->m_iAchievementMGNoSkip, solvedBefore);
    Play("wait anim " + Anim("p1_L3") + "\nclick p1_propeller\n");
    EXPECT_EQ(scene.m_iCurState, 5);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_screw"));
    EXPECT_EQ(m_app->m_iAchievementMGNoSkip, solvedBefore + 1);
    AdvanceGameTime(1.9);
    EXPECT_EQ(GameApp::GetState(), kBallGame);
    Play("wait state 34\n");
}

TEST_F(BallGame, TheSkipFromEachLevelOffersThePropellerAndTakesTheLevelAway)
{
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        Enter();
        while (Scene().m_iCurState < stage)
            WinLevel();
        ChargeSkip();
        Click("GAMEMENU_R_HINTSKIP_button");
        TScreen_16P1& scene = Scene();
        EXPECT_EQ(scene.m_iCurState, 4);
        EXPECT_FALSE(scene.m_bAchievementSkipIsNotUsed);
        EXPECT_EQ(Task(), "");
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_TRUE(IsPickable("p1_propeller"));
        for (const char* end : {"p1_L1", "p1_L2", "p1_L3"})
            EXPECT_FALSE(Playing(Anim(end))) << end;
        // No invisible ball left to pass and beep.
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(TargetKind(Player(stage + 1, i)), -1) << i;
        EXPECT_EQ(TargetKind("p1_Target_oll_vin"), -1);
        EXPECT_EQ(TargetKind("p1_Target_new"), 2);
        Play("click p1_propeller\nwait state 34\n");
        EXPECT_EQ(Beeps(), 0);
        EXPECT_EQ(scene.m_iCurState, 5);
        EXPECT_EQ(m_app->m_iAchievementMGThreeInRow, 0);
    }
}

// The skip's end holds while the skip button sinks; the player may leave
// then without the propeller, which waits on the next visit and after a
// load of the profile.
TEST_F(BallGame, ThePropellerASkipOffersWaitsForAPlayerWhoLeft)
{
    Enter();
    ChargeSkip();
    Click("GAMEMENU_R_HINTSKIP_button");
    int x = 0;
    int y = 0;
    EXPECT_FALSE(CentreOf("Target_Back", x, y)) << "the skip's end holds the way back";
    Play("click Target_Back\nwait state 34\n");
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "after a load" : "back again");
        if (load) {
            SaveEditAndLoad();
            ASSERT_FALSE(HasFatalFailure());
        } else {
            m_app->SetState(kBallGame, false);
        }
        StepUntilFadedIn();
        EXPECT_EQ(Scene().m_iCurState, 4);
        EXPECT_TRUE(IsPickable("p1_propeller"));
    }
    Play("click p1_propeller\nwait state 34\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_screw"));
}

TEST_F(BallGame, TheSkipCallbackAfterTheWinChangesNothing)
{
    // Data may name the callback anywhere: once won, it must not offer the
    // propeller a second time.
    Enter();
    for (int i = 0; i < 3; ++i)
        WinLevel();
    Play("click p1_propeller\n");
    ASSERT_EQ(Scene().m_iCurState, 5);
    m_pSounds->m_Calls.clear();
    hxRegisterCallback::Run("p_16P1_skip", nullptr);
    EXPECT_EQ(Scene().m_iCurState, 5);
    EXPECT_FALSE(IsPickable("p1_propeller"));
    EXPECT_EQ(CountPlayed("SE_SUCCESS1") + CountPlayed("SE_SUCCESS2") + CountPlayed("SE_SUCCESS3"), 0);
}

TEST_F(BallGame, ThePlaneAlwaysSaysThePropellerIsScrewedTightly)
{
    Enter();
    for (const int stage : {0, 1, 4, 5}) {
        SCOPED_TRACE(stage);
        while (Scene().m_iCurState < stage && Scene().m_iCurState < 3)
            WinLevel();
        if (stage == 5) {
            // Taken, the propeller ends the puzzle: it is clicked on the
            // next visit.
            Play("click p1_propeller\nwait state 34\n");
            m_app->SetState(kBallGame, false);
            StepUntilFadedIn();
        }
        ClearHint();
        Click("p1_Target_new");
        EXPECT_EQ(Message(), "The propeller is screwed tightly.");
    }
}

// --- Leaving and loading ------------------------------------------------------------------

TEST_F(BallGame, ComingBackInLevelTwoShowsNoInstruction)
{
    Enter();
    WinLevel();
    Play("click Target_Back\nwait state 34\n");
    m_app->SetState(kBallGame, false);
    Step(30);
    TScreen_16P1& scene = Scene();
    EXPECT_EQ(scene.m_iCurState, 1);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(TargetKind(Player(2, 3)), 1);
    EXPECT_EQ(TargetKind(Player(1, 3)), -1);
    EXPECT_EQ(scene.m_iGoalBallPos, 2);
    ExpectBallAt("p1_LV2_T2");
    WinLevel();
    EXPECT_EQ(scene.m_iCurState, 2);
}

TEST_F(BallGame, TheSaveElementRoundTripsAndAShotInFlightWinsAtOnce)
{
    Enter();
    Play("click p1_Target_LV1_02\nwait 2 s\nclick p1_Target_oll_vin\n");
    AdvanceGameTime(0.3);
    const std::string path = m_home.String() + "/round.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* inner = Inner();
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_fSkipPassedTime=" + std::to_string(static_cast<int>(Scene().m_fSkipPassedTime)) +
                  " m_iGoalBallPos=6");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "p1_L1 p1_L2 p1_L3 HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kBallGame, false);
    // The enter sequence's own update already finds the ball in the basket.
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(TargetKind(Player(2, 1)), 1);
    EXPECT_EQ(Scene().m_iGoalBallPos, 2);
    EXPECT_EQ(Beeps(), 0);
}

// A pass saved while it flies rests after the load where it would have come
// to rest: with the level's starting player when an opponent on its way
// catches it (as the direct shot of level 1 is caught), at its goal when
// the way is clear; no beep for a pass the save ended.
TEST_F(BallGame, APassSavedInFlightRestsAfterTheLoadWhereItWouldHave)
{
    const struct {
        const char* name;
        const char* click;
        int restsAt;
    } cases[] = {
        {"the direct shot, caught on its way", "p1_Target_oll_vin", 1},
        {"a clear pass to player 2", "p1_Target_LV1_02", 2},
        {"to player 5, caught as it lands", "p1_Target_LV1_05", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Click(c.click);
        Step(1);
        ASSERT_NE(Scene().m_iCurBallPos, Scene().m_iGoalBallPos);
        SaveEditAndLoad();
        ASSERT_FALSE(HasFatalFailure());
        Step(60);
        m_iBeepsBefore = m_app->TestWindows().BeepCount();
        Step(200);
        EXPECT_EQ(Scene().m_iCurState, 0);
        EXPECT_EQ(Scene().m_iGoalBallPos, c.restsAt);
        EXPECT_EQ(Scene().m_iCurBallPos, c.restsAt);
        EXPECT_EQ(Beeps(), 0);
        ExpectBallAt("p1_LV1_T" + std::to_string(c.restsAt));
    }
}

TEST_F(BallGame, UntrustedValuesReadAsAFreshStart)
{
    const struct {
        const char* name;
        int winFirst;           // levels won before the save
        const char* attribute;  // on the inner element; null: m_iCurState
        const char* value;
        int goal;
        int stage;
    } cases[] = {
        {"goal 0", 0, "m_iGoalBallPos", "0", 1, 0},
        {"goal 7", 0, "m_iGoalBallPos", "7", 1, 0},
        {"goal -3 in level 2", 1, "m_iGoalBallPos", "-3", 2, 1},
        {"goal 5 kept", 0, "m_iGoalBallPos", "5", 5, 0},
        {"goal 3 after the levels", 3, "m_iGoalBallPos", "3", 6, 4},
        {"stage 6", 0, nullptr, "6", 1, 0},
        {"stage -1", 0, nullptr, "-1", 1, 0},
        {"stage 5 kept", 3, nullptr, "5", 6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        for (int i = 0; i < c.winFirst; ++i)
            WinLevel();
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            TiXmlElement* target = &inner;
            const char* name = c.attribute;
            if (name == nullptr) {
                target = inner.FirstChildElement("HiddenObjectGame");
                name = "m_iCurState";
            }
            ASSERT_NE(target, nullptr);
            target->SetAttribute(name, c.value);
        });
        TScreen_16P1& scene = Scene();
        EXPECT_EQ(scene.m_iGoalBallPos, c.goal);
        EXPECT_EQ(scene.m_iCurBallPos, c.goal);
        EXPECT_EQ(scene.m_iCurState, c.stage);
        Step(60);
        EXPECT_EQ(Beeps(), 0);
    }
}

TEST_F(BallGame, PlayerNumbersOutOfRangeInNamesDoNothing)
{
    // Names a tampered target list may hold; a player's zone carries them
    // for one click.
    for (const char* as : {"p1_Target_LV1_00", "p1_Target_LV1_06", "p1_Target_LV1_0x", "p1_Target_LV1_0", "p1_Target_LV1_07b"}) {
        SCOPED_TRACE(as);
        Enter();
        hxWidget* widget = Find("p1_Target_LV1_02");
        ASSERT_NE(widget, nullptr);
        widget->SetName(as);
        Scene().TargetClicked(widget);
        widget->SetName("p1_Target_LV1_02");
        EXPECT_EQ(Scene().m_iGoalBallPos, 1);
        Step(120);
        EXPECT_EQ(Beeps(), 0);
        EXPECT_EQ(Scene().m_iCurBallPos, 1);
    }
}

// --- Hint and work -------------------------------------------------------------------------

TEST_F(BallGame, TheHintPointsAtThePropellerAndTheWorkEndsWhenItIsTaken)
{
    Enter();
    EXPECT_TRUE(Work(0));
    for (int i = 0; i < 3; ++i)
        WinLevel();
    ExpectHint(true, "p1_propeller", nullptr);
    std::vector<int> visited;
    EXPECT_TRUE(Scene().HasSomethingToDo(visited, 3));
    EXPECT_EQ(visited, std::vector<int>{1162});
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    Play("click p1_propeller\n");
    EXPECT_FALSE(Work(3));
    std::vector<int> fromHere;
    Scene().CollectReachableScenes(fromHere);
    std::vector<int> fromParent;
    Other(kSolarRoom).CollectReachableScenes(fromParent);
    EXPECT_EQ(fromHere, fromParent);
}

} // namespace
} // namespace SceneTest
