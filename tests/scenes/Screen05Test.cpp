// Scene 5, the frozen explosion, on the whole demo data through the window
// system: the stage path from the frozen street to the release, each
// channel closed early and reopened, the chronometer carried in, Teodor
// before and after the watchmaker, the shield and the release in their
// turn, trailers started again after leaving, the shards in two orders and
// the repair's way back, the shard animations restored from a save, a shard
// of no known number, the saved count's range, the save element, the hint
// chain stage by stage, the work query and the reachable scenes.

#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneMembers.h"
#include "gameplay/Inventory.h"
#include "gameplay/Trailer.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_05.h"

namespace SceneTest {
namespace Screen05Cases {

// The state number this scene runs under. SetState enters it directly, and the load tests compare
// GetState with it to make sure that the save came back into this scene.
constexpr TGameState kExplosion = 16;
// The neighbouring state. The helpers step out to it and back to make the scene run its entrance
// again, and the finished repair and the back button both end here ("wait state 15").
constexpr TGameState kFruitStreet = 15;
// A script step for Play. It ends in a newline because steps are joined by plain concatenation, so
// a step without one would run into the next.
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
// A flag of scene 7, reached by its member path. Setting it stands for the watchmaker being on his
// way; this scene acts on it at its next entrance, not at the moment it is set.
constexpr const char* kFerrisLeft = "Screen_07.m_bTrailerPlayed9";
constexpr const char* kNeedShield = "I need to find a shield for Teodor before I fire up the time again.";
constexpr const char* kDistortion = "I feel time distortion here...";
constexpr const char* kButton = "GAMEMENU_L_SS_button";

// The street's frozen loops are numbered from the second on: Frozen(1) gives C_loop_frozen.xml and
// Frozen(2) gives C_loop_frozen2.xml. The number follows the street's progress, with loop 2 after
// the echoes, 3 after the reverse game, 4 after the shield and 5 after the release.
std::string Frozen(int n)
{
    return std::string("screen\\screen_05\\C_loop_frozen") + (n == 1 ? "" : std::to_string(n)) + ".xml";
}

std::string ShardFile(int n)
{
    return "screen\\screen_05\\zoom_2\\chrono_p" + std::to_string(n) + ".xml";
}

// The same string serves as the inventory item's name and as the widget name in "use ... on ..."
// steps, so both must keep this form. Valid numbers are 1 to 5.
std::string Shard(int n)
{
    return "inventory_chronometer_shard_" + std::to_string(n);
}

// The four things of a channel found, from its start.
std::string FindAll(const char* folder)
{
    // The folder, "chrono" or "chrono_R", picks the channel whose opening animation is waited for
    // before the first click. The item widgets have the same names in both channels, so the clicks
    // below need no folder.
    std::string steps = std::string("wait anim screen\\screen_05\\") + folder + "\\C_Start.xml\n";
    for (int n = 1; n <= 4; ++n)
        steps += "click C_Target_item_" + std::to_string(n) + "\n";
    return steps;
}

// Fixture with shortcuts to the scene's stages. EchoesDone, FerrisDone and ReverseDone play the
// real steps and build on each other in that order after Enter, since each needs the stage the one
// before has left. ValveTaken and Released write the members and targets directly instead, so they
// can be used out of turn, but they give no inventory items and start no animations.
class Explosion : public ScreenWalk<TScreen_05, kExplosion> {
protected:
    // A new game entered straight into scene 5, faded in.
    void Enter()
    {
        NewGame();
        // A fatal assertion inside a helper returns from that helper alone, so the failure is
        // asked for here before m_app is used.
        ASSERT_FALSE(HasFatalFailure());
        // Set before the scene is entered, so that the entrance already runs with the default
        // options.
        m_app->GetMenu()->m_Difficulty.m_iOptions = TDifficulty::kDefaultOptions;
        m_app->SetState(kExplosion, false);
        ASSERT_EQ(GameApp::GetState(), kExplosion);
        Play(kFadeIn);
    }
    void Give(const std::string& item) { m_app->m_Inventory.AddItem(item, item, 0, false, false); }
    bool Has(const std::string& item) { return m_app->m_Inventory.HasItem(item); }
    // Some things happen on entry and not while the player stands in the scene: the watchmaker's
    // arrival, the restart of an unfinished trailer and the tester's items. Tests change a flag
    // first and then call this to see its effect. The fade-in is waited out so that later clicks
    // come after it.
    void LeaveAndReturn()
    {
        m_app->SetState(kFruitStreet, false);
        m_app->SetState(kExplosion, false);
        Play(kFadeIn);
    }
    // The echoes found and the first trailer over: stage 2, Teodor caught.
    void EchoesDone()
    {
        // Dropping the chronometer on Target_SA1 opens channel 0, and the fourth find moves the
        // stage to 2 and starts trailer 0. When that trailer ends use_C plays, and the task window
        // is open once use_C is over; the 11 seconds let that pass before a test goes on.
        Play("given chrono\nchrono on Target_SA1\n" + FindAll("chrono") +
             "wait Screen_05.m_iCurState == 2\nskip-trailer\nwait Screen_05.m_bTrailerPlayed0 == 1\n"
             "wait anim screen\\screen_05\\use_C.xml\nwait 11 s\n");
    }
    // The watchmaker has come and gone: Teodor takes the chronometer.
    void FerrisDone()
    {
        // The flag must be set before the re-entry, because the entrance reads it. Then ferris1
        // plays, its end starts trailer 1, and the trailer's end sets m_bTrailerPlayed1. Needs
        // stage 2 with the first trailer over.
        ASSERT_TRUE(SetSceneMember<bool>(kFerrisLeft, true));
        LeaveAndReturn();
        Play("wait anim screen\\screen_05\\ferris1.xml\nskip-trailer\nwait Screen_05.m_bTrailerPlayed1 == 1\n");
    }
    // The reverse game over: stage 4.
    void ReverseDone()
    {
        // There is no "given chrono" here: the chronometer is still the player's from EchoesDone.
        // Target_SA_b accepts it only after FerrisDone.
        Play("chrono on Target_SA_b\n" + FindAll("chrono_R") +
             "wait Screen_05.m_iCurState == 4\nwait anim screen\\screen_05\\use_R_C.xml\n");
    }
    // The valve taken as the wheel gives it: the shield is a target.
    void ValveTaken()
    {
        // m_bLeatherGloveTaken is the flag that clicking z1_valve sets, so here it means that the
        // valve is taken. The target changes are the ones the wheel test reaches by play, and
        // RefreshSceneWidgets brings the visible widgets in line with them. The valve itself is
        // not put in the inventory.
        Scene().m_bScrewDriverUsed = Scene().m_bLeatherGloveTaken = true;
        Scene().RemoveTargetObject("z1_Target_wheel");
        Scene().RemoveTargetObject("Target_zoom_1");
        Scene().AddTargetObject("Target_shield", 2);
        Scene().RefreshSceneWidgets();
    }
    // Stage 5 with the part taken: zoom 2 is a zoom spot.
    void Released()
    {
        Scene().m_iCurState = 5;
        Scene().m_bShieldClicked = Scene().m_bPartChronometerTaken = true;
        // Both flags set means a finished trailer. Playing without played would mean one broken
        // off, which the next entrance would start again. TrailerPlaying and TrailerPlayed return
        // references, hence the assignment.
        for (int n = 0; n < 3; ++n)
            Scene().TrailerPlaying(n) = Scene().TrailerPlayed(n) = true;
        // The spot is already registered from the scene's start as one that just speaks, so it is
        // removed before being added with kind 14, the kind it has once the part is taken.
        Scene().RemoveTargetObject("Target_zoom_2");
        Scene().AddTargetObject("Target_zoom_2", 14);
        Scene().RefreshSceneWidgets();
    }
    // Asks for one hint and checks its result, the point, the drag and the text together. A
    // nullptr for pointed or dragged means that the hint must leave that place unset, and an empty
    // message means that it must say nothing.
    void ExpectHint(bool charge, const char* pointed, const char* dragged, const char* message = "")
    {
        THintManager& hints = m_app->m_HintManager;
        // -1 marks a place the hint did not touch. Without the reset, coordinates left by an
        // earlier hint would pass for this one's, and the nullptr checks below would fail.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        m_app->m_HintWindow.HintBoxText.clear();
        EXPECT_EQ(Hint(), charge);
        if (pointed != nullptr)
            EXPECT_TRUE(Covers(pointed, hints.m_HintTarget)) << "pointed at " << pointed;
        else
            EXPECT_EQ(hints.m_HintTarget[0], -1.0f) << "a point";
        if (dragged != nullptr)
            EXPECT_TRUE(Covers(dragged, hints.m_DragTarget)) << "dragged to " << dragged;
        else
            EXPECT_EQ(hints.m_DragTarget[0], -1.0f) << "a drag";
        // Comparing with std::string() compares the characters; comparing the pointer with ""
        // would compare addresses. An expected text goes through Msg, as the scene shows the
        // translated form.
        EXPECT_EQ(Message(), message == std::string() ? "" : Scene().Msg(message));
    }
    std::string SavePath(const char* name) { return m_home.String() + "/" + name; }
};

// --- The stage path -------------------------------------------------------------------------

TEST_F(Explosion, TheStagesRunFromTheFrozenStreetToTheReleaseAndThePart)
{
    Enter();
    // Three music numbers mark the mood along this path: 22 on the street, 24 inside a channel and
    // 19 during a trailer.
    EXPECT_EQ(Music(), 22);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_TRUE(Playing(Frozen(1)));
    EXPECT_TRUE(Scene().m_bOnceVisited);
    EXPECT_EQ(Scene().GetChronoEffectMode(), 1);
    EXPECT_FALSE(Scene().IsSubScreen());

    // The echoes: stage 1, a sub-screen with its task text.
    Play("given chrono\nchrono on Target_SA1\n");
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Task(), Scene().Msg(TScreen_05::kEchoTask));
    EXPECT_EQ(Music(), 24);
    // The channel takes the chronometer off the cursor as it opens, so nothing is carried while
    // the player searches for the items.
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(TargetKind("C_Target_chrono"), 1);
    EXPECT_EQ(TargetKind("C_Target_info"), 1);
    EXPECT_EQ(CountPlayed("SE_s5_chrono_start"), 1);
    EXPECT_TRUE(Scene().IsSubScreen());

    // Their end: stage 2, the first trailer, then the blast held back.
    Play(FindAll("chrono") + "wait Screen_05.m_iCurState == 2\n");
    EXPECT_EQ(CountPlayed("SE_s1_energy"), 1);
    // The two channels end with different sounds: the echoes with SE_s1_energy, the reverse game
    // with SE_s5_chrono_back. Checking for silence here and for one call later shows that the
    // endings are not mixed up.
    EXPECT_EQ(CountPlayed("SE_s5_chrono_back"), 0);
    EXPECT_EQ(Task(), "");
    EXPECT_TRUE(Scene().m_bTrailerPlaying0);
    EXPECT_TRUE(Playing("screen\\Trailer_05_1\\start.xml"));
    EXPECT_EQ(Music(), 19);
    // Stage 2 hands the street over from one target to the next: Target_SA1 disappears and
    // Target_SA_b takes its place, though it still refuses the chronometer until the watchmaker
    // has come.
    EXPECT_EQ(TargetKind("Target_SA_b"), 2);
    EXPECT_TRUE(Visible("Target_SA_b"));
    EXPECT_FALSE(Visible("Target_SA1"));
    Play("skip-trailer\nwait Screen_05.m_bTrailerPlayed0 == 1\n");
    // The step after the trailer starts in the trailer's end, not at the stage change, and at the
    // same time loop 2 replaces loop 1.
    EXPECT_TRUE(Playing("screen\\screen_05\\use_C.xml"));
    EXPECT_TRUE(Playing(Frozen(2)));
    EXPECT_FALSE(Playing(Frozen(1)));
    EXPECT_EQ(Property("Street_5_Time_effect_c_blow", "Color"), "0xffffffff");
    EXPECT_EQ(CountPlayed("SE_s5_usec"), 1);
    Play("wait anim screen\\screen_05\\use_C.xml\n");
    EXPECT_EQ(Message(), Scene().Msg("Teodor! That was a close one. Luckily I stopped time. If I unfreeze time once "
                                     "again the explosion will hit him. What can I do? Maybe Ferris can help."));
    EXPECT_TRUE(m_app->m_TaskWindow.IsOpen());
    EXPECT_EQ(Scene().GetChronoEffectMode(), 0);
    Play("wait 11 s\n");

    // The watchmaker, then the reverse game: stage 3 with its own text.
    FerrisDone();
    EXPECT_TRUE(Playing("screen\\screen_05\\ferris2.xml"));
    Play("chrono on Target_SA_b\n");
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_EQ(Scene().m_iChronoChannel, 1);
    EXPECT_EQ(Task(), Scene().Msg(TScreen_05::kReverseTask));
    EXPECT_TRUE(Scene().IsSubScreen());
    // Cleared so that the counts below cover the reverse game alone and not the sounds of the
    // steps before it.
    m_pSounds->m_Calls.clear();
    Play(FindAll("chrono_R") + "wait Screen_05.m_iCurState == 4\n");
    EXPECT_EQ(CountPlayed("SE_s5_chrono_back"), 1);
    EXPECT_EQ(CountPlayed("SE_s5_cat"), 1);
    EXPECT_EQ(CountPlayed("SE_s5_flower"), 1);
    EXPECT_EQ(Task(), "");
    EXPECT_EQ(TargetKind("Target_SA3"), 2);
    EXPECT_TRUE(Visible("Target_SA3"));
    Play("wait anim screen\\screen_05\\use_R_C.xml\n");
    EXPECT_TRUE(Playing(Frozen(3)));
    EXPECT_FALSE(Playing(Frozen(2)));

    // The shield (the valve shows it), then the release: stage 5.
    ValveTaken();
    Click("Target_shield");
    EXPECT_TRUE(Scene().m_bShieldClicked);
    // Kind 16 is what a target shows once the chronometer works on it: Target_SA3 turns from 2 to
    // 16 with this click, as Target_SA_b does when the watchmaker comes. Kind -1 means that the
    // name is no longer a target, so the shield can't be clicked twice.
    EXPECT_EQ(TargetKind("Target_SA3"), 16);
    EXPECT_EQ(TargetKind("Target_shield"), -1);
    EXPECT_EQ(Scene().GetChronoEffectMode(), 1);
    Play("wait anim screen\\screen_05\\shield.xml\n");
    EXPECT_TRUE(Playing(Frozen(4)));
    Play("chrono on Target_SA3\n");
    // The stage moves to 5 at the drop itself, before use_2_C has played and before the third
    // trailer starts. A save made in between therefore already holds stage 5.
    EXPECT_EQ(Scene().m_iCurState, 5);
    EXPECT_EQ(TargetKind("Target_SA3"), -1);
    EXPECT_EQ(Carried(), "");
    Play("wait anim screen\\screen_05\\use_2_C.xml\n");
    EXPECT_TRUE(Scene().m_bTrailerPlaying2);
    Play("skip-trailer\nwait Screen_05.m_bTrailerPlayed2 == 1\n");
    EXPECT_TRUE(Playing(Frozen(5)));
    EXPECT_TRUE(Playing("screen\\screen_05\\ch.xml"));
    EXPECT_TRUE(Playing("screen\\screen_05\\ch2.xml"));
    // Zoom 2 is out of reach between the release and the taking of the part; the click on
    // part_chronometer brings it back as kind 14.
    EXPECT_EQ(TargetKind("Target_zoom_2"), -1);

    // The part: shard 2, zoom 2 a zoom spot, the banner after ch3.
    Play("wait anim screen\\screen_05\\ch.xml\nclick part_chronometer\n");
    // The flag and the zoom spot change at the click, while the shard and the banner are looked
    // for after ch3 has ended.
    EXPECT_TRUE(Scene().m_bPartChronometerTaken);
    EXPECT_EQ(TargetKind("Target_zoom_2"), 14);
    Play("wait anim screen\\screen_05\\ch3.xml\n");
    EXPECT_TRUE(Has(Shard(2)));
    EXPECT_TRUE(m_app->m_TaskWindow.IsOpen());
    EXPECT_FALSE(Scene().IsSubScreen());
}

TEST_F(Explosion, AChannelClosedEarlyGoesBackAStageKeepsItsFindsAndOpensAgain)
{
    // The field before is the stage the channel opens from, and the others follow from it: before
    // + 1 while it is open, before + 2 when it is finished. For the reverse game that is 2, 3 and
    // 4.
    struct Case {
        const char* name;
        const char* folder;
        const char* zone;
        int before;
    } const cases[] = {
        {"the echoes", "chrono", "Target_SA1", 0},
        {"the reverse game", "chrono_R", "Target_SA_b", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        if (c.before == 2) {
            EchoesDone();
            FerrisDone();
        }
        Play("given chrono\n");
        const std::string open = std::string("chrono on ") + c.zone + "\n";
        const std::string start = std::string("wait anim screen\\screen_05\\") + c.folder + "\\C_Start.xml\n";
        Play(open + start + "click C_Target_item_2\n");
        // Closed while the find's animation runs: nothing.
        Click("C_close_button");
        // The channel number must still be the open one, 0 or 1. The same click works once
        // C_item_2 has finished, as the next step shows.
        EXPECT_EQ(Scene().m_iChronoChannel, c.before == 0 ? 0 : 1);
        Play(std::string("wait anim screen\\screen_05\\") + c.folder + "\\C_item_2.xml\nclick C_close_button\n");
        EXPECT_EQ(Scene().m_iChronoChannel, -1);
        // Closing early undoes the step that opening made: the reverse game goes from stage 3 back
        // to 2, and its zone is shown again.
        EXPECT_EQ(Scene().m_iCurState, c.before);
        EXPECT_EQ(Task(), "");
        EXPECT_TRUE(Visible(c.zone));
        EXPECT_FALSE(Scene().IsSubScreen());
        // Opened again: the find is kept, and the rest finish it.
        Play(open + start);
        EXPECT_EQ(Scene().m_iCurState, c.before + 1);
        // before / 2 turns the stage into the channel's index: 0 / 2 = 0 for the echoes, 2 / 2 = 1
        // for the reverse game. The count is 1 because item 2, found before closing, is still
        // counted; that is why the next line clicks just items 1, 3 and 4.
        EXPECT_EQ(Scene().m_ChronoChannels[static_cast<size_t>(c.before / 2)].iItemFoundCount, 1);
        Play("click C_Target_item_1\nclick C_Target_item_3\nclick C_Target_item_4\n");
        Play(std::string("wait Screen_05.m_iCurState == ") + std::to_string(c.before + 2) + "\n");
        // The first trailer over, so that the next case starts on a quiet street.
        if (c.before == 0)
            Play("skip-trailer\nwait Screen_05.m_bTrailerPlayed0 == 1\n");
    }
}

TEST_F(Explosion, TheChronometerCarriedInStartsTheEchoesOnlyAtStageZero)
{
    // flagKept is the expected m_bChronoBrought after the entrance. At stage 0 the flag is used up
    // by opening channel 0; at stage 2 no channel opens, the stage stays and the flag remains set.
    // In both cases the cursor ends up empty.
    struct Case {
        int stage;
        int after;
        bool flagKept;
    } const cases[] = {{0, 1, false}, {2, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        NewGame();
        Scene().m_iCurState = c.stage;
        // The script enters the neighbouring street, drops the chronometer on the way into this
        // scene and waits for state 16, so the item comes in through the real passage. The stage
        // is written beforehand because the entrance decides by it.
        m_Scripts["in"] = "given chrono\nenter 15\ngiven state Screen_04 m_iCurState=1\n" + std::string(kFadeIn) +
                          "chrono on Target_screen_05\nwait state 16\n" + kFadeIn;
        ASSERT_TRUE(PlayIsolated("in"));
        EXPECT_EQ(Scene().m_iCurState, c.after);
        EXPECT_EQ(Scene().m_bChronoBrought, c.flagKept);
        EXPECT_EQ(Scene().m_iChronoChannel, c.stage == 0 ? 0 : -1);
        EXPECT_EQ(Carried(), "");
    }
}

// --- Teodor, the shield and the release --------------------------------------------------

TEST_F(Explosion, TeodorTakesTheChronometerOnlyOnceTheWatchmakerHasCome)
{
    Enter();
    EchoesDone();
    // Kind 2 at this point: a click brings a remark, and the chronometer is refused and leaves the
    // cursor with the stage still at 2.
    EXPECT_EQ(TargetKind("Target_SA_b"), 2);
    Click("Target_SA_b");
    EXPECT_EQ(Message(), Scene().Msg("Teodor! If I unfroze the time once again explosion hits him! How can I help? "
                                     "Ferris can probably help me."));
    Play("chrono on Target_SA_b\n");
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_EQ(Message(), Scene().Msg("I'm afraid Teodor would suffer from the explosion if I unfreeze time right now."));

    // Scene 7's tenth trailer ended: he comes at the next fade-in, once.
    ASSERT_TRUE(SetSceneMember<bool>(kFerrisLeft, true));
    // The flag alone changes nothing on screen. The scene already reports work, but the hint has
    // nothing to point at and m_bFerrisPlayed stays false until the scene is entered again.
    EXPECT_TRUE(Work(0));
    ExpectHint(false, nullptr, nullptr);
    EXPECT_FALSE(Scene().m_bFerrisPlayed);
    LeaveAndReturn();
    EXPECT_TRUE(Scene().m_bFerrisPlayed);
    EXPECT_EQ(TargetKind("Target_SA_b"), 16);
    EXPECT_TRUE(Playing("screen\\screen_05\\ferris1.xml"));
    // Trailer 1 waits for the end of ferris1, so its playing flag must still be clear while that
    // animation runs.
    EXPECT_FALSE(Scene().m_bTrailerPlaying1);
    Play("wait anim screen\\screen_05\\ferris1.xml\n");
    EXPECT_TRUE(Scene().m_bTrailerPlaying1);
    EXPECT_TRUE(Playing("screen\\Trailer_05_2\\start.xml"));
    Play("skip-trailer\nwait Screen_05.m_bTrailerPlayed1 == 1\n");
    EXPECT_TRUE(Playing("screen\\screen_05\\ferris2.xml"));
    Play("chrono on Target_SA_b\n");
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_EQ(Music(), 24);
}

TEST_F(Explosion, TheShieldAndTheReleaseWaitForTheirTurns)
{
    Enter();
    EchoesDone();
    // The valve is taken before the reverse game on purpose: the shield is then visible and
    // clickable at stage 2, and the click has to be refused because of the stage and not because
    // of a missing target.
    ValveTaken();
    EXPECT_FALSE(Visible("glove"));
    EXPECT_TRUE(Visible("Target_shield"));
    // Before the reverse game the shards hold the shield.
    Click("Target_shield");
    EXPECT_FALSE(Scene().m_bShieldClicked);
    EXPECT_EQ(Message(), Scene().Msg("Shards prevent me to move the shield. If I could turn back time, the shield "
                                     "would protect Teodor against explosion."));
    FerrisDone();
    ReverseDone();

    // At stage 4 without the shield, an empty hand and the chronometer get the same answer. The
    // chronometer also leaves the cursor, and use_2_C must not start.
    struct Case {
        const char* name;
        bool chronometer;
        const char* message;
    } const refused[] = {
        {"nothing held", false, kNeedShield},
        {"the chronometer, taken back", true, kNeedShield},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Play(c.chronometer ? "chrono on Target_SA3\n" : "click Target_SA3\n");
        EXPECT_EQ(Scene().m_iCurState, 4);
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(Message(), Scene().Msg(c.message));
        EXPECT_FALSE(Playing("screen\\screen_05\\use_2_C.xml"));
    }
    Click("Target_shield");
    // With the shield in place an empty-handed click still just speaks; it takes the chronometer
    // to move on to stage 5.
    Click("Target_SA3");
    EXPECT_EQ(Message(), Scene().Msg("Now beloved is secured I can unfreeze time."));
    m_pSounds->m_Calls.clear();
    Play("chrono on Target_SA3\n");
    EXPECT_EQ(Scene().m_iCurState, 5);
    EXPECT_EQ(CountPlayed("SE_s5_use2c"), 1);
}

// --- Trailers left unfinished ----------------------------------------------------------------

TEST_F(Explosion, ATrailerLeftUnfinishedStartsAgainOnTheNextVisitAndEndsInItsStep)
{
    struct Case {
        int n;
        const char* start;
        const char* step;
    } const cases[] = {
        {0, "screen\\Trailer_05_1\\start.xml", "screen\\screen_05\\use_C.xml"},
        {1, "screen\\Trailer_05_2\\start.xml", "screen\\screen_05\\ferris2.xml"},
        {2, "screen\\Trailer_05_3\\start.xml", "screen\\screen_05\\ch.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Enter();
        // Sets up the moment at which trailer n was broken off. Trailers 0 and 1 belong to stage 2
        // and trailer 2 to stage 5; the watchmaker has been there from trailer 1 on. For n = 2,
        // trailers 0 and 1 are marked finished and trailer 2 has playing set without played.
        Scene().m_iCurState = c.n == 2 ? 5 : 2;
        Scene().m_bFerrisPlayed = c.n >= 1;
        for (int k = 0; k < c.n; ++k)
            Scene().TrailerPlaying(k) = Scene().TrailerPlayed(k) = true;
        Scene().TrailerPlaying(c.n) = true;
        LeaveAndReturn();
        EXPECT_TRUE(Playing(c.start));
        EXPECT_EQ(Music(), 19);
        Play("skip-trailer\nwait Screen_05.m_bTrailerPlayed" + std::to_string(c.n) + " == 1\n");
        EXPECT_TRUE(Playing(c.step));
        // The part can be picked up only after the third trailer's step, so ending one of the
        // earlier trailers must not bring it out.
        EXPECT_EQ(IsPickable("part_chronometer"), c.n == 2);
        // Ending trailer n must not touch the flags of those after it, up to kTrailers.
        for (int k = c.n + 1; k < TScreen_05::kTrailers; ++k)
            EXPECT_FALSE(Scene().TrailerPlaying(k) || Scene().TrailerPlayed(k)) << k;
    }
}

// --- Zoom 1 and the click rows that only speak -----------------------------------------------

TEST_F(Explosion, TheWheelGivesTheValveOnlyToTheScrewdriverAndTheValveShowsTheShield)
{
    Enter();
    struct Case {
        const char* widget;
        const char* message;
    } const speaking[] = {
        {"Target_zoom_2", "I think this is the source of time freeze."},
    };
    for (const Case& c : speaking) {
        Click(c.widget);
        EXPECT_EQ(Message(), Scene().Msg(c.message)) << c.widget;
    }
    // Before the release this spot speaks and does not open zoom 2, although its name is that of a
    // zoom target.
    EXPECT_FALSE(Scene().m_bZoom2);
    Click("Target_SA1");
    EXPECT_FALSE(Message().empty());
    Play("click Target_zoom_1\nwait 1 s\nclick z1_Target_valve\n");
    EXPECT_EQ(Message(), Scene().Msg("Something is hidden behind the wheel."));
    Click("z1_Target_wheel");
    EXPECT_EQ(Message(), Scene().Msg("It looks like wheel is fixed."));
    EXPECT_EQ(CountPlayed("SE_s5z1_click_wheel"), 1);
    EXPECT_FALSE(IsPickable("z1_valve"));
    // The screwdriver is used up on the wheel. The wheel then stops being a target, and the valve
    // behind it becomes pickable once use_screwdriver has ended.
    Give("inventory_screwdriver");
    Play("use inventory_screwdriver on z1_Target_wheel\nwait anim screen\\screen_05\\zoom_1\\use_screwdriver.xml\n");
    EXPECT_TRUE(Scene().m_bScrewDriverUsed);
    EXPECT_FALSE(Has("inventory_screwdriver"));
    EXPECT_EQ(TargetKind("z1_Target_wheel"), -1);
    EXPECT_TRUE(IsPickable("z1_valve"));
    Click("z1_valve");
    EXPECT_TRUE(Scene().m_bLeatherGloveTaken);
    // Taking the valve closes the zoom by itself: the frame's closing part runs at once and the
    // script waits for m_bZoom1 to drop without any close click. The targets have already changed
    // at the click; the item and the visible widgets are checked after the closing.
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_EQ(TargetKind("Target_zoom_1"), -1);
    EXPECT_EQ(TargetKind("Target_shield"), 2);
    Play("wait Screen_05.m_bZoom1 == 0\nwait 2 s\n");
    EXPECT_TRUE(Has("inventory_valve"));
    EXPECT_FALSE(Visible("glove"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_shield"));
}

TEST_F(Explosion, TheTesterGetsTheItemsAndClosingZoom1WithTheValveTakenBringsTheWatchmaker)
{
    for (const bool tester : {false, true}) {
        SCOPED_TRACE(tester ? "tester" : "ordinary");
        Enter();
        m_app->m_sTesterProfile2 = tester ? "Bob" : "";
        // The tester's items are handed out on entry, so the name has to be set before the scene
        // is entered again. An ordinary player must get none of them.
        LeaveAndReturn();
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(Has(Shard(n)), tester) << n;
        EXPECT_EQ(Has("inventory_broken_gas-jet"), tester);
        ValveTaken();
        // Zoom 1 is opened by a direct call because ValveTaken has removed its target. For the
        // tester, closing it stands in for playing scene 7: that scene's flag is set, its stage
        // becomes 9 and the watchmaker comes straight away.
        Scene().ShowZoom(1, true, false);
        Play("close-zoom\nwait Screen_05.m_bZoom1 == 0\n");
        EXPECT_EQ(Scene().m_bFerrisPlayed, tester);
        EXPECT_EQ(GetSceneMember<bool>(kFerrisLeft), tester);
        EXPECT_EQ(GetSceneMember<int>("Screen_07.m_iCurState"), tester ? 9 : 0);
        EXPECT_EQ(Playing("screen\\screen_05\\ferris1.xml"), tester);
        EXPECT_EQ(TargetKind("Target_SA_b"), tester ? 16 : -1);
        m_app->m_sTesterProfile2 = "";
    }
}

// --- The shards ----------------------------------------------------------------------------

TEST_F(Explosion, ShardsGoInAnyOrderAndOnlyTheFifthsEndRepairsAndReturns)
{
    // The second order ends with shard 2, so the repair can't depend on shard 5 being placed last.
    // What counts is the number of shards placed.
    const std::vector<std::vector<int>> orders = {{1, 2, 3, 4, 5}, {5, 3, 1, 4, 2}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(order.front());
        Enter();
        Released();
        for (int n = 1; n <= 5; ++n)
            Give(Shard(n));
        Play("click Target_zoom_2\nwait 1 s\n");
        EXPECT_TRUE(Scene().m_bZoom2);
        Click("z2_Target_chrono");
        EXPECT_EQ(Message(),
                  Scene().Msg("It looks like Teodor chronometer is broken and constantly frozes the time around it."));
        int count = 0;
        for (int n : order) {
            Play("use " + Shard(n) + " on z2_Target_chrono\n");
            ++count;
            // The count rises and the item goes at the drop, while the shard's animation is still
            // running. Even for the fifth shard the repair, chrono_oll, must not have started yet.
            EXPECT_EQ(Scene().m_iChronometerShardUsed, count);
            EXPECT_FALSE(Has(Shard(n)));
            EXPECT_TRUE(Playing(ShardFile(n)));
            EXPECT_FALSE(Playing("screen\\screen_05\\zoom_2\\chrono_oll.xml"));
            // The fifth animation is left running so that the checks after the loop can see that
            // the socket stopped being a target at the drop, before the repair begins.
            if (count < 5)
                Play("wait anim " + ShardFile(n) + "\n");
        }
        EXPECT_EQ(CountPlayed("SE_s5z2_chronometer_shard"), 5);
        EXPECT_EQ(TargetKind("z2_Target_chrono"), -1);
        Play("wait anim " + ShardFile(order.back()) + "\n");
        EXPECT_TRUE(Playing("screen\\screen_05\\zoom_2\\chrono_oll.xml"));
        // The repair holds zoom 2 open.
        Scene().ShowZoom(2, false, true);
        EXPECT_TRUE(Scene().m_bZoom2);
        Play("wait anim screen\\screen_05\\zoom_2\\chrono_oll.xml\nwait state 15\n");
        EXPECT_FALSE(Scene().m_bZoom2);
    }
}

TEST_F(Explosion, AShardOfNoKnownNumberIsRefusedWhole)
{
    // Two numbers outside 1 to 5, a name with no number at all, and one with a letter after a
    // valid digit. The last must not be read as shard 2.
    for (const char* name : {"inventory_chronometer_shard_7", "inventory_chronometer_shard_0",
                             "inventory_chronometer_shard_", "inventory_chronometer_shard_2b"}) {
        SCOPED_TRACE(name);
        Enter();
        Released();
        Give(Shard(5));
        Play("click Target_zoom_2\nwait 1 s\n");
        // The widget of a real shard is renamed and put on the cursor by hand, which gives a
        // carried item with the wanted name. Refused whole means that the count stays 0, the item
        // stays on the cursor, no sound plays and the socket stays a target.
        g_pLayoutManager->RenameWidget("inventory_chronometer_shard_5", name);
        m_app->m_Cursor.AttachItem(Find(name), 1, false);
        m_pSounds->m_Calls.clear();
        Click("z2_Target_chrono");
        EXPECT_EQ(Scene().m_iChronometerShardUsed, 0);
        EXPECT_EQ(Carried(), name);
        EXPECT_EQ(CountPlayed("SE_s5z2_chronometer_shard"), 0);
        EXPECT_EQ(TargetKind("z2_Target_chrono"), 2);
        // The cursor lets go of the widget before it gets its old name back, so that the next case
        // finds shard 5 as usual.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        g_pLayoutManager->RenameWidget(name, "inventory_chronometer_shard_5");
    }
}

// --- The save element ----------------------------------------------------------------------

TEST_F(Explosion, ASavedShardAnimationSpeaksAndTheFifthStillRepairsAfterTheLoad)
{
    // shard is the piece placed and count the place it takes in the sequence. The message depends
    // on the shard, the repair on the count: shard 1 says the same as third and as fifth, but only
    // the fifth goes on to chrono_oll.
    struct Case {
        int shard;
        int count;
        const char* message;
    } const cases[] = {
        {1, 3, "It seemed to me that frozen time zone became a little bit smaller?"},
        {2, 2, "Frozen time zone became smaller. I need to find remaining parts of chronometer."},
        {3, 4, ""},
        // The fifth shard placed was shard 1: the repair follows its message.
        {1, 5, "It seemed to me that frozen time zone became a little bit smaller?"},
        {2, 5, "Frozen time zone became smaller. I need to find remaining parts of chronometer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shard) + " as shard " + std::to_string(c.count));
        Enter();
        Released();
        // One less than the wanted count, because the drop adds one: for {1, 3} the member is 2
        // before the drop and 3 in the save.
        Scene().m_iChronometerShardUsed = c.count - 1;
        Give(Shard(c.shard));
        Play("click Target_zoom_2\nwait 1 s\nuse " + Shard(c.shard) + " on z2_Target_chrono\n");
        ASSERT_TRUE(Playing(ShardFile(c.shard)));
        const std::string path = SavePath("shard.xml");
        ASSERT_TRUE(m_app->Save(path.c_str()));
        // The game is reset so that what follows can come from nothing but the file, which was
        // written while the shard's animation was running. The hint text is cleared after the load
        // for the same reason.
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        ASSERT_EQ(GameApp::GetState(), kExplosion);
        m_app->m_HintWindow.HintBoxText.clear();
        Play("wait anim " + ShardFile(c.shard) + "\n");
        EXPECT_EQ(Message(), c.message == std::string() ? "" : Scene().Msg(c.message));
        EXPECT_EQ(Playing("screen\\screen_05\\zoom_2\\chrono_oll.xml"), c.count == 5);
        // The repair ends in state 15; waiting for it keeps that change of state from falling into
        // the next case.
        if (c.count == 5)
            Play("wait state 15\n");
    }
}

TEST_F(Explosion, ASavedShardCountIsReadWithinTheSocket)
{
    // The count is limited to 0 to 5 when it is read: 9 becomes 5, -3 becomes 0, and 4, being in
    // range, stays 4.
    struct Case {
        const char* saved;
        int read;
    } const cases[] = {{"9", 5}, {"-3", 0}, {"4", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Enter();
        const std::string path = SavePath("count.xml");
        ASSERT_TRUE(m_app->Save(path.c_str()));
        std::string text;
        {
            // The block closes the input stream before the same file is written again below.
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // A new game has placed no shard, so the attribute is saved with 0. The assertion below
        // stops the test if the name or the form of the attribute changes, instead of loading an
        // unedited file.
        const std::string attribute = "m_iChronometerShardUsed=\"0\"";
        const size_t at = text.find(attribute);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, attribute.size(), std::string("m_iChronometerShardUsed=\"") + c.saved + "\"");
        // The stream is a temporary, closed at the end of this statement, so the edited text is on
        // disk before Load reads it.
        std::ofstream(path, std::ios::binary) << text;
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        EXPECT_EQ(Scene().m_iChronometerShardUsed, c.read);
        EXPECT_EQ(GetSceneMember<int>("Screen_05.m_iChronometerShardUsed"), c.read);
    }
}

TEST_F(Explosion, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Scene().m_bFerrisPlayed = Scene().m_bTrailerPlayed1 = Scene().m_bOnceVisited = true;
    // Set for the save, yet missing from the expected attributes below, which shows that it isn't
    // written.
    Scene().m_bChronoBrought = true;
    Scene().m_iChronometerShardUsed = 3;
    const std::string path = SavePath("golden.xml");
    ASSERT_TRUE(m_app->Save(path.c_str()));
    // The scene's data sits in an element of the same name inside the outer one, so the lookup has
    // to go down twice.
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_05State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_05State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The comparison stops before m_fAchievementTimeGameStart, leaving out that attribute and
    // those after it. The search text starts with a space, so the cut also drops the separator and
    // the last pair compared ends cleanly in m_bOnceVisited=1.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bLeatherGloveTaken=0 m_bScrewDriverUsed=0 "
              "m_iChronometerShardUsed=3 m_bFerrisPlayed=1 m_bTrailerPlaying0=0 m_bTrailerPlayed0=0 "
              "m_bTrailerPlaying1=0 m_bTrailerPlayed1=1 m_bTrailerPlaying2=0 m_bTrailerPlayed2=0 "
              "m_bTrailerPlaying3=0 m_bTrailerPlayed3=0 m_bShieldClicked=0 m_bIgniterTaken=0 "
              "m_bPartChronometerTaken=0 m_bOnceVisited=1");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children,
              "use_C use_R_C shield use_2_C ch ch2 ch3 C_loop_frozen C_loop_frozen2 C_loop_frozen3 C_loop_frozen4 "
              "C_loop_frozen5 ferris1 ferris2 use_screwdriver chrono_p1 chrono_p2 chrono_p3 chrono_p4 chrono_p5 "
              "chrono_oll HiddenObjectGame ");
    // The carried chronometer is no saved fact.
    Scene().m_bChronoBrought = false;
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_FALSE(GetSceneMember<bool>("Screen_05.m_bChronoBrought"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_05.m_bTrailerPlayed1"));
}

TEST_F(Explosion, ASaveDuringTheReverseGameShowsItsTaskTextAndTheBackButtonLeaves)
{
    Enter();
    EchoesDone();
    FerrisDone();
    Play("chrono on Target_SA_b\nwait anim screen\\screen_05\\chrono_R\\C_Start.xml\n");
    const std::string path = SavePath("reverse.xml");
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    // The load is followed by the scene's fade-in; the stage, the task text and the sub-screen
    // state of the open channel are checked after it.
    Play(kFadeIn);
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_EQ(Task(), Scene().Msg(TScreen_05::kReverseTask));
    EXPECT_TRUE(Scene().IsSubScreen());
    Click("GAMEMENU_ListTarget");
    Play("wait state 15\n");
}

// --- The chronometer's effect, hints and work ---------------------------------------------

TEST_F(Explosion, TheChronometersEffectFollowsTheStageTheShieldAndTheWorkshop)
{
    // Stage 0 gives mode 1. Stage 2 gives mode 2 with the workshop, scene 7's stage, at 9, but 0
    // at 8. Stage 4 gives 1 once the shield has been clicked. The other rows give 0, even with the
    // workshop at 9.
    struct Case {
        int stage;
        bool shield;
        int workshop;
        int mode;
    } const cases[] = {
        {0, false, 0, 1}, {1, false, 9, 0}, {2, false, 8, 0}, {2, false, 9, 2},
        {3, false, 9, 0}, {4, false, 9, 0}, {4, true, 9, 1}, {5, true, 9, 0},
    };
    // One entry is enough: the mode is worked out from the current members at each call, so the
    // rows can be written in one after another.
    Enter();
    for (const Case& c : cases) {
        Scene().m_iCurState = c.stage;
        Scene().m_bShieldClicked = c.shield;
        ASSERT_TRUE(SetSceneMember<int>("Screen_07.m_iCurState", c.workshop));
        EXPECT_EQ(Scene().GetChronoEffectMode(), c.mode) << c.stage << " " << c.shield << " " << c.workshop;
    }
}

TEST_F(Explosion, TheHintLeadsStageByStageAndDragsFromTheChronometerButton)
{
    Enter();
    ExpectHint(true, kButton, "Target_SA1", kDistortion);
    Play("given chrono\nchrono on Target_SA1\nwait anim screen\\screen_05\\chrono\\C_Start.xml\n"
         "click C_Target_item_1\nclick C_Target_item_2\n");
    // Inside a channel the hint drags to the first item not yet found: with 1 and 2 clicked, that
    // is item 3.
    ExpectHint(true, nullptr, "C_Target_item_3");
    Play("click C_Target_item_3\nclick C_Target_item_4\nwait Screen_05.m_iCurState == 2\nskip-trailer\n"
         "wait Screen_05.m_bTrailerPlayed0 == 1\nwait anim screen\\screen_05\\use_C.xml\nwait 11 s\n");
    // Nothing to do here until the watchmaker comes: the street's fallback.
    ASSERT_TRUE(SetSceneMember<bool>(kFerrisLeft, true));
    ExpectHint(false, nullptr, nullptr);
    FerrisDone();
    ExpectHint(true, kButton, "Target_SA_b", kDistortion);
    Play("chrono on Target_SA_b\nwait anim screen\\screen_05\\chrono_R\\C_Start.xml\nclick C_Target_item_1\n");
    ExpectHint(true, nullptr, "C_Target_item_2");
    Play("click C_Target_item_2\nclick C_Target_item_3\nclick C_Target_item_4\nwait Screen_05.m_iCurState == 4\n"
         "wait anim screen\\screen_05\\use_R_C.xml\n");
    // The shield shows only with the valve taken: zoom 1 first.
    Give("inventory_screwdriver");
    // A hint that just shows the way into a zoom returns false; the ones that show the deed
    // itself, such as the wheel inside zoom 1, return true. Zoom 2 behaves the same way further
    // down.
    ExpectHint(false, "Target_zoom_1", nullptr);
    Play("click Target_zoom_1\nwait 1 s\n");
    ExpectHint(true, "z1_Target_wheel", nullptr);
    Play("use inventory_screwdriver on z1_Target_wheel\nwait anim screen\\screen_05\\zoom_1\\use_screwdriver.xml\n"
         "click z1_valve\nwait Screen_05.m_bZoom1 == 0\nwait 2 s\n");
    ExpectHint(true, "Target_shield", nullptr);
    Play("click Target_shield\nwait anim screen\\screen_05\\shield.xml\n");
    // The same drag from the button as for the first two zones, but without the distortion text,
    // so the default empty message is expected.
    ExpectHint(true, kButton, "Target_SA3");
    Play("chrono on Target_SA3\nwait anim screen\\screen_05\\use_2_C.xml\nskip-trailer\n"
         "wait Screen_05.m_bTrailerPlayed2 == 1\nwait anim screen\\screen_05\\ch.xml\n");
    // The part lies on the street: the pickable's hint.
    ExpectHint(true, "part_chronometer", nullptr);
    Play("click part_chronometer\nwait anim screen\\screen_05\\ch3.xml\nwait 11 s\n");
    ExpectHint(false, "Target_zoom_2", nullptr);
    // The igniter is taken first so that the hint goes on to the socket; shard 2, which came with
    // the part, is there to be placed.
    Play("click Target_zoom_2\nwait 1 s\nclick z2_igniter\nwait 2 s\n");
    ExpectHint(true, "z2_Target_chrono", nullptr);
}

TEST_F(Explosion, TheWorkQueryAsksScene4OnlyWithTheNeighboursFlag)
{
    Enter();
    EXPECT_TRUE(Work(0));
    EXPECT_TRUE(Work(3));
    // Everything done that the scene can do now.
    Released();
    // 0x1E is bits 1 to 4 (2 + 4 + 8 + 16 = 30), one for each item by its number, with bit 0
    // unused. The count has to say 4 as well, so that flags and count describe the same finished
    // channel.
    Scene().m_ChronoChannels[0].iItemFoundFlags = Scene().m_ChronoChannels[1].iItemFoundFlags = 0x1E;
    Scene().m_ChronoChannels[0].iItemFoundCount = Scene().m_ChronoChannels[1].iItemFoundCount = 4;
    Scene().m_bFerrisPlayed = Scene().m_bScrewDriverUsed = Scene().m_bLeatherGloveTaken = true;
    Scene().m_bIgniterTaken = true;
    // Zoom 2 is open to the player, but with no shard in the inventory an unfilled socket is not
    // work. Giving shard 3 below turns the answer back to true.
    EXPECT_FALSE(Work(0));
    // Scene 4 on a new game has its cupboard to open.
    EXPECT_TRUE(Work(3));
    Give(Shard(3));
    EXPECT_TRUE(Work(0));

    std::vector<int> reachable;
    Scene().CollectReachableScenes(reachable);
    // A fatal check, because the next lines index the list. The first two entries have fixed
    // places, while 101 may stand anywhere.
    ASSERT_GE(reachable.size(), 3u);
    EXPECT_EQ(reachable[0], 105);
    EXPECT_EQ(reachable[1], 104);
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), 101), reachable.end());
}

} // namespace
} // namespace SceneTest
