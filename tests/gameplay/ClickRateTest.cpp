// The click penalty: presses on empty scene space during a search, counted
// over two seconds of clock time.

#include <cctype>

#include "SceneHarness.h"

namespace SceneTest {
namespace ClickRateCases {

using GameTest::WidgetBox;

// Target and hidden object sit 168 pixels (the wide margin) right of empty
// space, so a press judged at the wrong x lands on nothing.
std::vector<WidgetBox> RateProps()
{
    return {
        {"Target", 400, 100, 80, 80, ""},
        {"Hidden", 400, 300, 80, 80, ""},
        {"GAMEMENU_bar", 0, 690, 1024, 78, ""},
    };
}

void AddRateProps(TestScene& scene)
{
    scene.AddTargetObject("Target", 14);
    t_hidden_object entry;
    entry.count = 1;
    entry.displayName = "thing";
    entry.instances[0].widget = "Hidden";
    entry.instances[0].bVisible = true;
    scene.m_HiddenObjects.push_back(entry);
}

struct RateCase {
    const char* name;
    bool search;         // a search runs
    int options;         // difficulty option word
    const char* before;  // pressed five times first: "" for empty space
    const char* reset;   // then pressed once: "" for nothing
    bool penalty;        // the sixth press on empty space since the last reset
                         // starts the penalty
};

class ClickRate : public SceneFixture, public ::testing::WithParamInterface<std::tuple<RateCase, int>> {
protected:
    void PressEmpty() { ClickAt(230 + hxScreenMarginX(), 140); }
    void Press(const char* name)
    {
        if (name[0] == 0)
            PressEmpty();
        else
            Click(name);
        AdvanceSeconds(0.1);
    }
};

TEST_P(ClickRate, Cases)
{
    const auto& [c, width] = GetParam();
    StartScene(RateProps(), width, AddRateProps);
    if (c.search)
        m_app->m_HiddenObjectsList.AddObjectToFind("Key", 0, 1, false);
    m_app->GetMenu()->m_Difficulty.m_iOptions = c.options;
    for (int i = 0; i < 5; ++i)
        Press(c.before);
    if (c.reset[0] != 0) {
        Press(c.reset);
        EXPECT_TRUE(m_pScene->m_ClickTimes.empty()) << c.name;
        for (int i = 0; i < 5; ++i)
            Press("");
        EXPECT_FALSE(m_app->m_Cursor.IsClickPenaltyActive()) << c.name;
    }
    Press("");
    EXPECT_EQ(m_app->m_Cursor.IsClickPenaltyActive(), c.penalty) << c.name;
    if (c.penalty) {
        // Within the three penalty seconds, a press above the bar is swallowed.
        Press("");
        EXPECT_NE(m_pScene->m_Log.back().find("swallowed"), std::string::npos) << m_pScene->m_Log.back();
    }
}

const RateCase kRateCases[] = {
    {"six presses start it", true, 16, "", "", true},
    {"the option is off", true, 0, "", "", false},
    {"no search runs", false, 16, "", "", false},
    {"a target press starts again", true, 16, "", "Target", true},
    {"a hidden-object press starts again", true, 16, "", "Hidden", true},
    {"presses on the bar never count", true, 16, "GAMEMENU_bar", "", false},
};

std::string RateCaseName(const ::testing::TestParamInfo<std::tuple<RateCase, int>>& info)
{
    std::string name;
    for (const char* c = std::get<0>(info.param).name; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Widths, ClickRate,
                         ::testing::Combine(::testing::ValuesIn(kRateCases), ::testing::Values(1024, 1360)),
                         RateCaseName);

class ClickRateEdges : public SceneFixture, public ::testing::WithParamInterface<int> {};

// Presses more than two seconds old drop out of the count.
TEST_P(ClickRateEdges, OldPressesDropOut)
{
    StartScene(RateProps(), GetParam(), AddRateProps);
    m_app->m_HiddenObjectsList.AddObjectToFind("Key", 0, 1, false);
    m_app->GetMenu()->m_Difficulty.m_iOptions = 16;
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE(m_pScene->OnSceneMouseDown(230, 140, false));
    AdvanceSeconds(2.5);
    EXPECT_FALSE(m_pScene->OnSceneMouseDown(230, 140, false));
    EXPECT_EQ(m_pScene->m_ClickTimes.size(), 1u);
    EXPECT_FALSE(m_app->m_Cursor.IsClickPenaltyActive());
}

// Without a search, only a forced check counts; an open page covers the
// scene, and a pointer other than the arrow means the press is on
// something.
TEST_P(ClickRateEdges, ForcedCoveredAndNotArrow)
{
    StartScene(RateProps(), GetParam(), AddRateProps);
    m_app->GetMenu()->m_Difficulty.m_iOptions = 16;
    m_app->m_InGameMenu.m_bJournalOpen = true;
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(m_pScene->OnSceneMouseDown(230, 140, true));
    EXPECT_EQ(m_pScene->m_ClickTimes.size(), 6u);
    EXPECT_FALSE(m_app->m_Cursor.IsClickPenaltyActive());
    m_app->m_InGameMenu.m_bJournalOpen = false;
    EXPECT_FALSE(m_pScene->OnSceneMouseDown(230, 140, true));
    EXPECT_TRUE(m_app->m_Cursor.IsClickPenaltyActive());
    EXPECT_TRUE(m_pScene->OnSceneMouseDown(230, 140, true));

    m_pScene->ClearClickRecord();
    EXPECT_FALSE(m_app->m_Cursor.IsClickPenaltyActive());
    m_app->m_Cursor.SetKind(14);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(m_pScene->OnSceneMouseDown(230, 140, true));
    EXPECT_TRUE(m_pScene->m_ClickTimes.empty());
}

// Presses on widgets of a trailer layout never count.
TEST_P(ClickRateEdges, TrailerWidgetsNeverCount)
{
    StartScene(RateProps(), GetParam(), AddRateProps);
    m_app->m_HiddenObjectsList.AddObjectToFind("Key", 0, 1, false);
    m_app->GetMenu()->m_Difficulty.m_iOptions = 16;
    LoadLayoutFile("screen/Trailer1/layout.xml", {{"TrailerText", 100, 400, 200, 100, ""}});
    for (int i = 0; i < 8; ++i) {
        Click("TrailerText");
        AdvanceSeconds(0.1);
    }
    EXPECT_TRUE(m_pScene->m_ClickTimes.empty());
    EXPECT_FALSE(m_app->m_Cursor.IsClickPenaltyActive());
}

INSTANTIATE_TEST_SUITE_P(Widths, ClickRateEdges, ::testing::Values(1024, 1360));

} // namespace
} // namespace SceneTest
