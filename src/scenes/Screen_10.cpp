/*
 * Runs the cellar scene: a fall on the first visit, six loose steps gathered into a stair, and
 * three close-ups whose uses hand out the items. The tables at the top feed the base scene and
 * bind clicks, animation ends and save attributes to the methods below. A click handler looks at
 * what the pointer holds, sets a flag, plays an animation and changes the target or item lists;
 * some items arrive only when that animation ends. The flags are the shared state: the refresher,
 * the hints and the work query all read them, so a changed rule has to be changed in each.
 */
#include "scenes/Screen_10.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_10;

// The screens around this one: scene 8 above, the step puzzle.
constexpr TGameState kMill = 21;
constexpr TGameState kStepPuzzle = 26;
// The step puzzle's stage from which the way up is built.
constexpr int kWayUpStage = 4;

constexpr const char* kFallDown = "screen\\screen_10\\cut-scene_FALL_DOWN.xml";
// Step n has its flight at index n - 1, and kStepWidgets below uses the same order. OnStep plays
// by this index and HintInScene points by the other, so both lists have to be reordered together.
constexpr std::array<const char*, TScreen_10::kSteps> kStepFlights{{
    "screen\\screen_10\\step_1.xml",
    "screen\\screen_10\\step_2.xml",
    "screen\\screen_10\\step_3.xml",
    "screen\\screen_10\\step_4.xml",
    "screen\\screen_10\\step_5.xml",
    "screen\\screen_10\\step_6.xml",
}};
constexpr std::array<const char*, TScreen_10::kSteps> kStepWidgets{{
    "step1", "step2", "step3", "step4", "step5", "step6",
}};
constexpr const char* kPile = "screen\\screen_10\\step_oll.xml";
constexpr const char* kUseNippers = "screen\\screen_10\\zoom_1\\z1_use_nippers.xml";
constexpr const char* kNippersFeedback = "screen\\screen_10\\zoom_1\\z1_click_feedback.xml";
constexpr const char* kUseBee = "screen\\screen_10\\zoom_2\\z2_use_wooden_bee.xml";
constexpr const char* kUseHoneyStick = "screen\\screen_10\\zoom_2\\z2_use_honey_stick.xml";
constexpr const char* kUsePistol1 = "screen\\screen_10\\zoom_2\\z2_use_pistol1.xml";
constexpr const char* kUsePistol2 = "screen\\screen_10\\zoom_2\\z2_use_pistol2.xml";
constexpr const char* kClickPot = "screen\\screen_10\\zoom_2\\z2_click_use.xml";
constexpr const char* kClickPistol1 = "screen\\screen_10\\zoom_2\\z2_click_pistol1.xml";
constexpr const char* kClickPistol2 = "screen\\screen_10\\zoom_2\\z2_click_pistol2.xml";
constexpr const char* kUseBluntSaw = "screen\\screen_10\\zoom_3\\z3_use_blunt_hack-saw.xml";
constexpr const char* kClickGrinder = "screen\\screen_10\\zoom_3\\z3_click_grinder.xml";
constexpr const char* kUseStone = "screen\\screen_10\\zoom_3\\z3_use_grinding_stone.xml";
constexpr const char* kClickStone = "screen\\screen_10\\zoom_3\\z3_click_stone.xml";
constexpr const char* kUseSaw = "screen\\screen_10\\zoom_3\\z3_use_saw.xml";

// The dull blade: a widget of close-up 3 carried on the pointer.
constexpr const char* kBlade = "z3_saw_oll_d";
// The common start of both pistols' inventory names, ending before the digit, so that HoldsPistol
// accepts number 1 and number 2 alike.
constexpr const char* kPistols = "inventory_dueling_pistol_";

// --- What the scene loads and lists on entry ---------------------------------

// Close-ups 2 and 3 stay as they are while the honey and the sharpening
// play: their ends add items there.
constexpr std::array<TCloseUp, 3> kCloseUps{{
    {"screen\\screen_10\\zoom_1\\layout.xml", 1, 460, 460, nullptr},  // the lily, the pistol, the cupid's spot
    {"screen\\screen_10\\zoom_2\\layout.xml", 1, 890, 460, kUseHoneyStick},  // the honeypot, the figurines
    {"screen\\screen_10\\zoom_3\\layout.xml", 1, 700, 430, kUseSaw},  // the saw, the grinder, the honey stick
}};

// The second figurine's target, z2_Target_use_pistol2, is left out on purpose although the click
// table has a row for it: OnFigurine1 adds it once the first figurine has its pistol, which fixes
// the order of the two.
constexpr std::array<TTargetRow, 18> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_p1", kCursorZoom},
    {"Target_screen_08", kCursorGoForwardLeft},
    {"Target_hatch", kCursorArrow},
    {"step1", kCursorHand},
    {"step2", kCursorHand},
    {"step3", kCursorHand},
    {"step4", kCursorHand},
    {"step5", kCursorHand},
    {"step6", kCursorHand},
    {"z1_Target_use_nippers", kCursorAction},
    {"z2_Target_use", kCursorAction},
    {"z2_Target_use_pistol1", kCursorAction},
    {"z3_Target_saw", kCursorAction},
    {"z3_Target_grinder", kCursorAction},
}};

// Two of the rows lead to the same state, 21. The way up and the way to the step puzzle are listed
// from the start, and RefreshScene decides which of the two is visible.
constexpr std::array<TExitRow, 3> kExits{{
    {"Target_Back", kMill},
    {"Target_p1", kStepPuzzle, true},
    {"Target_screen_08", kMill, true},
}};

constexpr std::array<TPickableRow, 3> kPickables{{
    {"inventory_handle_lily", "Handle Lily", "z1_handle_lily", ""},
    {"inventory_dueling_pistol_1", "Dueling Pistol", "z1_pistol", ""},
    {"inventory_honey_stick", "Honey Stick", "z3_honey_stick", "z3_Particle_honey_stick"},
}};

// Added during play; the saved base state brings them back.
constexpr TPickableRow kCupid{"inventory_cupid", "Cupid", "z1_cupid", ""};
constexpr TPickableRow kHorn{"inventory_elk_horn", "Elk Horn", "z2_horn", "z2_Target_use_pistol1"};
constexpr TPickableRow kStone{"inventory_grinding_stone", "Grinding Stone", "z2_grindstone", "z2_Particle_grindstone"};
// Unlike the cupid, the horn, the stone and the stair, this one is not left for the player to
// click: OnHoneyTaken lists it and takes it in the same call. The hack saw below is handled the
// same way by OnSawSharpened.
constexpr TPickableRow kHoney{"inventory_honey", "Honey", "z2_stick_honey_ani", ""};
constexpr TPickableRow kHackSaw{"inventory_hack-saw", "Hack Saw", "z3_saw_blade_new", ""};
constexpr TPickableRow kStair{"inventory_stair", "Stair", "step", ""};

constexpr std::array<TItemRow, 7> kTesterItems{{
    {"inventory_nippers", "Nippers"},
    {"inventory_wooden_bee", "Wooden Bee"},
    {"inventory_honey_stick", "Honey Stick"},
    {"inventory_dueling_pistol_1", "Dueling Pistol"},
    {"inventory_dueling_pistol_2", "Dueling Pistol"},
    {"inventory_blunt_hack-saw", "Blunt Hack Saw"},
    {"inventory_grinding_stone", "Grinding Stone"},
}};

constexpr std::array<const char*, 4> kLoops{{
    "screen\\screen_10\\loop.xml",
    "screen\\screen_10\\zoom_1\\z1_loop.xml",
    "screen\\screen_10\\zoom_2\\z2_loop_after_start.xml",
    "screen\\screen_10\\zoom_3\\z3_loop.xml",
}};

// Built and updated with the scene; nothing here starts them.
constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_10_1", 1101},
    {"screen\\Trailer_10_Isadel_2", 1102},
}};

// The fall's picture covers the whole screen until it has faded.
constexpr std::array<TCutSceneRow, 1> kCutScenes{{{kFallDown}}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 1> kMessages{{
    {"Target_hatch", kAny, "It's too high and the stairs are broken."},
}};

// Every use is decided by the held item's name in its handler; another
// item held does nothing here (the pointer's own failure takes it back).
constexpr std::array<TClickRow<T>, 7> kClicks{{
    {"z1_Target_use_nippers", kAny, &T::OnNippersSpot},
    {"z2_Target_use", kAny, &T::OnHoneypot},
    {"z2_Target_use_pistol1", kAny, &T::OnFigurine1},
    {"z2_Target_use_pistol2", kAny, &T::OnFigurine2},
    {"step*", kAny, &T::OnStep},
    {"z3_Target_saw", kAny, &T::OnSaw},
    {"z3_Target_grinder", kAny, &T::OnGrinder},
}};

// --- The save element -----------------------------------------------------------

// The step word is checked after the read (CheckLoadedValues).
using M = TMemberRow<T>;
// m_iSawShown has no row because it is no progress: UpdateScene works it out again from the flags
// and the pointer.
constexpr std::array<M, 22> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bNippersUsed", &T::m_bNippersUsed),
    M::Bool("m_bCupidTaken", &T::m_bCupidTaken),
    M::Bool("m_bWoodenBeeUsed", &T::m_bWoodenBeeUsed),
    M::Bool("m_bHoneyKeyUsed", &T::m_bHoneyKeyUsed),
    M::Bool("m_bStickHoneyTaken", &T::m_bStickHoneyTaken),
    M::Bool("m_bPistol1Used", &T::m_bPistol1Used),
    M::Bool("m_bPistol2Used", &T::m_bPistol2Used),
    M::Bool("m_bHornTaken", &T::m_bHornTaken),
    M::Bool("m_bGrindStoneTaken", &T::m_bGrindStoneTaken),
    M::Bool("m_bHandleLilyTaken", &T::m_bHandleLilyTaken),
    M::Int("m_iStepFlags", &T::m_iStepFlags),
    M::Bool("m_bStepTaken", &T::m_bStepTaken),
    M::Bool("m_bPistolTaken", &T::m_bPistolTaken),
    M::Bool("m_bBluntHackSawUsed", &T::m_bBluntHackSawUsed),
    M::Bool("m_bGrindingStoneUsed", &T::m_bGrindingStoneUsed),
    M::Bool("m_bBladeOnceClicked", &T::m_bBladeOnceClicked),
    M::Bool("m_bHoneyStickTaken", &T::m_bHoneyStickTaken),
    M::Bool("m_bSawOllUsed", &T::m_bSawOllUsed),
    M::Bool("m_bZ3SawBladeTaken", &T::m_bZ3SawBladeTaken),
}};

// Where a row names an end method, it is the same one the matching Play call passes. Keep the two
// in step, or an animation brought back by a load would end differently from one started by a
// click.
constexpr std::array<TAnimationRow<T>, 17> kAnimations{{
    {kFallDown, "cut-scene_FALL_DOWN", &T::OnFallDownEnd},
    {kStepFlights[0], "step_1", &T::OnStepLanded},
    {kStepFlights[1], "step_2", &T::OnStepLanded},
    {kStepFlights[2], "step_3", &T::OnStepLanded},
    {kStepFlights[3], "step_4", &T::OnStepLanded},
    {kStepFlights[4], "step_5", &T::OnStepLanded},
    {kStepFlights[5], "step_6", &T::OnStepLanded},
    {kPile, "step_oll"},
    {kUseNippers, "z1_use_nippers"},
    {kUseBee, "z2_use_wooden_bee"},
    {kUseHoneyStick, "z2_use_honey_stick", &T::OnHoneyTaken},
    {kUsePistol1, "z2_use_pistol1"},
    {kUsePistol2, "z2_use_pistol2"},
    {kUseBluntSaw, "z3_use_blunt_hack-saw"},
    {kClickGrinder, "z3_click_grinder"},
    {kUseStone, "z3_use_grinding_stone"},
    {kUseSaw, "z3_use_saw", &T::OnSawSharpened},
}};

// Lists an item that play has just uncovered. It is used for the rows that are not in kPickables;
// being listed only makes the item available, and its taken flag is set later.
void AddPickable(THiddenObjectGame& scene, const TPickableRow& row)
{
    scene.AddPickableObject(row.inventoryId, hxGetItemName(row.displayName), row.widget, row.particle, true, false);
}

// A missing manager or an unknown file counts as not playing. OnStepLanded relies on this: a
// flight that cannot be found must not hold back the pile for good.
bool IsPlaying(const char* file)
{
    const hxAnimationContainer* animation = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(file) : nullptr;
    return animation != nullptr && animation->IsPlaying();
}

} // namespace

TScreen_10::TScreen_10()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers,
                     .cutScenes = kCutScenes})
{
    // The bindings need the finished object, so they come after the base has been given its
    // tables. They tie the save attributes, the animation ends and the clicks to this instance.
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

// Asks the inventory, for the hints and the work query, whereas HoldsPistol asks the pointer, for
// the clicks. Without an inventory the answer is no.
bool TScreen_10::HasSomePistol() const
{
    return m_pInventory != nullptr && m_pInventory->HasItemLike("inventory_dueling_pistol");
}

// An empty pointer gives an empty name, in which the prefix is not found, so the answer is false
// and the figurine handlers can go on to test for empty hands.
bool TScreen_10::HoldsPistol()
{
    return Held().find(kPistols) != std::string::npos;
}

// Asked of the puzzle's own stage each time rather than kept as a flag here, so the two cannot
// disagree. Stage 3 still shows the way to the puzzle; stage 4 shows the way up.
bool TScreen_10::WayUpOpen()
{
    return StageOf(kStepPuzzle) >= kWayUpStage;
}

// --- Arriving: the fall -----------------------------------------------------------------

void TScreen_10::OnEntered()
{
    // -1 equals neither 0 nor 1, the two values UpdateScene computes, so the saw's colours are
    // written again after each entry even if nothing has changed since the last visit.
    m_iSawShown = -1;
}

// Stage 0 means the fall has not been played. The bar is hidden before Play because the end
// handler shows it again: the other way round, an end that ran inside Play would leave the bar
// hidden.
void TScreen_10::OnFadeIn()
{
    if (m_iCurState == 0) {
        Sound("SE_s10_cut-scene_fall_down");
        App().m_Inventory.HideHud();
        (void)Play(kFallDown, hxMakeFunctor(this, &T::OnFallDownEnd));
        // Later fade-ins find stage 1 and skip the fall. The stage has no other values in this
        // scene; CheckLoadedValues turns anything else into 0.
        m_iCurState = 1;
    }
    AnnounceAchievements(kStepPuzzle);
}

// Closes what OnFadeIn opened: the bar hidden for the fall comes back here, so each path that
// starts the fall has to end in this method.
void TScreen_10::OnFallDownEnd(hxWidgetEvent*)
{
    App().m_Inventory.ShowHudAtOnce();
    ShowMessage("Oh no! Am I trapped here in the cellar? Maybe I could find improvised steps to get out of here?");
}

// --- The steps ---------------------------------------------------------------------------

void TScreen_10::OnStep(hxWidget* clicked)
{
    // Only steps 1..6 have a bit and a flight; any other number names none.
    const std::optional<int> n = NumberAfter(clicked->GetName(), "step", 1, kSteps);
    // The click row is "step*" and the stair's own widget is called "step", so a name without a
    // number from 1 to 6 has to stop here, before it is used for the shift and the array index.
    if (!n)
        return;
    Sound("SE_s10_stepfly");
    // Set before the flight starts, since OnStepLanded compares the whole word and must find this
    // step counted. Step 3, for example, adds 8: with only step 1 clicked before, the word goes
    // from 3 to 11.
    m_iStepFlags |= 1 << *n;
    (void)Play(kStepFlights[static_cast<size_t>(*n - 1)], hxMakeFunctor(this, &T::OnStepLanded));
    // Off the list at once, while the step is still in the air, so that a second click cannot
    // start its flight again.
    RemoveTargetObject(clicked->GetName());
}

// The end of each of the six flights. Several can be in the air together: if steps 5 and 6 were
// clicked quickly and 5 lands first, its call returns because 6 is still playing, and the call
// from 6 builds the pile. This needs a flight to count as stopped by the time its end action runs.
void TScreen_10::OnStepLanded(hxWidgetEvent*)
{
    if (std::any_of(kStepFlights.begin(), kStepFlights.end(), IsPlaying))
        return;
    // Bit 0 is set from the start and steps 1 to 6 add 2, 4, 8, 16, 32 and 64, so the full word is
    // 127. The test is for equality, which is why CheckLoadedValues clears stray bits and restores
    // bit 0.
    if (m_iStepFlags != kAllSteps)
        return;
    // Flights ending together, or one restored from a save after the pile:
    // the pile shows and the stair is listed once.
    const bool listed = std::any_of(m_PickableObjects.begin(), m_PickableObjects.end(),
                                    [](const t_pickable_object& p) { return p.widgetName == kStair.widget; });
    if (listed || m_bStepTaken)
        return;
    (void)Play(kPile);
    AddPickable(*this, kStair);
}

// --- Close-up 1: the nippers' spot ---------------------------------------------------------

void TScreen_10::OnNippersSpot(hxWidget*)
{
    // Three outcomes: the nippers cut and are used up, empty hands get the feedback and the
    // message, and another item falls through both tests without effect.
    const std::string held = Held();
    if (held == "inventory_nippers") {
        Sound("SE_s10z1_use_nippers");
        m_bNippersUsed = true;
        (void)Play(kUseNippers);
        App().ConsumeInventoryItem("inventory_nippers");
        RemoveTargetObject("z1_Target_use_nippers");
        RefreshSceneWidgets();
        // From here the close-up has one more thing to take. m_bNippersUsed without m_bCupidTaken
        // is the state between, which the hints read as an item waiting.
        AddPickable(*this, kCupid);
    } else if (held.empty()) {
        (void)Play(kNippersFeedback);
        ShowMessage("How could I cut it?");
    }
}

// --- Close-up 2: the honeypot and the figurines ----------------------------------------------

void TScreen_10::OnHoneypot(hxWidget*)
{
    // One target serves two uses in a fixed order, the bee and then the honey stick. The name is
    // copied into a string, so it can still be passed on when the item is consumed.
    const std::string held = Held();
    if (held == "inventory_wooden_bee") {
        Sound("SE_s10z2_use_wooden_bee");
        m_bWoodenBeeUsed = true;
        (void)Play(kUseBee);
        App().ConsumeInventoryItem(held);
        // The target stays listed after the bee, because the stick has to be used on the same
        // spot. A stick tried before the bee matches no branch: it is neither consumed nor
        // answered with a message.
        RefreshSceneWidgets();
    } else if (held == "inventory_honey_stick" && m_bWoodenBeeUsed) {
        Sound("SE_s10z2_use_honey_stick");
        // Marks the stick as used while the animation still runs; m_bStickHoneyTaken follows in
        // OnHoneyTaken. Between the two no work is reported for the honey, as the player has
        // nothing left to do for it.
        m_bHoneyKeyUsed = true;
        (void)Play(kUseHoneyStick, hxMakeFunctor(this, &T::OnHoneyTaken));
        App().ConsumeInventoryItem(held);
        RemoveTargetObject("z2_Target_use");
        RefreshSceneWidgets();
    } else if (held.empty() && !m_bWoodenBeeUsed) {
        (void)Play(kClickPot);
        ShowMessage("Honeypot is is tightly covered. And what is this - a bee silhuette?");
    } else if (held.empty()) {
        ShowMessage("Pure honey - so sticky...");
    }
}

// Gives the honey when the stick's animation ends. The flag is tested and set first, so a second
// end, such as one from a restored animation, adds no second honey.
void TScreen_10::OnHoneyTaken(hxWidgetEvent*)
{
    if (m_bStickHoneyTaken)
        return;
    m_bStickHoneyTaken = true;
    AddPickable(*this, kHoney);
    TakePickableObject(kHoney.widget);
    // Has to be called here because PickableTaken has no branch for the honey. Without it, a
    // close-up in which the honey is the last item taken would not be reported as emptied.
    CheckCloseUp2Done();
    RefreshSceneWidgets();
}

void TScreen_10::OnFigurine1(hxWidget*)
{
    // Either pistol fits either figurine.
    if (HoldsPistol()) {
        Sound("SE_s10z2_use_pistol1");
        m_bPistol1Used = true;
        (void)Play(kUsePistol1);
        // Consumes the pistol actually held, not the one numbered like the figurine. If pistol 2
        // is used here, pistol 1 remains and OnFigurine2 accepts it.
        App().ConsumeInventoryItem(Held());
        RemoveTargetObject("z2_Target_use_pistol1");
        // The swap of targets makes the second figurine usable only after the first, the order
        // that HintInZoom and HasCloseUpWork also assume.
        AddTargetObject("z2_Target_use_pistol2", kCursorAction);
        RefreshSceneWidgets();
        AddPickable(*this, kHorn);
    } else if (Held().empty()) {
        (void)Play(kClickPistol1);
        ShowMessage("Duelist figurine is missing a pistol.");
    }
}

void TScreen_10::OnFigurine2(hxWidget*)
{
    // Mirrors OnFigurine1, with the grinding stone as the reward and no further target to add. The
    // stone is what OnGrinder needs in close-up 3.
    if (HoldsPistol()) {
        Sound("SE_s10z2_use_pistol2");
        m_bPistol2Used = true;
        (void)Play(kUsePistol2);
        App().ConsumeInventoryItem(Held());
        RemoveTargetObject("z2_Target_use_pistol2");
        RefreshSceneWidgets();
        AddPickable(*this, kStone);
    } else if (Held().empty()) {
        (void)Play(kClickPistol2);
        ShowMessage("Duelist figurine is missing a pistol.");
    }
}

// --- Close-up 3: the saw and the grinder --------------------------------------------------------

void TScreen_10::OnSaw(hxWidget*)
{
    // The saw passes through three states: no blade, a dull blade that stays put, and a blade that
    // can be carried once the grinder has its stone. With empty hands the tests below run in that
    // order, so the first thing missing decides the message.
    const std::string held = Held();
    if (held == "inventory_blunt_hack-saw") {
        Sound("SE_s10z3_use_blunt_hack-saw");
        m_bBluntHackSawUsed = true;
        (void)Play(kUseBluntSaw);
        App().ConsumeInventoryItem(held);
        RefreshSceneWidgets();
        return;
    }
    // A wrong item ends here without a message. This also covers the blade itself when it is
    // already on the pointer, so it is not attached a second time.
    if (!held.empty())
        return;
    if (!m_bBluntHackSawUsed) {
        ShowMessage("Blade is missing.");
    } else if (!m_bGrindingStoneUsed) {
        ShowMessage("The blade is too dull.");
    } else if (hxWidget* blade = SceneWidget(kBlade); blade != nullptr && m_pCursor != nullptr) {
        // The blade is carried as a scene widget and does not go through the inventory. While it
        // is on the pointer Held() gives the widget's name, which OnGrinder compares with kBlade.
        m_pCursor->AttachItem(blade, 2, false);
    }
}

void TScreen_10::OnGrinder(hxWidget*)
{
    // Once the breakage has been found, the held item decides: the stone repairs the grinder, the
    // carried blade is sharpened, and empty hands get a reaction that depends on whether the stone
    // is in.
    const std::string held = Held();
    if (!m_bBladeOnceClicked) {
        // The broken grinder is found first, whatever is held.
        Sound("SE_s10z3_click_grinder");
        ShowMessage("The grind is broken! I need to change it.");
        (void)Play(kClickGrinder);
        // The first click is spent on the discovery. A player who arrives with the grinding stone
        // keeps it and has to use it a second time, which is why the hints count this click as
        // work of its own.
        m_bBladeOnceClicked = true;
    } else if (held == "inventory_grinding_stone") {
        Sound("SE_s10z3_use_grinding_stone");
        m_bGrindingStoneUsed = true;
        (void)Play(kUseStone);
        App().ConsumeInventoryItem(held);
        RefreshSceneWidgets();
        // Removed and listed again to change its cursor from the action to the hand, since the
        // blade can now be picked up from the saw.
        RemoveTargetObject("z3_Target_saw");
        AddTargetObject("z3_Target_saw", kCursorHand);
    } else if (held == kBlade) {
        Sound("SE_s10z3_use_saw");
        // From here the saw's pictures stay hidden through UpdateScene and the loose blade through
        // RefreshScene. The finished saw comes only with the animation's end.
        m_bSawOllUsed = true;
        // The used blade leaves the pointer here; its failure return would
        // fly it back onto the saw.
        App().m_Cursor.CancelFailFeedback();
        App().m_Cursor.AttachItem(nullptr, 0, true);
        (void)Play(kUseSaw, hxMakeFunctor(this, &T::OnSawSharpened));
        // Both targets go, as neither has a use left. It also keeps the sharpening from being
        // started again while it plays.
        RemoveTargetObject("z3_Target_grinder");
        RemoveTargetObject("z3_Target_saw");
        RefreshSceneWidgets();
    } else if (held.empty() && m_bGrindingStoneUsed) {
        (void)Play(kClickStone);
    } else if (held.empty()) {
        ShowMessage("The grind is missing.");
    }
}

// Adds the finished saw and takes it for the player. The flag is set before the item is listed, so
// a repeated end returns at once; PickableTaken sets it again, which changes nothing.
void TScreen_10::OnSawSharpened(hxWidgetEvent*)
{
    if (m_bZ3SawBladeTaken)
        return;
    m_bZ3SawBladeTaken = true;
    AddPickable(*this, kHackSaw);
    // The bookkeeping of the pick-up empties close-up 3 when it is done.
    TakePickableObject(kHackSaw.widget);
}

// Runs with the scene's updates and keeps the saw's two pictures in line with the pointer, as the
// blade can be picked up or come back without a flag changing. m_iSawShown holds what was last
// written: 1 shown, 0 hidden, -1 unknown.
void TScreen_10::UpdateScene()
{
    if (!m_bBluntHackSawUsed || IsPlaying(kUseBluntSaw)) {
        // While the blade is being fitted the pictures are left to the animation. The unknown
        // value makes the first update after it write the colours, whatever they were before.
        m_iSawShown = -1;
        return;
    }
    // The saw's pictures go while its blade is carried or after it was used.
    hxWidget* held = CarriedWidget();
    // The condition groups as (used or carried) ? 0 : 1. With the blade on the saw the result is
    // 1; picking it up gives 0 and one write, and if it comes back unused the result is 1 again
    // with another write.
    const int shown = m_bSawOllUsed || (held != nullptr && held->GetName() == kBlade) ? 0 : 1;
    if (shown == m_iSawShown)
        return;
    m_iSawShown = shown;
    const char* color = shown != 0 ? "0xFFffFFff" : "0";
    SetWidget("z3_saw_sh", "Color", color);
    SetWidget("z3_saw_blade_sh", "Color", color);
}

// --- Items taken ------------------------------------------------------------------------------

void TScreen_10::CheckCloseUp1Done()
{
    // The same three flags decide Particle_zoom_1 in RefreshScene. An item added to this close-up
    // has to go into both places, and into HasCloseUpWork and HintInZoom.
    if (m_bCupidTaken && m_bHandleLilyTaken && m_bPistolTaken)
        CloseUpEmptied(1);
}

void TScreen_10::CheckCloseUp2Done()
{
    // The three items can be taken in different orders, so the check runs after each of them: from
    // PickableTaken for the horn and the stone, from OnHoneyTaken for the honey.
    if (m_bStickHoneyTaken && m_bHornTaken && m_bGrindStoneTaken)
        CloseUpEmptied(2);
}

void TScreen_10::CheckCloseUp3Done()
{
    if (m_bHoneyStickTaken && m_bZ3SawBladeTaken)
        CloseUpEmptied(3);
}

// Translates the taken widget's name into its flag, then hands the record to the base. The flag
// has to be set before the close-up check, or the last item taken would not be counted and the
// close-up would not be emptied.
void TScreen_10::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    const std::string& name = record.widgetName;
    if (name == kStair.widget) {
        m_bStepTaken = true;
        RefreshSceneWidgets();
    } else if (name == kCupid.widget || name == "z1_handle_lily" || name == "z1_pistol") {
        // The nested choice yields a reference to the member itself, so the assignment below
        // changes the flag and not a copy. The last alternative stands for z1_pistol, the only
        // name left by the outer test.
        bool& flag = name == kCupid.widget ? m_bCupidTaken : name == "z1_handle_lily" ? m_bHandleLilyTaken : m_bPistolTaken;
        flag = true;
        CheckCloseUp1Done();
        RefreshSceneWidgets();
    } else if (name == kHorn.widget || name == kStone.widget) {
        (name == kHorn.widget ? m_bHornTaken : m_bGrindStoneTaken) = true;
        RefreshSceneWidgets();
        CheckCloseUp2Done();
    } else if (name == "z3_honey_stick" || name == kHackSaw.widget) {
        (name == kHackSaw.widget ? m_bZ3SawBladeTaken : m_bHoneyStickTaken) = true;
        CheckCloseUp3Done();
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- The refresher ------------------------------------------------------------------------------

void TScreen_10::RefreshScene()
{
    // Read once so that the widgets below agree: before the way up is built the puzzle's target
    // and the hatch show, afterwards the way to scene 8 does, and never both sets.
    const bool wayUp = WayUpOpen();
    ShowWidget("Particle_p1", !wayUp);
    ShowWidget("Particle_zoom_1", !(m_bCupidTaken && m_bHandleLilyTaken && m_bPistolTaken));
    ShowWidget("Particle_zoom_2", !(m_bStickHoneyTaken && m_bHornTaken && m_bGrindStoneTaken));
    ShowWidget("Particle_zoom_3", !(m_bHoneyStickTaken && m_bZ3SawBladeTaken));
    ShowWidget("Target_screen_08", wayUp);
    ShowWidget("Target_p1", !wayUp);
    ShowWidget("Target_hatch", !wayUp);
    // The used blade stays out of sight, off the pointer.
    if (m_bSawOllUsed)
        ShowWidget(kBlade, false);
}

// --- Hints and work ------------------------------------------------------------------------------

bool TScreen_10::HasCloseUpWork(int k)
{
    // Counts only what the player can do now: a use is work when its item is in the inventory, a
    // pick-up when it is uncovered. The conditions match those in HintInZoom; if they drifted
    // apart, a hint could lead into a close-up that then has nothing to offer.
    switch (k) {
    case 1:
        // The pistol lying there is needed further on (the figurines).
        return !m_bHandleLilyTaken || !m_bPistolTaken || (!m_bNippersUsed && HasItem("inventory_nippers")) ||
               (m_bNippersUsed && !m_bCupidTaken);
    case 2:
        // The figurines come in turn, so a pistol counts for the second only when the first has
        // been served. A horn or stone not yet taken counts from the moment its figurine got the
        // pistol.
        return (!m_bPistol1Used && HasSomePistol()) || (m_bPistol1Used && !m_bPistol2Used && HasSomePistol()) ||
               (m_bPistol2Used && !m_bGrindStoneTaken) || (m_bPistol1Used && !m_bHornTaken) ||
               (!m_bWoodenBeeUsed && HasItem("inventory_wooden_bee")) ||
               (m_bWoodenBeeUsed && !m_bHoneyKeyUsed && HasItem("inventory_honey_stick"));
    case 3:
        // The first click on the grinder is work even with an empty inventory, because it needs no
        // item and the repair is refused before it.
        return !m_bHoneyStickTaken || !m_bBladeOnceClicked ||
               (!m_bGrindingStoneUsed && HasItem("inventory_grinding_stone")) ||
               (!m_bBluntHackSawUsed && HasItem("inventory_blunt_hack-saw")) ||
               (m_bBluntHackSawUsed && m_bGrindingStoneUsed && !m_bZ3SawBladeTaken);
    default:
        return false;
    }
}

// The frame's chain, except that the step puzzle is asked directly and the
// last step is scene 8's.
bool TScreen_10::MakeHintSteps()
{
    // The order is the priority: nearer help is tried first, and the first step that answers ends
    // the chain.
    if (HintComplexItem())
        return true;
    if (HintPickableObject())
        return true;
    // The test is whether there is an answer, not what it says: an optional holding false also
    // ends the chain, and only an empty one lets the next step try.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    if (HasWorkFrom(SceneId(), GetSceneIdOfState(kStepPuzzle))) {
        PointHintAt("Target_p1");
        return false;
    }
    HintFallback();
    return false;
}

// Finds the next thing to do inside close-up k. Where it answers true without pointing at a
// target, what remains is an item lying there to be taken. An empty result means nothing can be
// done here for now.
std::optional<bool> TScreen_10::HintInZoom(int k)
{
    if (k == 1) {
        if (!m_bHandleLilyTaken || !m_bPistolTaken)
            return true;
        if (!m_bNippersUsed && HasItem("inventory_nippers")) {
            PointHintAt("z1_Target_use_nippers");
            return true;
        }
        if (m_bNippersUsed && !m_bCupidTaken)
            return true;
        return std::nullopt;
    }
    if (k == 2) {
        // Any pistol fits either figurine, as the clicks take them.
        if (!m_bPistol1Used && HasSomePistol()) {
            PointHintAt("z2_Target_use_pistol1");
            return true;
        }
        if (m_bPistol1Used && !m_bPistol2Used && HasSomePistol()) {
            PointHintAt("z2_Target_use_pistol2");
            return true;
        }
        if ((m_bPistol2Used && !m_bGrindStoneTaken) || (m_bPistol1Used && !m_bHornTaken))
            return true;
        if ((!m_bWoodenBeeUsed && HasItem("inventory_wooden_bee")) ||
            (m_bWoodenBeeUsed && !m_bHoneyKeyUsed && HasItem("inventory_honey_stick"))) {
            PointHintAt("z2_Target_use");
            return true;
        }
        return std::nullopt;
    }
    // Close-up 3, reached by falling past the two tests above.
    if (!m_bHoneyStickTaken)
        return true;
    if (!m_bBladeOnceClicked || (!m_bGrindingStoneUsed && HasItem("inventory_grinding_stone"))) {
        PointHintAt("z3_Target_grinder");
        return true;
    }
    if (!m_bBluntHackSawUsed && HasItem("inventory_blunt_hack-saw")) {
        PointHintAt("z3_Target_saw");
        return true;
    }
    if (m_bBluntHackSawUsed && m_bGrindingStoneUsed && !m_bZ3SawBladeTaken) {
        // The two points of the hint follow the real action: OnSaw puts the blade on the pointer,
        // and OnGrinder receives it.
        PointHintAt("z3_Target_saw");
        DragHintTo("z3_Target_grinder");
        return true;
    }
    return std::nullopt;
}

std::optional<bool> TScreen_10::HintInScene()
{
    // Points at the lowest-numbered step not yet clicked. With the word at 11 (bit 0, steps 1 and
    // 3), bit 2 for step 1 is set but bit 4 for step 2 is not, so step2 is shown.
    for (int n = 1; n <= kSteps; ++n) {
        if ((m_iStepFlags & (1 << n)) == 0) {
            PointHintAt(kStepWidgets[static_cast<size_t>(n - 1)]);
            return true;
        }
    }
    // All the steps are clicked but the stair is not taken, which includes the time the last
    // flight needs. The close-ups below wait until it is.
    if (m_iStepFlags == kAllSteps && !m_bStepTaken)
        return true;
    for (int k = 1; k <= 3; ++k) {
        if (HasCloseUpWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

bool TScreen_10::HasOwnWork()
{
    // Asks the same questions as HintInScene without moving the hint, so a change to one belongs
    // in the other as well.
    for (int n = 1; n <= kSteps; ++n)
        if ((m_iStepFlags & (1 << n)) == 0)
            return true;
    if (m_iStepFlags == kAllSteps && !m_bStepTaken)
        return true;
    return HasCloseUpWork(1) || HasCloseUpWork(2) || HasCloseUpWork(3);
}

void TScreen_10::OpenSubScreens(std::vector<TGameState>& states)
{
    states.push_back(kStepPuzzle);
}

// The cellar lists itself only.
void TScreen_10::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // Looked up first, so that a list that already holds this scene does not get it twice.
    if (std::find(sceneIds.begin(), sceneIds.end(), SceneId()) == sceneIds.end())
        sceneIds.push_back(SceneId());
}

// --- The save ------------------------------------------------------------------------------------

void TScreen_10::CheckLoadedValues()
{
    // A missing word reads 0: bit 0 is always there.
    m_iStepFlags = (m_iStepFlags & kAllSteps) | 1;
    // A stage outside 0 and 1 falls back to the first visit: a saved 5, say, becomes 0 and
    // OnFadeIn plays the fall again.
    if (m_iCurState < 0 || m_iCurState > 1)
        m_iCurState = 0;
}

void TScreen_10::AfterLoad()
{
    // The check can run more than once on the same values, since a corrected word and stage pass
    // through it unchanged. ReadState therefore repeats it without harm.
    CheckLoadedValues();
}

void TScreen_10::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // Has to follow the base's read, which fills in the members. It also covers a read of the
    // flags alone, so other code asking this scene for its work sees corrected values.
    CheckLoadedValues();
}
