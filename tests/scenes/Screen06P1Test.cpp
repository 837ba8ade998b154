// Scene 6's memory puzzle on the whole demo data through the window system:
// the preparation (mermaid, figurine, clock hand, clock face), card clicks
// in tables of sequences (pairs, mismatches, clicks while a mismatch waits
// or a card closes), leaving with pairs and a single card up, the solve and
// the skip with their achievement count, the rewards in either order and
// the timed return, the skip time as whole seconds, cards from a crafted
// save, a skip while a mismatch waits or closes, the save element, and the
// hint and the work query stage by stage.

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/SoundServices.h"
#include "gameplay/Inventory.h"
#include "platform/system/GameClock.h"
#include "scenes/Screen_06P1.h"

namespace SceneTest {
namespace Screen06P1Cases {

// The state numbers are spelled out again inside the scripts, as in "wait state 17", so changing a
// constant here without changing those script lines leaves the two disagreeing.
constexpr TGameState kHouse = 17;
constexpr TGameState kMemory = 18;
constexpr const char* kTask = "Find all the pairs of chrono-minerals of the same shape behind clocks.";
// Compared with the message window's whole text, so spelling and punctuation must match the game's
// string exactly.
constexpr const char* kMismatch = "I'd better find a correct pair for this crystal.";
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kWin = "screen\\screen_06_p1\\mg_win.xml";
// The order matters twice: UpCards reports in it whatever the click order was, and the scene is
// expected to list its card targets in it. The first character is the pair's number and the second
// its side.
const std::vector<std::string> kAllCards{"1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B", "5A", "5B", "6A", "6B"};

// Builds the same path that Playing and the script's "wait anim" take, so "2B_open" becomes
// screen\screen_06_p1\2B_open.xml.
std::string Anim(const std::string& name)
{
    return "screen\\screen_06_p1\\" + name + ".xml";
}

// The tests start from Enter, with the preparation still to do, or from StartGame, with the cards
// ready to click. Both begin a new game, so they can be called again inside a loop over cases
// without one case's cards or flags reaching the next.
class Memory : public ScreenWalk<TScreen_06P1, kMemory> {
protected:
    // A new game entered straight into the puzzle and faded in.
    void Enter()
    {
        NewGame();
        // A failed ASSERT inside a called function returns from that function alone, so the caller
        // has to look for the failure itself before going on with a game that did not start.
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kMemory, false);
        ASSERT_EQ(GameApp::GetState(), kMemory);
        Step(60);
        // Sounds of the arrival are dropped, so that later counts start from zero.
        m_pSounds->m_Calls.clear();
    }
    // A new game with the game begun: the mermaid clicked, the figurine
    // taken (or left), the clock hand taken, the clock face put on.
    void StartGame(bool takeFigurine = true)
    {
        Enter();
        ASSERT_FALSE(HasFatalFailure());
        // The order follows the scene's own gates: the mermaid click makes the figurine pickable,
        // and the clock zone shows once the hand is taken, so the face comes last. With
        // takeFigurine false the figurine stays behind, still pickable, for tests that collect it
        // after the puzzle.
        Play(std::string("given item inventory_clock_face\nclick Target_click_mermaid\n") +
             (takeFigurine ? "click mermaid_figurine\nwait 1 s\n" : "") +
             "click p1_hour_hand\nwait 1 s\nuse inventory_clock_face on Target_use_clock_face\n");
        ASSERT_EQ(Scene().m_iCurState, 1);
        // Card clicks in the tests begin with the opening animation over.
        Play("wait anim screen\\screen_06_p1\\mg_start.xml\n");
        // The preparation has already played the mermaid's and the clock face's sounds. Clearing
        // them here lets a test count card sounds, and the win sound, which the mermaid shares,
        // from zero.
        m_pSounds->m_Calls.clear();
        m_app->m_HintWindow.HintBoxText.clear();
    }
    std::vector<std::string> UpCards()
    {
        std::vector<std::string> up;
        // IsOpened takes the pair's number from 1 to 6 and the side, 0 for A and 1 for B, so "4B"
        // asks for (4, 1). Clicking 4B and then 4A still gives {"4A", "4B"}, because the list
        // follows kAllCards.
        for (const std::string& card : kAllCards)
            if (Scene().IsOpened(card[0] - '0', card[1] == 'A' ? 0 : 1))
                up.push_back(card);
        return up;
    }
    // The alpha of the mineral a card shows.
    unsigned Alpha(const std::string& card)
    {
        const std::string colour = Property("mineral_" + card, "Color");
        // The colour is text with the alpha in its top byte: "0xffffffff" shifted right by 24 bits
        // gives 0xFF, and "0x00000000" gives 0. An empty property is answered with 0 first,
        // because std::stoul throws on an empty string.
        return colour.empty() ? 0u : static_cast<unsigned>(std::stoul(colour, nullptr, 16) >> 24);
    }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> names;
        // Name and cursor kind are joined in list order, so one comparison checks which targets
        // exist, their kinds and their sequence.
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    TiXmlElement* Inner() { return SavedElement("Screen_06P1_State", "Screen_06P1"); }
    // Saved, the element changed by `edit`, the game reset and loaded from
    // the text, its state entered and faded in.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        SaveEditAndReload("Screen_06P1_State", "Screen_06P1", edit);
        // If the reload failed there is no loaded scene to step, so the fade-in is left out and
        // the caller sees the failure.
        if (HasFatalFailure())
            return;
        Step(60);
    }
    void ChargeSkip()
    {
        // Starts the skip mode again with a passed time one second beyond the recharge time, so a
        // single step is enough to find it charged. The callback name is the one the scene itself
        // registers when the game begins, so the button still reaches this puzzle's skip.
        m_app->m_HintManager.StartSkipMode("p_06P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    // Callers run ChargeSkip first, as the same button serves both the hint and the skip.
    void Skip() { Click("GAMEMENU_R_HINTSKIP_button"); }
    // The hint's point lies in the widget.
    bool Covers(const char* widget)
    {
        hxWidget* found = Find(widget);
        // The point is an x and y pair, tested against the widget's rectangle with its edges
        // included: with Left 100 and Width 40, x from 100 to 140 counts as inside. A widget that
        // does not exist covers nothing.
        const float* point = m_app->m_HintManager.m_HintTarget;
        if (found == nullptr)
            return false;
        const float left = found->GetFloat("Left");
        const float top = found->GetFloat("Top");
        return point[0] >= left && point[0] <= left + found->GetFloat("Width") && point[1] >= top &&
               point[1] <= top + found->GetFloat("Height");
    }
};

// --- The preparation --------------------------------------------------------------------

TEST_F(Memory, TheMermaidTheHandAndTheFaceBeginTheGame)
{
    Enter();
    TScreen_06P1& scene = Scene();
    // The clock zone is not yet a target, although its particle already shows.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "Target_click_mermaid:15"}));
    EXPECT_FALSE(Visible("Target_use_clock_face"));
    EXPECT_FALSE(Visible("mermaid_figurine"));
    EXPECT_TRUE(Visible("Particle_figurine"));
    EXPECT_TRUE(Visible("Particle_use_clock_face"));
    EXPECT_TRUE(Playing(Anim("loop_after_start")));
    EXPECT_EQ(Task(), "");
    // The mermaid: its figurine pickable, its zone no target, the sound.
    Play("click Target_click_mermaid\n");
    EXPECT_TRUE(scene.m_bFigurineClicked);
    EXPECT_TRUE(Playing(Anim("click_figurine")));
    EXPECT_TRUE(IsPickable("mermaid_figurine"));
    EXPECT_TRUE(Visible("mermaid_figurine"));
    EXPECT_FALSE(scene.IsTarget("Target_click_mermaid"));
    EXPECT_FALSE(Visible("Particle_figurine"));
    // The mermaid plays the same sound as the win, which is why StartGame clears the recorded
    // calls before the solve is counted.
    EXPECT_EQ(CountPlayed("SE_s6p1_mgwin"), 1);
    // The clock zone shows once the hand is taken.
    Play("click mermaid_figurine\nwait 1 s\nclick p1_hour_hand\nwait 1 s\nexpect item inventory_mermaid_figurine\n"
         "expect item inventory_hour_hand\n");
    EXPECT_TRUE(scene.m_bMermaidFigurineTaken);
    EXPECT_TRUE(scene.m_bHourHandTaken);
    // Taking the items does not begin the game; the stage stays 0 until the face is put on.
    EXPECT_EQ(scene.m_iCurState, 0);
    EXPECT_TRUE(Visible("Target_use_clock_face"));
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "Target_use_clock_face:2"}));
    // Nothing held speaks; another item does nothing.
    Play("click Target_use_clock_face\n");
    EXPECT_EQ(Message(), "Hmm... and where is the clock face?");
    m_app->m_HintWindow.HintBoxText.clear();
    // The hand's flight into the bar ends first.
    Step(300);
    Play("use inventory_hour_hand on Target_use_clock_face\n");
    EXPECT_EQ(Carried(), "inventory_hour_hand");
    EXPECT_EQ(Message(), "");
    EXPECT_FALSE(scene.m_bClockFaceUsed);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_hour_hand"));
    // The refused hand is still on the cursor, so it is let go before the next script line picks
    // up the face.
    if (m_app->m_Cursor.GetAttachedItem() != nullptr)
        m_app->m_Cursor.DetachItem();
    // The face: consumed, the game begins with the twelve cards in order.
    m_pSounds->m_Calls.clear();
    Play("given item inventory_clock_face\nuse inventory_clock_face on Target_use_clock_face\n");
    EXPECT_TRUE(scene.m_bClockFaceUsed);
    EXPECT_EQ(CountPlayed("SE_s6p1_clock_face"), 1);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_clock_face"));
    EXPECT_TRUE(Playing(Anim("mg_start")));
    EXPECT_EQ(scene.m_iCurState, 1);
    EXPECT_EQ(Task(), kTask);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(m_app->m_HintManager.m_CallBackName, "p_06P1_skip");
    // Thirteen entries are expected: the way back, then the twelve cards in kAllCards order. The
    // clock zone has left the list, having done its work.
    std::vector<std::string> order{"Target_Back:5"};
    for (const std::string& card : kAllCards)
        order.push_back("Target_" + card + ":2");
    EXPECT_EQ(Targets(), order);
    EXPECT_FALSE(Visible("Target_use_clock_face"));
    EXPECT_FALSE(Visible("Particle_use_clock_face"));
}

// --- Cards ----------------------------------------------------------------------------

TEST_F(Memory, CardClicksFollowPairsAndWaitOutMismatchesAndCloses)
{
    // A mismatch closes when the second card's opening ends. Waiting for 2B_open therefore stops
    // just as both cards begin to close, and waiting for 2B_close as well stops when new clicks
    // count again.
    const std::string open2B = "wait anim " + Anim("2B_open") + "\n";
    const std::string close2B = "wait anim " + Anim("2B_close") + "\n";
    // Each row starts a fresh game, runs its steps and states what must be seen afterwards. In the
    // last row 1A and 2B open and close again (two opens, two closes), then 2A and 2B make a pair
    // and 5B opens alone, which gives five opens, two closes and one found pair.
    const struct {
        const char* name;
        std::string steps;
        std::vector<std::string> up;
        const char* message;
        int opens;
        int closes;
        int found;
    } cases[] = {
        {"4B then 4A: a pair", "click Target_4B\nclick Target_4A\n", {"4A", "4B"}, "", 2, 0, 1},
        {"1A then 2B, waiting", "click Target_1A\nclick Target_2B\n", {"1A", "2B"}, "", 2, 0, 0},
        {"1A then 2B, both down", "click Target_1A\nclick Target_2B\n" + open2B, {}, kMismatch, 2, 2, 0},
        {"a third card while a mismatch waits", "click Target_1A\nclick Target_2B\nclick Target_3A\n",
         {"1A", "2B"}, "", 2, 0, 0},
        {"a card while two close", "click Target_1A\nclick Target_2B\n" + open2B + "click Target_3A\n", {},
         kMismatch, 2, 2, 0},
        {"a card after the close", "click Target_1A\nclick Target_2B\n" + open2B + close2B + "click Target_3A\n",
         {"3A"}, kMismatch, 3, 2, 0},
        {"a card face up", "click Target_1A\nclick Target_1A\n", {"1A"}, "", 1, 0, 0},
        {"a pair after a mismatch, and a third card alone",
         "click Target_1A\nclick Target_2B\n" + open2B + close2B +
             "click Target_2A\nclick Target_2B\nclick Target_5B\n",
         {"2A", "2B", "5B"}, kMismatch, 5, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame();
        Play(c.steps);
        EXPECT_EQ(UpCards(), c.up);
        // The mismatch text is not taken away by later clicks, so the rows that go on after a
        // mismatch still expect it. StartGame empties the window for the next row.
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(CountPlayed("SE_s6p1_open"), c.opens);
        // Both cards of a mismatch play the closing sound, so one mismatch counts as two.
        EXPECT_EQ(CountPlayed("SE_s6p1_close"), c.closes);
        EXPECT_EQ(CountPlayed("SE_HOFound"), c.found);
        EXPECT_EQ(Scene().m_iCurState, 1);
    }
}

TEST_F(Memory, AMismatchWaitsForTheSecondCardThenClosesEachWithItsOwnLetter)
{
    StartGame();
    Play("click Target_1A\nclick Target_2B\n");
    EXPECT_TRUE(Scene().m_bMismatchPending);
    // These hold pair numbers, not positions in the card list: 1A gives 1 and 2B gives 2, with 0
    // meaning no card. The side is not part of the number, so the animations checked below are
    // what shows that the right letters close.
    EXPECT_EQ(Scene().m_iFirstCard, 1);
    EXPECT_EQ(Scene().m_iSecondCard, 2);
    EXPECT_TRUE(Playing(Anim("2B_open")));
    EXPECT_EQ(Message(), "");
    Play("wait anim " + Anim("2B_open") + "\n");
    EXPECT_FALSE(Scene().m_bMismatchPending);
    EXPECT_EQ(Scene().m_iFirstCard, 0);
    EXPECT_EQ(Scene().m_iSecondCard, 0);
    EXPECT_EQ(Message(), kMismatch);
    EXPECT_TRUE(Playing(Anim("1A_close")));
    EXPECT_TRUE(Playing(Anim("2B_close")));
    // The first card was an A and the second a B. Using one letter for both would start 1B_close
    // or 2A_close instead.
    EXPECT_FALSE(Playing(Anim("1B_close")));
    EXPECT_FALSE(Playing(Anim("2A_close")));
    Play("wait anim " + Anim("2B_close") + "\n");
    EXPECT_EQ(Alpha("1A"), 0u);
    EXPECT_EQ(Alpha("2B"), 0u);
    // A pair: up, with its correct animation.
    Play("click Target_4B\nclick Target_4A\n");
    // The pair's animation starts with the second click, while 4A is still opening, so the alphas
    // are read after 4A_open has ended.
    EXPECT_TRUE(Playing(Anim("4_correct")));
    Play("wait anim " + Anim("4A_open") + "\n");
    EXPECT_EQ(Alpha("4A"), 0xFFu);
    EXPECT_EQ(Alpha("4B"), 0xFFu);
}

// --- Leaving and returning -----------------------------------------------------------------

TEST_F(Memory, LeftWithThreePairsAndOneCardUpOnlyThePairsComeBack)
{
    StartGame();
    // Seven cards are opened, three pairs and 4A alone. The wait makes the passed time exceed five
    // seconds, so the saved number cannot be mistaken for a default of zero.
    Play("click Target_1A\nclick Target_1B\nclick Target_2B\nclick Target_2A\nclick Target_3A\nclick Target_3B\n"
         "click Target_4A\nwait 5 s\n");
    ASSERT_EQ(UpCards(), (std::vector<std::string>{"1A", "1B", "2A", "2B", "3A", "3B", "4A"}));
    Play("click Target_Back\nwait state 17\n");
    const float kept = Scene().m_fSkipPassedTime;
    EXPECT_GT(kept, 5.0f);
    // The element holds whole pairs only, in its order.
    const TiXmlElement* inner = Inner();
    // Save is not called here: leaving the scene has already written its element.
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The text is cut where the achievement times begin, since those depend on the run. If that
    // name were missing, find would return npos and the whole text would be compared and fail. The
    // flags count from 0, so pairs 1 to 3 are m_bOpened0 to m_bOpened2, and 4A alone leaves
    // m_bOpened3 at 0.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_fSkipPassedTime=" + std::to_string(static_cast<int>(kept)) +
                  " m_bClockFaceUsed=1 m_bFigurineClicked=1 m_bHourHandTaken=1 m_bMineralsTaken=0 "
                  "m_bMermaidFigurineTaken=1 m_bOpened0=1 m_bOpened1=1 m_bOpened2=1 m_bOpened3=0 m_bOpened4=0 "
                  "m_bOpened5=0");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "click_figurine mg_start mg_win HiddenObjectGame ");
    // Back in: three pairs up at their animations' end, 4A down, the game
    // running with its skip time.
    m_app->SetState(kMemory, false);
    Step(60);
    EXPECT_EQ(UpCards(), (std::vector<std::string>{"1A", "1B", "2A", "2B", "3A", "3B"}));
    // The lone card is forgotten altogether. A first card still remembered here would make the
    // next click on 4A count as the second half of an attempt.
    EXPECT_EQ(Scene().m_iFirstCard, 0);
    for (const char* card : {"1A", "1B", "2A", "2B", "3A", "3B"})
        EXPECT_EQ(Alpha(card), 0xFFu) << card;
    EXPECT_EQ(Alpha("4A"), 0u);
    // The restored minerals stand at their animation's end, so size is checked as well as alpha.
    EXPECT_FLOAT_EQ(Find("mineral_3B")->GetFloat("AnimScale"), 1.0f);
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Task(), kTask);
    // The tolerance leaves room for the time the 60 steps add after the return.
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), kept, 0.7);
    // 4A opens again as the attempt's first card.
    m_pSounds->m_Calls.clear();
    Play("click Target_4A\nclick Target_4B\n");
    // Six restored cards and the new pair make eight.
    EXPECT_EQ(UpCards().size(), 8u);
    EXPECT_EQ(CountPlayed("SE_HOFound"), 1);
}

TEST_F(Memory, ASkipTimeOf12Point7IsSavedAs12AndComesBackAs12)
{
    StartGame();
    // The clock is moved to 12.65 and leaving adds a little more. The two assertions below keep
    // the value between 12.6 and 13, where rounding would save 13 and cutting off the fraction
    // saves 12.
    AdvanceGameTime(12.65 - m_app->m_HintManager.GetSkipElapsed());
    Play("click Target_Back\nwait state 17\n");
    const float left = Scene().m_fSkipPassedTime;
    ASSERT_GE(left, 12.6f);
    ASSERT_LT(left, 13.0f);
    const std::string path = m_home.String() + "/skip.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    EXPECT_STREQ(Inner()->Attribute("m_fSkipPassedTime"), "12");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    // The file was saved from the house, so loading it does not by itself lead into the puzzle.
    m_app->SetState(kMemory, false);
    EXPECT_FLOAT_EQ(Scene().m_fSkipPassedTime, 12.0f);
    // No step is run after entering, so the tolerance can be tight enough to tell 12 from the
    // 12.65 that was left behind.
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), 12.0, 0.05);
}

// --- Solve, skip, rewards ----------------------------------------------------------------------

TEST_F(Memory, SolvedOrSkippedTheMineralIsPickableAndOnlyThePlayCounts)
{
    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped ? "skipped" : "solved");
        StartGame();
        // The counter is read after the new game has begun and compared as a difference, so an
        // earlier turn of the loop cannot disturb it.
        const int noSkip = m_app->m_iAchievementMGNoSkip;
        if (skipped) {
            // The skip has to cope with a pair already up and with 5A waiting for its partner, not
            // just with an untouched board.
            Play("click Target_3A\nclick Target_3B\nclick Target_5A\n");
            ChargeSkip();
            Skip();
        } else {
            std::string steps;
            // In kAllCards order the two halves of a pair follow each other, so no click makes a
            // mismatch.
            for (const std::string& card : kAllCards)
                steps += "click Target_" + card + "\n";
            Play(steps);
        }
        TScreen_06P1& scene = Scene();
        EXPECT_EQ(UpCards(), kAllCards);
        EXPECT_EQ(scene.m_iCurState, 2);
        EXPECT_EQ(Targets(), std::vector<std::string>{"Target_Back:5"});
        EXPECT_TRUE(Playing(kWin));
        EXPECT_EQ(CountPlayed("SE_s6p1_mgwin"), 1);
        EXPECT_EQ(Task(), "");
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_TRUE(IsPickable("take_minerals"));
        EXPECT_TRUE(Visible("take_minerals"));
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, skipped ? noSkip : noSkip + 1);
        // Cards still opening finish their turn.
        Play("wait anim " + std::string(kWin) + "\n");
        for (const std::string& card : kAllCards)
            EXPECT_EQ(Alpha(card), 0xFFu) << card;
        // A card of a solved game is no target.
        Play("click Target_1A\n");
        // The skip turns the remaining cards without the opening sound, so only the three clicked
        // ones count; the solve counts all twelve. The late click on 1A adds nothing to either.
        EXPECT_EQ(CountPlayed("SE_s6p1_open"), skipped ? 3 : 12);
    }
}

TEST_F(Memory, TheReturnStartsTwoSecondsAfterTheSecondReward)
{
    for (const bool figurineFirst : {true, false}) {
        SCOPED_TRACE(figurineFirst ? "figurine first" : "mineral first");
        StartGame(figurineFirst);
        ChargeSkip();
        Skip();
        // With the mineral first, the three-second wait is longer than the return's delay. Still
        // being in the puzzle afterwards shows that one reward does not start the clock.
        Play(std::string("click take_minerals\n") + (figurineFirst ? "" : "wait 3 s\nclick mermaid_figurine\n"));
        EXPECT_TRUE(Scene().m_bMineralsTaken);
        EXPECT_TRUE(Scene().m_bMermaidFigurineTaken);
        EXPECT_EQ(Scene().m_iCurState, 3);
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_time-stop_mineral"));
        // The two steps in time fall on either side of two seconds: nothing at 1.9, the fade-out
        // running at 2.1.
        AdvanceGameTime(1.9);
        EXPECT_EQ(GameApp::GetState(), kMemory);
        EXPECT_FALSE(Playing("screen\\fadeinfadeout\\fadeout_animation.xml"));
        AdvanceGameTime(0.2);
        EXPECT_TRUE(Playing("screen\\fadeinfadeout\\fadeout_animation.xml"));
        Play("wait state 17\n");
    }
    // One reward alone does not return.
    StartGame(false);
    ChargeSkip();
    Skip();
    Play("click take_minerals\nwait 5 s\n");
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(GameApp::GetState(), kMemory);
}

// --- Mended faults -----------------------------------------------------------------------------

TEST_F(Memory, OnlyTheTwelveCardsPlayFromASavedTargetList)
{
    // Nine-letter names that are no cards, and a card listed before the
    // game runs, the others laid over the board by a layout of their own: a
    // save may not name another layout's widgets, so those are no targets,
    // and a click turns no card.
    const struct {
        const char* name;
        const char* widget;
        // The stage the game is in when the target is listed: 1 is a running game, 0 is before the
        // clock face is put on.
        int stage;
        bool card;   // one of the board's own widgets, which a save may name
    } cases[] = {
        {"pair 9", "Target_9Z", 1, false},
        {"pair 0", "Target_0A", 1, false},
        {"pair 7", "Target_7B", 1, false},
        {"letter C", "Target_1C", 1, false},
        {"a card before the game", "Target_1A", 0, true},
    };
    // The names need widgets of their own, or a click could not land on them and the test would
    // pass without trying anything.
    m_program.Write("screen/test_06p1/layout.xml",
                    GameTest::LayoutOf({{"Target_9Z", 300, 40, 40, 40, ""},
                                        {"Target_0A", 300, 100, 40, 40, ""},
                                        {"Target_7B", 300, 160, 40, 40, ""},
                                        {"Target_1C", 300, 220, 40, 40, ""}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stage == 1)
            StartGame();
        else
            Enter();
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            TiXmlElement* game = inner.FirstChildElement("HiddenObjectGame");
            ASSERT_NE(game, nullptr);
            // LinkEndChild hands the element over to the document, which deletes it, so it is not
            // deleted here.
            auto* target = new TiXmlElement("TargetObject");
            target->SetAttribute("Widget", c.widget);
            target->SetAttribute("Cursor", 2);
            game->LinkEndChild(target);
        });
        ASSERT_EQ(GameApp::GetState(), kMemory);
        // The listed widgets on screen, the list read again with them there.
        ASSERT_TRUE(g_pLayoutManager->LoadLayout("screen\\test_06p1\\layout.xml", true));
        // The first load found no such widgets on screen. Reading the list again with them present
        // shows that a name is refused for what it is, and not because its widget was absent.
        Scene().LoadSceneState(false);
        EXPECT_EQ(Scene().IsTarget(c.widget), c.card);
        // Made visible by hand so that the click really reaches it, whatever the scene decided to
        // hide.
        Find(c.widget)->SetProperty("Visible", "1", 0);
        m_pSounds->m_Calls.clear();
        Click(c.widget);
        Step(60);
        EXPECT_EQ(CountPlayed("SE_s6p1_open"), 0);
        EXPECT_TRUE(UpCards().empty());
        EXPECT_EQ(Scene().m_iFirstCard, 0);
        EXPECT_EQ(Scene().m_iCurState, c.stage);
    }
}

TEST_F(Memory, ASkipWhileAMismatchWaitsOrClosesLeavesEveryPairUp)
{
    const struct {
        const char* name;
        std::string steps;
    } cases[] = {
        {"the second card still opening", "click Target_1A\nclick Target_2B\n"},
        {"both closing", "click Target_1A\nclick Target_2B\nwait anim " + Anim("2B_open") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame();
        // Charged before the clicks, because charging runs a step of its own and would move the
        // animations on from the moment the row is about.
        ChargeSkip();
        Play(c.steps);
        // In the second row both cards have already played their closing sounds. Clearing them
        // means the zero below counts what happens after the skip.
        m_pSounds->m_Calls.clear();
        m_app->m_HintWindow.HintBoxText.clear();
        Skip();
        EXPECT_FALSE(Scene().m_bMismatchPending);
        EXPECT_EQ(Scene().m_iFirstCard, 0);
        EXPECT_EQ(Scene().m_iSecondCard, 0);
        EXPECT_FALSE(Playing(Anim("1A_close")));
        EXPECT_FALSE(Playing(Anim("2B_close")));
        // The end of 2B_open is the moment a mismatch acts. Waiting past it shows that the skip
        // cancelled the closing for good and did not merely put it off.
        Play("wait anim " + Anim("2B_open") + "\nwait anim " + std::string(kWin) + "\n");
        EXPECT_EQ(Message(), "");
        EXPECT_EQ(CountPlayed("SE_s6p1_close"), 0);
        EXPECT_EQ(UpCards(), kAllCards);
        for (const std::string& card : kAllCards)
            EXPECT_EQ(Alpha(card), 0xFFu) << card;
        EXPECT_EQ(Scene().m_iCurState, 2);
        // Saved with every pair up.
        const std::string path = m_home.String() + "/solved.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        for (int k = 0; k < 6; ++k)
            EXPECT_STREQ(Inner()->Attribute(("m_bOpened" + std::to_string(k)).c_str()), "1") << k;
    }
}

// --- Hint and work ---------------------------------------------------------------------------

TEST_F(Memory, TheHintAndTheWorkFollowTheStages)
{
    // Unlike the tables above, the rows continue one game: each takes up where the one before left
    // it, so they cannot be reordered or run alone.
    const struct {
        const char* name;
        std::string steps;
        bool charge;
        // A running game uses the charge yet sets no pointer, so this and the charge are checked
        // separately.
        const char* pointed;  // null: no pointer
        bool work;
    } cases[] = {
        // The pickables come first, in their order.
        {"arrived", "", true, "p1_hour_hand", true},
        {"hand taken", "click p1_hour_hand\nwait 3 s\n", true, "Target_click_mermaid", true},
        {"mermaid clicked", "click Target_click_mermaid\n", true, "mermaid_figurine", true},
        {"figurine taken, no face", "click mermaid_figurine\nwait 3 s\n", false, nullptr, false},
        {"the face held", "given item inventory_clock_face\n", true, "Target_use_clock_face", true},
        {"game running", "use inventory_clock_face on Target_use_clock_face\n", true, nullptr, true},
        {"solved", "", true, "take_minerals", true},
        {"mineral taken", "click take_minerals\n", false, nullptr, false},
    };
    Enter();
    THintManager& hints = m_app->m_HintManager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is found by its name, so renaming it in the table would also drop the skip that
        // solves the puzzle.
        if (std::string_view(c.name) == "solved") {
            // The last hint's flight over first.
            Step(300);
            ChargeSkip();
            Skip();
        }
        Play(c.steps);
        // A point at -1 marks that nothing was pointed at, since a hint that points overwrites it.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = -1.0f;
        // The scene has two functions of this name, one from each base, and the cast picks the one
        // that makes the hint. The other is called further down and must leave the mark alone.
        EXPECT_EQ(static_cast<THintMakerInterface&>(Scene()).MakeHint(), c.charge);
        if (c.pointed != nullptr)
            EXPECT_TRUE(Covers(c.pointed)) << "pointed at " << c.pointed;
        else
            EXPECT_EQ(hints.m_HintTarget[0], -1.0f);
        std::vector<int> visited;
        // No neighbours of its own: flags ask nobody else.
        EXPECT_EQ(Scene().HasSomethingToDo(visited, 3), c.work);
        EXPECT_EQ(visited, std::vector<int>{1061});
        // The scene's own number, 1061, is in the list by now, so a second question is answered
        // with no. This is what ends a walk through scenes that lead back to each other.
        EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
        // The screen's own hint slot does nothing.
        hints.m_HintTarget[0] = -1.0f;
        static_cast<TGameScreen&>(Scene()).MakeHint();
        EXPECT_EQ(hints.m_HintTarget[0], -1.0f);
    }
    // The reachable scenes are the house's.
    std::vector<int> fromHere;
    Scene().CollectReachableScenes(fromHere);
    std::vector<int> fromHouse;
    m_app->GetSceneOfState(kHouse)->GetHiddenObjectGame()->CollectReachableScenes(fromHouse);
    EXPECT_EQ(fromHere, fromHouse);
    // Without this check two empty lists would also count as equal.
    EXPECT_FALSE(fromHere.empty());
}

} // namespace
} // namespace SceneTest
