// The play road on the generated demo data: a new player sets the volumes,
// plays, picks difficulty mode 2, fades into the first scene, goes back to
// the menu (which saves) and plays on from the save.

#include "MenuTestSupport.h"

#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Slider.h"
#include "platform/window/WindowMessages.h"

namespace PlayEndToEndCases {

class PlayEndToEnd : public MenuTest::MenuFixture {
protected:
    void PrepareProgramFolder(const std::filesystem::path& folder) override
    {
        std::filesystem::remove_all(folder);
        GameTest::GenerateDemoData(folder.string(), false);
    }
    template <typename T> T* Control(const char* name)
    {
        hxWidget* widget = Find(name);
        return widget != nullptr ? dynamic_cast<T*>(widget->GetGlimWidget()) : nullptr;
    }
    void WaitForMenu()
    {
        for (int i = 0; i < 200 && (!Menu().m_bFadeInDone || Menu().m_bBusy); ++i)
            Frame(50);
        ASSERT_FALSE(Menu().m_bBusy);
    }
    void WaitForState(TGameState state)
    {
        for (int i = 0; i < 200 && GameApp::GetState() != state; ++i)
            Frame(50);
        ASSERT_EQ(GameApp::GetState(), state);
    }
    std::string ProfileKey(const char* key)
    {
        const std::string path = Game::GetSaveFolder() + "Zoe.ini";
        Glim::IniStore::Forget(path);
        return Glim::IniStore::GetString("Game", key, "(none)", path);
    }
};

TEST_F(PlayEndToEnd, ANewPlayerPlaysSavesAndPlaysOn)
{
    m_app->LoadingFinished();
    m_app->SetState(STATE_MAIN_MENU, false);
    for (int i = 0; i < 200 && !Menu().m_bFadeInDone; ++i)
        Frame(50);
    Click("INTRO_SKIP_1");
    Frames(20);
    if (Loaded(TDlgOK::kLayout))
        Click("OK_button");   // no sound device here
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    for (char c : std::string("Zoe")) {
        m_app->QueueMessage(Platform::WM_CHAR, static_cast<uint8_t>(c), 0);
        while (m_app->ProcessQueuedInput()) {
        }
    }
    m_app->QueueMessage(Platform::WM_CHAR, '\r', 0);
    while (m_app->ProcessQueuedInput()) {
    }
    Frames(5);
    ASSERT_FALSE(Loaded(TLogin::kLayout));
    WaitForMenu();

    // The volumes, set in the options.
    Click("MenuOptions");
    ASSERT_TRUE(Loaded(TOptions::kLayout));
    for (const auto& [name, value] : {std::pair{"options_music_slider", 0.4}, std::pair{"options_sfx_slider", 0.55}}) {
        auto* slider = Control<Glim::Slider>(name);
        ASSERT_NE(slider, nullptr) << name;
        slider->SetValue(value);
        slider->m_pListener->SliderValueChanged(slider->m_iId, value);
    }
    Click("OptionsOK");
    Frames(5);

    // Play: no save yet, so the difficulty dialog; mode 2, OK, the fade-out.
    Click("MenuPlay");
    ASSERT_TRUE(Loaded(TDifficulty::kLayout));
    auto* mode2 = Control<Glim::Checkbox>("difficulty_checkbox_2");
    ASSERT_NE(mode2, nullptr);
    mode2->SetChecked(false, true);
    EXPECT_EQ(Menu().m_Difficulty.m_iMode, 2);
    Click("DifficultyOnOK");
    EXPECT_TRUE(Menu().m_bBusy);
    WaitForState(STATE_SCREEN_01);
    EXPECT_EQ(Property("PlaceholderTitle", "Text"), "STATE_SCREEN_01");

    // Back to the menu: the automatic save writes the document.
    m_app->SetState(STATE_MAIN_MENU, false);
    const std::filesystem::path save = SaveFolder() / "Zoe_se.xml";
    ASSERT_TRUE(std::filesystem::exists(save));
    EXPECT_GT(std::filesystem::file_size(save), 10u);
    WaitForMenu();

    // Play again: the save parses, so no dialog; the fade-out loads it.
    Click("MenuPlay");
    EXPECT_FALSE(Loaded(TDifficulty::kLayout));
    EXPECT_TRUE(Menu().m_bBusy);
    WaitForState(STATE_SCREEN_01);

    EXPECT_EQ(ProfileKey("Difficulty"), "61");
    EXPECT_EQ(ProfileKey("HintTime"), "60");
    EXPECT_EQ(ProfileKey("Music Volume"), "40");
    EXPECT_EQ(ProfileKey("Sound Volume"), "55");
}

} // namespace
