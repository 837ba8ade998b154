// Scene 16, the solar room, on the whole demo data through the window
// system: the entry's lists and loops, the exits with an item held, the
// worker and the plane, the screw (close-up 1 held while it goes on, gone
// after, the plane's state after a re-entry and after a save cut the screw
// off), the planets in any order and numbers that do not fit, the
// sub-screens' entries and achievements, a saved open close-up, the hint,
// the work query and the save element.

#include <tinyxml.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_16.h"

namespace SceneTest {
namespace Screen16Cases {

constexpr TGameState kSolarRoom = 34;
constexpr TGameState kDrawbridge = 29;
constexpr TGameState kShop = 27;
constexpr TGameState kBallGame = 36;
constexpr TGameState kDiorama = 37;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kUseScrew = "screen\\screen_16\\zoom_1\\z1_use_screw.xml";
constexpr const char* kPlaneText = "What a plane! But where's its propeller?";
constexpr const char* kLampText = "Some planets are missing in solar model.";
// The worker taken, the screw fitted and its tail waited out.
constexpr const char* kScrewFitted =
    "click Target_zoom_1\nwait 1 s\nclick z1_Target_1\nwait 2 s\n"
    "use inventory_screw on z1_Target_1\n"
    "wait anim screen\\screen_16\\zoom_1\\z1_use_screw.xml\nwait Screen_16.m_bZoom1 == 0\nwait 1 s\n";

std::string PlanetAnimation(int n)
{
    return "screen\\screen_16\\use_planet" + std::to_string(n) + ".xml";
}
std::string LightAnimation(int n)
{
    return "screen\\screen_16\\light" + std::to_string(n) + ".xml";
}

class SolarRoom : public ScreenWalk<TScreen_16, kSolarRoom> {
public:
    // A new game entered straight into scene 16 with the items given.
    void Enter(const std::vector<const char*>& items = {})
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* item : items)
            Give(item);
        m_app->SetState(kSolarRoom, false);
        ASSERT_EQ(GameApp::GetState(), kSolarRoom);
        Play(kFadeIn);
    }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    // Out to scene 13 and back in, faded in.
    void LeaveAndReturn()
    {
        Play("click Target_Back\nwait state 29\n");
        m_app->SetState(kSolarRoom, false);
        Play(kFadeIn);
    }
    // Saved, the game reset and the save loaded back into this scene.
    void SaveAndLoad()
    {
        const std::string path = m_home.String() + "/solar.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        ASSERT_EQ(GameApp::GetState(), kSolarRoom);
    }
};

// --- Entering -------------------------------------------------------------------------------

TEST_F(SolarRoom, TheEntryListsItsTargetsRunsItsLoopsAndBuildsTwoTrailersItNeverStarts)
{
    Enter();
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    const std::vector<std::string> expected = {"Target_Back:5", "Target_zoom_1:14", "Target_zoom_2:14",
                                               "Target_h1:14",  "Target_p1:14",     "Target_p2:14",
                                               "z1_Target_1:15", "Target_lamp:2"};
    EXPECT_EQ(targets, expected);
    EXPECT_TRUE(Scene().m_PickableObjects.empty());
    EXPECT_EQ(Ambience(), 3);
    for (const char* loop : {"screen\\screen_16\\loop_light.xml", "screen\\screen_16\\loop_planet.xml",
                             "screen\\screen_16\\zoom_1\\z1_loop_plane.xml", "screen\\screen_16\\zoom_1\\z1_loop.xml"}) {
        const hxAnimationContainer* animation = g_pAnimationManager->Find(loop);
        ASSERT_NE(animation, nullptr) << loop;
        EXPECT_TRUE(animation->loop && animation->IsPlaying()) << loop;
    }
    EXPECT_FALSE(Visible("screw_ani"));
    EXPECT_TRUE(Visible("Target_p1"));
    EXPECT_TRUE(Visible("Target_p2"));
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    for (const char* name : {"TrailerSkipBtn1161", "TrailerSkipBtn1162", "S16_ZOOM1_CLOSE", "S16_ZOOM2_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    EXPECT_FALSE(Playing("screen\\Trailer_16_1\\start.xml"));
    EXPECT_FALSE(Playing("screen\\Trailer_16_Isadel_2\\start.xml"));
}

// --- Exits -------------------------------------------------------------------------------------

TEST_F(SolarRoom, EveryExitLeadsToItsStateButNoneWithAnItemHeld)
{
    struct Case {
        const char* widget;
        TGameState state;
    } const cases[] = {{"Target_Back", kDrawbridge}, {"Target_h1", 35}, {"Target_p1", kBallGame}, {"Target_p2", kDiorama}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        Enter({"inventory_planet_1"});
        Play(std::string("use inventory_planet_1 on ") + c.widget + "\nwait 2 s\n");
        EXPECT_EQ(GameApp::GetState(), kSolarRoom);
        Play(std::string("click ") + c.widget + "\nwait state " + std::to_string(c.state) + "\n");
    }
}

// --- Close-up 1: the worker and the plane ---------------------------------------------------------

// The first click gives the worker whatever is held; after it the plane
// speaks with nothing held and ignores other items.
TEST_F(SolarRoom, TheFirstClickOnThePlaneGivesTheWorkerThenThePlaneAsksForItsPropeller)
{
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "an item held" : "nothing held");
        Enter({"inventory_planet_1"});
        Play("click Target_zoom_1\nwait 1 s\n");
        if (held)
            Play("use inventory_planet_1 on z1_Target_1\nwait 2 s\n");
        else
            Play("click z1_Target_1\nwait 2 s\n");
        EXPECT_TRUE(Scene().m_bWorkerTaken);
        EXPECT_TRUE(Has("inventory_worker"));
        EXPECT_EQ(TargetKind("z1_Target_1"), 2);
        EXPECT_FALSE(Visible("z1_worker"));
        m_app->m_HintWindow.HintBoxText.clear();
        Play("click z1_Target_1\n");
        EXPECT_EQ(Message(), kPlaneText);
        m_app->m_HintWindow.HintBoxText.clear();
        Play("use inventory_planet_1 on z1_Target_1\nwait 2 s\n");
        EXPECT_NE(Message(), kPlaneText);
        EXPECT_TRUE(Has("inventory_planet_1"));
        EXPECT_FALSE(Scene().m_bScrewUsed);
    }
}

TEST_F(SolarRoom, TheScrewHoldsCloseUpOneWhileItGoesOnThenThePlaneFliesAndTheCloseUpIsGone)
{
    Enter({"inventory_screw"});
    Play("click Target_zoom_1\nwait 1 s\nclick z1_Target_1\nwait 2 s\nuse inventory_screw on z1_Target_1\n");
    EXPECT_TRUE(Scene().m_bScrewUsed);
    EXPECT_FALSE(Has("inventory_screw"));
    EXPECT_FALSE(Scene().IsTarget("z1_Target_1"));
    ASSERT_TRUE(Playing(kUseScrew));
    EXPECT_FALSE(g_pAnimationManager->Find("screen\\screen_16\\zoom_1\\z1_loop_plane.xml")->loop);
    // The close button does not close it meanwhile.
    Play("close-zoom\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bZoom1);
    EXPECT_TRUE(Playing(kUseScrew));
    Play("wait anim screen\\screen_16\\zoom_1\\z1_use_screw.xml\n");
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_EQ(TargetKind("Target_planet"), 15);
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_TRUE(Playing("screen\\screen_16\\plane.xml"));
    Play("wait Screen_16.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_TRUE(Visible("screw_ani"));
    // The entry opens nothing any more.
    Scene().ShowZoom(1, true, true);
    ASSERT_TRUE(Scene().m_bZoom1);
    Scene().ShowZoom(1, false, false);
    Play("click Target_zoom_1\nwait 1 s\n");
    EXPECT_FALSE(Scene().m_bZoom1);
    // Back in: the propeller shows and planet 3 still waits on the plane.
    LeaveAndReturn();
    EXPECT_TRUE(Visible("screw_ani"));
    EXPECT_EQ(TargetKind("Target_planet"), 15);
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    Play("click Target_planet\nwait 2 s\n");
    EXPECT_TRUE(Scene().m_bPlanetTaken);
    EXPECT_TRUE(Has("inventory_planet_3"));
    EXPECT_FALSE(Scene().IsTarget("Target_planet"));
}

// A game left while the propeller went on lost the animation's end with
// it: back in, the plane is done and planet 3 can still be taken.
TEST_F(SolarRoom, AScrewCutOffByASaveStillLeavesPlanetThreeToTake)
{
    Enter({"inventory_screw"});
    Play("click Target_zoom_1\nwait 1 s\nclick z1_Target_1\nwait 2 s\nuse inventory_screw on z1_Target_1\n");
    ASSERT_TRUE(Playing(kUseScrew));
    SaveAndLoad();
    Play(kFadeIn);
    EXPECT_TRUE(Scene().m_bScrewUsed);
    EXPECT_FALSE(Scene().m_bZoom1);
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_TRUE(Visible("screw_ani"));
    Play("click Target_planet\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_planet_3"));
}

// --- The solar model ---------------------------------------------------------------------------

// The planet's animation follows its number, the light the count.
TEST_F(SolarRoom, PlanetsGoInAnyOrderAndTheLightFollowsTheirCount)
{
    Enter({"inventory_planet_1", "inventory_planet_2", "inventory_planet_3"});
    m_app->m_HintWindow.HintBoxText.clear();
    Play("click Target_lamp\n");
    EXPECT_EQ(Message(), kLampText);
    struct Step {
        int planet;
        int mask;
    } const steps[] = {{3, 8}, {1, 10}, {2, 14}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.planet);
        const int count = static_cast<int>(i) + 1;
        const std::string item = "inventory_planet_" + std::to_string(s.planet);
        Play("use " + item + " on Target_lamp\n");
        EXPECT_TRUE(Playing(PlanetAnimation(s.planet)));
        EXPECT_TRUE(Playing(LightAnimation(count)));
        EXPECT_EQ(Scene().m_iPlanetUsed, s.mask);
        EXPECT_EQ(Scene().m_iPlanetUsedCnt, count);
        EXPECT_FALSE(Has(item.c_str()));
        Play("wait anim " + PlanetAnimation(s.planet) + "\n");
    }
    EXPECT_FALSE(Scene().IsTarget("Target_lamp"));
}

// Only planets 1 to 3 fit, each once; anything else is left on the cursor.
TEST_F(SolarRoom, APlanetAlreadySetDoesNothing)
{
    for (int planet : {1, 3}) {
        SCOPED_TRACE(planet);
        const std::string item = "inventory_planet_" + std::to_string(planet);
        Enter({item.c_str()});
        Scene().m_iPlanetUsed = 1 << planet;
        Scene().m_iPlanetUsedCnt = 1;
        Play("use " + item + " on Target_lamp\nwait 2 s\n");
        EXPECT_EQ(Scene().m_iPlanetUsed, 1 << planet);
        EXPECT_EQ(Scene().m_iPlanetUsedCnt, 1);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(g_pAnimationManager->Find(LightAnimation(n).c_str()), nullptr) << n;
            EXPECT_EQ(g_pAnimationManager->Find(PlanetAnimation(n).c_str()), nullptr) << n;
        }
        EXPECT_TRUE(Has(item.c_str()));
        EXPECT_TRUE(Scene().IsTarget("Target_lamp"));
    }
}

TEST(SolarRoomPlanets, OnlyThePlanetsOneToThreeAreNamed)
{
    struct Case {
        const char* held;
        int planet;  // 0: none
    } const cases[] = {
        {"inventory_planet_1", 1}, {"inventory_planet_3", 3}, {"inventory_planet_0", 0}, {"inventory_planet_4", 0},
        {"inventory_planet_", 0},  {"inventory_planet_2x", 0}, {"inventory_planet_-1", 0}, {"inventory_screw", 0},
        {"my_inventory_planet_2", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TScreen_16::PlanetOf(c.held).value_or(0), c.planet) << c.held;
}

// --- The sub-screens seen from the room ----------------------------------------------------------

TEST_F(SolarRoom, TheEntriesOfTheFinishedPuzzlesGo)
{
    struct Case {
        int ballGame;
        int diorama;
        bool p1;
        bool p2;
    } const cases[] = {{0, 0, true, true}, {4, 0, true, true}, {5, 0, false, true}, {0, 1, true, false}, {6, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ballGame) + "/" + std::to_string(c.diorama));
        NewGame();
        Other(kBallGame).m_iCurState = c.ballGame;
        Other(kDiorama).m_iCurState = c.diorama;
        m_app->SetState(kSolarRoom, false);
        Play(kFadeIn);
        EXPECT_EQ(Visible("Target_p1"), c.p1);
        EXPECT_EQ(Visible("Target_p2"), c.p2);
    }
}

TEST_F(SolarRoom, TheSubScreensAchievementsAreAnnouncedOnceBackInTheRoom)
{
    Enter();
    const int bits[] = {2048, 4096, 8192};
    const TGameState states[] = {35, kBallGame, kDiorama};
    for (size_t i = 0; i < 3; ++i)
        Other(states[i]).m_iAchievementBits = bits[i];
    Play("click Target_Back\nwait state 29\n");
    m_pSounds->m_Calls.clear();
    m_app->SetState(kSolarRoom, false);
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 0);
    Play(kFadeIn);
    EXPECT_GE(CountPlayed("SE_new_achievement"), 1);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Other(states[i]).m_iAchievementBits, 0) << i;
        EXPECT_EQ(m_app->ReadAchievementFlags() & bits[i], bits[i]) << i;
    }
    const int played = CountPlayed("SE_new_achievement");
    LeaveAndReturn();
    EXPECT_EQ(CountPlayed("SE_new_achievement"), played);
}

// --- Close-ups saved open ----------------------------------------------------------------------

TEST_F(SolarRoom, ASavedOpenCloseUpReopensAndCloseUpOneWinsOverTwo)
{
    struct Case {
        const char* given;
        bool zoom1;
        bool zoom2;
    } const cases[] = {
        {"m_bZoom1=1", true, false},
        {"m_bZoom2=1", false, true},
        {"m_bZoom1=1 m_bZoom2=1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        NewGame();
        Play(std::string("given state Screen_16 ") + c.given + "\n" + kFadeIn);
        EXPECT_EQ(Scene().m_bZoom1, c.zoom1);
        EXPECT_EQ(Scene().m_bZoom2, c.zoom2);
        EXPECT_EQ(Visible("z1_back"), c.zoom1);
        EXPECT_EQ(Visible("z2_back"), c.zoom2);
        Play("close-zoom\nwait 1 s\n");
        EXPECT_FALSE(Scene().m_bZoom1 || Scene().m_bZoom2);
    }
}

// --- Hints and work --------------------------------------------------------------------------------

// The shop beside the room as a stand-in whose work the tests decide.
class SolarRoomBesideTheShop : public SolarRoom {
protected:
    void RegisterClasses() override
    {
        SolarRoom::RegisterClasses();
        RegisterStandIns<TNeighbour, kShop>();
    }
};

// The hint points at the room's own work first: inside an open close-up 1
// at the worker or the plane waiting for its propeller, in the room at
// planet 3 on the flying plane, at the lamp for a planet in the bar, at
// close-up 1's entry (the charge kept); then at the entry of a sub-screen
// with work; only with nothing left here does it go to scene 11's last
// step (the shop has work, so that step speaks). A close-up with nothing
// left is closed first.
TEST_F(SolarRoomBesideTheShop, TheHintPointsAtTheRoomsWorkThenItsSubScreensThenSceneEleven)
{
    struct Case {
        const char* name;
        std::vector<const char*> items;
        const char* given;  // the room's state, "" for the first visit
        int zoom;           // the close-up open when the hint is asked
        bool subScreensDone;
        bool charge;
        const char* pointed;  // null: no point
    } const cases[] = {
        {"the worker, from the room", {}, "", 0, false, false, "Target_zoom_1"},
        {"the worker, in close-up 1", {}, "", 1, false, true, "z1_Target_1"},
        {"the screw, from the room", {"inventory_screw"}, "m_bWorkerTaken=1", 0, false, false, "Target_zoom_1"},
        {"the screw, in close-up 1", {"inventory_screw"}, "m_bWorkerTaken=1", 1, false, true, "z1_Target_1"},
        {"the screw, close-up 2 open", {"inventory_screw"}, "m_bWorkerTaken=1", 2, false, false, "Target_zoom_1"},
        {"a planet for the lamp", {"inventory_planet_2"}, "m_bWorkerTaken=1", 0, false, true, "Target_lamp"},
        {"nothing here, the toys to find", {}, "m_bWorkerTaken=1", 1, false, false, "Target_h1"},
        {"nothing here or behind", {}, "m_bWorkerTaken=1", 0, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.items);
        if (*c.given != '\0')
            Play(std::string("given state Screen_16 ") + c.given + "\n" + kFadeIn);
        Neighbour<kShop>().m_bWork = true;
        if (c.subScreensDone) {
            Other(35).m_iCurState = 1;
            Other(kBallGame).m_iCurState = 5;
            Other(kDiorama).m_iCurState = 1;
        }
        if (c.zoom != 0)
            Play("click Target_zoom_" + std::to_string(c.zoom) + "\nwait 1 s\n");
        ExpectHint(c.charge, c.pointed, nullptr);
        EXPECT_EQ(Message(), c.pointed == nullptr ? "Nothing to do here now..." : "");
        if (c.zoom == 2) {
            Play("wait 1 s\n");
            EXPECT_FALSE(Scene().m_bZoom2);
        }
    }
}

// With the screw in the bar and close-up 1 waiting for it, the hint button
// a player presses points at the close-up's entry: no offer to travel
// away, and the propeller goes on at once.
TEST_F(SolarRoom, WithTheScrewHeldTheHintButtonPointsIntoTheRoom)
{
    Enter({"inventory_screw"});
    Play("given state Screen_16 m_bWorkerTaken=1\n" + std::string(kFadeIn) + "expect hint Target_zoom_1\n");
    EXPECT_EQ(Find("T_Teleport_code"), nullptr);
    Play("click Target_zoom_1\nwait 1 s\nuse inventory_screw on z1_Target_1\n");
    EXPECT_TRUE(Scene().m_bScrewUsed);
}

// Its own work: the worker, the screw with close-up 1 waiting, planet 3 on
// the flying plane, a planet for the lamp. With flag 1 the sub-screens whose
// entries still show are asked; with flag 2 the shop.
TEST_F(SolarRoomBesideTheShop, TheWorkQueryAsksTheRoomThenItsSubScreensThenTheShop)
{
    struct Case {
        const char* name;
        std::vector<const char*> items;
        const char* given;
        bool own;
    } const cases[] = {
        {"the worker", {}, "", true},
        {"the screw", {"inventory_screw"}, "m_bWorkerTaken=1", true},
        {"planet 3 on the plane", {}, "m_bWorkerTaken=1 m_bScrewUsed=1", true},
        {"a planet for the lamp", {"inventory_planet_1"}, "m_bWorkerTaken=1", true},
        {"a planet already set", {"inventory_planet_1"}, "m_bWorkerTaken=1 m_iPlanetUsed=2", false},
        {"nothing", {}, "m_bWorkerTaken=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.items);
        if (*c.given != '\0')
            Play(std::string("given state Screen_16 ") + c.given + "\n" + kFadeIn);
        Neighbour<kShop>().m_bWork = false;
        EXPECT_EQ(Work(0), c.own);
        if (c.own)
            continue;
        // The toys search has work until it is done; the other two are
        // asked while their entries show.
        EXPECT_TRUE(Work(1));
        Other(35).m_iCurState = 1;
        Other(kBallGame).m_iCurState = 5;
        Other(kDiorama).m_iCurState = 1;
        EXPECT_FALSE(Work(1));
        std::vector<int> walk;
        EXPECT_FALSE(Scene().HasSomethingToDo(walk, 3));
        EXPECT_EQ(walk, (std::vector<int>{116, 1161, 111}));
        Neighbour<kShop>().m_bWork = true;
        walk.clear();
        EXPECT_TRUE(Scene().HasSomethingToDo(walk, 2));
    }
}

// --- Saves --------------------------------------------------------------------------------------------

TEST_F(SolarRoom, TheSaveElementHoldsTheSevenAttributesInOrderAndNoAnimation)
{
    Enter();
    Scene().m_bWorkerTaken = Scene().m_bPlanetTaken = true;
    Scene().m_iPlanetUsed = 10;
    Scene().m_iPlanetUsedCnt = 2;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_16State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_16State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bWorkerTaken=1 m_bScrewUsed=0 m_iPlanetUsed=10 "
              "m_iPlanetUsedCnt=2 m_bPlanetTaken=1 ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_16.m_bWorkerTaken"));
    EXPECT_EQ(GetSceneMember<int>("Screen_16.m_iPlanetUsed"), 10);
    EXPECT_EQ(GetSceneMember<int>("Screen_16.m_iPlanetUsedCnt"), 2);
}

// A save's planet mask keeps only the three planets' bits, and the count
// follows it whatever the save says.
TEST_F(SolarRoom, ASavedPlanetMaskIsMaskedAndTheCountRecomputed)
{
    struct Case {
        const char* given;
        int mask;
        int count;
    } const cases[] = {
        {"m_iPlanetUsed=255 m_iPlanetUsedCnt=9", 14, 3},
        {"m_iPlanetUsed=-1 m_iPlanetUsedCnt=0", 14, 3},
        {"m_iPlanetUsed=17 m_iPlanetUsedCnt=3", 0, 0},
        {"m_iPlanetUsed=4 m_iPlanetUsedCnt=-5", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        NewGame();
        Play(std::string("given state Screen_16 ") + c.given + "\n" + kFadeIn);
        EXPECT_EQ(Scene().m_iPlanetUsed, c.mask);
        EXPECT_EQ(Scene().m_iPlanetUsedCnt, c.count);
    }
}

} // namespace
} // namespace SceneTest
