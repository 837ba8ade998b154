/*
 * Turns the platform's performance counter into whole milliseconds since a movable base, keeping
 * the last result for later readers, and hands out raw ticks with their cached rate.
 */
#include "framework/PerfTimer.h"

#include "platform/system/Clock.h"

namespace Glim {

namespace {

// Plain data, constant-initialised: valid before any static constructor runs.
constinit uint64_t gPerformanceBase = 0;
constinit double gLastElapsedMs = 0;
constinit uint64_t gTicksPerSecond = 0;

}  // namespace

uint64_t PerfTimer::ElapsedMs()
{
    uint64_t frequency = Platform::PerformanceFrequency();
    // Multiplying before dividing keeps the milliseconds: 25,000 ticks at 10,000,000 per second
    // give 2, the remainder dropped.
    uint64_t elapsed = frequency == 0 ? 0 : (Platform::PerformanceCounter() - gPerformanceBase) * 1000 / frequency;
    gLastElapsedMs = static_cast<double>(elapsed);
    return elapsed;
}

void PerfTimer::ResetBase()
{
    gPerformanceBase = Platform::PerformanceCounter();
}

double PerfTimer::LastElapsedMs()
{
    return gLastElapsedMs;
}

uint64_t PerfTimer::GetTicksPerSecond()
{
    if (gTicksPerSecond == 0) {
        gTicksPerSecond = CalibrateTicks();
        // A zero rate is stored as 1, so callers can divide by it.
        if (gTicksPerSecond < 1)
            gTicksPerSecond = 1;
    }
    return gTicksPerSecond;
}

uint64_t PerfTimer::CalibrateTicks()
{
    return Platform::PerformanceFrequency();
}

uint64_t PerfTimer::ReadTicks()
{
    return Platform::PerformanceCounter();
}

}  // namespace Glim
