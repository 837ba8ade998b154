#pragma once

// Web links through the desktop: "xdg-open" started with posix_spawnp and the
// URL as its one argument, never through a shell. Only http and https URLs
// are opened; anything else is refused and written to the debug output.
//
// Children are not waited for: each open reaps the launchers that finished
// since the last one, so at most a few zombies wait until the next open or
// the end of the process. Nor are they tied to the program (ProcessEnd.h):
// the launcher hands the page to the user's browser, which may run as its
// child and is the user's to close, and a game that ends right after a
// link (the exit after it) must not cut the launch short. Main thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Whether `url` may be opened: "http://" or "https://" (any letter case)
// followed by at least one character, and no control characters.
bool IsOpenableUrl(std::string_view url);

// Starts the launcher for `url`; true when it was started. A refused URL or
// a failed spawn gives false.
bool OpenUrl(std::string_view url);

// Starts a program found on PATH with `arguments` (argv, program name first);
// true when it started. Tests install a fake so that no browser starts.
using ProgramLauncher = std::function<bool(const std::vector<std::string>& arguments)>;

// Installs a launcher and returns the previous one; empty restores
// posix_spawnp.
ProgramLauncher SetProgramLauncher(ProgramLauncher launcher);

} // namespace Platform
