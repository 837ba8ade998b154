/*
 * Checks how the layout manager scrolls its fourteen layers and where widgets end up as a result.
 * A widget named "Screen" supplies the layer widths, and the widest layer sets the scroll range as
 * its width less 1024. ScrollLayers turns one position into an offset for each layer, and the
 * tests read offsets, widget places and layer rectangles back through the manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/EngineTestSupport.h"

namespace LayersCases {

using namespace EngineTest;

class Layers : public EngineFixture {
protected:
    void SetWidth(int width) { m_app->m_iWidth = width; }
    // Writes m_aLayerWidth by index, so the list must not be longer than that array; layers beyond
    // the list keep the widget's own default.
    TestWidget* MakeScreen(std::vector<int> widths)
    {
        TestWidget* screen = Create("Screen", nullptr, "Screen");
        for (size_t i = 0; i < widths.size(); ++i)
            screen->m_aLayerWidth[i] = widths[i];
        return screen;
    }
    std::vector<float> Offsets()
    {
        std::vector<float> offsets;
        for (int i = 0; i < hxLayoutManager::kLayerCount; ++i)
            offsets.push_back(Layouts().GetLayerOffsetX(i));
        return offsets;
    }
};

TEST_F(Layers, WithoutAScreenWidgetNothingScrolls)
{
    EXPECT_EQ(Layouts().GetLayerWidth(0), 0);
    EXPECT_EQ(Layouts().GetScrollRange(), 0);
    Layouts().ScrollLayers(300);
    EXPECT_EQ(Offsets(), std::vector<float>(14, 0.0f));
}

// A layer moves in proportion to its spare width: at position 512 of a range of 1024, layer 2
// moves (1536 - 1024) * 512 / 1024 = 256 to the left. Positions are clamped to 0..1024 first, so
// 1124 and infinity act as 1024, and NaN counts as 0.
TEST_F(Layers, ScrollMovesEachLayerByItsOwnWidth)
{
    MakeScreen({1024, 2048, 1536});
    EXPECT_EQ(Layouts().GetWidestLayer(), 1);
    EXPECT_EQ(Layouts().GetScrollRange(), 1024);
    const struct {
        float position;
        float layer1;
        float layer2;
    } cases[] = {
        {512, -512, -256}, {0, 0, 0}, {-5, 0, 0}, {1024 + 100, -1024, -512}, {NAN, 0, 0}, {1024, -1024, -512},
        {INFINITY, -1024, -512}, {-INFINITY, 0, 0},
    };
    for (const auto& c : cases) {
        Layouts().ScrollLayers(c.position);
        std::vector<float> expected(14, 0.0f);
        expected[1] = c.layer1;
        expected[2] = c.layer2;
        EXPECT_EQ(Offsets(), expected) << c.position;
        EXPECT_EQ(Layouts().GetLayerScrollX(1), -c.layer1);
    }
    EXPECT_EQ(Layouts().GetLayerScrollX(14), 0.0f);
    EXPECT_EQ(Layouts().GetLayerScrollX(static_cast<unsigned>(-1)), 0.0f);
    EXPECT_EQ(Layouts().GetLayerOffsetX(-1), 0.0f);
    EXPECT_EQ(Layouts().GetLayerOffsetX(14), 0.0f);
}

TEST_F(Layers, WidestLayerTiesGoToTheLowestIndexAndNegativeWidthsReadZero)
{
    MakeScreen({-5000, 1500, 1500, 900});
    EXPECT_EQ(Layouts().GetLayerWidth(0), 0);
    EXPECT_EQ(Layouts().GetLayerWidth(12), 0);  // the screen has no such property
    EXPECT_EQ(Layouts().GetWidestLayer(), 1);
    EXPECT_EQ(Layouts().GetScrollRange(), 476);
}

// The margin is half of what the logical width has over 1024, in whole pixels and not below zero:
// (1360 - 1024) / 2 = 168, while 1025 gives 1 / 2 = 0. Mouse X is reported less that margin, so
// 300 becomes 132.
TEST_F(Layers, MarginAndPlacementAtEachLogicalWidth)
{
    MakeScreen({2048});
    TestWidget* w = Create("W");
    const struct {
        int width;
        int margin;
    } cases[] = {{1024, 0}, {1280, 128}, {1360, 168}, {1025, 0}, {1023, 0}};
    for (const auto& c : cases) {
        SetWidth(c.width);
        EXPECT_EQ(hxScreenMarginX(), c.margin) << c.width;
        Layouts().ScrollLayers(0);
        EXPECT_EQ(w->m_fX, static_cast<float>(c.margin)) << c.width;
        // The scroll range depends on the content width only.
        Layouts().ScrollLayers(512);
        EXPECT_EQ(w->m_fX, static_cast<float>(c.margin) - 512.0f) << c.width;
    }
    Manager().m_iLastMouseX = 300;
    Manager().m_iLastMouseY = 40;
    SetWidth(1024);
    EXPECT_EQ(hxMouseX(), 300);
    SetWidth(1360);
    EXPECT_EQ(hxMouseX(), 132);
    EXPECT_EQ(hxMouseY(), 40);
}

TEST_F(Layers, ScrollingPlacesEveryWidgetEvenWhenOneDeletesAnother)
{
    MakeScreen({2048});
    TestWidget* a = Create("A");
    Create("B");
    TestWidget* c = Create("C");
    // Zeroed so that only placements made by the scroll below are counted.
    a->m_iPlaced = 0;
    c->m_iPlaced = 0;
    a->m_onPlaced = [this] { Layouts().DeleteWidget("B"); };
    Layouts().ScrollLayers(100);
    EXPECT_EQ(a->m_iPlaced, 1);
    EXPECT_EQ(c->m_iPlaced, 1);
    EXPECT_EQ(c->m_fX, -100.0f);
    EXPECT_EQ(Layouts().FindWidget("B"), nullptr);
}

TEST_F(Layers, RectanglesOutsideTheFourteenLayersStayDefault)
{
    const hxRect defaultRect = hxLayoutManager::kDefaultLayerRect;
    EXPECT_EQ(defaultRect.mX, -168);
    Layouts().SetLayerRect(13, hxRect(1, 2, 3, 4));
    // 269 is 256 + 13 and would land on layer 13 if the index were cut to eight bits; the height
    // of 4 read back below shows that it does not.
    for (int i : {14, 255, 256, 269, -1})
        Layouts().SetLayerRect(i, hxRect(9, 9, 9, 9));
    hxRect rect;
    Layouts().GetLayerRect(&rect, 13);
    EXPECT_EQ(rect.mHeight, 4);
    for (int i : {0, 12, 14, 255, 269, -1}) {
        Layouts().GetLayerRect(&rect, i);
        EXPECT_EQ(rect.mX, -168) << i;
        EXPECT_EQ(rect.mWidth, 1360) << i;
        EXPECT_EQ(rect.mHeight, 768) << i;
    }
    Layouts().ResetLayerRect(-1);
    Layouts().ResetLayerRect(14);
    Layouts().GetLayerRect(&rect, 13);
    EXPECT_EQ(rect.mHeight, 4);
    Layouts().ResetLayerRect(13);
    Layouts().GetLayerRect(&rect, 13);
    EXPECT_EQ(rect.mHeight, 768);
}

} // namespace
