// The command line: the program name is skipped, the rest split into
// name/value pairs, and each pair acted on.

#include <cstdlib>

#include "framework/GlimAppBase.h"
#include "storage/Common.h"

namespace Glim {

// Turns the program's arguments into member settings. Joining puts them on one line, with quotes
// around arguments that hold blanks; splitting cuts off the program name and passes the rest to
// the parser, which undoes the quoting and hands over one name and value at a time. The handler
// stores flags, numbers and paths for later use, and on an unknown switch it raises the flag that
// stops the parser.
bool IsAbsoluteCommandLinePath(std::string_view path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    return path.size() >= 2 && (path[1] == ':' || (path.size() >= 3 && path[2] == '\\'));
}

std::string GlimAppBase::JoinArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (i > 0)
            line += ' ';
        // Unquoted, -demofile=a b.dmo would be parsed as the value "a" followed by an unknown
        // switch "b.dmo".
        if (argument.find(' ') != std::string_view::npos) {
            line += '"';
            line += argument;
            line += '"';
        } else {
            line += argument;
        }
    }
    return line;
}

void GlimAppBase::SplitCommandLine()
{
    std::string_view line = m_sCommandLine;
    size_t start = 0;
    if (!line.empty() && line[0] == '"') {
        size_t closing = line.find('"', 1);
        if (closing == std::string_view::npos) {
            // An unterminated program name: the whole line is ignored.
            m_bCommandLineHandled = true;
            return;
        }
        // The search for the separating blank begins past the closing quote, since a quoted
        // program path may itself contain blanks.
        start = closing + 1;
    }
    size_t blank = line.find(' ', start);
    if (blank != std::string_view::npos)
        ParseCommandLine(line.substr(blank + 1));
    m_bCommandLineHandled = true;
}

void GlimAppBase::ParseCommandLine(std::string_view arguments)
{
    std::string name;
    std::string value;
    bool inQuotes = false;
    bool afterEquals = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        char c = arguments[i];
        bool endOfParameter = false;
        if (c == '"') {
            inQuotes = !inQuotes;
            // A closing quote ends the parameter just as a blank does.
            endOfParameter = !inQuotes;
        } else if (c == ' ' && !inQuotes) {
            endOfParameter = true;
        } else if (c == '=') {
            afterEquals = true;
        } else {
            (afterEquals ? value : name) += c;
        }

        if (endOfParameter || i + 1 == arguments.size()) {
            // Runs of blanks, or a blank after a closing quote, end a parameter with no name,
            // which is skipped.
            if (!name.empty()) {
                HandleCommandLineParam(name, value);
                // The first invalid switch ends start-up; nothing after it runs.
                if (m_bInvalidCommandLine)
                    return;
            }
            name.clear();
            value.clear();
            afterEquals = false;
        }
    }
}

void GlimAppBase::HandleCommandLineParam(const std::string& name, const std::string& value)
{
    auto inDataFolder = [](const std::string& path) {
        return IsAbsoluteCommandLinePath(path) ? path : GetAppDataFolder() + path;
    };
    // Values are not validated: a count is read as strtol would.
    auto count = [&value] { return static_cast<int>(std::strtol(value.c_str(), nullptr, 10)); };

    if (name == "-play") {
        // Playing and recording exclude each other: each of these switches clears the other's
        // flag, so the last one on the line wins.
        m_bPlayingDemo = true;
        m_bRecordingDemo = false;
    } else if (name == "-recnum") {
        int keep = count();
        // A missing, unreadable, zero or negative number becomes 5. Once that many numbered files
        // exist, choosing a new one deletes the lowest-numbered.
        m_iDemoNumberCount = keep > 0 ? keep : 5;
        m_bRecordingDemo = true;
        m_bPlayingDemo = false;
    } else if (name == "-playnum") {
        // Counts back from the highest file number found: if that is 7, a value of 3 plays file 5,
        // and 1 or less plays file 7.
        m_iDemoPlayNumber = count();
        m_bDemoPlayNumbered = true;
        m_bPlayingDemo = true;
        m_bRecordingDemo = false;
    } else if (name == "-record") {
        m_bRecordingDemo = true;
        m_bPlayingDemo = false;
    } else if (name == "-demofile") {
        m_sDemoFileName = inDataFolder(value);
    } else if (name == "-crash") {
        // There is no crash reporter to show; the request is only kept.
        m_bCrashRequested = true;
    } else if (name == "-screensaver") {
        // Matched by its full name first, because the "-screen" search further down would accept
        // it too.
        m_bScreenSaverMode = true;
    } else if (name == "-changedir") {
        m_sAppDir = value;
    } else if (name == "-editor") {
        // The game's entry point handles it.
    } else if (name == "-4:3") {
        m_bForce4x3 = true;
    } else if (name == "-16:9") {
        m_bForce16x9 = true;
    } else if (name == "-16:10") {
        m_bForce16x10 = true;
    } else if (name.find("-screen") != std::string::npos) {
        // The game's entry point handles it.
    } else {
        FatalErrorBox(GetLocalizedString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        m_bInvalidCommandLine = true;
    }
}

}  // namespace Glim
