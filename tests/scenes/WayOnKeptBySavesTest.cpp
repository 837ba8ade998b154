// A way on pressed (a door, a puzzle's Back or way in, a travel by the
// map) and the game closed in the next frame, while its fade-out runs:
// after Play the player stands where the press was going, with what
// leaving leaves behind, as if the change had ended before the quit.

#include <string>

#include "ChangeProbes.h"

namespace SceneTest {
namespace WayOnKeptCases {

struct WayOnRow {
    const char* name;
    const char* segment;
    // The press, as the segment writes it; "" after the whole segment.
    const char* step;
    // Not "": the map's target is pressed instead, where `step` stands.
    const char* mapTarget;
    TGameState leadsTo;
    // A fact the leave makes, "Scene.member == V"; "" none.
    const char* left;
};

const WayOnRow kRows[] = {
    {"CellarDoorToTheMill", "cellar-cupid", "click Target_screen_08", "", 21, ""},
    {"GrinderPuzzleBack", "cellar-grinder", "click Target_Back", "", 21, ""},
    // Leaving the riverside after its arrival makes the net due.
    {"RiversideIntoTheCylinders", "riverside-first", "click Target_p1", "", 24, "Screen_09.m_bTrailer2Playing == 1"},
    {"TravelFromTheMill", "cellar-cupid", "", "MAP_Target_Screen_01", 9, ""},
};

class WayOnKept : public ChangeProbeWalk, public ::testing::WithParamInterface<WayOnRow> {};

TEST_P(WayOnKept, AQuitInTheFrameAfterThePressLandsWhereItLeads)
{
    const WayOnRow& row = GetParam();
    int x = 0;
    int y = 0;
    std::string press;
    if (*row.step != '\0') {
        press = ReachSegmentStep(row.segment, row.step, "");
        ASSERT_FALSE(HasFailure());
    } else {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(PlayIsolated(row.segment));
        StepUntilFadedIn();
    }
    if (*row.mapTarget == '\0') {
        ASSERT_TRUE(CentreOf(press, x, y));
    } else {
        ASSERT_TRUE(CentreOf("GAMEMENU_L_MAP_button", x, y));
        ClickAt(x, y);
        Step(40);
        ASSERT_TRUE(CentreOf(row.mapTarget, x, y));
    }
    const TGameState from = GameApp::GetState();
    ASSERT_NE(from, row.leadsTo);
    ClickAt(x, y);
    Step(1);
    ASSERT_TRUE(FadeOutStart().has_value()) << "the press began no change of screen";
    ASSERT_EQ(GameApp::GetState(), from);
    ASSERT_TRUE(QuitAndPlay());
    EXPECT_EQ(GameApp::GetState(), row.leadsTo) << "Play led back to the scene the press left";
    StepUntilFadedIn();
    EXPECT_EQ(GameApp::GetState(), row.leadsTo);
    if (*row.left != '\0')
        EXPECT_TRUE(Holds(row.left)) << row.left;
}

INSTANTIATE_TEST_SUITE_P(Presses, WayOnKept, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<WayOnRow>& info) { return std::string(info.param.name); });

} // namespace WayOnKeptCases
} // namespace SceneTest
