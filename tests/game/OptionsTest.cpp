// The options dialog: the profile's values in and out (whole percents that
// do not drift), the test sounds of a drag, OK's clock resume, the credits
// loop, and the cases where nothing may be written.

#include "PlayRoadTestSupport.h"

#include <cmath>

#include "audio/SoundEngine.h"
#include "platform/system/GameClock.h"

namespace OptionsCases {

using Glim::SoundEngine::GetUserVolume;

// Profile values travel from the player's file through ReadProfile into the sound engine, through
// Show into the sliders and boxes, and back to the file on OptionsOK. The tests enter that path at
// different points and compare the file, the engine and the widgets. A player is set up front
// because nothing is written without one.
class OptionsDialog : public PlayRoadTest::DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        SetPlayer("Ann");
    }
    void TearDown() override
    {
        // The muted groups belong to the sound engine, not to the application object, so a test
        // that ticks "mute all" would otherwise pass its mute on to the next.
        Glim::SoundEngine::SetMutedGroups(0);
        DialogFixture::TearDown();
    }
};

TEST_F(OptionsDialog, ANewProfileShowsTheDefaults)
{
    Options().ReadProfile();
    Options().Show();
    ASSERT_TRUE(Loaded(TOptions::kLayout));
    EXPECT_TRUE(Options().m_bShown);
    EXPECT_EQ(Property("options_music_slider", "Layer"), "12");
    // Engine categories differ from the slider ids used in the drag test: sfx is category 0 but id
    // 2, and vo is category 2 but id 4.
    const struct {
        const char* slider;
        int category;
        double value;
    } sliders[] = {{"options_music_slider", 1, 0.7}, {"options_sfx_slider", 0, 0.9},
                   {"options_env_slider", 3, 0.9}, {"options_vo_slider", 2, 0.9}};
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.slider);
        ASSERT_NE(SliderOf(s.slider), nullptr);
        EXPECT_NEAR(SliderOf(s.slider)->m_dValue, s.value, 1e-6);
        EXPECT_NEAR(GetUserVolume(s.category), s.value, 1e-6);
    }
    EXPECT_FALSE(BoxOf("options_checkbox_muteall")->IsChecked());
    EXPECT_TRUE(BoxOf("options_checkbox_fullscreen")->IsChecked());
    EXPECT_TRUE(BoxOf("options_checkbox_customcursor")->IsChecked());
    EXPECT_TRUE(m_app->m_bCustomCursorSetting);
}

TEST_F(OptionsDialog, EveryPercentComesBackAsItWasRead)
{
    // Every whole percent is tried because only some would expose a truncating conversion: 0.29 *
    // 100 is 28.999999999999996 in doubles and would come back as 28.
    for (int n = 0; n <= 100; ++n) {
        const std::string value = std::to_string(n);
        WriteProfile("[Game]\nMusic Volume=" + value + "\nSound Volume=" + value + "\nAmbient Volume=" + value +
                     "\nVO Volume=" + value + "\n");
        Options().ReadProfile();
        Options().Show();
        Click("OptionsOK");
        for (const char* key : {"Music Volume", "Sound Volume", "Ambient Volume", "VO Volume"})
            ASSERT_EQ(ProfileKey(key), value) << key;
    }
    EXPECT_FALSE(Loaded(TOptions::kLayout));
    EXPECT_FALSE(Options().m_bShown);
}

TEST_F(OptionsDialog, OutOfRangeVolumesAreClamped)
{
    // Text that is no number counts as 0, not as the default of 0.7 that a missing key gets.
    for (const auto& [text, volume] : {std::pair{"150", 1.0f}, std::pair{"-5", 0.0f}, std::pair{"junk", 0.0f}}) {
        SCOPED_TRACE(text);
        WriteProfile(std::string("[Game]\nMusic Volume=") + text + "\n");
        Options().ReadProfile();
        EXPECT_EQ(GetUserVolume(1), volume);
    }
}

TEST_F(OptionsDialog, AMusicDragPlaysItsLoopAtTheSliderVolumeAndTheReleaseStopsAllFour)
{
    Options().Show();
    Glim::Slider* music = SliderOf("options_music_slider");
    ASSERT_NE(music, nullptr);
    m_sounds.clear();
    // The listener is called directly, in the order a real drag would use: started, value changed,
    // ended.
    music->m_pListener->SliderDragStarted(music->m_iId);
    EXPECT_EQ(m_sounds, (std::vector<std::string>{"loop SE_options_music"}));
    music->SetValue(0.25);
    music->m_pListener->SliderValueChanged(music->m_iId, 0.25);
    EXPECT_FLOAT_EQ(GetUserVolume(1), 0.25f);
    m_sounds.clear();
    music->m_pListener->SliderDragEnded(music->m_iId);
    EXPECT_EQ(m_sounds, (std::vector<std::string>{"stop SE_options_music", "stop SE_options_sfx",
                                                   "stop SE_options_env", "stop SE_options_vo"}));
    // The other sliders have their own sounds; an unknown id plays nothing.
    m_sounds.clear();
    // Id 9 belongs to no slider, so four calls leave just three sounds.
    for (int id : {2, 3, 4, 9})
        Options().SliderDragStarted(id);
    EXPECT_EQ(m_sounds,
              (std::vector<std::string>{"loop SE_options_sfx", "loop SE_options_env", "loop SE_options_vo"}));
}

TEST_F(OptionsDialog, MuteAllAndTheCursorApplyAtOnceAndOKWritesThem)
{
    Options().Show();
    BoxOf("options_checkbox_muteall")->SetChecked(true, true);
    // Only the low four bits are compared, so the state of further groups does not matter here.
    EXPECT_EQ(Glim::SoundEngine::GetMutedGroups() & 0xF, 0xF);
    BoxOf("options_checkbox_customcursor")->SetChecked(false, true);
    EXPECT_FALSE(m_app->m_bCustomCursorSetting);
    Click("OptionsOK");
    EXPECT_EQ(ProfileKey("Muteall"), "1");
    EXPECT_EQ(ProfileKey("CustomCursor"), "0");
    EXPECT_EQ(CountSound("SE_CLICK_MENU"), 1);
    // OK stops the test sounds even though no slider was dragged.
    EXPECT_EQ(CountSound("stop SE_options_music"), 1);
}

TEST_F(OptionsDialog, SaveProfileWithTheDialogClosedLeavesTheVolumes)
{
    WriteProfile("[Game]\nMusic Volume=33\nSound Volume=44\n");
    Options().ReadProfile();
    // The engine now differs from the file. A save that took the engine's volume would write 50
    // over the 33, and the absent VO key would appear. The three switches are written all the
    // same.
    Glim::SoundEngine::SetUserVolume(1, 0.5f);
    Menu().SaveProfile();
    EXPECT_EQ(ProfileKey("Music Volume"), "33");
    EXPECT_EQ(ProfileKey("Sound Volume"), "44");
    EXPECT_EQ(ProfileKey("VO Volume"), "(none)");
    EXPECT_EQ(ProfileKey("Muteall"), "0");
    // The key is the reverse of the fullscreen box, which is ticked by default.
    EXPECT_EQ(ProfileKey("Windowed"), "0");
    EXPECT_EQ(ProfileKey("CustomCursor"), "1");
}

TEST_F(OptionsDialog, OKLeavesTheClockToWhatStoppedIt)
{
    // As the pause leaves it once open: the clock stands, and OK leads
    // back to the pause, which holds it still.
    m_app->m_InGameMenu.m_bPaused = true;
    hxPauseGameTime();
    const double frozen = hxGameTime();
    Options().Show();
    Frame(500);
    EXPECT_EQ(hxGameTime(), frozen);
    Click("OptionsOK");
    EXPECT_TRUE(m_app->m_InGameMenu.IsPaused());
    Frame(500);
    EXPECT_EQ(hxGameTime(), frozen);
    // Both the flag and the clock are put back, since the second half needs running game time.
    m_app->m_InGameMenu.m_bPaused = false;
    hxResumeGameTime();

    // From the main menu the clock runs on unchanged.
    const double before = hxGameTime();
    // The lead is how far the raw clock is ahead of game time. A stop lasting from Show to OK
    // would widen it by the frame's 0.3 seconds, so an unchanged lead shows that the dialog
    // neither held the clock nor shifted it.
    const double lead = hxClockTime() - before;
    Options().Show();
    Frame(300);
    Click("OptionsOK");
    EXPECT_NEAR(hxClockTime() - hxGameTime(), lead, 1e-6);
}

TEST_F(OptionsDialog, CreditsLoopEvery730FramesWhileOpen)
{
    Options().Show();
    Click("OptionsCredits");
    ASSERT_TRUE(Loaded(TOptions::kCreditsLayout));
    auto left = [&] { return std::stod(Property("CREDITS_text", "Left")); };
    Frame(12200);   // frame 366 of 730: half way
    // Left climbs from 0 to 10 in one pass at 30 frames a second, so 12.2 s gives about 5.01. The
    // tolerance of 0.05 is worth under four frames.
    EXPECT_NEAR(left(), 366.0 / 730.0 * 10.0, 0.05);
    Frame(12200);   // 24.4 s: the second pass at frame 2
    EXPECT_NEAR(left(), 2.0 / 730.0 * 10.0, 0.05);
    // The total is now 48.733 s, or frame 1461.99. Less two passes of 730 that is frame 1.99,
    // close to the left edge again.
    Frame(24333);
    EXPECT_LT(left(), 0.1);
    Click("CreditsBackClicked");
    EXPECT_FALSE(Loaded(TOptions::kCreditsLayout));
    EXPECT_EQ(Options().m_fCreditsStart, 0.0f);
}

TEST_F(OptionsDialog, TheFadeInEndsOpaqueAfterAThirdOfASecond)
{
    Options().Show();
    // The first four characters are "0x" and the alpha byte, so the button starts fully
    // transparent.
    EXPECT_EQ(Property("OptionsOK", "AnimColor").substr(0, 4), "0x00");
    Frame(150);
    // Together the frames make 350 ms, just past the 333 ms of the fade. A start time of 0 means
    // that no fade is running.
    Frame(200);
    EXPECT_EQ(Options().m_fFadeStart, 0.0f);
}

TEST_F(OptionsDialog, NoPlayerOrEditorModeWritesNothing)
{
    for (bool editor : {false, true}) {
        SCOPED_TRACE(editor);
        // The first pass has no player outside editor mode, the second has a player in editor
        // mode, so each condition is tested alone.
        SetPlayer(editor ? "Ann" : "");
        m_app->m_bEditorMode = editor;
        Options().Show();
        Click("OptionsOK");
        // The direct call covers the write itself, apart from the button's path.
        Options().WriteProfile();
        EXPECT_FALSE(SaveFileExists("Ann.ini"));
    }
    m_app->m_bEditorMode = false;
}

} // namespace
