// Every scene object a scene puts on the pointer, taken where the story
// takes it and given back by a right click: once it has flown home, the
// window shows its place and the place of the widget that takes it as it
// showed them before it was taken (it lies as it lay: drawn where it was in
// the drawing order, hidden or shown, deaf to clicks or not), and a click
// there takes it again.
//
// Each row plays its segment alone up to the line that takes the object.

#include <array>
#include <ostream>
#include <string>

#include "DrawnFrame.h"
#include "SegmentText.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "game/Difficulty.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "scenes/Scene.h"

namespace SceneTest {
namespace CarriedObjectSweepCases {

struct TCarriedRow {
    const char* segment;
    // The segment's line that takes the object (its first occurrence).
    const char* step;
    // The widget the pointer carries, and the widget a click takes it by.
    const char* object;
    const char* take;
};

void PrintTo(const TCarriedRow& row, std::ostream* out)
{
    *out << row.object;
}

const TCarriedRow kRows[] = {
    {"platform-arrival", "carry z2_railroad_lever_ani to z2_Target_railroad_lever", "z2_railroad_lever_ani",
     "z2_railroad_lever_ani"},
    {"lost-and-found-first", "carry h1_u_hammer to h1_Target_u_hammer", "h1_u_hammer", "h1_u_hammer"},
    {"lost-and-found-second", "carry h1_u_glasses to h1_Target_u_glasses", "h1_u_glasses", "h1_u_glasses"},
    {"lost-and-found-second", "carry h1_u_brush to h1_Target_u_brush", "h1_u_brush", "h1_u_brush"},
    {"park-mill", "click z3_u_mill", "z3_u_mill", "z3_u_mill"},
    {"suitcase", "carry item_1 to o_pic_chb_1", "item_1", "item_1"},
    {"suitcase", "carry item_2 to o_pic_chb_2", "item_2", "item_2"},
    {"suitcase", "carry item_3 to o_pic_chb_3", "item_3", "item_3"},
    {"fruit-street", "carry z1_f_apple to z1_Target_scales_up", "z1_f_apple", "z1_f_apple"},
    {"fruit-street", "carry z1_f_pear to z1_Target_scales_up", "z1_f_pear", "z1_f_pear"},
    {"house-drawer", "carry z3_lamp_power_button to z3_Target_use_button", "z3_lamp_power_button",
     "z3_lamp_power_button"},
    {"lock-prep", "carry toolbox_key_4 to Target_owl", "toolbox_key_4", "toolbox_key_4"},
    {"map-puzzle", "carry p1_item_01 to Target_1", "p1_item_01", "p1_item_01"},
    {"map-puzzle", "carry p1_item_04 to Target_4", "p1_item_04", "p1_item_04"},
    {"map-puzzle", "carry p1_item_07 to Target_7", "p1_item_07", "p1_item_07"},
    {"riverside-first", "carry z1_u_tube to z1_Target_use_tube", "z1_u_tube", "z1_u_tube"},
    {"riverside-first", "carry z1_u_ball_1 to z1_Target_8_balls", "z1_u_ball_1", "z1_u_ball_1"},
    {"riverside-first", "carry z1_u_ball_6 to z1_Target_8_balls", "z1_u_ball_6", "z1_u_ball_6"},
    // The dull blade lies under the saw's zone, which takes it.
    {"cellar-grinder", "carry z3_Target_saw to z3_Target_grinder", "z3_saw_oll_d", "z3_Target_saw"},
    // The stone lies under its zone in the wall, which takes it.
    {"bomb-room-guard", "click Target_stone", "wall_stone", "Target_stone"},
    {"bomb-room-guard", "click z1_handcuffs", "z1_handcuffs", "z1_handcuffs"},
    {"captive-room-first", "carry z1_u_napkin to z1_Target_use_napkin", "z1_u_napkin", "z1_u_napkin"},
    {"captive-room-first", "carry z1_u_monocle to z1_Target_use_monocle", "z1_u_monocle", "z1_u_monocle"},
    {"captive-room-first", "carry z1_u_candle to z1_Target_use_candle", "z1_u_candle", "z1_u_candle"},
    {"captive-room-first", "carry z1_u_iceknife to z1_Target_use_iceknife", "z1_u_iceknife", "z1_u_iceknife"},
    {"kitchen", "click z2_ladle", "z2_ladle", "z2_ladle"},
};

class CarriedObject : public WalkFixture, public ::testing::WithParamInterface<TCarriedRow> {
protected:
    // An animation runs that is no loop.
    static bool AnimationRuns()
    {
        for (const auto& [name, container] : g_pAnimationManager->GetRegistry())
            if (container != nullptr && container->IsPlaying() && !container->loop)
                return true;
        return false;
    }
    ::testing::AssertionResult Run(const std::string& steps)
    {
        m_Scripts["sweep"] = "enter " + std::to_string(GameApp::GetState()) + "\n" + steps;
        return PlayIsolated("sweep");
    }
    std::string Held()
    {
        hxWidget* held = m_app->m_Cursor.GetAttachedItem();
        return held != nullptr ? held->GetName() : std::string();
    }
    // The window with the mouse parked away from both boxes and the loops
    // standing still.
    PresentedFrame Shown(const FrameBox& a, const FrameBox& b)
    {
        static constexpr std::array<std::array<int, 2>, 4> kParks{{{20, 20}, {1000, 20}, {20, 600}, {1000, 600}}};
        auto clear = [](const FrameBox& box, int x, int y) {
            return x + 120 < box.left || x - 120 > box.left + box.width || y + 120 < box.top ||
                   y - 120 > box.top + box.height;
        };
        for (const auto& [x, y] : kParks) {
            if (clear(a, x, y) && clear(b, x, y)) {
                MoveMouseTo(x, y);
                break;
            }
        }
        // A remark of the last step goes, as the next press closes it.
        m_app->m_HintWindow.ShowText("", "");
        const LoopsHeldStill still;
        Step(2);
        return PresentedFrame(*m_app);
    }
};

TEST_P(CarriedObject, GivenBackItLiesAsItLayAndAClickAtItsPlaceTakesItAgain)
{
    const TCarriedRow& row = GetParam();
    m_Scripts["prefix"] = LinesBefore(ReadSegmentText(row.segment), row.step);
    ASSERT_FALSE(m_Scripts["prefix"].empty()) << row.segment << " has no line " << row.step;
    ASSERT_TRUE(PlayIsolated("prefix"));
    // No sparkle moves over the places compared.
    m_app->GetMenu()->m_Difficulty.m_iOptions &= ~2;
    THiddenObjectGame* scene = m_app->GetCurrentScreen()->GetHiddenObjectGame();
    ASSERT_NE(scene, nullptr);
    scene->RefreshSceneWidgets();
    // Whatever the last step set moving (a find flying into the bar) lands.
    for (int i = 0; i < 1000 && AnimationRuns(); ++i)
        Step(1);
    Step(5);
    const FrameBox object = BoxOf(Find(row.object));
    const FrameBox take = BoxOf(Find(row.take));
    const PresentedFrame before = Shown(object, take);
    ASSERT_TRUE(before.Drawn());

    ASSERT_TRUE(Run(std::string("click ") + row.take + "\n"));
    ASSERT_EQ(Held(), row.object);
    ASSERT_TRUE(Run("drop\n"));
    for (int i = 0; i < 500 && m_app->m_Cursor.HasFlyingItems(); ++i)
        Step(1);
    ASSERT_FALSE(m_app->m_Cursor.HasFlyingItems());
    Step(5);
    const PresentedFrame after = Shown(object, take);
    EXPECT_EQ(PixelsChanged(before, after, object), 0) << "at " << row.object;
    EXPECT_EQ(PixelsChanged(before, after, take), 0) << "at " << row.take;

    ASSERT_TRUE(Run(std::string("click ") + row.take + "\n"));
    EXPECT_EQ(Held(), row.object);
}

INSTANTIATE_TEST_SUITE_P(Sweep, CarriedObject, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TCarriedRow>& info) { return std::string(info.param.object); });

} // namespace CarriedObjectSweepCases
} // namespace SceneTest
