// Every page, dialog, cut-scene and scene the game opens, each with its
// layout missing and with it garbled, and with layouts that load but
// cannot be used (empty, every widget off the screen, its ways on alone off
// the screen, place and size huge; its ways on covered, moved by their
// offset, given a transparent hit mask, of a class with no press, moved
// away by the page's opening), on the real scene classes and the whole
// demo data: what cannot be shown is not opened and takes no mouse,
// the player keeps a way on (the opener's button, the menu, the scene the
// cut-scene leads into) and the file is told once on standard error with
// its path and why, however often its opener is pressed. The Exit question
// that cannot be asked ends the game, as its Yes does. A scene without its
// picture or a close-up's, or with one that is empty, tells the player in a
// box naming the file and leaves him on a main menu that answers, the save
// where he came from. On the start's screens the start's check, run on the
// same data, says what the game does: it refuses the start exactly when
// the game would not open the screen.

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
#include "engine/layout/hxDocumentCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/Menu.h"
#include "game/StartData.h"
#include "graphics/codecs/ImageLib.h"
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
// In a row's presses: the window loses the focus, which pauses a scene, and
// gets it back.
constexpr const char* kFocusLost = "(focus lost)";

enum class Damage {
    Missing,
    Garbled,
    // Layouts that load.
    Empty,           // <WidgetLayout version="1"/>
    EveryWidgetOff,  // every widget's Left 5000 px to the right
    WaysOnOff,       // the ways on alone moved so
    Huge,            // every widget's place and size 999999999
    // What a press meets, done to every way on.
    Covered,      // a copy without a press laid over it
    Offset,       // "OffsetLeft" 5000
    ClearMask,    // a hit mask of a picture all transparent
    NoPress,      // of class "Sinus", which takes the mouse and has no press
    UnknownCallback,  // the first names a callback the game does not have, the others off the screen
    OpeningAway,  // the page's opening moves it 5000 px right
    OpeningHides, // the page's opening hides it
    // How the start's check read the files apart from the game, on the
    // start's screens, done to every way on.
    VisibleHalf,         // "Visible" 0.5
    WidthHalf,           // "Width" 0.5
    SecondVisible,       // "Visible" 1, then a second line "Visible" 0
    RepeatedHidden,      // its element repeated after, hidden
    RepeatedShown,       // its element hidden, repeated after shown: usable
    ParentElsewhere,     // its parent the main menu's hidden logo
    HiddenPast64,        // the 70th parent up hidden
    NestedOnWideScreen,  // 8 parents 20 px left of the last, the screen wide: usable
    // What the page's opener hides as it opens, done to the welcome.
    UnderRenameButtons,  // the rename buttons laid over its OK: usable, they are hidden as it opens
    // The main menu's Play naming the callback the application itself
    // registers: usable.
    ApplicationsCallback,
};

// The damages that leave the screen usable: the game opens it.
bool Usable(enum Damage damage)
{
    return damage == Damage::RepeatedShown || damage == Damage::NestedOnWideScreen ||
           damage == Damage::UnderRenameButtons || damage == Damage::ApplicationsCallback;
}

constexpr const char* kClearMask = "screen\\clear_mask";

const char* DamageName(enum Damage damage)
{
    switch (damage) {
    case Damage::Missing: return "Missing";
    case Damage::Garbled: return "Garbled";
    case Damage::Empty: return "Empty";
    case Damage::EveryWidgetOff: return "EveryWidgetOff";
    case Damage::WaysOnOff: return "WaysOnOff";
    case Damage::Huge: return "Huge";
    case Damage::Covered: return "Covered";
    case Damage::Offset: return "Offset";
    case Damage::ClearMask: return "ClearMask";
    case Damage::NoPress: return "NoPress";
    case Damage::UnknownCallback: return "UnknownCallback";
    case Damage::OpeningAway: return "OpeningAway";
    case Damage::OpeningHides: return "OpeningHides";
    case Damage::VisibleHalf: return "VisibleHalf";
    case Damage::WidthHalf: return "WidthHalf";
    case Damage::SecondVisible: return "SecondVisible";
    case Damage::RepeatedHidden: return "RepeatedHidden";
    case Damage::RepeatedShown: return "RepeatedShown";
    case Damage::ParentElsewhere: return "ParentElsewhere";
    case Damage::HiddenPast64: return "HiddenPast64";
    case Damage::NestedOnWideScreen: return "NestedOnWideScreen";
    case Damage::UnderRenameButtons: return "UnderRenameButtons";
    case Damage::ApplicationsCallback: return "ApplicationsCallback";
    }
    return "";
}

// The callback name UnknownCallback gives a way on.
std::string UnknownCallbackOf(const std::string& wayOn)
{
    return "Unknown_" + wayOn;
}

// How the player is told why; `wayOn` the first of the page's ways on.
std::string Why(enum Damage damage, const std::string& wayOn = "")
{
    switch (damage) {
    case Damage::Missing: return "is missing";
    case Damage::Garbled: return "is damaged";
    case Damage::Empty: return "is empty";
    case Damage::UnknownCallback:
        return "has nothing to press on the screen: " + wayOn + " runs " + UnknownCallbackOf(wayOn) +
               ", which the game does not have";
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
    // The page's opening, beside its layout.
    const char* opening = nullptr;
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

TiXmlElement* WidgetElement(TiXmlElement& root, const std::string& name)
{
    for (TiXmlElement* widget = root.FirstChildElement("Widget"); widget != nullptr;
         widget = widget->NextSiblingElement("Widget"))
        if (const char* own = widget->Attribute("name"); own != nullptr && name == own)
            return widget;
    return nullptr;
}

// A frame of no press named `name` under `parent` ("" for none).
void AddFrame(TiXmlElement& root, const std::string& name, const std::string& parent, const char* left,
              bool hidden)
{
    TiXmlElement frame("Widget");
    frame.SetAttribute("class", "Bitmap");
    frame.SetAttribute("name", name.c_str());
    if (!parent.empty())
        frame.SetAttribute("parent", parent.c_str());
    SetProperty(frame, "Left", left);
    SetProperty(frame, "IgnoreMouseClicks", "1");
    if (hidden)
        SetProperty(frame, "Visible", "0");
    root.InsertEndChild(frame);
}

// One way on changed as `damage` says; `first` of the page's.
::testing::AssertionResult WayOnRewritten(TiXmlElement& root, const std::string& wayOn, Damage damage, bool first)
{
    TiXmlElement* widget = WidgetElement(root, wayOn);
    if (widget == nullptr)
        return ::testing::AssertionFailure() << "no way on " << wayOn;
    switch (damage) {
    case Damage::Covered: {
        TiXmlElement cover(*widget);
        cover.SetAttribute("name", (wayOn + "_cover").c_str());
        for (TiXmlElement* property = cover.FirstChildElement(); property != nullptr;) {
            TiXmlElement* next = property->NextSiblingElement();
            if (std::string_view(property->Value()).ends_with("Callback"))
                cover.RemoveChild(property);
            property = next;
        }
        SetProperty(cover, "IgnoreMouseClicks", "0");
        root.InsertEndChild(cover);
        break;
    }
    case Damage::Offset: SetProperty(*widget, "OffsetLeft", "5000"); break;
    case Damage::ClearMask: SetProperty(*widget, "MaskImage", kClearMask); break;
    case Damage::NoPress: widget->SetAttribute("class", "Sinus"); break;
    case Damage::UnknownCallback:
        if (first) {
            SetProperty(*widget, "OnClickCallback", UnknownCallbackOf(wayOn));
        } else {
            const TiXmlElement* left = widget->FirstChildElement("Left");
            const long long was = left != nullptr && left->Attribute("value") != nullptr
                                      ? std::atoll(left->Attribute("value"))
                                      : 0;
            SetProperty(*widget, "Left", std::to_string(was + 5000));
        }
        break;
    case Damage::VisibleHalf: SetProperty(*widget, "Visible", "0.5"); break;
    case Damage::WidthHalf: SetProperty(*widget, "Width", "0.5"); break;
    case Damage::SecondVisible: {
        SetProperty(*widget, "Visible", "1");
        TiXmlElement second("Visible");
        second.SetAttribute("value", "0");
        widget->InsertEndChild(second);
        break;
    }
    case Damage::RepeatedHidden:
    case Damage::RepeatedShown: {
        SetProperty(*widget, "Visible", "1");
        TiXmlElement copy(*widget);
        SetProperty(damage == Damage::RepeatedHidden ? copy : *widget, "Visible", "0");
        root.InsertEndChild(copy);
        break;
    }
    case Damage::ParentElsewhere: widget->SetAttribute("parent", "LOGOce"); break;
    case Damage::HiddenPast64:
        for (int i = 0; i < 70; ++i)
            AddFrame(root, wayOn + "_deep" + std::to_string(i), i == 0 ? "" : wayOn + "_deep" + std::to_string(i - 1),
                     "0", i == 0);
        widget->SetAttribute("parent", (wayOn + "_deep69").c_str());
        break;
    case Damage::NestedOnWideScreen:
        // The others, off every screen, leave the page to the first (the one
        // the start asks for: the OK).
        if (!first) {
            SetProperty(*widget, "Left", "9000");
            break;
        }
        for (int i = 0; i < 8; ++i)
            AddFrame(root, wayOn + "_nest" + std::to_string(i), i == 0 ? "" : wayOn + "_nest" + std::to_string(i - 1),
                     "-20", false);
        widget->SetAttribute("parent", (wayOn + "_nest7").c_str());
        SetProperty(*widget, "Left", "0");
        break;
    case Damage::ApplicationsCallback: SetProperty(*widget, "OnClickCallback", "MainMenuPlayClick"); break;
    case Damage::UnderRenameButtons:
        for (const char* name : {"Login_renamebutton_ok", "Login_renamebutton_cancel"}) {
            TiXmlElement* over = WidgetElement(root, name);
            if (over == nullptr)
                return ::testing::AssertionFailure() << "no " << name;
            for (const char* property : {"Left", "Top", "Width", "Height"}) {
                const TiXmlElement* own = widget->FirstChildElement(property);
                if (own == nullptr || own->Attribute("value") == nullptr)
                    return ::testing::AssertionFailure() << "no " << property << " of " << wayOn;
                SetProperty(*over, property, own->Attribute("value"));
            }
            // In front of it.
            TiXmlElement copy(*over);
            root.RemoveChild(over);
            root.InsertEndChild(copy);
        }
        break;
    default: return ::testing::AssertionFailure() << "no change of a way on for " << DamageName(damage);
    }
    return ::testing::AssertionSuccess();
}

// The page's opening, whose end moves every way on 5000 px right of where
// the layout lays it, or hides it when `hide`.
::testing::AssertionResult OpeningRewritten(const std::filesystem::path& layout, const std::filesystem::path& file,
                                            const std::vector<std::string>& waysOn, bool hide = false)
{
    TiXmlDocument page;
    TiXmlDocument opening;
    if (!page.LoadFile(layout.string().c_str()) || !opening.LoadFile(file.string().c_str()))
        return ::testing::AssertionFailure() << "cannot parse " << layout << " or " << file;
    TiXmlElement* root = page.FirstChildElement("WidgetLayout");
    TiXmlElement* animation = opening.FirstChildElement("AnimationContainer");
    const TiXmlElement* range = animation != nullptr ? animation->FirstChildElement("TotalRange") : nullptr;
    if (root == nullptr || range == nullptr || range->Attribute("end") == nullptr)
        return ::testing::AssertionFailure() << "no layout or range in " << layout << ", " << file;
    for (const std::string& wayOn : waysOn) {
        const TiXmlElement* widget = WidgetElement(*root, wayOn);
        const TiXmlElement* left = widget != nullptr ? widget->FirstChildElement("Left") : nullptr;
        const long long from = left != nullptr && left->Attribute("value") != nullptr
                                   ? std::atoll(left->Attribute("value"))
                                   : 0;
        TiXmlElement track("Track");
        track.SetAttribute("name", (wayOn + (hide ? "|Visible" : "|Left")).c_str());
        track.SetAttribute("propertytype", hide ? "1" : "3");
        track.SetAttribute("controllertype", "1");
        for (const auto& [frame, value] :
             {std::pair<std::string, long long>{"0", hide ? 0 : from},
              std::pair<std::string, long long>{range->Attribute("end"), hide ? 0 : from + 5000}}) {
            TiXmlElement key("Key");
            key.SetAttribute("frame", frame.c_str());
            key.SetAttribute("value", std::to_string(value).c_str());
            key.SetAttribute("flags", "0");
            track.InsertEndChild(key);
        }
        animation->InsertBeforeChild(const_cast<TiXmlElement*>(range), track);
    }
    if (!opening.SaveFile(file.string().c_str()))
        return ::testing::AssertionFailure() << "cannot write " << file;
    return ::testing::AssertionSuccess();
}

// A picture all transparent, the hit mask kClearMask names.
::testing::AssertionResult ClearMaskLaid(const std::string& program)
{
    const std::unique_ptr<ImageLib::Image> clear = ImageLib::Image::Create(200, 200);
    if (!clear || !ImageLib::WritePng(program + "/screen/clear_mask.png", *clear))
        return ::testing::AssertionFailure() << "cannot write the mask";
    return ::testing::AssertionSuccess();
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
    if (damage >= Damage::Covered) {
        if (root == nullptr)
            return ::testing::AssertionFailure() << "no layout in " << file;
        for (const std::string& wayOn : waysOn)
            if (::testing::AssertionResult done = WayOnRewritten(*root, wayOn, damage, wayOn == waysOn.front()); !done)
                return done << " in " << file;
        if (!document.SaveFile(file.string().c_str()))
            return ::testing::AssertionFailure() << "cannot write " << file;
        return ::testing::AssertionSuccess();
    }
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
                                   const std::vector<std::string>& waysOn, const char* opening = nullptr)
{
    const std::filesystem::path file = DataFile(program, name);
    if (file.empty())
        return ::testing::AssertionFailure() << "no data file " << name;
    if (damage == Damage::ClearMask)
        if (::testing::AssertionResult laid = ClearMaskLaid(program); !laid)
            return laid;
    if (damage == Damage::OpeningAway || damage == Damage::OpeningHides) {
        const std::filesystem::path animation = opening != nullptr ? file.parent_path() / opening : "";
        if (animation.empty() || !std::filesystem::exists(animation))
            return ::testing::AssertionFailure() << "no opening beside " << file;
        return OpeningRewritten(file, animation, waysOn, damage == Damage::OpeningHides);
    }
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
    void Spoil(const std::string& layout, enum Damage damage, const std::vector<std::string>& waysOn = {},
               const char* opening = nullptr)
    {
        ASSERT_TRUE(Damaged(m_program.String(), layout, damage, waysOn, opening));
    }
    // A screen the start needs refuses the start when damaged before it
    // (StartData's tests): here it is damaged once the start has passed,
    // and the start's check is asked of the damaged data then, before the
    // engine runs, as the start asks it.
    void SpoilOnceStarted(const std::string& layout, enum Damage damage, const std::vector<std::string>& waysOn,
                          const char* opening = nullptr)
    {
        m_spoilOnceStarted = [this, layout, damage, waysOn, opening] {
            Spoil(layout, damage, waysOn, opening);
            // The store has the file's length from its start: a file that
            // still loads is read at its new length.
            if (damage != Damage::Missing && damage != Damage::Garbled) {
                ASSERT_NE(Glim::GroupFileStore::RegisterFile(layout), 0);
            }
            if (damage == Damage::ClearMask) {
                ASSERT_NE(Glim::GroupFileStore::RegisterFile(std::string(kClearMask) + ".png"), 0);
            }
            if (opening != nullptr) {
                const std::string beside = layout.substr(0, layout.rfind('\\') + 1) + opening;
                ASSERT_NE(Glim::GroupFileStore::RegisterFile(beside), 0) << beside;
            }
            ASSERT_EQ(g_pLayoutManager, nullptr);
            m_startCheck = Game::CheckStartData(*m_app);
            m_bStartChecked = true;
        };
    }
    void AfterStartCheck() override
    {
        if (m_spoilOnceStarted)
            std::exchange(m_spoilOnceStarted, nullptr)();
    }
    std::string Told(const std::string& layout, enum Damage damage, const std::string& wayOn = "") const
    {
        return ShownLayout(layout) + " cannot be shown: it " + Why(damage, wayOn) + "\n";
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
    // On a wide screen when `wide`.
    void Stand(Where where, bool wide = false)
    {
        WalkOptions options;
        if (wide)
            options = {.width = 1360, .desktop = Platform::Size{1366, 768}, .fullScreen = true};
        if (where == Where::NewPlayer) {
            options.player = "";
            StartWalk(options);
        } else {
            if (wide)
                StartWalk(options);
            ASSERT_FALSE(HasFatalFailure());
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
            if (std::string_view(widget) == kFocusLost) {
                // The window loses the focus and gets it back.
                m_app->TestWindows().Activate(m_app->MainWindow(), false);
                Turns();
                Step(100);
                m_app->TestWindows().Activate(m_app->MainWindow(), true);
                Turns();
                Step(100);
                continue;
            }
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
    // What the start's check said of the data the game then played on.
    std::optional<std::string> m_startCheck;
    bool m_bStartChecked = false;
    Platform::MessageBoxHandler m_previousBox;
    bool m_bBoxes = false;
    std::vector<std::string> m_boxes;
};

class UnshownLayouts : public UnshownFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(UnshownLayouts, NothingHoldsTheMouseAndTheFileIsToldOnce)
{
    const UnshownRow& row = GetParam().row;
    const enum Damage damage = GetParam().damage;
    const std::string firstWayOn = GetParam().waysOn.empty() ? std::string() : GetParam().waysOn.front();
    const std::string why = Why(damage, firstWayOn);
    const std::string told = Told(row.layout, damage, firstWayOn);
    const std::string_view layout = row.layout;
    const bool startScreen = layout == "screen\\Login\\layout.xml" || layout == "screen\\Difficulty\\layout.xml";
    if (startScreen)
        SpoilOnceStarted(row.layout, damage, GetParam().waysOn);
    else
        Spoil(row.layout, damage, GetParam().waysOn, GetParam().opening);
    ASSERT_FALSE(HasFatalFailure());
    CatchBoxes();
    Stand(row.where, damage == Damage::NestedOnWideScreen);
    ASSERT_FALSE(HasFatalFailure());
    // A player who carries items: the scene's bar shows them.
    if (row.outcome == Outcome::Scene)
        GiveItems();
    Press(row.clicks);
    ASSERT_FALSE(HasFatalFailure());

    // The start's check and the game agree: the check lets the start go
    // exactly when the game opens the screen as a new player meets it (the
    // welcome's OK, the difficulty's from Play; a new name's entry has
    // other buttons).
    const std::string_view name = row.name;
    if (startScreen && (name == "Welcome" || name == "Difficulty")) {
        ASSERT_TRUE(m_bStartChecked);
        if (Usable(damage)) {
            EXPECT_EQ(m_startCheck, std::nullopt);
        } else {
            ASSERT_TRUE(m_startCheck.has_value()) << "the check lets a start go that the game holds";
            EXPECT_NE(m_startCheck->find(ShownLayout(row.layout)), std::string::npos) << *m_startCheck;
            if (damage != Damage::Missing)
                EXPECT_NE(m_startCheck->find(why), std::string::npos) << *m_startCheck;
        }
    }
    if (Usable(damage)) {
        EXPECT_TRUE(g_pLayoutManager->IsPage(row.layout)) << "the game holds a screen the check lets through";
        EXPECT_EQ(m_trace.Text().find("cannot be shown"), std::string::npos) << m_trace.Text();
        return;
    }

    EXPECT_EQ(g_pLayoutManager->GetLayoutSet(row.layout), nullptr) << "the damaged layout is loaded";
    EXPECT_FALSE(g_pLayoutManager->IsPage(row.layout));
    if (row.outcome == Outcome::Ends) {
        EXPECT_EQ(GameApp::GetState(), STATE_EXIT);
        EXPECT_EQ(m_boxes, std::vector<std::string>{});
        EXPECT_EQ(CountInTrace(told), 1) << told;
        Platform::ClearRecordedMisses();
        return;
    }
    if (row.outcome == Outcome::Scene) {
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find(ShownLayout(row.layout) + " " + why), std::string::npos) << m_boxes[0];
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
    EXPECT_EQ(CountInTrace(told), 1) << told;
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
    {"FastMenuByFocusLoss", "screen\\FastMenu\\layout.xml", Where::Street, {kFocusLost}, Outcome::Page,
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
    // The page's opening beside its layout, when it plays one.
    const char* opening = nullptr;
    bool startScreen = false;
};

const LoadingKinds kLoading[] = {
    {"Welcome", {"Login_button_ok"}, true, nullptr, true},
    {"Difficulty", {"difficulty_button_ok", "difficulty_button_back"}, true, nullptr, true},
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
    {"FastMenu", {"FASTMENU_resume"}, true, "begin.xml"},
    {"FastMenuByFocusLoss", {"FASTMENU_resume"}, false, "begin.xml"},
    {"OptionsInGame", {"options_button_ok"}},
    {"CreditsInGame", {"CREDITS_button_back"}},
    {"Achievements", {"DlgAchieve_close"}},
    {"Collectibles", {"DlgCollect_close"}},
    {"Journal", {"journal_close"}, true, "journal_open.xml"},
    {"TutorialQuestion", {"TYN_Yes", "TYN_No", "TYN_Spec"}},
    {"FoundBox", {"sof_ok"}},
    {"Street", {}},
    {"StreetCloseUp", {}},
};

constexpr Damage kPressKinds[] = {Damage::Covered, Damage::Offset, Damage::ClearMask, Damage::NoPress,
                                  Damage::UnknownCallback};

// A page the player can press open again once it failed to open.
bool OpensAgain(const UnshownRow& row)
{
    return row.outcome == Outcome::Page && (row.again >= 0 || row.clicks.size() > 1);
}

// The presses that open it again: from the row's `again`, else its last.
std::vector<const char*> PressesAgain(const UnshownRow& row)
{
    const size_t from = row.again >= 0 ? static_cast<size_t>(row.again) : row.clicks.size() - 1;
    return std::vector<const char*>(row.clicks.begin() + static_cast<std::ptrdiff_t>(from), row.clicks.end());
}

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
        // Pages opened again in a run meet these in one run (KindsOfPressInOneRun).
        if (!OpensAgain(row) || loading->startScreen)
            for (const enum Damage damage : kPressKinds)
                cases.push_back({row, damage, loading->waysOn});
        if (loading->opening != nullptr)
            cases.push_back({row, Damage::OpeningAway, loading->waysOn, loading->opening});
        if (loading->startScreen)
            for (const enum Damage damage :
                 {Damage::VisibleHalf, Damage::WidthHalf, Damage::SecondVisible, Damage::RepeatedHidden,
                  Damage::RepeatedShown, Damage::ParentElsewhere, Damage::HiddenPast64, Damage::NestedOnWideScreen})
                cases.push_back({row, damage, loading->waysOn});
        if (std::string_view(row.name) == "Welcome")
            cases.push_back({row, Damage::UnderRenameButtons, loading->waysOn});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, UnshownLayouts, ::testing::ValuesIn(Cases()), CaseName);

// The kinds of what a press meets, one after another in one run, on every
// page a player can press open again: each time the page is not opened and
// its opener answers, and the file is told once. The layout is laid anew
// for each kind, as a player who changes it between two starts lays it.
void PrintTo(const LoadingKinds& kinds, std::ostream* out)
{
    *out << kinds.row;
}

class KindsOfPressInOneRun : public UnshownFixture, public ::testing::WithParamInterface<LoadingKinds> {};

TEST_P(KindsOfPressInOneRun, NoKindOpensThePage)
{
    const LoadingKinds& kinds = GetParam();
    const auto found = std::find_if(std::begin(kRows), std::end(kRows),
                                    [&kinds](const UnshownRow& row) { return std::string_view(row.name) == kinds.row; });
    ASSERT_NE(found, std::end(kRows));
    const UnshownRow& row = *found;
    const std::filesystem::path file = DataFile(m_program.String(), row.layout);
    ASSERT_FALSE(file.empty());
    std::string pristine;
    {
        std::ifstream in(file, std::ios::binary);
        pristine.assign(std::istreambuf_iterator<char>(in), {});
    }
    CatchBoxes();
    Stand(row.where);
    ASSERT_FALSE(HasFatalFailure());
    bool first = true;
    for (const enum Damage damage : kPressKinds) {
        SCOPED_TRACE(DamageName(damage));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << pristine;
        Spoil(row.layout, damage, kinds.waysOn);
        ASSERT_FALSE(HasFatalFailure());
        g_pDocumentCache->Evict(row.layout);
        ASSERT_NE(Glim::GroupFileStore::RegisterFile(row.layout), 0);
        if (damage == Damage::ClearMask) {
            ASSERT_NE(Glim::GroupFileStore::RegisterFile(std::string(kClearMask) + ".png"), 0);
        }
        Press(first ? row.clicks : PressesAgain(row));
        ASSERT_FALSE(HasFatalFailure());
        first = false;
        EXPECT_EQ(g_pLayoutManager->GetLayoutSet(row.layout), nullptr) << "the layout is loaded";
        EXPECT_FALSE(g_pLayoutManager->IsPage(row.layout));
        EXPECT_TRUE(Answers(row.wayOn));
    }
    EXPECT_EQ(m_boxes, std::vector<std::string>{});
    EXPECT_EQ(CountInTrace(Told(row.layout, Damage::Covered)), 1) << Told(row.layout, Damage::Covered);
    Platform::ClearRecordedMisses();
}

std::vector<LoadingKinds> PagesOpenedAgain()
{
    std::vector<LoadingKinds> pages;
    for (const LoadingKinds& kinds : kLoading) {
        const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                      [&kinds](const UnshownRow& r) { return std::string_view(r.name) == kinds.row; });
        if (row != std::end(kRows) && OpensAgain(*row) && !kinds.waysOn.empty() && !kinds.startScreen)
            pages.push_back(kinds);
    }
    return pages;
}

INSTANTIATE_TEST_SUITE_P(Every, KindsOfPressInOneRun, ::testing::ValuesIn(PagesOpenedAgain()),
                         [](const ::testing::TestParamInfo<LoadingKinds>& info) {
                             return std::string(info.param.row);
                         });

// Every layout that takes the mouse, judged by the way the player leaves it
// whatever opened it: the extras and each of their pages by the main
// menu's back button (their way back), the achievements and collectibles
// from the extras by their own close as from the heads-up menu, the map's
// floors by their close, the task list and the new-task banner by their
// back, the tutorial by its skip. With that way spoiled (a handler the game
// does not have, moved off the screen, taken out of the data, hidden by the
// way in, covered or taken by the page itself) the layout is not shown, is
// told once with the existing words, however often its opener is pressed,
// and what opened it answers.
enum class Spoil {
    RunsNothing,       // its click callback one the game does not have
    MovedOff,          // 5000 px right
    TakenAway,         // its element gone from the data
    HiddenByWayIn,     // the animation of the way in hides it
    CoveredByPage,     // the page lays a widget without a press over it
    TakenByPage,       // the page lays a widget of its name without a press
};

const char* SpoilName(Spoil spoil)
{
    switch (spoil) {
    case Spoil::RunsNothing: return "RunsNothing";
    case Spoil::MovedOff: return "MovedOff";
    case Spoil::TakenAway: return "TakenAway";
    case Spoil::HiddenByWayIn: return "HiddenByWayIn";
    case Spoil::CoveredByPage: return "CoveredByPage";
    case Spoil::TakenByPage: return "TakenByPage";
    }
    return "";
}

constexpr const char* kNoSuchCallback = "NoSuchCallbackName";
constexpr const char* kMainMenu = "screen\\mainmenu\\layout.xml";

struct WayBackCase {
    const char* name;
    // The layout that must not be shown.
    const char* layout;
    Where where;
    std::vector<const char*> clicks;
    // The way the player leaves it by, and the file that lays it (for
    // HiddenByWayIn the animation that hides it).
    const char* way;
    const char* wayFile;
    Spoil spoil;
    // What must answer afterwards.
    const char* answers;
    // The presses that open it again (none: its opener's last).
    std::vector<const char*> again = {};
    bool opensAgain = true;
};

void PrintTo(const WayBackCase& c, std::ostream* out)
{
    *out << c.name << SpoilName(c.spoil);
}

// The four numbers that place a widget element, as text.
::testing::AssertionResult PlaceOf(TiXmlElement& root, const std::string& name, std::vector<std::string>& place)
{
    TiXmlElement* widget = WidgetElement(root, name);
    if (widget == nullptr)
        return ::testing::AssertionFailure() << "no " << name;
    for (const char* property : {"Left", "Top", "Width", "Height"}) {
        const TiXmlElement* own = widget->FirstChildElement(property);
        if (own == nullptr || own->Attribute("value") == nullptr)
            return ::testing::AssertionFailure() << "no " << property << " of " << name;
        place.emplace_back(own->Attribute("value"));
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WayBackSpoiled(const std::string& program, const WayBackCase& c)
{
    const std::filesystem::path file = DataFile(program, c.wayFile);
    TiXmlDocument document;
    if (file.empty() || !document.LoadFile(file.string().c_str()))
        return ::testing::AssertionFailure() << "cannot parse " << c.wayFile;
    if (c.spoil == Spoil::HiddenByWayIn) {
        TiXmlElement* animation = document.FirstChildElement("AnimationContainer");
        int hidden = 0;
        for (TiXmlElement* track = animation != nullptr ? animation->FirstChildElement("Track") : nullptr;
             track != nullptr; track = track->NextSiblingElement("Track")) {
            if (track->Attribute("name") == nullptr || std::string(c.way) + "|Visible" != track->Attribute("name"))
                continue;
            for (TiXmlElement* key = track->FirstChildElement("Key"); key != nullptr;
                 key = key->NextSiblingElement("Key"))
                key->SetAttribute("value", "0");
            ++hidden;
        }
        if (hidden == 0)
            return ::testing::AssertionFailure() << "no track showing " << c.way << " in " << c.wayFile;
    } else if (c.spoil == Spoil::CoveredByPage || c.spoil == Spoil::TakenByPage) {
        // The way lies in the main menu; the page lays its own over it.
        TiXmlDocument menu;
        const std::filesystem::path menuFile = DataFile(program, kMainMenu);
        if (menuFile.empty() || !menu.LoadFile(menuFile.string().c_str()) || menu.RootElement() == nullptr)
            return ::testing::AssertionFailure() << "cannot parse the main menu";
        std::vector<std::string> place;
        if (::testing::AssertionResult found = PlaceOf(*menu.RootElement(), c.way, place); !found)
            return found;
        TiXmlElement* root = document.FirstChildElement("WidgetLayout");
        const TiXmlElement* first = root != nullptr ? root->FirstChildElement("Widget") : nullptr;
        if (first == nullptr)
            return ::testing::AssertionFailure() << "no widget in " << c.wayFile;
        TiXmlElement cover("Widget");
        cover.SetAttribute("class", "Bitmap");
        cover.SetAttribute("name", c.spoil == Spoil::TakenByPage ? c.way : (std::string(c.way) + "_cover").c_str());
        const char* properties[] = {"Left", "Top", "Width", "Height"};
        for (size_t i = 0; i < place.size(); ++i)
            SetProperty(cover, properties[i], place[i]);
        // In front of the page's own widgets, as they lie.
        if (const TiXmlElement* order = first->FirstChildElement("zOrder"); order != nullptr && order->Attribute("value"))
            SetProperty(cover, "zOrder", order->Attribute("value"));
        if (c.spoil == Spoil::TakenByPage)
            SetProperty(cover, "IgnoreMouseClicks", "1");
        root->InsertEndChild(cover);
    } else {
        TiXmlElement* root = document.FirstChildElement("WidgetLayout");
        TiXmlElement* widget = root != nullptr ? WidgetElement(*root, c.way) : nullptr;
        if (widget == nullptr)
            return ::testing::AssertionFailure() << "no " << c.way << " in " << c.wayFile;
        if (c.spoil == Spoil::RunsNothing) {
            SetProperty(*widget, "OnClickCallback", kNoSuchCallback);
        } else if (c.spoil == Spoil::MovedOff) {
            const TiXmlElement* left = widget->FirstChildElement("Left");
            const long long was =
                left != nullptr && left->Attribute("value") != nullptr ? std::atoll(left->Attribute("value")) : 0;
            SetProperty(*widget, "Left", std::to_string(was + 5000));
        } else {
            root->RemoveChild(widget);
        }
    }
    if (!document.SaveFile(file.string().c_str()))
        return ::testing::AssertionFailure() << "cannot write " << file;
    return ::testing::AssertionSuccess();
}

class WaysBack : public UnshownFixture, public ::testing::WithParamInterface<WayBackCase> {};

TEST_P(WaysBack, ALayoutThePlayerCouldNotLeaveIsNotShownAndIsToldOnce)
{
    const WayBackCase& c = GetParam();
    ASSERT_TRUE(WayBackSpoiled(m_program.String(), c));
    CatchBoxes();
    Stand(c.where);
    ASSERT_FALSE(HasFatalFailure());
    Press(c.clicks);
    ASSERT_FALSE(HasFatalFailure());

    const std::string told = ShownLayout(c.layout) + " cannot be shown: it has nothing to press on the screen" +
                             (c.spoil == Spoil::RunsNothing
                                  ? std::string(": ") + c.way + " runs " + kNoSuchCallback + ", which the game does not have"
                                  : std::string()) +
                             "\n";
    EXPECT_EQ(g_pLayoutManager->GetLayoutSet(c.layout), nullptr) << "the layout is shown";
    EXPECT_FALSE(g_pLayoutManager->IsPage(c.layout));
    EXPECT_EQ(m_boxes, std::vector<std::string>{});
    EXPECT_TRUE(Answers(c.answers));
    // Its opener pressed again: still not shown, still told once.
    if (c.opensAgain) {
        Press(c.again.empty() ? std::vector<const char*>{c.clicks.back()} : c.again);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(g_pLayoutManager->GetLayoutSet(c.layout), nullptr) << "the layout is shown";
        EXPECT_TRUE(Answers(c.answers));
    }
    EXPECT_EQ(CountInTrace(told), 1) << told << m_trace.Text();
    const double before = hxGameTime();
    Step(10);
    EXPECT_GT(hxGameTime(), before) << "the game's clock stands still";
    // The page taking the back button's name gives it back.
    if (c.spoil == Spoil::TakenByPage) {
        hxWidget* back = g_pLayoutManager->FindWidget(c.way);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(g_pLayoutManager->FindLayoutOfWidget(c.way), kMainMenu);
        EXPECT_TRUE(Answers(c.way));
    }
}

const WayBackCase kWaysBack[] = {
    // The extras, left by the main menu's back button beneath them.
    {"Extras", "screen\\dlg_extras\\layout.xml", Where::MainMenu, {"BUTTON_Extras"}, "MENU_BackButton", kMainMenu,
     Spoil::RunsNothing, "BUTTON_Extras"},
    {"Extras", "screen\\dlg_extras\\layout.xml", Where::MainMenu, {"BUTTON_Extras"}, "MENU_BackButton", kMainMenu,
     Spoil::MovedOff, "BUTTON_Extras"},
    {"Extras", "screen\\dlg_extras\\layout.xml", Where::MainMenu, {"BUTTON_Extras"}, "MENU_BackButton", kMainMenu,
     Spoil::TakenAway, "BUTTON_Extras"},
    {"Extras", "screen\\dlg_extras\\layout.xml", Where::MainMenu, {"BUTTON_Extras"}, "MENU_BackButton",
     "screen\\mainmenu\\menu_to_sece.xml", Spoil::HiddenByWayIn, "BUTTON_Extras"},
    // Each page of the extras: the home page stays, its back leads to the
    // main menu.
    {"ExtrasWallpapers", "screen\\dlg_wallpapers\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Wallpapers"}, "MENU_BackButton", "screen\\dlg_wallpapers\\layout.xml",
     Spoil::CoveredByPage, "MENU_BackButton"},
    {"ExtrasWallpapers", "screen\\dlg_wallpapers\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Wallpapers"}, "MENU_BackButton", "screen\\dlg_wallpapers\\layout.xml",
     Spoil::TakenByPage, "EXTRAS_Button_Wallpapers"},
    {"ExtrasMusic", "screen\\dlg_music\\layout.xml", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Music"},
     "MENU_BackButton", "screen\\dlg_music\\layout.xml", Spoil::CoveredByPage, "MENU_BackButton"},
    {"ExtrasConcepts", "screen\\dlg_concepts\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Concepts"}, "MENU_BackButton", "screen\\dlg_concepts\\layout.xml",
     Spoil::CoveredByPage, "MENU_BackButton"},
    {"ExtrasStory", "screen\\dlg_story\\layout.xml", Where::MainMenu, {"BUTTON_Extras", "EXTRAS_Button_Story"},
     "MENU_BackButton", "screen\\dlg_story\\layout.xml", Spoil::CoveredByPage, "MENU_BackButton"},
    // The achievements and collectibles from the extras, by their close.
    {"ExtrasAchievements", "screen\\dlg_achievements\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Achievements"}, "DlgAchieve_close", "screen\\dlg_achievements\\layout.xml",
     Spoil::RunsNothing, "EXTRAS_Button_Achievements"},
    {"ExtrasCollectibles", "screen\\dlg_collectibles\\layout.xml", Where::MainMenu,
     {"BUTTON_Extras", "EXTRAS_Button_Collectibles"}, "DlgCollect_close", "screen\\dlg_collectibles\\layout.xml",
     Spoil::RunsNothing, "EXTRAS_Button_Collectibles"},
    // The map by its close; a floor chosen on the map that cannot be left
    // leaves the map closed.
    {"Map", "screen\\map\\layout.xml", Where::Street, {"GAMEMENU_L_MAP_button"}, "MAP_close_button",
     "screen\\map\\layout.xml", Spoil::RunsNothing, "GAMEMENU_L_MAP_button"},
    {"Map", "screen\\map\\layout.xml", Where::Street, {"GAMEMENU_L_MAP_button"}, "MAP_close_button",
     "screen\\map\\layout.xml", Spoil::MovedOff, "GAMEMENU_L_MAP_button"},
    {"MapSecondFloor", "screen\\map\\second_floor\\layout.xml", Where::Street,
     {"GAMEMENU_L_MAP_button", "MAP_floor2_button"}, "MAP_close_button", "screen\\map\\second_floor\\layout.xml",
     Spoil::RunsNothing, "GAMEMENU_L_MAP_button", {"GAMEMENU_L_MAP_button", "MAP_floor2_button"}},
    // The task list by its back, the tutorial by its skip.
    {"TaskList", "screen\\dlg_tasks\\layout.xml", Where::Street, {"GAMEMENU_task_button"}, "tasks_back",
     "screen\\dlg_tasks\\layout.xml", Spoil::RunsNothing, "GAMEMENU_task_button"},
    {"TaskList", "screen\\dlg_tasks\\layout.xml", Where::Street, {"GAMEMENU_task_button"}, "tasks_back",
     "screen\\dlg_tasks\\layout.xml", Spoil::MovedOff, "GAMEMENU_task_button"},
    // The banner of a new task, which the platform's newspaper brings.
    {"TaskBanner", "screen\\dlg_tasks\\layout_newtask.xml", Where::Platform, {"TYN_No", "Target_click", "TrailerSkip"},
     "newtask_back", "screen\\dlg_tasks\\layout_newtask.xml", Spoil::RunsNothing, "GAMEMENU_menu_button", {}, false},
    {"Tutorial", "screen\\Tutorial\\layout.xml", Where::Platform, {"TYN_Yes"}, "tut_skip",
     "screen\\Tutorial\\layout.xml", Spoil::RunsNothing, "GAMEMENU_menu_button", {}, false},
};

INSTANTIATE_TEST_SUITE_P(Every, WaysBack, ::testing::ValuesIn(kWaysBack),
                         [](const ::testing::TestParamInfo<WayBackCase>& info) {
                             return std::string(info.param.name) + SpoilName(info.param.spoil);
                         });

// The main menu as the player meets it each time the game shows it: a Play
// whose press runs nothing, or that the menu's fade-in, one of its loops or
// the way back from the extras that lays it again takes off the screen or
// hides for good, is refused by the start's check and by the
// game alike. The game cannot be entered without it: the game names the
// file and why in a box, on standard error once, and ends. A Play naming
// the callback the application registers itself passes both.
struct MenuCase {
    const char* name;
    Damage damage;
    const char* opening;
};

void PrintTo(const MenuCase& c, std::ostream* out)
{
    *out << c.name;
}

class MainMenuUnshown : public UnshownFixture, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MainMenuUnshown, TheCheckAndTheGameRefuseItAlike)
{
    const MenuCase& c = GetParam();
    constexpr const char* kMenu = "screen\\mainmenu\\layout.xml";
    SpoilOnceStarted(kMenu, c.damage, {"BUTTON_Play"}, c.opening);
    CatchBoxes();
    WalkOptions options;
    options.player = "";
    StartWalk(options);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_bStartChecked);
    if (Usable(c.damage)) {
        EXPECT_EQ(m_startCheck, std::nullopt);
        m_app->SetState(STATE_MAIN_MENU, false);
        Step(20);
        EXPECT_NE(g_pLayoutManager->GetLayoutSet(kMenu), nullptr);
        EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
        EXPECT_EQ(m_boxes, std::vector<std::string>{});
        EXPECT_EQ(m_trace.Text().find("cannot be shown"), std::string::npos) << m_trace.Text();
        return;
    }
    const std::string why = Why(c.damage, "BUTTON_Play");
    ASSERT_TRUE(m_startCheck.has_value()) << "the check lets a start go that the game cannot play";
    EXPECT_NE(m_startCheck->find(ShownLayout(kMenu) + " in "), std::string::npos) << *m_startCheck;
    EXPECT_NE(m_startCheck->find(why), std::string::npos) << *m_startCheck;

    m_app->SetState(STATE_MAIN_MENU, false);
    Step(20);
    EXPECT_EQ(g_pLayoutManager->GetLayoutSet(kMenu), nullptr) << "the menu is shown";
    EXPECT_EQ(GameApp::GetState(), STATE_EXIT);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(ShownLayout(kMenu) + " " + why), std::string::npos) << m_boxes[0];
    EXPECT_EQ(CountInTrace(Told(kMenu, c.damage, "BUTTON_Play")), 1) << Told(kMenu, c.damage, "BUTTON_Play");
    Platform::ClearRecordedMisses();
}

INSTANTIATE_TEST_SUITE_P(Every, MainMenuUnshown,
                         ::testing::Values(MenuCase{"UnknownCallback", Damage::UnknownCallback, nullptr},
                                           MenuCase{"FadeInAway", Damage::OpeningAway, "fadein.xml"},
                                           MenuCase{"LoopAway", Damage::OpeningAway, "loop_clouds.xml"},
                                           MenuCase{"ReturnFromExtrasAway", Damage::OpeningAway, "sece_to_menu.xml"},
                                           MenuCase{"ReturnFromExtrasHides", Damage::OpeningHides, "sece_to_menu.xml"},
                                           MenuCase{"ApplicationsCallback", Damage::ApplicationsCallback, nullptr}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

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
