// One second of the sound device's mix at 44.1 kHz: 12 looping 16-bit
// stereo voices with a volume, through the DirectSound stand-in's mixer,
// beside SDL_MixAudioFormat of the same 12 buffers in the same run; and 12
// voices at 22,050 Hz (resampled by the mixer) beside an SDL_AudioStream
// conversion of each followed by that mix. Ratios at the end.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/DirectSound.h"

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

void BM_Mix44k(benchmark::State& state)
{
    OurMix mix(44100);
    for (auto _ : state)
        mix.system.AdvanceFrames(kOutputFrames);
}

void BM_Mix22k(benchmark::State& state)
{
    OurMix mix(22050);
    for (auto _ : state)
        mix.system.AdvanceFrames(kOutputFrames);
}

// SDL's mix of 44.1 kHz buffers in the output's 1024-frame periods.
void BM_SdlMix44k(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> voices;
    for (int v = 0; v < kVoices; ++v)
        voices.push_back(Noise(kOutputFrames, 1 + v));
    std::vector<int16_t> out(2 * size_t { kSoundOutputPeriod });
    for (auto _ : state) {
        for (uint32_t at = 0; at < kOutputFrames; at += kSoundOutputPeriod) {
            const uint32_t frames = std::min(kSoundOutputPeriod, kOutputFrames - at);
            std::memset(out.data(), 0, frames * 4);
            for (const auto& voice : voices)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(voice.data() + 2 * size_t { at }),
                    AUDIO_S16LSB, frames * 4, kSdlVolume);
            benchmark::DoNotOptimize(out.data());
        }
    }
}

// SDL's conversion of each 22,050 Hz voice to 44.1 kHz, then its mix.
void BM_SdlStreamMix22k(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> voices;
    std::vector<SDL_AudioStream*> streams;
    for (int v = 0; v < kVoices; ++v) {
        voices.push_back(Noise(22050, 1 + v));
        streams.push_back(SDL_NewAudioStream(AUDIO_S16LSB, 2, 22050, AUDIO_S16LSB, 2, 44100));
    }
    std::vector<int16_t> converted(2 * size_t { kOutputFrames } + 64);
    std::vector<int16_t> out(2 * size_t { kOutputFrames });
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size() * 2);
        for (int v = 0; v < kVoices; ++v) {
            SDL_AudioStreamPut(streams[v], voices[v].data(), static_cast<int>(voices[v].size() * 2));
            const int got = SDL_AudioStreamGet(streams[v], converted.data(), static_cast<int>(out.size() * 2));
            if (got > 0)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(converted.data()), AUDIO_S16LSB,
                    static_cast<Uint32>(got), kSdlVolume);
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (SDL_AudioStream* stream : streams)
        SDL_FreeAudioStream(stream);
}

BENCHMARK(BM_Mix44k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlMix44k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix22k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlStreamMix22k)->Unit(benchmark::kMillisecond);

// Prints the figures, then each of our mixes as a ratio to its SDL reference
// (best time of each; below 1 is faster than the reference).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const double time = run.GetAdjustedRealTime();
            auto [at, added] = m_times.emplace(run.run_name.function_name, time);
            if (!added && time < at->second)
                at->second = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            { "BM_Mix44k", "BM_SdlMix44k" },
            { "BM_Mix22k", "BM_SdlStreamMix22k" },
        };
        for (const auto& [ours, reference] : pairs) {
            const auto a = m_times.find(ours);
            const auto b = m_times.find(reference);
            if (a != m_times.end() && b != m_times.end() && b->second > 0)
                GetOutputStream() << ours + 3 << " vs " << reference + 3 << ": " << a->second / b->second << "x ("
                                  << a->second << " vs " << b->second << " ms for one second of 12 voices)\n";
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
