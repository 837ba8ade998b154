// A scene's entry: a new scene object adding 300 targets, 100 pickables and
// 50 usable pairs over 500 Bitmap widgets and refreshing them, against the
// callback-property writes of those records alone (the part no bookkeeping
// can avoid). The ratio is the cost of the scene base's bookkeeping.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameCursor.h"
#include "gameplay/HiddenObjectGame.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

// One pass touches 300 + 100 + 2 * 50 = 500 widgets, since a usable pair is an item and a zone.
// Both benchmarks and the widget creation in Engine take their sizes from these three constants,
// so they stay in step.
constexpr int kTargets = 300;
constexpr int kPickables = 100;
constexpr int kUsablePairs = 50;

class BenchScene : public THiddenObjectGame {
public:
    bool MakeHintSteps() override { return false; }
    void HintRecharged() override {}
};

// The pointer as a scene sees it, without a window behind it.
class BenchCursor : public TCursorInterface {
public:
    void LoadCursorLayout() override {}
    void AttachItem(hxWidget*, int, bool) override {}
    void DetachItem() override {}
    void SetTargetWidget(hxWidget*, ThxFunctorBase*) override {}
    // The kind is the one piece of state kept here, so that GetKind returns what was last set; it
    // starts at 1.
    void SetKind(int kind) override { m_iKind = kind; }
    int GetKind() override { return m_iKind; }
    hxWidget* GetAttachedItem() override { return nullptr; }
    void ProcessItemReturn() override {}
    void DelayItemReturn() override {}
    void UpdatePointer() override {}
    int m_iKind = 1;
};

// Name("Target", 7) gives "Target7". Widgets are created and later looked up under names built
// here, so stems and index ranges must agree between Engine and the benchmarks.
std::string Name(const char* stem, int i)
{
    return stem + std::to_string(i);
}

struct Engine {
    Engine()
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velmora_scene_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        folder = pattern;
        Glim::GroupFileStore::Init(folder + "\\");
        Platform::SetTraceSink([](std::string_view) {});
        hxInitEngine(nullptr, false);
        // Stops at once on a failed creation, because BM_CallbackWritesAlone uses the result of
        // FindWidget without a null check.
        auto make = [&](const std::string& name) {
            if (g_pLayoutManager->CreateWidget("Bitmap", name.c_str(), nullptr, "") == nullptr)
                std::abort();
        };
        for (int i = 0; i < kTargets; ++i)
            make(Name("Target", i));
        for (int i = 0; i < kPickables; ++i)
            make(Name("Pickable", i));
        for (int i = 0; i < kUsablePairs; ++i) {
            make(Name("Item", i));
            make(Name("Zone", i));
        }
    }
    ~Engine()
    {
        // Reverse order of the constructor: the engine goes before the file store, and the folder
        // is deleted last.
        hxShutdownEngine();
        Glim::GroupFileStore::Shutdown();
        std::system(("rm -rf " + folder).c_str());
    }
    std::string folder;
};

// Built on the first call and kept until the program exits, so both benchmarks, and repeated runs
// of each, share one set of widgets. Calling it ahead of the timing loop keeps the set-up out of
// the figures.
Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

void BM_SceneEntryRecords(benchmark::State& state)
{
    TheEngine();
    // Declared outside the loop so that it outlives each scene that is given its address.
    BenchCursor cursor;
    for (auto _ : state) {
        // A new scene per iteration starts with no records; its construction and destruction are
        // part of the measured time, as is building the name strings below.
        BenchScene scene;
        scene.SetCursor(&cursor);
        for (int i = 0; i < kTargets; ++i)
            scene.AddTargetObject(Name("Target", i), 14);
        for (int i = 0; i < kPickables; ++i)
            scene.AddPickableObject(Name("inv", i), "item", Name("Pickable", i), "", true, false);
        for (int i = 0; i < kUsablePairs; ++i)
            scene.AddUsableObject(Name("Zone", i), Name("Item", i), true, 2, false, false);
        scene.RefreshWidgets();
        benchmark::DoNotOptimize(scene.m_TargetObjects.data());
    }
    state.SetItemsProcessed(state.iterations() * (kTargets + kPickables + 2 * kUsablePairs));
}

void BM_CallbackWritesAlone(benchmark::State& state)
{
    TheEngine();
    // The names are made before timing starts, so this loop pays for the lookup and three property
    // writes per widget, 1,500 writes a pass, but not for string building.
    std::vector<std::string> names;
    for (int i = 0; i < kTargets; ++i)
        names.push_back(Name("Target", i));
    for (int i = 0; i < kPickables; ++i)
        names.push_back(Name("Pickable", i));
    for (int i = 0; i < kUsablePairs; ++i) {
        names.push_back(Name("Item", i));
        names.push_back(Name("Zone", i));
    }
    for (auto _ : state) {
        for (const std::string& name : names) {
            hxWidget* widget = g_pLayoutManager->FindWidget(name.c_str());
            widget->SetProperty("OnClickCallback", "OnTargetObjectClickCallback0", 0);
            widget->SetProperty("OnMouseEnterCallback", "OnTargetObjectMOuseEnterCallback0", 0);
            widget->SetProperty("OnMouseLeaveCallback", "OnTargetObjectMouseLeaveCallback0", 0);
        }
    }
    // names holds the same 500 entries that BM_SceneEntryRecords counts per iteration, so the two
    // items-per-second figures compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

} // namespace

BENCHMARK(BM_SceneEntryRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallbackWritesAlone)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
