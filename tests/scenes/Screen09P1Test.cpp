// Scene 9's cylinder puzzle on the whole demo data through the window
// system: the entry and the cover, the turns and the code, the combinations
// in tables of turn sequences (which chain, which basket), a reload with
// two chains up, the skip and a turn ending after it, the baskets refused
// under water, the crab and the honey, the rewards in either order and the
// timed return (held by a pause), the skip time as whole seconds, the save
// element, untrusted values and target lists, and the hint and work query.

#include <tinyxml.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "framework/SoundServices.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_09P1.h"

namespace SceneTest {
namespace Screen09P1Cases {

// The scripts passed to Play write this state as plain text, as in "wait state 23", so a change of
// the number has to be made in those strings too.
constexpr TGameState kRiverside = 23;
// Also spelled out in a script, as "wait state 24" on the way back in.
constexpr TGameState kCylinders = 24;
constexpr const char* kTask = "Turn the wheels so the pattern is without open ends.";
constexpr const char* kUnderwater = "I wonder what is underwater?";
constexpr const char* kCrab = "The crab is angry and I'm afraid he can bite me much!";
// Played when a change of scene begins. The tests of the timed return look for this animation to
// tell whether the return has started, since the state itself changes later.
constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

// Turns a bare animation name into the path the players record, so Anim("p1_disk3_5") gives the
// file for cylinder 3 turning away from position 5. The same text serves in "wait anim" steps and
// in Playing, so both have to agree on the backslashes.
std::string Anim(const std::string& name)
{
    return "screen\\screen_09_p1\\" + name + ".xml";
}

// Fixture whose helpers build on each other: Enter starts a new game in stage 0, Free adds the
// bearing balls for stage 1, and Solved goes on to stage 2 by the skip. Each of them begins with a
// new game, so a test can call them again for every row of a table. Turns and TurnsTo return
// script text instead of acting, which lets a test join them with other steps before playing them.
class Cylinders : public ScreenWalk<TScreen_09P1, kCylinders> {
protected:
    // A new game entered straight into the puzzle and faded in.
    void Enter()
    {
        NewGame();
        // An ASSERT inside a helper returns from that helper alone, so each caller has to ask for
        // the failure itself before going on.
        ASSERT_FALSE(HasFatalFailure());
        // Goes straight to the puzzle without passing the riverside, so nothing from that scene
        // has to be set up first.
        m_app->SetState(kCylinders, false);
        ASSERT_EQ(GameApp::GetState(), kCylinders);
        Step(60);
        // Sounds of the entry are dropped here, so CountPlayed in a test counts from zero.
        m_pSounds->m_Calls.clear();
    }
    // The bearing balls put in: the cylinders free.
    void PutBalls()
    {
        Play("given item inventory_bearing_balls\nuse inventory_bearing_balls on p1_Target_cover\n"
             "wait anim " + Anim("p1_use_bearing_balls") + "\nwait 1 s\n");
        // Stage 1 begins with the use of the balls. Checked here because every later turn depends
        // on it: in other stages a click on a cylinder does nothing.
        ASSERT_EQ(Scene().m_iCurState, 1);
        m_pSounds->m_Calls.clear();
        // The old message is cleared so that a later check of the hint window can't pass on text
        // left from this step.
        m_app->m_HintWindow.HintBoxText.clear();
    }
    // The honey given to the crab (the bar hides behind the instruction
    // from stage 1 on, so before the cover or after the solve).
    void FeedCrab()
    {
        Play("given item inventory_honey\nuse inventory_honey on p1_Target_corzina1\nwait anim " +
             Anim("p1_use_honey") + "\n");
        ASSERT_TRUE(Scene().m_bHoneyUsed);
    }
    // Entered, the cylinders free.
    void Free()
    {
        Enter();
        ASSERT_FALSE(HasFatalFailure());
        PutBalls();
    }
    // Clicks on cylinder n, each turn waited out unless `wait` is false for
    // the last one.
    std::string Turns(int n, int times, bool waitLast = true)
    {
        // Builds the clicks and keeps its own count of the position, because each turn's animation
        // is named after the position it starts from. With cylinder 3 at position 5, one turn
        // waits for p1_disk3_5 and leaves 6 in m_Positions. The count moves on when the text is
        // built, not when it is played, so a returned string is meant to be played once and in
        // order.
        std::string steps;
        int position = m_Positions[static_cast<size_t>(n - 1)];
        for (int k = 0; k < times; ++k) {
            steps += "click p1_Target_disk_" + std::to_string(n) + "\n";
            // Without this wait the last turn is still running when the script ends, which is how
            // tests look at the time between a click and the end of its turn. For a single turn
            // the text is then just the click and doesn't depend on the tracked position.
            if (waitLast || k + 1 < times)
                steps += "wait anim " + Anim("p1_disk" + std::to_string(n) + "_" + std::to_string(position)) + "\n";
            // Positions run from 1 to 8 and wrap: 7 goes to 8, and 8 % 8 + 1 gives 1.
            position = position % 8 + 1;
        }
        m_Positions[static_cast<size_t>(n - 1)] = position;
        return steps;
    }
    // The turns from the scene's code to `code`, cylinder 1 first.
    std::string TurnsTo(const std::string& code)
    {
        // Starts from the positions the scene has at the moment of the call, so a sequence of
        // codes needs one Play for each. Two calls joined before playing would both count from the
        // same start. The cylinders are turned one after another, so the codes in between are
        // formed and checked as well.
        std::string steps;
        for (int n = 1; n <= 4; ++n) {
            // Read anew each time, since a new game or a load moves the cylinders without
            // m_Positions knowing.
            m_Positions[static_cast<size_t>(n - 1)] = Scene().Position(n);
        }
        for (int n = 1; n <= 4; ++n) {
            // A digit is the position less one: position 1 is digit 0 and position 8 is digit 7.
            const int now = m_Positions[static_cast<size_t>(n - 1)] - 1;
            const int want = code[static_cast<size_t>(n - 1)] - '0';
            // Cylinders turn one way only, so a lower digit is reached by going round. From 3250
            // to 5416 the third cylinder goes from 5 to 1 in (1 - 5 + 8) % 8 = 4 turns, and a
            // digit already right needs (0 + 8) % 8 = 0.
            steps += Turns(n, (want - now + 8) % 8);
        }
        return steps;
    }
    // Which baskets are up, by their height ("3" for basket 3 alone).
    std::string BasketsUp()
    {
        // A smaller Top is higher on the screen, and 500 divides the raised baskets from the
        // sunken ones. The digits come out in ascending order whatever the order of rising, so
        // baskets 3 and then 1 read "13".
        std::string up;
        for (const char n : {'1', '2', '3'})
            if (Find((std::string("p1_basket") + n).c_str())->GetFloat("Top") < 500.0f)
                up += n;
        return up;
    }
    std::string ChainsUp()
    {
        // Same reading as for the baskets, with 300 as the dividing height. It looks at the
        // widgets and not at m_iLiftedFlags, which matters after a skip, where the two differ.
        std::string up;
        for (const char n : {'1', '2', '3'})
            if (Find((std::string("p1_chain") + n).c_str())->GetFloat("Top") < 300.0f)
                up += n;
        return up;
    }
    std::vector<std::string> Targets()
    {
        // Gives "widget:cursor kind" in the order of the scene's list, so a comparison also fails
        // when the same targets come in another order.
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    TiXmlElement* Inner() { return SavedElement("Screen_09P1_State", "Screen_09P1"); }
    // Saved, the element changed by `edit`, the game reset and loaded from
    // the text, its state entered and faded in.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        SaveEditAndReload("Screen_09P1_State", "Screen_09P1", edit);
        // The edit may hold an ASSERT of its own, whose failure ends just the edit; this stops the
        // helper from going on with a failed reload.
        if (HasFatalFailure())
            return;
        // The load can already have entered the puzzle. Entering is needed only where it did not,
        // and a second entry would run the scene's start twice.
        if (GameApp::GetState() != kCylinders)
            m_app->SetState(kCylinders, false);
        Step(60);
    }
    void ChargeSkip()
    {
        // Starts the skip mode anew with an elapsed time one second past the recharge time, so the
        // skip is ready without waiting for it. The callback name is the one the scene itself sets
        // when the cylinders come free.
        m_app->m_HintManager.StartSkipMode("p_09P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    void Skip() { Click("GAMEMENU_R_HINTSKIP_button"); }
    // Skipped straight after the cover.
    void Solved()
    {
        // Solves by the skip because it is short and independent of the codes. The state it leaves
        // is stage 2 with all baskets up but no chain lifted, and the rewards still to be taken.
        Free();
        ASSERT_FALSE(HasFatalFailure());
        ChargeSkip();
        Skip();
        ASSERT_EQ(Scene().m_iCurState, 2);
        // Lets the baskets finish before the sounds and the message are cleared for the test.
        Step(100);
        m_pSounds->m_Calls.clear();
        m_app->m_HintWindow.HintBoxText.clear();
    }
    // Degrees, 45 for each position.
    float Rotation(int n) { return Find(("p1_disk" + std::to_string(n)).c_str())->GetFloat("Rotate"); }

    // Position from 1 to 8 that each cylinder has once the scripted turns are played; index 0 is
    // cylinder 1.
    std::array<int, 4> m_Positions{1, 1, 1, 1};
};

// --- Entry, the pipe and the cover ----------------------------------------------------------

TEST_F(Cylinders, TheBearingBallsUnderTheCoverFreeTheCylinders)
{
    Enter();
    TScreen_09P1& scene = Scene();
    // Basket 2 has cursor 15 from the start while basket 1 has 2, because the crab guards it.
    // Feeding the crab changes basket 1 to 15 as well.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "p1_Target_tuba:2", "p1_Target_corzina_oll:2",
                                                   "p1_Target_cover:2", "p1_Target_corzina1:2",
                                                   "p1_Target_corzina2:15", "p1_Target_corzina3:2"}));
    EXPECT_EQ(scene.m_iCurState, 0);
    EXPECT_EQ(scene.GetCode(), "0000");
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    for (const char* loop : {"p1_loop_water", "p1_loop_belts", "p1_loop_crab"})
        EXPECT_TRUE(Playing(Anim(loop))) << loop;
    EXPECT_EQ(Music(), 5);
    EXPECT_EQ(Ambience(), 1);
    // Nothing moves before the cover: the cylinders are no targets yet.
    const struct {
        const char* name;
        std::string steps;
        const char* message;
    } clicks[] = {
        {"the pipe", "click p1_Target_tuba\n", "The cylinders must be turnable but something blocks rotation..."},
        {"the water", "click p1_Target_corzina_oll\n", kUnderwater},
        {"the cover, nothing held", "click p1_Target_cover\n", "Something is missing..."},
        {"basket 3", "click p1_Target_corzina3\n", "The bucket is empty."},
        {"a cylinder", "click p1_Target_disk_1\n", ""},
        {"another item on the cover", "given item inventory_honey\nuse inventory_honey on p1_Target_cover\n", ""},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        m_app->m_HintWindow.HintBoxText.clear();
        Play(c.steps);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(scene.m_iCurState, 0);
        EXPECT_EQ(scene.GetCode(), "0000");
    }
    EXPECT_TRUE(Playing(Anim("p1_click_tuba")));
    EXPECT_EQ(CountPlayed("SE_s9p1_disk"), 0);
    // An item refused by the cover is not used up.
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_honey"));
    // The refused honey may still hang on the cursor, and it has to be let go before the next item
    // is picked from the bar.
    if (m_app->m_Cursor.GetAttachedItem() != nullptr)
        m_app->m_Cursor.DetachItem();
    m_pSounds->m_Calls.clear();
    Play("given item inventory_bearing_balls\nuse inventory_bearing_balls on p1_Target_cover\n");
    EXPECT_EQ(scene.m_iCurState, 1);
    EXPECT_EQ(CountPlayed("SE_s9p1_use_bearing_balls"), 1);
    EXPECT_TRUE(Playing(Anim("p1_use_bearing_balls")));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_bearing_balls"));
    EXPECT_EQ(Task(), kTask);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(m_app->m_HintManager.m_CallBackName, "p_09P1_skip");
    // The cover has left the list and the four cylinders are added at its end, the other targets
    // keeping their order.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "p1_Target_tuba:2", "p1_Target_corzina_oll:2",
                                                   "p1_Target_corzina1:2", "p1_Target_corzina2:15",
                                                   "p1_Target_corzina3:2", "p1_Target_disk_1:1", "p1_Target_disk_2:1",
                                                   "p1_Target_disk_3:1", "p1_Target_disk_4:1"}));
}

// --- Turns and combinations -----------------------------------------------------------------

TEST_F(Cylinders, EightTurnsPlayEachPositionsAnimationAndComeBackToTheStart)
{
    Free();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("cylinder " + std::to_string(n));
        for (int p = 1; p <= 8; ++p) {
            // p is the position the turn starts from, so the turn named 8 is the one that goes
            // back to 1.
            const std::string turn = Anim("p1_disk" + std::to_string(n) + "_" + std::to_string(p));
            Play("click p1_Target_disk_" + std::to_string(n) + "\n");
            EXPECT_TRUE(Playing(turn)) << p;
            // Checked before the animation is waited for: the position moves on at the click,
            // while the picture still turns.
            EXPECT_EQ(Scene().Position(n), p % 8 + 1);
            Play("wait anim " + turn + "\n");
            // The eighth turn ends at 8 * 45 = 360 and is not set back to 0, which is why other
            // tests compare the angle after fmod by 360.
            EXPECT_FLOAT_EQ(Rotation(n), static_cast<float>(p * 45)) << p;
            // Position 8 is the digit 7.
            if (p == 7) {
                EXPECT_EQ(Scene().GetCode()[static_cast<size_t>(n - 1)], '7');
            }
        }
        EXPECT_EQ(Scene().Position(n), 1);
        EXPECT_EQ(Scene().GetCode(), "0000");
    }
    // Four cylinders with eight turns each.
    EXPECT_EQ(CountPlayed("SE_s9p1_disk"), 32);
    // With the other three at 0, the codes passed here have at most one digit that isn't 0, and no
    // combination looks like that.
    EXPECT_EQ(Scene().m_iLiftedFlags, 0);
}

TEST_F(Cylinders, CombinationsLiftTheirChainsAndBasketsRiseByCount)
{
    // The code decides the chain and the count decides the basket. Code 3250 sets flag 2 and lifts
    // chain 1, 5416 sets 4 for chain 2, and 0563 sets 8 for chain 3, but the first lift raises
    // basket 3 and the second basket 1. So 0563 then 3250 gives flags 8 + 2 = 10, chains "13" and
    // baskets "13".
    const struct {
        const char* name;
        std::vector<std::string> codes;  // formed one after another
        int flags;
        int count;
        int chainSounds;
        const char* chains;
        const char* baskets;
    } cases[] = {
        {"3250 first", {"3250"}, 2, 1, 1, "1", "3"},
        {"5416 first", {"5416"}, 4, 1, 1, "2", "3"},
        {"0563 first", {"0563"}, 8, 1, 1, "3", "3"},
        {"3250 then 5416", {"3250", "5416"}, 6, 2, 2, "12", "13"},
        {"0563 then 3250", {"0563", "3250"}, 10, 2, 2, "13", "13"},
        {"3250 twice lifts nothing more", {"3250", "3240", "3250"}, 2, 1, 2, "1", "3"},
        {"no combination", {"1111", "7777"}, 0, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Free();
        // One Play for each code, since TurnsTo counts from where the scene stands.
        for (const std::string& code : c.codes) {
            Play(TurnsTo(code));
            EXPECT_EQ(Scene().GetCode(), code);
        }
        Play("wait 2 s\n");
        EXPECT_EQ(Scene().m_iLiftedFlags, c.flags);
        EXPECT_EQ(Scene().m_iLiftedCount, c.count);
        // Sounds count each time a combination is formed, not each chain lifted: 3250 formed twice
        // plays it twice while flags and count stay at 2 and 1.
        EXPECT_EQ(CountPlayed("SE_s9p1_ani_chain"), c.chainSounds);
        EXPECT_EQ(ChainsUp(), c.chains);
        EXPECT_EQ(BasketsUp(), c.baskets);
        EXPECT_EQ(Scene().m_iCurState, 1);
        EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    }
}

TEST_F(Cylinders, TheCodeIsCheckedWhenTheTurnEndsNotAtTheClick)
{
    Free();
    // Stops one step short: cylinder 3 stands on digit 4, which is position 5, so its last turn is
    // p1_disk3_5.
    Play(TurnsTo("3240"));
    Play(Turns(3, 1, false));
    // The code already reads as the combination, yet no flag is set until the animation is over. A
    // check at the click would lift the chain while the cylinder is still turning.
    EXPECT_EQ(Scene().GetCode(), "3250");
    EXPECT_EQ(Scene().m_iLiftedFlags, 0);
    EXPECT_EQ(CountPlayed("SE_s9p1_ani_chain"), 0);
    Play("wait anim " + Anim("p1_disk3_5") + "\n");
    EXPECT_EQ(Scene().m_iLiftedFlags, 2);
    EXPECT_TRUE(Playing(Anim("p1_ani_chain1")));
    EXPECT_TRUE(Playing(Anim("p1_basket3_up")));
    EXPECT_EQ(CountPlayed("SE_s9p1_ani_chain"), 1);
}

TEST_F(Cylinders, TheThirdChainSolvesAndTheRiversideAnnouncesTheCount)
{
    Free();
    // These two calls can't be joined into one script, because the second has to read the
    // positions the first leaves.
    Play(TurnsTo("3250"));
    Play(TurnsTo("5416"));
    ASSERT_EQ(Scene().m_iLiftedFlags, 6);
    // Left and loaded again: two chains and two baskets up, the cylinders
    // where they stood.
    Play("wait 2 s\n");
    SaveEditAndLoad();
    TScreen_09P1& scene = Scene();
    EXPECT_EQ(scene.m_iLiftedCount, 2);
    EXPECT_EQ(scene.GetCode(), "5416");
    EXPECT_EQ(ChainsUp(), "12");
    EXPECT_EQ(BasketsUp(), "13");
    // Position 1 may be shown as 0 or as 360 degrees, so full turns are taken off before the
    // comparison.
    for (int n = 1; n <= 4; ++n)
        EXPECT_FLOAT_EQ(std::fmod(Rotation(n), 360.0f), static_cast<float>((scene.Position(n) - 1) * 45)) << n;
    // Set to a known value so that the solve shows as 5; the run of solves is compared with the
    // value it had.
    m_app->m_iAchievementMGNoSkip = 4;
    const int inRow = m_app->m_iAchievementMGThreeInRow;
    m_pSounds->m_Calls.clear();
    Play(TurnsTo("0563"));
    EXPECT_EQ(scene.m_iCurState, 2);
    // The last combination adds its 8 to the 6 of the first two, and 2 + 4 + 8 = 14 means all
    // three.
    EXPECT_EQ(scene.m_iLiftedFlags, 14);
    EXPECT_EQ(scene.m_iLiftedCount, 3);
    Play("wait 2 s\n");
    EXPECT_EQ(BasketsUp(), "123");
    EXPECT_EQ(ChainsUp(), "123");
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "p1_Target_tuba:2", "p1_Target_corzina_oll:2",
                                                   "p1_Target_corzina1:2", "p1_Target_corzina2:15",
                                                   "p1_Target_corzina3:2"}));
    EXPECT_EQ(m_app->m_iAchievementMGNoSkip, 5);
    EXPECT_EQ(m_app->m_iAchievementMGThreeInRow, inRow + 1);
    // The solve leaves its bit pending in the scene, and the riverside clears it later, so it has
    // to be read before the way back.
    EXPECT_NE(scene.m_iAchievementBits & 0x1000, 0);
    // The riverside announces the pending bits at its fade-in.
    Play("click Target_Back\nwait state 23\nwait 2 s\n");
    EXPECT_EQ(scene.m_iAchievementBits, 0);
}

// --- The skip --------------------------------------------------------------------------------

TEST_F(Cylinders, ASkipRaisesEveryBasketAndLeavesTheChains)
{
    const struct {
        const char* name;
        std::string code;  // formed before the skip
        const char* chains;
    } cases[] = {
        {"nothing lifted", "0000", ""},
        {"chain 2 lifted", "5416", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Free();
        // For the code 0000 no turns are needed and just the wait is played.
        Play(TurnsTo(c.code) + "wait 2 s\n");
        // A run of 2 makes the fall to 0 visible; from 0 a missing reset would not show.
        m_app->m_iAchievementMGThreeInRow = 2;
        const int noSkip = m_app->m_iAchievementMGNoSkip;
        ChargeSkip();
        m_pSounds->m_Calls.clear();
        Skip();
        TScreen_09P1& scene = Scene();
        EXPECT_EQ(BasketsUp(), "123");
        EXPECT_EQ(scene.m_iCurState, 2);
        // The skip fills flags and count as a full solve does, though the chains stay where they
        // were. From here on the flags don't tell which chains are up.
        EXPECT_EQ(scene.m_iLiftedFlags, 14);
        EXPECT_EQ(scene.m_iLiftedCount, 3);
        EXPECT_FALSE(scene.m_bAchievementSkipIsNotUsed);
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_EQ(Task(), "");
        EXPECT_FALSE(scene.IsTarget("p1_Target_disk_1"));
        EXPECT_EQ(CountPlayed("SE_s9p1_ani_chain"), 0);
        Play("wait 2 s\n");
        EXPECT_EQ(ChainsUp(), c.chains);
        // A skipped solve is no solve without skip, and breaks the run.
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, noSkip);
        EXPECT_EQ(m_app->m_iAchievementMGThreeInRow, 0);
    }
}

TEST_F(Cylinders, ATurnEndingAfterTheSkipReplaysItsChainAndChangesNothingElse)
{
    const struct {
        const char* name;
        std::string before;  // the code before the last turn of cylinder 3
        int chainSounds;
    } cases[] = {
        {"forming 3250", "3240", 1},
        {"forming no combination", "1110", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Free();
        // The last turn of cylinder 3 is left running, so the skip falls between the click and the
        // check of the code: 3240 becomes 3250 after the puzzle is already solved.
        Play(TurnsTo(c.before) + Turns(3, 1, false));
        ChargeSkip();
        Skip();
        // Taken after the skip, so any change found later comes from the end of the turn.
        const int noSkip = m_app->m_iAchievementMGNoSkip;
        m_pSounds->m_Calls.clear();
        Play("wait 2 s\n");
        // The end of a turn still looks at the code and plays the chain for 3250, but with flags
        // 14 and count 3 already set it must not count a further lift or a second solve.
        EXPECT_EQ(CountPlayed("SE_s9p1_ani_chain"), c.chainSounds);
        EXPECT_EQ(Scene().m_iLiftedFlags, 14);
        EXPECT_EQ(Scene().m_iLiftedCount, 3);
        EXPECT_EQ(Scene().m_iCurState, 2);
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, noSkip);
        EXPECT_EQ(BasketsUp(), "123");
        // The cylinders no longer turn.
        Play("click p1_Target_disk_1\n");
        EXPECT_EQ(CountPlayed("SE_s9p1_disk"), 0);
    }
}

// --- The baskets, the crab and the rewards ---------------------------------------------------

TEST_F(Cylinders, TheBasketsGiveNothingWhileUnderWater)
{
    // The order of refusals for basket 1: without the honey the crab answers, and once it is fed
    // the water does, in stage 0 and in stage 1 alike. Basket 2 has no guard and is refused by the
    // water at once.
    const struct {
        const char* name;
        bool free;
        bool honey;
        const char* click;
        const char* message;
    } cases[] = {
        {"basket 2, cover closed", false, false, "p1_Target_corzina2", kUnderwater},
        {"basket 2, cylinders free", true, false, "p1_Target_corzina2", kUnderwater},
        {"the crab, cover closed", false, false, "p1_Target_corzina1", kCrab},
        {"the crab fed, cover closed", false, true, "p1_Target_corzina1", kUnderwater},
        {"the crab fed, cylinders free", true, true, "p1_Target_corzina1", kUnderwater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        if (c.honey) {
            // The honey may go to the crab before the solve.
            Play("given item inventory_honey\nuse inventory_honey on p1_Target_corzina1\n");
            EXPECT_TRUE(Scene().m_bHoneyUsed);
            EXPECT_EQ(TargetKind("p1_Target_corzina1"), 15);
            EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_honey"));
            EXPECT_EQ(CountPlayed("SE_s9p1_use_honey"), 1);
            Play("wait anim " + Anim("p1_use_honey") + "\n");
        }
        // Comes after the honey, because the item bar is hidden from stage 1 on.
        if (c.free)
            PutBalls();
        m_pSounds->m_Calls.clear();
        m_app->m_HintWindow.HintBoxText.clear();
        const int stage = Scene().m_iCurState;
        Play(std::string("click ") + c.click + "\nwait 1 s\n");
        EXPECT_EQ(Message(), c.message);
        // Compared as string_view to compare the text; two const char pointers would be compared
        // by address.
        EXPECT_EQ(CountPlayed("SE_s9p1_crab_click"), std::string_view(c.message) == kCrab ? 1 : 0);
        EXPECT_FALSE(Scene().m_bJackTaken);
        EXPECT_FALSE(Scene().m_bNippersTaken);
        EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_jack"));
        EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_nippers"));
        // A refused basket stays a target, or it could not be emptied after the solve.
        EXPECT_TRUE(Scene().IsTarget(c.click));
        EXPECT_EQ(Scene().m_iCurState, stage);
        // A value of 0 means that no timed return has been armed.
        EXPECT_EQ(Scene().m_fLeaveTime, 0.0f);
    }
}

TEST_F(Cylinders, BothRewardsInEitherOrderReturnTwoSecondsLater)
{
    for (const bool jackFirst : {true, false}) {
        SCOPED_TRACE(jackFirst ? "jack first" : "nippers first");
        Solved();
        // The crab first refuses, then takes the honey.
        Play("click p1_Target_corzina1\n");
        EXPECT_EQ(Message(), kCrab);
        FeedCrab();
        const std::string jack = "click p1_Target_corzina2\nwait 3 s\n";
        const std::string nippers = "click p1_Target_corzina1\nwait 3 s\n";
        // Three seconds are longer than the two of the return, so a return wrongly armed by the
        // first reward would show in the next two checks.
        Play(jackFirst ? jack : nippers);
        EXPECT_EQ(Scene().m_iCurState, 2);
        EXPECT_EQ(GameApp::GetState(), kCylinders);
        Play(jackFirst ? "click p1_Target_corzina1\n" : "click p1_Target_corzina2\n");
        TScreen_09P1& scene = Scene();
        EXPECT_TRUE(scene.m_bJackTaken);
        EXPECT_TRUE(scene.m_bNippersTaken);
        EXPECT_EQ(scene.m_iCurState, 3);
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_jack"));
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_nippers"));
        EXPECT_FALSE(scene.IsTarget("p1_Target_corzina1"));
        EXPECT_FALSE(scene.IsTarget("p1_Target_corzina2"));
        // Brackets the two seconds: nothing at 1.9, and the fade-out running at 1.9 + 0.2 = 2.1.
        AdvanceGameTime(1.9);
        EXPECT_FALSE(Playing(kFadeOut));
        AdvanceGameTime(0.2);
        EXPECT_TRUE(Playing(kFadeOut));
        Play("wait state 23\n");
    }
}

// The two seconds before the return are the puzzle's ending: the way back
// pressed then waits, the return leads to the riverside, and the puzzle can
// be entered again and stays (the return went with the visit that armed
// it).
TEST_F(Cylinders, TheWayBackBeforeTheReturnWaitsAndTheNextVisitStays)
{
    Solved();
    FeedCrab();
    // The last wait leaves about one second of the two, so the click on the way back falls inside
    // the ending.
    Play("click p1_Target_corzina2\nwait 3 s\nclick p1_Target_corzina1\nwait 1 s\n");
    ASSERT_EQ(Scene().m_iCurState, 3);
    ClickBeneath("Target_Back");
    Step(10);
    EXPECT_FALSE(Playing(kFadeOut));
    // Waits for the riverside to be ready before going in again. The final three seconds outlast
    // the two of the return, so one left over from the first visit would fire within them.
    Play("wait state 23\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
         "skip-trailer\nwait Screen_09.m_iCurState == 1\nclick Target_p1\nwait state 24\nwait 3 s\n");
    EXPECT_EQ(GameApp::GetState(), kCylinders);
    EXPECT_FALSE(Playing(kFadeOut));
}

// The fast menu a lost focus opens during the return pauses it.
TEST_F(Cylinders, APauseHoldsTheReturn)
{
    Solved();
    FeedCrab();
    Play("click p1_Target_corzina2\nwait 3 s\nclick p1_Target_corzina1\nwait 1 s\n");
    ASSERT_EQ(Scene().m_iCurState, 3);
    // Focus lost and then regained, which opens the menu.
    m_app->ActivateAppHook(0);
    m_app->ActivateAppHook(1);
    Step(60);
    ASSERT_TRUE(m_app->m_InGameMenu.IsPaused());
    Step(500);
    EXPECT_EQ(GameApp::GetState(), kCylinders);
    EXPECT_FALSE(Playing(kFadeOut));
    Click("FASTMENU_resume");
    // Shortly after the resume the puzzle is still there, since the time spent in the menu didn't
    // count towards the return; what remained of it then runs out in the last step.
    Step(10);
    EXPECT_EQ(GameApp::GetState(), kCylinders);
    Play("wait state 23\n");
}

// --- Leaving and loading ---------------------------------------------------------------------

// The turns are not saved: saved while the third combination's last turn
// still runs, the code was never checked. After the load its chain lifts
// and the puzzle is solved. (A turn lasts as long as the way back's
// fade-out here, so leaving cannot cut one off.)
TEST_F(Cylinders, ALastTurnCutOffByASaveSolvesAfterTheLoad)
{
    Free();
    Play(TurnsTo("3250"));
    Play(TurnsTo("5416"));
    // The turns to 0562 are waited out and the fourth cylinder's step to 3 is not, so the save
    // holds the full code while the flags still stand at 6.
    Play(TurnsTo("0562") + Turns(4, 1, false));
    ASSERT_EQ(Scene().GetCode(), "0563");
    ASSERT_EQ(Scene().m_iLiftedFlags, 6);
    SaveEditAndLoad();
    TScreen_09P1& scene = Scene();
    // The load checks the restored code, and the missing 8 joins the saved 6.
    EXPECT_EQ(scene.m_iLiftedFlags, 14);
    EXPECT_EQ(scene.m_iCurState, 2);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    Play("wait 2 s\n");
    EXPECT_EQ(ChainsUp(), "123");
    EXPECT_EQ(BasketsUp(), "123");
}

TEST_F(Cylinders, ASkipTimeOf12Point7ComesBackAs12Point7OrLoadedAs12)
{
    Free();
    // The time already passed is taken off, so the clock stands at 12.65 whatever the setup took.
    AdvanceGameTime(12.65 - m_app->m_HintManager.GetSkipElapsed());
    Play("click Target_Back\nwait state 23\n");
    const float left = Scene().m_fSkipPassedTime;
    // The bounds keep a clear fraction above 12 and stay below 13, so the whole seconds written to
    // the file are 12 and the loss of the fraction can be seen.
    ASSERT_GE(left, 12.6f);
    ASSERT_LT(left, 13.0f);
    const std::string path = m_home.String() + "/skip.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    EXPECT_STREQ(Inner()->Attribute("m_fSkipPassedTime"), "12");
    // Back in: the time held.
    m_app->SetState(kCylinders, false);
    EXPECT_FLOAT_EQ(Scene().m_fSkipPassedTime, left);
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), left, 0.05);
    EXPECT_EQ(Task(), kTask);
    // Loaded: whole seconds.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kCylinders, false);
    EXPECT_FLOAT_EQ(Scene().m_fSkipPassedTime, 12.0f);
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), 12.0, 0.05);
}

TEST_F(Cylinders, TheSaveElementRoundTrips)
{
    Enter();
    // Fed before the balls go in, as the item bar is out of reach in stage 1.
    FeedCrab();
    PutBalls();
    Play(TurnsTo("3250"));
    // 7016 is no combination, so the code and the lifted chain differ and the load has to restore
    // each on its own.
    Play(TurnsTo("7016") + "wait 2 s\n");
    const std::string path = m_home.String() + "/round.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* inner = Inner();
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // Cut before the achievement time, which follows the fields compared here. The cylinders are
    // saved as positions and not as digits, so 7016 is written as 8, 1, 2 and 7.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_fSkipPassedTime=" + std::to_string(static_cast<int>(Scene().m_fSkipPassedTime)) +
                  " m_iCode0=8 m_iCode1=1 m_iCode2=2 m_iCode3=7 m_bHoneyUsed=1 m_bNippersTaken=0 m_bJackTaken=0 "
                  "m_iLiftedFlags=2");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // The basket animations stand in the order in which the baskets rise: 3, 1, 2.
    EXPECT_EQ(children, "p1_use_bearing_balls p1_basket3_up p1_basket1_up p1_basket2_up p1_ani_chain1 p1_ani_chain2 "
                        "p1_ani_chain3 p1_use_honey HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kCylinders, false);
    Step(60);
    TScreen_09P1& scene = Scene();
    EXPECT_EQ(scene.GetCode(), "7016");
    EXPECT_EQ(scene.m_iLiftedFlags, 2);
    // The count follows from the flags: flags 2 hold one chain, so it is 1.
    EXPECT_EQ(scene.m_iLiftedCount, 1);
    EXPECT_TRUE(scene.m_bHoneyUsed);
    EXPECT_EQ(scene.m_iCurState, 1);
    EXPECT_EQ(BasketsUp(), "3");
    EXPECT_EQ(ChainsUp(), "1");
    EXPECT_EQ(TargetKind("p1_Target_corzina1"), 15);
    EXPECT_EQ(TargetKind("p1_Target_disk_4"), 1);
    const std::string honey = Property("p1_honey", "Color");
    // stoul throws on an empty string, so a missing colour has to end the test here.
    ASSERT_FALSE(honey.empty());
    // The highest byte of the colour is its alpha, and 0xFF means that the honey is fully visible
    // after the load.
    EXPECT_EQ(std::stoul(honey, nullptr, 16) >> 24, 0xFFu);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FLOAT_EQ(std::fmod(Rotation(n), 360.0f), static_cast<float>((scene.Position(n) - 1) * 45)) << n;
    // The next combination goes on from the loaded count: basket 1.
    Play(TurnsTo("5416") + "wait 2 s\n");
    EXPECT_EQ(BasketsUp(), "13");
}

TEST_F(Cylinders, UntrustedValuesReadAsAFreshStart)
{
    // Positions outside 1 to 8 become 1, and 8 itself is kept as digit 7. Of the flags just the
    // bits 2, 4 and 8 count: 7 is 1 + 2 + 4 and leaves 6 with a count of 2, while 255 and -1 leave
    // 14. Stages outside the known ones become 0. Even flags 14 don't change the saved stage,
    // which stays 1.
    const struct {
        const char* name;
        const char* attribute;  // on the inner element; null: m_iCurState
        const char* value;      // null: removed
        std::string code;
        int flags;
        int count;
        int stage;
    } cases[] = {
        {"position 9", "m_iCode0", "9", "0000", 0, 0, 1},
        {"position 0", "m_iCode1", "0", "0000", 0, 0, 1},
        {"position -3", "m_iCode2", "-3", "0000", 0, 0, 1},
        {"position missing", "m_iCode3", nullptr, "0000", 0, 0, 1},
        {"position 8 kept", "m_iCode3", "8", "0007", 0, 0, 1},
        {"flags 255", "m_iLiftedFlags", "255", "0000", 14, 3, 1},
        {"flags 7", "m_iLiftedFlags", "7", "0000", 6, 2, 1},
        {"flags -1", "m_iLiftedFlags", "-1", "0000", 14, 3, 1},
        {"stage 7", nullptr, "7", "0000", 0, 0, 0},
        {"stage -2", nullptr, "-2", "0000", 0, 0, 0},
        {"stage 3 kept", nullptr, "3", "0000", 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Free();
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            TiXmlElement* target = &inner;
            const char* name = c.attribute;
            if (name == nullptr) {
                // The stage is kept on this child and not on the scene's own element.
                target = inner.FirstChildElement("HiddenObjectGame");
                name = "m_iCurState";
            }
            ASSERT_NE(target, nullptr);
            if (c.value == nullptr)
                target->RemoveAttribute(name);
            else
                target->SetAttribute(name, c.value);
        });
        TScreen_09P1& scene = Scene();
        EXPECT_EQ(scene.GetCode(), c.code);
        EXPECT_EQ(scene.m_iLiftedFlags, c.flags);
        EXPECT_EQ(scene.m_iLiftedCount, c.count);
        EXPECT_EQ(scene.m_iCurState, c.stage);
        // The cylinders turn only in stage 1, from the checked position.
        m_pSounds->m_Calls.clear();
        Play("click p1_Target_disk_4\nwait 1 s\n");
        // One turn from a position out of range would ask for an animation that doesn't belong to
        // any position, so the sound shows that the cylinder can still be turned after the repair.
        EXPECT_EQ(CountPlayed("SE_s9p1_disk"), c.stage == 1 ? 1 : 0);
    }
}

TEST_F(Cylinders, TheTargetsFollowTheStageWhateverTheSavedList)
{
    // The saved list is made to contradict the stage: a cylinder listed in stage 0, and nothing at
    // all in stage 2. In the second row basket 1 comes last with cursor 15, which is where the fed
    // crab puts it.
    const struct {
        const char* name;
        int stage;
        bool honey;
        std::vector<std::string> targets;
    } cases[] = {
        {"stage 0 listing the cylinders", 0, false,
         {"Target_Back:5", "p1_Target_tuba:2", "p1_Target_corzina_oll:2", "p1_Target_cover:2",
          "p1_Target_corzina1:2", "p1_Target_corzina2:15", "p1_Target_corzina3:2"}},
        {"stage 2 with the honey, nothing listed", 2, true,
         {"Target_Back:5", "p1_Target_tuba:2", "p1_Target_corzina_oll:2", "p1_Target_corzina2:15",
          "p1_Target_corzina3:2", "p1_Target_corzina1:15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            TiXmlElement* game = inner.FirstChildElement("HiddenObjectGame");
            ASSERT_NE(game, nullptr);
            // The first match is looked up again on every pass, because RemoveChild deletes the
            // element it is given.
            while (TiXmlElement* listed = game->FirstChildElement("TargetObject"))
                game->RemoveChild(listed);
            if (c.stage == 0) {
                auto* disk = new TiXmlElement("TargetObject");
                disk->SetAttribute("Widget", "p1_Target_disk_1");
                disk->SetAttribute("Cursor", 1);
                // LinkEndChild takes over the new element, so it must not be deleted here.
                game->LinkEndChild(disk);
            }
            game->SetAttribute("m_iCurState", c.stage);
            inner.SetAttribute("m_bHoneyUsed", c.honey ? "1" : "0");
        });
        EXPECT_EQ(Targets(), c.targets);
        m_pSounds->m_Calls.clear();
        Play(c.stage == 0 ? "click p1_Target_disk_1\n" : "click p1_Target_corzina1\nwait 1 s\n");
        EXPECT_EQ(CountPlayed("SE_s9p1_disk"), 0);
        EXPECT_EQ(Scene().m_bNippersTaken, c.stage == 2);
    }
}

// --- Hint and work ---------------------------------------------------------------------------

TEST_F(Cylinders, TheHintAndTheWorkFollowTheStages)
{
    // The rows run in one game and each goes on from the one before, so their order matters: the
    // balls given in the second row are used in the fourth, and the honey given in the third lets
    // the sixth point to basket 1.
    const struct {
        const char* name;
        std::string steps;
        bool charge;
        const char* pointed;  // null: no pointer
        bool work;
    } cases[] = {
        {"arrived, no balls", "", false, nullptr, false},
        {"the balls held", "given item inventory_bearing_balls\n", true, "p1_Target_cover", true},
        {"the honey given early", "given item inventory_honey\nuse inventory_honey on p1_Target_corzina1\nwait 2 s\n",
         true, "p1_Target_cover", true},
        {"cylinders free", "use inventory_bearing_balls on p1_Target_cover\nwait 2 s\n", false, nullptr, true},
        {"solved", "", true, "p1_Target_corzina2", true},
        {"jack taken", "click p1_Target_corzina2\nwait 3 s\n", true, "p1_Target_corzina1", true},
        {"nippers taken", "click p1_Target_corzina1\n", false, nullptr, false},
    };
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This row is found by its name and has no steps of its own; renaming it in the table
        // alone would leave the puzzle unsolved for the rows after it.
        if (std::string_view(c.name) == "solved") {
            ChargeSkip();
            Skip();
            Step(100);
        }
        Play(c.steps);
        // The hint button skips in stage 1; asked anyway, it points nowhere.
        ExpectHint(c.charge, c.pointed, nullptr);
        std::vector<int> visited;
        for (const int flags : {0, 3}) {
            // Emptied for each flag, so the second query doesn't start with the scene already
            // marked as visited.
            visited.clear();
            EXPECT_EQ(Scene().HasSomethingToDo(visited, flags), c.work) << flags;
            // The scene enters itself in the list even where it answers that there is nothing to
            // do.
            EXPECT_EQ(visited, std::vector<int>{1091});
        }
    }
    // The honey in the bar before the solve, not yet given.
    Solved();
    // Held but not given: basket 1 is then still the place to point to, now for using the honey,
    // and there is work left.
    Give("inventory_honey");
    ClearHint();
    Play("click p1_Target_corzina2\nwait 3 s\n");
    ExpectHint(true, "p1_Target_corzina1", nullptr);
    EXPECT_TRUE(Work(0));
    // The reachable scenes are the riverside's.
    std::vector<int> fromHere;
    Scene().CollectReachableScenes(fromHere);
    std::vector<int> fromRiverside;
    Other(kRiverside).CollectReachableScenes(fromRiverside);
    EXPECT_EQ(fromHere, fromRiverside);
    // Two empty lists would also be equal, so the comparison needs this to mean something.
    EXPECT_FALSE(fromHere.empty());
}

} // namespace
} // namespace SceneTest
