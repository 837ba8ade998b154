// The game's start to its first logo: a whole velmora process (GameProcess.h)
// from main() through the file store, localisation, the application with its
// window and display, sound, the engine and the loop, until the first frame
// of the first logo is presented. Two figures per display: the whole start,
// beside reading the same data folder's files with plain read() (what the
// start costs above the bytes it must read), interleaved round after round
// over demo data generated once (packed, as make play has it); and the time
// from the moment the window shows until that first logo frame, which a
// player sees as a blank window (goal: half a second). Runs on SDL's dummy
// video driver, and on the X display of DISPLAY when one is named.
//
// Options: --rounds=<n> (default 9, or BENCH_ROUNDS).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "platform/window/Window.h"
#include "scenes/SceneRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWindowToLogoGoalMs = 500.0;

// The application of a child run: the game as it is, which notes when its
// window first shows and ends at the first frame presented in a logo state.
class StartProbe final : public GameApp {
public:
    explicit StartProbe(Clock::time_point start) : m_start(start) {}

    // The window exists, and may show, before its display is set up.
    void BeforeDisplayInit() override
    {
        GameApp::BeforeDisplayInit();
        NoteWindow();
    }
    bool LoopIteration(bool* updated) override
    {
        NoteWindow();
        return GameApp::LoopIteration(updated);
    }
    void Present(const Glim::DirtyRegion* dirty) override
    {
        const int presents = m_iPresentCount;
        GameApp::Present(dirty);
        NoteWindow();
        const bool logo = m_iState == STATE_INIT || m_iState == STATE_OAKMERE_LOGO ||
                          m_iState == STATE_LANTERNFOLD_LOGO;
        if (m_bReported || !logo || m_iPresentCount == presents || !m_window)
            return;
        m_bReported = true;
        GameProcess::PrintReport({{"window", Seconds(*m_window)}, {"logo", Seconds(Clock::now())}});
        Shutdown();
    }

private:
    void NoteWindow()
    {
        if (!m_window && m_pMainWindow && m_pMainWindow->IsVisible())
            m_window = Clock::now();
    }
    double Seconds(Clock::time_point at) const { return std::chrono::duration<double>(at - m_start).count(); }

    Clock::time_point m_start;
    std::optional<Clock::time_point> m_window;
    bool m_bReported = false;
};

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

} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point start = Clock::now();
    if (std::getenv("VELMORA_BENCH_START") != nullptr) {
        RegisterScenes();
        const char* const programArguments[] = {argv[0]};
        return Game::Main(1, programArguments, [&] { return std::make_unique<StartProbe>(start); });
    }

    int rounds = 9;
    if (const char* quick = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(quick));
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    GameProcess::Lab lab;
    if (!lab.Prepare("game_startup"))
        return 1;
    std::vector<std::string> files;
    uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(lab.GameFolder())) {
        if (entry.is_regular_file() && entry.path().filename() != "game_startup") {
            files.push_back(entry.path().string());
            bytes += entry.file_size();
        }
    }
    std::vector<char> buffer(1 << 16);

    std::printf("%-44s %10s %10s %10s %8s\n", "case", "ours ms", "read() ms", "ratio", "goal ms");
    for (const GameProcess::Display& display : GameProcess::Displays()) {
        std::vector<double> whole, reference, ratios, blank;
        for (int round = 0; round < rounds; ++round) {
            GameProcess::Report report = lab.Run({"VELMORA_BENCH_START=1"}, display);
            const double read = ReadOnce(files, buffer);
            if (!report.count("logo")) {
                std::fprintf(stderr, "%s: the run reached no logo\n", display.Label().c_str());
                return 1;
            }
            whole.push_back(report["logo"]);
            reference.push_back(read);
            ratios.push_back(report["logo"] / read);
            blank.push_back(report["logo"] - report["window"]);
        }
        std::printf("%-44s %10.1f %10.2f %10.1f %8s\n", ("start to the first logo frame, " + display.Label()).c_str(),
                    GameProcess::Median(whole) * 1e3, GameProcess::Median(reference) * 1e3,
                    GameProcess::Median(ratios), "");
        std::printf("%-44s %10.1f %10s %10s %8.0f\n", ("window shown to the first logo frame, " + display.Label()).c_str(),
                    GameProcess::Median(blank) * 1e3, "", "", kWindowToLogoGoalMs);
    }
    std::printf("(%zu files, %.1f MB of demo data; median of %d interleaved rounds)\n", files.size(),
                static_cast<double>(bytes) / 1e6, rounds);
    return 0;
}
