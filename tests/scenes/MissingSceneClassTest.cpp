// A scene whose class lost its registration, on the real scene classes and
// the whole demo data: the road into it tells the player in a message box
// and leaves him on a main menu that still answers.

#include <algorithm>
#include <string>
#include <vector>

#include "WalkthroughHarness.h"
#include "game/SceneFactory.h"
#include "platform/window/MessageBox.h"
#include "scenes/SceneRegistry.h"

namespace SceneTest {
namespace MissingSceneClassCases {

class MissingSceneClass : public WalkFixture {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        m_previousBox = Platform::SetMessageBoxHandler([this](void*, std::string_view text, std::string_view caption,
                                                              unsigned flags) {
            m_boxes.push_back(std::string(caption) + ": " + std::string(text));
            m_flags = flags;
            return Platform::IDOK;
        });
    }
    void TearDown() override
    {
        Platform::SetMessageBoxHandler(m_previousBox);
        WalkFixture::TearDown();
    }
    void RegisterClasses() override
    {
        RegisterScenes();
        // The first scene's row lost.
        RegisterSceneClass(STATE_SCREEN_01, nullptr);
    }

    Platform::MessageBoxHandler m_previousBox;
    std::vector<std::string> m_boxes;
    unsigned m_flags = 0;
};

TEST_F(MissingSceneClass, ANewGameIntoItEndsOnTheMainMenuWithAMessage)
{
    // The new-game road of a new profile, clicked and typed as a player does.
    m_Options.player = "";
    m_Scripts["lost"] = "enter 4\n"
                        "wait 1 s\n"
                        "click INTRO1_skip\n"
                        "wait 1 s\n"
                        "type Walker\n"
                        "click Login_button_ok\n"
                        "wait 1 s\n"
                        "click BUTTON_Play\n"
                        "wait 1 s\n"
                        "click difficulty_button_ok\n"
                        "wait 2 s\n";
    ASSERT_TRUE(PlayIsolated("lost"));

    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Velmora: The scene Screen_01 (STATE_SCREEN_01) is missing from this "
                                                 "build of the game. The main menu is shown instead."}));
    EXPECT_EQ(m_flags, Platform::MB_OK | Platform::MB_ICONERROR);
    EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->GetMenu());
    const std::vector<int> states = StatesEntered();
    EXPECT_EQ(std::count(states.begin(), states.end(), STATE_SCREEN_01), 0);
    EXPECT_EQ(CountInTrace("GameApp: no scene class for state 9 STATE_SCREEN_01\n"), 1);

    // The menu answers again: Play brings the difficulty dialog back.
    m_Scripts["again"] = "enter 4\n"
                         "wait 1 s\n"
                         "click BUTTON_Play\n"
                         "wait 1 s\n"
                         "click difficulty_button_ok\n"
                         "wait 2 s\n";
    ASSERT_TRUE(PlayIsolated("again"));
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
}

} // namespace
} // namespace SceneTest
