// The zoom frames on the scene harness: the flight keys of a close-up and
// its frame, the scene's zoom, the layer rectangle that follows the frame,
// the tail's longer closing, clicks and the pointer while animating (the
// scene beneath a closing one too), the colours given back, and zooms
// dropped or replaced midway.

#include "DemoHarness.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "gameplay/ZoomScreenFrame.h"

namespace ZoomScreenFrameCases {

using SceneTest::GenerateConsoleFont;
using SceneTest::SceneFixture;
using SceneTest::TestCallback;

constexpr const char* kContent = "screen\\scenetest\\zoom.xml";
constexpr const char* kTail = "screen\\Particles\\Tail_800x600\\800x600.xml";
constexpr int kLayer = 5;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string FrameLayout(const std::string& field, const std::string& button, const std::string& frame)
{
    return GameTest::LayoutOf({
        {field, 0, 0, 150, 768, ""},
        {frame, 195, 93, 635, 510, "    <Color value=\"0xff808080\" />\n    <IgnoreMouseClicks value=\"1\" />\n"},
        {button, 860, 100, 40, 40, ""},
    });
}

class ZoomFrameTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The label's font.
        GenerateConsoleFont(m_program);
        ASSERT_FALSE(HasFatalFailure());
        m_program.Write("screen/zoomframe/layout.xml",
                        FrameLayout("global_zoom_frame_close_field2", "global_zoom_frame_close_button2",
                                    "global_zoom_frame2"));
        m_program.Write("screen/miniZoomFrame/layout.xml",
                        FrameLayout("global_minizoom_close_field", "global_minizoom_close_button",
                                    "global_minizoom_frame"));
        // A picture and a text label in the close-up.
        std::string content = GameTest::LayoutOf({{"ZOOM_item", 400, 300, 200, 100, ""}});
        content.replace(content.find("</WidgetLayout>"), std::string::npos,
                        "  <Widget name=\"ZOOM_text\" class=\"TextLabel\">\n"
                        "    <Left value=\"300\" />\n    <Top value=\"200\" />\n"
                        "    <Width value=\"100\" />\n    <Height value=\"40\" />\n"
                        "    <FontName value=\"fonts\\console.txt\" />\n"
                        "    <Text value=\"Lantern\" />\n  </Widget>\n</WidgetLayout>\n");
        m_program.Write("screen/scenetest/zoom.xml", content);
        for (const char* hover : {"mouse_enter.xml", "mouse_leave.xml"})
            m_program.Write(std::string("screen/zoomframe/animations/") + hover,
                            GameTest::AnimationOf("global_zoom_frame_close_button2", 5));
        m_program.Write("screen/particles/Tail_800x600/Layout.xml",
                        GameTest::LayoutOf({{"TAIL_spark", 300, 300, 20, 20, "    <IgnoreMouseClicks value=\"1\" />\n"}}));
        m_program.Write("screen/Particles/Tail_800x600/800x600.xml", GameTest::AnimationOf("TAIL_spark", 20));
        hxRegisterCallback::Register("ZoomTestClose", std::make_unique<TestCallback>([this] {
                                         ++m_iCloseClicks;
                                         if (m_bCloseZooms)
                                             Frame().ZoomOut(true);
                                     }));
        StartScene({{"SceneBack", 0, 0, 1024, 768, ""}}, 1024, [](SceneTest::TestScene&) {
            GameApp* app = GameApp::Get();
            (void)g_pLayoutManager->LoadLayout(kContent, false);
            hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(kContent), "Visible", "0", 0);
            for (TZoomScreenFrame* frame : {app->m_pZoomFrame.get(), app->m_pMiniZoomFrame.get()}) {
                frame->Reset();
                frame->SetLayer(kLayer);
            }
        });
    }
    void TearDown() override
    {
        hxRegisterCallback::Unregister("ZoomTestClose");
        SceneFixture::TearDown();
    }
    TZoomScreenFrame& Frame() { return *m_app->m_pZoomFrame; }
    // Opens the large frame animated over the close-up, from (100, 200).
    void ZoomIn(bool zoomScreen)
    {
        Frame().SetAppearOrigin(100, 200);
        Frame().SetContentLayout(kContent);
        Frame().ZoomIn(zoomScreen);
        Frame().SetCloseCallback("ZoomTestClose");
    }
    void ZoomOut(bool zoomScreen)
    {
        Frame().SetAppearOrigin(100, 200);
        Frame().SetContentLayout(kContent);
        Frame().ZoomOut(zoomScreen);
    }
    // Applies frame `frame` of the running zoom at once.
    void ShowFrame(int frame)
    {
        hxAnimationContainer* animation = Frame().GetCurrentAnimation();
        ASSERT_NE(animation, nullptr);
        animation->SetFrame(frame, 0, true);
    }
    std::string Color(const char* widget, const char* property = "AnimColor")
    {
        std::string text;
        Find(widget)->GetProperty(property, text);
        return Lower(text);
    }
    hxRect LayerRect()
    {
        hxRect rect;
        g_pLayoutManager->GetLayerRect(&rect, kLayer);
        return rect;
    }

    int m_iCloseClicks = 0;
    bool m_bCloseZooms = false;
};

TEST_F(ZoomFrameTest, TheCloseUpFliesOutOfTheOriginAndItsTextShowsLast)
{
    struct Key {
        bool opening;
        int frame;
        const char* itemColor;
        const char* textColor;
        float itemScale;
    };
    const Key keys[] = {
        {true, 0, "0x00ffffff", "0x00ffffff", 0.0f},
        {true, 9, nullptr, "0x00ffffff", 0.9f},
        {true, 10, "0xffffffff", "0xffffffff", 1.0f},
        {false, 0, "0xffffffff", "0xffffffff", 1.0f},
        {false, 1, nullptr, "0x00ffffff", 0.9f},
        {false, 10, "0x00ffffff", "0x00ffffff", 0.0f},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string(key.opening ? "in" : "out") + " at " + std::to_string(key.frame));
        key.opening ? ZoomIn(false) : ZoomOut(false);
        ShowFrame(key.frame);
        if (key.itemColor != nullptr) {
            EXPECT_EQ(Color("ZOOM_item"), key.itemColor);
        }
        EXPECT_EQ(Color("ZOOM_text"), key.textColor);
        EXPECT_NEAR(Find("ZOOM_item")->GetFloat("AnimScale"), key.itemScale, 1e-4);
        // The picture's centre (500, 350) starts or ends on the origin.
        const float away = key.opening ? 1.0f - key.frame / 10.0f : key.frame / 10.0f;
        EXPECT_NEAR(Find("ZOOM_item")->GetFloat("OffsetLeft"), -400.0f * away, 1e-3);
        EXPECT_NEAR(Find("ZOOM_item")->GetFloat("OffsetTop"), -150.0f * away, 1e-3);
        // The frame's border flies with it, its text rule aside.
        EXPECT_NEAR(Find("global_zoom_frame2")->GetFloat("AnimScale"), key.itemScale, 1e-4);
        Frame().AbortAnimation();
    }
}

// The looks a scene's steps gave the content (a faded picture, a tinted
// one, a shrunk one) are what an opening flies to and what a closing gives
// back: open, closed and open again, the content looks as it was left, and
// half way through an opening a faded picture is still transparent.
TEST_F(ZoomFrameTest, AnOpeningEndsOnTheLooksTheStepsLeftAndAClosingGivesThemBack)
{
    struct Case {
        const char* name;
        const char* color;
        const char* scale;
        const char* halfWayColor;
    } const cases[] = {
        {"faded out", "0x00ffffff", "1", "0x00ffffff"},
        {"tinted", "0xffc0c0c0", "1", "0x7fc0c0c0"},
        {"shrunk", "0xffffffff", "0.5", "0x7fffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hxWidget* item = Find("ZOOM_item");
        item->SetProperty("AnimColor", c.color, 0);
        item->SetProperty("AnimScale", c.scale, 0);
        ZoomIn(false);
        ShowFrame(5);
        EXPECT_EQ(Color("ZOOM_item"), c.halfWayColor);
        AdvanceGameTime(0.5);
        ASSERT_FALSE(Frame().IsAnimating());
        EXPECT_EQ(Color("ZOOM_item"), c.color);
        EXPECT_NEAR(item->GetFloat("AnimScale"), std::stof(c.scale), 1e-4);
        ZoomOut(false);
        AdvanceGameTime(0.5);
        ASSERT_FALSE(Visible("ZOOM_item"));
        EXPECT_EQ(Color("ZOOM_item"), c.color);
        EXPECT_NEAR(item->GetFloat("AnimScale"), std::stof(c.scale), 1e-4);
        EXPECT_NEAR(item->GetFloat("OffsetLeft"), 0.0f, 1e-4);
        ZoomIn(false);
        AdvanceGameTime(0.5);
        EXPECT_EQ(Color("ZOOM_item"), c.color);
        EXPECT_NEAR(item->GetFloat("AnimScale"), std::stof(c.scale), 1e-4);
        ZoomOut(false);
        AdvanceGameTime(0.5);
    }
}

TEST_F(ZoomFrameTest, TheSceneZoomsBehindOnlyWhenAsked)
{
    for (bool zoomScreen : {false, true}) {
        SCOPED_TRACE(zoomScreen);
        ZoomIn(zoomScreen);
        AdvanceGameTime(0.5);
        EXPECT_FALSE(Frame().IsAnimating());
        EXPECT_NEAR(Find("Screen")->GetFloat("Scale"), zoomScreen ? 1.2f : 1.0f, 1e-4);
        if (zoomScreen) {
            EXPECT_NEAR(Find("Screen")->GetFloat("ScalePointX"), 100.0f, 1e-4);
            EXPECT_NEAR(Find("Screen")->GetFloat("ScalePointY"), 200.0f, 1e-4);
        }
        ZoomOut(zoomScreen);
        AdvanceGameTime(0.5);
        EXPECT_NEAR(Find("Screen")->GetFloat("Scale"), 1.0f, 1e-4);
        EXPECT_FALSE(Visible("global_zoom_frame2"));
        EXPECT_FALSE(Visible("ZOOM_item"));
    }
}

TEST_F(ZoomFrameTest, TheLayerRectangleGrowsFromTheOriginAndShrinksBack)
{
    struct Case {
        bool opening;
        int frame;
        hxRect rect;
    };
    // Origin (100, 200), frame rectangle 195, 93, 635 x 510.
    const Case cases[] = {
        {true, 0, {100, 200, 0, 0}},   {true, 5, {147, 146, 317, 255}},   {true, 10, {195, 93, 635, 510}},
        {false, 0, {195, 93, 635, 510}}, {false, 5, {147, 146, 317, 255}}, {false, 10, {100, 200, 0, 0}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.opening ? "in" : "out") + " at " + std::to_string(entry.frame));
        entry.opening ? ZoomIn(true) : ZoomOut(true);
        ShowFrame(entry.frame);
        Frame().Update();
        const hxRect rect = LayerRect();
        EXPECT_EQ(rect.mX, entry.rect.mX);
        EXPECT_EQ(rect.mY, entry.rect.mY);
        EXPECT_EQ(rect.mWidth, entry.rect.mWidth);
        EXPECT_EQ(rect.mHeight, entry.rect.mHeight);
        Frame().AbortAnimation();
    }
    // At rest the layer shows the frame rectangle; a frame without layer
    // leaves the layers alone.
    Frame().Update();
    EXPECT_EQ(LayerRect().mWidth, 635);
    Frame().SetLayer(0);
    EXPECT_EQ(LayerRect().mWidth, hxLayoutManager::kDefaultLayerRect.mWidth);
    g_pLayoutManager->SetLayerRect(kLayer, hxRect{1, 2, 3, 4});
    Frame().Update();
    EXPECT_EQ(LayerRect().mWidth, 3);
}

TEST_F(ZoomFrameTest, AfterTheTailTheCloseCallbackZoomsOutOverHalfASecond)
{
    m_bCloseZooms = true;
    ZoomIn(true);
    AdvanceGameTime(0.5);
    ASSERT_TRUE(Frame().IsCloseEnabled());
    Frame().PlayTail();
    EXPECT_TRUE(Frame().IsTailPlaying());
    EXPECT_FALSE(Frame().IsCloseEnabled());
    EXPECT_TRUE(Visible("TAIL_spark"));
    // 20 frames of tail, then the scene's close handling starts the zoom-out.
    AdvanceGameTime(0.72);
    EXPECT_FALSE(Frame().IsTailPlaying());
    EXPECT_EQ(m_iCloseClicks, 1);
    EXPECT_FALSE(Visible("TAIL_spark"));
    ASSERT_TRUE(Frame().IsAnimating());
    EXPECT_EQ(Frame().GetAnimationLength(), 15);
    AdvanceGameTime(0.45);
    EXPECT_TRUE(Frame().IsAnimating());
    AdvanceGameTime(0.1);
    EXPECT_FALSE(Frame().IsAnimating());
    EXPECT_FALSE(Visible("global_zoom_frame2"));
    // The next closing is the short one again.
    ZoomIn(true);
    AdvanceGameTime(0.5);
    ZoomOut(true);
    EXPECT_EQ(Frame().GetAnimationLength(), 10);
    AdvanceGameTime(0.4);
    EXPECT_FALSE(Frame().IsAnimating());
}

TEST_F(ZoomFrameTest, WithoutItsTailAnimationTheCloseRunsAtOnce)
{
    m_bMissExpected = true;
    std::filesystem::remove(m_program.Path() / "screen/Particles/Tail_800x600/800x600.xml");
    m_bCloseZooms = true;
    ZoomIn(true);
    AdvanceGameTime(0.5);
    Frame().PlayTail();
    EXPECT_EQ(m_iCloseClicks, 1);
    EXPECT_EQ(Frame().GetAnimationLength(), 15);
    // The guide's frame has no tail: nothing happens there.
    m_app->m_pGuideZoomFrame->PlayTail();
    EXPECT_FALSE(m_app->m_pGuideZoomFrame->IsTailPlaying());
    EXPECT_EQ(m_iCloseClicks, 1);
}

TEST_F(ZoomFrameTest, WhileAnimatingClicksAndHoversDoNothingAndTheEndShowsTheWayBack)
{
    ZoomIn(true);
    // Every widget in place, the animation still running: the opening
    // holds the mouse from in front of the frame.
    ShowFrame(10);
    ClickBeneath("global_zoom_frame_close_button2");
    ClickAt(20, 20);
    EXPECT_EQ(m_iCloseClicks, 0);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(CentreOf("global_zoom_frame_close_field2", x, y, false));
    MoveMouseTo(x, y);
    EXPECT_EQ(Kind(), 1);
    // The opening ends with the mouse over the field: the go-back pointer.
    AdvanceGameTime(0.5);
    ASSERT_FALSE(Frame().IsAnimating());
    EXPECT_EQ(Kind(), 5);
    ClickAt(20, 20);
    // The stand-in hover animation moves the button: it is clicked where
    // the mouse's entry left it.
    Hover("global_zoom_frame_close_button2");
    Click("global_zoom_frame_close_button2");
    EXPECT_EQ(m_iCloseClicks, 2);
    // The close button's hover.
    const hxAnimationContainer* enter = g_pAnimationManager->Find("screen\\zoomframe\\animations\\mouse_enter.xml");
    ASSERT_NE(enter, nullptr);
    EXPECT_TRUE(enter->IsPlaying());

    // Ending away from the field leaves the pointer alone.
    ZoomOut(true);
    EXPECT_EQ(Kind(), 1);
    AdvanceGameTime(0.5);
    ZoomIn(true);
    m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(600, 700));
    Turns();
    AdvanceGameTime(0.5);
    EXPECT_EQ(Kind(), 1);
}

TEST_F(ZoomFrameTest, WhileClosingNeitherTheCloseUpNorTheSceneBeneathAnswersUntilItStops)
{
    m_pScene->AddTargetObject("SceneBack", 2);
    // Beside the frame, its field and its close button: the scene alone.
    constexpr int kX = 950;
    constexpr int kY = 400;
    for (const bool aborted : {false, true}) {
        SCOPED_TRACE(aborted ? "the closing aborted" : "the closing ended");
        m_pScene->m_Log.clear();
        ZoomIn(true);
        AdvanceGameTime(0.5);
        ZoomOut(true);
        ShowFrame(3);
        MoveMouseTo(kX, kY);
        EXPECT_EQ(Kind(), 1);
        ClickAt(kX, kY);
        ClickBeneath("global_zoom_frame_close_button2");
        EXPECT_TRUE(m_pScene->m_Log.empty()) << m_pScene->m_Log.front();
        EXPECT_EQ(m_iCloseClicks, 0);
        if (aborted)
            Frame().AbortAnimation();
        else
            AdvanceGameTime(0.5);
        ASSERT_FALSE(Frame().IsAnimating());
        // Closed, the scene takes the mouse again where it lies.
        MoveMouseTo(kX, kY - 10);
        EXPECT_EQ(Kind(), 2);
        ClickAt(kX, kY);
        EXPECT_EQ(m_pScene->m_Log.back(), "TargetClicked SceneBack");
        MoveMouseTo(60, 40);
    }
}

TEST_F(ZoomFrameTest, ClosingGivesTheFrameItsColoursBack)
{
    ZoomIn(true);
    AdvanceGameTime(0.5);
    // The scene tints the border while open.
    Find("global_zoom_frame2")->SetProperty("Color", "0xff00ff00", 0);
    ZoomOut(true);
    AdvanceGameTime(0.5);
    EXPECT_EQ(Color("global_zoom_frame2", "Color"), "0xff808080");
    EXPECT_TRUE(Frame().m_SavedColors.empty());
}

TEST_F(ZoomFrameTest, AnAbortedZoomNeverFinishes)
{
    int closed = 0;
    ZoomIn(true);
    Frame().SetOnCloseFunctor(std::make_unique<TestCallback>([&] { ++closed; }));
    AdvanceGameTime(0.5);
    ZoomOut(true);
    const std::string name = Frame().GetCurrentAnimation()->GetName();
    AdvanceGameTime(0.1);
    Frame().AbortAnimation();
    EXPECT_FALSE(Frame().IsAnimating());
    EXPECT_EQ(g_pAnimationManager->Find(name.c_str()), nullptr);
    AdvanceGameTime(0.5);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(Visible("global_zoom_frame2"));
    // The change of state aborts both scene frames' zooms.
    ZoomIn(true);
    m_app->m_pMiniZoomFrame->ZoomIn(false);
    m_app->SetState(m_app->GetState() == 9 ? 12 : 9, false);
    EXPECT_FALSE(Frame().IsAnimating());
    EXPECT_FALSE(m_app->m_pMiniZoomFrame->IsAnimating());
    m_bPassesThroughMenu = true;
}

TEST_F(ZoomFrameTest, AZoomStartedMidwayReplacesTheRunningOne)
{
    int opened = 0;
    int closed = 0;
    ZoomIn(true);
    Frame().m_pOnOpen = std::make_unique<TestCallback>([&] { ++opened; });
    AdvanceGameTime(0.1);
    ZoomOut(true);
    Frame().SetOnCloseFunctor(std::make_unique<TestCallback>([&] { ++closed; }));
    // Past the end of the dropped opening, the closing still runs with
    // clicks off.
    AdvanceGameTime(0.25);
    EXPECT_TRUE(Frame().IsAnimating());
    EXPECT_FALSE(Frame().IsCloseEnabled());
    EXPECT_EQ(opened, 0);
    AdvanceGameTime(0.2);
    EXPECT_FALSE(Frame().IsAnimating());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Visible("global_zoom_frame2"));
    EXPECT_FALSE(Frame().IsCloseEnabled());
}

TEST_F(ZoomFrameTest, BothSceneFramesZoomAtOnce)
{
    TZoomScreenFrame& mini = *m_app->m_pMiniZoomFrame;
    ZoomIn(false);
    mini.SetAppearOrigin(600, 600);
    mini.ZoomIn(false);
    AdvanceGameTime(0.5);
    EXPECT_FALSE(Frame().IsAnimating());
    EXPECT_FALSE(mini.IsAnimating());
    EXPECT_TRUE(Frame().IsCloseEnabled());
    EXPECT_TRUE(mini.IsCloseEnabled());
}

TEST_F(ZoomFrameTest, ShowAndHideAreImmediateAndTheClosingFunctorRunsOnce)
{
    Frame().Show();
    EXPECT_TRUE(Visible("global_zoom_frame2"));
    int closed = 0;
    // A functor that resets its frame does not run again from the reset.
    Frame().SetOnCloseFunctor(std::make_unique<TestCallback>([&] {
        ++closed;
        Frame().Reset();
    }));
    m_app->m_Cursor.SetKind(5);
    Frame().Hide();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Kind(), 1);
    EXPECT_FALSE(Visible("global_zoom_frame2"));
    Frame().Hide();
    EXPECT_EQ(closed, 1);
    // One that zooms in again opens the frame anew.
    ZoomIn(false);
    AdvanceGameTime(0.5);
    Frame().SetOnCloseFunctor(std::make_unique<TestCallback>([&] {
        ++closed;
        ZoomIn(false);
    }));
    ZoomOut(false);
    AdvanceGameTime(0.8);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(Visible("global_zoom_frame2"));
    EXPECT_TRUE(Frame().IsCloseEnabled());
}

// Without the game there is no pointer to set; hiding still runs the
// closing functor.
TEST(ZoomFrameWithoutGame, HideAndThePointerCallbacksLeaveThePointerAlone)
{
    ASSERT_EQ(GameApp::Get(), nullptr);
    TZoomScreenFrame frame("screen\\nogame\\layout.xml", "nogame_field", "nogame_button", "nogame_frame");
    int closed = 0;
    frame.SetOnCloseFunctor(std::make_unique<TestCallback>([&] { ++closed; }));
    frame.OnFieldLeave(nullptr);
    frame.Hide();
    EXPECT_EQ(closed, 1);
}

} // namespace
