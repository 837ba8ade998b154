// The pause's menu over each thing a scene shows (a line, an end's words
// and its task banner, the task list, the tutorial's window, an item on the
// pointer, a found box), opened either way a player opens it: the focus
// lost, or the heads-up menu's button. As the player meets it: focus events
// and presses at screen positions through the test window system, what
// shows read from the frame that reaches the window.
// - The pause opened: the game's clock stops at once; nothing is closed,
//   said, sounded or sent home. After Resume each thing shows for the time
//   it had left.
// - What the pause opens (Options, its credits and difficulty, the pause's
//   own credits) holds the game as the pause does, through focus losses and
//   returns; its OK or Back shows the pause's menu again, and after Resume
//   each thing shows for the time it had left and the save is as before.
// - Exit (at once, or after what the pause opens): the game's clock stands
//   until the way to the main menu has saved, so that save is the one a
//   quit at the pause would write, each time in it within a frame; the
//   main menu shows none of it; Play brings back what a quit and Play
//   bring back (an end's words and banner for the time they had left, the
//   item on the pointer), and no more.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <set>
#include <string>
#include <vector>

#include "ChangeProbes.h"
#include "DrawnFrame.h"
#include "platform/system/GameClock.h"

namespace SceneTest {
namespace PauseMenuCases {

constexpr const char* kItem = "inventory_screwdriver";
// A frame is a hundredth of a second of game time.
constexpr double kFrame = 0.01;
// The frames of the next entry before what it restores shows.
constexpr double kEntrySettle = 0.3;

enum class Thing { Line, Words, Banner, List, Tutorial, Item, Box };

// A value of the save that reads whole as a number with a fraction: a time.
std::optional<double> TimeIn(const char* value)
{
    if (value == nullptr || std::string_view(value).find('.') == std::string_view::npos)
        return std::nullopt;
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    if (end == value || *end != '\0')
        return std::nullopt;
    return number;
}

// Where the element `a` of one save and `b` of another part: an element
// or an attribute only one has, a time more than `slack` apart, any other
// value that differs.
void SaveDifferences(const TiXmlElement* a, const TiXmlElement* b, const std::string& path, double slack,
                     std::ostringstream& out)
{
    for (const TiXmlAttribute* attribute = a->FirstAttribute(); attribute != nullptr; attribute = attribute->Next()) {
        const char* other = b->Attribute(attribute->Name());
        const std::string where = path + "@" + attribute->Name();
        const std::optional<double> time = TimeIn(attribute->Value());
        const std::optional<double> otherTime = TimeIn(other);
        if (other == nullptr)
            out << where << " only in the first; ";
        else if (time && otherTime ? std::abs(*time - *otherTime) > slack : std::string(attribute->Value()) != other)
            out << where << ": " << attribute->Value() << " against " << other << "; ";
    }
    for (const TiXmlAttribute* attribute = b->FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        if (a->Attribute(attribute->Name()) == nullptr)
            out << path << "@" << attribute->Name() << " only in the second; ";
    const TiXmlElement* childA = a->FirstChildElement();
    const TiXmlElement* childB = b->FirstChildElement();
    for (; childA != nullptr && childB != nullptr;
         childA = childA->NextSiblingElement(), childB = childB->NextSiblingElement()) {
        if (std::string(childA->Value()) != childB->Value()) {
            out << path << "/" << childA->Value() << " against " << childB->Value() << "; ";
            return;
        }
        SaveDifferences(childA, childB, path + "/" + childA->Value(), slack, out);
    }
    if (childA != nullptr || childB != nullptr)
        out << path << "/" << (childA != nullptr ? childA->Value() : childB->Value()) << " only in one; ";
}

std::string SaveDifferences(const std::string& first, const std::string& second, double slack)
{
    TiXmlDocument a;
    TiXmlDocument b;
    a.Parse(first.c_str());
    b.Parse(second.c_str());
    if (a.RootElement() == nullptr || b.RootElement() == nullptr)
        return "a save does not read";
    std::ostringstream out;
    SaveDifferences(a.RootElement(), b.RootElement(), a.RootElement()->Value(), slack, out);
    return out.str();
}

const char* NameOf(Thing thing)
{
    switch (thing) {
    case Thing::Line: return "the line";
    case Thing::Words: return "the end's words";
    case Thing::Banner: return "the task banner";
    case Thing::List: return "the task list";
    case Thing::Tutorial: return "the tutorial's window";
    case Thing::Item: return "the item on the pointer";
    case Thing::Box: return "the found box";
    }
    return "?";
}

enum class Reach {
    // The explosion's echo search ended: its words and banner up.
    ExplosionEnd,
    // The explosion after its end's words and banner closed, then:
    ALine,     // the screwdriver used on nothing: "It doesn't work here..."
    TaskList,  // the heads-up task button
    Carrying,  // the screwdriver taken from the bar
    // The lost-and-found's first search ended: its found box up.
    FoundBox,
    // The platform on a new game, the tutorial taken: its first step up.
    TutorialStep,
};

// The ways a player opens the pause's menu.
enum class Way {
    FocusLost,
    // The heads-up menu's button, pressed where it shows.
    MenuButton,
};

struct PauseRow {
    const char* name;
    Reach reach;
    std::vector<Thing> things;
    // A quit and Play bring them back.
    bool comesBack;
};

// A page the pause opens, visited before Resume: pressed open from the
// pause's menu (and on through the pages it opens), then closed again in
// the reverse order by the buttons that close them.
struct Trip {
    const char* name;
    std::vector<const char*> opens;
    std::vector<const char*> closes;
};

const Trip kOptions = {"ThroughOptions", {"FASTMENU_options"}, {"options_button_ok"}};
const Trip kCredits = {"ThroughTheCredits", {"FASTMENU_credits"}, {"CREDITS_button_back"}};
const Trip kOptionsCredits = {"ThroughOptionsCredits",
                              {"FASTMENU_options", "options_button_credits"},
                              {"CREDITS_button_back", "options_button_ok"}};
const Trip kDifficulty = {"ThroughTheDifficulty",
                          {"FASTMENU_options", "options_button_difficulty"},
                          {"difficulty_button_ok", "options_button_ok"}};

struct PauseCase {
    const PauseRow* row;
    Way way;
    const Trip* trip = nullptr;
};

std::string NameOf(const PauseCase& c)
{
    return std::string(c.row->name) + (c.way == Way::MenuButton ? "ByTheMenuButton" : "") +
           (c.trip != nullptr ? c.trip->name : "");
}

void PrintTo(const PauseCase& c, std::ostream* out)
{
    *out << NameOf(c);
}

class PauseMenuOverTheScene : public ChangeProbeWalk, public ::testing::WithParamInterface<PauseCase> {
protected:
    static const PauseRow& Row() { return *GetParam().row; }

    void ReachRow()
    {
        const PauseRow& row = Row();
        if (row.reach == Reach::FoundBox) {
            const std::string last = ReachSegmentStep("lost-and-found-first", "find-all", "");
            ASSERT_FALSE(last.empty());
            Click(last);
            int x = 0;
            int y = 0;
            for (int frame = 0; frame < 600 && !CentreOf("sof_ok", x, y); ++frame)
                Step(1);
            ASSERT_TRUE(CentreOf("sof_ok", x, y)) << "the found box never took the mouse";
            // Faded in.
            Step(60);
            Park();
            return;
        }
        if (row.reach == Reach::TutorialStep) {
            NewGame();
            ASSERT_FALSE(HasFatalFailure());
            m_Scripts["reach"] = "enter 9\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                                 "click INTRO2_skip\nclick TYN_Yes\n";
            ASSERT_TRUE(PlayIsolated("reach"));
            Step(100);
            Park();
            return;
        }
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        // Up to the end's words and banner, or past their time.
        const char* until = row.reach == Reach::ExplosionEnd ? "wait 11 s" : "click Target_zoom_1";
        const std::optional<std::string> lines = SegmentBefore("explosion-echoes", until);
        ASSERT_TRUE(lines.has_value());
        m_Scripts["reach"] = *lines;
        ASSERT_TRUE(PlayIsolated("reach"));
        int x = 0;
        int y = 0;
        switch (row.reach) {
        case Reach::ExplosionEnd:
            break;
        case Reach::ALine:
        case Reach::Carrying:
            ScrollBarTo(kItem);
            Click(kItem);
            Step(5);
            ASSERT_EQ(Carried(), kItem);
            if (row.reach == Reach::ALine) {
                // The open sky of the scene, which takes nothing.
                ClickAt(hxScreenMarginX() + 512, 150);
                for (int frame = 0; frame < 100 && Carried() == kItem; ++frame)
                    Step(1);
                ASSERT_EQ(m_app->m_HintWindow.HintBoxText, "It doesn't work here...");
            }
            break;
        case Reach::TaskList:
            ASSERT_TRUE(CentreOf("GAMEMENU_task_button", x, y));
            ClickAt(x, y);
            break;
        case Reach::FoundBox:
        case Reach::TutorialStep:
            break;
        }
        // The task list past its first second, from which a press on the
        // scene closes it.
        Step(row.reach == Reach::TaskList ? 150 : 30);
        Park();
    }

    // The pointer away from the pause's menu and what the scene shows.
    static constexpr int kParkX = 150;
    static constexpr int kParkY = 560;
    void Park() { MoveMouseTo(hxScreenMarginX() + kParkX, kParkY); }

    // The thing is up, as the game holds it.
    bool Held(Thing thing)
    {
        const THintWindow& box = m_app->m_HintWindow;
        switch (thing) {
        case Thing::Line:
        case Thing::Words:
            return box.bHintBoxVisible && box.HintBoxTime != 0.0 && box.HintBoxText == m_sText;
        case Thing::Banner:
            return m_app->m_TaskWindow.IsOpen() && Visible("newtask_back");
        case Thing::List:
            return m_app->m_TaskWindow.IsOpen() && Visible("tasks_back");
        case Thing::Tutorial:
            return m_app->m_TutorialWindow.m_bTutorialVisible && Visible("tut_frame");
        case Thing::Item:
            return Carried() == kItem;
        case Thing::Box:
            return m_app->m_FoundWindow.IsShown();
        }
        return false;
    }

    static const char* PictureOf(Thing thing)
    {
        switch (thing) {
        case Thing::Line:
        case Thing::Words: return "hint_top";
        case Thing::Banner: return "newtask_back";
        case Thing::List: return "tasks_back";
        case Thing::Tutorial: return "tut_frame";
        case Thing::Item: return kItem;
        case Thing::Box: return "sof_background";
        }
        return "";
    }

    // Points of the thing's picture the window shows, of how many: of 25
    // spread over it (its texts cover a few); for a held item, hundredths
    // of the box around the mouse that show its plain ground.
    std::pair<int, int> PointsShown(Thing thing)
    {
        const PresentedFrame frame(*m_app);
        hxWidget* widget = Find(PictureOf(thing));
        if (!frame.Drawn() || widget == nullptr)
            return {0, 25};
        if (thing != Thing::Item)
            return {PicturePoints(frame, widget), 25};
        // Drawn in the 112 x 105 box around the mouse: most of that box
        // shows the picture's plain ground (its label, its border and the
        // pointer cover the rest).
        std::string image;
        widget->GetProperty("Image", image);
        Glim::DDImage* picture = image.empty() ? nullptr : g_pImageCache->GetImage(image);
        if (picture == nullptr || picture->mWidth <= 0 || picture->mHeight <= 0)
            return {0, 100};
        const uint32_t ground = picture->GetPixels()[static_cast<size_t>(picture->mHeight / 10) *
                                                         static_cast<size_t>(picture->mWidth) +
                                                     static_cast<size_t>(picture->mWidth / 10)] |
                                0xFF000000u;
        int plain = 0;
        for (int y = hxMouseY() - 52; y < hxMouseY() + 53; ++y)
            for (int x = hxMouseX() - 56; x < hxMouseX() + 56; ++x)
                plain += Near(frame.At(hxScreenMarginX() + x, y), ground) ? 1 : 0;
        // In hundredths of the box.
        return {plain * 100 / (112 * 105), 100};
    }

    ::testing::AssertionResult Shows(Thing thing)
    {
        if (!Held(thing))
            return ::testing::AssertionFailure() << NameOf(thing) << " is gone";
        const auto [points, of] = PointsShown(thing);
        if (points < 15)
            return ::testing::AssertionFailure() << NameOf(thing) << " shows " << points << " of " << of
                                                 << " points on the window";
        return ::testing::AssertionSuccess();
    }

    // Seconds of game time the thing has left; none for one without a time.
    std::optional<double> TimeLeft(Thing thing)
    {
        const double now = hxGameTime();
        switch (thing) {
        case Thing::Line:
        case Thing::Words:
            return m_app->m_HintWindow.HintBoxTime + THintWindow::kShowSeconds - now;
        case Thing::Banner:
        case Thing::List:
            return m_app->m_TaskWindow.m_fOpenTime + TTaskWindow::kShowSeconds - now;
        default:
            return std::nullopt;
        }
    }

    // The row reached: every thing shows; the time each has left.
    void Begin(std::vector<std::optional<double>>& left)
    {
        ReachRow();
        if (HasFatalFailure())
            return;
        const PauseRow& row = Row();
        m_sText = m_app->m_HintWindow.HintBoxText;
        for (const Thing thing : row.things) {
            ASSERT_TRUE(Shows(thing)) << "before the pause";
            left.push_back(TimeLeft(thing));
        }
    }

    // The pause opened the case's way (the focus lost and back, or the
    // menu's button pressed): the game stood still meanwhile and took
    // nothing away; the pause's menu opened unless a found box holds the
    // screen.
    void OpenThePause()
    {
        const PauseRow& row = Row();
        const bool button = GetParam().way == Way::MenuButton;
        const char* how = button ? "the menu's button was pressed" : "the focus was lost";
        m_pSounds->m_Calls.clear();
        const THintWindow& box = m_app->m_HintWindow;
        const std::string text = box.bHintBoxVisible ? box.HintBoxText : std::string();
        const double shownAt = box.HintBoxTime;
        const double lost = hxGameTime();
        if (button) {
            Click("GAMEMENU_menu_button");
            if (HasFatalFailure())
                return;
            Park();
        } else {
            m_app->TestWindows().Activate(m_app->MainWindow(), false);
            Turns();
        }
        Step(150);
        EXPECT_LT(hxGameTime() - lost, kFrame + 1e-6) << "the game ran on after " << how;
        for (const Thing thing : row.things)
            EXPECT_TRUE(Held(thing)) << NameOf(thing) << " went when " << how;
        EXPECT_EQ(box.bHintBoxVisible ? box.HintBoxText : std::string(), text) << "the pause said something";
        EXPECT_EQ(box.HintBoxTime, shownAt);
        for (const std::string& sound : m_pSounds->Played())
            EXPECT_NE(sound, "SE_CLICK_FAIL");
        if (!button) {
            m_app->TestWindows().Activate(m_app->MainWindow(), true);
            Turns();
        }
        Step(60);
        EXPECT_EQ(m_app->m_InGameMenu.IsPaused(), row.reach != Reach::FoundBox);
    }

    // The case's trip from the pause's menu and back to it: the game
    // stands still all the while, through two focus losses and returns
    // on the farthest page; the pause's menu shows again on the window
    // once the last page has closed.
    void TakeTheTrip()
    {
        const Trip& trip = *GetParam().trip;
        const double paused = hxGameTime();
        for (const char* button : trip.opens) {
            Click(button);
            if (HasFatalFailure())
                return;
            Park();
            Step(60);
        }
        for (int trips = 0; trips < 2; ++trips) {
            m_app->TestWindows().Activate(m_app->MainWindow(), false);
            Turns();
            Step(150);
            m_app->TestWindows().Activate(m_app->MainWindow(), true);
            Turns();
            Step(150);
            EXPECT_EQ(Find("FASTMENU_resume"), nullptr) << "the pause's menu opened over " << trip.opens.back();
        }
        for (const Thing thing : Row().things)
            EXPECT_TRUE(Held(thing)) << NameOf(thing) << " went under " << trip.opens.back();
        for (const char* button : trip.closes) {
            Click(button);
            if (HasFatalFailure())
                return;
            Park();
            Step(60);
        }
        EXPECT_EQ(hxGameTime(), paused) << "the game ran on under " << trip.name;
        EXPECT_TRUE(m_app->m_InGameMenu.IsPaused());
        const PresentedFrame frame(*m_app);
        ASSERT_TRUE(frame.Drawn());
        EXPECT_GE(PicturePoints(frame, Find("FASTMENU_resume")), 20) << "the pause's menu is not back on the window";
    }

    // From now: the seconds of game time each timed thing stays; an
    // untimed one shows throughout `frames`. A thing not shown by
    // `settle` seconds from now stays 0.
    std::vector<double> Watch(int frames, double settle = 0.0)
    {
        const PauseRow& row = Row();
        std::vector<double> stayed(row.things.size(), 0.0);
        std::vector<bool> seen(row.things.size(), false);
        std::vector<bool> over(row.things.size(), false);
        std::vector<int> since(row.things.size(), 0);
        // A box's opening; a scene's fade-in, under which a held item is
        // drawn faded.
        constexpr int kComeIn = 150;
        const double start = hxGameTime();
        for (int frame = 0; frame < frames; ++frame) {
            for (size_t i = 0; i < row.things.size(); ++i) {
                if (over[i])
                    continue;
                const bool held = Held(row.things[i]);
                if (held && !seen[i]) {
                    seen[i] = true;
                    since[i] = frame;
                }
                // What reaches the window once it has come in.
                if (held && frame == since[i] + kComeIn) {
                    EXPECT_TRUE(Shows(row.things[i])) << "at " << frame << " frames";
                }
                if (held)
                    stayed[i] = hxGameTime() - start;
                else if (seen[i] || hxGameTime() - start > settle)
                    over[i] = true;
            }
            Step(1);
        }
        return stayed;
    }

    // The main menu's Play, until the scene the save holds has faded in.
    void Play()
    {
        int x = 0;
        int y = 0;
        for (int frame = 0; frame < 600 && !CentreOf("BUTTON_Play", x, y); ++frame)
            Step(1);
        ASSERT_TRUE(CentreOf("BUTTON_Play", x, y));
        ClickAt(x, y);
        for (int frame = 0; frame < 1000 && !IsSceneState(GameApp::GetState()); ++frame)
            Step(1);
        ASSERT_TRUE(IsSceneState(GameApp::GetState()));
        Park();
    }

    std::string m_sText;
};

using PauseMenuResume = PauseMenuOverTheScene;
using PauseMenuExit = PauseMenuOverTheScene;

TEST_P(PauseMenuResume, EachThingStaysForTheTimeItHadLeft)
{
    const PauseRow& row = Row();
    std::vector<std::optional<double>> left;
    Begin(left);
    ASSERT_FALSE(HasFatalFailure());
    OpenThePause();
    const std::string save = SaveText();
    if (GetParam().trip != nullptr) {
        TakeTheTrip();
        ASSERT_FALSE(HasFatalFailure());
    }
    int x = 0;
    int y = 0;
    if (row.reach != Reach::FoundBox) {
        ASSERT_TRUE(CentreOf("FASTMENU_resume", x, y)) << "no pause's menu answers";
        ClickAt(x, y);
        Park();
        EXPECT_FALSE(m_app->m_InGameMenu.IsPaused());
    }
    EXPECT_EQ(SaveText(), save) << "the pause changed the save";
    const std::vector<double> stayed = Watch(1200);
    for (size_t i = 0; i < row.things.size(); ++i) {
        SCOPED_TRACE(NameOf(row.things[i]));
        if (left[i]) {
            EXPECT_NEAR(stayed[i], *left[i], 0.05);
        } else {
            EXPECT_TRUE(Shows(row.things[i]));
        }
    }
    if (row.reach == Reach::FoundBox) {
        ASSERT_TRUE(CentreOf("sof_ok", x, y)) << "the found box answers nothing";
        ClickAt(x, y);
        EXPECT_FALSE(m_app->m_FoundWindow.IsShown());
    }
}

TEST_P(PauseMenuExit, ItSavesWhatAQuitWouldAndTheMainMenuShowsNoneOfIt)
{
    const PauseRow& row = Row();
    std::vector<std::optional<double>> left;
    Begin(left);
    ASSERT_FALSE(HasFatalFailure());
    OpenThePause();
    if (GetParam().trip != nullptr) {
        TakeTheTrip();
        ASSERT_FALSE(HasFatalFailure());
    }
    // What a quit would write now.
    const std::string quit = SaveText();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(CentreOf("FASTMENU_exit", x, y)) << "no pause's menu answers";
    ClickAt(x, y);
    int frames = 0;
    for (; frames < 300 && GameApp::GetState() != STATE_MAIN_MENU; ++frames)
        Step(1);
    ASSERT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
    // The fade-out still plays: about a third of a second to the main menu.
    EXPECT_GE(frames, 30);
    std::string path;
    m_app->GetMenu()->GetSavePath(path);
    std::ifstream file(path, std::ios::binary);
    const std::string exit{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(SaveDifferences(quit, exit, kFrame + 1e-6), "") << "the save of a quit, then that of Exit";
    for (int frame = 0; frame < 600 && !CentreOf("BUTTON_Play", x, y); ++frame)
        Step(1);
    ASSERT_TRUE(CentreOf("BUTTON_Play", x, y));
    Step(50);
    {
        SCOPED_TRACE("the main menu");
        const THintWindow& box = m_app->m_HintWindow;
        EXPECT_FALSE(box.bHintBoxVisible) << "the hint box shows \"" << box.HintBoxText << "\"";
        if (hxWidget* top = Find("hint_top")) {
            const PresentedFrame frame(*m_app);
            ASSERT_TRUE(frame.Drawn());
            EXPECT_LT(PicturePoints(frame, top), 5) << "the hint box reaches the window";
        }
        EXPECT_FALSE(m_app->m_TaskWindow.IsOpen());
        EXPECT_EQ(Find("newtask_back"), nullptr);
        EXPECT_EQ(Find("tasks_back"), nullptr);
        EXPECT_EQ(Find("tut_frame"), nullptr);
        EXPECT_EQ(Carried(), "");
    }
    Play();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<double> afterExit = Watch(1200, kEntrySettle + 1.0);

    // The same moment, in a fresh run, left by a quit.
    Restart();
    std::vector<std::optional<double>> quitLeft;
    Begin(quitLeft);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QuitAndPlay());
    Park();
    const std::vector<double> afterQuit = Watch(1200, kEntrySettle + 1.0);

    for (size_t i = 0; i < row.things.size(); ++i) {
        SCOPED_TRACE(NameOf(row.things[i]));
        EXPECT_EQ(afterQuit[i] > 0.0, row.comesBack) << "after a quit and Play";
        EXPECT_EQ(afterExit[i] > 0.0, afterQuit[i] > 0.0) << "Exit and Play against a quit and Play";
        if (!left[i] || !row.comesBack)
            continue;
        // Never longer than the time they had left; less only by the
        // entry, as after a quit.
        EXPECT_LE(afterExit[i], *left[i] + kFrame * 2);
        EXPECT_LE(afterQuit[i], *quitLeft[i] + kFrame * 2);
        EXPECT_GE(afterQuit[i], *quitLeft[i] - kEntrySettle);
        EXPECT_NEAR(*left[i] - afterExit[i], *quitLeft[i] - afterQuit[i], kFrame * 2)
            << "the time lost after Exit and Play, against after a quit and Play";
    }
}

// The rows a trip is taken from: what shows for a time or until a press
// (a carried item and the found box keep theirs whatever the clock does).
bool TimedOrTutorial(const PauseRow& row)
{
    return row.reach != Reach::Carrying && row.reach != Reach::FoundBox;
}

const PauseRow kRows[] = {
    {"ALine", Reach::ALine, {Thing::Line}, false},
    {"AnEndsWordsAndBanner", Reach::ExplosionEnd, {Thing::Words, Thing::Banner}, true},
    {"TheTaskList", Reach::TaskList, {Thing::List}, false},
    {"TheTutorialsWindow", Reach::TutorialStep, {Thing::Tutorial}, false},
    {"AnItemOnThePointer", Reach::Carrying, {Thing::Item}, true},
    // A found box holds the screen: the lost focus freezes the game under
    // it and opens no pause's menu; nor can the menu's button be pressed.
    {"AFoundBox", Reach::FoundBox, {Thing::Box}, true},
};

// Each row opened both ways, where the way is open to a player.
std::vector<PauseCase> Cases(bool withFoundBox)
{
    std::vector<PauseCase> cases;
    for (const PauseRow& row : kRows)
        for (const Way way : {Way::FocusLost, Way::MenuButton})
            if (row.reach != Reach::FoundBox || (withFoundBox && way == Way::FocusLost))
                cases.push_back({&row, way});
    return cases;
}

const auto kName = [](const ::testing::TestParamInfo<PauseCase>& info) { return NameOf(info.param); };

// The pause opened either way, then Options or its own credits; the line
// also through the pages Options opens.
std::vector<PauseCase> TripCases()
{
    std::vector<PauseCase> cases;
    for (const PauseRow& row : kRows) {
        if (!TimedOrTutorial(row))
            continue;
        for (const Way way : {Way::FocusLost, Way::MenuButton}) {
            for (const Trip* trip : {&kOptions, &kCredits})
                cases.push_back({&row, way, trip});
            if (row.reach == Reach::ALine)
                for (const Trip* trip : {&kOptionsCredits, &kDifficulty})
                    cases.push_back({&row, way, trip});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PauseMenuResume, ::testing::ValuesIn(Cases(true)), kName);
INSTANTIATE_TEST_SUITE_P(Trips, PauseMenuResume, ::testing::ValuesIn(TripCases()), kName);
// The end's words and banner left for the main menu after each page the
// pause opens, the pause opened either way.
std::vector<PauseCase> ExitTripCases()
{
    std::vector<PauseCase> cases;
    for (const PauseRow& row : kRows)
        if (row.reach == Reach::ExplosionEnd)
            for (const Way way : {Way::FocusLost, Way::MenuButton})
                for (const Trip* trip : {&kOptions, &kCredits, &kOptionsCredits, &kDifficulty})
                    cases.push_back({&row, way, trip});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PauseMenuExit, ::testing::ValuesIn(Cases(false)), kName);
INSTANTIATE_TEST_SUITE_P(Trips, PauseMenuExit, ::testing::ValuesIn(ExitTripCases()), kName);

} // namespace PauseMenuCases
} // namespace SceneTest
