// Scene 15's differences puzzle on the whole demo data through the window
// system: the entry and the count text, the wardrobe opening at the ninth
// animation's end, the skip, the solve run once (late animation ends, a
// difference left after the skip), the man and his belt, the forced
// return, re-entry after the solve, the click penalty, the save element
// with untrusted values, the hint and the work query.

#include <tinyxml.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/core/hxHelpers.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "scenes/Screen_15P1.h"

namespace SceneTest {
namespace Screen15P1Cases {

// Each test drives the real game through ScreenWalk: Enter or a bare SetState brings up the
// puzzle, text scripts click and wait, and the checks then read scene fields, target lists, played
// files and shown text. The scene's m_iCurState orders everything: 0 while differences are sought,
// 1 once the wardrobe is open, 2 once the belt is taken, after which the game returns to the room.
// The helpers below build on that order, so FreeTheMan needs stage 1, reached by nine finds or by
// ChargeSkip followed by Skip. Loops that try several cases call Enter again for each one, so a
// case starts from a new game.
constexpr TGameState kRoom = 32;
constexpr TGameState kPuzzle = 33;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";
constexpr const char* kWin = "screen\\screen_15_p1\\win.xml";
constexpr const char* kShake = "screen\\screen_15_p1\\wardrobe_shake.xml";
constexpr const char* kLocked =
    "Something is locked in the wardrobe. I'd better overcome fear and find out what is inside.";
constexpr const char* kWhoIsThis = "What?! Who is this man and who could leave him like that? I'd better help him.";
constexpr const char* kPlea = "Thank you, miss! I thought I'll be dead soon. Could you help untie me, please?";
// A single bit within m_iOptions: the penalty test sets it with | and clears it with & ~, leaving
// the other default options as they are.
constexpr int kPenaltyOption = 16;

// The result serves both as the argument of Playing and inside a "wait anim" script line, so both
// refer to an animation by the same path.
std::string Anim(const std::string& name)
{
    return "screen\\screen_15_p1\\" + name + ".xml";
}

// Clicks on the differences, one frame apart.
std::string ClickDifferences(const std::vector<int>& numbers)
{
    // No wait is put between the clicks, so earlier difference animations are still running when
    // later ones start. Tests that need an animation finished append their own "wait anim" line.
    std::string steps;
    for (int n : numbers)
        steps += "click P" + std::to_string(n) + "\n";
    return steps;
}

class Differences : public ScreenWalk<TScreen_15P1, kPuzzle> {
protected:
    // A new game entered straight into the puzzle and faded in.
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        // A fatal failure inside NewGame only leaves NewGame, so it is checked here before m_app
        // is used. The options go in before SetState so that the puzzle is entered with them
        // already in force.
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kPuzzle, false);
        ASSERT_EQ(GameApp::GetState(), kPuzzle);
        Play(kFadeIn);
    }
    int Successes() const
    {
        // Summing the three sounds makes the result independent of which one was played. Tests
        // expect exactly 1 per solve, also after a second Enter in the same test, so the counts
        // must start over with a new game.
        return CountPlayed("SE_SUCCESS1") + CountPlayed("SE_SUCCESS2") + CountPlayed("SE_SUCCESS3");
    }
    void ChargeSkip()
    {
        // The elapsed time handed over is one second beyond the recharge time, so no test has to
        // wait for the charge. The step gives the game a frame to take it in before the assertion.
        m_app->m_HintManager.StartSkipMode("p_15P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    void Skip() { Click("GAMEMENU_R_HINTSKIP_button"); }
    std::vector<std::string> Targets()
    {
        // The list order is kept and the cursor kind appended, as in "P1:1", so one comparison
        // catches a missing, extra, reordered or wrongly typed target.
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    // The man freed and the belt lying there.
    void FreeTheMan()
    {
        // Two clicks are needed, each after the preceding animation: the first starts
        // save_Brannoc_1, the second save_Brannoc_2 and makes the belt pickable. Call it only once
        // the wardrobe has opened, because Target_Brannoc does not exist before that.
        Play("wait anim " + std::string(kWin) + "\nclick Target_Brannoc\nwait anim " + Anim("save_Brannoc_1") +
             "\nclick Target_Brannoc\nwait anim " + Anim("save_Brannoc_2") + "\n");
    }
    TiXmlElement* Inner() { return SavedElement("Screen_15P1_State", "Screen_15P1"); }
    // Saved (the puzzle's element written), edited, loaded back and entered.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        // With no edit given this is a plain save and load. A fatal failure in the reload ends the
        // helper early, and the puzzle is entered by hand only if the load did not already end
        // there.
        SaveEditAndReload("Screen_15P1_State", "Screen_15P1", edit);
        if (HasFatalFailure())
            return;
        if (GameApp::GetState() != kPuzzle)
            m_app->SetState(kPuzzle, false);
        Step(1);
    }
};

// --- Entering ---------------------------------------------------------------------------

TEST_F(Differences, TheEntryListsTheNineDifferencesShowsTheCountAndShakesTheWardrobe)
{
    // Enter is not used here because it plays the fade-in to its end, and the checks up to kFadeIn
    // must see the scene before that: the idle loop runs, the shake does not.
    NewGame();
    m_app->SetState(kPuzzle, false);
    const std::vector<std::string> expected = {"Target_Back:5", "P1:1", "P2:1", "P3:1", "P4:1",
                                               "P5:1",          "P6:1", "P7:1", "P8:1", "P9:1"};
    EXPECT_EQ(Targets(), expected);
    EXPECT_EQ(Task(), TScreen_15P1::CountKey(9));
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Music(), 5);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_TRUE(Playing(Anim("loop_Brannoc_idle")));
    EXPECT_FALSE(Playing(kShake));
    Play(kFadeIn);
    EXPECT_TRUE(Playing(kShake));
    // The text belongs to the end of the shake, not its start, so it must still be empty here.
    EXPECT_EQ(Message(), "");
    Play(std::string("wait anim ") + kShake + "\n");
    EXPECT_EQ(Message(), kLocked);
}

// --- The differences and the wardrobe --------------------------------------------------

TEST_F(Differences, TheCountFollowsEachDifferenceAndTheWardrobeOpensAtTheNinthAnimationsEnd)
{
    Enter();
    // Eight numbers out of sequence, with 5 held back, so the count is shown to depend on how many
    // are found and not on which or in what order.
    const int order[] = {4, 9, 1, 7, 2, 8, 3, 6};
    int left = 9;
    for (int n : order) {
        Play(ClickDifferences({n}));
        --left;
        EXPECT_EQ(Task(), TScreen_15P1::CountKey(left)) << n;
        EXPECT_EQ(Scene().m_iDifferenceCnt, left);
        // Difference n owns bit n, and bit 0 stays unused: P4 sets 16, P9 sets 512.
        EXPECT_NE(Scene().m_iFound & (1 << n), 0) << n;
        EXPECT_FALSE(Scene().IsTarget("P" + std::to_string(n)));
        EXPECT_TRUE(Playing(Anim("P" + std::to_string(n))));
    }
    // An animation ending with one difference still missing must not open the wardrobe, so the
    // stage stays 0.
    Play("wait anim " + Anim("P6") + "\n");
    EXPECT_EQ(Task(), TScreen_15P1::CountKey(1));
    EXPECT_EQ(Scene().m_iCurState, 0);
    Play(ClickDifferences({5}));
    EXPECT_EQ(Task(), "");
    EXPECT_EQ(Scene().m_iFound, TScreen_15P1::kAllFound);
    // The last click opens nothing yet.
    EXPECT_EQ(Scene().m_iCurState, 0);
    EXPECT_FALSE(Playing(kWin));
    // -1 means the name is not in the target list; the man becomes a target only when the wardrobe
    // opens.
    EXPECT_EQ(TargetKind("Target_Brannoc"), -1);
    Play("wait anim " + Anim("P5") + "\n");
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_TRUE(Playing(kWin));
    EXPECT_EQ(TargetKind("Target_Brannoc"), 2);
    EXPECT_EQ(Message(), kWhoIsThis);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Successes(), 1);
}

TEST_F(Differences, TheSkipKeepsTheMaskAndTheCountAndOpensTheWardrobe)
{
    Enter();
    Play(ClickDifferences({2, 5, 7}) + "wait anim " + Anim("P7") + "\n");
    ChargeSkip();
    Skip();
    EXPECT_EQ(Scene().m_iCurState, 1);
    // The skip does not fill in the missing finds: the mask stays 4 + 32 + 128 = 164 and the count
    // 9 - 3 = 6. An open wardrobe therefore does not imply a full mask.
    EXPECT_EQ(Scene().m_iFound, (1 << 2) | (1 << 5) | (1 << 7));
    EXPECT_EQ(Scene().m_iDifferenceCnt, 6);
    EXPECT_FALSE(Scene().m_bAchievementSkipIsNotUsed);
    EXPECT_TRUE(Playing(kWin));
    EXPECT_EQ(TargetKind("Target_Brannoc"), 2);
    EXPECT_EQ(Task(), "");
    EXPECT_EQ(Successes(), 1);
}

// The solve runs once: difference animations ending after the mask is full,
// and differences left after a skip, reach nothing.
TEST_F(Differences, TheSolveRunsOnceWhateverEndsOrIsClickedAfterIt)
{
    {
        SCOPED_TRACE("nine clicks, nine ends after the mask is full");
        Enter();
        // All nine clicks land before the first animation ends, so every one of the nine ends
        // meets a full mask. The extra second after P9 lets stragglers finish, and a repeated
        // solve would show as a second success sound.
        Play(ClickDifferences({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(Scene().m_iCurState, 0);
        Play("wait anim " + Anim("P9") + "\nwait 1 s\n");
        EXPECT_EQ(Scene().m_iCurState, 1);
        EXPECT_EQ(Successes(), 1);
        FreeTheMan();
        EXPECT_EQ(Scene().m_iBrannocClicked, 2);
        // A solve run again by a late end would have put the man back on the target list.
        EXPECT_EQ(TargetKind("Target_Brannoc"), -1);
    }
    {
        SCOPED_TRACE("differences left after the skip");
        Enter();
        Play(ClickDifferences({1, 2, 3, 4, 5, 6, 7}) + "wait anim " + Anim("P7") + "\n");
        ChargeSkip();
        Skip();
        // P8 and P9 were never found, yet the skip drops them from the targets, leaving just the
        // background and the man.
        EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "Target_Brannoc:2"}));
        FreeTheMan();
        Play("click belt\n");
        ASSERT_EQ(Scene().m_iCurState, 2);
        // The return's two seconds hold them: a press reaches nothing.
        ClickBeneath("P8");
        ClickBeneath("P9");
        // One second is short of the two-second return, so the puzzle is still up and its fields
        // can be checked after the presses.
        Play("wait 1 s\n");
        EXPECT_EQ(GameApp::GetState(), kPuzzle);
        EXPECT_EQ(Scene().m_iCurState, 2);
        // Seven were found before the skip, 9 - 7 = 2, and the presses on P8 and P9 must not lower
        // that.
        EXPECT_EQ(Scene().m_iDifferenceCnt, 2);
        EXPECT_EQ(TargetKind("Target_Brannoc"), -1);
        EXPECT_EQ(Task(), "");
        EXPECT_EQ(Successes(), 1);
        EXPECT_FALSE(Work(0));
    }
}

// --- The man and his belt --------------------------------------------------------------

TEST_F(Differences, TheManTalksThenGivesHisBeltAndAThirdClickDoesNothing)
{
    Enter();
    // The stage is awaited first because win.xml starts only when a difference animation ends with
    // the mask full; right after the clicks it is not playing yet.
    Play(ClickDifferences({1, 2, 3, 4, 5, 6, 7, 8, 9}) + "wait Screen_15P1.m_iCurState == 1\nwait anim " + kWin +
         "\n");
    Play("click Target_Brannoc\n");
    EXPECT_EQ(Scene().m_iBrannocClicked, 1);
    EXPECT_TRUE(Playing(Anim("save_Brannoc_1")));
    EXPECT_EQ(Message(), kPlea);
    EXPECT_FALSE(IsPickable("belt"));
    Play("wait anim " + Anim("save_Brannoc_1") + "\nclick Target_Brannoc\n");
    EXPECT_EQ(Scene().m_iBrannocClicked, 2);
    EXPECT_TRUE(Playing(Anim("save_Brannoc_2")));
    EXPECT_TRUE(IsPickable("belt"));
    EXPECT_EQ(TargetKind("Target_Brannoc"), -1);
    Play("wait anim " + Anim("save_Brannoc_2") + "\n");
    // Emptying the text first lets the final check on Message prove that the third click brought
    // no new line.
    ClearHint();
    // The man is still there to click: nothing follows.
    Click("Target_Brannoc");
    Step(2);
    EXPECT_EQ(Scene().m_iBrannocClicked, 2);
    EXPECT_FALSE(Playing(Anim("save_Brannoc_1")));
    EXPECT_FALSE(Playing(Anim("save_Brannoc_2")));
    EXPECT_EQ(Message(), "");
}

TEST_F(Differences, TheBeltBringsTheGameBackTwoSecondsLaterEvenDuringAFadeOut)
{
    Enter();
    ChargeSkip();
    Skip();
    FreeTheMan();
    Play("click belt\n");
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_belt"));
    // A fade-out already running (looped, so it still runs at the return).
    (void)TScene::Play(kFadeOut, nullptr, true);
    // Halfway through the delay the game must still be in the puzzle, which separates a timed
    // return from an immediate one.
    Play("wait 1 s\n");
    EXPECT_EQ(GameApp::GetState(), kPuzzle);
    // Scripts name states by number: 32 here is kRoom and has to change along with it.
    Play("wait state 32\n");
    EXPECT_EQ(GameApp::GetState(), kRoom);
}

// --- Coming back after the solve --------------------------------------------------------

TEST_F(Differences, ReEntryAfterTheSolveShowsNoCountAndNoSkipButTheWardrobeStillShakes)
{
    // Stage 1 leaves with the man still in the wardrobe, by a direct state change; stage 2 leaves
    // through the belt's own return.
    for (int stage : {1, 2}) {
        SCOPED_TRACE(stage);
        Enter();
        ChargeSkip();
        Skip();
        if (stage == 2) {
            FreeTheMan();
            Play("click belt\nwait state 32\n");
        } else {
            m_app->SetState(kRoom, false);
        }
        // Removes text left from the first visit, so the message checked at the end can only come
        // from this entry's shake.
        ClearHint();
        m_app->SetState(kPuzzle, false);
        EXPECT_EQ(Scene().m_iCurState, stage);
        EXPECT_EQ(Task(), "");
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        Play(std::string(kFadeIn) + "wait anim " + kShake + "\n");
        EXPECT_EQ(Message(), kLocked);
    }
}

// --- Presses beside the differences ----------------------------------------------------

TEST_F(Differences, SixPressesBesideTheDifferencesStartThePenaltyAndADifferenceClearsTheCount)
{
    const struct {
        const char* name;
        int options;
        bool differenceBetween;
        bool penalty;
    } cases[] = {
        {"six presses", TDifficulty::kDefaultOptions | kPenaltyOption, false, true},
        {"a difference in between", TDifficulty::kDefaultOptions | kPenaltyOption, true, false},
        {"the option off", TDifficulty::kDefaultOptions & ~kPenaltyOption, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.options);
        const auto press = [this] {
            // A point that hits no difference; the margin is added to x so the press follows the
            // scene's horizontal offset on screen.
            ClickAt(512 + hxScreenMarginX(), 60);
            AdvanceSeconds(0.1);
        };
        // Five presses here and one after the optional difference make six. Finding P3 in between
        // empties m_ClickTimes, so the last press counts as the first of a new series and no
        // penalty starts.
        for (int i = 0; i < 5; ++i)
            press();
        if (c.differenceBetween) {
            Click("P3");
            EXPECT_TRUE(Scene().m_ClickTimes.empty());
            EXPECT_EQ(Scene().m_iDifferenceCnt, 8);
        }
        press();
        EXPECT_EQ(m_app->m_Cursor.IsClickPenaltyActive(), c.penalty);
        // A penalty left active could carry over into the next case of the loop.
        m_app->m_Cursor.ClearClickPenalty();
    }
}

// --- The save element ----------------------------------------------------------------------

TEST_F(Differences, TheElementKeepsTheFoundDifferencesAndADifferenceSavedWhilePlayingStillOpensTheWardrobe)
{
    Enter();
    Play(ClickDifferences({2, 5, 7}) + "wait anim " + Anim("P7") + "\n");
    m_app->m_HintManager.StartSkipMode("p_15P1_skip", 12.7);
    SaveEditAndLoad();
    TiXmlElement* inner = Inner();
    ASSERT_NE(inner, nullptr);
    std::vector<std::string> attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes.push_back(a->Name());
    const std::vector<std::string> expected = {"version", "m_fSkipPassedTime", "m_iFound", "m_iBrannocClicked",
                                               "m_iDifferenceCnt"};
    // Guards the begin() + 5 range below. Only the first five attributes are pinned, in order, so
    // further ones may follow them; the child elements are compared as a complete list.
    ASSERT_GE(attributes.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(attributes.begin(), attributes.begin() + 5), expected);
    std::vector<std::string> children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children.push_back(child->Value());
    const std::vector<std::string> animations = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9",
                                                 "win", "save_Brannoc_1", "save_Brannoc_2", "HiddenObjectGame"};
    EXPECT_EQ(children, animations);
    EXPECT_EQ(Scene().m_iFound, (1 << 2) | (1 << 5) | (1 << 7));
    EXPECT_EQ(Scene().m_iDifferenceCnt, 6);
    EXPECT_FALSE(Scene().IsTarget("P5"));
    EXPECT_TRUE(Scene().IsTarget("P6"));
    EXPECT_EQ(Task(), TScreen_15P1::CountKey(6));
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);

    // The last six found and saved before their animations end: the loaded
    // ones end with the solve check.
    Play(kFadeIn + ClickDifferences({1, 3, 4, 6, 8, 9}));
    SaveEditAndLoad();
    EXPECT_EQ(Scene().m_iCurState, 0);
    Play("wait Screen_15P1.m_iCurState == 1\n");
    EXPECT_EQ(TargetKind("Target_Brannoc"), 2);
    EXPECT_EQ(Successes(), 1);
}

// Values no play reaches read as the nearest sound state.
TEST_F(Differences, UntrustedValuesReadAsASoundState)
{
    // The count is derived from the mask, whatever was saved: 4096 | 1 | 4 keeps only bit 2, so 9
    // - 1 = 8, and mask 6 is P1 and P2, so 42 becomes 7. Clicks are clamped to 0..2, so 7 gives 2
    // and -3 gives 0. A stage out of range is not clamped but falls back to 0, so 5 gives 0 and
    // not 2.
    const struct {
        const char* name;
        int found;
        int clicked;
        int count;
        int stage;
        int wantFound;
        int wantClicked;
        int wantCount;
        int wantStage;
    } cases[] = {
        {"every bit", -1, 0, 9, 0, 1022, 0, 0, 0},
        {"bits outside 1..9", 4096 | 1 | 4, 0, 9, 0, 4, 0, 8, 0},
        {"a count that disagrees", 6, 1, 42, 1, 6, 1, 7, 1},
        {"clicks above two", 0, 7, 9, 1, 0, 2, 9, 1},
        {"clicks below zero", 0, -3, 9, 1, 0, 0, 9, 1},
        {"a stage above two", 0, 0, 9, 5, 0, 0, 9, 0},
        {"a stage below zero", 0, 0, 9, -1, 0, 0, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            inner.SetAttribute("m_iFound", c.found);
            inner.SetAttribute("m_iBrannocClicked", c.clicked);
            inner.SetAttribute("m_iDifferenceCnt", c.count);
            // The stage is stored in the HiddenObjectGame child, not among the puzzle's own
            // attributes, so the edit has to go one level down.
            inner.FirstChildElement("HiddenObjectGame")->SetAttribute("m_iCurState", c.stage);
        });
        EXPECT_EQ(Scene().m_iFound, c.wantFound);
        EXPECT_EQ(Scene().m_iBrannocClicked, c.wantClicked);
        EXPECT_EQ(Scene().m_iDifferenceCnt, c.wantCount);
        EXPECT_EQ(Scene().m_iCurState, c.wantStage);
    }
}

TEST_F(Differences, OnlyTheNamesP1ToP9AreDifferences)
{
    // A name counts only as a capital P followed by exactly one digit from 1 to 9, which rules out
    // P0, P10 and the zero-padded P01.
    const struct {
        const char* name;
        int number;  // 0: none
    } cases[] = {{"P1", 1}, {"P9", 9}, {"P0", 0}, {"P10", 0}, {"P01", 0}, {"P-", 0},
                 {"Px", 0}, {"Q1", 0}, {"P", 0},  {"", 0},    {"p1", 0}};
    // An empty result is turned into 0, which no real difference uses, so one integer column
    // covers both outcomes.
    for (const auto& c : cases)
        EXPECT_EQ(TScreen_15P1::DifferenceNumber(c.name).value_or(0), c.number) << c.name;
}

// --- Hint and work --------------------------------------------------------------------------

TEST_F(Differences, TheHintPointsAtTheManThenTheBeltAndWorkEndsWithTheBelt)
{
    Enter();
    EXPECT_TRUE(Work(0));
    ChargeSkip();
    Skip();
    Play("wait anim " + std::string(kWin) + "\n");
    // The hint follows the next step to take: the man while he still has to be clicked, then the
    // belt once he is freed.
    ExpectHint(true, "Target_Brannoc", nullptr);
    EXPECT_TRUE(Work(0));
    FreeTheMan();
    ExpectHint(true, "belt", nullptr);
    // With 1151 already in the visited list the query answers no, even though the belt still lies
    // there to be picked up.
    std::vector<int> visited{1151};
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    Play("click belt\n");
    EXPECT_FALSE(Work(3));
    // Done: the hint goes to scene 15's fallback and is not used up.
    EXPECT_FALSE(Hint());
}

} // namespace
} // namespace SceneTest
