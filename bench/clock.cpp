// A frame's worth of clock reads (several hundred across animations, sounds,
// particles and timers) through the engine clocks, beside the same number of
// raw clock_gettime(CLOCK_MONOTONIC) calls in the same run. The ratio is
// what the clock formula, the pause state and the fake-clock indirection
// cost on top of the system call.

#include <ctime>

#include "BenchSupport.h"
#include "platform/system/GameClock.h"

namespace {

constexpr int kReadsPerFrame = 500;

// The pause state a case needs, switched outside the timing.
void SetPaused(bool paused)
{
    static bool current = false;
    if (paused != current) {
        Bench::Untimed(paused ? hxPauseGameTime : hxResumeGameTime);
        current = paused;
    }
}

} // namespace

int main(int argc, char** argv)
{
    hxGameClock::Start();   // as the entry point does, on the real clock
    auto raw = [] {
        for (int i = 0; i < kReadsPerFrame; ++i) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            Bench::Keep(now);
        }
    };
    Bench::Pairs pairs;
    pairs.Add("500 reads of hxClockTime", "500 clock_gettime", Bench::kNoGoal,
              [] {
                  for (int i = 0; i < kReadsPerFrame; ++i)
                      Bench::Keep(hxClockTime());
              },
              raw);
    pairs.Add("500 reads of hxGameTime, running", "500 clock_gettime", Bench::kNoGoal,
              [] {
                  SetPaused(false);
                  for (int i = 0; i < kReadsPerFrame; ++i)
                      Bench::Keep(hxGameTime());
              },
              raw);
    // While paused the frozen time is returned without reading the counter.
    pairs.Add("500 reads of hxGameTime, paused", "500 clock_gettime", Bench::kNoGoal,
              [] {
                  SetPaused(true);
                  for (int i = 0; i < kReadsPerFrame; ++i)
                      Bench::Keep(hxGameTime());
              },
              raw);
    const int code = pairs.Run(argc, argv);
    SetPaused(false);
    return code;
}
