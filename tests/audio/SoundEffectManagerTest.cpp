// The sound-effect manager on the engine, ticked by hand: one sound per
// effect restarted by every play, the loop toggle, the categories and pause
// groups of the table, the memory trim, the random success sound and the
// trace line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/SoundEffectManager.h"
#include "platform/system/Random.h"
#include "platform/system/Trace.h"

namespace SoundEffectManagerCases {

using namespace AudioTest;

class SoundEffects : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        NewManager();
    }
    void TearDown() override
    {
        m_effects.reset();
        EngineTest::TearDown();
    }
    // The earlier manager goes first, as when the game makes a new one.
    void NewManager()
    {
        m_effects.emplace();
        m_effects->RegisterAll();
    }
    TSoundEffect& Effect(std::string_view id)
    {
        TSoundEffect* effect = m_effects->Find(id);
        EXPECT_NE(effect, nullptr) << id;
        return *effect;
    }

    std::optional<TSoundEffectManager> m_effects;
};

TEST_F(SoundEffects, UnknownIdsDoNothing)
{
    EXPECT_EQ(m_effects->Count(), 304u);
    Platform::ScopedTraceCapture trace;
    m_effects->PlaySound("SE_NOT_THERE", false);
    m_effects->PlaySound("se_click_menu", false);
    m_effects->StopSound("SE_NOT_THERE");
    m_effects->SetCategory("SE_NOT_THERE", 2);
    EXPECT_EQ(trace.Text(), "");
    EXPECT_EQ(m_effects->LoadedSize(), 0);
}

TEST_F(SoundEffects, TableRowsBecomeSounds)
{
    WriteFile("sounds/click/_click.wav", ConstantWav(22050, 1, 2205));
    WriteFile("sounds/QVR2/s1_cat.ogg", MakeOggStub(44100, 2, 1.0));
    WriteFile("sounds/QVR2/options_vo.ogg", MakeOggStub(44100, 1, 1.0));
    Platform::ScopedTraceCapture trace;
    const struct {
        const char* id;
        std::string commands;
        float volume;
        uint8_t category;
        uint8_t pauseGroup;
        uint32_t stereo;
    } cases[] = {
        {"SE_CLICK_MENU", "W", 1.0f, 0, 2, 0},
        {"SE_s1_cat", "-", 0.8f, 0, 0, Glim::kSoundStereo},
        {"SE_options_vo", "-", 1.0f, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_effects->PlaySound(c.id, false);
        const Glim::SoundId id = Effect(c.id).m_iSound;
        ASSERT_NE(id, 0);
        EXPECT_EQ(Commands(id), c.commands);
        WithSound(id, [&](const Glim::SoundInstance* s) {
            EXPECT_FLOAT_EQ(s->m_fVolume, c.volume);
            EXPECT_EQ(s->m_byVolumeCategory, c.category);
            EXPECT_EQ(s->m_byPauseGroup, c.pauseGroup);
            EXPECT_EQ(s->m_iPriority, 10);
            EXPECT_EQ(s->m_uFlags & (Glim::kSoundStereo | Glim::kSoundKeepWhilePaused | Glim::kSoundStream |
                                    Glim::kSoundTwoDimensional | Glim::kSoundLooping | Glim::kSoundRestartInStep |
                                    Glim::kSoundPlaying),
                      c.stereo | 0xA4u | 0x20018u);
            return 0;
        });
    }
    EXPECT_EQ(Effect("SE_s1_cat").m_sPath, "qvr2\\s1_cat.ogg");
    EXPECT_EQ(trace.Text(), "PlaySound = SE_CLICK_MENU\nPlaySound = SE_s1_cat\nPlaySound = SE_options_vo\n");
}

// Every play stops and rewinds the one sound first: a second play restarts
// it from its beginning instead of overlapping it.
TEST_F(SoundEffects, PlayRestartsWithoutOverlap)
{
    WriteFile("sounds/click/_click.wav", ConstantWav(22050, 1, 22050));
    m_effects->PlaySound("SE_CLICK_MENU", false);
    const Glim::SoundId id = Effect("SE_CLICK_MENU").m_iSound;
    Advance(0.3);
    EXPECT_NEAR(Glim::SoundEngine::GetClock(2) - StartTime(id), 0.3, 1e-6);
    m_effects->PlaySound("SE_CLICK_MENU", false);
    EXPECT_EQ(Effect("SE_CLICK_MENU").m_iSound, id);
    EXPECT_NEAR(StartTime(id), Glim::SoundEngine::GetClock(2), 1e-6);
    EXPECT_NE(Flags(id) & Glim::kSoundPlaying, 0u);
    EXPECT_EQ(Commands(id), "W");
}

// A play with the other loop setting makes a new sound with or without the
// loop commands; a play with the same setting reuses it.
TEST_F(SoundEffects, LoopToggleRecreatesTheSound)
{
    WriteFile("sounds/amb/wind_noise.ogg", MakeOggStub(44100, 2, 2.0));
    m_effects->PlaySound("SE_WIND", false);
    const Glim::SoundId once = Effect("SE_WIND").m_iSound;
    EXPECT_EQ(Commands(once), "-");
    m_effects->PlaySound("SE_WIND", true);
    const Glim::SoundId looping = Effect("SE_WIND").m_iSound;
    EXPECT_NE(looping, once);
    EXPECT_FALSE(Exists(once));
    EXPECT_EQ(Commands(looping), "B-E");
    m_effects->PlaySound("SE_WIND", true);
    EXPECT_EQ(Effect("SE_WIND").m_iSound, looping);

    // StopAllLooping stops the looping effect and leaves the others.
    WriteFile("sounds/amb/owl.ogg", MakeOggStub(44100, 2, 2.0));
    m_effects->PlaySound("SE_OWL", false);
    m_effects->StopAllLooping();
    EXPECT_EQ(Flags(looping) & Glim::kSoundPlaying, 0u);
    EXPECT_NE(Flags(Effect("SE_OWL").m_iSound) & Glim::kSoundPlaying, 0u);
    EXPECT_TRUE(Effect("SE_WIND").m_bLastLoop);
}

// The manager goes while the timing thread may still feed its sounds: every
// effect's sound is released with it (before the data it reads).
TEST_F(SoundEffects, DestructionReleasesEverySound)
{
    WriteFile("sounds/amb/owl.ogg", MakeOggStub(44100, 2, 2.0));
    WriteFile("sounds/click/_click.wav", ConstantWav(22050, 1, 2205));
    m_effects->PlaySound("SE_OWL", true);
    m_effects->PlaySound("SE_CLICK_MENU", false);
    const Glim::SoundId owl = Effect("SE_OWL").m_iSound;
    const Glim::SoundId click = Effect("SE_CLICK_MENU").m_iSound;
    ASSERT_TRUE(Exists(owl));
    ASSERT_TRUE(Exists(click));
    m_effects.reset();
    EXPECT_FALSE(Exists(owl));
    EXPECT_FALSE(Exists(click));
}

// A changed category reaches the engine when the sound is next made.
TEST_F(SoundEffects, CategoryTakesEffectOnTheNextSound)
{
    WriteFile("sounds/amb/owl.ogg", MakeOggStub(44100, 2, 2.0));
    auto category = [&] {
        return WithSound(Effect("SE_OWL").m_iSound,
                         [](const Glim::SoundInstance* s) { return s ? int(s->m_byVolumeCategory) : -1; });
    };
    m_effects->PlaySound("SE_OWL", false);
    EXPECT_EQ(category(), 3);
    m_effects->SetCategory("SE_OWL", 1);
    m_effects->PlaySound("SE_OWL", false);
    EXPECT_EQ(category(), 3);
    m_effects->PlaySound("SE_OWL", true);
    EXPECT_EQ(category(), 1);
}

// A missing file, or one whose header the engine cannot play, leaves the
// effect unloaded and silent; the next play tries again.
TEST_F(SoundEffects, UnusableFilesStaySilent)
{
    const std::string files[] = {
        "",
        WaveHeaderBytes(44100, 2, 16, 100).substr(0, 43),
        WaveHeaderBytes(0, 2, 16, 100) + "xxxx",
        WaveHeaderBytes(44100, 2, 16, 100, 0) + "xxxx",
        WaveHeaderBytes(44100, 4, 16, 100) + "xxxx",
        WaveHeaderBytes(250000, 2, 16, 100) + "xxxx",
        WaveHeaderBytes(44100, 2, 24, 100) + "xxxx",
    };
    Platform::ClearRecordedMisses();
    m_effects->PlaySound("SE_OWL", false);
    EXPECT_EQ(Effect("SE_OWL").m_iSound, 0);
    EXPECT_EQ(Platform::RecordedMisses(), std::vector<std::string>{"sound sounds\\amb\\owl.ogg"});
    for (const std::string& file : files) {
        WriteFile("sounds/amb/owl.ogg", file);
        m_effects->PlaySound("SE_OWL", false);
        EXPECT_EQ(Effect("SE_OWL").m_iSound, 0) << file.size();
        EXPECT_EQ(Effect("SE_OWL").m_iDataSize, 0);
    }
    WriteFile("sounds/amb/owl.ogg", MakeOggStub(44100, 2, 2.0));
    m_effects->PlaySound("SE_OWL", false);
    EXPECT_NE(Effect("SE_OWL").m_iSound, 0);
}

TEST_F(SoundEffects, PlayRandomSuccessFollowsTheSeededGenerator)
{
    for (const char* file : {"sounds/menu/success1.ogg", "sounds/menu/success2.ogg", "sounds/menu/success3.ogg"})
        WriteFile(file, MakeOggStub(44100, 2, 0.5));
    const char* ids[] = {"SE_SUCCESS1", "SE_SUCCESS2", "SE_SUCCESS3"};
    Platform::SeedRandom(1234);
    Platform::Random expected(1234);
    for (int call = 0; call < 12; ++call) {
        Advance(1.0);
        m_effects->PlaySound("SE_SUCCESS1", false);   // a reference play at this time
        Advance(1.0);
        m_effects->PlayRandomSuccess();
        const int pick = expected.Next() % 3;
        const float now = static_cast<float>(hxClockTime());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Effect(ids[i]).m_fLastPlayed == now, i == pick) << "call " << call << " effect " << i;
    }
}

// On the test device: what the mix holds after each play.
class SoundEffectsHeard : public SoundEffects {
protected:
    bool WithDevice() const override { return true; }
};

// A success sound of 0.08 s is heard on every play and every pass of its
// loop, as a WAV of the same length is.
TEST_F(SoundEffectsHeard, ShortOggEffectSoundsEveryTime)
{
    const TestSupport::Bytes ogg =
        TestSupport::MakeSoundOgg(TestSupport::StereoSine(3528, 441.0, 44100.0, 8000.0), 2, 44100);
    WriteFile("sounds/menu/success1.ogg", std::string(ogg.begin(), ogg.end()));
    for (int play = 0; play < 3; ++play) {
        const size_t mark = m_system->Capture().size();
        m_effects->PlaySound("SE_SUCCESS1", false);
        Run(0.3);
        EXPECT_GT(Loudness(mark, 0.01, 0.07), 1000.0) << "play " << play;
        EXPECT_LT(Loudness(mark, 0.1, 0.3), 1.0) << "play " << play;
    }
    const size_t mark = m_system->Capture().size();
    m_effects->PlaySound("SE_SUCCESS1", true);
    Run(0.6);
    for (int pass = 0; pass < 6; ++pass)
        EXPECT_GT(Loudness(mark, 0.08 * pass + 0.01, 0.08 * pass + 0.07), 1000.0) << "pass " << pass;
}

// An effect resumed with what it sounds over starts as far into it.
TEST_F(SoundEffectsHeard, APlayFromAMomentStartsThere)
{
    const TestSupport::Bytes ogg = TestSupport::MakeSoundOgg(TestSupport::TwoLevelSecond(2), 2, 44100);
    WriteFile("sounds/menu/success1.ogg", std::string(ogg.begin(), ogg.end()));
    ExpectEachPlayStartsWhereAsked([this](double from) { m_effects->PlaySoundFrom("SE_SUCCESS1", false, from); });
}

// With and without a device.
class SoundEffectTrim : public SoundEffects, public ::testing::WithParamInterface<bool> {
protected:
    bool WithDevice() const override { return GetParam(); }
};

// The trim frees at most one loaded effect that is not playing, the one
// played longest ago (the first in id order on a tie), and only while the
// loaded total exceeds 2 MiB. Four effects of 0.6 MiB each; "SE_WIND"
// triggers the trim.
TEST_P(SoundEffectTrim, FreesTheEffectPlayedLongestAgo)
{
    const char* ids[] = {"SE_DEMON_KILLED", "SE_SUCCESS1", "SE_SUCCESS2", "SE_SUCCESS3"};
    const char* files[] = {"sounds/objects/demon_killed.ogg", "sounds/menu/success1.ogg", "sounds/menu/success2.ogg",
                           "sounds/menu/success3.ogg"};
    for (const char* file : files)
        WriteFile(file, MakeOggStub(44100, 2, 0.5, 600 * 1024));
    WriteFile("sounds/amb/wind_noise.ogg", MakeOggStub(44100, 2, 0.5));

    // Per effect: when it was played (seconds from the case's start; -1 not
    // loaded) and how it stands: 'S' stopped, 'L' looping, 'P' played once
    // and still marked playing.
    struct Case {
        const char* name;
        double played[4];
        const char* state;
        int victim;   // index into ids, -1 none
    };
    const Case cases[] = {
        {"oldest goes", {1, 2, 3, 4}, "SSSS", 0},
        {"order of play counts, not id", {4, 3, 2, 1}, "SSSS", 3},
        {"a looping effect is kept", {1, 2, 3, 4}, "LSSS", 1},
        {"tie: first in id order", {2, 1, 1, 3}, "SSSS", 1},
        {"every effect playing", {1, 2, 3, 4}, "LLLL", -1},
        {"under the budget", {1, 2, 3, -1}, "SSS-", -1},
        // Without a voice fill nothing clears the playing flag: a single play
        // counts as over once its length (0.5 s) plus the ring (1 s) plus
        // 0.1 s have passed; the trigger comes at 6 s.
        {"long over", {1, 4.3, 4.5, 5}, "PPPP", 0},
        {"still within its length", {4.41, 4.5, 4.6, 4.7}, "PPPP", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewManager();
        const double base = hxClockTime();
        std::vector<int> order{0, 1, 2, 3};
        std::sort(order.begin(), order.end(), [&](int a, int b) { return c.played[a] < c.played[b]; });
        for (int i : order) {
            if (c.played[i] < 0)
                continue;
            Advance(base + c.played[i] - hxClockTime());
            m_effects->PlaySound(ids[i], c.state[i] == 'L');
            if (c.state[i] == 'S')
                m_effects->StopSound(ids[i]);
        }
        Advance(base + 6.0 - hxClockTime());
        m_effects->PlaySound("SE_WIND", false);
        for (int i = 0; i < 4; ++i) {
            const bool loaded = c.played[i] >= 0 && i != c.victim;
            EXPECT_EQ(Effect(ids[i]).m_iDataSize != 0, loaded) << ids[i];
            EXPECT_EQ(Effect(ids[i]).m_iSound != 0, loaded) << ids[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Device, SoundEffectTrim, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Open" : "None"; });

// An effect freed by the trim loads again on its next play; the effect being
// played may itself be the victim.
TEST_F(SoundEffects, TrimmedEffectPlaysAgain)
{
    const char* files[] = {"sounds/objects/demon_killed.ogg", "sounds/menu/success1.ogg", "sounds/menu/success2.ogg",
                           "sounds/menu/success3.ogg"};
    for (const char* file : files)
        WriteFile(file, MakeOggStub(44100, 2, 0.5, 600 * 1024));
    for (const char* id : {"SE_DEMON_KILLED", "SE_SUCCESS1", "SE_SUCCESS2", "SE_SUCCESS3"}) {
        m_effects->PlaySound(id, false);
        m_effects->StopSound(id);
        Advance(1.0);
    }
    const Glim::SoundId before = Effect("SE_DEMON_KILLED").m_iSound;
    m_effects->PlaySound("SE_DEMON_KILLED", false);
    EXPECT_FALSE(Exists(before));
    const Glim::SoundId after = Effect("SE_DEMON_KILLED").m_iSound;
    EXPECT_NE(after, 0);
    EXPECT_NE(Flags(after) & Glim::kSoundPlaying, 0u);
    EXPECT_EQ(Effect("SE_DEMON_KILLED").m_iDataSize, 44 + 600 * 1024);
}

}  // namespace
