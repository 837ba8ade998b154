// Scene 9, the riverside, on the whole demo data through the window system:
// the arrival and the net cut-scenes and the bar after them, the click
// rows, the dagger's two uses in either order, the balls numbered by the
// count, close-up 1 emptied in any order, the hint chain and the work
// query, the refresher, and the save element with its untrusted values.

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
#include "scenes/Screen_09.h"

namespace SceneTest {
namespace Screen09Cases {

// These numbers are game states, as SetState and GetState take them. The work query and the
// reachable-scene walk know this same scene by another number, 109.
constexpr TGameState kRiverside = 23;
constexpr TGameState kMill = 21;
constexpr TGameState kCylinders = 24;
// Clears the bit of value 2 from the default options and keeps the rest. The refresher test
// expects all four particles hidden with it.
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
// Plays a new game through the arrival. The fade-in has to end before the skip, and m_iCurState
// becomes 1 when the cut-scene is over; the tests open close-ups and use items from there on.
constexpr const char* kArrival = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\nskip-trailer\n"
                                 "wait Screen_09.m_iCurState == 1\n";
// The second of waiting gives the close-up time to open before the next command clicks something
// inside it.
constexpr const char* kOpenZoom1 = "click Target_zoom_1\nwait 1 s\n";
constexpr const char* kOpenZoom2 = "click Target_zoom_2\nwait 1 s\n";

// The fixture shared by the tests below. Enter starts a fresh game, so a test may call it
// repeatedly in a loop and begin each round from nothing.
class Riverside : public ScreenWalk<TScreen_09, kRiverside> {
protected:
    // A new game entered straight into scene 9 with the items given.
    void Enter(const std::vector<const char*>& items = {}, int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        // A fatal assertion inside a called function ends that function alone, so the failure has
        // to be looked up here before the game is used.
        ASSERT_FALSE(HasFatalFailure());
        // Options and items go in before the state changes, so the scene finds them already in
        // place on its first entry.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        for (const char* item : items)
            Give(item);
        m_app->SetState(kRiverside, false);
        ASSERT_EQ(GameApp::GetState(), kRiverside);
    }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    // Out to the mill and back, faded in.
    void LeaveAndReturn()
    {
        m_app->SetState(kMill, false);
        m_app->SetState(kRiverside, false);
        Step(50);
    }
    // Asks for one hint and checks its three results: the returned charge flag, the widget pointed
    // at and the widget to drag to. A null name means that no such target may be set.
    void ExpectHint(bool charge, const char* pointed, const char* dragged)
    {
        THintManager& hints = m_app->m_HintManager;
        // Both targets are set to -1 before the hint is asked for. Without this a position left by
        // an earlier hint could pass for a new one, and the checks for no point and no drag would
        // have nothing to compare with.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        EXPECT_EQ(Hint(), charge);
        if (pointed != nullptr) {
            EXPECT_TRUE(Covers(pointed, hints.m_HintTarget)) << "pointed at " << pointed;
        } else {
            EXPECT_EQ(hints.m_HintTarget[0], -1.0f) << "a point";
        }
        if (dragged != nullptr) {
            EXPECT_TRUE(Covers(dragged, hints.m_DragTarget)) << "dragged to " << dragged;
        } else {
            EXPECT_EQ(hints.m_DragTarget[0], -1.0f) << "a drag";
        }
    }
    // Out and back with the dagger after the arrival: the net cut-scene,
    // skipped.
    void PlayNet()
    {
        LeaveAndReturn();
        // The flag shows that the net is due, not that the dagger is held, since it is set without
        // the dagger too. The played flag in the script below proves that the cut-scene ran.
        ASSERT_TRUE(Scene().m_bTrailer2Playing);
        Play("skip-trailer\nwait Screen_09.m_bTrailer2Played == 1\n");
    }
    // Saves the running game under the test's home directory and returns the file's whole text,
    // ready for LoadWith to edit. Bytes are read unformatted, so white space is kept.
    std::string SaveText(const char* name)
    {
        const std::string path = m_home.String() + "/" + name;
        EXPECT_TRUE(m_app->Save(path.c_str()));
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The save with one attribute of the scene's element replaced, loaded.
    void LoadWith(std::string text, const std::string& attribute, const std::string& value)
    {
        // The equals sign and quote belong to the search, so a longer name that begins the same
        // way does not match. For m_iDaggerUsed the search text has 15 characters, the value
        // starts at at + 15, and a saved "0" gives a length of 1 to replace.
        const std::string from = attribute + "=\"";
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << attribute;
        const size_t end = text.find('"', at + from.size());
        text.replace(at + from.size(), end - at - from.size(), value);
        const std::string path = m_home.String() + "/edited.xml";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load opens it.
        std::ofstream(path, std::ios::binary) << text;
        // The running game is reset first, so that the values checked after the load come from the
        // file and are not left over from play.
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
    }
};

// --- Arriving: the cut-scenes and the bar -------------------------------------------------

TEST_F(Riverside, TheArrivalPlaysOnceAndBringsTheBarBackSoTheSunWorksAtOnce)
{
    Enter({"inventory_sun", "inventory_dagger"});
    Play(kFadeIn);
    // The back widgets tell the two cut-scenes apart: T091_back is there while the arrival runs,
    // T092_back while the net runs.
    ASSERT_NE(Find("T091_back"), nullptr);
    EXPECT_EQ(Find("T092_back"), nullptr);
    EXPECT_EQ(Music(), 27);
    EXPECT_EQ(Ambience(), 14);
    EXPECT_EQ(CountPlayed("SE_cutscene_screen_9_sfx"), 1);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    Play("skip-trailer\nwait Screen_09.m_iCurState == 1\n");
    // The first visit plays the arrival only, the dagger held or not.
    EXPECT_FALSE(Scene().m_bTrailer2Playing);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    // No extra wait after the arrival: the sun can be taken from the bar only if the bar is really
    // back, so this checks more than the flag above.
    Play(std::string(kOpenZoom2) + "use inventory_sun on z2_Target_use_book_key\n");
    EXPECT_TRUE(Scene().m_bSunUsed);
    EXPECT_FALSE(Has("inventory_sun"));
    EXPECT_EQ(Message(), "A hiding place? I could find a better use for this flask.");
    EXPECT_TRUE(IsPickable("z2_empty_flask"));
}

// Runs the same return to the bank twice, with and without the dagger. The due flag is set in both
// rounds; the widget, the hidden bar and the sound have to follow the dagger.
TEST_F(Riverside, BackAfterTheArrivalTheDaggerBringsTheNetWhoseEndMakesItATarget)
{
    struct Case {
        const char* name;
        bool dagger;
    } const cases[] = {{"with the dagger", true}, {"without", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(std::string(kArrival));
        // Given after the arrival, so the coming return is the first entry to the scene that finds
        // the dagger in the bar.
        if (c.dagger)
            Give("inventory_dagger");
        // Both cut-scenes play the same sound. The arrival's call has to be cleared, or the count
        // below would be one too high in both rounds.
        m_pSounds->m_Calls.clear();
        LeaveAndReturn();
        // Due from the way out; it catches only a player with the dagger.
        EXPECT_TRUE(Scene().m_bTrailer2Playing);
        EXPECT_EQ(Find("T091_back"), nullptr);
        EXPECT_EQ(Find("T092_back") != nullptr, c.dagger);
        EXPECT_EQ(m_app->m_Inventory.IsHudHidden(), c.dagger);
        EXPECT_EQ(CountPlayed("SE_cutscene_screen_9_sfx"), c.dagger ? 1 : 0);
        EXPECT_FALSE(Scene().IsTarget("Target_use_dagger"));
        if (!c.dagger)
            continue;
        // The net runs under the same music number as the arrival.
        EXPECT_EQ(Music(), 27);
        Play("skip-trailer\nwait Screen_09.m_bTrailer2Played == 1\n");
        EXPECT_TRUE(Scene().IsTarget("Target_use_dagger"));
        EXPECT_TRUE(Playing("screen\\screen_09\\ch1.xml"));
        EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
        // A click with nothing held, which gives the remark and leaves the net uncut.
        Click("Target_use_dagger");
        EXPECT_EQ(Message(), "I am catched with the net.");
        // Played once: the next visit starts nothing.
        LeaveAndReturn();
        EXPECT_EQ(Find("T092_back"), nullptr);
        EXPECT_TRUE(Scene().IsTarget("Target_use_dagger"));
    }
}

// The pause's Exit and Play keep the moment: back in the scene so, the net
// is not yet due; out to the mill and back, it catches the player.
TEST_F(Riverside, AnExitAndPlayAfterTheArrivalBringNoNetLeavingAndComingBackDoes)
{
    Enter({"inventory_dagger"});
    Play(std::string(kArrival));
    Play("save-reload\n");
    ASSERT_EQ(GameApp::GetState(), kRiverside);
    // Enough frames for a cut-scene to start if the reload had wrongly counted as a return to the
    // scene.
    Step(60);
    EXPECT_FALSE(Scene().m_bTrailer2Playing);
    EXPECT_EQ(Find("T092_back"), nullptr);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    PlayNet();
    EXPECT_TRUE(Scene().IsTarget("Target_use_dagger"));
}

TEST_F(Riverside, ASaveDuringTheArrivalPlaysItAgainAfterTheLoad)
{
    Enter();
    Play(kFadeIn);
    ASSERT_NE(Find("T091_back"), nullptr);
    const std::string path = m_home.String() + "/arrival.xml";
    // Saved while m_iCurState is still 0. The state changes to 1 at the arrival's end, so the
    // loaded game has to begin the cut-scene again and not skip past it.
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    ASSERT_EQ(GameApp::GetState(), kRiverside);
    Step(60);
    EXPECT_EQ(Scene().m_iCurState, 0);
    EXPECT_NE(Find("T091_back"), nullptr);
    Play("skip-trailer\nwait Screen_09.m_iCurState == 1\n");
}

TEST_F(Riverside, ANetDueFromASaveWaitsForTheArrivalsEnd)
{
    Enter({"inventory_dagger"});
    Play(kFadeIn);
    ASSERT_EQ(Scene().m_iCurState, 0);
    // The edited save combines an unfinished arrival with a net already marked as due, to show
    // which of the two goes first.
    LoadWith(SaveText("due.xml"), "m_bTrailer2Playing", "1");
    Step(60);
    // One cut-scene at a time: the arrival.
    EXPECT_NE(Find("T091_back"), nullptr);
    EXPECT_EQ(Find("T092_back"), nullptr);
    Play("skip-trailer\nwait Screen_09.m_iCurState == 1\n");
    // The net does not follow straight on the arrival: it still takes a way out and back with the
    // dagger.
    PlayNet();
    EXPECT_TRUE(Scene().IsTarget("Target_use_dagger"));
}

// --- Click rows --------------------------------------------------------------------------------

TEST_F(Riverside, ClickRowsAnswerNothingTheWrongItemAndTheRightOne)
{
    using T = TScreen_09;
    struct Case {
        int closeUp;          // 0: the bank
        const char* hold;     // "": nothing held
        const char* widget;
        const char* message;  // "": none
        bool T::*flag;        // the step the widget waits for
        // The value expected in the flag after the click, so the rows with the wrong item also
        // prove that nothing was used up.
        bool done;
    } const cases[] = {
        {2, "", "z2_Target_use_book_key", "Hmm... It's locked.", &T::m_bSunUsed, false},
        {2, "inventory_dagger", "z2_Target_use_book_key", "", &T::m_bSunUsed, false},
        {1, "", "z1_Target_use_knife", "What a mess. Maybe, I could cut this weed by something sharp enough.",
         nullptr, false},
        {1, "inventory_sun", "z1_Target_use_knife", "", nullptr, false},
        {1, "", "z1_Target_8_balls", "If I need a ball bearing I'd better collect all scattered balls first.",
         nullptr, false},
        {1, "inventory_dagger", "z1_Target_8_balls", "", nullptr, false},
        {1, "", "z1_Target_use_tube", "How can I pour gas out of such small hole?", &T::m_bEmptyFlaskUsed, false},
        // The flask before the tube: the remark, and the flask stays.
        {1, "inventory_empty_flask", "z1_Target_use_tube", "I'd better put a tube here to pour gas through it.",
         &T::m_bEmptyFlaskUsed, false},
        {2, "inventory_sun", "z2_Target_use_book_key", "A hiding place? I could find a better use for this flask.",
         &T::m_bSunUsed, true},
        // An exit with an item held goes nowhere.
        {0, "inventory_dagger", "Target_Back", "", nullptr, false},
        {0, "inventory_dagger", "Target_p1", "", nullptr, false},
    };
    // All rows share this one game, so their order matters. The sun's successful use comes after
    // the two rows that need the book still locked, because it sets m_bSunUsed for the rest of the
    // test.
    Enter({"inventory_sun", "inventory_dagger", "inventory_empty_flask"});
    // The cover is opened before the rows begin, since the rows on z1_Target_use_tube need what
    // lies behind it.
    Play(std::string(kArrival) + kOpenZoom1 + "click z1_ani_open\nwait anim screen\\screen_09\\zoom_1\\z1_open.xml\n"
         "close-zoom\nwait 1 s\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " on " + c.widget);
        // Cleared for each row, so that an expected empty message cannot be spoiled by the remark
        // of the row before.
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.closeUp != 0)
            Play("click Target_zoom_" + std::to_string(c.closeUp) + "\nwait 1 s\n");
        if (*c.hold != '\0')
            Click(c.hold);
        // Checks that the click really took the item from the bar. With an empty hold it checks
        // that the pointer is free, as the rows without an item require.
        ASSERT_EQ(Carried(), c.hold);
        Click(c.widget);
        EXPECT_EQ(Message(), c.message);
        if (c.flag != nullptr) {
            EXPECT_EQ(Scene().*c.flag, c.done);
        }
        // No row may cut the weed or count a ball, not even those that click these targets.
        EXPECT_EQ(Scene().m_iDaggerUsed, 0);
        EXPECT_EQ(Scene().m_iBallCntUsed, 0);
        // A change of scene may take some frames. They have to pass before the state can show that
        // an exit was not taken.
        Step(10);
        EXPECT_EQ(GameApp::GetState(), kRiverside);
        // Lets go of an item still held, so that the next row starts with an empty pointer.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        Step(50);
        if (c.closeUp != 0)
            Play("close-zoom\nwait 1 s\n");
    }
    EXPECT_TRUE(Has("inventory_empty_flask"));
    EXPECT_TRUE(Has("inventory_dagger"));
}

// --- The dagger: the weed and the net, in either order --------------------------------------

TEST_F(Riverside, TheDaggerLeavesTheBarOnlyAfterTheWeedsTwoCutsAndTheNet)
{
    constexpr const char* kWeed =
        "click Target_zoom_1\nwait 1 s\nuse inventory_dagger on z1_Target_use_knife\n"
        "wait anim screen\\screen_09\\zoom_1\\z1_use_knife1.xml\n";
    // The second cut is a plain click because the first leaves the dagger on the pointer. The
    // close-up is shut at the end, so the net on the bank can be reached next.
    constexpr const char* kSecondCut =
        "click z1_Target_use_knife\nwait anim screen\\screen_09\\zoom_1\\z1_use_knife2.xml\nclose-zoom\nwait 1 s\n";
    constexpr const char* kNet = "use inventory_dagger on Target_use_dagger\nwait anim screen\\screen_09\\use_knife.xml\n";
    for (const bool weedFirst : {true, false}) {
        SCOPED_TRACE(weedFirst ? "weed, then net" : "net, then weed");
        Enter({"inventory_dagger"});
        Play(kArrival);
        if (weedFirst) {
            Play(kWeed);
            // The first cut keeps the dagger on the pointer.
            EXPECT_EQ(Scene().m_iDaggerUsed, 1);
            EXPECT_EQ(Carried(), "inventory_dagger");
            EXPECT_FALSE(IsPickable("z1_old_necklace"));
            Play(kSecondCut);
            EXPECT_EQ(Scene().m_iDaggerUsed, 2);
            // The pointer is free after the second cut, yet the dagger stays in the bar because
            // the net still needs it.
            EXPECT_EQ(Carried(), "");
            EXPECT_TRUE(Playing("screen\\screen_09\\zoom_1\\z1_use_knife2.xml") ||
                        !Scene().IsTarget("z1_Target_use_knife"));
            EXPECT_FALSE(Scene().IsTarget("z1_Target_use_knife"));
            EXPECT_TRUE(Has("inventory_dagger"));
            PlayNet();
            Play(kNet);
        } else {
            PlayNet();
            Play(kNet);
            // Two names that are easily confused: m_bDaggerUsed is set by cutting the net, while
            // m_iDaggerUsed counts the weed's cuts from 0 to 2. The dagger leaves the bar when the
            // first is true and the second is 2.
            EXPECT_TRUE(Scene().m_bDaggerUsed);
            EXPECT_FALSE(Scene().IsTarget("Target_use_dagger"));
            EXPECT_TRUE(Has("inventory_dagger"));
            Play(std::string(kWeed) + kSecondCut);
        }
        EXPECT_FALSE(Has("inventory_dagger"));
        EXPECT_EQ(CountPlayed("SE_s9z1_use_knife"), 2);
        EXPECT_EQ(CountPlayed("SE_s9_use_knife"), 1);
        // Both orders end with the close-up shut, so it is opened again to see that the second cut
        // has freed the necklace.
        Play("click Target_zoom_1\nwait 1 s\n");
        EXPECT_TRUE(IsPickable("z1_old_necklace"));
    }
}

// --- Close-up 1: the balls, the tail ------------------------------------------------------------

TEST_F(Riverside, BallsAreNumberedByTheCountAndABallPutInTwiceCountsOnce)
{
    Enter();
    // Ball 5 goes in first, so that its number and the count differ. The flag bit follows the
    // ball, 1 << 5 = 32, while the animation follows the count and is number 1.
    Play(std::string(kArrival) + kOpenZoom1 + "carry z1_u_ball_5 to z1_Target_8_balls\n");
    EXPECT_EQ(Scene().m_iBallCntUsed, 1);
    EXPECT_EQ(Scene().m_iBallFlagsUsed, 1 << 5);
    EXPECT_TRUE(Playing("screen\\screen_09\\zoom_1\\z1_ani_ball_1.xml"));
    EXPECT_FALSE(Playing("screen\\screen_09\\zoom_1\\z1_ani_ball_5.xml"));
    EXPECT_FALSE(Visible("z1_u_ball_5"));
    EXPECT_EQ(Carried(), "");
    Play("wait anim screen\\screen_09\\zoom_1\\z1_ani_ball_1.xml\n");

    // Ball 5 keeps its target: shown again and put in again, it counts no
    // second time and plays no second animation.
    TScene::ShowWidget("z1_u_ball_5", true);
    Play("carry z1_u_ball_5 to z1_Target_8_balls\n");
    EXPECT_EQ(Scene().m_iBallCntUsed, 1);
    EXPECT_FALSE(Playing("screen\\screen_09\\zoom_1\\z1_ani_ball_2.xml"));
    EXPECT_EQ(CountPlayed("SE_s9z1_ani_ball"), 1);
    EXPECT_EQ(Carried(), "");

    // With ball 5 already in, these five bring the count from 1 to 6. The bearing must not be
    // pickable at any of these steps and must still accept balls.
    for (int n : {1, 2, 3, 4, 6}) {
        Play("carry z1_u_ball_" + std::to_string(n) + " to z1_Target_8_balls\n");
        EXPECT_FALSE(IsPickable("z1_bearing_balls"));
        EXPECT_TRUE(Scene().IsTarget("z1_Target_8_balls"));
    }
    Play("carry z1_u_ball_7 to z1_Target_8_balls\n");
    EXPECT_EQ(Scene().m_iBallCntUsed, 7);
    // 0xFE is bits 1 to 7, one for each ball; bit 0 belongs to none. With a count of 7 the bearing
    // can be picked up at once, while the last ball's animation is still playing.
    EXPECT_EQ(Scene().m_iBallFlagsUsed, 0xFE);
    EXPECT_TRUE(Playing("screen\\screen_09\\zoom_1\\z1_ani_ball_7.xml"));
    EXPECT_TRUE(IsPickable("z1_bearing_balls"));
    EXPECT_FALSE(Scene().IsTarget("z1_Target_8_balls"));
}

// The handler reads the ball's number from the widget's name. The names tried are one past the
// end, one before the start, a letter and no character at all.
TEST_F(Riverside, ABallNameOutsideOneToSevenDoesNothingOnTheBearing)
{
    Enter();
    Play(std::string(kArrival) + kOpenZoom1);
    for (const char* name : {"z1_u_ball_8", "z1_u_ball_0", "z1_u_ball_x", "z1_u_ball_"}) {
        SCOPED_TRACE(name);
        hxWidget* ball = Find("z1_u_ball_1");
        ASSERT_NE(ball, nullptr);
        // A real ball is renamed for the click and gets its name back afterwards, since the next
        // round looks it up as z1_u_ball_1 again.
        ball->SetName(name);
        m_app->m_Cursor.AttachItem(ball, 2, false);
        Click("z1_Target_8_balls");
        // The ball is taken off the pointer by hand, because a refused name gives no promise that
        // the click has done it.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        ball->SetName("z1_u_ball_1");
        EXPECT_EQ(Scene().m_iBallCntUsed, 0);
        EXPECT_EQ(Scene().m_iBallFlagsUsed, 0);
    }
}

TEST_F(Riverside, CloseUp1EmptiesWithItsThirdItemInAnyOrder)
{
    // Each of the three items comes last in one of the orders, so the closing cannot depend on one
    // particular item.
    const std::vector<std::vector<const char*>> orders = {
        {"z1_old_necklace", "z1_gas_flask", "z1_bearing_balls"},
        {"z1_gas_flask", "z1_bearing_balls", "z1_old_necklace"},
        {"z1_bearing_balls", "z1_old_necklace", "z1_gas_flask"},
    };
    std::string balls;
    for (int n = 1; n <= 7; ++n)
        balls += "carry z1_u_ball_" + std::to_string(n) + " to z1_Target_8_balls\n";
    for (const std::vector<const char*>& order : orders) {
        SCOPED_TRACE(std::string("last ") + order.back());
        Enter({"inventory_dagger", "inventory_empty_flask"});
        // Prepares all three items. The cover comes before the tube and the tube before the flask,
        // as the flask alone gets a remark and is not used. The two waits at the end let the last
        // ball and the second cut finish before anything is picked up.
        Play(std::string(kArrival) + kOpenZoom1 + "click z1_ani_open\n"
             "wait anim screen\\screen_09\\zoom_1\\z1_open.xml\ncarry z1_u_tube to z1_Target_use_tube\n"
             "use inventory_empty_flask on z1_Target_use_tube\n"
             "use inventory_dagger on z1_Target_use_knife\nclick z1_Target_use_knife\n" +
             balls + "wait anim screen\\screen_09\\zoom_1\\z1_ani_ball_7.xml\n"
             "wait anim screen\\screen_09\\zoom_1\\z1_use_knife2.xml\n");
        EXPECT_FALSE(Visible("z1_u_tube"));
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_FALSE(m_app->m_pZoomFrame->IsTailPlaying());
            EXPECT_TRUE(Visible("Particle_zoom_1"));
            Click(order[i]);
            const bool last = i + 1 == order.size();
            // The tail has to start with the third item and no sooner: for i = 0 and 1 last is
            // false, for i = 2 it is true. The entry on the bank stops being a target at that same
            // click.
            EXPECT_EQ(m_app->m_pZoomFrame->IsTailPlaying(), last);
            EXPECT_EQ(Scene().IsTarget("Target_zoom_1"), !last);
        }
        // There is no close-zoom here: the close-up has to shut by itself once its tail is over.
        Play("wait Screen_09.m_bZoom1 == 0\nwait 1 s\n");
        EXPECT_FALSE(Visible("Particle_zoom_1"));
        for (const char* item : {"inventory_old_necklace", "inventory_gas_flask", "inventory_bearing_balls"})
            EXPECT_TRUE(Has(item)) << item;
    }
}

// --- Hints and work ------------------------------------------------------------------------------

TEST_F(Riverside, CloseUp2OpenWithoutTheSunClosesAndTheHintGoesOnToTheScene)
{
    Enter();
    Play(std::string(kArrival) + kOpenZoom2);
    // Close-up 1's cover waits: its entry is pointed at, the charge kept.
    ExpectHint(false, "Target_zoom_1", nullptr);
    EXPECT_FALSE(Scene().m_bZoom2);
    // m_bZoom2 is already false at the hint, but the widgets need this time to go.
    Play("wait 1 s\n");
    EXPECT_FALSE(Visible("z2_Target_use_book_key"));
}

// Each row puts the scene into one stage of the close-up by writing its flags, without playing the
// steps before it, and then asks for a single hint.
TEST_F(Riverside, TheHintFollowsCloseUp1StepByStep)
{
    using T = TScreen_09;
    struct Case {
        const char* name;
        std::vector<bool T::*> done;
        int balls;  // bits 1..n set
        // Goes to m_iDaggerUsed: 1 means that the weed has been cut once and needs the second cut.
        int cuts;
        const char* items;  // "d": the dagger, "f": the empty flask
        bool charge;
        const char* pointed;
        const char* dragged;
        bool stillOpen;
    } const cases[] = {
        {"the cover", {}, 0, 0, "", true, "z1_ani_open", nullptr, true},
        {"the tube", {&T::m_bZ1AniOpenUsed}, 0, 0, "", true, "z1_u_tube", "z1_Target_use_tube", true},
        {"the flask held", {&T::m_bZ1AniOpenUsed, &T::m_bTubeUsed}, 0, 0, "f", true, "z1_Target_use_tube", nullptr,
         true},
        {"the first ball left", {&T::m_bZ1AniOpenUsed, &T::m_bTubeUsed}, 3, 0, "", true, "z1_u_ball_4",
         "z1_Target_8_balls", true},
        {"the weed with the dagger",
         {&T::m_bZ1AniOpenUsed, &T::m_bTubeUsed, &T::m_bBearingBallsTaken}, 7, 1, "d", true, "z1_Target_use_knife",
         nullptr, true},
        {"the weed without: the close-up closes, the bank has nothing",
         {&T::m_bZ1AniOpenUsed, &T::m_bTubeUsed, &T::m_bBearingBallsTaken, &T::m_bSunUsed, &T::m_bEmptyFlaskTaken},
         7, 1, "", false, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        // One letter for each item: d gives the dagger and any other letter the empty flask.
        for (const char* item = c.items; *item != '\0'; ++item)
            Give(*item == 'd' ? "inventory_dagger" : "inventory_empty_flask");
        Play(std::string(kArrival) + kOpenZoom1);
        for (bool T::*flag : c.done)
            Scene().*flag = true;
        // Three balls set bits 1, 2 and 3, which is 2 + 4 + 8 = 14, so ball 4 is the first one
        // left for the hint. The count is written separately below and has to agree with the bits.
        for (int n = 1; n <= c.balls; ++n)
            Scene().m_iBallFlagsUsed |= 1 << n;
        Scene().m_iBallCntUsed = c.balls;
        Scene().m_iDaggerUsed = c.cuts;
        // The flags were written directly, so the widgets have to be brought into line with them
        // before the hint is asked for.
        Scene().RefreshSceneWidgets();
        ExpectHint(c.charge, c.pointed, c.dragged);
        // Without the dagger the weed cannot be cut, so in the last row the hint leaves the
        // close-up as well as pointing at nothing.
        EXPECT_EQ(Scene().m_bZoom1, c.stillOpen);
    }
}

TEST_F(Riverside, TheNetIsNeitherWorkNorAHintUntilItsCutSceneHasShownIt)
{
    Enter({"inventory_dagger"});
    Play(kArrival);
    using T = TScreen_09;
    // Everything else done.
    for (bool T::*flag : {&T::m_bZ1AniOpenUsed, &T::m_bTubeUsed, &T::m_bEmptyFlaskUsed, &T::m_bGasFlaskTaken,
                          &T::m_bBearingBallsTaken, &T::m_bOldNecklaceTaken, &T::m_bSunUsed,
                          &T::m_bEmptyFlaskTaken})
        Scene().*flag = true;
    // All seven balls in and both cuts made. With the flags above, the net is the one step of this
    // scene that remains.
    Scene().m_iBallFlagsUsed = 0xFE;
    Scene().m_iBallCntUsed = 7;
    Scene().m_iDaggerUsed = 2;
    // The dagger is held and the net is uncut, yet neither the work query nor the hint may give
    // away what the player has not seen.
    EXPECT_FALSE(Work(0));
    ExpectHint(false, nullptr, nullptr);
    PlayNet();
    EXPECT_TRUE(Work(0));
    ExpectHint(true, "Target_use_dagger", nullptr);
    // The weed is already cut twice, so this last use also takes the dagger out of the bar.
    Play("use inventory_dagger on Target_use_dagger\n");
    EXPECT_FALSE(Work(0));
    EXPECT_FALSE(Has("inventory_dagger"));
}

// A step that needs an item from the bar is work only while that item is held. Opening the cover
// and picking up the flask need none, so they count with an empty bar.
TEST_F(Riverside, TheWorkQueryReadsItemsForTheToolStepsAndItsFlagsAskThePuzzleAndTheMill)
{
    using T = TScreen_09;
    struct Case {
        const char* name;
        std::vector<bool T::*> undone;
        const char* item;
        bool work;
    } const cases[] = {
        {"nothing left", {}, nullptr, false},
        {"the cover", {&T::m_bZ1AniOpenUsed}, nullptr, true},
        {"the sun not used, no sun", {&T::m_bSunUsed, &T::m_bEmptyFlaskTaken}, nullptr, false},
        {"the sun not used, the sun held", {&T::m_bSunUsed, &T::m_bEmptyFlaskTaken}, "inventory_sun", true},
        {"the flask not filled, no flask", {&T::m_bEmptyFlaskUsed, &T::m_bGasFlaskTaken}, nullptr, false},
        {"the flask not filled, the flask held", {&T::m_bEmptyFlaskUsed, &T::m_bGasFlaskTaken},
         "inventory_empty_flask", true},
        {"the empty flask not taken", {&T::m_bEmptyFlaskTaken}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        if (c.item != nullptr)
            Give(c.item);
        Play(kArrival);
        // Sets everything as done first and then takes back the row's steps, so that a result of
        // true can come from nothing else in this scene.
        for (bool T::*flag : {&T::m_bZ1AniOpenUsed, &T::m_bTubeUsed, &T::m_bEmptyFlaskUsed, &T::m_bGasFlaskTaken,
                              &T::m_bBearingBallsTaken, &T::m_bOldNecklaceTaken, &T::m_bSunUsed,
                              &T::m_bEmptyFlaskTaken})
            Scene().*flag = true;
        for (bool T::*flag : c.undone)
            Scene().*flag = false;
        Scene().m_iBallFlagsUsed = 0xFE;
        Scene().m_iBallCntUsed = 7;
        Scene().m_iDaggerUsed = 2;
        EXPECT_EQ(Work(0), c.work);
    }
    // The scene's own work answers before its ways; the visited list keeps
    // it from answering twice.
    std::vector<int> visited{109};
    // The closed cover is certain work, so the false below can come only from the visited list and
    // not from a finished scene.
    Scene().m_bZ1AniOpenUsed = false;
    EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    std::vector<int> walk;
    // With an empty list the same question is answered with true, and the scene leaves its number
    // in the list.
    EXPECT_TRUE(Scene().HasSomethingToDo(walk, 0));
    EXPECT_EQ(walk, std::vector<int>{109});
    // The reachable-scene walk adds this scene only.
    std::vector<int> ids;
    Scene().CollectReachableScenes(ids);
    // A second call on the same list must not add the number again.
    Scene().CollectReachableScenes(ids);
    EXPECT_EQ(ids, std::vector<int>{109});
}

// --- The refresher -----------------------------------------------------------------------------

TEST_F(Riverside, TheRefresherFollowsTheFlagsAndThePuzzlesRewardsAndSparklesOffHideEveryOne)
{
    Enter();
    Play(kArrival);
    EXPECT_TRUE(Visible("Particle_p1"));
    EXPECT_TRUE(Visible("Particle_rope"));
    EXPECT_TRUE(Visible("Particle_zoom_1"));
    EXPECT_TRUE(Visible("Particle_zoom_2"));
    // One of the puzzle's two rewards is not enough: its sparkle stays until the jack and the
    // nippers are both taken.
    ASSERT_TRUE(SetSceneMember<bool>("Screen_09P1.m_bJackTaken", true));
    Scene().RefreshSceneWidgets();
    EXPECT_TRUE(Visible("Particle_p1"));
    ASSERT_TRUE(SetSceneMember<bool>("Screen_09P1.m_bNippersTaken", true));
    // Several changes are made before one refresh. Close-up 1 keeps its sparkle although the weed
    // is cut, since none of its three items has been taken.
    Scene().m_iDaggerUsed = 2;
    Scene().m_bEmptyFlaskTaken = true;
    Scene().RefreshSceneWidgets();
    EXPECT_FALSE(Visible("Particle_p1"));
    EXPECT_FALSE(Visible("Particle_rope"));
    EXPECT_TRUE(Visible("Particle_zoom_1"));
    EXPECT_FALSE(Visible("Particle_zoom_2"));

    // A new game with nothing done, where the first half of the test saw all four sparkles. The
    // option alone has to hide them here.
    Enter({}, kNoSparkles);
    Play(kArrival);
    for (const char* sparkle : {"Particle_p1", "Particle_rope", "Particle_zoom_1", "Particle_zoom_2"})
        EXPECT_FALSE(Visible(sparkle)) << sparkle;
}

TEST_F(Riverside, ThePuzzlesAchievementsAreAnnouncedOnceBackOnTheBank)
{
    Enter();
    Play(kArrival);
    // Writes an achievement bit into the puzzle's own scene object, as if it had been earned
    // there. The riverside has to announce it on the next entry.
    Other(kCylinders).m_iAchievementBits = 2048;
    m_pSounds->m_Calls.clear();
    LeaveAndReturn();
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
    // The bits are cleared once announced, which is why the second return adds no sound. The
    // recorded calls are not cleared in between, so the count has to stay at 1.
    EXPECT_EQ(Other(kCylinders).m_iAchievementBits, 0);
    LeaveAndReturn();
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
}

// --- The save ------------------------------------------------------------------------------------

TEST_F(Riverside, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsAndComesBack)
{
    Enter({"inventory_dagger"});
    // Leaves values other than 0 to compare: ball 3 gives the flags 1 << 3 = 8 and a count of 1,
    // and the weed has one cut. The close-up is left open, so m_bZoom1 is saved as 1.
    Play(std::string(kArrival) + kOpenZoom1 + "carry z1_u_ball_3 to z1_Target_8_balls\n"
         "use inventory_dagger on z1_Target_use_knife\n");
    Scene().m_bTrailer2Played = true;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_09State");
    ASSERT_NE(outer, nullptr);
    // The scene's data sits in an inner element with the same name as the outer one, so the name
    // is looked up twice.
    const TiXmlElement* inner = outer->FirstChildElement("Screen_09State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // Attributes are compared with their order, up to m_fAchievementTimeGameStart; that one and
    // what follows it are left out. A new flag in the save has to be added here at its place.
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=1 m_bZoom2=0 m_bSunUsed=0 m_bEmptyFlaskTaken=0 m_iDaggerUsed=1 "
              "m_bOldNecklaceTaken=0 m_bTubeUsed=0 m_bZ1AniOpenUsed=0 m_bEmptyFlaskUsed=0 m_bGasFlaskTaken=0 "
              "m_iBallFlagsUsed=8 m_iBallCntUsed=1 m_bBearingBallsTaken=0 m_bTrailer2Playing=0 "
              "m_bTrailer2Played=1 m_bDaggerUsed=0 ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // The order of the child elements counts too, so an animation added or moved in the save
    // changes this list.
    EXPECT_EQ(children,
              "ch1 use_knife z1_use_knife1 z1_use_knife2 z1_open z1_use_tube z1_use_empty_flask z1_ani_ball_1 "
              "z1_ani_ball_2 z1_ani_ball_3 z1_ani_ball_4 z1_ani_ball_5 z1_ani_ball_6 z1_ani_ball_7 "
              "z2_use_book_key HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    // Read by name before a single frame has run, then checked again on the scene itself after the
    // steps below.
    EXPECT_EQ(GetSceneMember<int>("Screen_09.m_iDaggerUsed"), 1);
    EXPECT_TRUE(GetSceneMember<bool>("Screen_09.m_bTrailer2Played"));
    Step(60);
    EXPECT_TRUE(Scene().m_bZoom1);
    EXPECT_EQ(Scene().m_iBallFlagsUsed, 8);
    EXPECT_EQ(Scene().m_iBallCntUsed, 1);
    // The widgets follow the loaded flags: 8 hides ball 3, while ball 2, whose bit is not set, is
    // shown.
    EXPECT_FALSE(Visible("z1_u_ball_3"));
    EXPECT_TRUE(Visible("z1_u_ball_2"));
}

// Values out of range are dropped as a whole and not cut down to fit. The count is worked out from
// the flags, whatever number the save holds for it.
TEST_F(Riverside, UntrustedNumbersInTheSaveReadAsTheDefaultsAndTheCountFollowsTheBits)
{
    struct Case {
        const char* attribute;
        const char* saved;
        int dagger;
        int flags;
        int count;
    } const cases[] = {
        {"m_iDaggerUsed", "2", 2, 0, 0},
        {"m_iDaggerUsed", "3", 0, 0, 0},
        {"m_iDaggerUsed", "-1", 0, 0, 0},
        {"m_iBallFlagsUsed", "254", 0, 254, 7},
        {"m_iBallFlagsUsed", "36", 0, 36, 2},
        {"m_iBallFlagsUsed", "1", 0, 0, 0},
        {"m_iBallFlagsUsed", "256", 0, 0, 0},
        {"m_iBallFlagsUsed", "-2", 0, 0, 0},
        {"m_iBallCntUsed", "8", 0, 0, 0},
        {"m_iBallCntUsed", "5", 0, 0, 0},
        {"m_iBallCntUsed", "-4", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.saved);
        Enter();
        Play(kArrival);
        LoadWith(SaveText("untrusted.xml"), c.attribute, c.saved);
        // The flags-only read every scene gets on a load checks them too.
        EXPECT_EQ(GetSceneMember<int>("Screen_09.m_iDaggerUsed"), c.dagger);
        EXPECT_EQ(GetSceneMember<int>("Screen_09.m_iBallFlagsUsed"), c.flags);
        EXPECT_EQ(GetSceneMember<int>("Screen_09.m_iBallCntUsed"), c.count);
        // After these frames the scene itself has to hold the same values as the first read.
        Step(60);
        EXPECT_EQ(Scene().m_iDaggerUsed, c.dagger);
        EXPECT_EQ(Scene().m_iBallCntUsed, c.count);
    }
    // Six balls in by the bits: the seventh is the last, with its animation.
    Enter();
    Play(kArrival);
    // 126 is 2 + 4 + 8 + 16 + 32 + 64, bits 1 to 6. The saved count is still 0, so if it were
    // believed, ball 7 would count as the first and play animation 1.
    LoadWith(SaveText("six.xml"), "m_iBallFlagsUsed", "126");
    Step(60);
    Play(std::string(kOpenZoom1) + "carry z1_u_ball_7 to z1_Target_8_balls\n");
    EXPECT_EQ(Scene().m_iBallCntUsed, 7);
    EXPECT_TRUE(Playing("screen\\screen_09\\zoom_1\\z1_ani_ball_7.xml"));
    EXPECT_TRUE(IsPickable("z1_bearing_balls"));
}

} // namespace
} // namespace SceneTest
