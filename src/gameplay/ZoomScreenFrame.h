#pragma once

// A close-up frame over a scene: the frame layout (border, optional close
// button, a click field around it) and a content layout the scene supplies.
// It opens and closes either at once (Show, Hide) or animated (ZoomIn,
// ZoomOut): every widget of the frame and the content grows out of the
// appear origin, or shrinks back into it, over D animation frames, while the
// scene layer showing the content follows (Update). A particle tail can run
// over an emptied close-up; its end runs the close callback as a click would.
//
// The application owns three frames for the whole run. Widgets and the
// zoom animations are looked up by name at each use, so a frame survives
// the unloading of every layout and animation at a change of state.
//
// Ownership: the frame owns its on-close and on-open functors; each runs at
// most once and is taken out before it runs, so it may reset the frame or
// start another zoom. The four pointer callbacks it registers are removed by
// the destructor. Thread: main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ThxFunctor.h"

class hxAnimationContainer;
class hxWidget;

class TZoomScreenFrame {
public:
    // `closeButton` may be empty (a frame without close button).
    TZoomScreenFrame(std::string frameLayout, std::string clickField, std::string closeButton,
                     std::string frameWidget);
    // Unregisters the pointer callbacks and drops a zoom or tail still
    // running, without their finish actions.
    ~TZoomScreenFrame();
    TZoomScreenFrame(const TZoomScreenFrame&) = delete;
    TZoomScreenFrame& operator=(const TZoomScreenFrame&) = delete;

    // The close button's hover animations and the particle tail; empty
    // names mean none.
    void SetNames(std::string enterAnimation, std::string leaveAnimation, std::string particleTail);
    // The rectangle the content layer shows while open, in layout pixels.
    void CopySetup(int x, int y, int width, int height);

    // Loads the frame layout over the scene (layer 12), binds the pointer
    // callbacks, drops both functors unrun, empties the close callback and
    // hides the frame.
    void Reset();
    // The scene layer whose rectangle follows the frame; 0: none.
    void SetLayer(int layer);
    void SetAppearOrigin(int x, int y);
    // The content becomes that layout file's set (none when not loaded).
    void SetContentLayout(const std::string& file);
    // The named callback the close button and the field run when clicked;
    // empty makes them inert.
    void SetCloseCallback(const std::string& name);
    // Run once, when the frame has closed (Hide or the end of ZoomOut).
    void SetOnCloseFunctor(std::unique_ptr<ThxFunctorBase> functor) { m_pOnClose = std::move(functor); }
    void ClearOnOpenFunctor() { m_pOnOpen.reset(); }

    void Show();
    void Hide();
    // Animated opening and closing. `zoomScreen`: the scene behind zooms by
    // 1.2 around the origin as well. A zoom still running is dropped first,
    // without its finish. While the frame opens or closes it holds the
    // mouse, as a page does, from in front of itself: neither the content
    // flying past the pointer nor the scene beneath answers until it has
    // opened or closed.
    void ZoomIn(bool zoomScreen);
    void ZoomOut(bool zoomScreen);
    bool IsAnimating() const;
    // Drops a running zoom animation without its finish action.
    void AbortAnimation();

    void PlayTail();
    bool IsTailPlaying() const;

    // Every frame: the animated layer's rectangle follows the zoom.
    void Update();

    // Pointer callbacks registered under the frame's own names.
    void OnCloseButtonEnter(hxWidgetEvent* event);
    void OnCloseButtonLeave(hxWidgetEvent* event);
    void OnFieldEnter(hxWidgetEvent* event);
    void OnFieldLeave(hxWidgetEvent* event);
    // Finish actions.
    void OnAppearFinished(hxWidgetEvent* event);
    void OnDisappearFinished(hxWidgetEvent* event);
    void OnTailFinished(hxWidgetEvent* event);

    // The running zoom animation, or null.
    hxAnimationContainer* GetCurrentAnimation() const;
    int GetAnimationLength() const { return m_iAnimLength; }
    bool IsCloseEnabled() const { return m_bCloseEnabled; }
    bool IsAppearing() const { return m_bAppearing; }
    const std::string& GetFrameLayout() const { return m_sFrameLayout; }
    const std::string& GetContentLayout() const { return m_sContentLayout; }
    const std::string& GetCloseCallback() const { return m_sCloseCallback; }
    // The four registered names: close-button enter and leave, field enter
    // and leave.
    const std::string& GetCallbackName(int index) const { return m_sCallbacks[static_cast<size_t>(index)]; }

    // Fields, in the order of the data model.
    int m_iX = 0;
    int m_iY = 0;
    int m_iWidth = 1024;
    int m_iHeight = 768;
    int m_iAnimNumber = 0;
    std::string m_sFrameLayout;
    std::string m_sClickField;
    std::string m_sCloseButton;
    std::string m_sFrameWidget;
    std::string m_sTailAnimation;
    std::string m_sTailLayout = "screen\\particles\\Tail_800x600\\Layout.xml";
    std::string m_sCallbacks[4];
    std::string m_sEnterAnimation;
    std::string m_sLeaveAnimation;
    std::string m_sCloseCallback;
    // (widget name, "Color") of the frame's widgets, kept from a zoom-in to
    // the end of the next zoom-out.
    std::vector<std::pair<std::string, std::string>> m_SavedColors;
    // What a content widget looks like in the open close-up: the tint,
    // scale and offsets the scene's animations left it with. A zoom flies
    // the widget between the origin and this look, and the end of a
    // zoom-out gives it back, so that the next opening shows what was done.
    struct TLook {
        std::string widget;
        std::string animColor;
        std::string animScale;
        std::string offsetLeft;
        std::string offsetTop;
    };
    // Taken when a zoom starts, kept while it runs (and over an aborted one,
    // whose widgets stand half way): the looks of the content's widgets.
    std::vector<TLook> m_ContentLooks;
    bool m_bCloseEnabled = false;
    bool m_bAppearing = false;
    int m_iAnimLength = 10;  // animation frames, 30 a second
    float m_fOriginX = 0.0f;
    float m_fOriginY = 0.0f;
    int m_iOriginLayer = 0;
    int m_iAnimatedLayer = 0;
    bool m_bTailPlayed = false;
    std::string m_sContentLayout;  // empty: no content
    // The manager's name of the running zoom animation; empty when none. A
    // name rather than a pointer: unloading all animations cannot leave it
    // dangling.
    std::string m_sCurrentAnimation;
    std::unique_ptr<ThxFunctorBase> m_pOnClose;
    std::unique_ptr<ThxFunctorBase> m_pOnOpen;

private:
    // Starts a zoom: the container "<prefix><number>" becomes current.
    hxAnimationContainer* StartAnimation(const char* prefix);
    // The zoom keys of one widget: it flies between the origin (scale 0,
    // transparent) and its place, there with its `look` (none: plain, at
    // scale 1, unshifted). `textRule`: a text label is transparent but at
    // the open end.
    void AddWidgetKeys(hxAnimationContainer* animation, hxWidget* widget, bool opening, bool textRule,
                       const TLook* look) const;
    // The look of every content widget, taken now unless a zoom that did
    // not end took it.
    void TakeContentLooks();
    const TLook* ContentLook(const std::string& widget) const;
    // Every content widget that still exists gets its look back.
    void GiveBackContentLooks();
    void AddScreenKeys(hxAnimationContainer* animation, bool opening) const;
    void EnableClose();
    void DisableClose();
    // The mouse is over the click field and nothing in front of it.
    bool IsMouseOverField() const;
    // Takes the functor out and runs it with a null event.
    static void RunOnce(std::unique_ptr<ThxFunctorBase>& functor);
    // The frame opening or closing is a change of the layout manager: its
    // name, and the place in the drawing order it holds the mouse from, in
    // front of the frame's and the content's frontmost widget.
    std::string FlightHold() const;
    int FrontOrder() const;
    void HoldMouseWhileFlying();
    void ReleaseFlightHold();
};
