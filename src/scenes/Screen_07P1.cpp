/*
 * Runs a cabinet lock that opens in steps. The magnet clears the glass, which exposes two figurine
 * doors, a place for the note, and an owl that takes gems. Once the note is used and the gem count
 * is four, whichever finishes last starts the clock puzzle at stage 1, and turning the clocks to
 * kSolution or skipping it solves the lock. The stage then goes from 2 to 3 with the clock face
 * and to 4 with the gas jet, which starts the return. Handlers change the saved state at once,
 * while animation end callbacks do the follow-up checks.
 */
#include "scenes/Screen_07P1.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "gameplay/Inventory.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_07P1;

// The same number as TScreen_07::kInfo.state; the two have to agree, or the reachability walk goes
// to another scene.
constexpr TGameState kWorkshop = 19;
constexpr const char* kFolder = "screen\\screen_07_p1\\";
constexpr const char* kUseNote = "screen\\screen_07_p1\\use_note.xml";
constexpr const char* kUseKey4 = "screen\\screen_07_p1\\use_key4.xml";
// Gems 2 and 3 come from the inventory under this prefix. Gem 4 is a widget of this scene and has
// no "inventory_" in its name, which is how OnOwl tells the two kinds apart.
constexpr const char* kKeyPrefix = "inventory_toolbox_key_";
constexpr const char* kSceneKey = "toolbox_key_4";
constexpr const char* kSceneKeyShadow = "toolbox_key_4_sh";
constexpr const char* kUnknownArrows = "I am afraid I don't know the right position of arrows to unlock the lock.";

constexpr std::array<const char*, 4> kClockTargets{{"Target_clock1", "Target_clock2", "Target_clock3", "Target_clock4"}};
constexpr std::array<const char*, 4> kSparkles{{"Particle_key1", "Particle_key2", "Particle_key3", "Particle_key4"}};

// --- What the screen loads and lists on entry --------------------------------------

constexpr std::array<TTargetRow, 1> kTargets{{{"Target_glass", kCursorAction}}};

constexpr std::array<TItemRow, 7> kTesterItems{{
    {"inventory_toolbox_key_1", "Eye"},
    {"inventory_toolbox_key_2", "Crystal Heart"},
    {"inventory_toolbox_key_3", "Nephritis"},
    {"inventory_zipper_slider", "Magnet"},
    {"inventory_dog_figurine", "Dog Figurine"},
    {"inventory_mermaid_figurine", "Mermaid Figurine"},
    {"inventory_note", "Note"},
}};

constexpr std::array<const char*, 1> kLoops{{"screen\\screen_07_p1\\loop_note_glow.xml"}};

// The return after the gas jet: two seconds, to the workshop, forced.
constexpr TPuzzleInfo kPuzzle{.skipCallback = "p_07P1_skip", .returnDelay = 2.0f};

// --- The click table ------------------------------------------------------------

// A held item no row takes does nothing, the way back included.
constexpr std::array<TClickRow<T>, 14> kClicks{{
    {"Target_Back", kSomething, &T::OnNothing},
    {"Target_glass", "inventory_zipper_slider", &T::OnMagnet},
    {"Target_glass", kNothing, &T::OnGlass},
    {"Target_note", "inventory_note", &T::OnNote},
    {"door1_cl", "inventory_dog_figurine", &T::OnDog},
    {"door2_cl", "inventory_mermaid_figurine", &T::OnMermaid},
    {"door2_cl", kNothing, &T::OnEmptyDoor2},
    {kSceneKey, kAny, &T::OnSceneKey},
    {"Target_door", kAny, &T::OnClockDoor},
    {"Target_owl", kSomething, &T::OnOwl},
    {"Target_clock*", kAny, &T::OnClock},
    {"Target_glass", kSomething, &T::OnNothing},
    {"Target_note", kSomething, &T::OnNothing},
    {"door1_cl", kSomething, &T::OnNothing},
}};

constexpr std::array<TMessageRow, 3> kMessages{{
    {"Target_note", kNothing, "Someone teared off the note."},
    {"door1_cl", kNothing, "Someone teared off the note."},
    {"Target_owl", kNothing, "The diamonds are missing"},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The mask and the clocks are checked after the read (CheckSavedValues).
constexpr std::array<M, 7> kMembers{{
    M::Bool("m_bZipperSliderUsed", &T::m_bZipperSliderUsed),
    M::Bool("m_bNoteUsed", &T::m_bNoteUsed),
    M::Bool("m_bDogFigurineUsed", &T::m_bDogFigurineUsed),
    M::Bool("m_bMermaidFigurineUsed", &T::m_bMermaidFigurineUsed),
    M::Bool("m_bCrackerTaken", &T::m_bCrackerTaken),
    M::Int("m_iKeyUsed", &T::m_iKeyUsed),
    M::Int("m_iKeyUsedCnt", &T::m_iKeyUsedCnt, 1, 4),
}};

constexpr std::array<TAnimationRow<T>, 13> kAnimations{{
    {"screen\\screen_07_p1\\use_magnite.xml", "use_magnite"},
    {kUseNote, "use_note", &T::OnNoteAttached},
    {"screen\\screen_07_p1\\use_dog.xml", "use_dog"},
    {"screen\\screen_07_p1\\use_mermaid.xml", "use_mermaid"},
    {"screen\\screen_07_p1\\use_key1.xml", "use_key1", &T::OnKeyInserted},
    {"screen\\screen_07_p1\\key1.xml", "key1"},
    {"screen\\screen_07_p1\\use_key2.xml", "use_key2", &T::OnKeyInserted},
    {"screen\\screen_07_p1\\key2.xml", "key2"},
    {"screen\\screen_07_p1\\use_key3.xml", "use_key3", &T::OnKeyInserted},
    {"screen\\screen_07_p1\\key3.xml", "key3"},
    {kUseKey4, "use_key4", &T::OnKeyInserted},
    {"screen\\screen_07_p1\\key4.xml", "key4"},
    {"screen\\screen_07_p1\\open_door.xml", "open_door"},
}};

// The clocks each click turns, in order; 0 ends a row.
constexpr std::array<std::array<int, 3>, 4> kTurns{{{1, 2, 3}, {2, 3, 0}, {3, 4, 0}, {4, 1, 0}}};

// ClockFile(2, 3) gives the path ending in "clock2_3.xml": the animation that brings clock 2 to
// position 3. Both numbers count from 1, so the caller must pass a position already in range.
std::string ClockFile(int clock, int position)
{
    return std::string(kFolder) + "clock" + std::to_string(clock) + "_" + std::to_string(position) + ".xml";
}

// Serves two numberings: "use_key" takes the gem's own number, "key" takes how many gems are in
// the owl.
std::string KeyFile(const char* name, int number)
{
    return std::string(kFolder) + name + std::to_string(number) + ".xml";
}

// Jumps to the last frame of the turn, so the clock stands at the position without playing the
// move. A missing manager or animation is passed over.
void SeekClock(int clock, int position)
{
    if (g_pAnimationManager == nullptr)
        return;
    const std::string file = ClockFile(clock, position);
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(file.c_str()))
        animation->SeekToEnd();
}

} // namespace

TScreen_07P1::TScreen_07P1()
    : TScene(kInfo, {.targets = kTargets,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .puzzle = &kPuzzle})
{
    BindMembers(this, kMembers);
    // The clocks are checked after the read: a bad one becomes 4, not 1.
    BindInt("m_iCode0", &m_iCode[0]);
    BindInt("m_iCode1", &m_iCode[1]);
    BindInt("m_iCode2", &m_iCode[2]);
    BindInt("m_iCode3", &m_iCode[3]);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

void TScreen_07P1::OnEntered()
{
    if (IsTesterProfile())
        App().m_bTutorialStarted = true;
    // Neither 0 nor 1, so the first UpdateScene after entering always sets the shadow's colour,
    // whatever the last visit left.
    m_iShadowHeld = -1;
}

// While the fourth gem is on the cursor its shadow on the shelf goes.
void TScreen_07P1::UpdateScene()
{
    hxWidget* held = m_pCursor != nullptr ? m_pCursor->GetAttachedItem() : nullptr;
    // The name is looked at only when the cursor takes something else.
    if (held == m_pLastHeld && m_iShadowHeld >= 0)
        return;
    m_pLastHeld = held;
    const int holding = held != nullptr && held->GetName() == kSceneKey ? 1 : 0;
    if (holding == m_iShadowHeld)
        return;
    m_iShadowHeld = holding;
    SetWidget(kSceneKeyShadow, "AnimColor", holding != 0 ? "0" : "0xFFffFFff");
}

// --- Glass, doors and note ------------------------------------------------------------

void TScreen_07P1::OnGlass(hxWidget*)
{
    Sound("SE_s7p1_click_glass");
    (void)Play("screen\\screen_07_p1\\click_glass.xml");
    ShowMessage("Locked from inside.");
}

// Only Target_glass is listed for entry in kTargets; the five targets behind it are registered
// here, after the glass target is gone. The flag is set before the refresh so that the widgets are
// drawn for the opened state.
void TScreen_07P1::OnMagnet(hxWidget*)
{
    Sound("SE_s7p1_use_magnite");
    m_bZipperSliderUsed = true;
    (void)Play("screen\\screen_07_p1\\use_magnite.xml");
    App().ConsumeInventoryItem("inventory_zipper_slider");
    RemoveTargetObject("Target_glass");
    RefreshSceneWidgets();
    for (const char* target : {"Target_note", "door1_cl", "door2_cl", "Target_door", "Target_owl"})
        AddTargetObject(target, kCursorAction);
}

// The flag is set at the click, not at the end of the animation. Clocks turned while the note is
// still being pinned therefore already count as turned with the note, and OnKeyInserted may start
// the puzzle in the meantime.
void TScreen_07P1::OnNote(hxWidget*)
{
    Sound("SE_s7p1_use_note");
    m_bNoteUsed = true;
    (void)Play(kUseNote, hxMakeFunctor(this, &T::OnNoteAttached));
    App().ConsumeInventoryItem("inventory_note");
    RemoveTargetObject("Target_note");
    RefreshSceneWidgets();
}

void TScreen_07P1::OnDog(hxWidget*)
{
    Sound("SE_s7p1_use_dog");
    m_bDogFigurineUsed = true;
    (void)Play("screen\\screen_07_p1\\use_dog.xml");
    App().ConsumeInventoryItem("inventory_dog_figurine");
    RemoveTargetObject("door1_cl");
    RefreshSceneWidgets();
    // The third argument is the widget name PickableTaken compares to set m_bCrackerTaken; change
    // both together.
    AddPickableObject("inventory_cracker", hxGetItemName("Cracker"), "cracker", "", true, false);
    RefreshSceneWidgets();
}

void TScreen_07P1::OnEmptyDoor2(hxWidget*)
{
    App().m_HintWindow.ShowText("", "0xFFFFFFFF");
}

// Unlike the dog's door, this one gives no inventory item: the gem behind it becomes a click
// target that OnSceneKey puts on the cursor.
void TScreen_07P1::OnMermaid(hxWidget*)
{
    Sound("SE_s7p1_use_mermaid");
    m_bMermaidFigurineUsed = true;
    (void)Play("screen\\screen_07_p1\\use_mermaid.xml");
    App().ConsumeInventoryItem("inventory_mermaid_figurine");
    RemoveTargetObject("door2_cl");
    RefreshSceneWidgets();
    AddTargetObject(kSceneKey, kCursorHand);
}

// The gem's own widget goes on the cursor and nothing is saved yet. Only OnOwl records it, by
// setting bit 16 of m_iKeyUsed; until then UpdateScene just hides the shadow while the gem is
// held.
void TScreen_07P1::OnSceneKey(hxWidget* clicked)
{
    if (m_pCursor != nullptr)
        m_pCursor->AttachItem(clicked, 2, false);
}

void TScreen_07P1::OnClockDoor(hxWidget*)
{
    Sound("SE_s7p1_clock_door");
    (void)Play("screen\\screen_07_p1\\clock_door.xml");
}

// --- The gems ----------------------------------------------------------------------

// Only a gem whose socket is still empty counts: key 1 is there from the
// start, and a number outside 2..4 names no socket.
void TScreen_07P1::OnOwl(hxWidget*)
{
    const std::string held = Held();
    // This test must come first: "inventory_toolbox_key_4" would also contain kSceneKey, and the
    // second branch consumes no inventory item.
    if (held.find(kKeyPrefix) != std::string::npos) {
        const std::optional<int> number = NumberAfter(held, kKeyPrefix, 2, 4);
        if (!number || (m_iKeyUsed & (1 << *number)) != 0)
            return;
        const std::string file = KeyFile("use_key", *number);
        InsertKey(*number, file.c_str());
        App().ConsumeInventoryItem(held);
        RefreshSceneWidgets();
    } else if (held.find(kSceneKey) != std::string::npos) {
        // 16 is 1 << 4, the bit of gem 4.
        if ((m_iKeyUsed & 16) != 0)
            return;
        InsertKey(4, kUseKey4);
        App().m_Cursor.CancelFailFeedback();
        // The gem is a widget and not an inventory item, so it is taken off the cursor here
        // instead of being consumed. The refresh that follows hides it, because its bit is now
        // set.
        if (m_pCursor != nullptr)
            m_pCursor->AttachItem(nullptr, 0, true);
        RefreshSceneWidgets();
    } else {
        return;
    }
    // Reached only after a gem went in, since the other paths return early. With every socket
    // filled the owl stops being a target.
    if (m_iKeyUsed == kAllKeys)
        RemoveTargetObject("Target_owl");
}

// The mask changes at once and the count only when the animation ends. A second click with the
// same gem during the animation finds its bit set and is ignored. Gem 3 added to a mask of 2 gives
// 2 | 8 = 10.
void TScreen_07P1::InsertKey(int number, const char* animation)
{
    Sound("SE_s7p1_use_key");
    m_iKeyUsed |= 1 << number;
    (void)Play(animation, hxMakeFunctor(this, &T::OnKeyInserted));
}

// The count follows the order of insertion, not the gem's number: gem 4 put in first plays
// use_key4.xml, then raises the count from 1 to 2 and plays key2.xml.
void TScreen_07P1::OnKeyInserted(hxWidgetEvent*)
{
    // Three gems can follow the first: a count never passes four.
    m_iKeyUsedCnt = std::min(m_iKeyUsedCnt + 1, 4);
    (void)Play(KeyFile("key", m_iKeyUsedCnt).c_str());
    // With the note in place the fourth gem starts the puzzle. Without it the clocks are still
    // registered below and can be turned, but the stage stays 0 and OnNoteAttached starts the
    // puzzle later.
    if (m_bNoteUsed) {
        if (m_iKeyUsedCnt < 4) {
            RefreshSceneWidgets();
            return;
        }
        StartClockPuzzle();
    }
    if (m_iKeyUsedCnt >= 4)
        RegisterClocks();
    RefreshSceneWidgets();
}

// Skips clocks that are already targets, so calling it again adds none twice.
void TScreen_07P1::RegisterClocks()
{
    for (const char* clock : kClockTargets)
        if (!IsTarget(clock))
            AddTargetObject(clock, kCursorAction);
}

// --- The clocks ----------------------------------------------------------------------

void TScreen_07P1::OnNoteAttached(hxWidgetEvent*)
{
    // With gems still to come nothing happens here; OnKeyInserted starts the puzzle when the count
    // reaches four.
    if (!m_bNoteUsed || m_iKeyUsedCnt < 4)
        return;
    StartClockPuzzle();
    // The gems may have started (and the clocks solved) the lock while the
    // note was being pinned: only a running puzzle is solved here.
    if (m_iCurState == 1 && ClocksRight())
        SolveLock();
}

// Once: a lock already running or solved never goes back to the start.
void TScreen_07P1::StartClockPuzzle()
{
    if (m_iCurState != 0)
        return;
    m_iCurState = 1;
    SetTask(kInfo.task);
    App().m_HintManager.StartSkipMode(kPuzzle.skipCallback, m_fSkipPassedTime);
    RefreshSceneWidgets();
}

void TScreen_07P1::OnClock(hxWidget* clicked)
{
    Sound("SE_s7p1_clock");
    const std::optional<int> k = NumberAfter(clicked->GetName(), "Target_clock", 1, kClocks);
    if (k) {
        // From 4, 4, 4, 4 a click on clock 1 gives 1, 1, 1, 4, and a click on clock 2 after it
        // gives 1, 2, 2, 4. All positions change before any turn has finished playing.
        for (int clock : kTurns[static_cast<size_t>(*k - 1)]) {
            if (clock == 0)
                break;
            int& position = m_iCode[clock - 1];
            // Wraps within 1 to 4: 3 % 4 + 1 is 4, and 4 % 4 + 1 is 1.
            position = position % kClocks + 1;
            (void)Play(ClockFile(clock, position).c_str(), hxMakeFunctor(this, &T::OnClockTurned));
        }
    }
    RefreshSceneWidgets();
}

// Runs once for each turned clock, so up to three times a click. The first to end already sees the
// final positions; the stage test keeps the later ones from solving the lock again.
void TScreen_07P1::OnClockTurned(hxWidgetEvent*)
{
    if (!m_bNoteUsed) {
        ShowMessage(kUnknownArrows);
        return;
    }
    if (m_iCurState == 1 && ClocksRight())
        SolveLock();
}

// Tells whether an animation now playing will solve the lock when it ends. Stage 0 with four gems
// counts too: the note is still being pinned, and OnNoteAttached will start the puzzle and solve
// it in one go. Right positions with nothing playing give false.
bool TScreen_07P1::MoveSolves() const
{
    if (!m_bNoteUsed || !ClocksRight() || !(m_iCurState == 1 || (m_iCurState == 0 && m_iKeyUsedCnt >= 4)))
        return false;
    if (hxIsAnimationPlaying(kUseNote))
        return true;
    for (int clock = 1; clock <= kClocks; ++clock)
        for (int position = 1; position <= kClocks; ++position)
            if (hxIsAnimationPlaying(ClockFile(clock, position).c_str()))
                return true;
    return false;
}

bool TScreen_07P1::ClocksRight() const
{
    return std::equal(kSolution.begin(), kSolution.end(), std::begin(m_iCode));
}

void TScreen_07P1::SolveLock()
{
    // A skip can come with the clocks anywhere, so the solution is written and shown first. After
    // a solve by hand the positions stay as they are.
    for (int clock = 1; clock <= kClocks; ++clock) {
        m_iCode[clock - 1] = kSolution[static_cast<size_t>(clock - 1)];
        SeekClock(clock, m_iCode[clock - 1]);
    }
    Sound("SE_s7p1_open_door");
    (void)Play("screen\\screen_07_p1\\open_door.xml");
    AddPickableObject("inventory_clock_face", hxGetItemName("Clock Face"), "clock", "", true, false);
    AddPickableObject("inventory_broken_gas-jet", hxGetItemName("Broken Gas Jet"), "gas-jet", "", true, false);
    // Empty task, a success sound, skip mode left, stage 2, the solved count.
    PuzzleSolved(2);
    RefreshSceneWidgets();
}

// The skip solves a running lock only: a press that comes late solves
// nothing twice.
void TScreen_07P1::SolvePuzzle()
{
    if (m_iCurState == 1)
        SolveLock();
}

// --- What the lock gives -----------------------------------------------------------------

void TScreen_07P1::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "cracker") {
        m_bCrackerTaken = true;
        RefreshSceneWidgets();
    } else if (record.widgetName == "clock") {
        // Taking the clock face must come before the gas jet: stage 3 is what lets the jet accept
        // clicks in RefreshScene. In the other order this line would set the stage back from 4.
        m_iCurState = 3;
        RefreshSceneWidgets();
    } else if (record.widgetName == "gas-jet") {
        m_iCurState = 4;
        StartReturn();
        RefreshSceneWidgets();
    }
    // Last, because the record is moved away here and its widgetName can't be compared afterwards.
    TScene::PickableTaken(widget, std::move(record));
}

// --- The widgets --------------------------------------------------------------------

void TScreen_07P1::RefreshScene()
{
    const bool sparkles = (GetDifficultyOptions() & kOptionSparkles) != 0;
    // Sparkle n shows while fewer than n gems are in. With a count of 2, sparkles 1 and 2 are
    // hidden and 3 and 4 shown, if the difficulty allows sparkles.
    for (int n = 1; n <= 4; ++n)
        ShowWidget(kSparkles[static_cast<size_t>(n - 1)], sparkles && m_iKeyUsedCnt <= n - 1);
    for (const char* clock : kClockTargets)
        ShowWidget(clock, m_iKeyUsedCnt >= 4);
    if ((m_iKeyUsed & 16) != 0) {
        ShowWidget(kSceneKey, false);
        ShowWidget(kSceneKeyShadow, false);
    }
    SetWidget("gas-jet", "IgnoreMouseClicks", m_iCurState == 3 ? "0" : "1");
}

// --- Hints and the work query ---------------------------------------------------------

bool TScreen_07P1::HasItem(const char* item) const
{
    return m_pInventory != nullptr && m_pInventory->HasItem(item);
}

// Tries the steps in a fixed order and stops at the first that applies. An inventory item is
// hinted only if the player has it and its place is still open, and all but the magnet's step need
// the glass cleared.
bool TScreen_07P1::MakeHintSteps()
{
    if (HintComplexItem() || HintPickableObject())
        return true;
    const bool open = m_bZipperSliderUsed;
    if (!open && HasItem("inventory_zipper_slider")) {
        PointHintAt("Target_glass");
        return true;
    }
    if (open && !m_bDogFigurineUsed && HasItem("inventory_dog_figurine")) {
        PointHintAt("door1_cl");
        return true;
    }
    if (m_bDogFigurineUsed && !m_bCrackerTaken)
        return true;
    if (open && !m_bMermaidFigurineUsed && HasItem("inventory_mermaid_figurine")) {
        PointHintAt("door2_cl");
        return true;
    }
    if (open && !m_bNoteUsed && HasItem("inventory_note")) {
        PointHintAt("Target_note");
        return true;
    }
    // Bits 4 and 8 are gems 2 and 3; either one in the inventory is enough to point at the owl.
    if (open && (((m_iKeyUsed & 4) == 0 && HasItem("inventory_toolbox_key_2")) ||
                 ((m_iKeyUsed & 8) == 0 && HasItem("inventory_toolbox_key_3")))) {
        PointHintAt("Target_owl");
        return true;
    }
    // Gem 4 is never in the inventory, so the hint shows both ends of the move: the gem, then the
    // owl it is dragged to.
    if (open && m_bMermaidFigurineUsed && (m_iKeyUsed & 16) == 0) {
        PointHintAt(kSceneKey);
        DragHintTo("Target_owl");
        return true;
    }
    if (HintReadyComplexItem())
        return false;
    HintFallback();
    return false;
}

// Repeats the conditions of MakeHintSteps without pointing at anything; a new step there needs its
// condition here as well.
bool TScreen_07P1::HasOwnWork()
{
    const bool open = m_bZipperSliderUsed;
    if (!open && HasItem("inventory_zipper_slider"))
        return true;
    if (open && !m_bDogFigurineUsed && HasItem("inventory_dog_figurine"))
        return true;
    if (m_bDogFigurineUsed && !m_bCrackerTaken)
        return true;
    if (open && ((!m_bMermaidFigurineUsed && HasItem("inventory_mermaid_figurine")) ||
                 (!m_bNoteUsed && HasItem("inventory_note")) ||
                 ((m_iKeyUsed & 4) == 0 && HasItem("inventory_toolbox_key_2")) ||
                 ((m_iKeyUsed & 8) == 0 && HasItem("inventory_toolbox_key_3")) ||
                 (m_bMermaidFigurineUsed && (m_iKeyUsed & 16) == 0)))
        return true;
    // Stages 1 to 3 are the running lock, the clock face to take and the gas jet to take. Stage 4
    // leaves nothing.
    return m_iCurState >= 1 && m_iCurState <= 3;
}

void TScreen_07P1::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kWorkshop});
}

// --- Save and load ------------------------------------------------------------------

void TScreen_07P1::CheckSavedValues()
{
    // Key 1 sits in the owl from the start; only sockets 1..4 exist.
    m_iKeyUsed = (m_iKeyUsed & kAllKeys) | 2;
    // The count names the key animation file and is compared with 4 to open the clocks, so it has
    // to stay within 1 to 4.
    m_iKeyUsedCnt = std::clamp(m_iKeyUsedCnt, 1, 4);
    // A position names a file and must wrap: anything else is the start's 4.
    for (int& position : m_iCode)
        if (position < 1 || position > kClocks)
            position = kClocks;
}

// The check follows the base's read, as it corrects what that has just stored, and runs for a
// flags-only read too.
void TScreen_07P1::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    CheckSavedValues();
}

// Before the refresh of a full load: each clock shows its position. The
// turns are not saved: a last turn cut off by leaving never ran its check,
// so clocks standing right solve the lock here.
void TScreen_07P1::AfterLoad()
{
    // Must precede the seeks, which build file names from the positions. Repeating the check after
    // ReadState changes nothing, since values already in range stay as they are.
    CheckSavedValues();
    for (int clock = 1; clock <= kClocks; ++clock)
        SeekClock(clock, m_iCode[clock - 1]);
    if (m_bNoteUsed && m_iCurState == 1 && ClocksRight())
        SolveLock();
}
