// The new task's banner where the platform and the street show it, moved
// by their offsets, on the demo data at 1024 and in a wide window: it lies
// whole inside the scene's 1024-point picture, its texts inside it, and
// the frame the game shows has its outline drawn, none of it off the
// window or under a side bar.

#include <string>

#include "DrawnFrame.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"

namespace SceneTest {
namespace TaskBannerCases {

struct BannerCase {
    const char* name;
    // From a new game's state until the banner is open.
    const char* steps;
    int width;
};

void PrintTo(const BannerCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr const char* kPlatform =
    "enter 9\n"
    "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
    "click INTRO2_skip\n"
    "click TYN_No\n"
    "click Target_click\n"
    "skip-trailer\n"
    "wait Screen_01.m_bTrailer1Played == 1\n"
    "wait 1 s\n";
constexpr const char* kStreet =
    "enter 12\n"
    "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
    "skip-trailer\n"
    "wait Screen_02.m_bTrailer1Played == 1\n"
    "wait 1 s\n";

const BannerCase kCases[] = {
    {"Platform1024", kPlatform, 1024},
    {"Platform1360", kPlatform, 1360},
    {"Street1024", kStreet, 1024},
    {"Street1360", kStreet, 1360},
};

class TaskBanner : public WalkFixture, public ::testing::WithParamInterface<BannerCase> {
protected:
    // Of the points every 4 along the widget's outline, how many the frame
    // shows in the widget's own picture; a point off the frame shows none.
    int OutlineShown(const ShownFrame& shown, hxWidget* widget, int& points)
    {
        const int margin = hxScreenMarginX();
        const int left = static_cast<int>(widget->GetLeft());
        const int top = static_cast<int>(widget->GetTop());
        const int right = left + widget->GetInt("Width") - 1;
        const int bottom = top + widget->GetInt("Height") - 1;
        int found = 0;
        points = 0;
        auto probe = [&](int x, int y) {
            ++points;
            const int u = x + margin;
            if (u < 0 || y < 0 || u >= shown.Width() || y >= shown.Height())
                return;
            const uint32_t own = OwnPixel(widget, x, y);
            found += own != 0 && Near(shown.At(u, y), own) ? 1 : 0;
        };
        for (int x = left; x <= right; x += 4) {
            probe(x, top);
            probe(x, bottom);
        }
        for (int y = top; y <= bottom; y += 4) {
            probe(left, y);
            probe(right, y);
        }
        return found;
    }
};

TEST_P(TaskBanner, LiesWholeInsideThePictureAndIsDrawnWhole)
{
    const BannerCase& c = GetParam();
    StartWalk({.width = c.width});
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_bSSPresent = true;
    m_app->m_bTutorialStarted = false;
    m_app->m_TutorialWindow.SetEnabled(false);
    m_Scripts["banner"] = c.steps;
    ASSERT_TRUE(PlayIsolated("banner"));
    ASSERT_TRUE(m_app->m_TaskWindow.IsOpen());
    // The pointer away from the banner.
    MoveMouseTo(hxScreenMarginX() + 512, 700);

    for (const char* name : {"newtask_back", "newtask_label", "newtask_Text1"}) {
        SCOPED_TRACE(name);
        hxWidget* widget = Find(name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(Visible(widget));
        EXPECT_GE(widget->GetLeft(), 0.0f);
        EXPECT_GE(widget->GetTop(), 0.0f);
        EXPECT_LE(widget->GetLeft() + widget->GetInt("Width"), 1024.0f);
        EXPECT_LE(widget->GetTop() + widget->GetInt("Height"), 768.0f);
    }
    const ShownFrame shown(*m_app);
    ASSERT_TRUE(shown.Drawn());
    ASSERT_EQ(shown.Width(), c.width);
    int points = 0;
    const int found = OutlineShown(shown, Find("newtask_back"), points);
    EXPECT_EQ(found, points) << "of the banner's outline";
}

INSTANTIATE_TEST_SUITE_P(Scenes, TaskBanner, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace SceneTest
