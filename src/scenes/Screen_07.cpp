#include "scenes/Screen_07.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/Trace.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_07;

// The screens this one leads to.
constexpr TGameState kHouse = 17;
constexpr TGameState kLock = 20;

constexpr const char* kLoopCell = "screen\\screen_07\\loop_cell.xml";
constexpr const char* kLoopCharacter = "screen\\screen_07\\loop_character.xml";
constexpr const char* kCageGoDown = "screen\\screen_07\\cage_go_down.xml";
constexpr const char* kArrival = "screen\\screen_07\\Tr_07_0_ch.xml";
constexpr const char* kProstinka = "screen\\screen_07\\zoom_1\\z1_prostinka.xml";
constexpr const char* kNote = "screen\\screen_07\\zoom_1\\z1_note.xml";
constexpr const char* kUseSword = "screen\\screen_07\\zoom_1\\z1_use_sharp_sword.xml";
constexpr const char* kSpring = "screen\\screen_07\\zoom_1\\z1_spring.xml";
constexpr const char* kUseParrot = "screen\\screen_07\\zoom_2\\use_parrot.xml";
constexpr const char* kUseCracker = "screen\\screen_07\\zoom_2\\use_cracker.xml";
constexpr const char* kUseMallet = "screen\\screen_07\\zoom_4\\z4_use_mallet.xml";
constexpr const char* kWindowsillHandle = "screen\\screen_07\\zoom_4\\z4_windowsill_handle.xml";
constexpr const char* kUseHandle = "screen\\screen_07\\zoom_4\\z4_use_handle.xml";
constexpr const char* kSelectionC = "screen\\screen_07\\selection_C.xml";
constexpr const char* kHandBack = "screen\\screen_07\\Tr_07_5_ch.xml";
constexpr const char* kMorphLoop = "screen\\screen_07\\H1_ani_loop_morf.xml";
constexpr const char* kDraft = "inventory_watchmaker_draft";
constexpr const char* kMineral = "inventory_time-stop_mineral";
constexpr int kStoryMusic = 19;
constexpr std::array<const char*, 3> kSparks{{"SE_s7_sparks1", "SE_s7_sparks2", "SE_s7_sparks3"}};

// The four pictures laid over the room, hidden until their stage.
constexpr std::array<const char*, 4> kPictures{{
    "screen\\screen_07\\HOPic1\\layout.xml",
    "screen\\screen_07\\HOPic2\\layout.xml",
    "screen\\screen_07\\HOPic3\\layout.xml",
    "screen\\screen_07\\HOPic4\\layout.xml",
}};

// What each picture asks for: its stage, the objects to find (each its own
// display name) and their small pictures in the list.
struct TPictureRow {
    int stage;
    std::array<const char*, 3> objects;
    std::array<const char*, 3> listPictures;
};
constexpr std::array<TPictureRow, 4> kPictureRows{{
    {1, {{"item_01", "item_02", "item_03"}}, {{"HOt_item_01", "HOt_item_02", "HOt_item_03"}}},
    {3, {{"item_04", "item_05", "item_06"}}, {{"HOt_item_04", "HOt_item_05", "HOt_item_06"}}},
    {5, {{"item_07", "item_08", "item_09"}}, {{"HOt_item_07", "HOt_item_08", "HOt_item_09"}}},
    {7, {{"item_10", "item_11", "item_12"}}, {{"HOt_item_10", "HOt_item_11", "HOt_item_12"}}},
}};

// What the end of each trailer leaves in the room: the watchmaker's pose,
// his idle loop again, the next picture (0: none). Trailer 8's hand and
// trailer 10's banner are the end step's own.
struct TTrailerEnd {
    const char* animation;
    bool loopCharacter;
    int picture;
};
constexpr std::array<TTrailerEnd, TScreen_07::kTrailers> kTrailerEnds{{
    {"screen\\screen_07\\Tr_07_1_ch.xml", false, 0},
    {nullptr, false, 0},
    {"screen\\screen_07\\Tr_07_2_ch.xml", false, 0},
    {nullptr, false, 0},
    {"screen\\screen_07\\Tr_07_3_ch.xml", false, 1},
    {"screen\\screen_07\\Tr_07_3_2_ch.xml", true, 2},
    {"screen\\screen_07\\Tr_07_3_3_ch.xml", true, 3},
    {"screen\\screen_07\\Tr_07_3_4_ch.xml", true, 4},
    {"screen\\screen_07\\Tr_07_4_ch.xml", true, 0},
    {nullptr, false, 0},
    {nullptr, false, 0},
}};

// --- What the scene loads and lists on entry ---------------------------------

// The note's flight holds close-up 1 open (and shut) until the note is in
// the bar. Close-up 3 has no zone: only a save reopens it.
constexpr std::array<TCloseUp, 4> kCloseUps{{
    {"screen\\screen_07\\zoom_1\\layout.xml", 1, 920, 444, kNote},  // the bed
    {"screen\\screen_07\\zoom_2\\layout.xml", 1, 640, 500, nullptr},  // the lowered cage
    {"screen\\screen_07\\zoom_3\\layout.xml", 1, 80, 405, nullptr},
    {"screen\\screen_07\\zoom_4\\layout.xml", 1, 440, 290, nullptr},  // the window and its blind
}};

// Registered later: "z1_click" (the wrench taken), "z1_Target_use_sharp_sword"
// (the sheet thrown back), "z1_spring" and "z1_click_note" (the straps cut),
// "Target_zoom_2" (the cage lowered), "C_ani" (the upgrade's end).
constexpr std::array<TTargetRow, 10> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_4", kCursorZoom},
    {"Target_p1", kCursorZoom},
    {"cell_ani", kCursorAction},
    {"Target_Ferris", kCursorTalk},
    {"z2_door_close", kCursorAction},
    {"z2_Target_parrot", kCursorAction},
    {"z4_Target_use_mallet", kCursorAction},
    {"z4_Target_use_handle", kCursorAction},
}};

// The lock takes its zone's name along and opens whatever is held (its
// click row); the way back only with nothing held.
constexpr std::array<TExitRow, 2> kExits{{
    {"Target_Back", kHouse},
    {"Target_p1", kLock, true},
}};

// Both wrenches are the one adjustable wrench; close-up 3's is never seen
// unless a save opens it.
constexpr std::array<TPickableRow, 3> kPickables{{
    {"inventory_adjustable_wrench", "Adjustable Wrench", "z1_adjustable_wrench", ""},
    {"inventory_corkscrew", "Corkscrew", "z2_corkscrew", ""},
    {"inventory_adjustable_wrench", "Adjustable Wrench", "z3_adjustable_wrench", "z3_Particle_adjustable_wrench"},
}};

constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_07_b", "a_bfly_07", 7}}};

constexpr std::array<TItemRow, 8> kTesterItems{{
    {"inventory_sharp_sword", "Sharp Sword"},
    {"inventory_watchmaker_draft", "Watchmaker Draft"},
    {"inventory_note", "Note"},
    {"inventory_windowsill_handle", "Windowsill Handle"},
    {"inventory_claw_hammer", "Claw Hammer"},
    {"inventory_parrot_pendant", "Parrot Pendant"},
    {"inventory_cracker", "Cracker"},
    {"inventory_time-stop_mineral", "Time Stop Mineral"},
}};

// Started before the load; the room's other loops follow it (OnEntered).
constexpr std::array<const char*, 2> kLoops{{kLoopCell, kLoopCharacter}};
constexpr std::array<const char*, 4> kLoopsAfterLoad{{
    "screen\\screen_07\\loop.xml",
    "screen\\screen_07\\zoom_1\\z1_loop.xml",
    "screen\\screen_07\\zoom_2\\loop.xml",
    "screen\\screen_07\\zoom_2\\loop_parrot.xml",
}};

// The watchmaker's trailers, by index; 1, 3 and 9 never play.
constexpr std::array<TTrailerRow, TScreen_07::kTrailers> kTrailerRows{{
    {"screen\\Trailer_07_1", 1070},
    {"screen\\Trailer_07_1_click", 1071},
    {"screen\\Trailer_07_2", 1072},
    {"screen\\Trailer_07_2_click", 1073},
    {"screen\\Trailer_07_3", 1074},
    {"screen\\Trailer_07_3_2", 1075},
    {"screen\\Trailer_07_3_3", 1076},
    {"screen\\Trailer_07_3_4", 1077},
    {"screen\\Trailer_07_4", 1078},
    {"screen\\Trailer_07_5", 1079},
    {"screen\\Trailer_07_1_2", 10710},
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 1> kMessages{{
    {"z1_Target_use_sharp_sword", kNothing, "I'd better find a way to cut these thick straps."},
}};

// Zones react whatever is held; a row for an item answers that item only,
// and a zone given any other item does nothing (no row matches).
constexpr std::array<TClickRow<T>, 15> kClicks{{
    {"Target_p1", kAny, &T::OnLock},
    {"z1_click", kAny, &T::OnSheet},
    {"z1_click_note", kAny, &T::OnNoteZone},
    {"z1_Target_use_sharp_sword", "inventory_sharp_sword", &T::OnSword},
    {"z2_door_close", kNothing, &T::OnCageDoor},
    {"z2_door_close", "inventory_parrot_pendant", &T::OnPendant},
    {"z2_Target_parrot", kNothing, &T::OnParrot},
    {"z2_Target_parrot", "inventory_cracker", &T::OnCracker},
    {"cell_ani", kAny, &T::OnCage},
    {"z4_Target_use_mallet", kNothing, &T::OnNail},
    {"z4_Target_use_mallet", "inventory_claw_hammer", &T::OnHammer},
    {"z4_Target_use_handle", kNothing, &T::OnHandle},
    {"z4_Target_use_handle", "inventory_windowsill_handle", &T::OnFitHandle},
    {"Target_Ferris", kAny, &T::OnWatchmaker},
    {"C_ani", kAny, &T::OnHandBack},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 21> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bZoom4", &T::m_bZoom4),
    M::Bool("m_bZ1ClickClicked", &T::m_bZ1ClickClicked),
    M::Bool("m_bSharpSwordUsed", &T::m_bSharpSwordUsed),
    M::Bool("m_bMattressTaken", &T::m_bMattressTaken),
    M::Bool("m_bNoteBigTaken", &T::m_bNoteBigTaken),
    M::Bool("m_bZ1ClickNoteClicked", &T::m_bZ1ClickNoteClicked),
    M::Bool("m_bSpringTaken", &T::m_bSpringTaken),
    M::Bool("m_bAdjustableWrenchTaken", &T::m_bAdjustableWrenchTaken),
    M::Bool("m_bNoteUsed", &T::m_bNoteUsed),
    M::Bool("m_bClawHammerUsed", &T::m_bClawHammerUsed),
    M::Bool("m_bCasketTaken", &T::m_bCasketTaken),
    M::Bool("m_bZ4HandleClicked", &T::m_bZ4HandleClicked),
    M::Bool("m_bWindowsillHandleUsed", &T::m_bWindowsillHandleUsed),
    M::Bool("m_bCageGoDownPlayed", &T::m_bCageGoDownPlayed),
    M::Bool("m_bParrotPendantUsed", &T::m_bParrotPendantUsed),
    M::Bool("m_bCrackerUsed", &T::m_bCrackerUsed),
    M::Bool("m_bCorkscrewTaken", &T::m_bCorkscrewTaken),
    M::Bool("m_bCrystalTaken", &T::m_bCrystalTaken),
}};

// The trailers' flags follow the table in pairs: "m_bTrailerPlaying" i,
// then "m_bTrailerPlayed" i.
constexpr std::array<const char*, TScreen_07::kTrailers> kPlayingNames{{
    "m_bTrailerPlaying0", "m_bTrailerPlaying1", "m_bTrailerPlaying2", "m_bTrailerPlaying3",
    "m_bTrailerPlaying4", "m_bTrailerPlaying5", "m_bTrailerPlaying6", "m_bTrailerPlaying7",
    "m_bTrailerPlaying8", "m_bTrailerPlaying9", "m_bTrailerPlaying10",
}};
constexpr std::array<const char*, TScreen_07::kTrailers> kPlayedNames{{
    "m_bTrailerPlayed0", "m_bTrailerPlayed1", "m_bTrailerPlayed2", "m_bTrailerPlayed3",
    "m_bTrailerPlayed4", "m_bTrailerPlayed5", "m_bTrailerPlayed6", "m_bTrailerPlayed7",
    "m_bTrailerPlayed8", "m_bTrailerPlayed9", "m_bTrailerPlayed10",
}};

constexpr std::array<TAnimationRow<T>, 24> kAnimations{{
    {kLoopCharacter, "loop_character"},
    {kCageGoDown, "cage_go_down"},
    {kArrival, "Tr_07_0_ch"},
    {"screen\\screen_07\\Tr_07_1_ch.xml", "Tr_07_1_ch"},
    {"screen\\screen_07\\Tr_07_2_ch.xml", "Tr_07_2_ch"},
    {"screen\\screen_07\\Tr_07_3_ch.xml", "Tr_07_3_ch"},
    {"screen\\screen_07\\Tr_07_3_2_ch.xml", "Tr_07_3_2_ch"},
    {"screen\\screen_07\\Tr_07_3_3_ch.xml", "Tr_07_3_3_ch"},
    {"screen\\screen_07\\Tr_07_3_4_ch.xml", "Tr_07_3_4_ch"},
    {"screen\\screen_07\\Tr_07_4_ch.xml", "Tr_07_4_ch"},
    {"screen\\screen_07\\Tr_07_5_ch.xml", "Tr_07_5_ch", &T::OnNewestTask},
    {"screen\\screen_07\\selection_C.xml", "selection_C"},
    {kLoopCell, "loop_cell"},
    {"screen\\screen_07\\H1_ani_loop_morf.xml", "H1_ani_loop_morf"},
    {kProstinka, "z1_prostinka"},
    {kNote, "z1_note", &T::OnNoteFound},
    {kUseSword, "z1_use_sharp_sword"},
    {kSpring, "z1_spring"},
    {kUseParrot, "use_parrot"},
    {kUseCracker, "use_cracker", &T::OnCrackerGiven},
    {"screen\\screen_07\\zoom_4\\z4_open_casket.xml", "z4_open_casket"},
    {kUseMallet, "z4_use_mallet"},
    {kWindowsillHandle, "z4_windowsill_handle"},
    {kUseHandle, "z4_use_handle", &T::OnHandleTurned},
}};

} // namespace

TScreen_07::TScreen_07()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .collects = kCollects,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailerRows})
{
    BindMembers(this, kMembers);
    for (size_t i = 0; i < kTrailers; ++i) {
        BindBool(kPlayingNames[i], &m_bTrailerPlaying[i]);
        BindBool(kPlayedNames[i], &m_bTrailerPlayed[i]);
    }
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // The pictures' objects are the scene's own.
    m_RecordLayouts.insert(m_RecordLayouts.end(), kPictures.begin(), kPictures.end());
}

// --- Arriving ----------------------------------------------------------------------

void TScreen_07::AddEnterRecords()
{
    GameApp& app = App();
    for (const char* picture : kPictures) {
        if (!g_pLayoutManager->LoadLayout(picture, true))
            Platform::RecordMiss("layout", picture);
        else
            SetLayoutProperty(picture, "Visible", "0");
    }
    // The pictures' objects are listed as small pictures.
    SetHiddenObjectsList(&app.m_HiddenObjectsListPic);
    SetDefaultFlyOutPoint();
    app.m_HiddenObjectsListPic.SetSmallNumber(false);
    // Nothing is shown yet: the enter sequence's closing lowers no cage.
    m_bZoom4Shown = false;
}

void TScreen_07::OnEntered()
{
    if (IsTesterProfile()) {
        App().m_bTutorialStarted = true;
        App().m_bSSPresent = true;
        (void)SetSceneMember<bool>("Screen_06.m_bTrailer1Played", true);
    }
    for (const char* loop : kLoopsAfterLoad)
        (void)Play(loop, nullptr, true);
    // The watchmaker walks in on the first visit after the talk in scene 6.
    if (IsWatchmakerHome() && !m_bTrailerPlaying[0])
        (void)Play(kArrival);
}

void TScreen_07::OnEnterEnd()
{
    // A picture left running is laid over the room again with its list.
    static constexpr std::array<int, 4> kPictureStages{{1, 3, 5, 7}};
    for (size_t n = 0; n < kPictureStages.size(); ++n) {
        if (m_iCurState != kPictureStages[n])
            continue;
        SetLayoutProperty(kPictures[n], "Visible", "1");
        if (m_pHiddenObjectsList != nullptr)
            m_pHiddenObjectsList->UpdateList(this);
    }
}

// Scene 6's talk brings the watchmaker home; his arrival's trailer plays
// once. A trailer left half-played starts again from its beginning, but not
// the one just started here: starting it twice would load its layout twice.
void TScreen_07::OnFadeIn()
{
    const bool arrivalStarted = IsWatchmakerHome() && !m_bTrailerPlaying[0];
    if (arrivalStarted)
        PlayDialogue(0);
    for (int i = 0; i < kTrailers; ++i) {
        if (i == 0 && arrivalStarted)
            continue;
        if (m_bTrailerPlaying[i] && !m_bTrailerPlayed[i])
            PlayDialogue(i);
    }
    AnnounceAchievements(kLock);
}

// --- The upgrade story -------------------------------------------------------------

void TScreen_07::PlayDialogue(int n)
{
    if (n < 0 || n >= kTrailers)
        return;
    // The repairs between the pictures start with sparks; the watchmaker's
    // idle loop gives way to each of them.
    if (n >= 6 && n <= 8)
        Sound(kSparks[static_cast<size_t>(n - 6)]);
    if (n >= 5 && n <= 8)
        StopAnimation(kLoopCharacter);
    // A trailer started has not ended, whatever a save said: its end runs
    // the step that follows it and gives the heads-up display back.
    m_bTrailerPlaying[n] = true;
    m_bTrailerPlayed[n] = false;
    // The workshop's music from the first trailer on; nothing sets another.
    SetMusic(kStoryMusic);
    TTrailer* trailer = Trailer(static_cast<size_t>(n));
    trailer->Reset();
    trailer->Start(hxMakeFunctor(this, &T::OnTrailerFinished));
    App().m_Inventory.HideHud();
}

void TScreen_07::OnTrailerFinished(hxWidgetEvent*)
{
    for (int i = 0; i < kTrailers; ++i) {
        if (!m_bTrailerPlaying[i] || m_bTrailerPlayed[i])
            continue;
        m_bTrailerPlayed[i] = true;
        App().m_Inventory.ShowHudAtOnce();
        RefreshSceneWidgets();
        TrailerEndStep(i);
    }
}

void TScreen_07::TrailerEndStep(int i)
{
    const TTrailerEnd& end = kTrailerEnds[static_cast<size_t>(i)];
    if (end.animation != nullptr)
        (void)Play(end.animation);
    if (end.loopCharacter)
        (void)Play(kLoopCharacter, nullptr, true);
    if (end.picture != 0)
        StartPicture(end.picture);
    if (i == 8)
        AddTargetObject("C_ani", kCursorHand);
    // The chronometer is with the watchmaker now: the banner names what is
    // left to do, below the trailer's place.
    if (i == 10)
        ShowNewTask(0.0f, 300.0f);
}

void TScreen_07::StartPicture(int n)
{
    if (n < 1 || n > static_cast<int>(kPictureRows.size()))
        return;
    const TPictureRow& picture = kPictureRows[static_cast<size_t>(n - 1)];
    GameApp& app = App();
    m_iCurState = picture.stage;
    SetLayoutProperty(kPictures[static_cast<size_t>(n - 1)], "Visible", "1");
    SetHiddenObjectsList(&app.m_HiddenObjectsListPic);
    app.m_HiddenObjectsListPic.SetSmallNumber(false);
    SetInventory(&app.m_Inventory);
    SetCursor(&app.m_Cursor);
    SetHintManager(&app.m_HintManager);
    SetDefaultFlyOutPoint();
    ResetHiddenObjects(false, false, false, false);
    for (const char* object : picture.objects)
        AddHiddenObject(object, object, 0, "", true, true, false, false);
    KeepRandomHiddenObjects(12);
    for (size_t k = 0; k < picture.objects.size(); ++k)
        app.m_HiddenObjectsListPic.AddItem(picture.listPictures[k], picture.objects[k], 1);
    if (n == 1)
        AddMorphingObject("h1_A_morf_ani", "h1_Target_A", "h1_A_morf1", "h1_A_morf2", 3, true, false);
    StartHiddenObjectSearch();
    if (n == 1)
        (void)Play(kMorphLoop, nullptr, true);
}

void TScreen_07::FinishHiddenObjectMode()
{
    TScene::FinishHiddenObjectMode();
    for (const char* picture : kPictures)
        SetLayoutProperty(picture, "Visible", "0");
    // Each picture's end starts the repair that leads to the next one.
    switch (m_iCurState) {
    case 1:
        m_iCurState = 2;
        PlayDialogue(5);
        break;
    case 3:
        m_iCurState = 4;
        PlayDialogue(6);
        break;
    case 5:
        m_iCurState = 6;
        PlayDialogue(7);
        break;
    case 7:
        m_iCurState = 8;
        PlayDialogue(8);
        break;
    default:
        break;
    }
}

// The chronometer only from the HUD and only before he has it; the
// blueprint once he has it, the mineral once he has read the blueprint, and
// each only once: a second one (a tester's bar refills) would replay its
// trailer and send the story back to the first picture. Anything else, or
// anything out of turn, he does not take.
void TScreen_07::OnWatchmaker(hxWidget*)
{
    const std::string held = Held();
    if (held.empty()) {
        if (IsPictureRunning())
            ShowMessage("Be so kind, help me. Find all the instruments, please.");
        else if (m_bTrailerPlayed[2])
            ShowMessage("I'll need a good amount of chronomium. There should be enough inside my clocks downstairs.");
        else if (m_bTrailerPlayed[10])
            ShowMessage("Without the chronometer blueprint, it will take much longer to upgrade it.");
        else
            ShowMessage("May I see your chronometer?");
        return;
    }
    if (held == kHeldChronometer) {
        if (m_bTrailerPlayed[10])
            return;
        PlayDialogue(10);
        App().m_Cursor.CancelFailFeedback();
        App().m_Cursor.AttachItem(nullptr, 0, true);
    } else if (held == kDraft) {
        if (!m_bTrailerPlayed[10] || m_bTrailerPlaying[2])
            return;
        PlayDialogue(2);
        App().ConsumeInventoryItem(kDraft);
    } else if (held == kMineral) {
        if (!m_bTrailerPlayed[2] || m_bTrailerPlaying[4])
            return;
        PlayDialogue(4);
        App().ConsumeInventoryItem(kMineral);
    }
}

// The upgraded chronometer taken back: the hand-back's own trailer is
// never played, its flags say it is over.
void TScreen_07::OnHandBack(hxWidget*)
{
    m_iCurState = 9;
    (void)Play(kSelectionC);
    m_bTrailerPlaying[9] = true;
    m_bTrailerPlayed[9] = true;
    (void)Play(kHandBack, hxMakeFunctor(this, &T::OnNewestTask));
    RemoveTargetObject("C_ani");
    RefreshSceneWidgets();
}

void TScreen_07::OnNewestTask(hxWidgetEvent*)
{
    ShowNewTask(0.0f, 0.0f);
}

void TScreen_07::OnLock(hxWidget* clicked)
{
    Exit(kLock, clicked->GetName(), false, true);
}

void TScreen_07::OnCage(hxWidget*)
{
    Sound("SE_s7_cell_clicked");
    (void)Play("screen\\screen_07\\click_cell.xml");
    ShowMessage("I can't reach it.");
}

// --- Close-up 1: the bed ---------------------------------------------------------------

void TScreen_07::OnSheet(hxWidget*)
{
    Sound("SE_s7z1_prostinka");
    m_bZ1ClickClicked = true;
    (void)Play(kProstinka);
    RemoveTargetObject("z1_click");
    AddTargetObject("z1_Target_use_sharp_sword", kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_07::OnSword(hxWidget*)
{
    Sound("SE_s7z1_use_sharp_sword");
    m_bSharpSwordUsed = true;
    (void)Play(kUseSword);
    App().ConsumeInventoryItem("inventory_sharp_sword");
    RemoveTargetObject("z1_Target_use_sharp_sword");
    RefreshSceneWidgets();
    AddPickableObject("inventory_mattress", hxGetItemName("Mattress"), "z1_mattress", "", true, false);
    AddTargetObject("z1_spring", kCursorAction);
    AddTargetObject("z1_click_note", kCursorAction);
}

void TScreen_07::OnNoteZone(hxWidget*)
{
    Sound("SE_s7z1_note");
    m_bZ1ClickNoteClicked = true;
    (void)Play(kNote, hxMakeFunctor(this, &T::OnNoteFound));
    RemoveTargetObject("z1_click_note");
    RefreshSceneWidgets();
}

// The note flies into the bar as if it had been clicked.
void TScreen_07::OnNoteFound(hxWidgetEvent*)
{
    AddPickableObject("inventory_note", hxGetItemName("Note"), "z1_NOTE_big", "", true, false);
    TakePickableObject("z1_NOTE_big");
    m_bNoteBigTaken = true;
    if (m_bSpringTaken && m_bAdjustableWrenchTaken)
        CloseUpEmptied(1);
    RefreshSceneWidgets();
}

// --- Close-up 4: the window, the blind and the winch ------------------------------------------

void TScreen_07::OnNail(hxWidget*)
{
    Sound("SE_s7z4_click_nail");
    (void)Play("screen\\screen_07\\zoom_4\\z4_click_nail.xml");
    ShowMessage("What is there behind the blind? Maybe I could find a way to remove this firmly fixed nail and "
                "open blinds?");
}

void TScreen_07::OnHammer(hxWidget*)
{
    Sound("SE_s7z4_use_mallet");
    m_bClawHammerUsed = true;
    (void)Play(kUseMallet);
    // A tool of several uses: it stays until its last one.
    App().ConsumeInventoryItem("inventory_claw_hammer");
    RemoveTargetObject("z4_Target_use_mallet");
    RefreshSceneWidgets();
    AddPickableObject("inventory_casket", hxGetItemName("Casket"), "z4_casket", "", true, false);
}

void TScreen_07::OnFitHandle(hxWidget*)
{
    Sound("SE_s7z4_windowsill_handle");
    m_bWindowsillHandleUsed = true;
    (void)Play(kWindowsillHandle);
    App().ConsumeInventoryItem("inventory_windowsill_handle");
    // The zone stays: the next click with nothing held turns the handle.
    RefreshSceneWidgets();
}

void TScreen_07::OnHandle(hxWidget*)
{
    if (!m_bWindowsillHandleUsed) {
        Sound("SE_s7z4_click_handle");
        ShowMessage("A windowsill handle is needed to lower the chained parrot cage.");
        (void)Play("screen\\screen_07\\zoom_4\\z4_click_handle.xml");
        return;
    }
    Sound("SE_s7z4_use_handle");
    m_bZ4HandleClicked = true;
    (void)Play(kUseHandle, hxMakeFunctor(this, &T::OnHandleTurned));
    RemoveTargetObject("z4_Target_use_handle");
    RefreshSceneWidgets();
    StopAnimation(kLoopCell);
}

void TScreen_07::OnHandleTurned(hxWidgetEvent*)
{
    if (m_bZ4HandleClicked && m_bCasketTaken)
        CloseUpEmptied(4);
    else
        ShowZoom(4, false, true);
}

// The first closing of close-up 4 after the turn, whoever closes it, lowers
// the cage and opens close-up 2.
void TScreen_07::OnZoomChanged(int k, bool open)
{
    if (k != 4)
        return;
    const bool wasShown = m_bZoom4Shown;
    m_bZoom4Shown = open;
    if (open || !wasShown || !m_bZ4HandleClicked || m_bCageGoDownPlayed)
        return;
    Sound("SE_s7_cage_go_down");
    m_bCageGoDownPlayed = true;
    (void)Play(kCageGoDown);
    AddTargetObject("Target_zoom_2", kCursorZoom);
    RemoveTargetObject("cell_ani");
}

// --- Close-up 2: the lowered cage -------------------------------------------------------------

void TScreen_07::OnCageDoor(hxWidget*)
{
    Sound("SE_s7z2_click_door");
    (void)Play("screen\\screen_07\\zoom_2\\click_door.xml");
}

void TScreen_07::OnPendant(hxWidget*)
{
    Sound("SE_s7z2_use_parrot");
    m_bParrotPendantUsed = true;
    (void)Play(kUseParrot);
    App().ConsumeInventoryItem("inventory_parrot_pendant");
    RemoveTargetObject("z2_door_close");
    RefreshSceneWidgets();
}

void TScreen_07::OnParrot(hxWidget*)
{
    Sound("SE_s7z2_click_parrot");
    (void)Play("screen\\screen_07\\zoom_2\\click_parrot.xml");
    ShowMessage("It seems parrot is not going to give me this jewel.");
}

void TScreen_07::OnCracker(hxWidget*)
{
    Sound("SE_s7z2_use_cracker");
    m_bCrackerUsed = true;
    (void)Play(kUseCracker, hxMakeFunctor(this, &T::OnCrackerGiven));
    App().ConsumeInventoryItem("inventory_cracker");
    RemoveTargetObject("z2_Target_parrot");
    RefreshSceneWidgets();
    AddPickableObject("inventory_toolbox_key_2", hxGetItemName("Crystal Heart"), "z2_crystal", "", true, false);
}

void TScreen_07::OnCrackerGiven(hxWidgetEvent*)
{
    (void)Play("screen\\screen_07\\ani_story_03.xml");
    Sound("SE_new_achievement");
}

// --- Items taken ---------------------------------------------------------------------

void TScreen_07::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    const std::string& name = record.widgetName;
    if (name == "z1_mattress") {
        m_bMattressTaken = true;
        (void)Play(kSpring);
    } else if (name == "z1_spring") {
        m_bSpringTaken = true;
        if (m_bNoteBigTaken && m_bAdjustableWrenchTaken)
            CloseUpEmptied(1);
    } else if (name == "z1_adjustable_wrench") {
        m_bAdjustableWrenchTaken = true;
        AddTargetObject("z1_click", kCursorAction);
        if (m_bNoteBigTaken && m_bSpringTaken)
            CloseUpEmptied(1);
    } else if (name == "z2_corkscrew") {
        m_bCorkscrewTaken = true;
        if (m_bCrystalTaken)
            CloseUpEmptied(2);
    } else if (name == "z2_crystal") {
        m_bCrystalTaken = true;
        if (m_bCorkscrewTaken)
            CloseUpEmptied(2);
    } else if (name == "z3_adjustable_wrench") {
        m_bAdjustableWrenchTaken = true;
    } else if (name == "z4_casket") {
        m_bCasketTaken = true;
        if (m_bZ4HandleClicked)
            CloseUpEmptied(4);
    }
    RefreshSceneWidgets();
    TScene::PickableTaken(widget, record);
    // The spring under the mattress once the mattress is in the bar.
    if (name == "z1_mattress")
        AddPickableObject("inventory_spring", hxGetItemName("Spring"), "z1_spring", "", true, false);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_07::RefreshScene()
{
    // Sparkles; the base hides every one when the option is off.
    ShowWidget("Particle_zoom_1", !(m_bNoteBigTaken && m_bSpringTaken && m_bAdjustableWrenchTaken));
    ShowWidget("Particle_zoom_2", !(m_bCorkscrewTaken && m_bCrystalTaken));
    ShowWidget("Particle_zoom_3", false);
    ShowWidget("Particle_zoom_4", !(m_bZ4HandleClicked && m_bCasketTaken));

    const int lock = StageOf(kLock);
    ShowWidget("Target_p1", lock < 4);
    ShowWidget("sheet_z1", !m_bZ1ClickClicked);
    ShowWidget("r1_z1", !m_bSharpSwordUsed);
    ShowWidget("r2_z1", m_bSharpSwordUsed);
    ShowWidget("mattress_z1", !m_bMattressTaken);
    ShowWidget("pa_corkscrew_z2", !m_bCorkscrewTaken);
    ShowWidget("pa_close_z2", !m_bParrotPendantUsed);
    ShowWidget("pa_open_z2", m_bParrotPendantUsed);
    ShowWidget("w_close_z4", !m_bClawHammerUsed);
    ShowWidget("light", m_bClawHammerUsed);
    ShowWidget("w_winch_z4", m_bWindowsillHandleUsed);
    // The owl on the cabinet shows the lock's progress.
    ShowWidget("owl_glass", !GetSceneMember<bool>("Screen_07P1.m_bZipperSliderUsed"));
    ShowWidget("owl_dog", GetSceneMember<bool>("Screen_07P1.m_bDogFigurineUsed"));
    ShowWidget("owl_mermaid", GetSceneMember<bool>("Screen_07P1.m_bMermaidFigurineUsed"));
    const int keys = GetSceneMember<int>("Screen_07P1.m_iKeyUsedCnt");
    ShowWidget("owl_wings2", keys >= 2);
    ShowWidget("owl_wings3", keys >= 4);
    ShowWidget("owl_door", lock >= 2);
    ShowWidget("Target_Ferris", IsWatchmakerHome());
    ShowWidget("w_box_cloce_z4", !m_bCasketTaken);
    ShowWidget("light2", m_bClawHammerUsed);
    if (m_iCurState >= 8) {
        for (const char* watchmaker : {"pers1", "pers2", "pers3_2", "pers4", "pers5", "Trailer_07_3_repair_loop"})
            ShowWidget(watchmaker, false);
    }
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_07::IsPictureRunning() const
{
    return m_iCurState == 1 || m_iCurState == 3 || m_iCurState == 5 || m_iCurState == 7;
}

bool TScreen_07::IsWatchmakerHome()
{
    return GetSceneMember<bool>("Screen_06.m_bTrailer1Played");
}

bool TScreen_07::HasWorkInZoom1() const
{
    return !m_bAdjustableWrenchTaken || !m_bZ1ClickClicked ||
           (!m_bSharpSwordUsed && HasItem("inventory_sharp_sword")) || (m_bSharpSwordUsed && !m_bMattressTaken) ||
           (m_bMattressTaken && (!m_bSpringTaken || !m_bZ1ClickNoteClicked));
}

bool TScreen_07::HasWorkInZoom2() const
{
    return (m_bCageGoDownPlayed && !m_bCorkscrewTaken) ||
           (m_bCageGoDownPlayed && !m_bParrotPendantUsed && HasItem("inventory_parrot_pendant")) ||
           (m_bParrotPendantUsed && !m_bCrackerUsed && HasItem("inventory_cracker")) ||
           (m_bCrackerUsed && !m_bCrystalTaken);
}

bool TScreen_07::HasWorkInZoom4() const
{
    return (!m_bClawHammerUsed && HasItem("inventory_claw_hammer")) || (m_bClawHammerUsed && !m_bCasketTaken) ||
           (!m_bWindowsillHandleUsed && HasItem("inventory_windowsill_handle")) ||
           (m_bWindowsillHandleUsed && !m_bZ4HandleClicked);
}

std::optional<bool> TScreen_07::HintInZoom(int k)
{
    const auto point = [this](const char* widget) {
        PointHintAt(widget);
        return std::optional<bool>(true);
    };
    switch (k) {
    case 1:
        if (!m_bAdjustableWrenchTaken)
            return true;
        if (!m_bZ1ClickClicked)
            return point("z1_click");
        if (!m_bSharpSwordUsed && HasItem("inventory_sharp_sword"))
            return point("z1_Target_use_sharp_sword");
        if (m_bSharpSwordUsed && !m_bMattressTaken)
            return true;
        if (m_bMattressTaken && !m_bSpringTaken)
            return true;
        if (m_bMattressTaken && !m_bZ1ClickNoteClicked)
            return point("z1_click_note");
        return std::nullopt;
    case 2:
        if (!m_bCorkscrewTaken)
            return true;
        if (!m_bParrotPendantUsed && HasItem("inventory_parrot_pendant"))
            return point("z2_door_close");
        if (m_bParrotPendantUsed && !m_bCrackerUsed && HasItem("inventory_cracker"))
            return point("z2_Target_parrot");
        if (m_bCrackerUsed && !m_bCrystalTaken)
            return true;
        return std::nullopt;
    case 4:
        if (!m_bClawHammerUsed && HasItem("inventory_claw_hammer"))
            return point("z4_Target_use_mallet");
        if (m_bClawHammerUsed && !m_bCasketTaken)
            return true;
        if (!m_bWindowsillHandleUsed && HasItem("inventory_windowsill_handle"))
            return point("z4_Target_use_handle");
        if (m_bWindowsillHandleUsed && !m_bZ4HandleClicked)
            return point("z4_Target_use_handle");
        return std::nullopt;
    default:
        // Close-up 3 has nothing to do: it closes and the room is looked at.
        return std::nullopt;
    }
}

// The watchmaker's steps use the charge; the close-ups' entries keep it.
std::optional<bool> TScreen_07::HintInScene()
{
    if (IsPictureRunning())
        return HintHiddenObject();
    if (IsWatchmakerHome() && !m_bTrailerPlayed[10]) {
        PointHintAt("GAMEMENU_L_SS_button");
        DragHintTo("Target_Ferris");
        return true;
    }
    if (m_bTrailerPlayed[10] && !m_bTrailerPlayed[2] && HasItem("inventory_watchmaker_draft")) {
        DragHintTo("Target_Ferris");
        return true;
    }
    if (m_bTrailerPlayed[2] && !m_bTrailerPlayed[4] && HasItem("inventory_time-stop_mineral")) {
        DragHintTo("Target_Ferris");
        return true;
    }
    if (m_bTrailerPlayed[8] && m_iCurState < 9) {
        DragHintTo("C_ani");
        return true;
    }
    if (HasWorkInZoom1()) {
        PointHintAt("Target_zoom_1");
        return false;
    }
    if (HasWorkInZoom2()) {
        PointHintAt("Target_zoom_2");
        return false;
    }
    if (HasWorkInZoom4()) {
        PointHintAt("Target_zoom_4");
        return false;
    }
    return std::nullopt;
}

// The pattern's steps with the lock as the only way out; the house's
// fallback speaks last (the way back gets no pointer).
bool TScreen_07::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    if (HintPickableObject())
        return true;
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    if (HasWorkFrom(SceneId(), GetSceneIdOfState(kLock))) {
        PointHintAt("Target_p1");
        return false;
    }
    HintFallback();
    return false;
}

bool TScreen_07::HasOwnWork()
{
    return IsPictureRunning() || (IsWatchmakerHome() && !m_bTrailerPlayed[10]) ||
           (m_bTrailerPlayed[10] && !m_bTrailerPlayed[2] && HasItem("inventory_watchmaker_draft")) ||
           (m_bTrailerPlayed[2] && !m_bTrailerPlayed[4] && HasItem("inventory_time-stop_mineral")) ||
           (m_bTrailerPlaying[4] && m_iCurState < 9) || HasWorkInZoom1() || HasWorkInZoom2() || HasWorkInZoom4();
}

void TScreen_07::OpenSubScreens(std::vector<TGameState>& states)
{
    states.push_back(kLock);
}

void TScreen_07::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kHouse);
}

// Only the house is walked from here: the lock's own walk comes back to
// this scene.
void TScreen_07::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kHouse});
}
