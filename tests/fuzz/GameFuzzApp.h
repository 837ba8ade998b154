// The application the game's fuzz targets load into: made once per target,
// without a window or the engine, the scene stand-in for every state without
// a class, its save folder below a private temporary home (in memory where
// the system offers it: targets that save write and flush files on every
// input).
#pragma once

#include "game/GameApp.h"
#include "storage/GroupFileStore.h"
#include "support/SceneStubs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include <unistd.h>

// A program file the application reads as it is made: its path below the
// program folder ('/' between folders) and its text.
struct FuzzProgramFile {
    const char* path;
    std::string text;
};

// The bar's item template holding those items.
inline FuzzProgramFile FuzzItemTemplate(std::initializer_list<const char*> items)
{
    std::string text = "<WidgetLayout version=\"1\">";
    for (const char* item : items)
        text += std::string("<Widget name=\"") + item + "\" class=\"Bitmap\"/>";
    return {"screen/inventory/layout.xml", text + "</WidgetLayout>"};
}

// With `programFiles` the file store is set up on a program folder holding
// them, below the same temporary home.
inline std::unique_ptr<GameApp> MakeFuzzGameApp(const char* tag,
                                                std::initializer_list<FuzzProgramFile> programFiles = {})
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
    if (programFiles.size() != 0) {
        const std::filesystem::path program = std::filesystem::path(folder) / "program";
        for (const FuzzProgramFile& file : programFiles) {
            const std::filesystem::path path = program / file.path;
            std::filesystem::create_directories(path.parent_path());
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (out == nullptr || std::fputs(file.text.c_str(), out) < 0 || std::fclose(out) != 0)
                std::abort();
        }
        Glim::GroupFileStore::Init(program.string() + "/");
    }
    RegisterSceneStandIns();
    return std::make_unique<GameApp>();
}
