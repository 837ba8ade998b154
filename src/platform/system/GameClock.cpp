#include "platform/system/GameClock.h"

#include "platform/system/Clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

namespace {

// Fixed after Start, which runs before any other thread exists, so readers
// need no synchronisation for them.
int64_t g_counterBase = 0;
double g_clockOffset = 0.0;
float g_speedFactor = 1.0f;
double g_clockBias = 0.0;

// The pause state, written by the main thread only, under a sequence lock:
// the sequence is odd while a write is in progress and moves on with every
// write, so a reader that saw the same even value before and after its
// reads knows they form one state. The reader's counter read sits inside
// the same window, so a reading never pairs the state before a pause or
// resume with a clock taken after it.
std::atomic<uint32_t> g_sequence { 0 };
std::atomic<double> g_pauseOffset { 0.0 };
std::atomic<float> g_frozenTime { 0.0f };
float g_freezeClock = 0.0f;   // main thread only

// The stepped clock: its switch and its time in seconds.
std::atomic<bool> g_stepped { false };
std::atomic<double> g_steppedTime { 0.0 };
constexpr double kSteppedStart = 1.0;

// Every store inside a section is a release and every load of a reader an
// acquire, so a reader that sees any store of a section also sees its odd
// mark when it checks the sequence again. Plain moves on x86.
class WriteSection {
public:
    // The read-modify-write keeps the counter read that follows from
    // running ahead of the odd mark.
    WriteSection() : m_sequence(g_sequence.fetch_add(1, std::memory_order_seq_cst)) {}
    ~WriteSection() { g_sequence.store(m_sequence + 2, std::memory_order_release); }
    WriteSection(const WriteSection&) = delete;
    WriteSection& operator=(const WriteSection&) = delete;

private:
    uint32_t m_sequence;
};

} // namespace

void hxGameClock::Start()
{
    WriteSection section;
    g_counterBase = static_cast<int64_t>(Platform::PerformanceCounter());
    g_stepped.store(false, std::memory_order_release);
    g_clockOffset = 0.0;
    g_speedFactor = 1.0f;
    g_clockBias = 0.0;
    g_pauseOffset.store(0.0, std::memory_order_release);
    g_frozenTime.store(0.0f, std::memory_order_release);
    g_freezeClock = 0.0f;
}

void hxGameClock::SetStepped(bool stepped)
{
    WriteSection section;
    g_steppedTime.store(kSteppedStart, std::memory_order_release);
    g_stepped.store(stepped, std::memory_order_release);
    g_pauseOffset.store(0.0, std::memory_order_release);
    g_frozenTime.store(0.0f, std::memory_order_release);
    g_freezeClock = 0.0f;
}

bool hxGameClock::IsStepped()
{
    return g_stepped.load(std::memory_order_acquire);
}

void hxGameClock::Step(double seconds)
{
    if (!g_stepped.load(std::memory_order_acquire))
        return;
    WriteSection section;
    g_steppedTime.store(g_steppedTime.load(std::memory_order_relaxed) + seconds, std::memory_order_release);
}

double hxClockTime()
{
    if (g_stepped.load(std::memory_order_acquire))
        return g_steppedTime.load(std::memory_order_acquire);
    const int64_t counter = static_cast<int64_t>(Platform::PerformanceCounter());
    const double frequency = static_cast<double>(Platform::PerformanceFrequency());
    return (static_cast<double>(counter - g_counterBase) / frequency - g_clockOffset) * g_speedFactor + g_clockBias;
}

double hxGameTime()
{
    for (;;) {
        const uint32_t sequence = g_sequence.load(std::memory_order_acquire);
        if (sequence & 1u) {
            // The main thread is inside a pause or resume: a few instructions.
            std::this_thread::yield();
            continue;
        }
        const float frozen = g_frozenTime.load(std::memory_order_acquire);
        double now = frozen;
        if (frozen == 0.0f) {
            const double pauseOffset = g_pauseOffset.load(std::memory_order_acquire);
            now = hxClockTime() - pauseOffset;
        }
        if (g_sequence.load(std::memory_order_relaxed) == sequence)
            return now;
    }
}

void hxPauseGameTime()
{
    // Only the main thread writes the frozen time, so it may test it first.
    if (g_frozenTime.load(std::memory_order_relaxed) != 0.0f)
        return;
    WriteSection section;
    const float frozen = static_cast<float>(hxClockTime() - g_pauseOffset.load(std::memory_order_relaxed));
    g_freezeClock = static_cast<float>(hxClockTime());
    g_frozenTime.store(frozen, std::memory_order_release);
}

void hxResumeGameTime()
{
    if (g_frozenTime.load(std::memory_order_relaxed) == 0.0f)
        return;
    WriteSection section;
    const double pauseOffset = (hxClockTime() - static_cast<double>(g_freezeClock)) + g_pauseOffset.load(std::memory_order_relaxed);
    g_pauseOffset.store(pauseOffset, std::memory_order_release);
    g_frozenTime.store(0.0f, std::memory_order_release);
    g_freezeClock = 0.0f;
}

float hxNormalize3(hxVector3& vector)
{
    const float lengthSquared = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    if (static_cast<double>(lengthSquared) > 1e-4) {
        const float length = std::sqrt(lengthSquared);
        const float inverse = 1.0f / length;
        vector.x *= inverse;
        vector.y *= inverse;
        vector.z *= inverse;
        return length;
    }

    // Squaring a tiny vector would underflow; scale it up by its largest
    // component first.
    const float largest = std::max({ std::fabs(vector.x), std::fabs(vector.y), std::fabs(vector.z) });
    if (static_cast<double>(largest) <= 1e-10)
        return 0.0f;
    const float x = vector.x / largest;
    const float y = vector.y / largest;
    const float z = vector.z / largest;
    const float length = std::sqrt(x * x + y * y + z * z);
    vector.x = x / length;
    vector.y = y / length;
    vector.z = z / length;
    return largest * length;
}

void hxNormalize2(hxVector2& vector)
{
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y);
    if (std::fabs(length) > 1e-4f) {
        const float inverse = 1.0f / length;
        vector.x *= inverse;
        vector.y *= inverse;
    }
}

float hxAngle2(const hxVector2& vector)
{
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y);
    float cosine = vector.x;
    float sine = vector.y;
    if (std::fabs(static_cast<double>(length)) > 1e-4) {
        cosine = vector.x / length;
        sine = vector.y / length;
    }
    cosine = std::clamp(cosine, -1.0f, 1.0f);
    const float angle = static_cast<float>(std::acos(static_cast<double>(cosine)));
    return sine < 0.0f ? 6.2831855f - angle : angle;
}

hxSpring::hxSpring()
    : stiffness(1.0f)
    , damping(2.0f * std::sqrt(stiffness))
    , value(0.0f)
    , target(0.0f)
    , velocity(0.0f)
    , positionEpsilon(0.001f)
    , velocityEpsilon(1e10f)
    , snapOnCross(true)
{
}

void hxSpring::Update(float dt)
{
    float distance = value - target;
    if (std::fabs(distance) < positionEpsilon && std::fabs(velocity) < velocityEpsilon) {
        value = target;
        velocity = 0.0f;
        return;
    }

    // A long frame (a load, a breakpoint) must not fling the spring.
    dt = std::min(dt, 0.1f);
    if (!(dt > 0.0f))
        return;

    // Semi-implicit Euler: the new velocity moves the value.
    float integrated = 0.0f;
    do {
        const float remaining = dt - integrated;
        const float step = static_cast<double>(remaining) < 0.01 ? remaining : 0.01f;
        velocity += (-stiffness * distance - damping * velocity) * step;
        value += velocity * step;
        const float moved = value - target;
        if (snapOnCross && ((distance >= 0.0f && moved <= 0.0f) || (distance <= 0.0f && moved >= 0.0f))) {
            value = target;
            velocity = 0.0f;
            return;
        }
        integrated += step;
        distance = moved;
    } while (dt > integrated);
}
