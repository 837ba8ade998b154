// The mouse in the moments between two states, swept over every walkthrough
// segment (the story's and the late scenes'), as a player clicks through
// them: wherever a scene fades in, the mouse moved onto and pressed on
// every widget of the scene, its close-ups, the heads-up menu and the
// windows over them that would answer: nothing answers until the fade-in
// has ended (its end may start a cut-scene over all of it).

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "MouseProbes.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "scenes/Scene.h"

namespace SceneTest {
namespace TransitionSweepsCases {

// Everything a scene shows beneath the pages and boxes: the scene, its
// close-ups, the heads-up menu, the task and tutorial windows, an embedded
// trailer's layout.
constexpr int kUnderPages = 180;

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

    void Play()
    {
        if (GetParam() == "new-game")
            m_Options.player = "";
        EXPECT_TRUE(PlayIsolated(GetParam()));
        EXPECT_EQ(m_sFailure, "");
        RecordProperty("fadeIns", m_iFadeIns);
        RecordProperty("probes", m_iProbes);
        std::printf("%s: %d fade-ins (%d then covered by a cut-scene, a trailer or a box), %d presses and moves\n",
                    GetParam().c_str(), m_iFadeIns, m_iLeadingIntoCover, m_iProbes);
    }

    std::string m_sFailure;
    bool m_bFadeInProbed = false;
    int m_iFadeIns = 0;
    int m_iProbes = 0;
    int m_iLeadingIntoCover = 0;
};

TEST_P(Transitions, NothingAnswersTheMouseWhileASceneFadesIn)
{
    m_AfterFrame = [this] { ProbeAppearingScene(); };
    Play();
}

INSTANTIATE_TEST_SUITE_P(Sweep, Transitions, ::testing::ValuesIn(ListSegments(VELMORA_WALKTHROUGH)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return SegmentTestName(info.param);
                         });

} // namespace TransitionSweepsCases
} // namespace SceneTest
