#pragma once

// Five short particle effects (the "found" sparkle, the hint effect, the
// "nicely" effect, sparks and a little spark), each one layout file with one
// animation: an effect is shown centred on a point, played once and hidden
// again when its animation ends.
//
// The manager holds no state: the layouts belong to the layout manager and
// the animations to the animation manager. A missing layout or animation
// only skips its effect. Main thread.

class TiXmlElement;
class hxAnimationContainer;
struct hxWidgetEvent;

class TEffectsManager {
public:
    static constexpr int kEffectCount = 5;

    // Effect `index` centred at (x, y) on `layer` with `zOrder`; `target`
    // receives the finish callback. The layout must be loaded.
    void PlayEffect(TEffectsManager* target, int index, int x, int y, int zOrder, int layer);
    // Loads the five layouts and animations and hides the layouts.
    static void LoadEffects();
    // Appends "EffectsManager" with the play state of each animation there is.
    static void Save(TiXmlElement* parent);
    // Restores the animations from the "EffectsManager" child of `parent`;
    // nothing without one.
    static void Load(TEffectsManager* target, TiXmlElement* parent);
    static void HideEffect(int index);
    void OnEffectAnimationEnd(hxWidgetEvent* event);
    // Stops the five animations that are loaded; never loads one.
    static void StopAll();

    static const char* GetLayoutName(int index);
    static const char* GetAnimationName(int index);
};
