/*
 * Starts a fresh table over a temporary program folder and checks the language, the editor mode
 * and the INI file that follow from the settings. ShippedFolder writes the workbook and the INI
 * files and starts the file store; StartUp then gets the same folder path. The language is global,
 * so each test sets it through a LanguageGuard declared ahead of the folder, which restores it
 * last.
 */
#include "engine/localisation/hxLocalization.h"

#include "engine/localisation/LocalizationTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace LocalizationStartupCases {

using namespace LocTest;

// A program folder as shipped: the workbook, "game.ini" and the English,
// Russian and German files, each of which changes the text of "Door" (the
// workbook's second row: the shared section comes first).
struct ShippedFolder {
    explicit ShippedFolder(const std::optional<std::string>& gameIni)
    {
        // "Shared" has the empty section and is written ahead of "Door", so "Door" reads back at
        // index 1 and the INI files address it as KEY000001.
        hxLocalization source = Table({ Entry("Door", "screen_msg", { { 0, "Door" } }), Entry("Shared", "") });
        EXPECT_TRUE(source.SaveWorkbook(folder.ProgramPath() + "loc.xml"));
        if (gameIni)
            folder.Write("game.ini", *gameIni);
        folder.Write("loc_eng.ini", Utf16File(u"[screen_msg]\r\nKEY000001=English door\r\n"));
        folder.Write("loc_rus.ini", Utf16File(u"[screen_msg]\r\nKEY000001=\u0414\u0432\u0435\u0440\u044C\r\n"));
        folder.Write("loc_ger.ini", Utf16File(u"[screen_msg]\r\nKEY000001=T\u00FCr\r\n"));
        Glim::GroupFileStore::Init(folder.ProgramPath());
    }
    // The body runs before the members are destroyed, so the store shuts down while the folder
    // still exists.
    ~ShippedFolder() { Glim::GroupFileStore::Shutdown(); }

    TestSupport::TempFolder folder;
};

TEST(LocalizationStartup, LanguageEditorModeAndTheChosenFile)
{
    struct Case {
        const char* what;
        std::optional<std::string> gameIni;
        bool editor;
        int value;
        uint8_t language;
        const char* english;
        const char* russian;
        const char* german;
    };
    // 257 cut to a uint8_t would be 1, Russian, and -1 would be 255; both must give language 0, so
    // the range is checked on the full int.
    const Case cases[] = {
        { "Russian", "[Game]\nLanguage=1\n", false, 1, 1, "Door", "\xC4\xE2\xE5\xF0\xFC", "" },
        { "German", "[Game]\nLanguage=2\n", false, 2, 2, "Door", "", "T\xFCr" },
        // The configured file still loads, narrowed as its own language.
        { "editor with Russian", "[Game]\nLanguage=1\n", true, 1, 0, "Door", "\xC4\xE2\xE5\xF0\xFC", "" },
        { "no game.ini", std::nullopt, false, 0, 0, "English door", "", "" },
        // Values without a column read as English and load no file.
        { "Language 15", "[Game]\nLanguage=15\n", false, 15, 0, "Door", "", "" },
        { "Language -1", "[Game]\nLanguage=-1\n", false, -1, 0, "Door", "", "" },
        { "Language 257", "[Game]\nLanguage=257\n", false, 257, 0, "Door", "", "" },
        { "editor with Language 15", "[Game]\nLanguage=15\n", true, 15, 0, "Door", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 7, so a StartUp that left the language alone would fail even where
        // English is expected.
        LanguageGuard language(7);
        ShippedFolder shipped(c.gameIni);
        hxLocalization table;
        // The return value is the number as configured, even where another language is set: 257
        // returns 257 with language 0, and the editor with Russian returns 1 with language 0.
        EXPECT_EQ(table.StartUp(shipped.folder.ProgramPath(), c.editor), c.value);

        EXPECT_EQ(hxGetLanguage(), c.language);
        EXPECT_EQ(table.m_bShowOriginal, c.editor);
        EXPECT_EQ(table.m_iWorkbookFormat, 3);
        ASSERT_EQ(table.GetEntries().size(), 2u);
        const hxLocEntry& door = table.GetEntries()[1];
        EXPECT_EQ(door[hxLocLanguageSlot(0)], c.english);
        EXPECT_EQ(door[hxLocLanguageSlot(1)], c.russian);
        EXPECT_EQ(door[hxLocLanguageSlot(2)], c.german);
        EXPECT_EQ(table.GetEntries()[0][kLocSectionSlot], "Common");
        // The editor shows the key. Otherwise the lookup by section and the one over all sections
        // must agree.
        EXPECT_EQ(table.GetText("door", "screen_msg"), c.editor ? std::string("Door") : table.GetString("Door"));
    }
}

TEST(LocalizationStartup, NotesAndDownloadAddress)
{
    LanguageGuard language(0);
    ShippedFolder shipped(std::nullopt);
    hxLocalization table;
    table.StartUp(shipped.folder.ProgramPath(), false);
    ASSERT_EQ(table.m_SectionNotes.size(), 2u);
    EXPECT_EQ(table.m_SectionNotes[0].m_strSection, "intro1_layout");
    EXPECT_EQ(table.m_SectionNotes[0].m_strNote, "Intro before main menu");
    EXPECT_EQ(table.m_SectionNotes[1].m_strSection, "intro2_layout");
    EXPECT_EQ(table.m_SectionNotes[1].m_strNote, "Intro after 'Play' button pressed");
    // The address is a developer setting: none unless "game.ini" gives one.
    EXPECT_TRUE(table.m_strDownloadUrl.empty());
    EXPECT_FALSE(table.m_bWorkbookUnreadable);
}

TEST(LocalizationStartup, DownloadAddressFromTheToolSettings)
{
    LanguageGuard language(0);
    ShippedFolder shipped("[Game]\nLanguage=0\n[Tools]\nLocDownloadUrl=https://example.test/pics\n");
    hxLocalization table;
    table.StartUp(shipped.folder.ProgramPath(), false);
    // The setting ends in "pics" and comes back as "pics/": the closing slash is added.
    EXPECT_EQ(table.m_strDownloadUrl, "https://example.test/pics/");
}

} // namespace
