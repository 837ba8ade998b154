// A tool rather than a test, run only when asked for (scripts/story-saves):
// the story chain played from a new profile as the story test plays it,
// and after each segment the player's files written as the game writes them
// on leaving to the main menu, then copied whole into
// $VELMORA_STORY_SAVES/<NN>-<segment>/. A game started with XDG_DATA_HOME
// set to one of those folders continues the story where that segment left
// it (Play, with the player already chosen).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WalkthroughHarness.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "platform/files/Folders.h"

namespace SceneTest {
namespace StorySavesCases {

class StorySaves : public WalkFixture {};

TEST_F(StorySaves, DISABLED_KeepsThePlayersFilesAfterEachSegment)
{
    const char* out = std::getenv("VELMORA_STORY_SAVES");
    ASSERT_NE(out, nullptr) << "VELMORA_STORY_SAVES names the folder the saves go into";
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/story.list", std::ios::binary);
    const std::vector<std::string> names = ParseStoryList(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(names.empty());
    // The road to the first scene starts on a new profile.
    m_Options.player = "";
    int kept = 0;
    m_AfterSegment = [&](const std::string& name) {
        if (TMenu* menu = m_app->GetMenu())
            menu->SaveProfile();
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", kept++);
        const std::filesystem::path target = std::filesystem::path(out) / (number + name);
        std::error_code error;
        std::filesystem::remove_all(target, error);
        std::filesystem::create_directories(target, error);
        const std::filesystem::path home = Platform::GetDataHomeFolder();
        std::filesystem::copy(home / "Lanternfold", target / "Lanternfold",
                              std::filesystem::copy_options::recursive, error);
        if (error)
            return ::testing::AssertionFailure() << "copying into " << target.string() << ": " << error.message();
        std::printf("%s\n", target.string().c_str());
        std::fflush(stdout);
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(PlayChain(names));
}

} // namespace StorySavesCases
} // namespace SceneTest
