// The bars beside the 1024-wide picture of a wide window, on the demo data
// as played through the window system: whatever the street, its close-up,
// its fog or the map draw past the picture's edges, and with the banner the
// street moves to the right, the frame shown has the side curtains in the
// bars and nothing else.

#include <cstdlib>
#include <functional>
#include <string>

#include "DrawnFrame.h"
#include "ScreenWalk.h"
#include "engine/layout/hxLayoutManager.h"
#include "gameplay/TaskWindow.h"
#include "scenes/Screen_02.h"

namespace SceneTest {
namespace WideWindowCases {

constexpr TGameState kStreet = 12;

class WideWindow : public ScreenWalk<TScreen_02, kStreet>, public ::testing::WithParamInterface<int> {
protected:
    // The pixels of both bars that the frame shows otherwise than in the
    // colour of the curtain over that bar (as the surface rounds it); the
    // first of them in `first`.
    int PixelsOffTheCurtains(const ShownFrame& shown, std::string& first)
    {
        const int margin = hxScreenMarginX();
        const struct {
            const char* curtain;
            int from;
            int to;
        } bars[] = {{"COULISSE_LEFT1", 0, margin}, {"COULISSE_RIGHT1", margin + 1024, shown.Width()}};
        int count = 0;
        for (const auto& bar : bars) {
            std::string colour;
            if (hxWidget* curtain = Find(bar.curtain))
                curtain->GetProperty("Color", colour);
            const uint32_t expected = static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16)) | 0xFF000000u;
            for (int y = 0; y < shown.Height(); ++y) {
                for (int x = bar.from; x < bar.to; ++x) {
                    if (!colour.empty() && Near(shown.At(x, y), expected))
                        continue;
                    if (count++ == 0)
                        first = std::string(bar.curtain) + (colour.empty() ? " missing" : "") + " at " +
                                std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        return count;
    }
    bool ReachesRightBar(const char* name)
    {
        hxWidget* widget = Find(name);
        return Visible(widget) && widget->GetRight() > 1024;
    }
};

TEST_P(WideWindow, TheBarsShowTheCurtainsWhateverReachesPastThePicture)
{
    StartWalk({.width = GetParam()});
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_bSSPresent = true;
    m_app->m_bTutorialStarted = false;
    m_app->m_TutorialWindow.SetEnabled(false);

    // In the order a first visit meets them; after the cut-scene each
    // reaches into a bar.
    const struct {
        const char* situation;
        const char* steps;
        std::function<bool()> shows;
    } situations[] = {
        {"the street's cut-scene", "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n",
         [&] { return Scene().m_bTrailer1Playing; }},
        {"the new task's banner, moved right by the street",
         "skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\nwait 2 s\n",
         [&] { return m_app->m_TaskWindow.IsOpen() && Visible("newtask_back"); }},
        {"the accomplice walked off the picture", "click newtask_back\nwait 2 s\n",
         [&] { return !m_app->m_TaskWindow.IsOpen() && Visible("vantrel") && Find("vantrel")->GetLeft() >= 1024; }},
        {"the fog band drifted past the left edge", "wait 1 s\n",
         [&] { return Visible("S02_fog") && Find("S02_fog")->GetLeft() < 0; }},
        {"a close-up open over the enlarged street", "click Target_zoom_1\nwait 1 s\n",
         [&] { return Scene().m_bZoom1 && Find("Screen")->GetFloat("Scale") > 1.1f; }},
        {"the map with its clouds", "close-zoom\nwait 1 s\nclick GAMEMENU_L_MAP_button\nwait 1 s\n",
         [&] { return !Scene().m_bZoom1 && ReachesRightBar("MAP_clouds_drift"); }},
    };
    for (const auto& s : situations) {
        SCOPED_TRACE(s.situation);
        Play(s.steps);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(s.shows());
        const ShownFrame shown(*m_app);
        ASSERT_TRUE(shown.Drawn());
        ASSERT_EQ(shown.Width(), GetParam());
        std::string first;
        EXPECT_EQ(PixelsOffTheCurtains(shown, first), 0) << first;
    }
}

// A 1360-wide desktop gives the game a 1280-wide window; "-16:9" gives 1360.
INSTANTIATE_TEST_SUITE_P(Widths, WideWindow, ::testing::Values(1280, 1360));

} // namespace
} // namespace SceneTest
