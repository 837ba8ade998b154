/*
 * Drives a scene around a frozen explosion with a stage counter, m_iCurState, that climbs from 0
 * to 5. Two chronometer games raise it: channel 0 leads from stage 0 through 1 to 2, channel 1
 * from 2 through 3 to 4, and freeing the zone after the shield is moved gives 5. Between stages,
 * animations and trailers chain through their end actions, each starting the next step and
 * swapping the looping frozen picture. Stage 5 unlocks the second close-up, where five shards
 * complete the repair and send the player to the fruit street. The constant tables bind targets,
 * clicks, saved members and animations to the handlers, so a new step usually touches both a table
 * and a method.
 */
#include "scenes/Screen_05.h"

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

using T = TScreen_05;

// The screens around the explosion.
constexpr TGameState kPlatform = 9;
// Has to equal the state number in TScreen_04::kInfo. The back exit, the end of the repair and the
// neighbour lists all lead there.
constexpr TGameState kFruitStreet = 15;
constexpr TGameState kWorkshop = 19;

// Scene 7's stage and trailer entry at which the watchmaker comes here.
constexpr int kWorkshopFerrisStage = 9;
// Another scene's member addressed by text, so the compiler cannot catch a rename. OnFadeIn and
// WatchmakerWaiting read it, and the tester's shortcut in OnZoomChanged writes it.
constexpr const char* kFerrisLeft = "Screen_07.m_bTrailerPlayed9";

// Ends in the underscore so that the shard's number follows directly, which is what NumberAfter
// needs in OnShardOnSocket. HasShard uses the same text to find any shard in the inventory.
constexpr const char* kShardPrefix = "inventory_chronometer_shard_";

constexpr const char* kUseC = "screen\\screen_05\\use_C.xml";
constexpr const char* kUseRC = "screen\\screen_05\\use_R_C.xml";
constexpr const char* kShield = "screen\\screen_05\\shield.xml";
constexpr const char* kUse2C = "screen\\screen_05\\use_2_C.xml";
constexpr const char* kCh = "screen\\screen_05\\ch.xml";
constexpr const char* kCh2 = "screen\\screen_05\\ch2.xml";
constexpr const char* kCh3 = "screen\\screen_05\\ch3.xml";
// One loop at a time, in story order: the first runs from entry until trailer 0 ends, the second
// until use_R_C ends, the third until the shield has moved, the fourth until trailer 2 ends, and
// the fifth after that. Each swap stops the old loop by name before starting the next, so skipping
// a step would leave two running.
constexpr std::array<const char*, 5> kFrozen{{
    "screen\\screen_05\\C_loop_frozen.xml",
    "screen\\screen_05\\C_loop_frozen2.xml",
    "screen\\screen_05\\C_loop_frozen3.xml",
    "screen\\screen_05\\C_loop_frozen4.xml",
    "screen\\screen_05\\C_loop_frozen5.xml",
}};
constexpr const char* kFerris1 = "screen\\screen_05\\ferris1.xml";
constexpr const char* kFerris2 = "screen\\screen_05\\ferris2.xml";
constexpr const char* kClickWheel = "screen\\screen_05\\zoom_1\\click_wheel.xml";
constexpr const char* kUseScrewdriver = "screen\\screen_05\\zoom_1\\use_screwdriver.xml";
// Indexed by the shard's own number less one, not by the order of placing: shard 4 plays entry 3
// even when it is the first one used.
constexpr std::array<const char*, 5> kShardFiles{{
    "screen\\screen_05\\zoom_2\\chrono_p1.xml",
    "screen\\screen_05\\zoom_2\\chrono_p2.xml",
    "screen\\screen_05\\zoom_2\\chrono_p3.xml",
    "screen\\screen_05\\zoom_2\\chrono_p4.xml",
    "screen\\screen_05\\zoom_2\\chrono_p5.xml",
}};
constexpr const char* kRepair = "screen\\screen_05\\zoom_2\\chrono_oll.xml";

constexpr const char* kFeelDistortion = "I feel time distortion here...";
constexpr const char* kNeedShield = "I need to find a shield for Teodor before I fire up the time again.";

// --- What the scene loads and lists on entry ---------------------------------

// Zoom 2 neither opens nor closes while the repair plays.
constexpr std::array<TCloseUp, 2> kCloseUps{{
    {"screen\\screen_05\\zoom_1\\layout.xml", 1, 140, 430, nullptr},  // the wheel and the valve
    {"screen\\screen_05\\zoom_2\\layout.xml", 1, 820, 440, kRepair},   // the broken chronometer
}};

// Registered later: "C_Target_info" and "C_Target_chrono" (the echo
// search), "Target_SA_b" (the echoes' end), "Target_SA3" (the reverse
// game's end), "Target_shield" (the valve taken).
constexpr std::array<TTargetRow, 7> kTargets{{
    {"Target_Back", kCursorBack},
    {"z1_Target_wheel", kCursorAction},
    {"z1_Target_valve", kCursorArrow},
    {"z2_Target_chrono", kCursorAction},
    {"Target_SA1", kCursorChrono},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorAction},
}};

constexpr std::array<TExitRow, 1> kExits{{{"Target_Back", kFruitStreet}}};

// The widget name in the third column is what PickableTaken compares with, so the two have to
// change together.
constexpr std::array<TPickableRow, 1> kPickables{{{"inventory_igniter", "Igniter", "z2_igniter", "z2_Particle_igniter"}}};

constexpr std::array<TItemRow, 8> kTesterItems{{
    {"inventory_screwdriver", "Screwdriver"},
    {"inventory_chronometer_shard_1", "Chronometer Shard 1"},
    {"inventory_chronometer_shard_2", "Chronometer Shard 2"},
    {"inventory_chronometer_shard_3", "Chronometer Shard 3"},
    {"inventory_chronometer_shard_4", "Chronometer Shard 4"},
    {"inventory_chronometer_shard_5", "Chronometer Shard 5"},
    {"inventory_broken_gas-jet", "Broken Gas Jet"},
    {"inventory_igniter", "Igniter"},
}};

// The frozen loop starts before the load (AddEnterRecords): a saved later
// loop stops it.
constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_05\\loop.xml",
    "screen\\screen_05\\zoom_1\\loop.xml",
    "screen\\screen_05\\zoom_2\\loop.xml",
}};

// The fourth is built and updated, never started here.
constexpr std::array<TTrailerRow, T::kTrailers> kTrailerRows{{
    {"screen\\Trailer_05_1", 1051},
    {"screen\\Trailer_05_2", 1052},
    {"screen\\Trailer_05_3", 1053},
    {"screen\\Trailer_05_4", 1054},
}};

// Both flag tables are indexed by trailer number and have to keep the order of kTrailerRows: index
// 2 means m_bTrailerPlaying2, m_bTrailerPlayed2 and Trailer_05_3. A row left out would leave a
// null member pointer at the end of the array.
constexpr std::array<bool T::*, T::kTrailers> kPlaying{{
    &T::m_bTrailerPlaying0, &T::m_bTrailerPlaying1, &T::m_bTrailerPlaying2, &T::m_bTrailerPlaying3}};
constexpr std::array<bool T::*, T::kTrailers> kPlayed{{
    &T::m_bTrailerPlayed0, &T::m_bTrailerPlayed1, &T::m_bTrailerPlayed2, &T::m_bTrailerPlayed3}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 4> kMessages{{
    {"C_Target_info", kAny,
     "I wonder why this barrel isn't triggering. Maybe because it is close to the edge of the time freeze zone?"},
    {"z1_Target_valve", kAny, "Something is hidden behind the wheel."},
    {"z2_Target_chrono", kNothing,
     "It looks like Teodor chronometer is broken and constantly frozes the time around it."},
    {"Target_SA_b", kNothing,
     "Teodor! If I unfroze the time once again explosion hits him! How can I help? Ferris can probably help me."},
}};

// A target may appear more than once, told apart by what the cursor holds: Target_SA3 explains
// itself to an empty hand and acts on the chronometer. The empty-handed click on Target_SA_b is
// answered from kMessages instead.
constexpr std::array<TClickRow<T>, 10> kClicks{{
    {"Target_zoom_2", kAny, &T::OnZone2Entry},
    {"z1_Target_wheel", kNothing, &T::OnWheel},
    {"z1_Target_wheel", "inventory_screwdriver", &T::OnScrewdriverOnWheel},
    {"z2_Target_chrono", kSomething, &T::OnShardOnSocket},
    {"Target_SA1", kNothing, &T::OnFrozenZone},
    {"Target_SA1", kHeldChronometer, &T::OnChronometerOnZone},
    {"Target_SA_b", kHeldChronometer, &T::OnChronometerOnTeodor},
    {"Target_SA3", kNothing, &T::OnReleaseZone},
    {"Target_SA3", kHeldChronometer, &T::OnChronometerOnRelease},
    {"Target_shield", kAny, &T::OnShield},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 19> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bLeatherGloveTaken", &T::m_bLeatherGloveTaken),
    M::Bool("m_bScrewDriverUsed", &T::m_bScrewDriverUsed),
    // Counts toward the repair and picks what the socket shows.
    M::Int("m_iChronometerShardUsed", &T::m_iChronometerShardUsed, 0, T::kShards),
    M::Bool("m_bFerrisPlayed", &T::m_bFerrisPlayed),
    M::Bool("m_bTrailerPlaying0", &T::m_bTrailerPlaying0),
    M::Bool("m_bTrailerPlayed0", &T::m_bTrailerPlayed0),
    M::Bool("m_bTrailerPlaying1", &T::m_bTrailerPlaying1),
    M::Bool("m_bTrailerPlayed1", &T::m_bTrailerPlayed1),
    M::Bool("m_bTrailerPlaying2", &T::m_bTrailerPlaying2),
    M::Bool("m_bTrailerPlayed2", &T::m_bTrailerPlayed2),
    M::Bool("m_bTrailerPlaying3", &T::m_bTrailerPlaying3),
    M::Bool("m_bTrailerPlayed3", &T::m_bTrailerPlayed3),
    M::Bool("m_bShieldClicked", &T::m_bShieldClicked),
    M::Bool("m_bIgniterTaken", &T::m_bIgniterTaken),
    M::Bool("m_bPartChronometerTaken", &T::m_bPartChronometerTaken),
    M::Bool("m_bOnceVisited", &T::m_bOnceVisited),
    M::Bool("m_bChronoBrought", &T::m_bChronoBrought, false),
}};

// Restored with the end actions below; a shard's animation from a save
// speaks first (OnZoneShrunk1/2).
constexpr std::array<TAnimationRow<T>, 21> kAnimations{{
    {kUseC, "use_C", &T::OnUseCFinished},
    {kUseRC, "use_R_C", &T::OnUseRCFinished},
    {kShield, "shield", &T::OnShieldFinished},
    {kUse2C, "use_2_C", &T::OnUse2CFinished},
    {kCh, "ch"},
    {kCh2, "ch2"},
    {kCh3, "ch3", &T::OnCh3Finished},
    {kFrozen[0], "C_loop_frozen"},
    {kFrozen[1], "C_loop_frozen2"},
    {kFrozen[2], "C_loop_frozen3"},
    {kFrozen[3], "C_loop_frozen4"},
    {kFrozen[4], "C_loop_frozen5"},
    {kFerris1, "ferris1", &T::OnFerrisArrived},
    {kFerris2, "ferris2"},
    {kUseScrewdriver, "use_screwdriver"},
    {kShardFiles[0], "chrono_p1", &T::OnZoneShrunk1},
    {kShardFiles[1], "chrono_p2", &T::OnZoneShrunk2},
    {kShardFiles[2], "chrono_p3", &T::OnShardPlaced},
    {kShardFiles[3], "chrono_p4", &T::OnShardPlaced},
    {kShardFiles[4], "chrono_p5", &T::OnShardPlaced},
    {kRepair, "chrono_oll", &T::OnChronometerRepaired},
}};

} // namespace

TScreen_05::TScreen_05()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailerRows})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // The order of these two calls matters: the rest of the code speaks of the echo search as
    // channel 0 and of the reverse-time game as channel 1. Each has four sounds to match the four
    // items FirstMissingItem looks for.
    AddChronoChannel("screen\\screen_05\\chrono\\", {"SE_s5_butterfly", "SE_s5_frog", "SE_s5_break", "SE_s5_hat"},
                     hxMakeFunctor(this, &T::OnChannelComplete));
    AddChronoChannel("screen\\screen_05\\chrono_R\\", {"SE_s5_cat", "SE_s5_water", "SE_s5_vaseback", "SE_s5_flower"},
                     hxMakeFunctor(this, &T::OnChannelComplete));
}

// Returns a reference, so callers set the flag through it. The number is clamped rather than
// refused: -1 gives trailer 0 and 7 gives trailer 3, so a wrong number reaches a neighbouring flag
// and not memory outside the table.
bool& TScreen_05::TrailerPlaying(int n)
{
    return this->*kPlaying[static_cast<size_t>(std::clamp(n, 0, kTrailers - 1))];
}

bool& TScreen_05::TrailerPlayed(int n)
{
    return this->*kPlayed[static_cast<size_t>(std::clamp(n, 0, kTrailers - 1))];
}

// --- Entering ----------------------------------------------------------------------

void TScreen_05::AddEnterRecords()
{
    (void)Play(kFrozen[0], nullptr, true);
}

// Coming back in the middle of the reverse-time game needs its task text again, which
// StartReverseTime otherwise sets when the game begins.
void TScreen_05::OnEnterEnd()
{
    // The base gives stage 1 its task text.
    if (m_iCurState == 3)
        SetTask(kReverseTask);
}

void TScreen_05::OnFadeIn()
{
    m_bOnceVisited = true;
    // Left during a cut-scene: it starts again from its first phrase.
    for (int n = 0; n < kTrailers; ++n)
        if (TrailerPlaying(n) && !TrailerPlayed(n))
            PlayTrailer(n);
    // StartFerris sets m_bFerrisPlayed at once, so the arrival runs on the first visit after scene
    // 7's trailer and not on later ones.
    if (GetSceneMember<bool>(kFerrisLeft) && !m_bFerrisPlayed)
        StartFerris();
    // Carried in at a later stage the flag waits for a visit at stage 0.
    if (m_bChronoBrought && m_iCurState == 0) {
        StartEchoSearch();
        m_bChronoBrought = false;
    }
}

// --- The chronometer channels -----------------------------------------------------

void TScreen_05::Drop()
{
    // Empties the cursor after the chronometer has been used or refused, so it does not stay in
    // the player's hand.
    App().m_Cursor.CancelFailFeedback();
    App().m_Cursor.AttachItem(nullptr, 0, true);
}

void TScreen_05::StartChannel(int index)
{
    Sound("SE_s5_chrono_start");
    App().CompleteTutorialStep(2);
    SetMusic(24);
    SetAmbience(1);
    m_RandomEvents.Clear();
    Drop();
    OpenChronoChannel(index);
}

// Reached by using the chronometer on Target_SA1 and from OnFadeIn when m_bChronoBrought is set.
// Both ways begin at stage 0 or, after OnChronoClose, at stage 0 again.
void TScreen_05::StartEchoSearch()
{
    StartChannel(0);
    // Taken out before it is added, because the search can be started again after a close and the
    // target may still be registered.
    RemoveTargetObject("C_Target_info");
    AddTargetObject("C_Target_info", kCursorArrow);
    // The stage has to change before RefreshSceneWidgets, since RefreshScene picks the visible
    // targets from it. The other handlers that move the stage keep the same order.
    m_iCurState = 1;
    SetTask(kEchoTask);
    AddTargetObject("C_Target_chrono", kCursorArrow);
    RefreshSceneWidgets();
}

void TScreen_05::StartReverseTime()
{
    StartChannel(1);
    m_iCurState = 3;
    SetTask(kReverseTask);
    RefreshSceneWidgets();
}

void TScreen_05::OnChronometerOnZone(hxWidget*)
{
    StartEchoSearch();
}

void TScreen_05::OnFrozenZone(hxWidget*)
{
    App().ShowTimeFrozenMessage();
}

// Both channels end here, and stage 3 tells the reverse-time game from the echo search. Only
// sounds are played: the stage moves on later, in UseChronometer.
void TScreen_05::OnChannelComplete(hxWidgetEvent*)
{
    Sound("SE_s1_energy");
    if (m_iCurState == 3)
        Sound("SE_s5_chrono_back");
}

// Cashes in a finished channel: 0 moves to stage 2 and trailer 0, 1 moves to stage 4 and the
// use_R_C animation. Any other number changes nothing.
void TScreen_05::UseChronometer(int channel)
{
    if (channel == 0) {
        m_iCurState = 2;
        RefreshSceneWidgets();
        SetTask("");
        m_bTrailerPlaying0 = true;
        // Registered with the plain action cursor, because the chronometer is still refused here.
        // StartFerris registers it again with the chronometer cursor once it will work.
        AddTargetObject("Target_SA_b", kCursorAction);
        PlayTrailer(0);
    } else if (channel == 1) {
        (void)Play(kUseRC, hxMakeFunctor(this, &T::OnUseRCFinished));
        // The stage moves at once, while the frozen loop is exchanged only when use_R_C ends, in
        // OnUseRCFinished.
        m_iCurState = 4;
        RefreshSceneWidgets();
        SetTask("");
        AddTargetObject("Target_SA3", kCursorAction);
    }
}

void TScreen_05::OnChronoClose(hxWidgetEvent* event)
{
    if (!IsChronoChannelFinished())
        return;
    // Copied before the base closes the channel, so the choice of stage below does not depend on
    // what the close does to m_iChronoChannel.
    const int channel = m_iChronoChannel;
    TScene::OnChronoClose(event);
    // Falls back to the stage the channel was opened from, 2 for the reverse-time game and 0 for
    // the echo search, so the target that opens it shows again.
    m_iCurState = channel == 1 ? 2 : 0;
    SetTask("");
    RefreshSceneWidgets();
}

// --- The trailers -------------------------------------------------------------------

void TScreen_05::PlayTrailer(int n)
{
    // A cut-scene started has not ended, whatever a save said: its end
    // runs the step that follows it and gives the heads-up display back.
    TrailerPlaying(n) = true;
    // Playing with not played marks a trailer under way, and both flags set mark one that has
    // ended. Nothing in this scene's code clears the playing flag afterwards, so the pair has to
    // be read together.
    TrailerPlayed(n) = false;
    SetMusic(19);
    if (TTrailer* trailer = Trailer(static_cast<size_t>(n))) {
        trailer->Reset();
        trailer->Start(hxMakeFunctor(this, &T::OnTrailerFinished));
    }
    // Trailers 1 and 2 give the display back in OnTrailerFinished. Trailer 0 leaves it hidden
    // until the use_C animation has ended, in OnUseCFinished.
    App().m_Inventory.HideHud();
}

// The trailers share this end action, which is not told which one ended, so it looks for the
// flags. When trailer 1 ends, trailer 0 has both flags set and is skipped, and only index 1 is
// handled.
void TScreen_05::OnTrailerFinished(hxWidgetEvent*)
{
    for (int n = 0; n < kTrailers; ++n) {
        if (!TrailerPlaying(n) || TrailerPlayed(n))
            continue;
        // Set before the follow-up work, so another call does not run the same step twice.
        TrailerPlayed(n) = true;
        RefreshSceneWidgets();
        if (n == 0) {
            SetWidget("Street_5_Time_effect_c_blow", "Color", "0xffffffff");
            (void)Play(kUseC, hxMakeFunctor(this, &T::OnUseCFinished));
            StopAnimation(kFrozen[0]);
            (void)Play(kFrozen[1], nullptr, true);
            Sound("SE_s5_usec");
        } else if (n == 1) {
            App().m_Inventory.ShowHudAtOnce();
            (void)Play(kFerris2);
        } else if (n == 2) {
            (void)Play(kCh);
            (void)Play(kCh2);
            // The fragment can be picked up only from here on. Taking it leads to the
            // part_chronometer branch of PickableTaken, which the hints at stage 5 wait for.
            AddPickableObject("inventory_chronometer_shard_2", hxGetItemName("Chronometer Shard"), "part_chronometer",
                              "", true, false);
            StopAnimation(kFrozen[3]);
            (void)Play(kFrozen[4], nullptr, true);
            // Zoom 2 stays shut to clicks until the fragment is taken; PickableTaken then
            // registers the target again, now with the zoom cursor.
            RemoveTargetObject("Target_zoom_2");
            App().m_Inventory.ShowHudAtOnce();
        }
    }
}

void TScreen_05::OnUseCFinished(hxWidgetEvent*)
{
    ShowMessage("Teodor! That was a close one. Luckily I stopped time. If I unfreeze time once again the explosion "
                "will hit him. What can I do? Maybe Ferris can help.");
    App().m_Inventory.ShowHudAtOnce();
    ShowNewTask(150.0f, 300.0f);
}

// --- The watchmaker and the reverse-time game ------------------------------------------

bool TScreen_05::WatchmakerWaiting() const
{
    // True between the end of scene 7's trailer and the arrival here. The hints use it to keep
    // quiet about the reverse-time game until he has come.
    return GetSceneMember<bool>(kFerrisLeft) && !m_bFerrisPlayed;
}

void TScreen_05::StartFerris()
{
    // Set when the arrival starts, not when it ends. It also switches OnChronometerOnTeodor from
    // refusing to opening the reverse-time game.
    m_bFerrisPlayed = true;
    RemoveTargetObject("Target_SA_b");
    AddTargetObject("Target_SA_b", kCursorChrono);
    (void)Play(kFerris1, hxMakeFunctor(this, &T::OnFerrisArrived));
    RefreshSceneWidgets();
}

void TScreen_05::OnFerrisArrived(hxWidgetEvent*)
{
    PlayTrailer(1);
}

void TScreen_05::OnChronometerOnTeodor(hxWidget*)
{
    // This branch needs no Drop of its own, because StartChannel empties the cursor. The refusal
    // below has to do it itself.
    if (m_bFerrisPlayed) {
        StartReverseTime();
        return;
    }
    Drop();
    ShowMessage("I'm afraid Teodor would suffer from the explosion if I unfreeze time right now.");
}

void TScreen_05::OnUseRCFinished(hxWidgetEvent*)
{
    StopAnimation(kFrozen[1]);
    (void)Play(kFrozen[2], nullptr, true);
    App().m_Inventory.ShowHudAtOnce();
}

// --- The shield and the release ------------------------------------------------------

void TScreen_05::OnShield(hxWidget*)
{
    // The shield becomes clickable when the valve is taken, which may happen before the
    // reverse-time game is won, so the stage is checked here as well.
    if (m_iCurState < 4) {
        ShowMessage("Shards prevent me to move the shield. If I could turn back time, the shield would protect Teodor "
                    "against explosion.");
        return;
    }
    Sound("SE_s5_shield");
    m_bShieldClicked = true;
    // Registered again only to change its cursor: from now on the chronometer works on it.
    RemoveTargetObject("Target_SA3");
    AddTargetObject("Target_SA3", kCursorChrono);
    (void)Play(kShield, hxMakeFunctor(this, &T::OnShieldFinished));
    RemoveTargetObject("Target_shield");
    RefreshSceneWidgets();
}

void TScreen_05::OnShieldFinished(hxWidgetEvent*)
{
    StopAnimation(kFrozen[2]);
    (void)Play(kFrozen[3], nullptr, true);
}

void TScreen_05::OnReleaseZone(hxWidget*)
{
    ShowMessage(m_bShieldClicked ? "Now beloved is secured I can unfreeze time." : kNeedShield);
}

void TScreen_05::OnChronometerOnRelease(hxWidget*)
{
    // Comes before the check, so the chronometer leaves the cursor whether the release is refused
    // or goes ahead.
    Drop();
    if (!m_bShieldClicked) {
        ShowMessage(kNeedShield);
        return;
    }
    Sound("SE_s5_use2c");
    // The last stage. RefreshScene then hides all three time-zone targets, and OnZone2Entry opens
    // the close-up instead of answering with a message.
    m_iCurState = 5;
    (void)Play(kUse2C, hxMakeFunctor(this, &T::OnUse2CFinished));
    RemoveTargetObject("Target_SA3");
    RefreshSceneWidgets();
}

void TScreen_05::OnUse2CFinished(hxWidgetEvent*)
{
    PlayTrailer(2);
}

void TScreen_05::OnCh3Finished(hxWidgetEvent*)
{
    ShowNewTask(200.0f, 300.0f);
}

// --- Zoom 1: the wheel and the valve ----------------------------------------------------

void TScreen_05::OnWheel(hxWidget*)
{
    (void)Play(kClickWheel);
    ShowMessage("It looks like wheel is fixed.");
    Sound("SE_s5z1_click_wheel");
}

void TScreen_05::OnScrewdriverOnWheel(hxWidget*)
{
    Sound("SE_s5z1_use_screwdriver");
    m_bScrewDriverUsed = true;
    (void)Play(kUseScrewdriver);
    App().ConsumeInventoryItem("inventory_screwdriver");
    // With the target gone the wheel answers neither clicks nor the screwdriver, and the valve
    // behind it becomes an item to pick up. Its widget name, z1_valve, is the one PickableTaken
    // checks.
    RemoveTargetObject("z1_Target_wheel");
    RefreshSceneWidgets();
    AddPickableObject("inventory_valve", hxGetItemName("Valve"), "z1_valve", "", true, false);
}

void TScreen_05::OnZoomChanged(int k, bool open)
{
    // Goes on only when zoom 1 closes, in a tester's profile, with the valve already taken. In
    // other cases the watchmaker has to come by way of scene 7.
    if (k != 1 || open || !IsTesterProfile() || !m_bLeatherGloveTaken)
        return;
    // The tester's way past the workshop: the watchmaker arrives at once.
    (void)SetSceneMember<int>("Screen_07.m_iCurState", kWorkshopFerrisStage);
    (void)SetSceneMember<bool>(kFerrisLeft, true);
    StartFerris();
}

// --- Zoom 2: the igniter and the shards --------------------------------------------------

void TScreen_05::OnZone2Entry(hxWidget*)
{
    if (m_iCurState >= 5)
        ShowZoom(2, true, true);
    else
        ShowMessage("I think this is the source of time freeze.");
}

void TScreen_05::OnShardOnSocket(hxWidget*)
{
    const std::string held = Held();
    const size_t at = held.find(kShardPrefix);
    if (at == std::string::npos)
        return;
    // The shard's own number names its animation: anything but 1..5 is no
    // shard of this chronometer and is refused whole.
    const std::optional<int> n = NumberAfter(std::string_view(held).substr(at), kShardPrefix, 1, kShards);
    if (!n)
        return;
    Sound("SE_s5z2_chronometer_shard");
    // Counts shards placed, not which ones, so they may come in any order: shard 4 followed by
    // shard 1 gives 2. It is raised before the animation starts, so the end action sees the new
    // total.
    ++m_iChronometerShardUsed;
    (void)Play(kShardFiles[static_cast<size_t>(*n - 1)], hxMakeFunctor(this, &T::OnShardPlaced));
    App().ConsumeInventoryItem(held);
    // The last shard: the repair and the way to the fruit street are its
    // end.
    if (m_iChronometerShardUsed >= kShards) {
        // Five shards are in, so the socket takes no more clicks while the last shard's animation
        // and the repair play out.
        RemoveTargetObject("z2_Target_chrono");
        BeginEnding();
    }
    RefreshSceneWidgets();
}

void TScreen_05::OnShardPlaced(hxWidgetEvent*)
{
    // Runs after each shard but starts the repair only at the full count: after four it does
    // nothing, after the fifth it plays chrono_oll.
    if (m_iChronometerShardUsed >= kShards)
        (void)Play(kRepair, hxMakeFunctor(this, &T::OnChronometerRepaired));
}

// Ends by calling OnShardPlaced, as its twin below does. Without that, a game loaded during the
// fifth shard's animation would never reach the repair if that shard was number 1 or 2.
void TScreen_05::OnZoneShrunk1(hxWidgetEvent* event)
{
    ShowMessage("It seemed to me that frozen time zone became a little bit smaller?");
    OnShardPlaced(event);
}

void TScreen_05::OnZoneShrunk2(hxWidgetEvent* event)
{
    ShowMessage("Frozen time zone became smaller. I need to find remaining parts of chronometer.");
    OnShardPlaced(event);
}

void TScreen_05::OnChronometerRepaired(hxWidgetEvent*)
{
    // The close-up is shut here, once the repair has ended, because its table row keeps it from
    // closing while that animation plays. The return to the fruit street follows without delay.
    ShowZoom(2, false, true);
    ReturnIn(0.0f, kFruitStreet);
}

// --- Items taken ---------------------------------------------------------------------------

void TScreen_05::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // The record is passed by value, so this reference stays valid for the whole method. Items
    // with other names fall through to the base, which is called in every case and last, after the
    // scene's flags are set.
    const std::string& name = record.widgetName;
    if (name == "z1_valve") {
        m_bLeatherGloveTaken = true;
        CloseUpEmptied(1);
        // The shield gets its click target only now, so the valve has to be taken before the
        // shield can be moved, whatever the stage.
        AddTargetObject("Target_shield", kCursorAction);
        RefreshSceneWidgets();
    } else if (name == "z2_igniter") {
        m_bIgniterTaken = true;
        RefreshSceneWidgets();
    } else if (name == "part_chronometer") {
        m_bPartChronometerTaken = true;
        (void)Play(kCh3, hxMakeFunctor(this, &T::OnCh3Finished));
        AddTargetObject("Target_zoom_2", kCursorZoom);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- The way back and the chronometer's effect ---------------------------------------------

void TScreen_05::GoBack()
{
    // A fade-out already playing means a change of screen is under way, and a second click is
    // ignored. A missing manager or animation counts as no fade, so the way back still works.
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying())
        return;
    Sound("SE_CLICK_CHANGESCREEN");
    Exit(kFruitStreet, "", false, true);
}

// Gives 1 where the chronometer acts on the zone now: at stage 0, or at stage 4 once the shield is
// moved. Gives 2 at stage 2 when scene 7 has reached its stage 9. Stage 4 with the shield still in
// place gives 0, as do the stages with a game open.
int TScreen_05::GetChronoEffectMode()
{
    if (m_iCurState == 0 || (m_iCurState == 4 && m_bShieldClicked))
        return 1;
    if (m_iCurState == 2 && StageOf(kWorkshop) >= kWorkshopFerrisStage)
        return 2;
    return 0;
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_05::RefreshScene()
{
    // The three time-zone targets never overlap: SA1 covers stages 0 and 1, SA_b stages 2 and 3,
    // SA3 stage 4, and stage 5 shows none. The remaining widgets depend on the valve alone.
    ShowWidget("Target_SA1", m_iCurState < 2);
    ShowWidget("Target_SA_b", m_iCurState >= 2 && m_iCurState < 4);
    ShowWidget("Target_SA3", m_iCurState == 4);
    ShowWidget("glove", !m_bLeatherGloveTaken);
    ShowWidget("Target_zoom_1", !m_bLeatherGloveTaken);
    ShowWidget("Target_shield", m_bLeatherGloveTaken);
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_05::HasShard() const
{
    return m_pInventory != nullptr && m_pInventory->HasItemLike(kShardPrefix);
}

// A negative index turns into a huge size_t and fails the bounds check, so -1 reads as not
// complete instead of reaching outside the list.
bool TScreen_05::ChannelComplete(int index) const
{
    return static_cast<size_t>(index) < m_ChronoChannels.size() &&
           m_ChronoChannels[static_cast<size_t>(index)].IsComplete();
}

// Items are numbered 1 to 4 and item n is bit n, so bit 0 is not looked at. Flags of 6 mean items
// 1 and 2 are found and give 3; flags of 30 mean all four and give 0. With no channel open the
// answer is also 0, so callers have to treat 0 as nothing to point at.
int TScreen_05::FirstMissingItem() const
{
    if (m_iChronoChannel < 0 || static_cast<size_t>(m_iChronoChannel) >= m_ChronoChannels.size())
        return 0;
    const int found = m_ChronoChannels[static_cast<size_t>(m_iChronoChannel)].iItemFoundFlags;
    for (int n = 1; n <= 4; ++n)
        if ((found & (1 << n)) == 0)
            return n;
    return 0;
}

// Sources are tried in order and the first that applies wins. An empty optional passes on to the
// next source, while a value ends the search even when it is false.
bool TScreen_05::MakeHintSteps()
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
    HintFallback();
    return false;
}

// Returns true without pointing while the freed valve or the igniter still waits in the close-up:
// there is something to do, but this method places no pointer. An empty result means the close-up
// has nothing left to offer at the moment.
std::optional<bool> TScreen_05::HintInZoom(int k)
{
    if (k == 1) {
        if (!m_bScrewDriverUsed && HasItem("inventory_screwdriver")) {
            PointHintAt("z1_Target_wheel");
            return true;
        }
        if (m_bScrewDriverUsed && !m_bLeatherGloveTaken)
            return true;
    } else if (k == 2) {
        if (!m_bIgniterTaken)
            return true;
        if (m_iChronometerShardUsed < kShards && HasShard()) {
            PointHintAt("z2_Target_chrono");
            return true;
        }
    }
    return std::nullopt;
}

// The checks follow the story, so an earlier unfinished step hides the later ones. HasOwnWork
// repeats these conditions, and a change to one belongs in the other too.
std::optional<bool> TScreen_05::HintInScene()
{
    const bool noChannel = m_iChronoChannel < 0;
    if (noChannel && !ChannelComplete(0)) {
        ShowMessage(kFeelDistortion);
        PointHintAt("GAMEMENU_L_SS_button");
        DragHintTo("Target_SA1");
        return true;
    }
    if (m_iChronoChannel == 0 && !ChannelComplete(0)) {
        const int item = FirstMissingItem();
        // All four items are found but the channel does not yet report itself complete, so there
        // is nothing to drag to.
        if (item == 0)
            return false;
        DragHintTo("C_Target_item_" + std::to_string(item));
        return true;
    }
    // He comes at the next visit.
    if (WatchmakerWaiting())
        return false;
    if (m_bFerrisPlayed && ChannelComplete(0) && noChannel && !ChannelComplete(1)) {
        ShowMessage(kFeelDistortion);
        PointHintAt("GAMEMENU_L_SS_button");
        DragHintTo("Target_SA_b");
        return true;
    }
    if (m_iChronoChannel == 1 && !ChannelComplete(1)) {
        const int item = FirstMissingItem();
        if (item == 0)
            return false;
        DragHintTo("C_Target_item_" + std::to_string(item));
        return true;
    }
    // The shield shows only once the valve is taken: before, zoom 1 is the
    // way to it.
    if (ChannelComplete(1) && !m_bShieldClicked && m_bLeatherGloveTaken) {
        PointHintAt("Target_shield");
        return true;
    }
    if (m_bShieldClicked && m_iCurState < 5) {
        PointHintAt("GAMEMENU_L_SS_button");
        DragHintTo("Target_SA3");
        return true;
    }
    if (m_iCurState >= 5 && !m_bPartChronometerTaken)
        return true;
    // What is left lies inside a close-up, so the hint points at its entrance and returns false,
    // unlike the steps above that return true. With stage 5, the igniter taken, two shards used
    // and another held, it points at Target_zoom_2.
    const char* point = nullptr;
    if (ChannelComplete(0) && !m_bScrewDriverUsed && HasItem("inventory_screwdriver"))
        point = "Target_zoom_1";
    else if (m_bScrewDriverUsed && !m_bLeatherGloveTaken)
        point = "Target_zoom_1";
    else if (m_iCurState >= 5 && !m_bIgniterTaken)
        point = "Target_zoom_2";
    else if (m_iCurState >= 5 && m_iChronometerShardUsed < kShards && HasShard())
        point = "Target_zoom_2";
    if (point != nullptr) {
        PointHintAt(point);
        return false;
    }
    return std::nullopt;
}

// Missing shards count as work only while one is in the inventory. With three of five placed and
// none held, the scene reports nothing to do here.
bool TScreen_05::HasOwnWork()
{
    return !ChannelComplete(0) || WatchmakerWaiting() || (m_bFerrisPlayed && !ChannelComplete(1)) ||
           (ChannelComplete(1) && !m_bShieldClicked && m_bLeatherGloveTaken) ||
           (m_bShieldClicked && m_iCurState < 5) || (m_iCurState >= 5 && !m_bPartChronometerTaken) ||
           (ChannelComplete(0) && !m_bScrewDriverUsed && HasItem("inventory_screwdriver")) ||
           (m_bScrewDriverUsed && !m_bLeatherGloveTaken) || (m_iCurState >= 5 && !m_bIgniterTaken) ||
           (m_iCurState >= 5 && m_iChronometerShardUsed < kShards && HasShard());
}

void TScreen_05::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kFruitStreet);
}

// Walks on to the platform as well as the fruit street, although OpenNeighbours offers only the
// street.
void TScreen_05::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kFruitStreet, kPlatform});
}
