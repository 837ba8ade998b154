/*
 * Runs a close-up as a chain of unlocks, in which finishing one step adds the target or usable
 * object that the next step needs. Constant tables pair widget names with handlers, animations,
 * sounds and save members, and the constructor hands them to the base scene, which routes clicks
 * through them. A handler usually plays an animation, records progress in a saved member, swaps
 * targets and refreshes the widgets. Where the next step has to wait for an animation, its end
 * action carries the chain on, as with the three notes. The hint code reads the same saved members
 * and tables to find the first unfinished step.
 */
#include "scenes/Screen_03P1.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxHelpers.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/GameClock.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_03P1;

// The same state number as the parent in the scene info, used for the exit target and for the walk
// over reachable scenes. The three have to agree, or leaving and walking would lead to different
// screens.
constexpr TGameState kPark = 13;
constexpr float kReturnDelay = 2.0f;

// Files named by a constant are needed in more than one place, such as a step table and the
// restore table. A busy check and the call that starts the animation must use the same path,
// because the manager finds an animation by its file.
constexpr const char* kPage1 = "screen\\screen_03_p1\\p1_item_3_2.xml";
constexpr const char* kPage2 = "screen\\screen_03_p1\\p1_item_3_3.xml";
constexpr const char* kPage3 = "screen\\screen_03_p1\\p1_item_3_4.xml";
constexpr const char* kLetterOpen = "screen\\screen_03_p1\\letter_open.xml";
constexpr const char* kLetterTook = "screen\\screen_03_p1\\letter_took.xml";
constexpr const char* kLetterRead = "screen\\screen_03_p1\\open.xml";
constexpr const char* kLetterAssembled = "screen\\screen_03_p1\\letter_oll.xml";
constexpr const char* kNote1 = "screen\\screen_03_p1\\note_item_1.xml";
constexpr const char* kNote2 = "screen\\screen_03_p1\\note_item_2.xml";
constexpr const char* kNote3 = "screen\\screen_03_p1\\note_item_3.xml";
constexpr const char* kDiaryClose = "screen\\screen_03_p1\\diary_close.xml";
constexpr const char* kToolsOpen = "screen\\screen_03_p1\\open_tools.xml";
constexpr const char* kPageMessage = "We travelled together so lot with Teodor working on Morvane...";

// --- What the screen lists on entry ----------------------------------------------

constexpr std::array<TTargetRow, 11> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_fotoap", kCursorAction},
    {"Target_foto", kCursorAction},
    {"Target_note", kCursorAction},
    {"Target_D", kCursorAction},
    {"p1_item_1", kCursorHand},
    {"p1_item_2", kCursorHand},
    {"p1_item_3", kCursorHand},
    {"p1_item_4", kCursorHand},
    {"p1_diary", kCursorHand},
    {"d_cl_letter", kCursorAction},
}};

constexpr std::array<TExitRow, 1> kExits{{{"Target_Back", kPark}}};

constexpr std::array<TItemRow, 2> kTesterItems{{{"inventory_oil", "Oil"}, {"inventory_star", "Star"}}};

constexpr std::array<const char*, 1> kLoops{{"screen\\screen_03_p1\\p1_loop.xml"}};

// Built and updated, never started here.
constexpr std::array<TTrailerRow, 3> kTrailers{{
    {"screen\\Trailer_03_note_01", 10311},
    {"screen\\Trailer_03_note_02", 10312},
    {"screen\\Trailer_03_note_03", 10313},
}};

// --- The scattered things ---------------------------------------------------------

struct TThing {
    const char* widget;
    const char* sound;
    const char* animation;
    const char* message;  // null: none
};

// The order matters for one row: OnThing compares against index 2, the passport, to decide whether
// its pages become clickable. A row inserted before it would give the pages to another thing.
constexpr std::array<TThing, 4> kThings{{
    {"p1_item_1", "SE_s3p1_fabric", "screen\\screen_03_p1\\p1_item_1.xml", "It's favorite hat of my husband."},
    {"p1_item_2", "SE_s3p1_tube", "screen\\screen_03_p1\\p1_item_2.xml",
     "Teodor's smoking pipe? He promised to quit smoking."},
    {"p1_item_3", "SE_s3p1_paper", "screen\\screen_03_p1\\p1_item_3.xml", "Ah! Teodor's passport!"},
    {"p1_item_4", "SE_s3p1_paper", "screen\\screen_03_p1\\p1_item_4.xml", nullptr},
}};

// The passport's pages: each is ignored while the animation it checks runs.
struct TPage {
    const char* widget;
    // The animation that blocks the click while it runs. For the first page it is the page's own
    // animation; for the later ones it is the turn before, so pass4 waits for kPage1 and pass7
    // waits for kPage2.
    const char* busy;
    const char* animation;
    // Names the widget that becomes a target once this page has turned, so the pages can only be
    // unlocked in table order.
    const char* next;  // null: the last page
};

constexpr std::array<TPage, 3> kPages{{
    {"pass1", kPage1, kPage1, "pass4"},
    {"pass4", kPage1, kPage2, "pass7"},
    {"pass7", kPage2, kPage3, nullptr},
}};

// --- The letter's parts: the animation of each click, the last one final ----------

struct TPart {
    const char* widget;
    // A pointer to the part's own counter member, which lets one handler serve all five parts
    // while each count keeps its own save attribute.
    int T::*clicks;
    // The click count at which the part is in place. It equals the number of filled entries in the
    // animations array, so it may not exceed 3; a larger value would index past the end or play a
    // null file.
    int final;
    // Indexed by the count before the click: for l_part_2 counts 0, 1 and 2 pick part_2_01,
    // part_2_02 and part_2_03_fin, and the count then stands at 3, its final value.
    std::array<const char*, 3> animations;
};

constexpr std::array<TPart, 5> kParts{{
    {"l_part_1", &T::m_iPart1Clicked, 1, {"screen\\screen_03_p1\\part_1_fin.xml", nullptr, nullptr}},
    {"l_part_2", &T::m_iPart2Clicked, 3,
     {"screen\\screen_03_p1\\part_2_01.xml", "screen\\screen_03_p1\\part_2_02.xml",
      "screen\\screen_03_p1\\part_2_03_fin.xml"}},
    {"l_part_3", &T::m_iPart3Clicked, 1, {"screen\\screen_03_p1\\part_3_fin.xml", nullptr, nullptr}},
    {"l_part_4", &T::m_iPart4Clicked, 3,
     {"screen\\screen_03_p1\\part_4_01.xml", "screen\\screen_03_p1\\part_4_02.xml",
      "screen\\screen_03_p1\\part_4_03_fin.xml"}},
    {"l_part_5", &T::m_iPart5Clicked, 3,
     {"screen\\screen_03_p1\\part_5_01.xml", "screen\\screen_03_p1\\part_5_02.xml",
      "screen\\screen_03_p1\\part_5_03_fin.xml"}},
}};

// --- The notes: laid one after the other onto their photographs ----------------------

struct TNote {
    const char* item;
    const char* photo;
    const char* sound;
    // Set as soon as the note is dropped, before its animation ends. The hint chain reads it to
    // skip notes already laid.
    bool T::*applied;
    const char* animation;
    // The end action that offers the next note, or the toolbox after the third. The restore table
    // names the same handler for the same file, so the chain can also go on after leaving in the
    // middle of the animation.
    void (T::*placed)(hxWidgetEvent*);
};

// Laid in this order because each end action adds the usable object for the following row. The
// hint chain also takes the first row not yet applied, so reordering the rows would point the
// player at a note that is not offered yet.
constexpr std::array<TNote, 3> kNotes{{
    {"item_1", "o_pic_chb_1", "SE_s3p1_noteitem1", &T::m_bItem1Applied, kNote1, &T::OnNote1Placed},
    {"item_2", "o_pic_chb_2", "SE_s3p1_noteitem2", &T::m_bItem2Applied, kNote2, &T::OnNote2Placed},
    {"item_3", "o_pic_chb_3", "SE_s3p1_noteitem3", &T::m_bItem3Applied, kNote3, &T::OnNote3Placed},
}};

// --- The click table ------------------------------------------------------------------

constexpr std::array<TMessageRow, 9> kMessages{{
    {"Target_fotoap", kAny, "This is my our anniversary present to Teodor! He can't just drop it!"},
    {"Target_foto", kAny, "Teodor keeps our wedding photos. It's so romantic."},
    {"Target_note", kAny, "Maybe I could find out more from Teodor's notes on this photoes."},
    {"o_pic_chb_1", kAny,
     "He is rumored to be a very talented and wise watchmaker. I heard that his clocks never stop. It would be "
     "clever to visit him for a consultation on chronometers."},
    {"o_pic_chb_2", kAny, "Shady person. Seems like he is taking some suspicious activity in town. I'll try to find "
                          "this out."},
    {"o_pic_chb_3", kAny,
     "Mysterious arrogant woman. She've moved to our town recently. I am not sure,  but I think I've seen a stolen "
     "chronometer in her hands, so I'll follow her."},
    {"Target_D", kAny, "These are the things of my husband Teodor. But why are they scattered?"},
    {"tools_close", kNothing,
     "Teodor's toolbox. But how could I open it? Maybe, something like a star will help open the latch-lock."},
    {"tools_close", "inventory_oil", "I think a star is missing here, it does not need to be oiled."},
}};

// Any other item on the toolbox does nothing here.
constexpr std::array<TClickRow<T>, 7> kClicks{{
    {"p1_item_*", kAny, &T::OnThing},
    {"pass*", kAny, &T::OnPage},
    {"p1_diary", kAny, &T::OnDiary},
    {"d_cl_letter", kAny, &T::OnLetter},
    {"l_part_*", kAny, &T::OnPart},
    {"Target_letter_oll", kAny, &T::OnAssembledLetter},
    {"tools_close", "inventory_star", &T::OnStar},
}};

// --- The save element -------------------------------------------------------------------

using M = TMemberRow<T>;
// A count that picks a part's animation or a page is held to what there is.
constexpr std::array<M, 22> kMembers{{
    M::Int("m_iItemClicked", &T::m_iItemClicked, 0, 4),
    M::Bool("m_bDiaryClicked", &T::m_bDiaryClicked),
    M::Int("m_iClLetterClicked", &T::m_iClLetterClicked, 0, 2),
    M::Int("m_iPart1Clicked", &T::m_iPart1Clicked, 0, 1),
    M::Int("m_iPart2Clicked", &T::m_iPart2Clicked, 0, 3),
    M::Int("m_iPart3Clicked", &T::m_iPart3Clicked, 0, 1),
    M::Int("m_iPart4Clicked", &T::m_iPart4Clicked, 0, 3),
    M::Int("m_iPart5Clicked", &T::m_iPart5Clicked, 0, 3),
    M::Bool("m_bLetterOllClicked", &T::m_bLetterOllClicked),
    M::Bool("m_bPartsDone", &T::m_bPartsDone),
    M::Bool("m_bItem1Applied", &T::m_bItem1Applied),
    M::Bool("m_bItem2Applied", &T::m_bItem2Applied),
    M::Bool("m_bItem3Applied", &T::m_bItem3Applied),
    M::Bool("m_bTrailer1Playing", &T::m_bTrailer1Playing),
    M::Bool("m_bTrailer1Played", &T::m_bTrailer1Played),
    M::Bool("m_bTrailer2Playing", &T::m_bTrailer2Playing),
    M::Bool("m_bTrailer2Played", &T::m_bTrailer2Played),
    M::Bool("m_bTrailer3Playing", &T::m_bTrailer3Playing),
    M::Bool("m_bTrailer3Played", &T::m_bTrailer3Played),
    M::Bool("m_bStarUsed", &T::m_bStarUsed),
    M::Bool("m_bMsgShown", &T::m_bMsgShown),
    M::Int("m_iPassClicked", &T::m_iPassClicked, 0, 3),
}};

// The letter opened, the letter read or a note laid just before leaving
// ends its step on the next visit.
constexpr std::array<TAnimationRow<T>, 28> kAnimations{{
    {"screen\\screen_03_p1\\p1_item_1.xml", "p1_item_1"},
    {"screen\\screen_03_p1\\p1_item_2.xml", "p1_item_2"},
    {"screen\\screen_03_p1\\p1_item_3.xml", "p1_item_3"},
    {kPage1, "p1_item_3_2"},
    {kPage2, "p1_item_3_3"},
    {kPage3, "p1_item_3_4"},
    {"screen\\screen_03_p1\\p1_item_4.xml", "p1_item_4"},
    {"screen\\screen_03_p1\\diary_open.xml", "diary_open"},
    {kLetterOpen, "letter_open", &T::OnLetterOpened},
    {kLetterTook, "letter_took"},
    {"screen\\screen_03_p1\\part_1_fin.xml", "part_1_fin"},
    {"screen\\screen_03_p1\\part_2_01.xml", "part_2_01"},
    {"screen\\screen_03_p1\\part_2_02.xml", "part_2_02"},
    {"screen\\screen_03_p1\\part_2_03_fin.xml", "part_2_03_fin"},
    {"screen\\screen_03_p1\\part_3_fin.xml", "part_3_fin"},
    {"screen\\screen_03_p1\\part_4_01.xml", "part_4_01"},
    {"screen\\screen_03_p1\\part_4_02.xml", "part_4_02"},
    {"screen\\screen_03_p1\\part_4_03_fin.xml", "part_4_03_fin"},
    {"screen\\screen_03_p1\\part_5_01.xml", "part_5_01"},
    {"screen\\screen_03_p1\\part_5_02.xml", "part_5_02"},
    {"screen\\screen_03_p1\\part_5_03_fin.xml", "part_5_03_fin"},
    {kLetterRead, "open", &T::OnLetterRead},
    {kLetterAssembled, "letter_oll"},
    {kNote1, "note_item_1", &T::OnNote1Placed},
    {kNote2, "note_item_2", &T::OnNote2Placed},
    {kNote3, "note_item_3", &T::OnNote3Placed},
    {kDiaryClose, "diary_close"},
    {kToolsOpen, "open_tools"},
}};

// A missing manager and a file the manager does not find both count as not playing, so a page
// click is then let through instead of being blocked for good.
bool IsPlaying(const char* file)
{
    const hxAnimationContainer* animation = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(file) : nullptr;
    return animation != nullptr && animation->IsPlaying();
}

} // namespace

TScreen_03P1::TScreen_03P1()
    : TScene(kInfo, {.targets = kTargets,
                     .exits = kExits,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    // The tables hold pointers to members of this class, so they are bound here with this object
    // rather than passed in the base's setup list. They are constants at namespace scope and
    // outlive the scene.
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

void TScreen_03P1::OnFadeIn()
{
    // The flag is a saved member, so the opening line is said on the first fade-in and stays
    // silent on later visits and after a load.
    if (!m_bMsgShown) {
        ShowMessage("Oh, no! This is the suitcase of my husband! But why are things scattered?");
        m_bMsgShown = true;
    }
}

// --- The things and the passport ------------------------------------------------------------

void TScreen_03P1::OnThing(hxWidget* clicked)
{
    // The click row matches by the prefix p1_item_, so the exact name has to be looked up here. A
    // name that matches the prefix but has no row is ignored before anything changes.
    const std::string name = clicked->GetName();
    const auto thing = std::find_if(kThings.begin(), kThings.end(),
                                    [&name](const TThing& row) { return name == row.widget; });
    if (thing == kThings.end())
        return;
    Sound(thing->sound);
    // Counts up to 4, one for each row, since the target is removed below. The hint chain offers
    // the diary once 4 is reached; the things still lying about are found by their targets and not
    // by this count.
    ++m_iItemClicked;
    (void)Play(thing->animation);
    RemoveTargetObject(thing->widget);
    RefreshSceneWidgets();
    if (thing->message != nullptr)
        ShowMessage(thing->message);
    // Only the passport has something to click afterwards. Its first page becomes a target here,
    // and OnPage then hands the target on from page to page.
    if (thing == &kThings[2])
        AddTargetObject("pass1", kCursorAction);
}

void TScreen_03P1::OnPage(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    for (size_t i = 0; i < kPages.size(); ++i) {
        const TPage& page = kPages[i];
        if (name != page.widget)
            continue;
        // An early click is dropped whole: no sound, no count and no target change, so the same
        // page can be clicked again when the animation has ended.
        if (IsPlaying(page.busy))
            return;
        Sound("SE_s3p1_paper");
        (void)Play(page.animation);
        ShowMessage(kPageMessage);
        // Set from the row index and not incremented, so pass1 gives 1, pass4 gives 2 and pass7
        // gives 3, which is also the upper bound in the member table.
        m_iPassClicked = static_cast<int>(i) + 1;
        // The turned page goes before the next is added, so a single page is clickable at a time.
        // After pass7 there is no next and the passport is finished.
        RemoveTargetObject(page.widget);
        if (page.next != nullptr)
            AddTargetObject(page.next, kCursorAction);
        RefreshSceneWidgets();
        return;
    }
}

// --- The diary and the torn letter ------------------------------------------------------------

void TScreen_03P1::OnDiary(hxWidget*)
{
    Sound("SE_s3p1_journal");
    // The hint chain goes on to the letter only with this flag set. The letter's own target is in
    // the entry list, so no target has to be added here.
    m_bDiaryClicked = true;
    (void)Play("screen\\screen_03_p1\\diary_open.xml");
    RemoveTargetObject("p1_diary");
    RefreshSceneWidgets();
}

void TScreen_03P1::OnLetter(hxWidget*)
{
    // The same target takes two clicks. The first opens the letter and leaves the target in place;
    // the second takes the letter out, removes the target and makes the five parts clickable. A
    // count of 2 falls through both tests and does nothing.
    if (m_iClLetterClicked == 0) {
        Sound("SE_s3p1_paper");
        (void)Play(kLetterOpen, hxMakeFunctor(this, &T::OnLetterOpened));
        m_iClLetterClicked = 1;
        return;
    }
    if (m_iClLetterClicked != 1)
        return;
    Sound("SE_s3p1_paper");
    (void)Play(kLetterTook);
    m_iClLetterClicked = 2;
    RemoveTargetObject("d_cl_letter");
    // The parts become targets only now, so none can be moved while the letter is still in the
    // diary. They may then be finished in any order.
    for (const TPart& part : kParts)
        AddTargetObject(part.widget, kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_03P1::OnLetterOpened(hxWidgetEvent*)
{
    ShowMessage("Someone has torn the letter and Teodor found it?!");
}

void TScreen_03P1::OnPart(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    const auto part =
        std::find_if(kParts.begin(), kParts.end(), [&name](const TPart& row) { return name == row.widget; });
    if (part == kParts.end())
        return;
    // A reference to the member itself, so the increment below writes straight into the saved
    // count.
    int& clicks = this->*part->clicks;
    // A count from a save at or past the final click has no animation left.
    if (clicks < 0 || clicks >= part->final)
        return;
    // Quick clicks are not held back: the next animation starts at once.
    if (hxAnimationContainer* animation = Play(part->animations[static_cast<size_t>(clicks)]))
        animation->SpeedUp();
    ++clicks;
    // The count is raised before this test because CheckLetterParts reads all five counts, this
    // one included. With the old order of values the last part would still look unfinished and the
    // assembled letter would not appear.
    if (clicks == part->final) {
        CheckLetterParts();
        RemoveTargetObject(part->widget);
    }
    RefreshSceneWidgets();
}

// Runs each time a part reaches its final count and gives up at the first part still short of its
// own. With counts 1, 3, 1, 3 and 2 it returns at l_part_5; one more click there makes it pass,
// and the assembled letter becomes a target.
void TScreen_03P1::CheckLetterParts()
{
    for (const TPart& part : kParts)
        if (this->*part.clicks < part.final)
            return;
    m_bPartsDone = true;
    (void)Play(kLetterAssembled);
    AddTargetObject("Target_letter_oll", kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_03P1::OnAssembledLetter(hxWidget*)
{
    Sound("SE_s3p1_paper");
    ShowMessage("Looks like a letter from Ferris, the watchmaker and clock-shop owner. I have deep concerns about "
                "what he has written!");
    m_bLetterOllClicked = true;
    (void)Play(kLetterRead, hxMakeFunctor(this, &T::OnLetterRead));
    RemoveTargetObject("Target_letter_oll");
    // The first note is offered here and not when the reading animation ends, so that animation's
    // end action only has a message to show.
    AddUsableObject("o_pic_chb_1", "item_1", true, kCursorHand, false, false);
    RefreshSceneWidgets();
}

void TScreen_03P1::OnLetterRead(hxWidgetEvent*)
{
    ShowMessage("Ferris is rumored to be a very talented and wise watchmaker. It was he who've written the letter "
                "about threats. And as I've seen him frozen in his clock-shop he needs urgent help.");
}

// --- The notes on the photographs --------------------------------------------------------------

void TScreen_03P1::UsableItemApplied(t_usable_object record)
{
    // Item and photograph must both match one row, so a note dropped on another note's photograph
    // starts nothing here. The base gets the record in either case, after the note's own step is
    // done.
    for (const TNote& note : kNotes) {
        if (record.widgetName == note.item && record.onWidgetName == note.photo) {
            Sound(note.sound);
            this->*note.applied = true;
            (void)Play(note.animation, hxMakeFunctor(this, note.placed));
            break;
        }
    }
    TScene::UsableItemApplied(record);
}

void TScreen_03P1::OnNote1Placed(hxWidgetEvent*)
{
    ShowMessage("He is rumored to be a very talented and wise watchmaker. I heard that his clocks never stop. It "
                "would be clever to visit him for a consultation on chronometers.");
    // The cut-scene flags keep their place in the save and drive later steps, though no trailer is
    // started: the playing flag is set here and the played flag by the following call, without a
    // wait between them.
    m_bTrailer1Playing = true;
    OfferNote2();
}

void TScreen_03P1::OfferNote2()
{
    // The second note becomes usable only after the first one's animation has ended, which is what
    // holds the notes to their order.
    AddUsableObject("o_pic_chb_2", "item_2", true, kCursorHand, false, false);
    m_bTrailer1Played = true;
    RefreshSceneWidgets();
}

void TScreen_03P1::OnNote2Placed(hxWidgetEvent*)
{
    ShowMessage("Shady person. Seems like he is taking some suspicious activity in town. I'd better follow him.");
    m_bTrailer2Playing = true;
    OfferNote3();
}

void TScreen_03P1::OfferNote3()
{
    AddUsableObject("o_pic_chb_3", "item_3", true, kCursorHand, false, false);
    m_bTrailer2Played = true;
    RefreshSceneWidgets();
}

void TScreen_03P1::OnNote3Placed(hxWidgetEvent*)
{
    ShowMessage("Mysterious arrogant woman. I suspect that it was she, who've stolen chronometers from Morvane and "
                "Ferris had written about her. I have to find this out to be certain.");
    m_bTrailer3Playing = true;
    ShowToolbox();
}

// Reached from the third note's end action. It closes the diary and makes the toolbox clickable,
// and the flag it sets switches the hint chain and HasOwnWork over from the notes to the star.
void TScreen_03P1::ShowToolbox()
{
    (void)Play(kDiaryClose);
    AddTargetObject("tools_close", kCursorAction);
    m_bTrailer3Played = true;
    RefreshSceneWidgets();
}

// --- The toolbox and the hammer ------------------------------------------------------------------

void TScreen_03P1::OnStar(hxWidget*)
{
    Sound("SE_s3p1_insertstar");
    m_bStarUsed = true;
    (void)Play(kToolsOpen);
    // The star is used up by the latch, so it leaves the inventory along with the target. The flag
    // set above keeps hints and work from asking for it again.
    App().ConsumeInventoryItem("inventory_star");
    RemoveTargetObject("tools_close");
    // The third argument is the widget name that comes back in the pickable record, so it must
    // stay equal to the name PickableTaken tests.
    AddPickableObject("inventory_claw_hammer", hxGetItemName("Claw Hammer"), "p1_claw_hammer", "", true, false);
    RefreshSceneWidgets();
}

void TScreen_03P1::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "p1_claw_hammer") {
        // Stage 1 is the last stage in the scene info. Hints and HasOwnWork treat a used star with
        // stage 0 as a hammer still waiting, so this line also ends that work.
        m_iCurState = 1;
        // Not saved: leaving earlier still ends the close-up by the stage.
        ReturnIn(kReturnDelay);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- Hints and work ----------------------------------------------------------------------------------

bool TScreen_03P1::HintStep()
{
    // The things by which are still there, not by how many were clicked.
    for (const TThing& thing : kThings) {
        if (IsTarget(thing.widget)) {
            PointHintAt(thing.widget);
            return true;
        }
    }
    if (m_iItemClicked >= 4 && !m_bDiaryClicked) {
        PointHintAt("p1_diary");
        return true;
    }
    // Covers both clicks on the letter: with a count of 0 or 1 the hint stays on the same target,
    // and at 2 the search moves on to the parts.
    if (m_bDiaryClicked && m_iClLetterClicked < 2) {
        PointHintAt("d_cl_letter");
        return true;
    }
    if (m_iClLetterClicked >= 2) {
        for (const TPart& part : kParts) {
            if (this->*part.clicks < part.final) {
                PointHintAt(part.widget);
                return true;
            }
        }
    }
    if (m_bPartsDone && !m_bLetterOllClicked) {
        PointHintAt("Target_letter_oll");
        return true;
    }
    // A note needs two hint points, where to pick it up and where to drop it. With all three
    // applied the loop falls through to the toolbox test.
    if (m_bLetterOllClicked) {
        for (const TNote& note : kNotes) {
            if (!(this->*note.applied)) {
                PointHintAt(note.item);
                DragHintTo(note.photo);
                return true;
            }
        }
    }
    // Without the star in the inventory the toolbox is no step to hint at, so the search ends
    // without a result and MakeHintSteps looks further.
    if (m_bTrailer3Played && !m_bStarUsed && HasItem("inventory_star")) {
        PointHintAt("tools_close");
        return true;
    }
    // The hammer is a pickable object, which MakeHintSteps tries before this function, so nothing
    // is pointed at here; true only tells that the step is still open.
    return m_bStarUsed && m_iCurState == 0;
}

bool TScreen_03P1::MakeHintSteps()
{
    if (HintComplexItem() || HintPickableObject())
        return true;
    if (HintStep())
        return true;
    // Comes last, when this close-up has no step of its own. The general fallback runs only if no
    // ready complex item took the hint.
    if (!HintReadyComplexItem())
        HintFallback();
    return false;
}

bool TScreen_03P1::HasOwnWork()
{
    // The letter and note chain counts whatever the inventory holds.
    return !m_bTrailer3Played || (!m_bStarUsed && HasItem("inventory_star")) || (m_bStarUsed && m_iCurState == 0);
}

void TScreen_03P1::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // The list doubles as the visited mark. This scene enters itself before going on to the park,
    // so a walk that comes back here stops at once instead of recursing without end.
    if (std::find(sceneIds.begin(), sceneIds.end(), SceneId()) != sceneIds.end())
        return;
    sceneIds.push_back(SceneId());
    TGameScreen* screen = App().GetSceneOfState(kPark);
    if (THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr)
        scene->CollectReachableScenes(sceneIds);
}
