#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/EngineFixture.h"

namespace SoundStreamCases {

using TestSupport::Bytes;
using TestSupport::EngineTest;
namespace Engine = Glim::SoundEngine;

std::vector<int16_t> ToSamples(const Bytes& pcm)
{
    std::vector<int16_t> samples(pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
    return samples;
}

std::vector<int16_t> Repeated(const std::vector<int16_t>& pattern, int times)
{
    std::vector<int16_t> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

// First sample index where two sequences differ, or -1.
long FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return static_cast<long>(i);
    }
    return -1;
}

TEST_F(EngineTest, FirstFillIsFourTenthsOfTheRingLessOneFrame)
{
    const Glim::SoundId id = PlayLoopedRamp(30000);
    Glim::SoundVoice* voice = VoiceOf(id);
    ASSERT_NE(voice, nullptr);
    EXPECT_NE(voice->m_uFlags & Glim::kVoicePlaying, 0u);
    // The same tick tops the ring up to half a ring ahead.
    EXPECT_EQ(voice->m_iWriteCursor, 88200 - 4);

    // A restart fill on its own.
    std::lock_guard lock(Engine::GetEngineLock());
    Glim::DSoundDevice::StopVoice(voice);
    Engine::FillVoice(Engine::FindSound(id), true);
    EXPECT_EQ(voice->m_iWriteCursor, 70560 - 4);
    EXPECT_NEAR(Engine::FindSound(id)->m_dRenderedUntil, 0.4 - 1.0 / 44100, 1e-9);
}

TEST_F(EngineTest, LoopedWavBlockReplaysSampleExact)
{
    constexpr int kFrames = 10007;   // ends inside fills, at no round position
    const std::vector<int16_t> ramp = TestSupport::StereoRamp(kFrames);
    PlayLoopedRamp(kFrames);
    Run(1.0);
    const std::vector<int16_t> expected = Repeated(ramp, 3);
    ASSERT_GE(Capture().size(), expected.size());
    EXPECT_EQ(FirstDifference(Capture(), expected, expected.size()), -1);
}

TEST_F(EngineTest, LoopedOggBlockRepeatsThePlainDecode)
{
    const Bytes ogg = TestSupport::MakeSoundOgg(TestSupport::StereoSine(15000, 523.0, 44100.0, 6000.0), 2, 44100);
    const std::vector<int16_t> decoded = ToSamples(TestSupport::DecodeWithVorbisfile(ogg));
    ASSERT_EQ(decoded.size(), 15000u * 2);

    const Glim::SoundId id = MakeStream(44100, 16, true);
    Engine::BeginLoop(id);
    AttachOgg(id, ogg);
    Engine::EndLoop(id);
    Engine::Play(id, 0x10);
    // Each new pass finds the decoder at the end of its stream and seeks it
    // back to 0 before its first bytes.
    Run(1.2);
    const std::vector<int16_t> expected = Repeated(decoded, 3);
    ASSERT_GE(Capture().size(), expected.size());
    EXPECT_EQ(FirstDifference(Capture(), expected, expected.size()), -1);
}

// Loops that hold no data give nothing to repeat: the data after the nested
// pair plays at once, not after every repeat of both (or never).
TEST_F(EngineTest, EmptyLoopsAreWalkedOnce)
{
    constexpr int kFrames = 4000;
    const std::vector<int16_t> ramp = TestSupport::StereoRamp(kFrames);
    const Glim::SoundId id = MakeStream(44100, 16, true);
    Engine::BeginLoop(id);
    Engine::BeginLoop(id);
    Engine::EndLoop(id);
    Engine::EndLoop(id);
    AttachWav(id, TestSupport::MakeWav(2, 44100, 16, TestSupport::Samples16(ramp)));
    Engine::Play(id, 0x10);
    Run(0.2);
    ASSERT_GE(Capture().size(), ramp.size());
    EXPECT_EQ(FirstDifference(Capture(), ramp, ramp.size()), -1);
}

TEST_F(EngineTest, EndOfDataStopsAfterARingAndATenth)
{
    constexpr int kFrames = 22050;   // 0.5 s
    const Glim::SoundId id = MakeStream(44100, 16, true);
    AttachWav(id, TestSupport::MakeWav(2, 44100, 16, TestSupport::Samples16(TestSupport::StereoRamp(kFrames))));
    Engine::Play(id, 0x10);

    double stoppedAt = -1;
    const double start = hxClockTime();
    for (int tick = 0; tick < 40 && stoppedAt < 0; ++tick) {
        Engine::Update();
        if (!Engine::IsPlaying(id))
            stoppedAt = hxClockTime() - start;
        m_system->Advance(0.1);
    }
    // The render position runs half a ring ahead of the clock; it must pass
    // the end by more than a ring and 0.1 s.
    EXPECT_GT(stoppedAt, 0.5 + 1.1 - 0.5 - 0.1);
    EXPECT_LT(stoppedAt, 0.5 + 1.1 + 0.1);

    // The ramp, then silence.
    const std::vector<int16_t> ramp = TestSupport::StereoRamp(kFrames);
    ASSERT_GE(Capture().size(), ramp.size() + 2 * 44100 / 2);
    EXPECT_EQ(FirstDifference(Capture(), ramp, ramp.size()), -1);
    EXPECT_TRUE(std::all_of(Capture().begin() + static_cast<long>(ramp.size()), Capture().end(), [](int16_t s) { return s == 0; }));
}

TEST_F(EngineTest, SilenceOfEightBitDataIsOffsetBinary)
{
    // A short 8-bit block; the rest of the fill must be 0x80 (silence), not
    // 0 (full negative swing), in mono and in stereo alike.
    for (const bool stereo : { false, true }) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        m_system->ClearCapture();
        const uint16_t channels = stereo ? 2 : 1;
        const Glim::SoundId id = MakeStream(44100, 8, stereo);
        AttachWav(id, TestSupport::MakeWav(channels, 44100, 8, Bytes(441 * channels, 0x80)));
        Engine::Play(id, 0x10);
        Run(0.3);
        ASSERT_FALSE(Capture().empty());
        const auto loudest = std::max_element(Capture().begin(), Capture().end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
        EXPECT_EQ(*loudest, 0);
        Engine::ReleaseSound(id);
    }
}

TEST_F(EngineTest, AttachedDataMustMatchTheSoundsFormat)
{
    const Glim::SoundId id = MakeStream(44100, 16, true);
    // Another rate, another frame size, a file cut short: nothing attached.
    AttachWav(id, TestSupport::MakeWav(2, 22050, 16, Bytes(400)));
    AttachWav(id, TestSupport::MakeWav(1, 44100, 16, Bytes(400)));
    AttachWav(id, Bytes(43, 0));
    {
        std::lock_guard lock(Engine::GetEngineLock());
        EXPECT_EQ(Engine::FindSound(id)->m_Commands.First(), nullptr);
    }
    // A data chunk that claims more than the file holds plays what is there;
    // its size field is rewritten to that.
    Bytes wav = TestSupport::MakeWav(2, 44100, 16, Bytes(400, 1), {}, 1 << 30);
    AttachWav(id, wav);
    {
        std::lock_guard lock(Engine::GetEngineLock());
        const auto* block = static_cast<Glim::SoundCommand*>(Engine::FindSound(id)->m_Commands.First()->value);
        EXPECT_EQ(block->lengthBytes, 400);
        EXPECT_EQ(block->lengthFrames, 100.0);
        EXPECT_EQ(m_files.back()->at(40), 0x90);   // 400 = 0x190
        EXPECT_EQ(m_files.back()->at(41), 0x01);
    }

    // Ogg data under 44 bytes, or not Vorbis: a block without decoder, which
    // plays as silence.
    const Glim::SoundId ogg = MakeStream(44100, 16, true);
    AttachOgg(ogg, Bytes(20, 0));
    AttachOgg(ogg, Bytes(400, 0x33));
    std::lock_guard lock(Engine::GetEngineLock());
    int blocks = 0;
    Engine::FindSound(ogg)->m_Commands.ForEach([&](void* value) {
        EXPECT_EQ(static_cast<Glim::SoundCommand*>(value)->decoder, nullptr);
        ++blocks;
    });
    EXPECT_EQ(blocks, 2);
}

// A block lasts as long as its header's data size says, a fraction of a
// frame included; beyond 2^24 frames single precision would drop frames and
// move a long track's loop seam.
TEST_F(EngineTest, OggFrameCountsFollowTheDataSize)
{
    struct Case {
        const char* name;
        bool stereo;
        int64_t dataSize;
        double frames;
    };
    const Case cases[] = {
        { "whole frames", true, 4000, 1000.0 },
        { "a quarter frame more", true, 2782913, 695728.25 },
        { "half a mono frame more", false, 1001, 500.5 },
        { "beyond 2^24 frames", true, ((int64_t { 1 } << 24) + 3) * 4, double((1 << 24) + 3) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.stereo ? 2 : 1;
        const Glim::SoundId id = MakeStream(44100, 16, c.stereo);
        AttachOgg(id, TestSupport::MakeSoundOgg(std::vector<int16_t>(100 * channels, 0), channels, 44100, c.dataSize));
        {
            std::lock_guard lock(Engine::GetEngineLock());
            const auto* block = static_cast<Glim::SoundCommand*>(Engine::FindSound(id)->m_Commands.First()->value);
            EXPECT_EQ(block->lengthFrames, c.frames);
        }
        Engine::ReleaseSound(id);
    }
}

// A looped block whose data size ends half-way into a frame: only whole
// frames reach the ring, so the left channel stays left on every pass.
TEST_F(EngineTest, PartFrameAtTheEndKeepsTheChannels)
{
    constexpr int kFrames = 4410;
    std::vector<int16_t> samples;
    for (int i = 0; i < kFrames; ++i) {
        samples.push_back(static_cast<int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * 441.0 * i / 44100.0))));
        samples.push_back(0);
    }
    const Glim::SoundId id = MakeStream(44100, 16, true);
    Engine::BeginLoop(id);
    AttachOgg(id, TestSupport::MakeSoundOgg(samples, 2, 44100, int64_t { kFrames } * 4 + 2));
    Engine::EndLoop(id);
    Engine::Play(id, 0x10);
    Run(1.0);
    ASSERT_GE(Capture().size(), 2u * 44100);
    int left = 0;
    int right = 0;
    for (size_t i = 0; i + 1 < Capture().size(); i += 2) {
        left = std::max(left, std::abs(int { Capture()[i] }));
        right = std::max(right, std::abs(int { Capture()[i + 1] }));
    }
    EXPECT_GT(left, 4000);
    EXPECT_LT(right, 600);
}

// Sounds shorter than a tenth of a second: every play and every pass of a
// loop starts from the first sample, as the plain decode has it.
TEST_F(EngineTest, ShortOggPlaysFromItsStartEveryTime)
{
    constexpr int kFrames = 3528;   // 0.08 s
    const Bytes ogg = TestSupport::MakeSoundOgg(TestSupport::StereoSine(kFrames, 441.0, 44100.0, 6000.0), 2, 44100);
    const std::vector<int16_t> decoded = ToSamples(TestSupport::DecodeWithVorbisfile(ogg));
    ASSERT_EQ(decoded.size(), size_t { kFrames } * 2);

    const Glim::SoundId once = MakeStream(44100, 16, true);
    AttachOgg(once, ogg);
    for (int play = 0; play < 3; ++play) {
        SCOPED_TRACE(play);
        m_system->ClearCapture();
        Engine::Stop(once);
        Engine::Play(once, 0x10);
        Run(0.2);
        ASSERT_GE(Capture().size(), decoded.size());
        EXPECT_EQ(FirstDifference(Capture(), decoded, decoded.size()), -1);
    }
    Engine::ReleaseSound(once);

    m_system->ClearCapture();
    const Glim::SoundId looped = MakeStream(44100, 16, true);
    Engine::BeginLoop(looped);
    AttachOgg(looped, ogg);
    Engine::EndLoop(looped);
    Engine::Play(looped, 0x10);
    Run(0.6);
    const std::vector<int16_t> expected = Repeated(decoded, 6);
    ASSERT_GE(Capture().size(), expected.size());
    EXPECT_EQ(FirstDifference(Capture(), expected, expected.size()), -1);
}

} // namespace
