// The video player and the image cache's video textures on the real
// controller: encoded clips in a temporary program folder, the engine
// started on a test application, time from the fake clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineTestSupport.h"
#include "engine/video/VideoTestSupport.h"
#include "engine/video/TVideoPlayer.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/images/hxImageCache.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/video/hxVideoController.h"
#include "graphics/surface/DDImage.h"
#include "platform/system/Clock.h"
#include "platform/window/KeyState.h"
#include "platform/window/WindowMessages.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace VideoPlayerCases {

using namespace EngineTest;
using VideoFixture::Options;

// The fake clock counts nanoseconds, so a millisecond is 1,000,000 of its units and
// AdvanceMs(1499) moves it by 1,499,000,000.
constexpr uint64_t kMillisecond = 1'000'000;

// A test widget that records what the player writes into its frame property.
class FrameWidget : public TestWidget {
public:
    using TestWidget::TestWidget;
    // Frame writes are kept in order and not passed on, so the base widget's own frame index stays
    // as it was; every other float property behaves as usual.
    void SetFloat(const char* name, float value, int flags) override
    {
        // Compares the text, not the pointer, and needs a non-null name because a std::string is
        // built from it.
        if (std::string(name) == "TileAnimFrameIndex")
            frames.push_back(value);
        else
            TestWidget::SetFloat(name, value, flags);
    }
    std::vector<float> frames;
};

std::unique_ptr<hxWidget> CreateFrameWidget(const hxWidgetCreateInfo* info)
{
    return std::make_unique<FrameWidget>(*info);
}

// Counts its calls and runs an optional action inside the call.
struct FinishProbe {
    // The call is counted before the action runs, so an action that re-enters the player and
    // triggers a second finish would show up as calls == 2.
    void OnFinish(hxWidgetEvent* event)
    {
        ++calls;
        // Holds the result of the latest call only. A null event counts as false: the player has
        // to pass a real event whose fields are all zero.
        sawZeroEvent = event != nullptr && event->sender == nullptr && event->x == 0 && event->y == 0 &&
                       event->button == 0 && event->clickCount == 0 && event->animation == nullptr;
        if (action)
            action();
    }
    // The functor is bound to this object's address, so the probe has to stay in place until the
    // call has been made.
    std::unique_ptr<ThxFunctorBase> Functor() { return hxMakeFunctor(this, &FinishProbe::OnFinish); }
    int calls = 0;
    bool sawZeroEvent = false;
    std::function<void()> action;
};

class VideoEngine : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The key state is the process's: no press of an earlier test counts.
        Platform::ResetKeyStates();
        // Registered after the base set-up, and before any test asks for the class by this name in
        // MakePlayerWidget().
        hxRegisterWidgetClass("VideoFrame", &CreateFrameWidget);
        // The default options give 40 frames of 64 x 48, the source of the width 64, the last
        // frame 39 and the end frame 40 expected below.
        Options clip;
        m_folder.Write("video/clip.ogg", VideoFixture::EncodeTheora(clip));
        m_folder.Write("video/clip2.ivf", VideoFixture::EncodeIvf(clip));
        // 300 frames at 30 per second last exactly 10 s, which PlayerStopsAtTheEnd steps up to in
        // two advances.
        Options long_;
        long_.width = 16;
        long_.height = 16;
        long_.frames = 300;
        long_.highQuality = false;
        m_folder.Write("video/long.ogg", VideoFixture::EncodeTheora(long_));
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    // A test may end with Esc still down, as IdlePlayerDoesNothing does, so the keys are reset
    // here too. The base tear-down runs while the file store is still open, the reverse of SetUp.
    void TearDown() override
    {
        Platform::ResetKeyStates();
        EngineFixture::TearDown();
        Glim::GroupFileStore::Shutdown();
    }

    hxImageCache& Cache() { return *g_pImageCache; }
    // Creates a top-level widget under the one name the player looks up. The layout manager owns
    // it, and a stopping player removes it, so each further Start() needs a new one.
    FrameWidget* MakePlayerWidget()
    {
        return dynamic_cast<FrameWidget*>(Layouts().CreateWidget("VideoFrame", TVideoPlayer::kWidgetName, nullptr, ""));
    }
    void AdvanceMs(uint64_t milliseconds) { m_clock->Advance(milliseconds * kMillisecond); }

    // Starting at 1,000 ms instead of 0 tells elapsed time from absolute time: a player using the
    // clock's raw value would write frame 30 at its first Update(), not 0.
    Platform::ScopedFakeClock m_clock{1000 * kMillisecond};
    Platform::ScopedTraceCapture m_quiet;
    TestSupport::TempFolder m_folder;
};

TEST_F(VideoEngine, CacheShowsTheAskedFrameInSteps)
{
    struct Case {
        const char* name;
        int width;
    };
    // No name equals its file's path as written: the separators differ, the first also differs in
    // case, and the third asks for .ogg where only clip2.ivf exists. The third still needs three
    // lookups, so it does not continue from where the second left its frames.
    for (const Case& c : {Case{"VIDEO\\Clip.ogg", 64}, Case{"video\\clip2.ivf", 64}, Case{"video\\clip2.ogg", 64}}) {
        SCOPED_TRACE(c.name);
        Glim::DDImage* image = Cache().GetImage(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mWidth, c.width);
        // Three lookups for frame 25 (ten frames each), the count of
        // incomplete requests telling the caller to ask again.
        int incomplete = Cache().GetIncompleteRequestCount();
        int lookups = 0;
        // The count is sampled anew in each pass and compared with itself, as it need not start at
        // zero. Passes one and two raise it, having reached about frames 10 and 20; the third
        // reaches 25, leaves it unchanged and ends the loop.
        do {
            incomplete = Cache().GetIncompleteRequestCount();
            Cache().GetImage(c.name, 25);
            ++lookups;
        } while (Cache().GetIncompleteRequestCount() != incomplete);
        EXPECT_EQ(lookups, 3);
        EXPECT_EQ(VideoTest::ShownFrame(*image), 25);
        // Past the end: the last frame stays.
        for (int i = 0; i < 3; ++i)
            Cache().GetImage(c.name, 100);
        // The end frame is one past the last: 40 for frames 0 to 39. From frame 25, ten frames a
        // lookup give 35 and then the end, so the third lookup above already runs with nothing
        // left to decode.
        EXPECT_EQ(Cache().GetVideo(c.name)->GetEndFrame(), 40);
        EXPECT_EQ(VideoTest::ShownFrame(*image), 39);
    }
}

// Without a Start() neither a held Esc nor Stop() may touch a widget that merely carries the
// player's name.
TEST_F(VideoEngine, IdlePlayerDoesNothing)
{
    TVideoPlayer player;
    FrameWidget* widget = MakePlayerWidget();
    Platform::SetKeyHeld(Platform::VK_ESCAPE, true);
    player.Update();
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(Layouts().FindWidget(TVideoPlayer::kWidgetName), widget);
    EXPECT_TRUE(widget->frames.empty());
}

// The frame is the whole part of elapsed seconds times 30. The clip has only 40 frames, yet 74 and
// 75 are written and nothing finishes: no draw has run into the end, so the player doesn't know it
// yet.
TEST_F(VideoEngine, PlayerSetsTheFrameTheClockCallsFor)
{
    ASSERT_NE(Cache().GetImage("video\\clip.ogg"), nullptr);
    FrameWidget* widget = MakePlayerWidget();
    TVideoPlayer player;
    FinishProbe probe;
    player.Start("video\\clip.ogg", nullptr, probe.Functor());
    ASSERT_TRUE(player.IsPlaying());
    player.Update();
    AdvanceMs(1000);
    player.Update();
    AdvanceMs(1499);
    player.Update();
    AdvanceMs(1);
    player.Update();
    // 30 frames per second: 2.5 s give frame 75 (2.499 s still 74).
    EXPECT_EQ(widget->frames, (std::vector<float>{0, 30, 74, 75}));
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(VideoEngine, PlayerStopsAtTheEnd)
{
    const char* name = "video\\long.ogg";
    ASSERT_NE(Cache().GetImage(name), nullptr);
    // The widget's draws find the end.
    for (int i = 0; i < 40 && Cache().GetVideo(name)->GetEndFrame() == -1; ++i)
        Cache().GetImage(name, 1000);
    ASSERT_EQ(Cache().GetVideo(name)->GetEndFrame(), 300);

    FrameWidget* widget = MakePlayerWidget();
    TVideoPlayer player;
    FinishProbe probe;
    player.Start(name, nullptr, probe.Functor());
    // Time runs from Start(), not from the first Update(): 9.99 s times 30 is 299.7, so frame 299.
    // Ten more milliseconds give 300, the end frame, which stops the player without being written.
    AdvanceMs(9990);
    player.Update();
    EXPECT_EQ(widget->frames, (std::vector<float>{299}));
    AdvanceMs(10);
    player.Update();
    EXPECT_EQ(widget->frames, (std::vector<float>{299}));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(Layouts().FindWidget(TVideoPlayer::kWidgetName), nullptr);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(probe.sawZeroEvent);
}

// Each cause gets a fresh widget, player and probe. The first Update() after it must notice the
// cause, and the second must not finish again.
TEST_F(VideoEngine, PlayerStopsOnceForEachReason)
{
    struct Case {
        const char* name;
        std::function<void()> cause;
    };
    const Case cases[] = {
        {"Esc held", [] { Platform::SetKeyHeld(Platform::VK_ESCAPE, true); }},
        {"Esc pressed and released between two frames",
         [] {
             // By the time Update() looks, the key is up again, so checking only whether it is
             // held would miss this press.
             Platform::SetKeyHeld(Platform::VK_ESCAPE, true);
             Platform::SetKeyHeld(Platform::VK_ESCAPE, false);
         }},
        {"widget unloaded",
         [this] {
             Layouts().DeleteWidget(TVideoPlayer::kWidgetName);
             Flush();
         }},
        {"video unloaded", [this] { Cache().Unload("video\\clip.ogg"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up in each round, since a round may unload the clip and the next one needs it
        // cached again.
        ASSERT_NE(Cache().GetImage("video\\clip.ogg"), nullptr);
        FrameWidget* widget = MakePlayerWidget();
        ASSERT_NE(widget, nullptr);
        TVideoPlayer player;
        FinishProbe probe;
        player.Start("video\\clip.ogg", nullptr, probe.Functor());
        player.Update();
        c.cause();
        player.Update();
        player.Update();
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(Layouts().FindWidget(TVideoPlayer::kWidgetName), nullptr);
        EXPECT_EQ(probe.calls, 1);
        // Releases Esc for the next round, and Flush() clears out the removed widget before its
        // name is used again.
        Platform::SetKeyHeld(Platform::VK_ESCAPE, false);
        Flush();
    }
}

// A press is remembered after the key is released, so Start() has to discard what came before it.
// The null functor also shows that a finish callback is optional.
TEST_F(VideoEngine, AnEscPressedBeforeTheVideoDoesNotSkipIt)
{
    ASSERT_NE(Cache().GetImage("video\\clip.ogg"), nullptr);
    ASSERT_NE(MakePlayerWidget(), nullptr);
    Platform::SetKeyHeld(Platform::VK_ESCAPE, true);
    Platform::SetKeyHeld(Platform::VK_ESCAPE, false);
    TVideoPlayer player;
    player.Start("video\\clip.ogg", nullptr, nullptr);
    player.Update();
    player.Update();
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    Flush();
}

TEST_F(VideoEngine, FinishMayStartAnotherVideoOrStopAgain)
{
    ASSERT_NE(Cache().GetImage("video\\clip.ogg"), nullptr);
    ASSERT_NE(Cache().GetImage("video\\clip2.ivf"), nullptr);
    MakePlayerWidget();
    TVideoPlayer player;
    FinishProbe second;
    // Runs while the second video is finishing. This nested Stop() must find the player already
    // idle, or second.calls would pass 1.
    second.action = [&player] { player.Stop(); };
    FinishProbe first;
    FrameWidget* next = nullptr;
    // Runs inside player.Stop(), so the player must have let go of the first video before calling
    // out; clearing its state afterwards would wipe out this new Start().
    first.action = [&] {
        next = MakePlayerWidget();
        player.Start("video\\clip2.ivf", nullptr, second.Functor());
    };
    player.Start("video\\clip.ogg", nullptr, first.Functor());
    player.Stop();
    EXPECT_EQ(first.calls, 1);
    ASSERT_TRUE(player.IsPlaying());
    ASSERT_NE(next, nullptr);
    AdvanceMs(1000);
    player.Update();
    // The IVF header's rate 30 reads as 15 frames per second.
    EXPECT_EQ(next->frames, (std::vector<float>{15}));
    Platform::SetKeyHeld(Platform::VK_ESCAPE, true);
    player.Update();
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(player.IsPlaying());
}

// A video started from a callback before anything drew it: the start brings
// it into the cache, so the first Update plays it instead of ending it.
TEST_F(VideoEngine, UncachedVideoStartedFromACallbackPlays)
{
    const char* name = "video\\clip.ogg";
    // The precondition of the test: a clip that an earlier lookup had cached would play whether or
    // not Start() loads it.
    ASSERT_FALSE(Cache().IsCached(name));
    TVideoPlayer player;
    FinishProbe finish;
    FrameWidget* widget = nullptr;
    FinishProbe starter;
    starter.action = [&] {
        widget = MakePlayerWidget();
        player.Start(name, nullptr, finish.Functor());
    };
    // Run() passes a null event here, which the probe accepts. The name is unregistered straight
    // afterwards because the functor points at the local starter.
    hxRegisterCallback::Register("StartClip", starter.Functor());
    hxRegisterCallback::Run("StartClip", nullptr);
    hxRegisterCallback::Unregister("StartClip");
    ASSERT_NE(widget, nullptr);
    player.Update();
    AdvanceMs(1000);
    player.Update();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(widget->frames, (std::vector<float>{0, 30}));
    EXPECT_EQ(finish.calls, 0);
    player.Stop();
    Flush();
}

// With no widget to play in, Start() calls the finish functor before it returns. The whole list of
// misses is compared, so a second miss, such as one for the video, would fail the test.
TEST_F(VideoEngine, StartWithoutTheWidgetFinishesAtOnce)
{
    TVideoPlayer player;
    FinishProbe probe;
    player.Start("video\\clip.ogg", nullptr, probe.Functor());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(Platform::RecordedMisses(), (std::vector<std::string>{"widget VideoPlayerWidget"}));
}

TEST_F(VideoEngine, StopsTheAnimationItStillOwns)
{
    ASSERT_NE(Cache().GetImage("video\\clip.ogg"), nullptr);
    hxAnimationContainer* fade = g_pAnimationManager->CreateAnimation("fade");
    // Two keys, 0 and 100, are enough to make the animation playable; the test creates no widget
    // called Nothing.
    fade->AddKey("Top", "Nothing", hxPropertyType_Float, hxController_Linear, 0, "0");
    fade->AddKey("Top", "Nothing", hxPropertyType_Float, hxController_Linear, 100, "1");
    TVideoPlayer player;

    MakePlayerWidget();
    fade->Play();
    player.Start("video\\clip.ogg", fade, nullptr);
    player.Stop();
    EXPECT_FALSE(fade->IsPlaying());

    // Unloaded while the video plays: the player leaves it alone.
    MakePlayerWidget();
    fade->Play();
    player.Start("video\\clip.ogg", fade, nullptr);
    // Unloading ends the life of the container, so neither the test nor the player may use fade
    // from here on. Stop() must not reach it through a stale pointer, and m_pAnimation has to be
    // null afterwards.
    g_pAnimationManager->UnloadByName("fade");
    player.Stop();
    EXPECT_EQ(player.m_pAnimation, nullptr);
}

} // namespace
