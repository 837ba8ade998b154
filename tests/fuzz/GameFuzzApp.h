// The application the game's fuzz targets load into: made once per target,
// without a window or the engine, its save folder below a private temporary
// home.
#pragma once

#include "game/GameApp.h"

#include <cstdlib>
#include <memory>
#include <string>

inline std::unique_ptr<GameApp> MakeFuzzGameApp(const char* tag)
{
    std::string folder = std::string("/tmp/velmora_fuzz_") + tag + "_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        std::abort();
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return std::make_unique<GameApp>();
}
