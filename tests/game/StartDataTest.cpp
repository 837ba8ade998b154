// The data the game cannot start without, checked over the file store of a
// program folder the test lays: what the one sentence says for each way the
// data can be missing or damaged, and nothing where the data is whole,
// packed or loose.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/StartData.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"
#include "support/TempFolder.h"

namespace StartDataCases {

constexpr const char* kMenu = "screen/mainmenu/layout.xml";
constexpr const char* kLayout = "<WidgetLayout version=\"1\">\n</WidgetLayout>\n";

class StartData : public ::testing::Test {
protected:
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    std::optional<std::string> Check()
    {
        EXPECT_TRUE(Glim::GroupFileStore::Init(m_folder.ProgramPath()));
        return Game::CheckStartData();
    }

    TestSupport::TempFolder m_folder;
};

// A pack of `name` holding `bytes`, in the program folder.
void WritePack(const TestSupport::TempFolder& folder, const std::string& name, std::string_view bytes)
{
    const std::vector<Glim::GroupFileStore::PackInput> inputs{{name, 1, std::vector<uint8_t>(bytes.begin(), bytes.end())}};
    ASSERT_TRUE(Glim::GroupFileStore::WriteGroupPack(folder.String() + "/data.grp", inputs).Ok());
}

TEST_F(StartData, TheWholeDataStartsLooseOrPacked)
{
    m_folder.Write(kMenu, kLayout);
    EXPECT_EQ(Check(), std::nullopt);
    std::filesystem::remove_all(m_folder.Path() / "screen");
    WritePack(m_folder, "screen\\mainmenu\\layout.xml", kLayout);
    EXPECT_EQ(Check(), std::nullopt);
}

// A whole pack that lacks the main menu: the data is incomplete.
TEST_F(StartData, AWholePackWithoutTheMenuIsIncomplete)
{
    WritePack(m_folder, "screen\\other\\layout.xml", kLayout);
    EXPECT_EQ(Check(), "The game cannot start: its data in " + m_folder.String() +
                           " is incomplete (screen/mainmenu/layout.xml is missing).");
}

TEST_F(StartData, EachWayOfMissingOrDamagedDataIsToldInOneSentence)
{
    const std::string folder = m_folder.String();
    struct Case {
        const char* what;
        const char* pack;     // a pack's bytes; null: none
        const char* second;   // a second pack's; null: none
        const char* menu;     // the main menu's layout; null: none
        std::string told;
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr, nullptr,
         "The game cannot start: no game data was found in " + folder +
             " (no .grp pack and no screen/mainmenu/layout.xml)."},
        {"an empty pack", "", nullptr, nullptr,
         "The game cannot start: its data pack " + folder + "/data.grp is damaged (it is empty)."},
        {"two packs of other bytes", "PK\x03\x04 a zip", "FPR", nullptr,
         "The game cannot start: 2 of its data packs in " + folder + " are damaged, among them " + folder +
             "/data.grp (it does not begin as a pack does)."},
        {"a menu that is no layout", nullptr, nullptr, "<NotALayout/>",
         "The game cannot start: its data in " + folder + " is damaged (screen/mainmenu/layout.xml cannot be read)."},
        {"a menu that is no XML", nullptr, nullptr, "\x89PNG garbage",
         "The game cannot start: its data in " + folder + " is damaged (screen/mainmenu/layout.xml cannot be read)."},
        {"a damaged pack beside the loose menu", "", nullptr, kLayout, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path());
        if (c.pack != nullptr)
            m_folder.Write("data.grp", c.pack);
        if (c.second != nullptr)
            m_folder.Write("more.grp", c.second);
        if (c.menu != nullptr)
            m_folder.Write(kMenu, c.menu);
        const std::optional<std::string> told = Check();
        if (c.told.empty())
            EXPECT_EQ(told, std::nullopt);
        else
            EXPECT_EQ(told, c.told);
    }
}

} // namespace StartDataCases
