// The late scenes 18 to 24 on the whole demo data through the window
// system, one table over the seven classes: the entry's lists, the way back
// (held item, the chains back from scenes entered by their id), the
// close-ups and their reopening from a save, the hint, the work query and
// the save element; then the cart table of scenes 18, 21 and 24, and the
// dead targets of scene 20 and the two close-ups of scene 22.

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "gameplay/HintMakerInterface.h"
#include "gameplay/Inventory.h"
#include "scenes/LateCartScene.h"
#include "scenes/Screen_18.h"
#include "scenes/Screen_19.h"
#include "scenes/Screen_20.h"
#include "scenes/Screen_21.h"
#include "scenes/Screen_22.h"
#include "scenes/Screen_23.h"
#include "scenes/Screen_24.h"

namespace SceneTest {
namespace LateScenesCases {

// A complete script line with its own newline, so further steps can be joined straight on behind
// it; the doubled backslashes stand for single ones in the path.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
// Compared for equality with the whole hint box text, so both texts must match the game's wording
// to the last character.
constexpr const char* kDoorText = "A-ha! Another part of chronometer!";
constexpr const char* kCartText = "I'd better fixate the wheel with something if I want to move the cart aside.";

// One expected scene per row. Late uses the whole row, while Cart needs just the scene name, from
// which it builds animation paths, and the state.
struct LateRow {
    const char* scene;  // "Screen_18"
    TGameState state;
    // What SceneId() returns and GoToScreenById() takes; GetScreenId() is compared with the state
    // instead, so the two numbers must not be mixed up.
    int id;
    // Counts the close-ups that open, which can be fewer than the zoom entries listed as targets:
    // Screen_20 has 3 here but lists four entries.
    int closeUps;
    TGameState back;
    // True where the scene is a TLateCartScene, with four extra flags in its save element and
    // three close-up 2 targets in its entry list.
    bool cart;
    // A pointer because type_info cannot be copied; the object a typeid expression refers to lives
    // until the program ends.
    const std::type_info* type;
};

// GoogleTest finds this overload by the type's namespace and prints the scene name in failures
// instead of the raw bytes of the row.
void PrintTo(const LateRow& row, std::ostream* os)
{
    *os << row.scene;
}

// The order of the rows matters: the Cart suite picks rows 0, 3 and 6 by index, so a row put in
// between would shift that choice onto other scenes.
const LateRow kLate[] = {
    {"Screen_18", 39, 118, 4, 29, true, &typeid(TScreen_18)},
    {"Screen_19", 40, 119, 3, 39, false, &typeid(TScreen_19)},
    {"Screen_20", 41, 120, 3, 39, false, &typeid(TScreen_20)},
    {"Screen_21", 42, 121, 4, 41, true, &typeid(TScreen_21)},
    {"Screen_22", 43, 122, 2, 39, false, &typeid(TScreen_22)},
    {"Screen_23", 44, 123, 3, 43, false, &typeid(TScreen_23)},
    {"Screen_24", 45, 124, 4, 21, true, &typeid(TScreen_24)},
};

class LateWalk : public WalkFixture {
public:
    // The state must belong to a scene derived from TScene, as the result of the cast is not
    // checked for null.
    TScene& SceneOf(TGameState state) { return *dynamic_cast<TScene*>(m_app->GetSceneOfState(state)); }
    // Steps played from where the game is, in `state`.
    void PlayIn(TGameState state, const std::string& steps)
    {
        // Each call replaces the one script called "steps". PlayIn(39, "click Target_Back\n") thus
        // plays "enter 39" and then the click, and the game keeps its progress between calls.
        m_Scripts["steps"] = "enter " + std::to_string(static_cast<int>(state)) + "\n" + steps;
        // A failed ASSERT leaves just this function, which must return void for it; the calling
        // test runs on.
        ASSERT_TRUE(PlayIsolated("steps"));
    }
    // Starts afresh, jumps to the state and plays `given` ahead of the fade-in. Each line of
    // `given` must end in a newline, or the fade step would be glued to it.
    void Enter(TGameState state, const std::string& given = "")
    {
        NewGame();
        // A fatal failure inside NewGame returns from NewGame alone, so it has to be asked for
        // here to stop the entry.
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(state, false);
        ASSERT_EQ(GameApp::GetState(), state);
        PlayIn(state, given + kFadeIn);
    }
    // Adds the item directly in the middle of a test, where a "given item" line would go in with
    // the entry's script.
    void Give(const char* item) { m_app->m_Inventory.AddItem(item, item, 0, false, false); }
    // Yields "name:cursorKind" strings in list order, such as "Target_Back:5", so comparing two
    // lists checks names, cursors and order at once.
    std::vector<std::string> Targets(TGameState state)
    {
        std::vector<std::string> targets;
        for (const t_target_object& target : SceneOf(state).m_TargetObjects)
            targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return targets;
    }
    // The numbers come out ascending. It asks up to 5, one more than the largest row has, so a
    // close-up beyond a scene's own count would show up too.
    std::vector<int> OpenZooms(TGameState state)
    {
        std::vector<int> open;
        for (int k = 1; k <= 5; ++k)
            if (SceneOf(state).IsZoomOpen(k))
                open.push_back(k);
        return open;
    }
    // The text stays from earlier steps, so tests clear HintBoxText before the step whose message
    // they want to judge.
    std::string Message() const { return m_app->m_HintWindow.HintBoxText; }
    // An animation the manager does not know counts as not playing; a test that needs it to be
    // loaded has to ask Find itself.
    static bool Playing(const std::string& file)
    {
        const hxAnimationContainer* animation = g_pAnimationManager->Find(file.c_str());
        return animation != nullptr && animation->IsPlaying();
    }
    // The inner save element's attributes up to the base's.
    std::string SavedAttributes(const char* scene)
    {
        // Saves first, then reads the save root in memory. The scene's element is nested in
        // another of the same name, so Screen_18State is looked up twice, and the result reads
        // like "version=1 m_bZoom1=0 " with a space after each value.
        const std::string path = m_home.String() + "/late.xml";
        EXPECT_TRUE(m_app->Save(path.c_str()));
        const std::string element = std::string(scene) + "State";
        const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement(element.c_str());
        const TiXmlElement* inner = outer != nullptr ? outer->FirstChildElement(element.c_str()) : nullptr;
        // A marker that no expected string equals, so a missing element fails the comparison
        // instead of crashing.
        if (inner == nullptr)
            return "no element";
        std::string attributes;
        for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
            attributes += std::string(a->Name()) + "=" + a->Value() + " ";
        // Cuts off from the first attribute of the base on; were that one absent, find would give
        // npos and the whole string would be returned.
        return attributes.substr(0, attributes.find("m_fAchievementTimeGameStart"));
    }
};

class Late : public LateWalk, public ::testing::WithParamInterface<LateRow> {};

// --- Entering and leaving ---------------------------------------------------------------------

TEST_P(Late, TheEntryListsItsTargetsRegistersItsCallbacksAndStartsAmbienceThreeOnly)
{
    const LateRow& row = GetParam();
    NewGame();
    // Counted before the scene is entered, which is why this test does the steps of Enter itself.
    const size_t tracks = Tracks().size();
    m_app->SetState(row.state, false);
    PlayIn(row.state, kFadeIn);
    TScene& scene = SceneOf(row.state);
    // typeid on a reference to a polymorphic object gives its dynamic type, so a class merely
    // derived from the expected one would fail.
    EXPECT_EQ(typeid(scene), *row.type);
    EXPECT_EQ(scene.GetScreenId(), row.state);
    EXPECT_EQ(scene.SceneId(), row.id);
    std::vector<std::string> expected = {"Target_Back:5"};
    // Screen_19 lists its 3 close-ups, but Screen_20 (state 41) lists 4 entries with 3 close-ups,
    // just as the cart scenes list 4.
    const int entries = row.cart || row.state == 41 ? 4 : row.closeUps;
    for (int k = 1; k <= entries; ++k)
        expected.push_back("Target_zoom_" + std::to_string(k) + ":14");
    if (row.cart || row.state == 41)
        expected.insert(expected.end(), {"z2_Target_click_door:2", "z2_Target_USE:2", "z2_Target_cart:2"});
    EXPECT_EQ(Targets(row.state), expected);
    EXPECT_TRUE(scene.m_PickableObjects.empty());
    EXPECT_EQ(Ambience(), 3);
    EXPECT_EQ(Tracks().size(), tracks) << "no music of its own";
    // "Screen_" is seven characters long, so "Screen_18" leaves "18" for the callback and trailer
    // names.
    const std::string number = std::string(row.scene).substr(7);
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    // Runs past the scene's count to prove absence as well: for Screen_22, ZOOM1 and ZOOM2 must be
    // registered and ZOOM3 to ZOOM5 must not.
    for (int k = 1; k <= 5; ++k) {
        const std::string name = "S" + number + "_ZOOM" + std::to_string(k) + "_CLOSE";
        EXPECT_EQ(std::find(callbacks.begin(), callbacks.end(), name) != callbacks.end(), k <= row.closeUps) << name;
    }
    EXPECT_FALSE(Playing("screen\\Trailer_" + number + "_1\\start.xml"));
    EXPECT_FALSE(Playing("screen\\Trailer_" + number + "_Isadel_2\\start.xml"));
}

TEST_P(Late, EveryCloseUpOpensAndClosesAndTheWayBackLeadsOnlyEmptyHanded)
{
    const LateRow& row = GetParam();
    Enter(row.state);
    for (int k = 1; k <= row.closeUps; ++k) {
        // The second of waiting lets the close-up finish opening before its state is read; closing
        // gets the same time below.
        PlayIn(row.state, "click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n");
        EXPECT_EQ(OpenZooms(row.state), std::vector<int>{k});
        PlayIn(row.state, "close-zoom\nwait 1 s\n");
        EXPECT_TRUE(OpenZooms(row.state).empty());
    }
    Give("inventory_stair");
    // The first click takes the item from the bar, so the way back is clicked with it in hand and
    // the state has to stay as it was.
    PlayIn(row.state, "click inventory_stair\nclick Target_Back\nwait 2 s\n");
    EXPECT_EQ(GameApp::GetState(), row.state);
    // Empties the cursor, so that the same click now has to lead out.
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    PlayIn(row.state, "wait 1 s\nclick Target_Back\nwait state " + std::to_string(static_cast<int>(row.back)) + "\n");
}

// A saved close-up reopens at once on entry; of several only the lowest.
TEST_P(Late, ASavedCloseUpReopensOnEntryAndTheLowestOfSeveralWins)
{
    const LateRow& row = GetParam();
    struct Case {
        std::vector<int> saved;
        int open;
    };
    // Each entry pairs the flags set in the save with the one close-up that must be open
    // afterwards.
    const std::vector<Case> cases = {{{2}, 2}, {{2, 3}, 2}, {{1, 2}, 1}, {{3}, 3}, {{3, 4}, 3}, {{4}, 4}};
    for (const Case& c : cases) {
        // Drops cases naming a close-up the scene lacks: Screen_22, with two, runs just {2} and
        // {1, 2}, while a scene with four runs all six.
        if (*std::max_element(c.saved.begin(), c.saved.end()) > row.closeUps)
            continue;
        // For {2, 3} in Screen_18 this builds "given state Screen_18 m_bZoom2=1 m_bZoom3=1".
        std::string given = std::string("given state ") + row.scene;
        for (int k : c.saved)
            given += " m_bZoom" + std::to_string(k) + "=1";
        Enter(row.state, given + "\n");
        EXPECT_EQ(OpenZooms(row.state), std::vector<int>{c.open}) << given;
        // Serves as the label of a failure; the callback itself is not looked up here.
        const std::string callback =
            "S" + std::string(row.scene).substr(7) + "_ZOOM" + std::to_string(c.open) + "_CLOSE";
        PlayIn(row.state, "close-zoom\nwait 1 s\n");
        // With {2, 3} saved, closing 2 must not bring up 3 afterwards.
        EXPECT_TRUE(OpenZooms(row.state).empty()) << callback;
    }
}

// --- Hints and work --------------------------------------------------------------------------

TEST_P(Late, TheHintClosesTheOpenCloseUpThenFallsBackOnTheShopWithoutUsingTheCharge)
{
    const LateRow& row = GetParam();
    Enter(row.state);
    PlayIn(row.state, "click Target_zoom_2\nwait 1 s\n");
    m_app->m_HintWindow.HintBoxText.clear();
    // Called directly to get at the return value: false means the hint did not use its charge,
    // even though it closed the close-up.
    EXPECT_FALSE(static_cast<THintMakerInterface&>(SceneOf(row.state)).MakeHint());
    PlayIn(row.state, "wait 1 s\n");
    EXPECT_TRUE(OpenZooms(row.state).empty());
    EXPECT_FALSE(Message().empty()) << "scene 11's last step speaks";
    // Cleared again so that the second hint, given with no close-up open, has to speak by itself.
    m_app->m_HintWindow.HintBoxText.clear();
    EXPECT_FALSE(static_cast<THintMakerInterface&>(SceneOf(row.state)).MakeHint());
    EXPECT_FALSE(Message().empty());
}

TEST_P(Late, TheWorkQueryHasNothingOfItsOwnAskingOnlyTheShopAndTheWalkGoesOnFromTheStart)
{
    const LateRow& row = GetParam();
    Enter(row.state);
    THiddenObjectGame& scene = SceneOf(row.state);
    // With flags 0 and 1 the scene enters its own id in the visited list and asks no other scene.
    for (int flags : {0, 1}) {
        std::vector<int> visited;
        EXPECT_FALSE(scene.HasSomethingToDo(visited, flags));
        EXPECT_EQ(visited, std::vector<int>{row.id});
    }
    std::vector<int> visited;
    const bool answer = scene.HasSomethingToDo(visited, 2);
    // Starts with this scene's id, as the list stands when the scene passes the question on, so
    // the shop asked directly must give the same answer.
    std::vector<int> walk = {row.id};
    EXPECT_EQ(answer, SceneOf(27).HasSomethingToDo(walk, 2));
    ASSERT_GE(visited.size(), 2u);
    EXPECT_EQ(visited[1], GetSceneIdOfState(27)) << "only the shop is asked";
    // A scene whose id is already in the list answers false and adds nothing, which keeps the walk
    // from going in circles.
    std::vector<int> again = {row.id};
    EXPECT_FALSE(scene.HasSomethingToDo(again, 3));
    EXPECT_EQ(again.size(), 1u);
    std::vector<int> scenes;
    scene.CollectReachableScenes(scenes);
    // A fatal check, since the next lines index the first two entries.
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[0], row.id);
    EXPECT_EQ(scenes[1], GetSceneIdOfState(9));
}

// --- Saves -----------------------------------------------------------------------------------

TEST_P(Late, TheSaveElementHoldsVersionTheZoomFlagsAndTheCartFlagsAndReadsBack)
{
    const LateRow& row = GetParam();
    Enter(row.state);
    TScene& scene = SceneOf(row.state);
    // Sets the member without opening the close-up, so the save must be written from the flag. For
    // three close-ups the expected part is "m_bZoom1=0 m_bZoom2=1 m_bZoom3=0 ".
    scene.m_bZoom2 = true;
    std::string expected = "version=1 ";
    for (int k = 1; k <= row.closeUps; ++k)
        expected += "m_bZoom" + std::to_string(k) + "=" + (k == 2 ? "1 " : "0 ");
    if (row.cart) {
        // Casting to a reference throws if the scene is no cart scene, so a wrong row fails the
        // test here.
        auto& cart = dynamic_cast<TLateCartScene&>(scene);
        cart.m_bCanineUsed = true;
        // The order is part of the check, as the attributes are compared as one string.
        expected += "m_bCartGoAwayPlayed=0 m_bZ2OpenDoorClicked=0 m_bCanineUsed=1 m_bZ2ChronometerTaken=0 ";
    }
    EXPECT_EQ(SavedAttributes(row.scene), expected);
    // The file SavedAttributes has just written; its path must stay the same as there, and the
    // reset comes in between so that the flags can be seen to come from the file.
    const std::string path = m_home.String() + "/late.xml";
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    ASSERT_EQ(GameApp::GetState(), row.state);
    const std::string scene_ = row.scene;
    EXPECT_TRUE(GetSceneMember<bool>(scene_ + ".m_bZoom2"));
    if (row.cart) {
        EXPECT_TRUE(GetSceneMember<bool>(scene_ + ".m_bCanineUsed"));
    }
}

// Names each case after its scene, as in Scenes/Late.<case>/Screen_18; the names must be unique
// and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, Late, ::testing::ValuesIn(kLate),
                         [](const ::testing::TestParamInfo<LateRow>& info) { return std::string(info.param.scene); });

// --- Scenes entered by their id, and the chains back ---------------------------------------------

TEST_F(LateWalk, ScenesEnteredByTheirIdLeadBackAlongTheirWays)
{
    struct Case {
        int id;
        std::vector<TGameState> states;  // entered, then each way back
    };
    const std::vector<Case> cases = {
        {119, {40, 39, 29}},
        {123, {44, 43, 39}},
        {121, {42, 41, 39}},
        {124, {45, 21}},
        {118, {39, 29}},
    };
    for (const Case& c : cases) {
        NewGame();
        ASSERT_TRUE(m_app->GoToScreenById(c.id)) << c.id;
        // The last state is a destination and gets no click of its own: {44, 43, 39} makes two
        // clicks, from 44 to 43 and from 43 to 39.
        for (size_t i = 0; i + 1 < c.states.size(); ++i) {
            const TGameState here = c.states[i];
            PlayIn(here, std::string("wait state ") + std::to_string(static_cast<int>(here)) + "\n" + kFadeIn +
                             "click Target_Back\nwait state " + std::to_string(static_cast<int>(c.states[i + 1])) +
                             "\n");
        }
    }
}

// --- The cart scenes -------------------------------------------------------------------------------

class Cart : public LateWalk, public ::testing::WithParamInterface<LateRow> {
public:
    // Looks the scene up at each call; the tests call it again after a load instead of going on
    // with a reference taken before.
    TLateCartScene& Scene() { return dynamic_cast<TLateCartScene&>(SceneOf(GetParam().state)); }
    // For Screen_18 and "z2_loop.xml" this gives screen\screen_18\zoom_2\z2_loop.xml, with the
    // folder in lower case.
    std::string Anim(const char* file) const
    {
        return std::string("screen\\screen_") + std::string(GetParam().scene).substr(7) + "\\zoom_2\\" + file;
    }
    void Steps(const std::string& steps) { PlayIn(GetParam().state, steps); }
    void OpenCart(const std::string& given = "")
    {
        Enter(GetParam().state, given);
        Steps("click Target_zoom_2\nwait 1 s\n");
    }
    // Needs a listed and visible object; one that is listed but still hidden counts as not
    // pickable.
    bool IsPickable(const std::string& widget)
    {
        const auto& pickables = Scene().m_PickableObjects;
        return std::any_of(pickables.begin(), pickables.end(),
                           [&](const t_pickable_object& p) { return p.widgetName == widget && p.bVisible; });
    }
};

TEST_P(Cart, BeforeTheCartMovesTheDoorAndWheelOnlyPlayAndTheCartSpeaksEveryTime)
{
    OpenCart();
    TLateCartScene& scene = Scene();
    EXPECT_NE(g_pAnimationManager->Find(Anim("z2_loop.xml").c_str()), nullptr) << "played at the entry";
    // Repeated to show that a click leaves nothing behind: the second and third rounds must play
    // and speak just like the first.
    for (int i = 0; i < 3; ++i) {
        m_app->m_HintWindow.HintBoxText.clear();
        Steps("click z2_Target_click_door\n");
        EXPECT_TRUE(Playing(Anim("z2_click_door.xml")));
        // Playing is asked right after the click, and the animation is waited out only afterwards,
        // before the next target is clicked.
        Steps("wait anim " + Anim("z2_click_door.xml") + "\nclick z2_Target_USE\n");
        EXPECT_TRUE(Playing(Anim("z2_click_wheel.xml")));
        Steps("wait anim " + Anim("z2_click_wheel.xml") + "\nclick z2_Target_cart\n");
        EXPECT_TRUE(Playing(Anim("z2_click_cart.xml")));
        EXPECT_EQ(Message(), kCartText);
        Steps("wait anim " + Anim("z2_click_cart.xml") + "\n");
    }
    EXPECT_FALSE(scene.m_bZ2OpenDoorClicked);
    EXPECT_FALSE(scene.m_bCartGoAwayPlayed);
    EXPECT_FALSE(IsPickable("z2_chronometer"));
    EXPECT_TRUE(scene.IsTarget("z2_Target_click_door"));
    EXPECT_TRUE(scene.IsTarget("z2_Target_USE"));
    EXPECT_TRUE(scene.IsTarget("z2_Target_cart"));
    // Another item on the cart does nothing here (the bar takes it back).
    Give("inventory_stair");
    m_app->m_HintWindow.HintBoxText.clear();
    Steps("use inventory_stair on z2_Target_cart\nwait 1 s\n");
    EXPECT_FALSE(scene.m_bCanineUsed);
    EXPECT_FALSE(Playing(Anim("z2_click_cart.xml")));
    // The hint box was cleared above, so the cart's line could come only from the item used on it.
    EXPECT_NE(Message(), kCartText);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_stair"));
}

TEST_P(Cart, TheCanineTheCartOnceTheDoorAndTheShardCloseCloseUp2ForGood)
{
    // The canine is given before the entry, so it is in the bar when close-up 2 opens.
    OpenCart("given item inventory_canine\n");
    TLateCartScene& scene = Scene();
    Steps("use inventory_canine on z2_Target_cart\nwait anim " + Anim("z2_use_fang.xml") + "\n");
    EXPECT_TRUE(scene.m_bCanineUsed);
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_canine"));
    EXPECT_FALSE(scene.m_bCartGoAwayPlayed);
    // Cleared so that the empty message below shows the cart no longer says its line once the
    // canine is in place.
    m_app->m_HintWindow.HintBoxText.clear();
    Steps("click z2_Target_cart\n");
    // Checked without waiting for the animation: the flag is set and both targets are gone as soon
    // as the click is handled.
    EXPECT_TRUE(scene.m_bCartGoAwayPlayed);
    EXPECT_TRUE(Message().empty());
    EXPECT_FALSE(scene.IsTarget("z2_Target_cart"));
    EXPECT_FALSE(scene.IsTarget("z2_Target_USE"));
    Steps("wait anim " + Anim("z2_cart_go_away.xml") + "\nclick z2_Target_click_door\n");
    EXPECT_TRUE(scene.m_bZ2OpenDoorClicked);
    EXPECT_EQ(Message(), kDoorText);
    EXPECT_TRUE(IsPickable("z2_chronometer"));
    EXPECT_FALSE(scene.IsTarget("z2_Target_click_door"));
    // The shard lies in the open close-up: the hint points there and is used.
    EXPECT_TRUE(static_cast<THintMakerInterface&>(scene).MakeHint());
    Steps("wait anim " + Anim("z2_open_door.xml") + "\nclick z2_chronometer\n");
    EXPECT_TRUE(scene.m_bZ2ChronometerTaken);
    EXPECT_FALSE(scene.IsTarget("Target_zoom_2"));
    // The shard is marked taken and the entry removed at the click, but the close-up closes later
    // and the item is looked for in the bar two seconds after that.
    Steps("wait " + std::string(GetParam().scene) + ".m_bZoom2 == 0\nwait 2 s\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_chronometer_shard_5"));
    // A reload keeps the entry gone and the flags.
    const std::string path = m_home.String() + "/cart.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_FALSE(Scene().IsTarget("z2_Target_cart"));
    EXPECT_TRUE(Scene().m_bZ2ChronometerTaken);
    EXPECT_TRUE(Scene().m_bCartGoAwayPlayed);
}

// With the canine in the bar close-up 2's chain is the scene's own work, and
// the hint button points at it: from the room at the close-up's entry, in
// it at the cart (for the canine, then to move it), then at the door.
TEST_P(Cart, WithTheCanineTheWorkQueryAndTheHintLeadThroughCloseUp2)
{
    Enter(GetParam().state);
    // Reference point without the canine: the scene has no work, so the "expect work" below can
    // come only from the item.
    std::vector<int> visited;
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 0));
    Give("inventory_canine");
    // One script for the whole chain. The cart is hinted at twice, first for the canine and again
    // to be moved, and the waits let each animation end before the next step.
    Steps("expect work\nexpect hint Target_zoom_2\nclick Target_zoom_2\nwait 1 s\nexpect hint z2_Target_cart\n"
          "use inventory_canine on z2_Target_cart\nwait anim " +
          Anim("z2_use_fang.xml") + "\nexpect work\nexpect hint z2_Target_cart\nclick z2_Target_cart\nwait anim " +
          Anim("z2_cart_go_away.xml") + "\nexpect hint z2_Target_click_door\n");
}

// A shard left lying stays pickable through a save and is hinted at.
TEST_P(Cart, AnOpenDoorsShardStaysPickableThroughASave)
{
    OpenCart("given item inventory_canine\n");
    // Stops with the door open and the shard not clicked, so the save catches close-up 2 open.
    Steps("use inventory_canine on z2_Target_cart\nwait anim " + Anim("z2_use_fang.xml") +
          "\nclick z2_Target_cart\nwait anim " + Anim("z2_cart_go_away.xml") + "\nclick z2_Target_click_door\nwait anim " +
          Anim("z2_open_door.xml") + "\n");
    const std::string path = m_home.String() + "/shard.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    Steps(kFadeIn);
    // The load has to reopen the close-up by itself, as no step clicks its entry here.
    EXPECT_EQ(OpenZooms(GetParam().state), std::vector<int>{2});
    EXPECT_TRUE(IsPickable("z2_chronometer"));
    Steps("click z2_chronometer\nwait " + std::string(GetParam().scene) + ".m_bZoom2 == 0\nwait 2 s\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_chronometer_shard_5"));
}

// Rows 0, 3 and 6 are Screen_18, Screen_21 and Screen_24, the ones with `cart` set; Scene() would
// throw for the others.
INSTANTIATE_TEST_SUITE_P(Scenes, Cart, ::testing::Values(kLate[0], kLate[3], kLate[6]),
                         [](const ::testing::TestParamInfo<LateRow>& info) { return std::string(info.param.scene); });

// --- Scene 20's dead targets, scene 22's two close-ups ------------------------------------------------

TEST_F(LateWalk, Scene20sFourthEntryAndCartTargetsDoNothing)
{
    Enter(41);
    // Scene 20 lists these four among its targets, so the clicks have something to hit and still
    // must open nothing, say nothing and lead nowhere.
    for (const char* widget : {"Target_zoom_4", "z2_Target_click_door", "z2_Target_USE", "z2_Target_cart"}) {
        m_app->m_HintWindow.HintBoxText.clear();
        PlayIn(41, std::string("click ") + widget + "\nwait 1 s\n");
        EXPECT_TRUE(OpenZooms(41).empty()) << widget;
        EXPECT_TRUE(Message().empty()) << widget;
        EXPECT_EQ(GameApp::GetState(), 41) << widget;
    }
}

TEST_F(LateWalk, Scene22HasTwoCloseUpsNoThirdEntryAndClosesBoth)
{
    // The flag names a close-up this scene does not have; it must neither open anything nor turn
    // up in the save element at the end.
    Enter(43, "given state Screen_22 m_bZoom3=1\n");
    EXPECT_TRUE(OpenZooms(43).empty()) << "no third close-up to reopen";
    TScene& scene = SceneOf(43);
    EXPECT_FALSE(scene.IsTarget("Target_zoom_3"));
    PlayIn(43, "click Target_zoom_2\nwait 1 s\n");
    EXPECT_EQ(OpenZooms(43), std::vector<int>{2});
    // Called directly and checked at once, without a waiting step, so the closing must be done
    // when the call returns and m_bZoom2 is then saved as 0.
    scene.CloseAllZooms();
    EXPECT_TRUE(OpenZooms(43).empty());
    EXPECT_EQ(SavedAttributes("Screen_22"), "version=1 m_bZoom1=0 m_bZoom2=0 ");
}

} // namespace
} // namespace SceneTest
