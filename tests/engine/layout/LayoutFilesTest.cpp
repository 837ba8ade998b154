/*
 * Exercises loading and saving of layout XML through the layout manager, from real files in a test
 * folder. Layout, Widget and Value assemble the XML text, Write stores it, and Load creates or
 * updates widgets and records the created ones in a layout set keyed by the file's path. Parsed
 * documents stay cached, so a test that rewrites a path must evict it, or use another path, before
 * the new text is seen. Deleted widgets lose their names at once, but the tests call Flush to
 * finish the deletion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tinyxml.h>

#include "engine/widgets/AdapterTestSupport.h"
#include "engine/core/hxEditorBridge.h"
#include "platform/system/Trace.h"

namespace LayoutFilesCases {

using namespace AdapterTest;
using Strings = std::vector<std::string>;

// Only the opening root tag can be replaced; the closing tag stays WidgetLayout, so a file with
// another root element has to be spelled out by the caller.
std::string Layout(const std::string& widgets, const char* root = "<WidgetLayout version=\"1\">")
{
    return std::string("<?xml version=\"1.0\" ?>\n") + root + "\n" + widgets + "\n</WidgetLayout>\n";
}

std::string Widget(const std::string& attributes, const std::string& children = "")
{
    return "<Widget " + attributes + ">" + children + "</Widget>\n";
}

// The value is pasted in as it stands, so callers must write XML entities themselves, as in "a
// &amp; b".
std::string Value(const char* name, const std::string& value)
{
    return std::string("<") + name + " value=\"" + value + "\" />";
}

// Counts the game hooks: a failed load must not unload the running scene.
class CountingHooks : public hxGameHooks {
public:
    void HintLeaveSkipMode() override { ++calls; }
    void InventoryLayoutsCleared() override { ++calls; }
    void InGameMenuLayoutsCleared() override { ++calls; }
    // A query rather than a notification, so it is left out of the count.
    int GetGameState() override { return 0; }
    int calls = 0;
};

class LayoutFiles : public Fixture {
protected:
    void TearDown() override
    {
        // The hooks a test installs are local to its body and already gone here, so the pointer is
        // dropped before the base teardown runs.
        hxSetGameHooks(nullptr);
        Fixture::TearDown();
    }
    bool Load(const char* path, bool overwriteScreen = true) { return Layouts().LoadLayout(path, overwriteScreen); }
    // Gives "(missing)" when no widget has the name, which keeps an absent widget apart from one
    // whose property is empty.
    std::string Text(const char* widget, const char* property)
    {
        std::string text = "(missing)";
        if (hxWidget* w = Layouts().FindWidget(widget))
            w->GetProperty(property, text);
        return text;
    }
    // Returns 0 both for a path without a set and for an empty set; tests that care about the
    // difference ask GetLayoutSet for null.
    size_t SetSize(const char* path)
    {
        hxLayoutSet* set = Layouts().GetLayoutSet(path);
        return set != nullptr ? set->size() : 0;
    }
};

class LayoutFilesEditor : public EditorFixture {};

// The original file is not compared with the saved one, because saving normalises it: 1.5 becomes
// 1.500000 and omitted attributes are written out. Instead the first save is loaded into a fresh
// engine and saved again, and those two files must match byte for byte.
TEST_F(LayoutFiles, RoundTripReproducesEveryWidgetByteForByte)
{
    // "Door" sorts before its parent "Frame", as a saved file lists them.
    Write("screen/s1/layout.xml",
          Layout(Widget("class=\"Probe\" name=\"Door\" parent=\"Frame\" editorHidden=\"1\"",
                        Value("Left", "12.5") + Value("Text", "a &amp; b &lt;c&gt;") + Value("ZZZRAWData1", "p1") +
                            Value("ZZZRAWData", "p0")) +
                 Widget("class=\"Probe\" name=\"Frame\" editorFrozen=\"2\"",
                        Value("Layer", "3") + Value("zOrder", "4") + Value("Text", std::string(600, 'w'))) +
                 Widget("class=\"Check\" name=\"Box\"", Value("Visible", "0")) +
                 Widget("class=\"Screen\" name=\"Screen\"", Value("Color", "0xff102030") + Value("Scale", "1.5"))));
    ASSERT_TRUE(Load("screen\\s1\\layout.xml"));
    Probe* door = Find("Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetParent(), Layouts().FindWidget("Frame"));
    // ZZZRAWData without a number is entry 0 and ZZZRAWData1 is entry 1, so the list comes out in
    // index order although the file gives them reversed.
    EXPECT_EQ(door->m_aRaw, (Strings{"p0", "p1"}));
    EXPECT_TRUE(door->IsEditorHidden());
    EXPECT_TRUE(Find("Frame")->IsEditorFrozen());
    ASSERT_TRUE(Layouts().SaveLayout("first.xml"));

    // The restart empties the engine, so the second save can contain only what first.xml restored.
    // The test's own classes must be registered again before the load, since a class that is not
    // known makes the load fail.
    hxShutdownEngine();
    Flush();
    hxInitEngine(m_app.get(), false);
    hxRegisterWidgetClass("Probe", MakeProbe);
    hxRegisterWidgetClass("Check", MakeCheck);
    ASSERT_TRUE(Load("first.xml"));
    ASSERT_TRUE(Layouts().SaveLayout("second.xml"));

    const std::string first = m_folder.Read("first.xml");
    EXPECT_EQ(first, m_folder.Read("second.xml"));
    // editorFrozen appears as "0" although the source file left it out.
    EXPECT_NE(first.find("<Widget class=\"Probe\" name=\"Door\" editorHidden=\"1\" editorFrozen=\"0\" parent=\"Frame\">"),
              std::string::npos);
    EXPECT_NE(first.find("<Text value=\"a &amp; b &lt;c&gt;\" />"), std::string::npos);
    EXPECT_NE(first.find("<ZZZRAWData1 value=\"p1\" />"), std::string::npos);
    EXPECT_NE(first.find("<Scale value=\"1.500000\" />"), std::string::npos);
    EXPECT_NE(first.find("<Text value=\"" + std::string(600, 'w') + "\" />"), std::string::npos);
    EXPECT_EQ(first.find("<?xml version=\"1.0\" ?>"), 0u);
}

// Nearly every bad file starts with a valid New1 under the existing Keep, so there can be
// something to roll back when the later element fails. After each failure the names, the set of
// base.xml and the properties of its widgets must be as they were.
TEST_F(LayoutFiles, AFailedLoadDeletesOnlyWhatItCreated)
{
    CountingHooks hooks;
    hxSetGameHooks(&hooks);
    Write("base.xml", Layout(Widget("class=\"Screen\" name=\"Screen\"", Value("Color", "0xff000010")) +
                             Widget("class=\"Probe\" name=\"Keep\"", Value("Left", "5"))));
    ASSERT_TRUE(Load("base.xml"));

    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string fresh = Widget("class=\"Probe\" name=\"New1\" parent=\"Keep\"", Value("Left", "1"));
    // Raw indexes are plain decimal digits up to 65535, so 65536, "1x" and "-1" each fail the
    // whole load. An unknown class fails it even when the named widget already exists and nothing
    // would need creating.
    const Case cases[] = {
        {"no root", "<Other version=\"1\">" + fresh + "</Other>"},
        {"no version", Layout(fresh, "<WidgetLayout>")},
        {"no class", Layout(fresh + Widget("name=\"New2\""))},
        {"no name", Layout(fresh + Widget("class=\"Probe\""))},
        {"unknown class", Layout(fresh + Widget("class=\"Nope\" name=\"New2\""))},
        {"unknown class of a widget that exists", Layout(fresh + Widget("class=\"Nope\" name=\"Keep\""))},
        {"child without value", Layout(fresh + Widget("class=\"Probe\" name=\"New2\"", "<Left />"))},
        {"raw index above 65535", Layout(fresh + Widget("class=\"Probe\" name=\"New2\"", Value("ZZZRAWData65536", "x")))},
        {"raw index with letters", Layout(fresh + Widget("class=\"Probe\" name=\"New2\"", Value("ZZZRAWData1x", "x")))},
        {"raw index with a sign", Layout(fresh + Widget("class=\"Probe\" name=\"New2\"", Value("ZZZRAWData-1", "x")))},
        {"deep nesting", Layout(fresh + deep)},
        {"not XML", "<WidgetLayout version=\"1\"><Widget"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.xml", c.bytes);
        // All cases share one path, so the cached document is dropped to have the new bytes read.
        g_pDocumentCache->Evict("bad.xml");
        EXPECT_FALSE(Load("bad.xml"));
        Flush();
        EXPECT_EQ(Names(), (Strings{"Keep", "Screen"}));
        EXPECT_EQ(Layouts().GetLayoutSet("bad.xml"), nullptr);
        EXPECT_EQ(SetSize("base.xml"), 2u);
        EXPECT_EQ(Text("Keep", "Left"), "5.000000");
        EXPECT_EQ(Text("Screen", "Color"), "0xff000010");
    }
    EXPECT_FALSE(Load("missing.xml"));
    // Neither the successful load of base.xml nor any of the failures may reach the game's
    // notifications.
    EXPECT_EQ(hooks.calls, 0);
    EXPECT_EQ(Names(), (Strings{"Keep", "Screen"}));
}

// The Screen stands last in the file, yet it must exist before the others are attached, or A would
// hang at the top of the tree. B names a parent that does not exist and falls back to the Screen
// too.
TEST_F(LayoutFiles, ScreenComesFirstWhereverItStands)
{
    Write("a.xml", Layout(Widget("class=\"Probe\" name=\"A\"") + Widget("class=\"Probe\" name=\"B\" parent=\"Nobody\"") +
                          Widget("class=\"Screen\" name=\"Screen\"")));
    Platform::ScopedTraceCapture trace;
    ASSERT_TRUE(Load("a.xml"));
    hxWidget* screen = Layouts().FindWidget("Screen");
    EXPECT_EQ(Find("A")->GetParent(), screen);
    EXPECT_EQ(Find("B")->GetParent(), screen);
    EXPECT_EQ(SetSize("a.xml"), 3u);
    EXPECT_NE(trace.Text().find("LoadLayout(a.xml) took 0 s\n"), std::string::npos);
}

// The drawing order a file's "zOrder" gives, under the "Screen" and at the
// top of the tree without one: lower numbers first, equal ones in file
// order; a widget made later finds its place among them.
TEST_F(LayoutFiles, ZOrderFromAFileSortsTheWidgetsWithAndWithoutAScreen)
{
    for (const bool withScreen : {true, false}) {
        SCOPED_TRACE(withScreen ? "under the Screen" : "at the top");
        const std::string screen = withScreen ? Widget("class=\"Screen\" name=\"Screen\"") : "";
        // Each pass has its own file name, because the second would otherwise get the first one's
        // cached document.
        const std::string file = withScreen ? "screen.xml" : "top.xml";
        Write(file, Layout(screen + Widget("class=\"Probe\" name=\"A\"", Value("zOrder", "5")) +
                              Widget("class=\"Probe\" name=\"B\"") +
                              Widget("class=\"Probe\" name=\"C\"", Value("zOrder", "3")) +
                              Widget("class=\"Probe\" name=\"D\"", Value("zOrder", "5"))));
        ASSERT_TRUE(Load(file.c_str()));
        // Made after the load with order 4, so it has to slip in between C with 3 and A with 5.
        Probe* late = Create("E");
        late->SetProperty("zOrder", "4", 0);
        hxWidget* root = Layouts().FindWidget("Screen");
        // Without a Screen the manager itself is the container that holds the top widgets.
        Glim::WidgetContainer& parent =
            root != nullptr ? static_cast<Glim::WidgetContainer&>(*root->GetGlimWidget()) : Manager();
        Strings order;
        // Children that are not Probes are passed over, so only the test's widgets are compared.
        for (Glim::Widget* child : parent.GetChildren())
            if (auto* probe = dynamic_cast<Probe*>(child))
                order.push_back(probe->GetName());
        // B has no zOrder and sorts ahead of 3; A and D share 5 and keep their file order.
        EXPECT_EQ(order, (Strings{"B", "C", "E", "A", "D"}));
        Layouts().UnloadAll();
        // UnloadAll spares the Screen, so it is deleted by name to give the next pass an empty
        // tree.
        Layouts().DeleteWidget("Screen");
        Flush();
    }
}

TEST_F(LayoutFiles, OverlayRuleOfALayoutOverARunningScreen)
{
    const std::string screen =
        Widget("class=\"Screen\" name=\"Screen\"", Value("Color", "0xffffffff") + Value("OverlayColor", "0x80000000"));
    Write("scene.xml", Layout(Widget("class=\"Screen\" name=\"Screen\"", Value("Color", "0xff000010"))));
    Write("dialog.xml", Layout(screen + Widget("class=\"Probe\" name=\"Ok\"")));
    ASSERT_TRUE(Load("scene.xml"));
    // With overwriteScreen false the running Screen keeps its Color and takes only the
    // OverlayColor from the file.
    ASSERT_TRUE(Load("dialog.xml", false));
    EXPECT_EQ(Text("Screen", "Color"), "0xff000010");
    EXPECT_EQ(Text("Screen", "OverlayColor"), "0x80000000");
    // The existing Screen belongs to the first set only.
    EXPECT_EQ(SetSize("dialog.xml"), 1u);
    // With overwriteScreen true the same file replaces the Color as well.
    ASSERT_TRUE(Load("dialog.xml", true));
    EXPECT_EQ(Text("Screen", "Color"), "0xffffffff");
}

TEST_F(LayoutFiles, ASecondLoadAddsWhatItCreatesToTheFirstSet)
{
    Write("f.xml", Layout(Widget("class=\"Probe\" name=\"A\"", Value("Text", "one")) + Widget("class=\"Probe\" name=\"B\"")));
    ASSERT_TRUE(Load("f.xml"));
    Probe* a = Find("A");
    a->SetProperty("Text", "changed", 0);
    // With B deleted and A changed, the second load has to do both jobs: create B anew and set A's
    // text back to the file's, on the same object.
    Layouts().DeleteWidget("B");
    ASSERT_TRUE(Load("f.xml"));
    EXPECT_EQ(Find("A"), a);
    EXPECT_EQ(a->m_sText, "one");
    EXPECT_EQ(SetSize("f.xml"), 2u);
    Layouts().UnloadLayout("f.xml");
    EXPECT_TRUE(Names().empty());
}

// A name a widget of another layout set holds (an item of the bar named
// like a menu's button): the file's widget is made under it, with the
// file's properties and in the file's set; the holder is hidden and renamed
// out of the way, and the trace names both. A widget of no set (made by
// code) is updated as before.
TEST_F(LayoutFiles, AWidgetOfAnotherSetGivesItsNameToTheLayoutsWidget)
{
    Write("items.xml", Layout(Widget("class=\"Probe\" name=\"Exit\"", Value("Text", "item"))));
    Write("menu.xml", Layout(Widget("class=\"Probe\" name=\"Exit\"", Value("Text", "button")) +
                             Widget("class=\"Probe\" name=\"Free\"", Value("Text", "free"))));
    ASSERT_TRUE(Load("items.xml"));
    Probe* item = Find("Exit");
    ASSERT_NE(item, nullptr);
    // This widget is made by code and belongs to no set, so menu.xml may update it in place
    // instead of moving it aside.
    ASSERT_NE(Layouts().CreateWidget("Probe", "Free", nullptr, ""), nullptr);
    Probe* free = Find("Free");
    // A load that fails further on gives the name back.
    Write("broken.xml", Layout(Widget("class=\"Probe\" name=\"Exit\"") + Widget("name=\"NoClass\"")));
    // By the time the element without a class fails, Exit has already been claimed; the rollback
    // has to restore both the holder's name and its visibility.
    EXPECT_FALSE(Load("broken.xml"));
    EXPECT_EQ(Find("Exit"), item);
    EXPECT_EQ(Text("Exit", "Visible"), "1");
    EXPECT_EQ(Names(), (Strings{"Exit", "Free"}));

    const Platform::ScopedTraceCapture trace;
    ASSERT_TRUE(Load("menu.xml"));
    Probe* button = Find("Exit");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button, item);
    EXPECT_EQ(button->m_sText, "button");
    EXPECT_EQ(Find("Exit~1"), item);
    EXPECT_EQ(item->m_sText, "item");
    EXPECT_EQ(Text("Exit~1", "Visible"), "0");
    EXPECT_EQ(Layouts().GetLayoutSet("menu.xml")->count(button), 1u);
    EXPECT_EQ(Layouts().GetLayoutSet("items.xml")->count(item), 1u);
    EXPECT_NE(trace.Text().find("LoadLayout(menu.xml): \"Exit\" was held by a widget of items.xml, which is hidden and "
                                "renamed \"Exit~1\""),
              std::string::npos)
        << trace.Text();
    EXPECT_EQ(Find("Free"), free);
    EXPECT_EQ(free->m_sText, "free");
    // Loaded again, the file finds its own widget and moves nothing.
    ASSERT_TRUE(Load("menu.xml"));
    // The widget called Exit is now in the set of menu.xml itself, so no conflict arises and no
    // "Exit~2" appears.
    EXPECT_EQ(Find("Exit"), button);
    EXPECT_EQ(Find("Exit~2"), nullptr);
    Layouts().UnloadLayout("menu.xml");
    // Unloading does not hand the name back: the item stays "Exit~1". Free also stays, because the
    // load only updated it and did not put it in the set.
    EXPECT_EQ(Names(), (Strings{"Exit~1", "Free"}));
}

// One file named by two callers in their own letter case and separators (the
// hint's particles and the effects' hint effect) is one layout: the second
// load finds the first one's widgets as its own, moves none of them aside,
// and every spelling reaches the one set.
TEST_F(LayoutFiles, OneFileInAnySpellingIsOneLayoutSet)
{
    Write("screen/particles/hint/layout.xml",
          Layout(Widget("class=\"Probe\" name=\"Effect\"", Value("Left", "0")) +
                 Widget("class=\"Probe\" name=\"Line\"", Value("Visible", "0"))));
    const char* spellings[] = {"Screen\\Particles\\hint\\layout.xml", "screen\\Particles\\Hint\\layout.xml",
                               "SCREEN/PARTICLES/HINT/LAYOUT.XML"};
    const Platform::ScopedTraceCapture trace;
    ASSERT_TRUE(Load(spellings[0], false));
    Probe* effect = Find("Effect");
    ASSERT_NE(effect, nullptr);
    // Hides both widgets through the set. The file gives no Visible for Effect, so a reload that
    // finds the same widget leaves it at "0", while a newly made one would show "1".
    hxSetLayoutSetProperty(Layouts().GetLayoutSet(spellings[0]), "Visible", "0", 0);
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        ASSERT_TRUE(Load(spelling, false));
        EXPECT_EQ(Find("Effect"), effect);
        EXPECT_EQ(Text("Effect", "Visible"), "0");
        EXPECT_EQ(Names(), (Strings{"Effect", "Line"}));
        EXPECT_EQ(Layouts().GetLayoutSet(spelling), Layouts().GetLayoutSet(spellings[0]));
        EXPECT_EQ(SetSize(spelling), 2u);
    }
    EXPECT_EQ(trace.Text().find("was held by"), std::string::npos) << trace.Text();
    EXPECT_EQ(Layouts().m_LayoutSets.size(), 1u);
    // A fourth spelling, not used for loading, must still reach the single set and empty it.
    Layouts().UnloadLayout("screen\\particles\\hint\\layout.xml");
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(Layouts().m_LayoutSets.empty());
}

// The first load fails for want of a file, and succeeds once the file exists, so a failure is not
// remembered. After that the parsed document outlives UnloadAll: the rewritten file still yields
// "old" until the path is evicted.
TEST_F(LayoutFiles, TheCacheKeepsNoFailureAndForgetsOnEviction)
{
    EXPECT_FALSE(Load("later.xml"));
    Write("later.xml", Layout(Widget("class=\"Probe\" name=\"A\"", Value("Text", "old"))));
    ASSERT_TRUE(Load("later.xml"));
    Layouts().UnloadAll();

    Write("later.xml", Layout(Widget("class=\"Probe\" name=\"A\"", Value("Text", "new"))));
    ASSERT_TRUE(Load("later.xml"));
    EXPECT_EQ(Find("A")->m_sText, "old");
    Layouts().UnloadAll();
    g_pDocumentCache->Evict("later.xml");
    ASSERT_TRUE(Load("later.xml"));
    EXPECT_EQ(Find("A")->m_sText, "new");
}

// A probe that notes the mouse entering and leaving it, by name.
class HoverProbe : public Probe {
public:
    using Probe::Probe;
    // Static because the widgets are made by the registered class function, not by the test. It
    // points at a vector local to the test, and null turns the recording off.
    static inline Strings* s_pLog = nullptr;
    void OnMouseEnter() override { Note("enter "); }
    void OnMouseLeave() override { Note("leave "); }
    void Note(const char* event)
    {
        if (s_pLog != nullptr)
            s_pLog->push_back(event + GetName());
    }
};

// A layout loaded under the mouse: the widget on top there when the load is
// done is hovered, and it alone sees the mouse; the widget it covers, and
// one that lay there until its next place was read, never do.
TEST_F(LayoutFiles, ALoadUnderTheMouseHoversOnlyTheWidgetOnTopWhenItIsDone)
{
    Strings log;
    HoverProbe::s_pLog = &log;
    hxRegisterWidgetClass("Hover", [](const hxWidgetCreateInfo* info) -> std::unique_ptr<hxWidget> {
        return std::make_unique<HoverProbe>(*info);
    });
    const auto box = [](const char* left, const char* top, const char* size) {
        return Value("Left", left) + Value("Top", top) + Value("Width", size) + Value("Height", size);
    };
    // The mouse is at 55, 55. Front covers 40 to 80 and lies above Back, being later in the file.
    // Passing covers the point while its Left is 50, but its second Left moves it to 300 before
    // the load is done.
    Write("h.xml", Layout(Widget("class=\"Hover\" name=\"Back\"", box("0", "0", "200")) +
                          Widget("class=\"Hover\" name=\"Front\"", box("40", "40", "40")) +
                          Widget("class=\"Hover\" name=\"Passing\"", box("50", "50", "10") + Value("Left", "300"))));
    // The mouse is put in place before the load and does not move again, so the hover must come
    // from the load itself.
    Manager().MouseMove(55, 55);
    ASSERT_TRUE(Load("h.xml"));
    EXPECT_EQ(log, (Strings{"enter Front"}));
    EXPECT_EQ(Manager().m_pOverWidget, Find("Front")->GetGlimWidget());
    // The widgets outlive this test body, so their later events must not reach the vector that
    // ends with it.
    HoverProbe::s_pLog = nullptr;
}

// The same rewrite without an eviction gives "old" outside editor mode; here the second load must
// already see "new".
TEST_F(LayoutFilesEditor, EditorModeReadsTheFileAnew)
{
    Write("e.xml", Layout(Widget("class=\"Probe\" name=\"A\"", Value("Text", "old"))));
    ASSERT_TRUE(Layouts().LoadLayout("e.xml", true));
    Write("e.xml", Layout(Widget("class=\"Probe\" name=\"A\"", Value("Text", "new"))));
    ASSERT_TRUE(Layouts().LoadLayout("e.xml", true));
    EXPECT_EQ(Find("A")->m_sText, "new");
}

// Listing skips the Screen and the widget without a name, and creates nothing. LoadWidget creates
// just the one named element, puts it in no layout set, and also returns true when the document
// has no such name.
TEST_F(LayoutFiles, LoadWidgetAndListWidgets)
{
    const std::string layout = Layout(Widget("class=\"Screen\" name=\"Screen\"") +
                                      Widget("class=\"Probe\" name=\"Item1\"", Value("Left", "30")) +
                                      Widget("class=\"Probe\"") + Widget("class=\"Probe\" name=\"Item2\""));
    Write("screen/inventory/layout.xml", layout);
    std::vector<std::string> names;
    Layouts().ListLayoutWidgets("screen\\inventory\\layout.xml", &names);
    EXPECT_EQ(names, (Strings{"Item1", "Item2"}));
    EXPECT_TRUE(Names().empty());

    TiXmlDocument document;
    document.Parse(layout.c_str());
    EXPECT_TRUE(Layouts().LoadWidget(document, "Item1"));
    EXPECT_TRUE(Layouts().LoadWidget(document, "Nothing"));
    EXPECT_EQ(Names(), Strings{"Item1"});
    EXPECT_EQ(Find("Item1")->m_fX, 30.0f);
    EXPECT_EQ(Layouts().FindLayoutOfWidget("Item1"), "");
}

TEST_F(LayoutFiles, SaveLayoutReportsAFileItCannotWrite)
{
    Create("A");
    // Writing a file inside it makes "folder" a directory, which cannot be opened as a file to
    // save into.
    m_folder.Write("folder/inside.txt", "x");
    EXPECT_FALSE(Layouts().SaveLayout("folder"));
    EXPECT_TRUE(Layouts().SaveLayout("ok.xml"));
}

} // namespace
