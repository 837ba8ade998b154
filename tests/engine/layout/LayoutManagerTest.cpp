/*
 * Covers the layout manager's registry of named widgets and the layout sets that group them:
 * creation, lookup, renaming, detaching, unloading and shutdown. Deletion has two stages that the
 * tests keep apart: DeleteWidget takes the name and the tree links away at once, while the object
 * is destroyed by the time Flush returns. Names are listed in byte order, and unloading destroys
 * in that order too. Recording hooks and an editor callback show which notifications go out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineTestSupport.h"

namespace LayoutManagerCases {

using namespace EngineTest;
using Names = std::vector<std::string>;

class LayoutManager : public EngineFixture {
protected:
    // Collects the codes the hub delivers to the editor callback.
    void ListenAsEditor()
    {
        // The callback captures nothing, so it reaches this fixture's vector through the static
        // pointer, which must be set before any message arrives.
        g_codes = &m_codes;
        Layouts().m_pfnEditorCallback = [](hxEditorMessage* message, int, const char*) {
            g_codes->push_back(message->code);
            return 0;
        };
    }
    void TearDown() override
    {
        // The callback writes through g_codes without a null check, so it has to be removed before
        // the pointer is cleared.
        Layouts().m_pfnEditorCallback = nullptr;
        g_codes = nullptr;
        EngineFixture::TearDown();
    }
    static inline std::vector<int>* g_codes = nullptr;
    std::vector<int> m_codes;
};

TEST_F(LayoutManager, CreatesUnderScreenAndFindsByName)
{
    ListenAsEditor();
    TestWidget* loose = Create("Loose");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetParent(), nullptr);
    EXPECT_EQ(loose->m_pParent, &Manager());  // no "Screen" yet: the manager holds it

    TestWidget* screen = Create("Screen", nullptr, "Screen");
    TestWidget* door = Create("Door", nullptr, "Test", "screen\\S01\\layout.xml");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetParent(), screen);
    EXPECT_TRUE(screen->HasChild(door));
    EXPECT_EQ(door->m_sLayoutPath, "screen\\S01\\layout.xml");
    EXPECT_STREQ(door->GetClassName(), "Test");
    EXPECT_EQ(Layouts().FindWidget("Door"), door);
    EXPECT_EQ(Layouts().FindWidget("door"), nullptr);
    EXPECT_EQ(m_codes, (std::vector<int>{hxMsg_WidgetCreated, hxMsg_WidgetCreated, hxMsg_WidgetCreated}));

    // A loose widget is deleted like any other.
    Layouts().DeleteWidget("Loose");
    EXPECT_FALSE(Manager().HasChild(loose));
    Flush();
    EXPECT_EQ(RegisteredNames(), (Names{"Door", "Screen"}));
}

// The search is case-sensitive, so "item" passes over "Item_a" and the first match is "item_a".
// For "_a" both match, and "Item_a" wins because upper-case letters sort before lower-case ones.
TEST_F(LayoutManager, FindWidgetContainingTakesTheFirstNameInByteOrder)
{
    for (const char* name : {"item_b", "Item_a", "item_a", "zitem"})
        Create(name);
    EXPECT_EQ(Layouts().FindWidgetContaining("item"), Layouts().FindWidget("item_a"));
    EXPECT_EQ(Layouts().FindWidgetContaining("_a"), Layouts().FindWidget("Item_a"));
    EXPECT_EQ(Layouts().FindWidgetContaining("none"), nullptr);
}

// Three refusals: an unknown class, a class that yields no widget, and a name already taken. Only
// the unknown class is recorded as a miss, and the Screen gains no child from any of them.
TEST_F(LayoutManager, RefusedCreationsReturnNullAndAttachNothing)
{
    Create("Screen", nullptr, "Screen");
    TestWidget* taken = Create("Taken");
    const size_t children = Find("Screen")->GetChildren().size();

    EXPECT_EQ(Layouts().CreateWidget("NoSuchClass", "A", nullptr, ""), nullptr);
    EXPECT_EQ(Layouts().CreateWidget("Broken", "B", nullptr, ""), nullptr);
    EXPECT_EQ(Layouts().CreateWidget("Test", "Taken", nullptr, ""), nullptr);
    EXPECT_EQ(Layouts().FindWidget("Taken"), taken);
    EXPECT_EQ(Find("Screen")->GetChildren().size(), children);
    EXPECT_EQ(RegisteredNames(), (Names{"Screen", "Taken"}));
    EXPECT_EQ(Platform::RecordedMisses(), Names{"class NoSuchClass"});
}

TEST_F(LayoutManager, RenameMovesTheWidgetAndItsOwnName)
{
    ListenAsEditor();
    TestWidget* a = Create("A");
    Create("B");
    m_codes.clear();
    Layouts().RenameWidget("A", "C");
    EXPECT_EQ(Layouts().FindWidget("C"), a);
    EXPECT_EQ(Layouts().FindWidget("A"), nullptr);
    EXPECT_EQ(a->GetName(), "C");
    EXPECT_EQ(m_codes, std::vector<int>{hxMsg_WidgetRenamed});

    // To a taken name, or from an unknown one: nothing happens.
    m_codes.clear();
    Layouts().RenameWidget("C", "B");
    Layouts().RenameWidget("Nobody", "D");
    Layouts().DeleteWidget("Nobody");
    EXPECT_EQ(RegisteredNames(), (Names{"B", "C"}));
    EXPECT_EQ(a->GetName(), "C");
    EXPECT_TRUE(m_codes.empty());
    // Both the rename and the deletion asked for Nobody, yet a single miss is on record.
    EXPECT_EQ(Platform::RecordedMisses(), Names{"widget Nobody"});
}

TEST_F(LayoutManager, AWidgetKeepsItsNameWhileItDeletesItselfInItsHandler)
{
    TestWidget* w = Create("Self");
    std::string nameAfter;
    w->m_onCommand = [&](TestWidget& self, hxEditorMessage*) {
        // The name passed in belongs to the widget being deleted, and its handler is still
        // running. The object must therefore stay alive until Flush; destroying it here would
        // leave both the argument and self dangling.
        g_pLayoutManager->DeleteWidget(self.GetName().c_str());
        nameAfter = self.GetName();
        return 0;
    };
    hxMsgTick message;
    hxSendMessage(&message, hxDeliverNamed, "Self");
    EXPECT_EQ(nameAfter, "Self");
    EXPECT_EQ(Layouts().FindWidget("Self"), nullptr);
    Flush();
}

TEST_F(LayoutManager, LayoutSetsGoByTheStoresNamesAndDetachedWidgetsSurviveUnloading)
{
    const std::string path = "screen\\S01\\layout.xml";
    // The reference is kept while another set is opened below, so adding sets must not move
    // existing ones; the address is compared afterwards.
    hxLayoutSet& set = Layouts().OpenLayoutSet(path);
    TestWidget* a = Create("A");
    TestWidget* b = Create("B");
    TestWidget* c = Create("C");
    set = {a, b, c};
    // B is now in two sets, and FindLayoutOfWidget reports the S01 one.
    Layouts().OpenLayoutSet("screen\\S02\\layout.xml").insert(b);

    EXPECT_EQ(Layouts().GetLayoutSet(path.c_str()), &set);
    // A path names its file as the store reads it: any letter case, either
    // separator; the key keeps the spelling the set was opened with.
    EXPECT_EQ(Layouts().GetLayoutSet("SCREEN\\S01\\LAYOUT.XML"), &set);
    EXPECT_EQ(Layouts().GetLayoutSet("screen/S01/layout.xml"), &set);
    EXPECT_EQ(Layouts().GetLayoutSet("screen\\S01\\layout.xm"), nullptr);
    EXPECT_EQ(Layouts().FindLayoutOfWidget("B"), path);

    hxSetLayoutSetProperty(&set, "Visible", "0", 0);
    EXPECT_FALSE(a->m_bVisible);
    EXPECT_FALSE(c->m_bVisible);
    // A null set is accepted and ignored, so the result of GetLayoutSet can be passed on
    // unchecked.
    hxSetLayoutSetProperty(nullptr, "Visible", "0", 0);

    // Takes B out of both sets, not just the one reported for it, so unloading S01 leaves B alive.
    Layouts().DetachWidget("B");
    Layouts().DetachWidget("Nobody");
    EXPECT_EQ(Layouts().FindLayoutOfWidget("B"), "");
    // A deleted widget leaves every set; unloading touches only the living.
    Layouts().DeleteWidget("C");
    Layouts().UnloadLayout(path.c_str());
    Layouts().UnloadLayout("never\\loaded.xml");
    Flush();
    EXPECT_EQ(RegisteredNames(), Names{"B"});
    EXPECT_EQ(Layouts().FindWidget("B"), b);
    EXPECT_EQ(b->m_pParent, &Manager());
    EXPECT_EQ(Layouts().GetLayoutSet(path.c_str()), nullptr);
}

class RecordingGame : public hxGameHooks {
public:
    void HintLeaveSkipMode() override { calls.push_back("hint"); }
    void InventoryLayoutsCleared() override { calls.push_back("inventory"); }
    void InGameMenuLayoutsCleared() override { calls.push_back("menu"); }
    int GetGameState() override { return 3; }
    Names calls;
};

class RecordingAnimations : public hxAnimationHooks {
public:
    int HandleEditorMessage(hxEditorMessage* message, int, const char*) override
    {
        codes.push_back(message->code);
        return answer;
    }
    void ClearAll() override { ++cleared; }
    std::vector<int> codes;
    int answer = 0;
    int cleared = 0;
};

// UnloadAll also deletes widgets made by code that are in no set, such as FromCode, and resets the
// layer rectangles. The Screen stays, and the game gets its three notifications in a fixed order.
TEST_F(LayoutManager, UnloadAllKeepsScreenWidgetsAndTellsTheGame)
{
    RecordingGame game;
    RecordingAnimations animations;
    hxSetGameHooks(&game);
    hxSetAnimationHooks(&animations);

    Create("Screen", nullptr, "Screen");
    Create("Backdrop", nullptr, "Test", "a.xml");
    Create("FromCode");
    Layouts().OpenLayoutSet("a.xml").insert(Find("Backdrop"));
    Layouts().SetLayerRect(2, hxRect(1, 2, 3, 4));
    Layouts().UnloadAll();
    Flush();

    EXPECT_EQ(RegisteredNames(), Names{"Screen"});
    EXPECT_EQ(game.calls, (Names{"hint", "inventory", "menu"}));
    EXPECT_EQ(animations.cleared, 1);
    EXPECT_EQ(Layouts().GetLayoutSet("a.xml"), nullptr);
    hxRect rect;
    Layouts().GetLayerRect(&rect, 2);
    EXPECT_EQ(rect.mWidth, 1360);

    // In editor mode the game hears nothing; without hooks nothing is called.
    Layouts().m_bEditorMode = true;
    Layouts().UnloadAll();
    EXPECT_EQ(game.calls.size(), 3u);
    // Both hook objects are local to this test, so they are unregistered before it ends; the last
    // UnloadAll then runs with none installed.
    hxSetGameHooks(nullptr);
    hxSetAnimationHooks(nullptr);
    Layouts().m_bEditorMode = false;
    Layouts().UnloadAll();
    EXPECT_EQ(RegisteredNames(), Names{"Screen"});
}

// Deleting a parent does not delete its children. The child loses its parent at once, before
// Flush, and keeps its own child, so the rest of the branch stays together outside the tree.
TEST_F(LayoutManager, AParentDeletedBeforeItsChildLeavesTheChildWithoutParent)
{
    Names destroyed;
    TestWidget* parent = Create("A");
    TestWidget* child = Create("B", parent);
    TestWidget* grandchild = Create("C", child);
    for (TestWidget* w : {parent, child, grandchild})
        w->m_pDestroyed = &destroyed;

    Layouts().DeleteWidget("A");
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->m_pParent, nullptr);  // out of the tree
    EXPECT_EQ(grandchild->GetParent(), child);
    Flush();
    EXPECT_EQ(destroyed, Names{"A"});

    // Deleted later, the orphan touches nothing of its dead parent.
    Layouts().DeleteWidget("B");
    Layouts().DeleteWidget("C");
    Flush();
    EXPECT_EQ(destroyed, (Names{"A", "B", "C"}));
}

// The names cover both directions: "0_child_of_z" goes before its parent Z, and "A_frame" goes
// before its child "B_knob". Either order must leave no link to a destroyed widget, and the Screen
// must end up without children.
TEST_F(LayoutManager, UnloadAllDeletesParentsAndChildrenInNameOrder)
{
    Names destroyed;
    TestWidget* screen = Create("Screen", nullptr, "Screen");
    TestWidget* frame = Create("A_frame");
    TestWidget* knob = Create("B_knob", frame);
    TestWidget* z = Create("Z", nullptr);
    TestWidget* a = Create("0_child_of_z", z);
    for (TestWidget* w : {frame, knob, z, a})
        w->m_pDestroyed = &destroyed;
    Layouts().UnloadAll();
    Flush();
    EXPECT_EQ(destroyed, (Names{"0_child_of_z", "A_frame", "B_knob", "Z"}));
    EXPECT_TRUE(screen->GetChildren().empty());
}

// A count of exactly 1 also shows that creating a widget does not refresh it.
TEST_F(LayoutManager, PreloadAllRefreshesEveryWidget)
{
    TestWidget* a = Create("A");
    TestWidget* b = Create("B");
    Layouts().PreloadAll();
    EXPECT_EQ(a->m_iRefreshed, 1);
    EXPECT_EQ(b->m_iRefreshed, 1);
}

TEST_F(LayoutManager, ShutdownDeletesTheRemainingWidgets)
{
    Names destroyed;
    TestWidget* parent = Create("P");
    TestWidget* child = Create("Q", parent);
    parent->m_pDestroyed = &destroyed;
    child->m_pDestroyed = &destroyed;
    hxShutdownEngine();
    Flush();
    EXPECT_EQ(destroyed, (Names{"P", "Q"}));
    EXPECT_TRUE(Manager().GetChildren().empty());
    // Started again because the fixture's TearDown reaches into the layout manager and needs a
    // running engine.
    hxInitEngine(m_app.get(), false);
}

} // namespace
