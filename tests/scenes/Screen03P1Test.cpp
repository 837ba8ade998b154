// Scene 3's suitcase close-up on the whole demo data through the window
// system: the arrival message, the things and the hint that follows what is
// left of them, the passport's pages, the torn letter's parts, the notes
// laid strictly in order (also across a visit), the toolbox, the claw
// hammer and the timed return, a part's click count from a save, the save
// element and the work query.

#include <tinyxml.h>

#include <array>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/SoundServices.h"
#include "game/SceneMembers.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_03P1.h"

namespace SceneTest {
namespace Screen03P1Cases {

// The walkthrough text spells states as plain numbers ("wait state 13"), so a changed value here
// has to be changed in those strings as well.
constexpr TGameState kPark = 13;
constexpr TGameState kSuitcase = 14;
constexpr TGameState kStreet = 12;

// Ends in a newline so that it can stand as the last line of a longer walkthrough text. It is
// played after each entry and again after a mid-test load, since both fade the screen in.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kArrival = "Oh, no! This is the suitcase of my husband! But why are things scattered?";
constexpr const char* kPage1 = "screen\\screen_03_p1\\p1_item_3_2.xml";
constexpr const char* kPage2 = "screen\\screen_03_p1\\p1_item_3_3.xml";
constexpr const char* kNote1 = "screen\\screen_03_p1\\note_item_1.xml";
// Shared because the same words are expected twice: on a click on the first photograph while its
// note is offered, and when that note's animation ends.
constexpr const char* kNote1Remark =
    "He is rumored to be a very talented and wise watchmaker. I heard that his clocks never stop. It would be "
    "clever to visit him for a consultation on chronometers.";

// The Reach helpers build on each other: ReachToolbox runs ReachNotes, which runs ReachParts, so a
// test calls just the furthest one it needs. They click from the very first thing on, so Enter
// must come before them, with no progress given that has already used up those targets.
class Suitcase : public ScreenWalk<TScreen_03P1, kSuitcase> {
protected:
    // A new game in the close-up with the progress given as saved
    // attributes ("" for a first visit), faded in.
    void Enter(const std::string& progress = "m_bMsgShown=1")
    {
        // Has to be read before NewGame, while it still tells whether this test already had a
        // game. Tests that loop over cases call Enter repeatedly, and those later calls go to the
        // close-up explicitly.
        const bool again = m_app != nullptr;
        NewGame();
        // A fatal failure inside NewGame returns from NewGame alone, so it is checked here before
        // m_app is used.
        ASSERT_FALSE(HasFatalFailure());
        if (again) {
            m_app->SetState(kSuitcase, false);
        }
        // The progress line goes in front of the wait, because the load has to happen before the
        // fade-in that is waited for. Enter("") plays the wait alone and leaves the message flag
        // unset.
        Play((progress.empty() ? std::string() : "given state Screen_03P1 " + progress + "\n") + kFadeIn);
    }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    // Called before an action whose message matters. Without it an old text could pass for a new
    // one, and an expected "" could not show that nothing was said.
    void ClearMessage() { m_app->m_HintWindow.HintBoxText.clear(); }
    // Left for the park and back, faded in again.
    void LeaveAndReturn()
    {
        // The same game goes on, with no NewGame and no load, so the test sees what the scene
        // itself keeps and finishes between two visits.
        m_app->SetState(kPark, false);
        m_app->SetState(kSuitcase, false);
        Step(50);
    }
    // The things clicked, the diary opened, the letter opened and taken
    // out: the parts lie there.
    void ReachParts() { Play("click p1_item_1\nclick p1_item_2\nclick p1_item_3\nclick p1_item_4\nclick p1_diary\nwait anim screen\\screen_03_p1\\diary_open.xml\n"
                             "click d_cl_letter\nwait anim screen\\screen_03_p1\\letter_open.xml\n"
                             "click d_cl_letter\nwait anim screen\\screen_03_p1\\letter_took.xml\n"); }
    // The parts in place and the assembled letter read.
    void ReachNotes()
    {
        ReachParts();
        std::string steps;
        // Parts 1 and 3 need one click, parts 2, 4 and 5 need three, which makes eleven. No wait
        // is needed between them because each click starts its step at once.
        for (const char* part : {"l_part_1", "l_part_2", "l_part_2", "l_part_2", "l_part_3", "l_part_4", "l_part_4",
                                 "l_part_4", "l_part_5", "l_part_5", "l_part_5"})
            steps += std::string("click ") + part + "\n";
        Play(steps + "wait anim screen\\screen_03_p1\\letter_oll.xml\nclick Target_letter_oll\n"
                     "wait anim screen\\screen_03_p1\\open.xml\n");
    }
    // The three notes laid: the toolbox is open.
    void ReachToolbox()
    {
        ReachNotes();
        // Each animation is waited for before the next carry, since the next note is not offered
        // until the one before has finished.
        Play("carry item_1 to o_pic_chb_1\nwait anim screen\\screen_03_p1\\note_item_1.xml\n"
             "carry item_2 to o_pic_chb_2\nwait anim screen\\screen_03_p1\\note_item_2.xml\n"
             "carry item_3 to o_pic_chb_3\nwait anim screen\\screen_03_p1\\note_item_3.xml\n");
    }
    // The hint's point lies in the widget.
    bool PointsAt(const char* widget)
    {
        // Compares the hint's point with the widget's rectangle, edges included. A widget that
        // isn't found also gives false, so a negative expectation on its own does not prove that
        // the widget exists.
        const THintManager& hints = m_app->m_HintManager;
        hxWidget* found = Find(widget);
        if (found == nullptr)
            return false;
        const float left = found->GetFloat("Left");
        const float top = found->GetFloat("Top");
        return hints.m_HintTarget[0] >= left && hints.m_HintTarget[0] <= left + found->GetFloat("Width") &&
               hints.m_HintTarget[1] >= top && hints.m_HintTarget[1] <= top + found->GetFloat("Height");
    }
    void ClearHint()
    {
        // Moves both points to -1, off any widget placed at zero or beyond. A following PointsAt
        // then holds because of the new hint and not because of a point left by an earlier one.
        THintManager& hints = m_app->m_HintManager;
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
    }
    // The length in seconds at normal speed, or 0 when no such animation is loaded. A caller has
    // to rule out the 0 before it calculates with the result.
    static float Duration(const char* file)
    {
        const hxAnimationContainer* animation = g_pAnimationManager->Find(file);
        return animation != nullptr ? animation->GetDuration() : 0.0f;
    }
};

// --- Visits ------------------------------------------------------------------------------

TEST_F(Suitcase, TheArrivalMessageShowsOnTheFirstVisitOnlyAndTheCloseUpHasNoBackOfItsOwn)
{
    Enter("");
    EXPECT_EQ(Message(), kArrival);
    EXPECT_TRUE(Scene().m_bMsgShown);
    EXPECT_EQ(Music(), 5);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_TRUE(Playing("screen\\screen_03_p1\\p1_loop.xml"));
    EXPECT_FALSE(Scene().IsSubScreen());
    EXPECT_EQ(Scene().GetScreenId(), kSuitcase);
    // Three note trailers are built and never started.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(Scene().Trailer(i), nullptr) << i;
    // The index one past the last trailer gives null, which pins the number built at three.
    EXPECT_EQ(Scene().Trailer(3), nullptr);
    EXPECT_EQ(g_pLayoutManager->GetLayoutSet("screen\\Trailer_03_note_01\\layout.xml"), nullptr);
    // GoBack does nothing here; the back zone leads to the park.
    Scene().GoBack();
    // One second of steps, so that a state change that GoBack might have requested would have time
    // to take effect before the state is checked.
    Step(100);
    EXPECT_EQ(GameApp::GetState(), kSuitcase);
    // The arrival text is still in the window. Unless it is emptied, the check after the return
    // could not tell a repeated message from the old one.
    ClearMessage();
    LeaveAndReturn();
    EXPECT_EQ(Message(), "");
    // The flag is saved: a load keeps it.
    Play("given state Screen_03P1 m_bMsgShown=1\n");
    EXPECT_TRUE(Scene().m_bMsgShown);
    Play("click Target_Back\nwait state 13\n");
}

// The tester's entry brings the oil and the star and starts the tutorial;
// the chronometer stays as it was.
TEST_F(Suitcase, TheTesterGetsItsItemsAndTheTutorialButNotTheChronometer)
{
    for (const bool tester : {false, true}) {
        SCOPED_TRACE(tester ? "tester" : "player");
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        // These fields are set between NewGame and SetState because the entry into the close-up
        // acts on them. That is why the test does not use Enter. Both flags start as false, so a
        // true value afterwards can come from the entry alone.
        m_app->m_sTesterProfile2 = tester ? "Bob" : "";
        m_app->m_bSSPresent = false;
        m_app->m_bTutorialStarted = false;
        m_app->SetState(kSuitcase, false);
        Play(kFadeIn);
        EXPECT_EQ(Has("inventory_oil"), tester);
        EXPECT_EQ(Has("inventory_star"), tester);
        EXPECT_EQ(m_app->m_bTutorialStarted, tester);
        // Expected in both passes: unlike the items and the tutorial, this flag does not depend on
        // the tester.
        EXPECT_FALSE(m_app->m_bSSPresent);
    }
}

// --- The things, and the hint that follows which are left -----------------------------------

TEST_F(Suitcase, TheThingsGoInAnyOrderAndTheHintPointsAtTheFirstThingLeft)
{
    struct Thing {
        const char* widget;
        const char* message;  // "" none
    };
    // The order of this table matters: it is the order in which the hint prefers the things, and
    // the expected target below is searched for in it.
    const std::array<Thing, 4> things{{
        {"p1_item_1", "It's favorite hat of my husband."},
        {"p1_item_2", "Teodor's smoking pipe? He promised to quit smoking."},
        {"p1_item_3", "Ah! Teodor's passport!"},
        {"p1_item_4", ""},
    }};
    // Indices into the table above. Each row clicks all four things, so the fourth index follows
    // from the three that the trace shows.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        Enter();
        std::array<bool, 4> left{true, true, true, true};
        for (size_t n = 0; n < order.size(); ++n) {
            const Thing& thing = things[static_cast<size_t>(order[n])];
            ClearMessage();
            Click(thing.widget);
            left[static_cast<size_t>(order[n])] = false;
            EXPECT_EQ(Scene().m_iItemClicked, static_cast<int>(n) + 1);
            EXPECT_FALSE(Scene().IsTarget(thing.widget));
            EXPECT_EQ(Message(), thing.message);
            EXPECT_TRUE(Playing(std::string("screen\\screen_03_p1\\") + thing.widget + ".xml"));
            ClearHint();
            EXPECT_TRUE(Hint());
            // The first thing still left in table order, or the diary once none is left. For the
            // order 1, 0, 3, 2 the hint moves from p1_item_1 to p1_item_3, stays there when
            // p1_item_4 is taken, and ends at p1_diary.
            const char* expected = "p1_diary";
            for (size_t i = 0; i < left.size(); ++i) {
                if (left[i]) {
                    expected = things[i].widget;
                    break;
                }
            }
            EXPECT_TRUE(PointsAt(expected)) << expected;
        }
        // A thing clicked again is no target: nothing counts.
        Click("p1_item_1");
        EXPECT_EQ(Scene().m_iItemClicked, 4);
    }
}

// A page is a target as soon as the one before it has been clicked, but a click on it has an
// effect only after that page's animation has ended. Both halves are checked, so the refusal is
// known to come from the running animation and not from a missing target.
TEST_F(Suitcase, PassportPagesTurnInOrderAndAClickDuringThePageBeforeIsIgnored)
{
    Enter();
    // Before the passport no page answers.
    Click("pass1");
    EXPECT_EQ(Scene().m_iPassClicked, 0);
    Click("p1_item_3");
    EXPECT_TRUE(Scene().IsTarget("pass1"));
    struct Page {
        const char* widget;
        const char* animation;
        // The running total of accepted page clicks, not a count for this page.
        int count;
        const char* next;  // null: the last page
    } const pages[] = {{"pass1", kPage1, 1, "pass4"},
                       {"pass4", kPage2, 2, "pass7"},
                       {"pass7", "screen\\screen_03_p1\\p1_item_3_4.xml", 3, nullptr}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.widget);
        ClearMessage();
        Click(page.widget);
        EXPECT_EQ(Scene().m_iPassClicked, page.count);
        EXPECT_TRUE(Playing(page.animation));
        EXPECT_EQ(Message(), "We travelled together so lot with Teodor working on Morvane...");
        EXPECT_FALSE(Scene().IsTarget(page.widget));
        // The last page has no successor to try, and its animation is not waited for either, so
        // the hint below is asked for straight after that click.
        if (page.next == nullptr)
            break;
        EXPECT_TRUE(Scene().IsTarget(page.next));
        // The next page while this one turns: ignored.
        ClearMessage();
        Click(page.next);
        EXPECT_EQ(Scene().m_iPassClicked, page.count);
        EXPECT_EQ(Message(), "");
        // The ignored click must not use the target up, or the page could not be turned once the
        // animation is over.
        EXPECT_TRUE(Scene().IsTarget(page.next));
        // Without this wait the next pass would click a page that still refuses, and its count
        // would stay one short.
        Play(std::string("wait anim ") + page.animation + "\n");
    }
    // The passport's pages are never hinted at.
    ClearHint();
    EXPECT_TRUE(Hint());
    // Just the passport has been taken here, so the first thing left is p1_item_1, although pages
    // have been turned since.
    EXPECT_TRUE(PointsAt("p1_item_1"));
}

// --- The torn letter ----------------------------------------------------------------------------

TEST_F(Suitcase, TheLetterOpensWithItsRemarkThenLaysOutTheParts)
{
    Enter();
    Play("click p1_item_1\nclick p1_item_2\nclick p1_item_3\nclick p1_item_4\n");
    ClearHint();
    EXPECT_TRUE(Hint());
    EXPECT_TRUE(PointsAt("p1_diary"));
    Play("click p1_diary\nwait anim screen\\screen_03_p1\\diary_open.xml\n");
    EXPECT_TRUE(Scene().m_bDiaryClicked);
    ClearHint();
    EXPECT_TRUE(Hint());
    EXPECT_TRUE(PointsAt("d_cl_letter"));
    ClearMessage();
    Click("d_cl_letter");
    EXPECT_EQ(Scene().m_iClLetterClicked, 1);
    // The first click says nothing yet. The remark belongs to the end of the opening animation,
    // which is waited for next.
    EXPECT_EQ(Message(), "");
    Play("wait anim screen\\screen_03_p1\\letter_open.xml\n");
    EXPECT_EQ(Message(), "Someone has torn the letter and Teodor found it?!");
    // The same widget takes two clicks: the first opens the letter, the second takes it out and
    // gives the target up for the five parts.
    Click("d_cl_letter");
    EXPECT_EQ(Scene().m_iClLetterClicked, 2);
    EXPECT_FALSE(Scene().IsTarget("d_cl_letter"));
    for (const char* part : {"l_part_1", "l_part_2", "l_part_3", "l_part_4", "l_part_5"})
        EXPECT_TRUE(Scene().IsTarget(part)) << part;
}

TEST_F(Suitcase, PartsInAnyOrderPlayTheirStepsAtTripleSpeedAndTheLastFinalClickShowsTheLetter)
{
    struct Case {
        const char* name;
        // Each row holds eleven clicks, the exact number the five parts need. The rows finish on
        // different parts (5, 1 and 3), so the letter's appearance is not tied to one particular
        // part.
        std::vector<int> clicks;  // parts 1..5
    } const cases[] = {
        {"in order", {1, 2, 2, 2, 3, 4, 4, 4, 5, 5, 5}},
        {"backwards", {5, 5, 5, 4, 4, 4, 3, 2, 2, 2, 1}},
        {"interleaved", {2, 4, 2, 5, 4, 1, 2, 5, 4, 5, 3}},
    };
    // The outer index is the part less one, the inner index the clicks that part has already had.
    // A row's length is therefore also the number of clicks that puts the part in place.
    const std::array<std::vector<const char*>, 5> steps{{
        {"part_1_fin"},
        {"part_2_01", "part_2_02", "part_2_03_fin"},
        {"part_3_fin"},
        {"part_4_01", "part_4_02", "part_4_03_fin"},
        {"part_5_01", "part_5_02", "part_5_03_fin"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        ReachParts();
        std::array<int, 5> counts{};
        for (size_t n = 0; n < c.clicks.size(); ++n) {
            const size_t part = static_cast<size_t>(c.clicks[n] - 1);
            const std::string widget = "l_part_" + std::to_string(part + 1);
            // Checked before every click, the last one included, so the flag can only have been
            // set by the click that places the final part.
            EXPECT_FALSE(Scene().m_bPartsDone);
            ClearHint();
            // Asks just whether there is a hint at this stage. Its point is not compared until the
            // whole letter lies there.
            EXPECT_TRUE(Hint());
            Click(widget);
            // Each click starts its step at once, however quick.
            const std::string step = std::string("screen\\screen_03_p1\\") + steps[part][static_cast<size_t>(counts[part])] + ".xml";
            // In the interleaved row the third click is part 2 again with a count of 1, so
            // part_2_02 must play, although part 4 was started in between.
            EXPECT_TRUE(Playing(step)) << step;
            ++counts[part];
            // Part 1 is placed after one click (1 of 1), part 2 after its third (3 of 3). Until
            // then the widget has to stay a target.
            const bool placed = counts[part] == static_cast<int>(steps[part].size());
            EXPECT_EQ(Scene().IsTarget(widget), !placed) << widget;
        }
        EXPECT_TRUE(Scene().m_bPartsDone);
        EXPECT_TRUE(Scene().IsTarget("Target_letter_oll"));
        EXPECT_TRUE(Playing("screen\\screen_03_p1\\letter_oll.xml"));
        ClearHint();
        EXPECT_TRUE(Hint());
        EXPECT_TRUE(PointsAt("Target_letter_oll"));
    }
    // Triple speed: a step is over in a third of its time.
    Enter();
    ReachParts();
    const char* first = "screen\\screen_03_p1\\part_2_01.xml";
    Click("l_part_2");
    ASSERT_TRUE(Playing(first));
    const float duration = Duration(first);
    // Catches a missing animation, whose length would be 0, and keeps the proof valid: at 0.3 s
    // the wait below is about 0.2 s, so a step at normal speed would still be playing.
    ASSERT_GT(duration, 0.3f);
    // A step is a hundredth of a second. An animation of 1.5 s gives 50 steps for its third plus
    // 10 to spare, so it has to be over after 0.6 s.
    Step(static_cast<int>(duration * 100.0f / 3.0f) + 10);
    EXPECT_FALSE(Playing(first));
}

// A loaded count is held within 0 to 3. At 3 a click finds no further step, so nothing plays and
// the count stays, while a negative count starts again at the first step.
TEST_F(Suitcase, APartsClickCountFromASaveAtOrPastItsFinalClickPlaysAndCountsNothing)
{
    struct Case {
        const char* saved;
        // The count expected after loading: 7 comes back as 3 and -2 as 0.
        int read;
    } const cases[] = {{"3", 3}, {"7", 3}, {"-2", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Enter();
        ReachParts();
        // Loaded once the parts are laid out, so that part 2 is there to be clicked. The fade-in
        // runs again after the load.
        Play(std::string("given state Screen_03P1 m_iPart2Clicked=") + c.saved + "\n" + kFadeIn);
        // The part is a target even with a finished count. The click below therefore reaches it,
        // and the lack of any effect comes from the count.
        ASSERT_TRUE(Scene().IsTarget("l_part_2"));
        EXPECT_EQ(Scene().m_iPart2Clicked, c.read);
        Click("l_part_2");
        const bool counts = c.read < 3;
        // From 3 the count stays 3, and from 0 it goes to 1. The loop below then expects part_2_01
        // in the second case and no step in the first.
        EXPECT_EQ(Scene().m_iPart2Clicked, c.read + (counts ? 1 : 0));
        for (const char* step : {"part_2_01", "part_2_02", "part_2_03_fin"}) {
            const bool expected = counts && std::string(step) == "part_2_01";
            EXPECT_EQ(Playing(std::string("screen\\screen_03_p1\\") + step + ".xml"), expected) << step;
        }
    }
}

// --- The notes ------------------------------------------------------------------------------------

TEST_F(Suitcase, NotesGoStrictlyInOrderAndThePhotographsSpeakOnlyWhileOffered)
{
    Enter();
    // No pairing yet: no zone on the photograph.
    EXPECT_FALSE(Visible("o_pic_chb_1"));
    ReachNotes();
    EXPECT_TRUE(Scene().m_bLetterOllClicked);
    EXPECT_EQ(Message(), "Ferris is rumored to be a very talented and wise watchmaker. It was he who've written the "
                         "letter about threats. And as I've seen him frozen in his clock-shop he needs urgent help.");
    ClearMessage();
    Click("o_pic_chb_1");
    // The photograph gives its remark before the note is laid. The same text is expected again at
    // the end of the note's animation.
    EXPECT_EQ(Message(), kNote1Remark);
    ClearHint();
    EXPECT_TRUE(Hint());
    EXPECT_TRUE(PointsAt("item_1"));

    struct Note {
        const char* item;
        const char* photo;
        const char* animation;
        // Null after the last note, which skips the checks on a successor that does not exist.
        const char* next;       // the next note's item; null after the last
        const char* nextPhoto;  // its photograph
        const char* remark;
    } const notes[] = {
        {"item_1", "o_pic_chb_1", kNote1, "item_2", "o_pic_chb_2", kNote1Remark},
        {"item_2", "o_pic_chb_2", "screen\\screen_03_p1\\note_item_2.xml", "item_3", "o_pic_chb_3",
         "Shady person. Seems like he is taking some suspicious activity in town. I'd better follow him."},
        {"item_3", "o_pic_chb_3", "screen\\screen_03_p1\\note_item_3.xml", nullptr, nullptr,
         "Mysterious arrogant woman. I suspect that it was she, who've stolen chronometers from Morvane and Ferris "
         "had written about her. I have to find this out to be certain."},
    };
    for (const Note& note : notes) {
        SCOPED_TRACE(note.item);
        Play(std::string("carry ") + note.item + " to " + note.photo + "\n");
        EXPECT_TRUE(Playing(note.animation));
        EXPECT_FALSE(Visible(note.item));
        EXPECT_FALSE(Scene().IsTarget(note.photo));
        if (note.next != nullptr) {
            // Until this note's animation ends the next one is not offered.
            EXPECT_FALSE(Visible(note.next));
            EXPECT_FALSE(Scene().IsTarget(note.nextPhoto));
        }
        // Holds for the third note too: dropping it is not enough, and the toolbox becomes a
        // target when its animation has ended.
        EXPECT_FALSE(Scene().IsTarget("tools_close"));
        Play(std::string("wait anim ") + note.animation + "\n");
        EXPECT_EQ(Message(), note.remark);
        if (note.next != nullptr) {
            EXPECT_TRUE(Visible(note.next));
            EXPECT_TRUE(Scene().IsTarget(note.nextPhoto));
        }
        // The laid note's photograph has no zone any more.
        EXPECT_FALSE(Visible(note.photo));
    }
    // Set by the end of the third note's animation, even though no trailer runs. The work query
    // below uses this flag as the sign that the chain is finished.
    EXPECT_TRUE(Scene().m_bTrailer3Played);
    EXPECT_TRUE(Scene().IsTarget("tools_close"));
    EXPECT_TRUE(Playing("screen\\screen_03_p1\\diary_close.xml"));
}

TEST_F(Suitcase, ANoteLeftMidAnimationOffersTheNextOnTheNextVisit)
{
    Enter();
    ReachNotes();
    Play("carry item_1 to o_pic_chb_1\n");
    // Makes sure the scene is really left in mid-animation. Otherwise the test would pass without
    // covering the case it is for.
    ASSERT_TRUE(Playing(kNote1));
    LeaveAndReturn();
    // Three seconds for the interrupted note to be completed after the return. The flag, the next
    // zone and the next item are all expected from that.
    Step(300);
    EXPECT_TRUE(Scene().m_bTrailer1Played);
    EXPECT_TRUE(Scene().IsTarget("o_pic_chb_2"));
    EXPECT_TRUE(Visible("item_2"));
    Play("carry item_2 to o_pic_chb_2\nwait anim screen\\screen_03_p1\\note_item_2.xml\n");
    EXPECT_TRUE(Scene().m_bTrailer2Played);
    // Done once: another visit offers nothing again.
    LeaveAndReturn();
    Step(300);
    EXPECT_FALSE(Visible("o_pic_chb_2"));
    EXPECT_FALSE(Visible("item_2"));
    // The third note's zone is still there, so the missing second one is due to that note being
    // done and not to the notes having gone altogether.
    EXPECT_TRUE(Visible("o_pic_chb_3"));
}

// --- The toolbox, the hammer and the way back --------------------------------------------------------

TEST_F(Suitcase, TheToolboxAnswersTheStarTheOilAnotherItemAndNothing)
{
    Enter();
    ReachToolbox();
    struct Case {
        // Null takes the plain click. Otherwise the item is given and then used on the toolbox.
        const char* held;  // null: nothing
        const char* message;
    } const cases[] = {
        {nullptr, "Teodor's toolbox. But how could I open it? Maybe, something like a star will help open the "
                  "latch-lock."},
        {"inventory_oil", "I think a star is missing here, it does not need to be oiled."},
        // The cursor's own failure feedback.
        {"inventory_chisel", "It doesn't work here..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held != nullptr ? c.held : "nothing");
        ClearMessage();
        if (c.held == nullptr) {
            Click("tools_close");
        } else {
            Give(c.held);
            Play(std::string("use ") + c.held + " on tools_close\nwait 1 s\n");
            // The refused item is taken off the cursor so that the next case starts with an empty
            // one. It must still be in the inventory, since a refusal does not use it up.
            m_app->m_Cursor.AttachItem(nullptr, 0, true);
            Step(10);
            EXPECT_TRUE(Has(c.held));
        }
        EXPECT_EQ(Message(), c.message);
        EXPECT_TRUE(Scene().IsTarget("tools_close"));
        EXPECT_FALSE(Scene().m_bStarUsed);
    }
    // Without the star the hint has nothing here: the park's fallback, the
    // travel dialog, which holds the mouse until it is answered.
    ClearHint();
    EXPECT_FALSE(Hint());
    EXPECT_FALSE(PointsAt("tools_close"));
    // Checked before the click, because the dialog has to be answered before the star can be used
    // on the toolbox.
    ASSERT_NE(Find("T_cancel"), nullptr);
    Play("click T_cancel\n");
    Give("inventory_star");
    ClearHint();
    EXPECT_TRUE(Hint());
    EXPECT_TRUE(PointsAt("tools_close"));
    Play("use inventory_star on tools_close\nwait anim screen\\screen_03_p1\\open_tools.xml\n");
    EXPECT_TRUE(Scene().m_bStarUsed);
    // Unlike the refused items, the star is used up when the toolbox opens.
    EXPECT_FALSE(Has("inventory_star"));
    EXPECT_FALSE(Scene().IsTarget("tools_close"));
    EXPECT_TRUE(Visible("p1_claw_hammer"));
    ClearHint();
    EXPECT_TRUE(Hint());
    EXPECT_TRUE(PointsAt("p1_claw_hammer"));
}

// The back zone pressed meanwhile is held: the return is the end's, and it
// comes when it is due.
TEST_F(Suitcase, TheHammerEndsTheCloseUpAndReturnsToTheParkTwoSecondsLaterWhateverIsPressed)
{
    // Both passes must end alike, so the press may neither bring the return forward nor prevent
    // it.
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "the back zone pressed" : "waited");
        Enter();
        Give("inventory_star");
        ReachToolbox();
        Play("use inventory_star on tools_close\nwait anim screen\\screen_03_p1\\open_tools.xml\n");
        Click("p1_claw_hammer");
        EXPECT_EQ(Scene().m_iCurState, 1);
        EXPECT_TRUE(Has("inventory_claw_hammer"));
        if (pressed) {
            Step(5);
            ClickBeneath("Target_Back");
        }
        // About a second and a half after the hammer is taken, still short of the two seconds, so
        // the close-up must not have been left yet.
        Step(150);
        EXPECT_EQ(GameApp::GetState(), kSuitcase);
        Play("wait state 13\n");
        Step(50);
        // The park no longer offers the suitcase.
        EXPECT_FALSE(Visible("Target_p1"));
        // The time is back at zero after the return, so none is left over that could start another
        // one.
        EXPECT_EQ(Scene().m_fLeaveTime, 0.0f);
    }
}

// --- Save, work and reachability ---------------------------------------------------------------

TEST_F(Suitcase, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    // The values differ from the defaults at the start, middle and end of the attribute list, so
    // exchanged or dropped fields show up in the comparison.
    Enter("m_bMsgShown=1 m_iItemClicked=2 m_iPart4Clicked=2");
    const std::string path = m_home.String() + "/suitcase.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_03P1State");
    ASSERT_NE(outer, nullptr);
    // The element is nested in another of the same name, and the scene's attributes are on the
    // inner one. Looking them up on the outer one would miss them.
    const TiXmlElement* inner = outer->FirstChildElement("Screen_03P1State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // Cuts the text before the base class's first attribute, so the scene's own fields are
    // compared exactly, order included. A new saved field has to be added here in its place. If
    // the base attribute were missing, the whole text would be compared.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_iItemClicked=2 m_bDiaryClicked=0 m_iClLetterClicked=0 m_iPart1Clicked=0 "
              "m_iPart2Clicked=0 m_iPart3Clicked=0 m_iPart4Clicked=2 m_iPart5Clicked=0 m_bLetterOllClicked=0 "
              "m_bPartsDone=0 m_bItem1Applied=0 m_bItem2Applied=0 m_bItem3Applied=0 m_bTrailer1Playing=0 "
              "m_bTrailer1Played=0 m_bTrailer2Playing=0 m_bTrailer2Played=0 m_bTrailer3Playing=0 "
              "m_bTrailer3Played=0 m_bStarUsed=0 m_bMsgShown=1 m_iPassClicked=0");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // HiddenObjectGame closes the list: it is the base's element and has to follow the scene's
    // animations.
    EXPECT_EQ(children,
              "p1_item_1 p1_item_2 p1_item_3 p1_item_3_2 p1_item_3_3 p1_item_3_4 p1_item_4 diary_open letter_open "
              "letter_took part_1_fin part_2_01 part_2_02 part_2_03_fin part_3_fin part_4_01 part_4_02 "
              "part_4_03_fin part_5_01 part_5_02 part_5_03_fin open letter_oll note_item_1 note_item_2 "
              "note_item_3 diary_close open_tools HiddenObjectGame ");
}

TEST_F(Suitcase, TheChainIsWorkWhateverIsHeldAndTheWalkGoesOnInThePark)
{
    // The rows follow one rule: there is work while the stage is 0 and either the chain is
    // unfinished, the star is held, or the star has been used. A finished chain without the star
    // gives none, because nothing can be done here until it is found.
    struct Case {
        const char* name;
        bool trailer3Played, starUsed, star;
        int stage;
        bool work;
    } const cases[] = {
        {"chain unfinished, nothing held", false, false, false, 0, true},
        {"toolbox open, no star", true, false, false, 0, false},
        {"toolbox open, the star", true, false, true, 0, true},
        {"hammer lying there", true, true, false, 0, true},
        {"hammer taken", true, true, false, 1, false},
    };
    Enter();
    TScreen_03P1& scene = Scene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the star left by an earlier row, which would otherwise turn a "no star" case into
        // work.
        m_app->m_Inventory.RemoveItem("inventory_star");
        if (c.star)
            Give("inventory_star");
        scene.m_bTrailer3Played = c.trailer3Played;
        scene.m_bStarUsed = c.starUsed;
        scene.m_iCurState = c.stage;
        // Both flag values must give the same answer, each with its own empty list of visited
        // scenes.
        for (const int flags : {0, 3}) {
            std::vector<int> visited;
            EXPECT_EQ(scene.HasSomethingToDo(visited, flags), c.work);
            // The scene enters itself in the list even when it has no work. The second call finds
            // it there and returns false, also in the rows where there is work.
            EXPECT_EQ(visited, std::vector<int>{1031});
            EXPECT_FALSE(scene.HasSomethingToDo(visited, flags));
        }
    }
    // The walk: the close-up first, then on through the park.
    std::vector<int> reachable;
    scene.CollectReachableScenes(reachable);
    // Fatal, because the two elements read next would not exist in a shorter list.
    ASSERT_GE(reachable.size(), 2u);
    EXPECT_EQ(reachable[0], 1031);
    EXPECT_EQ(reachable[1], 103);
    const std::vector<int> before = reachable;
    scene.CollectReachableScenes(reachable);
    // Walking again with the filled list adds nothing. Scenes already in it are not entered twice,
    // so a walk between scenes that lead to each other comes to an end.
    EXPECT_EQ(reachable, before);
}

} // namespace
} // namespace SceneTest
