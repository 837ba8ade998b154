/*
 * Runs a pair-matching card game and the steps that unlock it. Taking the clock hand opens the
 * clock zone, and using the clock face there moves m_iCurState from 0 to 1 and registers the
 * twelve cards. OnCard turns cards up until six pairs match; that last match and SolvePuzzle both
 * end in SolveMemoryGame, which offers the minerals. When minerals and mermaid figurine are both
 * taken, in either order, the stage becomes 3 and the return starts. Live cards sit in m_bOpened,
 * while saving and loading go through the m_bPairSaved fields, so the two must be synchronised
 * around each save and load.
 */
#include "scenes/Screen_06P1.h"

#include <tinyxml.h>

#include <array>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_06P1;

constexpr const char* kFolder = "screen\\screen_06_p1\\";
constexpr const char* kClickFigurine = "screen\\screen_06_p1\\click_figurine.xml";
constexpr const char* kStart = "screen\\screen_06_p1\\mg_start.xml";
constexpr const char* kWin = "screen\\screen_06_p1\\mg_win.xml";
constexpr const char* kClockZone = "Target_use_clock_face";
constexpr const char* kMermaid = "Target_click_mermaid";
constexpr const char* kClockFace = "inventory_clock_face";
constexpr const char* kHourHand = "p1_hour_hand";
constexpr const char* kFigurine = "mermaid_figurine";
constexpr const char* kMinerals = "take_minerals";
constexpr const char* kWinSound = "SE_s6p1_mgwin";
constexpr const char* kMismatch = "I'd better find a correct pair for this crystal.";
// The index here is the letter index used everywhere else: 0 is A and 1 is B, as CardOf returns
// it.
constexpr std::array<char, 2> kLetters{{'A', 'B'}};

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 1> kTargets{{{kMermaid, kCursorHand}}};

constexpr std::array<TPickableRow, 1> kPickables{{{"inventory_hour_hand", "Clock Hand", kHourHand,
                                                    "Particle_hour_hand"}}};

constexpr std::array<TItemRow, 1> kTesterItems{{{kClockFace, "Clock Face"}}};

constexpr std::array<const char*, 1> kLoops{{"screen\\screen_06_p1\\loop_after_start.xml"}};

// The return after both rewards: two seconds, to the house, forced.
constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_06P1_skip", .returnDelay = 2.0f};

// Registered when the game starts, in this order.
constexpr std::array<const char*, 12> kCards{{
    "Target_1A", "Target_1B", "Target_2A", "Target_2B", "Target_3A", "Target_3B",
    "Target_4A", "Target_4B", "Target_5A", "Target_5B", "Target_6A", "Target_6B",
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 1> kMessages{{{kClockZone, kNothing, "Hmm... and where is the clock face?"}}};

// Another item on the clock does nothing: no row matches it. The cards go
// to OnOtherTarget, after the way back.
constexpr std::array<TClickRow<T>, 2> kClicks{{
    {kClockZone, kClockFace, &T::OnClockFace},
    {kMermaid, kAny, &T::OnMermaid},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The saved names m_bOpened0 to m_bOpened5 are bound to the m_bPairSaved fields, one flag per
// pair, not to the live m_bOpened array with its two flags per pair. FillSavedPairs and
// TakeOverSavedPairs carry the values across.
constexpr std::array<M, 14> kMembers{{
    M::Bool("m_bClockFaceUsed", &T::m_bClockFaceUsed),
    M::Bool("m_bFigurineClicked", &T::m_bFigurineClicked),
    M::Bool("m_bHourHandTaken", &T::m_bHourHandTaken),
    M::Bool("m_bMineralsTaken", &T::m_bMineralsTaken),
    M::Bool("m_bMermaidFigurineTaken", &T::m_bMermaidFigurineTaken),
    M::Bool("m_bOpened0", &T::m_bPairSaved0),
    M::Bool("m_bOpened1", &T::m_bPairSaved1),
    M::Bool("m_bOpened2", &T::m_bPairSaved2),
    M::Bool("m_bOpened3", &T::m_bPairSaved3),
    M::Bool("m_bOpened4", &T::m_bPairSaved4),
    M::Bool("m_bOpened5", &T::m_bPairSaved5),
    // Not saved: an attempt never outlives the screen.
    M::Bool("m_bMismatchPending", &T::m_bMismatchPending, false),
    M::Int("m_iFirstCard", &T::m_iFirstCard, 0, 0, false),
    M::Int("m_iSecondCard", &T::m_iSecondCard, 0, 0, false),
}};

constexpr std::array<TAnimationRow<T>, 3> kAnimations{{
    {kClickFigurine, "click_figurine"},
    {kStart, "mg_start"},
    {kWin, "mg_win"},
}};

hxAnimationContainer* Loaded(const std::string& file)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(file.c_str()) : nullptr;
}

} // namespace

// Turns a target name into a pair number from 1 and a letter index from 0: "Target_3B" gives pair
// 3, letter 1. The clock and mermaid targets share the prefix but fail the length test.
std::optional<TScreen_06P1::TCard> TScreen_06P1::CardOf(std::string_view name)
{
    // A saved target list may name anything: only the twelve cards count.
    constexpr std::string_view prefix = "Target_";
    if (name.size() != prefix.size() + 2 || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const char digit = name[prefix.size()];
    const char letter = name[prefix.size() + 1];
    if (digit < '1' || digit > '0' + kPairs || (letter != 'A' && letter != 'B'))
        return std::nullopt;
    return TCard{digit - '0', letter == 'A' ? 0 : 1};
}

TScreen_06P1::TScreen_06P1()
    : TScene(kInfo, {.targets = kTargets,
                     .pickables = kPickables,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // Pair numbers start at 1 and array slots at 0, hence the n - 1. Pair 3 fills slot 2 with
    // names ending in 3A_open.xml, 3B_open.xml, 3A_close.xml, 3B_close.xml and 3_correct.xml.
    for (int n = 1; n <= kPairs; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        const std::string pair = kFolder + std::to_string(n);
        for (size_t letter = 0; letter < kLetters.size(); ++letter) {
            m_OpenAnimation[i][letter] = pair + kLetters[letter] + "_open.xml";
            m_CloseAnimation[i][letter] = pair + kLetters[letter] + "_close.xml";
        }
        m_CorrectAnimation[i] = pair + "_correct.xml";
    }
}

// Takes a pair from 1 and a letter of 0 or 1; anything outside those ranges reads as not opened
// instead of indexing past the array.
bool TScreen_06P1::IsOpened(int pair, int letter) const
{
    return pair >= 1 && pair <= kPairs && letter >= 0 && letter <= 1 &&
           m_bOpened[static_cast<size_t>(pair - 1)][static_cast<size_t>(letter)];
}

// --- Preparation: the mermaid, the clock hand, the clock face -----------------------------

void TScreen_06P1::OnMermaid(hxWidget*)
{
    // From here the hint stops pointing at the mermaid, but the scene still counts as having work
    // until PickableTaken records the figurine itself.
    m_bFigurineClicked = true;
    (void)Play(kClickFigurine);
    AddPickableObject("inventory_mermaid_figurine", hxGetItemName("Mermaid Figurine"), kFigurine,
                      "Particle_mermaid", true, false);
    RemoveTargetObject(kMermaid);
    Sound(kWinSound);
    RefreshPuzzleWidgets();
}

void TScreen_06P1::OnClockFace(hxWidget*)
{
    Sound("SE_s6p1_clock_face");
    // The hint and the work query stop asking for the clock face once this is set, and its sparkle
    // goes at the next refresh.
    m_bClockFaceUsed = true;
    (void)Play(kStart);
    App().ConsumeInventoryItem(kClockFace);
    RemoveTargetObject(kClockZone);
    RefreshPuzzleWidgets();
    StartMemoryGame();
    // The zone goes with stage 0.
    RefreshPuzzleWidgets();
}

void TScreen_06P1::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // The clock zone becomes a target only now, so the clock face cannot be used before the hand
    // is taken.
    if (record.widgetName == kHourHand) {
        m_bHourHandTaken = true;
        AddTargetObject(kClockZone, kCursorAction);
        RefreshPuzzleWidgets();
    }
    // This branch and the figurine's each set their own flag and then test the other's, so
    // whichever reward is taken second starts the return. With the figurine taken early, the
    // minerals do it.
    if (record.widgetName == kMinerals) {
        m_bMineralsTaken = true;
        if (m_bMermaidFigurineTaken)
            RewardsTaken();
        RefreshPuzzleWidgets();
    }
    if (record.widgetName == kFigurine) {
        m_bMermaidFigurineTaken = true;
        if (m_bMineralsTaken)
            RewardsTaken();
        RefreshPuzzleWidgets();
    }
    // The base call comes last because it moves the record away; the name tests above need it
    // intact.
    TScene::PickableTaken(widget, std::move(record));
}

void TScreen_06P1::RewardsTaken()
{
    // With both rewards taken, stage 3 matches none of the conditions in HintInScene or
    // HasOwnWork, so the scene reports nothing left to do.
    m_iCurState = 3;
    StartReturn();
}

// --- The memory game ---------------------------------------------------------------

void TScreen_06P1::StartMemoryGame()
{
    // Counterpart of the removal loop in SolveMemoryGame: the cards are targets just while the
    // game runs, and stage 1 is what lets OnCard accept them.
    for (const char* card : kCards)
        AddTargetObject(card, kCursorAction);
    m_iCurState = 1;
    SetTask(kInfo.task);
    App().m_HintManager.StartSkipMode(kPuzzle.skipCallback, m_fSkipPassedTime);
}

// Names that are not cards are ignored here, so an unexpected target has no effect.
void TScreen_06P1::OnOtherTarget(hxWidget* clicked)
{
    if (const std::optional<TCard> card = CardOf(clicked->GetName()))
        OnCard(*card);
}

// Looks through both closing animations of all six pairs; one that is not found counts as not
// playing, so it cannot block the game.
bool TScreen_06P1::IsAnyCardClosing() const
{
    if (g_pAnimationManager == nullptr)
        return false;
    for (const auto& pair : m_CloseAnimation)
        for (const std::string& close : pair)
            if (const hxAnimationContainer* animation = g_pAnimationManager->Find(close.c_str());
                animation != nullptr && animation->IsPlaying())
                return true;
    return false;
}

void TScreen_06P1::OnCard(const TCard& card)
{
    // Cards play only while the game runs, whatever a save lists.
    if (m_iCurState != 1)
        return;
    const size_t i = static_cast<size_t>(card.pair - 1);
    const size_t letter = static_cast<size_t>(card.letter);
    // A reference, so setting it below changes the live array that the solve check reads.
    bool& opened = m_bOpened[i][letter];
    // A click is dropped if the card is already up, if a mismatched pair waits to be closed, or
    // while a card is still turning down. Without the first test, clicking one card twice would
    // count as a match, since only pair numbers are compared.
    if (opened || m_bMismatchPending || IsAnyCardClosing())
        return;
    Sound("SE_s6p1_open");
    // Zero means no card is waiting, which works because pairs count from 1. Clicking 3A stores 3;
    // 3B then matches and resets it to 0, while 5B instead would be a mismatch with 5 as the
    // second card.
    if (m_iFirstCard == 0) {
        (void)Play(m_OpenAnimation[i][letter].c_str());
        opened = true;
        m_iFirstCard = card.pair;
    } else if (card.pair == m_iFirstCard) {
        (void)Play(m_OpenAnimation[i][letter].c_str());
        opened = true;
        m_iFirstCard = 0;
        (void)Play(m_CorrectAnimation[i].c_str());
        Sound("SE_HOFound");
    } else {
        // Set together with the second card before the animation starts, because
        // CloseMismatchedCards does nothing without this flag and needs both numbers to know what
        // to close.
        m_bMismatchPending = true;
        m_iSecondCard = card.pair;
        // Up before the play: a missing animation closes both at once.
        opened = true;
        (void)Play(m_OpenAnimation[i][letter].c_str(), hxMakeFunctor(this, &T::CloseMismatchedCards));
    }
    // Only a match can pass this check: a lone or mismatched card still has its partner down.
    for (const auto& pair : m_bOpened)
        if (!pair[0] || !pair[1])
            return;
    SolveMemoryGame();
}

void TScreen_06P1::CloseMismatchedCards(hxWidgetEvent*)
{
    // The callback can arrive after the flag was cleared by a solve or a load; it must then leave
    // the cards as they are.
    if (!m_bMismatchPending)
        return;
    m_bMismatchPending = false;
    ShowMessage(kMismatch);
    // Pointers, so each number is reset in the member itself and the next click counts as a first
    // card again.
    for (int* card : {&m_iFirstCard, &m_iSecondCard}) {
        const int n = *card;
        *card = 0;
        if (n < 1 || n > kPairs)
            continue;
        // A mismatched card's partner is down, so the A flag alone tells which card to close: with
        // 5B up, slot 4 holds false for A and the B animation plays. The flags must be read before
        // they are cleared below.
        const size_t i = static_cast<size_t>(n - 1);
        Sound("SE_s6p1_close");
        (void)Play(m_CloseAnimation[i][m_bOpened[i][0] ? 0 : 1].c_str());
        m_bOpened[i] = {false, false};
    }
}

void TScreen_06P1::SolveMemoryGame()
{
    // No attempt outlives the solve: a waiting mismatch would turn two
    // solved pairs down when its card's open animation ends, and a close
    // still playing would turn one down on screen.
    m_bMismatchPending = false;
    m_iFirstCard = 0;
    m_iSecondCard = 0;
    for (const auto& pair : m_CloseAnimation)
        for (const std::string& close : pair)
            StopAnimation(close.c_str());
    // After a skip some cards have not been turned, so every pair is put at the end of its open
    // and correct animations to look matched.
    for (int n = 1; n <= kPairs; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        for (const std::string* file : {&m_OpenAnimation[i][0], &m_OpenAnimation[i][1], &m_CorrectAnimation[i]})
            if (hxAnimationContainer* animation = Loaded(*file))
                animation->SeekToEnd();
    }
    for (const char* card : kCards)
        RemoveTargetObject(card);
    // With both flags up in each pair, the next save records all six as solved.
    for (auto& pair : m_bOpened)
        pair = {true, true};
    (void)Play(kWin);
    Sound(kWinSound);
    AddPickableObject("inventory_time-stop_mineral", hxGetItemName("Time Stop Mineral"), kMinerals,
                      "Particle_take_mineral", true, false);
    PuzzleSolved(2);
    RefreshPuzzleWidgets();
}

// Goes through the same ending as a finished game, so a skipped puzzle gives the same minerals.
void TScreen_06P1::SolvePuzzle()
{
    RefreshPuzzleWidgets();
    SolveMemoryGame();
}

// --- The widgets --------------------------------------------------------------------

void TScreen_06P1::RefreshScene()
{
    const bool sparkles = (GetDifficultyOptions() & kOptionSparkles) != 0;
    ShowWidget("Particle_figurine", sparkles && !m_bFigurineClicked);
    ShowWidget("Particle_use_clock_face", sparkles && !m_bClockFaceUsed);
    // The zone shows from the moment the hand is taken until the game starts and the stage leaves
    // 0.
    ShowWidget(kClockZone, m_bHourHandTaken && m_iCurState == 0);
}

// --- Hints and the work query ---------------------------------------------------------

bool TScreen_06P1::HasClockFace() const
{
    return m_pInventory != nullptr && m_pInventory->HasItem(kClockFace);
}

// Checks the steps in playing order. True without a pointer means there is work here but no target
// is marked; an empty result means nothing can be done now, as when the hand is taken but the
// clock face is not yet in the inventory.
std::optional<bool> TScreen_06P1::HintInScene()
{
    if (!m_bFigurineClicked) {
        PointHintAt(kMermaid);
        return true;
    }
    if (!m_bMermaidFigurineTaken || !m_bHourHandTaken)
        return true;
    if (!m_bClockFaceUsed && HasClockFace()) {
        PointHintAt(kClockZone);
        return true;
    }
    // The game itself gets no pointer: the button skips while it runs.
    if (m_iCurState == 1 || (m_iCurState == 2 && !m_bMineralsTaken))
        return true;
    return std::nullopt;
}

// Holds the same conditions as HintInScene, so a change to one must be made in the other or the
// hint and the work query will disagree.
bool TScreen_06P1::HasOwnWork()
{
    return !m_bFigurineClicked || !m_bMermaidFigurineTaken || !m_bHourHandTaken ||
           (!m_bClockFaceUsed && HasClockFace()) || m_iCurState == 1 || (m_iCurState == 2 && !m_bMineralsTaken);
}

// --- Save and load ------------------------------------------------------------------

bool& TScreen_06P1::PairSaved(int pair)
{
    std::array<bool*, kPairs> saved{&m_bPairSaved0, &m_bPairSaved1, &m_bPairSaved2,
                                    &m_bPairSaved3, &m_bPairSaved4, &m_bPairSaved5};
    return *saved[static_cast<size_t>(pair - 1)];
}

void TScreen_06P1::FillSavedPairs()
{
    // Only whole pairs: a single card up is down again on the next visit.
    for (int n = 1; n <= kPairs; ++n)
        PairSaved(n) = m_bOpened[static_cast<size_t>(n - 1)][0] && m_bOpened[static_cast<size_t>(n - 1)][1];
}

TMemberSlot TScreen_06P1::FindMember(std::string_view name)
{
    // The pairs answer as they stand, not as last saved.
    if (name.substr(0, 9) == "m_bOpened")
        FillSavedPairs();
    return TScene::FindMember(name);
}

void TScreen_06P1::WriteState(TiXmlElement* outer)
{
    // Must come before the base writes, since the member table reads the saved fields and they may
    // lag behind the cards.
    FillSavedPairs();
    TScene::WriteState(outer);
}

void TScreen_06P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // A flags-only read copies the pairs to the live cards at once; AfterLoad does this otherwise.
    // If the element is absent, the live cards stay as they are rather than taking old saved
    // fields.
    if (flagsOnly && outer->FirstChildElement(kInfo.innerElement) != nullptr)
        TakeOverSavedPairs();
}

void TScreen_06P1::AfterLoad()
{
    TakeOverSavedPairs();
    for (int n = 1; n <= kPairs; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        // Testing card A is enough, because TakeOverSavedPairs has just given both cards of each
        // pair the same value.
        if (!m_bOpened[i][0])
            continue;
        for (const std::string* file : {&m_OpenAnimation[i][0], &m_OpenAnimation[i][1], &m_CorrectAnimation[i]})
            if (hxAnimationContainer* animation = Loaded(*file))
                animation->SeekToEnd();
    }
    RefreshPuzzleWidgets();
}

void TScreen_06P1::TakeOverSavedPairs()
{
    for (int n = 1; n <= kPairs; ++n) {
        const bool up = PairSaved(n);
        m_bOpened[static_cast<size_t>(n - 1)] = {up, up};
    }
    // A half-made attempt is not restored, so the game resumes with no card waiting and single
    // cards down.
    m_bMismatchPending = false;
    m_iFirstCard = 0;
    m_iSecondCard = 0;
}
