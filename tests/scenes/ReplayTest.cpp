// A recorded run played back by a second process: the program's own start
// (loading, logos, the menu's preload, the sound-device check), the new
// profile's road and the menu's exit, recorded in process with "-record",
// then played by the replay program under the dummy SDL drivers, running
// ahead. Both go through the same states, draw the same last frame and
// leave the same player files, byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "ReplayProcess.h"
#include "WalkthroughHarness.h"
#include "game/SaveFolder.h"

namespace SceneTest {
namespace {

std::string Joined(const std::vector<int>& values)
{
    std::string text;
    for (int value : values)
        text += std::to_string(value) + " ";
    return text;
}

class Replay : public WalkFixture {};

TEST_F(Replay, TheNewProfilesRoadRecordedPlaysBackTheSameInASecondProcess)
{
    const std::string demo = m_program.String() + "/road.dmo";
    StartWalk({.recordFile = demo, .player = "", .programStart = true});
    ASSERT_FALSE(HasFatalFailure());
    m_Scripts["road"] = "enter 4\nwait 3 s\nclick Screen\nwait 3 s\nclick OK_button\nwait 1 s\ntype Walker\n"
                        "click Login_button_ok\nwait 1 s\nclick BUTTON_Play\nwait 1 s\nclick difficulty_button_ok\n"
                        "wait state 9\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\nclick INTRO2_skip\n"
                        "click TYN_No\nwait 1 s\n"
                        "click GAMEMENU_menu_button\nwait 1 s\nclick FASTMENU_exit\nwait state 4\nwait 3 s\n"
                        "click BUTTON_Exit\nwait 1 s\nclick YN_Yes\nwait state 47\n";
    m_fWaitLimit = 20.0;
    ASSERT_TRUE(PlayChain({"road"}));
    ASSERT_TRUE(m_app->m_bShutdown);
    const std::string hash = EndProgram();
    const std::vector<int> recorded = StatesOf(m_trace.Text());
    const std::filesystem::path saves = Game::GetSaveFolder();
    // The recorder writes its file as the application ends.
    StopApp();
    const std::map<std::string, std::string> recordedFiles = FilesOf(saves);
    ASSERT_FALSE(recordedFiles.empty());

    const std::filesystem::path home = m_home.Path() / "replay";
    ReplayProcess replay(m_program.String(), demo, home.string(), m_home.String() + "/replay.txt", "");
    const int exitCode = replay.Wait(std::chrono::seconds(120));
    const std::string output = replay.Output();
    ASSERT_EQ(exitCode, 0) << output;
    EXPECT_EQ(Joined(StatesOf(output)), Joined(recorded)) << output;
    EXPECT_EQ(FrameHashOf(output), hash);

    const std::map<std::string, std::string> replayedFiles =
        FilesOf(home / std::filesystem::relative(saves, m_home.Path()));
    for (const auto& [name, bytes] : recordedFiles) {
        const auto found = replayedFiles.find(name);
        ASSERT_NE(found, replayedFiles.end()) << name;
        EXPECT_EQ(found->second, bytes) << name;
    }
    // The program claims the single instance; the tests' applications do not.
    for (const auto& [name, bytes] : replayedFiles)
        if (name != "Velmora.lock")
            EXPECT_EQ(recordedFiles.count(name), 1u) << name << " written by the replay only";
    EXPECT_EQ(recordedFiles.count("game.ini"), 1u);
}

} // namespace
} // namespace SceneTest
