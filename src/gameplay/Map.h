#pragma once

// The hover animation of the map's location icons: each enter or leave of an
// icon scales it over a third of a second in an animation container of its
// own, made in code and unloaded by its own finish. Owned by the application
// for the whole run. Main thread.

struct hxWidgetEvent;
class hxAnimationContainer;
class hxWidget;

class TMap {
public:
    // Registers the map's five widget callbacks; the destructor removes them.
    TMap();
    ~TMap();
    TMap(const TMap&) = delete;
    TMap& operator=(const TMap&) = delete;

    // Scale 0.95 to 1.0 (grow) or 1.0 to 0.95 (shrink) over frames 0..10.
    // Enters and leaves in quick succession run side by side; the icon keeps
    // the value of the one that ends last.
    void PlayIconGrow(hxWidget* widget);
    void PlayIconShrink(hxWidget* widget);

    // Callbacks.
    void OnIconMouseEnter(hxWidgetEvent* event);
    void OnIconMouseLeave(hxWidgetEvent* event);
    void OnCloseButtonMouseLeave(hxWidgetEvent* event);
    void OnNothing(hxWidgetEvent*) {}
    // Finish of a hover animation: unloads its container.
    void OnIconAnimationDone(hxWidgetEvent* event);

    // The container made last; borrowed from the animation manager and only
    // compared, never used: a change of screen may delete it.
    hxAnimationContainer* m_pIconAnimation = nullptr;
    // Names the hover containers "1", "2", ...
    int m_iIconAnimationCounter = 0;

private:
    void PlayIconScale(hxWidget* widget, const char* from, const char* to);
};
