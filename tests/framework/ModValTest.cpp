// Run-time modifiable values: the value grammars, the marker scan and
// Reparse over real source files in a temporary folder.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "framework/ModVal.h"
#include "platform/files/FileSystem.h"
#include "platform/window/MessageBox.h"
#include "support/TempFolder.h"

namespace ModValCases {

using Glim::ModVal::ValueRecord;

struct Box {
    std::string caption;
    std::string text;
    unsigned flags = 0;
};

// Takes the place of the message box for its lifetime, so no dialog waits for an answer and a test
// can read what would have been shown. The handler holds a pointer to this object, so the object
// has to stay where it is until its destructor puts the previous handler back.
class BoxCapture {
public:
    BoxCapture()
    {
        m_previous = Platform::SetMessageBoxHandler(
            [this](void*, std::string_view text, std::string_view caption, unsigned flags) {
                // Text and caption are copied, as the views are only good for as long as the
                // caller's strings are.
                m_boxes.push_back({std::string(caption), std::string(text), flags});
                return Platform::IDOK;
            });
    }
    ~BoxCapture() { Platform::SetMessageBoxHandler(m_previous); }

    std::vector<Box> m_boxes;

private:
    Platform::MessageBoxHandler m_previous;
};

struct MarkerSpec {
    std::string path;
    int index;
    int line;
};

// Marker bytes as a program would carry them, some filler around each.
class MarkerBuffer {
public:
    explicit MarkerBuffer(const std::vector<MarkerSpec>& markers)
    {
        for (const MarkerSpec& marker : markers) {
            // Ends in a tag that lacks its last letter, so the scan has to go on after a partial
            // match.
            Append("filler GLIMMODVA ");
            // An offset is kept instead of a pointer, because the vector may move its bytes while
            // it is still growing.
            m_offsets.push_back(m_bytes.size());
            // The head in front of the tag: one byte that starts at 1 and is cleared on
            // registration, then four bytes of room for a pointer.
            m_bytes.insert(m_bytes.end(), {1, 0, 0, 0, 0});
            // Index and line follow the path without a separator, as in "GLIMMODVALsrc/a.cpp0,3",
            // and a zero byte ends the marker.
            Append("GLIMMODVAL" + marker.path + std::to_string(marker.index) + "," + std::to_string(marker.line));
            m_bytes.push_back(0);
        }
        Append("tail");
    }

    // The address of the marker's head, not of its tag. It stays the same because nothing is
    // appended after construction; an unknown k throws.
    uint8_t* Marker(size_t k) { return m_bytes.data() + m_offsets.at(k); }
    uint8_t* End() { return m_bytes.data() + m_bytes.size(); }
    bool Scan() { return Glim::ModVal::ScanRange(m_bytes.data(), m_bytes.size()); }

private:
    void Append(const std::string& text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }

    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_offsets;
};

class ModValTest : public ::testing::Test {
protected:
    // The file map and the records are shared by the whole process, so every test starts by
    // clearing them.
    void SetUp() override { Glim::ModVal::ResetForTests(); }
    // Markers of one test must not outlive its buffers in the file map.
    void TearDown() override { Glim::ModVal::ResetForTests(); }

    BoxCapture m_capture;
};

// ---------------------------------------------------------------------------
// Value grammars

struct ParseCase {
    // The input as it stands right after the opening bracket of a value. An empty optional in the
    // fields below means that this parser has to refuse the text.
    const char* text;
    std::optional<std::string> string;
    std::optional<int> integer;
    std::optional<double> real;
};

TEST_F(ModValTest, ParsersFollowTheirGrammars)
{
    // A number has to be followed directly by the closing bracket, while a string may have spaces
    // before it. Hex belongs to the int parser alone, takes no sign and fills 32 bits, so
    // 0xFFFFFFFF is -1 and one digit more is refused. 2147483648 is too big for an int but still a
    // double, and only a lower-case f may end a real number.
    const ParseCase cases[] = {
        {"42);", std::nullopt, 42, 42.0},
        {"-7)", std::nullopt, -7, -7.0},
        {"0x1F)", std::nullopt, 31, std::nullopt},
        {"0XfF)", std::nullopt, 255, std::nullopt},
        {"-0x1F)", std::nullopt, std::nullopt, std::nullopt},
        {"0xFFFFFFFF)", std::nullopt, -1, std::nullopt},
        {"0x100000000)", std::nullopt, std::nullopt, std::nullopt},
        {"0x)", std::nullopt, std::nullopt, std::nullopt},
        {"2147483647)", std::nullopt, 2147483647, 2147483647.0},
        {"-2147483648)", std::nullopt, -2147483647 - 1, -2147483648.0},
        {"2147483648)", std::nullopt, std::nullopt, 2147483648.0},
        {"2.5f)", std::nullopt, std::nullopt, 2.5},
        {"-2.5)", std::nullopt, std::nullopt, -2.5},
        {"0.3)", std::nullopt, std::nullopt, 0.3},
        {"2.5", std::nullopt, std::nullopt, std::nullopt},
        {"2.5F)", std::nullopt, std::nullopt, std::nullopt},
        {"42 )", std::nullopt, std::nullopt, std::nullopt},
        {" 42)", std::nullopt, std::nullopt, std::nullopt},
        {"-)", std::nullopt, std::nullopt, std::nullopt},
        {".5)", std::nullopt, std::nullopt, std::nullopt},
        {"kSpeed)", std::nullopt, std::nullopt, std::nullopt},
        {R"("a\"b\\c\nd\te"  ) tail)", std::string("a\"b\\c\nd\te"), std::nullopt, std::nullopt},
        {R"("")", std::string(), std::nullopt, std::nullopt},
        {R"("bad \q escape")", std::nullopt, std::nullopt, std::nullopt},
        {R"("no end)", std::nullopt, std::nullopt, std::nullopt},
        {R"("ends in a backslash\)", std::nullopt, std::nullopt, std::nullopt},
        {R"(x"abc")", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The three start values appear in no case, so the checks below also show that a refused
        // text leaves the output as it was.
        std::string text = "untouched";
        int integer = 12345;
        double real = 0.125;
        EXPECT_EQ(Glim::ModVal::ParseString(c.text, text), c.string.has_value());
        EXPECT_EQ(text, c.string.value_or("untouched"));
        EXPECT_EQ(Glim::ModVal::ParseInt(c.text, integer), c.integer.has_value());
        EXPECT_EQ(integer, c.integer.value_or(12345));
        EXPECT_EQ(Glim::ModVal::ParseDouble(c.text, real), c.real.has_value());
        // Compared exactly: 0.3 has to give the same double as the literal in the table.
        EXPECT_EQ(real, c.real.value_or(0.125));
    }
}

TEST_F(ModValTest, TrailingPairNeedsDigitsCommaDigitsThatFitAnInt)
{
    // The digits before the comma are taken as far back as they go, so "12,34" leaves an empty
    // rest. On failure neither the text nor the two numbers may change, even when only the first
    // number is too big for an int.
    struct {
        const char* text;
        bool found;
        const char* rest;
        int first;
        int second;
    } const cases[] = {
        {"src/a.cpp3,17", true, "src/a.cpp", 3, 17},
        {"12,34", true, "", 12, 34},
        {"a.cpp,17", false, "a.cpp,17", -1, -1},
        {"a.cpp3,", false, "a.cpp3,", -1, -1},
        {"a.cpp3;17", false, "a.cpp3;17", -1, -1},
        {"a.cpp99999999999,1", false, "a.cpp99999999999,1", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        int first = -1;
        int second = -1;
        EXPECT_EQ(Glim::ExtractTrailingIntPair(text, first, second), c.found);
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// ---------------------------------------------------------------------------
// Scanning and registering markers

TEST_F(ModValTest, ScanRangeFilesMarkersByPathAndIndex)
{
    // The two markers of a.cpp are stored in the order 1, 0 with another file between them, so the
    // lookup has to go by path and index and not by position in memory.
    MarkerBuffer buffer({{"src/game/a.cpp", 1, 40}, {"src/other.cpp", 0, 7}, {"src/game/a.cpp", 0, 12}});
    EXPECT_TRUE(buffer.Scan());

    const Glim::ModValFileMap& files = Glim::GetModValFileMap();
    ASSERT_EQ(files.size(), 2u);
    const Glim::ModValFile& a = files.at("src/game/a.cpp");
    // Scanning only files a marker; the file counts as used once one of its markers is registered.
    EXPECT_FALSE(a.m_bUsed);
    ASSERT_EQ(a.m_Markers.size(), 2u);
    // Index 0 of a.cpp is the third marker in the buffer.
    EXPECT_EQ(a.m_Markers.at(0).m_pAddress, buffer.Marker(2));
    EXPECT_EQ(a.m_Markers.at(0).m_iLine, 12);
    EXPECT_EQ(a.m_Markers.at(1).m_pAddress, buffer.Marker(0));
    EXPECT_EQ(a.m_Markers.at(1).m_iLine, 40);
    const Glim::ModValFile& other = files.at("src/other.cpp");
    ASSERT_EQ(other.m_Markers.size(), 1u);
    EXPECT_EQ(other.m_Markers.at(0).m_pAddress, buffer.Marker(1));
    EXPECT_EQ(other.m_Markers.at(0).m_iLine, 7);
    // Scanning leaves the heads alone.
    EXPECT_EQ(buffer.Marker(0)[0], 1);
}

TEST_F(ModValTest, ScanRangeSkipsMarkersNotWhollyInsideTheRange)
{
    // Has five bytes of room for a head and a zero at the end, so the absent number pair is the
    // only reason to refuse it.
    std::string tagOnly = "xxxxxGLIMMODVALsrc/a.cpp";  // no pair
    std::vector<uint8_t> noPair(tagOnly.begin(), tagOnly.end());
    noPair.push_back(0);
    EXPECT_FALSE(Glim::ModVal::ScanRange(noPair.data(), noPair.size()));

    // Exactly sized, so reading past the end trips the address checker.
    std::string unterminated = "xxxxxGLIMMODVALsrc/a.cpp0,1";
    // Here the pair is present but the range ends before the closing zero.
    std::vector<uint8_t> noZero(unterminated.begin(), unterminated.end());
    EXPECT_FALSE(Glim::ModVal::ScanRange(noZero.data(), noZero.size()));

    // The head would start before the range.
    MarkerBuffer buffer({{"src/a.cpp", 0, 1}});
    // The tag lies five bytes after the head, so it is still wholly inside this range while the
    // first two bytes of its head are not.
    uint8_t* inside = buffer.Marker(0) + 2;
    EXPECT_FALSE(Glim::ModVal::ScanRange(inside, static_cast<size_t>(buffer.End() - inside)));

    EXPECT_TRUE(Glim::GetModValFileMap().empty());
}

TEST_F(ModValTest, RegisterMarksTheFileUsedAndGivesTheMarkerAFreshRecord)
{
    MarkerBuffer buffer({{"src/a.cpp", 0, 3}, {"src/b.cpp", 0, 5}});
    ASSERT_TRUE(buffer.Scan());
    uint8_t* marker = buffer.Marker(0);
    marker[1] = 0xAB;  // whatever sits in the four pointer bytes stays

    ValueRecord* record = Glim::ModVal::Register(marker);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_iValid, 0);
    EXPECT_TRUE(record->m_sValue.empty());
    // The first byte changes from 1 to 0 on registration, while the byte after it keeps its value.
    EXPECT_EQ(marker[0], 0);
    EXPECT_EQ(marker[1], 0xAB);
    EXPECT_EQ(Glim::ModVal::FindRecord(marker), record);
    // Records are found by the address of the marker, and a marker that was only scanned has none.
    EXPECT_EQ(Glim::ModVal::FindRecord(buffer.Marker(1)), nullptr);
    EXPECT_TRUE(Glim::GetModValFileMap().at("src/a.cpp").m_bUsed);
    EXPECT_FALSE(Glim::GetModValFileMap().at("src/b.cpp").m_bUsed);
}

// ---------------------------------------------------------------------------
// Reparse

const Platform::FileTime kLastParse = Platform::FileTimeFromUnix(1'600'000'000, 0);
// One minute after the last parse, so a file written at this time counts as changed.
const Platform::FileTime kEdited = Platform::FileTimeFromUnix(1'600'000'060, 0);

// Adds real source files to the marker buffers. The usual order is to write a source, place
// markers for its lines, call Reparse, and then read the records or the captured message boxes.
class ModValReparseTest : public ModValTest {
protected:
    void SetUp() override
    {
        // The base class has to go first, as its reset would discard the parse time set next.
        ModValTest::SetUp();
        Glim::ModVal::SetLastParseTimeForTests(kLastParse);
    }

    // A source file last written at `written`; returns its path.
    std::string WriteSource(const std::string& name, const std::string& text, Platform::FileTime written = kEdited)
    {
        std::string path = m_folder.Write(name, text).string();
        // Set after writing, because writing stamps the file with the current time.
        EXPECT_TRUE(Platform::SetLastWriteTime(path, written));
        return path;
    }

    // Scans markers at the given lines (indices 0, 1, ...) of one file and
    // registers the first, as running code would.
    MarkerBuffer& PlaceMarkers(const std::string& path, const std::vector<int>& lines)
    {
        std::vector<MarkerSpec> specs;
        for (size_t i = 0; i < lines.size(); ++i)
            specs.push_back({path, static_cast<int>(i), lines[i]});
        // The file map keeps raw addresses into the buffer, and a deque leaves its elements in
        // place when another is added at the end. A vector could move them.
        MarkerBuffer& buffer = m_buffers.emplace_back(specs);
        EXPECT_TRUE(buffer.Scan());
        // One registered marker is enough to mark the file as used; the remaining ones have no
        // record until Reparse gives them a value.
        Glim::ModVal::Register(buffer.Marker(0));
        return buffer;
    }

    TestSupport::TempFolder m_folder;
    std::deque<MarkerBuffer> m_buffers;
};

TEST_F(ModValReparseTest, WithoutMarkersTheWarningListsNone)
{
    Glim::ModVal::ResetForTests();  // also the first-call path: program time, image scan
    EXPECT_FALSE(Glim::ModVal::Reparse());
    ASSERT_EQ(m_capture.m_boxes.size(), 1u);
    EXPECT_EQ(m_capture.m_boxes[0].caption, "MODVAL WARNING!");
    EXPECT_EQ(m_capture.m_boxes[0].text, "WARNING: No file changes detected.  Files parsed: \r\n  none");
    EXPECT_EQ(m_capture.m_boxes[0].flags, Platform::MB_OK | Platform::MB_ICONWARNING);
}

TEST_F(ModValReparseTest, ValuesLandInTheRecordsOfTheMarkersOnTheirLines)
{
    std::string path = WriteSource("values.cpp",
                                   "int a = M(5);\n"
                                   "double b = M(2.5f); const char* c = M(\"hi \\\"there\\\"\");\r\n"
                                   "int z = M(9);\n"
                                   "int d = M1(0x1F); double e = M(-3);");
    MarkerBuffer& markers = PlaceMarkers(path, {1, 2, 2, 4, 4});

    EXPECT_TRUE(Glim::ModVal::Reparse());
    EXPECT_TRUE(m_capture.m_boxes.empty());

    struct {
        int value;
        double real;
        const char* text;
    } const expected[] = {{5, 5.0, ""}, {0, 2.5, ""}, {0, 0.0, "hi \"there\""}, {31, 31.0, ""}, {-3, -3.0, ""}};
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        // The first byte is cleared for all five markers, though only the first was registered
        // beforehand.
        EXPECT_EQ(markers.Marker(k)[0], 0);
        const ValueRecord* record = Glim::ModVal::FindRecord(markers.Marker(k));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_iValid, 1);
        EXPECT_EQ(record->m_iValue, expected[k].value);
        EXPECT_EQ(record->m_fValue, expected[k].real);
        EXPECT_EQ(record->m_sValue, expected[k].text);
    }
}

TEST_F(ModValReparseTest, QuotesCommentsAndLettersHideValueSites)
{
    // Each value of 100 or more is hidden: in a block comment, in a string with an escaped quote,
    // in a line comment carried on by a backslash, or in a string left open over a line end. AM
    // and M0 do not introduce a value, but _M does.
    std::string path = WriteSource("hidden.cpp",
                                   "a = M(1); /* M(100)\n"
                                   "   M(200) */ b = M(2);\n"
                                   "s = \"x\\\"M(300)\"; c = M(3); // M(400) \\\n"
                                   "   M(500) still the comment\n"
                                   "t = \"open\n"
                                   "M(600)\"; d = AM(700); e = M0(800); f = _M(4);\n");
    MarkerBuffer& markers = PlaceMarkers(path, {1, 2, 3, 4, 6});

    EXPECT_TRUE(Glim::ModVal::Reparse());
    EXPECT_TRUE(m_capture.m_boxes.empty());
    const int expected[] = {1, 2, 3, -1, 4};
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        const ValueRecord* record = Glim::ModVal::FindRecord(markers.Marker(k));
        if (expected[k] < 0) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_iValue, expected[k]);
    }
}

TEST_F(ModValReparseTest, AnUnfinishedQuoteOrCommentAtTheEndIsAnError)
{
    struct {
        const char* source;
        const char* message;
    } const cases[] = {
        {"a = M(1);\nb = \"abc\n", " on line 2: Error parsing quotes"},
        {"a = M(1); /* start\nmore\n\n", " on line 3: Error parsing c comment"},
        {"a = M(1);\n// tail \\\n", " on line 2: Error parsing c++ comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Every case writes the same file name, so the markers and the parse time of the case
        // before have to go first.
        Glim::ModVal::ResetForTests();
        Glim::ModVal::SetLastParseTimeForTests(kLastParse);
        m_capture.m_boxes.clear();
        std::string path = WriteSource("unfinished.cpp", c.source);
        MarkerBuffer& markers = PlaceMarkers(path, {1});

        EXPECT_FALSE(Glim::ModVal::Reparse());
        ASSERT_EQ(m_capture.m_boxes.size(), 1u);
        EXPECT_EQ(m_capture.m_boxes[0].caption, "MODVAL ERROR");
        EXPECT_EQ(m_capture.m_boxes[0].text, "ERROR in " + path + c.message);
        // The value read before the end stays.
        const ValueRecord* record = Glim::ModVal::FindRecord(markers.Marker(0));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_iValue, 1);
    }
}

TEST_F(ModValReparseTest, AValueThatDoesNotParseStopsTheRunKeepingEarlierValues)
{
    std::string path = WriteSource("bad.cpp", "a = M(5);\nb = M(-0x1F);\nc = M(6);\n");
    MarkerBuffer& markers = PlaceMarkers(path, {1, 2, 3});

    EXPECT_FALSE(Glim::ModVal::Reparse());
    ASSERT_EQ(m_capture.m_boxes.size(), 1u);
    EXPECT_EQ(m_capture.m_boxes[0].caption, "MODVAL ERROR");
    EXPECT_EQ(m_capture.m_boxes[0].text, "ERROR in " + path + " on line 2.  Parsing Error.");
    const ValueRecord* first = Glim::ModVal::FindRecord(markers.Marker(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_iValid, 1);
    EXPECT_EQ(first->m_iValue, 5);
    EXPECT_EQ(Glim::ModVal::FindRecord(markers.Marker(2)), nullptr);
}

TEST_F(ModValReparseTest, AFileThatCannotBeOpenedIsAnError)
{
    // The path is given markers but never written, so the run knows of a used file that is not on
    // disk.
    std::string path = (m_folder.Path() / "missing.cpp").string();
    PlaceMarkers(path, {1});

    EXPECT_FALSE(Glim::ModVal::Reparse());
    ASSERT_EQ(m_capture.m_boxes.size(), 1u);
    EXPECT_EQ(m_capture.m_boxes[0].caption, "MODVAL ERROR!");
    EXPECT_EQ(m_capture.m_boxes[0].text, "ERROR: Unable to open " + path + " for reparsing.");
}

TEST_F(ModValReparseTest, OnlyNewerFilesCountAsChangedAndUnchangedRunsListTheUsedFiles)
{
    std::string b = WriteSource("b.cpp", "x = M(1);\n");
    // Written exactly at the last parse time, which does not count as newer.
    std::string a = WriteSource("a.cpp", "y = M(2);\n", kLastParse);
    std::string unused = WriteSource("c.cpp", "z = M(3);\n");
    PlaceMarkers(b, {1});
    PlaceMarkers(a, {1});
    // This file is new enough but only scanned. With no registered marker it is not a used file
    // and is absent from the list below.
    ASSERT_TRUE(m_buffers.emplace_back(std::vector<MarkerSpec> {{unused, 0, 1}}).Scan());

    // One changed file, b.cpp, is enough for success.
    EXPECT_TRUE(Glim::ModVal::Reparse());
    EXPECT_TRUE(m_capture.m_boxes.empty());

    // Nothing has been written since, so the second run only warns. The list is in path order,
    // although b was placed before a.
    EXPECT_FALSE(Glim::ModVal::Reparse());
    ASSERT_EQ(m_capture.m_boxes.size(), 1u);
    EXPECT_EQ(m_capture.m_boxes[0].caption, "MODVAL WARNING!");
    EXPECT_EQ(m_capture.m_boxes[0].text,
              "WARNING: No file changes detected.  Files parsed: \r\n  " + a + "\r\n  " + b);
    EXPECT_EQ(m_capture.m_boxes[0].flags, Platform::MB_OK | Platform::MB_ICONWARNING);

    // One unit past the newest write time already parsed. This has to count as a change, so the
    // time remembered by the first run cannot be the current clock, which is far later than these
    // file times.
    ASSERT_TRUE(Platform::SetLastWriteTime(a, kEdited + 1));
    EXPECT_TRUE(Glim::ModVal::Reparse());
    // Still the one box from the warning; the successful run adds none.
    EXPECT_EQ(m_capture.m_boxes.size(), 1u);
}

TEST_F(ModValReparseTest, AVeryLongLineStillCountsAsOneLine)
{
    std::string path = WriteSource("long.cpp", "int pad = 0;" + std::string(9000, ' ') + "// end\nv = M(7);\n");
    MarkerBuffer& markers = PlaceMarkers(path, {2});

    EXPECT_TRUE(Glim::ModVal::Reparse());
    EXPECT_TRUE(m_capture.m_boxes.empty());
    const ValueRecord* record = Glim::ModVal::FindRecord(markers.Marker(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_iValue, 7);
}

} // namespace
