/*
 * Runs the room where Ferris hangs in frozen time above a sword, from the first arrival to the
 * talk after his fall. The tables at the top describe widgets, clicks, saved flags and animations,
 * and the constructor hands them to TScene. A click handler typically sets a flag, plays an
 * animation, swaps targets or items and calls RefreshSceneWidgets, while RefreshScene derives what
 * is visible from the flags alone. The rescue has a fixed order: sword taken and mattress laid,
 * echo search, chronometer used, fall, talk. The hint methods and HasOwnWork read the same flags,
 * so a new step has to be added to them as well.
 */
#include "scenes/Screen_06.h"

#include <algorithm>
#include <array>
#include <string>

#include "audio/Voice.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_06;

// The screens this one leads to.
constexpr TGameState kStreet = STATE_SCREEN_02;
// The exits, the hints, the achievements and the stage lookup all go through this number, so the
// puzzle's state is changed here alone.
constexpr TGameState kMemoryPuzzle = 18;
constexpr TGameState kWorkshop = 19;

constexpr const char* kChronoFolder = "screen\\screen_06\\chrono\\";
// The animation paths from here to kKey are each used twice, in kAnimations for the save and in a
// handler's Play call. Sharing one constant keeps the saved row and the played animation the same.
constexpr const char* kUseMattress = "screen\\screen_06\\use_mattress.xml";
constexpr const char* kUseC = "screen\\screen_06\\use_C.xml";
constexpr const char* kLoopFerris = "screen\\screen_06\\loop_ferris.xml";
constexpr const char* kSwordGone = "screen\\screen_06\\ch1.xml";
constexpr const char* kFerrisGone = "screen\\screen_06\\ch2.xml";
constexpr const char* kUseTweezers = "screen\\screen_06\\zoom_2\\z2_use_tweezers.xml";
constexpr const char* kOpenDoor = "screen\\screen_06\\zoom_2\\z2_open_door.xml";
constexpr const char* kUseDoorHandle = "screen\\screen_06\\zoom_2\\z2_use_door_handle.xml";
constexpr const char* kNoteHide = "screen\\screen_06\\zoom_2\\z2_note_hide.xml";
constexpr const char* kUseBellows = "screen\\screen_06\\zoom_3\\z3_use_bellows.xml";
constexpr const char* kUseWrench = "screen\\screen_06\\zoom_3\\z3_use_wrench.xml";
constexpr const char* kUseWine = "screen\\screen_06\\zoom_3\\z3_use_wine_bottle.xml";
constexpr const char* kLightOn = "screen\\screen_06\\zoom_3\\z3_light_ON.xml";
constexpr const char* kUseButton = "screen\\screen_06\\zoom_3\\z3_use_button.xml";
constexpr const char* kKey = "screen\\screen_06\\zoom_3\\z3_key.xml";

constexpr const char* kFerrisAway = "trailer_06_ferris_away";

// The pointer over the open door into the workshop.
constexpr int kCursorWorkshopDoor = 6;

// --- What the scene loads and lists on entry ---------------------------------

// No action animation keeps a close-up from opening or closing.
constexpr std::array<TCloseUp, 3> kCloseUps{{
    {"screen\\screen_06\\zoom_1\\layout.xml", 1, 170, 350, nullptr},  // the knight glove and the sword
    {"screen\\screen_06\\zoom_2\\layout.xml", 1, 330, 100, nullptr},  // the dog figurine and the door
    {"screen\\screen_06\\zoom_3\\layout.xml", 1, 930, 330, nullptr},  // drawer, lamp, decanter, window
}};

// Registered later: "z2_Target_use_door_handle", "z3_lamp_power_button",
// "z3_Target_KEY", "Target_trailer". "z3_Target_box" has no click row: it
// does only what every target does.
constexpr std::array<TTargetRow, 20> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_screen_07", kCursorWorkshopDoor},
    {"Target_p1", kCursorZoom},
    {"Target_interactive", kCursorAction},
    {"Target_Ferris", kCursorAction},
    {"Target_SA", kCursorChrono},
    {"z1_Target_info", kCursorAction},
    {"z1_Target_F1", kCursorAction},
    {"z1_Target_F2", kCursorAction},
    {"z1_Target_F3", kCursorAction},
    {"z1_Target_F4", kCursorAction},
    {"z2_Target_use_tweezers", kCursorAction},
    {"z3_Target_box", kCursorAction},
    {"z3_Target_use_bellows", kCursorAction},
    {"z3_Target_use_wrench", kCursorAction},
    {"z3_Target_use_wine_bottle", kCursorAction},
    {"z3_Target_use_button", kCursorAction},
}};

// An exit needs its target to be visible as well: RefreshScene hides Target_screen_07 until the
// workshop door is open, and Target_p1 once the memory puzzle reaches stage 3.
constexpr std::array<TExitRow, 3> kExits{{
    {"Target_Back", kStreet},
    {"Target_p1", kMemoryPuzzle},
    {"Target_screen_07", kWorkshop},
}};

// Only the tweezers can be picked up without a step before them. The room's other items are added
// with AddPickableObject by the handler whose step uncovers them.
constexpr std::array<TPickableRow, 1> kPickables{{{"inventory_tweezers", "Tweezers", "z3_tweezers", "z3_Particle_tweezers"}}};

constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_06", "a_bfly_06_b", 6}}};

constexpr std::array<TItemRow, 8> kTesterItems{{
    {"inventory_claw_hammer", "Claw Hammer"},
    {"inventory_tweezers", "Tweezers"},
    {"inventory_door_handle", "Door Handle"},
    {"inventory_bellows", "Bellows"},
    {"inventory_adjustable_wrench", "Adjustable Wrench"},
    {"inventory_wine", "Wine"},
    {"inventory_lamp_power_button", "Lamp Power Button"},
    {"inventory_mattress", "Mattress"},
}};

// kLoopFerris is not listed, because it belongs to the time between the fall and the end of the
// talk: OnFallFinished starts it and OnTrailer1Finished stops it.
constexpr std::array<const char*, 5> kLoops{{
    "screen\\screen_06\\loop.xml",
    "screen\\screen_06\\C_loop_frozen.xml",
    "screen\\screen_06\\chrono\\loop_idle.xml",
    "screen\\screen_06\\zoom_2\\z2_ani_loop.xml",
    "screen\\screen_06\\zoom_3\\z3_loop_light.xml",
}};

// The talk with Ferris; the second is built and updated but never started.
constexpr std::array<TTrailerRow, 2> kTrailers{{{"screen\\Trailer_06_1", 1061}, {"screen\\Trailer_06_1", 1062}}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 4> kMessages{{
    {"z1_Target_info", kAny, "Looks like a knight glove. But what does this numbers mean?"},
    {"Target_interactive", kNothing, "I need to soften the fall to rescue him when time is unfrozen,"},
    {"z3_Target_use_wine_bottle", kNothing,
     "It is on the bottom of the wine decanter. Maybe, I could pour something in it so it'll float up?"},
    {"Target_SA", kNothing, "If I unfroze time I can talk to Ferris."},
}};

// A target that needs an item has one row for the right item and another for an empty pointer, the
// latter here or in kMessages. The held thing need not come from the inventory: the lamp's row
// names z3_lamp_power_button, the scene widget that OnPowerButton attaches to the pointer.
constexpr std::array<TClickRow<T>, 18> kClicks{{
    {"z1_Target_F*", kAny, &T::OnFinger},
    {"Target_interactive", "inventory_mattress", &T::OnMattress},
    {"z2_Target_use_tweezers", "inventory_tweezers", &T::OnTweezers},
    {"z2_Target_use_tweezers", kNothing, &T::OnStuckFigurine},
    {"z2_Target_use_door_handle", "inventory_door_handle", &T::OnDoorHandle},
    {"z2_Target_use_door_handle", kNothing, &T::OnDoor},
    {"z3_Target_use_bellows", "inventory_bellows", &T::OnBellows},
    {"z3_Target_use_bellows", kNothing, &T::OnWarpedDrawer},
    {"z3_lamp_power_button", kAny, &T::OnPowerButton},
    {"z3_Target_use_wrench", "inventory_adjustable_wrench", &T::OnWrench},
    {"z3_Target_use_wrench", kNothing, &T::OnFastenedHandle},
    {"z3_Target_use_wine_bottle", "inventory_wine", &T::OnWine},
    {"z3_Target_use_button", "z3_lamp_power_button", &T::OnButtonOnLamp},
    {"z3_Target_use_button", kNothing, &T::OnLamp},
    {"z3_Target_KEY", kAny, &T::OnKeySpot},
    {"Target_Ferris", kAny, &T::OnFerris},
    {"Target_SA", kHeldChronometer, &T::OnChronometerOnBubble},
    {"Target_trailer", kAny, &T::OnTalk},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The string is the attribute's name in the save, so changing it cuts the member off from the
// value in existing saves. m_bClawHammerUsed is the flag OnMattress sets: it means that the
// mattress lies under Ferris. The array size must follow the rows, since a larger number would
// leave empty rows at the end.
constexpr std::array<M, 23> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    // A finger count beyond the glove's four would light fingers that were
    // never pressed.
    M::Int("m_iZ1Finger", &T::m_iZ1Finger, 0, 4),
    M::Bool("m_bSharpSwordTaken", &T::m_bSharpSwordTaken),
    M::Bool("m_bClawHammerUsed", &T::m_bClawHammerUsed),
    M::Bool("m_bTweezersUsed", &T::m_bTweezersUsed),
    M::Bool("m_bDoorHandleUsed", &T::m_bDoorHandleUsed),
    M::Bool("m_bDoorHandleClicked", &T::m_bDoorHandleClicked),
    M::Bool("m_bDogFigurineTaken", &T::m_bDogFigurineTaken),
    M::Bool("m_bBellowsUsed", &T::m_bBellowsUsed),
    M::Bool("m_bTweezersTaken", &T::m_bTweezersTaken),
    M::Bool("m_bZipperTaken", &T::m_bZipperTaken),
    M::Bool("m_bAdjustableWrenchUsed", &T::m_bAdjustableWrenchUsed),
    M::Bool("m_bWineUsed", &T::m_bWineUsed),
    M::Bool("m_bLampPowerButtonUsed", &T::m_bLampPowerButtonUsed),
    M::Bool("m_bUseButtonClicked", &T::m_bUseButtonClicked),
    M::Bool("m_bKeyClicked", &T::m_bKeyClicked),
    M::Bool("m_bHandleTaken", &T::m_bHandleTaken),
    M::Bool("m_bParrotTaken", &T::m_bParrotTaken),
    M::Bool("m_bKeyTaken", &T::m_bKeyTaken),
    M::Bool("m_bTrailer1Playing", &T::m_bTrailer1Playing),
    M::Bool("m_bTrailer1Played", &T::m_bTrailer1Played),
}};

// Nothing plays "z2_use_nail_drawer": its state rides along.
constexpr std::array<TAnimationRow<T>, 16> kAnimations{{
    {kUseMattress, "use_mattress"},
    {kUseC, "use_C", &T::OnFallFinished},
    {kLoopFerris, "loop_ferris"},
    {kSwordGone, "ch1"},
    {kFerrisGone, "ch2"},
    {"screen\\screen_06\\zoom_2\\z2_use_nail_drawer.xml", "z2_use_nail_drawer"},
    {kUseTweezers, "z2_use_tweezers"},
    {kOpenDoor, "z2_open_door"},
    {kUseDoorHandle, "z2_use_door_handle"},
    {kNoteHide, "z2_note_hide"},
    {kUseBellows, "z3_use_bellows"},
    {kUseWrench, "z3_use_wrench"},
    {kUseWine, "z3_use_wine_bottle"},
    {kLightOn, "z3_light_ON"},
    {kUseButton, "z3_use_button"},
    {kKey, "z3_key"},
}};

// The close-up 3 items whose taking empties it, with their flags.
struct TCloseUp3Item {
    // Compared with the record's widget name in PickableTaken, so it must match the name given to
    // AddPickableObject or kPickables exactly, including case: the key is "z3_KEY".
    const char* widget;
    // A pointer to member, so that one loop can set the flag of the item taken and one all_of can
    // test the whole close-up.
    bool T::*taken;
};
// An item added to close-up 3 needs a row here. Without it, taking the item would set no flag, and
// the close-up would count as emptied while the item still lies there.
constexpr std::array<TCloseUp3Item, 5> kCloseUp3Items{{
    {"z3_tweezers", &T::m_bTweezersTaken},
    {"z3_zipper", &T::m_bZipperTaken},
    {"z3_handle", &T::m_bHandleTaken},
    {"z3_parrot", &T::m_bParrotTaken},
    {"z3_KEY", &T::m_bKeyTaken},
}};

} // namespace

TScreen_06::TScreen_06()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .collects = kCollects,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    // The member, animation and click tables are typed on this class, so they are bound here with
    // the object instead of going through the base's constructor like the plain tables.
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // The room's one channel. OpenChronoChannel(0), AreEchoesFound and FirstMissingEcho rely on it
    // being the first, so another channel would have to be added after it.
    AddChronoChannel(kChronoFolder,
                     {"SE_s6_chrono_clocks", "SE_s6_chrono_feather", "SE_s6_chrono_rat", "SE_s6_chrono_curtain"},
                     hxMakeFunctor(this, &T::OnAllEchoesFound));
}

// --- Arriving ----------------------------------------------------------------------

void TScreen_06::OnFadeIn()
{
    // Stage 0 lasts only until the first fade-in. Moving to 1 at once keeps the opening line from
    // being repeated on later arrivals.
    if (m_iCurState == 0) {
        ShowMessage("Ferris is close to be dead. I need to rescure him.");
        m_iCurState = 1;
    }
    // Left during the talk: it starts again from its beginning.
    if (m_bTrailer1Playing && !m_bTrailer1Played) {
        // OnTalk sets the playing flag and nothing clears it, so the pair of flags tells the cases
        // apart: playing without played is a talk cut short, both set is a finished one.
        StartTalk();
        RefreshSceneWidgets();
    }
    // What the memory puzzle earned is announced back in the room.
    AnnounceAchievements(kMemoryPuzzle);
}

// --- Close-up 1: the knight glove and the sword ---------------------------------------

void TScreen_06::OnFinger(hxWidget* clicked)
{
    // Takes the finger from the widget's name: "z1_Target_F3" gives 3. A name without a number
    // from 1 to 4 gives nothing and the click is ignored.
    const std::optional<int> finger = NumberAfter(clicked->GetName(), "z1_Target_F", 1, 4);
    if (!finger)
        return;
    // m_iZ1Finger counts the correct presses so far, so the next finger must be one higher. With 2
    // pressed, finger 3 raises the count to 3, while finger 4 sets it back to 0 and the player
    // starts again from finger 1.
    if (*finger != m_iZ1Finger + 1) {
        ShowMessage("I'd better push on the fingers in the right order.");
        m_iZ1Finger = 0;
        RefreshSceneWidgets();
        return;
    }
    Sound("SE_s6z1_Target_F");
    // Finger 4 gets this far only when the count is 3, so the sword is offered once the whole
    // sequence is done. From then on RefreshScene makes all four fingers ignore clicks, which
    // keeps the sword from being added a second time.
    if (*finger == 4)
        AddPickableObject("inventory_sharp_sword", hxGetItemName("Sharp Sword"), "z1_sharp_sword",
                          "z1_Particle_sharp_sword", true, false);
    ++m_iZ1Finger;
    RefreshSceneWidgets();
}

// --- The rescue: the mattress, the echo search, the fall, the talk -----------------------

void TScreen_06::Drop()
{
    // Empties the pointer and cancels its fail feedback, for clicks that a handler has answered
    // itself. The carried thing is only let go, not consumed: items that are used up go through
    // ConsumeInventoryItem.
    App().m_Cursor.CancelFailFeedback();
    App().m_Cursor.AttachItem(nullptr, 0, true);
}

void TScreen_06::OnMattress(hxWidget*)
{
    Sound("SE_s6_use_mattress");
    // Half of the rescue condition; the other half is m_bSharpSwordTaken. The two may come in
    // either order, and RefreshScene swaps Target_Ferris for Target_SA when both are set.
    m_bClawHammerUsed = true;
    (void)Play(kUseMattress);
    App().ConsumeInventoryItem("inventory_mattress");
    RemoveTargetObject("Target_interactive");
    RefreshSceneWidgets();
}

void TScreen_06::OnFerris(hxWidget*)
{
    // Names the first danger still left, the sword before the height. With both removed there is
    // nothing to say, and RefreshScene has hidden this target in favour of Target_SA.
    if (!m_bSharpSwordTaken)
        ShowMessage("If I unfroze time right now Ferris will fall on sword and be dead.");
    else if (!m_bClawHammerUsed)
        ShowMessage("I am afraid if he falls from such height Ferris will seriously suffer.");
    Drop();
}

// Starts the echo search. The target is visible only when the sword is gone and the mattress is
// laid, so this handler doesn't test those conditions again.
void TScreen_06::OnChronometerOnBubble(hxWidget*)
{
    SetMusic(24);
    SetAmbience(1);
    m_RandomEvents.Clear();
    // The chronometer is still on the pointer from the click that led here, and has to be let go
    // before the search needs the pointer.
    Drop();
    Sound("SE_s1_energy");
    // Stage 2 lasts as long as the search: OnChronoClose returns to 1 and UseChronometer goes on
    // to 3.
    m_iCurState = 2;
    OpenChronoChannel(0);
    SetTask(kSearchTask);
    RefreshSceneWidgets();
}

void TScreen_06::OnChronoClose(hxWidgetEvent* event)
{
    // An unfinished search can't be closed: the base is not called, so the channel, the stage and
    // the task stay as they are.
    if (!IsChronoChannelFinished())
        return;
    TScene::OnChronoClose(event);
    m_iCurState = 1;
    SetTask("");
    RefreshSceneWidgets();
}

void TScreen_06::OnAllEchoesFound(hxWidgetEvent*)
{
    Sound("SE_s1_energy");
}

// Unfreezes time and lets Ferris fall. The channel number is ignored, as the room has only one.
void TScreen_06::UseChronometer(int)
{
    m_iCurState = 3;
    ShowMessage("Oh, no! No-o-o!!! Ouch!");
    (void)Play(kUseC, hxMakeFunctor(this, &T::OnFallFinished));
    SetTask("");
    Sound("SE_s6_usec");
    Sound("SE_s6_usec_voice");
    // The way on to the talk: clicking this target runs OnTalk, which removes it again so that the
    // talk is started only once by hand.
    AddTargetObject("Target_trailer", kCursorTalk);
    SetMusic(1);
    SetAmbience(3);
}

// Keeps Ferris moving after the fall until the talk is over. The use_C row of kAnimations names
// this handler too, so a change of handler has to be made in both places.
void TScreen_06::OnFallFinished(hxWidgetEvent*)
{
    (void)Play(kLoopFerris, nullptr, true);
}

void TScreen_06::OnTalk(hxWidget*)
{
    // Set before the trailer starts, so that leaving the room in the middle of the talk leaves a
    // trace for OnFadeIn to restart it.
    m_bTrailer1Playing = true;
    StartTalk();
    RemoveTargetObject("Target_trailer");
}

// Shared by the click and by the restart in OnFadeIn. The Reset makes an interrupted talk begin
// from its first frame, and the inventory bar hidden here is brought back by OnTrailer1Finished.
void TScreen_06::StartTalk()
{
    SetMusic(20);
    Trailer(0)->Reset();
    Trailer(0)->Start(hxMakeFunctor(this, &T::OnTrailer1Finished));
    App().m_Inventory.HideHud();
}

void TScreen_06::OnTrailer1Finished(hxWidgetEvent*)
{
    // Ends the restarts in OnFadeIn and the hints towards the talk. The waiting loop is stopped
    // before Ferris's leaving animation plays, or both would show him at once.
    m_bTrailer1Played = true;
    StopAnimation(kLoopFerris);
    (void)Play(kFerrisGone);
    if (App().m_pVoice)
        App().m_pVoice->Play(kFerrisAway, false, 1.0f);
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
}

// --- Close-up 2: the dog figurine and the workshop door --------------------------------

void TScreen_06::OnTweezers(hxWidget*)
{
    Sound("SE_s6z2_use_tweezers");
    m_bTweezersUsed = true;
    (void)Play(kUseTweezers);
    App().ConsumeInventoryItem("inventory_tweezers");
    RemoveTargetObject("z2_Target_use_tweezers");
    RefreshSceneWidgets();
    // The figurine can be taken only after it has been pulled loose. Taking it is what registers
    // the door handle's target, in PickableTaken, so the door can't be worked on before that.
    AddPickableObject("inventory_dog_figurine", hxGetItemName("Dog Figurine"), "z2_dog_figurine",
                      "z2_Particle_dog_figurine", true, false);
}

void TScreen_06::OnStuckFigurine(hxWidget*)
{
    ShowMessage("Stuck. And my fingers is too large to take it out.");
    (void)Play("screen\\screen_06\\zoom_2\\z2_click_bumajk.xml");
}

// The target is kept, unlike after the tweezers: the handle is now fitted, and the next click with
// an empty pointer goes to OnDoor and opens the door.
void TScreen_06::OnDoorHandle(hxWidget*)
{
    Sound("SE_s6z2_use_door_handle");
    m_bDoorHandleUsed = true;
    (void)Play(kUseDoorHandle);
    App().ConsumeInventoryItem("inventory_door_handle");
    RefreshSceneWidgets();
}

void TScreen_06::OnDoor(hxWidget*)
{
    // One target serves both states of the door. Without the handle the click only explains what
    // is needed; with it, the click opens the door for good.
    if (!m_bDoorHandleUsed) {
        ShowMessage("Someone broke out the door handle so I couldn't enter the watchmaker's workshop. "
                    "Maybe I could find a substitute for it?");
        return;
    }
    Sound("SE_s6z2_open_door");
    m_bDoorHandleClicked = true;
    (void)Play(kOpenDoor);
    RemoveTargetObject("z2_Target_use_door_handle");
    RefreshSceneWidgets();
    // This close-up is finished by opening the door, not by taking its last item, so the call is
    // made here and not in PickableTaken.
    CloseUpEmptied(2);
}

// --- Close-up 3: the drawer, the lamp, the decanter and the window -------------------------

void TScreen_06::OnBellows(hxWidget*)
{
    Sound("SE_s6z3_use_bellows");
    m_bBellowsUsed = true;
    (void)Play(kUseBellows);
    App().ConsumeInventoryItem("inventory_bellows");
    RemoveTargetObject("z3_Target_use_bellows");
    RefreshSceneWidgets();
    // The id and the name passed for display differ here. Checks such as HasItem go by the id, so
    // the id is the one to use in code.
    AddPickableObject("inventory_zipper_slider", hxGetItemName("Magnet"), "z3_zipper", "z3_Particle_zipper", true,
                      false);
    // The opened drawer yields two things: a normal item for the inventory and the lamp's button,
    // which gets only a target because it never enters the bar.
    AddTargetObject("z3_lamp_power_button", kCursorHand);
}

void TScreen_06::OnWarpedDrawer(hxWidget*)
{
    ShowMessage("Drawer warped and stuck. Maybe it could be lift up a little bit if I'll puff up the ball it "
                "squeezed.");
    (void)Play("screen\\screen_06\\zoom_3\\z3_click_bellows_zone.xml");
}

// The power button is a part of the scene, carried on the pointer to the
// lamp.
void TScreen_06::OnPowerButton(hxWidget* clicked)
{
    App().m_Cursor.AttachItem(clicked, 2, false);
}

void TScreen_06::OnButtonOnLamp(hxWidget*)
{
    Sound("SE_s6z3_use_button");
    // The button came from the scene, so it is dropped from the pointer and not consumed from the
    // inventory. RefreshScene then hides its widget and its shadow through m_bLampPowerButtonUsed.
    Drop();
    m_bLampPowerButtonUsed = true;
    (void)Play(kUseButton);
    RefreshSceneWidgets();
}

void TScreen_06::OnLamp(hxWidget*)
{
    // The lamp takes two steps on the same target: m_bLampPowerButtonUsed says that the button is
    // fitted, m_bUseButtonClicked that the light is on. Only the second step removes the target,
    // and the light is what makes the key's spot clickable.
    if (!m_bLampPowerButtonUsed) {
        ShowMessage("And where is the lamp switch?");
        return;
    }
    Sound("SE_s6z3_light_ON");
    m_bUseButtonClicked = true;
    (void)Play(kLightOn);
    AddTargetObject("z3_Target_KEY", kCursorAction);
    RemoveTargetObject("z3_Target_use_button");
    RefreshSceneWidgets();
}

void TScreen_06::OnKeySpot(hxWidget*)
{
    Sound("SE_s6z3_key");
    m_bKeyClicked = true;
    (void)Play(kKey);
    RemoveTargetObject("z3_Target_KEY");
    RefreshSceneWidgets();
    // The spot is clicked first and the key taken second, which is why m_bKeyClicked and
    // m_bKeyTaken are separate flags.
    AddPickableObject("inventory_toolbox_key_3", hxGetItemName("Orb"), "z3_KEY", "z3_Particle_KEY", true, false);
}

void TScreen_06::OnWrench(hxWidget*)
{
    Sound("SE_s6z3_use_wrench");
    m_bAdjustableWrenchUsed = true;
    (void)Play(kUseWrench);
    // A tool of several uses: it stays until its last one.
    App().ConsumeInventoryItem("inventory_adjustable_wrench");
    RemoveTargetObject("z3_Target_use_wrench");
    RefreshSceneWidgets();
    AddPickableObject("inventory_windowsill_handle", hxGetItemName("Windowsill Handle"), "z3_handle",
                      "z3_Particle_windowsill_handle", true, false);
}

void TScreen_06::OnFastenedHandle(hxWidget*)
{
    ShowMessage("Handle is fastened.");
    (void)Play("screen\\screen_06\\zoom_3\\z3_click_wrench.xml");
}

void TScreen_06::OnWine(hxWidget*)
{
    Sound("SE_s6z3_use_wine_bottle");
    m_bWineUsed = true;
    (void)Play(kUseWine);
    App().ConsumeInventoryItem("inventory_wine");
    RemoveTargetObject("z3_Target_use_wine_bottle");
    RefreshSceneWidgets();
    AddPickableObject("inventory_parrot_pendant", hxGetItemName("Parrot Pendant"), "z3_parrot",
                      "z3_Particle_parrot", true, false);
}

// --- Items taken ---------------------------------------------------------------------

void TScreen_06::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    const std::string& name = record.widgetName;
    if (name == "z1_sharp_sword") {
        m_bSharpSwordTaken = true;
        (void)Play(kSwordGone);
        CloseUpEmptied(1);
    } else if (name == "z2_dog_figurine") {
        // Ends the figurine's part and opens the door's. Nothing else in the handlers registers
        // this target.
        m_bDogFigurineTaken = true;
        (void)Play(kNoteHide);
        AddTargetObject("z2_Target_use_door_handle", kCursorAction);
    } else {
        // A name found in no row changes no flag and simply goes on to the refresh and the base.
        for (const TCloseUp3Item& item : kCloseUp3Items) {
            if (name != item.widget)
                continue;
            this->*item.taken = true;
            // Emptied by the fifth, whatever the order.
            if (std::all_of(kCloseUp3Items.begin(), kCloseUp3Items.end(),
                            [this](const TCloseUp3Item& each) { return this->*each.taken; }))
                CloseUpEmptied(3);
        }
    }
    RefreshSceneWidgets();
    TScene::PickableTaken(widget, record);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_06::RefreshScene()
{
    // Everything below follows from the flags and the puzzle's stage, and nothing is remembered
    // between calls, so it can run after any change and as often as needed.
    const int puzzle = StageOf(kMemoryPuzzle);
    // Sparkles; the base hides every one when the option is off.
    ShowWidget("Particle_p1", puzzle < 3);
    ShowWidget("Particle_zoom_1", !m_bSharpSwordTaken);
    ShowWidget("Particle_zoom_2", !m_bDoorHandleClicked);
    ShowWidget("Particle_zoom_3", !std::all_of(kCloseUp3Items.begin(), kCloseUp3Items.end(),
                                               [this](const TCloseUp3Item& item) { return this->*item.taken; }));
    // Hides only. Until the mattress is laid the sparkle is left as it is, not forced on.
    if (m_bClawHammerUsed)
        ShowWidget("Particle_mattress", false);

    for (int k = 1; k <= 4; ++k) {
        const std::string finger = std::to_string(k);
        // With m_iZ1Finger at 2, fingers 1 and 2 are lit and ignore clicks, while 3 and 4 are dark
        // and clickable. A wrong press sets the count to 0 and so makes all four clickable again.
        const bool pressed = m_iZ1Finger >= k;
        SetWidget("z1_F" + finger, "Color", pressed ? "0xFFffFFff" : "0");
        SetWidget("z1_Target_F" + finger, "IgnoreMouseClicks", pressed ? "1" : "0");
    }
    // Exactly one of the two targets over Ferris is shown: the warnings until both dangers are
    // gone, the chronometer's target afterwards.
    const bool rescueReady = m_bSharpSwordTaken && m_bClawHammerUsed;
    ShowWidget("Target_p1", puzzle < 3);
    ShowWidget("open_door", m_bDoorHandleClicked);
    ShowWidget("Target_screen_07", m_bDoorHandleClicked);
    ShowWidget("Target_zoom_2", !m_bDoorHandleClicked);
    ShowWidget("door_z2", !m_bDoorHandleClicked);
    ShowWidget("Target_Ferris", !rescueReady);
    ShowWidget("Target_SA", rescueReady);
    ShowWidget("tweezers_z3", !m_bTweezersTaken);
    ShowWidget("lamp_on_z3", m_bUseButtonClicked);
    ShowWidget("wine_z3", m_bWineUsed);
    // The two pictures don't cover every stage: below 1 shows mg_02, stage 1 shows neither, and 2
    // or more shows mg_03.
    ShowWidget("mg_02", puzzle < 1);
    ShowWidget("mg_03", puzzle >= 2);
    if (m_bLampPowerButtonUsed) {
        ShowWidget("z3_lamp_power_button", false);
        ShowWidget("z3_lamp_power_button_sh", false);
    }
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_06::AreEchoesFound() const
{
    return m_ChronoChannels.front().IsComplete();
}

int TScreen_06::FirstMissingEcho() const
{
    // Item n is bit n, so bit 0 plays no part. With flags 6, binary 00110, items 1 and 2 are found
    // and the result is 3; with 30, binary 11110, all four are found and the result is 0.
    const int found = m_ChronoChannels.front().iItemFoundFlags;
    for (int n = 1; n <= 4; ++n)
        if ((found & (1 << n)) == 0)
            return n;
    return 0;
}

// Finds the next step in close-up k. No value means that nothing can be done there now, an empty
// step that there is work but no spot to point at, such as an item lying ready, and a drag widget
// that something must be carried there. The hints and HasOwnWork both use it, so they agree on
// what counts as work.
std::optional<TScreen_06::TZoomStep> TScreen_06::ZoomStep(int k) const
{
    const auto point = [](const char* widget, const char* drag = nullptr) { return TZoomStep{widget, drag}; };
    switch (k) {
    case 1:
        if (m_iZ1Finger < 4) {
            static constexpr std::array<const char*, 4> kFingers{
                {"z1_Target_F1", "z1_Target_F2", "z1_Target_F3", "z1_Target_F4"}};
            // The count is also the index of the next finger: with 2 pressed, kFingers[2] is
            // finger 3. The max keeps a negative count from becoming a huge index in the cast.
            return point(kFingers[static_cast<size_t>(std::max(m_iZ1Finger, 0))]);
        }
        if (!m_bSharpSwordTaken)
            return TZoomStep{};
        return std::nullopt;
    case 2:
        if (!m_bTweezersUsed && HasItem("inventory_tweezers"))
            return point("z2_Target_use_tweezers");
        if (m_bTweezersUsed && !m_bDogFigurineTaken)
            return point("z2_dog_figurine");
        // Waits for the figurine to be taken, since the door's target doesn't exist before that.
        if (m_bDogFigurineTaken && !m_bDoorHandleUsed && HasItem("inventory_door_handle"))
            return point("z2_Target_use_door_handle");
        if (m_bDoorHandleUsed && !m_bDoorHandleClicked)
            return point("z2_Target_use_door_handle");
        return std::nullopt;
    case 3:
        if (!m_bTweezersTaken)
            return TZoomStep{};
        // A missing item doesn't block the rest. Without the bellows, every test down to the key
        // fails and a player holding the wine is still pointed to the decanter.
        if (!m_bBellowsUsed && HasItem("inventory_bellows"))
            return point("z3_Target_use_bellows");
        if (m_bBellowsUsed && !m_bZipperTaken)
            return TZoomStep{};
        // The power button is a part of the drawer, never an item of the
        // bar: it waits from the bellows on until it is on the lamp.
        if (m_bBellowsUsed && !m_bLampPowerButtonUsed)
            return point("z3_lamp_power_button", "z3_Target_use_button");
        if (m_bLampPowerButtonUsed && !m_bUseButtonClicked)
            return point("z3_Target_use_button");
        if (m_bUseButtonClicked && !m_bKeyClicked)
            return point("z3_Target_KEY");
        if (m_bKeyClicked && !m_bKeyTaken)
            return TZoomStep{};
        if (!m_bWineUsed && HasItem("inventory_wine"))
            return point("z3_Target_use_wine_bottle");
        if (m_bWineUsed && !m_bParrotTaken)
            return TZoomStep{};
        if (!m_bAdjustableWrenchUsed && HasItem("inventory_adjustable_wrench"))
            return point("z3_Target_use_wrench");
        if (m_bAdjustableWrenchUsed && !m_bHandleTaken)
            return TZoomStep{};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// No value lets the caller look elsewhere. A step without a widget still returns true, though
// nothing is pointed at.
std::optional<bool> TScreen_06::HintInZoom(int k)
{
    const std::optional<TZoomStep> step = ZoomStep(k);
    if (!step)
        return std::nullopt;
    if (step->point != nullptr)
        PointHintAt(step->point);
    if (step->drag != nullptr)
        DragHintTo(step->drag);
    return true;
}

std::optional<bool> TScreen_06::HintInScene()
{
    if (!m_bClawHammerUsed && HasItem("inventory_mattress")) {
        PointHintAt("Target_interactive");
        return true;
    }
    if (!AreEchoesFound()) {
        // The search can be offered only when no channel is open and Ferris would survive the
        // fall. The pointer then leads from the menu's button to Target_SA.
        if (m_iChronoChannel < 0 && m_bSharpSwordTaken && m_bClawHammerUsed) {
            ShowMessage("I feel time distortion here...");
            PointHintAt("GAMEMENU_L_SS_button");
            DragHintTo("Target_SA");
            return true;
        }
        if (m_iChronoChannel >= 0) {
            const int echo = FirstMissingEcho();
            // All four items are flagged but the channel isn't complete yet, so there is nothing
            // left to point at. False ends the hint without using its charge.
            if (echo == 0)
                return false;
            DragHintTo("C_Target_item_" + std::to_string(echo));
            return true;
        }
    } else if (!m_bTrailer1Played) {
        PointHintAt("Target_trailer");
        return true;
    }
    // The room's ways to work keep the charge.
    if (!m_bSharpSwordTaken) {
        PointHintAt("Target_zoom_1");
        return false;
    }
    // Close-up 1 is covered by the sword test above, so only 2 and 3 are asked. The lower number
    // wins when both have a step.
    for (int k = 2; k <= 3; ++k) {
        if (ZoomStep(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

// The pattern's steps, with the room's own ways last: the memory puzzle,
// the workshop once its door is open, then scene 2's fallback (the street
// gets no pointer of its own).
bool TScreen_06::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    // Items lying in the room are skipped while a channel is open, so that the hint stays with the
    // echoes.
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    // The condition tests whether there is an answer, not whether it is true. An answer of false
    // also ends the chain here, and is passed on as it is.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    if (HasWorkFrom(SceneId(), GetSceneIdOfState(kMemoryPuzzle))) {
        PointHintAt("Target_p1");
        return false;
    }
    if (m_bDoorHandleClicked && HasWorkFrom(SceneId(), GetSceneIdOfState(kWorkshop))) {
        PointHintAt("Target_screen_07");
        return false;
    }
    HintFallback();
    return false;
}

// Gives the answer of HintInScene without moving any pointer. The conditions are the same and have
// to be changed together, or the room would claim work it can't hint at, or hide work it has.
bool TScreen_06::HasOwnWork()
{
    if (!m_bClawHammerUsed && HasItem("inventory_mattress"))
        return true;
    if (!AreEchoesFound()) {
        if (m_iChronoChannel < 0 && m_bSharpSwordTaken && m_bClawHammerUsed)
            return true;
        // An open channel decides alone: even if a close-up has a step, the answer depends only on
        // the echoes still missing.
        if (m_iChronoChannel >= 0)
            return FirstMissingEcho() != 0;
    }
    if (!m_bSharpSwordTaken || (AreEchoesFound() && !m_bTrailer1Played))
        return true;
    return ZoomStep(2).has_value() || ZoomStep(3).has_value();
}

void TScreen_06::OpenSubScreens(std::vector<TGameState>& states)
{
    states.push_back(kMemoryPuzzle);
}

void TScreen_06::OpenNeighbours(std::vector<TGameState>& states)
{
    // A closed door must not count as a way, or the search for work in other scenes would pass
    // through it and lead the player to a workshop that can't be entered yet.
    if (m_bDoorHandleClicked)
        states.push_back(kWorkshop);
    states.push_back(kStreet);
}

// The workshop behind the open door, then the street; the memory puzzle is
// not walked from here.
void TScreen_06::CollectReachableScenes(std::vector<int>& sceneIds)
{
    std::vector<TGameState> ways;
    OpenNeighbours(ways);
    WalkReachable(sceneIds, ways);
}
