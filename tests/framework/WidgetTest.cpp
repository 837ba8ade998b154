#include "framework/widgets/Widget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"

namespace WidgetTest {
namespace WidgetCases {

using Glim::Color;
using Glim::Rect;

constexpr Color kBlack{0, 0, 0, 255};

// --- Colour table ---

TEST(WidgetColors, TableGrowsWithBlackAndOutOfRangeIndexesReadTheFallback) {
    Glim::Widget widget;
    const Color red{255, 0, 0, 255};
    const Color fallback{1, 2, 3, 4};
    widget.SetColor(5, red);
    ASSERT_EQ(widget.m_aColors.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(widget.GetColor(i), kBlack) << i;
    }
    EXPECT_EQ(widget.GetColor(5), red);

    struct Case {
        int index;
        Color expectedOr;
        Color expected;
    };
    // Negative indexes used to read before the table; they now act like
    // indexes past its end.
    for (const Case& c : {Case{5, red, red}, Case{6, fallback, kBlack}, Case{-1, fallback, kBlack},
                          Case{-1000000, fallback, kBlack}}) {
        EXPECT_EQ(widget.GetColorOr(c.index, fallback), c.expectedOr) << c.index;
        EXPECT_EQ(widget.GetColor(c.index), c.expected) << c.index;
    }

    widget.SetColor(-1, red);  // ignored
    EXPECT_EQ(widget.m_aColors.size(), 6u);

    const int rgb[][3] = {{10, 20, 30}, {40, 50, 60}};
    widget.SetColorsRGB(rgb, 2);
    ASSERT_EQ(widget.m_aColors.size(), 2u);
    EXPECT_EQ(widget.GetColor(1), Color(40, 50, 60, 255));
    const int rgba[][4] = {{1, 2, 3, 4}};
    widget.SetColorsRGBA(rgba, 1);
    EXPECT_EQ(widget.m_aColors, std::vector<Color>{fallback});
}

// --- Click codes ---

TEST(WidgetClickCodes, TranslateToButtonAndCount) {
    struct Case {
        int code;
        std::string expected;
    };
    for (const Case& c : {Case{1, "X.Up 3,4 b0 c1"}, Case{2, "X.Up 3,4 b0 c2"}, Case{-1, "X.Up 3,4 b1 c1"},
                          Case{-2, "X.Up 3,4 b1 c2"}, Case{3, "X.Up 3,4 b2 c1"}}) {
        Log log;
        LogWidget widget("X", &log);
        widget.MouseUpCode(3, 4, c.code);
        widget.MouseDownCode(3, 4, c.code);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], c.expected) << c.code;
        EXPECT_EQ(log[1], "X.Down" + c.expected.substr(4)) << c.code;
    }
    EXPECT_EQ(Glim::ClickCodeButtonBit(1), 1);
    EXPECT_EQ(Glim::ClickCodeButtonBit(-2), 2);
    EXPECT_EQ(Glim::ClickCodeButtonBit(3), 4);
}

// --- Geometry ---

TEST(WidgetGeometry, PositionsTruncateTowardZero) {
    Glim::Widget parent;
    Glim::Widget child;
    Place(parent, 10.9f, -3.7f, 50, 50);
    Place(child, 2.5f, 2.5f, 5, 5);
    parent.AddChild(&child);
    EXPECT_EQ(parent.GetRect(), Rect(10, -3, 50, 50));
    const Glim::Point absolute = child.GetAbsolutePosition();
    EXPECT_EQ(absolute.mX, 12);
    EXPECT_EQ(absolute.mY, -1);
    child.m_fOffsetX = 0.6f;
    child.m_Insets = {1, 0, 0, 2};
    EXPECT_EQ(child.GetInnerRect(), Rect(4, 2, 4, 3));  // 0.6 + 2.5 + 1 = 4.1
    EXPECT_TRUE(child.ContainsPoint(3, 7));             // 2.5 <= 3 and 7 < 7.5
    EXPECT_FALSE(child.ContainsPoint(2, 3));
    parent.RemoveChild(&child);
}

// --- Digits ---

// Records where each DrawImage lands and with which clip.
class DigitTarget : public Glim::Image {
public:
    DigitTarget() {
        mWidth = 200;
        mHeight = 50;
    }
    void DrawImage(Glim::Image*, int32_t x, int32_t y, const Rect& srcRect, const Color&, int32_t) override {
        mDraws.push_back(Rect(x, y, srcRect.mX, srcRect.mWidth));
    }
    std::vector<Rect> mDraws;  // destination x, y; source x and width
};

TEST(WidgetDigits, EachDigitIsCutFromTheStrip) {
    auto strip = Glim::MemoryImage::Create(100, 12);  // cels 10 wide
    struct Case {
        int number;
        std::vector<Rect> expected;
    };
    // Spacing 2: cels at x, x + 12, x + 24; each draw is clipped to one cel.
    for (const Case& c : {Case{0, {Rect(5, 1, 0, 10)}},
                          Case{105, {Rect(5, 1, 10, 10), Rect(17, 1, 0, 10), Rect(29, 1, 50, 10)}},
                          Case{-7, {}}}) {
        DigitTarget target;
        Glim::Graphics graphics(&target);
        Glim::Widget widget;
        widget.DrawNumberFromDigitStrip(graphics, c.number, 5, 1, strip.get(), 2);
        EXPECT_EQ(target.mDraws, c.expected) << c.number;
    }
    Glim::Widget widget;
    EXPECT_EQ(widget.CountDigits(0), 1);
    EXPECT_EQ(widget.CountDigits(2147483647), 10);
}

// --- Drawing the tree ---

// Fills its own area, or a larger area to show the clip, in one colour.
class FillWidget : public Glim::Widget {
public:
    FillWidget(Color color, Rect fill) : mColor(color), mFill(fill) {}
    void Draw(Glim::Graphics& graphics) override {
        ++mDrawCount;
        graphics.mColor = mColor;
        graphics.FillRect(mFill);
    }
    Color mColor;
    Rect mFill;
    int mDrawCount = 0;
};

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;

TEST(WidgetDrawing, ChildrenAreOffsetAndClippedToEveryAncestor) {
    // Panel at (10.7, 5), 20 x 20, drawn red; Child at (15, 15) inside it
    // fills far past its own 10 x 10 in blue; Loose at (40, 30) removes the
    // clip bit and fills past its bounds in green. The widgets outlive the
    // manager, which unlinks them.
    FillWidget panel(Color(255, 0, 0), Rect(0, 0, 20, 20));
    FillWidget child(Color(0, 0, 255), Rect(-50, -50, 200, 200));
    FillWidget loose(Color(0, 255, 0), Rect(0, 0, 30, 30));
    auto screen = Glim::MemoryImage::Create(60, 40);
    Glim::WidgetManager manager(nullptr);
    manager.SetMouseRects(Rect(0, 0, 60, 40), Rect(0, 0, 60, 40));
    manager.SetDrawImage(screen.get());
    Place(panel, 10.7f, 5, 20, 20);
    Place(child, 15, 15, 10, 10);
    Place(loose, 40, 30, 5, 5);
    loose.m_FlagsMod = {0, Glim::kWidgetFlagClip};
    panel.AddChild(&child);
    manager.AddChild(&panel);
    manager.AddChild(&loose);

    EXPECT_TRUE(manager.DrawDirtyWidgets());
    const uint32_t* pixels = screen->GetPixels();
    auto at = [&](int x, int y) { return pixels[y * 60 + x]; };
    struct Case {
        int x, y;
        uint32_t expected;
    };
    for (const Case& c : {Case{9, 5, 0u}, Case{10, 5, kRed}, Case{29, 24, kBlue}, Case{25, 20, kBlue},
                          Case{24, 20, kRed}, Case{25, 19, kRed}, Case{30, 24, 0u}, Case{29, 25, 0u},
                          Case{59, 39, kGreen}, Case{39, 39, 0u}}) {
        EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    EXPECT_FALSE(panel.m_bDirty);
    EXPECT_FALSE(child.m_bDirty);

    // Only dirty top-level widgets are drawn again, each with its subtree.
    child.MarkDirty();
    EXPECT_TRUE(manager.DrawDirtyWidgets());
    EXPECT_EQ(panel.mDrawCount, 2);
    EXPECT_EQ(child.mDrawCount, 2);
    EXPECT_EQ(loose.mDrawCount, 1);
    EXPECT_FALSE(manager.DrawDirtyWidgets());

    // A hidden parent hides its visible child.
    panel.SetVisible(false);
    EXPECT_FALSE(manager.DrawDirtyWidgets());
    EXPECT_EQ(child.mDrawCount, 2);
}

TEST(WidgetDrawing, TheMouseLayerIsDrawnLastAndWholeUntilItsWidgetsLeaveTheTree) {
    // Carried (blue) hangs in Frame (red, 20 x 20 at 10, 10), which clips
    // it, and lies under Cover (green), added later; on the mouse layer it
    // is drawn whole and over Cover, and nowhere at its place in the tree.
    FillWidget frame(Color(255, 0, 0), Rect(0, 0, 20, 20));
    FillWidget carried(Color(0, 0, 255), Rect(0, 0, 20, 20));
    FillWidget cover(Color(0, 255, 0), Rect(0, 0, 10, 10));
    auto screen = Glim::MemoryImage::Create(60, 60);
    Glim::WidgetManager manager(nullptr);
    manager.SetMouseRects(Rect(0, 0, 60, 60), Rect(0, 0, 60, 60));
    manager.SetDrawImage(screen.get());
    Place(frame, 10, 10, 20, 20);
    Place(carried, 15, 15, 20, 20);
    Place(cover, 40, 40, 10, 10);
    frame.AddChild(&carried);
    manager.AddChild(&frame);
    manager.AddChild(&cover);
    auto at = [&](int x, int y) { return screen->GetPixels()[y * 60 + x]; };
    struct Case {
        int x, y;
        uint32_t inTree, onMouseLayer;
    };
    const Case cases[] = {
        {26, 26, kBlue, kBlue},    // inside the frame
        {34, 26, 0u, kBlue},       // past the frame's edge
        {42, 42, kGreen, kBlue},   // under the later cover
        {47, 47, kGreen, kGreen},  // the cover beyond it
        {12, 12, kRed, kRed},
    };
    EXPECT_TRUE(manager.DrawDirtyWidgets());
    for (const Case& c : cases) {
        EXPECT_EQ(at(c.x, c.y), c.inTree) << "in the tree at " << c.x << "," << c.y;
    }

    manager.SetMouseLayer({&carried, nullptr});
    EXPECT_EQ(manager.GetMouseLayer(), std::vector<Glim::Widget*>{&carried});
    manager.MarkEverythingDirty();
    EXPECT_TRUE(manager.DrawDirtyWidgets());
    for (const Case& c : cases) {
        EXPECT_EQ(at(c.x, c.y), c.onMouseLayer) << "on the mouse layer at " << c.x << "," << c.y;
    }
    const int drawn = carried.mDrawCount;

    // Hidden with its frame, it is not drawn on the mouse layer either.
    frame.SetVisible(false);
    manager.MarkEverythingDirty();
    EXPECT_TRUE(manager.DrawDirtyWidgets());
    EXPECT_EQ(carried.mDrawCount, drawn);
    frame.SetVisible(true);

    // Leaving the tree, it leaves the layer; a widget of no tree never joins.
    frame.RemoveChild(&carried);
    EXPECT_TRUE(manager.GetMouseLayer().empty());
    EXPECT_FALSE(carried.m_bOnMouseLayer);
    manager.SetMouseLayer({&carried});
    EXPECT_TRUE(manager.GetMouseLayer().empty());
    manager.RemoveChild(&frame);
    manager.RemoveChild(&cover);
}

// A change is drawn again, from the bottom up, where the widget was and
// where it is, and nowhere else: the screen is painted over before each
// draw, and afterwards shows the paint outside those places and, inside
// them, what a whole draw of the tree shows. The mouse layer's widget goes
// by where the layer draws it, past its parent's clip.
TEST(WidgetDrawing, AChangeIsDrawnAgainWhereTheWidgetWasAndWhereItIs) {
    constexpr uint32_t kPaint = 0xFFFF00FF;
    FillWidget ground(Color(90, 90, 90), Rect(0, 0, 120, 100));
    FillWidget box(Color(255, 0, 0), Rect(0, 0, 10, 10));
    FillWidget far(Color(0, 0, 255), Rect(0, 0, 10, 10));
    FillWidget carried(Color(0, 255, 0), Rect(0, 0, 10, 10));
    auto screen = Glim::MemoryImage::Create(120, 100);
    auto whole = Glim::MemoryImage::Create(120, 100);
    Glim::WidgetManager manager(nullptr);
    manager.SetMouseRects(Rect(0, 0, 120, 100), Rect(0, 0, 120, 100));
    manager.SetDrawImage(screen.get());
    Place(ground, 0, 0, 120, 100);
    Place(box, 10, 10, 10, 10);
    Place(far, 80, 70, 10, 10);
    // Hangs in the box but lies outside it: clipped away in the tree.
    Place(carried, 40, 40, 10, 10);
    box.AddChild(&carried);
    ground.AddChild(&box);
    ground.AddChild(&far);
    manager.AddChild(&ground);
    manager.DrawDirtyWidgets();

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<Rect> redrawn;  // where the widget was and is
    };
    const Step steps[] = {
        {"moved", [&] { box.Move(40, 10); }, {Rect(10, 10, 10, 10), Rect(40, 10, 10, 10)}},
        {"hidden", [&] { far.SetVisible(false); }, {Rect(80, 70, 10, 10)}},
        {"shown", [&] { far.SetVisible(true); }, {Rect(80, 70, 10, 10)}},
        {"onto the mouse layer", [&] { manager.SetMouseLayer({&carried}); }, {Rect(80, 50, 10, 10)}},
        {"moved on it", [&] { carried.Move(40, 70); }, {Rect(80, 50, 10, 10), Rect(80, 80, 10, 10)}},
        {"its parent moved", [&] { box.Move(10, 10); },
         {Rect(40, 10, 10, 10), Rect(10, 10, 10, 10), Rect(80, 80, 10, 10), Rect(50, 80, 10, 10)}},
        {"off the layer", [&] { manager.SetMouseLayer({}); }, {Rect(50, 80, 10, 10)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Glim::Graphics paint(screen.get());
        paint.mColor = Color::FromArgb(kPaint);
        paint.FillRect(0, 0, 120, 100);
        step.change();
        EXPECT_TRUE(manager.DrawDirtyWidgets());
        const std::vector<uint32_t> drawn(screen->GetPixels(), screen->GetPixels() + 120 * 100);
        manager.SetDrawImage(whole.get());
        manager.DrawDirtyWidgets();
        manager.SetDrawImage(screen.get());
        manager.DrawDirtyWidgets();
        // A pixel more on each side may be drawn again.
        auto near = [&](int x, int y, int by) {
            for (const Rect& rect : step.redrawn) {
                if (x >= rect.mX - by && x < rect.mX + rect.mWidth + by && y >= rect.mY - by &&
                    y < rect.mY + rect.mHeight + by) {
                    return true;
                }
            }
            return false;
        };
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 120; ++x) {
                const uint32_t pixel = drawn[static_cast<size_t>(y) * 120 + x];
                if (near(x, y, 0)) {
                    ASSERT_EQ(pixel, whole->GetPixels()[static_cast<size_t>(y) * 120 + x]) << x << "," << y;
                } else if (!near(x, y, 1)) {
                    ASSERT_EQ(pixel, kPaint) << x << "," << y;
                }
            }
        }
    }
    manager.RemoveChild(&ground);
}

TEST(WidgetDrawing, DestinationOffsetShiftsTheWholeTree) {
    FillWidget box(Color(255, 0, 0), Rect(0, 0, 4, 4));
    auto screen = Glim::MemoryImage::Create(20, 20);
    Glim::WidgetManager manager(nullptr);
    // Content drawn 3, 2 pixels in: the tree draws shifted back by that much.
    manager.SetMouseRects(Rect(3, 2, 14, 16), Rect(0, 0, 20, 20));
    manager.SetDrawImage(screen.get());
    EXPECT_EQ(manager.m_iWidth, 20);
    EXPECT_EQ(manager.m_iHeight, 20);
    Place(box, 5, 5, 4, 4);
    manager.AddChild(&box);
    manager.DrawDirtyWidgets();
    const uint32_t* pixels = screen->GetPixels();
    EXPECT_EQ(pixels[3 * 20 + 2], kRed);
    EXPECT_EQ(pixels[6 * 20 + 5], kRed);
    EXPECT_EQ(pixels[7 * 20 + 6], 0u);
}

}  // namespace
}  // namespace WidgetTest
