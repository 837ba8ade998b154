// Start-up of the game to its first logo frame (file store, localisation,
// application, window and display on SDL's dummy drivers, sound, engine,
// the loop until state 1 has presented a frame), beside reading the same
// data folder's files with plain read(): what start-up costs above the bytes
// it must read. The two run interleaved, round after round, over demo data
// generated once (packed, as make play has it); the median ratio is printed.
//
// Options: --rounds=<n> (default 9).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "audio/AudioServices.h"
#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "engine/hxEngine.h"
#include "engine/hxLocalization.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "platform/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public GameApp {
public:
    BenchApp() { m_bSingleInstance = false; }
};

double StartUpOnce(const std::string& programFolder)
{
    const auto start = Clock::now();
    const Game::TGameSwitches switches = Game::ParseGameSwitches(0, nullptr);
    if (Game::StartUp(switches, programFolder))
        std::abort();
    auto app = std::make_unique<BenchApp>();
    app->m_bWindowed = true;
    app->SetCommandLine("velmora");
    if (app->InitGame(false, 0))
        std::abort();
    hxInitEngine(app.get(), false);
    app->ShowMainWindow();
    app->StartLoadingThread();
    int presents = -1;
    for (;;) {
        bool updated = false;
        if (!app->LoopIteration(&updated))
            std::abort();
        if (app->m_iState == STATE_INIT && presents < 0)
            presents = app->m_iPresentCount;
        if (presents >= 0 && app->m_iPresentCount > presents)
            break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    hxShutdownEngine();
    app->ProcessDeferredDeletes();
    app.reset();
    Glim::GroupFileStore::Shutdown();
    g_Localization = hxLocalization();
    return seconds;
}

double ReadOnce(const std::vector<std::string>& files, std::vector<char>& buffer)
{
    const auto start = Clock::now();
    size_t total = 0;
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0)
            std::abort();
        ssize_t got;
        while ((got = read(fd, buffer.data(), buffer.size())) > 0)
            total += static_cast<size_t>(got);
        close(fd);
    }
    asm volatile("" : : "r"(total) : "memory");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("velmora_bench_startup_" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home").c_str(), 1);
    Platform::SetTraceSink([](std::string_view) {});

    DemoData::Manifest manifest;
    std::string error;
    if (!DemoData::ReadManifestFolder(VELMORA_DEMO_MANIFEST, manifest, error) ||
        !DemoData::Generate(manifest, (root / "game").string(), true).ok) {
        std::fprintf(stderr, "demo data: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> files;
    uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "game")) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().string());
            bytes += entry.file_size();
        }
    }
    std::vector<char> buffer(1 << 16);
    Glim::RegisterAudioServices();
    const std::string programFolder = (root / "game").string() + "\\";

    std::vector<double> ours, reference, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double a = StartUpOnce(programFolder);
        const double b = ReadOnce(files, buffer);
        ours.push_back(a);
        reference.push_back(b);
        ratios.push_back(a / b);
    }
    std::filesystem::remove_all(root);
    std::printf("%-40s %12s %12s %10s\n", "case", "ours ms", "read() ms", "ratio");
    std::printf("%-40s %12.2f %12.3f %10.1f\n", "start-up to the first logo frame", Median(ours) * 1e3,
                Median(reference) * 1e3, Median(ratios));
    std::printf("(%zu files, %.1f MB of demo data; median of %d interleaved rounds)\n", files.size(),
                static_cast<double>(bytes) / 1e6, rounds);
    return 0;
}
