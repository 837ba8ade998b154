#pragma once

// Where the player's files live: the data home ($XDG_DATA_HOME, else
// ~/.local/share) + "/Lanternfold/Velmora Survey/". It holds the framework's
// recordings, screenshots and dumps, the profiles, the save documents and the
// save folder's "game.ini". Main thread.

#include <string>

namespace Game {

// The folder with its final '/', both levels created when missing (on every
// call: the player may delete them while the game runs). A folder that
// cannot be made is traced once per process; the path is returned anyway, so
// that later writes fail visibly instead of landing elsewhere.
std::string GetSaveFolder();

} // namespace Game
