#include "game/PlayerName.h"

#include "platform/AsciiText.h"
#include "platform/files/FileSystem.h"

namespace Game {

namespace {

constexpr size_t kMaxNameLength = 12;

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

bool IsUsablePlayerName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    if (name.front() == ' ' || name.back() == ' ')
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == ' ') {
            if (name[i - 1] == ' ')
                return false;
        } else if (!IsNameCharacter(c)) {
            return false;
        }
    }
    // "game.ini" in the save folder is the installation's own settings file;
    // a player of that name would write their profile over it. Files are
    // found in any letter case, so every case is refused.
    return !Platform::EqualNoCaseAscii(name, "game");
}

std::string PlayerFilePath(std::string_view folder, std::string_view name, std::string_view suffix)
{
    if (!IsUsablePlayerName(name))
        return {};
    std::string file(name);
    file += suffix;
    // A file the folder already holds under another letter case is the
    // player's ("bob.ini" serves "Bob").
    if (std::optional<std::string> existing = Platform::ResolveBelow(folder, file))
        return *existing;
    std::string path(folder);
    path += file;
    return path;
}

} // namespace Game
