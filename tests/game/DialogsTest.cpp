// The message and question boxes: what each kind shows, the fade on the
// game time, buttons that close before their functor runs (a functor may
// show its box again), and the names a second application finds alive.

#include "MenuTestSupport.h"

#include "engine/core/ThxFunctor.h"

namespace DialogsCases {

using MenuTest::MenuFixture;

// Counts its calls; optionally shows the yes/no box again from inside.
class Answer {
public:
    // Counts before showing the box again, so each press is counted once. While reshow is set,
    // every Yes brings the box back; a test clears it to let the box close for good.
    void Yes(hxWidgetEvent*)
    {
        ++yes;
        if (reshow)
            GameApp::Get()->m_DlgYesNo.Show(TDlgYN::kKindOther, "again", hxMakeFunctor(this, &Answer::Yes),
                                            hxMakeFunctor(this, &Answer::No));
    }
    void No(hxWidgetEvent*) { ++no; }
    void Special(hxWidgetEvent*) { ++special; }
    int yes = 0;
    int no = 0;
    int special = 0;
    bool reshow = false;
};

class Dialogs : public MenuFixture {};

TEST_F(Dialogs, YesNoKindsShowTheirFixedQuestions)
{
    // delPlr and exit are the expected Visible values of the two fixed questions. Kind 0 shows the
    // first, kind 1 the second, and kind 2 neither, with its own text higher up, at 270 instead of
    // 329.
    struct Case {
        int kind;
        const char* delPlr;
        const char* exit;
        const char* top;
    };
    for (const Case& c : {Case{0, "1", "0", "329.000000"}, Case{1, "0", "1", "329.000000"}, Case{2, "0", "0", "270.000000"}}) {
        SCOPED_TRACE(c.kind);
        m_app->m_DlgYesNo.Show(c.kind, "Anna", nullptr, nullptr);
        EXPECT_TRUE(Loaded(TDlgYN::kLayout));
        EXPECT_EQ(Property("YN_TextDelPlr", "Visible"), c.delPlr);
        EXPECT_EQ(Property("YN_TextExit", "Visible"), c.exit);
        EXPECT_EQ(Property("YN_Text", "Top"), c.top);
        // The given text is set for every kind, also beside a fixed question.
        EXPECT_EQ(Property("YN_Text", "Text"), "Anna");
        EXPECT_EQ(Property("YN_Text", "Layer"), "12");
        Click("YN_No");
        EXPECT_FALSE(Loaded(TDlgYN::kLayout));
        Frame();
    }
}

TEST_F(Dialogs, ButtonsCloseThenCallTheirFunctor)
{
    Answer answer;
    // The functors go in as yes, no, special. The zero sum of yes and no below would catch a
    // special button wired to one of the others.
    m_app->m_DlgTutorialYesNo.Show("Main game elements will be shown to you.", hxMakeFunctor(&answer, &Answer::Yes),
                                   hxMakeFunctor(&answer, &Answer::No), hxMakeFunctor(&answer, &Answer::Special));
    Click("TYN_Spec");
    EXPECT_FALSE(Loaded(TDlgTYN::kLayout));
    EXPECT_EQ(answer.special, 1);
    EXPECT_EQ(answer.yes + answer.no, 0);
    EXPECT_EQ(CountSound("SE_CLICK_MENU"), 1);

    // OK without a functor only closes.
    m_app->m_DlgOK.Show("hello", nullptr);
    EXPECT_EQ(Property("OK_Text", "Text"), "hello");
    Click("OK_button");
    EXPECT_FALSE(Loaded(TDlgOK::kLayout));
}

TEST_F(Dialogs, FadeRunsOnGameTimeAndHoldsDuringAPause)
{
    m_app->m_DlgOK.Show("text", nullptr);
    EXPECT_EQ(Property("OK_Text", "AnimColor"), "0x00ffffff");
    // The paused frames add up to 500, as long as the whole fade, so a fade running on real time
    // would be finished here.
    hxPauseGameTime();
    Frames(10, 50);
    EXPECT_EQ(Property("OK_Text", "AnimColor"), "0x00ffffff");
    hxResumeGameTime();
    // Half of the fade: 255 * 0.5 = 127.5 for the alpha in the leading byte, so 0x7f and 0x80 are
    // both accepted. Time spent in the pause must not count, or the text would already be opaque.
    Frame(250);
    const std::string half = Property("OK_Text", "AnimColor");
    EXPECT_TRUE(half == "0x7fffffff" || half == "0x80ffffff") << half;
    Frame(300);
    EXPECT_EQ(Property("OK_Text", "AnimColor"), "0xffffffff");
    // A start time of 0 marks the fade as finished.
    EXPECT_EQ(m_app->m_DlgOK.m_fFadeStart, 0.0f);
    // A press during the fade-in closes at once.
    m_app->m_DlgOK.Show("again", nullptr);
    Click("OK_button");
    EXPECT_FALSE(Loaded(TDlgOK::kLayout));
}

TEST_F(Dialogs, FunctorShowingItsBoxAgainSurvivesItsOwnReplacement)
{
    Answer answer;
    answer.reshow = true;
    m_app->m_DlgYesNo.Show(2, "first", hxMakeFunctor(&answer, &Answer::Yes), hxMakeFunctor(&answer, &Answer::No));
    Click("YN_Yes");   // runs Yes, which replaces the box's functors
    EXPECT_EQ(answer.yes, 1);
    // The box is loaded because the button closes it before calling the functor. In the other
    // order, the close would take down the box that Yes has just shown.
    EXPECT_TRUE(Loaded(TDlgYN::kLayout));
    EXPECT_EQ(Property("YN_Text", "Text"), "again");
    answer.reshow = false;
    // This press runs the functors handed over from inside Yes, which shows that the replacement
    // took hold.
    Click("YN_Yes");
    EXPECT_EQ(answer.yes, 2);
    EXPECT_FALSE(Loaded(TDlgYN::kLayout));
}

TEST_F(Dialogs, EveryNameReachesTheSecondApplication)
{
    // Stopping the first application must take its registered names with it, so that each name
    // below leads to an object of the second. Every box gets a functor whose count shows that the
    // click arrived.
    StopApp();
    StartApp();
    Answer answer;
    m_app->m_DlgYesNo.Show(2, "q", hxMakeFunctor(&answer, &Answer::Yes), hxMakeFunctor(&answer, &Answer::No));
    Click("YN_No");
    EXPECT_EQ(answer.no, 1);
    // Yes and No may be null when only the special button is pressed.
    m_app->m_DlgTutorialYesNo.Show("q", nullptr, nullptr, hxMakeFunctor(&answer, &Answer::Special));
    Click("TYN_Spec");
    EXPECT_EQ(answer.special, 1);
    m_app->m_DlgOK.Show("q", hxMakeFunctor(&answer, &Answer::Yes));
    Click("OK_button");
    EXPECT_EQ(answer.yes, 1);

    // The menu, the name entry and the player selection: each name clicked
    // reaches the live objects (a dead object's functor would trip ASan).
    for (const char* name :
         {"MenuPlayEnter", "MenuPlayLeave", "MenuOptionsEnter", "MenuOptionsLeave", "MenuExitEnter", "MenuExitLeave",
          "MenuBackEnter", "MenuBackLeave", "MenuExtasEnter", "MenuExtasLeave", "EXTRAS_Button_ConceptsEnter",
          "EXTRAS_Button_ConceptsLeave", "EXTRAS_Button_MusicEnter", "EXTRAS_Button_MusicLeave",
          "EXTRAS_Button_WallpapersEnter", "EXTRAS_Button_WallpapersLeave", "EXTRAS_Button_AchievementsEnter",
          "EXTRAS_Button_AchievementsLeave", "EXTRAS_Button_CollectiblesEnter", "EXTRAS_Button_CollectiblesLeave",
          "EXTRAS_Button_StoryEnter", "EXTRAS_Button_StoryLeave", "EXTRAS_Button_CollectibleInfo",
          "MenuBackClicked", "SelectPlayerMEnter", "SelectPlayerMLeave", "SelectPlayer", "SelPlr_New",
          "LoginOnOK", "LoginRenameOnCancel", "SelPlr_Edit", "SelPlr_Delete", "SelPlr_OK", "LoginRenameOnOK",
          "INTRO1_video_zone"})
        Click(name);
    // The list clicked MenuPlayLeave after MenuPlayEnter, so the target is back at 0. Entering
    // once more has to raise it to 1 in the menu that is alive now, which a click without a crash
    // would not prove.
    EXPECT_TRUE(Menu().m_Springs[0].target == 0.0f);
    Click("MenuPlayEnter");
    EXPECT_EQ(Menu().m_Springs[0].target, 1.0f);
}

} // namespace
