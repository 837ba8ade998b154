#pragma once

// Timing shared by the drawing benchmarks: each case pairs our operation with
// the reference that produces the same pixels (pixman, pixman_fill or
// memcpy). The two run interleaved, round after round, so that a busy machine
// slows both alike; the table at the end gives the median of the per-round
// ratios (our time / reference time) beside the goal of each case.
//
// Options: --filter=<text> runs the cases whose name contains the text,
// --rounds=<n> sets the number of rounds (default 15). Pin the run to one core
// (taskset -c N) for figures worth quoting.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Bench {

// Keeps the compiler from dropping work whose result is only in memory.
inline void Clobber() {
    asm volatile("" : : : "memory");
}

class Pairs {
public:
    // goal: the highest acceptable ratio our time / reference time.
    void Add(std::string name, std::string reference, double goal, std::function<void()> ours,
             std::function<void()> referenceRun) {
        mCases.push_back({std::move(name), std::move(reference), goal, std::move(ours), std::move(referenceRun), {}, {}});
    }

    // The same with an untimed step before every call on each side (to put
    // a destination back as it was, so that repeated blends do not turn it
    // into another kind of picture).
    void AddPrepared(std::string name, std::string reference, double goal, std::function<void()> oursPrepare,
                     std::function<void()> ours, std::function<void()> referencePrepare,
                     std::function<void()> referenceRun) {
        mCases.push_back({std::move(name), std::move(reference), goal, std::move(ours), std::move(referenceRun),
                          std::move(oursPrepare), std::move(referencePrepare)});
    }

    // Runs the cases the command line selects and prints the closing table;
    // returns the process exit code.
    int Run(int argc, char** argv) {
        std::string filter;
        int rounds = 15;
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--filter=", 9) == 0) {
                filter = argv[i] + 9;
            } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
                rounds = std::max(1, std::atoi(argv[i] + 9));
            } else {
                std::fprintf(stderr, "usage: %s [--filter=<text>] [--rounds=<n>]\n", argv[0]);
                return 2;
            }
        }
        struct Row {
            const Case* item;
            double ours;
            double reference;
            double ratio;
        };
        std::vector<Row> rows;
        for (const Case& item : mCases) {
            if (!filter.empty() && item.name.find(filter) == std::string::npos) {
                continue;
            }
            const int oursCount = Calibrate(item.ours, item.oursPrepare);
            const int referenceCount = Calibrate(item.reference, item.referencePrepare);
            std::vector<double> ours;
            std::vector<double> reference;
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round) {
                const double a = TimeOf(item.ours, item.oursPrepare, oursCount);
                const double b = TimeOf(item.reference, item.referencePrepare, referenceCount);
                ours.push_back(a);
                reference.push_back(b);
                ratios.push_back(b > 0 ? a / b : 0.0);
            }
            rows.push_back({&item, Median(ours), Median(reference), Median(ratios)});
            std::fprintf(stderr, "  %-44s %.3f\n", item.name.c_str(), rows.back().ratio);
        }
        std::printf("\n%-44s %11s %11s  %-22s %6s %6s\n", "case (median of interleaved rounds)", "ours us",
                    "ref us", "reference", "ratio", "goal");
        int missed = 0;
        for (const Row& row : rows) {
            const bool met = row.ratio <= row.item->goal;
            missed += met ? 0 : 1;
            std::printf("%-44s %11.2f %11.2f  %-22s %6.2f %6.2f%s\n", row.item->name.c_str(), row.ours * 1e6,
                        row.reference * 1e6, row.item->referenceName.c_str(), row.ratio, row.item->goal,
                        met ? "" : "  above goal");
        }
        std::printf("%d of %zu cases within their goal\n", static_cast<int>(rows.size()) - missed, rows.size());
        return 0;
    }

private:
    struct Case {
        std::string name;
        std::string referenceName;
        double goal;
        std::function<void()> ours;
        std::function<void()> reference;
        std::function<void()> oursPrepare;
        std::function<void()> referencePrepare;
    };

    // Seconds per call over count calls; a prepare step runs before each
    // call, outside the timing.
    static double TimeOf(const std::function<void()>& fn, const std::function<void()>& prepare, int count) {
        using Clock = std::chrono::steady_clock;
        if (!prepare) {
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i) {
                fn();
                Clobber();
            }
            const std::chrono::duration<double> elapsed = Clock::now() - start;
            return elapsed.count() / count;
        }
        Clock::duration total{};
        for (int i = 0; i < count; ++i) {
            prepare();
            Clobber();
            const auto start = Clock::now();
            fn();
            Clobber();
            total += Clock::now() - start;
        }
        return std::chrono::duration<double>(total).count() / count;
    }

    // Calls per round so that a round lasts about 3 ms.
    static int Calibrate(const std::function<void()>& fn, const std::function<void()>& prepare) {
        TimeOf(fn, prepare, 1);
        int count = 1;
        while (count < (1 << 24)) {
            const double t = TimeOf(fn, prepare, count) * count;
            if (t >= 0.003) {
                break;
            }
            count *= t < 0.0003 ? 8 : 2;
        }
        return count;
    }

    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
