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

} // namespace

std::string GetSaveFolder()
{
    std::string home = Platform::GetDataHomeFolder();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    const std::string maker = home + "/Lanternfold";
    const std::string product = maker + "/Velmora Survey";
    // The data home itself may be missing on a fresh account.
    const bool made = MakeFolders(home) && Platform::MakeFolder(maker) && Platform::MakeFolder(product);
    if (!made && !g_bCreationFailureTraced.exchange(true))
        Platform::WriteNotice("Error: cannot create the save folder " + product + "\n");
    return product + "/";
}

} // namespace Game
