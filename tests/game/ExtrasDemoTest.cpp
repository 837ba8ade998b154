// The extras and the more-games page on the generated, packed demo data.

#include "MenuTestSupport.h"

#include "platform/system/Shell.h"

namespace ExtrasDemoCases {

// Clicks through the extras and the more-games page on generated, packed data, with a temporary
// documents folder and a launcher that records instead of starting programs. EnterMenu brings up
// the main menu; the tests then run the named callbacks and check the loaded layouts, saved files
// and recorded launches.
class ExtrasDemo : public MenuTest::MenuFixture {
protected:
    void SetUp() override
    {
        // Set before the base starts anything and put back after the base has torn down, since the
        // lambda holds this fixture.
        m_oldLauncher = Platform::SetProgramLauncher([this](const std::vector<std::string>& arguments) {
            m_launches.push_back(arguments);
            return true;
        });
        MenuFixture::SetUp();
    }
    void TearDown() override
    {
        MenuFixture::TearDown();
        Platform::SetProgramLauncher(m_oldLauncher);
    }
    void PrepareProgramFolder(const std::filesystem::path& folder) override
    {
        // Clears the folder first, so that only generated files are in it.
        std::filesystem::remove_all(folder);
        GameTest::GenerateDemoData(folder.string(), true);
    }
    void EnterMenu()
    {
        // The menu itself, as the player has it past the loading screen: the
        // extras open over it and lead back by its back button.
        Menu().m_bPreloadPending = false;
        m_app->SetState(STATE_MAIN_MENU, false);
        Frames(5);
        Menu().m_bBusy = false;   // the intro is not what these tests are about
    }

    TestSupport::TempFolder m_documents;
    // Must stay below m_documents, whose path it reads while members are built in order of
    // declaration.
    GameTest::ScopedEnv m_documentsDir{"XDG_DOCUMENTS_DIR", m_documents.String().c_str()};
    Platform::ProgramLauncher m_oldLauncher;
    std::vector<std::vector<std::string>> m_launches;
};

TEST_F(ExtrasDemo, SaveAWallpaperAndComeBack)
{
    EnterMenu();
    Click("MenuExtas");
    Frames(20);
    ASSERT_TRUE(Loaded(TExtras::kHomeLayout));
    Click("EXTRAS_Button_Wallpapers");
    Frames(20);
    ASSERT_TRUE(Loaded("screen\\dlg_wallpapers\\layout.xml"));
    Click("WALLPAPERS_Target_wallpaper_3");
    const std::filesystem::path folder = m_documents.Path() / "Velmora";
    // One click saves both sizes of the picture.
    for (const char* name : {"wallpaper_3_1024x768.jpg", "wallpaper_3_1280x768.jpg"}) {
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
        EXPECT_GT(std::filesystem::file_size(folder / name), 0u);
    }
    // The first click leads from the wallpapers to the extras' home page, the second out of the
    // extras.
    Click("MenuBackClicked");
    Frames(20);
    EXPECT_FALSE(Loaded("screen\\dlg_wallpapers\\layout.xml"));
    Click("MenuBackClicked");
    Frames(20);
    EXPECT_FALSE(Loaded(TExtras::kHomeLayout));
    EXPECT_EQ(Menu().m_Extras.m_iPage, 0);
    EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
}

TEST_F(ExtrasDemo, MoreGamesOpensTheAddressOfGameIni)
{
    EnterMenu();
    Click("MenuMoreGames");
    ASSERT_TRUE(Loaded(TMoreGames::kLayout));
    Click("MORE_Target_goto_web_QVR1");
    EXPECT_FALSE(Loaded(TMoreGames::kLayout));
    ASSERT_EQ(m_launches.size(), 1u);
    // The address is an argument of its own after the program's name.
    EXPECT_EQ(m_launches[0],
              (std::vector<std::string>{"xdg-open", "https://example.com/velmora/more-games-1"}));
}

} // namespace
