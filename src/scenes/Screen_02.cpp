/*
 * Runs one street scene of an adventure game, from an opening cut-scene through an echo search to
 * the puzzles in four close-ups. Constant tables describe targets, items, click handlers, saved
 * members and animations; the constructor passes them to TScene or binds them to this object. A
 * click handler typically plays an animation, records progress in a member, swaps click targets
 * and then asks for a refresh. RefreshScene, the hint methods and the work queries read those same
 * members, so a member has to be set before the refresh that depends on it. The street's cut-scene
 * comes first, since its end handler registers the echo zone and three of the close-ups; the
 * second close-up is added by UseChronometer.
 */
#include "scenes/Screen_02.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_02;

// The screens this one leads to.
constexpr TGameState kPlatform = STATE_SCREEN_01;
constexpr TGameState kPark = 13;
constexpr TGameState kHouse = 17;

// Bounds FlowerOf, the saved count and the test for the last flower. The targets and animations
// z2_F1 to z2_F6 are written out by hand in their tables, so a new number here needs matching rows
// there.
constexpr int kFlowers = 6;
// Also the number of the last lock animation: OnLock builds the file name from the click count, so
// a fifth click would need a z3_lock_05 file and its row in kAnimations.
constexpr int kLockClicks = 4;
constexpr int kStepHintButton = 13;
constexpr int kStepMap = 14;

constexpr const char* kChronoFolder = "screen\\screen_02\\chrono\\";
constexpr const char* kLoop = "screen\\screen_02\\loop.xml";
constexpr const char* kVantrelGo = "screen\\screen_02\\vantrel_go.xml";
constexpr const char* kShowItems = "screen\\screen_02\\C_show_ITEMS.xml";
constexpr const char* kUseC = "screen\\screen_02\\use_C.xml";
constexpr const char* kStory = "screen\\screen_02\\ani_story_02.xml";
constexpr const char* kPanelClose = "screen\\screen_02\\p_close.xml";
constexpr const char* kPinFall = "screen\\screen_02\\zoom_1\\z1_fall.xml";
constexpr const char* kDoorLocked = "screen\\screen_02\\zoom_1\\z1_click_door.xml";
constexpr const char* kDoorOpen = "screen\\screen_02\\zoom_1\\z1_open_door.xml";
constexpr const char* kMap = "screen\\screen_02\\zoom_2\\z2_map.xml";
constexpr const char* kSecretDoor = "screen\\screen_02\\zoom_3\\z3_click_door.xml";
constexpr const char* kHourHand = "screen\\screen_02\\zoom_3\\z3_use_hand_hour.xml";
constexpr const char* kLockActivate = "screen\\screen_02\\zoom_3\\z3_tlock_activate.xml";
constexpr const char* kWeb = "screen\\screen_02\\zoom_3\\z3_use_feather_duster.xml";
constexpr const char* kOilcan = "screen\\screen_02\\zoom_4\\z4_use_empty_oilcan.xml";
constexpr const char* kValve = "screen\\screen_02\\zoom_4\\z4_use_valve.xml";
constexpr const char* kOilMade = "screen\\screen_02\\zoom_4\\z4_make_oilcan_with_oil.xml";
constexpr const char* kOilEmpty = "screen\\screen_02\\zoom_4\\z4_oil.xml";
constexpr const char* kNote = "screen\\screen_02\\zoom_4\\z4_click_note.xml";

// The item ids are named once because the click table, the handlers that consume the items and the
// hint tests must agree on them exactly.
constexpr const char* kShopKey = "inventory_Ferriss_house_key";
constexpr const char* kGlove = "inventory_leather_glove";
constexpr const char* kHourHandItem = "inventory_hour_hand";
constexpr const char* kOilcanItem = "inventory_empty_oilcan";
constexpr const char* kValveItem = "inventory_valve";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 4> kCloseUps{{
    {"screen\\screen_02\\zoom_1\\layout.xml", 1, 190, 335, nullptr},  // the shop door
    {"screen\\screen_02\\zoom_2\\layout.xml", 1, 900, 520, nullptr},  // the flower pots
    {"screen\\screen_02\\zoom_3\\layout.xml", 1, 390, 360, nullptr},  // the small locked door
    {"screen\\screen_02\\zoom_4\\layout.xml", 1, 70, 530, nullptr},   // the casket and the oil place
}};

// The fifteen "p*_d" targets take clicks and answer nothing.
constexpr std::array<TTargetRow, 33> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_clock", kCursorAction},
    {"Target_screen_03", kCursorGoForward},
    {"Target_screen_06", kCursorGoForwardLeft},
    {"p1_01_d", kCursorAction},
    {"p1_02_d", kCursorAction},
    {"p1_03_d", kCursorAction},
    {"p1_04_d", kCursorAction},
    {"p2_01_d", kCursorAction},
    {"p2_02_d", kCursorAction},
    {"p2_03_d", kCursorAction},
    {"p2_04_d", kCursorAction},
    {"p2_05_d", kCursorAction},
    {"p3_01_d", kCursorAction},
    {"p3_02_d", kCursorAction},
    {"p3_03_d", kCursorAction},
    {"p3_04_d", kCursorAction},
    {"p3_05_d", kCursorAction},
    {"p3_06_d", kCursorAction},
    {"p1_mask_back", kCursorBack},
    {"p1_text_police", kCursorAction},
    {"z1_pin", kCursorAction},
    {"z2_F1", kCursorAction},
    {"z2_F2", kCursorAction},
    {"z2_F3", kCursorAction},
    {"z2_F4", kCursorAction},
    {"z2_F5", kCursorAction},
    {"z2_F6", kCursorAction},
    {"z2_Target_MAP", kCursorHand},
    {"z2_Target_info", kCursorArrow},
    {"z3_door_close", kCursorAction},
    {"z4_Target_OIL", kCursorAction},
    {"z4_Target_note", kCursorAction},
}};

// Registered by the cut-scene's end.
constexpr std::array<TTargetRow, 4> kAfterTrailerTargets{{
    {"Target_SA", kCursorChrono},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_zoom_4", kCursorZoom},
}};

// The exit widgets also have rows in kTargets, which give them their cursors. The one to the house
// is kept hidden by RefreshScene until the shop door has been opened.
constexpr std::array<TExitRow, 3> kExits{{
    {"Target_Back", kPlatform, false},
    {"Target_screen_03", kPark, true},
    {"Target_screen_06", kHouse, true},
}};

// These two can be picked up without an earlier step revealing them. The widget names in the third
// column are the ones PickableTaken compares, so renaming one here alone would leave its flag
// unset.
constexpr std::array<TPickableRow, 2> kPickables{{
    {"inventory_torn_bellows", "Torn Bellows", "z2_bellows", "z2_Particle_bellows"},
    {"inventory_casket_buttons", "Casket Buttons", "z4_casket_buttons", "z4_Particle_casket_buttons"},
}};

// Added as the story reveals them.
constexpr TPickableRow kShopKeyRow{kShopKey, "Ferriss House Key", "z2_Ferriss_key", ""};
// Added by OnTrailer2Finished, so the handle joins the pickable objects only after the letter's
// cut-scene.
constexpr TPickableRow kHandleRow{"inventory_door_handle", "Door Handle", "z3_door_handle", ""};
// Added by OnValveTurned, once the oilcan and the valve are both in place.
constexpr TPickableRow kOilRow{"inventory_oil", "Oil", "z4_oil_oll", "z4_Particle_OIL"};
// Added by OnNote: clicking the note reveals the draft, and picking the draft up is a separate
// step with its own flag.
constexpr TPickableRow kDraftRow{"inventory_watchmaker_draft", "Watchmaker Draft", "z4_note_ani", "z4_Particle_note"};

constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_02_b", "a_bfly_02", 2}}};

constexpr std::array<TItemRow, 6> kTesterItems{{
    {kShopKey, "Ferriss House Key"},
    {kGlove, "Leather Glove"},
    {"inventory_needle_n_thread", "Needle & Thread"},
    {kHourHandItem, "Clock Hand"},
    {kValveItem, "Valve"},
    {kOilcanItem, "Empty Oilcan"},
}};

// kLoop is the one loop here that the scene handles by itself: OnFadeIn stops it before the
// street's cut-scene and OnTrailer1Finished plays it again.
constexpr std::array<const char*, 15> kLoops{{
    "screen\\screen_02\\golub2_loop.xml",
    kLoop,
    "screen\\screen_02\\loop_fog.xml",
    "screen\\screen_02\\loop_windows.xml",
    "screen\\screen_02\\C_loop_frozen.xml",
    "screen\\screen_02\\loop_ms_chrono_1.xml",
    "screen\\screen_02\\loop_ms_chrono_2.xml",
    "screen\\screen_02\\loop_ms_chrono_3.xml",
    "screen\\screen_02\\loop_ms_chrono_4.xml",
    "screen\\screen_02\\loop_ms_chrono_5.xml",
    "screen\\screen_02\\loop_ms_chrono_6.xml",
    "screen\\screen_02\\chrono\\loop_idle.xml",
    "screen\\screen_02\\zoom_1\\z1_loop.xml",
    "screen\\screen_02\\zoom_3\\z3_loop.xml",
    "screen\\screen_02\\zoom_4\\z4_loop.xml",
}};

// The row order is the index StartTrailer takes: 0 is the street's cut-scene, 1 the letter's.
constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_02_1", 1021, "SE_cutscene_screen_2b_sfx", 26, "trailer_02_fadeout"},
    {"screen\\Trailer_02_2", 1022},
}};

// --- The click table ------------------------------------------------------------

// "z3_Target_info" speaks when clicked, but nothing makes it a target.
constexpr std::array<TMessageRow, 5> kMessages{{
    {"z2_Target_info", kAny, "It's strange but the colors in the rainbow and colors of flower pots are the same."},
    {"z2_F*", kNothing, "What a sharp thorns. I'd better protect my hands."},
    {"z3_Target_info", kAny, "Weird rainbow."},
    {"Target_clock", kAny, "It's 3:30 now. I need to remember it."},
    {"p1_text_police", kAny, "The letter is addressed to police, it seems text is very important."},
}};

// A flower with another item held, or the chronometer's zone, the small
// door and the oil place with a wrong one, match no row: nothing happens.
constexpr std::array<TClickRow<T>, 18> kClicks{{
    {"z1_pin", kAny, &T::OnPin},
    {"z1_Target_use_key", kShopKey, &T::OnKeyOnDoor},
    {"z1_Target_use_key", kNothing, &T::OnLockedDoor},
    {"z2_F*", kGlove, &T::OnFlowerWithGlove},
    {"Target_SA", kNothing, &T::OnFrozenZone},
    {"Target_SA", kHeldChronometer, &T::OnChronometerOnZone},
    {"z3_door_close", kNothing, &T::OnSecretDoor},
    {"z3_door_close", kHourHandItem, &T::OnHourHand},
    {"z3_Target_lock", kAny, &T::OnLock},
    {"z3_letter", kAny, &T::OnLetter},
    {"p1_mask_back", kAny, &T::OnPanelClose},
    {"z3_Target_web", kAny, &T::OnWeb},
    {"z4_Target_note", kAny, &T::OnNote},
    {"z4_Target_OIL", kNothing, &T::OnOilPlace},
    {"z4_Target_OIL", kOilcanItem, &T::OnOilcanIn},
    {"z4_Target_OIL", kValveItem, &T::OnValveIn},
    {"z4_valve", kAny, &T::OnValveTurned},
    {"z2_Target_MAP", kAny, &T::OnMap},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The counts are read back within their ranges: a count past the last
// flower or lock click would leave the close-up with no next step.
constexpr std::array<M, 28> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bZoom4", &T::m_bZoom4),
    M::Bool("m_bTrailer1Playing", &T::m_bTrailer1Playing),
    M::Bool("m_bTrailer1Played", &T::m_bTrailer1Played),
    M::Bool("m_bTrailer2Playing", &T::m_bTrailer2Playing),
    M::Bool("m_bTrailer2Played", &T::m_bTrailer2Played),
    M::Bool("m_bFerrissHouseKeyUsed", &T::m_bFerrissHouseKeyUsed),
    M::Bool("m_bPinTaken", &T::m_bPinTaken),
    M::Int("m_iLeatherGloveUsed", &T::m_iLeatherGloveUsed, 0, kFlowers),
    M::Bool("m_bFerrissKeyTaken", &T::m_bFerrissKeyTaken),
    M::Bool("m_bBellowsTaken", &T::m_bBellowsTaken),
    M::Bool("m_bHourHandUsed", &T::m_bHourHandUsed),
    M::Int("m_iLockClicked", &T::m_iLockClicked, 0, kLockClicks),
    M::Bool("m_bZ3DoorOpened", &T::m_bZ3DoorOpened),
    M::Bool("m_bLetterClicked", &T::m_bLetterClicked),
    M::Bool("m_bDoorHandleTaken", &T::m_bDoorHandleTaken),
    M::Bool("m_bFeatherDusterUsed", &T::m_bFeatherDusterUsed),
    M::Bool("m_bEmptyOilcanUsed", &T::m_bEmptyOilcanUsed),
    M::Bool("m_bOilOllTaken", &T::m_bOilOllTaken),
    M::Bool("m_bMapTaken", &T::m_bMapTaken),
    M::Bool("m_bCasketButtonsTaken", &T::m_bCasketButtonsTaken),
    M::Bool("m_bZ4NoteClicked", &T::m_bZ4NoteClicked),
    M::Bool("m_bNoteTaken", &T::m_bNoteTaken),
    M::Bool("m_bValveUsed", &T::m_bValveUsed),
    M::Bool("m_bValveClicked", &T::m_bValveClicked),
    M::Int("m_iAfterTrailer1Shown", &T::m_iAfterTrailer1Shown, 0, 2),
}};

// The flower and lock handlers build their paths from a number, so these literals must keep the
// same spelling. The rows for kUseC and kMap name the same end handlers that UseChronometer and
// OnMap pass to Play; change them in both places.
constexpr std::array<TAnimationRow<T>, 22> kAnimations{{
    {kVantrelGo, "vantrel_go"},
    {kUseC, "use_C", &T::OnChronometerStoryFinished},
    {kDoorOpen, "z1_open_door"},
    {kPinFall, "z1_fall"},
    {"screen\\screen_02\\zoom_2\\z2_F1.xml", "z2_F1"},
    {"screen\\screen_02\\zoom_2\\z2_F2.xml", "z2_F2"},
    {"screen\\screen_02\\zoom_2\\z2_F3.xml", "z2_F3"},
    {"screen\\screen_02\\zoom_2\\z2_F4.xml", "z2_F4"},
    {"screen\\screen_02\\zoom_2\\z2_F5.xml", "z2_F5"},
    {"screen\\screen_02\\zoom_2\\z2_F6.xml", "z2_F6"},
    {kMap, "z2_map", &T::OnMapAnimationFinished},
    {kHourHand, "z3_use_hand_hour"},
    {kLockActivate, "z3_tlock_activate"},
    {"screen\\screen_02\\zoom_3\\z3_lock_01.xml", "z3_lock_01"},
    {"screen\\screen_02\\zoom_3\\z3_lock_02.xml", "z3_lock_02"},
    {"screen\\screen_02\\zoom_3\\z3_lock_03.xml", "z3_lock_03"},
    {"screen\\screen_02\\zoom_3\\z3_lock_04.xml", "z3_lock_04"},
    {kWeb, "z3_use_feather_duster"},
    {kOilcan, "z4_use_empty_oilcan"},
    {kValve, "z4_use_valve"},
    {kOilMade, "z4_make_oilcan_with_oil"},
    {kNote, "z4_click_note"},
}};

// Registers an item in the middle of the scene, unlike the kPickables rows, which go in through
// the constructor. The row holds the plain display name, and hxGetItemName is applied at the time
// of the call.
void AddPickable(T& scene, const TPickableRow& row)
{
    scene.AddPickableObject(row.inventoryId, hxGetItemName(row.displayName), row.widget, row.particle, true, false);
}

} // namespace

// Tables without handlers go to the base class. Those holding pointers to this class's members are
// bound in the body, with this object. kAfterTrailerTargets is in neither group, because
// OnTrailer1Finished registers it.
TScreen_02::TScreen_02()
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
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // The only channel of this scene, hence index 0 in OpenChronoChannel and front() in the echo
    // queries.
    AddChronoChannel(kChronoFolder, {"SE_s2_chrono_wind", "SE_s2_chrono_water", "SE_s2_chrono_mill", "SE_s2_chrono_clock"},
                     hxMakeFunctor(this, &T::OnChronoEnergy));
}

// Turns a widget name into its flower number, so "z2_F3" gives 3. The range runs from 1 to
// kFlowers, and the caller treats an empty result like a flower that is not yet free.
std::optional<int> TScreen_02::FlowerOf(std::string_view widget)
{
    return NumberAfter(widget, "z2_F", 1, kFlowers);
}

// --- Entering -------------------------------------------------------------------

void TScreen_02::OnEntered()
{
    // Before the cut-scene the street is silent and the bar is away.
    if (!m_bTrailer1Played) {
        SetAmbience(1);
        App().m_Inventory.HideHudAtOnce();
    }
}

void TScreen_02::OnFadeIn()
{
    // The played flag is set only when the cut-scene ends, so a player who leaves halfway gets it
    // again on the next fade-in.
    if (!m_bTrailer1Played) {
        StopAnimation(kLoop);
        m_bTrailer1Playing = true;
        // The layout's colour stays at zero during the cut-scene; OnTrailer1Finished sets it back
        // to 0xFFffFFff.
        SetLayoutProperty(kInfo.layout, "AnimColor", "0");
        SetMusic(25);
        StartTrailer(0, &T::OnTrailer1Finished);
        RefreshSceneWidgets();
    }
    // Left while the letter's cut-scene played: it starts again.
    if (m_bTrailer2Playing && !m_bTrailer2Played) {
        SetMusic(19);
        StartTrailer(1, &T::OnTrailer2Finished);
        RefreshSceneWidgets();
    }
}

// Starts the cut-scene with the given index in kTrailers and hides the inventory bar. Nothing here
// brings the bar back: both end handlers do it, and a new one must too.
void TScreen_02::StartTrailer(size_t index, void (TScreen_02::*end)(hxWidgetEvent*))
{
    // The same trailer can be started a second time after the player left during it, so it is
    // reset first.
    Trailer(index)->Reset();
    Trailer(index)->Start(hxMakeFunctor(this, end));
    App().m_Inventory.HideHud();
}

// Walks m_iAfterTrailer1Shown from 0 to 2 across updates: at 0 it waits for the task window to
// close and shows the map step, at 1 it waits for the tutorial window to go and shows the message,
// at 2 it does nothing more. The count is saved, so the sequence goes on from where it stood.
void TScreen_02::UpdateScene()
{
    GameApp& app = App();
    if (m_bTrailer1Played && !app.m_TaskWindow.IsOpen() && m_iAfterTrailer1Shown == 0) {
        app.ShowTutorialStep(kStepMap);
        m_iAfterTrailer1Shown = 1;
        // Without this return the next test would already see 1 in the same update, before the
        // tutorial step had its turn.
        return;
    }
    if (m_iAfterTrailer1Shown == 1 && !app.m_TutorialWindow.m_bTutorialVisible) {
        ShowMessage("They know Teodors name? And villain Morvane was talking about is a woman. But what her brute was "
                    "talking about Teodor is in Danger? I'd better follow him and find out.");
        m_iAfterTrailer1Shown = 2;
    }
}

// --- The street's cut-scene ---------------------------------------------------------

void TScreen_02::OnTrailer1Finished(hxWidgetEvent*)
{
    GameApp& app = App();
    SetLayoutProperty(kInfo.layout, "AnimColor", "0xFFffFFff");
    (void)Play(kLoop, nullptr, true);
    m_bTrailer1Played = true;
    (void)Play(kVantrelGo);
    // Registered only now, so the echo zone and these close-ups can't be clicked before the
    // cut-scene has ended. Target_zoom_2 is missing on purpose: it replaces the echo zone in
    // UseChronometer.
    for (const TTargetRow& target : kAfterTrailerTargets)
        AddTargetObject(target.widget, target.cursorKind);
    SetMusic(1);
    // Brings back the ambience that OnEntered had switched off for the cut-scene.
    StartAmbience();
    app.m_Inventory.ShowHudAtOnce();
    // Must follow the played flag, by which RefreshScene shows the figures in the street.
    RefreshSceneWidgets();
    ShowNewTask(300.0f, 100.0f);
}

// --- The echo search ---------------------------------------------------------------------

void TScreen_02::OnFrozenZone(hxWidget*)
{
    App().ShowTimeFrozenMessage();
}

void TScreen_02::OnChronometerOnZone(hxWidget*)
{
    GameApp& app = App();
    Sound("SE_s2_energy");
    SetMusic(24);
    SetAmbience(1);
    m_RandomEvents.Clear();
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    (void)Play(kShowItems);
    // The state goes from 0 to 1 when the search opens, to 2 in UseChronometer and back to 0 in
    // OnChronoClose.
    m_iCurState = 1;
    // From here the hints read m_iChronoChannel as zero or more and point to missing echoes
    // instead of to the zone.
    OpenChronoChannel(0);
    SetTask(kInfo.task);
    RefreshSceneWidgets();
}

void TScreen_02::OnChronoEnergy(hxWidgetEvent*)
{
    Sound("SE_s2_energy");
}

void TScreen_02::UseChronometer(int)
{
    m_iCurState = 2;
    Sound("SE_s2_dove_flyaway");
    (void)Play(kUseC, hxMakeFunctor(this, &T::OnChronometerStoryFinished));
    // The zone goes and the second close-up takes its place, so the search can't be opened again
    // from here. This is also why HasCloseUpWork asks for the echoes before it counts the map, the
    // flowers or the bellows.
    RemoveTargetObject("Target_SA");
    AddTargetObject("Target_zoom_2", kCursorZoom);
    ShowMessage("It seems Teodor bought here something.");
    SetTask("");
    SetMusic(1);
}

// Chained to the end of the kUseC animation, so the story animation starts after it and not on top
// of it.
void TScreen_02::OnChronometerStoryFinished(hxWidgetEvent*)
{
    (void)Play(kStory);
    Sound("SE_new_achievement");
}

void TScreen_02::OnChronoClose(hxWidgetEvent* event)
{
    // While the channel is unfinished the request is dropped before the base class sees it, so the
    // state, the task and the widgets stay as they are.
    if (!IsChronoChannelFinished())
        return;
    TScene::OnChronoClose(event);
    m_iCurState = 0;
    SetTask("");
    RefreshSceneWidgets();
}

// --- Close-up 1: the shop door ------------------------------------------------------

void TScreen_02::OnPin(hxWidget*)
{
    m_bPinTaken = true;
    (void)Play(kPinFall);
    // The door's own target appears only with the pin gone, so neither the key nor the locked-door
    // message can come before that.
    AddTargetObject("z1_Target_use_key", kCursorAction);
    RefreshSceneWidgets();
    RemoveTargetObject("z1_pin");
}

void TScreen_02::OnLockedDoor(hxWidget*)
{
    Sound("SE_s2z1_click_door");
    (void)Play(kDoorLocked);
    ShowMessage("Clock shop is locked.");
}

void TScreen_02::OnKeyOnDoor(hxWidget*)
{
    Sound("SE_s2z1_open_door");
    // This one flag hides the way into the close-up and shows the open door and the exit to the
    // house; it also opens the house to the hints and scene queries.
    m_bFerrissHouseKeyUsed = true;
    (void)Play(kDoorOpen);
    App().ConsumeInventoryItem(kShopKey);
    RemoveTargetObject("z1_Target_use_key");
    RefreshSceneWidgets();
    // Nothing is picked up in this close-up, so it is reported empty here and not from
    // PickableTaken.
    CloseUpEmptied(1);
}

// --- Close-up 2: the flowers, the shop key, the bellows, the map ----------------------

void TScreen_02::OnFlowerWithGlove(hxWidget* clicked)
{
    App().m_Cursor.CancelFailFeedback();
    const std::optional<int> flower = FlowerOf(clicked->GetName());
    // Flowers must be taken in number order. With two already gone the count is 2, so only z2_F3
    // passes; z2_F5 gets the message and changes nothing.
    if (!flower || *flower != m_iLeatherGloveUsed + 1) {
        ShowMessage("Flowers are too interwined. I'd better find the one that is free.");
        return;
    }
    Sound("SE_s2z2_F");
    // Because the order is strict, the number of the last flower taken is also the count of those
    // taken.
    m_iLeatherGloveUsed = *flower;
    const std::string animation = "screen\\screen_02\\zoom_2\\z2_F" + std::to_string(*flower) + ".xml";
    (void)Play(animation.c_str());
    // A flower that has been taken no longer accepts clicks.
    RemoveTargetObject(clicked->GetName());
    if (m_iLeatherGloveUsed == kFlowers) {
        // A reusable tool: it stays while scene 1 still needs it.
        App().ConsumeInventoryItem(kGlove);
        // Only the sixth flower gets here, so the key can't be picked up while any flower still
        // covers it.
        AddPickable(*this, kShopKeyRow);
        BeginEnding();
    }
    RefreshSceneWidgets();
}

void TScreen_02::OnMap(hxWidget*)
{
    Sound("SE_s2z2_map");
    (void)Play(kMap, hxMakeFunctor(this, &T::OnMapAnimationFinished));
    RemoveTargetObject("z2_Target_MAP");
    RefreshSceneWidgets();
}

void TScreen_02::OnMapAnimationFinished(hxWidgetEvent*)
{
    // Set at the animation's end and not on the click, so until then HasCloseUpWork still counts
    // the map as open work.
    m_bMapTaken = true;
    App().ShowTutorialStep(kStepMap);
}

// --- Close-up 3: the small door, its lock, the web, the letter ---------------------------

void TScreen_02::OnSecretDoor(hxWidget*)
{
    Sound("SE_s2z3_click_door");
    ShowMessage("It looks like some secret is here and door can't be opened easily");
    (void)Play(kSecretDoor);
}

void TScreen_02::OnHourHand(hxWidget*)
{
    Sound("SE_s2z3_use_hand_hour");
    m_bHourHandUsed = true;
    (void)Play(kHourHand);
    App().ConsumeInventoryItem(kHourHandItem);
    (void)Play(kLockActivate);
    // The lock takes clicks only once the hand is in place. The door's own target stays until
    // OnLock opens it.
    AddTargetObject("z3_Target_lock", kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_02::OnLock(hxWidget*)
{
    Sound("SE_s2z3_lock");
    // The fourth click opens; the lock has no fifth.
    m_iLockClicked = std::min(m_iLockClicked + 1, kLockClicks);
    // The count has just been raised, so the first click plays z3_lock_01.xml and the fourth
    // z3_lock_04.xml. The zero is part of the literal, which fits single digits only.
    const std::string animation = "screen\\screen_02\\zoom_3\\z3_lock_0" + std::to_string(m_iLockClicked) + ".xml";
    (void)Play(animation.c_str());
    if (m_iLockClicked >= kLockClicks) {
        RemoveTargetObject("z3_Target_lock");
        Sound("SE_s2z3_door_open");
        m_bZ3DoorOpened = true;
        // The open door gives its place to what lies behind it: the letter and the web become
        // clickable only here.
        RemoveTargetObject("z3_door_close");
        AddTargetObject("z3_letter", kCursorAction);
        AddTargetObject("z3_Target_web", kCursorAction);
        BeginEnding();
    }
    RefreshSceneWidgets();
}

// The web is optional. Its row accepts a click with whatever is held, no item comes of it, and
// neither the hints nor the work queries look at its flag.
void TScreen_02::OnWeb(hxWidget*)
{
    Sound("SE_s2z3_use_feather_duster");
    m_bFeatherDusterUsed = true;
    (void)Play(kWeb);
    RemoveTargetObject("z3_Target_web");
    RefreshSceneWidgets();
}

void TScreen_02::OnLetter(hxWidget*)
{
    m_bLetterClicked = true;
    Sound("SE_s2_trl2_start");
    // Set before the cut-scene starts and saved, so OnFadeIn can start it again if the player
    // leaves. OnTrailer2Finished leaves it set, and RefreshScene goes on hiding the letter by it;
    // that is why OnFadeIn tests the played flag as well.
    m_bTrailer2Playing = true;
    SetMusic(19);
    StartTrailer(1, &T::OnTrailer2Finished);
    RemoveTargetObject("z3_letter");
    RefreshSceneWidgets();
}

void TScreen_02::OnTrailer2Finished(hxWidgetEvent*)
{
    m_bTrailer2Played = true;
    // Runs when the cut-scene ends, so leaving before that gives no handle; it comes after the
    // replay.
    AddPickable(*this, kHandleRow);
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
}

void TScreen_02::OnPanelClose(hxWidget*)
{
    (void)Play(kPanelClose);
}

// --- Close-up 4: the casket, the oil place, the note ---------------------------------------

void TScreen_02::OnNote(hxWidget*)
{
    m_bZ4NoteClicked = true;
    ShowMessage("Looks like a scheme for chronometer upgrade! How interesting...");
    (void)Play(kNote);
    AddPickable(*this, kDraftRow);
    RemoveTargetObject("z4_Target_note");
}

void TScreen_02::OnOilPlace(hxWidget*)
{
    // The target is removed once both parts are in, so past this test the valve is in and only the
    // can is missing.
    if (!m_bValveUsed) {
        ShowMessage("The valve is missing.");
        return;
    }
    Sound("SE_s2z4_oil");
    (void)Play(kOilEmpty);
    ShowMessage("Hmm... I wonder in what could oil be poured?");
}

void TScreen_02::OnOilcanIn(hxWidget*)
{
    Sound("SE_s2z4_use_empty_oilcan");
    m_bEmptyOilcanUsed = true;
    (void)Play(kOilcan);
    App().ConsumeInventoryItem(kOilcanItem);
    // The can and the valve may come in either order, and whichever is second swaps the targets.
    // With the can first, m_bValveUsed is still false and the oil place stays; OnValveIn then
    // makes the swap.
    if (m_bValveUsed) {
        RemoveTargetObject("z4_Target_OIL");
        AddTargetObject("z4_valve", kCursorAction);
    }
    RefreshSceneWidgets();
}

void TScreen_02::OnValveIn(hxWidget*)
{
    Sound("SE_s2z4_use_valve");
    m_bValveUsed = true;
    (void)Play(kValve);
    App().ConsumeInventoryItem(kValveItem);
    // The mirror of the test in OnOilcanIn; the two must swap the same targets.
    if (m_bEmptyOilcanUsed) {
        RemoveTargetObject("z4_Target_OIL");
        AddTargetObject("z4_valve", kCursorAction);
    }
    RefreshSceneWidgets();
}

void TScreen_02::OnValveTurned(hxWidget*)
{
    Sound("SE_s2z4_make_oilcan_with_oil");
    // From here RefreshScene hides the oilcan, which it shows only between placing the can and
    // turning the valve.
    m_bValveClicked = true;
    (void)Play(kOilMade);
    RemoveTargetObject("z4_valve");
    AddPickable(*this, kOilRow);
    RefreshSceneWidgets();
}

// --- Items taken: a close-up is empty once all of its items are -----------------------------

void TScreen_02::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // The names compared below are the widget names of the pickable rows. A name that matches none
    // of them sets no flag but still reaches the refresh and the base class.
    const std::string& name = record.widgetName;
    if (name == "z2_Ferriss_key" || name == "z2_bellows") {
        (name == "z2_bellows" ? m_bBellowsTaken : m_bFerrissKeyTaken) = true;
        // The key and the bellows may be taken in either order; the second one empties the
        // close-up.
        if (m_bFerrissKeyTaken && m_bBellowsTaken)
            CloseUpEmptied(2);
    } else if (name == "z3_door_handle") {
        m_bDoorHandleTaken = true;
        CloseUpEmptied(3);
    } else if (name == "z4_oil_oll" || name == "z4_casket_buttons" || name == "z4_note_ani") {
        (name == "z4_oil_oll" ? m_bOilOllTaken : name == "z4_casket_buttons" ? m_bCasketButtonsTaken : m_bNoteTaken) =
            true;
        // The same rule with three items: if the oil and the buttons are taken and the draft is
        // not, the close-up stays open.
        if (m_bOilOllTaken && m_bCasketButtonsTaken && m_bNoteTaken)
            CloseUpEmptied(4);
    }
    RefreshSceneWidgets();
    TScene::PickableTaken(widget, record);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_02::RefreshScene()
{
    // Visibility is worked out from the progress flags and not from what was shown before, so the
    // result is the same after a click as after a saved game is read back.
    ShowWidget("Particle_zoom_1", !m_bFerrissHouseKeyUsed);
    // Goes out under the same condition by which PickableTaken reports the second close-up empty.
    ShowWidget("Particle_zoom_2", !(m_bFerrissKeyTaken && m_bBellowsTaken));
    ShowWidget("Particle_zoom_3", !m_bDoorHandleTaken);
    ShowWidget("Target_zoom_1", !m_bFerrissHouseKeyUsed);
    ShowWidget("Target_screen_06", m_bFerrissHouseKeyUsed);
    ShowWidget("door_open", m_bFerrissHouseKeyUsed);
    // The handle's widget accepts clicks only after the letter's cut-scene, which is also when it
    // becomes pickable.
    if (m_bTrailer2Played)
        SetWidget("z3_door_handle", "IgnoreMouseClicks", "0");
    if (m_bTrailer2Playing)
        ShowWidget("z3_letter", false);
    for (const char* figure : {"ani_C", "golub1", "key"})
        ShowWidget(figure, m_bTrailer1Played);
    ShowWidget("tabl_z1", !m_bPinTaken);
    ShowWidget("arrow_z3", m_bHourHandUsed);
    ShowWidget("open_box_z3", m_bZ3DoorOpened);
    ShowWidget("oiler", m_bEmptyOilcanUsed && !m_bValveClicked);
    ShowWidget("bellows_z2", !m_bBellowsTaken);
    if (m_bTrailer2Played && m_bZoom3)
        ShowWidget("z3_letter_up", false);
    // The valve takes clicks from the layout on; the oil place gives way
    // to it once both parts are in.
    if (IsOilPlaceFull())
        ShowWidget("z4_Target_OIL", false);
    else
        SetWidget("z4_valve", "IgnoreMouseClicks", "0");
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_02::AreEchoesFound() const
{
    return m_ChronoChannels.front().IsComplete();
}

// Echo n has bit n in the flags, and bit 0 is not used. With echoes 1 and 2 found the flags are 2
// + 4 = 6; 6 has no bit 8, so the answer is 3. Zero means that the four bits are set.
int TScreen_02::FirstMissingEcho() const
{
    const int found = m_ChronoChannels.front().iItemFoundFlags;
    for (int n = 1; n <= 4; ++n)
        if ((found & (1 << n)) == 0)
            return n;
    return 0;
}

// Tells whether something can be done in close-up k right now. A step that needs an item counts
// only while the item is held, so hints don't lead to a door whose key is still missing. An
// unknown k has no work.
bool TScreen_02::HasCloseUpWork(int k) const
{
    const bool echoes = AreEchoesFound();
    switch (k) {
    case 1:
        return !m_bPinTaken || (!m_bFerrissHouseKeyUsed && HasItem(kShopKey));
    case 2:
        // The test for the key leaves out the echoes: six flowers can't be gone unless the
        // close-up was already open.
        return (echoes && !m_bMapTaken) || (echoes && m_iLeatherGloveUsed < kFlowers && HasItem(kGlove)) ||
               (m_iLeatherGloveUsed >= kFlowers && !m_bFerrissKeyTaken) || (echoes && !m_bBellowsTaken);
    case 3:
        // The terms follow one chain: place the hand, click the lock four times, read the letter,
        // take the handle.
        return (!m_bHourHandUsed && HasItem(kHourHandItem)) || (m_bHourHandUsed && m_iLockClicked < kLockClicks) ||
               (m_iLockClicked >= kLockClicks && !m_bLetterClicked) || (m_bLetterClicked && !m_bDoorHandleTaken);
    case 4:
        // The casket and the note need no item, so this close-up has work from the start.
        return !m_bCasketButtonsTaken || (!m_bEmptyOilcanUsed && HasItem(kOilcanItem)) ||
               (!m_bValveUsed && HasItem(kValveItem)) || (IsOilPlaceFull() && !m_bValveClicked) ||
               (m_bValveClicked && !m_bOilOllTaken) || !m_bZ4NoteClicked || (m_bZ4NoteClicked && !m_bNoteTaken);
    default:
        return false;
    }
}

void TScreen_02::BeforeHint()
{
    App().CompleteTutorialStep(kStepHintButton);
}

// Finds the next step in an open close-up. An empty result means there is nothing to do here now,
// and the caller can look elsewhere.
std::optional<bool> TScreen_02::HintInZoom(int k)
{
    const char* point = nullptr;
    // Set when an item only waits to be picked up: the answer is then true although nothing is
    // pointed at here. MakeHintSteps tries pickable objects before it gets to the close-ups.
    bool workLeft = false;
    if (k == 1) {
        if (!m_bPinTaken)
            point = "z1_pin";
        else if (!m_bFerrissHouseKeyUsed && HasItem(kShopKey))
            point = "z1_Target_use_key";
    } else if (k == 2) {
        if (!m_bMapTaken) {
            point = "z2_Target_MAP";
        } else if (m_iLeatherGloveUsed < kFlowers && HasItem(kGlove)) {
            // The count plus one is the flower OnFlowerWithGlove will accept: after two flowers
            // this points at z2_F3.
            PointHintAt("z2_F" + std::to_string(m_iLeatherGloveUsed + 1));
            return true;
        } else {
            workLeft = (m_iLeatherGloveUsed >= kFlowers && !m_bFerrissKeyTaken) || !m_bBellowsTaken;
        }
    } else if (k == 3) {
        if (!m_bHourHandUsed && HasItem(kHourHandItem))
            point = "z3_door_close";
        else if (m_bHourHandUsed && m_iLockClicked < kLockClicks)
            point = "z3_Target_lock";
        else if (m_iLockClicked >= kLockClicks && !m_bLetterClicked)
            point = "z3_letter";
        else
            workLeft = m_bLetterClicked && !m_bDoorHandleTaken;
    } else if (k == 4) {
        // The first test that holds wins, so the casket comes before the oil and the note comes
        // last.
        if (!m_bCasketButtonsTaken)
            workLeft = true;
        else if ((!m_bEmptyOilcanUsed && HasItem(kOilcanItem)) || (!m_bValveUsed && HasItem(kValveItem)))
            point = "z4_Target_OIL";
        else if (IsOilPlaceFull() && !m_bValveClicked)
            point = "z4_valve";
        else if (m_bValveClicked && !m_bOilOllTaken)
            workLeft = true;
        else if (!m_bZ4NoteClicked)
            point = "z4_Target_note";
        else
            workLeft = !m_bNoteTaken;
    }
    if (point != nullptr)
        PointHintAt(point);
    if (point != nullptr || workLeft)
        return true;
    return std::nullopt;
}

std::optional<bool> TScreen_02::HintInScene()
{
    const bool echoes = AreEchoesFound();
    // A negative channel means no search is open, so the hint leads to the zone that starts one.
    if (m_bTrailer1Played && m_iChronoChannel < 0 && !echoes) {
        PointHintAt("Target_SA");
        return true;
    }
    if (m_iChronoChannel >= 0 && !echoes) {
        const int echo = FirstMissingEcho();
        // The channel is not complete, yet no echo bit is missing: there is nothing to point at,
        // and the hint ends without using the charge.
        if (echo == 0)
            return false;
        DragHintTo("C_Target_item_" + std::to_string(echo));
        return true;
    }
    // The close-ups from the main view keep the charge.
    for (int k = 1; k <= static_cast<int>(kCloseUps.size()); ++k) {
        // The lowest-numbered close-up with work wins, even if a later one has some too.
        if (HasCloseUpWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

// True means that the exit was pointed at, not that the charge is used: MakeHintSteps answers
// false after it.
bool TScreen_02::HintNeighbour(TGameState state)
{
    if (!HasWorkFrom(SceneId(), GetSceneIdOfState(state)))
        return false;
    PointHintAt(ExitWidgetTo(state));
    return true;
}

// Tries the hints in order of priority and stops at the first that applies. True uses up the
// charge, false keeps it.
bool TScreen_02::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    BeforeHint();
    // Skipped while the echo search is open, so the hint goes to the echoes instead of to an item.
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    // The condition tests whether there is an answer, not what it is. An answer of false still
    // ends the search here and is returned; only an empty one moves on to the next step.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    // The park whatever the progress; the house once its door is open.
    if (HintNeighbour(kPark))
        return false;
    if (m_bFerrissHouseKeyUsed && HintNeighbour(kHouse))
        return false;
    HintFallback();
    return false;
}

bool TScreen_02::HasOwnWork()
{
    // An unseen cut-scene or a missing echo counts as work by itself, before any close-up is
    // asked.
    if (!m_bTrailer1Played || !AreEchoesFound())
        return true;
    for (int k = 1; k <= static_cast<int>(kCloseUps.size()); ++k)
        if (HasCloseUpWork(k))
            return true;
    return false;
}

void TScreen_02::OpenNeighbours(std::vector<TGameState>& states)
{
    // CollectReachableScenes repeats these conditions in its own order, so a changed condition
    // belongs in both. The states are appended, and the platform needs no progress.
    if (m_bTrailer1Played)
        states.push_back(kPark);
    if (m_bFerrissHouseKeyUsed)
        states.push_back(kHouse);
    states.push_back(kPlatform);
}

void TScreen_02::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // Another order than the work query's: the house, the platform, the
    // park.
    std::vector<TGameState> ways;
    if (m_bFerrissHouseKeyUsed)
        ways.push_back(kHouse);
    ways.push_back(kPlatform);
    if (m_bTrailer1Played)
        ways.push_back(kPark);
    WalkReachable(sceneIds, ways);
}
