/*
 * Splits the command line into the game's own switches and the arguments handed on to the
 * framework. ParseGameSwitches makes one pass that gathers tool flags and the start screen, and
 * picks the tools only afterwards, so their typed order does not matter.
 */
#include "game/GameSwitches.h"

#include <string_view>

namespace Game {

namespace {

constexpr std::string_view kScreen = "-screen";
// The framework's own switch that begins like ours.
constexpr std::string_view kScreenSaver = "-screensaver";

// Digits only, each one a plain ASCII digit.
bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

int ParseScreenValue(const std::string& value)
{
    // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Leading zeros count towards the nine.
    if (!AllDigits(value) || value.size() > 9)
        return 0;
    int id = 0;
    for (char c : value)
        id = id * 10 + (c - '0');
    return id;
}

TGameSwitches ParseGameSwitches(int argc, const char* const* argv)
{
    TGameSwitches switches;
    if (argc <= 0 || argv == nullptr)
        return switches;
    // The program name keeps the first slot even when it is null, so no real argument moves into
    // its place.
    switches.frameworkArguments.emplace_back(argv[0] != nullptr ? argv[0] : "");

    bool makeGroup = false, packScreens = false, exportIni = false, exportLoc = false, importLoc = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        const std::string_view argument = argv[i];
        if (argument == "-makegroup") {
            makeGroup = true;
        } else if (argument == "-packscr") {
            packScreens = true;
        } else if (argument == "-exportini") {
            exportIni = true;
        } else if (argument == "-export") {
            exportLoc = true;
        } else if (argument == "-import") {
            importLoc = true;
        } else if (argument == "-editor") {
            switches.editorMode = true;
            // Unlike the tool switches, which are consumed, this one is both noted and passed on.
            switches.frameworkArguments.emplace_back(argument);
        } else if (argument.starts_with(kScreen) && argument != kScreenSaver) {
            // Any other argument that begins with "-screen" ends up here: "-screenfoo" gives the
            // value "foo" and the id 0.
            std::string value;
            if (argument == kScreen) {
                // The value is the next argument unless that is a switch.
                if (i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '-')
                    value = argv[++i];
            } else if (argument[kScreen.size()] == '=') {
                value = argument.substr(kScreen.size() + 1);
            } else {
                value = argument.substr(kScreen.size());
            }
            // A repeated switch overwrites the earlier one, so the last counts.
            switches.hasScreen = true;
            switches.startScreenId = ParseScreenValue(value);
            switches.screenValue = value;
        } else {
            switches.frameworkArguments.emplace_back(argument);
        }
    }
    // Added after the loop, so repeated switches still yield one token; "-screen 0101" becomes
    // "-screen=101".
    if (switches.hasScreen)
        switches.frameworkArguments.push_back("-screen=" + std::to_string(switches.startScreenId));

    // The two groups are chosen separately: "-packscr" with "-import" sets both packTool and
    // locTool.
    if (makeGroup)
        switches.packTool = TTool::MakeGroup;
    else if (packScreens)
        switches.packTool = TTool::PackScreens;
    if (exportIni)
        switches.locTool = TTool::ExportIni;
    else if (exportLoc)
        switches.locTool = TTool::Export;
    else if (importLoc)
        switches.locTool = TTool::Import;
    return switches;
}

} // namespace Game
