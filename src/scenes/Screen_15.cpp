/*
 * Runs a scene with three close-ups whose finds feed one another. The ice knife in the first
 * brings out the butter, the butter on the cat in the second leads to the fan key, and the key, a
 * bare-handed click and the belt make the switch in the third work, which opens the exit to state
 * 38. The tables list what is loaded, clickable and saved, and the constructor binds them.
 * Handlers record progress in saved flags; RefreshScene, HintInZoom and EntryWithWork read those
 * flags back, so a step is finished only once its flag is set. A separate puzzle's progress is
 * read through PuzzleDone.
 */
#include "scenes/Screen_15.h"

#include <array>
#include <string>

#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_15;

// These are game states, not scene ids: a call that wants a scene id, such as HasWorkFrom, needs
// GetSceneIdOfState first.
constexpr TGameState kStart = 9;
constexpr TGameState kGarden = 31;
constexpr TGameState kDifferences = 33;
constexpr TGameState kKitchen = 38;

// Each name serves as offered item, held item in the click table and consumed item, so the
// constants keep the three in step.
constexpr const char* kButter = "inventory_butter";
constexpr const char* kFanKey = "inventory_fan_key";
constexpr const char* kBelt = "inventory_belt";

constexpr const char* kCh2P1 = "screen\\screen_15\\ch2_p1.xml";
constexpr const char* kSmog = "screen\\screen_15\\smog.xml";
constexpr const char* kUseNapkin = "screen\\screen_15\\zoom_1\\z1_use_napkin.xml";
constexpr const char* kUseMonocle = "screen\\screen_15\\zoom_1\\z1_use_monocle.xml";
constexpr const char* kUseCandle = "screen\\screen_15\\zoom_1\\z1_use_candle.xml";
constexpr const char* kUseIceKnife = "screen\\screen_15\\zoom_1\\z1_use_iceknife.xml";
constexpr const char* kCatLoop = "screen\\screen_15\\zoom_2\\z2_loop.xml";
constexpr const char* kUseOil = "screen\\screen_15\\zoom_2\\z2_use_oil.xml";
constexpr const char* kUseKey = "screen\\screen_15\\zoom_3\\z3_use_key.xml";
constexpr const char* kClickBelts = "screen\\screen_15\\zoom_3\\z3_click_belts.xml";
constexpr const char* kUseBelts = "screen\\screen_15\\zoom_3\\z3_use_belts.xml";
constexpr const char* kOn = "screen\\screen_15\\zoom_3\\z3_on.xml";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 3> kCloseUps{{
    {"screen\\screen_15\\zoom_1\\layout.xml", 1, 460, 310, nullptr},  // the chain of four and the butter
    {"screen\\screen_15\\zoom_2\\layout.xml", 1, 350, 500, nullptr},  // the cat and the fan key
    {"screen\\screen_15\\zoom_3\\layout.xml", 1, 715, 445, nullptr},  // the bolt, the belts, the switch
}};

// "Target_screen_17" is left out on purpose: OnSwitch adds it once the switch has worked. Keep the
// array size equal to the number of rows: a row too many does not compile, but a row too few can
// leave an empty entry at the end.
constexpr std::array<TTargetRow, 8> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_p1", kCursorZoom},
    {"z2_Target_cat", kCursorAction},
    {"z3_Target_bolt", kCursorAction},
    {"z3_Target_on", kCursorAction},
}};

// A row alone does not open an exit. "Target_screen_17" has its row here from the start, yet gets
// its click target only in OnSwitch.
constexpr std::array<TExitRow, 3> kExits{{
    {"Target_Back", kGarden},
    {"Target_screen_17", kKitchen, true},
    {"Target_p1", kDifferences, true},
}};

// All four active from the start, in any order.
constexpr std::array<TUsableRow, 4> kUsables{{
    {"z1_Target_use_napkin", "z1_u_napkin", kCursorHand},
    {"z1_Target_use_monocle", "z1_u_monocle", kCursorHand},
    {"z1_Target_use_candle", "z1_u_candle", kCursorHand},
    {"z1_Target_use_iceknife", "z1_u_iceknife", kCursorHand},
}};

constexpr std::array<TItemRow, 3> kTesterItems{{
    {kButter, "Butter"},
    {kFanKey, "Fan Key"},
    {kBelt, "Belt"},
}};

// The cat's loop is not among these: AddEnterRecords starts it by itself, and OnButterOnCat stops
// it.
constexpr std::array<const char*, 4> kLoops{{
    "screen\\screen_15\\loop_after_start.xml",
    "screen\\screen_15\\zoom_1\\z1_loop_light.xml",
    "screen\\screen_15\\zoom_1\\z1_loop_candle.xml",
    "screen\\screen_15\\zoom_3\\z3_loop.xml",
}};

constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_15_1", 1151},
    {"screen\\Trailer_15_Isadel_2", 1152},
}};

// --- The click table ------------------------------------------------------------

// A usable target reaches these rows only when the held item is not its
// own; it speaks whatever is held. A held item no row names does nothing.
constexpr std::array<TClickRow<T>, 10> kClicks{{
    {"z1_Target_use_napkin", kAny, &T::OnNapkinTarget},
    {"z1_Target_use_monocle", kAny, &T::OnMonocleTarget},
    {"z1_Target_use_candle", kAny, &T::OnCandleTarget},
    {"z1_Target_use_iceknife", kAny, &T::OnCoverTarget},
    {"z2_Target_cat", kNothing, &T::OnCatBare},
    {"z2_Target_cat", kButter, &T::OnButterOnCat},
    {"z3_Target_bolt", kNothing, &T::OnBoltBare},
    {"z3_Target_bolt", kFanKey, &T::OnFanKey},
    {"z3_Target_bolt", kBelt, &T::OnBelt},
    {"z3_Target_on", kAny, &T::OnSwitch},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The strings are the names used in the save, so renaming one loses that value in existing saves.
// Every progress flag that the hints and the refresher read has a row here; a new flag without one
// would fall back after a load.
constexpr std::array<M, 16> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bNapkinUsed", &T::m_bNapkinUsed),
    M::Bool("m_bMonocleUsed", &T::m_bMonocleUsed),
    M::Bool("m_bCandleUsed", &T::m_bCandleUsed),
    M::Bool("m_bIceKnifeUsed", &T::m_bIceKnifeUsed),
    M::Bool("m_bButterTaken", &T::m_bButterTaken),
    M::Bool("m_bButterUsed", &T::m_bButterUsed),
    M::Bool("m_bCatTaken", &T::m_bCatTaken),
    M::Bool("m_bKeyTaken", &T::m_bKeyTaken),
    M::Bool("m_bFanKeyUsed", &T::m_bFanKeyUsed),
    M::Bool("m_bZ3BoltClicked", &T::m_bZ3BoltClicked),
    M::Bool("m_bBeltUsed", &T::m_bBeltUsed),
    M::Bool("m_bZ3OnClicked", &T::m_bZ3OnClicked),
    M::Bool("m_bCh2P1Played", &T::m_bCh2P1Played),
}};

// The clips that only answer a click too early, such as z3_click_bolt.xml or z1_click_cover.xml,
// are played by their path and have no row here.
constexpr std::array<TAnimationRow<T>, 12> kAnimations{{
    {kCh2P1, "ch2_p1"},
    {kSmog, "smog"},
    {kUseNapkin, "z1_use_napkin"},
    {kUseMonocle, "z1_use_monocle"},
    {kUseCandle, "z1_use_candle"},
    {kUseIceKnife, "z1_use_iceknife"},
    {kCatLoop, "z2_loop"},
    {kUseOil, "z2_use_oil"},
    {kUseKey, "z3_use_key"},
    {kClickBelts, "z3_click_belts"},
    {kUseBelts, "z3_use_belts"},
    {kOn, "z3_on"},
}};

// Where the candle's flame stands from the candle.
constexpr float kFlameLeft = 26.0f;
constexpr float kFlameUp = 89.0f;

} // namespace

TScreen_15::TScreen_15()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .usables = kUsables,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    // The three tables hold pointers to members of this class, so they are bound to this object
    // here, once the base has been constructed.
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

bool TScreen_15::PuzzleDone()
{
    // The puzzle keeps its own stage and this scene stores no copy, so the answer is asked for
    // anew each time. Stage 1 still counts as open, 2 and above as done.
    return StageOf(kDifferences) >= 2;
}

// --- Entering and every frame ------------------------------------------------------------

void TScreen_15::AddEnterRecords()
{
    // Before the load, which restores the loop as it was saved.
    (void)Play(kCatLoop, nullptr, true);
}

void TScreen_15::OnFadeIn()
{
    // The clip belongs to the first fade-in after the puzzle is done. The flag is saved, so later
    // visits, also after a load, do not play it again.
    if (PuzzleDone() && !m_bCh2P1Played) {
        (void)Play(kCh2P1);
        m_bCh2P1Played = true;
    }
    AnnounceAchievements(kDifferences);
}

void TScreen_15::UpdateScene()
{
    // The flame follows the candle wherever it stands, carried too.
    if (g_pLayoutManager == nullptr)
        return;
    // Both widgets are looked up by name on every update and no pointer is kept, so one that is
    // not there just means nothing moves this time.
    hxWidget* candle = g_pLayoutManager->FindWidget("z1_u_candle");
    hxWidget* flame = g_pLayoutManager->FindWidget("z1_candle_fire");
    if (candle == nullptr || flame == nullptr)
        return;
    // With the candle at Left 300 and Top 400 the flame goes to 300 - 26 = 274 and 400 - 89 = 311.
    // It is set from the candle's position, not moved by a step, so no error builds up.
    flame->SetFloat("Left", candle->GetFloat("Left") - kFlameLeft, 0);
    flame->SetFloat("Top", candle->GetFloat("Top") - kFlameUp, 0);
}

// --- Close-up 1: the chain ------------------------------------------------------------------

void TScreen_15::OnNapkinTarget(hxWidget*)
{
    ShowMessage("This monocle is too dirty.");
}

void TScreen_15::OnMonocleTarget(hxWidget*)
{
    ShowMessage("Light shines so bright, but I don't see anything that could help me fire up the candle.");
}

void TScreen_15::OnCandleTarget(hxWidget*)
{
    ShowMessage("A knife is frozen in ice and could not be taken out without melting it.");
    (void)Play("screen\\screen_15\\zoom_1\\z1_click_candle.xml");
}

void TScreen_15::OnCoverTarget(hxWidget*)
{
    ShowMessage("Too smooth, could not lift it with bare fingers. Maybe I could raise it a little bit with help of a "
                "sharp knife?");
    (void)Play("screen\\screen_15\\zoom_1\\z1_click_cover.xml");
}

void TScreen_15::UsableItemApplied(t_usable_object record)
{
    // A reference into the record, not a copy: it must not be read after the record is moved to
    // the base at the end.
    const std::string& item = record.widgetName;
    if (item == "z1_u_napkin") {
        m_bNapkinUsed = true;
        (void)Play(kUseNapkin);
    } else if (item == "z1_u_monocle") {
        m_bMonocleUsed = true;
        (void)Play(kUseMonocle);
    } else if (item == "z1_u_candle") {
        m_bCandleUsed = true;
        (void)Play(kUseCandle);
    } else if (item == "z1_u_iceknife") {
        m_bIceKnifeUsed = true;
        (void)Play(kUseIceKnife);
        // The butter is offered only here, so the ice knife has to be applied before it can be
        // taken. PickableTaken tests for the same widget name, "z1_butter"; change both together.
        AddPickableObject(kButter, hxGetItemName("Butter"), "z1_butter", "z1_Particle_butter", true, false);
    }
    TScene::UsableItemApplied(std::move(record));
}

// --- Close-up 2: the cat -------------------------------------------------------------------

void TScreen_15::OnCatBare(hxWidget*)
{
    ShowMessage("Poor kitty!");
}

void TScreen_15::OnButterOnCat(hxWidget*)
{
    // The flag is set before RefreshSceneWidgets and moves the hints on from using the butter to
    // taking the cat.
    m_bButterUsed = true;
    StopAnimation(kCatLoop);
    (void)Play(kUseOil);
    App().ConsumeInventoryItem(kButter);
    // With its target gone the cat takes no more butter or bare clicks; from here on it is the
    // item "z2_cat_b".
    RemoveTargetObject("z2_Target_cat");
    AddPickableObject("inventory_cat", hxGetItemName("Cat"), "z2_cat_b", "", true, false);
    RefreshSceneWidgets();
}

// --- Close-up 3: the bolt, the belts, the switch ---------------------------------------------

void TScreen_15::OnBoltBare(hxWidget*)
{
    // A bare click has three answers: before the fan key only a remark, after it the one click
    // that brings the belts into view, and then a remark again until OnBelt removes the target.
    if (!m_bFanKeyUsed) {
        (void)Play("screen\\screen_15\\zoom_3\\z3_click_bolt.xml");
        ShowMessage("How can I unscrew it?");
    } else if (!m_bZ3BoltClicked) {
        m_bZ3BoltClicked = true;
        (void)Play(kClickBelts);
    } else {
        ShowMessage("The bolt is torn.");
    }
}

void TScreen_15::OnFanKey(hxWidget*)
{
    m_bFanKeyUsed = true;
    (void)Play(kUseKey);
    // The target stays, because the bolt still has to take the bare click and then the belt.
    App().ConsumeInventoryItem(kFanKey);
    RefreshSceneWidgets();
}

void TScreen_15::OnBelt(hxWidget*)
{
    // The belts are not in view before the bolt's second click.
    if (!m_bZ3BoltClicked)
        return;
    // Reached only after the bolt's second step. The early return above leaves the belt
    // unconsumed, so trying it too soon costs nothing.
    m_bBeltUsed = true;
    (void)Play(kUseBelts);
    App().ConsumeInventoryItem(kBelt);
    RemoveTargetObject("z3_Target_bolt");
    RefreshSceneWidgets();
}

void TScreen_15::OnSwitch(hxWidget*)
{
    // The switch answers whatever is held, so the belt flag alone decides. Before the belt is
    // fitted nothing is recorded and the target stays for another try.
    if (!m_bBeltUsed) {
        (void)Play("screen\\screen_15\\zoom_3\\z3_click_on.xml");
        ShowMessage("Something is broken.");
        return;
    }
    m_bZ3OnClicked = true;
    (void)Play(kOn);
    (void)Play(kSmog);
    // The only place that opens the way on. The switch's own target goes with it, so this branch
    // cannot be clicked a second time.
    AddTargetObject("Target_screen_17", kCursorGoForwardRight);
    RemoveTargetObject("z3_Target_on");
    CloseUpEmptied(3);
}

// --- Items taken -------------------------------------------------------------------------

void TScreen_15::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // A copy, unlike in UsableItemApplied, because the name is tested once more after the record
    // has been moved to the base.
    const std::string name = record.widgetName;
    if (name == "z1_butter") {
        // Flags are set before the refresh, since RefreshScene decides from them which sparkles
        // still show.
        m_bButterTaken = true;
        CloseUpEmptied(1);
        RefreshSceneWidgets();
    } else if (name == "z2_cat_b") {
        m_bCatTaken = true;
        RefreshSceneWidgets();
    } else if (name == "z2_key") {
        m_bKeyTaken = true;
        // The key is the last thing in close-up 2, so it is emptied here and not when the cat is
        // taken.
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, std::move(record));
    // The key lay under the cat: offered once the cat is in the bar.
    if (name == "z2_cat_b")
        AddPickableObject(kFanKey, hxGetItemName("Fan Key"), "z2_key", "", true, false);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_15::RefreshScene()
{
    // The base hides every sparkle after this when the option is off.
    const bool puzzleOpen = !PuzzleDone();
    // The puzzle's sparkle and its click target share one condition, so both vanish together at
    // stage 2. Each close-up's sparkle hangs on its last step: the butter, the key, the switch.
    ShowWidget("Particle_p1", puzzleOpen);
    ShowWidget("Particle_zoom_1", !m_bButterTaken);
    ShowWidget("Particle_zoom_2", !m_bKeyTaken);
    ShowWidget("Particle_zoom_3", !m_bZ3OnClicked);
    ShowWidget("Target_p1", puzzleOpen);
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_15::MakeHintSteps()
{
    if (HintComplexItem() || HintPickableObject())
        return true;
    // An optional with a value ends the search with that value, false included; only an empty one
    // lets the next step try. Testing the value itself would let a false answer run on.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    // The puzzle is pointed at only after this scene's own work has given no entry.
    if (HasWorkFrom(SceneId(), GetSceneIdOfState(kDifferences))) {
        PointHintAt("Target_p1");
        return false;
    }
    HintFallback();
    return false;
}

std::optional<bool> TScreen_15::HintInZoom(int k)
{
    switch (k) {
    case 1:
        if (HintUsableObject())
            return true;
        return std::nullopt;
    case 2:
        if (!m_bButterUsed && HasItem(kButter)) {
            PointHintAt("z2_Target_cat");
            return true;
        }
        if ((m_bButterUsed && !m_bCatTaken) || (m_bCatTaken && !m_bKeyTaken))
            return true;
        return std::nullopt;
    case 3:
        // The bolt is the goal at three moments: key in the bar, key used but bolt not clicked,
        // belts in view with a belt in the bar. With the bolt clicked and no belt yet, none holds
        // and the answer is empty.
        if ((!m_bFanKeyUsed && HasItem(kFanKey)) || (m_bFanKeyUsed && !m_bZ3BoltClicked) ||
            (m_bZ3BoltClicked && !m_bBeltUsed && HasItem(kBelt))) {
            PointHintAt("z3_Target_bolt");
            return true;
        }
        if (m_bBeltUsed && !m_bZ3OnClicked) {
            PointHintAt("z3_Target_on");
            return true;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The first close-up, in the order 1, 2, 3, where the player can do something now, or null. Its
// tests for close-ups 2 and 3 repeat those in HintInZoom, so a changed step must be changed in
// both.
const char* TScreen_15::EntryWithWork() const
{
    // Close-up 1 comes first until the butter is taken, even if another close-up has work too.
    if (!m_bIceKnifeUsed || !m_bButterTaken)
        return "Target_zoom_1";
    if ((!m_bButterUsed && HasItem(kButter)) || (m_bButterUsed && !m_bCatTaken) || (m_bCatTaken && !m_bKeyTaken))
        return "Target_zoom_2";
    // A step that needs an item counts only while that item is in the bar. With the bolt clicked,
    // the belt unused and none held, all four tests fail and the result is null.
    if ((!m_bFanKeyUsed && HasItem(kFanKey)) || (m_bFanKeyUsed && !m_bZ3BoltClicked) ||
        (m_bZ3BoltClicked && !m_bBeltUsed && HasItem(kBelt)) || (m_bBeltUsed && !m_bZ3OnClicked))
        return "Target_zoom_3";
    return nullptr;
}

std::optional<bool> TScreen_15::HintInScene()
{
    const char* entry = EntryWithWork();
    if (entry == nullptr)
        return std::nullopt;
    PointHintAt(entry);
    return false;
}

bool TScreen_15::HasOwnWork()
{
    // Uses the same test as the scene hint, so the two cannot disagree. The puzzle is not counted
    // here.
    return EntryWithWork() != nullptr;
}

void TScreen_15::OpenSubScreens(std::vector<TGameState>& states)
{
    // Added whatever the puzzle's stage, so a solved puzzle is still listed.
    states.push_back(kDifferences);
}

void TScreen_15::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kGarden);
}

void TScreen_15::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kStart});
}
