// Scene 16's railway diorama on the whole demo data through the window
// system: the spots' messages, the clouds, the figurines, the rewards in
// every order with the win shown once and the timed return, the skip
// callback, the save element and untrusted values, and the hint and work
// query.

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/core/hxRegisterCallback.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_16P2.h"

namespace SceneTest {
namespace Screen16P2Cases {

// Plays the diorama as a player would, through short step scripts, and then compares the scene's
// fields, target kinds, inventory, animations and sounds with what each step should have caused.
// Enter comes first in each test, because it gives a new game and an empty sound record. FreeAll
// and SaveEditAndLoad build on the game that Enter left. A reward passes through two states the
// tests keep apart: freed, when its widget becomes pickable, and taken, when a click puts its item
// in the inventory.
constexpr TGameState kDiorama = 37;
constexpr TGameState kSolarRoom = 34;
constexpr const char* kWin = "screen\\screen_16_p2\\p2_win.xml";

// Turns a bare animation name into the path that both Playing and the script's "wait anim" take.
// Anim("p2_cloud1") gives screen\screen_16_p2\p2_cloud1.xml, with single backslashes, and
// Anim("p2_win") gives the same text as kWin.
std::string Anim(const std::string& name)
{
    return "screen\\screen_16_p2\\" + name + ".xml";
}

class Diorama : public ScreenWalk<TScreen_16P2, kDiorama> {
protected:
    // A new game entered straight into the diorama and faded in.
    void Enter()
    {
        NewGame();
        // A failed ASSERT inside NewGame leaves only NewGame, so the failure has to be asked for
        // here, or the entry would go on with a half-made game.
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kDiorama, false);
        ASSERT_EQ(GameApp::GetState(), kDiorama);
        Step(60);
        // Sounds played during entry are dropped, so that later counts hold only what the test
        // itself caused.
        m_pSounds->m_Calls.clear();
    }
    // Every reward freed, none taken: the worker and the firefighter placed,
    // the firefighter and the cloud clicked three times.
    void FreeAll()
    {
        // Placing the worker is what frees planet2. Placing the firefighter only opens the clicks
        // that follow, so this script has to run before the loop below.
        Play("given item inventory_worker\ngiven item inventory_firefighter\n"
             "use inventory_worker on Target_pers2\nwait anim " + Anim("p2_use_pers2") + "\n"
             "use inventory_firefighter on Target_pers3\nwait anim " + Anim("p2_use_pers3") + "\n");
        // The two spots are clicked in turn, with each animation waited out, which keeps presses
        // on the same spot apart in time. The third round frees the airship and planet1.
        for (int i = 1; i <= 3; ++i)
            Play("click Target_pers3\nwait anim " + Anim("p2_firefighter_click" + std::to_string(i)) +
                 "\nclick Target_cloud\nwait anim " + Anim("p2_cloud_click" + std::to_string(i)) + "\n");
        ASSERT_TRUE(IsPickable("planet1"));
        ASSERT_TRUE(IsPickable("planet2"));
        ASSERT_TRUE(IsPickable("airship"));
        // Clears the sounds of the preparation, so that Successes afterwards counts from the first
        // reward taken.
        m_pSounds->m_Calls.clear();
    }
    std::vector<std::string> Targets()
    {
        // Each entry reads name:kind, such as "cloud1:15", in the order of the scene's own list. A
        // comparison with the result therefore checks the order as well as the contents.
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    // The sum does not depend on which of the three success sounds was played: 1 means exactly one
    // success, and 2 would show a repeated one.
    int Successes() { return CountPlayed("SE_SUCCESS1") + CountPlayed("SE_SUCCESS2") + CountPlayed("SE_SUCCESS3"); }
    TiXmlElement* Inner() { return SavedElement("Screen_16P2_State", "Screen_16P2"); }
    // Saves, lets the edit change the scene's saved element, loads the result and makes sure the
    // diorama is the current state. Without an edit it is a plain save and load.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        SaveEditAndReload("Screen_16P2_State", "Screen_16P2", edit);
        // A fatal failure in the helper above does not end this method by itself; the check keeps
        // a failed load from being followed by a state change.
        if (HasFatalFailure())
            return;
        if (GameApp::GetState() != kDiorama)
            m_app->SetState(kDiorama, false);
        Step(30);
    }
    // The skip callback the data may name (the screen never offers it).
    static void RunSkipCallback() { hxRegisterCallback::Run("p_16P2_skip", nullptr); }
};

// --- Entry and the spots ---------------------------------------------------------------

TEST_F(Diorama, EntryListsTheSpotsAndTheCloudsWithoutInstructionOrSkip)
{
    Enter();
    // The kinds matter to later tests: Target_pers3 starts as 2 and becomes 15 once the
    // firefighter stands there, while a spot that is used up is no longer listed.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "Target_pers1:2", "Target_pers2:2",
                                                   "Target_pers3:2", "Target_pers4:2", "Target_info:1", "cloud1:15",
                                                   "cloud2:15", "cloud3:15", "Target_cloud:15"}));
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    for (const char* loop : {"p2_loop_cloud", "p2_loop_light", "p2_loop_pers"})
        EXPECT_TRUE(Playing(Anim(loop))) << loop;
    EXPECT_EQ(Music(), 5);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_machinist")) << "tester items only for the tester";
}

TEST_F(Diorama, TheSpotsAnswerWithTheirMessages)
{
    const struct {
        const char* name;
        std::string steps;
        const char* message;
    } cases[] = {
        {"the machinist's spot", "click Target_pers1\n", "Machinist is absent."},
        {"the worker's spot", "click Target_pers2\n", "The stones block the way."},
        {"the tree without the firefighter", "click Target_pers3\n",
         "Poor kitty is not able to get down from the tree."},
        {"the switchman", "click Target_pers4\n", "Switchman doesn't pass the train."},
        {"the switchman, an item held", "given item inventory_worker\nuse inventory_worker on Target_pers4\n",
         "Switchman doesn't pass the train."},
        {"the car before the worker", "click Target_info\n",
         "It seems that something is in the car. Oh, if the train has passed on ..."},
        {"the car after the worker",
         "given item inventory_worker\nuse inventory_worker on Target_pers2\nclick Target_info\n",
         "I wonder if there's something in the other cars."},
        {"the wrong figurine", "given item inventory_worker\nuse inventory_worker on Target_pers1\n", ""},
    };
    // Every row starts from a new game, so rows do not depend on each other. The two checks after
    // the loop do depend on the last row, the wrong figurine, which must stay last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        // Removes any text already shown, so that a leftover message cannot pass for the answer.
        // The wrong figurine's row expects an empty message and would be meaningless without this.
        ClearHint();
        Play(c.steps);
        EXPECT_EQ(Message(), c.message);
        EXPECT_FALSE(Scene().m_bMachinistUsed);
    }
    // The wrong figurine stays on the pointer, the spot untouched.
    EXPECT_EQ(Carried(), "inventory_worker");
    EXPECT_EQ(TargetKind("Target_pers1"), 2);
}

TEST_F(Diorama, CloudsPlayOnceAndTheHidingCloudGivesPlanetOneAtTheThirdClick)
{
    Enter();
    TScreen_16P2& scene = Scene();
    // Pairs each cloud with its own flag by position: cloud n uses flags[n - 1], so cloud2 is
    // checked against m_bCloud2Clicked.
    bool* flags[] = {&scene.m_bCloud1Clicked, &scene.m_bCloud2Clicked, &scene.m_bCloud3Clicked};
    for (int n = 1; n <= 3; ++n) {
        const std::string cloud = "cloud" + std::to_string(n);
        Play("click " + cloud + "\n");
        EXPECT_TRUE(Playing(Anim("p2_cloud" + std::to_string(n)))) << cloud;
        EXPECT_TRUE(*flags[n - 1]) << cloud;
        // TargetKind gives -1 for a target that is gone, which is how a cloud is kept from playing
        // a second time.
        EXPECT_EQ(TargetKind(cloud), -1) << cloud;
    }
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Asked before each click, so the planet is shown to be still locked after none, one and
        // two clicks.
        EXPECT_FALSE(IsPickable("planet1"));
        Play("click Target_cloud\n");
        EXPECT_TRUE(Playing(Anim("p2_cloud_click" + std::to_string(n))));
        EXPECT_EQ(scene.m_iTCloudClicked, n);
    }
    EXPECT_EQ(TargetKind("Target_cloud"), -1);
    EXPECT_TRUE(IsPickable("planet1"));
    Play("wait anim " + Anim("p2_cloud_click3") + "\nclick planet1\n");
    EXPECT_TRUE(scene.m_bPlanet1Taken);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_planet_1"));
    // One reward alone does not solve the diorama; the state leaves 0 only when all three are
    // taken.
    EXPECT_EQ(scene.m_iCurState, 0);
}

TEST_F(Diorama, TheFiguresGoOnTheirSpotsInAnyOrder)
{
    Enter();
    // All three figures are held at once, and the firefighter goes first, so no placement can lean
    // on an earlier one having been made.
    Play("given item inventory_machinist\ngiven item inventory_worker\ngiven item inventory_firefighter\n"
         "use inventory_firefighter on Target_pers3\nuse inventory_worker on Target_pers2\n");
    TScreen_16P2& scene = Scene();
    EXPECT_TRUE(scene.m_bFirefighterUsed);
    EXPECT_TRUE(scene.m_bWorkerUsed);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_firefighter"));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_worker"));
    // The firefighter's zone stays, with its kind changed from 2 to 15, because it still has
    // clicks to take. The worker's zone has done its work and goes.
    EXPECT_EQ(TargetKind("Target_pers3"), 15);
    EXPECT_EQ(TargetKind("Target_pers2"), -1);
    EXPECT_TRUE(IsPickable("planet2"));
    Play("use inventory_machinist on Target_pers1\n");
    EXPECT_TRUE(scene.m_bMachinistUsed);
    EXPECT_TRUE(Playing(Anim("p2_use_pers1")));
    EXPECT_EQ(TargetKind("Target_pers1"), -1);
    // The placed firefighter: three clicks free the airship, more change nothing.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_FALSE(IsPickable("airship"));
        // Apart in time: two quick presses on one spot are a double click.
        Play("wait 1 s\nclick Target_pers3\n");
        EXPECT_TRUE(Playing(Anim("p2_firefighter_click" + std::to_string(n))));
    }
    EXPECT_EQ(scene.m_iPers3Clicked, 3);
    EXPECT_EQ(TargetKind("Target_pers3"), -1);
    EXPECT_TRUE(IsPickable("airship"));
}

// --- The rewards --------------------------------------------------------------------------

TEST_F(Diorama, EveryOrderOfTheRewardsShowsTheWinOnceAndSolves)
{
    // next_permutation stops after the last order in sorted sequence, so the array must start
    // sorted for all 3! = 6 orders to be tried. Changing the names means keeping them in ascending
    // order.
    std::array<std::string, 3> order{"airship", "planet1", "planet2"};
    do {
        SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
        Enter();
        FreeAll();
        // Read anew for each order and compared as a difference, so the check does not rest on the
        // counter's starting value.
        const int solvedBefore = m_app->m_iAchievementMGNoSkip;
        bool planet2 = false;
        bool airship = false;
        for (size_t i = 0; i < order.size(); ++i) {
            Play("click " + order[i] + "\n");
            planet2 = planet2 || order[i] == "planet2";
            airship = airship || order[i] == "airship";
            // The win animation belongs to planet2 and the airship together and starts on the
            // click that completes the pair; planet1 has no part in it. For airship, planet1,
            // planet2 the clicks give false, false, true. For planet2, airship, planet1 they give
            // false, true, false, the last because the click itself was on planet1.
            const bool second = planet2 && airship && (order[i] == "planet2" || order[i] == "airship");
            EXPECT_EQ(Playing(kWin), second) << order[i];
            // Waited out, so that a second start would show.
            Play("wait anim " + std::string(kWin) + "\n");
            // Solving is separate from the win animation: the state turns 1 only on the third
            // reward, even when the animation has already played on the second.
            EXPECT_EQ(Scene().m_iCurState, i + 1 == order.size() ? 1 : 0) << order[i];
        }
        EXPECT_EQ(Task(), "");
        EXPECT_EQ(Successes(), 1);
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, solvedBefore + 1);
        for (const char* item : {"inventory_planet_1", "inventory_planet_2", "inventory_airship"})
            EXPECT_TRUE(m_app->m_Inventory.HasItem(item)) << item;
        Play("wait state 34\n");
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(Diorama, TheReturnComesFourSecondsAfterTheSolveOnGameTime)
{
    Enter();
    FreeAll();
    Play("click planet1\nclick planet2\nclick airship\n");
    ASSERT_EQ(Scene().m_iCurState, 1);
    Pause(true);
    // The frames stepped during the pause must not count towards the return; otherwise the scene
    // could already have changed when play resumes.
    Step(600);
    EXPECT_EQ(GameApp::GetState(), kDiorama);
    Pause(false);
    // Just short of the four seconds, so the diorama must still be current, with a non-zero
    // m_fLeaveTime showing that the return is pending.
    AdvanceGameTime(3.8);
    EXPECT_EQ(GameApp::GetState(), kDiorama);
    EXPECT_EQ(Scene().m_fLeaveTime != 0.0f, true);
    Play("wait state 34\n");
}

TEST_F(Diorama, TheSkipCallbackHandsOutWhatIsLeftAndEnds)
{
    // Scene 16 hides the way in once the diorama has ended: a skip that gave
    // nothing would lose the planets for good.
    const struct {
        const char* name;
        std::string before;
    } cases[] = {
        {"nothing freed", ""},
        {"planet 1 taken", "click Target_cloud\nclick Target_cloud\nclick Target_cloud\nclick planet1\n"},
        {"planet 2 freed, not taken",
         "given item inventory_worker\nuse inventory_worker on Target_pers2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(c.before);
        // The preparing steps may have made sounds of their own; from here on only the callback's
        // are counted.
        m_pSounds->m_Calls.clear();
        RunSkipCallback();
        TScreen_16P2& scene = Scene();
        // A skip ends in state 4, whereas taking all three rewards by hand ends in state 1.
        EXPECT_EQ(scene.m_iCurState, 4);
        EXPECT_FALSE(scene.m_bAchievementSkipIsNotUsed);
        EXPECT_TRUE(scene.m_bPlanet1Taken && scene.m_bPlanet2Taken && scene.m_bAirshipTaken);
        for (const char* item : {"inventory_planet_1", "inventory_planet_2", "inventory_airship"}) {
            const auto& items = m_app->m_Inventory.GetItems();
            // Counts the held entries instead of asking HasItem, which could not tell one from
            // two. In the second row planet 1 was already taken by hand, and the callback must not
            // add it again.
            EXPECT_EQ(std::count_if(items.begin(), items.end(),
                                    [item](const t_inventory_item& held) { return held.inventoryWidgetName == item; }),
                      1)
                << item;
        }
        EXPECT_EQ(Successes(), 1);
        EXPECT_EQ(Task(), "");
        // A second call finds nothing left to skip.
        RunSkipCallback();
        EXPECT_EQ(Successes(), 1);
        // After a skip the way out is still pending at 1.9 s; the script below then waits for the
        // change itself.
        AdvanceGameTime(1.9);
        EXPECT_EQ(GameApp::GetState(), kDiorama);
        Play("wait state 34\n");
    }
}

// --- Save and load ----------------------------------------------------------------------

TEST_F(Diorama, TheSaveElementRoundTripsWithRemovedTargetsAndPendingRewards)
{
    Enter();
    // Leaves a deliberate mixture to save: one cloud played, planet1 freed but not taken, and the
    // firefighter placed with one of his three clicks made.
    Play("click cloud2\nclick Target_cloud\nclick Target_cloud\nclick Target_cloud\n"
         "given item inventory_firefighter\nuse inventory_firefighter on Target_pers3\nwait 1 s\nclick Target_pers3\n");
    const std::string path = m_home.String() + "/round.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* inner = Inner();
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // Compares names, values and order, but only up to the achievement start time; that attribute
    // and whatever follows it are cut off.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_fSkipPassedTime=0 m_bCloud1Clicked=0 m_bCloud2Clicked=1 m_bCloud3Clicked=0 "
              "m_iTCloudClicked=3 m_bMachinistUsed=0 m_bWorkerUsed=0 m_bPlanet1Taken=0 m_bPlanet2Taken=0 "
              "m_bFirefighterUsed=1 m_iPers3Clicked=1 m_bAirshipTaken=0");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "p2_cloud1 p2_cloud2 p2_cloud3 p2_cloud_click1 p2_cloud_click2 p2_cloud_click3 "
                        "p2_use_pers1 p2_use_pers2 p2_use_pers3 p2_firefighter_click1 p2_firefighter_click2 "
                        "p2_firefighter_click3 p2_win HiddenObjectGame ");
    // Clears the running game first, so that what is checked below has to come from the saved
    // file.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kDiorama, false);
    Step(30);
    EXPECT_EQ(TargetKind("cloud2"), -1);
    EXPECT_EQ(TargetKind("Target_cloud"), -1);
    EXPECT_EQ(TargetKind("Target_pers3"), 15);
    EXPECT_TRUE(IsPickable("planet1"));
    // The file holds one firefighter click, so two more bring the count to three and free the
    // airship. A count lost in loading would leave it locked.
    Play("click planet1\nwait 1 s\nclick Target_pers3\nwait 1 s\nclick Target_pers3\n");
    EXPECT_TRUE(Scene().m_bPlanet1Taken);
    EXPECT_TRUE(IsPickable("airship"));
}

TEST_F(Diorama, UntrustedValuesReadAsAFreshStart)
{
    // The two sorts of value are treated differently. A state other than the known ones falls back
    // to 0, so 2 and -1 give 0 while 1 and 4 are kept. Click counts are limited to 0 to 3, so 9
    // and 12 become 3, and -4 and -1 become 0.
    const struct {
        const char* name;
        const char* attribute;  // on the inner element; null: m_iCurState
        const char* value;
        int stage;
        int cloudClicks;
        int pers3Clicks;
    } cases[] = {
        {"stage 2", nullptr, "2", 0, 0, 0},
        {"stage -1", nullptr, "-1", 0, 0, 0},
        {"stage 1 kept", nullptr, "1", 1, 0, 0},
        {"stage 4 kept", nullptr, "4", 4, 0, 0},
        {"cloud clicks 9", "m_iTCloudClicked", "9", 0, 3, 0},
        {"cloud clicks -4", "m_iTCloudClicked", "-4", 0, 0, 0},
        {"firefighter clicks 12", "m_iPers3Clicked", "12", 0, 0, 3},
        {"firefighter clicks -1", "m_iPers3Clicked", "-1", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        SaveEditAndLoad([&c](TiXmlElement& inner) {
            TiXmlElement* target = &inner;
            const char* name = c.attribute;
            if (name == nullptr) {
                // The state is stored one level deeper than the click counts, on the
                // HiddenObjectGame child, so a null attribute in the table redirects the edit
                // there.
                target = inner.FirstChildElement("HiddenObjectGame");
                name = "m_iCurState";
            }
            ASSERT_NE(target, nullptr);
            target->SetAttribute(name, c.value);
        });
        TScreen_16P2& scene = Scene();
        EXPECT_EQ(scene.m_iCurState, c.stage);
        EXPECT_EQ(scene.m_iTCloudClicked, c.cloudClicks);
        EXPECT_EQ(scene.m_iPers3Clicked, c.pers3Clicks);
    }
}

// --- Hint and work -------------------------------------------------------------------------

TEST_F(Diorama, TheHintSuggestsMachinistWorkerFirefighterThenTheCloud)
{
    // The rows form one continuous game and must keep their order: each adds its steps to what the
    // earlier ones left, and names the widget the hint should point at next.
    const struct {
        const char* name;
        std::string steps;
        bool charge;
        const char* pointed;
    } cases[] = {
        {"the machinist and the worker held", "given item inventory_machinist\ngiven item inventory_worker\n", true,
         "Target_pers1"},
        {"the worker placed first", "use inventory_worker on Target_pers2\nclick planet2\n", true, "Target_pers1"},
        {"the machinist placed", "use inventory_machinist on Target_pers1\n", true, "Target_cloud"},
        {"the firefighter held", "given item inventory_firefighter\n", true, "Target_pers3"},
        {"the firefighter placed", "use inventory_firefighter on Target_pers3\n", true, "Target_pers3"},
        {"the airship freed", "click Target_pers3\nclick Target_pers3\nclick Target_pers3\nwait 1 s\n", true,
         "airship"},
        {"the airship taken", "click airship\n", true, "Target_cloud"},
        {"planet 1 freed", "click Target_cloud\nclick Target_cloud\nclick Target_cloud\nwait 1 s\n", true,
         "planet1"},
    };
    // Entered once, outside the loop, because a new game for each row would lose the progress the
    // next row builds on.
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(c.steps);
        ExpectHint(c.charge, c.pointed, nullptr);
        // The query writes into this list, so each row gets an empty one; exactly one entry is
        // then expected.
        std::vector<int> visited;
        EXPECT_TRUE(Scene().HasSomethingToDo(visited, 0));
        EXPECT_EQ(visited, std::vector<int>{1163});
    }
    // planet1 is the last reward left in this sequence, so taking it leaves the scene with no work
    // to report.
    Play("click planet1\n");
    EXPECT_FALSE(Work(3));
    std::vector<int> fromHere;
    Scene().CollectReachableScenes(fromHere);
    std::vector<int> fromParent;
    Other(kSolarRoom).CollectReachableScenes(fromParent);
    // With the diorama finished, asking from here must give the same scenes, in the same order, as
    // asking from the solar room.
    EXPECT_EQ(fromHere, fromParent);
}

} // namespace
} // namespace SceneTest
