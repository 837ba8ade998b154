// The hint and skip manager, the hint and found windows, the tutorial
// window and the scene base's hint steps, on the scene harness.

#include "SceneHarness.h"

#include <tinyxml.h>

#include <cmath>
#include <limits>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/GameApp.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"

namespace HintCases {

using SceneTest::SceneFixture;
using SceneTest::TestScene;
using GameTest::WidgetBox;

// The game menu's hint button with its faces and the reset trio, until the
// in-game menu loads them.
std::vector<WidgetBox> HintLayout()
{
    // The last string of a box holds extra property elements, empty here. Two centres matter to
    // later tests: the button's at (974, 698), from 924 + 50 and 648 + 50, and Pick's at (120,
    // 120). Moving either box changes the expected flight times, arrow angles and frame places.
    return {
        {"GAMEMENU_R_HINTSKIP_button", 924, 648, 100, 100, ""},
        {"GAMEMENU_R_HINT_ani", 924, 648, 100, 100, ""},
        {"GAMEMENU_R_HINT_ani2", 924, 648, 100, 100, ""},
        {"GAMEMENU_R_HINT_text", 924, 738, 100, 24, ""},
        {"GAMEMENU_R_HINT_text_glow", 924, 738, 100, 24, ""},
        {"GAMEMENU_R_SKIP_ani", 924, 648, 100, 100, ""},
        {"GAMEMENU_R_SKIP_ani2", 924, 648, 100, 100, ""},
        {"GAMEMENU_R_SKIP_text", 924, 738, 100, 24, ""},
        {"GAMEMENU_R_SKIP_text_glow", 924, 738, 100, 24, ""},
        {"GAMEMENU_R_RESET_button", 844, 688, 60, 60, ""},
        {"GAMEMENU_R_RESET_text", 834, 748, 80, 20, ""},
        {"GAMEMENU_R_RESET_text_glow", 834, 748, 80, 20, ""},
        {"Pick", 100, 100, 40, 40, ""},
    };
}

// Fixture for the tests below. The managers and windows belong to the app, so the helpers reach
// them through m_app, and a test that needs other widgets calls StartScene itself instead of
// Start.
class HintTest : public SceneFixture {
protected:
    // Starts the scene with the hint button and Pick, and leaves the manager charged, so a test
    // can ask for a hint straight away. The particle layout is loaded in the scene's own set-up
    // because hint paths are drawn with its particle widgets.
    void Start()
    {
        StartScene(HintLayout(), 1024, [](TestScene& scene) {
            (void)g_pLayoutManager->LoadLayout(THintManager::kParticleLayout, false);
            // Returning true tells the manager that a hint was given, which uses up the charge.
            // Tests that need a scene with nothing to offer replace this handler by one that
            // returns false.
            scene.m_OnHint = [](TestScene& s) {
                s.m_pHintManager->HintAtWidgetByName("Pick");
                return true;
            };
        });
        Hints().Init();
    }
    THintManager& Hints() { return m_app->m_HintManager; }
    TDifficulty& Difficulty() { return m_app->GetMenu()->m_Difficulty; }
    // Counts over the whole list of played sounds, so a test that wants the sounds of one press
    // clears m_Calls first.
    int HintSounds()
    {
        int count = 0;
        for (const std::string& name : m_pSounds->Played())
            count += name == "SE_HINT_USED" ? 1 : 0;
        return count;
    }
    std::string Color(const char* name) { return Property(name, "Color"); }
};

// Runs the button's callback once for each reason to refuse and once with none. A refusal must be
// complete: no sound, no question to the scene and no charge used. The plain case comes last and
// proves that the same set-up does give a hint when nothing stands in the way.
TEST_F(HintTest, TheButtonRefusesWhileCarryingOrReadingAndInProfessionalMode)
{
    struct Case {
        const char* name;
        std::function<void(GameApp&)> setUp;
        float hintTime;
        int sounds;
        bool asked;
        bool used;
    };
    // Professional mode has no set-up function, since it is told by the hint time alone: 1000 is
    // over the limit of 999 and blocks the hint, 40 is not.
    const Case cases[] = {
        {"carrying", [](GameApp& app) { app.m_Cursor.AttachItem(g_pLayoutManager->FindWidget("Pick"), 1, true); },
         40.0f, 0, false, false},
        {"journal open", [](GameApp& app) { app.m_InGameMenu.m_bJournalOpen = true; }, 40.0f, 0, false, false},
        {"guide open", [](GameApp& app) { app.m_InGameMenu.m_bGuideOpen = true; }, 40.0f, 0, false, false},
        {"professional", nullptr, 1000.0f, 0, false, false},
        {"plain", nullptr, 40.0f, 1, true, true},
    };
    Start();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Charge and maker are set anew for each case, so the outcome of one cannot decide the
        // next.
        Hints().Reset();
        Hints().SetHintMaker(m_pScene);
        Difficulty().m_fHintTime = entry.hintTime;
        m_pSounds->m_Calls.clear();
        m_pScene->m_iHintsAsked = 0;
        // The trace keeps growing through the test, so the messages are counted before and after
        // the press and the difference is compared.
        const int professional = CountInTrace("Hint and skip function is blocked");
        if (entry.setUp)
            entry.setUp(*m_app);
        hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
        EXPECT_EQ(HintSounds(), entry.sounds);
        EXPECT_EQ(m_pScene->m_iHintsAsked, entry.asked ? 1 : 0);
        EXPECT_EQ(Hints().IsHintCharged(), !entry.used);
        EXPECT_EQ(CountInTrace("Hint and skip function is blocked") - professional,
                  entry.hintTime > 999.0f ? 1 : 0);
        // Undoes what a case may have set, whichever it was. Without this the carried item or the
        // open journal would also refuse the cases after it.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        m_app->m_InGameMenu.m_bJournalOpen = false;
        m_app->m_InGameMenu.m_bGuideOpen = false;
    }
}

// Uses the same button twice with a scene that first has no hint and then has one. The second
// press works without any waiting because the first one left the charge alone.
TEST_F(HintTest, AMakerWithNothingLeavesTheHintChargedAndAHintClearsTheNoHintFlag)
{
    Start();
    m_pScene->m_OnHint = [](TestScene&) { return false; };
    m_pScene->m_bAchievementHintIsNotUsed = true;
    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    // The sound plays even though the scene had nothing to offer, so it tells of the press and not
    // of a hint given.
    EXPECT_EQ(HintSounds(), 1);
    EXPECT_TRUE(Hints().IsHintCharged());
    EXPECT_TRUE(m_pScene->m_bAchievementHintIsNotUsed);

    m_pScene->m_OnHint = [](TestScene&) { return true; };
    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    EXPECT_FALSE(Hints().IsHintCharged());
    EXPECT_FALSE(m_pScene->m_bAchievementHintIsNotUsed);

    // The tester's hint counts as a hint too.
    m_pScene->m_bAchievementHintIsNotUsed = true;
    Hints().DebugHint();
    EXPECT_FALSE(m_pScene->m_bAchievementHintIsNotUsed);
}

// Follows one charge from use to full, then puts the same button into skip mode. Hint and skip
// share the callback OnGameMenuGetHint, and the mode decides what a press does.
TEST_F(HintTest, TheHintRechargesOverItsTimeAndTheSkipRunsItsCallback)
{
    Start();
    Difficulty().m_fHintTime = 40.0f;
    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    ASSERT_FALSE(Hints().IsHintCharged());
    AdvanceGameTime(20.0);
    // 20 of 40 seconds give 0.5. The tolerance leaves room for the clock moving in whole frames.
    EXPECT_NEAR(HintRechargeRatio(hxGameTime(), Hints().m_fLastHintUse, 40.0), 0.5, 0.01);
    EXPECT_FALSE(Hints().IsHintCharged());
    // 20 + 20.1 = 40.1 seconds, just past the recharge time. The scene must be told of the full
    // charge once, not in every frame after it.
    AdvanceGameTime(20.1);
    EXPECT_TRUE(Hints().IsHintCharged());
    EXPECT_TRUE(Hints().m_bHintAvailable);
    EXPECT_EQ(m_pScene->m_iRecharged, 1);

    int skips = 0;
    // Local target for the functor, which holds a pointer to it. The name has to be unregistered
    // before the function returns, or the registry would keep a pointer into a dead stack frame.
    struct Skip {
        int* count;
        void Run(hxWidgetEvent*) { ++*count; }
    } skip{&skips};
    hxRegisterCallback::Register("p_test_skip", hxMakeFunctor(&skip, &Skip::Run));
    Difficulty().m_fSkipTime = 30.0f;
    // The second argument is the recharge time already done, in seconds. With 0.0 the skip starts
    // empty and needs the full 30 seconds; the 100.0 used further down is more than 30 and is
    // charged at once.
    Hints().StartSkipMode("p_test_skip", 0.0);
    Step(1);
    EXPECT_TRUE(Visible("GAMEMENU_R_SKIP_ani"));
    EXPECT_FALSE(Visible("GAMEMENU_R_HINT_ani"));
    // An uncharged skip ignores the press: the callback does not run, and the press does not fall
    // back to giving a hint either.
    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    EXPECT_EQ(skips, 0);
    AdvanceGameTime(30.1);
    EXPECT_TRUE(Hints().IsSkipCharged());
    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    EXPECT_EQ(skips, 1);
    // The hint was full before skip mode began, yet it reads as uncharged once the skip has been
    // used.
    EXPECT_FALSE(Hints().IsHintCharged());
    // An unregistered name runs nothing; the skip still counts as used.
    Hints().StartSkipMode("p_nobody", 100.0);
    // The count stays at 1 because p_nobody has no functor behind it, so the press must cope with
    // a name that finds nothing.
    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    EXPECT_EQ(skips, 1);
    Hints().LeaveSkipMode();
    hxRegisterCallback::Unregister("p_test_skip");
}

TEST_F(HintTest, ChargedIsAStateAndBadRechargeTimesChargeAtOnce)
{
    // NaN needs its own case since every ordering comparison with it is false: a guard that only
    // asks whether the time is zero or less would let it through to the division.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(HintRechargeRatio(5.0, 5.0, 0.0), 1.0);
    EXPECT_EQ(HintRechargeRatio(5.0, 5.0, -3.0), 1.0);
    EXPECT_EQ(HintRechargeRatio(5.0, 5.0, nan), 1.0);
    // (5 - 1) / 8 = 0.5. In the next line the last use lies in the future, and (5 - 7) / 8 = -0.25
    // is held at 0.
    EXPECT_EQ(HintRechargeRatio(5.0, 1.0, 8.0), 0.5);
    EXPECT_EQ(HintRechargeRatio(5.0, 7.0, 8.0), 0.0);

    Start();
    // A puzzle entered early with more saved time than the game has run:
    // the skip start lies before 0 and still counts.
    Difficulty().m_fSkipTime = 30.0f;
    Hints().StartSkipMode("p_x", hxGameTime() + 100.0);
    EXPECT_LE(Hints().m_fSkipStartTime, 0.0);
    Step(1);
    EXPECT_TRUE(Hints().IsSkipCharged());
    Hints().LeaveSkipMode();

    // With no recharge time a used hint is full again by the next frame, so the state has to come
    // from the ratio and not from a moment of change that could be missed.
    Difficulty().m_fHintTime = 0.0f;
    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    Step(1);
    EXPECT_TRUE(Hints().IsHintCharged());
}

// Samples one long flight at fixed times, then checks a short one. The line and the glow are
// separate widgets, and the second path uses the particle2 pair, so both paths can be up together.
TEST_F(HintTest, PathsFlyFromTheButtonAndTheGlowFades)
{
    Start();
    // The button's centre is (974, 698); 1260 units beyond the launch point.
    const double now = hxGameTime();
    // Same height as the button and 1560 units to its left. The path starts 300 units from the
    // centre, which leaves 1260 units, and 1260 units in 1.4 seconds is a speed of 900 units a
    // second.
    const int x = 974 - 1560;
    Hints().HintAt(x, 698, 0);
    EXPECT_NEAR(Hints().m_fHintFlightTime, 1.4, 1e-6);
    struct Sample {
        double at;
        bool line;
        const char* lineColor;
        bool glow;
        const char* glowColor;
    };
    // The alpha byte is the first of the colour, and half of 255 cut to a whole number is 0x7f. At
    // 1.26 seconds, nine tenths of the flight, line and glow are both at half: one fades out as
    // the other fades in. At 3.95 the glow is fully transparent but its widget still counts as
    // visible.
    const Sample samples[] = {
        {0.5, true, "0xffffffff", false, nullptr},
        {1.26, true, "0x7fffffff", true, "0x7fffffff"},
        {2.0, false, nullptr, true, "0xffffffff"},
        {3.65, false, nullptr, true, "0x7fffffff"},
        {3.95, false, nullptr, true, "0x00000000"},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.at);
        // Sample times count from the start of the flight while AdvanceGameTime takes a step, so
        // the time already gone is subtracted. A frame too much in one sample is then made good in
        // the next instead of adding up.
        AdvanceGameTime(now + sample.at - hxGameTime());
        EXPECT_EQ(Visible("particle1_hint_line"), sample.line);
        if (sample.line) {
            EXPECT_EQ(Color("particle1_hint_line"), sample.lineColor);
        }
        EXPECT_EQ(Visible("particle1_hint_round"), sample.glow);
        if (sample.glow) {
            EXPECT_EQ(Color("particle1_hint_round"), sample.glowColor);
        }
    }

    // Within 300 units there is no flight: the glow is up at once.
    Hints().HintDragTo(900, 600, 0);
    // The target is 74 units across and 98 up from the button's centre, about 123 units away and
    // well inside the 300, so nothing is left to fly.
    EXPECT_EQ(Hints().m_fDragFlightTime, 0.0);
    Step(1);
    EXPECT_FALSE(Visible("particle2_hint_line"));
    EXPECT_TRUE(Visible("particle2_hint_round"));
    EXPECT_EQ(Color("particle2_hint_round"), "0xffffffff");
}

// First a round trip through Save and Load, then hand-made elements with values that a save should
// not hold. What is stored are the seconds gone since the use, not a clock value, so a load can
// work from the current game time.
TEST_F(HintTest, SavesWriteWholeSecondsAndLoadsAreClampedAndMatchedByName)
{
    Start();
    Difficulty().m_fHintTime = 40.0f;
    Difficulty().m_fSkipTime = 30.0f;
    TiXmlElement* root = GameApp::GetSaveRoot();
    ASSERT_NE(root, nullptr);
    // Looks the element up on each call. A stored pointer would not do, since the test removes and
    // replaces the element, and RemoveChild deletes it.
    auto element = [&] { return root->FirstChildElement("HintManager"); };

    Hints().Save();
    ASSERT_NE(element(), nullptr);
    // A charged hint has no last use to tell, so the attribute is left out instead of being
    // written as 0, which would read as a hint used just now.
    EXPECT_EQ(element()->Attribute("m_fLastHintUse"), nullptr);

    hxRegisterCallback::Run("OnGameMenuGetHint", nullptr);
    AdvanceGameTime(25.7);
    Hints().Save();
    // 25.7 seconds are cut down to 25, not rounded to 26. Loading puts the last use 25 seconds
    // before now, and 25 of 40 is still recharging.
    EXPECT_STREQ(element()->Attribute("m_fLastHintUse"), "25");
    Hints().Reset();
    Hints().Load();
    EXPECT_FALSE(Hints().IsHintCharged());
    EXPECT_NEAR(hxGameTime() - Hints().m_fLastHintUse, 25.0, 1e-6);

    struct Case {
        const char* name;
        const char* lastUse;
        const char* skipName;
        const char* skipDone;
        double expectUsedAgo;  // < 0: charged
        double expectSkipAgo;  // < 0: the puzzle's own start kept
    };
    // A negative last use counts as just now and one of 1e9 is held at the recharge time of 40.
    // Text that is no number is ignored: the hint stays charged and the skip keeps its own start.
    // With another puzzle's name the hint part is still taken, 3 seconds ago, but the skip part is
    // not.
    const Case cases[] = {
        {"negative", "-50", "p_a", "-7", 0.0, 0.0},
        {"beyond the recharge", "1e9", "p_a", "1e9", 40.0, 30.0},
        {"not a number", "nan", "p_a", "x", -1.0, -1.0},
        {"another puzzle's name", "3", "MenuExit", "12", 3.0, -1.0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        TiXmlElement saved("HintManager");
        saved.SetAttribute("m_fLastHintUse", entry.lastUse);
        saved.SetAttribute("m_bSkipMode", "1");
        saved.SetAttribute("m_fSkipStartTime", entry.skipDone);
        saved.SetAttribute("m_CallBackName", entry.skipName);
        saved.SetAttribute("m_bHintAvailable", "0");
        while (TiXmlElement* old = element())
            root->RemoveChild(old);
        // InsertEndChild stores a copy, so the local element may go out of scope at the end of the
        // case.
        root->InsertEndChild(saved);
        // The puzzle sets up its skip before the load, as its name is what the saved one is
        // compared with. The 5 seconds already done give it a start of its own that differs from
        // the saved values, so the checks can tell whether it was kept.
        Hints().StartSkipMode("p_a", 5.0);
        const double ownStart = Hints().m_fSkipStartTime;
        Hints().Load();
        // The name and the mode belong to the puzzle that is running, whatever the element says.
        // In the last case the saved name is MenuExit and p_a must still stand.
        EXPECT_EQ(Hints().m_CallBackName, "p_a");
        EXPECT_TRUE(Hints().m_bSkipMode);
        if (entry.expectUsedAgo < 0.0) {
            EXPECT_TRUE(Hints().IsHintCharged());
        } else {
            EXPECT_NEAR(hxGameTime() - Hints().m_fLastHintUse, entry.expectUsedAgo, 1e-6);
        }
        if (entry.expectSkipAgo < 0.0) {
            EXPECT_EQ(Hints().m_fSkipStartTime, ownStart);
        } else if (entry.expectSkipAgo == 0.0) {
            EXPECT_TRUE(Hints().IsSkipCharged());
        } else {
            EXPECT_NEAR(hxGameTime() - Hints().m_fSkipStartTime, entry.expectSkipAgo, 1e-6);
        }
        Hints().LeaveSkipMode();
    }
    // No element at all: the defaults stay.
    while (TiXmlElement* old = element())
        root->RemoveChild(old);
    Hints().Reset();
    Hints().Load();
    EXPECT_TRUE(Hints().IsHintCharged());
}

// Out of a puzzle the last one's skip name and recharge wait for the next
// puzzle, which replaces them; a save there, loaded at any fraction of the
// game time and written at once, is the same.
TEST_F(HintTest, OutOfAPuzzleASaveIsWrittenAgainAsItWasRead)
{
    Start();
    Difficulty().m_fHintTime = 40.0f;
    Difficulty().m_fSkipTime = 30.0f;
    TiXmlElement* root = GameApp::GetSaveRoot();
    ASSERT_NE(root, nullptr);
    // These strings are compared with the printed element character by character, so the order of
    // the attributes and the spacing must be the ones Save produces. The 4000 seconds are far
    // beyond the skip time of 30 and must come back unchanged, as the limit put on them inside a
    // puzzle does not apply here.
    const char* saves[] = {
        // A hint used 25 s ago; the last puzzle's skip recharging for longer
        // than its time, which only a puzzle's own frames end.
        "<HintManager m_fLastHintUse=\"25\" m_bSkipMode=\"0\" m_fSkipStartTime=\"4000\" "
        "m_CallBackName=\"p_01P1_skip\" m_bHintAvailable=\"0\" />",
        "<HintManager m_bSkipMode=\"0\" m_fSkipStartTime=\"0\" m_CallBackName=\"\" m_bHintAvailable=\"1\" />",
    };
    for (const char* save : saves) {
        // A second of game time in frames: the fractions the clock passes.
        for (int frame = 0; frame < 100; ++frame) {
            SCOPED_TRACE(std::string(save) + " at " + std::to_string(hxGameTime()));
            while (TiXmlElement* old = root->FirstChildElement("HintManager"))
                root->RemoveChild(old);
            TiXmlDocument document;
            document.Parse(save);
            root->InsertEndChild(*document.RootElement());
            // Load turns 25 seconds into a time before now, and Save subtracts again. At some
            // clock values the result can come out a hair below 25, and cutting that to whole
            // seconds would write 24, so many fractions are tried.
            Hints().Load();
            ASSERT_FALSE(Hints().m_bSkipMode);
            Hints().Save();
            TiXmlPrinter printer;
            root->FirstChildElement("HintManager")->Accept(&printer);
            // The printer ends the element with a line break, which the saved string lacks.
            ASSERT_EQ(printer.Str(), std::string(save) + "\n");
            Step(1);
        }
    }
}

TEST_F(HintTest, TheHintWindowClosesAfterTenSecondsOfGameTimeOrAPressAfterATenth)
{
    Start();
    THintWindow& window = m_app->m_HintWindow;
    window.LoadLayout();
    struct Case {
        double pressAt;
        bool closed;
    };
    // One press on each side of the tenth of a second that guards against the click that opened
    // the window closing it as well.
    for (const Case& entry : {Case{0.05, false}, Case{0.2, true}}) {
        SCOPED_TRACE(entry.pressAt);
        window.ShowText("It's locked.", "0xFFFFFFFF");
        const double shown = window.GetShowTime();
        EXPECT_EQ(shown, hxGameTime());
        AdvanceGameTime(entry.pressAt);
        // This direct call acts as the press. A show time of 0 afterwards means that the window is
        // closed.
        window.Update();
        EXPECT_EQ(window.GetShowTime() == 0.0, entry.closed);
        Step(1);
        EXPECT_EQ(Visible("hint_text"), !entry.closed);
        window.Close();
        Step(1);
    }
    // Paused: ten seconds of clock time do not close it.
    window.ShowText("Paused.", "0xFFFFFFFF");
    // The 12 seconds would be enough to close the window if they counted. Game time stands still
    // in the pause, so the full ten seconds are still to run after it, and 10.1 more end them.
    Pause(true);
    AdvanceGameTime(12.0);
    EXPECT_TRUE(Visible("hint_top"));
    Pause(false);
    AdvanceGameTime(10.1);
    EXPECT_FALSE(Visible("hint_top"));
    EXPECT_EQ(window.GetShowTime(), 0.0);
    // An empty text hides the box at once.
    window.ShowText("Again.", "0xFFFFFFFF");
    window.ShowText("", "0xFFFFFFFF");
    EXPECT_FALSE(Visible("hint_text"));
}

// A load leaves the box as it is in memory, so a save keeps nothing of it:
// the element a save writes, with the box up or not, is its version alone,
// and a save of an older form, which kept the box, loads the same way.
TEST_F(HintTest, TheHintWindowSavesOnlyWhatALoadReadsBack)
{
    Start();
    THintWindow& window = m_app->m_HintWindow;
    window.LoadLayout();
    // Saves into a fresh parent each time and prints without line breaks or indentation, so the
    // result can be compared with a one-line string.
    const auto saved = [&] {
        TiXmlElement scene("Scene");
        window.Save(&scene);
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        scene.Accept(&printer);
        return std::string(printer.CStr());
    };
    const std::string written = "<Scene><HintWindow version=\"1\" /></Scene>";
    EXPECT_EQ(saved(), written);
    window.ShowText("It's locked.", "0xFFFFFFFF");
    Step(1);
    ASSERT_TRUE(Visible("hint_text"));
    EXPECT_EQ(saved(), written);

    window.Close();
    Step(1);
    ASSERT_FALSE(Visible("hint_text"));
    TiXmlDocument older;
    older.Parse("<Scene><HintWindow version=\"1\" bHintBoxVisible=\"1\" HintBoxText=\"Kept?\" "
                "HintBoxTime=\"-2.5\"><HintBoxTopAnim bRealTime=\"0\" bPaused=\"1\" bLoop=\"0\" "
                "startFrame=\"0\" endFrame=\"7\" currentFrame=\"3\" m_fCurrentFrame=\"3.3\" />"
                "</HintWindow></Scene>");
    ASSERT_NE(older.RootElement(), nullptr);
    window.Load(older.RootElement());
    Step(1);
    EXPECT_FALSE(Visible("hint_text"));
    EXPECT_EQ(window.GetShowTime(), 0.0);
    // The text is still the one shown before, not the saved "Kept?": Load reads past the old
    // attributes without touching the window.
    EXPECT_EQ(window.HintBoxText, "It's locked.");
    EXPECT_EQ(saved(), written);
}

// Two items are given but the first is the one on show, in picture and text. The callback must run
// once however often the button's callback is run.
TEST_F(HintTest, TheFoundWindowFadesInShowsOneItemAndRunsItsCallbackOnce)
{
    Start();
    THOFoundWindow& window = m_app->m_FoundWindow;
    int closed = 0;
    struct Counter {
        int* count;
        void Run(hxWidgetEvent*) { ++*count; }
    } counter{&closed};
    window.Show({{"Pick", "A pick"}, {"GAMEMENU_R_HINT_ani", "second"}}, hxMakeFunctor(&counter, &Counter::Run));
    EXPECT_TRUE(window.IsShown());
    EXPECT_TRUE(Visible("sof_item1"));
    std::string text;
    Find("sof_item_text")->GetProperty("Text", text);
    EXPECT_EQ(text, "A pick");
    EXPECT_EQ(m_pSounds->Played().back(), "SE_HOFound");
    // A quarter of a second gives half alpha, so the fade takes half a second. At 0.55 seconds it
    // is over and the alpha stays at its full value instead of running on.
    AdvanceSeconds(0.25);
    window.Update();
    std::string color;
    Find("sof_background")->GetProperty("AnimColor", color);
    EXPECT_EQ(color, "0x7fffffff");
    AdvanceSeconds(0.3);
    window.Update();
    Find("sof_background")->GetProperty("AnimColor", color);
    EXPECT_EQ(color, "0xffffffff");

    // A press of the button through the input queue.
    Click("sof_ok");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window.IsShown());
    EXPECT_EQ(Find("sof_ok"), nullptr);
    // The layout is already gone, so this runs the callback by its name. The window must have let
    // go of the functor when it closed, or the count would reach 2.
    hxRegisterCallback::Run("SOF_OK", nullptr);
    EXPECT_EQ(closed, 1);

    // None: no picture; a second Show drops the earlier callback unrun.
    window.Show({}, hxMakeFunctor(&counter, &Counter::Run));
    EXPECT_FALSE(Visible("sof_item1"));
    window.Show({}, nullptr);
    hxRegisterCallback::Run("SOF_OK", nullptr);
    EXPECT_EQ(closed, 1);
}

TEST_F(HintTest, TheTutorialPlacesItsArrowAndFrameAndClosesThroughItsAnimation)
{
    Start();
    TTutorialWindow& window = m_app->m_TutorialWindow;
    int closed = 0;
    struct Counter {
        int* count;
        void Run(hxWidgetEvent*) { ++*count; }
    } counter{&closed};
    // With the tutorial switched off a step shows nothing but still runs its callback at once, so
    // whatever waits for the step to end can go on. Reset brings the steps back for the rest of
    // the test.
    window.SetEnabled(false);
    window.ShowStep(hxMakeFunctor(&counter, &Counter::Run), "text", "Pick", "", false);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window.m_bTutorialVisible);
    window.Reset();

    // "Pick" centres on (120, 120); a 460 x 190 frame.
    window.ShowStep(hxMakeFunctor(&counter, &Counter::Run), "text", "Pick", "", false);
    Step(1);
    hxWidget* arrow = Find("tut_arrow1");
    ASSERT_NE(arrow, nullptr);
    // A target near the top left gets its frame below and to the right; the one near the bottom
    // right gets it above and to the left. The two arrow angles, -210 and -30, are half a turn
    // apart.
    EXPECT_EQ(arrow->GetInt("Rotate"), -210);
    EXPECT_FALSE(Visible("tut_arrow2"));
    EXPECT_EQ(Find("tut_frame")->GetInt("Left"), 120 + 173);
    EXPECT_EQ(Find("tut_frame")->GetInt("Top"), 120 + 75);
    // The text starts 20 units inside the frame, so it has to move along with it: 293 + 20 = 313.
    EXPECT_EQ(Find("tut_text")->GetInt("Left"), 120 + 173 + 20);

    // Bottom right: above and to the left, pushed inside the screen.
    window.ShowStep(nullptr, "text", "GAMEMENU_R_HINTSKIP_button", "", false);
    Step(1);
    EXPECT_EQ(Find("tut_arrow1")->GetInt("Rotate"), -30);
    EXPECT_EQ(Find("tut_frame")->GetInt("Left"), 340);  // 974 - 460 - 173.2
    EXPECT_EQ(Find("tut_frame")->GetInt("Top"), 698 - 190 - 75);

    // Close plays the end; its end unloads the layout. A step shown in
    // between stops it, so its callback never runs.
    window.Close();
    window.ShowStep(nullptr, "text", "Pick", "", false);
    // A second is long enough for the closing animation to end. Had the new step not stopped it,
    // the layout would be unloaded by now and the frame gone.
    AdvanceGameTime(1.0);
    EXPECT_NE(Find("tut_frame"), nullptr);
    window.Close();
    AdvanceGameTime(1.0);
    EXPECT_EQ(Find("tut_frame"), nullptr);
    EXPECT_FALSE(window.m_bOpened);
}

// Steps with two targets, at their places in the demo data: the frame
// covers neither target nor the HUD's bar, where the task line, the list
// and the inventory show.
TEST_F(HintTest, TheTutorialFrameStandsClearOfItsTargetsAndTheHudBar)
{
    struct Case {
        const char* step;
        WidgetBox first;
        WidgetBox second;
    };
    const Case cases[] = {
        {"a tool from the inventory", {"Target_use_key", 690, 250, 100, 130, ""}, {"inventory_key", 200, 678, 90, 84, ""}},
        {"the hidden-object list", {"h1_u_hammer", 600, 190, 60, 40, ""}, {"h1_Target_u_hammer", 700, 190, 80, 60, ""}},
        {"the chronometer", {"GAMEMENU_L_SS_button", 10, 520, 80, 80, ""}, {"Target_SA", 400, 180, 160, 160, ""}},
    };
    // All the targets go into a single layout, so one scene serves every case. The panel covers
    // 150 to 874 across and 668 to 768 down, and the inventory key lies within it.
    std::vector<WidgetBox> boxes = HintLayout();
    boxes.push_back({"GAMEMENU_inventory_panel", 150, 668, 724, 100, ""});
    for (const Case& c : cases) {
        boxes.push_back(c.first);
        boxes.push_back(c.second);
    }
    StartScene(boxes, 1024, [](TestScene&) {});
    TTutorialWindow& window = m_app->m_TutorialWindow;
    // Two boxes overlap when each starts before the other ends, on both axes. The comparisons are
    // strict, so boxes that merely share an edge do not count as overlapping.
    const auto overlap = [](hxWidget* a, hxWidget* b) {
        return a->GetInt("Left") < b->GetInt("Left") + b->GetInt("Width") &&
               b->GetInt("Left") < a->GetInt("Left") + a->GetInt("Width") &&
               a->GetInt("Top") < b->GetInt("Top") + b->GetInt("Height") &&
               b->GetInt("Top") < a->GetInt("Top") + a->GetInt("Height");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        window.ShowStep(nullptr, "text", c.first.name, c.second.name, false);
        Step(1);
        hxWidget* frame = Find("tut_frame");
        ASSERT_NE(frame, nullptr);
        // Two targets need two arrows. With an empty second name, as in the test before, the
        // second arrow stays hidden.
        ASSERT_TRUE(Visible("tut_arrow1"));
        ASSERT_TRUE(Visible("tut_arrow2"));
        for (const std::string& name : {c.first.name, c.second.name, std::string("GAMEMENU_inventory_panel")})
            EXPECT_FALSE(overlap(frame, Find(name.c_str()))) << "the frame at " << frame->GetInt("Left") << ", "
                                                     << frame->GetInt("Top") << " covers " << name;
    }
}

TEST_F(HintTest, TheRingSearchFindsTheNearestOpaquePixelInsideTheImage)
{
    // 8 x 8, opaque only at (6, 1).
    std::vector<uint32_t> pixels(64, 0x00FFFFFFu);
    // Row 1, column 6 is index 14. The other pixels are white with zero alpha and this one is
    // black with full alpha, so a search that looked at the colour instead of the alpha would go
    // wrong.
    pixels[1 * 8 + 6] = 0xFF000000u;
    struct Case {
        const char* name;
        int imageWidth;
        int width;
        int expectX;
        int expectY;
    };
    // The search starts at (4, 4), and the pixel lies two columns right and three rows up. With an
    // image width of 5, column 6 is outside, nothing is found and the start point is kept.
    const Case cases[] = {
        {"found ring by ring", 8, 8, 6, 1},
        {"widget wider than the image: only image pixels", 8, 40, 6, 1},
        {"image narrower than the pixel: the centre stays", 5, 8, 4, 4},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        int x = 4;
        int y = 4;
        // The last two arguments are both the start point and the result, so they are set again
        // for each case.
        THiddenObjectGame::FindOpaquePoint(pixels.data(), entry.imageWidth, 8, 8, entry.width, 8, x, y);
        EXPECT_EQ(x, entry.expectX);
        EXPECT_EQ(y, entry.expectY);
    }
}

TEST_F(HintTest, AchievementsOfSearchesAndPuzzles)
{
    Start();
    m_app->m_iAchievementHOThreeInRow = 0;
    m_app->m_iAchievementHONoHint = 0;
    m_pScene->m_bAchievementHintIsNotUsed = true;
    // Moves the start of the search into the past instead of running the clock: 45 seconds for a
    // quick search, 700 further down for a slow one. The slow one ends the row, which falls from 1
    // back to 0.
    m_pScene->m_fAchievementTimeGameStart = static_cast<float>(hxGameTime() - 45.0);
    m_pScene->m_iAchievementBits = 0;
    m_pScene->CountFinishedSearch();
    EXPECT_EQ(m_pScene->m_iAchievementBits, 0x20 | 0x100);
    EXPECT_EQ(m_app->m_iAchievementHOThreeInRow, 1);
    EXPECT_EQ(m_app->m_iAchievementHONoHint, 1);
    m_pScene->m_fAchievementTimeGameStart = static_cast<float>(hxGameTime() - 700.0);
    // Cleared so that the next check sees what this one call sets.
    m_pScene->m_iAchievementBits = 0;
    m_pScene->CountFinishedSearch();
    EXPECT_EQ(m_pScene->m_iAchievementBits, 0x10);
    EXPECT_EQ(m_app->m_iAchievementHOThreeInRow, 0);

    m_app->m_iAchievementMGThreeInRow = 0;
    m_app->m_iAchievementMGNoSkip = 0;
    m_pScene->m_iAchievementBits = 0;
    // The row goes 1, 2, 0, 1, 2, 3 and the total 1, 2, 2, 3, 4, 5: a skip ends the row but takes
    // nothing from the total. The bits are not cleared between the calls, so both awards are there
    // at the end.
    const bool skipped[] = {false, false, true, false, false, false};
    for (bool skip : skipped) {
        m_pScene->m_bAchievementSkipIsNotUsed = !skip;
        m_pScene->CountSolvedPuzzle();
    }
    EXPECT_EQ(m_app->m_iAchievementMGThreeInRow, 3);
    EXPECT_EQ(m_app->m_iAchievementMGNoSkip, 5);
    EXPECT_EQ(m_pScene->m_iAchievementBits, 0x800 | 0x1000);
}

TEST_F(HintTest, TheLastResortSaysSoOrOffersNothingForUnknownScenes)
{
    Start();
    struct Case {
        const char* name;
        bool work;
        int messages;
    };
    for (const Case& entry : {Case{"work of its own", true, 1}, Case{"no work anywhere", false, 0}}) {
        SCOPED_TRACE(entry.name);
        // Work is reported only for a query with flags of 1, so the answer also depends on how the
        // scene asks.
        m_pScene->m_OnHasWork = [&](const std::vector<int>&, int flags) { return entry.work && flags == 1; };
        const int before = CountInTrace("hint window: Nothing to do here now...");
        m_pScene->ShowFallbackHint();
        EXPECT_EQ(CountInTrace("hint window: Nothing to do here now...") - before, entry.messages);
        hxAnimationContainer* back = g_pAnimationManager->Find("screen\\GameMenu\\hint_back.xml");
        EXPECT_EQ(back != nullptr && back->IsPlaying(), entry.work);
        // Stopped between the cases, or the second would find the animation of the first still
        // playing.
        if (back != nullptr)
            back->Stop();
    }
    EXPECT_FALSE(m_pScene->HasWorkFrom(101, 9999));
}

// The blocked widget is registered before Pick and would be the first choice, so a hint at Pick
// shows that it was passed over.
TEST_F(HintTest, HintStepsSkipWidgetsThatIgnoreClicksAndDragFromItemToZone)
{
    std::vector<WidgetBox> widgets = HintLayout();
    widgets.push_back({"Blocked", 300, 300, 40, 40, "<IgnoreMouseClicks value=\"1\" />"});
    widgets.push_back({"Tool", 500, 200, 20, 20, ""});
    widgets.push_back({"Zone", 600, 400, 60, 60, ""});
    StartScene(widgets, 1024, [](TestScene& scene) {
        (void)g_pLayoutManager->LoadLayout(THintManager::kParticleLayout, false);
        scene.AddPickableObject("inventory_blocked", "Blocked", "Blocked", "", true, false);
        scene.AddPickableObject("inventory_pick", "Pick", "Pick", "", true, false);
        scene.AddUsableObject("Zone", "Tool", true, 2, false, false);
    });
    THintManager& hints = m_app->m_HintManager;
    ASSERT_TRUE(m_pScene->HintPickableObject());
    // Widgets without a picture are hinted at their centre.
    EXPECT_EQ(hints.m_HintTarget[0], 120.0f);
    EXPECT_EQ(hints.m_HintTarget[1], 120.0f);
    ASSERT_TRUE(m_pScene->HintUsableObject());
    // The centres come from the boxes: 500 + 10 for the tool, 600 + 30 and 400 + 30 for the zone.
    // The hint marks the item and the drag marks where it goes.
    EXPECT_EQ(hints.m_HintTarget[0], 510.0f);
    EXPECT_EQ(hints.m_DragTarget[0], 630.0f);
    EXPECT_EQ(hints.m_DragTarget[1], 430.0f);
    // Both paths start at the button, not at the item.
    float lx = 0.0f;
    float ly = 0.0f;
    hints.GetLaunchPoint(630.0f, 430.0f, lx, ly);
    // The button at 974 lies to the right of the zone at 630 and the tool at 510 to its left, so
    // the side of the launch point tells which of the two the path starts from.
    EXPECT_GT(lx, 630.0f);
    m_pScene->HidePickableObject("Pick");
    // Pick is hidden and the other pickable object ignores clicks, so no candidate is left and the
    // step reports that it gave no hint.
    EXPECT_FALSE(m_pScene->HintPickableObject());
    EXPECT_FALSE(m_pScene->HintHiddenObject());
}

TEST_F(HintTest, DebugFramesOutlineClickableRecordsOnAMemorySurface)
{
    Start();
    m_pScene->AddTargetObject("Pick", 2);
    Glim::MemoryImage target(nullptr);
    target.Resize(1024, 768);
    const uint32_t* pixels = target.GetPixels();
    ASSERT_NE(pixels, nullptr);
    Glim::Graphics graphics(&target);
    m_pScene->DrawDebugFrames(nullptr);
    // Without a surface the call returns without drawing and without counting a draw.
    EXPECT_EQ(m_pScene->m_iDebugFrameDraws, 0);
    m_pScene->DrawDebugFrames(&graphics);
    pixels = target.GetPixels();
    // Widget positions do not include the screen margin, so it is added to find the pixel on the
    // surface. The index is row * 1024 + column, and the mask drops the alpha byte.
    const int left = 100 + hxScreenMarginX();
    // The frame's corner and edge are red; the inside is untouched.
    EXPECT_EQ(pixels[100 * 1024 + left + 20] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(pixels[120 * 1024 + left] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(pixels[125 * 1024 + left + 25] & 0xFFFFFFu, 0u);
    // Hidden or click-ignoring widgets get no frame.
    Find("Pick")->SetProperty("IgnoreMouseClicks", "1", 0);
    // A new surface, since the frame drawn on the first one would still be there and hide the
    // difference.
    Glim::MemoryImage second(nullptr);
    second.Resize(1024, 768);
    Glim::Graphics again(&second);
    m_pScene->DrawDebugFrames(&again);
    EXPECT_EQ(second.GetPixels()[120 * 1024 + left] & 0xFFFFFFu, 0u);
}

// While the scene fades out only the way out pressed answers, and only until
// the fade-out stops, however it stops: its end, here changing no state, or
// stopped midway.
TEST_F(HintTest, AFadeOutHoldsTheMouseFromAllButItsWayOutUntilItStops)
{
    m_program.Write("screen/fadeinfadeout/fadeout_animation.xml", GameTest::AnimationOf("Door", 15));
    std::vector<WidgetBox> layout = HintLayout();
    layout.push_back({"Door", 400, 300, 100, 200, ""});
    layout.push_back({"Lamp", 600, 300, 100, 100, ""});
    StartScene(layout, 1024, [](TestScene& scene) {
        scene.AddTargetObject("Door", 5);
        scene.AddTargetObject("Lamp", 2);
        scene.AddPickableObject("inv", "Inv", "Pick", "", true, false);
    });
    // The null callback means that the fade leads nowhere, so the scene lives on and can be
    // clicked again after it.
    m_pScene->m_OnTarget = [](TestScene& scene, hxWidget* widget) {
        if (widget->GetName() == "Door")
            scene.ChangeScreen(nullptr, "", false);
    };
    // Drops the lines that begin with OnMouseDown, which tell of a press and not of an object
    // answering it.
    auto answers = [this] {
        std::vector<std::string> answered;
        for (const std::string& line : m_pScene->m_Log)
            if (line.rfind("OnMouseDown", 0) != 0)
                answered.push_back(line);
        return answered;
    };
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped midway" : "ended");
        m_pScene->m_Log.clear();
        Click("Door");
        Step(5);
        // Cleared after the first click on the door, so the sounds checked below come from the
        // clicks made during the fade.
        m_pSounds->m_Calls.clear();
        ClickBeneath("Lamp");
        ClickBeneath("Pick");
        Click("Door");
        // The first entry is the click that began the fade, the second the one during it. Lamp and
        // Pick leave no line and no sound.
        EXPECT_EQ(answers(), (std::vector<std::string>{"TargetClicked Door", "TargetClicked Door"}));
        EXPECT_EQ(m_pSounds->Played(), (std::vector<std::string>{"SE_CLICK_TARGET", "SE_CLICK_CHANGESCREEN"}));
        if (stopped)
            g_pAnimationManager->Find("screen\\fadeinfadeout\\fadeout_animation.xml")->Stop();
        // At a hundred frames a second these 60 frames outlast what remains of the half-second
        // fade, so the next click falls after its end in both passes.
        Step(60);
        Click("Lamp");
        EXPECT_EQ(answers().back(), "TargetClicked Lamp");
    }
}

TEST_F(HintTest, TwoTravelClicksStartOneFade)
{
    // The scene's fade-out, half a second long.
    m_program.Write("screen/fadeinfadeout/fadeout_animation.xml", GameTest::AnimationOf("Door", 15));
    int changes = 0;
    struct Counter {
        int* count;
        void Run(hxWidgetEvent*) { ++*count; }
    } counter{&changes};
    std::vector<WidgetBox> layout = HintLayout();
    layout.push_back({"Door", 400, 300, 100, 200, ""});
    StartScene(layout, 1024, [](TestScene& scene) { scene.AddTargetObject("Door", 2); });
    // A click on the door leaves the scene behind the fade-out.
    m_pScene->m_OnTarget = [&counter](TestScene& scene, hxWidget*) {
        scene.ChangeScreen(hxMakeFunctor(&counter, &Counter::Run), "", false);
    };

    Click("Door");
    Step(10);
    Click("Door");   // during the fade: dropped
    EXPECT_EQ(changes, 0);
    // Waits for the callback but gives up after 200 frames, so a fade that never ends fails the
    // check below instead of hanging the test.
    for (int i = 0; i < 200 && changes == 0; ++i)
        Step(1);
    EXPECT_EQ(changes, 1);
    // Gives a second fade, had the second click started one, time to end and raise the count to 2.
    Step(100);
    EXPECT_EQ(changes, 1);
    // The second click is still answered with both sounds; what is dropped is the second fade and
    // its callback.
    EXPECT_EQ(m_pSounds->Played(), (std::vector<std::string>{"SE_CLICK_TARGET", "SE_CLICK_CHANGESCREEN",
                                                             "SE_CLICK_TARGET", "SE_CLICK_CHANGESCREEN"}));
}

} // namespace
