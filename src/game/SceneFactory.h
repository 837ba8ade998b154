#pragma once

// Which class a scene state's object is: the class the scenes library
// registered for it at start-up (the program's main and the test fixtures
// call its registration; a static initialiser would be dropped from a
// static library). GameApp::ResetGame builds every scene object through
// here; a state without a class has no object, and the application reports
// an entry into it as an error. Main thread.

#include <memory>

#include "game/GameState.h"

class TGameScreen;

using TSceneMaker = std::unique_ptr<TGameScreen> (*)();

// A later registration of a state replaces the earlier one; a null maker
// leaves the state without a class. States outside 9..45 are ignored.
void RegisterSceneClass(TGameState state, TSceneMaker maker);
// Every state without a class.
void ClearSceneClasses();
bool HasSceneClass(TGameState state);

// A new scene object of a scene state (9 to 45); null for any other state
// and for a state without a class.
std::unique_ptr<TGameScreen> CreateSceneObject(TGameState state);
