#pragma once

// Helpers only the scenes use.

#include "engine/core/ThxFunctor.h"
#include "game/GameState.h"

// An exit's end action: enters the state it was made for.
class TGoToState final : public ThxFunctorBase {
public:
    explicit TGoToState(TGameState state) : m_iState(state) {}
    void Call(hxWidgetEvent* event) override;

private:
    TGameState m_iState;
};

// The cursor kinds scenes give their click targets.
inline constexpr int kCursorArrow = 1;
inline constexpr int kCursorAction = 2;
inline constexpr int kCursorBack = 5;
inline constexpr int kCursorGoForward = 6;
inline constexpr int kCursorGoForwardRight = 9;
inline constexpr int kCursorGoForwardLeft = 10;
inline constexpr int kCursorTalk = 13;
inline constexpr int kCursorZoom = 14;
inline constexpr int kCursorHand = 15;
inline constexpr int kCursorChrono = 16;

// The difficulty option bit that shows sparkles on active zones.
inline constexpr int kOptionSparkles = 2;

// The difficulty option bit that offers the tutorial on a new game.
inline constexpr int kOptionTutorial = 1;

// The widget the pointer holds while the chronometer is carried from the
// heads-up menu: the held condition of a chronometer zone's click row.
inline constexpr const char* kHeldChronometer = "GAMEMENU_L_SS_glow_ani";
