#pragma once

// What the game-level benchmarks share: the application on the test window
// system and the memory display, a file writer, a program folder made by
// the demo-data generator from a few of its manifests (and always those of
// the screens the start needs), and the run that starts the game over that
// folder and takes it down again.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"
#include "support/SceneStubs.h"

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

// A layout of one bitmap widget with the given box, in the layout file form.
inline std::string OneWidgetLayout(const std::string& name, int left, int top, int width, int height)
{
    return "<WidgetLayout version=\"1\">\n  <Widget name=\"" + name + "\" class=\"Bitmap\">\n"
           "    <Left value=\"" + std::to_string(left) + "\" />\n    <Top value=\"" + std::to_string(top) +
           "\" />\n    <Width value=\"" + std::to_string(width) + "\" />\n    <Height value=\"" +
           std::to_string(height) + "\" />\n  </Widget>\n</WidgetLayout>\n";
}

// The manifests of the screens the game will not start without: the main
// menu, the welcome entry (with the other dialogs), the difficulty, the
// loading screen and the heads-up layout of the game menu (with the
// inventory's widgets).
constexpr const char* kStartManifests[] = {"mainmenu.txt", "dialogs.txt", "difficulty.txt", "loading.txt",
                                           "inventory.txt"};

// Generates `program` from the named manifests and the start screens';
// false (with the reason on standard error) when a manifest does not parse
// or the generation fails.
inline bool GenerateProgramFolder(const std::string& program, std::initializer_list<const char*> manifests)
{
    std::vector<std::string> files(manifests.begin(), manifests.end());
    for (const char* start : kStartManifests)
        if (std::find(files.begin(), files.end(), start) == files.end())
            files.emplace_back(start);
    DemoData::Manifest manifest;
    std::string error;
    for (const std::string& file : files) {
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

// One benchmark's game: a root folder "velmora_bench_<name>_<pid>" in the
// temporary folder with "program" and "home" in it, the data and settings
// homes pointed at "home"; Start brings the game up over "program". The
// destructor takes the engine down and removes the root.
class BenchRun {
public:
    explicit BenchRun(const std::string& name)
        : m_Root((std::filesystem::temp_directory_path() /
                  ("velmora_bench_" + name + "_" + std::to_string(getpid())))
                     .string())
    {
        std::filesystem::create_directories(Home());
        setenv("XDG_DATA_HOME", Home().c_str(), 1);
        setenv("XDG_CONFIG_HOME", Home().c_str(), 1);
    }
    BenchRun(const BenchRun&) = delete;
    BenchRun& operator=(const BenchRun&) = delete;
    ~BenchRun()
    {
        if (m_bEngine)
            hxShutdownEngine();
        if (m_pApp) {
            m_pApp->ProcessDeferredDeletes();
            m_pApp.reset();
        }
        std::filesystem::remove_all(m_Root);
    }

    const std::string& Root() const { return m_Root; }
    std::string Program() const { return m_Root + "/program"; }
    std::string Home() const { return m_Root + "/home"; }

    // Writes the program folder's "game.ini" (language 0), then starts the
    // game, its engine and its window with `player` as the current player
    // ("" for none: no state change writes a save). False, with the reason
    // on standard error, when a step fails.
    bool Start(const char* player)
    {
        WriteText(Program() + "/game.ini", "[Game]\nLanguage=0\n");
        Game::TGameSwitches switches;
        if (Game::StartUp(switches, Program() + "\\").has_value()) {
            std::fprintf(stderr, "the start-up failed\n");
            return false;
        }
        // The scenes are the stand-ins: the benchmarks measure the shell.
        RegisterSceneStandIns();
        m_pApp = std::make_unique<BenchGameApp>();
        m_pApp->m_bWindowed = true;
        m_pApp->m_bLoadingThreadDone = true;
        if (m_pApp->InitGame(false, 0).has_value()) {
            std::fprintf(stderr, "the game did not initialise\n");
            return false;
        }
        hxInitEngine(m_pApp.get(), false);
        m_bEngine = true;
        m_pApp->ShowMainWindow();
        m_pApp->GetMenu()->GetLogin().SetName(player);
        return true;
    }
    BenchGameApp* App() { return m_pApp.get(); }

private:
    std::string m_Root;
    std::unique_ptr<BenchGameApp> m_pApp;
    bool m_bEngine = false;
};

// The "Screen" widget the scenes and the menu draw under, made when the
// layouts have none.
inline void AddScreenWidget()
{
    if (g_pLayoutManager->FindWidget("Screen") == nullptr)
        (void)g_pLayoutManager->CreateWidget("Screen", "Screen", nullptr, "");
}

} // namespace GameBench
