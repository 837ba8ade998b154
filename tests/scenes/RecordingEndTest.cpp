// Recordings as a player may have them, played by the program built with
// the tests on the whole demo data: a good one; one without its last byte
// (the closing event's); one cut at every eighth of its length, and one
// holding every event but its close (cut at its last event boundary); a
// good header followed by events of zero bits or of one bits alone. Each
// replay ends by itself: the good one at its close, drawing its last frame;
// every other is told "Invalid demo file.", those cut short once they have
// played what they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReplayProcess.h"
#include "framework/DemoFile.h"
#include "game/GameTestSupport.h"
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

// The events with every bit from `bit` on cleared and the bytes past it
// dropped: what the recorder would have written had the stream ended there.
std::string EventsUpTo(const std::vector<uint8_t>& events, size_t bit)
{
    std::string kept(events.begin(), events.begin() + static_cast<std::ptrdiff_t>((bit + 7) / 8));
    if (bit % 8 != 0)
        kept.back() = static_cast<char>(static_cast<uint8_t>(kept.back()) & ((1u << (bit % 8)) - 1));
    return kept;
}

bool Bit(const std::vector<uint8_t>& events, size_t bit)
{
    return (events[bit / 8] >> (bit % 8) & 1) != 0;
}

// Where the closing event starts. It is the stream's last, and its code's
// bits (6, lowest first: 0 1 1 0 0) hold the stream's last one bit.
size_t CloseStart(const std::vector<uint8_t>& events)
{
    size_t end = events.size() * 8;
    while (end > 0 && !Bit(events, end - 1))
        --end;
    return end >= 8 ? end - 8 : 0;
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
    const std::vector<uint8_t>& events = file->m_Events;
    const size_t close = CloseStart(events);
    // The close's header: a command (kind 0), code 6, then nothing.
    ASSERT_FALSE(Bit(events, close + 4));
    int code = 0;
    for (int i = 0; i < 5; ++i)
        code |= Bit(events, close + 5 + i) << i;
    ASSERT_EQ(code, 6);

    struct Case {
        std::string what;
        std::string bytes;
        bool told;
    };
    std::vector<Case> cases = {
        {"good", good, false},
        {"without its last byte", Fixture("rec_trunc_last_byte.dmo"), true},
        {"without its close", header + EventsUpTo(events, close), true},
        {"events of zero bits", Fixture("rec_events_all_00.dmo"), true},
        {"events of one bits", header + std::string(4096, '\xFF'), true},
    };
    for (size_t eighth = 1; eighth < 8; ++eighth)
        cases.push_back({"cut at " + std::to_string(eighth) + "/8", good.substr(0, good.size() * eighth / 8), true});
    // The demo data packed, as "make play" lays it where they were made.
    TestSupport::TempFolder program;
    ASSERT_TRUE(TestSupport::LayDemoData(program.String(), {}, true));
    TestSupport::TempFolder homes;
    std::vector<std::unique_ptr<ReplayProcess>> replays;
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_FALSE(cases[i].bytes.empty()) << cases[i].what;
        const std::filesystem::path home = homes.Path() / ("home" + std::to_string(i));
        WritePlayer(home);
        const std::string demo = (homes.Path() / ("run" + std::to_string(i) + ".dmo")).string();
        WriteFile(demo, cases[i].bytes);
        replays.push_back(std::make_unique<ReplayProcess>(program.String(), demo, home.string(),
                                                          (homes.Path() / ("run" + std::to_string(i) + ".txt")).string(),
                                                          ""));
    }
    std::vector<int> goodStates;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Run ahead on a clock that never waits, the longest takes a few
        // seconds; one that never ends is killed.
        const int exitCode = replays[i]->Wait(std::chrono::seconds(180));
        const std::string output = replays[i]->Output();
        EXPECT_EQ(exitCode, 0) << output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
        EXPECT_EQ(output.find("Invalid demo file.") != std::string::npos, cases[i].told);
        // A replay that ran its course draws its last frame.
        EXPECT_EQ(FrameHashOf(output).empty(), cases[i].told);
        // What a cut recording held has played: the states it went through
        // are the first of the whole one's.
        const std::vector<int> states = GameTest::StatesInTrace(output);
        if (i == 0) {
            goodStates = states;
            ASSERT_FALSE(goodStates.empty());
        } else {
            EXPECT_LE(states.size(), goodStates.size());
            EXPECT_TRUE(std::equal(states.begin(), states.begin() + std::min(states.size(), goodStates.size()),
                                   goodStates.begin()));
        }
    }
    // Cut after its last whole event, it goes all the way.
    EXPECT_EQ(GameTest::StatesInTrace(replays[2]->Output()), goodStates);
}

} // namespace RecordingEndCases
} // namespace SceneTest
