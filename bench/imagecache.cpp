// The image cache's three costs, each beside a reference measured in the same
// run: the first lookup of a 512 x 512 PNG (decode, image, alpha analysis,
// hit mask) against ImageLib::GetImage of the same file; warm lookups of
// 2,000 cached names as widgets pass them (mixed case) against
// std::map::find of the same names already lower-cased; and a Trim of 400
// entries of 2 MB each (812 MB, 321 unloads to come under 160 MB) against
// sorting the same 400 entries by last use.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "engine/images/hxImageCache.h"
#include "framework/GlimAppBase.h"
#include "graphics/surface/DDImage.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/Transform.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

// Sets up a scratch data folder, a stub application and stub game hooks, then registers three
// pairs of timed lambdas that pairs.Run executes at the end of main. Nothing is measured while the
// pairs are being added, so what the lambdas capture by reference has to stay alive in main until
// Run returns. The lookup pairs work on caches made beforehand, while the Trim pair builds a new
// cache for each measurement and keeps that work untimed. The Setup object is declared before the
// caches, so it is destroyed after them.
constexpr int kWarmEntries = 2000;
constexpr int kTrimEntries = 400;
constexpr int kTrimSide = 512;

class BenchApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

// The Trim benchmark changes the public state field directly, and GetGameState hands that value to
// whoever asks through the hooks.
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
        // Resizing gives the image its dimensions, and the full hit mask matches them, so an entry
        // costs no file access, decoding or alpha analysis.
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
        // An empty sink discards trace messages, which keeps them out of the printed results and
        // their output out of the timings.
        Platform::SetTraceSink([](std::string_view) {});
        // The process id keeps two runs at the same time from sharing, and deleting, one folder.
        folder = std::filesystem::temp_directory_path() / ("velmora_bench_imagecache_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "bench");
        auto picture = ImageLib::Image::Create(512, 512);
        // The fixed seed gives the same pixels in every run. Each third pixel has alpha 0x80 and
        // the others 0xFF, so the picture is a mix of translucent and opaque pixels, and the
        // random colours leave the PNG little to compress.
        std::mt19937 random(7);
        for (size_t i = 0; i < picture->GetPixelCount(); ++i)
            picture->GetBits()[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | (random() & 0x00FFFFFFu);
        if (!ImageLib::WritePng((folder / "bench" / "picture.png").string(), *picture))
            std::fprintf(stderr, "cannot write the benchmark's PNG\n");
        // The store is opened only after the picture is written, with a trailing backslash as the
        // folder separator.
        Glim::GroupFileStore::Init(folder.string() + "\\");
        hxGameClock::Start();
        hxSetGameHooks(&game);
    }
    ~Setup()
    {
        // The hooks are cleared first because they point at the game member, which is destroyed
        // after this body. The store is shut down before its folder is deleted.
        hxSetGameHooks(nullptr);
        Glim::GroupFileStore::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    BenchApp app;
    BenchGame game;
};

std::vector<std::string> WarmNames()
{
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < kWarmEntries; ++i) {
        // Index 25 gives Screens\Scene_01\Object_0025.png: 24 folders share the names, and the
        // object number keeps each one distinct.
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

std::vector<std::string> TrimNames()
{
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < kTrimEntries; ++i) {
        // The step of 7 puts neighbouring entries in different folders: index 5 gives 35 % 24 =
        // 11, so screens\scene_11\layer_005.png. Names are not in sorted order, yet stay unique
        // through the layer number.
        std::snprintf(name, sizeof name, "screens\\scene_%02d\\layer_%03d.png", (i * 7) % 24, i);
        names.push_back(name);
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    Setup setup;
    Bench::Pairs pairs;

    hxImageCache pngCache(&setup.app, hxCreateAppImageLoader(&setup.app), nullptr);
    if (pngCache.GetImage("bench\\picture") == nullptr) {
        std::fprintf(stderr, "the benchmark's PNG did not load\n");
        return 1;
    }
    // The check above left the picture cached. Without this unload the first timed lookup would be
    // a warm one.
    pngCache.Unload("bench\\picture");
    pairs.Add("first lookup of a 512 x 512 PNG", "ImageLib::GetImage", Bench::kNoGoal,
              [&] {
                  // The unload after each lookup makes the next one a miss again, and Untimed
                  // keeps its cost out of the figure.
                  Bench::Keep(pngCache.GetImage("bench\\picture"));
                  Bench::Untimed([&] { pngCache.Unload("bench\\picture"); });
              },
              [] { Bench::Keep(ImageLib::GetImage("bench\\picture", true)); });

    hxImageCache warmCache(nullptr, std::make_unique<SizeLoader>(4), nullptr);
    const std::vector<std::string> names = WarmNames();
    // Filling the cache before Run means the timed lookups find their entries. The 4 x 4 pictures
    // keep 2,000 entries small.
    for (const std::string& name : names)
        warmCache.GetImage(name);
    // The shuffle has a fixed seed, so this second call returns the same order as names, and both
    // sides look up the same sequence.
    std::vector<std::string> lowerNames = WarmNames();
    std::map<std::string, std::unique_ptr<int>> map;
    for (std::string& name : lowerNames) {
        name = Lower(name);
        map.emplace(name, std::make_unique<int>(0));
    }
    pairs.Add("2,000 warm lookups, mixed case", "std::map::find, lower-cased", Bench::kNoGoal,
              [&] {
                  for (const std::string& name : names)
                      Bench::Keep(warmCache.GetImage(name));
              },
              [&] {
                  for (const std::string& name : lowerNames)
                      Bench::Keep(map.find(name)->second.get());
              });

    const std::vector<std::string> trimNames = TrimNames();
    std::unique_ptr<hxImageCache> trimCache;
    struct Record {
        float time;
        const std::string* name;
    };
    std::vector<Record> records;
    std::mt19937 random(3);
    pairs.Add("Trim of 400 entries over the ceiling", "sort of 400 by last use", Bench::kNoGoal,
              [&] {
                  Bench::Untimed([&] {
                      // Trim unloads entries, so each measurement needs a newly filled cache.
                      trimCache = std::make_unique<hxImageCache>(nullptr, std::make_unique<SizeLoader>(kTrimSide),
                                                                 nullptr);
                      // The previous iteration left the state at 2. Loading under 1 and trimming
                      // under 2 means Trim runs in another game state than the one the entries
                      // were loaded in.
                      setup.game.state = 1;
                      for (const std::string& name : trimNames)
                          trimCache->GetImage(name);
                      setup.game.state = 2;
                  });
                  trimCache->Trim();
                  Bench::Untimed([&] {
                      // A Trim that stopped early would give a flattering time, so the run ends
                      // instead of reporting it.
                      if (trimCache->GetMemoryMB() > hxImageCache::kMemoryCeilingMB) {
                          std::fprintf(stderr, "Trim left the cache above its ceiling\n");
                          std::exit(1);
                      }
                      trimCache.reset();
                  });
              },
              [&] {
                  Bench::Untimed([&] {
                      // The records are refilled with new random times each round, since the
                      // previous sort left them ordered. A draw of 12345 becomes 1234.5. The name
                      // pointers refer to trimNames, which must not change meanwhile.
                      records.clear();
                      for (const std::string& name : trimNames)
                          records.push_back({static_cast<float>(random() % 100000) / 10.0f, &name});
                  });
                  std::stable_sort(records.begin(), records.end(),
                                   [](const Record& a, const Record& b) { return a.time < b.time; });
                  Bench::Keep(records.data());
              });
    return pairs.Run(argc, argv);
}
