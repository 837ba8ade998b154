// The program as a replay runs it: velmora's own start on a clock whose
// sleeps return at once, so "-play" runs ahead as fast as updates go. A
// recorded run keeps its time in updates, so nothing it does depends on how
// fast this clock runs. Built only with the tests.

#include "game/EntryPoint.h"
#include "platform/Clock.h"
#include "scenes/SceneRegistry.h"

int main(int argc, char** argv)
{
    // Clock times of 0 mean "none" to parts of the game: start at one second.
    static Platform::FakeTimeSource clock(1000000000u);
    Platform::SetTimeSource(&clock);
    RegisterScenes();
    return Game::Main(argc, argv);
}
