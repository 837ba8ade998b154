#pragma once

// What the application object needs of the sound engine and its track
// players, which live in the audio layer above this one. The audio layer
// implements SoundServices and registers it with SetSoundServices before the
// application object is made; until then a null implementation stands in
// (players that do nothing, no timing thread).
//
// Threads: everything here is called on the main thread (the focus state
// from the window procedure). Creating the music
// player starts the sound timing thread; MusicPlayer::Shutdown stops and
// joins it. The timing thread holds GetWindowLock() around its mixing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "framework/QueuedMessage.h"

namespace Glim {

// Track numbers count from 1; 0 stands for no track. Paths are relative to
// the program folder, '\' between folders.
class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;
    // Loads the whole file and appends it as the next track; returns the
    // number of tracks, 0 when the file cannot be opened.
    virtual uint16_t AddTrack(std::string_view path, float volume, bool playOnce) = 0;
    // Cross-fades to the track; true when it was started. False for 0, a
    // number beyond the list, the current track or the one being faded in.
    virtual bool SetTrack(uint16_t track) = 0;
    // Once per update: ends a finished cross-fade and updates the fade volumes.
    virtual void Update() = 0;
    // Before deletion: stops and joins the sound timing thread and frees the
    // track list.
    virtual void Shutdown() = 0;
};

class AmbientPlayer {
public:
    virtual ~AmbientPlayer() = default;
    // As the music player's; ambience tracks always loop.
    virtual uint16_t AddTrack(std::string_view path, float volume) = 0;
    // As the music player's, but during a fade away from a track, asking for
    // that track again fades back to it.
    virtual void SetTrack(uint16_t track) = 0;
    // Once per update, right after the music player's.
    virtual void Update() = 0;
};

class SoundServices {
public:
    virtual ~SoundServices() = default;

    // The application owns both players. Making the music player starts the
    // sound timing thread.
    [[nodiscard]] virtual std::unique_ptr<MusicPlayer> CreateMusicPlayer() = 0;
    [[nodiscard]] virtual std::unique_ptr<AmbientPlayer> CreateAmbientPlayer() = 0;

    // Frees the loaded files of the ambient player's track list and empties it;
    // called before that player is deleted.
    virtual void ClearTrackList(AmbientPlayer& player) = 0;
    // After both players are gone: releases every sound and the device.
    virtual void Shutdown() = 0;
    // After Shutdown: copies the game time for the engine and purges removed
    // list nodes.
    virtual void UpdateClockAndPurge() = 0;
    // Once the main window exists: releases everything, starts the engine and
    // opens the device for the window. The result is not used.
    virtual void Restart(WindowHandle window) = 0;
    // Before the main window is replaced: frees every hardware voice.
    virtual void FreeAllVoices() = 0;

    // The focus state the sound engine's update reads. The window procedure
    // reports activation with the time on the engine clock (hxClockTime),
    // and deactivation, which also raises the engine's focus-changed flag.
    virtual void AppActivated(double engineTime) = 0;
    virtual void AppDeactivated() = 0;
};

// The registered services; never null (the null implementation when none is
// registered). The services must outlive every application object.
SoundServices& GetSoundServices();
// Registers the services; nullptr restores the null implementation. Call
// while no application object exists.
void SetSoundServices(SoundServices* services);

// The window lock: held by the replacement of the main window and by the
// sound timing thread around its mixing, so voices are never mixed while the
// window is replaced. Taken before the display lock.
std::recursive_mutex& GetWindowLock();

}  // namespace Glim
