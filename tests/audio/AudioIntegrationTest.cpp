// The application with the platform's test backends and the real audio
// services, the timing thread running: two effects, a music change and a
// display-mode switch, checked on the captured mix; then the application's
// destruction, which must join the thread before the tracks go. Runs under
// ThreadSanitizer too (make tsan).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "SoundFixtures.h"
#include "audio/AudioServices.h"
#include "audio/SoundEffectManager.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEngineLocal.h"
#include "framework/AppTestSupport.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace AudioIntegrationCases {

constexpr double kRate = 44100.0;

class AudioIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        hxGameClock::Start();
        m_system.SetClock(&*m_clock);
        Platform::SoundSystem::Install(&m_system);
        Glim::SetSoundServices(&m_services);

        using namespace TestSupport;
        Write("sounds/click/_click.wav", MakeWav(1, 22050, 16, Samples16(std::vector<int16_t>(11025, 8000))));
        Write("sounds/click/_click2.wav", MakeWav(2, 44100, 16, Samples16(std::vector<int16_t>(2 * 17640, 4000))));
        Write("music/empty.ogg", MakeSoundOgg(std::vector<int16_t>(2 * 44100, 0), 2, 44100));
        Write("music/a.ogg", MakeSoundOgg(StereoSine(4 * 44100, 441.0, kRate, 8000.0), 2, 44100));
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    void TearDown() override
    {
        Glim::GroupFileStore::Shutdown();
        Glim::SetSoundServices(nullptr);
        Platform::SoundSystem::Install(nullptr);
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Mixes `seconds` in steps of 10 ms. Whenever a tick is due, waits (in
    // real time, bounded) for the timing thread to run it, so the mix does
    // not depend on how fast the thread is; then runs one update.
    void Run(AppTest::TestApp& app, double seconds)
    {
        for (int step = 0; step < static_cast<int>(std::lround(seconds / 0.01)); ++step) {
            m_system.Advance(0.01);
            WaitForTick();
            app.UpdateFrame();

        }
    }
    void WaitForTick()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (hxClockTime() - Glim::SoundEngine::Tables().lastTickTime.load() > 0.1) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the timing thread does not tick";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Frames [from, to) seconds after the capture mark.
    struct Window {
        double mean;   // of both channels
        double rms;
    };
    Window Measure(size_t mark, double from, double to) const
    {
        const std::vector<int16_t>& capture = m_system.Capture();
        const size_t first = mark + 2 * static_cast<size_t>(from * kRate);
        const size_t last = std::min(capture.size(), mark + 2 * static_cast<size_t>(to * kRate));
        double sum = 0.0;
        double squares = 0.0;
        for (size_t i = first; i < last; ++i) {
            sum += capture[i];
            squares += double(capture[i]) * capture[i];
        }
        const double count = last > first ? double(last - first) : 1.0;
        return {sum / count, std::sqrt(squares / count)};
    }

    Platform::ScopedFakeClock m_clock{AppTest::kStartNanoseconds};
    Platform::TestSoundSystem m_system;
    Glim::AudioServices m_services{true};
    TestSupport::TempFolder m_folder;
};

TEST_F(AudioIntegration, EffectsMusicAndADisplaySwitchOnTheCapturedMix)
{
    double lastTickAfterExit = 0.0;
    {
        AppTest::TestApp app;
        app.m_bLoadingThreadDone = true;
        ASSERT_FALSE(app.Init().has_value());
        app.ShowMainWindow();
        ASSERT_NE(Glim::SoundEngine::GetState() & 0x1u, 0u) << "the test device opened";

        ASSERT_EQ(app.m_pMusicPlayer->AddTrack("music\\empty.ogg", 0.5f, false), 1);
        ASSERT_EQ(app.m_pMusicPlayer->AddTrack("music\\a.ogg", 1.0f, false), 2);
        ASSERT_TRUE(app.m_pMusicPlayer->SetTrack(1));
        TSoundEffectManager effects;
        effects.RegisterAll();
        Run(app, 0.3);

        // Two effects: the click (8000, 0.5 s, resampled from 22,050 Hz
        // mono) and 0.2 s later the target click (4000, 0.4 s).
        size_t mark = m_system.Capture().size();
        effects.PlaySound("SE_CLICK_MENU", false);
        Run(app, 0.2);
        effects.PlaySound("SE_CLICK_TARGET", false);
        Run(app, 0.6);
        EXPECT_NEAR(Measure(mark, 0.01, 0.19).mean, 8000.0, 40.0);
        EXPECT_NEAR(Measure(mark, 0.21, 0.49).mean, 12000.0, 60.0);
        EXPECT_NEAR(Measure(mark, 0.51, 0.59).mean, 4000.0, 20.0);
        EXPECT_NEAR(Measure(mark, 0.61, 0.79).rms, 0.0, 5.0);

        // The music change: silence, half-way the new track at own volume
        // 0.5 (-963 mB, a gain of 0.33), then its full level (RMS of the
        // 8000 sine: 5657).
        mark = m_system.Capture().size();
        ASSERT_TRUE(app.m_pMusicPlayer->SetTrack(2));
        Run(app, 2.5);
        EXPECT_LT(Measure(mark, 0.0, 0.05).rms, 600.0);
        EXPECT_NEAR(Measure(mark, 0.95, 1.05).rms, 5657.0 * 0.33, 5657.0 * 0.33 * 0.25);
        EXPECT_NEAR(Measure(mark, 2.2, 2.5).rms, 5657.0, 5657.0 * 0.1);

        // A display-mode switch keeps the window and leaves the sound alone:
        // the device stays open and the music goes on at its level, without
        // a gap.
        const uint32_t opened = m_system.OutputsOpened();
        mark = m_system.Capture().size();
        app.ToggleFullScreen();
        app.PumpAndProcess();
        Run(app, 0.5);
        EXPECT_EQ(m_system.OutputsOpened(), opened);
        EXPECT_NEAR(Measure(mark, 0.0, 0.5).rms, 5657.0, 5657.0 * 0.1);
    }
    // The application is gone: its timing thread has been joined, so the
    // engine is ticked no more.
    lastTickAfterExit = Glim::SoundEngine::Tables().lastTickTime.load();
    m_clock->Advance(1000000000ull);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Glim::SoundEngine::Tables().lastTickTime.load(), lastTickAfterExit);
}

}  // namespace

namespace AudioIntegrationCases {

// The program registers the audio layer's services before it makes the
// application; from then on the framework reaches the real players.
TEST(AudioServicesRegistration, ReplacesTheNullServices)
{
    Glim::RegisterAudioServices();
    EXPECT_NE(dynamic_cast<Glim::AudioServices*>(&Glim::GetSoundServices()), nullptr);
    Glim::SetSoundServices(nullptr);
    EXPECT_EQ(dynamic_cast<Glim::AudioServices*>(&Glim::GetSoundServices()), nullptr);
}

}  // namespace
