// Scene 7's clock-hands lock on the whole demo data through the window
// system: the glass, the doors and the cracker, the fourth gem carried from
// its shelf, gems in every order and gems that must not count, the clocks
// turned to the note's positions with the note pinned before or after, a
// solve reached while the note is still being pinned, turning after the
// solve, the skip, the clock face and the gas jet with the timed return,
// leaving during a gem's animation, and the save element with crafted
// values.

#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_07P1.h"

namespace SceneTest {
namespace Screen07P1Cases {

constexpr TGameState kWorkshop = 19;
constexpr TGameState kLock = 20;
constexpr const char* kTask = "Put all clock hands as shown on the note.";
constexpr const char* kUnknownArrows = "I am afraid I don't know the right position of arrows to unlock the lock.";
constexpr const char* kUseNote = "screen\\screen_07_p1\\use_note.xml";
constexpr const char* kFadeIn = "screen\\fadeinfadeout\\fadein_animation.xml";
constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

// The fewest clicks from 4, 4, 4, 4 to 3, 2, 1, 2.
const std::vector<int> kSolutionClicks{2, 2, 3, 3, 3, 4, 4, 4};

std::string Gem(int n)
{
    return "inventory_toolbox_key_" + std::to_string(n);
}

class ClockLock : public ScreenWalk<TScreen_07P1, kLock> {
protected:
    // A new game entered straight into the lock and faded in.
    void Enter()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kLock, false);
        ASSERT_EQ(GameApp::GetState(), kLock);
        Play(std::string("wait anim ") + kFadeIn + "\n");
        m_pSounds->m_Calls.clear();
    }
    // The glass opened by the magnet.
    void Open()
    {
        Enter();
        ASSERT_FALSE(HasFatalFailure());
        Give("inventory_zipper_slider");
        Play("use inventory_zipper_slider on Target_glass\nwait anim screen\\screen_07_p1\\use_magnite.xml\n");
    }
    // Door 2 opened: the fourth gem lies on its shelf.
    void OpenDoor2()
    {
        Give("inventory_mermaid_figurine");
        Play("use inventory_mermaid_figurine on door2_cl\nwait anim screen\\screen_07_p1\\use_mermaid.xml\n");
    }
    // Gem n into the owl, its animation waited for: 4 comes from the shelf.
    void InsertGem(int n, bool wait = true)
    {
        const std::string end =
            wait ? "wait anim screen\\screen_07_p1\\use_key" + std::to_string(n) + ".xml\n" : std::string();
        if (n == 4) {
            Play("carry toolbox_key_4 to Target_owl\n" + end);
            return;
        }
        Give(Gem(n).c_str());
        Play("use " + Gem(n) + " on Target_owl\n" + end);
    }
    void PinNote(bool wait = true)
    {
        Give("inventory_note");
        Play(std::string("use inventory_note on Target_note\n") + (wait ? std::string("wait anim ") + kUseNote + "\n" : ""));
    }
    // The glass open, door 2 open and all gems in: the clocks are shown.
    void AllGems()
    {
        Open();
        ASSERT_FALSE(HasFatalFailure());
        OpenDoor2();
        for (int n : {2, 3, 4})
            InsertGem(n);
    }
    // Clicks on the clocks one frame apart, then every clock animation ends.
    void Turn(const std::vector<int>& clocks)
    {
        std::string steps;
        for (int k : clocks)
            steps += "click Target_clock" + std::to_string(k) + "\n";
        Play(steps + "wait 1 s\n");
    }
    std::vector<int> Code()
    {
        const TScreen_07P1& scene = Scene();
        return {scene.m_iCode[0], scene.m_iCode[1], scene.m_iCode[2], scene.m_iCode[3]};
    }
    int Successes() const
    {
        return CountPlayed("SE_SUCCESS1") + CountPlayed("SE_SUCCESS2") + CountPlayed("SE_SUCCESS3");
    }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    void ChargeSkip()
    {
        m_app->m_HintManager.StartSkipMode("p_07P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    TiXmlElement* Inner() { return SavedElement("Screen_07P1State", "Screen_07P1State"); }
    // Saved now, the element changed by `edit`, the game reset and loaded
    // from the text: the lock entered again, no frame played yet.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit)
    {
        SaveEditAndReload("Screen_07P1State", "Screen_07P1State", edit);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(GameApp::GetState(), kLock);
    }
};

// --- Glass, doors, cracker and the fourth gem -----------------------------------------

TEST_F(ClockLock, TheMagnetOpensTheGlassAndTheFigurinesOpenTheDoors)
{
    Enter();
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "Target_glass:2"}));
    Play("click Target_glass\n");
    EXPECT_EQ(Message(), "Locked from inside.");
    EXPECT_EQ(CountPlayed("SE_s7p1_click_glass"), 1);

    Give("inventory_zipper_slider");
    Play("use inventory_zipper_slider on Target_glass\nwait anim screen\\screen_07_p1\\use_magnite.xml\n");
    TScreen_07P1& scene = Scene();
    EXPECT_TRUE(scene.m_bZipperSliderUsed);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_zipper_slider"));
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "Target_note:2", "door1_cl:2", "door2_cl:2",
                                                   "Target_door:2", "Target_owl:2"}));

    // What the zones say with nothing held.
    const struct {
        const char* zone;
        const char* message;
    } kSpeaking[] = {
        {"Target_note", "Someone teared off the note."},
        {"door1_cl", "Someone teared off the note."},
        {"Target_owl", "The diamonds are missing"},
        {"door2_cl", ""},
    };
    for (const auto& row : kSpeaking) {
        SCOPED_TRACE(row.zone);
        m_app->m_HintWindow.ShowText("something", "0xFFFFFFFF");
        Click(row.zone);
        // No words: the box goes.
        EXPECT_EQ(m_app->m_HintWindow.bHintBoxVisible, *row.message != '\0');
        if (*row.message != '\0') {
            EXPECT_EQ(Message(), row.message);
        }
    }
    Play("click Target_door\n");
    EXPECT_EQ(CountPlayed("SE_s7p1_clock_door"), 1);

    Give("inventory_dog_figurine");
    Play("use inventory_dog_figurine on door1_cl\nwait anim screen\\screen_07_p1\\use_dog.xml\n");
    EXPECT_TRUE(scene.m_bDogFigurineUsed);
    EXPECT_TRUE(IsPickable("cracker"));
    EXPECT_EQ(TargetKind("door1_cl"), -1);
    Play("click cracker\nwait 1 s\n");
    EXPECT_TRUE(scene.m_bCrackerTaken);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_cracker"));

    OpenDoor2();
    EXPECT_TRUE(scene.m_bMermaidFigurineUsed);
    EXPECT_EQ(TargetKind("toolbox_key_4"), 15);
    EXPECT_TRUE(Visible("toolbox_key_4"));
    Click("toolbox_key_4");
    Step(2);
    EXPECT_EQ(Carried(), "toolbox_key_4");
    EXPECT_EQ(Property("toolbox_key_4_sh", "AnimColor"), "0x00000000");
    Click("Target_owl");
    Step(2);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(scene.m_iKeyUsed, 2 | 16);
    EXPECT_FALSE(Visible("toolbox_key_4"));
    EXPECT_FALSE(Visible("toolbox_key_4_sh"));
    Play("wait anim screen\\screen_07_p1\\use_key4.xml\n");
    EXPECT_EQ(scene.m_iKeyUsedCnt, 2);
}

// --- The gems ------------------------------------------------------------------------

TEST_F(ClockLock, GemsInAnyOrderFillTheOwlAndTheThirdShowsTheClocks)
{
    const std::vector<std::vector<int>> kOrders{{2, 3, 4}, {2, 4, 3}, {3, 2, 4}, {3, 4, 2}, {4, 2, 3}, {4, 3, 2}};
    for (const std::vector<int>& order : kOrders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        Open();
        ASSERT_FALSE(HasFatalFailure());
        OpenDoor2();
        int mask = 2;
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_FALSE(Visible("Target_clock1"));
            InsertGem(order[i]);
            mask |= 1 << order[i];
            EXPECT_EQ(Scene().m_iKeyUsed, mask);
            EXPECT_EQ(Scene().m_iKeyUsedCnt, static_cast<int>(i) + 2);
        }
        EXPECT_EQ(TargetKind("Target_owl"), -1);
        EXPECT_EQ(CountPlayed("SE_s7p1_use_key"), 3);
        for (const char* clock : {"Target_clock1", "Target_clock2", "Target_clock3", "Target_clock4"}) {
            EXPECT_EQ(TargetKind(clock), 2) << clock;
            EXPECT_TRUE(Visible(clock)) << clock;
        }
        // No note yet: the puzzle waits for it.
        EXPECT_EQ(Scene().m_iCurState, 0);
    }
}

// The first gem is in place from the start and a gem counts once: a held
// gem that fits no empty socket stays in the bar and changes nothing.
TEST_F(ClockLock, AGemWhoseSocketIsFilledDoesNothing)
{
    const struct {
        int before;  // 0: none
        int held;
    } kCases[] = {{0, 1}, {2, 2}, {3, 3}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.held);
        Open();
        ASSERT_FALSE(HasFatalFailure());
        if (row.before != 0)
            InsertGem(row.before);
        const int mask = Scene().m_iKeyUsed;
        const int count = Scene().m_iKeyUsedCnt;
        m_pSounds->m_Calls.clear();
        Give(Gem(row.held).c_str());
        Play("use " + Gem(row.held) + " on Target_owl\nwait 2 s\n");
        EXPECT_EQ(Scene().m_iKeyUsed, mask);
        EXPECT_EQ(Scene().m_iKeyUsedCnt, count);
        EXPECT_EQ(CountPlayed("SE_s7p1_use_key"), 0);
        EXPECT_TRUE(m_app->m_Inventory.HasItem(Gem(row.held)));
    }
}

// --- The clocks ----------------------------------------------------------------------

TEST_F(ClockLock, EachClockTurnsItsRowAndWrapsFromFourToOne)
{
    const struct {
        int clicked;
        std::vector<int> code;
    } kCases[] = {
        {1, {1, 1, 1, 4}},
        {2, {4, 1, 1, 4}},
        {3, {4, 4, 1, 1}},
        {4, {1, 4, 4, 1}},
    };
    AllGems();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.clicked);
        std::fill(std::begin(Scene().m_iCode), std::end(Scene().m_iCode), 4);
        m_pSounds->m_Calls.clear();
        m_app->m_HintWindow.HintBoxText.clear();
        Turn({row.clicked});
        EXPECT_EQ(Code(), row.code);
        EXPECT_EQ(CountPlayed("SE_s7p1_clock"), 1);
        // Without the note every turn ends on the same words.
        EXPECT_EQ(Message(), kUnknownArrows);
    }
}

TEST_F(ClockLock, TheNoteBeforeOrAfterTheClocksSolvesOnce)
{
    for (const bool noteFirst : {true, false}) {
        SCOPED_TRACE(noteFirst ? "note first" : "clocks first");
        AllGems();
        ASSERT_FALSE(HasFatalFailure());
        const int played = m_app->m_iAchievementMGNoSkip;
        if (noteFirst) {
            PinNote();
            EXPECT_EQ(Scene().m_iCurState, 1);
            EXPECT_EQ(Task(), kTask);
            EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
            // The last click turns two clocks: only the first passing end solves.
            Turn(kSolutionClicks);
        } else {
            Turn(kSolutionClicks);
            EXPECT_EQ(Scene().m_iCurState, 0);
            EXPECT_EQ(Message(), kUnknownArrows);
            PinNote();
        }
        EXPECT_EQ(Code(), (std::vector<int>{3, 2, 1, 2}));
        EXPECT_EQ(Scene().m_iCurState, 2);
        EXPECT_EQ(CountPlayed("SE_s7p1_open_door"), 1);
        EXPECT_EQ(Successes(), 1);
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, played + 1);
        EXPECT_EQ(Task(), "");
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_TRUE(IsPickable("clock"));
        EXPECT_TRUE(IsPickable("gas-jet"));

        // Turning on after the solve moves the hands and nothing else.
        Turn({1, 4});
        EXPECT_EQ(Code(), (std::vector<int>{1, 3, 2, 3}));
        Turn({4, 4, 4, 1, 1, 1, 2, 2, 2, 3, 3});
        EXPECT_EQ(Scene().m_iCurState, 2);
        EXPECT_EQ(CountPlayed("SE_s7p1_open_door"), 1);
        EXPECT_EQ(Successes(), 1);
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, played + 1);
    }
}

// The last gem starts the puzzle while the note is still being pinned, and
// the clocks are solved before the note's animation ends: its end neither
// starts the puzzle again nor solves it a second time.
TEST_F(ClockLock, ALockSolvedWhileTheNoteIsPinnedStaysSolved)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    OpenDoor2();
    InsertGem(2);
    InsertGem(3);
    const int played = m_app->m_iAchievementMGNoSkip;
    PinNote(false);
    InsertGem(4);
    ASSERT_TRUE(Playing(kUseNote));
    ASSERT_EQ(Scene().m_iCurState, 1);
    std::string steps;
    for (int k : kSolutionClicks)
        steps += "click Target_clock" + std::to_string(k) + "\n";
    Play(steps + "wait anim screen\\screen_07_p1\\clock1_3.xml\n");
    ASSERT_TRUE(Playing(kUseNote));
    ASSERT_EQ(Scene().m_iCurState, 2);
    Play(std::string("wait anim ") + kUseNote + "\n");
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(CountPlayed("SE_s7p1_open_door"), 1);
    EXPECT_EQ(Successes(), 1);
    EXPECT_EQ(m_app->m_iAchievementMGNoSkip, played + 1);
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Task(), "");
}

TEST_F(ClockLock, TheSkipSolvesTheRunningLockOnce)
{
    AllGems();
    ASSERT_FALSE(HasFatalFailure());
    PinNote();
    ASSERT_EQ(Scene().m_iCurState, 1);
    Scene().m_bAchievementSkipIsNotUsed = true;
    ChargeSkip();
    Click("GAMEMENU_R_HINTSKIP_button");
    Step(5);
    EXPECT_FALSE(Scene().m_bAchievementSkipIsNotUsed);
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(Code(), (std::vector<int>{3, 2, 1, 2}));
    EXPECT_EQ(CountPlayed("SE_s7p1_open_door"), 1);
    EXPECT_EQ(Successes(), 1);
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
}

// --- The clock face, the gas jet and the return --------------------------------------

TEST_F(ClockLock, TheGasJetWaitsForTheClockFaceAndTakingItReturnsAfterTwoSeconds)
{
    AllGems();
    ASSERT_FALSE(HasFatalFailure());
    PinNote();
    Turn(kSolutionClicks);
    ASSERT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(Property("gas-jet", "IgnoreMouseClicks"), "1");
    Play("wait anim screen\\screen_07_p1\\open_door.xml\nclick clock\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_clock_face"));
    EXPECT_EQ(Property("gas-jet", "IgnoreMouseClicks"), "0");
    Play("click gas-jet\n");
    EXPECT_EQ(Scene().m_iCurState, 4);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_broken_gas-jet"));
    AdvanceGameTime(1.8);
    EXPECT_EQ(GameApp::GetState(), kLock);
    EXPECT_FALSE(Playing(kFadeOut));
    AdvanceGameTime(0.3);
    EXPECT_TRUE(Playing(kFadeOut));
    Play("wait state 19\n");
}

// --- Leaving and coming back ---------------------------------------------------------

TEST_F(ClockLock, AGemCutOffByLeavingCountsOnTheWayOutOnce)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    InsertGem(2, false);
    ASSERT_TRUE(Playing("screen\\screen_07_p1\\use_key2.xml"));
    Play("click Target_Back\nwait state 19\n");
    EXPECT_EQ(Scene().m_iKeyUsedCnt, 2);
    EXPECT_EQ(Scene().m_iKeyUsed, 2 | 4);
    m_app->SetState(kLock, false);
    Play(std::string("wait anim screen\\fadeinfadeout\\fadein_animation.xml\nwait 1 s\n"));
    EXPECT_EQ(Scene().m_iKeyUsedCnt, 2);
    EXPECT_EQ(Scene().m_iKeyUsed, 2 | 4);
}

// The clock turns are not saved: the last one cut off by the way back or
// by a save never ran its check. Back in, the clocks stand right and the
// lock is solved, once.
TEST_F(ClockLock, ALastTurnCutOffByLeavingOrBySavingSolvesTheLockOnTheNextVisit)
{
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved and loaded" : "the way back");
        AllGems();
        ASSERT_FALSE(HasFatalFailure());
        PinNote();
        Turn({kSolutionClicks.begin(), kSolutionClicks.end() - 1});
        Play("click Target_clock" + std::to_string(kSolutionClicks.back()) + "\n");
        ASSERT_EQ(Code(), (std::vector<int>{3, 2, 1, 2}));
        ASSERT_EQ(Scene().m_iCurState, 1);
        if (saved) {
            SaveEditAndLoad([](TiXmlElement&) {});
        } else {
            Play("click Target_Back\nwait state 19\n");
            m_app->SetState(kLock, false);
        }
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Scene().m_iCurState, 2);
        EXPECT_EQ(Code(), (std::vector<int>{3, 2, 1, 2}));
        EXPECT_TRUE(IsPickable("clock"));
        EXPECT_TRUE(IsPickable("gas-jet"));
        EXPECT_EQ(Task(), "");
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_EQ(CountPlayed("SE_s7p1_open_door"), 1);
    }
}

TEST_F(ClockLock, ASkipTimeOf12Point7IsSavedAs12AndTheClocksComeBackWhereTheyStood)
{
    AllGems();
    ASSERT_FALSE(HasFatalFailure());
    PinNote();
    Turn({2, 3});
    ASSERT_EQ(Code(), (std::vector<int>{4, 1, 2, 1}));
    AdvanceGameTime(12.65 - m_app->m_HintManager.GetSkipElapsed());
    Play("click Target_Back\nwait state 19\n");
    const std::string path = m_home.String() + "/skip.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    EXPECT_STREQ(Inner()->Attribute("m_fSkipPassedTime"), "12");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kLock, false);
    EXPECT_FLOAT_EQ(Scene().m_fSkipPassedTime, 12.0f);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Task(), kTask);
    EXPECT_EQ(Code(), (std::vector<int>{4, 1, 2, 1}));
    // Each hand at the last frame of its position's animation.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(std::stoi(Property("clock" + std::to_string(k) + "_hand", "TileAnimFrameIndex")),
                  Code()[static_cast<size_t>(k - 1)] - 1)
            << k;
}

// A file's clocks name animations and must wrap, its count drives the
// start, its mask always has key 1: bad values become sound ones.
TEST_F(ClockLock, CraftedSaveValuesAreMadeSound)
{
    const struct {
        const char* attribute;
        const char* value;  // null: removed
        std::function<bool(const TScreen_07P1&)> sound;
    } kCases[] = {
        {"m_iCode0", "0", [](const TScreen_07P1& s) { return s.m_iCode[0] == 4; }},
        {"m_iCode1", "5", [](const TScreen_07P1& s) { return s.m_iCode[1] == 4; }},
        {"m_iCode2", "-7", [](const TScreen_07P1& s) { return s.m_iCode[2] == 4; }},
        {"m_iCode3", nullptr, [](const TScreen_07P1& s) { return s.m_iCode[3] == 4; }},
        {"m_iKeyUsedCnt", "0", [](const TScreen_07P1& s) { return s.m_iKeyUsedCnt == 1; }},
        {"m_iKeyUsedCnt", "9", [](const TScreen_07P1& s) { return s.m_iKeyUsedCnt == 4; }},
        {"m_iKeyUsed", "0", [](const TScreen_07P1& s) { return s.m_iKeyUsed == 2; }},
        {"m_iKeyUsed", "-1", [](const TScreen_07P1& s) { return s.m_iKeyUsed == 30; }},
        {"m_iKeyUsed", "65", [](const TScreen_07P1& s) { return s.m_iKeyUsed == 2; }},
        {"m_iKeyUsed", "17", [](const TScreen_07P1& s) { return s.m_iKeyUsed == 18; }},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.attribute) + "=" + (row.value != nullptr ? row.value : "(none)"));
        Enter();
        ASSERT_FALSE(HasFatalFailure());
        SaveEditAndLoad([&](TiXmlElement& inner) {
            if (row.value != nullptr)
                inner.SetAttribute(row.attribute, row.value);
            else
                inner.RemoveAttribute(row.attribute);
        });
        EXPECT_TRUE(row.sound(Scene()));
        // A turn of any clock stays in 1..4.
        Step(20);
        for (int position : Code()) {
            EXPECT_GE(position, 1);
            EXPECT_LE(position, 4);
        }
    }
}

// --- Hints and the work query ---------------------------------------------------------

TEST_F(ClockLock, TheHintFollowsThePreparationStepByStep)
{
    Enter();
    Give("inventory_zipper_slider");
    ExpectHint(true, "Target_glass", nullptr);
    EXPECT_TRUE(Work(0));
    Play("use inventory_zipper_slider on Target_glass\nwait anim screen\\screen_07_p1\\use_magnite.xml\n");
    EXPECT_FALSE(Work(0));
    Give("inventory_dog_figurine");
    ExpectHint(true, "door1_cl", nullptr);
    Play("use inventory_dog_figurine on door1_cl\nwait anim screen\\screen_07_p1\\use_dog.xml\n");
    // The cracker is a pickable: the hint shows it.
    EXPECT_TRUE(Work(0));
    Play("click cracker\nwait 1 s\n");
    Give("inventory_mermaid_figurine");
    ExpectHint(true, "door2_cl", nullptr);
    Play("use inventory_mermaid_figurine on door2_cl\nwait anim screen\\screen_07_p1\\use_mermaid.xml\n");
    Give("inventory_note");
    ExpectHint(true, "Target_note", nullptr);
    PinNote();
    Give(Gem(3).c_str());
    ExpectHint(true, "Target_owl", nullptr);
    InsertGem(3);
    ExpectHint(true, "toolbox_key_4", "Target_owl");
    EXPECT_TRUE(Work(0));
    InsertGem(4);
    EXPECT_FALSE(Work(0));
    Give(Gem(2).c_str());
    EXPECT_TRUE(Work(0));
    InsertGem(2);
    ASSERT_EQ(Scene().m_iCurState, 1);
    EXPECT_TRUE(Work(0));
}

} // namespace
} // namespace SceneTest
