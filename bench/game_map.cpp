// Opening the map over the first placeholder scene, which reaches the twelve
// locations the map travels to (each a placeholder scene asked for work),
// beside loading the main floor's layout from the document cache alone: what
// the markers, the work questions and the rest of the opening cost over the
// floor's widgets. The demo data's floors. Options as in BenchSupport.h.

#include <cstdio>
#include <memory>
#include <string>

#include "GameBench.h"
#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "gameplay/InGameMenu.h"

using GameBench::BenchGameApp;

int main(int argc, char** argv)
{
    GameBench::BenchRun run("map");
    const std::string program = run.Program();

    if (!GameBench::GenerateProgramFolder(program, {"program.txt", "cursor.txt", "placeholder.txt", "map.txt"}))
        return 1;

    if (!run.Start("Bench"))
        return 1;
    BenchGameApp* app = run.App();
    GameBench::AddScreenWidget();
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

    return code;
}
