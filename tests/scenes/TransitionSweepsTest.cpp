// The mouse in the moments between two states, swept over every walkthrough
// segment (the story's and the late scenes'), as a player clicks through
// them:
// - a scene appearing: wherever a scene fades in, the mouse moved onto and
//   pressed on every widget of the scene, its close-ups, the heads-up menu
//   and the windows over them that would answer: nothing answers until the
//   fade-in has ended (its end may start a cut-scene over all of it);
// - a close-up opening: wherever a close-up flies open, a second press at
//   the point of the first, at every frame of the opening: nothing answers,
//   neither the close-up's contents passing under the pointer nor what lies
//   beneath, and the close-up ends open. The close-ups no segment opens are
//   opened by their entries on their scene's first arrival, and closed;
// - a close-up closing: wherever a close-up flies shut, the mouse moved
//   onto and pressed on every widget of the close-up, of the scene beneath
//   it and of the heads-up menu that would answer: nothing answers until it
//   has closed;
// - a scene fading out after a way out: a second press on the way out
//   sounds the change and starts no second fade-out, and nothing else the
//   screen shows answers, neither the scene with its close-ups nor the
//   heads-up menu and the windows, pages and boxes over it. The ways out no
//   segment takes are taken on their scene's first arrival.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "MouseProbes.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/widgets/WidgetManager.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Scene.h"

namespace SceneTest {
namespace TransitionSweepsCases {

// Everything a scene shows beneath the pages and boxes: the scene, its
// close-ups, the heads-up menu, the task and tutorial windows, an embedded
// trailer's layout.
constexpr int kUnderPages = 180;
// Everything a scene shows with its pages and boxes, beneath only the
// pointer and what rides with it.
constexpr int kUnderThePointer = 235;

// Walks beside the segments, each on a scene's first arrival.
struct ExtraWalk {
    const char* name;
    const char* script;
};

// The close-ups no segment opens: each opened by its entry and closed. (The
// park's fourth and the workshop's third have no entry a player can click.)
const ExtraWalk kUnopened[] = {
    {"crows-close-up-2", "enter 30\nclick Target_zoom_2\nwait 1 s\nclose-zoom\nwait 1 s\n"},
    {"solar-room-close-up-2", "enter 34\nclick Target_zoom_2\nwait 1 s\nclose-zoom\nwait 1 s\n"},
    {"kitchen-close-up-1", "enter 38\nclick Target_zoom_1\nwait 1 s\nclose-zoom\nwait 1 s\n"},
    {"kitchen-close-up-3", "enter 38\nclick Target_zoom_3\nwait 1 s\nclose-zoom\nwait 1 s\n"},
};

// The ways out no segment takes, one after the other where one leads to the
// next.
const ExtraWalk kUntaken[] = {
    {"gate-lock-way-back", "enter 10\nclick Target_Back\nwait state 9\n"},
    {"lost-and-found-way-back", "enter 11\nclick Target_Back\nwait state 9\n"},
    {"suitcase-and-park-ways-back", "enter 14\nclick Target_Back\nwait state 13\nclick Target_Back\nwait state 12\n"},
    {"fruit-street-way-back", "enter 15\nclick Target_Back\nwait state 13\n"},
    {"house-way-back", "enter 17\nclick Target_Back\nwait state 12\n"},
    {"map-puzzle-and-mill-ways-back", "enter 22\nclick Target_Back\nwait state 21\nclick Target_Back\nwait state 13\n"},
    {"stair-puzzle-way-back", "enter 26\nclick Target_Back\nwait state 25\n"},
    {"bomb-room-way-back", "enter 28\nskip-trailer\nwait Screen_12.m_iCurState == 1\nclick Target_Back\nwait state 27\n"},
    {"drawbridge-way-back", "enter 29\nclick Target_Back\nwait state 30\n"},
    {"differences-garden-and-captive-room-ways-back",
     "enter 33\nclick Target_Back\nwait state 32\nclick Target_Back\nwait state 31\nclick Target_Back\nwait state 15\n"},
    {"solar-room-puzzles",
     "enter 34\nclick Target_p1\nwait state 36\nclick Target_Back\nwait state 34\nclick Target_p2\nwait state 37\n"},
};

std::vector<std::string> SweptWalks()
{
    std::vector<std::string> names = ListSegments(VELMORA_WALKTHROUGH);
    for (const auto& walks : {std::span<const ExtraWalk>(kUnopened), std::span<const ExtraWalk>(kUntaken)})
        for (const ExtraWalk& walk : walks)
            names.emplace_back(walk.name);
    return names;
}

class Transitions : public WalkFixture, public ::testing::WithParamInterface<std::string> {
protected:
    TScene* Scene() { return dynamic_cast<TScene*>(m_app->GetCurrentScreen()); }

    // The first failure stops the probing; the test reports it.
    void Note(const ::testing::AssertionResult& result, const std::string& where)
    {
        if (!result && m_sFailure.empty())
            m_sFailure = where + ": " + result.message();
    }

    // Every fade-in of a scene, once, at its first frame seen.
    void ProbeAppearingScene()
    {
        TScene* scene = Scene();
        const bool fading = scene != nullptr && Playing(TScene::kFadeIn);
        if (!fading) {
            if (m_bFadeInProbed && g_pLayoutManager != nullptr && !g_pLayoutManager->GetTopPage().empty())
                ++m_iLeadingIntoCover;
            m_bFadeInProbed = false;
            return;
        }
        if (m_bFadeInProbed || !m_sFailure.empty())
            return;
        m_bFadeInProbed = true;
        ++m_iFadeIns;
        const auto beneath = [this](Glim::Widget* widget) {
            if (widget == nullptr || widget->GetName() == "Screen")
                return false;
            const Glim::Widget* top = TopLevel(widget);
            return top != nullptr && top->m_iZOrder <= kUnderPages;
        };
        Note(NothingAnswersBeneath(beneath, m_iProbes), scene->SceneName() + " fading in");
    }

    // Every animated opening of a close-up, once, from its first frame seen.
    void ProbeOpeningCloseUp()
    {
        TScene* scene = Scene();
        if (scene == nullptr || !m_sFailure.empty())
            return;
        for (TZoomScreenFrame* frame : {m_app->m_pZoomFrame.get(), m_app->m_pMiniZoomFrame.get()}) {
            const bool opening = frame->IsAnimating() && frame->IsAppearing();
            if (!opening) {
                m_Opening.erase(frame);
                continue;
            }
            if (!m_Opening.insert(frame).second)
                continue;
            ++m_iOpenings;
            for (int k = 1; k <= TScene::kMaxCloseUps; ++k)
                if (scene->IsZoomOpen(k))
                    m_Opened.insert(scene->SceneName() + " " + std::to_string(k));
            Note(PressWhileOpening(*scene, *frame), scene->SceneName() + " opening " + frame->GetContentLayout());
        }
    }

    // Every animated closing of a close-up, once, at its first frame seen:
    // the close-up and what lies beneath it, up to the frame's frontmost
    // widget and at least the heads-up menu and the windows beneath the
    // pages (the hint, the fast menu's button).
    void ProbeClosingCloseUp()
    {
        TScene* scene = Scene();
        if (scene == nullptr || !m_sFailure.empty())
            return;
        for (TZoomScreenFrame* frame : {m_app->m_pZoomFrame.get(), m_app->m_pMiniZoomFrame.get()}) {
            const bool closing = frame->IsAnimating() && !frame->IsAppearing();
            if (!closing) {
                m_Closing.erase(frame);
                continue;
            }
            if (!m_Closing.insert(frame).second)
                continue;
            ++m_iClosings;
            const std::string content = frame->GetContentLayout();
            m_Closed.insert(content);
            int front = kUnderPages;
            for (const std::string& layout : {content, frame->GetFrameLayout()})
                if (const hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout.c_str()))
                    for (hxWidget* widget : *set)
                        if (const Glim::Widget* top = TopLevel(widget->GetGlimWidget()))
                            front = std::max(front, top->m_iZOrder);
            const auto beneath = [this, front](Glim::Widget* widget) {
                if (widget == nullptr || widget->GetName() == "Screen")
                    return false;
                const Glim::Widget* top = TopLevel(widget);
                return top != nullptr && top->m_iZOrder <= front;
            };
            Note(NothingAnswersBeneath(beneath, m_iProbes), scene->SceneName() + " closing " + content);
        }
    }

    // Every fade-out of a scene, once, at its first frame seen. `pressed`:
    // what the press since the last frame took. A page opened over a
    // fade-out after it began (the fast menu a lost focus opens) takes the
    // mouse itself.
    void ProbeLeavingScene(const std::string& pressed)
    {
        TScene* scene = Scene();
        const bool fading = scene != nullptr && Playing(TScene::kFadeOut);
        if (!fading) {
            m_bFadeOutProbed = false;
            return;
        }
        if (m_bFadeOutProbed || !m_sFailure.empty())
            return;
        m_bFadeOutProbed = true;
        const std::string top = g_pLayoutManager->GetTopPage();
        if (!top.empty() && top != TScene::kFadeOut)
            return;
        ++m_iFadeOuts;
        // A way out pressed just now started it (not a timed return, nor
        // the map's travel).
        const std::string wayOut = scene->IsTarget(pressed) ? pressed : std::string();
        const std::string where = scene->SceneName() + " fading out" + (wayOut.empty() ? "" : " after " + wayOut);
        if (!wayOut.empty()) {
            m_WaysOut.insert(scene->SceneName() + " " + wayOut);
            Note(PressTheWayOutAgain(*scene), where);
        }
        if (!m_sFailure.empty())
            return;
        // The way out answers where it lies, over the heads-up menu too: its
        // own press is the one above.
        hxWidget* found = wayOut.empty() ? nullptr : Find(wayOut.c_str());
        const Glim::Widget* way = found != nullptr ? found->GetGlimWidget() : nullptr;
        const auto onWayOut = [way](int x, int y) {
            if (way == nullptr)
                return false;
            const Glim::Point origin = way->GetAbsolutePosition();
            return x >= origin.mX && x < origin.mX + way->m_iWidth && y >= origin.mY && y < origin.mY + way->m_iHeight;
        };
        const auto beneath = [this, &onWayOut](Glim::Widget* widget) {
            if (widget == nullptr || widget->GetName() == "Screen")
                return false;
            const Glim::Point origin = widget->GetAbsolutePosition();
            if (onWayOut(origin.mX + widget->m_iWidth / 2, origin.mY + widget->m_iHeight / 2))
                return false;
            const Glim::Widget* top = TopLevel(widget);
            return top != nullptr && top->m_iZOrder <= kUnderThePointer;
        };
        // Off the way out first, which gives the pointer back its arrow.
        for (const MouseProbe& probe : AnsweringWidgets(beneath)) {
            MoveMouseTo(probe.x, probe.y);
            break;
        }
        Note(NothingAnswersBeneath(beneath, m_iProbes), where);
    }

    static std::string OpenCloseUps(TScene& scene)
    {
        std::string open;
        for (int k = 1; k <= TScene::kMaxCloseUps; ++k)
            open += scene.IsZoomOpen(k) ? '1' : '0';
        return open;
    }

    // The second press of a double click on the way out, game time standing
    // still: it sounds the change and nothing else answers.
    ::testing::AssertionResult PressTheWayOutAgain(TScene& scene)
    {
        Glim::WidgetManager& manager = *m_app->GetWidgetManager();
        const int x = manager.m_iLastMouseX;
        const int y = manager.m_iLastMouseY;
        Pause(true);
        const TGameState state = GameApp::GetState();
        const std::optional<double> fadeOut = FadeOutStart();
        const std::string facts = WorkFacts(scene);
        const std::string open = OpenCloseUps(scene);
        const std::set<std::string> layouts = LoadedLayouts();
        m_pSounds->m_Calls.clear();
        ClickAt(x, y);
        ++m_iProbes;
        Step(3);
        Pause(false);
        const std::vector<std::string> played = m_pSounds->Played();
        const std::string at = "the second press at " + std::to_string(x) + "," + std::to_string(y);
        if (GameApp::GetState() != state || FadeOutStart() != fadeOut)
            return ::testing::AssertionFailure() << at << " started another change";
        if (WorkFacts(scene) != facts)
            return ::testing::AssertionFailure() << at << " changed the scene's facts";
        if (OpenCloseUps(scene) != open)
            return ::testing::AssertionFailure() << at << " made the open close-ups " << OpenCloseUps(scene);
        if (LoadedLayouts() != layouts)
            return ::testing::AssertionFailure() << at << " loaded or unloaded a layout";
        if (m_app->m_Cursor.GetAttachedItem() != nullptr)
            return ::testing::AssertionFailure() << at << " put " << m_app->m_Cursor.GetAttachedItem()->GetName()
                                                 << " on the pointer";
        if (std::find(played.begin(), played.end(), "SE_CLICK_CHANGESCREEN") == played.end())
            return ::testing::AssertionFailure() << at << " did not sound the change";
        for (const std::string& sound : played)
            if (sound != "SE_CLICK_CHANGESCREEN" && sound != "SE_CLICK_TARGET")
                return ::testing::AssertionFailure() << at << " played " << sound;
        return ::testing::AssertionSuccess();
    }

    // The second press of a double click, where the first one was, at every
    // frame until the close-up has opened.
    ::testing::AssertionResult PressWhileOpening(TScene& scene, TZoomScreenFrame& frame)
    {
        Glim::WidgetManager& manager = *m_app->GetWidgetManager();
        const int x = manager.m_iLastMouseX;
        const int y = manager.m_iLastMouseY;
        std::set<const Glim::Widget*> closeUp;
        for (const std::string& layout : {frame.GetContentLayout(), frame.GetFrameLayout(),
                                          std::string(scene.Info().layout)}) {
            if (const hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout.c_str()))
                for (hxWidget* widget : *set)
                    closeUp.insert(widget->GetGlimWidget());
        }
        auto openCloseUps = [&scene] {
            std::string open;
            for (int k = 1; k <= TScene::kMaxCloseUps; ++k)
                open += scene.IsZoomOpen(k) ? '1' : '0';
            return open;
        };
        // The scene's random sounds come whatever the mouse does.
        std::set<std::string> random;
        for (const t_random_event& event : scene.m_RandomEvents.GetEvents())
            random.insert(event.names.begin(), event.names.end());
        auto pressSound = [&] {
            for (const std::string& name : m_pSounds->Played())
                if (random.count(name) == 0)
                    return name;
            return std::string();
        };
        const TGameState state = GameApp::GetState();
        const std::string facts = WorkFacts(scene);
        const std::string open = openCloseUps();
        const std::set<std::string> layouts = LoadedLayouts();
        const std::string content = frame.GetContentLayout();
        // The entry the first press hovered may keep the mouse; what the
        // presses bring under it may not.
        const Glim::Widget* first = manager.m_pOverWidget;
        m_pSounds->m_Calls.clear();
        int frames = 0;
        while (frame.IsAnimating() && frame.IsAppearing() && frames < 200) {
            ClickAt(x, y);
            ++m_iProbes;
            Step(1);
            ++frames;
            // Open, the close-up takes the mouse again.
            const bool stillOpening = frame.IsAnimating() && frame.IsAppearing();
            Glim::Widget* over = manager.m_pOverWidget;
            if (stillOpening && over != nullptr && over != first && closeUp.count(over) != 0)
                return ::testing::AssertionFailure()
                       << "at frame " << frames << " the mouse entered " << over->GetName() << " at " << x << ","
                       << y;
            if (!pressSound().empty())
                return ::testing::AssertionFailure() << "the press at frame " << frames << " at " << x << "," << y
                                                     << " played " << pressSound();
        }
        Step(5);
        if (GameApp::GetState() != state || Playing(TScene::kFadeOut))
            return ::testing::AssertionFailure() << "the presses at " << x << "," << y << " left the scene";
        if (WorkFacts(scene) != facts)
            return ::testing::AssertionFailure() << "the presses at " << x << "," << y << " changed the scene's facts";
        if (openCloseUps() != open || frame.IsAnimating() || frame.GetContentLayout() != content)
            return ::testing::AssertionFailure() << "the close-up did not end open (" << openCloseUps() << ")";
        if (LoadedLayouts() != layouts)
            return ::testing::AssertionFailure() << "the presses at " << x << "," << y << " loaded or unloaded a layout";
        if (!pressSound().empty())
            return ::testing::AssertionFailure() << "the presses at " << x << "," << y << " played " << pressSound();
        if (m_app->m_Cursor.GetAttachedItem() != nullptr)
            return ::testing::AssertionFailure() << "the presses put "
                                                 << m_app->m_Cursor.GetAttachedItem()->GetName() << " on the pointer";
        return ::testing::AssertionSuccess();
    }

    void Play()
    {
        if (GetParam() == "new-game")
            m_Options.player = "";
        for (const auto& walks : {std::span<const ExtraWalk>(kUnopened), std::span<const ExtraWalk>(kUntaken)})
            for (const ExtraWalk& walk : walks)
                if (GetParam() == walk.name)
                    m_Scripts[walk.name] = walk.script;
        EXPECT_TRUE(PlayIsolated(GetParam()));
        EXPECT_EQ(m_sFailure, "");
        RecordProperty("fadeIns", m_iFadeIns);
        RecordProperty("openings", m_iOpenings);
        RecordProperty("closings", m_iClosings);
        RecordProperty("fadeOuts", m_iFadeOuts);
        RecordProperty("probes", m_iProbes);
        auto listed = [](const std::set<std::string>& names) {
            std::string list;
            for (const std::string& name : names)
                list += " (" + name + ")";
            return list;
        };
        std::printf("%s: %d fade-ins (%d then covered by a cut-scene, a trailer or a box), %d close-up openings%s, "
                    "%d closings%s, %d fade-outs, ways out pressed%s, %d presses and moves\n",
                    GetParam().c_str(), m_iFadeIns, m_iLeadingIntoCover, m_iOpenings, listed(m_Opened).c_str(),
                    m_iClosings, listed(m_Closed).c_str(), m_iFadeOuts, listed(m_WaysOut).c_str(), m_iProbes);
    }

    std::string m_sFailure;
    bool m_bFadeInProbed = false;
    std::set<const TZoomScreenFrame*> m_Opening;
    std::set<const TZoomScreenFrame*> m_Closing;
    bool m_bFadeOutProbed = false;
    // "<scene> <k>" of every close-up opened; the layout of every one closed;
    // "<scene> <widget>" of every way out pressed.
    std::set<std::string> m_Opened;
    std::set<std::string> m_Closed;
    std::set<std::string> m_WaysOut;
    int m_iFadeIns = 0;
    int m_iOpenings = 0;
    int m_iClosings = 0;
    int m_iFadeOuts = 0;
    int m_iProbes = 0;
    int m_iLeadingIntoCover = 0;
};

// One walk for all four: the arrivals, closings and fade-outs are tried at
// their first frame, the openings from the frame after the press that
// started them.
TEST_P(Transitions, NothingAnswersTheMouseWhileASceneFadesInOrOutOrACloseUpOpensOrCloses)
{
    m_AfterFrame = [this] {
        const std::string pressed = std::exchange(m_sLastPressed, std::string());
        ProbeAppearingScene();
        ProbeOpeningCloseUp();
        ProbeClosingCloseUp();
        ProbeLeavingScene(pressed);
        m_sLastPressed.clear();
    };
    Play();
}

INSTANTIATE_TEST_SUITE_P(Sweep, Transitions, ::testing::ValuesIn(SweptWalks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return SegmentTestName(info.param);
                         });

} // namespace TransitionSweepsCases
} // namespace SceneTest
