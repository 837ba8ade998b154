// The program as a replay runs it: velmora's own start on a clock whose
// sleeps return at once, the recording run ahead as fast as updates go. A
// recorded run keeps its time in updates, so nothing it does depends on how
// fast this clock runs. Built only with the tests.
//
// A run the tests recorded may have been given items no input gives (a
// late scene's canine): "VELMORA_REPLAY_GIVEN=<update> <item>..." adds them
// after that update, where the recording run added them. At the loop's end
// the program prints "frame hash: <hex>" of a frame drawn whole.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FrameHash.h"
#include "engine/localisation/hxLocalization.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "gameplay/Inventory.h"
#include "platform/system/Clock.h"
#include "scenes/SceneRegistry.h"

namespace {

class ReplayApp final : public GameApp {
public:
    ReplayApp()
    {
        if (const char* given = std::getenv("VELMORA_REPLAY_GIVEN")) {
            std::istringstream words(given);
            words >> m_iGivenAfter;
            for (std::string item; words >> item;)
                m_Given.push_back(item);
        }
        // Run ahead from the first update: the recording is played, not
        // watched.
        m_bDemoFastForward = true;
    }

    bool UpdateStep() override
    {
        const bool updated = GameApp::UpdateStep();
        if (!m_Given.empty() && m_iUpdateCount == m_iGivenAfter) {
            for (const std::string& item : m_Given)
                m_Inventory.AddItem(hxGetItemName(item), item, 0, false, false);
            m_Given.clear();
        }
        return updated;
    }

    void LoopEnded() override
    {
        GameApp::LoopEnded();
        std::printf("frame hash: %016" PRIx64 "\n", TestSupport::DrawnFrameHash(*this));
        std::fflush(stdout);
    }

private:
    int m_iGivenAfter = -1;
    std::vector<std::string> m_Given;
};

} // namespace

int main(int argc, char** argv)
{
    // Clock times of 0 mean "none" to parts of the game: start at one second.
    static Platform::FakeTimeSource clock(1000000000u);
    Platform::SetTimeSource(&clock);
    RegisterScenes();
    return Game::Main(argc, argv, [] { return std::make_unique<ReplayApp>(); });
}
