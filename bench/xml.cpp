// Loading a layout-sized XML document (about 1 MB) through the file store,
// loose and from a group pack, beside TinyXML parsing the same bytes from
// memory. The ratio is the cost of the store path: the read, the copy into
// memory and the line-end pass.

#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"
#include "storage/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kDocumentBytes = 1 << 20;
constexpr const char* kLayoutName = "layouts\\bench.xml";

struct BenchData {
    std::filesystem::path root;
    std::string looseFolder;   // program form, ending in '\'
    std::string packFolder;
    std::string bytes;
};

BenchData g_data;

// Screens of widgets, each with attributes, an animation and a text, the
// shape of the game's layout files.
std::string MakeLayout(size_t targetBytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<layout name=\"bench\" version=\"3\">\r\n";
    for (int screen = 0; text.size() < targetBytes; ++screen) {
        const std::string screenName = "screen_" + std::to_string(screen);
        text += "    <screen name=\"" + screenName + "\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\" music=\"music\\" +
            screenName + ".ogg\">\r\n";
        for (int widget = 0; widget < 24; ++widget) {
            const std::string id = std::to_string(widget);
            text += "        <widget name=\"item_" + id + "\" type=\"image\" x=\"" + std::to_string(widget * 37 % 900) +
                "\" y=\"" + std::to_string(widget * 53 % 700) + "\" width=\"120\" height=\"48\" image=\"images\\" +
                screenName + "\\item_" + id + ".png\" alpha=\"255\" flags=\"61\">\r\n";
            text += "            <anim name=\"glow\" frames=\"8\" delay=\"40\" loop=\"1\" />\r\n";
            text += "            <text font=\"main\" colour=\"0xFFEECC\">Item " + id + " &amp; more</text>\r\n";
            text += "        </widget>\r\n";
        }
        text += "    </screen>\r\n";
    }
    text += "</layout>\r\n";
    return text;
}

bool SetUpData()
{
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    g_data.root = std::filesystem::temp_directory_path() / ("velmora_bench_xml_" + std::to_string(stamp));
    const std::filesystem::path loose = g_data.root / "loose";
    const std::filesystem::path packed = g_data.root / "packed";
    std::filesystem::create_directories(loose / "layouts");
    std::filesystem::create_directories(packed);
    g_data.looseFolder = loose.string() + "\\";
    g_data.packFolder = packed.string() + "\\";
    g_data.bytes = MakeLayout(kDocumentBytes);

    std::ofstream((loose / "layouts" / "bench.xml").string(), std::ios::binary) << g_data.bytes;
    const Glim::GroupFileStore::PackInput input {
        kLayoutName, 1, std::vector<uint8_t>(g_data.bytes.begin(), g_data.bytes.end())
    };
    return Glim::GroupFileStore::WriteGroupPack((packed / "bench.grp").string(), std::span(&input, 1)).Ok();
}

void LoadThroughStore(benchmark::State& state, const std::string& folder)
{
    Glim::GroupFileStore::Init(folder);
    for (auto _ : state) {
        TiXmlDocument document;
        if (!Glim::LoadXmlDocument(document, kLayoutName)) {
            state.SkipWithError(document.ErrorDesc());
            break;
        }
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_data.bytes.size()));
}

void BM_LoadLoose(benchmark::State& state)
{
    LoadThroughStore(state, g_data.looseFolder);
}

void BM_LoadPacked(benchmark::State& state)
{
    LoadThroughStore(state, g_data.packFolder);
}

void BM_ParseFromMemory(benchmark::State& state)
{
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(g_data.bytes.c_str());
        if (document.Error()) {
            state.SkipWithError(document.ErrorDesc());
            break;
        }
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_data.bytes.size()));
}

BENCHMARK(BM_ParseFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPacked)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& name, const std::string& reference) const
    {
        auto found = m_times.find(name);
        auto base = m_times.find(reference);
        if (found != m_times.end() && base != m_times.end() && base->second > 0)
            std::printf("%s / %s = %.2f\n", name.c_str(), reference.c_str(), found->second / base->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!SetUpData()) {
        std::fprintf(stderr, "bench_xml: cannot write the test data below %s\n", g_data.root.string().c_str());
        return 1;
    }
    std::printf("document: %zu bytes\n", g_data.bytes.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_LoadLoose", "BM_ParseFromMemory");
    reporter.PrintRatio("BM_LoadPacked", "BM_ParseFromMemory");

    Glim::GroupFileStore::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_data.root, ignored);
    benchmark::Shutdown();
    return 0;
}
