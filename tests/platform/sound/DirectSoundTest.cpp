// The DirectSound stand-in and its mixer, heard through the test system's
// capture; and the SDL2 output under SDL's dummy audio driver.

#include "platform/system/Clock.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <thread>

using namespace Platform;

namespace {

// Gives each test a device that is initialized and at priority level, so a test body can begin by
// making buffers. The captured output is interleaved stereo at 44100 frames a second: sample 2 * i
// is the left and 2 * i + 1 the right of frame i.
class DirectSoundTest : public ::testing::Test {
protected:
    // The order matters: CoInitialize comes before the instance is made, and the device is
    // initialized before its cooperative level is set. A failed assertion here keeps the test body
    // from running.
    void SetUp() override
    {
        ASSERT_EQ(CoInitialize(), S_OK);
        ASSERT_EQ(CreateDirectSoundInstance(CLSID_DirectSound8, &device), S_OK);
        ASSERT_EQ(device->Initialize(nullptr), DS_OK);
        ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // Derives the block align and byte rate from the other fields: 2 channels of 16 bits at 44100
    // Hz give 4 bytes a frame and 176400 bytes a second. The division truncates, so 12-bit mono
    // gets an align of 1.
    static WaveFormat Pcm(uint16_t channels, uint16_t bits, uint32_t rate)
    {
        const auto align = static_cast<uint16_t>(channels * bits / 8);
        return { WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0 };
    }

    // Tests pass temporary formats, so the pointer put in the descriptor is good only until this
    // call returns. A function that returns a value can't use ASSERT, so a failed creation is
    // recorded and the test goes on with whatever buffer holds.
    std::unique_ptr<SoundBuffer> Make(const WaveFormat& format, uint32_t bytes, uint32_t flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN)
    {
        BufferDesc desc;
        desc.flags = flags;
        desc.bufferBytes = bytes;
        desc.format = &format;
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), DS_OK);
        return buffer;
    }

    // Writes 16-bit samples at a byte offset through Lock and Unlock.
    static void Write16(SoundBuffer& buffer, uint32_t offset, const std::vector<int16_t>& samples)
    {
        uint8_t* r1 = nullptr;
        uint8_t* r2 = nullptr;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        const auto bytes = static_cast<uint32_t>(samples.size() * 2);
        // A fatal failure here leaves only this helper; the calling test runs on.
        ASSERT_EQ(buffer.Lock(offset, bytes, &r1, &n1, &r2, &n2, 0), DS_OK);
        std::memcpy(r1, samples.data(), n1);
        // The second region is filled only when the range runs past the buffer's end; it takes the
        // samples from byte n1 on.
        if (r2)
            std::memcpy(r2, reinterpret_cast<const uint8_t*>(samples.data()) + n1, n2);
        ASSERT_EQ(buffer.Unlock(r1, n1, r2, n2), DS_OK);
    }

    // Declared before the device so that it is destroyed after it: the device must close while the
    // test system still stands.
    ScopedTestSoundSystem system;
    std::unique_ptr<DirectSound> device;
};

TEST_F(DirectSoundTest, CreationRefusesWhatTheDeviceRefuses)
{
    struct Case {
        WaveFormat format;
        uint32_t bytes;
        bool accepted;
    };
    // Pairs each limit with the value just past it: rates 100 and 200000 pass, 99 and 200001 fail.
    // Four bytes are enough, while three are fewer than that and also no whole number of 2-byte
    // frames. The 12-bit case has an align that agrees with its own fields, so the depth alone is
    // at fault.
    const Case cases[] = {
        { Pcm(1, 16, 44100), 4, true },
        { Pcm(2, 8, 100), 1000, true },
        { Pcm(2, 16, 200000), 1000, true },
        { Pcm(1, 16, 99), 1000, false },
        { Pcm(1, 16, 200001), 1000, false },
        { Pcm(1, 16, 44100), 3, false },
        { Pcm(1, 12, 44100), 1000, false },
        { { WAVE_FORMAT_PCM, 3, 44100, 44100 * 6, 6, 16, 0 }, 1000, false },
        { { WAVE_FORMAT_PCM, 0, 44100, 0, 0, 16, 0 }, 1000, false },
        { { WAVE_FORMAT_PCM, 2, 44100, 44100 * 2, 2, 16, 0 }, 1000, false }, // block align not channels x bits / 8
        { { 3, 1, 44100, 88200, 2, 16, 0 }, 1000, false }, // not PCM
    };
    for (const Case& c : cases) {
        BufferDesc desc;
        desc.flags = DSBCAPS_CTRLVOLUME;
        desc.bufferBytes = c.bytes;
        desc.format = &c.format;
        std::unique_ptr<SoundBuffer> buffer;
        const HRESULT result = device->CreateSoundBuffer(desc, &buffer);
        SCOPED_TRACE(testing::Message() << c.format.channels << " ch " << c.format.bitsPerSample << " bits " << c.format.samplesPerSec << " Hz "
                                        << c.bytes << " bytes");
        EXPECT_EQ(Succeeded(result), c.accepted);
        // A refusal must also leave the caller's pointer null, not just return an error.
        EXPECT_EQ(buffer != nullptr, c.accepted);
    }
}

TEST_F(DirectSoundTest, NewBuffersHoldSilenceAndPositionsAlignToFrames)
{
    for (uint16_t bits : { uint16_t { 8 }, uint16_t { 16 } }) {
        auto buffer = Make(Pcm(2, bits, 44100), 400);
        uint8_t* r1 = nullptr;
        uint32_t n1 = 0;
        // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored and all 400 bytes come back in
        // one region, so no second one is asked for.
        ASSERT_EQ(buffer->Lock(0, 0, &r1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        ASSERT_EQ(n1, 400u);
        // 8-bit samples are unsigned with their middle at 0x80; 16-bit samples are signed, so
        // their silence is zero bytes.
        const uint8_t silence = bits == 8 ? 0x80 : 0;
        EXPECT_TRUE(std::all_of(r1, r1 + n1, [&](uint8_t b) { return b == silence; })) << bits;
        ASSERT_EQ(buffer->Unlock(r1, n1, nullptr, 0), DS_OK);

        const uint32_t align = 2 * bits / 8;
        // One byte into the fourth frame rounds down to that frame's start: 7 becomes 6 for 8-bit
        // stereo, 13 becomes 12 for 16-bit.
        ASSERT_EQ(buffer->SetCurrentPosition(align * 3 + 1), DS_OK);
        uint32_t play = 0;
        uint32_t write = 0;
        ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
        EXPECT_EQ(play, align * 3);
        // While the buffer is stopped the write cursor stands at the play cursor.
        EXPECT_EQ(write, play);
        // Valid offsets end at 399; the size itself is already out of range.
        EXPECT_EQ(buffer->SetCurrentPosition(400), DSERR_INVALIDPARAM);

        // A silent 8-bit buffer mixes to zero, not to an offset.
        system->ClearCapture();
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        // The buffer holds 200 frames at 8 bits and 100 at 16, so 300 frames also cover the loop
        // back to the start.
        system->AdvanceFrames(300);
        ASSERT_EQ(system->Capture().size(), 600u);
        EXPECT_TRUE(std::all_of(system->Capture().begin(), system->Capture().end(), [](int16_t s) { return s == 0; }));
    }
}

TEST_F(DirectSoundTest, LockWrapsIntoTwoRegionsAndOnlyUnlockedDataIsHeard)
{
    // 1000 mono frames; frame i holds i once written.
    auto buffer = Make(Pcm(1, 16, 44100), 2000);
    uint8_t* r1 = nullptr;
    uint8_t* r2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    // 1800 + 400 passes the end at 2000, so 200 bytes lie at the end and 200 at the start.
    ASSERT_EQ(buffer->Lock(1800, 400, &r1, &n1, &r2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(n2, 200u);
    EXPECT_EQ(buffer->Lock(1800, 400, &r1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM) << "a wrapping lock needs the second region";
    // The refused call was handed r1 and n1 as well, so the range is locked again before they are
    // used.
    ASSERT_EQ(buffer->Lock(1800, 400, &r1, &n1, &r2, &n2, 0), DS_OK);
    // Fills frames 900 to 999 with 900 to 999 and frames 0 to 99 with 0 to 99, so a captured value
    // tells which frame it came from.
    for (int16_t i = 0; i < 100; ++i) {
        const int16_t late = static_cast<int16_t>(900 + i);
        std::memcpy(r1 + 2 * i, &late, 2);
        std::memcpy(r2 + 2 * i, &i, 2);
    }
    ASSERT_EQ(buffer->SetCurrentPosition(1800), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Plays frames 900 to 909, which lie inside the locked range.
    system->AdvanceFrames(10);
    for (int16_t s : system->Capture())
        EXPECT_EQ(s, 0) << "locked data is not heard before the unlock";

    ASSERT_EQ(buffer->Unlock(r1, n1, r2, n2), DS_OK);
    system->ClearCapture();
    // Playback resumes at frame 910: 90 frames reach the end with values 910 to 999, then 100 more
    // come from the start with values 0 to 99.
    system->AdvanceFrames(190);
    const auto& capture = system->Capture();
    ASSERT_EQ(capture.size(), 380u);
    for (int i = 0; i < 190; ++i) {
        const int expected = i < 90 ? 910 + i : i - 90;
        ASSERT_EQ(capture[2 * i], expected) << i;
        ASSERT_EQ(capture[2 * i + 1], expected) << i;
    }
    uint32_t play = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    // 200 frames played from frame 900 of 1000 end at frame 100, which is byte 200.
    EXPECT_EQ(play, 200u);
    EXPECT_EQ(buffer->Unlock(r1 + 1990, 20, nullptr, 0), DSERR_INVALIDPARAM) << "a region beyond the buffer";
}

TEST_F(DirectSoundTest, GainAndPanLaws)
{
    struct Case {
        int32_t volume;
        int32_t pan;
    };
    // Volume and pan are in hundredths of a decibel. The cases cover no change, partial
    // attenuation, the -10000 floor on each control, both pan directions, volume and pan together,
    // and a volume above 0.
    const Case cases[] = {
        { 0, 0 }, { -963, 0 }, { -6400, 0 }, { -10000, 0 }, { 0, -963 }, { 0, 963 }, { -963, -6400 }, { 0, 10000 }, { 0, -10000 }, { 500, 0 },
    };
    constexpr int16_t kLevel = 16000;
    auto buffer = Make(Pcm(1, 16, 44100), 2000);
    Write16(*buffer, 0, std::vector<int16_t>(1000, kLevel));
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
        system->ClearCapture();
        // The buffer holds one constant level, so it doesn't matter where in the loop these 64
        // frames fall. Clearing the capture after the settings keeps the previous case's level out
        // of the check.
        system->AdvanceFrames(64);
        const int32_t volume = std::min(c.volume, 0);
        // 2000 units are a factor of ten in amplitude: -963 gives about 0.33, so 16000 becomes
        // about 5280. At -10000 and below the result is exact silence.
        const auto law = [](int32_t mB) { return mB <= -10000 ? 0.0 : std::pow(10.0, mB / 2000.0); };
        // Pan only lowers the far side: a positive pan attenuates the left and leaves the right
        // alone, a negative one does the reverse.
        const double left = kLevel * law(volume) * (c.pan > 0 ? law(-c.pan) : 1.0);
        const double right = kLevel * law(volume) * (c.pan < 0 ? law(c.pan) : 1.0);
        const auto& capture = system->Capture();
        for (size_t i = 0; i < capture.size(); i += 2) {
            ASSERT_NEAR(capture[i], left, 1.0);
            ASSERT_NEAR(capture[i + 1], right, 1.0);
        }
    }
    // Starts at a value that can't be the right answer, so a getter that writes nothing would
    // fail. The last case set 500.
    int32_t volume = 1;
    ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, 0) << "volumes above 0 are clamped";
    // Make's default flags ask for volume and pan control but not for frequency control.
    EXPECT_EQ(buffer->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, VoicesAddAndClip)
{
    // Both buffers last 100 frames: 200 bytes at 2 bytes a frame, once as mono 16-bit and once as
    // stereo 8-bit.
    auto a = Make(Pcm(1, 16, 44100), 200);
    auto b = Make(Pcm(2, 8, 44100), 200);
    Write16(*a, 0, std::vector<int16_t>(100, 30000));
    uint8_t* r1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(b->Lock(0, 200, &r1, &n1, nullptr, nullptr, 0), DS_OK);
    for (uint32_t i = 0; i < n1; i += 2) {
        r1[i] = 0xC0; // +64 of 128: 16384 on the 16-bit scale
        r1[i + 1] = 0x40; // -16384
    }
    ASSERT_EQ(b->Unlock(r1, n1, nullptr, 0), DS_OK);
    ASSERT_EQ(a->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // Runs 50 frames past both ends, so that frame 120 below shows what follows the sound.
    system->AdvanceFrames(150);
    const auto& capture = system->Capture();
    // The left sum is 30000 + 16384 = 46384, which is held at the 16-bit maximum instead of
    // wrapping to a negative value.
    EXPECT_EQ(capture[0], 32767);
    EXPECT_EQ(capture[1], 30000 - 16384);
    // Both ran off their ends once (no looping): stopped and rewound.
    EXPECT_EQ(capture[2 * 120], 0);
    uint32_t status = 1;
    ASSERT_EQ(a->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    uint32_t play = 1;
    ASSERT_EQ(a->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u);
}

// A 1 kHz sine at `rate`, whole cycles only so that it loops seamlessly.
std::vector<int16_t> Sine(uint32_t rate, double hz, double amplitude, uint32_t frames)
{
    // The loop is seamless only if hz * frames / rate is a whole number, which the caller must see
    // to; 1000 Hz over one second gives 1000 cycles.
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    return samples;
}

struct Heard {
    int crossings = 0;
    double rms = 0;
    int peak = 0;
};

// Reads the left channel only. The capture must not be empty, since the sum is divided by its
// frame count.
Heard Measure(const std::vector<int16_t>& capture)
{
    Heard heard;
    double sum = 0;
    for (size_t i = 0; i < capture.size(); i += 2) {
        const int s = capture[i];
        sum += double(s) * s;
        heard.peak = std::max(heard.peak, std::abs(s));
        // Counts sign changes in both directions, two per period. Zero counts as positive, so -5,
        // 0, 5 is one crossing.
        if (i >= 2 && (capture[i - 2] < 0) != (s < 0))
            ++heard.crossings;
    }
    heard.rms = std::sqrt(sum / (capture.size() / 2));
    return heard;
}

TEST_F(DirectSoundTest, ResampledSineKeepsPitchAndLevel)
{
    struct Case {
        uint32_t rate;
        uint32_t frequency; // 0: the buffer's own
        double expectedHz;
    };
    // A 22050 Hz buffer has to keep its pitch in the 44100 Hz output, and a 44100 Hz buffer played
    // at 22050 drops an octave, from 1000 Hz to 500. The last case needs no rate change.
    const Case cases[] = {
        { 22050, 0, 1000 },
        { 44100, 22050, 500 },
        { 44100, 0, 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz buffer at " << c.frequency);
        // c.rate frames of 2 bytes are one second of sound. Frequency control must be asked for at
        // creation, or SetFrequency is refused.
        auto buffer = Make(Pcm(1, 16, c.rate), c.rate * 2, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY);
        Write16(*buffer, 0, Sine(c.rate, 1000, 10000, c.rate));
        if (c.frequency) {
            ASSERT_EQ(buffer->SetFrequency(c.frequency), DS_OK);
        }
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        system->ClearCapture();
        system->AdvanceFrames(44100);
        const Heard heard = Measure(system->Capture());
        // One second is captured, so the crossings are twice the pitch; the slack of 2 allows for
        // the cut at either end.
        EXPECT_NEAR(heard.crossings, 2 * c.expectedHz, 2);
        // Linear interpolation loses a little level towards the top of the band.
        EXPECT_NEAR(heard.rms, 10000 / std::sqrt(2.0), 10000 * 0.02);
        // Interpolating between two samples can't exceed the larger one, so only rounding may add
        // 1.
        EXPECT_LE(heard.peak, 10001);
        EXPECT_GE(heard.peak, 9500);
        ASSERT_EQ(buffer->Stop(), DS_OK);
    }
}

TEST_F(DirectSoundTest, AdvanceMixesExactlyTheTimeGivenAndMovesTheClock)
{
    FakeTimeSource clock;
    system->SetClock(&clock);
    // Each step is 147 frames, but 1.0 / 300 has no exact binary form. Over 300 steps, a remainder
    // dropped or rounded the wrong way would show as a wrong frame count.
    for (int i = 0; i < 300; ++i)
        system->Advance(1.0 / 300);
    EXPECT_EQ(system->Capture().size(), 2u * 44100);
    EXPECT_NEAR(double(clock.NowNanoseconds()), 1e9, 1000);

    // The system's output goes with the device, so the half second that follows adds nothing to
    // the 88200 samples.
    device.reset();
    EXPECT_FALSE(system->HasOutput());
    system->Advance(0.5);
    EXPECT_EQ(system->Capture().size(), 2u * 44100) << "no output, no capture";
}

TEST_F(DirectSoundTest, PrimaryBufferFormatNeedsPriority)
{
    BufferDesc desc;
    // The primary buffer is described by flags alone, with no size or format. DSBCAPS_CTRL3D is
    // what the listener below is asked for with.
    desc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    std::unique_ptr<SoundBuffer> primary;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &primary), DS_OK);
    ASSERT_NE(primary->GetListener(), nullptr);
    EXPECT_EQ(primary->Get3DBuffer(), nullptr);
    EXPECT_EQ(primary->GetPropertySet(), nullptr);
    const WaveFormat cd = Pcm(2, 16, 44100);
    EXPECT_EQ(primary->SetFormat(cd), DS_OK);
    WaveFormat back;
    ASSERT_EQ(primary->GetFormat(&back), DS_OK);
    EXPECT_EQ(back, cd);

    // Lowering the device's level affects a primary buffer that already exists: the level is
    // checked when the format is set.
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(Pcm(1, 8, 22050)), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDPARAM) << "the primary buffer only loops";
}

TEST_F(DirectSoundTest, TheSystemBeepIsAShortToneOfTheNewestOpenDevice)
{
    // Frames of the capture whose left sample is not silent.
    const auto loud = [this](size_t fromFrame) {
        size_t count = 0;
        const std::vector<int16_t>& capture = system->Capture();
        for (size_t i = 2 * fromFrame; i < capture.size(); i += 2)
            count += capture[i] != 0 ? 1 : 0;
        return count;
    };
    // A tenth of a second is 4410 frames, so the beep is looked for from frame 4410 on.
    system->Advance(0.1);
    EXPECT_EQ(loud(0), 0u) << "silent until it beeps";
    PlaySystemBeep();
    system->Advance(0.5);
    const size_t heard = loud(4410);
    // Samples of the tone that happen to be 0 are not counted, so the lower bound leaves a tenth
    // of slack.
    EXPECT_GT(heard, kBeepFrames * 9 / 10);
    EXPECT_LE(heard, size_t { kBeepFrames });
    // A tone of its pitch: one zero crossing upward per period.
    size_t rises = 0;
    const std::vector<int16_t>& capture = system->Capture();
    // Starts one frame later because each step also looks at the frame before.
    for (size_t i = 2 * 4411; i < capture.size(); i += 2)
        rises += capture[i - 2] < 0 && capture[i] >= 0 ? 1 : 0;
    EXPECT_NEAR(double(rises), kBeepFrequency * 0.15, 3.0);

    // A beep during a beep starts it again; none after the device went.
    system->ClearCapture();
    PlaySystemBeep();
    system->Advance(0.05);
    PlaySystemBeep();
    system->Advance(0.5);
    // The first beep sounds for 2205 frames before the second restarts it. For a tone of 0.15 s,
    // 6615 frames, that is more than the extra quarter asked for; an ignored second beep would
    // stay within one tone's length.
    EXPECT_GT(loud(0), size_t { kBeepFrames } + kBeepFrames / 4);
    device.reset();
    system->ClearCapture();
    PlaySystemBeep();
    system->Advance(0.3);
    EXPECT_EQ(loud(0), 0u);
}

// No device: standard error hears it in the game's words, SDL's own text
// stays in the trace.
TEST(DirectSoundSdlTest, NoDeviceIsSaidInTheGamesWords)
{
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied before setenv, which may invalidate the text that getenv pointed to; afterwards old
    // is only compared with null, to tell an unset variable from an empty one.
    const std::string kept = old != nullptr ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool traceWasOn = IsTraceOnStandardError();
    // Keeps the trace off standard error, so the captured text can be compared whole with the one
    // message.
    SetTraceOnStandardError(false);
    testing::internal::CaptureStderr();
    ASSERT_EQ(CoInitialize(), S_OK);
    std::unique_ptr<DirectSound> device;
    // Either step may be the one that fails; the test only demands that the device does not come
    // up.
    if (CreateDirectSoundInstance(CLSID_DirectSound8, &device) == S_OK) {
        EXPECT_NE(device->Initialize(nullptr), DS_OK);
    }
    device.reset();
    CoUninitialize();
    const std::string said = testing::internal::GetCapturedStderr();
    SetTraceOnStandardError(traceWasOn);
    if (old != nullptr)
        setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(said, "No sound device has been detected. The game will continue without audio.\n");
}

TEST(DirectSoundSdlTest, DummyDriverOpensAndThePlayCursorMoves)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(CoInitialize(), S_OK);
    // The second round shows that the output can be opened again after it was closed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<DirectSound> device;
        ASSERT_EQ(CreateDirectSoundInstance(CLSID_DirectSound8, &device), S_OK);
        ASSERT_EQ(device->Initialize(nullptr), DS_OK);
        ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        const WaveFormat format { WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0 };
        BufferDesc desc;
        desc.flags = DSBCAPS_CTRLVOLUME;
        desc.bufferBytes = 176400;
        desc.format = &format;
        std::unique_ptr<SoundBuffer> buffer;
        ASSERT_EQ(device->CreateSoundBuffer(desc, &buffer), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        uint32_t play = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Writes and settings meet the output's thread (for the sanitizers).
        desc.flags |= DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
        std::unique_ptr<SoundBuffer> other;
        ASSERT_EQ(device->CreateSoundBuffer(desc, &other), DS_OK);
        ASSERT_EQ(other->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        int32_t step = 0;
        // The cursor is moved by real time, not by the test, so this polls until it leaves 0; the
        // deadline keeps a stuck output from hanging the test.
        while (play == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
            uint8_t* r1 = nullptr;
            uint8_t* r2 = nullptr;
            uint32_t n1 = 0;
            uint32_t n2 = 0;
            // With DSBLOCK_FROMWRITECURSOR the given offset is ignored and the range starts at the
            // moving write cursor, so it may wrap and needs both regions.
            ASSERT_EQ(other->Lock(0, 4096, &r1, &n1, &r2, &n2, DSBLOCK_FROMWRITECURSOR), DS_OK);
            std::memset(r1, 0, n1);
            ASSERT_EQ(other->Unlock(r1, n1, r2, n2), DS_OK);
            // Cycles through 0 to -4900 in steps of 100, so the setting changes on every pass.
            ASSERT_EQ(other->SetVolume(-100 * (++step % 50)), DS_OK);
            ASSERT_EQ(other->SetPan(step % 2 ? 500 : -500), DS_OK);
            ASSERT_EQ(other->SetFrequency(step % 2 ? 22050 : 44100), DS_OK);
        }
        EXPECT_GT(play, 0u);
        // The device closes (waiting for the callback) while the buffer lives on.
        device.reset();
        // Both buffers would otherwise be destroyed before the device; resetting it by hand tests
        // that a buffer still answers afterwards.
        EXPECT_EQ(buffer->Stop(), DS_OK);
    }
    CoUninitialize();
}

} // namespace
