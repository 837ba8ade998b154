// Scene saves as a player's folder may hold them, on the real scene classes
// and the whole demo data through the window system: saves that hid the
// heads-up menu or a puzzle's way back. Whatever the save, the scene is
// entered and the menu and the way out answer a click.

#include <tinyxml.h>

#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "WalkthroughHarness.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/GameState.h"
#include "gameplay/TaskWindow.h"
#include "platform/files/FileSystem.h"
#include "platform/system/GameClock.h"
#include "scenes/Scene.h"
#include "support/StrictXml.h"

namespace SceneTest {
namespace HostileSceneSavesCases {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Fixture(const std::string& name)
{
    return FileText(std::string(VELMORA_FIXTURES) + "/" + name);
}

// ---------------------------------------------------------------------------
// The sweep over every scene class's saved numbers.

// A number a scene's element holds, on its inner element or on the
// "HiddenObjectGame" child, and the range a load must bound it to (none: the
// type's own).
struct SavedNumber {
    std::string name;
    bool onBase;
    bool isFloat;
    bool ranged;
    double low;
    double high;
};

std::string NumberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// What a save may hold for it: the ends of its range, one past each, and no
// number at all.
std::vector<std::string> SweptTexts(const SavedNumber& number)
{
    if (number.ranged)
        return {NumberText(number.low), NumberText(number.high), NumberText(number.low - 1.0),
                NumberText(number.high + 1.0), "x!"};
    if (number.isFloat)
        return {NumberText(-FLT_MAX), NumberText(FLT_MAX), "-1e39", "1e39", "x!"};
    return {NumberText(INT_MIN), NumberText(INT_MAX), "-2147483649", "2147483648", "x!"};
}

class SceneSaveSweep : public WalkFixture {
protected:
    TScene& SceneOf(TGameState state) { return *dynamic_cast<TScene*>(m_app->GetSceneOfState(state)); }

    // The numbers the scene of `state` saves.
    std::vector<SavedNumber> NumbersOf(TGameState state)
    {
        TScene& scene = SceneOf(state);
        std::vector<SavedNumber> numbers;
        const double skip = GameApp::GetSkipRechargeTime();
        if (scene.Info().kind == TSceneKind::Puzzle)
            numbers.push_back({"m_fSkipPassedTime", false, true, true, 0.0, skip});
        for (const TSavedMember& member : scene.SavedMembers()) {
            if (member.type == TMemberType::Bool)
                continue;
            const bool isFloat = member.type == TMemberType::Float;
            if (isFloat && member.low == 0.0f && member.high == kSkipRange)
                numbers.push_back({member.name, false, true, true, 0.0, skip});
            else
                numbers.push_back({member.name, false, isFloat, member.low < member.high, member.low, member.high});
        }
        numbers.push_back({"m_fAchievementTimeGameStart", false, false, true, 0.0,
                           static_cast<double>(THiddenObjectGame::kMaxAchievementSeconds)});
        numbers.push_back({"m_iCurState", true, false, true, 0.0, static_cast<double>(scene.Info().lastStage)});
        numbers.push_back({"m_iChronoChannel", true, false, true, -1.0,
                           static_cast<double>(scene.m_ChronoChannels.size()) - 1.0});
        return numbers;
    }

    // A load bounded each ranged number of the scene to its range.
    ::testing::AssertionResult InRange(TGameState state, const std::vector<SavedNumber>& numbers)
    {
        TScene& scene = SceneOf(state);
        for (const SavedNumber& number : numbers) {
            if (!number.ranged || number.name == "m_fAchievementTimeGameStart")
                continue;
            double value = 0.0;
            if (number.name == "m_fSkipPassedTime") {
                value = scene.m_fSkipPassedTime;
            } else {
                const TMemberSlot slot = scene.FindMember(number.name);
                if (slot.value == nullptr)
                    return ::testing::AssertionFailure() << "no member " << number.name;
                // The name looks up a row of another type: a time the
                // saved seconds were turned into.
                if ((slot.type == TMemberType::Float) != number.isFloat)
                    continue;
                value = slot.type == TMemberType::Int ? *static_cast<int*>(slot.value)
                                                      : *static_cast<float*>(slot.value);
            }
            if (value < number.low || value > number.high)
                return ::testing::AssertionFailure() << number.name << " " << value << " outside " << number.low
                                                     << ".." << number.high;
        }
        return ::testing::AssertionSuccess();
    }

    // The scene's element as the game writes it into a save file.
    std::string SavedElement(TGameState state, const std::string& path)
    {
        if (!m_app->Save(path.c_str()))
            return "not saved";
        const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement(SceneOf(state).Info().element);
        if (outer == nullptr)
            return "no element";
        TiXmlPrinter printer;
        outer->Accept(&printer);
        return printer.CStr();
    }

    // The save text loaded as Play loads a file, into a new game.
    ::testing::AssertionResult LoadFile(const std::string& path)
    {
        // The widgets the last game left for deletion go, as the loop's
        // next update would take them.
        m_app->ProcessDeferredDeletes();
        NewGame();
        if (HasFatalFailure())
            return ::testing::AssertionFailure() << "no new game";
        if (!m_app->Load(path.c_str()))
            return ::testing::AssertionFailure() << "not loaded";
        return ::testing::AssertionSuccess();
    }

    // Frames until `done`; a trailer's skip button that shows on the way (a
    // first visit's intro) is clicked. False after `frames`.
    bool StepUntil(const std::function<bool()>& done, int frames)
    {
        int x = 0;
        int y = 0;
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            for (const char* skip : {"TrailerSkip", "TrailerSkipBtn"})
                if (Find(skip) != nullptr && CentreOf(skip, x, y))
                    ClickAt(x, y);
            Step(1);
        }
        return done();
    }
    bool Clickable(const std::string& name)
    {
        int x = 0;
        int y = 0;
        return static_cast<bool>(CentreOf(name, x, y));
    }

    // The heads-up menu opens and closes by clicks, and the way out leaves
    // the scene: the way back, or for a scene without one the menu's exit to
    // the main menu.
    void LeaveByClicks(TGameState state)
    {
        // The tutorial's question, asked again in the first scene, holds the
        // mouse until it is answered.
        ASSERT_TRUE(StepUntil(
            [&] {
                if (Clickable("TYN_No"))
                    Click("TYN_No");
                return Clickable("GAMEMENU_menu_button");
            },
            3000))
            << CentreOf("GAMEMENU_menu_button", m_iX, m_iY).message();
        Click("GAMEMENU_menu_button");
        ASSERT_TRUE(StepUntil([&] { return Clickable("FASTMENU_resume"); }, 300));
        if (SceneOf(state).m_WaysOut.empty()) {
            Click("FASTMENU_exit");
        } else {
            Click("FASTMENU_resume");
            const std::string way = SceneOf(state).m_WaysOut.front().widgetName;
            // A close-up the load reopened covers the scene: its frame's
            // close button first.
            const auto wayShown = [&] {
                if (Clickable(way))
                    return true;
                for (const char* close : {"global_zoom_frame_close_button2", "global_minizoom_close_button"})
                    if (Find(close) != nullptr && Clickable(close))
                        Click(close);
                return false;
            };
            ASSERT_TRUE(StepUntil(wayShown, 300)) << CentreOf(way, m_iX, m_iY).message();
            Click(way);
        }
        EXPECT_TRUE(StepUntil([&] { return GameApp::GetState() != state; }, 500)) << "still in the scene";
    }

    int m_iX = 0;
    int m_iY = 0;
};

// Every scene class, its element from a story save with every saved number
// (the scene's members and the base's stage, channel and timing) at one
// class of value in turn: the low ends of their ranges, the high ends, one
// below, one above, unreadable; every flag at 0, 1, -1, 2 or unreadable
// alongside. The game loads it and enters the scene; every ranged number
// reads back inside its range; saved, loaded and saved again with the clock
// held still, the element is the same; the heads-up menu opens and closes by
// clicks and the way out leaves the scene.
TEST_F(SceneSaveSweep, EverySceneTakesItsNumbersAtAndPastTheirEnds)
{
    // Hundreds of saves that the sweep makes again on every run: what it
    // checks is their bytes, not their way to the disk.
    const bool durable = Platform::SetDurableWrites(false);
    struct Restore {
        bool durable;
        ~Restore() { Platform::SetDurableWrites(durable); }
    } restore{durable};
    const std::string story = Fixture("story_se.xml");
    ASSERT_FALSE(story.empty());
    NewGame();
    ASSERT_FALSE(HasFatalFailure());
    const std::string editedPath = m_home.String() + "/edited_se.xml";
    const std::string firstPath = m_home.String() + "/first_se.xml";
    const std::string againPath = m_home.String() + "/again_se.xml";
    const char* const flagTexts[] = {"0", "1", "-1", "2", "x!"};
    for (TGameState state = kFirstSceneState; state <= kLastSceneState; ++state) {
        const TSceneInfo info = SceneOf(state).Info();
        const std::vector<SavedNumber> numbers = NumbersOf(state);
        std::vector<std::string> flags;
        for (const TSavedMember& member : SceneOf(state).SavedMembers())
            if (member.type == TMemberType::Bool)
                flags.push_back(member.name);
        for (int sample = 0; sample < 5; ++sample) {
            SCOPED_TRACE(std::string(info.element) + " sample " + std::to_string(sample) + " (flags \"" +
                         flagTexts[sample] + "\")");
            TiXmlDocument document;
            document.Parse(story.c_str());
            TiXmlElement* root = document.RootElement();
            ASSERT_NE(root, nullptr);
            root->SetAttribute("state", state);
            TiXmlElement* outer = root->FirstChildElement(info.element);
            TiXmlElement* inner = outer != nullptr ? outer->FirstChildElement(info.innerElement) : nullptr;
            TiXmlElement* base = inner != nullptr ? inner->FirstChildElement("HiddenObjectGame") : nullptr;
            ASSERT_NE(base, nullptr) << info.element;
            for (const SavedNumber& number : numbers)
                (number.onBase ? base : inner)->SetAttribute(number.name, SweptTexts(number)[sample]);
            for (const std::string& flag : flags)
                inner->SetAttribute(flag, flagTexts[sample]);
            ASSERT_TRUE(document.SaveFile(editedPath.c_str()));

            ASSERT_TRUE(LoadFile(editedPath));
            ASSERT_EQ(GameApp::GetState(), state);
            EXPECT_TRUE(InRange(state, numbers));
            const std::string written = SavedElement(state, firstPath);
            ASSERT_TRUE(LoadFile(firstPath));
            ASSERT_EQ(GameApp::GetState(), state);
            EXPECT_EQ(SavedElement(state, againPath), written);
            LeaveByClicks(state);
        }
    }
}

class HostileSceneSaves : public WalkFixture {
protected:
    // The save file loaded as Play loads it, into a new game.
    void LoadSave(const std::string& text)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        const std::string path = m_home.String() + "/hostile_se.xml";
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_TRUE(m_app->Load(path.c_str()));
    }
    // Steps played in `state` from where the game is.
    ::testing::AssertionResult PlayHere(TGameState state, const std::string& steps)
    {
        m_Scripts["here"] = "enter " + std::to_string(state) + "\n" + steps;
        return PlayChain({"here"});
    }
    // Shown, topmost at its centre and answering with the callback its
    // layout gave it.
    ::testing::AssertionResult Answers(const std::string& name, const std::string& callback)
    {
        int x = 0;
        int y = 0;
        if (::testing::AssertionResult shown = CentreOf(name, x, y); !shown)
            return shown;
        if (const std::string given = Property(name, "OnClickCallback"); given != callback)
            return ::testing::AssertionFailure() << name << " answers " << given;
        return ::testing::AssertionSuccess();
    }
};

// A save of any characters, loaded by Play and played on as a player does:
// out of scene 4 back to the park and by the fast menu to the main menu.
// The save the game wrote a strict XML reader takes; loaded and written
// again, it gives the same bytes.
class SaveCharacters : public HostileSceneSaves {
protected:
    // `story` with every value of `attribute` replaced by `value`.
    static std::string WithValues(std::string story, const std::string& attribute, const std::string& value)
    {
        const std::string mark = " " + attribute + "=\"";
        for (size_t at = story.find(mark); at != std::string::npos; at = story.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            story.replace(start, story.find('"', start) - start, value);
        }
        return story;
    }
    // `story` with `name` in an element's and two attributes' names, in
    // scene 1's element, which the run never enters.
    static std::string WithNames(std::string story, const std::string& name)
    {
        const std::string mark = "<Screen_01State ";
        const size_t at = story.find(mark);
        story.insert(at + mark.size(), name + "Name=\"3\" ");
        story.insert(at, "<" + name + " a=\"1\" At" + name + "r=\"2\" />");
        return story;
    }

    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // Play loads a save from the main menu, a while after the game left.
    void LoadFromMenu(const std::string& save)
    {
        if (m_app != nullptr && GameApp::GetState() != STATE_MAIN_MENU) {
            m_app->SetState(STATE_MAIN_MENU, false);
            Step(20);
        }
        LoadSave(save);
    }

    void PlayOnAndWriteTwice(const std::string& save)
    {
        LoadFromMenu(save);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(GameApp::GetState(), 15);
        ASSERT_TRUE(PlayHere(15, "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                                 "click Target_Back\nwait state 13\n"
                                 "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\n"
                                 "click FASTMENU_exit\nwait state 4\n"));
        std::string path;
        m_app->GetMenu()->GetSavePath(path);
        const std::string written = FileText(path);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(TestSupport::StrictXmlFault(written), "");
        // Nothing lost: every item, of the bar and of the scenes' records,
        // and every scene's hint window.
        for (const char* element : {"<Object ", "<HintWindow ", "<Screen_01State "})
            EXPECT_EQ(Count(written, element), Count(save, element)) << element;
        EXPECT_EQ(written.find("stateStr=\"STATE_SCREEN_03\""), written.find("stateStr="));

        std::vector<std::string> again;
        for (int round = 0; round < 2; ++round) {
            LoadFromMenu(round == 0 ? written : again.back());
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(GameApp::GetState(), 13);
            ASSERT_TRUE(m_app->Save(path.c_str()));
            again.push_back(FileText(path));
        }
        EXPECT_EQ(TestSupport::StrictXmlFault(again[0]), "");
        EXPECT_EQ(again[1], again[0]);
    }
};

TEST_F(SaveCharacters, SavesFoundByPlayAreWrittenAsXml)
{
    for (const char* file : {"text_cp1252_bytes.xml", "text_nonchar_raw.xml", "text_surrogate_raw.xml",
                             "fix_hinttext_fffe_se.xml", "name_nonchar_screen_01.xml"}) {
        SCOPED_TRACE(file);
        const std::string save = Fixture(file);
        ASSERT_FALSE(save.empty());
        PlayOnAndWriteTwice(save);
    }
}

// The texts: every hint window's text, in scenes entered and not, and
// every item's name, in the bar and in scenes' records.
TEST_F(SaveCharacters, TextsOfAnyCharactersAreWrittenAsXml)
{
    const std::string story = Fixture("story_se.xml");
    ASSERT_FALSE(story.empty());
    const std::pair<const char*, std::string> texts[] = {
        {"code-page bytes", "Caf\xE9 \x80\x93\x9F\xA0"},
        {"U+FFFE and U+FFFF", "A\xEF\xBF\xBE\xEF\xBF\xBFZ"},
        {"U+FFFE and U+FFFF as references", "A&#xFFFE;&#65535;Z"},
        {"surrogates in UTF-8 form", "A\xED\xA0\x80\xED\xBF\xBFZ"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF"},
        {"references to no character", "&#xD800;&#x110000;"},
        {"text that looks like a reference", "&amp;#xFFFE;&amp;#x"},
        {"control bytes, raw and as references", "a\x01\x1F&#x2;b"},
        {"tabs and line ends", "a\tb\nc&#xD;d"},
        {"U+FEFF", "\xEF\xBB\xBFx"},
        {"markup characters", "&lt;&amp;&gt;&quot;&apos;"},
        {"10,000 code-page characters", std::string(10000, '\xE9')},
    };
    for (const auto& [what, text] : texts) {
        SCOPED_TRACE(what);
        // An item's name is longer than a save may give it only here.
        const std::string save = WithValues(story, "HintBoxText", text);
        PlayOnAndWriteTwice(text.size() < 100 ? WithValues(save, "displayName", text) : save);
    }
}

// The names of an element and of attributes, in a scene's element the run
// never enters.
TEST_F(SaveCharacters, NamesOfAnyCharactersAreWrittenAsXml)
{
    const std::string story = Fixture("story_se.xml");
    ASSERT_FALSE(story.empty());
    const std::pair<const char*, std::string> names[] = {
        {"U+FFFE", "X\xEF\xBF\xBEY"},
        {"U+FFFF", "X\xEF\xBF\xBFY"},
        {"a code-page byte a name may hold", "X\xE9Y"},
        {"a code-page byte no name holds", "X\xD7Y"},
        {"a surrogate in UTF-8 form", "X\xED\xA0\x80Y"},
        {"a mark a name may hold only after its first character", "\xCC\x80XY"},
    };
    for (const auto& [what, name] : names) {
        SCOPED_TRACE(what);
        PlayOnAndWriteTwice(WithNames(story, name));
    }
}

// A new game's first save, the one written as the first scene opens (its
// animations not played yet), loaded and written again, gives the same bytes.
TEST_F(SaveCharacters, ANewGamesFirstSaveLoadedAndWrittenAgainIsTheSame)
{
    m_Options.player = "";
    ASSERT_TRUE(PlayIsolated("new-game"));
    std::string path;
    m_app->GetMenu()->GetSavePath(path);
    const std::string first = FileText(path);
    ASSERT_NE(first.find("stateStr=\"STATE_SCREEN_01\""), std::string::npos) << first;
    ASSERT_TRUE(m_app->Load(path.c_str()));
    ASSERT_EQ(GameApp::GetState(), STATE_SCREEN_01);
    ASSERT_TRUE(m_app->Save(path.c_str()));
    EXPECT_EQ(FileText(path), first);
}

// Saves that left a scene without a way out: the menu's button hidden in
// scene 1 (the fast menu leads to the main menu again), the cylinder
// puzzle's way back and the menu's button hidden. The menu's button and
// the way back answer.
TEST_F(HostileSceneSaves, ASceneLoadedFromAHostileSaveIsLeftByAClick)
{
    struct Case {
        const char* file;
        TGameState state;
        const char* steps;
    };
    const Case cases[] = {
        {"scene01_hide_menu_button_se.xml", 9,
         "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\nclick FASTMENU_exit\nwait state 4\n"},
        {"scene_hide_exits_09P1_se.xml", 24,
         "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\nclick FASTMENU_resume\n"
         "click Target_Back\nwait state 23\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Fixture(c.file);
        ASSERT_FALSE(text.empty());
        LoadSave(text);
        ASSERT_EQ(GameApp::GetState(), c.state);
        EXPECT_TRUE(PlayHere(c.state, c.steps));
    }
}

// Scene 5's element given twice, the first copy with every flag inverted:
// both close-ups open over a running echo search, every cut-scene played.
// The way back answers at once; back in the scene, the search goes on to
// its end, its cut-scene gives the heads-up display back, and the way back
// answers again.
TEST_F(HostileSceneSaves, TheExplosionLoadedFromTwoElementsIsPlayedOnAndLeft)
{
    const std::string text = Fixture("scene05_dup_outer_softlock_se.xml");
    ASSERT_FALSE(text.empty());
    LoadSave(text);
    ASSERT_EQ(GameApp::GetState(), 16);
    EXPECT_TRUE(PlayHere(16, "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                             "click Target_Back\nwait state 15\n"
                             "click Target_screen_05\nwait state 16\n"
                             "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                             "click C_Target_item_1\nclick C_Target_item_2\n"
                             "click C_Target_item_3\nclick C_Target_item_4\n"
                             "wait Screen_05.m_iCurState == 2\n"
                             "skip-trailer\nwait anim screen\\screen_05\\use_C.xml\nwait 11 s\n"
                             "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\n"
                             "click FASTMENU_resume\n"
                             "click Target_Back\nwait state 15\n"));
}

// Inventory records naming buttons of layouts loaded later: the fast menu's
// exit and resume, all four of its buttons, the main menu's Play. The fast
// menu opened in the loaded scene has its four buttons, its exit leads to
// the main menu by clicks, and Play there answers as the menu's.
TEST_F(HostileSceneSaves, AnItemNeverTakesAButtonsName)
{
    const std::pair<const char*, const char*> fastMenu[] = {{"FASTMENU_resume", "FastMenuResume"},
                                                           {"FASTMENU_options", "FastMenuOptions"},
                                                           {"FASTMENU_credits", "FastMenuCredits"},
                                                           {"FASTMENU_exit", "FastMenuExit"}};
    for (const char* file : {"inventory_item_named_FASTMENU_exit_resume_se.xml",
                             "inventory_item_named_all_FASTMENU_buttons_se.xml", "inventory_item_named_BUTTON_Play_se.xml"}) {
        SCOPED_TRACE(file);
        const std::string text = Fixture(file);
        ASSERT_FALSE(text.empty());
        LoadSave(text);
        ASSERT_EQ(GameApp::GetState(), 15);
        ASSERT_TRUE(PlayHere(15, "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\n"));
        for (const auto& [button, callback] : fastMenu)
            EXPECT_TRUE(Answers(button, callback));
        ASSERT_TRUE(PlayHere(15, "click FASTMENU_exit\nwait state 4\n"));
        for (int frame = 0; frame < 300 && !Answers("BUTTON_Play", "MenuPlay"); ++frame)
            Step(1);
        EXPECT_TRUE(Answers("BUTTON_Play", "MenuPlay"));
    }
}

// The pointer's element of a save naming what no save may put on the
// pointer, or with a behaviour that never gives it back: the heads-up
// menu's button, an unknown name, a held item or a scene widget with a
// behaviour not theirs, the chronometer's glow as an item. The pointer is
// left empty with a trace line, the menu's button opens the fast menu by a
// click, and the widget named answers as before. What a save may hold
// stays on the pointer: a held item going back to the bar, the glow and a
// scene widget flying back to their places.
TEST_F(HostileSceneSaves, ThePointerHoldsOnlyWhatASaveMayPutOnIt)
{
    const std::string story = Fixture("story_se.xml");
    ASSERT_FALSE(story.empty());
    struct Case {
        const char* widget;
        int behaviour;
        bool kept;
    };
    const Case cases[] = {
        {"GAMEMENU_menu_button", 3, false},  {"GAMEMENU_menu_button", 1, false},
        {"GAMEMENU_menu_button", 2, false},  {"NO_SUCH_WIDGET", 1, false},
        {"inventory_claw_hammer", 3, false}, {"inventory_claw_hammer", 2, false},
        {"Target_mansion", 1, false},        {"Target_mansion", 3, false},
        {"GAMEMENU_L_SS_glow_ani", 1, false}, {"GAMEMENU_L_SS_glow_ani", 3, false},
        {"inventory_claw_hammer", 1, true},  {"GAMEMENU_L_SS_glow_ani", 2, true},
        {"Target_mansion", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.widget) + " behaviour " + std::to_string(c.behaviour));
        TiXmlDocument document;
        document.Parse(story.c_str());
        TiXmlElement* cursor = document.RootElement() != nullptr ? document.RootElement()->FirstChildElement("Cursor")
                                                                 : nullptr;
        ASSERT_NE(cursor, nullptr);
        cursor->SetAttribute("AttachmentWidget", c.widget);
        cursor->SetAttribute("AttachmentBehaviour", c.behaviour);
        cursor->SetAttribute("ResizeAttachment", 0);
        TiXmlPrinter printer;
        document.Accept(&printer);
        const int traced = CountInTrace("GameCursor: the save's \"" + std::string(c.widget) + "\"");
        LoadSave(printer.CStr());
        ASSERT_EQ(GameApp::GetState(), 15);
        EXPECT_EQ(Carried(), c.kept ? c.widget : "");
        EXPECT_EQ(CountInTrace("GameCursor: the save's \"" + std::string(c.widget) + "\"") - traced, c.kept ? 0 : 1);
        if (c.kept) {
            m_app->m_Cursor.AttachItem(nullptr, 0, true);
            continue;
        }
        EXPECT_TRUE(PlayHere(15, "click GAMEMENU_menu_button\nwait anim screen\\FastMenu\\begin.xml\n"
                                 "click FASTMENU_resume\n"));
        if (std::string_view(c.widget) == "inventory_claw_hammer") {
            // The bar, held open by the save, gives the hammer to a click.
            ASSERT_TRUE(PlayHere(15, "click inventory_claw_hammer\n"));
            EXPECT_EQ(Carried(), "inventory_claw_hammer");
        } else if (std::string_view(c.widget) == "Target_mansion") {
            int x = 0;
            int y = 0;
            EXPECT_TRUE(CentreOf(c.widget, x, y));
        }
    }
}

// The story fixture in the lost-and-found office (state 11), its element
// holding the end's record `ending`, loaded as Play loads it.
class HostileEndings : public HostileSceneSaves {
protected:
    void LoadWithEnding(const TiXmlElement& ending)
    {
        const std::string story = Fixture("story_se.xml");
        ASSERT_FALSE(story.empty());
        TiXmlDocument document;
        document.Parse(story.c_str());
        TiXmlElement* root = document.RootElement();
        ASSERT_NE(root, nullptr);
        root->SetAttribute("state", 11);
        TiXmlElement* outer = root->FirstChildElement("Screen_01H1State");
        TiXmlElement* inner = outer != nullptr ? outer->FirstChildElement("Screen_01H1State") : nullptr;
        ASSERT_NE(inner, nullptr);
        inner->InsertEndChild(ending);
        TiXmlPrinter printer;
        document.Accept(&printer);
        LoadSave(printer.CStr());
        ASSERT_EQ(GameApp::GetState(), 11);
    }
};

// An end's record in a save, with values no play writes: a return due in
// an hour, before now or never, a found box the office has not, words
// shown for a negative time. The words show, no box does, and the return
// leads to the platform within a minute of the office's fade-in, however
// the record reads; until then the office holds the mouse, as an end does.
TEST_F(HostileEndings, AnEndsRecordIsReadWithinWhatPlayWrites)
{
    for (const char* due : {"3600", "-7", "nan"}) {
        SCOPED_TRACE(std::string("a return due in ") + due);
        TiXmlElement ending("Ending");
        ending.SetAttribute("return", due);
        ending.SetAttribute("foundBox", 7);
        ending.SetAttribute("words", "Still here?");
        ending.SetAttribute("wordsShown", "-5");
        LoadWithEnding(ending);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(m_app->m_FoundWindow.IsShown());
        EXPECT_EQ(m_app->m_HintWindow.HintBoxText, "Still here?");
        Step(20);
        int x = 0;
        int y = 0;
        EXPECT_FALSE(CentreOf("Target_Back", x, y));
        if (std::string_view(due) == "3600") {
            Step(1000);
            EXPECT_EQ(GameApp::GetState(), 11);
            EXPECT_FALSE(CentreOf("Target_Back", x, y));
        }
        for (int frame = 0; frame < 6200 && GameApp::GetState() == 11; ++frame)
            Step(1);
        EXPECT_EQ(GameApp::GetState(), 9);
    }
}

// An end's record that holds only its words, as a way out writes it once
// the rest of the end is over, and the same record with a flag no play
// writes: the words show for the time they have left and close then, and
// nothing holds the office's way back meanwhile.
TEST_F(HostileEndings, AnEndsWordsAloneComeBackForTheirTimeLeft)
{
    for (const char* ended : {"1", "yes", "-3"}) {
        SCOPED_TRACE(std::string("ended=") + ended);
        TiXmlElement ending("Ending");
        ending.SetAttribute("ended", ended);
        ending.SetAttribute("words", "Still here?");
        ending.SetAttribute("wordsShown", "7.5");
        LoadWithEnding(ending);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(m_app->m_HintWindow.HintBoxText, "Still here?");
        int x = 0;
        int y = 0;
        for (int frame = 0; frame < 150 && !CentreOf("Target_Back", x, y); ++frame)
            Step(1);
        EXPECT_TRUE(CentreOf("Target_Back", x, y));
        EXPECT_TRUE(m_app->m_HintWindow.bHintBoxVisible);
        Step(300);
        EXPECT_FALSE(m_app->m_HintWindow.bHintBoxVisible && m_app->m_HintWindow.HintBoxText == "Still here?")
            << "words shown 7.5 s of their 10 s stayed 4 s; now: " << m_app->m_HintWindow.HintBoxText;
    }
}

// An end's banner in a record that holds only it, with offsets and times
// no play writes: it shows for its time left, never more than 10 s, at a
// place a number, and closes then.
TEST_F(HostileEndings, AnEndsBannerComesBackForItsTimeLeftWhateverTheRecordSays)
{
    struct Case {
        const char* x;
        const char* y;
        const char* shown;
        double stays;
    };
    const Case cases[] = {
        {"150", "300", "7.5", 2.5},
        {"1e30", "-1e30", "-5", 10.0},
        {"nan", "inf", "nan", 10.0},
        {"0", "0", "60", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("taskX=") + c.x + " taskY=" + c.y + " taskShown=" + c.shown);
        TiXmlElement ending("Ending");
        ending.SetAttribute("ended", 1);
        ending.SetAttribute("taskX", c.x);
        ending.SetAttribute("taskY", c.y);
        ending.SetAttribute("taskShown", c.shown);
        // Banners are shown in the easier modes.
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->GetMenu()->m_Difficulty.m_iOptions |= 0x20;
        LoadWithEnding(ending);
        ASSERT_FALSE(HasFatalFailure());
        const double start = hxGameTime();
        double stayed = 0.0;
        for (int frame = 0; frame < 1200 && m_app->m_TaskWindow.IsOpen(); ++frame) {
            hxWidget* back = Find("newtask_back");
            ASSERT_NE(back, nullptr);
            ASSERT_TRUE(std::isfinite(back->GetLeft()) && std::isfinite(back->GetTop()));
            ASSERT_LE(std::abs(back->GetLeft()), 2048.0f);
            stayed = hxGameTime() - start;
            Step(1);
        }
        EXPECT_FALSE(m_app->m_TaskWindow.IsOpen());
        EXPECT_NEAR(stayed, c.stays, 0.05);
    }
}

} // namespace
} // namespace SceneTest
