/*
 * Checks the conversions between the code page of the interface language, UTF-16 and UTF-8. Some
 * functions take the language as an argument, others read the one hxSetLanguage left, so tests of
 * the latter hold a LanguageGuard. Language 1 selects Cyrillic; under 5 and 6 the Ansi functions
 * take narrow text for UTF-8 already. Round trips over whole ranges stand beside tables for broken
 * or unmappable input.
 */
#include "storage/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TextConversionCases {

// Sets the interface language for one test and restores it afterwards.
class LanguageGuard {
public:
    // m_previous is read in the initializer list, hence before the body sets the new language; the
    // other order would restore the test's own language.
    explicit LanguageGuard(uint8_t language) : m_previous(hxGetLanguage()) { hxSetLanguage(language); }
    ~LanguageGuard() { hxSetLanguage(m_previous); }

private:
    uint8_t m_previous;
};

// Takes ints because a value such as 0xE9 in a braced list of chars is a narrowing error where
// char is signed.
std::string Bytes(std::initializer_list<int> values)
{
    std::string text;
    for (const int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

// Every byte but NUL, which ends a narrow input.
std::string AllNonNulBytes()
{
    std::string text;
    for (int b = 1; b < 256; ++b)
        text.push_back(static_cast<char>(b));
    return text;
}

TEST(TextCodePage, EveryByteSurvivesTheTripThroughUtf16)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const std::string bytes = AllNonNulBytes();
        const std::u16string wide = hxCodePageToWide(bytes, language);
        ASSERT_EQ(wide.size(), bytes.size());
        // A bijection: no two bytes share a character, none is lost to the
        // default character on the way back.
        EXPECT_EQ(std::u16string(wide).find(u'\xFFFD'), std::u16string::npos);
        // One flag for every value a char16_t can take, so a unit indexes it without a range
        // check.
        std::vector<bool> seen(0x10000, false);
        for (const char16_t unit : wide) {
            EXPECT_FALSE(seen[unit]) << std::hex << int(unit);
            seen[unit] = true;
        }
        EXPECT_EQ(hxWideToCodePage(wide, language), bytes);
    }
}

TEST(TextCodePage, LanguageOneReadsCyrillicEveryOtherLanguageWestern)
{
    struct Case {
        int language;
        uint8_t byte;
        char16_t expected;
    };
    // Cyrillic letters run in order from 0xC0 to 0xFF: 0xFF lies 0x3F further on, and U+0410 +
    // 0x3F is U+044F. Language 5 reads 0xC0 as Western here, although the Ansi functions leave
    // narrow text alone under it.
    const Case cases[] = {
        {1, 0xC0, u'\u0410'}, {0, 0xC0, u'\u00C0'}, {3, 0xC0, u'\u00C0'}, {5, 0xC0, u'\u00C0'},
        {1, 0xFF, u'\u044F'}, {1, 0xA8, u'\u0401'}, {1, 0xB8, u'\u0451'}, {1, 0xB9, u'\u2116'},
        {1, 0x80, u'\u0402'}, {1, 0x88, u'\u20AC'}, {0, 0x80, u'\u20AC'}, {0, 0x9F, u'\u0178'},
        {0, 0x8A, u'\u0160'}, {0, 0x41, u'A'},
        // Bytes the code page leaves undefined keep their value.
        {0, 0x81, u'\u0081'}, {0, 0x8D, u'\u008D'}, {0, 0x8F, u'\u008F'}, {0, 0x90, u'\u0090'},
        {0, 0x9D, u'\u009D'}, {1, 0x98, u'\u0098'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " byte " << std::hex << int(c.byte));
        EXPECT_EQ(hxCodePageToWide(std::string(1, static_cast<char>(c.byte)), c.language),
                  std::u16string(1, c.expected));
    }
}

TEST(TextCodePage, CharactersOutsideTheCodePageBecomeTheDefaultCharacter)
{
    struct Case {
        int language;
        std::u16string wide;
        std::string expected;
    };
    // The same two characters fail at opposite places: U+0410 has no byte in language 0, U+00E9
    // none in language 1.
    const Case cases[] = {
        {0, u"A\u4E2DB", "A?B"},
        {0, u"\u0410\u00E9", Bytes({'?', 0xE9})},
        {1, u"\u0410\u00E9", Bytes({0xC0, '?'})},
        {1, u"\u20AC", Bytes({0x88})},
        // One byte per code unit: a surrogate pair gives two.
        {0, u"x\U0001F600y", "x??y"},
        // C1 controls other than the undefined bytes are not in 1252.
        {0, u"\u0080", "?"},
        {1, u"\u0081", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(hxWideToCodePage(c.wide, c.language), c.expected);
    }
}

TEST(TextCodePage, LanguageFunctionsFollowTheInterfaceLanguage)
{
    const std::u16string cyrillic = u"\u0414\u0430";
    {
        LanguageGuard language(1);
        EXPECT_EQ(hxWideToLanguageCodePage(cyrillic), Bytes({0xC4, 0xE0}));
        EXPECT_EQ(hxAnsiToWide(Bytes({0xC4, 0xE0})), cyrillic);
        EXPECT_EQ(hxAnsiToUtf8(Bytes({0xC4})), Bytes({0xD0, 0x94}));
        EXPECT_EQ(hxUtf8ToAnsi(Bytes({0xD0, 0x94})), Bytes({0xC4}));
    }
    {
        LanguageGuard language(0);
        EXPECT_EQ(hxWideToLanguageCodePage(cyrillic), "??");
        EXPECT_EQ(hxAnsiToUtf8(Bytes({'c', 0xE9})), Bytes({'c', 0xC3, 0xA9}));
        EXPECT_EQ(hxUtf8ToAnsi(Bytes({'c', 0xC3, 0xA9})), Bytes({'c', 0xE9}));
    }
    for (const uint8_t wideLanguage : {5, 6}) {
        LanguageGuard language(wideLanguage);
        // Already UTF-8: unchanged, even when it is not valid UTF-8.
        const std::string text = Bytes({0xE9, 0x80, 0xC3, 0xA9});
        EXPECT_EQ(hxAnsiToUtf8(text), text);
        EXPECT_EQ(hxUtf8ToAnsi(text), text);
    }
}

TEST(TextNul, NarrowInputEndsAtNulWideInputDoesNot)
{
    // The length argument carries the NUL into the string; built from the plain literal it would
    // end at "ab" and the test would show nothing.
    const std::string narrow("ab\0cd", 5);
    EXPECT_EQ(hxUtf8ToWide(narrow), u"ab");
    EXPECT_EQ(hxCodePageToWide(narrow, 1), u"ab");
    EXPECT_EQ(hxAnsiToWide(narrow), u"ab");

    const std::u16string wide(u"ab\0cd", 5);
    EXPECT_EQ(hxWideToCodePage(wide, 0), std::string("ab\0cd", 5));
    EXPECT_EQ(hxWideToUtf8(wide), std::string("ab\0cd", 5));

    EXPECT_EQ(hxUtf8ToWide(""), u"");
    EXPECT_EQ(hxCodePageToWide("", 1), u"");
    EXPECT_EQ(hxWideToCodePage(u"", 1), "");
    EXPECT_EQ(hxWideToUtf8(u""), "");
    EXPECT_EQ(hxAnsiToUtf8(""), "");
    EXPECT_EQ(hxUtf8ToAnsi(""), "");
}

TEST(TextUtf8, EveryCodePointSurvivesBothDirections)
{
    // All scalar values in one text: checks every length boundary of the
    // encoder and the decoder, and the surrogate-pair arithmetic.
    std::u16string wide;
    size_t expectedBytes = 0;
    // Starts at 1 because NUL ends a narrow input and would cut the text on the way back.
    for (uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp < 0x10000) {
            wide.push_back(static_cast<char16_t>(cp));
        } else {
            // For U+1F600 the offset is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its
            // lower ten, 0x200, give 0xDE00.
            wide.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        expectedBytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    const std::string utf8 = hxWideToUtf8(wide);
    // An encoder and a decoder that err alike would survive the round trip; the byte count exposes
    // them when longer forms than needed are written.
    EXPECT_EQ(utf8.size(), expectedBytes);
    // Compared inside EXPECT_TRUE so that a failure does not print a text of over two million
    // units.
    EXPECT_TRUE(hxUtf8ToWide(utf8) == wide);
}

TEST(TextUtf8, KnownEncodings)
{
    struct Case {
        std::u16string wide;
        std::string utf8;
    };
    // The first six cases sit on either side of each length boundary. U+65E5 splits into 6, 0x17
    // and 0x25, which become 0xE6, 0x97 and 0xA5.
    const Case cases[] = {
        {u"\u007F", Bytes({0x7F})},
        {u"\u0080", Bytes({0xC2, 0x80})},
        {u"\u07FF", Bytes({0xDF, 0xBF})},
        {u"\u0800", Bytes({0xE0, 0xA0, 0x80})},
        {u"\uFFFF", Bytes({0xEF, 0xBF, 0xBF})},
        {u"\U00010000", Bytes({0xF0, 0x90, 0x80, 0x80})},
        {u"\U0010FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {u"\u65E5\u672C", Bytes({0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hxWideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(hxUtf8ToWide(c.utf8), c.wide);
    }
}

TEST(TextUtf8, InvalidInputIsReplacedPerMaximalSubpart)
{
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string expected;
    };
    // One U+FFFD stands for the longest beginning of a sequence that could still have become
    // valid: 0xE2 0x82 before 'A' is one such beginning and gives one. After 0xE0 a byte 0x80 is
    // not allowed, so nothing joins and 0xE0 0x80 0xAF gives three. The byte that breaks a
    // sequence is read again on its own.
    const Case cases[] = {
        {"stray continuation", Bytes({'a', 0x80, 'b'}), u"a\uFFFDb"},
        {"lead at the end", Bytes({'a', 0xC3}), u"a\uFFFD"},
        {"lead before ASCII", Bytes({0xC3, '('}), u"\uFFFD("},
        {"overlong two bytes", Bytes({0xC0, 0xAF}), u"\uFFFD\uFFFD"},
        {"overlong three bytes", Bytes({0xE0, 0x80, 0xAF}), u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four bytes", Bytes({0xF0, 0x8F, 0xBF, 0xBF}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 lead", Bytes({0xF5, 0x80}), u"\uFFFD\uFFFD"},
        {"FF byte", Bytes({0xFF, 'z'}), u"\uFFFDz"},
        {"truncated three bytes", Bytes({0xE2, 0x82, 'A'}), u"\uFFFDA"},
        {"truncated four bytes at the end", Bytes({0xF0, 0x9F, 0x98}), u"\uFFFD"},
        {"truncated then valid", Bytes({0xE2, 0xE2, 0x82, 0xAC}), u"\uFFFD\u20AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(hxUtf8ToWide(c.utf8) == c.expected);
    }
}

TEST(TextUtf8, LoneSurrogatesBecomeTheReplacementCharacter)
{
    const std::string replacement = Bytes({0xEF, 0xBF, 0xBD});
    struct Case {
        std::u16string wide;
        std::string utf8;
    };
    // In the last case the first 0xD83D is followed by another high surrogate and stands alone,
    // while the second pairs with 0xDE00 to U+1F600. The split literal keeps the 'a' from being
    // read as a further digit of the hex escape.
    const Case cases[] = {
        {u"\xD800", replacement},
        {u"\xDC00" u"a", replacement + "a"},
        {u"a\xD83D", "a" + replacement},
        {u"\xDE00\xD83D", replacement + replacement},   // pair in the wrong order
        {u"\xD83D\xD83D\xDE00", replacement + Bytes({0xF0, 0x9F, 0x98, 0x80})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxWideToUtf8(c.wide), c.utf8);
}

// Trace lines join file names (UTF-8) with messages in the code page; what
// reaches the terminal is UTF-8 either way.
TEST(TextMixed, CodePageBytesBecomeUtf8AndUtf8Stays)
{
    struct Case {
        const char* what;
        uint8_t language;
        std::string text;
        std::string utf8;
    };
    const std::string replacement = Bytes({0xEF, 0xBF, 0xBD});
    // Well-formed UTF-8 sequences are copied; other bytes are read in the code page. So 0xE2 0x80,
    // cut short, becomes U+00E2 and the euro sign, five bytes in all. Language 5 has no code page
    // to fall back on and gives U+FFFD for the stray 0x92. Unlike in hxUtf8ToWide, a NUL does not
    // end the text.
    const Case cases[] = {
        {"ASCII and NUL", 0, std::string("a\0b", 3), std::string("a\0b", 3)},
        {"typographic apostrophe", 0, Bytes({'r', 0x92, 's'}), Bytes({'r', 0xE2, 0x80, 0x99, 's'})},
        {"quotes and dashes", 0, Bytes({0x93, 0x96, 0x97, 0x94}),
         Bytes({0xE2, 0x80, 0x9C, 0xE2, 0x80, 0x93, 0xE2, 0x80, 0x94, 0xE2, 0x80, 0x9D})},
        {"UTF-8 file name beside a code page message", 0, Bytes({0xC3, 0xA9, ' ', 0xE9}),
         Bytes({0xC3, 0xA9, ' ', 0xC3, 0xA9})},
        {"cut UTF-8 sequence at the end", 0, Bytes({'a', 0xE2, 0x80}), Bytes({'a', 0xC3, 0xA2, 0xE2, 0x82, 0xAC})},
        {"Cyrillic code page", 1, Bytes({0xC4, 0xE0}), Bytes({0xD0, 0x94, 0xD0, 0xB0})},
        {"UTF-8 language", 5, Bytes({0xED, 0x95, 0x9C, 0x92}), Bytes({0xED, 0x95, 0x9C}) + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageGuard language(c.language);
        EXPECT_EQ(hxMixedTextToUtf8(c.text), c.utf8);
    }
}

} // namespace
