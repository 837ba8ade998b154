// The tutorial steps: which step shows for a call in a state with given
// flags, held items and scene members; completing, dismissing by a press
// through the real hooks, and what a load restores.

#include "ServicesTestSupport.h"

#include <functional>

namespace TutorialStepsCases {

using ServicesTest::ServicesFixture;

// Checks the list of 18 tutorial steps through the application's own calls. ShowTutorialStep picks
// or takes a step, records it as the current one and opens the tutorial window; completing it, or
// a press followed by a frame, closes it again. Done and dismissed are separate flags, and either
// keeps a step from being shown. Many tests set the state and the flags directly, so no scene has
// to be entered. The steps, the window and the inventory belong to one application, which is why
// the table test resets them for each case.
class TutorialSteps : public ServicesFixture {
public:
    // The cases' set-up functions reach these.
    using ServicesFixture::Set;
    // Marks the steps from 0 through last, last included, so 5 marks six steps.
    void DoneUpTo(int last)
    {
        for (int i = 0; i <= last; ++i)
            m_app->m_TutorialSteps[static_cast<size_t>(i)].m_bDone = true;
    }

protected:
    TTutorialWindow& Window() { return m_app->m_TutorialWindow; }
};

TEST_F(TutorialSteps, StepShownForACall)
{
    // A negative call asks for the next fitting step, another value for the step of that index. A
    // null setUp leaves the fresh defaults.
    struct Case {
        const char* name;
        TGameState state;
        std::function<void(TutorialSteps&, GameApp&)> setUp;
        int call;
        int shown;  // -1: none
    };
    // The next step is the first one that fits the state, is neither done nor dismissed and has
    // its target available. With 0 to 5 done and no key, 6 is unavailable and 7 shows; once the
    // key is used 7 drops out too, and the search in state 9 ends at 11. A call by number skips
    // the availability test but still respects the state and the done flag.
    const Case cases[] = {
        {"fresh, next step in state 9", 9, nullptr, -1, 0},
        {"-2 is a next-step call too", 9, nullptr, -2, 0},
        {"0-5 done, no key, key not used: 6 skipped", 9, [](TutorialSteps& t, GameApp&) { t.DoneUpTo(5); }, -1, 7},
        {"0-5 done, key held: 6", 9,
         [](TutorialSteps& t, GameApp& app) {
             t.DoneUpTo(5);
             app.m_Inventory.AddItem("inventory_key", "inventory_key", 0, false, false);
         },
         -1, 6},
        {"0-5 done, no key, key used: 11 is the next step of state 9", 9,
         [](TutorialSteps& t, GameApp&) {
             t.DoneUpTo(5);
             t.Set("Screen_01.m_bKeyUsed", true);
         },
         -1, 11},
        {"a dismissed step is passed over", 9,
         [](TutorialSteps&, GameApp& app) { app.m_TutorialSteps[0].m_bDismissed = true; }, -1, 1},
        {"state 12 without the map: the any-state step 16", 12, nullptr, -1, 16},
        {"state 12 with the map taken: 14", 12,
         [](TutorialSteps& t, GameApp&) { t.Set("Screen_02.m_bMapTaken", true); }, -1, 14},
        {"12 belongs to state 10", 9, nullptr, 12, -1},
        {"12 in state 10", 10, nullptr, 12, 12},
        {"16 in the main menu", 4, nullptr, 16, 16},
        {"16 in scene 24", 45, nullptr, 16, 16},
        {"a step by number skips the availability test", 9, nullptr, 6, 6},
        {"a done step by number", 9, [](TutorialSteps& t, GameApp&) { t.DoneUpTo(0); }, 0, -1},
        {"tutorial off", 9, [](TutorialSteps&, GameApp& app) { app.m_bTutorialStarted = false; }, -1, -1},
        {"18 is past the steps", 9, nullptr, 18, -1},
        {"1000 is past the steps", 9, nullptr, 1000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding clears the done and dismissed flags of the case before.
        m_app->BuildTutorialSteps();
        m_app->m_bTutorialStarted = true;
        m_app->m_Inventory.ClearItems();
        Set("Screen_01.m_bKeyUsed", false);
        Set("Screen_02.m_bMapTaken", false);
        Window().m_bTutorialVisible = false;
        Window().m_iCloseCount = 0;
        // An old target name would otherwise let the comparison below pass without the window
        // having been filled.
        Window().m_TargetName1.clear();
        // Assigned directly and not through SetState, so no scene is entered for the case.
        m_app->m_iState = c.state;
        // Runs after the resets, or they would undo what the case sets up, such as switching the
        // tutorial off.
        if (c.setUp)
            c.setUp(*this, *m_app);

        m_app->ShowTutorialStep(c.call);

        EXPECT_EQ(m_app->m_iCurrentTutorialStep, c.shown);
        EXPECT_EQ(Window().m_bTutorialVisible, c.shown >= 0);
        if (c.shown >= 0) {
            const t_tutorial_step& step = m_app->m_TutorialSteps[static_cast<size_t>(c.shown)];
            EXPECT_EQ(Window().m_TargetName1, step.m_sTarget);
            EXPECT_EQ(Window().m_TargetName2, step.m_sSecondTarget);
            EXPECT_EQ(Window().m_pOnClose, nullptr);
        }
        // The step shown before is closed first, unless the tutorial is off
        // or the index names no step.
        EXPECT_EQ(Window().m_iCloseCount, m_app->m_bTutorialStarted && c.call < 18 ? 1 : 0);
    }
}

TEST_F(TutorialSteps, StepsAsBuilt)
{
    ASSERT_EQ(m_app->m_TutorialSteps.size(), 18u);
    EXPECT_FALSE(m_app->m_bTutorialStarted);
    const t_tutorial_step& first = m_app->m_TutorialSteps[0];
    EXPECT_EQ(first.m_sTarget, "Target_click_tutorial");
    EXPECT_EQ(first.m_sText, "Select the Morvane. Nudge him to talk.");
    EXPECT_EQ(first.m_iShowState, 9);
    const t_tutorial_step& six = m_app->m_TutorialSteps[6];
    EXPECT_EQ(six.m_sSecondTarget, "inventory_key");
    // The doubled backslashes make each break two characters in the text, a backslash and an n,
    // and not a newline.
    EXPECT_EQ(m_app->m_TutorialSteps[11].m_sText,
              "Find in every scene\\n\\nEach scene contains a hidden butterfly. Find them all.");
    // Show state 0 ties the step to no particular state: the composite item test below gets step
    // 17 in state 21.
    EXPECT_EQ(m_app->m_TutorialSteps[17].m_iShowState, 0);
    EXPECT_EQ(m_app->m_TutorialSteps[17].m_sTarget, "complex_zone1_click");

    // A new game rebuilds them with every flag clear.
    m_app->m_bTutorialStarted = true;
    m_app->m_TutorialSteps[3].m_bDone = true;
    m_app->m_TutorialSteps[4].m_bDismissed = true;
    m_app->m_iCurrentTutorialStep = 4;
    m_app->ResetGame();
    EXPECT_FALSE(m_app->m_bTutorialStarted);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, -1);
    EXPECT_EQ(m_app->m_iPendingTutorialStep, -1);
    for (const t_tutorial_step& step : m_app->m_TutorialSteps)
        EXPECT_FALSE(step.m_bDone || step.m_bDismissed);
}

TEST_F(TutorialSteps, CompletingMarksAlsoWithTheTutorialOff)
{
    m_app->m_iState = 9;
    // The done flag is set whether or not the tutorial runs; only closing the window depends on
    // the step being shown.
    m_app->CompleteTutorialStep(2);
    EXPECT_TRUE(m_app->m_TutorialSteps[2].m_bDone);
    EXPECT_EQ(Window().m_iCloseCount, 0);  // nothing was shown

    m_app->m_bTutorialStarted = true;
    m_app->ShowTutorialStep(4);
    ASSERT_TRUE(Window().m_bTutorialVisible);
    m_app->CompleteTutorialStep(4);
    EXPECT_TRUE(m_app->m_TutorialSteps[4].m_bDone);
    EXPECT_FALSE(Window().m_bTutorialVisible);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, -1);
}

TEST_F(TutorialSteps, IndicesOutsideTheStepsDoNothing)
{
    m_app->m_bTutorialStarted = true;
    m_app->m_iState = 9;
    m_app->ShowTutorialStep(3);
    // -1 is left out because it would ask for the next step. An index past the end changes
    // nothing, so step 3 stays on screen.
    for (int index : {18, 1000, 1 << 30})
        m_app->ShowTutorialStep(index);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, 3);
    EXPECT_TRUE(Window().m_bTutorialVisible);

    const std::vector<t_tutorial_step> before = m_app->m_TutorialSteps;
    // Here negative numbers are just invalid indices, unlike in ShowTutorialStep.
    for (int index : {-1, -7, 18, 19, 1000, 1 << 30}) {
        SCOPED_TRACE(index);
        m_app->CompleteTutorialStep(index);
        // An index outside the list counts as unavailable and must not be used to reach into the
        // vector.
        EXPECT_FALSE(m_app->IsTutorialTargetAvailable(index));
    }
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(m_app->m_TutorialSteps[i].m_bDone, before[i].m_bDone) << i;
}

TEST_F(TutorialSteps, AvailabilityOfTargets)
{
    EXPECT_FALSE(m_app->IsTutorialTargetAvailable(6));
    m_app->m_Inventory.AddItem("inventory_key", "inventory_key", 0, false, false);
    EXPECT_TRUE(m_app->IsTutorialTargetAvailable(6));
    // Step 7 does not need the key in hand, only that it has not been used yet, so it is available
    // together with 6 at this point.
    EXPECT_TRUE(m_app->IsTutorialTargetAvailable(7));
    Set("Screen_01.m_bKeyUsed", true);
    EXPECT_FALSE(m_app->IsTutorialTargetAvailable(7));
    EXPECT_FALSE(m_app->IsTutorialTargetAvailable(14));
    Set("Screen_02.m_bMapTaken", true);
    EXPECT_TRUE(m_app->IsTutorialTargetAvailable(14));
    // These steps have no condition of their own, whatever the inventory and the scene flags say.
    for (int other : {0, 5, 8, 13, 15, 17})
        EXPECT_TRUE(m_app->IsTutorialTargetAvailable(other)) << other;
}

TEST_F(TutorialSteps, OpeningACompositeItem)
{
    m_app->m_bTutorialStarted = true;
    m_app->m_iState = 21;
    // Opening the plate completes step 16 and shows nothing more, while opening the box below also
    // leads on to step 17.
    m_app->OnComplexItemOpened("inventory_plate");
    EXPECT_TRUE(m_app->m_TutorialSteps[16].m_bDone);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, -1);
    EXPECT_FALSE(Window().m_bTutorialVisible);

    m_app->BuildTutorialSteps();
    m_app->m_bTutorialStarted = true;
    m_app->OnComplexItemOpened("inventory_box");
    EXPECT_TRUE(m_app->m_TutorialSteps[16].m_bDone);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, 17);
    EXPECT_EQ(Window().m_TargetName1, "complex_zone1_click");
}

// A press through the hooks, then the next frame.
class TutorialDismissal : public TutorialSteps {
protected:
    // Step 4 is shown with 0 to 3 still open, so a later next-step call has an earlier step to
    // return to. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        TutorialSteps::SetUp();
        MakeCurrent(&m_Screen, 9);
        m_app->m_bTutorialStarted = true;
        m_app->ShowTutorialStep(4);
        ASSERT_EQ(m_app->m_iCurrentTutorialStep, 4);
    }
    void Press() { (void)m_app->MouseDownHook(500, 300, 0, 1); }

    // As a member the screen outlives the test body and TearDown, so the application's pointer to
    // it stays valid until then.
    ServicesTest::RecordingScreen m_Screen;
};

TEST_F(TutorialDismissal, APressDismissesTheStepAtTheNextFrame)
{
    Press();
    // The press only notes the step; dismissing waits for the next frame, which gives the press's
    // own effects the chance to complete or replace the step first.
    EXPECT_FALSE(m_app->m_TutorialSteps[4].m_bDismissed);
    Frames(1);
    EXPECT_TRUE(m_app->m_TutorialSteps[4].m_bDismissed);
    EXPECT_FALSE(m_app->m_TutorialSteps[4].m_bDone);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, -1);
    EXPECT_FALSE(Window().m_bTutorialVisible);
    // Never shown again, and the next step takes its place.
    m_app->ShowTutorialStep(4);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, -1);
    // Steps 0 to 3 were neither done nor dismissed, so the search from the start finds 0 and does
    // not continue at 5.
    m_app->ShowTutorialStep(-1);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, 0);
    // The earlier press is used up: another frame must not dismiss the step that has just
    // appeared.
    Frames(1);
    EXPECT_FALSE(m_app->m_TutorialSteps[0].m_bDismissed);
}

TEST_F(TutorialDismissal, APressThatCompletesOrShowsAnotherDismissesNothing)
{
    Press();
    // Completed between the press and the frame, the step becomes done and the pending dismissal
    // lapses.
    m_app->CompleteTutorialStep(4);
    Frames(2);
    EXPECT_TRUE(m_app->m_TutorialSteps[4].m_bDone);
    EXPECT_FALSE(m_app->m_TutorialSteps[4].m_bDismissed);

    m_app->ShowTutorialStep(5);
    Press();
    // The press was meant for step 5, but 7 is on screen when the frame comes, so neither of them
    // is dismissed.
    m_app->ShowTutorialStep(7);
    Frames(2);
    EXPECT_FALSE(m_app->m_TutorialSteps[5].m_bDismissed);
    EXPECT_FALSE(m_app->m_TutorialSteps[7].m_bDismissed);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, 7);
    EXPECT_TRUE(Window().m_bTutorialVisible);
}

TEST_F(TutorialDismissal, ALoadRestoresDoneFlagsAndClearsDismissedOnes)
{
    Press();
    Frames(1);
    ASSERT_TRUE(m_app->m_TutorialSteps[4].m_bDismissed);
    // The save below does not name step 9, so this flag shows whether loading also clears done
    // flags.
    m_app->m_TutorialSteps[9].m_bDone = true;
    m_app->m_bTutorialStarted = false;
    // Only steps 2 and 4 are saved as done. Step 4 is dismissed at this moment, so it comes back
    // done and with its dismissed flag cleared.
    ASSERT_TRUE(m_app->LoadFromText(std::string(
        "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"9\" Tutorial2=\"1\" Tutorial4=\"1\" "
        "m_bTutorialStarted=\"1\" />\n")));
    EXPECT_TRUE(m_app->m_bTutorialStarted);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(m_app->m_TutorialSteps[static_cast<size_t>(i)].m_bDone, i == 2 || i == 4) << i;
        EXPECT_FALSE(m_app->m_TutorialSteps[static_cast<size_t>(i)].m_bDismissed) << i;
    }
    // The load brings the flags back but shows no step by itself.
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, -1);
    EXPECT_EQ(m_app->m_iPendingTutorialStep, -1);
}

} // namespace
