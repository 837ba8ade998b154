// The zoom frames, the journal and the guide played through the window
// system on the demo data: both scene frames opened at once and animated
// together, closed by their buttons and fields, a tail that closes the
// large one; the journal opened, turned and closed; the guide's close-up.
// Nothing the code names may be missing from the data.

#include <fstream>
#include <functional>
#include <sstream>

#include "SceneHarness.h"
#include "demo-data/DemoGenerator.h"
#include "engine/hxAnimationContainer.h"
#include "engine/hxAnimationManager.h"
#include "engine/hxRegisterCallback.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/ZoomScreenFrame.h"

namespace SceneTest {
namespace {

class Callback final : public ThxFunctorBase {
public:
    explicit Callback(std::function<void()> body) : m_Body(std::move(body)) {}
    void Call(hxWidgetEvent*) override { m_Body(); }

private:
    std::function<void()> m_Body;
};

class ZoomJournalDemo : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        DemoData::Manifest manifest;
        std::string error;
        for (const char* name : {"program.txt", "zoomframes.txt", "journal.txt"}) {
            const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + name;
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            ASSERT_TRUE(DemoData::ParseManifestText(text.str(), path, manifest, error)) << error;
        }
        const DemoData::GenerateResult made = DemoData::Generate(manifest, m_program.String(), false);
        ASSERT_TRUE(made.ok) << made.error;
        // Each close button or field closes its frame animated.
        hxRegisterCallback::Register("DemoCloseLarge", std::make_unique<Callback>([this] { Large().ZoomOut(true); }));
        hxRegisterCallback::Register("DemoCloseSmall", std::make_unique<Callback>([this] { Small().ZoomOut(false); }));
        StartScene({{"SceneBack", 0, 0, 1024, 768, ""},
                    {"BookButton", 300, 690, 60, 60, "    <OnClickCallback value=\"OnMenuBookButtonClick\" />\n"},
                    {"GuideButton", 400, 690, 60, 60,
                     "    <OnClickCallback value=\"GAMEMENU_L_GUIDE_button_CLICK\" />\n"}},
                   1024, [](TestScene&) {
                       GameApp* app = GameApp::Get();
                       for (TZoomScreenFrame* frame : {app->m_pZoomFrame.get(), app->m_pMiniZoomFrame.get()}) {
                           frame->Reset();
                           frame->SetLayer(3);
                       }
                   });
    }
    void TearDown() override
    {
        hxRegisterCallback::Unregister("DemoCloseLarge");
        hxRegisterCallback::Unregister("DemoCloseSmall");
        SceneFixture::TearDown();
    }
    TZoomScreenFrame& Large() { return *m_app->m_pZoomFrame; }
    TZoomScreenFrame& Small() { return *m_app->m_pMiniZoomFrame; }
};

TEST_F(ZoomJournalDemo, BothSceneFramesOpenAtOnceAnimatedAndCloseAfterATail)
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
    EXPECT_TRUE(g_pAnimationManager->Find("screen\\zoomframe\\animations\\mouse_enter.xml")->IsPlaying());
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

TEST_F(ZoomJournalDemo, TheJournalOpensOnTheNewestPageTurnsAndCloses)
{
    m_app->m_TaskObjectsFound = {"task_empty", "task_letter_p1"};
    TInGameMenu& menu = m_app->m_InGameMenu;
    Click("BookButton");
    ASSERT_TRUE(menu.IsJournalOpen());
    Step(40);
    // The letter's first half only.
    EXPECT_TRUE(Visible("journal_letter_text_p1"));
    EXPECT_FALSE(Visible("journal_letter_text_p2"));
    EXPECT_FALSE(Visible("journal_right"));
    Click("journal_left");
    EXPECT_NE(Find("journal_empty_page"), nullptr);
    EXPECT_EQ(Find("journal_letter_page"), nullptr);
    EXPECT_TRUE(Visible("journal_right"));
    Click("journal_close");
    Step(40);
    EXPECT_FALSE(menu.IsJournalOpen());
    EXPECT_EQ(Find("journal_empty_page"), nullptr);

    // The guide and its close-up.
    Click("GuideButton");
    ASSERT_TRUE(menu.IsGuideOpen());
    Click("guide_zoom1");
    Step(50);
    EXPECT_TRUE(Visible("zoom_1"));
    EXPECT_TRUE(Visible("GUIDE_ZOOM_FRAME"));
    ClickAt(20, 20);
    Step(50);
    EXPECT_FALSE(Visible("zoom_1"));
    Click("guide_close");
    EXPECT_FALSE(menu.IsGuideOpen());
    EXPECT_EQ(Find("guide_page"), nullptr);
}

} // namespace
} // namespace SceneTest
