// Every change of page or screen a player makes, as a quick player makes
// it: the press that starts it, then, at moments from a hundredth of a
// second on while the change runs, the mouse moved onto and pressed at the
// centre of every widget of the screen being left and beneath it that would
// answer (those shown when the press came), and the way out pressed again.
// Nothing may answer: no hover, no change of the pointer, no sound, no
// layout loaded or unloaded, no state, page or music changed, no change
// started again, no message, no file saved, nothing new in the save; the
// way out may only sound. Then the next screen is there and answers.
//
// Here are the extras' list and pages with each way in and back and their
// slides, the main menu's and the player's dialogs, Play into a new and a
// saved game, the in-game menu and each entry, the heads-up display's
// windows, and every search's and puzzle's end. Dialogs and windows come
// and go at once: the next screen answers at the first frame
// (PagesHoldTheMouse covers them open). A scene's and a close-up's ways in
// and out are swept over every walkthrough segment by TransitionSweeps.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChangeProbes.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Menu.h"
#include "game/SceneMembers.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "platform/files/Folders.h"
#include "platform/system/GameClock.h"
#include "scenes/Screen_02.h"
#include "storage/StringUtil.h"

namespace SceneTest {
namespace ChangesHoldTheMouseCases {

constexpr TGameState kStreet = kStreetState;
constexpr const char* kMenuFadeOut = "screen\\MainMenu\\fadeout.xml";

enum class From { Menu, Street, Segment };

// How the test sees the change run, from the game's own state.
enum class Runs {
    // The extras' page change (its clock) or the named slide.
    Extras,
    // The named animation.
    Animation,
    // The scene's fade-out, until the state has changed.
    Leaving,
    // A search's or puzzle's end: a found object flying, the found window,
    // an echo search's channel, a trailer, a timed return or its fade-out,
    // the named closing animation.
    Ending,
    // Over at once: the next screen answers at the first frame.
    AtOnce,
    // The next screen appearing (the named animation): what it shows when
    // the state has changed is tried, not what was left.
    Appearing,
};

struct ChangeRow {
    const char* name;
    From from;
    // Menu, Street: widgets pressed one after another to reach the moment
    // before the change. Segment: the segment's name.
    std::vector<const char*> setup;
    // Segment: its line that starts the change (the last one of that
    // text); "find-all": every counted object but one found first.
    const char* step = "";
    // Menu, Street: the presses, the last one starts the change (and is its
    // way out).
    std::vector<const char*> presses = {};
    Runs runs = Runs::Animation;
    const char* animation = nullptr;
    // Pressed as a player would once it shows during the change.
    const char* answer = nullptr;
    // Shown and answering once the change has run.
    std::vector<const char*> after = {};
    // The state the change leads to; 0: not looked at.
    TGameState state = 0;
    // Lines played first (the segments a segment needs before it).
    const char* before = "";
    // A puzzle's solve ("Scene.member == V"): its move runs first, and its
    // end begins once this holds.
    const char* solved = nullptr;
};

void PrintTo(const ChangeRow& row, std::ostream* out)
{
    *out << row.name;
}

// Frames after the press at which the widgets are tried.
constexpr int kMoments[] = {1, 5, 10, 15, 20, 30, 40, 60, 80, 100, 130, 160, 200, 250, 300, 400, 500, 700, 1000, 1500};

class ChangesHoldTheMouse : public ChangeProbeWalk, public ::testing::WithParamInterface<ChangeRow> {
protected:

    // The change runs, as the game's own state tells it.
    bool Running(TGameState start)
    {
        const ChangeRow& row = GetParam();
        const auto playing = [](const char* name) { return name != nullptr && Playing(name); };
        switch (row.runs) {
        case Runs::Extras:
            return m_app->GetMenu()->m_Extras.m_fChangeTime != 0.0f || playing(row.animation);
        case Runs::Animation:
            return GameApp::GetState() == start && playing(row.animation);
        case Runs::Appearing:
            return GameApp::GetState() != row.state || playing(row.animation);
        case Runs::Leaving:
            return GameApp::GetState() == start;
        case Runs::AtOnce:
            return false;
        case Runs::Ending: {
            TScene* scene = Current();
            if (GameApp::GetState() != start || scene == nullptr)
                return false;
            bool trailer = false;
            for (size_t i = 0; scene->Trailer(i) != nullptr; ++i)
                trailer = trailer || scene->Trailer(i)->IsRunning();
            return scene->IsFoundAnimationPending() || m_app->m_FoundWindow.IsShown() || scene->m_iChronoChannel >= 0 ||
                   trailer || scene->m_fLeaveTime != 0.0f || Playing(TScene::kFadeOut) || playing(row.animation) ||
                   SceneAnimationSincePress(*scene);
        }
        }
        return false;
    }

    // A one-shot animation of the scene's own folder plays that started
    // after the change's press: the move that solved, what the end shows.
    bool SceneAnimationSincePress(TScene& scene) const
    {
        std::string folder = scene.Info().layout;
        folder = folder.substr(0, folder.rfind('\\') + 1);
        for (const auto& [name, animation] : g_pAnimationManager->registry) {
            if (animation == nullptr || !animation->IsPlaying() || animation->loop ||
                animation->startTime < m_fPressTime)
                continue;
            if (Glim::CompareNoCase(name.substr(0, folder.size()), folder) == 0)
                return true;
        }
        return false;
    }

    // The moment before the change: the presses that start it.
    std::vector<std::string> Reach()
    {
        const ChangeRow& row = GetParam();
        if (row.from == From::Segment) {
            const std::string press = ReachSegmentStep(row.setup.front(), row.step, row.before);
            if (press.empty())
                return {};
            return {press};
        }
        NewGame();
        if (HasFatalFailure())
            return {};
        m_app->m_bSSPresent = true;
        if (row.from == From::Menu) {
            m_bPassesThroughMenu = true;
            EnterMenuSkippingTheIntro();
            Step(40);
        } else if (row.from == From::Street) {
            // The journal's first page.
            m_app->m_TaskObjectsFound = {"task_empty"};
            EnterTheStreet();
        }
        std::vector<std::string> clicks(row.setup.begin(), row.setup.end());
        clicks.insert(clicks.end(), row.presses.begin(), row.presses.end() - 1);
        for (const std::string& widget : clicks) {
            // As a player: once it answers, and a while after the press.
            int x = 0;
            int y = 0;
            for (int i = 0; i < 1000 && !CentreOf(widget, x, y); ++i)
                Step(1);
            Click(widget);
            if (HasFatalFailure())
                return {};
            Step(60);
        }
        const std::string last = row.presses.back();
        int x = 0;
        int y = 0;
        for (int i = 0; i < 1000 && !CentreOf(last, x, y); ++i)
            Step(1);
        return {last};
    }

    // Game time the change began: its press, or a puzzle's solve.
    double m_fPressTime = 0.0;
};

TEST_P(ChangesHoldTheMouse, NothingAnswersUntilTheNextScreenIsThere)
{
    const ChangeRow& row = GetParam();
    const std::vector<std::string> presses = Reach();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(presses.size(), 1u);
    const std::string wayOut = presses.front();

    // The screen being left and what lies beneath it, as the press finds it
    // (or the next screen, as it first shows).
    std::vector<MouseProbe> probes;
    std::set<std::string> names;
    const auto takeProbes = [&] { TakeProbes(wayOut, probes, names); };
    if (row.runs != Runs::Appearing)
        takeProbes();

    const TGameState start = GameApp::GetState();
    m_fPressTime = hxGameTime();
    Click(wayOut);
    ASSERT_FALSE(HasFatalFailure());
    if (row.runs == Runs::Appearing) {
        for (int i = 0; i < 1000 && GameApp::GetState() != row.state; ++i)
            Step(1);
        ASSERT_EQ(GameApp::GetState(), row.state);
        takeProbes();
    }
    ASSERT_FALSE(probes.empty());
    // A puzzle's solving move runs first: its end begins when it lands.
    if (row.solved != nullptr) {
        for (int i = 0; i < 300 && !Holds(row.solved); ++i)
            Step(1);
        ASSERT_TRUE(Holds(row.solved));
        m_fPressTime = hxGameTime();
    }
    ASSERT_TRUE(row.runs == Runs::AtOnce || Running(start)) << "the press started no change";
    int frame = 0;
    int moments = 0;
    bool answered = row.answer == nullptr;
    for (const int moment : kMoments) {
        Step(moment - frame);
        frame = moment;
        if (!Running(start))
            break;
        ++moments;
        const ::testing::AssertionResult held = TryEverything(probes, names, wayOut, frame);
        ASSERT_TRUE(held) << row.name;
        // What a player answers during the change: the found box's OK, a
        // cut-scene's skip button.
        int x = 0;
        int y = 0;
        if (!answered && m_app->m_FoundWindow.IsShown() && CentreOf(row.answer, x, y)) {
            ClickAt(x, y);
            answered = true;
        }
        if (const std::string skip = TrailerSkip(); !skip.empty() && CentreOf(skip, x, y))
            ClickAt(x, y);
    }
    for (int i = 0; i < 6000 && Running(start); ++i) {
        int x = 0;
        int y = 0;
        if (const std::string skip = TrailerSkip(); !skip.empty() && CentreOf(skip, x, y))
            ClickAt(x, y);
        Step(1);
    }
    EXPECT_FALSE(Running(start)) << "the change never ended";
    EXPECT_TRUE(answered) << row.answer << " never showed";
    EXPECT_TRUE(row.runs == Runs::AtOnce || moments >= 1);
    Step(row.runs == Runs::AtOnce ? 1 : 20);
    if (row.state != 0) {
        EXPECT_EQ(GameApp::GetState(), row.state);
    }
    for (const char* widget : row.after) {
        int x = 0;
        int y = 0;
        EXPECT_TRUE(CentreOf(widget, x, y)) << "after the change";
    }
    RecordProperty("moments", moments);
    RecordProperty("probes", static_cast<int>(probes.size()));
}

class FocusDuringAChange : public ChangeProbeWalk {};

// The window loses the focus while a change of the whole screen runs (a
// scene's way out fading, the journal opening, the pause's Exit fading out
// on the clock time): the change waits, frozen, with no page opened over it
// that it would hold; back in front, it runs on to its screen, unpaused.
TEST_F(FocusDuringAChange, AChangeOfTheWholeScreenWaitsForTheWindowToComeBack)
{
    struct Case {
        const char* name;
        // Pressed first, and given time to open: the pause.
        const char* before;
        const char* press;
        const char* animation;
        TGameState leadsTo;
    };
    const Case cases[] = {
        {"the way back", nullptr, "Target_Back", TScene::kFadeOut, 9},
        {"the journal", nullptr, "GAMEMENU_book_button", "screen\\Journal\\empty\\journal_open.xml", kStreet},
        {"the pause's Exit", "GAMEMENU_menu_button", "FASTMENU_exit", TScene::kFadeOut, STATE_MAIN_MENU},
    };
    for (const Case& c : cases) {
        for (const int frames : {9, 25}) {
            SCOPED_TRACE(std::string(c.name) + ", the focus lost " + std::to_string(frames) + " frames after");
            NewGame();
            ASSERT_FALSE(HasFatalFailure());
            m_app->m_TaskObjectsFound = {"task_empty"};
            EnterTheStreet();
            if (c.before != nullptr) {
                Click(c.before);
                Step(60);
            }
            const bool paused = g_pLayoutManager->IsPage("screen\\FastMenu\\layout.xml");
            Click(c.press);
            Step(frames);
            ASSERT_TRUE(Playing(c.animation));
            m_app->TestWindows().Activate(m_app->MainWindow(), false);
            Turns();
            Step(150);
            EXPECT_TRUE(Playing(c.animation));
            EXPECT_EQ(GameApp::GetState(), kStreet);
            EXPECT_EQ(g_pLayoutManager->IsPage("screen\\FastMenu\\layout.xml"), paused);
            m_app->TestWindows().Activate(m_app->MainWindow(), true);
            Turns();
            for (int i = 0; i < 300 && Playing(c.animation); ++i)
                Step(1);
            EXPECT_EQ(GameApp::GetState(), c.leadsTo);
            EXPECT_FALSE(m_app->m_InGameMenu.IsPaused());
        }
    }
}

using R = ChangeRow;
constexpr const char* kBack = "MENU_BackButton";
constexpr const char* kWallpapers = "EXTRAS_Button_Wallpapers";
constexpr const char* kMusic = "EXTRAS_Button_Music";
constexpr const char* kConcepts = "EXTRAS_Button_Concepts";
constexpr const char* kAchievements = "EXTRAS_Button_Achievements";
constexpr const char* kCollectibles = "EXTRAS_Button_Collectibles";
constexpr const char* kStory = "EXTRAS_Button_Story";

const ChangeRow kRows[] = {
    // The extras: the list opened and closed, each page opened from it and
    // left by the menu's back button (and the two with a close of their
    // own by it), the slides of two pages.
    {.name = "ExtrasOpen", .from = From::Menu, .setup = {}, .presses = {"BUTTON_Extras"}, .runs = Runs::Extras,
     .after = {kMusic, kBack}},
    {.name = "ExtrasClose", .from = From::Menu, .setup = {"BUTTON_Extras"}, .presses = {kBack}, .runs = Runs::Extras,
     .after = {"BUTTON_Play", "BUTTON_Extras"}},
    {.name = "WallpapersOpen", .from = From::Menu, .setup = {"BUTTON_Extras"}, .presses = {kWallpapers},
     .runs = Runs::Extras, .after = {"WALLPAPERS_Target_wallpaper_1", kBack}},
    {.name = "WallpapersBack", .from = From::Menu, .setup = {"BUTTON_Extras", kWallpapers}, .presses = {kBack},
     .runs = Runs::Extras, .after = {kWallpapers, kBack}},
    {.name = "WallpapersTurn", .from = From::Menu, .setup = {"BUTTON_Extras", kWallpapers},
     .presses = {"WALLPAPERS_warr_forw"}, .runs = Runs::Extras, .animation = "screen\\dlg_wallpapers\\page2.xml",
     .after = {"WALLPAPERS_warr_back", kBack}},
    {.name = "MusicOpen", .from = From::Menu, .setup = {"BUTTON_Extras"}, .presses = {kMusic}, .runs = Runs::Extras,
     .after = {"EXTRAS_Music_save1", kBack}},
    {.name = "MusicBack", .from = From::Menu, .setup = {"BUTTON_Extras", kMusic}, .presses = {kBack},
     .runs = Runs::Extras, .after = {kMusic, kBack}},
    {.name = "ConceptsOpen", .from = From::Menu, .setup = {"BUTTON_Extras"}, .presses = {kConcepts},
     .runs = Runs::Extras, .after = {"CONCEPTS_concept_save", kBack}},
    {.name = "ConceptsBack", .from = From::Menu, .setup = {"BUTTON_Extras", kConcepts}, .presses = {kBack},
     .runs = Runs::Extras, .after = {kConcepts, kBack}},
    {.name = "ConceptsSlide", .from = From::Menu, .setup = {"BUTTON_Extras", kConcepts},
     .presses = {"CONCEPTS_arr_forw"}, .runs = Runs::Extras, .animation = "screen\\dlg_concepts\\arr_forw_1.xml",
     .after = {"CONCEPTS_arr_back", kBack}},
    {.name = "AchievementsOpen", .from = From::Menu, .setup = {"BUTTON_Extras"}, .presses = {kAchievements},
     .runs = Runs::Extras, .after = {"DlgAchieve_close", kBack}},
    {.name = "AchievementsBack", .from = From::Menu, .setup = {"BUTTON_Extras", kAchievements}, .presses = {kBack},
     .runs = Runs::Extras, .after = {kAchievements, kBack}},
    {.name = "AchievementsClose", .from = From::Menu, .setup = {"BUTTON_Extras", kAchievements},
     .presses = {"DlgAchieve_close"}, .runs = Runs::Extras, .after = {kAchievements, kBack}},
    {.name = "CollectiblesOpen", .from = From::Menu, .setup = {"BUTTON_Extras"}, .presses = {kCollectibles},
     .runs = Runs::Extras, .after = {"DlgCollect_close", kBack}},
    {.name = "CollectiblesBack", .from = From::Menu, .setup = {"BUTTON_Extras", kCollectibles}, .presses = {kBack},
     .runs = Runs::Extras, .after = {kCollectibles, kBack}},
    {.name = "CollectiblesClose", .from = From::Menu, .setup = {"BUTTON_Extras", kCollectibles},
     .presses = {"DlgCollect_close"}, .runs = Runs::Extras, .after = {kCollectibles, kBack}},
    {.name = "StoryOpen", .from = From::Menu, .setup = {"BUTTON_Extras"}, .presses = {kStory}, .runs = Runs::Extras,
     .after = {kBack}},
    {.name = "StoryBack", .from = From::Menu, .setup = {"BUTTON_Extras", kStory}, .presses = {kBack},
     .runs = Runs::Extras, .after = {kStory, kBack}},
    // The main menu's dialogs and the player's come and go at once.
    {.name = "OptionsOk", .from = From::Menu, .setup = {"BUTTON_Options"}, .presses = {"options_button_ok"},
     .runs = Runs::AtOnce, .after = {"BUTTON_Options"}},
    {.name = "CreditsBack", .from = From::Menu, .setup = {"BUTTON_Options", "options_button_credits"},
     .presses = {"CREDITS_button_back"}, .runs = Runs::AtOnce, .after = {"options_button_ok"}},
    {.name = "ExitQuestionNo", .from = From::Menu, .setup = {"BUTTON_Exit"}, .presses = {"YN_No"},
     .runs = Runs::AtOnce, .after = {"BUTTON_Exit"}},
    {.name = "MoreGamesBack", .from = From::Menu, .setup = {"BUTTON_MoreGames"}, .presses = {"MOREGAMES_EXIT_TO_MENU"},
     .runs = Runs::AtOnce, .after = {"BUTTON_MoreGames"}},
    {.name = "PlayerListNew", .from = From::Menu, .setup = {"MENU_changeplayer_zone"}, .presses = {"SelPlr_New_button"},
     .runs = Runs::AtOnce, .after = {"Login_renamebutton_cancel"}},
    {.name = "NewPlayerCancel", .from = From::Menu, .setup = {"MENU_changeplayer_zone", "SelPlr_New_button"},
     .presses = {"Login_renamebutton_cancel"}, .runs = Runs::AtOnce, .after = {"SelPlr_New_button"}},
    {.name = "DifficultyBack", .from = From::Menu, .setup = {"BUTTON_Play"}, .presses = {"difficulty_button_back"},
     .runs = Runs::AtOnce, .after = {"BUTTON_Play"}},
    // Play: the difficulty's OK fades the menu out into a new game, and
    // Play on a saved game into it.
    {.name = "PlayANewGame", .from = From::Menu, .setup = {"BUTTON_Play"}, .presses = {"difficulty_button_ok"},
     .runs = Runs::Animation, .animation = kMenuFadeOut},
    {.name = "PlayASavedGame", .from = From::Street, .setup = {"GAMEMENU_menu_button", "FASTMENU_exit", "INTRO1_skip"},
     .presses = {"BUTTON_Play"}, .runs = Runs::Animation, .animation = kMenuFadeOut, .state = kStreet},
    // The in-game menu's exit, and the journal opening and closing.
    {.name = "InGameExit", .from = From::Street, .setup = {}, .presses = {"GAMEMENU_menu_button", "FASTMENU_exit"},
     .runs = Runs::Leaving, .state = STATE_MAIN_MENU},
    {.name = "MenuAppearsAfterTheExit", .from = From::Street, .setup = {},
     .presses = {"GAMEMENU_menu_button", "FASTMENU_exit"}, .runs = Runs::Appearing,
     .animation = "screen\\mainmenu\\fadein.xml", .state = STATE_MAIN_MENU},
    {.name = "FastMenuOpen", .from = From::Street, .setup = {}, .presses = {"GAMEMENU_menu_button"},
     .runs = Runs::AtOnce, .after = {"FASTMENU_resume"}},
    {.name = "FastMenuResume", .from = From::Street, .setup = {"GAMEMENU_menu_button"}, .presses = {"FASTMENU_resume"},
     .runs = Runs::AtOnce, .after = {"GAMEMENU_menu_button"}},
    {.name = "FastMenuOptions", .from = From::Street, .setup = {"GAMEMENU_menu_button"}, .presses = {"FASTMENU_options"},
     .runs = Runs::AtOnce, .after = {"options_button_ok"}},
    {.name = "FastMenuCredits", .from = From::Street, .setup = {"GAMEMENU_menu_button"}, .presses = {"FASTMENU_credits"},
     .runs = Runs::AtOnce, .after = {"CREDITS_button_back"}},
    {.name = "MapOpen", .from = From::Street, .setup = {}, .presses = {"GAMEMENU_L_MAP_button"}, .runs = Runs::AtOnce,
     .after = {"MAP_close_button"}},
    {.name = "MapClose", .from = From::Street, .setup = {"GAMEMENU_L_MAP_button"}, .presses = {"MAP_close_button"},
     .runs = Runs::AtOnce, .after = {"GAMEMENU_L_MAP_button"}},
    {.name = "CollectiblesInGame", .from = From::Street, .setup = {"GAMEMENU_heart"}, .presses = {"DlgCollect_close"},
     .runs = Runs::AtOnce, .after = {"GAMEMENU_heart"}},
    {.name = "AchievementsInGame", .from = From::Street, .setup = {"GAMEMENU_achievement_button"},
     .presses = {"DlgAchieve_close"}, .runs = Runs::AtOnce, .after = {"GAMEMENU_achievement_button"}},
    {.name = "JournalOpen", .from = From::Street, .setup = {}, .presses = {"GAMEMENU_book_button"},
     .runs = Runs::Animation, .animation = "screen\\Journal\\empty\\journal_open.xml", .after = {"GAMEMENU_book_button"}},
    {.name = "JournalClose", .from = From::Street, .setup = {"GAMEMENU_book_button"},
     .presses = {"GAMEMENU_book_button"}, .runs = Runs::Animation,
     .animation = "screen\\Journal\\empty\\journal_close.xml", .after = {"GAMEMENU_book_button", "Target_zoom_1"}},
    // The searches' ends: the last object found.
    {.name = "LostAndFoundFirstSearch", .from = From::Segment, .setup = {"lost-and-found-first"}, .step = "find-all",
     .runs = Runs::Ending, .animation = "screen\\screen_01_h1\\h1_ani_bulb.xml", .answer = "sof_ok"},
    {.name = "LostAndFoundSecondSearch", .from = From::Segment, .setup = {"lost-and-found-second"},
     .step = "find-all", .runs = Runs::Ending, .answer = "sof_ok"},
    {.name = "ToysSearch", .from = From::Segment, .setup = {"toys-search"}, .step = "click h1_i_mirror_and_comb_oll",
     .runs = Runs::Ending},
    {.name = "WorkshopPictures", .from = From::Segment, .setup = {"workshop-handback"}, .step = "find-all",
     .runs = Runs::Ending},
    // The echo searches' ends: the last echo found.
    {.name = "PlatformEchoes", .from = From::Segment, .setup = {"platform-arrival"}, .step = "click C_Target_item_4",
     .runs = Runs::Ending},
    {.name = "StreetEchoes", .from = From::Segment, .setup = {"street-first"}, .step = "click C_Target_item_4",
     .runs = Runs::Ending},
    {.name = "ExplosionEchoes", .from = From::Segment, .setup = {"explosion-echoes"},
     .step = "click C_Target_item_4", .runs = Runs::Ending},
    {.name = "ExplosionReverseEchoes", .from = From::Segment, .setup = {"explosion-reverse"},
     .step = "click C_Target_item_4", .runs = Runs::Ending},
    {.name = "HouseRescueEchoes", .from = From::Segment, .setup = {"house-rescue"}, .step = "click C_Target_item_4",
     .runs = Runs::Ending},
    {.name = "MillDoorEchoes", .from = From::Segment, .setup = {"mill-door"}, .step = "click C_Target_item_3",
     .runs = Runs::Ending},
    {.name = "MillFireplaceEchoes", .from = From::Segment, .setup = {"mill-fireplace"},
     .step = "click C_Target_item_2", .runs = Runs::Ending},
    {.name = "BombRoomEchoes", .from = From::Segment, .setup = {"bomb-room-blast"}, .step = "click C_Target_item_3",
     .runs = Runs::Ending},
    {.name = "GardenEchoes", .from = From::Segment, .setup = {"garden-unfreeze"}, .step = "click C_Target_item_2",
     .runs = Runs::Ending},
    // The puzzles' ends: the move that solves, or takes the reward.
    {.name = "GateLock", .from = From::Segment, .setup = {"gate-lock"}, .step = "click left", .runs = Runs::Ending,
     .before = "given segment platform-arrival\n", .solved = "Screen_01P1.m_iCurState == 2"},
    {.name = "Suitcase", .from = From::Segment, .setup = {"suitcase"}, .step = "click p1_claw_hammer",
     .runs = Runs::Ending, .solved = "Screen_03P1.m_iCurState == 1"},
    {.name = "MemoryGame", .from = From::Segment, .setup = {"memory-game"}, .step = "click Target_6B",
     .runs = Runs::Ending, .solved = "Screen_06P1.m_iCurState == 2"},
    {.name = "Lock", .from = From::Segment, .setup = {"lock-solve"}, .step = "click Target_clock4",
     .runs = Runs::Ending, .solved = "Screen_07P1.m_iCurState == 2"},
    {.name = "MapPuzzle", .from = From::Segment, .setup = {"map-puzzle"}, .step = "carry p1_item_07 to Target_7",
     .runs = Runs::Ending, .solved = "Screen_08P1.m_iCurState == 2"},
    {.name = "Cylinders", .from = From::Segment, .setup = {"cylinders-solve"}, .step = "click p1_Target_disk_4",
     .runs = Runs::Ending, .solved = "Screen_09P1.m_iCurState == 2"},
    {.name = "StairPuzzle", .from = From::Segment, .setup = {"stair-puzzle"}, .step = "click p1_Target_03_03",
     .runs = Runs::Ending, .solved = "Screen_10P1.m_iCurState == 4"},
    {.name = "Differences", .from = From::Segment, .setup = {"differences"}, .step = "click P9",
     .runs = Runs::Ending, .solved = "Screen_15P1.m_iCurState == 1"},
    {.name = "BallGame", .from = From::Segment, .setup = {"ball-game"}, .step = "click p1_propeller",
     .runs = Runs::Ending},
};

INSTANTIATE_TEST_SUITE_P(Sweep, ChangesHoldTheMouse, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

} // namespace ChangesHoldTheMouseCases
} // namespace SceneTest
