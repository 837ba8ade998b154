// Every dialog and page the menus and the heads-up menu open, on the demo
// data, closed by each of its ways out as a player closes it (its own
// buttons, the main menu's back button beneath the extras, the heads-up book
// beneath the journal, the credits' keys and right click): the frame the
// game presents afterwards is the frame it presented before the page opened,
// and a page it opened over closes at the first press of its own way out.
// The screen's idle loops are held still and the pointer rests in a corner,
// so that only what a page leaves behind can tell the two frames apart.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "ScreenWalk.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/Menu.h"
#include "platform/system/Shell.h"
#include "platform/window/WindowMessages.h"
#include "scenes/Screen_02.h"

namespace SceneTest {
namespace PagesLeaveTheScreenCases {

constexpr TGameState kStreet = 12;

enum class Where { MainMenu, Street };

// How a way out is taken: a click on a widget, a key, or a right click
// anywhere.
enum class By { Click, Escape, Return, Space, RightClick };

struct WayOut {
    const char* name;
    By by;
    const char* widget = nullptr;
};

// The page a page opens over, if it opens over one: the click that opens
// it, and its own way out, which closes it at the first press once the page
// over it has closed.
struct Beneath {
    const char* opener = nullptr;
    const char* layout = nullptr;
    const char* wayOut = nullptr;
};

struct PageRow {
    const char* name;
    Where where;
    Beneath beneath;
    // Clicks that open the page.
    std::vector<const char*> open;
    // The page once it is open.
    const char* layout;
    std::vector<WayOut> ways;
};

struct PageCase {
    PageRow row;
    WayOut way;
};

void PrintTo(const PageCase& value, std::ostream* out)
{
    *out << value.row.name << " by " << value.way.name;
}

std::string CaseName(const ::testing::TestParamInfo<PageCase>& info)
{
    return std::string(info.param.row.name) + "_" + info.param.way.name;
}

const WayOut kCreditsWays[] = {
    {"Back", By::Click, "CREDITS_button_back"}, {"Escape", By::Escape},         {"Return", By::Return},
    {"Space", By::Space},                       {"RightClick", By::RightClick},
};

// The extras' pages leave by the main menu's back button beneath them; the
// achievements and collectibles pages carry the close of the in-game
// dialogs that share their layouts.
const WayOut kExtrasBack = {"MenuBack", By::Click, "MENU_BackButton"};

const Beneath kOptions = {"BUTTON_Options", "screen\\Options\\layout.xml", "options_button_ok"};
const Beneath kPlayerList = {"MENU_changeplayer_zone", "screen\\SelectPlayer\\layout.xml", "SelPlr_OK_button"};
const Beneath kExtras = {"BUTTON_Extras", "screen\\dlg_extras\\layout.xml", "MENU_BackButton"};
const Beneath kPause = {"GAMEMENU_menu_button", "screen\\FastMenu\\layout.xml", "FASTMENU_resume"};

const PageRow kPages[] = {
    {"Options", Where::MainMenu, {}, {"BUTTON_Options"}, "screen\\Options\\layout.xml",
     {{"OK", By::Click, "options_button_ok"}}},
    {"Difficulty", Where::MainMenu, kOptions, {"options_button_difficulty"}, "screen\\Difficulty\\layout.xml",
     {{"OK", By::Click, "difficulty_button_ok"}, {"Back", By::Click, "difficulty_button_back"}}},
    {"Credits", Where::MainMenu, kOptions, {"options_button_credits"}, "screen\\credits\\layout.xml",
     {std::begin(kCreditsWays), std::end(kCreditsWays)}},
    {"ExitQuestion", Where::MainMenu, {}, {"BUTTON_Exit"}, "screen\\YesNo\\layout.xml",
     {{"No", By::Click, "YN_No"}}},
    {"MoreGames", Where::MainMenu, {}, {"BUTTON_MoreGames"}, "screen\\More_Games\\layout.xml",
     {{"Back", By::Click, "MOREGAMES_EXIT_TO_MENU"},
      {"FirstWebLink", By::Click, "MORE_Target_goto_web_QVR1"},
      {"SecondWebLink", By::Click, "MORE_Target_goto_web_Nrx1"}}},
    {"PlayerList", Where::MainMenu, {}, {"MENU_changeplayer_zone"}, "screen\\SelectPlayer\\layout.xml",
     {{"OK", By::Click, "SelPlr_OK_button"}}},
    {"NewPlayer", Where::MainMenu, kPlayerList, {"SelPlr_New_button"}, "screen\\Login\\layout.xml",
     {{"Cancel", By::Click, "Login_renamebutton_cancel"}}},
    {"Rename", Where::MainMenu, kPlayerList, {"SelPlr_Edit_button"}, "screen\\Login\\layout.xml",
     {{"Cancel", By::Click, "Login_renamebutton_cancel"}}},
    {"DeleteQuestion", Where::MainMenu, kPlayerList, {"SelPlr_Delete_button"}, "screen\\YesNo\\layout.xml",
     {{"No", By::Click, "YN_No"}}},
    {"Extras", Where::MainMenu, {}, {"BUTTON_Extras"}, "screen\\dlg_extras\\layout.xml", {kExtrasBack}},
    {"ExtrasWallpapers", Where::MainMenu, kExtras, {"EXTRAS_Button_Wallpapers"},
     "screen\\dlg_wallpapers\\layout.xml", {kExtrasBack}},
    {"ExtrasMusic", Where::MainMenu, kExtras, {"EXTRAS_Button_Music"}, "screen\\dlg_music\\layout.xml",
     {kExtrasBack}},
    {"ExtrasConcepts", Where::MainMenu, kExtras, {"EXTRAS_Button_Concepts"}, "screen\\dlg_concepts\\layout.xml",
     {kExtrasBack}},
    {"ExtrasAchievements", Where::MainMenu, kExtras, {"EXTRAS_Button_Achievements"},
     "screen\\dlg_achievements\\layout.xml", {kExtrasBack, {"OwnClose", By::Click, "DlgAchieve_close"}}},
    {"ExtrasCollectibles", Where::MainMenu, kExtras, {"EXTRAS_Button_Collectibles"},
     "screen\\dlg_collectibles\\layout.xml", {kExtrasBack, {"OwnClose", By::Click, "DlgCollect_close"}}},
    {"ExtrasStory", Where::MainMenu, kExtras, {"EXTRAS_Button_Story"}, "screen\\dlg_story\\layout.xml",
     {kExtrasBack}},
    {"FastMenu", Where::Street, {}, {"GAMEMENU_menu_button"}, "screen\\FastMenu\\layout.xml",
     {{"Resume", By::Click, "FASTMENU_resume"}}},
    // The fast menu gives its place to the options and the credits: they
    // close onto the fast menu again, the pause holding.
    {"OptionsInGame", Where::Street, kPause, {"FASTMENU_options"}, "screen\\Options\\layout.xml",
     {{"OK", By::Click, "options_button_ok"}}},
    {"CreditsInGame", Where::Street, kPause, {"FASTMENU_credits"}, "screen\\credits\\layout.xml",
     {std::begin(kCreditsWays), std::end(kCreditsWays)}},
    {"Achievements", Where::Street, {}, {"GAMEMENU_achievement_button"}, "screen\\dlg_achievements\\layout.xml",
     {{"OwnClose", By::Click, "DlgAchieve_close"}}},
    {"Collectibles", Where::Street, {}, {"GAMEMENU_heart"}, "screen\\dlg_collectibles\\layout.xml",
     {{"OwnClose", By::Click, "DlgCollect_close"}}},
    // The heads-up book that opened the journal closes it.
    {"Journal", Where::Street, {}, {"GAMEMENU_book_button"}, "screen\\Journal\\empty\\layout.xml",
     {{"OwnClose", By::Click, "journal_close"}, {"HeadsUpBook", By::Click, "GAMEMENU_book_button"}}},
    {"Map", Where::Street, {}, {"GAMEMENU_L_MAP_button"}, "screen\\map\\layout.xml",
     {{"OwnClose", By::Click, "MAP_close_button"}}},
};

std::vector<PageCase> EveryWayOut()
{
    std::vector<PageCase> cases;
    for (const PageRow& row : kPages)
        for (const WayOut& way : row.ways)
            cases.push_back({row, way});
    return cases;
}

// No browser starts from the more-games page.
class NoBrowser {
public:
    NoBrowser() : m_Previous(Platform::SetProgramLauncher([](const std::vector<std::string>&) { return true; })) {}
    ~NoBrowser() { Platform::SetProgramLauncher(m_Previous); }
    NoBrowser(const NoBrowser&) = delete;
    NoBrowser& operator=(const NoBrowser&) = delete;

private:
    Platform::ProgramLauncher m_Previous;
};

class PagesLeaveTheScreen : public ScreenWalk<TScreen_02, kStreet>, public ::testing::WithParamInterface<PageCase> {
protected:
    // The frame the game presents to the window.
    struct Presented {
        Platform::Size size{};
        std::vector<uint32_t> pixels;
    };

    void Reach(const PageRow& row)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        if (row.where == Where::MainMenu) {
            // The player has a save, so that the player list shows them.
            std::string save;
            m_app->GetMenu()->GetLogin().GetSavePath(save);
            std::ofstream(save, std::ios::binary) << "<Save/>";
            EnterMenuSkippingTheIntro();
            Step(40);
        } else {
            // The journal's first page.
            m_app->m_TaskObjectsFound = {"task_empty"};
            m_app->m_bTutorialStarted = false;
            m_app->m_TutorialWindow.SetEnabled(false);
            m_app->SetState(kStreet, false);
            // The trailer's remark closes by itself.
            Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                 "skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\nwait 2 s\nclick newtask_back\nwait 11 s\n");
        }
        ASSERT_FALSE(HasFatalFailure());
        if (row.beneath.opener != nullptr)
            ClickEach({row.beneath.opener});
    }
    void ClickEach(const std::vector<const char*>& widgets)
    {
        for (const char* widget : widgets) {
            SCOPED_TRACE(widget);
            Click(widget);
            ASSERT_FALSE(HasFatalFailure());
            Step(60);
        }
    }
    // The animations a screen starts when it opens (fades, the intro's end,
    // the extras' and the heads-up bar's slides) run to their end; the
    // pointer rests in the top left corner, where it is drawn the same in
    // every frame and hovers nothing that glows.
    void Settle()
    {
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(2, 2));
        Turns();
        Step(100);
        for (int i = 0; i < 100 && OneShotPlaying(); ++i)
            Step(10);
        EXPECT_FALSE(OneShotPlaying());
    }
    static bool OneShotPlaying()
    {
        for (const auto& [name, container] : g_pAnimationManager->GetRegistry())
            if (container->IsPlaying() && !container->loop)
                return true;
        return false;
    }
    // The screen's idle loops (clouds, fog, the heads-up glows, the scene's
    // own) move on their own whatever a page does; held where they stand,
    // the frames before and after a page differ only by what it left.
    static void HoldLoopsStill()
    {
        for (const auto& [name, container] : g_pAnimationManager->GetRegistry())
            if (container->IsPlaying() && container->loop)
                container->Stop();
    }
    // A few loop turns drawn and presented as the program runs them.
    Presented Frame()
    {
        m_app->m_bDraw = true;
        Run(50);
        m_app->m_bDraw = false;
        return {m_app->m_pMemoryDriver->PresentedSize(), m_app->m_pMemoryDriver->PresentedPixels()};
    }
    void TakeWayOut(const WayOut& way)
    {
        switch (way.by) {
        case By::Click:
            Click(way.widget);
            break;
        case By::Escape:
            PressKey(Platform::VK_ESCAPE);
            break;
        case By::Return:
            PressKey(Platform::VK_RETURN);
            break;
        case By::Space:
            PressKey(Platform::VK_SPACE);
            break;
        case By::RightClick:
            RightClickAt(512, 384);
            break;
        }
    }
    // The pixels of `after` that are not those of `before` (a channel more
    // than a few steps off), with the box they lie in.
    static ::testing::AssertionResult SameFrame(const Presented& before, const Presented& after)
    {
        if (before.size.width != after.size.width || before.size.height != after.size.height ||
            before.pixels.size() != after.pixels.size() || before.pixels.empty())
            return ::testing::AssertionFailure() << "frames of other sizes";
        int differ = 0;
        int left = before.size.width;
        int top = before.size.height;
        int right = -1;
        int bottom = -1;
        for (size_t i = 0; i < before.pixels.size(); ++i) {
            if (Near(before.pixels[i] | 0xFF000000u, after.pixels[i] | 0xFF000000u))
                continue;
            const int x = static_cast<int>(i % static_cast<size_t>(before.size.width));
            const int y = static_cast<int>(i / static_cast<size_t>(before.size.width));
            ++differ;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
        if (differ == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differ << " pixels differ, within " << left << "," << top << " to "
                                             << right << "," << bottom;
    }
    NoBrowser m_NoBrowser;
};

TEST_P(PagesLeaveTheScreen, ClosedItLeavesTheFrameAsItWas)
{
    const PageRow& row = GetParam().row;
    const WayOut& way = GetParam().way;
    Reach(row);
    ASSERT_FALSE(HasFatalFailure());
    Settle();
    HoldLoopsStill();
    Step(5);
    const Presented before = Frame();

    ClickEach(row.open);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(g_pLayoutManager->GetLayoutSet(row.layout), nullptr);
    Settle();
    ASSERT_FALSE(SameFrame(before, Frame())) << "the page is not seen";

    TakeWayOut(way);
    ASSERT_FALSE(HasFatalFailure());
    Settle();
    EXPECT_EQ(g_pLayoutManager->GetLayoutSet(row.layout), nullptr);
    EXPECT_TRUE(SameFrame(before, Frame()));
    if (row.beneath.layout != nullptr) {
        SCOPED_TRACE(row.beneath.wayOut);
        Click(row.beneath.wayOut);
        ASSERT_FALSE(HasFatalFailure());
        Settle();
        EXPECT_EQ(g_pLayoutManager->GetLayoutSet(row.beneath.layout), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, PagesLeaveTheScreen, ::testing::ValuesIn(EveryWayOut()), CaseName);

} // namespace PagesLeaveTheScreenCases
} // namespace SceneTest
