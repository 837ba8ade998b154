// The rope: its straight start, segment lengths from images, raw data, the
// end that a "Top" or "Left" write moves, fixed steps on the game clock, ends
// that follow widgets, and values from data that would divide by zero.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/widgets/hxRope.h"

#include "engine/widgets/EffectTestSupport.h"

namespace RopeCases {

using EffectTest::DrawCall;

// Step length expected of the rope's simulation, so 30 steps cover one second of game time.
constexpr double kStep = 1.0 / 30;

// Gives each test a fresh rope from (200, 400) to (800, 400) and drives it through property text;
// results are read from its points or from the recorded draw calls.
class RopeTest : public EffectTest::EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        m_rope = Create<hxRope>("Rope", "rope");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_rope
        // without checking it.
        ASSERT_NE(m_rope, nullptr);
    }
    void Set(const char* property, const char* value) { m_rope->SetProperty(property, value, 0); }
    std::string Get(const char* property)
    {
        std::string text;
        m_rope->GetProperty(property, text);
        return text;
    }
    // Writes the last mouse position straight into the widget manager, without an event. A "Top"
    // or "Left" write picks the rope end nearer to this point, so call it before such a write.
    void MouseAt(int x, int y)
    {
        m_app->GetWidgetManager()->m_iLastMouseX = x;
        m_app->GetWidgetManager()->m_iLastMouseY = y;
    }
    // The ASSERT leaves only this helper, at the first bad point; the calling test carries on.
    void ExpectFinite()
    {
        for (const hxRopePoint& p : m_rope->GetPoints()) {
            ASSERT_TRUE(std::isfinite(p.m_fX) && std::isfinite(p.m_fY));
        }
    }

    hxRope* m_rope = nullptr;
};

TEST_F(RopeTest, NewRopeIsStraight)
{
    const auto& points = m_rope->GetPoints();
    // 30 segments need 31 points, and the 600 pixels between the ends give 600 / 30 = 20 per
    // segment.
    ASSERT_EQ(points.size(), 31u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_FLOAT_EQ(points[i].m_fX, 200.0f + 20.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(points[i].m_fY, 400.0f);
        // The rope's mass of 3 is shared by its segments: 3 / 30 = 0.1.
        EXPECT_FLOAT_EQ(points[i].m_fMass, 0.1f);
    }
    EXPECT_FLOAT_EQ(m_rope->m_fSegmentLength, 20.0f);
    // Slot 0 holds the point count, then x and y of each point follow: 1 + 2 x 31 = 63. Slot 3 is
    // thus x of point 1 and slot 62 is y of point 30; slot 63 is past the end and reads as empty.
    EXPECT_EQ(m_rope->GetRawDataCount(), 63);
    EXPECT_EQ(m_rope->GetRawData(0), "31");
    EXPECT_EQ(m_rope->GetRawData(3), "220");
    EXPECT_EQ(m_rope->GetRawData(62), "400");
    EXPECT_EQ(m_rope->GetRawData(63), "");
    EXPECT_EQ(Get("Left"), "-168.000000");
    EXPECT_EQ(m_rope->GetWidth(), 10000);
    EXPECT_EQ(m_rope->GetPropertyCount(), 25);
}

// The length is the image's width less its height, with a floor of 1: 40 - 16 = 24, while 10 - 10
// = 0 and 8 - 20 = -12 both become 1.
TEST_F(RopeTest, SegmentLengthFromTheImage)
{
    struct Case {
        int width;
        int height;
        float length;
    } cases[] = {{40, 16, 24.0f}, {10, 10, 1.0f}, {8, 20, 1.0f}};
    for (const Case& c : cases) {
        const std::string name = "seg" + std::to_string(c.width) + "x" + std::to_string(c.height);
        m_loader->Add(name + ".png", c.width, c.height);
        Set("Image", name.c_str());
        EXPECT_FLOAT_EQ(m_rope->m_fSegmentLength, c.length) << name;
    }
    // Without an image the length stays.
    Set("Image", "missing");
    EXPECT_FLOAT_EQ(m_rope->m_fSegmentLength, 1.0f);
}

TEST_F(RopeTest, RawDataWrites)
{
    m_rope->SetRawData(3, "250");
    EXPECT_FLOAT_EQ(m_rope->GetPoints()[1].m_fX, 250.0f);
    // The previous position takes the value too, so the write leaves no difference between the two
    // that could pass for motion.
    EXPECT_FLOAT_EQ(m_rope->GetPoints()[1].m_fPrevX, 250.0f);
    m_rope->SetRawData(4, "123.4567891");
    // Coordinates read back with six significant digits.
    EXPECT_EQ(m_rope->GetRawData(4), "123.457");
    const std::vector<hxRopePoint> before = m_rope->GetPoints();
    // Slot 0 is the count and cannot be written; -1 and 63 lie just outside the range, 1000 far
    // outside.
    for (int index : {0, -1, 63, 1000})
        m_rope->SetRawData(index, "99");
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(m_rope->GetPoints()[i].m_fX, before[i].m_fX);
        EXPECT_EQ(m_rope->GetPoints()[i].m_fY, before[i].m_fY);
    }
    EXPECT_EQ(m_rope->GetRawData(0), "31");
}

TEST_F(RopeTest, TopAndLeftMoveTheNearerEnd)
{
    MouseAt(210, 390);  // near the source (200, 400)
    Set("Top", "15");
    // "Top" rests at 0, so writing 15 is a move by 15: 400 + 15 = 415. It then reads 0 again,
    // which makes the next write a fresh move.
    EXPECT_EQ(Get("SourceY"), "415");
    EXPECT_EQ(Get("TargetY"), "400");
    EXPECT_EQ(Get("Top"), "0.000000");
    MouseAt(790, 400);  // near the target (800, 400)
    Set("Left", "-158");  // a drag of 10 to the right
    // "Left" rests at -168: -158 - (-168) = 10, and 800 + 10 = 810.
    EXPECT_EQ(Get("TargetX"), "810");
    EXPECT_EQ(Get("SourceX"), "200");
    EXPECT_EQ(Get("Left"), "-168.000000");
    // A layout file's own "Top" 0 and "Left" -168 move nothing.
    Set("Top", "0");
    // The mouse is still near the target, so a stray move would show in the target's position.
    Set("Left", "-168");
    EXPECT_EQ(Get("TargetX"), "810");
    EXPECT_EQ(Get("TargetY"), "400");
}

TEST_F(RopeTest, StraightRopeStaysStraight)
{
    DrawOnce(*m_rope);
    for (int frame = 0; frame < 60; ++frame) {
        Advance(1.0 / 30);
        DrawOnce(*m_rope);
    }
    for (const hxRopePoint& p : m_rope->GetPoints())
        EXPECT_NEAR(p.m_fY, 400.0f, 1e-3);
}

TEST_F(RopeTest, StepsFollowTheGameClock)
{
    // Gravity makes the steps visible, because the rope sags.
    Set("WorldG", "100");
    DrawOnce(*m_rope);
    const double start = m_rope->m_fLastStepTime;

    // A long gap catches up one second: 30 steps.
    Advance(5.0);
    DrawOnce(*m_rope);
    const double now = hxGameTime();
    // Only the last of the five seconds is simulated and the other four are dropped. The step time
    // ends at now - 1 + 30 / 30, which is now, so no backlog is left for the next draw.
    EXPECT_NEAR(m_rope->m_fLastStepTime, now - 1.0 + 30 * kStep, 1e-6);
    // Point 15 is the middle one of 31, and y grows downwards.
    EXPECT_GT(m_rope->GetPoints()[15].m_fY, 400.0f);
    EXPECT_GT(m_rope->m_fLastStepTime, start);

    // A frozen game clock runs no step.
    const std::vector<hxRopePoint> before = m_rope->GetPoints();
    const double last = m_rope->m_fLastStepTime;
    hxPauseGameTime();
    Advance(2.0);
    DrawOnce(*m_rope);
    hxResumeGameTime();
    // Exact comparison: a draw during the pause must leave the step time and the points untouched,
    // not merely close.
    EXPECT_EQ(m_rope->m_fLastStepTime, last);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(m_rope->GetPoints()[i].m_fY, before[i].m_fY);
}

TEST_F(RopeTest, AttachedEndFollowsItsWidget)
{
    auto* anchor = Create<EffectTest::Anchor>("Anchor", "hook");
    ASSERT_NE(anchor, nullptr);
    Set("TargetAttachedToWidget", "hook");
    // No widget has this name, so the source keeps its own x of 200.
    Set("SourceAttachedToWidget", "nobody");
    anchor->SetProperty("Left", "500", 0);
    anchor->SetProperty("Top", "100", 0);
    anchor->SetProperty("PointerX", "7", 0);
    anchor->SetProperty("PointerY", "9", 0);
    DrawOnce(*m_rope);
    // The end sits at the widget's corner plus its pointer offset: 500 + 7 = 507 and 100 + 9 =
    // 109.
    EXPECT_EQ(Get("TargetX"), "507");
    EXPECT_EQ(Get("TargetY"), "109");
    EXPECT_FLOAT_EQ(m_rope->GetPoints().back().m_fX, 507.0f);
    EXPECT_EQ(Get("SourceX"), "200");
    anchor->SetProperty("Left", "600", 0);
    Advance(0.1);
    DrawOnce(*m_rope);
    // The last point must lie on the moved anchor, 600 + 7, and not trail behind it.
    EXPECT_FLOAT_EQ(m_rope->GetPoints().back().m_fX, 607.0f);
}

TEST_F(RopeTest, SegmentsAreStretchedAlongTheRope)
{
    m_loader->Add("link.png", 40, 16);
    Set("Image", "link");
    Set("SegmentCount", "2");
    Set("Color", "0xff808080");
    DrawOnce(*m_rope);
    const std::vector<DrawCall> calls = m_image.Of(DrawCall::Transformed);
    ASSERT_EQ(calls.size(), 2u);
    // Segments of 300 on a straight line: stretched 300 / 24 along x.
    EXPECT_NEAR(calls[0].matrix.m[0][0], 300.0f / 24.0f, 1e-3);
    // Only the length is stretched; the thickness keeps its scale.
    EXPECT_NEAR(calls[0].matrix.m[1][1], 1.0f, 1e-4);
    // Centred on the segment, 350 in layout x.
    EXPECT_NEAR(calls[0].x + calls[0].matrix.m[0][2], 350.0f, 0.01);
    EXPECT_NEAR(calls[0].y + calls[0].matrix.m[1][2], 400.0f, 0.01);
    EXPECT_EQ(calls[0].color, Glim::Color(128, 128, 128, 255));
    EXPECT_TRUE(m_image.Of(DrawCall::Line).empty());
}

TEST_F(RopeTest, LayerZeroFollowsTheScreenZoom)
{
    hxScreen* screen = Create<hxScreen>("Screen", "Screen");
    screen->SetProperty("ScalePointX", "500", 0);
    screen->SetProperty("ScalePointY", "400", 0);
    screen->SetProperty("Scale", "2", 0);
    m_loader->Add("link.png", 40, 16);
    Set("Image", "link");
    // One segment spans the whole rope, so a single draw call shows the zoomed length and middle.
    Set("SegmentCount", "1");
    DrawOnce(*m_rope);
    std::vector<DrawCall> calls = m_image.Of(DrawCall::Transformed);
    ASSERT_EQ(calls.size(), 1u);
    // (200..800) about 500 doubled: (-100..1100), middle 500, length 1200,
    // in the widget's own coordinates (the adapter places the widget).
    EXPECT_NEAR(calls[0].matrix.m[0][2], 500.0f + 168.0f, 0.01);
    EXPECT_NEAR(calls[0].matrix.m[0][0], 1200.0f / 24.0f, 1e-2);
    Set("Layer", "1");
    DrawOnce(*m_rope);
    calls = m_image.Of(DrawCall::Transformed);
    ASSERT_EQ(calls.size(), 1u);
    // On layer 1 the zoom does not apply, and the length is the plain 600.
    EXPECT_NEAR(calls[0].matrix.m[0][0], 600.0f / 24.0f, 1e-2);
}

class RopeEditorTest : public EffectTest::EditorEffectFixture {};

TEST_F(RopeEditorTest, CrossesAndLinesWithoutAnImage)
{
    auto* rope = Create<hxRope>("Rope", "rope");
    rope->SetProperty("SegmentCount", "3", 0);
    DrawOnce(*rope);
    const std::vector<DrawCall> lines = m_image.Of(DrawCall::Line);
    // Two lines make the cross at each end, then comes one per segment: 4 + 3. The source's cross
    // is red with arms of 20 (400 - 20 = 380), the target's is green (800 - 20 to 800 + 20).
    ASSERT_EQ(lines.size(), 4u + 3u);
    EXPECT_EQ(lines[0].color, Glim::Color(255, 0, 0, 255));
    EXPECT_EQ(lines[0].x1, 200);
    EXPECT_EQ(lines[0].y1, 380);
    EXPECT_EQ(lines[2].color, Glim::Color(0, 255, 0, 255));
    EXPECT_EQ(lines[3].x1, 780);
    EXPECT_EQ(lines[3].x2, 820);
    EXPECT_TRUE(m_image.Of(DrawCall::Transformed).empty());
}

// --- Data that would divide by zero. ---

TEST_F(RopeTest, BadSegmentCountAndMassAreIgnored)
{
    struct Case {
        const char* property;
        const char* value;
    } cases[] = {{"SegmentCount", "0"}, {"SegmentCount", "-4"}, {"SegmentCount", "2000000000"},
                 {"Mass", "0"},         {"Mass", "-2"},         {"Mass", "nan"},
                 {"Mass", "1e999"}};
    // The cases share one rope, so both properties are checked after each write: a rejected value
    // must disturb neither. "1e999" is beyond the range of a double.
    for (const Case& c : cases) {
        Set(c.property, c.value);
        EXPECT_EQ(Get("SegmentCount"), "30") << c.property << " " << c.value;
        EXPECT_EQ(Get("Mass"), "3.000000") << c.property << " " << c.value;
        EXPECT_EQ(m_rope->GetPoints().size(), 31u);
    }
    Set("SegmentCount", "5");
    EXPECT_EQ(m_rope->GetPoints().size(), 6u);
}

TEST_F(RopeTest, ImageNotWiderThanTallStaysFinite)
{
    m_loader->Add("tall.png", 8, 20);
    Set("Image", "tall");
    Set("SegmentCount", "2");
    DrawOnce(*m_rope);
    for (const DrawCall& call : m_image.Of(DrawCall::Transformed)) {
        EXPECT_TRUE(std::isfinite(call.matrix.m[0][0]));
        // The segment length has its floor of 1 here, so each 300 pixel segment is stretched by
        // 300 / 1.
        EXPECT_NEAR(call.matrix.m[0][0], 300.0f, 1e-2);
    }
}

// With both ends on one spot the segments have no length, and dividing by that length would give
// nan.
TEST_F(RopeTest, ZeroLengthSegmentsStayFinite)
{
    Set("StopD", "-1");
    Set("TargetX", "200");
    Set("TargetY", "400");
    Set("SegmentCount", "4");  // every point on the source
    DrawOnce(*m_rope);
    Advance(0.5);
    DrawOnce(*m_rope);
    ExpectFinite();
}

} // namespace
