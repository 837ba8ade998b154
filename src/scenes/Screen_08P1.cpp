#include "scenes/Screen_08P1.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/GameClock.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_08P1;

constexpr TGameState kMill = 21;
constexpr const char* kKnifeTarget = "Target_knife";
constexpr const char* kKnife = "screen\\screen_08_p1\\knife.xml";
constexpr const char* kFin = "screen\\screen_08_p1\\fin.xml";
constexpr const char* kKey = "p1_key";
constexpr const char* kMapMessage = "Why did villain need a map? It looks strange.";

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 1> kTargets{{{kKnifeTarget, kCursorArrow}}};

constexpr std::array<TItemRow, 1> kTesterItems{{{"inventory_oil", "Oil"}}};

// The return after the key: two seconds, to the mill, forced.
constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_08P1_skip", .returnDelay = 2.0f};

// Row k: the k-th picture, its place, its animation and the building it names.
struct TPictureRow {
    const char* picture;
    const char* place;
    const char* animation;
    const char* building;
};

constexpr std::array<TPictureRow, T::kPictures> kPictureRows{{
    {"p1_item_01", "Target_1", "screen\\screen_08_p1\\item_01.xml", "Ferris's Clockworks"},
    {"p1_item_02", "Target_2", "screen\\screen_08_p1\\item_02.xml", "Town Mill"},
    {"p1_item_03", "Target_3", "screen\\screen_08_p1\\item_03.xml", "Irishman House"},
    {"p1_item_04", "Target_4", "screen\\screen_08_p1\\item_04.xml", "Toy Shop"},
    {"p1_item_05", "Target_5", "screen\\screen_08_p1\\item_05.xml", "Confectionery"},
    {"p1_item_06", "Target_6", "screen\\screen_08_p1\\item_06.xml", "Town Council"},
    {"p1_item_07", "Target_7", "screen\\screen_08_p1\\item_07.xml", "Mansion"},
}};

// --- The click table ------------------------------------------------------------

// The way back is dropped while something is held; with nothing held the
// frame's way back runs. A picture dropped on another place matches no row.
constexpr std::array<TClickRow<T>, 2> kClicks{{
    {"Target_Back", kSomething, &T::OnBackWhileHeld},
    {kKnifeTarget, kAny, &T::OnKnife},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The pending start answers the lookup as game time; the element carries
// it as whole seconds from now under the same name (0..2: a save cannot
// push the start beyond the dagger's own delay).
constexpr std::array<M, 3> kMembers{{
    M::Float("m_fStartGameTime", &T::m_fStartGameTime, 0.0f, 0.0f, false),
    M::Int("m_fStartGameTime", &T::m_iStartSaved, 0, static_cast<int>(T::kStartDelay)),
    M::Int("m_iItemPlaced", &T::m_iItemPlaced, 0, T::kPictures),
}};

constexpr std::array<TAnimationRow<T>, 9> kAnimations{{
    {kKnife, "knife", &T::OnDaggerPulled},
    {"screen\\screen_08_p1\\item_01.xml", "item_01"},
    {"screen\\screen_08_p1\\item_02.xml", "item_02"},
    {"screen\\screen_08_p1\\item_03.xml", "item_03"},
    {"screen\\screen_08_p1\\item_04.xml", "item_04"},
    {"screen\\screen_08_p1\\item_05.xml", "item_05"},
    {"screen\\screen_08_p1\\item_06.xml", "item_06"},
    {"screen\\screen_08_p1\\item_07.xml", "item_07"},
    {kFin, "fin"},
}};

float Now()
{
    return static_cast<float>(hxGameTime());
}

} // namespace

TScreen_08P1::TScreen_08P1()
    : TScene(kInfo, {.targets = kTargets, .testerItems = kTesterItems, .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

void TScreen_08P1::OnEntered()
{
    if (IsTesterProfile())
        App().m_bTutorialStarted = true;
}

void TScreen_08P1::OnFadeIn()
{
    ShowMessage(kMapMessage);
}

void TScreen_08P1::UpdateScene()
{
    if (m_fStartGameTime != 0.0f && Now() > m_fStartGameTime) {
        m_fStartGameTime = 0.0f;
        StartMapPuzzle();
    }
}

// --- The dagger ---------------------------------------------------------------------

void TScreen_08P1::OnKnife(hxWidget*)
{
    (void)Play(kKnife, hxMakeFunctor(this, &T::OnDaggerPulled));
    RemoveTargetObject(kKnifeTarget);
    RefreshSceneWidgets();
}

void TScreen_08P1::OnDaggerPulled(hxWidgetEvent*)
{
    AddPickableObject("inventory_dagger", hxGetItemName("Dagger"), "p1_knife", "Particle_knife", true, false);
    TakePickableObject("p1_knife");
    m_fStartGameTime = Now() + kStartDelay;
}

bool TScreen_08P1::IsKnifePlaying() const
{
    const hxAnimationContainer* knife = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kKnife) : nullptr;
    return knife != nullptr && knife->IsPlaying();
}

// --- The pictures ---------------------------------------------------------------------

void TScreen_08P1::StartMapPuzzle()
{
    m_iCurState = 1;
    SetTask(kInfo.task);
    App().m_HintManager.StartSkipMode(kPuzzle.skipCallback, m_fSkipPassedTime);
    for (const TPictureRow& row : kPictureRows)
        AddUsableObject(row.place, row.picture, true, kCursorHand, false, false);
    // The places show with their pictures.
    RefreshSceneWidgets();
}

void TScreen_08P1::UsableItemApplied(t_usable_object record)
{
    for (const TPictureRow& row : kPictureRows) {
        if (record.widgetName != row.picture || record.onWidgetName != row.place)
            continue;
        Sound("SE_s8p1_item");
        ++m_iItemPlaced;
        (void)Play(row.animation);
        ShowMessage(row.building);
    }
    if (m_iItemPlaced >= kPictures)
        SolveMapPuzzle();
    TScene::UsableItemApplied(std::move(record));
}

void TScreen_08P1::SolveMapPuzzle()
{
    m_iItemPlaced = kPictures;
    for (const TPictureRow& row : kPictureRows)
        RemoveUsableObject(row.picture);
    m_iCurState = 2;
    (void)Play(kFin);
    // Leaves skip mode too: a second press is a hint, not a second solve.
    PuzzleSolved(2);
    AddPickableObject("inventory_watermill_key", hxGetItemName("Watermill Key"), kKey, "", true, false);
    RefreshSceneWidgets();
}

// --- The key and the ways out ---------------------------------------------------------

void TScreen_08P1::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == kKey) {
        m_iCurState = 3;
        StartReturn();
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, std::move(record));
}

void TScreen_08P1::OnBackWhileHeld(hxWidget*) {}

// --- The widgets --------------------------------------------------------------------

void TScreen_08P1::RefreshScene()
{
    if (m_iCurState < 2)
        return;
    for (const TPictureRow& row : kPictureRows)
        ShowWidget(row.place, false);
}

// --- Hints and the work query ---------------------------------------------------------

// A composite or a pickable first; the dagger; the puzzle keeps the charge
// without a pointer (the button skips); then scene 8's last resort.
bool TScreen_08P1::MakeHintSteps()
{
    if (HintComplexItem() || HintPickableObject())
        return true;
    if (m_iCurState == 0) {
        PointHintAt(kKnifeTarget);
        return true;
    }
    if (m_iCurState == 1 || m_iCurState == 2)
        return true;
    if (HintReadyComplexItem())
        return false;
    HintFallback();
    return false;
}

void TScreen_08P1::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kMill});
}

// --- Save and load ------------------------------------------------------------------

void TScreen_08P1::WriteState(TiXmlElement* outer)
{
    // Whole seconds toward zero, but a pending start stays pending: under a
    // second left is written as one.
    m_iStartSaved = 0;
    if (m_fStartGameTime != 0.0f) {
        const float left = std::clamp(m_fStartGameTime - Now(), 0.0f, kStartDelay);
        m_iStartSaved = std::max(1, static_cast<int>(left));
    }
    TScene::WriteState(outer);
}

void TScreen_08P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    if (outer->FirstChildElement(kInfo.innerElement) == nullptr)
        return;
    m_fStartGameTime = m_iStartSaved != 0 ? Now() + static_cast<float>(m_iStartSaved) : 0.0f;
    if (flagsOnly)
        return;
    // The dagger pulled with no start pending and its animation over: only
    // the start can be missing, so it comes on the next frame rather than
    // never.
    if (m_iCurState == 0 && !IsTarget(kKnifeTarget) && m_fStartGameTime == 0.0f && !IsKnifePlaying())
        m_fStartGameTime = std::max(Now(), 1e-3f);
}
