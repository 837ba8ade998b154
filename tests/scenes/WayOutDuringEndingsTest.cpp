// A screen change never cuts off an ending. For the puzzles and scene
// steps below that start an ending (a solve, a cut-scene, the heads-up
// display taken away until an end), the step is made and the scene left by
// its way back, and by the map where a row names a place, at several frames
// between the step and its end. On the next screen the menu button of the
// heads-up display shows and answers a click, the step's end has happened
// and is kept, the work queries answer as after waiting for the end, and
// the hint, pressed there, leads somewhere while that screen has work.
//
// Each row plays its segment once up to the step and saves; every leave
// starts from that save.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "WalkthroughHarness.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/SceneMembers.h"
#include "gameplay/HintManager.h"
#include "gameplay/Inventory.h"
#include "scenes/Scene.h"

namespace SceneTest {
namespace WayOutDuringEndingsCases {

struct TEndingRow {
    const char* segment;
    // The segment's line that starts the ending: its last occurrence.
    const char* step;
    // What holds once the ending has run ("Scene.member == V").
    const char* ended;
    // A state the map leads to from the scene; 0 when not tried.
    TGameState map = 0;
    // Lines played first (the segments before, where the segment's own
    // scene or the one it leads back to needs them).
    const char* before = "";
};

// Frames between the step and the leave.
constexpr int kOffsets[] = {0, 15, 40};

const TEndingRow kRows[] = {
    // Puzzles: the move that solves.
    {"gate-lock", "click left", "Screen_01P1.m_iCurState == 3", 9, "given segment platform-arrival\n"},
    {"lost-and-found-first", "click h1_P11", "Screen_01H1.m_iCurState == 1"},
    {"lock-solve", "click Target_clock4", "Screen_07P1.m_iCurState == 2"},
    {"map-puzzle", "carry p1_item_07 to Target_7", "Screen_08P1.m_iCurState == 2"},
    {"cylinders-solve", "click p1_Target_disk_4", "Screen_09P1.m_iCurState == 2"},
    {"stair-puzzle", "click p1_Target_03_03", "Screen_10P1.m_iCurState == 4"},
    {"differences", "click P9", "Screen_15P1.m_iCurState == 1"},
    // The last shot flies: it lands, and the propeller is offered.
    {"ball-game", "click p1_Target_oll_vin", "Screen_16P1.m_iCurState == 4", 9},
    // Scene steps whose end comes after an animation or a cut-scene.
    {"explosion-reverse", "chrono on Target_SA3", "Screen_05.m_bTrailerPlayed2 == 1"},
    {"crows-unfreeze", "chrono on Target_SA", "Screen_130.m_bTrailer1Played == 1"},
    {"platform-arrival", "click Target_click", "Screen_01.m_bTrailer1Played == 1"},
    {"suitcase", "carry item_3 to o_pic_chb_3", "Screen_03P1.m_bTrailer3Played == 1", 9},
    // Echo searches: the last echo's animations and the channel's end,
    // played by the scene base.
    {"explosion-echoes", "click C_Target_item_4", "Screen_05.m_bTrailerPlayed0 == 1", 12},
    {"house-rescue", "click C_Target_item_4", "Screen_06.m_iCurState == 3", 9},
    // A search's last found object, flown out by the scene base.
    {"toys-search", "click h1_i_mirror_and_comb_oll", "Screen_16H1.m_iCurState == 1", 9},
};

void PrintTo(const TEndingRow& row, std::ostream* out)
{
    *out << row.segment;
}

std::string Enter(TGameState state)
{
    return "enter " + std::to_string(static_cast<int>(state)) + "\n";
}

enum class TWay { Back, Map };

// What a scene's work queries answer after the ending: the scene left
// (its own work) and the screen reached (with its sub-screens).
struct TWork {
    TGameState reached = 0;
    bool left = false;
    bool next = false;
    bool operator==(const TWork&) const = default;
};

class LeaveDuringEnding : public WalkFixture, public ::testing::WithParamInterface<TEndingRow> {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        m_bCheckEveryHint = true;
    }
    TScene* SceneOf(TGameState state)
    {
        TGameScreen* screen = m_app->GetSceneOfState(state);
        return screen != nullptr ? dynamic_cast<TScene*>(screen) : nullptr;
    }
    bool Work(TGameState state, int flags)
    {
        std::vector<int> walk;
        TScene* scene = SceneOf(state);
        return scene != nullptr && scene->HasSomethingToDo(walk, flags);
    }
    // "Scene.member == V" holds.
    static bool Holds(const std::string& condition)
    {
        const size_t equals = condition.find(" == ");
        const TMemberSlot slot = FindSceneMember(condition.substr(0, equals));
        const std::string value = condition.substr(equals + 4);
        if (slot.value == nullptr)
            return false;
        switch (slot.type) {
        case TMemberType::Bool:
            return *static_cast<bool*>(slot.value) == (value == "1");
        case TMemberType::Int:
            return *static_cast<int*>(slot.value) == std::stoi(value);
        case TMemberType::Float:
            return *static_cast<float*>(slot.value) == std::stof(value);
        }
        return false;
    }
    // Frames until the ending has run, a cut-scene's skip button pressed
    // as soon as it shows.
    ::testing::AssertionResult WaitForTheEnd()
    {
        for (int i = 0; i < 3000 && !Holds(GetParam().ended); ++i) {
            for (const char* skip : {"TrailerSkip", "TrailerSkipBtn"}) {
                int x = 0;
                int y = 0;
                std::string callback;
                if (hxWidget* widget = Find(skip); widget != nullptr && CentreOf(skip, x, y)) {
                    widget->GetProperty("OnClickCallback", callback);
                    if (callback.rfind("TrailerSkipBtn", 0) == 0)
                        ClickAt(x, y);
                }
            }
            Step(1);
        }
        if (Holds(GetParam().ended))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the ending never ran: " << GetParam().ended;
    }
    ::testing::AssertionResult Run(const std::string& script)
    {
        m_Scripts["sweep"] = script;
        return PlayIsolated("sweep");
    }
    // From the save: the scene faded in, the step made.
    ::testing::AssertionResult Restart(const std::string& save)
    {
        // From the main menu, as a player's Continue loads it: a scene
        // left by the load would write its fresh state over the save's.
        m_app->SetState(STATE_MAIN_MENU, false);
        m_app->ResetGame();
        if (!m_app->Load(save.c_str()))
            return ::testing::AssertionFailure() << "the save did not load";
        if (GameApp::GetState() != m_iState)
            return ::testing::AssertionFailure() << "the save entered " << GameApp::GetState();
        return Run(Enter(m_iState) + "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n" + GetParam().step + "\n");
    }
    // Frames until `shown` holds, an opening's or a cut-scene's skip button
    // pressed as soon as it shows, and the tutorial's question declined, as
    // a player would.
    template <class Shown>
    void SkipUntil(Shown shown)
    {
        for (int i = 0; i < 1500 && !shown(); ++i) {
            int x = 0;
            int y = 0;
            for (const char* skip : {"TrailerSkip", "TrailerSkipBtn", "INTRO2_skip", "TYN_No"})
                if (CentreOf(skip, x, y))
                    ClickAt(x, y);
            Step(1);
        }
    }
    // Once the scene has been left: the heads-up menu answers and the
    // ending holds where the change led; the work queries' answers.
    ::testing::AssertionResult Arrived(TWork& work)
    {
        for (int i = 0; i < 2000 && GameApp::GetState() == m_iState; ++i)
            Step(1);
        const TGameState reached = GameApp::GetState();
        if (reached == m_iState)
            return ::testing::AssertionFailure() << "the scene was not left";
        // A first visit there has its own opening (an intro, an arrival,
        // a cut-scene, skipped as a player would), which keeps the bar
        // away until it ends.
        SkipUntil([this] {
            int x = 0;
            int y = 0;
            return !m_app->m_Inventory.IsHudHidden() && CentreOf("GAMEMENU_menu_button", x, y);
        });
        if (m_app->m_Inventory.IsHudHidden())
            return ::testing::AssertionFailure() << "the heads-up display is hidden";
        if (::testing::AssertionResult ok = Run(Enter(reached) + "click GAMEMENU_menu_button\n" + "wait 20 frames\n" +
                                                "click FASTMENU_resume\n" + "wait 20 frames\n" + "expect " +
                                                GetParam().ended + "\n");
            !ok)
            return ok;
        work = {reached, Work(m_iState, 0), Work(reached, 1)};
        // The hint there, once charged and uncovered (a cut-scene may still
        // speak over it), leads somewhere while the screen has work of its
        // own; a puzzle's button skips the puzzle instead: not pressed.
        SkipUntil([this] {
            int x = 0;
            int y = 0;
            return static_cast<bool>(CentreOf(THintManager::kButton, x, y));
        });
        if (m_app->m_HintManager.m_bSkipMode)
            return ::testing::AssertionSuccess();
        return Run(Enter(reached) + "wait hint\nclick " + THintManager::kButton + "\n");
    }
    // The way back: a sub-screen's "Target_Back", or a main scene's exit
    // of that name; 0 for none.
    TGameState WayBack(const TScene& scene)
    {
        if (scene.Info().kind != TSceneKind::Main)
            return scene.Info().parent;
        for (TGameState state = 1; state < 64; ++state)
            if (const char* widget = scene.ExitWidgetTo(state); widget != nullptr && std::string(widget) == "Target_Back")
                return state;
        return 0;
    }

    TGameState m_iState = 0;
};

TEST_P(LeaveDuringEnding, NothingIsCutOff)
{
    const TEndingRow& row = GetParam();
    const std::optional<std::string> lines = SegmentBefore(row.segment, row.step);
    ASSERT_TRUE(lines.has_value()) << row.segment << " has no line \"" << row.step << "\"";
    const std::string prefix = std::string(row.before) + *lines;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Run(prefix));
    m_iState = GameApp::GetState();
    TScene* scene = SceneOf(m_iState);
    ASSERT_NE(scene, nullptr);
    const TGameState back = WayBack(*scene);
    const std::string save = m_home.String() + "/before-step.xml";
    ASSERT_TRUE(m_app->Save(save.c_str()));

    // The ending waited out, then the way back (a puzzle may return by
    // itself): what the leaves must agree with.
    ASSERT_TRUE(Restart(save));
    ASSERT_TRUE(WaitForTheEnd());
    TWork waited;
    bool haveWaited = false;
    if (back != 0) {
        for (int i = 0; i < 600 && GameApp::GetState() == m_iState; ++i) {
            int x = 0;
            int y = 0;
            if (CentreOf("Target_Back", x, y))
                ClickAt(x, y);
            Step(1);
        }
        ASSERT_TRUE(Arrived(waited));
        haveWaited = true;
    }

    int leaves = 0;
    for (const TWay way : {TWay::Back, TWay::Map}) {
        const TGameState to = way == TWay::Back ? back : row.map;
        if (to == 0)
            continue;
        for (const int frames : kOffsets) {
            SCOPED_TRACE(std::string(way == TWay::Back ? "the way back" : "the map") + " after " +
                         std::to_string(frames) + " frames");
            ASSERT_TRUE(Restart(save));
            Step(frames);
            int x = 0;
            int y = 0;
            const char* button = way == TWay::Back ? "Target_Back" : "GAMEMENU_L_MAP_button";
            // Covered or gone (a cut-scene over the scene): no way out there.
            if (GameApp::GetState() != m_iState || !CentreOf(button, x, y))
                continue;
            if (way == TWay::Back)
                ClickAt(x, y);
            else
                ASSERT_TRUE(Run(Enter(m_iState) + "travel " + std::to_string(static_cast<int>(to)) + "\n"));
            TWork work;
            ASSERT_TRUE(Arrived(work));
            EXPECT_EQ(work.reached, to);
            ++leaves;
            if (haveWaited) {
                EXPECT_EQ(work.left, waited.left);
                if (work.reached == waited.reached) {
                    EXPECT_EQ(work.next, waited.next);
                }
            }
        }
    }
    RecordProperty("leaves", leaves);
    RecordProperty("milliseconds", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - start)
                                                        .count()));
}

INSTANTIATE_TEST_SUITE_P(Sweep, LeaveDuringEnding, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TEndingRow>& info) {
                             return SegmentTestName(info.param.segment);
                         });

} // namespace WayOutDuringEndingsCases
} // namespace SceneTest
