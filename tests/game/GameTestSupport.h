#pragma once

// Game-level tests: a program folder and a save folder made by the test, the
// entry point's start-up over them, a GameApp on the fake clock with the
// platform's test backends (or the real SDL backends on the dummy drivers)
// and the engine running, and the data the test writes: small layouts and
// animations, the logos, menu and placeholder screens, the demo data's
// cursor, effect, hint, found-window and tutorial files, or the whole demo
// data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "game/GameSwitches.h"
#include "game/Menu.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "support/DemoDataCache.h"
#include "support/SceneStubs.h"
#include "support/TempFolder.h"

namespace GameTest {

// An application of no window and the layouts' 1024 x 768, on which the
// start check lays its screens. The callbacks the tests' ways on name are
// registered, as a made game has its own.
class CheckApp : public Glim::GlimAppBase {
public:
    static constexpr const char* kCallbacks[] = {"MenuPlay", "LoginOnOK", "DifficultyOnOK", "OK"};
    CheckApp()
    {
        m_iWidth = 1024;
        m_iHeight = 768;
        m_iContentWidth = 1024;
        for (const char* name : kCallbacks)
            hxRegisterCallback::Register(name, hxMakeFunctor(this, &CheckApp::Pressed));
    }
    ~CheckApp() override
    {
        for (const char* name : kCallbacks)
            hxRegisterCallback::Unregister(name);
    }
    void UpdateFractionHook() override {}
    void Pressed(hxWidgetEvent*) {}
};

inline constexpr uint64_t kStartNanoseconds = 1000ull * 1000000ull * 1000ull;

// Sets an environment variable for one scope (unsets it for null),
// restoring the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A GameApp on the test backends unless told to use SDL.
class TestGameApp : public GameApp {
public:
    explicit TestGameApp(bool useSdl = false) : m_bUseSdl(useSdl)
    {
        // Tests run side by side; none claims the product.
        m_bSingleInstance = false;
    }

    std::unique_ptr<Platform::WindowSystem> CreateWindowSystem() override
    {
        if (m_bUseSdl)
            return GameApp::CreateWindowSystem();
        std::unique_ptr<Platform::TestWindowSystem> windows = Platform::TestWindowSystem::Create();
        if (m_desktop) {
            windows->SetDesktopSize(*m_desktop);
            windows->SetWorkArea({0, 0, m_desktop->width, m_desktop->height});
        }
        return windows;
    }
    std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver() override
    {
        if (m_bUseSdl)
            return GameApp::CreateDisplayDriver();
        std::unique_ptr<Platform::MemoryDisplayDriver> driver = Platform::MemoryDisplayDriver::Create();
        if (m_desktop)
            driver->SetDesktopSize(*m_desktop);
        m_pMemoryDriver = driver.get();
        return driver;
    }
    // The test backends' desktop, when not their own 1024 x 768.
    std::optional<Platform::Size> m_desktop;
    // Runs once the start's check of the data has passed.
    std::function<void()> m_AfterStartCheck;
    void InitBeforeWindow() override
    {
        GameApp::InitBeforeWindow();
        if (m_AfterStartCheck && !m_bShutdown)
            m_AfterStartCheck();
    }

    // Drawing is the slow part of a frame under the sanitizers; tests that
    // look at states and widgets, not pixels, turn it off.
    bool DrawFrame() override { return m_bDraw ? GameApp::DrawFrame() : false; }

    // Turns the loop until the fake time has moved by `milliseconds` or the
    // game ended.
    void RunFor(Platform::FakeTimeSource& clock, uint64_t milliseconds)
    {
        const uint64_t end = clock.NowNanoseconds() + milliseconds * 1000000ull;
        while (clock.NowNanoseconds() < end && !m_bShutdown) {
            const uint64_t before = clock.NowNanoseconds();
            bool updated = false;
            if (!LoopIteration(&updated))
                break;
            // A turn that did not sleep (a skipped draw, the real backends)
            // still lets time pass.
            if (clock.NowNanoseconds() == before)
                clock.Advance(1000000ull);
        }
    }
    // A left click at a point of the window, through the input queue.
    void Click(int x, int y)
    {
        const intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x));
        QueueMessage(Platform::WM_MOUSEMOVE, 0, point);
        QueueMessage(Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, point);
        QueueMessage(Platform::WM_LBUTTONUP, 0, point);
    }
    // The test backends only.
    Platform::TestWindowSystem& TestWindows() { return static_cast<Platform::TestWindowSystem&>(*m_pWindowSystem); }
    Platform::Window& MainWindow() { return *m_pMainWindow; }

    bool m_bUseSdl;
    bool m_bDraw = true;
    // The test display's driver, which keeps the last frame presented; null
    // on SDL.
    Platform::MemoryDisplayDriver* m_pMemoryDriver = nullptr;
};

// Data fixtures, written below a program folder ('/' between folders).

// One widget of a test layout: class, name, property values and more
// property elements as text.
struct W {
    std::string className;
    std::string name;
    std::vector<std::pair<std::string, std::string>> values = {};
    std::string extra = {};
};

inline std::string LayoutText(const std::vector<W>& widgets)
{
    std::string text = "<WidgetLayout version=\"1\">\n";
    for (const W& widget : widgets) {
        text += "  <Widget name=\"" + widget.name + "\" class=\"" + widget.className + "\">\n";
        for (const auto& [property, value] : widget.values)
            text += "    <" + property + " value=\"" + value + "\" />\n";
        text += widget.extra + "  </Widget>\n";
    }
    return text + "</WidgetLayout>\n";
}

// A way on of a test page (an OK, a close): a page is opened only when one
// of its ways on has a size on the screen and answers a press, by the
// callback the game has for it (the data's name; one not listed is named as
// the way on).
inline W WayOn(const std::string& className, const std::string& name)
{
    static constexpr std::pair<const char*, const char*> kCallbacks[] = {
        {"options_button_ok", "OptionsOK"},         {"DlgAchieve_close", "DlgAchieveClose"},
        {"DlgCollect_close", "DlgCollectClose"},    {"CREDITS_button_back", "CreditsBackClicked"},
        {"difficulty_button_ok", "DifficultyOnOK"}, {"SelPlr_OK_button", "SelPlr_OK"},
        {"Login_button_ok", "LoginOnOK"},           {"Login_renamebutton_ok", "LoginRenameOnOK"},
        {"Login_renamebutton_cancel", "LoginRenameOnCancel"}, {"MENU_BackButton", "MenuBackClicked"},
    };
    std::string callback = name;
    for (const auto& [wayOn, own] : kCallbacks)
        if (name == wayOn)
            callback = own;
    return {className, name, {{"Width", "100"}, {"Height", "30"}, {"OnClickCallback", callback}}};
}

// A Bitmap widget at a box (name, x, y, width, height).
struct WidgetBox {
    std::string name;
    int x;
    int y;
    int width;
    int height;
    std::string extra;  // more property elements
};

inline std::string LayoutOf(const std::vector<WidgetBox>& boxes)
{
    std::vector<W> widgets;
    widgets.reserve(boxes.size());
    for (const WidgetBox& box : boxes)
        widgets.push_back({"Bitmap", box.name,
                           {{"Left", std::to_string(box.x)}, {"Top", std::to_string(box.y)},
                            {"Width", std::to_string(box.width)}, {"Height", std::to_string(box.height)}},
                           box.extra});
    return LayoutText(widgets);
}

// `frames` frames long (30 a second), moving one widget's "Left".
inline std::string AnimationOf(const std::string& widget, int frames)
{
    const std::string last = std::to_string(frames);
    return "<AnimationContainer version=\"1\">\n  <Track name=\"" + widget +
           "|Left\" propertytype=\"1\" controllertype=\"1\">\n    <Key frame=\"0\" value=\"0\" flags=\"0\" />\n"
           "    <Key frame=\"" + last + "\" value=\"10\" flags=\"0\" />\n  </Track>\n  <TotalRange start=\"0\" end=\"" +
           last + "\" />\n</AnimationContainer>\n";
}

// The main menu's Play as the data lays it, for a test's own main menu: a
// new player leaves the menu by it, and the start's check asks for it.
inline WidgetBox MenuPlayBox()
{
    return {"BUTTON_Play", 412, 260, 200, 60, "    <OnClickCallback value=\"MenuPlay\" />\n"};
}

// A layout that passes the start's check for any screen it needs: not
// empty, with the main menu's Play and the welcome's and the difficulty's
// OK on the screen, each answering a press.
inline std::string StartScreenStandIn()
{
    return LayoutOf({MenuPlayBox(),
                     {"Login_button_ok", 437, 440, 150, 50, "<OnClickCallback value=\"LoginOnOK\" />"},
                     {"difficulty_button_ok", 437, 614, 150, 50, "<OnClickCallback value=\"DifficultyOnOK\" />"}});
}

// The whole demo data, every manifest of its folder, packed into groups or
// loose, as the generator makes it (generated once per test binary).
inline void GenerateDemoData(const std::string& folder, bool packed)
{
    ASSERT_TRUE(TestSupport::LayDemoData(folder, {}, packed));
}

// Which of the start-up's animations WriteGameData writes.
struct DataSet {
    bool publisherAnimation = true;
    bool oakmereAnimation = true;
    bool lanternfoldAnimation = true;
    bool fadeOut = true;
};

// The logos, the main menu and the placeholder screen, with the cursor's
// files made by hand.
inline void WriteGameData(const TestSupport::TempFolder& folder, const DataSet& set = {})
{
    folder.Write("game.ini", "[Game]\nLanguage=0\n");
    folder.Write("screen/cursor/layout.xml", "<WidgetLayout version=\"1\">\n</WidgetLayout>\n");
    // The pointer's looping animations, which the cursor starts with its layout.
    for (const char* name : {"action", "arrow", "zoom", "hand", "chrono", "directions_loop"})
        folder.Write(std::string("Screen/Cursor/") + name + ".xml", AnimationOf("cursor_arrow", 8));
    struct Logo {
        const char* folder;
        const char* widget;
        bool animation;
        int frames;
    };
    const Logo logos[] = {
        {"Logo/Publisher", "LogoPublisher", set.publisherAnimation, 30},
        {"Logo/oakmere", "LogoOakmere", set.oakmereAnimation, 45},
        {"Logo/lanternfold", "LogoLanternfold", set.lanternfoldAnimation, 60},
    };
    for (const Logo& logo : logos) {
        folder.Write(std::string(logo.folder) + "/layout.xml", LayoutOf({{logo.widget, 100, 100, 100, 40, ""}}));
        if (logo.animation)
            folder.Write(std::string(logo.folder) + "/animation.xml", AnimationOf(logo.widget, logo.frames));
    }
    if (set.fadeOut)
        folder.Write("screen/fadeinfadeout/fadeout_animation.xml", AnimationOf("FadeOut", 15));
    folder.Write("screen/mainmenu/layout.xml",
                 LayoutOf({{"MenuExit", 400, 600, 100, 40, "    <OnClickCallback value=\"MenuExit\" />\n"},
                           MenuPlayBox()}));
    folder.Write("screen/placeholder/layout.xml",
                 LayoutOf({{"PlaceholderBack", 20, 700, 100, 40, "    <OnClickCallback value=\"PlaceholderBack\" />\n"}}));
}

// The demo data's cursor, effect, hint, found-window and tutorial files,
// made by the generator, and stand-ins for the menu and placeholder screens.
inline void WriteShellData(const TestSupport::TempFolder& folder)
{
    ASSERT_TRUE(TestSupport::LayDemoData(folder.String(),
                                         {"cursor.txt", "effects.txt", "hintwindow.txt", "hintmanager.txt",
                                          "sceneryobjectsfound.txt", "sounds.txt", "tutorial.txt"},
                                         false));
    folder.Write("game.ini", "[Game]\nLanguage=0\n");
    folder.Write("screen/placeholder/layout.xml", LayoutOf({{"PlaceholderBack", 20, 700, 100, 40, ""}}));
    folder.Write("screen/mainmenu/layout.xml", LayoutOf({{"MenuExit", 400, 600, 100, 40, ""}, MenuPlayBox()}));
}

// The states a trace shows entered, in order ("GameApp: state N ...").
inline std::vector<int> StatesInTrace(const std::string& text)
{
    std::vector<int> states;
    const std::string marker = "GameApp: state ";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        states.push_back(std::atoi(text.c_str() + at + marker.size()));
    return states;
}

// Program folder, save folder, fake clock and captured trace; the start-up
// of the entry point and a GameApp made on demand, with the scene stand-in
// for every state the test gives no class.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::ClearRecordedMisses();
        RegisterSceneStandIns();
    }
    void TearDown() override
    {
        StopApp();
        Glim::GroupFileStore::Shutdown();
        g_Localization = hxLocalization();
        g_Localization.m_iLanguage = 0;
        Platform::ClearRecordedMisses();
    }

    // The entry point's steps before the application; a value is a tool's
    // exit code.
    std::optional<int> StartUp(std::initializer_list<const char*> arguments)
    {
        std::vector<const char*> argv{"velmora"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_switches = Game::ParseGameSwitches(static_cast<int>(argv.size()), argv.data());
        std::optional<int> exitCode = Game::StartUp(m_switches, m_program.ProgramPath());
        if (!exitCode)
            AddStartScreenStandIns();
        return exitCode;
    }
    // The game does not start without the layouts of the screens a new
    // player passes before the first scene (StartData). A test that lays
    // a part of the data for what it is about gets an empty stand-in for
    // each of them it lacks (StartScreenStandIn), for the start's check alone:
    // they go once the check passed, before the game reads anything else,
    // so the game plays on the data the test laid. A layout the test lays,
    // even a damaged one, stays as it is.
    void AddStartScreenStandIns()
    {
        m_StandIns.clear();
        m_StandInFolders.clear();
        for (const char* name : {"screen\\mainmenu\\layout.xml", "screen\\Login\\layout.xml",
                                 "screen\\Difficulty\\layout.xml", "screen\\loading\\layout.xml",
                                 "screen\\GameMenu\\layout.xml"}) {
            if (Glim::GroupFileStore::FindEntry(name) >= 0)
                continue;
            std::string path = name;
            std::replace(path.begin(), path.end(), '\\', '/');
            for (std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty();
                 folder = folder.parent_path())
                if (!std::filesystem::exists(m_program.Path() / folder))
                    m_StandInFolders.insert(m_StandInFolders.begin(), m_program.Path() / folder);
            m_program.Write(path, StartScreenStandIn());
            ASSERT_NE(Glim::GroupFileStore::RegisterFile(name), 0) << name;
            m_StandIns.push_back(name);
        }
    }
    // What a test does to the data once the start's check has passed and
    // before the game reads anything else.
    virtual void AfterStartCheck() {}
    void RemoveStartScreenStandIns()
    {
        for (const std::string& name : m_StandIns)
            Glim::GroupFileStore::DeleteFile(name);
        // A folder made for a stand-in would stand beside the test's own of
        // another letter case and take its place when a name is resolved.
        for (auto folder = m_StandInFolders.rbegin(); folder != m_StandInFolders.rend(); ++folder) {
            std::error_code ignored;
            std::filesystem::remove(*folder, ignored);
        }
        m_StandInFolders.clear();
        m_StandIns.clear();
    }

    // Start-up, GameApp, InitGame and the engine, loading done; the first
    // update enters state 1. Frames are not drawn unless the test sets
    // m_bDraw.
    void StartApp(std::initializer_list<const char*> arguments = {}, bool useSdl = false)
    {
        ASSERT_FALSE(StartUp(arguments).has_value());
        MakeApp(useSdl);
        m_app->m_bDraw = false;
        InitApp();
    }
    // Start-up and the application with its window, display and engine, as
    // the loading step leaves them for the scenes: `player` current (none
    // for ""), a "Screen" widget and the cursor on it. Frames are drawn.
    void StartAppAs(const std::string& player)
    {
        ASSERT_FALSE(StartUp({}).has_value());
        MakeApp();
        InitApp();
        if (HasFatalFailure())
            return;
        PrepareScenes(player);
    }
    // The steps of the two above, for tests that set the application up
    // between them. MakeApp follows StartUp.
    void MakeApp(bool useSdl = false)
    {
        m_app = std::make_unique<TestGameApp>(useSdl);
        m_app->m_AfterStartCheck = [this] {
            RemoveStartScreenStandIns();
            AfterStartCheck();
        };
        m_app->m_bWindowed = true;
        m_app->m_bLoadingThreadDone = true;
        std::vector<const char*> frameworkArguments;
        for (const std::string& argument : m_switches.frameworkArguments)
            frameworkArguments.push_back(argument.c_str());
        m_app->SetCommandLine(Glim::GlimAppBase::JoinArguments(static_cast<int>(frameworkArguments.size()),
                                                               frameworkArguments.data()));
    }
    void InitApp()
    {
        ASSERT_FALSE(m_app->InitGame(m_switches.editorMode, m_switches.startScreenId).has_value());
        hxInitEngine(m_app.get(), m_switches.editorMode);
        m_app->ShowMainWindow();
    }
    void PrepareScenes(const std::string& player)
    {
        m_app->GetMenu()->GetLogin().SetName(player);
        if (g_pLayoutManager->FindWidget("Screen") == nullptr)
            (void)g_pLayoutManager->CreateWidget("Screen", "Screen", nullptr, "");
        m_app->m_Cursor.AddToScreen();
    }
    void StopApp()
    {
        if (!m_app)
            return;
        // The menu's preload thread reads through the engine and the store.
        m_app->GetMenu()->StopPreload();
        hxShutdownEngine();
        m_app->ProcessDeferredDeletes();
        m_app.reset();
    }

    // Whole loop turns on the fake clock.
    void Run(uint64_t milliseconds) { m_app->RunFor(*m_clock, milliseconds); }
    // Runs until the state is `state` (at most `limit` ms of fake time).
    bool RunUntilState(TGameState state, uint64_t limit = 10000)
    {
        for (uint64_t spent = 0; spent < limit && m_app->m_iState != state && !m_app->m_bShutdown; spent += 10)
            Run(10);
        EXPECT_EQ(m_app->m_iState, state) << m_trace.Text();
        return m_app->m_iState == state;
    }
    // One drawn frame's worth of the game's update: the hook only.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_app->UpdateFractionHook();
    }
    void AdvanceSeconds(double seconds) { m_clock->Advance(static_cast<uint64_t>(seconds * 1e9)); }

    hxWidget* Find(const char* name) { return g_pLayoutManager->FindWidget(name); }
    // A layout file written into the program folder and loaded.
    void LoadLayoutFile(const std::string& path, const std::vector<WidgetBox>& widgets)
    {
        m_program.Write(path, LayoutOf(widgets));
        std::string name = path;
        for (char& c : name)
            if (c == '/')
                c = '\\';
        Glim::GroupFileStore::RegisterFile(name);
        ASSERT_TRUE(g_pLayoutManager->LoadLayout(name.c_str(), false)) << path;
    }
    void SetMouse(int x, int y)
    {
        m_app->GetWidgetManager()->m_iLastMouseX = x + hxScreenMarginX();
        m_app->GetWidgetManager()->m_iLastMouseY = y;
    }
    std::string Profile() const { return m_app->GetProfilePath(); }
    std::string SavePath() const
    {
        std::string path;
        m_app->GetMenu()->GetLogin().GetSavePath(path);
        return path;
    }

    // The states entered so far, from the trace.
    std::vector<int> StatesEntered() const { return StatesInTrace(m_trace.Text()); }
    int CountInTrace(const std::string& line) const
    {
        const std::string text = m_trace.Text();
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    // The start screens' stand-ins AddStartScreenStandIns laid.
    std::vector<std::string> m_StandIns;
    std::vector<std::filesystem::path> m_StandInFolders;   // made for them, outermost first
    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    Platform::ScopedTraceCapture m_trace;
    TestSupport::TempFolder m_program;
    TestSupport::TempFolder m_home;
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_home.String().c_str()};
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_home.String().c_str()};
    // Every other folder of the user that the game or a library it uses may
    // write to (the extras' documents, the single-instance lock, caches, the
    // home itself) is the test's own as well: no test writes into the home
    // of whoever runs it.
    TestSupport::TempFolder m_user;
    ScopedEnv m_userHome{"HOME", m_user.String().c_str()};
    ScopedEnv m_userDocuments{"XDG_DOCUMENTS_DIR", m_user.MakeFolder("Documents").c_str()};
    ScopedEnv m_cacheHome{"XDG_CACHE_HOME", m_user.MakeFolder(".cache").c_str()};
    ScopedEnv m_stateHome{"XDG_STATE_HOME", m_user.MakeFolder(".local/state").c_str()};
    ScopedEnv m_runtimeDir{"XDG_RUNTIME_DIR", m_user.MakeFolder("run").c_str()};
    Game::TGameSwitches m_switches;
    std::unique_ptr<TestGameApp> m_app;
};

} // namespace GameTest
