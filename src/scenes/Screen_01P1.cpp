#include "scenes/Screen_01P1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/GameClock.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_01P1;

constexpr const char* kUseFirstPart = "screen\\screen_01_p1\\p1_use_lock_mechanism.xml";
constexpr const char* kUseSecondPart = "screen\\screen_01_p1\\p1_use_lock_mechanism2.xml";
constexpr const char* kWin = "screen\\screen_01_p1\\01_p1_win.xml";
constexpr const char* kFirstPart = "inventory_lock_mechanism";
constexpr const char* kSecondPart = "inventory_lock_mechanism2";
constexpr const char* kLock = "Target_use_lock_mechanism";
constexpr const char* kMove = "SE_s1p1_move";
constexpr int kTutorialStep = 12;
constexpr int kEndMusic = 20;

// A step takes a third of a second; a drag of more than 50 pixels makes
// one; a press within 50 pixels of a place's centre picks it.
constexpr float kStepsPerSecond = 3.0f;
constexpr float kReachSquared = 2500.0f;
constexpr float kCentre = 50.0f;

// --- The board ------------------------------------------------------------------

struct TPlace {
    float left;
    float top;
};

// The top-left corner of a medallion resting on each place; entry 0 is no
// place.
constexpr std::array<TPlace, T::kPlaces + 1> kPlacePos{{
    {0, 0}, {224, 177}, {450, 177}, {680, 177}, {454, 277}, {630, 277}, {317, 400}, {455, 400}, {590, 400},
}};

constexpr std::array<t_track, 8> kTracks{{
    {1, 2, 0}, {2, 3, 0}, {4, 5, 0}, {6, 7, 0}, {7, 8, 0}, {2, 4, 1}, {4, 7, 1}, {3, 5, 1},
}};

// Per record (0 the placeholder): its widget, start place and target place.
constexpr std::array<const char*, T::kMedallions + 1> kMedallionWidgets{{"", "P1", "P2", "P3", "P4", "P5"}};
constexpr std::array<int, T::kMedallions + 1> kStartPlace{{0, 8, 4, 1, 3, 6}};
constexpr std::array<int, T::kMedallions + 1> kTargetPlace{{0, 3, 1, 8, 6, 4}};

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 1> kTargets{{{kLock, kCursorAction}}};

// Registered when the puzzle starts, in this order.
constexpr std::array<TTargetRow, 14> kPuzzleTargets{{
    {"left", kCursorArrow},
    {"right", kCursorArrow},
    {"up", kCursorArrow},
    {"down", kCursorArrow},
    {"P1", kCursorHand},
    {"P2", kCursorHand},
    {"P3", kCursorHand},
    {"P4", kCursorHand},
    {"P5", kCursorHand},
    {"Target_P1_info", kCursorArrow},
    {"Target_P2_info", kCursorArrow},
    {"Target_P3_info", kCursorArrow},
    {"Target_P4_info", kCursorArrow},
    {"Target_P5_info", kCursorArrow},
}};

constexpr std::array<TItemRow, 2> kTesterItems{{
    {kFirstPart, "Lock Mechanism"},
    {kSecondPart, "Lock Mechanism 2"},
}};

constexpr std::array<const char*, 2> kLoops{{
    "screen\\screen_01_p1\\p1_loop.xml",
    "screen\\screen_01_p1\\p1_loop_rose.xml",
}};

// The end trailer closes with its own sound.
constexpr std::array<TTrailerRow, 1> kTrailers{{{"screen\\Trailer_01_p1", 1015, "SE_s1p1_end"}}};

constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_01P1_skip"};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 6> kMessages{{
    {kLock, kNothing,
     "Seems one of the gate-lock mechanism parts is absent. I think I could open the lock if I'll find it."},
    {"Target_P1_info", kAny,
     "An estate where Marisol lives, eccentric rich woman. Her face looks very similar to the thief who had "
     "stolen a chronometer from Morvane!"},
    {"Target_P2_info", kAny,
     "My husband Teodor went to the town with a mission to find a thief of dangerous chronometer-artifact. But "
     "he's gone missing."},
    // The trailing blank belongs to the text.
    {"Target_P3_info", kAny,
     "This town is famous for its clock-shop. Maybe someone there will help me to know about the chronometer? "},
    {"Target_P4_info", kAny,
     "Morvane will stay in his train. He is a mystical entity and could not go far away from his train to the "
     "world of mortals. That is why me and Teodor are helping him."},
    {"Target_P5_info", kAny,
     "Massive gate shut the way to town! I have to go there to find my husband and help Morvane to catch a "
     "dangerous thief."},
}};

// Another item on the lock does nothing: no row matches it.
constexpr std::array<TClickRow<T>, 7> kClicks{{
    {kLock, kFirstPart, &T::OnFitFirstPart},
    {kLock, kSecondPart, &T::OnFitSecondPart},
    {"P*", kAny, &T::OnSelect},
    {"left", kAny, &T::OnLeft},
    {"right", kAny, &T::OnRight},
    {"up", kAny, &T::OnUp},
    {"down", kAny, &T::OnDown},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 13> kMembers{{
    M::Bool("m_bLockMechanism1Used", &T::m_bLockMechanism1Used),
    M::Bool("m_bLockMechanism2Used", &T::m_bLockMechanism2Used),
    M::Bool("m_bMouseCaptured", &T::m_bMouseCaptured),
    M::Int("m_iMedalionID", &T::m_iMedalionID),
    M::Int("m_vMedalion0", &T::m_iSavedPlace0),
    M::Int("m_vMedalion1", &T::m_iSavedPlace1),
    M::Int("m_vMedalion2", &T::m_iSavedPlace2),
    M::Int("m_vMedalion3", &T::m_iSavedPlace3),
    M::Int("m_vMedalion4", &T::m_iSavedPlace4),
    M::Int("m_vMedalion5", &T::m_iSavedPlace5),
    M::Int("m_iDoorFlags", &T::m_iDoorFlags),
    M::Bool("m_bOnceVisited", &T::m_bOnceVisited),
    // Not saved: the walkthrough waits on it.
    M::Float("m_fStepStartTime", &T::m_fStepStartTime, 0.0f, 0.0f, false),
}};

constexpr std::array<TAnimationRow<T>, 3> kAnimations{{
    {kUseFirstPart, "p1_use_lock_mechanism"},
    {kUseSecondPart, "p1_use_lock_mechanism2"},
    {kWin, "x01_p1_win"},
}};

float Now()
{
    // 0 means "no step": a step begun at time 0 still needs a time.
    return std::max(static_cast<float>(hxGameTime()), 1e-3f);
}

bool Contains(const std::vector<int>& places, int place)
{
    return std::find(places.begin(), places.end(), place) != places.end();
}

} // namespace

bool t_medallion::PopNextPlace()
{
    if (route.empty())
        return false;
    next = route.front();
    route.erase(route.begin());
    return true;
}

TScreen_01P1::TScreen_01P1()
    : TScene(kInfo, {.targets = kTargets,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers,
                     .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    for (int n = 0; n <= kMedallions; ++n) {
        t_medallion& medallion = m_vMedalion[static_cast<size_t>(n)];
        medallion.current = medallion.next = kStartPlace[static_cast<size_t>(n)];
        medallion.widget = kMedallionWidgets[static_cast<size_t>(n)];
        const std::string number = std::to_string(n);
        m_Glow[static_cast<size_t>(n)] = medallion.widget + "_glow";
        m_Indicator[static_cast<size_t>(n)] = "P" + number + "_indicator";
        m_Light[static_cast<size_t>(n)] = medallion.widget + "_l";
        m_CorrectAnimation[static_cast<size_t>(n)] = "screen\\screen_01_p1\\P" + number + "_correct.xml";
        m_IncorrectAnimation[static_cast<size_t>(n)] = "screen\\screen_01_p1\\P" + number + "_incorrect.xml";
    }
    for (int p = 1; p <= kPlaces; ++p)
        m_PlaceLight[static_cast<size_t>(p)] = "Light_0" + std::to_string(p);
}

// --- Entering -------------------------------------------------------------------

void TScreen_01P1::OnFadeIn()
{
    m_bOnceVisited = true;
    // Left while the end trailer played: it plays again.
    if (m_iCurState == 2) {
        SetMusic(kEndMusic);
        Trailer(0)->Reset();
        Trailer(0)->Start(hxMakeFunctor(this, &T::OnEndTrailerFinished));
        App().m_Inventory.HideHud();
    }
}

// --- The lock ---------------------------------------------------------------------

void TScreen_01P1::OnFitFirstPart(hxWidget*)
{
    FitPart(m_bLockMechanism1Used, kUseFirstPart, kFirstPart);
}

void TScreen_01P1::OnFitSecondPart(hxWidget*)
{
    FitPart(m_bLockMechanism2Used, kUseSecondPart, kSecondPart);
}

void TScreen_01P1::FitPart(bool& used, const char* animation, const char* item)
{
    Sound("SE_s1p1_insert");
    used = true;
    (void)Play(animation);
    App().ConsumeInventoryItem(item);
    if (m_bLockMechanism1Used && m_bLockMechanism2Used) {
        StartMedallionPuzzle();
        RemoveTargetObject(kLock);
    }
    RefreshPuzzleWidgets();
}

void TScreen_01P1::StartMedallionPuzzle()
{
    m_iCurState = 1;
    SetTask(kInfo.task);
    App().m_HintManager.StartSkipMode(kPuzzle.skipCallback, m_fSkipPassedTime);
    App().ShowTutorialStep(kTutorialStep);
    for (const TTargetRow& target : kPuzzleTargets)
        AddTargetObject(target.widget, target.cursorKind);
}

// --- Selecting and moving ------------------------------------------------------------

void TScreen_01P1::OnSelect(hxWidget* clicked)
{
    // Only the five medallions select, and never while one is moving: the
    // running step and its route belong to the selected one.
    const std::optional<int> n = NumberAfter(clicked->GetName(), "P", 1, kMedallions);
    if (!n || m_fStepStartTime != 0.0f)
        return;
    m_iMedalionID = *n;
    m_bMouseCaptured = true;
    m_fPressX = static_cast<float>(hxMouseX());
    m_fPressY = static_cast<float>(hxMouseY());
    RefreshPuzzleWidgets();
}

bool TScreen_01P1::IsPlaceOccupied(int place) const
{
    for (int n = 1; n <= kMedallions; ++n)
        if (m_vMedalion[static_cast<size_t>(n)].current == place)
            return true;
    return false;
}

bool TScreen_01P1::MoveSolves() const
{
    if (m_iCurState != 1 || m_fStepStartTime == 0.0f || m_iMedalionID < 1 || m_iMedalionID > kMedallions)
        return false;
    for (int n = 1; n <= kMedallions; ++n) {
        const t_medallion& medallion = m_vMedalion[static_cast<size_t>(n)];
        int place = medallion.current;
        if (n == m_iMedalionID)
            place = medallion.route.empty() ? medallion.next : medallion.route.back();
        if (place != kTargetPlace[static_cast<size_t>(n)])
            return false;
    }
    return true;
}

bool TScreen_01P1::AllMedallionsPlaced() const
{
    for (int n = 1; n <= kMedallions; ++n)
        if (m_vMedalion[static_cast<size_t>(n)].current != kTargetPlace[static_cast<size_t>(n)])
            return false;
    return true;
}

void TScreen_01P1::StepSelectedMedallion(int dx, int dy)
{
    if (m_fStepStartTime != 0.0f)
        return;
    if (m_iMedalionID >= 0 && m_iMedalionID <= kMedallions) {
        t_medallion& medallion = m_vMedalion[static_cast<size_t>(m_iMedalionID)];
        const int kind = dx != 0 ? 0 : 1;
        const bool backwards = dx != 0 ? dx < 0 : dy < 0;
        for (const t_track& track : kTracks) {
            if (track.kind != kind)
                continue;
            const int from = backwards ? track.second : track.first;
            const int to = backwards ? track.first : track.second;
            if (from != medallion.current || IsPlaceOccupied(to))
                continue;
            Sound(kMove);
            medallion.next = to;
            m_fStepStartTime = Now();
            break;
        }
    }
    RefreshPuzzleWidgets();
}

std::vector<int> TScreen_01P1::CollectReachablePlaces(int start) const
{
    std::vector<int> places{start};
    bool added = true;
    while (added) {
        added = false;
        for (size_t i = 0; i < places.size(); ++i) {
            const int place = places[i];
            for (const t_track& track : kTracks) {
                const int other = track.first == place ? track.second : track.second == place ? track.first : -1;
                if (other < 0 || Contains(places, other) || IsPlaceOccupied(other))
                    continue;
                places.push_back(other);
                added = true;
            }
        }
    }
    places.erase(places.begin());
    return places;
}

bool TScreen_01P1::FindPath(int from, int to, std::vector<int>& route) const
{
    for (int pass = 0; pass < 2; ++pass) {
        for (const t_track& track : kTracks) {
            const int other = track.first == from ? track.second : track.second == from ? track.first : -1;
            if (other < 0 || IsPlaceOccupied(other) || Contains(route, other))
                continue;
            std::vector<int> candidate = route;
            candidate.push_back(other);
            if ((pass == 0 && other == to) || (pass == 1 && FindPath(other, to, candidate))) {
                route = std::move(candidate);
                return true;
            }
        }
    }
    return false;
}

bool TScreen_01P1::OnMouseDown(int x, int y, int button, int clicks)
{
    if (OnSceneMouseDown(x, y, false))
        return true;
    if (m_iCurState == 1) {
        PressOnPlace(x, y);
        AfterMove();
    }
    return m_pInventory != nullptr && m_pInventory->HandleMouseDown(x, y, button, clicks);
}

void TScreen_01P1::PressOnPlace(int x, int y)
{
    if (m_iMedalionID < 1 || m_iMedalionID > kMedallions)
        return;
    int pressed = 0;
    for (int p = 1; p <= kPlaces && pressed == 0; ++p) {
        const float dx = kPlacePos[static_cast<size_t>(p)].left + kCentre - static_cast<float>(x);
        const float dy = kPlacePos[static_cast<size_t>(p)].top + kCentre - static_cast<float>(y);
        if (dx * dx + dy * dy < kReachSquared)
            pressed = p;
    }
    if (pressed == 0)
        return;
    // During a step the route starts from the place the medallion left.
    t_medallion& medallion = m_vMedalion[static_cast<size_t>(m_iMedalionID)];
    if (!Contains(CollectReachablePlaces(medallion.current), pressed))
        return;
    std::vector<int> route;
    if (!FindPath(medallion.current, pressed, route))
        return;
    medallion.route = std::move(route);
    Sound(kMove);
    (void)medallion.PopNextPlace();
    m_fStepStartTime = Now();
}

bool TScreen_01P1::OnMouseUp(int, int, int, int)
{
    m_bMouseCaptured = false;
    return false;
}

// --- Every frame -------------------------------------------------------------------

void TScreen_01P1::UpdateScene()
{
    if (m_fStepStartTime != 0.0f)
        AdvanceStep();
    if (m_bMouseCaptured) {
        const float dx = static_cast<float>(hxMouseX()) - m_fPressX;
        const float dy = static_cast<float>(hxMouseY()) - m_fPressY;
        if (dx * dx + dy * dy > kReachSquared) {
            m_bMouseCaptured = false;
            if (std::abs(dx) > std::abs(dy))
                StepSelectedMedallion(dx > 0 ? 1 : -1, 0);
            else
                StepSelectedMedallion(0, dy > 0 ? 1 : -1);
            AfterMove();
        }
    }
    if (m_fStepStartTime == 0.0f)
        KeepDoorFlags();
}

void TScreen_01P1::PlaceWidgets(int n, float left, float top)
{
    const t_medallion& medallion = m_vMedalion[static_cast<size_t>(n)];
    const std::string* names[] = {&medallion.widget, &m_Glow[static_cast<size_t>(n)]};
    for (const std::string* name : names) {
        if (hxWidget* widget = SceneWidget(*name)) {
            widget->SetFloat("Left", left, 0);
            widget->SetFloat("Top", top, 0);
        }
    }
}

void TScreen_01P1::FinishMoves()
{
    // The player made the move: it lands, with the rest of its route, and
    // a last medallion home solves the lock.
    for (int place = 0; place <= kPlaces && m_fStepStartTime != 0.0f; ++place)
        AdvanceStep(true);
}

void TScreen_01P1::AdvanceStep(bool land)
{
    const int n = m_iMedalionID;
    if (n < 0 || n > kMedallions) {
        m_fStepStartTime = 0.0f;
        return;
    }
    t_medallion& medallion = m_vMedalion[static_cast<size_t>(n)];
    const float t =
        land ? 1.0f : std::min((static_cast<float>(hxGameTime()) - m_fStepStartTime) * kStepsPerSecond, 1.0f);
    const TPlace& from = kPlacePos[static_cast<size_t>(std::clamp(medallion.current, 0, kPlaces))];
    const TPlace& to = kPlacePos[static_cast<size_t>(std::clamp(medallion.next, 0, kPlaces))];
    PlaceWidgets(n, to.left * t + from.left * (1.0f - t), to.top * t + from.top * (1.0f - t));
    if (t < 1.0f)
        return;
    const int target = kTargetPlace[static_cast<size_t>(n)];
    if (medallion.current == target && medallion.next != target)
        (void)Play(m_IncorrectAnimation[static_cast<size_t>(n)].c_str());
    medallion.current = medallion.next;
    if (medallion.current == target)
        (void)Play(m_CorrectAnimation[static_cast<size_t>(n)].c_str());
    if (medallion.PopNextPlace()) {
        Sound(kMove);
        m_fStepStartTime = Now();
        return;
    }
    m_fStepStartTime = 0.0f;
    RefreshPuzzleWidgets();
    // The win is looked at only where a route ends.
    if (AllMedallionsPlaced()) {
        m_iMedalionID = 0;
        RefreshPuzzleWidgets();
        SolveGateLock();
    }
}

void TScreen_01P1::KeepDoorFlags()
{
    for (int n = 1; n <= kMedallions; ++n) {
        const int bit = 1 << n;
        const bool placed = m_vMedalion[static_cast<size_t>(n)].current == kTargetPlace[static_cast<size_t>(n)];
        if (placed && (m_iDoorFlags & bit) == 0) {
            (void)Play(m_CorrectAnimation[static_cast<size_t>(n)].c_str());
            m_iDoorFlags |= bit;
        } else if (!placed && (m_iDoorFlags & bit) != 0) {
            (void)Play(m_IncorrectAnimation[static_cast<size_t>(n)].c_str());
            m_iDoorFlags &= ~bit;
        }
    }
}

// --- The widgets --------------------------------------------------------------------

void TScreen_01P1::RefreshScene()
{
    if (m_iCurState >= 2)
        return;
    const bool fitted = m_bLockMechanism1Used && m_bLockMechanism2Used;
    ShowWidget(kLock, !fitted);
    if (fitted) {
        for (int n = 1; n <= kMedallions; ++n)
            ShowWidget(m_Glow[static_cast<size_t>(n)], n == m_iMedalionID);
        for (int n = 1; n <= kMedallions; ++n)
            ShowWidget(m_Indicator[static_cast<size_t>(n)], n == m_iMedalionID);
    }
    const bool resting = m_fStepStartTime == 0.0f;
    for (int n = 1; n <= kMedallions; ++n) {
        const t_medallion& medallion = m_vMedalion[static_cast<size_t>(n)];
        const TPlace& place = kPlacePos[static_cast<size_t>(std::clamp(medallion.current, 0, kPlaces))];
        PlaceWidgets(n, place.left, place.top);
        if (hxWidget* light = SceneWidget(m_Light[static_cast<size_t>(n)])) {
            light->SetFloat("Left", place.left, 0);
            light->SetFloat("Top", place.top, 0);
            light->SetProperty("Visible",
                               medallion.current == kTargetPlace[static_cast<size_t>(n)] && resting ? "1" : "0", 0);
        }
    }
    for (int p = 1; p <= kPlaces; ++p)
        ShowWidget(m_PlaceLight[static_cast<size_t>(p)], false);
    if (m_iCurState == 1 && resting && m_iMedalionID > 0 && m_iMedalionID <= kMedallions) {
        for (int p : CollectReachablePlaces(m_vMedalion[static_cast<size_t>(m_iMedalionID)].current))
            ShowWidget(m_PlaceLight[static_cast<size_t>(p)], true);
    }
}

void TScreen_01P1::FinishHiddenObjectMode()
{
    TScene::FinishHiddenObjectMode();
    RefreshPuzzleWidgets();
}

// --- Solving, skipping and the way back ---------------------------------------------------

void TScreen_01P1::SolveGateLock()
{
    (void)Play(kWin);
    for (const TTargetRow& target : kPuzzleTargets)
        RemoveTargetObject(target.widget);
    PuzzleSolved(2);
    SetMusic(kEndMusic);
    Trailer(0)->Reset();
    Trailer(0)->Start(hxMakeFunctor(this, &T::OnEndTrailerFinished));
    App().m_Inventory.HideHud();
}

void TScreen_01P1::OnEndTrailerFinished(hxWidgetEvent*)
{
    m_iCurState = 3;
    StartReturn();
    App().m_Inventory.ShowHudAtOnce();
    RefreshPuzzleWidgets();
}

void TScreen_01P1::SolvePuzzle()
{
    // A step under way ends here: it would go on for record 0, which has
    // no widget.
    m_fStepStartTime = 0.0f;
    m_iMedalionID = 0;
    for (int n = 1; n <= kMedallions; ++n) {
        t_medallion& medallion = m_vMedalion[static_cast<size_t>(n)];
        medallion.current = medallion.next = kTargetPlace[static_cast<size_t>(n)];
        medallion.route.clear();
        if (hxAnimationContainer* correct =
                g_pAnimationManager != nullptr
                    ? g_pAnimationManager->GetAnimation(m_CorrectAnimation[static_cast<size_t>(n)].c_str())
                    : nullptr)
            correct->SeekToEnd();
    }
    // The door flags stay: the next frame plays "correct" for every
    // medallion whose bit was clear.
    RefreshPuzzleWidgets();
    SolveGateLock();
}

// --- Hints and the work query ---------------------------------------------------------

bool TScreen_01P1::HasUnfittedPart()
{
    return m_pInventory != nullptr && ((!m_bLockMechanism1Used && m_pInventory->HasItem(kFirstPart)) ||
                                       (!m_bLockMechanism2Used && m_pInventory->HasItem(kSecondPart)));
}

std::optional<bool> TScreen_01P1::HintInScene()
{
    // The medallions get no hint: the button skips while they are played.
    if (!HasUnfittedPart())
        return std::nullopt;
    PointHintAt(kLock);
    return true;
}

bool TScreen_01P1::HasOwnWork()
{
    return HasUnfittedPart() || m_iCurState == 1 || m_iCurState == 2;
}

// --- Save and load ------------------------------------------------------------------

int* TScreen_01P1::SavedPlace(int record)
{
    std::array<int*, kMedallions + 1> places{&m_iSavedPlace0, &m_iSavedPlace1, &m_iSavedPlace2,
                                             &m_iSavedPlace3, &m_iSavedPlace4, &m_iSavedPlace5};
    return places[static_cast<size_t>(record)];
}

TMemberSlot TScreen_01P1::FindMember(std::string_view name)
{
    // The places answer live, not as last saved.
    if (const std::optional<int> record = NumberAfter(name, "m_vMedalion", 0, kMedallions))
        return {TMemberType::Int, &m_vMedalion[static_cast<size_t>(*record)].current};
    return TScene::FindMember(name);
}

int TScreen_01P1::PlaceAfterMove(int record) const
{
    // A step or route under way is the player's move: it counts as made.
    const t_medallion& medallion = m_vMedalion[static_cast<size_t>(record)];
    if (record < 1 || record != m_iMedalionID || m_fStepStartTime == 0.0f)
        return medallion.current;
    return medallion.route.empty() ? medallion.next : medallion.route.back();
}

void TScreen_01P1::WriteState(TiXmlElement* outer)
{
    // A save in the middle of a move keeps the move, landed: the load
    // shows the medallion where it was going, and one that completes the
    // board solves the lock there.
    for (int n = 0; n <= kMedallions; ++n)
        *SavedPlace(n) = PlaceAfterMove(n);
    TScene::WriteState(outer);
}

void TScreen_01P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    if (flagsOnly)
        TakeOverSavedPlaces();
}

void TScreen_01P1::AfterLoad()
{
    TakeOverSavedPlaces();
    for (int n = 1; n <= kMedallions; ++n) {
        if (m_vMedalion[static_cast<size_t>(n)].current != kTargetPlace[static_cast<size_t>(n)] ||
            g_pAnimationManager == nullptr)
            continue;
        if (hxAnimationContainer* correct =
                g_pAnimationManager->GetAnimation(m_CorrectAnimation[static_cast<size_t>(n)].c_str()))
            correct->SeekToEnd();
    }
    RefreshPuzzleWidgets();
    // Saved during the step that solves: the lock opens now.
    if (m_iCurState == 1 && AllMedallionsPlaced()) {
        m_iMedalionID = 0;
        SolveGateLock();
    }
}

void TScreen_01P1::TakeOverSavedPlaces()
{
    // A save holds no press position: an armed drag would step at once.
    m_bMouseCaptured = false;
    if (m_iMedalionID < 0 || m_iMedalionID > kMedallions)
        m_iMedalionID = 1;
    // Five medallions on five different real places, or all back to start.
    bool valid = true;
    for (int n = 1; n <= kMedallions && valid; ++n) {
        const int place = *SavedPlace(n);
        valid = place >= 1 && place <= kPlaces;
        for (int other = 1; other < n && valid; ++other)
            valid = *SavedPlace(other) != place;
    }
    for (int n = 0; n <= kMedallions; ++n) {
        t_medallion& medallion = m_vMedalion[static_cast<size_t>(n)];
        medallion.current = n == 0 ? 0 : valid ? *SavedPlace(n) : kStartPlace[static_cast<size_t>(n)];
        medallion.next = medallion.current;
        medallion.route.clear();
    }
    // Bits 1-5, one a medallion.
    m_iDoorFlags = valid ? m_iDoorFlags & 0x3E : 0;
    // Motion is not saved: whatever ran before the load has stopped.
    m_fStepStartTime = 0.0f;
}
