// One walk through the demo data with the heads-up menu over the test
// scene, every step by a click where the game offers one: the first
// trailer clicked through into the scene; both scene frames shown at once,
// animated together, closed by their buttons and fields, and closed by a
// tail; the journal opened from its book button, turned and closed, and the
// guide's close-up; a chronometer channel's four echoes to its end; the map,
// shown once it was taken, travelling to location 2. Nothing the code names
// may be missing from the data. Each journal page keeps its widgets on the
// page, and the open journal holds the clicks.

#include <string>

#include "DemoHarness.h"
#include "audio/SoundEffectTable.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/SceneMembers.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Trailer.h"
#include "gameplay/ZoomScreenFrame.h"
#include "storage/GroupFileStore.h"

namespace SceneTest {
namespace DemoWalkCases {

constexpr const char* kChannelFolder = "screen\\screen_01\\chrono\\";
const std::vector<std::string> kEchoSounds = {"SE_s1_thunder", "SE_s1_dove_takeoff", "SE_s1_wind", "SE_s1_cat"};

class DemoWalk : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"program.txt", "logos.txt", "placeholder.txt", "sounds.txt", "inventory.txt",
                                     "gamemenu.txt", "fastmenu.txt", "tasks.txt", "trailers.txt", "zoomframes.txt",
                                     "journal.txt", "map.txt", "screen_01.txt"});
        ASSERT_FALSE(HasFatalFailure());
        // Each close button or field closes its frame animated.
        hxRegisterCallback::Register("DemoCloseLarge",
                                     std::make_unique<TestCallback>([this] { Large().ZoomOut(true); }));
        hxRegisterCallback::Register("DemoCloseSmall",
                                     std::make_unique<TestCallback>([this] { Small().ZoomOut(false); }));
        // Entered as a scene enters: the menu's listener, the heads-up
        // layout and the bar, the frames under the heads-up, the channel.
        StartScene({{"SceneBack", 0, 0, 1024, 768, ""},
                    {"GuideButton", 450, 300, 60, 60, "    <OnClickCallback value=\"GAMEMENU_L_GUIDE_button_CLICK\" />\n"}},
                   1024, [this](TestScene& scene) {
                       GameApp* app = GameApp::Get();
                       app->m_InGameMenu.SetListener(&scene);
                       app->m_InGameMenu.LoadGameMenuLayout();
                       GameApp::GetInventory()->RestoreItemWidgets();
                       for (TZoomScreenFrame* frame : {app->m_pZoomFrame.get(), app->m_pMiniZoomFrame.get()}) {
                           frame->Reset();
                           frame->SetLayer(3);
                       }
                       scene.m_Reachable.clear();
                       for (int id = 101; id <= 112; ++id)
                           scene.m_Reachable.push_back(id);
                       if (scene.m_ChronoChannels.empty())
                           scene.m_ChronoChannels.emplace_back(
                               kChannelFolder, 4, std::make_unique<TestCallback>([this] { ++m_iCompleted; }),
                               std::make_unique<TestCallback>([this] { ++m_iEnded; }), kEchoSounds);
                   });
    }
    void TearDown() override
    {
        hxRegisterCallback::Unregister("DemoCloseLarge");
        hxRegisterCallback::Unregister("DemoCloseSmall");
        DemoFixture::TearDown();
    }
    TZoomScreenFrame& Large() { return *m_app->m_pZoomFrame; }
    TZoomScreenFrame& Small() { return *m_app->m_pMiniZoomFrame; }
    TInGameMenu& Menu() { return m_app->m_InGameMenu; }

    // State 6 clicked through to state 9: the voiced phrase moves on by
    // itself, the second waits for its button.
    void Trailer()
    {
        m_app->SetState(STATE_TRAILER1, false);
        TTrailer& trailer = *m_app->m_pTrailer1;
        EXPECT_EQ(Find("SceneBack"), nullptr);
        EXPECT_EQ(Property("Trailer1_back", "Layer"), "12");
        EXPECT_EQ(Property("PhraseWindow", "Layer"), "12");
        EXPECT_EQ(Property("Trailer1_back", "OnClickCallback"), "TrailerClick1");
        EXPECT_EQ(Property("TrailerSkip", "OnClickCallback"), "TrailerSkipBtn1");
        EXPECT_NE(trailer.m_iTrackSound, 0);
        ASSERT_EQ(trailer.m_Phrases.size(), 2u);

        // The start animation takes no click.
        Click("Trailer1_back");
        EXPECT_EQ(trailer.m_iCurrent, 0);
        Step(110);
        ASSERT_EQ(trailer.m_iCurrent, 1);
        EXPECT_TRUE(Visible("PhraseTrailer1_p1"));
        EXPECT_EQ(Property("PhraseTrailer1_p1"), "The valley woke to bells that no one rang.");
        EXPECT_NE(trailer.m_iVoiceSound, 0);

        // The voice lasts 1.5 s; then the second phrase shows by itself.
        Step(160);
        ASSERT_EQ(trailer.m_iCurrent, 2);
        EXPECT_FALSE(Visible("PhraseTrailer1_p1"));
        EXPECT_TRUE(Visible("Trailer1_p2"));
        EXPECT_TRUE(Visible("TrailerContinue"));
        m_pSounds->m_Calls.clear();
        Click("TrailerContinue");
        EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_CLICK_MENU"});
        EXPECT_EQ(GameApp::GetState(), STATE_TRAILER1);
        Step(80);
        ASSERT_EQ(GameApp::GetState(), STATE_SCREEN_01);
        EXPECT_EQ(m_pScene->m_iEntered, 2);
        EXPECT_EQ(trailer.m_iTrackSound, 0);
    }

    void Frames()
    {
        // At once.
        Large().Show();
        Small().Show();
        EXPECT_TRUE(Visible("global_zoom_frame2"));
        EXPECT_TRUE(Visible("global_minizoom_frame"));
        Large().Hide();
        Small().Hide();
        EXPECT_FALSE(Visible("global_zoom_frame2"));
        EXPECT_FALSE(Visible("global_minizoom_frame"));

        // Animated, both together.
        Large().SetAppearOrigin(500, 300);
        Large().ZoomIn(true);
        Large().SetCloseCallback("DemoCloseLarge");
        Small().SetAppearOrigin(200, 500);
        Small().ZoomIn(false);
        Small().SetCloseCallback("DemoCloseSmall");
        Step(50);
        ASSERT_TRUE(Large().IsCloseEnabled());
        ASSERT_TRUE(Small().IsCloseEnabled());
        EXPECT_NEAR(Find("Screen")->GetFloat("Scale"), 1.2f, 1e-4);
        // The small frame lies over the large one.
        Click("global_minizoom_close_button");
        EXPECT_TRUE(Small().IsAnimating());
        Step(50);
        EXPECT_FALSE(Visible("global_minizoom_frame"));
        Hover("global_zoom_frame_close_button2");
        EXPECT_TRUE(Playing("screen\\zoomframe\\animations\\mouse_enter.xml"));
        Click("global_zoom_frame_close_button2");
        EXPECT_TRUE(Large().IsAnimating());
        Step(50);
        EXPECT_FALSE(Visible("global_zoom_frame2"));
        EXPECT_NEAR(Find("Screen")->GetFloat("Scale"), 1.0f, 1e-4);
        // The field outside the border closes it too.
        Large().ZoomIn(true);
        Large().SetCloseCallback("DemoCloseLarge");
        Step(50);
        ClickAt(20, 20);
        Step(50);
        EXPECT_FALSE(Visible("global_zoom_frame2"));

        // The tail over an emptied close-up closes it by the close callback.
        Large().ZoomIn(true);
        Large().SetCloseCallback("DemoCloseLarge");
        Step(50);
        Large().PlayTail();
        EXPECT_TRUE(Large().IsTailPlaying());
        EXPECT_TRUE(Visible("tail_spark"));
        Step(110);
        EXPECT_FALSE(Large().IsTailPlaying());
        ASSERT_TRUE(Large().IsAnimating());
        EXPECT_EQ(Large().GetAnimationLength(), 15);
        Step(60);
        EXPECT_FALSE(Large().IsAnimating());
        EXPECT_FALSE(Visible("global_zoom_frame2"));
        EXPECT_FALSE(Visible("tail_spark"));
    }

    // The journal opens on the newest page; then the guide's close-up.
    void JournalAndGuide()
    {
        m_app->m_TaskObjectsFound = {"task_empty", "task_letter_p1"};
        Click("GAMEMENU_book_button");
        ASSERT_TRUE(Menu().IsJournalOpen());
        Step(40);
        // The letter's first half only.
        EXPECT_TRUE(Visible("journal_letter_text_p1"));
        EXPECT_FALSE(Visible("journal_letter_text_p2"));
        EXPECT_FALSE(Visible("journal_right"));
        Click("journal_left");
        EXPECT_NE(Find("journal_empty_page"), nullptr);
        EXPECT_EQ(Find("journal_letter_page"), nullptr);
        EXPECT_TRUE(Visible("journal_right"));
        // A clearing of the layouts tells the scene too; the close once more.
        const int closed = m_pScene->m_iJournalClosed;
        Click("journal_close");
        Step(40);
        EXPECT_FALSE(Menu().IsJournalOpen());
        EXPECT_EQ(Find("journal_empty_page"), nullptr);
        EXPECT_EQ(m_pScene->m_iJournalClosed, closed + 1);

        Click("GuideButton");
        ASSERT_TRUE(Menu().IsGuideOpen());
        Click("guide_zoom1");
        Step(50);
        EXPECT_TRUE(Visible("zoom_1"));
        EXPECT_TRUE(Visible("GUIDE_ZOOM_FRAME"));
        ClickAt(20, 20);
        Step(50);
        EXPECT_FALSE(Visible("zoom_1"));
        Click("guide_close");
        EXPECT_FALSE(Menu().IsGuideOpen());
        EXPECT_EQ(Find("guide_page"), nullptr);
    }

    // Four echoes one after the other, each with its sound; the channel's
    // completion and end once; its close button.
    void Channel()
    {
        // The echoes' sounds are in the data under the table's paths.
        for (const std::string& id : kEchoSounds) {
            const auto rows = SoundEffectRows();
            const auto row =
                std::find_if(rows.begin(), rows.end(), [&](const TSoundEffectRow& r) { return r.id == id; });
            ASSERT_NE(row, rows.end()) << id;
            EXPECT_GE(Glim::GroupFileStore::FindEntry("sounds\\" + std::string(row->path)), 0) << id;
        }

        m_pSounds->m_Calls.clear();
        m_pScene->OpenChronoChannel(0);
        ASSERT_TRUE(Playing(std::string(kChannelFolder) + "C_Start.xml"));
        for (int i = 0; i < 300 && Playing(std::string(kChannelFolder) + "C_Start.xml"); ++i)
            Step(1);
        for (int n = 1; n <= 4; ++n) {
            Click("C_Target_item_" + std::to_string(n));
            EXPECT_TRUE(Playing(kChannelFolder + ("C_item_" + std::to_string(n) + ".xml")));
            EXPECT_TRUE(Playing(kChannelFolder + ("found_" + std::to_string(n) + ".xml")));
            Step(30);
        }
        EXPECT_EQ(m_pSounds->Played(), kEchoSounds);
        EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 4);
        for (int i = 0; i < 500 && !m_pScene->IsChronoChannelFinished(); ++i)
            Step(1);
        EXPECT_EQ(m_iCompleted, 1);
        EXPECT_EQ(m_iEnded, 1);
        Click("C_close_button");
        EXPECT_EQ(m_pScene->m_iChronoChannel, -1);
        EXPECT_EQ(Find("C_Target_item_1"), nullptr);
    }

    // The map button shows once the map was taken in location 2; the map
    // takes the player there.
    void MapTravel()
    {
        EXPECT_FALSE(Visible("GAMEMENU_L_MAP_button"));
        // As a save that has it taken sets it.
        ASSERT_TRUE(SetSceneMember("Screen_02.m_bMapTaken", true));
        Step(1);
        ASSERT_TRUE(Visible("GAMEMENU_L_MAP_button"));
        Click("GAMEMENU_L_MAP_button");
        ASSERT_TRUE(Menu().IsMapOpen());
        // Here, nothing to do.
        EXPECT_EQ(static_cast<int>(Find("MAP_info_Screen_01")->GetFloat("TileAnimFrameIndex")), 2);
        Step(40);
        Click("MAP_Target_Screen_02");
        for (int i = 0; i < 100 && GameApp::GetState() != STATE_SCREEN_02; ++i)
            Step(10);
        EXPECT_EQ(GameApp::GetState(), STATE_SCREEN_02);
        EXPECT_FALSE(Menu().IsMapOpen());
        EXPECT_EQ(Find("MAP_main_background"), nullptr);
    }

    int m_iCompleted = 0;
    int m_iEnded = 0;
};

TEST_F(DemoWalk, FromTheTrailerThroughFramesJournalChannelAndMap)
{
    ASSERT_FALSE(HasFatalFailure());
    Trailer();
    ASSERT_FALSE(HasFatalFailure());
    Frames();
    ASSERT_FALSE(HasFatalFailure());
    JournalAndGuide();
    ASSERT_FALSE(HasFatalFailure());
    Channel();
    ASSERT_FALSE(HasFatalFailure());
    MapTravel();
}

// Each journal page shows every widget of its own inside the page's
// picture: no page number or button stands outside the book.
TEST_F(DemoWalk, EveryJournalPageKeepsItsWidgetsOnThePage)
{
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_TaskObjectsFound = {"task_empty", "task_letter_p1", "task_letter_p2"};
    Click("GAMEMENU_book_button");
    ASSERT_TRUE(Menu().IsJournalOpen());
    const struct {
        const char* layout;
        const char* page;
    } pages[] = {
        {"screen\\Journal\\letter\\layout.xml", "journal_letter_page"},
        {"screen\\Journal\\empty\\layout.xml", "journal_empty_page"},
    };
    for (const auto& [layout, page] : pages) {
        SCOPED_TRACE(layout);
        Step(40);
        hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout);
        ASSERT_NE(set, nullptr);
        hxWidget* picture = Find(page);
        ASSERT_TRUE(Visible(picture));
        const float left = picture->GetLeft();
        const float top = picture->GetTop();
        const float right = left + static_cast<float>(picture->GetInt("Width"));
        const float bottom = top + static_cast<float>(picture->GetInt("Height"));
        for (hxWidget* widget : *set) {
            if (!Visible(widget))
                continue;
            EXPECT_TRUE(widget->GetLeft() >= left && widget->GetTop() >= top &&
                        widget->GetLeft() + static_cast<float>(widget->GetInt("Width")) <= right &&
                        widget->GetTop() + static_cast<float>(widget->GetInt("Height")) <= bottom)
                << widget->GetName() << " at " << widget->GetLeft() << ", " << widget->GetTop();
        }
        if (std::string(page) == "journal_letter_page")
            Click("journal_left");
    }
}

// The open journal takes every click: the heads-up buttons beside it and
// the scene's guide button under it answer none; its close and the heads-up
// book close it.
TEST_F(DemoWalk, TheOpenJournalHoldsTheClicks)
{
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_TaskObjectsFound = {"task_empty"};
    for (const char* way : {"journal_close", "GAMEMENU_book_button"}) {
        SCOPED_TRACE(way);
        Click("GAMEMENU_book_button");
        ASSERT_TRUE(Menu().IsJournalOpen());
        Step(40);
        for (const char* beside : {"GAMEMENU_achievement_button", "GAMEMENU_menu_button", "GAMEMENU_task_button"}) {
            SCOPED_TRACE(beside);
            ClickBeneath(beside);
            Step(30);
            EXPECT_TRUE(Menu().IsJournalOpen());
            EXPECT_EQ(Find("FASTMENU_resume"), nullptr);
            EXPECT_EQ(g_pLayoutManager->GetLayoutSet("screen\\dlg_achievements\\layout.xml"), nullptr);
            EXPECT_FALSE(m_app->m_TaskWindow.IsOpen());
        }
        hxWidget* guide = Find("GuideButton");
        ASSERT_NE(guide, nullptr);
        ClickAt(static_cast<int>(guide->GetLeft()) + 30, static_cast<int>(guide->GetTop()) + 30);
        Step(30);
        EXPECT_FALSE(Menu().IsGuideOpen());
        EXPECT_TRUE(Menu().IsJournalOpen());
        Click(way);
        Step(40);
        EXPECT_FALSE(Menu().IsJournalOpen());
    }
}

} // namespace
} // namespace SceneTest
