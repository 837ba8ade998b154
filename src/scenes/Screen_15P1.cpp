#include "scenes/Screen_15P1.h"

#include <tinyxml.h>

#include <array>
#include <bit>
#include <string>

#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_15P1;

constexpr const char* kWin = "screen\\screen_15_p1\\win.xml";
constexpr const char* kSaveBrannoc1 = "screen\\screen_15_p1\\save_Brannoc_1.xml";
constexpr const char* kSaveBrannoc2 = "screen\\screen_15_p1\\save_Brannoc_2.xml";
constexpr const char* kShake = "screen\\screen_15_p1\\wardrobe_shake.xml";
constexpr const char* kBrannoc = "Target_Brannoc";
constexpr const char* kCountText =
    "Push on the all dragon differences to open the wardrobe lock.\\nNumber of differences is: ";

constexpr std::array<const char*, 9> kDifferenceAnimations{{
    "screen\\screen_15_p1\\P1.xml",
    "screen\\screen_15_p1\\P2.xml",
    "screen\\screen_15_p1\\P3.xml",
    "screen\\screen_15_p1\\P4.xml",
    "screen\\screen_15_p1\\P5.xml",
    "screen\\screen_15_p1\\P6.xml",
    "screen\\screen_15_p1\\P7.xml",
    "screen\\screen_15_p1\\P8.xml",
    "screen\\screen_15_p1\\P9.xml",
}};

constexpr std::array<const char*, 9> kDifferenceTargets{{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"}};

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 9> kTargets{{
    {"P1", kCursorArrow},
    {"P2", kCursorArrow},
    {"P3", kCursorArrow},
    {"P4", kCursorArrow},
    {"P5", kCursorArrow},
    {"P6", kCursorArrow},
    {"P7", kCursorArrow},
    {"P8", kCursorArrow},
    {"P9", kCursorArrow},
}};

constexpr std::array<TItemRow, 1> kTesterItems{{{"inventory_stair", "Stair"}}};

constexpr std::array<const char*, 1> kLoops{{"screen\\screen_15_p1\\loop_Brannoc_idle.xml"}};

// The instruction in stage 0; the skip solves without a refresh first; the
// belt brings the game back two seconds later, forced.
constexpr TPuzzleInfo kPuzzle{
    .skipCallback = "p_15P1_skip",
    .instructionFrom = 0,
    .instructionTo = 0,
    .returnDelay = 2.0f,
    .refreshOnSkip = false,
};

// --- The click table ------------------------------------------------------------

constexpr std::array<TClickRow<T>, 2> kClicks{{
    {"P*", kAny, &T::OnDifference},
    {kBrannoc, kAny, &T::OnBrannoc},
}};

// --- The save element -----------------------------------------------------------

// The mask and the count are checked after the read (CheckLoaded).
using M = TMemberRow<T>;
constexpr std::array<M, 3> kMembers{{
    M::Int("m_iFound", &T::m_iFound),
    M::Int("m_iBrannocClicked", &T::m_iBrannocClicked, 0, 2),
    M::Int("m_iDifferenceCnt", &T::m_iDifferenceCnt),
}};

// A difference saved while it played ends with the solve check again.
constexpr std::array<TAnimationRow<T>, 12> kAnimations{{
    {kDifferenceAnimations[0], "P1", &T::OnDifferenceShown},
    {kDifferenceAnimations[1], "P2", &T::OnDifferenceShown},
    {kDifferenceAnimations[2], "P3", &T::OnDifferenceShown},
    {kDifferenceAnimations[3], "P4", &T::OnDifferenceShown},
    {kDifferenceAnimations[4], "P5", &T::OnDifferenceShown},
    {kDifferenceAnimations[5], "P6", &T::OnDifferenceShown},
    {kDifferenceAnimations[6], "P7", &T::OnDifferenceShown},
    {kDifferenceAnimations[7], "P8", &T::OnDifferenceShown},
    {kDifferenceAnimations[8], "P9", &T::OnDifferenceShown},
    {kWin, "win"},
    {kSaveBrannoc1, "save_Brannoc_1"},
    {kSaveBrannoc2, "save_Brannoc_2"},
}};

} // namespace

TScreen_15P1::TScreen_15P1()
    : TScene(kInfo, {.targets = kTargets, .testerItems = kTesterItems, .loops = kLoops, .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

std::optional<int> TScreen_15P1::DifferenceNumber(std::string_view name)
{
    if (name.size() != 2)
        return std::nullopt;
    return NumberAfter(name, "P", 1, kDifferences);
}

std::string TScreen_15P1::CountKey(int count)
{
    return kCountText + std::to_string(count);
}

void TScreen_15P1::ShowCount()
{
    SetTask(m_iDifferenceCnt > 0 ? CountKey(m_iDifferenceCnt) : std::string());
}

// --- Entering ---------------------------------------------------------------------------

void TScreen_15P1::OnEntered()
{
    // The frame has set the instruction stage's task; here it is the count.
    if (IsInstructionStage())
        ShowCount();
}

void TScreen_15P1::OnFadeIn()
{
    // Whatever the stage: the wardrobe shakes, then the line.
    (void)Play(kShake, hxMakeFunctor(this, &T::OnWardrobeShakeEnd));
}

void TScreen_15P1::OnWardrobeShakeEnd(hxWidgetEvent*)
{
    ShowMessage("Something is locked in the wardrobe. I'd better overcome fear and find out what is inside.");
}

bool TScreen_15P1::OnMouseDown(int x, int y, int button, int clicks)
{
    // No list runs here, yet presses beside the differences count toward
    // the click penalty.
    if (OnSceneMouseDown(x, y, true))
        return true;
    return m_pInventory != nullptr && m_pInventory->HandleMouseDown(x, y, button, clicks);
}

// --- The differences ---------------------------------------------------------------------

void TScreen_15P1::OnDifference(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    const std::optional<int> n = DifferenceNumber(name);
    if (!n || m_iCurState != 0)
        return;
    const int bit = 1 << *n;
    // Counted before the play: a missing animation ends at once and its
    // check must see this difference.
    m_iFound |= bit;
    m_iDifferenceCnt = kDifferences - std::popcount(static_cast<unsigned>(m_iFound));
    RemoveTargetObject(name);
    ShowCount();
    RefreshWidgets();
    (void)Play(kDifferenceAnimations[static_cast<size_t>(*n - 1)], hxMakeFunctor(this, &T::OnDifferenceShown));
}

bool TScreen_15P1::MoveSolves() const
{
    return m_iCurState == 0 && m_iFound == kAllFound && AnyPlaying(kDifferenceAnimations);
}

void TScreen_15P1::OnDifferenceShown(hxWidgetEvent*)
{
    if (m_iFound == kAllFound)
        OpenWardrobe();
}

void TScreen_15P1::OpenWardrobe()
{
    // Once: a later difference's end, or a skip after the ninth, finds the
    // wardrobe open already.
    if (m_iCurState != 0)
        return;
    (void)Play(kWin);
    // The differences left after a skip are over with the lock.
    for (const char* target : kDifferenceTargets)
        RemoveTargetObject(target);
    AddTargetObject(kBrannoc, kCursorAction);
    ShowMessage("What?! Who is this man and who could leave him like that? I'd better help him.");
    PuzzleSolved(1);
}

// --- The man ----------------------------------------------------------------------------

void TScreen_15P1::OnBrannoc(hxWidget*)
{
    if (m_iBrannocClicked == 0) {
        (void)Play(kSaveBrannoc1);
        ShowMessage("Thank you, miss! I thought I'll be dead soon. Could you help untie me, please?");
        m_iBrannocClicked = 1;
    } else if (m_iBrannocClicked == 1) {
        (void)Play(kSaveBrannoc2);
        m_iBrannocClicked = 2;
        AddPickableObject("inventory_belt", hxGetItemName("Belt"), "belt", "Particle_belt", true, false);
        RemoveTargetObject(kBrannoc);
    }
}

void TScreen_15P1::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "belt") {
        m_iCurState = 2;
        RefreshWidgets();
        StartReturn();
    }
    TScene::PickableTaken(widget, std::move(record));
}

// --- Hints -------------------------------------------------------------------------------

std::optional<bool> TScreen_15P1::HintInScene()
{
    if (m_iCurState == 1 && m_iBrannocClicked < 2) {
        PointHintAt(kBrannoc);
        return true;
    }
    if (m_iCurState == 1)
        return true;
    if (m_iCurState != 2 && m_iBrannocClicked >= 2)
        return true;
    return std::nullopt;
}

// --- Save and load ------------------------------------------------------------------

void TScreen_15P1::CheckLoaded()
{
    m_iFound &= kAllFound;
    m_iDifferenceCnt = kDifferences - std::popcount(static_cast<unsigned>(m_iFound));
    if (m_iCurState < 0 || m_iCurState > 2)
        m_iCurState = 0;
}

void TScreen_15P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // A full load has checked them before its animations' ends can run; a
    // flags-only one is checked here.
    CheckLoaded();
}

void TScreen_15P1::AfterLoad()
{
    CheckLoaded();
}
