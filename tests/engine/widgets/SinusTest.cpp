// The sine strip: its shapes, where its line goes, and a huge width that
// must not cost a step per pixel outside the clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/widgets/hxSinus.h"

#include "engine/widgets/EffectTestSupport.h"

namespace SinusCases {

using EffectTest::DrawCall;

// The y of the line's end at x (clipping may have swapped the ends).
double YAt(const DrawCall& line, double x)
{
    return line.x1 == x ? line.y1 : line.y2;
}

class SinusTest : public EffectTest::EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        m_sinus = Create<hxSinus>("Sinus", "wave");
        ASSERT_NE(m_sinus, nullptr);
        Set("Left", "0");
        Set("Top", "100");
    }
    void Set(const char* property, const char* value) { m_sinus->SetProperty(property, value, 0); }

    hxSinus* m_sinus = nullptr;
};

TEST_F(SinusTest, NewWidgetDrawsTwoPeriodsCentred)
{
    const std::vector<DrawCall> lines = DrawOnce(*m_sinus).Of(DrawCall::Line);
    ASSERT_EQ(lines.size(), 200u);
    // Starts on the centre line, 50 below the top at 100.
    EXPECT_EQ(lines[0].x1, 0);
    EXPECT_EQ(lines[0].y1, 150);
    double lowest = 1e9;
    double highest = -1e9;
    for (size_t b = 0; b < lines.size(); ++b) {
        EXPECT_EQ(std::fabs(lines[b].x2 - lines[b].x1), 1);
        lowest = std::min({lowest, lines[b].y1, lines[b].y2});
        highest = std::max({highest, lines[b].y1, lines[b].y2});
    }
    EXPECT_NEAR(lowest, 150 - 100, 1);
    EXPECT_NEAR(highest, 150 + 100, 1);
    // Two periods: back on the centre line after 50 and 100 steps.
    EXPECT_NEAR(YAt(lines[50], 50), 150, 1);
    EXPECT_NEAR(YAt(lines[100], 100), 150, 1);
    EXPECT_EQ(lines[0].color, Glim::Color(255, 255, 255, 255));
}

TEST_F(SinusTest, UnknownTypeIsFlat)
{
    Set("f_type", "3");
    for (const DrawCall& line : DrawOnce(*m_sinus).Of(DrawCall::Line)) {
        EXPECT_EQ(line.y1, 150);
        EXPECT_EQ(line.y2, 150);
    }
}

TEST_F(SinusTest, OffsetMovesOnlyThePhasedTermsOfTypeTwo)
{
    Set("f_type", "2");
    Set("f_amp", "1");
    Set("Height", "0");
    for (float u : {0.0f, 0.3f, 0.77f, 1.5f}) {
        Set("f_offset", "0");
        const float plain = m_sinus->Evaluate(u);
        Set("f_offset", "1");
        const float moved = m_sinus->Evaluate(u);
        const double x = u * 6.2831855 * 1.0;
        const double phased = (std::cos(0.5 * x + 1) + std::sin(x + 1)) - (std::cos(0.5 * x) + std::sin(x));
        EXPECT_NEAR(moved - plain, phased, 1e-5) << u;
    }
}

TEST_F(SinusTest, WidthZeroDrawsNothing)
{
    Set("Width", "0");
    EXPECT_TRUE(DrawOnce(*m_sinus).calls.empty());
    Set("Width", "-20");
    EXPECT_TRUE(DrawOnce(*m_sinus).calls.empty());
}

TEST_F(SinusTest, OnlyStepsInsideTheClipAreVisited)
{
    // The same lines come out as from every step of the strip, clipped.
    Set("Width", "700");
    Set("Left", "-300");
    const std::vector<DrawCall> drawn = DrawOnce(*m_sinus).Of(DrawCall::Line);
    float x = 0;
    float y = 0;
    float scale = 1;
    m_sinus->GetDrawPosition(&x, &y, &scale);
    Glim::Graphics graphics(&m_image);
    graphics.mTransX = x;
    graphics.mTransY = y;
    m_sinus->ClipToLayer(graphics);
    std::vector<DrawCall> expected;
    for (int b = 0; b < 1400; ++b) {
        double x1 = graphics.mTransX + static_cast<float>(b);
        double y1 = static_cast<float>(static_cast<int>(m_sinus->Evaluate(b / 700.0f))) + graphics.mTransY;
        double x2 = x1 + 1;
        double y2 = static_cast<float>(static_cast<int>(m_sinus->Evaluate((b + 1) / 700.0f))) + graphics.mTransY;
        if (graphics.ClipLine(x1, y1, x2, y2)) {
            DrawCall call(DrawCall::Line);
            call.x1 = x1;
            call.y1 = y1;
            call.x2 = x2;
            call.y2 = y2;
            expected.push_back(call);
        }
    }
    ASSERT_EQ(drawn.size(), expected.size());
    ASSERT_LT(drawn.size(), 1400u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].x1, expected[i].x1);
        EXPECT_EQ(drawn[i].y1, expected[i].y1);
        EXPECT_EQ(drawn[i].x2, expected[i].x2);
        EXPECT_EQ(drawn[i].y2, expected[i].y2);
    }

    // A width from a hostile layout: only the clip's worth of steps.
    Set("Width", "2000000000");
    EXPECT_LE(DrawOnce(*m_sinus).Of(DrawCall::Line).size(), 1030u);
}

} // namespace
