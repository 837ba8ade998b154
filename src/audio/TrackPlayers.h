#pragma once

// The music and ambience players: numbered lists of whole ".ogg" tracks
// loaded at start, one track sounding at a time as an engine stream sound,
// linear cross-fades by the real clock (hxClockTime) on every change. A
// looping track starts at the point it would have reached had it played
// since clock zero, so re-entering a scene does not restart its music.
// The music player also owns the sound timing thread, which runs the engine
// tick at least every 0.1 s.
//
// Threads: AddTrack, SetTrack, Update, Shutdown and ClearTracks run on the
// main thread. The timing thread touches no player: it only ticks the engine
// under the window (timing) lock. The ambience Update holds the ambience
// lock, taken before the engine lock.

#include <atomic>
#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/SoundServices.h"

namespace Glim {

// One track, owned by its player. A track whose file is missing or whose
// header the engine cannot play keeps its number with no data: selecting it
// silences the player.
struct TrackEntry {
    std::vector<uint8_t> m_pData;   // the whole file; empty for a placeholder
    int32_t m_iSize = 0;            // bytes
    float m_fDuration = 0.0f;       // seconds: data size / byte rate
    float m_fVolume = 0.0f;         // full volume
    int32_t m_iSampleRate = 0;      // Hz
    uint8_t m_iBitsPerSample = 0;
    uint8_t m_bStereo = 0;
    uint8_t m_bPlayOnce = 0;        // music only: does not loop

    bool IsPlaceholder() const { return m_pData.empty(); }
};

// The state both players share. A fade runs while there is an incoming
// track. Sound ids are 0 for none (and for a placeholder track).
struct TrackPlayerState {
    std::vector<TrackEntry> m_tracks;   // track n is element n - 1
    int32_t m_iCurrentSound = 0;
    uint16_t m_iCurrentTrack = 0;
    int32_t m_iIncomingSound = 0;
    uint16_t m_iIncomingTrack = 0;
    double m_fFadeEnd = 0.0;            // hxClockTime at which the fade ends; 0 = none
    double m_fFadeLength = 0.0;         // seconds

    bool IsFading() const { return m_iIncomingTrack != 0; }
    const TrackEntry& Track(uint16_t number) const { return m_tracks[number - 1]; }
};

// Sets the own volumes of the current and incoming sounds for the fade.
void UpdateFade(const TrackPlayerState& state);

// The body of the sound timing thread: every 10 ms of real time, ticks the
// engine under the window lock when the clock has moved more than 0.1 s past
// the last tick. Returns once `stop` is set.
void SoundTimingThread(const std::atomic<bool>& stop);

class TrackMusicPlayer final : public MusicPlayer {
public:
    // With `startTimingThread` the player runs the timing thread until
    // Shutdown (tests tick the engine by hand instead).
    explicit TrackMusicPlayer(bool startTimingThread);
    ~TrackMusicPlayer() override;

    uint16_t AddTrack(std::string_view path, float volume, bool playOnce) override;
    bool SetTrack(uint16_t track) override;
    void Update() override;
    // Stops and joins the timing thread, then releases the sounds and frees
    // the tracks.
    void Shutdown() override;

    // Slot 0 current, 1 incoming; SetTrack's helper.
    void StartTrack(uint16_t track, int slot);
    const TrackPlayerState& State() const { return m_state; }
    bool HasTimingThread() const { return m_hThread.joinable(); }

private:
    TrackPlayerState m_state;
    std::atomic<bool> m_bStop{false};
    std::thread m_hThread;
};

class TrackAmbientPlayer final : public AmbientPlayer {
public:
    TrackAmbientPlayer() = default;
    ~TrackAmbientPlayer() override;

    uint16_t AddTrack(std::string_view path, float volume) override;
    void SetTrack(uint16_t track) override;
    void Update() override;
    // Releases the sounds and frees the tracks.
    void ClearTracks();

    void StartTrack(uint16_t track, int slot);
    const TrackPlayerState& State() const { return m_state; }

private:
    TrackPlayerState m_state;
};

}  // namespace Glim
