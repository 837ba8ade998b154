// The voice-over player: its fixed format and folder, one voice at a time,
// and the release of the previous voice when the new file is missing.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/Voice.h"
#include "platform/system/Trace.h"

namespace VoiceCases {

using namespace AudioTest;

class VoiceOver : public EngineTest {
protected:
    void TearDown() override
    {
        m_voice.Release();
        EngineTest::TearDown();
    }
    TVoice m_voice;
};

// Whatever the header declares, a voice plays as 44,100 Hz 16-bit, mono
// unless asked for stereo, in the voice volume category.
TEST_F(VoiceOver, PlaysInTheVoiceFormatFromLang00)
{
    const std::string file = MakeOggStub(22050, 2, 1.0);
    WriteFile("sounds/voices/LANG00/intro_1.ogg", file);
    m_voice.Play("intro_1", false, 1.0f);
    ASSERT_NE(m_voice.m_iSound, 0);
    EXPECT_EQ(m_voice.m_iDataSize, static_cast<int32_t>(file.size()));
    EXPECT_EQ(Commands(m_voice.m_iSound), "-");
    WithSound(m_voice.m_iSound, [](const Glim::SoundInstance* s) {
        EXPECT_EQ(s->m_sName, "STREAM: VOICE TRACK");
        EXPECT_EQ(s->m_iSampleRate, 44100);
        EXPECT_EQ(s->m_iBytesPerFrame, 2);
        EXPECT_EQ(s->m_byVolumeCategory, 2);
        EXPECT_EQ(s->m_iPriority, 20);
        EXPECT_EQ(s->m_byPauseGroup, 0);
        EXPECT_FLOAT_EQ(s->m_fVolume, 1.0f);
        EXPECT_EQ(s->m_uFlags & Glim::kSoundKeepWhilePaused, 0u) << "a voice pauses with the game";
        EXPECT_NE(s->m_uFlags & Glim::kSoundPlaying, 0u);
        return 0;
    });

    m_voice.Play("intro_1", true, -0.5f);
    WithSound(m_voice.m_iSound, [](const Glim::SoundInstance* s) {
        EXPECT_EQ(s->m_iBytesPerFrame, 4);
        EXPECT_FLOAT_EQ(s->m_fVolume, 0.0f);
        return 0;
    });
}

// A new voice cuts the previous one off, even when its own file is missing:
// an empty "VOICE TRACK" is made and started, and nothing is heard.
TEST_F(VoiceOver, NextPlayReleasesThePreviousVoice)
{
    WriteFile("sounds/voices/lang00/a.ogg", MakeOggStub(44100, 1, 1.0));
    m_voice.Play("a", false, 1.0f);
    const Glim::SoundId first = m_voice.m_iSound;
    Platform::ClearRecordedMisses();
    m_voice.Play("missing", false, 1.0f);
    EXPECT_EQ(Platform::RecordedMisses(), std::vector<std::string>{"sound sounds\\voices\\LANG00\\missing.ogg"});
    EXPECT_FALSE(Exists(first));
    EXPECT_NE(m_voice.m_iSound, 0);
    EXPECT_EQ(m_voice.m_iDataSize, 0);
    EXPECT_TRUE(m_voice.m_pData.empty());
    EXPECT_EQ(Commands(m_voice.m_iSound), "");

    const Glim::SoundId empty = m_voice.m_iSound;
    m_voice.Release();
    EXPECT_FALSE(Exists(empty));
    EXPECT_EQ(m_voice.m_iSound, 0);
    m_voice.Release();
    EXPECT_EQ(m_voice.m_iSound, 0);
}

class VoiceHeard : public VoiceOver {
protected:
    bool WithDevice() const override { return true; }
};

// A voice resumed with the scene it speaks over starts as far into its line.
TEST_F(VoiceHeard, APlayFromAMomentStartsThere)
{
    const TestSupport::Bytes ogg = TestSupport::MakeSoundOgg(TestSupport::TwoLevelSecond(1), 1, 44100);
    WriteFile("sounds/voices/LANG00/line.ogg", std::string(ogg.begin(), ogg.end()));
    ExpectEachPlayStartsWhereAsked([this](double from) { m_voice.Play("line", false, 1.0f, from); });
}

// The folder is "LANG00" in every language; other language folders are
// never read.
TEST_F(VoiceOver, OnlyLang00IsRead)
{
    WriteFile("sounds/voices/LANG01/b.ogg", MakeOggStub(44100, 1, 1.0));
    WriteFile("sounds/voices/LANG0/b.ogg", MakeOggStub(44100, 1, 1.0));
    m_voice.Play("b", false, 1.0f);
    EXPECT_EQ(m_voice.m_iDataSize, 0);
}

}  // namespace
