// Scene 11, the shop, on the whole demo data through the window system: the
// entry's lists, the first visit's opening, the frozen corner, the click
// rows, the display's buttons and pieces (names past them, the eighth press
// while others still move, a press ending behind a closed close-up), the
// silhouette's wings and feather, the bee handle, close-up 2 ending in
// each order, Cupid and his arrow, the refresher, the hint, the work query
// with its ways, and the save element.

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_11.h"

namespace SceneTest {
namespace Screen11Cases {

// These ids are what SetState takes and GetState returns, and kShop is also the template argument
// that ties ScreenWalk to this scene. kPark and kBombRoom name the two neighbours that ShopWork
// replaces. The script step "wait state 28" further down spells kBombRoom out as text, so a change
// here has to be made there too.
constexpr TGameState kShop = 27;
constexpr TGameState kPark = 13;
constexpr TGameState kBombRoom = 28;
// The default options with the bit of value 2 cleared and the others kept: a value of 7 would
// become 5. The refresher test enters with it and expects no sparkle to show.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kNoUse = "It doesn't work here...";
// Only a prefix: the caller appends the button number and ".xml", so button 3 gives z1_b03.xml.
// The zero is part of the prefix, which therefore fits one-digit numbers only.
constexpr const char* kButtonsAnimation = "screen\\screen_11\\zoom_1\\z1_b0";

// The fixture of the shop's tests. Its helpers either play script steps, as a player would act, or
// write the scene's members directly to reach a late point of the story quickly. Direct writes run
// none of the scene's own reactions, so tests that use them also list targets, reveal zones or
// call a refresh by hand where they need it.
class Shop : public ScreenWalk<TScreen_11, kShop> {
public:
    // A new game entered straight into scene 11; `stage` 1 skips the
    // opening.
    void Enter(int stage = 1, int options = TDifficulty::kDefaultOptions)
    {
        // A fatal assertion inside a called function only returns from that function, so the next
        // line has to stop Enter itself before it uses the app.
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        // The options go in before the state change, so that the scene's entry already runs with
        // them.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kShop, false);
        ASSERT_EQ(GameApp::GetState(), kShop);
        // The stage is written after the entry but before the fade-in is played. With 0 the
        // opening is already running when this method returns; with 1 it never starts.
        Scene().m_iCurState = stage;
        Play(kFadeIn);
    }
    // Takes 1 to 3. The second of waiting lets the close-up finish opening, so that the zones in
    // it can be used by the next step.
    void Open(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    std::string Held() { return Scene().Held(); }
    // Attaching no item empties the cursor, so a click that follows counts as made with an empty
    // hand.
    void DropHeld() { m_app->m_Cursor.AttachItem(nullptr, 0, true); }
    // Counts the entries instead of asking whether there is one, because the display's reward can
    // run several times and must still list a single bird.
    int CountPickables(const std::string& widget)
    {
        return static_cast<int>(std::count_if(Scene().m_PickableObjects.begin(), Scene().m_PickableObjects.end(),
                                              [&](const t_pickable_object& p) { return p.widgetName == widget; }));
    }
    void LeaveAndReturn()
    {
        // Going through the park makes the shop's entry run a second time in the same game. Unlike
        // Enter, this leaves the stage as the scene has it, which is how a later visit is told
        // from a first one.
        m_app->SetState(kPark, false);
        m_app->SetState(kShop, false);
        Play(kFadeIn);
    }
    // A zone of a close-up that a later step reveals, made clickable now.
    void Reveal(const char* widget)
    {
        // This changes only the widget. A click reaches the scene's logic only if the zone is also
        // in the target list, so callers pair it with AddTargetObject.
        TScene::SetWidget(widget, "IgnoreMouseClicks", "0");
        TScene::SetWidget(widget, "Color", "0xFFFFFFFF");
    }
    // Close-up 1's buttons pressed one frame apart, by number.
    void Press(const std::vector<int>& buttons)
    {
        // All clicks go into one script with no wait between them, so {1, 2} becomes "click
        // z1_b01" followed at once by "click z1_b02". The first animation is then still running
        // when the later buttons are pressed.
        std::string steps;
        for (int n : buttons)
            steps += "click z1_b0" + std::to_string(n) + "\n";
        Play(steps);
    }
    void WaitButtons()
    {
        // Waits for the eight button animations and then for the bird's. It is also called after
        // seven presses, when the eighth button and the bird have not moved, so it relies on a
        // wait for an animation that is not running to pass.
        std::string steps;
        for (int n = 1; n <= TScreen_11::kButtons; ++n)
            steps += "wait anim " + std::string(kButtonsAnimation) + std::to_string(n) + ".xml\n";
        Play(steps + "wait anim screen\\screen_11\\zoom_1\\z1_metal_bird.xml\n");
    }
    // The saved document as text, with `from` replaced by `to`, loaded back.
    void LoadEdited(const std::string& from, const std::string& to)
    {
        // If the reload fails, the macro returns from here and no frames are stepped on a
        // half-loaded game. Passing the same text twice, as in "version=" for "version=", makes
        // this a plain save and load.
        ASSERT_NO_FATAL_FAILURE(ReloadEdited(from, to));
        Step(50);
    }
};

// The corner freed and every button pressed.
void PressAll(Shop& t)
{
    // Sets the flags only. No button animation runs, so its end does not list the bird, and
    // callers that want the bird gone set m_bMetalBirdTaken themselves. ButtonFlag counts from 1,
    // while the saved fields m_bZ1BPlayed0 to m_bZ1BPlayed7 count from 0.
    t.Scene().m_bSAUsed = true;
    for (int n = 1; n <= TScreen_11::kButtons; ++n)
        t.Scene().ButtonFlag(n) = true;
}

// The arrow taken from close-up 2 as the story leaves it.
void TakeArrow(Shop& t)
{
    // Two records have to agree: the flag says that the arrow is taken, and the listed pickable is
    // hidden but not erased. If the arrow is not in the list, the loop changes nothing and the
    // flag alone is set.
    t.Scene().m_bArrowTaken = true;
    for (t_pickable_object& pickable : t.Scene().m_PickableObjects)
        if (pickable.widgetName == "z2_arrow")
            pickable.bVisible = false;
}

// --- Entering -------------------------------------------------------------------------------

TEST_F(Shop, TheEntryListsItsTargetsTheArrowAndTheLoopsAndBuildsTwoTrailersItNeverStarts)
{
    Enter();
    // Joining the name and the cursor kind into one string lets a single comparison check the
    // place in the list, the widget and the kind together.
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    // A fatal check, because the lines below index up to 30. The list is pinned at its block ends:
    // fourteen pieces from 6 to 19 (6 + 13), then eight buttons from 20 to 27, then the last three
    // zones.
    ASSERT_EQ(targets.size(), 31u);
    EXPECT_EQ(targets[0], "Target_Back:5");
    EXPECT_EQ(targets[3], "Target_zoom_3:14");
    EXPECT_EQ(targets[4], "Target_SA_b:2");
    EXPECT_EQ(targets[5], "z1_Target_use_b:1");
    EXPECT_EQ(targets[6], "z1_L01:2");
    EXPECT_EQ(targets[19], "z1_L14:2");
    EXPECT_EQ(targets[27], "z1_b08:2");
    EXPECT_EQ(targets[30], "z3_Target_use_Cupid:2");
    // Fatal for the same reason: the element is read on the next lines.
    ASSERT_EQ(Scene().m_PickableObjects.size(), 1u);
    EXPECT_EQ(Scene().m_PickableObjects[0].invWidgetName, "inventory_arrow");
    EXPECT_EQ(Scene().m_PickableObjects[0].widgetName, "z2_arrow");
    // The arrow lies in close-up 2: out of view until it opens.
    EXPECT_FALSE(Visible("z2_arrow"));
    EXPECT_EQ(Ambience(), 9);
    for (const char* loop : {"screen\\screen_11\\loop_effect.xml", "screen\\screen_11\\loop.xml",
                             "screen\\screen_11\\zoom_3\\z3_loop.xml"})
        EXPECT_TRUE(Playing(loop)) << loop;
    EXPECT_NE(Scene().Trailer(0), nullptr);
    EXPECT_NE(Scene().Trailer(1), nullptr);
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    for (const char* name : {"TrailerSkipBtn1111", "TrailerSkipBtn1112", "S11_ZOOM1_CLOSE", "S11_ZOOM3_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    EXPECT_FALSE(Playing("screen\\Trailer_11_1\\start.xml"));
    EXPECT_FALSE(Playing("screen\\Trailer_11_Isadel_2\\start.xml"));
}

TEST_F(Shop, TheFirstVisitSlidesTheBarAwayForTheOpeningAndLaterVisitsSkipIt)
{
    Enter(0);
    // The stage is already 1 while the opening is still playing, so it moves on when the opening
    // starts and not when it ends.
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_TRUE(Playing("screen\\screen_11\\ani_after_start.xml"));
    EXPECT_EQ(CountPlayed("SE_s11_ani_after_start"), 1);
    Play("wait anim screen\\screen_11\\ani_after_start.xml\n");
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    LeaveAndReturn();
    // The count runs on over the return to the scene, so 1 here means that the second entry played
    // the opening's sound no further time.
    EXPECT_EQ(CountPlayed("SE_s11_ani_after_start"), 1);
    EXPECT_FALSE(Playing("screen\\screen_11\\ani_after_start.xml"));
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
}

// --- The click rows --------------------------------------------------------------------------

TEST_F(Shop, ZonesSpeakWithNothingHeldAndAWrongItemOrAnExitWithAnItemHeldDoesNothing)
{
    struct Case {
        int zoom;
        const char* widget;
        const char* held;  // null: nothing
        const char* message;
        const char* animation;  // played; null none
    } const cases[] = {
        {1, "z1_Target_use_b", nullptr, "The mechanical bird is missing some parts. Maybe I could find them nearby?",
         nullptr},
        {2, "z2_Target_use_hack-saw", nullptr, "Somebody tried to saw this off?",
         "screen\\screen_11\\zoom_2\\z2_click_bee.xml"},
        {2, "z2_Target_use_metal_bird", nullptr, "A bird silhouette? How interesting.",
         "screen\\screen_11\\zoom_2\\z2_click_metal_bird.xml"},
        {3, "z3_Target_use_Cupid", nullptr, "Something is missing here.", "screen\\screen_11\\zoom_3\\z3_click.xml"},
        // The cursor's own answer; the item goes back to the bar.
        {2, "z2_Target_use_hack-saw", "inventory_cupid", kNoUse, nullptr},
        {2, "z2_Target_use_metal_bird", "inventory_arrow", kNoUse, nullptr},
        // The arrow before Cupid stands there.
        {3, "z3_Target_use_Cupid", "inventory_arrow", kNoUse, nullptr},
        {0, "Target_SA_b", "inventory_cupid", kNoUse, nullptr},
        {0, "Target_Back", "inventory_cupid", kNoUse, nullptr},
    };
    // Each row starts a new game, so nothing a row does can leak into the next. Both items are put
    // in the bar even for the empty-handed rows, which lets the same check at the end prove that
    // neither was used up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget + std::string(c.held != nullptr ? " with an item" : ""));
        Enter();
        Give("inventory_cupid");
        Give("inventory_arrow");
        if (c.zoom != 0)
            Open(c.zoom);
        // Clears whatever text the entry or the opening of the close-up left, so that only the
        // row's own step can produce the expected message.
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.held != nullptr)
            Play(std::string("use ") + c.held + " on " + c.widget + "\nwait 1 s\n");
        else
            Play(std::string("click ") + c.widget + "\n");
        EXPECT_EQ(Message(), c.message);
        if (c.animation != nullptr) {
            EXPECT_TRUE(Playing(c.animation));
        }
        // Matters for the Target_Back row: with an item in hand the exit refuses, and the player
        // stays in the shop.
        EXPECT_EQ(GameApp::GetState(), kShop);
        EXPECT_FALSE(Scene().m_bSAUsed || Scene().m_bHackSawUsed || Scene().m_bMetalBirdUsed ||
                     Scene().m_bCupidUsed || Scene().m_bArrowUsed);
        // A refused item must be back in the bar. The one-second wait in the script gives it the
        // time to return.
        EXPECT_TRUE(Has("inventory_cupid") && Has("inventory_arrow"));
        // A zone that only spoke or refused stays listed, so it can be clicked again and still
        // take its right item later.
        EXPECT_TRUE(Scene().IsTarget(c.widget));
    }
}

TEST_F(Shop, TheChronometerFreesTheCornerAndEmptyHandedItSaysTimeIsFrozen)
{
    Enter();
    Play("click Target_SA_b\n");
    // Only the presence of a message is checked here, not its wording.
    EXPECT_FALSE(Message().empty());
    EXPECT_FALSE(Scene().m_bSAUsed);
    // The flag is set on the app and the shop is then entered again, so that the entry runs with
    // the chronometer present before the script uses it.
    m_app->m_bSSPresent = true;
    LeaveAndReturn();
    Play("chrono on Target_SA_b\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bSAUsed);
    // The chronometer does not stay on the cursor after it has worked.
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(CountPlayed("SE_s11_use_c"), 1);
    EXPECT_TRUE(Playing("screen\\screen_11\\use_C.xml"));
    EXPECT_FALSE(Scene().IsTarget("Target_SA_b"));
}

// --- Close-up 1: the display -------------------------------------------------------------------

TEST_F(Shop, TheEightButtonsInAnyOrderGiveTheBirdOnlyAfterTheLastAndEachPressesOnce)
{
    // The second order ends with button 4, which shows that the reward depends on all eight being
    // pressed and not on button 8 being the last.
    const std::vector<int> orders[] = {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 3, 6, 1, 7, 2, 5, 4}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(order.front());
        Enter();
        Open(1);
        // Everything but the last button is pressed and waited out. Seven sounds, no bird, and a
        // display zone that still answers are then expected.
        Press(std::vector<int>(order.begin(), order.end() - 1));
        WaitButtons();
        EXPECT_EQ(CountPickables("z1_metal_bird"), 0);
        EXPECT_EQ(CountPlayed("SE_s11z1_metal_bird"), 0);
        EXPECT_EQ(CountPlayed("SE_s11z1_b"), 7);
        EXPECT_TRUE(Scene().IsTarget("z1_Target_use_b"));
        // A pressed button leaves the target list, which is what keeps it from being pressed
        // twice. Only the one not yet pressed must remain.
        for (int n : order)
            EXPECT_EQ(Scene().IsTarget("z1_b0" + std::to_string(n)), n == order.back()) << n;
        Press({order.back()});
        WaitButtons();
        EXPECT_TRUE(Scene().AllButtonsPressed());
        EXPECT_EQ(CountPlayed("SE_s11z1_metal_bird"), 1);
        EXPECT_FALSE(Scene().IsTarget("z1_Target_use_b"));
        EXPECT_TRUE(IsPickable("z1_metal_bird"));
        EXPECT_TRUE(Visible("shop1"));
        Play("click z1_metal_bird\n");
        // The click sets the flag, starts the close-up's ending and hides the display in the shop
        // window at once. The item itself is looked for only after the close-up has shut and a
        // further second has passed, since it needs time to reach the bar.
        EXPECT_TRUE(Scene().m_bMetalBirdTaken);
        EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
        EXPECT_FALSE(Visible("shop1"));
        Play("wait Screen_11.m_bZoom1 == 0\nwait 1 s\n");
        EXPECT_TRUE(Has("inventory_metal_bird"));
        EXPECT_FALSE(Visible("Particle_zoom_1"));
    }
}

TEST_F(Shop, ThePiecesPressOnceEachAndGiveNothing)
{
    Enter();
    Open(1);
    // Piece 14 is both the last one and a two-digit number, so the pair shows that one-digit and
    // two-digit names reach their own flags.
    Play("click z1_L05\nclick z1_L14\nwait 1 s\n");
    EXPECT_TRUE(Scene().PieceFlag(5));
    EXPECT_TRUE(Scene().PieceFlag(14));
    EXPECT_FALSE(Scene().PieceFlag(1));
    EXPECT_EQ(CountPlayed("SE_s11z1_l"), 2);
    EXPECT_FALSE(Scene().IsTarget("z1_L05"));
    EXPECT_TRUE(Scene().IsTarget("z1_L04"));
    EXPECT_EQ(CountPickables("z1_metal_bird"), 0);
    // Pieces and buttons keep separate flags: pressing a piece leaves the buttons' first flag
    // alone, so pieces cannot help to earn the bird.
    EXPECT_FALSE(Scene().m_bZ1BPlayed0);
}

TEST_F(Shop, TheEighthPressWhileOthersStillMoveRepeatsTheRewardAtEachEndAndListsOneBird)
{
    Enter();
    Open(1);
    Press({1, 2, 3, 4, 5, 6, 7, 8});
    // The case needs the first button still to be moving once the eighth is pressed. Otherwise the
    // ends would not all come after the last press.
    EXPECT_TRUE(Playing(std::string(kButtonsAnimation) + "1.xml"));
    WaitButtons();
    // The check for all eight runs at the end of each button's animation. Here all eight flags are
    // set before the first end, so every end finds the display complete and plays the reward:
    // eight sounds. When the first seven are waited out, as in the test of the orders, only the
    // last end does so and there is one. The listing skips a bird that is already there.
    EXPECT_EQ(CountPlayed("SE_s11z1_metal_bird"), 8);
    EXPECT_EQ(CountPickables("z1_metal_bird"), 1);
    EXPECT_TRUE(IsPickable("z1_metal_bird"));
}

// A number in a display's name that names no piece or button is nobody's
// flag.
TEST_F(Shop, NamesPastTheDisplaysPiecesAndButtonsDoNothing)
{
    Enter();
    Open(1);
    const char* const names[] = {"z1_b09", "z1_b00", "z1_L15", "z1_L0"};
    // The display's glint, renamed and made to take clicks, stands in.
    std::string current = "z1_glint";
    // Each name lies just outside a range: 9 and 0 for buttons 1 to 8, 15 and 0 for pieces 1 to
    // 14.
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // One widget passes through all four names, from z1_glint to z1_b09, then z1_b00, z1_L15
        // and z1_L0. `current` remembers its latest name because the rename looks the widget up by
        // it.
        g_pLayoutManager->RenameWidget(current.c_str(), name);
        current = name;
        hxWidget* widget = Find(name);
        ASSERT_NE(widget, nullptr);
        widget->SetProperty("IgnoreMouseClicks", "0", 0);
        // Kind 2 is the kind that the real pieces and buttons are listed with, so the click takes
        // the same path as theirs.
        Scene().AddTargetObject(name, 2);
        Scene().RefreshWidgets();
        Click(name);
        Step(5);
        EXPECT_EQ(CountPlayed("SE_s11z1_b") + CountPlayed("SE_s11z1_l"), 0);
        // A press that matches no flag must not use the target up, whereas a real button leaves
        // the list when it is pressed.
        EXPECT_TRUE(Scene().IsTarget(name));
        // The next round renames the widget, which would leave this entry naming a widget that no
        // longer exists.
        Scene().RemoveTargetObject(name);
    }
    for (int n = 1; n <= TScreen_11::kPieces; ++n)
        EXPECT_FALSE(Scene().PieceFlag(n)) << n;
    for (int n = 1; n <= TScreen_11::kButtons; ++n)
        EXPECT_FALSE(Scene().ButtonFlag(n)) << n;
}

// A press whose animation ends after its close-up has closed leaves the
// bird in the closed close-up, not over the shop.
TEST_F(Shop, ABirdEarnedBehindAClosedCloseUpShowsOnlyWhenItOpens)
{
    Enter();
    Open(1);
    Press({1, 2, 3, 4, 5, 6, 7, 8});
    // The close follows directly on the presses, so the animations end, and the bird is earned,
    // while close-up 1 is shut.
    Play("close-zoom\n");
    WaitButtons();
    Play("wait 1 s\n");
    EXPECT_FALSE(Scene().m_bZoom1);
    EXPECT_EQ(CountPickables("z1_metal_bird"), 1);
    // Whatever refreshes the scene next leaves it out of view.
    Scene().RefreshSceneWidgets();
    // The bird is listed as a pickable but stays hidden, because its close-up is closed. Being
    // listed and being visible are separate states here.
    EXPECT_FALSE(Visible("z1_metal_bird"));
    Open(1);
    EXPECT_TRUE(Visible("z1_metal_bird"));
    Play("click z1_metal_bird\nwait Screen_11.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_TRUE(Has("inventory_metal_bird"));
}

// --- Close-up 2: the silhouette ------------------------------------------------------------------

TEST_F(Shop, TheBirdOnTheSilhouetteShowsTheWingsWhichTakeClicksWithAnItemHeld)
{
    Enter();
    Give("inventory_metal_bird");
    Give("inventory_cupid");
    Open(2);
    Play("use inventory_metal_bird on z2_Target_use_metal_bird\n");
    EXPECT_TRUE(Scene().m_bMetalBirdUsed);
    EXPECT_FALSE(Has("inventory_metal_bird"));
    EXPECT_EQ(Message(), "It doesn't match completely. Maybe I could fix this?");
    EXPECT_EQ(TargetKind("z2_Target_left_wing"), 2);
    EXPECT_EQ(TargetKind("z2_Target_right_wing"), 2);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_use_metal_bird"));
    // The wings are used only after the bird's animation has ended. Cupid on the right wing and an
    // empty hand on the left must both count as clicks, and Cupid must not be used up by it.
    Play("wait anim screen\\screen_11\\zoom_2\\z2_use_metal_bird.xml\n"
         "use inventory_cupid on z2_Target_right_wing\nclick z2_Target_left_wing\n");
    EXPECT_TRUE(Scene().m_bRightWingClicked && Scene().m_bLeftWingClicked);
    EXPECT_TRUE(Has("inventory_cupid"));
    EXPECT_EQ(CountPlayed("SE_s11z2_right_wing"), 1);
    EXPECT_EQ(CountPlayed("SE_s11z2_left_wing"), 1);
}

// The two wings in either order, the second clicked while the first still
// moves or after it: the silhouette opens once, and its feather takes three
// clicks and never comes back.
TEST_F(Shop, TheWingsOpenTheSilhouetteOnceAndTheFeatherTakesThreeClicks)
{
    struct Case {
        const char* name;
        const char* steps;
    } const cases[] = {
        {"right, then left while the right moves", "click z2_Target_right_wing\nclick z2_Target_left_wing\n"},
        {"left, waited out, then right",
         "click z2_Target_left_wing\nwait anim screen\\screen_11\\zoom_2\\z2_left_wing.xml\n"
         "click z2_Target_right_wing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give("inventory_metal_bird");
        Open(2);
        Play("use inventory_metal_bird on z2_Target_use_metal_bird\n"
             "wait anim screen\\screen_11\\zoom_2\\z2_use_metal_bird.xml\n");
        // The same waits serve both orders. In the second row the left wing has already been
        // waited out, so its wait has nothing left to wait for.
        Play(std::string(c.steps) + "wait anim screen\\screen_11\\zoom_2\\z2_right_wing.xml\n"
                                    "wait anim screen\\screen_11\\zoom_2\\z2_left_wing.xml\n"
                                    "wait anim screen\\screen_11\\zoom_2\\z2_open.xml\nwait 1 s\n");
        EXPECT_EQ(CountPlayed("SE_s11z2_open"), 1);
        EXPECT_EQ(TargetKind("z2_Target_feather"), 2);
        // Clicks 1 and 2 keep the feather listed and give nothing. Click 3 removes it and makes
        // z2_uniform_key_2 pickable at once, before the third animation has ended, since the
        // checks come ahead of the wait.
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            Play("click z2_Target_feather\n");
            EXPECT_EQ(Scene().m_iFeatherClicked, n);
            EXPECT_TRUE(Playing("screen\\screen_11\\zoom_2\\z2_f" + std::to_string(n) + ".xml"));
            EXPECT_EQ(Scene().IsTarget("z2_Target_feather"), n < 3);
            EXPECT_EQ(IsPickable("z2_uniform_key_2"), n == 3);
            Play("wait anim screen\\screen_11\\zoom_2\\z2_f" + std::to_string(n) + ".xml\n");
        }
        // The extra time lets the ends of the animations run, to show that none of them lists the
        // feather again or opens the silhouette twice.
        Play("wait 2 s\n");
        EXPECT_FALSE(Scene().IsTarget("z2_Target_feather"));
        EXPECT_EQ(CountPlayed("SE_s11z2_open"), 1);
        Play("click z2_uniform_key_2\nwait 2 s\n");
        // The names differ along the way: the widget z2_uniform_key_2 sets m_bUniformKeyTaken and
        // arrives in the bar as inventory_dueling_pistol_2.
        EXPECT_TRUE(Scene().m_bUniformKeyTaken);
        EXPECT_TRUE(Has("inventory_dueling_pistol_2"));
    }
}

// A feather still listed after its third click (a stale target, a save
// with the count at 3) finishes the third click's work and asks for no
// fourth animation.
TEST_F(Shop, AFeatherClickedThreeTimesAlreadyCountsNoFurther)
{
    Enter();
    Open(2);
    Scene().m_iFeatherClicked = 3;
    // A third click takes the feather off the list, so the state is built by hand: listed again,
    // made clickable, then refreshed.
    Scene().AddTargetObject("z2_Target_feather", 2);
    Reveal("z2_Target_feather");
    Scene().RefreshWidgets();
    Play("click z2_Target_feather\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iFeatherClicked, 3);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_feather"));
    EXPECT_EQ(CountPickables("z2_uniform_key_2"), 1);
}

TEST_F(Shop, TheHackSawCutsTheBeeHandleStraightIntoTheBar)
{
    Enter();
    Give("inventory_hack-saw");
    Open(2);
    Play("use inventory_hack-saw on z2_Target_use_hack-saw\n");
    EXPECT_TRUE(Scene().m_bHackSawUsed);
    // Using the saw and getting the handle are two steps. The first flag is set at once, the
    // second only when the sawing animation ends.
    EXPECT_FALSE(Scene().m_bBeeHandleTaken);
    EXPECT_FALSE(Has("inventory_hack-saw"));
    EXPECT_FALSE(Scene().IsTarget("z2_Target_use_hack-saw"));
    Play("wait anim screen\\screen_11\\zoom_2\\z2_use_hack-saw.xml\n");
    EXPECT_TRUE(Scene().m_bBeeHandleTaken);
    // The pickup sound plays although the player clicked nothing: the end of the animation takes
    // the handle on the player's behalf, and it reaches the bar a little later.
    EXPECT_EQ(CountPlayed("SE_CLICK_PICKABLE"), 1);
    Play("wait 2 s\n");
    EXPECT_TRUE(Has("inventory_wooden_bee"));
    // The arrow is still there: the close-up stays.
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_2"));
}

TEST_F(Shop, CloseUp2EndsWithTheLastOfItsThreeItemsWhicheverItIsAndItsSparkleWithIt)
{
    using T = TScreen_11;
    // `before` holds pointers to the flags that are already set when the row starts, and `last`
    // performs the remaining step as a player would. The rows together make each of the three
    // items the last one once.
    struct Case {
        const char* name;
        std::vector<bool T::*> before;
        std::function<void(Shop&)> last;
    };
    const Case cases[] = {
        {"the bee last", {&T::m_bUniformKeyTaken, &T::m_bArrowTaken},
         [](Shop& t) {
             t.Give("inventory_hack-saw");
             t.Play("use inventory_hack-saw on z2_Target_use_hack-saw\n"
                    "wait anim screen\\screen_11\\zoom_2\\z2_use_hack-saw.xml\n");
         }},
        {"the pistol last", {&T::m_bBeeHandleTaken, &T::m_bArrowTaken},
         [](Shop& t) {
             // The silhouette is put straight into its state after two feather clicks, so that the
             // one click in the script is the third and releases the item.
             t.Scene().m_bRightWingClicked = t.Scene().m_bLeftWingClicked = t.Scene().m_bMetalBirdUsed = true;
             t.Scene().m_iFeatherClicked = 2;
             t.Scene().AddTargetObject("z2_Target_feather", 2);
             t.Reveal("z2_Target_feather");
             t.Play("click z2_Target_feather\nwait anim screen\\screen_11\\zoom_2\\z2_f3.xml\nclick z2_uniform_key_2\n");
         }},
        {"the arrow last", {&T::m_bBeeHandleTaken, &T::m_bUniformKeyTaken},
         [](Shop& t) { t.Play("click z2_arrow\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        for (bool T::*flag : c.before)
            Scene().*flag = true;
        Scene().RefreshSceneWidgets();
        Open(2);
        // Checked before the last step, to show that two items out of three do not end the
        // close-up and that the sparkle goes only because of that step.
        EXPECT_TRUE(Visible("Particle_zoom_2"));
        c.last(*this);
        EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
        EXPECT_FALSE(Visible("Particle_zoom_2"));
        // Waits until the close-up has really shut, so that the next row's new game does not start
        // during the ending.
        Play("wait Screen_11.m_bZoom2 == 0\nwait 2 s\n");
    }
}

// --- Close-up 3: Cupid and the arrow -----------------------------------------------------------

TEST_F(Shop, CupidThenTheArrowOpenTheWayToSceneTwelveAndTheCloseUpWaitsForTheShot)
{
    Enter();
    Give("inventory_cupid");
    Give("inventory_arrow");
    Open(3);
    Play("use inventory_cupid on z3_Target_use_Cupid\n");
    EXPECT_TRUE(Scene().m_bCupidUsed);
    EXPECT_FALSE(Has("inventory_cupid"));
    // One zone serves both items: it stays listed after Cupid, because the arrow goes to the same
    // place, and leaves only after the arrow.
    EXPECT_TRUE(Scene().IsTarget("z3_Target_use_Cupid"));
    // TargetKind gives -1 for a zone that is not listed, so the way to scene 12 does not exist
    // yet.
    EXPECT_EQ(TargetKind("Target_screen_12"), -1);
    Play("wait anim screen\\screen_11\\zoom_3\\z3_use_cupid.xml\nuse inventory_arrow on z3_Target_use_Cupid\n");
    EXPECT_TRUE(Scene().m_bArrowUsed);
    EXPECT_FALSE(Has("inventory_arrow"));
    // The way on is listed as soon as the arrow is used, while the shot is still flying and the
    // close-up is still open.
    EXPECT_EQ(TargetKind("Target_screen_12"), 5);
    EXPECT_FALSE(Scene().IsTarget("z3_Target_use_Cupid"));
    // The shot is not cut short: the close button is refused while it
    // flies.
    ASSERT_TRUE(Playing("screen\\screen_11\\zoom_3\\z3_use_arrow.xml"));
    Click(m_app->m_pZoomFrame->m_sCloseButton);
    // Thirty frames would be enough for a closing to begin, so an open flag and a still frame mean
    // that the click was refused.
    Step(30);
    EXPECT_TRUE(Scene().m_bZoom3);
    EXPECT_FALSE(m_app->m_pZoomFrame->IsAnimating());
    // The end of the shot does the rest: it starts the arrow's animation in the shop, begins to
    // close the close-up and takes its entry off the list.
    Play("wait anim screen\\screen_11\\zoom_3\\z3_use_arrow.xml\n");
    EXPECT_EQ(CountPlayed("SE_s11_ani_arrow"), 1);
    EXPECT_TRUE(Playing("screen\\screen_11\\ani_arrow.xml"));
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
    EXPECT_FALSE(Visible("Particle_zoom_3"));
    Play("wait Screen_11.m_bZoom3 == 0\nwait 1 s\n");
    // Not with an item held; then on to scene 12.
    Give("inventory_hack-saw");
    Play("use inventory_hack-saw on Target_screen_12\nwait 1 s\n");
    EXPECT_EQ(GameApp::GetState(), kShop);
    // The refused item is taken off the cursor first, since this exit works only with an empty
    // hand.
    DropHeld();
    Play("click Target_screen_12\nwait state 28\n");
}

TEST_F(Shop, AnOpenRequestForCloseUp3WhileTheShotFliesIsIgnored)
{
    Enter();
    Give("inventory_arrow");
    Scene().m_bCupidUsed = true;
    Open(3);
    Play("use inventory_arrow on z3_Target_use_Cupid\n");
    // The second argument asks for open or closed. A request to close leaves m_bZoom3 set as long
    // as the shot's animation runs.
    Scene().ShowZoom(3, false, false);
    EXPECT_TRUE(Scene().m_bZoom3);
    // Closed at once (as on leaving), it cannot open during the shot either.
    Scene().m_bZoom3 = false;
    // With the flag cleared by hand, a request to open is refused as well, so the shot blocks both
    // directions and not just the closing.
    Scene().ShowZoom(3, true, false);
    EXPECT_FALSE(Scene().m_bZoom3);
}

// --- The refresher --------------------------------------------------------------------------------

TEST_F(Shop, TheSparklesFollowTheirCloseUpsWorkAndTheDisplayInTheWindowFollowsTheBirdAlone)
{
    using T = TScreen_11;
    struct Case {
        const char* name;
        std::vector<bool T::*> flags;
        bool zoom1, zoom2, zoom3, shop1;
    } const cases[] = {
        {"nothing done", {}, true, true, true, true},
        {"the bird taken", {&T::m_bMetalBirdTaken}, false, true, true, false},
        {"two of close-up 2's three", {&T::m_bBeeHandleTaken, &T::m_bArrowTaken}, true, true, true, true},
        {"all of close-up 2's three", {&T::m_bBeeHandleTaken, &T::m_bArrowTaken, &T::m_bUniformKeyTaken}, true,
         false, true, true},
        {"the arrow on Cupid", {&T::m_bArrowUsed}, true, true, false, true},
    };
    // The whole table runs twice. With sparkles off, all three particle widgets must stay hidden
    // in each row, while shop1 keeps the table's value because it does not depend on the option.
    for (const int options : {TDifficulty::kDefaultOptions, kNoSparkles}) {
        Enter(1, options);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (options == kNoSparkles ? ", sparkles off" : ""));
            TScreen_11& scene = Scene();
            // The scene is entered once for each option value and not for each row, so the flags
            // of the previous row are cleared before this row's are set.
            for (bool T::*flag : {&T::m_bMetalBirdTaken, &T::m_bBeeHandleTaken, &T::m_bArrowTaken,
                                  &T::m_bUniformKeyTaken, &T::m_bArrowUsed})
                scene.*flag = false;
            for (bool T::*flag : c.flags)
                scene.*flag = true;
            // The flags were written directly, so the refresh has to be asked for. It is also the
            // call under test. With the handle and the arrow taken but not the key, for example,
            // Particle_zoom_2 still shows.
            scene.RefreshSceneWidgets();
            const bool on = options != kNoSparkles;
            EXPECT_EQ(Visible("Particle_zoom_1"), on && c.zoom1);
            EXPECT_EQ(Visible("Particle_zoom_2"), on && c.zoom2);
            EXPECT_EQ(Visible("Particle_zoom_3"), on && c.zoom3);
            EXPECT_EQ(Visible("shop1"), c.shop1);
        }
    }
}

// --- The hint ---------------------------------------------------------------------------------------

TEST_F(Shop, TheHintActsInTheOpenCloseUpThenDragsTheChronometerThenShowsTheEntries)
{
    struct Case {
        const char* name;
        int zoom;  // opened before the hint; 0 none
        std::function<void(Shop&)> setUp;
        bool charge;
        const char* pointed;
        const char* dragged;
        int zoomAfter;  // the close-up open after the hint
    };
    // Builds a set-up step from a list of buttons. The inner lambda copies the list, because it
    // runs long after this call has returned.
    const auto pressed = [](std::vector<int> buttons) {
        return [buttons](Shop& t) {
            t.Scene().m_bSAUsed = true;
            for (int n : buttons)
                t.Scene().ButtonFlag(n) = true;
        };
    };
    // The hint picks the lowest unpressed button: with 1, 2 and 4 pressed that is 3, so z1_b03.
    // The same state with no close-up open points at the entry Target_zoom_1 instead and costs no
    // charge. The rows that only show an entry expect no charge, the others do.
    const Case cases[] = {
        {"the corner frozen, buttons waiting", 0, [](Shop&) {}, true, "GAMEMENU_L_SS_button", "Target_SA_b", 0},
        {"z1_b03 the first unpressed", 1, pressed({1, 2, 4}), true, "z1_b03", nullptr, 1},
        {"a button unpressed, no close-up", 0, pressed({1, 2, 4}), false, "Target_zoom_1", nullptr, 0},
        {"all pressed, the bird to take", 1, PressAll, true, nullptr, nullptr, 1},
        {"close-up 1 done: closed, the next entry", 1,
         [](Shop& t) {
             PressAll(t);
             t.Scene().m_bMetalBirdTaken = true;
         },
         false, "Target_zoom_2", nullptr, 0},
        {"the bird held at the silhouette", 2,
         [](Shop& t) {
             PressAll(t);
             TakeArrow(t);
             t.Scene().m_bMetalBirdTaken = true;
             t.Give("inventory_metal_bird");
         },
         true, "z2_Target_use_metal_bird", nullptr, 2},
        {"the right wing clicked, the left waits", 2,
         [](Shop& t) {
             PressAll(t);
             TakeArrow(t);
             t.Scene().m_bMetalBirdTaken = t.Scene().m_bMetalBirdUsed = true;
             t.Scene().m_bRightWingClicked = true;
         },
         true, "z2_Target_left_wing", nullptr, 2},
        {"Cupid held at his stand", 3,
         [](Shop& t) {
             PressAll(t);
             TakeArrow(t);
             t.Scene().m_bMetalBirdTaken = true;
             t.Give("inventory_cupid");
         },
         true, "z3_Target_use_Cupid", nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        c.setUp(*this);
        // The set-up wrote flags directly, so the widgets are brought in line with them before a
        // close-up is opened and the hint looks at the scene.
        Scene().RefreshSceneWidgets();
        if (c.zoom != 0)
            Open(c.zoom);
        ExpectHint(c.charge, c.pointed, c.dragged);
        // Exactly the expected close-up may be open. For a row with 0, no k matches, so all three
        // must be closed.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(Scene().IsZoomOpen(k), k == c.zoomAfter) << k;
    }
}


// --- The work query and the ways on: the neighbours decide --------------------------------

class ShopWork : public Shop {
public:
    void RegisterClasses() override
    {
        Shop::RegisterClasses();
        RegisterStandIns<TNeighbour, kBombRoom, kPark>();
    }
    // Everything of the shop done but what the case leaves.
    void AllDone()
    {
        // Leaves m_bArrowUsed as it is, so each caller decides whether the last shot has been
        // made. The pieces of the display are not set either, because they count as no work.
        TScreen_11& scene = Scene();
        PressAll(*this);
        scene.m_bMetalBirdTaken = scene.m_bMetalBirdUsed = scene.m_bRightWingClicked = scene.m_bLeftWingClicked = true;
        scene.m_iFeatherClicked = 3;
        scene.m_bUniformKeyTaken = scene.m_bHackSawUsed = scene.m_bBeeHandleTaken = scene.m_bCupidUsed = true;
        TakeArrow(*this);
    }
};

TEST_F(ShopWork, OwnWorkFirstThenWithFlagTwoSceneTwelveOnceArmedThenThePark)
{
    struct Case {
        const char* name;
        std::function<void(ShopWork&)> setUp;
        int flags;
        bool bombRoom, park;
        bool work;
    };
    const auto nothing = [](ShopWork&) {};
    // An unfinished step counts as work only if it can be done now: the saw unused but not held
    // gives false, the saw held gives true. With flags 0 or 1 the neighbours' answers are ignored
    // even when both are true. With 2 the park is asked, and scene 12 only once the arrow has
    // opened the way.
    const Case cases[] = {
        {"the corner frozen", [](ShopWork& t) { t.Scene().m_bSAUsed = false; }, 0, false, false, true},
        {"a button left", [](ShopWork& t) { t.Scene().m_bZ1BPlayed5 = false; }, 0, false, false, true},
        {"the bird to take", [](ShopWork& t) { t.Scene().m_bMetalBirdTaken = false; }, 0, false, false, true},
        {"the hack-saw held", [](ShopWork& t) {
             t.Scene().m_bHackSawUsed = false;
             t.Give("inventory_hack-saw");
         }, 0, false, false, true},
        {"the hack-saw not held", [](ShopWork& t) { t.Scene().m_bHackSawUsed = false; }, 0, false, false, false},
        {"a wing left", [](ShopWork& t) { t.Scene().m_bLeftWingClicked = false; }, 0, false, false, true},
        {"the arrow held, Cupid placed", [](ShopWork& t) {
             t.Scene().m_bArrowUsed = false;
             t.Give("inventory_arrow");
         }, 0, false, false, true},
        {"all done, flags 0", nothing, 0, true, true, false},
        {"all done, flag 1 asks no neighbour", nothing, 1, true, true, false},
        {"all done, flag 2: the park", nothing, 2, false, true, true},
        {"all done, flag 2: scene 12 behind the shot", nothing, 2, true, false, true},
        {"scene 12 not yet open", [](ShopWork& t) { t.Scene().m_bArrowUsed = false; }, 2, true, false, false},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one game, so the items that an earlier row gave are removed and all flags
        // are set back to done before this row undoes its own.
        for (const char* item : {"inventory_hack-saw", "inventory_arrow"})
            m_app->m_Inventory.RemoveItem(item);
        AllDone();
        Scene().m_bArrowUsed = true;
        c.setUp(*this);
        Neighbour<kBombRoom>().m_bWork = c.bombRoom;
        Neighbour<kPark>().m_bWork = c.park;
        std::vector<int> visited;
        EXPECT_EQ(Scene().HasSomethingToDo(visited, c.flags), c.work);
        // The first query enters the shop in `visited`, so asking again with the same list gives
        // false even where there is work. This is what keeps scenes that ask one another from
        // going round in circles.
        EXPECT_FALSE(Scene().HasSomethingToDo(visited, c.flags));
    }
    // The reachable walk goes on from the start.
    std::vector<int> reachable;
    Scene().CollectReachableScenes(reachable);
    // Only the first two entries are pinned, and the list may be longer. The size check is fatal
    // because both are read next.
    ASSERT_GE(reachable.size(), 2u);
    EXPECT_EQ(reachable[0], 111);
    EXPECT_EQ(reachable[1], 101);
}

// A neighbour's hint asks the shop before the player ever went in: what
// the player holds for it still counts.
TEST_F(ShopWork, AnItemHeldForTheShopCountsBeforeItWasEverEntered)
{
    NewGame();
    ASSERT_FALSE(HasFatalFailure());
    AllDone();
    // Cupid is not placed and not held, so nothing can be done and the query says no. Giving him
    // to the player is the only change before it says yes.
    Scene().m_bCupidUsed = false;
    EXPECT_FALSE(Work(0));
    Give("inventory_cupid");
    EXPECT_TRUE(Work(0));
}

TEST_F(ShopWork, WithTheShopDoneTheHintShowsSceneTwelveWithWorkElseHandsOverToThePark)
{
    Enter();
    AllDone();
    Scene().m_bArrowUsed = true;
    Scene().RefreshSceneWidgets();
    // The way on is normally listed when the arrow is used. Here that step was set by flag only,
    // so the zone is added and shown by hand.
    Scene().AddTargetObject("Target_screen_12", 5);
    TScene::ShowWidget("Target_screen_12", true);
    Neighbour<kBombRoom>().m_bWork = true;
    ExpectHint(false, "Target_screen_12", nullptr);
    // Scene 12 done: the park's last step, which points at no zone here.
    Neighbour<kBombRoom>().m_bWork = false;
    Neighbour<kPark>().m_bWork = true;
    // With scene 12 out of work, the hint is passed to the park. Its answer is seen as a message,
    // with no zone pointed at and no charge taken.
    ExpectHint(false, nullptr, nullptr);
    EXPECT_FALSE(Message().empty());
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(Shop, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    // The three flags lie in different parts of the list, two of them inside the numbered runs, so
    // a field written under a neighbour's name or out of order would break the comparison.
    Scene().m_bZ1LPlayed13 = Scene().m_bZ1BPlayed2 = Scene().m_bSAUsed = true;
    Scene().m_iFeatherClicked = 2;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_11State");
    ASSERT_NE(outer, nullptr);
    // The scene's data sits one level down, in an element with the same name as the one around it.
    const TiXmlElement* inner = outer->FirstChildElement("Screen_11State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    std::string expected = "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bMetalBirdTaken=0 ";
    for (int i = 0; i < 14; ++i)
        expected += "m_bZ1LPlayed" + std::to_string(i) + (i == 13 ? "=1 " : "=0 ");
    for (int i = 0; i < 8; ++i)
        expected += "m_bZ1BPlayed" + std::to_string(i) + (i == 2 ? "=1 " : "=0 ");
    expected += "m_bBeeHandleTaken=0 m_bUniformKeyTaken=0 m_bHackSawUsed=0 m_bMetalBirdUsed=0 "
                "m_bRightWingClicked=0 m_bLeftWingClicked=0 m_iFeatherClicked=2 m_bCupidUsed=0 m_bArrowUsed=0 "
                "m_bArrowTaken=0 m_bSAUsed=1 ";
    // The base class writes its attributes after the scene's own, and the text is cut at the first
    // of them. If that name were absent, find would give npos and the whole text would be
    // compared.
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")), expected);
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // The order of the children is part of the check. The animation elements carry plain numbers,
    // z1_L1 and z1_b1, unlike the widgets z1_L01 and z1_b01, and the base's HiddenObjectGame comes
    // last.
    std::string animations = "ani_after_start use_C ani_arrow ";
    for (int n = 1; n <= 14; ++n)
        animations += "z1_L" + std::to_string(n) + " ";
    for (int n = 1; n <= 8; ++n)
        animations += "z1_b" + std::to_string(n) + " ";
    animations += "z1_metal_bird z2_f1 z2_f2 z2_f3 z2_open z2_use_hack-saw z2_use_metal_bird z2_right_wing "
                  "z2_left_wing z3_use_cupid z3_use_arrow HiddenObjectGame ";
    EXPECT_EQ(children, animations);
    // The game is reset before loading, so the values checked below can only have come from the
    // file.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_11.m_bZ1LPlayed13"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_11.m_bZ1BPlayed2"));
    EXPECT_EQ(GetSceneMember<int>("Screen_11.m_iFeatherClicked"), 2);
}

// The feather count is held to 0 to 3, so 7 becomes 3 and -2 becomes 0. The stage is treated
// differently: anything outside its range becomes 0, so 5 does not turn into the nearest valid
// stage but starts the opening again.
TEST_F(Shop, UntrustedCountsAndStagesAreReadWithinTheirRanges)
{
    struct Case {
        const char* from;
        const char* to;
        int feathers;
        int stage;
    } const cases[] = {
        {"m_iFeatherClicked=\"0\"", "m_iFeatherClicked=\"7\"", 3, 1},
        {"m_iFeatherClicked=\"0\"", "m_iFeatherClicked=\"-2\"", 0, 1},
        {"m_iCurState=\"1\"", "m_iCurState=\"5\"", 0, 0},
        {"m_iCurState=\"1\"", "m_iCurState=\"-1\"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Enter();
        // The text to replace must be in the save exactly as written, which holds because Enter
        // leaves the feather count at 0 and the stage at 1.
        LoadEdited(c.from, c.to);
        Play(kFadeIn);
        EXPECT_EQ(Scene().m_iFeatherClicked, c.feathers);
        // A stage read as 0 plays the opening again; it leaves stage 1.
        EXPECT_EQ(Scene().m_iCurState, 1);
        // The stage that was read can no longer be seen, since the opening has already moved it to
        // 1. The opening's sound tells instead: played once for a stage read as 0, not at all for
        // 1.
        EXPECT_EQ(CountPlayed("SE_s11_ani_after_start"), c.stage == 0 ? 1 : 0);
    }
}

// A save taken while the last button, the saw, a wing and the shot still
// move: each end runs after the load.
TEST_F(Shop, ALoadRebindsTheEndsOfTheButtonsTheSawTheWingsAndTheShot)
{
    Enter();
    Give("inventory_hack-saw");
    Open(1);
    // Seven flags are set by hand, so the one real press is the last. Its end, running after the
    // load, has to find all eight set and list the bird.
    for (int n = 1; n <= 7; ++n)
        Scene().ButtonFlag(n) = true;
    Play("click z1_b08\n");
    LoadEdited("version=", "version=");
    Play("wait anim screen\\screen_11\\zoom_1\\z1_b08.xml\n");
    EXPECT_EQ(CountPickables("z1_metal_bird"), 1);
    Play("click z1_metal_bird\nwait Screen_11.m_bZoom1 == 0\nwait 1 s\n");
    Open(2);
    Play("use inventory_hack-saw on z2_Target_use_hack-saw\n");
    LoadEdited("version=", "version=");
    Play("wait anim screen\\screen_11\\zoom_2\\z2_use_hack-saw.xml\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_wooden_bee"));
    // The left wing and the bird are marked done, which makes the right wing the second one, so
    // the end of its animation must bring up the feather.
    Scene().m_bMetalBirdUsed = Scene().m_bLeftWingClicked = true;
    Scene().AddTargetObject("z2_Target_right_wing", 2);
    Reveal("z2_Target_right_wing");
    Scene().RefreshWidgets();
    Play("click z2_Target_right_wing\n");
    LoadEdited("version=", "version=");
    Play("wait anim screen\\screen_11\\zoom_2\\z2_right_wing.xml\n");
    EXPECT_TRUE(Scene().IsTarget("z2_Target_feather"));
    // Close-up 2 is shut first, because close-up 3 is opened from its entry in the shop itself.
    Play("close-zoom\nwait 1 s\n");
    Give("inventory_arrow");
    Scene().m_bCupidUsed = true;
    Open(3);
    Play("use inventory_arrow on z3_Target_use_Cupid\n");
    LoadEdited("version=", "version=");
    // A save made during the shot brings close-up 3 back open, so the shot can finish there and
    // then close it.
    EXPECT_TRUE(Scene().m_bZoom3);
    Play("wait anim screen\\screen_11\\zoom_3\\z3_use_arrow.xml\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
    Play("wait Screen_11.m_bZoom3 == 0\n");
}

} // namespace
} // namespace SceneTest
