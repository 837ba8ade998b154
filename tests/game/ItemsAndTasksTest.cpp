// Composite items, reusable tools, open tasks, found-task pages and the two
// chronometer queries, over the scene stand-ins' members.

#include "ServicesTestSupport.h"

#include <functional>

#include "game/ShellTables.h"

namespace ItemsAndTasksCases {

using ServicesTest::RecordingScreen;
using ServicesTest::ServicesFixture;

// Checks how the app decides, from members of its scenes, whether a used item leaves the
// inventory, which tasks are open and whether the chronometer can be used, along with the
// composite items and the found-task list. Most cases are table rows: a row sets scene members by
// their "scene.member" name through Set, one app method is called, and its result is compared. The
// scenes belong to the shared m_app and keep their values from row to row, so a loop either resets
// the game before each row or writes every member the row depends on.
class ItemsAndTasks : public ServicesFixture {
public:
    // The cases' set-up functions reach these.
    using ServicesFixture::m_app;
    using ServicesFixture::Set;
};

// A reusable tool leaves the inventory only once its scene members say that every use is done.
// Rows come in pairs around that point: the finished state, then a state one use short of it.
TEST_F(ItemsAndTasks, ConsumingToolsAndOtherItems)
{
    using SetUp = std::function<void(ItemsAndTasks&)>;
    struct Case {
        const char* item;
        // May be null: the item is then consumed with the scenes just as a new game leaves them.
        SetUp setUp;
        bool removed;
    };
    const Case cases[] = {
        {"inventory_key", nullptr, true},
        {"inventory_leather_glove",
         [](ItemsAndTasks& t) {
             t.Set("Screen_01.m_bLeatherGloveUsed", true);
             // Six together with the Screen_01 flag finishes the glove; the next row has the same
             // flag and five, and the glove stays.
             t.Set("Screen_02.m_iLeatherGloveUsed", 6);
         },
         true},
        {"inventory_leather_glove",
         [](ItemsAndTasks& t) {
             t.Set("Screen_01.m_bLeatherGloveUsed", true);
             t.Set("Screen_02.m_iLeatherGloveUsed", 5);
         },
         false},
        {"inventory_adjustable_wrench", [](ItemsAndTasks& t) { t.Set("Screen_06.m_bAdjustableWrenchUsed", true); }, true},
        {"inventory_gas-jet",
         [](ItemsAndTasks& t) {
             t.Set("Screen_03.m_bZ1GasJetUsed", true);
             // Both flags are needed. The next row sets only the first and expects the item to be
             // kept.
             t.Set("Screen_03.m_bZ2GasJetUsed", true);
         },
         true},
        {"inventory_gas-jet", [](ItemsAndTasks& t) { t.Set("Screen_03.m_bZ1GasJetUsed", true); }, false},
        {"inventory_claw_hammer",
         [](ItemsAndTasks& t) {
             t.Set("Screen_07.m_bClawHammerUsed", true);
             t.Set("Screen_03.m_iClawHammerUsed", 2);
             // Three scenes have to agree: the two flags and a count of 2 in Screen_03.
             t.Set("Screen_12.m_bClawHammerUsed", true);
         },
         true},
        // The park's second pull is its last.
        {"inventory_claw_hammer",
         [](ItemsAndTasks& t) {
             t.Set("Screen_07.m_bClawHammerUsed", true);
             t.Set("Screen_03.m_iClawHammerUsed", 1);
             t.Set("Screen_12.m_bClawHammerUsed", true);
         },
         false},
        {"inventory_wrench",
         [](ItemsAndTasks& t) {
             t.Set("Screen_14.m_bWrenchUsed0", true);
             t.Set("Screen_14.m_bWrenchUsed1", true);
             t.Set("Screen_14.m_bWrenchUsed2", true);
         },
         true},
        {"inventory_wrench", [](ItemsAndTasks& t) { t.Set("Screen_14.m_bWrenchUsed0", true);
             // Leaves out m_bWrenchUsed1, so two uses of three keep the wrench.
             t.Set("Screen_14.m_bWrenchUsed2", true); }, false},
        {"inventory_dagger",
         [](ItemsAndTasks& t) {
             t.Set("Screen_09.m_bDaggerUsed", true);
             // The flag alone is not enough: with it set, a count of 2 removes the dagger and a
             // count of 1 keeps it.
             t.Set("Screen_09.m_iDaggerUsed", 2);
         },
         true},
        {"inventory_dagger",
         [](ItemsAndTasks& t) {
             t.Set("Screen_09.m_bDaggerUsed", true);
             t.Set("Screen_09.m_iDaggerUsed", 1);
         },
         false},
        // Ids compare exactly.
        {"Inventory_Dagger", nullptr, true},
    };
    LoadLayoutFile("screen/items/layout.xml", {{"held_item", 10, 10, 40, 40, ""}});
    hxWidget* held = Find("held_item");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Must come before the row's set-up. Without it the second gas-jet row would still have
        // the Z2 flag of the row before and the item would be removed.
        m_app->ResetGame();
        m_app->m_Inventory.ClearItems();
        m_app->m_Inventory.AddItem(c.item, c.item, 0, false, false);
        m_app->m_Cursor.AttachItem(held, 1, false);
        // Any value but 0 would do: it tells a return time left alone (still 77) from one that was
        // cleared.
        m_app->m_Cursor.m_uReturnTime = 77;
        if (c.setUp)
            c.setUp(*this);

        m_app->ConsumeInventoryItem(c.item);

        // Removal touches the inventory and leaves the cursor as it was.
        if (c.removed) {
            EXPECT_FALSE(m_app->m_Inventory.HasItem(c.item));
            EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), held);
            EXPECT_EQ(m_app->m_Cursor.m_uReturnTime, 77u);
        } else {
            // A kept tool goes the other way: it stays in the inventory, while the cursor lets go
            // of it and its return time is cleared.
            EXPECT_TRUE(m_app->m_Inventory.HasItem(c.item));
            EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), nullptr);
            EXPECT_EQ(m_app->m_Cursor.m_uReturnTime, 0u);
        }
    }
}

TEST_F(ItemsAndTasks, CompositeItemsAreBuiltOnce)
{
    m_app->BuildComplexItems();
    // The second call must add nothing; if it appended, the list would hold 18 entries.
    m_app->BuildComplexItems();
    const auto& list = m_app->m_Inventory.GetComplexItems();
    // Stops the test here on a wrong size, since the indexing below would read past a shorter
    // list.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list.front()->GetName(), "inventory_torn_bellows");
    EXPECT_EQ(list.front()->GetResultName(), "Bellows");
    EXPECT_EQ(list[4]->GetName(), "inventory_box");
    EXPECT_EQ(list[5]->GetResultName(), "Needle & Thread");
    EXPECT_EQ(list.back()->GetName(), "inventory_train");
    // A new game rebuilds the same nine.
    m_app->ResetGame();
    EXPECT_EQ(m_app->m_Inventory.GetComplexItems().size(), 9u);
}

TEST_F(ItemsAndTasks, ANewGameHasOneTaskAndTheEmptyPage)
{
    // Names from an earlier game, to show that a reset replaces the list and doesn't add to it.
    m_app->m_TaskObjectsFound = {"a", "b"};
    m_app->ResetGame();
    EXPECT_EQ(m_app->GetOpenTasks(), std::vector<std::string>{"Find Teodor."});
    EXPECT_EQ(m_app->m_TaskObjectsFound, std::vector<std::string>{"task_empty"});
    EXPECT_EQ(m_app->GetFoundTaskPages(), std::vector<std::string>{"task_empty"});
}

// The whole list is compared, not just searched for the expected text, so a row also fails when a
// second task is open beside its own.
TEST_F(ItemsAndTasks, EachTaskBySceneMembers)
{
    using SetUp = std::function<void(ItemsAndTasks&)>;
    struct Case {
        int task;  // 1..10; 0: none
        SetUp setUp;
    };
    const Case cases[] = {
        {1, [](ItemsAndTasks& t) { t.Set("Screen_05.m_bOnceVisited", false); }},
        {2,
         [](ItemsAndTasks& t) {
             t.Set("Screen_01P1.m_bOnceVisited", true);
             // State 2 opens task 2; a later row with the same scene visited and state 3 opens
             // nothing.
             t.Set("Screen_01P1.m_iCurState", 2);
         }},
        {3,
         [](ItemsAndTasks& t) {
             t.Set("Screen_02.m_bTrailer1Played", true);
             t.Set("Screen_04.m_iCurState", 1);
             // Screen_06 at 2 belongs to task 3; the next row has it at 3 and gets task 4.
             t.Set("Screen_06.m_iCurState", 2);
         }},
        {4,
         [](ItemsAndTasks& t) {
             t.Set("Screen_02.m_bTrailer1Played", true);
             t.Set("Screen_06.m_iCurState", 3);
         }},
        {5, [](ItemsAndTasks& t) { t.Set("Screen_05.m_iCurState", 2); }},
        // The trailer entry 3 of scene 5 is never read.
        {6,
         [](ItemsAndTasks& t) {
             t.Set("Screen_07.m_bTrailerPlayed10", true);
             t.Set("Screen_07.m_bTrailerPlayed8", true);
             t.Set("Screen_05.m_bTrailerPlayed3", true);
         }},
        {7,
         [](ItemsAndTasks& t) {
             t.Set("Screen_07.m_bTrailerPlayed10", true);
             t.Set("Screen_05.m_bTrailerPlayed2", true);
             t.Set("Screen_05.m_iChronometerShardUsed", 5);
             t.Set("Screen_08.m_iCurState", 1);
             // Screen_08 at 1 by itself gives task 10, as its own row shows. With the other values
             // set here, task 7 alone is expected.
             t.Set("Screen_09.m_iCurState", 1);
         }},
        {8,
         [](ItemsAndTasks& t) {
             t.Set("Screen_05.m_bTrailerPlayed2", true);
             // Four shards give task 8 here; five, with Screen_08 and Screen_09 left as reset,
             // give task 9 in the next row.
             t.Set("Screen_05.m_iChronometerShardUsed", 4);
             t.Set("Screen_08.m_iCurState", 1);
             t.Set("Screen_09.m_iCurState", 1);
         }},
        {9,
         [](ItemsAndTasks& t) {
             t.Set("Screen_05.m_bTrailerPlayed2", true);
             t.Set("Screen_05.m_iChronometerShardUsed", 5);
         }},
        {10, [](ItemsAndTasks& t) { t.Set("Screen_08.m_iCurState", 1); }},
        {0, [](ItemsAndTasks& t) { t.Set("Screen_01P1.m_bOnceVisited", true); t.Set("Screen_01P1.m_iCurState", 3); }},
        {0, [](ItemsAndTasks& t) { t.Set("Screen_05.m_bTrailerPlayed3", true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        m_app->ResetGame();
        // Closes task 1, which a new game has open and which would otherwise be in every row's
        // list. It precedes the set-up so that the row for task 1 can turn it back.
        Set("Screen_05.m_bOnceVisited", true);
        c.setUp(*this);
        // Task numbers start at 1 and the table at 0, so task 10 reads entry 9. With no task open
        // the list isn't empty: it holds the one word "none".
        const std::vector<std::string> expected{c.task == 0 ? "none" : kOpenTaskTexts[static_cast<size_t>(c.task - 1)]};
        EXPECT_EQ(m_app->GetOpenTasks(), expected);
    }
    // Several at once, in table order.
    m_app->ResetGame();
    // Screen_05 is not marked visited this time, so task 1 stays open and comes first, followed by
    // tasks 5 and 10.
    Set("Screen_05.m_iCurState", 2);
    Set("Screen_08.m_iCurState", 1);
    EXPECT_EQ(m_app->GetOpenTasks(),
              (std::vector<std::string>{"Find Teodor.", "Find a way to reverse time.", "Follow Vantrels."}));
}

TEST_F(ItemsAndTasks, FoundTaskNamesAndPages)
{
    // The "_p2" name is found like any other but gets no entry of its own among the pages.
    m_app->m_TaskObjectsFound = {"journal_a", "journal_a_p2", "journal_c"};
    EXPECT_EQ(m_app->GetFoundTaskPages(), (std::vector<std::string>{"journal_a", "journal_c"}));
    EXPECT_TRUE(m_app->IsTaskObjectFound("journal_a_p2"));
    // Names match whole: the beginning of a found name doesn't count as found.
    EXPECT_FALSE(m_app->IsTaskObjectFound("journal_a_p"));
    EXPECT_FALSE(m_app->IsTaskObjectFound(""));
    m_app->ResetFoundTasks();
    EXPECT_EQ(m_app->m_TaskObjectsFound, std::vector<std::string>{"task_empty"});
}

TEST_F(ItemsAndTasks, ChronometerModeAndAvailability)
{
    Set("Screen_07.m_iCurState", 8);
    EXPECT_EQ(m_app->GetChronometerMode(), 1);
    // The mode changes from 1 to 2 between progress 8 and 9.
    Set("Screen_07.m_iCurState", 9);
    EXPECT_EQ(m_app->GetChronometerMode(), 2);

    struct Case {
        const char* name;
        bool present;
        // In a current scene -1 means no channel is open, and 0 is already an open one, which
        // makes the chronometer unavailable.
        int channel;  // of the current scene; -2: no current screen
        bool trailer10;
        int scene7State;
        bool available;
    };
    const Case cases[] = {
        {"no chronometer yet", false, -2, false, 0, false},
        {"no current screen", true, -2, false, 0, true},
        {"a scene without an open channel", true, -1, false, 0, true},
        {"a scene with channel 0 open", true, 0, false, 0, false},
        {"scene 7's trailer 10 before progress 9", true, -1, true, 8, false},
        {"scene 7's trailer 10 from progress 9", true, -1, true, 9, true},
        {"progress 8 without the trailer", true, -1, false, 8, true},
    };
    RecordingScreen screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_bSSPresent = c.present;
        screen.m_Scene.m_iChronoChannel = c.channel;
        MakeCurrent(c.channel == -2 ? nullptr : &screen, 19);
        // There is no reset in this loop, so both scene 7 members are written for every row;
        // otherwise the last row would still have trailer 10 played, and at progress 8 that means
        // unavailable.
        Set("Screen_07.m_bTrailerPlayed10", c.trailer10);
        Set("Screen_07.m_iCurState", c.scene7State);
        EXPECT_EQ(m_app->IsChronometerAvailable(), c.available);
    }
    // The screen is a local of this test, so it must stop being the current one before it is
    // destroyed.
    MakeCurrent(nullptr, STATE_MAIN_MENU);
}

} // namespace
