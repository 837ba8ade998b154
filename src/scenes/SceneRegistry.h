#pragma once

// Tells the scene factory (game/SceneFactory.h) which states have a built
// scene class; every other state keeps its stand-in. The program's main and
// the test fixtures call it before the application builds its scenes.
void RegisterScenes();
