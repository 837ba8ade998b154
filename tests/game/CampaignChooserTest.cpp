// The campaign chooser: progress shown as image, percent and bar, the
// locked bonus chapter, the slides, the resets and the tester's unlock.

#include "PlayRoadTestSupport.h"

#include "engine/core/hxRegisterCallback.h"

namespace CampaignChooserCases {

// Drives the campaign chooser by named clicks and clock steps, then checks widget properties, the
// profile and the sizes of the save files. The tests share one player, Ann, whose name is part of
// the save names: Ann_se.xml for the main story, Ann_ce.xml for the bonus chapter. A save has to
// be written before Show, which turns its progress into image, percent and bar. The profile key
// CEUnlocked opens the bonus chapter, and the login's campaign flag is true once the bonus chapter
// has been chosen.
class CampaignChooser : public PlayRoadTest::DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        SetPlayer("Ann");
    }
};

TEST_F(CampaignChooser, ProgressShowsAsImagePercentAndBar)
{
    // The bar is 385 pixels wide when full and follows the percent: progress 6 gives 36%, and 385
    // * 0.36 = 138.6. Progress -1 counts as 100% but keeps the image of progress 1.
    struct Case {
        int progress;
        const char* image;
        const char* percent;
        float width;
    };
    for (const Case& c : {Case{1, "screen\\DLG_SECE\\0", "4%", 15.4f}, Case{2, "screen\\DLG_SECE\\4", "8%", 30.8f},
                          Case{6, "screen\\DLG_SECE\\4", "36%", 138.6f}, Case{14, "screen\\DLG_SECE\\4", "100%", 385.0f},
                          Case{-1, "screen\\DLG_SECE\\0", "100%", 385.0f}}) {
        SCOPED_TRACE(c.progress);
        WriteSaveFile("Ann_se.xml",
                      "<GameApp version=\"18\" state=\"12\" m_iProgressID=\"" + std::to_string(c.progress) + "\" />");
        Chooser().Show();
        ASSERT_TRUE(Loaded(TDlgSECE::kLayout));
        EXPECT_EQ(Property("SECE_percent", "Text"), c.percent);
        EXPECT_NEAR(Find("SECE_progress_bar")->GetFloat("Width"), c.width, 1.0f);   // whole pixels
        // These three hold for every case, the 100% ones too: a finished main story in the save
        // does not by itself open the bonus chapter.
        EXPECT_EQ(Property("SECE_lock", "Visible"), "1");
        EXPECT_EQ(Property("SECE_CE_dark", "Visible"), "1");
        EXPECT_EQ(Property("SECE_BONUS_RESET", "Visible"), "0");
        std::string image = "(missing)";
        Find("SECE_state")->GetProperty("Image", image);
        EXPECT_NE(image.find(c.image), std::string::npos) << image;
    }
}

TEST_F(CampaignChooser, TheLockedBonusChapterOnlyTellsWhy)
{
    Chooser().Show();
    Click("SECE_Bonus");
    EXPECT_TRUE(HintShown("Please play all the chapters of the Main Story to unlock the BONUS chapter."));
    EXPECT_FALSE(Loaded(TDifficulty::kLayout));
    EXPECT_FALSE(Menu().GetLogin().GetCampaign());

    // The unlock goes into the profile and changes the open dialog at once, without another Show.
    Click("SECE_UnlockCE");
    EXPECT_EQ(ProfileKey("CEUnlocked"), "1");
    EXPECT_EQ(Property("SECE_lock", "Visible"), "0");
    EXPECT_EQ(Property("SECE_Target_BONUS", "HoverAnimation"), TDlgSECE::kHoverCE);
    EXPECT_TRUE(m_app->IsBonusChapterUnlocked());
}

TEST_F(CampaignChooser, SlidesInAndOutOnTheClockAndASecondBackChangesNothing)
{
    // Half the 1280 pixels are covered after 100, so by 250 the slide is over. A start time of 0
    // means that no slide is running.
    Chooser().Show();
    EXPECT_EQ(Property("SECE_state", "OffsetLeft"), "-1280.000000");
    Frame(100);
    EXPECT_NEAR(std::stod(Property("SECE_state", "OffsetLeft")), -640.0, 1.0);
    Frame(150);
    EXPECT_EQ(Chooser().m_fSlideInStart, 0.0f);
    EXPECT_NEAR(std::stod(Property("SECE_state", "OffsetLeft")), 0.0, 1e-6);

    Click("MenuBackClicked");
    const float started = Chooser().m_fSlideOutStart;
    EXPECT_NE(started, 0.0f);
    EXPECT_EQ(CountSound("SE_CLICK_MENU"), 1);
    // The second Back comes in the middle of the slide-out. The unchanged start time and the
    // single click sound show that it was ignored.
    Frame(100);
    Click("MenuBackClicked");
    EXPECT_EQ(Chooser().m_fSlideOutStart, started);
    EXPECT_EQ(CountSound("SE_CLICK_MENU"), 1);
    Frame(150);
    EXPECT_FALSE(Loaded(TDlgSECE::kLayout));
    EXPECT_EQ(Chooser().m_fSlideOutStart, 0.0f);
}

TEST_F(CampaignChooser, ResetsAskFirstAndTheLockedBonusResetLeavesTheFiles)
{
    const std::string save = "<GameApp version=\"18\" state=\"12\" />";
    WriteSaveFile("Ann_se.xml", save);
    WriteSaveFile("Ann_ce.xml", save);
    Chooser().Show();
    // The name still reaches its handler while the bonus is locked, although the button is hidden
    // then. The question and the hint appear as usual, so only the file sizes tell that nothing
    // was emptied.
    Click("SECE_BONUS_RESET");
    ASSERT_TRUE(Loaded(TDlgYN::kLayout));
    Click("YN_Yes");
    EXPECT_TRUE(HintShown("Your progress in Bonus Chapter was reset, you may start from the very beginning."));
    EXPECT_EQ(std::filesystem::file_size(SaveFolder() / "Ann_ce.xml"), save.size());
    EXPECT_EQ(std::filesystem::file_size(SaveFolder() / "Ann_se.xml"), save.size());

    Click("SECE_NORMAL_RESET");
    Click("YN_No");
    EXPECT_EQ(std::filesystem::file_size(SaveFolder() / "Ann_se.xml"), save.size());
    Click("SECE_NORMAL_RESET");
    Click("YN_Yes");
    // A reset empties the save but keeps the file: file_size throws if the file is missing.
    EXPECT_EQ(std::filesystem::file_size(SaveFolder() / "Ann_se.xml"), 0u);
    EXPECT_EQ(std::filesystem::file_size(SaveFolder() / "Ann_ce.xml"), save.size());

    // Open, the bonus reset empties the bonus save.
    WriteProfile("[Game]\nCEUnlocked=1\n");
    Click("SECE_BONUS_RESET");
    Click("YN_Yes");
    EXPECT_EQ(std::filesystem::file_size(SaveFolder() / "Ann_ce.xml"), 0u);
    EXPECT_TRUE(Menu().GetLogin().GetCampaign());
}

TEST_F(CampaignChooser, TheUnlockAllButtonShowsForTheTesterNameExactly)
{
    // The comparison is case-sensitive. std::pair turns the literals into const char*, so names of
    // different lengths still form one list.
    for (const auto& [name, visible] : {std::pair{"wintermoths", "1"}, std::pair{"Wintermoths", "0"},
                                        std::pair{"Ann", "0"}}) {
        SCOPED_TRACE(name);
        SetPlayer(name);
        Chooser().Show();
        EXPECT_EQ(Property("SECE_UNLOCK_ALL", "Visible"), visible);
    }
}

TEST_F(CampaignChooser, ASecondMenuFindsItsOwnNames)
{
    // The new application needs its player and profile set again. The bonus click then works
    // without a Show, by its registered name alone.
    StopApp();
    StartApp();
    SetPlayer("Ann");
    WriteProfile("[Game]\nCEUnlocked=1\n");
    // A name left registered by the first menu would reach a dead panel.
    Click("SECE_Bonus");
    EXPECT_TRUE(Loaded(TDifficulty::kLayout));
    EXPECT_TRUE(Menu().GetLogin().GetCampaign());
}

} // namespace
