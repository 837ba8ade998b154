#include "scenes/Screen_13.h"

#include <array>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_13;

constexpr TGameState kStart = 9;
constexpr TGameState kScene130 = 30;
constexpr TGameState kSolarRoom = 34;
constexpr TGameState kScene18 = 39;

constexpr const char* kDoorOpen = "screen\\screen_13\\door_open.xml";
constexpr const char* kUseWand = "screen\\screen_13\\zoom_1\\z1_use_wand.xml";
constexpr const char* kSpringFallAway = "screen\\screen_13\\zoom_2\\z2_spring_fall_away.xml";
constexpr const char* kUseSpring = "screen\\screen_13\\zoom_2\\z2_use_spring.xml";
constexpr std::array<const char*, 2> kOnceAtEnter{{
    "screen\\screen_13\\zoom_2\\z2_loop.xml",
    "screen\\screen_13\\zoom_2\\z2_loop_light.xml",
}};

const hxAnimationContainer* Loaded(const char* file)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->Find(file) : nullptr;
}

bool IsPlaying(const char* file)
{
    const hxAnimationContainer* animation = Loaded(file);
    return animation != nullptr && animation->IsPlaying();
}

// Not started since its container was made, nor in the state a load gave
// it.
bool NeverPlayed(const char* file)
{
    const hxAnimationContainer* animation = Loaded(file);
    return animation == nullptr || animation->currentFrame < 0;
}

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 2> kCloseUps{{
    {"screen\\screen_13\\zoom_1\\layout.xml", 1, 70, 470, nullptr},   // the door
    {"screen\\screen_13\\zoom_2\\layout.xml", 1, 470, 360, nullptr},  // the mechanism
}};

// The way to scene 18 is no target here: the bonus chapter is reached by
// other means, and its widget stays hidden.
constexpr std::array<TTargetRow, 8> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"z1_Target_use_wand", kCursorAction},
    {"z2_Target_CTO", kCursorAction},
    {"z2_Target_use_spring", kCursorAction},
    {"z2_cane", kCursorAction},
    {"Target_screen_16", kCursorGoForward},
}};

constexpr std::array<TExitRow, 2> kExits{{
    {"Target_Back", kScene130},
    {"Target_screen_16", kSolarRoom, true},
}};

constexpr std::array<TItemRow, 2> kTesterItems{{
    {"inventory_wand", "Wand"},
    {"inventory_spring", "Spring"},
}};

constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_13_1", 1131},
    {"screen\\Trailer_13_Isadel_2", 1132},
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 3> kMessages{{
    {"z1_Target_use_wand", kNothing, "It's strange that door misses the handle and the lock."},
    {"z2_Target_CTO", kAny,
     "Only the chief technology officer knows how to lower this bridge. I can't work it out alone: I have to "
     "find him."},
    {"z2_cane", kAny, "A cane stuck. I'd better fix the control mechanism first."},
}};

// The exits and the close-up entries are the frame's; a held item no row
// names does nothing.
constexpr std::array<TClickRow<T>, 4> kClicks{{
    {"Target_screen_18", kNothing, &T::GoToScene18},
    {"z1_Target_use_wand", "inventory_wand", &T::OnWand},
    {"z2_Target_use_spring", kNothing, &T::OnEmptySeat},
    {"z2_Target_use_spring", "inventory_spring", &T::OnSpring},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 6> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bWandUsed", &T::m_bWandUsed),
    M::Bool("m_bSpringOnceClicked", &T::m_bSpringOnceClicked),
    M::Bool("m_bSpringUsed", &T::m_bSpringUsed),
    M::Bool("m_bCaneTaken", &T::m_bCaneTaken),
}};

constexpr std::array<TAnimationRow<T>, 4> kAnimations{{
    {kDoorOpen, "door_open"},
    {kUseWand, "z1_use_wand", &T::OnWandAnimationEnd},
    {kSpringFallAway, "z2_spring_fall_away"},
    {kUseSpring, "z2_use_spring"},
}};

} // namespace

TScreen_13::TScreen_13()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

void TScreen_13::OnEntered()
{
    // The mechanism's two loops run once a visit.
    for (const char* animation : kOnceAtEnter)
        (void)Play(animation);
}

// --- Close-up 1: the door --------------------------------------------------------

void TScreen_13::OnWand(hxWidget*)
{
    m_bWandUsed = true;
    (void)Play(kUseWand, hxMakeFunctor(this, &T::OnWandAnimationEnd));
    App().ConsumeInventoryItem("inventory_wand");
    RemoveTargetObject("z1_Target_use_wand");
    RefreshSceneWidgets();
    RemoveTargetObject("Target_zoom_1");
}

void TScreen_13::OnWandAnimationEnd(hxWidgetEvent*)
{
    // The door opens in the main view: after the close-up has flown shut
    // when it is open, else at once.
    if (m_bZoom1) {
        Frame(1)->SetOnCloseFunctor(hxMakeFunctor(this, &T::PlayDoorOpening));
        CloseUpEmptied(1);
        return;
    }
    PlayDoorOpening(nullptr);
}

void TScreen_13::PlayDoorOpening(hxWidgetEvent*)
{
    (void)Play(kDoorOpen);
}

void TScreen_13::AfterLoad()
{
    // Saved while close-up 1 flew shut behind the wand, the door waiting
    // for it: the save keeps neither the flight nor the door's turn. The
    // close-up stays closed (a save from before it was kept closed still
    // holds it open) and the door opens now, as after a wand ended with
    // the close-up closed.
    if (!m_bWandUsed || IsPlaying(kUseWand) || !NeverPlayed(kDoorOpen))
        return;
    m_bZoom1 = false;
    PlayDoorOpening(nullptr);
}

void TScreen_13::GoToScene18(hxWidget*)
{
    Exit(kScene18, "Target_screen_18");
}

// --- Close-up 2: the mechanism ---------------------------------------------------

void TScreen_13::OnEmptySeat(hxWidget*)
{
    if (!m_bSpringOnceClicked) {
        (void)Play(kSpringFallAway);
        m_bSpringOnceClicked = true;
        return;
    }
    ShowMessage("I have to place a spring here to fix the drawbridge control mechanism.");
}

void TScreen_13::OnSpring(hxWidget*)
{
    m_bSpringUsed = true;
    (void)Play(kUseSpring);
    App().ConsumeInventoryItem("inventory_spring");
    RemoveTargetObject("z2_Target_use_spring");
    RefreshSceneWidgets();
    // The freed cane is no message zone any more but the stick to take.
    RemoveTargetObject("z2_cane");
    AddPickableObject("inventory_stick", hxGetItemName("Stick"), "z2_cane", "z2_Particle_cane", true, false);
}

void TScreen_13::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "z2_cane") {
        m_bCaneTaken = true;
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- The refresher -----------------------------------------------------------------

void TScreen_13::RefreshScene()
{
    ShowWidget("Particle_zoom_1", !m_bWandUsed);
    ShowWidget("Particle_zoom_2", !m_bCaneTaken);
    ShowWidget("Target_zoom_1", !m_bWandUsed);
    ShowWidget("Target_screen_16", m_bWandUsed);
}

// --- Hints and work ------------------------------------------------------------------

bool TScreen_13::DoorWork() const
{
    return !m_bWandUsed && HasItem("inventory_wand");
}

bool TScreen_13::MechanismWork() const
{
    // A seat filled with the spring before it was ever clicked empty has
    // nothing left to show.
    return (!m_bSpringOnceClicked && !m_bSpringUsed) || (!m_bSpringUsed && HasItem("inventory_spring")) ||
           (m_bSpringUsed && !m_bCaneTaken);
}

bool TScreen_13::MakeHintSteps()
{
    // The frame's steps; of the ways on only scene 16 is pointed at.
    if (HintComplexItem())
        return true;
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    if (m_bWandUsed && HasWorkFrom(SceneId(), GetSceneIdOfState(kSolarRoom))) {
        PointHintAt("Target_screen_16");
        return false;
    }
    HintFallback();
    return false;
}

std::optional<bool> TScreen_13::HintInZoom(int k)
{
    if (k == 1 && DoorWork()) {
        PointHintAt("z1_Target_use_wand");
        return true;
    }
    if (k == 2 && MechanismWork()) {
        if (!m_bSpringUsed)
            PointHintAt("z2_Target_use_spring");
        return true;
    }
    return std::nullopt;
}

std::optional<bool> TScreen_13::HintInScene()
{
    if (DoorWork()) {
        PointHintAt("Target_zoom_1");
        return false;
    }
    if (MechanismWork()) {
        PointHintAt("Target_zoom_2");
        return false;
    }
    return std::nullopt;
}

bool TScreen_13::HasOwnWork()
{
    return DoorWork() || MechanismWork();
}

void TScreen_13::OpenNeighbours(std::vector<TGameState>& states)
{
    if (m_bWandUsed)
        states.push_back(kSolarRoom);
    states.push_back(kScene130);
}

void TScreen_13::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // The walk goes on from the start, which reaches the neighbours.
    WalkReachable(sceneIds, {kStart});
}
