// The image cache's three costs, each beside a reference measured in the same
// run: the first lookup of a 512 x 512 PNG (decode, image, alpha analysis,
// hit mask) against ImageLib::GetImage of the same file; warm lookups of
// 2,000 cached names as widgets pass them (mixed case) against
// std::map::find of the same names already lower-cased; and a Trim of 400
// entries of 2 MB each (812 MB, 321 unloads to come under 160 MB) against
// sorting the same 400 entries by last use.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/hxEngine.h"
#include "engine/hxImageCache.h"
#include "framework/GlimAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/ImageLib.h"
#include "graphics/Transform.h"
#include "platform/GameClock.h"
#include "platform/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

constexpr int kWarmEntries = 2000;
constexpr int kTrimEntries = 400;
constexpr int kTrimSide = 512;

class BenchApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

class BenchGame final : public hxGameHooks {
public:
    void HintLeaveSkipMode() override {}
    void InventoryLayoutsCleared() override {}
    void InGameMenuLayoutsCleared() override {}
    int GetGameState() override { return state; }
    int state = 1;
};

// Pictures of a given size without pixels: the cache only reads the size.
class SizeLoader final : public hxImageLoader {
public:
    explicit SizeLoader(int side) : m_side(side) {}
    void LoadImageWithHitMask(const std::string&, std::unique_ptr<Glim::DDImage>& image,
                              std::unique_ptr<Glim::HitMask>& hitMask) override
    {
        image = std::make_unique<Glim::DDImage>(nullptr);
        image->Resize(m_side, m_side);
        hitMask = Glim::HitMask::HitMaskFull(m_side, m_side);
    }
    std::unique_ptr<ImageLib::Image> ReadPixels(const std::string&) override { return nullptr; }
    std::unique_ptr<Glim::DDImage> CreateImage() override { return std::make_unique<Glim::DDImage>(nullptr); }

private:
    int m_side;
};

// A data folder with one PNG, the store on it, the game clock and the hooks.
struct Setup {
    Setup()
    {
        Platform::SetTraceSink([](std::string_view) {});
        folder = std::filesystem::temp_directory_path() / ("velmora_bench_imagecache_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "bench");
        auto picture = ImageLib::Image::Create(512, 512);
        std::mt19937 random(7);
        for (size_t i = 0; i < picture->GetPixelCount(); ++i)
            picture->GetBits()[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | (random() & 0x00FFFFFFu);
        if (!ImageLib::WritePng((folder / "bench" / "picture.png").string(), *picture))
            std::fprintf(stderr, "cannot write the benchmark's PNG\n");
        Glim::GroupFileStore::Init(folder.string() + "\\");
        hxGameClock::Start();
        hxSetGameHooks(&game);
    }
    ~Setup()
    {
        hxSetGameHooks(nullptr);
        Glim::GroupFileStore::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    BenchApp app;
    BenchGame game;
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

void BM_CacheFirstLookupPng(benchmark::State& state)
{
    Setup& setup = GetSetup();
    hxImageCache cache(&setup.app, hxCreateAppImageLoader(&setup.app), nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.GetImage("bench\\picture"));
        state.PauseTiming();
        cache.Unload("bench\\picture");
        state.ResumeTiming();
    }
}

void BM_ImageLibGetImagePng(benchmark::State& state)
{
    GetSetup();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageLib::GetImage("bench\\picture", true));
}

std::vector<std::string> WarmNames()
{
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < kWarmEntries; ++i) {
        std::snprintf(name, sizeof name, "Screens\\Scene_%02d\\Object_%04d.png", i % 24, i);
        names.push_back(name);
    }
    // Widgets ask in no particular order.
    std::shuffle(names.begin(), names.end(), std::mt19937(11));
    return names;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

void BM_CacheWarmLookups(benchmark::State& state)
{
    GetSetup();
    hxImageCache cache(nullptr, std::make_unique<SizeLoader>(4), nullptr);
    const std::vector<std::string> names = WarmNames();
    for (const std::string& name : names)
        cache.GetImage(name);
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(cache.GetImage(name));
    }
    state.SetItemsProcessed(state.iterations() * kWarmEntries);
}

void BM_MapFindLowerCased(benchmark::State& state)
{
    std::vector<std::string> names = WarmNames();
    std::map<std::string, std::unique_ptr<int>> map;
    for (std::string& name : names) {
        name = Lower(name);
        map.emplace(name, std::make_unique<int>(0));
    }
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(map.find(name)->second.get());
    }
    state.SetItemsProcessed(state.iterations() * kWarmEntries);
}

std::vector<std::string> TrimNames()
{
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < kTrimEntries; ++i) {
        std::snprintf(name, sizeof name, "screens\\scene_%02d\\layer_%03d.png", (i * 7) % 24, i);
        names.push_back(name);
    }
    return names;
}

void BM_CacheTrim400(benchmark::State& state)
{
    Setup& setup = GetSetup();
    const std::vector<std::string> names = TrimNames();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<hxImageCache>(nullptr, std::make_unique<SizeLoader>(kTrimSide), nullptr);
        setup.game.state = 1;
        for (const std::string& name : names)
            cache->GetImage(name);
        setup.game.state = 2;
        state.ResumeTiming();
        cache->Trim();
        state.PauseTiming();
        if (cache->GetMemoryMB() > hxImageCache::kMemoryCeilingMB)
            state.SkipWithError("Trim left the cache above its ceiling");
        cache.reset();
        state.ResumeTiming();
    }
}

void BM_SortByLastUse400(benchmark::State& state)
{
    const std::vector<std::string> names = TrimNames();
    struct Record {
        float time;
        const std::string* name;
    };
    std::mt19937 random(3);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Record> records;
        records.reserve(names.size());
        for (const std::string& name : names)
            records.push_back({ static_cast<float>(random() % 100000) / 10.0f, &name });
        state.ResumeTiming();
        std::stable_sort(records.begin(), records.end(),
                         [](const Record& a, const Record& b) { return a.time < b.time; });
        benchmark::DoNotOptimize(records.data());
    }
}

BENCHMARK(BM_CacheFirstLookupPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageLibGetImagePng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheWarmLookups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapFindLowerCased)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheTrim400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortByLastUse400)->Unit(benchmark::kMicrosecond);

// Prints the figures as usual, then each cache figure as a ratio to its
// reference measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_times[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Ratio("First lookup of a 512 x 512 PNG through the cache", "BM_CacheFirstLookupPng",
              "ImageLib::GetImage of the same file", "BM_ImageLibGetImagePng");
        Ratio("Warm lookups among 2,000 entries", "BM_CacheWarmLookups",
              "std::map::find of the same lower-cased names", "BM_MapFindLowerCased");
        Ratio("Trim of 400 entries over the ceiling", "BM_CacheTrim400",
              "sorting the same entries by last use", "BM_SortByLastUse400");
    }

private:
    void Ratio(const char* what, const std::string& measured, const char* reference, const std::string& base)
    {
        const auto a = m_times.find(measured);
        const auto b = m_times.find(base);
        if (a != m_times.end() && b != m_times.end() && b->second > 0)
            GetOutputStream() << what << ": " << a->second / b->second << "x " << reference << " (CPU time)\n";
    }
    std::map<std::string, double> m_times;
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
