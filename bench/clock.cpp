// A frame's worth of clock reads (several hundred across animations, sounds,
// particles and timers) through the engine clocks, beside the same number of
// raw clock_gettime(CLOCK_MONOTONIC) calls in the same run. The ratio is
// what the clock formula, the pause state and the fake-clock indirection
// cost on top of the system call.

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <ostream>
#include <string>

#include "platform/GameClock.h"

namespace {

constexpr int kReadsPerFrame = 500;

void BM_RawClockGettime(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kReadsPerFrame; ++i) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            benchmark::DoNotOptimize(now);
        }
    }
    state.SetItemsProcessed(state.iterations() * kReadsPerFrame);
}

void BM_ClockTime(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kReadsPerFrame; ++i)
            benchmark::DoNotOptimize(hxClockTime());
    }
    state.SetItemsProcessed(state.iterations() * kReadsPerFrame);
}

void BM_GameTimeRunning(benchmark::State& state)
{
    hxResumeGameTime();
    for (auto _ : state) {
        for (int i = 0; i < kReadsPerFrame; ++i)
            benchmark::DoNotOptimize(hxGameTime());
    }
    state.SetItemsProcessed(state.iterations() * kReadsPerFrame);
}

// While paused the frozen time is returned without reading the counter.
void BM_GameTimePaused(benchmark::State& state)
{
    hxPauseGameTime();
    for (auto _ : state) {
        for (int i = 0; i < kReadsPerFrame; ++i)
            benchmark::DoNotOptimize(hxGameTime());
    }
    hxResumeGameTime();
    state.SetItemsProcessed(state.iterations() * kReadsPerFrame);
}

BENCHMARK(BM_RawClockGettime);
BENCHMARK(BM_ClockTime);
BENCHMARK(BM_GameTimeRunning);
BENCHMARK(BM_GameTimePaused);

// Prints the figures as usual, then nanoseconds per read and each engine
// clock as a ratio to the raw call measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_nanoseconds[run.run_name.str()] = run.GetAdjustedRealTime() / kReadsPerFrame;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double raw = Find("BM_RawClockGettime");
        if (raw <= 0)
            return;
        GetOutputStream() << "clock_gettime(CLOCK_MONOTONIC): " << raw << " ns per call\n";
        for (const char* name : { "BM_ClockTime", "BM_GameTimeRunning", "BM_GameTimePaused" }) {
            const double engine = Find(name);
            if (engine > 0)
                GetOutputStream() << name + 3 << ": " << engine << " ns per call, " << engine / raw
                                  << "x the raw clock_gettime\n";
        }
    }

private:
    double Find(const std::string& name) const
    {
        const auto found = m_nanoseconds.find(name);
        return found == m_nanoseconds.end() ? 0.0 : found->second;
    }
    std::map<std::string, double> m_nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    hxGameClock::Start();   // as the entry point does, on the real clock
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
