// A named pipe where a file of the save folder should be: its "game.ini",
// the player's settings file or the save document. There at the start, it
// stops the start before any window, told in a box and on standard error
// with its path, and stays as it is; made while the game runs, the game
// goes on without waiting on it, and Play leads into a new game, the pipe
// replaced by the first write or set aside as a damaged save.

#include <filesystem>
#include <optional>

#include "DemoHarness.h"
#include "game/Menu.h"
#include "platform/window/MessageBox.h"
#include "support/GuardedFifo.h"

namespace SceneTest {
namespace HostileSaveFolderCases {

enum class PipeAt { GameIni, Profile, Save };

class HostileSaveFolder : public DemoFixture, public ::testing::WithParamInterface<PipeAt> {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        // The menu's dialogs from the demo data with the font the name entry
        // types in, and a menu of its Play button alone; the rest of the
        // menu's files are missing, which ends its fade-in and intro at once.
        m_bMissExpected = true;
        std::vector<TestSupport::ManifestText> texts;
        ASSERT_TRUE(TestSupport::ReadDemoManifests({"dialogs.txt", "difficulty.txt"}, texts));
        texts.push_back({"fonts", "font fonts\\vinerhanditc16bold.txt 16 bold\n"});
        ASSERT_TRUE(TestSupport::LayDemoDataOf(m_program.String(), texts, false));
        m_program.Write("screen/mainmenu/layout.xml",
                        GameTest::LayoutOf({{"BUTTON_Play", 412, 260, 200, 60,
                                             "    <OnClickCallback value=\"MenuPlay\" />\n"}}));
        m_saves = m_home.Path() / "Lanternfold" / "Velmora Survey";
        std::filesystem::create_directories(m_saves);
    }

    // The program as the player starts it, on the test backends; frames are
    // not drawn.
    void Launch()
    {
        ASSERT_FALSE(StartUp({}).has_value());
        AdvanceSeconds(1.0);
        MakeApp();
        InitApp();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bDraw = false;
    }
    template <typename Done>
    bool RunUntil(Done done, uint64_t limit = 10000)
    {
        for (uint64_t spent = 0; spent < limit && !done(); spent += 20)
            Run(20);
        return done();
    }
    std::string SaveFolderFile(const std::string& name)
    {
        std::ifstream in(m_saves / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The message a machine without sound shows once, closed.
    void CloseNoSoundMessage()
    {
        if (Loaded(TDlgOK::kLayout)) {
            Click("OK_button");
            Run(100);
        }
        EXPECT_FALSE(Loaded(TDlgOK::kLayout));
    }
    // Play with no game yet: the difficulty dialog, its OK, the first scene.
    void PlayANewGame()
    {
        Click("BUTTON_Play");
        ASSERT_TRUE(Loaded(TDifficulty::kLayout));
        Run(400);
        Click("difficulty_button_ok");
        ASSERT_TRUE(RunUntil([&] { return m_app->GetState() == STATE_SCREEN_01; }));
    }

    std::filesystem::path m_saves;
};

const char* const kPipedNames[] = {"game.ini", "Ann.ini", "Ann_se.xml"};

TEST_P(HostileSaveFolder, APipeThereAtTheStartStopsItToldAndIsLeftAsItIs)
{
    const std::string piped = kPipedNames[static_cast<int>(GetParam())];
    const std::string gameIni = "[Game]\r\nPlayerName=Ann\r\n\r\n";
    if (GetParam() != PipeAt::GameIni)
        m_home.Write("Lanternfold/Velmora Survey/game.ini", gameIni);
    TestSupport::GuardedFifo pipe(m_saves / piped);
    ASSERT_TRUE(pipe.Made());

    std::string boxes;
    const Platform::MessageBoxHandler previous =
        Platform::SetMessageBoxHandler([&boxes](void*, std::string_view text, std::string_view, unsigned) {
            boxes += std::string(text) + "\n";
            return Platform::IDOK;
        });
    ASSERT_FALSE(StartUp({}).has_value());
    MakeApp();
    const std::optional<int> exitCode = m_app->InitGame(false, 0);
    Platform::SetMessageBoxHandler(previous);

    EXPECT_EQ(exitCode, std::optional<int>(5));
    EXPECT_EQ(m_app->GetMainWindow(), nullptr);
    const std::string sentence = "The game cannot start: its file " + (m_saves / piped).string() +
                                 " is a named pipe, not a file; the game would not find your progress there.";
    EXPECT_TRUE(boxes.starts_with(sentence)) << boxes;
    EXPECT_NE(m_trace.Text().find("Error: " + sentence), std::string::npos) << m_trace.Text();
    EXPECT_FALSE(pipe.Blocked());
    EXPECT_TRUE(std::filesystem::is_fifo(m_saves / piped));
    if (GetParam() != PipeAt::GameIni)
        EXPECT_EQ(SaveFolderFile("game.ini"), gameIni);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_saves), {}), GetParam() == PipeAt::GameIni ? 1 : 2);
}

TEST_P(HostileSaveFolder, APipeMadeWhileTheGameRunsIsNeverWaitedOnAndPlayStartsANewGame)
{
    const std::string piped = kPipedNames[static_cast<int>(GetParam())];
    m_home.Write("Lanternfold/Velmora Survey/game.ini", "[Game]\r\nPlayerName=Ann\r\n\r\n");

    Launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    std::filesystem::remove(m_saves / piped);
    TestSupport::GuardedFifo pipe(m_saves / piped);
    ASSERT_TRUE(pipe.Made());
    ASSERT_TRUE(RunUntil([&] { return Menu().m_bIntroPlayed; }));
    Run(100);
    CloseNoSoundMessage();

    std::string player;
    Menu().GetPlayerName(player);
    EXPECT_EQ(player, "Ann");
    ASSERT_TRUE(RunUntil([&] { return !Menu().m_bBusy; }));

    if (GetParam() == PipeAt::Save) {
        // The pipe is no save: set aside as a damaged one, and the next
        // Play finds no game.
        Click("BUTTON_Play");
        EXPECT_FALSE(Loaded(TDifficulty::kLayout));
        EXPECT_FALSE(std::filesystem::exists(m_saves / piped));
        EXPECT_TRUE(std::filesystem::is_fifo(m_saves / (piped + ".bad")));
        Run(100);
    }
    PlayANewGame();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(pipe.Blocked());

    // The first writes put files in the pipe's place.
    EXPECT_TRUE(std::filesystem::is_regular_file(m_saves / piped));
    EXPECT_NE(SaveFolderFile("game.ini").find("PlayerName=Ann"), std::string::npos);
    EXPECT_NE(SaveFolderFile("Ann.ini").find("[Game]"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_saves / "Ann.ini.bad"));
}

std::string PipeName(const ::testing::TestParamInfo<PipeAt>& info)
{
    switch (info.param) {
    case PipeAt::GameIni:
        return "GameIni";
    case PipeAt::Profile:
        return "Profile";
    case PipeAt::Save:
        break;
    }
    return "Save";
}

INSTANTIATE_TEST_SUITE_P(Pipes, HostileSaveFolder, ::testing::Values(PipeAt::GameIni, PipeAt::Profile, PipeAt::Save),
                         PipeName);

} // namespace
} // namespace SceneTest
