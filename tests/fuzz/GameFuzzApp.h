// The application the game's fuzz targets load into: made once per target,
// without a window or the engine, the scene stand-in for every state without
// a class, its save folder below a private temporary home (in memory where
// the system offers it: targets that save write and flush files on every
// input).
#pragma once

#include "game/GameApp.h"
#include "support/SceneStubs.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

inline std::unique_ptr<GameApp> MakeFuzzGameApp(const char* tag)
{
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = base + "/velmora_fuzz_" + tag + "_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        std::abort();
    // Removed when the run ends. Never destroyed: the clean-up at exit
    // still needs it.
    static const std::string& made = *new std::string(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    RegisterSceneStandIns();
    return std::make_unique<GameApp>();
}
