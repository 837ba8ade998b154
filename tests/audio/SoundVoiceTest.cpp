/*
 * Tests how sounds compete for a limited set of voices, how volume and distance become a buffer
 * level, and how the engine releases and re-opens its device as the application loses and regains
 * focus. Most tests move a simulated clock by hand and call Update for a tick, then look at the
 * voice, the device state or the captured samples. Sound instances looked up by id are used under
 * the engine lock. The last test plays a file from a temporary folder through a static buffer
 * instead of a stream.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "audio/DSoundDevice.h"
#include "audio/EngineFixture.h"
#include "framework/SoundServices.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace SoundVoiceCases {

using TestSupport::Bytes;
using TestSupport::EngineTest;
using TestSupport::kNanosecondsPerSecond;
namespace Engine = Glim::SoundEngine;

// Reads the level back from the sound buffer. DirectSound levels are 0 or below, so a result of 1
// means that there was no voice or buffer to ask.
int32_t BufferVolume(Glim::SoundVoice* voice)
{
    int32_t volume = 1;
    if (voice != nullptr && voice->m_pBuffer)
        voice->m_pBuffer->GetVolume(&volume);
    return volume;
}

class VoiceTest : public EngineTest {
protected:
    // A looping effect with its own data.
    Glim::SoundId MakeEffect(int32_t priority, uint32_t flags = 0x84)
    {
        const Glim::SoundId id = MakeStream(44100, 16, true, flags);
        Engine::SetPriority(id, priority);
        // The data has to be attached between BeginLoop and EndLoop to be repeated; the ramp lasts
        // just 0.1 s, and without the loop a voice would run out during the longer tests.
        Engine::BeginLoop(id);
        AttachWav(id, TestSupport::MakeWav(2, 44100, 16, TestSupport::Samples16(TestSupport::StereoRamp(4410))));
        Engine::EndLoop(id);
        return id;
    }
    int VoicedCount(const std::vector<Glim::SoundId>& ids)
    {
        int count = 0;
        for (Glim::SoundId id : ids)
            count += VoiceOf(id) != nullptr;
        return count;
    }
};

TEST_F(VoiceTest, ThirteenEffectsShareTwelveVoices)
{
    std::vector<Glim::SoundId> ids;
    for (int i = 0; i < 13; ++i)
        ids.push_back(MakeEffect(i == 12 ? 1 : 10));
    for (Glim::SoundId id : ids)
        Engine::Play(id, 0x20010);
    // The first Play took a voice; the group waits 0.05 s before the next.
    EXPECT_EQ(VoicedCount(ids), 1);
    // The clock counts nanoseconds: 0.04 s after the first Play the group still waits, and 0.06 s
    // in total is past its 0.05 s. That one tick then fills all the free voices, not one more per
    // wait.
    m_clock->Advance(40'000'000);
    Engine::Update();
    EXPECT_EQ(VoicedCount(ids), 1);
    m_clock->Advance(20'000'000);
    Engine::Update();
    EXPECT_EQ(VoicedCount(ids), 12);
    EXPECT_EQ(VoiceOf(ids[12]), nullptr);   // the lowest priority waits

    // One of the twelve goes; the waiting one takes its voice.
    Engine::ReleaseSound(ids[3]);
    m_clock->Advance(60'000'000);
    Engine::Update();
    EXPECT_NE(VoiceOf(ids[12]), nullptr);
}

TEST_F(VoiceTest, PriorityIsAStrictOrder)
{
    struct Row {
        uint32_t flags;
        int32_t priority;
        float x;
    };
    // Effect-like rows: 0x2000, priorities, two-dimensional against 3-D,
    // distances, and a NaN position.
    const Row rows[] = {
        { 0x84, 5, 0 }, { 0x80, 5, 10 }, { 0x80, 5, 3 }, { 0x84 | 0x2000, 0, 0 }, { 0x480, 5, 50 },
        { 0x84, 9, 0 }, { 0x80, 5, std::numeric_limits<float>::quiet_NaN() }, { 0x84 | 0x2000, 1, 0 },
    };
    // Expected order: 0x2000 sounds first, then by priority; at equal
    // priority flat (2-D or 0x400) sounds, then nearer sounds.
    const int expected[] = { 7, 3, 5, 0, 4, 2, 1, 6 };

    std::lock_guard lock(Engine::GetEngineLock());
    std::vector<Glim::SoundInstance*> sounds;
    for (const Row& row : rows) {
        Engine::SetStreamFormat(44100, 16);
        Glim::SoundInstance* sound = Engine::FindSound(Engine::CreateSound("p", row.flags & ~0x2000u));
        sound->m_uFlags |= row.flags & 0x2000u;
        sound->m_iPriority = row.priority;
        sound->m_vPosition.x = row.x;
        sounds.push_back(sound);
    }
    for (size_t a = 0; a < sounds.size(); ++a) {
        // The comparison gives -1 when the first sound goes ahead and 1 otherwise, with no value
        // for a tie, so a sound against itself must give 1.
        EXPECT_EQ(Engine::CompareVoicePriority(sounds[a], sounds[a]), 1) << a;   // irreflexive
        for (size_t b = 0; b < sounds.size(); ++b) {
            if (a != b) {
                // Of two different sounds exactly one must go ahead. A plain less-than on
                // distances would break this for NaN, which compares false both ways, and sorting
                // needs a consistent order.
                EXPECT_NE(Engine::CompareVoicePriority(sounds[a], sounds[b]), Engine::CompareVoicePriority(sounds[b], sounds[a])) << a << " " << b;
            }
        }
    }
    for (size_t i = 0; i + 1 < std::size(expected); ++i)
        EXPECT_EQ(Engine::CompareVoicePriority(sounds[expected[i]], sounds[expected[i + 1]]), -1) << i;
}

TEST_F(VoiceTest, VolumeCurveAndDistanceAttenuation)
{
    struct Case {
        const char* name;
        uint32_t flags;
        float ownVolume;
        float x;   // distance along x; 3-D sounds have range 1000
        int32_t hundredths;
    };
    // The level is 3200 * log10(gain), cut to an integer and floored at -6400: 0.5 gives -963.3,
    // so -963, and 0.01 gives -6400. In 3-D the gain at half the range is 0.5 squared. At 0.55 it
    // is 0.205, the midpoint of 0.25 and 0.4 squared = 0.16, and not 0.45 squared = 0.2025; that
    // separates -2202 from -2219.
    const Case cases[] = {
        { "full", 0x84, 1.0f, 0, 0 },
        { "own volume 0.5", 0x84, 0.5f, 0, -963 },
        { "own volume 0.001 clamps to 0.01", 0x84, 0.001f, 0, -6400 },
        { "3-D at half its range: 0.25", 0x80, 1.0f, 500, static_cast<int32_t>(3200 * std::log10(0.25)) },
        { "3-D at 0.55 of its range: 0.205", 0x80, 1.0f, 550, static_cast<int32_t>(3200 * std::log10(0.205)) },
        { "3-D beyond its range", 0x80, 1.0f, 1500, -6400 },
        { "NaN distance", 0x80, 1.0f, std::numeric_limits<float>::quiet_NaN(), -6400 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Glim::SoundId id = MakeEffect(10, c.flags);
        Engine::SetVolume(id, c.ownVolume);
        {
            std::lock_guard lock(Engine::GetEngineLock());
            Engine::FindSound(id)->m_vPosition.x = c.x;
        }
        Engine::Play(id, 0x10);
        m_clock->Advance(60'000'000);
        Engine::Update();
        Glim::SoundVoice* voice = VoiceOf(id);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->m_iLastVolume, c.hundredths);
        EXPECT_EQ(BufferVolume(voice), c.hundredths);
        Engine::ReleaseSound(id);
    }
}

TEST_F(VoiceTest, CapturedLevelFollowsTheVolume)
{
    const Glim::SoundId id = MakeEffect(10);
    Engine::SetVolume(id, 0.5f);   // -963: gain 10^(-963/2000)
    Engine::Play(id, 0x10);
    Run(0.2);
    const std::vector<int16_t> ramp = TestSupport::StereoRamp(4410);
    const double gain = std::pow(10.0, -963.0 / 2000.0);
    // The level is in hundredths of a decibel, so the gain is about 0.33 and a ramp value of 300
    // comes out near 99. The tolerance allows for one step of rounding.
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_NEAR(Capture()[i], ramp[i] * gain, 1.01) << i;
}

TEST_F(VoiceTest, DeactivationReleasesAndActivationResumesOnTheTimeLine)
{
    constexpr int kFrames = 4410 * 3;
    const std::vector<int16_t> ramp = TestSupport::StereoRamp(kFrames);
    const Glim::SoundId id = PlayLoopedRamp(kFrames);
    Run(0.3);
    ASSERT_TRUE(Glim::DSoundDevice::IsOpen());

    Engine::AppDeactivated();
    Run(0.5);   // every tick keeps the device released
    EXPECT_FALSE(Glim::DSoundDevice::IsOpen());
    EXPECT_EQ(VoiceOf(id), nullptr);

    // Activation sets a time to re-open at, 0.1 s ahead, and the ticks act on it: at 0 s and 0.05
    // s the device stays released, at 0.11 s it opens. That tick gives no voice back yet.
    Engine::AppActivated(hxClockTime());
    Engine::Update();
    EXPECT_FALSE(Glim::DSoundDevice::IsOpen());   // 0.1 s later
    m_system->Advance(0.05);
    Engine::Update();
    EXPECT_FALSE(Glim::DSoundDevice::IsOpen());
    m_system->Advance(0.06);
    Engine::Update();
    ASSERT_TRUE(Glim::DSoundDevice::IsOpen());
    EXPECT_EQ(VoiceOf(id), nullptr);

    // The next tick gives the voice back at the time line's position.
    double elapsed = 0;
    {
        std::lock_guard lock(Engine::GetEngineLock());
        elapsed = Engine::GetClock(0) - Engine::FindSound(id)->m_dStartTime;
    }
    m_system->ClearCapture();
    Engine::Update();
    ASSERT_NE(VoiceOf(id), nullptr);
    m_system->Advance(0.1);
    // The ramp repeats every 0.3 s: an elapsed time of 0.91 s, for example, leaves 0.01 s, which
    // is frame 441. Samples are interleaved, so the left channel of that frame is at index 882 in
    // the ramp.
    const auto frame = static_cast<size_t>(std::llround(std::fmod(elapsed, kFrames / 44100.0) * 44100.0));
    ASSERT_GE(Capture().size(), 200u);
    EXPECT_EQ(Capture()[0], ramp[2 * frame]);
    EXPECT_EQ(Capture()[1], ramp[2 * frame + 1]);
    EXPECT_EQ(Capture()[100], ramp[2 * frame + 100]);
}

// The focus leaves again while the tick re-opens the device: injected at
// the re-open's first call to a voice, before it is done. The later
// deactivation wins and the device stays released until the next
// activation.
TEST_F(VoiceTest, DeactivationDuringAReopenWins)
{
    const Glim::SoundId id = PlayLoopedRamp(4410);
    Run(0.2);
    ASSERT_NE(VoiceOf(id), nullptr);
    // Away and back before a tick: the voices still hold their buffers.
    Engine::AppDeactivated();
    Engine::AppActivated(hxClockTime());
    m_system->Advance(0.15);
    bool injected = false;
    m_system->SetOnCall([&](const std::string&) {
        if (!injected) {
            injected = true;
            Engine::AppDeactivated();
        }
    });
    Engine::Update();
    m_system->SetOnCall(nullptr);
    ASSERT_TRUE(injected);
    // Runs well past the 0.1 s delay, so an activation left pending would show as an open device.
    Run(0.3);
    EXPECT_FALSE(Glim::DSoundDevice::IsOpen());
    EXPECT_FALSE(m_system->HasOutput());

    Engine::AppActivated(hxClockTime());
    m_system->Advance(0.15);
    Engine::Update();
    EXPECT_TRUE(Glim::DSoundDevice::IsOpen());
    Run(0.3);
    EXPECT_NE(VoiceOf(id), nullptr);
}

TEST_F(VoiceTest, FreeAllVoicesReopensWithoutADeactivation)
{
    // A window re-creation frees every voice under the window lock and
    // delivers only an activation afterwards.
    const Glim::SoundId id = PlayLoopedRamp(4410);
    Run(0.2);
    {
        std::lock_guard windowLock(Glim::GetWindowLock());
        Engine::FreeAllVoices();
    }
    EXPECT_FALSE(Glim::DSoundDevice::IsOpen());
    EXPECT_EQ(VoiceOf(id), nullptr);
    Engine::AppActivated(hxClockTime());
    m_system->Advance(0.15);
    Engine::Update();
    EXPECT_TRUE(Glim::DSoundDevice::IsOpen());
    m_system->ClearCapture();
    Run(0.3);
    EXPECT_NE(VoiceOf(id), nullptr);
    ASSERT_FALSE(Capture().empty());
    EXPECT_TRUE(std::any_of(Capture().begin(), Capture().end(), [](int16_t s) { return s != 0; }));
}

// The main thread creates, plays, stops and releases while the timing
// thread ticks under the window lock.
TEST_F(VoiceTest, MainThreadRacesTheTimingThread)
{
    std::atomic<bool> stop { false };
    // Enters the engine with the window lock held, while the main thread calls it without that
    // lock. The body checks no result: a deadlock would show as a test that doesn't end.
    std::thread timing([&] {
        while (!stop) {
            {
                std::lock_guard windowLock(Glim::GetWindowLock());
                Engine::Update();
            }
            std::this_thread::yield();
        }
    });
    std::vector<Glim::SoundId> live;
    for (int i = 0; i < 120; ++i) {
        const Glim::SoundId id = MakeEffect(i % 7);
        Engine::SetVolume(id, 0.5f + (i % 3) * 0.25f);
        Engine::Play(id, 0x20010);
        live.push_back(id);
        if (i % 3 == 0)
            Engine::Stop(live[live.size() / 2]);
        if (live.size() > 20) {
            Engine::ReleaseSound(live.front());
            live.erase(live.begin());
        }
        Engine::SetUserVolume(0, (i % 10) / 10.0f);
        Engine::SetMutedGroups(static_cast<uint16_t>(i % 2));
        // The ids must be forgotten together with the sounds, or later rounds would stop and
        // release ids that no longer exist. This happens in rounds 0, 50 and 100.
        if (i % 50 == 0)
            Engine::ReleaseAll(), live.clear();
    }
    stop = true;
    timing.join();
}

} // namespace

namespace SoundVoiceCases {

class FileSoundTest : public VoiceTest {
protected:
    void BeforeRestart() override
    {
        m_pcm = TestSupport::StereoRamp(8820);   // 0.2 s
        const Bytes wav = TestSupport::MakeWav(2, 44100, 16, TestSupport::Samples16(m_pcm), { { "LIST", Bytes(6, 'i') } });
        m_folder.Write("sounds/click.wav", { reinterpret_cast<const char*>(wav.data()), wav.size() });
        // Offset 28 holds the byte rate, low byte first, so 100 is written as 100, 0, 0, 0.
        // Divided by 44100 samples per second it gives a frame size of 0 in whole numbers, and
        // CreateSound must refuse the file.
        Bytes noFrames = TestSupport::MakeWav(2, 44100, 16, Bytes(16));
        for (int i = 0; i < 4; ++i)
            noFrames[28 + i] = static_cast<uint8_t>(100u >> (8 * i));   // byte rate below the sample rate
        m_folder.Write("sounds/broken.wav", { reinterpret_cast<const char*>(noFrames.data()), noFrames.size() });
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    void TearDown() override
    {
        // The base fixture finishes first, while the file store is still open; the store closes
        // last.
        VoiceTest::TearDown();
        Glim::GroupFileStore::Shutdown();
    }

    TestSupport::TempFolder m_folder;
    std::vector<int16_t> m_pcm;
};

TEST_F(FileSoundTest, PlaysFromAStaticBufferOnce)
{
    EXPECT_EQ(Engine::CreateSound("broken.wav", 0x4), 0);
    EXPECT_EQ(Engine::CreateSound("missing.wav", 0x4), 0);

    const Glim::SoundId id = Engine::CreateSound("click.wav", 0x4);
    ASSERT_NE(id, 0);
    {
        std::lock_guard lock(Engine::GetEngineLock());
        EXPECT_EQ(Engine::FindSound(id)->m_sName, "sounds\\click.wav");
        EXPECT_NEAR(Engine::FindSound(id)->m_dDuration, 0.2, 1e-9);
        EXPECT_EQ(Engine::FindSound(id)->m_iBytesPerFrame, 4);
    }
    Engine::Play(id, 0);
    Glim::SoundVoice* voice = VoiceOf(id);
    ASSERT_NE(voice, nullptr);
    // The buffer has exactly the size of the sound, 35280 bytes, instead of being a streaming
    // ring, so it can play once without refilling.
    EXPECT_EQ(voice->m_iBufferSize, 8820 * 4);
    Run(0.5);
    EXPECT_FALSE(Engine::IsPlaying(id));
    ASSERT_GE(Capture().size(), m_pcm.size());
    EXPECT_TRUE(std::equal(m_pcm.begin(), m_pcm.end(), Capture().begin()));
    // The rest of the 0.5 s must be silent; a buffer left looping would repeat the ramp after 0.2
    // s.
    EXPECT_TRUE(std::all_of(Capture().begin() + static_cast<long>(m_pcm.size()), Capture().end(), [](int16_t s) { return s == 0; }));
}

} // namespace
