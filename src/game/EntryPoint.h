#pragma once

// The program's start, in steps the tests can run one by one: the file
// store and the tools, the localisation table, then the application object
// with the engine and the main loop. Main thread, before any other thread
// of the game exists.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/GameSwitches.h"

class GameApp;

namespace Game {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitToolFailed = 3;
// The data the game cannot start without is missing or damaged.
inline constexpr int kExitNoData = 4;
// The save folder or a file of it is there but cannot be read.
inline constexpr int kExitSavesUnreadable = 5;

// The program folder in the store's form: the folder of the running program
// followed by '\'.
std::string GetProgramFolder();

// Clock base, file store over `programFolder` (ending in '\'), the pack
// tools, the localisation table and the localisation tools. A value is the
// exit code of a tool that ran (0 when it succeeded), or 0 when an end
// signal stopped the file store's walk; the program then ends. Tools open
// no window.
std::optional<int> StartUp(const TGameSwitches& switches, const std::string& programFolder);

// InitGame, the engine, the low-end machine check and the main loop until
// the game ends, each skipped once an end signal came; the engine is shut
// down before returning. The exit code: 0, or the framework's code when its
// start-up or display failed. The caller deletes the application
// afterwards.
int RunGame(GameApp& app, const TGameSwitches& switches);

// The application object Main runs; by default a GameApp.
using AppMaker = std::function<std::unique_ptr<GameApp>()>;

// The whole program.
int Main(int argc, const char* const* argv, const AppMaker& makeApp = {});

} // namespace Game
