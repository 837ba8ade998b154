// The file store on a folder the size of a full game: 20,000 loose files and
// three packs of 10,000 entries each (one of them holding a 50 MB file).
//   Init          beside a bare recursive listing of the same folder (the
//                 operating system's share of the work)
//   FindEntry     lookups per second, names in mixed case
//   Read          the 50 MB packed file through the store beside pread on
//                 the pack at the same offsets, in the same 64 KiB pieces
// The tree is generated once per run into a temporary folder and removed at
// the end. The figures to quote are the ratios printed after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/FileSystem.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"

namespace Store = Glim::GroupFileStore;

namespace {

constexpr int kLooseFiles = 20000;
constexpr int kFilesPerFolder = 100;
constexpr int kPacks = 3;
constexpr int kPackEntries = 10000;
constexpr int kSoundEvery = 10;   // one packed entry in ten is a ".wav"
constexpr size_t kBigSize = size_t { 50 } << 20;
constexpr size_t kChunk = size_t { 64 } << 10;
constexpr const char* kBigName = "MOVIES\\INTRO.BIN";

std::vector<uint8_t> SmallBody(int seed, bool sound)
{
    std::vector<uint8_t> body(sound ? 64 : 48, static_cast<uint8_t>(seed));
    if (sound) {
        const char header[] = "RIFF\0\0\0\0WAVEfmt \x10\0\0\0";
        std::copy(header, header + 20, body.begin());
        std::copy_n("data", 4, body.begin() + 36);
    }
    return body;
}

struct Tree {
    std::filesystem::path root;
    std::string base;   // the store's form, ending in '\'
    std::vector<std::string> lookups;
    std::string bigPack;
    uint64_t bigOffset = 0;

    Tree()
    {
        root = std::filesystem::temp_directory_path() / ("velmora_bench_store_" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "cache");
        base = root.string() + "\\";

        std::vector<std::string> names;
        for (int i = 0; i < kLooseFiles; ++i) {
            std::string folder = "loose/d" + std::to_string(i / kFilesPerFolder);
            if (i % kFilesPerFolder == 0)
                std::filesystem::create_directories(root / folder);
            std::string file = "f" + std::to_string(i) + ".txt";
            std::ofstream(root / folder / file, std::ios::binary) << "loose file number " << i << '\n';
            names.push_back("loose\\d" + std::to_string(i / kFilesPerFolder) + "\\" + file);
        }

        for (int pack = 0; pack < kPacks; ++pack) {
            std::vector<Store::PackInput> inputs;
            for (int i = 0; i < kPackEntries; ++i) {
                bool sound = i % kSoundEvery == 0;
                std::string name = "pack" + std::to_string(pack) + "\\g" + std::to_string(i / kFilesPerFolder) + "\\e" +
                    std::to_string(i) + (sound ? ".wav" : ".dat");
                if (pack == kPacks - 1 && i == kPackEntries - 1) {
                    name = kBigName;
                    inputs.push_back({ name, 1, std::vector<uint8_t>(kBigSize, 0x5A) });
                } else {
                    inputs.push_back({ name, 1, SmallBody(i, sound) });
                }
                names.push_back(name);
            }
            std::string path = (root / ("data" + std::to_string(pack) + ".grp")).string();
            if (!Store::WriteGroupPack(path, inputs).Ok()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::abort();
            }
            bigPack = path;
        }

        auto pack = Platform::File::Open(bigPack, Platform::OpenMode::Read);
        for (const Store::DirectoryRecord& record : Store::ReadGroupDirectory(*pack).records) {
            if (record.name == kBigName)
                bigOffset = record.offset;
        }

        // Every seventh name, in lower case as game code tends to spell them.
        for (size_t i = 0; i < names.size(); i += 7) {
            std::string name = names[i];
            for (char& c : name) {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
            lookups.push_back(std::move(name));
        }

        // The first start captures the sound headers and writes the cache;
        // the timed starts are normal ones that read it.
        Store::Init(base);
    }
    ~Tree()
    {
        Store::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Tree& GetTree()
{
    static Tree tree;
    return tree;
}

void BM_Init(benchmark::State& state)
{
    Tree& tree = GetTree();
    for (auto _ : state)
        Store::Init(tree.base);
    state.counters["entries"] = Store::GetEntryCount();
}
BENCHMARK(BM_Init)->Unit(benchmark::kMillisecond);

size_t Walk(const std::string& folder)
{
    size_t files = 0;
    if (auto listing = Platform::ListFolder(folder)) {
        for (const Platform::FolderEntry& item : *listing)
            files += item.isFolder ? Walk(folder + item.name + "\\") : 1;
    }
    return files;
}

void BM_InitReferenceFolderWalk(benchmark::State& state)
{
    Tree& tree = GetTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(Walk(tree.base));
}
BENCHMARK(BM_InitReferenceFolderWalk)->Unit(benchmark::kMillisecond);

void BM_FindEntry(benchmark::State& state)
{
    Tree& tree = GetTree();
    Store::Init(tree.base);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Store::FindEntry(tree.lookups[next]));
        if (++next == tree.lookups.size())
            next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntry);

void BM_ReadPackedThroughStore(benchmark::State& state)
{
    Tree& tree = GetTree();
    Store::Init(tree.base);
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state) {
        Store::HandlePtr handle = Store::Open(kBigName);
        size_t total = 0;
        while (size_t got = Store::Read(buffer.data(), handle.get(), buffer.size()))
            total += got;
        if (total != kBigSize)
            state.SkipWithError("short read through the store");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_ReadPackedThroughStore)->Unit(benchmark::kMillisecond);

void BM_ReadPackedReferencePread(benchmark::State& state)
{
    Tree& tree = GetTree();
    auto pack = Platform::File::Open(tree.bigPack, Platform::OpenMode::Read);
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state) {
        size_t total = 0;
        while (total < kBigSize) {
            size_t got = pack->ReadAt(tree.bigOffset + total, buffer.data(), std::min(buffer.size(), kBigSize - total));
            if (got == 0)
                break;
            total += got;
        }
        if (total != kBigSize)
            state.SkipWithError("short pread");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_ReadPackedReferencePread)->Unit(benchmark::kMillisecond);

// Prints the table as usual and keeps each benchmark's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* what, const std::string& measured, const std::string& reference) const
    {
        auto a = m_times.find(measured);
        auto b = m_times.find(reference);
        if (a != m_times.end() && b != m_times.end() && b->second > 0)
            std::printf("%-44s %6.2fx  (%s / %s)\n", what, a->second / b->second, measured.c_str(), reference.c_str());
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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("Init time against a bare folder walk:", "BM_Init", "BM_InitReferenceFolderWalk");
    reporter.PrintRatio("50 MB packed read, store against pread:", "BM_ReadPackedThroughStore",
        "BM_ReadPackedReferencePread");
    benchmark::Shutdown();
    return 0;
}
