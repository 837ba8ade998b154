// 100 successive SetString calls on one INI file, each rewriting the file
// atomically, beside two references on the same bytes: the atomic write alone
// (temporary file, flush, rename) and a plain overwrite in place. The ratio to
// the atomic write is the cost of the store itself.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "storage/IniStore.h"

namespace {

constexpr int kWritesPerIteration = 100;

struct BenchFolder {
    BenchFolder()
        : path(std::filesystem::temp_directory_path() / ("ini_bench_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

// A settings file shaped like a player profile: a few sections, `keys` keys.
std::string MakeIniFile(const std::string& path, int keys)
{
    std::string text;
    for (int section = 0; section < 4; ++section) {
        text += "[Section" + std::to_string(section) + "]\n";
        for (int key = section; key < keys; key += 4)
            text += "Key" + std::to_string(key) + "=" + std::to_string(key * 37) + "\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    Glim::IniStore::Forget(path);
    Glim::IniStore::GetString("Section0", "Key0", "", path);   // loaded before timing
    return path;
}

std::string SerializedBytes(const std::string& path)
{
    return Glim::IniFile(path).Serialize();
}

void BM_IniSetString(benchmark::State& state)
{
    const std::string path = MakeIniFile((Folder().path / "store.ini").string(), static_cast<int>(state.range(0)));
    int counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWritesPerIteration; ++i) {
            const bool written = Glim::IniStore::SetString("Section1", "Volume", std::to_string(counter++ % 100), path);
            benchmark::DoNotOptimize(written);
        }
    }
    state.SetBytesProcessed(state.iterations() * kWritesPerIteration * static_cast<int64_t>(SerializedBytes(path).size()));
    Glim::IniStore::Forget(path);
}

void BM_AtomicWriteSameBytes(benchmark::State& state)
{
    const std::string path = MakeIniFile((Folder().path / "atomic.ini").string(), static_cast<int>(state.range(0)));
    const std::string bytes = SerializedBytes(path);
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        for (int i = 0; i < kWritesPerIteration; ++i) {
            const bool written = Platform::WriteFileAtomically(path, view);
            benchmark::DoNotOptimize(written);
        }
    }
    state.SetBytesProcessed(state.iterations() * kWritesPerIteration * static_cast<int64_t>(bytes.size()));
    Glim::IniStore::Forget(path);
}

void BM_PlainOverwriteSameBytes(benchmark::State& state)
{
    const std::string path = MakeIniFile((Folder().path / "plain.ini").string(), static_cast<int>(state.range(0)));
    const std::string bytes = SerializedBytes(path);
    for (auto _ : state) {
        for (int i = 0; i < kWritesPerIteration; ++i) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    state.SetBytesProcessed(state.iterations() * kWritesPerIteration * static_cast<int64_t>(bytes.size()));
    Glim::IniStore::Forget(path);
}

// Key counts: a game.ini and a localisation file.
BENCHMARK(BM_IniSetString)->Arg(16)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicWriteSameBytes)->Arg(16)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOverwriteSameBytes)->Arg(16)->Arg(2000)->Unit(benchmark::kMillisecond);

// Prints the figures as usual, then each store figure as a ratio to the
// references measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the run.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_times[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Wall time is mostly the two fsyncs of every write and varies with
        // the disk; CPU time shows the store's own work.
        for (const char* keys : {"16", "2000"}) {
            const std::string suffix = std::string("/") + keys;
            const Times store = Find("BM_IniSetString" + suffix);
            const Times atomic = Find("BM_AtomicWriteSameBytes" + suffix);
            const Times plain = Find("BM_PlainOverwriteSameBytes" + suffix);
            if (store.real > 0 && atomic.real > 0 && plain.real > 0 && atomic.cpu > 0 && plain.cpu > 0)
                GetOutputStream() << "INI SetString with " << keys << " keys, wall (CPU): "
                                  << store.real / atomic.real << "x (" << store.cpu / atomic.cpu
                                  << "x) the atomic write of the same bytes, " << store.real / plain.real
                                  << "x (" << store.cpu / plain.cpu << "x) a plain overwrite\n";
        }
    }

private:
    struct Times {
        double real = 0.0;
        double cpu = 0.0;
    };
    Times Find(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? Times{} : found->second;
    }
    std::map<std::string, Times> m_times;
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
