#include "scenes/Screen_10P1.h"

#include <tinyxml.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_10P1;

constexpr const char* kStair = "inventory_stair";
constexpr const char* kStairZone = "p1_Target_stair";
constexpr const char* kSkipCallback = "p_10P1_skip";
constexpr const char* kBoard1 = "screen\\screen_10_p1\\p1_L1_board.xml";
constexpr const char* kLevel2 = "screen\\screen_10_p1\\p1_Level_02.xml";
constexpr const char* kLevel3 = "screen\\screen_10_p1\\p1_Level_03.xml";
constexpr const char* kSelectPrefix = "screen\\screen_10_p1\\p1_L";
constexpr const char* kWrongPrefix = "screen\\screen_10_p1\\p1_wrong_L";
// Where the number starts in a step's name ("p1_L2_b3_d") and a niche's
// ("p1_Target_02_07"); the level digit in the name is never read.
constexpr size_t kStepDigit = 7;
constexpr size_t kNicheDigits = 13;
constexpr int kMostNiches = 20;

// Step n of board l, placed: "p1_right_L<l>_b<n>.xml".
constexpr std::array<std::array<const char*, 3>, 3> kPlacements{{
    {"screen\\screen_10_p1\\p1_right_L1_b1.xml", "screen\\screen_10_p1\\p1_right_L1_b2.xml",
     "screen\\screen_10_p1\\p1_right_L1_b3.xml"},
    {"screen\\screen_10_p1\\p1_right_L2_b1.xml", "screen\\screen_10_p1\\p1_right_L2_b2.xml",
     "screen\\screen_10_p1\\p1_right_L2_b3.xml"},
    {"screen\\screen_10_p1\\p1_right_L3_b1.xml", "screen\\screen_10_p1\\p1_right_L3_b2.xml",
     "screen\\screen_10_p1\\p1_right_L3_b3.xml"},
}};

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 1> kTargets{{{kStairZone, kCursorAction}}};

constexpr std::array<TItemRow, 1> kTesterItems{{{kStair, "Stair"}}};

constexpr std::array<const char*, 1> kLoops{{"screen\\screen_10_p1\\p1_ani_loop.xml"}};

// Instruction and skip on the three boards; two seconds after the solve the
// player is out of the cellar, in scene 8. The skip shows the last board
// complete before anything is refreshed.
constexpr TPuzzleInfo kPuzzle{.skipCallback = kSkipCallback,
                              .instructionFrom = 1,
                              .instructionTo = 3,
                              .returnDelay = 2.0f,
                              .returnState = 21,
                              .returnForce = true,
                              .refreshOnSkip = false};

// --- The click table ------------------------------------------------------------

// Another item on the stair's place does nothing: no row matches it.
constexpr std::array<TMessageRow, 1> kMessages{{{kStairZone, kNothing, "The steps are missing..."}}};

constexpr std::array<TClickRow<T>, 3> kClicks{{
    {kStairZone, kStair, &T::OnStair},
    {"p1_L*", kAny, &T::OnStep},
    {"p1_Target_0*", kAny, &T::OnNiche},
}};

// --- The save element -----------------------------------------------------------

// The selection and the codes are checked after the read (CheckLoaded): a
// selection out of range reads as none, not as the nearer end.
using M = TMemberRow<T>;
constexpr std::array<M, 5> kMembers{{
    M::Bool("m_bStairUsed", &T::m_bStairUsed),
    M::Int("m_iPressedButton", &T::m_iPressedButton),
    M::Int("m_iStepsCode0", &T::m_iStepsCode0),
    M::Int("m_iStepsCode1", &T::m_iStepsCode1),
    M::Int("m_iStepsCode2", &T::m_iStepsCode2),
}};

// A placement running when the game was saved ends after the load and can
// still complete its board.
constexpr std::array<TAnimationRow<T>, 12> kAnimations{{
    {kBoard1, "p1_L1_board"},
    {kLevel2, "p1_Level_02"},
    {kLevel3, "p1_Level_03"},
    {kPlacements[0][0], "p1_right_L1_b1", &T::OnStepPlaced},
    {kPlacements[0][1], "p1_right_L1_b2", &T::OnStepPlaced},
    {kPlacements[0][2], "p1_right_L1_b3", &T::OnStepPlaced},
    {kPlacements[1][0], "p1_right_L2_b1", &T::OnStepPlaced},
    {kPlacements[1][1], "p1_right_L2_b2", &T::OnStepPlaced},
    {kPlacements[1][2], "p1_right_L2_b3", &T::OnStepPlaced},
    {kPlacements[2][0], "p1_right_L3_b1", &T::OnStepPlaced},
    {kPlacements[2][1], "p1_right_L3_b2", &T::OnStepPlaced},
    {kPlacements[2][2], "p1_right_L3_b3", &T::OnStepPlaced},
}};

// The leading digits of `name` from `offset` on, as a number in low..high.
std::optional<int> NumberAt(std::string_view name, size_t offset, int low, int high)
{
    if (offset >= name.size())
        return std::nullopt;
    int value = 0;
    size_t digits = 0;
    for (size_t i = offset; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 4; ++i, ++digits)
        value = value * 10 + (name[i] - '0');
    if (digits == 0 || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string SelectionFile(int level, int step, const char* suffix)
{
    return std::string(kSelectPrefix) + std::to_string(level) + "_b" + std::to_string(step) + suffix;
}

void SeekToEnd(const char* file)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(file))
        animation->SeekToEnd();
}

} // namespace

TScreen_10P1::TScreen_10P1()
    : TScene(kInfo, {.targets = kTargets,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

int* TScreen_10P1::BoardCode()
{
    switch (m_iCurState) {
    case 1:
        return &m_iStepsCode0;
    case 2:
        return &m_iStepsCode1;
    case 3:
        return &m_iStepsCode2;
    default:
        return nullptr;
    }
}

// The application's bar: the cellar asks this screen's work before it was
// ever entered, when it has no bar bound yet.
bool TScreen_10P1::HasStair() const
{
    return HasItem(kStair);
}

// --- The stair -------------------------------------------------------------------

void TScreen_10P1::OnStair(hxWidget*)
{
    Sound("SE_s10p1_stairs");
    m_bStairUsed = true;
    (void)Play(kBoard1);
    App().ConsumeInventoryItem(kStair);
    RemoveTargetObject(kStairZone);
    StartNextLevel();
    RefreshWidgets();
}

void TScreen_10P1::StartNextLevel()
{
    m_iPressedButton = 0;
    SetTask(kInfo.task);
    App().m_HintManager.StartSkipMode(kSkipCallback, m_fSkipPassedTime);
    ++m_iCurState;
    if (m_iCurState > kBoards) {
        FinishPuzzle();
        return;
    }
    if (m_iCurState == 2)
        (void)Play(kLevel2);
    else if (m_iCurState == 3)
        (void)Play(kLevel3);
    const std::string level = std::to_string(m_iCurState);
    for (int n = 1; n <= kSteps; ++n)
        AddTargetObject("p1_L" + level + "_b" + std::to_string(n) + "_d", kCursorArrow);
    char niche[48];
    for (int nn = 1; nn <= NicheCount(m_iCurState); ++nn) {
        std::snprintf(niche, sizeof niche, "p1_Target_0%d_%02d", m_iCurState, nn);
        AddTargetObject(niche, kCursorArrow);
    }
}

// --- The steps and the niches ----------------------------------------------------

void TScreen_10P1::OnStep(hxWidget* clicked)
{
    // Steps move only while a board is open, whatever a save lists.
    if (!BoardOpen())
        return;
    const std::optional<int> n = NumberAt(clicked->GetName(), kStepDigit, 1, kSteps);
    if (!n || *n == m_iPressedButton)
        return;
    if (m_iPressedButton > 0)
        (void)Play(SelectionFile(m_iCurState, m_iPressedButton, "_off.xml").c_str());
    m_iPressedButton = *n;
    (void)Play(SelectionFile(m_iCurState, *n, "_on.xml").c_str());
}

void TScreen_10P1::OnNiche(hxWidget* clicked)
{
    if (!BoardOpen() || m_iPressedButton == 0)
        return;
    const std::optional<int> nn = NumberAt(clicked->GetName(), kNicheDigits, 1, kMostNiches);
    if (!nn)
        return;
    if (*nn != m_iPressedButton) {
        Sound("SE_s10p1_wrong");
        char file[96];
        std::snprintf(file, sizeof file, "%s%d_t%02d.xml", kWrongPrefix, m_iCurState, *nn);
        (void)Play(file);
        return;
    }
    Sound("SE_s10p1_right");
    m_iPressedButton = 0;
    *BoardCode() |= 1 << *nn;
    (void)Play(kPlacements[static_cast<size_t>(m_iCurState - 1)][static_cast<size_t>(*nn - 1)],
               hxMakeFunctor(this, &T::OnStepPlaced));
}

bool TScreen_10P1::MoveSolves() const
{
    return m_iCurState == kBoards && m_iStepsCode2 == kBoardDone && AnyPlaying(kPlacements[kBoards - 1]);
}

void TScreen_10P1::OnStepPlaced(hxWidgetEvent*)
{
    // A placement ending after the skip or the last board's advance has no
    // board to complete.
    const int* code = BoardCode();
    if (code == nullptr || *code != kBoardDone)
        return;
    Sound("SE_s10p1_lifting");
    StartNextLevel();
}

void TScreen_10P1::FinishPuzzle()
{
    PuzzleSolved(kSolved);
    StartReturn();
}

void TScreen_10P1::SolvePuzzle()
{
    // The skip places every step: none stays selected, as none does after
    // a load of the solved puzzle.
    if (BoardOpen() && m_iPressedButton > 0)
        SeekToEnd(SelectionFile(m_iCurState, m_iPressedButton, "_off.xml").c_str());
    m_iPressedButton = 0;
    for (const char* file : {kLevel2, kLevel3, kPlacements[2][0], kPlacements[2][1], kPlacements[2][2]})
        SeekToEnd(file);
    FinishPuzzle();
}

// --- Hints and the work query ---------------------------------------------------------

std::optional<bool> TScreen_10P1::HintInScene()
{
    if (!m_bStairUsed && HasStair()) {
        PointHintAt(kStairZone);
        return true;
    }
    if (m_bStairUsed && m_iCurState < kSolved)
        return true;
    return std::nullopt;
}

bool TScreen_10P1::HasOwnWork()
{
    return (!m_bStairUsed && HasStair()) || (m_bStairUsed && m_iCurState < kSolved);
}

// --- Save and load ------------------------------------------------------------------

void TScreen_10P1::CheckLoaded()
{
    if (m_iPressedButton < 0 || m_iPressedButton > kSteps)
        m_iPressedButton = 0;
    m_iStepsCode0 &= kBoardDone;
    m_iStepsCode1 &= kBoardDone;
    m_iStepsCode2 &= kBoardDone;
    if (m_iCurState < 0 || m_iCurState > kSolved)
        m_iCurState = 0;
}

void TScreen_10P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // A full load has checked them before its animations can end; a
    // flags-only one is checked here.
    CheckLoaded();
}

void TScreen_10P1::AfterLoad()
{
    CheckLoaded();
    // The selected step shows its highlight again.
    if (BoardOpen() && m_iPressedButton > 0)
        (void)Play(SelectionFile(m_iCurState, m_iPressedButton, "_on.xml").c_str());
    else
        m_iPressedButton = 0;
}
