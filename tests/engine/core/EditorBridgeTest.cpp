/*
 * Drives the editor bridge through the messages an editor would send and checks what comes back:
 * the answer of the send, the widget names left in the layout manager, and the codes and lines
 * collected in m_editor. Tables of cases run in order against one engine, so a case may depend on
 * what an earlier one left behind. Refused requests matter as much as accepted ones, because they
 * have to leave widgets and files as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/AdapterTestSupport.h"
#include "engine/core/hxEditorBridge.h"
#include "platform/system/Module.h"
#include "platform/system/Trace.h"

namespace EditorBridgeCases {

using namespace AdapterTest;
using Strings = std::vector<std::string>;

class EditorBridge : public EditorFixture {
protected:
    // Goes to every receiver without a name, so the result is the first non-zero answer, or 0 when
    // nobody gives one.
    int Send(hxEditorMessage& message) { return hxSendMessage(&message, hxDeliverEveryone, nullptr); }
    // The message type is the only difference between saving and loading here, so callers name it
    // explicitly.
    template <class Message>
    int SendPath(const std::string& path)
    {
        Message message;
        message.path = path;
        return Send(message);
    }
};

TEST_F(EditorBridge, WithoutModuleOrEntryEditorModeGoesOnWithoutCallback)
{
    struct Case {
        const char* what;
        std::string path;
    };
    // The second case needs a library that does load but has no StartEditor. It is added only
    // where the system library can be found.
    std::optional<std::string> libc = Platform::FindSystemLibrary("libc.so.6");
    std::vector<Case> cases = {{"no module", m_folder.String() + "/editor.so"}};
    if (libc)
        cases.push_back({"no StartEditor", *libc});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::ScopedTraceCapture trace;
        hxLoadEditorFrom(m_app.get(), c.path);
        EXPECT_TRUE(hxIsEditorMode());
        // Both must be null in the libc case too: a module without the entry point may not leave
        // its handle behind.
        EXPECT_EQ(Layouts().m_pfnEditorCallback, nullptr);
        EXPECT_EQ(Layouts().m_hEditorModule, nullptr);
        const std::string text = trace.Text();
        // A failed load writes exactly one trace line. The capture is made anew for each case, so
        // the lines don't add up.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST_F(EditorBridge, CreateChecksClassAndName)
{
    // Listening starts before the screen is made, because the creation of the screen is counted at
    // the end as well.
    ListenAsEditor();
    MakeScreen();
    struct Case {
        const char* className;
        const char* name;
        bool created;
    };
    const std::string longName(260, 'n');
    const Case cases[] = {
        {"Probe", "Lamp", true},
        {"Probe", "Lamp", false},  // taken
        {"Nope", "Other", false},
        {nullptr, "Other", false},
        {"Probe", nullptr, false},
        {"Probe", longName.c_str(), false},
    };
    // A refused creation also answers 0, so the number of names is what tells success from
    // refusal. The second Lamp fails only because the first one is still there.
    for (const Case& c : cases) {
        const size_t before = Names().size();
        hxMsgCreateWidget create;
        create.className = c.className;
        create.widgetName = c.name;
        EXPECT_EQ(Send(create), 0);
        EXPECT_EQ(Names().size(), before + (c.created ? 1 : 0)) << (c.name != nullptr ? c.name : "(null)");
    }
    // The message names no parent, yet the new widget ends up under the screen.
    EXPECT_EQ(Find("Lamp")->GetParent(), Layouts().FindWidget("Screen"));
    // One report is for the screen and one for the first Lamp; the five refused requests report
    // nothing.
    EXPECT_EQ(std::count(m_editor.codes.begin(), m_editor.codes.end(), hxMsg_WidgetCreated), 2);
}

TEST_F(EditorBridge, RenameAndDeleteOnlyWhatExists)
{
    ListenAsEditor();
    Create("A");
    Create("B");
    struct Case {
        std::string from, to;
        Strings names;
    };
    // The first four renames must leave A and B alone, or the last one would not find A. The name
    // with an embedded zero byte is two characters long and must not be cut down to a match for A.
    // After the last rename the list reads B, C because names come back sorted.
    const Case cases[] = {
        {"A", "B", {"A", "B"}},                  // taken
        {"Z", "C", {"A", "B"}},                  // unknown
        {"A", std::string(300, 'x'), {"A", "B"}}, // does not fit its field
        {std::string("A\0", 2), "C", {"A", "B"}},
        {"A", "C", {"B", "C"}},
    };
    for (const Case& c : cases) {
        hxMsgRenameWidget rename;
        rename.oldName = c.from;
        rename.newName = c.to;
        Send(rename);
        EXPECT_EQ(Names(), c.names) << c.from << " -> " << c.to.substr(0, 10);
    }
    // A rename has to change both the key the widget is found by and the name the widget itself
    // holds.
    EXPECT_EQ(Find("C")->GetName(), "C");

    // Code 28 to one widget; to no widget at all nothing happens.
    hxMsgDeleteSelf remove;
    hxSendMessage(&remove, hxDeliverNamed, "C");
    hxSendMessage(&remove, hxDeliverNamed, "Nobody");
    Flush();
    EXPECT_EQ(Names(), Strings{"B"});
}

TEST_F(EditorBridge, SaveAndLoadAnswerOneOrTwo)
{
    Write("screen/x/layout.xml", "<WidgetLayout version=\"1\"><Widget class=\"Probe\" name=\"A\" /></WidgetLayout>");
    Write("noroot.xml", "<Other />");
    struct Case {
        bool save;
        std::string path;
        int answer;
    };
    // 1 means done and 2 means refused or failed. The first load brings in A, the later saves
    // write it out, and no failed load may remove it. Backslashes work as separators, but a path
    // may not leave the base folder: in screen\..\..\escape.xml the first step up returns to the
    // base and the second goes above it.
    const Case cases[] = {
        {false, "screen\\x\\layout.xml", 1},
        {false, "noroot.xml", 2},
        {false, "missing.xml", 2},
        {true, "screen\\x\\saved.xml", 1},
        {true, "nofolder\\saved.xml", 2},
        {true, "/tmp/escape.xml", 2},
        {true, "..\\escape.xml", 2},
        {true, "screen\\..\\..\\escape.xml", 2},
        {true, "C:\\escape.xml", 2},
        {true, "", 2},
        {true, std::string(270, 'a'), 2},
        {false, "\\escape.xml", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 30));
        const int answer = c.save ? SendPath<hxMsgSaveLayout>(c.path) : SendPath<hxMsgLoadLayout>(c.path);
        EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(Names(), Strings{"A"});
    // Read from disk with forward slashes, which shows that the save with backslashes landed in
    // the real subfolder.
    EXPECT_NE(m_folder.Read("screen/x/saved.xml").find("name=\"A\""), std::string::npos);
}

TEST_F(EditorBridge, ScrollMovesTheLayersByAFractionOfTheRange)
{
    hxScreen* screen = MakeScreen();
    screen->SetProperty("Layer1Width", "2048", 0);
    screen->SetProperty("Layer2Width", "1536", 0);
    struct Case {
        float position;
        float layer1, layer2;
    };
    // A layer moves left by position times its width beyond the 1024 of the view. For layer 1 that
    // is 2048 - 1024 = 1024, so 0.5 gives -512; for layer 2 it is 512, so 0.5 gives -256.
    // Positions are held to 0 to 1, and NaN counts as 0.
    const Case cases[] = {
        {0.5f, -512.0f, -256.0f},
        {1.0f, -1024.0f, -512.0f},
        {2.0f, -1024.0f, -512.0f},
        {-1.0f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        hxMsgScrollLayers scroll;
        scroll.position = c.position;
        Send(scroll);
        EXPECT_EQ(Layouts().GetLayerOffsetX(1), c.layer1) << c.position;
        EXPECT_EQ(Layouts().GetLayerOffsetX(2), c.layer2) << c.position;
    }
}

TEST_F(EditorBridge, DescribeAllByZOrderThenName)
{
    ListenAsEditor();
    Probe* frame = Create("Frame");
    // Beta is made before Alpha with the same zOrder, so only a sort by name can put Alpha first.
    Create("Beta", frame)->SetInt("zOrder", 2, 0);
    Create("Alpha", frame)->SetInt("zOrder", 2, 0);
    Create("Zed")->SetInt("zOrder", -1, 0);
    // Drops whatever was collected during creation, so that only the answer to the next message is
    // compared.
    m_editor.lines.clear();
    hxMsgDescribeAll all;
    Send(all);
    // Zed comes first because -1 sorts as a signed number, although it is printed as 255, the same
    // value in an unsigned byte.
    EXPECT_EQ(m_editor.lines, (Strings{"20 Zed in (null) z255", "20 Frame in (null) z0", "20 Alpha in Frame z2",
                                       "20 Beta in Frame z2"}));

    m_editor.lines.clear();
    hxMsgListClasses classes;
    Send(classes);
    // Every registered class in name order: the test's and the engine's own.
    Strings expected;
    for (const std::string& name : hxListWidgetClasses())
        expected.push_back("3 " + name);
    EXPECT_EQ(m_editor.lines, expected);
    // Comparing with the registry alone would also pass if both lists were empty, so one known
    // class is looked for.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "3 Probe"), expected.end());
    EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end()));
}

TEST_F(EditorBridge, RenameFileTakesStoreNamesOnly)
{
    Write("old.xml", "<a/>");
    Glim::GroupFileStore::RegisterFile("old.xml");
    hxMsgRenameFile rename;
    rename.oldPath = "old.xml";
    rename.newPath = "../outside.xml";
    // Both refusals must leave old.xml in place, since the third attempt moves it. Success answers
    // 0 here, not 1 as for save and load.
    EXPECT_EQ(Send(rename), 2);
    rename.newPath = nullptr;
    EXPECT_EQ(Send(rename), 2);
    rename.newPath = "new.xml";
    EXPECT_EQ(Send(rename), 0);
    EXPECT_EQ(m_folder.Read("new.xml"), "<a/>");
    // The old name is gone now: a move the disk refuses answers as a refused path.
    rename.oldPath = "old.xml";
    rename.newPath = "other.xml";
    EXPECT_EQ(Send(rename), 2);
}

} // namespace
