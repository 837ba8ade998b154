#pragma once

// Tells the scene factory (game/SceneFactory.h) the class of every scene
// state, replacing whatever was registered. The program's main and the
// test fixtures call it before the application builds its scenes.
void RegisterScenes();
