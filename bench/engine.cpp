// The engine's per-update and per-property paths. Message 18 goes through
// the hub to 2,000 registered widgets on every update; the reference is the
// same virtual HandleEditorCommand calls over a plain vector of the same
// widgets. SetProperty("Left") by name is measured against SetPropertyAt by
// index with the same text; both move the widget. Each figure also counts
// heap allocations per call.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/TestWidget.h"
#include "engine/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/hxLayoutManager.h"
#include "engine/hxMessageHub.h"
#include "framework/GlimAppBase.h"

namespace {

std::atomic<long long> g_allocations{0};

} // namespace

// The counting replacements below pair malloc with free; GCC 12 mistakes the
// inlined pair for a new/free mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr int kWidgetCount = 2000;

// Answers every message with 0 at once, as widgets do for codes they ignore.
class QuietWidget : public EngineTest::TestWidget {
public:
    using TestWidget::TestWidget;
    int HandleEditorCommand(hxEditorMessage*, int, const char*) override { return 0; }
};

std::unique_ptr<hxWidget> MakeQuiet(const hxWidgetCreateInfo* info)
{
    return std::make_unique<QuietWidget>(*info);
}

class BenchApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

struct Engine {
    Engine()
    {
        app.m_iWidth = 1024;
        app.m_iHeight = 768;
        app.m_iContentWidth = 1024;
        hxRegisterWidgetClass("Quiet", MakeQuiet);
        hxInitEngine(&app, false);
        char name[32];
        for (int i = 0; i < kWidgetCount; ++i) {
            std::snprintf(name, sizeof name, "Scene_Widget_%04d", i);
            flat.push_back(g_pLayoutManager->CreateWidget("Quiet", name, nullptr, ""));
        }
    }
    ~Engine()
    {
        hxShutdownEngine();
        app.ProcessDeferredDeletes();
    }
    BenchApp app;
    std::vector<hxWidget*> flat;
};

Engine& GetEngine()
{
    static Engine engine;
    return engine;
}

void CountAllocations(benchmark::State& state, long long before)
{
    state.counters["allocs/call"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_HubTick(benchmark::State& state)
{
    GetEngine();
    hxMsgTick message;
    const long long before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(hxSendMessage(&message, hxDeliverEveryone, nullptr));
    CountAllocations(state, before);
}

void BM_FlatVirtualTick(benchmark::State& state)
{
    Engine& engine = GetEngine();
    hxMsgTick message;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        int answer = 0;
        for (hxWidget* widget : engine.flat) {
            answer = widget->HandleEditorCommand(&message, hxDeliverEveryone, nullptr);
            if (answer != 0)
                break;
        }
        benchmark::DoNotOptimize(answer);
    }
    CountAllocations(state, before);
}

void BM_SetPropertyByName(benchmark::State& state)
{
    hxWidget* widget = GetEngine().flat[kWidgetCount / 2];
    const long long before = g_allocations.load();
    for (auto _ : state)
        widget->SetProperty("Left", "12.5", 0);
    CountAllocations(state, before);
}

void BM_SetPropertyAtIndex(benchmark::State& state)
{
    hxWidget* widget = GetEngine().flat[kWidgetCount / 2];
    const int index = widget->GetPropertyTable()->Find("Left");
    const long long before = g_allocations.load();
    for (auto _ : state)
        widget->SetPropertyAt(index, "12.5", 0);
    CountAllocations(state, before);
}

BENCHMARK(BM_HubTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatVirtualTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetPropertyByName);
BENCHMARK(BM_SetPropertyAtIndex);

// Prints the figures as usual, then each engine figure as a ratio to its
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
        Ratio("Message 18 through the hub to 2,000 widgets", "BM_HubTick",
              "the same virtual calls over a plain vector", "BM_FlatVirtualTick");
        Ratio("SetProperty(\"Left\") by name", "BM_SetPropertyByName", "SetPropertyAt by index",
              "BM_SetPropertyAtIndex");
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
