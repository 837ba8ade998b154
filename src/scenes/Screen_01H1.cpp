/*
 * Runs two hidden-object searches one after the other, driven by m_iCurState: 0 not set up, 1
 * first search, 2 lamp burnt out and waiting for a bulb, 3 second search, 4 done. Finds of the
 * first search free picture pieces, and placing all eleven opens the box that holds the lock
 * mechanism. Two bit sets, pieces found and pieces placed, are shared by the click handlers, the
 * hints and RefreshScene, which derives what can be clicked from them. Finishing a search shows
 * its reward box, and closing that box starts the return to the platform.
 */
#include "scenes/Screen_01H1.h"

#include <array>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/GameClock.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_01H1;

// The same number as the state in TScreen_01's kInfo.
constexpr TGameState kPlatform = 9;

constexpr const char* kUseBulb = "screen\\screen_01_h1\\h1_use_bulb.xml";
constexpr const char* kBurnBulb = "screen\\screen_01_h1\\h1_ani_bulb.xml";
constexpr const char* kBird = "screen\\screen_01_h1\\h1_bird.xml";
constexpr const char* kHammer = "screen\\screen_01_h1\\h1_u_hammer.xml";
constexpr const char* kGlasses = "screen\\screen_01_h1\\h1_u_glasses.xml";
constexpr const char* kBrush = "screen\\screen_01_h1\\h1_u_brush.xml";
constexpr const char* kNumber2 = "screen\\screen_01_h1\\h1_n2.xml";
constexpr const char* kOpenBox = "screen\\screen_01_h1\\h1_open_box.xml";
constexpr const char* kMorphLoop = "screen\\screen_01_h1\\H1_ani_loop_morf.xml";
constexpr const char* kMorphLoop2 = "screen\\screen_01_h1\\H1_ani_loop_morf2.xml";

// Piece p flies into the box with flight p - 1.
constexpr std::array<const char*, T::kPieces> kPieceFlights{{
    "screen\\screen_01_h1\\h1_P1.xml", "screen\\screen_01_h1\\h1_P2.xml", "screen\\screen_01_h1\\h1_P3.xml",
    "screen\\screen_01_h1\\h1_P4.xml", "screen\\screen_01_h1\\h1_P5.xml", "screen\\screen_01_h1\\h1_P6.xml",
    "screen\\screen_01_h1\\h1_P7.xml", "screen\\screen_01_h1\\h1_P8.xml", "screen\\screen_01_h1\\h1_P9.xml",
    "screen\\screen_01_h1\\h1_P10.xml", "screen\\screen_01_h1\\h1_P11.xml",
}};

// --- What the screen loads and lists on entry -----------------------------------------

constexpr std::array<TTargetRow, 1> kTargets{{{"Target_Back", kCursorBack}}};

// The item OnBulbInLamp needs, so with it the second search can be started from state 2.
constexpr std::array<TItemRow, 1> kTesterItems{{{"inventory_light_bulb", "Light Bulb"}}};

// The searches' rewards, in the found box.
constexpr int kFirstReward = 1;
// OnFoundBoxClosed compares with this number only; any other reward takes the first one's path,
// with the lamp burning out.
constexpr int kSecondReward = 2;
constexpr std::array<TItemRow, 2> kRewards{{
    {"inventory_lock_mechanism", "Lock Mechanism"},
    {"inventory_leather_glove", "Leather Glove"},
}};
// The returns after each reward's box.
constexpr float kFirstReturnSeconds = 5.0f;
constexpr float kSecondReturnSeconds = 2.0f;

// Only the first search's morph loop is listed here. SetUpSecondSearch starts kMorphLoop2 itself,
// when that search begins.
constexpr std::array<const char*, 2> kLoops{{"screen\\screen_01_h1\\loop_light.xml", kMorphLoop}};

// --- The two searches -------------------------------------------------------------------

struct TSearchRow {
    const char* name;  // the display name's key
    const char* widget;
    int piece;         // the picture piece it frees; 0 none
};

// The first search: nine found from the start, then three that wait for a
// step of the screen (the hammer, the bird, the box).
constexpr std::array<TSearchRow, 9> kFirstOpen{{
    {"Lily", "h1_i_lily", 2},
    {"Letter", "h1_i_letter", 3},
    {"Binoculars", "h1_i_binoculars", 4},
    {"Dove", "h1_i_dove", 5},
    {"Record", "h1_i_record", 6},
    {"Tape Measure", "h1_i_tape-measure", 7},
    {"Butterfly", "h1_i_butterfly", 8},
    {"Bow", "h1_i_bow", 9},
    {"Anuran", "h1_i_anuran", 10},
}};
// The open rows free pieces 2 to 10, the coin 11 and the feather 1, so each of the eleven has
// exactly one source. The lock mechanism frees none: it lies in the box those pieces open, and a
// piece of its own could not be reached.
constexpr std::array<TSearchRow, 3> kFirstWaiting{{
    {"Coin", "h1_i_coin", 11},
    {"Bird's feather", "h1_i_feather", 1},
    {"Lock Mechanism", "h1_i_lock_mechanism", 0},
}};

// The second: eight of the first nine stay, chosen at random; the glove;
// three that wait (the hiding place, the glasses, the brush).
constexpr std::array<TSearchRow, 9> kSecondOpen{{
    {"Cookies", "h1_i_cookies", 0},
    {"Lightning", "h1_i_lightning", 0},
    {"Moon", "h1_i_moon", 0},
    {"Pawn", "h1_i_pawn", 0},
    {"Pomade", "h1_i_pomade", 0},
    {"Ship", "h1_i_ship", 0},
    {"Treble Clef", "h1_i_treble_clef", 0},
    {"B", "h1_i_B", 0},
    {"6", "h1_i_6", 0},
}};
// Kept out of kSecondOpen so that the random draw cannot drop the object that is this search's
// reward.
constexpr TSearchRow kGlove{"Leather Glove", "h1_i_leather_glove", 0};
constexpr std::array<TSearchRow, 3> kSecondWaiting{{
    {"2", "h1_i_number_2", 0},
    {"Glass", "h1_i_glasses", 0},
    {"Smiling Face", "h1_i_smiling_face", 0},
}};

// --- The click table ---------------------------------------------------------------------

constexpr std::array<TMessageRow, 5> kMessages{{
    {"h1_Target_use_bulb", kNothing, "I'd better find a replacement for this broken lamp."},
    {"h1_Target_u_hammer", kAny, "What if I break the piggy bank?"},
    {"h1_Target_P_collect", kAny, "Several puzzles are missing on this puzzle-box."},
    {"h1_Target_u_glasses", kAny, "One of the lenses is missing."},
    {"h1_Target_u_brush", kAny, "I may make a fancy smiling makeup with brush for this sad doll."},
}};

// The lamp stands in both tables: clicked with nothing on the pointer it gives the remark in
// kMessages, clicked with the bulb it starts the second search. One wildcard row serves all the
// pieces, and OnPiece reads from the name which one was meant.
constexpr std::array<TClickRow<T>, 5> kClicks{{
    {"Target_Back", kAny, &T::OnBack},
    {"h1_Target_use_bulb", "inventory_light_bulb", &T::OnBulbInLamp},
    {"h1_P*", kAny, &T::OnPiece},
    {"h1_Target_bird", kAny, &T::OnBird},
    {"h1_Target_n2", kAny, &T::OnNumber2},
}};

// --- The save element --------------------------------------------------------------------

using M = TMemberRow<T>;
// The two Int rows are bit sets. KeepPieceBits tidies them after loading, because the box opens on
// an exact match.
constexpr std::array<M, 8> kMembers{{
    M::Int("m_iHO1Flags", &T::m_iHO1Flags),
    M::Int("m_iHO1PFlags", &T::m_iHO1PFlags),
    M::Bool("m_bBirdClicked", &T::m_bBirdClicked),
    M::Bool("m_bHammerUsed", &T::m_bHammerUsed),
    M::Bool("m_bN2Clicked", &T::m_bN2Clicked),
    M::Bool("m_bGlassesUsed", &T::m_bGlassesUsed),
    M::Bool("m_bBrushUsed", &T::m_bBrushUsed),
    M::Bool("m_bOnceVisited", &T::m_bOnceVisited),
}};

// One is saved but never played here: its state rides along.
constexpr std::array<TAnimationRow<T>, 22> kAnimations{{
    {"screen\\screen_01_h1\\h1_use_key.xml", "h1_use_key"},
    {kHammer, "h1_u_hammer"},
    {kBird, "h1_bird"},
    {kPieceFlights[0], "h1_P1", &T::OnPieceAnimationFinished},
    {kPieceFlights[1], "h1_P2", &T::OnPieceAnimationFinished},
    {kPieceFlights[2], "h1_P3", &T::OnPieceAnimationFinished},
    {kPieceFlights[3], "h1_P4", &T::OnPieceAnimationFinished},
    {kPieceFlights[4], "h1_P5", &T::OnPieceAnimationFinished},
    {kPieceFlights[5], "h1_P6", &T::OnPieceAnimationFinished},
    {kPieceFlights[6], "h1_P7", &T::OnPieceAnimationFinished},
    {kPieceFlights[7], "h1_P8", &T::OnPieceAnimationFinished},
    {kPieceFlights[8], "h1_P9", &T::OnPieceAnimationFinished},
    {kPieceFlights[9], "h1_P10", &T::OnPieceAnimationFinished},
    {kPieceFlights[10], "h1_P11", &T::OnPieceAnimationFinished},
    {kOpenBox, "h1_open_box"},
    {kBurnBulb, "h1_ani_bulb"},
    {kUseBulb, "h1_use_bulb"},
    {kGlasses, "h1_u_glasses"},
    {kBrush, "h1_u_brush"},
    {kNumber2, "h1_n2"},
    {kMorphLoop, "H1_ani_loop_morf"},
    {kMorphLoop2, "H1_ani_loop_morf2"},
}};

// Pieces count from 1, so piece 1 is 2, piece 6 is 64 and piece 11 is 2048. Bit 0 belongs to no
// piece.
constexpr int PieceBit(int piece)
{
    return 1 << piece;
}

} // namespace

TScreen_01H1::TScreen_01H1()
    : TScene(kInfo, {.targets = kTargets,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .rewards = kRewards})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

// --- Entering -------------------------------------------------------------------------------

void TScreen_01H1::OnEntered()
{
    // Only state 0 builds the search. SetUpFirstSearch moves on to 1, so a later entry keeps the
    // finds made so far instead of starting over.
    if (m_iCurState == 0)
        SetUpFirstSearch();
    if (IsTesterProfile())
        App().m_bTutorialStarted = true;
    // The lamp burnt out on an earlier visit; one a save caught burning
    // out burns on.
    if (m_iCurState == 2 && g_pAnimationManager != nullptr) {
        hxAnimationContainer* bulb = g_pAnimationManager->GetAnimation(kBurnBulb);
        if (bulb != nullptr && !bulb->IsPlaying()) {
            bulb->Stop();
            bulb->SeekToEnd();
        }
    }
}

void TScreen_01H1::OnEnterEnd()
{
    App().ShowTutorialStep(-1);
}

void TScreen_01H1::OnFadeIn()
{
    m_bOnceVisited = true;
}

// --- The searches ----------------------------------------------------------------------------

namespace {

// Each entry of a search is one object with one place; one that waits has
// its dependency mark while the player's options show sparkles.
void AddEntries(TScreen_01H1& screen, const TSearchRow* rows, size_t count, bool accessible)
{
    // Rows open from the start get no mark, whatever the option says. The option is read as the
    // entries are added.
    const bool dependency = !accessible && (THiddenObjectGame::GetDifficultyOptions() & kOptionSparkles) != 0;
    // Taking a pointer and a count lets the same loop serve the tables and the lone glove, which
    // is passed as an array of one.
    for (size_t i = 0; i < count; ++i)
        screen.AddHiddenObject(screen.FileString(rows[i].name), rows[i].widget, 0, "", accessible, true, false,
                               dependency);
}

} // namespace

// The order matters: the old search is cleared first, the open rows are drawn from before any
// waiting row is added, and the search starts only once its list is complete.
void TScreen_01H1::SetUpFirstSearch()
{
    ResetHiddenObjects(false, false, false, true);
    m_bListSmallNumber = false;
    if (m_pHiddenObjectsList != nullptr)
        m_pHiddenObjectsList->SetSmallNumber(false);
    AddEntries(*this, kFirstOpen.data(), kFirstOpen.size(), true);
    // Nine rows go in and nine are kept, so none is lost. None may be: each of them frees a piece,
    // and the box needs all eleven.
    KeepRandomHiddenObjects(9);
    AddEntries(*this, kFirstWaiting.data(), kFirstWaiting.size(), false);
    SwapHiddenObjectEntries();
    AddMorphingObject("h1_A_morf_ani", "h1_Target_A", "h1_A_morf1", "h1_A_morf2", 1, true, false);
    StartHiddenObjectSearch();
    AddUsableObject("h1_Target_u_hammer", "h1_u_hammer", true, kCursorHand, false, false);
    AddTargetObject("h1_Target_bird", kCursorAction);
    AddTargetObject("h1_Target_P_collect", kCursorAction);
    // From here OnEntered no longer builds this search, and FinishHiddenObjectMode knows which
    // reward is due.
    m_iCurState = 1;
    RefreshSearchWidgets();
}

// Reached from state 2, when the bulb goes into the lamp. Clearing the first search's entries
// comes first, so the new list holds only the second search's objects.
void TScreen_01H1::SetUpSecondSearch()
{
    ResetHiddenObjects(false, false, false, true);
    m_bListSmallNumber = false;
    if (m_pHiddenObjectsList != nullptr)
        m_pHiddenObjectsList->SetSmallNumber(false);
    AddEntries(*this, kSecondOpen.data(), kSecondOpen.size(), true);
    // One of the nine drops out. With the glove and the three waiting objects added afterwards the
    // list has 8 + 1 + 3 = 12 entries, as many as the first search's 9 + 3.
    KeepRandomHiddenObjects(8);
    AddEntries(*this, &kGlove, 1, true);
    AddEntries(*this, kSecondWaiting.data(), kSecondWaiting.size(), false);
    SwapHiddenObjectEntries();
    AddMorphingObject("h1_A2_morf_ani", "h1_Target_A2", "h1_A2_morf1", "h1_A2_morf2", 2, true, false);
    (void)Play(kMorphLoop2, nullptr, true);
    ShowMorphingObject("h1_Target_A");
    StartHiddenObjectSearch();
    AddTargetObject("h1_Target_n2", kCursorAction);
    AddUsableObject("h1_Target_u_glasses", "h1_u_glasses", true, kCursorHand, false, false);
    AddUsableObject("h1_Target_u_brush", "h1_u_brush", true, kCursorHand, false, false);
    m_iCurState = 3;
    RefreshSearchWidgets();
}

// A found object of the first search frees its picture piece. Only a click
// the base takes as a find counts: one on an object still waiting for its
// step frees nothing.
void TScreen_01H1::OnClick(hxWidgetEvent* event)
{
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    if (widget == nullptr)
        return;
    // A copy taken before the base handles the click, so the comparisons below need nothing more
    // from the widget.
    const std::string name = widget->GetName();
    // True while the named place can be found and has not been. A name that belongs to no entry
    // gives false.
    const auto waiting = [this, &name] {
        for (const t_hidden_object& entry : m_HiddenObjects)
            for (int i = 0; i < entry.count; ++i)
                if (entry.instances[i].widget == name)
                    return entry.instances[i].bAccesible && !entry.instances[i].bFound;
        return false;
    };
    // A find shows as true before the base's handler and false after it. The coin clicked before
    // the hammer was used is false at once and frees nothing; the record goes from true to false
    // and frees piece 6; clicking an object already found is false at the start.
    const bool before = waiting();
    TScene::OnClick(event);
    if (!before || waiting())
        return;
    int piece = 0;
    for (const TSearchRow& row : kFirstOpen)
        if (name == row.widget)
            piece = row.piece;
    for (const TSearchRow& row : kFirstWaiting)
        if (name == row.widget)
            piece = row.piece;
    // Zero covers the lock mechanism and all of the second search, whose rows are not looked up
    // here.
    if (piece == 0)
        return;
    // For piece 6 this adds the target h1_P6, which the wildcard row of kClicks passes to OnPiece.
    // The flag set next is what lets RefreshScene open it to clicks.
    AddTargetObject("h1_P" + std::to_string(piece), kCursorHand);
    m_iHO1Flags |= PieceBit(piece);
    // Piece 11 comes from the coin, which the hammer freed. The tutorial follows that chain: the
    // hammer ends step 8 and shows 9, the coin ends 9 and shows 10, and placing a piece ends 10.
    if (piece == 11) {
        App().CompleteTutorialStep(9);
        App().ShowTutorialStep(10);
    }
    RefreshSearchWidgets();
}

void TScreen_01H1::FinishHiddenObjectMode()
{
    TScene::FinishHiddenObjectMode();
    // The state moves on inside each branch, so a second call in state 2 or 4 matches neither and
    // gives no second reward. The else keeps one call from running through both.
    if (m_iCurState == 1) {
        HideMorphingObject("h1_Target_A");
        m_iCurState = 2;
        SetMusic(10);
        ShowFoundBox(kFirstReward);
        if (m_pInventory != nullptr)
            m_pInventory->AddItem(hxGetItemName("Lock Mechanism"), "inventory_lock_mechanism", 0, false, false);
        // The lamp becomes a target only now. RefreshScene opens it to clicks in state 2 alone.
        AddTargetObject("h1_Target_use_bulb", kCursorAction);
        RefreshSearchWidgets();
        CountFinishedSearch();
    } else if (m_iCurState == 3) {
        HideMorphingObject("h1_Target_A2");
        m_iCurState = 4;
        SetMusic(10);
        ShowFoundBox(kSecondReward);
        if (m_pInventory != nullptr)
            m_pInventory->AddItem(hxGetItemName("Leather Glove"), "inventory_leather_glove", 0, false, false);
        CountFinishedSearch();
    }
}

// Ends a running search by the same path as a played one, reward included. Outside states 1 and 3
// no search is running and the key does nothing.
void TScreen_01H1::DebugKeyAction()
{
    if (m_iCurState == 1 || m_iCurState == 3)
        FinishHiddenObjectMode();
}

// --- The steps that free waiting objects ------------------------------------------------------

void TScreen_01H1::FreeObject(const char* widget)
{
    MakeHiddenObjectAccessible(widget);
    ClearHiddenObjectDependency(widget);
}

// The flag ends the hint on the bird, and removing the target keeps a second click from running
// the step again.
void TScreen_01H1::OnBird(hxWidget*)
{
    Sound("SE_s1h1_bird");
    m_bBirdClicked = true;
    (void)Play(kBird);
    FreeObject("h1_i_feather");
    RemoveTargetObject("h1_Target_bird");
    RefreshSearchWidgets();
}

void TScreen_01H1::OnNumber2(hxWidget*)
{
    m_bN2Clicked = true;
    (void)Play(kNumber2);
    RemoveTargetObject("h1_Target_n2");
    FreeObject("h1_i_number_2");
    RefreshSearchWidgets();
}

void TScreen_01H1::UsableItemApplied(t_usable_object record)
{
    GameApp& app = App();
    const std::string& item = record.widgetName;
    const std::string& target = record.onWidgetName;
    // Item and target must both match, so a tool used on the wrong place frees nothing here.
    if (item == "h1_u_hammer" && target == "h1_Target_u_hammer") {
        app.CompleteTutorialStep(8);
        app.ShowTutorialStep(9);
        Sound("SE_s1h1_u_hammer");
        m_bHammerUsed = true;
        (void)Play(kHammer);
        FreeObject("h1_i_coin");
        RefreshSearchWidgets();
    } else if (item == "h1_u_glasses" && target == "h1_Target_u_glasses") {
        app.CompleteTutorialStep(8);
        Sound("SE_s1h1_u_glasses");
        m_bGlassesUsed = true;
        (void)Play(kGlasses);
        FreeObject("h1_i_glasses");
        RefreshSearchWidgets();
    } else if (item == "h1_u_brush" && target == "h1_Target_u_brush") {
        app.CompleteTutorialStep(8);
        Sound("SE_s1h1_u_brush");
        m_bBrushUsed = true;
        (void)Play(kBrush);
        FreeObject("h1_i_smiling_face");
        RefreshSearchWidgets();
    }
    // The base gets the record last, also for pairs that none of the branches knows.
    TScene::UsableItemApplied(record);
}

// --- The pieces and the box -----------------------------------------------------------------------

// The number comes from the target's name, and targets come back from a
// save: only a piece 1..11 moves.
void TScreen_01H1::OnPiece(hxWidget* clicked)
{
    const std::optional<int> piece = NumberAfter(clicked->GetName(), "h1_P", 1, kPieces);
    if (!piece)
        return;
    // The piece counts as placed when its flight starts, not when it lands. That is why the box
    // waits for the flights as well as for the flags.
    m_iHO1PFlags |= PieceBit(*piece);
    (void)Play(kPieceFlights[static_cast<size_t>(*piece - 1)], hxMakeFunctor(this, &T::OnPieceAnimationFinished));
    RemoveTargetObject(clicked->GetName());
    App().CompleteTutorialStep(10);
    RefreshSearchWidgets();
}

// True only between the click on the last piece and its landing: the flags are full, a flight is
// still in the air, and the box is still a target because OpenPuzzleBox has not removed it.
bool TScreen_01H1::MoveSolves() const
{
    return m_iHO1PFlags == kAllPieces && IsTarget("h1_Target_P_collect") && AnyPlaying(kPieceFlights);
}

// The box opens after the last flight, however many fly at once.
void TScreen_01H1::OnPieceAnimationFinished(hxWidgetEvent*)
{
    if (g_pAnimationManager != nullptr) {
        // With two pieces in the air, the first to land finds the other still playing and stops
        // here; the second finds none and goes on. This relies on a finished flight no longer
        // reporting that it plays when its callback runs.
        for (const char* flight : kPieceFlights) {
            const hxAnimationContainer* animation = g_pAnimationManager->Find(flight);
            if (animation != nullptr && animation->IsPlaying())
                return;
        }
    }
    OpenPuzzleBox();
}

void TScreen_01H1::OpenPuzzleBox()
{
    // Flights also end while pieces are still missing, so most calls may stop here. The match is
    // exact, bit 0 included.
    if (m_iHO1PFlags != kAllPieces)
        return;
    (void)Play(kOpenBox);
    Sound("SE_s1h1_open_box");
    RemoveTargetObject("h1_Target_P_collect");
    FreeObject("h1_i_lock_mechanism");
    RefreshSearchWidgets();
}

// The lowest piece found but not placed. With 2 and 6 found and 2 placed the answer is 6; with
// nothing left to place it is empty.
std::optional<int> TScreen_01H1::FirstLoosePiece() const
{
    for (int p = 1; p <= kPieces; ++p)
        if ((m_iHO1Flags & PieceBit(p)) != 0 && (m_iHO1PFlags & PieceBit(p)) == 0)
            return p;
    return std::nullopt;
}

// --- The lamp, the rewards and the way back --------------------------------------------------------

void TScreen_01H1::OnBulbInLamp(hxWidget*)
{
    Sound("SE_s1h1_use_blub");
    // Moves the state from 2 to 3, so the lamp no longer takes clicks once the widgets are
    // refreshed.
    SetUpSecondSearch();
    (void)Play(kUseBulb);
    GameApp& app = App();
    app.ConsumeInventoryItem("inventory_light_bulb");
    // Used up: the pointer lets it go, without the failure remark.
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    RemoveTargetObject("h1_Target_use_bulb");
    RefreshSearchWidgets();
}

// Both rewards lead back to the platform, but after the first one the lamp burns out before the
// player leaves. A tester profile stays on the screen then, and can go on with the bulb from
// kTesterItems.
void TScreen_01H1::OnFoundBoxClosed(int reward)
{
    if (reward == kSecondReward) {
        ReturnIn(kSecondReturnSeconds);
        return;
    }
    Sound("SE_s1h1_burn_blub");
    (void)Play(kBurnBulb);
    ShowMessage("Ah! Electrical surge burnt out the lamp. ");
    if (!IsTesterProfile())
        ReturnIn(kFirstReturnSeconds);
}

// Blocks both ways back while the box is open, because closing it runs OnFoundBoxClosed, which
// burns out the lamp and times the return.
bool TScreen_01H1::IsRewardShown() const
{
    return App().m_FoundWindow.IsShown();
}

// The game state does not change here but in GoToScene01, which ChangeScreen receives as its
// callback.
void TScreen_01H1::LeaveToPlatform(bool force)
{
    ChangeScreen(hxMakeFunctor(this, &T::GoToScene01), "", force, kPlatform);
}

void TScreen_01H1::GoToScene01(hxWidgetEvent*)
{
    App().SetState(kPlatform, false);
}

void TScreen_01H1::OnBack(hxWidget*)
{
    if (IsRewardShown())
        return;
    LeaveToPlatform(false);
}

void TScreen_01H1::GoBack()
{
    if (IsRewardShown())
        return;
    // A fade-out that is playing means a change of screen is under way, so a repeated request must
    // not start another. A fade that cannot be found counts as not playing.
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying())
        return;
    Sound("SE_CLICK_CHANGESCREEN");
    LeaveToPlatform(false);
}

// --- The refresher -----------------------------------------------------------------------------------

void TScreen_01H1::RefreshScene()
{
    SetWidget("h1_Target_use_bulb", "IgnoreMouseClicks", m_iCurState == 2 ? "0" : "1");
    for (int p = 1; p <= kPieces; ++p) {
        const bool found = (m_iHO1Flags & PieceBit(p)) != 0;
        const bool placed = (m_iHO1PFlags & PieceBit(p)) != 0;
        const std::string number = std::to_string(p);
        // A piece takes clicks, and shows its particles, only between being found and being
        // placed. Before that it has not been earned; after that it lies in the box.
        SetWidget("h1_P" + number, "IgnoreMouseClicks", !placed && found ? "0" : "1");
        ShowWidget("h1_Particle_P" + number, found && !placed);
    }
    // Until the last piece is placed the box keeps taking clicks, which give the remark about
    // missing pieces.
    SetWidget("h1_Target_P_collect", "IgnoreMouseClicks", m_iHO1PFlags == kAllPieces ? "1" : "0");
}

// --- Hints and work ----------------------------------------------------------------------------------

bool TScreen_01H1::MakeHintSteps()
{
    // The steps are tried in a fixed order and the first that applies ends the hint.
    if (HintComplexItem())
        return true;
    switch (m_iCurState) {
    case 0:
        return true;
    case 1:
        // Objects that can be found come before the steps that free others, so the bird and the
        // loose pieces are pointed out only when no find and no tool is left to suggest.
        if (HintHiddenObject() || HintUsableObject())
            return true;
        if (!m_bBirdClicked) {
            PointHintAt("h1_Target_bird");
            return true;
        }
        if (const std::optional<int> piece = FirstLoosePiece()) {
            PointHintAt("h1_P" + std::to_string(*piece));
            return true;
        }
        break;
    // Without the bulb there is nothing to do here, and the hint falls through to the general
    // steps below.
    case 2:
        if (HasItem("inventory_light_bulb")) {
            PointHintAt("h1_Target_use_bulb");
            return true;
        }
        break;
    case 3:
        if (HintHiddenObject() || HintUsableObject())
            return true;
        if (!m_bN2Clicked) {
            PointHintAt("h1_Target_n2");
            return true;
        }
        break;
    default:
        break;
    }
    if (HintReadyComplexItem())
        return false;
    HintFallback();
    return false;
}

// A search not yet set up counts as work, like a running one. State 2 counts only while the player
// holds the bulb, in step with the hint, and state 4 is finished.
bool TScreen_01H1::HasOwnWork()
{
    switch (m_iCurState) {
    case 0:
    case 1:
    case 3:
        return true;
    case 2:
        return HasItem("inventory_light_bulb");
    default:
        return false;
    }
}

// --- Save and load -----------------------------------------------------------------------------------

void TScreen_01H1::KeepPieceBits()
{
    // Bits outside the pieces are dropped and bit 0 is set, since a stray or missing bit would
    // keep the placed set from ever equalling kAllPieces. For example, 70 (pieces 1, 2 and 6)
    // becomes 71, and an empty 0 becomes 1.
    m_iHO1Flags = (m_iHO1Flags & kAllPieces) | 1;
    m_iHO1PFlags = (m_iHO1PFlags & kAllPieces) | 1;
}

void TScreen_01H1::AfterLoad()
{
    KeepPieceBits();
}

void TScreen_01H1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    // The base fills the members first; tidying them before that would be overwritten by the
    // values read.
    TScene::ReadState(outer, flagsOnly);
    KeepPieceBits();
}
