/*
 * Checks how a widget container orders, updates, redraws and hit-tests its children. Child order
 * is the common thread: the list runs back to front, so it decides who is updated next, which
 * neighbours a dirty widget affects and who gets the mouse. The order tests use plain local
 * widgets without a manager, while the others build a tree under the fixture's manager with Make.
 * Those tests read the results from the log that Take returns, from the dirty flags or from the
 * widget found. Setup leaves log entries and dirty marks behind, so tests call Take or ClearDirty
 * before the step they measure.
 */
#include "framework/widgets/WidgetContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WidgetTestSupport.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace WidgetTest {
namespace WidgetContainerCases {

using Glim::Widget;

// Joins the child names from back to front, so "CAB" means C is drawn first. The cast is
// unchecked: the container may hold nothing but LogWidgets.
std::string OrderOf(const Glim::WidgetContainer& container) {
    std::string order;
    for (const Widget* child : container.GetChildren()) {
        order += static_cast<const LogWidget*>(child)->mName;
    }
    return order;
}

// --- Child order ---

struct OrderCase {
    const char* name;
    // Receives the parent with A, B and C already in it. D and E are passed along but are not
    // children until the case adds them.
    std::function<void(Glim::WidgetContainer&, LogWidget& a, LogWidget& b, LogWidget& c, LogWidget& d,
                       LogWidget& e)>
        act;
    // The one-letter names from back to front after the act.
    const char* expected;
};

class WidgetOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WidgetOrderTest, ChildOrderFollowsZOrderAndHints) {
    // A, B, C have z-order 0; D has -1, E has 1. The parent starts with A, B, C.
    LogWidget a("A", nullptr), b("B", nullptr), c("C", nullptr), d("D", nullptr), e("E", nullptr);
    // Set before any AddChild, because the z-order is read when a widget is inserted or moved, as
    // the ChangedZOrder case shows.
    d.m_iZOrder = -1;
    e.m_iZOrder = 1;
    Glim::Widget parent;
    parent.AddChild(&a);
    parent.AddChild(&b);
    parent.AddChild(&c);
    GetParam().act(parent, a, b, c, d, e);
    EXPECT_EQ(OrderOf(parent), GetParam().expected);
    // The children are locals of this test, so the parent has to let go of them without deleting
    // them.
    parent.RemoveAllChildren(false, false);
}

// Moves work within a z-order group: the back or front a widget reaches is that of its own group,
// and a move relative to a widget of another group ends at the nearest place in its own.
INSTANTIATE_TEST_SUITE_P(
    Widget, WidgetOrderTest,
    ::testing::Values(
        OrderCase{"AddedInOrder", [](auto&, auto&, auto&, auto&, auto&, auto&) {}, "ABC"},
        OrderCase{"AddingAChildAgainDoesNotMoveIt",
                  [](auto& p, auto& a, auto&, auto&, auto&, auto&) { p.AddChild(&a); }, "ABC"},
        OrderCase{"SendToBack", [](auto& p, auto&, auto&, auto& c, auto&, auto&) { p.SendToBack(&c); }, "CAB"},
        OrderCase{"SendToBackThenBringToFront",
                  [](auto& p, auto&, auto&, auto& c, auto&, auto&) {
                      p.SendToBack(&c);
                      // Undoes the step before: CAB becomes ABC again.
                      p.BringToFront(&c);
                  },
                  "ABC"},
        OrderCase{"LowerZOrderAddedLastIsDrawnFirst",
                  [](auto& p, auto&, auto&, auto&, auto& d, auto&) { p.AddChild(&d); }, "DABC"},
        OrderCase{"MoveBehind", [](auto& p, auto& a, auto&, auto& c, auto&, auto&) { p.MoveBehind(&c, &a); },
                  "CAB"},
        OrderCase{"MoveInFrontOf",
                  [](auto& p, auto& a, auto& b, auto&, auto&, auto&) { p.MoveInFrontOf(&a, &b); }, "BAC"},
        OrderCase{"MoveBehindHigherZOrderStaysAmongItsOwn",
                  [](auto& p, auto& a, auto&, auto&, auto&, auto& e) {
                      p.AddChild(&e);
                      // From A B C E, A goes directly behind E. That is still the front end of the
                      // z-order 0 group, giving B C A E.
                      p.MoveBehind(&a, &e);
                  },
                  "BCAE"},
        OrderCase{"MoveInFrontOfLowerZOrderLandsFirstOfItsOwn",
                  [](auto& p, auto&, auto&, auto& c, auto& d, auto&) {
                      p.AddChild(&d);
                      // From D A B C, C goes directly in front of D and so becomes the first of
                      // the z-order 0 group, giving D C A B.
                      p.MoveInFrontOf(&c, &d);
                  },
                  "DCAB"},
        OrderCase{"ChangedZOrderCountsFromTheNextMove",
                  [](auto& p, auto&, auto&, auto& c, auto&, auto&) {
                      // Changing the field alone does not re-sort the list. SendToBack then uses
                      // the new value 5, and the back of that group lies in front of A and B, so C
                      // stays last.
                      c.m_iZOrder = 5;
                      p.SendToBack(&c);
                  },
                  "ABC"},
        OrderCase{"MovingAStrangerDoesNothing",
                  [](auto& p, auto&, auto&, auto&, auto& d, auto&) { p.BringToFront(&d); }, "ABC"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetOrder, MovesTellTheWidgetAndRemovalsDetach) {
    LogWidget a("A", nullptr), b("B", nullptr);
    Glim::Widget parent;
    parent.AddChild(&a);
    parent.AddChild(&b);
    // B moves twice, to B A and then back to A B, and is told both times. A is not told, although
    // its index changes as well.
    parent.SendToBack(&b);
    parent.MoveInFrontOf(&b, &a);
    EXPECT_EQ(b.mOrderChanged, 2);
    EXPECT_EQ(a.mOrderChanged, 0);
    EXPECT_EQ(b.m_pParent, &parent);
    parent.RemoveChild(&b);
    EXPECT_EQ(b.m_pParent, nullptr);
    EXPECT_EQ(OrderOf(parent), "A");
    // With only one of the two in the subtree, the one that is found counts as before the other.
    EXPECT_TRUE(parent.IsChildBefore(&a, &b));   // b is not in the subtree
    EXPECT_FALSE(parent.IsChildBefore(&b, &a));
    parent.RemoveChild(&a);
}

TEST(WidgetOrder, IsChildBeforeWalksDepthFirst) {
    // root: P(P1, P2), Q. P2 comes before Q although Q is a sibling of P.
    LogWidget p("P", nullptr), p1("1", nullptr), p2("2", nullptr), q("Q", nullptr);
    Glim::Widget root;
    p.AddChild(&p1);
    p.AddChild(&p2);
    root.AddChild(&p);
    root.AddChild(&q);
    EXPECT_TRUE(root.IsChildBefore(&p2, &q));
    EXPECT_FALSE(root.IsChildBefore(&q, &p2));
    // A parent comes before its own children, matching the order in which they are drawn.
    EXPECT_TRUE(root.IsChildBefore(&p, &p1));
    // The second argument makes the removal recursive, so P loses its own children too and not
    // just its place under root.
    root.RemoveAllChildren(false, true);
    EXPECT_TRUE(p.GetChildren().empty());
}

// --- Update recursion ---

struct UpdateCase {
    const char* name;
    // Runs during A's Update, with the parent and the four children.
    std::function<void(Glim::WidgetContainer&, LogWidget& a, LogWidget& b, LogWidget& c, LogWidget& d)> duringA;
    // The whole log of one tick, in order; a child that is missing here was not updated.
    Log expected;
};

class WidgetUpdateTest : public WidgetFixture, public ::testing::WithParamInterface<UpdateCase> {};

// A changes the child list from inside its own Update, while the parent is walking that list. The
// walk has to carry on from the right place even when A itself has left it or moved.
TEST_P(WidgetUpdateTest, ChangesDuringUpdateSkipNoChildAndUpdateOnce) {
    LogWidget& parent = Make("P", 0, 0, 100, 100);
    LogWidget& a = Make("A", 0, 0, 1, 1);
    LogWidget& b = Make("B", 0, 0, 1, 1);
    LogWidget& c = Make("C", 0, 0, 1, 1);
    // D is made but not added; only the case that adds a child during the update puts it under the
    // parent.
    LogWidget& d = Make("D", 0, 0, 1, 1);
    parent.AddChild(&a);
    parent.AddChild(&b);
    parent.AddChild(&c);
    mManager.AddChild(&parent);
    a.mOnUpdate = [&] { GetParam().duringA(parent, a, b, c, d); };
    // Throws away what the setup logged, so that the comparison sees the tick alone.
    Take();

    mManager.UpdateTick();
    EXPECT_EQ(Take(), GetParam().expected);

}

// The walk continues with what now follows its current place. If A moves to the front, the order
// is B C A, yet B and C still get their turn and A gets no second one. If C moves to the back, the
// order is C A B: its place is already behind the walk, so C gets no update in this tick.
INSTANTIATE_TEST_SUITE_P(
    Widget, WidgetUpdateTest,
    ::testing::Values(
        UpdateCase{"NoChange", [](auto&, auto&, auto&, auto&, auto&) {},
                   {"P.Update", "A.Update", "B.Update", "C.Update"}},
        UpdateCase{"RemovesItself", [](auto& p, auto& a, auto&, auto&, auto&) { p.RemoveChild(&a); },
                   {"P.Update", "A.Update", "B.Update", "C.Update"}},
        UpdateCase{"RemovesItselfAndTheNext",
                   [](auto& p, auto& a, auto& b, auto&, auto&) {
                       // Both the current child and the one due next are gone, so the walk must
                       // resume at C and not touch B.
                       p.RemoveChild(&a);
                       p.RemoveChild(&b);
                   },
                   {"P.Update", "A.Update", "C.Update"}},
        UpdateCase{"RemovesALaterSibling", [](auto& p, auto&, auto& b, auto&, auto&) { p.RemoveChild(&b); },
                   {"P.Update", "A.Update", "C.Update"}},
        UpdateCase{"MovesItselfToTheFront", [](auto& p, auto& a, auto&, auto&, auto&) { p.BringToFront(&a); },
                   {"P.Update", "A.Update", "B.Update", "C.Update"}},
        UpdateCase{"MovesALaterSiblingToTheBack",
                   [](auto& p, auto&, auto&, auto& c, auto&) { p.SendToBack(&c); },
                   {"P.Update", "A.Update", "B.Update"}},
        UpdateCase{"AddsAChildThatLandsAfterIt", [](auto& p, auto&, auto&, auto&, auto& d) { p.AddChild(&d); },
                   {"P.Update", "A.Update", "B.Update", "C.Update", "D.Update"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetFixture, FlagChangesSwitchUpdatesForASubtree) {
    // P removes the update bit for itself and its subtree; its child Q adds it back.
    LogWidget& p = Make("P", 0, 0, 10, 10);
    LogWidget& q = Make("Q", 0, 0, 10, 10);
    LogWidget& r = Make("R", 0, 0, 10, 10);
    LogWidget& s = Make("S", 0, 0, 10, 10);
    // The pair holds the bits to add and then the bits to remove. Changes pass down the tree, so R
    // loses updates through P without a setting of its own, while S, a sibling of P, keeps them.
    p.m_FlagsMod = {0, Glim::kWidgetFlagUpdate};
    q.m_FlagsMod = {Glim::kWidgetFlagUpdate, 0};
    p.AddChild(&q);
    p.AddChild(&r);
    mManager.AddChild(&p);
    mManager.AddChild(&s);
    Take();
    mManager.UpdateTick();
    // Q is updated although its parent is not: losing the bit silences P itself but does not stop
    // the walk into its children.
    EXPECT_EQ(Take(), (Log{"Q.Update", "S.Update"}));
    // The fractional tick obeys the same flags as the full one.
    mManager.UpdateTickFraction(0.5f);
    EXPECT_EQ(Take(), (Log{"Q.Fraction", "S.Fraction"}));

    // Bit 2 at the root marks every top-level widget dirty on each tick.
    ClearDirty();
    mManager.m_iWidgetFlags |= Glim::kWidgetFlagMarkDirty;
    EXPECT_TRUE(mManager.UpdateTick());
    // P is marked although it has no update bit, so marking dirty does not depend on updating.
    EXPECT_TRUE(p.m_bDirty);
    EXPECT_TRUE(s.m_bDirty);
}

TEST_F(WidgetFixture, DetachedSubtreeIsNotUpdated) {
    LogWidget& p = Make("P", 0, 0, 10, 10);
    LogWidget& q = Make("Q", 0, 0, 10, 10);
    p.AddChild(&q);
    Glim::FlagState state;
    // P has no manager yet, and walking the tree then updates neither it nor Q.
    p.UpdateTree(state);
    EXPECT_TRUE(Take().empty());
    mManager.AddChild(&p);
    // Q joined P before P had a manager, so adding P must hand the manager down the subtree, and
    // removing P must clear it there again.
    EXPECT_EQ(q.m_pManager, &mManager);
    mManager.RemoveChild(&p);
    EXPECT_EQ(q.m_pManager, nullptr);
    EXPECT_EQ(p.m_pManager, nullptr);
}

// --- Dirty and overlap marking ---

class WidgetDirtyTest : public WidgetFixture {
protected:
    // Back to front: Bottom (the whole area), Back (0..50), Low (10..30),
    // High (25..45, over Low), Far (70..80, over Bottom only); all opaque.
    // Low has a child, Inner.
    void SetUp() override {
        mManager.AddChild(&Make("Bottom", 0, 0, 100, 100));
        mManager.AddChild(&Make("Back", 0, 0, 50, 50));
        mManager.AddChild(&Make("Low", 10, 10, 20, 20));
        mManager.AddChild(&Make("High", 25, 25, 20, 20));
        mManager.AddChild(&Make("Far", 70, 70, 10, 10));
        Low().AddChild(&Make("Inner", 5, 5, 5, 5));
        ClearDirty();
    }
    // These accessors rely on the order of the Make calls in SetUp: Bottom is 0, Back is 1, and
    // Inner, made last, is 5. A widget inserted in between shifts the indices after it.
    LogWidget& Back() { return *mWidgets[1]; }
    LogWidget& Low() { return *mWidgets[2]; }
    LogWidget& High() { return *mWidgets[3]; }
    LogWidget& Far() { return *mWidgets[4]; }
    LogWidget& Inner() { return *mWidgets[5]; }
    // Lists the dirty direct children of the manager from back to front, each name followed by a
    // space. Inner never appears, as it is nested in Low.
    std::string DirtyTopLevel() {
        std::string dirty;
        for (const Widget* child : mManager.GetChildren()) {
            if (child->m_bDirty) {
                dirty += static_cast<const LogWidget*>(child)->mName + " ";
            }
        }
        return dirty;
    }
};

TEST_F(WidgetDirtyTest, NestedMarkClimbsAndMarksWhatIsInFront) {
    Inner().MarkDirty();
    EXPECT_TRUE(Inner().m_bDirty);
    // Inner covers only 15..20 and does not touch High at 25..45. High is marked because the climb
    // reaches Low, whose whole box 10..30 lies partly under High. Low is opaque, so nothing behind
    // it needs drawing.
    EXPECT_EQ(DirtyTopLevel(), "Low High ");
    EXPECT_TRUE(mManager.m_bDirty);
}

TEST_F(WidgetDirtyTest, MarkingAnAlreadyDirtyWidgetDoesNothing) {
    Low().m_bDirty = true;  // without its overlaps
    Inner().MarkDirty();
    // The climb from Inner ends at Low, which is dirty already, so High is not reached. Code that
    // sets the flag directly therefore suppresses the overlap marking too.
    EXPECT_EQ(DirtyTopLevel(), "Low ");
}

TEST_F(WidgetDirtyTest, TranslucentWidgetMarksWhatIsBehindItDownToACoveringBackdrop) {
    High().m_bTranslucent = true;
    High().MarkDirty();
    // Low is partly under High; Back covers High wholly and stops the walk,
    // so Bottom is not redrawn.
    EXPECT_EQ(DirtyTopLevel(), "Back Low High ");
}

TEST_F(WidgetDirtyTest, HidingStopsAtTheOpaqueBackdropUnlessItIsSeeThrough) {
    High().SetVisible(false);
    EXPECT_EQ(DirtyTopLevel(), "Back Low High ");
    High().SetVisible(true);
    ClearDirty();
    Back().m_bSeeThrough = true;
    High().SetVisible(false);
    // The walk now passes Back and reaches Bottom. Redrawing Bottom (0..100) paints over what lies
    // in front of it, so even Far at 70..80, which High never touched, has to be drawn again.
    EXPECT_EQ(DirtyTopLevel(), "Bottom Back Low High Far ");
}

TEST_F(WidgetDirtyTest, RemovingAndResizingRedrawTheOldArea) {
    mManager.RemoveChild(&High());
    // High is no longer a child and so is not listed, but the area it leaves must be repainted
    // from Back upwards.
    EXPECT_EQ(DirtyTopLevel(), "Back Low ");
    EXPECT_EQ(High().m_pManager, nullptr);
    ClearDirty();
    Far().Resize(70, 70, 10, 10);  // unchanged
    EXPECT_EQ(DirtyTopLevel(), "");
    // Back at 0..50 covers both the old span 10..30 and the new one 12..32, so Bottom stays clean.
    Low().Move(12, 10);
    EXPECT_EQ(DirtyTopLevel(), "Back Low ");
    EXPECT_EQ(Low().GetRect(), Glim::Rect(12, 10, 20, 20));
}

// A widget that draws past its box (a turned picture) counts by what it
// draws: a widget behind it redrawn under that drawing draws it again.
TEST_F(WidgetDirtyTest, AWidgetDrawingPastItsBoxIsRedrawnOverWhatItCovers) {
    // The drawing spans 40..90 and meets High (25..45) at 40..45, whereas Far's own box at 70..80
    // would not.
    Far().mDrawRect = Glim::Rect(40, 40, 50, 50);
    High().MarkDirty();
    EXPECT_EQ(DirtyTopLevel(), "High Far ");
}

// --- Hit test ---

struct HitCase {
    const char* name;
    int x, y;
    const char* expected;  // "" for none
    // Relative to the top-left corner of the widget that was hit. They are compared only on a hit,
    // so the zeros in the missing cases mean nothing.
    int localX, localY;
};

class WidgetHitTest : public WidgetFixture, public ::testing::WithParamInterface<HitCase> {
protected:
    void SetUp() override {
        // Inset: 10 x 10 at (0, 0) with insets 2 on every side.
        LogWidget& inset = Make("Inset", 0, 0, 10, 10);
        // Leaves 2..7 as the sensitive range on both axes: 7 still hits, 8 misses.
        inset.m_Insets = {2, 2, 2, 2};
        // Panel at (20.7, 20) holding Child at (5, 5); Panel itself is not
        // mouse-visible.
        LogWidget& panel = Make("Panel", 20.7f, 20, 30, 30);
        panel.m_bMouseVisible = false;
        LogWidget& child = Make("Child", 5, 5, 10, 10);
        panel.AddChild(&child);
        // Hidden parent at (60, 0) with a visible child.
        LogWidget& hidden = Make("Hidden", 60, 0, 20, 20);
        // Hiding takes the whole subtree out of the search, unlike the panel's mouse setting,
        // which excludes the panel alone.
        hidden.m_bVisible = false;
        hidden.AddChild(&Make("Orphan", 0, 0, 20, 20));
        // Back and Front overlap at (60..70, 60..70); Front sits at a fractional x.
        mManager.AddChild(&Make("Back", 50, 50, 20, 20));
        mManager.AddChild(&Make("Front", 59.5f, 60, 20, 20));
        // Masked: removes the mouse bit for its subtree.
        LogWidget& masked = Make("Masked", 0, 80, 20, 20);
        // Under does not add the bit back, so a point inside both widgets finds neither.
        masked.m_FlagsMod = {0, Glim::kWidgetFlagMouse};
        masked.AddChild(&Make("Under", 0, 0, 20, 20));
        // Added after Back and Front and so in front of them, but their boxes do not overlap those
        // two, which leaves the overlap case undisturbed.
        for (LogWidget* w : {&inset, &panel, &hidden, &masked}) {
            mManager.AddChild(w);
        }
    }
};

TEST_P(WidgetHitTest, FindsTheFrontMostMouseWidget) {
    const HitCase& c = GetParam();
    // Starts as true, so the search must actively write false when it finds nothing.
    bool found = true;
    int localX = -99, localY = -99;
    Widget* hit = mManager.FindChildAt(c.x, c.y, mManager.GetCurrentFlags(), &found, &localX, &localY);
    const std::string name = hit ? static_cast<LogWidget*>(hit)->mName : "";
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(found, hit != nullptr);
    if (hit != nullptr) {
        EXPECT_EQ(localX, c.localX);
        EXPECT_EQ(localY, c.localY);
    }
}

// Local coordinates truncate after subtracting the position: Front at x 59.5 hit at 65 gives 5.5,
// reported as 5.
INSTANTIATE_TEST_SUITE_P(
    Widget, WidgetHitTest,
    ::testing::Values(HitCase{"InsetTopLeftHits", 2, 2, "Inset", 2, 2},
                      HitCase{"InsetBottomRightHits", 7, 7, "Inset", 7, 7},
                      HitCase{"InsetRightEdgeMisses", 8, 5, "", 0, 0},
                      HitCase{"InsetLeftBorderMisses", 1, 5, "", 0, 0},
                      // 26 - 20.7 = 5.3 truncates to 5 inside the panel.
                      HitCase{"ChildOfNonMouseVisibleParent", 26, 26, "Child", 0, 1},
                      HitCase{"NonMouseVisibleParentItself", 22, 22, "", 0, 0},
                      HitCase{"ChildOfHiddenParent", 65, 5, "", 0, 0},
                      HitCase{"FrontWinsOverBack", 65, 65, "Front", 5, 5},
                      HitCase{"BackWhereFrontIsAbsent", 52, 52, "Back", 2, 2},
                      HitCase{"MaskedSubtree", 5, 85, "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetFixture, DisabledWidgetIsFoundButNotReturnedByTheManager) {
    LogWidget& back = Make("Back", 0, 0, 50, 50);
    LogWidget& front = Make("Front", 0, 0, 20, 20);
    mManager.AddChild(&back);
    mManager.AddChild(&front);
    front.SetDisabled(true);
    // The disabled front widget still stops the search.
    EXPECT_EQ(mManager.FindChildAt(5, 5, mManager.GetCurrentFlags(), nullptr, nullptr, nullptr), &front);
    // The search stops at the disabled widget and the manager turns it into no result, so a click
    // on it does not fall through to Back.
    EXPECT_EQ(mManager.FindWidgetAt(5, 5, nullptr, nullptr), nullptr);
    // Outside Front's 20 x 20 box, Back is found as usual.
    EXPECT_EQ(mManager.FindWidgetAt(30, 30, nullptr, nullptr), &back);
}

}  // namespace
}  // namespace WidgetTest
