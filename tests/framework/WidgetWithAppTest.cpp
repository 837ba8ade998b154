// The widget tree with an application behind it: the hooks, the cursor
// request, the screen scale and deferred deletion.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WidgetTestSupport.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Clock.h"

namespace WidgetTest {
namespace WidgetWithAppCases {

using Glim::Rect;

// Puts a widget tree under an application object with stubbed hooks, to check what the manager
// does when the application has a say. The fixture hangs one logging widget under the
// application's manager; the tests then send presses, moves, ticks or draws and compare the log,
// the button state, pixels or destruction counts. A test steers the stub by setting its public
// fields before the call that reads them. The last test works without an application, as the
// contrast to deferred deletion.
class HookApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
    bool MouseDownHook(int, int, int, int) override { return mSwallowDown; }
    bool MouseUpHook(int, int, int, int) override { return mSwallowUp; }
    void UpdateCursor() override { ++mCursorUpdates; }
    // The scale is written without a null check, so a caller must pass it, while x and y may be
    // null. The last two outputs are left untouched.
    void GetScreenTransform(float* x, float* y, float* scale, float*, float*) override {
        *scale = mScale;
        if (x != nullptr) {
            *x = 0;
        }
        if (y != nullptr) {
            *y = 0;
        }
    }

    bool mSwallowDown = false;
    bool mSwallowUp = false;
    int mCursorUpdates = 0;
    float mScale = 1.0f;
};

// Declared before the application so that the widgets outlive its manager.
class WidgetWithApp : public ::testing::Test {
protected:
    // A covers 10 to 29 on both axes, so the point 15,15 used below is 5,5 in its own coordinates.
    WidgetWithApp() {
        Manager().SetMouseRects(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100));
        mA.m_fX = 10;
        mA.m_fY = 10;
        mA.m_iWidth = 20;
        mA.m_iHeight = 20;
        Manager().AddChild(&mA);
    }
    Glim::WidgetManager& Manager() { return *mApp->m_pWidgetManager; }
    Log Take() {
        Log taken;
        taken.swap(mLog);
        return taken;
    }

    // Members are built in declaration order, so the fake clock is already in place when the
    // application is constructed, and is removed only after it is gone.
    Platform::ScopedFakeClock mClock{1000000000};
    Log mLog;
    LogWidget mA{"A", &mLog};
    std::unique_ptr<HookApp> mApp = std::make_unique<HookApp>();
};

TEST_F(WidgetWithApp, SwallowedPressOrReleaseReachesNoWidget) {
    mApp->mSwallowDown = true;
    Manager().MouseDown(15, 15, Glim::kClickLeft);
    // The press also brings the pointer over A for the first time: enter and move are delivered
    // even though the hook then claims the press itself.
    EXPECT_EQ(Take(), (Log{"A.Enter", "A.Move 5,5"}));
    // The two masks differ on purpose: a claimed press counts as physically held but not as held
    // for the widgets.
    EXPECT_EQ(Manager().m_iDownButtons, 0);
    EXPECT_EQ(Manager().m_iActualDownButtons, Glim::kButtonBitLeft);
    mApp->mSwallowDown = false;
    Manager().MouseUp(15, 15, Glim::kClickLeft);
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(Manager().m_iActualDownButtons, 0);

    // A swallowed release leaves the capture and the held button in place.
    Manager().MouseDown(15, 15, Glim::kClickLeft);
    mApp->mSwallowUp = true;
    Manager().MouseUp(15, 15, Glim::kClickLeft);
    EXPECT_EQ(Take(), (Log{"A.Down 5,5 b0 c1"}));
    EXPECT_EQ(Manager().m_pCaptureWidget, &mA);
    EXPECT_EQ(Manager().m_iDownButtons, Glim::kButtonBitLeft);
    mApp->mSwallowUp = false;
    // With the hook off again, the same release goes to A, because the capture survived the
    // claimed one.
    Manager().MouseUp(15, 15, Glim::kClickLeft);
    EXPECT_EQ(Take(), (Log{"A.Up 5,5 b0 c1"}));
}

TEST_F(WidgetWithApp, FingerWidgetsRequestTheCursorOnEnterAndLeave) {
    mA.m_bShowsFinger = true;
    Manager().MouseMove(15, 15);
    EXPECT_EQ(mApp->m_iCursorKind, 11);
    EXPECT_EQ(mApp->mCursorUpdates, 1);
    Manager().MouseMove(50, 50);
    EXPECT_EQ(mApp->mCursorUpdates, 2);
    // Cleared while the pointer is outside A, so the next enter makes no request and the count
    // stays at 2.
    mA.m_bShowsFinger = false;
    Manager().MouseMove(15, 15);
    EXPECT_EQ(mApp->mCursorUpdates, 2);
}

// Fills (-5, -5, 20, 20) in its own coordinates.
class SpillWidget : public Glim::Widget {
public:
    void Draw(Glim::Graphics& graphics) override {
        graphics.mColor = Glim::Color(255, 0, 0);
        graphics.FillRect(-5, -5, 20, 20);
    }
};

// The fill spans 20 - 5 = 15 to 15 + 20 - 1 = 34 on screen. At scale 1 the clip cuts it to the
// widget's box, 20 to 29; at scale 2 all of it shows.
TEST_F(WidgetWithApp, ScreenScaleWidensTheClipAroundTheWidget) {
    struct Case {
        float scale;
        int firstRed, lastRed;  // along the row y = 25
    };
    for (const Case& c : {Case{1.0f, 20, 29}, Case{2.0f, 15, 34}}) {
        SpillWidget widget;
        widget.m_fX = 20;
        widget.m_fY = 20;
        widget.m_iWidth = 10;
        widget.m_iHeight = 10;
        auto screen = Glim::MemoryImage::Create(60, 60, nullptr);
        mApp->mScale = c.scale;
        Manager().SetDrawImage(screen.get());
        Manager().AddChild(&widget);
        Manager().DrawDirtyWidgets();
        // The widget and the image die with this pass of the loop but the manager does not, so
        // both are detached from it first.
        Manager().RemoveChild(&widget);
        Manager().SetDrawImage(nullptr);
        const uint32_t* row = screen->GetPixels() + 25 * 60;
        EXPECT_EQ(row[c.firstRed - 1], 0u) << c.scale;
        EXPECT_EQ(row[c.firstRed], 0xFFFF0000u) << c.scale;
        EXPECT_EQ(row[c.lastRed], 0xFFFF0000u) << c.scale;
        EXPECT_EQ(row[c.lastRed + 1], 0u) << c.scale;
    }
}

// Counts its destruction.
class CountedWidget : public Glim::Widget {
public:
    // The counter is written during destruction, so it must outlive the widget.
    explicit CountedWidget(int* destroyed) : mDestroyed(destroyed) {}
    ~CountedWidget() override { ++*mDestroyed; }
    int* mDestroyed;
};

TEST_F(WidgetWithApp, DeletingChildrenFromAHandlerWaitsForTheLoop) {
    int destroyed = 0;
    Glim::Widget panel;
    panel.AddChild(new CountedWidget(&destroyed));
    auto* nested = new CountedWidget(&destroyed);
    nested->AddChild(new CountedWidget(&destroyed));
    panel.AddChild(nested);
    Manager().AddChild(&panel);

    // As a handler of one of the children would: the widgets must survive
    // until the loop's deferred deletion runs.
    mA.mOnUpdate = [&] { panel.RemoveAllChildren(true, true); };
    // The tick runs A's update, which calls the handler, so the children are removed while the
    // manager is still inside its update.
    Manager().UpdateTick();
    EXPECT_TRUE(panel.GetChildren().empty());
    EXPECT_EQ(destroyed, 0);
    // Two direct children of the panel plus the one under nested.
    EXPECT_EQ(mApp->m_DeferredDeletes.size(), 3u);
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(destroyed, 3);
    // The panel is a local and the manager lives on in the fixture, so it has to be unlinked
    // before the test returns.
    Manager().RemoveChild(&panel);
}

TEST(WidgetWithoutApp, DeletingChildrenDeletesAtOnce) {
    int destroyed = 0;
    Glim::Widget panel;
    panel.AddChild(new CountedWidget(&destroyed));
    panel.AddChild(new CountedWidget(&destroyed));
    // The panel was never added to a manager, so no application can hold the deletions back: both
    // children are gone when the call returns.
    panel.RemoveAllChildren(true, false);
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace WidgetTest
