// A save read and written again is the same bytes. A save is read as a
// player's Play reads it, from the main menu, and written the moment the
// game has entered the state it holds, by the call the fast menu's exit
// makes: the exit's own fade-out, and the scene's fade-in after Play, are
// time played, which the search's timing and running animations count.

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "WalkthroughHarness.h"
#include "audio/SoundEngine.h"
#include "audio/Voice.h"
#include "engine/animation/hxAnimationManager.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "platform/window/WindowMessages.h"

namespace SceneTest {
namespace SaveRoundTripCases {

constexpr const char* kPlayer = "Walker";

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first line where `read` and `written` differ, as each has it; ""
// when they are the same.
std::string FirstDifference(const std::string& read, const std::string& written)
{
    if (read == written)
        return "";
    size_t line = 1;
    size_t start = 0;
    size_t at = 0;
    while (at < read.size() && at < written.size() && read[at] == written[at]) {
        if (read[at] == '\n') {
            ++line;
            start = at + 1;
        }
        ++at;
    }
    const auto lineOf = [start](const std::string& text) {
        const size_t end = text.find('\n', start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    return "line " + std::to_string(line) + "\n  read:    " + lineOf(read) + "\n  written: " + lineOf(written);
}

// The state a save document holds; -1 when it holds none.
int SavedState(const std::string& save)
{
    TiXmlDocument document;
    document.Parse(save.c_str());
    const TiXmlElement* root = document.RootElement();
    int state = -1;
    if (root == nullptr || root->QueryIntAttribute("state", &state) != TIXML_SUCCESS)
        return -1;
    return state;
}

// From a scene that has faded in: the fast menu's exit, the main menu.
std::string ExitRoad(int state)
{
    return "enter " + std::to_string(state) +
           "\nclick GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\nclick FASTMENU_exit\nwait state 4\n";
}

class SaveRoundTrip : public WalkFixture {
protected:
    std::string SavePath()
    {
        std::string path;
        m_app->GetMenu()->GetSavePath(path);
        return path;
    }
    // The player's files in the save folder, by name.
    static std::map<std::string, std::string> PlayerFiles()
    {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Game::GetSaveFolder(), error))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = FileText(entry.path().string());
        return files;
    }
    // From the main menu: Play, clicked once the menu has faded in, and the
    // save written in the frame the game enters `state`. The save then on
    // disk.
    std::string PlayAndSave(int state)
    {
        const std::string name = "play-" + std::to_string(++m_iPlays);
        m_Scripts[name] = "enter 4\nwait 3 s\nclick BUTTON_Play\n";
        if (::testing::AssertionResult played = PlayIsolated(name); !played) {
            ADD_FAILURE() << played.message();
            return "";
        }
        for (int frame = 0; GameApp::GetState() != state; ++frame) {
            if (frame == 1000) {
                ADD_FAILURE() << "Play did not lead into state " << state;
                return "";
            }
            Step(1);
        }
        m_app->GetMenu()->SaveProfile();
        return FileText(SavePath());
    }

    int m_iPlays = 0;
};

// A new game: the first scene's intro skipped part of a frame in and the
// tutorial declined, the fast menu's exit, then Play.
TEST_F(SaveRoundTrip, ANewGamesSaveIsWrittenAgainAsItWasRead)
{
    m_Options.player = "";
    m_Scripts["intro-skipped"] = "enter 9\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                                 "click INTRO2_skip\nclick TYN_No\nwait 1 s\n";
    m_Scripts["exit"] = ExitRoad(STATE_SCREEN_01);
    ASSERT_TRUE(PlayChain({"new-game", "intro-skipped", "exit"}));
    const std::string read = FileText(SavePath());
    ASSERT_EQ(SavedState(read), STATE_SCREEN_01) << read;
    const std::string written = PlayAndSave(STATE_SCREEN_01);
    EXPECT_EQ(FirstDifference(read, written), "");
}

// The frame of the first scene's intro in a save and whether it played
// then; -1 when the save holds no intro.
std::pair<int, bool> SavedIntro(const std::string& save)
{
    TiXmlDocument document;
    document.Parse(save.c_str());
    const TiXmlElement* outer = document.RootElement() != nullptr
                                    ? document.RootElement()->FirstChildElement("Screen_01State")
                                    : nullptr;
    const TiXmlElement* inner = outer != nullptr ? outer->FirstChildElement("Screen_01State") : nullptr;
    const TiXmlElement* intro = inner != nullptr ? inner->FirstChildElement("start") : nullptr;
    int frame = -1;
    int paused = 1;
    if (intro == nullptr || intro->QueryIntAttribute("currentFrame", &frame) != TIXML_SUCCESS ||
        intro->QueryIntAttribute("bPaused", &paused) != TIXML_SUCCESS)
        return {-1, false};
    return {frame, paused == 0};
}

// The game closed from the window while the first scene's intro plays, as
// Alt+F4 closes it, saving first; then Play in a fresh run. The save is
// written again as it was read, and the intro goes on from the frame saved,
// through the scene's fade-in and past it, never again from its start, and
// its voice and sound with it.
TEST_F(SaveRoundTrip, ASaveDuringTheFirstScenesIntroGoesOnWhereTheIntroWas)
{
    m_Options.player = "";
    m_Scripts["in-intro"] = "enter 9\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\nwait 1 s\n";
    ASSERT_TRUE(PlayChain({"new-game", "in-intro"}));
    for (const auto& [key, down] : {std::pair{Platform::VK_MENU, true}, {Platform::VK_F4, true},
                                    {Platform::VK_F4, false}, {Platform::VK_MENU, false}})
        m_app->TestWindows().Key(m_app->MainWindow(), key, down);
    Turns();
    ASSERT_TRUE(m_app->m_bShutdown);
    const std::map<std::string, std::string> files = PlayerFiles();
    const std::string read = files.at(std::string(kPlayer) + "_se.xml");
    const auto [savedFrame, playing] = SavedIntro(read);
    ASSERT_TRUE(playing) << read;
    ASSERT_GT(savedFrame, 0) << read;

    Restart();
    for (const auto& [file, bytes] : files)
        std::ofstream(std::filesystem::path(Game::GetSaveFolder()) / file, std::ios::binary) << bytes;
    m_Options = {.player = kPlayer};
    EXPECT_EQ(FirstDifference(read, PlayAndSave(STATE_SCREEN_01)), "");
    const hxAnimationContainer* intro = g_pAnimationManager->Find("screen\\screen_01\\start.xml");
    ASSERT_NE(intro, nullptr);
    // Its voice and sound start with the scene's fade-in's end, from where
    // the intro is then, not from their own start.
    ASSERT_TRUE(m_app->m_pVoice);
    bool voiced = false;
    for (int frame = 1; frame <= 90; ++frame) {
        Step(1);
        ASSERT_GE(intro->currentFrame, savedFrame) << frame * 10 << " ms after Play entered the scene";
        if (voiced || m_app->m_pVoice->m_iSound == 0)
            continue;
        voiced = true;
        const double introSeconds = (intro->currentFrameF - intro->startFrame) / hxFramesPerSecond;
        ASSERT_GT(introSeconds, 0.5);
        {
            std::lock_guard lock(Glim::SoundEngine::GetEngineLock());
            const Glim::SoundInstance* voice = Glim::SoundEngine::FindSound(m_app->m_pVoice->m_iSound);
            ASSERT_NE(voice, nullptr);
            EXPECT_NEAR(Glim::SoundEngine::GetClock(voice->m_byPauseGroup) - voice->m_dStartTime, introSeconds, 0.1)
                << "the voice is not where the intro is";
        }
        const auto& calls = m_pSounds->m_Calls;
        const auto effect = std::find_if(calls.rbegin(), calls.rend(), [](const RecordingSoundManager::Call& call) {
            return call.op == "play" && call.name == "SE_intro2_sfx";
        });
        ASSERT_NE(effect, calls.rend());
        EXPECT_NEAR(effect->from, introSeconds, 0.1) << "the sound is not where the intro is";
    }
    EXPECT_TRUE(voiced) << "the intro's voice never started";
}

// The story played from a new profile as scripts/story-saves plays it, the
// player's files kept after each segment as the profile save writes them;
// then each set of files in a fresh run's save folder, Play, and the save
// written again.
TEST_F(SaveRoundTrip, EverySaveOfTheStoryIsWrittenAgainAsItWasRead)
{
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/story.list", std::ios::binary);
    const std::vector<std::string> names = ParseStoryList(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(names.empty());
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> kept;
    m_Options.player = "";
    m_AfterSegment = [&](const std::string& name) {
        m_app->GetMenu()->SaveProfile();
        kept.emplace_back(name, PlayerFiles());
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(PlayChain(names));
    m_AfterSegment = nullptr;
    ASSERT_EQ(kept.size(), names.size());

    const std::string saveName = std::string(kPlayer) + "_se.xml";
    for (const auto& [segment, files] : kept) {
        SCOPED_TRACE("the save after " + segment);
        const auto save = files.find(saveName);
        ASSERT_NE(save, files.end());
        const int state = SavedState(save->second);
        ASSERT_GE(state, kFirstSceneState);

        Restart();
        const std::filesystem::path folder = Game::GetSaveFolder();
        for (const auto& [file, bytes] : files)
            std::ofstream(folder / file, std::ios::binary) << bytes;
        m_Options = {.player = kPlayer};
        const std::string written = PlayAndSave(state);
        EXPECT_EQ(FirstDifference(save->second, written), "");
    }
}

} // namespace SaveRoundTripCases
} // namespace SceneTest
