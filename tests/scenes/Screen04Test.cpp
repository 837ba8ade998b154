// Scene 4, the fruit-scales street, on the whole demo data through the
// window system: the fruit scale and its needle on the fake clock, the
// barrels following scene 5, the aftermath cut-scene, the chronometer on the
// way to scene 5, saved values the scene cannot show, the save element, the
// hint chain and the work query.

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "framework/SoundServices.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_04.h"

namespace SceneTest {
namespace Screen04Cases {

// These are the game's state numbers. The scripts below spell them out as text, "wait state 16"
// for kExplosion and "wait state 31" for kScene14, so a changed constant needs the script changed
// with it. kExplosion is the state behind Target_screen_05, which the tests call scene 5.
constexpr TGameState kFruitStreet = 15;
constexpr TGameState kPark = 13;
constexpr TGameState kExplosion = 16;
constexpr TGameState kScene130 = 30;
constexpr TGameState kScene14 = 31;

// A complete script line with its newline, so it can be appended to other lines for Play. The
// paths below it are bare animation names for Playing.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kArrival = "screen\\screen_04\\ani_after_start.xml";
constexpr const char* kTrailerStart = "screen\\Trailer_04_1\\start.xml";
// Kept in barrel order, so barrel k is at index k - 1.
constexpr std::array<const char*, 5> kBarrels{{
    "screen\\screen_04\\ani_barrel1.xml",
    "screen\\screen_04\\ani_barrel2.xml",
    "screen\\screen_04\\ani_barrel3.xml",
    "screen\\screen_04\\ani_barrel4.xml",
    "screen\\screen_04\\ani_barrel5.xml",
}};

// Shared fixture: Enter builds a fresh street from saved attributes, and the small helpers act on
// it or read what it shows. Tests that call Enter in a loop get a new game for every row, so
// nothing put on the scale in one row reaches the next.
class FruitStreet : public ScreenWalk<TScreen_04, kFruitStreet> {
protected:
    // A new game in the street with the progress given as saved attributes
    // ("m_iCurState=1 m_bBoxClicked=1"; "" for a first visit) and member
    // lines before the enter ("given Screen_05.m_iCurState = 4\n"), faded in.
    void Enter(const std::string& progress = "m_iCurState=1", const std::string& before = "")
    {
        // Read before NewGame, because afterwards m_app is set on a first and on a repeated call
        // alike. A repeated call has to be sent to the street explicitly.
        const bool again = m_app != nullptr;
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        if (again) {
            m_app->SetState(kFruitStreet, false);
        }
        // The default options are put back on every Enter, so hints and messages do not depend on
        // what an earlier game left.
        m_app->GetMenu()->m_Difficulty.m_iOptions = TDifficulty::kDefaultOptions;
        // The order counts: scene 5's members must be set before the street is entered, since the
        // street reads them on entering. With a stage 4 line in before, the script is "given
        // Screen_05.m_iCurState = 4", then "given state Screen_04 m_iCurState=1", then the wait
        // for the fade. Empty progress leaves the middle line out, so the street keeps its
        // first-visit state.
        Play(before + (progress.empty() ? std::string() : "given state Screen_04 " + progress + "\n") + kFadeIn);
    }
    // Empties the text, so that a later Message() check sees what was said after this point.
    void ClearMessage() { m_app->m_HintWindow.HintBoxText.clear(); }
    // The second of waiting lets the close-up finish opening before a test clicks inside it.
    void OpenZoom(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    // One full leave and enter within the same game. Unlike Enter it keeps the scene's members, so
    // it shows what a later visit makes of them.
    void LeaveAndReturn()
    {
        m_app->SetState(kPark, false);
        m_app->SetState(kFruitStreet, false);
        Step(50);
    }
    // A fruit picture on a place shows by its colour.
    bool Coloured(const std::string& name)
    {
        // A missing widget reads as not coloured. The property is compared as text, so it has to
        // match in digits and letter case.
        hxWidget* widget = Find(name.c_str());
        std::string colour;
        if (widget != nullptr)
            widget->GetProperty("Color", colour);
        return widget != nullptr && colour == "0xffffffff";
    }
    int NeedleFrame()
    {
        // Looked up on each call, so no pointer outlives a new game. A missing animation gives -1,
        // which lies outside the needle's frames 0 to 15 and so fails the range and equality
        // checks.
        const hxAnimationContainer* arrow = g_pAnimationManager->Find(TScreen_04::kArrow);
        return arrow != nullptr ? arrow->currentFrame : -1;
    }
};

// --- The scale ------------------------------------------------------------------------

TEST_F(FruitStreet, FruitsAlternateOnTheTwoPlacesAndAppleWithPearOpensTheCompartmentOnce)
{
    struct Case {
        const char* name;
        // Put on the scale in this order. The first goes left, the second right, the third left
        // again, replacing what lies there: orange, apple, kiwi, orange ends with kiwi left and
        // orange right.
        std::vector<const char*> fruits;
        // Weights, which also identify the fruit: orange 1, apple 2, pear 4, kiwi 8, and 0 for an
        // empty place.
        int left, right;
        bool opened;
        // The expected target is the sum of both places times 100 / 12, so the heaviest pair, 8 +
        // 4, gives 100. Orange and kiwi make 9 and give 75; apple and pear make 6 and give 50. The
        // side a fruit lies on does not matter.
        float needle;
    } const cases[] = {
        {"kiwi and pear", {"z1_f_kiwi", "z1_f_pear"}, 8, 4, false, 100.0f},
        {"orange and kiwi", {"z1_f_orange", "z1_f_kiwi"}, 1, 8, false, 75.0f},
        {"a single apple", {"z1_f_apple"}, 2, 0, false, 200.0f / 12.0f},
        {"the orange back after the kiwi replaced it", {"z1_f_orange", "z1_f_apple", "z1_f_kiwi", "z1_f_orange"}, 8,
         1, false, 75.0f},
        // Last: the solved scale is looked at after the table.
        {"orange, apple, pear: the pear replaces the orange", {"z1_f_orange", "z1_f_apple", "z1_f_pear"}, 4, 2, true,
         50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        OpenZoom(1);
        for (const char* fruit : c.fruits) {
            Click(fruit);
            EXPECT_EQ(Carried(), fruit);
            // Held: its mark on the shelf is gone.
            EXPECT_FALSE(Visible((std::string(fruit) + "_sh").c_str()));
            // One click on the pan puts the held fruit on the current place and moves on to the
            // other place. The fruit's own widget stays hidden; its picture on the place is
            // checked further down.
            Click("z1_Target_scales_up");
            EXPECT_EQ(Carried(), "");
            EXPECT_FALSE(Visible(fruit));
        }
        EXPECT_EQ(Scene().m_iFruit0, c.left);
        EXPECT_EQ(Scene().m_iFruit1, c.right);
        EXPECT_EQ(Scene().m_bScrewdriverOpened, c.opened);
        // The target is compared, not the moving value, because the spring has not had time to
        // settle. The tolerance covers fractions such as 200 / 12.
        EXPECT_NEAR(Scene().m_WeightSpring.target, c.needle, 1e-3);
        // Only the fruits on the places are off the shelf.
        for (const char* fruit : {"z1_f_orange", "z1_f_apple", "z1_f_pear", "z1_f_kiwi"}) {
            const int weight = std::string(fruit) == "z1_f_orange"  ? 1
                               : std::string(fruit) == "z1_f_apple" ? 2
                               : std::string(fruit) == "z1_f_pear"  ? 4
                                                                    : 8;
            // An empty place holds 0, which equals no fruit's weight, so it claims none of them. A
            // fruit that was replaced must be back on the shelf: after orange, apple, pear the
            // orange is visible again.
            const bool onScale = c.left == weight || c.right == weight;
            EXPECT_EQ(Visible(fruit), !onScale) << fruit;
            EXPECT_EQ(Visible((std::string(fruit) + "_sh").c_str()), !onScale) << fruit;
            EXPECT_EQ(Coloured(std::string(fruit) + "_L"), c.left == weight) << fruit;
            EXPECT_EQ(Coloured(std::string(fruit) + "_R"), c.right == weight) << fruit;
        }
        // Once the compartment is open the pan and the fruits stop being targets, even the kiwi,
        // which the solving row does not touch.
        EXPECT_EQ(Scene().IsTarget("z1_Target_scales_up"), !c.opened);
        EXPECT_EQ(Scene().IsTarget("z1_f_kiwi"), !c.opened);
        // The solving row is the last one, so the count stays 0 up to there, and 1 then also
        // proves that the sound was not repeated.
        EXPECT_EQ(CountPlayed("SE_s4z1_screwdriver_open"), c.opened ? 1 : 0);
    }
    // Solved: the compartment opens, the close-up held meanwhile; then the
    // pan does nothing any more, and the screwdriver is there.
    ClearMessage();
    // This press comes while the opening animation runs, the next one after it has ended. The text
    // was cleared before both, so the single message check below covers the two.
    ClickBeneath("z1_Target_scales_up");
    Play("wait anim screen\\screen_04\\zoom_1\\z1_screwdriver_open.xml\n");
    Click("z1_Target_scales_up");
    EXPECT_EQ(Message(), "");
    Play("click z1_screwdriver\nwait 2 s\n");
    EXPECT_TRUE(Scene().m_bScrewdriverTaken);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_screwdriver"));
}

TEST_F(FruitStreet, ThePanWithNothingHeldSaysTheWeightIsNotEqualAndAnItemFromTheBarIsGivenBack)
{
    Enter();
    m_app->m_Inventory.AddItem("Corkscrew", "inventory_corkscrew", 0, false, false);
    OpenZoom(1);
    ClearMessage();
    Click("z1_Target_scales_up");
    EXPECT_EQ(Message(), "The weight is not equal.");
    // A bar item on the pan does nothing; a fruit taken with it held sends
    // it home.
    Play("use inventory_corkscrew on z1_Target_scales_up\n");
    EXPECT_EQ(Scene().m_iFruit0, 0);
    // A refused item must not move the scale on to its other place, or the next fruit would land
    // on the wrong side.
    EXPECT_EQ(Scene().m_iCurPlace, 0);
    Step(60);
    Play("use inventory_corkscrew on z1_f_kiwi\n");
    EXPECT_EQ(Carried(), "z1_f_kiwi");
    // The corkscrew needs some time to get back to the bar, so the inventory is asked after these
    // steps.
    Step(60);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_corkscrew"));
    // A fruit for another: the first goes back to the shelf.
    Click("z1_f_orange");
    EXPECT_EQ(Carried(), "z1_f_orange");
    EXPECT_TRUE(Visible("z1_f_kiwi_sh"));
    EXPECT_FALSE(Visible("z1_f_orange_sh"));
}

TEST_F(FruitStreet, TheNeedleSwingsToEachTargetOnTheClockAndStandsStillAfterALoad)
{
    Enter();
    OpenZoom(1);
    // An empty scale has target 0 and so frame 0.
    EXPECT_EQ(NeedleFrame(), 0);
    // The underscore keeps the type from hiding the harness's Step, which the loop below calls.
    struct Step_ {
        const char* fruit;
        // The fraction is dropped. Orange alone is 1, target 8.33, 1.25, frame 1. With the kiwi
        // the sum is 9, target 75, 11.25, frame 11. The pear then replaces the orange: 4 + 8 = 12,
        // target 100, frame 15. The rows build on one another, so their order matters.
        int frame;  // target x 0.15
    } const steps[] = {{"z1_f_orange", 1}, {"z1_f_kiwi", 11}, {"z1_f_pear", 15}};
    for (const Step_& s : steps) {
        SCOPED_TRACE(s.fruit);
        Click(s.fruit);
        Click("z1_Target_scales_up");
        // Not at once: the spring takes its time.
        Step(1);
        // The frame before each step, 0, 1 and 11, differs from the one expected, so this fails if
        // the needle jumps straight to its target.
        EXPECT_NE(NeedleFrame(), s.frame);
        Play("wait 3 s\n");
        EXPECT_NEAR(Scene().m_WeightSpring.value, Scene().m_WeightSpring.target, 1e-2);
        EXPECT_EQ(NeedleFrame(), s.frame);
    }
    // Loaded: the needle stands on the saved target from the first frame.
    Enter("m_iCurState=1 m_bZoom1=1 m_iFruit0=8 m_iFruit1=1 m_iCurPlace=0 m_WeightSpring=75");
    // After a load the spring's value starts on the target instead of swinging up from 0. Checking
    // again after five steps shows that no leftover speed moves it away.
    EXPECT_FLOAT_EQ(Scene().m_WeightSpring.value, 75.0f);
    EXPECT_EQ(NeedleFrame(), 11);
    Step(5);
    EXPECT_FLOAT_EQ(Scene().m_WeightSpring.value, 75.0f);
}

TEST_F(FruitStreet, SavedValuesTheScaleCannotShowReadAsEmpty)
{
    // Values that cannot be shown are replaced one by one, not by resetting the whole scale. A
    // place other than 0 or 1 becomes 0, and a number that is no fruit's weight, such as 3, 6, 16
    // or -2, becomes an empty place.
    struct Case {
        const char* saved;
        int place, left, right;
        // The saved target is limited to 0 to 100, with nan read as 0, and is not worked out again
        // from the fruits. Apple and kiwi would give 83.33 but the saved 83 stays; pear alone
        // would give 33.33 but the saved -40 becomes 0.
        float target;
    } const cases[] = {
        {"m_iCurPlace=1 m_iFruit0=2 m_iFruit1=8 m_WeightSpring=83", 1, 2, 8, 83.0f},
        {"m_iCurPlace=5 m_iFruit0=3 m_iFruit1=16 m_WeightSpring=1e30", 0, 0, 0, 100.0f},
        {"m_iCurPlace=-1 m_iFruit0=-2 m_iFruit1=4 m_WeightSpring=-40", 0, 0, 4, 0.0f},
        {"m_iCurPlace=2147483647 m_iFruit0=6 m_iFruit1=8 m_WeightSpring=nan", 0, 0, 8, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // m_bZoom1=1 loads the street with the close-up already open, so the fruits can be clicked
        // without OpenZoom.
        Enter(std::string("m_iCurState=1 m_bZoom1=1 ") + c.saved);
        EXPECT_EQ(Scene().m_iCurPlace, c.place);
        EXPECT_EQ(Scene().m_iFruit0, c.left);
        EXPECT_EQ(Scene().m_iFruit1, c.right);
        EXPECT_FLOAT_EQ(Scene().m_WeightSpring.target, c.target);
        Step(2);
        EXPECT_GE(NeedleFrame(), 0);
        EXPECT_LE(NeedleFrame(), 15);
        // The next fruit lands on the place read.
        Click("z1_f_orange");
        Click("z1_Target_scales_up");
        // In the row with place 1 the orange replaces the kiwi on the right; in the others it goes
        // to the left.
        EXPECT_EQ(c.place == 0 ? Scene().m_iFruit0 : Scene().m_iFruit1, 1);
    }
}

// --- Barrels ----------------------------------------------------------------------------

TEST_F(FruitStreet, TheBarrelsTakeOneStepPerEnterFromSceneFiveAndEarlierOnesStop)
{
    struct Case {
        const char* name;
        const char* scene5;  // member lines
        int playing;         // the barrel looping after the enter, 1..5
        // The highest barrel flagged. Barrel 1 has no flag of its own, so 1 means none is set. The
        // shield row gives 4: barrels 2 and 3 are flagged too, although their steps were skipped.
        int flags;           // barrel steps 2..playing flagged
    } const cases[] = {
        {"nothing yet", "", 1, 1},
        {"the first trailer", "given Screen_05.m_bTrailerPlaying0 = 1\n", 2, 2},
        {"stage 4", "given Screen_05.m_iCurState = 4\n", 3, 3},
        {"the shield", "given Screen_05.m_bShieldClicked = 1\n", 4, 4},
        {"stage 5", "given Screen_05.m_iCurState = 5\n", 5, 5},
        {"stage 4 and the shield: the shield's step", "given Screen_05.m_iCurState = 4\ngiven Screen_05.m_bShieldClicked = 1\n",
         4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter("m_iCurState=1", c.scene5);
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(Playing(kBarrels[static_cast<size_t>(k - 1)]), k == c.playing) << k;
        // Starts at barrel 2, hence the index k - 2 in the loop below.
        const bool flags[] = {Scene().m_bBarrel2Played, Scene().m_bBarrel3Played, Scene().m_bBarrel4Played,
                              Scene().m_bBarrel5Played};
        for (int k = 2; k <= 5; ++k)
            EXPECT_EQ(flags[k - 2], k <= c.flags) << k;
    }
}

TEST_F(FruitStreet, AStepSkippedBetweenVisitsLeavesNoOlderBarrelLooping)
{
    Enter("m_iCurState=1", "given Screen_05.m_bTrailerPlaying0 = 1\n");
    // Barrel 2 must really be looping here, otherwise the check that it stops would prove nothing.
    ASSERT_TRUE(Playing(kBarrels[1]));
    // Scene 5 goes from its first trailer to the shield in one visit.
    ASSERT_TRUE(SetSceneMember("Screen_05.m_iCurState", 4));
    ASSERT_TRUE(SetSceneMember("Screen_05.m_bShieldClicked", true));
    LeaveAndReturn();
    // The street goes from barrel 2 straight to 4. The old loop has to be stopped although step 3,
    // which would have followed it, was not shown.
    EXPECT_TRUE(Playing(kBarrels[3]));
    EXPECT_FALSE(Playing(kBarrels[1]));
    EXPECT_FALSE(Playing(kBarrels[2]));
    // The skipped step counts as done, so a later visit does not go back to barrel 3.
    EXPECT_TRUE(Scene().m_bBarrel3Played);
    // The next visit: stage 5 at last.
    ASSERT_TRUE(SetSceneMember("Screen_05.m_iCurState", 5));
    LeaveAndReturn();
    EXPECT_TRUE(Playing(kBarrels[4]));
    EXPECT_FALSE(Playing(kBarrels[3]));
    // Nothing new: the saved play states stay.
    LeaveAndReturn();
    EXPECT_TRUE(Playing(kBarrels[4]));
    EXPECT_FALSE(Playing(kBarrels[1]));
}

// --- Visits and the aftermath ---------------------------------------------------------

TEST_F(FruitStreet, TheFirstVisitArrivesLaterVisitsPlayTheStreetsMusic)
{
    Enter("");
    // No state was given, so the scene itself moved on to 1 when it was first entered.
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_TRUE(Playing(kArrival));
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(Music(), 10);
    // The end of the arrival brings the bar back and makes the remark; both are checked after this
    // wait.
    Play("wait anim screen\\screen_04\\ani_after_start.xml\n");
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(Message(), "Teodor! What happened here?");
    LeaveAndReturn();
    EXPECT_FALSE(Playing(kArrival));
    EXPECT_EQ(Music(), 1);
}

TEST_F(FruitStreet, TheAftermathStartsAfterFiveShardsEndsWhenLeftAndOpensTheWaysOn)
{
    // One shard short of the five needed: no cut-scene, and the way to scene 5 stays.
    Enter("m_iCurState=1", "given Screen_05.m_iChronometerShardUsed = 4\n");
    EXPECT_FALSE(Scene().m_bTrailer1Playing);
    EXPECT_TRUE(Visible("Target_screen_05"));
    EXPECT_FALSE(Visible("Target_screen_130"));

    // Barrel 5 is given as already reached, so it is the one the cut-scene has to stop and hide.
    Enter("m_iCurState=1 m_bBarrel5Played=1", "given Screen_05.m_iChronometerShardUsed = 5\n");
    EXPECT_TRUE(Scene().m_bTrailer1Playing);
    EXPECT_TRUE(Playing(kTrailerStart));
    EXPECT_EQ(Music(), 19);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_FALSE(Playing(kBarrels[4]));
    EXPECT_FALSE(Visible("ani_barrel5"));
    EXPECT_FALSE(Visible("Target_screen_05"));
    EXPECT_TRUE(Visible("Target_screen_130"));
    EXPECT_TRUE(Visible("Target_screen_14"));

    // Left during the cut-scene: its end runs on the way out, and what it
    // says waits for the street.
    constexpr const char* kHostage = "Oh no! They've taken my Teodor as a hostage. Where and how they have disappeared?!";
    // Some way into the cut-scene, so that leaving interrupts it instead of following its normal
    // end.
    Step(60);
    m_app->SetState(kPark, false);
    EXPECT_TRUE(Scene().m_bTrailer1Played);
    EXPECT_NE(Message(), kHostage);
    m_app->SetState(kFruitStreet, false);
    // The held-back remark appears once the street has faded in, so the check has to wait for
    // that.
    Play(kFadeIn);
    EXPECT_EQ(Message(), kHostage);
    EXPECT_FALSE(Playing(kTrailerStart));
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    // Ended: not again, and the street stays switched.
    LeaveAndReturn();
    EXPECT_FALSE(Playing(kTrailerStart));
    EXPECT_TRUE(Visible("Target_screen_130"));
    EXPECT_FALSE(Visible("Target_screen_05"));
    Play("click Target_screen_14\nwait state 31\n");
}

TEST_F(FruitStreet, TheChronometerIsTheOneItemTheWayToSceneFiveTakes)
{
    // Both items are handed out before the street is entered, so the refused one and the accepted
    // one are tried in the same visit.
    Enter("m_iCurState=1", "given chrono\ngiven item inventory_corkscrew\n");
    // Another item held: the way does nothing.
    Play("use inventory_corkscrew on Target_screen_05\n");
    Step(60);
    EXPECT_EQ(m_app->GetState(), kFruitStreet);
    // Empties the cursor, so the corkscrew is no longer held when the chronometer is picked up.
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    Step(10);
    // Shows that the corkscrew did not set the flag, so the change below comes from the
    // chronometer.
    ASSERT_FALSE(GetSceneMember<bool>("Screen_05.m_bChronoBrought"));
    Play("chrono on Target_screen_05\n");
    EXPECT_TRUE(GetSceneMember<bool>("Screen_05.m_bChronoBrought"));
    EXPECT_EQ(Carried(), "");
    // Using the chronometer both marks it as brought and takes the player on to scene 5, with no
    // second click.
    Play("wait state 16\n");
}

// --- The save element ------------------------------------------------------------------

TEST_F(FruitStreet, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter("m_iCurState=1 m_iFruit0=4 m_iFruit1=8 m_iCurPlace=1 m_WeightSpring=100 m_iZ2Clicked=1");
    const std::string path = m_home.String() + "/street.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // The scene's element contains another of the same name, and the members are in the inner one.
    // The test reads the tree that Save leaves in memory, not the file.
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_04State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_04State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The comparison stops before this attribute; what follows it is not checked. The space in the
    // search text also cuts off the blank that the loop puts after the last value.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bBottleTaken=0 m_bDoorCloseClicked=0 m_bBoxClicked=0 "
              "m_iCurPlace=1 m_iFruit0=4 m_iFruit1=8 m_bScrewdriverOpened=0 m_bScrewdriverTaken=0 "
              "m_WeightSpring=100 m_bBarrel2Played=0 m_bBarrel3Played=0 m_bBarrel4Played=0 m_bBarrel5Played=0 "
              "m_iZ2Clicked=1 m_bOilcanTaken=0 m_bTrailer1Playing=0 m_bTrailer1Played=0");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // The loop adds a blank after each name, which is why the expected text ends with one.
    EXPECT_EQ(children,
              "ani_barrel1 ani_barrel2 ani_barrel3 ani_barrel4 ani_barrel5 z1_screwdriver_open z1_open_door "
              "z1_bottle z1_use_corkscrew z2_click1 z2_click2 HiddenObjectGame ");
}

// --- Hints -----------------------------------------------------------------------------

TEST_F(FruitStreet, TheHintChainUsesTheChargeOnlyInsideACloseUp)
{
    // Progress with close-up 1 finished, including the solved pair 2 and 4. The trailing blank
    // lets more attributes be appended directly.
    constexpr const char* kDone =
        "m_bDoorCloseClicked=1 m_bBoxClicked=1 m_bBottleTaken=1 m_iFruit0=2 m_iFruit1=4 m_bScrewdriverOpened=1 "
        "m_bScrewdriverTaken=1 ";
    struct Case {
        const char* name;
        std::string progress;
        // 0 means the hint is asked for in the main view, with no close-up opened.
        int zoom;
        // True where the hint points at something inside the open close-up. Closing a finished
        // close-up or pointing at a way in from the main view leaves the charge unused.
        bool chargeUsed;
        const char* pointed;
        const char* dragged;
        bool zoomStaysOpen;
    } const cases[] = {
        {"the door", "", 1, true, "z1_door_close", nullptr, true},
        {"the box", "m_bDoorCloseClicked=1", 1, true, "z1_Target_box", nullptr, true},
        {"the scale: apple to pear", "m_bDoorCloseClicked=1 m_bBoxClicked=1 m_bBottleTaken=1", 1, true, "z1_f_apple",
         "z1_f_pear", true},
        {"close-up 1 done: closed, close-up 2 next", kDone, 1, false, "Target_zoom_2", nullptr, false},
        {"the branches", kDone, 2, true, "z2_Target_oll", nullptr, true},
        {"close-up 1 in the main view", "m_bDoorCloseClicked=1", 0, false, "Target_zoom_1", nullptr, false},
        {"close-up 2 in the main view", std::string(kDone) + "m_iZ2Clicked=1", 0, false, "Target_zoom_2", nullptr,
         false},
        {"all done: scene 5 has nothing, the fallback", std::string(kDone) + "m_iZ2Clicked=2 m_bOilcanTaken=1", 0,
         false, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter("m_iCurState=1 " + c.progress);
        if (c.zoom != 0)
            OpenZoom(c.zoom);
        THintManager& hints = m_app->m_HintManager;
        // Clears the points left by an earlier hint, so an old position cannot pass for a new one.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        EXPECT_EQ(Hint(), c.chargeUsed);
        if (c.pointed != nullptr) {
            EXPECT_TRUE(Covers(c.pointed, hints.m_HintTarget)) << c.pointed;
        }
        if (c.dragged != nullptr) {
            EXPECT_TRUE(Covers(c.dragged, hints.m_DragTarget)) << c.dragged;
        }
        if (c.zoom != 0) {
            // Asked just for rows that opened a close-up; in the main-view rows the zoomStaysOpen
            // value has no effect.
            EXPECT_EQ(Scene().IsZoomOpen(c.zoom), c.zoomStaysOpen);
        }
    }
}

// --- The work query: the neighbours decide -----------------------------------------------

template <TGameState State>
class TFruitStreetNeighbour : public TNeighbour<State> {
public:
    // Ties the names in kMembers to this object's fields, so the street can reach them by name as
    // it does with the real scene 5.
    TFruitStreetNeighbour() { this->BindMembers(this, kMembers); }
    // What scene 4 reads and sets of scene 5.
    bool m_bChronoBrought = false;
    bool m_bTrailerPlaying0 = false;
    bool m_bTrailerPlayed1 = false;
    bool m_bTrailerPlayed2 = false;
    bool m_bShieldClicked = false;
    bool m_bPartChronometerTaken = false;
    int m_iChronometerShardUsed = 0;
    using R = TMemberRow<TFruitStreetNeighbour>;
    // The names must match those the street asks for, and the array size must follow the number of
    // rows. The same class serves the four neighbours, though the street reads these members of
    // scene 5.
    static constexpr std::array<R, 7> kMembers{{
        R::Bool("m_bChronoBrought", &TFruitStreetNeighbour::m_bChronoBrought, false),
        R::Bool("m_bTrailerPlaying0", &TFruitStreetNeighbour::m_bTrailerPlaying0, false),
        R::Bool("m_bTrailerPlayed1", &TFruitStreetNeighbour::m_bTrailerPlayed1, false),
        R::Bool("m_bTrailerPlayed2", &TFruitStreetNeighbour::m_bTrailerPlayed2, false),
        R::Bool("m_bShieldClicked", &TFruitStreetNeighbour::m_bShieldClicked, false),
        R::Bool("m_bPartChronometerTaken", &TFruitStreetNeighbour::m_bPartChronometerTaken, false),
        R::Int("m_iChronometerShardUsed", &TFruitStreetNeighbour::m_iChronometerShardUsed, 0, 0, false),
    }};
};

// The same street with its four neighbours replaced by simple scenes whose answer to the work
// query is set by hand, so a result depends on the street's own rules.
class FruitStreetWork : public FruitStreet {
protected:
    void RegisterClasses() override
    {
        // The usual classes are registered first and the four neighbours after them; the street
        // itself remains the real TScreen_04.
        FruitStreet::RegisterClasses();
        RegisterStandIns<TFruitStreetNeighbour, kPark, kExplosion, kScene130, kScene14>();
    }
    void SetWork(bool park, bool explosion, bool s130, bool s14)
    {
        Neighbour<kPark>().m_bWork = park;
        Neighbour<kExplosion>().m_bWork = explosion;
        Neighbour<kScene130>().m_bWork = s130;
        Neighbour<kScene14>().m_bWork = s14;
    }
};

TEST_F(FruitStreetWork, OwnWorkFirstThenSceneFiveTheAftermathsWaysAndTheParkAndTheHintInItsOrder)
{
    // Everything in the street is done, so the oilcan flag alone can switch its own work on and
    // off in the table.
    Enter("m_iCurState=1 m_bDoorCloseClicked=1 m_bBoxClicked=1 m_bBottleTaken=1 m_iFruit0=2 m_iFruit1=4 "
          "m_bScrewdriverOpened=1 m_bScrewdriverTaken=1 m_iZ2Clicked=2 m_bOilcanTaken=1");
    TScreen_04& scene = Scene();
    // With flags 0 or 1 the neighbours do not count, even when all four have work. With flags 2
    // the park and scene 5 count at any time, but the other two only once the aftermath has been
    // played: work in s130 alone gives false before it and true after.
    struct Case {
        int flags;
        bool ownWork, park, explosion, s130, s14;
        bool trailerPlayed;
        bool work;
    } const cases[] = {
        {0, true, false, false, false, false, false, true},
        {0, false, true, true, true, true, true, false},
        {1, false, true, true, true, true, true, false},
        {2, false, false, true, false, false, false, true},
        {2, false, true, false, false, false, false, true},
        {2, false, false, false, true, false, false, false},
        {2, false, false, false, true, false, true, true},
        {2, false, false, false, false, true, true, true},
        {2, false, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " work " + std::to_string(c.work));
        scene.m_bOilcanTaken = !c.ownWork;
        SetWork(c.park, c.explosion, c.s130, c.s14);
        scene.m_bTrailer1Played = c.trailerPlayed;
        // A new list for each row, because the scene enters itself there. The second call with the
        // same list must answer false even when there is work, which keeps scenes that lead to
        // each other from asking in circles.
        std::vector<int> visited;
        EXPECT_EQ(scene.HasSomethingToDo(visited, c.flags), c.work);
        EXPECT_FALSE(scene.HasSomethingToDo(visited, c.flags));
    }
    scene.m_bOilcanTaken = true;
    // The map walks the park and scene 5 only.
    scene.m_bTrailer1Played = true;
    std::vector<int> reachable;
    scene.CollectReachableScenes(reachable);
    EXPECT_EQ(reachable, (std::vector<int>{104, 103, 105}));

    // The hint tries scene 5 first, then scene 130, then scene 14, the last two only after the
    // aftermath. Work in the park alone gives the fallback, although the query above counts it.
    struct Way {
        bool park, explosion, s130, s14;
        bool trailerPlayed;
        const char* pointed;  // null: the fallback
    } const ways[] = {
        {true, true, true, true, true, "Target_screen_05"},
        {true, false, true, true, true, "Target_screen_130"},
        {true, false, false, true, true, "Target_screen_14"},
        {false, false, true, true, false, nullptr},
        {true, false, false, false, true, nullptr},
    };
    THintManager& hints = m_app->m_HintManager;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.pointed != nullptr ? way.pointed : "fallback");
        SetWork(way.park, way.explosion, way.s130, way.s14);
        scene.m_bTrailer1Played = way.trailerPlayed;
        scene.m_bTrailer1Playing = way.trailerPlayed;
        // The flags were written straight into the members, so the widgets have to be brought into
        // line before the hint looks for a way to point at.
        scene.RefreshSceneWidgets();
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = -1.0f;
        EXPECT_FALSE(Hint());
        if (way.pointed != nullptr) {
            EXPECT_TRUE(Covers(way.pointed, hints.m_HintTarget));
        } else {
            // Still the value set before the call, so the fallback pointed at nothing.
            EXPECT_EQ(hints.m_HintTarget[0], -1.0f);
        }
    }
}

} // namespace
} // namespace SceneTest
