// One second of the sound device's mix at 44.1 kHz: 12 looping 16-bit
// stereo voices with a volume, through the DirectSound stand-in's mixer,
// beside SDL_MixAudioFormat of the same 12 buffers in the same run; and 12
// voices at 22,050 Hz (resampled by the mixer) beside an SDL_AudioStream
// conversion of each followed by that mix.

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "platform/sound/DirectSound.h"

namespace {

using namespace Platform;

constexpr int kVoices = 12;
constexpr uint32_t kOutputFrames = 44100;
// SDL's mixing volume matching the -600 mB the voices play at (about 0.5).
constexpr int kSdlVolume = 64;

std::vector<int16_t> Noise(uint32_t frames, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int16_t> samples(2 * size_t { frames });
    for (int16_t& s : samples)
        s = static_cast<int16_t>(static_cast<int>(random() % 16000) - 8000);
    return samples;
}

// The stand-in with 12 voices at `rate`, mixing without capture.
struct OurMix {
    explicit OurMix(uint32_t rate)
    {
        system.SetCapture(false);
        SoundSystem::Install(&system);
        CoInitialize();
        CreateDirectSoundInstance(CLSID_DirectSound8, &device);
        device->Initialize(nullptr);
        device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
        const WaveFormat format { WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0 };
        for (int v = 0; v < kVoices; ++v) {
            BufferDesc desc;
            desc.flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
            desc.bufferBytes = rate * 4;
            desc.format = &format;
            std::unique_ptr<SoundBuffer> buffer;
            device->CreateSoundBuffer(desc, &buffer);
            const std::vector<int16_t> samples = Noise(rate, 1 + v);
            uint8_t* r1 = nullptr;
            uint32_t n1 = 0;
            buffer->Lock(0, desc.bufferBytes, &r1, &n1, nullptr, nullptr, 0);
            std::memcpy(r1, samples.data(), n1);
            buffer->Unlock(r1, n1, nullptr, 0);
            buffer->SetVolume(-600);
            buffer->Play(0, 0, DSBPLAY_LOOPING);
            buffers.push_back(std::move(buffer));
        }
    }
    ~OurMix()
    {
        buffers.clear();
        device.reset();
        CoUninitialize();
        SoundSystem::Install(nullptr);
    }
    TestSoundSystem system;
    std::unique_ptr<DirectSound> device;
    std::vector<std::unique_ptr<SoundBuffer>> buffers;
};

} // namespace

int main(int argc, char** argv)
{
    // One sound system at a time: each case installs its own.
    Bench::Stage<OurMix> mix;
    Bench::Pairs pairs;

    // SDL's mix of 44.1 kHz buffers in the output's 1024-frame periods.
    std::vector<std::vector<int16_t>> voices44;
    for (int v = 0; v < kVoices; ++v)
        voices44.push_back(Noise(kOutputFrames, 1 + v));
    std::vector<int16_t> out44(2 * size_t { kSoundOutputPeriod });
    pairs.Add("1 s of 12 voices at 44.1 kHz", "SDL_MixAudioFormat", Bench::kNoGoal,
        [&] { mix.Use(44100, [] { return std::make_unique<OurMix>(44100); }).system.AdvanceFrames(kOutputFrames); },
        [&] {
            for (uint32_t at = 0; at < kOutputFrames; at += kSoundOutputPeriod) {
                const uint32_t frames = std::min(kSoundOutputPeriod, kOutputFrames - at);
                std::memset(out44.data(), 0, frames * 4);
                for (const auto& voice : voices44)
                    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out44.data()),
                        reinterpret_cast<const Uint8*>(voice.data() + 2 * size_t { at }), AUDIO_S16LSB, frames * 4,
                        kSdlVolume);
                Bench::Keep(out44.data());
            }
        });

    // SDL's conversion of each 22,050 Hz voice to 44.1 kHz, then its mix.
    std::vector<std::vector<int16_t>> voices22;
    std::vector<SDL_AudioStream*> streams;
    for (int v = 0; v < kVoices; ++v) {
        voices22.push_back(Noise(22050, 1 + v));
        streams.push_back(SDL_NewAudioStream(AUDIO_S16LSB, 2, 22050, AUDIO_S16LSB, 2, 44100));
    }
    std::vector<int16_t> converted(2 * size_t { kOutputFrames } + 64);
    std::vector<int16_t> out22(2 * size_t { kOutputFrames });
    pairs.Add("1 s of 12 voices at 22,050 Hz, resampled", "SDL_AudioStream + mix", Bench::kNoGoal,
        [&] { mix.Use(22050, [] { return std::make_unique<OurMix>(22050); }).system.AdvanceFrames(kOutputFrames); },
        [&] {
            std::memset(out22.data(), 0, out22.size() * 2);
            for (int v = 0; v < kVoices; ++v) {
                SDL_AudioStreamPut(streams[v], voices22[v].data(), static_cast<int>(voices22[v].size() * 2));
                const int got = SDL_AudioStreamGet(streams[v], converted.data(), static_cast<int>(out22.size() * 2));
                if (got > 0)
                    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out22.data()),
                        reinterpret_cast<const Uint8*>(converted.data()), AUDIO_S16LSB, static_cast<Uint32>(got),
                        kSdlVolume);
            }
            Bench::Keep(out22.data());
        });
    const int code = pairs.Run(argc, argv);
    mix.Reset();
    for (SDL_AudioStream* stream : streams)
        SDL_FreeAudioStream(stream);
    return code;
}
