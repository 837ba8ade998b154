// Scene 10, the cellar, on the whole demo data through the window system:
// the fall-down cut-scene, the click rows, the steps in any order and the
// pile after the last flight, the pistols in either figurine, the grinder
// and the saw chain with the carried blade, the close-ups held during their
// animations, the exits around the step puzzle, the hint chain and the work
// query, and the save element with its untrusted values.

#include <tinyxml.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneMembers.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_10.h"

namespace SceneTest {
namespace Screen10Cases {

// The scripts here get these numbers through std::to_string in the exit test, while the state
// checks compare them directly.
constexpr TGameState kCellar = 25;
constexpr TGameState kMill = 21;
constexpr TGameState kStepPuzzle = 26;
// Clears the bit of value 2 and leaves the other options as they are; a set of 7 would become 5.
// Used for the game in which no sparkle may show.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kFallDown = "screen\\screen_10\\cut-scene_FALL_DOWN.xml";
// Waits for the fade and then for the fall, after which the inventory bar is back. Tests play it
// before they click in the cellar or use items.
constexpr const char* kArrival = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                                 "wait anim screen\\screen_10\\cut-scene_FALL_DOWN.xml\n";
// Shown when the fall ends, so it also serves as the sign that the end of that animation has had
// its effect.
constexpr const char* kTrapped =
    "Oh no! Am I trapped here in the cellar? Maybe I could find improvised steps to get out of here?";
constexpr const char* kPile = "screen\\screen_10\\step_oll.xml";
constexpr const char* kHoney = "screen\\screen_10\\zoom_2\\z2_use_honey_stick.xml";
constexpr const char* kSharpening = "screen\\screen_10\\zoom_3\\z3_use_saw.xml";

// The pause gives the close-up time to open before the next script line clicks inside it. The
// tests use the numbers 1 to 3.
std::string OpenZoom(int k)
{
    return "click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n";
}

// A typical test calls Enter, plays kArrival to get past the fall, and then opens a close-up with
// OpenZoom. Enter itself does not wait, so a test can also look at the fall while it runs.
class Cellar : public ScreenWalk<TScreen_10, kCellar> {
protected:
    // A new game entered straight into the cellar with the items given.
    void Enter(const std::vector<const char*>& items = {}, int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        // The options and the items are set before the state changes, so the cellar is entered
        // with them already in place.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        for (const char* item : items)
            Give(item);
        m_app->SetState(kCellar, false);
        ASSERT_EQ(GameApp::GetState(), kCellar);
    }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    // Jumps to the mill and back without walking through an exit, which makes the cellar run its
    // entry again within the same game. The 50 steps let that entry settle.
    void LeaveAndReturn()
    {
        m_app->SetState(kMill, false);
        m_app->SetState(kCellar, false);
        Step(50);
    }
    void CloseButton() { Click(m_app->m_pZoomFrame->m_sCloseButton); }
    std::string SaveText(const char* name)
    {
        const std::string path = m_home.String() + "/" + name;
        // An EXPECT is used because the fatal ASSERT macros return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_TRUE(m_app->Save(path.c_str()));
        std::ifstream in(path, std::ios::binary);
        // The empty braces stand for the end-of-stream iterator, so the pair of iterators reads
        // the file to its end, byte for byte.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void LoadText(const std::string& text)
    {
        const std::string path = m_home.String() + "/edited.xml";
        // The stream is a temporary that is destroyed at the end of this statement, which writes
        // out and closes the file before Load opens it.
        std::ofstream(path, std::ios::binary) << text;
        // Without the reset, a value that the edited save leaves out could seem to load correctly
        // because it was still in memory.
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
    }
    // The save with one attribute of the scene's element replaced (a null
    // value: removed), loaded.
    void LoadWith(std::string text, const std::string& attribute, const char* value)
    {
        // The leading blank and the opening quote make the whole attribute name match, so a name
        // that merely ends in the same letters is passed over.
        const std::string from = " " + attribute + "=\"";
        // The search begins at the scene's element and runs on through what follows it, which is
        // how m_iCurState is found further inside. If either text is absent, find gives npos and
        // the next assertion stops the edit.
        const size_t at = text.find(from, text.find("<Screen_10State"));
        ASSERT_NE(at, std::string::npos) << attribute;
        const size_t end = text.find('"', at + from.size());
        // Removal takes the blank, the name and both quotes, so m_iStepFlags="37" vanishes as a
        // whole; a replacement touches just the characters between the quotes.
        if (value == nullptr)
            text.erase(at, end + 1 - at);
        else
            text.replace(at + from.size(), end - at - from.size(), value);
        LoadText(text);
    }
    // Everything done but what a case leaves open.
    void AllDone()
    {
        using T = TScreen_10;
        for (bool T::*flag :
             {&T::m_bNippersUsed, &T::m_bCupidTaken, &T::m_bWoodenBeeUsed, &T::m_bHoneyKeyUsed, &T::m_bStickHoneyTaken,
              &T::m_bPistol1Used, &T::m_bPistol2Used, &T::m_bHornTaken, &T::m_bGrindStoneTaken, &T::m_bHandleLilyTaken,
              &T::m_bStepTaken, &T::m_bPistolTaken, &T::m_bBluntHackSawUsed, &T::m_bGrindingStoneUsed,
              &T::m_bBladeOnceClicked, &T::m_bHoneyStickTaken, &T::m_bSawOllUsed, &T::m_bZ3SawBladeTaken})
            Scene().*flag = true;
        Scene().m_iStepFlags = TScreen_10::kAllSteps;
        // The items the flags call taken are gone from the scene.
        for (t_pickable_object& pickable : Scene().m_PickableObjects)
            pickable.bVisible = false;
        // The flags were written behind the scene's back, so its widgets have to be brought into
        // line with them here.
        Scene().RefreshSceneWidgets();
    }
    // The name is compared whole, so "step1" to "step6" are not counted. A result above 1 would
    // mean that the pile was listed twice.
    int PileRecords()
    {
        int n = 0;
        for (const t_pickable_object& pickable : Scene().m_PickableObjects)
            n += pickable.widgetName == "step" ? 1 : 0;
        return n;
    }
};

// --- Arriving: the fall ---------------------------------------------------------------------

TEST_F(Cellar, TheFallPlaysOnceWithTheBarOutAndEndsWithTheTrappedMessage)
{
    Enter();
    Play(kFadeIn);
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_TRUE(Playing(kFallDown));
    // The bar is out of the way for as long as the fall plays and comes back when it ends.
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(CountPlayed("SE_s10_cut-scene_fall_down"), 1);
    EXPECT_EQ(Ambience(), 13);
    EXPECT_NE(Message(), kTrapped);
    Play(std::string("wait anim ") + kFallDown + "\n");
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(Message(), kTrapped);
    // The trailers are built but nothing starts them.
    EXPECT_EQ(Find("T101_back"), nullptr);
    EXPECT_EQ(Find("T102_back"), nullptr);
    // Clears the first fall's sound, so that the zero below speaks for the second entry alone.
    m_pSounds->m_Calls.clear();
    LeaveAndReturn();
    EXPECT_FALSE(Playing(kFallDown));
    EXPECT_EQ(CountPlayed("SE_s10_cut-scene_fall_down"), 0);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
}

// --- Click rows --------------------------------------------------------------------------------

TEST_F(Cellar, ClickRowsAnswerNothingTheWrongItemAndAnExitWithAnItemHeld)
{
    using T = TScreen_10;
    // Each row names what is held, what is clicked and which step flag must stay false. The flag
    // is a pointer to a member, so a single loop can check different flags; null means there is
    // none to check.
    struct Case {
        int closeUp;          // 0: the cellar
        const char* hold;     // "": nothing held
        const char* widget;
        const char* message;  // "": none
        const char* feedback; // an animation the click plays; null none
        bool T::*flag;        // the step that must not happen
    } const cases[] = {
        {0, "", "Target_hatch", "It's too high and the stairs are broken.", nullptr, nullptr},
        {0, "inventory_nippers", "Target_hatch", "It's too high and the stairs are broken.", nullptr, nullptr},
        {1, "", "z1_Target_use_nippers", "How could I cut it?", "screen\\screen_10\\zoom_1\\z1_click_feedback.xml",
         &T::m_bNippersUsed},
        {1, "inventory_wooden_bee", "z1_Target_use_nippers", "", nullptr, &T::m_bNippersUsed},
        {2, "", "z2_Target_use", "Honeypot is is tightly covered. And what is this - a bee silhuette?",
         "screen\\screen_10\\zoom_2\\z2_click_use.xml", &T::m_bWoodenBeeUsed},
        // The stick before the bee: nothing.
        {2, "inventory_honey_stick", "z2_Target_use", "", nullptr, &T::m_bHoneyKeyUsed},
        {2, "", "z2_Target_use_pistol1", "Duelist figurine is missing a pistol.",
         "screen\\screen_10\\zoom_2\\z2_click_pistol1.xml", &T::m_bPistol1Used},
        {2, "inventory_nippers", "z2_Target_use_pistol1", "", nullptr, &T::m_bPistol1Used},
        {3, "", "z3_Target_saw", "Blade is missing.", nullptr, &T::m_bBluntHackSawUsed},
        {3, "inventory_honey_stick", "z3_Target_saw", "", nullptr, &T::m_bBluntHackSawUsed},
        {0, "inventory_nippers", "Target_Back", "", nullptr, nullptr},
        {0, "inventory_nippers", "Target_p1", "", nullptr, nullptr},
    };
    // One game serves all rows, so each row has to end with its item back in the bar and its
    // close-up shut, or the next one would start wrongly.
    Enter({"inventory_nippers", "inventory_wooden_bee", "inventory_honey_stick"});
    Play(kArrival);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " on " + c.widget);
        // Many rows expect no message at all, and text left by the row before would look like an
        // answer.
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.closeUp != 0)
            Play(OpenZoom(c.closeUp));
        if (*c.hold != '\0')
            Click(c.hold);
        ASSERT_EQ(Carried(), c.hold);
        Click(c.widget);
        EXPECT_EQ(Message(), c.message);
        if (c.feedback != nullptr) {
            EXPECT_TRUE(Playing(c.feedback));
        }
        if (c.flag != nullptr) {
            EXPECT_FALSE(Scene().*c.flag);
        }
        // Gives an exit clicked with an item in hand a few steps in which it could begin to leave;
        // the state must still be the cellar.
        Step(10);
        EXPECT_EQ(GameApp::GetState(), kCellar);
        // Takes the item off the pointer. The steps and WaitLanded then let it get back to its
        // place, from where a later row picks it up again.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Step(50);
        if (*c.hold != '\0')
            WaitLanded(c.hold);
        if (c.closeUp != 0)
            Play("close-zoom\nwait 1 s\n");
    }
    // None of the clicks may have used up an item, whether it was the wrong one for its target or
    // the right one too early.
    for (const char* item : {"inventory_nippers", "inventory_wooden_bee", "inventory_honey_stick"})
        EXPECT_TRUE(Has(item)) << item;
}

// --- The steps ----------------------------------------------------------------------------------

TEST_F(Cellar, StepsInAnyOrderMakeThePileOnlyAfterTheLastFlight)
{
    Enter();
    Play(kArrival);
    // A new game starts with bit 0 already set, and step n adds 1 << n. Clicking 6 and then 2
    // gives 1 + 64 = 65 and then 69; all six give 127.
    int flags = 1;
    for (int n : {6, 2, 5, 1, 4}) {
        Play("click step" + std::to_string(n) + "\n");
        flags |= 1 << n;
        EXPECT_EQ(Scene().m_iStepFlags, flags);
        // A clicked step leaves the target list at once, while its flight is still going on, so it
        // cannot be clicked twice.
        EXPECT_EQ(TargetKind("step" + std::to_string(n)), -1);
    }
    EXPECT_EQ(CountPlayed("SE_s10_stepfly"), 5);
    // Step 4's flight lands while step 3 is in the air: no pile yet.
    Step(40);
    Play("click step3\n");
    // The flags are complete as soon as the last step is clicked, with flights still in the air.
    // They cannot by themselves tell when the pile may appear.
    EXPECT_EQ(Scene().m_iStepFlags, 127);
    Play("wait anim screen\\screen_10\\step_4.xml\n");
    // Has to hold for the next checks to mean anything: step 4 has landed with the flags at 127
    // while step 3 is still flying.
    ASSERT_TRUE(Playing("screen\\screen_10\\step_3.xml"));
    EXPECT_FALSE(Playing(kPile));
    EXPECT_EQ(PileRecords(), 0);
    Play("wait anim screen\\screen_10\\step_3.xml\n");
    EXPECT_TRUE(Playing(kPile));
    EXPECT_EQ(PileRecords(), 1);
    Play(std::string("wait anim ") + kPile + "\nclick step\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_stair"));
    EXPECT_TRUE(Scene().m_bStepTaken);
    EXPECT_FALSE(IsPickable("step"));
}

TEST_F(Cellar, FlightsEndingTogetherOrLateShowThePileAndListTheStairOnce)
{
    Enter();
    Play(kArrival);
    Play("click step1\nclick step2\nclick step3\nclick step4\n");
    // The last two flights start in one frame and land in one frame.
    Click("step5");
    Click("step6");
    Play("wait anim screen\\screen_10\\step_6.xml\nwait anim screen\\screen_10\\step_5.xml\n");
    // Both landings happen with the flags complete, so each of them could bring in the pile; one
    // record shows that just one did.
    EXPECT_EQ(PileRecords(), 1);
    Play(std::string("wait anim ") + kPile + "\nclick step\nwait 2 s\n");
    ASSERT_TRUE(Has("inventory_stair"));
    // A flight's end that comes after the pile (one restored from a save)
    // neither shows the taken pile again nor lists it again.
    Scene().OnStepLanded(nullptr);
    EXPECT_FALSE(Playing(kPile));
    EXPECT_EQ(PileRecords(), 1);
    EXPECT_FALSE(IsPickable("step"));
}

TEST_F(Cellar, AStepNumberOutsideOneToSixDoesNothing)
{
    Enter();
    Play(kArrival);
    int x = 0;
    int y = 0;
    // The position is taken while the widget still has its own name; after the renaming a lookup
    // of "step1" would fail, so the click goes by coordinates.
    ASSERT_TRUE(CentreOf("step1", x, y));
    hxWidget* step = Find("step1");
    ASSERT_NE(step, nullptr);
    // Step 1's widget under other names, each listed as a target.
    for (const char* name : {"step0", "step7", "step12", "stepx"}) {
        SCOPED_TRACE(name);
        step->SetName(name);
        // A click reaches the step handling just for a listed target, so the false name is listed
        // first and taken off again before the real name returns.
        Scene().AddTargetObject(name, 15);
        ClickAt(x, y);
        Scene().RemoveTargetObject(name);
        step->SetName("step1");
        // Just the bit of a new game is set: no step was counted, not even step 1 for "step12".
        EXPECT_EQ(Scene().m_iStepFlags, 1);
        EXPECT_EQ(CountPlayed("SE_s10_stepfly"), 0);
    }
    EXPECT_EQ(TargetKind("step1"), 15);
}

// --- Close-up 2: the figurines and the honeypot --------------------------------------------------

TEST_F(Cellar, EitherPistolFitsEitherFigurineAndTheSecondWaitsForTheFirst)
{
    struct Case {
        const char* first;
        const char* second;
    } const cases[] = {
        {"inventory_dueling_pistol_2", "inventory_dueling_pistol_1"},
        {"inventory_dueling_pistol_1", "inventory_dueling_pistol_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Enter({c.first, c.second});
        Play(std::string(kArrival) + OpenZoom(2));
        // The second figurine is no target until the first has its pistol, so carrying a pistol
        // there early must change nothing.
        EXPECT_EQ(TargetKind("z2_Target_use_pistol2"), -1);
        Click(c.first);
        Click("z2_Target_use_pistol2");
        EXPECT_FALSE(Scene().m_bPistol2Used);
        // The pistol is still on the pointer after the useless click and has to be let go before
        // the script can pick it up from the bar again.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Play(std::string("use ") + c.first + " on z2_Target_use_pistol1\n");
        EXPECT_TRUE(Scene().m_bPistol1Used);
        EXPECT_FALSE(Has(c.first));
        EXPECT_EQ(TargetKind("z2_Target_use_pistol1"), -1);
        EXPECT_EQ(TargetKind("z2_Target_use_pistol2"), 2);
        // Each figurine gives its own reward: the first brings the horn, the second the
        // grindstone, whichever pistol was used.
        EXPECT_TRUE(IsPickable("z2_horn"));
        EXPECT_FALSE(IsPickable("z2_grindstone"));
        Play(std::string("wait anim screen\\screen_10\\zoom_2\\z2_use_pistol1.xml\nuse ") + c.second +
             " on z2_Target_use_pistol2\n");
        EXPECT_TRUE(Scene().m_bPistol2Used);
        EXPECT_FALSE(Has(c.second));
        EXPECT_TRUE(IsPickable("z2_grindstone"));
        // Sounds and animations belong to the figurine and not to the pistol, so the counts are
        // the same in both orders.
        EXPECT_EQ(CountPlayed("SE_s10z2_use_pistol1"), 1);
        EXPECT_EQ(CountPlayed("SE_s10z2_use_pistol2"), 1);
    }
}

TEST_F(Cellar, TheHoneyGoesToTheBarAtTheAnimationsEndWhileCloseUp2StaysOpen)
{
    Enter({"inventory_wooden_bee", "inventory_honey_stick"});
    Play(std::string(kArrival) + OpenZoom(2) + "use inventory_wooden_bee on z2_Target_use\n");
    EXPECT_TRUE(Scene().m_bWoodenBeeUsed);
    // The bee and the honey stick go to the same place, so this target has to remain after the bee
    // has been used.
    EXPECT_EQ(TargetKind("z2_Target_use"), 2);
    Play("wait anim screen\\screen_10\\zoom_2\\z2_use_wooden_bee.xml\nclick z2_Target_use\n");
    EXPECT_EQ(Message(), "Pure honey - so sticky...");
    Play("use inventory_honey_stick on z2_Target_use\n");
    EXPECT_TRUE(Scene().m_bHoneyKeyUsed);
    ASSERT_TRUE(Playing(kHoney));
    // The stick is gone as soon as it is used, but the honey comes with the end of the animation;
    // in between, the bar holds neither.
    EXPECT_FALSE(Has("inventory_honey"));
    EXPECT_FALSE(Has("inventory_honey_stick"));
    // Neither the close button nor the entry moves the close-up now.
    CloseButton();
    Step(30);
    EXPECT_TRUE(Scene().m_bZoom2);
    // The press must not even have started the closing movement, which the flag m_bZoom2 alone
    // might not show yet.
    EXPECT_FALSE(m_app->m_pZoomFrame->IsAnimating());
    // The honey is handed over by the end of the animation without a click; the two extra seconds
    // let it arrive in the bar.
    Play(std::string("wait anim ") + kHoney + "\nwait 2 s\n");
    EXPECT_TRUE(Scene().m_bStickHoneyTaken);
    EXPECT_TRUE(Has("inventory_honey"));
    EXPECT_FALSE(IsPickable("z2_stick_honey_ani"));
    // Horn and stone still to come: the close-up stays.
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_2"));
    Play("close-zoom\nwait 1 s\n");
    EXPECT_FALSE(Scene().m_bZoom2);
}

// --- Close-up 3: the grinder and the saw ----------------------------------------------------------

TEST_F(Cellar, TheGrinderIsFoundBrokenFirstThenTheCarriedBladeIsSharpenedAndLeavesThePointer)
{
    Enter({"inventory_grinding_stone", "inventory_blunt_hack-saw"});
    Play(std::string(kArrival) + OpenZoom(3));
    // The first click finds the grinder broken even with the stone held.
    Play("use inventory_grinding_stone on z3_Target_grinder\n");
    EXPECT_EQ(Message(), "The grind is broken! I need to change it.");
    // Despite its name, this flag is set by the first click on the grinder, at a time when no
    // blade is in play.
    EXPECT_TRUE(Scene().m_bBladeOnceClicked);
    EXPECT_FALSE(Scene().m_bGrindingStoneUsed);
    EXPECT_EQ(CountPlayed("SE_s10z3_click_grinder"), 1);
    // The pause lets the stone return to the bar. The same target now gives a different message,
    // because the broken grinder has already been found.
    Play("wait 2 s\nclick z3_Target_grinder\n");
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(Has("inventory_grinding_stone"));
    EXPECT_EQ(Message(), "The grind is missing.");

    Play("use inventory_blunt_hack-saw on z3_Target_saw\n"
         "wait anim screen\\screen_10\\zoom_3\\z3_use_blunt_hack-saw.xml\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bBluntHackSawUsed);
    EXPECT_EQ(Property("z3_saw_sh", "Color"), Property("z3_saw_blade_sh", "Color"));
    // The color the saw has while it is displayed. It is kept so that later checks can tell the
    // hidden saw by a color that differs from it.
    const std::string shown = Property("z3_saw_sh", "Color");
    // Until the grinder has its stone the blade cannot be lifted: the click gives a message and
    // nothing goes onto the pointer.
    Play("click z3_Target_saw\n");
    EXPECT_EQ(Message(), "The blade is too dull.");
    EXPECT_EQ(Carried(), "");

    Play("use inventory_grinding_stone on z3_Target_grinder\n"
         "wait anim screen\\screen_10\\zoom_3\\z3_use_grinding_stone.xml\n");
    EXPECT_TRUE(Scene().m_bGrindingStoneUsed);
    // With the stone in place the saw's target changes its cursor kind to 15, the same kind the
    // loose steps have.
    EXPECT_EQ(TargetKind("z3_Target_saw"), 15);
    Play("click z3_Target_grinder\n");
    EXPECT_TRUE(Playing("screen\\screen_10\\zoom_3\\z3_click_stone.xml"));

    // The dull blade rides the pointer; the saw's pictures go meanwhile.
    Play("click z3_Target_saw\nwait 1 s\n");
    // What is carried here is the close-up's own widget and not an inventory item, so the scene
    // has to take care of hiding and removing it.
    ASSERT_EQ(Carried(), "z3_saw_oll_d");
    EXPECT_NE(Property("z3_saw_sh", "Color"), shown);
    EXPECT_NE(Property("z3_saw_blade_sh", "Color"), shown);
    Click("z3_Target_grinder");
    EXPECT_TRUE(Scene().m_bSawOllUsed);
    EXPECT_TRUE(Playing(kSharpening));
    EXPECT_EQ(Carried(), "");
    // Both targets leave the list when the sharpening starts, so the grinder and the saw cannot be
    // used again while it runs.
    EXPECT_EQ(TargetKind("z3_Target_grinder"), -1);
    EXPECT_EQ(TargetKind("z3_Target_saw"), -1);
    // No failure return brings the used blade back.
    Step(20);
    EXPECT_EQ(Carried(), "");
    EXPECT_FALSE(Visible("z3_saw_oll_d"));
    // The close-up holds during the sharpening.
    CloseButton();
    Step(20);
    EXPECT_TRUE(Scene().m_bZoom3);
    Play(std::string("wait anim ") + kSharpening + "\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_hack-saw"));
    EXPECT_TRUE(Scene().m_bZ3SawBladeTaken);
    EXPECT_FALSE(Visible("z3_saw_oll_d"));
    EXPECT_NE(Property("z3_saw_sh", "Color"), shown);
    // The honey stick is still there: the close-up stays, until it is taken.
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_3"));
    Click("z3_honey_stick");
    // Taking the last thing starts the closing by itself: the entry stops being a target at once,
    // while the frame is still playing its tail.
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
    // Waits for the flag that the closing clears, not for a fixed time, since no script line
    // closes this close-up.
    Play("wait Screen_10.m_bZoom3 == 0\nwait 1 s\n");
    EXPECT_TRUE(Has("inventory_honey_stick"));
    // Back later: the used blade stays out of sight.
    LeaveAndReturn();
    EXPECT_FALSE(Visible("z3_saw_oll_d"));
}

TEST_F(Cellar, CloseUp1EmptiesWithItsThirdItemInAnyOrder)
{
    // Each of the three items is last in one of the orders, so the closing cannot depend on one
    // particular item.
    const std::vector<std::vector<const char*>> orders = {
        {"z1_handle_lily", "z1_pistol", "z1_cupid"},
        {"z1_cupid", "z1_handle_lily", "z1_pistol"},
        {"z1_pistol", "z1_cupid", "z1_handle_lily"},
    };
    for (const std::vector<const char*>& order : orders) {
        SCOPED_TRACE(std::string("last ") + order.back());
        Enter({"inventory_nippers"});
        Play(std::string(kArrival) + OpenZoom(1) + "use inventory_nippers on z1_Target_use_nippers\n"
             "wait anim screen\\screen_10\\zoom_1\\z1_use_nippers.xml\n");
        EXPECT_FALSE(Has("inventory_nippers"));
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            // Checked before each click: the sparkle has to stay for as long as there is something
            // left to take.
            EXPECT_TRUE(Visible("Particle_zoom_1"));
            Click(order[i]);
            const bool last = i + 1 == order.size();
            EXPECT_EQ(m_app->m_pZoomFrame->IsTailPlaying(), last);
            EXPECT_EQ(Scene().IsTarget("Target_zoom_1"), !last);
        }
        Play("wait Screen_10.m_bZoom1 == 0\nwait 1 s\n");
        EXPECT_FALSE(Visible("Particle_zoom_1"));
        for (const char* item : {"inventory_handle_lily", "inventory_dueling_pistol_1", "inventory_cupid"})
            EXPECT_TRUE(Has(item)) << item;
    }
}

// --- The refresher and the exits ----------------------------------------------------------------

TEST_F(Cellar, TheWayUpShowsOnceTheStepPuzzleIsSolvedAndEachExitLeadsOn)
{
    // Stages 0 and 3 stand for an unsolved puzzle and 4 and 5 for a solved one. Target_Back is
    // tried on both sides of that line, since it leads to the mill either way.
    struct Case {
        int stage;
        const char* exit;
        TGameState state;
    } const cases[] = {
        {0, "Target_p1", kStepPuzzle},
        {3, "Target_Back", kMill},
        {4, "Target_screen_08", kMill},
        {5, "Target_Back", kMill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exit + std::string(" at stage ") + std::to_string(c.stage));
        Enter();
        // Solved or not, the puzzle is left for elsewhere: the way shows on
        // the next entry.
        ASSERT_TRUE(SetSceneMember<int>("Screen_10P1.m_iCurState", c.stage));
        LeaveAndReturn();
        Play(kArrival);
        // Stage 4 is where the puzzle ends. From there the way up replaces the entry to the
        // puzzle, the hatch and the puzzle's sparkle.
        const bool open = c.stage >= 4;
        EXPECT_EQ(Visible("Target_screen_08"), open);
        EXPECT_EQ(Visible("Target_p1"), !open);
        EXPECT_EQ(Visible("Target_hatch"), !open);
        EXPECT_EQ(Visible("Particle_p1"), !open);
        Play(std::string("click ") + c.exit + "\nwait state " + std::to_string(c.state) + "\n");
    }
}

TEST_F(Cellar, SparklesFollowTheCloseUpsAndTheOptionOffHidesEveryOne)
{
    Enter();
    Play(kArrival);
    for (const char* sparkle : {"Particle_p1", "Particle_zoom_1", "Particle_zoom_2", "Particle_zoom_3"})
        EXPECT_TRUE(Visible(sparkle)) << sparkle;
    using T = TScreen_10;
    // Close-up 2's sparkle goes only with honey, horn and stone all taken.
    const std::vector<bool T::*> close2 = {&T::m_bStickHoneyTaken, &T::m_bHornTaken, &T::m_bGrindStoneTaken};
    // Visibility is checked before each flag is set, so the sparkle has to survive with one and
    // with two of the three things taken.
    for (bool T::*flag : close2) {
        EXPECT_TRUE(Visible("Particle_zoom_2"));
        Scene().*flag = true;
        Scene().RefreshSceneWidgets();
    }
    EXPECT_FALSE(Visible("Particle_zoom_2"));
    // Close-up 3 holds two things to take, the honey stick and the sharpened blade; the sparkle
    // has to outlast the first of them.
    Scene().m_bHoneyStickTaken = true;
    Scene().RefreshSceneWidgets();
    EXPECT_TRUE(Visible("Particle_zoom_3"));
    Scene().m_bZ3SawBladeTaken = true;
    Scene().RefreshSceneWidgets();
    EXPECT_FALSE(Visible("Particle_zoom_3"));
    EXPECT_TRUE(Visible("Particle_zoom_1"));

    Enter({}, kNoSparkles);
    Play(kArrival);
    for (const char* sparkle : {"Particle_p1", "Particle_zoom_1", "Particle_zoom_2", "Particle_zoom_3"})
        EXPECT_FALSE(Visible(sparkle)) << sparkle;
}

TEST_F(Cellar, TheStepPuzzlesAchievementsAreAnnouncedOnceBackInTheCellar)
{
    Enter();
    Play(kArrival);
    // Puts a pending achievement straight into the puzzle's scene, as if it had been earned there.
    // Entering the cellar announces it.
    Other(kStepPuzzle).m_iAchievementBits = 2048;
    m_pSounds->m_Calls.clear();
    LeaveAndReturn();
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
    // The announcement sets the bits back to 0, which is why the second return stays silent and
    // the count remains 1.
    EXPECT_EQ(Other(kStepPuzzle).m_iAchievementBits, 0);
    LeaveAndReturn();
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
}

// --- Hints and work ------------------------------------------------------------------------------

TEST_F(Cellar, TheHintUsesTheChargeInTheCellarButNotForAnEntryAlone)
{
    using T = TScreen_10;
    // The steps field is the flag word itself: 1 | 2 | 4 is 7, the starting bit with steps 1 and
    // 2, so the hint must choose step 3. From the cellar a close-up is hinted by its entry, and
    // those rows expect the charge to be kept.
    struct Case {
        const char* name;
        int steps;
        std::vector<bool T::*> undone;
        const char* item;
        bool charge;
        const char* pointed;
    } const cases[] = {
        {"the first step left", 1 | 2 | 4, {}, nullptr, true, "step3"},
        {"the pile not taken, nothing to point at", 127, {&T::m_bStepTaken}, nullptr, true, nullptr},
        {"close-up 1's nippers", 127, {&T::m_bNippersUsed, &T::m_bCupidTaken}, "inventory_nippers", false,
         "Target_zoom_1"},
        {"close-up 2's bee", 127, {&T::m_bWoodenBeeUsed, &T::m_bHoneyKeyUsed, &T::m_bStickHoneyTaken},
         "inventory_wooden_bee", false, "Target_zoom_2"},
        {"close-up 3's grinder", 127, {&T::m_bBladeOnceClicked}, nullptr, false, "Target_zoom_3"},
        {"the bee not held: nothing here", 127, {&T::m_bWoodenBeeUsed, &T::m_bHoneyKeyUsed, &T::m_bStickHoneyTaken},
         nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        if (c.item != nullptr)
            Give(c.item);
        Play(kArrival);
        // Marks everything done first and then opens just what the row lists. Flags that depend on
        // each other are cleared together, as the cupid can be taken just after the nippers were
        // used.
        AllDone();
        for (bool T::*flag : c.undone)
            Scene().*flag = false;
        Scene().m_iStepFlags = c.steps;
        // The flags were changed by hand after AllDone had refreshed the widgets, so they need a
        // second refresh before the hint looks at them.
        Scene().RefreshSceneWidgets();
        ExpectHint(c.charge, c.pointed, nullptr);
    }
}

TEST_F(Cellar, TheHintFollowsEachCloseUpAndClosesOneWithNothingLeft)
{
    using T = TScreen_10;
    // The field dragged names the place to which the hint carries something, as with the blade
    // from the saw to the grinder. The last row has no bee to use, so the hint closes the close-up
    // and keeps its charge.
    struct Case {
        const char* name;
        int closeUp;
        std::vector<bool T::*> undone;
        std::vector<const char*> items;
        bool charge;
        const char* pointed;
        const char* dragged;
        bool stillOpen;
    } const cases[] = {
        {"the nippers", 1, {&T::m_bNippersUsed, &T::m_bCupidTaken}, {"inventory_nippers"}, true,
         "z1_Target_use_nippers", nullptr, true},
        {"the cupid still to take", 1, {&T::m_bCupidTaken}, {}, true, nullptr, nullptr, true},
        // Either pistol is pointed at either figurine.
        {"figurine 1, pistol 2 held", 2, {&T::m_bPistol1Used, &T::m_bPistol2Used, &T::m_bHornTaken,
                                          &T::m_bGrindStoneTaken}, {"inventory_dueling_pistol_2"}, true,
         "z2_Target_use_pistol1", nullptr, true},
        {"figurine 2, pistol 1 held", 2, {&T::m_bPistol2Used, &T::m_bGrindStoneTaken},
         {"inventory_dueling_pistol_1"}, true, "z2_Target_use_pistol2", nullptr, true},
        {"the honey stick", 2, {&T::m_bHoneyKeyUsed, &T::m_bStickHoneyTaken}, {"inventory_honey_stick"}, true,
         "z2_Target_use", nullptr, true},
        {"the stone held", 3, {&T::m_bGrindingStoneUsed, &T::m_bSawOllUsed, &T::m_bZ3SawBladeTaken},
         {"inventory_grinding_stone"}, true, "z3_Target_grinder", nullptr, true},
        {"the blunt hack-saw held", 3, {&T::m_bBluntHackSawUsed, &T::m_bSawOllUsed, &T::m_bZ3SawBladeTaken},
         {"inventory_blunt_hack-saw"}, true, "z3_Target_saw", nullptr, true},
        {"the blade to the grinder", 3, {&T::m_bSawOllUsed, &T::m_bZ3SawBladeTaken}, {}, true, "z3_Target_saw",
         "z3_Target_grinder", true},
        {"close-up 2 without the bee: closed", 2, {&T::m_bWoodenBeeUsed, &T::m_bHoneyKeyUsed,
                                                   &T::m_bStickHoneyTaken}, {}, false, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        for (const char* item : c.items)
            Give(item);
        // The close-up is opened while the scene still has its normal work, and the flags are
        // forced afterwards.
        Play(std::string(kArrival) + OpenZoom(c.closeUp));
        AllDone();
        for (bool T::*flag : c.undone)
            Scene().*flag = false;
        ExpectHint(c.charge, c.pointed, c.dragged);
        // Picks the open flag that belongs to the row's close-up: m_bZoom1 for 1, m_bZoom2 for 2
        // and m_bZoom3 for 3.
        EXPECT_EQ(c.closeUp == 1   ? Scene().m_bZoom1
                  : c.closeUp == 2 ? Scene().m_bZoom2
                                   : Scene().m_bZoom3,
                  c.stillOpen);
    }
}

TEST_F(Cellar, TheWorkQueryReadsTheStepsTheItemsForEachUseAndThenThePuzzle)
{
    using T = TScreen_10;
    // Using an item counts as work just when a fitting item is held, while taking or clicking
    // something counts without one. The row with a step left clears bit 4 of 127, which gives 111.
    struct Case {
        const char* name;
        int steps;
        std::vector<bool T::*> undone;
        const char* item;
        bool work;
    } const cases[] = {
        {"nothing left", 127, {}, nullptr, false},
        {"a step left", 127 & ~(1 << 4), {}, nullptr, true},
        {"the pile", 127, {&T::m_bStepTaken}, nullptr, true},
        {"the nippers, none held", 127, {&T::m_bNippersUsed, &T::m_bCupidTaken}, nullptr, false},
        {"the nippers held", 127, {&T::m_bNippersUsed, &T::m_bCupidTaken}, "inventory_nippers", true},
        {"a figurine, no pistol", 127, {&T::m_bPistol2Used, &T::m_bGrindStoneTaken}, nullptr, false},
        {"a figurine, a pistol held", 127, {&T::m_bPistol2Used, &T::m_bGrindStoneTaken}, "inventory_dueling_pistol_1",
         true},
        {"the horn to take", 127, {&T::m_bHornTaken}, nullptr, true},
        {"the grinder not clicked", 127, {&T::m_bBladeOnceClicked}, nullptr, true},
        {"the saw, no hack-saw", 127, {&T::m_bBluntHackSawUsed, &T::m_bSawOllUsed, &T::m_bZ3SawBladeTaken}, nullptr,
         false},
        {"the blade to sharpen", 127, {&T::m_bSawOllUsed, &T::m_bZ3SawBladeTaken}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        if (c.item != nullptr)
            Give(c.item);
        Play(kArrival);
        AllDone();
        for (bool T::*flag : c.undone)
            Scene().*flag = false;
        Scene().m_iStepFlags = c.steps;
        EXPECT_EQ(Work(0), c.work);
    }
    // The visited list keeps the scene from answering twice; the walk of
    // reachable scenes lists the cellar alone.
    Scene().m_bHornTaken = false;
    std::vector<int> visited{110};
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    std::vector<int> ids;
    Scene().CollectReachableScenes(ids);
    // The second walk over the same list must not enter the cellar again.
    Scene().CollectReachableScenes(ids);
    EXPECT_EQ(ids, std::vector<int>{110});
}

// --- The save ------------------------------------------------------------------------------------

TEST_F(Cellar, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsAndComesBack)
{
    Enter({"inventory_nippers"});
    // Steps 2 and 5 give 1 + 4 + 32 = 37, the value expected in the file. The save follows the use
    // of the nippers without a wait, so close-up 1 is stored as open.
    Play(std::string(kArrival) + "click step2\nclick step5\n" + OpenZoom(1) +
         "use inventory_nippers on z1_Target_use_nippers\n");
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // The outer and the inner element have the same name, so the lookup goes down twice; stopping
    // after the first would read the wrapper's attributes.
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_10State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_10State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=1 m_bZoom2=0 m_bZoom3=0 m_bNippersUsed=1 m_bCupidTaken=0 m_bWoodenBeeUsed=0 "
              "m_bHoneyKeyUsed=0 m_bStickHoneyTaken=0 m_bPistol1Used=0 m_bPistol2Used=0 m_bHornTaken=0 "
              "m_bGrindStoneTaken=0 m_bHandleLilyTaken=0 m_iStepFlags=37 m_bStepTaken=0 m_bPistolTaken=0 "
              "m_bBluntHackSawUsed=0 m_bGrindingStoneUsed=0 m_bBladeOnceClicked=0 m_bHoneyStickTaken=0 "
              "m_bSawOllUsed=0 m_bZ3SawBladeTaken=0 ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // The order of the stored animations is compared too, with HiddenObjectGame coming after them.
    EXPECT_EQ(children,
              "cut-scene_FALL_DOWN step_1 step_2 step_3 step_4 step_5 step_6 step_oll z1_use_nippers "
              "z2_use_wooden_bee z2_use_honey_stick z2_use_pistol1 z2_use_pistol2 z3_use_blunt_hack-saw "
              "z3_click_grinder z3_use_grinding_stone z3_use_saw HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    // Read before the first step runs, so it shows what Load itself restored and not what the
    // running scene worked out later.
    EXPECT_EQ(GetSceneMember<int>("Screen_10.m_iStepFlags"), 37);
    Step(60);
    EXPECT_TRUE(Scene().m_bZoom1);
    EXPECT_TRUE(Scene().m_bNippersUsed);
    EXPECT_EQ(TargetKind("step2"), -1);
    EXPECT_EQ(TargetKind("step3"), 15);
    EXPECT_EQ(TargetKind("z1_Target_use_nippers"), -1);
    // The used nippers have to bring the cupid back as something to take, although its own flag is
    // still 0.
    EXPECT_TRUE(IsPickable("z1_cupid"));
    EXPECT_FALSE(Playing(kFallDown));
}

TEST_F(Cellar, AReloadMidAnimationRunsItsEffectOnce)
{
    // The steps of a row lead up to an animation whose end has an effect, and stop while it is
    // running. Saved at that point, the effect is still owed after the load.
    struct Case {
        const char* name;
        std::vector<const char*> items;
        std::string steps;
        const char* animation;
        const char* item;  // what the end brings into the bar; null none
    } const cases[] = {
        {"the fall", {}, kFadeIn, kFallDown, nullptr},
        {"the honey", {"inventory_wooden_bee", "inventory_honey_stick"},
         std::string(kArrival) + OpenZoom(2) + "use inventory_wooden_bee on z2_Target_use\n"
             "wait anim screen\\screen_10\\zoom_2\\z2_use_wooden_bee.xml\n"
             "use inventory_honey_stick on z2_Target_use\n",
         kHoney, "inventory_honey"},
        {"the sharpening", {"inventory_grinding_stone", "inventory_blunt_hack-saw"},
         std::string(kArrival) + OpenZoom(3) + "click z3_Target_grinder\n"
             "use inventory_blunt_hack-saw on z3_Target_saw\n"
             "use inventory_grinding_stone on z3_Target_grinder\n"
             "wait anim screen\\screen_10\\zoom_3\\z3_use_grinding_stone.xml\n"
             "carry z3_Target_saw to z3_Target_grinder\n",
         kSharpening, "inventory_hack-saw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.items);
        Play(c.steps);
        ASSERT_TRUE(Playing(c.animation));
        const std::string path = m_home.String() + "/mid.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        m_app->ResetGame();
        // Cleared after the save, so the counts below hold just what the loaded game plays.
        m_pSounds->m_Calls.clear();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        ASSERT_EQ(GameApp::GetState(), kCellar);
        Step(20);
        // The loaded animation must go on by itself, since no script line starts it again.
        EXPECT_TRUE(Playing(c.animation));
        Play(std::string("wait anim ") + c.animation + "\nwait 2 s\n");
        // No second fall after the load.
        EXPECT_EQ(CountPlayed("SE_s10_cut-scene_fall_down"), 0);
        if (c.item == nullptr) {
            EXPECT_EQ(Message(), kTrapped);
            EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
        } else {
            EXPECT_TRUE(Has(c.item));
            // One pickup sound means that the item was brought into the bar once; a second run of
            // the effect would make it two.
            EXPECT_EQ(CountPlayed("SE_CLICK_PICKABLE"), 1);
        }
    }
}

TEST_F(Cellar, UntrustedValuesInTheSaveReadAsSafeOnes)
{
    // Bit 0 is forced on and what lies above bit 6 is dropped: 36 becomes 37 and 255 becomes 127.
    // The low seven bits of -128 are zero, so just the forced bit is left. A stage other than 0 or
    // 1 reads as 0 and leaves the steps alone.
    struct Case {
        const char* attribute;
        const char* saved;  // null: the attribute missing
        int steps;
        int stage;
    } const cases[] = {
        {"m_iStepFlags", "37", 37, 1},
        {"m_iStepFlags", "36", 37, 1},
        {"m_iStepFlags", "0", 1, 1},
        {"m_iStepFlags", "255", 127, 1},
        {"m_iStepFlags", "-128", 1, 1},
        {"m_iStepFlags", nullptr, 1, 1},
        {"m_iCurState", "2", 37, 0},
        {"m_iCurState", "-1", 37, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + (c.saved != nullptr ? c.saved : "(missing)"));
        Enter();
        // Brings the flags to 37 before the save, so that a wrong value put in by a row differs
        // from what was really played.
        Play(std::string(kArrival) + "click step2\nclick step5\n");
        LoadWith(SaveText("untrusted.xml"), c.attribute, c.saved);
        // Both values are read straight after the load, before a step has run; the flags are read
        // again after 60 steps to see that running the scene keeps them.
        EXPECT_EQ(GetSceneMember<int>("Screen_10.m_iStepFlags"), c.steps);
        EXPECT_EQ(GetSceneMember<int>("Screen_10.m_iCurState"), c.stage);
        Step(60);
        EXPECT_EQ(Scene().m_iStepFlags, c.steps);
    }
}

} // namespace
} // namespace SceneTest
