#include "scenes/Screen_14.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "gameplay/ZoomScreenFrame.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_14;

constexpr TGameState kStart = 9;
constexpr TGameState kFruitStreet = 15;
constexpr TGameState kShop = 27;
constexpr TGameState kCaptiveRoom = 32;

constexpr const char* kWrench = "inventory_wrench";
constexpr const char* kStick = "inventory_stick";
constexpr const char* kGnome = "inventory_gnome";
constexpr const char* kKnocker = "inventory_knocker";

constexpr const char* kFrozen = "screen\\screen_14\\C_loop_frozen.xml";
constexpr const char* kFrozen2 = "screen\\screen_14\\C_loop_frozen2.xml";
constexpr const char* kFrozen3 = "screen\\screen_14\\C_loop_frozen3.xml";
constexpr const char* kUseC = "screen\\screen_14\\use_C.xml";
constexpr const char* kUseRC = "screen\\screen_14\\use_R_C.xml";
constexpr const char* kUseC2 = "screen\\screen_14\\use_C2.xml";
constexpr const char* kLeaves = "screen\\screen_14\\zoom_1\\z1_click_leaves.xml";
constexpr const char* kUseGnome = "screen\\screen_14\\zoom_1\\z1_use_gnome.xml";
constexpr const char* kWin = "screen\\screen_14\\zoom_1\\z1_win.xml";
constexpr const char* kLadder = "screen\\screen_14\\zoom_2\\z2_ladder.xml";
constexpr const char* kUseStick = "screen\\screen_14\\zoom_3\\z3_use_stick.xml";
constexpr const char* kUseKnocker = "screen\\screen_14\\zoom_4\\z4_use_knocker.xml";
constexpr const char* kKnock = "screen\\screen_14\\zoom_4\\z4_knock-knock.xml";
constexpr std::array<const char*, 3> kBolts{{
    "screen\\screen_14\\zoom_2\\z2_bolt1.xml",
    "screen\\screen_14\\zoom_2\\z2_bolt2.xml",
    "screen\\screen_14\\zoom_2\\z2_bolt3.xml",
}};
// The frozen loop of each channel's zone.
constexpr std::array<const char*, 2> kZoneLoops{{kFrozen, kFrozen2}};

constexpr const char* kTimeDistortion = "I feel time distortion here...";

// --- The field game's widgets ---------------------------------------------------------

constexpr const char* kCellPrefix = "z1_Target_X";
// By widget number n (1..9), down the columns.
constexpr std::array<const char*, 9> kCellTargets{{
    "z1_Target_X1", "z1_Target_X2", "z1_Target_X3", "z1_Target_X4", "z1_Target_X5",
    "z1_Target_X6", "z1_Target_X7", "z1_Target_X8", "z1_Target_X9",
}};
constexpr std::array<const char*, 9> kTokens{{
    "z1_X1", "z1_X2", "z1_X3", "z1_X4", "z1_X5", "z1_X6", "z1_X7", "z1_X8", "z1_X9",
}};
// The player's five ladybirds in stock.
constexpr std::array<const char*, 5> kStock{{"z1_p1", "z1_p2", "z1_p3", "z1_p4", "z1_p5"}};
constexpr const char* kShown = "0xFFffFFff";
constexpr const char* kHidden = "0";
// A lost or drawn match stays on show this long (game clock).
constexpr float kShowSeconds = 1.0f;
// The share of the gnome's moves that take the first gap whatever stands.
constexpr float kCarelessShare = 0.85f;

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 4> kCloseUps{{
    {"screen\\screen_14\\zoom_1\\layout.xml", 1, 220, 470, nullptr},  // the leaves and the field
    {"screen\\screen_14\\zoom_2\\layout.xml", 2, 990, 320, nullptr},  // the ladder's bolts
    {"screen\\screen_14\\zoom_3\\layout.xml", 1, 810, 485, nullptr},  // the gnome and the wrench
    {"screen\\screen_14\\zoom_4\\layout.xml", 2, 130, 330, nullptr},  // the door
}};

// The close-up entries come with the stages; the field's cells with the game.
constexpr std::array<TTargetRow, 11> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_screen_15", kCursorGoForward},
    {"Target_SA", kCursorAction},
    {"z1_click_leaves", kCursorAction},
    {"z1_Target_use_gnome", kCursorAction},
    {"z2_Target_click", kCursorArrow},
    {"z2_Target_1", kCursorAction},
    {"z2_Target_2", kCursorAction},
    {"z2_Target_3", kCursorAction},
    {"z3_Target_1", kCursorAction},
    {"z4_Target_use_knocker", kCursorAction},
}};

constexpr std::array<TExitRow, 2> kExits{{
    {"Target_Back", kFruitStreet},
    {"Target_screen_15", kCaptiveRoom, true},
}};

constexpr std::array<TPickableRow, 1> kPickables{{{kWrench, "Wrench", "z3_wrench", ""}}};

constexpr std::array<TItemRow, 4> kTesterItems{{
    {kWrench, "Wrench"},
    {kStick, "Stick"},
    {kGnome, "Gnome"},
    {kKnocker, "Knocker"},
}};

constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_14\\loop_window_fire_idle.xml",
    "screen\\screen_14\\loop.xml",
    "screen\\screen_14\\loop_cloud.xml",
}};

constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_14_1", 1141},
    {"screen\\Trailer_14_Isadel_2", 1142},
}};

// --- The click table ------------------------------------------------------------

// The exits and the close-up entries are the frame's; a held item no row
// names does nothing.
constexpr std::array<TClickRow<T>, 21> kClicks{{
    {"z2_Target_click", kAny, &T::OnStairs},
    {"z2_Target_1", kNothing, &T::OnBoltBare},
    {"z2_Target_1", kWrench, &T::OnBoltWrench},
    {"z2_Target_2", kNothing, &T::OnBoltBare},
    {"z2_Target_2", kWrench, &T::OnBoltWrench},
    {"z2_Target_3", kNothing, &T::OnBoltBare},
    {"z2_Target_3", kWrench, &T::OnBoltWrench},
    {"z3_Target_1", kNothing, &T::OnGnomeFar},
    {"z3_Target_1", kStick, &T::OnStick},
    {"z1_click_leaves", kAny, &T::OnLeaves},
    {"z1_Target_puzzles", kAny, &T::OnLadybirds},
    {"z1_Target_use_gnome", kNothing, &T::OnGnomePlaceBare},
    {"z1_Target_use_gnome", kGnome, &T::OnGnomePlace},
    {"z1_Target_X*", kAny, &T::OnFieldCell},
    {"z4_Target_use_knocker", kNothing, &T::OnDoorBare},
    {"z4_Target_use_knocker", kKnocker, &T::OnFitKnocker},
    {"Target_SA", kNothing, &T::OnFrozenZone},
    {"Target_SA", kHeldChronometer, &T::OnFirstZone},
    {"Target_SA_b", kNothing, &T::OnFrozenZone},
    {"Target_SA_b", kHeldChronometer, &T::OnSecondZone},
    {"Target_SA2", kAny, &T::OnUnfreezeZone},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 27> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bZoom4", &T::m_bZoom4),
    M::Bool("m_bWrenchUsed0", &T::m_bWrenchUsed0),
    M::Bool("m_bWrenchUsed1", &T::m_bWrenchUsed1),
    M::Bool("m_bWrenchUsed2", &T::m_bWrenchUsed2),
    M::Bool("m_bStickUsed", &T::m_bStickUsed),
    M::Bool("m_bGnomeTaken", &T::m_bGnomeTaken),
    M::Bool("m_bLeavesClicked", &T::m_bLeavesClicked),
    M::Bool("m_bGnomeUsed", &T::m_bGnomeUsed),
    M::Bool("m_bKnockerTaken", &T::m_bKnockerTaken),
    M::Int("m_iCurStep", &T::m_iCurStep, 0, 5),
    // A cell holds 0 (empty), 1 (a ladybird) or 8 (the gnome's mark); a
    // read that is none of them is empty (KeepMarksOnly), not clamped.
    M::Int("m_iField00", &T::m_iField00),
    M::Int("m_iField01", &T::m_iField01),
    M::Int("m_iField02", &T::m_iField02),
    M::Int("m_iField10", &T::m_iField10),
    M::Int("m_iField11", &T::m_iField11),
    M::Int("m_iField12", &T::m_iField12),
    M::Int("m_iField20", &T::m_iField20),
    M::Int("m_iField21", &T::m_iField21),
    M::Int("m_iField22", &T::m_iField22),
    M::Bool("m_bKnockerUsed", &T::m_bKnockerUsed),
    M::Bool("m_bKnockKnockClicked", &T::m_bKnockKnockClicked),
    M::Bool("m_bOnceLost", &T::m_bOnceLost),
    M::Bool("m_bWrenchTaken", &T::m_bWrenchTaken),
    M::Bool("m_bZ2LadderPlayed", &T::m_bZ2LadderPlayed),
}};

constexpr std::array<TAnimationRow<T>, 16> kAnimations{{
    {kUseC, "use_C", &T::OnTimeStoppedFirst},
    {kUseRC, "use_R_C", &T::OnTimeStoppedSecond},
    {kUseC2, "use_C2", &T::OnTimeUnfrozen},
    {kFrozen, "C_loop_frozen"},
    {kFrozen2, "C_loop_frozen2"},
    {kFrozen3, "C_loop_frozen3"},
    {kLeaves, "z1_click_leaves", &T::OpenFieldGame},
    {kUseGnome, "z1_use_gnome", &T::OpenFieldGame},
    {kWin, "z1_win"},
    {kBolts[0], "z2_bolt1", &T::OnBoltRemoved},
    {kBolts[1], "z2_bolt2", &T::OnBoltRemoved},
    {kBolts[2], "z2_bolt3", &T::OnBoltRemoved},
    {kLadder, "z2_ladder"},
    {kUseStick, "z3_use_stick"},
    {kUseKnocker, "z4_use_knocker"},
    {kKnock, "z4_knock-knock"},
}};

constexpr std::array<std::array<int T::*, 3>, 3> kField{{
    {{&T::m_iField00, &T::m_iField01, &T::m_iField02}},
    {{&T::m_iField10, &T::m_iField11, &T::m_iField12}},
    {{&T::m_iField20, &T::m_iField21, &T::m_iField22}},
}};

using Cell = TScreen_14::TCell;

// The field's eight lines in the order every line test walks them: the
// diagonals, the rows, the columns.
constexpr std::array<std::array<Cell, 3>, 8> kLines{{
    {{{0, 0}, {1, 1}, {2, 2}}},
    {{{0, 2}, {1, 1}, {2, 0}}},
    {{{0, 0}, {0, 1}, {0, 2}}},
    {{{1, 0}, {1, 1}, {1, 2}}},
    {{{2, 0}, {2, 1}, {2, 2}}},
    {{{0, 0}, {1, 0}, {2, 0}}},
    {{{0, 1}, {1, 1}, {2, 1}}},
    {{{0, 2}, {1, 2}, {2, 2}}},
}};
constexpr std::array<Cell, 9> kReadingOrder{{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}};
constexpr std::array<Cell, 4> kCorners{{{0, 0}, {0, 2}, {2, 0}, {2, 2}}};
constexpr Cell kCentre{1, 1};

constexpr int kTwoLadybirds = 2;
constexpr int kPlayerRow = 3;
constexpr int kTwoMarks = 16;
constexpr int kGnomeRow = 24;

} // namespace

TScreen_14::TScreen_14()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // The echoes play no sounds of their own.
    AddChronoChannel("screen\\screen_14\\chrono\\", {"", "", "", ""}, hxMakeFunctor(this, &T::PlayEnergySound));
    AddChronoChannel("screen\\screen_14\\chrono_R\\", {"", "", "", ""}, hxMakeFunctor(this, &T::PlayEnergySound));
}

bool& TScreen_14::BoltFlag(int n)
{
    return n == 1 ? m_bWrenchUsed0 : n == 2 ? m_bWrenchUsed1 : m_bWrenchUsed2;
}

int& TScreen_14::Field(int r, int c)
{
    return this->*kField[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

int TScreen_14::Field(int r, int c) const
{
    return this->*kField[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

std::optional<std::string> TScreen_14::EchoWidget(int n)
{
    if (n < 1 || n > kEchoes)
        return std::nullopt;
    return "C_Target_item_" + std::to_string(n);
}

std::optional<int> TScreen_14::FirstMissingEcho(int foundFlags)
{
    for (int n = 1; n <= kEchoes; ++n)
        if ((foundFlags & (1 << n)) == 0)
            return n;
    return std::nullopt;
}

// --- Entering -------------------------------------------------------------------------

void TScreen_14::AddEnterRecords()
{
    // Before the load, which restores the loop as it was saved.
    (void)Play(kFrozen, nullptr, true);
}

// --- The time zones ---------------------------------------------------------------------

void TScreen_14::OnFrozenZone(hxWidget*)
{
    App().ShowTimeFrozenMessage();
}

void TScreen_14::TakeChronometer()
{
    SetAmbience(1);
    m_RandomEvents.Clear();
    App().m_Cursor.CancelFailFeedback();
    App().m_Cursor.AttachItem(nullptr, 0, true);
}

void TScreen_14::OpenZone(int channel)
{
    TakeChronometer();
    StopAnimation(kZoneLoops[static_cast<size_t>(channel)]);
    OpenChronoChannel(channel);
    RefreshSceneWidgets();
}

void TScreen_14::OnFirstZone(hxWidget*)
{
    OpenZone(0);
}

void TScreen_14::OnSecondZone(hxWidget*)
{
    OpenZone(1);
}

void TScreen_14::PlayEnergySound(hxWidgetEvent*)
{
    Sound("SE_s1_energy");
}

void TScreen_14::UseChronometer(int)
{
    if (m_iCurState == 0) {
        m_iCurState = 1;
        (void)Play(kUseC, hxMakeFunctor(this, &T::OnTimeStoppedFirst));
        RemoveTargetObject("Target_SA");
        AddTargetObject("Target_SA_b", kCursorAction);
    } else if (m_iCurState == 1) {
        m_iCurState = 2;
        (void)Play(kUseRC, hxMakeFunctor(this, &T::OnTimeStoppedSecond));
        RemoveTargetObject("Target_SA_b");
        AddTargetObject("Target_SA2", kCursorAction);
        AddTargetObject("Target_zoom_2", kCursorZoom);
        AddTargetObject("Target_zoom_3", kCursorZoom);
    }
    SetTask("");
}

void TScreen_14::OnTimeStoppedFirst(hxWidgetEvent*)
{
    ShowMessage("Ugh! I've stopped the time at the very last moment.");
    (void)Play(kFrozen2, nullptr, true);
}

void TScreen_14::OnTimeStoppedSecond(hxWidgetEvent*)
{
    (void)Play(kFrozen3, nullptr, true);
}

void TScreen_14::OnChronoClose(hxWidgetEvent* event)
{
    if (!IsChronoChannelFinished())
        return;
    const int channel = m_iChronoChannel;
    const bool complete = channel >= 0 && static_cast<size_t>(channel) < m_ChronoChannels.size() &&
                          m_ChronoChannels[static_cast<size_t>(channel)].IsComplete();
    TScene::OnChronoClose(event);
    // Closed before its search was done: the zone is still frozen and
    // looks it again.
    if (!complete && channel >= 0 && static_cast<size_t>(channel) < kZoneLoops.size())
        (void)Play(kZoneLoops[static_cast<size_t>(channel)], nullptr, true);
    SetTask("");
    RefreshSceneWidgets();
}

void TScreen_14::RefreshChronoItems(hxWidgetEvent* event)
{
    TScene::RefreshChronoItems(event);
    App().ShowTutorialStep(3);
}

void TScreen_14::OnUnfreezeZone(hxWidget*)
{
    GameApp& app = App();
    if (!m_bZ2LadderPlayed) {
        // Whatever is held goes back to the bar.
        app.m_Cursor.CancelFailFeedback();
        app.m_Cursor.AttachItem(nullptr, 0, true);
        ShowMessage("I need to rescure these fire fighters before unfreezing.");
        return;
    }
    const std::string held = Held();
    if (held.empty()) {
        app.ShowTimeFrozenMessage();
        return;
    }
    if (held != kHeldChronometer)
        return;
    TakeChronometer();
    m_iCurState = 3;
    StopAnimation(kFrozen3);
    (void)Play(kUseC2, hxMakeFunctor(this, &T::OnTimeUnfrozen));
    RemoveTargetObject("Target_SA2");
    RefreshSceneWidgets();
}

void TScreen_14::OnTimeUnfrozen(hxWidgetEvent*)
{
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_zoom_4", kCursorZoom);
}

// --- Close-up 2: the ladder's bolts ------------------------------------------------------

void TScreen_14::OnStairs(hxWidget*)
{
    ShowMessage("The stairs are screwed to the base.");
    (void)Play("screen\\screen_14\\zoom_2\\z2_click.xml");
}

void TScreen_14::OnBoltBare(hxWidget*)
{
    ShowMessage("I can't unscrew it with bare hands.");
}

void TScreen_14::OnBoltWrench(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    const std::optional<int> n = NumberAfter(name, "z2_Target_", 1, 3);
    if (!n)
        return;
    BoltFlag(*n) = true;
    (void)Play(kBolts[static_cast<size_t>(*n - 1)], hxMakeFunctor(this, &T::OnBoltRemoved));
    // The wrench stays in the bar until the third bolt is out.
    App().ConsumeInventoryItem(kWrench);
    RemoveTargetObject(name);
    RefreshSceneWidgets();
}

void TScreen_14::OnBoltRemoved(hxWidgetEvent*)
{
    // Every bolt's end after the third click would bring the ladder again.
    if (!AllBoltsOut() || m_bZ2LadderPlayed)
        return;
    m_bZ2LadderPlayed = true;
    (void)Play(kLadder, hxMakeFunctor(this, &T::OnLadderShown));
    CloseUpEmptied(2);
}

void TScreen_14::OnLadderShown(hxWidgetEvent*)
{
    ShowMessage("Hm... I wonder what happen if I unfreeze time now.");
}

// --- Close-up 3: the gnome out of reach and the wrench ------------------------------------

void TScreen_14::OnGnomeFar(hxWidget*)
{
    ShowMessage("Gnome is too far I can't reach it.");
    (void)Play("screen\\screen_14\\zoom_3\\z3_click.xml");
}

void TScreen_14::OnStick(hxWidget*)
{
    m_bStickUsed = true;
    (void)Play(kUseStick);
    App().ConsumeInventoryItem(kStick);
    RemoveTargetObject("z3_Target_1");
    RefreshSceneWidgets();
    AddPickableObject(kGnome, hxGetItemName("Gnome"), "z3_gnome", "", true, false);
}

// --- Close-up 1: the leaves, the gnome at the field ----------------------------------------

void TScreen_14::OnLeaves(hxWidget*)
{
    m_bLeavesClicked = true;
    (void)Play(kLeaves, hxMakeFunctor(this, &T::OpenFieldGame));
    RemoveTargetObject("z1_click_leaves");
    RefreshSceneWidgets();
    AddTargetObject("z1_Target_puzzles", kCursorAction);
}

void TScreen_14::OnLadybirds(hxWidget*)
{
    ShowMessage(m_bGnomeUsed ? "I'd better try to win in tic-tac-toe game with this gnome if I want to come into "
                               "irishman house."
                             : "I could use this ladybirds as improvised tokens to play tic-tac-toe if I'll find a "
                               "gnome opponent for me.");
}

void TScreen_14::OnGnomePlaceBare(hxWidget*)
{
    ShowMessage("Hmm... I think a second garden gnome was here.");
}

void TScreen_14::OnGnomePlace(hxWidget*)
{
    m_bGnomeUsed = true;
    (void)Play(kUseGnome, hxMakeFunctor(this, &T::OpenFieldGame));
    App().ConsumeInventoryItem(kGnome);
    RemoveTargetObject("z1_Target_use_gnome");
    RefreshSceneWidgets();
}

void TScreen_14::OpenFieldGame(hxWidgetEvent*)
{
    if (m_bLeavesClicked && m_bGnomeUsed)
        AddCellTargets();
}

// --- Close-up 1: the field game against the gnome -------------------------------------------

namespace {

int LineSum(const TScreen_14& scene, const std::array<Cell, 3>& line)
{
    int sum = 0;
    for (const Cell& cell : line)
        sum += scene.Field(cell.row, cell.column);
    return sum;
}

bool AnyLineSums(const TScreen_14& scene, int sum)
{
    for (const auto& line : kLines)
        if (LineSum(scene, line) == sum)
            return true;
    return false;
}

// The gap of the first line, in line order, that sums to `sum`.
std::optional<Cell> GapOfFirstLine(const TScreen_14& scene, int sum)
{
    for (const auto& line : kLines) {
        if (LineSum(scene, line) != sum)
            continue;
        for (const Cell& cell : line)
            if (scene.Field(cell.row, cell.column) == TScreen_14::kEmpty)
                return cell;
    }
    return std::nullopt;
}

template <size_t N>
std::optional<Cell> FirstEmpty(const TScreen_14& scene, const std::array<Cell, N>& cells)
{
    for (const Cell& cell : cells)
        if (scene.Field(cell.row, cell.column) == TScreen_14::kEmpty)
            return cell;
    return std::nullopt;
}

} // namespace

bool TScreen_14::HasPlayerWon() const
{
    return AnyLineSums(*this, kPlayerRow);
}

bool TScreen_14::HasGnomeWon() const
{
    return AnyLineSums(*this, kGnomeRow);
}

std::optional<TScreen_14::TCell> TScreen_14::FindGnomeWin() const
{
    return GapOfFirstLine(*this, kTwoMarks);
}

std::optional<TScreen_14::TCell> TScreen_14::FindPlayerThreat() const
{
    return GapOfFirstLine(*this, kTwoLadybirds);
}

void TScreen_14::AddCellTargets()
{
    // The base lists a target once, whatever asks again.
    for (const char* target : kCellTargets)
        AddTargetObject(target, kCursorArrow);
}

void TScreen_14::MakeGnomeMove()
{
    MakeGnomeMove(Platform::NextRandom());
}

void TScreen_14::MakeGnomeMove(int draw)
{
    std::optional<Cell> cell;
    if (static_cast<float>(draw) * (1.0f / 32767.0f) > kCarelessShare)
        cell = FirstEmpty(*this, kReadingOrder);
    if (!cell)
        cell = FindGnomeWin();
    if (!cell)
        cell = FindPlayerThreat();
    if (!cell && Field(kCentre) == kEmpty)
        cell = kCentre;
    if (!cell)
        cell = FirstEmpty(*this, kCorners);
    if (!cell)
        cell = FirstEmpty(*this, kReadingOrder);
    if (!cell)
        return;
    Field(*cell) = kGnomeMark;
    // A mark stays: its cell takes no ladybird over it.
    RemoveTargetObject(kCellTargets[static_cast<size_t>(WidgetOfCell(*cell) - 1)]);
}

void TScreen_14::OnFieldCell(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    const std::optional<int> n = NumberAfter(name, kCellPrefix, 1, 9);
    // A finished match on show, a won game (kept for good) and a taken
    // cell take no ladybird.
    if (!n || m_fFieldRestartTime != 0.0f || HasPlayerWon())
        return;
    int& cell = Field(CellOfWidget(*n));
    if (cell != kEmpty)
        return;
    cell = kLadybird;
    RemoveTargetObject(name);
    ++m_iCurStep;
    if (HasPlayerWon()) {
        WinFieldGame();
        return;
    }
    MakeGnomeMove();
    if (HasGnomeWon() || !FirstEmpty(*this, kReadingOrder))
        m_fFieldRestartTime = static_cast<float>(hxGameTime()) + kShowSeconds;
    // The finished match stays in view until the show ends.
    RefreshSceneWidgets();
    if (m_fFieldRestartTime == 0.0f)
        return;
    m_iCurStep = 0;
    for (const Cell& each : kReadingOrder)
        Field(each) = kEmpty;
    AddCellTargets();
}

void TScreen_14::UpdateScene()
{
    if (m_fFieldRestartTime == 0.0f || hxGameTime() <= m_fFieldRestartTime)
        return;
    m_bOnceLost = true;
    m_fFieldRestartTime = 0.0f;
    RefreshSceneWidgets();
}

void TScreen_14::WriteState(TiXmlElement* outer)
{
    const bool lost = m_bOnceLost;
    if (m_fFieldRestartTime != 0.0f)
        m_bOnceLost = true;
    TScene::WriteState(outer);
    m_bOnceLost = lost;
}

void TScreen_14::WinFieldGame()
{
    (void)Play(kWin);
    for (const char* target : kCellTargets)
        RemoveTargetObject(target);
    AddPickableObject(kKnocker, hxGetItemName("Knocker"), "z1_knocker", "z1_Particle_knocker", true, false);
    RefreshSceneWidgets();
    BeginEnding();
}

bool TScreen_14::HintField()
{
    if (!m_bOnceLost) {
        PointHintAt("z1_Target_X5");
        return true;
    }
    // Whatever stood on the main diagonal; the match's count and show stay.
    Field(0, 0) = Field(1, 1) = Field(2, 2) = kLadybird;
    RefreshSceneWidgets();
    WinFieldGame();
    return true;
}

void TScreen_14::ShowField()
{
    if (HasPlayerWon()) {
        // The win shows the knocker; the tokens stay hidden for good.
        for (const char* token : kTokens)
            SetWidget(token, "Color", kHidden);
        return;
    }
    for (int n = 1; n <= 9; ++n) {
        const int value = Field(CellOfWidget(n));
        const char* token = kTokens[static_cast<size_t>(n - 1)];
        SetWidget(token, "Color", value > kEmpty ? kShown : kHidden);
        // Frame 1 the ladybird, 2 the gnome's mark (an empty cell is unseen).
        if (hxWidget* widget = SceneWidget(token))
            widget->SetInt("TileAnimFrameIndex", value == kLadybird ? 1 : 2, 0);
    }
    const int placed = std::clamp(m_iCurStep, 0, static_cast<int>(kStock.size()));
    for (int k = 0; k < static_cast<int>(kStock.size()); ++k)
        SetWidget(kStock[static_cast<size_t>(k)], "Color", k < placed ? kHidden : kShown);
}

// --- Close-up 4: the door ---------------------------------------------------------------------

void TScreen_14::OnDoorBare(hxWidget*)
{
    if (!m_bKnockerUsed) {
        ShowMessage("Polite people knock before entering the house. But knocker seams to fall away somenwhere from "
                    "its place.");
        return;
    }
    m_bKnockKnockClicked = true;
    (void)Play(kKnock);
    RemoveTargetObject("z4_Target_use_knocker");
    CloseUpEmptied(4);
    RefreshSceneWidgets();
}

void TScreen_14::OnFitKnocker(hxWidget*)
{
    m_bKnockerUsed = true;
    (void)Play(kUseKnocker);
    App().ConsumeInventoryItem(kKnocker);
    RefreshSceneWidgets();
}

// --- Items taken -------------------------------------------------------------------------

void TScreen_14::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    const std::string& name = record.widgetName;
    if (name == "z1_knocker") {
        m_bKnockerTaken = true;
        CloseUpEmptied(1);
    } else if (name == "z3_gnome") {
        m_bGnomeTaken = true;
        if (m_bWrenchTaken)
            CloseUpEmptied(3);
    } else if (name == "z3_wrench") {
        m_bWrenchTaken = true;
        if (m_bGnomeTaken)
            CloseUpEmptied(3);
    }
    TScene::PickableTaken(widget, record);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_14::RefreshScene()
{
    // The base hides every sparkle after this when the option is off.
    ShowWidget("Particle_zoom_1", !m_bKnockerTaken);
    ShowWidget("Particle_zoom_2", !AllBoltsOut());
    ShowWidget("Particle_zoom_3", !m_bGnomeTaken);
    ShowWidget("Particle_zoom_4", !m_bKnockKnockClicked);
    ShowField();
    ShowWidget("Target_zoom_1", !m_bKnockerTaken);
    ShowWidget("Target_zoom_4", !m_bKnockKnockClicked);
    SetWidget("Target_screen_15", "IgnoreMouseClicks", m_bKnockKnockClicked ? "0" : "1");
    ShowWidget("gnom_z1", m_bGnomeUsed);
    ShowWidget("knocker_z1", m_bKnockerUsed);
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_14::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintTime())
        return *result;
    if (const std::optional<bool> result = HintEntries())
        return *result;
    if (HintReadyComplexItem())
        return false;
    if (m_bKnockKnockClicked && HasWorkFrom(SceneId(), GetSceneIdOfState(kCaptiveRoom))) {
        PointHintAt("Target_screen_15");
        return false;
    }
    HintFallback();
    return false;
}

std::optional<bool> TScreen_14::HintInZoom(int k)
{
    switch (k) {
    case 1:
        if (!m_bGnomeUsed && HasItem(kGnome)) {
            PointHintAt("z1_Target_use_gnome");
            return true;
        }
        if (!m_bLeavesClicked) {
            PointHintAt("z1_click_leaves");
            return true;
        }
        if (m_bGnomeUsed && !HasPlayerWon())
            return HintField();
        if (HasPlayerWon() && !m_bKnockerTaken)
            return true;
        return std::nullopt;
    case 2:
        for (int n = 1; n <= 3; ++n) {
            if (!BoltFlag(n) && HasItem(kWrench)) {
                PointHintAt("z2_Target_" + std::to_string(n));
                return true;
            }
        }
        return std::nullopt;
    case 3:
        if (!m_bStickUsed && HasItem(kStick)) {
            PointHintAt("z3_Target_1");
            return true;
        }
        if (m_bStickUsed && !m_bGnomeTaken)
            return true;
        return std::nullopt;
    case 4:
        if ((!m_bKnockerUsed && HasItem(kKnocker)) || (m_bKnockerUsed && !m_bKnockKnockClicked)) {
            PointHintAt("z4_Target_use_knocker");
            return true;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<bool> TScreen_14::HintTime()
{
    if (m_iChronoChannel >= 0 && static_cast<size_t>(m_iChronoChannel) < m_ChronoChannels.size()) {
        const t_chrono_channel& channel = m_ChronoChannels[static_cast<size_t>(m_iChronoChannel)];
        // A mask with all four echoes set names none to drag to.
        if (channel.iItemFoundCount < channel.iItemTotalCount) {
            if (const std::optional<int> n = FirstMissingEcho(channel.iItemFoundFlags)) {
                DragHintTo(*EchoWidget(*n));
                return true;
            }
        }
    }
    if (m_iCurState == 0) {
        PointHintAt("Target_SA");
        return true;
    }
    if (m_iCurState == 1) {
        PointHintAt("Target_SA_b");
        return true;
    }
    if (m_iCurState == 2 && m_bZ2LadderPlayed) {
        ShowMessage(kTimeDistortion);
        PointHintAt("GAMEMENU_L_SS_button");
        DragHintTo("Target_SA2");
        return true;
    }
    return std::nullopt;
}

std::optional<bool> TScreen_14::HintEntries()
{
    const bool unfrozen = m_iCurState >= 3;
    const bool reachable = m_iCurState >= 2;
    const char* entry = nullptr;
    if ((unfrozen && !m_bGnomeUsed && HasItem(kGnome)) || (unfrozen && !m_bLeavesClicked) ||
        (m_bLeavesClicked && m_bGnomeUsed && !HasPlayerWon()) || (HasPlayerWon() && !m_bKnockerTaken))
        entry = "Target_zoom_1";
    else if (reachable && !m_bWrenchTaken)
        entry = "Target_zoom_3";  // the wrench still lies there
    else if (reachable && !AllBoltsOut() && HasItem(kWrench))
        entry = "Target_zoom_2";
    else if ((reachable && !m_bStickUsed && HasItem(kStick)) || (m_bStickUsed && !m_bGnomeTaken))
        entry = "Target_zoom_3";
    else if ((unfrozen && !m_bKnockerUsed && HasItem(kKnocker)) || (m_bKnockerUsed && !m_bKnockKnockClicked))
        entry = "Target_zoom_4";
    if (entry == nullptr)
        return std::nullopt;
    PointHintAt(entry);
    return false;
}

bool TScreen_14::HasOwnWork()
{
    const bool fieldWork = (m_bLeavesClicked && m_bGnomeUsed && !HasPlayerWon()) ||
                           (HasPlayerWon() && !m_bKnockerTaken);
    return m_iCurState == 0 || (m_iCurState >= 1 && !m_bGnomeUsed && HasItem(kGnome)) ||
           (m_iCurState >= 1 && !m_bLeavesClicked) || fieldWork || (!AllBoltsOut() && HasItem(kWrench)) ||
           (!m_bStickUsed && HasItem(kStick)) || (m_bStickUsed && !m_bGnomeTaken) ||
           (m_iCurState >= 1 && !m_bKnockerUsed && HasItem(kKnocker)) ||
           (m_bKnockerUsed && !m_bKnockKnockClicked);
}

void TScreen_14::OpenNeighbours(std::vector<TGameState>& states)
{
    if (m_bKnockKnockClicked)
        states.push_back(kCaptiveRoom);
    states.push_back(kShop);
}

void TScreen_14::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kStart});
}

// --- Save and load ----------------------------------------------------------------------------

void TScreen_14::KeepMarksOnly()
{
    for (const Cell& cell : kReadingOrder) {
        int& value = Field(cell);
        if (value != kEmpty && value != kLadybird && value != kGnomeMark)
            value = kEmpty;
    }
}

void TScreen_14::AfterLoad()
{
    // Before the load's refresh shows the field.
    KeepMarksOnly();
}

void TScreen_14::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // A flags-only read has no AfterLoad; the work query reads the cells.
    KeepMarksOnly();
    if (m_iCurState < 0 || m_iCurState > 3)
        m_iCurState = 0;
}
