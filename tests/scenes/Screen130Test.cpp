// Scene 130, the frozen side scene, on the whole demo data through the
// window system: the entry's lists, frozen time and the unfreezing
// cut-scene (its music and bar, leaving and coming back, a reload), the two
// crows with the necklace (the second only once the first is gone), the
// wand and the cat (never before the wand), the ruby heart (close-up 1
// ends only with the necklace used too), the refresher, the hint, the save
// element; and the work
// queries of scenes 13 and 130 with their neighbours.

#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_13.h"
#include "scenes/Screen_130.h"

namespace SceneTest {
namespace Screen130Cases {

// These are game state numbers, not the scene numbers used in the comments and test names: 15
// belongs to scene 4, 27 to scene 11, 29 to scene 13, 30 to scene 130 and 34 to scene 16. The
// visited lists in the work tests use yet another numbering, where scene 13 is 113 and scene 130
// is 1130.
constexpr TGameState kFruitStreet = 15;
constexpr TGameState kShop = 27;
constexpr TGameState kDrawbridge = 29;
constexpr TGameState kCrows = 30;
constexpr TGameState kSolarRoom = 34;
// The newline ends the script command, so further commands can be appended directly, as the reload
// test for the cat does.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kNoUse = "It doesn't work here...";
constexpr const char* kCutSceneStart = "screen\\Trailer_130_1\\start.xml";
constexpr const char* kUseCat = "screen\\screen_130\\zoom_1\\z1_use_cat.xml";

// The fixture runs the real scene 130: script commands given to Play act on it, and the flags are
// read or set directly through Scene(). Enter starts a new game on each call, so one test can run
// several independent cases in a loop.
class Crows : public ScreenWalk<TScreen_130, kCrows> {
public:
    // A new game entered straight into scene 130 with the items given;
    // `unfrozen` skips the cut-scene.
    void Enter(bool unfrozen, const std::vector<const char*>& items = {})
    {
        NewGame();
        // A fatal assertion inside NewGame only returns from NewGame. This check stops Enter as
        // well, before it works on a game that did not start.
        ASSERT_FALSE(HasFatalFailure());
        for (const char* item : items)
            Give(item);
        m_app->m_bSSPresent = true;
        // The flags are set before the state change, so the entry already finds them. Both false
        // means frozen and both true means the cut-scene is over. Playing without played is a
        // cut-scene begun but unfinished, which a loaded game starts again.
        Scene().m_bTrailer1Playing = Scene().m_bTrailer1Played = unfrozen;
        m_app->SetState(kCrows, false);
        ASSERT_EQ(GameApp::GetState(), kCrows);
        Play(kFadeIn);
    }
    void Open(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    bool HudHidden() { return m_app->m_Inventory.IsHudHidden(); }
    // The return does not wait for the fade-in. The caller can look at the flags straight after
    // the entry and then plays kFadeIn itself.
    void ToStreetAndBack()
    {
        m_app->SetState(kFruitStreet, false);
        Step(50);
        m_app->SetState(kCrows, false);
    }
    // Replaces the text `from` with `to` in a save and loads the result. Both callers pass the
    // same text twice, which changes nothing and leaves a plain save and load. The game must come
    // back in scene 130.
    void LoadEdited(const std::string& from, const std::string& to)
    {
        ASSERT_NO_FATAL_FAILURE(ReloadEdited(from, to));
        ASSERT_EQ(GameApp::GetState(), kCrows);
    }
    // A zone the data keeps deaf made clickable.
    void Reveal(const char* widget)
    {
        // Only the widget's mouse property changes. The scene's flags stay as they are, so a test
        // can reach the second crow while m_bNecklaceUsed is still false.
        hxWidget* found = Find(widget);
        ASSERT_NE(found, nullptr) << widget;
        found->SetProperty("IgnoreMouseClicks", "0", 0);
    }
    // A click at the widget's centre, whatever lies on top there.
    void ClickOver(const char* widget)
    {
        hxWidget* found = Find(widget);
        ASSERT_NE(found, nullptr) << widget;
        // The click goes to a screen position and not to a named widget, so whatever covers the
        // widget receives it. That is how the blocked second crow is tried.
        ClickAt(static_cast<int>(found->GetLeft()) + found->GetWidth() / 2,
                static_cast<int>(found->GetTop()) + found->GetHeight() / 2);
        Step(30);
    }
    // Frozen: the overlay and the bubble, no way on; else the reverse.
    void ExpectFrozen(bool frozen)
    {
        EXPECT_EQ(Visible("C_frozen"), frozen);
        EXPECT_EQ(Visible("Target_SA"), frozen);
        EXPECT_EQ(Visible("Target_screen_13"), !frozen);
    }
};

// --- Entering -------------------------------------------------------------------------------

TEST_F(Crows, TheEntryListsItsTargetsLoopsTheFrostAndShowsTimeFrozen)
{
    Enter(false);
    // Each target is flattened to its name and cursor number, so Target_SA with cursor 2 becomes
    // "Target_SA:2". Comparing whole vectors also catches a wrong order and missing or extra
    // targets.
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    const std::vector<std::string> expected = {"Target_Back:5",      "Target_zoom_1:14", "Target_zoom_2:14",
                                               "Target_screen_13:6", "Target_SA:2",      "z1_Target_crow:2",
                                               "z1_Target_crow2:15"};
    EXPECT_EQ(targets, expected);
    // The ruby heart is not pickable at the entry; it becomes so only when the cat is used.
    EXPECT_TRUE(Scene().m_PickableObjects.empty());
    EXPECT_EQ(Ambience(), 11);
    EXPECT_TRUE(Playing("screen\\screen_130\\C_loop_frozen.xml"));
    ExpectFrozen(true);
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    // Only the presence of these four names is checked, so further registered callbacks do not
    // disturb the test.
    for (const char* name : {"TrailerSkipBtn11301", "TrailerSkipBtn11302", "S130_ZOOM1_CLOSE", "S130_ZOOM2_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    // Entering the frozen scene does not start the cut-scene by itself; that takes the chronometer
    // on the bubble.
    EXPECT_FALSE(Playing(kCutSceneStart));
    // The frost's loop runs at every visit, also once time runs again.
    Enter(true);
    EXPECT_TRUE(Playing("screen\\screen_130\\C_loop_frozen.xml"));
    ExpectFrozen(false);
}

// --- Frozen time and the cut-scene -------------------------------------------------------------

TEST_F(Crows, TheChronometerOnTheBubblePlaysTheCutSceneWhoseEndOpensTheWayToSceneThirteen)
{
    Enter(false);
    // A plain click on the bubble only brings up a message and leaves the cut-scene unstarted.
    Play("click Target_SA\n");
    EXPECT_FALSE(Message().empty());
    EXPECT_FALSE(Scene().m_bTrailer1Playing);
    EXPECT_FALSE(Playing(kCutSceneStart));
    Play("chrono on Target_SA\n");
    // The two flags mark the two ends of the cut-scene: playing is set when the chronometer is
    // used, played only when the cut-scene ends.
    EXPECT_TRUE(Scene().m_bTrailer1Playing);
    EXPECT_FALSE(Scene().m_bTrailer1Played);
    EXPECT_EQ(Music(), 24);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_EQ(Scene().Held(), "");
    EXPECT_TRUE(HudHidden());
    EXPECT_TRUE(Playing(kCutSceneStart));
    // The bubble stays visible during the cut-scene but is no longer a target, so it cannot be
    // used a second time. The frost also stays until the end has run, which is why the frozen
    // picture is still expected here.
    EXPECT_FALSE(Scene().IsTarget("Target_SA"));
    ExpectFrozen(true);
    // The wait holds the script until the end of the cut-scene has set its flag. The checks on the
    // music, the HUD and the way on depend on that end having run.
    Play("skip-trailer\nwait Screen_130.m_bTrailer1Played == 1\n");
    EXPECT_EQ(Music(), 1);
    EXPECT_FALSE(HudHidden());
    ExpectFrozen(false);
    // State 29 is kDrawbridge, so this proves that the opened way really leads to scene 13 and is
    // not merely shown.
    Play("wait 1 s\nclick Target_screen_13\nwait state 29\n");
}

// Left during the cut-scene, by the way back or by a save and load: the
// next visit starts it again from its beginning, without the chronometer.
TEST_F(Crows, ACutSceneLeftEndsOnTheWayOutAndOneSavedUnfinishedStartsAgain)
{
    // Left by a change of scene: its end runs on the way out.
    Enter(false);
    Play("chrono on Target_SA\nwait 1 s\n");
    ASSERT_TRUE(Scene().m_bTrailer1Playing);
    ToStreetAndBack();
    ASSERT_FALSE(HasFatalFailure());
    // Nothing skipped the cut-scene here, yet it counts as played: leaving the scene completed it.
    // A save and load does not, as the second half shows.
    EXPECT_TRUE(Scene().m_bTrailer1Played);
    Play(kFadeIn);
    EXPECT_FALSE(Playing(kCutSceneStart));
    EXPECT_FALSE(HudHidden());
    ExpectFrozen(false);

    // Saved while it plays and loaded: it starts again after the fade-in.
    Enter(false);
    Play("chrono on Target_SA\nwait 1 s\n");
    ASSERT_TRUE(Scene().m_bTrailer1Playing);
    LoadEdited("version=", "version=");
    ASSERT_FALSE(HasFatalFailure());
    // The save was taken before the end ran, so played must still be false after loading. The
    // cut-scene then starts once the fade-in is over, with the bubble no longer a target and
    // without a new use of the chronometer.
    EXPECT_FALSE(Scene().m_bTrailer1Played);
    Play(kFadeIn);
    EXPECT_TRUE(Playing(kCutSceneStart));
    EXPECT_TRUE(HudHidden());
    EXPECT_FALSE(Scene().IsTarget("Target_SA"));
    Play("skip-trailer\nwait Screen_130.m_bTrailer1Played == 1\n");
    EXPECT_FALSE(HudHidden());
    ExpectFrozen(false);
}

// --- The crows --------------------------------------------------------------------------------

TEST_F(Crows, ZonesSpeakAndAWrongItemDoesNothing)
{
    struct Case {
        const char* widget;
        const char* held;  // null: nothing
        const char* message;
    } const cases[] = {
        {"z1_Target_crow", nullptr, "Ugh! OK, I will find how to remove you."},
        {"z1_Target_crow", "inventory_cat", kNoUse},
        {"z1_Target_crow2", "inventory_old_necklace", kNoUse},
    };
    // A new game for each row keeps flags and items of one case out of the next. Both items are
    // given every time, so the last check can demand that neither was used up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget + std::string(c.held != nullptr ? " with an item" : ""));
        Enter(true, {"inventory_cat", "inventory_old_necklace"});
        Open(1);
        // The words and the wrong items, whichever crow is still in the way.
        Reveal("z1_Target_crow2");
        // The old text is cleared because two rows expect the same message; a leftover from before
        // could otherwise pass for a new answer.
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.held != nullptr)
            Play(std::string("use ") + c.held + " on " + c.widget + "\nwait 1 s\n");
        else
            Play(std::string("click ") + c.widget + "\n");
        EXPECT_EQ(Message(), c.message);
        // The three flags are joined with "or", so a single one that was set makes the check fail.
        EXPECT_FALSE(Scene().m_bNecklaceUsed || Scene().m_bCatUsed || Scene().m_bCrow2Taken);
        EXPECT_TRUE(Has("inventory_cat") && Has("inventory_old_necklace"));
    }
}

TEST_F(Crows, TheNecklaceTakesTheFirstCrowAndTheSecondGivesTheWandOnceThenSpeaks)
{
    Enter(true, {"inventory_old_necklace"});
    Open(1);
    Play("use inventory_old_necklace on z1_Target_crow\n");
    // The flag, the inventory and the target list change as soon as the necklace is used, before
    // its animation ends. The second crow is clicked only after that animation.
    EXPECT_TRUE(Scene().m_bNecklaceUsed);
    EXPECT_FALSE(Has("inventory_old_necklace"));
    EXPECT_FALSE(Scene().IsTarget("z1_Target_crow"));
    Play("wait anim screen\\screen_130\\zoom_1\\z1_use_necklace.xml\n");
    EXPECT_EQ(TargetKind("z1_Target_crow2"), 15);
    Play("click z1_Target_crow2\n");
    EXPECT_TRUE(Scene().m_bCrow2Taken);
    // The cursor number shows what the crow still offers: 15 while it holds the wand, 2 once it
    // only speaks.
    EXPECT_EQ(TargetKind("z1_Target_crow2"), 2);
    EXPECT_EQ(CountPlayed("SE_CLICK_PICKABLE"), 1);
    // The flag is already set at the click, but the wand is looked for only after two seconds, to
    // give it time to reach the inventory.
    Play("wait 2 s\n");
    EXPECT_TRUE(Has("inventory_wand"));
    // n numbers the clicks on the second crow; the first one above gave the wand. The pick-up
    // sound still counts 1 after the third, so the repeats give nothing.
    for (int n = 2; n <= 3; ++n) {
        SCOPED_TRACE(n);
        m_app->m_HintWindow.HintBoxText.clear();
        Play("click z1_Target_crow2\n");
        EXPECT_EQ(Message(), "The crow has rubin...");
    }
    EXPECT_EQ(CountPlayed("SE_CLICK_PICKABLE"), 1);
    EXPECT_TRUE(Scene().IsZoomOpen(1));
}

// The cat chases off the crow that holds the only wand: not before the
// wand is taken, or scene 13's door would stay shut for good.
TEST_F(Crows, TheCatWaitsForTheWandThenChasesTheCrowOffAndLeavesTheRubyHeart)
{
    Enter(true, {"inventory_cat", "inventory_old_necklace"});
    Open(1);
    Play("use inventory_old_necklace on z1_Target_crow\nwait anim screen\\screen_130\\zoom_1\\z1_use_necklace.xml\n"
         "use inventory_cat on z1_Target_crow2\nwait 1 s\n");
    // A refused cat must leave no trace: the flag, the item, the animation, the cursor and the
    // heart are all as before, so the same use can succeed later.
    EXPECT_FALSE(Scene().m_bCatUsed);
    EXPECT_TRUE(Has("inventory_cat"));
    EXPECT_FALSE(Playing(kUseCat));
    EXPECT_EQ(TargetKind("z1_Target_crow2"), 15);
    EXPECT_FALSE(IsPickable("z1_ruby_heart"));
    Play("click z1_Target_crow2\nwait 2 s\n");
    ASSERT_TRUE(Has("inventory_wand"));
    Play("use inventory_cat on z1_Target_crow2\n");
    EXPECT_TRUE(Scene().m_bCatUsed);
    EXPECT_FALSE(Has("inventory_cat"));
    EXPECT_TRUE(Playing(kUseCat));
    EXPECT_FALSE(Scene().IsTarget("z1_Target_crow2"));
    EXPECT_TRUE(IsPickable("z1_ruby_heart"));
    // The message belongs to the end of the animation. It must be absent while the cat is still
    // chasing and present once the wait below is over.
    EXPECT_NE(Message(), "She flew away!");
    Play("wait anim screen\\screen_130\\zoom_1\\z1_use_cat.xml\n");
    EXPECT_EQ(Message(), "She flew away!");
    Play("click z1_ruby_heart\n");
    EXPECT_TRUE(Scene().m_bRubyHeartTaken);
    // With the necklace already used, taking the heart finishes close-up 1: the frame begins its
    // closing animation and the zone that opens the close-up stops being a target at once.
    // m_bZoom1 falls to 0 later, hence the wait.
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    Play("wait Screen_130.m_bZoom1 == 0\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_ruby_heart"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
}

// The first crow blocks the way: the second answers only once the
// necklace has taken the first away.
TEST_F(Crows, TheSecondCrowAnswersOnlyOnceTheFirstIsGone)
{
    Enter(true, {"inventory_old_necklace"});
    Open(1);
    // Reveal is deliberately not called here, so the click meets the scene as its data sets it up.
    ClickOver("z1_Target_crow2");
    EXPECT_FALSE(Scene().m_bCrow2Taken);
    EXPECT_FALSE(Has("inventory_wand"));
    // The hint must name the first crow, the one that can be dealt with now. After the necklace
    // the second crow answers a click and gives the wand.
    Play("expect work\nexpect hint z1_Target_crow\n"
         "use inventory_old_necklace on z1_Target_crow\nwait anim screen\\screen_130\\zoom_1\\z1_use_necklace.xml\n"
         "click z1_Target_crow2\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_wand"));
}

// Data where the second crow answers first: the wand, the cat and the
// ruby heart before the necklace leave close-up 1 open for the necklace,
// which then ends it; no work stays behind.
TEST_F(Crows, TheHeartBeforeTheNecklaceLeavesCloseUp1ToTheNecklace)
{
    Enter(true, {"inventory_old_necklace", "inventory_cat"});
    Open(1);
    Reveal("z1_Target_crow2");
    Play("click z1_Target_crow2\nwait 2 s\nuse inventory_cat on z1_Target_crow2\n"
         "wait anim screen\\screen_130\\zoom_1\\z1_use_cat.xml\nclick z1_ruby_heart\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_ruby_heart"));
    // In the usual order the heart comes last and closes the close-up. Here the necklace is still
    // unused, so the close-up and its target must survive the heart; using the necklace then sets
    // m_bZoom1 to 0.
    EXPECT_TRUE(Scene().IsZoomOpen(1));
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_1"));
    Play("expect work\nexpect hint z1_Target_crow\nuse inventory_old_necklace on z1_Target_crow\n"
         "wait Screen_130.m_bZoom1 == 0\nwait 1 s\nexpect no-work\n");
    EXPECT_TRUE(Scene().m_bNecklaceUsed);
    EXPECT_FALSE(Has("inventory_old_necklace"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
}

// A save taken while the cat chases the crow: the end still speaks.
TEST_F(Crows, AReloadMidChaseStillEndsWithTheMessage)
{
    Enter(true, {"inventory_cat"});
    // Setting the flags skips the necklace and wand steps, and the cat is accepted only after the
    // wand. No necklace animation has run, so Reveal makes the second crow clickable.
    Scene().m_bNecklaceUsed = Scene().m_bCrow2Taken = true;
    Open(1);
    Reveal("z1_Target_crow2");
    // The script does not wait for the animation, so the save that follows falls in the middle of
    // the chase.
    Play("use inventory_cat on z1_Target_crow2\n");
    LoadEdited("version=", "version=");
    // After clearing, the message can only come from the loaded game finishing the animation.
    m_app->m_HintWindow.HintBoxText.clear();
    Play(std::string(kFadeIn) + "wait anim screen\\screen_130\\zoom_1\\z1_use_cat.xml\n");
    EXPECT_EQ(Message(), "She flew away!");
    EXPECT_TRUE(IsPickable("z1_ruby_heart"));
}

// --- Hints ------------------------------------------------------------------------------------

TEST_F(Crows, TheHintPointsAtTheBubbleWhileFrozenThenAtTheCrows)
{
    // zoom is the close-up opened before the hint, 0 for none, and zoomAfter the one that must be
    // open afterwards. In "crows done" they are 1 and 0: the hint closes close-up 1 and points at
    // the way to scene 13.
    struct Case {
        const char* name;
        bool unfrozen;
        std::vector<const char*> items;
        std::function<void(Crows&)> setUp;
        int zoom;
        bool charge;
        const char* pointed;
        int zoomAfter;
    };
    const auto nothing = [](Crows&) {};
    const auto necklaceUsed = [](Crows& t) { t.Scene().m_bNecklaceUsed = true; };
    // The crows are dealt with in order, so the state with the wand taken also has the necklace
    // used.
    const auto wandTaken = [](Crows& t) { t.Scene().m_bNecklaceUsed = t.Scene().m_bCrow2Taken = true; };
    const Case cases[] = {
        {"frozen", false, {}, nothing, 0, true, "Target_SA", 0},
        {"frozen, close-up 2 open", false, {}, nothing, 2, true, "Target_SA", 0},
        {"necklace held, outside", true, {"inventory_old_necklace"}, nothing, 0, false, "Target_zoom_1", 0},
        {"necklace held, inside", true, {"inventory_old_necklace"}, nothing, 1, true, "z1_Target_crow", 1},
        {"wand still with the crow", true, {}, necklaceUsed, 1, true, "z1_Target_crow2", 1},
        {"cat held after the wand", true, {"inventory_cat"}, wandTaken, 1, true, "z1_Target_crow2", 1},
        // Nothing left with the crows: the way to scene 13, which has work.
        {"crows done", true, {}, wandTaken, 1, false, "Target_screen_13", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.unfrozen, c.items);
        c.setUp(*this);
        // setUp writes flags after the entry has already arranged the widgets. The refresh brings
        // them into line before the close-up is opened and the hint asked.
        Scene().RefreshSceneWidgets();
        if (c.zoom != 0)
            Open(c.zoom);
        ExpectHint(c.charge, c.pointed, nullptr);
        // Both close-ups are checked, so a zoomAfter of 0 demands that neither is open.
        for (int k = 1; k <= 2; ++k)
            EXPECT_EQ(Scene().IsZoomOpen(k), k == c.zoomAfter) << k;
    }
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(Crows, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter(true);
    // Setting these two and leaving the necklace and the cat unset gives 0, 1, 0, 1 in the saved
    // order, so two neighbouring flags that were swapped would show.
    Scene().m_bCrow2Taken = Scene().m_bRubyHeartTaken = true;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // The element is nested in another of the same name, and the flags sit on the inner one.
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_130State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_130State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The comparison stops where m_fAchievementTimeGameStart begins, so the attributes from there
    // on are left out. If that name were missing, find would return npos and the whole string
    // would be compared.
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bNecklaceUsed=0 m_bCrow2Taken=1 m_bCatUsed=0 "
              "m_bRubyHeartTaken=1 m_bTrailer1Playing=1 m_bTrailer1Played=1 ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "z1_use_necklace z1_use_cat HiddenObjectGame ");
    // The reset comes before the load, so the values read afterwards must come from the file and
    // not from the running game.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_130.m_bCrow2Taken"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_130.m_bTrailer1Played"));
    EXPECT_FALSE(GetSceneMember<bool>("Screen_130.m_bCatUsed"));
}

// --- The work queries of scenes 13 and 130 --------------------------------------------------------

class CrowsWork : public Crows {
public:
    void RegisterClasses() override
    {
        Crows::RegisterClasses();
        RegisterStandIns<TNeighbour, kFruitStreet, kShop, kSolarRoom>();
    }
    // The cast to a reference throws if the state holds another class, so a wrong registration
    // shows up at once.
    TScreen_13& Drawbridge() { return dynamic_cast<TScreen_13&>(*m_app->GetSceneOfState(kDrawbridge)); }
    // Both scenes done, nobody with work, no question counted yet.
    void AllDone()
    {
        // The table rows start from this state and undo one thing each. The inventory is not
        // touched, so the loops remove the items themselves.
        TScreen_130& crows = Scene();
        crows.m_bTrailer1Playing = crows.m_bTrailer1Played = crows.m_bNecklaceUsed = crows.m_bCrow2Taken = true;
        crows.m_bCatUsed = crows.m_bRubyHeartTaken = true;
        TScreen_13& bridge = Drawbridge();
        bridge.m_bWandUsed = bridge.m_bSpringOnceClicked = bridge.m_bSpringUsed = bridge.m_bCaneTaken = true;
        Neighbour<kFruitStreet>().m_bWork = Neighbour<kShop>().m_bWork = Neighbour<kSolarRoom>().m_bWork = false;
        Neighbour<kFruitStreet>().m_iAsked = Neighbour<kShop>().m_iAsked = Neighbour<kSolarRoom>().m_iAsked = 0;
    }
    bool Ask(THiddenObjectGame& scene, int flags)
    {
        // Each question needs a fresh visited list, because a scene already on it is not asked
        // again. Tests that want to inspect the list call HasSomethingToDo directly.
        std::vector<int> visited;
        return scene.HasSomethingToDo(visited, flags);
    }
};

TEST_F(CrowsWork, SceneOneThirtyAsksSceneThirteenOnceOpenThenSceneElevenAndNeverSceneFour)
{
    struct Case {
        const char* name;
        std::function<void(CrowsWork&)> setUp;
        // With 0 the scene answers for itself alone; with 2 it also asks its neighbours. Scene 11
        // with work therefore gives false in one row and true in the next.
        int flags;
        bool work;
    };
    const Case cases[] = {
        {"frozen", [](CrowsWork& t) { t.Scene().m_bTrailer1Played = false; }, 0, true},
        {"necklace held", [](CrowsWork& t) {
             t.Scene().m_bNecklaceUsed = false;
             t.Give("inventory_old_necklace");
         }, 0, true},
        {"wand with the crow", [](CrowsWork& t) { t.Scene().m_bCrow2Taken = false; }, 0, true},
        {"heart to take", [](CrowsWork& t) { t.Scene().m_bRubyHeartTaken = false; }, 0, true},
        {"all done, no flag asks nobody", [](CrowsWork& t) { t.Neighbour<kShop>().m_bWork = true; }, 0, false},
        {"scene 11 with work", [](CrowsWork& t) { t.Neighbour<kShop>().m_bWork = true; }, 2, true},
        {"scene 13 with work", [](CrowsWork& t) { t.Drawbridge().m_bCaneTaken = false; }, 2, true},
        {"scene 4 with work is not asked", [](CrowsWork& t) { t.Neighbour<kFruitStreet>().m_bWork = true; }, 2,
         false},
    };
    Enter(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row gives the necklace and AllDone does not take it back, so without this it
        // would stay in the inventory for the later rows.
        m_app->m_Inventory.RemoveItem("inventory_old_necklace");
        AllDone();
        c.setUp(*this);
        EXPECT_EQ(Ask(Scene(), c.flags), c.work);
        // This holds for each row, also the one where scene 4 has work: its m_bWork must have no
        // influence because it is not even asked.
        EXPECT_EQ(Neighbour<kFruitStreet>().m_iAsked, 0);
    }
    // Nobody with work: scene 13 and scene 11 are each asked once, scene 4
    // never.
    AllDone();
    std::vector<int> visited;
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 2));
    // Scene 13 is a real scene without a question counter, so its number in the visited list is
    // the proof that it was asked.
    EXPECT_NE(std::find(visited.begin(), visited.end(), 113), visited.end());
    EXPECT_EQ(Neighbour<kShop>().m_iAsked, 1);
}

TEST_F(CrowsWork, SceneThirteenAsksSceneSixteenOnceTheDoorIsOpenThenSceneOneThirtyAndTheLoopStops)
{
    Enter(true);
    struct Case {
        const char* name;
        std::function<void(CrowsWork&)> setUp;
        int flags;
        bool work;
    };
    const Case cases[] = {
        {"wand held", [](CrowsWork& t) {
             // The wand must be both unused and in the inventory to count as work. A later row
             // clears the flag without giving the wand and expects false.
             t.Drawbridge().m_bWandUsed = false;
             t.Give("inventory_wand");
         }, 0, true},
        {"seat never clicked", [](CrowsWork& t) {
             // The spring and the cane come after the seat, so their flags are cleared with it to
             // give a consistent earlier state.
             t.Drawbridge().m_bSpringOnceClicked = t.Drawbridge().m_bSpringUsed = false;
             t.Drawbridge().m_bCaneTaken = false;
         }, 0, true},
        {"spring held", [](CrowsWork& t) {
             t.Drawbridge().m_bSpringUsed = t.Drawbridge().m_bCaneTaken = false;
             t.Give("inventory_spring");
         }, 0, true},
        {"wand not held: nothing here", [](CrowsWork& t) { t.Drawbridge().m_bWandUsed = false; }, 0, false},
        {"scene 16 behind the door", [](CrowsWork& t) { t.Neighbour<kSolarRoom>().m_bWork = true; }, 2, true},
        {"scene 16 shut before the wand", [](CrowsWork& t) {
             // Scenes 130 and 11 have nothing to do here, so a true answer could only have come
             // through the shut door.
             t.Drawbridge().m_bWandUsed = false;
             t.Neighbour<kSolarRoom>().m_bWork = true;
         }, 2, false},
        {"scene 130 with work", [](CrowsWork& t) { t.Scene().m_bRubyHeartTaken = false; }, 2, true},
        {"through 130 to scene 11", [](CrowsWork& t) { t.Neighbour<kShop>().m_bWork = true; }, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items given by earlier rows would otherwise count as work in the rows that expect false.
        for (const char* item : {"inventory_wand", "inventory_spring"})
            m_app->m_Inventory.RemoveItem(item);
        AllDone();
        c.setUp(*this);
        EXPECT_EQ(Ask(Drawbridge(), c.flags), c.work);
    }
    // 13 asks 130, which asks 13 back: the visited list ends it, each
    // scene asked once.
    AllDone();
    std::vector<int> visited;
    EXPECT_FALSE(Drawbridge().HasSomethingToDo(visited, 2));
    // Scene 13 enters itself as 113 and asks scene 16, then scene 130, which enters 1130. Scene
    // 130 finds 113 already listed, asks scene 11, and the answer is false. A count of 2 would
    // mean the loop was walked again.
    EXPECT_EQ(std::count(visited.begin(), visited.end(), 113), 1);
    EXPECT_EQ(std::count(visited.begin(), visited.end(), 1130), 1);
    EXPECT_EQ(Neighbour<kSolarRoom>().m_iAsked, 1);
    EXPECT_EQ(Neighbour<kShop>().m_iAsked, 1);
    EXPECT_EQ(Neighbour<kFruitStreet>().m_iAsked, 0);
}

TEST_F(CrowsWork, BothScenesHandTheReachableWalkToTheStart)
{
    Enter(true);
    // The casts give both pointers the same base type, which the braced list needs to deduce one.
    for (THiddenObjectGame* scene : {static_cast<THiddenObjectGame*>(&Scene()),
                                     static_cast<THiddenObjectGame*>(&Drawbridge())}) {
        std::vector<int> reachable;
        scene->CollectReachableScenes(reachable);
        // This has to be fatal, because the next lines read the elements 0 and 1.
        ASSERT_GE(reachable.size(), 2u);
        EXPECT_TRUE(reachable[0] == 1130 || reachable[0] == 113);
        EXPECT_EQ(reachable[1], 101);
    }
}

// With the way open and scene 13 busy the hint shows the way on; with
// scene 13 done it hands over to scene 11.
TEST_F(CrowsWork, WithTheCrowsDoneTheHintShowsSceneThirteenWithWork)
{
    Enter(true);
    AllDone();
    // The missing cane is the only work left, so the hint in scene 130 has to point at the way to
    // scene 13.
    Drawbridge().m_bCaneTaken = false;
    Scene().RefreshSceneWidgets();
    ExpectHint(false, "Target_screen_13", nullptr);
    AllDone();
    // With the cane taken again, no widget of this scene is expected to be pointed at.
    ExpectHint(false, nullptr, nullptr);
}

} // namespace
} // namespace SceneTest
