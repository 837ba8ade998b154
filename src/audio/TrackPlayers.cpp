#include "audio/TrackPlayers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "audio/SoundEngine.h"
#include "audio/SoundEngineLocal.h"
#include "audio/SoundFileFormat.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

namespace Glim {

namespace {

constexpr int32_t kTrackPriority = 20;
constexpr double kFadeSeconds = 2.0;
constexpr double kMusicPlayOnceFade = 0.1;
constexpr double kAmbientPlayOnceFade = 1.0;
constexpr double kTickInterval = 0.1;

// How one player makes its sounds.
struct TrackSoundKind {
    const char* name;
    uint32_t flags;
    uint8_t volumeCategory;
    uint8_t pauseGroup;
};
constexpr TrackSoundKind kMusicKind{"MUSIC TRACK", kSoundSystem | kSoundKeepWhilePaused | kSoundStream | kSoundTwoDimensional,
                                    1, 3};
constexpr TrackSoundKind kAmbientKind{"AMBIENT TRACK", kSoundKeepWhilePaused | kSoundStream | kSoundTwoDimensional, 3, 0};

// Held by the ambience Update around its release of a sound; before the
// engine lock.
std::mutex& AmbienceLock()
{
    static std::mutex lock;
    return lock;
}

// Appends the file as the next track. A missing file, or one whose header
// the engine cannot play, leaves a silent placeholder so that the numbers
// of later tracks stay as the game wrote them. Returns the track count, 0
// for a placeholder.
uint16_t AppendTrack(TrackPlayerState& state, std::string_view path, float volume, bool playOnce)
{
    TrackEntry& track = state.m_tracks.emplace_back();
    track.m_fVolume = volume;
    std::optional<std::vector<uint8_t>> file = GroupFileStore::ReadAll(path);
    if (!file) {
        Platform::RecordMiss("sound", path);
        return 0;
    }
    const WaveHeader header = ReadSoundHeader(file->data(), file->size(), false);
    if (!IsUsableSoundHeader(header))
        return 0;
    track.m_iSize = static_cast<int32_t>(file->size());
    track.m_pData = std::move(*file);
    track.m_fDuration = static_cast<float>(static_cast<double>(header.dataSize) / header.byteRate);
    track.m_iSampleRate = static_cast<int32_t>(header.sampleRate);
    track.m_iBitsPerSample = static_cast<uint8_t>(header.bitsPerSample);
    track.m_bStereo = header.channels == 2 ? 1 : 0;
    track.m_bPlayOnce = playOnce ? 1 : 0;
    return static_cast<uint16_t>(state.m_tracks.size());
}

// Makes and starts the track's sound at volume 0 (the fade raises it) and
// puts it in the slot. A looping track starts where it would stand had it
// played since clock zero.
void StartTrackSound(TrackPlayerState& state, const TrackSoundKind& kind, uint16_t number, int slot)
{
    const double now = hxClockTime();
    const TrackEntry& track = state.Track(number);
    SoundId id = 0;
    if (!track.IsPlaceholder()) {
        SoundEngine::SetStreamFormat(track.m_iSampleRate, track.m_iBitsPerSample);
        id = SoundEngine::CreateSound(kind.name, track.m_bStereo ? (kind.flags | kSoundStereo) : kind.flags);
    }
    if (id != 0) {
        SoundEngine::SetVolumeCategory(id, kind.volumeCategory);
        SoundEngine::SetPriority(id, kTrackPriority);
        SoundEngine::SetPauseGroup(id, kind.pauseGroup);
        SoundEngine::SetVolume(id, 0.0f);
        const bool loop = !track.m_bPlayOnce;
        if (loop)
            SoundEngine::BeginLoop(id);
        SoundEngine::AttachOggData(id, track.m_pData.data(), track.m_pData.size());
        if (loop)
            SoundEngine::EndLoop(id);
        if (track.m_fDuration > 0.0f && loop) {
            const double duration = track.m_fDuration;
            SoundEngine::PlayFrom(id, kSoundLooping, now - std::floor(now / duration) * duration);
        } else {
            SoundEngine::Play(id, kSoundLooping);
        }
    }
    if (slot == 0) {
        state.m_iCurrentSound = id;
        state.m_iCurrentTrack = number;
    } else {
        state.m_iIncomingSound = id;
        state.m_iIncomingTrack = number;
    }
}

// The running fade ends at once: the old track goes, the incoming one
// becomes current.
void FinishFade(TrackPlayerState& state)
{
    SoundEngine::ReleaseSound(state.m_iCurrentSound);
    state.m_iCurrentSound = state.m_iIncomingSound;
    state.m_iCurrentTrack = state.m_iIncomingTrack;
    state.m_iIncomingSound = 0;
    state.m_iIncomingTrack = 0;
    state.m_fFadeEnd = 0.0;
}

// Starts track n, fading from the current one when there is one.
void BeginTrackChange(TrackPlayerState& state, const TrackSoundKind& kind, uint16_t number, double fadeLength)
{
    if (state.m_iCurrentTrack == 0) {
        state.m_fFadeEnd = 0.0;
        state.m_fFadeLength = 0.0;
        StartTrackSound(state, kind, number, 0);
        return;
    }
    if (state.IsFading())
        FinishFade(state);
    state.m_fFadeLength = fadeLength;
    state.m_fFadeEnd = hxClockTime() + fadeLength;
    StartTrackSound(state, kind, number, 1);
}

// Releases both slots' sounds before the track bytes they read go.
void FreeTracks(TrackPlayerState& state)
{
    SoundEngine::ReleaseSound(state.m_iIncomingSound);
    SoundEngine::ReleaseSound(state.m_iCurrentSound);
    state = TrackPlayerState{};
}

}  // namespace

void UpdateFade(const TrackPlayerState& state)
{
    const double now = hxClockTime();
    if (state.m_fFadeEnd > now && state.m_fFadeLength > 0.0) {
        const double f = std::clamp((state.m_fFadeEnd - now) / state.m_fFadeLength, 0.0, 1.0);
        if (state.m_iCurrentTrack != 0)
            SoundEngine::SetVolume(state.m_iCurrentSound,
                                   static_cast<float>(std::max(0.0, state.Track(state.m_iCurrentTrack).m_fVolume * f)));
        if (state.m_iIncomingTrack != 0)
            SoundEngine::SetVolume(state.m_iIncomingSound,
                                   static_cast<float>(std::max(0.0, (1.0 - f) * state.Track(state.m_iIncomingTrack).m_fVolume)));
    } else if (state.m_iCurrentTrack != 0) {
        SoundEngine::SetVolume(state.m_iCurrentSound, std::max(0.0f, state.Track(state.m_iCurrentTrack).m_fVolume));
    }
}

void SoundTimingThread(const std::atomic<bool>& stop)
{
    while (!stop.load(std::memory_order_acquire)) {
        // Real time: the fake clock's Sleep would move the clock instead.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double now = hxClockTime();
        std::lock_guard timing(GetWindowLock());
        if (now - SoundEngine::Tables().lastTickTime.load() > kTickInterval)
            SoundEngine::Update();
    }
    // The update re-opens a lost device on this thread.
    Platform::ReleaseSoundThreadState();
}

TrackMusicPlayer::TrackMusicPlayer(bool startTimingThread)
{
    if (startTimingThread)
        m_hThread = std::thread(SoundTimingThread, std::cref(m_bStop));
}

TrackMusicPlayer::~TrackMusicPlayer()
{
    Shutdown();
}

uint16_t TrackMusicPlayer::AddTrack(std::string_view path, float volume, bool playOnce)
{
    return AppendTrack(m_state, path, volume, playOnce);
}

bool TrackMusicPlayer::SetTrack(uint16_t track)
{
    if (track == 0 || track > m_state.m_tracks.size() || track == m_state.m_iCurrentTrack)
        return false;
    if (m_state.IsFading() && track == m_state.m_iIncomingTrack)
        return false;
    const double fadeLength = m_state.Track(track).m_bPlayOnce ? kMusicPlayOnceFade : kFadeSeconds;
    BeginTrackChange(m_state, kMusicKind, track, fadeLength);
    return true;
}

void TrackMusicPlayer::StartTrack(uint16_t track, int slot)
{
    if (track == 0 || track > m_state.m_tracks.size())
        return;
    StartTrackSound(m_state, kMusicKind, track, slot);
}

void TrackMusicPlayer::Update()
{
    if (m_state.m_fFadeEnd != 0.0 && hxClockTime() > m_state.m_fFadeEnd)
        FinishFade(m_state);
    UpdateFade(m_state);
}

void TrackMusicPlayer::Shutdown()
{
    if (m_hThread.joinable()) {
        m_bStop.store(true, std::memory_order_release);
        m_hThread.join();
        m_bStop.store(false, std::memory_order_release);
    }
    FreeTracks(m_state);
}

TrackAmbientPlayer::~TrackAmbientPlayer()
{
    ClearTracks();
}

uint16_t TrackAmbientPlayer::AddTrack(std::string_view path, float volume)
{
    return AppendTrack(m_state, path, volume, false);
}

void TrackAmbientPlayer::SetTrack(uint16_t track)
{
    if (track == 0 || track > m_state.m_tracks.size())
        return;
    // During a fade away from a track, asking for it again fades back to it.
    if (track == m_state.m_iCurrentTrack && !m_state.IsFading())
        return;
    if (m_state.IsFading() && track == m_state.m_iIncomingTrack)
        return;
    const double fadeLength = m_state.Track(track).m_bPlayOnce ? kAmbientPlayOnceFade : kFadeSeconds;
    BeginTrackChange(m_state, kAmbientKind, track, fadeLength);
}

void TrackAmbientPlayer::StartTrack(uint16_t track, int slot)
{
    if (track == 0 || track > m_state.m_tracks.size())
        return;
    StartTrackSound(m_state, kAmbientKind, track, slot);
}

void TrackAmbientPlayer::Update()
{
    std::lock_guard ambience(AmbienceLock());
    if (m_state.m_fFadeEnd != 0.0 && hxClockTime() > m_state.m_fFadeEnd)
        FinishFade(m_state);
    UpdateFade(m_state);
}

void TrackAmbientPlayer::ClearTracks()
{
    FreeTracks(m_state);
}

}  // namespace Glim
