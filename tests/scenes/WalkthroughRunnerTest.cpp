// The walkthrough runner on the test scene: the script reader's forms, each
// step kind and given form, a time-out, the chain against isolation, and a
// sound the data lacks.

#include <filesystem>

#include "TestScenes.h"
#include "WalkthroughHarness.h"
#include "audio/SoundEffectTable.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "gameplay/Inventory.h"
#include "storage/GroupFileStore.h"

namespace SceneTest {
namespace {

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
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseSegment(c.text, "seg", segment, error)) << c.text;
        EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
    }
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
