#pragma once

// A headless game for the menu tests: a program folder and a save folder of
// the test's own, the fake clock, the file store over the program folder, a
// GameApp without window with the engine started on it, a recording of the
// sound effects played and a capture of the trace (the hint-window
// stand-in writes its texts there).

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/hxEngine.h"
#include "engine/hxLayoutManager.h"
#include "engine/hxRegisterCallback.h"
#include "engine/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "game/SaveFolder.h"
#include "platform/Clock.h"
#include "platform/GameClock.h"
#include "platform/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "support/TempFolder.h"

namespace MenuTest {

// One widget of a test layout: class, name and property values.
struct W {
    const char* className;
    const char* name;
    std::vector<std::pair<const char*, std::string>> values = {};
};

inline std::string LayoutText(std::initializer_list<W> widgets)
{
    std::string text = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n";
    for (const W& widget : widgets) {
        text += std::string("<Widget class=\"") + widget.className + "\" name=\"" + widget.name + "\">";
        for (const auto& [property, value] : widget.values)
            text += std::string("<") + property + " value=\"" + value + "\" />";
        text += "</Widget>\n";
    }
    return text + "</WidgetLayout>\n";
}

// An animation of `frames` frames moving one widget's "Left".
inline std::string AnimationText(const char* widget, int frames)
{
    const std::string last = std::to_string(frames);
    return std::string("<?xml version=\"1.0\" ?>\n<AnimationContainer version=\"1\">\n") + "<Track name=\"" +
           widget + "|Left\" propertytype=\"1\" controllertype=\"1\">\n<Key frame=\"0\" value=\"0\" flags=\"0\" />\n" +
           "<Key frame=\"" + last + "\" value=\"10\" flags=\"0\" />\n</Track>\n<TotalRange start=\"0\" end=\"" + last +
           "\" />\n</AnimationContainer>\n";
}

// The layouts of the menu side with every widget the code acts on.
inline void WriteMenuLayouts(const std::filesystem::path& folder)
{
    auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::path path = folder;
        std::string relative = name;
        for (char& c : relative)
            c = c == '\\' ? '/' : c;
        path /= relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    };
    write("screen\\OK\\layout.xml", LayoutText({{"TextLabel", "OK_Text"}, {"TextLabel", "OK_button"}}));
    write("screen\\YesNo\\layout.xml",
          LayoutText({{"TextLabel", "YN_Back1"}, {"TextLabel", "YN_TextDelPlr"}, {"TextLabel", "YN_TextExit"},
                      {"TextLabel", "YN_Text", {{"Top", "329"}}}, {"TextLabel", "YN_Yes"}, {"TextLabel", "YN_No"}}));
    write("screen\\dlg_TutorialYesNo\\layout.xml",
          LayoutText({{"TextLabel", "YN_Text"}, {"TextLabel", "TYN_Yes"}, {"TextLabel", "TYN_No"},
                      {"TextLabel", "TYN_Spec"}}));
    write("screen\\Login\\layout.xml",
          LayoutText({{"TextLabel", "Login_welcome_text"}, {"TextLabel", "Login_changename_text"},
                      {"TextLabel", "Login_newplayer_text"}, {"Edit", "LoginName"},
                      {"TextLabel", "Login_button_ok"}, {"TextLabel", "Login_button_ok_text"},
                      {"TextLabel", "Login_renamebutton_ok"}, {"TextLabel", "Login_renamebutton_ok_text"},
                      {"TextLabel", "Login_renamebutton_cancel"}, {"TextLabel", "Login_renamebutton_cancel_text"}}));
    write("screen\\SelectPlayer\\layout.xml", LayoutText({{"List", "PlayersList"}, {"TextLabel", "SelPlr_OK_button"}}));
    write("screen\\mainmenu\\layout.xml",
          LayoutText({{"TextLabel", "MENU_playername"}, {"TextLabel", "MENU_changeplayer"},
                      {"TextLabel", "BUTTON_Play_glow"}, {"TextLabel", "BUTTON_Options_glow"},
                      {"TextLabel", "BUTTON_Exit_glow"}, {"TextLabel", "LOGO"}, {"TextLabel", "LOGOce"},
                      {"TextLabel", "INTRO1_video"}, {"TextLabel", "INTRO1_skip"}, {"TextLabel", "INTRO1_text1"},
                      {"TextLabel", "INTRO1_text2"}}));
    write("screen\\loading\\layout.xml",
          LayoutText({{"TextLabel", "LOADING_back"}, {"TextLabel", "LOADING_back_up"},
                      {"TextLabel", "LOADING_backce"}, {"TextLabel", "LOADING_back_upce"},
                      {"TextLabel", "LOADING_progress", {{"Left", "0"}}}, {"TextLabel", "LOADING_PRESSKEY"}}));
}

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_saveHome.Path());
        const char* old = std::getenv("XDG_DATA_HOME");
        m_oldDataHome = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", m_saveHome.String().c_str(), 1);
        hxGameClock::Start();
        (*m_clock).Advance(1000000000ull);   // game time 0.0 means "no fade"
        WriteMenuLayouts(m_program.Path());
        PrepareProgramFolder(m_program.Path());
        Glim::GroupFileStore::Init(m_program.ProgramPath());
        Game::SetSoundRecorder([this](std::string_view name, bool play) {
            m_sounds.push_back((play ? "" : "stop ") + std::string(name));
        });
        StartApp();
    }
    void TearDown() override
    {
        StopApp();
        Game::SetSoundRecorder(nullptr);
        Glim::GroupFileStore::Shutdown();
        if (m_oldDataHome)
            setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    // Files the test adds before the store starts.
    virtual void PrepareProgramFolder(const std::filesystem::path&) {}

    void StartApp()
    {
        m_app = std::make_unique<GameApp>();
        m_app->m_iWidth = 1024;
        m_app->m_iHeight = 768;
        m_app->m_iContentWidth = 1024;
        hxInitEngine(m_app.get(), false);
    }
    void StopApp()
    {
        if (!m_app)
            return;
        m_app->GetMenu()->StopPreload();
        hxShutdownEngine();
        m_app->ProcessDeferredDeletes();
        m_app.reset();
    }

    void WriteProgramFile(const std::string& name, const std::string& text)
    {
        std::filesystem::path path = m_program.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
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
    hxWidget* Find(const char* name) { return g_pLayoutManager->FindWidget(name); }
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

    Platform::ScopedFakeClock m_clock;
    TestSupport::TempFolder m_program;
    TestSupport::TempFolder m_saveHome;
    std::optional<std::string> m_oldDataHome;
    std::unique_ptr<GameApp> m_app;
    std::vector<std::string> m_sounds;
    Platform::ScopedTraceCapture m_trace;
};

} // namespace MenuTest
