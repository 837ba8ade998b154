// The walkthrough runner on the test scene: the script reader's forms, each
// step kind and given form, a time-out, the chain against isolation, a
// sound the data lacks, and the steps that see the work query, the hint,
// a save and reload, counts, the pointer and the map's reach.

#include <filesystem>

#include "TestScenes.h"
#include "WalkthroughHarness.h"
#include "audio/SoundEffectTable.h"
#include "game/Difficulty.h"
#include "game/GameState.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "storage/GroupFileStore.h"

namespace SceneTest {
namespace WalkthroughRunnerCases {

TEST(WalkthroughScript, ReadsStepsAndGivenLinesAndRefusesBadForms)
{
    WalkSegment segment;
    std::string error;
    ASSERT_TRUE(ParseSegment("# a comment\ngiven chrono\nenter 9\n\nclick Target_zoom_1\ngiven item inventory_key\n"
                             "wait Screen_01.m_bKeyTaken == 1\nexpect item inventory_key absent\n",
                             "seg", segment, error))
        << error;
    EXPECT_EQ(segment.enterState, 9);
    ASSERT_EQ(segment.given.size(), 2u);
    EXPECT_EQ(segment.given[1].line, 6);
    ASSERT_EQ(segment.steps.size(), 3u);
    EXPECT_EQ(segment.steps[0].line, 5);

    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"click a\n", "seg:1: the first step is enter N"},
        {"enter 9\nclack a\n", "seg:2: unknown step clack"},
        {"enter 9\ncarry a onto b\n", "seg:2: carry W to Z"},
        {"enter 9\nclick a b\n", "seg:2: wrong number of words"},
        {"enter 9\nwait forever\n", "seg:2: wait anim F"},
        {"enter 9\nwait a b c\n", "seg:2: wait anim F"},
        {"enter 9\nexpect item a present\n", "seg:2: expect state N"},
        {"enter 9\ngiven state Screen_01 m_bKey\n", "seg:2: given state S a=v"},
        {"enter 9\ngiven weather fine\n", "seg:2: given item ID"},
        {"# nothing\n", "seg:1: no enter step"},
        {"enter 9\nwait 3 frame\n", "seg:2: wait anim F"},
        {"enter 9\nexpect work soon\n", "seg:2: expect state N"},
        {"enter 9\nexpect item a count\n", "seg:2: expect state N"},
        {"enter 9\nexpect item a count many\n", "seg:2: expect state N"},
        {"enter 9\nexpect hint\n", "seg:2: expect state N"},
        {"enter 9\nexpect held a b\n", "seg:2: expect state N"},
        {"enter 9\nsave-reload now\n", "seg:2: wrong number of words"},
        {"enter 9\ndrop it\n", "seg:2: wrong number of words"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseSegment(c.text, "seg", segment, error)) << c.text;
        EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
    }
    // The forms that see the work query, the hint, counts and the pointer.
    ASSERT_TRUE(ParseSegment("enter 9\nsave-reload\nexpect work\nexpect no-work 3\nexpect hint Target_p1\n"
                             "expect hint none\nexpect item inventory_coin count 2\ndrop\nexpect held nothing\n"
                             "wait 12 frames\n",
                             "seg", segment, error))
        << error;
    EXPECT_EQ(segment.steps.size(), 9u);
    EXPECT_EQ(ParseStoryList("# order\nnew-game\n\nplatform-arrival\n"),
              (std::vector<std::string>{"new-game", "platform-arrival"}));
}

class Runner : public WalkFixture {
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
    TTestScene& Scene() { return *dynamic_cast<TTestScene*>(m_app->GetSceneOfState(kMainState)); }
};

TEST_F(Runner, EveryStepKindOnTheTestScene)
{
    m_Scripts["steps"] =
        "enter 9\n"
        "wait 1 s\n"
        "click-target Target_nowhere\n"
        "click Target_zoom_1\n"
        "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
        "wait 1 s\n"
        "click z1_key\n"
        "wait Screen_01.m_bKeyTaken == 1\n"
        "wait 2 s\n"
        "expect item inventory_key\n"
        "carry z1_stick to z1_hole\n"
        "expect Screen_01.m_bStickUsed == 1\n"
        "use inventory_key on z1_Target_lock\n"
        "expect Screen_01.m_bLockOpened == 1\n"
        "expect item inventory_key absent\n"
        "close-zoom\n"
        "wait 1 s\n"
        "expect Screen_01.m_bZoom1 == 0\n"
        "chrono on Target_SA\n"
        "expect Screen_01.m_iCurState == 1\n"
        "expect chrono\n"
        "wait hint\n"
        "wait 1 s\n"
        "click-target Target_door\n"
        "wait state 12\n"
        "expect state 12\n";
    m_Scripts["steps"].insert(0, "given chrono\n");
    EXPECT_TRUE(PlayIsolated("steps"));
}

TEST_F(Runner, GivenFormsInIsolation)
{
    // The state through a real save and load: the refresh answers the
    // flag, the records come from the scene's own saved lists.
    m_Scripts["given"] =
        "given Screen_01.m_iTurns = 2\n"
        "given chrono\n"
        "enter 9\n"
        "given state Screen_01 m_bLockOpened=1 m_iCurState=2\n"
        "given item inventory_box\n"
        "expect Screen_01.m_bLockOpened == 1\n"
        "expect Screen_01.m_iCurState == 2\n"
        "expect Screen_01.m_iTurns == 2\n"
        "expect item inventory_box\n"
        "expect chrono\n";
    ASSERT_TRUE(PlayIsolated("given"));
    EXPECT_TRUE(Visible("Target_door"));
    EXPECT_EQ(Scene().m_TargetObjects.size(), 9u);
}

TEST_F(Runner, GivenSegmentPlaysTheEarlierOneFirst)
{
    // A member given to a scene without an element stays through the load.
    m_Scripts["first"] = "enter 9\nclick Target_sign\n";
    m_Scripts["later"] = "given segment first\ngiven Screen_02.m_bMapTaken = 1\nenter 9\nexpect Screen_01.m_iTurns == 1\n"
                         "expect Screen_02.m_bMapTaken == 1\n";
    EXPECT_TRUE(PlayIsolated("later"));
}

TEST_F(Runner, AWaitTimesOutNamingSegmentLineAndState)
{
    m_fWaitLimit = 2.0;
    m_Scripts["stuck"] = "enter 9\n\nwait Screen_01.m_bLockOpened == 1\n";
    const ::testing::AssertionResult result = PlayIsolated("stuck");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("segment stuck line 3 (state 9): timed out"), std::string::npos)
        << result.message();
    // A missing widget names the same.
    m_Scripts["missing"] = "enter 9\nclick Target_gone\n";
    const ::testing::AssertionResult missing = PlayIsolated("missing");
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("segment missing line 2 (state 9): no widget Target_gone"),
              std::string::npos)
        << missing.message();
}

// A click waits while a change holds its widget; a change that ends on
// another screen (the puzzle solved, its return) fails the step instead of
// pressing the next screen's widget of that name.
TEST_F(Runner, AClickHeldUntilTheScreenChangedFailsTheStep)
{
    m_Scripts["solved"] = "enter 10\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\nclick p1_wheel\n"
                          "click p1_wheel\nclick GAMEMENU_menu_button\n";
    const ::testing::AssertionResult result = PlayIsolated("solved");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message())
                  .find("segment solved line 5 (state 12): the screen changed from state 10 to 12 while "
                        "GAMEMENU_menu_button was held"),
              std::string::npos)
        << result.message();
    EXPECT_FALSE(m_app->m_InGameMenu.IsPaused());
    EXPECT_FALSE(g_pLayoutManager->IsPage("screen\\FastMenu\\layout.xml"));
}

TEST_F(Runner, TheChainChecksGivenLinesThatIsolationApplies)
{
    m_Scripts["one"] = "enter 9\nclick Target_sign\n";
    m_Scripts["two"] = "given segment one\ngiven Screen_01.m_bSignRead = 1\nenter 9\nclick Target_sign\n"
                       "expect Screen_01.m_iTurns == 2\n";
    m_Scripts["three"] = "given item inventory_key\nenter 9\n";
    EXPECT_TRUE(PlayChain({"one", "two"}));
    // Without the item the chain refuses what isolation would give.
    const ::testing::AssertionResult result = PlayChain({"three"});
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("line 1 (state 9): no item inventory_key"), std::string::npos)
        << result.message();
    // "two" before "one": the segment it needs was not played.
    m_Played.clear();
    const ::testing::AssertionResult order = PlayChain({"two"});
    ASSERT_FALSE(order);
    EXPECT_NE(std::string(order.message()).find("segment one was not played before"), std::string::npos)
        << order.message();
}

TEST_F(Runner, ASoundMissingFromTheDataFails)
{
    m_Scripts["quiet"] = "enter 9\n";
    ASSERT_TRUE(PlayIsolated("quiet"));
    m_pSounds->PlaySound("SE_NO_SUCH_EFFECT", false);
    const ::testing::AssertionResult unknown = CheckSounds();
    ASSERT_FALSE(unknown);
    EXPECT_NE(std::string(unknown.message()).find("SE_NO_SUCH_EFFECT is not in the sound-effect table"),
              std::string::npos);
    m_pSounds->m_Calls.clear();
    // In the table, but its file not in the data.
    const auto rows = SoundEffectRows();
    const auto absent = std::find_if(rows.begin(), rows.end(), [](const TSoundEffectRow& row) {
        return Glim::GroupFileStore::FindEntry("sounds\\" + std::string(row.path)) < 0;
    });
    ASSERT_NE(absent, rows.end());
    m_pSounds->PlaySound(absent->id, false);
    const ::testing::AssertionResult noFile = CheckSounds();
    ASSERT_FALSE(noFile);
    EXPECT_NE(std::string(noFile.message()).find("no file"), std::string::npos);
    m_pSounds->m_Calls.clear();
}

// A save and reload mid-segment goes out through the fast menu and back in
// through Play: the state left is entered again from the written save,
// close-up 1 reopened with its key taken.
TEST_F(Runner, SaveReloadExitsToTheMenuAndContinuesFromTheSave)
{
    m_Scripts["reload"] =
        "enter 9\n"
        "click Target_zoom_1\n"
        "wait 1 s\n"
        "click z1_key\n"
        "wait 2 s\n"
        "save-reload\n"
        "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
        "expect state 9\n"
        "expect Screen_01.m_bZoom1 == 1\n"
        "expect Screen_01.m_bKeyTaken == 1\n"
        "expect item inventory_key\n";
    ASSERT_TRUE(PlayIsolated("reload"));
    const std::vector<int> states = StatesEntered();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ((std::vector<int>(states.end() - 3, states.end())), (std::vector<int>{kMainState, STATE_MAIN_MENU, kMainState}));
    EXPECT_TRUE(Visible(m_app->m_pZoomFrame->m_sCloseButton.c_str()));
    TiXmlDocument save;
    ASSERT_TRUE(save.LoadFile((Game::GetSaveFolder() + "Bob_se.xml").c_str()));
    const TiXmlElement* element = save.RootElement()->FirstChildElement("Screen_90State");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->FirstChildElement("Screen_90State")->Attribute("m_bKeyTaken"), "1");
}

// Every main-menu entry after the first fades in busy: a second and third
// save and reload in one segment wait, as a player does, until Play
// answers.
TEST_F(Runner, SaveReloadRepeatsWithinOneSegment)
{
    m_Scripts["reloads"] =
        "enter 9\n"
        "click Target_zoom_1\n"
        "wait 1 s\n"
        "click z1_key\n"
        "wait 2 s\n"
        "save-reload\n"
        "save-reload\n"
        "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
        "save-reload\n"
        "expect state 9\n"
        "expect item inventory_key\n";
    ASSERT_TRUE(PlayIsolated("reloads"));
    const std::vector<int> states = StatesEntered();
    ASSERT_GE(states.size(), 7u);
    EXPECT_EQ((std::vector<int>(states.end() - 7, states.end())),
              (std::vector<int>{kMainState, STATE_MAIN_MENU, kMainState, STATE_MAIN_MENU, kMainState, STATE_MAIN_MENU,
                                kMainState}));
}

// The work query of the scene the player stands in, own work only unless
// flags are written.
TEST_F(Runner, ExpectWorkAsksTheCurrentScenesWorkQueryWithItsFlags)
{
    m_Scripts["work"] = "enter 9\nexpect work\n";
    EXPECT_TRUE(PlayIsolated("work"));
    // The lock open, its own work is done; the puzzle behind it is not.
    m_Scripts["done"] = "enter 9\ngiven state Screen_01 m_bLockOpened=1\nexpect no-work\nexpect work 1\n";
    EXPECT_TRUE(PlayIsolated("done"));
    m_Scripts["wrong"] = "enter 9\nexpect work\n";
    const ::testing::AssertionResult wrong = PlayIsolated("wrong");
    ASSERT_FALSE(wrong);
    EXPECT_NE(std::string(wrong.message()).find("line 2 (state 9): Screen_90 reports no work"), std::string::npos)
        << wrong.message();
    Scene().m_bPuzzleOpen = false;
    m_Scripts["all"] = "enter 9\nexpect work 1\n";
    const ::testing::AssertionResult all = PlayIsolated("all");
    ASSERT_FALSE(all);
    EXPECT_NE(std::string(all.message()).find("reports no work"), std::string::npos) << all.message();
}

// The hint pressed through its button: where the first path lands, and
// whether the widget there can be clicked.
TEST_F(Runner, ExpectHintPressesTheButtonAndNamesWhereThePathLands)
{
    m_Scripts["entry"] = "enter 9\nexpect hint Target_zoom_1\n";
    ASSERT_TRUE(PlayIsolated("entry"));
    // The entry's point kept the charge: the next press needs no wait.
    EXPECT_TRUE(m_app->m_HintManager.IsHintCharged());
    m_Scripts["other"] = "enter 9\nexpect hint Target_sign\n";
    const ::testing::AssertionResult other = PlayIsolated("other");
    ASSERT_FALSE(other);
    EXPECT_NE(std::string(other.message()).find("the hint points at Target_zoom_1, not at Target_sign"),
              std::string::npos)
        << other.message();
    m_Scripts["none"] = "enter 9\nexpect hint none\n";
    EXPECT_FALSE(PlayIsolated("none"));
    // An entry no longer a target, still pointed at: nothing there answers.
    Scene().RemoveTargetObject("Target_zoom_1");
    m_Scripts["gone"] = "enter 9\nexpect hint Target_zoom_1\n";
    const ::testing::AssertionResult gone = PlayIsolated("gone");
    ASSERT_FALSE(gone);
    EXPECT_NE(std::string(gone.message()).find("where no shown widget answers a click"), std::string::npos)
        << gone.message();
    // Every hint a step starts is checked when the fixture asks for it.
    m_bCheckEveryHint = true;
    m_Scripts["pressed"] = "enter 9\nclick GAMEMENU_R_HINTSKIP_button\n";
    const ::testing::AssertionResult pressed = PlayIsolated("pressed");
    ASSERT_FALSE(pressed);
    EXPECT_NE(std::string(pressed.message()).find("line 2 (state 9): the hint points at"), std::string::npos)
        << pressed.message();
}

TEST_F(Runner, ExpectHintNoneWhereTheChainHasNothingAndNeverInASkip)
{
    m_Scripts["pointed"] = "enter 9\nexpect hint none\n";
    const ::testing::AssertionResult pointed = PlayIsolated("pointed");
    ASSERT_FALSE(pointed);
    EXPECT_NE(std::string(pointed.message()).find("the hint points at 250,250 (Target_zoom_1)"), std::string::npos)
        << pointed.message();
    // The lock open and no puzzle to go to: the fallback has nothing.
    Scene().m_bPuzzleOpen = false;
    m_Scripts["nothing"] = "enter 9\ngiven state Screen_01 m_bLockOpened=1\nexpect hint none\n";
    EXPECT_TRUE(PlayIsolated("nothing"));
    // In the puzzle the button skips it.
    m_Scripts["skip"] = "enter 10\nexpect hint p1_wheel\n";
    const ::testing::AssertionResult skip = PlayIsolated("skip");
    ASSERT_FALSE(skip);
    EXPECT_NE(std::string(skip.message()).find("the hint button skips the puzzle here"), std::string::npos)
        << skip.message();
    EXPECT_EQ(dynamic_cast<TTestPuzzle&>(*m_app->GetSceneOfState(kPuzzleState)).m_iWheel, 0);
}

// A hint pressed while the scene reports work of its own leads somewhere:
// the story's check fires on a hint that shows nothing, and only then.
TEST_F(Runner, AHintPressWhereTheSceneHasWorkMustLeadSomewhere)
{
    const struct {
        const char* name;
        bool forgets;
        bool lockOpened;
        bool passes;
    } cases[] = {
        {"points", false, false, true},
        {"forgets", true, false, false},
        {"forgets-without-work", true, true, true},
    };
    m_bCheckEveryHint = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Scripts[c.name] = std::string("enter 9\n") + (c.lockOpened ? "given state Screen_01 m_bLockOpened=1\n" : "") +
                            "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                            "click GAMEMENU_R_HINTSKIP_button\n";
        TTestScene::s_bHintForgets = c.forgets;
        const ::testing::AssertionResult played = PlayIsolated(c.name);
        EXPECT_EQ(static_cast<bool>(played), c.passes) << played.message();
        if (!c.passes) {
            EXPECT_NE(std::string(played.message()).find("reports work of its own, and the hint press leads nowhere"),
                      std::string::npos)
                << played.message();
        }
    }
    TTestScene::s_bHintForgets = false;
}

// Where the scene or its sub-screens report work, a hint pressed points
// into the scene: a hint that goes to its last step there, which says
// nothing is left here, fails the story's check, and so does a player's
// step that does work the scene's own work query did not report (the hint
// follows that query). The same steps where the work is reported pass.
TEST_F(Runner, TheHintAndTheWorkQueryFollowTheWorkDoneInTheScene)
{
    const struct {
        const char* name;
        const char* steps;
        bool skipsWays;
        const char* failure;  // null: passes
    } cases[] = {
        {"the hint into a sub-screen", "given state Screen_01 m_bLockOpened=1\nclick GAMEMENU_R_HINTSKIP_button\n",
         false, nullptr},
        {"the hint past it", "given state Screen_01 m_bLockOpened=1\nclick GAMEMENU_R_HINTSKIP_button\n", true,
         "reports work, and the hint says nothing is left here"},
        {"work the query reports", "given state Screen_01 m_bLockOpened=0\nclick Target_sign\n", false, nullptr},
        {"work it does not", "given state Screen_01 m_bLockOpened=1\nclick Target_sign\n", false,
         "had work its work query did not report"},
        {"a look that is no work", "given state Screen_01 m_bLockOpened=1\nclick Target_zoom_1\nwait 1 s\n", false,
         nullptr},
    };
    m_bCheckEveryHint = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Scripts[c.name] = std::string("enter 9\n") + c.steps;
        TTestScene::s_bHintSkipsItsWays = c.skipsWays;
        const ::testing::AssertionResult played = PlayIsolated(c.name);
        EXPECT_EQ(static_cast<bool>(played), c.failure == nullptr) << played.message();
        if (c.failure != nullptr) {
            EXPECT_NE(std::string(played.message()).find(c.failure), std::string::npos) << played.message();
        }
    }
    TTestScene::s_bHintSkipsItsWays = false;
}

// Another scene's state cannot be given: it would not be entered, and the
// element made for it would leave it without its targets.
TEST_F(Runner, AGivenStateOfAnotherSceneIsRefusedNamingIt)
{
    m_Scripts["other"] = "enter 9\ngiven state Screen_02 m_bMapTaken=1\n";
    const ::testing::AssertionResult isolated = PlayIsolated("other");
    ASSERT_FALSE(isolated);
    EXPECT_NE(std::string(isolated.message())
                  .find("line 2 (state 9): given state Screen_02 is not the segment's own scene Screen_01"),
              std::string::npos)
        << isolated.message();
    const ::testing::AssertionResult chained = PlayChain({"other"});
    ASSERT_FALSE(chained);
    EXPECT_NE(std::string(chained.message()).find("given state Screen_02 is not the segment's own scene"),
              std::string::npos)
        << chained.message();
}

// Counts of held items, the held widget, the right click that sends it
// home, frames waited.
TEST_F(Runner, CountsTheHeldAndDropsIt)
{
    m_Scripts["held"] =
        "given item inventory_coin_cnt1\n"
        "given item inventory_coin_cnt2\n"
        "given item inventory_key\n"
        "enter 9\n"
        "expect item inventory_coin count 2\n"
        "expect item inventory_key count 1\n"
        "expect item inventory_box count 0\n"
        "expect held nothing\n"
        "click inventory_key\n"
        "expect held inventory_key\n"
        "drop\n"
        "expect held nothing\n"
        "expect item inventory_key\n";
    ASSERT_TRUE(PlayIsolated("held"));
    const struct {
        const char* step;
        const char* why;
    } wrong[] = {
        {"expect item inventory_coin count 3\n", "item inventory_coin counts 2"},
        {"expect held inventory_key\n", "nothing is held"},
        {"drop\n", "nothing is held"},
    };
    for (const auto& c : wrong) {
        m_Scripts["wrong"] = std::string("enter 9\n") + c.step;
        const ::testing::AssertionResult result = PlayIsolated("wrong");
        ASSERT_FALSE(result) << c.step;
        EXPECT_NE(std::string(result.message()).find(c.why), std::string::npos) << result.message();
    }
    m_Scripts["plain"] = "enter 9\n";
    m_Scripts["frames"] = "enter 9\nwait 250 frames\n";
    ASSERT_TRUE(PlayIsolated("plain"));
    ASSERT_TRUE(PlayIsolated("frames"));
    ASSERT_GE(m_Report.size(), 2u);
    EXPECT_EQ(m_Report.back().frames - m_Report[m_Report.size() - 2].frames, 251);
}

// The map shows only the places the player can reach: a travel elsewhere
// says so.
TEST_F(Runner, ATravelThePlaceTheMapCannotReachSaysSo)
{
    m_Scripts["far"] = "given Screen_02.m_bMapTaken = 1\nenter 9\ntravel 29\n";
    const ::testing::AssertionResult far = PlayIsolated("far");
    ASSERT_FALSE(far);
    EXPECT_NE(std::string(far.message()).find("line 3 (state 9): the map cannot reach state 29 ("),
              std::string::npos)
        << far.message();
}

TEST_F(Runner, ThePlayerStartsAsANewGameLeavesHim)
{
    StartWalk();
    ASSERT_FALSE(HasFatalFailure());
    // The composites as the program's start builds them.
    EXPECT_EQ(m_app->m_Inventory.GetComplexItems().size(), 9u);
    EXPECT_NE(m_app->m_Inventory.FindComplexItem("inventory_box"), nullptr);
    // The difficulty chosen, in the profile too: a load reads it from there.
    EXPECT_EQ(GameApp::GetDifficultyOptions(), TDifficulty::kDefaultOptions);
    m_app->SetState(kMainState, false);
    const std::string path = m_home.String() + "/difficulty.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->GetMenu()->m_Difficulty.m_iOptions = 0;
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_EQ(GameApp::GetDifficultyOptions(), TDifficulty::kDefaultOptions);
}

TEST_F(Runner, SeedWidthAndRecording)
{
    const std::string demo = m_home.String() + "/walk.dmo";
    m_Options = {.seed = 7, .width = 1360, .recordFile = demo};
    m_Scripts["short"] = "enter 9\nclick Target_sign\n";
    ASSERT_TRUE(PlayIsolated("short"));
    EXPECT_EQ(m_app->m_iWidth, 1360);
    StopApp();
    EXPECT_TRUE(std::filesystem::exists(demo));
}

} // namespace
} // namespace SceneTest
