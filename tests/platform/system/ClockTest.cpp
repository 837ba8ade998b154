/*
 * Drives the clock readings from a fake time source, then checks a seeded random sequence, nested
 * trace captures and the answers of message boxes. The clock, the capture and the message box
 * handler are shared by the whole process. Scoped objects, or the handler handed back at the end,
 * therefore restore them for later tests.
 */
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Random.h"
#include "platform/system/Trace.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(ClockTest, FakeSourceDrivesEveryReading)
{
    ScopedFakeClock clock(5'000'000'000u);
    EXPECT_EQ(NowNanoseconds(), 5'000'000'000u);
    EXPECT_EQ(TickCount(), 5000u);
    clock->AdvanceMilliseconds(16);
    EXPECT_EQ(TickCount(), 5016u);
    EXPECT_EQ(PerformanceCounter() * 1000 / PerformanceFrequency(), 5016u);
    // Sleeping on a fake clock moves time instead of waiting.
    SleepMilliseconds(250);
    EXPECT_EQ(TickCount(), 5266u);
}

TEST(ClockTest, TickCountWrapsAt32Bits)
{
    // 2^32 milliseconds plus 7, in nanoseconds: the 32-bit count drops the first part and leaves
    // 7.
    ScopedFakeClock clock((uint64_t(1) << 32) * 1000000u + 7'000'000u);
    EXPECT_EQ(TickCount(), 7u);
}

TEST(ClockTest, RealSourceIsMonotonic)
{
    uint64_t first = NowNanoseconds();
    uint64_t second = NowNanoseconds();
    EXPECT_LE(first, second);
}

TEST(RandomTest, ProducesTheClassicSequence)
{
    // The first values of the classic generator seeded with 1.
    Random random(1);
    const int expected[] = { 41, 18467, 6334, 26500, 19169 };
    for (int value : expected)
        EXPECT_EQ(random.Next(), value);
}

TEST(TraceTest, CaptureCollectsAndRestores)
{
    {
        ScopedTraceCapture outer;
        WriteDebugOutput("a");
        {
            // While it lives, the inner capture takes the text, so "b" never reaches the outer
            // one.
            ScopedTraceCapture inner;
            WriteDebugOutput("b");
            EXPECT_EQ(inner.Text(), "b");
        }
        WriteDebugOutput("c");
        EXPECT_EQ(outer.Text(), "ac");
    }
}

TEST(MessageBoxTest, DefaultLogsAndAnswersTheDefaultButton)
{
    ScopedTraceCapture capture;
    EXPECT_EQ(ShowMessageBox(nullptr, "Disk full", "Error", MB_OK), IDOK);
    EXPECT_EQ(ShowMessageBox(nullptr, "Quit?", "Question", MB_YESNO), IDYES);
    EXPECT_NE(capture.Text().find("[Error] Disk full"), std::string::npos);

    std::string seen;
    auto previous = SetMessageBoxHandler([&](void*, std::string_view text, std::string_view, unsigned) {
        seen = text;
        return IDNO;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "Quit?", "Question", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "Quit?");
    // The handler refers to the local seen, so it must be replaced before seen goes out of scope.
    SetMessageBoxHandler(std::move(previous));
}
