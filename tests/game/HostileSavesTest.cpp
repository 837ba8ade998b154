// Saves and profiles as an attacker or an unlucky disk leaves them: elements
// given twice, a save far larger than any the game writes, damaged profiles
// and values out of their ranges. What the game writes it reads back; what a
// rewrite would lose of a profile is kept beside it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "GameTestSupport.h"
#include "audio/SoundEngine.h"
#include "game/Options.h"
#include "platform/files/FileSystem.h"
#include "storage/XmlDocument.h"
#include "support/XmlCharacterCheck.h"

namespace GameTest {
namespace {

constexpr uint64_t kReadBound = 16u * 1024u * 1024u;

class HostileSaves : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        WriteShellData(m_program);
        StartAppAs("Bob");
    }
    std::string SaveText()
    {
        const auto bytes = Platform::ReadWholeFile(SavePath());
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    void WriteSave(const std::string& text) { m_home.Write("Lanternfold/Velmora Survey/Bob_se.xml", text); }
    static std::string Root(const std::string& attributes, const std::string& children)
    {
        return "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"12\" " + attributes + ">" + children +
               "</GameApp>\n";
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    static std::string Fixture(const std::string& file)
    {
        std::ifstream in(std::string(VELMORA_FIXTURES) + "/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Loads the save file and writes it back: true when both worked.
    bool LoadAndSave()
    {
        m_app->m_iState = STATE_MAIN_MENU;
        return m_app->Load(SavePath().c_str()) && m_app->Save(SavePath().c_str());
    }
};

// Each save replaced only the first of two elements of a name, so the next
// load read the stale second one: the carried pointer swapped on every save.
TEST_F(HostileSaves, ElementsGivenTwiceAreReadOnceAndWrittenOnce)
{
    WriteSave("<?xml version=\"1.0\" ?>\n<!-- note -->\n"
              "<GameApp version=\"18\" state=\"12\" Unknown=\"x\" Tutorial99=\"1\">"
              "<!-- inside --><Cursor version=\"1\" kind=\"14\" />"
              "<taskObjectsFoundList><task name=\"first\" /></taskObjectsFoundList>"
              "<Cursor version=\"1\" kind=\"5\" />"
              "<taskObjectsFoundList><task name=\"second\" /></taskObjectsFoundList>"
              "<Screen_05State m_iCurState=\"1\" /><Screen_05State m_iCurState=\"2\" />"
              "</GameApp>\n<GameApp version=\"18\" state=\"13\" />\n");
    std::string first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(LoadAndSave());
        EXPECT_EQ(m_app->m_iState, STATE_SCREEN_02);
        EXPECT_EQ(m_app->m_Cursor.GetKind(), 14);
        EXPECT_EQ(m_app->m_TaskObjectsFound, std::vector<std::string>{"first"});
        const std::string written = SaveText();
        EXPECT_EQ(Count(written, "<Cursor "), 1u);
        EXPECT_EQ(Count(written, "<taskObjectsFoundList>"), 1u);
        EXPECT_EQ(Count(written, "<Screen_05State m_iCurState=\"1\" />"), 1u);
        EXPECT_EQ(Count(written, "Screen_05State"), 1u);
        EXPECT_EQ(Count(written, "<GameApp "), 1u);
        EXPECT_EQ(Count(written, "<!--"), 0u);
        EXPECT_EQ(Count(written, "Unknown"), 0u);
        EXPECT_EQ(Count(written, "Tutorial99"), 0u);
        if (round == 0)
            first = written;
        EXPECT_EQ(written, first);
    }
}

// What the game writes it reads back as written: a save loaded and written
// twice gives the same bytes both times. The saves found drifting (the
// fuzzer's among them), and one case for each way they drifted: a name
// behind a mark the UTF-8 reading skips as a blank, in a save that reads
// byte by byte only while a byte that is no UTF-8 is there; blanks of a
// text the next reading folds; a declaration printed without its quote.
TEST_F(HostileSaves, ASaveWrittenAgainGivesTheSameBytes)
{
    const std::string files[] = {"fuzz_game_save-roundtrip.xml", "game_save_roundtrip_min.xml",
                                 "game_save_ufeff_text.xml", "game_save_ufffe_drift.xml",
                                 "written_save_with_control_char_ref.xml"};
    std::vector<std::pair<std::string, std::string>> cases;
    for (const std::string& file : files) {
        cases.emplace_back(file, Fixture(file));
        ASSERT_FALSE(cases.back().second.empty()) << file;
    }
    cases.emplace_back("a name behind a mark", Root("junk=\"\x81\"", "<X \xEF\xBF\xBF" "a=\"1\" />"));
    cases.emplace_back("blanks of a text", Root("", "<X>&#x20;a&#x20;&#x20;b</X>"));
    cases.emplace_back("a quote in the declaration", "<?xml version='1\"0' ?>" + Root("", ""));
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteSave(bytes);
        ASSERT_TRUE(LoadAndSave());
        const std::string first = SaveText();
        ASSERT_TRUE(LoadAndSave());
        EXPECT_EQ(SaveText(), first);
    }
}

// Control bytes XML forbids, raw or as character references, in a save read
// byte by byte: an item's name (the fuzzer's find, and the file the game
// wrote from it), found tasks, a scene's value; byte-order marks before
// it. The game holds them without those bytes and writes a file a strict
// reader takes, without the mark, the same bytes again when it is read back.
TEST_F(HostileSaves, ASaveHoldsNoCharacterXmlForbids)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> tasks;
    };
    const Case cases[] = {
        {"a raw byte in an item's name", Fixture("fuzz_game_save-roundtrip.xml"), {}},
        {"the game's file with a reference", Fixture("written_save_with_control_char_ref.xml"), {}},
        {"tasks and a scene's value",
         "\xEF\xBB\xBF" + Root("", "<Screen_05State m_sNote=\"&#x1F;x&#9;y\x01\" />"
                                  "<taskObjectsFoundList><task name=\"a&#x1;b\" /><task name=\"c\x0B" "d&#0;\" />"
                                  "<task name=\"e&#xD;&#xA;f\" /><task name=\"g&#x0;h\" /></taskObjectsFoundList>"),
         {"ab", "cd", "e\r\nf", "gh"}},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + Root("", ""), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        WriteSave(c.bytes);
        ASSERT_TRUE(LoadAndSave());
        EXPECT_EQ(m_app->m_TaskObjectsFound, c.tasks);
        const std::string written = SaveText();
        EXPECT_EQ(TestSupport::XmlCharacterFault(written), "");
        ASSERT_TRUE(LoadAndSave());
        EXPECT_EQ(m_app->m_TaskObjectsFound, c.tasks);
        EXPECT_EQ(SaveText(), written);
    }
}

// A compact save well within the read bound whose rewrite would not be: an
// element that prints four times its size (its attribute escaped), more elements than the game has
// scenes and components, a task list past any the game has. The load keeps
// what a save may hold, the save makes room for the game's own elements;
// what it writes fits the bound and loads back equal.
TEST_F(HostileSaves, ASaveAtItsLargestIsWrittenWithinWhatALoadReads)
{
    // A '>' prints as "&gt;": 32,000 of them print in just under 128 KB.
    std::string children = "<Junk v=\"" + std::string(4500000, '>') + "\" />";
    for (int n = 0; n < 120; ++n)
        children += "<Filler" + std::to_string(n) + " v=\"" + std::string(32000, '>') + "\" />";
    const std::string longName(128, 'n');
    std::string tasks;
    for (int n = 0; n < 1000; ++n)
        tasks += "<task name=\"" + (n % 3 == 1 ? longName + "x" : longName.substr(4) + std::to_string(1000 + n)) +
                 "\"/>";
    children += "<taskObjectsFoundList>" + tasks + "</taskObjectsFoundList>";
    const std::string hostile = Root("m_bSSPresent=\"1\"", children);
    ASSERT_LT(hostile.size(), kReadBound);
    WriteSave(hostile);

    ASSERT_TRUE(LoadAndSave());
    EXPECT_EQ(CountInTrace("beyond what the game holds were dropped"), 1);
    const std::vector<std::string> tasksRead = m_app->m_TaskObjectsFound;
    EXPECT_EQ(tasksRead.size(), 256u);
    EXPECT_TRUE(std::all_of(tasksRead.begin(), tasksRead.end(), [](const std::string& name) { return name.size() <= 128; }));
    const std::string written = SaveText();
    EXPECT_LE(written.size(), kReadBound);
    EXPECT_GT(written.size(), 7u * 1024u * 1024u);   // the elements a save may carry, kept
    EXPECT_EQ(Count(written, "<Junk "), 0u);
    EXPECT_EQ(Count(written, "<Filler0 "), 0u);
    EXPECT_EQ(Count(written, "<Filler119 "), 1u);
    EXPECT_EQ(Count(written, "<Cursor "), 1u);

    // What the game wrote loads back to the same state and the same bytes.
    ASSERT_TRUE(LoadAndSave());
    EXPECT_EQ(m_app->m_iState, STATE_SCREEN_02);
    EXPECT_TRUE(m_app->m_bSSPresent);
    EXPECT_EQ(m_app->m_TaskObjectsFound, tasksRead);
    EXPECT_EQ(SaveText(), written);
}

// A damaged profile is read for what it holds, every value within its
// range, and kept aside byte for byte before the profile save writes over
// it; a sound profile with values out of range is read the same way and
// left alone.
TEST_F(HostileSaves, ADamagedProfileIsKeptAsideAndItsValuesAreReadWithinRange)
{
    const std::string wild = "Difficulty=99999999999\r\nm_iAchievementHONoHint=-7\r\n"
                             "m_iAchievementMGNoSkip=2147483647\r\nHintTime=1e30\r\nMusic Volume=250\r\n"
                             "m_iCollectibleFlags0=42\r\n";
    std::string huge = "[Game]\r\n" + wild + "Pad=";
    huge += std::string(Glim::IniFile::kMaxSettingsBytes + 1 - huge.size() - 2, 'x') + "\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"garbage", "[Game]\r\n" + wild + "\x01\x7f junk \xff\r\n", true},
        {"cut short", "[Game]\r\n" + wild + "m_iMorphingFl", true},
        {"nested XML", "<GameApp version=\"18\">\r\n[Game]\r\n" + wild + "</GameApp>\r\n", true},
        {"larger than any profile", huge, true},
        {"sound, but out of range", "[Game]\r\n" + wild + "\r\n", false},
    };
    const std::string profile = Profile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(profile + ".bad");
        m_home.Write("Lanternfold/Velmora Survey/Bob.ini", c.bytes);
        Glim::IniStore::Forget(profile);
        m_app->GetMenu()->m_Options.ReadProfile();
        m_app->m_iState = STATE_MAIN_MENU;
        EXPECT_FALSE(m_app->Load(SavePath().c_str()));   // no save: the profile's words alone

        const bool readable = c.bytes.size() <= Glim::IniFile::kMaxSettingsBytes;
        const TDifficulty& difficulty = m_app->GetMenu()->m_Difficulty;
        EXPECT_EQ(difficulty.m_iOptions, readable ? 63 : 0);
        EXPECT_EQ(difficulty.m_fHintTime, readable ? TDifficulty::kNever : TDifficulty::kDefaultHintTime);
        EXPECT_EQ(m_app->m_iAchievementHONoHint, 0);
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, readable ? Game::kMaxProfileCounter : 0);
        EXPECT_EQ(m_app->m_iCollectibleFlags0, readable ? 42 : 0);
        EXPECT_LE(Glim::SoundEngine::GetUserVolume(1), 1.0f);

        m_app->GetMenu()->SaveProfile();
        EXPECT_EQ(std::filesystem::exists(profile + ".bad"), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(m_home.Read("Lanternfold/Velmora Survey/Bob.ini.bad"), c.bytes);
        }
        const Glim::IniFile rewritten(profile);
        EXPECT_FALSE(rewritten.IsDamaged());
        EXPECT_EQ(rewritten.GetString("Game", "Difficulty", ""), readable ? "63" : "0");
        EXPECT_EQ(rewritten.GetString("Game", "m_iAchievementMGNoSkip", ""), readable ? "100000" : "0");
        EXPECT_EQ(rewritten.GetString("Game", "m_iCollectibleFlags0", ""), readable ? "42" : "0");
    }
}

} // namespace
} // namespace GameTest
