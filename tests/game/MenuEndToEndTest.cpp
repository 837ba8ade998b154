// The way into the game on the generated demo data, loose and packed, with
// input through the application's queue: logos, the loading screen and its
// press (packed), the intro skipped, a name typed into the welcome entry,
// the menu's exit with yes.

#include "MenuTestSupport.h"

#include <chrono>
#include <thread>

#include "platform/window/WindowMessages.h"

namespace MenuEndToEndCases {

using MenuTest::MenuFixture;
using Platform::WM_CHAR;
using Platform::WM_LBUTTONDOWN;
using Platform::WM_LBUTTONUP;
using Platform::WM_MOUSEMOVE;

class MenuEndToEnd : public MenuFixture, public ::testing::WithParamInterface<bool> {
protected:
    void PrepareProgramFolder(const std::filesystem::path& folder) override
    {
        std::filesystem::remove_all(folder);
        GameTest::GenerateDemoData(folder.string(), GetParam());
    }
    void Queue(uint32_t message, uintptr_t wParam, intptr_t lParam = 0)
    {
        m_app->QueueMessage(message, wParam, lParam);
        while (m_app->ProcessQueuedInput()) {
        }
    }
    void Press(int x, int y)
    {
        const intptr_t point = (static_cast<intptr_t>(y) << 16) | x;
        Queue(WM_MOUSEMOVE, 0, point);
        Queue(WM_LBUTTONDOWN, 1, point);
        Queue(WM_LBUTTONUP, 0, point);
        Frame();
    }
};

TEST_P(MenuEndToEnd, LogosMenuNameAndExit)
{
    m_app->LoadingFinished();
    // Each press cuts a logo short.
    for (int i = 0; i < 20 && GameApp::GetState() != STATE_MAIN_MENU; ++i) {
        Press(512, 384);
        Frames(5, 50);
    }
    ASSERT_EQ(GameApp::GetState(), STATE_MAIN_MENU);

    if (GetParam()) {
        EXPECT_TRUE(Loaded(TMenu::kLoadingLayout));
        for (int i = 0; i < 400 && !Menu().m_bPreloadWaitsForPress.load(); ++i) {
            Frame(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(Menu().m_bPreloadWaitsForPress.load());
        Frame();
        EXPECT_EQ(Property("LOADING_PRESSKEY", "Visible"), "1");
        Press(512, 384);
    }
    EXPECT_FALSE(Loaded(TMenu::kLoadingLayout));
    EXPECT_TRUE(Loaded(TMenu::kLayout));

    // The intro runs after the fade-in; its skip button ends it.
    for (int i = 0; i < 200 && !Menu().m_bFadeInDone; ++i)
        Frame(50);
    ASSERT_FALSE(Menu().m_bIntroPlayed);
    Click("INTRO_SKIP_1");
    EXPECT_TRUE(Menu().m_bIntroPlayed);
    Frames(20);
    if (Loaded(TDlgOK::kLayout))
        Click("OK_button");   // no sound device here

    ASSERT_TRUE(Loaded(TLogin::kLayout));
    for (char c : std::string("Zoe Quill"))
        Queue(WM_CHAR, static_cast<uint8_t>(c));
    Queue(WM_CHAR, '\r');
    Frames(5);
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_EQ(Property("MENU_playername", "Text"), "Zoe Quill");
    EXPECT_EQ(DiskPlayerName(), "Zoe Quill");

    Click("MenuExit");
    ASSERT_TRUE(Loaded(TDlgYN::kLayout));
    Click("YN_Yes");
    EXPECT_EQ(GameApp::GetState(), STATE_EXIT);
    EXPECT_TRUE(m_app->m_bBreakLoop);
}

INSTANTIATE_TEST_SUITE_P(DemoData, MenuEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "Loose"; });

} // namespace
