// The main story played from a new profile: the road through the menu (the
// player's name typed, Play, the difficulty), every segment of story.list
// in order, then the fast menu's exit and the main menu's "MenuExit" that
// ends the loop; the late scenes 18 to 24, which no way leads into, each on
// a fresh profile started with "-screen <id>"; every run recorded. After
// each segment: no miss, no error in the trace. At the end: every scene
// state entered, every puzzle solved but the diorama, the player's files
// written; every run's recording read back. A report gives each segment's
// game time, frames and wall time. Along the chain, every hint pressed
// points at a shown widget that answers a click, and leads somewhere where
// the scene reports work of its own; after the last segment of each scene
// the scene's own work query answers no work, and so does its query with
// its sub-screens once they are done too. At the end of the main story the
// bar keeps no tool whose uses are all made, and after every step an item
// that has left the bar shows no picture unless the pointer carries it or
// it flies.
// And the two ways the story must fail: a segment dropped, and a cart run
// without its canine.

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "ReplayProcess.h"
#include "WalkthroughHarness.h"
#include "framework/DemoFile.h"
#include "game/GameState.h"
#include "game/SaveFolder.h"
#include "game/SceneMembers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/Inventory.h"
#include "platform/files/Folders.h"
#include "scenes/Scene.h"
#include "storage/IniStore.h"
#include "support/DemoDataCache.h"
#include "support/TempFolder.h"

namespace SceneTest {
namespace StoryCases {

constexpr const char* kPlayer = "Walker";
// The diorama's two figures come from nowhere: it stays unsolved.
constexpr const char* kUnsolvedPuzzle = "Screen_16P2";

// The scene a story segment serves: the place word its name begins with
// (the longest), as the walkthrough document lists them.
std::string SceneOfSegment(const std::string& segment)
{
    static constexpr std::pair<const char*, const char*> kPlaces[] = {
        {"platform", "Screen_01"},        {"gate-lock", "Screen_01P1"},     {"lost-and-found", "Screen_01H1"},
        {"street", "Screen_02"},          {"park", "Screen_03"},            {"suitcase", "Screen_03P1"},
        {"fruit-street", "Screen_04"},    {"explosion", "Screen_05"},       {"house", "Screen_06"},
        {"memory", "Screen_06P1"},        {"workshop", "Screen_07"},        {"lock", "Screen_07P1"},
        {"mill", "Screen_08"},            {"map-puzzle", "Screen_08P1"},    {"riverside", "Screen_09"},
        {"cylinders", "Screen_09P1"},     {"cellar", "Screen_10"},          {"stair-puzzle", "Screen_10P1"},
        {"shop", "Screen_11"},            {"bomb-room", "Screen_12"},       {"drawbridge", "Screen_13"},
        {"crows", "Screen_130"},          {"garden", "Screen_14"},          {"captive-room", "Screen_15"},
        {"differences", "Screen_15P1"},   {"solar-room", "Screen_16"},      {"toys-search", "Screen_16H1"},
        {"ball-game", "Screen_16P1"},     {"diorama", "Screen_16P2"},       {"kitchen", "Screen_17"},
    };
    std::string_view best;
    std::string scene;
    for (const auto& [place, name] : kPlaces) {
        const std::string_view word = place;
        const bool begins = segment == word || (segment.size() > word.size() && segment.compare(0, word.size(), word) == 0 &&
                                                segment[word.size()] == '-');
        if (begins && word.size() > best.size()) {
            best = word;
            scene = name;
        }
    }
    return scene;
}

// The program's own start as a replay goes through it (the loading
// screen's press once the menu's preload is done, the intro played out, the
// no-sound-device message's OK), then the menu's road for a new profile,
// ending in `state`.
std::string Road(int state)
{
    return "enter 4\nwait 3 s\nclick Screen\nwait 3 s\nclick OK_button\nwait 1 s\ntype " + std::string(kPlayer) +
           "\nclick Login_button_ok\nwait 1 s\nclick BUTTON_Play\nwait 1 s\nclick difficulty_button_ok\nwait state " +
           std::to_string(state) + "\n";
}

// From a scene, the fast menu's exit to the main menu, then its exit: the
// loop ends.
std::string EndRoad(int state)
{
    return "enter " + std::to_string(state) +
           "\nclick GAMEMENU_menu_button\nwait 1 s\nclick FASTMENU_exit\nwait state 4\nwait 3 s\n"
           "click BUTTON_Exit\nwait 1 s\nclick YN_Yes\nwait state 47\n";
}

std::vector<std::string> StoryList()
{
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/story.list", std::ios::binary);
    return ParseStoryList(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::vector<std::string> LateSegments()
{
    std::vector<std::string> late;
    for (const std::string& name : ListSegments(VELMORA_WALKTHROUGH))
        if (name.rfind("late-", 0) == 0)
            late.push_back(name);
    return late;
}

// The tools the bar keeps between their uses, and each use as the scene that
// has it counts it once made.
struct ToolUse {
    const char* member;
    int made;
};
struct ReusableTool {
    const char* item;
    std::vector<ToolUse> uses;
};
const std::vector<ReusableTool>& ReusableTools()
{
    static const std::vector<ReusableTool> tools = {
        {"inventory_leather_glove", {{"Screen_01.m_bLeatherGloveUsed", 1}, {"Screen_02.m_iLeatherGloveUsed", 6}}},
        {"inventory_adjustable_wrench", {{"Screen_06.m_bAdjustableWrenchUsed", 1}}},
        {"inventory_gas-jet", {{"Screen_03.m_bZ1GasJetUsed", 1}, {"Screen_03.m_bZ2GasJetUsed", 1}}},
        {"inventory_claw_hammer",
         {{"Screen_07.m_bClawHammerUsed", 1}, {"Screen_03.m_iClawHammerUsed", 2}, {"Screen_12.m_bClawHammerUsed", 1}}},
        {"inventory_wrench",
         {{"Screen_14.m_bWrenchUsed0", 1}, {"Screen_14.m_bWrenchUsed1", 1}, {"Screen_14.m_bWrenchUsed2", 1}}},
        {"inventory_dagger", {{"Screen_09.m_bDaggerUsed", 1}, {"Screen_09.m_iDaggerUsed", 2}}},
    };
    return tools;
}

// A bool or int member's value; -1 when the member is missing.
int MemberValue(const char* path)
{
    const TMemberSlot slot = FindSceneMember(path);
    if (slot.value == nullptr)
        return -1;
    if (slot.type == TMemberType::Bool)
        return *static_cast<bool*>(slot.value) ? 1 : 0;
    if (slot.type == TMemberType::Int)
        return *static_cast<int*>(slot.value);
    return -1;
}

template <typename T> std::string Joined(const std::vector<T>& values)
{
    std::string text;
    for (const T& value : values) {
        if constexpr (std::is_same_v<T, std::string>)
            text += value + " ";
        else
            text += std::to_string(value) + " ";
    }
    return text.empty() ? "none" : text;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Story : public WalkFixture {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        m_AfterSegment = [this](const std::string& name) { return Clean(name); };
        m_AfterStep = [this](const std::string& step) { return NoUsedItemShown(step); };
        m_bCheckEveryHint = true;
    }

    // An item that has left the bar's list shows no picture, unless it
    // rides on the pointer or is in a flight.
    ::testing::AssertionResult NoUsedItemShown(const std::string& step)
    {
        TInventory& bar = m_app->m_Inventory;
        const hxLayoutSet* items = g_pLayoutManager->GetLayoutSet(TInventory::kItemLayout);
        if (items == nullptr)
            return ::testing::AssertionSuccess();
        for (hxWidget* widget : *items) {
            const std::string name = widget->GetName();
            if (!bar.IsTemplateItem(name) || bar.HasItem(name) || widget == m_app->m_Cursor.GetAttachedItem() ||
                bar.IsItemFlying(widget) || widget->GetInt("Visible") == 0)
                continue;
            return ::testing::AssertionFailure()
                   << "after \"" << step << "\" in " << GetSceneNameOfState(GameApp::GetState()) << ", " << name
                   << " has left the bar but its picture shows at " << widget->GetInt("Left") << ","
                   << widget->GetInt("Top");
        }
        return ::testing::AssertionSuccess();
    }

    // The last segment of each scene in `names`, and that scene.
    void NoteLastSegments(const std::vector<std::string>& names)
    {
        std::map<std::string, std::string> last;
        for (size_t i = 0; i < names.size(); ++i) {
            m_Order[names[i]] = i;
            if (const std::string scene = SceneOfSegment(names[i]); !scene.empty())
                last[scene] = names[i];
        }
        for (const auto& [scene, name] : last)
            m_LastOfScene[name] = scene;
    }

    // Main scene -> the last segment of it and of its sub-screens, once the
    // scenes are built.
    const std::map<std::string, std::string>& LastOfFamilies()
    {
        if (!m_LastOfFamily.empty())
            return m_LastOfFamily;
        for (const auto& [name, scene] : m_LastOfScene) {
            auto* built = dynamic_cast<TScene*>(m_app->GetSceneOfState(GetStateOfSceneName(scene)));
            const std::string family =
                built != nullptr && built->IsSubScreen() ? GetSceneNameOfState(built->Info().parent) : scene;
            const auto known = m_LastOfFamily.find(family);
            if (known == m_LastOfFamily.end() || m_Order[known->second] < m_Order[name])
                m_LastOfFamily[family] = name;
        }
        return m_LastOfFamily;
    }

    // After the last segment of a scene, the scene's own work query answers
    // no work; what does not is noted, and the story goes on.
    void CheckSceneDone(const std::string& name)
    {
        const auto last = m_LastOfScene.find(name);
        if (last == m_LastOfScene.end() || last->second == kUnsolvedPuzzle)
            return;
        auto* scene = dynamic_cast<TScene*>(m_app->GetSceneOfState(GetStateOfSceneName(last->second)));
        std::vector<int> walk;
        if (scene == nullptr || scene->HasSomethingToDo(walk, 0))
            m_WorkLeft.push_back(last->second + " after " + name);
    }

    // After the last segment of a main scene and of its sub-screens, the
    // query with its sub-screens answers no work either.
    void CheckFamilyDone(const std::string& name)
    {
        if (m_LastOfScene.empty())
            return;
        for (const auto& [family, last] : LastOfFamilies()) {
            if (last != name)
                continue;
            auto* scene = dynamic_cast<TScene*>(m_app->GetSceneOfState(GetStateOfSceneName(family)));
            std::vector<int> walk;
            if (scene == nullptr || scene->HasSomethingToDo(walk, 1))
                m_WorkLeft.push_back(family + " with its sub-screens after " + name);
        }
    }

    // The reusable tools still in the bar with every use made.
    std::vector<std::string> ToolsKeptPastTheirUses()
    {
        std::vector<std::string> kept;
        for (const ReusableTool& tool : ReusableTools()) {
            const bool allMade = std::all_of(tool.uses.begin(), tool.uses.end(),
                                             [](const ToolUse& use) { return MemberValue(use.member) == use.made; });
            if (allMade && m_app->m_Inventory.HasItem(tool.item))
                kept.push_back(tool.item);
        }
        return kept;
    }

    // No miss recorded and no error traced since the last segment.
    ::testing::AssertionResult Clean(const std::string& name)
    {
        CheckSceneDone(name);
        CheckFamilyDone(name);
        if (!Platform::RecordedMisses().empty())
            return ::testing::AssertionFailure() << "segment " << name << ": " << Platform::RecordedMisses().front();
        const std::string trace = m_trace.Text();
        const size_t error = trace.find("Error", m_iTraceSeen);
        m_iTraceSeen = trace.size();
        if (error != std::string::npos)
            return ::testing::AssertionFailure() << "segment " << name << ": "
                                                 << trace.substr(error, trace.find('\n', error) - error);
        return ::testing::AssertionSuccess();
    }

    // The run ended by the menu's exit: what the program does after its
    // loop, the run's states, last frame and files kept, and the recording,
    // read back, handed to a second process at once; it plays alongside
    // the next runs.
    void EndRun()
    {
        const std::string demo = m_Options.recordFile;
        const int updates = m_app->m_iUpdateCount;
        const std::string version = m_app->m_sProductVersion;
        const bool ended = m_app->m_bShutdown;
        Run run{demo, GameTest::StatesInTrace(m_trace.Text().substr(m_iRunTrace)), ended ? EndProgram() : "", {}, {}, nullptr};
        const std::string saves = Game::GetSaveFolder();
        const std::string dataHome = Platform::GetDataHomeFolder();
        const std::string given = m_GivenItems;
        const std::vector<std::string> arguments = m_Options.arguments;
        Restart();
        if (demo.empty())
            return;
        run.files = FilesOf(saves);
        std::ifstream in(demo, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::string error;
        const std::optional<Glim::DemoFile> file = Glim::ParseDemoFile(bytes, version, &error);
        ASSERT_TRUE(file.has_value()) << demo << ": " << error;
        // The recorder's end may run one more update than the run asked for.
        EXPECT_GE(file->m_iTotalUpdates, updates) << demo;
        EXPECT_GT(file->m_Events.size(), 8u) << demo;
        ASSERT_TRUE(ended) << demo << ": the run must end by the menu's exit to be played back";
        const std::string home = m_home.String() + "/replay" + std::to_string(m_Runs.size());
        run.replayHome = home + "/" + std::filesystem::relative(saves, dataHome).string();
        run.process = std::make_unique<ReplayProcess>(m_program.String(), demo, home, home + ".txt", given, arguments);
        m_Runs.push_back(std::move(run));
    }

    // Every replay ended by itself with the states, last frame and files
    // of its recorded run.
    void CheckReplays()
    {
        for (Run& run : m_Runs) {
            const double wall = Now();
            const int exitCode = run.process->Wait(std::chrono::seconds(240));
            const std::string output = run.process->Output();
            m_Report.push_back({"(replay " + std::filesystem::path(run.demo).stem().string() + ")", 0.0, 0, Now() - wall});
            ASSERT_EQ(exitCode, 0) << run.demo << "\n" << output;
            EXPECT_EQ(Joined(GameTest::StatesInTrace(output)), Joined(run.states)) << run.demo;
            EXPECT_EQ(FrameHashOf(output), run.frameHash) << run.demo;
            const std::map<std::string, std::string> replayed = FilesOf(run.replayHome);
            for (const auto& [name, bytes] : run.files) {
                const auto found = replayed.find(name);
                ASSERT_NE(found, replayed.end()) << run.demo << ": " << name << " not written by the replay";
                EXPECT_TRUE(found->second == bytes) << run.demo << ": " << name << " differs";
            }
            // The program claims the single instance; the tests' applications
            // do not.
            for (const auto& [name, bytes] : replayed) {
                if (name != "Velmora.lock") {
                    EXPECT_EQ(run.files.count(name), 1u) << run.demo << ": " << name << " written by the replay only";
                }
            }
        }
    }

    // `screen`: the run's width, desktop and full screen, when not the
    // test window system's own in a window.
    void Start(const std::vector<std::string>& arguments, const std::string& demo, const WalkOptions& screen = {})
    {
        const double wall = Now();
        if (m_app != nullptr)
            EndRun();
        m_Options = {.width = screen.width,
                     .recordFile = demo,
                     .player = "",
                     .arguments = arguments,
                     .programStart = true,
                     .desktop = screen.desktop,
                     .fullScreen = screen.fullScreen};
        m_iRunTrace = m_trace.Text().size();
        // The story's first segment goes through the program's start too.
        m_Scripts["new-game"] = Road(kFirstSceneState);
        StartWalk(m_Options);
        m_Report.push_back({"(start-up)", 0.0, 0, Now() - wall});
    }

    // The segment's `enter` state.
    int EnterState(const std::string& name)
    {
        WalkSegment segment;
        EXPECT_TRUE(Load(name, segment));
        return segment.enterState;
    }

    // A late segment on a fresh profile: "-screen <id>", the menu's road
    // into the scene, then the segment with its `given` lines applied.
    ::testing::AssertionResult PlayLate(const std::string& name, const std::string& demo)
    {
        const int state = EnterState(name);
        Start({"-screen", std::to_string(GetSceneIdOfState(state))}, demo);
        if (HasFatalFailure())
            return ::testing::AssertionFailure() << "start-up failed";
        m_Scripts["road-" + name] = Road(state);
        if (::testing::AssertionResult road = PlayChain({"road-" + name}); !road)
            return road;
        if (::testing::AssertionResult played = PlayIsolated(name); !played)
            return played;
        m_Scripts["exit-" + name] = EndRoad(GameApp::GetState());
        return PlayChain({"exit-" + name});
    }

    // Scene states 9 to 45 not in the trace.
    std::vector<int> StatesMissing() const
    {
        const std::vector<int> entered = StatesEntered();
        const std::set<int> seen(entered.begin(), entered.end());
        std::vector<int> missing;
        for (int state = kFirstSceneState; state <= kLastSceneState; ++state)
            if (seen.count(state) == 0)
                missing.push_back(state);
        return missing;
    }

    // Puzzles left unsolved, the diorama apart (which must be unsolved):
    // "Screen_NN (stage S)"; a puzzle class not built yet counts as missing.
    std::vector<std::string> PuzzlesUnsolved()
    {
        std::vector<std::string> unsolved;
        const std::set<std::string> expected = {"Screen_01P1", "Screen_06P1", "Screen_07P1", "Screen_08P1",
                                                "Screen_09P1", "Screen_10P1", "Screen_15P1", "Screen_16P1",
                                                kUnsolvedPuzzle};
        std::set<std::string> seen;
        for (int state = kFirstSceneState; state <= kLastSceneState; ++state) {
            auto* scene = dynamic_cast<TScene*>(m_app->GetSceneOfState(state));
            if (scene == nullptr || scene->PuzzleInfo() == nullptr)
                continue;
            const std::string name = GetSceneNameOfState(state);
            seen.insert(name);
            const bool solved = scene->m_iCurState > scene->PuzzleInfo()->instructionTo;
            if (name == kUnsolvedPuzzle ? solved || scene->m_iCurState != 0 : !solved)
                unsolved.push_back(name + " (stage " + std::to_string(scene->m_iCurState) + ")");
        }
        for (const std::string& name : expected)
            if (seen.count(name) == 0)
                unsolved.push_back(name + " (not built)");
        return unsolved;
    }

    void PrintReport(double total) const
    {
        std::printf("%-28s %10s %8s %8s\n", "segment", "game s", "frames", "wall s");
        double game = 0.0;
        long frames = 0;
        for (const WalkReport& line : m_Report) {
            std::printf("%-28s %10.1f %8ld %8.2f\n", line.name.c_str(), line.gameSeconds, line.frames,
                        line.wallSeconds);
            game += line.gameSeconds;
            frames += line.frames;
        }
        std::printf("%-28s %10.1f %8ld %8.2f\n", "total", game, frames, total);
        std::fflush(stdout);
    }

    std::string Demo(const std::string& name) const { return m_program.String() + "/" + name + ".dmo"; }

    // A recorded run and its replay.
    struct Run {
        std::string demo;
        std::vector<int> states;
        std::string frameHash;
        std::map<std::string, std::string> files;
        std::string replayHome;
        std::unique_ptr<ReplayProcess> process;
    };

    size_t m_iTraceSeen = 0;
    size_t m_iRunTrace = 0;
    // Segment name -> the scene whose last story segment it is.
    std::map<std::string, std::string> m_LastOfScene;
    // Story segment -> its place in the story.
    std::map<std::string, size_t> m_Order;
    std::map<std::string, std::string> m_LastOfFamily;
    // Scenes that still had work after their last segment.
    std::vector<std::string> m_WorkLeft;
    std::vector<Run> m_Runs;
};

TEST_F(Story, TheMainStoryFromANewProfileAndTheLateScenesEachOnItsOwn)
{
    const double start = Now();
    const std::vector<std::string> names = StoryList();
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(names.front(), "new-game");
    ASSERT_EQ(names.back(), "crows-cat");

    // The chain from the program's start, then the end road from wherever
    // it stopped. Every hint pressed points at a widget the player can
    // click; every scene is done after its last segment.
    NoteLastSegments(names);
    Start({}, Demo("story"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(PlayChain(names));
    std::printf("scenes asked after their last segment: %zu; with work left: %s\n", m_LastOfScene.size(),
                Joined(m_WorkLeft).c_str());
    EXPECT_TRUE(m_WorkLeft.empty()) << Joined(m_WorkLeft);
    const std::vector<std::string> kept = ToolsKeptPastTheirUses();
    std::printf("tools kept past their last use: %s\n", Joined(kept).c_str());
    EXPECT_TRUE(kept.empty()) << Joined(kept);
    m_Scripts["menu-exit"] = EndRoad(GameApp::GetState());
    ASSERT_TRUE(PlayChain({"menu-exit"}));
    EXPECT_TRUE(m_app->m_bShutdown) << "the loop goes on";

    const std::vector<std::string> unsolved = PuzzlesUnsolved();
    std::printf("puzzles unsolved: %s\n", Joined(unsolved).c_str());
    EXPECT_TRUE(unsolved.empty()) << Joined(unsolved);

    // The player's files: the main story's save with the game in it, the
    // bonus chapter's made empty with the profile, the settings, the last
    // player.
    const std::string folder = Game::GetSaveFolder();
    TiXmlDocument save;
    EXPECT_TRUE(save.LoadFile((folder + kPlayer + "_se.xml").c_str())) << folder;
    EXPECT_NE(save.RootElement(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder + kPlayer + "_ce.xml"));
    Glim::IniStore::Forget(folder + kPlayer + ".ini");
    EXPECT_NE(Glim::IniStore::GetString("Game", "Difficulty", "", folder + kPlayer + ".ini"), "");
    Glim::IniStore::Forget(folder + "game.ini");
    EXPECT_EQ(Glim::IniStore::GetString("Game", "PlayerName", "", folder + "game.ini"), kPlayer);

    // The late scenes, each alone.
    const std::vector<std::string> late = LateSegments();
    EXPECT_EQ(late.size(), 7u);
    for (const std::string& name : late)
        ASSERT_TRUE(PlayLate(name, Demo(name))) << name;
    EndRun();
    CheckReplays();

    const std::vector<int> missing = StatesMissing();
    std::printf("scene states never entered: %s\n", Joined(missing).c_str());
    EXPECT_TRUE(missing.empty()) << Joined(missing);
    PrintReport(Now() - start);
}

// A run recorded full screen on a 1920 x 1080 desktop, the picture
// stretched over it, plays back alike in the replay's window on its own
// 1024 x 768 desktop: the menu's road into the first scene, its intro
// skipped and the tutorial declined, then the fast menu's exit and the
// program's.
TEST_F(Story, ARunRecordedFullScreenOnAWideDesktopPlaysTheSameInAWindow)
{
    Start({}, Demo("wide"), {.width = 1280, .desktop = Platform::Size{1920, 1080}, .fullScreen = true});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(m_app->m_bIsWindowedNow);
    // The window's points are not the game's.
    ASSERT_EQ(m_app->GetWidgetManager()->m_MouseSourceRect.mWidth, 1920);
    m_Scripts["wide-scene"] = "enter 9\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                              "click INTRO2_skip\nclick TYN_No\nwait 1 s\n";
    ASSERT_TRUE(PlayChain({"new-game", "wide-scene"}));
    m_Scripts["wide-exit"] = EndRoad(GameApp::GetState());
    ASSERT_TRUE(PlayChain({"wide-exit"}));
    EndRun();
    CheckReplays();
}

// The whole demo data, packed and loose, made once before every test that
// lays it (of this binary and the game's and gameplay's), which then only
// copy it: the story test should not pay for it within its time limit.
TEST(DemoDataCache, TheWholeDataIsMadeBeforeTheTests)
{
    for (bool packed : {true, false}) {
        TestSupport::TempFolder folder;
        ASSERT_TRUE(TestSupport::LayDemoData(folder.String(), {}, packed)) << "packed " << packed;
        EXPECT_FALSE(std::filesystem::is_empty(folder.Path()));
    }
}

// The segment before park-nails left out: the hand-off names the hammer it
// would have given.
TEST_F(Story, ADroppedSegmentFailsAtTheNextHandOffNamingTheMissingItem)
{
    std::vector<std::string> names = StoryList();
    const auto nails = std::find(names.begin(), names.end(), "park-nails");
    ASSERT_NE(nails, names.end());
    names.erase(nails + 1, names.end());
    const auto suitcase = std::find(names.begin(), names.end(), "suitcase");
    ASSERT_NE(suitcase, names.end());
    names.erase(suitcase);
    // Recorded, as every run from the program's start is: the menu's
    // preload waits for the loading then.
    Start({}, Demo("dropped"));
    ASSERT_FALSE(HasFatalFailure());
    const ::testing::AssertionResult result = PlayChain(names);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("segment park-nails line"), std::string::npos) << result.message();
    EXPECT_NE(std::string(result.message()).find("no item inventory_claw_hammer"), std::string::npos)
        << result.message();
}

// A cart scene's run without the canine it is given: the cart cannot be
// fixed, and the run stops there, naming the item.
TEST_F(Story, ACartRunWithoutItsCanineFailsAtTheCartNamingIt)
{
    const std::string name = "late-18-cart";
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/" + name + ".txt", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const size_t given = text.find("given item inventory_canine\n");
    ASSERT_NE(given, std::string::npos);
    text.erase(given, std::string("given item inventory_canine\n").size());
    m_Scripts[name] = text;
    const ::testing::AssertionResult result = PlayLate(name, Demo(name));
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("inventory_canine"), std::string::npos) << result.message();
    EXPECT_NE(std::string(result.message()).find("(state 39)"), std::string::npos) << result.message();
}

} // namespace
} // namespace SceneTest
