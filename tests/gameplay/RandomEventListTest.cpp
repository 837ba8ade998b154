// Random ambient effects on game time, with a fixed seed.

#include "SceneHarness.h"
#include "gameplay/RandomEventList.h"

namespace SceneTest {
namespace RandomEventListCases {

const std::string kSteam[3] = {"SE_s1_steam1", "SE_s1_steam2", "SE_s1_steam3"};

class RandomEvents : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        StartGame();
        m_pSounds->m_Calls.clear();
        Platform::SeedRandom(7);
        m_draws.Seed(7);
    }
    // The generator's next value as the list will draw it.
    float Fraction() { return static_cast<float>(m_draws.Next()) * (1.0f / 32767.0f); }
    float Now() { return static_cast<float>(hxGameTime()); }
    // 10 ms of game time and one update of the list.
    void Tick()
    {
        AdvanceSeconds(0.01);
        m_list.Update();
    }

    TRandomEventList m_list;
    Platform::Random m_draws;
};

// Each firing draws the name, then the interval; intervals are 6 to 12 s.
TEST_F(RandomEvents, FixedSeedGivesTheSoundOrderAndIntervals)
{
    m_list.AddEvent(kSteam);
    m_list.ScheduleAll();
    float expectedNext = Now() + 6.0f + Fraction() * 6.0f;
    EXPECT_FLOAT_EQ(m_list.GetEvents()[0].nextTime, expectedNext);
    std::vector<std::string> expectedNames;
    for (int i = 0; i < 12000; ++i) {  // two minutes
        const size_t before = m_pSounds->m_Calls.size();
        Tick();
        if (m_pSounds->m_Calls.size() == before)
            continue;
        ASSERT_GT(Now(), expectedNext);
        ASSERT_LE(Now(), expectedNext + 0.011f);
        expectedNames.push_back(kSteam[m_draws.Next() % 3]);
        const float interval = 6.0f + Fraction() * 6.0f;
        EXPECT_GE(interval, 6.0f);
        EXPECT_LE(interval, 12.0f);
        expectedNext = Now() + interval;
        EXPECT_FLOAT_EQ(m_list.GetEvents()[0].nextTime, expectedNext);
    }
    EXPECT_GE(expectedNames.size(), 9u);
    EXPECT_EQ(m_pSounds->Played(), expectedNames);
    for (const RecordingSoundManager::Call& call : m_pSounds->m_Calls)
        EXPECT_FALSE(call.loop);
}

// Nothing fires while paused; the schedule is in game time.
TEST_F(RandomEvents, PausedGameFiresNothing)
{
    m_list.AddEvent(kSteam);
    m_list.ScheduleAll();
    const float due = m_list.GetEvents()[0].nextTime;
    Pause(true);
    for (int i = 0; i < 3000; ++i)
        Tick();
    EXPECT_TRUE(m_pSounds->m_Calls.empty());
    Pause(false);
    while (Now() <= due) {
        EXPECT_TRUE(m_pSounds->m_Calls.empty());
        Tick();
    }
    EXPECT_EQ(m_pSounds->Played().size(), 1u);
}

TEST_F(RandomEvents, EdgeCases)
{
    // An empty list draws and plays nothing.
    m_list.ScheduleAll();
    Tick();
    EXPECT_EQ(Platform::NextRandom(), m_draws.Next());

    // An entry added after scheduling fires at the next update, then waits
    // 6 to 12 seconds.
    m_list.AddEvent(kSteam);
    Tick();
    ASSERT_EQ(m_pSounds->Played().size(), 1u);
    const float next = m_list.GetEvents()[0].nextTime;
    EXPECT_GE(next - Now(), 6.0f);
    EXPECT_LE(next - Now(), 12.0f);

    // Cleared and scheduled again without entries: silent.
    m_list.Clear();
    m_list.ScheduleAll();
    for (int i = 0; i < 1500; ++i)
        Tick();
    EXPECT_EQ(m_pSounds->Played().size(), 1u);
}

} // namespace
} // namespace SceneTest
