/*
 * Runs a mill room with a town map and five close-ups, from tables of targets, clicks, animations
 * and saved members. A click picks a row of kClicks by target and held item; its handler sets a
 * saved flag, plays an animation, swaps click targets and asks for a refresh, and RefreshScene
 * works out what shows from the flags alone. The fireplace and the grinder each hide a chronometer
 * search whose reward is given in UseChronometer. Hints, work checks and scene walks read the same
 * flags, with ZoomStep as the one place that decides the next step in a close-up. Handlers must
 * therefore change flags before they refresh.
 */
#include "scenes/Screen_08.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_08;

// The screens this one leads to.
constexpr TGameState kPark = 13;
// These are game states, not scene ids. The hint code turns them into ids with GetSceneIdOfState
// before it calls HasWorkFrom.
constexpr TGameState kMapPuzzle = 22;
constexpr TGameState kRiverside = 23;
constexpr TGameState kCellar = 25;

// The map puzzle's stage once the watermill key has been taken there.
constexpr int kMapPuzzleDone = 3;

// Channel numbers index m_ChronoChannels and are compared with m_iChronoChannel, which is below
// zero while no search is open. They follow the order of the AddChronoChannel calls in the
// constructor, so change both together.
constexpr int kGrinderChannel = 0;
constexpr int kFireplaceChannel = 1;

constexpr const char* kGrinderFolder = "screen\\screen_08\\chrono_z3\\";
constexpr const char* kFireplaceFolder = "screen\\screen_08\\chrono_z2\\";
// The two layout paths are the keys for finding an open search in the layout manager. They have to
// lie in the channel folders above, or the layer and abandon steps find no layout set.
constexpr const char* kGrinderLayout = "screen\\screen_08\\chrono_z3\\layout.xml";
constexpr const char* kFireplaceLayout = "screen\\screen_08\\chrono_z2\\layout.xml";
constexpr const char* kGrinderIdle = "screen\\screen_08\\chrono_z3\\ch_z3_loop_idle.xml";

// The same constant serves the row in kAnimations and the Play call, so the two paths can't drift
// apart. The refusals and small reactions (kZ1Click, kZ2Click, kZ4Mouth1, kZ4Mouth2, kZ4ClickGun,
// kZ5Boards) have no row there.
constexpr const char* kArrival = "screen\\screen_08\\after_start.xml";
constexpr const char* kClickMap = "screen\\screen_08\\click_map.xml";
constexpr const char* kDoorOpen = "screen\\screen_08\\door_open.xml";
constexpr const char* kZ1AfterStart = "screen\\screen_08\\zoom_1\\z1_ani_after_start.xml";
constexpr const char* kZ1Click = "screen\\screen_08\\zoom_1\\z1_click.xml";
constexpr const char* kZ1ClickKey = "screen\\screen_08\\zoom_1\\z1_click_key.xml";
constexpr const char* kZ1UseKey = "screen\\screen_08\\zoom_1\\z1_use_watermill_key.xml";
constexpr const char* kZ2LoopEffect = "screen\\screen_08\\zoom_2\\z2_loop_effect.xml";
constexpr const char* kZ2Click = "screen\\screen_08\\zoom_2\\z2_click.xml";
constexpr const char* kZ2UseHandle = "screen\\screen_08\\zoom_2\\z2_use_handle.xml";
constexpr const char* kZ2OpenDoor = "screen\\screen_08\\zoom_2\\z2_open_door.xml";
constexpr const char* kZ2UseC = "screen\\screen_08\\zoom_2\\z2_use_C.xml";
constexpr const char* kZ2Note = "screen\\screen_08\\zoom_2\\z2_note.xml";
constexpr const char* kZ2NoteTake = "screen\\screen_08\\zoom_2\\z2_note_take.xml";
constexpr const char* kZ3UseC = "screen\\screen_08\\zoom_3\\z3_use_C.xml";
constexpr const char* kZ3Ch = "screen\\screen_08\\zoom_3\\ch.xml";
constexpr const char* kZ4Mouth1 = "screen\\screen_08\\zoom_4\\click_mouth1.xml";
constexpr const char* kZ4Mouth2 = "screen\\screen_08\\zoom_4\\click_mouth2.xml";
constexpr const char* kZ4UseHorn = "screen\\screen_08\\zoom_4\\use_horn.xml";
constexpr const char* kZ4ClickGun = "screen\\screen_08\\zoom_4\\click_gun.xml";
constexpr const char* kZ4UseCartridge = "screen\\screen_08\\zoom_4\\use_cartridge.xml";
constexpr const char* kZ5Carpet = "screen\\screen_08\\zoom_5\\z5_click_carpet.xml";
constexpr const char* kZ5Boards = "screen\\screen_08\\zoom_5\\z5_click_doski.xml";
constexpr const char* kZ5UseJack = "screen\\screen_08\\zoom_5\\z5_use_jack.xml";
constexpr const char* kZ5Open = "screen\\screen_08\\zoom_5\\z5_open.xml";

// The pointers over the mill door and the hatch once they are open.
constexpr int kCursorMillDoor = kCursorGoForwardRight;
constexpr int kCursorHatch = 12;

// Shown with both chronometer hints, for the fireplace and for the grinder.
constexpr const char* kTimeDistortion = "I feel time distortion here...";

// --- What the scene loads and lists on entry ---------------------------------

// No action animation keeps a close-up from opening or closing.
constexpr std::array<TCloseUp, 5> kCloseUps{{
    {"screen\\screen_08\\zoom_1\\layout.xml", 1, 970, 410, nullptr},  // the mill door
    {"screen\\screen_08\\zoom_2\\layout.xml", 1, 530, 390, nullptr},  // the fireplace
    {"screen\\screen_08\\zoom_3\\layout.xml", 1, 735, 450, nullptr},  // the grinder
    {"screen\\screen_08\\zoom_4\\layout.xml", 1, 60, 220, nullptr},   // the elk and the rifle
    {"screen\\screen_08\\zoom_5\\layout.xml", 1, 335, 535, nullptr},  // the carpet and the hatch
}};

// Registered later: "Target_p1", "z2_Target_SA_b", "z2_Target_logs",
// "z2_NOTE_big", "z5_Target_use_jack", "z5_Target_open".
constexpr std::array<TTargetRow, 17> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_zoom_4", kCursorZoom},
    {"Target_zoom_5", kCursorZoom},
    {"Target_screen_09", kCursorMillDoor},
    {"Target_screen_10", kCursorHatch},
    {"Target_map", kCursorAction},
    {"z1_Target_use_key", kCursorAction},
    {"z1_Target_info", kCursorAction},
    {"z2_Target_use_handle", kCursorAction},
    {"z3_Target_SA_b", kCursorChrono},
    {"z3_Target_pen", kCursorArrow},
    {"z4_Target_use_gun_cartridge", kCursorAction},
    {"z4_Target_use_horn", kCursorAction},
    {"z5_carpet", kCursorAction},
}};

// The mill door and hatch targets are registered from the start, but RefreshScene shows them only
// after the door or hatch has been opened. "Target_p1" has an exit row here while the target
// itself is added by OnMap.
constexpr std::array<TExitRow, 4> kExits{{
    {"Target_Back", kPark},
    {"Target_screen_09", kRiverside},
    {"Target_screen_10", kCellar},
    {"Target_p1", kMapPuzzle, true},
}};

// Only this item is listed on entry. The other items of the close-ups are added by the handler
// that uncovers them, so they can't be picked up before that step.
constexpr std::array<TPickableRow, 1> kPickables{{{"inventory_half_rose_1", "Half of Medalion", "z2_half_rose", ""}}};

constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_08", "a_bfly_08_b", 8}}};

// The same five item ids that kClicks asks for. A renamed id there has to be renamed here too.
constexpr std::array<TItemRow, 5> kTesterItems{{
    {"inventory_watermill_key", "Watermill Key"},
    {"inventory_jack", "Jack"},
    {"inventory_handle_lily", "Handle Lily"},
    {"inventory_elk_horn", "Elk Horn"},
    {"inventory_charged_cartridge", "Charged Cartridge"},
}};

constexpr std::array<const char*, 13> kLoops{{
    "screen\\screen_08\\loop_light.xml",
    "screen\\screen_08\\loop_fireplace.xml",
    "screen\\screen_08\\loop_mechanism.xml",
    "screen\\screen_08\\zoom_1\\z1_loop.xml",
    "screen\\screen_08\\zoom_2\\z2_loop_light1.xml",
    "screen\\screen_08\\zoom_2\\z2_loop_light2.xml",
    "screen\\screen_08\\zoom_2\\z2_loop.xml",
    "screen\\screen_08\\zoom_2\\z2_loop_fire.xml",
    "screen\\screen_08\\zoom_3\\z3_loop_C.xml",
    "screen\\screen_08\\zoom_3\\z3_loop_glow.xml",
    "screen\\screen_08\\zoom_3\\z3_loop.xml",
    "screen\\screen_08\\zoom_4\\loop_web.xml",
    "screen\\screen_08\\zoom_5\\z5_light.xml",
}};

constexpr std::array<const char*, 1> kLoopSounds{{"SE_s8_mill_loop"}};

// Owned and updated; nothing in the scene starts them.
constexpr std::array<TTrailerRow, 2> kTrailers{{{"screen\\Trailer_08_1", 1081}, {"screen\\Trailer_08_Isadel_2", 1082}}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 4> kMessages{{
    {"z1_Target_info", kAny, "Who is there? Lets find out."},
    {"z3_Target_pen", kAny, "The handle is blocked."},
    {"z2_Target_SA_b", kNothing,
     "Oh no! The note is burnt and unreadable. And what is this molten? Maybe it is somehow related to time "
     "effects?"},
    {"z3_Target_SA_b", kNothing,
     "This glowing mineral must be grinded here. Oh no! And a chronometer part was greended as well. What can I "
     "do?"},
}};

// A target that wants an item has one row for that item and one for the empty hand, so the same
// spot answers both. For the two chronometer zones the empty-hand answer is a text in kMessages
// instead. Where the target stays after the item is used, as on the mill door, the empty-hand
// handler tests the flag to choose between refusing and opening.
constexpr std::array<TClickRow<T>, 17> kClicks{{
    {"Target_map", kAny, &T::OnMap},
    {"z1_Target_use_key", "inventory_watermill_key", &T::OnKey},
    {"z1_Target_use_key", kNothing, &T::OnDoor},
    {"z2_Target_use_handle", "inventory_handle_lily", &T::OnHandle},
    {"z2_Target_use_handle", kNothing, &T::OnFireplaceDoor},
    {"z2_Target_SA_b", kHeldChronometer, &T::OnChronometerOnFireplace},
    {"z2_Target_logs", kAny, &T::OnLogs},
    {"z2_NOTE_big", kAny, &T::OnNote},
    {"z3_Target_SA_b", kHeldChronometer, &T::OnChronometerOnGrinder},
    {"z4_Target_use_horn", "inventory_elk_horn", &T::OnHorn},
    {"z4_Target_use_horn", kNothing, &T::OnMouth},
    {"z4_Target_use_gun_cartridge", "inventory_charged_cartridge", &T::OnCartridge},
    {"z4_Target_use_gun_cartridge", kNothing, &T::OnRifle},
    {"z5_carpet", kAny, &T::OnCarpet},
    {"z5_Target_use_jack", "inventory_jack", &T::OnJack},
    {"z5_Target_use_jack", kNothing, &T::OnBoards},
    {"z5_Target_open", kAny, &T::OnHatch},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The strings are the names the values are saved under. Renaming one, or dropping a row, loses
// that value from existing saves, while the C++ member can be renamed freely as long as its string
// stays.
constexpr std::array<M, 25> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bZoom4", &T::m_bZoom4),
    M::Bool("m_bZoom5", &T::m_bZoom5),
    M::Bool("m_bWatermillKeyUsed", &T::m_bWatermillKeyUsed),
    M::Bool("m_bClickKeyPlayed", &T::m_bClickKeyPlayed),
    M::Bool("m_bCarpetClicked", &T::m_bCarpetClicked),
    M::Bool("m_bUseJackUsed", &T::m_bUseJackUsed),
    M::Bool("m_bZ5OpenClicked", &T::m_bZ5OpenClicked),
    M::Bool("m_bStarTaken", &T::m_bStarTaken),
    M::Bool("m_bZ3ChronometerTaken", &T::m_bZ3ChronometerTaken),
    M::Bool("m_bMapClicked", &T::m_bMapClicked),
    M::Bool("m_bHandleLilyUsed", &T::m_bHandleLilyUsed),
    M::Bool("m_bZ2OpenDoorClicked", &T::m_bZ2OpenDoorClicked),
    M::Bool("m_bSawbladeTaken", &T::m_bSawbladeTaken),
    M::Bool("m_bNoteTakeClicked", &T::m_bNoteTakeClicked),
    // The logs are untouched or moved: nothing beyond.
    M::Int("m_iLogsClicked", &T::m_iLogsClicked, 0, 1),
    M::Bool("m_bHornOpened", &T::m_bHornOpened),
    M::Bool("m_bElkHornUsed", &T::m_bElkHornUsed),
    M::Bool("m_bZ4HalfRoseTaken", &T::m_bZ4HalfRoseTaken),
    M::Bool("m_bChargedCartridgeUsed", &T::m_bChargedCartridgeUsed),
    M::Bool("m_bGunOllTaken", &T::m_bGunOllTaken),
    M::Bool("m_bZ1AfterStartPlayed", &T::m_bZ1AfterStartPlayed),
    M::Bool("m_bZ2HalfRoseTaken", &T::m_bZ2HalfRoseTaken),
}};

// Nothing plays "click_item" or "z2_brevna": their states ride along.
constexpr std::array<TAnimationRow<T>, 21> kAnimations{{
    {kArrival, "after_start", &T::OnArrivalFinished},
    {kClickMap, "click_map"},
    {"screen\\screen_08\\click_item.xml", "click_item"},
    {kDoorOpen, "door_open"},
    {kZ1AfterStart, "z1_ani_after_start"},
    {kZ1ClickKey, "z1_click_key"},
    {kZ1UseKey, "z1_use_watermill_key"},
    {kZ2LoopEffect, "z2_loop_effect"},
    {kZ2UseHandle, "z2_use_handle"},
    {kZ2OpenDoor, "z2_open_door"},
    {kZ2UseC, "z2_use_C"},
    {kZ2Note, "z2_note"},
    {"screen\\screen_08\\zoom_2\\z2_brevna.xml", "z2_brevna"},
    {kZ2NoteTake, "z2_note_take"},
    {kZ3UseC, "z3_use_C"},
    {kZ3Ch, "z3ch"},
    {kZ4UseHorn, "use_horn"},
    {kZ4UseCartridge, "use_cartridge"},
    {kZ5Carpet, "z5_click_carpet"},
    {kZ5UseJack, "z5_use_jack"},
    {kZ5Open, "z5_open"},
}};

// The two items of close-ups 2, 3 and 4: the second taken empties it.
struct TItemPair {
    // Close-up number handed to CloseUpEmptied, counted from 1 like the k of OnZoomChanged.
    int closeUp;
    // Widget name as it stands in the pickable record, not the inventory id: "z3_star", for
    // instance, goes into the inventory as "inventory_sun".
    const char* first;
    // Pointer to the saved flag, so one loop in PickableTaken can serve all three pairs.
    bool T::*firstTaken;
    const char* second;
    bool T::*secondTaken;
};
// Close-ups 1 and 5 are absent because they hold no such pair; OnDoor and OnHatch report them
// emptied directly.
constexpr std::array<TItemPair, 3> kItemPairs{{
    {2, "z2_half_rose", &T::m_bZ2HalfRoseTaken, "z2_sawblade", &T::m_bSawbladeTaken},
    {3, "z3_star", &T::m_bStarTaken, "z3_chronometer", &T::m_bZ3ChronometerTaken},
    {4, "z4_half_rose_2", &T::m_bZ4HalfRoseTaken, "z4_gun_oll", &T::m_bGunOllTaken},
}};

} // namespace

// The base gets the tables that need no typed handler. Members, animations and clicks are bound in
// the body, since their rows point at members of this class.
TScreen_08::TScreen_08()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .collects = kCollects,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .loopSounds = kLoopSounds,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // Echo n plays sound n - 1; an empty name plays nothing. The searches
    // lie over close-ups 3 and 2.
    AddChronoChannel(kGrinderFolder, {"SE_s8z3_item1", "SE_s8z3_item2", ""},
                     hxMakeFunctor(this, &T::OnAllEchoesFound), 3);
    // The list length gives the number of echoes: two here, both silent, against three for the
    // grinder.
    AddChronoChannel(kFireplaceFolder, {"", ""}, hxMakeFunctor(this, &T::OnAllEchoesFound), 2);
}

void TScreen_08::AddEnterRecords()
{
    // Before the load: a saved play state (stopped by the fireplace's
    // search) wins.
    (void)Play(kZ2LoopEffect, nullptr, true);
}

// --- Arriving ----------------------------------------------------------------------

void TScreen_08::OnFadeIn()
{
    // Stage 0 means the first arrival. Moving to 1 here keeps the music, the sound and the arrival
    // animation from running again on later fade-ins, while the achievements below are announced
    // each time.
    if (m_iCurState == 0) {
        SetMusic(1);
        Sound("SE_s8_stingers_character_enter_mill");
        (void)Play(kArrival, hxMakeFunctor(this, &T::OnArrivalFinished));
        m_iCurState = 1;
    }
    AnnounceAchievements(kMapPuzzle);
}

void TScreen_08::OnArrivalFinished(hxWidgetEvent*)
{
    ShowNewTask(0.0f, 0.0f);
}

// --- Close-ups -----------------------------------------------------------------------

void TScreen_08::OnZoomChanged(int k, bool open)
{
    // The flag is saved, so the door's introduction plays on the first opening only, also across a
    // reload.
    if (k == 1 && open && !m_bZ1AfterStartPlayed) {
        SetMusic(1);
        Sound("SE_s8z1_stingers_door_mill");
        (void)Play(kZ1AfterStart);
        m_bZ1AfterStartPlayed = true;
    }
    // A search left unfinished with its close-up is abandoned: its layout
    // goes, the echoes found stay counted. Close-up 2's too: else its
    // layout stayed over the main view with a channel still active.
    // The enter sequence closes every close-up before the saved search is
    // shown again: only a search on screen is abandoned.
    if (open || (k != 3 && k != 2))
        return;
    // Only 2 and 3 get past the return above, so anything that isn't the grinder is the fireplace.
    const int channel = k == 3 ? kGrinderChannel : kFireplaceChannel;
    const char* layout = k == 3 ? kGrinderLayout : kFireplaceLayout;
    // A channel can be the current one without its layout being on screen, as in the enter
    // sequence. Without this test a saved search would be thrown away before it could be shown
    // again.
    const bool shown = g_pLayoutManager != nullptr && g_pLayoutManager->GetLayoutSet(layout) != nullptr;
    // The channel must also match: closing close-up 2 must not end a search that belongs to
    // close-up 3. A complete channel is left alone here, because its end still has to hand out the
    // reward.
    if (m_iChronoChannel == channel && Unfinished(channel) && shown) {
        if (channel == kGrinderChannel)
            SetTask("");
        UnloadChronoLayouts();
        // Comes after the unloading because RefreshScene decides from m_iChronoChannel whether the
        // grinder's zone takes clicks again.
        RefreshSceneWidgets();
    }
}

void TScreen_08::CloseAllZooms()
{
    for (int k = 1; k <= 3; ++k)
        ShowZoom(k, false, false);
}

// Gives 1 only while close-up 3 is open and its search is incomplete. The fireplace's search has
// no part in it, in keeping with its silent start.
int TScreen_08::GetChronoEffectMode()
{
    return m_bZoom3 && Unfinished(kGrinderChannel) ? 1 : 0;
}

// --- The town map --------------------------------------------------------------------

void TScreen_08::OnMap(hxWidget*)
{
    Sound("SE_s8_click_map");
    m_bMapClicked = true;
    (void)Play(kClickMap);
    // The first click only uncovers the map; the target is then replaced by one that leads into
    // the map puzzle. m_bMapClicked also opens the puzzle to OpenSubScreens and ends the map's own
    // hint.
    RemoveTargetObject("Target_map");
    AddTargetObject("Target_p1", kCursorZoom);
    RefreshSceneWidgets();
}

// --- Close-up 1: the mill door -------------------------------------------------------

void TScreen_08::OnKey(hxWidget*)
{
    Sound("SE_s8z1_use_watermill_key");
    // The target stays registered after the key is used. The next click, with an empty hand,
    // reaches OnDoor, which now finds the flag set and opens the door.
    m_bWatermillKeyUsed = true;
    (void)Play(kZ1UseKey);
    App().ConsumeInventoryItem("inventory_watermill_key");
    RefreshSceneWidgets();
}

void TScreen_08::OnDoor(hxWidget*)
{
    // Without the key the click changes no state, so it can be repeated freely.
    if (!m_bWatermillKeyUsed) {
        Sound("SE_s8z1_click");
        (void)Play(kZ1Click);
        ShowMessage("It's locked.");
        return;
    }
    Sound("SE_s8z1_click_key");
    // This flag, not the key's, is what opens the way: RefreshScene swaps "Target_zoom_1" for
    // "Target_screen_09", and OpenNeighbours starts to list the riverside.
    m_bClickKeyPlayed = true;
    (void)Play(kZ1ClickKey);
    (void)Play(kDoorOpen);
    RemoveTargetObject("z1_Target_use_key");
    RefreshSceneWidgets();
    // Last, once the flag is set and the widgets are refreshed: nothing is left to do in this
    // close-up.
    CloseUpEmptied(1);
}

// --- Close-up 2: the fireplace --------------------------------------------------------

void TScreen_08::OnHandle(hxWidget*)
{
    Sound("SE_s8z2_use_handle");
    // As with the mill door, the target remains for a second, empty-handed click that does the
    // opening in OnFireplaceDoor.
    m_bHandleLilyUsed = true;
    (void)Play(kZ2UseHandle);
    App().ConsumeInventoryItem("inventory_handle_lily");
    RefreshSceneWidgets();
}

void TScreen_08::OnFireplaceDoor(hxWidget*)
{
    if (!m_bHandleLilyUsed) {
        Sound("SE_s8z2_click");
        (void)Play(kZ2Click);
        ShowMessage("Hot and stuck, couldn't open it without proper handle.");
        return;
    }
    Sound("SE_s8z2_open_door");
    m_bZ2OpenDoorClicked = true;
    (void)Play(kZ2OpenDoor);
    // The chronometer zone exists only from here on, so the search can't start behind a closed
    // fireplace door.
    AddTargetObject("z2_Target_SA_b", kCursorChrono);
    RemoveTargetObject("z2_Target_use_handle");
    RefreshSceneWidgets();
}

// Silent: no sound, music, ambience or task text.
void TScreen_08::OnChronometerOnFireplace(hxWidget*)
{
    Drop();
    // The layer can be set only on a loaded layout, so the channel is opened first and layered
    // after. Swapped, LayerChannel would find no set and do nothing.
    OpenSecondChronoChannel();
    LayerChannel(kFireplaceLayout);
    RefreshSceneWidgets();
}

void TScreen_08::OnLogs(hxWidget*)
{
    (void)Play(kZ2Note);
    // Ends the hint for the logs and starts the one for the note. The saved range 0 to 1 in
    // kMembers matches the two values used.
    m_iLogsClicked = 1;
    AddTargetObject("z2_NOTE_big", kCursorAction);
    RemoveTargetObject("z2_Target_logs");
    RefreshSceneWidgets();
}

void TScreen_08::OnNote(hxWidget*)
{
    (void)Play(kZ2NoteTake);
    // From here ZoomStep stops pointing at the note and treats the half rose as the work that
    // remains, until it is taken.
    m_bNoteTakeClicked = true;
    RefreshSceneWidgets();
}

// --- Close-up 3: the grinder ------------------------------------------------------------

void TScreen_08::OnChronometerOnGrinder(hxWidget*)
{
    Sound("SE_s8z3_chrono_start");
    SetMusic(24);
    SetAmbience(1);
    m_RandomEvents.Clear();
    // The chronometer leaves the cursor before the search opens, so the clicks on echoes aren't
    // made with an item in hand.
    Drop();
    OpenChronoChannel(kGrinderChannel);
    LayerChannel(kGrinderLayout);
    SetTask(kSearchTask);
    // With this channel now the current one, RefreshScene makes "z3_Target_SA_b" ignore clicks, so
    // the search can't be started a second time from under its own layout.
    RefreshSceneWidgets();
}

// Lifts a search's layout above the close-up it lies over. Does nothing when there is no layout
// manager or the layout isn't loaded, so it may be called at any time.
void TScreen_08::LayerChannel(const char* layout)
{
    if (g_pLayoutManager == nullptr)
        return;
    if (auto* set = g_pLayoutManager->GetLayoutSet(layout))
        hxSetLayoutSetProperty(set, "Layer", "10", 0);
}

// A search saved open comes back over its close-up, as it opened.
void TScreen_08::AfterLoad()
{
    // The layer is set by code and not by the layout file's load, so it is applied again after
    // loading. With no search open, neither branch runs.
    if (m_iChronoChannel == kGrinderChannel)
        LayerChannel(kGrinderLayout);
    else if (m_iChronoChannel == kFireplaceChannel)
        LayerChannel(kFireplaceLayout);
}

void TScreen_08::RefreshChronoItems(hxWidgetEvent* event)
{
    TScene::RefreshChronoItems(event);
    (void)Play(kGrinderIdle, nullptr, true);
}

// The close button waits until the channel rests: closed during the last
// echo's or the end animation, the end would apply to no channel, giving
// nothing, and the complete channel could never open again.
void TScreen_08::OnChronoClose(hxWidgetEvent* event)
{
    if (!IsChronoChannelFinished())
        return;
    // Noted before the base closes the channel, because m_iChronoChannel can't be relied on to
    // name it afterwards.
    const bool grinder = m_iChronoChannel == kGrinderChannel;
    TScene::OnChronoClose(event);
    if (grinder)
        SetTask("");
    // The zone takes the chronometer again.
    RefreshSceneWidgets();
}

// Shared by both channels, and only plays a sound. The reward and the changes to the room come
// from UseChronometer.
void TScreen_08::OnAllEchoesFound(hxWidgetEvent*)
{
    Sound("SE_s1_energy");
}

// Applies the end of a search by channel number. Any other number, such as -1 for no channel,
// gives no items and only resets the task and refreshes, which is why OnChronoClose holds the
// close button back.
void TScreen_08::UseChronometer(int channel)
{
    SetTask("");
    if (channel == kGrinderChannel) {
        Sound("SE_s8z3_use_C");
        (void)Play(kZ3Ch);
        (void)Play(kZ3UseC);
        ShowMessage("I've rewinded time backwards - when chronometer part still was not destroyed. Amazing!");
        // The two items become pickable only now. Their taken flags are set later in
        // PickableTaken, which knows them by the widget names "z3_star" and "z3_chronometer", so
        // those names must agree with kItemPairs.
        AddPickableObject("inventory_sun", hxGetItemName("Sun"), "z3_star", "", true, false);
        AddPickableObject("inventory_chronometer_shard_3", hxGetItemName("Chronometer Shard"), "z3_chronometer",
                          "z3_Particle_chronometer", true, false);
    } else if (channel == kFireplaceChannel) {
        (void)Play(kZ2UseC);
        // Ends the looping effect that AddEnterRecords starts on entry. Its stopped state is saved
        // through kAnimations, so it stays off when the scene is entered again.
        StopAnimation(kZ2LoopEffect);
        AddPickableObject("inventory_blunt_hack-saw", hxGetItemName("Blunt Hack Saw"), "z2_sawblade",
                          "z2_Particle_sawblade", true, false);
        // The logs can be clicked only after the fireplace search is done. They in turn uncover
        // the note, so the chain runs search, logs, note.
        AddTargetObject("z2_Target_logs", kCursorAction);
    }
    RefreshSceneWidgets();
}

// --- Close-up 4: the elk and the rifle ---------------------------------------------------

void TScreen_08::OnHorn(hxWidget*)
{
    Sound("SE_s8z4_use_horn");
    m_bElkHornUsed = true;
    (void)Play(kZ4UseHorn);
    App().ConsumeInventoryItem("inventory_elk_horn");
    // Unlike the doors, the mouth needs no second click: the target goes at once and the half rose
    // becomes pickable in the same step.
    RemoveTargetObject("z4_Target_use_horn");
    AddPickableObject("inventory_half_rose_2", hxGetItemName("Half Rose"), "z4_half_rose_2", "", true, false);
    RefreshSceneWidgets();
}

// The empty mouth opens and shuts by turns; the second click speaks.
void TScreen_08::OnMouth(hxWidget*)
{
    Sound("SE_s8z4_click_mouth");
    if (!m_bHornOpened) {
        (void)Play(kZ4Mouth1);
        // Returns before the message, so texts come on clicks 2, 4 and so on. The flag is saved,
        // and a mouth left open is shut by the first click after a reload.
        m_bHornOpened = true;
        return;
    }
    ShowMessage("It's look like some secret is here.");
    (void)Play(kZ4Mouth2);
    m_bHornOpened = false;
}

void TScreen_08::OnCartridge(hxWidget*)
{
    Sound("SE_s8z4_use_cartridge");
    m_bChargedCartridgeUsed = true;
    (void)Play(kZ4UseCartridge);
    App().ConsumeInventoryItem("inventory_charged_cartridge");
    // With the target gone, the "not charged" reply of OnRifle can't come up once the cartridge is
    // in.
    RemoveTargetObject("z4_Target_use_gun_cartridge");
    AddPickableObject("inventory_gun", hxGetItemName("Gun"), "z4_gun_oll", "", true, false);
    RefreshSceneWidgets();
}

void TScreen_08::OnRifle(hxWidget*)
{
    Sound("SE_s8z4_click_gun");
    (void)Play(kZ4ClickGun);
    ShowMessage("The rifle is not charged.");
}

// --- Close-up 5: the carpet and the hatch -------------------------------------------------

void TScreen_08::OnCarpet(hxWidget*)
{
    Sound("SE_s8z5_click_carpet");
    m_bCarpetClicked = true;
    (void)Play(kZ5Carpet);
    RemoveTargetObject("z5_carpet");
    // The boards under the carpet become clickable only now. An empty hand gets OnBoards and its
    // refusal, the jack gets OnJack.
    AddTargetObject("z5_Target_use_jack", kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_08::OnJack(hxWidget*)
{
    Sound("SE_s8z5_use_jack");
    m_bUseJackUsed = true;
    (void)Play(kZ5UseJack);
    App().ConsumeInventoryItem("inventory_jack");
    RemoveTargetObject("z5_Target_use_jack");
    // Using the jack frees the boards but doesn't open the hatch; that takes one more click,
    // handled by OnHatch.
    AddTargetObject("z5_Target_open", kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_08::OnBoards(hxWidget*)
{
    Sound("SE_s8z5_click_doski");
    (void)Play(kZ5Boards);
    ShowMessage("Stuck too firmly. I'll need a great force to lift it.");
}

void TScreen_08::OnHatch(hxWidget*)
{
    Sound("SE_s8z5_open");
    // Shows "Target_screen_10" in place of the close-up's target and lets OpenNeighbours list the
    // cellar.
    m_bZ5OpenClicked = true;
    (void)Play(kZ5Open);
    RemoveTargetObject("z5_Target_open");
    RefreshSceneWidgets();
    CloseUpEmptied(5);
}

// --- Items taken ---------------------------------------------------------------------

void TScreen_08::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    const std::string& name = record.widgetName;
    // Names in the table are all different, so at most one row matches and the loop needs no
    // break. An item outside the pairs changes no flag and goes straight on to the refresh and the
    // base.
    for (const TItemPair& pair : kItemPairs) {
        const bool first = name == pair.first;
        if (!first && name != pair.second)
            continue;
        this->*(first ? pair.firstTaken : pair.secondTaken) = true;
        // Tests the other item's flag, after this one's has been set. Example: "z3_star" sets
        // m_bStarTaken; if m_bZ3ChronometerTaken is already true, close-up 3 is emptied, otherwise
        // it stays for the second item.
        if (this->*(first ? pair.secondTaken : pair.firstTaken))
            CloseUpEmptied(pair.closeUp);
    }
    RefreshSceneWidgets();
    TScene::PickableTaken(widget, record);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_08::RefreshScene()
{
    // True for map puzzle stages 0 to 2. From stage 3, with the key taken there, both the sparkle
    // and the way into the puzzle disappear.
    const bool puzzleOpen = StageOf(kMapPuzzle) < kMapPuzzleDone;
    // Sparkles; the base hides every one when the option is off.
    ShowWidget("Particle_map", puzzleOpen);
    ShowWidget("Particle_zoom_1", !m_bClickKeyPlayed);
    // Close-ups 2, 3 and 4 sparkle until both of their items are taken, the same condition under
    // which PickableTaken calls CloseUpEmptied.
    ShowWidget("Particle_zoom_2", !(m_bSawbladeTaken && m_bZ2HalfRoseTaken));
    ShowWidget("Particle_zoom_3", !(m_bStarTaken && m_bZ3ChronometerTaken));
    ShowWidget("Particle_zoom_4", !(m_bZ4HalfRoseTaken && m_bGunOllTaken));
    ShowWidget("Particle_zoom_5", !m_bZ5OpenClicked);

    ShowWidget("Target_p1", puzzleOpen);
    ShowWidget("Target_zoom_1", !m_bClickKeyPlayed);
    ShowWidget("Target_screen_09", m_bClickKeyPlayed);
    ShowWidget("Target_zoom_5", !m_bZ5OpenClicked);
    ShowWidget("Target_screen_10", m_bZ5OpenClicked);
    // True while the grinder's search is neither open nor complete. The zone then takes clicks
    // ("0"); during the search and after it, clicks are ignored ("1").
    const bool grinderWaits = m_iChronoChannel != kGrinderChannel && Unfinished(kGrinderChannel);
    SetWidget("z3_Target_SA_b", "IgnoreMouseClicks", grinderWaits ? "0" : "1");
    ShowWidget("fireplace_open", m_bZ2OpenDoorClicked);
    ShowWidget("fireplace_open_ani", m_bZ2OpenDoorClicked);
    ShowWidget("carpe2", m_bCarpetClicked);
    ShowWidget("carpet1", !m_bCarpetClicked);
    ShowWidget("hatch_open", m_bZ5OpenClicked);
    // The ore lasts until the search is complete, not until the items are taken, since
    // UseChronometer turns it back into them.
    ShowWidget("ore", Unfinished(kGrinderChannel));
    ShowWidget("shotgun", !m_bGunOllTaken);
}

// --- Hints and work ----------------------------------------------------------------------------

void TScreen_08::Drop()
{
    App().m_Cursor.CancelFailFeedback();
    App().m_Cursor.AttachItem(nullptr, 0, true);
}

bool TScreen_08::Unfinished(int channel) const
{
    // A negative number turns into a huge one in the cast and fails the bound, so -1 gives false
    // just like a channel that doesn't exist. Callers can pass a channel number without testing it
    // first.
    return static_cast<size_t>(channel) < m_ChronoChannels.size() &&
           !m_ChronoChannels[static_cast<size_t>(channel)].IsComplete();
}

int TScreen_08::FirstMissingEcho(int channel) const
{
    if (static_cast<size_t>(channel) >= m_ChronoChannels.size())
        return 0;
    const t_chrono_channel& found = m_ChronoChannels[static_cast<size_t>(channel)];
    // Echoes count from 1 and echo n owns bit n, so bit 0 is not used. With echoes 1 and 3 found
    // the flags are 2 + 8 = 10; bit 2 is clear and the result is 2. Zero means that none is
    // missing or that there is no such channel.
    for (int n = 1; n <= found.iItemTotalCount; ++n)
        if ((found.iItemFoundFlags & (1 << n)) == 0)
            return n;
    return 0;
}

// Finds the next thing to do in close-up k from the flags, without changing anything, so hints and
// work checks can share it. No value means nothing can be done there now; a step with no pointer
// means work remains, but only an item to pick up. Cases are tested in the order of play, and the
// first that fits wins.
std::optional<TScreen_08::TZoomStep> TScreen_08::ZoomStep(int k) const
{
    const auto point = [](const char* widget) { return TZoomStep{.point = widget}; };
    const auto chronometerTo = [](const char* zone) {
        return TZoomStep{.point = "GAMEMENU_L_SS_button", .drag = zone, .message = kTimeDistortion};
    };
    const TZoomStep noPointer{};
    const TZoomStep nextEcho{.echo = true};
    const bool searching = m_iChronoChannel >= 0;
    switch (k) {
    case 1:
        // Two separate moments share one target: the key is in the inventory and not yet used, or
        // it is used and the door still waits for its click. Without the key there is no step, so
        // the player isn't sent to a lock that can't be opened yet.
        if ((!m_bWatermillKeyUsed && HasItem("inventory_watermill_key")) || (m_bWatermillKeyUsed && !m_bClickKeyPlayed))
            return point("z1_Target_use_key");
        return std::nullopt;
    case 2: {
        if ((!m_bHandleLilyUsed && HasItem("inventory_handle_lily")) || (m_bHandleLilyUsed && !m_bZ2OpenDoorClicked))
            return point("z2_Target_use_handle");
        const bool unfinished = Unfinished(kFireplaceChannel);
        // Needs the open fireplace door, since its zone is added only then. While a search is open
        // the next test takes over and points at an echo instead.
        if (m_bZ2OpenDoorClicked && !searching && unfinished)
            return chronometerTo("z2_Target_SA_b");
        if (searching && unfinished)
            return nextEcho;
        if (!unfinished && !m_bSawbladeTaken)
            return noPointer;
        // Once both items are taken the close-up is gone: the logs and the
        // note are no work any more.
        if (IsTarget("Target_zoom_2")) {
            // Here the saw blade is already taken, because the test above has returned otherwise.
            // What can remain is the logs, then the note, then the half rose.
            if (!unfinished && m_iLogsClicked == 0)
                return point("z2_Target_logs");
            if (m_iLogsClicked > 0 && !m_bNoteTakeClicked)
                return point("z2_NOTE_big");
        }
        if (m_bNoteTakeClicked && !m_bZ2HalfRoseTaken)
            return noPointer;
        return std::nullopt;
    }
    case 3: {
        const bool unfinished = Unfinished(kGrinderChannel);
        if (!searching && unfinished)
            return chronometerTo("z3_Target_SA_b");
        if (searching && unfinished)
            return nextEcho;
        if (!unfinished && (!m_bZ3ChronometerTaken || !m_bStarTaken))
            return noPointer;
        return std::nullopt;
    }
    case 4:
        // Horn and cartridge are independent of each other. If the horn's half rose lies
        // uncollected, it is reported before the cartridge, even when the cartridge could be used.
        if (!m_bElkHornUsed && HasItem("inventory_elk_horn"))
            return point("z4_Target_use_horn");
        if (m_bElkHornUsed && !m_bZ4HalfRoseTaken)
            return noPointer;
        if (!m_bChargedCartridgeUsed && HasItem("inventory_charged_cartridge"))
            return point("z4_Target_use_gun_cartridge");
        if (m_bChargedCartridgeUsed && !m_bGunOllTaken)
            return noPointer;
        return std::nullopt;
    case 5:
        // The carpet needs no item, so this close-up has work from the start. After that it has
        // none until the jack is found.
        if (!m_bCarpetClicked)
            return point("z5_carpet");
        if (!m_bUseJackUsed && HasItem("inventory_jack"))
            return point("z5_Target_use_jack");
        if (m_bUseJackUsed && !m_bZ5OpenClicked)
            return point("z5_Target_open");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Carries out the step for an open close-up. No value tells the caller to look elsewhere; true or
// false is a final answer that MakeHintSteps passes on, where true uses the hint's charge.
std::optional<bool> TScreen_08::HintInZoom(int k)
{
    const std::optional<TZoomStep> step = ZoomStep(k);
    if (!step)
        return std::nullopt;
    if (step->echo) {
        // Only close-ups 2 and 3 produce echo steps, so the fireplace is the right answer for
        // everything but 3.
        const int echo = FirstMissingEcho(k == 3 ? kGrinderChannel : kFireplaceChannel);
        if (echo == 0)
            return false;
        DragHintTo("C_Target_item_" + std::to_string(echo));
        return true;
    }
    if (step->message != nullptr)
        ShowMessage(step->message);
    // Point and drag can both be set: for the chronometer the hint first points at its button in
    // the game menu and then leads to the zone.
    if (step->point != nullptr)
        PointHintAt(step->point);
    if (step->drag != nullptr)
        DragHintTo(step->drag);
    return true;
}

bool TScreen_08::ZoomHasWork(int k) const
{
    // The grinder can be started without any found item, so close-up 3 has work until its search
    // is complete and both items are taken. The others count only while ZoomStep finds something
    // that can be done now.
    if (k == 3)
        return Unfinished(kGrinderChannel) || !m_bZ3ChronometerTaken || !m_bStarTaken;
    return ZoomStep(k).has_value();
}

// The close-up chains, then the main view: the unseen map uses the charge;
// the close-up entries, the puzzle and the ways out keep it; scene 3's
// fallback last. Scene 3 itself gets no pointer.
bool TScreen_08::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    // Left out during a search, when the pickable items lie beneath the search's layout. The hint
    // then goes on to the open close-up and its next echo.
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    // Comes before the close-ups, and before the puzzle: "Target_p1" is registered by the map
    // click, so the pointer to it further down relies on this step being done.
    if (!m_bMapClicked) {
        PointHintAt("Target_map");
        return true;
    }
    // The lowest number wins. With work in close-ups 3 and 5, the pointer goes to 3, and to 5 only
    // once 3 is finished.
    for (int k = 1; k <= 5; ++k) {
        if (ZoomHasWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    if (HintReadyComplexItem())
        return false;
    if (HasWorkFrom(SceneId(), GetSceneIdOfState(kMapPuzzle))) {
        PointHintAt("Target_p1");
        return false;
    }
    // The flag is tested first because "Target_screen_09" is hidden until the door is open. Work
    // beyond a closed door gives no pointer; the same holds for the hatch below.
    if (m_bClickKeyPlayed && HasWorkFrom(SceneId(), GetSceneIdOfState(kRiverside))) {
        PointHintAt("Target_screen_09");
        return false;
    }
    if (m_bZ5OpenClicked && HasWorkFrom(SceneId(), GetSceneIdOfState(kCellar))) {
        PointHintAt("Target_screen_10");
        return false;
    }
    HintFallback();
    return false;
}

// Uses the same tests as the first half of MakeHintSteps, the map and then the close-ups. A new
// kind of work has to be added to both, or scenes that ask here and the hint itself will disagree.
bool TScreen_08::HasOwnWork()
{
    if (!m_bMapClicked)
        return true;
    for (int k = 1; k <= 5; ++k)
        if (ZoomHasWork(k))
            return true;
    return false;
}

// The puzzle counts as open only after the map has been clicked, which is when its target exists.
void TScreen_08::OpenSubScreens(std::vector<TGameState>& states)
{
    if (m_bMapClicked)
        states.push_back(kMapPuzzle);
}

// The park comes last and without a condition, as the way back is open from the start.
// CollectReachableScenes hands this list on in the same order, so the scenes ahead are walked
// before the one behind.
void TScreen_08::OpenNeighbours(std::vector<TGameState>& states)
{
    if (m_bClickKeyPlayed)
        states.push_back(kRiverside);
    if (m_bZ5OpenClicked)
        states.push_back(kCellar);
    states.push_back(kPark);
}

// Scene 9 behind the open door, scene 10 below the open hatch, then the
// park; the map puzzle is not walked from here.
void TScreen_08::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // Built from OpenNeighbours, so a way opened by a new flag is added there once and the walk
    // follows it.
    std::vector<TGameState> ways;
    OpenNeighbours(ways);
    WalkReachable(sceneIds, ways);
}
