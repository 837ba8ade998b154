// Opening the map over the first placeholder scene, which reaches the twelve
// locations the map travels to (each a placeholder scene asked for work),
// beside loading the main floor's layout from the document cache alone: what
// the markers, the work questions and the rest of the opening cost over the
// floor's widgets. The demo data's floors. Options as in BenchSupport.h.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "GameBench.h"
#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "engine/hxLayoutManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "gameplay/InGameMenu.h"

using GameBench::BenchGameApp;
using GameBench::WriteText;

int main(int argc, char** argv)
{
    const std::string root =
        (std::filesystem::temp_directory_path() / ("velmora_bench_map_" + std::to_string(getpid()))).string();
    const std::string program = root + "/program";
    const std::string home = root + "/home";
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    if (!GameBench::GenerateProgramFolder(program, {"program.txt", "cursor.txt", "placeholder.txt", "map.txt"}))
        return 1;
    WriteText(program + "/game.ini", "[Game]\nLanguage=0\n");

    Game::TGameSwitches switches;
    if (Game::StartUp(switches, program + "\\").has_value())
        return 1;
    auto app = std::make_unique<BenchGameApp>();
    app->m_bWindowed = true;
    app->m_bLoadingThreadDone = true;
    if (app->InitGame(false, 0).has_value())
        return 1;
    hxInitEngine(app.get(), false);
    app->ShowMainWindow();
    app->GetMenu()->GetLogin().SetName("Bench");
    if (g_pLayoutManager->FindWidget("Screen") == nullptr)
        (void)g_pLayoutManager->CreateWidget("Screen", "Screen", nullptr, "");
    app->SetState(STATE_SCREEN_01, false);
    if (GameApp::GetState() != STATE_SCREEN_01) {
        std::fprintf(stderr, "the first scene did not start\n");
        return 1;
    }

    TInGameMenu& menu = app->m_InGameMenu;
    // Deleted widgets wait for the deferred deletion; it runs outside the
    // timing after every close.
    auto settle = [&] { Bench::Untimed([&] { app->ProcessDeferredDeletes(); }); };
    Bench::Pairs pairs;
    pairs.Add("map opened over 12 reachable scenes", "its floor loaded from the cache", 2.0,
              [&] {
                  menu.OpenMap(1);
                  Bench::Untimed([&] { menu.CloseMap(); });
                  settle();
              },
              [&] {
                  (void)g_pLayoutManager->LoadLayout(TInGameMenu::kMapLayout, false);
                  Bench::Untimed([&] { g_pLayoutManager->UnloadLayout(TInGameMenu::kMapLayout); });
                  settle();
              });
    const int code = pairs.Run(argc, argv);

    hxShutdownEngine();
    app->ProcessDeferredDeletes();
    app.reset();
    std::filesystem::remove_all(root);
    return code;
}
