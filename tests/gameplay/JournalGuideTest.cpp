// The journal and the guide on the scene harness: the page list built from
// the found tasks and turned both ways, pages found in parts, the arrows,
// the page the scene names, the pinned bar, an empty list from a save; the
// guide's bound, its chapters and turns, a close-up opened from its hot spot
// and a saved page that is never shown.

#include "DemoHarness.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"

namespace JournalGuideCases {

using SceneTest::GenerateConsoleFont;
using SceneTest::SceneFixture;
using SceneTest::TestScene;

// A scene that names its journal page and counts the journal's closings.
class JournalScene : public TestScene {
public:
    // The text decides which found task the journal opens on; left empty, as it starts out, the
    // newest page opens.
    std::string GetSceneText() override { return m_sSceneText; }
    void JournalClosed() override { ++m_iJournalClosed; }
    bool MayOpenJournal() override { return m_bMayOpenJournal; }

    std::string m_sSceneText;
    int m_iJournalClosed = 0;
    bool m_bMayOpenJournal = true;
};

// The text starts as "0". The page numbers are checked as index plus one, so they are at least "1"
// and a label that was never written cannot pass.
std::string Label(const std::string& name, int x, int y)
{
    return "  <Widget name=\"" + name + "\" class=\"TextLabel\">\n    <Left value=\"" + std::to_string(x) +
           "\" />\n    <Top value=\"" + std::to_string(y) +
           "\" />\n    <Width value=\"80\" />\n    <Height value=\"30\" />\n"
           "    <FontName value=\"fonts\\console.txt\" />\n    <Text value=\"0\" />\n  </Widget>\n";
}

// A journal page: its picture, the arrows, the page numbers and, for the
// page "a", a text in two parts.
std::string JournalPage(const std::string& folder)
{
    // The picture spans 200 to 800 across and 100 to 600 down, so the arrows and the close button
    // all lie on top of it; it is the one box here marked to ignore clicks.
    std::vector<GameTest::WidgetBox> widgets = {
        {"journal_" + folder + "_page", 200, 100, 600, 500, "    <IgnoreMouseClicks value=\"1\" />\n"},
        {"journal_left", 210, 550, 40, 40, "    <OnClickCallback value=\"JOURNAL_LEFT\" />\n"},
        {"journal_right", 750, 550, 40, 40, "    <OnClickCallback value=\"JOURNAL_RIGHT\" />\n"},
        {"journal_close", 750, 110, 40, 40, "    <OnClickCallback value=\"OnMenuBookButtonCloseClick\" />\n"},
    };
    if (folder == "a") {
        widgets.push_back({"journal_a_text_p1", 250, 150, 200, 100, ""});
        // This name ends in _p2 like the second text part but lacks the "journal_" prefix. It is
        // the control for the case that hides parts: it must stay visible while journal_a_text_p2
        // is hidden.
        widgets.push_back({"journal_a_text_p2", 500, 150, 200, 100, ""});
        widgets.push_back({"picture_p2", 500, 300, 100, 100, ""});
    }
    // LayoutOf returns a finished document, so the labels are put in by cutting from the closing
    // tag to the end and writing the tag again after them. The tag must be present: find would
    // otherwise return npos, and replace throws on that position.
    std::string layout = GameTest::LayoutOf(widgets);
    layout.replace(layout.find("</WidgetLayout>"), std::string::npos,
                   Label("journal_page_No", 300, 560) + Label("journal_pagenumber", 600, 560) + "</WidgetLayout>\n");
    return layout;
}

class JournalTest : public SceneFixture {
protected:
    // Writes the layouts, animations and font first, then starts the game, and last puts the
    // journal scene in place and enters it. Both the journal and the guide cases run on this one
    // set-up.
    void SetUp() override
    {
        SceneFixture::SetUp();
        GenerateConsoleFont(m_program);
        // A fatal assertion inside a helper leaves only that helper, so the failure has to be
        // looked for here to stop the set-up as well.
        ASSERT_FALSE(HasFatalFailure());
        for (const char* folder : {"empty", "a", "b"}) {
            const std::string base = std::string("screen/Journal/") + folder + "/";
            m_program.Write(base + "layout.xml", JournalPage(folder));
            for (const char* animation : {"journal_open.xml", "journal_close.xml"})
                m_program.Write(base + animation, GameTest::AnimationOf(std::string("journal_") + folder + "_page", 10));
        }
        for (const char* book : {"book.xml", "book_close.xml", "book_renew.xml", "book_loop.xml"})
            m_program.Write(std::string("screen/GameMenu/animations/") + book, GameTest::AnimationOf("BookButton", 10));
        // The hot spot has odd sides on purpose: half of 81 and of 61 is not whole, so the
        // close-up case can tell a truncated centre (140, 130) from a rounded one.
        m_program.Write("screen/guide/page_000/layout.xml",
                        GameTest::LayoutOf({
                            {"guide_page0", 0, 0, 1024, 768, "    <IgnoreMouseClicks value=\"1\" />\n"},
                            {"guide_zoom1", 100, 100, 81, 61, "    <OnClickCallback value=\"GUIDEOPEN_ZOOM1\" />\n"},
                            {"guide_close", 950, 20, 40, 40,
                             "    <OnClickCallback value=\"OnMenuGuideButtonCloseClick\" />\n"},
                        }));
        m_program.Write("screen/guide/page_000/zoom_1/layout.xml",
                        GameTest::LayoutOf({{"zoom_1", 312, 184, 400, 400, "    <IgnoreMouseClicks value=\"1\" />\n"}}));
        // The closing field covers x 0 to 200 and the frame x 292 to 732. They do not overlap, so
        // a click on the field lands beside the close-up.
        m_program.Write("screen/ZoomFrame3/layout.xml",
                        GameTest::LayoutOf({
                            {"GUIDE_ZOOM_FRAMECLOSE", 0, 0, 200, 768, ""},
                            {"GUIDE_ZOOM_FRAME", 292, 164, 440, 440, "    <IgnoreMouseClicks value=\"1\" />\n"},
                        }));
        m_program.Write("screen/scenetest/layout.xml",
                        GameTest::LayoutOf({
                            {"SceneBack", 0, 0, 1024, 768, ""},
                            {"BookButton", 20, 700, 60, 60, "    <OnClickCallback value=\"OnMenuBookButtonClick\" />\n"},
                            {"GuideButton", 100, 700, 60, 60,
                             "    <OnClickCallback value=\"GAMEMENU_L_GUIDE_button_CLICK\" />\n"},
                        }));
        StartGame();
        if (HasFatalFailure())
            return;
        auto scene = std::make_unique<JournalScene>();
        // The plain pointers are taken before the move, because afterwards the screen array owns
        // the scene and the local pointer is null. They stay valid as long as that scene object
        // lives.
        m_pJournalScene = scene.get();
        m_pScene = scene.get();
        // The array is indexed by state minus the first scene state. The scene must be in its slot
        // before SetState enters that state.
        m_app->m_apScreens[static_cast<size_t>(SceneTest::kTestState - kFirstSceneState)] = std::move(scene);
        m_app->SetState(SceneTest::kTestState, false);
        ASSERT_EQ(m_app->GetCurrentScreen(), static_cast<TGameScreen*>(m_pScene));
        // Forgets the calls recorded while starting up and entering the scene, so that the first
        // call and the played list seen by a case come from the case itself.
        m_pSounds->m_Calls.clear();
    }
    TInGameMenu& Menu() { return m_app->m_InGameMenu; }
    // Replaces the whole list, so each round of a table starts from its own tasks and not from
    // those of the round before.
    void FoundTasks(std::vector<std::string> names) { m_app->m_TaskObjectsFound = std::move(names); }
    // The folder of the one journal page on screen; "" when none, "many"
    // when more than one.
    std::string PageShown()
    {
        // Looks for the page widgets themselves and not their visibility, so a page left loaded
        // after a turn or a closing counts too. With "a" and "b" both present the result goes from
        // "a" to "many".
        std::string shown;
        for (const char* folder : {"empty", "a", "b"})
            if (Find((std::string("journal_") + folder + "_page").c_str()) != nullptr)
                shown = shown.empty() ? folder : "many";
        return shown;
    }
    // Runs a callback by name without a click, so a turn can be asked for even at the last page or
    // with no journal on screen.
    void Run(const char* callback) { hxRegisterCallback::Run(callback, nullptr); }

    JournalScene* m_pJournalScene = nullptr;
};

TEST_F(JournalTest, PagesTurnThroughTheFoundTasksSkippingASecondEntryOfAPage)
{
    struct Case {
        const char* name;
        std::vector<std::string> found;
        // Moves ('L', 'R') and the index and page after each.
        std::string moves;
        std::vector<int> indices;
        std::vector<std::string> pages;
    };
    // In the first row the entries are 0 empty, 1 a, 2 b, 3 a, and the journal opens at 3; the
    // last R finds no further entry and stays at 3. In the second row L goes from 2 straight to 0,
    // since entry 1 is page "a" again, while two R pass through 1 and 2. In the third row
    // task_a_p2 adds no entry, so "b" has index 2.
    const Case cases[] = {
        {"a page between", {"task_empty", "task_a_p1", "task_b", "task_a"}, "LLLRRRR",
         {2, 1, 0, 1, 2, 3, 3}, {"b", "a", "empty", "a", "b", "a", "a"}},
        {"a page found twice", {"task_empty", "task_a_p1", "task_a"}, "LRRL",
         {0, 1, 2, 0}, {"empty", "a", "a", "empty"}},
        {"second parts are no pages", {"task_empty", "task_a_p1", "task_a_p2", "task_b"}, "LLR",
         {1, 0, 1}, {"a", "empty", "a"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        FoundTasks(entry.found);
        Click("BookButton");
        ASSERT_TRUE(Menu().IsJournalOpen());
        // The newest page opens.
        EXPECT_EQ(Menu().m_iJournalPage, static_cast<int>(m_app->GetFoundTaskPages().size()) - 1);
        for (size_t i = 0; i < entry.moves.size(); ++i) {
            SCOPED_TRACE(i);
            Run(entry.moves[i] == 'L' ? "JOURNAL_LEFT" : "JOURNAL_RIGHT");
            EXPECT_EQ(Menu().m_iJournalPage, entry.indices[i]);
            EXPECT_EQ(PageShown(), entry.pages[i]);
            // The number counts entries, not distinct pages: in the second row it drops from 3 to
            // 1 with a single turn left.
            EXPECT_EQ(Property("journal_page_No"), std::to_string(entry.indices[i] + 1));
            EXPECT_EQ(Property("journal_pagenumber"), std::to_string(entry.indices[i] + 1));
        }
        // The same button closes the open journal. The steps let the closing run out, because the
        // journal counts as open until then and the next round's click has to open it afresh.
        Click("BookButton");
        Step(50);
        EXPECT_FALSE(Menu().IsJournalOpen());
        EXPECT_EQ(PageShown(), "");
    }
}

TEST_F(JournalTest, TheArrowsShowWhereThereIsAPageToTurnTo)
{
    struct Case {
        std::vector<std::string> found;
        std::string sceneText;
        bool left;
        bool right;
    };
    // The arrows follow the index that was opened. Of two entries the newest has only a left
    // neighbour and the first only a right one; the middle one of three has both.
    const Case cases[] = {
        {{"task_empty"}, "", false, false},
        {{"task_empty", "task_b"}, "", true, false},
        {{"task_empty", "task_b"}, "task_empty", false, true},
        {{"task_empty", "task_a_p1", "task_b"}, "task_a_p1", true, true},
        // A text that names no page: the newest.
        {{"task_empty", "task_b"}, "task_zzz", true, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.sceneText + " of " + std::to_string(entry.found.size()));
        FoundTasks(entry.found);
        m_pJournalScene->m_sSceneText = entry.sceneText;
        Menu().OpenJournal();
        ASSERT_TRUE(Menu().IsJournalOpen());
        EXPECT_EQ(Visible("journal_left"), entry.left);
        EXPECT_EQ(Visible("journal_right"), entry.right);
        Menu().CloseJournal();
        Step(50);
    }
}

TEST_F(JournalTest, APageFoundInPartsShowsThePartsFound)
{
    struct Case {
        std::vector<std::string> found;
        bool first;
        bool second;
    };
    // The order of finding does not matter: the second row has part two before part one and still
    // shows both. In the third row the entry for the whole page, task_a, uncovers part two without
    // a task_a_p2.
    const Case cases[] = {
        {{"task_empty", "task_a_p1"}, true, false},
        {{"task_empty", "task_a_p2", "task_a_p1"}, true, true},
        {{"task_empty", "task_a_p1", "task_a"}, true, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.found.back());
        FoundTasks(entry.found);
        // Naming part one opens page "a" in every row, so what differs between the rows is only
        // which parts are uncovered.
        m_pJournalScene->m_sSceneText = "task_a_p1";
        Menu().OpenJournal();
        EXPECT_EQ(PageShown(), "a");
        EXPECT_EQ(Visible("journal_a_text_p1"), entry.first);
        EXPECT_EQ(Visible("journal_a_text_p2"), entry.second);
        // Only the journal's own widgets come in parts.
        EXPECT_TRUE(Visible("picture_p2"));
        Menu().CloseJournal();
        Step(50);
    }
}

TEST_F(JournalTest, OpeningAndClosingPlayTheBookAndTellTheFirstScene)
{
    FoundTasks({"task_empty"});
    // The entry's unloading told it once already.
    m_pJournalScene->m_iJournalClosed = 0;
    // The bar is pinned and then told to close before the journal opens; once the journal has
    // closed it is expected to be open again.
    m_app->m_Inventory.m_bInvLocked = true;
    m_app->m_Inventory.CloseInventory();
    Click("BookButton");
    // The sound is stopped before it is played, so the first recorded call is the stop, while
    // Played() lists the one start.
    EXPECT_EQ(m_pSounds->m_Calls.front(), (SceneTest::RecordingSoundManager::Call{"stop", "SE_journal_open", false}));
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_journal_open"});
    // The animations are looked up by their path with backslashes, although the files were written
    // with forward slashes.
    EXPECT_TRUE(g_pAnimationManager->Find("screen\\Journal\\empty\\journal_open.xml")->IsPlaying());
    EXPECT_TRUE(g_pAnimationManager->Find("screen\\GameMenu\\animations\\book.xml")->IsPlaying());
    Step(50);
    Click("journal_close");
    // The flag holds while the page closes.
    EXPECT_TRUE(Menu().IsJournalOpen());
    // The scene is told at the end of the closing, not at the click; the count goes up together
    // with the open flag falling.
    EXPECT_EQ(m_pJournalScene->m_iJournalClosed, 0);
    Step(50);
    EXPECT_FALSE(Menu().IsJournalOpen());
    EXPECT_EQ(m_pJournalScene->m_iJournalClosed, 1);
    EXPECT_TRUE(m_app->m_Inventory.IsOpen());
    EXPECT_NE(g_pAnimationManager->Find("screen\\GameMenu\\animations\\book_close.xml"), nullptr);

    // An unpinned bar stays closed.
    m_app->m_Inventory.m_bInvLocked = false;
    m_app->m_Inventory.CloseInventory();
    Menu().OpenJournal();
    Menu().CloseJournal();
    Step(50);
    EXPECT_FALSE(m_app->m_Inventory.IsOpen());
}

TEST_F(JournalTest, ClosingWithoutAFirstSceneStillCloses)
{
    FoundTasks({"task_empty"});
    Menu().OpenJournal();
    Menu().CloseJournal();
    // The scene of state 9 is gone by the end of the closing.
    auto& slot = m_app->m_apScreens[static_cast<size_t>(SceneTest::kTestState - kFirstSceneState)];
    // The scene is moved out, not destroyed, so the fixture's plain pointers to it stay valid
    // while the slot is null. It goes back right after the steps, before the checks and the
    // teardown.
    std::unique_ptr<TGameScreen> kept = std::move(slot);
    Step(50);
    slot = std::move(kept);
    EXPECT_FALSE(Menu().IsJournalOpen());
    EXPECT_EQ(PageShown(), "");
}

TEST_F(JournalTest, NoPageToShowKeepsTheJournalShut)
{
    // Two ways to have no page: no tasks at all, and a lone second part, which makes no page of
    // its own.
    const std::vector<std::vector<std::string>> lists = {{}, {"task_a_p2"}};
    for (const auto& found : lists) {
        SCOPED_TRACE(found.size());
        FoundTasks(found);
        Click("BookButton");
        EXPECT_FALSE(Menu().IsJournalOpen());
        EXPECT_EQ(PageShown(), "");
        EXPECT_TRUE(m_pSounds->Played().empty());
        // Turning with no journal open must neither load a page nor fail on the empty list.
        Run("JOURNAL_RIGHT");
        Run("JOURNAL_LEFT");
        EXPECT_EQ(PageShown(), "");
    }
    // A scene that refuses keeps it shut too.
    FoundTasks({"task_empty"});
    // The list now holds a page that could be shown, so the scene's refusal alone keeps the
    // journal shut.
    m_pJournalScene->m_bMayOpenJournal = false;
    Click("BookButton");
    EXPECT_FALSE(Menu().IsJournalOpen());
}

// Builds on the journal's set-up, which writes the guide's layouts and button too. The journal's
// cases are not run again for this class.
class GuideTest : public JournalTest {
protected:
    TZoomScreenFrame& Frame() { return *m_app->m_pGuideZoomFrame; }
};

TEST_F(GuideTest, OnlyPageZeroEverShows)
{
    Click("GuideButton");
    ASSERT_TRUE(Menu().IsGuideOpen());
    EXPECT_TRUE(Visible("guide_page0"));
    // The frame is already hidden when the guide opens; it shows only with a close-up.
    EXPECT_FALSE(Visible("GUIDE_ZOOM_FRAME"));
    // A chapter, a turn each way and a direct page: every one has to leave the index at 0 and the
    // page on screen.
    const char* callbacks[] = {"GUIDE_CHAPTER_3", "GUIDE_RIGHT", "GUIDE_LEFT", "GUIDE_CHAPTER_0", "GUIDE_PAGE0"};
    for (const char* callback : callbacks) {
        SCOPED_TRACE(callback);
        Run(callback);
        EXPECT_EQ(m_app->m_iCurrentGuidePage, 0);
        EXPECT_TRUE(Visible("guide_page0"));
    }
    Click("guide_close");
    // Unlike the journal, the guide is shut at once, with no steps in between, and its page and
    // closing field are gone, not just hidden.
    EXPECT_FALSE(Menu().IsGuideOpen());
    EXPECT_EQ(Find("guide_page0"), nullptr);
    EXPECT_EQ(Find("GUIDE_ZOOM_FRAMECLOSE"), nullptr);
}

TEST_F(GuideTest, ASavedPageBeyondTheBoundOpensPageZero)
{
    // Stands for a page number restored from a save. Opening writes 0 back to the index and does
    // not merely show page zero in its place.
    m_app->m_iCurrentGuidePage = 7;
    Menu().OpenGuide();
    EXPECT_EQ(m_app->m_iCurrentGuidePage, 0);
    EXPECT_TRUE(Visible("guide_page0"));
    // With an item on the pointer the guide button does nothing.
    Menu().CloseGuide();
    m_app->m_Cursor.AttachItem(Find("SceneBack"), 2, false);
    // The callback is run directly, so the refusal is tested in the handler itself and does not
    // depend on where a click lands with an item on the pointer.
    Run("GAMEMENU_L_GUIDE_button_CLICK");
    EXPECT_FALSE(Menu().IsGuideOpen());
}

TEST_F(GuideTest, ACloseUpGrowsOutOfItsHotSpotAndItsFieldClosesIt)
{
    Click("GuideButton");
    Click("guide_zoom1");
    // The centre of 100, 100, 81 x 61, truncated.
    EXPECT_EQ(Frame().m_fOriginX, 140.0f);
    EXPECT_EQ(Frame().m_fOriginY, 130.0f);
    EXPECT_TRUE(Frame().IsAnimating());
    EXPECT_EQ(Find("zoom_1")->GetInt("Layer"), 13);
    // The frame holds the callback that will close this close-up, which is how one shared closing
    // field can serve whichever zoom is open.
    EXPECT_EQ(Frame().GetCloseCallback(), "GUIDECLOSE_ZOOM1");
    // The scene behind does not zoom.
    Step(50);
    EXPECT_FALSE(Frame().IsAnimating());
    EXPECT_TRUE(Visible("zoom_1"));
    EXPECT_NEAR(Find("Screen")->GetFloat("Scale"), 1.0f, 1e-4);
    Click("GUIDE_ZOOM_FRAMECLOSE");
    EXPECT_TRUE(Frame().IsAnimating());
    // The callback is cleared as soon as the closing starts, while the frame is still animating,
    // and not when it ends.
    EXPECT_EQ(Frame().GetCloseCallback(), "");
    Step(50);
    EXPECT_FALSE(Visible("zoom_1"));
    EXPECT_FALSE(Visible("GUIDE_ZOOM_FRAME"));
    // A zoom whose hot spot the page lacks does not open.
    Run("GUIDEOPEN_ZOOM2");
    EXPECT_FALSE(Frame().IsAnimating());
    // The page has no guide_zoom2, so the request ends before anything is loaded: no widget exists
    // and the frame does not start to move.
    EXPECT_EQ(Find("zoom_2"), nullptr);
}

} // namespace
