/*
 * Checks how keys are compared and what the lookups built on that comparison return. The table's
 * own methods are called on local tables, while free functions such as hxTranslate and
 * hxGetItemName read g_Localization, so their tests fill that global first and assign an empty
 * table at the end. The language is global too and is set through a LanguageGuard. A lookup that
 * finds no entry gives back the text it was asked for.
 */
#include "engine/localisation/hxLocalization.h"

#include "engine/localisation/LocalizationTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace LocalizationTableCases {

using namespace LocTest;

TEST(LocalizationKeys, KeysMatchOnSignificantCharactersOnly)
{
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    // Case, blanks, commas, full stops and exclamation marks drop out, while hyphens and
    // underscores count: "well-known" differs from "well known". "caf\xC9" shrinks to "caf" and
    // the longer text to "cafaulait", so those two differ.
    const Case cases[] = {
        { "Hello, World!", "hello world", true },
        { "  Hello   world ", "HELLO WORLD...", true },
        { "Ab1", "aB1", true },
        { "(1+2)=3", "( 1 + 2 ) = 3", true },
        { "well-known", "well known", false },
        { "snake_case", "snakecase", false },
        { "abc", "abcd", false },
        { "abcd", "abc", false },
        { "", "", true },
        { "", "a", false },
        { "a", "", false },
        { "!!!", "...", true },
        // Bytes from 0x80 never count: two Cyrillic texts match, and a
        // Western letter is no letter.
        { "\xCF\xF0\xE8\xE2\xE5\xF2", "\xCC\xE8\xF0", true },
        { "caf\xE9", "CAF", true },
        { "caf\xC9", "caf\xE9 au lait", false },
        { "tab\there", "tab here", true },
        { "x\ny", "XY", true },
    };
    // Both orders are tried because a comparison that stops at the end of one text could take
    // "abc" for "abcd" in one direction.
    for (const Case& c : cases) {
        EXPECT_EQ(hxLocalization::KeysMatch(c.a, c.b), c.match) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(hxLocalization::KeysMatch(c.b, c.a), c.match) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

TEST(LocalizationKeys, FindTakesTheFirstMatchAndComparesSectionsWithCase)
{
    const hxLocalization table = Table({
        Entry("Door", "Screen_05_msg"),
        Entry("door!", "screen_05_msg"),
        Entry("DOOR", ""),
    });
    // The results are compared as addresses, since all three keys match "door" and only the
    // address tells which entry was found. An empty section accepts any section, so the first
    // entry wins although its own section is not empty.
    const auto& entries = table.GetEntries();
    EXPECT_EQ(table.Find("door", ""), &entries[0]);
    EXPECT_EQ(table.Find("door", "screen_05_msg"), &entries[1]);
    EXPECT_EQ(table.Find("door", "Screen_05_msg"), &entries[0]);
    EXPECT_EQ(table.Find("door", "SCREEN_05_MSG"), nullptr);
    EXPECT_EQ(table.Find("window", ""), nullptr);
}

// Lookups by section, the any-section fallback and show-original mode.
TEST(LocalizationLookup, GetTextBySectionFallbackAndShowOriginal)
{
    // A hex escape takes every hex digit that follows, so "\xF6" has to be closed before the "ff"
    // of "ffnen".
    hxLocalization table = Table({
        Entry("Open the door.", "screen_05_msg", { { 1, "\xCE\xF2\xEA\xF0\xFB\xF2\xFC" }, { 2, "T\xFCr \xF6" "ffnen" } }),
        Entry("Take the key", "menu_msg", { { 2, "Nimm den Schl\xFC" "ssel" } }),
        Entry("Take the key", "inventory", { { 2, "Schl\xFC" "ssel" } }),
        Entry("Untranslated", "screen_05_msg"),
        Entry("Shared text", "", { { 2, "Geteilt" } }),
    });
    struct Case {
        const char* what;
        uint8_t language;
        bool showOriginal;
        const char* text;
        const char* section;
        std::string expected;
    };
    const Case cases[] = {
        { "hit despite punctuation and case", 2, false, "open THE door", "screen_05_msg", "T\xFCr \xF6" "ffnen" },
        { "Russian slot", 1, false, "Open the door", "screen_05_msg", "\xCE\xF2\xEA\xF0\xFB\xF2\xFC" },
        { "empty slot gives the key, not English", 2, false, "untranslated!", "screen_05_msg", "Untranslated" },
        { "first entry of the section", 2, false, "take the key", "inventory", "Schl\xFC" "ssel" },
        { "fallback to another section", 2, false, "Take the key", "screen_01_msg", "Nimm den Schl\xFC" "ssel" },
        { "empty section is any section", 2, false, "Shared text", "", "Geteilt" },
        { "shared entry found by fallback", 2, false, "Shared text", "menu_msg", "Geteilt" },
        { "miss gives the text itself", 2, false, "Close the door", "screen_05_msg", "Close the door" },
        { "empty text", 2, false, "", "screen_05_msg", "" },
        { "show-original: hit gives the key", 2, true, "open the door", "screen_05_msg", "Open the door." },
        { "show-original: fallback still translates", 2, true, "Take the key", "screen_01_msg",
          "Nimm den Schl\xFC" "ssel" },
        { "a language without a column gives keys", 15, false, "Open the door", "screen_05_msg", "Open the door." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageGuard language(c.language);
        table.m_bShowOriginal = c.showOriginal;
        // The table was built before the guard set the language, so it must follow the current
        // language and not the one at its construction.
        EXPECT_EQ(table.m_iLanguage, c.language);
        EXPECT_EQ(table.GetText(c.text, c.section), c.expected);
    }
}

TEST(LocalizationLookup, GetStringTranslateAndEmptyTexts)
{
    LanguageGuard language(3);
    hxLocalization table = Table({
        Entry("Hello", "menu_msg", { { 3, "Bonjour" } }),
        Entry("...", "menu_msg", { { 3, "\xE9tc" } }),
    });
    // "..." has no significant characters and matches only texts that have none either, so it does
    // not get in the way of this lookup.
    EXPECT_EQ(table.GetString("HELLO!"), "Bonjour");
    EXPECT_EQ(table.GetString("Goodbye"), "Goodbye");
    // An empty text matches the first key without significant characters.
    EXPECT_EQ(table.GetString(""), "\xE9tc");
    table.m_bShowOriginal = true;
    EXPECT_EQ(table.GetString("hello"), "Hello");

    g_Localization = table;
    // The copy took over show-original mode, which was switched on above; left on, "hello" would
    // give the key "Hello".
    g_Localization.m_bShowOriginal = false;
    // The table still holds the "..." entry that GetString finds for an empty text, but
    // hxTranslate gives an empty text back as it is.
    EXPECT_EQ(hxTranslate(""), "");
    EXPECT_EQ(hxTranslate("hello"), "Bonjour");
    g_Localization = hxLocalization();
    EXPECT_EQ(hxGetLanguage(), 3) << "copying a table must not change the language";
}

TEST(LocalizationLookup, ItemNamesReplaceTheFirstXxx)
{
    LanguageGuard language(2);
    // "Lamp XXX" has a translation in another section, so a search beyond "inventory" would show
    // up as "Lampe".
    hxLocalization table = Table({
        Entry("Gear XXX", "inventory", { { 2, "Zahnrad XXX" } }),
        Entry("Rope XXX of XXX", "inventory"),
        Entry("Lamp XXX", "menu_msg", { { 2, "Lampe" } }),
    });
    g_Localization = table;
    EXPECT_EQ(hxGetItemName("gear xxx"), "Zahnrad XXX");
    // Three blanks take the place of the first XXX, so the length stays the same: with the blanks
    // on either side there are five in a row. The second XXX stays.
    EXPECT_EQ(hxGetItemName("Rope XXX of XXX"), "Rope     of XXX");
    // Not in "inventory": the text itself, with its XXX gone.
    EXPECT_EQ(hxGetItemName("Lamp XXX"), "Lamp    ");
    EXPECT_EQ(hxGetItemName("No entry XXX"), "No entry    ");
    g_Localization.m_bShowOriginal = true;
    EXPECT_EQ(hxGetItemName("gear xxx"), "Gear XXX");
    g_Localization = hxLocalization();
}

TEST(LocalizationLookup, SourceBaseNamesAndTheirSections)
{
    struct Case {
        const char* path;
        const char* base;
    };
    // Either slash ends the folder part, and the name is cut at its last dot, with earlier dots
    // removed: "x.y.cpp" gives "xy". Without a dot in the file name the result is empty, even if a
    // folder has one.
    const Case cases[] = {
        { "a\\Cursor.cpp", "cursor" },
        { "src/game/Cursor.cpp", "cursor" },
        { "C:\\work\\src/scenes\\Screen_05.cpp", "screen_05" },
        { "x.y.cpp", "xy" },
        { "noext", "" },
        { "dir.d/noext", "" },
        { "Menu.", "menu" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxSourceBaseName(c.path), c.base) << c.path;

    LanguageGuard language(2);
    // hxGetMsg looks in the base name plus "_msg", hxGetFileString in the base name alone. "noext"
    // has an empty base name, which leaves the section "_msg".
    g_Localization = Table({
        Entry("Start", "cursor_msg", { { 2, "Los" } }),
        Entry("Start", "cursor", { { 2, "Anfang" } }),
        Entry("Nothing", "_msg", { { 2, "Nichts" } }),
    });
    EXPECT_EQ(hxGetMsg("src/game/Cursor.cpp", "Start"), "Los");
    EXPECT_EQ(hxGetMsg("a\\Cursor.cpp", "Start"), "Los");
    EXPECT_EQ(hxGetFileString("src/game/Cursor.cpp", "Start"), "Anfang");
    EXPECT_EQ(hxGetMsg("noext", "Nothing"), "Nichts");
    g_Localization = hxLocalization();
}

} // namespace
