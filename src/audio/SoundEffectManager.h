#pragma once

// The game's sound effects, played by name ("SE_CLICK_MENU"). Each named
// effect keeps one engine sound, made on its first play from the effect's
// file, which is loaded whole and kept until the memory trim frees it; every
// play stops and rewinds that sound first, so an effect never overlaps
// itself.
//
// Threads: main thread only. The engine guards its sounds against the timing
// thread; the manager takes no lock of its own.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "audio/WaveHeader.h"

// One named effect. The record owns its file data and its engine sound; the
// sound reads the data while it plays, so the sound is always released
// before the data goes.
class TSoundEffect {
public:
    // Lower-cases the path (relative to "sounds\").
    TSoundEffect(std::string_view path, float volume, int category, int pauseGroup);
    ~TSoundEffect();
    TSoundEffect(const TSoundEffect&) = delete;
    TSoundEffect& operator=(const TSoundEffect&) = delete;

    // Restarts the effect `from` seconds into it (0: its beginning), loading
    // it first if needed.
    void Play(bool loop, double from = 0.0);
    // Loads the file on first use and makes the engine sound; only Play
    // calls it.
    void Start(bool loop, bool recreate);
    // Releases the sound, then frees the data; the next play loads again.
    void Unload();
    // Whether the effect may still sound: it has a sound the engine knows,
    // marked playing, and (when not looping) whose data cannot have run out
    // yet by the clock (hxClockTime, seconds).
    bool IsPlaying(double now) const;
    // A path holding ".wav" anywhere is RIFF/WAVE data, any other a sound
    // ".ogg" (44-byte header, then Ogg Vorbis).
    bool IsWave() const;

    int32_t m_iSound = 0;          // engine sound id; 0 = none
    float m_fVolume = 1.0f;        // own volume; negative plays as 0
    bool m_bLastLoop = false;      // the last play asked for looping
    int32_t m_iPauseGroup = 0;     // applied when its low byte is below 16
    int32_t m_iCategory = 0;       // volume category: 0 effects, 1 music, 2 voice, 3 ambience
    std::string m_sPath;           // lower case, relative to "sounds\"
    int32_t m_iDataSize = 0;       // bytes loaded; 0 when not loaded
    std::vector<uint8_t> m_pData;  // the whole file
    Glim::WaveHeader m_header;     // as ParseWaveHeader gives it
    float m_fLastPlayed = 0.0f;    // hxClockTime of the last play
};

class TSoundEffectManager {
public:
    // Soft budget of loaded effect data, in bytes.
    static constexpr int32_t kMemoryBudget = 0x200000;

    TSoundEffectManager() = default;
    // Releases every effect's sound before its data: the timing thread may
    // still be feeding a voice from that data.
    virtual ~TSoundEffectManager();
    TSoundEffectManager(const TSoundEffectManager&) = delete;
    TSoundEffectManager& operator=(const TSoundEffectManager&) = delete;

    // Fills the map from the built-in table; once, after construction.
    void RegisterAll();

    // Unknown ids do nothing and report nothing. PlaySoundFrom starts
    // `seconds` into the effect, for one resumed with what it sounds over.
    // Virtual, with StopAllLooping, so that game tests can record what the
    // game plays.
    void PlaySound(std::string_view id, bool loop) { PlaySoundFrom(id, loop, 0.0); }
    virtual void PlaySoundFrom(std::string_view id, bool loop, double seconds);
    virtual void StopSound(std::string_view id);
    // Stops every effect whose last play was looping (also ones already
    // stopped); the game calls it whenever it leaves a screen.
    virtual void StopAllLooping();
    // Takes effect when the effect's sound is next made.
    void SetCategory(std::string_view id, int category);
    // One of "SE_SUCCESS1".."SE_SUCCESS3" by the program-wide generator.
    void PlayRandomSuccess();
    // Frees at most one loaded, not playing effect (the one played longest
    // ago) while the loaded total exceeds the budget.
    void TrimMemory();

    // Null for an unknown id.
    TSoundEffect* Find(std::string_view id);
    size_t Count() const { return m_effects.size(); }
    // The loaded total, in bytes.
    int64_t LoadedSize() const;

private:
    // Ordered by plain byte-wise comparison of the ids; exact lookups.
    std::map<std::string, TSoundEffect, std::less<>> m_effects;
};
