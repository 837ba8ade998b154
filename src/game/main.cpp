// The program entry point of velmora.

#include "game/EntryPoint.h"
#include "scenes/SceneRegistry.h"

int main(int argc, char** argv)
{
    // Before the application builds its scene objects.
    RegisterScenes();
    return Game::Main(argc, argv);
}
