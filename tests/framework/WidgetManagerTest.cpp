#include "framework/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <string>

#include "WidgetTestSupport.h"
#include "framework/widgets/Widget.h"
#include "graphics/memory/MemoryImage.h"

namespace WidgetTest {
namespace WidgetManagerCases {

using Glim::FlagsMod;
using Glim::Rect;

using WidgetManagerTest = WidgetFixture;

// --- Hover ---

TEST_F(WidgetManagerTest, HoverFollowsTheMouseAndTheTree) {
    LogWidget& a = Make("A", 10, 10, 20, 20);
    LogWidget& b = Make("B", 50, 10, 20, 20);
    mManager.AddChild(&a);
    mManager.AddChild(&b);

    mManager.MouseMove(15, 15);
    EXPECT_EQ(Take(), (Log{"A.Enter", "A.Move 5,5"}));
    mManager.MouseMove(16, 15);
    EXPECT_EQ(Take(), (Log{"A.Move 6,5"}));
    mManager.MouseMove(16, 15);
    EXPECT_EQ(Take(), Log{});
    mManager.MouseMove(55, 15);
    EXPECT_EQ(Take(), (Log{"A.Leave", "B.Enter", "B.Move 5,5"}));

    // Disabled while hovered: left at once; enabled under the mouse: back.
    b.SetDisabled(true);
    EXPECT_EQ(Take(), (Log{"B.Leave"}));
    EXPECT_FALSE(b.m_bIsOver);
    b.SetDisabled(false);
    EXPECT_EQ(Take(), (Log{"B.Enter", "B.Move 5,5"}));

    // A widget added on top under the mouse takes the hover.
    LogWidget& c = Make("C", 40, 0, 40, 40);
    mManager.AddChild(&c);
    EXPECT_EQ(Take(), (Log{"B.Leave", "C.Enter", "C.Move 15,15"}));
    c.SetVisible(false);
    EXPECT_EQ(Take(), (Log{"C.Leave", "B.Enter", "B.Move 5,5"}));

    mManager.MouseExit();
    EXPECT_EQ(Take(), (Log{"B.Leave"}));
    EXPECT_EQ(mManager.m_pOverWidget, nullptr);
}

// A batch of tree changes (a layout load) looks for the hover once, when the
// outermost batch ends: what is hovered then is what the changes one by one
// would have left, and widgets that were on top under the mouse only on the
// way never see it.
TEST_F(WidgetManagerTest, ABatchLooksForTheHoverOnceAtItsEnd) {
    LogWidget& a = Make("A", 0, 0, 100, 100);
    mManager.AddChild(&a);
    mManager.MouseMove(50, 50);
    Take();

    LogWidget& b = Make("B", 0, 0, 0, 0);
    LogWidget& c = Make("C", 0, 0, 0, 0);
    {
        Glim::HoverBatch outer(&mManager);
        mManager.AddChild(&b);
        b.Resize(40, 40, 20, 20);
        {
            Glim::HoverBatch inner(&mManager);
            mManager.AddChild(&c);
            c.Resize(45, 45, 10, 10);
        }
        // The inner batch's end is not the end: C, on top for a while, is
        // hidden again before the outer one ends.
        EXPECT_EQ(Take(), Log{});
        c.SetVisible(false);
        EXPECT_EQ(mManager.m_pOverWidget, &a);
    }
    EXPECT_EQ(Take(), (Log{"A.Leave", "B.Enter", "B.Move 10,10"}));
    EXPECT_EQ(mManager.m_pOverWidget, &b);

    // A batch whose changes leave the same widget under the mouse sends
    // nothing; one that changed nothing does not look at all.
    {
        Glim::HoverBatch batch(&mManager);
        c.Move(0, 0);
    }
    {
        Glim::HoverBatch batch(&mManager);
    }
    EXPECT_EQ(Take(), Log{});

    // A widget removed inside a batch is forgotten at once, not at the end.
    {
        Glim::HoverBatch batch(&mManager);
        mManager.RemoveChild(&b);
        EXPECT_EQ(Take(), (Log{"B.Leave"}));
        EXPECT_EQ(mManager.m_pOverWidget, nullptr);
    }
}

// --- Press, drag, release and capture ---

TEST_F(WidgetManagerTest, CaptureKeepsEveryHeldButtonOnThePressedWidget) {
    LogWidget& a = Make("A", 10, 10, 20, 20);
    LogWidget& b = Make("B", 50, 10, 20, 20);
    mManager.AddChild(&a);
    mManager.AddChild(&b);
    mManager.MouseMove(15, 15);
    Take();

    mManager.MouseDown(15, 15, Glim::kClickLeft);
    EXPECT_EQ(Take(), (Log{"A.Down 5,5 b0 c1"}));
    EXPECT_TRUE(a.m_bIsDown);
    // Dragging over B: A gets the drag and loses the hover; B gets nothing.
    mManager.MouseMove(60, 15);
    EXPECT_EQ(Take(), (Log{"A.Drag 50,5", "A.Leave"}));
    mManager.MouseMove(20, 15);
    EXPECT_EQ(Take(), (Log{"A.Drag 10,5", "A.Enter"}));
    mManager.MouseMove(60, 15);
    Take();
    // The right button pressed over B still goes to A, in A's coordinates;
    // the press's own hover tracking lets B take the hover meanwhile.
    mManager.MouseDown(60, 15, Glim::kClickRight);
    EXPECT_EQ(Take(), (Log{"B.Enter", "B.Move 10,5", "A.Down 50,5 b1 c1"}));
    // Releasing the left keeps A captured.
    mManager.MouseUp(60, 15, Glim::kClickLeft);
    EXPECT_EQ(Take(), (Log{"A.Up 50,5 b0 c1"}));
    EXPECT_EQ(mManager.m_pCaptureWidget, &a);
    mManager.MouseMove(20, 15);
    EXPECT_EQ(Take(), (Log{"B.Leave", "A.Drag 10,5", "A.Enter"}));
    mManager.MouseUp(20, 15, Glim::kClickRight);
    EXPECT_EQ(Take(), (Log{"A.Up 10,5 b1 c1"}));
    EXPECT_EQ(mManager.m_pCaptureWidget, nullptr);
    EXPECT_EQ(mManager.m_iDownButtons, 0);
}

TEST_F(WidgetManagerTest, PressOutsideEveryWidgetTurnsMovesIntoDragsUntilReleased) {
    LogWidget& a = Make("A", 10, 10, 20, 20);
    mManager.AddChild(&a);
    mManager.MouseMove(15, 15);
    mManager.MouseDown(90, 90, Glim::kClickMiddle);
    EXPECT_EQ(Take(), (Log{"A.Enter", "A.Move 5,5", "A.Leave"}));
    EXPECT_EQ(mManager.m_iDownButtons, Glim::kButtonBitMiddle);
    EXPECT_EQ(mManager.m_iLastDownButtonId, 2);
    mManager.MouseMove(15, 15);
    EXPECT_EQ(Take(), Log{});
    mManager.MouseUp(15, 15, Glim::kClickMiddle);
    EXPECT_EQ(Take(), (Log{"A.Enter", "A.Move 5,5"}));
}

TEST_F(WidgetManagerTest, NestedWidgetsGetPointsRelativeToThemselves) {
    LogWidget& panel = Make("P", 20.5f, 10, 50, 50);
    LogWidget& child = Make("C", 5, 5, 10, 10);
    panel.m_bMouseVisible = false;
    panel.AddChild(&child);
    mManager.AddChild(&panel);
    // 28 - 20.5 = 7.5 truncates to 7 in the panel, 2 in the child.
    mManager.MouseDown(28, 17, Glim::kClickLeftDouble);
    // Releases use the absolute position 20 + 5.
    mManager.MouseUp(29, 17, Glim::kClickLeft);
    EXPECT_EQ(Take(), (Log{"C.Enter", "C.Move 2,2", "C.Down 2,2 b0 c2", "C.Up 4,2 b0 c1", "C.Move 3,2"}));
}

TEST_F(WidgetManagerTest, PopupIsRemovedByAPressOutsideIt) {
    LogWidget& popup = Make("P", 10, 10, 20, 20);
    mManager.AddChild(&popup);
    mManager.m_pPopupWidget = &popup;
    mManager.MouseDown(15, 15, Glim::kClickLeft);
    mManager.MouseUp(15, 15, Glim::kClickLeft);
    EXPECT_TRUE(mManager.HasChild(&popup));
    mManager.MouseDown(50, 50, Glim::kClickLeft);
    EXPECT_FALSE(mManager.HasChild(&popup));
    EXPECT_EQ(mManager.m_pPopupWidget, nullptr);
    EXPECT_EQ(popup.m_pManager, nullptr);
}

TEST_F(WidgetManagerTest, RemovingTheCapturedFocusedWidgetReleasesIt) {
    LogWidget& a = Make("A", 10, 10, 20, 20);
    a.m_bWantsFocus = true;
    mManager.AddChild(&a);
    mManager.MouseDown(15, 15, Glim::kClickLeft);
    mManager.MouseDown(15, 15, Glim::kClickMiddle);
    EXPECT_EQ(Take(), (Log{"A.Enter", "A.Move 5,5", "A.GotFocus", "A.Down 5,5 b0 c1", "A.Down 5,5 b2 c1"}));
    mManager.RemoveChild(&a);
    EXPECT_EQ(Take(), (Log{"A.Leave", "A.Up 5,5 b0 c1", "A.Up 5,5 b2 c1", "A.LostFocus"}));
    EXPECT_EQ(mManager.m_pCaptureWidget, nullptr);
    EXPECT_EQ(mManager.m_pFocusWidget, nullptr);
    EXPECT_EQ(mManager.m_iDownButtons, 0);
    // The physical release later reaches nobody.
    mManager.MouseUp(15, 15, Glim::kClickLeft);
    EXPECT_EQ(Take(), Log{});
}

// --- Modal layers ---

TEST_F(WidgetManagerTest, ModalLayerBlocksWidgetsBelowAndRestoresFocus) {
    LogWidget& a = Make("A", 10, 10, 50, 50);
    LogWidget& dialog = Make("M", 40, 40, 30, 30);
    a.m_bWantsFocus = true;
    mManager.AddChild(&a);
    mManager.MouseDown(15, 15, Glim::kClickLeft);
    Take();

    // Opening the layer while A holds the button releases it at once.
    mManager.AddChild(&dialog);
    mManager.PushModalLayer(&dialog, mManager.m_DefaultBelowModalFlagsMod);
    EXPECT_EQ(Take(), (Log{"A.Leave", "A.Up 5,5 b0 c1", "A.LostFocus"}));
    mManager.MouseUp(15, 15, Glim::kClickLeft);
    EXPECT_EQ(Take(), Log{});

    // Below the layer: neither hit nor blocking.
    EXPECT_EQ(mManager.FindWidgetAt(15, 15, nullptr, nullptr), nullptr);
    EXPECT_EQ(mManager.FindWidgetAt(45, 45, nullptr, nullptr), &dialog);
    mManager.MouseDown(15, 15, Glim::kClickLeft);
    mManager.MouseUp(15, 15, Glim::kClickLeft);
    mManager.KeyDown(65);
    EXPECT_EQ(Take(), Log{});

    // Updating and drawing below go on.
    mManager.UpdateTick();
    EXPECT_EQ(Take(), (Log{"A.Update", "M.Update"}));

    mManager.PopModalLayer(&dialog);
    EXPECT_EQ(Take(), (Log{"A.GotFocus"}));
    EXPECT_EQ(mManager.m_pFocusWidget, &a);
    mManager.RemoveChild(&dialog);
    EXPECT_EQ(mManager.FindWidgetAt(15, 15, nullptr, nullptr), &a);
    EXPECT_TRUE(mManager.m_aModalLayers.empty());
}

TEST_F(WidgetManagerTest, LayersClosedOutOfOrderCloseWithTheUpperOne) {
    LogWidget& a = Make("A", 0, 0, 10, 10);
    LogWidget& lower = Make("L", 20, 0, 10, 10);
    LogWidget& upper = Make("U", 40, 0, 10, 10);
    mManager.AddChild(&a);
    mManager.AddChild(&lower);
    mManager.PushModalLayer(&lower, mManager.m_DefaultBelowModalFlagsMod);
    mManager.AddChild(&upper);
    mManager.PushModalLayer(&upper, mManager.m_DefaultBelowModalFlagsMod);
    EXPECT_EQ(mManager.FindWidgetAt(25, 5, nullptr, nullptr), nullptr);

    mManager.RemoveChild(&lower);
    mManager.PopModalLayer(&lower);  // not the top layer: nothing yet
    EXPECT_EQ(mManager.m_aModalLayers.size(), 2u);
    EXPECT_EQ(mManager.m_pBaseModalWidget, &upper);
    EXPECT_EQ(mManager.FindWidgetAt(5, 5, nullptr, nullptr), nullptr);

    mManager.PopModalLayer(&upper);
    EXPECT_TRUE(mManager.m_aModalLayers.empty());
    EXPECT_EQ(mManager.m_pBaseModalWidget, nullptr);
    EXPECT_EQ(mManager.m_BelowModalFlagsMod, FlagsMod{});
    EXPECT_EQ(mManager.FindWidgetAt(5, 5, nullptr, nullptr), &a);
}

// A press the top layer holds: one that nothing in front of it, nor a way
// out it leaves live, takes; beside the layer's widgets too, where nothing
// lies at all.
TEST_F(WidgetManagerTest, APressTheTopLayerHoldsReachesNothingInFrontOfIt) {
    LogWidget& below = Make("B", 0, 0, 10, 10);
    LogWidget& way = Make("W", 20, 0, 10, 10);
    LogWidget& base = Make("M", 0, 0, 0, 0);
    LogWidget& front = Make("F", 40, 0, 10, 10);
    EXPECT_FALSE(mManager.IsHeldByModalLayer(5, 5));
    for (LogWidget* w : {&below, &way, &base, &front}) {
        mManager.AddChild(w);
    }
    EXPECT_FALSE(mManager.IsHeldByModalLayer(5, 5)) << "no layer";
    mManager.PushModalLayer(&base, mManager.m_DefaultBelowModalFlagsMod, {&way});
    const struct {
        int x;
        bool held;
    } cases[] = {{5, true}, {25, false}, {45, false}, {80, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(mManager.IsHeldByModalLayer(c.x, 5), c.held) << c.x;
    }
    mManager.PopModalLayer(&base);
    EXPECT_FALSE(mManager.IsHeldByModalLayer(5, 5));
}

TEST_F(WidgetManagerTest, ModalBaseNestedInAPanelStillSplitsTheTree) {
    // The flag state above/below the base is decided in tree order during the
    // update: a later sibling of the base's parent is above.
    LogWidget& below = Make("B", 0, 0, 10, 10);
    LogWidget& panel = Make("P", 0, 0, 10, 10);
    LogWidget& base = Make("M", 0, 0, 10, 10);
    LogWidget& after = Make("F", 0, 0, 10, 10);
    panel.AddChild(&base);
    mManager.AddChild(&below);
    mManager.AddChild(&panel);
    mManager.AddChild(&after);
    mManager.PushModalLayer(&base, FlagsMod{0, Glim::kWidgetFlagUpdate});
    Take();
    mManager.UpdateTick();
    EXPECT_EQ(Take(), (Log{"M.Update", "F.Update"}));
}

// --- Keys and focus ---

TEST_F(WidgetManagerTest, TabLinksAndCtrlTab) {
    LogWidget& a = Make("A", 0, 0, 10, 10);
    LogWidget& b = Make("B", 20, 0, 10, 10);
    LogWidget& c = Make("C", 40, 0, 10, 10);
    LogWidget& d = Make("D", 60, 0, 10, 10);
    for (LogWidget* w : {&a, &b, &c, &d}) {
        mManager.AddChild(w);
    }
    a.m_pTabNext = &b;
    b.m_pTabPrevious = &a;
    b.m_pTabNext = &c;

    mManager.SetFocus(&a);
    mManager.KeyDown(Glim::kKeyTab);
    EXPECT_EQ(Take(), (Log{"A.GotFocus", "A.KeyDown 9", "A.LostFocus", "B.GotFocus"}));
    mManager.KeyUp(Glim::kKeyTab);
    mManager.KeyDown(Glim::kKeyShift);
    mManager.KeyDown(Glim::kKeyTab);
    EXPECT_EQ(Take(), (Log{"B.KeyUp 9", "B.KeyDown 16", "B.KeyDown 9", "B.LostFocus", "A.GotFocus"}));
    mManager.KeyUp(Glim::kKeyShift);
    mManager.KeyUp(Glim::kKeyTab);

    // No links: Tab does nothing.
    mManager.SetFocus(&c);
    Take();
    mManager.KeyDown(Glim::kKeyTab);
    EXPECT_EQ(Take(), (Log{"C.KeyDown 9"}));
    mManager.KeyUp(Glim::kKeyTab);
    Take();

    // With Ctrl: the Tab character goes to the default Tab widget and the
    // key-up to nobody, while the key-down still reaches the focus widget.
    mManager.KeyDown(Glim::kKeyControl);
    mManager.KeyDown(Glim::kKeyTab);
    mManager.KeyChar('\t');
    mManager.KeyUp(Glim::kKeyTab);
    EXPECT_EQ(Take(), (Log{"C.KeyDown 17", "C.KeyDown 9"}));
    mManager.m_pDefaultTab = &d;
    mManager.KeyChar('\t');
    mManager.KeyChar('x');
    EXPECT_EQ(Take(), (Log{"D.Char 9", "C.Char 120"}));
    mManager.KeyUp(Glim::kKeyControl);
    mManager.KeyChar('\t');
    mManager.MouseWheel(-2);
    EXPECT_EQ(Take(), (Log{"C.KeyUp 17", "C.Char 9", "C.Wheel -2"}));
}

TEST_F(WidgetManagerTest, KeyCodesOutsideTheTableAreDeliveredButNotRecorded) {
    LogWidget& a = Make("A", 0, 0, 10, 10);
    mManager.AddChild(&a);
    mManager.SetFocus(&a);
    Take();
    for (int key : {254, 255, 300, -1, -100000}) {
        mManager.KeyDown(key);
        EXPECT_EQ(mManager.IsKeyDown(key), key == 254) << key;
        mManager.KeyUp(key);
    }
    EXPECT_EQ(Take().size(), 10u);
}

TEST_F(WidgetManagerTest, LosingInputFocusReleasesHeldKeys) {
    LogWidget& a = Make("A", 0, 0, 10, 10);
    LogWidget& b = Make("B", 20, 0, 10, 10);
    mManager.AddChild(&a);
    mManager.AddChild(&b);
    mManager.SetFocus(&a);
    for (int key : {65, Glim::kKeyControl, Glim::kKeyTab}) {
        mManager.KeyDown(key);
    }
    Take();
    mManager.InputFocusLost();
    // Tab is skipped while Ctrl is still held (Ctrl's code comes later).
    EXPECT_EQ(Take(), (Log{"A.KeyUp 17", "A.KeyUp 65", "A.LostFocus"}));
    EXPECT_EQ(mManager.m_pFocusWidget, &a);
    EXPECT_FALSE(mManager.IsKeyDown(Glim::kKeyTab));
    mManager.InputFocusLost();
    EXPECT_EQ(Take(), Log{});

    // Without application focus a new focus widget gets no GotFocus.
    mManager.SetFocus(&b);
    EXPECT_EQ(Take(), (Log{"A.LostFocus"}));
    EXPECT_EQ(mManager.m_pFocusWidget, &b);

    // The lost-focus change applies to every hit test.
    mManager.m_LostFocusFlagsMod = {0, Glim::kWidgetFlagMouse};
    EXPECT_EQ(mManager.FindWidgetAt(25, 5, nullptr, nullptr), nullptr);
    mManager.m_bHasFocus = true;
    EXPECT_EQ(mManager.FindWidgetAt(25, 5, nullptr, nullptr), &b);

    // Focus only goes to widgets of this tree.
    LogWidget& stranger = Make("S", 0, 0, 1, 1);
    mManager.SetFocus(&stranger);
    EXPECT_EQ(mManager.m_pFocusWidget, nullptr);
    EXPECT_EQ(Take(), (Log{"B.LostFocus"}));
}

// --- Overlays and drawing ---

class OverlayWidget : public LogWidget {
public:
    OverlayWidget(std::string name, Log* log, std::vector<int> overlays)
        : LogWidget(std::move(name), log), mOverlays(std::move(overlays)) {}
    void Draw(Glim::Graphics&) override {
        Write("Draw");
        for (int priority : mOverlays) {
            QueueOverlay(priority);
        }
    }
    std::vector<int> mOverlays;
};

TEST_F(WidgetManagerTest, OverlaysLandUnderTheFirstLaterWidgetOfHigherPriority) {
    auto screen = Glim::MemoryImage::Create(100, 100);
    mManager.SetDrawImage(screen.get());
    OverlayWidget first("P1", &mLog, {5});
    OverlayWidget second("P2", &mLog, {});
    OverlayWidget third("P3", &mLog, {20, 1});
    second.m_iPriority = 10;
    for (OverlayWidget* w : {&first, &second, &third}) {
        Place(*w, 0, 0, 10, 10);
        mManager.AddChild(w);
    }
    EXPECT_TRUE(mManager.DrawDirtyWidgets());
    EXPECT_EQ(Take(), (Log{"P1.Draw", "P1.Overlay 5", "P2.Draw", "P3.Draw", "P3.Overlay 1", "P3.Overlay 20"}));
    EXPECT_TRUE(mManager.m_aOverlays.empty());
    EXPECT_EQ(mManager.m_iMinOverlayPriority, Glim::kNoOverlayPriority);
    EXPECT_EQ(mManager.m_pCurrentGraphics, nullptr);

    // Nothing dirty: nothing drawn.
    EXPECT_FALSE(mManager.DrawDirtyWidgets());
    EXPECT_EQ(Take(), Log{});
    for (OverlayWidget* w : {&first, &second, &third}) {
        mManager.RemoveChild(w);
    }
}

// --- Mouse mapping ---

TEST(WidgetMouseMapping, MapsWindowPointsIntoTheTree) {
    struct Case {
        Rect dest, source;
        int x, y, expectedX, expectedY;
    };
    for (const Case& c : {
             Case{Rect(0, 0, 1024, 768), Rect(0, 0, 512, 384), 100, 51, 200, 102},
             Case{Rect(128, 0, 768, 768), Rect(0, 0, 1024, 1024), 512, 3, 512, 2},
             Case{Rect(0, 0, 1024, 768), Rect(10, 10, 1024, 768), 5, 5, -5, -5},
             // No mapping set yet: the point is left as it is.
             Case{Rect(), Rect(), 17, 23, 17, 23},
         }) {
        Glim::WidgetManager manager(nullptr);
        manager.SetMouseRects(c.dest, c.source);
        int x = c.x;
        int y = c.y;
        manager.MapMousePoint(x, y);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

}  // namespace
}  // namespace WidgetTest
