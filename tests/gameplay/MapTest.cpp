// The map on the scene harness and the demo data's floors: the location
// markers, the work question each location gets, travel (and the targets
// that lead nowhere), floor changes and the icons' hover.

#include "DemoHarness.h"

#include <algorithm>
#include <set>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Map.h"
#include "platform/system/Trace.h"

namespace SceneTest {
namespace MapCases {

// Layouts are loaded here by backslashed names, while SetUp writes the same files with forward
// slashes. Keep each pair in step when renaming one.
constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";
constexpr const char* kHudLayout = "screen\\maptest\\hud.xml";

// A scene at a state of its own whose reachable list and work the test sets.
class MapScene : public TestScene {
public:
    explicit MapScene(TGameState state) : m_iState(state) {}
    int GetScreenId() override { return m_iState; }
    // Stores a copy of the list at each call and then answers from m_bWork alone. What the map
    // asked can therefore be checked apart from the answer it got.
    bool HasSomethingToDo(std::vector<int>& visited, int flags) override
    {
        m_Asked.push_back(visited);
        m_AskedFlags.push_back(flags);
        return m_bWork;
    }
    // Only logs the call, so that MapTravel can count how often leaving a scene closes its zooms.
    void CloseAllZooms() override { m_Log.push_back("CloseAllZooms"); }

    TGameState m_iState;
    bool m_bWork = false;
    // Runs parallel to m_AskedFlags: one entry in each per question, in the order asked.
    std::vector<std::vector<int>> m_Asked;
    std::vector<int> m_AskedFlags;
};

class MapTest : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"map.txt"});
        m_program.Write("screen/scenetest/layout.xml", GameTest::LayoutOf({{"SceneBack", 0, 0, 1024, 768, ""}}));
        // The fade-out acts on SceneBack, the one widget of the scene layout written above, so the
        // two names must match.
        m_program.Write("screen/fadeinfadeout/fadeout_animation.xml", GameTest::AnimationOf("SceneBack", 15));
        // This button is how most tests open the map; its callback is what links the click to the
        // menu.
        m_program.Write("screen/maptest/hud.xml",
                        GameTest::LayoutOf({{"GAMEMENU_L_MAP_button", 10, 700, 60, 60,
                                              "    <OnClickCallback value=\"OnMenuMapButtonClick\" />\n"}}));
    }

    // The game with map scenes at locations 1 (state 9), 2 (12) and 3 (13
    // and its close-up 14), current in `state`, with the map button over it.
    void Start(TGameState state, std::vector<int> reachable)
    {
        StartGame();
        // A fatal failure inside a helper only returns from that helper. Hence this check after
        // StartGame, and the same check in each test after Start.
        if (HasFatalFailure())
            return;
        for (TGameState s : {9, 12, 13, 14}) {
            auto scene = std::make_unique<MapScene>(s);
            scene->m_Reachable = reachable;
            // The HUD is loaded on every entry to a scene, so the map button is there in whichever
            // of the four the test starts.
            scene->m_OnEnter = [](TestScene&) { (void)g_pLayoutManager->LoadLayout(kHudLayout, false); };
            // The plain pointer is taken before the move below hands the scene to the game, which
            // owns it from then on.
            m_Scenes[s] = scene.get();
            m_app->m_apScreens[static_cast<size_t>(s - kFirstSceneState)] = std::move(scene);
        }
        m_app->SetState(state, false);
        // Proves that the test's own scene took the slot and was entered. `state` has to be one of
        // the four above, as the lookup would otherwise add a null entry.
        ASSERT_EQ(m_app->GetCurrentScreen(), static_cast<TGameScreen*>(m_Scenes[state]));
        // Sounds made while starting are dropped, so the tests count from here.
        m_pSounds->m_Calls.clear();
    }
    TInGameMenu& Menu() { return m_app->m_InGameMenu; }
    // The widget must be loaded, since the result of Find is used unchecked.
    int Tile(const char* widget) { return static_cast<int>(Find(widget)->GetFloat("TileAnimFrameIndex")); }
    // The pointer moved to a point of the map's background.
    void MoveTo(int x, int y)
    {
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, y));
        Turns();
    }

    std::map<TGameState, MapScene*> m_Scenes;
};

TEST_F(MapTest, MarkersShowReachWorkAndWhereThePlayerStands)
{
    // Reachable ids are 100 plus the location: 102 is location 2. The tile works out as 2 for
    // standing there plus 1 for work, so here with work is 3. Work at an unreachable location adds
    // nothing: "here but unreachable" has work in state 9 and still expects 2.
    const struct {
        const char* what;
        std::vector<int> reachable;
        std::set<TGameState> withWork;
        const char* location;
        bool shown;
        int tile;
    } cases[] = {
        {"reachable with work", {101, 102}, {12}, "02", true, 1},
        {"reachable, nothing to do", {101, 102}, {}, "02", true, 0},
        {"unreachable with work", {101}, {12}, "02", false, 0},
        {"here with work", {101}, {9}, "01", true, 3},
        {"here, nothing to do", {101}, {}, "01", true, 2},
        {"here but unreachable", {102}, {9}, "01", false, 2},
        {"a close-up counts for its location", {103}, {13}, "03", true, 1},
    };
    Start(9, {});
    ASSERT_FALSE(HasFatalFailure());
    Click("GAMEMENU_L_MAP_button");
    ASSERT_TRUE(Menu().IsMapOpen());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // All four scenes get the same reachable list, and only the states in withWork report
        // work. For the close-up row that is state 13 alone, with 14 answering no.
        for (auto& [state, scene] : m_Scenes) {
            scene->m_Reachable = entry.reachable;
            scene->m_bWork = entry.withWork.count(state) != 0;
        }
        // The map stays open across the cases, so the markers have to be worked out again after
        // the scenes change.
        Menu().RefreshPageWidgets();
        const std::string n = entry.location;
        EXPECT_EQ(Visible(("MAP_Target_Screen_" + n).c_str()), entry.shown);
        EXPECT_EQ(Visible(("MAP_img_Screen_" + n + "_color").c_str()), entry.shown);
        // The clouds are the reverse of the other three widgets: they cover a location exactly
        // while it can't be reached.
        EXPECT_EQ(Visible(("MAP_img_Screen_" + n + "_clouds").c_str()), !entry.shown);
        EXPECT_EQ(Visible(("MAP_info_Screen_" + n).c_str()), entry.shown);
        EXPECT_EQ(Tile(("MAP_info_Screen_" + n).c_str()), entry.tile);
    }
}

TEST_F(MapTest, LocationsBeyondTwelveShowNoWork)
{
    m_program.Write("screen/maptest/far.xml",
                    GameTest::LayoutOf({{"MAP_Target_Screen_13", 0, 0, 10, 10, ""},
                                         {"MAP_info_Screen_13", 20, 0, 10, 10, ""},
                                         {"MAP_info_Screen_54", 40, 0, 10, 10, ""}}));
    // 113 and 154 make locations 13 and 54 reachable, so a tile of 0 below can't come from their
    // being out of reach.
    Start(9, {113, 154});
    ASSERT_FALSE(HasFatalFailure());
    // Every scene claims work, so a scene asked by mistake for a far location would turn its tile
    // to 1.
    for (auto& [state, scene] : m_Scenes)
        scene->m_bWork = true;
    (void)g_pLayoutManager->LoadLayout("screen\\maptest\\far.xml", false);
    // The map is opened after far.xml is loaded, so that its markers exist when the map sets them.
    Menu().OpenMap(1);
    EXPECT_TRUE(Visible("MAP_Target_Screen_13"));
    EXPECT_EQ(Tile("MAP_info_Screen_13"), 0);
    EXPECT_EQ(Tile("MAP_info_Screen_54"), 0);
    EXPECT_FALSE(Menu().MapSceneHasWork(13));
    EXPECT_FALSE(Menu().MapSceneHasWork(0));
}

TEST_F(MapTest, EachLocationIsAskedOnlyAboutItself)
{
    Start(9, {101, 102});
    ASSERT_FALSE(HasFatalFailure());
    Click("GAMEMENU_L_MAP_button");
    // Unreachable locations are not asked.
    EXPECT_TRUE(m_Scenes[13]->m_Asked.empty());
    // Opening the map asks a reachable location's scene exactly once.
    ASSERT_EQ(m_Scenes[12]->m_Asked.size(), 1u);
    EXPECT_EQ(m_Scenes[12]->m_AskedFlags, std::vector<int>{3});
    const std::vector<int>& excluded = m_Scenes[12]->m_Asked.front();
    // Each of the 54 locations has four ids: 100 + n, and that number followed by 1, 2 or 3. For
    // location 2 these are 102, 1021, 1022 and 1023. The list holds those of the 53 other
    // locations, 212 in all, which leaves only location 2 to be asked about.
    EXPECT_EQ(excluded.size(), 53u * 4u);
    for (int id : {102, 1021, 1022, 1023})
        EXPECT_EQ(std::count(excluded.begin(), excluded.end(), id), 0) << id;
    for (int id : {101, 1011, 1012, 1013, 103, 154, 1543})
        EXPECT_EQ(std::count(excluded.begin(), excluded.end(), id), 1) << id;
}

// Location 3 from its own scene (state 13): the map closes and nothing else
// happens. From its close-up (state 14): the fade-out, then state 13.
class MapTravel : public MapTest, public ::testing::WithParamInterface<TGameState> {};

TEST_P(MapTravel, ToLocationThree)
{
    const TGameState from = GetParam();
    const bool travels = from != 13;
    Start(from, {103});
    ASSERT_FALSE(HasFatalFailure());
    // Starting in state 13 already counts as an entry, so the test compares the difference.
    const int entered = m_Scenes[13]->m_iEntered;
    Click("GAMEMENU_L_MAP_button");
    Click("MAP_Target_Screen_03");
    EXPECT_FALSE(Menu().IsMapOpen());
    EXPECT_EQ(Find("MAP_Target_Screen_03"), nullptr);
    // The choice is recorded even when the player is already there and no travel follows.
    EXPECT_EQ(Menu().m_iSelectedMapLocation, 3);
    // Time for the fade-out to run and the change of state after it.
    Step(60);
    EXPECT_EQ(GameApp::GetState(), 13);
    EXPECT_EQ(Played("SE_CLICK_CHANGESCREEN"), travels ? 1 : 0);
    const std::vector<std::string>& log = m_Scenes[from]->m_Log;
    EXPECT_EQ(std::count(log.begin(), log.end(), "CloseAllZooms"), travels ? 1 : 0);
    EXPECT_EQ(m_Scenes[13]->m_iEntered - entered, travels ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(FromSceneAndCloseUp, MapTravel, ::testing::Values(13, 14));

TEST_F(MapTest, TargetsWithoutAGameStateOnlyCloseTheMap)
{
    // The number is read from the digits after the last underscore: "2b" gives 2 and travels to
    // state 12, while "x2" or no digits gives 0. A `selected` of -1 stands for no exact value,
    // only one above 54. The row that travels must stay last, because each round starts by
    // requiring state 9.
    const struct {
        const char* name;
        int selected;
        TGameState after;
    } cases[] = {
        {"MAP_Target_Screen_13", 13, 9},
        {"MAP_Target_Screen_", 0, 9},
        {"MAP_Target_Screen_x2", 0, 9},
        {"MAP_Target", 0, 9},
        // Past every location.
        {"MAP_Target_Screen_99999999999", -1, 9},
        {"MAP_Target_Screen_2b", 2, 12},
    };
    std::vector<GameTest::WidgetBox> targets;
    int x = 100;
    for (const auto& entry : cases) {
        // On the map's floor, drawn with it.
        targets.push_back({entry.name, x, 10, 60, 30,
                           "    <OnClickCallback value=\"OnMenuMapGotoButtonClick\" />\n    <zOrder value=\"200\" />\n"});
        // Targets are 60 wide and 70 apart, so a click at the centre of one can't land on its
        // neighbour.
        x += 70;
    }
    m_program.Write("screen/maptest/targets.xml", GameTest::LayoutOf(targets));
    // 113 reachable: the target of location 13 shows.
    Start(9, {113});
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ASSERT_EQ(GameApp::GetState(), 9);
        m_pSounds->m_Calls.clear();
        Click("GAMEMENU_L_MAP_button");
        ASSERT_TRUE(Menu().IsMapOpen());
        // Over the floor.
        g_pLayoutManager->UnloadLayout("screen\\maptest\\targets.xml");
        // Loaded afresh in each round, after the map has opened, so that the targets lie above the
        // floor just drawn.
        ASSERT_TRUE(g_pLayoutManager->LoadLayout("screen\\maptest\\targets.xml", false));
        Click(entry.name);
        EXPECT_FALSE(Menu().IsMapOpen());
        if (entry.selected >= 0)
            EXPECT_EQ(Menu().m_iSelectedMapLocation, entry.selected);
        else
            EXPECT_GT(Menu().m_iSelectedMapLocation, 54);
        const bool travels = entry.after != 9;
        // No fade-out without a change of state after it.
        EXPECT_EQ(Playing(kFadeOut), travels);
        EXPECT_EQ(Played("SE_CLICK_CHANGESCREEN"), travels ? 1 : 0);
        Step(60);
        EXPECT_EQ(GameApp::GetState(), entry.after);
    }
}

TEST_F(MapTest, FloorChangesSkipTheFadeInThatTheButtonStarts)
{
    Start(9, {101, 107});
    ASSERT_FALSE(HasFatalFailure());
    Click("GAMEMENU_L_MAP_button");
    EXPECT_EQ(Played("SE_journal_open"), 1);
    // Not zero while the fade-in runs. Ten steps in, the colour is between clear and opaque; after
    // forty the time is back to 0.
    EXPECT_NE(Menu().m_fMapOpenTime, 0.0);
    Step(10);
    const std::string fading = Property("MAP_main_background", "AnimColor");
    EXPECT_NE(fading, "0xffffffff");
    EXPECT_NE(fading, "0x00ffffff");
    Step(30);
    EXPECT_EQ(Menu().m_fMapOpenTime, 0.0);

    // The rows are played in order: `gone` in the second and third is what the row before showed.
    // Location 11 isn't in the reachable list, so the basement is recognised by its clouds.
    const struct {
        const char* button;
        const char* background;
        const char* shown;
        const char* gone;
    } floors[] = {
        {"MAP_floor2_button", "MAP_second_background", "MAP_Target_Screen_07", "MAP_Target_Screen_01"},
        {"MAP_floorB_button", "MAP_basement_background", "MAP_img_Screen_11_clouds", "MAP_Target_Screen_07"},
        {"MAP_floor1_button", "MAP_main_background", "MAP_Target_Screen_01", "MAP_img_Screen_11_clouds"},
    };
    for (const auto& floor : floors) {
        SCOPED_TRACE(floor.button);
        Click(floor.button);
        EXPECT_TRUE(Menu().IsMapOpen());
        EXPECT_EQ(Find(floor.gone), nullptr);
        EXPECT_TRUE(Visible(floor.shown));
        // Still 0 right after the click: a floor change starts no fade-in, and the new background
        // is fully opaque two steps later.
        EXPECT_EQ(Menu().m_fMapOpenTime, 0.0);
        Step(2);
        EXPECT_EQ(Property(floor.background, "AnimColor"), "0xffffffff");
        EXPECT_EQ(Find(floor.background)->GetInt("Layer"), 12);
    }
    EXPECT_EQ(Tile("MAP_info_Screen_01"), 2);

    Click("MAP_close_button");
    EXPECT_FALSE(Menu().IsMapOpen());
    for (const char* gone : {"MAP_main_background", "MAP_second_background", "MAP_basement_background"})
        EXPECT_EQ(Find(gone), nullptr) << gone;
    // One sound for opening and one for closing; the three floor changes add none.
    EXPECT_EQ(Played("SE_journal_open"), 2);
}

TEST_F(MapTest, TheMapButtonTogglesAndTheFoundWindowKeepsTheMapShut)
{
    Start(9, {101});
    ASSERT_FALSE(HasFatalFailure());
    // Set directly, without opening the window: the flag alone has to keep the map shut.
    m_app->m_FoundWindow.m_bVisible = true;
    Click("GAMEMENU_L_MAP_button");
    EXPECT_FALSE(Menu().IsMapOpen());
    EXPECT_EQ(Find("MAP_main_background"), nullptr);
    m_app->m_FoundWindow.m_bVisible = false;

    Click("GAMEMENU_L_MAP_button");
    EXPECT_TRUE(Menu().IsMapOpen());
    Click("GAMEMENU_L_MAP_button");
    EXPECT_FALSE(Menu().IsMapOpen());
    EXPECT_EQ(Find("MAP_main_background"), nullptr);
}

TEST_F(MapTest, AnIconHoveredAndLeftAtOnceEndsSmall)
{
    const struct {
        bool leave;
        double scale;
    } cases[] = {{false, 1.0}, {true, 0.95}};
    Start(9, {101, 102});
    ASSERT_FALSE(HasFatalFailure());
    Click("GAMEMENU_L_MAP_button");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.leave ? "enter and leave" : "enter");
        // No step is run between this and the move away below, so the leave comes before the
        // growing has had time to finish.
        Hover("MAP_Target_Screen_02");
        if (entry.leave)
            MoveTo(40, 650);
        Step(50);
        EXPECT_NEAR(Find("MAP_Target_Screen_02")->GetFloat("Scale"), entry.scale, 1e-4);
        // Each hover animation unloaded itself at its end.
        EXPECT_EQ(m_app->m_Map.m_pIconAnimation, nullptr);
        // Hover animations are registered under their running number, "1", "2" and so on, so each
        // one started so far can be looked up by name.
        for (int i = 1; i <= m_app->m_Map.m_iIconAnimationCounter; ++i)
            EXPECT_EQ(g_pAnimationManager->Find(std::to_string(i).c_str()), nullptr) << i;
        MoveTo(40, 650);
        Step(50);
    }
    // Two enters and two leaves. In the second round the pointer already rests at (40, 650), so
    // the last move starts no fifth animation.
    EXPECT_EQ(m_app->m_Map.m_iIconAnimationCounter, 4);
}

} // namespace
} // namespace SceneTest
