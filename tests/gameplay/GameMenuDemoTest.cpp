// The game menu over a test scene on the demo data, played through the
// window system: the heads-up panels, the fast menu opened and resumed by
// clicks, the task list and the banner, the collectible counter, the
// chronometer held over a target, over 600 frames with no miss. The hint
// button on the real menu while a page or the found window covers the
// scene, and a load of the menu's element on the real heads-up layout.

#include <tinyxml.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "DemoHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "gameplay/HintManager.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/TaskWindow.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"

namespace SceneTest {
namespace GameMenuDemoCases {

class GameMenuDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"program.txt", "sounds.txt", "inventory.txt", "gamemenu.txt", "fastmenu.txt",
                                     "tasks.txt", "sceneryobjectsfound.txt"});
    }
    // The test scene with a chronometer target, entered as a scene enters:
    // the menu's listener, the hint window, the heads-up layout, the bar.
    void Start()
    {
        StartScene({{"z2_Target_SA", 400, 250, 120, 120, ""}, {"DemoPlain", 650, 250, 100, 100, ""}}, 1024,
                   [](TestScene& scene) {
                       GameApp* app = GameApp::Get();
                       app->m_InGameMenu.SetListener(&scene);
                       app->m_HintWindow.LoadLayout();
                       app->m_InGameMenu.LoadGameMenuLayout();
                       GameApp::GetInventory()->RestoreItemWidgets();
                       GameApp::GetHintManager()->InitHintWidgets();
                   });
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_HintManager.Init();
        m_app->m_HintManager.SetHintMaker(m_pScene);
    }
    TInGameMenu& Menu() { return m_app->m_InGameMenu; }
    TTaskWindow& Tasks() { return m_app->m_TaskWindow; }
};

TEST_F(GameMenuDemo, MenuTasksCounterAndChronometerOverSixHundredFrames)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    int frames = 0;
    auto run = [&](int count) {
        Step(count);
        frames += count;
    };
    run(10);
    // Both lists empty: the inventory's panel; the guide button never shows.
    EXPECT_TRUE(Visible("GAMEMENU_inventory_panel"));
    EXPECT_FALSE(Visible("GAMEMENU_list_panel"));
    EXPECT_TRUE(Visible("GAMEMENU_heart"));
    EXPECT_FALSE(Visible("GAMEMENU_L_GUIDE_button"));
    hxRect clip{};
    g_pLayoutManager->GetLayerRect(&clip, 9);
    EXPECT_EQ(clip.mY, 640);

    // The fast menu by its button; the game stands still until resumed.
    Click("GAMEMENU_menu_button");
    ASSERT_NE(Find("FASTMENU_resume"), nullptr);
    run(60);
    EXPECT_TRUE(Menu().IsPaused());
    const double frozen = hxGameTime();
    run(50);
    EXPECT_EQ(hxGameTime(), frozen);
    Click("FASTMENU_resume");
    EXPECT_FALSE(Menu().IsPaused());
    EXPECT_EQ(Find("FASTMENU_resume"), nullptr);
    run(50);
    EXPECT_NEAR(hxGameTime(), frozen + 0.5, 0.05);

    // The open tasks from their button, closed by a press after a second.
    m_pSounds->m_Calls.clear();
    Click("GAMEMENU_task_button");
    ASSERT_TRUE(Tasks().IsOpen());
    const std::vector<std::string> open = m_app->GetOpenTasks();
    EXPECT_EQ(Property("tasks_Text"), open.front());
    EXPECT_EQ(Played("SE_menu_newtask"), 1);
    run(120);
    ClickAt(100, 500);
    EXPECT_FALSE(Tasks().IsOpen());
    run(50);
    EXPECT_EQ(Find("tasks_Text"), nullptr);

    // The banner of the last task, moved by its offsets.
    m_app->GetMenu()->m_Difficulty.m_iOptions |= 0x20;
    Tasks().ShowNewTask(open, false, 300, 0);
    EXPECT_EQ(Property("newtask_Text1"), open.back());
    EXPECT_EQ(Find("newtask_back")->GetInt("Left"), 112 + 300);
    run(120);
    ClickAt(100, 500);
    run(50);
    EXPECT_EQ(Find("newtask_Text1"), nullptr);

    // The butterflies counter while the pointer is over the heart.
    Hover("GAMEMENU_heart");
    EXPECT_TRUE(Visible("GAMEMENU_itemname"));
    EXPECT_EQ(Property("GAMEMENU_itemname"), "Butterflies found: 0/46");
    Hover("DemoPlain");
    EXPECT_FALSE(Visible("GAMEMENU_itemname"));

    // The chronometer, once present, taken from its button and held over a
    // target: the lens shows and follows the pointer; off the target it
    // hides.
    m_app->m_bSSPresent = true;
    run(1);
    std::string image;
    Find("GAMEMENU_L_SS_ani")->GetProperty("Image", image);
    EXPECT_EQ(image, "video\\clock_effect_HUD_active.ogg");
    Click("GAMEMENU_L_SS_button");
    EXPECT_EQ(Carried(), "GAMEMENU_L_SS_glow_ani");
    Hover("z2_Target_SA");
    run(5);
    EXPECT_TRUE(Menu().m_bLensShown);
    EXPECT_TRUE(Visible("GAMEMENU_SS_ani_lens"));
    EXPECT_FALSE(Visible("GAMEMENU_L_LENS_b_up"));
    EXPECT_EQ(Find("GAMEMENU_SS_ani_lens")->GetInt("Left"), hxMouseX() - 60);
    Hover("DemoPlain");
    run(5);
    EXPECT_FALSE(Menu().m_bLensShown);
    m_app->m_Cursor.AttachItem(nullptr, 0, false);
    run(5);
    EXPECT_FALSE(Visible("GAMEMENU_SS_ani_lens"));
    EXPECT_TRUE(Visible("GAMEMENU_L_LENS_b_up"));

    if (frames < 600)
        run(600 - frames);
}

TEST_F(GameMenuDemo, TheHintButtonRefusesWhileThePagesCoverTheScene)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->m_OnHint = [](TestScene&) { return true; };
    m_app->GetMenu()->m_Difficulty.m_fHintTime = 40.0f;
    m_app->m_bSSPresent = true;
    const struct {
        const char* name;
        bool journal;
        bool guide;
        bool chronometer;  // picked up by its button
        bool asked;
    } cases[] = {
        {"journal open", true, false, false, false},
        {"guide open", false, true, false, false},
        {"holding the chronometer", false, false, true, false},
        {"nothing open", false, false, false, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_app->m_HintManager.Reset();
        m_app->m_HintManager.SetHintMaker(m_pScene);
        m_pScene->m_iHintsAsked = 0;
        m_pSounds->m_Calls.clear();
        Menu().m_bJournalOpen = entry.journal;
        Menu().m_bGuideOpen = entry.guide;
        Step(1);
        if (entry.chronometer) {
            Click("GAMEMENU_L_SS_button");
            ASSERT_EQ(Carried(), "GAMEMENU_L_SS_glow_ani");
        }
        // A page hides the hint face; the button stays to be pressed.
        EXPECT_EQ(Visible("GAMEMENU_R_HINT_text"), !entry.journal && !entry.guide);
        Click(THintManager::kButton);
        EXPECT_EQ(m_pScene->m_iHintsAsked, entry.asked ? 1 : 0);
        EXPECT_EQ(Played("SE_HINT_USED"), entry.asked ? 1 : 0);
        m_app->m_Cursor.AttachItem(nullptr, 0, false);
        Menu().m_bJournalOpen = false;
        Menu().m_bGuideOpen = false;
    }
}

// The found window takes every click until its OK: the hint button beside
// it answers none; after the OK has run the scene's callback it answers.
TEST_F(GameMenuDemo, TheFoundWindowHoldsTheClicksUntilItsOK)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->m_OnHint = [](TestScene&) { return true; };
    m_app->GetMenu()->m_Difficulty.m_fHintTime = 40.0f;
    m_app->m_bSSPresent = true;
    m_app->m_HintManager.Reset();
    m_app->m_HintManager.SetHintMaker(m_pScene);
    int closed = 0;
    m_app->m_FoundWindow.Show({}, std::make_unique<TestCallback>([&closed] { ++closed; }));
    Step(60);
    ClickBeneath(THintManager::kButton);
    EXPECT_EQ(m_pScene->m_iHintsAsked, 0);
    EXPECT_TRUE(m_app->m_FoundWindow.IsShown());
    Click("sof_ok");
    Step(10);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(m_app->m_FoundWindow.IsShown());
    Click(THintManager::kButton);
    EXPECT_EQ(m_pScene->m_iHintsAsked, 1);
}

TEST_F(GameMenuDemo, ALoadReloadsTheHudAndSetsUpTheListAndTheHintText)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Menu().SetFinalAction("Find broken things");
    TiXmlElement scene("Screen_Demo");
    Menu().Save(&scene);
    Menu().SetFinalAction("");
    // What the load must undo: a list entry, a turned heart (a property its
    // layout does not name), the hint text's order.
    m_app->m_HiddenObjectsList.AddObjectToFind("Thing1", 1, 1, false);
    ASSERT_EQ(m_app->m_HiddenObjectsList.GetUsedCount(), 1);
    Find("GAMEMENU_heart")->SetProperty("Rotate", "45", 0);
    Find("hint_text")->SetProperty("zOrder", "5", 0);

    Menu().Load(&scene);
    EXPECT_EQ(Menu().GetFinalAction(), "Find broken things");
    EXPECT_EQ(Find("GAMEMENU_heart")->GetInt("Rotate"), 0);
    EXPECT_EQ(m_app->m_HiddenObjectsList.GetUsedCount(), 0);
    EXPECT_EQ(Find("hint_text")->GetInt("zOrder"), 254);
    EXPECT_FALSE(Visible("hint_top"));
    // The final-action text shows the list panel, and the text once the
    // bar has slid open.
    Step(30);
    EXPECT_TRUE(Visible("GAMEMENU_list_panel"));
    EXPECT_FALSE(Visible("GAMEMENU_inventory_panel"));
    EXPECT_EQ(Property("GameMenuAction"), "Find broken things");
}

// Items of the bar named like the fast menu's four buttons, from a
// template that makes them: the fast menu loaded over them is whole. Its
// buttons answer with their own callbacks, the items step aside hidden
// (the trace names them), and resume closes the menu by a click.
TEST_F(GameMenuDemo, AFastMenuLoadedOverItemsOfItsButtonsNamesKeepsItsButtons)
{
    const std::pair<const char*, const char*> buttons[] = {{"FASTMENU_resume", "FastMenuResume"},
                                                          {"FASTMENU_options", "FastMenuOptions"},
                                                          {"FASTMENU_credits", "FastMenuCredits"},
                                                          {"FASTMENU_exit", "FastMenuExit"}};
    const std::string path = m_program.String() + "/screen/inventory/layout.xml";
    std::ifstream file(path, std::ios::binary);
    std::string layout((std::istreambuf_iterator<char>(file)), {});
    file.close();
    std::string extra;
    for (const auto& [button, callback] : buttons)
        extra += "<Widget name=\"" + std::string(button) + "\" class=\"Bitmap\"><Visible value=\"0\" /></Widget>\n";
    layout.insert(layout.rfind("</WidgetLayout>"), extra);
    m_program.Write("screen/inventory/layout.xml", layout);
    Start();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& [button, callback] : buttons)
        m_app->m_Inventory.AddItem("Key", button, 0, true, false);
    Step(30);
    ASSERT_EQ(Property("FASTMENU_exit", "OnClickCallback"), "INVItemClicked");

    const Platform::ScopedTraceCapture trace;
    Click("GAMEMENU_menu_button");
    Step(60);
    for (const auto& [button, callback] : buttons) {
        SCOPED_TRACE(button);
        int x = 0;
        int y = 0;
        EXPECT_TRUE(CentreOf(button, x, y));
        EXPECT_EQ(Property(button, "OnClickCallback"), callback);
        EXPECT_NE(trace.Text().find("\"" + std::string(button) + "\" was held by a widget of screen\\inventory\\layout.xml"),
                  std::string::npos);
        const std::string aside = std::string(button) + "~1";
        ASSERT_NE(Find(aside.c_str()), nullptr);
        EXPECT_FALSE(Visible(aside.c_str()));
    }
    Click("FASTMENU_resume");
    EXPECT_FALSE(Menu().IsPaused());
    EXPECT_EQ(Find("FASTMENU_resume"), nullptr);
}

// The heart's stained-glass window on the demo data, with the pointer
// placed every frame: a piece taken follows the mouse and stays on the
// pointer while the player rests or tries a wrong place, until its own
// place takes it.
class CollectiblesDemo : public GameMenuDemo {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"program.txt", "sounds.txt", "inventory.txt", "gamemenu.txt", "fastmenu.txt",
                                     "tasks.txt", "sceneryobjectsfound.txt", "extras.txt"});
    }
};

TEST_F(CollectiblesDemo, APieceFollowsThePointerUntilItsPlaceTakesIt)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    for (int piece : {2, 3})
        m_app->SetCollectibleFound(piece);
    Click("GAMEMENU_heart");
    Step(60);
    ASSERT_TRUE(Loaded("screen\\dlg_collectibles\\layout.xml"));
    Click("COLLECTIBLE_u_icon2");
    ASSERT_EQ(Carried(), "COLLECTIBLE_u_icon2");
    hxWidget* piece = Find("COLLECTIBLE_u_icon2");
    for (const auto& [x, y] : {std::pair{300, 380}, std::pair{640, 300}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, y));
        Turns();
        Step(100);
        EXPECT_EQ(Carried(), "COLLECTIBLE_u_icon2");
        EXPECT_NEAR(piece->GetLeft() + static_cast<float>(piece->GetWidth()) / 2, static_cast<float>(x), 1.0f);
        EXPECT_NEAR(piece->GetTop() + static_cast<float>(piece->GetHeight()) / 2, static_cast<float>(y), 1.0f);
    }
    Click("COLLECTIBLE_Target_icon3");
    Step(100);
    EXPECT_EQ(Carried(), "COLLECTIBLE_u_icon2");
    EXPECT_EQ(m_app->ReadCollectibleSetFlags(), 0u);
    Click("COLLECTIBLE_Target_icon2");
    Step(10);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(m_app->ReadCollectibleSetFlags(), uint64_t{1} << 2);
    EXPECT_FALSE(Visible("COLLECTIBLE_u_icon2"));
}

} // namespace
} // namespace SceneTest
