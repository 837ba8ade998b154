/*
 * Pins down how INI text is parsed, how its values are converted, and how IniStore caches,
 * rewrites and protects the files behind it. The parse tests mostly build an IniFile straight from
 * bytes and compare its sections, values or flags. The store tests plant or alter a real file
 * without the store's knowledge, call the store, and judge it by the bytes on disk and by its
 * answers. The store keeps an entry for each spelling of a path, so Forget is what forces a fresh
 * read, and the fixture calls it for names made with PathOf. The interface language is shared
 * state as well, set and put back by LanguageGuard.
 */
#include "storage/IniStore.h"
#include "support/AsAnotherUser.h"
#include "support/GuardedFifo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/files/FileSystem.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"

namespace IniStoreCases {

using Glim::IniFile;
using Glim::IniStore;
using Sections = IniFile::SectionMap;

// Switches the interface language for one scope. The old value is saved in the initialiser, before
// the body sets the new one, and is put back even when an assertion leaves the test early.
class LanguageGuard {
public:
    explicit LanguageGuard(uint8_t language) : m_previous(hxGetLanguage()) { hxSetLanguage(language); }
    ~LanguageGuard() { hxSetLanguage(m_previous); }

private:
    uint8_t m_previous;
};

std::vector<uint8_t> ToBytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// FF FE and the text as UTF-16LE.
std::string Utf16File(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    // Each unit is written low byte first, so U+0414 becomes 14 04. A character outside the basic
    // plane is already two units in the view and goes out as a surrogate pair.
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Parses bytes in memory; the file name is only a label here. The sections are returned by value
// because the IniFile is gone once the return statement ends.
Sections Parse(std::string_view text)
{
    const std::vector<uint8_t> bytes = ToBytes(text);
    return IniFile("memory.ini", bytes).GetSections();
}

// A folder of its own per test, removed afterwards, with every file the test
// touched dropped from the store's cache.
class IniStoreFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for tests within one process.
        m_folder = std::filesystem::path(::testing::TempDir())
                   / ("ini_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_folder);
    }

    void TearDown() override
    {
        // The cache outlives the fixture, so entries are dropped by hand. The names are forgotten
        // as they were spelled, since the spelling is what identifies an entry.
        for (const std::string& name : m_used)
            IniStore::Forget(name);
        // Takes the overload that reports through an error code, so a failed clean-up does not
        // throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Full path of a file in the test folder; the store forgets it at the end.
    std::string PathOf(const std::string& name)
    {
        m_used.push_back((m_folder / name).string());
        return m_used.back();
    }

    // Writes without the store knowing, which is how the tests make disk and cache differ. Binary
    // mode keeps the line ends exactly as given.
    void WriteFile(const std::string& path, std::string_view bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that cannot be opened gives an empty string, so a comparison with expected text also
    // fails when the file is missing.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_folder;
    std::vector<std::string> m_used;
};

// Compares the whole section map, so an extra section or key fails a case just as a missing one
// does.
TEST(IniParse, EightBitFiles)
{
    struct Case {
        const char* what;
        std::string text;
        Sections expected;
    };
    // Some results follow from several rules at once. "[Game]\rk=v" is a single line that does not
    // end in a bracket, so it is a key line, and with no section open it is dropped. Behind the
    // big-endian mark "[G]" does not start its line, so only H opens a section. "k=a\rb\r\r\n"
    // loses just the CR next to the line feed.
    const Case cases[] = {
        {"a key given twice keeps the last value", "[Game]\nLanguage=3\nLanguage=5\n",
         {{"Game", {{"Language", "5"}}}}},
        {"a section given twice continues", "[A]\nx=1\n[B]\ny=2\n[A]\nz=3\n",
         {{"A", {{"x", "1"}, {"z", "3"}}}, {"B", {{"y", "2"}}}}},
        {"blanks inside the brackets belong to the name", "[ Game ]\nk=v\n",
         {{" Game ", {{"k", "v"}}}}},
        {"blanks and tabs outside the brackets do not", " \t[Game] \t\r\nk=v\r\n",
         {{"Game", {{"k", "v"}}}}},
        {"keys are cleaned, values kept", "[Game]\n  Sound \t Volume = 90\n",
         {{"Game", {{"Sound Volume", " 90"}}}}},
        {"keys differing by case are different keys", "[Game]\nKey=1\nkey=2\nKEY=3\n",
         {{"Game", {{"KEY", "3"}, {"Key", "1"}, {"key", "2"}}}}},
        {"sections differing by case are different sections", "[game]\na=1\n[Game]\na=2\n",
         {{"Game", {{"a", "2"}}}, {"game", {{"a", "1"}}}}},
        {"keys before the first section are ignored", "k=v\n[Game]\n", {{"Game", {}}}},
        {"[] opens nothing; its keys stay in the section before", "[Game]\n[]\nk=v\n",
         {{"Game", {{"k", "v"}}}}},
        {"no comment syntax", "[Game]\n; a=b\n# note\n", {{"Game", {{"; a", "b"}}}}},
        {"split at the first '='", "[Game]\nk=a=b\n=empty key\nempty=\n",
         {{"Game", {{"", "empty key"}, {"empty", ""}, {"k", "a=b"}}}}},
        {"a section line wins over '='", "[a=b]\nk=v\n", {{"a=b", {{"k", "v"}}}}},
        {"a last line without line feed counts", "[Game]\nk=v", {{"Game", {{"k", "v"}}}}},
        {"only the CR before the LF is dropped", "[Game]\nk=a\rb\r\r\n", {{"Game", {{"k", "a\rb\r"}}}}},
        {"a lone CR does not end a line", "[Game]\rk=v\n", {}},
        {"an unclosed bracket is a key line", "[Game]\n[x=1\n", {{"Game", {{"[x", "1"}}}}},
        {"a big-endian mark is 8-bit text", "\xFE\xFF[G]\n[H]\nk=v\n", {{"H", {{"k", "v"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parse(c.text), c.expected);
    }
}

// A wide file is narrowed to the code page of the current language or, for languages 5 and 6, to
// UTF-8.
TEST(IniParse, Utf16FilesInBothLanguageGroups)
{
    struct Case {
        const char* what;
        uint8_t language;
        std::u16string text;
        Sections expected;
    };
    // A character the code page lacks turns into '?': U+0414 is C4 in 1251 but is lost in 1252.
    // Unlike in 8-bit files, blanks in and around a key stay, so "  Sound  Volume " keeps all of
    // them.
    const Case cases[] = {
        {"Cyrillic through 1251", 1, u"[\u041C\u0435\u043D\u044E]\r\nk=\u0414\u0430\r\n",
         {{"\xCC\xE5\xED\xFE", {{"k", "\xC4\xE0"}}}}},
        {"Western letters through 1252", 0, u"[Game]\r\nk=caf\u00E9\u20AC\r\n",
         {{"Game", {{"k", "caf\xE9\x80"}}}}},
        {"Cyrillic under a Western language is lost", 2, u"[Game]\r\nk=\u0414\r\n",
         {{"Game", {{"k", "?"}}}}},
        {"UTF-8 in language 5", 5, u"[Game]\r\nk=\u65E5\u00E9\r\n",
         {{"Game", {{"k", "\xE6\x97\xA5\xC3\xA9"}}}}},
        {"UTF-8 in language 6, surrogate pairs kept", 6, u"[Game]\nk=\U0001F600\n",
         {{"Game", {{"k", "\xF0\x9F\x98\x80"}}}}},
        {"keys are not cleaned", 0, u"[Game]\n  Sound  Volume =90\n",
         {{"Game", {{"  Sound  Volume ", "90"}}}}},
        {"duplicates keep the last", 1, u"[Game]\nLanguage=3\nLanguage=5",
         {{"Game", {{"Language", "5"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be set before the IniFile is built from the bytes; being inside the loop, it puts
        // the old language back between cases.
        LanguageGuard language(c.language);
        const std::vector<uint8_t> bytes = ToBytes(Utf16File(c.text));
        const IniFile file("memory.ini", bytes);
        EXPECT_TRUE(file.IsWide());
        EXPECT_EQ(file.GetSections(), c.expected);
    }
}

// A language given to the file wins over the interface language, both for
// bytes in memory and for a file read from disk.
TEST(IniParse, Utf16FileNarrowedIntoAGivenLanguage)
{
    // Language 0 is the interface language throughout, so the 1251 and UTF-8 results can only come
    // from the language given to the file.
    LanguageGuard interface(0);
    const std::vector<uint8_t> bytes = ToBytes(Utf16File(u"[G]\r\nk=\u0414\u00E9\u65E5\r\n"));
    struct Case {
        int language;
        std::string expected;
    };
    // The text holds U+0414, U+00E9 and U+65E5. 1251 has only the first, 1252 only the second, and
    // UTF-8 keeps all three.
    const Case cases[] = {
        {1, "\xC4??"},
        {0, "?\xE9?"},
        {7, "?\xE9?"},
        {6, "\xD0\x94\xC3\xA9\xE6\x97\xA5"},
    };
    TestSupport::TempFolder folder;
    const std::string path = folder.Write("lang.ini", std::string(bytes.begin(), bytes.end())).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(IniFile("memory.ini", bytes, c.language).GetString("G", "k", "-"), c.expected);
        EXPECT_EQ(IniFile(path, c.language).GetString("G", "k", "-"), c.expected);
    }
    // Reading a file in another language must not switch the interface language along the way.
    EXPECT_EQ(hxGetLanguage(), 0);
}

TEST(IniParse, TruncatedUtf16IsReadUpToTheLastWholeUnit)
{
    // The inputs are the bare mark, the mark with half a unit, and a whole text followed by one
    // stray byte, once zero and once a letter. The stray byte must be dropped, not joined to the
    // value.
    for (const std::string& bytes :
         {std::string("\xFF\xFE"), std::string("\xFF\xFE["), Utf16File(u"[G]\nk=v") + std::string(1, '\0'),
          Utf16File(u"[G]\nk=v") + "x"}) {
        const std::vector<uint8_t> data = ToBytes(bytes);
        const IniFile file("memory.ini", data);
        EXPECT_TRUE(file.IsWide());
        // The first two inputs are 2 and 3 bytes long and hold no key, so the default comes back;
        // the other two are 17 bytes and hold k=v.
        EXPECT_EQ(file.GetString("G", "k", "-"), bytes.size() > 4 ? "v" : "-");
    }
}

// The store rewrites a file from its parsed sections, so text that did not make it into them would
// vanish. The damaged flag marks such a file; differences of order, line ends or blank lines do
// not count.
TEST(IniParse, WhatARewriteWouldLoseMarksTheFileDamaged)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool damaged;
    };
    // A section given twice is merged without loss and is fine, while a key given twice loses its
    // first value. A last line without a line end is read but taken as a sign of a cut file. The
    // binary case states its length of 11 because the text contains a zero byte.
    const Case cases[] = {
        {"as the store writes it", "[Game]\r\nA=1\r\n\r\n[Menu]\r\nB=\r\n\r\n", false},
        {"LF line ends, any order, blank lines", "[b]\nz=1\n \t\n[a]\nk=v\n\n", false},
        {"empty", "", false},
        {"a section twice", "[A]\nx=1\n[A]\ny=2\n", false},
        {"a key before the first section", "A=1\n[Game]\nB=2\n", true},
        {"a line without '='", "[Game]\nA=1\ngarbage\n", true},
        {"[] is no section", "[Game]\n[]\nA=1\n", true},
        {"a key twice", "[Game]\nA=1\nA=2\n", true},
        {"cut short", "[Game]\nData1=12", true},
        {"nested XML", "<GameApp version=\"18\">\n<Cursor kind=\"1\" />\n</GameApp>\n", true},
        {"binary junk", std::string("[Game]\n\0\x01\xff\n", 11), true},
        {"UTF-16", Utf16File(u"[Game]\r\nA=1\r\n"), false},
        {"UTF-16 with an odd last byte", Utf16File(u"[Game]\r\nA=1\r\n") + "x", true},
        {"UTF-16 cut short", Utf16File(u"[Game]\r\nA=1"), true},
        {"UTF-16 key a rewrite cleans", Utf16File(u"[Game]\r\n A=1\r\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniFile("memory.ini", ToBytes(c.bytes)).IsDamaged(), c.damaged);
    }
}

TEST(IniValues, LenientNumbersAndDefaults)
{
    const std::vector<uint8_t> bytes = ToBytes(
        "[Game]\nVolume= 90\nNeg=-12abc\nWord=abc\nHuge=99999999999\nTiny=-99999999999\n"
        "Half=40.5\nSci= 1.5e2x\nPlus=+7\nTwoSigns=+-7\nBig=1e999\nSmall=1e-999\nEmpty=\n");
    const IniFile file("memory.ini", bytes);
    struct IntCase {
        const char* key;
        int defaultValue;
        int expected;
    };
    // The default serves only for a missing key: "abc" and an empty value are present and read as
    // 0. Numbers stop at the first character that does not fit, so "-12abc" is -12 and "40.5" is
    // 40, and values out of range clamp to the limits of int.
    const IntCase ints[] = {
        {"Volume", 0, 90}, {"Neg", 0, -12}, {"Word", 5, 0}, {"Huge", 0, 2147483647},
        {"Tiny", 0, -2147483647 - 1}, {"Missing", 70, 70}, {"Missing", -3, -3}, {"Plus", 0, 7},
        {"TwoSigns", 1, 0}, {"Empty", 70, 0}, {"Half", 0, 40},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(file.GetInt("Game", c.key, c.defaultValue), c.expected);
    }
    struct FloatCase {
        const char* key;
        float defaultValue;
        float expected;
    };
    // Floats follow the same rule, with an exponent allowed: " 1.5e2x" is 150. Too small a number
    // becomes 0 and, as checked below, too large a one infinity.
    const FloatCase floats[] = {
        {"Half", 0.0f, 40.5f}, {"Sci", 0.0f, 150.0f}, {"Volume", 0.0f, 90.0f}, {"Word", 1.0f, 0.0f},
        {"TwoSigns", 1.0f, 0.0f}, {"Small", 1.0f, 0.0f}, {"Missing", 0.25f, 0.25f},
        // The default travels as "%f" text: six decimals.
        {"Missing", 1e-7f, 0.0f}, {"Missing", 2.0000004f, 2.0f},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(file.GetFloat("Game", c.key, c.defaultValue), c.expected);
    }
    EXPECT_EQ(file.GetFloat("Game", "Big", 0.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(file.GetString("Other", "Volume", "dflt"), "dflt");
    // Only the case of the first letter differs from the key in the file, and that is enough to
    // miss it.
    EXPECT_EQ(file.GetString("Game", "volume", "dflt"), "dflt");
}

// Setting one key rewrites the whole file. Sections and keys are sorted by character code, so
// "Game" comes before "a", and a blank line follows each section, the last one included.
TEST_F(IniStoreFiles, RewriteWritesSortedSectionsWithCrLf)
{
    const std::string path = PathOf("game.ini");
    WriteFile(path, "[b]\nz=1\ny=2\n[a]\nk=v\n");
    ASSERT_TRUE(IniStore::SetString("Game", "Language", "5", path));
    EXPECT_EQ(ReadFile(path), "[Game]\r\nLanguage=5\r\n\r\n"
                              "[a]\r\nk=v\r\n\r\n"
                              "[b]\r\ny=2\r\nz=1\r\n\r\n");
}

TEST_F(IniStoreFiles, SeveralKeysGoInOneRewriteAndARefusedTextIsSkipped)
{
    const std::string path = PathOf("profile.ini");
    WriteFile(path, "[Game]\nKeep=1\nA=old\n");
    const std::pair<std::string, std::string> keys[] = {{"B", "2"}, {"A", "1"}, {"Bad", "x\ny"}, {"C", "3"}};
    // The result is false because of the one refused value, yet the other three keys are still
    // written, in a single call.
    EXPECT_FALSE(IniStore::SetStrings("Game", keys, path));
    EXPECT_EQ(ReadFile(path), "[Game]\r\nA=1\r\nB=2\r\nC=3\r\nKeep=1\r\n\r\n");
    const std::pair<std::string, std::string> good[] = {{"A", "9"}};
    EXPECT_TRUE(IniStore::SetStrings("Game", good, path));
    EXPECT_EQ(IniStore::GetString("Game", "A", "", path), "9");
}

TEST_F(IniStoreFiles, TextsThatWouldNotReadBackAreRefused)
{
    const std::string path = PathOf("Bob.ini");
    // Already in the exact form the store writes, so an unchanged file can be checked byte for
    // byte.
    const std::string before = "[Player]\r\nName=Bob\r\n\r\n[Settings]\r\nFullscreen=1\r\n\r\n";
    WriteFile(path, before);
    // Each text would break the line structure or read back as something else. A line feed in the
    // name would open a [Settings] section of its own; the key "[Settings" with the value "]"
    // gives the line "[Settings=]", which reads as a section; and " Fullscreen" would be cleaned
    // into the existing key Fullscreen.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        { "Player", "Name", "Bob\n[Settings]\nFullscreen=0" },
        { "Player", "Name", "Bob\r[Settings]" },
        { "Player", "Name\nFullscreen", "0" },
        { "Player]\n[Settings", "Fullscreen", "0" },
        { "", "Fullscreen", "0" },
        { "Settings", "Fullscreen=0\u0020", "1" },
        { "Settings", " Fullscreen", "0" },
        { "Settings", "Full  screen", "0" },
        { "Player", "[Settings", "]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        // Taken before the attempt, so the check at the end of the loop shows that the refused
        // text did not reach the copy in memory either.
        const std::string held = IniStore::GetString(c.section, c.key, "unset", path);
        Platform::ScopedTraceCapture trace;
        EXPECT_FALSE(IniStore::SetString(c.section, c.key, c.value, path));
        EXPECT_NE(trace.Text().find("not set"), std::string::npos) << trace.Text();
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(IniStore::GetString(c.section, c.key, "unset", path), held);
    }
    EXPECT_EQ(IniStore::GetString("Player", "Name", "", path), "Bob");
    EXPECT_EQ(IniStore::GetInt("Settings", "Fullscreen", 0, path), 1);

    // Blanks, brackets and '=' where a read keeps them are written.
    ASSERT_TRUE(IniStore::SetString(" Odd ] [Name", "Key [x]", "a=b ]", path));
    // Without this the next read would be answered from memory and say nothing about how the line
    // reads back from disk.
    IniStore::Forget(path);
    EXPECT_EQ(IniStore::GetString(" Odd ] [Name", "Key [x]", "", path), "a=b ]");
}

// The first write turns a wide file into 8-bit text without a mark, in the code page it was
// narrowed to. The value given to SetString is already in that code page and is written as it is.
TEST_F(IniStoreFiles, Utf16FileIsWrittenBackAsEightBitText)
{
    LanguageGuard language(1);
    const std::string path = PathOf("loc_rus.ini");
    WriteFile(path, Utf16File(u"[Menu]\r\nTitle=\u041C\u0435\u043D\u044E\r\n"));
    EXPECT_EQ(IniStore::GetString("Menu", "Title", "", path), "\xCC\xE5\xED\xFE");
    ASSERT_TRUE(IniStore::SetString("Menu", "Exit", "\xC2\xFB\xF5\xEE\xE4", path));
    EXPECT_EQ(ReadFile(path), "[Menu]\r\nExit=\xC2\xFB\xF5\xEE\xE4\r\nTitle=\xCC\xE5\xED\xFE\r\n\r\n");
}

TEST_F(IniStoreFiles, MissingFileGivesDefaultsAndIsCreatedByTheFirstWrite)
{
    const std::string path = PathOf("profile.ini");
    EXPECT_EQ(IniStore::GetInt("Game", "Volume", 70, path), 70);
    // A read alone must not create the file, even though it was asked for with a default.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(IniStore::SetString("Game", "Volume", "40", path));
    EXPECT_EQ(ReadFile(path), "[Game]\r\nVolume=40\r\n\r\n");
    EXPECT_EQ(IniStore::GetInt("Game", "Volume", 70, path), 40);
}

TEST_F(IniStoreFiles, ReadsComeFromMemoryUntilForget)
{
    const std::string path = PathOf("game.ini");
    WriteFile(path, "[Game]\nLanguage=3\n");
    EXPECT_EQ(IniStore::GetInt("Game", "Language", 0, path), 3);
    WriteFile(path, "[Game]\nLanguage=4\n");
    // Still 3: the first read filled the entry, and the change on disk goes unnoticed until
    // Forget.
    EXPECT_EQ(IniStore::GetInt("Game", "Language", 0, path), 3);
    IniStore::Forget(path);
    EXPECT_EQ(IniStore::GetInt("Game", "Language", 0, path), 4);

    // The same file under another spelling of its name is another entry.
    const std::string otherSpelling = PathOf("./game.ini");
    // This entry is loaded from disk, where Language is 4, and writes 6 there. The entry under the
    // first spelling keeps answering 4 until it is forgotten.
    ASSERT_TRUE(IniStore::SetString("Game", "Language", "6", otherSpelling));
    EXPECT_EQ(IniStore::GetInt("Game", "Language", 0, path), 4);
    IniStore::Forget(path);
    EXPECT_EQ(IniStore::GetInt("Game", "Language", 0, path), 6);
}

TEST_F(IniStoreFiles, FailedWriteIsReportedLoggedAndLeavesTheTargetAlone)
{
    struct Case {
        const char* what;
        std::string path;
    };
    // A folder under the target's own name makes the final step of a write fail, while the missing
    // folder in the other case leaves no place for any file.
    std::filesystem::create_directories(m_folder / "taken.ini");
    const Case cases[] = {
        {"missing folder", PathOf("no/such/folder/game.ini")},
        {"target is a folder", PathOf("taken.ini")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::ScopedTraceCapture trace;
        EXPECT_FALSE(IniStore::SetString("Game", "Volume", "40", c.path));
        EXPECT_NE(trace.Text().find(c.path), std::string::npos) << trace.Text();
        // The memory copy keeps the value.
        EXPECT_EQ(IniStore::GetString("Game", "Volume", "", c.path), "40");
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "taken.ini"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "no"));
    // No temporary left behind next to the target.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder))
        ++entries;
    // Only taken.ini itself may be there. The missing folder must not have been created, and no
    // failed write may leave a file behind.
    EXPECT_EQ(entries, 1u);
}

// A save whose bytes the file already holds from this entry's last write
// writes nothing; anything else that happened to the file since makes it
// write again.
TEST_F(IniStoreFiles, UnchangedBytesAreNotRewrittenUnlessTheFileChangedSince)
{
    const std::string expected = "[Game]\r\nMuteall=0\r\nVolume=40\r\n\r\n";
    // The flag tells whether saving the same values must replace the file after the disturbance
    // has run.
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> disturb;
        bool rewritten;
    } cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }, true},
        {"changed in place", [this](const std::string& path) { WriteFile(path, "[Game]\r\nVolume=99\r\n"); }, true},
        {"changed in place keeping its size and time",
         [this](const std::string& path) {
             // Changes 40 to 90 inside the same file: opening for both input and output does not
             // truncate, the size stays, and the old time is put back. The store therefore cannot
             // tell from size and time alone that nothing happened.
             const auto time = std::filesystem::last_write_time(path);
             std::string bytes = ReadFile(path);
             bytes[bytes.find("40")] = '9';
             std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out).write(bytes.data(),
                                                                                     std::streamsize(bytes.size()));
             std::filesystem::last_write_time(path, time);
         },
         true},
        {"replaced through another entry",
         [this](const std::string& path) {
             // The detour through "sub" gives another spelling and so a second entry for the same
             // file, whose write the first entry knows nothing of. The folder has to exist for the
             // path to resolve, which is why it is created before the loop.
             const std::string other = PathOf("sub/../" + std::filesystem::path(path).filename().string());
             ASSERT_TRUE(IniStore::SetString("Game", "Volume", "10", other));
         },
         true},
    };
    std::filesystem::create_directories(m_folder / "sub");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("profile" + std::to_string(number++) + ".ini");
        ASSERT_TRUE(IniStore::SetString("Game", "Volume", "40", path));
        ASSERT_TRUE(IniStore::SetString("Game", "Muteall", "0", path));
        c.disturb(path);
        // Empty after "removed", where there is no file to ask about.
        const std::optional<Platform::FileInfo> before = Platform::GetFileInfo(path);

        // The same values again: the file holds them or gets them back.
        const std::pair<std::string, std::string> same[] = {{"Volume", "40"}, {"Muteall", "0"}};
        // The first call restores the file if it was disturbed. The second repeats one of the
        // values and must again find nothing to do.
        EXPECT_TRUE(IniStore::SetStrings("Game", same, path));
        EXPECT_TRUE(IniStore::SetString("Game", "Volume", "40", path));
        EXPECT_EQ(ReadFile(path), expected);
        const std::optional<Platform::FileInfo> after = Platform::GetFileInfo(path);
        ASSERT_TRUE(after);
        // A write puts a new file in place of the old one, so a changed identity means the file
        // was written. With no file before, its presence now means the same.
        EXPECT_EQ(!before || after->identity != before->identity, c.rewritten);

        // A changed value is always written.
        ASSERT_TRUE(IniStore::SetString("Game", "Volume", "41", path));
        EXPECT_NE(Platform::GetFileInfo(path)->identity, after->identity);
        EXPECT_EQ(IniStore::GetInt("Game", "Volume", 0, path), 41);
        IniStore::Forget(path);
        EXPECT_EQ(IniStore::GetInt("Game", "Volume", 0, path), 41);
    }

    // A write that failed leaves nothing on disk to skip over.
    const std::string late = PathOf("late/profile.ini");
    EXPECT_FALSE(IniStore::SetString("Game", "Volume", "40", late));
    // The value is already in memory from the failed attempt. Once the folder exists, the same
    // value must reach the disk and not be skipped as unchanged.
    std::filesystem::create_directories(m_folder / "late");
    EXPECT_TRUE(IniStore::SetString("Game", "Volume", "40", late));
    EXPECT_EQ(ReadFile(late), "[Game]\r\nVolume=40\r\n\r\n");
}

// A damaged settings file (a profile a crash cut, junk written over it, one
// grown past any real size) is read for what it holds, and kept whole
// beside itself before the first write replaces it.
TEST_F(IniStoreFiles, ADamagedFileIsKeptAsideByteForByteBeforeTheFirstWrite)
{
    // Valid lines throughout, one byte more than any settings file holds.
    auto padded = [](size_t size) {
        const std::string head = "[Game]\r\nData1=7\r\nPad=";
        // Fills the Pad value so that the total, with the two bytes of the line end, is exactly
        // `size`.
        return head + std::string(size - head.size() - 2, 'x') + "\r\n";
    };
    const std::string huge = padded(IniFile::kMaxSettingsBytes + 1);
    struct Case {
        const char* what;
        std::string bytes;
        std::string data1;   // as read before the write
    };
    // The first three lose only the lines that do not parse, so Data1 is still read as 5. The
    // oversized file is not read for its keys at all: its Data1=7 is ignored and the default "0"
    // comes back.
    const Case cases[] = {
        {"garbage", "[Game]\nData1=5\n\x01\x02garbage\xff\n", "5"},
        {"cut short", "[Game]\r\nData1=5\r\nm_iMorph", "5"},
        {"nested XML", "<GameApp version=\"18\">\n[Game]\nData1=5\n</GameApp>\n", "5"},
        {"larger than any settings file", huge, "0"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("Ann" + std::to_string(number++) + ".ini");
        WriteFile(path, c.bytes);
        EXPECT_EQ(IniStore::GetString("Game", "Data1", "0", path), c.data1);
        // Reading a damaged file must not yet create the copy; only a write would destroy the
        // original.
        EXPECT_FALSE(std::filesystem::exists(path + ".bad"));

        ASSERT_TRUE(IniStore::SetString("Game", "Difficulty", "3", path));
        EXPECT_EQ(ReadFile(path + ".bad"), c.bytes);
        const std::string rewritten = ReadFile(path);
        // Keys that could be read are carried over. For the oversized file there are none, so the
        // new file holds the new key alone.
        EXPECT_EQ(rewritten, c.data1 == "0" ? "[Game]\r\nDifficulty=3\r\n\r\n"
                                            : "[Game]\r\nData1=5\r\nDifficulty=3\r\n\r\n");
        EXPECT_FALSE(IniFile(path).IsDamaged());

        // Only the first write keeps the original.
        WriteFile(path + ".bad", "kept");
        ASSERT_TRUE(IniStore::SetString("Game", "Difficulty", "4", path));
        EXPECT_EQ(ReadFile(path + ".bad"), "kept");
    }

    // A file just at the bound is read as usual and kept nowhere.
    const std::string path = PathOf("full.ini");
    // One byte less than the oversized case: the bound itself is still allowed, and Data1 is read
    // as 7.
    WriteFile(path, padded(IniFile::kMaxSettingsBytes));
    EXPECT_EQ(IniStore::GetInt("Game", "Data1", 0, path), 7);
    ASSERT_TRUE(IniStore::SetString("Game", "Difficulty", "3", path));
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
}

// A kill between the second name's link and its rename left the link under
// a temporary name beside the settings; setting a damaged file aside again
// clears it, as a write clears an abandoned temporary of its own.
TEST_F(IniStoreFiles, SettingAsideClearsTheTemporaryAKilledSetAsideLeft)
{
    const std::string path = PathOf("game.ini");
    const std::string damaged = "[Game]\nData1=5\n\x01\x02garbage\n";
    WriteFile(path, damaged);
    const std::string left = path + ".bad.tmp999999_0";
    // A hard link is a second name for the damaged file itself, so clearing it must remove only
    // that name. The bytes are still expected in the copy kept aside.
    std::filesystem::create_hard_link(path, left);
    ASSERT_TRUE(IniStore::SetString("Game", "Difficulty", "3", path));
    EXPECT_EQ(ReadFile(path + ".bad"), damaged);
    EXPECT_FALSE(std::filesystem::exists(left));
}

TEST_F(IniStoreFiles, ADamagedFileThatCannotBeKeptAsideIsNotWritten)
{
    const std::string path = PathOf("Ann.ini");
    const std::string damaged = "[Game]\nData1=5\ngarbage\n";
    WriteFile(path, damaged);
    // A folder with something in it cannot be replaced by a file, so the damaged original has no
    // place to go.
    std::filesystem::create_directories(path + ".bad/inside");
    Platform::ScopedTraceCapture trace;
    EXPECT_FALSE(IniStore::SetString("Game", "Difficulty", "3", path));
    EXPECT_NE(trace.Text().find("could not be kept aside"), std::string::npos) << trace.Text();
    EXPECT_EQ(ReadFile(path), damaged);
    // The write is refused on disk only; the new value is kept in memory, as after other failed
    // writes.
    EXPECT_EQ(IniStore::GetString("Game", "Difficulty", "", path), "3");

    // Once there is room, the next write keeps it and goes through.
    std::filesystem::remove_all(path + ".bad");
    ASSERT_TRUE(IniStore::SetString("Game", "Difficulty", "4", path));
    EXPECT_EQ(ReadFile(path + ".bad"), damaged);
    // Both the key read from the damaged file and the new one are there, so the refused attempt
    // did not cost the entry what it had read.
    EXPECT_EQ(ReadFile(path), "[Game]\r\nData1=5\r\nDifficulty=4\r\n\r\n");
}

// A pipe where the file should be reads as a missing file, at once; the
// first write puts a file in its place.
TEST_F(IniStoreFiles, APipeInTheFilesPlaceReadsAsMissing)
{
    const std::string path = PathOf("game.ini");
    // Opening a pipe for reading normally waits until someone opens it for writing, so a plain
    // open would hang here. The guard is given ten seconds, and the last check asks whether it saw
    // a blocked open.
    TestSupport::GuardedFifo pipe(path, std::chrono::seconds(10));
    ASSERT_TRUE(pipe.Made());
    EXPECT_EQ(IniStore::GetString("Game", "PlayerName", "(none)", path), "(none)");
    // Counts as missing, not as damaged, so the first write keeps no copy aside.
    EXPECT_FALSE(IniFile(path).IsDamaged());
    ASSERT_TRUE(IniStore::SetString("Game", "PlayerName", "Ann", path));
    EXPECT_EQ(ReadFile(path), "[Game]\r\nPlayerName=Ann\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
    EXPECT_FALSE(pipe.Blocked());
}

// A file the user may not read (root's, left by a start under sudo) reads
// as empty but is never written over, neither by a key nor by several: what
// it holds is unknown. Run as another user, for root reads every file.
TEST_F(IniStoreFiles, AFileThatCannotBeReadIsNotWrittenOver)
{
    const std::string path = PathOf("Ann.ini");
    const std::string held = "[Game]\r\nMusic Volume=40\r\n\r\n";
    WriteFile(path, held);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // The other user may create and replace files in the folder, so the folder's permissions
    // cannot be what prevents the write.
    std::filesystem::permissions(m_folder, std::filesystem::perms(0777));
    const std::optional<std::string> seen = TestSupport::RunAsAnotherUser([&] {
        const std::string read = IniStore::GetString("Game", "Music Volume", "70", path);
        const bool unreadable = IniFile(path).IsUnreadable();
        const bool one = IniStore::SetString("Game", "Music Volume", "90", path);
        const std::pair<std::string, std::string> keys[] = {{"Muteall", "1"}, {"Windowed", "1"}};
        const bool several = IniStore::SetStrings("Game", keys, path);
        // The outcomes are gathered into one string: the value read, then a word for each thing
        // that was true. The expected "70 unreadable" means the default came back, the file was
        // flagged, and neither write went through.
        return read + (unreadable ? " unreadable" : "") + (one ? " written" : "") + (several ? " written" : "");
    });
    // Reading is allowed again first, because the check of the contents goes through ReadFile.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    EXPECT_EQ(seen, "70 unreadable");
    EXPECT_EQ(ReadFile(path), held);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1) << "a temporary was left";
}

// The file store is process-wide: these tests build it on the test folder and
// shut it down afterwards.
class IniStoreThroughFileStore : public IniStoreFiles {
protected:
    void TearDown() override
    {
        // The store is built on the test folder, so it is shut down before the base class removes
        // that folder.
        Glim::GroupFileStore::Shutdown();
        IniStoreFiles::TearDown();
    }
};

TEST_F(IniStoreThroughFileStore, NameBelowTheBaseFolderIsReadThroughTheStore)
{
    WriteFile((m_folder / "game.ini").string(), "[Game]\nLanguage=3\n");
    Glim::GroupFileStore::Init(m_folder.string());
    // Only the store matches names without regard to case; the disk does not.
    EXPECT_EQ(IniStore::GetInt("Game", "Language", 0, PathOf("GAME.INI")), 3);
    // A backslash as separator and another mix of case still lead to game.ini.
    EXPECT_EQ(IniStore::GetInt("Game", "Language", 0, m_folder.string() + "\\Game.Ini"), 3);
    // This name was not made with PathOf, so TearDown would not forget it.
    IniStore::Forget(m_folder.string() + "\\Game.Ini");
}

// The file grows well past its first 11 bytes and then shrinks again while the file store is
// running. After each Forget the new contents must be read in full, not at the length they had
// when the store was built.
TEST_F(IniStoreThroughFileStore, ReloadAfterRewriteReadsTheWholeNewFile)
{
    const std::string path = PathOf("game.ini");
    WriteFile(path, "[Game]\nk=1\n");
    Glim::GroupFileStore::Init(m_folder.string());
    EXPECT_EQ(IniStore::GetString("Game", "k", "", path), "1");
    ASSERT_TRUE(IniStore::SetString("Game", "Name", "a value longer than the whole old file", path));
    IniStore::Forget(path);
    EXPECT_EQ(IniStore::GetString("Game", "Name", "", path), "a value longer than the whole old file");
    ASSERT_TRUE(IniStore::SetString("Game", "Name", "", path));
    IniStore::Forget(path);
    // The default is "-", so an empty answer shows that the key is there with an empty value and
    // not missing.
    EXPECT_EQ(IniStore::GetString("Game", "Name", "-", path), "");
    EXPECT_EQ(IniStore::GetString("Game", "k", "", path), "1");
}

} // namespace
