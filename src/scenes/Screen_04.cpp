/*
 * Runs a street scene with two close-ups, one holding a fruit scale and the other some branches.
 * Constant tables describe its targets, clicks, saved members and animations, and the constructor
 * binds them to the base scene. On entry the barrel animations are brought level with the progress
 * of scene 5, and the fade-in then chooses between a cut-scene, the first arrival and plain music.
 * Fruits put on the scale set the target of a spring, which UpdateScene advances and turns into
 * the needle's frame. Saved values are checked after each read, before the scale and the needle
 * use them. Hints, work checks and the refresher all derive from the same flags.
 */
#include "scenes/Screen_04.h"

#include <algorithm>
#include <array>
#include <cmath>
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

using T = TScreen_04;

// The screens around the street.
constexpr TGameState kPark = 13;
// The state of the screen that the members named Screen_05 belong to, called scene 5 in this code.
// Its stage and members decide which barrel plays, when the cut-scene starts and which figures
// stand in the street.
constexpr TGameState kExplosion = 16;
constexpr TGameState kWorkshop = 19;
constexpr TGameState kScene130 = 30;
constexpr TGameState kScene14 = 31;

constexpr int kCursorGoForwardLeft = 10;

// The needle's spring: critically damped, and the needle's frames (16 of
// them) over the spring's 0..100.
constexpr float kSpringStiffness = 50.0f;
// Maps the spring's range onto frame numbers: 0 gives frame 0 and 100 gives 15, the last of the 16
// frames.
constexpr float kNeedleFramesPerUnit = 0.15f;
// The longest time step the spring is given. After a pause or a long load the needle moves on by
// one bounded step, since a very large step can make a stiff spring overshoot.
constexpr float kMaxStep = 0.1f;

constexpr const char* kArrival = "screen\\screen_04\\ani_after_start.xml";
constexpr std::array<const char*, 5> kBarrels{{
    "screen\\screen_04\\ani_barrel1.xml",
    "screen\\screen_04\\ani_barrel2.xml",
    "screen\\screen_04\\ani_barrel3.xml",
    "screen\\screen_04\\ani_barrel4.xml",
    "screen\\screen_04\\ani_barrel5.xml",
}};
constexpr const char* kScrewdriverOpen = "screen\\screen_04\\zoom_1\\z1_screwdriver_open.xml";
constexpr const char* kDoorOpen = "screen\\screen_04\\zoom_1\\z1_open_door.xml";
constexpr const char* kBottle = "screen\\screen_04\\zoom_1\\z1_bottle.xml";
constexpr const char* kCorkscrew = "screen\\screen_04\\zoom_1\\z1_use_corkscrew.xml";
constexpr const char* kBranch1 = "screen\\screen_04\\zoom_2\\click1.xml";
constexpr const char* kBranch2 = "screen\\screen_04\\zoom_2\\click2.xml";

// The fruits: the widget the player takes, its weight, the pictures on the
// scale's two places and its mark on the shelf.
struct TFruit {
    const char* widget;
    // Also serves as the fruit's identity: the two places store only a weight, and the refresher
    // and the load check find the fruit by comparing it. Weights must therefore differ from each
    // other and from 0, which stands for an empty place.
    int weight;
    const char* onLeft;
    const char* onRight;
    const char* shelfMark;
};

constexpr std::array<TFruit, 4> kFruits{{
    {"z1_f_orange", T::kOrange, "z1_f_orange_L", "z1_f_orange_R", "z1_f_orange_sh"},
    {"z1_f_apple", T::kApple, "z1_f_apple_L", "z1_f_apple_R", "z1_f_apple_sh"},
    {"z1_f_pear", T::kPear, "z1_f_pear_L", "z1_f_pear_R", "z1_f_pear_sh"},
    {"z1_f_kiwi", T::kKiwi, "z1_f_kiwi_L", "z1_f_kiwi_R", "z1_f_kiwi_sh"},
}};

// Returns a pointer into the constant table, or null for a name that is no fruit. Callers use the
// null to tell an inventory item on the cursor from a fruit.
const TFruit* FruitOf(const std::string& widget)
{
    for (const TFruit& fruit : kFruits)
        if (widget == fruit.widget)
            return &fruit;
    return nullptr;
}

// Accepts 0 as an empty place, or the weight of one of the fruits. Any other number would show no
// picture on the scale and still move the needle.
bool IsWeight(int value)
{
    return value == 0 || std::any_of(kFruits.begin(), kFruits.end(),
                                     [value](const TFruit& fruit) { return fruit.weight == value; });
}

// --- What the scene loads and lists on entry ---------------------------------

// Both close-ups open in the large frame.
constexpr std::array<TCloseUp, 2> kCloseUps{{
    {"screen\\screen_04\\zoom_1\\layout.xml", 1, 970, 400, nullptr},  // the cupboard and the scale
    {"screen\\screen_04\\zoom_2\\layout.xml", 1, 90, 510, nullptr},   // the branches
}};

// The ways to scenes 130 and 14 are listed from the start, but RefreshScene keeps their widgets
// hidden until the cut-scene has begun.
constexpr std::array<TTargetRow, 18> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_screen_05", kCursorZoom},
    {"Target_screen_130", kCursorGoForwardRight},
    {"Target_screen_14", kCursorGoForwardLeft},
    {"Target_mansion", kCursorArrow},
    {"z1_door_close", kCursorArrow},
    {"z1_Target_box", kCursorArrow},
    {"z1_note", kCursorAction},
    {"z1_note_oll", kCursorAction},
    {"z1_Target_scales", kCursorAction},
    {"z1_Target_scales_up", kCursorAction},
    {"z1_f_orange", kCursorHand},
    {"z1_f_apple", kCursorHand},
    {"z1_f_pear", kCursorHand},
    {"z1_f_kiwi", kCursorHand},
    {"z2_Target_oll", kCursorAction},
}};

constexpr std::array<TExitRow, 4> kExits{{
    {"Target_Back", kPark},
    {"Target_screen_05", kExplosion, true},
    {"Target_screen_130", kScene130, true},
    {"Target_screen_14", kScene14, true},
}};

constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_04_b", "a_bfly_04", 4}}};

constexpr std::array<TItemRow, 4> kTesterItems{{
    {"inventory_corkscrew", "Corkscrew"},
    {"inventory_bottle", "Bottle"},
    {"inventory_broken_gas-jet", "Broken Gas Jet"},
    {"inventory_igniter", "Igniter"},
}};

constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_04\\loop.xml",
    "screen\\screen_04\\loop_fog.xml",
    "screen\\screen_04\\zoom_1\\z1_loop.xml",
}};

// The aftermath; the second is built and updated, never started here.
constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_04_1", 1041},
    {"screen\\Trailer_04_Isadel_2", 1042},
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 2> kMessages{{
    {"Target_mansion", kAny, "What a gloomy mansion! I would not want to live in such a place."},
    {"z1_Target_scales_up", kNothing, "The weight is not equal."},
}};

// A fruit name appears in two roles. As the clicked widget it is picked up from the shelf; as the
// held item on the scale's upper target it is put down. Another click on that target with an empty
// cursor gets the message about unequal weight.
constexpr std::array<TClickRow<T>, 15> kClicks{{
    {"Target_screen_05", kHeldChronometer, &T::OnWayToScene5},
    {"z1_door_close", kAny, &T::OnDoor},
    {"z1_Target_box", kAny, &T::OnBox},
    {"z1_note", kAny, &T::OnNoteOpen},
    {"z1_note_oll", kAny, &T::OnNoteClose},
    {"z1_Target_scales", kAny, &T::OnScaleClicked},
    {"z1_f_orange", kAny, &T::OnFruitTaken},
    {"z1_f_apple", kAny, &T::OnFruitTaken},
    {"z1_f_pear", kAny, &T::OnFruitTaken},
    {"z1_f_kiwi", kAny, &T::OnFruitTaken},
    {"z1_Target_scales_up", "z1_f_orange", &T::OnFruitOnPan},
    {"z1_Target_scales_up", "z1_f_apple", &T::OnFruitOnPan},
    {"z1_Target_scales_up", "z1_f_pear", &T::OnFruitOnPan},
    {"z1_Target_scales_up", "z1_f_kiwi", &T::OnFruitOnPan},
    {"z2_Target_oll", kAny, &T::OnBranches},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The place and the fruit weights are checked after the read (SanitiseLoaded).
constexpr std::array<M, 20> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bBottleTaken", &T::m_bBottleTaken),
    M::Bool("m_bDoorCloseClicked", &T::m_bDoorCloseClicked),
    M::Bool("m_bBoxClicked", &T::m_bBoxClicked),
    M::Int("m_iCurPlace", &T::m_iCurPlace),
    M::Int("m_iFruit0", &T::m_iFruit0),
    M::Int("m_iFruit1", &T::m_iFruit1),
    M::Bool("m_bScrewdriverOpened", &T::m_bScrewdriverOpened),
    M::Bool("m_bScrewdriverTaken", &T::m_bScrewdriverTaken),
    // The needle's target; a frame number is made of it.
    M::Float("m_WeightSpring", &T::m_fWeightTarget, 0.0f, 100.0f),
    M::Bool("m_bBarrel2Played", &T::m_bBarrel2Played),
    M::Bool("m_bBarrel3Played", &T::m_bBarrel3Played),
    M::Bool("m_bBarrel4Played", &T::m_bBarrel4Played),
    M::Bool("m_bBarrel5Played", &T::m_bBarrel5Played),
    M::Int("m_iZ2Clicked", &T::m_iZ2Clicked, 0, 2),
    M::Bool("m_bOilcanTaken", &T::m_bOilcanTaken),
    M::Bool("m_bTrailer1Playing", &T::m_bTrailer1Playing),
    M::Bool("m_bTrailer1Played", &T::m_bTrailer1Played),
    M::Float("m_fLastTime", &T::m_fLastTime, 0.0f, 0.0f, false),
}};

// The arrival, note and scale-click animations are played by the handlers but have no row here.
// Those listed leave a lasting change in the picture, such as the open door or the moved branches.
constexpr std::array<TAnimationRow<T>, 11> kAnimations{{
    {kBarrels[0], "ani_barrel1"},
    {kBarrels[1], "ani_barrel2"},
    {kBarrels[2], "ani_barrel3"},
    {kBarrels[3], "ani_barrel4"},
    {kBarrels[4], "ani_barrel5"},
    {kScrewdriverOpen, "z1_screwdriver_open"},
    {kDoorOpen, "z1_open_door"},
    {kBottle, "z1_bottle"},
    {kCorkscrew, "z1_use_corkscrew"},
    {kBranch1, "z2_click1"},
    {kBranch2, "z2_click2"},
}};

} // namespace

TScreen_04::TScreen_04()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .collects = kCollects,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    m_WeightSpring.stiffness = kSpringStiffness;
    // Twice the root of the stiffness is critical damping for a unit mass, about 14.14 for a
    // stiffness of 50. The needle then reaches its target as fast as it can without swinging past
    // it; a change of stiffness has to go through this formula too.
    m_WeightSpring.damping = 2.0f * std::sqrt(kSpringStiffness);
    m_WeightSpring.value = 0.0f;
    m_WeightSpring.target = 0.0f;
    m_WeightSpring.velocity = 0.0f;
    m_WeightSpring.positionEpsilon = 0.001f;
    m_WeightSpring.velocityEpsilon = 1e10f;
    m_WeightSpring.snapOnCross = true;
}

// Scales the total weight so that 12 is full deflection and anything above stays there. A weight
// of 6 gives 50, the middle of the needle's range, and 0 gives 0.
float TScreen_04::NeedleTarget(int weight)
{
    return std::clamp(static_cast<float>(weight) / 12.0f, 0.0f, 1.0f) * 100.0f;
}

// --- Entering: the barrels follow scene 5, the first visit's arrival --------------

void TScreen_04::AddEnterRecords()
{
    // Before the load: a saved play state of the first barrel wins.
    (void)Play(kBarrels[0], nullptr, true);
}

void TScreen_04::OnEntered()
{
    // Loaded once here, so the needle's frame never reads a file.
    if (g_pAnimationManager != nullptr)
        (void)g_pAnimationManager->GetAnimation(kArrow);
    // Has to run after the load, since it compares scene 5's progress with the saved played flags
    // of this scene.
    StepBarrels();
    // Stage 0 means the arrival has not been shown, so the bar is already gone before the fade-in
    // starts that animation.
    if (m_iCurState == 0)
        App().m_Inventory.HideHudAtOnce();
}

void TScreen_04::StepBarrels()
{
    // The tests run from the latest barrel to the earliest and the first match wins, so a player
    // who moved scene 5 far ahead sees only the newest state.
    const int stage = StageOf(kExplosion);
    int step = 0;  // the barrel animation to start, 2..5
    if (stage >= 5 && !m_bBarrel5Played)
        step = 5;
    else if (GetSceneMember<bool>("Screen_05.m_bShieldClicked") && !m_bBarrel4Played)
        step = 4;
    else if (stage >= 4 && !m_bBarrel3Played)
        step = 3;
    else if (GetSceneMember<bool>("Screen_05.m_bTrailerPlaying0") && !m_bBarrel2Played)
        step = 2;
    if (step == 0)
        return;
    bool* const played[] = {&m_bBarrel2Played, &m_bBarrel3Played, &m_bBarrel4Played, &m_bBarrel5Played};
    // Earlier flags are set along with the chosen one, otherwise the next visit would find an
    // older step unplayed and go back to it. For step 4 the flags of barrels 2, 3 and 4 are set,
    // barrels 1 to 3 stop and barrel 4 starts.
    for (int k = 2; k <= step; ++k)
        *played[k - 2] = true;
    // Scene 5 may have gone on more than one step since the last visit:
    // every earlier barrel stops, not only the one before.
    for (int k = 1; k < step; ++k)
        StopAnimation(kBarrels[static_cast<size_t>(k - 1)]);
    (void)Play(kBarrels[static_cast<size_t>(step - 1)], nullptr, true);
}

void TScreen_04::OnFadeIn()
{
    // The cut-scene comes before the arrival test, and its played flag is set only at its end, so
    // an interrupted run begins anew on the next fade-in.
    if (GetSceneMember<int>("Screen_05.m_iChronometerShardUsed") >= 5 && !m_bTrailer1Played) {
        StartTrailer1();
    } else if (m_iCurState == 0) {
        SetMusic(10);
        App().m_Inventory.HideHudAtOnce();
        (void)Play(kArrival, hxMakeFunctor(this, &T::OnArrivalFinished));
        // Set when the arrival starts and not when it ends, so leaving halfway does not bring it
        // back: the next fade-in takes the branch below.
        m_iCurState = 1;
    } else {
        SetMusic(1);
    }
}

void TScreen_04::StartTrailer1()
{
    // Leaving during the cut-scene starts it again from its first phrase.
    m_bTrailer1Playing = true;
    // Comes after the flag so that the refresh already hides the barrels and the way to scene 5.
    // The flag is not cleared when the cut-scene ends, which keeps the street in that look
    // afterwards.
    RefreshSceneWidgets();
    StopAnimation(kBarrels[3]);
    StopAnimation(kBarrels[4]);
    SetMusic(19);
    if (TTrailer* trailer = Trailer(0)) {
        // Rewinds the trailer first, because an earlier run may have been left in the middle.
        trailer->Reset();
        trailer->Start(hxMakeFunctor(this, &T::OnTrailer1Finished));
    }
    App().m_Inventory.HideHudAtOnce();
}

void TScreen_04::OnArrivalFinished(hxWidgetEvent*)
{
    ShowMessage("Teodor! What happened here?");
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
}

void TScreen_04::OnTrailer1Finished(hxWidgetEvent*)
{
    // From here on the ways to scenes 130 and 14 count as open for hints and for OpenNeighbours.
    // It also stops the next fade-in from starting the cut-scene again.
    m_bTrailer1Played = true;
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
    ShowMessage("Oh no! They've taken my Teodor as a hostage. Where and how they have disappeared?!");
}

// --- The needle ---------------------------------------------------------------------------

void TScreen_04::UpdateScene()
{
    const float now = static_cast<float>(hxGameTime());
    float dt = now - m_fLastTime;
    // Adds the raw difference, before it is limited, so the stored time equals the current one. If
    // the clock restarts and reads 5 after 120, the difference is -115, the stored time becomes 5,
    // the step becomes 0 and the next frame is normal again.
    m_fLastTime += dt;
    // A clock started again reads earlier than the last frame: no step back.
    dt = std::clamp(dt, 0.0f, kMaxStep);
    // Advances even when the needle's animation cannot be found, so the value is right whenever
    // the picture is available again.
    m_WeightSpring.Update(dt);
    if (g_pAnimationManager == nullptr)
        return;
    hxAnimationContainer* arrow = g_pAnimationManager->Find(kArrow);
    if (arrow == nullptr)
        return;
    const float frame = m_WeightSpring.value * kNeedleFramesPerUnit;
    // The position is split into a whole frame and thousandths of the next. A value of 50 gives
    // 7.5, passed as frame 7 and 500, so the needle glides between its 16 pictures.
    arrow->SetFrame(static_cast<int>(frame), static_cast<int>((frame - std::floor(frame)) * 1000.0f), true);
}

// --- The way to scene 5 with the chronometer ------------------------------------------

void TScreen_04::OnWayToScene5(hxWidget*)
{
    (void)SetSceneMember("Screen_05.m_bChronoBrought", true);
    // The chronometer is let go before leaving, so the cursor does not carry it into the next
    // screen. The flag set above tells scene 5 that it was brought along.
    App().m_Cursor.CancelFailFeedback();
    if (m_pCursor != nullptr)
        m_pCursor->AttachItem(nullptr, 0, true);
    Exit(kExplosion, "Target_screen_05");
}

// --- Close-up 1: the cupboard, the box, the note and the scale -----------------------------

void TScreen_04::OnDoor(hxWidget*)
{
    // Drives three things at once: the refresher swaps the closed door for the open one, the hint
    // moves on to the box and this part of the scene's own work counts as done.
    m_bDoorCloseClicked = true;
    Sound("SE_s4z1_open_door");
    (void)Play(kDoorOpen);
    RemoveTargetObject("z1_door_close");
    RefreshSceneWidgets();
}

void TScreen_04::OnBox(hxWidget*)
{
    m_bBoxClicked = true;
    Sound("SE_s4z1_bottle");
    (void)Play(kBottle);
    RemoveTargetObject("z1_Target_box");
    // The name z1_bottle_ani comes back in the pickable record, where PickableTaken uses it to
    // tell the bottle from the screwdriver.
    AddPickableObject("inventory_bottle", hxGetItemName("Bottle"), "z1_bottle_ani", "", true, false);
    RefreshSceneWidgets();
}

void TScreen_04::OnNoteOpen(hxWidget*)
{
    (void)Play("screen\\screen_04\\zoom_1\\z1_note_open.xml");
}

void TScreen_04::OnNoteClose(hxWidget*)
{
    (void)Play("screen\\screen_04\\zoom_1\\z1_note_close.xml");
}

void TScreen_04::OnScaleClicked(hxWidget*)
{
    (void)Play("screen\\screen_04\\zoom_1\\z1_click_scales.xml");
}

void TScreen_04::OnFruitTaken(hxWidget* clicked)
{
    // The widget itself goes onto the cursor, and not an inventory item, so both pointers are
    // needed before anything else is done.
    if (m_pCursor == nullptr || clicked == nullptr)
        return;
    // An item from the bar goes back there first; a fruit goes back to its
    // place on the shelf as the cursor lets it go.
    if (hxWidget* held = m_pCursor->GetAttachedItem(); held != nullptr && FruitOf(held->GetName()) == nullptr)
        App().m_Inventory.ReturnItemFromCursor(held);
    m_pCursor->AttachItem(clicked, 2, false);
    RefreshSceneWidgets();
}

void TScreen_04::OnFruitOnPan(hxWidget*)
{
    // The fruit is found by the name of the held item and not by the clicked widget, which is the
    // scale in this case.
    const TFruit* fruit = FruitOf(Held());
    if (fruit == nullptr)
        return;
    Sound("SE_s4z1_scales");
    (m_iCurPlace == 0 ? m_iFruit0 : m_iFruit1) = fruit->weight;
    OnFruitPlaced();
}

void TScreen_04::OnFruitPlaced()
{
    // Places alternate: the scale holds the last two fruits put on it.
    m_iCurPlace = 1 - m_iCurPlace;
    // Tested after the new weight is stored, so the fruit just put down counts. The flag keeps the
    // screwdriver from being offered twice.
    if (ScaleSolved() && !m_bScrewdriverOpened) {
        Sound("SE_s4z1_screwdriver_open");
        m_bScrewdriverOpened = true;
        (void)Play(kScrewdriverOpen);
        AddPickableObject("inventory_screwdriver", hxGetItemName("Screwdriver"), "z1_screwdriver", "", true, false);
        // Without these targets the solved pair can no longer be changed, and the message about
        // unequal weight cannot come up either.
        for (const char* target : {"z1_Target_scales_up", "z1_f_orange", "z1_f_apple", "z1_f_pear", "z1_f_kiwi"})
            RemoveTargetObject(target);
        BeginEnding();
    }
    // The total is kept in two places: this member is what the save writes, and the spring's own
    // target is what moves the needle. They must be set together, or a loaded game would show
    // another position.
    m_fWeightTarget = NeedleTarget(m_iFruit0 + m_iFruit1);
    m_WeightSpring.target = m_fWeightTarget;
    App().m_Cursor.CancelFailFeedback();
    // The cursor lets go of the fruit before the refresh, so the refresh sees an empty cursor and
    // hides the shelf copy because the fruit is now on the scale.
    if (m_pCursor != nullptr)
        m_pCursor->AttachItem(nullptr, 0, true);
    RefreshSceneWidgets();
}

// --- Close-up 2: the branches -------------------------------------------------------------

void TScreen_04::OnBranches(hxWidget*)
{
    // Two clicks clear the branches. The first only moves the count to 1; the second offers the
    // oilcan and removes the target. At 2 neither branch applies, so the oilcan is not added
    // again.
    if (m_iZ2Clicked == 0) {
        (void)Play(kBranch1);
        m_iZ2Clicked = 1;
    } else if (m_iZ2Clicked == 1) {
        (void)Play(kBranch2);
        m_iZ2Clicked = 2;
        AddPickableObject("inventory_empty_oilcan", hxGetItemName("Empty Oilcan"), "z2_oilcan", "", true, false);
        RemoveTargetObject("z2_Target_oll");
    }
    RefreshSceneWidgets();
}

// --- Items taken: close-up 1 is empty with the bottle and the screwdriver ----------------

void TScreen_04::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    const std::string& name = record.widgetName;
    if (name == "z1_screwdriver" || name == "z1_bottle_ani") {
        (name == "z1_screwdriver" ? m_bScrewdriverTaken : m_bBottleTaken) = true;
        // The flag for the item just taken is set first, so this test holds whichever of the two
        // is taken last. Close-up 2 has a single item and is empty at once.
        if (m_bScrewdriverTaken && m_bBottleTaken)
            CloseUpEmptied(1);
        RefreshSceneWidgets();
    } else if (name == "z2_oilcan") {
        m_bOilcanTaken = true;
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- The save element -----------------------------------------------------------------------

void TScreen_04::SanitiseLoaded()
{
    // The place picks the member written next; a weight names a fruit.
    if (m_iCurPlace != 0 && m_iCurPlace != 1)
        m_iCurPlace = 0;
    if (!IsWeight(m_iFruit0))
        m_iFruit0 = 0;
    if (!IsWeight(m_iFruit1))
        m_iFruit1 = 0;
    // A value that is not finite would end up in the conversion to a frame number, where casting
    // it to int has no defined result.
    if (!std::isfinite(m_fWeightTarget))
        m_fWeightTarget = 0.0f;
    // The needle stands on its target at once.
    m_WeightSpring.target = m_fWeightTarget;
    // Value and target are made equal and the speed zero, so a loaded game shows the needle at
    // rest instead of letting it swing up from 0.
    m_WeightSpring.value = m_fWeightTarget;
    m_WeightSpring.velocity = 0.0f;
}

void TScreen_04::AfterLoad()
{
    SanitiseLoaded();
}

void TScreen_04::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    // The base fills the members from the element first; checking them earlier would test the old
    // values.
    TScene::ReadState(outer, flagsOnly);
    SanitiseLoaded();
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_04::RefreshScene()
{
    // Sparkles off hides every particle after this.
    ShowWidget("Particle_zoom_1", !(m_bBottleTaken && m_bScrewdriverTaken));
    // Both ways are hidden first and shown again by the cut-scene block further down, so the order
    // of the two places must stay as it is.
    ShowWidget("Target_screen_130", false);
    ShowWidget("Target_screen_14", false);
    for (const TFruit& fruit : kFruits) {
        // The first place always draws on the left and the second on the right. Each fruit has a
        // picture for both sides, and comparing weights leaves at most one coloured on each side.
        SetWidget(fruit.onLeft, "Color", m_iFruit0 == fruit.weight ? "0xFFffFFff" : "0");
        SetWidget(fruit.onRight, "Color", m_iFruit1 == fruit.weight ? "0xFFffFFff" : "0");
    }
    ShowWidget("door_close_z1", !m_bDoorCloseClicked);
    ShowWidget("door_open_z1", m_bDoorCloseClicked);
    ShowWidget("branch1_z2", m_iZ2Clicked < 2);
    ShowWidget("branch2_z2", !m_bOilcanTaken);

    const int stage5 = StageOf(kExplosion);
    const bool trailer5Second = GetSceneMember<bool>("Screen_05.m_bTrailerPlayed1");
    // Scene 5's second trailer replaces ferris1 with ferris3, and its stage 4 replaces ferris3
    // with ferris2. With that trailer played and stage 3 only ferris3 shows.
    ShowWidget("ferris1", StageOf(kWorkshop) == 9 && !trailer5Second);
    ShowWidget("ferris3", trailer5Second && stage5 < 4);
    ShowWidget("ferris2", stage5 >= 4);
    ShowWidget("teodor1", GetSceneMember<bool>("Screen_05.m_bTrailerPlayed2") &&
                              !GetSceneMember<bool>("Screen_05.m_bPartChronometerTaken"));
    ShowWidget("teodor2", false);

    if (m_bTrailer1Playing) {
        for (const char* barrel : {"ani_barrel1", "ani_barrel2", "ani_barrel3", "ani_barrel4", "ani_barrel5"})
            ShowWidget(barrel, false);
        ShowWidget("Target_screen_05", false);
        ShowWidget("Target_screen_130", true);
        ShowWidget("Target_screen_14", true);
    }

    // The shelf is brought up to date only while close-up 1 is open; its fruits are not touched
    // otherwise.
    if (!m_bZoom1)
        return;
    const std::string held = Held();
    for (const TFruit& fruit : kFruits) {
        const bool onScale = m_iFruit0 == fruit.weight || m_iFruit1 == fruit.weight;
        ShowWidget(fruit.widget, !onScale);
        // The mark shows that a fruit lies on the shelf, so it also goes while the fruit is on the
        // cursor, when the fruit's own widget must stay visible.
        ShowWidget(fruit.shelfMark, !onScale && held != fruit.widget);
    }
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_04::OwnWorkOpen() const
{
    // Joins the conditions that HintInScene splits between the two close-ups. A new task has to be
    // added to both, or the scene would report work that no hint leads to.
    return !m_bDoorCloseClicked || !m_bBoxClicked || !m_bBottleTaken || !ScaleSolved() || !m_bScrewdriverTaken ||
           m_iZ2Clicked < 2 || !m_bOilcanTaken;
}

// Gives the next step inside close-up k. True without pointing means an item lies ready to be
// taken, which the pickable hint handles earlier; no value means nothing is left to do here.
std::optional<bool> TScreen_04::HintInZoom(int k)
{
    if (k == 1) {
        if (!m_bDoorCloseClicked) {
            PointHintAt("z1_door_close");
            return true;
        }
        if (!m_bBoxClicked) {
            PointHintAt("z1_Target_box");
            return true;
        }
        if (!m_bBottleTaken)
            return true;
        if (!ScaleSolved()) {
            PointHintAt("z1_f_apple");
            DragHintTo("z1_f_pear");
            return true;
        }
        if (!m_bScrewdriverTaken)
            return true;
        return std::nullopt;
    }
    if (k == 2) {
        if (m_iZ2Clicked < 2) {
            PointHintAt("z2_Target_oll");
            return true;
        }
        if (!m_bOilcanTaken)
            return true;
    }
    return std::nullopt;
}

std::optional<bool> TScreen_04::HintInScene()
{
    // Points only at the close-up that still has work. The result false differs from no value: it
    // ends the search in MakeHintSteps, while no value lets it go on to the neighbours.
    if (!m_bDoorCloseClicked || !m_bBoxClicked || !m_bBottleTaken || !ScaleSolved() || !m_bScrewdriverTaken) {
        PointHintAt("Target_zoom_1");
        return false;
    }
    if (m_iZ2Clicked < 2 || !m_bOilcanTaken) {
        PointHintAt("Target_zoom_2");
        return false;
    }
    return std::nullopt;
}

bool TScreen_04::NeighbourHasWork(TGameState state)
{
    // The query works on scene ids, so the state is converted first; passing the state number
    // itself would name the wrong scene.
    return HasWorkFrom(SceneId(), GetSceneIdOfState(state));
}

bool TScreen_04::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    if (HintPickableObject())
        return true;
    // The optional result is tested for presence and not for truth, so a false found here still
    // ends the search.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    // Scene 5, then after the aftermath scene 130 and scene 14.
    struct Way {
        TGameState state;
        const char* widget;
        // Holds the gate of the way: scene 5 can be hinted at from the start, the other two only
        // after the cut-scene. The first open way with work gets the hint, so the row order is the
        // priority.
        bool open;
    } const ways[] = {
        {kExplosion, "Target_screen_05", true},
        {kScene130, "Target_screen_130", m_bTrailer1Played},
        {kScene14, "Target_screen_14", m_bTrailer1Played},
    };
    for (const Way& way : ways) {
        if (way.open && NeighbourHasWork(way.state)) {
            PointHintAt(way.widget);
            return false;
        }
    }
    HintFallback();
    return false;
}

bool TScreen_04::HasOwnWork()
{
    return OwnWorkOpen();
}

void TScreen_04::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kExplosion);
    // The same gate as in the hint table, so the search for work does not pass through ways that
    // are still shut.
    if (m_bTrailer1Played) {
        states.push_back(kScene14);
        states.push_back(kScene130);
    }
    states.push_back(kPark);
}

void TScreen_04::CollectReachableScenes(std::vector<int>& sceneIds)
{
    if (std::find(sceneIds.begin(), sceneIds.end(), SceneId()) != sceneIds.end())
        return;
    // Entered before the neighbours are asked, because they may lead back here; the test above
    // then stops the walk.
    sceneIds.push_back(SceneId());
    // Scenes 130 and 14 are not walked from here.
    for (TGameState state : {kPark, kExplosion}) {
        TGameScreen* screen = App().GetSceneOfState(state);
        // A state may have no screen, or a screen without a hidden object game; such a neighbour
        // is skipped.
        if (THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr)
            scene->CollectReachableScenes(sceneIds);
    }
}
