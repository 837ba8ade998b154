/*
 * Checks how XML documents are read, printed and saved with TinyXML on top of the group file
 * store. The fixture gives a test its own base folder; loose files or a pack are put there first,
 * then InitStore or InitWithPack starts the store, and loads find their files through it by
 * relative or full name. Printing is measured against TinyXML's own saver. The UTF-8 tests run a
 * circle: read or build, print, let a strict reader judge, read again and expect the same bytes.
 * The depth tests compare the nesting scan with the tree TinyXML really builds.
 */
#include "storage/XmlDocument.h"

#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"
#include "support/TempFolder.h"
#include "storage/TextConversion.h"
#include "storage/XmlCharacters.h"
#include "support/StrictXml.h"
#include "support/XmlCharacterCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Glim;

namespace {

constexpr const char* kMenuLayout =
    "<?xml version=\"1.0\" ?>\n<layout name=\"menu\">\n    <widget id=\"start\" />\n</layout>\n";

class XmlDocumentTest : public ::testing::Test {
protected:
    // The store is one for the whole process, so it has to stop before the next test starts it on
    // another folder. TearDown runs before the fixture's members are destroyed, so m_base still
    // exists at that point.
    void TearDown() override { GroupFileStore::Shutdown(); }

    // Writes a group pack into the base folder holding `files` (name, text)
    // stamped `timeStamp`, then starts the store on the folder.
    void InitWithPack(const std::vector<std::pair<std::string, std::string>>& files, uint32_t timeStamp = 1)
    {
        std::vector<GroupFileStore::PackInput> inputs;
        for (const auto& [name, text] : files)
            inputs.push_back({ name, timeStamp, std::vector<uint8_t>(text.begin(), text.end()) });
        // A fatal failure here leaves only this helper, not the calling test: the store then stays
        // unstarted and the test itself goes on.
        ASSERT_TRUE(GroupFileStore::WriteGroupPack((m_base.Path() / "data.grp").string(), inputs).Ok());
        InitStore();
    }
    void InitStore() { GroupFileStore::Init(m_base.ProgramPath()); }

    static std::string RootName(const TiXmlDocument& document)
    {
        // An empty name for a document without a root lets a failed load show as a mismatch
        // instead of a crash.
        const TiXmlElement* root = document.RootElement();
        return root ? root->ValueStr() : std::string();
    }

    // The temporary files a failed or finished save might leave.
    static std::vector<std::string> LeftoverTemporaries(const std::filesystem::path& folder)
    {
        std::vector<std::string> found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
            if (item.path().filename().string().find(".tmp") != std::string::npos)
                found.push_back(item.path().string());
        }
        return found;
    }

    TestSupport::TempFolder m_base;
};

TEST_F(XmlDocumentTest, PackedLayoutLoadsByRelativeAndFullName)
{
    InitWithPack({ { "layouts\\menu.xml", kMenuLayout } });
    // No loose copy may exist, otherwise the loads below could succeed without ever touching the
    // pack.
    ASSERT_FALSE(std::filesystem::exists(m_base.Path() / "layouts"));

    const std::string names[] = {
        "layouts\\menu.xml",
        "LAYOUTS\\Menu.XML",
        m_base.ProgramPath() + "layouts\\menu.xml",
        m_base.String() + "/layouts\\menu.xml",
    };
    for (const std::string& name : names) {
        TiXmlDocument document;
        EXPECT_TRUE(LoadXmlDocument(document, name)) << name << ": " << document.ErrorDesc();
        EXPECT_EQ(RootName(document), "layout") << name;
        // The document is named as the caller wrote it, not as the store spells the entry.
        EXPECT_EQ(document.ValueStr(), name);
    }
}

TEST_F(XmlDocumentTest, SaveWritesTheFormattedPrintWithCrLfLineEnds)
{
    m_base.Write("in.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<layout name='a \"b\"'>\n<!-- note -->\r"
        "<label>Fish &amp; chips</label><empty/>\ntext<![CDATA[raw <x>]]></layout>");
    InitStore();

    TiXmlDocument document;
    ASSERT_TRUE(LoadXmlDocument(document, "in.xml")) << document.ErrorDesc();
    ASSERT_TRUE(SaveXmlDocument(document, "out.xml"));
    // The print lays the document out anew. A value holding a double quote goes into single
    // quotes, with the quote still written as &quot;. Text follows the tag before it on the same
    // line, hence "<empty />text". A CDATA section starts on a line of its own and ends with a
    // line end; the closing tag of layout adds a second, which gives the blank line.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<layout name='a &quot;b&quot;'>\r\n"
        "    <!-- note -->\r\n"
        "    <label>Fish &amp; chips</label>\r\n"
        "    <empty />text\r\n"
        "    <![CDATA[raw <x>]]>\r\n"
        "\r\n"
        "</layout>\r\n";
    EXPECT_EQ(m_base.Read("out.xml"), expected);

    // Saving what was loaded from a save gives the same bytes again.
    TiXmlDocument reloaded;
    ASSERT_TRUE(LoadXmlDocument(reloaded, "out.xml"));
    ASSERT_TRUE(SaveXmlDocument(reloaded, "again.xml"));
    EXPECT_EQ(m_base.Read("again.xml"), expected);
    EXPECT_TRUE(LeftoverTemporaries(m_base.Path()).empty());
}

// The bytes TinyXML's own saver writes to a C file, with LF made CR LF.
std::string LibrarySaverBytes(const TiXmlDocument& document)
{
    std::FILE* file = std::tmpfile();
    // This text equals no print, so the caller's comparison fails if the file cannot be made.
    if (!file)
        return "tmpfile failed";
    document.SaveFile(file);
    std::string bytes;
    // C requires a repositioning between writing and reading one stream. tmpfile opens in binary
    // mode, so the line feeds come back as written.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n')
            bytes += '\r';
        bytes += static_cast<char>(c);
    }
    std::fclose(file);
    return bytes;
}

TEST(XmlPrint, MatchesTheLibrarySaver)
{
    const char* sources[] = {
        "<a/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a x=\"1\">\xC3\xA9</a>",
        ("<?xml version=\"1.0\"?><!DOCTYPE layout><!-- top --><root><b c='it&apos;s' d=\"&lt;&gt;\"/>"
         "<c>one</c>mixed<d><e>deep<f/></e></d><![CDATA[x\ny]]><!--inner--></root><after/>"),
        "<r>\n  <w name=\"tab\tand&#x0A;line\"/>\n  <t>a &amp; b &#x2a; &#x0D;</t>\n</r>",
        "<r><![CDATA[only]]></r>",
        "<r>  spaced   text  </r>",
        "<r plain=\"v\" both='a\"b' apos=\"it's\" amp=\"&#x41;&amp;\" hi=\"\xC3\xA9\"/>",
    };
    // A document's bytes are what the library writes, and each top node's
    // measured size is its share of them.
    const auto expectLibraryBytes = [](const TiXmlDocument& document, const std::string& what) {
        const std::string printed = PrintXmlDocument(document);
        EXPECT_EQ(printed, LibrarySaverBytes(document)) << what;
        // The mark belongs to no node, so its 3 bytes are counted ahead. Each top node adds its
        // own bytes and 2 for the CR LF behind it: "<a />" measures 5, and the print "<a />\r\n"
        // is 7 bytes long.
        size_t measured = printed.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling())
            measured += PrintedXmlBytes(*node, 0) + 2;
        EXPECT_EQ(measured, printed.size()) << what;
    };
    for (const char* source : sources) {
        TiXmlDocument document;
        document.Parse(source);
        ASSERT_FALSE(document.Error()) << source << ": " << document.ErrorDesc();
        expectLibraryBytes(document, source);
    }

    // Values the program sets, which no parse gives: raw line feeds in
    // values.
    TiXmlDocument built;
    // LinkEndChild hands the element over to the document, which deletes it; the raw pointers here
    // must not be deleted.
    TiXmlElement* root = new TiXmlElement("r");
    root->SetAttribute("lines", "a\r\n\tb");
    built.LinkEndChild(root);
    TiXmlElement* other = new TiXmlElement("s");
    other->LinkEndChild(new TiXmlText("A\nB;"));
    built.LinkEndChild(other);
    expectLibraryBytes(built, "built");

    // Bytes XML forbids in them: what the library writes of the document
    // without them (names lose every control byte).
    TiXmlDocument forbidden;
    TiXmlDocument without;
    const auto add = [](TiXmlDocument& document, const std::string& name, const std::string& attribute,
                         const std::string& value, const std::string& text) {
        TiXmlElement* element = new TiXmlElement(name);
        element->SetAttribute(attribute, value);
        element->LinkEndChild(new TiXmlText(text));
        document.LinkEndChild(element);
    };
    // The explicit lengths carry the NUL bytes. The value 'a', NUL, 'b', 0x1F, tab loses two bytes
    // and becomes "ab\t", since a value may hold a tab. The attribute name ends in a tab too, but
    // loses it: "nm".
    add(forbidden, std::string("r\nna\0me", 7), std::string("n\0m\t", 4), std::string("a\0b\x1F\t", 5),
        std::string("t\0u\x0B\n", 5));
    add(without, "rname", "nm", "ab\t", "tu\n");
    forbidden.LinkEndChild(new TiXmlComment("c\x01\td"));
    without.LinkEndChild(new TiXmlComment("c\td"));
    EXPECT_EQ(PrintXmlDocument(forbidden), LibrarySaverBytes(without));
    size_t measured = 0;
    for (const TiXmlNode* node = forbidden.FirstChild(); node; node = node->NextSibling())
        measured += PrintedXmlBytes(*node, 0) + 2;
    // The measured size has to leave out the dropped bytes as well, or it would exceed the print.
    EXPECT_EQ(measured, PrintXmlDocument(forbidden).size());
}

// Names, values, texts and the raw pieces of a document holding every
// control byte: the written file holds no character XML forbids, and reads
// back with tab, line feed and carriage return kept in values and texts.
TEST_F(XmlDocumentTest, WhatIsWrittenHoldsNoCharacterXmlForbids)
{
    InitStore();
    std::string every;
    // Bytes 0x00 to 0x1F, of which XML 1.0 allows only tab, line feed and carriage return.
    for (int c = 0; c < 0x20; ++c)
        every += static_cast<char>(c);
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", every, ""));
    TiXmlElement* root = new TiXmlElement("r" + every + "s");
    root->SetAttribute("n" + every + "m", "v" + every + "w");
    document.LinkEndChild(root);
    TiXmlElement* text = new TiXmlElement("t");
    text->LinkEndChild(new TiXmlText("x" + every + "y"));
    root->LinkEndChild(text);
    TiXmlText* cdata = new TiXmlText("c" + every + "d");
    cdata->SetCDATA(true);
    TiXmlElement* section = new TiXmlElement("u");
    section->LinkEndChild(cdata);
    root->LinkEndChild(section);
    TiXmlComment* comment = new TiXmlComment();
    // SetValue with a std::string takes the whole length; the constructor from a C string would
    // end at the first control byte, the NUL.
    comment->SetValue(" k" + every + "l ");
    root->LinkEndChild(comment);

    ASSERT_TRUE(SaveXmlDocument(document, "every.xml"));
    const std::string written = m_base.Read("every.xml");
    EXPECT_EQ(TestSupport::XmlCharacterFault(written), "") << written;

    TiXmlDocument loaded;
    ASSERT_TRUE(LoadXmlDocument(loaded, "every.xml")) << loaded.ErrorDesc();
    const TiXmlElement* read = loaded.RootElement();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ValueStr(), "rs");
    const std::string* value = read->Attribute(std::string("nm"));
    ASSERT_NE(value, nullptr);
    // The three bytes left come in the order of their codes: 9, 10, 13. The carriage return
    // survives only because it is written as a reference; raw, it would be read as a line end.
    EXPECT_EQ(*value, "v\t\n\rw");
    ASSERT_NE(read->FirstChildElement("t"), nullptr);
    EXPECT_EQ(std::string(read->FirstChildElement("t")->GetText()), "x\t\n\ry");
}

// A document read again is written with the mark of the text it read last,
// whichever mode read the text with the mark.
TEST(XmlPrint, TheByteOrderMarkIsTheLastTextRead)
{
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_LEGACY}) {
        SCOPED_TRACE(encoding);
        TiXmlDocument document;
        // One document serves both reads, so a mark remembered from the first would show as three
        // extra bytes in the second print.
        ASSERT_TRUE(ParseXmlDocument(document, "\xEF\xBB\xBF<a/>", encoding));
        EXPECT_EQ(PrintXmlDocument(document), "\xEF\xBB\xBF<a />\r\n");
        ASSERT_TRUE(ParseXmlDocument(document, "<b/>", encoding));
        EXPECT_EQ(PrintXmlDocument(document), "<b />\r\n");
    }
}

TEST_F(XmlDocumentTest, SaveBelowBaseFolderIsSeenByLaterLoads)
{
    InitWithPack({ { "saves\\slot.xml", "<old/>" } });
    TiXmlDocument document;
    document.Parse("<new/>");
    // The folder has to exist: a save does not create it, as the missing\a.xml case of the failed
    // saves shows. The save then finds it although the name says SAVES.
    std::filesystem::create_directories(m_base.Path() / "saves");

    ASSERT_TRUE(SaveXmlDocument(document, m_base.ProgramPath() + "SAVES\\slot.xml"));
    const GroupFileStore::Entry* entry = GroupFileStore::GetEntry(GroupFileStore::FindEntry("saves\\slot.xml"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->packNumber, 0);   // the loose copy now serves

    TiXmlDocument loaded;
    ASSERT_TRUE(LoadXmlDocument(loaded, "saves\\slot.xml"));
    EXPECT_EQ(RootName(loaded), "new");
}

TEST_F(XmlDocumentTest, SaveOutsideBaseFolderStaysOutOfTheStore)
{
    InitStore();
    TestSupport::TempFolder saveFolder;
    const int entriesBefore = GroupFileStore::GetEntryCount();
    const std::string path = saveFolder.ProgramPath() + "profile.xml";

    // Constructing a document with a name does not load it, and the name given to SaveXmlDocument
    // wins over its own.
    TiXmlDocument document("ignored.xml");
    document.Parse("<profile name=\"ann\"/>");
    ASSERT_TRUE(SaveXmlDocument(document, path));
    EXPECT_EQ(GroupFileStore::GetEntryCount(), entriesBefore);
    EXPECT_EQ(GroupFileStore::OpenPreloaded(path), nullptr);

    TiXmlDocument loaded(path);
    ASSERT_TRUE(LoadXmlDocument(loaded));   // under its own name, from disk
    EXPECT_EQ(loaded.RootElement()->Attribute("name"), std::string("ann"));
}

TEST_F(XmlDocumentTest, FailedSaveIsReportedAndLeavesTheTarget)
{
    m_base.Write("busy.xml/keep.txt", "kept");   // the target is a folder: the rename fails
    InitStore();
    TiXmlDocument document;
    document.Parse("<a/>");

    // Three ways to fail: the target is a folder, the target's folder is missing, and the name
    // climbs out of the base folder. A new capture per name keeps the message of one failure from
    // passing for that of the next.
    for (const char* name : { "busy.xml", "missing\\a.xml", "..\\escape.xml" }) {
        Platform::ScopedTraceCapture trace;
        EXPECT_FALSE(SaveXmlDocument(document, name)) << name;
        EXPECT_NE(trace.Text().find("can not be saved"), std::string::npos) << name;
    }
    EXPECT_EQ(m_base.Read("busy.xml/keep.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(m_base.Path() / "missing"));
    // In the first case the temporary was already written when the rename failed, so the save has
    // to remove it.
    EXPECT_TRUE(LeftoverTemporaries(m_base.Path()).empty());
}

TEST_F(XmlDocumentTest, LoadErrorsAreTheLibraryErrors)
{
    m_base.Write("empty.xml", "");
    m_base.Write("zero.xml", std::string("\0<a/>", 5));
    m_base.Write("broken.xml", "<a><b></a>");
    InitStore();

    struct Case {
        const char* name;
        int error;
    };
    // One document throughout, so an earlier error must not mask a later one.
    const Case cases[] = {
        { "broken.xml", TiXmlBase::TIXML_ERROR_READING_END_TAG },
        { "missing.xml", TiXmlBase::TIXML_ERROR_OPENING_FILE },
        { "empty.xml", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY },
        { "zero.xml", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY },
        { "/nonexistent/folder/a.xml", TiXmlBase::TIXML_ERROR_OPENING_FILE },
    };
    // The first case leaves a parse error behind that the later ones must replace. A file that
    // starts with NUL counts as empty, since the text ends at the NUL, although zero.xml is 5
    // bytes long.
    TiXmlDocument document;
    for (const Case& c : cases) {
        EXPECT_FALSE(LoadXmlDocument(document, c.name)) << c.name;
        EXPECT_EQ(document.ErrorId(), c.error) << c.name << ": " << document.ErrorDesc();
    }
    // A null handle is reported like a file that cannot be opened.
    EXPECT_FALSE(LoadXmlFromStore(document, nullptr));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
}

TEST_F(XmlDocumentTest, LineEndsAllParseToTheSameDocument)
{
    // The comment and the CDATA section keep their line breaks verbatim.
    const std::string lines[] = { "<a>", "<b x=\"1\"/>", "<!--c", "d-->", "<![CDATA[e", "f]]>", "</a>" };
    for (const char* end : { "\n", "\r\n", "\r" }) {
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        // For the one-character line ends end[1] is the terminator, so the three names come out as
        // doclf.xml, doccrlf.xml and doccr.xml.
        m_base.Write(std::string("doc") + (end[1] ? "crlf" : end[0] == '\r' ? "cr" : "lf") + ".xml", text);
    }
    InitWithPack({ { "packed\\crlf.xml", "<a>\r\n<b x=\"1\"/>\r\n<!--c\r\nd-->\r\n<![CDATA[e\r\nf]]>\r\n</a>\r\n" } });

    std::string first;
    for (const char* name : { "doclf.xml", "doccrlf.xml", "doccr.xml", "packed\\crlf.xml" }) {
        TiXmlDocument document;
        ASSERT_TRUE(LoadXmlDocument(document, name)) << name << ": " << document.ErrorDesc();
        std::string printed = PrintXmlDocument(document);
        // The comment's break is printed as CR LF whatever the source used, so the four prints can
        // be compared byte by byte with the first.
        EXPECT_NE(printed.find("<!--c\r\nd-->"), std::string::npos) << name;
        if (first.empty())
            first = printed;
        EXPECT_EQ(printed, first) << name;
    }
}

namespace {

// The interface language for one test.
class ScopedLanguage {
public:
    explicit ScopedLanguage(int language) : m_previous(hxGetLanguage()) { hxSetLanguage(static_cast<uint8_t>(language)); }
    ~ScopedLanguage() { hxSetLanguage(m_previous); }
    // A copy would restore the language a second time when it is destroyed, so copying is ruled
    // out.
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    uint8_t m_previous;
};

std::string Times(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

// A file read as UTF-8, as the program reads what it wrote, whatever its
// texts hold: the document holds the characters it meant, in UTF-8, and
// only those XML carries; printed, a strict reader takes it, and read and
// printed again it gives the same bytes.
TEST(XmlUtf8Reading, AValueHoldsWhatTheFileMeantInCharactersXmlCarries)
{
    struct Case {
        const char* what;
        int language;
        std::string file;   // the attribute's value in the file
        std::string held;
    };
    // Well-formed UTF-8 stays; other bytes are read in the language's code page. A surrogate in
    // UTF-8 form is not well-formed, so its bytes 0xED, 0xA0, 0x80 become three characters:
    // U+00ED, U+00A0 and the euro sign. U+FFFE and U+FFFF turn into U+FFFD, but a forbidden
    // control byte vanishes, raw or as a reference, which leaves "abcd". Under language 5 there is
    // no code page, and a stray byte gives U+FFFD.
    const Case cases[] = {
        {"code-page bytes", 0, "Caf\xE9 \x80\x93", "Caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C"},
        {"the Cyrillic code page's bytes", 1, "\xCC\xE8\xF0", "\xD0\x9C\xD0\xB8\xD1\x80"},
        {"code-page bytes where texts are UTF-8", 5, "Caf\xE9!", "Caf\xEF\xBF\xBD!"},
        {"U+FFFE and U+FFFF", 0, "A\xEF\xBF\xBE\xEF\xBF\xBFZ", "A\xEF\xBF\xBD\xEF\xBF\xBDZ"},
        {"U+FFFE and U+FFFF as references", 0, "A&#xFFFE;&#65535;Z", "A\xEF\xBF\xBD\xEF\xBF\xBDZ"},
        {"a surrogate in UTF-8 form", 0, "A\xED\xA0\x80Z", "A\xC3\xAD\xC2\xA0\xE2\x82\xACZ"},
        {"overlong forms", 0, "\xC0\xAF\xE0\x80\xAF", "\xC3\x80\xC2\xAF\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
        {"references to a surrogate and past U+10FFFF", 0, "A&#xD800;&#x110000;Z", "A\xEF\xBF\xBD\xEF\xBF\xBDZ"},
        {"text that looks like references", 0, "&amp;#xFFFE;&amp;#x", "&#xFFFE;&#x"},
        {"control bytes, raw and as references", 0, "a\x01" "b&#x1F;c&#0;d", "abcd"},
        {"references to the zero character alone", 0, "a&#0;b&#x0;c", "abc"},
        {"tab and line ends as references", 0, "a&#x9;b&#xA;c&#xD;d", "a\tb\nc\rd"},
        {"U+FEFF", 0, "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"markup characters", 0, "&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"10,000 code-page characters", 0, std::string(10000, '\xE9'), Times("\xC3\xA9", 10000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedLanguage language(c.language);
        TiXmlDocument document;
        ASSERT_TRUE(ParseXmlDocument(document, "<r v=\"" + c.file + "\" />", TIXML_ENCODING_UTF8))
            << document.ErrorDesc();
        ASSERT_NE(document.RootElement(), nullptr);
        EXPECT_EQ(*document.RootElement()->Attribute(std::string("v")), c.held);
        const std::string printed = PrintXmlDocument(document);
        EXPECT_EQ(TestSupport::StrictXmlFault(printed), "") << printed.substr(0, 200);
        TiXmlDocument again;
        // The second read is where careless escaping shows: a held "&#xFFFE;" printed with a raw
        // ampersand would now be read as a reference and become U+FFFD.
        ASSERT_TRUE(ParseXmlDocument(again, printed, TIXML_ENCODING_UTF8)) << again.ErrorDesc();
        EXPECT_EQ(*again.RootElement()->Attribute(std::string("v")), c.held);
        EXPECT_EQ(PrintXmlDocument(again), printed);
    }
}

// Names of a file read as UTF-8: a character a name cannot hold, at its
// start or anywhere, is U+FFFD; of two attributes written alike, the first
// stays. A strict reader takes the print, which is its own fixed point.
TEST(XmlUtf8Reading, ANameHoldsOnlyWhatANameMay)
{
    struct Case {
        const char* what;
        std::string file;
        std::string printed;
    };
    // 0xD7 is the multiplication sign in the code page and no name character, so it becomes
    // U+FFFD, while 0xE9 is a letter and stays. 0xCC 0x80 is U+0300, a combining mark that may
    // stand in a name but not begin one. In the last case U+FFFE and U+FFFF both become U+FFFD,
    // which makes the two names equal: the value "1" stays and "2" goes.
    const Case cases[] = {
        {"U+FFFE in an element's name", "<ElX\xEF\xBF\xBEY a=\"1\"/>", "<ElX\xEF\xBF\xBDY a=\"1\" />"},
        {"U+FFFF in an attribute's name", "<a AtX\xEF\xBF\xBFYr=\"2\"/>", "<a AtX\xEF\xBF\xBDYr=\"2\" />"},
        {"code-page bytes, one a name cannot hold", "<a X\xD7Y=\"1\" Z\xE9=\"2\"/>",
         "<a X\xEF\xBF\xBDY=\"1\" Z\xC3\xA9=\"2\" />"},
        {"a character a name holds only after its first", "<a \xCC\x80x=\"1\"/>", "<a \xEF\xBF\xBDx=\"1\" />"},
        {"a surrogate in UTF-8 form", "<a X\xED\xA0\x80=\"1\"/>", "<a X\xC3\xAD\xEF\xBF\xBD\xE2\x82\xAC=\"1\" />"},
        {"two names written alike", "<a X\xEF\xBF\xBE=\"1\" X\xEF\xBF\xBF=\"2\" Y=\"3\"/>",
         "<a X\xEF\xBF\xBD=\"1\" Y=\"3\" />"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument document;
        ASSERT_TRUE(ParseXmlDocument(document, c.file, TIXML_ENCODING_UTF8)) << document.ErrorDesc();
        const std::string printed = PrintXmlDocument(document);
        EXPECT_EQ(printed, c.printed + "\r\n");
        EXPECT_EQ(TestSupport::StrictXmlFault(printed), "");
        TiXmlDocument again;
        ASSERT_TRUE(ParseXmlDocument(again, printed, TIXML_ENCODING_UTF8)) << again.ErrorDesc();
        EXPECT_EQ(PrintXmlDocument(again), printed);
    }
}

// What the program puts into a document, in the interface language's code
// page or as any bytes, is written as UTF-8 a strict reader takes, under any
// declaration the document was read with: names, values, texts, comments
// and CDATA sections. Read back as UTF-8 it holds what was written, and
// saved again it gives the same bytes.
TEST_F(XmlDocumentTest, WhatIsWrittenIsUtf8OfTheCharactersXmlCarries)
{
    InitStore();
    // No declaration, one without an encoding, one naming another encoding, and UTF-8 behind a
    // byte-order mark: the texts have to come out alike under each.
    const std::string declarations[] = {
        "",
        "<?xml version=\"1.0\" ?>",
        "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>",
    };
    struct Case {
        const char* what;
        int language;
        std::string held;      // in the document
        std::string written;   // in the file and read back
    };
    const Case cases[] = {
        {"code-page text", 0, "Zo\xE9 \x80", "Zo\xC3\xA9 \xE2\x82\xAC"},
        {"a lone lead byte", 0, "\xC3", "\xC3\x83"},
        {"Cyrillic code-page text", 1, "\xCC\xE8\xF0", "\xD0\x9C\xD0\xB8\xD1\x80"},
        {"code-page bytes where texts are UTF-8", 6, "x\xE9y", "x\xEF\xBF\xBDy"},
        {"well-formed UTF-8", 0, "Zo\xC3\xA9", "Zo\xC3\xA9"},
        {"U+FFFE, U+FFFF and a surrogate", 0, "\xEF\xBF\xBE\xEF\xBF\xBF\xED\xA0\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"text that looks like a reference", 0, "&#xFFFE;&#x1;&#x", "&#xFFFE;&#x1;&#x"},
    };
    for (const std::string& declaration : declarations) {
        for (const Case& c : cases) {
            SCOPED_TRACE(declaration + " / " + c.what);
            const ScopedLanguage language(c.language);
            TiXmlDocument document;
            ASSERT_TRUE(ParseXmlDocument(document, declaration + "<GameApp />")) << document.ErrorDesc();
            TiXmlElement* root = document.RootElement();
            root->SetAttribute("m_sName", c.held);
            root->SetAttribute("n" + c.held, "1");
            // note lives on the stack because InsertEndChild stores a copy of it. LinkEndChild
            // instead takes the pointer itself and its ownership, so what goes there has to come
            // from new.
            TiXmlElement note("Note" + c.held);
            note.LinkEndChild(new TiXmlText(c.held));
            root->InsertEndChild(note);
            root->LinkEndChild(new TiXmlComment((" " + c.held + " ").c_str()));
            TiXmlText* section = new TiXmlText(c.held);
            section->SetCDATA(true);
            TiXmlElement raw("Raw");
            raw.LinkEndChild(section);
            root->InsertEndChild(raw);
            ASSERT_TRUE(SaveXmlDocument(document, "save.xml"));
            const std::string saved = m_base.Read("save.xml");
            EXPECT_EQ(TestSupport::StrictXmlFault(saved), "") << saved;
            // The bytes are UTF-8 now, so the old encoding name must not stay in the declaration;
            // a reader would decode them wrongly by it.
            EXPECT_EQ(saved.find("encoding=\"windows-1252\""), std::string::npos);

            TiXmlDocument loaded;
            ASSERT_TRUE(LoadXmlDocument(loaded, "save.xml", TIXML_ENCODING_UTF8)) << loaded.ErrorDesc();
            ASSERT_NE(loaded.RootElement(), nullptr);
            EXPECT_EQ(*loaded.RootElement()->Attribute(std::string("m_sName")), c.written);
            const TiXmlElement* child = loaded.RootElement()->FirstChildElement();
            ASSERT_NE(child, nullptr);
            // The element's name is compared only if the held bytes may stand in a name. "Zo\xE9
            // \x80" has a blank and "&#xFFFE;" an ampersand, which a name cannot hold, so those
            // names are changed in the file.
            if (IsXmlName("Note" + c.held)) {
                EXPECT_EQ(child->ValueStr(), "Note" + c.written);
            }
            EXPECT_EQ(child->GetText(), c.written);
            ASSERT_TRUE(SaveXmlDocument(loaded, "again.xml"));
            EXPECT_EQ(m_base.Read("again.xml"), saved);
        }
    }
}

TEST_F(XmlDocumentTest, OpenPreloadedNeedsAStoreName)
{
    m_base.Write("a.xml", "<a/>");
    InitStore();
    // A full path below the base folder finds the entry, even with the letters in another case;
    // the 4 bytes are the whole "<a/>". An absent file and a path outside the base folder have no
    // entry and give null.
    GroupFileStore::HandlePtr handle = GroupFileStore::OpenPreloaded(m_base.ProgramPath() + "A.XML");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GroupFileStore::Size(handle.get()), 4u);
    EXPECT_EQ(GroupFileStore::OpenPreloaded("b.xml"), nullptr);
    EXPECT_EQ(GroupFileStore::OpenPreloaded("/elsewhere/a.xml"), nullptr);
}

} // namespace

namespace {

// Deepest element of a parsed document (the root counts 1).
int TreeDepth(const TiXmlNode& node)
{
    // An element without element children gives 0, and each level adds 1 on the way back: for
    // "<a><b/></a>" b gives 0, a gives 1 and the document 2. Texts and comments do not count. The
    // recursion goes as deep as the tree.
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (child->ToElement())
            deepest = std::max(deepest, 1 + TreeDepth(*child));
    }
    return deepest;
}

std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

// The scan must see at least the depth TinyXML builds, whatever the markup
// hides '>' and "</" in; for plain markup it sees exactly that depth.
TEST(XmlDepth, NeverBelowTheLibraryDepth)
{
    // exact demands that the scan give TinyXML's depth itself and not just a bound from above, and
    // that the text parse without error.
    struct Case {
        const char* what;
        std::string text;
        bool exact;
    };
    const int n = 40;
    // A scan fooled by hidden markup counts too little: it would take the quoted "</a>" of an
    // attribute for an end tag and never get past depth 1 instead of 40. The cases with 0xE1 can
    // differ in depth between modes. Read as UTF-8 it announces three bytes, so in "\xE1><!--" the
    // '>' and '<' are skipped with it, no comment begins and the 40 elements count; read byte by
    // byte, the comment hides them.
    const Case cases[] = {
        { "plain nesting", Repeat("<a>", n) + Repeat("</a>", n), true },
        { "siblings stay shallow", "<r>" + Repeat("<a/><b x='1' /><c></c>", 200) + "</r>", true },
        { "quoted '>' and end tags in attributes", Repeat("<a b=\"></a>\" c='/'>", n) + Repeat("</a>", n), true },
        { "end tags in comments", Repeat("<a><!-- </a> -->", n) + Repeat("</a>", n), true },
        { "end tags in CDATA", Repeat("<a><![CDATA[</a>]]>", n) + Repeat("</a>", n), true },
        { "declarations with quoted end tags", Repeat("<a><?xml version=\"></a>\" ?>", n) + Repeat("</a>", n), true },
        { "doctype and instructions", "<!DOCTYPE x><?pi x?>" + Repeat("<a><!x></a>", 3) + Repeat("<b>", n) + Repeat("</b>", n),
          true },
        { "unknown top-level end tag hides a comment start", "</ <!-- >" + Repeat("<a>", n) + "-->" + Repeat("</a>", n),
          true },
        { "unquoted values end at '/'", Repeat("<a b=c/>", 3) + Repeat("<a b=c>", n) + Repeat("</a>", n), true },
        { "byte-order marks around a declaration's '='",
          Repeat("<a><?xml version=\xEF\xBB\xBF\"></a>\"?>", n) + Repeat("</a>", n), false },
        { "an empty element one level further down", Repeat("<a>", n) + "<b/>" + Repeat("</a>", n), true },
        { "a lead byte hides '<' when reading UTF-8",
          "<r>\xE1><!--" + Repeat("<a>", n) + "-->" + Repeat("</a>", n) + "</r>", false },
        { "a lead byte hides a closing quote when reading UTF-8",
          "\xEF\xBB\xBF" + Repeat("<a b=\"x\xE1\"></a>\">", n) + Repeat("</a>", n), false },
        { "the same declared Latin-1 is read byte by byte",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Repeat("<a b=\"x\xE1\"></a>\">", n), false },
        { "the same declared UTF-8",
          "<?xml version=\"1.0\"?>" + Repeat("<a b=\"x\xE1\"></a>\">", n) + Repeat("</a>", n), false },
        { "an encoding hidden behind an entity",
          "<?xml version=\"1.0\" encoding=\"UTF&#x2D;8\"?>" + Repeat("<a b=\"x\xE1\"></a>\">", n), false },
        { "UTF-8 text kept whole", "<?xml version=\"1.0\"?>" + Repeat("<a t=\"\xC3\xA9\xE2\x80\xA6\">\xF0\x9F\x98\x80", n) +
          Repeat("</a>", n), true },
        { "names of high bytes", Repeat("<\xC3\xA9>", n) + Repeat("</\xC3\xA9>", n), true },
        { "broken at the end", Repeat("<a>", n) + "</b>", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (TiXmlEncoding encoding : { TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY }) {
            // Zeros behind the end, as the loader leaves them.
            const std::string padded = c.text + std::string(4, '\0');
            TiXmlDocument document;
            // TinyXML's own Parse is called, with no step of the loader in between, so the depth
            // is what the library itself builds.
            document.Parse(padded.c_str(), nullptr, encoding);
            const int depth = TreeDepth(document);
            if (depth == 0)
                continue;   // a byte-order mark TinyXML reads as text
            // Deeper than depth - 1 means at least depth: for 40 nested elements the answer has to
            // be true for 39 and, where exact, false for 40. The lower bound is checked in all
            // three modes, the exact one only where the mode is left to TinyXML.
            EXPECT_TRUE(XmlNestsDeeperThan(c.text, depth - 1, encoding)) << "encoding " << encoding << ", depth " << depth;
            if (c.exact && encoding == TIXML_ENCODING_UNKNOWN) {
                EXPECT_FALSE(document.Error()) << document.ErrorDesc();
                EXPECT_FALSE(XmlNestsDeeperThan(c.text, depth, encoding));
            }
        }
    }
}

TEST_F(XmlDocumentTest, TooDeepDocumentsAreRefusedBeforeParsing)
{
    // Far deeper than the limit: TinyXML itself would recurse this deep.
    const int absurd = 200000;
    m_base.Write("deep.xml", Repeat("<a>", absurd) + Repeat("</a>", absurd));
    m_base.Write("limit.xml", Repeat("<a>", kMaxXmlDepth) + Repeat("</a>", kMaxXmlDepth));
    m_base.Write("over.xml", Repeat("<a>", kMaxXmlDepth + 1) + Repeat("</a>", kMaxXmlDepth + 1));

    // An empty element is a level too. With the limit at 256, 255 open elements and one "<b/>"
    // reach it exactly, while 256 and one "<b/>" make 257 and are refused.
    m_base.Write("empty_at_limit.xml", Repeat("<a>", kMaxXmlDepth - 1) + "<b/>" + Repeat("</a>", kMaxXmlDepth - 1));
    m_base.Write("empty_over.xml", Repeat("<a>", kMaxXmlDepth) + "<b/>" + Repeat("</a>", kMaxXmlDepth));
    InitStore();

    TiXmlDocument document;
    for (const char* name : { "limit.xml", "empty_at_limit.xml" }) {
        EXPECT_TRUE(LoadXmlDocument(document, name)) << name << ": " << document.ErrorDesc();
        EXPECT_EQ(TreeDepth(document), kMaxXmlDepth) << name;
    }
    for (const char* name : { "over.xml", "deep.xml", "empty_over.xml" }) {
        Platform::ScopedTraceCapture capture;
        EXPECT_FALSE(LoadXmlDocument(document, name)) << name;
        EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT) << name;
        // The document still held the 256 levels of the last good load; a refused load has to
        // empty it rather than leave the old tree.
        EXPECT_EQ(document.FirstChild(), nullptr) << name;
        EXPECT_NE(capture.Text().find("nests elements deeper than 256 levels"), std::string::npos) << capture.Text();
    }
    // Loading from an open handle is a way in of its own and has to make the same check.
    GroupFileStore::HandlePtr handle = GroupFileStore::Open("deep.xml");
    EXPECT_FALSE(LoadXmlFromStore(document, handle.get()));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
}

// Element texts keep their blanks only when asked; the next parse condenses
// again. Blanks between elements and in attributes are the same either way.
TEST_F(XmlDocumentTest, WhiteSpaceOfTextsIsKeptOnlyWhenAsked)
{
    const std::string bytes = "<row note=\"  a  b \">\n  <cell>  Punkte:  3 </cell>\n  <cell> </cell>\n</row>";
    m_base.Write("cells.xml", bytes);
    InitStore();
    // Gathers the note attribute first, then the text of each cell in order; "(none)" marks a cell
    // for which GetText gives null.
    auto texts = [](const TiXmlDocument& document) {
        std::vector<std::string> found;
        const TiXmlElement* row = document.RootElement();
        if (row == nullptr)
            return found;
        found.push_back(row->Attribute("note"));
        for (const TiXmlElement* cell = row->FirstChildElement(); cell != nullptr; cell = cell->NextSiblingElement())
            found.push_back(cell->GetText() != nullptr ? cell->GetText() : "(none)");
        return found;
    };
    // Condensing trims the text and makes each inner run one blank: "  Punkte:  3 " becomes
    // "Punkte: 3". A cell of blanks alone has no text in either mode, hence "(none)" in both
    // lists.
    const std::vector<std::string> kept = {"  a  b ", "  Punkte:  3 ", "(none)"};
    const std::vector<std::string> condensed = {"  a  b ", "Punkte: 3", "(none)"};
    TiXmlDocument document;
    // TinyXML's switch for condensing is static, shared by all documents, so kept and condensed
    // reads alternate on one document to show that the setting does not outlast its read.
    ASSERT_TRUE(ParseXmlDocument(document, bytes, TIXML_DEFAULT_ENCODING, XmlWhiteSpace::Kept));
    EXPECT_EQ(texts(document), kept);
    ASSERT_TRUE(ParseXmlDocument(document, bytes));
    EXPECT_EQ(texts(document), condensed);
    ASSERT_TRUE(LoadXmlDocument(document, "cells.xml", TIXML_DEFAULT_ENCODING, XmlWhiteSpace::Kept));
    EXPECT_EQ(texts(document), kept);
    ASSERT_TRUE(LoadXmlDocument(document, "cells.xml"));
    EXPECT_EQ(texts(document), condensed);
}

// TinyXML steps over a UTF-8 sequence as long as its lead byte says, even at
// the end of the text; what lies behind the end must never be parsed.
TEST_F(XmlDocumentTest, NothingPastTheEndIsParsed)
{
    using namespace std::string_literals;
    // 0xF0 announces four bytes: itself, the NUL, x and y. Stepping over all four lands on
    // "<zzz/>", behind the NUL that ends the text, and that element must not turn up. The read
    // fails because nothing closes a before the NUL.
    const std::string afterZero = "<?xml version=\"1.0\"?><a>\xF0"s + '\0' + "xy<zzz/></a>"s;
    // Joining each CR LF to one line feed shortens this text by three bytes, so in a buffer edited
    // in place three old bytes are left behind the new end.
    const std::string joinedLines = "<?xml version=\"1.0\"?>\r\n\r\n\r\n<a>\xF0<b/>"s;
    TiXmlDocument document;
    EXPECT_FALSE(ParseXmlDocument(document, afterZero));
    const TiXmlElement* root = document.RootElement();
    // A failed read may leave a partial tree or none, so both are accepted as long as zzz is not
    // in it.
    EXPECT_TRUE(root == nullptr || root->FirstChildElement("zzz") == nullptr);

    m_base.Write("after_zero.xml", afterZero);
    InitStore();
    EXPECT_FALSE(LoadXmlDocument(document, "after_zero.xml"));
    root = document.RootElement();
    EXPECT_TRUE(root == nullptr || root->FirstChildElement("zzz") == nullptr);

    // Not UTF-8, so read byte by byte, or its lead byte read in the code
    // page: <b/> is an element of the document, and nothing of the stale
    // bytes behind the joined line ends follows it.
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8}) {
        EXPECT_FALSE(ParseXmlDocument(document, joinedLines, encoding));
        root = document.RootElement();
        const TiXmlElement* child = root != nullptr ? root->FirstChildElement() : nullptr;
        EXPECT_TRUE(child == nullptr || (std::string(child->Value()) == "b" && child->NextSiblingElement() == nullptr));
    }

    EXPECT_TRUE(ParseXmlDocument(document, "<a>\r\n<b x='1'/></a>"));
    EXPECT_EQ(PrintXmlDocument(document), "<a>\r\n    <b x=\"1\" />\r\n</a>\r\n");
    // An empty text is an error even right after a good read on the same document.
    EXPECT_FALSE(ParseXmlDocument(document, ""));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
}
