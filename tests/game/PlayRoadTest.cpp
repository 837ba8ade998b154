// The play road from "Play": one table of save files and what each leads
// to, the finished story, two quick clicks, "-screen", no current player,
// and the profile save without one.

#include "PlayRoadTestSupport.h"

#include "engine/core/hxRegisterCallback.h"

namespace PlayRoadCases {

constexpr const char* kSave = "Ann_se.xml";
// The hint texts are compared with the trace word for word, so a change of wording in the game has
// to be made here too.
constexpr const char* kCorrupted = "Profile data was corrupted. It has been kept aside; Play starts a new game.";
constexpr const char* kNotSetAside = "Profile data was corrupted and could not be kept aside.";

// Each test puts a save file in place, clicks "MenuPlay" as player "Ann", and checks which way the
// game goes: a dialog, a hint, or a fade-out into a scene.
class PlayRoad : public PlayRoadTest::DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        SetPlayer("Ann");
    }
    // Enough frames for the 30-frame fade-out.
    void RunFadeOut() { Frames(40, 50); }
    // Reads in binary, so that zero bytes and line ends compare exactly. A missing file gives an
    // empty string, so a match with non-empty bytes also proves that the file exists.
    std::string SaveBytes(const std::string& name)
    {
        std::ifstream file(SaveFolder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

TEST_F(PlayRoad, EachSaveFileLeadsWhereItShould)
{
    // Corrupted is found at the click, before any fade-out. RefusedAfterFade passes the check at
    // the click and fails when the save is loaded after the fade-out.
    enum class Then { NewGame, Corrupted, RefusedAfterFade, Entered };
    struct Case {
        const char* name;
        std::optional<std::string> save;
        Then then;
    };
    // No value means that no file is written, while an empty string writes a file of zero bytes;
    // both start a new game. The zero byte needs the count constructor, for the literal alone
    // would give an empty string. In the good row state 12 is the scene expected below,
    // STATE_SCREEN_02.
    const Case cases[] = {
        {"none", std::nullopt, Then::NewGame},
        {"empty", std::string(), Then::NewGame},
        // However short, what is there is kept from the new game's save.
        {"9 bytes of junk", std::string("junk12345"), Then::Corrupted},
        {"a zero byte", std::string(1, '\0'), Then::Corrupted},
        {"10 bytes of junk", std::string("junk123456"), Then::Corrupted},
        {"refused by Load", std::string("<GameApp version=\"18\" state=\"4\" />"), Then::RefusedAfterFade},
        {"4 bytes, refused by Load", std::string("<a/>"), Then::RefusedAfterFade},
        {"good", std::string("<GameApp version=\"18\" state=\"12\" m_iProgressID=\"3\" />"), Then::Entered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder. A save or a ".bad" left by the case before would decide this
        // one.
        std::filesystem::remove(SaveFolder() / kSave);
        std::filesystem::remove(SaveFolder() / (std::string(kSave) + ".bad"));
        m_app->SetState(STATE_MAIN_MENU, false);
        Frames(5);
        // Starts each case from an idle menu, for a busy one ignores the click on Play.
        Menu().m_bBusy = false;
        // Written after the change to the menu, because going there from a scene can save the game
        // and would replace the case's file.
        if (c.save)
            WriteSaveFile(kSave, *c.save);
        // Trace and sounds add up over the run. Cleared here, they show just what this click
        // causes, not the hint of an earlier case.
        m_trace.Clear();
        m_sounds.clear();
        Click("MenuPlay");
        EXPECT_EQ(CountSound("SE_CLICK_MAINMENU"), 1);
        EXPECT_EQ(CountSound("SE_menu_change"), 1);
        switch (c.then) {
        case Then::NewGame:
            EXPECT_TRUE(Loaded(TDifficulty::kLayout));
            EXPECT_FALSE(Menu().m_bBusy);
            Click("DifficultyOnOK");
            EXPECT_TRUE(Menu().m_bBusy);
            RunFadeOut();
            EXPECT_EQ(GameApp::GetState(), STATE_SCREEN_01);
            EXPECT_FALSE(Menu().m_bBusy);
            break;
        case Then::Corrupted:
            EXPECT_TRUE(HintShown(kCorrupted));
            EXPECT_FALSE(Menu().m_bBusy);
            // Setting aside is a move: the save's own name is free again, and ".bad" holds the
            // same bytes.
            EXPECT_FALSE(SaveFileExists(kSave));
            EXPECT_EQ(SaveBytes(std::string(kSave) + ".bad"), *c.save);
            // The next Play is a new game.
            Click("MenuPlay");
            EXPECT_TRUE(Loaded(TDifficulty::kLayout));
            // Leaves the dialog without starting a game, so the next case finds the menu as it
            // was.
            Click("DifficultyOnBack");
            break;
        case Then::RefusedAfterFade:
            EXPECT_TRUE(Menu().m_bBusy);
            EXPECT_FALSE(Loaded(TDifficulty::kLayout));
            RunFadeOut();
            // The fade-out has run, but the refused load leaves the player in the menu instead of
            // a scene.
            EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
            EXPECT_TRUE(HintShown(kCorrupted));
            EXPECT_FALSE(SaveFileExists(kSave));
            EXPECT_EQ(SaveBytes(std::string(kSave) + ".bad"), *c.save);
            break;
        case Then::Entered:
            RunFadeOut();
            EXPECT_EQ(GameApp::GetState(), STATE_SCREEN_02);
            break;
        }
    }
}

TEST_F(PlayRoad, ABadSaveReplacesAnOlderSetAside)
{
    WriteSaveFile(std::string(kSave) + ".bad", "older");
    WriteSaveFile(kSave, "not xml at all");
    Click("MenuPlay");
    EXPECT_EQ(SaveBytes(std::string(kSave) + ".bad"), "not xml at all");

    // A rename the disk refuses (a folder in the way) leaves the save.
    std::filesystem::remove(SaveFolder() / (std::string(kSave) + ".bad"));
    // The folder has something in it, so neither a rename onto it nor a plain remove can clear the
    // way.
    std::filesystem::create_directories(SaveFolder() / (std::string(kSave) + ".bad") / "inside");
    WriteSaveFile(kSave, "still not xml");
    Click("MenuPlay");
    EXPECT_TRUE(HintShown(kNotSetAside));
    // When setting aside fails, the player's bytes must stay under their own name.
    EXPECT_EQ(SaveBytes(kSave), "still not xml");
}

TEST_F(PlayRoad, AFinishedStoryDoesNotStart)
{
    // Same state as the good row above, which has progress 3 and is entered; progress 14 is what
    // stops this one.
    WriteSaveFile(kSave, "<GameApp version=\"18\" state=\"12\" m_iProgressID=\"14\" />");
    Click("MenuPlay");
    EXPECT_TRUE(HintShown("Game is finished..."));
    EXPECT_FALSE(Menu().m_bBusy);
    EXPECT_FALSE(Loaded(TDifficulty::kLayout));
}

TEST_F(PlayRoad, TwoQuickClicksStartOneFadeOut)
{
    WriteSaveFile(kSave, "<GameApp version=\"18\" state=\"12\" />");
    Click("MenuPlay");
    Frame();
    Click("MenuPlay");
    // One click sound for two clicks: the second came during the fade-out and was ignored.
    EXPECT_EQ(CountSound("SE_CLICK_MAINMENU"), 1);
    RunFadeOut();
    EXPECT_EQ(GameApp::GetState(), STATE_SCREEN_02);
}

TEST_F(PlayRoad, AStartScreenWinsOverTheSave)
{
    m_app->m_iStartScreenId = 103;
    WriteSaveFile(kSave, "<GameApp version=\"18\" state=\"12\" />");
    Click("MenuPlay");
    RunFadeOut();
    // The save alone would lead to state 12, so 13 shows that the start screen was used.
    EXPECT_EQ(GameApp::GetState(), 13);   // scene 103
}

TEST_F(PlayRoad, WithoutAPlayerPlayAsksForANameAndSavingWritesNothing)
{
    SetPlayer("");
    Click("MenuPlay");
    EXPECT_TRUE(Loaded(TLogin::kLayout));
    EXPECT_FALSE(Loaded(TDifficulty::kLayout));
    EXPECT_FALSE(Menu().m_bBusy);

    // Counts the folder's entries before and after, which catches a stray file of whatever name.
    const auto before = std::distance(std::filesystem::directory_iterator(SaveFolder()), {});
    Menu().SaveProfile();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SaveFolder()), {}), before);
    // An empty name put before the usual endings would give just these two file names.
    EXPECT_FALSE(SaveFileExists(".ini"));
    EXPECT_FALSE(SaveFileExists("_se.xml"));
}

TEST_F(PlayRoad, SaveProfileWritesTheOptionsAndTheGame)
{
    // Saves from within a scene, so that there is a game to write as well as the options.
    m_app->SetState(STATE_SCREEN_02, false);
    Menu().SaveProfile();
    EXPECT_TRUE(SaveFileExists(kSave));
    EXPECT_EQ(ProfileKey("CustomCursor"), "1");
    EXPECT_EQ(ProfileKey("Difficulty"), "47");
    EXPECT_EQ(DiskPlayerName(), "Ann");
}

TEST_F(PlayRoad, ANewBonusChapterGoesBackToTheMenu)
{
    // The unlock key has to be in Ann's profile before the click on the bonus button.
    WriteProfile("[Game]\nCEUnlocked=1\n");
    Click("SECE_Bonus");
    ASSERT_TRUE(Loaded(TDifficulty::kLayout));
    EXPECT_TRUE(Menu().GetLogin().GetCampaign());
    Click("DifficultyOnOK");
    RunFadeOut();
    // Unlike the story's new game, which enters STATE_SCREEN_01, this fade-out ends in the menu,
    // and the menu must be free for clicks again.
    EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
    EXPECT_FALSE(Menu().m_bBusy);
}

} // namespace
