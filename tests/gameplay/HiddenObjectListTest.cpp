// The two hidden-object lists on the HUD's line labels and scene pictures.

#include <tinyxml.h>

#include "DemoHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "gameplay/HiddenObjectsList.h"
#include "platform/system/Clock.h"

namespace SceneTest {
namespace HiddenObjectListCases {

using GameTest::WidgetBox;

// The game menu's list lines (until its layout exists), the central text
// and three pictures.
std::string ListLayout()
{
    // The label positions are worked out here so that tests can predict them: HOList_BItem1 lies
    // at 100, 680 and measures 100 by 20, which puts its centre at 150, 690.
    std::string layout = "<WidgetLayout version=\"1\">\n";
    auto label = [&](const std::string& name, int x, int y) {
        layout += "  <Widget name=\"" + name + "\" class=\"TextLabel\">\n    <Left value=\"" + std::to_string(x) +
                  "\" />\n    <Top value=\"" + std::to_string(y) +
                  "\" />\n    <Width value=\"100\" />\n    <Height value=\"20\" />\n  </Widget>\n";
    };
    for (int i = 1; i <= 12; ++i)
        label("HOList_Item" + std::to_string(i), 100 + 100 * ((i - 1) % 6), 680 + 30 * ((i - 1) / 6));
    for (int i = 1; i <= 9; ++i)
        label("HOList_BItem" + std::to_string(i), 100 + 100 * ((i - 1) % 5), 680 + 40 * ((i - 1) / 5));
    label("gamemenu_centraltext", 300, 650);
    // The pictures share one position, since the tests look at their visibility and colour and not
    // at where they are.
    for (const char* picture : {"PicA", "PicB", "PicC"})
        layout += std::string("  <Widget name=\"") + picture +
                  "\" class=\"Bitmap\">\n    <Left value=\"10\" />\n    <Top value=\"10\" />\n"
                  "    <Width value=\"40\" />\n    <Height value=\"40\" />\n  </Widget>\n";
    return layout + "</WidgetLayout>\n";
}

// Starts the game with the list labels loaded as a layout, then reads results back from widget
// properties, so a test sees what the player would see on the lines.
class HiddenObjectLists : public SceneFixture {
protected:
    // The files have to be written before the game starts and the layout is loaded, and the list
    // is set to its twelve small lines last, when the labels exist.
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The list fonts.
        GenerateDemoFiles(m_program, {"inventory.txt"}, {"FONTS\\"});
        m_program.Write("screen/scenetest/layout.xml", ListLayout());
        StartGame();
        // A fatal assertion inside StartGame only leaves StartGame. Without this check SetUp would
        // go on to use a layout manager that may not be there.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(g_pLayoutManager->LoadLayout(kTestLayout, true));
        List().SetSmallNumber(false);
    }
    // Both lists belong to the application. The helpers hand out references, so a test changes the
    // same lists the game uses.
    THiddenObjectsList& List() { return m_app->m_HiddenObjectsList; }
    THiddenObjectsListPic& Pics() { return m_app->m_HiddenObjectsListPic; }
    // Line and Colour read the small labels, numbered from 1; a test of the nine large lines has
    // to name HOList_BItem itself.
    std::string Line(int i) { return Property("HOList_Item" + std::to_string(i), "Text"); }
    std::string Colour(int i) { return Property("HOList_Item" + std::to_string(i), "Color"); }
};

struct LineCase {
    const char* label;
    const char* name;
    int count;
    bool plain;
    bool namesOnly;
    int found;  // -1: not updated
    const char* text;
    bool grey;
};

// Covers how name, count, found number and the two flags combine into one line of text.
TEST_F(HiddenObjectLists, TextLinesReadAsTheirCase)
{
    // A counter appears only when the count is above one and neither flag is set: 1 of 3 reads
    // "Key(1/3)". Greying follows completion even when the counter is hidden. The name "6" reads
    // "666" and is greyed at 1 of 2, so it does not wait for its count.
    const LineCase cases[] = {
        {"single", "Key", 1, false, false, -1, "Key", false},
        {"single found", "Key", 1, false, false, 1, "Key", true},
        {"star", "*x", 1, false, false, -1, "", false},
        {"one of three", "Key", 3, false, false, 1, "Key(1/3)", false},
        {"three of three", "Key", 3, false, false, 3, "Key(3/3)", true},
        {"names only", "Key", 3, false, true, 1, "Key", false},
        {"names only complete", "Key", 3, false, true, 3, "Key", true},
        {"plain", "Key", 3, true, false, 2, "Key", false},
        {"six", "6", 2, false, false, -1, "666", false},
        {"six found", "6", 2, false, false, 1, "666", true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.label);
        List().SetPlainText(c.plain);
        List().SetSecondFlag(c.namesOnly);
        List().ResetList();
        List().AddObjectToFind(c.name, 0, c.count, false);
        // A new entry has this colour whatever its text, as long as the last argument of
        // AddObjectToFind is false.
        EXPECT_EQ(Colour(1), "0xfffef4a6");
        if (c.found >= 0)
            List().UpdateItem(c.name, c.found);
        EXPECT_EQ(Line(1), c.text);
        // Compares two truth values, so a line greyed too early fails just as one not greyed at
        // all.
        EXPECT_EQ(Colour(1) == "0x9f50515e", c.grey) << Colour(1);
    }
}

// The entry "#difference" takes no list line. The central text shows how many remain, so 2 found
// of 7 reads as 5, and it empties when none are left.
TEST_F(HiddenObjectLists, DifferencesGoToTheCentralText)
{
    List().AddObjectToFind("#difference", 0, 7, false);
    List().UpdateItem("#difference", 2);
    EXPECT_EQ(Line(1), "");
    EXPECT_EQ(Property("gamemenu_centraltext", "Text"), "Find 5 differences in the pictures");
    List().UpdateItem("#difference", 7);
    EXPECT_EQ(Property("gamemenu_centraltext", "Text"), "");
}

// Entries beyond the ninth are accepted and counted, but they have no label to write to.
TEST_F(HiddenObjectLists, SmallModeUsesTheNineLargeLines)
{
    List().SetSmallNumber(true);
    for (int i = 1; i <= 12; ++i)
        List().AddObjectToFind("Thing" + std::to_string(i), i, 2, i == 2);
    EXPECT_EQ(List().GetUsedCount(), 12);
    EXPECT_EQ(Property("HOList_BItem1", "Text"), "Thing1(0/2)");
    // Thing2 is the one entry added with the last argument true, and that gives its line a colour
    // of its own.
    EXPECT_EQ(Property("HOList_BItem2", "Color"), "0xffffe100");
    EXPECT_TRUE(Visible("HOList_BItem1"));
    EXPECT_FALSE(Visible("HOList_Item1"));
    // Entry 10 has no large line: neither update nor position reach it.
    List().UpdateItem("Thing10", 1);
    EXPECT_EQ(List().GetEntry(10).found, 0);
    // Starting from -1 shows that the lookup writes zeros for an entry without a line and does not
    // leave the arguments alone.
    int x = -1;
    int y = -1;
    List().GetItemPosition("Thing10", x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    List().GetItemPosition("Thing1", x, y);
    // The position is the centre of the label: 100 + 100 / 2 and 680 + 20 / 2.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(150, 690));
    List().HideLines();
    EXPECT_FALSE(Visible("HOList_BItem1"));
    // Showing again must respect the small mode: the large lines return and the twelve small ones
    // stay hidden.
    List().ShowLines();
    EXPECT_TRUE(Visible("HOList_BItem1"));
    EXPECT_FALSE(Visible("HOList_Item1"));
}

// The first half proves that save, load and save give equal bytes; the second feeds counts that
// disagree with the items present.
TEST_F(HiddenObjectLists, TextListRoundTripsAndDistrustsItsSave)
{
    List().AddObjectToFind("Key", 3, 3, true);
    List().AddObjectToFind("Cup", 1, 1, false);
    // A completed entry is saved, so the load has to bring back the greyed colour as well as the
    // counter.
    List().UpdateItem("Key", 3);
    TiXmlElement root("GameApp");
    List().Save(&root);
    TiXmlPrinter first;
    root.Accept(&first);
    // Clears the live list so that what is checked later can only have come from the document.
    List().ResetList();
    List().SetSmallNumber(false);
    // The saved small flag changes no line's visibility on load.
    root.FirstChildElement("HiddenObjectsList")->SetAttribute("m_bSmallNumber", "1");
    List().Load(&root);
    EXPECT_TRUE(List().IsSmallNumber());
    EXPECT_TRUE(Visible("HOList_Item1"));
    // The flag goes back to the value it was saved with, otherwise the second save could not match
    // the first.
    root.FirstChildElement("HiddenObjectsList")->SetAttribute("m_bSmallNumber", "0");
    List().Load(&root);
    EXPECT_EQ(Line(1), "Key(3/3)");
    EXPECT_EQ(Colour(1), "0x9f50515e");
    TiXmlElement again("GameApp");
    List().Save(&again);
    TiXmlPrinter second;
    again.Accept(&second);
    EXPECT_EQ(std::string(first.CStr()), std::string(second.CStr()));

    // 13 declared and present: twelve lines take twelve.
    TiXmlElement hostile("GameApp");
    // LinkEndChild below passes ownership to the document, but the pointer stays valid and is used
    // again to alter the element between loads.
    auto* element = new TiXmlElement("HiddenObjectsList");
    element->SetAttribute("usedCount", 13);
    for (int i = 0; i < 13; ++i) {
        auto* item = new TiXmlElement("Item");
        item->SetAttribute("displayName", "N" + std::to_string(i));
        item->SetAttribute("count", 2);
        element->LinkEndChild(item);
    }
    hostile.LinkEndChild(element);
    List().Load(&hostile);
    EXPECT_EQ(List().GetUsedCount(), 12);
    // A million declared, one present: one.
    element->SetAttribute("usedCount", 1000000);
    // Removes items from the front until the first is also the last child. This ends because the
    // element holds nothing but Item children.
    while (element->FirstChildElement("Item") != element->LastChild())
        element->RemoveChild(element->FirstChildElement("Item"));
    List().Load(&hostile);
    // The number taken is limited by the items actually present, not only by the number of lines.
    EXPECT_EQ(List().GetUsedCount(), 1);
    // No element: an empty list.
    TiXmlElement empty("GameApp");
    List().Load(&empty);
    EXPECT_TRUE(List().IsEmpty());
}

// AddItem ties a picture widget to a name, and AddObjectToFind then uses that name to show it.
// Each further picture starts its fade five frames after the one before.
TEST_F(HiddenObjectLists, PicturesFadeInOneAfterAnother)
{
    Pics().Clear();
    Pics().AddItem("PicA", "Apple", 1);
    Pics().AddItem("PicB", "Bell", 1);
    Pics().AddObjectToFind("Apple", 0, 1, false);
    Pics().AddObjectToFind("Bell", 0, 1, false);
    // Unknown names are skipped.
    Pics().AddObjectToFind("Nothing", 0, 1, false);
    Pics().UpdateItem("Nothing", 1);
    EXPECT_EQ(Pics().GetEntries().at("Apple").leadingFrames, 0);
    EXPECT_EQ(Pics().GetEntries().at("Bell").leadingFrames, 5);
    EXPECT_TRUE(Visible("PicA"));
    hxAnimationContainer* bell = g_pAnimationManager->Find("PicB|ListAppear");
    ASSERT_NE(bell, nullptr);
    // Checked before the at() below, which would throw on a missing track.
    ASSERT_EQ(bell->tracks.count("PicB|Color"), 1u);
    const hxAnimationTrack& colour = bell->tracks.at("PicB|Color");
    ASSERT_EQ(colour.keys.size(), 3u);
    // Bell waits out its five leading frames fully transparent, then turns opaque over the next
    // five, ending at frame 10.
    EXPECT_EQ(colour.keys.at(5).value, "0x00ffffff");
    EXPECT_EQ(colour.keys.at(10).value, "0xffffffff");

    // A save mid-fade keeps the time left and the playback.
    TiXmlElement root("GameApp");
    Pics().Save(&root);
    const TiXmlElement* saved = root.FirstChildElement("HiddenObjectsListPic");
    // Stays 0 if the attribute is missing, and the check for a positive value then fails.
    int left = 0;
    saved->QueryIntAttribute("AnimationEndTime", &left);
    EXPECT_GT(left, 0);
    // The saved time is in milliseconds: the last fade ends at frame 10, and a frame counts as 33
    // ms, so at most 330 can be left.
    EXPECT_LE(left, 10 * 33);
    Pics().Load(&root);
    EXPECT_EQ(Pics().GetEntries().size(), 2u);
    EXPECT_EQ(Pics().GetEntries().at("Bell").leadingFrames, 5);

    Pics().UpdateItem("Apple", 1);
    EXPECT_FALSE(Visible("PicA"));
    // Empty means that nothing is left to find. The pictures registered through AddItem survive a
    // reset, which is why two entries remain.
    Pics().ResetList();
    EXPECT_TRUE(Pics().IsEmpty());
    EXPECT_FALSE(Visible("PicB"));
    EXPECT_EQ(Pics().GetEntries().size(), 2u);
}

// Once the pictures have faded in, a save loaded and written again gives
// the same bytes: the load's own fade set-up does not count as a fade.
TEST_F(HiddenObjectLists, APictureSaveAfterTheFadeIsWrittenAgainAsItWasRead)
{
    Pics().Clear();
    Pics().AddItem("PicA", "Apple", 1);
    Pics().AddItem("PicB", "Bell", 1);
    Pics().AddObjectToFind("Apple", 0, 1, false);
    Pics().AddObjectToFind("Bell", 0, 1, false);
    // A hundred steps of 10 ms make one second, well past the 330 ms that the two fades need.
    Step(100);
    ASSERT_EQ(Pics().GetRemainingAppearFrames(), 0);
    const auto saved = [&] {
        TiXmlElement root("GameApp");
        Pics().Save(&root);
        TiXmlPrinter printer;
        root.Accept(&printer);
        return std::string(printer.CStr());
    };
    const std::string first = saved();
    ASSERT_NE(first.find("AnimationEndTime=\"0\""), std::string::npos) << first;
    TiXmlDocument document;
    // The load goes through printed text and the parser, so the bytes are compared after a real
    // trip through the file format.
    document.Parse(first.c_str());
    ASSERT_NE(document.RootElement(), nullptr);
    Pics().Load(document.RootElement());
    EXPECT_EQ(saved(), first);
    EXPECT_EQ(Pics().GetRemainingAppearFrames(), 0);
}

// Numbers read from a save are cut to fixed limits, so a huge value cannot keep a picture waiting
// or the list fading without end.
TEST_F(HiddenObjectLists, PictureSaveIsBounded)
{
    Pics().Clear();
    Pics().AddItem("PicC", "Cat", 1);  // never shown: no appear animation
    TiXmlElement root("GameApp");
    Pics().Save(&root);
    TiXmlElement* item = root.FirstChildElement("HiddenObjectsListPic")->FirstChildElement("Item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FirstChildElement("AppearAnimation"), nullptr);
    item->SetAttribute("LeadingFramesCount", 2000000000);
    root.FirstChildElement("HiddenObjectsListPic")->SetAttribute("AnimationEndTime", 2000000000);
    Pics().Load(&root);
    // Two thousand million leading frames are cut to 900.
    EXPECT_EQ(Pics().GetEntries().at("Cat").leadingFrames, 900);
    // The end time is held to 30000 ms, which at 33 ms a frame is 909 frames.
    EXPECT_LE(Pics().GetRemainingAppearFrames(), 30000 / 33);
    // A widget that is gone: the entry stays, unshown.
    m_bMissExpected = true;
    // Only the widget's name is changed; the entry is keyed by "Cat" and so can still be loaded
    // without its picture.
    item->FirstChildElement("Widget")->SetAttribute("name", "Gone");
    Pics().Load(&root);
    EXPECT_EQ(Pics().GetEntries().count("Cat"), 1u);
}

} // namespace
} // namespace SceneTest
