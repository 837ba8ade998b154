// Recordings as a player may have them, played by the program built with
// the tests on the whole demo data: a good one, one without its last byte
// (the closing event's), one cut in half, and a good header followed by
// events of zero bits or of one bits alone. Each replay ends by itself:
// those that ran out after loading was done as their close would have
// ended them, the others refused with "Invalid demo file.".

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReplayProcess.h"
#include "framework/DemoFile.h"
#include "support/DemoDataCache.h"
#include "support/TempFolder.h"

namespace SceneTest {
namespace RecordingEndCases {

std::string Fixture(const std::string& name)
{
    return ReadWholeFile(std::string(VELMORA_FIXTURES) + "/" + name);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The player the recordings were made by, with the story's save at scene 4.
void WritePlayer(const std::filesystem::path& home)
{
    const std::filesystem::path saves = home / "Lanternfold" / "Velmora Survey";
    WriteFile(saves / "game.ini", "[Game]\r\nIntro1OncePlayed=1\r\nPlayerName=Relfive\r\n");
    WriteFile(saves / "Relfive.ini", "[Game]\r\nCustomCursor=1\r\nData1=0\r\nDifficulty=47\r\nHintTime=30\r\n"
                                     "Muteall=0\r\nSkipTime=30\r\nWindowed=0\r\n");
    WriteFile(saves / "Relfive_se.xml", Fixture("story_se.xml"));
}

TEST(RecordingEnd, EveryRecordingEndsByItself)
{
    const std::string good = Fixture("rec_good_1024x768.dmo");
    ASSERT_FALSE(good.empty());
    std::string error;
    const std::optional<Glim::DemoFile> file =
        Glim::ParseDemoFile(std::vector<uint8_t>(good.begin(), good.end()), "1.0", &error);
    ASSERT_TRUE(file.has_value()) << error;
    const std::string header = good.substr(0, good.size() - file->m_Events.size());

    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"good", good, false},
        {"without its last byte", Fixture("rec_trunc_last_byte.dmo"), false},
        {"cut in half", good.substr(0, header.size() + file->m_Events.size() / 2), false},
        {"events of zero bits", Fixture("rec_events_all_00.dmo"), true},
        {"events of one bits", header + std::string(4096, '\xFF'), true},
    };
    // The demo data packed, as "make play" lays it where they were made.
    TestSupport::TempFolder program;
    ASSERT_TRUE(TestSupport::LayDemoData(program.String(), {}, true));
    TestSupport::TempFolder homes;
    std::vector<std::unique_ptr<ReplayProcess>> replays;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_FALSE(cases[i].bytes.empty()) << cases[i].what;
        const std::filesystem::path home = homes.Path() / ("home" + std::to_string(i));
        WritePlayer(home);
        const std::string demo = (homes.Path() / ("run" + std::to_string(i) + ".dmo")).string();
        WriteFile(demo, cases[i].bytes);
        replays.push_back(std::make_unique<ReplayProcess>(program.String(), demo, home.string(),
                                                          (homes.Path() / ("run" + std::to_string(i) + ".txt")).string(),
                                                          ""));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Run ahead on a clock that never waits, the longest takes a few
        // seconds; one that never ends is killed.
        const int exitCode = replays[i]->Wait(std::chrono::seconds(180));
        const std::string output = replays[i]->Output();
        EXPECT_EQ(exitCode, 0) << output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
        EXPECT_EQ(output.find("Invalid demo file.") != std::string::npos, cases[i].refused);
        // A replay that ran its course draws its last frame.
        EXPECT_EQ(FrameHashOf(output).empty(), cases[i].refused);
    }
}

} // namespace RecordingEndCases
} // namespace SceneTest
