#pragma once

// The sound engine on the test sound system and a fake clock: the tick runs
// by hand and the test reads the captured mix.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/SoundEngine.h"
#include "audio/SoundEngineLocal.h"
#include "audio/SoundFixtures.h"
#include "platform/system/Clock.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/GameClock.h"

namespace TestSupport {

namespace Engine = Glim::SoundEngine;

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_system->SetClock(&*m_clock);
        hxGameClock::Start();
        // Past the voice groups' first assignment interval.
        m_clock->Advance(kNanosecondsPerSecond);
        BeforeRestart();
        Engine::Restart(&m_window);
        Engine::SetMainWindow(&m_window);
    }
    void TearDown() override
    {
        Engine::Shutdown();
        Engine::AppActivated(hxClockTime());
        Engine::SetMainWindow(nullptr);
    }
    virtual void BeforeRestart() {}

    // A two-dimensional stream sound in the given format.
    Glim::SoundId MakeStream(int32_t rate, int32_t bits, bool stereo, uint32_t flags = 0x84)
    {
        Engine::SetStreamFormat(rate, bits);
        return Engine::CreateSound("test", flags | (stereo ? 0x800u : 0u));
    }

    // `seconds` of timing-thread ticks: every 0.1 s a tick, then 0.1 s mixed.
    void Run(double seconds, double step = 0.1)
    {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            Engine::Update();
            m_system->Advance(step);
        }
    }

    // Keeps the file's bytes for the sound's life and attaches them.
    void AttachWav(Glim::SoundId id, Bytes wav)
    {
        m_files.push_back(std::make_unique<Bytes>(std::move(wav)));
        Engine::AttachWaveData(id, m_files.back()->data(), m_files.back()->size());
    }
    void AttachOgg(Glim::SoundId id, Bytes ogg)
    {
        m_files.push_back(std::make_unique<Bytes>(std::move(ogg)));
        Engine::AttachOggData(id, m_files.back()->data(), m_files.back()->size());
    }
    // A looping stereo ramp of `frames` frames at 44,100 Hz, playing.
    Glim::SoundId PlayLoopedRamp(int frames)
    {
        const Glim::SoundId id = MakeStream(44100, 16, true);
        Engine::BeginLoop(id);
        AttachWav(id, MakeWav(2, 44100, 16, Samples16(StereoRamp(frames))));
        Engine::EndLoop(id);
        Engine::Play(id, 0x10);
        return id;
    }

    Glim::SoundVoice* VoiceOf(Glim::SoundId id)
    {
        std::lock_guard lock(Engine::GetEngineLock());
        Glim::SoundInstance* sound = Engine::FindSound(id);
        return sound != nullptr && sound->m_iVoice >= 0 ? Engine::VoiceAt(sound->m_iVoice) : nullptr;
    }

    const std::vector<int16_t>& Capture() { return m_system->Capture(); }

    Platform::ScopedFakeClock m_clock { 500 * kNanosecondsPerSecond };
    Platform::ScopedTestSoundSystem m_system;
    int m_window = 0;
    std::vector<std::unique_ptr<Bytes>> m_files;
};

} // namespace TestSupport
