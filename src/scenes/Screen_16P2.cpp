/*
 * Runs a diorama puzzle in which clicks and placed figurines bring out three rewards: two planets
 * and an airship. The click table sends each click to a handler, which plays an animation, records
 * progress in saved members and, at the end of its chain, offers a reward through AddReward.
 * PickableTaken gathers the pickups and ends the puzzle once the three are taken. The skip instead
 * hands out what is still untaken and ends through FinishPuzzle. The hint and the work query read
 * the same progress members, so a change to a chain has to reach both.
 */
#include "scenes/Screen_16P2.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/GameClock.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_16P2;

constexpr const char* kFolder = "screen\\screen_16_p2\\";
// These ids serve the click rows, the consuming of the item and the hint checks alike, so a
// figurine is accepted, used up and hinted under one spelling.
constexpr const char* kMachinist = "inventory_machinist";
constexpr const char* kWorker = "inventory_worker";
constexpr const char* kFirefighter = "inventory_firefighter";
constexpr const char* kWin = "screen\\screen_16_p2\\p2_win.xml";
constexpr const char* kTargetCloud = "Target_cloud";

// The rewards: planet 1 (the cloud), planet 2 (the worker), the airship
// (the firefighter).
enum TReward { kPlanet1, kPlanet2, kAirship };
// The rows stand in TReward order because the enum value is the index. PickableTaken recognises a
// reward by the widget name in its row.
constexpr std::array<TPickableRow, 3> kRewards{{
    {"inventory_planet_1", "Planet", "planet1", "Particle_planet1"},
    {"inventory_planet_2", "Planet", "planet2", "Particle_planet2"},
    {"inventory_airship", "Airship", "airship", "Particle_airship"},
}};

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 9> kTargets{{
    {"Target_pers1", kCursorAction},
    {"Target_pers2", kCursorAction},
    {"Target_pers3", kCursorAction},
    {"Target_pers4", kCursorAction},
    {"Target_info", kCursorArrow},
    {"cloud1", kCursorHand},
    {"cloud2", kCursorHand},
    {"cloud3", kCursorHand},
    {kTargetCloud, kCursorHand},
}};

constexpr std::array<TItemRow, 3> kTesterItems{{
    {kMachinist, "Machinist"},
    {kWorker, "Worker"},
    {kFirefighter, "Firefighter"},
}};

constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_16_p2\\p2_loop_cloud.xml",
    "screen\\screen_16_p2\\p2_loop_light.xml",
    "screen\\screen_16_p2\\p2_loop_pers.xml",
}};

// No stage shows an instruction or the skip button; the skip callback, if
// data calls it, ends without a refresh and returns after two seconds.
constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_16P2_skip",
                              .instructionFrom = 1,
                              .instructionTo = 0,
                              .returnDelay = 2.0f,
                              .returnForce = true,
                              .refreshOnSkip = false};

// --- The click table ------------------------------------------------------------

// A wrong figurine on a spot does nothing: no row matches it.
constexpr std::array<TMessageRow, 3> kMessages{{
    {"Target_pers1", kNothing, "Machinist is absent."},
    {"Target_pers2", kNothing, "The stones block the way."},
    {"Target_pers4", kAny, "Switchman doesn't pass the train."},
}};

// Target_pers3 has two rows: holding the firefighter places him, an empty hand goes to OnPers3,
// whose answer depends on progress and so cannot be a fixed message row.
constexpr std::array<TClickRow<T>, 9> kClicks{{
    {"cloud1", kAny, &T::OnCloud},
    {"cloud2", kAny, &T::OnCloud},
    {"cloud3", kAny, &T::OnCloud},
    {kTargetCloud, kAny, &T::OnTargetCloud},
    {"Target_pers1", kMachinist, &T::OnMachinist},
    {"Target_pers2", kWorker, &T::OnWorker},
    {"Target_pers3", kFirefighter, &T::OnFirefighter},
    {"Target_pers3", kNothing, &T::OnPers3},
    {"Target_info", kAny, &T::OnInfo},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// Both counters are limited to 0 to 3, where 3 means the chain is finished. m_bGivingRewards has
// no row, since it is set only while SolvePuzzle hands out rewards.
constexpr std::array<M, 11> kMembers{{
    M::Bool("m_bCloud1Clicked", &T::m_bCloud1Clicked),
    M::Bool("m_bCloud2Clicked", &T::m_bCloud2Clicked),
    M::Bool("m_bCloud3Clicked", &T::m_bCloud3Clicked),
    M::Int("m_iTCloudClicked", &T::m_iTCloudClicked, 0, 3),
    M::Bool("m_bMachinistUsed", &T::m_bMachinistUsed),
    M::Bool("m_bWorkerUsed", &T::m_bWorkerUsed),
    M::Bool("m_bPlanet1Taken", &T::m_bPlanet1Taken),
    M::Bool("m_bPlanet2Taken", &T::m_bPlanet2Taken),
    M::Bool("m_bFirefighterUsed", &T::m_bFirefighterUsed),
    M::Int("m_iPers3Clicked", &T::m_iPers3Clicked, 0, 3),
    M::Bool("m_bAirshipTaken", &T::m_bAirshipTaken),
}};

// The files whose names the handlers build at run time have their rows here too: a click on
// "cloud2" plays the second one. A new click step needs its file in this table as well as in the
// handler.
constexpr std::array<TAnimationRow<T>, 13> kAnimations{{
    {"screen\\screen_16_p2\\p2_cloud1.xml", "p2_cloud1"},
    {"screen\\screen_16_p2\\p2_cloud2.xml", "p2_cloud2"},
    {"screen\\screen_16_p2\\p2_cloud3.xml", "p2_cloud3"},
    {"screen\\screen_16_p2\\p2_cloud_click1.xml", "p2_cloud_click1"},
    {"screen\\screen_16_p2\\p2_cloud_click2.xml", "p2_cloud_click2"},
    {"screen\\screen_16_p2\\p2_cloud_click3.xml", "p2_cloud_click3"},
    {"screen\\screen_16_p2\\p2_use_pers1.xml", "p2_use_pers1"},
    {"screen\\screen_16_p2\\p2_use_pers2.xml", "p2_use_pers2"},
    {"screen\\screen_16_p2\\p2_use_pers3.xml", "p2_use_pers3"},
    {"screen\\screen_16_p2\\p2_firefighter_click1.xml", "p2_firefighter_click1"},
    {"screen\\screen_16_p2\\p2_firefighter_click2.xml", "p2_firefighter_click2"},
    {"screen\\screen_16_p2\\p2_firefighter_click3.xml", "p2_firefighter_click3"},
    {kWin, "p2_win"},
}};

// Takes the bare file name and puts the folder in front. The result of Play is dropped, so
// progress does not depend on whether the animation started.
void PlayIn(const std::string& name)
{
    (void)TScene::Play((kFolder + name).c_str());
}

} // namespace

TScreen_16P2::TScreen_16P2()
    : TScene(kInfo, {.targets = kTargets,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .puzzle = &kPuzzle})
{
    // These three tables are typed on this class and need the instance, so they are bound here and
    // not passed to the base with the plain ones.
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

// --- The clouds ----------------------------------------------------------------------

void TScreen_16P2::OnCloud(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    bool* flags[] = {&m_bCloud1Clicked, &m_bCloud2Clicked, &m_bCloud3Clicked};
    // For "cloud2" this gives 2, so p2_cloud2.xml plays and flags[1] is set. A name without a
    // number from 1 to 3 changes nothing.
    const std::optional<int> n = NumberAfter(name, "cloud", 1, 3);
    if (!n)
        return;
    PlayIn("p2_cloud" + std::to_string(*n) + ".xml");
    *flags[*n - 1] = true;
    // With its target gone the cloud takes no second click.
    RemoveTargetObject(name);
    RefreshWidgets();
}

void TScreen_16P2::OnTargetCloud(hxWidget*)
{
    // The count before the click picks the animation: 0 plays click1, 1 plays click2, 2 plays
    // click3.
    if (m_iTCloudClicked < 3)
        PlayIn("p2_cloud_click" + std::to_string(m_iTCloudClicked + 1) + ".xml");
    // Tested before the increment, so 2 here means the third click: the target goes and planet 1
    // is offered.
    if (m_iTCloudClicked == 2) {
        RemoveTargetObject(kTargetCloud);
        AddReward(kPlanet1);
    }
    ++m_iTCloudClicked;
    RefreshWidgets();
}

// --- The figurines -------------------------------------------------------------------

void TScreen_16P2::OnMachinist(hxWidget*)
{
    // This spot brings no reward, and OnWorker does not ask for the flag. The flag ends the
    // machinist's part in the hint and in HasOwnWork.
    m_bMachinistUsed = true;
    PlayIn("p2_use_pers1.xml");
    App().ConsumeInventoryItem(kMachinist);
    RemoveTargetObject("Target_pers1");
    RefreshWidgets();
}

void TScreen_16P2::OnWorker(hxWidget*)
{
    // Besides bringing planet 2, the worker changes the text of OnInfo and lets the hint go on to
    // the firefighter.
    m_bWorkerUsed = true;
    PlayIn("p2_use_pers2.xml");
    App().ConsumeInventoryItem(kWorker);
    RemoveTargetObject("Target_pers2");
    RefreshWidgets();
    AddReward(kPlanet2);
}

void TScreen_16P2::OnFirefighter(hxWidget*)
{
    // Does not ask whether the worker has been placed; only the hint and HasOwnWork wait for that.
    m_bFirefighterUsed = true;
    PlayIn("p2_use_pers3.xml");
    App().ConsumeInventoryItem(kFirefighter);
    // Listed again under the same name to change the cursor from action to hand, as the spot now
    // takes plain clicks for OnPers3. The removal has to come first.
    RemoveTargetObject("Target_pers3");
    AddTargetObject("Target_pers3", kCursorHand);
    RefreshWidgets();
}

void TScreen_16P2::OnPers3(hxWidget*)
{
    // Before the firefighter is placed a click only shows the message and is not counted.
    if (!m_bFirefighterUsed) {
        ShowMessage("Poor kitty is not able to get down from the tree.");
        return;
    }
    if (m_iPers3Clicked < 3)
        PlayIn("p2_firefighter_click" + std::to_string(m_iPers3Clicked + 1) + ".xml");
    // Counts as the cloud does: the click that finds 2 is the third, which removes the spot and
    // offers the airship, and the count then becomes 3.
    if (m_iPers3Clicked == 2) {
        RemoveTargetObject("Target_pers3");
        AddReward(kAirship);
    }
    ++m_iPers3Clicked;
}

void TScreen_16P2::OnInfo(hxWidget*)
{
    ShowMessage(m_bWorkerUsed ? "I wonder if there's something in the other cars."
                              : "It seems that something is in the car. Oh, if the train has passed on ...");
}

// --- The rewards ---------------------------------------------------------------------

void TScreen_16P2::AddReward(int reward)
{
    // The argument must be a TReward value, as it is used directly as the index.
    const TPickableRow& row = kRewards[static_cast<size_t>(reward)];
    AddPickableObject(row.inventoryId, hxGetItemName(row.displayName), row.widget, row.particle, true, false);
}

// Offers the reward and takes it at once, for the skip, where the player has no time left to pick
// it up.
void TScreen_16P2::GiveReward(int reward)
{
    AddReward(reward);
    TakePickableObject(kRewards[static_cast<size_t>(reward)].widget);
}

void TScreen_16P2::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // A reference into the record, so it must not be used after the record is moved to the base at
    // the end.
    const std::string& name = record.widgetName;
    bool taken = false;
    if (name == kRewards[kPlanet1].widget) {
        m_bPlanet1Taken = taken = true;
    } else if (name == kRewards[kPlanet2].widget) {
        m_bPlanet2Taken = taken = true;
        // The win animation belongs to planet 2 and the airship together, whichever comes second;
        // planet 1 plays no part in it.
        if (m_bAirshipTaken)
            (void)Play(kWin);
    } else if (name == kRewards[kAirship].widget) {
        m_bAirshipTaken = taken = true;
        if (m_bPlanet2Taken)
            (void)Play(kWin);
    }
    // The last of the three pickups, in any order, ends the puzzle. While SolvePuzzle hands out
    // rewards this is held back, so that a skip ends as kSkipped after two seconds and not as
    // kSolved after four.
    if (taken && !m_bGivingRewards && m_iCurState == 0 && m_bPlanet1Taken && m_bPlanet2Taken && m_bAirshipTaken) {
        // Solved by the rewards: ended as the skip ends, with its own return.
        PuzzleSolved(kSolved);
        ReturnIn(4.0f);
    }
    if (taken)
        RefreshWidgets();
    // The base gets every record, including those that are no reward of this screen.
    TScene::PickableTaken(widget, std::move(record));
}

// --- The skip ------------------------------------------------------------------------

void TScreen_16P2::SolvePuzzle()
{
    // A screen already ended has nothing left to skip.
    if (m_iCurState != 0)
        return;
    // Scene 16 shows no way back in after this: what the diorama holds comes
    // along now, or the planets would be lost for good.
    m_bGivingRewards = true;
    // Only what is not yet taken is given, so a reward already picked up does not come twice.
    if (!m_bPlanet1Taken)
        GiveReward(kPlanet1);
    if (!m_bPlanet2Taken)
        GiveReward(kPlanet2);
    if (!m_bAirshipTaken)
        GiveReward(kAirship);
    m_bGivingRewards = false;
    FinishPuzzle();
}

void TScreen_16P2::FinishPuzzle()
{
    PuzzleSolved(kSkipped);
    ReturnIn(2.0f);
}

// --- Hints and the work query ---------------------------------------------------------

std::optional<bool> TScreen_16P2::HintInScene()
{
    // The first condition that holds decides. A figurine counts only while it is in the inventory,
    // otherwise the search moves on. Where a reward waits to be taken the answer is true without
    // pointing at a target: with the worker placed and planet 2 untaken, the firefighter is not
    // hinted yet. The cloud comes last, and an empty result means nothing here applies.
    const char* at = nullptr;
    if (!m_bMachinistUsed && HasItem(kMachinist))
        at = "Target_pers1";
    else if (!m_bWorkerUsed && HasItem(kWorker))
        at = "Target_pers2";
    else if (m_bWorkerUsed && !m_bPlanet2Taken)
        return true;
    else if (m_bWorkerUsed && !m_bFirefighterUsed && HasItem(kFirefighter))
        at = "Target_pers3";
    else if (m_bFirefighterUsed && m_iPers3Clicked < 3)
        at = "Target_pers3";
    else if (m_iPers3Clicked >= 3 && !m_bAirshipTaken)
        return true;
    else if (m_iTCloudClicked < 3)
        at = kTargetCloud;
    else if (!m_bPlanet1Taken)
        return true;
    if (at == nullptr)
        return std::nullopt;
    PointHintAt(at);
    return true;
}

// True under the same conditions for which HintInScene gives an answer; keep the two in step, or a
// hint could be missing where work is reported.
bool TScreen_16P2::HasOwnWork()
{
    // The track takes the worker with or without the machinist.
    return (!m_bMachinistUsed && HasItem(kMachinist)) || (!m_bWorkerUsed && HasItem(kWorker)) ||
           (m_bWorkerUsed && !m_bPlanet2Taken) || (m_bWorkerUsed && !m_bFirefighterUsed && HasItem(kFirefighter)) ||
           (m_bFirefighterUsed && m_iPers3Clicked < 3) || (m_iPers3Clicked >= 3 && !m_bAirshipTaken) ||
           m_iTCloudClicked < 3 || !m_bPlanet1Taken;
}

// --- Save and load ------------------------------------------------------------------

void TScreen_16P2::CheckLoaded()
{
    // Only the untouched stage and the two endings are accepted; any other value reads as 0, which
    // leaves the puzzle open to be finished or skipped.
    if (m_iCurState != 0 && m_iCurState != kSolved && m_iCurState != kSkipped)
        m_iCurState = 0;
}

void TScreen_16P2::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // Has to follow the base's read, which would otherwise overwrite the corrected stage.
    CheckLoaded();
}
