#pragma once

// Player names become file names in the save folder, so every path built
// from a name goes through here. A usable name is what the name entry lets a
// player type: 1 to 12 characters of A-Z, a-z and 0-9, with single blanks
// between words and none at either end. Any other name (a settings file
// edited by hand: "../x", "a/b", letters outside ASCII) counts as no player.

#include <string>
#include <string_view>

namespace Game {

bool IsUsablePlayerName(std::string_view name);

// folder + name + suffix ("folder" ends in '/'), or "" when the name is not
// usable, exactly as when no player is current. A file of that name the
// folder already holds in another letter case is named as it is on disk.
std::string PlayerFilePath(std::string_view folder, std::string_view name, std::string_view suffix);

} // namespace Game
