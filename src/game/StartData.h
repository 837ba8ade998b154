#pragma once

// What the game cannot start without: the data of the screens a new player
// passes before the first scene, read through the file store (packed or
// loose). A program copied without its data, or a pack cut or garbled by a
// full disk or a broken download, would otherwise open a black window that
// waits for ever, or a menu whose Play does nothing.

#include <optional>
#include <string>
#include <string_view>

namespace Game {

// After the file store's Init. Nothing when the layouts of the main menu,
// the welcome entry, the difficulty, the loading screen and the heads-up
// menu are there, read as layouts and hold widgets, and the welcome's and
// the difficulty's OK lie shown on the screen, so that a new player gets
// through them; else the one sentence that tells the user why the game
// cannot start: the folder it looked in and what was missing, damaged or
// unreadable there (a pack the store left out, and why; a layout empty or
// with nothing to press), paths written with '/'.
std::optional<std::string> CheckStartData();

// The longest line of the start's box, in characters: the system's box is as
// wide as its longest line and does not wrap, and this many of its widest
// glyphs stay well inside a screen 1024 pixels wide.
inline constexpr size_t kBoxLineLength = 60;

// `sentence` broken into lines of at most kBoxLineLength characters (UTF-8
// sequences counted as one and never split) at blanks; a word longer than a
// line (a long path) is broken after a '/' where one lies in the line, else
// where the line is full. Joined by '\n'; nothing is lost but the blanks the
// lines end at.
std::string BoxLines(std::string_view sentence);

} // namespace Game
