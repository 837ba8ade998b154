// Scene 3, the park with the watermill, on the whole demo data through the
// window system: the first and later visits and the villain's one showing,
// the park gate's chain and half roses, the popcorn stand, the box, the fan
// and the nails against the watermill door, animations cut off by leaving,
// the pull count read from a save, the lantern opened from a saved state,
// the refresher, the hint chain and the work query.

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "framework/SoundServices.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_03.h"

namespace SceneTest {
namespace Screen03Cases {

constexpr TGameState kPark = 13;
constexpr TGameState kStreet = 12;
constexpr TGameState kSuitcase = 14;
constexpr TGameState kFruitStreet = 15;
constexpr TGameState kWatermill = 21;
constexpr TGameState kShop = 27;
// Clears the bit with value 2 and leaves the other default options as they are. The refresher test
// expects every widget whose name starts with Particle_ to be hidden under this value, whatever
// the scene's flags say.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;

// Unlike the bare paths below, this is a whole script line with its ending newline, so Enter can
// append it directly to another line. The paths below are compared by Playing, or get "wait anim "
// and a newline put around them when a script has to wait for them.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kArrival = "screen\\screen_03\\ani_after_start.xml";
constexpr const char* kVillain = "screen\\screen_03\\ani_vantrel.xml";
constexpr const char* kRose1 = "screen\\screen_03\\zoom_1\\z1_use_puzzle1.xml";
constexpr const char* kRose2 = "screen\\screen_03\\zoom_1\\z1_use_puzzle2.xml";
constexpr const char* kChainBurnt = "screen\\screen_03\\zoom_1\\z1_use_gas-jet.xml";
constexpr const char* kPull1 = "screen\\screen_03\\zoom_3\\z3_use_gvozdoder_1.xml";
constexpr const char* kPull2 = "screen\\screen_03\\zoom_3\\z3_use_gvozdoder_2.xml";
constexpr const char* kArrivalRemark = "That's the same man near the time bubble in the shop. He must know something!";

// The fixture drives the real park scene. Enter has to come first in a test, because it makes the
// new game the other helpers work on. Tests then mix script lines through Play with direct reads
// and writes of the scene's fields.
class Park : public ScreenWalk<TScreen_03, kPark> {
protected:
    // A new game in the park with the progress given as saved attributes
    // ("m_iCurState=1 m_bPinUsed=1"; "" for a first visit), faded in.
    void Enter(const std::string& progress = "m_iCurState=1", int options = TDifficulty::kDefaultOptions)
    {
        // Read before NewGame, since m_app is set by the time NewGame returns. It tells the first
        // Enter of a test from the later ones in a loop; only the later ones switch to the park by
        // hand.
        const bool again = m_app != nullptr;
        NewGame();
        // A fatal assertion inside NewGame leaves only NewGame, not its caller. Checking here
        // keeps Enter from going on to use m_app after such a failure.
        ASSERT_FALSE(HasFatalFailure());
        if (again) {
            m_app->SetState(kPark, false);
        }
        // Set on every call and before the script runs, so a case never depends on options left by
        // the one before it and the fade-in already runs under the chosen ones.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        // For "m_iCurState=1 m_bPinUsed=1" the script is "given state Screen_03 m_iCurState=1
        // m_bPinUsed=1" followed by the wait for the fade. For "" the given line is left out
        // altogether, so the scene keeps the state a new game gave it and treats this as a first
        // visit.
        Play((progress.empty() ? std::string() : "given state Screen_03 " + progress + "\n") + kFadeIn);
    }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    // Needed before checking a remark: without it an older text could satisfy the comparison, or
    // spoil a check that nothing was said.
    void ClearMessage() { m_app->m_HintWindow.HintBoxText.clear(); }
    bool Looped(const std::string& sound) const
    {
        // Searches the whole list of recorded calls for an entry whose three fields all match, the
        // last being true. It shows that the sound was started since the list was last cleared,
        // not that it is still running, so a test of a second visit must clear the list first.
        return std::find(m_pSounds->m_Calls.begin(), m_pSounds->m_Calls.end(),
                         RecordingSoundManager::Call{"play", sound, true}) != m_pSounds->m_Calls.end();
    }
    // The item picked from the bar, then the widget clicked.
    void Use(const std::string& item, const std::string& widget) { Play("use " + item + " on " + widget + "\n"); }
    // OpenZoom(3) clicks Target_zoom_3. The second of waiting gives the close-up time to open
    // before the next script line clicks inside it.
    void OpenZoom(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    // Left for the street and back, faded in again.
    void LeaveAndReturn()
    {
        // The two changes follow each other with no step between them, so an animation running at
        // this moment is cut off and does not finish by itself. The steps afterwards belong to the
        // new visit.
        m_app->SetState(kStreet, false);
        m_app->SetState(kPark, false);
        Step(50);
    }
};

// --- Visits -----------------------------------------------------------------------------

TEST_F(Park, TheFirstVisitArrivesWithoutTheMenuAndLaterVisitsDoNot)
{
    // The pass with the tutorial comes second, and the check of a later visit below goes on from
    // the state that pass leaves behind.
    for (const bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial ? "tutorial running" : "no tutorial");
        Enter("");
        // Set once the fade-in is over but while the arrival still plays, so it is in place before
        // the arrival ends. The tutorial step is checked only after that end.
        m_app->m_bTutorialStarted = tutorial;
        // Faded in: the arrival plays with the menu away, the park quiet.
        EXPECT_EQ(Scene().m_iCurState, 1);
        EXPECT_TRUE(Playing(kArrival));
        EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
        EXPECT_EQ(CountPlayed("SE_s3_stingers_character_enter_mill"), 1);
        EXPECT_TRUE(Looped("SE_RIVERLEFT"));
        EXPECT_EQ(Ambience(), 1);
        Play("wait anim screen\\screen_03\\ani_after_start.xml\n");
        EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
        EXPECT_EQ(Ambience(), 11);
        EXPECT_EQ(Message(), kArrivalRemark);
        // Compares two truth values, so both directions are tested: with the tutorial running the
        // step must be 13, and without it the step must be something else.
        EXPECT_EQ(m_app->m_iCurrentTutorialStep == 13, tutorial);
    }
    // Later: no arrival, the menu and the park's ambience at once, the
    // river again; the scene never asks for music.
    m_pSounds->m_Calls.clear();
    // With the sound calls and the message both emptied, the zero count, the river loop and the
    // empty message below can only describe the second visit.
    ClearMessage();
    LeaveAndReturn();
    EXPECT_FALSE(Playing(kArrival));
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(Ambience(), 11);
    EXPECT_TRUE(Looped("SE_RIVERLEFT"));
    EXPECT_EQ(CountPlayed("SE_s3_stingers_character_enter_mill"), 0);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(Music(), 0);
}

// The villain is decided on entering the scene, so each case sets its flags while in the park and
// then leaves and returns. He appears only if the trailer has played and he has not been shown
// yet.
TEST_F(Park, TheVillainShowsOnceOnTheFirstEnterAfterTheRiversideTrailer)
{
    // The row that shows him has to stay last, because the lines after the loop wait for the
    // animation it started and then check that the next visit does not repeat it.
    struct Case {
        bool trailerPlayed;
        bool alreadyPlayed;
        bool shows;
    } const cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trailerPlayed) + std::to_string(c.alreadyPlayed));
        Enter();
        // This field belongs to another scene and is reached by its name. The assertion stops the
        // test if the name cannot be set, since the expectations below would then be about
        // nothing.
        ASSERT_TRUE(SetSceneMember("Screen_09.m_bTrailer2Played", c.trailerPlayed));
        Scene().m_bAniVantrelPlayed = c.alreadyPlayed;
        LeaveAndReturn();
        EXPECT_EQ(Playing(kVillain), c.shows);
        // Comparing with trailerPlayed works for these three rows: the flag stays false in the
        // first, stays true in the second and turns true in the third as soon as the animation
        // starts, not when it ends.
        EXPECT_EQ(Scene().m_bAniVantrelPlayed, c.trailerPlayed);
    }
    // Once only.
    Play("wait anim screen\\screen_03\\ani_vantrel.xml\n");
    LeaveAndReturn();
    EXPECT_FALSE(Playing(kVillain));
}

// --- Close-up 1: the chain and the half roses ------------------------------------------------

TEST_F(Park, HalfRosesWaitForTheChainAndTheLaterRoseOpensTheGate)
{
    // The two roses go in through the same widget in either order, and the gate opens when the
    // animation of the rose used second has ended. The overlapping rows put the second rose in
    // early, so that the end of the first animation comes when both roses are already used.
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        bool overlapping;  // the second while the first still plays
    } const cases[] = {
        {"1 then 2", "inventory_half_rose_1", "inventory_half_rose_2", false},
        {"2 then 1", "inventory_half_rose_2", "inventory_half_rose_1", false},
        {"2 during 1", "inventory_half_rose_1", "inventory_half_rose_2", true},
        {"1 during 2", "inventory_half_rose_2", "inventory_half_rose_1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give("inventory_half_rose_1");
        Give("inventory_half_rose_2");
        Give("inventory_gas-jet");
        OpenZoom(1);
        // Refused while the chain holds: nothing consumed.
        ClearMessage();
        Use(c.first, "z1_Target_use_gas-jet");
        EXPECT_EQ(Message(), "Chains interfere me.");
        EXPECT_TRUE(Has(c.first));
        // A refused item stays on the cursor. It is taken off here so that the next use can pick a
        // different item from the bar.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Use("inventory_gas-jet", "z1_Target_use_gas-jet");
        EXPECT_TRUE(Scene().m_bZ1GasJetUsed);
        // The gas jet stays in the bar because the corn in the popcorn stand still needs it. The
        // zone stays as well, since the roses are put into this same widget once the chain is
        // gone.
        EXPECT_TRUE(Has("inventory_gas-jet"));
        EXPECT_TRUE(Scene().IsTarget("z1_Target_use_gas-jet"));
        Play("wait anim screen\\screen_03\\zoom_1\\z1_use_gas-jet.xml\n");
        EXPECT_FALSE(Visible("chain_z1"));

        Use(c.first, "z1_Target_use_gas-jet");
        EXPECT_FALSE(Has(c.first));
        // The string object makes this a comparison of the text and not of two pointers. In the
        // case "2 during 1" it gives true, so the first animation waited for is kRose1 and the
        // second kRose2.
        const bool firstIsOne = std::string(c.first) == "inventory_half_rose_1";
        const char* firstAnimation = firstIsOne ? kRose1 : kRose2;
        const char* secondAnimation = firstIsOne ? kRose2 : kRose1;
        if (!c.overlapping)
            Play(std::string("wait anim ") + firstAnimation + "\n");
        EXPECT_FALSE(Scene().m_bZ1DoorOpened);
        // Rose 2 alone shows item_z1, rose 1 alone does not. In the overlapping cases this is read
        // while the first animation still plays, so the widget follows the use of the rose and not
        // the end of its animation.
        EXPECT_EQ(Visible("item_z1"), !firstIsOne);
        Use(c.second, "z1_Target_use_gas-jet");
        if (c.overlapping) {
            // The first ends while the second plays: the gate waits.
            Play(std::string("wait anim ") + firstAnimation + "\n");
            // Guards the next check: a closed gate proves something only while the second
            // animation is really still running.
            ASSERT_TRUE(Playing(secondAnimation));
            EXPECT_FALSE(Scene().m_bZ1DoorOpened);
        }
        Play(std::string("wait anim ") + secondAnimation + "\n");
        EXPECT_TRUE(Scene().m_bZ1DoorOpened);
        EXPECT_EQ(CountPlayed("SE_s3z1_door_open"), 1);
        EXPECT_TRUE(Playing("screen\\screen_03\\zoom_1\\z1_door_open.xml"));
        EXPECT_FALSE(Scene().IsTarget("z1_Target_use_gas-jet"));
        // The zones go and park_door_open appears in the moment the gate opens, while the close-up
        // is still on screen. The exit to the next scene is checked only after the close-up has
        // closed by itself, hence the wait on m_bZoom1.
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
        EXPECT_TRUE(Visible("park_door_open"));
        Play("wait Screen_03.m_bZoom1 == 0\nwait 1 s\n");
        EXPECT_TRUE(Visible("Target_screen_11"));
        EXPECT_FALSE(Visible("Target_zoom_1"));
    }
}

// One widget gives two different remarks to an empty hand: about the steel before the chain is
// burnt and about the missing puzzle parts after it. Using the jet again on the burnt chain is
// accepted, and it runs the animation, the sound and the consuming a second time.
TEST_F(Park, TheGasJetOnTheChainAgainReplaysAndConsumesAgain)
{
    Enter();
    Give("inventory_gas-jet");
    OpenZoom(1);
    ClearMessage();
    Play("click z1_Target_use_gas-jet\n");
    EXPECT_EQ(Message(), "Locked? Good steel, too strong to simply take it away.");
    Use("inventory_gas-jet", "z1_Target_use_gas-jet");
    Play("wait anim screen\\screen_03\\zoom_1\\z1_use_gas-jet.xml\n");
    Play("click z1_Target_use_gas-jet\n");
    EXPECT_EQ(Message(), "Parts of puzzles opening the lock are missing.");
    // With the corn roasted too, the consume that runs again is the last.
    Scene().m_bZ2GasJetUsed = true;
    // The first use left the jet in the bar because the corn was still unroasted. Now both uses
    // are marked as done, so the same step takes the item away.
    Use("inventory_gas-jet", "z1_Target_use_gas-jet");
    EXPECT_TRUE(Playing(kChainBurnt));
    EXPECT_EQ(CountPlayed("SE_s3z1_use_gas-jet"), 2);
    EXPECT_FALSE(Has("inventory_gas-jet"));
    Step(10);
    EXPECT_EQ(Carried(), "");
}

// --- Close-up 2: the popcorn stand -----------------------------------------------------------

TEST_F(Park, TheStandOpensOnlyToTheFeruleAndTheCornGivesTheButton)
{
    // The ferule must be the last row: it opens the stand and removes the door zone, so a row
    // after it would have nothing to click. The chisel row differs from the screwdriver row in
    // that the refusal is silent.
    struct Case {
        const char* hold;  // "": nothing held
        const char* message;
        bool opened;
    } const cases[] = {
        {"", "Locked from inside, something thin could help open the catch.", false},
        {"inventory_screwdriver", "It's too thick and does not fit here. It won't help open the catch.", false},
        {"inventory_chisel", "", false},
        {"inventory_ferule", "", true},
    };
    Enter();
    for (const char* item : {"inventory_screwdriver", "inventory_chisel", "inventory_ferule", "inventory_gas-jet"})
        Give(item);
    OpenZoom(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        ClearMessage();
        if (*c.hold != '\0')
            Click(c.hold);
        // Covers the first row too, where the expected text is empty because nothing was picked
        // up. If the pick failed, the click on the door would test the wrong thing, so the case
        // stops here.
        ASSERT_EQ(Carried(), c.hold);
        Click("z2_Target_door");
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(Scene().m_bPinUsed, c.opened);
        // Only the ferule is used up.
        if (*c.hold != '\0') {
            EXPECT_EQ(Has(c.hold), !c.opened);
        }
        // Drops whatever the door refused, so the next row starts with an empty cursor and its
        // click on the bar picks its own item.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Step(10);
    }
    // Ten steps have run since the click on the door, so either sign is accepted: an animation
    // still running, or the opening sound counted exactly once.
    EXPECT_TRUE(Playing("screen\\screen_03\\zoom_2\\z2_screwdriver.xml") ||
                CountPlayed("SE_s3z2_use_pin") == 1);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_door"));
    EXPECT_TRUE(Visible("popcorn_open_z2"));
    ClearMessage();
    // Both zones are clicked in one script, and only the remark left after the second click is
    // compared.
    Play("click z2_Target_glass\nclick z2_Target_gas\n");
    EXPECT_EQ(Message(),
              "I wonder how could I take button from this button from corn? Maybe heating and roasting will help?");
    Play("wait anim screen\\screen_03\\zoom_2\\z2_use_pin.xml\nclick z2_chisel\n");
    EXPECT_TRUE(Scene().m_bChiselTaken);
    // With the chisel taken but the button still inside, the stand remains a zone in the main
    // view. It goes only when both are taken, which the click on the button below brings about.
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_2"));
    Use("inventory_gas-jet", "z2_Target_gas");
    EXPECT_TRUE(Scene().m_bZ2GasJetUsed);
    EXPECT_TRUE(Visible("popcorn_z2"));
    EXPECT_FALSE(Scene().IsTarget("z2_Target_gas"));
    Play("wait anim screen\\screen_03\\zoom_2\\z2_use_gas-jet.xml\nclick z2_button\n");
    EXPECT_TRUE(Scene().m_bButtonTaken);
    // Both taken: the stand is done.
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    // The stand closes through the large frame. The lantern in close-up 4 uses m_pMiniZoomFrame
    // instead, and its test checks that this one stays idle there.
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    Play("wait Screen_03.m_bZoom2 == 0\nwait 1 s\n");
    EXPECT_TRUE(Has("inventory_elephant_button"));
    EXPECT_TRUE(Has("inventory_chisel"));
}

// --- Close-up 3: the box, the fan, the nails and the door -----------------------------------

TEST_F(Park, TheDoorAnswersByTheFanAndTheNails)
{
    // Both the fan and two pulls are needed. With neither complete the answer is the plain one, as
    // for no fan and 1 pull; with only one of them complete the remark names what is still in the
    // way. The row that opens the door comes last because the lines after the loop wait for its
    // close-up to close.
    struct Case {
        bool fan;
        int pulls;
        const char* message;
        bool opens;
    } const cases[] = {
        {false, 0, "It's locked.", false},
        {false, 1, "It's locked.", false},
        {false, 2, "Locked. Watermill fan for ornament is missing.", false},
        {true, 1, "Nailed stick prevents door from opening.", false},
        {true, 2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fan) + " " + std::to_string(c.pulls));
        // A bool turns into "0" or "1" here, the form the saved attributes use. The row with the
        // fan and one pull becomes "m_iCurState=1 m_bZ3MillUsed=1 m_iClawHammerUsed=1".
        Enter("m_iCurState=1 m_bZ3MillUsed=" + std::to_string(c.fan) +
              " m_iClawHammerUsed=" + std::to_string(c.pulls));
        OpenZoom(3);
        ClearMessage();
        Click("z3_Target_use_mill");
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(Scene().m_bZ3OpenDoorPlayed, c.opens);
        // Exactly one of the two sounds is expected per click: the opening one when the door gives
        // way, the other when it stays shut.
        EXPECT_EQ(CountPlayed(c.opens ? "SE_s3z3_open_door" : "SE_s3z3_click_door"), 1);
        EXPECT_EQ(Scene().IsTarget("Target_zoom_3"), !c.opens);
        EXPECT_EQ(Visible("stics_z3"), c.pulls < 2);
    }
    Play("wait Screen_03.m_bZoom3 == 0\nwait 1 s\n");
    EXPECT_TRUE(Visible("Target_screen_08"));
    EXPECT_FALSE(Visible("Target_zoom_3"));
}

// The box takes two separate clicks on the same widget, first to put the button in and then to
// open the cover, and only then does the fan become a zone. The fan is not an inventory item: the
// scene's own widget is carried on the cursor.
TEST_F(Park, TheButtonOpensTheCoverAndTheFanRidesTheCursorOntoTheMill)
{
    Enter();
    Give("inventory_elephant_button");
    Give("inventory_chisel");
    Give("inventory_star");
    OpenZoom(3);
    ClearMessage();
    Click("z3_Target_use_elephant_button");
    EXPECT_EQ(Message(), "A box is missing a button to open.");
    Use("inventory_elephant_button", "z3_Target_use_elephant_button");
    EXPECT_TRUE(Scene().m_bElephantButtonUsed);
    EXPECT_FALSE(Has("inventory_elephant_button"));
    // The button alone does not free the fan. The click on the cover after the button's animation
    // does, as the same check with the opposite result shows below.
    EXPECT_FALSE(Scene().IsTarget("z3_u_mill"));
    Play("wait anim screen\\screen_03\\zoom_3\\z3_use_elephant_button.xml\nclick z3_Target_use_elephant_button\n");
    EXPECT_TRUE(Scene().m_bOpenCoverClicked);
    EXPECT_TRUE(Visible("box_open_z3"));
    EXPECT_FALSE(Scene().IsTarget("z3_Target_use_elephant_button"));
    EXPECT_TRUE(Scene().IsTarget("z3_u_mill"));
    // Wrong items on the mill only speak.
    Play("wait anim screen\\screen_03\\zoom_3\\z3_open_cover.xml\n");
    // Both pairs deduce to two const char pointers although the texts differ in length, which lets
    // them share one braced list. An entry added here must have the same pair type.
    for (const auto& [item, message] : {std::pair{"inventory_chisel", "I don't think I am strong enough to open the "
                                                                      "door even with help of wedge. I'd better find "
                                                                      "a smarter way."},
                                        std::pair{"inventory_star", "I think this mill is missing a fan, not a star."}}) {
        Use(item, "z3_Target_use_mill");
        EXPECT_EQ(Message(), message);
        EXPECT_TRUE(Has(item));
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
    }
    Click("z3_u_mill");
    EXPECT_EQ(Carried(), "z3_u_mill");
    // The steps between the two clicks show that the fan stays on the cursor by itself until it is
    // put somewhere.
    Step(10);
    EXPECT_EQ(Carried(), "z3_u_mill");
    Click("z3_Target_use_mill");
    Step(10);
    EXPECT_TRUE(Scene().m_bZ3MillUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(CountPlayed("SE_s3z3_use_mill"), 1);
    // Placed, the fan turns transparent and stays a zone.
    EXPECT_EQ(Property("z3_u_mill", "Color"), "0x00000000");
    EXPECT_EQ(Property("z3_u_mill_sh", "Color"), "0x00000000");
    EXPECT_TRUE(Scene().IsTarget("z3_u_mill"));
    EXPECT_TRUE(Scene().IsTarget("z3_Target_use_mill"));
    // The placed fan is still a zone although it is drawn with no colour, so a click on it lifts
    // it onto the cursor again.
    Click("z3_u_mill");
    EXPECT_EQ(Carried(), "z3_u_mill");
}

// The count goes up at the click, but the ferule comes only when the second animation ends.
// Traced: the first click gives 1, the click during the animation leaves it at 1, and the click
// after the animation gives 2 while the ferule is still not taken.
TEST_F(Park, TwoPullsGiveTheFeruleAtTheEndOfTheSecondAndAPullDuringAPullIsSwallowed)
{
    Enter();
    Give("inventory_claw_hammer");
    OpenZoom(3);
    ClearMessage();
    Click("z3_Target_use_gvozdoder");
    EXPECT_EQ(Message(), "It seems like someone nailed down this nameplate in a hurry. But I can't pull out such big "
                         "nails with my bare hands.");
    Use("inventory_claw_hammer", "z3_Target_use_gvozdoder");
    EXPECT_EQ(Scene().m_iClawHammerUsed, 1);
    EXPECT_TRUE(Playing(kPull1));
    // The second click while the first pull plays: nothing, the hammer held.
    Click("z3_Target_use_gvozdoder");
    Step(10);
    EXPECT_EQ(Scene().m_iClawHammerUsed, 1);
    // The sound count confirms that the swallowed click started nothing at all, not merely that
    // the counter stood still.
    EXPECT_EQ(CountPlayed("SE_s3z3_use_gvozdoder"), 1);
    EXPECT_EQ(Carried(), "inventory_claw_hammer");
    Play("wait anim screen\\screen_03\\zoom_3\\z3_use_gvozdoder_1.xml\n");
    EXPECT_FALSE(Scene().m_bFeruleTaken);
    // The hammer is still held after the first pull, so the second one is a plain click without
    // picking it from the bar again. After the last pull it leaves the cursor.
    EXPECT_EQ(Carried(), "inventory_claw_hammer");
    Click("z3_Target_use_gvozdoder");
    EXPECT_EQ(Scene().m_iClawHammerUsed, 2);
    EXPECT_FALSE(Scene().IsTarget("z3_Target_use_gvozdoder"));
    EXPECT_FALSE(Visible("stics_z3"));
    EXPECT_EQ(Carried(), "");
    // The hammer has other uses: it stays in the bar.
    EXPECT_TRUE(Has("inventory_claw_hammer"));
    EXPECT_FALSE(Scene().m_bFeruleTaken);
    // The extra two seconds give the ferule time to reach the bar after the animation has ended.
    Play("wait anim screen\\screen_03\\zoom_3\\z3_use_gvozdoder_2.xml\nwait 2 s\n");
    EXPECT_TRUE(Scene().m_bFeruleTaken);
    EXPECT_TRUE(Has("inventory_ferule"));
    // Reads the same count through the member's name, the way other scenes' values are reached,
    // and so checks that the name leads to this field.
    EXPECT_EQ(GetSceneMember<int>("Screen_03.m_iClawHammerUsed"), 2);
}

// --- Animations cut off by leaving ----------------------------------------------------------

TEST_F(Park, AnArrivalARoseOrAPullCutOffByLeavingCompletesOnTheNextVisit)
{
    // Each row gives the state just before the animation, an action that starts it, and a test of
    // what its end should bring about. The arrival needs no action because entering with "" has
    // already started it. The second pull must stay the last row, since the check after the loop
    // relies on the ferule it leaves in the bar.
    struct Case {
        const char* name;
        const char* progress;
        std::function<void()> start;  // ends with the animation started
        std::function<bool()> done;
    } const cases[] = {
        {"the arrival", "", [] {}, [this] { return !m_app->m_Inventory.IsHudHidden() && Message() == kArrivalRemark; }},
        {"the later rose", "m_iCurState=1 m_bZ1GasJetUsed=1 m_bHalfRose1Used=1",
         [this] {
             Give("inventory_half_rose_2");
             OpenZoom(1);
             Use("inventory_half_rose_2", "z1_Target_use_gas-jet");
         },
         [this] { return Scene().m_bZ1DoorOpened && !Scene().IsTarget("Target_zoom_1"); }},
        {"the second pull", "m_iCurState=1 m_iClawHammerUsed=1",
         [this] {
             Give("inventory_claw_hammer");
             OpenZoom(3);
             Use("inventory_claw_hammer", "z3_Target_use_gvozdoder");
         },
         [this] { return Scene().m_bFeruleTaken && Has("inventory_ferule"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.progress);
        c.start();
        // Empties the message so that the arrival's remark must be spoken after this point to
        // count.
        ClearMessage();
        // Must be false before leaving. Otherwise the result after the return could have been
        // there all along and would say nothing about the cut-off animation.
        EXPECT_FALSE(c.done());
        LeaveAndReturn();
        // Added to the 50 steps of the return, this leaves room for the interrupted animation to
        // be completed on the new visit.
        Step(300);
        EXPECT_TRUE(c.done());
    }
    // Completed once: another visit gives no second ferule.
    m_app->m_Inventory.RemoveItem("inventory_ferule");
    // The ferule was taken out of the bar just before, so if the end of the second pull were
    // carried out again on this visit, the item would reappear and be noticed.
    LeaveAndReturn();
    Step(300);
    EXPECT_FALSE(Has("inventory_ferule"));
}

// --- The pull count read from a save --------------------------------------------------------

TEST_F(Park, ThePullCountFromASaveIsHeldToThePullsThereAre)
{
    // The value read is kept within 0 to 2: -4 becomes 0, 3 and the largest int become 2, and 1
    // and 2 pass unchanged.
    struct Case {
        const char* saved;
        int read;
    } const cases[] = {{"-4", 0}, {"1", 1}, {"2", 2}, {"3", 2}, {"2147483647", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Enter(std::string("m_iCurState=1 m_bZ3MillUsed=1 m_iClawHammerUsed=") + c.saved);
        EXPECT_EQ(Scene().m_iClawHammerUsed, c.read);
        // The door follows the count read.
        OpenZoom(3);
        ClearMessage();
        Click("z3_Target_use_mill");
        // The fan is given as placed in every row, so the count alone decides. A saved 3 is read
        // as 2 and opens the door, while a saved -4 is read as 0 and leaves it shut.
        EXPECT_EQ(Scene().m_bZ3OpenDoorPlayed, c.read >= 2);
    }
    // The hammer is kept for its other uses whatever a save said.
    EXPECT_LT(Scene().m_iClawHammerUsed, 3);
}

// --- Close-up 4: the lantern, from a saved open state ---------------------------------------

TEST_F(Park, TheLanternOpensOnlyFromASavedFlagInTheSmallFrameAndGivesItsHandle)
{
    // The lantern has no zone in the main view to click, as the check below shows, so the test
    // gets in by giving its close-up as already open.
    Enter("m_iCurState=1 m_bZoom4=1 m_bZoom3=0");
    EXPECT_TRUE(Scene().m_bZoom4);
    EXPECT_TRUE(Visible("z4_back"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_4"));
    EXPECT_EQ(Property("z4_back", "Layer"), "11");
    // Its hint points at a fixed place and keeps the charge.
    THintManager& hints = m_app->m_HintManager;
    // Sets both coordinates to a value outside the screen first, so that the numbers compared
    // below must have been written by this hint.
    hints.m_HintTarget[0] = hints.m_HintTarget[1] = -1.0f;
    EXPECT_FALSE(Hint());
    EXPECT_EQ(hints.m_HintTarget[0], 112.0f);
    EXPECT_EQ(hints.m_HintTarget[1], 273.0f);
    EXPECT_TRUE(Scene().m_bZoom4);
    // The map's closing leaves it.
    Scene().CloseAllZooms();
    EXPECT_TRUE(Scene().m_bZoom4);
    EXPECT_TRUE(Visible("z4_back"));

    Give("inventory_oil");
    ClearMessage();
    // The lantern has to be worked in a fixed order: oil on the rust, then the lamp, then the
    // catch. Each step makes the next zone available, and the clicks made too early only bring a
    // remark.
    Play("click z4_Target_rust\n");
    EXPECT_EQ(Message(), "I see that latern loosened in the past but now it's too rusty.");
    Play("click z4_Target_click_catch\n");
    EXPECT_EQ(Message(), "The handle is pressed to the wall.");
    Use("inventory_oil", "z4_Target_rust");
    EXPECT_TRUE(Scene().m_bOilUsed);
    EXPECT_FALSE(Has("inventory_oil"));
    EXPECT_TRUE(Scene().IsTarget("z4_Target_lamp"));
    // Every stage waits for the animation of the one before it and clicks the next zone only then.
    // The flags are set by the click itself, so they are checked before the following wait.
    Play("wait anim screen\\screen_03\\zoom_4\\z4_use_oil.xml\nclick z4_Target_lamp\n");
    EXPECT_TRUE(Scene().m_bLampClicked);
    EXPECT_TRUE(Scene().IsTarget("z4_Target_catch"));
    Play("wait anim screen\\screen_03\\zoom_4\\z4_click_lamp.xml\nclick z4_Target_catch\n");
    EXPECT_TRUE(Scene().m_bCatchTaken);
    // The small frame closes this close-up, and the large one must not start its own closing.
    EXPECT_TRUE(m_app->m_pMiniZoomFrame->IsTailPlaying());
    EXPECT_FALSE(m_app->m_pZoomFrame->IsTailPlaying());
    Play("wait Screen_03.m_bZoom4 == 0\nwait 1 s\n");
    EXPECT_TRUE(Has("inventory_lantern_handle"));
}

// --- Exits and the refresher ---------------------------------------------------------------

TEST_F(Park, ExitsIgnoreHeldItemsAndTheSuitcaseZoneGoesOnceItIsOpened)
{
    // Both doors are given as open so that the exits behind them are there to be clicked too; a
    // closed door would leave its exit hidden.
    Enter("m_iCurState=1 m_bZ1DoorOpened=1 m_bZ3OpenDoorPlayed=1");
    Give("inventory_chisel");
    for (const char* exit : {"Target_Back", "Target_screen_04", "Target_screen_08", "Target_screen_11", "Target_p1"}) {
        SCOPED_TRACE(exit);
        Play(std::string("use inventory_chisel on ") + exit + "\nwait 1 s\n");
        // A second after the click the game must still be in the park, so a held item keeps every
        // one of these exits from being followed.
        EXPECT_EQ(GameApp::GetState(), kPark);
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Step(10);
        // The chisel has to be back in the bar before the next pass can pick it up again, so the
        // loop waits until it has landed.
        WaitLanded("inventory_chisel");
    }
    EXPECT_TRUE(Visible("Target_p1"));
    ASSERT_TRUE(SetSceneMember("Screen_03P1.m_iCurState", 1));
    // Changing the suitcase's state does not touch the park's widgets by itself. Its zone and its
    // sparkle disappear only when the refresher runs.
    Scene().RefreshSceneWidgets();
    EXPECT_FALSE(Visible("Target_p1"));
    EXPECT_FALSE(Visible("Particle_p1"));
    // The counterpart of the loop above: the same exit followed with an empty hand does lead on to
    // the shop.
    Play("click Target_screen_11\nwait state 27\n");
}

TEST_F(Park, TheRefresherFollowsTheFlagsAndSparklesOffHideEveryParticle)
{
    using T = TScreen_03;
    // The shown column holds what is expected with sparkles on, and a row lists only the widgets
    // it is about. Both roses in are enough to show park_door_open, while the exit
    // Target_screen_11 needs m_bZ1DoorOpened, so those two have separate rows.
    struct Case {
        const char* name;
        std::vector<bool T::*> flags;
        std::vector<std::pair<const char*, bool>> shown;
    } const cases[] = {
        {"new", {},
         {{"Particle_p1", true}, {"Particle_zoom_1", true}, {"Particle_zoom_2", true}, {"Particle_zoom_3", true},
          {"Particle_zoom_4", false}, {"Target_zoom_1", true}, {"Target_screen_11", false}, {"Target_zoom_3", true},
          {"Target_screen_08", false}, {"park_door_open", false}, {"chain_z1", true}, {"item_z1", false},
          {"door_close_z1", true}, {"popcorn_close_z2", true}, {"popcorn_open_z2", false}, {"popcorn_z2", false},
          {"stics_z3", true}, {"box_close_z3", true}, {"box_open_z3", false}, {"door_close_z3", true},
          {"door_open_z3", false}}},
        {"chain gone, rose 2 in", {&T::m_bZ1GasJetUsed, &T::m_bHalfRose2Used},
         {{"chain_z1", false}, {"item_z1", true}, {"park_door_open", false}}},
        {"both roses", {&T::m_bHalfRose1Used, &T::m_bHalfRose2Used},
         {{"item_z1", false}, {"park_door_open", true}, {"door_close_z1", false}}},
        {"gate open", {&T::m_bZ1DoorOpened},
         {{"Particle_zoom_1", false}, {"Target_zoom_1", false}, {"Target_screen_11", true}}},
        {"stand open, corn roasted", {&T::m_bPinUsed, &T::m_bZ2GasJetUsed},
         {{"popcorn_close_z2", false}, {"popcorn_open_z2", true}, {"popcorn_z2", true}, {"Particle_zoom_2", true}}},
        {"button only", {&T::m_bButtonTaken}, {{"Particle_zoom_2", true}}},
        {"stand emptied", {&T::m_bButtonTaken, &T::m_bChiselTaken}, {{"Particle_zoom_2", false}}},
        {"cover open", {&T::m_bOpenCoverClicked}, {{"box_close_z3", false}, {"box_open_z3", true}}},
        {"mill door open", {&T::m_bZ3OpenDoorPlayed},
         {{"Particle_zoom_3", false}, {"Target_zoom_3", false}, {"Target_screen_08", true}, {"door_open_z3", true},
          {"door_close_z3", false}}},
    };
    Enter();
    TScreen_03& scene = Scene();
    // What the refresher shows in a close-up shows while the close-up is open.
    scene.m_bZoom1 = scene.m_bZoom2 = scene.m_bZoom3 = scene.m_bZoom4 = true;
    for (const bool sparkles : {true, false}) {
        m_app->GetMenu()->m_Difficulty.m_iOptions = sparkles ? TDifficulty::kDefaultOptions : kNoSparkles;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sparkles ? "" : ", sparkles off"));
            // Everything runs in one game, so the flags of the previous row are cleared before
            // those of this one are set. A flag newly used in a row must be added to this list as
            // well, or it stays set for the rows that follow.
            for (bool T::*flag : {&T::m_bZ1GasJetUsed, &T::m_bHalfRose1Used, &T::m_bHalfRose2Used,
                                  &T::m_bZ1DoorOpened, &T::m_bPinUsed, &T::m_bZ2GasJetUsed, &T::m_bButtonTaken,
                                  &T::m_bChiselTaken, &T::m_bOpenCoverClicked, &T::m_bZ3OpenDoorPlayed})
                scene.*flag = false;
            for (bool T::*flag : c.flags)
                scene.*flag = true;
            scene.RefreshSceneWidgets();
            for (const auto& [widget, shown] : c.shown) {
                // Searching backwards from position 0 can match only at the very start, so this is
                // a prefix test. "Particle_p1" gives 0 and counts as a particle, while
                // "park_door_open" is not found and does not.
                const bool particle = std::string_view(widget).rfind("Particle_", 0) == 0;
                // With sparkles off, Particle_zoom_1 is expected hidden even where its row says
                // shown, while Target_zoom_1 keeps the value of its row in both passes.
                EXPECT_EQ(Visible(Find(widget)), shown && (sparkles || !particle)) << widget;
            }
        }
    }
    // The nails: the stick stays until the second pull.
    scene.m_iClawHammerUsed = 1;
    scene.RefreshSceneWidgets();
    EXPECT_TRUE(Visible(Find("stics_z3")));
    scene.m_iClawHammerUsed = 2;
    scene.RefreshSceneWidgets();
    EXPECT_FALSE(Visible(Find("stics_z3")));
}

// --- The save element ----------------------------------------------------------------------

TEST_F(Park, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter("m_iCurState=1 m_bPinUsed=1 m_iClawHammerUsed=1");
    const std::string path = m_home.String() + "/park.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // The state is held in two nested elements of the same name, and the attributes and children
    // compared below are those of the inner one. The save has to be made first, since the root
    // read here is the one it fills.
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_03State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_03State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    // Attributes are walked in the order they stand in the element and joined into one text, so a
    // changed order fails the comparison just as a missing or an added one does.
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // Cuts the text before m_fAchievementTimeGameStart, so that attribute and whatever follows it
    // are not compared. If the attribute were absent, the whole text would remain with its
    // trailing space and the comparison would fail.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bZoom4=0 m_bLampClicked=0 m_bCatchTaken=0 m_bOilUsed=0 "
              "m_bPinUsed=1 m_bZ1GasJetUsed=0 m_bZ2GasJetUsed=0 m_bButtonTaken=0 m_bChiselTaken=0 "
              "m_bHalfRose1Used=0 m_bHalfRose2Used=0 m_bZ1DoorOpened=0 m_bElephantButtonUsed=0 "
              "m_bOpenCoverClicked=0 m_bZ3MillUsed=0 m_bFeruleTaken=0 m_iClawHammerUsed=1 m_bZ3OpenDoorPlayed=0 "
              "m_bAniVantrelPlayed=0");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children,
              "ani_after_start ani_vantrel z1_use_puzzle1 z1_use_puzzle2 z1_door_open z1_use_gas-jet z2_use_pin "
              "z2_use_gas-jet z3_open_cover z3_use_elephant_button z3_use_gvozdoder_1 z3_use_gvozdoder_2 "
              "z3_use_gvozdoder_3 z3_use_mill z3_open_door z4_use_oil z4_click_lamp HiddenObjectGame ");
}

// --- Hints ---------------------------------------------------------------------------------

TEST_F(Park, TheHintChainUsesTheChargeOnlyInsideACloseUp)
{
    // The charge is used only when the hint finds something to do inside the open close-up. In the
    // gate row with the ferule there is nothing to do at the gate, so the hint closes close-up 1,
    // points at the popcorn stand in the main view and keeps the charge.
    struct Case {
        const char* name;
        const char* progress;
        std::vector<const char*> items;
        int zoom;  // 0: none open
        bool chargeUsed;
        const char* pointed;  // null: no point
        const char* dragged;  // null: no drag
        bool zoomStaysOpen;
    } const cases[] = {
        {"gas jet on the chain", "", {"inventory_gas-jet"}, 1, true, "z1_Target_use_gas-jet", nullptr, true},
        {"rose 2 into the lock", "m_bZ1GasJetUsed=1", {"inventory_half_rose_2"}, 1, true, "z1_Target_use_gas-jet",
         nullptr, true},
        {"gate: nothing to do, closed; the stand next", "", {"inventory_ferule"}, 1, false, "Target_zoom_2", nullptr,
         false},
        {"ferule on the stand", "", {"inventory_ferule"}, 2, true, "z2_Target_door", nullptr, true},
        {"stand open: the burner", "m_bPinUsed=1 m_bChiselTaken=1", {"inventory_gas-jet"}, 2, true,
         "z2_Target_gas", nullptr, true},
        {"the fan onto the mill", "m_bElephantButtonUsed=1 m_bOpenCoverClicked=1", {}, 3, true, "z3_u_mill",
         "z3_Target_use_mill", true},
        {"the hammer on the nameplate", "", {"inventory_claw_hammer"}, 3, true, "z3_Target_use_gvozdoder", nullptr,
         true},
        {"the open door", "m_bZ3MillUsed=1 m_iClawHammerUsed=2", {}, 3, true, "z3_Target_use_mill", nullptr, true},
        {"the box in the main view", "", {"inventory_elephant_button"}, 0, false, "Target_zoom_3", nullptr, false},
        {"the gate in the main view", "", {"inventory_gas-jet"}, 0, false, "Target_zoom_1", nullptr, false},
        {"nothing here: the fallback", "", {}, 0, false, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(std::string("m_iCurState=1 ") + c.progress);
        // Items are given after Enter because each Enter starts a new game.
        for (const char* item : c.items)
            Give(item);
        if (c.zoom != 0)
            OpenZoom(c.zoom);
        THintManager& hints = m_app->m_HintManager;
        // Resets both points for each case, so that a match below must come from this hint and not
        // from the row before.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        EXPECT_EQ(Hint(), c.chargeUsed);
        if (c.pointed != nullptr) {
            // Only asks that the point falls on the named widget, so moving a widget together with
            // its hint does not break the test.
            EXPECT_TRUE(Covers(c.pointed, hints.m_HintTarget)) << c.pointed;
        }
        if (c.dragged != nullptr) {
            EXPECT_TRUE(Covers(c.dragged, hints.m_DragTarget)) << c.dragged;
        }
        if (c.zoom != 0) {
            // Skipped when no close-up was opened, where zoomStaysOpen has no meaning.
            EXPECT_EQ(Scene().IsZoomOpen(c.zoom), c.zoomStaysOpen);
        }
    }
}

// --- The work query and the ways the hint offers: the neighbours decide ------------------

template <TGameState State>
class TParkNeighbour : public TNeighbour<State> {
public:
    // Ties the names in kMembers to this object's fields, so that code asking for a member by its
    // name finds it here. All the neighbours share this one template, so each of them carries the
    // field.
    TParkNeighbour() { this->BindMembers(this, kMembers); }
    // What the shell reads of the street.
    bool m_bMapTaken = false;
    static constexpr std::array<TMemberRow<TParkNeighbour>, 1> kMembers{
        {TMemberRow<TParkNeighbour>::Bool("m_bMapTaken", &TParkNeighbour::m_bMapTaken)}};
};

// The park stays the real scene and its neighbours are replaced, so a test can decide through
// m_bWork what each of them answers when the park asks whether there is anything to do.
class ParkWork : public Park {
protected:
    void RegisterClasses() override
    {
        Park::RegisterClasses();
        RegisterStandIns<TParkNeighbour, kSuitcase, kStreet, kFruitStreet, kWatermill, kShop>();
    }
    // The order of these five is the same as in the tables of the test below. They are all plain
    // bools, so the compiler would not notice two of them swapped.
    void SetWork(bool suitcase, bool street, bool fruit, bool mill, bool shop)
    {
        Neighbour<kSuitcase>().m_bWork = suitcase;
        Neighbour<kStreet>().m_bWork = street;
        Neighbour<kFruitStreet>().m_bWork = fruit;
        Neighbour<kWatermill>().m_bWork = mill;
        Neighbour<kShop>().m_bWork = shop;
    }
};

// Flag value 1 asks the suitcase and value 2 the scenes that can be walked to; 3 asks both and 0
// neither. The street counts at all times, but the mill only with its door open and the shop only
// with the gate open: with flags 3 a working mill gives false behind a shut door and true behind
// an open one.
TEST_F(ParkWork, FlagOneAsksTheSuitcaseFlagTwoTheOpenNeighboursAndTheHintPointsAtTheFirstWayWithWork)
{
    struct Case {
        int flags;
        bool ownWork;  // the hammer held with the nails in
        bool suitcase, street, fruit, mill, shop;
        bool gateOpen, doorOpen;
        bool work;
    } const cases[] = {
        {0, true, false, false, false, false, false, false, false, true},
        {0, false, true, true, true, true, true, true, true, false},
        {1, false, true, false, false, false, false, false, false, true},
        {1, false, false, true, true, false, false, false, false, false},
        {2, false, true, false, false, false, false, false, false, false},
        {2, false, false, true, false, false, false, false, false, true},
        {3, false, false, false, false, true, false, false, false, false},
        {3, false, false, false, false, true, false, false, true, true},
        {3, false, false, false, false, false, true, false, false, false},
        {3, false, false, false, false, false, true, true, false, true},
        {3, false, false, false, false, false, false, true, true, false},
    };
    Enter();
    TScreen_03& scene = Scene();
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " work " + std::to_string(c.work));
        // The game is entered once for all rows, so a hammer given by an earlier row is removed
        // first. With no nail pulled yet, holding the hammer is the park's own work.
        m_app->m_Inventory.RemoveItem("inventory_claw_hammer");
        if (c.ownWork)
            Give("inventory_claw_hammer");
        SetWork(c.suitcase, c.street, c.fruit, c.mill, c.shop);
        scene.m_bZ1DoorOpened = c.gateOpen;
        scene.m_bZ3OpenDoorPlayed = c.doorOpen;
        std::vector<int> visited;
        EXPECT_EQ(scene.HasSomethingToDo(visited, c.flags), c.work);
        // Asks again with the same list and expects false even where the first answer was true. A
        // scene already in the list is not asked twice, which ends the query when the neighbours
        // lead back to one another.
        EXPECT_FALSE(scene.HasSomethingToDo(visited, c.flags));
    }
    // Leaves the park without work of its own whatever the last row did, so the hints further down
    // have to choose among the ways out.
    m_app->m_Inventory.RemoveItem("inventory_claw_hammer");
    // What the map reaches: the mill, the gate, the street, the fruit
    // street; the suitcase is not walked from here.
    scene.m_bZ1DoorOpened = scene.m_bZ3OpenDoorPlayed = true;
    std::vector<int> reachable;
    scene.CollectReachableScenes(reachable);
    // The numbers are scene numbers and not the game states used above. The park itself, 103,
    // comes first; 108 and 111 stand behind the mill door and the gate, so they are missing from
    // the second list, where both are shut.
    EXPECT_EQ(reachable, (std::vector<int>{103, 108, 111, 102, 104}));
    scene.m_bZ1DoorOpened = scene.m_bZ3OpenDoorPlayed = false;
    reachable.clear();
    scene.CollectReachableScenes(reachable);
    EXPECT_EQ(reachable, (std::vector<int>{103, 102, 104}));

    // The hint's ways in their order, the charge kept; the street is no way
    // the hint offers.
    struct Way {
        // The rows set several neighbours to work at once in order to show which one wins: the
        // suitcase comes before all the others, and the shop behind the gate before the fruit
        // street. With the gate shut the third row falls through to the fruit street.
        bool suitcase, street, fruit, mill, shop;
        bool open;
        const char* pointed;  // null: the fallback
    } const ways[] = {
        {true, false, true, true, true, true, "Target_p1"},
        {false, false, true, false, true, true, "Target_screen_11"},
        {false, false, true, false, true, false, "Target_screen_04"},
        {false, false, false, true, false, true, "Target_screen_08"},
        {false, false, false, true, false, false, nullptr},
        {false, true, false, false, false, true, nullptr},
    };
    THintManager& hints = m_app->m_HintManager;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.pointed != nullptr ? way.pointed : "fallback");
        SetWork(way.suitcase, way.street, way.fruit, way.mill, way.shop);
        scene.m_bZ1DoorOpened = scene.m_bZ3OpenDoorPlayed = way.open;
        // The flags were written directly, so the exits must be brought in line with them before
        // the hint is asked to point at one.
        scene.RefreshSceneWidgets();
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = -1.0f;
        EXPECT_FALSE(Hint());
        if (way.pointed != nullptr) {
            EXPECT_TRUE(Covers(way.pointed, hints.m_HintTarget));
        } else {
            // The value set before the hint is still there, which shows that the fallback wrote no
            // point at all. Exact comparison is fine because nothing has been computed from it.
            EXPECT_EQ(hints.m_HintTarget[0], -1.0f);
        }
    }
}

} // namespace
} // namespace SceneTest
