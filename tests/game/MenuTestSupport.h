#pragma once

// The menu tests: the game fixture's folders, clock and trace with the file
// store over the program folder, the menu side's layouts, a GameApp without
// window with the engine started on it (no start-up, no InitGame) and a
// recording of the sound effects played. The hint-window stand-in writes its
// texts to the trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "GameTestSupport.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "game/SaveFolder.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "support/TempFolder.h"

namespace MenuTest {

using GameTest::LayoutText;
using GameTest::WayOn;

// A way on `top` pixels down, beside the others of its page.
inline GameTest::W WayOnAt(const std::string& className, const std::string& name, int top)
{
    GameTest::W way = WayOn(className, name);
    way.values.emplace_back("Top", std::to_string(top + 400));
    return way;
}

// The layouts of the menu side with every widget the code acts on.
inline void WriteMenuLayouts(const TestSupport::TempFolder& folder)
{
    folder.Write("screen/OK/layout.xml", LayoutText({{"TextLabel", "OK_Text"}, WayOn("TextLabel", "OK_button")}));
    folder.Write("screen/YesNo/layout.xml",
                 LayoutText({{"TextLabel", "YN_Back1"}, {"TextLabel", "YN_TextDelPlr"}, {"TextLabel", "YN_TextExit"},
                             {"TextLabel", "YN_Text", {{"Top", "329"}}}, WayOn("TextLabel", "YN_Yes"), WayOn("TextLabel", "YN_No")}));
    folder.Write("screen/dlg_TutorialYesNo/layout.xml",
                 LayoutText({{"TextLabel", "YN_Text"}, WayOn("TextLabel", "TYN_Yes"), WayOn("TextLabel", "TYN_No"),
                             WayOn("TextLabel", "TYN_Spec")}));
    folder.Write("screen/Login/layout.xml",
                 LayoutText({{"TextLabel", "Login_welcome_text"}, {"TextLabel", "Login_changename_text"},
                             {"TextLabel", "Login_newplayer_text"}, {"Edit", "LoginName"},
                             WayOnAt("TextLabel", "Login_button_ok", 0), {"TextLabel", "Login_button_ok_text"},
                             WayOnAt("TextLabel", "Login_renamebutton_ok", 100),
                             {"TextLabel", "Login_renamebutton_ok_text"},
                             WayOnAt("TextLabel", "Login_renamebutton_cancel", 200),
                             {"TextLabel", "Login_renamebutton_cancel_text"}}));
    folder.Write("screen/SelectPlayer/layout.xml", LayoutText({{"List", "PlayersList"}, WayOn("TextLabel", "SelPlr_OK_button")}));
    folder.Write("screen/mainmenu/layout.xml",
                 LayoutText({{"TextLabel", "MENU_playername"}, {"TextLabel", "MENU_changeplayer"},
                             {"TextLabel", "BUTTON_Play_glow"}, {"TextLabel", "BUTTON_Options_glow"},
                             {"TextLabel", "BUTTON_Exit_glow"}, {"TextLabel", "LOGO"}, {"TextLabel", "LOGOce"},
                             {"TextLabel", "INTRO1_video"}, {"TextLabel", "INTRO1_skip"}, {"TextLabel", "INTRO1_text1"},
                             {"TextLabel", "INTRO1_text2"},
                             {"TextLabel",
                              "BUTTON_Play",
                              {{"Left", "412"}, {"Top", "260"}, {"Width", "200"}, {"Height", "60"},
                               {"OnClickCallback", "MenuPlay"}}}}));
    folder.Write("screen/loading/layout.xml",
                 LayoutText({{"TextLabel", "LOADING_back"}, {"TextLabel", "LOADING_back_up"},
                             {"TextLabel", "LOADING_backce"}, {"TextLabel", "LOADING_back_upce"},
                             {"TextLabel", "LOADING_progress", {{"Left", "0"}}}, {"TextLabel", "LOADING_PRESSKEY"}}));
}

class MenuFixture : public GameTest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        hxGameClock::Start();
        m_clock->Advance(1000000000ull);   // game time 0.0 means "no fade"
        WriteMenuLayouts(m_program);
        PrepareProgramFolder(m_program.Path());
        Glim::GroupFileStore::Init(m_program.ProgramPath());
        Game::SetSoundRecorder([this](std::string_view name, bool play) {
            m_sounds.push_back((play ? "" : "stop ") + std::string(name));
        });
        StartApp();
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        Game::SetSoundRecorder(nullptr);
    }

    // Files the test adds before the store starts.
    virtual void PrepareProgramFolder(const std::filesystem::path&) {}

    // The menu tests' application, in place of the game fixture's steps.
    void StartApp()
    {
        m_app = std::make_unique<GameTest::TestGameApp>();
        m_app->m_iWidth = 1024;
        m_app->m_iHeight = 768;
        m_app->m_iContentWidth = 1024;
        hxInitEngine(m_app.get(), false);
    }

    std::filesystem::path SaveFolder() const { return std::filesystem::path(Game::GetSaveFolder()); }
    void WriteSaveFile(const std::string& name, const std::string& text = "")
    {
        std::ofstream(SaveFolder() / name, std::ios::binary) << text;
        // The store keeps what it read before; the test's file wins.
        Glim::IniStore::Forget(Game::GetSaveFolder() + name);
    }
    bool SaveFileExists(const std::string& name) const { return std::filesystem::exists(SaveFolder() / name); }
    // "PlayerName" as the disk holds it.
    std::string DiskPlayerName()
    {
        const std::string path = Game::GetSaveFolder() + "game.ini";
        Glim::IniStore::Forget(path);
        return Glim::IniStore::GetString("Game", "PlayerName", "(none)", path);
    }

    // One frame of `ms` milliseconds: the game's per-frame work and the
    // deferred deletions.
    void Frame(uint64_t ms = 20)
    {
        (*m_clock).AdvanceMilliseconds(ms);
        m_app->UpdateFractionHook();
        m_app->ProcessDeferredDeletes();
    }
    void Frames(int count, uint64_t ms = 20)
    {
        for (int i = 0; i < count; ++i)
            Frame(ms);
    }
    void Click(const char* callback) { hxRegisterCallback::Run(callback, nullptr); }
    TMenu& Menu() { return *m_app->GetMenu(); }
    std::string Property(const char* widget, const char* property)
    {
        std::string text = "(missing)";
        if (hxWidget* w = Find(widget))
            w->GetProperty(property, text);
        return text;
    }
    bool Loaded(const char* layout) { return g_pLayoutManager->GetLayoutSet(layout) != nullptr; }
    int CountSound(const std::string& name) const
    {
        return static_cast<int>(std::count(m_sounds.begin(), m_sounds.end(), name));
    }

    std::vector<std::string> m_sounds;
};

} // namespace MenuTest
