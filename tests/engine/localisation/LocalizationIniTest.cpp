#include "engine/localisation/hxLocalization.h"

#include "engine/localisation/LocalizationTestSupport.h"
#include "platform/system/Trace.h"
#include "storage/IniStore.h"

#include <gtest/gtest.h>

#include <string>

namespace LocalizationIniCases {

using namespace LocTest;

class LocalizationIni : public ProgramFolder {};

// Sections in byte order without notes, keys by position in the whole
// table, the key where a text is missing; UTF-16 with a mark and CR LF.
TEST_F(LocalizationIni, GoldenBytesOfTheBAndACase)
{
    const hxLocalization table = Table({
        Entry("First", "b", { { 2, "Erste" } }),
        Entry("Second", "a", { { 2, "Zweite" } }),
        Entry("Third", "b"),
    });
    ASSERT_TRUE(table.SaveIni(PathOf("loc.ini"), 2));
    EXPECT_EQ(m_folder.Read("loc.ini"), Utf16File(u"\r\n[a]\r\n;a\r\nKEY000001=Zweite\r\n"
                                                  u"\r\n[b]\r\n;b\r\nKEY000000=Erste\r\nKEY000002=Third\r\n"));
}

TEST_F(LocalizationIni, NotedSectionsComeFirstWithTheirCaptions)
{
    hxLocalization table = Table({
        Entry("Menu", "menu_layout"),
        Entry("Shared", ""),
        Entry("Play", "Intro2_Layout"),
        Entry("Logo", "intro1_layout"),
    });
    table.AddSectionNote("intro1_layout", "Intro before main menu");
    table.AddSectionNote("intro2_layout", "Intro after 'Play' button pressed");
    table.AddSectionNote("nowhere", "No such section");
    ASSERT_TRUE(table.SaveIni(PathOf("loc.ini"), 0));
    EXPECT_EQ(m_folder.Read("loc.ini"),
              Utf16File(u"\r\n[intro1_layout]\r\n;Intro before main menu\r\nKEY000003=Logo\r\n"
                        u"\r\n[Intro2_Layout]\r\n;Intro after 'Play' button pressed\r\nKEY000002=Play\r\n"
                        u"\r\n[]\r\n;Common\r\nKEY000001=Shared\r\n"
                        u"\r\n[menu_layout]\r\n;menu_layout\r\nKEY000000=Menu\r\n"));
}

// Each piece converts from its own encoding: a missing Russian text falls
// back to the 1252 key, not to Cyrillic letters.
TEST_F(LocalizationIni, EachPieceFromItsOwnEncoding)
{
    const hxLocalization table = Table({
        Entry("Caf\xE9", "s", { { 5, "\xEB\xAC\xB8" } }),
        Entry("T\xFCr", "s", { { 1, "\xC4\xE2\xE5\xF0\xFC" } }),
    });
    ASSERT_TRUE(table.SaveIni(PathOf("rus.ini"), 1));
    EXPECT_EQ(m_folder.Read("rus.ini"),
              Utf16File(u"\r\n[s]\r\n;s\r\nKEY000000=Caf\u00E9\r\nKEY000001=\u0414\u0432\u0435\u0440\u044C\r\n"));
    ASSERT_TRUE(table.SaveIni(PathOf("kor.ini"), 5));
    EXPECT_EQ(m_folder.Read("kor.ini"), Utf16File(u"\r\n[s]\r\n;s\r\nKEY000000=\uBB38\r\nKEY000001=T\u00FCr\r\n"));
}

// A text holding a line break would split its line and could inject keys:
// its line is left out and traced, the rest is written.
TEST_F(LocalizationIni, TextsWithLineBreaksAreLeftOut)
{
    const hxLocalization table = Table({
        Entry("One", "s", { { 0, "Line\nKEY000002=Injected" } }),
        Entry("Two", "s", { { 0, "Zwei\rDrei" } }),
        Entry("Three", "s"),
        Entry("Four", "bad\n[section]"),
    });
    Platform::ScopedTraceCapture capture;
    ASSERT_TRUE(table.SaveIni(PathOf("loc.ini"), 0));
    EXPECT_EQ(m_folder.Read("loc.ini"), Utf16File(u"\r\n[s]\r\n;s\r\nKEY000002=Three\r\n"));
    EXPECT_NE(capture.Text().find("KEY000000 holds a line break"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("KEY000001 holds a line break"), std::string::npos) << capture.Text();

    EXPECT_FALSE(table.SaveIni(PathOf("none.ini"), 13));
    EXPECT_FALSE(table.SaveIni(PathOf("none.ini"), -1));
    EXPECT_FALSE(table.SaveIni(PathOf("no\\such\\folder\\loc.ini"), 0));
}

// The file is narrowed into the loaded language's encoding, whatever the
// current language is.
TEST_F(LocalizationIni, LoadIniOfALanguageOtherThanTheCurrentOne)
{
    hxLocalization table = Table({
        Entry("Door", "s", { { 1, "old" } }),
        Entry("Key", "s", { { 1, "kept" } }),
        Entry("Gate", "t"),
    });
    m_folder.Write("loc_rus.ini", Utf16File(u"[s]\r\nKEY000000=\u0414\u0432\u0435\u0440\u044C\r\n"
                                            u"[t]\r\nKEY000002=###STRINGISNOFOUND###\r\nKEY000001=elsewhere\r\n"));
    m_folder.Write("loc_ger.ini", Utf16File(u"[t]\r\nKEY000002=Tor \u00FC\u0414\r\n"));
    m_folder.Write("loc_kor.ini", Utf16File(u"[s]\r\nKEY000001=\uBB38\r\n"));
    {
        LanguageGuard language(0);
        table.LoadIni(PathOf("loc_rus.ini"), 1);
    }
    {
        LanguageGuard language(1);
        table.LoadIni(PathOf("loc_ger.ini"), 2);
        table.LoadIni(PathOf("loc_kor.ini"), 5);
        table.LoadIni(PathOf("missing.ini"), 3);
        table.LoadIni(PathOf("loc_ger.ini"), 13);
    }
    const auto& entries = table.GetEntries();
    EXPECT_EQ(entries[0][hxLocLanguageSlot(1)], "\xC4\xE2\xE5\xF0\xFC");
    EXPECT_EQ(entries[1][hxLocLanguageSlot(1)], "kept");
    EXPECT_EQ(entries[2][hxLocLanguageSlot(1)], "");
    EXPECT_EQ(entries[2][hxLocLanguageSlot(2)], "Tor \xFC?");
    EXPECT_EQ(entries[1][hxLocLanguageSlot(5)], "\xEB\xAC\xB8");
    EXPECT_EQ(entries[0][kLocKeySlot], "Door");
}

// Written and read back: the same column; untranslated entries come back
// as their keys.
TEST_F(LocalizationIni, SavedColumnLoadsBack)
{
    hxLocalization table = Table({
        Entry("Open", "menu", { { 1, "\xCE\xF2\xEA\xF0\xFB\xF2\xFC" } }),
        Entry("Close", "menu"),
        Entry("Take", "inventory", { { 1, "\xC2\xE7\xFF\xF2\xFC" } }),
    });
    ASSERT_TRUE(table.SaveIni(PathOf("loc.ini"), 1));
    hxLocalization fresh = Table({ Entry("Open", "menu"), Entry("Close", "menu"), Entry("Take", "inventory") });
    fresh.LoadIni(PathOf("loc.ini"), 1);
    EXPECT_EQ(fresh.GetEntries()[0][hxLocLanguageSlot(1)], "\xCE\xF2\xEA\xF0\xFB\xF2\xFC");
    EXPECT_EQ(fresh.GetEntries()[1][hxLocLanguageSlot(1)], "Close");
    EXPECT_EQ(fresh.GetEntries()[2][hxLocLanguageSlot(1)], "\xC2\xE7\xFF\xF2\xFC");
}

// "[]" opens no section when read, so the shared section's lines count as
// lines of no section (or of the one before) and are not found.
TEST_F(LocalizationIni, TheEmptySectionDoesNotReadBack)
{
    hxLocalization table = Table({ Entry("Shared", "", { { 2, "Geteilt" } }), Entry("Own", "own", { { 2, "Eigen" } }) });
    ASSERT_TRUE(table.SaveIni(PathOf("loc.ini"), 2));
    hxLocalization fresh = Table({ Entry("Shared", ""), Entry("Own", "own") });
    fresh.LoadIni(PathOf("loc.ini"), 2);
    EXPECT_EQ(fresh.GetEntries()[0][hxLocLanguageSlot(2)], "");
    EXPECT_EQ(fresh.GetEntries()[1][hxLocLanguageSlot(2)], "Eigen");
}

// The English file edited on disk while the game runs: the reload sees the
// new text, whatever the INI store or the file store kept of the old file.
TEST_F(LocalizationIni, ReloadIniAfterAnEdit)
{
    LanguageGuard language(1);
    m_folder.Write("loc_eng.ini", Utf16File(u"[s]\r\nKEY000000=Old\r\n"));
    Glim::GroupFileStore::Init(m_folder.ProgramPath());
    const std::string path = PathOf("loc_eng.ini");
    EXPECT_EQ(Glim::IniStore::GetString("s", "KEY000000", "-", path), "Old");

    hxLocalization table = Table({ Entry("Text", "s", { { 1, "\xD2\xE5\xEA\xF1\xF2" } }) });
    table.ReloadIni(path);
    EXPECT_EQ(table.GetEntries()[0][hxLocLanguageSlot(0)], "Old");

    m_folder.Write("loc_eng.ini", Utf16File(u"[s]\r\nKEY000000=A much longer new text \u00E9\r\n"));
    table.ReloadIni(path);
    EXPECT_EQ(table.GetEntries()[0][hxLocLanguageSlot(0)], "A much longer new text \xE9");
    EXPECT_EQ(table.GetEntries()[0][hxLocLanguageSlot(1)], "\xD2\xE5\xEA\xF1\xF2");
    Glim::IniStore::Forget(path);
}

} // namespace
