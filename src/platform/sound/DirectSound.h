#pragma once

// Our stand-in for DirectSound 8: sound buffers are voices of our own mixer,
// which feeds one output running at 44,100 Hz, 16-bit signed stereo. Calls
// and result codes mirror what the sound layer asks of DirectSound:
//
//   CoInitialize / CoUninitialize      CoInitialize, CoUninitialize (a flag)
//   CoCreateInstance(IDirectSound8)    CreateDirectSoundInstance
//   IDirectSound8::*                   DirectSound::*
//   IDirectSoundBuffer(8)::*           SoundBuffer::*
//   IDirectSound3DBuffer::*            Sound3DBuffer::* (stored only)
//   IDirectSound3DListener::*          Sound3DListener::* (stored only)
//   IKsPropertySet                     never found: no EAX here
//
// Mixing: volume v (hundredths of a decibel, clamped to -10000..0) scales by
// 10^(v/2000), -10000 is silence; pan p (-10000..10000) lowers the opposite
// channel by |p| hundredths of a decibel (p < 0 lowers the right); a buffer
// played at another frequency is resampled linearly to the output rate.
// 3-D settings are kept and reported back but change nothing audible.
//
// Backends: the process's SoundSystem opens SDL2 audio (no sound card: the
// device's Initialize fails). TestSoundSystem (tests) mixes only when told,
// captures the mix, and injects failures.
//
// Threads: the output's thread mixes; every other call may come from any
// thread but one buffer is used by one thread at a time (the sound engine's
// lock). Lock hands out a staging copy the output never reads; Unlock copies
// the locked ranges into the mixed ring under the mixer lock. The mixer lock
// is innermost: nothing else is taken while it is held, and it is never held
// while the output closes.

#include "platform/ResultCodes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

class SoundMixer;
struct MixerVoice;
class SoundOutput;
class DirectSound;
class FakeTimeSource;

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4 {};
    friend bool operator==(const Guid&, const Guid&) = default;
};

// The device classes a CoCreateInstance may ask for.
inline constexpr Guid CLSID_DirectSound8 { 0x3901cc3f, 0x84b5, 0x4fa4, { 0xba, 0x35, 0xaa, 0x81, 0x72, 0xb8, 0xa0, 0x9b } };
inline constexpr Guid CLSID_EAXDirectSound { 0x4ff53b81, 0x1ce0, 0x11d3, { 0xaa, 0xb8, 0x00, 0xa0, 0xc9, 0x59, 0x49, 0xd5 } };
inline constexpr Guid DSPROPSETID_EAX20_ListenerProperties { 0x0306a6a8, 0xb224, 0x11d2, { 0x99, 0xe5, 0x00, 0x00, 0xe8, 0xd8, 0xc7, 0x22 } };

inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// Cooperative levels.
enum : uint32_t {
    DSSCL_NORMAL = 1,
    DSSCL_PRIORITY = 2,
};

// Buffer capabilities (DSBCAPS_*).
enum : uint32_t {
    DSBCAPS_PRIMARYBUFFER = 0x00000001,
    DSBCAPS_STATIC = 0x00000002,
    DSBCAPS_CTRL3D = 0x00000010,
    DSBCAPS_CTRLFREQUENCY = 0x00000020,
    DSBCAPS_CTRLPAN = 0x00000040,
    DSBCAPS_CTRLVOLUME = 0x00000080,
};

enum : uint32_t {
    DSBPLAY_LOOPING = 0x00000001,
    DSBLOCK_FROMWRITECURSOR = 0x00000001,
    DSBLOCK_ENTIREBUFFER = 0x00000002,
    DSBSTATUS_PLAYING = 0x00000001,
    DSBSTATUS_LOOPING = 0x00000004,
    DS3D_IMMEDIATE = 0,
    DS3D_DEFERRED = 1,
    KSPROPERTY_SUPPORT_GET = 1,
    KSPROPERTY_SUPPORT_SET = 2,
    WAVE_FORMAT_PCM = 1,
};

inline constexpr int32_t DSBVOLUME_MIN = -10000;
inline constexpr int32_t DSBVOLUME_MAX = 0;
inline constexpr int32_t DSBPAN_LEFT = -10000;
inline constexpr int32_t DSBPAN_RIGHT = 10000;
inline constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
inline constexpr uint32_t DSBFREQUENCY_MIN = 100;
inline constexpr uint32_t DSBFREQUENCY_MAX = 200000;
inline constexpr uint32_t DSBSIZE_MIN = 4;
inline constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// The output's fixed format.
inline constexpr uint32_t kSoundOutputRate = 44100;
inline constexpr uint32_t kSoundOutputChannels = 2;
// The most frames the output asks for at once.
inline constexpr uint32_t kSoundOutputPeriod = 1024;

// WAVEFORMATEX without extra bytes.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

// DSBUFFERDESC; `size` is the record's declared size (36).
struct BufferDesc {
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
};

class Sound3DBuffer {
public:
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT SetVelocity(float x, float y, float z, uint32_t apply);
    HRESULT SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply);
    HRESULT SetConeOrientation(float x, float y, float z, uint32_t apply);
    HRESULT SetConeOutsideVolume(int32_t volume, uint32_t apply);
    HRESULT SetMinDistance(float distance, uint32_t apply);
    HRESULT SetMaxDistance(float distance, uint32_t apply);

    Vector3 Position() const { return m_position; }
    Vector3 Velocity() const { return m_velocity; }
    Vector3 ConeOrientation() const { return m_coneOrientation; }
    uint32_t ConeInsideAngle() const { return m_coneInside; }
    uint32_t ConeOutsideAngle() const { return m_coneOutside; }
    int32_t ConeOutsideVolume() const { return m_coneOutsideVolume; }
    float MinDistance() const { return m_minDistance; }
    float MaxDistance() const { return m_maxDistance; }

private:
    friend class SoundBuffer;
    Sound3DBuffer() = default;
    Vector3 m_position;
    Vector3 m_velocity;
    Vector3 m_coneOrientation { 0, 0, 1 };
    uint32_t m_coneInside = 360;
    uint32_t m_coneOutside = 360;
    int32_t m_coneOutsideVolume = 0;
    float m_minDistance = 1;
    float m_maxDistance = 1e9f;
};

class Sound3DListener {
public:
    HRESULT SetDistanceFactor(float factor, uint32_t apply);
    HRESULT SetRolloffFactor(float factor, uint32_t apply);
    HRESULT SetDopplerFactor(float factor, uint32_t apply);
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT CommitDeferredSettings();

    float DistanceFactor() const { return m_distanceFactor; }
    float RolloffFactor() const { return m_rolloffFactor; }
    float DopplerFactor() const { return m_dopplerFactor; }
    Vector3 Position() const { return m_position; }

private:
    friend class SoundBuffer;
    Sound3DListener() = default;
    float m_distanceFactor = 1;
    float m_rolloffFactor = 1;
    float m_dopplerFactor = 1;
    Vector3 m_position;
};

// IKsPropertySet. This stand-in has no EAX: no buffer hands one out.
class KsPropertySet {
public:
    HRESULT QuerySupport(const Guid& set, uint32_t id, uint32_t* support);
};

// A primary or secondary buffer (IDirectSoundBuffer8). Destroying it stops
// it and takes it out of the mix. A secondary buffer may outlive its device
// (it is then never heard); a primary buffer must not.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Primary buffer: SetFormat needs the priority level; the mix keeps its
    // own format whatever is set.
    HRESULT SetFormat(const WaveFormat& format);
    HRESULT GetFormat(WaveFormat* format) const;

    // Lock (offset, bytes) -> one or two regions of the staging copy; the
    // second is non-null when the range wraps past the end. Fails with
    // DSERR_INVALIDPARAM when bytes is 0 or above the size, or the offset
    // lies outside the buffer.
    HRESULT Lock(uint32_t offset, uint32_t bytes, uint8_t** region1, uint32_t* size1, uint8_t** region2, uint32_t* size2, uint32_t flags);
    // Makes the given regions (as handed out by Lock) audible.
    HRESULT Unlock(uint8_t* region1, uint32_t size1, uint8_t* region2, uint32_t size2);

    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    HRESULT Stop();
    HRESULT GetStatus(uint32_t* status) const;
    // Byte offsets; the write cursor equals the play cursor (data unlocked
    // before the next mix is heard).
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    // Aligned down to a whole frame.
    HRESULT SetCurrentPosition(uint32_t offset);

    HRESULT SetVolume(int32_t volume);
    HRESULT GetVolume(int32_t* volume) const;
    HRESULT SetPan(int32_t pan);
    HRESULT GetPan(int32_t* pan) const;
    HRESULT SetFrequency(uint32_t frequency);
    HRESULT GetFrequency(uint32_t* frequency) const;

    // QueryInterface: null when the buffer lacks the interface.
    Sound3DBuffer* Get3DBuffer() { return m_3d.get(); }
    Sound3DListener* GetListener() { return m_listener.get(); }
    KsPropertySet* GetPropertySet() { return nullptr; }

    uint32_t Flags() const { return m_flags; }
    uint32_t Size() const { return m_size; }

private:
    friend class DirectSound;
    SoundBuffer(DirectSound& device, const BufferDesc& desc);

    DirectSound* m_device;
    std::shared_ptr<SoundMixer> m_mixer;
    uint32_t m_flags = 0;
    uint32_t m_size = 0;
    WaveFormat m_format;
    // What Lock hands out; the mixed ring is a copy made at Unlock.
    std::vector<uint8_t> m_staging;
    std::unique_ptr<MixerVoice> m_voice;
    std::unique_ptr<Sound3DBuffer> m_3d;
    std::unique_ptr<Sound3DListener> m_listener;
    bool m_primaryPlaying = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency = 0;
};

// The device (IDirectSound8). Its output stays open from Initialize until
// it is destroyed.
class DirectSound {
public:
    ~DirectSound();
    DirectSound(const DirectSound&) = delete;
    DirectSound& operator=(const DirectSound&) = delete;

    // Null selects the default device; this stand-in knows no other and
    // answers DSERR_NODRIVER for it, as for a machine without sound card.
    HRESULT Initialize(const Guid* device);
    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    // Refuses (DSERR_INVALIDPARAM or DSERR_BADFORMAT) what DirectSound
    // refuses: a format that is not PCM, rate outside 100..200,000 Hz,
    // channels not 1 or 2, bits not 8 or 16, block align not channels x
    // bits / 8, size below 4 or above DSBSIZE_MAX. A new buffer holds
    // silence (0x80 for 8 bits, 0 for 16).
    HRESULT CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer);

    uint32_t CooperativeLevel() const { return m_level; }

private:
    friend class SoundBuffer;
    friend HRESULT CreateDirectSoundInstance(const Guid&, std::unique_ptr<DirectSound>*);
    DirectSound();

    std::shared_ptr<SoundMixer> m_mixer;
    std::unique_ptr<SoundOutput> m_output;
    // The system beep's tone, in the mix from Initialize on.
    std::unique_ptr<MixerVoice> m_beep;
    bool m_initialised = false;
    uint32_t m_level = 0;

    friend void PlaySystemBeep();
};

// The mix's destination: opened by a device's Initialize, closed when the
// device goes. Closing waits until the output's thread has left the mixer.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
};

// The machine's sound: COM, device classes and the output. The process has
// one (SDL2 audio); tests install a TestSoundSystem.
class SoundSystem {
public:
    virtual ~SoundSystem() = default;

    // Opens an output that pulls its frames from the mixer; null when there
    // is no sound card.
    [[nodiscard]] virtual std::unique_ptr<SoundOutput> OpenOutput(std::shared_ptr<SoundMixer> mixer) = 0;

    // Hooks for tests; the real system succeeds everywhere.
    virtual HRESULT CoInitializeResult() { return S_OK; }
    virtual bool AllowsPriorityLevel() { return true; }
    virtual HRESULT LockResult() { return DS_OK; }
    virtual HRESULT PlayResult() { return DS_OK; }
    // Every call that sends a setting, as "Name args", when RecordsCalls.
    virtual bool RecordsCalls() const { return false; }
    virtual void RecordCall(const std::string&) {}

    // The installed system, else the SDL2 one.
    static SoundSystem& Get();
    // Installs a system (tests); nullptr restores SDL2. Call while no device
    // exists.
    static void Install(SoundSystem* system);
};

HRESULT CoInitialize();
void CoUninitialize();
// CoCreateInstance for an IDirectSound8 of the given class: only
// CLSID_DirectSound8 is registered.
HRESULT CreateDirectSoundInstance(const Guid& classId, std::unique_ptr<DirectSound>* device);

// Frees what the sound system keeps for the calling thread: SDL's error
// text of a thread that started or stopped its audio, which lives on past
// the thread otherwise. A thread that opens or closes devices calls it
// before it ends.
void ReleaseSoundThreadState();

// The system's default beep: a short tone (150 ms at 880 Hz) through the
// newest device that is open, restarted when it still sounds; nothing while
// no device is open. Any thread.
void PlaySystemBeep();
inline constexpr uint32_t kBeepFrames = kSoundOutputRate * 3 / 20;
inline constexpr uint32_t kBeepFrequency = 880;

// A system for tests: no output thread; Advance mixes exactly the frames of
// the time given into the capture and moves the fake clock given to SetClock.
class TestSoundSystem final : public SoundSystem {
public:
    TestSoundSystem();
    ~TestSoundSystem() override;

    std::unique_ptr<SoundOutput> OpenOutput(std::shared_ptr<SoundMixer> mixer) override;
    HRESULT CoInitializeResult() override;
    bool AllowsPriorityLevel() override { return !m_refusePriority; }
    HRESULT LockResult() override;
    HRESULT PlayResult() override;
    bool RecordsCalls() const override { return true; }
    void RecordCall(const std::string& call) override;

    // Failure injection.
    void SetHasSoundCard(bool present) { m_hasSoundCard = present; }
    void SetRefusePriority(bool refuse) { m_refusePriority = refuse; }
    void FailCoInitialize(bool fail) { m_failCoInitialize = fail; }
    // The next `count` locks fail with DSERR_INVALIDCALL.
    void FailLocks(int count) { m_failLocks = count; }
    // The next `count` plays report DSERR_BUFFERLOST.
    void LoseBufferOnPlay(int count) { m_losePlays = count; }

    // Mixes round(total seconds x 44,100) frames minus those mixed so far
    // and advances the clock (if any) by the seconds. Without an open output
    // the capture receives nothing.
    void SetClock(FakeTimeSource* clock) { m_clock = clock; }
    void Advance(double seconds);
    void AdvanceFrames(uint32_t frames);
    bool HasOutput() const { return m_output != nullptr; }
    uint32_t OutputsOpened() const { return m_outputsOpened; }

    // Interleaved stereo samples mixed so far; off drops them (benchmarks).
    void SetCapture(bool on) { m_captureOn = on; }
    const std::vector<int16_t>& Capture() const { return m_capture; }
    void ClearCapture() { m_capture.clear(); }

    std::vector<std::string> Calls() const;
    void ClearCalls();
    // Runs after every recorded call, on the caller's thread and outside the
    // recorder's lock: an event injected at a known point of a sequence.
    void SetOnCall(std::function<void(const std::string&)> onCall);

private:
    class Output;
    friend class Output;
    Output* m_output = nullptr;
    FakeTimeSource* m_clock = nullptr;
    uint32_t m_outputsOpened = 0;
    bool m_hasSoundCard = true;
    bool m_refusePriority = false;
    bool m_failCoInitialize = false;
    int m_failLocks = 0;
    int m_losePlays = 0;
    bool m_captureOn = true;
    double m_seconds = 0;
    uint64_t m_framesMixed = 0;
    std::vector<int16_t> m_capture;
    std::vector<int16_t> m_scratch;
    mutable std::mutex m_callsMutex;
    std::vector<std::string> m_calls;
    std::function<void(const std::string&)> m_onCall;
};

// Installs a TestSoundSystem for its lifetime.
class ScopedTestSoundSystem {
public:
    ScopedTestSoundSystem() { SoundSystem::Install(&m_system); }
    ~ScopedTestSoundSystem() { SoundSystem::Install(nullptr); }
    TestSoundSystem& operator*() { return m_system; }
    TestSoundSystem* operator->() { return &m_system; }

private:
    TestSoundSystem m_system;
};

} // namespace Platform
