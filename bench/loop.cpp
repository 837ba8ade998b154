// The main loop's own cost with nothing to draw: an application on the fake
// clock (so sleeps cost nothing) with an empty widget tree.
//   LoopTurn      one LoopIteration: a message pump, a timing step or a draw
//                 attempt, whichever is due
//   UpdatePeriod  the turns of one 10 ms update period (IterateUntilUpdate):
//                 pump, update, draw attempt, sleep
// Beside them, interleaved in the same run, a memcpy of one 1024 x 768 32-bit
// frame (the memory-bandwidth limit of a present).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "framework/GlimAppBase.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"

namespace {

constexpr size_t kFrameBytes = size_t{1024} * 768 * 4;

// Runs on the memory display and the scripted window system, so the figures
// are the loop's own and need no video device.
class IdleApp : public Glim::GlimAppBase {
public:
    IdleApp()
    {
        m_bSingleInstance = false;
        m_bWindowed = true;
    }
    void UpdateFractionHook() override {}
    std::unique_ptr<Platform::WindowSystem> CreateWindowSystem() override
    {
        return Platform::TestWindowSystem::Create();
    }
    std::unique_ptr<Platform::DisplayDriver> CreateDisplayDriver() override
    {
        return Platform::MemoryDisplayDriver::Create();
    }
};

// A fresh application on its own fake clock.
struct App {
    Platform::ScopedFakeClock clock{1'000'000'000'000ull};
    IdleApp app;
};

}  // namespace

int main(int argc, char** argv)
{
    // One application at a time (the framework keeps the current one): each
    // case makes its own when it starts.
    Bench::Stage<App> stage;
    auto makeApp = [] {
        auto made = std::make_unique<App>();
        made->app.m_iWidth = 1024;
        made->app.m_iHeight = 768;
        made->app.m_bLoadingThreadDone = true;
        if (made->app.Init()) {
            std::fprintf(stderr, "Init failed\n");
            std::exit(1);
        }
        return made;
    };
    std::vector<uint8_t> source(kFrameBytes, 0x5A);
    std::vector<uint8_t> target(kFrameBytes);
    auto frameCopy = [&] {
        std::memcpy(target.data(), source.data(), kFrameBytes);
        Bench::Keep(target.data());
    };
    bool updated = false;
    Bench::Pairs pairs;
    pairs.Add("one loop turn", "memcpy of a 1024x768 frame", Bench::kNoGoal,
              [&] { Bench::Keep(stage.Use(0, makeApp).app.LoopIteration(&updated)); }, frameCopy);
    pairs.Add("one 10 ms update period", "memcpy of a 1024x768 frame", Bench::kNoGoal,
              [&] { Bench::Keep(stage.Use(1, makeApp).app.IterateUntilUpdate()); }, frameCopy);
    const int code = pairs.Run(argc, argv);
    stage.Reset();
    return code;
}
