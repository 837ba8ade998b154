// Scene 7's upgrade story on the whole demo data through the window system:
// the chain from the watchmaker's arrival to the upgraded chronometer taken
// back, each trailer ended by its skip button; the arrival's trailer started
// once on the first fade-in; the watchmaker's answers to every held item in
// every state; trailers and pictures interrupted by leaving; the
// chronometer's availability and look at each stage; a picture's set-up
// and its end in every stage; the hint in each picture.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/Inventory.h"
#include "gameplay/TaskWindow.h"
#include "scenes/Screen_07.h"

namespace SceneTest {
namespace Screen07StoryCases {

constexpr TGameState kHouse = 17;
constexpr TGameState kWorkshop = 19;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kChronometer = "GAMEMENU_L_SS_button";
constexpr const char* kDraft = "inventory_watchmaker_draft";
constexpr const char* kMineral = "inventory_time-stop_mineral";
constexpr int kIds[TScreen_07::kTrailers] = {1070, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 10710};

class Upgrade : public ScreenWalk<TScreen_07, kWorkshop> {
protected:
    // A new game in the workshop with the watchmaker home (or not) and the
    // chronometer in the HUD, not yet faded in.
    void Enter(bool home = true)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        ASSERT_TRUE(SetSceneMember<bool>("Screen_06.m_bTrailer1Played", home));
        m_app->SetState(kWorkshop, false);
        ASSERT_EQ(GameApp::GetState(), kWorkshop);
    }
    // The trailer whose skip button shows; -1 for none.
    int RunningTrailer()
    {
        hxWidget* skip = Find("TrailerSkip");
        if (skip == nullptr || !Visible(skip))
            return -1;
        std::string callback;
        skip->GetProperty("OnClickCallback", callback);
        for (int i = 0; i < TScreen_07::kTrailers; ++i)
            if (callback == "TrailerSkipBtn" + std::to_string(kIds[i]))
                return i;
        return -1;
    }
    // Trailer n is the one running; its skip button ends it.
    void Skip(int n)
    {
        ASSERT_EQ(RunningTrailer(), n);
        Play("skip-trailer\nwait Screen_07.m_bTrailerPlayed" + std::to_string(n) + " == 1\n");
        EXPECT_EQ(RunningTrailer(), -1);
    }
    // The story's flags up to (not including) trailer n's start, as the
    // player's steps leave them.
    void StoryBefore(int n)
    {
        TScreen_07& s = Scene();
        const int order[] = {0, 10, 2, 4, 5, 6, 7, 8};
        for (const int i : order) {
            if (i == n)
                break;
            s.m_bTrailerPlaying[i] = s.m_bTrailerPlayed[i] = true;
        }
    }
    bool Available() { return m_app->IsChronometerAvailable(); }
    bool PictureShown(int n) { return Visible(("HOPic" + std::to_string(n) + "_back").c_str()); }
    std::vector<std::string> ObjectNames()
    {
        std::vector<std::string> names;
        for (const t_hidden_object& entry : Scene().m_HiddenObjects)
            names.push_back(entry.displayName + "=" + (entry.count > 0 ? entry.instances[0].widget : ""));
        return names;
    }
};

// --- The whole chain ---------------------------------------------------------------------

TEST_F(Upgrade, TheStoryRunsFromTheArrivalToTheUpgradedChronometerTakenBack)
{
    Enter();
    Give(kDraft);
    Give(kMineral);
    TScreen_07& s = Scene();
    EXPECT_TRUE(Playing("screen\\screen_07\\Tr_07_0_ch.xml"));
    Tracks().clear();
    Play(kFadeIn);
    // The arrival starts once, with the workshop's music.
    EXPECT_EQ(Tracks(), std::vector<int>{19});
    Skip(0);
    EXPECT_TRUE(Playing("screen\\screen_07\\Tr_07_1_ch.xml"));
    EXPECT_TRUE(Visible(kChronometer));

    // The chronometer leaves the pointer at once; it is out of reach only
    // once his trailer has ended.
    Play("chrono on Target_Ferris\n");
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(s.m_bTrailerPlaying[10]);
    EXPECT_TRUE(Available());
    Skip(10);
    EXPECT_FALSE(Available());
    Step(5);
    EXPECT_FALSE(Visible(kChronometer));
    EXPECT_TRUE(m_app->m_TaskWindow.IsOpen());
    m_app->m_TaskWindow.Close();

    Play("use inventory_watchmaker_draft on Target_Ferris\n");
    EXPECT_FALSE(m_app->m_Inventory.HasItem(kDraft));
    Skip(2);
    EXPECT_TRUE(Playing("screen\\screen_07\\Tr_07_2_ch.xml"));
    Play("use inventory_time-stop_mineral on Target_Ferris\n");
    EXPECT_FALSE(m_app->m_Inventory.HasItem(kMineral));
    Skip(4);

    // Each picture's end plays the repair that opens the next picture.
    const int repairs[] = {5, 6, 7, 8};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("picture " + std::to_string(n));
        EXPECT_EQ(s.m_iCurState, 2 * n - 1);
        EXPECT_TRUE(PictureShown(n));
        m_pSounds->m_Calls.clear();
        Play("find-all\n");
        EXPECT_EQ(s.m_iCurState, 2 * n);
        for (int k = 1; k <= 4; ++k)
            EXPECT_FALSE(PictureShown(k)) << k;
        EXPECT_EQ(CountPlayed("SE_s7_sparks" + std::to_string(n - 1)), n == 1 ? 0 : 1);
        EXPECT_FALSE(Playing("screen\\screen_07\\loop_character.xml"));
        // The hand shows only when the last repair has ended.
        EXPECT_FALSE(s.IsTarget("C_ani"));
        Skip(repairs[n - 1]);
        EXPECT_TRUE(Playing("screen\\screen_07\\loop_character.xml"));
    }
    EXPECT_EQ(s.m_iCurState, 8);
    EXPECT_FALSE(Visible("pers1"));
    EXPECT_EQ(TargetKind("C_ani"), 15);
    EXPECT_FALSE(Available());
    EXPECT_EQ(m_app->GetChronometerMode(), 1);

    Play("wait anim screen\\screen_07\\Tr_07_4_ch.xml\nclick C_ani\n");
    EXPECT_EQ(s.m_iCurState, 9);
    EXPECT_TRUE(s.m_bTrailerPlaying[9]);
    EXPECT_TRUE(s.m_bTrailerPlayed[9]);
    EXPECT_EQ(RunningTrailer(), -1);
    EXPECT_FALSE(s.IsTarget("C_ani"));
    EXPECT_TRUE(Available());
    EXPECT_EQ(m_app->GetChronometerMode(), 2);
    Play("wait anim screen\\screen_07\\Tr_07_5_ch.xml\n");
    EXPECT_TRUE(m_app->m_TaskWindow.IsOpen());
    // The music the trailers set stays.
    EXPECT_EQ(Music(), 19);
    for (int i = 0; i < TScreen_07::kTrailers; ++i)
        EXPECT_EQ(s.m_bTrailerPlayed[i], i != 1 && i != 3) << i;
}

// A trailer left half-played starts again on the next fade-in; the arrival
// starts once on the first one, not a second time in the same call.
TEST_F(Upgrade, TheFadeInStartsTheArrivalOnceAndResumesAHalfPlayedTrailer)
{
    struct Case {
        const char* name;
        bool home;
        std::function<void(TScreen_07&)> setUp;
        int running;  // -1: none
        int tracks;
    } const cases[] = {
        {"before the talk", false, [](TScreen_07&) {}, -1, 0},
        {"the first visit after the talk", true,
         [](TScreen_07& s) { s.m_bTrailerPlaying[0] = s.m_bTrailerPlayed[0] = false; }, 0, 1},
        {"the arrival half-played", true,
         [](TScreen_07& s) {
             s.m_bTrailerPlaying[0] = true;
             s.m_bTrailerPlayed[0] = false;
         },
         0, 1},
        {"the arrival over", true, [](TScreen_07& s) { s.m_bTrailerPlaying[0] = s.m_bTrailerPlayed[0] = true; }, -1,
         0},
        {"the repair before picture 3 half-played", true,
         [](TScreen_07& s) {
             s.m_bTrailerPlaying[0] = s.m_bTrailerPlayed[0] = true;
             s.m_bTrailerPlaying[6] = true;
             s.m_iCurState = 4;
         },
         6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.home);
        Play(kFadeIn);
        if (RunningTrailer() >= 0)
            Play("skip-trailer\nwait 1 s\n");
        c.setUp(Scene());
        m_app->SetState(kHouse, false);
        Tracks().clear();
        m_pSounds->m_Calls.clear();
        m_app->SetState(kWorkshop, false);
        Play(kFadeIn);
        EXPECT_EQ(RunningTrailer(), c.running);
        EXPECT_EQ(static_cast<int>(Tracks().size()), c.tracks);
        if (c.running < 0)
            continue;
        EXPECT_TRUE(Scene().m_bTrailerPlaying[c.running]);
        EXPECT_FALSE(Scene().m_bTrailerPlayed[c.running]);
        EXPECT_EQ(CountPlayed("SE_s7_sparks1"), c.running == 6 ? 1 : 0);
        Skip(c.running);
        // Ended once: its end step ran once and nothing starts again.
        EXPECT_EQ(RunningTrailer(), -1);
        if (c.running == 6) {
            EXPECT_EQ(Scene().m_iCurState, 5);
            EXPECT_TRUE(PictureShown(3));
        }
    }
}

// --- The watchmaker's rows ---------------------------------------------------------------

TEST_F(Upgrade, TheWatchmakerTakesOnlyWhatHisStageAsksForAndSpeaksByStage)
{
    enum Held { Nothing, Chrono, Draft, Mineral, Other };
    struct Stage {
        const char* name;
        int before;  // the story up to this trailer's start; 99: all
        int state;
        const char* message;  // with nothing held
        int chronoTrailer;    // -1: nothing; -2: the chronometer cannot be taken from the HUD
        int draftTrailer;
        int mineralTrailer;
    } const stages[] = {
        {"home", 10, 0, "May I see your chronometer?", 10, -1, -1},
        {"the chronometer given", 2, 0, "Without the chronometer blueprint, it will take much longer to upgrade it.",
         -2, 2, -1},
        {"the blueprint given", 4, 0,
         "I'll need a good amount of chronomium. There should be enough inside my clocks downstairs.", -2, -1, 4},
        {"picture 2 running", 6, 3, "Be so kind, help me. Find all the instruments, please.", -2, -1, -1},
        {"the pictures done", 99, 8,
         "I'll need a good amount of chronomium. There should be enough inside my clocks downstairs.", -2, -1, -1},
        {"handed back", 99, 9,
         "I'll need a good amount of chronomium. There should be enough inside my clocks downstairs.", -1, -1, -1},
    };
    for (const Stage& st : stages) {
        for (const Held held : {Nothing, Chrono, Draft, Mineral, Other}) {
            SCOPED_TRACE(std::string(st.name) + ", held " + std::to_string(held));
            Enter();
            Play(kFadeIn);
            if (RunningTrailer() >= 0)
                Play("skip-trailer\nwait 1 s\n");
            StoryBefore(st.before);
            Scene().m_iCurState = st.state;
            Scene().RefreshSceneWidgets();
            for (const char* item : {kDraft, kMineral, "inventory_cracker"})
                Give(item);
            Step(5);
            m_app->m_HintWindow.HintBoxText.clear();
            bool before[TScreen_07::kTrailers];
            std::copy(std::begin(Scene().m_bTrailerPlaying), std::end(Scene().m_bTrailerPlaying), before);
            int expected = -1;
            switch (held) {
            case Nothing:
                Click("Target_Ferris");
                EXPECT_EQ(Message(), st.message);
                break;
            case Chrono:
                if (st.chronoTrailer == -2) {
                    EXPECT_FALSE(Visible(kChronometer));
                    continue;
                }
                Play("chrono on Target_Ferris\n");
                expected = st.chronoTrailer;
                // Taken or not, the chronometer is off the pointer only when
                // he takes it.
                EXPECT_EQ(Carried() == "", expected >= 0);
                break;
            case Draft:
                Play("use inventory_watchmaker_draft on Target_Ferris\n");
                expected = st.draftTrailer;
                EXPECT_EQ(m_app->m_Inventory.HasItem(kDraft), expected < 0);
                break;
            case Mineral:
                Play("use inventory_time-stop_mineral on Target_Ferris\n");
                expected = st.mineralTrailer;
                EXPECT_EQ(m_app->m_Inventory.HasItem(kMineral), expected < 0);
                break;
            case Other:
                Play("use inventory_cracker on Target_Ferris\n");
                EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_cracker"));
                break;
            }
            if (held != Nothing) {
                EXPECT_EQ(Message(), "");
            }
            for (int i = 0; i < TScreen_07::kTrailers; ++i)
                EXPECT_EQ(Scene().m_bTrailerPlaying[i], before[i] || i == expected) << i;
            EXPECT_EQ(RunningTrailer(), expected);
            m_app->m_Cursor.AttachItem(nullptr, 0, true);
        }
    }
}

// --- Leaving mid-story ---------------------------------------------------------------------

TEST_F(Upgrade, LeavingDuringATrailerEndsItAndAPictureIsTakenUpAgainOnReturn)
{
    struct Case {
        const char* name;
        int before;
        int state;
        const char* start;  // the player's step that starts the trailer; "" for a picture
        int trailer;
        int stateAfter;
    } const cases[] = {
        {"the chronometer's trailer", 10, 0, "chrono on Target_Ferris\n", 10, 0},
        {"the blueprint's trailer", 2, 0, "use inventory_watchmaker_draft on Target_Ferris\n", 2, 0},
        {"the mineral's trailer", 4, 0, "use inventory_time-stop_mineral on Target_Ferris\n", 4, 1},
        {"a repair between pictures", 5, 1, "find-all\n", 5, 3},
        {"picture 2 with one object found", 6, 3, "", -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Play(kFadeIn);
        if (RunningTrailer() >= 0)
            Play("skip-trailer\nwait 1 s\n");
        Give(kDraft);
        Give(kMineral);
        StoryBefore(c.before);
        if (c.state != 0)
            c.state == 1 ? Scene().StartPicture1() : Scene().StartPicture2();
        Scene().RefreshSceneWidgets();
        Step(5);
        if (*c.start != '\0') {
            Play(c.start);
            ASSERT_EQ(RunningTrailer(), c.trailer);
        } else {
            Click("item_05");
            Play("wait 3 s\n");
            ASSERT_EQ(Scene().CountFoundInstances("item_05"), 1);
        }
        m_app->SetState(kHouse, false);
        m_app->SetState(kWorkshop, false);
        Play(kFadeIn);
        if (c.trailer >= 0) {
            // Its end ran on the way out: it does not start again.
            EXPECT_TRUE(Scene().m_bTrailerPlayed[c.trailer]);
            EXPECT_EQ(RunningTrailer(), -1);
        } else {
            // The running picture comes back with what is left to find.
            EXPECT_TRUE(PictureShown(2));
            EXPECT_FALSE(Visible("item_05"));
            EXPECT_TRUE(Visible("item_04"));
            EXPECT_TRUE(Visible("HOt_item_04"));
            EXPECT_FALSE(Visible("HOt_item_05"));
            Play("find-all\n");
            EXPECT_EQ(RunningTrailer(), 6);
        }
        EXPECT_EQ(Scene().m_iCurState, c.stateAfter);
    }
}

// --- The chronometer ---------------------------------------------------------------------

TEST_F(Upgrade, TheChronometerIsWithTheWatchmakerFromHisTrailersEndUntilTheHandBack)
{
    struct Case {
        bool given;  // trailer 10 ended
        int stage;
        bool available;
        int mode;
    } const cases[] = {
        {false, 0, true, 1}, {true, 0, false, 1}, {true, 1, false, 1}, {true, 4, false, 1},
        {true, 7, false, 1}, {true, 8, false, 1}, {true, 9, true, 2},
    };
    Enter();
    Play(kFadeIn);
    if (RunningTrailer() >= 0)
        Play("skip-trailer\nwait 1 s\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.given) + " stage " + std::to_string(c.stage));
        Scene().m_bTrailerPlayed[10] = c.given;
        Scene().m_iCurState = c.stage;
        Step(5);
        EXPECT_EQ(Available(), c.available);
        EXPECT_EQ(Visible(kChronometer), c.available);
        EXPECT_EQ(m_app->GetChronometerMode(), c.mode);
    }
}

// --- Pictures ------------------------------------------------------------------------------

TEST_F(Upgrade, APictureListsItsThreeObjectsInSmallPicturesAndTheHintPointsAtOne)
{
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("picture " + std::to_string(n));
        Enter();
        Play(kFadeIn);
        if (RunningTrailer() >= 0)
            Play("skip-trailer\nwait 1 s\n");
        // The player reached the picture: its repair trailer (or the
        // mineral's) has ended.
        const int opener[] = {4, 5, 6, 7};
        StoryBefore(opener[n - 1]);
        Scene().m_iCurState = 2 * n - 2;
        Scene().PlayDialogue(opener[n - 1]);
        Skip(opener[n - 1]);
        EXPECT_EQ(Scene().m_iCurState, 2 * n - 1);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(PictureShown(k), k == n) << k;
        std::vector<std::string> expected;
        const THiddenObjectsListPic& list = m_app->m_HiddenObjectsListPic;
        EXPECT_EQ(Scene().m_pHiddenObjectsList, &m_app->m_HiddenObjectsListPic);
        for (int k = 3 * n - 2; k <= 3 * n; ++k) {
            const std::string item = (k < 10 ? "item_0" : "item_") + std::to_string(k);
            expected.push_back(item + "=" + item);
            ASSERT_EQ(list.GetEntries().count(item), 1u) << item;
            EXPECT_EQ(list.GetEntries().at(item).widget, "HOt_" + item);
            EXPECT_TRUE(Visible(("HOt_" + item).c_str())) << item;
        }
        EXPECT_EQ(ObjectNames(), expected);
        // Only the first picture has its morphing object and loop.
        EXPECT_EQ(Scene().m_MorphingObjects.size(), n == 1 ? 1u : 0u);
        EXPECT_EQ(Playing("screen\\screen_07\\H1_ani_loop_morf.xml"), n == 1);
        EXPECT_TRUE(Work(0));
        ClearHint();
        EXPECT_TRUE(Hint());
        const float(&point)[2] = m_app->m_HintManager.m_HintTarget;
        bool onObject = false;
        for (int k = 3 * n - 2; k <= 3 * n; ++k)
            onObject = onObject || Covers(((k < 10 ? "item_0" : "item_") + std::to_string(k)).c_str(), point);
        EXPECT_TRUE(onObject);
    }
}

// The end of a search outside a picture's stage hides the pictures and
// leaves the stage and the trailers alone.
TEST_F(Upgrade, ASearchEndingOutsideAPictureStageOnlyHidesThePictures)
{
    struct Case {
        int stage;
        int stageAfter;
        int trailer;
    } const cases[] = {{0, 0, -1}, {1, 2, 5}, {2, 2, -1}, {3, 4, 6}, {5, 6, 7}, {6, 6, -1}, {7, 8, 8}, {8, 8, -1},
                       {9, 9, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        Enter();
        Play(kFadeIn);
        if (RunningTrailer() >= 0)
            Play("skip-trailer\nwait 1 s\n");
        for (const char* picture : {"screen\\screen_07\\HOPic1\\layout.xml", "screen\\screen_07\\HOPic3\\layout.xml"})
            TScene::SetLayoutProperty(picture, "Visible", "1");
        Scene().m_iCurState = c.stage;
        Scene().FinishHiddenObjectMode();
        Step(5);
        EXPECT_EQ(Scene().m_iCurState, c.stageAfter);
        EXPECT_EQ(RunningTrailer(), c.trailer);
        for (int k = 1; k <= 4; ++k)
            EXPECT_FALSE(PictureShown(k)) << k;
        EXPECT_TRUE(Scene().m_HiddenObjects.empty());
    }
}

} // namespace
} // namespace SceneTest
