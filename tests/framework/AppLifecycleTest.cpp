// The application's life: the order of its calls into the sound services at
// construction, update and destruction; the framework threads, which must
// have ended and been joined when Start returns; shutdown asked from another
// thread; and the queued input.

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <thread>

#include "AppTestSupport.h"

namespace AppLifecycleCases {

using namespace AppTest;

// The memory display driver, logging its release.
class LoggingDriver : public Platform::DisplayDriver {
public:
    explicit LoggingDriver(RecordingSound& log) : m_inner(Platform::MemoryDisplayDriver::Create()), m_log(log) {}
    ~LoggingDriver() override { m_log.Log("display driver released"); }
    Platform::HRESULT CreateDisplay(std::unique_ptr<Platform::Display>& out) override
    {
        return m_inner->CreateDisplay(out);
    }

private:
    std::unique_ptr<Platform::MemoryDisplayDriver> m_inner;
    RecordingSound& m_log;
};

class LoggingDriverApp : public TestApp {
public:
    explicit LoggingDriverApp(RecordingSound& log) : m_log(log) {}
    std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver() override
    {
        return std::make_unique<LoggingDriver>(m_log);
    }

private:
    RecordingSound& m_log;
};

TEST(AppLifecycle, SoundServicesAreCalledInOrder)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    RecordingSound sound;
    ScopedSoundServices services(&sound);
    {
        LoggingDriverApp app(sound);
        ASSERT_FALSE(app.Init().has_value());
        app.UpdateFrame();
        sound.Log("end of run");
    }
    // The players exist before the application pointer is set; the sound
    // engine goes once the pointer is cleared, each player shut down (or its
    // tracks cleared) before it is deleted; the display driver outlives it.
    EXPECT_EQ(sound.m_log, (std::vector<std::string>{
                               "music created (no app)",
                               "ambient created (no app)",
                               "engine restart",
                               "music update",
                               "ambient update",
                               "end of run",
                               "music shutdown (no app)",
                               "music deleted (no app)",
                               "clear ambient tracks (no app)",
                               "ambient deleted (no app)",
                               "engine shutdown (no app)",
                               "engine clock and purge (no app)",
                               "display driver released (no app)",
                           }));
}

// Without registered services the application gets the null players: they
// take tracks and track changes and do nothing.
TEST(AppLifecycle, NullPlayersIgnoreTracks)
{
    Glim::SoundServices& sound = Glim::GetSoundServices();
    std::unique_ptr<Glim::MusicPlayer> music = sound.CreateMusicPlayer();
    std::unique_ptr<Glim::AmbientPlayer> ambient = sound.CreateAmbientPlayer();
    EXPECT_EQ(music->AddTrack("music\\empty.ogg", 0.5f, false), 0);
    EXPECT_FALSE(music->SetTrack(1));
    EXPECT_EQ(ambient->AddTrack("sounds\\amb\\empty.ogg", 1.0f), 0);
    ambient->SetTrack(1);
    music->Update();
    ambient->Update();
    music->Shutdown();
    sound.ClearTrackList(*ambient);
}

// An application whose threads record what they did.
class ThreadedApp : public TestApp {
public:
    std::function<void()> m_loadingBody;
    std::atomic<int> m_loadingBodies{0};
    int m_loadingFinished = 0;
    std::thread::id m_shutdownThread;

    ~ThreadedApp() override { WaitForLoadingThread(); }
    void LoadingThreadBody() override
    {
        ++m_loadingBodies;
        if (m_loadingBody)
            m_loadingBody();
    }
    void LoadingFinished() override { ++m_loadingFinished; }
    void ShuttingDown() override { m_shutdownThread = std::this_thread::get_id(); }
};

class AppThreads : public ::testing::Test {
protected:
    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    ThreadedApp m_app;
};

// The loading thread runs its body once; the first update after it ended
// calls LoadingFinished once on the main thread; once the loop ends both
// framework threads have finished.
TEST_F(AppThreads, LoadingThreadRunsOnceAndStartJoinsEveryThread)
{
    ASSERT_FALSE(m_app.Init().has_value());
    m_app.m_iLoadingTotal = 4;
    m_app.m_loadingBody = [this] { m_app.m_iLoadingDone = 4; };
    m_app.m_onFrame = [this] {
        if (m_app.m_bLoaded)
            m_app.Shutdown();
    };
    m_app.Start();

    EXPECT_EQ(m_app.m_loadingBodies, 1);
    EXPECT_EQ(m_app.m_loadingFinished, 1);
    EXPECT_TRUE(m_app.m_bLoadingThreadDone);
    EXPECT_FALSE(m_app.m_bCursorThreadRunning);
    EXPECT_DOUBLE_EQ(m_app.GetLoadingProgress(), 1.0);
    EXPECT_EQ(m_app.m_shutdownThread, std::this_thread::get_id());
}

// Shutdown called on the loading thread only asks; the main thread shuts
// down at its next timing step and the loop ends.
TEST_F(AppThreads, ShutdownFromTheLoadingThreadIsPerformedByTheMainThread)
{
    ASSERT_FALSE(m_app.Init().has_value());
    m_app.m_loadingBody = [this] { m_app.Shutdown(); };
    m_app.Start();

    EXPECT_EQ(m_app.m_loadingBodies, 1);
    EXPECT_TRUE(m_app.m_bShutdownRequested);
    EXPECT_TRUE(m_app.m_bShutdown);
    EXPECT_FALSE(m_app.m_bCursorThreadRunning);
    EXPECT_EQ(m_app.m_shutdownThread, std::this_thread::get_id());
    // Nothing restarts a shut-down application.
    m_app.Start();
    EXPECT_EQ(m_app.m_loadingBodies, 1);
}

// The cursor thread moves the display's cursor to the mouse position.
TEST_F(AppThreads, CursorThreadFollowsTheMouseUntilShutdown)
{
    ASSERT_FALSE(m_app.Init().has_value());
    m_app.m_bUseLoadingThread = false;
    m_app.m_onFrame = [this] {
        int x = m_app.GetDDInterface()->m_iCursorX;
        int y = m_app.GetDDInterface()->m_iCursorY;
        if (x == 12 && y == 34)
            m_app.Shutdown();
        else if (m_app.GetInputQueue().empty())
            m_app.QueueMessage(Platform::WM_MOUSEMOVE, 0, Platform::MakePointLParam(12, 34));
    };
    m_app.m_bForcePresent = true;  // the cursor thread waits for a first frame
    m_app.Start();
    EXPECT_FALSE(m_app.m_bCursorThreadRunning);
}

// ---------------------------------------------------------------------------
// Queued input

struct QueueCase {
    const char* name;
    std::vector<uint32_t> sent;
    std::vector<uint32_t> queued;
};

class AppInputQueue : public ::testing::TestWithParam<QueueCase> {};

TEST_P(AppInputQueue, FilterCollapsesRepeatsAndStopsAfterClose)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    TestApp app;
    for (uint32_t message : GetParam().sent)
        app.QueueMessage(message, 0, 0);
    std::vector<uint32_t> queued;
    for (const Glim::QueuedMessage& record : app.GetInputQueue())
        queued.push_back(record.m_iMessage);
    EXPECT_EQ(queued, GetParam().queued);
}

using namespace Platform;
INSTANTIATE_TEST_SUITE_P(
    App, AppInputQueue,
    ::testing::Values(
        QueueCase{"TimersCollapse", {WM_TIMER, WM_TIMER, WM_TIMER, WM_KEYDOWN, WM_TIMER},
                  {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
        QueueCase{"DisplayChangeDroppedWhileColorChangeQueued",
                  {WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_DISPLAYCHANGE, WM_SYSCOLORCHANGE},
                  {WM_SYSCOLORCHANGE, WM_KEYDOWN}},
        QueueCase{"NothingAfterClose", {WM_KEYDOWN, WM_CLOSE, WM_KEYUP, WM_CLOSE}, {WM_KEYDOWN, WM_CLOSE}}),
    [](const auto& info) { return std::string(info.param.name); });

class ClickWidget : public Glim::Widget {
public:
    void MouseDownCode(int x, int y, int clickCode) override { m_downs.push_back({x, y, clickCode}); }
    std::vector<std::array<int, 3>> m_downs;
};

// The widget the input tests press: 40 by 40 at (100, 50).
void PlaceClickWidget(TestApp& app, ClickWidget& widget)
{
    widget.m_fX = 100;
    widget.m_fY = 50;
    widget.m_iWidth = 40;
    widget.m_iHeight = 40;
    app.GetWidgetManager()->AddChild(&widget);
}

// One queued message per loop turn reaches the widget manager, in the
// widget's own coordinates; a queued close shuts down.
TEST(AppInput, QueuedMessagesReachTheWidgetsOnePerTurn)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    ClickWidget widget;
    TestApp app;
    ASSERT_FALSE(app.Init().has_value());
    PlaceClickWidget(app, widget);

    app.QueueMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(110, 60));
    app.QueueMessage(WM_RBUTTONDBLCLK, MK_RBUTTON, MakePointLParam(130, 85));
    app.QueueMessage(WM_CLOSE, 0, 0);
    bool updated = false;
    ASSERT_TRUE(app.LoopIteration(&updated));
    EXPECT_EQ(widget.m_downs.size(), 1u);
    EXPECT_EQ(app.GetInputQueue().size(), 2u);
    while (!app.m_bShutdown)
        ASSERT_TRUE(app.LoopIteration(&updated));

    EXPECT_EQ(widget.m_downs, (std::vector<std::array<int, 3>>{{10, 10, 1}, {30, 35, -2}}));
    EXPECT_TRUE(app.m_bDemoClosed);
    EXPECT_FALSE(app.LoopIteration(&updated));
    app.GetWidgetManager()->RemoveChild(&widget);
}

// A queued activation takes no turn of its own: the press queued behind it
// is handled in the same turn, whether the focus state changed or not.
TEST(AppInput, AnActivationGoesWithTheInputBehindIt)
{
    const struct {
        const char* name;
        bool hadFocus;
    } cases[] = {
        {"the focus already held", true},
        {"the focus handed over late", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ScopedFakeClock clock(kStartNanoseconds);
        ClickWidget widget;
        TestApp app;
        ASSERT_FALSE(app.Init().has_value());
        PlaceClickWidget(app, widget);
        app.m_bHasFocus = c.hadFocus;
        app.GetWidgetManager()->m_bHasFocus = c.hadFocus;

        // As the window procedure does: the flag at once, the rest queued.
        app.m_bActive = true;
        app.QueueMessage(WM_ACTIVATEAPP, 1, 0);
        app.QueueMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(110, 60));
        app.QueueMessage(WM_LBUTTONUP, 0, MakePointLParam(110, 60));
        bool updated = false;
        ASSERT_TRUE(app.LoopIteration(&updated));
        EXPECT_TRUE(app.m_bHasFocus);
        EXPECT_TRUE(app.GetWidgetManager()->m_bHasFocus);
        EXPECT_EQ(widget.m_downs, (std::vector<std::array<int, 3>>{{10, 10, 1}}));
        EXPECT_EQ(app.GetInputQueue().size(), 1u);
        app.GetWidgetManager()->RemoveChild(&widget);
    }
}

// Focus loss and minimising mute (nesting); GetLoadingProgress caps at 1.
TEST(AppServices, MuteNestsAndLoadingProgressIsCapped)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    TestApp app;
    app.Mute(true);
    app.Mute(true);
    app.Unmute(true);
    EXPECT_TRUE(app.IsMuted());
    app.Unmute(true);
    app.Unmute(true);  // one too many is ignored
    EXPECT_FALSE(app.IsMuted());
    EXPECT_EQ(app.m_iMuteCount, 0);

    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.0);  // not started
    app.m_bLoadingThreadStarted = true;
    app.m_iLoadingTotal = 4;
    app.m_iLoadingDone = 3;
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.75);
    app.m_iLoadingDone = 5;
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 1.0);
    app.m_bLoadingThreadStarted = false;  // nothing to join
}

TEST(AppServices, LocalizedStringsFallBackToTheDefault)
{
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    TestApp app;
    EXPECT_EQ(app.GetLocalizedString("DIALOG_BUTTON_CANCEL", "x"), "CANCEL");
    EXPECT_EQ(app.GetLocalizedString("NO_SUCH_ID", "Default text"), "Default text");
    app.SetLocalizedString("NO_SUCH_ID", u"Caf\u00e9");
    EXPECT_EQ(app.GetLocalizedString("NO_SUCH_ID", "Default text"), "Caf\xe9");
}

}  // namespace
