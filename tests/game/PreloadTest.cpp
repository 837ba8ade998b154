// The loading screen and the preload thread of a packed data folder: when
// it shows, which folders it reads, the progress mark, the press, and the
// thread stopped and joined in the middle of its work.

#include "MenuTestSupport.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxDocumentCache.h"
#include "engine/localisation/hxLocalization.h"
#include "platform/system/ProcessEnd.h"

namespace PreloadCases {

using MenuTest::MenuFixture;

int g_iMemoryMB = 1000;
int FakeMemory()
{
    return g_iMemoryMB;
}

class Preload : public MenuFixture {
protected:
    void PrepareProgramFolder(const std::filesystem::path&) override
    {
        if (m_bPacked)
            m_program.Write("newgrp.grp", "");
        m_program.Write("fonts/lang0/font.txt", "glyphs");
        for (const char* folder : {"SCREEN_1", "SCREEN_12", "SCREEN_20", "SCREEN_24", "SCREEN_3", "extras"}) {
            m_program.Write(std::string("screen/") + folder + "/layout.xml",
                            GameTest::LayoutText({{"TextLabel", "x"}}));
        }
        for (int i = 0; i < m_iExtraFiles; ++i)
            m_program.Write("screen/SCREEN_1/part" + std::to_string(i) + ".xml",
                            GameTest::LayoutText({{"TextLabel", "x"}}));
    }
    void SetUp() override
    {
        g_iMemoryMB = 1000;
        MenuFixture::SetUp();
        Menu().m_pfnPhysicalMemoryMB = FakeMemory;
    }
    // Until the thread has finished every folder (it reads real files).
    void WaitForThread()
    {
        for (int i = 0; i < 20000 && Menu().m_uPreloadIndex.load() < Menu().m_PreloadFolders.size(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(Menu().m_uPreloadIndex.load(), Menu().m_PreloadFolders.size());
    }

    bool m_bPacked = true;
    int m_iExtraFiles = 0;
};

class Unpacked : public Preload {
protected:
    void SetUp() override
    {
        m_bPacked = false;
        Preload::SetUp();
    }
};

TEST_F(Unpacked, NoPackNoLoadingScreen)
{
    m_app->SetState(STATE_MAIN_MENU, false);
    EXPECT_FALSE(Menu().m_bPreloadPending);
    EXPECT_FALSE(Loaded(TMenu::kLoadingLayout));
    EXPECT_TRUE(Loaded(TMenu::kLayout));
    EXPECT_TRUE(Menu().m_PreloadFolders.empty());
    // Without fade-in and intro files both end at once; a later entry is not
    // left busy by a fade-in that finished inside the entry.
    EXPECT_TRUE(Menu().m_bIntroPlayed);
    EXPECT_FALSE(Menu().m_bBusy);
    m_app->SetState(STATE_MAIN_MENU, false);
    EXPECT_FALSE(Menu().m_bBusy);
}

TEST_F(Preload, LittleMemoryReadsTheFontFolderAloneThenWaitsForAPress)
{
    m_app->SetState(STATE_MAIN_MENU, false);
    EXPECT_TRUE(Loaded(TMenu::kLoadingLayout));
    EXPECT_FALSE(Loaded(TMenu::kLayout));
    EXPECT_EQ(Menu().m_PreloadFolders, (std::vector<std::string>{"FONTS\\LANG0\\"}));
    WaitForThread();
    Frame();
    EXPECT_EQ(Property("LOADING_progress", "Left"), "778.000000");
    EXPECT_EQ(Property("LOADING_PRESSKEY", "Visible"), "1");
    EXPECT_FALSE(hxIsStorePreloadRunning());
    Menu().OnMouseDown(10, 10, 0, 1);
    Frame();
    EXPECT_FALSE(Menu().m_bPreloadPending);
    EXPECT_FALSE(Loaded(TMenu::kLoadingLayout));
    EXPECT_TRUE(Loaded(TMenu::kLayout));
}

// A recorded run (and its replay) cannot let the thread's speed decide what
// the first frame after the fade-in shows: it waits for the thread there.
TEST_F(Preload, ARecordedRunsFirstFrameFindsThePreloadDone)
{
    for (int i = 0; i < 400; ++i)
        m_program.Write("screen/SCREEN_1/part" + std::to_string(i) + ".xml", GameTest::LayoutText({{"TextLabel", "x"}}));
    g_iMemoryMB = 4000;
    Glim::GroupFileStore::Init(m_program.ProgramPath());
    m_app->m_bRecordingDemo = true;
    m_app->SetState(STATE_MAIN_MENU, false);
    Frame();
    EXPECT_GT(Menu().m_PreloadFolders.size(), 1u);
    EXPECT_EQ(Menu().m_uPreloadIndex.load(), Menu().m_PreloadFolders.size());
    EXPECT_EQ(Property("LOADING_PRESSKEY", "Visible"), "1");
    EXPECT_FALSE(hxIsStorePreloadRunning());
    m_app->m_bRecordingDemo = false;
}

// Nor does an end signal wait for a large preload: the recorded run ends its
// wait for the thread and leaves the loading screen as it was, the thread
// still reading, and the program's end stops it. The documents take the
// thread seconds under the sanitizers; the signal comes after a tenth of one.
TEST_F(Preload, AnEndSignalIsNotKeptWaitingByARecordedRunsPreload)
{
    std::vector<GameTest::W> widgets;
    for (int i = 0; i < 15000; ++i)
        widgets.push_back({"TextLabel", "label" + std::to_string(i)});
    const std::string large = GameTest::LayoutText(widgets);
    for (int i = 0; i < 12; ++i)
        m_program.Write("screen/SCREEN_1/large" + std::to_string(i) + ".xml", large);
    g_iMemoryMB = 4000;
    Glim::GroupFileStore::Init(m_program.ProgramPath());
    m_app->m_bRecordingDemo = true;
    Platform::InstallEndSignalHandlers();
    // While the entry waits for the thread (the fade-in ends at once here).
    std::thread signal([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)std::raise(SIGTERM);
    });
    m_app->SetState(STATE_MAIN_MENU, false);
    signal.join();
    EXPECT_LT(Menu().m_uPreloadIndex.load(), Menu().m_PreloadFolders.size());
    EXPECT_TRUE(hxIsStorePreloadRunning());
    EXPECT_TRUE(Menu().m_bPreloadPending);
    EXPECT_TRUE(Loaded(TMenu::kLoadingLayout));
    EXPECT_FALSE(Loaded(TMenu::kLayout));
    Menu().StopPreload();
    EXPECT_FALSE(hxIsStorePreloadRunning());
    Platform::RemoveEndSignalHandlers();
    m_app->m_bRecordingDemo = false;
}

TEST_F(Preload, PressBeforeTheEndIsIgnored)
{
    // Built, not started: the fade-in has not ended.
    m_program.Write("screen/mainmenu/fadein.xml", GameTest::AnimationOf("LOGO", 30));
    Glim::GroupFileStore::Init(m_program.ProgramPath());
    m_app->SetState(STATE_MAIN_MENU, false);
    ASSERT_FALSE(Menu().m_bFadeInDone);
    Menu().OnMouseDown(10, 10, 0, 1);
    Frame();
    EXPECT_FALSE(Menu().m_bPreloadWaitsForPress.load());
    for (int i = 0; i < 200 && !Menu().m_bFadeInDone; ++i)
        Frame(50);
    WaitForThread();
    Frame();
    EXPECT_TRUE(Menu().m_bPreloadPending);
    EXPECT_TRUE(Loaded(TMenu::kLoadingLayout));
    EXPECT_EQ(Property("LOADING_PRESSKEY", "Visible"), "1");
}

TEST_F(Preload, SceneFoldersWithEnoughMemory)
{
    struct Case {
        int language;
        int memory;
        std::vector<std::string> folders;
    };
    const std::vector<Case> cases = {
        {0, 1499, {"FONTS\\LANG0\\"}},
        {0, 1500,
         // Every folder but those of "SCREEN" with "_2", "_3" or "_4".
         {"FONTS\\LANG0\\", "screen\\DLG_TUTORIALYESNO\\", "screen\\EXTRAS\\", "screen\\LOADING\\",
          "screen\\LOGIN\\", "screen\\MAINMENU\\", "screen\\OK\\", "screen\\SCREEN_12\\", "screen\\SCREEN_1\\",
          "screen\\SELECTPLAYER\\", "screen\\YESNO\\"}},
        {10, 1000, {"FONTS\\LANG10\\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        StopApp();
        StartApp();
        g_iMemoryMB = c.memory;
        Menu().m_pfnPhysicalMemoryMB = FakeMemory;
        g_Localization.m_iLanguage = static_cast<uint8_t>(c.language);
        m_app->SetState(STATE_MAIN_MENU, false);
        EXPECT_EQ(Menu().m_PreloadFolders, c.folders);
        WaitForThread();
    }
    g_Localization.m_iLanguage = static_cast<uint8_t>(0);
}

TEST_F(Preload, DocumentsAreParsedIntoTheCache)
{
    g_iMemoryMB = 4000;
    m_app->SetState(STATE_MAIN_MENU, false);
    WaitForThread();
    // Gone from disk: the layout comes from the preloaded parse.
    std::filesystem::remove(m_program.Path() / "screen/SCREEN_12/layout.xml");
    EXPECT_NE(g_pDocumentCache->GetDocument("screen\\screen_12\\layout.xml"), nullptr);
}

class PreloadBusy : public Preload {
protected:
    void SetUp() override
    {
        m_iExtraFiles = 400;
        Preload::SetUp();
    }
};

TEST_F(PreloadBusy, StopsAndJoinsInTheMiddleWhileTheMainThreadLoadsAnimations)
{
    g_iMemoryMB = 4000;
    m_program.Write("screen/cursor/hover.xml", GameTest::AnimationOf("x", 10));
    Glim::GroupFileStore::Init(m_program.ProgramPath());
    m_app->SetState(STATE_MAIN_MENU, false);
    EXPECT_TRUE(hxIsStorePreloadRunning());
    // A hover animation loaded on first use while the thread parses.
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(g_pAnimationManager->GetAnimation("screen\\cursor\\hover.xml"), nullptr);
        g_pAnimationManager->UnloadByName("screen\\cursor\\hover.xml");
    }
    Menu().StopPreload();
    EXPECT_FALSE(hxIsStorePreloadRunning());
    EXPECT_LE(Menu().m_uPreloadIndex.load(), Menu().m_PreloadFolders.size());
    // The thread is gone; the application ends without waiting for it.
    StopApp();
}

} // namespace
