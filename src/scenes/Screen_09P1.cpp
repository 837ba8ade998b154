#include "scenes/Screen_09P1.h"

#include <tinyxml.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_09P1;

constexpr const char* kFolder = "screen\\screen_09_p1\\";
constexpr const char* kUseBearingBalls = "screen\\screen_09_p1\\p1_use_bearing_balls.xml";
constexpr const char* kUseHoney = "screen\\screen_09_p1\\p1_use_honey.xml";
constexpr const char* kClickTuba = "screen\\screen_09_p1\\p1_click_tuba.xml";
constexpr const char* kBasket1 = "screen\\screen_09_p1\\p1_basket1_up.xml";
constexpr const char* kBasket2 = "screen\\screen_09_p1\\p1_basket2_up.xml";
constexpr const char* kBasket3 = "screen\\screen_09_p1\\p1_basket3_up.xml";
constexpr const char* kBearingBalls = "inventory_bearing_balls";
constexpr const char* kHoney = "inventory_honey";
constexpr const char* kCover = "p1_Target_cover";
constexpr const char* kCrabBasket = "p1_Target_corzina1";
constexpr const char* kJackBasket = "p1_Target_corzina2";
constexpr const char* kDiskPrefix = "p1_Target_disk_";
constexpr const char* kUnderwater = "I wonder what is underwater?";

// The combinations in the order they are tried, each with its chain.
struct TCombination {
    const char* code;
    int flag;
    const char* chain;
};
constexpr std::array<TCombination, 3> kCombinations{{
    {"3250", 2, "screen\\screen_09_p1\\p1_ani_chain1.xml"},
    {"5416", 4, "screen\\screen_09_p1\\p1_ani_chain2.xml"},
    {"0563", 8, "screen\\screen_09_p1\\p1_ani_chain3.xml"},
}};

// The basket the n-th chain found raises, whichever chain it is.
constexpr std::array<const char*, 3> kBasketOfCount{{kBasket3, kBasket1, kBasket2}};

constexpr std::array<const char*, 4> kDisks{{
    "p1_Target_disk_1", "p1_Target_disk_2", "p1_Target_disk_3", "p1_Target_disk_4"}};

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 6> kTargets{{
    {"p1_Target_tuba", kCursorAction},
    {"p1_Target_corzina_oll", kCursorAction},
    {kCover, kCursorAction},
    {kCrabBasket, kCursorAction},
    {kJackBasket, kCursorHand},
    {"p1_Target_corzina3", kCursorAction},
}};

constexpr std::array<TItemRow, 2> kTesterItems{{{kBearingBalls, "Bearing Balls"}, {kHoney, "Honey Stick"}}};

constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_09_p1\\p1_loop_water.xml",
    "screen\\screen_09_p1\\p1_loop_belts.xml",
    "screen\\screen_09_p1\\p1_loop_crab.xml",
}};

constexpr std::array<const char*, 1> kLoopSounds{{"SE_s9p1_motor"}};

// The return after both rewards: two seconds, to the riverside, forced.
constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_09P1_skip", .returnDelay = 2.0f};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 3> kMessages{{
    {"p1_Target_corzina_oll", kAny, kUnderwater},
    {kCover, kNothing, "Something is missing..."},
    {"p1_Target_corzina3", kAny, "The bucket is empty."},
}};

// Another item on the cover or the crab does nothing: no row matches it.
constexpr std::array<TClickRow<T>, 6> kClicks{{
    {"p1_Target_tuba", kAny, &T::OnTuba},
    {kCover, kBearingBalls, &T::OnBearingBalls},
    {"p1_Target_disk_*", kAny, &T::OnCylinder},
    {kCrabBasket, kHoney, &T::OnHoney},
    {kCrabBasket, kNothing, &T::OnCrabBasket},
    {kJackBasket, kAny, &T::OnJackBasket},
}};

// --- The save element -----------------------------------------------------------

// The positions and the chains are checked after the read (CheckLoaded):
// a position out of range reads as 1, not as the nearer end.
using M = TMemberRow<T>;
constexpr std::array<M, 9> kMembers{{
    M::Int("m_iCode0", &T::m_iCode0),
    M::Int("m_iCode1", &T::m_iCode1),
    M::Int("m_iCode2", &T::m_iCode2),
    M::Int("m_iCode3", &T::m_iCode3),
    M::Bool("m_bHoneyUsed", &T::m_bHoneyUsed),
    M::Bool("m_bNippersTaken", &T::m_bNippersTaken),
    M::Bool("m_bJackTaken", &T::m_bJackTaken),
    M::Int("m_iLiftedFlags", &T::m_iLiftedFlags),
    M::Int("m_iLiftedCount", &T::m_iLiftedCount, 0, 3, false),
}};

constexpr std::array<TAnimationRow<T>, 8> kAnimations{{
    {kUseBearingBalls, "p1_use_bearing_balls"},
    {kBasket3, "p1_basket3_up"},
    {kBasket1, "p1_basket1_up"},
    {kBasket2, "p1_basket2_up"},
    {kCombinations[0].chain, "p1_ani_chain1"},
    {kCombinations[1].chain, "p1_ani_chain2"},
    {kCombinations[2].chain, "p1_ani_chain3"},
    {kUseHoney, "p1_use_honey"},
}};

// Cylinder n's position.
constexpr std::array<int T::*, 4> kCodes{{&T::m_iCode0, &T::m_iCode1, &T::m_iCode2, &T::m_iCode3}};

void SeekToEnd(const char* file)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(file))
        animation->SeekToEnd();
}

} // namespace

TScreen_09P1::TScreen_09P1()
    : TScene(kInfo, {.targets = kTargets,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .loopSounds = kLoopSounds,
                     .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    for (int n = 1; n <= kCylinders; ++n)
        for (int p = 1; p <= kPositions; ++p)
            m_TurnAnimation[static_cast<size_t>(n - 1)][static_cast<size_t>(p - 1)] =
                std::string(kFolder) + "p1_disk" + std::to_string(n) + "_" + std::to_string(p) + ".xml";
}

int& TScreen_09P1::Code(int cylinder)
{
    return this->*kCodes[static_cast<size_t>(cylinder - 1)];
}

int TScreen_09P1::Position(int cylinder) const
{
    return cylinder >= 1 && cylinder <= kCylinders ? this->*kCodes[static_cast<size_t>(cylinder - 1)] : 0;
}

std::string TScreen_09P1::GetCode() const
{
    std::string code(kCylinders, '0');
    for (int n = 1; n <= kCylinders; ++n)
        code[static_cast<size_t>(n - 1)] = static_cast<char>('0' + Position(n) - 1);
    return code;
}

// --- The pipe and the cover ------------------------------------------------------------

void TScreen_09P1::OnTuba(hxWidget*)
{
    (void)Play(kClickTuba);
    ShowMessage("The cylinders must be turnable but something blocks rotation...");
}

void TScreen_09P1::OnBearingBalls(hxWidget*)
{
    Sound("SE_s9p1_use_bearing_balls");
    StartCylinders();
    (void)Play(kUseBearingBalls);
    App().ConsumeInventoryItem(kBearingBalls);
    RemoveTargetObject(kCover);
    RefreshWidgets();
}

void TScreen_09P1::StartCylinders()
{
    m_iCurState = 1;
    SetTask(kInfo.task);
    App().m_HintManager.StartSkipMode(kPuzzle.skipCallback, m_fSkipPassedTime);
    for (const char* disk : kDisks)
        AddTargetObject(disk, kCursorArrow);
}

// --- The cylinders and the chains ----------------------------------------------------------

void TScreen_09P1::OnCylinder(hxWidget* clicked)
{
    const std::optional<int> n = NumberAfter(clicked->GetName(), kDiskPrefix, 1, kCylinders);
    // The cylinders turn only while they are free, whatever a save lists.
    if (!n || m_iCurState != 1)
        return;
    Sound("SE_s9p1_disk");
    int& position = Code(*n);
    const int before = position;
    // Moved on before the play: a missing animation checks at once, and
    // must see the new position.
    position = before % kPositions + 1;
    (void)Play(m_TurnAnimation[static_cast<size_t>(*n - 1)][static_cast<size_t>(before - 1)].c_str(),
               hxMakeFunctor(this, &T::CheckCombinations));
}

void TScreen_09P1::CheckCombinations(hxWidgetEvent*)
{
    const int count = m_iLiftedCount;
    const std::string code = GetCode();
    for (const TCombination& combination : kCombinations) {
        if (code != combination.code)
            continue;
        if ((m_iLiftedFlags & combination.flag) == 0)
            ++m_iLiftedCount;
        m_iLiftedFlags |= combination.flag;
        (void)Play(combination.chain);
        Sound("SE_s9p1_ani_chain");
    }
    if (m_iLiftedCount == count)
        return;
    if (m_iLiftedCount >= 1 && m_iLiftedCount <= static_cast<int>(kBasketOfCount.size()))
        (void)Play(kBasketOfCount[static_cast<size_t>(m_iLiftedCount - 1)]);
    if (m_iLiftedCount >= 3)
        FinishPuzzle();
}

void TScreen_09P1::FinishPuzzle()
{
    m_iLiftedFlags = kAllChains;
    m_iLiftedCount = 3;
    for (const char* basket : {kBasket1, kBasket2, kBasket3})
        SeekToEnd(basket);
    for (const char* disk : kDisks)
        RemoveTargetObject(disk);
    PuzzleSolved(2);
}

// --- The baskets ---------------------------------------------------------------------

void TScreen_09P1::OnHoney(hxWidget*)
{
    // The crab may be fed while the basket is still under water.
    Sound("SE_s9p1_use_honey");
    m_bHoneyUsed = true;
    (void)Play(kUseHoney);
    App().ConsumeInventoryItem(kHoney);
    RemoveTargetObject(kCrabBasket);
    AddTargetObject(kCrabBasket, kCursorHand);
    RefreshWidgets();
}

void TScreen_09P1::OnCrabBasket(hxWidget*)
{
    if (!m_bHoneyUsed) {
        ShowMessage("The crab is angry and I'm afraid he can bite me much!");
        Sound("SE_s9p1_crab_click");
        return;
    }
    if (!BasketsUp()) {
        ShowMessage(kUnderwater);
        return;
    }
    m_bNippersTaken = true;
    AddPickableObject("inventory_nippers", hxGetItemName("Nippers"), "p1_nippers", "", true, false);
    TakePickableObject("p1_nippers");
    RemoveTargetObject(kCrabBasket);
    if (m_bNippersTaken && m_bJackTaken)
        RewardTaken();
    RefreshWidgets();
}

void TScreen_09P1::OnJackBasket(hxWidget*)
{
    if (!BasketsUp()) {
        ShowMessage(kUnderwater);
        return;
    }
    AddPickableObject("inventory_jack", hxGetItemName("Jack"), "jack", "", true, false);
    TakePickableObject("jack");
    if (m_bNippersTaken && m_bJackTaken)
        RewardTaken();
    RemoveTargetObject(kJackBasket);
}

void TScreen_09P1::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "jack") {
        m_bJackTaken = true;
        RefreshWidgets();
    }
    TScene::PickableTaken(widget, std::move(record));
}

void TScreen_09P1::RewardTaken()
{
    m_iCurState = 3;
    StartReturn();
}

// --- Hints and the work query ---------------------------------------------------------

std::optional<bool> TScreen_09P1::HintInScene()
{
    const char* at = nullptr;
    if (m_iCurState == 0 && HasItem(kBearingBalls))
        at = kCover;
    else if (m_iCurState == 2 && !m_bJackTaken)
        at = kJackBasket;
    else if (m_iCurState == 2 && !m_bHoneyUsed && HasItem(kHoney))
        at = kCrabBasket;
    else if (BasketsUp() && m_bHoneyUsed && !m_bNippersTaken)
        at = kCrabBasket;
    if (at == nullptr)
        return std::nullopt;
    PointHintAt(at);
    return true;
}

bool TScreen_09P1::HasOwnWork()
{
    return (m_iCurState == 0 && HasItem(kBearingBalls)) || m_iCurState == 1 ||
           (m_iCurState == 2 && !m_bJackTaken) || (m_iCurState == 2 && !m_bHoneyUsed && HasItem(kHoney)) ||
           (BasketsUp() && m_bHoneyUsed && !m_bNippersTaken);
}

// --- Save and load ------------------------------------------------------------------

void TScreen_09P1::CheckLoaded()
{
    for (int n = 1; n <= kCylinders; ++n) {
        int& position = Code(n);
        if (position < 1 || position > kPositions)
            position = 1;
    }
    m_iLiftedFlags &= kAllChains;
    m_iLiftedCount = std::popcount(static_cast<unsigned>(m_iLiftedFlags));
    if (m_iCurState < 0 || m_iCurState > 3)
        m_iCurState = 0;
}

void TScreen_09P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // A full load has checked them before its animations; a flags-only one
    // is checked here.
    CheckLoaded();
}

void TScreen_09P1::AfterLoad()
{
    CheckLoaded();
    // Each cylinder shows its position: the turn that ended there, at its end.
    for (int n = 1; n <= kCylinders; ++n) {
        const int q = Position(n) == 1 ? kPositions : Position(n) - 1;
        SeekToEnd(m_TurnAnimation[static_cast<size_t>(n - 1)][static_cast<size_t>(q - 1)].c_str());
    }
    RegisterTargets();
    // The turns are not saved: a last turn cut off by leaving never checked
    // its code, so a combination standing formed and not yet lifted lifts
    // here (a third one solves).
    if (m_iCurState == 1 && FormsNewCombination())
        CheckCombinations(nullptr);
    RefreshWidgets();
}

bool TScreen_09P1::MoveSolves() const
{
    if (m_iCurState != 1 || m_iLiftedCount != 2 || !FormsNewCombination())
        return false;
    for (const auto& turns : m_TurnAnimation)
        for (const std::string& turn : turns)
            if (hxIsAnimationPlaying(turn.c_str()))
                return true;
    return false;
}

bool TScreen_09P1::FormsNewCombination() const
{
    const std::string code = GetCode();
    for (const TCombination& combination : kCombinations)
        if (code == combination.code && (m_iLiftedFlags & combination.flag) == 0)
            return true;
    return false;
}

void TScreen_09P1::RegisterTargets()
{
    // The saved list is replaced by the one the stage and flags call for: a
    // list that lost a basket or the way back would leave the screen without
    // a way on, and one with the cylinders in another stage would turn them.
    std::vector<std::string> listed;
    for (const t_target_object& target : m_TargetObjects)
        listed.push_back(target.widgetName);
    for (const std::string& name : listed)
        RemoveTargetObject(name);
    AddTargetObject("Target_Back", kCursorBack);
    for (const TTargetRow& target : kTargets) {
        const std::string_view name = target.widget;
        if ((name == kCover && m_iCurState != 0) || (name == kCrabBasket && (m_bHoneyUsed || m_bNippersTaken)) ||
            (name == kJackBasket && m_bJackTaken))
            continue;
        AddTargetObject(target.widget, target.cursorKind);
    }
    if (m_iCurState == 1)
        for (const char* disk : kDisks)
            AddTargetObject(disk, kCursorArrow);
    if (m_bHoneyUsed && !m_bNippersTaken)
        AddTargetObject(kCrabBasket, kCursorHand);
}
