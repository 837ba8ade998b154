/*
 * Writes tables as workbooks in the three formats and reads them back, then feeds hand-made XML to
 * the loader. Format 3 scrambles the keys, format 2 keeps them plain and format 1 gives each
 * section its own sheet, so a file has to be read with the format it was written in. Texts are
 * UTF-8 in the file, but in memory the key and the narrow languages hold code page bytes. The last
 * tests cover the import of the Russian column and the reload, which keeps the old table when no
 * rows can be read.
 */
#include "engine/localisation/hxLocalization.h"

#include "engine/localisation/LocalizationTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace LocalizationWorkbookCases {

using namespace LocTest;

// Loads workbooks from the test's own folder into fresh tables, so what a test finds in the result
// came from the file.
class LocalizationWorkbook : public ProgramFolder {
protected:
    // The table read back from a file with the given format.
    hxLocalization Load(const std::string& name, int format) const
    {
        hxLocalization table;
        // The format has to be set before loading, because it decides how the keys and sections
        // are read.
        table.m_iWorkbookFormat = format;
        table.LoadWorkbook(PathOf(name));
        return table;
    }

    hxLocalization LoadText(const std::string& xml, int format)
    {
        m_folder.Write("hand.xml", xml);
        return Load("hand.xml", format);
    }
};

// These are the bytes a language slot holds in memory. Russian takes one byte a letter; Korean and
// Japanese take three a character.
const std::string kRussian = "\xCE\xF2\xEA\xF0\xFB\xF2\xFC";      // 1251
const std::string kKorean = "\xEB\xAC\xB8 \xEC\x97\xB4\xEA\xB8\xB0";   // UTF-8
const std::string kJapanese = "\xE9\x96\x8B\xE3\x81\x91\xE3\x82\x8B";

// Builds the table for the format 2 and 3 round trips: shared, noted and plain sections, XML
// special characters, a line break, a link and a text of 20000 characters. Sections are mixed on
// purpose, so the order after loading differs from the order here.
hxLocalization RoundTripTable(int format)
{
    hxLocEntry linked = Entry("Gear", "inventory", { { 0, "Gear" }, { 2, "Zahnrad" } });
    linked[kLocLinkSlot] = "C:\\game\\screen\\inventory\\gear.png";
    // Slots 14 and 16 are filled and 15 stays empty, so a gap between filled cells has to survive
    // as well.
    linked[14] = "x";
    linked[16] = "z";
    hxLocalization table = Table({
        Entry("Open the door.", "", { { 0, "Open the door!" }, { 1, kRussian }, { 2, "T\xFCr \xF6" "ffnen" },
                                      { 5, kKorean }, { 6, kJapanese } }),
        Entry("Welcome", "intro1_layout", { { 3, "Bienvenue \xE0 vous" } }),
        Entry("Menu <b> & \"quotes\" 'too'", "menu_layout", { { 2, "Zeile eins\nZeile zwei" } }),
        linked,
        Entry("Long", "menu_layout", { { 3, std::string(20000, 'w') } }),
        // Blanks at either end and in runs stay as written.
        Entry("Caf\xE9  (Paris) ", "", { { 9, "Caff\xE8" }, { 2, "Punkte:  " }, { 3, "  deux   espaces " } }),
    }, format);
    table.AddSectionNote("intro1_layout", "Intro before main menu");
    return table;
}

// Writing, reading and writing again: the same table and the same bytes;
// the file hides the keys and shows the format's frame.
TEST_F(LocalizationWorkbook, Format3RoundTrip)
{
    const hxLocalization table = RoundTripTable(3);
    ASSERT_TRUE(table.SaveWorkbook(PathOf("loc.xml")));
    const std::string written = m_folder.Read("loc.xml");

    // Rows come back section by section: the noted section, then byte order.
    hxLocalization loaded = Load("loc.xml", 3);
    // Positions in the source table: "Welcome" (1) has the noted section, 0 and 5 are shared, 3 is
    // in "inventory", 2 and 4 are in "menu_layout". Within a section the entries keep their order.
    const size_t order[] = { 1, 0, 5, 3, 2, 4 };
    ASSERT_EQ(loaded.GetEntries().size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
        hxLocEntry expected = table.GetEntries()[order[i]];
        // The shared section is written under the caption "Common" and reads back with that name,
        // not as the empty section it was.
        if (expected[kLocSectionSlot].empty())
            expected[kLocSectionSlot] = "Common";
        EXPECT_TRUE(loaded.GetEntries()[i] == expected) << "entry " << i << ": " << loaded.GetEntries()[i][0];
    }

    // The note goes on again before saving because it decides order and caption. Without a note
    // "intro1_layout" sorts behind "Common", and the bytes would differ.
    loaded.AddSectionNote("intro1_layout", "Intro before main menu");
    ASSERT_TRUE(loaded.SaveWorkbook(PathOf("again.xml")));
    EXPECT_EQ(m_folder.Read("again.xml"), written);

    // The English text of this entry ends in an exclamation mark, so the full stop makes this a
    // search for the key alone.
    EXPECT_EQ(written.find("Open the door."), std::string::npos);
    EXPECT_NE(written.find(hxScrambleLocKey("Open the door.")), std::string::npos);
    EXPECT_EQ(hxUnscrambleLocKey(hxScrambleLocKey("Open the door.")), "Open the door.");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the file begins with these two lines.
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" ?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n", 0), 0u);
    for (const char* piece : {
             "<Worksheet ss:Name=\"LocKit\">",
             "ss:Hidden=\"1\" ss:AutoFitWidth=\"0\"",
             "<Data ss:Type=\"String\">GAME KEY (DONT EDIT)</Data>",
             "<Data ss:Type=\"String\">SWEDISCH</Data>",
             "ss:HRef=\"C:\\game\\screen\\inventory\\gear.png\"",
         })
        EXPECT_NE(written.find(piece), std::string::npos) << piece;
    // Noted sections first, captioned by their note; then byte order.
    const size_t intro = written.find("Intro before main menu");
    const size_t common = written.find(">Common<");
    const size_t menu = written.find(">menu_layout<");
    EXPECT_LT(intro, common);
    EXPECT_LT(common, menu);
}

TEST_F(LocalizationWorkbook, Format2LeavesOutTheGameMenuAndKeepsKeysPlain)
{
    hxLocalization table = RoundTripTable(2);
    // Format 2 drops the "gamemenu_layout" section when saving, so the loaded table is one entry
    // shorter than this one.
    table.AppendEntry(Entry("Resume", "gamemenu_layout", { { 2, "Weiter" } }));
    ASSERT_TRUE(table.SaveWorkbook(PathOf("loc2.xml")));
    const std::string written = m_folder.Read("loc2.xml");
    EXPECT_NE(written.find(">Open the door.<"), std::string::npos);
    EXPECT_NE(written.find(">Original (DONT EDIT!!!)<"), std::string::npos);
    EXPECT_EQ(written.find("ss:Hidden"), std::string::npos);
    EXPECT_EQ(written.find("Resume"), std::string::npos);

    const hxLocalization loaded = Load("loc2.xml", 2);
    ASSERT_EQ(loaded.GetEntries().size(), table.GetEntries().size() - 1);
    // "Welcome" comes first through its noted section, which puts the shared "Open the door." at
    // index 1.
    EXPECT_EQ(loaded.GetEntries()[0][hxLocLanguageSlot(3)], "Bienvenue \xE0 vous");
    EXPECT_EQ(loaded.GetEntries()[1][kLocSectionSlot], "Common");
    EXPECT_EQ(loaded.GetEntries()[1][hxLocLanguageSlot(0)], "Open the door!");
}

TEST_F(LocalizationWorkbook, Format1WritesASheetPerSection)
{
    const hxLocalization table = Table({
        Entry("Play", "Menu_Layout", { { 2, "Spielen" } }),
        Entry("Shared", "", { { 2, "Geteilt" } }),
        Entry("Door", "screen_01_msg", { { 1, kRussian } }),
    }, 1);
    ASSERT_TRUE(table.SaveWorkbook(PathOf("loc1.xml")));
    const std::string written = m_folder.Read("loc1.xml");
    const size_t common = written.find("<Worksheet ss:Name=\"Common\">");
    const size_t menu = written.find("<Worksheet ss:Name=\"Menu_Layout\">");
    const size_t screen = written.find("<Worksheet ss:Name=\"screen_01_msg\">");
    // A failed find gives the largest size_t. With the last position known to be real, the two
    // comparisons below also prove that the other sheets were found.
    ASSERT_NE(screen, std::string::npos);
    EXPECT_LT(common, menu);
    EXPECT_LT(menu, screen);
    EXPECT_EQ(written.find("*****"), std::string::npos);

    // Sheet names come back lower-cased; the shared sheet keeps column 17.
    const hxLocalization loaded = Load("loc1.xml", 1);
    ASSERT_EQ(loaded.GetEntries().size(), 3u);
    // The shared section stays empty here, whereas formats 2 and 3 read it back as "Common".
    EXPECT_EQ(loaded.GetEntries()[0], Entry("Shared", "", { { 2, "Geteilt" } }));
    EXPECT_EQ(loaded.GetEntries()[1], Entry("Play", "menu_layout", { { 2, "Spielen" } }));
    EXPECT_EQ(loaded.GetEntries()[2], Entry("Door", "screen_01_msg", { { 1, kRussian } }));
}

TEST_F(LocalizationWorkbook, HeaderAndBannerRowsAreSkipped)
{
    // A row needs both a key and a section in column 18. The first and fifth rows have no section,
    // the sixth has no key and the two banner rows have neither, so one entry is left.
    const std::string rows = Row({ Cell("Original (DONT EDIT!!!)"), Cell("ENGLISH") }) +
        Row({ Cell(""), Cell("*******") }) + Row({ Cell(""), Cell("Common") }) +
        Row({ Cell("Key"), Cell("Text"), Cell("Common", 18) }) +
        Row({ Cell("No section"), Cell("Text") }) + Row({ Cell(""), Cell("Text"), Cell("sec", 18) });
    const hxLocalization loaded = LoadText(Workbook(rows), 2);
    ASSERT_EQ(loaded.GetEntries().size(), 1u);
    EXPECT_EQ(loaded.GetEntries()[0], Entry("Key", "Common", { { 0, "Text" } }));
}

// "ss:Index" skips columns; values that are no column are ignored and
// columns past the row's end are dropped without filling.
TEST_F(LocalizationWorkbook, CellIndexGapsAndHostileValues)
{
    // Cell takes a number and writes no index for 0 or less, so malformed values need this helper,
    // which takes the index as text.
    const auto cellAt = [](const std::string& text, const std::string& index) {
        return "<Cell ss:Index=\"" + index + "\"><Data ss:Type=\"String\">" + text + "</Data></Cell>";
    };
    // Columns count from 1 and slots from 0, so column 18 fills slot 17, the section. In "Key two"
    // the cell after the far one carries on from there and is dropped too; taken as column 19 it
    // would land in the link slot.
    const std::string rows =
        Row({ Cell("Key one"), Cell("Drei", 4), Cell("sec", 18) }) +
        Row({ Cell("Key two"), Cell("sec", 18), cellAt("far", "2000000000"), Cell("farther"),
              cellAt("farthest", "99999999999999999999") }) +
        Row({ Cell("Key three"), cellAt("b", "0"), cellAt("c", "-4"), cellAt("d", "x7"), cellAt("e", "3abc"),
              cellAt("f", ""), cellAt("sec", "18") }) +
        Row({ Cell("Key four"), Cell("a", 5), Cell("b", 3), Cell("sec", 18) }) +
        Row({ Cell("Key five"), "<Cell ss:Index=\"18\"/>" }) +
        Row({ Cell("Key six"), Cell("sec", 18), Cell("mark"), Cell("beyond") });
    const hxLocalization loaded = LoadText(Workbook(rows), 2);

    // An index that is no valid number is ignored and the cell takes the next column: b to f fill
    // slots 1 to 5. "3abc" is not read as 3, or "e" would not be in slot 4.
    hxLocEntry three = Entry("Key three", "sec");
    three[1] = "b";
    three[2] = "c";
    three[3] = "d";
    three[4] = "e";
    three[5] = "f";
    // "a" in column 5 fills slot 4. The index 3 would step backwards, so it is ignored and "b"
    // goes on to slot 5.
    hxLocEntry four = Entry("Key four", "sec");
    four[4] = "a";
    four[5] = "b";
    hxLocEntry six = Entry("Key six", "sec");
    six[kLocLinkSlot] = "mark";
    six[kLocScanMarkSlot] = "beyond";
    // "Key five" is absent: its cell in column 18 holds no text, so the row has no section.
    const hxLocEntry expected[] = {
        Entry("Key one", "sec", { { 2, "Drei" } }),
        Entry("Key two", "sec"),
        three,
        four,
        six,
    };
    ASSERT_EQ(loaded.GetEntries().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(loaded.GetEntries()[i], expected[i]) << "row " << i;
}

TEST_F(LocalizationWorkbook, OddSheetsAndCells)
{
    // Markup inside a Data element gives an empty text but still uses up its column, so the 9000
    // letters land in the Russian slot and not the English one. The row in "After", behind the
    // sheet without a table, is well formed and must still not appear.
    const std::string xml =
        "<Workbook>"
        "<Worksheet><Table>" +
        Row({ Cell("Unnamed"), "<Cell><Data><B>bold</B></Data></Cell>", Cell(std::string(9000, 'l')),
              Cell("sec", 18) }) +
        "</Table></Worksheet>"
        "<Worksheet ss:Name=\"NoTable\"/>"
        "<Worksheet ss:Name=\"After\"><Table>" + Row({ Cell("Never read"), Cell("sec", 18) }) +
        "</Table></Worksheet></Workbook>";
    const hxLocalization loaded = LoadText(xml, 2);
    ASSERT_EQ(loaded.GetEntries().size(), 1u);
    EXPECT_EQ(loaded.GetEntries()[0], Entry("Unnamed", "sec", { { 1, std::string(9000, 'l') } }));

    EXPECT_TRUE(LoadText("<NotAWorkbook>" + Row({ Cell("k"), Cell("s", 18) }) + "</NotAWorkbook>", 2)
                    .GetEntries()
                    .empty());
    // Far deeper than any workbook: refused by the loader, nothing read.
    std::string deep = "<Workbook>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_TRUE(LoadText(deep, 2).GetEntries().empty());
}

// U+2026 and U+2019 by column: the key keeps them as code page bytes, the
// narrow languages spell them out, Korean and Japanese only the ellipsis.
TEST_F(LocalizationWorkbook, EllipsisAndApostrophePerColumn)
{
    // The two marks in UTF-8, three bytes each.
    const std::string marks = "\xE2\x80\xA6\xE2\x80\x99";
    const std::string rows = Row({ Cell(hxScrambleLocKey("Wait" + marks)), Cell("Wait" + marks),
                                   Cell("\xD0\x96" + marks), Cell("a" + marks + "b"), Cell("x", 7),
                                   Cell(marks), Cell("sec", 18) });
    const hxLocalization loaded = LoadText(Workbook(rows), 3);
    ASSERT_EQ(loaded.GetEntries().size(), 1u);
    const hxLocEntry& entry = loaded.GetEntries()[0];
    // In code page 1252 the ellipsis is the single byte 0x85 and the apostrophe 0x92.
    EXPECT_EQ(entry[kLocKeySlot], "Wait\x85\x92");
    EXPECT_EQ(entry[hxLocLanguageSlot(0)], "Wait...'");
    // Spelled out, the two marks become four characters: three full stops and a straight
    // apostrophe.
    EXPECT_EQ(entry[hxLocLanguageSlot(1)], "\xC6...'");
    EXPECT_EQ(entry[hxLocLanguageSlot(2)], "a...'b");
    EXPECT_EQ(entry[hxLocLanguageSlot(5)], "x");
    // The cell after the one at column 7 falls in column 8, the Japanese slot, where the
    // apostrophe keeps its three UTF-8 bytes.
    EXPECT_EQ(entry[hxLocLanguageSlot(6)], "...\xE2\x80\x99");
}

// Only the Russian column is imported, into entries whose key equals the
// row's byte for byte, starting at the first entry found.
TEST_F(LocalizationWorkbook, ImportWithExactAndLooseKeys)
{
    hxLocalization table = Table({
        Entry("Take the key", "menu_msg", { { 2, "Nimm" } }),
        Entry("Take the key", "menu_msg"),
        Entry("Take the key.", "menu_msg"),
        Entry("Open door!", ""),
        Entry("Hello", "screen_01_layout"),
    });
    // Table uses format 3 unless told otherwise, so the imported keys have to be scrambled. The
    // English and German cells are filled to show that they are not taken over.
    const auto row = [](const std::string& key, const std::string& russian, const std::string& section) {
        return Row({ Cell(hxScrambleLocKey(key)), Cell("English"), Cell(russian), Cell("Deutsch"), Cell(section, 18) });
    };
    // "open door" finds "Open door!" by the loose comparison, but the bytes differ, so nothing is
    // stored. "Hello" is in another section than its row says and is still filled. The last row
    // has no section and is skipped, or its "y" would replace the text.
    const std::string rows = row("Take the key", "\xD0\x92\xD0\xB7\xD1\x8F\xD1\x82\xD1\x8C", "menu_msg") +
        row("open door", "\xD0\x94", "Common") + row("Hello", "\xD0\x9F", "Common") +
        row("Unknown", "\xD0\x9D", "Common") + Row({ Cell(hxScrambleLocKey("Hello")), Cell("x"), Cell("y") });
    m_folder.Write("loc_rus.xml", Workbook(rows));
    table.ImportWorkbook(PathOf("loc_rus.xml"));

    const auto& entries = table.GetEntries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0][hxLocLanguageSlot(1)], "\xC2\xE7\xFF\xF2\xFC");
    EXPECT_EQ(entries[0][hxLocLanguageSlot(2)], "Nimm");
    // One row fills both entries with this key; the third differs by its full stop and stays
    // empty.
    EXPECT_EQ(entries[1][hxLocLanguageSlot(1)], "\xC2\xE7\xFF\xF2\xFC");
    EXPECT_EQ(entries[2][hxLocLanguageSlot(1)], "");
    EXPECT_EQ(entries[3][hxLocLanguageSlot(1)], "");
    EXPECT_EQ(entries[4][hxLocLanguageSlot(1)], "\xCF");
    EXPECT_EQ(entries[4][hxLocLanguageSlot(0)], "");
}

TEST_F(LocalizationWorkbook, ReloadReplacesTheTableOrKeepsIt)
{
    hxLocalization table = Table({ Entry("Old", "sec", { { 0, "from the INI file" } }) });
    m_folder.Write("broken.xml", "<Workbook><Worksheet");
    m_folder.Write("empty.xml", Workbook(""));
    // No file, a file that breaks off inside a tag and a sheet without rows: each must leave the
    // entry in place.
    for (const char* name : { "missing.xml", "broken.xml", "empty.xml" }) {
        table.ReloadWorkbook(PathOf(name));
        ASSERT_EQ(table.GetEntries().size(), 1u) << name;
        // This reads the English slot, so it relies on the language being 0 here, which the guards
        // in other tests restore.
        EXPECT_EQ(table.GetText("old", "sec"), "from the INI file") << name;
    }
    m_folder.Write("loc.xml", Workbook(Row({ Cell(hxScrambleLocKey("New")), Cell(""), Cell(""), Cell("Neu"),
                                             Cell("sec", 18) })));
    LanguageGuard language(2);
    table.ReloadWorkbook(PathOf("loc.xml"));
    ASSERT_EQ(table.GetEntries().size(), 1u);
    EXPECT_EQ(table.GetText("new", "sec"), "Neu");
    // The old entry is gone, so the lookup returns the text passed in, in lower case, and not the
    // key "Old".
    EXPECT_EQ(table.GetText("old", "sec"), "old");
}

} // namespace
