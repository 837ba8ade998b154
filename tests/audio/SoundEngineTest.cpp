/*
 * Drives the sound engine through its public functions and checks ids, stream formats, play state,
 * pause-group clocks and silence. A fixture test usually makes a stream, attaches WAV data, plays
 * it, runs time forward and then looks at the sound or at the captured output. Where a test reads
 * the fields of a sound, it holds the engine lock from FindSound until it is done with the
 * pointer. The two death tests run in a process of their own, because the engine keeps its state
 * for the whole process.
 */
#include "audio/SoundEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio/EngineFixture.h"
#include "audio/SoundInstance.h"

namespace SoundEngineCases {

using TestSupport::EngineTest;
using TestSupport::kNanosecondsPerSecond;
namespace Engine = Glim::SoundEngine;

// Ids come from process-wide counters that never go back, so the first ids
// are checked in a fresh process.
TEST(SoundEngineIdsDeathTest, CountersFromProgramStart)
{
    // The "threadsafe" style starts the test program anew for the child and runs only this test in
    // it. The "fast" style would merely fork, and the child would inherit counters already moved
    // by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Flags 0x84 draw ids from 128 up, flags 0x40084 from 1 to 127, each with its own counter. The
    // child reports through its exit code alone. Once ok is false, && skips the later CreateSound
    // calls, so a failure says only that some step went wrong. std::exit does not destroy the
    // block's local objects, which is why Shutdown is called by hand before it.
    EXPECT_EXIT(
        {
            Platform::ScopedTestSoundSystem system;
            Platform::ScopedFakeClock clock;
            hxGameClock::Start();
            int window = 0;
            Engine::Restart(&window);
            bool ok = Engine::CreateSound(nullptr, 0x84) == 128 && Engine::CreateSound(nullptr, 0x84) == 129;
            ok = ok && Engine::CreateSound(nullptr, 0x40084) == 1 && Engine::CreateSound(nullptr, 0x40084) == 2 &&
                Engine::CreateSound(nullptr, 0x40084) == 3;
            // Released ids are free again, but the search goes on from the last one.
            Engine::ReleaseSound(2);
            ok = ok && Engine::CreateSound(nullptr, 0x40084) == 4;
            for (int id = 5; id <= 127; ++id)
                ok = ok && Engine::CreateSound(nullptr, 0x40084) == id;
            // Past 127 the search wraps to 1 and skips the live ids.
            ok = ok && Engine::CreateSound(nullptr, 0x40084) == 2;
            // All 127 taken: no id, no sound; normal ids go on.
            ok = ok && Engine::NextSystemSoundId() == 0 && Engine::CreateSound(nullptr, 0x40084) == 0;
            ok = ok && Engine::CreateSound(nullptr, 0x84) == 130;
            Engine::Shutdown();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Rates from 100 to 200,000 are accepted with both ends included, so 99 and 200,001 sit just
// outside. Of the bit depths tried, 8 and 16 pass while 12 and 0 are refused. The frame size is
// channels times bits / 8: 16-bit stereo gives 2 x 2 = 4 bytes.
TEST_F(EngineTest, CreateSoundFormats)
{
    const struct {
        int32_t rate;
        int32_t bits;
        bool stereo;
        int32_t bytesPerFrame;   // 0: refused
    } cases[] = {
        { 44100, 16, true, 4 },
        { 44100, 16, false, 2 },
        { 22050, 8, false, 1 },
        { 22050, 8, true, 2 },
        { 100, 16, false, 2 },
        { 200000, 8, false, 1 },
        { 99, 16, false, 0 },
        { 200001, 16, false, 0 },
        { 44100, 12, false, 0 },
        { 44100, 0, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << " bits" << (c.stereo ? " stereo" : ""));
        const Glim::SoundId id = MakeStream(c.rate, c.bits, c.stereo);
        // A refused format shows up as id 0, so there is no sound to look at.
        if (c.bytesPerFrame == 0) {
            EXPECT_EQ(id, 0);
            continue;
        }
        std::lock_guard lock(Engine::GetEngineLock());
        const Glim::SoundInstance* sound = Engine::FindSound(id);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->m_iBytesPerFrame, c.bytesPerFrame);
        EXPECT_EQ(sound->m_iSampleRate, c.rate);
        EXPECT_EQ(sound->m_sName, "STREAM: test");
        // Stereo is recorded as 0x800 on top of the creation flags, so a stereo stream ends up
        // with 0x884.
        EXPECT_EQ(sound->m_uFlags, 0x84u | (c.stereo ? 0x800u : 0u));
        EXPECT_EQ(sound->m_fRange, 0.0f);
    }

    // A stream without a name, a file sound without a name or a file.
    Engine::SetStreamFormat(44100, 16);
    // Created without 0x4, this stream gets a range of 1000, where the streams above, which carry
    // 0x4, have 0.
    const Glim::SoundId unnamed = Engine::CreateSound(nullptr, 0x80);
    {
        std::lock_guard lock(Engine::GetEngineLock());
        ASSERT_NE(Engine::FindSound(unnamed), nullptr);
        EXPECT_TRUE(Engine::FindSound(unnamed)->m_sName.empty());
        EXPECT_EQ(Engine::FindSound(unnamed)->m_fRange, 1000.0f);
    }
    EXPECT_EQ(Engine::CreateSound(nullptr, 0x4), 0);
    EXPECT_EQ(Engine::CreateSound("nowhere.wav", 0x4), 0);
}

TEST_F(EngineTest, PlayStopAndRestart)
{
    const Glim::SoundId id = PlayLoopedRamp(1000);
    EXPECT_TRUE(Engine::IsPlaying(id));
    double start = 0;
    {
        std::lock_guard lock(Engine::GetEngineLock());
        start = Engine::FindSound(id)->m_dStartTime;
    }
    EXPECT_DOUBLE_EQ(start, hxGameTime());

    // Playing a playing sound changes only its flags.
    m_clock->Advance(kNanosecondsPerSecond);
    // Passes neither 0x10 nor 0x8, yet both must still be set afterwards: the new flags are added
    // to the old ones rather than replacing them. An unchanged start time shows that the sound did
    // not begin again.
    Engine::Play(id, 0x100);
    {
        std::lock_guard lock(Engine::GetEngineLock());
        EXPECT_DOUBLE_EQ(Engine::FindSound(id)->m_dStartTime, start);
        EXPECT_EQ(Engine::FindSound(id)->m_uFlags & 0x118u, 0x118u);
    }

    // Stop, then Play: from the beginning.
    EXPECT_NE(Engine::Stop(id), nullptr);
    EXPECT_FALSE(Engine::IsPlaying(id));
    Engine::Play(id, 0x10);
    {
        std::lock_guard lock(Engine::GetEngineLock());
        // The clock moved on by a second after the first start, so a start time left over from
        // then would fail here.
        EXPECT_DOUBLE_EQ(Engine::FindSound(id)->m_dStartTime, hxGameTime());
    }

    // Unknown ids must be tolerated: Stop answers null, and Play and a second ReleaseSound just
    // return.
    EXPECT_EQ(Engine::Stop(999999), nullptr);
    Engine::Play(999999, 0x10);
    Engine::ReleaseSound(id);
    EXPECT_EQ(Engine::FindSound(id), nullptr);
    Engine::ReleaseSound(id);
}

TEST_F(EngineTest, PlayFromStartsIntoTheTimeLine)
{
    const std::vector<int16_t> ramp = TestSupport::StereoRamp(44100 * 4);
    const Glim::SoundId id = MakeStream(44100, 16, true);
    AttachWav(id, TestSupport::MakeWav(2, 44100, 16, TestSupport::Samples16(ramp)));
    Engine::PlayFrom(id, 0x10, 2.5);
    {
        std::lock_guard lock(Engine::GetEngineLock());
        // PlayFrom puts the start time 2.5 seconds into the past, so the elapsed time already
        // reads 2.5 before any time has run.
        EXPECT_DOUBLE_EQ(Engine::GetClock(0) - Engine::FindSound(id)->m_dStartTime, 2.5);
    }
    // The first sound heard is frame 2.5 x 44,100 of the data.
    Run(0.3);
    // 0.3 seconds are 13,230 frames of two samples each. The ASSERT keeps std::equal from reading
    // past the end of the capture. In the ramp, playback starts at frame 110,250, which is sample
    // 220,500.
    ASSERT_GE(Capture().size(), 2u * 13230);
    EXPECT_TRUE(std::equal(Capture().begin(), Capture().begin() + 2 * 13230, ramp.begin() + 2 * 110250));
}

TEST_F(EngineTest, PauseGroupTwoRunsWhileGameTimeIsFrozen)
{
    const Glim::SoundId game = PlayLoopedRamp(4410);
    const Glim::SoundId menu = MakeStream(44100, 16, true);
    Engine::SetPauseGroup(menu, 2);
    // The data attached between BeginLoop and EndLoop repeats. Its 4,410 frames last only 0.1
    // seconds, so without the loop the sound could not still be playing after four seconds.
    Engine::BeginLoop(menu);
    AttachWav(menu, TestSupport::MakeWav(2, 44100, 16, TestSupport::Samples16(TestSupport::StereoRamp(4410))));
    Engine::EndLoop(menu);
    Engine::Play(menu, 0x10);
    // Measures each sound against the clock of its own pause group, the same clock its start time
    // was taken from. Mixing clocks would make the difference meaningless once game time has been
    // frozen.
    auto elapsed = [](Glim::SoundId id) {
        std::lock_guard lock(Engine::GetEngineLock());
        const Glim::SoundInstance* sound = Engine::FindSound(id);
        return Engine::GetClock(sound->m_byPauseGroup) - sound->m_dStartTime;
    };
    const double gameBefore = elapsed(game);
    const double menuBefore = elapsed(menu);

    hxPauseGameTime();
    Run(3.0);
    EXPECT_NEAR(elapsed(game) - gameBefore, 0.0, 1e-6);
    EXPECT_NEAR(elapsed(menu) - menuBefore, 3.0, 1e-6);
    for (const int group : { 0, 1, 3, 15 })
        EXPECT_NEAR(Engine::GetClock(group), Engine::GetClock(0), 1e-9) << group;
    hxResumeGameTime();
    Run(1.0);
    // The three frozen seconds are not made up after resuming: only the one second run since then
    // counts.
    EXPECT_NEAR(elapsed(game) - gameBefore, 1.0, 1e-6);
    EXPECT_TRUE(Engine::IsPlaying(game));
    EXPECT_TRUE(Engine::IsPlaying(menu));
}

TEST_F(EngineTest, IsSilentTable)
{
    const Glim::SoundId id = MakeStream(44100, 16, true);
    struct Case {
        const char* name;
        float ownVolume;
        float userVolume;
        uint16_t muted;
        uint8_t pauseGroup;
        bool paused;
        uint32_t flags;   // added to the sound's flags
        bool silent;
    };
    // Bit n of the muted mask stands for pause group n: 0x8 silences group 3 and leaves group 2
    // audible. Flag 0x20 exempts a sound from the engine-wide pause.
    const Case cases[] = {
        { "audible", 1.0f, 1.0f, 0, 0, false, 0, false },
        { "own volume 0", 0.0f, 1.0f, 0, 0, false, 0, true },
        { "user volume 0", 1.0f, 0.0f, 0, 0, false, 0, true },
        { "muted flag", 1.0f, 1.0f, 0, 0, false, 0x1, true },
        { "out of range", 1.0f, 1.0f, 0, 0, false, 0x2, true },
        { "its pause group muted", 1.0f, 1.0f, 0x8, 3, false, 0, true },
        { "another pause group muted", 1.0f, 1.0f, 0x8, 2, false, 0, false },
        { "engine paused", 1.0f, 1.0f, 0, 0, true, 0, true },
        { "engine paused, keeps sounding", 1.0f, 1.0f, 0, 0, true, 0x20, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::SetVolume(id, c.ownVolume);
        // Category 1 ties the sound to the user volume set on the next line.
        Engine::SetVolumeCategory(id, 1);
        Engine::SetUserVolume(1, c.userVolume);
        Engine::SetMutedGroups(c.muted);
        Engine::SetPauseGroup(id, c.pauseGroup);
        Engine::SetPaused(c.paused);
        std::lock_guard lock(Engine::GetEngineLock());
        Glim::SoundInstance* sound = Engine::FindSound(id);
        const uint32_t saved = sound->m_uFlags;
        // Sets the flags directly on the sound and puts the saved value back afterwards, so that
        // 0x1 from one row cannot silence the next.
        sound->m_uFlags |= c.flags;
        EXPECT_EQ(Engine::IsSilent(sound), c.silent);
        sound->m_uFlags = saved;
    }
    EXPECT_TRUE(Engine::IsSilent(nullptr));
    // The last row leaves the engine paused, so the engine-wide settings are put back.
    Engine::SetPaused(false);
    Engine::SetMutedGroups(0);
}

// Takes the sound card away before the engine is restarted, so that the engine comes up without a
// device.
class NoDeviceTest : public EngineTest {
protected:
    void BeforeRestart() override { m_system->SetHasSoundCard(false); }
};

TEST_F(NoDeviceTest, TablesWorkWithoutVoices)
{
    EXPECT_EQ(Engine::GetState() & 0x1u, 0u);
    const Glim::SoundId id = MakeStream(44100, 16, true);
    ASSERT_NE(id, 0);
    AttachWav(id, TestSupport::MakeWav(2, 44100, 16, TestSupport::Samples16(TestSupport::StereoRamp(1000))));
    Engine::Play(id, 0x10);
    Run(0.5);
    // The 1,000 frames would last about 0.023 seconds, yet after half a second the sound still
    // counts as playing: its state is kept although no voice renders it.
    EXPECT_TRUE(Engine::IsPlaying(id));
    EXPECT_EQ(VoiceOf(id), nullptr);
    EXPECT_TRUE(Capture().empty());
    Engine::ReleaseSound(id);
}

// Before Init (the framework starts the timing thread first) a tick does
// nothing; checked in a fresh process.
TEST(SoundEngineStartDeathTest, TickBeforeInitDoesNothing)
{
    // Needs a new process, since an earlier test would already have started the engine. Id 128 is
    // the first one normal sounds get, so its absence shows that the two ticks made none.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Engine::Update();
            Engine::Update();
            std::exit(Engine::FindSound(128) == nullptr && Engine::GetState() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
