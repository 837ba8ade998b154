#pragma once

// The sound engine's one contact with the sound device: opening and
// releasing the DirectSound device (platform/sound/DirectSound.h) for the main
// window, and the buffer operations of the engine's 32 hardware voices.
// Settings that cost a call (3-D position, velocity, cone) are sent only when
// they changed.
//
// Threads: no lock of its own. Open and Release run under the engine lock;
// voice operations run inside the engine's update under the same lock.
// Every operation accepts a null voice, buffer or 3-D buffer and then does
// nothing (or returns 0).

#include "platform/sound/DirectSound.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Glim {

struct SoundInstance;

// Voice flags.
enum : uint32_t {
    kVoicePlaying = 0x8,
};

// One hardware voice.
struct SoundVoice {
    int32_t m_iSoundId = 0;
    uint32_t m_uFlags = 0;
    uint8_t m_byGroupMark = 0;
    Platform::Vector3 m_vLastPosition;
    Platform::Vector3 m_vLastVelocity;
    int32_t m_iLastVolume = -1; // hundredths of a decibel; -1 none sent yet
    int32_t m_iLastFrequency = 0;
    int32_t m_iLastConeOutsideVolume = 0;
    int32_t m_iLastConeInside = 0;
    int32_t m_iLastConeOutside = 0;
    Platform::Vector3 m_vLastConeOrientation;
    float m_fLastMinDistance = 0;
    float m_fLastMaxDistance = 0;
    // Lock cursor: where the next written byte goes inside the locked regions.
    uint8_t* m_pLockRegion1 = nullptr;
    uint32_t m_uLockLeft1 = 0;
    uint8_t* m_pLockRegion2 = nullptr;
    uint32_t m_uLockLeft2 = 0;
    // The regions as the lock returned them, for the unlock.
    uint8_t* m_pLocked1 = nullptr;
    uint8_t* m_pLocked2 = nullptr;
    uint32_t m_uLockedSize1 = 0;
    uint32_t m_uLockedSize2 = 0;
    int32_t m_iWriteCursor = 0; // byte offset in the ring
    int32_t m_iSampleRate = 0;
    int32_t m_iBytesPerFrame = 0;
    int32_t m_iBufferSize = 0;
    std::unique_ptr<Platform::SoundBuffer> m_pBuffer;
    Platform::Sound3DBuffer* m_p3DBuffer = nullptr; // part of m_pBuffer
};

// What the sound data cache holds for a file sound: its bytes and the 44-byte
// header found for them.
struct StaticSoundData {
    std::span<const uint8_t> bytes;
    std::array<uint8_t, 44> header {};
};

namespace DSoundDevice {

// One second of 44,100 Hz 16-bit stereo.
inline constexpr int32_t kRingBufferSize = 176400;
// The volume the engine gives a voice it frees (an attenuation, not a mute).
inline constexpr int32_t kSilenceVolume = -5000;

// Buffer flags of CreateSecondaryBuffer.
enum : uint32_t {
    kBufferTwoDimensional = 1,
    kBufferStereo = 2,
    kBufferStreaming = 4,
    kBufferFrequency = 8,
};

// The device GUID that is refused at once.
inline const Platform::Guid* InvalidDeviceGuid() { return reinterpret_cast<const Platform::Guid*>(intptr_t { -1 }); }

// Opens the device for a window; `mode` is not looked at; a null GUID is the
// default device. A failed open leaves what it made for Release.
bool Open(void* window, int mode, const Platform::Guid* device);
void Release(bool uninitialiseCom);
std::unique_ptr<Platform::SoundBuffer> CreatePrimaryBuffer(bool setFormat);
std::unique_ptr<Platform::SoundBuffer> CreateProbeBuffer();
bool QueryEaxProperty(uint32_t id);
void ApplyListenerFactors();

bool IsOpen();
Platform::DirectSound* Device();
Platform::SoundBuffer* PrimaryBuffer();
Platform::Sound3DListener* Listener();

std::unique_ptr<Platform::SoundBuffer> CreateSecondaryBuffer(uint32_t size, uint32_t bits, uint32_t bufferFlags, uint32_t blockAlign, uint32_t rate);
void CreateStreamBuffer(SoundVoice* voice, int32_t rate, int32_t bytesPerFrame, uint32_t soundFlags);
void CreateStaticBuffer(SoundVoice* voice, const std::string& name, uint32_t soundFlags);
void ReleaseVoiceBuffers(SoundVoice* voice);

uint32_t GetPlayCursor(const SoundVoice* voice);
void SetPlayCursor(SoundVoice* voice, int32_t offset);
void PlayVoice(SoundVoice* voice, uint32_t soundFlags);
void StopVoice(SoundVoice* voice);

void ResetVoiceDistances(SoundVoice* voice);
void SetVoicePosition(const SoundInstance* sound, const Platform::Vector3& position, SoundVoice* voice);
void SetVoiceVelocity(const SoundInstance* sound, SoundVoice* voice);
void SetVoiceConeAngles(SoundVoice* voice, int32_t inside, int32_t outside);
void SetVoiceConeOrientation(SoundVoice* voice, const Platform::Vector3& direction);

// Locks rate x seconds frames at the write cursor (three tries, each after a
// failure asking 0.7 times as much); returns the seconds locked, 0 when
// every try failed.
double LockVoice(SoundVoice* voice, double seconds);
void UnlockVoice(SoundVoice* voice);
// Write at the lock cursor what fits in the locked regions (never more than
// count); return the bytes written. The write cursor follows, modulo the
// buffer size.
uint32_t WriteVoiceData(SoundVoice* voice, const uint8_t* bytes, uint32_t count);
uint32_t WriteVoiceSilence(SoundVoice* voice, uint8_t fill, uint32_t count);

// Where CreateStaticBuffer gets a file sound's bytes: the sound data cache
// connects this (load, then find). Nullopt: nothing cached. The bytes must
// stay valid during the call.
using StaticSoundLookup = std::function<std::optional<StaticSoundData>(const std::string& name)>;
void SetStaticSoundLookup(StaticSoundLookup lookup);

} // namespace DSoundDevice

} // namespace Glim
