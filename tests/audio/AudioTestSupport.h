#pragma once

// Sound files made by the test, a file store over a fresh folder, the fake
// clock started at a known reading, and an engine opened without a window.
// Reads of engine sounds hold the engine lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "audio/SoundEngine.h"
#include "platform/system/Clock.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace AudioTest {

inline void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The canonical 44-byte header. Byte rate and block align follow from the
// format unless given.
inline std::string WaveHeaderBytes(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataSize,
                                   int64_t byteRate = -1)
{
    std::string out = "RIFF";
    PutLe(out, dataSize + 36, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, byteRate >= 0 ? static_cast<uint32_t>(byteRate) : rate * channels * (bits / 8), 4);
    PutLe(out, channels * (bits / 8), 2);
    PutLe(out, bits, 2);
    out += "data";
    PutLe(out, dataSize, 4);
    return out;
}

// A ".wav" of `frames` frames of 16-bit samples, every channel `value`.
inline std::string ConstantWav(uint32_t rate, uint16_t channels, uint32_t frames, int16_t value = 1000)
{
    const TestSupport::Bytes bytes = TestSupport::MakeWav(
        channels, rate, 16, TestSupport::Samples16(std::vector<int16_t>(size_t(frames) * channels, value)));
    return std::string(bytes.begin(), bytes.end());
}

// A sound ".ogg" whose header claims `seconds` of 16-bit PCM but whose
// stream is no Ogg Vorbis: the engine attaches a block without decoder. For
// tests of bookkeeping, not of levels.
inline std::string MakeOggStub(uint32_t rate, uint16_t channels, double seconds, size_t streamBytes = 64)
{
    const uint32_t dataSize = static_cast<uint32_t>(seconds * rate) * channels * 2;
    std::string out = WaveHeaderBytes(rate, channels, 16, dataSize);
    out.append(streamBytes, 'x');
    return out;
}

class EngineTest : public ::testing::Test {
protected:
    // The fake clock begins far from 0; hxClockTime counts from SetUp.
    static constexpr uint64_t kStartNanoseconds = 5000ull * 1000000000ull;

    // The engine opens the test system's device only when this says so;
    // without it every operation works on the tables alone.
    virtual bool WithDevice() const { return false; }

    void SetUp() override
    {
        hxGameClock::Start();
        // Past the voice groups' first assignment interval.
        Advance(1.0);
        m_system->SetClock(&*m_clock);
        m_system->SetHasSoundCard(WithDevice());
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
        Glim::SoundEngine::Restart(nullptr);
        ASSERT_EQ((Glim::SoundEngine::GetState() & 0x1u) != 0, WithDevice());
    }
    void TearDown() override
    {
        Glim::SoundEngine::Shutdown();
        Glim::SoundEngine::UpdateClockAndPurge();
        Glim::GroupFileStore::Shutdown();
        // The focus state outlives the engine's tables.
        Glim::SoundEngine::AppActivated(hxClockTime());
    }

    // Writes a file ('/' between folders) and rebuilds the store's table.
    void WriteFile(const std::string& relative, const std::string& bytes)
    {
        m_folder.Write(relative, bytes);
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    void Advance(double seconds) { m_clock->Advance(static_cast<uint64_t>(seconds * 1e9 + 0.5)); }

    // Runs `read` on the sound (null when there is none) under the engine lock.
    template <typename Read>
    auto WithSound(Glim::SoundId id, Read&& read)
    {
        std::lock_guard lock(Glim::SoundEngine::GetEngineLock());
        return read(Glim::SoundEngine::FindSound(id));
    }
    bool Exists(Glim::SoundId id)
    {
        return WithSound(id, [](const Glim::SoundInstance* s) { return s != nullptr; });
    }
    float Volume(Glim::SoundId id)
    {
        return WithSound(id, [](const Glim::SoundInstance* s) { return s ? s->m_fVolume : -1.0f; });
    }
    // Ticks as the timing thread does, mixing between the ticks (with a
    // device).
    void Run(double seconds)
    {
        for (long step = 0; step < std::lround(seconds / 0.05); ++step) {
            Glim::SoundEngine::Update();
            m_system->Advance(0.05);
        }
    }
    // Root mean square of the stereo mix between two times after a mark.
    double Loudness(size_t mark, double from, double to)
    {
        const std::vector<int16_t>& mix = m_system->Capture();
        const size_t first = mark + 2 * static_cast<size_t>(from * 44100.0);
        const size_t last = std::min(mix.size(), mark + 2 * static_cast<size_t>(to * 44100.0));
        double squares = 0.0;
        for (size_t i = first; i < last; ++i)
            squares += static_cast<double>(mix[i]) * mix[i];
        return last > first ? std::sqrt(squares / double(last - first)) : 0.0;
    }
    // `play(from)` starts a sound of TwoLevelSecond `from` seconds in: from 0
    // both halves are heard, from 0.6 s only the quiet one, from past the end
    // nothing.
    void ExpectEachPlayStartsWhereAsked(const std::function<void(double)>& play)
    {
        const auto heard = [&](double from) {
            const size_t mark = m_system->Capture().size();
            play(from);
            Run(1.2);
            return mark;
        };
        const size_t whole = heard(0.0);
        const double loud = Loudness(whole, 0.05, 0.45);
        ASSERT_GT(loud, 1000.0);
        EXPECT_NEAR(Loudness(whole, 0.55, 0.95), loud / 4, loud / 20);
        const size_t late = heard(0.6);
        EXPECT_NEAR(Loudness(late, 0.05, 0.35), loud / 4, loud / 20) << "from 0.6 s";
        EXPECT_LT(Loudness(late, 0.5, 1.2), 1.0) << "from 0.6 s";
        const size_t past = heard(1.5);
        EXPECT_LT(Loudness(past, 0.0, 1.2), 1.0) << "from past the end";
    }
    double StartTime(Glim::SoundId id)
    {
        return WithSound(id, [](const Glim::SoundInstance* s) { return s ? s->m_dStartTime : -1.0; });
    }
    uint32_t Flags(Glim::SoundId id)
    {
        return WithSound(id, [](const Glim::SoundInstance* s) { return s ? s->m_uFlags : 0u; });
    }
    // The types of the sound's live commands in order: 'B' loop begin, 'E'
    // loop end, 'W' a block over ".wav" bytes, 'O' a block with a decoder,
    // '-' a block with neither.
    std::string Commands(Glim::SoundId id)
    {
        return WithSound(id, [](const Glim::SoundInstance* s) {
            std::string out;
            if (s == nullptr)
                return out;
            for (auto* node = s->m_Commands.First(); node != nullptr; node = node->next) {
                if (node->removed)
                    continue;
                const auto* command = static_cast<const Glim::SoundCommand*>(node->value);
                switch (command->type) {
                case Glim::SoundCommand::kLoopBegin: out += 'B'; break;
                case Glim::SoundCommand::kLoopEnd: out += 'E'; break;
                default: out += command->data ? 'W' : command->decoder ? 'O' : '-'; break;
                }
            }
            return out;
        });
    }

    Platform::ScopedFakeClock m_clock{kStartNanoseconds};
    Platform::ScopedTestSoundSystem m_system;
    TestSupport::TempFolder m_folder;
};

}  // namespace AudioTest
