// The main loop on the fake clock: fixed-period updates, the capped
// catch-up, the draw cap, idle presents, refresh pacing, deferred deletion
// by loop depth and the recovery of a lost display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "AppTestSupport.h"

namespace AppLoopCases {

using namespace AppTest;

using LoopFixture = AppFixture;

TEST_F(LoopFixture, SteadyStateRunsOneUpdatePerPeriodAndSleepsTheRest)
{
    InitApp();
    m_app.RunFor(*m_clock, 100);  // settle
    int updates = m_app.m_iUpdateCount;
    int sleeps = m_app.m_iSleepCount;
    m_app.RunFor(*m_clock, 1000);
    EXPECT_NEAR(m_app.m_iUpdateCount - updates, 100, 1);
    EXPECT_NEAR(m_app.m_iSleepCount - sleeps, 100, 1);
}

// After a stall the updates owe at most 200 ms: 20 updates of 10 ms. Once
// loaded, a draw comes at least every tenth update; while loading the
// catch-up runs without draws in between.
struct StallCase {
    const char* name;
    bool loaded;
    int longestUpdateRun;
};

class LoopStall : public AppFixture, public ::testing::WithParamInterface<StallCase> {};

TEST_P(LoopStall, TwoSecondStallCatchesUpTwentyUpdates)
{
    InitApp(GetParam().loaded);
    m_app.RunFor(*m_clock, 100);
    m_app.RunUntilSleep();

    m_clock->AdvanceMilliseconds(2000);
    int updates = m_app.m_iUpdateCount;
    m_app.m_trace.clear();
    m_app.RunUntilSleep();

    EXPECT_EQ(m_app.m_iUpdateCount - updates, 20) << m_app.m_trace;
    EXPECT_EQ(LongestRun(m_app.m_trace, 'U'), GetParam().longestUpdateRun) << m_app.m_trace;
}

INSTANTIATE_TEST_SUITE_P(Loop, LoopStall,
                         ::testing::Values(StallCase{"Loaded", true, 9}, StallCase{"Loading", false, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopFixture, IdleScreenIsPresentedOnceASecond)
{
    InitApp();
    m_app.RunFor(*m_clock, 50);
    int presents = static_cast<int>(m_app.m_driver->PresentCount());
    m_app.RunFor(*m_clock, 10000);
    EXPECT_NEAR(static_cast<int>(m_app.m_driver->PresentCount()) - presents, 10, 1);
    EXPECT_NEAR(m_app.m_iUpdateCount, 1005, 2);
}

TEST_F(LoopFixture, ChangingScreenIsPresentedAfterEveryUpdate)
{
    InitApp();
    AddBusyWidget();
    int presents = static_cast<int>(m_app.m_driver->PresentCount());
    m_app.RunFor(*m_clock, 1000);
    EXPECT_NEAR(static_cast<int>(m_app.m_driver->PresentCount()) - presents, m_app.m_iUpdateCount, 1);
}

// Full screen at 60 Hz with a 10 ms period: each refresh runs one or two
// updates, 5 every 3 frames.
TEST_F(LoopFixture, PacingAt60HzRunsFiveUpdatesEveryThreeFrames)
{
    m_app.m_bVSyncPacing = true;
    m_app.m_bWindowed = false;
    m_app.m_vsyncClock = &*m_clock;
    InitApp();
    ASSERT_EQ(m_app.m_iRefreshRate, 60);
    AddBusyWidget();
    m_app.RunFor(*m_clock, 200);
    int updates = m_app.m_iUpdateCount;
    int presents = static_cast<int>(m_app.m_driver->PresentCount());
    m_app.m_trace.clear();
    m_app.RunFor(*m_clock, 3000);

    ASSERT_FALSE(m_app.m_bVSyncPacingBroken);
    int frames = static_cast<int>(m_app.m_driver->PresentCount()) - presents;
    EXPECT_NEAR(frames, 180, 1);
    EXPECT_NEAR(static_cast<double>(m_app.m_iUpdateCount - updates) / frames, 5.0 / 3.0, 0.02);
    // Between two presents there are one or two updates, never none or three.
    std::string trace = m_app.m_trace;
    trace.erase(std::remove(trace.begin(), trace.end(), 'S'), trace.end());
    size_t first = trace.find('D');
    size_t last = trace.rfind('D');
    ASSERT_NE(first, last);
    std::string inner = trace.substr(first, last - first + 1);
    EXPECT_EQ(inner.find("DD"), std::string::npos) << inner;
    EXPECT_EQ(LongestRun(inner, 'U'), 2) << inner;
}

// A display that presents without waiting for the refresh makes the updates
// run faster than real time; three speed checks in a row end pacing.
TEST_F(LoopFixture, PacingFasterThanRealTimeIsSwitchedOff)
{
    m_app.m_bVSyncPacing = true;
    m_app.m_bWindowed = false;
    InitApp();
    AddBusyWidget();
    for (int turn = 0; turn < 5000 && !m_app.m_bVSyncPacingBroken; ++turn) {
        bool updated = false;
        ASSERT_TRUE(m_app.LoopIteration(&updated));
    }
    EXPECT_TRUE(m_app.m_bVSyncPacingBroken);
    EXPECT_GE(m_app.m_iUpdateCount, 300);
}

// ---------------------------------------------------------------------------
// Frames that follow the display's refresh

struct RefreshCase {
    const char* name;
    bool windowed;
    bool waitForVSync;
    bool followsRefresh;  // else a frame comes after every update
};

class LoopRefresh : public AppFixture, public ::testing::WithParamInterface<RefreshCase> {};

// The display returns from every present at once and the screen changes with
// every update. Where frames follow the refresh (full-screen flips, a
// window's presents spaced in software) the loop presents once per refresh
// period and sleeps in between, and the updates keep their own 10 ms
// schedule; a window without sync is presented after every update.
TEST_P(LoopRefresh, FramesFollowTheRefreshWhileUpdatesKeepTheirPeriod)
{
    const RefreshCase& c = GetParam();
    m_app.m_bWindowed = c.windowed;
    m_app.m_bWaitForVSync = c.waitForVSync;
    // A small screen keeps the presents cheap.
    m_app.m_iWidth = 320;
    m_app.m_iHeight = 240;
    if (!c.windowed) {
        m_app.m_setUpWindows = [](Platform::TestWindowSystem& windows) { windows.SetDesktopSize({320, 240}); };
        m_app.m_setUpDriver = [](Platform::MemoryDisplayDriver& driver) { driver.SetDesktopSize({320, 240}); };
    }
    InitApp();
    ASSERT_EQ(m_app.m_iRefreshRate, 60);
    const uint64_t periodMs = 1000 / 60;
    AddBusyWidget();
    m_app.RunFor(*m_clock, 100);

    std::vector<uint64_t> updates;
    std::vector<uint64_t> presents;
    const uint64_t end = m_clock->NowNanoseconds() + 1000 * 1000000ull;
    while (m_clock->NowNanoseconds() < end) {
        const int updateCount = m_app.m_iUpdateCount;
        const uint64_t presentCount = m_app.m_driver->PresentCount();
        bool updated = false;
        ASSERT_TRUE(m_app.LoopIteration(&updated));
        const uint64_t nowMs = m_clock->NowNanoseconds() / 1000000ull;
        if (m_app.m_iUpdateCount != updateCount)
            updates.push_back(nowMs);
        if (m_app.m_driver->PresentCount() != presentCount)
            presents.push_back(nowMs);
    }
    auto longestGap = [](const std::vector<uint64_t>& times) {
        uint64_t longest = 0;
        for (size_t i = 1; i < times.size(); ++i)
            longest = std::max(longest, times[i] - times[i - 1]);
        return longest;
    };
    auto shortestGap = [](const std::vector<uint64_t>& times) {
        uint64_t shortest = UINT64_MAX;
        for (size_t i = 1; i < times.size(); ++i)
            shortest = std::min(shortest, times[i] - times[i - 1]);
        return shortest;
    };

    EXPECT_NEAR(static_cast<int>(updates.size()), 100, 1);
    EXPECT_EQ(longestGap(updates), 10u);
    if (c.followsRefresh) {
        EXPECT_NEAR(static_cast<int>(presents.size()), static_cast<int>(1000 / periodMs), 1);
        EXPECT_EQ(shortestGap(presents), periodMs);
        EXPECT_LE(longestGap(presents), periodMs + 4);
    } else {
        EXPECT_NEAR(static_cast<int>(presents.size()), static_cast<int>(updates.size()), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Loop, LoopRefresh,
                         ::testing::Values(RefreshCase{"FullScreen", false, true, true},
                                           RefreshCase{"WindowWithSync", true, true, true},
                                           RefreshCase{"WindowWithoutSync", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Deferred deletion

class DeletionLogWidget : public Glim::Widget {
public:
    DeletionLogWidget(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~DeletionLogWidget() override { m_log->push_back("deleted " + m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A handler of the outer loop schedules A and A2 and opens a modal wait (a
// nested loop); a handler inside the wait schedules B. B goes inside the
// wait, A and A2, in their order, only once control is back in the outer
// loop.
TEST_F(LoopFixture, DeferredDeletionWaitsForTheLoopDepthItWasScheduledAt)
{
    InitApp();
    std::vector<std::string> log;
    bool inModal = false;
    bool opened = false;
    m_app.m_onFrame = [&] {
        if (inModal) {
            if (m_app.m_iLoopDepth == 2 && log.empty())
                m_app.DeferDelete(std::make_unique<DeletionLogWidget>("B", &log));
            return;
        }
        if (opened)
            return;
        opened = true;
        m_app.DeferDelete(std::make_unique<DeletionLogWidget>("A", &log));
        m_app.DeferDelete(std::make_unique<DeletionLogWidget>("A2", &log));
        inModal = true;
        for (int wait = 0; wait < 5; ++wait)
            ASSERT_TRUE(m_app.IterateUntilUpdate());
        log.push_back("modal closed");
        inModal = false;
    };
    m_app.RunFor(*m_clock, 200);
    EXPECT_EQ(log, (std::vector<std::string>{"deleted B", "modal closed", "deleted A", "deleted A2"}));
}

// ---------------------------------------------------------------------------
// Lost display

struct PresentFailureCase {
    const char* name;
    bool active;
    bool windowed;
    bool minimized;
    int recoveries;  // after two failed presents in a row
};

class LoopPresentFailure : public AppFixture, public ::testing::WithParamInterface<PresentFailureCase> {};

// A failed present re-initialises the display while the window is active; an
// inactive window only in windowed mode and at most once a second; a
// minimised window never. The lost state lasts until a present succeeds.
TEST_P(LoopPresentFailure, RecoveryRunsOnlyWhenTheWindowCanShowIt)
{
    const PresentFailureCase& c = GetParam();
    m_app.m_bWindowed = c.windowed;
    InitApp();
    AddBusyWidget();
    m_app.RunFor(*m_clock, 50);
    m_app.m_bActive = c.active;
    m_app.m_bMinimized = c.minimized;
    int inits = m_app.DisplayInitCount();

    m_app.FailPresents(2);
    m_app.m_bForcePresent = true;
    EXPECT_TRUE(m_app.DrawFrame());   // presents, fails
    EXPECT_FALSE(m_app.DrawFrame());  // lost: only retries the present, fails again

    EXPECT_EQ(m_app.DisplayInitCount() - inits, c.recoveries);
    EXPECT_TRUE(m_app.m_bDisplayLost);
}

INSTANTIATE_TEST_SUITE_P(Loop, LoopPresentFailure,
                         ::testing::Values(PresentFailureCase{"Active", true, false, false, 2},
                                           PresentFailureCase{"InactiveWindowed", false, true, false, 1},
                                           PresentFailureCase{"InactiveFullScreen", false, false, false, 0},
                                           PresentFailureCase{"Minimized", true, true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a recovery the whole tree is drawn again; the first draw after the
// loss only presents (clearing the lost state), the next one draws.
TEST_F(LoopFixture, RecoveredDisplayGetsTheWholeTreeAgain)
{
    InitApp();
    AddBusyWidget();
    m_app.RunFor(*m_clock, 50);
    int inits = m_app.DisplayInitCount();
    m_app.FailPresents(1);
    m_app.m_trace.clear();
    m_app.RunFor(*m_clock, 100);

    EXPECT_EQ(m_app.DisplayInitCount() - inits, 1);
    EXPECT_FALSE(m_app.m_bDisplayLost);
    EXPECT_EQ(m_app.GetWidgetManager()->GetDrawImage(), m_app.GetDDInterface()->m_pScreenImage.get());
    // The failed present still counts as a frame; the next draw only
    // presents, which ends the lost state.
    EXPECT_EQ(std::count(m_app.m_trace.begin(), m_app.m_trace.end(), 'S'), 1) << m_app.m_trace;
}

// A recovery that fails leaves the display lost; every later draw tries
// again while updates go on.
TEST_F(LoopFixture, FailedRecoveryIsRetriedWhileUpdatesContinue)
{
    InitApp();
    AddBusyWidget();
    m_app.RunFor(*m_clock, 50);
    m_app.FailPresents(1);
    // The first two recoveries cannot make their surfaces.
    m_app.m_driver->SetFailure(Platform::DisplayCall::CreateSurface, Platform::DDERR_OUTOFMEMORY, 2);
    int updates = m_app.m_iUpdateCount;
    int inits = m_app.DisplayInitCount();
    m_app.RunFor(*m_clock, 100);

    EXPECT_EQ(m_app.DisplayInitCount() - inits, 3);
    EXPECT_FALSE(m_app.m_bDisplayLost);
    EXPECT_NEAR(m_app.m_iUpdateCount - updates, 10, 1);
}

}  // namespace
