// Layout files over the engine's own widget classes: every class saves and
// reloads to the same bytes, and an empty font name loads and draws as no
// font at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/widgets/hxListWidget.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Trace.h"

#include "engine/widgets/LabelTestSupport.h"

namespace RealClassLayoutCases {

// Tables of widgets are turned into layout XML, loaded by the engine, read back property by
// property, then saved. For the round trip the engine is restarted between two saves, so the
// second file can only come from the first. In each table entry the written text goes into the
// test's own file, and the read text is expected both from the loaded widget and in the saved
// file. Message boxes raised along the way are collected by a handler set in SetUp, and each test
// ends by checking that there were none.
struct Property {
    const char* name;
    const char* written;
    const char* read;
};

struct WidgetRow {
    const char* className;
    const char* name;
    const char* parent;   // null: under "Screen"
    std::vector<Property> properties;
};

class RealClassLayouts : public LabelTest::DataFixture {
protected:
    // The font file is written before the base SetUp so that it is already there for the set-up
    // that follows. The box handler goes in last, so m_boxes holds only what the test body raises.
    void SetUp() override
    {
        // The list's own font, so that a new list misses nothing.
        m_folder.Write("fonts/LANG0/vinerhanditc16bold.txt", LabelTest::FontDescription());
        DataFixture::SetUp();
        // The engine's own classes only: the fixture's test classes include
        // a "Screen" of their own.
        RestartEngine();
        // The handler answers IDOK at once, so a box becomes a test failure and not a wait for a
        // click. It captures this, so it must not outlive the fixture.
        m_previousBox = Platform::SetMessageBoxHandler(
            [this](void*, std::string_view text, std::string_view, unsigned) {
                // The view is copied into a string, as it need not stay valid after the call.
                m_boxes.emplace_back(text);
                return Platform::IDOK;
            });
    }
    void TearDown() override
    {
        // Put back first, so that boxes raised by the base TearDown no longer reach this object.
        Platform::SetMessageBoxHandler(std::move(m_previousBox));
        DataFixture::TearDown();
    }

    // Puts a Screen widget first and then each row on a line of its own, using only the written
    // text of a property. Names and values go in unescaped, so a table must not hold quotes,
    // ampersands or angle brackets.
    static std::string LayoutOf(const std::vector<WidgetRow>& rows)
    {
        std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n"
                          "<Widget class=\"Screen\" name=\"Screen\" />\n";
        for (const WidgetRow& row : rows) {
            xml += std::string("<Widget class=\"") + row.className + "\" name=\"" + row.name + "\"";
            if (row.parent != nullptr)
                xml += std::string(" parent=\"") + row.parent + "\"";
            xml += ">";
            for (const Property& property : row.properties)
                xml += std::string("<") + property.name + " value=\"" + property.written + "\" />";
            xml += "</Widget>\n";
        }
        return xml + "</WidgetLayout>\n";
    }
    // The first line where two texts part, with the widget it belongs to.
    static std::string FirstDifference(const std::string& a, const std::string& b)
    {
        std::string widget;
        // One offset serves both texts, since the loop only moves on past equal lines: with "ab",
        // "cd" against "ab", "ce" both reach offset 3, where "cd" and "ce" are returned.
        size_t start = 0;
        while (start < a.size() || start < b.size()) {
            // With no newline left, find gives npos, which min turns into the end of the text.
            const size_t endA = std::min(a.find('\n', start), a.size());
            const size_t endB = std::min(b.find('\n', start), b.size());
            // substr throws when the start lies past the end, so a text that has run out counts as
            // an empty line.
            const std::string lineA = start < a.size() ? a.substr(start, endA - start) : std::string();
            const std::string lineB = start < b.size() ? b.substr(start, endB - start) : std::string();
            if (lineA != lineB)
                return widget + "\n  " + lineA + "\n  " + lineB;
            // Noted only after the comparison, so a widget line that itself differs is reported
            // under the widget before it.
            if (lineA.find("<Widget ") != std::string::npos)
                widget = lineA;
            start = endA + 1;
        }
        return "the texts agree";
    }
    std::string Read(const char* widget, const char* property)
    {
        // Tells a widget that was not found from a property that is truly empty, such as the
        // FontName of "Name".
        std::string text = "(missing)";
        if (hxWidget* found = Layouts().FindWidget(widget))
            found->GetProperty(property, text);
        return text;
    }
    void RestartEngine()
    {
        hxShutdownEngine();
        // Deletes the old engine put off are carried out before the new one starts. The files in
        // m_folder stay, which lets a saved layout be loaded afterwards.
        m_app->ProcessDeferredDeletes();
        hxInitEngine(m_app.get(), false);
    }

    std::vector<std::string> m_boxes;
    Platform::MessageBoxHandler m_previousBox;
};

// Each class with values other than its initial ones, read back in the
// class's own text forms; the file saved, loaded into a fresh engine and
// saved again gives the same bytes.
TEST_F(RealClassLayouts, EveryClassSavesAndReloadsByteForByte)
{
    // Many values come back in another form: Left 12.5 as 12.500000 but Rotate 12.5 as 12.50000,
    // ID 0x10 as 16, while colours stay hexadecimal. The double spaces in the texts must survive.
    const std::vector<WidgetRow> rows = {
        {"Bitmap", "Card", nullptr, {
            {"Left", "12.5", "12.500000"}, {"Top", "-4", "-4.000000"}, {"Width", "120", "120"},
            {"Image", "card.png", "card.png"}, {"Color", "0x80402010", "0x80402010"},
            {"Rotate", "12.5", "12.50000"}, {"TileAnimFramesCount", "4", "4"},
            {"TileAnimFramesList", "3,1,2", "3,1,2"}, {"GenerateTileFrames", "0x0A", "10"},
            {"Distortion2y", "0.25", "0.250000"}, {"ChromaKeyColor", "0xff00ff00", "0xff00ff00"},
            {"MotionBlur", "0.3", "0.30"}, {"NoClipping", "1", "1"}, {"Layer", "2", "2"},
            {"OnClickCallback", "OpenDoor", "OpenDoor"}}},
        {"TextLabel", "Caption", "Card", {
            {"Text", "Punkte:  3", "Punkte:  3"}, {"FontName", "data\\fonts\\mono.txt", "FONTS\\mono.txt"},
            {"Justification", "0", "0"}, {"Teletype", "0.5", "0.50000"}, {"Wrapping", "1", "1"},
            {"MouseOverColor", "0xff00ff00", "0xff00ff00"}, {"Rotate", "-3", "-3.00000"}}},
        {"CheckBox", "Box", nullptr, {
            {"CheckedImage", "on.png", "on.png"}, {"IsChecked", "1", "1"}, {"ID", "0x10", "16"},
            {"AnimColor", "0x80112233", "0x80112233"}}},
        {"Edit", "Name", nullptr, {
            {"FontName", "", ""}, {"FontScale", "2", "2.00000"}, {"Text", "Ann  Lee", "Ann  Lee"},
            {"Middle", "0", "0"}, {"BackColor", "0x01020304", "0x01020304"}}},
        {"List", "Rows", nullptr, {
            {"FontName", "", ""}, {"Interval", "30", "30"}, {"Centered", "1", "1"},
            {"ItemImage", "row.png", "row.png"}, {"Color_HILITE", "0xff010203", "0xff010203"}}},
        {"Slider", "Volume", nullptr, {
            {"TrackImage", "track.png", "track.png"}, {"ThumbImage", "thumb.png", "thumb.png"},
            {"Layer", "3", "3"}}},
        {"Particle Source", "Sparks", nullptr, {
            {"Image", "spark.png", "spark.png"}, {"AdditiveBlending", "0x0A", "10"},
            {"GenerateTileFrames", "2", "2"}, {"SourceX", "200", "200"}, {"ParticleBirthSpeed", "5", "5.000000"},
            {"Color033", "0x80112233", "0x80112233"}, {"angle_min", "90", "90"}, {"Linked", "1", "1"}}},
        {"Rope", "Line", nullptr, {
            {"SourceX", "10", "10"}, {"TargetX", "300", "300"}, {"SegmentCount", "8", "8"},
            {"Color", "0xff405060", "0xff405060"}}},
        {"Sinus", "Wave", nullptr, {
            {"f_type", "1", "1"}, {"f_amp", "50", "50.000000"}, {"f_freq", "2", "2.000000"},
            {"Color", "0xff708090", "0xff708090"}}},
    };
    m_folder.Write("screen/all/layout.xml", LayoutOf(rows));
    ASSERT_TRUE(Layouts().LoadLayout("screen\\all\\layout.xml", true));
    for (const WidgetRow& row : rows) {
        // An assert, as the next line uses the pointer.
        ASSERT_NE(Layouts().FindWidget(row.name), nullptr) << row.className;
        EXPECT_STREQ(Layouts().FindWidget(row.name)->GetClassName(), row.className);
        for (const Property& property : row.properties)
            EXPECT_EQ(Read(row.name, property.name), property.read) << row.name << " " << property.name;
    }
    EXPECT_EQ(Layouts().FindWidget("Caption")->GetParent(), Layouts().FindWidget("Card"));
    ASSERT_TRUE(Layouts().SaveLayout("first.xml"));

    // Widgets of the first load must not be there to supply values that the file lacks.
    RestartEngine();
    ASSERT_TRUE(Layouts().LoadLayout("first.xml", true));
    ASSERT_TRUE(Layouts().SaveLayout("second.xml"));
    const std::string first = m_folder.Read("first.xml");
    const std::string second = m_folder.Read("second.xml");
    // Compared as a bool, so a failure shows the first differing line and its widget.
    EXPECT_TRUE(second == first) << FirstDifference(first, second);
    // Two equal files could both lack a property, so each class and value is also looked for in
    // the first one, in its read form.
    for (const WidgetRow& row : rows) {
        EXPECT_NE(first.find(std::string("<Widget class=\"") + row.className + "\" name=\"" + row.name + "\""),
                  std::string::npos)
            << row.className;
        for (const Property& property : row.properties)
            EXPECT_NE(first.find(std::string("<") + property.name + " value=\"" + property.read + "\" />"),
                      std::string::npos)
                << row.name << " " << property.name;
    }
    // Covers both loads and both saves.
    EXPECT_TRUE(m_boxes.empty());
}

// A layout that saved an edit field and a list without a font, and a label
// drawn without one: no font, no error box, no miss.
TEST_F(RealClassLayouts, EmptyFontNamesMeanNoFont)
{
    m_folder.Write("screen/fonts/layout.xml",
                   LayoutOf({
                       {"Edit", "Name", nullptr, {{"FontName", "", ""}, {"FontScale", "1.00000", "1.00000"}}},
                       {"List", "Rows", nullptr, {{"FontName", "", ""}}},
                       {"TextLabel", "Caption", nullptr, {{"FontName", "", ""}, {"Text", "Hello", "Hello"}}},
                   }));
    ASSERT_TRUE(Layouts().LoadLayout("screen\\fonts\\layout.xml", true));
    // The label has the text "Hello", so an empty list of draw calls comes from the font and not
    // from a lack of text.
    EXPECT_TRUE(DrawOf(Layouts().FindWidget("Caption")).calls.empty());

    // A list that had a font has none once the name is emptied.
    auto* list = dynamic_cast<hxListWidget*>(Layouts().FindWidget("Rows"));
    list->SetProperty("FontName", "fonts\\mono.txt", 0);
    // Shows that a font was really set, without which the null check after emptying the name would
    // prove nothing.
    EXPECT_NE(list->m_pFont, nullptr);
    list->SetProperty("FontName", "", 0);
    EXPECT_EQ(list->m_pFont, nullptr);
    // The result is dropped: the list is drawn so that a box or miss caused by the absent font
    // shows in the checks below.
    DrawOf(list);

    EXPECT_EQ(m_boxes, std::vector<std::string>{});
    EXPECT_EQ(Platform::RecordedMisses(), std::vector<std::string>{});
}

} // namespace
