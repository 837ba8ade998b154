// The save document and the profile keys of GameApp.

#include <sys/resource.h>

#include <csignal>

#include "GameTestSupport.h"
#include "engine/widgets/hxWidget.h"
#include "platform/files/FileSystem.h"
#include "storage/XmlDocument.h"

namespace GameTest {
namespace SaveDocumentCases {

// Checks what GameApp's Save and Load do to a player's two files: the XML save, which holds the
// current scene, and the ini profile, which holds flags and counters. A test puts the game into a
// scene, sets members of GameApp, calls Save or Load with the current player's path, and then
// compares members, whole file texts and trace lines. Files go to the temporary home folder, while
// the demo data lies in the program folder. SaveText always reads Bob's file, so tests that switch
// players reach the other files by their own paths.
class SaveDocumentTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        WriteShellData(m_program);
        // The tests spell out "Bob_se.xml" and "Bob.ini", so this name and those paths must change
        // together.
        StartAppAs("Bob");
    }
    void EnterScene(TGameState state)
    {
        m_app->SetState(state, true);
        ASSERT_EQ(m_app->m_iState, state);
    }
    std::string SaveText() { return m_home.Read("Lanternfold/Velmora Survey/Bob_se.xml"); }
    // A save of this program with the root attributes replaced.
    std::string SaveWith(const std::string& rootAttributes, const std::string& children = "")
    {
        // Both arguments are pasted in unescaped, so callers bring their own quotes and leading
        // spaces. The lines end in \n here, while Save writes \r\n.
        return "<?xml version=\"1.0\" ?>\n<GameApp " + rootAttributes + ">" + children + "</GameApp>\n";
    }
};

TEST_F(SaveDocumentTest, WritesTheGoldenDocumentAndTheProfileKeys)
{
    EnterScene(STATE_SCREEN_02);
    m_app->m_TutorialSteps[3].m_bDone = true;
    m_app->m_bTutorialStarted = true;
    m_app->m_iCurrentGuidePage = 2;
    // The expected document below still has m_iProgressID="0": in this scene Save does not write
    // the member's own value, and the test pins that.
    m_app->m_iProgressID = 7;
    m_app->m_TaskObjectsFound = {"key", "lamp"};
    // The two flag members go to the profile and not into the XML: 5 is found there as "Data1", 9
    // as "m_iMorphingFlags".
    m_app->m_iAchievementFlags = 5;
    m_app->m_iMorphingFlags = 9;
    ASSERT_TRUE(m_app->Save(SavePath().c_str()));

    std::string tutorials;
    // Gives Tutorial0 to Tutorial17, with "1" only for step 3, the one marked done above.
    for (int n = 0; n < 18; ++n)
        tutorials += " Tutorial" + std::to_string(n) + (n == 3 ? "=\"1\"" : "=\"0\"");
    // The scene writes its element first: the effects' play state, none
    // playing.
    std::string effects;
    for (int n = 0; n < 5; ++n)
        effects += "            <effect_anim" + std::to_string(n) +
                   " bRealTime=\"0\" bPaused=\"1\" bLoop=\"0\" startFrame=\"0\" endFrame=\"0\" currentFrame=\"-1\" "
                   "m_fCurrentFrame=\"-1\" />\r\n";
    // Compared byte for byte, so attribute order, indentation and line ends all count. Any
    // attribute or element added to the save has to be added here at its exact place.
    const std::string expected = "<?xml version=\"1.0\" ?>\r\n"
                                 "<GameApp version=\"18\" state=\"12\" stateStr=\"STATE_SCREEN_02\" "
                                 "m_iCurrentGuidePage=\"2\" m_iProgressID=\"0\" m_bSSPresent=\"0\"" +
                                 tutorials +
                                 " m_bTutorialStarted=\"1\">\r\n"
                                 "    <Screen_02State>\r\n"
                                 "        <EffectsManager version=\"1\">\r\n" +
                                 effects +
                                 "        </EffectsManager>\r\n"
                                 "    </Screen_02State>\r\n"
                                 "    <Cursor version=\"1\" kind=\"1\" />\r\n"
                                 "    <Inventory version=\"1\" m_bInvLocked=\"1\" />\r\n"
                                 "    <HintManager m_bSkipMode=\"0\" m_fSkipStartTime=\"0\" m_CallBackName=\"\" "
                                 "m_bHintAvailable=\"1\" />\r\n"
                                 "    <TutorialWindow version=\"1\" m_bOpened=\"0\" m_bDisabled=\"0\" "
                                 "m_bTutorialVisible=\"0\" />\r\n"
                                 "    <taskObjectsFoundList>\r\n"
                                 "        <task name=\"key\" />\r\n"
                                 "        <task name=\"lamp\" />\r\n"
                                 "    </taskObjectsFoundList>\r\n"
                                 "</GameApp>\r\n";
    EXPECT_EQ(SaveText(), expected);

    // Read back from the file with empty defaults, so a key that was not written fails the
    // comparison.
    const Glim::IniFile profile(Profile());
    EXPECT_EQ(profile.GetString("Game", "Data1", ""), "5");
    EXPECT_EQ(profile.GetString("Game", "m_iMorphingFlags", ""), "9");
    EXPECT_EQ(profile.GetString("Game", "Difficulty", ""), "0");
    EXPECT_EQ(profile.GetString("Game", "HintTime", ""), "40");
    // Counts the whole section, so a new profile key changes this number even if its value is not
    // checked here.
    EXPECT_EQ(profile.GetSections().at("Game").size(), 14u);

    // Saving again changes nothing: the task list is rebuilt, not repeated.
    ASSERT_TRUE(m_app->Save(SavePath().c_str()));
    EXPECT_EQ(SaveText(), expected);
}

// Makes a good save first, changes something in each file's content, and lets the second save fail
// through a process limit on file size. Without those changes, an untouched file would look the
// same as a rewritten one.
TEST_F(SaveDocumentTest, AFailedWriteIsReportedLeavesTheOldFilesAndWritesTheProfileOnce)
{
    EnterScene(STATE_SCREEN_02);
    ASSERT_TRUE(m_app->Save(SavePath().c_str()));
    const std::string before = SaveText();
    const std::string profileBefore = m_home.Read("Lanternfold/Velmora Survey/Bob.ini");
    m_app->m_iMorphingFlags = 77;
    m_app->m_TaskObjectsFound = {"a long task name that makes the document longer than before"};

    // Files may not grow past a few bytes: every write fails, even as root.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. It has to be ignored
    // before the limit drops, so that the write returns an error instead.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool saved = m_app->Save(SavePath().c_str());
    // Limit and signal handler are put back before anything is checked. The result waits in
    // `saved`, because an assertion that returned early would leave the limit on for the rest of
    // the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(SaveText(), before);
    EXPECT_EQ(m_home.Read("Lanternfold/Velmora Survey/Bob.ini"), profileBefore);
    // One line for the whole profile: writing it key by key would report a failure for each key.
    EXPECT_EQ(CountInTrace("IniFile: cannot write"), 1);
    EXPECT_EQ(CountInTrace("GameApp: the save \"" + SavePath() + "\" was not written"), 1);
}

TEST_F(SaveDocumentTest, LoadRefusesSavesItCannotUseAndReadsTheCountersAnyway)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // Shared by the state and version rows, so that each of them differs from a loadable save only
    // in the value its name gives.
    const std::string scene = " m_bSSPresent=\"0\" m_bTutorialStarted=\"0\"";
    // Version 18 with state 12 is what loads in the other tests. "version 17" changes only the
    // version, the state rows only the state, and "no root" keeps both values but under another
    // element name.
    const Case cases[] = {
        {"version 17", SaveWith("version=\"17\" state=\"12\"" + scene)},
        {"no root", "<?xml version=\"1.0\" ?>\n<Other version=\"18\" state=\"12\" />\n"},
        {"state 4", SaveWith("version=\"18\" state=\"4\"" + scene)},
        {"state 47", SaveWith("version=\"18\" state=\"47\"" + scene)},
        {"state 0", SaveWith("version=\"18\" state=\"0\"" + scene)},
        {"state 99", SaveWith("version=\"18\" state=\"99\"" + scene)},
        {"no state", SaveWith("version=\"18\"" + scene)},
        {"not XML", "<GameApp version=\"18\" state=\"12\""},
        {"empty", ""},
        {"too deep", std::string(300, '<')},
    };
    // Stored in the profile, not in the save, so it must arrive even when the document is refused.
    ASSERT_TRUE(Glim::IniStore::SetString("Game", "m_iCollectibleFlags1", "42", Profile()));
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_home.Write("Lanternfold/Velmora Survey/Bob_se.xml", entry.text);
        // Cleared in each round; otherwise the 42 read in the round before would satisfy the
        // check.
        m_app->m_iCollectibleFlags1 = 0;
        // Assigned directly, so no screen is left or entered. Going through SetState can save,
        // which would replace the text just written.
        m_app->m_iState = STATE_MAIN_MENU;
        EXPECT_FALSE(m_app->Load(SavePath().c_str()));
        EXPECT_EQ(m_app->m_iState, STATE_MAIN_MENU);
        EXPECT_EQ(m_app->m_iCollectibleFlags1, 42);
        // The document is a fresh empty root; the file is left as it was.
        const TiXmlElement* root = GameApp::GetSaveRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Value(), "GameApp");
        EXPECT_EQ(root->FirstAttribute(), nullptr);
        EXPECT_EQ(m_home.Read("Lanternfold/Velmora Survey/Bob_se.xml"), entry.text);
    }
}

TEST_F(SaveDocumentTest, LoadEntersTheSavedSceneWithoutWritingAndResetsDismissedFlags)
{
    // Leaves out m_iProgressID, m_bSSPresent and every tutorial step but 2, to show what Load does
    // with absent attributes.
    const std::string text = SaveWith("version=\"18\" state=\"12\" m_iCurrentGuidePage=\"3\" Tutorial2=\"1\"",
                                      "<taskObjectsFoundList><task name=\"x\" /></taskObjectsFoundList>"
                                      "<Cursor version=\"1\" kind=\"14\" />");
    m_home.Write("Lanternfold/Velmora Survey/Bob_se.xml", text);
    for (t_tutorial_step& step : m_app->m_TutorialSteps)
        step.m_bDismissed = true;
    // Both start at values that tell the two rules apart: the absent flag must fall from true to
    // false, the absent number must stay at 6.
    m_app->m_bSSPresent = true;
    m_app->m_iProgressID = 6;
    m_app->m_iState = STATE_MAIN_MENU;

    ASSERT_TRUE(m_app->Load(SavePath().c_str()));
    EXPECT_EQ(m_app->m_iState, STATE_SCREEN_02);
    EXPECT_EQ(m_app->m_iCurrentGuidePage, 3);
    EXPECT_EQ(m_app->m_iProgressID, 6);  // absent: unchanged
    EXPECT_FALSE(m_app->m_bSSPresent);   // absent flag: false
    EXPECT_TRUE(m_app->m_TutorialSteps[2].m_bDone);
    EXPECT_FALSE(m_app->m_TutorialSteps[3].m_bDone);
    for (const t_tutorial_step& step : m_app->m_TutorialSteps)
        EXPECT_FALSE(step.m_bDismissed);
    EXPECT_EQ(m_app->m_TaskObjectsFound, std::vector<std::string>{"x"});
    EXPECT_EQ(m_app->m_Cursor.GetKind(), 14);
    EXPECT_EQ(m_app->m_iPendingTutorialStep, -1);
    // Neither the save nor the profile was written by the load.
    EXPECT_EQ(m_home.Read("Lanternfold/Velmora Survey/Bob_se.xml"), text);
    // Nothing in this test makes a profile for Bob, so the file could exist only if Load had
    // written it.
    EXPECT_FALSE(Platform::GetFileInfo(Profile()).has_value());
}

TEST_F(SaveDocumentTest, ASaveOfThisProgramLoadsBack)
{
    EnterScene(STATE_SCREEN_02);
    // The last of the 18 steps, so the round trip reaches the end of the range.
    m_app->m_TutorialSteps[17].m_bDone = true;
    ASSERT_TRUE(m_app->Save(SavePath().c_str()));
    // Leaving the scene saves once more, with the same content.
    m_app->SetState(STATE_MAIN_MENU, false);
    // Taken after the scene is left, because that save is the last one before the load; the final
    // check then shows that Load wrote nothing.
    const std::string written = SaveText();
    for (t_tutorial_step& step : m_app->m_TutorialSteps)
        step.m_bDone = false;
    ASSERT_TRUE(m_app->Load(SavePath().c_str()));
    EXPECT_EQ(m_app->m_iState, STATE_SCREEN_02);
    EXPECT_TRUE(m_app->m_TutorialSteps[17].m_bDone);
    EXPECT_EQ(SaveText(), written);
}

TEST_F(SaveDocumentTest, TwoPlayersKeepSeparateFilesAndACaseVariantServesThePlayer)
{
    EnterScene(STATE_SCREEN_02);
    m_app->m_iCharacterFlags = 1;
    ASSERT_TRUE(m_app->Save(SavePath().c_str()));
    // Only the login name changes. SavePath() is worked out anew on each call, so the next Save
    // goes to Ann's files.
    m_app->GetMenu()->GetLogin().SetName("Ann");
    m_app->m_iCharacterFlags = 2;
    ASSERT_TRUE(m_app->Save(SavePath().c_str()));
    // Read after both saves: Bob's 1 must have survived the writing of Ann's 2.
    EXPECT_EQ(Glim::IniFile(m_home.String() + "/Lanternfold/Velmora Survey/Bob.ini").GetInt("Game", "m_iCharacterFlags", 0),
              1);
    EXPECT_EQ(Glim::IniFile(m_home.String() + "/Lanternfold/Velmora Survey/Ann.ini").GetInt("Game", "m_iCharacterFlags", 0),
              2);
    EXPECT_TRUE(Platform::GetFileInfo(m_home.String() + "/Lanternfold/Velmora Survey/Ann_se.xml").has_value());

    // A profile written as "carl.ini" is the profile of "Carl".
    m_home.Write("Lanternfold/Velmora Survey/carl.ini", "[Game]\r\nm_iCharacterFlags=9\r\n");
    m_app->GetMenu()->GetLogin().SetName("Carl");
    EXPECT_EQ(Profile(), m_home.String() + "/Lanternfold/Velmora Survey/carl.ini");
    m_app->m_iState = STATE_MAIN_MENU;
    // Carl has no save, so Load fails, yet the 9 from "carl.ini" arrives: the counters are read
    // from the profile under its existing spelling.
    EXPECT_FALSE(m_app->Load(SavePath().c_str()));
    EXPECT_EQ(m_app->m_iCharacterFlags, 9);
}

TEST_F(SaveDocumentTest, ClearSaveFileEmptiesTheFileAndReadProgressIdReadsTheMainStory)
{
    m_home.Write("Lanternfold/Velmora Survey/Bob_se.xml",
                 SaveWith("version=\"18\" state=\"12\" m_iProgressID=\"4\""));
    int progress = -1;
    m_app->ReadProgressId(progress);
    EXPECT_EQ(progress, 4);
    m_app->ClearSaveFile();
    EXPECT_EQ(SaveText(), "");
    // `progress` still holds 4 here, so the 0 shows that an empty file sets the result and does
    // not leave it alone.
    m_app->ReadProgressId(progress);
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(GameApp::GetSaveRoot()->FirstAttribute(), nullptr);
}

} // namespace
} // namespace GameTest
