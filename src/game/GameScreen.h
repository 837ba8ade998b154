#pragma once

// What the state machine asks of every screen it shows: the main menu and
// the scene classes. Operations in their fixed order; the first five have no
// body of their own. Main thread.

#include <string>
#include <string_view>

#include "game/SceneMembers.h"

class THiddenObjectGame;

namespace Glim {
class Graphics;
}

class TGameScreen {
public:
    // Screens are owned through this interface by the application.
    virtual ~TGameScreen() = default;

    virtual void InitOnce() = 0;
    virtual void Enter() = 0;
    virtual void UpdateScreen() = 0;
    virtual void PrepareSave() = 0;
    virtual void SaveScreenState() = 0;
    virtual bool OnMouseDown(int x, int y, int button, int clicks);
    virtual bool OnMouseUp(int x, int y, int button, int clicks);
    virtual void OnMouseMove(int x, int y);
    virtual THiddenObjectGame* GetHiddenObjectGame();
    // Stops the looping effects, saves the screen's state, stops every
    // animation and drops the particle presets.
    virtual void Leave();
    virtual void GoBack();
    virtual bool IsSubScreen();
    virtual void OnFadeInFinished(int event);
    // The screen's state number; 0 for screens that are no scene.
    virtual int GetScreenId();
    virtual void MakeHint();
    virtual void SpareHook15(int value);
    virtual void DrawScreenOverlay(Glim::Graphics* graphics);
    virtual void DebugKeyAction();
    virtual int GetChronoEffectMode();

    // The member of that name for the checked lookup (SceneMembers.h); a
    // slot without value when the screen has none. Screens that are no
    // scene have none.
    virtual TMemberSlot FindMember(std::string_view name);
    // After Enter: the layout of the screen's own that did not load (missing
    // or damaged), which leaves it nothing to show or press; "" when it is
    // shown. Such a screen stopped entering before it read its saved state.
    virtual std::string UnshownLayout() const { return std::string(); }
};
