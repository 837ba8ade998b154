#pragma once

// The one support of every benchmark in bench/: each case pairs our
// operation with a reference that does the same work on the same data,
// measured in the same run. The two sides run interleaved, round after round,
// so that a busy or throttled machine slows both alike; the closing table
// gives, per case, the median time of each side, the median of the per-round
// ratios (our time / reference time), heap allocations per call of each side
// and the goal (the highest acceptable ratio), if the case has one.
//
//     Bench::Pairs pairs;
//     pairs.Add("name", "reference name", goal_or_Bench::kNoGoal,
//               [&] { /* ours */ }, [&] { /* reference */ });
//     return pairs.Run(argc, argv);   // in main, after all Add calls
//
// A case may have no reference (null): the table gives its time alone.
//
// Inside a side (on the thread that runs the case):
//   Bench::Untimed(fn)  runs fn outside the timing and the allocation count
//                       (set-up that must come before every call)
//   Bench::Keep(value)  keeps the compiler from dropping a result
//   Bench::Clobber()    the same for results written only to memory
// Set-up before the first call of a side: a case's first call is a warm-up
// outside the timing. Each side calls its own function count times in a row
// per round, so state one side needs can be switched in lazily (inside
// Untimed) when the side starts: Bench::Stage<T> does that for set-ups that
// cannot live side by side (one engine, one application, one sound system).
//
// Allocations are counted by a replaced global operator new linked into every
// benchmark (support/Allocations.cpp); only the calling thread's count.
//
// Options (command line, or the environment for `make bench`):
//   --filter=<text>  BENCH_FILTER  cases whose name contains the text
//   --rounds=<n>     BENCH_ROUNDS  rounds per case (default 15; 2 or 3 for
//                                  a quick check)
//   --cpu=<n>        BENCH_CPU     pin the run to core n; figures worth
//                                  quoting come from a pinned run
//   --cpu-time                     also time each side in process CPU time
//                                  (ratio column "cpu"); Pairs::ShowCpuTime
//                                  turns it on for cases waiting on a disk
// A run prints each case's ratio on stderr as it finishes, then the table on
// stdout; it returns 0 unless an option is wrong.
//
// Moving a Google Benchmark file here: each BM_ pair becomes one Add (a
// range of arguments, a loop of Adds); PauseTiming/ResumeTiming become
// Untimed, DoNotOptimize Keep, ClobberMemory Clobber; a static fixture
// becomes a local of main; drop the reporter, the counters and any own
// operator new (the table counts allocations). Helpers shared by several
// benchmarks: Frame2D.h (a game-like 2-D frame), Display3D.h (the 3-D
// display path), OggMemory.h (vorbisfile over a sound file in memory).

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Bench {

constexpr double kNoGoal = 0.0;

// Keeps the compiler from dropping work whose result is only in memory.
inline void Clobber() {
    asm volatile("" : : : "memory");
}

// Keeps the compiler from dropping the computation of value.
template <class T>
inline void Keep(const T& value) {
    asm volatile("" : : "m"(value) : "memory");
}

namespace Detail {

// Heap allocations made by this thread so far (support/Allocations.cpp).
inline thread_local uint64_t tAllocations = 0;

// What Untimed took out of the current measurement.
struct Excluded {
    std::chrono::steady_clock::duration wall{};
    double cpu = 0.0;
    uint64_t allocations = 0;
};
inline Excluded gExcluded;
inline bool gCpuTime = false;

inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace Detail

// Heap allocations (global operator new) made by the calling thread so far.
inline uint64_t AllocationCount() {
    return Detail::tAllocations;
}

// Runs fn outside the timing and the allocation count of the case running.
template <class Fn>
inline void Untimed(Fn&& fn) {
    using Clock = std::chrono::steady_clock;
    Clobber();
    const uint64_t allocations = Detail::tAllocations;
    const double cpu = Detail::gCpuTime ? Detail::ProcessCpuSeconds() : 0.0;
    const auto start = Clock::now();
    fn();
    Clobber();
    Detail::gExcluded.wall += Clock::now() - start;
    if (Detail::gCpuTime) {
        Detail::gExcluded.cpu += Detail::ProcessCpuSeconds() - cpu;
    }
    Detail::gExcluded.allocations += Detail::tAllocations - allocations;
}

// One set-up at a time, for cases whose set-ups cannot live side by side.
// Use(key, make) returns the object of key; when the last call asked for
// another key it drops that object first, then calls make() (which returns a
// std::unique_ptr<T>), both outside the timing.
template <class T>
class Stage {
public:
    template <class Make>
    T& Use(int key, Make&& make) {
        if (!mObject || key != mKey) {
            Untimed([&] {
                mObject.reset();
                mObject = make();
                mKey = key;
            });
        }
        return *mObject;
    }
    void Reset() { mObject.reset(); }

private:
    std::unique_ptr<T> mObject;
    int mKey = 0;
};

class Pairs {
public:
    // goal: the highest acceptable ratio our time / reference time, or
    // kNoGoal.
    void Add(std::string name, std::string reference, double goal, std::function<void()> ours,
             std::function<void()> referenceRun) {
        mCases.push_back({std::move(name), std::move(reference), goal, std::move(ours), std::move(referenceRun)});
    }

    // The same with an untimed step before every call on each side (to put
    // a destination back as it was, so that repeated blends do not turn it
    // into another kind of picture).
    void AddPrepared(std::string name, std::string reference, double goal, std::function<void()> oursPrepare,
                     std::function<void()> ours, std::function<void()> referencePrepare,
                     std::function<void()> referenceRun) {
        Add(std::move(name), std::move(reference), goal, WithPrepare(std::move(oursPrepare), std::move(ours)),
            WithPrepare(std::move(referencePrepare), std::move(referenceRun)));
    }

    // Also times every side in process CPU time (for cases that wait on a
    // disk, where wall time mostly measures the disk).
    void ShowCpuTime() { Detail::gCpuTime = true; }

    // Runs the cases the options select and prints the closing table;
    // returns the process exit code.
    int Run(int argc, char** argv) {
        Options options;
        if (!options.Read(argc, argv)) {
            return 2;
        }
        if (options.cpu >= CPU_SETSIZE) {
            std::fprintf(stderr, "no core %d\n", options.cpu);
            return 2;
        }
        if (options.cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(options.cpu, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) {
                std::fprintf(stderr, "cannot pin the run to core %d\n", options.cpu);
                return 2;
            }
        }
        std::vector<Row> rows;
        for (const Case& item : mCases) {
            if (!options.filter.empty() && item.name.find(options.filter) == std::string::npos) {
                continue;
            }
            rows.push_back(Measure(item, options.rounds));
            std::fprintf(stderr, "  %-48s %.3f\n", item.name.c_str(), item.reference ? rows.back().ratio : rows.back().ours);
        }
        PrintTable(rows);
        return 0;
    }

private:
    struct Case {
        std::string name;
        std::string referenceName;
        double goal;
        std::function<void()> ours;
        std::function<void()> reference;
    };

    struct Row {
        const Case* item;
        double ours;
        double reference;
        double ratio;
        double cpuRatio;
        double oursAllocations;
        double referenceAllocations;
    };

    // Seconds per call (wall and CPU) and allocations over count calls.
    struct Sample {
        double wall;
        double cpu;
        uint64_t allocations;
    };

    struct Options {
        std::string filter;
        int rounds = 15;
        int cpu = -1;

        bool Read(int argc, char** argv) {
            if (const char* text = std::getenv("BENCH_FILTER")) {
                filter = text;
            }
            if (const char* text = std::getenv("BENCH_ROUNDS")) {
                rounds = std::max(1, std::atoi(text));
            }
            if (const char* text = std::getenv("BENCH_CPU")) {
                cpu = std::atoi(text);
            }
            for (int i = 1; i < argc; ++i) {
                if (std::strncmp(argv[i], "--filter=", 9) == 0) {
                    filter = argv[i] + 9;
                } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
                    rounds = std::max(1, std::atoi(argv[i] + 9));
                } else if (std::strncmp(argv[i], "--cpu=", 6) == 0) {
                    cpu = std::atoi(argv[i] + 6);
                } else if (std::strcmp(argv[i], "--cpu-time") == 0) {
                    Detail::gCpuTime = true;
                } else {
                    std::fprintf(stderr, "usage: %s [--filter=<text>] [--rounds=<n>] [--cpu=<core>] [--cpu-time]\n",
                                 argv[0]);
                    return false;
                }
            }
            return true;
        }
    };

    static std::function<void()> WithPrepare(std::function<void()> prepare, std::function<void()> run) {
        if (!prepare) {
            return run;
        }
        return [prepare = std::move(prepare), run = std::move(run)] {
            Untimed(prepare);
            run();
        };
    }

    static Sample TimeOf(const std::function<void()>& fn, int count) {
        using Clock = std::chrono::steady_clock;
        Detail::gExcluded = {};
        const uint64_t allocations = Detail::tAllocations;
        const double cpu = Detail::gCpuTime ? Detail::ProcessCpuSeconds() : 0.0;
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            fn();
            Clobber();
        }
        const auto wall = Clock::now() - start - Detail::gExcluded.wall;
        Sample sample;
        sample.wall = std::chrono::duration<double>(wall).count() / count;
        sample.cpu =
            Detail::gCpuTime ? (Detail::ProcessCpuSeconds() - cpu - Detail::gExcluded.cpu) / count : 0.0;
        sample.allocations = Detail::tAllocations - allocations - Detail::gExcluded.allocations;
        return sample;
    }

    // Calls per round so that a side's round lasts about 3 ms of timed work.
    static int Calibrate(const std::function<void()>& fn) {
        TimeOf(fn, 1);  // warm-up: first-call set-up stays out of the figures
        int count = 1;
        while (count < (1 << 24)) {
            const double t = TimeOf(fn, count).wall * count;
            if (t >= 0.003) {
                break;
            }
            count *= t < 0.0003 ? 8 : 2;
        }
        return count;
    }

    static Row Measure(const Case& item, int rounds) {
        const int oursCount = Calibrate(item.ours);
        const int referenceCount = item.reference ? Calibrate(item.reference) : 1;
        std::vector<double> ours;
        std::vector<double> reference;
        std::vector<double> ratios;
        std::vector<double> cpuRatios;
        uint64_t oursAllocations = 0;
        uint64_t referenceAllocations = 0;
        for (int round = 0; round < rounds; ++round) {
            const Sample a = TimeOf(item.ours, oursCount);
            const Sample b = item.reference ? TimeOf(item.reference, referenceCount) : Sample{0.0, 0.0, 0};
            ours.push_back(a.wall);
            reference.push_back(b.wall);
            ratios.push_back(b.wall > 0 ? a.wall / b.wall : 0.0);
            cpuRatios.push_back(b.cpu > 0 ? a.cpu / b.cpu : 0.0);
            oursAllocations += a.allocations;
            referenceAllocations += b.allocations;
        }
        return {&item,
                Median(ours),
                Median(reference),
                Median(ratios),
                Median(cpuRatios),
                static_cast<double>(oursAllocations) / (static_cast<double>(oursCount) * rounds),
                static_cast<double>(referenceAllocations) / (static_cast<double>(referenceCount) * rounds)};
    }

    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    // A time in a unit that keeps three or four digits.
    static std::string Duration(double seconds) {
        char text[32];
        if (seconds >= 1.0) {
            std::snprintf(text, sizeof text, "%.3f s", seconds);
        } else if (seconds >= 1e-3) {
            std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
        } else if (seconds >= 1e-6) {
            std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
        } else {
            std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
        }
        return text;
    }

    // Small ratios keep their first digits.
    static std::string Ratio(double ratio) {
        char text[32];
        std::snprintf(text, sizeof text, ratio >= 0.1 || ratio == 0.0 ? "%.2f" : "%.4f", ratio);
        return text;
    }

    static std::string Allocations(double perCall) {
        char text[32];
        std::snprintf(text, sizeof text, perCall == std::floor(perCall) ? "%.0f" : "%.2f", perCall);
        return text;
    }

    static void PrintTable(const std::vector<Row>& rows) {
        const bool cpu = Detail::gCpuTime;
        std::printf("\n%-48s %12s %12s  %-30s %6s%s %6s %8s %10s\n", "case (median of interleaved rounds)", "ours",
                    "reference", "reference is", "ratio", cpu ? "    cpu" : "", "goal", "allocs", "ref allocs");
        int withGoal = 0;
        int missed = 0;
        for (const Row& row : rows) {
            if (!row.item->reference) {
                std::printf("%-48s %12s %12s  %-30s %6s%s %6s %8s %10s\n", row.item->name.c_str(),
                            Duration(row.ours).c_str(), "-", "-", "-", cpu ? "      -" : "", "-",
                            Allocations(row.oursAllocations).c_str(), "-");
                continue;
            }
            const double goal = row.item->goal;
            const bool met = goal == kNoGoal || row.ratio <= goal;
            withGoal += goal == kNoGoal ? 0 : 1;
            missed += met ? 0 : 1;
            char cpuText[16] = "";
            if (cpu) {
                std::snprintf(cpuText, sizeof cpuText, " %6s", Ratio(row.cpuRatio).c_str());
            }
            char goalText[16] = "     -";
            if (goal != kNoGoal) {
                std::snprintf(goalText, sizeof goalText, "%6.2f", goal);
            }
            std::printf("%-48s %12s %12s  %-30s %6s%s %s %8s %10s%s\n", row.item->name.c_str(),
                        Duration(row.ours).c_str(), Duration(row.reference).c_str(),
                        row.item->referenceName.c_str(), Ratio(row.ratio).c_str(), cpuText, goalText,
                        Allocations(row.oursAllocations).c_str(), Allocations(row.referenceAllocations).c_str(),
                        met ? "" : "  above goal");
        }
        if (withGoal > 0) {
            std::printf("%d of %d cases with a goal within it\n", withGoal - missed, withGoal);
        }
    }

    std::vector<Case> mCases;
};

// --- Pictures like a player's frame: alpha varies in every pixel. ---

// A fixed pseudo-random sequence, the same for ours and the reference.
class Random {
public:
    explicit Random(uint32_t seed) : mState(seed) {}
    uint32_t Next() {
        mState = mState * 1103515245u + 12345u;
        return mState >> 8;
    }
    int32_t Below(int32_t limit) { return static_cast<int32_t>(Next() % static_cast<uint32_t>(limit)); }

private:
    uint32_t mState;
};

// Opaque, colour varying with position and noise.
inline std::vector<uint32_t> MakeOpaque(int32_t width, int32_t height, uint32_t seed = 1) {
    Random random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t noise = random.Next() & 0x1F;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | ((x / 4 + noise) & 0xFF) << 16 |
                                                         ((y / 3 + noise) & 0xFF) << 8 | ((x + y) & 0xFF);
        }
    }
    return pixels;
}

// A sprite with a soft shadow, anti-aliased edges and noise: a smooth shape
// whose alpha falls off over the whole picture, with per-pixel noise, so
// nearly every pixel is translucent and runs of equal alpha are short.
inline std::vector<uint32_t> MakeSprite(int32_t width, int32_t height, uint32_t seed = 2) {
    Random random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double dx = (x - cx) / (width / 2.0);
            const double dy = (y - cy) / (height / 2.0);
            const double shape = std::clamp(1.1 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            const int noise = static_cast<int>(random.Next() % 61) - 30;
            const uint32_t alpha = static_cast<uint32_t>(std::clamp(static_cast<int>(shape * 250) + noise + 8, 1, 254));
            pixels[static_cast<size_t>(y) * width + x] = alpha << 24 | ((x * 7 + noise) & 0xFF) << 16 |
                                                         ((y * 5) & 0xFF) << 8 | ((x + y * 3) & 0xFF);
        }
    }
    return pixels;
}

// A glyph of an image font: rows of runs 1-6 pixels long, transparent,
// opaque or edge values in turn, like a rendered letter's rows.
inline std::vector<uint32_t> MakeGlyph(int32_t width, int32_t height, uint32_t seed) {
    Random random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        int kind = static_cast<int>(random.Next() % 3);
        while (x < width) {
            const int32_t run = std::min<int32_t>(1 + random.Below(6), width - x);
            for (int32_t k = 0; k < run; ++k, ++x) {
                const uint32_t alpha = kind == 0 ? 0u : (kind == 1 ? 255u : 16u + random.Next() % 224);
                pixels[static_cast<size_t>(y) * width + x] = alpha << 24 | 0xF0E0C0u;
            }
            kind = (kind + 1 + static_cast<int>(random.Next() % 2)) % 3;
        }
    }
    return pixels;
}

// A destination with alpha of its own (an off-screen layer).
inline std::vector<uint32_t> MakeLayer(int32_t width, int32_t height, uint32_t seed = 3) {
    std::vector<uint32_t> pixels = MakeOpaque(width, height, seed);
    Random random(seed + 1);
    for (uint32_t& p : pixels) {
        p = (p & 0xFFFFFF) | (96u + random.Next() % 160) << 24;
    }
    return pixels;
}

// The premultiplied form pixman composites.
inline std::vector<uint32_t> Premultiplied(std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) {
        const uint32_t a = p >> 24;
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        p = (a << 24) | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
    }
    return pixels;
}

}  // namespace Bench
