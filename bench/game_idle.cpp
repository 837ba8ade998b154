// The game at rest: CPU seconds per second of a whole velmora process (every
// thread) while the player only looks, in the main menu and in scene 1, full
// screen as a new player starts and in a window (Alt+Enter), with the updates
// and frames it ran per second meanwhile and what a frame cost (drawing the
// widgets, presenting). Each run is a process of its own (GameProcess.h) on
// SDL's dummy video driver, and on the X display of DISPLAY when one is
// named (an Xvfb screen of 1024x768, say). The reference, interleaved round
// by round, is a process that spins: the CPU seconds per second one core
// gives at that moment, so the ratio is the share of one core the game
// takes; the goal is a quarter.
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
#include <vector>

#include "GameProcess.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "scenes/SceneRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoal = 0.25;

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

    struct Row {
        std::string name;
        std::vector<double> ours, core, ratio, updates, frames, drawMs, presentMs;
        bool failed = false;
    };
    std::vector<Row> rows;
    for (const GameProcess::Display& display : GameProcess::Displays()) {
        for (const bool window : {false, true}) {
            for (const Place& place : kPlaces) {
                Row row;
                row.name = std::string(place.name) + (window ? ", window, " : ", full screen, ") + display.Label();
                const std::vector<std::string> probe{"VELMORA_BENCH_PLACE=" + std::to_string(place.state),
                                                     "VELMORA_BENCH_WINDOW=" + std::to_string(window ? 1 : 0),
                                                     "VELMORA_BENCH_SETTLE=" + std::to_string(settle),
                                                     "VELMORA_BENCH_SECONDS=" + std::to_string(seconds)};
                for (int round = 0; round < rounds; ++round) {
                    GameProcess::Report game = lab.Run(probe, display);
                    GameProcess::Report core = lab.Run({"VELMORA_BENCH_SPIN=" + std::to_string(seconds)}, display);
                    if (!game.count("cpu_per_second") || game["state"] != place.state ||
                        game["windowed"] != (window ? 1 : 0) || !core.count("cpu_per_second")) {
                        std::fprintf(stderr, "%s: the run did not reach its place or report\n", row.name.c_str());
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
                    std::fprintf(stderr, "  %-40s round %d: %.3f of a core\n", row.name.c_str(), round + 1,
                                 row.ratio.back());
                }
                rows.push_back(std::move(row));
            }
        }
    }

    using GameProcess::Median;
    std::printf("%-40s %8s %8s %7s %5s %9s %8s %8s %8s\n", "case (CPU s per s)", "ours", "one core", "ratio",
                "goal", "updates/s", "frames/s", "draw ms", "show ms");
    for (const Row& row : rows) {
        if (row.failed) {
            std::printf("%-40s %8s\n", row.name.c_str(), "failed");
            continue;
        }
        std::printf("%-40s %8.3f %8.3f %7.3f %5.2f %9.1f %8.1f %8.1f %8.1f\n", row.name.c_str(), Median(row.ours),
                    Median(row.core), Median(row.ratio), kGoal, Median(row.updates), Median(row.frames),
                    Median(row.drawMs), Median(row.presentMs));
    }
    std::printf("(median of %d interleaved rounds; %.0f s measured after %.0f s at rest; draw and show: "
                "milliseconds a frame spends drawing the widgets and presenting)\n",
                rounds, seconds, settle);
    return 0;
}
