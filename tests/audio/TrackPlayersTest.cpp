// The music and ambience players ticked by hand on the fake clock: cross-fade
// volumes, the phase-aligned start of looping tracks, track changes during a
// fade, refused changes, play-once tracks and placeholder tracks.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/TrackPlayers.h"
#include "platform/system/Trace.h"

namespace TrackPlayersCases {

using namespace AudioTest;

class TrackPlayers : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        WriteFile("music/empty.ogg", MakeOggStub(44100, 2, 1.0));
        WriteFile("music/a.ogg", MakeOggStub(44100, 2, 60.0));
        WriteFile("music/b.ogg", MakeOggStub(22050, 1, 30.0));
        WriteFile("music/c.ogg", MakeOggStub(44100, 2, 45.0));
        WriteFile("music/cut.ogg", MakeOggStub(44100, 2, 5.0));
    }
    void TearDown() override
    {
        m_music.Shutdown();
        m_ambient.ClearTracks();
        EngineTest::TearDown();
    }
    // Tracks 1 silent (0.5), 2 "a" (0.8), 3 "b" (1.0), 4 "c" (0.6), 5 "cut"
    // played once (1.0).
    void AddMusic()
    {
        ASSERT_EQ(m_music.AddTrack("music\\empty.ogg", 0.5f, false), 1);
        ASSERT_EQ(m_music.AddTrack("music\\a.ogg", 0.8f, false), 2);
        ASSERT_EQ(m_music.AddTrack("MUSIC\\B.OGG", 1.0f, false), 3);
        ASSERT_EQ(m_music.AddTrack("music\\c.ogg", 0.6f, false), 4);
        ASSERT_EQ(m_music.AddTrack("music\\cut.ogg", 1.0f, true), 5);
    }
    const Glim::TrackPlayerState& Music() const { return m_music.State(); }

    Glim::TrackMusicPlayer m_music{false};
    Glim::TrackAmbientPlayer m_ambient;
};

TEST_F(TrackPlayers, CrossFadeIsHalfWayAtHalfTime)
{
    AddMusic();
    ASSERT_TRUE(m_music.SetTrack(2));
    const Glim::SoundId first = Music().m_iCurrentSound;
    ASSERT_NE(first, 0);
    EXPECT_LT(first, 128) << "music tracks are system sounds";
    EXPECT_FLOAT_EQ(Volume(first), 0.0f) << "the fade raises it";
    m_music.Update();
    EXPECT_FLOAT_EQ(Volume(first), 0.8f);

    ASSERT_TRUE(m_music.SetTrack(3));
    const Glim::SoundId second = Music().m_iIncomingSound;
    ASSERT_NE(second, 0);
    Advance(1.0);
    m_music.Update();
    EXPECT_NEAR(Volume(first), 0.4f, 1e-4);
    EXPECT_NEAR(Volume(second), 0.5f, 1e-4);

    Advance(1.01);
    m_music.Update();
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(Music().m_iCurrentTrack, 3);
    EXPECT_EQ(Music().m_iCurrentSound, second);
    EXPECT_FALSE(Music().IsFading());
    EXPECT_FLOAT_EQ(Volume(second), 1.0f);
}

// A looping track starts where it would stand had it played since clock
// zero: at 130 s a 60 s track starts 10 s in. A play-once track starts at
// its beginning and carries no loop.
TEST_F(TrackPlayers, LoopingTracksStartInPhase)
{
    AddMusic();
    Advance(129.0);   // the fixture starts at 1 s
    ASSERT_TRUE(m_music.SetTrack(2));
    const Glim::SoundId looping = Music().m_iCurrentSound;
    EXPECT_NEAR(Glim::SoundEngine::GetClock(3) - StartTime(looping), 10.0, 1e-6);
    EXPECT_EQ(Commands(looping), "B-E");
    EXPECT_NE(Flags(looping) & Glim::kSoundPlaying, 0u);

    ASSERT_TRUE(m_music.SetTrack(5));
    const Glim::SoundId once = Music().m_iIncomingSound;
    EXPECT_NEAR(Glim::SoundEngine::GetClock(3), StartTime(once), 1e-6);
    EXPECT_EQ(Commands(once), "-");

    ASSERT_EQ(m_ambient.AddTrack("music\\b.ogg", 1.0f), 1);
    Advance(5.0);   // 135 s into a 30 s track: 15 s in
    m_ambient.SetTrack(1);
    const Glim::SoundId ambience = m_ambient.State().m_iCurrentSound;
    EXPECT_NEAR(Glim::SoundEngine::GetClock(0) - StartTime(ambience), 15.0, 1e-6);
    EXPECT_EQ(Commands(ambience), "B-E");
    EXPECT_GE(ambience, 128) << "ambience tracks are normal sounds";
}

// A change during a fade ends the running fade at once: its old track goes,
// its new track becomes current at full volume, and a fresh fade begins.
TEST_F(TrackPlayers, SecondChangeInsideAFadeRestartsTheFade)
{
    AddMusic();
    ASSERT_TRUE(m_music.SetTrack(2));
    const Glim::SoundId a = Music().m_iCurrentSound;
    m_music.Update();
    ASSERT_TRUE(m_music.SetTrack(3));
    const Glim::SoundId b = Music().m_iIncomingSound;
    Advance(0.5);
    m_music.Update();

    ASSERT_TRUE(m_music.SetTrack(4));
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(Music().m_iCurrentTrack, 3);
    EXPECT_EQ(Music().m_iCurrentSound, b);
    EXPECT_EQ(Music().m_iIncomingTrack, 4);
    const Glim::SoundId c = Music().m_iIncomingSound;
    m_music.Update();
    EXPECT_FLOAT_EQ(Volume(b), 1.0f);
    EXPECT_FLOAT_EQ(Volume(c), 0.0f);
    Advance(1.5);
    m_music.Update();
    EXPECT_TRUE(Exists(b)) << "the fresh fade lasts 2 s";
    EXPECT_NEAR(Volume(c), 0.75f * 0.6f, 1e-4);
}

TEST_F(TrackPlayers, RefusedMusicChangesChangeNothing)
{
    AddMusic();
    ASSERT_TRUE(m_music.SetTrack(2));
    ASSERT_TRUE(m_music.SetTrack(3));
    const Glim::TrackPlayerState before = Music();
    for (uint16_t track : {0, 2, 3, 6, 0xFFFF}) {
        SCOPED_TRACE(track);
        EXPECT_FALSE(m_music.SetTrack(track));
        EXPECT_EQ(Music().m_iCurrentSound, before.m_iCurrentSound);
        EXPECT_EQ(Music().m_iIncomingSound, before.m_iIncomingSound);
        EXPECT_EQ(Music().m_fFadeEnd, before.m_fFadeEnd);
    }
}

// A play-once track fades in over 0.1 s.
TEST_F(TrackPlayers, PlayOnceTrackFadesQuickly)
{
    AddMusic();
    ASSERT_TRUE(m_music.SetTrack(2));
    m_music.Update();
    const Glim::SoundId a = Music().m_iCurrentSound;
    ASSERT_TRUE(m_music.SetTrack(5));
    EXPECT_DOUBLE_EQ(Music().m_fFadeLength, 0.1);
    const Glim::SoundId cut = Music().m_iIncomingSound;
    Advance(0.05);
    m_music.Update();
    EXPECT_NEAR(Volume(a), 0.4f, 1e-3);
    EXPECT_NEAR(Volume(cut), 0.5f, 1e-3);
    Advance(0.06);
    m_music.Update();
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(Music().m_iCurrentTrack, 5);
    EXPECT_FLOAT_EQ(Volume(cut), 1.0f);
}

// Ambience: the current track is refused only while no fade runs; during a
// fade away from a track, asking for it again fades back to it.
TEST_F(TrackPlayers, AmbienceFadesBackToTheTrackItLeaves)
{
    ASSERT_EQ(m_ambient.AddTrack("music\\a.ogg", 1.0f), 1);
    ASSERT_EQ(m_ambient.AddTrack("music\\b.ogg", 0.5f), 2);
    m_ambient.SetTrack(0);
    EXPECT_EQ(m_ambient.State().m_iCurrentTrack, 0);
    m_ambient.SetTrack(1);
    const Glim::SoundId a = m_ambient.State().m_iCurrentSound;
    m_ambient.Update();
    m_ambient.SetTrack(1);
    EXPECT_FALSE(m_ambient.State().IsFading());
    EXPECT_EQ(m_ambient.State().m_iCurrentSound, a);

    m_ambient.SetTrack(2);
    const Glim::SoundId b = m_ambient.State().m_iIncomingSound;
    Advance(0.5);
    m_ambient.Update();
    m_ambient.SetTrack(2);   // the incoming track: refused
    EXPECT_EQ(m_ambient.State().m_iIncomingSound, b);

    m_ambient.SetTrack(1);
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(m_ambient.State().m_iCurrentTrack, 2);
    EXPECT_EQ(m_ambient.State().m_iCurrentSound, b);
    EXPECT_EQ(m_ambient.State().m_iIncomingTrack, 1);
    const Glim::SoundId again = m_ambient.State().m_iIncomingSound;
    EXPECT_NE(again, 0);
    EXPECT_NE(again, a);
    Advance(1.0);
    m_ambient.Update();
    EXPECT_NEAR(Volume(b), 0.25f, 1e-4);
    EXPECT_NEAR(Volume(again), 0.5f, 1e-4);
}

// A track whose file is missing or unusable keeps its number as a silent
// placeholder; selecting it fades the player out.
TEST_F(TrackPlayers, PlaceholdersKeepTheNumbers)
{
    WriteFile("music/rate0.ogg", WaveHeaderBytes(0, 2, 16, 1000) + "x");
    WriteFile("music/rate50.ogg", WaveHeaderBytes(50, 2, 16, 1000) + "x");
    WriteFile("music/rate300k.ogg", WaveHeaderBytes(300000, 2, 16, 1000) + "x");
    WriteFile("music/byterate0.ogg", WaveHeaderBytes(44100, 2, 16, 1000, 0) + "x");
    WriteFile("music/channels3.ogg", WaveHeaderBytes(44100, 3, 16, 1000) + "x");
    WriteFile("music/bits12.ogg", WaveHeaderBytes(44100, 2, 12, 1000) + "x");
    WriteFile("music/short.ogg", WaveHeaderBytes(44100, 2, 16, 1000).substr(0, 30));
    const char* bad[] = {"music\\missing.ogg", "music\\rate0.ogg",    "music\\rate50.ogg", "music\\rate300k.ogg",
                         "music\\byterate0.ogg", "music\\channels3.ogg", "music\\bits12.ogg", "music\\short.ogg"};
    ASSERT_EQ(m_music.AddTrack("music\\a.ogg", 1.0f, false), 1);
    Platform::ClearRecordedMisses();
    for (const char* path : bad)
        EXPECT_EQ(m_music.AddTrack(path, 1.0f, false), 0) << path;
    // Only the file that is not there is a miss; the others are bad data.
    EXPECT_EQ(Platform::RecordedMisses(), std::vector<std::string>{"sound music\\missing.ogg"});
    EXPECT_EQ(m_music.AddTrack("music\\b.ogg", 1.0f, false), 10);

    ASSERT_TRUE(m_music.SetTrack(10));
    m_music.Update();
    const Glim::SoundId b = Music().m_iCurrentSound;
    EXPECT_NE(b, 0);
    ASSERT_TRUE(m_music.SetTrack(2));
    EXPECT_EQ(Music().m_iIncomingTrack, 2);
    EXPECT_EQ(Music().m_iIncomingSound, 0);
    Advance(1.0);
    m_music.Update();
    EXPECT_NEAR(Volume(b), 0.5f, 1e-4);
    Advance(1.01);
    m_music.Update();
    EXPECT_FALSE(Exists(b));
    EXPECT_EQ(Music().m_iCurrentTrack, 2);
    EXPECT_EQ(Music().m_iCurrentSound, 0);
    EXPECT_TRUE(m_music.SetTrack(1));
}

// Shutdown releases the sounds before the track bytes they read go.
TEST_F(TrackPlayers, ShutdownReleasesTheSoundsAndTracks)
{
    AddMusic();
    ASSERT_TRUE(m_music.SetTrack(2));
    ASSERT_TRUE(m_music.SetTrack(3));
    const Glim::SoundId a = Music().m_iCurrentSound;
    const Glim::SoundId b = Music().m_iIncomingSound;
    m_music.Shutdown();
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_TRUE(Music().m_tracks.empty());
    EXPECT_EQ(Music().m_iCurrentTrack, 0);
    EXPECT_FALSE(m_music.SetTrack(1));
}

}  // namespace
