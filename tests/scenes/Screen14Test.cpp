// Scene 14, the frozen garden, on the whole demo data through the window
// system: the entry's lists and frames, the first visit, the two
// chronometer searches and a search closed half done, the unfreezing zone
// before and after the ladder, the bolts in any order and in quick
// succession, the gnome and the wrench in either order, the leaves and the
// gnome at the field, the knocker and the knock opening the way on, the
// small frame's own busy test, the sparkles, the hint, the work query and
// the save element.

#include <tinyxml.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "platform/system/Random.h"
#include "scenes/Screen_14.h"

namespace SceneTest {
namespace Screen14Cases {

// Script steps cannot use these names and write the number themselves: the knocker test ends on
// "wait state 32", which is kCaptiveRoom. A changed value has to be changed in both places.
constexpr TGameState kGarden = 31;
constexpr TGameState kShop = 27;
constexpr TGameState kCaptiveRoom = 32;
// The default options with the bit of value 2 cleared and the rest kept, so a test with this value
// differs from the others in that option alone.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
// Unlike the paths below, this is a whole script step, so it carries its own verb and closing
// newline and can be given to Play as it is.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kFrozen = "screen\\screen_14\\C_loop_frozen.xml";
constexpr const char* kFrozen2 = "screen\\screen_14\\C_loop_frozen2.xml";
constexpr const char* kFrozen3 = "screen\\screen_14\\C_loop_frozen3.xml";
constexpr const char* kLadder = "screen\\screen_14\\zoom_2\\z2_ladder.xml";
// Messages are compared as whole strings, so these must match what the scene shows down to
// spelling and punctuation.
constexpr const char* kLadderText = "Hm... I wonder what happen if I unfreeze time now.";
constexpr const char* kFireFighters = "I need to rescure these fire fighters before unfreezing.";

// The fixture of all the tests here. Enter and AtStage set a stage directly instead of playing up
// to it, the field helpers write and read the 3 by 3 match as nine characters, and the rest are
// short forms for script steps and widget properties. Scene() is asked anew in each helper, so no
// reference to the scene is kept across a new game or a load.
class Garden : public ScreenWalk<TScreen_14, kGarden> {
public:
    // A new game entered straight into scene 14 at `stage`, with the
    // targets that stage has registered by then.
    void Enter(int stage = 0, int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        // A fatal failure inside NewGame returns only from NewGame. This check ends Enter too,
        // before m_app is used on a game that never started.
        ASSERT_FALSE(HasFatalFailure());
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->m_bSSPresent = true;
        m_app->SetState(kGarden, false);
        ASSERT_EQ(GameApp::GetState(), kGarden);
        // The stage is set before the fade-in is waited for, so the targets are in place by the
        // first click of a test.
        AtStage(stage);
        Play(kFadeIn);
    }
    // Sets what a stage leaves behind without playing a search: the stage number, the targets it
    // adds or takes away, and from stage 3 the flags of the finished ladder. The steps build on
    // each other: stage 3 also passes through the block for stage 2 and up, so Target_zoom_3 is
    // registered there as well. No loop or animation is started, so a test that needs one running
    // has to play it itself.
    void AtStage(int stage)
    {
        TScreen_14& scene = Scene();
        scene.m_iCurState = stage;
        if (stage >= 1)
            scene.RemoveTargetObject("Target_SA");
        // Zone targets belong to one stage only, hence the equality here and at stage 2. The
        // close-up entries use >= because they outlast the stage that brings them.
        if (stage == 1)
            scene.AddTargetObject("Target_SA_b", 2);
        if (stage >= 2) {
            scene.AddTargetObject("Target_zoom_2", 14);
            scene.AddTargetObject("Target_zoom_3", 14);
        }
        if (stage == 2)
            scene.AddTargetObject("Target_SA2", 2);
        if (stage >= 3) {
            // Stage 3 lies behind the ladder, so the three bolts and the ladder are set together.
            // A stage 3 without them would be a state the zone never lets a player reach, as the
            // third zone refuses the chronometer until the ladder is down.
            scene.m_bWrenchUsed0 = scene.m_bWrenchUsed1 = scene.m_bWrenchUsed2 = scene.m_bZ2LadderPlayed = true;
            // Added just above by the stage 2 block and taken off again, because the third bolt
            // removes this entry in play.
            scene.RemoveTargetObject("Target_zoom_2");
            scene.AddTargetObject("Target_zoom_1", 14);
            scene.AddTargetObject("Target_zoom_4", 14);
        }
        // Flags and targets written by hand do not reach the widgets until the refresher runs.
        scene.RefreshSceneWidgets();
    }
    // The second of waiting lets the frame finish its opening. A request made while the frame
    // still moves would be ignored.
    void Open(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    std::string Held() { return Scene().Held(); }
    // Channel 0 belongs to Target_SA and channel 1 to Target_SA_b, so the index is one less than
    // the stage the search leads to.
    const t_chrono_channel& Channel(int index) { return Scene().m_ChronoChannels[static_cast<size_t>(index)]; }
    // The search of a zone: the chronometer on it, then the echoes clicked.
    void Search(const char* zone, const char* folder, const std::vector<int>& echoes)
    {
        // The echoes can be clicked only after C_Start has ended. For the zone Target_SA, the
        // folder chrono and the echoes {1, 2} the script is: chronometer on, wait for C_Start,
        // click item 1, click item 2, wait for C_item_1, wait for C_item_2.
        std::string steps = std::string("chrono on ") + zone + "\nwait anim screen\\screen_14\\" + folder +
                            "\\C_Start.xml\n";
        for (int n : echoes)
            steps += "click C_Target_item_" + std::to_string(n) + "\n";
        // The waits stand in a loop of their own, after the last click, so the echoes' animations
        // overlap as they do for a quick player.
        for (int n : echoes)
            steps += std::string("wait anim screen\\screen_14\\") + folder + "\\C_item_" + std::to_string(n) + ".xml\n";
        Play(steps);
    }
    // The saved document as text, with `from` replaced by `to`, loaded back.
    void LoadEdited(const std::string& from, const std::string& to)
    {
        // With equal arguments, as in "version=" for "version=", nothing is edited and this is a
        // plain save and load. The macro passes a fatal failure of the reload on, so Step does not
        // run on a half loaded game.
        ASSERT_NO_FATAL_FAILURE(ReloadEdited(from, to));
        Step(50);
    }

    // --- The field game ---
    // The game opened as a player opens it: the leaves swept, the gnome set.
    void OpenField()
    {
        // Stage 3 is the first with Target_zoom_1. Both animations are waited for because the nine
        // cells become targets only when the later of the two ends.
        Enter(3);
        Give("inventory_gnome");
        Open(1);
        Play("click z1_click_leaves\nuse inventory_gnome on z1_Target_use_gnome\n"
             "wait anim screen\\screen_14\\zoom_1\\z1_click_leaves.xml\n"
             "wait anim screen\\screen_14\\zoom_1\\z1_use_gnome.xml\n");
    }
    // The field in reading order ('.' empty, 'L' a ladybird, 'G' the
    // gnome's mark) as a match leaves it: only its empty cells are
    // targets, each ladybird is a step.
    void SetField(std::string_view cells)
    {
        // Writes values, targets and step count together, since the scene expects them to agree.
        // The text must hold at least nine characters, as indexing a string_view is not checked.
        int steps = 0;
        for (int i = 0; i < 9; ++i) {
            // Index 5 is row 1, column 2. Widgets are numbered down the columns, so that cell is
            // widget 8 and not 6.
            const TScreen_14::TCell cell{i / 3, i % 3};
            // A ladybird is stored as 1 and the gnome's mark as 8. A character other than 'L' or
            // 'G' gives an empty cell.
            const int value = cells[static_cast<size_t>(i)] == 'L' ? 1 : cells[static_cast<size_t>(i)] == 'G' ? 8 : 0;
            Scene().Field(cell) = value;
            steps += value == 1 ? 1 : 0;
            if (value == 0)
                Scene().AddTargetObject(CellTarget(TScreen_14::WidgetOfCell(cell)), 1);
            else
                Scene().RemoveTargetObject(CellTarget(TScreen_14::WidgetOfCell(cell)));
        }
        // Counts the ladybirds only: "L...G...." gives 1. A test that wants another count sets it
        // afterwards and refreshes again.
        Scene().m_iCurStep = steps;
        Scene().RefreshSceneWidgets();
    }
    // The reverse of SetField, so a field can be compared as one string. A value other than 0, 1
    // and 8 becomes '?', which no expected text contains, so a stray value fails the comparison.
    std::string FieldText()
    {
        std::string text;
        for (int i = 0; i < 9; ++i) {
            const int value = Scene().Field(i / 3, i % 3);
            text += value == 1 ? 'L' : value == 8 ? 'G' : value == 0 ? '.' : '?';
        }
        return text;
    }
    static std::string CellTarget(int n) { return "z1_Target_X" + std::to_string(n); }
    void ClickCell(int n) { Play("click " + CellTarget(n) + "\n"); }
    // Tokens and stock are hidden through their colour and not through visibility, so Visible
    // would say nothing about them. Only full white counts as shown.
    bool Opaque(const std::string& widget) { return Property(widget, "Color") == "0xffffffff"; }
    bool TokenShown(int n) { return Opaque("z1_X" + std::to_string(n)); }
    // On a token that is shown, frame 1 is the ladybird and frame 2 the gnome's mark. A hidden
    // token has a frame too, so this is read together with TokenShown.
    int TokenFrame(int n) { return Find(("z1_X" + std::to_string(n)).c_str())->GetInt("TileAnimFrameIndex"); }
    // The ladybirds still in stock.
    int InStock()
    {
        // Counts the opaque pieces z1_p1 to z1_p5: with two steps played, three are left.
        int shown = 0;
        for (int k = 1; k <= 5; ++k)
            shown += Opaque("z1_p" + std::to_string(k)) ? 1 : 0;
        return shown;
    }
    int CellTargets()
    {
        int count = 0;
        for (int n = 1; n <= 9; ++n)
            count += Scene().IsTarget(CellTarget(n)) ? 1 : 0;
        return count;
    }
};

// --- Entering and the first visit ----------------------------------------------------------

TEST_F(Garden, TheEntryListsItsTargetsTheWrenchTheLoopsAndLayersAndBuildsTrailersItNeverStarts)
{
    Enter();
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    // Comparing vectors checks the order and the absence of extra entries, not just that these are
    // present. The number after the colon is the cursor kind.
    const std::vector<std::string> expected = {
        "Target_Back:5", "Target_screen_15:6", "Target_SA:2",    "z1_click_leaves:2",
        "z1_Target_use_gnome:2", "z2_Target_click:1", "z2_Target_1:2", "z2_Target_2:2",
        "z2_Target_3:2", "z3_Target_1:2", "z4_Target_use_knocker:2",
    };
    EXPECT_EQ(targets, expected);
    // An ASSERT, because the next lines index element 0 and must not run on an empty list.
    ASSERT_EQ(Scene().m_PickableObjects.size(), 1u);
    EXPECT_EQ(Scene().m_PickableObjects[0].invWidgetName, "inventory_wrench");
    EXPECT_EQ(Scene().m_PickableObjects[0].widgetName, "z3_wrench");
    // Listed from the start, but shown only once close-up 3 is open.
    EXPECT_FALSE(Visible("z3_wrench"));
    EXPECT_EQ(Ambience(), 3);
    EXPECT_EQ(Task(), "");
    for (const char* loop : {kFrozen, "screen\\screen_14\\loop_window_fire_idle.xml", "screen\\screen_14\\loop.xml",
                             "screen\\screen_14\\loop_cloud.xml"})
        EXPECT_TRUE(Playing(loop)) << loop;
    EXPECT_FALSE(Playing(kFrozen2));
    EXPECT_EQ(Scene().m_ChronoChannels.size(), 2u);
    EXPECT_EQ(Channel(0).folder, "screen\\screen_14\\chrono\\");
    EXPECT_EQ(Channel(1).folder, "screen\\screen_14\\chrono_R\\");
    EXPECT_EQ(Channel(1).iItemTotalCount, 4);
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    // The two skip buttons are registered although the trailer is not playing, which is checked
    // right after.
    for (const char* name : {"TrailerSkipBtn1141", "TrailerSkipBtn1142", "S14_ZOOM1_CLOSE", "S14_ZOOM4_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    EXPECT_FALSE(Playing("screen\\Trailer_14_1\\start.xml"));
    // Close-ups 2 and 4 lie on the small frame's layer.
    const struct {
        const char* widget;
        const char* layer;
    } layers[] = {{"z1_back", "10"}, {"z2_back", "11"}, {"z3_back", "10"}, {"z4_back", "11"}};
    for (const auto& row : layers)
        EXPECT_EQ(Property(row.widget, "Layer"), row.layer) << row.widget;
    // The way on is a target from the entry but ignores the mouse until the knock. The knocker
    // test sees this property turn to 0.
    EXPECT_EQ(Find("Target_screen_15")->GetInt("IgnoreMouseClicks"), 1);
}

// The close-up entries and later zones exist as widgets from the start, so only the target list
// keeps them from reacting. The test clicks each one before any search is done.
TEST_F(Garden, OnTheFirstVisitOnlyTheFirstZoneReactsAndTheHintIsUsedUpOnIt)
{
    Enter();
    // The entries, the other zones: no targets yet.
    for (const char* widget : {"Target_zoom_1", "Target_zoom_2", "Target_zoom_3", "Target_zoom_4", "Target_SA_b",
                               "Target_SA2"}) {
        SCOPED_TRACE(widget);
        // An earlier message would otherwise still be there and hide whether this click brought
        // one.
        ClearHint();
        Play(std::string("click ") + widget + "\nwait 1 s\n");
        for (int k = 1; k <= 4; ++k)
            EXPECT_FALSE(Scene().IsZoomOpen(k)) << k;
        EXPECT_EQ(Message(), "");
    }
    Play("click Target_SA\n");
    EXPECT_FALSE(Message().empty());
    // -1 means that no search is open. A bare click on the zone only shows a message; the
    // chronometer has to be used on it.
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    // The arguments are whether the hint's charge is used up, the widget it points at and the
    // widget it drags to.
    ExpectHint(true, "Target_SA", nullptr);
}

// --- The chronometer searches --------------------------------------------------------------

TEST_F(Garden, BothSearchesStopTimeInTurnAndOpenTheCloseUpsOfTheLadderAndTheGnome)
{
    // The scene is entered once and both rows run on it in turn, so the second search starts from
    // what the first one left. The rows cannot be swapped or run alone.
    Enter();
    struct Case {
        const char* zone;
        const char* folder;
        const char* loop;       // the zone's frozen loop, stopped by the search
        const char* animation;  // the time-stop
        const char* next;       // the loop that follows it
        int stage;
        std::vector<const char*> added;
    } const cases[] = {
        {"Target_SA", "chrono", kFrozen, "screen\\screen_14\\use_C.xml", kFrozen2, 1, {"Target_SA_b"}},
        {"Target_SA_b", "chrono_R", kFrozen2, "screen\\screen_14\\use_R_C.xml", kFrozen3, 2,
         {"Target_SA2", "Target_zoom_2", "Target_zoom_3"}},
    };
    // A running total over both rows, since the list of played sounds is not cleared between them:
    // 1 after the first search, 2 after the second.
    int energy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Play(std::string("chrono on ") + c.zone + "\n");
        // The channel index equals the stage the search starts from: 0 for Target_SA, 1 for
        // Target_SA_b.
        EXPECT_EQ(Scene().m_iChronoChannel, c.stage - 1);
        // Using the chronometer on the zone already empties the hand, before an echo is touched.
        EXPECT_EQ(Held(), "");
        EXPECT_EQ(Ambience(), 1);
        EXPECT_FALSE(Playing(c.loop));
        Play(std::string("wait anim screen\\screen_14\\") + c.folder + "\\C_Start.xml\n");
        for (int n = 1; n <= 4; ++n) {
            // Checked before each click, so the loop shows that three found echoes do not advance
            // the stage.
            EXPECT_EQ(Scene().m_iCurState, c.stage - 1);
            Play("click C_Target_item_" + std::to_string(n) + "\n");
        }
        Play(std::string("wait anim screen\\screen_14\\") + c.folder + "\\C_item_4.xml\n");
        EXPECT_EQ(CountPlayed("SE_s1_energy"), ++energy);
        // The stage moves on when C_END has ended, not on the fourth click. Only then are the
        // targets exchanged and the time-stop started.
        Play(std::string("wait anim screen\\screen_14\\") + c.folder + "\\C_END.xml\nwait 1 s\n");
        EXPECT_EQ(Scene().m_iCurState, c.stage);
        EXPECT_EQ(Scene().m_iChronoChannel, -1);
        EXPECT_TRUE(Playing(c.animation));
        EXPECT_FALSE(Scene().IsTarget(c.zone));
        for (const char* added : c.added)
            EXPECT_TRUE(Scene().IsTarget(added)) << added;
        EXPECT_EQ(Task(), "");
        // The next frozen loop begins at the end of the time-stop, so its check has to wait for
        // this animation.
        Play(std::string("wait anim ") + c.animation + "\n");
        EXPECT_TRUE(Playing(c.next));
        if (c.stage == 1) {
            EXPECT_EQ(Message(), "Ugh! I've stopped the time at the very last moment.");
        }
    }
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 2);
}

// A search closed half done keeps its echoes and the zone looks frozen
// again; the close button waits for the echoes' animations.
TEST_F(Garden, ASearchClosedAtTwoEchoesKeepsThemAndItsZoneFrozenAndReopensFromThere)
{
    Enter();
    // There is no wait between the second echo and the close button, so the button is clicked
    // while that echo is still moving.
    Play("chrono on Target_SA\nwait anim screen\\screen_14\\chrono\\C_Start.xml\nclick C_Target_item_1\n"
         "click C_Target_item_2\nclick C_close_button\n");
    // An echo still moves: the button does nothing.
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    // Both animations of the second echo have to end, its own and the found mark, before the
    // button is tried again.
    Play("wait anim screen\\screen_14\\chrono\\C_item_2.xml\nwait anim screen\\screen_14\\chrono\\found_2.xml\n"
         "click C_close_button\n");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_EQ(Scene().m_iCurState, 0);
    EXPECT_TRUE(Playing(kFrozen));
    // The count lives in the channel and not in the open search, which is why closing does not
    // lose it.
    EXPECT_EQ(Channel(0).iItemFoundCount, 2);
    EXPECT_TRUE(Scene().IsTarget("Target_SA"));
    ExpectHint(true, "Target_SA", nullptr);
    Play("chrono on Target_SA\nwait anim screen\\screen_14\\chrono\\C_Start.xml\n");
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Channel(0).iItemFoundCount, 2);
    // The hint drags to the first echo still to find.
    ExpectHint(true, nullptr, "C_Target_item_3");
    // The two missing echoes are taken in reverse order: a search ends on the number found, not on
    // a particular last echo.
    Play("click C_Target_item_4\nclick C_Target_item_3\n");
    // Waits on the member itself, which covers the last echo and the closing animation without
    // naming them.
    Play("wait Screen_14.m_iCurState == 1\n");
    EXPECT_EQ(Scene().m_iCurState, 1);
}

// A found mask that names no missing echo points at no echo: the hint goes
// on to the zone.
TEST_F(Garden, EchoNumbersOutsideTheChannelNameNoWidget)
{
    // The valid numbers are 1 to 4. Outside them the result is an empty optional, so a caller
    // cannot ask for a widget that does not exist.
    EXPECT_EQ(TScreen_14::EchoWidget(1), "C_Target_item_1");
    EXPECT_EQ(TScreen_14::EchoWidget(4), "C_Target_item_4");
    for (int n : {0, 5, -1})
        EXPECT_FALSE(TScreen_14::EchoWidget(n).has_value()) << n;
    // Bit n stands for echo n and bit 0 for none. 0x16 is binary 10110, so echoes 1, 2 and 4 are
    // found and 3 is the first missing. 0x1E has all four, and 0x01 sets only the unused bit, so
    // echo 1 is still missing.
    const struct {
        int flags;
        int first;  // 0: none
    } masks[] = {{0, 1}, {0x2, 2}, {0x16, 3}, {0x0E, 4}, {0x1E, 0}, {0x1F, 0}, {0x01, 1}};
    for (const auto& row : masks)
        EXPECT_EQ(TScreen_14::FirstMissingEcho(row.flags).value_or(0), row.first) << row.flags;
    Enter();
    Play("chrono on Target_SA\nwait anim screen\\screen_14\\chrono\\C_Start.xml\n");
    t_chrono_channel& channel = Scene().m_ChronoChannels[0];
    // The mask says all four are found while the count says two, so the search stays open with no
    // echo to show. The hint has to cope with the two disagreeing.
    channel.iItemFoundFlags = 0x1E;
    channel.iItemFoundCount = 2;
    ExpectHint(true, "Target_SA", nullptr);
}

// --- The unfreezing zone -------------------------------------------------------------------

TEST_F(Garden, TheThirdZoneGivesBackWhateverIsHeldBeforeTheLadderAndUnfreezesAfter)
{
    Enter(2);
    Give("inventory_wrench");
    // The wrench goes back to the bar and is not used up. The next block shows the same message
    // for the chronometer.
    Play("use inventory_wrench on Target_SA2\n");
    EXPECT_EQ(Held(), "");
    EXPECT_TRUE(Has("inventory_wrench"));
    EXPECT_EQ(Message(), kFireFighters);
    ClearHint();
    Play("chrono on Target_SA2\n");
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(Message(), kFireFighters);
    EXPECT_EQ(Scene().m_iCurState, 2);
    // Only the flags are needed for the zone to change its answer. The loop is played by hand
    // because setting the stage does not start it, and the check that unfreezing stops it would
    // otherwise pass without proving anything.
    Scene().m_bWrenchUsed0 = Scene().m_bWrenchUsed1 = Scene().m_bWrenchUsed2 = Scene().m_bZ2LadderPlayed = true;
    (void)TScene::Play(kFrozen3, nullptr, true);
    ClearHint();
    Play("click Target_SA2\n");
    EXPECT_FALSE(Message().empty());
    // The text itself is left open here; what counts is that the refusal about the fire fighters
    // is gone.
    EXPECT_NE(Message(), kFireFighters);
    EXPECT_EQ(Scene().m_iCurState, 2);
    // A held item no row names: nothing, the cursor answers itself.
    Play("use inventory_wrench on Target_SA2\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_TRUE(Scene().IsTarget("Target_SA2"));
    Play("chrono on Target_SA2\n");
    // Unlike after the searches, the stage changes as soon as the chronometer is used, while
    // use_C2 is still playing.
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(Ambience(), 1);
    EXPECT_FALSE(Playing(kFrozen3));
    EXPECT_TRUE(Playing("screen\\screen_14\\use_C2.xml"));
    EXPECT_FALSE(Scene().IsTarget("Target_SA2"));
    // The entries of close-ups 1 and 4 come only at the end of use_C2, so they must still be
    // missing here.
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    Play("wait anim screen\\screen_14\\use_C2.xml\n");
    EXPECT_EQ(TargetKind("Target_zoom_1"), 14);
    EXPECT_EQ(TargetKind("Target_zoom_4"), 14);
}

// --- Close-up 2: the bolts -----------------------------------------------------------------

TEST_F(Garden, TheBoltsInAnyOrderBringTheLadderAfterTheThirdAndTheWrenchGoesWithIt)
{
    // Both orders end on a different bolt, so the ladder cannot hang on one particular bolt being
    // the last.
    const std::vector<int> orders[] = {{3, 1, 2}, {1, 2, 3}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(order.front());
        // A new game for each order; bolts from the first round would otherwise count in the
        // second.
        Enter(2);
        Give("inventory_wrench");
        Open(2);
        EXPECT_TRUE(Scene().m_bZoom2);
        EXPECT_TRUE(Visible("global_minizoom_frame"));
        Play("click z2_Target_1\n");
        EXPECT_EQ(Message(), "I can't unscrew it with bare hands.");
        Play("click z2_Target_click\n");
        EXPECT_EQ(Message(), "The stairs are screwed to the base.");
        EXPECT_TRUE(Playing("screen\\screen_14\\zoom_2\\z2_click.xml"));
        for (size_t i = 0; i < order.size(); ++i) {
            const std::string bolt = std::to_string(order[i]);
            Play("use inventory_wrench on z2_Target_" + bolt + "\n");
            // The bolt stops being a target as soon as the wrench is used on it, before its
            // animation has ended.
            EXPECT_FALSE(Scene().IsTarget("z2_Target_" + bolt));
            // i counts from 0, so the wrench stays through two bolts and is gone when the third is
            // used, still ahead of the ladder.
            EXPECT_EQ(Has("inventory_wrench"), i < 2);
            Play("wait anim screen\\screen_14\\zoom_2\\z2_bolt" + bolt + ".xml\n");
            EXPECT_EQ(Held(), "");
            // The ladder follows the end of the third bolt's animation, which was waited for just
            // above.
            EXPECT_EQ(Scene().m_bZ2LadderPlayed, i == 2);
            EXPECT_EQ(Scene().IsTarget("Target_zoom_2"), i < 2);
        }
        EXPECT_TRUE(Playing(kLadder));
        Play(std::string("wait anim ") + kLadder + "\n");
        EXPECT_EQ(Message(), kLadderText);
        // The close-up closes by itself after the ladder; the script only waits and clicks
        // nothing.
        Play("wait Screen_14.m_bZoom2 == 0\n");
        EXPECT_FALSE(Scene().m_bZoom2);
    }
}

// Three bolts out before the first one's end: the ladder comes down once.
TEST_F(Garden, QuickBoltsBringTheLadderDownOnce)
{
    Enter(2);
    Give("inventory_wrench");
    Open(2);
    // One script without waits between the uses, so all three bolts are marked as out while the
    // first is still turning.
    Play("use inventory_wrench on z2_Target_1\nuse inventory_wrench on z2_Target_2\n"
         "use inventory_wrench on z2_Target_3\n");
    EXPECT_TRUE(Playing("screen\\screen_14\\zoom_2\\z2_bolt1.xml"));
    EXPECT_FALSE(Has("inventory_wrench"));
    // The first bolt's end already finds all three out and starts the ladder. The ends of the
    // other two find it played and must not start it again.
    Play(std::string("wait anim screen\\screen_14\\zoom_2\\z2_bolt1.xml\nwait anim ") + kLadder + "\n");
    EXPECT_EQ(Message(), kLadderText);
    // Cleared so that a second run of the ladder would show up through its message as well as its
    // animation.
    ClearHint();
    Play("wait anim screen\\screen_14\\zoom_2\\z2_bolt3.xml\nwait 2 s\n");
    EXPECT_FALSE(Playing(kLadder));
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(Scene().m_bZ2LadderPlayed);
}

// The small frame's own busy test: a second request while it animates.
TEST_F(Garden, ARequestWhileTheSmallFrameAnimatesIsIgnored)
{
    Enter(3);
    // Called directly, since a click could be turned away earlier for other reasons and the
    // frame's own test would not be reached.
    Scene().ShowZoom(2, true, true);
    // A precondition: if the frame were already at rest, the second request would be a normal one
    // and the test would show nothing.
    ASSERT_TRUE(m_app->m_pMiniZoomFrame->IsAnimating());
    Scene().ShowZoom(4, true, true);
    EXPECT_FALSE(Scene().m_bZoom4);
    EXPECT_TRUE(Scene().m_bZoom2);
    // The closing also needs its second of waiting, or the next Open would meet a moving frame
    // again.
    Play("wait 1 s\nclose-zoom\nwait 1 s\n");
    EXPECT_FALSE(Scene().m_bZoom2);
    Open(4);
    EXPECT_TRUE(Scene().m_bZoom4);
    EXPECT_TRUE(Visible("global_minizoom_frame"));
    // Close-up 4 is shown in the small frame, so the large one must stay hidden.
    EXPECT_FALSE(Visible("global_zoom_frame2"));
}

// --- Close-up 3: the gnome and the wrench --------------------------------------------------

TEST_F(Garden, TheGnomeAndTheWrenchInEitherOrderEndTheCloseUpWithTheSecond)
{
    const struct {
        const char* name;
        bool wrenchFirst;
    } cases[] = {{"wrench first", true}, {"gnome first", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(2);
        Give("inventory_stick");
        Open(3);
        EXPECT_TRUE(Visible("z3_wrench"));
        Play("click z3_Target_1\n");
        EXPECT_EQ(Message(), "Gnome is too far I can't reach it.");
        if (c.wrenchFirst)
            Play("click z3_wrench\nwait 2 s\n");
        Play("use inventory_stick on z3_Target_1\nwait anim screen\\screen_14\\zoom_3\\z3_use_stick.xml\n");
        EXPECT_TRUE(Scene().m_bStickUsed);
        EXPECT_FALSE(Has("inventory_stick"));
        // The gnome can be picked up only after the stick's animation; before that a click on its
        // place gives only the message.
        EXPECT_TRUE(IsPickable("z3_gnome"));
        Play("click z3_gnome\nwait 2 s\n");
        EXPECT_TRUE(Scene().m_bGnomeTaken);
        // The entry goes when the second of the two things is taken. With the wrench first that is
        // now; with the gnome first the close-up stays open for the wrench.
        EXPECT_EQ(Scene().IsTarget("Target_zoom_3"), !c.wrenchFirst);
        if (!c.wrenchFirst) {
            EXPECT_TRUE(Scene().m_bZoom3);
            // No wait here, so the next check shows that the entry is removed by the click itself
            // and not when the frame has closed.
            Play("click z3_wrench\n");
        }
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
        Play("wait Screen_14.m_bZoom3 == 0\nwait 2 s\n");
        EXPECT_TRUE(Has("inventory_wrench") && Has("inventory_gnome"));
        EXPECT_TRUE(Scene().m_bWrenchTaken);
    }
}

// --- Close-up 1: the leaves and the gnome --------------------------------------------------

TEST_F(Garden, TheLeavesAndTheGnomeInEitherOrderOpenTheFieldAfterTheLastEnd)
{
    // `last` is the animation of the second step in `steps`, as its end is the one that opens the
    // field.
    const struct {
        const char* name;
        const char* steps;
        const char* last;
    } cases[] = {
        {"leaves first", "click z1_click_leaves\nuse inventory_gnome on z1_Target_use_gnome\n",
         "screen\\screen_14\\zoom_1\\z1_use_gnome.xml"},
        {"gnome first", "use inventory_gnome on z1_Target_use_gnome\nclick z1_click_leaves\n",
         "screen\\screen_14\\zoom_1\\z1_click_leaves.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(3);
        Give("inventory_gnome");
        Open(1);
        Play("click z1_Target_use_gnome\n");
        EXPECT_EQ(Message(), "Hmm... I think a second garden gnome was here.");
        Play(c.steps);
        // Both flags are set at once by the click and the use, but the cells stay closed while the
        // animations run. A test on the flags alone would open the field too early.
        EXPECT_TRUE(Scene().m_bLeavesClicked && Scene().m_bGnomeUsed);
        EXPECT_FALSE(Has("inventory_gnome"));
        EXPECT_FALSE(Scene().IsTarget("z1_Target_X1"));
        EXPECT_TRUE(Visible("gnom_z1"));
        Play(std::string("wait anim ") + c.last + "\n");
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(TargetKind("z1_Target_X" + std::to_string(n)), 1) << n;
        Play("click z1_Target_puzzles\n");
        EXPECT_EQ(Message(),
                  "I'd better try to win in tic-tac-toe game with this gnome if I want to come into irishman house.");
    }
}

// --- Close-up 1: the field game --------------------------------------------------------------

constexpr int kCareful = 0;
constexpr int kCareless = 27852;  // the lowest draw that takes the first gap

// The gnome's rule on fields in reading order, with its draw.
TEST_F(Garden, TheGnomeWinsElseBlocksTheFirstThreatElseTakesTheCentreACornerOrTheFirstGap)
{
    // In "LL.GG.L.." index 2 would block row 0 and index 5 would complete the gnome's row 1. A
    // careful draw takes 5 and gives "LL.GGGL.."; a careless one takes the first gap, index 2, and
    // gives "LLGGG.L..". The two rows on either side of kCareless use this field to fix the border
    // between them.
    const struct {
        const char* name;
        const char* before;
        int draw;
        const char* after;
    } cases[] = {
        {"a ladybird in a corner: the centre", "L........", kCareful, "L...G...."},
        {"a ladybird in the centre: the first corner", "....L....", kCareful, "G...L...."},
        {"a threat on row 0: blocked", "LL..G....", kCareful, "LLG.G...."},
        {"its own line before the block", "LL.GG.L..", kCareful, "LL.GGGL.."},
        {"two threats: the row before the column", "LL.LG...G", kCareful, "LLGLG...G"},
        {"the centre taken: the next free corner", "G...L...L", kCareful, "G.G.L...L"},
        {"centre and corners taken: the first gap", "LGL.L.GLG", kCareful, "LGLGL.GLG"},
        {"the highest careful draw wins", "LL.GG.L..", kCareless - 1, "LL.GGGL.."},
        {"the lowest careless draw takes the first gap", "LL.GG.L..", kCareless, "LLGGG.L.."},
        {"the highest draw takes the first gap", "....L....", 32767, "G...L...."},
        {"a full field: no move", "LGLLGGGLL", 32767, "LGLLGGGLL"},
    };
    OpenField();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetField(c.before);
        // The draw is passed in, so the rule is tested without the random generator. In play a
        // click on a cell leads to this move.
        Scene().MakeGnomeMove(c.draw);
        EXPECT_EQ(FieldText(), c.after);
        // The mark's cell is no target: no ladybird goes over it.
        for (int n = 1; n <= 9; ++n) {
            const TScreen_14::TCell cell = TScreen_14::CellOfWidget(n);
            // Target and empty cell must agree for all nine: the chosen cell loses its target and
            // the others keep theirs.
            EXPECT_EQ(Scene().IsTarget(CellTarget(n)), Scene().Field(cell) == 0) << n;
        }
    }
}

// Widget numbers run down the columns, the save attributes along the rows.
TEST_F(Garden, TheTokensShowTheirCellsDownTheColumnsAndTheStockWhatIsLeft)
{
    OpenField();
    EXPECT_EQ(TScreen_14::CellOfWidget(2), (TScreen_14::TCell{1, 0}));
    EXPECT_EQ(TScreen_14::CellOfWidget(4), (TScreen_14::TCell{0, 1}));
    // Index 1 is row 0, column 1, which is widget 4. Index 3 is row 1, column 0, which is widget
    // 2.
    SetField(".G.L.....");
    // SetField has counted one ladybird. Two steps are set to show that the stock follows
    // m_iCurStep and not the marks on the field.
    Scene().m_iCurStep = 2;
    Scene().RefreshSceneWidgets();
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(TokenShown(n), n == 2 || n == 4);
        // The hidden tokens have frame 2 as well, so the frame by itself does not tell whether a
        // gnome's mark is there.
        EXPECT_EQ(TokenFrame(n), n == 2 ? 1 : 2);
    }
    EXPECT_EQ(InStock(), 3);
    // The first digit is the row and the second the column: Field10 is the ladybird of widget 2,
    // Field01 the mark of widget 4.
    EXPECT_EQ(GetSceneMember<int>("Screen_14.m_iField10"), 1);
    EXPECT_EQ(GetSceneMember<int>("Screen_14.m_iField01"), 8);
    // More steps than ladybirds in stock show none left.
    Scene().m_iCurStep = 7;
    Scene().RefreshSceneWidgets();
    EXPECT_EQ(InStock(), 0);
}

// A first ladybird, clicked through the window: the gnome answers at once.
TEST_F(Garden, TheFieldOpensEmptyAndEachLadybirdIsAnsweredByTheGnome)
{
    OpenField();
    EXPECT_EQ(FieldText(), ".........");
    EXPECT_EQ(CellTargets(), 9);
    EXPECT_EQ(InStock(), 5);
    // Before a lost match the hint only shows the centre cell, which is widget 5 in either way of
    // counting.
    ExpectHint(true, "z1_Target_X5", nullptr);
    ClickCell(5);
    EXPECT_EQ(Scene().Field(1, 1), 1);
    EXPECT_EQ(Scene().m_iCurStep, 1);
    EXPECT_EQ(InStock(), 4);
    EXPECT_FALSE(Scene().IsTarget("z1_Target_X5"));
    // One mark, whichever the draw chose, shown as the gnome's.
    int marks = 0;
    for (int n = 1; n <= 9; ++n) {
        if (Scene().Field(TScreen_14::CellOfWidget(n)) != 8)
            continue;
        ++marks;
        EXPECT_TRUE(TokenShown(n));
        EXPECT_EQ(TokenFrame(n), 2);
        EXPECT_FALSE(Scene().IsTarget(CellTarget(n)));
    }
    EXPECT_EQ(marks, 1);
    EXPECT_TRUE(TokenShown(5));
    EXPECT_EQ(TokenFrame(5), 1);
    // Nine cells less the ladybird and the gnome's answer.
    EXPECT_EQ(CellTargets(), 7);
}

// Mend: a cell already marked takes no ladybird, even when a save lists
// its target.
TEST_F(Garden, ACellAlreadyMarkedTakesNoLadybird)
{
    OpenField();
    // SetField has just taken the marked cells off the target list. The next two lines put them
    // back, so the clicks do reach the scene and it has to look at the cell's value.
    SetField("L...G....");
    Scene().AddTargetObject("z1_Target_X5", 1);
    Scene().AddTargetObject("z1_Target_X1", 1);
    ClickCell(5);
    ClickCell(1);
    EXPECT_EQ(FieldText(), "L...G....");
    EXPECT_EQ(Scene().m_iCurStep, 1);
    EXPECT_FALSE(Scene().HasPlayerWon());
}

// A lost and a drawn match both stay on show for a second of game time,
// deaf to clicks, then the field is empty and the loss counts.
TEST_F(Garden, ALostOrDrawnMatchShowsForOneSecondThenTheFieldIsEmptyAndTheLossCounts)
{
    // `click` is a widget number, counted down the columns, while `before` and `shown` run along
    // the rows.
    const struct {
        const char* name;
        const char* before;
        int click;
        const char* shown;  // the finished match the tokens keep
    } cases[] = {
        // Careful or careless, the gnome's row ends on the first gap.
        {"lost", ".L.LG...G", 8, "GL.LGL..G"},
        {"drawn: the fifth ladybird fills the field", "LGLLGGGL.", 9, "LGLLGGGLL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenField();
        SetField(c.before);
        // Lost: widget 8 is index 5, giving ".L.LGL..G". The gnome then takes index 0, which is
        // both the end of its diagonal and the first gap, so the draw does not matter. Drawn:
        // widget 9 is index 8, the only gap.
        ClickCell(c.click);
        // The values are emptied as soon as the match is over and only the tokens go on showing
        // it. Whoever reads the field during that second sees a new match, with nine targets
        // listed.
        EXPECT_EQ(FieldText(), ".........");
        EXPECT_EQ(Scene().m_iCurStep, 0);
        EXPECT_EQ(CellTargets(), 9);
        EXPECT_FALSE(Scene().m_bOnceLost);
        EXPECT_FALSE(IsPickable("z1_knocker"));
        for (int n = 1; n <= 9; ++n) {
            const TScreen_14::TCell cell = TScreen_14::CellOfWidget(n);
            // Turns the cell back into its place in reading order: widget 8 is row 1, column 2, so
            // 1 * 3 + 2 = 5.
            const char shown = c.shown[static_cast<size_t>(cell.row * 3 + cell.column)];
            EXPECT_EQ(TokenShown(n), shown != '.') << n;
            if (shown != '.') {
                EXPECT_EQ(TokenFrame(n), shown == 'L' ? 1 : 2) << n;
            }
        }
        // Still on show: a click changes nothing, the hint shows the centre.
        ClickCell(5);
        // The cells are listed as targets but the click is dropped until the show is over; a
        // ladybird accepted now would be mixed up with the old tokens.
        EXPECT_EQ(FieldText(), ".........");
        EXPECT_EQ(Scene().m_iCurStep, 0);
        ExpectHint(true, "z1_Target_X5", nullptr);
        // A pause holds the show; the game clock runs again after it.
        Pause(true);
        // Three times the steps that end the show below, so a clock that ran on during the pause
        // would be noticed.
        Step(300);
        Pause(false);
        EXPECT_FALSE(Scene().m_bOnceLost);
        EXPECT_TRUE(TokenShown(1));
        Step(100);
        // The loss is counted when the show ends, not when the match does. The drawn match sets
        // the flag as well.
        EXPECT_TRUE(Scene().m_bOnceLost);
        for (int n = 1; n <= 9; ++n)
            EXPECT_FALSE(TokenShown(n)) << n;
        EXPECT_EQ(InStock(), 5);
        // A new match starts with the next click.
        ClickCell(5);
        EXPECT_EQ(Scene().Field(1, 1), 1);
        EXPECT_EQ(Scene().m_iCurStep, 1);
    }
}

// A win must leave the field as it stands. Later questions, such as the hint and the load, work
// out the win again from the cells, so emptying it would take the win back.
TEST_F(Garden, ALineOfLadybirdsWinsForGoodAndOffersTheKnocker)
{
    const struct {
        const char* name;
        const char* before;
        int click;
    } cases[] = {
        // The gnome blocks row 0 whatever its draw; column 0 is still open.
        {"the second of two threats", "LL..G...G", 2},
        {"the fifth ladybird on the last cell", "LGLGLGGL.", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenField();
        SetField(c.before);
        if (c.click == 2) {
            // Widget 2 is index 3, giving "LL.LG...G" with two open lines. The gnome closes row 0
            // at index 2, and widget 3, index 6, completes column 0.
            ClickCell(2);
            EXPECT_EQ(FieldText(), "LLGLG...G");
            ClickCell(3);
        } else {
            // Widget 9 is index 8, which completes the diagonal 0, 4, 8 and also fills the field.
            // The win has to be tested before the full field, or this would count as a draw.
            ClickCell(c.click);
        }
        EXPECT_TRUE(Scene().HasPlayerWon());
        EXPECT_FALSE(Scene().HasGnomeWon());
        // Zero means that no restart is waiting, so the field is not emptied later as it is after
        // a lost match.
        EXPECT_EQ(Scene().m_fFieldRestartTime, 0.0f);
        EXPECT_EQ(CellTargets(), 0);
        EXPECT_TRUE(Playing("screen\\screen_14\\zoom_1\\z1_win.xml"));
        ASSERT_TRUE(IsPickable("z1_knocker"));
        for (int n = 1; n <= 9; ++n)
            EXPECT_FALSE(TokenShown(n)) << n;
        const std::string won = FieldText();
        // Twice the steps that end the show of a lost match, to be sure that nothing clears a won
        // one.
        Step(200);
        EXPECT_EQ(FieldText(), won);
        EXPECT_FALSE(Scene().m_bOnceLost);
        // The prize: taken, the close-up ends.
        ExpectHint(true, "z1_knocker", nullptr);
        Play("click z1_knocker\nwait Screen_14.m_bZoom1 == 0\nwait 1 s\n");
        EXPECT_TRUE(Has("inventory_knocker"));
        EXPECT_TRUE(Scene().m_bKnockerTaken);
    }
}

// Before any lost match the hint shows the centre; after one it wins the
// game on the main diagonal, whatever stood there.
TEST_F(Garden, AfterALostMatchTheHintWinsOnTheMainDiagonal)
{
    OpenField();
    ExpectHint(true, "z1_Target_X5", nullptr);
    EXPECT_TRUE(Scene().IsZoomOpen(1));
    // Set by hand in place of a played loss; this flag is what turns the hint from showing the
    // centre to winning the match.
    Scene().m_bOnceLost = true;
    SetField("GL...L...");
    Scene().m_iCurStep = 2;
    // The charge is used up although nothing is pointed at, because the hint acts on the field
    // itself.
    ExpectHint(true, nullptr, nullptr);
    // Indices 0, 4 and 8 become ladybirds, the first of them over the gnome's mark. Indices 1 and
    // 5 stay as they were, and the step count does not grow.
    EXPECT_EQ(FieldText(), "LL..LL..L");
    EXPECT_EQ(Scene().m_iCurStep, 2);
    EXPECT_TRUE(Scene().HasPlayerWon());
    EXPECT_EQ(CellTargets(), 0);
    EXPECT_TRUE(Playing("screen\\screen_14\\zoom_1\\z1_win.xml"));
    EXPECT_TRUE(IsPickable("z1_knocker"));
    for (int n = 1; n <= 9; ++n)
        EXPECT_FALSE(TokenShown(n)) << n;
    Play("wait anim screen\\screen_14\\zoom_1\\z1_win.xml\n");
    ExpectHint(true, "z1_knocker", nullptr);
    // The next hint with the prize taken leaves the close-up.
    Play("click z1_knocker\nwait Screen_14.m_bZoom1 == 0\n");
    EXPECT_TRUE(Has("inventory_knocker"));
}

// A match saved half way resumes; a won game loads won.
TEST_F(Garden, ASavedMatchResumesAndAWonGameLoadsWithItsTokensHidden)
{
    OpenField();
    SetField("L...G....");
    // Nothing is replaced here; the match is saved and loaded as it stands.
    LoadEdited("version=", "version=");
    EXPECT_EQ(FieldText(), "L...G....");
    EXPECT_EQ(Scene().m_iCurStep, 1);
    // The cells' targets have to come back with the marks: two are taken, seven are left.
    EXPECT_EQ(CellTargets(), 7);
    EXPECT_TRUE(Scene().m_bZoom1);
    EXPECT_TRUE(TokenShown(1));
    EXPECT_TRUE(TokenShown(5));
    EXPECT_EQ(InStock(), 4);
    ClickCell(9);
    EXPECT_EQ(Scene().Field(2, 2), 1);
    EXPECT_EQ(Scene().m_iCurStep, 2);
    // Won: the knocker after the load, the tokens hidden, no cell to click.
    SetField("LGLGLGGL.");
    ClickCell(9);
    ASSERT_TRUE(Scene().HasPlayerWon());
    // Waited for before the save, so the knocker after the load comes from the saved state and not
    // from an animation that is still due to end.
    Play("wait anim screen\\screen_14\\zoom_1\\z1_win.xml\n");
    LoadEdited("version=", "version=");
    EXPECT_TRUE(Scene().HasPlayerWon());
    EXPECT_EQ(CellTargets(), 0);
    EXPECT_TRUE(IsPickable("z1_knocker"));
    EXPECT_TRUE(Scene().m_bZoom1);
    for (int n = 1; n <= 9; ++n)
        EXPECT_FALSE(TokenShown(n)) << n;
    Play("click z1_knocker\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_knocker"));
}

// A match lost while on show, saved before its second is out, is lost
// after the load: the field empty, and the hint then wins the game.
TEST_F(Garden, AMatchLostAndOnShowWhenSavedCountsAsLostAfterTheLoad)
{
    OpenField();
    SetField(".L.LG...G");
    ClickCell(8);
    // The loss is not counted yet, so the load below meets a match that is over but still on show.
    ASSERT_FALSE(Scene().m_bOnceLost);
    // The tokens on show are not cells, and the cells are empty already. What has to survive the
    // save is only that the match was lost.
    LoadEdited("version=", "version=");
    EXPECT_TRUE(Scene().m_bOnceLost);
    EXPECT_EQ(FieldText(), ".........");
    EXPECT_EQ(CellTargets(), 9);
    Play("wait hint\nclick GAMEMENU_R_HINTSKIP_button\n");
    EXPECT_TRUE(Scene().HasPlayerWon());
}

// Mend: a save's cell that is no mark reads empty; a step count beyond the
// stock reads within it; a won field listing a cell target takes no click.
TEST_F(Garden, UntrustedCellsReadEmptyAndAWonFieldTakesNoMoreLadybirds)
{
    // Of the values read, only 1 and 8 are kept. The rest, including -8 and the largest int,
    // become an empty cell and not the nearest mark.
    const struct {
        const char* to;
        const char* field;
    } cases[] = {
        {"m_iField00=\"5\"", "........."},
        {"m_iField00=\"9\"", "........."},
        {"m_iField00=\"-8\"", "........."},
        {"m_iField00=\"2147483647\"", "........."},
        {"m_iField00=\"8\"", "G........"},
        {"m_iField00=\"1\"", "L........"},
    };
    OpenField();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // Emptied each time because the edit looks for the text m_iField00="0" in the save. After
        // the row with 8 that text would not be there.
        Scene().Field(0, 0) = 0;
        LoadEdited("m_iField00=\"0\"", c.to);
        EXPECT_EQ(FieldText(), c.field);
        EXPECT_FALSE(Scene().HasPlayerWon());
    }
    // A won field whose save lists a gap again takes no ladybird there.
    SetField("LL..G...G");
    // The same match as in the winning test: widgets 2 and 3 complete column 0 with four ladybirds
    // on the field, which is the step count expected below.
    ClickCell(2);
    ClickCell(3);
    ASSERT_TRUE(Scene().HasPlayerWon());
    Scene().AddTargetObject("z1_Target_X6", 1);
    // Widget 6 is row 2, column 1, a real gap, so it is the win and not a mark that turns the
    // click away.
    ClickCell(6);
    EXPECT_EQ(Scene().Field(2, 1), 0);
    EXPECT_EQ(Scene().m_iCurStep, 4);
    // A flags-only read (every scene's, on a load) keeps to the marks too.
    TiXmlElement outer("Screen_14State");
    // An element inside another of the same name, which is how the scene finds its state in a
    // save.
    TiXmlElement inner("Screen_14State");
    inner.SetAttribute("m_iField11", "3");
    inner.SetAttribute("m_iField22", "1");
    outer.InsertEndChild(inner);
    Scene().ReadState(&outer, true);
    // The centre held the gnome's mark before the read and becomes empty through the value 3. The
    // cells without an attribute read as empty too.
    EXPECT_EQ(FieldText(), "........L");
}

// A cell name whose number is no cell does nothing.
TEST_F(Garden, ACellNameOutsideOneToNineIsIgnored)
{
    OpenField();
    hxWidget* widget = Find("z1_Target_X9");
    ASSERT_NE(widget, nullptr);
    // 0 and 10 lie just outside the range, -1 is signed, and "5a" begins with a valid number but
    // must not be taken for 5.
    for (const char* name : {"z1_Target_X0", "z1_Target_X10", "z1_Target_X-1", "z1_Target_X5a"}) {
        SCOPED_TRACE(name);
        // The cell's number is read from the widget's name, so renaming a real widget and passing
        // it to TargetClicked brings a bad name to the scene without changing the target list.
        widget->SetName(name);
        Scene().TargetClicked(widget);
        EXPECT_EQ(FieldText(), ".........");
        EXPECT_EQ(Scene().m_iCurStep, 0);
    }
    // The name is put back so that the widget can be found as cell 9 again.
    widget->SetName("z1_Target_X9");
}

// The segment ends its first match however the gnome's draws fall: seed 1
// loses to careful moves, seed 2 wins after a careless one (the hint then
// shows the knocker), seed 6 loses after a careless third move.
TEST_F(Garden, TheFieldSegmentPlaysForAnyRunnerSeed)
{
    for (uint32_t seed : {1u, 2u, 6u}) {
        SCOPED_TRACE(seed);
        NewGame();
        // What was recorded under the previous seed is dropped, so each run starts with an empty
        // record.
        m_Played.clear();
        // Seeded after NewGame, so numbers drawn while the game starts do not shift the gnome's
        // draws.
        Platform::SeedRandom(seed);
        EXPECT_TRUE(PlayIsolated("garden-field"));
        // Set only by the knock, so the segment has gone through the match, the prize and the
        // fitted knocker.
        EXPECT_TRUE(Scene().m_bKnockKnockClicked);
    }
}

// --- Close-up 4: the knocker and the knock -------------------------------------------------

TEST_F(Garden, TheKnockerFittedThenAKnockOpensTheWayToSceneFifteen)
{
    Enter(3);
    Give("inventory_knocker");
    int x = 0;
    int y = 0;
    // The door is deaf before the knock.
    EXPECT_FALSE(CentreOf("Target_screen_15", x, y));
    // CentreOf finds no point that would reach the door, so the click is made at a fixed position.
    // The state must not change.
    ClickAt(560, 380);
    Step(100);
    EXPECT_EQ(GameApp::GetState(), kGarden);
    Open(4);
    EXPECT_TRUE(Visible("global_minizoom_frame"));
    Play("click z4_Target_use_knocker\n");
    EXPECT_EQ(Message(),
              "Polite people knock before entering the house. But knocker seams to fall away somenwhere from its place.");
    EXPECT_FALSE(Scene().m_bKnockerUsed);
    // The same target serves twice: with the knocker in hand it fits it, and with the knocker
    // fitted a bare click knocks.
    Play("use inventory_knocker on z4_Target_use_knocker\n");
    EXPECT_TRUE(Scene().m_bKnockerUsed);
    EXPECT_FALSE(Has("inventory_knocker"));
    EXPECT_TRUE(Visible("knocker_z1"));
    EXPECT_FALSE(Scene().m_bKnockKnockClicked);
    Play("wait 1 s\nclick z4_Target_use_knocker\n");
    EXPECT_TRUE(Scene().m_bKnockKnockClicked);
    EXPECT_TRUE(Playing("screen\\screen_14\\zoom_4\\z4_knock-knock.xml"));
    EXPECT_TRUE(m_app->m_pMiniZoomFrame->IsTailPlaying());
    // Both targets go at the knock, while the animation and the frame's tail still run, so a
    // second click cannot knock again.
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_4"));
    EXPECT_FALSE(Scene().IsTarget("z4_Target_use_knocker"));
    Play("wait Screen_14.m_bZoom4 == 0\nwait 1 s\n");
    EXPECT_FALSE(Visible("Target_zoom_4"));
    // The way on hears clicks only now. It was a target from the start, so it is this property and
    // not the target list that opens it.
    EXPECT_EQ(Find("Target_screen_15")->GetInt("IgnoreMouseClicks"), 0);
    Play("click Target_screen_15\nwait state 32\n");
}

// --- The refresher -------------------------------------------------------------------------

TEST_F(Garden, TheSparklesFollowTheirCloseUpsWorkAndTheOptionHidesThemAll)
{
    struct Case {
        const char* name;
        std::function<void(TScreen_14&)> setUp;
        int options;
        bool sparkles[4];
    };
    // A sparkle goes when its close-up has no more work: 1 with the knocker taken, 2 with the
    // third bolt, 3 with the gnome taken, 4 with the knock. Two bolts out of three still leave
    // sparkle 2.
    const Case cases[] = {
        {"nothing done", [](TScreen_14&) {}, TDifficulty::kDefaultOptions, {true, true, true, true}},
        {"two bolts out",
         [](TScreen_14& s) { s.m_bWrenchUsed0 = s.m_bWrenchUsed2 = true; },
         TDifficulty::kDefaultOptions,
         {true, true, true, true}},
        {"the third bolt out",
         [](TScreen_14& s) { s.m_bWrenchUsed0 = s.m_bWrenchUsed1 = s.m_bWrenchUsed2 = true; },
         TDifficulty::kDefaultOptions,
         {true, false, true, true}},
        {"knocker and gnome taken, knocked",
         [](TScreen_14& s) { s.m_bKnockerTaken = s.m_bGnomeTaken = s.m_bKnockKnockClicked = true; },
         TDifficulty::kDefaultOptions,
         {false, true, false, false}},
        {"the option off", [](TScreen_14&) {}, kNoSparkles, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stage 0 for all rows: the sparkles depend on the flags and the option, not on whether
        // the close-up can be opened yet.
        Enter(0, c.options);
        c.setUp(Scene());
        Scene().RefreshSceneWidgets();
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(Visible(("Particle_zoom_" + std::to_string(k)).c_str()), c.sparkles[k - 1]) << k;
    }
}

// --- Hints -----------------------------------------------------------------------------------

TEST_F(Garden, TheHintActsInTheOpenCloseUpThenOnTheZonesThenShowsTheEntriesWithoutUsingTheCharge)
{
    // `zoom` is the close-up opened before the hint, 0 for none, and `charge` tells whether the
    // hint is used up. The rows that merely show the entry of a close-up leave the charge.
    struct Case {
        const char* name;
        int stage;
        std::function<void(Garden&)> setUp;
        int zoom;
        bool charge;
        const char* pointed;
        const char* dragged;
    };
    const auto nothing = [](Garden&) {};
    // As long as the wrench lies in close-up 3 the hint goes there first, as the third row shows.
    // The list is cleared along with the flag, since the wrench is still offered in it.
    const auto wrenchTaken = [](Garden& t) {
        t.Scene().m_bWrenchTaken = true;
        t.Scene().m_PickableObjects.clear();
    };
    const Case cases[] = {
        {"frozen", 0, nothing, 0, true, "Target_SA", nullptr},
        {"after the first search", 1, nothing, 0, true, "Target_SA_b", nullptr},
        {"the wrench still lies in close-up 3", 2, nothing, 0, false, "Target_zoom_3", nullptr},
        {"the wrench in the bar", 2,
         [=](Garden& t) {
             wrenchTaken(t);
             t.Give("inventory_wrench");
         },
         0, false, "Target_zoom_2", nullptr},
        {"the ladder down", 2,
         [=](Garden& t) {
             wrenchTaken(t);
             t.Scene().m_bWrenchUsed0 = t.Scene().m_bWrenchUsed1 = t.Scene().m_bWrenchUsed2 = true;
             t.Scene().m_bZ2LadderPlayed = true;
         },
         0, true, "GAMEMENU_L_SS_button", "Target_SA2"},
        {"the second bolt next", 2,
         [=](Garden& t) {
             wrenchTaken(t);
             t.Give("inventory_wrench");
             t.Scene().m_bWrenchUsed0 = true;
         },
         2, true, "z2_Target_2", nullptr},
        {"the stick for the gnome", 2,
         [=](Garden& t) {
             wrenchTaken(t);
             t.Give("inventory_stick");
         },
         3, true, "z3_Target_1", nullptr},
        {"the leaves", 3, wrenchTaken, 1, true, "z1_click_leaves", nullptr},
        {"the gnome in the bar", 3,
         [=](Garden& t) {
             wrenchTaken(t);
             t.Give("inventory_gnome");
         },
         0, false, "Target_zoom_1", nullptr},
        {"the knocker fitted", 3,
         [=](Garden& t) {
             wrenchTaken(t);
             t.Scene().m_bLeavesClicked = t.Scene().m_bKnockerUsed = true;
         },
         4, true, "z4_Target_use_knocker", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.stage);
        c.setUp(*this);
        Scene().RefreshSceneWidgets();
        if (c.zoom != 0)
            Open(c.zoom);
        ExpectHint(c.charge, c.pointed, c.dragged);
        // Only the row with the ladder down fits this: there the hint drags the chronometer to the
        // zone and gives a message as well.
        if (c.stage == 2 && c.dragged != nullptr) {
            EXPECT_EQ(Message(), "I feel time distortion here...");
        }
        // The hint opens and closes no close-up itself: the one opened before it stays open and
        // the others stay closed.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(Scene().IsZoomOpen(k), k == c.zoom) << k;
    }
}

// --- The work query and the ways on: the neighbours decide --------------------------------

class GardenWork : public Garden {
public:
    // Puts neighbours in place whose answer about work is a plain flag. The work query and the
    // hint can then be tested without playing the two real scenes into a state.
    void RegisterClasses() override
    {
        // The fixture's own classes first; the two neighbours are registered on top of them.
        Garden::RegisterClasses();
        RegisterSceneClass(kCaptiveRoom, [] { return std::unique_ptr<TGameScreen>(new TNeighbour<kCaptiveRoom>()); });
        RegisterSceneClass(kShop, [] { return std::unique_ptr<TGameScreen>(new TNeighbour<kShop>()); });
    }
    template <TGameState State>
    bool& WorkOf()
    {
        // Returns a reference so that a test can assign to the answer. The cast to a reference
        // throws if the state holds another class, so a missing registration does not go
        // unnoticed.
        return dynamic_cast<TNeighbour<State>&>(*m_app->GetSceneOfState(State)).m_bWork;
    }
    // Everything of the garden done.
    void AllDone()
    {
        // Run again before each row of the work table, so it sets every flag the rows change and
        // needs no new game between them.
        TScreen_14& s = Scene();
        s.m_iCurState = 3;
        s.m_bWrenchUsed0 = s.m_bWrenchUsed1 = s.m_bWrenchUsed2 = s.m_bZ2LadderPlayed = true;
        s.m_bStickUsed = s.m_bGnomeTaken = s.m_bWrenchTaken = s.m_bLeavesClicked = s.m_bGnomeUsed = true;
        // The main diagonal makes the match won. Setting the centre also undoes the row that puts
        // the gnome's 8 there.
        s.Field(0, 0) = s.Field(1, 1) = s.Field(2, 2) = 1;
        s.m_bKnockerTaken = s.m_bKnockerUsed = s.m_bKnockKnockClicked = true;
        // An item given for one row must not stay for the next: "a bolt without the wrench" comes
        // right after the row that gives the wrench.
        for (const char* item : {"inventory_wrench", "inventory_stick", "inventory_gnome", "inventory_knocker"})
            m_app->m_Inventory.RemoveItem(item);
    }
};

TEST_F(GardenWork, OwnWorkFirstThenWithFlagTwoSceneFifteenOnceKnockedThenTheShop)
{
    struct Case {
        const char* name;
        std::function<void(GardenWork&)> setUp;
        int flags;
        bool captiveRoom, shop;
        bool work;
    };
    const auto nothing = [](GardenWork&) {};
    // Each row takes back one thing from the finished garden. The first rows have idle neighbours,
    // so the answer can come from the garden alone; from "all done" on it is the neighbours that
    // differ. A missing bolt counts as work only with the wrench at hand.
    const Case cases[] = {
        {"frozen", [](GardenWork& t) { t.Scene().m_iCurState = 0; }, 0, false, false, true},
        {"the leaves", [](GardenWork& t) { t.Scene().m_bLeavesClicked = false; }, 0, false, false, true},
        {"a bolt with the wrench", [](GardenWork& t) {
             t.Scene().m_bWrenchUsed1 = false;
             t.Give("inventory_wrench");
         }, 0, false, false, true},
        {"a bolt without the wrench", [](GardenWork& t) { t.Scene().m_bWrenchUsed1 = false; }, 0, false, false,
         false},
        {"the gnome to take", [](GardenWork& t) { t.Scene().m_bGnomeTaken = false; }, 0, false, false, true},
        {"the field open, not won", [](GardenWork& t) { t.Scene().Field(1, 1) = 8; }, 0, false, false, true},
        {"the prize to take", [](GardenWork& t) { t.Scene().m_bKnockerTaken = false; }, 0, false, false, true},
        {"the knock left", [](GardenWork& t) { t.Scene().m_bKnockKnockClicked = false; }, 0, false, false, true},
        {"all done, flags 0", nothing, 0, true, true, false},
        {"all done, flag 1 asks no neighbour", nothing, 1, true, true, false},
        {"all done, flag 2: scene 15", nothing, 2, true, false, true},
        {"all done, flag 2: the shop", nothing, 2, false, true, true},
        {"scene 15 not open before the knock",
         [](GardenWork& t) {
             t.Scene().m_bKnockKnockClicked = false;
             t.Scene().m_bKnockerUsed = false;
         },
         2, true, false, false},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllDone();
        c.setUp(*this);
        WorkOf<kCaptiveRoom>() = c.captiveRoom;
        WorkOf<kShop>() = c.shop;
        std::vector<int> visited;
        EXPECT_EQ(Scene().HasSomethingToDo(visited, c.flags), c.work);
        // Asked again with the same list, the scene finds itself visited and says no, even where
        // it has work. This is what stops scenes that lead to each other from asking in a circle.
        EXPECT_FALSE(Scene().HasSomethingToDo(visited, c.flags));
    }
    std::vector<int> reachable;
    Scene().CollectReachableScenes(reachable);
    // An ASSERT, since the next lines index the first two entries.
    ASSERT_GE(reachable.size(), 2u);
    // The list uses scene numbers of its own, not the TGameState values at the top. The order is
    // checked as well.
    EXPECT_EQ(reachable[0], 114);
    EXPECT_EQ(reachable[1], 101);
}

TEST_F(GardenWork, WithTheGardenDoneTheHintShowsSceneFifteenWithWorkElseHandsOverToTheShop)
{
    Enter();
    AllDone();
    // AllDone sets flags but leaves the target list of the entry alone, so the first zone is still
    // registered and has to be taken off here.
    Scene().RemoveTargetObject("Target_SA");
    Scene().RefreshSceneWidgets();
    WorkOf<kCaptiveRoom>() = true;
    // Pointing at a way on does not use up the charge.
    ExpectHint(false, "Target_screen_15", nullptr);
    WorkOf<kCaptiveRoom>() = false;
    WorkOf<kShop>() = true;
    ExpectHint(false, nullptr, nullptr);
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(Garden, TheSaveElementHoldsTheFlagsAndCellsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    // Flags are set here and there with zeros between them, so two attributes in swapped places
    // would show in the text.
    Scene().m_bWrenchUsed1 = Scene().m_bZ2LadderPlayed = Scene().m_bOnceLost = true;
    Scene().m_iCurStep = 2;
    // Two cells off the diagonal: with row and column exchanged, Field10 and Field02 would come
    // out as Field01 and Field20.
    Scene().Field(1, 0) = 8;
    Scene().Field(0, 2) = 1;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_14State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_14State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    const std::string expected =
        "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bZoom4=0 m_bWrenchUsed0=0 m_bWrenchUsed1=1 m_bWrenchUsed2=0 "
        "m_bStickUsed=0 m_bGnomeTaken=0 m_bLeavesClicked=0 m_bGnomeUsed=0 m_bKnockerTaken=0 m_iCurStep=2 "
        "m_iField00=0 m_iField01=0 m_iField02=1 m_iField10=8 m_iField11=0 m_iField12=0 m_iField20=0 m_iField21=0 "
        "m_iField22=0 m_bKnockerUsed=0 m_bKnockKnockClicked=0 m_bOnceLost=1 m_bWrenchTaken=0 m_bZ2LadderPlayed=1 ";
    // Cut at the first attribute of the base class, so only the scene's own part is compared. Its
    // order is fixed by this text; a new attribute has to be added here in its place.
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")), expected);
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // The order of the animations is part of the expectation, with the base class's element last.
    EXPECT_EQ(children, "use_C use_R_C use_C2 C_loop_frozen C_loop_frozen2 C_loop_frozen3 z1_click_leaves "
                        "z1_use_gnome z1_win z2_bolt1 z2_bolt2 z2_bolt3 z2_ladder z3_use_stick z4_use_knocker "
                        "z4_knock-knock HiddenObjectGame ");
    // Reset before the load, so that the values checked below come from the file and not from the
    // scene as it was set up.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_14.m_bWrenchUsed1"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_14.m_bOnceLost"));
    EXPECT_EQ(GetSceneMember<int>("Screen_14.m_iField10"), 8);
    EXPECT_EQ(GetSceneMember<int>("Screen_14.m_iCurStep"), 2);
}

TEST_F(Garden, UntrustedStagesAndCountsAreReadWithinTheirRanges)
{
    struct Case {
        const char* from;
        const char* to;
        int stage;
        int step;
    } const cases[] = {
        {"m_iCurState=\"2\"", "m_iCurState=\"7\"", 0, 0},
        {"m_iCurState=\"2\"", "m_iCurState=\"-1\"", 0, 0},
        {"m_iCurState=\"2\"", "m_iCurState=\"3\"", 3, 0},
        {"m_iCurStep=\"0\"", "m_iCurStep=\"99\"", 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // A new game at stage 2 for each row, because the edit looks for m_iCurState="2" in the
        // save.
        Enter(2);
        LoadEdited(c.from, c.to);
        EXPECT_EQ(Scene().m_iCurState, c.stage);
        EXPECT_EQ(Scene().m_iCurStep, c.step);
    }
}

// Saved while the time-stop, a bolt and the leaves still play: each end
// runs after the load.
TEST_F(Garden, ALoadRebindsTheEndsOfTheTimeStopTheBoltsAndTheLeaves)
{
    Enter();
    Search("Target_SA", "chrono", {1, 2, 3, 4});
    Play("wait anim screen\\screen_14\\chrono\\C_END.xml\n");
    // Makes sure that the save below is taken in the middle of the time-stop; otherwise its end
    // would have run before the load.
    ASSERT_TRUE(Playing("screen\\screen_14\\use_C.xml"));
    LoadEdited("version=", "version=");
    EXPECT_EQ(Scene().m_iCurState, 1);
    // The message and the next loop come from the animation's end, so they show that the loaded
    // animation is tied to its handler again.
    Play("wait anim screen\\screen_14\\use_C.xml\n");
    EXPECT_EQ(Message(), "Ugh! I've stopped the time at the very last moment.");
    EXPECT_TRUE(Playing(kFrozen2));
    EXPECT_FALSE(Playing(kFrozen));
    // The last bolt's end brings the ladder after a load.
    AtStage(2);
    Give("inventory_wrench");
    // Two bolts are set by hand, so the end of the third is the only one still to come and must
    // bring the ladder by itself.
    Scene().m_bWrenchUsed0 = Scene().m_bWrenchUsed1 = true;
    Open(2);
    Play("use inventory_wrench on z2_Target_3\n");
    LoadEdited("version=", "version=");
    Play("wait anim screen\\screen_14\\zoom_2\\z2_bolt3.xml\n");
    EXPECT_TRUE(Scene().m_bZ2LadderPlayed);
    // The close-up has to be closed before the next part sets stage 3 and opens close-up 1.
    Play("wait Screen_14.m_bZoom2 == 0\nwait 1 s\n");
    // The leaves' end opens the field after a load.
    AtStage(3);
    // With the gnome set already, the end of the leaves' animation is the last condition for the
    // field to open.
    Scene().m_bGnomeUsed = true;
    Open(1);
    Play("click z1_click_leaves\n");
    LoadEdited("version=", "version=");
    Play("wait anim screen\\screen_14\\zoom_1\\z1_click_leaves.xml\n");
    EXPECT_EQ(TargetKind("z1_Target_X5"), 1);
}

} // namespace
} // namespace SceneTest
