// Scene saves as a player's folder may hold them, on the real scene classes
// and the whole demo data through the window system: saves that hid the
// heads-up menu or a puzzle's way back. Whatever the save, the scene is
// entered and the menu and the way out answer a click.

#include <tinyxml.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WalkthroughHarness.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "scenes/Scene.h"

namespace SceneTest {
namespace HostileSceneSavesCases {

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(VELMORA_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostileSceneSaves : public WalkFixture {
protected:
    // The save file loaded as Play loads it, into a new game.
    void LoadSave(const std::string& text)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        const std::string path = m_home.String() + "/hostile_se.xml";
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_TRUE(m_app->Load(path.c_str()));
    }
    // Steps played in `state` from where the game is.
    ::testing::AssertionResult PlayHere(TGameState state, const std::string& steps)
    {
        m_Scripts["here"] = "enter " + std::to_string(state) + "\n" + steps;
        return PlayChain({"here"});
    }
};

// Saves that left a scene without a way out: the menu's button hidden in
// scene 1 (the fast menu leads to the main menu again), the cylinder
// puzzle's way back and the menu's button hidden. The menu's button and
// the way back answer.
TEST_F(HostileSceneSaves, ASceneLoadedFromAHostileSaveIsLeftByAClick)
{
    struct Case {
        const char* file;
        TGameState state;
        const char* steps;
    };
    const Case cases[] = {
        {"scene01_hide_menu_button_se.xml", 9,
         "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\nclick FASTMENU_exit\nwait state 4\n"},
        {"scene_hide_exits_09P1_se.xml", 24,
         "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\nclick FASTMENU_resume\n"
         "click Target_Back\nwait state 23\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Fixture(c.file);
        ASSERT_FALSE(text.empty());
        LoadSave(text);
        ASSERT_EQ(GameApp::GetState(), c.state);
        EXPECT_TRUE(PlayHere(c.state, c.steps));
    }
}

} // namespace
} // namespace SceneTest
