// Every walkthrough segment alone, one test each, on the real scene classes
// and the whole demo data (the story in order: StoryTest.cpp).

#include "WalkthroughHarness.h"

namespace SceneTest {
namespace SegmentCases {

class Segment : public WalkFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(Segment, PlaysAlone)
{
    // The road to the first scene starts on a new profile, as the story's.
    if (GetParam() == "new-game")
        m_Options.player = "";
    EXPECT_TRUE(PlayIsolated(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Walkthrough, Segment, ::testing::ValuesIn(ListSegments(VELMORA_WALKTHROUGH)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return SegmentTestName(info.param);
                         });

} // namespace
} // namespace SceneTest
