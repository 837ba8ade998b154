#include "game/PlayerName.h"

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
    return true;
}

std::string PlayerFilePath(std::string_view folder, std::string_view name, std::string_view suffix)
{
    if (!IsUsablePlayerName(name))
        return {};
    std::string path(folder);
    path += name;
    path += suffix;
    return path;
}

} // namespace Game
