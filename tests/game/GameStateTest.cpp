// The game-state machine on the fake clock: the logo sequence by animation
// ends and by clicks, missing animations, the queue of state changes, the
// saves around a change, scene ids, map scenes and the scene roster.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "GameTestSupport.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxWidget.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "game/SceneMembers.h"
#include "platform/window/MessageBox.h"
#include "support/SceneStubs.h"

namespace GameStateCases {

using GameTest::DataSet;
using States = std::vector<int>;

// Drives the game's state machine through a running app on the fake clock and checks which states
// are entered, when the profile is saved and which scene objects exist. Tests based on the fixture
// lay data with StartWith, then turn the loop with Run or RunUntilState, or jump with GoTo. Most
// evidence is read back from the captured trace: states entered, profile saves, and stubs built
// and freed. The trace grows for the whole test, so a test compares counts before and after a step
// or clears it first. The state tables are checked without an app.
class GameStates : public GameTest::GameFixture {
protected:
    // The data has to be on disk before StartApp, whose first step is the start-up over the
    // program folder. Frames are not drawn, which keeps the long runs cheap.
    void StartWith(const DataSet& set, std::initializer_list<const char*> arguments = {})
    {
        GameTest::WriteGameData(m_program, set);
        StartApp(arguments);
    }
    // Straight into a state, as the loader or a scene would.
    void GoTo(TGameState state)
    {
        // No loop turn lies between the call and the check: a change asked for while no other is
        // under way is done when SetState returns. A failed assertion leaves only GoTo, not the
        // calling test.
        m_app->SetState(state, false);
        ASSERT_EQ(m_app->m_iState, state);
    }
    // Counts from the start of the trace, so callers take a value first and compare against it.
    int Saves() const { return CountInTrace("TMenu: profile save"); }
};

TEST_F(GameStates, LogosFollowTheirAnimations)
{
    StartWith({});
    Run(20);
    EXPECT_EQ(m_app->m_iState, STATE_INIT);
    // The publisher's animation is one second long.
    Run(700);
    // The animation has 30 frames at 30 a second. After 20 + 700 ms of fake time it is still
    // running, so the state must not have moved on.
    EXPECT_EQ(m_app->m_iState, STATE_INIT);
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    EXPECT_EQ(StatesEntered(), (States{1, 2, 3, 4}));
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->GetMenu());
    EXPECT_NE(g_pLayoutManager->FindWidget("MenuExit"), nullptr);
    // The test's layout gives MenuExit no Layer, so the 12 has to come from the program and not
    // from the data.
    EXPECT_EQ(g_pLayoutManager->FindWidget("MenuExit")->GetInt("Layer"), 12);
}

TEST_F(GameStates, ClicksSkipTheLogos)
{
    StartWith({});
    Run(20);
    ASSERT_EQ(m_app->m_iState, STATE_INIT);
    // Click only queues the mouse messages. The Run after each click gives the loop turns to
    // handle them, and without it the state would still be the old one.
    m_app->Click(500, 300);
    Run(20);
    EXPECT_EQ(m_app->m_iState, STATE_OAKMERE_LOGO);
    m_app->Click(500, 300);
    Run(20);
    EXPECT_EQ(m_app->m_iState, STATE_LANTERNFOLD_LOGO);
    m_app->Click(500, 300);
    Run(20);
    EXPECT_EQ(m_app->m_iState, STATE_LF_TO_MM);
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    // The stopped animations never finish: each change happened once.
    Run(3000);
    // The longest logo has 60 frames, two seconds, so 3000 ms would bring out a late end that
    // changed the state again. The clicked path also passes through 5, which the path by animation
    // ends does not.
    EXPECT_EQ(StatesEntered(), (States{1, 2, 3, 5, 4}));
}

TEST_F(GameStates, MissingLogoAnimationsMoveOnAtOnce)
{
    struct Case {
        const char* name;
        DataSet set;
        States states;
    };
    const Case cases[] = {
        // State 1 never becomes current.
        {"publisher", {.publisherAnimation = false}, {2, 3, 4}},
        // Without the queue, state 2 would overwrite the 3 its entry asked for.
        {"oakmere", {.oakmereAnimation = false}, {1, 2, 3, 4}},
        {"all three", {.publisherAnimation = false, .oakmereAnimation = false, .lanternfoldAnimation = false},
         {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass needs its own trace, as the states are compared as a full list. On the first
        // pass StopApp finds no app and returns at once.
        m_trace.Clear();
        StopApp();
        Glim::GroupFileStore::Shutdown();
        m_program.Write("unused", "");
        // WriteGameData writes the animations a case asks for but removes none. Without this the
        // second case would still find the oakmere animation laid by the first, and the logo would
        // play.
        for (const char* file : {"Logo/Publisher/animation.xml", "Logo/oakmere/animation.xml",
                                 "Logo/lanternfold/animation.xml"})
            std::filesystem::remove(m_program.Path() / file);
        StartWith(c.set);
        ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
        EXPECT_EQ(StatesEntered(), c.states);
    }
}

TEST_F(GameStates, StateZeroChangesNothing)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    TGameScreen* menu = m_app->GetCurrentScreen();
    // The number of entries is kept besides the state and screen, because leaving the menu and
    // entering it again would restore both and show only as one more entry.
    const size_t states = StatesEntered().size();
    m_app->SetState(STATE_NONE, false);
    EXPECT_EQ(m_app->m_iState, STATE_MAIN_MENU);
    EXPECT_EQ(m_app->GetCurrentScreen(), menu);
    EXPECT_EQ(StatesEntered().size(), states);
}

TEST_F(GameStates, SceneEntryAndReentry)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    // Start-up and the menu may have saved already, so the checks below are relative to this
    // count.
    const int before = Saves();
    GoTo(STATE_SCREEN_01);
    // Leaving the menu saves nothing; the new scene's state is saved once.
    EXPECT_EQ(Saves(), before + 1);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->GetSceneOfState(STATE_SCREEN_01));
    EXPECT_EQ(m_app->GetCurrentScreen()->GetScreenId(), STATE_SCREEN_01);
    EXPECT_NE(g_pLayoutManager->GetLayoutSet(TSceneStub::kLayout), nullptr);

    // The same state: left and entered again, without saves.
    m_app->SetState(STATE_SCREEN_01, false);
    EXPECT_EQ(Saves(), before + 1);
    EXPECT_EQ(StatesEntered().back(), STATE_SCREEN_01);

    // Loading into another scene saves only before the change.
    m_app->SetState(STATE_SCREEN_02, true);
    // The second argument marks a load. The total is one save from entering the first scene and
    // one from leaving it now; the re-entry between them added none.
    EXPECT_EQ(Saves(), before + 2);
}

TEST_F(GameStates, SceneToTrailerSavesOnce)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    GoTo(STATE_SCREEN_01);
    // Taken after the scene's own entry save, so the next save counted is the one for leaving the
    // scene.
    const int before = Saves();
    GoTo(STATE_TRAILER1);
    EXPECT_EQ(Saves(), before + 1);
    EXPECT_EQ(m_app->GetCurrentScreen(), nullptr);
    // A trailer without data fades out at once and moves on to its next
    // state.
    ASSERT_TRUE(RunUntilState(STATE_SCREEN_01, 2000));
    // The trailer's entry saved nothing; the second save belongs to the scene entered after it.
    EXPECT_EQ(Saves(), before + 2);
}

TEST_F(GameStates, ScenesById)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    EXPECT_TRUE(m_app->GoToScreenById(1130));
    EXPECT_EQ(m_app->m_iState, 30);
    // An id without a scene is refused and the current state stays, so a caller can rely on the
    // result without restoring anything.
    EXPECT_FALSE(m_app->GoToScreenById(125));
    EXPECT_EQ(m_app->m_iState, 30);
    EXPECT_EQ(m_app->FindScreenById(101), m_app->GetSceneOfState(9));
    EXPECT_EQ(m_app->FindScreenById(1163), m_app->GetSceneOfState(37));
    EXPECT_EQ(m_app->FindScreenById(0), nullptr);
    // Every scene id leads to its own state.
    for (int state = kFirstSceneState; state <= kLastSceneState; ++state)
        EXPECT_EQ(GetStateOfSceneId(GetSceneIdOfState(state)), state);
}

TEST(GameStateTables, MapScenesAndNames)
{
    struct Case {
        TGameState state;
        int mapScene;
    };
    // The map scene can't be computed from the state by a fixed offset: 12 gives 2, 14 gives 3 and
    // 18 gives 6. State 30 breaks the run with 130 between 13 and 14, and states such as 4 and 47
    // give 1.
    const Case cases[] = {{4, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 2}, {14, 3}, {18, 6},
                          {29, 13}, {30, 130}, {31, 14}, {37, 16}, {38, 17}, {45, 24}, {47, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetMapSceneOfState(c.state), c.mapScene) << c.state;
    EXPECT_EQ(GetStateName(0), "STATE_NONE");
    EXPECT_EQ(GetStateName(30), "STATE_SCREEN_130");
    // Numbers without a state, both the gap at 46 and the one past 47, give an empty name and not
    // a neighbour's.
    EXPECT_EQ(GetStateName(46), "");
    EXPECT_EQ(GetStateName(47), "STATE_EXIT");
    EXPECT_EQ(GetStateName(48), "");
}

TEST_F(GameStates, MapSceneOfTheCurrentState)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    GoTo(10);
    EXPECT_EQ(m_app->GetCurrentMapScene(), 1);
    GoTo(14);
    EXPECT_EQ(m_app->GetCurrentMapScene(), 3);
}

TEST_F(GameStates, ResetGameReplacesTheScenes)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    ASSERT_TRUE(SetSceneMember("Screen_02.m_bMapTaken", true));
    m_app->m_iAchievementFlags = 5;
    // The line break in the searched text ends the class name, so a longer name that starts the
    // same is not counted.
    const int built = CountInTrace("stub: built TScreen_02\n");
    m_app->ResetGame();
    EXPECT_FALSE(GetSceneMember<bool>("Screen_02.m_bMapTaken"));
    EXPECT_EQ(m_app->m_iAchievementFlags, 0);
    EXPECT_EQ(CountInTrace("stub: built TScreen_02\n"), built + 1);
    // The trace was not cleared, so this covers the whole run: only the replaced object is gone,
    // and its successor is still alive.
    EXPECT_EQ(CountInTrace("stub: freed TScreen_02\n"), 1);
    // The menu stays current and keeps working.
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->GetMenu());
}

TEST_F(GameStates, ResetGameInASceneLeavesNoScreen)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    GoTo(STATE_SCREEN_01);
    m_app->ResetGame();
    // The reset replaces the scene objects, so a kept pointer would lead to a freed scene. The
    // turns that follow show that the loop works with no current screen.
    EXPECT_EQ(m_app->GetCurrentScreen(), nullptr);
    Run(50);
}

TEST_F(GameStates, ARoadIntoASceneWithoutItsClassEndsOnTheMenuAfterAMessage)
{
    std::vector<std::string> boxes;
    // Puts the previous handler back on any way out of the test. It is declared after boxes and so
    // destroyed before it, which means the handler never outlives the list it writes to.
    struct BoxCapture {
        Platform::MessageBoxHandler previous;
        ~BoxCapture() { Platform::SetMessageBoxHandler(previous); }
    } capture{Platform::SetMessageBoxHandler([&boxes](void*, std::string_view text, std::string_view, unsigned) {
        boxes.emplace_back(text);
        return Platform::IDOK;
    })};
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    // Scene 5's class lost.
    RegisterSceneClass(16, nullptr);
    // The scenes were built with the class still registered. The loss takes effect only when the
    // reset builds them anew.
    m_app->ResetGame();
    const struct {
        const char* name;
        std::function<void()> enter;
    } roads[] = {
        {"state change", [&] { m_app->SetState(16, false); }},
        {"save loaded", [&] { (void)m_app->LoadFromText(std::string("<GameApp version=\"18\" state=\"16\" />")); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Both roads start from a working scene. The boxes and the trace are emptied after this
        // step, so that one message and one state entry can be counted for the road alone.
        GoTo(STATE_SCREEN_02);
        boxes.clear();
        m_trace.Clear();
        road.enter();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Screen_05 (STATE_SCREEN_05)"), std::string::npos) << boxes[0];
        EXPECT_EQ(m_app->m_iState, STATE_MAIN_MENU);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_app->GetMenu());
        // State 16 does not appear as entered: the road is turned to the menu before the change is
        // reported.
        EXPECT_EQ(StatesEntered(), (States{STATE_MAIN_MENU}));
    }
}

TEST_F(GameStates, EveryObjectBuiltAndFreedOnce)
{
    StartWith({});
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    // Stopping here brings the frees into the trace before they are counted. TearDown stops again,
    // which does nothing once the app is gone.
    StopApp();
    const std::vector<std::pair<std::string, int>> objects = {
        {"TScreen_01", 1},
        {"TScreen_130", 1},
        {"TScreen_24", 1},
    };
    for (const auto& [name, count] : objects) {
        EXPECT_EQ(CountInTrace("stub: built " + name + "\n"), count) << name;
        EXPECT_EQ(CountInTrace("stub: freed " + name + "\n"), count) << name;
    }
    // Searched without the rest of the name, so this counts every scene stub, while the list above
    // checks single names.
    EXPECT_EQ(CountInTrace("stub: built TScreen_"), 37);
    EXPECT_EQ(CountInTrace("stub: freed TScreen_"), 37);
    EXPECT_EQ(GameApp::Get(), nullptr);
}

TEST_F(GameStates, EditorModeEntersNoState)
{
    m_program.Write("game.ini", "[Game]\nLanguage=1\n");
    StartWith({}, {"-editor"});
    Run(100);
    EXPECT_TRUE(m_app->IsEditorMode());
    EXPECT_TRUE(m_app->m_bWindowed);
    // A normal start is in state 1 after 20 ms; here 100 ms pass and none is entered.
    EXPECT_EQ(m_app->m_iState, STATE_NONE);
    EXPECT_NE(g_pLayoutManager->FindWidget("Screen"), nullptr);
    EXPECT_TRUE(StatesEntered().empty());
}

TEST_F(GameStates, StartSceneIdIsKept)
{
    StartWith({}, {"-screen", "1130"});
    EXPECT_EQ(m_app->GetStartScreenId(), 1130);
}

TEST_F(GameStates, WindowedFromTheLastPlayersProfile)
{
    // Both files must exist before the start. PlayerName in game.ini selects the profile, so
    // Tester leads to Tester.ini beside it.
    m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\nPlayerName=Tester\n");
    m_home.Write("Lanternfold/Velmora Survey/Tester.ini", "[Game]\nWindowed=1\n");
    StartWith({});
    EXPECT_TRUE(m_app->m_bWindowed);
    std::string name;
    m_app->GetMenu()->GetPlayerName(name);
    EXPECT_EQ(name, "Tester");
}

TEST_F(GameStates, CustomCursorFollowsTheProfileOnDisk)
{
    m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\nPlayerName=Tester\n");
    m_home.Write("Lanternfold/Velmora Survey/Tester.ini", "[Game]\nCustomCursor=0\n");
    StartWith({});
    m_app->ActivateAppHook(1);
    EXPECT_FALSE(m_app->m_bCustomCursors);
    // Changed on disk behind the store's cache.
    m_home.Write("Lanternfold/Velmora Survey/Tester.ini", "[Game]\nCustomCursor=1\n");
    // Losing the focus must not read the profile; the new value counts only at the next
    // activation, which has to read the disk and not the cached 0.
    m_app->ActivateAppHook(0);
    EXPECT_FALSE(m_app->m_bCustomCursors);
    m_app->ActivateAppHook(1);
    EXPECT_TRUE(m_app->m_bCustomCursors);
}

} // namespace
