/*
 * Answers requests for the sound services with the registered implementation, or with one whose
 * calls do nothing, so a caller can use the reference without a null check. The pointer is read on
 * each call: a later registration changes later answers, not references already taken.
 */
#include "framework/SoundServices.h"

namespace Glim {

namespace {

class NullMusicPlayer final : public MusicPlayer {
public:
    uint16_t AddTrack(std::string_view, float, bool) override { return 0; }
    bool SetTrack(uint16_t) override { return false; }
    void Update() override {}
    void Shutdown() override {}
};

class NullAmbientPlayer final : public AmbientPlayer {
public:
    uint16_t AddTrack(std::string_view, float) override { return 0; }
    void SetTrack(uint16_t) override {}
    void Update() override {}
};

class NullSoundServices final : public SoundServices {
public:
    std::unique_ptr<MusicPlayer> CreateMusicPlayer() override { return std::make_unique<NullMusicPlayer>(); }
    std::unique_ptr<AmbientPlayer> CreateAmbientPlayer() override { return std::make_unique<NullAmbientPlayer>(); }
    void ClearTrackList(AmbientPlayer&) override {}
    void Shutdown() override {}
    void UpdateClockAndPurge() override {}
    void Restart(WindowHandle) override {}
    void FreeAllVoices() override {}
    void AppActivated(double) override {}
    void AppDeactivated() override {}
};

// Constant-initialised, so usable from any static initialiser.
constinit SoundServices* gSoundServices = nullptr;

}  // namespace

SoundServices& GetSoundServices()
{
    static NullSoundServices nullServices;
    return gSoundServices != nullptr ? *gSoundServices : nullServices;
}

void SetSoundServices(SoundServices* services)
{
    // Only the pointer is kept; the object stays the caller's to delete.
    gSoundServices = services;
}

std::recursive_mutex& GetWindowLock()
{
    // Built once on the first call, even when several threads arrive together. Being recursive,
    // the thread that holds it can take it again, with one unlock for each lock.
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace Glim
