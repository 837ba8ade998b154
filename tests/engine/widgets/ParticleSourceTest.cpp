// The particle source: emission against the game time, the fixed rectangle,
// colour and size over the lifetime, both drawing paths, and the guards for
// data that would stall, overflow or divide by zero.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/widgets/hxParticleSource.h"

#include "engine/widgets/EffectTestSupport.h"

namespace ParticleSourceCases {

using EffectTest::DrawCall;

// Every test starts with one source named "spark" that draws an 8 x 8 white picture at a constant
// size of 10, so an expected rectangle depends only on what the test itself changes.
class ParticleTest : public EffectTest::EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        m_loader->Add("dot.png", 8, 8, 0xFFFFFFFFu);
        m_source = Create<hxParticleSource>("Particle Source", "spark");
        // Stops the set-up here when the class is not registered; the lines below would use a null
        // pointer.
        ASSERT_NE(m_source, nullptr);
        Set("Image", "dot");
        Set("size_min", "10");
        Set("size_max", "10");
    }
    void Set(const char* property, const char* value) { m_source->SetProperty(property, value, 0); }
    std::string Get(const char* property)
    {
        std::string text;
        m_source->GetProperty(property, text);
        return text;
    }
    // Draws every `step` seconds for `seconds`.
    void Run(double seconds, double step)
    {
        // The small margin absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, which
        // is still below 1.0 and would otherwise cause an eleventh frame. Time moves before each
        // draw, so the first frame is already one step on.
        for (double t = 0; t < seconds - 1e-9; t += step) {
            Advance(step);
            DrawOnce(*m_source);
        }
    }
    // Every particle born up to `bornBy` is within its lifetime at the
    // current game time (births caught up in this frame may have run out
    // already; they go at the next removal).
    void ExpectNoneExpired(double bornBy = 1e300)
    {
        // The default for bornBy lies beyond any game time, so every particle is checked unless
        // the caller gives a limit. A failed ASSERT leaves only this helper, not the calling test.
        const double now = hxGameTime();
        for (const hxParticle& p : m_source->GetParticles()) {
            ASSERT_GT(p.lifetime, 0.0f);
            if (p.birthTime > bornBy)
                continue;
            ASSERT_LE(now, static_cast<double>(p.birthTime) + p.lifetime + 1e-4) << p.birthTime << " " << p.lifetime << " " << bornBy;
        }
    }
    // A single particle of a four-second life, born and then left alone.
    void OneParticle()
    {
        Set("t_min", "4");
        Set("t_max", "4");
        Set("ParticleBirthSpeed", "1");
        // Starts the emission. At one birth a second, the 1.5 seconds that follow hold exactly one
        // birth. They are split into two steps because a source left undrawn for over a second
        // starts afresh.
        DrawOnce(*m_source);
        Advance(0.75);
        DrawOnce(*m_source);
        Advance(0.75);
        DrawOnce(*m_source);
        // Ends emission, so the particle stays alone however far a test then moves the time.
        Set("ParticleBirthSpeed", "0");
        ASSERT_EQ(m_source->GetParticles().size(), 1u);
    }
    // Moves the game time to `age` seconds after the single particle's
    // birth, drawing at least every half second on the way.
    void AgeTo(double age)
    {
        // The target is counted from the recorded birth, not from the present time. Ages must
        // therefore rise from call to call, since the clock cannot go back.
        const double target = static_cast<double>(m_source->GetParticles().at(0).birthTime) + age;
        while (target - hxGameTime() > 0.5) {
            Advance(0.5);
            DrawOnce(*m_source);
        }
        // This last step is not drawn; the caller draws the frame it wants to examine.
        Advance(target - hxGameTime());
    }

    hxParticleSource* m_source = nullptr;
};

TEST_F(ParticleTest, FixedRectangleAndTopLeftWritesMoveTheSource)
{
    EXPECT_EQ(Get("Left"), "-168.000000");
    EXPECT_EQ(Get("Width"), "10000");
    EXPECT_EQ(Get("Height"), "768");
    // Writing Left shifts the source by the distance from the fixed edge: 50 - (-168) = 218. The
    // rectangle itself stays put, so the same write adds 218 again and gives 436. Top works from 0
    // and drops the fraction, 12.9 giving 12.
    Set("Left", "50");
    EXPECT_EQ(Get("SourceX"), "218");
    EXPECT_EQ(Get("Left"), "-168.000000");
    Set("Left", "50");
    EXPECT_EQ(Get("SourceX"), "436");
    Set("Top", "12.9");
    EXPECT_EQ(Get("SourceY"), "12");
    EXPECT_EQ(Get("Top"), "0.000000");
    Set("Width", "5");
    Set("Height", "5");
    EXPECT_EQ(m_source->GetWidth(), 10000);
    EXPECT_EQ(m_source->GetHeight(), 768);
    // The point lies inside the fixed rectangle, yet the source must not take the pointer from
    // widgets below it.
    EXPECT_FALSE(m_source->HitTest(10, 10));
    EXPECT_FALSE(m_source->IsClickable());
}

TEST_F(ParticleTest, PropertyTextForms)
{
    // Each row writes a text and gives the text expected back. Opaque is held within 0 to 1, and
    // Linked is a flag, so 7 reads as 1.
    struct Case {
        const char* property;
        const char* written;
        const char* read;
    } cases[] = {
        {"angle_min", "90", "90"},  // held in radians
        {"angle_max", "-45", "-45"},
        {"angle_max", "1", "0"},    // read back truncated
        {"TileAnimFrameIndex", "2.5", "2.50000"},
        {"Opaque", "1.7", "1.000000"},
        {"Opaque", "-3", "0.000000"},
        {"Linked", "7", "1"},
        {"Color033", "0x80112233", "0x80112233"},
        {"RandomStart", "2", "2.000000"},
        {"ParticleCount", "0x10", "16"},
        // Integers, not flags: written in any base, read back as written.
        {"AdditiveBlending", "0x0A", "10"},
        {"GenerateTileFrames", "0x0A", "10"},
        {"GenerateTileFrames", "-3", "-3"},
    };
    // All rows run on the same source, but each is read right after its own write, so a property
    // may appear more than once.
    for (const Case& c : cases) {
        Set(c.property, c.written);
        EXPECT_EQ(Get(c.property), c.read) << c.property << " = " << c.written;
    }
    EXPECT_EQ(m_source->GetPropertyCount(), 48);
    EXPECT_EQ(m_source->GetRawDataCount(), 0);
}

TEST_F(ParticleTest, SizesFromTheImageOnlyWithFlagEight)
{
    m_loader->Add("strip.png", 64, 8);
    // Flags of 0 leave the sizes set by the fixture untouched.
    m_source->SetProperty("Image", "strip", 0);
    EXPECT_EQ(Get("size_max"), "10");
    // The sign decides which end is one frame wide. For the 64 pixel strip, 4 gives size_min 64 /
    // 4 = 16 and size_max 64, while -2 gives size_min 64 and size_max 64 / 2 = 32.
    m_source->SetProperty("TileAnimFramesCount", "4", 8);
    EXPECT_EQ(Get("size_min"), "16");
    EXPECT_EQ(Get("size_max"), "64");
    m_source->SetProperty("TileAnimFramesCount", "-2", 8);
    EXPECT_EQ(Get("size_min"), "64");
    EXPECT_EQ(Get("size_max"), "32");
    // The lowest int has no positive counterpart, so it cannot simply be negated. The expected
    // size is 64 / 2147483648, which is 0 in whole numbers.
    m_source->SetProperty("TileAnimFramesCount", "-2147483648", 8);
    EXPECT_EQ(Get("size_max"), "0");
}

TEST_F(ParticleTest, TenASecondLivingOneSecond)
{
    Set("ParticleBirthSpeed", "10");
    Set("t_min", "1");
    Set("t_max", "1");
    DrawOnce(*m_source);
    // Three seconds are three lifetimes, enough for births and deaths to balance at 10 x 1 = 10
    // particles. One either way is allowed for a birth or death falling on a frame edge.
    for (int frame = 0; frame < 90; ++frame) {
        Advance(1.0 / 30);
        DrawOnce(*m_source);
        ExpectNoneExpired();
    }
    EXPECT_GE(m_source->GetParticles().size(), 9u);
    EXPECT_LE(m_source->GetParticles().size(), 11u);
    EXPECT_EQ(m_image.Of(DrawCall::Stretched).size(), m_source->GetParticles().size());
}

TEST_F(ParticleTest, ShownAgainAfterTwoSeconds)
{
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "FillScreen" : "plain");
        Set("FillScreen", fill ? "1" : "0");
        Set("ParticleBirthSpeed", "10");
        Set("t_min", "1");
        Set("t_max", "1");
        Run(1.0, 0.1);
        ASSERT_GT(m_source->GetParticles().size(), 5u);
        // The gap is longer than both the lifetime and the second after which an undrawn source
        // starts afresh. With FillScreen the missed births are made up, so the screen is full at
        // once; without it the source begins empty.
        Advance(2.0);
        DrawOnce(*m_source);
        if (fill) {
            EXPECT_GE(m_source->GetParticles().size(), 9u);
            ExpectNoneExpired();
        } else {
            EXPECT_TRUE(m_source->GetParticles().empty());
            EXPECT_TRUE(m_image.calls.empty());
        }
    }
}

TEST_F(ParticleTest, LinkedParticlesFollowTheSource)
{
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        Set("Linked", linked ? "1" : "0");
        Set("SourceX", "300");
        Set("SourceY", "200");
        Set("SourceR", "30");
        Set("velocity_min", "20");
        Set("velocity_max", "40");
        Run(1.0, 0.1);
        // Drawn again without moving the time, so the next two recordings share one game time and
        // differ only through the change of SourceX.
        DrawOnce(*m_source);
        const std::vector<DrawCall> before = m_image.Of(DrawCall::Stretched);
        ASSERT_FALSE(before.empty());
        Set("SourceX", "400");
        DrawOnce(*m_source);
        const std::vector<DrawCall> after = m_image.Of(DrawCall::Stretched);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            // A linked particle moves by the full 400 - 300 = 100; an unlinked one stays where it
            // was born.
            EXPECT_EQ(after[i].dest.mX - before[i].dest.mX, linked ? 100 : 0);
            EXPECT_EQ(after[i].dest.mY, before[i].dest.mY);
        }
        // Leaves the source undrawn long enough to start afresh, so no unlinked particle carries
        // over into the linked pass.
        Advance(3.0);
    }
}

TEST_F(ParticleTest, ContiniousSpreadsBirthsAlongThePath)
{
    Set("Continious", "1");
    Set("ParticleBirthSpeed", "10");
    Set("t_min", "5");
    Set("t_max", "5");
    Set("SourceX", "100");
    // Fixes x 100 as the place from which the next births are spread.
    DrawOnce(*m_source);
    Set("SourceX", "300");
    // 9.5 birth intervals, so exactly nine births fall due and rounding cannot add or lose one.
    Advance(0.95);
    DrawOnce(*m_source);
    const std::vector<hxParticle>& particles = m_source->GetParticles();
    ASSERT_EQ(particles.size(), 9u);
    // Birth k of n at 100 + 200 k / 9.5: from the old place toward the new.
    EXPECT_EQ(particles.front().x, 100);
    // The last of the nine lies at 100 + 200 x 8 / 9.5, about 268, and so short of the new place.
    for (size_t k = 1; k < particles.size(); ++k) {
        EXPECT_GT(particles[k].x, particles[k - 1].x);
        EXPECT_LT(particles[k].x, 300);
    }
    // Without it every birth is at the current place.
    Set("Continious", "0");
    Set("SourceX", "500");
    Advance(0.5);
    DrawOnce(*m_source);
    // With a life of five seconds none of the first nine has been removed, so the new births start
    // at index 9.
    for (size_t k = 9; k < m_source->GetParticles().size(); ++k)
        EXPECT_EQ(m_source->GetParticles()[k].x, 500);
}

TEST_F(ParticleTest, PlainPathPlacesTheSquareAroundTheParticle)
{
    Set("SourceX", "300");
    Set("SourceY", "200");
    // An odd size makes the rounding visible: half of 11 is 5.5, and the left edge is expected at
    // 295 rather than 294.
    Set("size_min", "11");
    Set("size_max", "11");
    OneParticle();
    DrawOnce(*m_source);
    const std::vector<DrawCall> calls = m_image.Of(DrawCall::Stretched);
    ASSERT_EQ(calls.size(), 1u);
    // Layout x 300 is drawn at 300 + 168 in a widget drawn from -168.
    EXPECT_EQ(calls[0].dest, Glim::Rect(295, 195, 11, 11));
    EXPECT_EQ(calls[0].mode, 0);
    Set("AdditiveBlending", "1");
    DrawOnce(*m_source);
    EXPECT_EQ(m_image.Of(DrawCall::Stretched).at(0).mode, 1);
}

TEST_F(ParticleTest, ColourStopsAtQuartersOfTheLifetime)
{
    Set("Color000", "0xff100000");
    Set("Color033", "0xff200000");
    Set("Color066", "0xff300000");
    Set("Color100", "0xff400000");
    // White leaves the stops untinted, so the red value read back is that of the lifetime colour
    // alone.
    Set("AnimColor", "0xffffffff");
    OneParticle();
    struct Case {
        double age;
        int red;
    } cases[] = {{1.0, 0x20}, {2.0, 0x30}, {2.5, 0x38}, {3.0, 0x40}, {3.9, 0x40}};
    // With a life of 4, Color033 is reached at age 1 and Color066 at age 2. Age 2.5 lies halfway
    // between 0x30 and 0x40, hence 0x38, and from age 3 on the last colour holds.
    for (const Case& c : cases) {
        AgeTo(c.age);
        DrawOnce(*m_source);
        const std::vector<DrawCall> calls = m_image.Of(DrawCall::Stretched);
        ASSERT_EQ(calls.size(), 1u) << c.age;
        EXPECT_NEAR(calls[0].color.mRed, c.red, 1) << c.age;
    }
}

TEST_F(ParticleTest, OpaqueHalvesAlphaBeforeThreeQuarters)
{
    Set("Opaque", "0.5");
    OneParticle();
    AgeTo(1.0);
    DrawOnce(*m_source);
    // 255 x 0.5 is 127.5, cut to 127. Age 3.5 below is past three quarters of the life, where
    // Opaque no longer applies.
    EXPECT_EQ(m_image.Of(DrawCall::Stretched).at(0).color.mAlpha, 127);
    AgeTo(3.5);
    DrawOnce(*m_source);
    EXPECT_EQ(m_image.Of(DrawCall::Stretched).at(0).color.mAlpha, 255);
}

TEST_F(ParticleTest, SizeGrowsThroughTheMiddle)
{
    Set("size_min", "10");
    Set("size_middle", "30");
    Set("size_max", "20");
    OneParticle();
    struct Case {
        double age;
        int size;
    } cases[] = {{1.0, 20}, {2.0, 30}, {3.0, 25}, {3.99, 20}};
    // The size runs from 10 to 30 over the first half of the life and from 30 to 20 over the
    // second: age 1 of 4 is halfway up, 20, and age 3 halfway down, 25.
    for (const Case& c : cases) {
        AgeTo(c.age);
        DrawOnce(*m_source);
        EXPECT_NEAR(m_image.Of(DrawCall::Stretched).at(0).dest.mWidth, c.size, 1) << c.age;
    }
}

TEST_F(ParticleTest, GravityAngleNinetyPullsTowardNegativeX)
{
    Set("SourceX", "500");
    Set("SourceY", "300");
    Set("gravity", "100");
    Set("gravity_angle", "90");
    OneParticle();
    struct Case {
        double age;
        int x;  // 500 less half of g t², less half the size
    } cases[] = {{1.0, 445}, {2.0, 295}};
    // With gravity 100 the pull is 50 after one second and 200 after two. Less half the size of
    // 10, that gives 500 - 50 - 5 = 445 and 500 - 200 - 5 = 295. The y edge stays at 300 - 5.
    for (const Case& c : cases) {
        AgeTo(c.age);
        DrawOnce(*m_source);
        const DrawCall call = m_image.Of(DrawCall::Stretched).at(0);
        EXPECT_NEAR(call.dest.mX, c.x, 1) << c.age;
        EXPECT_NEAR(call.dest.mY, 295, 1) << c.age;
    }
}

TEST_F(ParticleTest, TransformedPathWithDepthAndZoom)
{
    hxScreen* screen = Create<hxScreen>("Screen", "Screen");
    ASSERT_NE(screen, nullptr);
    // The zoom is fixed at the middle of the 1024 x 768 screen, which is why 512 and 384 return in
    // the expected values.
    screen->SetProperty("ScalePointX", "512", 0);
    screen->SetProperty("ScalePointY", "384", 0);
    screen->SetProperty("Scale", "2", 0);
    Set("SourceX", "400");
    Set("SourceY", "300");
    Set("size_min", "16");
    Set("size_max", "16");
    Set("AnimScale", "0.5");
    OneParticle();
    DrawOnce(*m_source);
    std::vector<DrawCall> calls = m_image.Of(DrawCall::Transformed);
    ASSERT_EQ(calls.size(), 1u);
    // Scale 16 / 8 * 0.5 = 1; depth: px = 0.5 * (5000 - 168) + 0.5 * 400.
    const float px = 0.5f * (5000 - 168) + 0.5f * 400;
    const float py = 0.5f * 384 + 0.5f * 300;
    // In numbers, px is 2616 and py 342, which the zoom carries to 4720 and 300.
    const float zx = (px - 512) * 2 + 512;
    const float zy = (py - 384) * 2 + 384;
    // The zoom of 2 moves the position but is not part of this scale, which stays 1.
    EXPECT_NEAR(calls[0].matrix.m[0][0], 1.0f, 1e-5);
    EXPECT_NEAR(calls[0].x + calls[0].matrix.m[0][2], zx + 168 - 168, 0.5);
    EXPECT_NEAR(calls[0].y + calls[0].matrix.m[1][2], zy, 0.5);

    // Another layer does not follow the zoom.
    Set("Layer", "2");
    DrawOnce(*m_source);
    calls = m_image.Of(DrawCall::Transformed);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].x + calls[0].matrix.m[0][2], px, 0.5);
}

TEST_F(ParticleTest, SpinTakesTheTransformedPath)
{
    // The unit is turns per second, and equal limits leave nothing to chance. Size 8 on an 8 pixel
    // picture keeps the scale at 1, so the matrix holds the bare sine and cosine.
    Set("angular_min", "0.25");
    Set("angular_max", "0.25");
    Set("size_min", "8");
    Set("size_max", "8");
    OneParticle();
    AgeTo(1.0);
    DrawOnce(*m_source);
    const std::vector<DrawCall> calls = m_image.Of(DrawCall::Transformed);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(m_image.Of(DrawCall::Stretched).empty());
    // A quarter turn after one second.
    EXPECT_NEAR(std::fabs(calls[0].matrix.m[0][1]), 1.0f, 1e-4);
    EXPECT_NEAR(calls[0].matrix.m[0][0], 0.0f, 1e-4);
}

TEST_F(ParticleTest, LowSpecificationDisablesOnlyWhenAllowed)
{
    // The low specification flag alone must not stop a source; CanBeDisabled has to be set too.
    Layouts().m_bLowSpec = true;
    Set("ParticleBirthSpeed", "20");
    Run(0.5, 0.1);
    EXPECT_FALSE(m_source->GetParticles().empty());
    Set("CanBeDisabled", "1");
    Advance(2.0);
    // Suppressed draws do not count as drawn, so the gap has grown to 2.5 seconds by the time the
    // flag is cleared.
    Run(0.5, 0.1);
    EXPECT_TRUE(m_image.calls.empty());
    Layouts().m_bLowSpec = false;
    DrawOnce(*m_source);
    // Not drawn for over a second: it starts afresh.
    EXPECT_TRUE(m_source->GetParticles().empty());
}

TEST_F(ParticleTest, PausedGameTimeHoldsTheParticles)
{
    Set("ParticleBirthSpeed", "10");
    Set("velocity_min", "50");
    Set("velocity_max", "50");
    Run(0.5, 0.1);
    const std::vector<DrawCall> before = m_image.Of(DrawCall::Stretched);
    hxPauseGameTime();
    // Five seconds on the clock would outlast the gap limit if they counted. Game time is paused,
    // so the particles must neither move nor be cleared.
    Advance(5.0);
    DrawOnce(*m_source);
    // Resumed before the ASSERT below, which could otherwise leave the test with the game time
    // still paused.
    hxResumeGameTime();
    const std::vector<DrawCall> after = m_image.Of(DrawCall::Stretched);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].dest, before[i].dest);
}

TEST_F(ParticleTest, RandomStartDelaysEmission)
{
    // The delay is RandomStart x rand() / 32767 with the next value drawn.
    Platform::SeedRandom(1);
    // A second generator with the same seed foretells the value the source will draw. This holds
    // only if nothing else takes a number from the shared one in between.
    Platform::Random copy(1);
    const double delay = 1000.0 * copy.Next() / 32767.0;
    ASSERT_GT(delay, 0.5);
    Set("ParticleBirthSpeed", "10");
    Set("RandomStart", "1000");
    DrawOnce(*m_source);
    // Stops about 0.3 seconds short of the delay; the 0.8 seconds added below pass it with time
    // for several births.
    Run(delay - 0.3, 0.1);
    EXPECT_TRUE(m_source->GetParticles().empty());
    Run(0.8, 0.1);
    EXPECT_FALSE(m_source->GetParticles().empty());
}

// Particles are born and aged even when the picture cannot be found; only the drawing is left out.
TEST_F(ParticleTest, NoImageStillSimulates)
{
    Set("Image", "missing");
    Set("ParticleBirthSpeed", "10");
    Run(1.0, 0.1);
    EXPECT_FALSE(m_source->GetParticles().empty());
    EXPECT_TRUE(m_image.calls.empty());
}

// Uses the editor fixture, so there is no ready-made source here and the test creates its own.
class ParticleEditorTest : public EffectTest::EditorEffectFixture {};

TEST_F(ParticleEditorTest, CrossAtTheSource)
{
    m_loader->Add("dot.png", 8, 8);
    auto* source = Create<hxParticleSource>("Particle Source", "spark");
    source->SetProperty("Image", "dot", 0);
    source->SetProperty("SourceX", "300", 0);
    source->SetProperty("SourceY", "200", 0);
    DrawOnce(*source);
    const std::vector<DrawCall> lines = m_image.Of(DrawCall::Line);
    // The cross has arms of 20 around (300, 200): first the vertical line from y 180 to 220, then
    // the horizontal one from x 280 to 320.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, 300);
    EXPECT_EQ(lines[0].y1, 180);
    EXPECT_EQ(lines[0].y2, 220);
    EXPECT_EQ(lines[1].x1, 280);
    EXPECT_EQ(lines[1].x2, 320);
    EXPECT_EQ(lines[1].color, Glim::Color(255, 255, 255, 255));
}

// --- Data that would break the simulation. ---

TEST_F(ParticleTest, LifetimeOfZeroOrLessCountsAsExpired)
{
    // Births do fall due at 100 a second, but such particles may be neither drawn nor kept after
    // the frame.
    for (const char* life : {"0", "-1"}) {
        Set("t_min", life);
        Set("t_max", life);
        Set("ParticleBirthSpeed", "100");
        Run(0.3, 0.1);
        EXPECT_TRUE(m_image.calls.empty()) << life;
        EXPECT_TRUE(m_source->GetParticles().empty()) << life;
    }
}

TEST_F(ParticleTest, SwappedParticleIsCheckedToo)
{
    // Many short lives and a step of 0.15 let several particles run out in one frame, so one moved
    // into a freed place may itself be due for removal. Births since the previous frame are left
    // out, as a life of 0.05 can end before they are first drawn.
    Set("ParticleBirthSpeed", "200");
    Set("t_min", "0.05");
    Set("t_max", "1");
    for (int frame = 0; frame < 40; ++frame) {
        const double previous = hxGameTime();
        Advance(0.15);
        DrawOnce(*m_source);
        ExpectNoneExpired(previous - 1e-3);
    }
}

TEST_F(ParticleTest, EmissionLateInALongRunEnds)
{
    // Over a year of game time: a float sum of intervals would stand still.
    Advance(4.0e7);
    Set("ParticleBirthSpeed", "10");
    Set("t_min", "1");
    Set("t_max", "1");
    DrawOnce(*m_source);
    Run(1.0, 0.1);
    EXPECT_GE(m_source->GetParticles().size(), 8u);
    EXPECT_LE(m_source->GetParticles().size(), 12u);
}

TEST_F(ParticleTest, LiveParticlesAreCapped)
{
    // A million births a second over 13 seconds would make 13 million particles. FillScreen asks
    // for them in the very first draw, so the cap must hold there as well as in later frames.
    Set("ParticleBirthSpeed", "1000000");
    Set("t_min", "13");
    Set("t_max", "13");
    Set("FillScreen", "1");
    DrawOnce(*m_source);
    EXPECT_EQ(m_source->GetParticles().size(), hxParticleSource::kMaxParticles);
    Advance(0.5);
    DrawOnce(*m_source);
    EXPECT_EQ(m_source->GetParticles().size(), hxParticleSource::kMaxParticles);
}

TEST_F(ParticleTest, ImageOfWidthZeroIsSkippedWhenTransformed)
{
    m_loader->Add("flat.png", 0, 4);
    Set("Image", "flat");
    // Proves that the picture exists and really has width 0; with a picture that failed to load,
    // the test would pass for the wrong reason.
    Glim::DDImage* flat = g_pImageCache->GetImage("flat");
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->mWidth, 0);
    // Spin forces the transformed path, where the scale is the size divided by the picture's
    // width.
    Set("angular_min", "1");
    Set("angular_max", "1");
    OneParticle();
    AgeTo(0.5);
    DrawOnce(*m_source);
    EXPECT_TRUE(m_image.Of(DrawCall::Transformed).empty());
}

} // namespace
