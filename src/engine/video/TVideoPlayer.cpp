#include "engine/video/TVideoPlayer.h"

#include <cmath>
#include <limits>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/video/hxVideoController.h"
#include "engine/widgets/hxWidget.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "platform/window/KeyState.h"
#include "platform/system/Trace.h"
#include "platform/window/WindowMessages.h"

namespace {

hxWidget* FindPlayerWidget()
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(TVideoPlayer::kWidgetName) : nullptr;
}

// The frame for `elapsed` counts, truncated toward zero; saturates instead
// of overflowing after absurdly long playback.
int FrameAt(double framesPerSecond, int64_t elapsed, int64_t frequency)
{
    const double frame = framesPerSecond * static_cast<double>(elapsed) / static_cast<double>(frequency);
    if (!(frame > -1.0))
        return 0;
    if (frame >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(frame);
}

// The game's clock in nanoseconds: the machine's time, but stepped with the
// updates in a recorded or replayed run, where a video must end at the
// update it ended at when recorded.
int64_t ClockNanoseconds()
{
    return static_cast<int64_t>(std::llround(hxClockTime() * 1e9));
}

} // namespace

TVideoPlayer::TVideoPlayer()
{
    m_liFrequency = 1000000000;
}

TVideoPlayer::~TVideoPlayer() = default;

void TVideoPlayer::Start(const std::string& name, hxAnimationContainer* animation,
                         std::unique_ptr<ThxFunctorBase> onFinish)
{
    if (m_bPlaying) {
        m_pFinishFunctor.reset();
        StopAnimation();
    }
    m_sName = name;
    m_pAnimation = animation;
    m_pFinishFunctor = std::move(onFinish);
    m_liStart = ClockNanoseconds();
    // A press from before this video (a dialog closed with Esc minutes ago)
    // must not skip it; a key still held does.
    (void)Platform::PollKeyPress(Platform::VK_ESCAPE);
    m_bPlaying = true;
    if (FindPlayerWidget() == nullptr) {
        Platform::RecordMiss("widget", kWidgetName);
        Stop();
        return;
    }
    // Loaded now: the first Update comes before the widget's first draw would
    // bring the video into the cache, and an uncached video counts as gone.
    if (g_pImageCache != nullptr)
        g_pImageCache->GetImage(m_sName);
}

void TVideoPlayer::Update()
{
    if (!m_bPlaying)
        return;
    // Held, or pressed and released since the last frame: a quick press
    // between two frames skips the video too.
    if (Platform::PollKeyPress(Platform::VK_ESCAPE)) {
        Stop();
        return;
    }
    const int64_t now = ClockNanoseconds();

    // Looked up each time: a layout unload deletes the widget under us.
    hxWidget* widget = FindPlayerWidget();
    hxImageCacheVideo* cached = g_pImageCache != nullptr ? g_pImageCache->GetVideo(m_sName) : nullptr;
    auto* video = dynamic_cast<hxVideoController*>(cached);
    hxVideoDecoder* decoder = video != nullptr ? video->GetDecoder() : nullptr;
    if (widget == nullptr || decoder == nullptr) {
        Stop();
        return;
    }

    const int frame = FrameAt(decoder->GetFramesPerSecond(), now - m_liStart, m_liFrequency);
    const int end = video->GetEndFrame();
    if (end != -1 && end <= frame) {
        Stop();
        return;
    }
    widget->SetFloat("TileAnimFrameIndex", static_cast<float>(frame), 0);
}

void TVideoPlayer::Stop()
{
    if (m_bPlaying) {
        if (g_pLayoutManager != nullptr)
            g_pLayoutManager->DeleteWidget(kWidgetName);
        m_bPlaying = false;
    }
    StopAnimation();
    // Taken out first: the functor may start another video or stop again.
    if (std::unique_ptr<ThxFunctorBase> finish = std::move(m_pFinishFunctor)) {
        hxWidgetEvent event;
        finish->Call(&event);
    }
}

void TVideoPlayer::StopAnimation()
{
    hxAnimationContainer* animation = m_pAnimation;
    m_pAnimation = nullptr;
    if (animation == nullptr || g_pAnimationManager == nullptr)
        return;
    // Stopped only while the manager still owns it: a screen change may
    // have unloaded it since the start. Compared by address, never followed.
    bool owned = g_pAnimationManager->GetEditorContainer() == animation;
    for (const auto& entry : g_pAnimationManager->GetRegistry())
        owned = owned || entry.second.get() == animation;
    if (owned)
        animation->Stop();
}
