// Every close-up of every scene, wherever a walkthrough segment waits with
// one open and at rest (its frame still, nothing held, no echo search over
// it, no animation of its own running, the hint's marks gone, nothing in it
// moving any more): closed by its close button and opened again by its
// entry, it shows in the window what it showed before it closed. The loops
// stand still for both looks; the close button's hover look is the
// pointer's, not the close-up's.
//
// A close-up whose entry is gone (it closes for good) is left open; where
// the story moved on meanwhile (a roll that opened a drawer), the step was
// not done and nothing is compared.

#include <string>
#include <utility>
#include <vector>

#include "DrawnFrame.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "gameplay/HintManager.h"
#include "gameplay/ZoomScreenFrame.h"
#include "platform/system/GameClock.h"
#include "scenes/Scene.h"

namespace SceneTest {
namespace CloseUpReopenSweepCases {

class CloseUpReopened : public WalkFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        m_AfterStep = [this](const std::string& line) { return CloseAndReopen(line); };
    }

    // An animation that is not a loop runs on a widget of close-up k.
    static bool OwnAnimationRuns(int k)
    {
        const std::string prefix = "z" + std::to_string(k) + "_";
        for (const auto& [name, container] : g_pAnimationManager->GetRegistry()) {
            if (container == nullptr || !container->IsPlaying() || container->loop)
                continue;
            for (const auto& [track, keys] : container->tracks)
                if (track.rfind(prefix, 0) == 0)
                    return true;
        }
        return false;
    }
    // The hint's two paths have flown, glowed and faded.
    bool HintPathsEnded()
    {
        const THintManager& hints = m_app->m_HintManager;
        const double now = hxGameTime();
        return (hints.m_fHintStartTime == 0.0 || now > hints.m_fHintStartTime + hints.m_fHintFlightTime + 3.0) &&
               (hints.m_fDragStartTime == 0.0 || now > hints.m_fDragStartTime + hints.m_fDragFlightTime + 3.0);
    }
    bool AtRest(TScene& scene, int k)
    {
        TZoomScreenFrame* frame = scene.Frame(k);
        if (frame->IsAnimating() || frame->IsTailPlaying() || m_app->m_Cursor.GetAttachedItem() != nullptr ||
            m_app->m_Cursor.HasFlyingItems() || scene.m_iChronoChannel >= 0 || scene.IsFoundAnimationPending() ||
            OwnAnimationRuns(k))
            return false;
        for (size_t i = 0; scene.Trailer(i) != nullptr; ++i)
            if (scene.Trailer(i)->IsRunning())
                return false;
        const hxAnimationContainer* fade = g_pAnimationManager->Find(TScene::kFadeOut);
        return fade == nullptr || !fade->IsPlaying();
    }
    PresentedFrame Shown()
    {
        // Outside both frames, above the bar.
        MoveMouseTo(60, 40);
        // A remark over the frame goes, as the next press closes it.
        m_app->m_HintWindow.ShowText("", "");
        const LoopsHeldStill still;
        Step(2);
        return PresentedFrame(*m_app);
    }
    // The window once nothing in the box moves any more: what the step set
    // going (a roll, a flight, the hint's marks) has ended.
    PresentedFrame Settled(const FrameBox& box, const FrameBox& skip)
    {
        PresentedFrame last = Shown();
        for (int i = 0; i < 20; ++i) {
            Step(25);
            PresentedFrame next = Shown();
            if (PixelsChanged(last, next, box, skip) == 0)
                return next;
            last = std::move(next);
        }
        return last;
    }
    template <class Done>
    bool WaitFor(Done done)
    {
        for (int i = 0; i < 600 && !done(); ++i)
            Step(1);
        return done();
    }

    ::testing::AssertionResult CloseAndReopen(const std::string& line)
    {
        // Where the segment waits, its steps are done; a run of quick
        // clicks is not broken up.
        auto* scene = dynamic_cast<TScene*>(m_app->GetCurrentScreen());
        if (scene == nullptr || line.rfind("wait", 0) != 0)
            return ::testing::AssertionSuccess();
        int k = 1;
        while (k <= TScene::kMaxCloseUps && !scene->IsZoomOpen(k))
            ++k;
        const std::string entry = "Target_zoom_" + std::to_string(k);
        if (k > TScene::kMaxCloseUps || !scene->IsTarget(entry) || !AtRest(*scene, k))
            return ::testing::AssertionSuccess();
        TZoomScreenFrame* frame = scene->Frame(k);
        const FrameBox box{frame->m_iX, frame->m_iY, frame->m_iWidth, frame->m_iHeight};
        // The close button's look follows the pointer, not the close-up.
        const FrameBox button = BoxOf(Find(frame->m_sCloseButton.c_str()));
        const std::string where = scene->SceneName() + " close-up " + std::to_string(k) + " after \"" + line + "\"";
        WaitFor([&] { return HintPathsEnded(); });
        const PresentedFrame before = Settled(box, button);
        if (!scene->IsZoomOpen(k) || !AtRest(*scene, k))
            return ::testing::AssertionSuccess();
        const std::string facts = WorkFacts(*scene);
        int x = 0;
        int y = 0;
        if (::testing::AssertionResult button = CentreOf(frame->m_sCloseButton, x, y); !button)
            return ::testing::AssertionFailure() << where << ": " << button.message();
        ClickAt(x, y);
        if (!WaitFor([&] { return !scene->IsZoomOpen(k) && !frame->IsAnimating(); }))
            return ::testing::AssertionFailure() << where << ": it does not close";
        Step(5);
        if (::testing::AssertionResult reopen = CentreOf(entry, x, y); !reopen)
            return ::testing::AssertionFailure() << where << ": it cannot be opened again: " << reopen.message();
        ClickAt(x, y);
        if (!WaitFor([&] { return scene->IsZoomOpen(k) && AtRest(*scene, k); }))
            return ::testing::AssertionFailure() << where << ": it does not open again";
        const PresentedFrame afterFrame = Settled(box, button);
        // The step was not done: what it set going changed the story meanwhile.
        if (WorkFacts(*scene) != facts)
            return ::testing::AssertionSuccess();
        const int changed = PixelsChanged(before, afterFrame, box, button);
        ++m_iChecks;
        if (changed != 0)
            return ::testing::AssertionFailure() << where << ": opened again, " << changed << " pixels show otherwise";
        return ::testing::AssertionSuccess();
    }

    int m_iChecks = 0;
};

TEST_P(CloseUpReopened, ShowsWhatWasDoneInIt)
{
    if (GetParam() == "new-game")
        m_Options.player = "";
    EXPECT_TRUE(PlayIsolated(GetParam()));
    RecordProperty("reopened", m_iChecks);
}

INSTANTIATE_TEST_SUITE_P(Sweep, CloseUpReopened, ::testing::ValuesIn(ListSegments(VELMORA_WALKTHROUGH)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return SegmentTestName(info.param);
                         });

} // namespace CloseUpReopenSweepCases
} // namespace SceneTest
