// Every page, dialog, cut-scene and scene the game opens, each with its
// layout missing and with it garbled, and with layouts that load but
// cannot be used (empty, every widget off the screen, its ways on alone off
// the screen, place and size huge), on the real scene classes and the
// whole demo data: what cannot be shown is not opened and takes no mouse,
// the player keeps a way on (the opener's button, the menu, the scene the
// cut-scene leads into) and the file is told once on standard error with
// its path and why, however often its opener is pressed. The Exit question
// that cannot be asked ends the game, as its Yes does. A scene without its
// picture or a close-up's, or with one that is empty, tells the player in a
// box naming the file and leaves him on a main menu that answers, the save
// where he came from.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include "DrawnFrame.h"
#include "MouseProbes.h"
#include "ScreenWalk.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/Menu.h"
#include "platform/system/GameClock.h"
#include "platform/window/MessageBox.h"
#include "scenes/Screen_02.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"

namespace SceneTest {
namespace UnshownLayoutsCases {

constexpr TGameState kStreet = 12;
constexpr TGameState kPlatform = 9;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";

enum class Damage {
    Missing,
    Garbled,
    // Layouts that load.
    Empty,           // <WidgetLayout version="1"/>
    EveryWidgetOff,  // every widget's Left 5000 px to the right
    WaysOnOff,       // the ways on alone moved so
    Huge,            // every widget's place and size 999999999
};

const char* DamageName(enum Damage damage)
{
    switch (damage) {
    case Damage::Missing: return "Missing";
    case Damage::Garbled: return "Garbled";
    case Damage::Empty: return "Empty";
    case Damage::EveryWidgetOff: return "EveryWidgetOff";
    case Damage::WaysOnOff: return "WaysOnOff";
    case Damage::Huge: return "Huge";
    }
    return "";
}

// How the player is told why.
const char* Why(enum Damage damage)
{
    switch (damage) {
    case Damage::Missing: return "is missing";
    case Damage::Garbled: return "is damaged";
    case Damage::Empty: return "is empty";
    default: return "has nothing to press on the screen";
    }
}

// Where the player stands before the opener's presses.
enum class Where {
    NewPlayer,  // the main menu of a new profile, its intro skipped
    MainMenu,   // the main menu of player "Bob", his save empty
    Street,     // scene 2 after its first visit's arrival
    Platform,   // scene 1 entered for the first time (the tutorial's question)
    Gate,       // scene 1 with its gate open, the way to the street there
    Found,      // the lost-and-found office's search played to its end
};

// What the player must meet.
enum class Outcome {
    Page,   // no page of it; `wayOn` answers
    Pause,  // as Page, over a scene the pause holds still: its menu is back
    Scene,  // a box naming it, then the main menu, whose Play answers
    Ends,   // the game ends, as the Exit question's Yes ends it
};

struct UnshownRow {
    const char* name;
    const char* layout;
    Where where;
    std::vector<const char*> clicks;
    Outcome outcome;
    // The widget that must answer afterwards.
    const char* wayOn;
    // The presses made again from this one on (-1: none): the file is
    // still told once.
    int again = 0;
};

struct Case {
    UnshownRow row;
    Damage damage;
    // The buttons that leave the page, as the data lays them.
    std::vector<std::string> waysOn;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.row.name << DamageName(c.damage);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.row.name) + DamageName(info.param.damage);
}

// The data file of a name written with '\', in any letter case.
std::filesystem::path DataFile(const std::string& program, const std::string& name)
{
    std::filesystem::path at = program;
    std::string rest = Glim::ShownPath(name);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        std::filesystem::path found;
        for (const auto& entry : std::filesystem::directory_iterator(at)) {
            std::string own = entry.path().filename().string();
            if (own.size() == part.size() && std::equal(own.begin(), own.end(), part.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                found = entry.path();
        }
        if (found.empty())
            return {};
        at = found;
    }
    return at;
}

// Sets the property element `property` of a "Widget" element to `value`.
void SetProperty(TiXmlElement& widget, const char* property, const std::string& value)
{
    TiXmlElement* element = widget.FirstChildElement(property);
    if (element == nullptr)
        element = widget.InsertEndChild(TiXmlElement(property))->ToElement();
    element->SetAttribute("value", value.c_str());
}

// The layouts that load: rewritten as a tool that saved nothing, or one
// that moved what it should not have, leaves them.
::testing::AssertionResult Rewritten(const std::filesystem::path& file, Damage damage,
                                     const std::vector<std::string>& waysOn)
{
    if (damage == Damage::Empty) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "<WidgetLayout version=\"1\"/>\n";
        return ::testing::AssertionSuccess();
    }
    TiXmlDocument document;
    if (!document.LoadFile(file.string().c_str()))
        return ::testing::AssertionFailure() << "cannot parse " << file;
    TiXmlElement* root = document.FirstChildElement("WidgetLayout");
    int moved = 0;
    for (TiXmlElement* widget = root != nullptr ? root->FirstChildElement("Widget") : nullptr; widget != nullptr;
         widget = widget->NextSiblingElement("Widget")) {
        const char* className = widget->Attribute("class");
        const char* name = widget->Attribute("name");
        if (className == nullptr || name == nullptr || std::string_view(className) == "Screen")
            continue;
        if (damage == Damage::Huge) {
            for (const char* property : {"Left", "Top", "Width", "Height"})
                SetProperty(*widget, property, "999999999");
            ++moved;
            continue;
        }
        if (damage == Damage::WaysOnOff && std::find(waysOn.begin(), waysOn.end(), name) == waysOn.end())
            continue;
        const TiXmlElement* left = widget->FirstChildElement("Left");
        const double was = left != nullptr && left->Attribute("value") != nullptr
                               ? std::strtod(left->Attribute("value"), nullptr)
                               : 0.0;
        SetProperty(*widget, "Left", std::to_string(static_cast<long long>(was) + 5000));
        ++moved;
    }
    if (moved == 0 || (damage == Damage::WaysOnOff && moved != static_cast<int>(waysOn.size())))
        return ::testing::AssertionFailure() << moved << " widgets moved in " << file;
    if (!document.SaveFile(file.string().c_str()))
        return ::testing::AssertionFailure() << "cannot write " << file;
    return ::testing::AssertionSuccess();
}

// Missing: removed. Garbled: its first half kept and the rest overwritten,
// as a download that stopped half way leaves it. The others load.
::testing::AssertionResult Damaged(const std::string& program, const std::string& name, Damage damage,
                                   const std::vector<std::string>& waysOn)
{
    const std::filesystem::path file = DataFile(program, name);
    if (file.empty())
        return ::testing::AssertionFailure() << "no data file " << name;
    if (damage == Damage::Missing) {
        std::filesystem::remove(file);
        return ::testing::AssertionSuccess();
    }
    if (damage != Damage::Garbled)
        return Rewritten(file, damage, waysOn);
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end(), '\0');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return ::testing::AssertionSuccess();
}

class UnshownFixture : public ScreenWalk<TScreen_02, kStreet> {
protected:
    // Loose files, which a test removes or garbles one by one.
    void SetUp() override
    {
        ScreenWalk::SetUp();
        ASSERT_TRUE(TestSupport::LayDemoData(m_program.String(), {}, false));
    }
    void TearDown() override
    {
        if (m_bBoxes)
            Platform::SetMessageBoxHandler(m_previousBox);
        ScreenWalk::TearDown();
    }
    void CatchBoxes()
    {
        m_bBoxes = true;
        m_previousBox = Platform::SetMessageBoxHandler([this](void*, std::string_view text, std::string_view,
                                                              unsigned) {
            m_boxes.emplace_back(text);
            return Platform::IDOK;
        });
    }
    void Spoil(const std::string& layout, enum Damage damage, const std::vector<std::string>& waysOn = {})
    {
        ASSERT_TRUE(Damaged(m_program.String(), layout, damage, waysOn));
    }
    // A screen the start needs refuses the start when damaged before it
    // (StartData's tests): here it is damaged once the start has passed.
    void SpoilOnceStarted(const std::string& layout, enum Damage damage, const std::vector<std::string>& waysOn)
    {
        m_spoilOnceStarted = [this, layout, damage, waysOn] {
            Spoil(layout, damage, waysOn);
            // The store has the file's length from its start: a file that
            // still loads is read at its new length.
            if (damage != Damage::Missing && damage != Damage::Garbled) {
                ASSERT_NE(Glim::GroupFileStore::RegisterFile(layout), 0);
            }
        };
    }
    void AfterStartCheck() override
    {
        if (m_spoilOnceStarted)
            std::exchange(m_spoilOnceStarted, nullptr)();
    }
    std::string Told(const std::string& layout, enum Damage damage) const
    {
        return ShownLayout(layout) + " cannot be shown: it " + Why(damage) + "\n";
    }
    // Steps until the widget answers a press at its centre, at most 10 s.
    ::testing::AssertionResult Answers(const std::string& widget)
    {
        int x = 0;
        int y = 0;
        ::testing::AssertionResult answers = ::testing::AssertionFailure();
        for (int i = 0; i < 100 && !(answers = CentreOf(widget, x, y)); ++i)
            Step(10);
        return answers;
    }
    void Stand(Where where)
    {
        if (where == Where::NewPlayer) {
            WalkOptions options;
            options.player = "";
            StartWalk(options);
        } else {
            NewGame();
        }
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        if (where == Where::NewPlayer || where == Where::MainMenu) {
            EnterMenuSkippingTheIntro();
            Step(100);
        } else if (where == Where::Street) {
            EnterTheStreet();
        } else if (where == Where::Found) {
            const std::optional<std::string> search = SegmentBefore("lost-and-found-first", "click sof_ok");
            ASSERT_TRUE(search.has_value());
            m_Scripts["found"] = *search;
            ASSERT_TRUE(PlayIsolated("found"));
        } else if (where == Where::Gate) {
            m_Scripts["gate"] = "given segment platform-arrival\ngiven Screen_01P1.m_iCurState = 3\nenter 9\n" +
                                std::string(kFadeIn) + "wait anim screen\\screen_01\\gate_open.xml\n";
            ASSERT_TRUE(PlayIsolated("gate"));
        } else {
            m_app->SetState(kPlatform, false);
            m_Scripts["platform"] = "enter 9\n" + std::string(kFadeIn) + "click INTRO2_skip\nwait 1 s\n";
            ASSERT_TRUE(PlayIsolated("platform"));
        }
    }
    void Press(const std::vector<const char*>& clicks)
    {
        for (const char* widget : clicks) {
            SCOPED_TRACE(widget);
            ASSERT_TRUE(Answers(widget));
            Click(widget);
            Step(100);
        }
    }

    // The layout's name as it lies on disk (its folder's, when it is
    // missing), '/' between folders.
    std::string ShownLayout(const std::string& layout) const
    {
        const std::string shown = Glim::ShownPath(layout);
        std::string file = DataFile(m_program.String(), layout).string();
        if (file.empty()) {
            const size_t slash = layout.rfind('\\');
            file = DataFile(m_program.String(), layout.substr(0, slash)).string() + layout.substr(slash);
        }
        return file.size() < shown.size() ? shown : Glim::ShownPath(file.substr(file.size() - shown.size()));
    }
    void GiveItems()
    {
        for (const char* item : kItems)
            Give(item);
        // The bar opens under the pointer at the screen's bottom edge.
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf("GAMEMENU_menu_button", x, y));
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, 760));
        Turns();
        Step(100);
        m_itemPlaces.clear();
        const PresentedFrame frame(*m_app);
        for (const char* item : kItems)
            if (hxWidget* widget = Find(item); widget != nullptr && PicturePoints(frame, widget) >= 5)
                m_itemPlaces.push_back(BoxOf(widget));

        ASSERT_EQ(m_itemPlaces.size(), std::size(kItems)) << "the scene's bar shows the items";
    }
    // The main menu after the scene's box is as clean as after the fast
    // menu's Exit: neither the scene's bar of items nor its heads-up menu
    // reaches the window, and a press where an item lay runs nothing.
    void ExpectNothingOfTheScene()
    {
        Step(100);
        const PresentedFrame frame(*m_app);
        ASSERT_TRUE(frame.Drawn());
        for (const char* name : {kItems[0], kItems[1], kItems[2], "GAMEMENU_menu_button", "GAMEMENU_book_button"})
            if (hxWidget* widget = Find(name); widget != nullptr)
                EXPECT_LT(PicturePoints(frame, widget), 3) << name << " is drawn on the main menu";
        const std::set<std::string> layouts = LoadedLayouts();
        for (const FrameBox& place : m_itemPlaces) {
            ClickAt(place.left + place.width / 2, place.top + place.height / 2);
            Step(30);
            EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), nullptr) << "an item rides on the pointer";
            EXPECT_EQ(LoadedLayouts(), layouts) << "a press on the main menu opened a close-up";
            EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
        }
    }

    static constexpr const char* kItems[] = {"inventory_box", "inventory_hour_hand", "inventory_key"};
    std::vector<FrameBox> m_itemPlaces;
    std::function<void()> m_spoilOnceStarted;
    Platform::MessageBoxHandler m_previousBox;
    bool m_bBoxes = false;
    std::vector<std::string> m_boxes;
};

class UnshownLayouts : public UnshownFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(UnshownLayouts, NothingHoldsTheMouseAndTheFileIsToldOnce)
{
    const UnshownRow& row = GetParam().row;
    const enum Damage damage = GetParam().damage;
    const std::string_view layout = row.layout;
    if (layout == "screen\\Login\\layout.xml" || layout == "screen\\Difficulty\\layout.xml")
        SpoilOnceStarted(row.layout, damage, GetParam().waysOn);
    else
        Spoil(row.layout, damage, GetParam().waysOn);
    ASSERT_FALSE(HasFatalFailure());
    CatchBoxes();
    Stand(row.where);
    ASSERT_FALSE(HasFatalFailure());
    // A player who carries items: the scene's bar shows them.
    if (row.outcome == Outcome::Scene)
        GiveItems();
    Press(row.clicks);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(g_pLayoutManager->GetLayoutSet(row.layout), nullptr) << "the damaged layout is loaded";
    EXPECT_FALSE(g_pLayoutManager->IsPage(row.layout));
    if (row.outcome == Outcome::Ends) {
        EXPECT_EQ(GameApp::GetState(), STATE_EXIT);
        EXPECT_EQ(m_boxes, std::vector<std::string>{});
        EXPECT_EQ(CountInTrace(Told(row.layout, damage)), 1) << Told(row.layout, damage);
        Platform::ClearRecordedMisses();
        return;
    }
    if (row.outcome == Outcome::Scene) {
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find(ShownLayout(row.layout) + " " + Why(damage)), std::string::npos) << m_boxes[0];
        EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
        EXPECT_EQ(CountInTrace(m_boxes[0] + "\n"), 1) << "the box's words on standard error";
        ExpectNothingOfTheScene();
        ASSERT_FALSE(HasFatalFailure());
        // Play from the main menu with a save that stands in the scene: the
        // save's items are loaded after the scene failed to enter.
        TiXmlDocument save(m_app->m_SaveDocument);
        ASSERT_NE(save.RootElement(), nullptr);
        save.RootElement()->SetAttribute("state", kStreet);
        TiXmlPrinter printer;
        save.Accept(&printer);
        m_boxes.clear();
        ASSERT_TRUE(m_app->LoadFromText(printer.CStr()));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
        ExpectNothingOfTheScene();
    } else {
        EXPECT_EQ(m_boxes, std::vector<std::string>{});
    }
    EXPECT_TRUE(Answers(row.wayOn));
    const double before = hxGameTime();
    Step(10);
    if (row.outcome == Outcome::Pause) {
        EXPECT_EQ(hxGameTime(), before) << "the pause let the game's clock run";
    } else {
        EXPECT_GT(hxGameTime(), before) << "the game's clock stands still";
    }
    if (row.again >= 0 && static_cast<size_t>(row.again) < row.clicks.size()) {
        Press(std::vector<const char*>(row.clicks.begin() + row.again, row.clicks.end()));
        EXPECT_TRUE(Answers(row.wayOn));
    }
    EXPECT_EQ(CountInTrace(Told(row.layout, damage)), 1) << Told(row.layout, damage);
    if (row.outcome == Outcome::Scene) {
        // The save kept the player where he came from: Play goes on there.
        Click("BUTTON_Play");
        for (int i = 0; i < 1000 && GameApp::GetState() == STATE_MAIN_MENU; ++i)
            Step(1);
        EXPECT_EQ(GameApp::GetState(), kPlatform);
    }
    // The document cache's trace line for the missing file is expected.
    Platform::ClearRecordedMisses();
}

const UnshownRow kRows[] = {
    // The main menu's pages and dialogs.
    {"Welcome", "screen\\Login\\layout.xml", Where::NewPlayer, {}, Outcome::Page, "BUTTON_Exit", -1},
    {"Difficulty", "screen\\Difficulty\\layout.xml", Where::MainMenu, {"BUTTON_Play"}, Outcome::Page, "BUTTON_Play"},
    {"Options", "screen\\Options\\layout.xml", Where::MainMenu, {"BUTTON_Options"}, Outcome::Page, "BUTTON_Options"},
    {"DifficultyFromOptions", "screen\\Difficulty\\layout.xml", Where::MainMenu,
     {"BUTTON_Options", "options_button_difficulty"}, Outcome::Page, "options_button_difficulty", -1},
    {"CreditsFromOptions", "screen\\credits\\layout.xml", Where::MainMenu, {"BUTTON_Options", "options_button_credits"},
     Outcome::Page, "options_button_credits", -1},
    {"ExitQuestion", "screen\\YesNo\\layout.xml", Where::MainMenu, {"BUTTON_Exit"}, Outcome::Ends, "BUTTON_Exit"},
    {"MoreGames", "screen\\More_Games\\layout.xml", Where::MainMenu, {"BUTTON_MoreGames"}, Outcome::Page,
     "BUTTON_MoreGames"},
    {"PlayerList", "screen\\SelectPlayer\\layout.xml", Where::MainMenu, {"MENU_changeplayer_zone"}, Outcome::Page,
     "MENU_changeplayer_zone"},
    {"NewPlayer", "screen\\Login\\layout.xml", Where::MainMenu, {"MENU_changeplayer_zone", "SelPlr_New_button"},
     Outcome::Page, "SelPlr_New_button", -1},
    {"Extras", "screen\\dlg_extras\\layout.xml", Where::MainMenu, {"BUTTON_Extras"}, Outcome::Page, "BUTTON_Extras"},
    {"ExtrasWallpapers", "screen\\dlg_wallpapers\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Wallpapers"}, Outcome::Page, "MENU_BackButton", 1},
    {"ExtrasMusic", "screen\\dlg_music\\layout.xml", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Music"},
     Outcome::Page, "MENU_BackButton", 1},
    {"ExtrasConcepts", "screen\\dlg_concepts\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Concepts"}, Outcome::Page, "MENU_BackButton", 1},
    {"ExtrasAchievements", "screen\\dlg_achievements\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Achievements"}, Outcome::Page, "MENU_BackButton", 1},
    {"ExtrasCollectibles", "screen\\dlg_collectibles\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Collectibles"}, Outcome::Page, "MENU_BackButton", 1},
    {"ExtrasStory", "screen\\dlg_story\\layout.xml", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Story"},
     Outcome::Page, "MENU_BackButton", 1},
    // The street's arrival on its first visit.
    {"StreetCutScene", "screen\\Trailer_02_1\\layout.xml", Where::Gate, {"Target_screen_02"}, Outcome::Page,
     "GAMEMENU_menu_button", -1},
    // The heads-up menu's pages in a scene.
    {"FastMenu", "screen\\FastMenu\\layout.xml", Where::Street, {"GAMEMENU_menu_button"}, Outcome::Page,
     "GAMEMENU_menu_button"},
    // What the pause opens and cannot show leaves the player in the pause.
    {"OptionsInGame", "screen\\Options\\layout.xml", Where::Street, {"GAMEMENU_menu_button", "FASTMENU_options"},
     Outcome::Pause, "FASTMENU_options", 1},
    {"CreditsInGame", "screen\\credits\\layout.xml", Where::Street, {"GAMEMENU_menu_button", "FASTMENU_credits"},
     Outcome::Pause, "FASTMENU_credits", 1},
    {"Achievements", "screen\\dlg_achievements\\layout.xml", Where::Street, {"GAMEMENU_achievement_button"},
     Outcome::Page, "GAMEMENU_achievement_button"},
    {"Collectibles", "screen\\dlg_collectibles\\layout.xml", Where::Street, {"GAMEMENU_heart"}, Outcome::Page,
     "GAMEMENU_heart"},
    {"Journal", "screen\\Journal\\empty\\layout.xml", Where::Street, {"GAMEMENU_book_button"}, Outcome::Page,
     "GAMEMENU_book_button"},
    {"Map", "screen\\map\\layout.xml", Where::Street, {"GAMEMENU_L_MAP_button"}, Outcome::Page,
     "GAMEMENU_L_MAP_button"},
    {"TutorialQuestion", "screen\\dlg_TutorialYesNo\\layout.xml", Where::Platform, {}, Outcome::Page,
     "GAMEMENU_menu_button", -1},
    // The box of what a search found, at the search's end: the end goes on
    // to the platform, whose first visit asks the tutorial's question.
    {"FoundBox", "screen\\SceneryObjectsFound\\layout.xml", Where::Found, {}, Outcome::Page, "TYN_No", -1},
    // Scenes: the street's picture and a close-up's, from the street's way
    // in on the platform.
    {"Street", "screen\\screen_02\\layout.xml", Where::Gate, {"Target_screen_02"}, Outcome::Scene, "BUTTON_Play",
     -1},
    {"StreetCloseUp", "screen\\screen_02\\zoom_1\\layout.xml", Where::Gate, {"Target_screen_02"}, Outcome::Scene,
     "BUTTON_Play", -1},
};

// The rows' layouts that load but cannot be used: every page's with its
// ways on off the screen (the pages of the extras name none: the main
// menu's back button beneath leads back), the pages a player met held
// with every kind, the scenes empty.
struct LoadingKinds {
    const char* row;
    std::vector<std::string> waysOn;
    bool everyKind = false;
};

const LoadingKinds kLoading[] = {
    {"Welcome", {"Login_button_ok"}, true},
    {"Difficulty", {"difficulty_button_ok", "difficulty_button_back"}, true},
    {"Options", {"options_button_ok"}, true},
    {"DifficultyFromOptions", {"difficulty_button_ok", "difficulty_button_back"}},
    {"CreditsFromOptions", {"CREDITS_button_back"}},
    {"ExitQuestion", {"YN_Yes", "YN_No"}, true},
    {"MoreGames", {"MOREGAMES_EXIT_TO_MENU"}},
    {"PlayerList", {"SelPlr_OK_button"}},
    {"NewPlayer", {"Login_renamebutton_ok", "Login_renamebutton_cancel"}},
    {"Extras", {}},
    {"ExtrasWallpapers", {}},
    {"StreetCutScene", {"TrailerSkip", "TrailerContinue"}, true},
    {"FastMenu", {"FASTMENU_resume"}, true},
    {"OptionsInGame", {"options_button_ok"}},
    {"CreditsInGame", {"CREDITS_button_back"}},
    {"Achievements", {"DlgAchieve_close"}},
    {"Collectibles", {"DlgCollect_close"}},
    {"Journal", {"journal_close"}, true},
    {"TutorialQuestion", {"TYN_Yes", "TYN_No", "TYN_Spec"}},
    {"FoundBox", {"sof_ok"}},
    {"Street", {}},
    {"StreetCloseUp", {}},
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const UnshownRow& row : kRows) {
        for (const enum Damage damage : {Damage::Missing, Damage::Garbled})
            cases.push_back({row, damage, {}});
        const auto loading = std::find_if(std::begin(kLoading), std::end(kLoading), [&row](const LoadingKinds& kinds) {
            return std::string_view(kinds.row) == row.name;
        });
        if (loading == std::end(kLoading))
            continue;
        if (loading->waysOn.empty()) {
            cases.push_back({row, Damage::Empty, {}});
            continue;
        }
        cases.push_back({row, Damage::WaysOnOff, loading->waysOn});
        if (loading->everyKind)
            for (const enum Damage damage : {Damage::Empty, Damage::EveryWidgetOff, Damage::Huge})
                cases.push_back({row, damage, loading->waysOn});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, UnshownLayouts, ::testing::ValuesIn(Cases()), CaseName);

// The street's arrival without its layout, or with one empty or with its skip
// and continue off the screen, on the story's way into the street from the
// platform: no black page holds the game; the street plays
// at once, its arrival counted as seen, and a press on its way back
// reaches it.
class StreetArrivalUnshown : public UnshownFixture, public ::testing::WithParamInterface<enum Damage> {};

TEST_P(StreetArrivalUnshown, TheStreetPlaysAndTakesPresses)
{
    constexpr const char* kLayout = "screen\\Trailer_02_1\\layout.xml";
    Spoil(kLayout, GetParam(), {"TrailerSkip", "TrailerContinue"});
    ASSERT_FALSE(HasFatalFailure());
    Stand(Where::Gate);
    ASSERT_FALSE(HasFatalFailure());
    Press({"Target_screen_02"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(GameApp::GetState(), kStreet);
    StepUntilFadedIn();
    Step(50);
    EXPECT_FALSE(Scene().Trailer(0)->IsRunning());
    EXPECT_FALSE(g_pLayoutManager->IsPageOpen()) << g_pLayoutManager->GetTopPage();
    EXPECT_FALSE(g_pLayoutManager->IsChanging()) << g_pLayoutManager->GetTopPage();
    EXPECT_EQ(CountInTrace(Told(kLayout, GetParam())), 1);
    Platform::ClearRecordedMisses();

    ASSERT_TRUE(Answers("Target_Back"));
    Click("Target_Back");
    for (int i = 0; i < 500 && GameApp::GetState() != kPlatform; ++i)
        Step(1);
    EXPECT_EQ(GameApp::GetState(), kPlatform);
}

INSTANTIATE_TEST_SUITE_P(Every, StreetArrivalUnshown,
                         ::testing::Values(Damage::Missing, Damage::Garbled, Damage::Empty, Damage::WaysOnOff),
                         [](const ::testing::TestParamInfo<enum Damage>& info) {
                             return std::string(DamageName(info.param));
                         });

// The words for each fault of a layout, in play, in the scene's box and on
// standard error, as a pack's: the system's reason where it will not be
// read (a folder, a pipe or a dangling link in its place; no permission
// where that stops the reader, which it does not for root), empty, damaged,
// and missing only when missing. Named as it lies on disk.
enum class Fault { Missing, Folder, Pipe, DanglingLink, Empty, Garbled, NoPermission };

struct FaultRow {
    const char* name;
    Fault fault;
    const char* words;
};

struct FaultCase {
    const char* row;  // of kRows
    FaultRow fault;
};

class LayoutFaultWords : public UnshownFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    void Make(const std::string& layout, Fault fault)
    {
        if (fault == Fault::Garbled) {
            Spoil(layout, Damage::Garbled);
            return;
        }
        const std::filesystem::path file = DataFile(m_program.String(), layout);
        ASSERT_FALSE(file.empty()) << layout;
        if (fault == Fault::NoPermission) {
            std::filesystem::permissions(file, std::filesystem::perms::none);
            return;
        }
        std::filesystem::remove(file);
        switch (fault) {
        case Fault::Folder:
            std::filesystem::create_directory(file);
            break;
        case Fault::Pipe:
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
            break;
        case Fault::DanglingLink:
            std::filesystem::create_symlink(file.string() + ".gone", file);
            break;
        case Fault::Empty:
            std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
            break;
        default:
            break;
        }
    }
};

TEST_P(LayoutFaultWords, EachFaultIsToldInItsWords)
{
    const FaultCase& c = GetParam();
    const UnshownRow* row = nullptr;
    for (const UnshownRow& candidate : kRows)
        if (std::string_view(candidate.name) == c.row)
            row = &candidate;
    ASSERT_NE(row, nullptr);
    const std::string shown = ShownLayout(row->layout);
    Make(row->layout, c.fault.fault);
    ASSERT_FALSE(HasFatalFailure());
    CatchBoxes();
    Stand(row->where);
    ASSERT_FALSE(HasFatalFailure());
    Press(row->clicks);
    ASSERT_FALSE(HasFatalFailure());

    const std::string told = shown + " cannot be shown: it " + c.fault.words + "\n";
    EXPECT_EQ(CountInTrace(told), 1) << told;
    if (row->outcome == Outcome::Scene) {
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find("its file " + shown + " " + c.fault.words + ". The main menu is shown instead."),
                  std::string::npos)
            << m_boxes[0];
        EXPECT_EQ(CountInTrace(m_boxes[0] + "\n"), 1) << m_boxes[0];
    } else {
        EXPECT_EQ(m_boxes, std::vector<std::string>{});
    }
    EXPECT_TRUE(Answers(row->wayOn));
    Platform::ClearRecordedMisses();
}

std::vector<FaultCase> FaultCases()
{
    std::vector<FaultRow> faults = {
        {"Missing", Fault::Missing, "is missing"},
        {"Folder", Fault::Folder, "cannot be read (Is a directory)"},
        {"Pipe", Fault::Pipe, "cannot be read (Not a regular file)"},
        {"DanglingLink", Fault::DanglingLink, "cannot be read (No such file or directory)"},
        {"Empty", Fault::Empty, "is empty"},
        {"Garbled", Fault::Garbled, "is damaged"},
    };
    if (geteuid() != 0)
        faults.push_back({"NoPermission", Fault::NoPermission, "cannot be read (Permission denied)"});
    std::vector<FaultCase> cases;
    for (const char* row : {"Options", "Street"})
        for (const FaultRow& fault : faults)
            cases.push_back({row, fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, LayoutFaultWords, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.row) + info.param.fault.name;
                         });

} // namespace UnshownLayoutsCases
} // namespace SceneTest
