/*
 * Runs small documents through the pull parser and compares the result with expected streams
 * written as strings. Parse opens a buffer in a fresh parser, ParseAll pulls elements until
 * NextElement returns false, and Describe flattens each one, so a whole document compares as a
 * list of strings plus an error text. Tests that look at parser state between calls hold an
 * XmlParser themselves. The file tests also need GroupFileStore, which their fixture starts on a
 * temporary folder before each test and shuts down afterwards.
 */
#include "storage/XmlParser.h"

#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace XmlParserCases {

using Glim::XmlElement;
using Glim::XmlParser;

// One element in a compact form: kind, value, attributes in their order,
// instruction, and the section after '@'. "S:a[x=1,y=2]@" is a start tag a at
// the top level.
std::string Describe(const XmlElement& element)
{
    static const char* const kKinds[] = {"?", "S", "E", "T", "I", "C"};
    // The type is used directly as an index, so this table must keep the numeric order of the
    // element types; a new type needs an entry here too.
    std::string text = kKinds[element.m_iType];
    text += ':' + element.m_sValue;
    if (!element.m_AttributeOrder.empty()) {
        text += '[';
        for (size_t i = 0; i < element.m_AttributeOrder.size(); ++i) {
            if (i > 0)
                text += ',';
            // Entries refer to the stored name and value, so a name listed twice shows its final
            // value both times: x="1" x="2" gives [x=2,x=2].
            text += element.m_AttributeOrder[i]->first + '=' + element.m_AttributeOrder[i]->second;
        }
        text += ']';
    }
    if (!element.m_sInstruction.empty())
        text += '{' + element.m_sInstruction + '}';
    return text + '@' + element.m_sSection;
}

struct ParseResult {
    std::vector<std::string> elements;
    std::string error;   // empty at a clean end
};

// Reads up to the first false result.
ParseResult ParseAll(XmlParser& parser)
{
    ParseResult result;
    XmlElement element;
    // The same element object is refilled on each call. Attributes or an instruction left over
    // from the previous element would show up in the next string, so the expected "E:a@a" after
    // "S:a[x=1]@" also checks that they are cleared.
    while (parser.NextElement(element))
        result.elements.push_back(Describe(element));
    // NextElement returns false both at a clean end and on an error; only HasFailed tells them
    // apart.
    if (parser.HasFailed())
        result.error = parser.GetErrorText();
    return result;
}

ParseResult Parse(std::string_view document, bool allowComments = false)
{
    XmlParser parser;
    parser.AllowComments(allowComments);
    parser.OpenBuffer(document);
    return ParseAll(parser);
}

// The document is a std::string, not a char pointer, because the UTF-16 cases contain zero bytes
// and need their explicit length.
struct StreamCase {
    const char* name;
    std::string document;
    std::vector<std::string> elements;
    std::string error;
};

TEST(XmlParserTest, ElementStreams)
{
    // In the error cases the list holds what was delivered before the failure; text cut short by
    // the error is not delivered, so "<a>b>c</a>" yields only the start tag. In the entity case
    // &nbsp; becomes a blank, &cr; a line feed, and the unknown &foo; a single '&'.
    const StreamCase cases[] = {
        {"quoted and unquoted attributes, slash before '>'",
         R"(<a x="1" y=2/>)", {"S:a[x=1,y=2]@", "E:a@a"}, ""},
        {"blank before />", R"(<a x="1" />)", {"S:a[x=1]@", "E:a@a"}, ""},
        {"empty tag", "<a/>", {"S:a@", "E:a@a"}, ""},
        {"sections: parent path on start, own path on end",
         "<a><b>t</b></a>", {"S:a@", "S:b@a", "T:t@a/b", "E:b@a/b", "E:a@a"}, ""},
        {"blank runs in text", "<t>   two     words   </t>", {"S:t@", "T:two words@t", "E:t@t"}, ""},
        {"line breaks are blanks", "<t>\n\tone\r\n two\n</t>", {"S:t@", "T:one two@t", "E:t@t"}, ""},
        {"attribute given twice keeps the second value, listed twice",
         R"(<a x="1" x="2"></a>)", {"S:a[x=2,x=2]@", "E:a@a"}, ""},
        {"blanks around '=' and an empty quoted value",
         R"(<a x = "1" e="" y= 2></a>)", {"S:a[x=1,e=,y=2]@", "E:a@a"}, ""},
        {"attribute without a value", "<a flag></a>", {"S:a[flag=]@", "E:a@a"}, ""},
        {"entities in attributes and text",
         R"(<a t="&lt;&amp;&gt;">&quot;x&quot; &apos;&nbsp;&cr;&foo;</a>)",
         {"S:a[t=<&>]@", "T:\"x\" ' \n&@a", "E:a@a"}, ""},
        {"quotes in text are kept and protect '<'", R"(<a>"<b>  c"</a>)", {"S:a@", "T:\"<b>  c\"@a", "E:a@a"}, ""},
        {"instruction: target, then the rest with its blank",
         R"(<?xml version="1.0"?><r/>)", {"I:xml{ version=\"1.0\"}@", "S:r@", "E:r@r"}, ""},
        {"comments are skipped by default", "<!-- note --><r/>", {"S:r@", "E:r@r"}, ""},
        {"'<!--' without a blank is a start tag", "<!--x-->", {"S:!--x--@"}, ""},
        {"blanks outside elements are not text", "  \n <r>\n</r>\n  ", {"S:r@", "E:r@r"}, ""},
        {"mismatched end names both tags", "<a><b></a>", {"S:a@", "S:b@a"}, "End 'a' Doesn't Match Start 'b'"},
        {"end without a start", "</a>", {}, "Unexpected End"},
        {"'<' inside a tag", "<a<b>", {}, "Unexpected '<'"},
        {"'>' in text", "<a>b>c</a>", {"S:a@"}, "Unexpected '>'"},
        {"control character in a tag", "<a\x01>", {}, "Illegal Character"},
        {"document ends inside a tag", "<a x=\"1", {}, "Unexpected End of File"},
        {"document ends inside text", "<a/>tail", {"S:a@", "E:a@a"}, "Unexpected End of File"},
        {"document ends inside a comment", "<!-- open", {}, "Unexpected End of File"},
    };
    for (const StreamCase& c : cases) {
        // Names the case in a failure message; the EXPECT checks let the remaining cases run.
        SCOPED_TRACE(c.name);
        ParseResult result = Parse(c.document);
        EXPECT_EQ(result.elements, c.elements);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(XmlParserTest, CommentsWhenAllowed)
{
    // The inner "--" does not close the comment, only "-->" does. The value is "!--" and the body
    // lands in the instruction, without its leading blank but with its trailing one.
    ParseResult result = Parse("<!-- a -- b --><r/>", true);
    EXPECT_EQ(result.elements, (std::vector<std::string>{"C:!--{a -- b }@", "S:r@", "E:r@r"}));
    EXPECT_EQ(result.error, "");
}

TEST(XmlParserTest, EncodingsOfTheSource)
{
    // Without a mark, bytes pass through unchanged, so \xE9 stays one byte. In the malformed case
    // '(' cannot follow \xC3, and \xE2\x82 lacks its third byte. The bytes \x3A\x04 form the
    // little-endian unit 0x043A, which is above 0xFF and is refused.
    const StreamCase cases[] = {
        {"code-page bytes are kept", "<a>caf\xE9</a>", {"S:a@", "T:caf\xE9@a", "E:a@a"}, ""},
        {"UTF-8 after its mark stays UTF-8", "\xEF\xBB\xBF<a>caf\xC3\xA9</a>",
         {"S:a@", "T:caf\xC3\xA9@a", "E:a@a"}, ""},
        {"malformed UTF-8", "\xEF\xBB\xBF<a>\xC3(</a>", {"S:a@"}, "Illegal Character"},
        {"UTF-8 cut off at the end", "\xEF\xBB\xBF<a>\xE2\x82", {"S:a@"}, "Illegal Character"},
        {"UTF-16 little-endian", std::string("\xFF\xFE<\0a\0/\0>\0", 10), {"S:a@", "E:a@a"}, ""},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0<\0a\0/\0>", 10), {"S:a@", "E:a@a"}, ""},
        {"UTF-16 beyond one byte", std::string("\xFF\xFE<\0a\0>\0\x3A\x04", 10), {"S:a@"}, "Illegal Character"},
        {"UTF-16 odd length", std::string("\xFF\xFE<\0a", 5), {}, "Unexpected End of File"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParseResult result = Parse(c.document);
        EXPECT_EQ(result.elements, c.elements);
        EXPECT_EQ(result.error, c.error);
    }
}

// An error does not reset the parser: the next call reads on behind it.
TEST(XmlParserTest, ReadsOnAfterAnError)
{
    XmlParser parser;
    parser.OpenBuffer("<a>\n\n</b><c/>");
    XmlElement element;
    ASSERT_TRUE(parser.NextElement(element));
    EXPECT_FALSE(parser.NextElement(element));
    EXPECT_EQ(parser.GetErrorText(), "End 'b' Doesn't Match Start 'a'");
    EXPECT_EQ(parser.GetCurrentLineNum(), 3);
    // The mismatched end tag does not close a, so c below is still read as its child.
    EXPECT_EQ(parser.GetSection(), "a");

    ParseResult rest = ParseAll(parser);
    EXPECT_EQ(rest.elements, (std::vector<std::string>{"S:c@a", "E:c@a/c"}));
    EXPECT_EQ(parser.GetSection(), "a");
}

// An illegal character at a point where an element had begun also ends the
// document there, and the end-of-file text is what the caller sees.
TEST(XmlParserTest, IllegalSourceCharacterInsideAnElement)
{
    // Here no element has begun when decoding fails. In the next line the tag is already open,
    // unlike "<a\x01>" above, where the byte decodes and is reported as an illegal character.
    EXPECT_EQ(Parse("\xEF\xBB\xBF\xFF<a/>").error, "Illegal Character");
    EXPECT_EQ(Parse("\xEF\xBB\xBF<a\xFF/>").error, "Unexpected End of File");
}

TEST(XmlParserTest, CopiedElementOwnsItsAttributeOrder)
{
    // The order list holds iterators into the element's own attribute map. A plain member-wise
    // copy would leave them pointing into the original's map, which is gone after the inner block,
    // so assignment has to rebuild them.
    XmlElement copy;
    {
        XmlElement original;
        original.AddAttribute("b", "2");
        original.AddAttribute("a", "1");
        // False means the name was already there, yet the value is replaced and the name is listed
        // again: the order becomes b, a, b.
        EXPECT_FALSE(original.AddAttribute("b", "3"));
        EXPECT_TRUE(original.AddAttribute("/", "x"));
        copy = original;
    }
    ASSERT_EQ(copy.m_AttributeOrder.size(), 3u);
    EXPECT_EQ(copy.m_AttributeOrder[0]->first, "b");
    EXPECT_EQ(copy.m_AttributeOrder[0]->second, "3");
    EXPECT_EQ(copy.m_AttributeOrder[1]->first, "a");
    // Checks that the entry leads into the copy's own map, not merely to equal text.
    EXPECT_EQ(copy.m_AttributeOrder[0], copy.m_Attributes.find("b"));
    EXPECT_EQ(copy.m_Attributes.size(), 3u);   // "/" is stored but never listed
}

// The folder must be filled before the store starts on it. As a member it outlives TearDown, so
// the store is shut down while the folder object still exists.
class XmlParserFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.Write("data/Res.xml", "<res>\n  <image id=\"logo\"/>\n</res>\n");
        Glim::GroupFileStore::Init(m_folder.String());
    }
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    TestSupport::TempFolder m_folder;
};

TEST_F(XmlParserFileTest, ReadsThroughTheStore)
{
    // Both names differ in case from the written data/Res.xml. The first is relative with a
    // backslash, the second a full path; ProgramPath has to end in a separator because the rest is
    // appended directly.
    for (const std::string& name : {std::string("DATA\\res.XML"), m_folder.ProgramPath() + "data\\res.xml"}) {
        SCOPED_TRACE(name);
        XmlParser parser;
        ASSERT_TRUE(parser.OpenFile(name));
        EXPECT_EQ(parser.GetFileName(), name);
        ParseResult result = ParseAll(parser);
        EXPECT_EQ(result.elements,
                  (std::vector<std::string>{"S:res@", "S:image[id=logo]@res", "E:image@res/image", "E:res@res"}));
        EXPECT_EQ(result.error, "");
        // Counting starts at 1 and the file has three line breaks, the last one after the closing
        // tag, so reading to the end gives 4.
        EXPECT_EQ(parser.GetCurrentLineNum(), 4);
    }
}

// A failed open also ends the document read before: its pending end tag and
// open elements are gone.
TEST_F(XmlParserFileTest, MissingFileOpensNothing)
{
    XmlParser parser;
    parser.OpenBuffer("<a><b/>");
    XmlElement element;
    ASSERT_TRUE(parser.NextElement(element));
    ASSERT_TRUE(parser.NextElement(element));   // <b>, its end tag still pending

    EXPECT_FALSE(parser.OpenFile("data\\absent.xml"));
    // The name is recorded even though the open failed.
    EXPECT_EQ(parser.GetFileName(), "data\\absent.xml");
    EXPECT_EQ(parser.GetSection(), "");
    EXPECT_FALSE(parser.NextElement(element));
    // After a failed open the parser behaves like one at the end of an empty document, so a caller
    // learns of the missing file only from OpenFile's result.
    EXPECT_FALSE(parser.HasFailed());
}

} // namespace
