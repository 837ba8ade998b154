#pragma once

// What the game-level benchmarks share: the application on the test window
// system and the memory display, a file writer, and a program folder made by
// the demo-data generator from a few of its manifests.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "game/GameApp.h"
#include "platform/Display.h"
#include "platform/Window.h"

namespace GameBench {

class BenchGameApp : public GameApp {
public:
    BenchGameApp() { m_bSingleInstance = false; }
    std::unique_ptr<Platform::WindowSystem> CreateWindowSystem() override
    {
        return Platform::TestWindowSystem::Create();
    }
    std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver() override
    {
        return Platform::MemoryDisplayDriver::Create();
    }
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Generates `program` from the named manifests; false (with the reason on
// standard error) when a manifest does not parse or the generation fails.
inline bool GenerateProgramFolder(const std::string& program, std::initializer_list<const char*> manifests)
{
    DemoData::Manifest manifest;
    std::string error;
    for (const char* file : manifests) {
        const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + file;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (!DemoData::ParseManifestText(text, path, manifest, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
    }
    if (!DemoData::Generate(manifest, program, false).ok) {
        std::fprintf(stderr, "generation failed\n");
        return false;
    }
    return true;
}

} // namespace GameBench
