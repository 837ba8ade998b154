// A cut-scene that covers the screen holds the mouse until it ends, as a
// dialog does: the cellar's fall, and the fade-in leading into it, let no
// click through to the way back, the step puzzle's entry or a step, and the
// pointer keeps its kind over them.
// What an ending says (a message, the task banner) shows on its own scene
// only: an arrival cut off by the way back says nothing over the next one.
// And the sweep: the whole story played from a new profile, and wherever a
// cut-scene covers the screen (a trailer, the platform's intro, the
// cellar's fall), the mouse moved onto and pressed on every widget beneath
// it that would answer: nothing answers.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "MouseProbes.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/widgets/WidgetManager.h"
#include "gameplay/Trailer.h"
#include "scenes/Screen_02.h"
#include "scenes/Screen_10.h"

namespace SceneTest {
namespace CutScenesHoldTheMouseCases {

constexpr TGameState kStreet = 12;
constexpr TGameState kCellar = 25;
constexpr TGameState kMill = 21;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kFall = "screen\\screen_10\\cut-scene_FALL_DOWN.xml";
constexpr const char* kTrapped =
    "Oh no! Am I trapped here in the cellar? Maybe I could find improvised steps to get out of here?";

// Of 25 points over a widget's box, how many show its picture: about all
// where it is drawn plainly, none where it is not drawn.
int Drawn(const PresentedFrame& frame, const char* widget)
{
    return PicturePoints(frame, g_pLayoutManager->FindWidget(widget));
}

class CellarFall : public ScreenWalk<TScreen_10, kCellar> {};

// The way back, the step puzzle's entry and a step, tried while the fall
// covers the screen: none answers, and the pointer keeps its kind; once
// the fall has faded the cellar shows with its steps, the trapped message
// over it, and the way back leads to the mill without it.
TEST_F(CellarFall, HoldsTheMouseUntilItHasFaded)
{
    NewGame();
    ASSERT_FALSE(HasFatalFailure());
    m_app->SetState(kCellar, false);
    // The cellar appearing before the fall is the fall's already.
    ASSERT_TRUE(Playing(TScene::kFadeIn));
    int backX = 0;
    int backY = 0;
    ASSERT_TRUE(CentreOf("Target_Back", backX, backY, false));
    m_pSounds->m_Calls.clear();
    ClickAt(backX, backY);
    Step(1);
    EXPECT_EQ(GameApp::GetState(), kCellar);
    EXPECT_FALSE(Playing(TScene::kFadeOut)) << "a click while the cellar appears left it";
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{});
    Play(kFadeIn);
    ASSERT_TRUE(Playing(kFall));
    const int kind = Kind();
    m_pSounds->m_Calls.clear();
    for (const char* widget : {"Target_Back", "Target_p1", "step1"}) {
        SCOPED_TRACE(widget);
        ASSERT_TRUE(Playing(kFall));
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf(widget, x, y, false));
        MoveMouseTo(x, y);
        Step(3);
        EXPECT_EQ(Kind(), kind);
        ClickAt(x, y);
        Step(30);
        EXPECT_EQ(GameApp::GetState(), kCellar);
        EXPECT_EQ(Scene().m_iStepFlags, 1);
        EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{});
    }
    Play(std::string("wait anim ") + kFall + "\nwait 1 s\n");
    EXPECT_EQ(Message(), kTrapped);
    {
        const PresentedFrame shown(*m_app);
        ASSERT_TRUE(shown.Drawn());
        EXPECT_GE(Drawn(shown, "step1"), 20);
        EXPECT_GE(Drawn(shown, "hint_top"), 20) << "the trapped message";
    }
    Click("Target_Back");
    for (int i = 0; i < 500 && (GameApp::GetState() != kMill || Playing(TScene::kFadeIn)); ++i)
        Step(1);
    const PresentedFrame mill(*m_app);
    ASSERT_TRUE(mill.Drawn());
    EXPECT_EQ(GameApp::GetState(), kMill);
    EXPECT_LT(Drawn(mill, "hint_top"), 5) << "the cellar's message over the mill";
}

class StreetArrival : public ScreenWalk<TScreen_02, kStreet> {};

// Skipped, the street's arrival fades out: its skip button, its continue
// and its picture take no press and no hover while it fades, and nothing
// sounds; once it has gone the street answers.
TEST_F(StreetArrival, ASkippedCutSceneTakesNoPressWhileItFades)
{
    constexpr const char* kFadeOut = "screen\\Trailer_02_1\\fadeout.xml";
    NewGame();
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_bTutorialStarted = false;
    m_app->m_TutorialWindow.SetEnabled(false);
    m_app->SetState(kStreet, false);
    StepUntilFadedIn();
    Step(10);
    const TTrailer& trailer = *Scene().Trailer(0);
    ASSERT_TRUE(trailer.IsRunning());
    Click("TrailerSkip");
    ASSERT_TRUE(Playing(kFadeOut));
    const int after = trailer.m_iCurrent;
    Glim::WidgetManager& manager = *m_app->GetWidgetManager();
    int tried = 0;
    for (const int frame : {1, 4, 5, 5}) {
        Step(frame);
        if (!Playing(kFadeOut))
            break;
        for (const char* own : {"TrailerSkip", "TrailerContinue", "T021_back"}) {
            hxWidget* widget = Find(own);
            ASSERT_NE(widget, nullptr) << own;
            if (!ShownWithAncestors(widget->GetGlimWidget()))
                continue;
            const FrameBox box = BoxOf(widget);
            m_pSounds->m_Calls.clear();
            MoveMouseTo(box.left + box.width / 2, box.top + box.height / 2);
            EXPECT_NE(manager.m_pOverWidget, widget->GetGlimWidget()) << own << " took the mouse " << frame << " frames in";
            ClickAt(box.left + box.width / 2, box.top + box.height / 2);
            EXPECT_TRUE(m_pSounds->Played().empty()) << "pressing " << own << " played " << m_pSounds->Played().front();
            EXPECT_EQ(trailer.m_iCurrent, after);
            ++tried;
        }
    }
    EXPECT_GE(tried, 4);
    for (int i = 0; i < 300 && trailer.IsRunning(); ++i)
        Step(1);
    EXPECT_FALSE(trailer.IsRunning());
    Step(5);
    int x = 0;
    int y = 0;
    EXPECT_TRUE(CentreOf("GAMEMENU_menu_button", x, y));
}

// An ending the way back cuts off: a first visit's arrival, left by the way
// back while it plays, to a neighbour visited before.
struct ArrivalRow {
    const char* name;
    // The story before, the scene entered, its way back's screen.
    const char* before;
    TGameState scene;
    TGameState back;
    // What the arrival's end says, in its scene ("": the new task's
    // banner).
    const char* words;
    // The neighbour's way back into the scene.
    const char* wayIn;
};

void PrintTo(const ArrivalRow& row, std::ostream* out)
{
    *out << row.name;
}

const ArrivalRow kArrivals[] = {
    {"Park", "street-first", 13, 12, "That's the same man near the time bubble in the shop. He must know something!",
     "travel 13"},
    {"FruitStreet", "park-first", 15, 13, "Teodor! What happened here?", "travel 15"},
    {"Mill", "park-mill", 21, 13, "", "click Target_screen_08\nwait state 21"},
};

class ArrivalCutOff : public WalkFixture, public ::testing::WithParamInterface<ArrivalRow> {};

// Nothing of the arrival's words shows over the neighbour: neither the
// remark in the hint window nor the new task's banner. Back in the scene
// (by the map, or the neighbour's way in), they show there.
TEST_P(ArrivalCutOff, SaysNothingOverTheNextSceneAndItsWordsWhenBack)
{
    const ArrivalRow& row = GetParam();
    m_Scripts["cut"] = "given segment " + std::string(row.before) + "\nenter " + std::to_string(row.scene) + "\n" +
                       kFadeIn + "click Target_Back\nwait state " + std::to_string(row.back) + "\n" + kFadeIn;
    ASSERT_TRUE(PlayIsolated("cut"));
    const PresentedFrame shown(*m_app);
    ASSERT_TRUE(shown.Drawn());
    if (*row.words != '\0' && m_app->m_HintWindow.bHintBoxVisible) {
        EXPECT_NE(m_app->m_HintWindow.HintBoxText, row.words);
    }
    EXPECT_LT(Drawn(shown, "hint_top"), 5) << "a remark over the next scene";
    EXPECT_FALSE(m_app->m_TaskWindow.IsOpen());
    if (Find("newtask_back") != nullptr) {
        EXPECT_LT(Drawn(shown, "newtask_back"), 5) << "the new task's banner over the next scene";
    }

    m_Scripts["back"] = "enter " + std::to_string(row.back) + "\n" + row.wayIn + "\n" + kFadeIn + "wait 1 s\n";
    ASSERT_TRUE(PlayIsolated("back"));
    const PresentedFrame home(*m_app);
    ASSERT_TRUE(home.Drawn());
    if (*row.words != '\0') {
        EXPECT_EQ(m_app->m_HintWindow.HintBoxText, row.words);
        EXPECT_GE(Drawn(home, "hint_top"), 20) << "the remark in its scene";
    } else {
        EXPECT_TRUE(m_app->m_TaskWindow.IsOpen());
        EXPECT_GE(Drawn(home, "newtask_back"), 20) << "the new task's banner in its scene";
    }
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ArrivalCutOff, ::testing::ValuesIn(kArrivals),
                         [](const ::testing::TestParamInfo<ArrivalRow>& info) { return std::string(info.param.name); });

// The cut-scenes a scene shows over itself with widgets of its own layout,
// as the story meets them, and their own widgets that take the mouse.
struct SceneCutScene {
    TGameState state;
    const char* animation;
    std::vector<std::string> own;
};

const SceneCutScene kSceneCutScenes[] = {
    {9, "screen\\screen_01\\start.xml", {"intro_video2", "INTRO2_skip"}},
    {kCellar, kFall, {}},
};

// Where a cut-scene lies in the drawing order when its layout names none:
// where an embedded trailer's does.
constexpr int kCutSceneOrder = 180;

class CutScenesSweep : public WalkFixture {
protected:
    struct Covering {
        std::string name;
        // Its own widgets, and the place it lies at in the drawing order.
        std::set<const Glim::Widget*> own;
        int order = kCutSceneOrder;
    };

    void SetUp() override
    {
        WalkFixture::SetUp();
        m_AfterStep = [this](const std::string&) { return ProbeRunningCutScene(); };
    }

    // Drawn before the cut-scene's place and none of its own.
    bool Beneath(Glim::Widget* widget, const Covering& cut)
    {
        if (widget == nullptr || cut.own.count(widget) != 0 || widget->GetName() == "Screen")
            return false;
        const Glim::Widget* top = TopLevel(widget);
        return top != nullptr && cut.own.count(top) == 0 && top->m_iZOrder <= cut.order;
    }
    // The cut-scene covering the screen now: a trailer of the scene, or a
    // cut-scene of its own layout; none when nothing covers it.
    bool RunningCutScene(Covering& cut)
    {
        auto* scene = dynamic_cast<TScene*>(m_app->GetCurrentScreen());
        if (scene == nullptr)
            return false;
        for (size_t i = 0; scene->Trailer(i) != nullptr; ++i) {
            const TTrailer* trailer = scene->Trailer(i);
            const hxLayoutSet* set =
                trailer->IsRunning() ? g_pLayoutManager->GetLayoutSet((trailer->m_sFolder + "\\layout.xml").c_str())
                                     : nullptr;
            if (set == nullptr)
                continue;
            cut.name = trailer->m_sFolder;
            cut.order = 0;
            for (hxWidget* widget : *set) {
                cut.own.insert(widget->GetGlimWidget());
                cut.order = std::max(cut.order, TopLevel(widget->GetGlimWidget())->m_iZOrder);
            }
            return true;
        }
        for (const SceneCutScene& row : kSceneCutScenes) {
            if (row.state != GameApp::GetState() || !Playing(row.animation))
                continue;
            cut.name = row.animation;
            for (const std::string& name : row.own)
                if (hxWidget* widget = Find(name.c_str()))
                    cut.own.insert(widget->GetGlimWidget());
            return true;
        }
        return false;
    }
    ::testing::AssertionResult ProbeRunningCutScene()
    {
        Covering cut;
        if (!RunningCutScene(cut) || !m_Probed.insert(cut.name).second)
            return ::testing::AssertionSuccess();
        if (::testing::AssertionResult held =
                NothingAnswersBeneath([&](Glim::Widget* widget) { return Beneath(widget, cut); }, m_iProbes);
            !held)
            return ::testing::AssertionFailure() << "under " << cut.name << ", " << held.message();
        return ::testing::AssertionSuccess();
    }

    std::set<std::string> m_Probed;
    int m_iProbes = 0;
};

TEST_F(CutScenesSweep, NothingBeneathACutSceneAnswersTheMouse)
{
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/story.list", std::ios::binary);
    const std::vector<std::string> names = ParseStoryList(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(names.empty());
    m_Options.player = "";
    EXPECT_TRUE(PlayChain(names));
    // Every scene that shows a cut-scene in the story showed it.
    for (const char* cut : {"screen\\screen_01\\start.xml", "screen\\Trailer_01_1", "screen\\Trailer_02_1",
                            "screen\\screen_10\\cut-scene_FALL_DOWN.xml", "screen\\Trailer_130_1"})
        EXPECT_EQ(m_Probed.count(cut), 1u) << cut;
    RecordProperty("cutScenes", static_cast<int>(m_Probed.size()));
    RecordProperty("probes", m_iProbes);
    std::string seen;
    for (const std::string& name : m_Probed)
        seen += name + " ";
    std::printf("cut-scenes probed: %s\n", seen.c_str());
}

} // namespace CutScenesHoldTheMouseCases
} // namespace SceneTest
