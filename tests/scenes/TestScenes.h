#pragma once

// A small scene on TScene for the framework's and the runner's tests: a
// main scene in state 9 with two close-ups on the two zoom frames, a
// chronometer channel, an exit, a puzzle entry, saved members and a saved
// animation; its puzzle screen in state 10. Their layouts are written by
// the test (WriteTestSceneData) beside the generated zoom-frame, channel
// and heads-up data.

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "graphics/codecs/ImageLib.h"
#include "scenes/Scene.h"
#include "support/SceneStubs.h"
#include "support/TempFolder.h"
#include "game/GameTestSupport.h"

namespace SceneTest {

inline constexpr TGameState kMainState = 9;
inline constexpr TGameState kPuzzleState = 10;
inline constexpr TGameState kExitState = 12;
// The tables and Play use these paths with backslashes, while WriteTestSceneData writes the same
// files with forward slashes, so a renamed file has to be changed in both spellings.
inline constexpr const char* kLockAnimation = "screen\\scenetest\\zoom_1\\open_lock.xml";
inline constexpr const char* kBusyAnimation = "screen\\scenetest\\zoom_2\\busy.xml";
inline constexpr const char* kShineAnimation = "screen\\scenetest\\zoom_1\\shine.xml";
inline constexpr const char* kChronoFolder = "screen\\screen_01\\chrono\\";
// The colour of the scene's full-screen picture, opaque.
inline constexpr uint32_t kSceneBackPixel = 0xFFFF00FFu;

class TTestScene : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = kMainState,
        .sourceFile = "Screen_90.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_90State",
        .innerElement = "Screen_90State",
        .layout = "screen\\scenetest\\layout.xml",
        .fallback = kMainState,
        .ambience = 2,
        .task = "Find the echoes.",
        .lastStage = 2,
    };
    TTestScene();

    // The flag is set at the press, not when the animation ends, so RefreshScene, HasOwnWork and
    // the hints count the lock as open while it is still moving. OnLockOpened follows as the
    // animation's end callback and carries no progress of its own.
    void OnUseKey(hxWidget*)
    {
        m_bLockOpened = true;
        GameApp::Get()->ConsumeInventoryItem("inventory_key");
        RemoveTargetObject("z1_Target_lock");
        Play(kLockAnimation, hxMakeFunctor(this, &TTestScene::OnLockOpened));
    }
    void OnLocked(hxWidget*) { ShowMessage("It is locked."); }
    // Starts the middle stage: the pointer gives up its item, channel 0 (the one the constructor
    // adds) opens, and the stage becomes 1. OnEchoesDone, given to that channel as a callback,
    // later moves it to 2.
    void OnChrono(hxWidget*)
    {
        GameApp::GetCursor()->CancelFailFeedback();
        GameApp::GetCursor()->AttachItem(nullptr, 0, true);
        OpenChronoChannel(0);
        m_iCurState = 1;
        SetTask(Info().task);
    }
    void OnSign(hxWidget*)
    {
        m_bSignRead = true;
        ++m_iTurns;
    }
    // Only counts its calls. It is reached from the Play in OnUseKey and is also bound to the
    // lock's row in kAnimations, so the count shows how often the end was reported.
    void OnLockOpened(hxWidgetEvent*) { ++m_iLockEnds; }
    // The channel index becomes -1 only after the layouts are unloaded. Stage 2 is the lastStage
    // given in kInfo.
    void OnEchoesDone(hxWidgetEvent*)
    {
        UnloadChronoLayouts();
        m_iChronoChannel = -1;
        m_iCurState = 2;
        SetTask("");
    }

    // Compares the widget's name, not the inventory item's: taking z1_key sets the flag, taking
    // z2_coin does not. The flag is set before the base method runs, and the base method runs for
    // both.
    void PickableTaken(hxWidget* widget, t_pickable_object record) override
    {
        if (record.widgetName == "z1_key")
            m_bKeyTaken = true;
        TScene::PickableTaken(widget, record);
    }

    // Does not look at the record, because kUsables has a single row. A second usable would set
    // the same flag unless a check were added.
    void UsableItemApplied(t_usable_object record) override
    {
        m_bStickUsed = true;
        TScene::UsableItemApplied(record);
    }

    bool m_bKeyTaken = false;
    bool m_bLockOpened = false;
    bool m_bStickUsed = false;
    int m_iTurns = 0;
    float m_fWaited = 0.0f;
    bool m_bSignRead = false;
    bool m_bNotSaved = false;
    // This counter and the three switches after it have no row in kMembers, so they start from
    // these defaults in each new scene object.
    int m_iLockEnds = 0;
    bool m_bPuzzleOpen = true;
    bool m_bExitOpen = false;
    bool m_bQuiet = false;
    // Every test scene's, as a new game builds them again.
    static inline bool s_bHintForgets = false;
    // A faulty hint that goes straight to its last step, past the entries
    // of the sub-screens with work.
    static inline bool s_bHintSkipsItsWays = false;
    // Array elements, bound one by one after the table.
    bool m_bBells[2] = {};

protected:
    bool AmbienceAllowed() const override { return !m_bQuiet; }
    // Both widgets follow m_bLockOpened and are never shown together: the particle until the lock
    // opens, the door from then on. The layout does not hide Target_door itself, so without this
    // call the exit would show from the start.
    void RefreshScene() override
    {
        ShowWidget("Particle_zoom_1", !m_bLockOpened);
        ShowWidget("Target_door", m_bLockOpened);
    }
    // A returned value answers the hint request, while nullopt leaves it open. With the key held
    // and the lock shut, close-up 1 answers true even if the lock's widget is not found. The
    // inventory pointer is tested before HasItem is called on it.
    std::optional<bool> HintInZoom(int k) override
    {
        if (k == 1 && m_bKeyTaken && !m_bLockOpened && m_pInventory != nullptr && m_pInventory->HasItem("inventory_key")) {
            if (hxWidget* lock = SceneWidget("z1_Target_lock"))
                m_pHintManager->HintAtWidget(lock);
            return true;
        }
        return std::nullopt;
    }
    // While the lock is shut the hint points at the entry to close-up 1, where both the key and
    // the lock lie. Once it is open the scene gives no answer of its own.
    std::optional<bool> HintInScene() override
    {
        // A faulty hint: it answers for the scene and shows nothing.
        if (s_bHintForgets)
            return false;
        if (!m_bLockOpened) {
            if (hxWidget* entry = SceneWidget("Target_zoom_1"))
                m_pHintManager->HintAtWidget(entry);
            return false;
        }
        return std::nullopt;
    }
    bool MakeHintSteps() override
    {
        if (!s_bHintSkipsItsWays)
            return TScene::MakeHintSteps();
        HintFallback();
        return false;
    }
    // Only the lock counts as work here; the echoes, the sign and the stick can be left undone.
    bool HasOwnWork() override { return !m_bLockOpened; }
    void OpenSubScreens(std::vector<TGameState>& states) override
    {
        if (m_bPuzzleOpen)
            states.push_back(kPuzzleState);
    }
    // Depends on m_bExitOpen alone, not on the door being shown: opening the lock does not add the
    // neighbour. The state is appended, so entries already in the list stay.
    void OpenNeighbours(std::vector<TGameState>& states) override
    {
        if (m_bExitOpen)
            states.push_back(kExitState);
    }
};

class TTestPuzzle : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = kPuzzleState,
        .sourceFile = "Screen_90P1.cpp",
        .kind = TSceneKind::Puzzle,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_90P1_State",
        .innerElement = "Screen_90P1",
        .layout = "screen\\scenetest_p1\\layout.xml",
        .parent = kMainState,
        .task = "Turn the wheel twice.",
        .lastStage = 2,
    };
    TTestPuzzle();

    // The first press takes m_iWheel from 0 to 1 and does nothing more; the second makes it 2 and
    // solves the puzzle.
    void OnWheel(hxWidget*)
    {
        if (++m_iWheel >= 2)
            SolvePuzzle();
    }
    // Can be called without any turn of the wheel, so it sets m_iWheel to 2 itself and leaves the
    // same value as two presses would. The wheel stops being a target before the return starts.
    void SolvePuzzle() override
    {
        m_iWheel = 2;
        PuzzleSolved(2);
        RemoveTargetObject("p1_wheel");
        StartReturn();
    }
    bool HasOwnWork() override { return m_iCurState < 2; }

    int m_iWheel = 0;
};


namespace TestSceneTables {
using M = TMemberRow<TTestScene>;
inline constexpr std::array<TCloseUp, 2> kCloseUps{{
    {"screen\\scenetest\\zoom_1\\layout.xml", 1, 300, 300, nullptr},
    {"screen\\scenetest\\zoom_2\\layout.xml", 2, 700, 300, kBusyAnimation},
}};
// The array sizes are written by hand: a row too many does not compile, but a missing row leaves
// an empty one at the end. Each name here is a widget laid out by WriteTestSceneData;
// z1_Target_lock is the one inside a close-up.
inline constexpr std::array<TTargetRow, 8> kTargets{{
    {"Target_zoom_1", 14},
    {"Target_zoom_2", 14},
    {"Target_p1", 14},
    {"Target_door", 9},
    {"Target_SA", 16},
    {"z1_Target_lock", 2},
    {"Target_sign", 1},
    {"Target_bell", 1},
}};
inline constexpr std::array<TExitRow, 2> kExits{{
    {"Target_door", kExitState, false},
    {"Target_p1", kPuzzleState, true},
}};
inline constexpr std::array<TUsableRow, 1> kUsables{{{"z1_hole", "z1_stick", 2}}};
// The first column is the name the inventory is asked for in HintInZoom and OnUseKey; the third is
// the widget name PickableTaken compares.
inline constexpr std::array<TPickableRow, 2> kPickables{{
    {"inventory_key", "Key", "z1_key", "z1_Particle_key"},
    {"inventory_box", "Box", "z2_coin", ""},
}};
inline constexpr std::array<const char*, 1> kLoops{{"screen\\scenetest\\loop.xml"}};
inline constexpr std::array<const char*, 1> kLoopSounds{{"SE_CLICK_MENU"}};
inline constexpr std::array<TItemRow, 1> kTesterItems{{{"inventory_box", "Box"}}};
// Both widgets occupy the same rectangle at 600,60. The layout starts a_bfly_90 hidden and leaves
// a_bfly_90_b visible.
inline constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_90_b", "a_bfly_90", 9}}};
inline constexpr std::array<TMessageRow, 2> kMessages{{
    {"Target_bell", "inventory_key", "Not with a key."},
    {"Target_bell", kAny, "The bell is cracked."},
}};
inline constexpr std::array<const char*, 1> kRandomEvents{{"SE_s1_steam1"}};
// m_bZoom1 and m_bZoom2 are inherited from TScene. The m_bNotSaved row is the only Bool row to
// pass a third argument.
inline constexpr std::array<TMemberRow<TTestScene>, 9> kMembers{{
    M::Bool("m_bZoom1", &TTestScene::m_bZoom1),
    M::Bool("m_bZoom2", &TTestScene::m_bZoom2),
    M::Bool("m_bKeyTaken", &TTestScene::m_bKeyTaken),
    M::Bool("m_bLockOpened", &TTestScene::m_bLockOpened),
    M::Int("m_iTurns", &TTestScene::m_iTurns, 0, 3),
    M::Float("m_fWaited", &TTestScene::m_fWaited),
    M::Bool("m_bSignRead", &TTestScene::m_bSignRead),
    M::Bool("m_bNotSaved", &TTestScene::m_bNotSaved, false),
    M::Bool("m_bStickUsed", &TTestScene::m_bStickUsed),
}};
// The shine moves the lock too; restored after the lock's own animation,
// it has the last word.
inline constexpr std::array<TAnimationRow<TTestScene>, 2> kAnimations{{
    {kShineAnimation, "shine", nullptr, "open_lock"},
    {kLockAnimation, "open_lock", &TTestScene::OnLockOpened},
}};
// The lock has two rows, chosen by what the pointer carries: the key leads to OnUseKey, kNothing
// to OnLocked.
inline constexpr std::array<TClickRow<TTestScene>, 4> kClicks{{
    {"z1_Target_lock", "inventory_key", &TTestScene::OnUseKey},
    {"z1_Target_lock", kNothing, &TTestScene::OnLocked},
    {"Target_SA", "GAMEMENU_L_SS_glow_ani", &TTestScene::OnChrono},
    {"Target_sign*", kAny, &TTestScene::OnSign},
}};

} // namespace TestSceneTables

namespace TestPuzzleTables {
using M = TMemberRow<TTestPuzzle>;
// The return state is 12, although the puzzle's parent in kInfo is 9, so a test can tell a solved
// return from going back to the parent.
inline constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_90P1_skip", .instructionFrom = 1, .instructionTo = 1,
                                     .returnDelay = 2.0f, .returnState = kExitState, .returnForce = true};
inline constexpr std::array<TTargetRow, 1> kTargets{{{"p1_wheel", 1}}};
inline constexpr std::array<TMemberRow<TTestPuzzle>, 1> kMembers{{
    M::Int("m_iWheel", &TTestPuzzle::m_iWheel, 0, 2),
}};
inline constexpr std::array<TClickRow<TTestPuzzle>, 1> kClicks{{
    {"p1_wheel", kAny, &TTestPuzzle::OnWheel},
}};

} // namespace TestPuzzleTables

// Defined after the tables because their rows take pointers to members of TTestScene, which needs
// the class complete, and the constructor in turn needs the tables. The designated initialisers
// must keep the declaration order of the fields.
inline TTestScene::TTestScene()
    : TScene(kInfo, {.closeUps = TestSceneTables::kCloseUps,
                     .targets = TestSceneTables::kTargets,
                     .exits = TestSceneTables::kExits,
                     .pickables = TestSceneTables::kPickables,
                     .usables = TestSceneTables::kUsables,
                     .collects = TestSceneTables::kCollects,
                     .messages = TestSceneTables::kMessages,
                     .testerItems = TestSceneTables::kTesterItems,
                     .loops = TestSceneTables::kLoops,
                     .loopSounds = TestSceneTables::kLoopSounds,
                     .randomEvents = TestSceneTables::kRandomEvents})
{
    BindMembers(this, TestSceneTables::kMembers);
    // A pointer to member cannot name one element of an array, so the bells cannot be rows of
    // kMembers and are bound by address.
    BindBool("m_bBells0", &m_bBells[0]);
    BindBool("m_bBells1", &m_bBells[1]);
    BindAnimations(this, TestSceneTables::kAnimations);
    BindClicks(this, TestSceneTables::kClicks);
    m_ChronoChannels.emplace_back(kChronoFolder, 4, nullptr, hxMakeFunctor(this, &TTestScene::OnEchoesDone),
                                  std::vector<std::string>{"SE_s1_thunder", "SE_s1_dove_takeoff", "SE_s1_wind",
                                                           "SE_s1_cat"});
}


// The puzzle description is passed by address; kPuzzle has static storage, so it outlives the
// scene.
inline TTestPuzzle::TTestPuzzle() : TScene(kInfo, {.targets = TestPuzzleTables::kTargets, .puzzle = &TestPuzzleTables::kPuzzle})
{
    BindMembers(this, TestPuzzleTables::kMembers);
    BindClicks(this, TestPuzzleTables::kClicks);
    // Stage 1 is below the 2 that HasOwnWork tests, so a fresh puzzle has work to do.
    m_iCurState = 1;
}


// The test scenes' layouts and animations in `program`, over the whole
// demo data laid there before.
inline void WriteTestSceneData(const TestSupport::TempFolder& program)
{
    using GameTest::AnimationOf;
    using GameTest::LayoutOf;
    // The scene's picture fills the screen, under the heads-up menu as in
    // the real scenes; the close-ups lie between a zoom frame's border and
    // its close button.
    program.Write("screen/scenetest/layout.xml",
                  LayoutOf({{"SceneBack", 0, 0, 1024, 768,
                             "    <IgnoreMouseClicks value=\"1\" />\n    <Image value=\"screen\\scenetest\\back.png\" />\n"},
                            {"Target_zoom_1", 200, 200, 100, 100, ""},
                            {"Particle_zoom_1", 210, 210, 20, 20, "    <IgnoreMouseClicks value=\"1\" />\n"},
                            {"Target_zoom_2", 650, 200, 100, 100, ""},
                            {"Target_p1", 420, 420, 100, 80, ""},
                            {"Target_door", 800, 420, 100, 100, ""},
                            {"Target_SA", 420, 200, 120, 120, ""},
                            {"Target_sign", 150, 420, 100, 60, ""},
                            {"Target_bell", 20, 200, 80, 80, ""},
                            {"a_bfly_90", 600, 60, 40, 30, "    <Visible value=\"0\" />\n"},
                            {"a_bfly_90_b", 600, 60, 40, 30, ""}}));
    const std::string closeUp = "    <zOrder value=\"30\" />\n";
    // z1_Particle_key covers 310 to 330 across and 210 to 230 down, inside z1_key, so it ignores
    // clicks to leave the key pressable.
    program.Write("screen/scenetest/zoom_1/layout.xml",
                  LayoutOf({{"z1_back", 262, 134, 500, 400, closeUp},
                            {"z1_key", 300, 200, 80, 80, closeUp},
                            {"z1_Particle_key", 310, 210, 20, 20, closeUp + "    <IgnoreMouseClicks value=\"1\" />\n"},
                            {"z1_Target_lock", 500, 300, 120, 120, closeUp},
                            {"z1_stick", 300, 420, 60, 60, closeUp},
                            {"z1_hole", 650, 180, 80, 80, closeUp}}));
    program.Write("screen/scenetest/zoom_2/layout.xml",
                  LayoutOf({{"z2_back", 362, 184, 300, 300, closeUp}, {"z2_coin", 450, 250, 60, 60, closeUp}}));
    program.Write("screen/scenetest_p1/layout.xml",
                  LayoutOf({{"p1_back", 0, 0, 1024, 640, "    <IgnoreMouseClicks value=\"1\" />\n"},
                            {"Target_Back", 20, 20, 100, 60, ""},
                            {"p1_wheel", 400, 250, 200, 200, ""}}));
    // One flat colour lets a test recognise the bare picture by kSceneBackPixel. The folder
    // already exists, since the scene's layout was written into it above.
    auto back = ImageLib::Image::Create(1024, 768);
    std::fill_n(back->GetBits(), back->GetPixelCount(), kSceneBackPixel);
    (void)ImageLib::WritePng(program.String() + "/screen/scenetest/back.png", *back);
    program.Write("screen/scenetest/loop.xml", AnimationOf("SceneBack", 30));
    program.Write("screen/scenetest/zoom_1/open_lock.xml", AnimationOf("z1_Target_lock", 30));
    program.Write("screen/scenetest/zoom_2/busy.xml", AnimationOf("z2_back", 30));
    std::string shine = AnimationOf("z1_Target_lock", 10);
    // Changes only the first match. The text must be there: if AnimationOf wrote it differently,
    // find would return npos and replace would throw std::out_of_range.
    shine.replace(shine.find("value=\"10\""), 10, "value=\"50\"");
    program.Write("screen/scenetest/zoom_1/shine.xml", shine);
}

inline void RegisterTestScenes()
{
    // The maker runs for each scene built, so the members start afresh while the static hint flags
    // keep their values. The explicit unique_ptr<TGameScreen> gives the lambda the base type as
    // its return type.
    RegisterSceneClass(kMainState, [] { return std::unique_ptr<TGameScreen>(std::make_unique<TTestScene>()); });
    RegisterSceneClass(kPuzzleState, [] { return std::unique_ptr<TGameScreen>(std::make_unique<TTestPuzzle>()); });
    // The neighbour is the stand-in (no work, every place reachable),
    // whichever scene is built for its state.
    RegisterSceneClass(kExitState, SceneStandInMaker(kExitState));
}

} // namespace SceneTest
