/*
 * Routes time reads and waits through one atomically held source pointer, which starts at the
 * monotonic system clock and can be swapped. The counter, tick and millisecond forms all derive
 * from the same nanosecond interface, so they stay consistent under a fake source too.
 */
#include "platform/system/Clock.h"

#include <ctime>

namespace Platform {

namespace {

class RealTimeSource final : public TimeSource {
public:
    uint64_t NowNanoseconds() const override
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    }

    void Sleep(uint64_t nanoseconds) override
    {
        timespec wait { static_cast<time_t>(nanoseconds / 1000000000u), static_cast<long>(nanoseconds % 1000000000u) };
        // An interrupted nanosleep writes the time still to wait back into wait, so the next round
        // sleeps only the remainder.
        while (nanosleep(&wait, &wait) != 0) {
        }
    }
};

RealTimeSource g_realSource;
std::atomic<TimeSource*> g_source { &g_realSource };

} // namespace

void SetTimeSource(TimeSource* source)
{
    g_source.store(source ? source : &g_realSource, std::memory_order_release);
}

uint64_t NowNanoseconds()
{
    return g_source.load(std::memory_order_acquire)->NowNanoseconds();
}

void SleepNanoseconds(uint64_t nanoseconds)
{
    g_source.load(std::memory_order_acquire)->Sleep(nanoseconds);
}

void SleepMilliseconds(uint32_t milliseconds)
{
    SleepNanoseconds(static_cast<uint64_t>(milliseconds) * 1000000u);
}

uint64_t PerformanceCounter()
{
    return NowNanoseconds();
}

uint64_t PerformanceFrequency()
{
    return 1000000000u;
}

uint32_t TickCount()
{
    // The cast keeps the low 32 bits: 4294967295 ms is followed by 0.
    return static_cast<uint32_t>(NowNanoseconds() / 1000000u);
}

} // namespace Platform
