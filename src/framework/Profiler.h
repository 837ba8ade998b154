#pragma once

// Measures named sections in ticks of PerfTimer::ReadTicks. While running,
// Sample only appends {name, tick, start}; all bookkeeping waits for Stop,
// and its own cost is subtracted from the total time.
//
// Thread: main thread only.

#include <cstdint>
#include <string>

namespace Glim {

class Profiler {
public:
    // Forgets the previous results and starts measuring.
    static void Start();
    // Ends measuring; the results stay until the next Start.
    static void Stop();
    // "Total Time: ..." and one line per section in name order.
    static std::string Report();
    // Folds the samples into the section entries and empties the list.
    static void ProcessSamples();
    // A section starts (start true) or ends; ignored while not running.
    static void Sample(const char* name, bool start);
    static bool IsRunning();
};

// Samples the start of a section and, on leaving the scope, its end.
class ProfileScope {
public:
    explicit ProfileScope(const char* name) : m_name(name) { Profiler::Sample(m_name, true); }
    ~ProfileScope() { Profiler::Sample(m_name, false); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    const char* m_name;
};

}  // namespace Glim
