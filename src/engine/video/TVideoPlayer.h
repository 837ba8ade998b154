#pragma once

// Plays one video in real time: while it plays, every frame sets the float
// property "TileAnimFrameIndex" of the widget "VideoPlayerWidget" to the
// frame that the time since the start calls for (the performance counter
// and the video's frames per second); the widget fetches that frame from
// the image cache when it draws. Playback stops at the video's end, when
// Esc is held, when the video leaves the image cache or when the widget is
// gone (a layout unload); stopping deletes the widget, stops the
// accompanying animation and runs the finish functor.
//
// The application object holds one player for the whole run and calls
// Update once per frame, after the animations have been ticked.
//
// Ownership: the player owns its finish functor. It borrows the widget and
// the animation but keeps no pointer it would follow later: the widget is
// looked up by name on every Update, and the animation is stopped only
// while the animation manager still holds it.
//
// Thread: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/ThxFunctor.h"

class hxAnimationContainer;

class TVideoPlayer {
public:
    static constexpr const char* kWidgetName = "VideoPlayerWidget";

    TVideoPlayer();
    ~TVideoPlayer();
    TVideoPlayer(const TVideoPlayer&) = delete;
    TVideoPlayer& operator=(const TVideoPlayer&) = delete;

    // Plays the video `name` (its image-cache name) in the widget
    // "VideoPlayerWidget", which the caller has made to show it, from now;
    // the video is brought into the image cache if it is not there yet.
    // `animation` (may be null) is stopped with the video; `onFinish` (may
    // be null) runs once when playback stops. Starting while a video plays
    // replaces it: its functor is deleted unrun and its animation stopped.
    // Without the widget the miss is logged and playback finishes at once.
    void Start(const std::string& name, hxAnimationContainer* animation, std::unique_ptr<ThxFunctorBase> onFinish);
    // The per-frame step; an idle player reads neither keys nor the clock.
    void Update();
    // Ends playback: deletes the widget, stops the animation, then runs the
    // finish functor, which may start another video or stop again.
    void Stop();
    bool IsPlaying() const { return m_bPlaying; }

    // Fields.
    std::string m_sName;
    bool m_bPlaying = false;
    std::unique_ptr<ThxFunctorBase> m_pFinishFunctor;
    int64_t m_liStart = 0;      // performance counter at the start
    int64_t m_liFrequency = 1;  // counts per second
    hxAnimationContainer* m_pAnimation = nullptr;

private:
    void StopAnimation();
};
