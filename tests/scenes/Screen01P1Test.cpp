// Scene 1's gate-lock puzzle on the whole demo data through the window
// system: the two lock parts in either order, direction steps along the
// tracks, drags, routes to a pressed place with their sounds and timing,
// the door flags, selection and skip while a medallion moves, saves during
// a step (by the pause's Exit and by a quit) and with hostile values, the solve with its trailer and timed
// return, re-entry in the later stages, the skip time across a save, the
// hint and the work query.

#include <tinyxml.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/SoundServices.h"
#include "game/SaveFolder.h"
#include "gameplay/Inventory.h"
#include "gameplay/Trailer.h"
#include "platform/system/GameClock.h"
#include "platform/window/WindowMessages.h"
#include "scenes/Screen_01P1.h"

namespace SceneTest {
namespace Screen01P1Cases {

constexpr TGameState kPlatform = 9;
constexpr TGameState kGateLock = 10;
constexpr const char* kTask = "To open the lock move puzzles on a places with corresponding color.";
constexpr const char* kMove = "SE_s1p1_move";
constexpr const char* kWin = "screen\\screen_01_p1\\01_p1_win.xml";

// The top-left corners of the places (index 0 none).
constexpr std::array<std::array<int, 2>, 9> kPlace{{
    {0, 0}, {224, 177}, {450, 177}, {680, 177}, {454, 277}, {630, 277}, {317, 400}, {455, 400}, {590, 400},
}};
constexpr std::array<int, 6> kTargetPlace{{0, 3, 1, 8, 6, 4}};

constexpr const char* kPartsFitted =
    "given item inventory_lock_mechanism\n"
    "given item inventory_lock_mechanism2\n"
    "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
    "use inventory_lock_mechanism on Target_use_lock_mechanism\n"
    "use inventory_lock_mechanism2 on Target_use_lock_mechanism\n";

std::string Correct(int n)
{
    return "screen\\screen_01_p1\\P" + std::to_string(n) + "_correct.xml";
}

std::string Incorrect(int n)
{
    return "screen\\screen_01_p1\\P" + std::to_string(n) + "_incorrect.xml";
}

class GateLock : public ScreenWalk<TScreen_01P1, kGateLock> {
protected:
    // A new game entered in the puzzle (a running one reset as a new game
    // resets it).
    void Enter()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kGateLock, false);
        m_pSounds->m_Calls.clear();
        ASSERT_EQ(GameApp::GetState(), kGateLock);
    }
    // A new game with both parts fitted: the medallions to play.
    void EnterPuzzle()
    {
        Enter();
        ASSERT_FALSE(HasFatalFailure());
        Play(kPartsFitted);
        ASSERT_EQ(Scene().m_iCurState, 1);
        Step(60);
        m_pSounds->m_Calls.clear();
    }
    t_medallion& Medallion(int n) { return Scene().m_vMedalion[static_cast<size_t>(n)]; }
    // Medallions 1-5 put on the places, `selected` chosen, at rest.
    void Arrange(const std::array<int, 5>& places, int selected)
    {
        for (int n = 1; n <= 5; ++n) {
            Medallion(n).current = Medallion(n).next = places[static_cast<size_t>(n - 1)];
            if (places[static_cast<size_t>(n - 1)] != kTargetPlace[static_cast<size_t>(n)])
                Scene().m_iDoorFlags &= ~(1 << n);
        }
        Scene().m_iMedalionID = selected;
        Scene().RefreshPuzzleWidgets();
        Step(1);
        m_pSounds->m_Calls.clear();
    }
    int Place(int n) { return Medallion(n).current; }
    void PressPlace(int place)
    {
        ClickAt(kPlace[static_cast<size_t>(place)][0] + 50, kPlace[static_cast<size_t>(place)][1] + 50);
    }
    // Pressed on the widget's centre, moved by (dx, dy) in four moves a
    // frame apart, released.
    void Drag(const std::string& widget, int dx, int dy)
    {
        using Button = Platform::TestWindowSystem::Button;
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf(widget, x, y));
        auto& windows = m_app->TestWindows();
        windows.MouseMove(m_app->MainWindow(), ClientOf(x, y));
        windows.MouseButton(m_app->MainWindow(), Button::Left, true, ClientOf(x, y));
        Turns();
        for (int i = 1; i <= 4; ++i) {
            windows.MouseMove(m_app->MainWindow(), ClientOf(x + dx * i / 4, y + dy * i / 4));
            Turns();
            Step(1);
        }
        windows.MouseButton(m_app->MainWindow(), Button::Left, false, ClientOf(x + dx, y + dy));
        Turns();
    }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName);
        return names;
    }
    std::vector<int> LitPlaces()
    {
        std::vector<int> lit;
        for (int p = 1; p <= 8; ++p)
            if (Visible(("Light_0" + std::to_string(p)).c_str()))
                lit.push_back(p);
        return lit;
    }
    TiXmlElement* Inner() { return SavedElement("Screen_01P1_State", "Screen_01P1"); }
    // Saved, the element changed by `edit`, the game reset and loaded from
    // the text, its state entered and faded in.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        SaveEditAndReload("Screen_01P1_State", "Screen_01P1", edit);
        if (HasFatalFailure())
            return;
        Step(50);
    }
    // The skip button charged, then pressed.
    void ChargeSkip()
    {
        m_app->m_HintManager.StartSkipMode("p_01P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    void Skip() { Click("GAMEMENU_R_HINTSKIP_button"); }
};

// --- The lock ---------------------------------------------------------------------------

TEST_F(GateLock, EitherPartFirstAndTheSecondStartsThePuzzleInTheSameClick)
{
    for (bool firstPartFirst : {true, false}) {
        SCOPED_TRACE(firstPartFirst ? "first part first" : "second part first");
        Enter();
        const char* first = firstPartFirst ? "inventory_lock_mechanism" : "inventory_lock_mechanism2";
        const char* second = firstPartFirst ? "inventory_lock_mechanism2" : "inventory_lock_mechanism";
        Play(std::string("given item inventory_lock_mechanism\ngiven item inventory_lock_mechanism2\n"
                         "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                         "click Target_use_lock_mechanism\n") +
             "use " + first + " on Target_use_lock_mechanism\n");
        EXPECT_EQ(Message(), "Seems one of the gate-lock mechanism parts is absent. I think I could open the lock if "
                             "I'll find it.");
        // One part in: the lock waits, P1 selected but not shown so.
        EXPECT_EQ(Scene().m_iCurState, 0);
        EXPECT_EQ(Scene().m_iMedalionID, 1);
        EXPECT_FALSE(m_app->m_Inventory.HasItem(first));
        EXPECT_TRUE(Visible("Target_use_lock_mechanism"));
        EXPECT_FALSE(Visible("P1_glow"));
        EXPECT_FALSE(Visible("P1_indicator"));
        EXPECT_TRUE(LitPlaces().empty());
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_EQ(CountPlayed("SE_s1p1_insert"), 1);
        Play(std::string("use ") + second + " on Target_use_lock_mechanism\n");
        // The second starts it at once.
        EXPECT_EQ(Scene().m_iCurState, 1);
        EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), kTask);
        EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_EQ(m_app->m_HintManager.m_CallBackName, "p_01P1_skip");
        const std::vector<std::string> order{"Target_Back", "left", "right", "up", "down", "P1", "P2", "P3",
                                             "P4", "P5", "Target_P1_info", "Target_P2_info", "Target_P3_info",
                                             "Target_P4_info", "Target_P5_info"};
        EXPECT_EQ(Targets(), order);
        EXPECT_FALSE(Visible("Target_use_lock_mechanism"));
        EXPECT_TRUE(Visible("P1_glow"));
        EXPECT_TRUE(Visible("P1_indicator"));
        EXPECT_FALSE(Visible("P2_glow"));
        EXPECT_FALSE(Visible("P2_indicator"));
        // From place 8 only place 7 is free and joined.
        EXPECT_EQ(LitPlaces(), std::vector<int>{7});
        // Saved with the base: the targets come back in their order.
        SaveEditAndLoad();
        ASSERT_EQ(GameApp::GetState(), kGateLock);
        EXPECT_EQ(Scene().m_iCurState, 1);
        EXPECT_EQ(Targets(), order);
        EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), kTask);
        EXPECT_EQ(LitPlaces(), std::vector<int>{7});
    }
}

TEST_F(GateLock, InfoSpotsSpeakAndTheWayBackWorksWithAnItemHeld)
{
    EnterPuzzle();
    const struct {
        const char* widget;
        const char* message;
    } spots[] = {
        {"Target_P1_info", "An estate where Marisol lives, eccentric rich woman. Her face looks very similar to the "
                           "thief who had stolen a chronometer from Morvane!"},
        {"Target_P3_info", "This town is famous for its clock-shop. Maybe someone there will help me to know about "
                           "the chronometer? "},
        {"Target_P5_info", "Massive gate shut the way to town! I have to go there to find my husband and help "
                           "Morvane to catch a dangerous thief."},
    };
    for (const auto& spot : spots) {
        Click(spot.widget);
        EXPECT_EQ(Message(), spot.message) << spot.widget;
        Step(20);
    }
    // A part held on the way back: it goes along.
    Enter();
    Play("given item inventory_lock_mechanism\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
         "click inventory_lock_mechanism\n");
    EXPECT_EQ(Carried(), "inventory_lock_mechanism");
    Play("click Target_Back\nwait state 9\n");
}

// --- Direction steps ------------------------------------------------------------------------

TEST_F(GateLock, ADirectionStepTakesTheFirstFreeTrackOfItsKind)
{
    const struct {
        const char* name;
        std::array<int, 5> places;  // medallions 1-5; P1 is selected
        const char* button;
        int to;  // P1's place after the step
    } cases[] = {
        {"left from 2 walks (1, 2) back", {2, 3, 4, 5, 6}, "left", 1},
        {"left from 2 into an occupied 1", {2, 1, 4, 5, 6}, "left", 2},
        {"down from 3 walks (3, 5)", {3, 1, 4, 6, 7}, "down", 5},
        {"up from 4 walks (2, 4) back", {4, 1, 3, 6, 7}, "up", 2},
        {"up from 4 with 2 taken", {4, 2, 3, 6, 7}, "up", 4},
        {"down from 4 walks (4, 7)", {4, 1, 2, 3, 6}, "down", 7},
        {"left from 4: no track ends there", {4, 1, 2, 3, 6}, "left", 4},
        {"right from 3: no track starts there", {3, 1, 4, 6, 7}, "right", 3},
        {"up from 1: no vertical track", {1, 3, 4, 6, 7}, "up", 1},
        {"right from 7 walks (7, 8)", {7, 1, 3, 4, 6}, "right", 8},
    };
    EnterPuzzle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.places, 1);
        Click(c.button);
        const bool moves = c.to != c.places[0];
        EXPECT_EQ(CountPlayed(kMove), moves ? 1 : 0);
        EXPECT_EQ(Scene().m_fStepStartTime != 0.0f, moves);
        AdvanceGameTime(0.35);
        EXPECT_EQ(Place(1), c.to);
        EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
        EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Left"), static_cast<float>(kPlace[static_cast<size_t>(c.to)][0]));
    }
}

TEST_F(GateLock, AStepTakesAThirdOfASecondAndIgnoresDirectionsMeanwhile)
{
    EnterPuzzle();
    Arrange({2, 3, 4, 5, 6}, 1);
    EXPECT_EQ(LitPlaces(), std::vector<int>{1});
    Click("left");
    // Half way after a sixth of a second, glow and medallion alike.
    AdvanceGameTime(1.0 / 6.0);
    const float half = (224.0f + 450.0f) / 2.0f;
    EXPECT_NEAR(Find("P1")->GetFloat("Left"), half, 4.0f);
    EXPECT_NEAR(Find("P1_glow")->GetFloat("Left"), half, 4.0f);
    EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Top"), 177.0f);
    // A direction meanwhile is dropped, no refresh: the lights stay off.
    EXPECT_TRUE(LitPlaces().empty());
    Click("right");
    EXPECT_EQ(CountPlayed(kMove), 1);
    EXPECT_EQ(Place(1), 2);
    AdvanceGameTime(0.1);
    EXPECT_EQ(Place(1), 2);
    AdvanceGameTime(0.1);
    EXPECT_EQ(Place(1), 1);
    EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Left"), 224.0f);
    EXPECT_FLOAT_EQ(Find("P1_glow")->GetFloat("Left"), 224.0f);
    EXPECT_EQ(LitPlaces(), std::vector<int>{2});
}

TEST_F(GateLock, ADragOfMoreThanFiftyPixelsStepsByItsLargerAxis)
{
    const struct {
        const char* name;
        int dx;
        int dy;
        int to;
    } cases[] = {
        {"right", 60, 10, 5},
        {"up", 10, -60, 2},
        {"down", -20, 55, 7},
        {"left: no track ends at 4", -60, 0, 4},
        {"42 pixels: nothing", 30, 30, 4},
    };
    EnterPuzzle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // P1 on 4 with 2, 5 and 7 free around it.
        Arrange({4, 1, 3, 6, 8}, 1);
        Drag("P1", c.dx, c.dy);
        EXPECT_FALSE(Scene().m_bMouseCaptured);
        AdvanceGameTime(0.4);
        EXPECT_EQ(Place(1), c.to);
        EXPECT_EQ(CountPlayed(kMove), c.to != 4 ? 1 : 0);
    }
    // Pressing another medallion selects it and arms its drag; the release
    // disarms it.
    Drag("P2", 0, 0);
    EXPECT_EQ(Scene().m_iMedalionID, 2);
    EXPECT_FALSE(Scene().m_bMouseCaptured);
    EXPECT_TRUE(Visible("P2_glow"));
    EXPECT_FALSE(Visible("P1_glow"));
}

// --- Routes -------------------------------------------------------------------------------

TEST_F(GateLock, ReachablePlacesAndRoutesFollowTheTrackOrder)
{
    const struct {
        const char* name;
        std::array<int, 5> places;
        int from;  // the place of the medallion routed (one of the five)
        std::vector<int> reachable;
        int to;
        std::vector<int> route;  // empty: none
    } cases[] = {
        {"the start", {8, 4, 1, 3, 6}, 8, {7}, 7, {7}},
        {"along a corridor", {1, 5, 6, 8, 3}, 1, {2, 4, 7}, 7, {2, 4, 7}},
        {"around the loop, (4, 5) before (2, 4)", {4, 1, 6, 7, 8}, 4, {5, 2, 3}, 3, {5, 3}},
        {"around the loop, (2, 3) before (3, 5)", {3, 1, 6, 7, 8}, 3, {2, 5, 4}, 4, {2, 4}},
        {"walled in", {1, 2, 3, 4, 5}, 1, {}, 6, {}},
        {"a dead end past a free place", {7, 1, 2, 3, 5}, 7, {6, 8, 4}, 8, {8}},
    };
    EnterPuzzle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.places, 1);
        EXPECT_EQ(Scene().CollectReachablePlaces(c.from), c.reachable);
        std::vector<int> route;
        EXPECT_EQ(Scene().FindPath(c.from, c.to, route), !c.route.empty());
        EXPECT_EQ(route, c.route);
    }
}

TEST_F(GateLock, APressOnAReachablePlaceWalksTheRouteASoundAPlace)
{
    EnterPuzzle();
    // P1 on 1; 2, 4 and 7 free: the route 2, 4, 7.
    Arrange({1, 5, 6, 8, 3}, 1);
    PressPlace(7);
    EXPECT_EQ(CountPlayed(kMove), 1);
    EXPECT_EQ(Medallion(1).next, 2);
    AdvanceGameTime(0.34);
    EXPECT_EQ(Place(1), 2);
    EXPECT_EQ(CountPlayed(kMove), 2);
    AdvanceGameTime(0.34);
    EXPECT_EQ(Place(1), 4);
    EXPECT_EQ(CountPlayed(kMove), 3);
    AdvanceGameTime(0.34);
    EXPECT_EQ(Place(1), 7);
    EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
    EXPECT_EQ(CountPlayed(kMove), 3);
    // Passing over its target: "correct" on arrival, "incorrect" on
    // leaving, the door flag untouched. P5 on 2, its target 4 on the way.
    Arrange({1, 5, 6, 8, 2}, 5);
    Scene().m_iMedalionID = 5;
    PressPlace(7);
    AdvanceGameTime(0.34);
    EXPECT_EQ(Place(5), 4);
    EXPECT_TRUE(Playing(Correct(5)));
    EXPECT_FALSE(Playing(Incorrect(5)));
    AdvanceGameTime(0.34);
    EXPECT_EQ(Place(5), 7);
    EXPECT_TRUE(Playing(Incorrect(5)));
    EXPECT_EQ(Scene().m_iDoorFlags & (1 << 5), 0);
}

TEST_F(GateLock, APressDuringAStepRoutesFromThePlaceLeft)
{
    EnterPuzzle();
    Arrange({1, 5, 6, 8, 3}, 1);
    PressPlace(7);
    AdvanceGameTime(0.1);
    // Still leaving 1: the new route starts there.
    PressPlace(4);
    EXPECT_EQ(CountPlayed(kMove), 2);
    EXPECT_EQ(Medallion(1).next, 2);
    EXPECT_EQ(Medallion(1).route, std::vector<int>{4});
    AdvanceGameTime(0.7);
    EXPECT_EQ(Place(1), 4);
    EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
}

TEST_F(GateLock, PressesOffTheReachablePlacesDoNothing)
{
    const struct {
        const char* name;
        int x;
        int y;
    } cases[] = {
        {"its own place", 274, 227},
        {"an occupied place", 730, 227},
        {"a place walled off", 367, 450},
        {"between places", 600, 240},
        {"just outside a free place's circle", 504 + 36, 327 + 36},
    };
    EnterPuzzle();
    // P1 on 1: 2 and 4 free and reachable, 6 free but cut off behind 7,
    // which P5 holds. (A press on a medallion selects it.)
    Arrange({1, 3, 5, 8, 7}, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickAt(c.x, c.y);
        EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
        EXPECT_EQ(CountPlayed(kMove), 0);
        EXPECT_EQ(Place(1), 1);
    }
    // Before the puzzle runs a press on a place does nothing either.
    Enter();
    Step(60);
    PressPlace(7);
    EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
    EXPECT_EQ(Place(1), 8);
}

// --- While a medallion moves -------------------------------------------------------------------

TEST_F(GateLock, AnotherMedallionIsNotSelectedWhileOneMoves)
{
    EnterPuzzle();
    Arrange({1, 5, 6, 8, 3}, 1);
    PressPlace(7);
    AdvanceGameTime(0.1);
    Click("P2");
    EXPECT_EQ(Scene().m_iMedalionID, 1);
    EXPECT_FALSE(Scene().m_bMouseCaptured);
    AdvanceGameTime(1.0);
    // The whole route walked by P1; P2 where it was.
    EXPECT_EQ(Place(1), 7);
    EXPECT_EQ(Place(2), 5);
    EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Left"), 455.0f);
    // At rest the selection works again.
    Click("P2");
    EXPECT_EQ(Scene().m_iMedalionID, 2);
}

TEST_F(GateLock, ASkipEndsARunningStepAndLeavesTheDoorFlags)
{
    const struct {
        const char* name;
        std::array<int, 5> places;
        bool stepping;
        int doorFlags;
    } cases[] = {
        {"at rest, none home", {1, 5, 6, 8, 3}, false, 0},
        {"at rest, P2 and P4 home", {2, 1, 5, 6, 3}, false, (1 << 2) | (1 << 4)},
        {"during a step", {1, 5, 6, 8, 3}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterPuzzle();
        Arrange(c.places, 1);
        // Home ones have had their "correct" played out.
        AdvanceGameTime(0.6);
        ASSERT_EQ(Scene().m_iDoorFlags, c.doorFlags);
        ChargeSkip();
        if (c.stepping) {
            PressPlace(7);
            Step(5);
        }
        Skip();
        EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
        EXPECT_EQ(Scene().m_iMedalionID, 0);
        EXPECT_EQ(Scene().m_iCurState, 2);
        EXPECT_FALSE(Scene().m_bAchievementSkipIsNotUsed);
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(Place(n), kTargetPlace[static_cast<size_t>(n)]) << n;
            EXPECT_TRUE(Medallion(n).route.empty()) << n;
            EXPECT_FLOAT_EQ(Find(("P" + std::to_string(n)).c_str())->GetFloat("Left"),
                            static_cast<float>(kPlace[static_cast<size_t>(kTargetPlace[static_cast<size_t>(n)])][0]));
        }
        // The flags were left as they were: the next frame replays
        // "correct" where a flag was clear, the others stay at their end.
        Step(1);
        EXPECT_EQ(Scene().m_iDoorFlags, 0x3E);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(Playing(Correct(n)), (c.doorFlags & (1 << n)) == 0) << n;
        EXPECT_TRUE(Playing(kWin));
        // The step never runs on: the medallions stay put.
        AdvanceGameTime(0.5);
        EXPECT_EQ(Place(1), 3);
    }
}

// --- Saves ------------------------------------------------------------------------------------

TEST_F(GateLock, ASaveDuringARouteKeepsTheMoveLandedAndNoDrag)
{
    EnterPuzzle();
    // P1 on its way from 1 over 2 and 3 to 5; 3 free to the right of 2.
    Arrange({1, 4, 6, 8, 7}, 1);
    PressPlace(5);
    AdvanceGameTime(0.5);
    ASSERT_EQ(Place(1), 2);
    ASSERT_EQ(Medallion(1).next, 3);
    // A drag armed when saved: its press position is not saved, and the
    // pointer rests far right of 0, 0.
    Scene().m_bMouseCaptured = true;
    m_pSounds->m_Calls.clear();
    SaveEditAndLoad([](TiXmlElement& inner) {
        int place = 0;
        EXPECT_EQ(inner.QueryIntAttribute("m_vMedalion1", &place), TIXML_SUCCESS);
        EXPECT_EQ(place, 5);
        EXPECT_STREQ(inner.Attribute("m_bMouseCaptured"), "1");
    });
    ASSERT_EQ(GameApp::GetState(), kGateLock);
    EXPECT_EQ(Place(1), 5);
    EXPECT_EQ(Medallion(1).next, 5);
    EXPECT_FALSE(Scene().m_bMouseCaptured);
    EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
    EXPECT_EQ(CountPlayed(kMove), 0);
    EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Left"), 630.0f);
    EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Top"), 277.0f);
    EXPECT_EQ(LitPlaces(), (std::vector<int>{1, 2, 3}));
}

// The ways a save is written while a medallion moves, each in the frame
// after the press that began the move, then Play: the pause's Exit, Alt+F4
// and the window's close (what an end signal sends).
enum class TWay { Exit, AltF4, Close };

struct TWayRow {
    const char* name;
    TWay way;
};

void PrintTo(const TWayRow& row, std::ostream* out)
{
    *out << row.name;
}

class GateLockSavedMidMove : public GateLock, public ::testing::WithParamInterface<TWayRow> {
protected:
    // The way taken, and Play from the main menu (a fresh run after a
    // quit), until the puzzle has faded in.
    void SaveByTheWayAndPlay()
    {
        if (GetParam().way == TWay::Exit) {
            int x = 0;
            int y = 0;
            // The menu's button; during the end the solving move begins it
            // holds the mouse, and the pause comes as the window goes behind.
            if (CentreOf("GAMEMENU_menu_button", x, y)) {
                ClickAt(x, y);
            } else {
                m_app->TestWindows().Activate(m_app->MainWindow(), false);
                Turns();
                m_app->TestWindows().Activate(m_app->MainWindow(), true);
                Turns();
            }
            for (int frame = 0; frame < 300 && !CentreOf("FASTMENU_exit", x, y); ++frame)
                Step(1);
            ASSERT_TRUE(CentreOf("FASTMENU_exit", x, y));
            ClickAt(x, y);
            for (int frame = 0; frame < 600 && GameApp::GetState() != STATE_MAIN_MENU; ++frame)
                Step(1);
            ASSERT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
            for (int frame = 0; frame < 600 && !CentreOf("BUTTON_Play", x, y); ++frame)
                Step(1);
            Step(300);
            ASSERT_TRUE(CentreOf("BUTTON_Play", x, y));
            ClickAt(x, y);
        } else {
            if (GetParam().way == TWay::AltF4) {
                for (const auto& [key, down] : {std::pair{Platform::VK_MENU, true}, {Platform::VK_F4, true},
                                                {Platform::VK_F4, false}, {Platform::VK_MENU, false}})
                    m_app->TestWindows().Key(m_app->MainWindow(), key, down);
            } else {
                m_app->TestWindows().UserClose(m_app->MainWindow());
            }
            Turns();
            ASSERT_TRUE(m_app->m_bShutdown);
            std::map<std::string, std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(Game::GetSaveFolder()))
                if (entry.is_regular_file()) {
                    std::ifstream in(entry.path(), std::ios::binary);
                    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
                }
            Restart();
            for (const auto& [file, bytes] : files)
                std::ofstream(std::filesystem::path(Game::GetSaveFolder()) / file, std::ios::binary) << bytes;
            ASSERT_TRUE(Run("enter 4\nwait 3 s\nclick BUTTON_Play\n"));
        }
        for (int frame = 0; frame < 1000 && GameApp::GetState() != kGateLock; ++frame)
            Step(1);
        ASSERT_EQ(GameApp::GetState(), kGateLock);
        StepUntilFadedIn();
    }
    ::testing::AssertionResult Run(const std::string& script)
    {
        m_Scripts["run"] = script;
        return PlayIsolated("run");
    }
};

TEST_P(GateLockSavedMidMove, ARouteUnderWayStandsLandedAfterPlay)
{
    EnterPuzzle();
    // P1 from 1 over 2 and 3 to 5, which is not its target.
    Arrange({1, 4, 6, 8, 7}, 1);
    PressPlace(5);
    Step(1);
    ASSERT_EQ(Place(1), 1);
    ASSERT_NE(Scene().m_fStepStartTime, 0.0f);
    SaveByTheWayAndPlay();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Place(1), 5);
    EXPECT_EQ(Scene().m_fStepStartTime, 0.0f);
    EXPECT_EQ(Scene().m_iMedalionID, 1);
    EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Left"), 630.0f);
    EXPECT_FLOAT_EQ(Find("P1")->GetFloat("Top"), 277.0f);
    // The next move goes on from there: 5 to 3 upwards.
    Click("up");
    AdvanceGameTime(0.5);
    EXPECT_EQ(Place(1), 3);
    // Home on 3: its light shows and its door flag is set.
    EXPECT_TRUE(Visible("P1_l"));
    EXPECT_NE(Scene().m_iDoorFlags & (1 << 1), 0);
}

TEST_P(GateLockSavedMidMove, TheSolvingStepUnderWaySolvesAfterPlayAndItsEndRuns)
{
    EnterPuzzle();
    // All home but P5, one step right of its target 4.
    Arrange({3, 1, 8, 6, 5}, 5);
    Click("left");
    Step(1);
    ASSERT_EQ(Scene().m_iCurState, 1);
    SaveByTheWayAndPlay();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Place(5), 4);
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    ASSERT_TRUE(Run("enter 10\nskip-trailer\nwait Screen_01P1.m_iCurState == 3\nwait state 9\n"));
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(Scene().m_vMedalion[static_cast<size_t>(n)].current, kTargetPlace[static_cast<size_t>(n)]);
}

const TWayRow kWays[] = {
    {"ThePausesExit", TWay::Exit},
    {"AltF4", TWay::AltF4},
    {"TheWindowsClose", TWay::Close},
};

INSTANTIATE_TEST_SUITE_P(Ways, GateLockSavedMidMove, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<TWayRow>& info) { return std::string(info.param.name); });

TEST_F(GateLock, TheSaveElementHoldsItsAttributesInOrder)
{
    EnterPuzzle();
    Arrange({2, 5, 6, 8, 3}, 3);
    Scene().m_iDoorFlags = 1 << 3;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* inner = Inner();
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_fSkipPassedTime=0 m_bLockMechanism1Used=1 m_bLockMechanism2Used=1 m_bMouseCaptured=0 "
              "m_iMedalionID=3 m_vMedalion0=0 m_vMedalion1=2 m_vMedalion2=5 m_vMedalion3=6 m_vMedalion4=8 "
              "m_vMedalion5=3 m_iDoorFlags=8 m_bOnceVisited=1");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "p1_use_lock_mechanism p1_use_lock_mechanism2 x01_p1_win HiddenObjectGame ");
}

TEST_F(GateLock, HostileSavedValuesAreReadSafely)
{
    // P3 and P4 rest on their places.
    constexpr int kHome = (1 << 3) | (1 << 4);
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        int selected;
        std::array<int, 5> places;
        int doorFlags;
    } cases[] = {
        {"as saved", {}, 3, {2, 5, 8, 6, 3}, kHome},
        {"a selection past the records", {{"m_iMedalionID", "9"}}, 1, {2, 5, 8, 6, 3}, kHome},
        {"a negative selection", {{"m_iMedalionID", "-2"}}, 1, {2, 5, 8, 6, 3}, kHome},
        {"no selection", {{"m_iMedalionID", "0"}}, 0, {2, 5, 8, 6, 3}, kHome},
        {"a place past the board", {{"m_vMedalion4", "9"}}, 3, {8, 4, 1, 3, 6}, 0},
        {"place 0", {{"m_vMedalion2", "0"}}, 3, {8, 4, 1, 3, 6}, 0},
        {"two on one place", {{"m_vMedalion5", "2"}}, 3, {8, 4, 1, 3, 6}, 0},
        {"a huge place", {{"m_vMedalion1", "2147483647"}}, 3, {8, 4, 1, 3, 6}, 0},
        {"the placeholder moved", {{"m_vMedalion0", "7"}}, 3, {2, 5, 8, 6, 3}, kHome},
        {"door flags out of range", {{"m_iDoorFlags", "-1"}}, 3, {2, 5, 8, 6, 3}, kHome},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterPuzzle();
        Arrange({2, 5, 8, 6, 3}, 3);
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            for (const auto& [name, value] : c.attributes)
                inner.SetAttribute(name, value);
        });
        ASSERT_EQ(GameApp::GetState(), kGateLock);
        EXPECT_EQ(Scene().m_iMedalionID, c.selected);
        EXPECT_EQ(Place(0), 0);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(Place(n), c.places[static_cast<size_t>(n - 1)]) << n;
        // Rule 6 has had its frames: the flags follow the places.
        EXPECT_EQ(Scene().m_iDoorFlags, c.doorFlags);
        // The puzzle goes on: a step by the arrows.
        Click("P5");
        Click("down");
        AdvanceGameTime(0.4);
    }
}

TEST_F(GateLock, OnlyTheFiveMedallionsSelectFromASavedTargetList)
{
    EnterPuzzle();
    Arrange({2, 5, 6, 8, 3}, 3);
    SaveEditAndLoad([](TiXmlElement& inner) {
        TiXmlElement* game = inner.FirstChildElement("HiddenObjectGame");
        ASSERT_NE(game, nullptr);
        auto* target = new TiXmlElement("TargetObject");
        target->SetAttribute("Widget", "P5_indicator");
        target->SetAttribute("Cursor", 15);
        game->LinkEndChild(target);
    });
    ASSERT_TRUE(Scene().IsTarget("P5_indicator"));
    // The mark made clickable and shown: a click on it selects nothing.
    Find("P5_indicator")->SetProperty("IgnoreMouseClicks", "0", 0);
    Find("P5_indicator")->SetProperty("Visible", "1", 0);
    Click("P5_indicator");
    EXPECT_EQ(Scene().m_iMedalionID, 3);
    EXPECT_FALSE(Scene().m_bMouseCaptured);
}

// --- Solve, trailer, return --------------------------------------------------------------------

TEST_F(GateLock, TheLastMedallionHomeSolvesAndTheTrailerLeadsBack)
{
    EnterPuzzle();
    // All home but P5, one step right of its target 4.
    Arrange({3, 1, 8, 6, 5}, 5);
    Click("left");
    AdvanceGameTime(0.2);
    EXPECT_EQ(Scene().m_iCurState, 1);
    AdvanceGameTime(0.2);
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(Scene().m_iMedalionID, 0);
    EXPECT_TRUE(Playing(kWin));
    EXPECT_EQ(Music(), 20);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    for (const char* gone : {"left", "P1", "P5", "Target_P3_info"})
        EXPECT_FALSE(Scene().IsTarget(gone)) << gone;
    EXPECT_TRUE(Scene().IsTarget("Target_Back"));
    // The end trailer, its sound at its close, then the return by itself.
    Play("skip-trailer\nwait Screen_01P1.m_iCurState == 3\n");
    EXPECT_EQ(CountPlayed("SE_s1p1_end"), 1);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    Play("wait state 9\n");
    EXPECT_EQ(GameApp::GetState(), kPlatform);
}

TEST_F(GateLock, LeftDuringTheTrailerItsEndRunsAndStage3Stays)
{
    EnterPuzzle();
    Arrange({3, 1, 8, 6, 5}, 5);
    Click("left");
    AdvanceGameTime(0.5);
    ASSERT_EQ(Scene().m_iCurState, 2);
    // Left while the trailer plays (its picture covers the way back, the
    // map changes the scene so): its end runs on the way out. The platform
    // past its intro keeps the bar.
    ASSERT_TRUE(SetSceneMember("Screen_01.m_bIntro2Played", true));
    m_app->SetState(kPlatform, false);
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_FALSE(Scene().Trailer(0)->IsRunning());
    EXPECT_EQ(Scene().m_fLeaveTime, 0.0f);
    AdvanceGameTime(2.0);
    EXPECT_EQ(GameApp::GetState(), kPlatform);
    // Stage 3 entered again, through a save: no timed return.
    const std::string path = m_home.String() + "/stage3.xml";
    m_app->SetState(kGateLock, false);
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    ASSERT_EQ(GameApp::GetState(), kGateLock);
    EXPECT_EQ(Scene().m_iCurState, 3);
    AdvanceGameTime(5.0);
    EXPECT_EQ(GameApp::GetState(), kGateLock);
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    // All five rest on their places.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(Place(n), kTargetPlace[static_cast<size_t>(n)]);
}

// The way back pressed while the last medallion moves is held: the move
// lands and solves the lock, its trailer plays and the return leads to the
// platform. The platform shows the bar and its menu, which answers; the
// lock is solved and done for good, its work gone.
TEST_F(GateLock, TheWayBackDuringTheLastStepWaitsForTheSolveAndItsReturn)
{
    // The platform as the story leaves it before the lock.
    NewGame();
    ASSERT_TRUE(PlayIsolated("platform-arrival"));
    const std::string arrived = m_home.String() + "/arrived.xml";
    ASSERT_TRUE(m_app->Save(arrived.c_str()));
    for (const int frames : {0, 15, 30}) {
        SCOPED_TRACE(frames);
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(arrived.c_str()));
        m_app->SetState(kGateLock, false);
        Play(kPartsFitted);
        ASSERT_EQ(Scene().m_iCurState, 1);
        Step(60);
        Arrange({3, 1, 8, 6, 5}, 5);
        Click("left");
        Step(frames);
        ASSERT_NE(Scene().m_fStepStartTime, 0.0f);
        ClickBeneath("Target_Back");
        Step(1);
        EXPECT_FALSE(FadeOutStart().has_value());
        Play("wait Screen_01P1.m_fStepStartTime == 0\nskip-trailer\n");
        for (int i = 0; i < 500 && GameApp::GetState() != kPlatform; ++i)
            Step(1);
        ASSERT_EQ(GameApp::GetState(), kPlatform);
        Step(100);
        EXPECT_EQ(Scene().m_iCurState, 3);
        EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
        EXPECT_FALSE(Scene().Trailer(0)->IsRunning());
        std::vector<int> walk;
        EXPECT_FALSE(Scene().HasSomethingToDo(walk, 0));
        EXPECT_EQ(GameApp::GetState(), kPlatform);
        Click("GAMEMENU_menu_button");
        Step(60);
        Click("FASTMENU_resume");
        Step(60);
        // Saved so: a reload finds the lock solved.
        ASSERT_NE(SavedElement("Screen_01P1_State", "Screen_01P1"), nullptr);
        int stage = 0;
        ASSERT_EQ(SavedElement("Screen_01P1_State", "Screen_01P1")
                      ->FirstChildElement("HiddenObjectGame")
                      ->QueryIntAttribute("m_iCurState", &stage),
                  TIXML_SUCCESS);
        EXPECT_EQ(stage, 3);
    }
}

TEST_F(GateLock, TheSkipTimeSurvivesTheWayBackAndASaveAsWholeSeconds)
{
    EnterPuzzle();
    AdvanceGameTime(12.0);
    Click("Target_Back");
    const float left = Scene().m_fSkipPassedTime;
    ASSERT_GT(left, 12.0f);
    ASSERT_NE(left, std::trunc(left));
    Step(100);
    ASSERT_EQ(GameApp::GetState(), kPlatform);
    const std::string path = m_home.String() + "/skip.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kGateLock, false);
    EXPECT_FLOAT_EQ(Scene().m_fSkipPassedTime, std::trunc(left));
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), std::trunc(left), 0.05);
}

// --- Hint and work --------------------------------------------------------------------------

TEST_F(GateLock, TheHintPointsAtTheLockWhileAPartWaitsAndTheWorkFollowsTheStage)
{
    Enter();
    Step(60);
    TScreen_01P1& scene = Scene();
    const auto hint = [&scene] { return static_cast<THintMakerInterface&>(scene).MakeHint(); };
    const auto work = [&scene] {
        std::vector<int> visited;
        return scene.HasSomethingToDo(visited, 0);
    };
    // Nothing held and nothing fitted: no work here, the fallback's answer.
    EXPECT_FALSE(work());
    EXPECT_FALSE(hint());
    m_app->m_Inventory.AddItem("Lock Mechanism 2", "inventory_lock_mechanism2", 0, false, false);
    EXPECT_TRUE(work());
    m_app->m_HintManager.m_HintTarget[0] = -1.0f;
    EXPECT_TRUE(hint());
    hxWidget* lock = Find("Target_use_lock_mechanism");
    ASSERT_NE(lock, nullptr);
    EXPECT_GE(m_app->m_HintManager.m_HintTarget[0], lock->GetFloat("Left"));
    EXPECT_LE(m_app->m_HintManager.m_HintTarget[0], lock->GetFloat("Left") + lock->GetFloat("Width"));
    // Already visited: no.
    std::vector<int> visited{1011};
    EXPECT_FALSE(scene.HasSomethingToDo(visited, 3));
    // The puzzle running or its trailer: work; done: none.
    for (const auto& [stage, expected] : std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, false}}) {
        m_app->m_Inventory.RemoveItem("inventory_lock_mechanism2");
        scene.m_iCurState = stage;
        EXPECT_EQ(work(), expected) << stage;
    }
}

} // namespace
} // namespace SceneTest
