// Every walkthrough segment alone, one test each, on the real scene classes
// and the whole demo data; and the story in order from a new profile.

#include <fstream>
#include <iterator>

#include "WalkthroughHarness.h"

namespace SceneTest {
namespace {

class Segment : public WalkFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(Segment, PlaysAlone)
{
    EXPECT_TRUE(PlayIsolated(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Walkthrough, Segment, ::testing::ValuesIn(ListSegments(VELMORA_WALKTHROUGH)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

class Story : public WalkFixture {};

TEST_F(Story, PlaysInOrderFromANewProfile)
{
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/story.list", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<std::string> names = ParseStoryList(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "new-game");
    EXPECT_TRUE(PlayChain(names));
}

} // namespace
} // namespace SceneTest
