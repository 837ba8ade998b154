/*
 * Collects start and end stamps for named sections and turns them into call counts, totals and
 * longest times. Between Start and Stop, Sample only appends to a list; ProcessSamples replays
 * that list in order into one entry per name, and Stop converts the ticks to milliseconds, which
 * Report then prints. The methods share one state object, so Report has milliseconds to show only
 * after Stop has run.
 */
#include "framework/Profiler.h"

#include <map>
#include <vector>

#include "framework/PerfTimer.h"
#include "storage/Common.h"

namespace Glim {

namespace {

struct ProfileSample {
    std::string m_sName;
    uint64_t m_iTick = 0;
    bool m_bStart = false;
};

struct ProfileEntry {
    uint64_t m_iStartTick = 0;   // of the current outermost call
    uint64_t m_iTotalTicks = 0;  // while running
    double m_dTotalMs = 0;       // after Stop
    double m_dLongest = 0;       // ticks while running, milliseconds after Stop
    int m_iDepth = 0;
    int m_iCalls = 0;
};

struct ProfilerState {
    bool m_bRunning = false;
    uint64_t m_iStartTick = 0;
    uint64_t m_iOverheadTicks = 0;
    double m_dTotalMs = 0;
    std::vector<ProfileSample> m_Samples;
    std::map<std::string, ProfileEntry> m_Entries;
};

// Made on first use, so the profiler works from any static initialiser.
ProfilerState& State()
{
    static ProfilerState state;
    return state;
}

}  // namespace

void Profiler::Start()
{
    ProfilerState& state = State();
    state.m_Entries.clear();
    state.m_Samples.clear();
    state.m_iOverheadTicks = 0;
    state.m_bRunning = true;
    // Read last, so that clearing the old results is not measured.
    state.m_iStartTick = PerfTimer::ReadTicks();
}

void Profiler::ProcessSamples()
{
    ProfilerState& state = State();
    uint64_t begin = PerfTimer::ReadTicks();
    for (const ProfileSample& sample : state.m_Samples) {
        if (sample.m_bStart) {
            // operator[] creates the entry on a section's first start, so every entry in the map
            // has at least one call and Report can divide by m_iCalls.
            ProfileEntry& entry = state.m_Entries[sample.m_sName];
            ++entry.m_iCalls;
            // Only the outermost call is timed, so recursion is not counted twice: starts at ticks
            // 100 and 120 with ends at 150 and 180 give two calls and 80 ticks.
            if (entry.m_iDepth++ == 0)
                entry.m_iStartTick = sample.m_iTick;
            continue;
        }
        auto it = state.m_Entries.find(sample.m_sName);
        // An end without an open start is dropped, as when the section was entered before Start.
        if (it == state.m_Entries.end() || it->second.m_iDepth == 0)
            continue;
        ProfileEntry& entry = it->second;
        if (--entry.m_iDepth == 0) {
            uint64_t duration = sample.m_iTick - entry.m_iStartTick;
            entry.m_iTotalTicks += duration;
            if (static_cast<double>(duration) > entry.m_dLongest)
                entry.m_dLongest = static_cast<double>(duration);
        }
    }
    // Entries keep their depth while the list is emptied, so a section still open here can be
    // closed by a later batch.
    state.m_Samples.clear();
    state.m_iOverheadTicks += PerfTimer::ReadTicks() - begin;
}

void Profiler::Stop()
{
    ProfilerState& state = State();
    uint64_t now = PerfTimer::ReadTicks();
    ProcessSamples();
    state.m_bRunning = false;
    double ticksPerSecond = static_cast<double>(PerfTimer::GetTicksPerSecond());
    state.m_dTotalMs =
        static_cast<double>(now - state.m_iOverheadTicks - state.m_iStartTick) * 1000.0 / ticksPerSecond;
    for (auto& [name, entry] : state.m_Entries) {
        entry.m_dLongest = entry.m_dLongest * 1000.0 / ticksPerSecond;
        entry.m_dTotalMs = static_cast<double>(entry.m_iTotalTicks) * 1000.0 / ticksPerSecond;
    }
}

std::string Profiler::Report()
{
    const ProfilerState& state = State();
    std::string report = FormatString("Total Time: %.2f\n", state.m_dTotalMs);
    for (const auto& [name, entry] : state.m_Entries) {
        // A zero total (nothing measurable passed) reports 0 % rather than NaN.
        double share = state.m_dTotalMs > 0 ? entry.m_dTotalMs / state.m_dTotalMs * 100.0 : 0.0;
        report += FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name.c_str(),
                               entry.m_iCalls, share, entry.m_dTotalMs, entry.m_dTotalMs / entry.m_iCalls,
                               entry.m_dLongest);
    }
    return report;
}

void Profiler::Sample(const char* name, bool start)
{
    ProfilerState& state = State();
    if (state.m_bRunning)
        state.m_Samples.push_back({name, PerfTimer::ReadTicks(), start});
}

bool Profiler::IsRunning()
{
    return State().m_bRunning;
}

}  // namespace Glim
