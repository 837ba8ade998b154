// The options dialog on a started application with the test window system:
// full screen and the cursor switch at once, OK writes the window mode, and
// a toggle from outside while the dialog is open updates its box and the
// profile.

#include "GameTestSupport.h"

#include "framework/widgets/Checkbox.h"
#include "game/Menu.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/SaveFolder.h"
#include "platform/window/Window.h"

namespace OptionsWindowCases {

// Drives the options dialog of a running app. SetUp writes the program files and the dialog's
// layout before StartApp, then names the player "Ann", whose Ann.ini the tests read back. Each
// test opens the dialog with Show, changes a box or toggles the app, and compares app state, box
// and profile.
class OptionsWindow : public GameTest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GameTest::WriteGameData(m_program);
        std::vector<GameTest::W> widgets;
        for (const char* box : {"options_checkbox_muteall", "options_checkbox_fullscreen",
                                "options_checkbox_customcursor"})
            widgets.push_back({"CheckBox", box});
        for (const char* slider : {"options_music_slider", "options_sfx_slider", "options_env_slider",
                                   "options_vo_slider"})
            widgets.push_back({"Slider", slider});
        widgets.push_back(GameTest::WayOn("Bitmap", "options_button_ok"));
        m_program.Write("screen/Options/layout.xml", GameTest::LayoutText(widgets));
        StartApp();
        m_app->GetMenu()->GetLogin().SetName("Ann");
    }
    // Looks the widget up by name on each call, so no pointer is kept from an earlier Show. Null
    // means either that no such widget is loaded or that it is not a checkbox.
    Glim::Checkbox* Box(const char* name)
    {
        hxWidget* widget = g_pLayoutManager->FindWidget(name);
        return widget != nullptr ? dynamic_cast<Glim::Checkbox*>(widget->GetGlimWidget()) : nullptr;
    }
    std::string ProfileKey(const char* key)
    {
        const std::string path = Game::GetSaveFolder() + "Ann.ini";
        // Drops the store's copy first, so the value comes from the file on disk; "(none)" then
        // means that the key was not written.
        Glim::IniStore::Forget(path);
        return Glim::IniStore::GetString("Game", key, "(none)", path);
    }
    TOptions& Options() { return m_app->GetMenu()->m_Options; }
};

TEST_F(OptionsWindow, FullScreenAndCursorSwitchAtOnceAndOKWritesThem)
{
    // A new profile plays full screen.
    ASSERT_FALSE(m_app->m_bWindowed);
    Options().Show();
    Glim::Checkbox* fullScreen = Box("options_checkbox_fullscreen");
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_TRUE(fullScreen->IsChecked());
    // Box and flag are opposites: unchecking full screen makes m_bWindowed true, here still before
    // OK.
    fullScreen->SetChecked(false, true);
    EXPECT_TRUE(m_app->m_bWindowed);
    hxRegisterCallback::Run("OptionsOK", nullptr);
    EXPECT_EQ(ProfileKey("Windowed"), "1");

    Options().Show();
    // The reopened dialog takes its box from the current mode: windowed, so unchecked.
    EXPECT_FALSE(Box("options_checkbox_fullscreen")->IsChecked());
    Box("options_checkbox_fullscreen")->SetChecked(true, true);
    EXPECT_FALSE(m_app->m_bWindowed);
    Box("options_checkbox_customcursor")->SetChecked(false, true);
    // Without the custom cursor the system arrow shows; with it the system cursor is None.
    EXPECT_EQ(m_app->TestWindows().GetCursor(), Platform::SystemCursor::Arrow);
    Box("options_checkbox_customcursor")->SetChecked(true, true);
    EXPECT_EQ(m_app->TestWindows().GetCursor(), Platform::SystemCursor::None);
    hxRegisterCallback::Run("OptionsOK", nullptr);
    EXPECT_EQ(ProfileKey("Windowed"), "0");
    EXPECT_EQ(ProfileKey("CustomCursor"), "1");
}

TEST_F(OptionsWindow, AToggleFromOutsideUpdatesTheOpenDialogAndTheProfile)
{
    Options().Show();
    ASSERT_TRUE(Box("options_checkbox_fullscreen")->IsChecked());
    m_app->ToggleFullScreen();
    EXPECT_TRUE(m_app->m_bWindowed);
    EXPECT_FALSE(Box("options_checkbox_fullscreen")->IsChecked());
    // OK was not run, so the toggle itself must have written the key.
    EXPECT_EQ(ProfileKey("Windowed"), "1");
}

} // namespace
