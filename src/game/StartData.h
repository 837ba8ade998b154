#pragma once

// What the game cannot start without: the data of the screen a player first
// acts on, read through the file store (packed or loose). A program copied
// without its data, or a pack cut or garbled by a full disk or a broken
// download, would otherwise open a black window that waits for ever.

#include <optional>
#include <string>

namespace Game {

// After the file store's Init. Nothing when the main menu's layout is there
// and reads as a layout; else the one sentence that tells the user why the
// game cannot start: the folder it looked in and what was missing or
// damaged there (a pack the store left out, and why), paths written with
// '/'.
std::optional<std::string> CheckStartData();

} // namespace Game
