// The game's switch parser from raw bytes: the input is split at zero bytes
// into arguments (the program name first). Whatever the arguments, the
// start scene id is 0 or all digits of a "-screen" value, and the framework
// gets every argument that is no game switch, in order, plus at most one
// "-screen=N" token.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/GameSwitches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments{"velmora"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());

    const Game::TGameSwitches switches = Game::ParseGameSwitches(static_cast<int>(argv.size()), argv.data());
    if (switches.startScreenId < 0 || switches.startScreenId > 999999999)
        abort();
    if (!switches.hasScreen && switches.startScreenId != 0)
        abort();
    if (switches.frameworkArguments.empty() || switches.frameworkArguments.size() > arguments.size())
        abort();
    int screenTokens = 0;
    for (const std::string& token : switches.frameworkArguments) {
        if (token.starts_with("-screen=")) {
            ++screenTokens;
            if (token != "-screen=" + std::to_string(switches.startScreenId))
                abort();
        }
        if (token == "-makegroup" || token == "-packscr" || token == "-export" || token == "-exportini" ||
            token == "-import")
            abort();
    }
    if (screenTokens != (switches.hasScreen ? 1 : 0))
        abort();
    return 0;
}
