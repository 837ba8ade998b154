#pragma once

// An application on the fake clock and the platform's test backends (the
// scripted window system and the memory display driver), with a trace of its
// updates, draws and presents, and helpers that turn the loop until a
// condition holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/GlimAppBase.h"
#include "framework/SoundServices.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

namespace AppTest {

// The fake clock starts far from 0 so that no reading is mistaken for "none".
inline constexpr uint64_t kStartNanoseconds = 1000ull * 1000000ull * 1000ull;

class TestApp : public Glim::GlimAppBase {
public:
    // 'U' an update, 'D' a draw that presented, 'S' a draw that was skipped.
    std::string m_trace;
    std::function<void()> m_onFrame;
    int m_frameHooks = 0;
    // The test backends, made by Init; owned by the application.
    Platform::TestWindowSystem* m_windows = nullptr;
    Platform::MemoryDisplayDriver* m_driver = nullptr;
    // Called on each backend right after it is made, before Init uses it.
    std::function<void(Platform::TestWindowSystem&)> m_setUpWindows;
    std::function<void(Platform::MemoryDisplayDriver&)> m_setUpDriver;
    // With a clock, every present first waits for the next vertical blank
    // of the driver's refresh rate on that clock.
    Platform::FakeTimeSource* m_vsyncClock = nullptr;

    TestApp()
    {
        // Tests of one binary run side by side; only the single-instance
        // tests claim the product.
        m_bSingleInstance = false;
        // A window of the logical size on the test desktop: window points are
        // logical points and presents copy no more than the logical screen.
        m_bWindowed = true;
    }

    std::unique_ptr<Platform::WindowSystem> CreateWindowSystem() override
    {
        std::unique_ptr<Platform::TestWindowSystem> windows = Platform::TestWindowSystem::Create();
        m_windows = windows.get();
        if (m_setUpWindows)
            m_setUpWindows(*windows);
        return windows;
    }
    std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver() override
    {
        std::unique_ptr<Platform::MemoryDisplayDriver> driver = Platform::MemoryDisplayDriver::Create();
        m_driver = driver.get();
        if (m_setUpDriver)
            m_setUpDriver(*driver);
        return driver;
    }

    void UpdateFrame() override
    {
        m_trace += 'U';
        GlimAppBase::UpdateFrame();
    }
    bool DrawFrame() override
    {
        bool presented = GlimAppBase::DrawFrame();
        m_trace += presented ? 'D' : 'S';
        return presented;
    }
    void Present(const Glim::DirtyRegion* dirty) override
    {
        if (m_vsyncClock != nullptr && m_pDDInterface) {
            uint64_t period = 1000000000ull / static_cast<uint64_t>(m_pDDInterface->m_iRefreshHz.load());
            uint64_t now = m_vsyncClock->NowNanoseconds();
            m_vsyncClock->Set((now / period + 1) * period);
        }
        GlimAppBase::Present(dirty);
    }
    void UpdateFractionHook() override
    {
        ++m_frameHooks;
        if (m_onFrame)
            m_onFrame();
    }

    // The next `count` presents fail as on a lost display: the copy to the
    // primary (windowed) or the flip (full screen).
    void FailPresents(int count)
    {
        m_driver->SetFailure(Platform::DisplayCall::Blt, Platform::DDERR_SURFACELOST, count);
        m_driver->SetFailure(Platform::DisplayCall::Flip, Platform::DDERR_SURFACELOST, count);
    }
    // Display set-ups so far (each makes one DirectDraw object).
    int DisplayInitCount() const
    {
        return static_cast<int>(m_driver->CallCount(Platform::DisplayCall::CreateDisplay));
    }

    // Turns the loop until the fake time has moved by `milliseconds`.
    void RunFor(Platform::FakeTimeSource& clock, uint64_t milliseconds)
    {
        uint64_t end = clock.NowNanoseconds() + milliseconds * 1000000ull;
        while (clock.NowNanoseconds() < end) {
            bool updated = false;
            ASSERT_TRUE(LoopIteration(&updated));
        }
    }
    // Turns the loop until it sleeps once more.
    void RunUntilSleep()
    {
        int sleeps = m_iSleepCount;
        for (int turn = 0; turn < 100000 && m_iSleepCount == sleeps; ++turn) {
            bool updated = false;
            ASSERT_TRUE(LoopIteration(&updated));
        }
        ASSERT_GT(m_iSleepCount, sleeps) << "the loop never slept";
    }
    // Delivers what the window system holds and handles every queued
    // message, as the loop's message turn does.
    void PumpAndProcess()
    {
        PumpWindowMessages();
        while (ProcessQueuedInput()) {
        }
    }
};

// A top-level widget that is marked dirty on every update tick, so that
// every draw has something to present: a few pixels that are drawn again.
class BusyWidget : public Glim::Widget {
public:
    BusyWidget()
    {
        m_FlagsMod.m_iAddFlags = Glim::kWidgetFlagMarkDirty;
        Resize(0, 0, 8, 8);
    }
};

// A fake clock, and an initialised application whose loading has finished,
// so the draw cap applies from the first update.
class AppFixture : public ::testing::Test {
protected:
    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    TestApp m_app;

    void InitApp(bool loaded = true)
    {
        m_app.m_bLoadingThreadDone = loaded;
        ASSERT_FALSE(m_app.Init().has_value());
        ASSERT_NE(m_app.GetDDInterface(), nullptr);
        // As Start does before its loop.
        m_app.ShowMainWindow();
        ASSERT_TRUE(m_app.m_bHasFocus);
    }
    void AddBusyWidget()
    {
        m_busy = std::make_unique<BusyWidget>();
        m_app.GetWidgetManager()->AddChild(m_busy.get());
    }
    void TearDown() override
    {
        if (m_busy)
            m_app.GetWidgetManager()->RemoveChild(m_busy.get());
    }

    std::unique_ptr<BusyWidget> m_busy;
};

// Records every call, with whether the application pointer was set at the time.
class RecordingSound : public Glim::SoundServices {
public:
    class Music : public Glim::MusicPlayer {
    public:
        explicit Music(RecordingSound& sound) : m_sound(sound) {}
        ~Music() override { m_sound.Log("music deleted"); }
        uint16_t AddTrack(std::string_view, float, bool) override { return 0; }
        bool SetTrack(uint16_t) override { return false; }
        void Update() override { m_sound.Log("music update"); }
        void Shutdown() override { m_sound.Log("music shutdown"); }

    private:
        RecordingSound& m_sound;
    };
    class Ambient : public Glim::AmbientPlayer {
    public:
        explicit Ambient(RecordingSound& sound) : m_sound(sound) {}
        ~Ambient() override { m_sound.Log("ambient deleted"); }
        uint16_t AddTrack(std::string_view, float) override { return 0; }
        void SetTrack(uint16_t) override {}
        void Update() override { m_sound.Log("ambient update"); }

    private:
        RecordingSound& m_sound;
    };

    std::unique_ptr<Glim::MusicPlayer> CreateMusicPlayer() override
    {
        Log("music created");
        return std::make_unique<Music>(*this);
    }
    std::unique_ptr<Glim::AmbientPlayer> CreateAmbientPlayer() override
    {
        Log("ambient created");
        return std::make_unique<Ambient>(*this);
    }
    void ClearTrackList(Glim::AmbientPlayer&) override { Log("clear ambient tracks"); }
    void Shutdown() override { Log("engine shutdown"); }
    void UpdateClockAndPurge() override { Log("engine clock and purge"); }
    void Restart(Glim::WindowHandle) override { Log("engine restart"); }
    void FreeAllVoices() override { Log("free voices"); }
    void AppActivated(double engineTime) override
    {
        m_activationTime = engineTime;
        Log("app activated");
    }
    void AppDeactivated() override { Log("app deactivated"); }

    void Log(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(event + (Glim::gGlimAppBase != nullptr ? "" : " (no app)"));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_log;
    double m_activationTime = -1;
};

class ScopedSoundServices {
public:
    explicit ScopedSoundServices(Glim::SoundServices* services) { Glim::SetSoundServices(services); }
    ~ScopedSoundServices() { Glim::SetSoundServices(nullptr); }
};

// Collects the message boxes shown while it lives.
class ScopedMessageBoxCapture {
public:
    ScopedMessageBoxCapture()
    {
        m_previous = Platform::SetMessageBoxHandler([this](void*, std::string_view text, std::string_view caption,
                                                           unsigned flags) {
            m_boxes.push_back(std::string(caption) + ": " + std::string(text));
            m_flags = flags;
            return Platform::IDOK;
        });
    }
    ~ScopedMessageBoxCapture() { Platform::SetMessageBoxHandler(m_previous); }

    std::vector<std::string> m_boxes;
    unsigned m_flags = 0;

private:
    Platform::MessageBoxHandler m_previous;
};

// The longest run of one character in a trace.
inline int LongestRun(const std::string& trace, char c)
{
    int longest = 0;
    int run = 0;
    for (char t : trace) {
        run = t == c ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace AppTest
