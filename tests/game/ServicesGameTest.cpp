// GameApp's services in the running program over the generated demo data,
// with input through the window and the application's queue: the second tester name in
// scene 1's screen (Tab and 'H'), and the travel dialog for 1091 with its
// OK button clicked.

#include <gtest/gtest.h>

#include <string>

#include "GameTestSupport.h"
#include "engine/widgets/hxWidget.h"
#include "game/ShellTables.h"
#include "platform/window/WindowMessages.h"
#include "storage/GroupFileStore.h"

namespace ServicesGameCases {

class ServicesInGame : public GameTest::GameFixture {
protected:
    void SetUp() override
    {
        GameTest::GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(GameTest::GenerateDemoData(m_program.String(), false));
        m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\nPlayerName=kolbrand\n");
        StartApp();
        ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
        m_app->SetState(STATE_SCREEN_01, false);
        Run(50);
        ASSERT_EQ(GameApp::GetState(), STATE_SCREEN_01);
    }
    // A key pressed and let go on the window, as its window system reports
    // it.
    void PressKey(int key)
    {
        m_app->TestWindows().Key(m_app->MainWindow(), key, true);
        Run(50);
        m_app->TestWindows().Key(m_app->MainWindow(), key, false);
        Run(50);
    }
};

TEST_F(ServicesInGame, TheSecondTesterTogglesTheOverlayAndAsksForAHint)
{
    ASSERT_TRUE(m_app->IsTesterProfile(2));
    EXPECT_FALSE(m_app->m_bDebugOverlay);
    PressKey(9);
    EXPECT_TRUE(m_app->m_bDebugOverlay);
    PressKey(72);
    EXPECT_EQ(m_app->m_HintManager.m_iDebugHints, 1);
    PressKey(9);
    EXPECT_FALSE(m_app->m_bDebugOverlay);
    EXPECT_EQ(m_app->m_HintManager.m_iDebugSkips, 0);
}

TEST_F(ServicesInGame, TheTravelDialogShowsItsPictureAndOkTravels)
{
    m_app->ShowTeleportDialog(1091);
    hxWidget* picture = g_pLayoutManager->FindWidget("T_image");
    ASSERT_NE(picture, nullptr);
    std::string image;
    picture->GetProperty("Image", image);
    EXPECT_EQ(image, "screen\\dlg_teleport\\screen_09");
    EXPECT_GE(Glim::GroupFileStore::FindEntry("screen\\dlg_teleport\\screen_09.png"), 0);

    hxWidget* ok = g_pLayoutManager->FindWidget("T_ok");
    ASSERT_NE(ok, nullptr);
    m_app->Click(static_cast<int>(ok->GetLeft()) + ok->GetWidth() / 2 + hxScreenMarginX(),
                 static_cast<int>(ok->GetTop()) + ok->GetHeight() / 2);
    Run(100);
    EXPECT_EQ(GameApp::GetState(), 24);
    EXPECT_EQ(g_pLayoutManager->GetLayoutSet(kTeleportLayout), nullptr);
}

} // namespace
