#pragma once

// A millisecond clock on the performance counter (the frames-per-second
// overlay) and the tick rate the profiler converts with. The profiler's ticks
// are the performance counter itself, so the tick rate is exact and
// calibration needs no busy wait (and works under the fake clock).
//
// Thread: main thread only.

#include <cstdint>

namespace Glim {

class PerfTimer {
public:
    // Milliseconds since the base; also stored as the last elapsed time.
    static uint64_t ElapsedMs();
    // The overlay starts a new second: the base becomes the current counter.
    static void ResetBase();
    // The value of the last ElapsedMs, as the overlay reads it.
    static double LastElapsedMs();
    // Cached; at least 1.
    static uint64_t GetTicksPerSecond();
    // Ticks per second of ReadTicks; 0 when the counter has no frequency.
    static uint64_t CalibrateTicks();
    // The profiler's tick stamp.
    static uint64_t ReadTicks();
};

}  // namespace Glim
