/*
 * Runs a park scene of a point-and-click game from constant tables that the constructor hands to
 * the base and binds to handlers. A click, together with whatever the cursor holds, picks a
 * handler, which plays an animation, sets a saved flag, spends the item and adds or removes
 * targets. RefreshScene then derives what is visible from those flags alone, so a loaded save and
 * a live game show the same picture. Steps that must wait for an animation finish in its end
 * callback. CloseUpStep reads the same flags to tell the hint and the work query what is still to
 * do.
 */
#include "scenes/Screen_03.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/SceneMembers.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_03;

// The screens around the park.
constexpr TGameState kStreet = STATE_SCREEN_02;
constexpr TGameState kSuitcase = 14;
constexpr TGameState kFruitStreet = 15;
constexpr TGameState kWatermill = 21;
constexpr TGameState kShop = 27;

// Cursor numbers for the ways on in kTargets: the gate has its own, while the fruit street and the
// watermill share the other.
constexpr int kCursorExitForward = 6;
constexpr int kCursorExitGate = 10;

// The lantern's close-up has no zone; its hint goes to this point.
constexpr int kLanternHintX = 112;
constexpr int kLanternHintY = 273;

// The paths are shared between Play and kAnimations, and the rose and pull ones are also looked up
// with Find to see whether they still run. A path changed in one place only would break that
// match.
constexpr const char* kArrival = "screen\\screen_03\\ani_after_start.xml";
constexpr const char* kVillain = "screen\\screen_03\\ani_vantrel.xml";
constexpr const char* kRose1 = "screen\\screen_03\\zoom_1\\z1_use_puzzle1.xml";
constexpr const char* kRose2 = "screen\\screen_03\\zoom_1\\z1_use_puzzle2.xml";
constexpr const char* kGateOpen = "screen\\screen_03\\zoom_1\\z1_door_open.xml";
constexpr const char* kChainBurnt = "screen\\screen_03\\zoom_1\\z1_use_gas-jet.xml";
constexpr const char* kStandOpen = "screen\\screen_03\\zoom_2\\z2_use_pin.xml";
constexpr const char* kCornRoasted = "screen\\screen_03\\zoom_2\\z2_use_gas-jet.xml";
constexpr const char* kCoverOpen = "screen\\screen_03\\zoom_3\\z3_open_cover.xml";
constexpr const char* kButtonOnBox = "screen\\screen_03\\zoom_3\\z3_use_elephant_button.xml";
constexpr const char* kPull1 = "screen\\screen_03\\zoom_3\\z3_use_gvozdoder_1.xml";
constexpr const char* kPull2 = "screen\\screen_03\\zoom_3\\z3_use_gvozdoder_2.xml";
constexpr const char* kPull3 = "screen\\screen_03\\zoom_3\\z3_use_gvozdoder_3.xml";
// OnPullNails builds the path from this prefix, the pull count and ".xml". With a count of 1 the
// result must equal kPull1 letter for letter, or IsNailPullPlaying would not find the running
// animation.
constexpr const char* kPullPrefix = "screen\\screen_03\\zoom_3\\z3_use_gvozdoder_";
constexpr const char* kFanOnMill = "screen\\screen_03\\zoom_3\\z3_use_mill.xml";
constexpr const char* kMillDoorOpen = "screen\\screen_03\\zoom_3\\z3_open_door.xml";
constexpr const char* kMillDoorShut = "screen\\screen_03\\zoom_3\\z3_click_door1.xml";
constexpr const char* kOilOnRust = "screen\\screen_03\\zoom_4\\z4_use_oil.xml";
constexpr const char* kLampClicked = "screen\\screen_03\\zoom_4\\z4_click_lamp.xml";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 4> kCloseUps{{
    {"screen\\screen_03\\zoom_1\\layout.xml", 1, 110, 170, nullptr},  // the park gate
    {"screen\\screen_03\\zoom_2\\layout.xml", 1, 370, 440, nullptr},  // the popcorn stand
    {"screen\\screen_03\\zoom_3\\layout.xml", 1, 830, 360, nullptr},  // the watermill door
    {"screen\\screen_03\\zoom_4\\layout.xml", 2, 680, 330, nullptr},  // the lantern
}};

// Targets the scene starts with. The lamp, the lantern's catch and the fan are missing on purpose:
// OnOilOnRust, OnLamp and OnBox add them when their turn comes.
constexpr std::array<TTargetRow, 17> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_p1", kCursorZoom},
    {"Target_screen_04", kCursorExitForward},
    {"Target_screen_08", kCursorExitForward},
    {"Target_screen_11", kCursorExitGate},
    {"z1_Target_use_gas-jet", kCursorAction},
    {"z2_Target_door", kCursorAction},
    {"z2_Target_glass", kCursorAction},
    {"z2_Target_gas", kCursorAction},
    {"z3_Target_use_elephant_button", kCursorAction},
    {"z3_Target_use_gvozdoder", kCursorAction},
    {"z3_Target_use_mill", kCursorAction},
    {"z4_Target_click_catch", kCursorAction},
    {"z4_Target_rust", kCursorAction},
}};

// The rows carry no condition. The gate and the watermill are held shut by RefreshScene, which
// hides their targets until m_bZ1DoorOpened and m_bZ3OpenDoorPlayed are set.
constexpr std::array<TExitRow, 5> kExits{{
    {"Target_Back", kStreet},
    {"Target_screen_04", kFruitStreet},
    {"Target_screen_08", kWatermill},
    {"Target_screen_11", kShop},
    {"Target_p1", kSuitcase},
}};

constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_03_b", "a_bfly_03", 3}}};

// The tester's items, twice where the game gives them twice.
constexpr std::array<TItemRow, 15> kTesterItems{{
    {"inventory_oil", "Oil"},
    {"inventory_ferule", "Ferule"},
    {"inventory_gas-jet", "Gas Jet"},
    {"inventory_half_rose_1", "Half Rose 1"},
    {"inventory_half_rose_2", "Half Rose 2"},
    {"inventory_elephant_button", "Elephant Button"},
    {"inventory_claw_hammer", "Claw Hammer"},
    {"inventory_torn_bellows", "Torn Bellows"},
    {"inventory_needle_n_thread", "Needle & Thread"},
    {"inventory_chisel", "Chisel"},
    {"inventory_claw_hammer", "Claw Hammer"},
    {"inventory_plate", "Plate"},
    {"inventory_screwdriver", "Screw Driver"},
    {"inventory_chisel", "Chisel"},
    {"inventory_star", "Star"},
}};

constexpr std::array<const char*, 8> kLoops{{
    "screen\\screen_03\\loop.xml",
    "screen\\screen_03\\loop_cloud.xml",
    "screen\\screen_03\\loop_dog.xml",
    "screen\\screen_03\\zoom_1\\z1_loop_light.xml",
    "screen\\screen_03\\zoom_1\\z1_loop.xml",
    "screen\\screen_03\\zoom_2\\z2_loop.xml",
    "screen\\screen_03\\zoom_3\\z3_loop.xml",
    "screen\\screen_03\\zoom_4\\z4_ani_loop.xml",
}};

constexpr std::array<const char*, 1> kLoopSounds{{"SE_RIVERLEFT"}};

// Built and updated, never started here.
constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_03_1", 1031},
    {"screen\\Trailer_03_Isadel_2", 1032},
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 5> kMessages{{
    {"z4_Target_rust", kNothing, "I see that latern loosened in the past but now it's too rusty."},
    {"z2_Target_glass", kAny, "Looks like popcorn was here before."},
    {"z2_Target_gas", kNothing,
     "I wonder how could I take button from this button from corn? Maybe heating and roasting will help?"},
    {"z3_Target_use_mill", "inventory_chisel",
     "I don't think I am strong enough to open the door even with help of wedge. I'd better find a smarter way."},
    {"z3_Target_use_mill", "inventory_star", "I think this mill is missing a fan, not a star."},
}};

// A row is chosen by the target and by what is on the cursor, so one target can have several rows:
// the gate's takes an empty hand, the gas jet and either half rose. The last row expects a scene
// widget, not an inventory item, because OnFan hangs the fan itself on the cursor. Combinations
// that only need a line of text are in kMessages.
constexpr std::array<TClickRow<T>, 19> kClicks{{
    {"z4_Target_click_catch", kAny, &T::OnHandlePressed},
    {"z4_Target_rust", "inventory_oil", &T::OnOilOnRust},
    {"z4_Target_lamp", kAny, &T::OnLamp},
    {"z4_Target_catch", kAny, &T::OnHandleTaken},
    {"z2_Target_door", kNothing, &T::OnLockedStand},
    {"z2_Target_door", "inventory_ferule", &T::OnFeruleOnStand},
    {"z2_Target_door", "inventory_screwdriver", &T::OnScrewdriverOnStand},
    {"z2_Target_gas", "inventory_gas-jet", &T::OnGasJetOnCorn},
    {"z1_Target_use_gas-jet", kNothing, &T::OnGateLock},
    {"z1_Target_use_gas-jet", "inventory_gas-jet", &T::OnGasJetOnChain},
    {"z1_Target_use_gas-jet", "inventory_half_rose_1", &T::OnHalfRose},
    {"z1_Target_use_gas-jet", "inventory_half_rose_2", &T::OnHalfRose},
    {"z3_Target_use_elephant_button", kNothing, &T::OnBox},
    {"z3_Target_use_elephant_button", "inventory_elephant_button", &T::OnButtonOnBox},
    {"z3_Target_use_gvozdoder", kNothing, &T::OnNameplate},
    {"z3_Target_use_gvozdoder", "inventory_claw_hammer", &T::OnPullNails},
    {"z3_u_mill", kAny, &T::OnFan},
    {"z3_Target_use_mill", kNothing, &T::OnMillDoor},
    {"z3_Target_use_mill", "z3_u_mill", &T::OnFanOnMill},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The strings are the attribute names in the save, so renaming one would lose that value from
// existing saves. The m_bZoom flags are not declared in TScreen_03 itself; they are inherited.
constexpr std::array<M, 22> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bZoom4", &T::m_bZoom4),
    M::Bool("m_bLampClicked", &T::m_bLampClicked),
    M::Bool("m_bCatchTaken", &T::m_bCatchTaken),
    M::Bool("m_bOilUsed", &T::m_bOilUsed),
    M::Bool("m_bPinUsed", &T::m_bPinUsed),
    M::Bool("m_bZ1GasJetUsed", &T::m_bZ1GasJetUsed),
    M::Bool("m_bZ2GasJetUsed", &T::m_bZ2GasJetUsed),
    M::Bool("m_bButtonTaken", &T::m_bButtonTaken),
    M::Bool("m_bChiselTaken", &T::m_bChiselTaken),
    M::Bool("m_bHalfRose1Used", &T::m_bHalfRose1Used),
    M::Bool("m_bHalfRose2Used", &T::m_bHalfRose2Used),
    M::Bool("m_bZ1DoorOpened", &T::m_bZ1DoorOpened),
    M::Bool("m_bElephantButtonUsed", &T::m_bElephantButtonUsed),
    M::Bool("m_bOpenCoverClicked", &T::m_bOpenCoverClicked),
    M::Bool("m_bZ3MillUsed", &T::m_bZ3MillUsed),
    M::Bool("m_bFeruleTaken", &T::m_bFeruleTaken),
    // It names the pull animation and gates the door: a save's value is
    // held to the pulls there are.
    M::Int("m_iClawHammerUsed", &T::m_iClawHammerUsed, 0, 2),
    M::Bool("m_bZ3OpenDoorPlayed", &T::m_bZ3OpenDoorPlayed),
    M::Bool("m_bAniVantrelPlayed", &T::m_bAniVantrelPlayed),
}};

// An arrival, a half rose or a nail pull cut off by leaving ends its step
// on the next visit.
constexpr std::array<TAnimationRow<T>, 17> kAnimations{{
    {kArrival, "ani_after_start", &T::OnArrivalFinished},
    {kVillain, "ani_vantrel"},
    {kRose1, "z1_use_puzzle1", &T::OnRosePlaced},
    {kRose2, "z1_use_puzzle2", &T::OnRosePlaced},
    {kGateOpen, "z1_door_open"},
    {kChainBurnt, "z1_use_gas-jet"},
    {kStandOpen, "z2_use_pin"},
    {kCornRoasted, "z2_use_gas-jet"},
    {kCoverOpen, "z3_open_cover"},
    {kButtonOnBox, "z3_use_elephant_button"},
    {kPull1, "z3_use_gvozdoder_1", &T::OnNailPulled},
    {kPull2, "z3_use_gvozdoder_2", &T::OnNailPulled},
    {kPull3, "z3_use_gvozdoder_3", &T::OnNailPulled},
    {kFanOnMill, "z3_use_mill"},
    {kMillDoorOpen, "z3_open_door"},
    {kOilOnRust, "z4_use_oil"},
    {kLampClicked, "z4_click_lamp"},
}};

} // namespace

TScreen_03::TScreen_03()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .collects = kCollects,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .loopSounds = kLoopSounds,
                     .trailers = kTrailers})
{
    // These three tables point at members of TScreen_03, so they are bound with the typed object
    // here, while the plain data tables go to the base through its constructor.
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

// --- Entering: the first visit's arrival, the villain once ------------------------

void TScreen_03::OnEntered()
{
    // Before the arrival the park is quiet and the heads-up menu away.
    if (m_iCurState == 0) {
        // AmbienceAllowed also refuses the park's ambience while the state is 0. OnArrivalFinished
        // starts it and brings the menu back.
        SetAmbience(1);
        App().m_Inventory.HideHudAtOnce();
    }
}

// The two parts are independent: the arrival depends on this scene's state, the villain on
// progress in another scene, and neither waits for the other.
void TScreen_03::OnFadeIn()
{
    if (m_iCurState == 0) {
        App().m_Inventory.HideHudAtOnce();
        Sound("SE_s3_stingers_character_enter_mill");
        (void)Play(kArrival, hxMakeFunctor(this, &T::OnArrivalFinished));
        // Set when the arrival starts, not when it ends, so it is not started again on a later
        // visit. If the player leaves midway, the arrival's row in kAnimations still runs
        // OnArrivalFinished. It also has to be 1 by then, because AmbienceAllowed asks for it.
        m_iCurState = 1;
    }
    // Read by name from scene 9's members, so the string has to follow any rename there. The flag
    // set below keeps the villain to a single showing.
    if (GetSceneMember<bool>("Screen_09.m_bTrailer2Played") && !m_bAniVantrelPlayed) {
        (void)Play(kVillain);
        m_bAniVantrelPlayed = true;
    }
}

// Ends the arrival, whether it played out or was cut off by leaving, and undoes what OnEntered set
// up: the menu returns and the ambience starts.
void TScreen_03::OnArrivalFinished(hxWidgetEvent*)
{
    GameApp& app = App();
    app.m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
    StartAmbience();
    // The tutorial step is shown only to a player who has the tutorial running; the message comes
    // in both cases.
    if (app.m_bTutorialStarted)
        app.ShowTutorialStep(13);
    ShowMessage("That's the same man near the time bubble in the shop. He must know something!");
}

// --- Close-up 4: the lantern, opened only from a saved state ---------------------------

void TScreen_03::OnHandlePressed(hxWidget*)
{
    // Changes no state, so the click can be repeated until OnHandleTaken removes the target.
    ShowMessage("The handle is pressed to the wall.");
    (void)Play("screen\\screen_03\\zoom_4\\z4_click_catch.xml");
}

// First of three lantern steps: rust, lamp, catch. Their order is kept by the targets, not by
// checks on the flags: each step removes its own target and adds the next one, so a later step
// cannot be clicked early.
void TScreen_03::OnOilOnRust(hxWidget*)
{
    Sound("SE_s3z4_use_oil");
    m_bOilUsed = true;
    (void)Play(kOilOnRust);
    App().ConsumeInventoryItem("inventory_oil");
    RemoveTargetObject("z4_Target_rust");
    AddTargetObject("z4_Target_lamp", kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_03::OnLamp(hxWidget*)
{
    Sound("SE_s3z4_click_lamp");
    m_bLampClicked = true;
    (void)Play(kLampClicked);
    RemoveTargetObject("z4_Target_lamp");
    AddTargetObject("z4_Target_catch", kCursorHand);
    RefreshSceneWidgets();
}

void TScreen_03::OnHandleTaken(hxWidget*)
{
    m_bCatchTaken = true;
    // The handle is registered as a pickable and taken in the next line, so the click on the catch
    // is enough and the player need not pick it up separately. Both calls must name the same
    // widget.
    AddPickableObject("inventory_lantern_handle", hxGetItemName("Lantern Opener"), "z4_catch", "", true, false);
    TakePickableObject("z4_catch");
    // The catch has two targets, the pressed handle from the entry list and the one OnLamp added.
    // Both go, or the message about the pressed handle would still come up after the handle is
    // gone.
    RemoveTargetObject("z4_Target_click_catch");
    RemoveTargetObject("z4_Target_catch");
    CloseUpEmptied(4);
    RefreshSceneWidgets();
}

// --- Close-up 2: the popcorn stand ----------------------------------------------------------

void TScreen_03::OnLockedStand(hxWidget*)
{
    (void)Play("screen\\screen_03\\zoom_2\\z2_click_door.xml");
    Sound("SE_s3z2_click_door");
    ShowMessage("Locked from inside, something thin could help open the catch.");
}

void TScreen_03::OnFeruleOnStand(hxWidget*)
{
    Sound("SE_s3z2_use_pin");
    m_bPinUsed = true;
    (void)Play(kStandOpen);
    App().ConsumeInventoryItem("inventory_ferule");
    RemoveTargetObject("z2_Target_door");
    RefreshSceneWidgets();
    // The chisel can be picked up only from here on. It is not taken for the player: PickableTaken
    // notes it later under the widget name given here.
    AddPickableObject("inventory_chisel", hxGetItemName("Chisel"), "z2_chisel", "", true, false);
}

void TScreen_03::OnScrewdriverOnStand(hxWidget*)
{
    (void)Play("screen\\screen_03\\zoom_2\\z2_screwdriver.xml");
    ShowMessage("It's too thick and does not fit here. It won't help open the catch.");
}

void TScreen_03::OnGasJetOnCorn(hxWidget*)
{
    Sound("SE_s3z2_use_gas-jet");
    m_bZ2GasJetUsed = true;
    (void)Play(kCornRoasted);
    // A reusable tool: it stays until the chain is gone too.
    App().ConsumeInventoryItem("inventory_gas-jet");
    RemoveTargetObject("z2_Target_gas");
    RefreshSceneWidgets();
    // As with the chisel, the button waits to be picked up, and PickableTaken recognises it by
    // this widget name.
    AddPickableObject("inventory_elephant_button", hxGetItemName("Elephant Button"), "z2_button", "", true, false);
}

// --- Close-up 1: the park gate ---------------------------------------------------------------

void TScreen_03::OnGateLock(hxWidget*)
{
    // One target serves the whole gate. Before the gas jet it stands for the chain, afterwards for
    // the lock with its two sockets, so the flag decides which answer an empty hand gets.
    if (m_bZ1GasJetUsed) {
        ShowMessage("Parts of puzzles opening the lock are missing.");
        return;
    }
    Sound("SE_s3z1_click_chain");
    ShowMessage("Locked? Good steel, too strong to simply take it away.");
    (void)Play("screen\\screen_03\\zoom_1\\z1_click_chain.xml");
}

void TScreen_03::OnGasJetOnChain(hxWidget*)
{
    // Again after the chain is gone: the flame plays once more.
    Sound("SE_s3z1_use_gas-jet");
    // This flag lets OnHalfRose accept the halves, changes OnGateLock's answer and hides the
    // chain. The target stays, since the halves are used on it too.
    m_bZ1GasJetUsed = true;
    (void)Play(kChainBurnt);
    App().ConsumeInventoryItem("inventory_gas-jet");
    RefreshSceneWidgets();
}

void TScreen_03::OnHalfRose(hxWidget*)
{
    // Returns before anything is spent, so a half tried too early is kept.
    if (!m_bZ1GasJetUsed) {
        ShowMessage("Chains interfere me.");
        return;
    }
    // Held is copied first because the name is needed again to consume the item. The click table
    // sends only the two halves here, so whatever is not the first is the second.
    const std::string item = Held();
    const bool first = item == "inventory_half_rose_1";
    Sound(first ? "SE_s3z1_use_puzzle1" : "SE_s3z1_use_puzzle2");
    (first ? m_bHalfRose1Used : m_bHalfRose2Used) = true;
    (void)Play(first ? kRose1 : kRose2, hxMakeFunctor(this, &T::OnRosePlaced));
    App().ConsumeInventoryItem(item);
    RefreshSceneWidgets();
}

// True only between placing the second half and the gate opening: both flags are set, the door
// flag is not, and a rose animation still runs. With one half placed it is false, even while that
// half's animation plays.
bool TScreen_03::MoveSolves() const
{
    constexpr const char* kRoses[] = {kRose1, kRose2};
    return m_bHalfRose1Used && m_bHalfRose2Used && !m_bZ1DoorOpened && AnyPlaying(kRoses);
}

void TScreen_03::OnRosePlaced(hxWidgetEvent*)
{
    // The later of two overlapping roses opens the gate.
    if (g_pAnimationManager != nullptr) {
        // Suppose the second half is placed while the first still moves. The first one's end finds
        // kRose2 playing and returns; the second one's end finds neither playing and goes on. This
        // relies on an animation no longer counting as playing when its end callback runs.
        for (const char* rose : {kRose1, kRose2}) {
            const hxAnimationContainer* animation = g_pAnimationManager->Find(rose);
            if (animation != nullptr && animation->IsPlaying())
                return;
        }
    }
    // With a single half placed nothing else is playing, so the check above lets it through; this
    // one stops it until the other half is in.
    if (!m_bHalfRose1Used || !m_bHalfRose2Used)
        return;
    Sound("SE_s3z1_door_open");
    (void)Play(kGateOpen);
    RemoveTargetObject("z1_Target_use_gas-jet");
    // The flag swaps the close-up's target for the exit to the shop in RefreshScene and opens that
    // way for the hints and the scene walk, so it must be set before the refresh below.
    m_bZ1DoorOpened = true;
    CloseUpEmptied(1);
    RefreshSceneWidgets();
}

// --- Close-up 3: the watermill door ----------------------------------------------------------

void TScreen_03::OnBox(hxWidget*)
{
    // The box takes two clicks: one with the button, handled by OnButtonOnBox, and then one with
    // an empty hand that opens the cover. Without the button only the message comes and the target
    // stays.
    if (!m_bElephantButtonUsed) {
        ShowMessage("A box is missing a button to open.");
        return;
    }
    Sound("SE_s3z3_open_cover");
    m_bOpenCoverClicked = true;
    (void)Play(kCoverOpen);
    RemoveTargetObject("z3_Target_use_elephant_button");
    RefreshSceneWidgets();
    // The fan becomes clickable only once the cover is open; from then on OnFan can hang it on the
    // cursor.
    AddTargetObject("z3_u_mill", kCursorHand);
}

void TScreen_03::OnButtonOnBox(hxWidget*)
{
    Sound("SE_s3z3_use_elephant_button");
    m_bElephantButtonUsed = true;
    (void)Play(kButtonOnBox);
    App().ConsumeInventoryItem("inventory_elephant_button");
    // The fan must stay out of reach while the cover is still shut. OnBox adds its target when the
    // cover opens.
    RemoveTargetObject("z3_u_mill");
    RefreshSceneWidgets();
}

void TScreen_03::OnNameplate(hxWidget*)
{
    ShowMessage(
        "It seems like someone nailed down this nameplate in a hurry. But I can't pull out such big nails with my "
        "bare hands.");
    (void)Play("screen\\screen_03\\zoom_3\\z3_click.xml");
}

// Looks at the animations themselves instead of keeping a flag, so there is nothing to reset when
// a pull ends or is cut off. Without a manager nothing can be playing, and the answer is false.
bool TScreen_03::IsNailPullPlaying() const
{
    if (g_pAnimationManager == nullptr)
        return false;
    for (const char* pull : {kPull1, kPull2, kPull3}) {
        const hxAnimationContainer* animation = g_pAnimationManager->Find(pull);
        if (animation != nullptr && animation->IsPlaying())
            return true;
    }
    return false;
}

void TScreen_03::OnPullNails(hxWidget*)
{
    GameApp& app = App();
    // A pull during a pull is swallowed; the hammer stays on the cursor.
    if (IsNailPullPlaying()) {
        app.m_Cursor.CancelFailFeedback();
        return;
    }
    Sound("SE_s3z3_use_gvozdoder");
    // Raised before the path is built, because the count names the file: the first pull makes it 1
    // and plays "..._1.xml", the second makes it 2 and plays "..._2.xml".
    ++m_iClawHammerUsed;
    const std::string pull = kPullPrefix + std::to_string(m_iClawHammerUsed) + ".xml";
    (void)Play(pull.c_str(), hxMakeFunctor(this, &T::OnNailPulled));
    // The second pull is the last. Removing the target keeps further clicks from raising the count
    // above 2, the upper limit the save table allows. After the first pull the hammer is not
    // consumed, so the player can go straight on.
    if (m_iClawHammerUsed >= 2) {
        // A reusable tool: it goes back to the bar for its other uses.
        app.ConsumeInventoryItem("inventory_claw_hammer");
        RemoveTargetObject("z3_Target_use_gvozdoder");
    } else {
        app.m_Cursor.CancelFailFeedback();
    }
    RefreshSceneWidgets();
}

void TScreen_03::OnNailPulled(hxWidgetEvent*)
{
    // Runs at the end of each pull. OnPullNails refuses clicks while one plays, so the first end
    // sees a count of 1 and returns, and only the second sees 2 and frees the stick.
    if (m_iClawHammerUsed < 2)
        return;
    m_bFeruleTaken = true;
    // Added and taken at once, like the lantern's handle: the stick goes to the player without
    // another click.
    AddPickableObject("inventory_ferule", hxGetItemName("Honey Stick"), "z3_ferule", "z3_Particle_stick", true, false);
    TakePickableObject("z3_ferule");
    RefreshSceneWidgets();
}

// Picks up the fan by hanging its scene widget on the cursor. It does not enter the inventory,
// which is why OnFanOnMill detaches it from the cursor and consumes no item.
void TScreen_03::OnFan(hxWidget* clicked)
{
    if (m_pCursor != nullptr)
        m_pCursor->AttachItem(clicked, 2, false);
}

void TScreen_03::OnFanOnMill(hxWidget*)
{
    Sound("SE_s3z3_use_mill");
    m_bZ3MillUsed = true;
    (void)Play(kFanOnMill);
    App().m_Cursor.CancelFailFeedback();
    // Attaching null empties the cursor. The flag set above makes RefreshScene change the colour
    // of the fan and its shadow widget in the box.
    if (m_pCursor != nullptr)
        m_pCursor->AttachItem(nullptr, 0, true);
    RefreshSceneWidgets();
}

void TScreen_03::OnMillDoor(hxWidget*)
{
    // Two conditions in either order: the fan must be on and both nails out. The door then opens
    // with an empty-handed click, not by itself when the second condition is met.
    const bool nailsPulled = m_iClawHammerUsed >= 2;
    if (m_bZ3MillUsed && nailsPulled) {
        Sound("SE_s3z3_open_door");
        m_bZ3OpenDoorPlayed = true;
        (void)Play(kMillDoorOpen);
        RemoveTargetObject("z3_Target_use_mill");
        CloseUpEmptied(3);
        RefreshSceneWidgets();
        return;
    }
    Sound("SE_s3z3_click_door");
    // Three cases remain here. No fan and nails in gives "It's locked."; no fan but nails out
    // names the missing fan; fan on but nails in names the stick. The target stays, so the player
    // can try again.
    ShowMessage(!m_bZ3MillUsed ? (nailsPulled ? "Locked. Watermill fan for ornament is missing." : "It's locked.")
                               : "Nailed stick prevents door from opening.");
    (void)Play(kMillDoorShut);
}

// --- Items taken: close-up 2 is empty with the button and the chisel -------------------

void TScreen_03::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    const std::string& name = record.widgetName;
    // The button and the chisel may be taken in either order. The flag is set before the check, so
    // whichever comes second empties the close-up. Other items skip this block and go straight to
    // the base, which gets these two as well.
    if (name == "z2_button" || name == "z2_chisel") {
        (name == "z2_button" ? m_bButtonTaken : m_bChiselTaken) = true;
        if (m_bButtonTaken && m_bChiselTaken)
            CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

void TScreen_03::CloseAllZooms()
{
    for (int k = 1; k <= 3; ++k)
        ShowZoom(k, false, false);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_03::RefreshScene()
{
    // Open here means still to be done: once the suitcase's stage reaches 1, its target and its
    // sparkle disappear.
    const bool suitcaseOpen = StageOf(kSuitcase) < 1;
    // Sparkles off hides every particle after this.
    ShowWidget("Particle_p1", suitcaseOpen);
    ShowWidget("Particle_zoom_1", !m_bZ1DoorOpened);
    ShowWidget("Particle_zoom_2", !(m_bButtonTaken && m_bChiselTaken));
    ShowWidget("Particle_zoom_3", !m_bZ3OpenDoorPlayed);
    ShowWidget("Particle_zoom_4", false);
    // The exit and the close-up target exclude each other by the same flag, so a click at the gate
    // leads either into the close-up or through to the shop. The watermill's pair below works the
    // same way.
    ShowWidget("Target_screen_11", m_bZ1DoorOpened);
    ShowWidget("Target_zoom_1", !m_bZ1DoorOpened);
    ShowWidget("Target_p1", suitcaseOpen);
    // Nothing here sets the colour back, and nothing needs to, because no step in this scene
    // clears m_bZ3MillUsed.
    if (m_bZ3MillUsed) {
        SetWidget("z3_u_mill", "Color", "0");
        SetWidget("z3_u_mill_sh", "Color", "0");
    }
    ShowWidget("Target_screen_08", m_bZ3OpenDoorPlayed);
    ShowWidget("Target_zoom_3", !m_bZ3OpenDoorPlayed);
    ShowWidget("chain_z1", !m_bZ1GasJetUsed);
    ShowWidget("item_z1", m_bHalfRose2Used && !m_bHalfRose1Used);
    // The picture follows the two halves, not m_bZ1DoorOpened. It shows the open gate as soon as
    // the second half is placed, while the exit waits for OnRosePlaced.
    ShowWidget("park_door_open", m_bHalfRose1Used && m_bHalfRose2Used);
    ShowWidget("door_close_z1", !(m_bHalfRose1Used && m_bHalfRose2Used));
    ShowWidget("popcorn_close_z2", !m_bPinUsed);
    ShowWidget("popcorn_open_z2", m_bPinUsed);
    ShowWidget("popcorn_z2", m_bZ2GasJetUsed);
    ShowWidget("stics_z3", m_iClawHammerUsed < 2);
    ShowWidget("box_open_z3", m_bOpenCoverClicked);
    ShowWidget("box_close_z3", !m_bOpenCoverClicked);
    ShowWidget("door_open_z3", m_bZ3OpenDoorPlayed);
    ShowWidget("door_close_z3", !m_bZ3OpenDoorPlayed);
}

// --- Hints and work ----------------------------------------------------------------------------

const char* TScreen_03::CloseUpStep(int k, const char** drag) const
{
    // Cleared first, so a caller that passes a pointer gets null for every step that is not a
    // drag.
    if (drag != nullptr)
        *drag = nullptr;
    switch (k) {
    case 1:
        // Items count only when the player has them. With the chain burnt, the first half placed
        // and the second in the inventory the third line holds; without that second half there is
        // no step here, and the hint looks elsewhere.
        if ((!m_bZ1GasJetUsed && HasItem("inventory_gas-jet")) ||
            (m_bZ1GasJetUsed && !m_bHalfRose1Used && HasItem("inventory_half_rose_1")) ||
            (m_bZ1GasJetUsed && !m_bHalfRose2Used && HasItem("inventory_half_rose_2")))
            return "z1_Target_use_gas-jet";
        return nullptr;
    case 2:
        if (!m_bPinUsed && HasItem("inventory_ferule"))
            return "z2_Target_door";
        if ((m_bPinUsed && !m_bChiselTaken) || (m_bPinUsed && !m_bZ2GasJetUsed && HasItem("inventory_gas-jet")))
            return "z2_Target_gas";
        // The button lies there: the pickable step points at it.
        if (m_bZ2GasJetUsed && !m_bButtonTaken)
            return "";
        return nullptr;
    case 3:
        if ((!m_bElephantButtonUsed && HasItem("inventory_elephant_button")) ||
            (m_bElephantButtonUsed && !m_bOpenCoverClicked))
            return "z3_Target_use_elephant_button";
        // The fan comes before the nails: with the cover open and the fan not yet placed, the hint
        // shows the drag to the door even if the hammer is at hand. It is the only step with a
        // second widget.
        if (m_bOpenCoverClicked && !m_bZ3MillUsed) {
            if (drag != nullptr)
                *drag = "z3_Target_use_mill";
            return "z3_u_mill";
        }
        if (m_iClawHammerUsed < 2 && HasItem("inventory_claw_hammer"))
            return "z3_Target_use_gvozdoder";
        // Both conditions of OnMillDoor are met and only the click on the door is left.
        if (m_iClawHammerUsed >= 2 && m_bZ3MillUsed && !m_bZ3OpenDoorPlayed)
            return "z3_Target_use_mill";
        return nullptr;
    default:
        return nullptr;
    }
}

std::optional<bool> TScreen_03::HintInZoom(int k)
{
    if (k == 4) {
        // The lantern has no zone of its own: a fixed point, the charge kept.
        if (m_pHintManager != nullptr)
            m_pHintManager->HintAt(kLanternHintX, kLanternHintY, 0);
        return false;
    }
    const char* drag = nullptr;
    const char* point = CloseUpStep(k, &drag);
    // An empty result passes the turn to the steps that follow, unlike true or false, which end
    // the search.
    if (point == nullptr)
        return std::nullopt;
    if (*point != '\0')
        PointHintAt(point);
    if (drag != nullptr)
        DragHintTo(drag);
    return true;
}

std::optional<bool> TScreen_03::HintInScene()
{
    // The lowest-numbered close-up with a step wins, and the hint points at its zone, not at the
    // step inside. The lantern is left out, as CloseUpStep knows no step for it.
    for (int k = 1; k <= 3; ++k) {
        if (CloseUpStep(k) != nullptr) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

bool TScreen_03::HintNeighbours()
{
    // The order of the rows is the order of preference. The suitcase and the fruit street are
    // always open; the shop and the watermill count only once their doors are. The way back to the
    // street is not offered.
    struct Way {
        TGameState state;
        const char* widget;
        bool open;
    } const ways[] = {
        {kSuitcase, "Target_p1", true},
        {kShop, "Target_screen_11", m_bZ1DoorOpened},
        {kFruitStreet, "Target_screen_04", true},
        {kWatermill, "Target_screen_08", m_bZ3OpenDoorPlayed},
    };
    for (const Way& way : ways) {
        // The open flag is tested first, so no work is searched for behind a shut door. This
        // scene's id goes along as the one already walked, so the search does not come back here.
        if (way.open && HasWorkFrom(SceneId(), GetSceneIdOfState(way.state))) {
            PointHintAt(way.widget);
            return true;
        }
    }
    return false;
}

// Tries the nearest help first: items, then the open close-up, then the zones of this scene, then
// other scenes, and at last the fallback. The first step that applies ends the search, so moving
// one changes which hint the player sees. Pickables come before close-up steps because CloseUpStep
// relies on that when the button lies ready.
bool TScreen_03::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    if (HintPickableObject())
        return true;
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    if (HintNeighbours())
        return false;
    HintFallback();
    return false;
}

// Asks the same function as the hints, so the scene reports work exactly when HintInScene would
// find a zone to point at. The lantern does not count.
bool TScreen_03::HasOwnWork()
{
    for (int k = 1; k <= 3; ++k)
        if (CloseUpStep(k) != nullptr)
            return true;
    return false;
}

void TScreen_03::OpenSubScreens(std::vector<TGameState>& states)
{
    states.push_back(kSuitcase);
}

// The fruit street and the street are open from the start. The other two depend on the same flags
// that show their exits in RefreshScene, so the search cannot pass a door the player finds shut.
void TScreen_03::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kFruitStreet);
    if (m_bZ3OpenDoorPlayed)
        states.push_back(kWatermill);
    if (m_bZ1DoorOpened)
        states.push_back(kShop);
    states.push_back(kStreet);
}

void TScreen_03::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // The suitcase is not walked from here.
    std::vector<TGameState> ways;
    if (m_bZ3OpenDoorPlayed)
        ways.push_back(kWatermill);
    if (m_bZ1DoorOpened)
        ways.push_back(kShop);
    ways.push_back(kStreet);
    ways.push_back(kFruitStreet);
    // The ways are the same as in OpenNeighbours, under the same conditions, but the fruit street
    // comes last here and first there. A new exit has to be added in both places.
    WalkReachable(sceneIds, ways);
}
