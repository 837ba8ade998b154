#pragma once

// The program's own sound engine: free functions over global tables. Game
// code creates a sound under a name and flags and gets an id back (0 = no
// sound), sets a few of its fields through the setters below, attaches data
// (stream sounds), and plays and stops it by id. The engine tick (Update)
// gives the most important audible sounds the hardware voices of their voice
// groups and keeps the voices fed.
//
// Threads: the main thread creates, plays, stops, releases and sets; the
// sound timing thread runs Update. One engine lock (a recursive mutex, since
// Play runs the tick) guards the tables, the sounds and the voices; every
// operation below takes it. Lock order: window (timing) lock, ambience lock,
// engine lock, list lock, mixer lock. A SoundInstance pointer from FindSound
// may be read or written only while holding GetEngineLock().

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "audio/SoundInstance.h"
#include "platform/system/GameClock.h"

namespace Glim {

class OggMemoryFile;

using SoundId = int32_t;

// One entry of a stream sound's command list; owned by the sound.
struct SoundCommand {
    enum Type : int32_t { kLoopBegin = 1, kLoopEnd = 2, kPcmBlock = 4 };

    SoundCommand();
    ~SoundCommand();

    int32_t type = 0;
    int32_t repeatCount = 0;                  // loop begin: 32000
    double lengthFrames = 0.0;                // PCM block
    const uint8_t* data = nullptr;            // first PCM byte of a ".wav" block (caller's memory)
    std::unique_ptr<OggMemoryFile> decoder;   // Ogg block
    int64_t lengthBytes = 0;                  // PCM block
};

namespace SoundEngine {

constexpr int32_t kVoiceCount = 32;
constexpr int32_t kVolumeCategories = 16;
constexpr int32_t kVoiceCategories = 128;
constexpr int32_t kIdBuckets = 256;

std::recursive_mutex& GetEngineLock();

// Builds the tables and voice groups and opens the device for the window.
void Init(void* window);
// Releases everything and runs Init. Returns true.
bool Restart(void* window);
// Releases every sound and the device.
void Shutdown();

// Returns the new sound's id, 0 on failure. `name` null is allowed only with
// flag 0x80 (stream). Only the low 24 bits of `flags` count.
SoundId CreateSound(const char* name, uint32_t flags);
// Null when there is none. Hold GetEngineLock() while using the pointer.
SoundInstance* FindSound(SoundId id);
void Play(SoundId id, uint32_t extraFlags);
void PlayFrom(SoundId id, uint32_t extraFlags, double seconds);
SoundInstance* Stop(SoundId id);
void ReleaseSound(SoundId id);
void ReleaseAll();
bool IsSilent(const SoundInstance* sound);
double GetClock(int pauseGroup);
SoundId NextSystemSoundId();

// The fields callers write and read, under the engine lock. Unknown ids do
// nothing (getters give 0 or false).
void SetVolume(SoundId id, float volume);
void SetPriority(SoundId id, int32_t priority);
void SetPauseGroup(SoundId id, uint8_t group);
void SetVolumeCategory(SoundId id, uint8_t category);
float GetVolume(SoundId id);
bool IsPlaying(SoundId id);

// User volumes (0..1) per volume category, and the muted pause-group mask.
void SetUserVolume(int category, float volume);
float GetUserVolume(int category);
void SetMutedGroups(uint16_t mask);
uint16_t GetMutedGroups();
uint32_t GetState();
void SetPaused(bool paused);

// Stream format CreateSound reads for a stream sound; set just before.
void SetStreamFormat(int32_t sampleRate, int32_t bitsPerSample);

// Data and loops of stream sounds (no effect on unknown ids). File bytes stay
// owned by the caller and must outlive the sound.
void BeginLoop(SoundId id);
void EndLoop(SoundId id);
// `bytes` is a whole ".wav" file of `size` bytes; bytes 40..43 receive the
// size of the data chunk found.
void AttachWaveData(SoundId id, uint8_t* bytes, size_t size);
// `bytes` is a 44-byte WAV header followed by an Ogg Vorbis stream.
void AttachOggData(SoundId id, const uint8_t* bytes, size_t size);

// The tick: voice assignment, volumes, streaming, device loss. Any thread.
void Update();
// Frees every voice and releases the device; the next tick re-opens it.
void FreeAllVoices();
// Application focus, from the window procedure.
void AppActivated(double clockTime);
void AppDeactivated();
// Main window the device is opened for on a re-open.
void SetMainWindow(void* window);

} // namespace SoundEngine
} // namespace Glim
