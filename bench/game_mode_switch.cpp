// Alt+Enter at the main menu: a whole velmora process (GameProcess.h) turns
// its window full screen and back, and each switch is timed from the call
// that Alt+Enter makes until the first frame after it is presented, whole,
// in the new mode. The reference is the same process drawing and presenting
// a whole frame of the same screen without a switch, measured between the
// switches. Runs on SDL's dummy video driver and on Xvfb screens of
// 1024x768 and 1920x1080 (no window manager) when Xvfb is there. Goal: the
// picture back within 250 ms.
//
// Options: --rounds=<n> (default 5, or BENCH_ROUNDS); --switches=<n> per
// round and direction (default 4).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "framework/widgets/WidgetManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "scenes/SceneRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 250.0;
// Frames the main menu shows before the first switch, so that its pictures
// are loaded and drawn once.
constexpr int kSettleFrames = 30;

double Milliseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::milli>(elapsed).count(); }

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The child: the game as it is, which switches once its main menu settles,
// alternating with a plain whole frame, and reports the medians.
class SwitchProbe final : public GameApp {
public:
    explicit SwitchProbe(int switches) : m_switches(switches) {}

    bool LoopIteration(bool* updated) override
    {
        if (m_phase == Phase::Settle && m_iState == STATE_MAIN_MENU && m_menuFrames >= kSettleFrames)
            Next();
        return GameApp::LoopIteration(updated);
    }
    void Present(const Glim::DirtyRegion* dirty) override
    {
        const int presents = m_iPresentCount;
        GameApp::Present(dirty);
        if (m_iPresentCount == presents)
            return;
        if (m_phase == Phase::Settle) {
            if (m_iState == STATE_MAIN_MENU)
                ++m_menuFrames;
            return;
        }
        const double elapsed = Milliseconds(Clock::now() - m_started);
        if (m_phase == Phase::Switch)
            (m_bIsWindowedNow ? m_toWindow : m_toFullScreen).push_back(elapsed);
        else
            m_frames.push_back(elapsed);
        Next();
    }

private:
    enum class Phase { Settle, Switch, Frame, Done };

    void Next()
    {
        const bool enough = static_cast<int>(std::min(m_toWindow.size(), m_toFullScreen.size())) >= m_switches;
        if (m_phase == Phase::Frame || m_phase == Phase::Settle) {
            if (enough) {
                m_phase = Phase::Done;
                GameProcess::PrintReport({{"to_full_screen_ms", Median(m_toFullScreen)},
                                          {"to_window_ms", Median(m_toWindow)},
                                          {"frame_ms", Median(m_frames)}});
                Shutdown();
                return;
            }
            m_phase = Phase::Switch;
            m_started = Clock::now();
            ToggleFullScreen();
            return;
        }
        m_phase = Phase::Frame;
        m_started = Clock::now();
        GetWidgetManager()->MarkEverythingDirty();
    }

    int m_switches;
    Phase m_phase = Phase::Settle;
    int m_menuFrames = 0;
    Clock::time_point m_started;
    std::vector<double> m_toFullScreen;
    std::vector<double> m_toWindow;
    std::vector<double> m_frames;
};

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int switches = 4;
    if (const char* quick = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(quick));
    if (const char* child = std::getenv("VELMORA_BENCH_SWITCHES")) {
        RegisterScenes();
        const char* const programArguments[] = {argv[0]};
        const int count = std::max(1, std::atoi(child));
        return Game::Main(1, programArguments, [count] { return std::make_unique<SwitchProbe>(count); });
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--switches=", 11) == 0)
            switches = std::max(1, std::atoi(argv[i] + 11));
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    GameProcess::Lab lab;
    if (!lab.Prepare("game_mode_switch"))
        return 1;

    struct Screen {
        std::unique_ptr<GameProcess::VirtualScreen> server;
        GameProcess::Display display;
        std::string label;
    };
    std::vector<Screen> screens;
    screens.push_back({nullptr, {"dummy"}, "SDL dummy"});
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        auto server = std::make_unique<GameProcess::VirtualScreen>(width, height);
        if (server->Name().empty()) {
            std::fprintf(stderr, "Xvfb did not start: only SDL's dummy driver is measured\n");
            break;
        }
        GameProcess::Display display{server->Name()};
        screens.push_back({std::move(server), display, std::to_string(width) + "x" + std::to_string(height)});
    }

    std::printf("%-40s %10s %10s %10s %8s\n", "case", "ours ms", "frame ms", "ratio", "goal ms");
    const std::vector<std::string> probe{"VELMORA_BENCH_SWITCHES=" + std::to_string(switches)};
    for (const Screen& screen : screens) {
        std::vector<double> toFull, toWindow, frames;
        for (int round = 0; round < rounds; ++round) {
            GameProcess::Report report = lab.Run(probe, screen.display);
            if (!report.count("frame_ms")) {
                std::fprintf(stderr, "%s: the run switched no mode\n", screen.label.c_str());
                return 1;
            }
            toFull.push_back(report["to_full_screen_ms"]);
            toWindow.push_back(report["to_window_ms"]);
            frames.push_back(report["frame_ms"]);
        }
        const double frame = Median(frames);
        for (const auto& [what, values] : {std::pair{"to full screen", &toFull}, std::pair{"to a window", &toWindow}}) {
            const double ours = Median(*values);
            std::printf("%-40s %10.1f %10.2f %10.1f %8.0f\n", (std::string("switch ") + what + ", " + screen.label).c_str(),
                        ours, frame, frame > 0.0 ? ours / frame : 0.0, kGoalMs);
        }
    }
    std::printf("(median of %d rounds of %d switches each way; the frame: a whole frame presented without a switch)\n",
                rounds, switches);
    return 0;
}
