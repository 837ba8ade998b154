#pragma once

// The audio layer's side of the framework's sound services: the track
// players of this layer and the sound engine behind the application's
// start-up, window changes, focus and shutdown.
//
// Threads: main thread (see framework/SoundServices.h).

#include "framework/SoundServices.h"

namespace Glim {

class AudioServices final : public SoundServices {
public:
    // Without `startTimingThread` the music player starts no timing thread
    // and the engine is ticked by Play and by hand (tests).
    explicit AudioServices(bool startTimingThread = true) : m_bStartTimingThread(startTimingThread) {}

    std::unique_ptr<MusicPlayer> CreateMusicPlayer() override;
    std::unique_ptr<AmbientPlayer> CreateAmbientPlayer() override;
    void ClearTrackList(AmbientPlayer& player) override;
    void Shutdown() override;
    void UpdateClockAndPurge() override;
    void Restart(WindowHandle window) override;
    void FreeAllVoices() override;
    void AppActivated(double engineTime) override;
    void AppDeactivated() override;

private:
    bool m_bStartTimingThread;
};

// Registers the process-wide audio services with the framework; call before
// the application object is made. They live until the program ends.
void RegisterAudioServices();

}  // namespace Glim
