// The sound device over the DirectSound stand-in's test system.

#include "audio/DSoundDevice.h"
#include "audio/SoundInstance.h"

#include "WaveFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using Platform::Vector3;

namespace DSoundDeviceCases {

using namespace Glim;

// The device and the engine state it reads are process-wide, so a test starts from a closed device
// and two blank voices and has to put everything back. Tests open the device themselves, because
// some of them check what happens before or without an open.
class DSoundDeviceTest : public ::testing::Test {
protected:
    // Voice buffers go before the device they were made on, and both go while the test system
    // still exists, since members are destroyed after this body. The lookup, the engine flags and
    // the listener position are globals that would otherwise leak into the next test.
    void TearDown() override
    {
        for (SoundVoice& voice : voices)
            DSoundDevice::ReleaseVoiceBuffers(&voice);
        DSoundDevice::Release(true);
        DSoundDevice::SetStaticSoundLookup(nullptr);
        SoundEngine::g_uState = 0;
        SoundEngine::g_ListenerPosition = {};
    }

    // A failed ASSERT leaves only this helper, so the calling test would carry on without a
    // device.
    void OpenDevice() { ASSERT_TRUE(DSoundDevice::Open(nullptr, 0, nullptr)); }

    // Every byte of a voice's buffer as a lock sees it.
    static std::vector<uint8_t> Contents(SoundVoice& voice)
    {
        uint8_t* r1 = nullptr;
        uint32_t n1 = 0;
        // With the entire-buffer flag the zero offset and size do not limit the lock. The region
        // starts at byte 0 and cannot wrap, which is why no second region is asked for.
        EXPECT_EQ(voice.m_pBuffer->Lock(0, 0, &r1, &n1, nullptr, nullptr, Platform::DSBLOCK_ENTIREBUFFER), Platform::DS_OK);
        // The bytes are copied before the unlock because the pointer is valid only while the lock
        // is held.
        std::vector<uint8_t> bytes(r1, r1 + n1);
        EXPECT_EQ(voice.m_pBuffer->Unlock(r1, n1, nullptr, 0), Platform::DS_OK);
        return bytes;
    }

    Platform::ScopedTestSoundSystem system;
    SoundVoice voices[2];
};

// Each row sets the test system's switches, opens, checks the outcome and releases again, so no
// row inherits an open device. A refused priority level is not a failed open: the device falls
// back to the normal level and leaves the primary format alone.
TEST_F(DSoundDeviceTest, OpenTable)
{
    struct Case {
        const char* name;
        bool soundCard;
        bool refusePriority;
        bool failCom;
        bool badGuid;
        bool opens;
        uint32_t level;
        uint32_t primaryRate;
    };
    const Case cases[] = {
        { "default device", true, false, false, false, true, Platform::DSSCL_PRIORITY, 44100 },
        { "no sound card", false, false, false, false, false, 0, 0 },
        { "priority refused: normal level, format untouched", true, true, false, false, true, Platform::DSSCL_NORMAL, 22050 },
        { "COM refused", true, false, true, false, false, 0, 0 },
        { "the -1 GUID", true, false, false, true, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system->SetHasSoundCard(c.soundCard);
        system->SetRefusePriority(c.refusePriority);
        system->FailCoInitialize(c.failCom);
        // The counter runs on across rows, so the bad GUID row compares against its value just
        // before the open instead of against zero.
        const uint32_t outputsBefore = system->OutputsOpened();
        const bool opened = DSoundDevice::Open(nullptr, 0, c.badGuid ? DSoundDevice::InvalidDeviceGuid() : nullptr);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(DSoundDevice::IsOpen(), c.opens);
        if (c.badGuid) {
            EXPECT_EQ(system->OutputsOpened(), outputsBefore) << "refused before anything is made";
        }
        // The checks inside read through the device and its primary buffer, so rows that must not
        // open skip them.
        if (c.opens) {
            EXPECT_EQ(DSoundDevice::Device()->CooperativeLevel(), c.level);
            Platform::WaveFormat format;
            ASSERT_EQ(DSoundDevice::PrimaryBuffer()->GetFormat(&format), Platform::DS_OK);
            EXPECT_EQ(format.samplesPerSec, c.primaryRate);
            uint32_t status = 0;
            ASSERT_EQ(DSoundDevice::PrimaryBuffer()->GetStatus(&status), Platform::DS_OK);
            // The primary buffer plays from the open onwards, although no voice has been started.
            EXPECT_TRUE(status & Platform::DSBSTATUS_PLAYING);
            EXPECT_NE(DSoundDevice::Listener(), nullptr);
            EXPECT_FALSE(SoundEngine::g_uState & SoundEngine::kStateEax) << "no EAX property set";
            EXPECT_FALSE(DSoundDevice::QueryEaxProperty(0));
        }
        // Rows whose open failed come through here too, so a release with nothing open has to be
        // harmless.
        DSoundDevice::Release(true);
        EXPECT_FALSE(DSoundDevice::IsOpen());
        EXPECT_EQ(DSoundDevice::Device(), nullptr);
        EXPECT_EQ(DSoundDevice::Listener(), nullptr);
        EXPECT_FALSE(system->HasOutput());
    }
}

// A full cycle of open, release and reopen on one test system. Buffer creation while closed must
// leave the voice empty, and the same voice must be usable once the device is back.
TEST_F(DSoundDeviceTest, ReleaseAndReopenKeepPlayingNewBuffers)
{
    OpenDevice();
    DSoundDevice::ApplyListenerFactors();
    EXPECT_FLOAT_EQ(DSoundDevice::Listener()->DopplerFactor(), 30.0f);
    // Even with false the output is closed; the call is not a mere pause.
    DSoundDevice::Release(false);
    EXPECT_FALSE(system->HasOutput());
    DSoundDevice::CreateStreamBuffer(&voices[0], 44100, 4, kSoundStereo | kSoundTwoDimensional);
    EXPECT_EQ(voices[0].m_pBuffer, nullptr) << "no buffers without a device";
    OpenDevice();
    // The count covers both opens, which shows that the second one made a new output.
    EXPECT_EQ(system->OutputsOpened(), 2u);
    DSoundDevice::CreateStreamBuffer(&voices[0], 44100, 4, kSoundStereo | kSoundTwoDimensional);
    ASSERT_NE(voices[0].m_pBuffer, nullptr);
    EXPECT_EQ(voices[0].m_iBufferSize, DSoundDevice::kRingBufferSize);
    EXPECT_EQ(voices[0].m_p3DBuffer, nullptr) << "a two-dimensional voice pans";
}

// Writes cross the end of the ring: whatever the count, what fits goes in,
// nothing past the locked regions, and the write cursor follows.
TEST_F(DSoundDeviceTest, WritesAcrossTheWrap)
{
    OpenDevice();
    SoundVoice& voice = voices[0];
    struct Case {
        // The lock covers 1764 bytes, so the counts lie below, at and above that limit, for data
        // as well as for silence.
        const char* name;
        uint32_t count;
        bool silence;
    };
    const Case cases[] = {
        { "shorter", 1000, false },
        { "exactly the locked bytes", 1764, false },
        { "longer", 3000, false },
        { "silence, exactly", 1764, true },
        { "silence, longer", 2500, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh ring for each row keeps bytes of the previous row from upsetting the silence
        // checks at the end.
        DSoundDevice::ReleaseVoiceBuffers(&voice);
        DSoundDevice::CreateStreamBuffer(&voice, 44100, 4, kSoundStereo | kSoundTwoDimensional);
        ASSERT_NE(voice.m_pBuffer, nullptr);
        const int32_t start = DSoundDevice::kRingBufferSize - 400;
        voice.m_iWriteCursor = start;
        // 441 frames of 4 bytes: 400 bytes before the end, 1364 after.
        ASSERT_DOUBLE_EQ(DSoundDevice::LockVoice(&voice, 0.01), 0.01);
        ASSERT_EQ(voice.m_uLockedSize1, 400u);
        ASSERT_EQ(voice.m_uLockedSize2, 1364u);

        std::vector<uint8_t> data(c.count);
        // Values run from 1 to 251, so none looks like the ring's zero silence. Byte 0 is 1 and
        // byte 400 is 150, so a second region wrongly filled from the start of the data would
        // show.
        for (uint32_t i = 0; i < c.count; ++i)
            data[i] = static_cast<uint8_t>(1 + i % 251);
        const uint32_t written =
            c.silence ? DSoundDevice::WriteVoiceSilence(&voice, 0x55, c.count) : DSoundDevice::WriteVoiceData(&voice, data.data(), c.count);
        const uint32_t fits = std::min(c.count, 1764u);
        EXPECT_EQ(written, fits);
        // From 400 bytes before the end, 1000 bytes leave the cursor at 600 and a full 1764 leave
        // it at 1364.
        EXPECT_EQ(voice.m_iWriteCursor, (start + static_cast<int32_t>(fits)) % DSoundDevice::kRingBufferSize);
        // A second write under the same lock goes on where the first ended. After 1000 bytes 764
        // are left, so all 10 fit; after a full write none do.
        EXPECT_EQ(DSoundDevice::WriteVoiceData(&voice, data.data(), 10), c.count >= 1764 ? 0u : 10u);
        DSoundDevice::UnlockVoice(&voice);
        EXPECT_EQ(DSoundDevice::WriteVoiceData(&voice, data.data(), 10), 0u) << "no writes after the unlock";

        const std::vector<uint8_t> ring = Contents(voice);
        for (uint32_t i = 0; i < fits; ++i) {
            const uint32_t at = (static_cast<uint32_t>(start) + i) % DSoundDevice::kRingBufferSize;
            ASSERT_EQ(ring[at], c.silence ? 0x55 : data[i]) << i;
        }
        // Past the locked regions the ring still holds silence.
        EXPECT_EQ(ring[1364], 0);
        // The byte just before the first region guards against a write that starts too early.
        EXPECT_EQ(ring[start - 1], 0);
    }
}

// Data written to a stopped voice is followed into the captured mix, then the play cursor is moved
// and the voice stopped. The voice is mono with 2 bytes a frame, while the capture holds
// interleaved stereo.
TEST_F(DSoundDeviceTest, UnlockedDataIsHeardFromThePlayCursor)
{
    OpenDevice();
    SoundVoice& voice = voices[0];
    DSoundDevice::CreateStreamBuffer(&voice, 44100, 2, kSoundTwoDimensional);
    ASSERT_GT(DSoundDevice::LockVoice(&voice, 0.01), 0.0);
    // 0.01 s at 44,100 Hz is 441 frames, or 882 bytes, which fills the lock exactly.
    std::vector<int16_t> samples(441, 1234);
    ASSERT_EQ(DSoundDevice::WriteVoiceData(&voice, reinterpret_cast<const uint8_t*>(samples.data()), 882), 882u);
    DSoundDevice::UnlockVoice(&voice);
    DSoundDevice::PlayVoice(&voice, kSoundLooping);
    EXPECT_TRUE(voice.m_uFlags & kVoicePlaying);
    system->AdvanceFrames(500);
    const auto& capture = system->Capture();
    EXPECT_EQ(capture[0], 1234);
    // Index 881 is the right channel of frame 440, the last one written, so the mono sample
    // reaches both channels. Index 882 below is the left channel of frame 441, where the ring is
    // still silent.
    EXPECT_EQ(capture[2 * 440 + 1], 1234);
    EXPECT_EQ(capture[2 * 441], 0);
    // The cursor counts bytes: 500 frames of 2 bytes.
    EXPECT_EQ(DSoundDevice::GetPlayCursor(&voice), 1000u);

    DSoundDevice::SetPlayCursor(&voice, 1 << 30);
    EXPECT_EQ(DSoundDevice::GetPlayCursor(&voice), static_cast<uint32_t>(DSoundDevice::kRingBufferSize - 2)) << "clamped, whole frames";
    DSoundDevice::StopVoice(&voice);
    EXPECT_FALSE(voice.m_uFlags & kVoicePlaying);
    // Stopping also rewinds. Both cursors return to 0, so the next fill and the next play start
    // together.
    EXPECT_EQ(DSoundDevice::GetPlayCursor(&voice), 0u);
    EXPECT_EQ(voice.m_iWriteCursor, 0);
}

// A refused lock is tried again with about seven tenths of the frames, fractions dropped: 4410,
// 3087, then 2160. A third refusal gives up and returns 0. The result is the time really locked,
// which may be less than was asked for.
TEST_F(DSoundDeviceTest, LockRetriesShrinkTheRequest)
{
    OpenDevice();
    SoundVoice& voice = voices[0];
    DSoundDevice::CreateStreamBuffer(&voice, 44100, 4, kSoundStereo | kSoundTwoDimensional);
    struct Case {
        int failures;
        double seconds;
        double expected;
    };
    // In the two-second rows the first two attempts are too large for the ring. An injected
    // failure falls on an attempt that would be refused anyway, so both rows end at the same
    // length.
    const Case cases[] = {
        { 0, 0.1, 4410.0 / 44100 },
        { 1, 0.1, 3087.0 / 44100 },
        { 2, 0.1, 2160.0 / 44100 },
        { 3, 0.1, 0 },
        // Above the ring: refusals (natural or injected) until 43,217 frames.
        { 0, 2.0, 43217.0 / 44100 },
        { 1, 2.0, 43217.0 / 44100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failures << " failures, " << c.seconds << " s");
        // Makes the next locks fail, as many as the row says.
        system->FailLocks(c.failures);
        EXPECT_DOUBLE_EQ(DSoundDevice::LockVoice(&voice, c.seconds), c.expected);
        if (c.expected == 0) {
            const uint8_t byte = 1;
            // A failed lock must leave no region from an earlier row behind, or this byte would be
            // written.
            EXPECT_EQ(DSoundDevice::WriteVoiceData(&voice, &byte, 1), 0u) << "nothing is written after a failed lock";
        }
        // This runs after failed locks as well, so an unlock without a lock has to be accepted.
        DSoundDevice::UnlockVoice(&voice);
        system->FailLocks(0);
    }
    EXPECT_EQ(DSoundDevice::LockVoice(nullptr, 0.1), 0.0);
    EXPECT_EQ(DSoundDevice::LockVoice(&voices[1], 0.1), 0.0) << "no buffer";
}

// The pan is 9000 times the sideways part of the unit direction from listener to sound, with the
// fraction dropped. For 3, 0, 4 that is 9000 * 3 / 5 = 5400. Height counts in the length: 1, 1, 0
// gives 6363, not the full 9000.
TEST_F(DSoundDeviceTest, PanFollowsTheDirectionInThePlane)
{
    OpenDevice();
    SoundVoice& voice = voices[0];
    DSoundDevice::CreateStreamBuffer(&voice, 44100, 2, kSoundTwoDimensional);
    SoundInstance sound;
    sound.m_uFlags = kSoundTwoDimensional;
    struct Case {
        const char* name;
        Vector3 listener;
        Vector3 position;
        int32_t pan;
    };
    const Case cases[] = {
        { "in front", {}, { 0, 0, 5 }, 0 },
        { "behind", {}, { 0, 0, -5 }, 0 },
        { "above", {}, { 0, 5, 0 }, 0 },
        { "below", {}, { 0.0005f, -5, 0.0005f }, 0 },
        { "right", {}, { 5, 0, 0 }, 9000 },
        { "left", {}, { -5, 0, 0 }, -9000 },
        { "front right", {}, { 3, 0, 4 }, 5400 },
        { "above right", {}, { 1, 1, 0 }, 6363 },
        { "listener moved", { 10, 0, 0 }, { 5, 0, 0 }, -9000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::g_ListenerPosition = c.listener;
        // Cleared in each pass so that the count below covers this one position call.
        system->ClearCalls();
        DSoundDevice::SetVoicePosition(&sound, c.position, &voice);
        // No row expects 1, so a read that left the variable untouched would fail.
        int32_t pan = 1;
        ASSERT_EQ(voice.m_pBuffer->GetPan(&pan), Platform::DS_OK);
        EXPECT_EQ(pan, c.pan);
        // The first four rows all pan to 0, yet each must send its call; unlike the 3-D settings,
        // an unchanged pan is not held back.
        EXPECT_EQ(system->Calls().size(), 1u) << "the pan is sent on every call";
    }
}

// Each setter is called with repeated or barely changed values, and the recorded calls must hold
// just the real changes, in order. Sending fewer calls relies on the voice remembering what was
// last sent.
TEST_F(DSoundDeviceTest, ThreeDimensionalSettingsAreSentOnlyWhenChanged)
{
    OpenDevice();
    SoundVoice& voice = voices[0];
    DSoundDevice::CreateStreamBuffer(&voice, 44100, 2, 0);
    ASSERT_NE(voice.m_p3DBuffer, nullptr);
    SoundInstance sound;
    // Drops whatever creating the buffer recorded, so the list starts with the first setter.
    system->ClearCalls();

    DSoundDevice::ResetVoiceDistances(&voice);
    DSoundDevice::ResetVoiceDistances(&voice);
    DSoundDevice::SetVoicePosition(&sound, { 0.9f, 0, 0 }, &voice); // within 1 of the last sent
    DSoundDevice::SetVoicePosition(&sound, { 2, 0, 0 }, &voice);
    // This lies about 0.71 from the position last sent, so it is held back.
    DSoundDevice::SetVoicePosition(&sound, { 2.5f, 0.5f, 0 }, &voice);
    sound.m_vVelocity = { 0.3f, 0, 0 };
    // A speed of 0.3 is too small a change to send; the step to 1 goes out once and its repeat
    // does not.
    DSoundDevice::SetVoiceVelocity(&sound, &voice);
    sound.m_vVelocity = { 1, 0, 0 };
    DSoundDevice::SetVoiceVelocity(&sound, &voice);
    DSoundDevice::SetVoiceVelocity(&sound, &voice);
    DSoundDevice::SetVoiceConeAngles(&voice, 30, 90);
    DSoundDevice::SetVoiceConeAngles(&voice, 30, 90);
    // One changed angle is enough to send the pair again.
    DSoundDevice::SetVoiceConeAngles(&voice, 30, 100);
    DSoundDevice::SetVoiceConeOrientation(&voice, { 0, 0, 1 });
    // A tilt of 0.005 counts as unchanged.
    DSoundDevice::SetVoiceConeOrientation(&voice, { 0, 0.005f, 1 });

    // Distances, position and velocity are deferred, so DirectSound applies them together at a
    // commit, while the cone settings take effect at once.
    const std::vector<std::string> expected = {
        "SetMinDistance 1e+10 deferred",
        "SetMaxDistance 1e+10 deferred",
        "SetPosition 2 0 0 deferred",
        "SetVelocity 1 0 0 deferred",
        "SetConeAngles 30 90 immediate",
        "SetConeAngles 30 100 immediate",
        "SetConeOrientation 0 0 1 immediate",
    };
    EXPECT_EQ(system->Calls(), expected);
    // The buffer holds the last position sent, not the later one that was held back.
    EXPECT_EQ(voice.m_p3DBuffer->Position(), (Vector3 { 2, 0, 0 }));

    // A two-dimensional voice has no 3-D buffer: these do nothing.
    DSoundDevice::CreateStreamBuffer(&voices[1], 44100, 2, kSoundTwoDimensional);
    system->ClearCalls();
    DSoundDevice::ResetVoiceDistances(&voices[1]);
    DSoundDevice::SetVoiceConeAngles(&voices[1], 1, 2);
    // The velocity is still 1, 0, 0, a change that would be sent if this voice had a 3-D buffer.
    DSoundDevice::SetVoiceVelocity(&sound, &voices[1]);
    EXPECT_TRUE(system->Calls().empty());
}

TEST_F(DSoundDeviceTest, PlayRetriesALostBufferOnceAndReleaseClearsTheVoice)
{
    OpenDevice();
    SoundVoice& voice = voices[0];
    DSoundDevice::CreateStreamBuffer(&voice, 22050, 2, kSoundTwoDimensional | kSoundFrequencyControl);
    // The first play reports a lost buffer and the next one works, so a single retry is enough.
    system->LoseBufferOnPlay(1);
    DSoundDevice::PlayVoice(&voice, 0);
    uint32_t status = 0;
    ASSERT_EQ(voice.m_pBuffer->GetStatus(&status), Platform::DS_OK);
    // Compared as a whole and not by bit, so a leftover lost or looping flag would fail too.
    EXPECT_EQ(status, uint32_t { Platform::DSBSTATUS_PLAYING }) << "played again after the loss, not looping";
    EXPECT_TRUE(voice.m_uFlags & kVoicePlaying);
    uint32_t frequency = 0;
    EXPECT_EQ(voice.m_pBuffer->GetFrequency(&frequency), Platform::DS_OK);
    EXPECT_EQ(frequency, 22050u);

    // Values unlike the cleared ones, so the release visibly resets them.
    voice.m_iSoundId = 130;
    voice.m_iLastVolume = -5000;
    DSoundDevice::ReleaseVoiceBuffers(&voice);
    EXPECT_EQ(voice.m_pBuffer, nullptr);
    EXPECT_EQ(voice.m_iSoundId, 0);
    EXPECT_EQ(voice.m_uFlags, 0u);
    EXPECT_EQ(voice.m_iLastVolume, -1);

    // A null voice or a voice without buffer is tolerated everywhere.
    DSoundDevice::PlayVoice(nullptr, 0);
    DSoundDevice::StopVoice(&voice);
    DSoundDevice::SetPlayCursor(&voice, 10);
    EXPECT_EQ(DSoundDevice::GetPlayCursor(&voice), 0u);
    EXPECT_EQ(DSoundDevice::WriteVoiceSilence(&voice, 0, 10), 0u);
    DSoundDevice::UnlockVoice(&voice);
}

// Each row supplies a wave file through the lookup and checks the static buffer made from it. The
// size follows the PCM bytes really there, not the declared size, and a file without usable PCM
// leaves the voice without a buffer.
TEST_F(DSoundDeviceTest, StaticBuffersTakeThePcmThatIsPresent)
{
    using TestSupport::MakeWave;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t expectedSize; // 0: no buffer
    };
    std::vector<uint8_t> pcm(400);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<uint8_t>(i * 7);
    // Declares 1000 data bytes but holds 400. Its first 40 bytes serve a later row: the data chunk
    // header spans bytes 36 to 43, so the cut leaves the chunk name without its size.
    std::vector<uint8_t> cut = MakeWave(1, 22050, 16, { { "data", pcm, 1000 } });
    const std::vector<Case> cases = {
        { "canonical", MakeWave(1, 22050, 16, { { "data", pcm } }), 400 },
        { "LIST first", MakeWave(1, 22050, 16, { { "LIST", std::vector<uint8_t>(30, 1) }, { "data", pcm } }), 400 },
        { "declared longer than the file", cut, 400 },
        { "empty data", MakeWave(1, 22050, 16, { { "data", {} } }), 0 },
        { "chunk header cut", std::vector<uint8_t>(cut.begin(), cut.begin() + 40), 0 },
        { "block align off", MakeWave(1, 22050, 12, { { "data", pcm } }), 0 },
    };
    OpenDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string asked;
        // The lambda refers to locals of this pass, so every pass installs its own before the
        // buffer is made, and the last one is replaced after the loop.
        DSoundDevice::SetStaticSoundLookup([&](const std::string& name) -> std::optional<StaticSoundData> {
            asked = name;
            StaticSoundData data;
            data.bytes = c.file;
            std::copy_n(c.file.begin(), std::min<size_t>(44, c.file.size()), data.header.begin());
            return data;
        });
        SoundVoice& voice = voices[0];
        // Without this a row expecting no buffer could see the one from the row before.
        DSoundDevice::ReleaseVoiceBuffers(&voice);
        DSoundDevice::CreateStaticBuffer(&voice, "sounds\\door", kSoundTwoDimensional);
        // The name reaches the lookup unchanged, with no extension added.
        EXPECT_EQ(asked, "sounds\\door");
        if (c.expectedSize == 0) {
            EXPECT_EQ(voice.m_pBuffer, nullptr);
            continue;
        }
        ASSERT_NE(voice.m_pBuffer, nullptr);
        EXPECT_EQ(voice.m_iBufferSize, static_cast<int32_t>(c.expectedSize));
        EXPECT_EQ(voice.m_pBuffer->Size(), c.expectedSize);
        EXPECT_TRUE(voice.m_pBuffer->Flags() & Platform::DSBCAPS_STATIC);
        EXPECT_EQ(Contents(voice), pcm);
    }
    // A lookup that finds nothing also leaves the voice empty.
    DSoundDevice::SetStaticSoundLookup([](const std::string&) { return std::nullopt; });
    DSoundDevice::ReleaseVoiceBuffers(&voices[0]);
    DSoundDevice::CreateStaticBuffer(&voices[0], "missing", 0);
    EXPECT_EQ(voices[0].m_pBuffer, nullptr);
}

} // namespace
