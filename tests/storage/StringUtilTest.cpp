/*
 * Runs the Glim string helpers against tables of inputs and expected results: blank normalization,
 * word and line extraction, wildcard matching, case folding and the creation of folders for a file
 * path. Helpers that only touch text are called straight from the tables. The line reader and the
 * folder maker need real files, so their fixtures hold a TempFolder that is new for every test.
 * ReadLineFromFd takes up where its last call on the file stopped, so the order of reads matters.
 */
#include "storage/StringUtil.h"

#include "platform/files/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace StringUtilCases {

TEST(StringUtilTest, NormalizeBlanks)
{
    // Runs of spaces and tabs become one space, and blanks at either end go. A line feed is
    // dropped without ending a run: in "a \n b\n" the blanks around it still make one run, giving
    // "a b".
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"  a   b\t", "a b"},
        {"", ""},
        {" \t \t", ""},
        {"a\t\t b", "a b"},
        {"a\nb", "ab"},
        {"a \n b\n", "a b"},
        {"a\r\n", "a\r"},          // carriage returns are ordinary characters
        {"a \r", "a \r"},
        {"\n  x", "x"},
        {"one two", "one two"},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        Glim::NormalizeBlanks(text);
        EXPECT_EQ(text, c.expected) << "input [" << c.input << "]";
    }
}

TEST(StringUtilTest, NormalizeBlanksLengthLimit)
{
    // The limit of 2,047 characters applies to the result, not the input. The last case holds
    // 2,148 characters, but its 100 leading blanks vanish first, so only the z is lost.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {std::string(3000, 'x'), std::string(2047, 'x')},
        {std::string(2047, 'x'), std::string(2047, 'x')},
        // A blank at character 2,047 is cut off, not kept at the end.
        {std::string(2046, 'x') + " yyy", std::string(2046, 'x')},
        {std::string(2046, 'x') + "    ", std::string(2046, 'x')},
        // Blanks collapsed before the limit do not count.
        {std::string(100, ' ') + std::string(2047, 'x') + "z", std::string(2047, 'x')},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        Glim::NormalizeBlanks(text);
        EXPECT_EQ(text, c.expected) << "input size " << c.input.size();
    }
}

TEST(StringUtilTest, GetWord)
{
    // Words count from 0 and each single blank ends one, so word n starts behind the n-th blank.
    // The leading blank of " a" therefore ends an empty word 0, which counts as found.
    const struct {
        std::string line;
        int n;
        bool found;
        std::string word;
    } cases[] = {
        {"sounds\\x.ogg r", 0, true, "sounds\\x.ogg"},
        {"sounds\\x.ogg r", 1, true, "r"},
        {"sounds\\x.ogg r", 2, false, ""},
        {"a  b", 1, true, ""},      // two blanks enclose an empty word
        {"a  b", 2, true, "b"},
        {"a ", 1, false, ""},       // the line ends before word 1 starts
        {"", 0, false, ""},
        {" a", 0, true, ""},
        {"a\tb c", 0, true, "a\tb"},   // only blanks separate
        {"abc", -1, false, ""},
    };
    for (const auto& c : cases) {
        // The stale content shows that a failed call empties the word instead of leaving it: for
        // "abc" and -1 the result must be "".
        std::string word = "stale";
        EXPECT_EQ(Glim::GetWord(c.line, word, c.n), c.found) << "[" << c.line << "] " << c.n;
        EXPECT_EQ(word, c.word) << "[" << c.line << "] " << c.n;
    }
}

class ReadLineTest : public ::testing::Test {
protected:
    // Gives null when the file cannot be opened. Fatal gtest assertions need a void function, so
    // only EXPECT works here and each caller must ASSERT the pointer before dereferencing it.
    std::unique_ptr<Platform::File> OpenWith(std::string_view bytes)
    {
        const auto path = m_folder.Write("lines.txt", bytes);
        auto file = Platform::File::Open(path.string(), Platform::OpenMode::Read);
        EXPECT_NE(file, nullptr);
        return file;
    }

    TestSupport::TempFolder m_folder;
};

TEST_F(ReadLineTest, LinesOfSmallFiles)
{
    // A line feed ends a line, and all carriage returns directly before it go; one inside a line
    // stays. An empty result stands for an empty line as well as for the end of the file, so
    // "\n\nc" lists two empty texts.
    const struct {
        std::string bytes;
        std::vector<std::string> lines;   // then an empty text
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"\n\nc", {"", "", "c"}},
        {"x\r\r\n", {"x"}},
        {"a\rb\n", {"a\rb"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        auto file = OpenWith(c.bytes);
        ASSERT_NE(file, nullptr);
        for (const std::string& expected : c.lines)
            EXPECT_EQ(Glim::ReadLineFromFd(*file), expected);
        EXPECT_EQ(Glim::ReadLineFromFd(*file), "");
        EXPECT_EQ(Glim::ReadLineFromFd(*file), "");
    }
}

TEST_F(ReadLineTest, PositionAfterEachLine)
{
    // Line ends count: "ab\r\n" is 4 bytes, and "cd\n" brings the position to 7. "last" ends at
    // byte 11 without a line feed, yet the reader moves to 12 as if one followed, and stays there.
    auto file = OpenWith("ab\r\ncd\nlast");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Glim::ReadLineFromFd(*file), "ab");
    EXPECT_EQ(file->Tell(), 4u);
    EXPECT_EQ(Glim::ReadLineFromFd(*file), "cd");
    EXPECT_EQ(file->Tell(), 7u);
    EXPECT_EQ(Glim::ReadLineFromFd(*file), "last");
    EXPECT_EQ(file->Tell(), 12u);   // one past the last byte
    EXPECT_EQ(Glim::ReadLineFromFd(*file), "");
    EXPECT_EQ(file->Tell(), 12u);
}

TEST_F(ReadLineTest, LongLinesKeep511Bytes)
{
    // A line of up to 511 bytes fits whole. From 512 on the rest is skipped through its line feed,
    // so the next read starts at "next"; 1022 and 1023 lie around twice the limit.
    const struct {
        size_t length;
    } cases[] = {{510}, {511}, {512}, {1022}, {1023}, {5000}};
    for (const auto& c : cases) {
        std::string line;
        // Cycling letters reveal a wrong window: of one repeated letter, the last 511 bytes would
        // look like the first 511.
        for (size_t i = 0; i < c.length; ++i)
            line.push_back(static_cast<char>('a' + i % 26));
        auto file = OpenWith(line + "\nnext\n");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Glim::ReadLineFromFd(*file), line.substr(0, 511)) << c.length;
        EXPECT_EQ(file->Tell(), c.length + 1) << c.length;
        EXPECT_EQ(Glim::ReadLineFromFd(*file), "next") << c.length;
    }
}

TEST_F(ReadLineTest, LongLastLineWithoutLineFeed)
{
    // 511 bytes are returned, the other 189 are skipped, and the position ends one past the last
    // byte, at 701.
    auto file = OpenWith(std::string(700, 'z'));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Glim::ReadLineFromFd(*file), std::string(511, 'z'));
    EXPECT_EQ(file->Tell(), 701u);
    EXPECT_EQ(Glim::ReadLineFromFd(*file), "");
}

// Fault 1: the whole text must match the whole pattern, and '*' must
// backtrack.
TEST(StringUtilTest, WildcardMatch)
{
    // '*' takes any run of characters without '\', including none. In "*AB" against "AAB" an empty
    // run fails at the second A, so the star has to grow to one A and try again.
    const struct {
        std::string pattern;
        std::string text;
        bool matches;
    } cases[] = {
        {"*", "", true},
        {"*", "ANYTHING.PNG", true},
        {"*", "DIR\\FILE", false},           // '*' never absorbs '\'
        {"", "", true},
        {"", "A", false},
        {"MENU*", "MENU_BG", true},
        {"MENU*", "MENU", true},
        {"MENU*", "MEN", false},             // text matches only the pattern's beginning
        {"MENU", "MENU_BG", false},          // text's beginning matches the pattern
        {"A?C", "ABD", false},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"?", "\\", true},                   // '?' takes any one character
        {"*.PNG", "X.PNG.BAK", false},
        {"*.PNG", "X.PNG", true},
        {"*.PNG", "A.B.PNG", true},          // needs backtracking
        {"*.PNG", "X.png", false},           // case-sensitive
        {"*AB", "AAB", true},
        {"*AB*CD", "XABYABZCD", true},
        {"**", "ABC", true},
        {"*\\*.JPG", "MENU\\BG.JPG", true},
        {"*\\*.JPG", "A\\MENU\\BG.JPG", false},
        {"*\\*\\*.JPG", "A\\MENU\\BG.JPG", true},
        {"SCREEN*.OGG", "SCREEN_01\\X.OGG", false},
        {"*?*X", "A\\BX", true},             // '?' takes the '\' between two stars
        {"*X", "A\\BX", false},
        {"?*", "", false},
        {"*?", "A", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Glim::WildcardMatch(c.pattern, c.text), c.matches)
            << "pattern [" << c.pattern << "] text [" << c.text << "]";
    }
}

TEST(StringUtilTest, WildcardMatchHasNoExponentialCost)
{
    // The mismatch shows only at the closing B, so trying every way to share 4,000 letters among
    // 30 stars would not end. With a B added to the text, the stars take 3,970 letters.
    const std::string pattern = std::string(30, '*') + std::string(30, 'A') + "B";
    const std::string text(4000, 'A');
    // An exponential walk would never finish these.
    EXPECT_FALSE(Glim::WildcardMatch(pattern, text));
    EXPECT_TRUE(Glim::WildcardMatch(pattern, text + "B"));
}

TEST(StringUtilTest, CompareNoCase)
{
    // A text that is the beginning of the other sorts first. In the last case 0xE9 is 233 and
    // beats 'E' at 69; as a signed char it would be -23 and reverse the order.
    const struct {
        std::string a;
        std::string b;
        int expected;
    } cases[] = {
        {"Abc", "aBC", 0},
        {"", "", 0},
        {"abc", "abd", -1},
        {"abd", "ABC", 1},
        {"ab", "abc", -1},
        {"abc", "AB", 1},
        {"a_", "A[", 1},            // '_' after upper-casing, not 'a' vs '['
        {"\xE9", "\xC9", 1},        // only ASCII letters fold
        {"\xE9", "e", 1},           // bytes compare unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::CompareNoCase(c.a, c.b), c.expected) << "[" << c.a << "] [" << c.b << "]";
}

TEST(StringUtilTest, StringToUpper)
{
    EXPECT_EQ(Glim::StringToUpper("sounds\\Menu_01.ogg"), "SOUNDS\\MENU_01.OGG");
    EXPECT_EQ(Glim::StringToUpper(""), "");
    // '{' follows 'z' directly in ASCII, so a letter range one too long would change it.
    EXPECT_EQ(Glim::StringToUpper("\xE9z{"), "\xE9Z{");
}

class MakeFileFoldersTest : public ::testing::Test {
protected:
    bool IsFolder(const std::string& relative) const
    {
        auto info = Platform::GetFileInfo((m_folder.Path() / relative).string());
        return info && info->isFolder;
    }

    TestSupport::TempFolder m_folder;
};

TEST_F(MakeFileFoldersTest, ProgramPathWithBackslashes)
{
    // What follows the last separator is taken as the file's name, so BG.JPG must not appear,
    // neither as a file nor as a folder.
    Glim::MakeFileFolders(m_folder.ProgramPath() + "SCREEN_PACKED\\MENU\\BG.JPG");
    EXPECT_TRUE(IsFolder("SCREEN_PACKED"));
    EXPECT_TRUE(IsFolder("SCREEN_PACKED/MENU"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "SCREEN_PACKED/MENU/BG.JPG"));
}

TEST_F(MakeFileFoldersTest, SlashesExistingFoldersAndNoFolder)
{
    Glim::MakeFileFolders(m_folder.String() + "/A/B/C/file.txt");
    EXPECT_TRUE(IsFolder("A/B/C"));
    // Existing folders and doubled separators are harmless.
    Glim::MakeFileFolders(m_folder.String() + "/A\\\\B/D/file.txt");
    EXPECT_TRUE(IsFolder("A/B/D"));
    // A folder path ending in a separator creates its last folder too.
    Glim::MakeFileFolders(m_folder.ProgramPath() + "E\\F\\");
    EXPECT_TRUE(IsFolder("E/F"));
    // A file under an existing file: the failure is ignored.
    m_folder.Write("plain", "x");
    Glim::MakeFileFolders(m_folder.String() + "/plain/G/file.txt");
    EXPECT_FALSE(IsFolder("plain/G"));
}

} // namespace
