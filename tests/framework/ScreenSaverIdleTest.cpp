// The screen-saver idle check on the scripted screen saver: the idle limit,
// the flag set after it and cleared by input, the loop drawing and
// presenting nothing meanwhile, and the 10 s re-read of the settings.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "AppTestSupport.h"
#include "platform/window/ScreenSaver.h"

namespace ScreenSaverIdleCases {

using namespace AppTest;

// A top-level widget that counts its draws.
class CountingWidget : public Glim::Widget {
public:
    CountingWidget() { Resize(0, 0, 20, 20); }
    void Draw(Glim::Graphics&) override { ++m_iDraws; }
    int m_iDraws = 0;
};

class IdleFixture : public AppFixture {
protected:
    void SetUp() override { InitApp(); }
    Platform::TestScreenSaver& Saver() { return m_app.m_windows->GetScreenSaver(); }
    uint32_t Now() const { return Platform::TickCount(); }
    // One check at the current time with the user's last input `idleMs` ago.
    void CheckWithInputAgo(uint32_t idleMs)
    {
        Saver().SetLastInputTick(Now() - idleMs);
        m_app.CheckScreenSaverIdle();
    }
    // RunFor with a bound on the turns, so that a loop spinning without
    // letting fake time pass fails instead of hanging.
    void RunBounded(uint64_t milliseconds)
    {
        uint64_t end = m_clock->NowNanoseconds() + milliseconds * 1000000ull;
        for (int turns = 0; m_clock->NowNanoseconds() < end; ++turns) {
            ASSERT_LT(turns, 100000) << "the loop spins instead of sleeping";
            bool updated = false;
            ASSERT_TRUE(m_app.LoopIteration(&updated));
        }
    }
};

struct LimitCase {
    const char* name;
    uint32_t timeoutSeconds;
    uint32_t limitMs;
};

TEST_F(IdleFixture, TheLimitIsTwoSecondsShortOfTheSaverAndAtLeastOne)
{
    const LimitCase cases[] = {
        {"no timeout", 0, 1000},      {"one second", 1, 1000}, {"three seconds", 3, 1000},
        {"four seconds", 4, 2000},    {"a minute", 60, 58000}, {"ten minutes", 600, 598000},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Saver().SetSettings(c.timeoutSeconds, true);
        m_app.m_bScreenSaverRead = false;  // read now
        m_app.m_bScreenSaverIdle = false;
        CheckWithInputAgo(c.limitMs);
        EXPECT_EQ(m_app.m_iScreenSaverIdleLimit, c.limitMs);
        EXPECT_FALSE(m_app.m_bScreenSaverIdle) << "idle exactly at the limit";
        CheckWithInputAgo(c.limitMs + 1);
        EXPECT_TRUE(m_app.m_bScreenSaverIdle) << "not idle past the limit";
    }
}

// What one check does to the idle flag, by the saver's state and the last input.
struct FlagCase {
    const char* name;
    bool active;
    bool running;
    bool idleBefore;
    uint32_t inputAgoMs;
    bool idleAfter;
};

TEST_F(IdleFixture, OneCheckSetsOrClearsTheFlag)
{
    // Timeout 5 s: the limit is 3 s.
    const FlagCase cases[] = {
        {"recent input keeps it running", true, false, false, 2000, false},
        {"idle past the limit", true, false, false, 3001, true},
        {"stays idle without input", true, false, true, 9000, true},
        {"input ends the idle state", true, false, true, 500, false},
        {"not while the saver runs", true, true, true, 500, true},
        {"an inactive saver never idles", false, false, false, 60000, false},
        {"an inactive saver clears it", false, false, true, 60000, false},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        Saver().SetSettings(5, c.active);
        Saver().SetRunning(c.running);
        m_app.m_bScreenSaverRead = false;
        m_app.m_bScreenSaverIdle = c.idleBefore;
        CheckWithInputAgo(c.inputAgoMs);
        EXPECT_EQ(m_app.m_bScreenSaverIdle, c.idleAfter);
    }
}

TEST_F(IdleFixture, NoCheckInFullScreenOrAsTheScreenSaver)
{
    Saver().SetSettings(5, true);
    m_app.m_bIsWindowedNow = false;
    CheckWithInputAgo(60000);
    m_app.m_bIsWindowedNow = true;
    m_app.m_bScreenSaverMode = true;
    CheckWithInputAgo(60000);
    EXPECT_FALSE(m_app.m_bScreenSaverIdle);
    EXPECT_EQ(Saver().GetSettingsReads(), 0);
}

TEST_F(IdleFixture, SystemInputTimeIsNeverLaterThanNow)
{
    Saver().SetSettings(5, true);
    Saver().SetLastInputTick(Now() + 5000);
    m_app.CheckScreenSaverIdle();
    EXPECT_EQ(m_app.m_iLastInputTime, Now());
    EXPECT_FALSE(m_app.m_bScreenSaverIdle);
}

TEST_F(IdleFixture, SettingsAreReadAgainEveryTenSeconds)
{
    Saver().SetSettings(60, true);
    uint32_t input = Now();
    Saver().SetLastInputTick(input);
    m_app.CheckScreenSaverIdle();
    EXPECT_EQ(Saver().GetSettingsReads(), 1);

    // A shorter timeout set meanwhile counts only from the next read.
    Saver().SetSettings(5, true);
    m_clock->AdvanceMilliseconds(4000);
    m_app.CheckScreenSaverIdle();
    m_clock->AdvanceMilliseconds(5999);
    m_app.CheckScreenSaverIdle();
    EXPECT_EQ(Saver().GetSettingsReads(), 1);
    EXPECT_FALSE(m_app.m_bScreenSaverIdle);

    m_clock->AdvanceMilliseconds(1);
    m_app.CheckScreenSaverIdle();
    EXPECT_EQ(Saver().GetSettingsReads(), 2);
    EXPECT_EQ(m_app.m_iScreenSaverIdleLimit, 3000u);
    EXPECT_TRUE(m_app.m_bScreenSaverIdle);

    // Switched off: the next read ends the idle state.
    Saver().SetSettings(5, false);
    m_clock->AdvanceMilliseconds(10000);
    m_app.CheckScreenSaverIdle();
    EXPECT_EQ(Saver().GetSettingsReads(), 3);
    EXPECT_FALSE(m_app.m_bScreenSaverIdle);
}

// The whole loop: idle after the limit, then no updates, draws or presents
// (and the loop sleeps instead of spinning), until input brings it back with
// everything drawn again.
TEST_F(IdleFixture, TheIdleLoopNeitherUpdatesNorDrawsUntilInputComes)
{
    CountingWidget widget;
    m_app.GetWidgetManager()->AddChild(&widget);
    Saver().SetSettings(5, true);
    Saver().SetLastInputTick(Now());

    RunBounded(2500);
    EXPECT_FALSE(m_app.m_bScreenSaverIdle);
    ASSERT_GT(widget.m_iDraws, 0);
    RunBounded(2000);
    ASSERT_TRUE(m_app.m_bScreenSaverIdle);

    const int updates = m_app.m_iUpdateCount;
    const int draws = m_app.m_iDrawCount;
    const size_t presents = m_app.m_driver->PresentCount();
    const int widgetDraws = widget.m_iDraws;
    const int sleeps = m_app.m_iSleepCount;
    RunBounded(5000);
    EXPECT_TRUE(m_app.m_bScreenSaverIdle);
    EXPECT_EQ(m_app.m_iUpdateCount, updates);
    EXPECT_EQ(m_app.m_iDrawCount, draws);
    EXPECT_EQ(m_app.m_driver->PresentCount(), presents);
    EXPECT_EQ(widget.m_iDraws, widgetDraws);
    EXPECT_GT(m_app.m_iSleepCount - sleeps, 100);

    Saver().SetLastInputTick(Now());
    RunBounded(1100);
    EXPECT_FALSE(m_app.m_bScreenSaverIdle);
    EXPECT_GT(m_app.m_iUpdateCount - updates, 0);
    EXPECT_GT(m_app.m_driver->PresentCount(), presents);
    // The widget had not changed; it draws again because the tree was
    // marked dirty.
    EXPECT_EQ(widget.m_iDraws, widgetDraws + 1);

    m_app.GetWidgetManager()->RemoveChild(&widget);
}

}  // namespace
