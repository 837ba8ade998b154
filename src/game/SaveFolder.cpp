#include "game/SaveFolder.h"

#include <atomic>

#include "platform/files/FileSystem.h"
#include "platform/files/Folders.h"
#include "platform/system/Trace.h"

namespace Game {

namespace {

std::atomic<bool> g_bCreationFailureTraced{false};

// Makes the folder and every missing folder above it.
bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        (void)Platform::MakeFolder(path.substr(0, slash));
    return Platform::MakeFolder(path);
}

struct SaveFolderPath {
    std::string home;
    std::string maker;
    std::string product;
};

SaveFolderPath SavePath()
{
    std::string home = Platform::GetDataHomeFolder();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    const std::string maker = home + "/Lanternfold";
    return {home, maker, maker + "/Velmora Survey"};
}

bool EndsWithNoCase(const std::string& name, std::string_view ending)
{
    if (name.size() < ending.size())
        return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        char c = name[name.size() - ending.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

std::string Unreadable(const std::string& what, const std::string& path, const std::string& reason,
                       const std::string& folder)
{
    return "The game cannot start: " + what + " " + path + " cannot be read (" + reason +
           "); the game would not find your progress and would write over it. Nothing was changed. Make the "
           "folder yours again (for example: sudo chown -R \"$USER\" \"" +
           folder + "\") and start the game again.";
}

} // namespace

std::string GetSaveFolder()
{
    const SaveFolderPath path = SavePath();
    // The data home itself may be missing on a fresh account.
    const bool made = MakeFolders(path.home) && Platform::MakeFolder(path.maker) && Platform::MakeFolder(path.product);
    if (!made && !g_bCreationFailureTraced.exchange(true))
        Platform::WriteNotice("Error: cannot create the save folder " + path.product + "\n");
    return path.product + "/";
}

std::optional<std::string> CheckSaveFolder()
{
    const SaveFolderPath path = SavePath();
    // A folder of the way that will not list hides whether the saves are
    // there; one that is not there holds none.
    for (const std::string& folder : {path.maker, path.product}) {
        if (Platform::GetFileInfo(folder))
            continue;
        const std::string above = folder.substr(0, folder.rfind('/'));
        if (Platform::ListFolder(above) || Platform::LastListMissedTheFolder())
            return std::nullopt;
        return Unreadable("the folder above its saves", above, Platform::LastListFailure(), above);
    }
    const std::optional<std::vector<Platform::FolderEntry>> entries = Platform::ListFolder(path.product);
    if (!entries) {
        if (Platform::LastListMissedTheFolder())
            return std::nullopt;
        return Unreadable("its save folder", path.product, Platform::LastListFailure(), path.product);
    }
    std::string file;
    std::string reason;
    int others = 0;
    for (const Platform::FolderEntry& entry : *entries) {
        if (entry.isFolder || !(EndsWithNoCase(entry.name, ".ini") || EndsWithNoCase(entry.name, ".xml")))
            continue;
        const std::string candidate = path.product + "/" + entry.name;
        if (Platform::File::Open(candidate, Platform::OpenMode::Read) || Platform::LastOpenMissedTheFile())
            continue;
        // A pipe or device of the name holds no player's progress; the
        // settings store reads it as missing.
        if (const std::optional<Platform::FileInfo> info = Platform::GetFileInfo(candidate); info && info->isSpecial)
            continue;
        if (file.empty()) {
            file = candidate;
            reason = Platform::LastOpenFailure();
        } else {
            ++others;
        }
    }
    if (file.empty())
        return std::nullopt;
    if (others > 0)
        file += " (and " + std::to_string(others) + (others == 1 ? " more file there)" : " more files there)");
    return Unreadable("its file", file, reason, path.product);
}

} // namespace Game
