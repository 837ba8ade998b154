// The scene framework on a small test scene (two close-ups on the two zoom
// frames, a chronometer channel, an exit, a puzzle screen) over the whole
// demo data: entering, close-ups, exits, the save element and its load,
// reachability, hints, the puzzle frame, the member lookup, the name-number
// helper and missing data.

#include <tinyxml.h>

#include "DrawnFrame.h"
#include "TestScenes.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationManager.h"
#include "gameplay/DemoHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "game/SceneFactory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "platform/system/Trace.h"
#include "support/SceneStubs.h"

namespace SceneTest {
namespace SceneFrameCases {

class SceneFrame : public WalkFixture {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        WriteTestSceneData(m_program);
    }
    void RegisterClasses() override
    {
        WalkFixture::RegisterClasses();
        RegisterTestScenes();
    }
    // The game started and the test scene entered, its fade-in done.
    void EnterScene(int width = 1024)
    {
        StartWalk({.width = width});
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kMainState, false);
        ASSERT_EQ(GameApp::GetState(), kMainState);
        Step(60);
    }
    TTestScene& Scene() { return *dynamic_cast<TTestScene*>(m_app->GetSceneOfState(kMainState)); }
    TTestPuzzle& Puzzle() { return *dynamic_cast<TTestPuzzle*>(m_app->GetSceneOfState(kPuzzleState)); }
    // A new game, the puzzle entered from the main scene and solved by two
    // turns of its wheel: its timed return waits.
    void SolveThePuzzleOfANewGame()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kMainState, false);
        Step(60);
        Click("Target_p1");
        Step(60);
        ASSERT_EQ(GameApp::GetState(), kPuzzleState);
        StepUntilFadedIn();
        Click("p1_wheel");
        Click("p1_wheel");
        ASSERT_EQ(Puzzle().m_iCurState, 2);
    }
    // The scene as the hint manager asks it.
    bool Hint() { return static_cast<THintMakerInterface&>(Scene()).MakeHint(); }
    TZoomScreenFrame& Large() { return *m_app->m_pZoomFrame; }
    TZoomScreenFrame& Small() { return *m_app->m_pMiniZoomFrame; }
    std::string SaveText()
    {
        const std::string path = m_home.String() + "/save.xml";
        (void)m_app->Save(path.c_str());
        TiXmlPrinter printer;
        m_app->m_SaveDocument.Accept(&printer);
        return printer.CStr();
    }
    int CountElements(const char* name)
    {
        int count = 0;
        for (TiXmlElement* e = GameApp::GetSaveRoot()->FirstChildElement(name); e != nullptr;
             e = e->NextSiblingElement(name))
            ++count;
        return count;
    }
};

class SceneFrameWidths : public SceneFrame, public ::testing::WithParamInterface<int> {};

TEST_P(SceneFrameWidths, FirstEnterBuildsTheSceneFromItsTables)
{
    EnterScene(GetParam());
    TTestScene& scene = Scene();
    // No element: the constructor's values.
    EXPECT_FALSE(scene.m_bKeyTaken);
    EXPECT_EQ(scene.m_iCurState, 0);
    std::vector<std::string> targets;
    for (const t_target_object& target : scene.m_TargetObjects)
        targets.push_back(target.widgetName);
    EXPECT_EQ(targets, (std::vector<std::string>{"Target_zoom_1", "Target_zoom_2", "Target_p1", "Target_door",
                                                 "Target_SA", "z1_Target_lock", "Target_sign", "Target_bell",
                                                 "z1_hole"}));
    ASSERT_EQ(scene.m_PickableObjects.size(), 2u);
    ASSERT_EQ(scene.m_CollectObjects.size(), 1u);
    EXPECT_EQ(scene.m_CollectObjects[0].widgetNameFlyOut, "a_bfly_90");
    EXPECT_EQ(scene.m_CollectObjects[0].collect_id, 9);
    // The close-ups are closed, on their frames' layers.
    EXPECT_FALSE(Visible("z1_back"));
    EXPECT_FALSE(Visible("z2_back"));
    EXPECT_EQ(Property("z1_back", "Layer"), "10");
    EXPECT_EQ(Property("z2_back", "Layer"), "11");
    // The heads-up menu is bound to the scene; loops and looping sounds run.
    EXPECT_EQ(m_app->m_InGameMenu.GetListener(), static_cast<TInGameMenuListener*>(&scene));
    EXPECT_TRUE(Visible("GAMEMENU_menu_button"));
    EXPECT_TRUE(Playing("screen\\scenetest\\loop.xml"));
    EXPECT_NE(std::find(m_pSounds->m_Calls.begin(), m_pSounds->m_Calls.end(),
                        RecordingSoundManager::Call{"play", "SE_CLICK_MENU", true}),
              m_pSounds->m_Calls.end());
    // Nothing held, the task empty outside the search.
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "");
}

TEST_P(SceneFrameWidths, LeavingWithTheSecondCloseUpOpenReopensItWithoutAnimation)
{
    EnterScene(GetParam());
    Click("Target_zoom_2");
    EXPECT_TRUE(Small().IsAnimating());
    EXPECT_FALSE(Large().IsAnimating());
    Step(60);
    ASSERT_TRUE(Scene().m_bZoom2);
    EXPECT_TRUE(Visible("z2_coin"));
    m_app->SetState(kExitState, false);
    m_app->SetState(kMainState, false);
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_FALSE(Scene().m_bZoom1);
    EXPECT_FALSE(Small().IsAnimating());
    EXPECT_TRUE(Visible("z2_back"));
    EXPECT_EQ(Small().GetCloseCallback(), "S90_ZOOM2_CLOSE");
    EXPECT_EQ(Large().GetCloseCallback(), "");
    // Its close button closes it, animated.
    Step(60);
    Click(Small().m_sCloseButton);
    EXPECT_TRUE(Small().IsAnimating());
    Step(60);
    EXPECT_FALSE(Scene().m_bZoom2);
    EXPECT_FALSE(Visible("z2_coin"));
}

// Over a scene whose opaque picture fills the screen, an open close-up shows
// the frame's border round it and its close button, the heads-up menu
// stays over the frame's veil and over the scene, and each of them takes
// the click at its centre.
TEST_P(SceneFrameWidths, TheHeadsUpMenuAndAnOpenFrameLieOverTheScene)
{
    EnterScene(GetParam());
    Click("Target_zoom_1");
    Step(60);
    ASSERT_TRUE(Scene().m_bZoom1);
    const int margin = hxScreenMarginX();
    DrawnFrame drawn(*m_app->GetWidgetManager());
    // Each at a point of its plain background, inside its outline; the
    // border's lies beside the close-up's clip.
    for (const char* name : {"GAMEMENU_menu_button", "GAMEMENU_achievement_button", "global_zoom_frame2",
                             "global_zoom_frame_close_button2"}) {
        SCOPED_TRACE(name);
        hxWidget* widget = Find(name);
        ASSERT_NE(widget, nullptr);
        const int x = static_cast<int>(widget->GetLeft()) + 4;
        const int y = static_cast<int>(widget->GetTop()) + 4;
        EXPECT_PRED2(Near, drawn.At(x + margin, y), OwnPixel(widget, x, y));
    }
    // The scene shows under the frame's veil, darkened by its alpha 0x60.
    EXPECT_PRED2(Near, drawn.At(margin + 900, 20), 0xFF9F009Fu);
    for (const char* name : {"GAMEMENU_menu_button", "GAMEMENU_achievement_button", "z1_key",
                             "global_zoom_frame_close_button2"}) {
        int x = 0;
        int y = 0;
        EXPECT_TRUE(CentreOf(name, x, y));
    }
    Click(Large().m_sCloseButton);
    Step(60);
    EXPECT_FALSE(Scene().m_bZoom1);
    // Closed, the scene shows again beside the bar.
    EXPECT_PRED2(Near, DrawnFrame(*m_app->GetWidgetManager()).At(margin + 900, 20), kSceneBackPixel);
}

INSTANTIATE_TEST_SUITE_P(Widths, SceneFrameWidths, ::testing::Values(1024, 1360));

TEST_F(SceneFrame, ACloseUpTestsTheFrameItsRowNamesAndItsBusyAnimation)
{
    EnterScene();
    TTestScene& scene = Scene();
    // Close-up 1 opening on the large frame does not block close-up 2.
    scene.ShowZoom(1, true, true);
    ASSERT_TRUE(Large().IsAnimating());
    scene.ShowZoom(2, true, true);
    EXPECT_TRUE(scene.m_bZoom2);
    // While the small frame animates, close-up 2's animated calls are
    // ignored; one without animation goes through.
    scene.ShowZoom(2, false, true);
    EXPECT_TRUE(scene.m_bZoom2);
    scene.ShowZoom(2, false, false);
    EXPECT_FALSE(scene.m_bZoom2);
    Step(60);
    // Its busy animation keeps it as it is.
    (void)TScene::Play(kBusyAnimation);
    scene.ShowZoom(2, true, false);
    EXPECT_FALSE(scene.m_bZoom2);
    Step(120);
    scene.ShowZoom(2, true, false);
    EXPECT_TRUE(scene.m_bZoom2);
}

TEST_F(SceneFrame, ExitsChangeOnceAndNotWithAnItemHeld)
{
    EnterScene();
    Scene().m_bLockOpened = true;
    Scene().RefreshSceneWidgets();
    // With the key on the pointer the door does nothing.
    m_app->m_Inventory.AddItem("Key", "inventory_key", 0, false, false);
    Step(5);
    m_app->m_Cursor.AttachItem(Find("inventory_key"), 1, false);
    Click("Target_door");
    Step(60);
    EXPECT_EQ(GameApp::GetState(), kMainState);
    m_app->m_Cursor.AttachItem(nullptr, 0, false);
    m_trace.Clear();
    Click("Target_door");
    Click("Target_door");
    Step(60);
    EXPECT_EQ(GameApp::GetState(), kExitState);
    EXPECT_EQ(CountInTrace("GameApp: state 12 "), 1);
}

TEST_F(SceneFrame, TheSaveElementIsOneAndReadsBack)
{
    EnterScene();
    TTestScene& scene = Scene();
    scene.m_bKeyTaken = true;
    scene.m_iTurns = 2;
    scene.m_fWaited = 7.9f;
    scene.m_bNotSaved = true;
    scene.m_bBells[1] = true;
    (void)SaveText();
    (void)SaveText();
    EXPECT_EQ(CountElements("Screen_90State"), 1);
    TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_90State");
    ASSERT_NE(outer, nullptr);
    TiXmlElement* inner = outer->FirstChildElement("Screen_90State");
    ASSERT_NE(inner, nullptr);
    // The golden element: attributes in table order, bools 0/1, floats
    // truncated, unsaved members absent; then the animation and the base.
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bKeyTaken=1 m_bLockOpened=0 m_iTurns=2 m_fWaited=7 "
              "m_bSignRead=0 m_bStickUsed=0 m_bBells0=0 m_bBells1=1");
    ASSERT_NE(inner->FirstChildElement("open_lock"), nullptr);
    EXPECT_NE(inner->FirstChildElement("HiddenObjectGame"), nullptr);
    const char* shared[] = {"HiddenObjectsList", "HiddenObjectsListPic", "EffectsManager", "InGameMenu", "HintWindow"};
    const TiXmlElement* child = inner->NextSiblingElement();
    for (const char* name : shared) {
        ASSERT_NE(child, nullptr) << name;
        EXPECT_STREQ(child->Value(), name);
        child = child->NextSiblingElement();
    }
    // Read back on a fresh game: the saved members, the ranges held.
    inner->SetAttribute("m_iTurns", "77");
    TiXmlPrinter printer;
    m_app->m_SaveDocument.Accept(&printer);
    m_app->ResetGame();
    ASSERT_TRUE(m_app->LoadFromText(std::string(printer.CStr())));
    EXPECT_TRUE(Scene().m_bKeyTaken);
    EXPECT_EQ(Scene().m_iTurns, 3);
    EXPECT_FLOAT_EQ(Scene().m_fWaited, 7.0f);
    EXPECT_FALSE(Scene().m_bNotSaved);
    EXPECT_FALSE(Scene().m_bBells[0]);
    EXPECT_TRUE(Scene().m_bBells[1]);
    const TMemberSlot bell = Scene().FindMember("m_bBells1");
    ASSERT_NE(bell.value, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(bell.value));
}

TEST_F(SceneFrame, AMissingAttributeReadsFalseOrZero)
{
    EnterScene();
    Scene().m_bSignRead = true;
    Scene().m_iTurns = 2;
    (void)SaveText();
    TiXmlElement* inner = GameApp::GetSaveRoot()->FirstChildElement("Screen_90State")->FirstChildElement("Screen_90State");
    inner->RemoveAttribute("m_bSignRead");
    inner->RemoveAttribute("m_iTurns");
    Scene().m_bSignRead = true;
    Scene().m_iTurns = 2;
    Scene().LoadSceneState(true);
    EXPECT_FALSE(Scene().m_bSignRead);
    EXPECT_EQ(Scene().m_iTurns, 0);
}

TEST_F(SceneFrame, AFlagsOnlyLoadFeedsTheWorkOfAnUnenteredScene)
{
    EnterScene();
    Scene().m_bLockOpened = true;
    m_app->SetState(kExitState, false);
    const std::string text = SaveText();
    m_app->ResetGame();
    EXPECT_FALSE(Scene().m_bLockOpened);
    ASSERT_TRUE(m_app->LoadFromText(text));
    // The scene was not entered; its flags came with the load.
    EXPECT_NE(GameApp::GetState(), kMainState);
    EXPECT_TRUE(Scene().m_bLockOpened);
    Scene().m_bPuzzleOpen = false;
    std::vector<int> visited;
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    EXPECT_EQ(visited, std::vector<int>{101});
}

TEST_F(SceneFrame, FlagOneAsksSubScreensFlagTwoNeighbours)
{
    EnterScene();
    TTestScene& scene = Scene();
    scene.m_bLockOpened = true;  // no work of its own
    scene.m_bExitOpen = true;
    // The puzzle has work, the neighbour (a stand-in) none.
    const struct {
        int flags;
        bool puzzleOpen;
        bool work;
    } cases[] = {{0, true, false}, {1, true, true}, {2, true, false}, {3, true, true}, {1, false, false}};
    for (const auto& c : cases) {
        scene.m_bPuzzleOpen = c.puzzleOpen;
        std::vector<int> visited;
        EXPECT_EQ(scene.HasSomethingToDo(visited, c.flags), c.work) << c.flags;
        // Asked again with itself visited: no.
        EXPECT_FALSE(scene.HasSomethingToDo(visited, c.flags));
    }
    scene.m_bPuzzleOpen = true;
    scene.m_bExitOpen = false;
    std::vector<int> reachable;
    scene.CollectReachableScenes(reachable);
    EXPECT_EQ(reachable, (std::vector<int>{101, 1011}));
    // A sub-screen hands the walk to its parent.
    reachable.clear();
    Puzzle().CollectReachableScenes(reachable);
    EXPECT_EQ(reachable, (std::vector<int>{101, 1011}));
}

TEST_F(SceneFrame, AnEchoSearchClosedHalfwayKeepsItsFinds)
{
    EnterScene();
    m_app->m_bSSPresent = true;
    Step(2);
    Click("GAMEMENU_L_SS_button");
    Click("Target_SA");
    ASSERT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "Find the echoes.");
    Step(100);
    Click("C_Target_item_1");
    Step(40);
    Click("C_Target_item_3");
    Step(100);
    Click("C_close_button");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    Scene().OpenChronoChannel(0);
    Step(100);
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemFoundCount, 2);
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemFoundFlags, (1 << 1) | (1 << 3));
}

TEST_F(SceneFrame, HintsAtAWayKeepTheChargeHintsAtAnObjectUseIt)
{
    EnterScene();
    m_app->m_HintManager.Reset();
    Step(5);
    ASSERT_TRUE(m_app->m_HintManager.IsHintCharged());
    // The lock not opened: the hint points at close-up 1's entry.
    EXPECT_FALSE(Hint());
    // Inside close-up 1 the key is a pickable: it uses the charge.
    Click("Target_zoom_1");
    Step(60);
    EXPECT_TRUE(Hint());
    Click("z1_key");
    Step(100);
    // With the key held in the bar, the lock inside the close-up.
    EXPECT_TRUE(Hint());
    // While an echo search is open no pickable is pointed at: the scene's
    // own chain answers (here the lock).
    Click(Large().m_sCloseButton);
    Step(60);
    Scene().m_ChronoChannels[0].iItemFoundCount = 0;
    Scene().AddPickableObject("inventory_box", "Box", "Target_sign", "", true, false);
    Scene().OpenChronoChannel(0);
    Step(60);
    m_app->m_HintManager.m_HintTarget[0] = -1.0f;
    EXPECT_FALSE(Hint());
    hxWidget* entry = Find("Target_zoom_1");
    ASSERT_NE(entry, nullptr);
    EXPECT_GE(m_app->m_HintManager.m_HintTarget[0], entry->GetFloat("Left"));
    EXPECT_LE(m_app->m_HintManager.m_HintTarget[0], entry->GetFloat("Left") + entry->GetFloat("Width"));
}

TEST_F(SceneFrame, TheSkipTimeIsKeptWholeAcrossASaveAndExactWithout)
{
    EnterScene();
    m_app->SetState(kPuzzleState, false);
    ASSERT_EQ(GameApp::GetState(), kPuzzleState);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "Turn the wheel twice.");
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    AdvanceGameTime(12.7);
    Click("Target_Back");
    EXPECT_NEAR(Puzzle().m_fSkipPassedTime, 12.7f, 0.02f);
    Step(60);
    ASSERT_EQ(GameApp::GetState(), kMainState);
    const std::string text = SaveText();
    // Re-entered without a load: 12.7 s.
    m_app->SetState(kPuzzleState, false);
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), 12.7, 0.05);
    // Through the save: whole seconds.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->LoadFromText(text));
    EXPECT_FLOAT_EQ(Puzzle().m_fSkipPassedTime, 12.0f);
    // A hostile skip time is held to the recharge time.
    TiXmlElement* inner = GameApp::GetSaveRoot()->FirstChildElement("Screen_90P1_State")->FirstChildElement("Screen_90P1");
    inner->SetAttribute("m_fSkipPassedTime", "99999");
    Puzzle().LoadSceneState(true);
    EXPECT_FLOAT_EQ(Puzzle().m_fSkipPassedTime, GameApp::GetSkipRechargeTime());
}

TEST_F(SceneFrame, ASolvedPuzzleReturnsByItselfToItsNamedStateForced)
{
    EnterScene();
    m_app->SetState(kPuzzleState, false);
    Step(60);
    Click("p1_wheel");
    EXPECT_EQ(Puzzle().m_iCurState, 1);
    Click("p1_wheel");
    EXPECT_EQ(Puzzle().m_iCurState, 2);
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "");
    // A fade-out already running does not hold the forced return.
    (void)TScene::Play(TScene::kFadeOut);
    AdvanceGameTime(1.5);
    EXPECT_EQ(GameApp::GetState(), kPuzzleState);
    AdvanceGameTime(1.5);
    // To the state the puzzle names, not its parent.
    EXPECT_EQ(GameApp::GetState(), kExitState);
}

// A solved puzzle before its timed return: the way back pressed then waits
// and the return leads on (the return is the puzzle's ending), another way
// out (the map, the main menu) leaves at once; either way the next visit
// stays (the return went with the visit that armed it).
TEST_F(SceneFrame, APuzzleLeftBeforeItsTimedReturnIsLeftForGood)
{
    const struct {
        const char* name;
        double waited;  // after the solve
        bool wayBack;   // else the state changed as the map or the main menu change it
    } cases[] = {
        {"the way back at once", 0.5, true},
        {"the way back just before the return", 1.9, true},
        {"another way out", 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SolveThePuzzleOfANewGame();
        ASSERT_FALSE(HasFatalFailure());
        AdvanceGameTime(c.waited);
        if (c.wayBack) {
            ClickBeneath("Target_Back");
            Step(5);
            EXPECT_EQ(GameApp::GetState(), kPuzzleState);
            Step(300);
            EXPECT_EQ(GameApp::GetState(), kExitState);
        }
        m_app->SetState(kMainState, false);
        Step(60);
        EXPECT_EQ(GameApp::GetState(), kMainState);
        StepUntilFadedIn();
        Click("Target_p1");
        Step(300);
        EXPECT_EQ(GameApp::GetState(), kPuzzleState);
    }
}

// The game left through the fast menu (which a lost focus opens over the
// held screen) while a solved puzzle's timed return waits: the menu's
// fade-out ends in the main menu, the return, forced, does not take it
// over.
TEST_F(SceneFrame, AGameLeftDuringAPuzzlesTimedReturnEndsInTheMainMenu)
{
    for (const double waited : {0.2, 1.0, 1.5}) {
        SCOPED_TRACE(waited);
        SolveThePuzzleOfANewGame();
        ASSERT_FALSE(HasFatalFailure());
        AdvanceGameTime(waited);
        ASSERT_EQ(GameApp::GetState(), kPuzzleState);
        m_app->ActivateAppHook(0);
        m_app->ActivateAppHook(1);
        Step(30);
        Click("FASTMENU_exit");
        for (int frame = 0; frame < 120 && GameApp::GetState() != STATE_MAIN_MENU; ++frame)
            Step(1);
        EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
    }
}

// The last item taken, a close-up closes behind the frame's tail. Saved
// before the tail has closed it, it is saved closed: the next entry does
// not reopen it empty.
TEST_F(SceneFrame, ACloseUpEmptiedIsSavedClosedWhileItsTailPlays)
{
    EnterScene();
    Click("Target_zoom_1");
    Step(60);
    Scene().CloseUpEmptied(1);
    ASSERT_TRUE(Large().IsTailPlaying());
    ASSERT_TRUE(Scene().m_bZoom1);
    const std::string text = SaveText();
    m_app->ResetGame();
    ASSERT_TRUE(m_app->LoadFromText(text));
    ASSERT_EQ(GameApp::GetState(), kMainState);
    EXPECT_FALSE(Scene().m_bZoom1);
    EXPECT_FALSE(Visible("z1_back"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
}

TEST_F(SceneFrame, AClickEventWithoutAWidgetFindsNothing)
{
    EnterScene();
    Scene().AddHiddenObject("Coin", "z2_coin", 0, "", true, true, false, false);
    const t_hidden_object::Instance& coin = Scene().m_HiddenObjects[0].instances[0];
    hxWidgetEvent event;
    Scene().OnClick(&event);
    Scene().OnClick(nullptr);
    EXPECT_TRUE(coin.bAccesible);
    // The same event naming the coin's widget takes it.
    event.sender = Find("z2_coin");
    ASSERT_NE(event.sender, nullptr);
    Scene().OnClick(&event);
    EXPECT_FALSE(coin.bAccesible);
}

TEST(SceneNumbers, DigitsAfterAPrefixWithinARange)
{
    const struct {
        const char* name;
        int low;
        int high;
        std::optional<int> number;
    } cases[] = {
        {"z1_u_ball_5", 1, 7, 5},   {"z1_u_ball_7", 1, 7, 7},  {"z1_u_ball_8", 1, 7, std::nullopt},
        {"z1_u_ball_0", 1, 7, std::nullopt}, {"z1_u_ball_", 1, 7, std::nullopt}, {"z1_u_ball_3a", 1, 7, std::nullopt},
        {"z1_u_ball_-3", -5, 7, std::nullopt}, {"z1_u_ball_+3", 1, 7, std::nullopt},
        {"z2_u_ball_3", 1, 7, std::nullopt}, {"z1_u_ball_99999999999", 1, 7, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TScene::NumberAfter(c.name, "z1_u_ball_", c.low, c.high), c.number) << c.name;
}

TEST_F(SceneFrame, TheMemberLookupIsCheckedAndStandInsAnswerForTheirStates)
{
    EnterScene();
    // The test's class for its state, the stand-in for the neighbour.
    EXPECT_NE(dynamic_cast<TTestScene*>(m_app->GetSceneOfState(kMainState)), nullptr);
    EXPECT_NE(dynamic_cast<TSceneStub*>(m_app->GetSceneOfState(kExitState)), nullptr);
    EXPECT_TRUE(SetSceneMember("Screen_01.m_bKeyTaken", true));
    EXPECT_TRUE(Scene().m_bKeyTaken);
    EXPECT_TRUE(SetSceneMember("Screen_01.m_iCurState", 2));
    EXPECT_EQ(Scene().m_iCurState, 2);
    // The heads-up menu shows the map by the stand-in's member.
    EXPECT_FALSE(Visible("GAMEMENU_L_MAP_button"));
    EXPECT_TRUE(SetSceneMember("Screen_02.m_bMapTaken", true));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_02.m_bMapTaken"));
    Step(1);
    EXPECT_TRUE(Visible("GAMEMENU_L_MAP_button"));
    // Mistyped, unknown member, unknown scene: the default and a miss each.
    m_bMissExpected = true;
    Platform::ClearRecordedMisses();
    EXPECT_EQ(GetSceneMember<int>("Screen_01.m_bKeyTaken"), 0);
    EXPECT_FALSE(GetSceneMember<bool>("Screen_01.m_bNothing"));
    EXPECT_FALSE(SetSceneMember("Screen_99.m_bKeyTaken", true));
    EXPECT_EQ(Platform::RecordedMisses(),
              (std::vector<std::string>{"member Screen_01.m_bKeyTaken", "member Screen_01.m_bNothing",
                                        "member Screen_99.m_bKeyTaken"}));
}

TEST_F(SceneFrame, MissingDataIsRecordedAndSkipped)
{
    EnterScene();
    m_bMissExpected = true;
    Platform::ClearRecordedMisses();
    EXPECT_EQ(TScene::SceneWidget("z9_nowhere"), nullptr);
    TScene::SetWidget("z9_nowhere", "Visible", "1");
    // A missing animation runs its end action at once.
    bool ended = false;
    (void)TScene::Play("screen\\scenetest\\missing.xml", std::make_unique<TestCallback>([&] { ended = true; }));
    EXPECT_TRUE(ended);
    const std::vector<std::string> misses = Platform::RecordedMisses();
    EXPECT_EQ(std::count(misses.begin(), misses.end(), "widget z9_nowhere"), 1);
}

TEST_F(SceneFrame, SparklesOffHideEveryParticle)
{
    EnterScene();
    for (const bool on : {true, false}) {
        m_app->GetMenu()->m_Difficulty.m_iOptions = on ? 2 : 0;
        Scene().RefreshSceneWidgets();
        EXPECT_EQ(Visible("Particle_zoom_1"), on) << on;
    }
}

TEST_F(SceneFrame, TextsComeFromTheSourceFilesSections)
{
    EnterScene();
    // A decoy first: a lookup in the wrong section would take it.
    for (const auto& [section, text] : {std::pair{"screen_90p1_msg", "Wrong"}, std::pair{"screen_90_msg", "Locked tight."},
                                         std::pair{"screen_90", "A lock."}}) {
        hxLocEntry entry;
        entry[kLocKeySlot] = "It is locked.";
        entry[hxLocLanguageSlot(0)] = text;
        entry[kLocSectionSlot] = section;
        g_Localization.AppendEntry(entry);
    }
    Click("Target_zoom_1");
    Step(60);
    Click("z1_Target_lock");
    EXPECT_EQ(m_app->m_HintWindow.HintBoxText, "Locked tight.");
    EXPECT_EQ(Scene().FileString("It is locked."), "A lock.");
}

TEST_F(SceneFrame, ASpeakingTargetAnswersByWhatIsHeld)
{
    EnterScene();
    Click("Target_bell");
    EXPECT_EQ(m_app->m_HintWindow.HintBoxText, "The bell is cracked.");
    m_app->m_Inventory.AddItem("Key", "inventory_key", 0, false, false);
    Step(30);
    Click("inventory_key");
    Click("Target_bell");
    EXPECT_EQ(m_app->m_HintWindow.HintBoxText, "Not with a key.");
}

TEST_F(SceneFrame, AnAnimationRestoredAfterAnotherHasTheLastWord)
{
    EnterScene();
    // Both at their ends; the lock's own animation is listed last.
    (void)TScene::Play(kShineAnimation);
    (void)TScene::Play(kLockAnimation);
    Step(60);
    const std::string text = SaveText();
    m_app->ResetGame();
    ASSERT_TRUE(m_app->LoadFromText(text));
    EXPECT_FLOAT_EQ(Find("z1_Target_lock")->GetFloat("Left"), 50.0f);
}

TEST_F(SceneFrame, AmbienceWaitsForAPhaseThatAllowsIt)
{
    StartWalk();
    ASSERT_FALSE(HasFatalFailure());
    Scene().m_bQuiet = true;
    m_app->SetState(kMainState, false);
    EXPECT_TRUE(Scene().m_RandomEvents.GetEvents().empty());
    // The phase has come: the scene starts its ambience itself.
    Scene().m_bQuiet = false;
    Scene().StartAmbience();
    ASSERT_EQ(Scene().m_RandomEvents.GetEvents().size(), 1u);
    EXPECT_EQ(Scene().m_RandomEvents.GetEvents()[0].names[0], "SE_s1_steam1");
    m_app->SetState(kExitState, false);
    m_app->SetState(kMainState, false);
    EXPECT_EQ(Scene().m_RandomEvents.GetEvents().size(), 1u);
}

TEST_F(SceneFrame, AParentAnnouncesItsSubScreensPendingAchievementsOnce)
{
    EnterScene();
    Puzzle().m_iCurState = 2;
    Puzzle().m_iAchievementBits = 2048;
    EXPECT_EQ(TScene::StageOf(kPuzzleState), 2);
    EXPECT_EQ(TScene::StageOf(kExitState), 0);
    const auto announced = [this] {
        const std::vector<std::string> played = m_pSounds->Played();
        return std::count(played.begin(), played.end(), "SE_new_achievement");
    };
    TScene::AnnounceAchievements(kPuzzleState);
    EXPECT_EQ(Puzzle().m_iAchievementBits, 0);
    EXPECT_EQ(m_app->ReadAchievementFlags() & 2048, 2048);
    EXPECT_EQ(announced(), 1);
    TScene::AnnounceAchievements(kPuzzleState);
    EXPECT_EQ(announced(), 1);
}

TEST_F(SceneFrame, AClickRowNeedsItsWidgetAndItsHeldItem)
{
    EnterScene();
    Click("Target_zoom_1");
    Step(60);
    // Nothing held: the refusal; a wrong item: nothing; the key: opened.
    Click("z1_Target_lock");
    EXPECT_EQ(m_app->m_HintWindow.HintBoxText, "It is locked.");
    EXPECT_FALSE(Scene().m_bLockOpened);
    // Another item on the lock: nothing. (The box would open as a
    // composite: the oil is a plain item.)
    m_app->m_Inventory.AddItem("Oilcan", "inventory_oil", 0, false, false);
    Step(30);
    Click("inventory_oil");
    ASSERT_EQ(Carried(), "inventory_oil");
    Click("z1_Target_lock");
    EXPECT_FALSE(Scene().m_bLockOpened);
    m_app->m_Cursor.AttachItem(nullptr, 0, false);
    Click("z1_key");
    Step(300);
    ASSERT_TRUE(m_app->m_Inventory.HasItem("inventory_key"));
    Click("inventory_key");
    ASSERT_EQ(Carried(), "inventory_key");
    Click("z1_Target_lock");
    EXPECT_TRUE(Scene().m_bLockOpened);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_key"));
    // A prefix row.
    Click(Large().m_sCloseButton);
    Step(60);
    Click("Target_sign");
    Click("Target_sign");
    EXPECT_EQ(Scene().m_iTurns, 2);
}

} // namespace
} // namespace SceneTest
