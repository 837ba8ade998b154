// Text lookups in a table of 5,000 entries, as the game makes them every
// frame (hxGetMsg, the text labels): hits spread over the table and misses,
// beside the reference of a linear std::string equality scan over the same
// keys. A miss in a section walks the table twice (the section, then any
// section); the scan walks it once.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/hxLocalization.h"
#include "storage/Common.h"

namespace {

constexpr int kEntries = 5000;
constexpr int kSections = 24;
constexpr int kLookupsPerIteration = 64;

std::string KeyText(int i)
{
    return Glim::FormatString("Find the %d hidden objects in the room, then press 'Continue'.", i);
}

std::string SectionOf(int i)
{
    return Glim::FormatString("screen_%02d_msg", i % kSections);
}

struct Fixture {
    Fixture()
    {
        for (int i = 0; i < kEntries; ++i) {
            hxLocEntry entry;
            entry[kLocKeySlot] = KeyText(i);
            entry[hxLocLanguageSlot(0)] = entry[kLocKeySlot];
            entry[kLocSectionSlot] = SectionOf(i);
            table.AppendEntry(entry);
            keys.push_back(entry[kLocKeySlot]);
        }
        // Hits spread evenly over the table: on average half a walk.
        for (int i = 0; i < kLookupsPerIteration; ++i) {
            const int at = (i * 7919) % kEntries;
            hits.push_back({ KeyText(at), SectionOf(at) });
            misses.push_back({ KeyText(kEntries + i), SectionOf(i) });
        }
    }
    hxLocalization table;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> hits;
    std::vector<std::pair<std::string, std::string>> misses;
};

const Fixture& TheFixture()
{
    static const Fixture fixture;
    return fixture;
}

// The reference: the first equal key, or the text itself.
std::string ScanLookup(const std::vector<std::string>& keys, const std::string& text)
{
    for (const std::string& key : keys) {
        if (key == text)
            return key;
    }
    return text;
}

void BM_GetTextHit(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (const auto& [text, section] : f.hits)
            benchmark::DoNotOptimize(f.table.GetText(text, section));
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void BM_GetTextMiss(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (const auto& [text, section] : f.misses)
            benchmark::DoNotOptimize(f.table.GetText(text, section));
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void BM_ScanHit(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (const auto& hit : f.hits)
            benchmark::DoNotOptimize(ScanLookup(f.keys, hit.first));
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void BM_ScanMiss(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (const auto& miss : f.misses)
            benchmark::DoNotOptimize(ScanLookup(f.keys, miss.first));
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

BENCHMARK(BM_GetTextHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTextMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanMiss)->Unit(benchmark::kMicrosecond);

// Prints the figures as usual, then each lookup as a ratio to the scan
// measured in the same run, and the time of one miss.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                m_seconds[run.run_name.str()] = run.GetAdjustedRealTime() /
                    benchmark::GetTimeUnitMultiplier(run.time_unit) / kLookupsPerIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double hit = m_seconds["BM_GetTextHit"];
        const double miss = m_seconds["BM_GetTextMiss"];
        const double scanHit = m_seconds["BM_ScanHit"];
        const double scanMiss = m_seconds["BM_ScanMiss"];
        if (hit > 0 && miss > 0 && scanHit > 0 && scanMiss > 0)
            GetOutputStream() << "GetText in " << kEntries << " entries: hit " << hit / scanHit
                              << "x, miss " << miss / scanMiss
                              << "x a linear std::string scan of the same keys; one miss takes "
                              << miss * 1e6 << " us\n";
    }

private:
    std::map<std::string, double> m_seconds;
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
