// The window's close request (its title bar's button, a window manager's
// Alt+F4, a log-out) in every place a player meets, on the demo data
// through the test window system: alone, after presses on empty places and
// after the focus went away and came back. Each first request ends the
// game, and in a scene the player's save is written at the close.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DemoHarness.h"
#include "game/Options.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Trailer.h"

namespace SceneTest {
namespace CloseRequestCases {

// Drives the game to one of six places, optionally disturbs it, sends a single close request and
// checks that the game shuts down and what was saved. Each row pairs a place with a lead-in; Reach
// gets there, Holds confirms it, Lead applies the disturbance, and the test body closes the
// window. The old save is deleted just before the request, so a file found afterwards was written
// by the close.
enum class Place { MainMenu, Dialog, Scene, PauseMenu, CutScene, End };
enum class Before { Nothing, Presses, FocusBack };

struct Row {
    const char* name;
    Place place;
    Before before;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a failing parameter by
// its name instead of as raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class CloseRequest : public DemoFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GameTest::GenerateDemoData(m_program.String(), false);
    }

    // Base for the four places that need a running scene. The in-game menu gets its listener and
    // layout while the scene is being set up, because the pause row then clicks a menu button.
    void StartInScene()
    {
        StartScene({{"DemoPlain", 650, 250, 100, 100, ""}}, 1024, [](TestScene& scene) {
            GameApp* app = GameApp::Get();
            app->m_InGameMenu.SetListener(&scene);
            app->m_InGameMenu.LoadGameMenuLayout();
        });
        ASSERT_FALSE(HasFatalFailure());
        Step(10);
    }

    // Builds the later places from the earlier ones: the dialog from the main menu, and the pause
    // menu, cut-scene and end window from the scene. The fatal-failure check after each nested
    // start keeps the next click from running on a half-built game.
    void Reach(Place place)
    {
        switch (place) {
        case Place::MainMenu:
            StartAtMenu("Bob");
            break;
        case Place::Dialog:
            StartAtMenu("Bob");
            ASSERT_FALSE(HasFatalFailure());
            Click("BUTTON_Options");
            Step(30);
            break;
        case Place::Scene:
            StartInScene();
            break;
        case Place::PauseMenu:
            StartInScene();
            ASSERT_FALSE(HasFatalFailure());
            Click("GAMEMENU_menu_button");
            Step(30);
            break;
        case Place::CutScene:
            StartInScene();
            ASSERT_FALSE(HasFatalFailure());
            m_app->SetState(STATE_TRAILER2, false);
            Step(110);
            break;
        case Place::End:
            StartInScene();
            ASSERT_FALSE(HasFatalFailure());
            // The window is shown directly instead of being earned through play; the state stays
            // kTestState, so Holds tells this place by IsShown.
            m_app->m_FoundWindow.Show({{"DemoPlain", "Thing1"}}, nullptr);
            Step(60);
            break;
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Holds(place)) << "not reached";
    }

    // What the player sees there is still up.
    bool Holds(Place place)
    {
        // Some places share a game state and need a second sign: the options layout separates the
        // dialog from the main menu, and IsPaused separates the pause menu from the scene.
        switch (place) {
        case Place::MainMenu:
            return GameApp::GetState() == STATE_MAIN_MENU && !Loaded(TOptions::kLayout);
        case Place::Dialog:
            return GameApp::GetState() == STATE_MAIN_MENU && Loaded(TOptions::kLayout);
        case Place::Scene:
            return GameApp::GetState() == kTestState && !m_app->m_InGameMenu.IsPaused();
        case Place::PauseMenu:
            return GameApp::GetState() == kTestState && m_app->m_InGameMenu.IsPaused();
        case Place::CutScene:
            return GameApp::GetState() == STATE_TRAILER2;
        case Place::End:
            return GameApp::GetState() == kTestState && m_app->m_FoundWindow.IsShown();
        }
        return false;
    }

    void Lead(Place place, Before before)
    {
        switch (before) {
        case Before::Nothing:
            break;
        case Before::Presses: {
            // Places that hold nothing a press acts on; a cut-scene takes
            // every press as its next line, so it gets one.
            const int presses = place == Place::CutScene ? 1 : 20;
            for (int i = 0; i < presses; ++i) {
                // Presses alternate between the left and right edges while y cycles through 8, 11,
                // 14, 17 and 20. For example, i = 0 gives x 8, y 8 and i = 1 gives x 1015, y 11,
                // both shifted by the screen margin.
                ClickAt(hxScreenMarginX() + (i % 2 == 0 ? 8 : 1015), 8 + (i % 5) * 3);
                Step(5);
            }
            break;
        }
        case Before::FocusBack:
            // The steps between the two activations let the game run for a while without focus
            // before it returns.
            m_app->TestWindows().Activate(m_app->MainWindow(), false);
            Turns();
            Step(50);
            m_app->TestWindows().Activate(m_app->MainWindow(), true);
            Turns();
            break;
        }
        // The request comes a moment later, as a player's hand moves.
        Step(150);
    }

    std::string SavePath()
    {
        std::string path;
        Menu().GetSavePath(path);
        return path;
    }
};

TEST_P(CloseRequest, EndsTheGameOnceWithTheSaveWritten)
{
    const Row& row = GetParam();
    Reach(row.place);
    ASSERT_FALSE(HasFatalFailure());
    Lead(row.place, row.before);
    // Without this, a shutdown caused by the lead-in would pass as the work of the close request.
    ASSERT_FALSE(m_app->m_bShutdown) << "ended before the request";
    if (row.before == Before::Presses) {
        ASSERT_TRUE(Holds(row.place)) << "a press on an empty place acted";
    }

    // Read before the close, since this state both picks the branch below and is the value looked
    // for in the save.
    const TGameState state = GameApp::GetState();
    const std::string save = SavePath();
    ASSERT_FALSE(save.empty());
    std::error_code ignored;
    // The error_code overload does not throw, so having no earlier save to delete is fine.
    std::filesystem::remove(save, ignored);

    // Sent exactly once; a game that needed a second request would fail the next check.
    m_app->TestWindows().UserClose(m_app->MainWindow());
    Turns();
    EXPECT_TRUE(m_app->m_bShutdown) << "the first close request did not end the game";
    bool updated = false;
    EXPECT_FALSE(m_app->LoopIteration(&updated)) << "the loop runs on after the close";

    // IsSceneState decides from the captured state, so the pause menu and end window rows take the
    // same branch as the plain scene, as all three are in kTestState.
    if (IsSceneState(state)) {
        std::ifstream in(save, std::ios::binary);
        ASSERT_TRUE(in.good()) << "no save written at " << save;
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // The closing quote is part of the search, so a state of 3 is not matched by state="31".
        EXPECT_NE(text.find("state=\"" + std::to_string(state) + "\""), std::string::npos)
            << "the save does not hold the scene";
    } else {
        EXPECT_FALSE(std::filesystem::exists(save)) << "a save written outside a scene";
    }
}

// Six places times three lead-ins gives 18 rows. A new place needs a case in both Reach and Holds
// as well as its rows here.
const Row kRows[] = {
    {"MainMenu", Place::MainMenu, Before::Nothing},
    {"MainMenuAfterPresses", Place::MainMenu, Before::Presses},
    {"MainMenuAfterFocusBack", Place::MainMenu, Before::FocusBack},
    {"Dialog", Place::Dialog, Before::Nothing},
    {"DialogAfterPresses", Place::Dialog, Before::Presses},
    {"DialogAfterFocusBack", Place::Dialog, Before::FocusBack},
    {"Scene", Place::Scene, Before::Nothing},
    {"SceneAfterPresses", Place::Scene, Before::Presses},
    {"SceneAfterFocusBack", Place::Scene, Before::FocusBack},
    {"PauseMenu", Place::PauseMenu, Before::Nothing},
    {"PauseMenuAfterPresses", Place::PauseMenu, Before::Presses},
    {"PauseMenuAfterFocusBack", Place::PauseMenu, Before::FocusBack},
    {"CutScene", Place::CutScene, Before::Nothing},
    {"CutSceneAfterPresses", Place::CutScene, Before::Presses},
    {"CutSceneAfterFocusBack", Place::CutScene, Before::FocusBack},
    {"End", Place::End, Before::Nothing},
    {"EndAfterPresses", Place::End, Before::Presses},
    {"EndAfterFocusBack", Place::End, Before::FocusBack},
};

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Every, CloseRequest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace CloseRequestCases
} // namespace SceneTest
