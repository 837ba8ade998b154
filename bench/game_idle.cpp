// The game at rest: CPU seconds per second of a whole velmora process (every
// thread) while the player only looks, in the main menu and in scene 1, full
// screen as a new player starts, on X screens of three sizes (1024x768,
// 1360x768 and 1920x1080, each an Xvfb server of its own), and in a window
// (Alt+Enter) on the largest; with the updates and frames it ran per second
// meanwhile and what a frame cost (drawing the widgets, presenting). Each run
// is a process of its own (GameProcess.h). The reference, interleaved round
// by round, is a process that spins: the CPU seconds per second one core
// gives at that moment, so the ratio is the share of one core the game
// takes. Goals: under a tenth of a core at 1024x768, and on the larger
// screens no more than 1.25 times the same place's figure at 1024x768.
// Without Xvfb the runs use SDL's dummy video driver at its own size.
//
// Options: --rounds=<n> (default 3, or BENCH_ROUNDS), --settle=<s> (after
// the place is reached, default 3), --seconds=<s> (measured, default 4).

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameProcess.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "scenes/SceneRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kShareGoal = 0.10;
constexpr double kSizeRatioGoal = 1.25;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The application of a child run: the game as it is, which once the main
// menu is up goes to its place (and into a window when asked, as Alt+Enter
// does), waits there untouched, measures, reports and shuts down.
class IdleProbe final : public GameApp {
public:
    IdleProbe(TGameState place, bool window, double settle, double seconds)
        : m_place(place), m_bWindow(window), m_settle(settle), m_seconds(seconds)
    {
    }

    void UpdateFractionHook() override
    {
        GameApp::UpdateFractionHook();
        switch (m_phase) {
        case Phase::Start:
            if (m_iState != STATE_MAIN_MENU)
                return;
            if (m_place != STATE_MAIN_MENU)
                SetState(m_place, false);
            if (m_bWindow && !m_bIsWindowedNow)
                ToggleFullScreen();
            m_mark = Take();
            m_phase = Phase::Settle;
            return;
        case Phase::Settle:
            if (Since(m_mark) < m_settle)
                return;
            m_mark = Take();
            m_phase = Phase::Measure;
            return;
        case Phase::Measure: {
            if (Since(m_mark) < m_seconds)
                return;
            const Sample end = Take();
            const double wall = std::chrono::duration<double>(end.wall - m_mark.wall).count();
            const int frames = std::max(1, end.presents - m_mark.presents);
            GameProcess::PrintReport({
                {"state", m_iState},
                {"windowed", m_bIsWindowedNow ? 1 : 0},
                {"cpu_per_second", (end.cpu - m_mark.cpu) / wall},
                {"updates_per_second", (end.updates - m_mark.updates) / wall},
                {"frames_per_second", (end.presents - m_mark.presents) / wall},
                {"draw_ms", (end.drawMs - m_mark.drawMs) / frames},
                {"present_ms", (end.presentMs - m_mark.presentMs) / frames},
            });
            m_phase = Phase::Done;
            Shutdown();
            return;
        }
        case Phase::Done:
            return;
        }
    }

private:
    enum class Phase { Start, Settle, Measure, Done };
    struct Sample {
        Clock::time_point wall;
        double cpu = 0.0;
        int updates = 0;
        int presents = 0;
        double drawMs = 0.0;
        double presentMs = 0.0;
    };

    Sample Take() const
    {
        return {Clock::now(),
                ProcessCpuSeconds(),
                Glim::GlimAppBase::m_iUpdateCount,
                m_iPresentCount,
                static_cast<double>(m_iDrawTime),
                static_cast<double>(m_iScreenBltTime)};
    }
    double Since(const Sample& sample) const
    {
        return std::chrono::duration<double>(Clock::now() - sample.wall).count();
    }

    TGameState m_place;
    bool m_bWindow;
    double m_settle;
    double m_seconds;
    Phase m_phase = Phase::Start;
    Sample m_mark;
};

double EnvNumber(const char* name, double fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atof(value) : fallback;
}

struct Place {
    const char* name;
    TGameState state;
};

constexpr Place kPlaces[] = {{"main menu", STATE_MAIN_MENU}, {"scene 1", STATE_SCREEN_01}};

} // namespace

int main(int argc, char** argv)
{
    // A child run: the program itself, with the probe in its application.
    if (const char* spin = std::getenv("VELMORA_BENCH_SPIN"))
        return GameProcess::SpinChild(std::atof(spin));
    if (const char* place = std::getenv("VELMORA_BENCH_PLACE")) {
        const TGameState state = std::atoi(place);
        const bool window = EnvNumber("VELMORA_BENCH_WINDOW", 0) != 0;
        const double settle = EnvNumber("VELMORA_BENCH_SETTLE", 3.0);
        const double seconds = EnvNumber("VELMORA_BENCH_SECONDS", 4.0);
        RegisterScenes();
        const char* const programArguments[] = {argv[0]};
        return Game::Main(1, programArguments,
                          [&] { return std::make_unique<IdleProbe>(state, window, settle, seconds); });
    }

    int rounds = 3;
    if (const char* quick = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(quick));
    double settle = 3.0;
    double seconds = 4.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--settle=", 9) == 0)
            settle = std::max(0.0, std::atof(argv[i] + 9));
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(0.5, std::atof(argv[i] + 10));
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    GameProcess::Lab lab;
    if (!lab.Prepare("game_idle"))
        return 1;

    // The screens, the first being the one the others are compared with.
    struct Screen {
        int width;
        int height;
        std::unique_ptr<GameProcess::VirtualScreen> server;
        GameProcess::Display display;
        std::string label;
    };
    std::vector<Screen> screens;
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1360, 768}, std::pair{1920, 1080}}) {
        Screen screen{width, height, std::make_unique<GameProcess::VirtualScreen>(width, height), {}, {}};
        if (screen.server->Name().empty()) {
            std::fprintf(stderr, "Xvfb did not start: the runs use SDL's dummy driver\n");
            screens.clear();
            screens.push_back(Screen{0, 0, nullptr, {"dummy"}, "SDL dummy"});
            break;
        }
        screen.display = {screen.server->Name()};
        screen.label = std::to_string(width) + "x" + std::to_string(height);
        screens.push_back(std::move(screen));
    }

    struct Row {
        std::string place;
        std::string screen;
        bool window = false;
        bool compared = false;  // full screen on a larger screen: the size goal applies
        bool baseline = false;  // full screen on the first screen: the share goal applies
        std::vector<double> ours, core, ratio, updates, frames, drawMs, presentMs;
        bool failed = false;
    };
    struct Case {
        size_t screen;
        bool window;
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < screens.size(); ++i)
        cases.push_back({i, false});
    cases.push_back({screens.size() - 1, true});

    std::vector<Row> rows;
    for (const Place& place : kPlaces) {
        for (const Case& which : cases) {
            const Screen& screen = screens[which.screen];
            Row row;
            row.place = place.name;
            row.screen = screen.label + (which.window ? ", window" : "");
            row.window = which.window;
            row.baseline = !which.window && which.screen == 0;
            row.compared = !which.window && which.screen != 0;
            const std::vector<std::string> probe{"VELMORA_BENCH_PLACE=" + std::to_string(place.state),
                                                 "VELMORA_BENCH_WINDOW=" + std::to_string(which.window ? 1 : 0),
                                                 "VELMORA_BENCH_SETTLE=" + std::to_string(settle),
                                                 "VELMORA_BENCH_SECONDS=" + std::to_string(seconds)};
            for (int round = 0; round < rounds; ++round) {
                GameProcess::Report game = lab.Run(probe, screen.display);
                GameProcess::Report core = lab.Run({"VELMORA_BENCH_SPIN=" + std::to_string(seconds)}, screen.display);
                if (!game.count("cpu_per_second") || game["state"] != place.state ||
                    game["windowed"] != (which.window ? 1 : 0) || !core.count("cpu_per_second")) {
                    std::fprintf(stderr, "%s, %s: the run did not reach its place or report\n", row.place.c_str(),
                                 row.screen.c_str());
                    row.failed = true;
                    break;
                }
                row.ours.push_back(game["cpu_per_second"]);
                row.core.push_back(core["cpu_per_second"]);
                row.ratio.push_back(game["cpu_per_second"] / core["cpu_per_second"]);
                row.updates.push_back(game["updates_per_second"]);
                row.frames.push_back(game["frames_per_second"]);
                row.drawMs.push_back(game["draw_ms"]);
                row.presentMs.push_back(game["present_ms"]);
                std::fprintf(stderr, "  %-10s %-18s round %d: %.3f of a core\n", row.place.c_str(), row.screen.c_str(),
                             round + 1, row.ratio.back());
            }
            rows.push_back(std::move(row));
        }
    }

    using GameProcess::Median;
    std::printf("%-10s %-18s %7s %5s %7s %5s %9s %8s %8s %8s\n", "place", "screen", "share", "goal", "vs 1024",
                "goal", "updates/s", "frames/s", "draw ms", "show ms");
    double baseline = 0.0;
    for (const Row& row : rows) {
        if (row.failed) {
            std::printf("%-10s %-18s %7s\n", row.place.c_str(), row.screen.c_str(), "failed");
            continue;
        }
        const double share = Median(row.ratio);
        if (row.baseline)
            baseline = share;
        char shareGoal[16] = "-";
        char sizeRatio[16] = "-";
        char sizeGoal[16] = "-";
        if (row.baseline)
            std::snprintf(shareGoal, sizeof shareGoal, "%.2f", kShareGoal);
        if (baseline > 0.0 && !row.baseline)
            std::snprintf(sizeRatio, sizeof sizeRatio, "%.2f", share / baseline);
        if (row.compared)
            std::snprintf(sizeGoal, sizeof sizeGoal, "%.2f", kSizeRatioGoal);
        std::printf("%-10s %-18s %7.3f %5s %7s %5s %9.1f %8.1f %8.2f %8.2f\n", row.place.c_str(), row.screen.c_str(),
                    share, shareGoal, sizeRatio, sizeGoal, Median(row.updates), Median(row.frames), Median(row.drawMs),
                    Median(row.presentMs));
    }
    std::printf("(share: CPU seconds per second over what one spinning core got, median of %d interleaved rounds; "
                "%.0f s measured after %.0f s at rest; vs 1024: the share over the same place's at 1024x768; "
                "draw and show: milliseconds a frame spends drawing the widgets and presenting)\n",
                rounds, seconds, settle);
    return 0;
}
