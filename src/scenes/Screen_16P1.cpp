#include "scenes/Screen_16P1.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/GameClock.h"
#include "platform/window/Window.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_16P1;

constexpr const char* kLevel1 = "screen\\screen_16_p1\\p1_L1.xml";
constexpr const char* kLevel2 = "screen\\screen_16_p1\\p1_L2.xml";
constexpr const char* kLevel3 = "screen\\screen_16_p1\\p1_L3.xml";
constexpr std::array<const char*, 3> kLevelEnds{{kLevel1, kLevel2, kLevel3}};
constexpr const char* kBasketZone = "p1_Target_oll_vin";
constexpr const char* kPropeller = "p1_propeller";
constexpr const char* kBall = "p1_BALL";
// Everything in a pass target's name before the player's number.
constexpr size_t kPlayerDigit = 15;

// --- What the screen loads and lists on entry --------------------------------------

// "Target_Back" comes first by itself; the ball is reset before the level's
// players are listed (AddEnterRecords reads it after them: nothing between
// depends on it).
constexpr std::array<TTargetRow, 7> kTargets{{
    {"p1_Target_new", kCursorAction},
    {"p1_Target_LV1_01", kCursorArrow},
    {"p1_Target_LV1_02", kCursorArrow},
    {"p1_Target_LV1_03", kCursorArrow},
    {"p1_Target_LV1_04", kCursorArrow},
    {"p1_Target_LV1_05", kCursorArrow},
    {kBasketZone, kCursorArrow},
}};

// The instruction and skip only in the first level; two seconds after the
// propeller is taken, back to scene 16. The skip solves without a refresh.
constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_16P1_skip",
                              .instructionFrom = 0,
                              .instructionTo = 0,
                              .returnDelay = 2.0f,
                              .returnForce = true,
                              .refreshOnSkip = false};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 1> kMessages{{{"p1_Target_new", kAny, "The propeller is screwed tightly."}}};

constexpr std::array<TClickRow<T>, 2> kClicks{{
    {"p1_Target_LV*", kAny, &T::OnPlayer},
    {kBasketZone, kAny, &T::OnBasket},
}};

// --- The save element -----------------------------------------------------------

// The goal is checked after the read (CheckLoaded): one out of range reads
// as the level's starting player, not as the nearer end.
using M = TMemberRow<T>;
constexpr std::array<M, 1> kMembers{{M::Int("m_iGoalBallPos", &T::m_iGoalBallPos)}};

constexpr std::array<TAnimationRow<T>, 3> kAnimations{{
    {kLevel1, "p1_L1"},
    {kLevel2, "p1_L2"},
    {kLevel3, "p1_L3"},
}};

std::string LevelTarget(int level, int player)
{
    return "p1_Target_LV" + std::to_string(level) + "_0" + std::to_string(player);
}

void SeekToEnd(const char* file)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(file))
        animation->SeekToEnd();
}

void SetFloat(hxWidget* widget, const char* property, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%1.5f", static_cast<double>(value));
    widget->SetProperty(property, text, 0);
}

} // namespace

TScreen_16P1::TScreen_16P1()
    : TScene(kInfo, {.targets = kTargets, .messages = kMessages, .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

int TScreen_16P1::StartPlayer(int stage)
{
    switch (stage) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 0;
    }
}

// --- Levels and the ball ------------------------------------------------------------

void TScreen_16P1::AddEnterRecords()
{
    ResetBall();
    // Read before the load, which reads them again for its stage: the first
    // update of the enter sequence needs them either way.
    ReadLevelPositions();
}

void TScreen_16P1::ResetBall()
{
    if (Playing())
        m_iCurBallPos = m_iGoalBallPos = StartPlayer(m_iCurState);
    m_fPassProgress = 0.0f;
}

void TScreen_16P1::ReadLevelPositions()
{
    if (!Playing())
        return;
    const std::string level = std::to_string(m_iCurState + 1);
    const auto read = [](const std::string& name, TPoint& point) {
        if (hxWidget* widget = SceneWidget(name))
            point = {widget->GetFloat("Left"), widget->GetFloat("Top")};
    };
    for (int i = 1; i <= kPlayers; ++i) {
        read("p1_LV" + level + "_T" + std::to_string(i), m_BallPositions[static_cast<size_t>(i)]);
        read("p1_Target_LV" + level + "_0" + std::to_string(i) + "b", m_OpponentPositions[static_cast<size_t>(i)]);
    }
    read("p1_LV_oll_vin", m_BallPositions[kBasket]);
}

TScreen_16P1::TPoint TScreen_16P1::BallPoint() const
{
    const auto at = [this](int n) { return n >= 1 && n <= kBasket ? m_BallPositions[static_cast<size_t>(n)] : TPoint{}; };
    const TPoint from = at(m_iCurBallPos);
    const TPoint to = at(m_iGoalBallPos);
    return {from.x + (to.x - from.x) * m_fPassProgress, from.y + (to.y - from.y) * m_fPassProgress};
}

void TScreen_16P1::UpdateBall()
{
    RefreshWidgets();
    if (!Playing())
        return;
    hxWidget* ball = SceneWidget(kBall);
    if (ball == nullptr)
        return;
    const TPoint point = BallPoint();
    SetFloat(ball, "Left", point.x);
    SetFloat(ball, "Top", point.y);
    SetFloat(ball, "Scale", std::fabs(m_fPassProgress - 0.5f) * 0.6f + 0.7f);
    SetFloat(ball, "Rotate", m_fPassProgress * 360.0f);
}

void TScreen_16P1::UpdateScene()
{
    const float now = static_cast<float>(hxGameTime());
    // A clock that went back (a new game) moves nothing.
    const float step = std::clamp(now - m_fLastUpdateTime, 0.0f, 0.1f);
    m_fLastUpdateTime = now;
    if (m_iCurBallPos != m_iGoalBallPos) {
        AdvancePass(step);
        UpdateBall();
    }
    if (m_iCurBallPos == kBasket && m_iGoalBallPos == kBasket)
        CompleteLevel();
}

void TScreen_16P1::AdvancePass(float step)
{
    m_fPassProgress += step;
    if (m_fPassProgress >= 1.0f) {
        m_iCurBallPos = m_iGoalBallPos;
        m_fPassProgress = 0.0f;
    }
    // Only a ball under way meets the opponents, and only in a level: one
    // resting next to an opposing player stays where it is.
    if (!Playing())
        return;
    const TPoint point = BallPoint();
    for (int j = 1; j <= kPlayers; ++j) {
        const TPoint& opponent = m_OpponentPositions[static_cast<size_t>(j)];
        const float dx = point.x - opponent.x;
        const float dy = point.y - opponent.y;
        if (dx * dx + dy * dy < kLostDistanceSquared) {
            if (Platform::WindowSystem* system = App().GetWindowSystem())
                system->MessageBeep(0);
            ResetBall();
            return;
        }
    }
}

int TScreen_16P1::PassEnd() const
{
    if (m_iCurBallPos == m_iGoalBallPos || !Playing())
        return m_iGoalBallPos;
    const auto at = [this](int n) { return n >= 1 && n <= kBasket ? m_BallPositions[static_cast<size_t>(n)] : TPoint{}; };
    const TPoint from = at(m_iCurBallPos);
    const TPoint to = at(m_iGoalBallPos);
    // An update's share of the pass at a hundred updates a second.
    constexpr float kUpdateStep = 0.01f;
    for (float progress = m_fPassProgress;;) {
        progress = std::min(progress + kUpdateStep, 1.0f);
        const TPoint point{from.x + (to.x - from.x) * progress, from.y + (to.y - from.y) * progress};
        for (int j = 1; j <= kPlayers; ++j) {
            const TPoint& opponent = m_OpponentPositions[static_cast<size_t>(j)];
            const float dx = point.x - opponent.x;
            const float dy = point.y - opponent.y;
            if (dx * dx + dy * dy < kLostDistanceSquared)
                return StartPlayer(m_iCurState);
        }
        if (progress >= 1.0f)
            return m_iGoalBallPos;
    }
}

void TScreen_16P1::WriteState(TiXmlElement* outer)
{
    const int goal = m_iGoalBallPos;
    m_iGoalBallPos = PassEnd();
    TScene::WriteState(outer);
    m_iGoalBallPos = goal;
}

void TScreen_16P1::FinishMoves()
{
    // A frame's share of the pass: the rest of the way is met as the
    // updates would meet it, and each step moves the ball on, so this ends.
    constexpr float kFrameStep = 1.0f / 60.0f;
    while (m_iCurBallPos != m_iGoalBallPos)
        AdvancePass(kFrameStep);
    // The first update after the third level's win offers the propeller.
    while (m_iCurBallPos == kBasket && m_iGoalBallPos == kBasket && m_iCurState < kOffered)
        CompleteLevel();
    UpdateBall();
}

void TScreen_16P1::RemoveLevelTargets(int level)
{
    for (int i = 1; i <= kPlayers; ++i)
        RemoveTargetObject(LevelTarget(level, i));
}

void TScreen_16P1::AddLevelTargets(int level)
{
    for (int i = 1; i <= kPlayers; ++i)
        AddTargetObject(LevelTarget(level, i), kCursorArrow);
}

void TScreen_16P1::CompleteLevel()
{
    switch (m_iCurState) {
    case 0:
    case 1: {
        const int level = m_iCurState + 1;
        RemoveLevelTargets(level);
        AddLevelTargets(level + 1);
        m_iCurState = level;
        (void)Play(kLevelEnds[static_cast<size_t>(level - 1)]);
        ResetBall();
        ReadLevelPositions();
        // The ball shows with the new level's starting player, not in the
        // basket until the first pass.
        UpdateBall();
        break;
    }
    case 2:
        RemoveLevelTargets(3);
        RemoveTargetObject(kBasketZone);
        m_iCurState = kWon;
        (void)Play(kLevel3);
        ResetBall();
        break;
    case kWon: {
        // The solved count waits for the propeller to be taken.
        GameApp& app = App();
        SetTask("");
        if (app.m_pSoundEffects)
            app.m_pSoundEffects->PlayRandomSuccess();
        app.m_HintManager.LeaveSkipMode();
        m_iCurState = kOffered;
        AddPickableObject("inventory_screw", hxGetItemName("Screw"), kPropeller, "", true, false);
        RefreshWidgets();
        break;
    }
    default:
        break;
    }
}

// --- Clicks ------------------------------------------------------------------------

void TScreen_16P1::StartPass(int goal)
{
    // A ball under way takes no new pass; the holder clicked starts none.
    if (m_fPassProgress != 0.0f || m_iCurBallPos != m_iGoalBallPos)
        return;
    m_iGoalBallPos = goal;
    UpdateBall();
}

void TScreen_16P1::OnPlayer(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    if (name.size() <= kPlayerDigit)
        return;
    const std::optional<int> player = NumberAfter(name, std::string_view(name).substr(0, kPlayerDigit), 1, kPlayers);
    if (player)
        StartPass(*player);
}

void TScreen_16P1::OnBasket(hxWidget*)
{
    StartPass(kBasket);
}

void TScreen_16P1::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == kPropeller) {
        m_iCurState = kTaken;
        StartReturn();
        CountSolvedPuzzle();
    }
    TScene::PickableTaken(widget, std::move(record));
}

// --- The skip ------------------------------------------------------------------------

void TScreen_16P1::SolvePuzzle()
{
    // Won already: a skip called by name must not take the reward back.
    if (m_iCurState >= kWon)
        return;
    for (const char* file : kLevelEnds)
        SeekToEnd(file);
    // The level's players and the basket go with the level: an unseen ball
    // would otherwise go on passing and beeping.
    if (Playing())
        RemoveLevelTargets(m_iCurState + 1);
    RemoveTargetObject(kBasketZone);
    m_iGoalBallPos = m_iCurBallPos = kBasket;
    m_fPassProgress = 0.0f;
    m_iCurState = kWon;
    CompleteLevel();
}

// --- Save and load ------------------------------------------------------------------

void TScreen_16P1::CheckLoaded()
{
    if (m_iCurState < 0 || m_iCurState > kTaken)
        m_iCurState = 0;
    if (Playing()) {
        if (m_iGoalBallPos < 1 || m_iGoalBallPos > kBasket)
            m_iGoalBallPos = StartPlayer(m_iCurState);
    } else {
        // After the third level the ball lies in the basket; anywhere else
        // the won level would never be rewarded.
        m_iGoalBallPos = kBasket;
    }
    // A ball saved under way lands at its goal.
    m_iCurBallPos = m_iGoalBallPos;
    m_fPassProgress = 0.0f;
}

void TScreen_16P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // A full load has checked them before its positions; a flags-only one
    // is checked here.
    CheckLoaded();
}

void TScreen_16P1::AfterLoad()
{
    CheckLoaded();
    ReadLevelPositions();
    UpdateBall();
}
