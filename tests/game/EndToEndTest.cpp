// The program in process on SDL's dummy drivers over the generated demo
// data, loose and packed, with the player "Tester": logos, main menu, a
// scene and back, and "MenuExit" clicked through the input queue.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "GameTestSupport.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/Menu.h"

namespace EndToEndCases {

class EndToEnd : public GameTest::GameFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GameTest::GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(GameTest::GenerateDemoData(m_program.String(), GetParam()));
        m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\nPlayerName=Tester\n");
    }

    // A point near the top of a widget, in window coordinates (the menu's
    // intro texts lie over the lower half of its exit button until the
    // menu hides them).
    void ClickWidget(const char* name)
    {
        hxWidget* widget = g_pLayoutManager->FindWidget(name);
        ASSERT_NE(widget, nullptr) << name;
        m_app->Click(static_cast<int>(widget->GetLeft()) + widget->GetWidth() / 2 + hxScreenMarginX(),
                     static_cast<int>(widget->GetTop()) + 8);
    }

    GameTest::ScopedEnv m_video{"SDL_VIDEODRIVER", "dummy"};
    GameTest::ScopedEnv m_audio{"SDL_AUDIODRIVER", "dummy"};
};

TEST_P(EndToEnd, LogosMenuSceneAndExit)
{
    StartApp({}, /*useSdl=*/true);
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    // The menu draws and presents (a few frames only: drawing is what
    // costs under the sanitizers).
    const int presents = m_app->m_iPresentCount;
    m_app->m_bDraw = true;
    Run(40);
    m_app->m_bDraw = false;
    EXPECT_GT(m_app->m_iPresentCount, presents);
    EXPECT_EQ(StatesEntered(), (std::vector<int>{1, 2, 3, 4}));
    std::string name;
    m_app->GetMenu()->GetPlayerName(name);
    EXPECT_EQ(name, "Tester");

    // Into the first scene: its state is saved once it is entered.
    m_trace.Clear();
    m_app->SetState(STATE_SCREEN_01, false);
    Run(100);
    const std::string entered = m_trace.Text();
    const size_t state = entered.find("GameApp: state 9 STATE_SCREEN_01");
    const size_t profile = entered.find("TMenu: profile save");
    ASSERT_NE(state, std::string::npos);
    ASSERT_NE(profile, std::string::npos);
    EXPECT_LT(state, profile);
    EXPECT_EQ(CountInTrace("TMenu: profile save"), 1);
    // The document on disk was written after the entry: it names the scene.
    std::ifstream saved(SavePath(), std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(document.find("stateStr=\"STATE_SCREEN_01\""), std::string::npos) << document;
    hxWidget* title = g_pLayoutManager->FindWidget("PlaceholderTitle");
    ASSERT_NE(title, nullptr);
    std::string text;
    title->GetProperty("Text", text);
    EXPECT_EQ(text, "STATE_SCREEN_01");

    // Back to the menu: the scene is saved before it is left.
    m_trace.Clear();
    ClickWidget("PlaceholderBack");
    Run(100);
    EXPECT_EQ(m_app->m_iState, STATE_MAIN_MENU);
    EXPECT_EQ(CountInTrace("TMenu: profile save"), 1);

    // Packed data: the first entry read the data in the preload thread and
    // waits for a press before the menu comes.
    if (GetParam()) {
        for (int i = 0; i < 2000 && !m_app->GetMenu()->m_bPreloadWaitsForPress.load(); ++i) {
            Run(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (m_app->GetMenu()->m_bPreloadPending) {
            m_app->Click(512, 384);
            Run(40);
        }
        EXPECT_FALSE(m_app->GetMenu()->m_bPreloadPending);
    }

    // Exit from the menu asks first; yes ends the loop. The menu has
    // appeared (it holds the mouse while it fades in), the intro of this
    // entry is skipped (the menu's buttons wait for it) and the no-device
    // message closed.
    for (int i = 0; i < 300 && g_pLayoutManager->IsChanging(); ++i)
        Run(10);
    hxRegisterCallback::Run("INTRO_SKIP_1", nullptr);
    Run(20);
    if (g_pLayoutManager->GetLayoutSet(TDlgOK::kLayout) != nullptr)
        ClickWidget("OK_button");
    Run(20);
    ClickWidget("BUTTON_Exit");
    Run(40);
    ClickWidget("YN_Yes");
    Run(100);
    EXPECT_EQ(m_app->m_iState, STATE_EXIT);
    EXPECT_TRUE(m_app->m_bShutdown);

    m_trace.Clear();
    StopApp();
    EXPECT_EQ(CountInTrace("stub: freed TScreen_"), 37);
    EXPECT_TRUE(Platform::RecordedMisses().empty()) << ::testing::PrintToString(Platform::RecordedMisses());
}

INSTANTIATE_TEST_SUITE_P(DemoData, EndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "Loose"; });

} // namespace
