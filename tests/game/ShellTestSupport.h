/*
 * Runs the real game inside a test, on temporary folders and a clock that the test moves.
 * ShellFixture's SetUp only lays out files; a test may add more and then calls StartApp, which
 * brings up the application and the engine. From there the test drives the game by hand with
 * Frames, AdvanceSeconds and SetMouse, and looks at widgets, files and the trace. The layout
 * manager, the file store and the localization are global, so TearDown stops the application and
 * resets what the next test would inherit.
 */
#pragma once

// Tests of the frame hooks, the save document, the cursor and the effects:
// a program folder with the demo data's cursor and effect files (made by the
// generator from its manifests), a save folder, the fake clock, a GameApp on
// the platform's test backends with the engine running, and helpers to put
// the game into a scene.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "engine/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/hxLayoutManager.h"
#include "engine/hxLocalization.h"
#include "engine/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "game/GameSwitches.h"
#include "game/Menu.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/GameClock.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "support/TempFolder.h"

namespace ShellTest {

// 1000 * 1000000 * 1000 = 10^12 nanoseconds, so the fake clock starts at 1000 seconds and not at
// zero.
inline constexpr uint64_t kStartNanoseconds = 1000ull * 1000000ull * 1000ull;

// Sets an environment variable for the lifetime of the object. The optional keeps "was not set"
// apart from "was set to an empty text", so the destructor knows whether to restore or to unset.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // Copied into a string before setenv runs, because the pointer from getenv may not outlive
        // the change.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The real GameApp with its two platform factories replaced, so that it runs without a desktop
// window or a real display.
class TestGameApp : public GameApp {
public:
    TestGameApp() { m_bSingleInstance = false; }
    std::unique_ptr<Platform::WindowSystem> CreateWindowSystem() override
    {
        return Platform::TestWindowSystem::Create();
    }
    std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver() override
    {
        return Platform::MemoryDisplayDriver::Create();
    }
    // The cast holds because CreateWindowSystem above makes nothing but a TestWindowSystem. Both
    // accessors dereference, so they may be used only once InitGame has created the objects.
    Platform::TestWindowSystem& TestWindows() { return static_cast<Platform::TestWindowSystem&>(*m_pWindowSystem); }
    Platform::Window& MainWindow() { return *m_pMainWindow; }
};

// The demo data's cursor, effect, hint, found-window and tutorial files.
inline const DemoData::Manifest& ShellManifest()
{
    // Parsed once per process, on first use, and then shared by all tests. The six files add up in
    // one manifest, and a parse error is reported in whichever test came first.
    static const DemoData::Manifest manifest = [] {
        DemoData::Manifest parsed;
        std::string error;
        for (const char* file : {"cursor.txt", "effects.txt", "hintwindow.txt", "hintmanager.txt",
                                 "sceneryobjectsfound.txt", "tutorial.txt"}) {
            const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + file;
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(DemoData::ParseManifestText(text, path, parsed, error)) << error;
        }
        return parsed;
    }();
    return manifest;
}

// A layout of Bitmap widgets (name, x, y, width, height).
struct WidgetBox {
    std::string name;
    int x;
    int y;
    int width;
    int height;
    // Pasted in unescaped after Height, inside the Widget element.
    std::string extra;  // more property elements
};

// {"MenuExit", 400, 600, 100, 40, ""} becomes a Bitmap with Left 400, Top 600, Width 100 and
// Height 40. Names are not escaped, so they must be plain XML text.
inline std::string LayoutOf(const std::vector<WidgetBox>& widgets)
{
    std::string layout = "<WidgetLayout version=\"1\">\n";
    for (const WidgetBox& box : widgets) {
        layout += "  <Widget name=\"" + box.name + "\" class=\"Bitmap\">\n"
                  "    <Left value=\"" + std::to_string(box.x) + "\" />\n"
                  "    <Top value=\"" + std::to_string(box.y) + "\" />\n"
                  "    <Width value=\"" + std::to_string(box.width) + "\" />\n"
                  "    <Height value=\"" + std::to_string(box.height) + "\" />\n" + box.extra +
                  "  </Widget>\n";
    }
    return layout + "</WidgetLayout>\n";
}

// `frames` frames long (30 a second), moving one widget's "Left".
inline std::string AnimationOf(const std::string& widget, int frames)
{
    // The second key and the end of the range share this number: 30 frames give a one-second
    // animation that takes Left from 0 to 10.
    const std::string last = std::to_string(frames);
    return "<AnimationContainer version=\"1\">\n  <Track name=\"" + widget +
           "|Left\" propertytype=\"1\" controllertype=\"1\">\n    <Key frame=\"0\" value=\"0\" flags=\"0\" />\n"
           "    <Key frame=\"" + last + "\" value=\"10\" flags=\"0\" />\n  </Track>\n  <TotalRange start=\"0\" end=\"" +
           last + "\" />\n</AnimationContainer>\n";
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::ClearRecordedMisses();
        const DemoData::GenerateResult made = DemoData::Generate(ShellManifest(), m_program.String(), false);
        ASSERT_TRUE(made.ok) << made.error;
        m_program.Write("game.ini", "[Game]\nLanguage=0\n");
        m_program.Write("screen/placeholder/layout.xml", LayoutOf({{"PlaceholderBack", 20, 700, 100, 40, ""}}));
        m_program.Write("screen/mainmenu/layout.xml", LayoutOf({{"MenuExit", 400, 600, 100, 40, ""}}));
    }
    void TearDown() override
    {
        // The application goes first, while the file store and the localization it uses are still
        // there. A test that never started it is fine, since StopApp returns at once.
        StopApp();
        Glim::GroupFileStore::Shutdown();
        // Drops the texts the test loaded; language 0 matches the game.ini that SetUp writes.
        g_Localization = hxLocalization();
        g_Localization.m_iLanguage = 0;
        Platform::ClearRecordedMisses();
    }

    // Start-up, the application with its window and display, the engine.
    // The current player is `player` (none for "").
    void StartApp(const std::string& player = "Bob")
    {
        Game::TGameSwitches switches;
        // An empty result means success here, as for InitGame below.
        ASSERT_FALSE(Game::StartUp(switches, m_program.ProgramPath()).has_value());
        hxGameClock::Start();
        m_app = std::make_unique<TestGameApp>();
        m_app->m_bWindowed = true;
        m_app->m_bLoadingThreadDone = true;
        ASSERT_FALSE(m_app->InitGame(false, 0).has_value());
        hxInitEngine(m_app.get(), false);
        m_app->ShowMainWindow();
        m_app->GetMenu()->GetLogin().SetName(player);
        // Created only if the engine has not made it, and before the cursor is added to the
        // screen.
        if (g_pLayoutManager->FindWidget("Screen") == nullptr)
            (void)g_pLayoutManager->CreateWidget("Screen", "Screen", nullptr, "");
        m_app->m_Cursor.AddToScreen();
    }
    void StopApp()
    {
        if (!m_app)
            return;
        // The engine was given a raw pointer to the application, so it shuts down while that still
        // exists. Deletes it leaves pending run through m_app and so must come before the reset.
        hxShutdownEngine();
        m_app->ProcessDeferredDeletes();
        m_app.reset();
    }
    hxWidget* Find(const char* name) { return g_pLayoutManager->FindWidget(name); }
    // A layout file written into the program folder and loaded.
    void LoadLayoutFile(const std::string& path, const std::vector<WidgetBox>& widgets)
    {
        m_program.Write(path, LayoutOf(widgets));
        std::string name = path;
        // The store uses backslashes: "screen/a/layout.xml" is registered as
        // "screen\a\layout.xml". Registering comes before loading, because the file is written
        // while the game is already running.
        for (char& c : name)
            if (c == '/')
                c = '\\';
        Glim::GroupFileStore::RegisterFile(name);
        ASSERT_TRUE(g_pLayoutManager->LoadLayout(name.c_str(), false)) << path;
    }
    void SetMouse(int x, int y)
    {
        // Takes layout coordinates; the widget manager's x includes the screen margin, y has none.
        // No mouse event is sent.
        m_app->GetWidgetManager()->m_iLastMouseX = x + hxScreenMarginX();
        m_app->GetWidgetManager()->m_iLastMouseY = y;
    }
    // One drawn frame's worth of the game's update: the hook only.
    void Frames(int count)
    {
        // Does not move m_clock; pair it with AdvanceSeconds where time must pass between frames.
        for (int i = 0; i < count; ++i)
            m_app->UpdateFractionHook();
    }
    // 0.5 becomes 500000000 nanoseconds, and fractions below one are cut off. The value must not
    // be negative, as the result is unsigned.
    void AdvanceSeconds(double seconds) { m_clock->Advance(static_cast<uint64_t>(seconds * 1e9)); }
    std::string Profile() const { return m_app->GetProfilePath(); }
    std::string SavePath() const
    {
        std::string path;
        m_app->GetMenu()->GetLogin().GetSavePath(path);
        return path;
    }
    int CountInTrace(const std::string& line) const
    {
        const std::string text = m_trace.Text();
        int count = 0;
        // Counts occurrences of the text, not whole lines, so the start of a message is enough.
        // The search goes on one character after each hit, so overlapping hits count too.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    // The order of these members matters. m_home must exist before the two ScopedEnv members that
    // take its path, and m_app comes last so that it is destroyed first, while clock, trace,
    // folders and environment still stand.
    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    Platform::ScopedTraceCapture m_trace;
    TestSupport::TempFolder m_program;
    TestSupport::TempFolder m_home;
    // Data and configuration both point at the temporary folder, which keeps the tests out of the
    // user's own files.
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_home.String().c_str()};
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_home.String().c_str()};
    std::unique_ptr<TestGameApp> m_app;
};

} // namespace ShellTest
