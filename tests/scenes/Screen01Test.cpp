// Scene 1, the railway platform, on the whole demo data through the window
// system: the intro and the tutorial question, the tutorial's steps played
// through to its skip button, the newspaper's cut-scene and the
// chronometer, the echo search, the click rows of the close-ups and the
// office, the board under the star-box, the question left open across a
// load, the refresher, the hint chain, the work query, the save at story
// steps and animations cut off by leaving.

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "framework/SoundServices.h"
#include "audio/Voice.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/Trailer.h"
#include "gameplay/ZoomScreenFrame.h"
#include "platform/display/Display.h"
#include "scenes/Screen_01.h"

namespace SceneTest {
namespace Screen01Cases {

constexpr TGameState kPlatform = 9;
constexpr TGameState kGateLock = 10;
constexpr TGameState kOffice = 11;
constexpr TGameState kStreet = 12;
constexpr int kNoTutorial = TDifficulty::kDefaultOptions & ~1;
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
constexpr const char* kFrozen = "Time is frozen there and everything stopped motionless.";

// Steps in the walkthrough format, each from where the one before ends.
constexpr const char* kIntroDeclined =
    "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
    "click INTRO2_skip\n"
    "click TYN_No\n";
constexpr const char* kChronometerHandedOver =
    "click Target_click\n"
    "skip-trailer\n"
    "wait Screen_01.m_bTrailer1Played == 1\n"
    "wait 2 s\n"
    "click Target_click\n"
    "wait anim screen\\screen_01\\selection_C.xml\n";
constexpr const char* kEchoesFound =
    "chrono on Target_SA\n"
    "wait anim screen\\screen_01\\chrono\\C_Start.xml\n"
    "click C_Target_item_1\n"
    "click C_Target_item_2\n"
    "click C_Target_item_3\n"
    "click C_Target_item_4\n"
    "wait Screen_01.m_iCurState == 2\n"
    "wait anim screen\\screen_01\\use_C.xml\n";

class Platform : public ScreenWalk<TScreen_01, kPlatform> {
protected:
    // A new game in scene 1 with the player's difficulty options; a game
    // already running is reset as the menu's new game resets it.
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kPlatform, false);
        ASSERT_EQ(GameApp::GetState(), kPlatform);
    }
    // The save document as text, the game reset and loaded from it, its
    // scene entered and faded in.
    void SaveAndReload()
    {
        const std::string path = m_home.String() + "/reload.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        Step(50);
    }
};

// --- The intro and the tutorial question -----------------------------------------------

struct IntroCase {
    const char* name;
    bool skipped;
    int options;
    const char* answer;  // null: no question
    bool tutorialStarted;
};

class PlatformIntro : public Platform, public ::testing::WithParamInterface<IntroCase> {};

TEST_P(PlatformIntro, EndsAlikeSkippedOrPlayedOutAndTheAnswerDecidesTheTutorial)
{
    const IntroCase& c = GetParam();
    Enter(c.options);
    Step(50);
    // The intro over the scene, the heads-up menu away.
    ASSERT_TRUE(Visible("INTRO2_skip"));
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_TRUE(Playing("screen\\screen_01\\start.xml"));
    EXPECT_EQ(CountPlayed("SE_intro2_sfx"), 1);
    EXPECT_EQ(Music(), 3);
    EXPECT_NE(m_app->m_pVoice->m_iSound, 0);
    EXPECT_TRUE(Scene().m_RandomEvents.GetEvents().empty());
    if (c.skipped) {
        Click("INTRO2_skip");
        EXPECT_EQ(m_app->m_pVoice->m_iSound, 0);
        EXPECT_NE(std::find(m_pSounds->m_Calls.begin(), m_pSounds->m_Calls.end(),
                            RecordingSoundManager::Call{"stop", "SE_intro2_sfx", false}),
                  m_pSounds->m_Calls.end());
    } else {
        AdvanceGameTime(3.5);
    }
    // Either way the same state.
    EXPECT_TRUE(Scene().m_bIntro2Played);
    EXPECT_FALSE(Visible("INTRO2_skip"));
    EXPECT_FALSE(Visible("intro_video2"));
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(Ambience(), 11);
    EXPECT_EQ(Scene().m_RandomEvents.GetEvents().size(), 1u);
    // The question only when the options offer the tutorial.
    EXPECT_EQ(Find("TYN_No") != nullptr, c.answer != nullptr);
    if (c.answer != nullptr) {
        EXPECT_FALSE(Scene().IsTarget("Target_screen_02"));
        Click(c.answer);
    }
    for (const char* target : {"Target_screen_02", "Target_zoom_1", "Target_zoom_2", "Target_p1"})
        EXPECT_TRUE(Scene().IsTarget(target)) << target;
    EXPECT_EQ(m_app->m_bTutorialStarted, c.tutorialStarted);
    EXPECT_EQ(m_app->m_TutorialWindow.m_bDisabled, !c.tutorialStarted);
}

constexpr int kOffered = TDifficulty::kDefaultOptions;
INSTANTIATE_TEST_SUITE_P(Answers, PlatformIntro,
                         ::testing::Values(IntroCase{"skipped_yes", true, kOffered, "TYN_Yes", true},
                                           IntroCase{"played_no", false, kOffered, "TYN_No", false},
                                           IntroCase{"skipped_basics", true, kOffered, "TYN_Spec", true},
                                           IntroCase{"played_not_offered", false, kNoTutorial, nullptr, false},
                                           IntroCase{"skipped_not_offered", true, kNoTutorial, nullptr, false}),
                         [](const ::testing::TestParamInfo<IntroCase>& info) { return std::string(info.param.name); });

TEST_F(Platform, SkippingTheBasicsMarksThemDoneAndShowsNoStep)
{
    Enter();
    Play("wait 1 s\nclick INTRO2_skip\nclick TYN_Spec\n");
    for (int step = 0; step < GameApp::kTutorialStepCount; ++step) {
        const bool basic = step <= 1 || (step >= 4 && step <= 13) || step == 15;
        EXPECT_EQ(m_app->m_TutorialSteps[static_cast<size_t>(step)].m_bDone, basic) << step;
    }
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, -1);
    // Yes shows the first step due: the newspaper's.
    Enter();
    Play("wait 1 s\nclick INTRO2_skip\nclick TYN_Yes\n");
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, 0);
}

// A question left open when the player leaves to the menu (the question
// holds the mouse; the fast menu that a lost focus opens over it leads
// out): the save holds the intro as played and no answer; the next fade-in
// asks again.
TEST_F(Platform, AQuestionLeftOpenIsAskedAgainAfterALoad)
{
    Enter();
    Play("wait 1 s\nclick INTRO2_skip\n");
    ASSERT_NE(Find("TYN_No"), nullptr);
    m_app->TestWindows().Activate(m_app->MainWindow(), false);
    Turns();
    m_app->TestWindows().Activate(m_app->MainWindow(), true);
    Turns();
    Play("wait 1 s\nclick FASTMENU_exit\nwait state 4\n");
    std::string save;
    m_app->GetMenu()->GetLogin().GetSavePath(save);
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(save.c_str()));
    ASSERT_EQ(GameApp::GetState(), kPlatform);
    EXPECT_TRUE(Scene().m_bIntro2Played);
    EXPECT_FALSE(Scene().IsTarget("Target_screen_02"));
    Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\nclick TYN_No\n");
    EXPECT_TRUE(Scene().IsTarget("Target_screen_02"));
    // Answered, it is asked no more.
    m_app->SetState(kStreet, false);
    m_app->SetState(kPlatform, false);
    Step(50);
    EXPECT_EQ(Find("TYN_No"), nullptr);
}

// The intro's video runs through its frames, and its captions read on its
// two bands, in the frame the player sees.
TEST_F(Platform, TheIntrosVideoRunsAndItsCaptionsReadOnItsBands)
{
    Enter();
    Step(50);
    ASSERT_TRUE(Visible("intro_video2"));
    const float frame = std::stof(Property("intro_video2", "TileAnimFrameIndex"));
    Step(50);
    EXPECT_GT(std::stof(Property("intro_video2", "TileAnimFrameIndex")), frame + 5.0f);

    const struct {
        const char* caption;
        const char* band;
    } captions[] = {
        {"INTRO2_text1", "INTRO2TOP_coulisse"}, {"INTRO2_text2", "INTRO2TOP_coulisse"},
        {"INTRO2_text3", "INTRO2TOP_coulisse"}, {"INTRO2_text4", "INTRO2BTM_coulisse"},
        {"INTRO2_text5", "INTRO2BTM_coulisse"}, {"INTRO2_text6", "INTRO2BTM_coulisse"},
        {"INTRO2_text7", "INTRO2BTM_coulisse"},
    };
    for (const auto& c : captions)
        Find(c.caption)->SetProperty("Visible", "0", 0);
    ShownFrame ground(*m_app);
    ASSERT_TRUE(ground.Drawn());
    for (const auto& c : captions)
        EXPECT_EQ(PixelsOffPlainGround(ground, Find(c.caption), Find(c.band)), 0)
            << c.caption << " is read over more than its plain band";
}

// --- The tutorial played by clicks -------------------------------------------------------

class PlatformTutorial : public Platform {
protected:
    // The whole screen as drawn now.
    std::vector<uint32_t> Screen()
    {
        return DrawnFrame(*m_app->GetWidgetManager()).Pixels();
    }
    // The step shows its text, and each part of the window is drawn (the
    // screen drawn without it differs): the frame, the text, the skip
    // button and the arrows of its targets.
    void ExpectStepShown(int step, std::initializer_list<const char*> arrows)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(m_app->m_iCurrentTutorialStep, step);
        EXPECT_EQ(Property("tut_text"), m_app->m_TutorialSteps[static_cast<size_t>(step)].m_sText);
        const std::vector<uint32_t> shown = Screen();
        std::vector<const char*> parts{"tut_frame", "tut_text", "tut_skip"};
        parts.insert(parts.end(), arrows);
        for (const char* part : parts) {
            hxWidget* widget = Find(part);
            ASSERT_TRUE(Visible(widget)) << part;
            widget->SetProperty("Visible", "0", 0);
            EXPECT_NE(Screen(), shown) << part << " is not drawn";
            widget->SetProperty("Visible", "1", 0);
        }
        EXPECT_EQ(Visible("tut_arrow2"), arrows.size() == 2);
        // The frame stands clear of what its arrows point at and of the
        // HUD's bar, where the task line and the inventory show.
        hxWidget* frame = Find("tut_frame");
        const t_tutorial_step& row = m_app->m_TutorialSteps[static_cast<size_t>(step)];
        for (const std::string& name : {row.m_sTarget, row.m_sSecondTarget, std::string("GAMEMENU_inventory_panel")}) {
            hxWidget* other = name.empty() ? nullptr : Find(name.c_str());
            if (other == nullptr)
                continue;
            const bool overlaps = frame->GetInt("Left") < other->GetInt("Left") + other->GetInt("Width") &&
                                  other->GetInt("Left") < frame->GetInt("Left") + frame->GetInt("Width") &&
                                  frame->GetInt("Top") < other->GetInt("Top") + other->GetInt("Height") &&
                                  other->GetInt("Top") < frame->GetInt("Top") + frame->GetInt("Height");
            EXPECT_FALSE(overlaps) << "the frame covers " << name;
        }
    }
};

// "Yes" to the question: each step shows as the player meets it, a click on
// its target leads on, and the skip button ends the tutorial.
TEST_F(PlatformTutorial, EachStepShowsItsTextSkipButtonAndArrowsUntilTheSkipButtonEndsIt)
{
    Enter();
    Play("wait 1 s\nclick INTRO2_skip\nclick TYN_Yes\nwait 1 s\n");
    ExpectStepShown(0, {"tut_arrow1"});
    // The newspaper: its cut-scene, then the banner of the open tasks.
    Play("click Target_click\nskip-trailer\nwait Screen_01.m_bTrailer1Played == 1\n"
         "click newtask_back\nwait 1 s\n");
    EXPECT_TRUE(m_app->m_TutorialSteps[0].m_bDone);
    ExpectStepShown(1, {"tut_arrow1"});
    Play("click Target_click\nwait anim screen\\screen_01\\selection_C.xml\nwait 1 s\n");
    ExpectStepShown(2, {"tut_arrow1", "tut_arrow2"});
    Play("chrono on Target_SA\nwait anim screen\\screen_01\\chrono\\C_Start.xml\nwait 1 s\n");
    ExpectStepShown(3, {"tut_arrow1", "tut_arrow2"});
    Play("click C_Target_item_4\nclick C_Target_item_1\nclick C_Target_item_2\nclick C_Target_item_3\n"
         "wait Screen_01.m_iCurState == 2\nwait anim screen\\screen_01\\use_C.xml\nwait 1 s\n");
    ExpectStepShown(4, {"tut_arrow1"});
    Play("click Target_zoom_1\nwait 1 s\n");
    ExpectStepShown(5, {"tut_arrow1"});

    Play("click tut_skip\nwait 1 s\n");
    EXPECT_TRUE(m_app->m_TutorialWindow.m_bDisabled);
    EXPECT_EQ(Find("tut_frame"), nullptr);
    // The box's key taken and the close-up left: its step stays away.
    Play("click z1_box_close\nwait anim screen\\screen_01\\zoom_1\\z1_ani_open_box.xml\nclick z1_tiny_key\n"
         "wait 2 s\nclose-zoom\nwait 1 s\n");
    EXPECT_EQ(Find("tut_frame"), nullptr);
    EXPECT_EQ(m_app->m_iCurrentTutorialStep, 6);
}

// The arrows are pictures turned about their centres, drawn whole: in the
// frame that reaches the window each corner of the turned picture shows
// the picture's own pixel there, also where the turn takes it past the
// arrow's box.
TEST_F(PlatformTutorial, TheArrowsAreDrawnWholeInTheFrameThatReachesTheWindow)
{
    Enter();
    Play("wait 1 s\nclick INTRO2_skip\nclick TYN_Yes\nwait 1 s\n");
    ASSERT_EQ(m_app->m_iCurrentTutorialStep, 0);
    hxWidget* arrow = Find("tut_arrow1");
    ASSERT_TRUE(Visible(arrow));
    std::string image;
    arrow->GetProperty("Image", image);
    Glim::DDImage* picture = g_pImageCache->GetImage(image);
    ASSERT_NE(picture, nullptr);
    const int w = arrow->GetInt("Width");
    const int h = arrow->GetInt("Height");
    ASSERT_EQ(picture->mWidth, w);
    ASSERT_EQ(picture->mHeight, h);
    const int rotate = arrow->GetInt("Rotate");
    ASSERT_NE(rotate % 90, 0);

    ShownFrame drawn(*m_app);
    ASSERT_TRUE(drawn.Drawn());
    auto* driver = dynamic_cast<::Platform::MemoryDisplayDriver*>(m_app->m_pDisplayDriver.get());
    ASSERT_NE(driver, nullptr);
    const ::Platform::Size size = driver->PresentedSize();
    ASSERT_EQ(size.width, drawn.Width());
    ASSERT_EQ(size.height, drawn.Height());
    const std::vector<uint32_t> window = driver->PresentedPixels();

    // The arrow's centre on the window, where the tree draws it.
    Glim::Widget* glim = arrow->GetGlimWidget();
    const double cx = glim->m_fX - m_app->GetWidgetManager()->m_MouseDestRect.mX + w / 2.0;
    const double cy = glim->m_fY - m_app->GetWidgetManager()->m_MouseDestRect.mY + h / 2.0;
    const double a = rotate * 0.017453292;
    int pastTheBox = 0;
    for (const auto& [u, v] : {std::pair{4, 4}, std::pair{w - 5, 4}, std::pair{w - 5, h - 5}, std::pair{4, h - 5}}) {
        const double px = u + 0.5 - w / 2.0;
        const double py = v + 0.5 - h / 2.0;
        const int x = static_cast<int>(std::floor(cx + px * std::cos(a) + py * std::sin(a)));
        const int y = static_cast<int>(std::floor(cy - px * std::sin(a) + py * std::cos(a)));
        ASSERT_TRUE(x >= 0 && y >= 0 && x < size.width && y < size.height) << x << ", " << y;
        pastTheBox += std::abs(x - cx) > w / 2.0 || std::abs(y - cy) > h / 2.0 ? 1 : 0;
        const uint32_t own = picture->GetPixels()[static_cast<size_t>(v) * w + u] | 0xFF000000u;
        const uint32_t shown = window[static_cast<size_t>(y) * size.width + x] | 0xFF000000u;
        EXPECT_TRUE(Near(shown, own)) << "corner (" << u << ", " << v << ") at " << x << ", " << y << std::hex
                                      << ": " << shown << " for " << own;
    }
    EXPECT_GE(pastTheBox, 2);
}

// Every step's text, the longest included, lies whole inside the window's
// text box: drawn without the box's clip, nothing more shows.
TEST_F(PlatformTutorial, EveryStepsTextFitsTheWindow)
{
    Enter();
    Play(kIntroDeclined);
    TTutorialWindow& window = m_app->m_TutorialWindow;
    window.Reset();
    for (const t_tutorial_step& step : m_app->m_TutorialSteps) {
        SCOPED_TRACE(step.m_sText);
        window.ShowStep(nullptr, step.m_sText, "", "", false);
        Step(50);
        hxWidget* text = Find("tut_text");
        ASSERT_NE(text, nullptr);
        const std::vector<uint32_t> shown = Screen();
        text->SetProperty("Visible", "0", 0);
        ASSERT_NE(Screen(), shown) << "the text is not drawn";
        text->SetProperty("Visible", "1", 0);
        text->SetProperty("NoClipping", "1", 0);
        EXPECT_EQ(Screen(), shown) << "the text runs out of its box";
        text->SetProperty("NoClipping", "0", 0);
    }
}

// Every message of the scenes' sections in the localisation table (the
// tasks among them) lies whole inside the HUD's task line: drawn without
// the line's clip, nothing more shows.
TEST_F(PlatformTutorial, EverySceneMessageFitsTheHudTaskLine)
{
    Enter();
    Play(kIntroDeclined);
    hxWidget* line = Find("GameMenuAction");
    ASSERT_NE(line, nullptr);
    int checked = 0;
    for (const hxLocEntry& entry : g_Localization.GetEntries()) {
        const std::string& section = entry[kLocSectionSlot];
        if (section.rfind("screen_", 0) != 0 || !section.ends_with("_msg") || entry[kLocKeySlot].empty())
            continue;
        const std::string text = g_Localization.GetText(entry[kLocKeySlot], section);
        SCOPED_TRACE(text);
        m_app->m_InGameMenu.SetFinalAction(text);
        Step(1);
        ASSERT_EQ(Property("GameMenuAction"), text);
        ASSERT_TRUE(Visible(line));
        const std::vector<uint32_t> shown = Screen();
        line->SetProperty("NoClipping", "1", 0);
        EXPECT_EQ(Screen(), shown) << "the text runs out of the task line";
        line->SetProperty("NoClipping", "0", 0);
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// --- The newspaper: the cut-scene, then the chronometer -----------------------------------

TEST_F(Platform, TheCutSceneLeftEndsOnTheWayOutAndThenTheChronometerIsHandedOver)
{
    Enter();
    Play(kIntroDeclined);
    // The frozen zone speaks before the chronometer is there.
    Scene().AddTargetObject("Target_SA", 16);
    Click("Target_SA");
    EXPECT_EQ(Message(), kFrozen);
    Scene().RemoveTargetObject("Target_SA");

    Click("Target_click");
    EXPECT_TRUE(Scene().m_bTrailer1Playing);
    EXPECT_EQ(TargetKind("Target_click"), 15);
    EXPECT_EQ(Music(), 19);
    EXPECT_TRUE(m_app->m_TutorialSteps[0].m_bDone);
    Step(60);
    ASSERT_NE(Find("T011_back"), nullptr);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    const int phrase = Scene().Trailer(0)->m_iCurrent;
    // While it plays the newspaper starts nothing (the cut-scene covers it).
    Scene().TargetClicked(Find("Target_click"));
    EXPECT_EQ(Scene().Trailer(0)->m_iCurrent, phrase);
    EXPECT_EQ(CountPlayed("SE_s1_trl1_start"), 1);

    // Left during the cut-scene: its end runs on the way out, and it does
    // not start again on the way back.
    m_app->SetState(kStreet, false);
    EXPECT_TRUE(Scene().m_bTrailer1Played);
    EXPECT_FALSE(Scene().Trailer(0)->IsRunning());
    m_app->SetState(kPlatform, false);
    Step(50);
    EXPECT_EQ(CountPlayed("SE_s1_trl1_start"), 1);
    EXPECT_EQ(Find("T011_back"), nullptr);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_TRUE(Visible("newspaper"));
    EXPECT_FALSE(m_app->m_bSSPresent);

    // The second time, the chronometer; owned once its animation ends.
    Play("wait 2 s\nclick Target_click\n");
    EXPECT_FALSE(Scene().IsTarget("Target_click"));
    EXPECT_EQ(TargetKind("Target_SA"), 16);
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_TRUE(Scene().IsTarget("Target_p1"));
    EXPECT_TRUE(m_app->m_TutorialSteps[1].m_bDone);
    EXPECT_FALSE(m_app->m_bSSPresent);
    Play("wait anim screen\\screen_01\\selection_C.xml\n");
    EXPECT_TRUE(m_app->m_bSSPresent);
    EXPECT_TRUE(Scene().IsTarget("Target_info"));
    EXPECT_TRUE(Visible("Target_zoom_2"));
}

// --- What lies over what ------------------------------------------------------------

// A point where the upper widget's picture should show over the lower one's.
struct Over {
    const char* upper;
    const char* lower;
    int x;
    int y;
};

// The platform's picture fills the screen under the heads-up menu and shows
// beside it (S01_gate has no pixel there); an open close-up lies over the
// frame's border and under its close button, and the menu stays over the
// frame's veil.
TEST_F(Platform, TheHeadsUpMenuAndAnOpenCloseUpLieOverThePicture)
{
    auto check = [this](std::initializer_list<Over> points) {
        DrawnFrame drawn(*m_app->GetWidgetManager());
        for (const Over& p : points) {
            SCOPED_TRACE(p.upper);
            const uint32_t upper = OwnPixel(Find(p.upper), p.x, p.y);
            // The pictures differ there, so the frame tells which lies on top.
            ASSERT_NE(upper, 0u);
            ASSERT_FALSE(Near(upper, OwnPixel(Find(p.lower), p.x, p.y)));
            EXPECT_PRED2(Near, drawn.At(p.x, p.y), upper);
        }
    };
    Enter();
    // The scene and the menu fade in after the question.
    Play(kIntroDeclined);
    Play("wait 3 s\n");
    ASSERT_FALSE(m_app->m_Inventory.IsHudHidden());
    check({{"GAMEMENU_menu_button", "S01_back", 14, 654},
           {"GAMEMENU_achievement_button", "S01_fog", 894, 564},
           {"S01_back", "S01_gate", 1010, 400}});
    Play(kChronometerHandedOver);
    Play("click Target_zoom_2\nwait 1 s\n");
    ASSERT_TRUE(Scene().m_bZoom2);
    check({{"z2_back", "global_zoom_frame2", 204, 104},
           {"global_zoom_frame_close_button2", "z2_back", 810, 104},
           {"GAMEMENU_achievement_button", "S01_fog", 894, 564},
           {"GAMEMENU_menu_button", "S01_back", 14, 654}});
}

// --- The echo search -----------------------------------------------------------------

TEST_F(Platform, TheEchoSearchClosesOnlyAtRestKeepsItsFindsAndDissolvesTheBubble)
{
    Enter();
    Play(std::string(kIntroDeclined) + kChronometerHandedOver);
    Play("chrono on Target_SA\n");
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), Scene().Msg(TScreen_01::kInfo.task));
    EXPECT_EQ(Music(), 24);
    EXPECT_TRUE(Scene().m_RandomEvents.GetEvents().empty());
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(m_app->m_TutorialSteps[2].m_bDone);
    EXPECT_EQ(Property("Target_SA", "IgnoreMouseClicks"), "1");

    // Closed while an echo's animation runs: it stays.
    Play("wait anim screen\\screen_01\\chrono\\C_Start.xml\nclick C_Target_item_2\n");
    Click("C_close_button");
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    // At rest it closes, back to the stage before.
    Play("wait anim screen\\screen_01\\chrono\\C_item_2.xml\nclick C_close_button\n");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_EQ(Scene().m_iCurState, 0);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "");
    EXPECT_EQ(Property("Target_SA", "IgnoreMouseClicks"), "0");

    // Reopened, the find is kept; the other three end it.
    Play("chrono on Target_SA\nwait anim screen\\screen_01\\chrono\\C_Start.xml\n");
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemFoundCount, 1);
    Play("click C_Target_item_1\nclick C_Target_item_3\nclick C_Target_item_4\nwait Screen_01.m_iCurState == 2\n");
    // Two searches opened and all four found: the energy three times.
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 3);
    EXPECT_EQ(CountPlayed("SE_s1_usec"), 1);
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_FALSE(Scene().IsTarget("Target_SA"));
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_3"));
    EXPECT_FALSE(Playing("screen\\screen_01\\chrono\\loop_idle.xml"));
    EXPECT_EQ(Ambience(), 11);
    EXPECT_EQ(Scene().m_RandomEvents.GetEvents().size(), 1u);
    Play("wait anim screen\\screen_01\\use_C.xml\n");
    EXPECT_TRUE(Scene().m_bUseCPlayed);
    EXPECT_EQ(Message(), "I got rid of a time bubble! Hopefully Teodor\x92s ok.");
    EXPECT_EQ(Music(), 23);
    EXPECT_TRUE(Visible("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_zoom_3"));
}

// --- Click rows that need an item ---------------------------------------------------------

TEST_F(Platform, ClickRowsAnswerNothingTheWrongItemAndTheRightOne)
{
    using T = TScreen_01;
    struct Case {
        int closeUp;          // 0: the main view
        const char* hold;     // "": nothing held
        const char* widget;
        const char* message;  // "": none
        bool T::*flag;        // the step the widget waits for
        bool done;
    } const cases[] = {
        {1, "", "z1_Target_catch", "It's too rusty.", &T::m_bOilUsed, false},
        {1, "inventory_chisel", "z1_Target_catch", "", &T::m_bOilUsed, false},
        {1, "inventory_oil", "z1_Target_catch", "", &T::m_bOilUsed, true},
        {2, "", "z2_Target_rose", "It stuck between rails...", &T::m_bRailroadLeverUsed, false},
        {2, "inventory_chisel", "z2_Target_rose", "", &T::m_bRailroadLeverUsed, false},
        {2, "z2_railroad_lever_ani", "z2_Target_rose",
         "Too thick to wage with it. I'd better put this lever in holder from where it fell off.",
         &T::m_bRailroadLeverUsed, false},
        {0, "", "Target_use_key", "Lost & Found office is locked.", &T::m_bKeyUsed, false},
        {0, "inventory_chisel", "Target_use_key", "", &T::m_bKeyUsed, false},
        {0, "inventory_key", "Target_use_key", "", &T::m_bKeyUsed, true},
    };
    Enter();
    Play(std::string(kIntroDeclined) + kChronometerHandedOver + kEchoesFound);
    for (const char* item : {"inventory_key", "inventory_oil", "inventory_chisel"})
        m_app->m_Inventory.AddItem(item, item, 0, false, false);
    Step(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " on " + c.widget);
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.closeUp != 0)
            Play("click Target_zoom_" + std::to_string(c.closeUp) + "\nwait 1 s\n");
        if (*c.hold != '\0')
            Click(c.hold);
        ASSERT_EQ(Carried(), c.hold);
        Click(c.widget);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(Scene().*c.flag, c.done);
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        if (c.closeUp != 0)
            Play("close-zoom\nwait 1 s\n");
    }
    // The oil opened the way to the lantern; the key to the office.
    EXPECT_TRUE(Scene().IsTarget("z1_Target_catch2"));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_oil"));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_key"));
    Play("wait anim screen\\screen_01\\use_key.xml\n");
    EXPECT_TRUE(Scene().IsTarget("Target_h1"));
    EXPECT_TRUE(Visible("Target_h1"));
    EXPECT_FALSE(Visible("Target_use_key"));
}

// --- Close-up 3: the board under the star-box ---------------------------------------------

TEST_F(Platform, TheBoardTakesNoClickUntilTheStarBoxIsTakenAndBothEmptyTheCloseUp)
{
    Enter();
    Play(std::string(kIntroDeclined) + kChronometerHandedOver + kEchoesFound + "click Target_zoom_3\nwait 1 s\n");
    EXPECT_TRUE(Playing("screen\\screen_01\\zoom_3\\z3_leaf_after_start.xml"));
    EXPECT_TRUE(Scene().m_bLeafAfterStartPlayed);
    hxWidget* board = Find("z3_board");
    ASSERT_NE(board, nullptr);
    const int x = board->GetInt("Left") + board->GetInt("Width") / 2;
    const int y = board->GetInt("Top") + board->GetInt("Height") / 2;
    ClickAt(x, y);
    EXPECT_FALSE(Scene().m_bBoardTaken);
    Click("z3_star");
    EXPECT_TRUE(Scene().m_bStarTaken);
    EXPECT_FALSE(Visible("box"));
    // One item left: the close-up stays.
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_3"));
    EXPECT_FALSE(m_app->m_pZoomFrame->IsTailPlaying());
    Click("z3_board");
    EXPECT_TRUE(Scene().m_bBoardTaken);
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Visible("shield_02"));
    Play("wait Screen_01.m_bZoom3 == 0\nwait 1 s\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_box"));
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_plate"));
}

// The last item taken, the close-up's tail closes it. A save, or the fast
// menu's exit, while the tail still plays keeps it closed after the load:
// it is not reopened empty.
TEST_F(Platform, ACloseUpEmptiedAndClosingWhenSavedComesBackClosed)
{
    const struct {
        const char* name;
        int closeUp;
        const char* emptied;  // ends with its last item taken
        bool throughMenu;     // else saved by GameApp::Save
    } cases[] = {
        {"close-up 3 saved", 3, "click Target_zoom_3\nwait 1 s\nclick z3_star\nclick z3_board\n", false},
        {"close-up 1 left through the menu", 1,
         "click Target_zoom_1\nwait 1 s\nclick z1_box_close\nwait anim screen\\screen_01\\zoom_1\\z1_ani_open_box.xml\n"
         "click z1_tiny_key\nwait 2 s\nuse inventory_oil on z1_Target_catch\n"
         "wait anim screen\\screen_01\\zoom_1\\z1_use_oil.xml\nclick z1_Target_catch2\n"
         "wait anim screen\\screen_01\\zoom_1\\z1_open_lantern.xml\nclick z1_Target_lightbulb\n"
         "wait anim screen\\screen_01\\zoom_1\\z1_ani_use_glove.xml\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(std::string(kIntroDeclined) + kChronometerHandedOver + kEchoesFound);
        m_app->m_Inventory.AddItem("Oilcan", "inventory_oil", 0, false, false);
        Play(c.emptied);
        ASSERT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
        ASSERT_TRUE(Scene().IsZoomOpen(c.closeUp));
        const std::string entry = "Target_zoom_" + std::to_string(c.closeUp);
        if (c.throughMenu) {
            Play("click GAMEMENU_menu_button\nwait 1 s\nclick FASTMENU_exit\nwait state 4\n");
            std::string save;
            m_app->GetMenu()->GetLogin().GetSavePath(save);
            m_app->ResetGame();
            ASSERT_TRUE(m_app->Load(save.c_str()));
            Step(50);
        } else {
            SaveAndReload();
        }
        ASSERT_EQ(GameApp::GetState(), kPlatform);
        EXPECT_FALSE(Scene().IsZoomOpen(c.closeUp));
        EXPECT_FALSE(Visible(m_app->m_pZoomFrame->m_sCloseButton.c_str()));
        EXPECT_FALSE(Scene().IsTarget(entry));
    }
}

// --- The refresher -------------------------------------------------------------------------

TEST_F(Platform, TheRefresherFollowsTheFlagsAndTheScreensBehindAndSparklesOffHideEveryParticle)
{
    using T = TScreen_01;
    struct Case {
        const char* name;
        int office;  // the hidden-object screen's stage
        int gate;    // the gate-lock puzzle's stage
        bool T::*flag;
        std::vector<std::pair<const char*, bool>> shown;
    } const cases[] = {
        {"new game", 0, 0, nullptr,
         {{"Particle_use_key", true}, {"Target_use_key", true}, {"Target_h1", false}, {"Particle_h1", false},
          {"Target_p1", true}, {"Particle_p1", true}, {"Target_screen_02", false}, {"back_no_light", false},
          {"box", true}, {"newspaper", false}}},
        {"key used, office at 1", 1, 0, &T::m_bKeyUsed,
         {{"Particle_use_key", false}, {"Target_use_key", false}, {"Target_h1", true}, {"Particle_h1", true}}},
        {"key used, office at 2", 2, 0, &T::m_bKeyUsed,
         {{"Particle_h1", false}, {"back_no_light", true}, {"Target_h1", true}}},
        {"key used, office done", 4, 0, &T::m_bKeyUsed, {{"Target_h1", false}, {"Particle_h1", false}}},
        {"gate at 2", 0, 2, nullptr,
         {{"Target_p1", false}, {"Particle_p1", true}, {"Target_screen_02", true}}},
        {"gate open", 0, 3, nullptr, {{"Particle_p1", false}, {"Target_screen_02", true}}},
        {"glove used", 0, 0, &T::m_bLeatherGloveUsed, {{"Particle_zoom_1", false}, {"Particle_zoom_2", true}}},
        {"star taken", 0, 0, &T::m_bStarTaken, {{"box", false}, {"Particle_zoom_3", true}}},
        {"cut-scene seen", 0, 0, &T::m_bTrailer1Played, {{"newspaper", true}, {"newspaper_ani", true}}},
    };
    Enter();
    Play(kIntroDeclined);
    TScreen_01& scene = Scene();
    for (const bool sparkles : {true, false}) {
        m_app->GetMenu()->m_Difficulty.m_iOptions = sparkles ? TDifficulty::kDefaultOptions : kNoSparkles;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sparkles ? "" : ", sparkles off"));
            scene.m_bKeyUsed = scene.m_bLeatherGloveUsed = scene.m_bStarTaken = scene.m_bTrailer1Played = false;
            if (c.flag != nullptr)
                scene.*c.flag = true;
            ASSERT_TRUE(SetSceneMember("Screen_01H1.m_iCurState", c.office));
            ASSERT_TRUE(SetSceneMember("Screen_01P1.m_iCurState", c.gate));
            scene.RefreshSceneWidgets();
            for (const auto& [widget, shown] : c.shown) {
                const bool particle = std::string_view(widget).rfind("Particle_", 0) == 0;
                EXPECT_EQ(Visible(widget), shown && (sparkles || !particle)) << widget;
            }
        }
    }
    // The zone takes the chronometer only while its search is neither open
    // nor done; the board only once the star-box is gone.
    EXPECT_EQ(Property("Target_SA", "IgnoreMouseClicks"), "0");
    EXPECT_EQ(Property("z3_board", "IgnoreMouseClicks"), "1");
    scene.m_ChronoChannels[0].iItemFoundCount = 4;
    scene.m_bStarTaken = true;
    scene.RefreshSceneWidgets();
    EXPECT_EQ(Property("Target_SA", "IgnoreMouseClicks"), "1");
    EXPECT_EQ(Property("z3_board", "IgnoreMouseClicks"), "0");
}

// --- Hints --------------------------------------------------------------------------------

TEST_F(Platform, TheHintChainStepByStepKeepsTheChargeOnlyOnTheWaysOut)
{
    using T = TScreen_01;
    struct Case {
        const char* name;
        std::function<void(T&)> setUp;
        bool chargeUsed;
        const char* pointed;  // null: no point
        const char* dragged;  // null: no drag
        const char* message;  // "": none
    };
    const auto echoes = [](T& scene, int found) {
        scene.m_ChronoChannels[0].iItemFoundCount = found;
        scene.m_ChronoChannels[0].iItemFoundFlags = (1 << (found + 1)) - 2;
    };
    const auto give = [this](const char* item) { m_app->m_Inventory.AddItem(item, item, 0, false, false); };
    const auto handedOver = [this](T& scene) {
        scene.m_bTrailer1Playing = scene.m_bTrailer1Played = true;
        m_app->m_bSSPresent = true;
    };
    const Case cases[] = {
        {"the newspaper", [](T&) {}, true, "Target_click", nullptr, ""},
        {"the chronometer onto the zone", handedOver, true, "GAMEMENU_L_SS_button", "Target_SA",
         "I feel time distortion here..."},
        {"the next echo",
         [&](T& scene) {
             handedOver(scene);
             echoes(scene, 1);
             scene.OpenChronoChannel(0);
             Step(50);
         },
         true, nullptr, "C_Target_item_2", ""},
        {"the key on the office",
         [&](T& scene) {
             handedOver(scene);
             echoes(scene, 4);
             give("inventory_key");
         },
         false, "Target_use_key", nullptr, ""},
        {"close-up 1's box",
         [&](T& scene) {
             handedOver(scene);
             echoes(scene, 4);
         },
         false, "Target_zoom_1", nullptr, ""},
        {"close-up 2's lever",
         [&](T& scene) {
             handedOver(scene);
             echoes(scene, 4);
             scene.m_bBoxCloseClicked = scene.m_bTinyKeyTaken = true;
         },
         false, "Target_zoom_2", nullptr, ""},
        {"close-up 1 open, its key taken, the oil held",
         [&](T& scene) {
             handedOver(scene);
             echoes(scene, 4);
             give("inventory_oil");
             scene.ShowZoom(1, true, false);
             scene.TakePickableObject("z1_tiny_key");
         },
         true, "z1_Target_catch", nullptr, ""},
        {"close-up 2 open, the lever",
         [&](T& scene) {
             handedOver(scene);
             echoes(scene, 4);
             scene.ShowZoom(2, true, false);
         },
         true, "z2_railroad_lever_ani", "z2_Target_railroad_lever", ""},
        {"close-up 3 open and empty: closed, the main view next",
         [&](T& scene) {
             handedOver(scene);
             echoes(scene, 4);
             scene.m_bBoxCloseClicked = scene.m_bTinyKeyTaken = true;
             scene.ShowZoom(3, true, false);
             scene.TakePickableObject("z3_star");
             scene.TakePickableObject("z3_board");
         },
         false, "Target_zoom_2", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(kIntroDeclined);
        m_app->m_HintWindow.HintBoxText.clear();
        c.setUp(Scene());
        THintManager& hints = m_app->m_HintManager;
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        EXPECT_EQ(Hint(), c.chargeUsed);
        if (c.pointed != nullptr) {
            EXPECT_TRUE(Covers(c.pointed, hints.m_HintTarget)) << c.pointed;
        }
        if (c.dragged != nullptr) {
            EXPECT_TRUE(Covers(c.dragged, hints.m_DragTarget)) << c.dragged;
        }
        EXPECT_EQ(Message(), c.message);
        EXPECT_TRUE(m_app->m_TutorialSteps[13].m_bDone);
    }
    // Close-up 3 was closed by the hint itself.
    EXPECT_FALSE(Scene().m_bZoom3);
}

// The hint pressed by its button, in the frame that reaches the window: the
// particles' glow stands on the newspaper it points at, and once it has
// faded nothing of the hint's file is left anywhere, the top-left corner
// included, where the effect that shares that file stands until it plays.
// Both name the file in their own letter case; it is one layout.
TEST_F(Platform, TheHintsGlowIsDrawnWhereItPointsAndLeavesNothingBehind)
{
    Enter();
    Play(kIntroDeclined);
    Play("wait 3 s\n");
    auto* driver = dynamic_cast<::Platform::MemoryDisplayDriver*>(m_app->m_pDisplayDriver.get());
    ASSERT_NE(driver, nullptr);
    // The presented pixel at a point of the widget tree.
    auto shown = [&](const std::vector<uint32_t>& window, int x, int y) {
        const Glim::Rect& dest = m_app->GetWidgetManager()->m_MouseDestRect;
        const ::Platform::Size size = driver->PresentedSize();
        x -= dest.mX;
        y -= dest.mY;
        if (x < 0 || y < 0 || x >= size.width || y >= size.height)
            return 0u;
        return window[static_cast<size_t>(y) * size.width + x] | 0xFF000000u;
    };
    auto present = [&] {
        const ShownFrame frame(*m_app);
        EXPECT_TRUE(frame.Drawn());
        return driver->PresentedPixels();
    };

    Click(THintManager::kButton);
    EXPECT_FALSE(m_app->m_HintManager.m_bHintAvailable);
    hxWidget* glow = Find("particle1_hint_round");
    ASSERT_NE(glow, nullptr);
    // The colour's alpha as its text gives it (a faded glow stays visible
    // in the colour 0).
    auto alpha = [](hxWidget* widget) {
        std::string colour;
        widget->GetProperty("Color", colour);
        return std::strtoul(colour.c_str(), nullptr, 16) >> 24;
    };
    auto opaque = [&] { return alpha(glow) == 0xFF; };
    auto shows = [&](hxWidget* widget) { return Visible(widget) && alpha(widget) != 0; };
    for (int i = 0; i < 300 && !(Visible(glow) && opaque()); ++i)
        Step(1);
    ASSERT_TRUE(Visible(glow));
    const float centre[2] = {glow->GetFloat("Left") + glow->GetFloat("Width") / 2,
                             glow->GetFloat("Top") + glow->GetFloat("Height") / 2};
    EXPECT_TRUE(Covers("Target_click", centre));
    const std::vector<uint32_t> glowing = present();
    const int left = static_cast<int>(glow->GetLeft());
    const int top = static_cast<int>(glow->GetTop());
    for (int v = 8; v < glow->GetHeight(); v += 16) {
        for (int u = 8; u < glow->GetWidth(); u += 16) {
            const uint32_t own = OwnPixel(glow, left + u, top + v);
            ASSERT_NE(own, 0u);
            EXPECT_PRED2(Near, shown(glowing, left + u, top + v), own) << u << ", " << v;
        }
    }

    AdvanceGameTime(4.0);
    for (const auto& [name, widget] : g_pLayoutManager->GetWidgets()) {
        if (name.find("EFFECT_") != std::string::npos || name.find("_hint_") != std::string::npos) {
            EXPECT_FALSE(shows(widget)) << name;
        }
    }
    EXPECT_EQ(m_trace.Text().find("was held by"), std::string::npos);
    // The effect's picture is nowhere in the corner.
    Glim::DDImage* effect = g_pImageCache->GetImage("Screen\\Particles\\hint\\EFFECT_hint.png");
    ASSERT_NE(effect, nullptr);
    const std::vector<uint32_t> after = present();
    int alike = 0;
    for (int y = 0; y < effect->mHeight; ++y)
        for (int x = 0; x < effect->mWidth; ++x)
            alike += Near(shown(after, x, y), effect->GetPixels()[static_cast<size_t>(y) * effect->mWidth + x] |
                                                  0xFF000000u)
                         ? 1
                         : 0;
    EXPECT_LT(alike, effect->mWidth * effect->mHeight / 20);
}

TEST_F(Platform, WithEverythingDoneTheHintHasNoFallback)
{
    Enter();
    Play(kIntroDeclined);
    TScreen_01& scene = Scene();
    scene.m_bTrailer1Playing = scene.m_bTrailer1Played = m_app->m_bSSPresent = true;
    scene.m_ChronoChannels[0].iItemFoundCount = 4;
    for (bool TScreen_01::*flag :
         {&TScreen_01::m_bBoxCloseClicked, &TScreen_01::m_bTinyKeyTaken, &TScreen_01::m_bOilUsed,
          &TScreen_01::m_bCatch2Clicked, &TScreen_01::m_bLeatherGloveUsed, &TScreen_01::m_bRailroadLeverUsed,
          &TScreen_01::m_bRailroadClicked, &TScreen_01::m_bPartRoseTaken, &TScreen_01::m_bStarTaken,
          &TScreen_01::m_bBoardTaken})
        scene.*flag = true;
    m_app->m_HintWindow.HintBoxText.clear();
    EXPECT_FALSE(Hint());
    EXPECT_EQ(Message(), "");
    std::vector<int> visited;
    EXPECT_FALSE(scene.HasSomethingToDo(visited, 3));
}

// --- The work query: the gate-lock puzzle and the street decide ---------------------------

// The screens behind scene 1, whose work the tests decide.
constexpr TSceneInfo WorkInfo(TGameState state)
{
    switch (state) {
    case kGateLock:
        return {.state = state, .sourceFile = "Screen_01P1.cpp", .kind = TSceneKind::Puzzle,
                .element = "Screen_01P1_State", .innerElement = "Screen_01P1", .parent = kPlatform};
    case kOffice:
        return {.state = state, .sourceFile = "Screen_01H1.cpp", .kind = TSceneKind::HiddenObject,
                .element = "Screen_01H1State", .innerElement = "Screen_01H1State", .parent = kPlatform};
    default:
        return {.state = state, .sourceFile = "Screen_02.cpp", .kind = TSceneKind::Main,
                .element = "Screen_02State", .innerElement = "Screen_02State"};
    }
}

template <TGameState State>
class TWorkScreen : public TScene {
public:
    static constexpr TSceneInfo kInfo = WorkInfo(State);
    TWorkScreen() : TScene(kInfo, {}) { BindMembers(this, kMembers); }
    bool HasOwnWork() override { return m_bWork; }
    bool m_bWork = true;
    // What the shell and scene 1 read of these screens.
    bool m_bOnceVisited = false;
    bool m_bMapTaken = false;
    static constexpr std::array<TMemberRow<TWorkScreen>, 2> kMembers{
        {TMemberRow<TWorkScreen>::Bool("m_bOnceVisited", &TWorkScreen::m_bOnceVisited),
         TMemberRow<TWorkScreen>::Bool("m_bMapTaken", &TWorkScreen::m_bMapTaken)}};
};

class PlatformWork : public Platform {
protected:
    void RegisterClasses() override
    {
        Platform::RegisterClasses();
        RegisterSceneClass(kGateLock, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kGateLock>()); });
        RegisterSceneClass(kOffice, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kOffice>()); });
        RegisterSceneClass(kStreet, [] { return std::unique_ptr<TGameScreen>(new TWorkScreen<kStreet>()); });
    }
    TWorkScreen<kGateLock>& Gate() { return *dynamic_cast<TWorkScreen<kGateLock>*>(m_app->GetSceneOfState(kGateLock)); }
    TWorkScreen<kStreet>& Street() { return *dynamic_cast<TWorkScreen<kStreet>*>(m_app->GetSceneOfState(kStreet)); }
};

TEST_F(PlatformWork, FlagOneAsksTheOfficeAndTheGateFlagTwoTheStreetBehindTheOpenGate)
{
    struct Case {
        int flags;
        int gate;  // the puzzle's stage
        bool gateWork;
        bool streetWork;
        bool work;
    } const cases[] = {
        {0, 0, true, true, false},  {1, 0, true, false, true},  {1, 0, false, true, false},
        {1, 3, false, true, false}, {2, 3, false, true, true},  {2, 2, false, true, false},
        {3, 3, false, true, true},  {3, 3, false, false, false}, {3, 0, true, false, true},
    };
    Enter();
    Play(kIntroDeclined);
    TScreen_01& scene = Scene();
    // Scene 1's own work all done, the office not open.
    scene.m_bTrailer1Playing = m_app->m_bSSPresent = true;
    scene.m_ChronoChannels[0].iItemFoundCount = 4;
    scene.m_bBoxCloseClicked = scene.m_bTinyKeyTaken = scene.m_bLeatherGloveUsed = true;
    scene.m_bRailroadLeverUsed = scene.m_bRailroadClicked = scene.m_bPartRoseTaken = true;
    scene.m_bStarTaken = scene.m_bBoardTaken = true;
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " gate " + std::to_string(c.gate));
        Gate().m_iCurState = c.gate;
        Gate().m_bWork = c.gateWork;
        Street().m_bWork = c.streetWork;
        std::vector<int> visited;
        EXPECT_EQ(scene.HasSomethingToDo(visited, c.flags), c.work);
        EXPECT_FALSE(scene.HasSomethingToDo(visited, c.flags));
    }
    // What the map reaches: the office once the key is used, the gate with
    // the chronometer, the street behind the open gate.
    scene.m_bKeyUsed = true;
    Gate().m_iCurState = 3;
    std::vector<int> reachable;
    scene.CollectReachableScenes(reachable);
    EXPECT_EQ(reachable, (std::vector<int>{101, 1012, 1011, 102}));
    // The hint's last step: the first way with work, the charge kept.
    dynamic_cast<TWorkScreen<kOffice>&>(*m_app->GetSceneOfState(kOffice)).m_bWork = false;
    Gate().m_bWork = false;
    Street().m_bWork = true;
    THintManager& hints = m_app->m_HintManager;
    EXPECT_FALSE(Hint());
    scene.RefreshSceneWidgets();
    EXPECT_TRUE(Covers("Target_screen_02", hints.m_HintTarget));
}

// --- Saving at story steps ------------------------------------------------------------------

TEST_F(Platform, SavedAtEachStoryStepTheSceneComesBackAsItWas)
{
    struct Case {
        const char* step;
        std::string script;
        std::vector<const char*> targets;
        std::vector<const char*> notTargets;
        int stage;
        bool chronometer;
    } const cases[] = {
        {"question answered", kIntroDeclined, {"Target_click", "Target_screen_02", "Target_p1"}, {"Target_SA"}, 0,
         false},
        {"chronometer handed over", kChronometerHandedOver, {"Target_SA", "Target_info"}, {"Target_click"}, 0, true},
        {"echo search open",
         "chrono on Target_SA\nwait anim screen\\screen_01\\chrono\\C_Start.xml\nclick C_Target_item_3\nwait 1 s\n",
         {"C_Target_chrono", "C_Target_info"}, {"C_Target_item_3"}, 1, true},
        {"bubble dissolved",
         "click C_Target_item_1\nclick C_Target_item_2\nclick C_Target_item_4\nwait Screen_01.m_iCurState == 2\n"
         "wait anim screen\\screen_01\\use_C.xml\n",
         {"Target_zoom_1", "Target_zoom_3"}, {"Target_SA"}, 2, true},
        {"close-up 2 open with its switch thrown",
         "click Target_zoom_2\nwait 1 s\ncarry z2_railroad_lever_ani to z2_Target_railroad_lever\n"
         "wait anim screen\\screen_01\\zoom_2\\z2_use_railroad.xml\nclick z2_Target_click_railroad\nwait 1 s\n",
         {"Target_zoom_2"}, {"z2_Target_click_railroad"}, 2, true},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Play(c.script);
        SaveAndReload();
        ASSERT_EQ(GameApp::GetState(), kPlatform);
        const TScreen_01& after = Scene();
        EXPECT_EQ(after.m_iCurState, c.stage);
        EXPECT_EQ(m_app->m_bSSPresent, c.chronometer);
        EXPECT_EQ(after.m_bIntro2Played, true);
        for (const char* target : c.targets)
            EXPECT_TRUE(after.IsTarget(target)) << target;
        for (const char* target : c.notTargets)
            EXPECT_FALSE(after.IsTarget(target)) << target;
    }
    // Close-up 2 came back open, the lever in its holder, its star
    // waiting; the game goes on.
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_FALSE(Visible("z2_railroad_lever_ani"));
    EXPECT_FALSE(Visible("z2_Target_railroad_lever"));
    EXPECT_TRUE(Visible("z2_star"));
    Play("click z2_star\nwait Screen_01.m_bZoom2 == 0\n");
    EXPECT_TRUE(Scene().m_bPartRoseTaken);
}

TEST_F(Platform, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Play(kIntroDeclined);
    Scene().m_bCatchClicked = true;
    Scene().m_b01P1TaskShown = true;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_01State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_01State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bIntro2Played=1 m_bBoxCloseClicked=0 "
              "m_bCatchClicked=1 m_bLanternHandleUsed=0 m_bLeatherGloveUsed=0 m_bRailroadLeverUsed=0 "
              "m_bRailroadClicked=0 m_bTinyKeyTaken=0 m_bPartRoseTaken=0 m_bBoardTaken=0 m_bTrailer1Playing=0 "
              "m_bTrailer1Played=0 m_bGateOpenPlayed=0 m_bStarTaken=0 m_bLeafAfterStartPlayed=0 "
              "m_bTutorialCollectiblesSet=0 m_bKeyUsed=0 m_bAfterStartPlayed=1 m_bUseCPlayed=0 m_bOilUsed=0 "
              "m_bCatch2Clicked=0 m_b01P1TaskShown=1");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children,
              "after_start start change1 selection_C use_C gate_open use_key morvane_frozen z1_ani_open_box "
              "z1_ani_click_catch ani_use_catch z1_ani_use_glove z1_use_oil z1_open_lantern z2_use_railroad "
              "z2_click_raiload z3_leaf_after_start HiddenObjectGame ");
    // The two flags nothing sets come back as saved.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_TRUE(Scene().m_bCatchClicked);
    EXPECT_FALSE(Scene().m_bLanternHandleUsed);
}

// --- Animations cut off by leaving ----------------------------------------------------------

TEST_F(Platform, AnAnimationCutOffByLeavingEndsItsStepOnTheWayBack)
{
    struct Case {
        const char* name;
        std::string script;  // ends with the animation started
        std::function<bool()> done;
    } const cases[] = {
        {"the key in the office door", "use inventory_key on Target_use_key\n",
         [this] { return Scene().IsTarget("Target_h1") && Visible("Target_h1"); }},
        {"the glove in the lantern",
         "click Target_zoom_1\nwait 1 s\nuse inventory_oil on z1_Target_catch\n"
         "wait anim screen\\screen_01\\zoom_1\\z1_use_oil.xml\nclick z1_Target_catch2\n"
         "wait anim screen\\screen_01\\zoom_1\\z1_open_lantern.xml\nclick z1_Target_lightbulb\n",
         // Close-up 1 reopens around the animation's end, then its tail
         // closes it: the flag is not left set for an empty close-up.
         [this] {
             return m_app->m_Inventory.HasItem("inventory_light_bulb") && !Scene().IsTarget("Target_zoom_1") &&
                    !Scene().m_bZoom1;
         }},
    };
    Enter();
    Play(std::string(kIntroDeclined) + kChronometerHandedOver + kEchoesFound +
         "click Target_zoom_1\nwait 1 s\nclick z1_box_close\nwait anim screen\\screen_01\\zoom_1\\z1_ani_open_box.xml\n"
         "click z1_tiny_key\nwait 2 s\nclose-zoom\nwait 1 s\n");
    m_app->m_Inventory.AddItem("Oilcan", "inventory_oil", 0, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play(c.script);
        EXPECT_FALSE(c.done());
        m_app->SetState(kStreet, false);
        m_app->SetState(kPlatform, false);
        Step(300);
        EXPECT_TRUE(c.done());
    }
    // The next visit opens no close-up.
    m_app->SetState(kStreet, false);
    m_app->SetState(kPlatform, false);
    Step(50);
    EXPECT_FALSE(Scene().m_bZoom1);
    EXPECT_FALSE(Visible("z1_back"));
}

} // namespace
} // namespace SceneTest
