#pragma once

// Where the player's files live: the data home ($XDG_DATA_HOME, else
// ~/.local/share) + "/Lanternfold/Velmora Survey/". It holds the framework's
// recordings, screenshots and dumps, the profiles, the save documents and the
// save folder's "game.ini". Main thread.

#include <optional>
#include <string>

namespace Game {

// The folder with its final '/', both levels created when missing (on every
// call: the player may delete them while the game runs). A folder that
// cannot be made is traced once per process; the path is returned anyway, so
// that later writes fail visibly instead of landing elsewhere.
std::string GetSaveFolder();

// While held, GetSaveFolder names the folder without making it. The program
// holds it from its start until the start's checks let the game run, so a
// start they refuse leaves no folder behind.
void HoldSaveFolderCreation(bool held);

// Nothing when the save folder and the settings and saves in it ("*.ini",
// "*.xml") can be used, or are not there yet; else the one sentence that
// tells the user which path stops the start and what is wrong with it
// (cannot be read, a file where a folder should be or the other way round,
// a pipe, socket or device or a link to one, a link in a loop, a link whose
// target is missing), that nothing was changed, and a fix for that cause
// (the owner, the mode, moving it aside, removing the link, bringing back
// the link's target). A save place
// that is there but cannot be used would otherwise be taken for no player
// at all, and the new player's files written over the old, or put in the
// place of the pipe or link. Reads only, and opens nothing: nothing is made
// or written.
std::optional<std::string> CheckSaveFolder();

} // namespace Game
