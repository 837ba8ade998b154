#pragma once

// What the hint manager asks of the current scene. Main thread.
class THintMakerInterface {
public:
    virtual ~THintMakerInterface() = default;
    // True when a hint was given.
    virtual bool MakeHint() = 0;
    virtual void HintRecharged() = 0;
    // The HUD's reset button was clicked.
    virtual void SpareHook2() = 0;
    // Whether the HUD's reset button is to show.
    virtual bool SpareFlag3() = 0;
    // A hint was given on this scene: the current search no longer counts
    // as done without one.
    virtual void HintUsed() {}
};
