// The sound engine on the test sound system (fake clock, capture off):
//   PlayOggEffect       create a stream sound, attach a sound ".ogg", Play
//                       (voice, ring, first fill), release
//   ReferencePlayOgg    ov_open_callbacks over the same bytes and ov_read of
//                       the 0.4 s the first fill asks for
//   TickTwelveOgg       one second of ticks (ten, 0.1 s apart) feeding twelve
//                       looping Ogg effects; the mixing between ticks is not
//                       timed
//   ReferenceTwelveOgg  ov_read of the same PCM: twelve times one second
//   TickFresh / TickAfterCycles  one tick with twelve playing effects, on a
//                       fresh engine and after 10,000 create/release cycles
//                       (removed list nodes stay until the purge at exit)
// The figures to quote are the ratios printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "audio/SoundEngine.h"
#include "audio/SoundFixtures.h"
#include "platform/Clock.h"
#include "platform/DirectSound.h"
#include "platform/GameClock.h"

namespace Engine = Glim::SoundEngine;
using TestSupport::Bytes;

namespace {

constexpr uint64_t kSecond = 1'000'000'000;

struct Rig {
    Platform::ScopedFakeClock clock { kSecond };
    Platform::ScopedTestSoundSystem system;
    int window = 0;
    Bytes ogg;

    Rig()
    {
        system->SetClock(&*clock);
        system->SetCapture(false);
        hxGameClock::Start();
        clock->Advance(kSecond);
        Engine::Restart(&window);
        // Two seconds of a chord, as an effect might be.
        std::vector<int16_t> samples = TestSupport::StereoSine(88200, 440.0, 44100.0, 5000.0);
        const std::vector<int16_t> fifth = TestSupport::StereoSine(88200, 660.0, 44100.0, 3000.0);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(samples[i] + fifth[i]);
        ogg = TestSupport::MakeSoundOgg(samples, 2, 44100);
    }
};

Rig& GetRig()
{
    static Rig rig;
    return rig;
}

Glim::SoundId CreateEffect(const Bytes& ogg, bool loop)
{
    Engine::SetStreamFormat(44100, 16);
    const Glim::SoundId id = Engine::CreateSound("bench", 0x8A4);
    Engine::SetPriority(id, 20);
    if (loop)
        Engine::BeginLoop(id);
    Engine::AttachOggData(id, ogg.data(), ogg.size());
    if (loop)
        Engine::EndLoop(id);
    return id;
}

void BM_PlayOggEffect(benchmark::State& state)
{
    Rig& rig = GetRig();
    for (auto _ : state) {
        // Past the voice group's assignment interval.
        rig.clock->Advance(kSecond / 10);
        const Glim::SoundId id = CreateEffect(rig.ogg, false);
        Engine::Play(id, 0x20010);
        Engine::ReleaseSound(id);
    }
}
BENCHMARK(BM_PlayOggEffect)->Unit(benchmark::kMicrosecond);

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<MemorySource*>(source);
    const size_t n = std::min(size * count, memory->size - memory->position);
    std::memcpy(buffer, memory->data + memory->position, n);
    memory->position += n;
    return n;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<MemorySource*>(source);
    const auto size = static_cast<ogg_int64_t>(memory->size);
    ogg_int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory->position) + offset : size;
    if (target < 0)
        return -1;
    memory->position = static_cast<size_t>(std::min(target, size));
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

// Opens a decoder over the sound ".ogg" and reads `bytes` of PCM, `times` times
// in a row (rewinding at the end of the stream).
void DecodePlain(const Bytes& ogg, size_t bytes, int decoders, std::vector<char>& out)
{
    for (int d = 0; d < decoders; ++d) {
        MemorySource source { ogg.data() + 44, ogg.size() - 44, 0 };
        OggVorbis_File vf;
        const ov_callbacks callbacks { ReadMemory, SeekMemory, nullptr, TellMemory };
        ov_open_callbacks(&source, &vf, nullptr, 0, callbacks);
        size_t done = 0;
        int section = 0;
        while (done < bytes) {
            const long got = ov_read(&vf, out.data() + done, static_cast<int>(bytes - done), 0, 2, 1, &section);
            if (got <= 0) {
                ov_pcm_seek(&vf, 0);
                continue;
            }
            done += static_cast<size_t>(got);
        }
        ov_clear(&vf);
    }
}

void BM_ReferencePlayOgg(benchmark::State& state)
{
    Rig& rig = GetRig();
    std::vector<char> out(70560);
    for (auto _ : state) {
        DecodePlain(rig.ogg, out.size(), 1, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReferencePlayOgg)->Unit(benchmark::kMicrosecond);

void BM_TickTwelveOgg(benchmark::State& state)
{
    Rig& rig = GetRig();
    std::vector<Glim::SoundId> ids;
    for (int i = 0; i < 12; ++i) {
        rig.clock->Advance(kSecond / 10);
        ids.push_back(CreateEffect(rig.ogg, true));
        Engine::Play(ids.back(), 0x10);
    }
    for (auto _ : state) {
        for (int tick = 0; tick < 10; ++tick) {
            Engine::Update();
            state.PauseTiming();
            rig.system->Advance(0.1);
            state.ResumeTiming();
        }
    }
    for (Glim::SoundId id : ids)
        Engine::ReleaseSound(id);
}
BENCHMARK(BM_TickTwelveOgg)->Unit(benchmark::kMillisecond);

void BM_ReferenceTwelveOgg(benchmark::State& state)
{
    Rig& rig = GetRig();
    std::vector<char> out(176400);
    for (auto _ : state) {
        DecodePlain(rig.ogg, out.size(), 12, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReferenceTwelveOgg)->Unit(benchmark::kMillisecond);

// One tick with twelve playing WAV-free effects; the clock moves 0.01 s per
// tick so every voice gets a small fill.
void TickTwelve(benchmark::State& state)
{
    Rig& rig = GetRig();
    std::vector<Glim::SoundId> ids;
    for (int i = 0; i < 12; ++i) {
        rig.clock->Advance(kSecond / 10);
        ids.push_back(CreateEffect(rig.ogg, true));
        Engine::Play(ids.back(), 0x10);
    }
    for (auto _ : state) {
        Engine::Update();
        state.PauseTiming();
        rig.system->Advance(0.01);
        state.ResumeTiming();
    }
    for (Glim::SoundId id : ids)
        Engine::ReleaseSound(id);
}

void BM_TickFresh(benchmark::State& state)
{
    TickTwelve(state);
}
BENCHMARK(BM_TickFresh)->Unit(benchmark::kMicrosecond);

void BM_TickAfterCycles(benchmark::State& state)
{
    static const bool cycled = [] {
        Rig& rig = GetRig();
        for (int i = 0; i < 10000; ++i)
            Engine::ReleaseSound(CreateEffect(rig.ogg, true));
        return true;
    }();
    benchmark::DoNotOptimize(cycled);
    TickTwelve(state);
}
BENCHMARK(BM_TickAfterCycles)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1000.0 : 1.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* what, const std::string& measured, const std::string& reference) const
    {
        auto a = m_times.find(measured);
        auto b = m_times.find(reference);
        if (a != m_times.end() && b != m_times.end() && b->second > 0)
            std::printf("%-44s %6.2fx  (%s / %s)\n", what, a->second / b->second, measured.c_str(), reference.c_str());
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("Play of an Ogg effect vs ov_read 0.4 s", "BM_PlayOggEffect", "BM_ReferencePlayOgg");
    reporter.PrintRatio("1 s of ticks, 12 Ogg effects vs ov_read", "BM_TickTwelveOgg", "BM_ReferenceTwelveOgg");
    reporter.PrintRatio("tick after 10,000 cycles vs fresh", "BM_TickAfterCycles", "BM_TickFresh");
    benchmark::Shutdown();
    return 0;
}
