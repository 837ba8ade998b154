/*
 * Connects the framework's sound services to this layer by making the track players and forwarding
 * the engine calls to SoundEngine, so the object itself holds only the timing-thread choice.
 */
#include "audio/AudioServices.h"

#include "audio/SoundEngine.h"
#include "audio/TrackPlayers.h"

namespace Glim {

std::unique_ptr<MusicPlayer> AudioServices::CreateMusicPlayer()
{
    return std::make_unique<TrackMusicPlayer>(m_bStartTimingThread);
}

std::unique_ptr<AmbientPlayer> AudioServices::CreateAmbientPlayer()
{
    return std::make_unique<TrackAmbientPlayer>();
}

void AudioServices::ClearTrackList(AmbientPlayer& player)
{
    // A player of another type is left alone, as the cast then gives null.
    if (auto* ambient = dynamic_cast<TrackAmbientPlayer*>(&player))
        ambient->ClearTracks();
}

void AudioServices::Shutdown()
{
    SoundEngine::Shutdown();
}

void AudioServices::UpdateClockAndPurge()
{
    SoundEngine::UpdateClockAndPurge();
}

void AudioServices::Restart(WindowHandle window)
{
    SoundEngine::Restart(window);
}

void AudioServices::FreeAllVoices()
{
    SoundEngine::FreeAllVoices();
}

void AudioServices::AppActivated(double engineTime)
{
    SoundEngine::AppActivated(engineTime);
}

void AudioServices::AppDeactivated()
{
    SoundEngine::AppDeactivated();
}

void RegisterAudioServices()
{
    // Made on the first call; later calls register the same object.
    static AudioServices services;
    SetSoundServices(&services);
}

}  // namespace Glim
