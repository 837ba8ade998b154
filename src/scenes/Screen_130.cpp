#include "scenes/Screen_130.h"

#include <array>
#include <string>

#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "gameplay/Inventory.h"
#include "gameplay/Trailer.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_130;

constexpr TGameState kStart = 9;
constexpr TGameState kFruitStreet = 15;
constexpr TGameState kShop = 27;
constexpr TGameState kDrawbridge = 29;

constexpr int kCutSceneMusic = 24;
constexpr int kCutSceneAmbience = 1;
constexpr int kMusicAfter = 1;

constexpr const char* kUseNecklace = "screen\\screen_130\\zoom_1\\z1_use_necklace.xml";
constexpr const char* kUseCat = "screen\\screen_130\\zoom_1\\z1_use_cat.xml";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 2> kCloseUps{{
    {"screen\\screen_130\\zoom_1\\layout.xml", 1, 200, 290, nullptr},  // the two crows
    {"screen\\screen_130\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
}};

constexpr std::array<TTargetRow, 7> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_screen_13", kCursorGoForward},
    {"Target_SA", kCursorAction},
    {"z1_Target_crow", kCursorAction},
    {"z1_Target_crow2", kCursorHand},
}};

constexpr std::array<TExitRow, 2> kExits{{
    {"Target_Back", kFruitStreet},
    {"Target_screen_13", kDrawbridge},
}};

constexpr std::array<TItemRow, 2> kTesterItems{{
    {"inventory_old_necklace", "Old Necklace"},
    {"inventory_cat", "Cat"},
}};

// The frozen-time loop runs at every visit, also once time runs again.
constexpr std::array<const char*, 1> kLoops{{"screen\\screen_130\\C_loop_frozen.xml"}};

constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_130_1", 11301},
    {"screen\\Trailer_130_Isadel_2", 11302},
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 1> kMessages{{
    {"z1_Target_crow", kNothing, "Ugh! OK, I will find how to remove you."},
}};

// The exits and the close-up entries are the frame's; a held item no row
// names does nothing.
constexpr std::array<TClickRow<T>, 5> kClicks{{
    {"z1_Target_crow", "inventory_old_necklace", &T::OnNecklace},
    {"z1_Target_crow2", kNothing, &T::OnSecondCrow},
    {"z1_Target_crow2", "inventory_cat", &T::OnCat},
    {"Target_SA", kNothing, &T::OnFrozenZone},
    {"Target_SA", kHeldChronometer, &T::OnChronometer},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 8> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bNecklaceUsed", &T::m_bNecklaceUsed),
    M::Bool("m_bCrow2Taken", &T::m_bCrow2Taken),
    M::Bool("m_bCatUsed", &T::m_bCatUsed),
    M::Bool("m_bRubyHeartTaken", &T::m_bRubyHeartTaken),
    M::Bool("m_bTrailer1Playing", &T::m_bTrailer1Playing),
    M::Bool("m_bTrailer1Played", &T::m_bTrailer1Played),
}};

constexpr std::array<TAnimationRow<T>, 2> kAnimations{{
    {kUseNecklace, "z1_use_necklace"},
    {kUseCat, "z1_use_cat", &T::OnCatAnimationEnd},
}};

} // namespace

TScreen_130::TScreen_130()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

// --- Frozen time and the unfreezing cut-scene -----------------------------------------

void TScreen_130::OnFrozenZone(hxWidget*)
{
    App().ShowTimeFrozenMessage();
}

void TScreen_130::OnChronometer(hxWidget*)
{
    GameApp& app = App();
    SetMusic(kCutSceneMusic);
    SetAmbience(kCutSceneAmbience);
    m_RandomEvents.Clear();
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    m_bTrailer1Playing = true;
    StartUnfreezing();
    RemoveTargetObject("Target_SA");
    RefreshSceneWidgets();
}

void TScreen_130::StartUnfreezing()
{
    if (TTrailer* trailer = Trailer(0)) {
        trailer->Reset();
        trailer->Start(hxMakeFunctor(this, &T::OnUnfreezeTrailerEnd));
    }
    App().m_Inventory.HideHud();
}

void TScreen_130::OnUnfreezeTrailerEnd(hxWidgetEvent*)
{
    SetMusic(kMusicAfter);
    m_bTrailer1Played = true;
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
}

void TScreen_130::OnFadeIn()
{
    // Left during the cut-scene: it starts again from its beginning.
    if (m_bTrailer1Playing && !m_bTrailer1Played) {
        StartUnfreezing();
        RefreshSceneWidgets();
    }
}

// --- Close-up 1: the crows ---------------------------------------------------------------

void TScreen_130::OnNecklace(hxWidget*)
{
    m_bNecklaceUsed = true;
    (void)Play(kUseNecklace);
    App().ConsumeInventoryItem("inventory_old_necklace");
    RemoveTargetObject("z1_Target_crow");
    // The ruby heart taken first left the close-up to the necklace.
    if (m_bRubyHeartTaken)
        CloseUpEmptied(1);
    RefreshSceneWidgets();
}

void TScreen_130::OnSecondCrow(hxWidget*)
{
    if (m_bCrow2Taken) {
        ShowMessage("The crow has rubin...");
        return;
    }
    // The wand goes straight into the bar; the crow keeps its ruby.
    RemoveTargetObject("z1_Target_crow2");
    AddTargetObject("z1_Target_crow2", kCursorAction);
    AddPickableObject("inventory_wand", hxGetItemName("Wand"), "z1_wand", "z1_Particle_2", true, false);
    TakePickableObject("z1_wand");
    m_bCrow2Taken = true;
}

void TScreen_130::OnCat(hxWidget*)
{
    // The crow still holds the wand, the only one there is: chased off now
    // it would take it along and leave scene 13's door shut for good.
    if (!m_bCrow2Taken)
        return;
    m_bCatUsed = true;
    (void)Play(kUseCat, hxMakeFunctor(this, &T::OnCatAnimationEnd));
    App().ConsumeInventoryItem("inventory_cat");
    AddPickableObject("inventory_ruby_heart", hxGetItemName("Ruby Heart"), "z1_ruby_heart", "", true, false);
    RemoveTargetObject("z1_Target_crow2");
    RefreshSceneWidgets();
}

void TScreen_130::OnCatAnimationEnd(hxWidgetEvent*)
{
    ShowMessage("She flew away!");
}

void TScreen_130::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "z1_ruby_heart") {
        m_bRubyHeartTaken = true;
        // The first crow still in the way keeps the close-up for the
        // necklace, whatever order the crows were dealt with in.
        if (m_bNecklaceUsed)
            CloseUpEmptied(1);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- The refresher -----------------------------------------------------------------

void TScreen_130::RefreshScene()
{
    ShowWidget("Particle_zoom_1", !(m_bRubyHeartTaken && m_bNecklaceUsed));
    ShowWidget("C_frozen", !m_bTrailer1Played);
    ShowWidget("Target_SA", !m_bTrailer1Played);
    ShowWidget("Target_screen_13", m_bTrailer1Played);
}

// --- Hints and work ------------------------------------------------------------------

bool TScreen_130::CrowsWork() const
{
    return (!m_bNecklaceUsed && HasItem("inventory_old_necklace")) || (m_bNecklaceUsed && !m_bCrow2Taken) ||
           (m_bNecklaceUsed && !m_bCatUsed && HasItem("inventory_cat")) || (m_bCatUsed && !m_bRubyHeartTaken);
}

bool TScreen_130::MakeHintSteps()
{
    // The frame's steps; of the ways on only scene 13 is pointed at.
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
    if (m_bTrailer1Played && HasWorkFrom(SceneId(), GetSceneIdOfState(kDrawbridge))) {
        PointHintAt("Target_screen_13");
        return false;
    }
    HintFallback();
    return false;
}

std::optional<bool> TScreen_130::HintInZoom(int k)
{
    if (k != 1 || !CrowsWork())
        return std::nullopt;
    if (!m_bNecklaceUsed && HasItem("inventory_old_necklace"))
        PointHintAt("z1_Target_crow");
    else if (!m_bCatUsed)
        PointHintAt("z1_Target_crow2");
    return true;
}

std::optional<bool> TScreen_130::HintInScene()
{
    if (!m_bTrailer1Played) {
        PointHintAt("Target_SA");
        return true;
    }
    if (CrowsWork()) {
        PointHintAt("Target_zoom_1");
        return false;
    }
    return std::nullopt;
}

bool TScreen_130::HasOwnWork()
{
    return !m_bTrailer1Played || CrowsWork();
}

void TScreen_130::OpenNeighbours(std::vector<TGameState>& states)
{
    // Scene 4 behind the way back is not asked.
    if (m_bTrailer1Played)
        states.push_back(kDrawbridge);
    states.push_back(kShop);
}

void TScreen_130::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kStart});
}
