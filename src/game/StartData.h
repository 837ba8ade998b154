#pragma once

// What the game cannot start without: the data of the screens a new player
// passes before the first scene, read through the file store (packed or
// loose). A program copied without its data, or a pack cut or garbled by a
// full disk or a broken download, would otherwise open a black window that
// waits for ever, or a menu whose Play does nothing.

#include <optional>
#include <string>

namespace Glim {
class GlimAppBase;
}

namespace Game {

// After the file store's Init, before the engine runs or with it running.
// Nothing when the layouts of the main menu, the welcome entry, the
// difficulty, the loading screen and the heads-up menu load, through the
// game's own layout reader, with widgets, and the main menu's Play and the
// welcome's and the difficulty's OK can be pressed on `app`'s screen as the
// game judges its pages, so that a new player gets through them; else the one sentence that tells the user why the game
// cannot start: the folder it looked in and what was missing, damaged or
// unreadable there (a pack the store left out, and why; a layout empty or
// with nothing to press), paths written with '/'.
std::optional<std::string> CheckStartData(Glim::GlimAppBase& app);

} // namespace Game
