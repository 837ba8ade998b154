/*
 * Checks how property values travel as text: first the free conversion functions, then the name
 * table, then a whole widget driven through both. The widget tests take a TestWidget from the
 * fixture's Create, write text by name, and look at the resulting member and at the text read
 * back. The last group switches the layout manager to editor mode and installs a callback that
 * copies change messages into a vector. That callback finds the vector through a static pointer,
 * so it must be set before a widget changes and taken away before the fixture goes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EngineTestSupport.h"

namespace PropertyModelCases {

using namespace EngineTest;

struct IntCase {
    const char* text;
    int value;
};

// Out-of-range text clamps to the nearest 32-bit limit and does not wrap, so "0xFFFFFFFF" gives
// 2147483647, not -1. The prefix picks the base: "010" is octal 8, and "08" stops at the 8, which
// is no octal digit, leaving 0.
TEST(PropertyText, IntegersParseAsA32BitStrtol)
{
    const IntCase cases[] = {
        {"0x0A", 10},        {"010", 8},           {"42", 42},          {"-7", -7},
        {"  12abc", 12},     {"abc", 0},           {"", 0},             {"0xFFFFFFFF", 2147483647},
        {"2147483648", 2147483647}, {"-2147483649", -2147483647 - 1},  {"-0x80000000", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},  {"+5", 5},           {"08", 0},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(hxParseInt(c.text), c.value) << c.text;
    // A null text counts as 0, like an empty one.
    EXPECT_EQ(hxParseInt(nullptr), 0);
    // The atoi of GetIntAt is decimal only.
    EXPECT_EQ(hxParseDecimal("0x0A"), 0);
    EXPECT_EQ(hxParseDecimal("010"), 10);
    // The decimal reader clamps too.
    EXPECT_EQ(hxParseDecimal("5000000000"), 2147483647);
}

// Here a minus sign negates modulo 2^32, so "-0x10" becomes 0xFFFFFFF0, while a value above 32
// bits clamps to 0xFFFFFFFF. A sign must stand directly before the digits and only once, so "- 1"
// and "--1" give 0.
TEST(PropertyText, ColoursParseAsA32BitStrtoul)
{
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"0x80FF0000", 0x80FF0000u}, {"0xFFFFFFFF", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu},
        {"-0x10", 0xFFFFFFF0u},      {"0x1FFFFFFFF", 0xFFFFFFFFu}, {"99999999999999999999999", 0xFFFFFFFFu},
        {"255", 255u},               {"010", 8u},                  {"red", 0u},
        {"--1", 0u},                 {"- 1", 0u},                  {" +0x20", 0x20u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hxParseColor(c.text), c.value) << c.text;
    EXPECT_EQ(hxParseColor("-1") >> 24, 255u);
}

// FLT_MAX is about 3.40282347e38 and the rounding limit above it about 3.40282357e38.
// "3.4028235e38" lies below that limit and rounds down to FLT_MAX; "3.40282357e38" lies just past
// it, rounds to infinity and so reads as 0.
TEST(PropertyText, FloatsThatAreNotFiniteFloatsReadAsZero)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"0.5", 0.5f}, {"-12.25", -12.25f}, {"3e2", 300.0f}, {"7px", 7.0f}, {"px", 0.0f},
        {"nan", 0.0f}, {"-nan", 0.0f},      {"inf", 0.0f},   {"-infinity", 0.0f},
        {"1e39", 0.0f}, {"-1e300", 0.0f},   {"3.4e38", 3.4e38f},
        // Rounded before the range test: the largest float to eight digits.
        {"3.4028235e38", FLT_MAX}, {"-3.4028235e38", -FLT_MAX}, {"3.40282357e38", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hxParseFloat(c.text), c.value) << c.text;
    // Conversion to int clamps at both ends, turns NaN into 0 and cuts toward zero, so -2.9 gives
    // -2. A plain cast would be undefined for the first three inputs.
    EXPECT_EQ(hxFloatToInt(3e9f), 2147483647);
    EXPECT_EQ(hxFloatToInt(-3e9f), -2147483647 - 1);
    EXPECT_EQ(hxFloatToInt(NAN), 0);
    EXPECT_EQ(hxFloatToInt(-2.9f), -2);
}

TEST(PropertyText, Formats)
{
    EXPECT_EQ(hxFormatInt(-15), "-15");
    EXPECT_EQ(hxFormatColor(0x80FF0000u), "0x80ff0000");
    EXPECT_EQ(hxFormatColor(0x0Au), "0x0000000a");
    EXPECT_EQ(hxFormatFloat(1.5f), "1.500000");
    EXPECT_EQ(hxFormatFloat5(1.5f), "1.50000");
    // 39 digits before the point, the point itself and six decimals make 46 characters.
    EXPECT_EQ(hxFormatFloat(3.0e38f).size(), 46u);  // no text is cut
    // The short form keeps six significant digits, drops trailing zeros and changes to an exponent
    // below 0.0001 or from 1000000 up.
    const struct {
        float value;
        const char* text;
    } shortCases[] = {
        {0.5f, "0.5"}, {100.0f, "100"}, {0.0001f, "0.0001"}, {0.00001f, "1e-05"},
        {999999.0f, "999999"}, {1000000.0f, "1e+06"}, {1.2345678f, "1.23457"}, {-2.0f, "-2"},
    };
    for (const auto& c : shortCases)
        EXPECT_EQ(hxFormatFloatShort(c.value), c.text) << c.value;
}

TEST(PropertyTable, FindsByExactNameAndTellsApartNamesOfEqualByteSum)
{
    // The first three names hold the same letters, so their byte sums are equal: 84 + 111 + 112 =
    // 307 in each order. The null row ends the table and is not counted.
    static const hxPropertyDesc rows[] = {
        {"pTo", hxPropertyType_String}, {"Top", hxPropertyType_Float}, {"opT", hxPropertyType_Integer},
        {"Visible", hxPropertyType_Integer}, {nullptr, 0},
    };
    const hxPropertyTable table(rows);
    ASSERT_EQ(hxPropertyTable::BucketOf("Top"), hxPropertyTable::BucketOf("pTo"));
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.Find("pTo"), 0);
    EXPECT_EQ(table.Find("Top"), 1);
    EXPECT_EQ(table.Find("opT"), 2);
    EXPECT_EQ(table.Find("Visible"), 3);
    EXPECT_EQ(table.Find("visible"), -1);
    EXPECT_EQ(table.Find("Tpo"), -1);  // same bucket, not a property
    EXPECT_EQ(table.Find(static_cast<const char*>(nullptr)), -1);

    // With "Top" alone in the table, "pTo" leads to an occupied bucket; only the comparison of the
    // full name can reject it.
    static const hxPropertyDesc onlyTop[] = {{"Top", hxPropertyType_Float}, {nullptr, 0}};
    const hxPropertyTable small(onlyTop);
    EXPECT_EQ(small.Find("pTo"), -1);
    // Bytes count as signed: a high byte lowers the sum.
    EXPECT_EQ(hxPropertyTable::BucketOf("\xFF"), 255);
    EXPECT_EQ(hxPropertyTable::BucketOf("\xFF\x02"), 1);
}

class PropertyModel : public EngineFixture {};

TEST_F(PropertyModel, ReadAndWriteByNameAndIndex)
{
    TestWidget* w = Create("w");
    ASSERT_NE(w, nullptr);
    w->SetProperty("Layer", "0x0A", 0);
    EXPECT_EQ(w->m_iLayer, 10);
    w->SetProperty("Layer", "010", 0);
    EXPECT_EQ(w->m_iLayer, 8);

    w->SetProperty("Color", "0x80FF0000", 0);
    EXPECT_EQ(w->m_uColor >> 16 & 255, 255u);
    EXPECT_EQ(w->m_uColor >> 8 & 255, 0u);
    EXPECT_EQ(w->m_uColor & 255, 0u);
    EXPECT_EQ(w->m_uColor >> 24, 128u);
    std::string text;
    w->GetProperty("Color", text);
    EXPECT_EQ(text, "0x80ff0000");
    w->SetProperty("Color", "-1", 0);
    EXPECT_EQ(w->m_uColor, 0xFFFFFFFFu);

    w->SetFloat("Left", 0.5f, 0);
    EXPECT_EQ(w->GetFloat("Left"), 0.5f);
    w->GetProperty("Left", text);
    EXPECT_EQ(text, "0.500000");
    // A rejected number still writes: the 0.5 is replaced by 0, not kept.
    w->SetProperty("Left", "nan", 0);
    EXPECT_EQ(w->GetLeft(), 0.0f);

    w->SetInt("Width", 120, 0);
    EXPECT_EQ(w->GetWidth(), 120);
    EXPECT_EQ(w->GetInt("Width"), 120);
    // The sum is formed before the fraction is cut: 10.75 + 20 = 30.75 gives 30. Left is 0 by now,
    // so the right edge equals the width.
    w->SetProperty("Top", "10.75", 0);
    w->SetProperty("Height", "20", 0);
    EXPECT_EQ(w->GetBottom(), 30);
    EXPECT_EQ(w->GetRight(), 120);
    // The float sum lies far outside int, so the edge clamps.
    w->SetProperty("Top", "3e38", 0);
    EXPECT_EQ(w->GetBottom(), 2147483647);

    // Colours read through atoi give 0, as the text is hexadecimal.
    EXPECT_EQ(w->GetInt("Color"), 0);
}

TEST_F(PropertyModel, UnknownNamesChangeAndReportNothing)
{
    TestWidget* w = Create("w");
    // Filled beforehand, so that a lookup which clears the text would show.
    std::string text = "kept";
    w->GetProperty("Nothing", text);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(w->GetInt("Nothing"), 0);
    EXPECT_EQ(w->GetFloat("Nothing"), 0.0f);
    w->SetProperty("Nothing", "5", 1);
    w->SetInt("Nothing", 5, 1);
    w->SetFloat("Nothing", 5, 1);
    // Ten single properties and ten layer widths; the closing null row at index 20 has no name and
    // yields an empty string, not a null pointer.
    EXPECT_EQ(w->GetPropertyCount(), 20);
    EXPECT_STREQ(w->GetPropertyName(8), "Text");
    EXPECT_STREQ(w->GetPropertyName(20), "");
    EXPECT_STREQ(w->GetPropertyName(-1), "");
}

TEST_F(PropertyModel, LongTextsAreNeverCut)
{
    TestWidget* w = Create("w");
    const std::string longText(5000, 'x');
    w->SetProperty("Text", longText.c_str(), 0);
    std::string text;
    w->GetProperty("Text", text);
    EXPECT_EQ(text, longText);
}

// Collects the change reports in editor mode.
class EditorReports : public EngineFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so Layouts() is used only in
        // between.
        EngineFixture::SetUp();
        Layouts().m_bEditorMode = true;
        g_reports = &m_reports;
        // The lambda captures nothing, which lets it convert to a plain function pointer; that is
        // why it reaches the vector through g_reports.
        Layouts().m_pfnEditorCallback = [](hxEditorMessage* message, int flags, const char*) {
            // The code tells which message structure was sent, so the cast is valid only after
            // this test.
            if (message->code == hxMsg_PropertyChanged) {
                auto* change = static_cast<hxMsgPropertyChanged*>(message);
                g_reports->push_back({change->type, change->widgetName, change->propertyName, change->oldText,
                                      change->newText, change->flags, flags});
            }
            return 0;
        };
    }
    void TearDown() override
    {
        Layouts().m_pfnEditorCallback = nullptr;
        g_reports = nullptr;
        EngineFixture::TearDown();
    }

    // Owns copies of the texts, so a report can be examined after the setter has returned. The
    // flags come from the message itself, delivery from the callback's own argument.
    struct Report {
        int kind;
        std::string widget, property, oldText, newText;
        int flags;
        int delivery;
    };
    static inline std::vector<Report>* g_reports = nullptr;
    std::vector<Report> m_reports;
};

TEST_F(EditorReports, ChangesAreReportedWithTheSettersKindAndTexts)
{
    TestWidget* w = Create("Door");
    w->SetProperty("Width", "100", 0);
    // Drops the report of the first assignment, so the counts below start at zero.
    m_reports.clear();

    w->SetProperty("Width", "100", 0);
    EXPECT_TRUE(m_reports.empty());
    // Flag 1 asks for a report even though the value stays the same; with 0 the equal value above
    // was silent.
    w->SetProperty("Width", "100", 1);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].kind, 1);
    EXPECT_EQ(m_reports[0].widget, "Door");
    EXPECT_EQ(m_reports[0].property, "Width");
    EXPECT_EQ(m_reports[0].oldText, "100");
    EXPECT_EQ(m_reports[0].newText, "100");
    EXPECT_EQ(m_reports[0].flags, 1);
    EXPECT_EQ(m_reports[0].delivery, -1);

    // Selection adds bit 4 to the reported flags, so the 2 passed in arrives as 6.
    w->m_bSelected = true;
    w->SetProperty("Color", "0x80FF0000", 2);
    w->SetProperty("Left", "2.5", 0);
    const std::string longText(1000, 'y');
    w->SetProperty("Text", longText.c_str(), 0);
    ASSERT_EQ(m_reports.size(), 4u);
    EXPECT_EQ(m_reports[1].kind, 2);
    EXPECT_EQ(m_reports[1].oldText, "0x00000000");
    EXPECT_EQ(m_reports[1].newText, "0x80ff0000");
    EXPECT_EQ(m_reports[1].flags, 2 | 4);
    // Kinds follow the setter: 0 string, 1 integer, 2 colour, 3 float. Floats are reported with
    // five decimals, whereas GetProperty gives six.
    EXPECT_EQ(m_reports[2].kind, 3);
    EXPECT_EQ(m_reports[2].oldText, "0.00000");
    EXPECT_EQ(m_reports[2].newText, "2.50000");
    EXPECT_EQ(m_reports[3].kind, 0);
    EXPECT_EQ(m_reports[3].newText, longText);
}

TEST_F(EditorReports, NothingIsReportedOutsideEditorMode)
{
    Layouts().m_bEditorMode = false;
    TestWidget* w = Create("Door");
    // Flag 1 would force a report in editor mode, and the callback is still installed, so the
    // silence comes from the mode alone.
    w->SetProperty("Width", "50", 1);
    EXPECT_TRUE(m_reports.empty());
}

} // namespace
