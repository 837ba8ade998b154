// The process's sound system: SDL2 audio at 44,100 Hz, 16-bit stereo, with
// no format changes allowed (SDL converts to whatever the card wants). The
// callback only forwards to the mixer.

#include "platform/sound/DirectSound.h"
#include "platform/Sdl.h"
#include "platform/sound/SoundMixer.h"
#include "platform/system/Trace.h"

#include <string>

namespace Platform {

namespace {

void Callback(void* user, Uint8* stream, int length)
{
    static_cast<SoundMixer*>(user)->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

class SdlOutput final : public SoundOutput {
public:
    SdlOutput(SDL_AudioDeviceID device, std::shared_ptr<SoundMixer> mixer)
        : m_device(device)
        , m_mixer(std::move(mixer))
    {
    }
    ~SdlOutput() override
    {
        // Returns once the callback has left; the mixer outlives it.
        SDL_CloseAudioDevice(m_device);
        Sdl::ReleaseSubsystem(SDL_INIT_AUDIO);
    }

private:
    SDL_AudioDeviceID m_device;
    std::shared_ptr<SoundMixer> m_mixer;
};

// As the game's own box says it; SDL's reason goes to the trace.
constexpr const char* kNoSoundDevice =
    "No sound device has been detected. The game will continue without audio.\n";

class SdlSoundSystem final : public SoundSystem {
public:
    std::unique_ptr<SoundOutput> OpenOutput(std::shared_ptr<SoundMixer> mixer) override
    {
        if (!Sdl::AcquireSubsystem(SDL_INIT_AUDIO, false)) {
            WriteNotice(kNoSoundDevice);
            return nullptr;
        }
        SDL_AudioSpec want {};
        want.freq = static_cast<int>(kSoundOutputRate);
        want.format = AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(kSoundOutputChannels);
        want.samples = static_cast<Uint16>(kSoundOutputPeriod);
        want.callback = Callback;
        want.userdata = mixer.get();
        SDL_AudioSpec have {};
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            WriteDebugOutput(std::string("SDL_OpenAudioDevice failed: ") + SDL_GetError() + "\n");
            WriteNotice(kNoSoundDevice);
            Sdl::ReleaseSubsystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        auto output = std::make_unique<SdlOutput>(device, std::move(mixer));
        SDL_PauseAudioDevice(device, 0);
        return output;
    }
};

} // namespace

SoundSystem* CreateSdlSoundSystem()
{
    // Lives until exit; devices close their outputs before.
    static SdlSoundSystem system;
    return &system;
}

void ReleaseSoundThreadState()
{
    SDL_TLSCleanup();
}

} // namespace Platform
