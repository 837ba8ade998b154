// The main loop's own cost with nothing to draw: an application on the fake
// clock (so sleeps cost nothing) with an empty widget tree.
//   LoopTurn      one LoopIteration: a message pump, a timing step or a draw
//                 attempt, whichever is due
//   UpdatePeriod  the turns of one 10 ms update period (IterateUntilUpdate):
//                 pump, update, draw attempt, sleep
// Beside them, in the same run, a memcpy of one 1024 x 768 32-bit frame (the
// memory-bandwidth limit of a present). The figures to quote are the ratios
// printed after the table.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "framework/GlimAppBase.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Window.h"

namespace {

constexpr size_t kFrameBytes = size_t{1024} * 768 * 4;

// Runs on the memory display and the scripted window system, so the figures
// are the loop's own and need no video device.
class IdleApp : public Glim::GlimAppBase {
public:
    IdleApp()
    {
        m_bSingleInstance = false;
        m_bWindowed = true;
    }
    void UpdateFractionHook() override {}
    std::unique_ptr<Platform::WindowSystem> CreateWindowSystem() override
    {
        return Platform::TestWindowSystem::Create();
    }
    std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver() override
    {
        return Platform::MemoryDisplayDriver::Create();
    }
};

void BM_ReferenceFrameMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(kFrameBytes, 0x5A);
    std::vector<uint8_t> target(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kFrameBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
}

void BM_LoopTurn(benchmark::State& state)
{
    Platform::ScopedFakeClock clock(1'000'000'000'000ull);
    IdleApp app;
    app.m_iWidth = 1024;
    app.m_iHeight = 768;
    app.m_bLoadingThreadDone = true;
    if (app.Init()) {
        state.SkipWithError("Init failed");
        return;
    }
    bool updated = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(app.LoopIteration(&updated));
    state.counters["updates"] = app.m_iUpdateCount;
}

void BM_UpdatePeriod(benchmark::State& state)
{
    Platform::ScopedFakeClock clock(1'000'000'000'000ull);
    IdleApp app;
    app.m_iWidth = 1024;
    app.m_iHeight = 768;
    app.m_bLoadingThreadDone = true;
    if (app.Init()) {
        state.SkipWithError("Init failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(app.IterateUntilUpdate());
}

BENCHMARK(BM_ReferenceFrameMemcpy);
BENCHMARK(BM_LoopTurn);
BENCHMARK(BM_UpdatePeriod);

// Prints the figures as usual, then each loop figure as a share of the frame
// copy measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_nanoseconds[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double frame = Find("BM_ReferenceFrameMemcpy");
        if (frame <= 0)
            return;
        GetOutputStream() << "memcpy of a 1024 x 768 frame: " << frame << " ns\n";
        for (const char* name : {"BM_LoopTurn", "BM_UpdatePeriod"}) {
            const double loop = Find(name);
            if (loop > 0)
                GetOutputStream() << name + 3 << ": " << loop << " ns, " << loop / frame * 100.0
                                  << " % of the frame copy\n";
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

}  // namespace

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
