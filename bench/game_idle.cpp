// The game at rest: CPU seconds per second of a whole velmora process (every
// thread) while the player only looks, in the main menu and in scene 1, each
// reached as a new player reaches it (the intro skipped, a name typed into
// the welcome box; Play, the difficulty, the scene's intro skipped and its
// tutorial declined), full screen as a new player starts, on X screens of three sizes (1024x768,
// 1360x768 and 1920x1080, each an Xvfb server of its own), and in a window
// (Alt+Enter) on the largest; with the updates and frames it ran per second
// meanwhile, how much of the frame each frame drew again, and what a frame
// cost (drawing the widgets, presenting). A place whose animations play
// while its frames draw nothing is a failed run, not a figure. Each run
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
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "platform/window/WindowMessages.h"
#include "support/MousePoint.h"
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

// One thing a player does on the way to a place: a click at the centre of
// a widget once it is shown and nothing covers it there (or, for a sign
// that asks for a click anywhere, once it is shown), a text typed, or a wait
// for a game state.
struct Step {
    enum class Kind { Click, Type, State } kind;
    const char* what = nullptr;
    TGameState state = 0;
    bool topmost = true;
};

Step ClickOn(const char* widget) { return {Step::Kind::Click, widget}; }
Step ClickWhenShown(const char* widget) { return {Step::Kind::Click, widget, 0, false}; }
Step TypeText(const char* text) { return {Step::Kind::Type, text}; }
Step WaitFor(TGameState state) { return {Step::Kind::State, nullptr, state}; }

// The application of a child run: the game as it is, which the probe plays
// to its place through the window's own input (presses, releases and typed
// characters at window points, as the window system reports them), then
// waits there with the mouse still, measures, reports and shuts down.
class IdleProbe final : public GameApp {
public:
    IdleProbe(std::vector<Step> road, bool window, double settle, double seconds)
        : m_road(std::move(road)), m_bWindow(window), m_settle(settle), m_seconds(seconds)
    {
    }

    void UpdateFractionHook() override
    {
        GameApp::UpdateFractionHook();
        switch (m_phase) {
        case Phase::Start:
            if (m_iState != STATE_MAIN_MENU)
                return;
            if (m_bWindow && !m_bIsWindowedNow)
                ToggleFullScreen();
            m_stepStart = Clock::now();
            m_phase = Phase::Road;
            return;
        case Phase::Road:
            if (m_next == m_road.size()) {
                // At rest, away from anything the mouse wakes.
                Move(2, 2);
                m_mark = Take();
                m_phase = Phase::Settle;
                return;
            }
            if (TakeStep(m_road[m_next])) {
                ++m_next;
                m_stepStart = Clock::now();
            } else if (std::chrono::duration<double>(Clock::now() - m_stepStart).count() > kStepLimit) {
                GameProcess::PrintReport({{"state", m_iState}, {"stuck_at_step", static_cast<double>(m_next)}});
                m_phase = Phase::Done;
                Shutdown();
            }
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
                {"drawn_share", static_cast<double>(end.drawnPixels - m_mark.drawnPixels) / frames / FramePixels()},
                {"animations", PlayingAnimations()},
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
    static constexpr double kStepLimit = 60.0;
    static constexpr double kReachSeconds = 0.5;
    enum class Phase { Start, Road, Settle, Measure, Done };
    struct Sample {
        Clock::time_point wall;
        double cpu = 0.0;
        int updates = 0;
        int presents = 0;
        double drawMs = 0.0;
        double presentMs = 0.0;
        int64_t drawnPixels = 0;
    };

    Sample Take() const
    {
        return {Clock::now(),
                ProcessCpuSeconds(),
                Glim::GlimAppBase::m_iUpdateCount,
                m_iPresentCount,
                static_cast<double>(m_iDrawTime),
                static_cast<double>(m_iScreenBltTime),
                m_iDrawnPixels};
    }
    double Since(const Sample& sample) const
    {
        return std::chrono::duration<double>(Clock::now() - sample.wall).count();
    }
    double FramePixels()
    {
        const Glim::WidgetManager& manager = *GetWidgetManager();
        return std::max(1.0, static_cast<double>(manager.m_iWidth) * manager.m_iHeight);
    }
    static double PlayingAnimations()
    {
        if (g_pAnimationManager == nullptr)
            return 0;
        int playing = 0;
        for (const auto& [name, container] : g_pAnimationManager->GetRegistry())
            playing += container->IsPlaying() ? 1 : 0;
        return playing;
    }

    // True once the step is done.
    bool TakeStep(const Step& step)
    {
        switch (step.kind) {
        case Step::Kind::State:
            return m_iState == step.state;
        case Step::Kind::Type:
            for (const char* c = step.what; *c != '\0'; ++c)
                Send(Platform::WM_CHAR, static_cast<unsigned char>(*c), 0);
            return true;
        case Step::Kind::Click: {
            int x = 0;
            int y = 0;
            // Shown and uncovered for a moment first, as a player sees it
            // before the hand gets there.
            if (!ShownCentre(step.what, step.topmost, x, y)) {
                m_bReady = false;
                return false;
            }
            if (!m_bReady) {
                m_bReady = true;
                m_readySince = Clock::now();
            }
            if (std::chrono::duration<double>(Clock::now() - m_readySince).count() < kReachSeconds)
                return false;
            m_bReady = false;
            const Platform::LPARAM point = WindowPoint(x, y);
            Send(Platform::WM_MOUSEMOVE, 0, point);
            Send(Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, point);
            Send(Platform::WM_LBUTTONUP, 0, point);
            return true;
        }
        }
        return false;
    }
    void Move(int x, int y) { Send(Platform::WM_MOUSEMOVE, 0, WindowPoint(x, y)); }
    void Send(uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam)
    {
        if (Platform::Window* window = GetMainWindow())
            (void)WindowProcedure(*window, message, wParam, lParam);
    }
    // The centre of the widget in the tree's points, when it is shown (and,
    // with `topmost`, the widget the mouse finds there).
    bool ShownCentre(const char* name, bool topmost, int& x, int& y)
    {
        hxWidget* found = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name) : nullptr;
        Glim::Widget* widget = found != nullptr ? found->GetGlimWidget() : nullptr;
        if (widget == nullptr)
            return false;
        float left = 0.0f;
        float top = 0.0f;
        for (Glim::WidgetContainer* node = widget; node != nullptr; node = node->m_pParent) {
            auto* visual = dynamic_cast<Glim::Widget*>(node);
            if (visual != nullptr && !visual->m_bVisible)
                return false;
            left += node->m_fX;
            top += node->m_fY;
        }
        x = static_cast<int>(left) + widget->m_iWidth / 2;
        y = static_cast<int>(top) + widget->m_iHeight / 2;
        return !topmost || GetWidgetManager()->FindWidgetAt(x, y, nullptr, nullptr) == widget;
    }
    // The window point the mouse mapping takes to the tree's point (x, y).
    Platform::LPARAM WindowPoint(int x, int y)
    {
        const TestSupport::WindowPoint point = TestSupport::WindowPointOf(*GetWidgetManager(), x, y);
        return Platform::MakePointLParam(point.x, point.y);
    }

    std::vector<Step> m_road;
    size_t m_next = 0;
    Clock::time_point m_stepStart;
    bool m_bReady = false;
    Clock::time_point m_readySince;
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

// A new player's road: the loading screen's sign clicked, the intro skipped, the name typed into the welcome
// box; then, for scene 1, Play, the difficulty, the scene's intro skipped
// and its tutorial declined.
struct Place {
    const char* name;
    TGameState state;
    std::vector<Step> road;
};

const std::vector<Step> kWelcome{ClickWhenShown("LOADING_PRESSKEY"), ClickOn("INTRO1_skip"), ClickOn("LoginName"), TypeText("Mira"),
                                 ClickOn("Login_button_ok")};

std::vector<Place> Places()
{
    std::vector<Step> scene1 = kWelcome;
    for (const Step& step : {ClickOn("BUTTON_Play"), ClickOn("difficulty_button_ok"), WaitFor(STATE_SCREEN_01),
                             ClickOn("INTRO2_skip"), ClickOn("TYN_No")})
        scene1.push_back(step);
    return {{"main menu", STATE_MAIN_MENU, kWelcome}, {"scene 1", STATE_SCREEN_01, scene1}};
}

} // namespace

int main(int argc, char** argv)
{
    // A child run: the program itself, with the probe in its application.
    if (const char* spin = std::getenv("VELMORA_BENCH_SPIN"))
        return GameProcess::SpinChild(std::atof(spin));
    const std::vector<Place> places = Places();
    if (const char* place = std::getenv("VELMORA_BENCH_PLACE")) {
        const size_t index = static_cast<size_t>(std::atoi(place));
        if (index >= places.size())
            return 2;
        const bool window = EnvNumber("VELMORA_BENCH_WINDOW", 0) != 0;
        const double settle = EnvNumber("VELMORA_BENCH_SETTLE", 3.0);
        const double seconds = EnvNumber("VELMORA_BENCH_SECONDS", 4.0);
        RegisterScenes();
        const char* const programArguments[] = {argv[0]};
        return Game::Main(1, programArguments,
                          [&] { return std::make_unique<IdleProbe>(places[index].road, window, settle, seconds); });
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
        std::vector<double> ours, core, ratio, updates, frames, drawMs, presentMs, drawn;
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
    for (size_t index = 0; index < places.size(); ++index) {
        const Place& place = places[index];
        for (const Case& which : cases) {
            const Screen& screen = screens[which.screen];
            Row row;
            row.place = place.name;
            row.screen = screen.label + (which.window ? ", window" : "");
            row.window = which.window;
            row.baseline = !which.window && which.screen == 0;
            row.compared = !which.window && which.screen != 0;
            const std::vector<std::string> probe{"VELMORA_BENCH_PLACE=" + std::to_string(index),
                                                 "VELMORA_BENCH_WINDOW=" + std::to_string(which.window ? 1 : 0),
                                                 "VELMORA_BENCH_SETTLE=" + std::to_string(settle),
                                                 "VELMORA_BENCH_SECONDS=" + std::to_string(seconds)};
            for (int round = 0; round < rounds; ++round) {
                GameProcess::Report game = lab.Run(probe, screen.display);
                GameProcess::Report core = lab.Run({"VELMORA_BENCH_SPIN=" + std::to_string(seconds)}, screen.display);
                if (game.count("stuck_at_step")) {
                    std::fprintf(stderr, "%s, %s: the road stopped at its step %d, in state %d\n", row.place.c_str(),
                                 row.screen.c_str(), static_cast<int>(game["stuck_at_step"]),
                                 static_cast<int>(game["state"]));
                    row.failed = true;
                    break;
                }
                if (!game.count("cpu_per_second") || game["state"] != place.state ||
                    game["windowed"] != (which.window ? 1 : 0) || !core.count("cpu_per_second")) {
                    std::fprintf(stderr, "%s, %s: the run did not reach its place or report\n", row.place.c_str(),
                                 row.screen.c_str());
                    row.failed = true;
                    break;
                }
                // A place that animates and draws nothing is not what a
                // player looks at: its figure would measure an idle loop.
                if (game["animations"] > 0 && game["drawn_share"] <= 0.0) {
                    std::fprintf(stderr, "%s, %s: %d animations play and the frames draw nothing\n",
                                 row.place.c_str(), row.screen.c_str(), static_cast<int>(game["animations"]));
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
                row.drawn.push_back(game["drawn_share"]);
                std::fprintf(stderr, "  %-10s %-18s round %d: %.3f of a core\n", row.place.c_str(), row.screen.c_str(),
                             round + 1, row.ratio.back());
            }
            rows.push_back(std::move(row));
        }
    }

    using GameProcess::Median;
    std::printf("%-10s %-18s %7s %5s %7s %5s %9s %8s %6s %8s %8s\n", "place", "screen", "share", "goal", "vs 1024",
                "goal", "updates/s", "frames/s", "drawn", "draw ms", "show ms");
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
        std::printf("%-10s %-18s %7.3f %5s %7s %5s %9.1f %8.1f %5.0f%% %8.2f %8.2f\n", row.place.c_str(),
                    row.screen.c_str(), share, shareGoal, sizeRatio, sizeGoal, Median(row.updates), Median(row.frames),
                    100.0 * Median(row.drawn), Median(row.drawMs), Median(row.presentMs));
    }
    std::printf("(share: CPU seconds per second over what one spinning core got, median of %d interleaved rounds; "
                "%.0f s measured after %.0f s at rest; vs 1024: the share over the same place's at 1024x768; "
                "drawn: the share of the frame's pixels a frame draws again; "
                "draw and show: milliseconds a frame spends drawing the widgets and presenting)\n",
                rounds, seconds, settle);
    return 0;
}
