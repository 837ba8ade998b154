#include "scenes/Screen_16.h"

#include <array>
#include <bit>
#include <optional>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_16;

constexpr TGameState kStart = 9;
constexpr TGameState kShop = 27;
constexpr TGameState kDrawbridge = 29;
constexpr TGameState kToysSearch = 35;
constexpr TGameState kBallGame = 36;
constexpr TGameState kDiorama = 37;

// The ball-passing puzzle's stage from which its entry goes, and the
// diorama's.
constexpr int kBallGameDone = 5;
constexpr int kDioramaDone = 1;

constexpr const char* kUseScrew = "screen\\screen_16\\zoom_1\\z1_use_screw.xml";
constexpr const char* kPlaneFlies = "screen\\screen_16\\plane.xml";
constexpr const char* kPlaneLoop = "screen\\screen_16\\zoom_1\\z1_loop.xml";
constexpr const char* kPlanetPrefix = "inventory_planet_";

// Planet n goes in with animation n - 1; the lamp's light follows the
// count of planets set, whatever their numbers.
constexpr std::array<const char*, 3> kUsePlanet{{
    "screen\\screen_16\\use_planet1.xml",
    "screen\\screen_16\\use_planet2.xml",
    "screen\\screen_16\\use_planet3.xml",
}};
constexpr std::array<const char*, 3> kLight{{
    "screen\\screen_16\\light1.xml",
    "screen\\screen_16\\light2.xml",
    "screen\\screen_16\\light3.xml",
}};

// --- What the scene loads and lists on entry ---------------------------------

// The plane's close-up neither opens nor closes while the propeller goes on.
constexpr std::array<TCloseUp, 2> kCloseUps{{
    {"screen\\screen_16\\zoom_1\\layout.xml", 1, 700, 420, kUseScrew},  // the plane and the worker
    {"screen\\screen_16\\zoom_2\\layout.xml", 1, 475, 270, nullptr},
}};

constexpr std::array<TTargetRow, 8> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_h1", kCursorZoom},
    {"Target_p1", kCursorZoom},
    {"Target_p2", kCursorZoom},
    {"z1_Target_1", kCursorHand},
    {"Target_lamp", kCursorAction},
}};

constexpr std::array<TExitRow, 4> kExits{{
    {"Target_Back", kDrawbridge},
    {"Target_h1", kToysSearch, true},
    {"Target_p1", kBallGame, true},
    {"Target_p2", kDiorama, true},
}};

constexpr std::array<TItemRow, 4> kTesterItems{{
    {"inventory_planet_1", "Planet 1"},
    {"inventory_planet_2", "Planet 2"},
    {"inventory_planet_3", "Planet 3"},
    {"inventory_screw", "Screw"},
}};

// Started before the load; the plane's own loop follows it.
constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_16\\loop_light.xml",
    "screen\\screen_16\\loop_planet.xml",
    "screen\\screen_16\\zoom_1\\z1_loop_plane.xml",
}};

constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_16_1", 1161},
    {"screen\\Trailer_16_Isadel_2", 1162},
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 1> kMessages{{
    {"Target_lamp", kNothing, "Some planets are missing in solar model."},
}};

// The exits and the close-up entries are the frame's.
constexpr std::array<TClickRow<T>, 3> kClicks{{
    {"z1_Target_1", kAny, &T::OnPlane},
    {"Target_lamp", kSomething, &T::OnLamp},
    {"Target_planet", kAny, &T::OnPlanet},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 7> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bWorkerTaken", &T::m_bWorkerTaken),
    M::Bool("m_bScrewUsed", &T::m_bScrewUsed),
    M::Int("m_iPlanetUsed", &T::m_iPlanetUsed),
    M::Int("m_iPlanetUsedCnt", &T::m_iPlanetUsedCnt, 0, 3),
    M::Bool("m_bPlanetTaken", &T::m_bPlanetTaken),
}};

} // namespace

TScreen_16::TScreen_16()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindClicks(this, kClicks);
}

void TScreen_16::OnEntered()
{
    if (IsTesterProfile()) {
        App().m_bSSPresent = true;
        App().m_bTutorialStarted = true;
    }
    // A propeller fitted whose animation was cut off by leaving the game:
    // its end never ran, so planet 3 would stay out of reach for good.
    if (m_bScrewUsed && IsTarget("Target_zoom_1")) {
        if (m_bZoom1)
            ShowZoom(1, false, false);
        FinishPlane();
    }
    (void)Play(kPlaneLoop, nullptr, true);
}

// The sub-screens' achievements wait for the way back here.
void TScreen_16::OnFadeIn()
{
    AnnounceAchievements(kToysSearch);
    AnnounceAchievements(kBallGame);
    AnnounceAchievements(kDiorama);
}

// --- Close-up 1: the worker and the plane --------------------------------------------

void TScreen_16::OnPlane(hxWidget*)
{
    if (!m_bWorkerTaken) {
        AddPickableObject("inventory_worker", hxGetItemName("Worker"), "z1_worker", "z1_Particle_1", true, false);
        TakePickableObject("z1_worker");
        m_bWorkerTaken = true;
        RemoveTargetObject("z1_Target_1");
        AddTargetObject("z1_Target_1", kCursorAction);
        return;
    }
    const std::string held = Held();
    if (held.empty()) {
        ShowMessage("What a plane! But where's its propeller?");
        return;
    }
    if (held != "inventory_screw")
        return;
    m_bScrewUsed = true;
    if (g_pAnimationManager != nullptr)
        if (hxAnimationContainer* loop = g_pAnimationManager->Find(kLoops[2]))
            loop->ClearLoop();
    (void)Play(kUseScrew, hxMakeFunctor(this, &T::OnScrewFitted));
    App().ConsumeInventoryItem("inventory_screw");
    RemoveTargetObject("z1_Target_1");
    RefreshSceneWidgets();
}

void TScreen_16::OnScrewFitted(hxWidgetEvent*)
{
    (void)Play(kPlaneFlies, nullptr, true);
    CloseUpEmptied(1);
    FinishPlane();
}

void TScreen_16::FinishPlane()
{
    if (!m_bPlanetTaken && !IsTarget("Target_planet"))
        AddTargetObject("Target_planet", kCursorHand);
    RemoveTargetObject("Target_zoom_1");
    RefreshSceneWidgets();
}

void TScreen_16::OnPlanet(hxWidget*)
{
    m_bPlanetTaken = true;
    AddPickableObject("inventory_planet_3", hxGetItemName("Planet"), "planet_3_ani", "Particle_planet", true, false);
    TakePickableObject("planet_3_ani");
    RemoveTargetObject("Target_planet");
    RefreshSceneWidgets();
}

// --- The solar model ------------------------------------------------------------------

// Only the three planets fit: another number would name a planet and a
// light the model has not got.
std::optional<int> TScreen_16::PlanetOf(const std::string& held)
{
    return NumberAfter(held, kPlanetPrefix, 1, 3);
}

void TScreen_16::OnLamp(hxWidget*)
{
    const std::string held = Held();
    // Each planet goes in once.
    const std::optional<int> n = PlanetOf(held);
    if (!n || (m_iPlanetUsed & (1 << *n)) != 0)
        return;
    m_iPlanetUsed |= 1 << *n;
    m_iPlanetUsedCnt = std::popcount(static_cast<unsigned>(m_iPlanetUsed));
    (void)Play(kUsePlanet[static_cast<size_t>(*n - 1)]);
    (void)Play(kLight[static_cast<size_t>(m_iPlanetUsedCnt - 1)]);
    App().ConsumeInventoryItem(held);
    if (m_iPlanetUsed == kAllPlanets)
        RemoveTargetObject("Target_lamp");
    RefreshSceneWidgets();
}

// --- The refresher -----------------------------------------------------------------

void TScreen_16::RefreshScene()
{
    ShowWidget("Target_p1", StageOf(kBallGame) < kBallGameDone);
    ShowWidget("Target_p2", StageOf(kDiorama) < kDioramaDone);
    ShowWidget("screw_ani", m_bScrewUsed);
}

// --- Hints and work ------------------------------------------------------------------

bool TScreen_16::HasPlaneWork()
{
    return !m_bWorkerTaken || (!m_bScrewUsed && HasItem("inventory_screw"));
}

std::optional<std::string> TScreen_16::PlanetToSet()
{
    for (int n = 1; n <= 3; ++n) {
        const std::string item = kPlanetPrefix + std::to_string(n);
        if ((m_iPlanetUsed & (1 << n)) == 0 && HasItem(item.c_str()))
            return item;
    }
    return std::nullopt;
}

// Close-up 1: the worker, then the propeller. Close-up 2 holds nothing to
// do and closes.
std::optional<bool> TScreen_16::HintInZoom(int k)
{
    if (k == 1 && HasPlaneWork()) {
        PointHintAt("z1_Target_1");
        return true;
    }
    return std::nullopt;
}

// The room: planet 3 on the flying plane, a planet for the model, the
// plane's close-up; then the sub-screens with work, and scene 11's last
// step only when nothing here is left.
std::optional<bool> TScreen_16::HintInScene()
{
    if (m_bScrewUsed && !m_bPlanetTaken && IsTarget("Target_planet")) {
        PointHintAt("Target_planet");
        return true;
    }
    if (PlanetToSet()) {
        PointHintAt("Target_lamp");
        return true;
    }
    if (HasPlaneWork() && IsTarget("Target_zoom_1")) {
        PointHintAt("Target_zoom_1");
        return false;
    }
    return std::nullopt;
}

bool TScreen_16::HasOwnWork()
{
    return HasPlaneWork() || (m_bScrewUsed && !m_bPlanetTaken) || PlanetToSet().has_value();
}

// The entries the room still shows.
void TScreen_16::OpenSubScreens(std::vector<TGameState>& states)
{
    states.push_back(kToysSearch);
    if (StageOf(kBallGame) < kBallGameDone)
        states.push_back(kBallGame);
    if (StageOf(kDiorama) < kDioramaDone)
        states.push_back(kDiorama);
}

// With the neighbours asked, scene 11's answer.
void TScreen_16::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kShop);
}

void TScreen_16::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kStart});
}

// --- Save and load ---------------------------------------------------------------------

void TScreen_16::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // Only the three planets' bits mean anything; the count follows them.
    m_iPlanetUsed &= kAllPlanets;
    m_iPlanetUsedCnt = std::popcount(static_cast<unsigned>(m_iPlanetUsed));
}
