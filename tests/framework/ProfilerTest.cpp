// The profiler and the performance timer on the fake clock, and the
// framework globals that must be usable before main (from any other static
// initialiser, whatever order the run-time chooses).

#include <gtest/gtest.h>

#include <random>

#include "framework/PerfTimer.h"
#include "framework/Profiler.h"
#include "framework/Random.h"
#include "framework/SoundServices.h"
#include "platform/system/Clock.h"

namespace ProfilerCases {

// Read during static initialisation of this file, before main.
struct StaticInitProbe {
    uint32_t firstRandom = Glim::RandomNext();
    bool profilerRunning = Glim::Profiler::IsRunning();
    bool windowLockUsable = [] {
        std::lock_guard lock(Glim::GetWindowLock());
        return true;
    }();
};
const StaticInitProbe gProbe;

TEST(ProfilerStaticInit, GlobalsAreReadyBeforeMain)
{
    EXPECT_EQ(gProbe.firstRandom, std::mt19937(4357)());
    EXPECT_FALSE(gProbe.profilerRunning);
    EXPECT_TRUE(gProbe.windowLockUsable);
}

TEST(ProfilerRandom, MatchesTheMersenneTwisterAndSeedZeroMeans4357)
{
    for (uint32_t seed : {1u, 4357u, 0x12345678u}) {
        Glim::RandomSeed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1500; ++i)  // past two regenerations of the state
            ASSERT_EQ(Glim::RandomNext(), reference()) << "seed " << seed << " output " << i;
    }
    Glim::RandomSeed(0);
    EXPECT_EQ(Glim::RandomNext(), std::mt19937(4357)());
}

class ProfilerFixture : public ::testing::Test {
protected:
    Platform::ScopedFakeClock m_clock{5'000'000'000ull};

    void At(uint64_t milliseconds) { m_clock->Set(5'000'000'000ull + milliseconds * 1'000'000ull); }
};

TEST_F(ProfilerFixture, NoSamplesGiveTheTotalLineAlone)
{
    At(0);
    Glim::Profiler::Start();
    At(250);
    Glim::Profiler::Stop();
    EXPECT_EQ(Glim::Profiler::Report(), "Total Time: 250.00\n");
}

// Nested calls of one name count each call but time only the outermost
// pair; a stop for a name never started is ignored; samples outside a run
// are not recorded.
TEST_F(ProfilerFixture, NestedSectionsTimeTheOutermostPair)
{
    Glim::Profiler::Sample("Before", true);
    At(0);
    Glim::Profiler::Start();
    At(10);
    Glim::Profiler::Sample("Draw", true);
    At(20);
    Glim::Profiler::Sample("Draw", true);
    At(30);
    Glim::Profiler::Sample("Draw", false);
    At(50);
    Glim::Profiler::Sample("Draw", false);
    Glim::Profiler::Sample("Never", false);
    At(60);
    {
        Glim::ProfileScope scope("Blit");
        At(70);
    }
    At(80);
    {
        Glim::ProfileScope scope("Blit");
        At(100);
    }
    At(200);
    Glim::Profiler::Stop();
    Glim::Profiler::Sample("After", true);

    EXPECT_EQ(Glim::Profiler::Report(),
              "Total Time: 200.00\n"
              "Blit (2 calls, %15.00 time): 30.00 (15.00 avg, 20.00 longest)\n"
              "Draw (2 calls, %20.00 time): 40.00 (20.00 avg, 40.00 longest)\n");
}

TEST_F(ProfilerFixture, StartForgetsThePreviousRun)
{
    At(0);
    Glim::Profiler::Start();
    Glim::Profiler::Sample("Old", true);
    At(10);
    Glim::Profiler::Sample("Old", false);
    Glim::Profiler::Stop();
    Glim::Profiler::Start();
    At(30);
    Glim::Profiler::Stop();
    EXPECT_EQ(Glim::Profiler::Report(), "Total Time: 20.00\n");
}

TEST_F(ProfilerFixture, PerfTimerCountsMillisecondsFromItsBase)
{
    At(0);
    Glim::PerfTimer::ResetBase();
    At(1234);
    EXPECT_EQ(Glim::PerfTimer::ElapsedMs(), 1234u);
    EXPECT_DOUBLE_EQ(Glim::PerfTimer::LastElapsedMs(), 1234.0);
    EXPECT_EQ(Glim::PerfTimer::GetTicksPerSecond(), Platform::PerformanceFrequency());
}

}  // namespace
