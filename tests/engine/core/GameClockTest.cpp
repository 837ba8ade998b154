#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace GameClockCases {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000u;

uint64_t ToNanoseconds(double seconds)
{
    return static_cast<uint64_t>(std::llround(seconds * 1e9));
}

// Clock time 0 sits well after the fake clock's own zero, so a clock that
// forgot its base would show.
class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override { hxGameClock::Start(); }

    Platform::ScopedFakeClock m_clock { 7777 * kNanosecondsPerSecond + 123 };
};

TEST_F(GameClockTest, ClockTimeCountsSecondsFromStart)
{
    EXPECT_EQ(hxClockTime(), 0.0);
    m_clock->Advance(2'500'000'000u);
    EXPECT_EQ(hxClockTime(), 2.5);
    EXPECT_EQ(hxGameTime(), 2.5);

    // Starting again makes the current counter value clock time 0 and
    // forgets every pause.
    hxPauseGameTime();
    m_clock->Advance(kNanosecondsPerSecond);
    hxGameClock::Start();
    EXPECT_EQ(hxClockTime(), 0.0);
    m_clock->Advance(kNanosecondsPerSecond);
    EXPECT_EQ(hxGameTime(), 1.0);
}

enum class Op { Advance, Pause, Resume };

struct Step {
    Op op;
    double seconds;        // for Advance
    double expectedGame;   // game time after the step
};

struct PauseCase {
    std::string name;
    std::vector<Step> steps;
    double expectedLag;   // clock time less game time at the end
};

TEST_F(GameClockTest, PauseAndResumeTable)
{
    const float frozenAt1000 = static_cast<float>(1000.0001);
    const std::vector<PauseCase> cases = {
        { "a 5 s pause leaves the game 5 s behind",
          { { Op::Advance, 2, 2 }, { Op::Pause, 0, 2 }, { Op::Advance, 5, 2 }, { Op::Resume, 0, 2 }, { Op::Advance, 1, 3 } },
          5 },
        { "a second pause adds its own span",
          { { Op::Advance, 2, 2 }, { Op::Pause, 0, 2 }, { Op::Advance, 5, 2 }, { Op::Resume, 0, 2 }, { Op::Advance, 1, 3 },
            { Op::Pause, 0, 3 }, { Op::Advance, 3, 3 }, { Op::Resume, 0, 3 }, { Op::Advance, 0.5, 3.5 } },
          8 },
        { "pausing again while paused keeps the first frozen time and span",
          { { Op::Advance, 1, 1 }, { Op::Pause, 0, 1 }, { Op::Advance, 2, 1 }, { Op::Pause, 0, 1 }, { Op::Advance, 2, 1 },
            { Op::Resume, 0, 1 }, { Op::Advance, 1, 2 } },
          4 },
        { "resume without a pause changes nothing",
          { { Op::Advance, 3, 3 }, { Op::Resume, 0, 3 }, { Op::Resume, 0, 3 }, { Op::Advance, 1, 4 } },
          0 },
        { "a pause at game time 0 freezes nothing",
          { { Op::Pause, 0, 0 }, { Op::Advance, 1, 1 }, { Op::Resume, 0, 1 }, { Op::Advance, 1, 2 } },
          0 },
        { "the frozen time and the pause span carry float precision",
          { { Op::Advance, 1000.0001, 1000.0001 }, { Op::Pause, 0, frozenAt1000 }, { Op::Advance, 5, frozenAt1000 },
            { Op::Resume, 0, frozenAt1000 }, { Op::Advance, 1, frozenAt1000 + 1.0 } },
          1000.0001 + 5 - frozenAt1000 },
    };

    for (const PauseCase& pauseCase : cases) {
        SCOPED_TRACE(pauseCase.name);
        hxGameClock::Start();
        for (size_t index = 0; index < pauseCase.steps.size(); ++index) {
            SCOPED_TRACE("step " + std::to_string(index));
            const Step& step = pauseCase.steps[index];
            switch (step.op) {
            case Op::Advance:
                m_clock->Advance(ToNanoseconds(step.seconds));
                break;
            case Op::Pause:
                hxPauseGameTime();
                break;
            case Op::Resume:
                hxResumeGameTime();
                break;
            }
            EXPECT_NEAR(hxGameTime(), step.expectedGame, 1e-9);
        }
        EXPECT_NEAR(hxClockTime() - hxGameTime(), pauseCase.expectedLag, 1e-9);
    }
}

// The in-game menu pauses on every frame it is open.
TEST_F(GameClockTest, PausingEveryFrameOfATenSecondPauseHoldsTheGameTime)
{
    const uint64_t frame = kNanosecondsPerSecond / 64;   // exact in binary
    m_clock->Advance(3 * kNanosecondsPerSecond);
    for (int index = 0; index < 640; ++index) {
        hxPauseGameTime();
        ASSERT_EQ(hxGameTime(), 3.0) << "frame " << index;
        m_clock->Advance(frame);
    }
    hxResumeGameTime();
    EXPECT_EQ(hxGameTime(), 3.0);
    EXPECT_EQ(hxClockTime() - hxGameTime(), 10.0);
}

// The sound timing thread reads the game time while the main thread pauses
// and resumes. Every reading must belong to one consistent state, and game
// time never runs backwards. The clock moves in steps of 1/512 s, exact in
// both float and double, so float narrowing cannot make it step back; any
// backward step is a torn reading. A reading that paired the running
// offset from before a pause with a clock taken after the resume would jump
// ahead by the whole paused span, which is large here so that the next
// reading visibly steps back.
TEST_F(GameClockTest, ReadingsFromAnotherThreadNeverRunBackwards)
{
    constexpr int kCycles = 200000;
    const uint64_t runningStep = kNanosecondsPerSecond / 512;
    const uint64_t pausedStep = kNanosecondsPerSecond / 64;
    m_clock->Advance(kNanosecondsPerSecond);

    std::atomic<bool> started = false;
    std::atomic<bool> done = false;
    uint64_t readings = 0;
    uint64_t backwardSteps = 0;
    double worstStep = 0.0;
    std::thread reader([&] {
        double previous = hxGameTime();
        started.store(true);
        while (!done.load(std::memory_order_relaxed)) {
            const double now = hxGameTime();
            if (now < previous) {
                ++backwardSteps;
                worstStep = std::max(worstStep, previous - now);
            }
            previous = now;
            ++readings;
        }
    });
    while (!started.load())
        std::this_thread::yield();

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        m_clock->Advance(runningStep);
        hxPauseGameTime();
        m_clock->Advance(pausedStep);
        hxPauseGameTime();
        m_clock->Advance(pausedStep);
        hxResumeGameTime();
        m_clock->Advance(runningStep);
    }
    done.store(true);
    reader.join();

    EXPECT_EQ(backwardSteps, 0u) << "worst step back " << worstStep << " s in " << readings << " readings";
    EXPECT_EQ(hxGameTime(), 1.0 + kCycles * 2.0 / 512);
}

struct Normalize3Case {
    hxVector3 in;
    hxVector3 out;
    float length;
};

TEST(GameMathTest, Normalize3)
{
    const Normalize3Case cases[] = {
        { { 3, 4, 0 }, { 0.6f, 0.8f, 0 }, 5 },
        { { 0, 0, -2 }, { 0, 0, -1 }, 2 },
        // Short vectors go through the rescaled path.
        { { 1e-3f, 0, 0 }, { 1, 0, 0 }, 1e-3f },
        { { 3e-10f, 0, -4e-10f }, { 0.6f, 0, -0.8f }, 5e-10f },
        { { 1e-10f, 0, 0 }, { 1, 0, 0 }, 1e-10f },   // the float 1e-10 lies just above the double limit
        { { 1e-20f, -1e-20f, 0 }, { 1e-20f, -1e-20f, 0 }, 0 },   // below the limit: left as it is
        { { 0, 0, 0 }, { 0, 0, 0 }, 0 },
    };
    for (const Normalize3Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "(" << test.in.x << ", " << test.in.y << ", " << test.in.z << ")");
        hxVector3 vector = test.in;
        EXPECT_FLOAT_EQ(hxNormalize3(vector), test.length);
        EXPECT_FLOAT_EQ(vector.x, test.out.x);
        EXPECT_FLOAT_EQ(vector.y, test.out.y);
        EXPECT_FLOAT_EQ(vector.z, test.out.z);
    }
}

TEST(GameMathTest, Normalize2)
{
    const std::pair<hxVector2, hxVector2> cases[] = {
        { { 3, 4 }, { 0.6f, 0.8f } },
        { { 0, -2 }, { 0, -1 } },
        { { 5e-5f, 0 }, { 5e-5f, 0 } },   // too short: left as it is
        { { 0, 0 }, { 0, 0 } },
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(testing::Message() << "(" << in.x << ", " << in.y << ")");
        hxVector2 vector = in;
        hxNormalize2(vector);
        EXPECT_FLOAT_EQ(vector.x, out.x);
        EXPECT_FLOAT_EQ(vector.y, out.y);
    }
}

TEST(GameMathTest, Angle2)
{
    constexpr float pi = std::numbers::pi_v<float>;
    const std::pair<hxVector2, float> cases[] = {
        { { 1, 0 }, 0 },
        { { 0, 1 }, pi / 2 },
        { { -1, 0 }, pi },
        { { 0, -1 }, 3 * pi / 2 },
        { { 2, -2 }, 7 * pi / 4 },
        { { -30, 40 }, pi - std::atan(4.0f / 3.0f) },
        { { 0, 0 }, pi / 2 },
        // A vector too short to normalise is read as it is: nearly pi/2.
        { { -5e-5f, 0 }, static_cast<float>(std::acos(-5e-5)) },
    };
    for (const auto& [vector, angle] : cases) {
        SCOPED_TRACE(testing::Message() << "(" << vector.x << ", " << vector.y << ")");
        const hxVector2 before = vector;
        EXPECT_FLOAT_EQ(hxAngle2(vector), angle);
        EXPECT_EQ(vector.x, before.x);
        EXPECT_EQ(vector.y, before.y);
    }
}

TEST(SpringTest, ALongFrameIntegratesOnlyATenthOfASecond)
{
    hxSpring longFrame;
    longFrame.target = 1;
    longFrame.Update(1.0f);

    hxSpring tenth;
    tenth.target = 1;
    tenth.Update(0.1f);

    EXPECT_EQ(longFrame.value, tenth.value);
    EXPECT_EQ(longFrame.velocity, tenth.velocity);
    // Close to the critically damped motion x(t) = 1 - (1 + t) e^-t at 0.1 s,
    // far from the target.
    EXPECT_NEAR(longFrame.value, 1 - 1.1 * std::exp(-0.1), 0.0005);
    EXPECT_GT(longFrame.velocity, 0.0f);
}

// With the defaults the spring is critically damped: it creeps up to the
// target and lands on it exactly. A stiff, undamped spring overshoots unless
// it snaps on the sub-step that crosses the target.
TEST(SpringTest, RepeatedUpdatesReachTheTargetExactlyAndNeverPassIt)
{
    struct Case {
        const char* name;
        float stiffness;
        float damping;
        bool snapOnCross;
    };
    const Case cases[] = {
        { "defaults", 1, 2, true },
        { "stiff and undamped, snapping", 400, 0, true },
        { "stiff and undamped, not snapping", 400, 0, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        hxSpring spring;
        spring.stiffness = test.stiffness;
        spring.damping = test.damping;
        spring.snapOnCross = test.snapOnCross;
        spring.target = 1;
        float highest = spring.value;
        int frames = 0;
        for (; frames < 60 * 30 && !(spring.value == spring.target && spring.velocity == 0); ++frames) {
            spring.Update(1.0f / 60);
            highest = std::max(highest, spring.value);
        }
        if (test.snapOnCross) {
            EXPECT_EQ(spring.value, 1.0f);
            EXPECT_EQ(spring.velocity, 0.0f);
            EXPECT_EQ(highest, 1.0f);
        } else {
            EXPECT_GT(highest, 1.5f);
        }
    }
}

TEST(SpringTest, NearTheTargetSnapsWhateverTheFrameLength)
{
    struct Case {
        float value;
        float dt;
        float expectedValue;
        float expectedVelocity;
    };
    // Every spring starts with velocity 0.5 towards a target of 1.
    const Case cases[] = {
        { 1.0009f, 0, 1, 0 },
        { 0.9991f, 1.0f / 60, 1, 0 },
        { 1.0009f, 5, 1, 0 },
        { 1.0009f, -1, 1, 0 },
        // Farther out a frame without time changes nothing.
        { 1.002f, 0, 1.002f, 0.5f },
        { 0.998f, -0.25f, 0.998f, 0.5f },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "value " << test.value << " dt " << test.dt);
        hxSpring spring;
        spring.target = 1;
        spring.value = test.value;
        spring.velocity = 0.5f;
        spring.Update(test.dt);
        EXPECT_EQ(spring.value, test.expectedValue);
        EXPECT_EQ(spring.velocity, test.expectedVelocity);
    }
}

} // namespace
