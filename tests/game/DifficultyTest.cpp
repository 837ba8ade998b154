// The difficulty dialog: mode recognition from the three values, the
// sliders' ends, option boxes, the new-game show and Back, and untrusted
// times in the profile.

#include "PlayRoadTestSupport.h"

#include "engine/widgets/hxTextLabel.h"

namespace DifficultyCases {

// Checks how the difficulty dialog keeps its option bits, its two times, its mode and the profile
// in step. Show(true) opens it from the options and derives the mode from the three stored values;
// Show(false) opens it for a new game, clears the progress and sets mode 1. Modes 1 to 3 are
// presets, and mode 4 is custom, for values that match none of them. Ticking an option or moving a
// slider changes the values and the profile, and the mode follows.
class DifficultyDialog : public PlayRoadTest::DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        SetPlayer("Ann");
    }
    // Writes the fields directly, so the mode and the widgets are out of date until the next
    // Show(true).
    void SetValues(int options, float hint, float skip)
    {
        Difficulty().m_iOptions = options;
        Difficulty().m_fHintTime = hint;
        Difficulty().m_fSkipTime = skip;
    }
    // Returns the raw state, which reads differently by box: a ticked option is checked, but the
    // chosen mode is the unchecked one.
    bool Checked(const std::string& box) { return BoxOf(box)->IsChecked(); }
};

TEST_F(DifficultyDialog, FromTheOptionsTheModeIsRecognised)
{
    struct Case {
        int options;
        float hint;
        float skip;
        int mode;
        const char* hintText;
    };
    // The first three are the presets of modes 1 to 3. Options 47 with other times, or 0 with any,
    // give mode 4. The last case shows that times are compared with some tolerance: 60.05 still
    // counts as 60.
    const Case cases[] = {
        {47, 30.0f, 30.0f, 1, "30"}, {61, 60.0f, 90.0f, 2, "60"}, {24, 1e10f, 1e10f, 3, "inf"},
        {47, 45.0f, 90.0f, 4, "45"}, {0, 40.0f, 90.0f, 4, "40"}, {61, 60.05f, 90.0f, 2, "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SetValues(c.options, c.hint, c.skip);
        Difficulty().Show(true);
        ASSERT_TRUE(Loaded(TDifficulty::kLayout));
        EXPECT_EQ(Difficulty().m_iMode, c.mode);
        // With mode 2, boxes 1, 3 and 4 are checked and box 2 is not.
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(Checked("difficulty_checkbox_" + std::to_string(n)), n != c.mode) << n;
        EXPECT_EQ(Property("difficulty_slider_HINT_text", "Text"), c.hintText);
        EXPECT_EQ(Property("difficulty_text", "Visible"), c.mode == 4 ? "0" : "1");
        EXPECT_EQ(Property("difficulty_slider_HINT", "Visible"), c.mode == 4 ? "1" : "0");
        Click("DifficultyOnBack");
        EXPECT_FALSE(Loaded(TDifficulty::kLayout));
    }
    // 47 with a hint time of 45 s: custom, OPTION_5..8 and 10 ticked.
    SetValues(47, 45.0f, 90.0f);
    Difficulty().Show(true);
    // 47 is 0x2F: of the six lowest bits only 0x10 is missing, the bit of OPTION_9.
    for (int k = 5; k <= 10; ++k)
        EXPECT_EQ(Checked("difficulty_checkbox_OPTION_" + std::to_string(k)), k != 9) << k;
    // The sliders have different scales: 45 / 100 and 90 / 200 both give 0.45.
    EXPECT_NEAR(SliderOf("difficulty_slider_HINT")->m_dValue, 0.45, 1e-6);
    EXPECT_NEAR(SliderOf("difficulty_slider_SKIP")->m_dValue, 0.45, 1e-6);
    EXPECT_EQ(Property("difficulty_text", "Text"), "");
}

TEST_F(DifficultyDialog, TheHintSlidersEndMeansNever)
{
    Difficulty().Show(true);
    Glim::Slider* hint = SliderOf("difficulty_slider_HINT");
    ASSERT_NE(hint, nullptr);
    // Calls the listener directly with the slider's end value. The end stands for never, stored as
    // 1e10 and shown as "inf", instead of the 100 seconds the scale would give.
    hint->m_pListener->SliderValueChanged(hint->m_iId, 1.0);
    EXPECT_EQ(Difficulty().m_fHintTime, 1e10f);
    EXPECT_EQ(ProfileKey("HintTime"), "1e+10");
    EXPECT_EQ(Property("difficulty_slider_HINT_text", "Text"), "inf");
    EXPECT_EQ(hint->m_dValue, 1.0);
    EXPECT_EQ(Difficulty().m_iMode, 4);
    Glim::Slider* skip = SliderOf("difficulty_slider_SKIP");
    skip->m_pListener->SliderValueChanged(skip->m_iId, 0.5);
    EXPECT_EQ(ProfileKey("SkipTime"), "100");
    EXPECT_EQ(Property("difficulty_slider_SKIP_text", "Text"), "100");
}

TEST_F(DifficultyDialog, AnOptionTickedInModeOneTurnsCustomAndKeepsTheTimes)
{
    SetValues(47, 30.0f, 30.0f);
    Difficulty().Show(true);
    ASSERT_EQ(Difficulty().m_iMode, 1);
    BoxOf("difficulty_checkbox_OPTION_9")->SetChecked(true, true);
    EXPECT_EQ(Difficulty().m_iMode, 4);
    // 47 | 0x10 = 63, the number the profile holds below.
    EXPECT_EQ(Difficulty().m_iOptions, 47 | 0x10);
    EXPECT_EQ(Difficulty().m_fHintTime, 30.0f);
    EXPECT_EQ(ProfileKey("Difficulty"), "63");
    // A mode box sets its preset.
    BoxOf("difficulty_checkbox_2")->SetChecked(false, true);
    EXPECT_EQ(Difficulty().m_iMode, 2);
    EXPECT_EQ(Difficulty().m_iOptions, 61);
    EXPECT_EQ(Difficulty().m_fSkipTime, 90.0f);
    EXPECT_EQ(GameApp::GetDifficultyOptions(), 61);
    EXPECT_EQ(GameApp::GetHintRechargeTime(), 60.0f);
    Click("DifficultyOnOK");
    EXPECT_EQ(ProfileKey("Difficulty"), "61");
    EXPECT_FALSE(Menu().m_bBusy);   // from the options: no fade-out
}

TEST_F(DifficultyDialog, BackAfterANewGameShowLeavesTheGameReset)
{
    m_app->m_iProgressID = 7;
    // Values that fit no preset, so that mode 1 and 47 afterwards can only come from the new-game
    // show. Back restores neither these nor the progress of 7.
    SetValues(0, 5.0f, 5.0f);
    Difficulty().Show(false);
    EXPECT_EQ(m_app->m_iProgressID, 0);
    EXPECT_EQ(Difficulty().m_iMode, 1);
    EXPECT_EQ(Difficulty().m_iOptions, 47);
    Click("DifficultyOnBack");
    EXPECT_FALSE(Loaded(TDifficulty::kLayout));
    EXPECT_EQ(m_app->m_iProgressID, 0);
    EXPECT_EQ(Difficulty().m_iOptions, 47);
    EXPECT_FALSE(Menu().m_bBusy);
    EXPECT_EQ(CountSound("SE_CLICK_MENU"), 1);
}

TEST_F(DifficultyDialog, TheOKHoverSwitchesTheLabel)
{
    Difficulty().Show(true);
    auto* label = dynamic_cast<hxTextLabel*>(Find("difficulty_OK"));
    ASSERT_NE(label, nullptr);
    Click("Difficulty_MouseEnter");
    EXPECT_TRUE(label->m_bMouseOver);
    Click("Difficulty_MouseLeave");
    EXPECT_FALSE(label->m_bMouseOver);
}

TEST_F(DifficultyDialog, UnusableTimesInTheProfileReadAsDefaults)
{
    // Covers not-a-number, a negative, both infinities and a number too large for a double. Each
    // falls back to its own default, 40 for the hint and 90 for the skip.
    for (const char* text : {"nan", "-3", "inf", "-inf", "1e999"}) {
        SCOPED_TRACE(text);
        WriteProfile(std::string("[Game]\nHintTime=") + text + "\nSkipTime=" + text + "\n");
        Options().ReadProfile();
        EXPECT_EQ(Difficulty().m_fHintTime, 40.0f);
        EXPECT_EQ(Difficulty().m_fSkipTime, 90.0f);
    }
    // 1e+10 is what the slider's end writes for never, so it has to be read back unchanged
    // although "inf" is refused.
    WriteProfile("[Game]\nHintTime=1e+10\nSkipTime=12.5\nDifficulty=24\n");
    Options().ReadProfile();
    EXPECT_EQ(Difficulty().m_fHintTime, 1e10f);
    EXPECT_EQ(Difficulty().m_fSkipTime, 12.5f);
    EXPECT_EQ(Difficulty().m_iOptions, 24);
}

} // namespace
