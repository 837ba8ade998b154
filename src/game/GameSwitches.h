#pragma once

// The game's own command-line switches, read by the entry point before
// anything else runs. Each switch is a whole argument: "-editor" inside a
// file name ("-demofile=/a-editor/b.dmo") is no switch.
//
// The framework reads the command line again later for its own switches; it
// gets the arguments unchanged except for the start-scene switch, which it
// receives as one "-screen=N" token whatever form was typed.

#include <string>
#include <vector>

namespace Game {

// Developer tools; each does its work and ends the program. Tested in this
// order, the first one present wins.
enum class TTool {
    None,
    MakeGroup,   // "-makegroup"
    PackScreens, // "-packscr"
    ExportIni,   // "-exportini"
    Export,      // "-export"
    Import,      // "-import"
};

struct TGameSwitches {
    // The pack tools run before the localisation table is set up, the
    // localisation tools after it.
    TTool packTool = TTool::None;
    TTool locTool = TTool::None;
    bool editorMode = false;
    // "-screen N", "-screen=N" or "-screenN": the start scene id; 0 when the
    // switch is absent or its value is not all decimal digits.
    bool hasScreen = false;
    int startScreenId = 0;
    std::string screenValue;   // as given, for the message about an unknown id
    // The arguments for the framework (program name first).
    std::vector<std::string> frameworkArguments;
};

// `argv[0]` is the program. Never fails: anything that is no game switch is
// passed on to the framework, which judges it.
TGameSwitches ParseGameSwitches(int argc, const char* const* argv);

// The start scene id of a "-screen" value: all decimal digits, at most nine
// of them (no scene id is longer), else 0.
int ParseScreenValue(const std::string& value);

} // namespace Game
