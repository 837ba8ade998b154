// The options opened at once after the window comes back to the front, on
// the demo data through the test window system: the sound is still coming
// up from silence, yet the sliders show the player's own volumes and OK
// writes them back unchanged; the sound then comes up to them again (in a
// game once OK has led back to the pause and the pause is resumed: the
// sound comes up on the game's clock).

#include <string>

#include "DemoHarness.h"
#include "audio/SoundEngine.h"
#include "framework/widgets/Slider.h"
#include "game/Options.h"
#include "gameplay/InGameMenu.h"
#include "storage/IniStore.h"

namespace SceneTest {
namespace OptionsAfterFocusCases {

enum class Where { MainMenu, InGame };
enum class Back { Focus, Restore };

struct Row {
    const char* name;
    Where where;
    Back back;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

struct Volume {
    const char* key;
    const char* slider;
    int category;
    int percent;   // none of them the default
};

constexpr Volume kVolumes[] = {
    {"Music Volume", "options_music_slider", 1, 55},
    {"Sound Volume", "options_sfx_slider", 0, 65},
    {"Ambient Volume", "options_env_slider", 3, 45},
    {"VO Volume", "options_vo_slider", 2, 35},
};

class OptionsAfterFocus : public DemoFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GameTest::GenerateDemoData(m_program.String(), false);
    }
    void TearDown() override
    {
        Glim::SoundEngine::SetMutedGroups(0);
        DemoFixture::TearDown();
    }
    void Reach(Where where)
    {
        if (where == Where::MainMenu) {
            StartAtMenu("Bob");
            return;
        }
        StartScene({{"DemoPlain", 650, 250, 100, 100, ""}}, 1024, [](TestScene& scene) {
            GameApp* app = GameApp::Get();
            app->m_InGameMenu.SetListener(&scene);
            app->m_InGameMenu.LoadGameMenuLayout();
        });
        ASSERT_FALSE(HasFatalFailure());
        Step(10);
    }
    void SetVolumes()
    {
        const std::string profile = Profile();
        ASSERT_FALSE(profile.empty());
        for (const Volume& volume : kVolumes)
            ASSERT_TRUE(Glim::IniStore::SetString("Game", volume.key, std::to_string(volume.percent), profile));
        Menu().m_Options.ReadProfile();
    }
    void AwayAndBack(Back back)
    {
        Platform::TestWindowSystem& windows = m_app->TestWindows();
        if (back == Back::Focus) {
            windows.Activate(m_app->MainWindow(), false);
            Turns();
            Step(50);
            windows.Activate(m_app->MainWindow(), true);
        } else {
            windows.UserMinimize(m_app->MainWindow());
            Turns();
            ASSERT_TRUE(m_app->MainWindow().IsMinimized());
            Step(50);
            windows.UserRestore(m_app->MainWindow());
        }
        Turns();
        ASSERT_FALSE(m_app->MainWindow().IsMinimized());
    }
    std::string Saved(const char* key)
    {
        const std::string profile = Profile();
        Glim::IniStore::Forget(profile);
        return Glim::IniStore::GetString("Game", key, "(none)", profile);
    }
    double SliderValue(const char* name)
    {
        hxWidget* widget = Find(name);
        auto* slider = widget != nullptr ? dynamic_cast<Glim::Slider*>(widget->GetGlimWidget()) : nullptr;
        return slider != nullptr ? slider->m_dValue : -1.0;
    }
};

TEST_P(OptionsAfterFocus, OptionsOpenedAtOnceShowAndKeepThePlayersVolumes)
{
    const Row& row = GetParam();
    Reach(row.where);
    ASSERT_FALSE(HasFatalFailure());
    SetVolumes();
    ASSERT_FALSE(HasFatalFailure());

    AwayAndBack(row.back);
    ASSERT_FALSE(HasFatalFailure());
    // A tenth of a second back: the sound is still far below the player's.
    Step(10);
    EXPECT_LT(Glim::SoundEngine::GetUserVolume(1), 0.1f);
    if (row.where == Where::InGame) {
        ASSERT_TRUE(m_app->m_InGameMenu.IsPaused());
        Click("FASTMENU_options");
    } else {
        Click("BUTTON_Options");
    }
    ASSERT_TRUE(Loaded(TOptions::kLayout));
    for (const Volume& volume : kVolumes)
        EXPECT_NEAR(SliderValue(volume.slider), volume.percent * 0.01, 1e-6) << volume.slider;

    Click("options_button_ok");
    EXPECT_FALSE(Loaded(TOptions::kLayout));
    for (const Volume& volume : kVolumes)
        EXPECT_EQ(Saved(volume.key), std::to_string(volume.percent)) << volume.key;
    if (row.where == Where::InGame) {
        Step(5);
        ASSERT_TRUE(m_app->m_InGameMenu.IsPaused());
        Click("FASTMENU_resume");
    }
    // The sound comes up to them.
    Step(150);
    for (const Volume& volume : kVolumes)
        EXPECT_NEAR(Glim::SoundEngine::GetUserVolume(volume.category), volume.percent * 0.01f, 1e-6)
            << volume.key;
}

const Row kRows[] = {
    {"MainMenuFocusBack", Where::MainMenu, Back::Focus},
    {"MainMenuRestored", Where::MainMenu, Back::Restore},
    {"InGameFocusBack", Where::InGame, Back::Focus},
    {"InGameRestored", Where::InGame, Back::Restore},
};

INSTANTIATE_TEST_SUITE_P(Every, OptionsAfterFocus, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace OptionsAfterFocusCases
} // namespace SceneTest
