/*
 * Drives one scene with two close-ups, two cut-scenes and a net that closes on a later visit.
 * Constant tables tell the base class what to load, which click leads to which handler and what to
 * save. A handler typically records its result in a member, plays an animation, changes the
 * targets or items and then refreshes the widgets. The refresher, the hints and the work query all
 * read those same members, so a new step has to be known to each of them. The stage goes from 0 to
 * 1 when the arrival cut-scene ends, and only then can leaving arm the net.
 */
#include "scenes/Screen_09.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/SceneMembers.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_09;

// The screens around this one: the way back, the cylinder puzzle.
constexpr TGameState kMill = 21;
constexpr TGameState kCylinders = 24;

// Sizes both ball tables below and bounds the loops over the ball word; the bit mask that follows
// has to change with it.
constexpr int kBalls = 7;
// Bits 1..7 of the ball word.
constexpr int kBallBits = 0xFE;

// Shared by both cut-scenes: each end handler stops the sound by this name.
constexpr const char* kCutSceneSound = "SE_cutscene_screen_9_sfx";
constexpr int kCutSceneMusic = 27;

constexpr const char* kNetShown = "screen\\screen_09\\ch1.xml";
constexpr const char* kNetCut = "screen\\screen_09\\use_knife.xml";
// Numbered by the cut and by the count of balls in, not by the ball.
constexpr std::array<const char*, 2> kCuts{{
    "screen\\screen_09\\zoom_1\\z1_use_knife1.xml",
    "screen\\screen_09\\zoom_1\\z1_use_knife2.xml",
}};
constexpr const char* kOpen = "screen\\screen_09\\zoom_1\\z1_open.xml";
constexpr const char* kUseTube = "screen\\screen_09\\zoom_1\\z1_use_tube.xml";
constexpr const char* kUseFlask = "screen\\screen_09\\zoom_1\\z1_use_empty_flask.xml";
constexpr std::array<const char*, kBalls> kBallIn{{
    "screen\\screen_09\\zoom_1\\z1_ani_ball_1.xml",
    "screen\\screen_09\\zoom_1\\z1_ani_ball_2.xml",
    "screen\\screen_09\\zoom_1\\z1_ani_ball_3.xml",
    "screen\\screen_09\\zoom_1\\z1_ani_ball_4.xml",
    "screen\\screen_09\\zoom_1\\z1_ani_ball_5.xml",
    "screen\\screen_09\\zoom_1\\z1_ani_ball_6.xml",
    "screen\\screen_09\\zoom_1\\z1_ani_ball_7.xml",
}};
// Ball n sits at index n - 1 here but at bit n in the ball word: z1_u_ball_3 is index 2 and bit
// value 8.
constexpr std::array<const char*, kBalls> kBallWidgets{{
    "z1_u_ball_1", "z1_u_ball_2", "z1_u_ball_3", "z1_u_ball_4", "z1_u_ball_5", "z1_u_ball_6", "z1_u_ball_7",
}};
constexpr const char* kUseBookKey = "screen\\screen_09\\zoom_2\\z2_use_book_key.xml";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 2> kCloseUps{{
    {"screen\\screen_09\\zoom_1\\layout.xml", 1, 877, 447, nullptr},  // the mechanism by the water
    {"screen\\screen_09\\zoom_2\\layout.xml", 1, 550, 450, nullptr},  // the hiding place with the book lock
}};

// Three targets are left out because they appear during play: the tube and its outlet once the
// cover is open, and Target_use_dagger once the net's cut-scene ends.
constexpr std::array<TTargetRow, 15> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_p1", kCursorZoom},
    {"z1_Target_use_knife", kCursorAction},
    {"z1_ani_open", kCursorAction},
    {"z1_Target_8_balls", kCursorAction},
    {"z1_u_ball_1", kCursorHand},
    {"z1_u_ball_2", kCursorHand},
    {"z1_u_ball_3", kCursorHand},
    {"z1_u_ball_4", kCursorHand},
    {"z1_u_ball_5", kCursorHand},
    {"z1_u_ball_6", kCursorHand},
    {"z1_u_ball_7", kCursorHand},
    {"z2_Target_use_book_key", kCursorAction},
}};

constexpr std::array<TExitRow, 2> kExits{{
    {"Target_Back", kMill},
    {"Target_p1", kCylinders},
}};

// Added during play; the saved base state brings them back.
constexpr TPickableRow kNecklace{"inventory_old_necklace", "Old Necklace", "z1_old_necklace",
                                 "z1_Particle_old_necklace"};
constexpr TPickableRow kGasFlask{"inventory_gas_flask", "Gas Flask", "z1_gas_flask", "z1_Particle_gas_flask"};
constexpr TPickableRow kBearingBalls{"inventory_bearing_balls", "Bearing Balls", "z1_bearing_balls",
                                     "z1_Particle_bearing_balls"};
// Found in close-up 2 but used in close-up 1, where filling it yields the gas flask.
constexpr TPickableRow kEmptyFlask{"inventory_empty_flask", "Empty Flask", "z2_empty_flask",
                                   "z2_Particle_empty_flask"};

// These are the three bar items the click table below asks for.
constexpr std::array<TItemRow, 3> kTesterItems{{
    {"inventory_sun", "Sun"},
    {"inventory_dagger", "Dagger"},
    {"inventory_empty_flask", "Empty Flask"},
}};

constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_09\\zoom_1\\z1_loop_water.xml",
    "screen\\screen_09\\zoom_1\\z1_loop_light.xml",
    "screen\\screen_09\\zoom_2\\z2_loop.xml",
}};

constexpr std::array<const char*, 2> kLoopSounds{{"SE_RIVER", "SE_WIND"}};

// The order matters: StartCutScene picks a row by its index, 0 for the arrival and 1 for the net.
constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_09_1", 1091},  // the arrival
    {"screen\\Trailer_09_2", 1092},  // the net
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 5> kMessages{{
    {"z2_Target_use_book_key", kNothing, "Hmm... It's locked."},
    {"z1_Target_use_knife", kNothing, "What a mess. Maybe, I could cut this weed by something sharp enough."},
    {"z1_Target_use_tube", kNothing, "How can I pour gas out of such small hole?"},
    {"z1_Target_8_balls", kNothing, "If I need a ball bearing I'd better collect all scattered balls first."},
    {"Target_use_dagger", kNothing, "I am catched with the net."},
}};

// The middle field is what the pointer must hold. The outlet has two rows because it takes the
// tube first and the flask afterwards. The bearing accepts anything held, so its handler sorts out
// the balls itself.
constexpr std::array<TClickRow<T>, 9> kClicks{{
    {"z2_Target_use_book_key", "inventory_sun", &T::OnSunOnLock},
    {"z1_Target_use_knife", "inventory_dagger", &T::OnDaggerOnWeed},
    {"z1_ani_open", kAny, &T::OnCover},
    {"z1_u_tube", kAny, &T::OnPickUp},
    {"z1_Target_use_tube", "z1_u_tube", &T::OnTubeOnOutlet},
    {"z1_Target_use_tube", "inventory_empty_flask", &T::OnFlaskOnOutlet},
    {"z1_u_ball_*", kAny, &T::OnPickUp},
    {"z1_Target_8_balls", kSomething, &T::OnBallOnBearing},
    {"Target_use_dagger", "inventory_dagger", &T::OnDaggerOnNet},
}};

// --- The save element -----------------------------------------------------------

// The ints are checked after the read (CheckLoadedValues), not clamped.
using M = TMemberRow<T>;
// Two members have nearly the same name: m_iDaggerUsed counts the cuts in the weed, 0 to 2, while
// m_bDaggerUsed says that the net was cut. m_bTrailer2Playing means that the net's cut-scene is
// due, not that it is running. The saved ball count is replaced on loading by one derived from the
// ball word.
constexpr std::array<M, 16> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bSunUsed", &T::m_bSunUsed),
    M::Bool("m_bEmptyFlaskTaken", &T::m_bEmptyFlaskTaken),
    M::Int("m_iDaggerUsed", &T::m_iDaggerUsed),
    M::Bool("m_bOldNecklaceTaken", &T::m_bOldNecklaceTaken),
    M::Bool("m_bTubeUsed", &T::m_bTubeUsed),
    M::Bool("m_bZ1AniOpenUsed", &T::m_bZ1AniOpenUsed),
    M::Bool("m_bEmptyFlaskUsed", &T::m_bEmptyFlaskUsed),
    M::Bool("m_bGasFlaskTaken", &T::m_bGasFlaskTaken),
    M::Int("m_iBallFlagsUsed", &T::m_iBallFlagsUsed),
    M::Int("m_iBallCntUsed", &T::m_iBallCntUsed),
    M::Bool("m_bBearingBallsTaken", &T::m_bBearingBallsTaken),
    M::Bool("m_bTrailer2Playing", &T::m_bTrailer2Playing),
    M::Bool("m_bTrailer2Played", &T::m_bTrailer2Played),
    M::Bool("m_bDaggerUsed", &T::m_bDaggerUsed),
}};

// No row names an end handler: the click handlers change members and targets at once, so no
// progress waits for one of these animations to finish.
constexpr std::array<TAnimationRow<T>, 15> kAnimations{{
    {kNetShown, "ch1"},
    {kNetCut, "use_knife"},
    {kCuts[0], "z1_use_knife1"},
    {kCuts[1], "z1_use_knife2"},
    {kOpen, "z1_open"},
    {kUseTube, "z1_use_tube"},
    {kUseFlask, "z1_use_empty_flask"},
    {kBallIn[0], "z1_ani_ball_1"},
    {kBallIn[1], "z1_ani_ball_2"},
    {kBallIn[2], "z1_ani_ball_3"},
    {kBallIn[3], "z1_ani_ball_4"},
    {kBallIn[4], "z1_ani_ball_5"},
    {kBallIn[5], "z1_ani_ball_6"},
    {kBallIn[6], "z1_ani_ball_7"},
    {kUseBookKey, "z2_use_book_key"},
}};

// The row holds only the plain display name; hxGetItemName looks up the shown name at the moment
// the item is added.
void AddPickable(THiddenObjectGame& scene, const TPickableRow& row)
{
    scene.AddPickableObject(row.inventoryId, hxGetItemName(row.displayName), row.widget, row.particle, true, false);
}

} // namespace

// The tables have static storage, so they outlive the scene object that is built from them.
TScreen_09::TScreen_09()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .loopSounds = kLoopSounds,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

// --- Arriving: the cut-scenes ----------------------------------------------------------

void TScreen_09::Leave()
{
    // Going to the menu does not count as walking away, so it must not arm the net.
    if (!LeavingToMenu())
        MarkNetDue();
    TScene::Leave();
}

// A second path to the same mark. Passing through both this and Leave is harmless, since marking
// only sets a flag.
void TScreen_09::OnWayOnBegins()
{
    TScene::OnWayOnBegins();
    MarkNetDue();
}

void TScreen_09::MarkNetDue()
{
    // In stage 0 the arrival has not finished, so leaving then arms nothing. Once the net's
    // cut-scene has played, the flag is not raised again.
    if (m_iCurState == 1 && !m_bTrailer2Played)
        m_bTrailer2Playing = true;
}

// The arrival starts on every fade-in until its end handler moves the stage to 1, so one broken
// off begins again. The net is tried on every fade-in too: without the dagger the due flag simply
// stays set for a later visit.
void TScreen_09::OnFadeIn()
{
    // Nothing else starts the net: back here after the arrival, it catches
    // a player who holds the dagger to cut it.
    if (m_iCurState == 0)
        StartCutScene(0, hxMakeFunctor(this, &T::OnArrivalTrailerEnd));
    else if (m_bTrailer2Playing && !m_bTrailer2Played && HasItem("inventory_dagger"))
        StartCutScene(1, hxMakeFunctor(this, &T::OnNetTrailerEnd));
    AnnounceAchievements(kCylinders);
}

// The index is a row of the trailer table. The end functor is moved into the trailer, which calls
// it when the cut-scene is over.
void TScreen_09::StartCutScene(size_t index, std::unique_ptr<ThxFunctorBase> end)
{
    SetMusic(kCutSceneMusic);
    Sound(kCutSceneSound);
    if (TTrailer* trailer = Trailer(index)) {
        trailer->Reset();
        trailer->Start(std::move(end));
    }
    // Both end handlers have to undo this with ShowHudAtOnce.
    App().m_Inventory.HideHud();
}

void TScreen_09::OnArrivalTrailerEnd(hxWidgetEvent*)
{
    StopSoundEffect(kCutSceneSound);
    // From here on MarkNetDue takes effect, so the next departure can arm the net.
    m_iCurState = 1;
    // The bar went out with the cut-scene; without it no item can be used.
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
}

void TScreen_09::OnNetTrailerEnd(hxWidgetEvent*)
{
    StopSoundEffect(kCutSceneSound);
    // Set only at the end: a cut-scene broken off earlier is still due and starts again on the
    // next fade-in with the dagger.
    m_bTrailer2Played = true;
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
    (void)Play(kNetShown);
    // The click and message rows for this target exist from the start, but the target itself is
    // listed only now, so the net cannot be cut before it has been seen.
    AddTargetObject("Target_use_dagger", kCursorAction);
}

// --- Close-up 2: the book lock ------------------------------------------------------------

void TScreen_09::OnSunOnLock(hxWidget*)
{
    Sound("SE_s9z2_use_book_key");
    // Moves close-up 2 to its second half: the hints and the work query stop asking for the sun
    // and wait for the flask to be taken.
    m_bSunUsed = true;
    (void)Play(kUseBookKey);
    App().ConsumeInventoryItem("inventory_sun");
    // With the target gone the lock cannot be used again, so the flask is added once.
    RemoveTargetObject("z2_Target_use_book_key");
    RefreshSceneWidgets();
    ShowMessage("A hiding place? I could find a better use for this flask.");
    AddPickable(*this, kEmptyFlask);
}

// --- Close-up 1: the weed, the outlet, the bearing ------------------------------------------

void TScreen_09::OnDaggerOnWeed(hxWidget*)
{
    // Keeps the index into kCuts within 0 and 1 after the increment below.
    if (m_iDaggerUsed >= 2)
        return;
    Sound("SE_s9z1_use_knife");
    // The first cut makes this 1 and plays kCuts[0]; the second makes it 2, plays kCuts[1] and
    // goes on to the necklace.
    ++m_iDaggerUsed;
    (void)Play(kCuts[static_cast<size_t>(m_iDaggerUsed - 1)]);
    App().m_Cursor.CancelFailFeedback();
    // After the first cut the dagger is neither taken off the pointer nor consumed, because the
    // second cut needs it.
    if (m_iDaggerUsed < 2) {
        RefreshSceneWidgets();
        return;
    }
    App().m_Cursor.AttachItem(nullptr, 0, true);
    App().ConsumeInventoryItem("inventory_dagger");
    RemoveTargetObject("z1_Target_use_knife");
    AddPickable(*this, kNecklace);
    RefreshSceneWidgets();
}

// Opening the cover is what makes the tube and the outlet clickable, so neither the tube nor the
// flask can be used before it.
void TScreen_09::OnCover(hxWidget*)
{
    Sound("SE_s9z1_open");
    m_bZ1AniOpenUsed = true;
    (void)Play(kOpen);
    RemoveTargetObject("z1_ani_open");
    AddTargetObject("z1_u_tube", kCursorHand);
    AddTargetObject("z1_Target_use_tube", kCursorAction);
}

// The tube and the balls are parts of the scene, carried on the pointer.
void TScreen_09::OnPickUp(hxWidget* clicked)
{
    // HasItem on the held widget's name tells a bar item from a scene part: the tube and the balls
    // are not in the inventory and so have no place in the bar to return to.
    if (m_pCursor == nullptr || clicked == nullptr)
        return;
    // An item from the bar goes back there first.
    if (hxWidget* held = m_pCursor->GetAttachedItem(); held != nullptr && HasItem(held->GetName().c_str()))
        App().m_Inventory.ReturnItemFromCursor(held);
    m_pCursor->AttachItem(clicked, 2, false);
}

void TScreen_09::OnTubeOnOutlet(hxWidget*)
{
    Sound("SE_s9z1_use_tube");
    // Lets OnFlaskOnOutlet go ahead, and makes the refresher hide the loose tube.
    m_bTubeUsed = true;
    (void)Play(kUseTube);
    App().m_Cursor.CancelFailFeedback();
    App().m_Cursor.AttachItem(nullptr, 0, true);
    // Only the loose tube stops being a target. The outlet stays listed because the flask has to
    // be used on the same spot next.
    RemoveTargetObject("z1_u_tube");
    RefreshSceneWidgets();
}

void TScreen_09::OnFlaskOnOutlet(hxWidget*)
{
    // Flask before tube: the player gets a message and nothing else changes, so the flask is still
    // there for another try.
    if (!m_bTubeUsed) {
        ShowMessage("I'd better put a tube here to pour gas through it.");
        return;
    }
    Sound("SE_s9z1_use_empty_flask");
    m_bEmptyFlaskUsed = true;
    (void)Play(kUseFlask);
    App().ConsumeInventoryItem("inventory_empty_flask");
    // The outlet has now taken both the tube and the flask, so its target goes and the gas flask
    // cannot be produced twice.
    RemoveTargetObject("z1_Target_use_tube");
    AddPickable(*this, kGasFlask);
    RefreshSceneWidgets();
}

void TScreen_09::OnBallOnBearing(hxWidget*)
{
    // Another item held: the cursor's own failure feedback; a name out of
    // 1..7 is no ball of the bearing.
    const std::optional<int> ball = NumberAfter(Held(), "z1_u_ball_", 1, kBalls);
    if (!ball)
        return;
    // Ball 1 gives 2 and ball 7 gives 128, which together fill the mask 0xFE; bit 0 stays unused.
    const int bit = 1 << *ball;
    // A ball put in keeps its target (hidden only): it counts once.
    if ((m_iBallFlagsUsed & bit) == 0 && m_iBallCntUsed < kBalls) {
        Sound("SE_s9z1_ani_ball");
        // The count chooses the animation and the bit remembers the ball. If ball 5 goes in first,
        // the count becomes 1, kBallIn[0] plays and bit value 32 is set; ball 2 next plays
        // kBallIn[1].
        ++m_iBallCntUsed;
        m_iBallFlagsUsed |= bit;
        (void)Play(kBallIn[static_cast<size_t>(m_iBallCntUsed - 1)]);
    }
    // Reached for a ball already counted as well, so the pointer is cleared in both cases.
    App().m_Cursor.CancelFailFeedback();
    App().m_Cursor.AttachItem(nullptr, 0, true);
    RefreshSceneWidgets();
    // The count stays at 7 from now on, so the target check is what limits the reward to one: the
    // block removes that target itself.
    if (m_iBallCntUsed == kBalls && IsTarget("z1_Target_8_balls")) {
        AddPickable(*this, kBearingBalls);
        RemoveTargetObject("z1_Target_8_balls");
    }
}

// --- The net --------------------------------------------------------------------------------

void TScreen_09::OnDaggerOnNet(hxWidget*)
{
    Sound("SE_s9_use_knife");
    // Separate from the weed's counter: cutting the net does not advance the cuts in close-up 1.
    m_bDaggerUsed = true;
    (void)Play(kNetCut);
    App().ConsumeInventoryItem("inventory_dagger");
    RemoveTargetObject("Target_use_dagger");
    RefreshSceneWidgets();
}

// --- Items taken ------------------------------------------------------------------------------

void TScreen_09::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // Only this scene's four pickables are handled here; with other names the call goes straight
    // to the base, which is told in every case.
    const std::string& name = record.widgetName;
    if (name == kNecklace.widget || name == kGasFlask.widget || name == kBearingBalls.widget) {
        if (name == kNecklace.widget)
            m_bOldNecklaceTaken = true;
        else if (name == kGasFlask.widget)
            m_bGasFlaskTaken = true;
        else
            m_bBearingBallsTaken = true;
        // The three items can be taken in any order, and whichever comes last empties the
        // close-up. With the necklace and gas flask taken but the bearing balls still there,
        // nothing happens yet.
        if (m_bOldNecklaceTaken && m_bGasFlaskTaken && m_bBearingBallsTaken)
            CloseUpEmptied(1);
        RefreshSceneWidgets();
    } else if (name == kEmptyFlask.widget) {
        m_bEmptyFlaskTaken = true;
        // Close-up 2 gives a single item, so taking it is enough.
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- The refresher ------------------------------------------------------------------------------

void TScreen_09::RefreshScene()
{
    // Reads the cylinder puzzle's progress by scene and member name in a string, so renaming
    // either member there means changing it here too. The sparkle stays until both items are
    // taken.
    const bool puzzleDone =
        GetSceneMember<bool>("Screen_09P1.m_bJackTaken") && GetSceneMember<bool>("Screen_09P1.m_bNippersTaken");
    ShowWidget("Particle_p1", !puzzleDone);
    ShowWidget("Particle_rope", m_iDaggerUsed < 2);
    // The opposite of the test that empties close-up 1 in PickableTaken; keep the two in step.
    ShowWidget("Particle_zoom_1", !(m_bOldNecklaceTaken && m_bGasFlaskTaken && m_bBearingBallsTaken));
    ShowWidget("Particle_zoom_2", !m_bEmptyFlaskTaken);
    // Used parts are only ever hidden here and never shown again. For the balls this matters
    // because their targets stay listed after use.
    if (m_bTubeUsed)
        ShowWidget("z1_u_tube", false);
    for (int n = 1; n <= kBalls; ++n)
        if ((m_iBallFlagsUsed & (1 << n)) != 0)
            ShowWidget(kBallWidgets[static_cast<size_t>(n - 1)], false);
}

// --- Hints and work ------------------------------------------------------------------------------

bool TScreen_09::HasCloseUpWork(int k) const
{
    // Cover, tube and balls count as work without anything from the bar, while the flask and the
    // weed count only when the player has the item for them. An item lying ready to be taken
    // counts too. HintInZoom walks the same conditions, so a change here belongs there as well.
    if (k == 1)
        return !m_bZ1AniOpenUsed || !m_bTubeUsed ||
               (!m_bEmptyFlaskUsed && HasItem("inventory_empty_flask")) ||
               (m_bEmptyFlaskUsed && !m_bGasFlaskTaken) || m_iBallCntUsed < kBalls || !m_bBearingBallsTaken ||
               (m_iDaggerUsed < 2 && HasItem("inventory_dagger")) || (m_iDaggerUsed >= 2 && !m_bOldNecklaceTaken);
    // Any k other than 1 is answered as close-up 2.
    return (!m_bSunUsed && HasItem("inventory_sun")) || (m_bSunUsed && !m_bEmptyFlaskTaken);
}

// The frame's chain, except that after a composite ready to finish only the
// cylinder puzzle is pointed at, and the last step is scene 8's.
bool TScreen_09::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    // Loose items are passed over while a chronometer channel is set.
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    // An empty result means that this step had nothing to offer and the chain goes on; a value
    // ends the chain and becomes the answer.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    // Reached only when neither the close-ups nor the scene itself gave a hint, so the puzzle
    // comes after the scene's own work.
    if (HasWorkFrom(SceneId(), GetSceneIdOfState(kCylinders))) {
        PointHintAt("Target_p1");
        return false;
    }
    HintFallback();
    return false;
}

// Steps are tested in playing order and the first unfinished one wins. A step lacking its bar item
// must not block the later ones, or the hint would get stuck.
std::optional<bool> TScreen_09::HintInZoom(int k)
{
    if (k == 1) {
        if (!m_bZ1AniOpenUsed) {
            PointHintAt("z1_ani_open");
            return true;
        }
        if (!m_bTubeUsed) {
            PointHintAt("z1_u_tube");
            DragHintTo("z1_Target_use_tube");
            return true;
        }
        // Without the flask this falls through to the balls, which need nothing from the bar.
        if (!m_bEmptyFlaskUsed && HasItem("inventory_empty_flask")) {
            PointHintAt("z1_Target_use_tube");
            return true;
        }
        // No pointer is set here: the gas flask is a pickable, and MakeHintSteps tries those
        // before it asks the close-up.
        if (m_bEmptyFlaskUsed && !m_bGasFlaskTaken)
            return true;
        if (m_iBallCntUsed < kBalls) {
            // Points at the lowest ball not yet in. With the word at 10, balls 1 and 3 are in, so
            // ball 2 is shown and dragged to the bearing.
            for (int n = 1; n <= kBalls; ++n) {
                if ((m_iBallFlagsUsed & (1 << n)) == 0) {
                    PointHintAt(kBallWidgets[static_cast<size_t>(n - 1)]);
                    DragHintTo("z1_Target_8_balls");
                    break;
                }
            }
            return true;
        }
        if (!m_bBearingBallsTaken)
            return true;
        // The weed comes last in this close-up, so lacking the dagger here means there is nothing
        // left to suggest.
        if (m_iDaggerUsed < 2) {
            if (!HasItem("inventory_dagger"))
                return std::nullopt;
            PointHintAt("z1_Target_use_knife");
            return true;
        }
        if (!m_bOldNecklaceTaken)
            return true;
        return std::nullopt;
    }
    if (!m_bSunUsed) {
        if (!HasItem("inventory_sun"))
            return std::nullopt;
        PointHintAt("z2_Target_use_book_key");
        return true;
    }
    if (!m_bEmptyFlaskTaken)
        return true;
    return std::nullopt;
}

std::optional<bool> TScreen_09::HintInScene()
{
    // The net takes the dagger only once its cut-scene has shown it.
    if (NetReady() && HasItem("inventory_dagger")) {
        PointHintAt("Target_use_dagger");
        return true;
    }
    // Close-up 1 is offered before close-up 2, and one whose entry is no longer a target is
    // skipped even if it has work.
    for (int k = 1; k <= 2; ++k) {
        if (IsTarget("Target_zoom_" + std::to_string(k)) && HasCloseUpWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

bool TScreen_09::HasOwnWork()
{
    // The same net condition as in HintInScene; if the two differ, the scene could report work
    // that the hint cannot show.
    if (NetReady() && HasItem("inventory_dagger"))
        return true;
    return HasCloseUpWork(1) || HasCloseUpWork(2);
}

void TScreen_09::OpenSubScreens(std::vector<TGameState>& states)
{
    // Added without any condition: the puzzle counts as open from the first visit.
    states.push_back(kCylinders);
}

void TScreen_09::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kMill);
}

// This scene adds only itself; the walk over the rest starts elsewhere.
void TScreen_09::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // The list may already hold this scene, and the check keeps its id from being added twice.
    if (std::find(sceneIds.begin(), sceneIds.end(), SceneId()) == sceneIds.end())
        sceneIds.push_back(SceneId());
}

// --- The save ------------------------------------------------------------------------------------

void TScreen_09::CheckLoadedValues()
{
    // The value takes part in indexing kCuts, and a negative one would pass the guard in
    // OnDaggerOnWeed and index outside the table. A saved -3 or 5 becomes 0, and the weed is cut
    // from the beginning.
    if (m_iDaggerUsed < 0 || m_iDaggerUsed > 2)
        m_iDaggerUsed = 0;
    // One bit outside 1 to 7 discards the whole word: 257 becomes 0 and no ball is in. A word of
    // 10 is kept and gives a count of 2, so the next ball plays kBallIn[2].
    if ((m_iBallFlagsUsed & ~kBallBits) != 0)
        m_iBallFlagsUsed = 0;
    // The count names the next ball's animation: it follows the bits.
    m_iBallCntUsed = std::popcount(static_cast<unsigned>(m_iBallFlagsUsed));
}

void TScreen_09::AfterLoad()
{
    // Repeating the check does no harm, since values already in order pass through unchanged.
    CheckLoadedValues();
}

void TScreen_09::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // Runs after a flags-only read too, so the count matches the ball word whichever way the
    // members were filled.
    CheckLoadedValues();
}
