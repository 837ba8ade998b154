// Player names from raw bytes, as the name entry, "PlayerName" and the save
// folder's file names hand them over: whatever the check accepts is 1 to 12
// characters of letters, digits and single inner blanks, and every path
// built from it names a file directly inside the save folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/PlayerName.h"
#include "storage/StringUtil.h"

namespace {

void CheckName(std::string_view name)
{
    constexpr std::string_view kFolder = "/save/Velmora Survey/";
    const bool usable = Game::IsUsablePlayerName(name);
    for (std::string_view suffix : {".ini", "_se.xml", "_ce.xml"}) {
        const std::string path = Game::PlayerFilePath(kFolder, name, suffix);
        if (!usable) {
            if (!path.empty())
                abort();
            continue;
        }
        if (path.size() != kFolder.size() + name.size() + suffix.size() || path.compare(0, kFolder.size(), kFolder) != 0)
            abort();
        const std::string_view file = std::string_view(path).substr(kFolder.size());
        if (file.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos || file.find("..") != std::string_view::npos ||
            file.front() == ' ')
            abort();
    }
    if (!usable)
        return;
    if (name.empty() || name.size() > 12 || name.front() == ' ' || name.back() == ' ' ||
        name.find("  ") != std::string_view::npos)
        abort();
    for (char c : name) {
        const bool allowed = c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!allowed)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As typed or pasted: blanks normalised first.
    std::string typed = bytes;
    Glim::NormalizeBlanks(typed);
    CheckName(typed);
    // As read from "PlayerName".
    CheckName(bytes);
    // As cut from a save document's file name.
    if (bytes.size() >= 7)
        CheckName(std::string_view(bytes).substr(0, bytes.size() - 7));
    return 0;
}
