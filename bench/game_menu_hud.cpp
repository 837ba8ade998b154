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
#include <memory>
#include <string>

#include "GameBench.h"
#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/Menu.h"

namespace {

using GameBench::BenchGameApp;
using GameBench::WriteText;

} // namespace

int main(int argc, char** argv)
{
    GameBench::BenchRun run("menu_hud");
    const std::string program = run.Program();

    if (!GameBench::GenerateProgramFolder(program, {"program.txt", "cursor.txt", "effects.txt", "hintwindow.txt",
                                                    "hintmanager.txt", "inventory.txt", "gamemenu.txt"}))
        return 1;
    // A scene's chronometer target under the heads-up layout.
    WriteText(program + "/screen/benchscene/layout.xml",
              GameBench::OneWidgetLayout("z2_Target_SA", 400, 250, 120, 120));

    if (!run.Start("Bench"))
        return 1;
    BenchGameApp* app = run.App();
    GameBench::AddScreenWidget();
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
    return code;
}
