// The program entry point of velmora.

#include "game/EntryPoint.h"

int main(int argc, char** argv)
{
    return Game::Main(argc, argv);
}
