// The in-game menu's per-frame update (TInGameMenu::Update) over the demo
// data's heads-up layout, beside the whole game frame it is part of
// (GameApp's frame hook, which runs it once among the animations, the video
// of the chronometer button, the inventory bar and the windows): the ratio
// is the update's share of a frame, r, and r / (1 - r) its cost against the
// same frame without it. Two cases: the pointer resting on the hint button,
// and the chronometer held over a target with its lens shown. The
// allocation column must read 0 for the update once steady. Options as in
// BenchSupport.h.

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
#include "engine/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "game/Menu.h"

namespace {

using GameBench::BenchGameApp;
using GameBench::WriteText;

} // namespace

int main(int argc, char** argv)
{
    const std::string root =
        (std::filesystem::temp_directory_path() / ("velmora_bench_menu_hud_" + std::to_string(getpid()))).string();
    const std::string program = root + "/program";
    const std::string home = root + "/home";
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    if (!GameBench::GenerateProgramFolder(program, {"program.txt", "cursor.txt", "effects.txt", "hintwindow.txt",
                                                    "hintmanager.txt", "inventory.txt", "gamemenu.txt"}))
        return 1;
    WriteText(program + "/game.ini", "[Game]\nLanguage=0\n");
    // A scene's chronometer target under the heads-up layout.
    WriteText(program + "/screen/benchscene/layout.xml",
              "<WidgetLayout version=\"1\">\n  <Widget name=\"z2_Target_SA\" class=\"Bitmap\">\n"
              "    <Left value=\"400\" />\n    <Top value=\"250\" />\n    <Width value=\"120\" />\n"
              "    <Height value=\"120\" />\n  </Widget>\n</WidgetLayout>\n");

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
    app->m_Cursor.AddToScreen();
    (void)g_pLayoutManager->LoadLayout("screen\\benchscene\\layout.xml", false);
    app->m_HintWindow.LoadLayout();
    app->m_InGameMenu.LoadGameMenuLayout();
    app->m_Inventory.RestoreItemWidgets();
    app->m_HintManager.InitHintWidgets();
    // The chronometer is there: its button shows and plays its video.
    app->m_bSSPresent = true;

    TInGameMenu& menu = app->m_InGameMenu;
    Glim::WidgetManager& manager = *app->GetWidgetManager();
    hxWidget* glow = g_pLayoutManager->FindWidget("GAMEMENU_L_SS_glow_ani");
    if (glow == nullptr || g_pLayoutManager->FindWidget("GAMEMENU_R_HINTSKIP_button") == nullptr) {
        std::fprintf(stderr, "the heads-up layout did not load\n");
        return 1;
    }
    auto pointAt = [&](int x, int y) {
        manager.m_iLastMouseX = x + hxScreenMarginX();
        manager.m_iLastMouseY = y;
    };
    // Untimed before each call: the pointer and the held item of the case.
    auto onHintButton = [&] {
        if (app->m_Cursor.GetAttachedItem() != nullptr)
            app->m_Cursor.AttachItem(nullptr, 0, false);
        pointAt(974, 698);
    };
    auto chronometerOnTarget = [&] {
        if (app->m_Cursor.GetAttachedItem() != glow)
            app->m_Cursor.AttachItem(glow, 2, false);
        pointAt(460, 310);
    };
    auto frame = [&] { app->UpdateFractionHook(); };
    auto update = [&] { menu.Update(); };

    Bench::Pairs pairs;
    pairs.AddPrepared("HUD update, pointer on the hint button", "the game frame it is part of", 0.5, onHintButton,
                      update, onHintButton, frame);
    pairs.AddPrepared("HUD update, chronometer over a target", "the game frame it is part of", 0.5,
                      chronometerOnTarget, update, chronometerOnTarget, frame);
    const int code = pairs.Run(argc, argv);

    app->m_Cursor.AttachItem(nullptr, 0, false);
    hxShutdownEngine();
    app->ProcessDeferredDeletes();
    app.reset();
    std::filesystem::remove_all(root);
    return code;
}
