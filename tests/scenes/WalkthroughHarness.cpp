/*
 * Plays scripted walkthrough segments against the running game frame by frame and reports the
 * first line that goes wrong as a test failure. PlayIsolated puts a segment's given state in place
 * itself, while PlayChain carries on from what the segments before it left and merely checks the
 * givens. Both load the segment, bring the game into its state and hand it to RunSteps, which
 * passes the lines to RunStep. Clicks wait until their widget answers, and waits advance the game
 * by whole frames. With m_bCheckEveryHint set, the scene's saved facts, its work query and the
 * hint's paths are compared around a step. StartWalk must have built the app first.
 */
#include "WalkthroughHarness.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../replay/FrameHash.h"
#include "MouseProbes.h"
#include "audio/SoundEffectTable.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "game/Difficulty.h"
#include "game/GameCursor.h"
#include "game/GameState.h"
#include "game/Menu.h"
#include "game/Options.h"
#include "game/SceneFactory.h"
#include "game/SceneMembers.h"
#include "gameplay/HintManager.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"
#include "scenes/Scene.h"
#include "scenes/SceneRegistry.h"
#include "storage/GroupFileStore.h"

namespace SceneTest {

namespace {

constexpr const char* kChronoButton = "GAMEMENU_L_SS_button";
constexpr const char* kMapButton = "GAMEMENU_L_MAP_button";
// The main menu's fade-out once Play has taken the click.
constexpr const char* kMenuToGame = "screen\\MainMenu\\fadeout.xml";

// The whole text has to be a number: "12" is taken, while "12s" stops before the end and "" gives
// an error, so both are refused. On a refusal the value may already hold the leading digits, so
// callers go by the result alone.
bool ParseInt(const std::string& text, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Takes exactly these four spellings, in lower case. On anything else the value keeps what it
// held.
bool ParseBool(const std::string& text, bool& value)
{
    if (text == "1" || text == "true") {
        value = true;
        return true;
    }
    if (text == "0" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

// Measured on the steady clock, which a change of the system time does not move. Its zero point is
// arbitrary, so just differences between two calls mean something, as in Finish.
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Null has several causes here: no app, no screen for the state, or a screen that is not a TScene.
// Callers have to test for it.
TScene* SceneOfState(int state)
{
    GameApp* app = GameApp::Get();
    return app != nullptr ? dynamic_cast<TScene*>(app->GetSceneOfState(state)) : nullptr;
}

// On a screen that is not a TScene this gives null, and the checks built on the scene's facts are
// then left out.
TScene* CurrentScene()
{
    GameApp* app = GameApp::Get();
    return app != nullptr ? dynamic_cast<TScene*>(app->GetCurrentScreen()) : nullptr;
}

// Shown: the widget and every parent it is drawn in.
bool Shown(hxWidget* widget)
{
    // One hidden parent is enough to hide the widget, so the walk goes up to the root. Containers
    // that are not a Glim::Widget carry no visibility flag and are passed over.
    for (Glim::WidgetContainer* node = widget->GetGlimWidget(); node != nullptr; node = node->m_pParent) {
        auto* visual = dynamic_cast<Glim::Widget*>(node);
        if (visual != nullptr && !visual->m_bVisible)
            return false;
    }
    return true;
}

// The widgets a player can click at a point of the layout: shown, not deaf
// to clicks, with a click callback (a scene's target, pickable or usable,
// a button), their box holding the point.
std::vector<std::string> ClickableAt(int x, int y)
{
    std::vector<std::string> names;
    if (g_pLayoutManager == nullptr)
        return names;
    for (const auto& [name, widget] : g_pLayoutManager->GetWidgets()) {
        if (widget == nullptr || widget->GetGlimWidget() == nullptr)
            continue;
        // The box includes all four edges, so a point on the border two widgets share belongs to
        // both. Overlapping widgets are all listed, in the layout manager's order rather than
        // front to back.
        const float left = widget->GetLeft();
        const float top = widget->GetTop();
        if (x < left || y < top || x > left + static_cast<float>(widget->GetWidth()) ||
            y > top + static_cast<float>(widget->GetHeight()))
            continue;
        std::string callback;
        widget->GetProperty("OnClickCallback", callback);
        if (!callback.empty() && widget->GetInt("IgnoreMouseClicks") == 0 && Shown(widget))
            names.push_back(name);
    }
    return names;
}

// The scene's story facts as its save element writes them: the attributes
// of its inner element.
std::string SceneFacts(TScene& scene)
{
    // The scene writes into a throwaway element instead of the save document. If it writes no
    // inner element the facts are an empty text. Otherwise they read like "a=1 b=0 ", with a space
    // after the last one too.
    TiXmlElement scratch("Scratch");
    scene.WriteState(&scratch);
    const TiXmlElement* inner = scratch.FirstChildElement(scene.Info().innerElement);
    std::string facts;
    for (const TiXmlAttribute* a = inner != nullptr ? inner->FirstAttribute() : nullptr; a != nullptr; a = a->Next())
        facts += std::string(a->Name()) + "=" + a->Value() + " ";
    return facts;
}

// A widget of the travel offer the hint's last resort opens.
constexpr const char* kTravelCode = "T_Teleport_code";


// The widget is a way from the scene to another scene (not into one of the
// screens that open from it).
bool IsWayAway(const TScene& scene, const std::string& widget)
{
    // Tests the widget against the scene's exit to each state in the range. A target that is not
    // built counts as away, since nothing shows it to be a screen of this scene. From a
    // sub-screen, the exit to its parent counts as away as well, unless the two name each other as
    // parent.
    for (int state = kFirstSceneState; state <= kLastSceneState; ++state) {
        const char* exit = scene.ExitWidgetTo(state);
        if (exit == nullptr || widget != exit)
            continue;
        const TScene* other = SceneOfState(state);
        if (other == nullptr || other->Info().parent != scene.Info().state)
            return true;
    }
    return false;
}

std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

// The scene's saved attributes without those that can change while no work is done, so that two
// calls can be compared to see whether the player achieved something. Attributes of nested
// elements are not read: a change of m_iCurState, which ApplyGivenState keeps in the
// HiddenObjectGame element, does not show here.
std::string WorkFacts(TScene& scene)
{
    TiXmlElement scratch("Scratch");
    scene.WriteState(&scratch);
    const TiXmlElement* inner = scratch.FirstChildElement(scene.Info().innerElement);
    std::string facts;
    for (const TiXmlAttribute* a = inner != nullptr ? inner->FirstAttribute() : nullptr; a != nullptr; a = a->Next()) {
        // The search with position 0 tests for a prefix: "m_bZoom2" is left out, while "m_iZoom2"
        // stays in. The first two names have to match in full.
        const std::string_view name = a->Name();
        if (name == "version" || name == "m_fSkipPassedTime" || name.rfind("m_bZoom", 0) == 0 ||
            name.rfind("m_fAchievement", 0) == 0 || name.rfind("m_bAchievement", 0) == 0)
            continue;
        facts += std::string(name) + "=" + a->Value() + " ";
    }
    return facts;
}

// Climbs from a widget to the ancestor that sits directly in the screen or in the app's widget
// manager. A widget already there is returned as it is, and null gives null.
Glim::Widget* WalkFixture::TopLevel(Glim::Widget* widget)
{
    hxWidget* screen = Find("Screen");
    const Glim::WidgetContainer* under = m_app->GetWidgetManager();
    if (screen != nullptr)
        under = screen->GetGlimWidget();
    // Both ends are tested because a widget may hang beside the screen instead of in it. Where a
    // parent is a container but no Glim::Widget the cast gives null, which ends the loop and is
    // returned.
    while (widget != nullptr && widget->m_pParent != nullptr && widget->m_pParent != under &&
           widget->m_pParent != m_app->GetWidgetManager())
        widget = dynamic_cast<Glim::Widget*>(widget->m_pParent);
    return widget;
}

// The start time identifies a running fade-out. Two calls that differ mean that one began, ended
// or was started anew in between.
std::optional<double> WalkFixture::FadeOutStart()
{
    const hxAnimationContainer* fade = g_pAnimationManager->Find(TScene::kFadeOut);
    if (fade == nullptr || !fade->IsPlaying())
        return std::nullopt;
    return fade->startTime;
}

::testing::AssertionResult WalkFixture::NothingAnswersBeneath(const std::function<bool(Glim::Widget*)>& beneath,
                                                               int& tried)
{
    // Puts the mouse on the points where the widgets picked by the predicate would answer, and
    // fails at the first one that reacts to hovering or to a press. It runs with the game paused,
    // and reads the state to compare with after the pause has begun, so what the pause itself
    // changes is not taken for an answer.
    std::vector<MouseProbe> probes;
    for (const MouseProbe& probe : AnsweringWidgets(beneath)) {
        // The probes are in window coordinates, the limits in layout coordinates. With a margin of
        // 128, a probe at x 100 becomes -28 and is dropped, while one at 128 becomes 0 and is
        // kept.
        const int x = probe.x - hxScreenMarginX();
        if (x >= 0 && x < 1024 && probe.y >= 0 && probe.y < 768)
            probes.push_back(probe);
    }
    // Added to, not set, so a caller can sum over several calls and see whether anything was tried
    // at all.
    tried += static_cast<int>(probes.size());
    TScene* scene = CurrentScene();
    // One character per close-up, in order: "0100" says that the second of four is open. Without a
    // scene the text is empty, before and after alike.
    auto openCloseUps = [&scene] {
        std::string open;
        for (int k = 1; scene != nullptr && k <= TScene::kMaxCloseUps; ++k)
            open += scene->IsZoomOpen(k) ? '1' : '0';
        return open;
    };
    Pause(true);
    // A fade-out on the clock time (the one the pause's Exit begins) is held
    // as the game's time is while the mouse is tried: it goes over to the
    // game's clock at the point it has reached, and back after.
    hxAnimationContainer* onClockTime = g_pAnimationManager->Find(TScene::kFadeOut);
    if (onClockTime != nullptr && onClockTime->IsPlaying() && onClockTime->realClock) {
        // The time already run is kept across the change of clock. With a clock time of 50, a
        // start of 48 and a game time of 30, two seconds have run, so the new start is 28.
        // Changing the clock without the start time would make the fade-out jump.
        onClockTime->startTime = hxGameTime() - (hxClockTime() - onClockTime->startTime);
        onClockTime->UseRealClock(false);
    } else {
        // Null now means that no clock was changed, and the step back after the loop is then
        // skipped.
        onClockTime = nullptr;
    }
    const TGameState state = GameApp::GetState();
    const int kind = m_app->m_Cursor.GetKind();
    const std::string facts = scene != nullptr ? WorkFacts(*scene) : "";
    const std::string open = openCloseUps();
    const std::set<std::string> layouts = LoadedLayouts();
    // Has to be read after the change of clock above, which rewrites the start time. A value taken
    // earlier would differ at the first comparison and look like a scene being left.
    const std::optional<double> fadeOut = FadeOutStart();
    // Empties the record, so that a sound found in the loop was caused by one of the probes.
    m_pSounds->m_Calls.clear();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (const MouseProbe& probe : probes) {
        // Hovering is judged before any press: the widget entered and the pointer's kind are
        // looked at first, and a probe that already answered is not clicked.
        MoveMouseTo(probe.x, probe.y);
        Step(2);
        Glim::Widget* over = m_app->GetWidgetManager()->m_pOverWidget;
        std::string answered;
        if (over != nullptr && beneath(over))
            answered = "the mouse entered " + over->GetName();
        else if (m_app->m_Cursor.GetKind() != kind)
            answered = "the pointer's kind became " + std::to_string(m_app->m_Cursor.GetKind());
        // A press where a widget in front takes it is that widget's: only
        // where nothing in front does.
        Glim::Widget* top = m_app->GetWidgetAt(probe.x, probe.y, nullptr, nullptr);
        // Nothing at the point, the bare screen, or a widget of the tested set all leave the press
        // to what lies beneath. Any other widget in front would take it, so the press is left out
        // there.
        if (answered.empty() && (top == nullptr || top->GetName() == "Screen" || beneath(top))) {
            ClickAt(probe.x, probe.y);
            Step(3);
            // Comes first in the chain, so the scene's facts and close-ups are compared just while
            // the state is still the one the scene was taken from.
            if (GameApp::GetState() != state || FadeOutStart() != fadeOut)
                answered = "the scene was left";
            else if (scene != nullptr && WorkFacts(*scene) != facts)
                answered = "the scene's facts changed";
            else if (openCloseUps() != open)
                answered = "the open close-ups became " + openCloseUps();
            else if (LoadedLayouts() != layouts)
                answered = "a layout was loaded or unloaded";
            else if (!m_pSounds->Played().empty())
                answered = "it played " + m_pSounds->Played().front();
            else if (m_app->m_Cursor.GetKind() != kind || m_app->m_Cursor.GetAttachedItem() != nullptr)
                answered = "the pointer changed";
        }
        if (!answered.empty()) {
            result = ::testing::AssertionFailure()
                     << probe.name << " at " << probe.x << "," << probe.y << ": " << answered;
            // A break and not a return, because the fade-out's clock and the pause are put back
            // below after a failure too.
            break;
        }
    }
    // A fade-out that ended during the probes is left alone. For one still running the sum above
    // is done the other way round, so it goes on from the point it had reached.
    if (onClockTime != nullptr && onClockTime->IsPlaying()) {
        onClockTime->startTime = hxClockTime() - (hxGameTime() - onClockTime->startTime);
        onClockTime->UseRealClock(true);
    }
    Pause(false);
    return result;
}

// Brings the game into state 12 and plays through its opening trailer and the window that follows.
// The app must exist already, since its members are set before PlayIsolated gets a chance to start
// it. A failure is recorded by EXPECT, so the calling test goes on.
void WalkFixture::EnterTheStreet()
{
    constexpr TGameState kStreet = 12;
    m_app->m_bTutorialStarted = false;
    m_app->m_TutorialWindow.SetEnabled(false);
    m_app->SetState(kStreet, false);
    // Registered under the name "street", where Load looks before it looks for a file. The script
    // goes through the same parser and steps as a segment on disk.
    m_Scripts["street"] = "enter 12\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                          "skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\nwait 2 s\nclick newtask_back\nwait 2 s\n";
    EXPECT_TRUE(PlayIsolated("street"));
}

// Gives the text of a segment up to, but not including, a step, for instance to play the part
// before it on its own. A file that cannot be read has no lines and so ends as "not found".
std::optional<std::string> WalkFixture::SegmentBefore(const std::string& segment, const std::string& step, int line)
{
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/" + segment + ".txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);)
        lines.push_back(text);
    size_t at = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == step && (line <= 0 || i + 1 == static_cast<size_t>(line)))
            at = i;
    if (at == lines.size())
        return std::nullopt;
    std::string before;
    for (size_t i = 0; i < at; ++i)
        before += lines[i] + "\n";
    return before;
}

void WalkFixture::SetUp()
{
    // The shell data the scene harness writes is part of the whole data.
    GameTest::GameFixture::SetUp();
    ASSERT_TRUE(TestSupport::LayDemoData(m_program.String()));
}

void WalkFixture::TearDown()
{
    // The base tear-down runs while the scene classes are still registered. StartWalk registers
    // them again for the next walk.
    SceneFixture::TearDown();
    ClearSceneClasses();
}

void WalkFixture::RegisterClasses()
{
    RegisterScenes();
}

// Builds and starts the app from the options. The checks are fatal assertions in a void function,
// so a failure just returns early, and callers have to ask HasFatalFailure before they use the
// app.
void WalkFixture::StartWalk(const WalkOptions& options)
{
    m_Options = options;
    // Seeded before anything of the game is built, so that random numbers drawn during start-up
    // repeat with the same seed too.
    Platform::SeedRandom(options.seed);
    RegisterClasses();
    // The argument list holds bare pointers into this string and into the options. Both have to
    // live until the switches are parsed, so the string must not become a temporary inside the
    // block below.
    const std::string demoFile = "-demofile=" + options.recordFile;
    std::vector<const char*> argv{"velmora"};
    for (const std::string& argument : options.arguments)
        argv.push_back(argument.c_str());
    if (!options.recordFile.empty()) {
        argv.push_back("-record");
        argv.push_back(demoFile.c_str());
    }
    m_switches = Game::ParseGameSwitches(static_cast<int>(argv.size()), argv.data());
    ASSERT_FALSE(Game::StartUp(m_switches, m_program.ProgramPath()).has_value());
    // Clock times of 0 mean "none" to the penalty and the cursor.
    AdvanceSeconds(1.0);
    MakeApp();
    // The harness does the loading step's work itself below, unless the
    // program's own start runs.
    m_app->m_bLoaded = !options.programStart;

    // The width picks the format: 1280 sets the 16x10 flag, 1360 the 16x9 flag, and any other
    // width neither. The flags are set before InitApp, and the width it arrives at is checked
    // right after.
    m_app->m_bForce16x10 = options.width == 1280;
    m_app->m_bForce16x9 = options.width == 1360;
    m_app->m_desktop = options.desktop;
    m_app->m_bWindowed = !options.fullScreen;
    InitApp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(m_app->m_iWidth, options.width);
    PrepareScenes(options.player);
    // The app owns the recorder and m_pSounds is a second, non-owning pointer to it. It dangles
    // once m_pSoundEffects is replaced or the app is gone, which is why Restart clears it.
    auto sounds = std::make_unique<RecordingSoundManager>();
    m_pSounds = sounds.get();
    m_app->m_pSoundEffects = std::move(sounds);
    ASSERT_NE(m_app, nullptr);
    m_app->m_bDraw = false;
    // The loading step's work the start-up above leaves out: the hint
    // button's callback.
    if (!options.programStart)
        m_app->m_HintManager.Init();
    // The composite items, as the program's start builds them.
    m_app->BuildComplexItems();
    if (!options.programStart) {
        // The menu's preload runs on a thread in real time; the runner's
        // menu comes up as on its second entry.
        m_app->GetMenu()->StopPreload();
        m_app->GetMenu()->m_bPreloadPending = false;
        // Whether a sound device opened is the machine's, not the game's:
        // the test backends never have one.
        m_app->GetMenu()->m_bSoundTestDone = true;
    }
    // The player has chosen the difficulty as a new game's dialog offers it
    // (its OK writes the options into the profile, where a load reads them).
    // A new profile's player goes through the dialog himself.
    if (!options.player.empty()) {
        m_app->GetMenu()->m_Difficulty.m_iOptions = TDifficulty::kDefaultOptions;
        (void)Game::WriteProfileKey("Difficulty", std::to_string(TDifficulty::kDefaultOptions));
    }
    // The first update ends the loading step (recorded) and starts the logos.
    if (options.programStart)
        Step(1);
    // Set last: if an assertion above fails, the walk still counts as not started and the next
    // Play call starts it again.
    m_bStarted = true;
}

// Takes the fixture back to the point before StartWalk, without starting anything. The next
// PlayIsolated or PlayChain finds m_bStarted false and does that. The app is stopped first, before
// the file store, the texts and the scene classes it uses are taken away.
void WalkFixture::Restart()
{
    StopApp();
    Glim::GroupFileStore::Shutdown();
    g_Localization = hxLocalization();
    g_Localization.m_iLanguage = 0;
    ClearSceneClasses();
    m_pSounds = nullptr;
    m_bStarted = false;
    m_Played.clear();
    m_GivenItems.clear();
    // A new profile: an empty save folder.
    const std::string home = m_home.String() + "/run" + std::to_string(++m_iRestarts);
    std::filesystem::create_directories(home);
    // The 1 overwrites a value set by an earlier restart. The counter gives the folders run1, run2
    // and so on, so that no restart sees the saves of another within the same test.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
}

// Ends the run the way the program does and returns a hash of the last drawn frame. The hash is
// taken after LoopEnded and before the settings are written.
std::string WalkFixture::EndProgram()
{
    m_app->LoopEnded();
    // Sixteen hex digits and the terminator. The value is padded with zeros on the left, so hash
    // texts have the same length and can be compared as they are.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, TestSupport::DrawnFrameHash(*m_app));
    m_app->WriteRegistrySettings();
    return hash;
}

::testing::AssertionResult WalkFixture::Finish(const std::string& name, double gameStart, long framesStart,
                                               double wallStart)
{
    // Entered before the hook runs, so the report keeps the segment's game time, frames and wall
    // time even when the hook turns it into a failure.
    m_Report.push_back({name, hxGameTime() - gameStart, m_iFramesStepped - framesStart, WallSeconds() - wallStart});
    if (m_AfterSegment)
        return m_AfterSegment(name);
    return ::testing::AssertionSuccess();
}

// The first call builds the app and puts in recording players for music and ambience. Later calls
// keep the app and its players and reset the game and the save document instead.
void WalkFixture::NewGame()
{
    if (m_app == nullptr) {
        StartWalk();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_pMusicPlayer = std::make_unique<RecordingMusic>();
        m_app->m_pAmbientPlayer = std::make_unique<RecordingAmbience>();
        return;
    }
    m_pSounds->m_Calls.clear();
    m_app->ResetGame();
    m_app->ResetSaveDocument();
}

// These three cast to a reference, which throws std::bad_cast if another kind of player is
// installed. NewGame puts the recording ones in on its first call.
int WalkFixture::Music() { return dynamic_cast<RecordingMusic&>(*m_app->m_pMusicPlayer).m_iTrack; }
int WalkFixture::Ambience() { return dynamic_cast<RecordingAmbience&>(*m_app->m_pAmbientPlayer).m_iTrack; }
std::vector<int>& WalkFixture::Tracks() { return dynamic_cast<RecordingMusic&>(*m_app->m_pMusicPlayer).m_Tracks; }

::testing::AssertionResult WalkFixture::Load(const std::string& name, WalkSegment& segment)
{
    std::string text;
    // A script held in memory wins over a file of the same name, so a test can replace a segment
    // without touching the disk.
    if (const auto given = m_Scripts.find(name); given != m_Scripts.end()) {
        text = given->second;
    } else {
        std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/" + name + ".txt", std::ios::binary);
        if (!in)
            return ::testing::AssertionFailure() << "no segment " << name;
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string error;
    if (!ParseSegment(text, name, segment, error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::Fail(const Context& at, const std::string& why)
{
    return ::testing::AssertionFailure() << "segment " << at.segment->name << " line " << at.line << " (state "
                                         << GameApp::GetState() << "): " << why;
}

// ---------------------------------------------------------------------------
// Members

bool WalkFixture::MemberEquals(const std::string& path, const std::string& value, std::string& why)
{
    // Besides the result this fills in the reason, which names the actual value. The reason is
    // written on a match too, so it means something to the caller just when the result is false.
    const TMemberSlot slot = FindSceneMember(path);
    if (slot.value == nullptr) {
        why = "no member " + path;
        return false;
    }
    switch (slot.type) {
    case TMemberType::Bool: {
        bool expected = false;
        if (!ParseBool(value, expected)) {
            why = value + " is no bool";
            return false;
        }
        const bool actual = *static_cast<bool*>(slot.value);
        why = path + " is " + (actual ? "1" : "0");
        return actual == expected;
    }
    case TMemberType::Int: {
        int expected = 0;
        if (!ParseInt(value, expected)) {
            why = value + " is no int";
            return false;
        }
        const int actual = *static_cast<int*>(slot.value);
        why = path + " is " + std::to_string(actual);
        return actual == expected;
    }
    case TMemberType::Float: {
        const float actual = *static_cast<float*>(slot.value);
        why = path + " is " + std::to_string(actual);
        // Both sides are compared as text with six decimals. The member 0.1f and the value "0.1"
        // both become "0.100000", although a float and the decimal number differ further back.
        return std::to_string(actual) == std::to_string(std::stof(value));
    }
    }
    return false;
}

bool WalkFixture::SetMember(const std::string& path, const std::string& value, std::string& why)
{
    // The text is parsed into a local first, so a bool or int member keeps its old value when the
    // text does not fit. Those cases leave the switch and get their reason below it.
    const TMemberSlot slot = FindSceneMember(path);
    if (slot.value == nullptr) {
        why = "no member " + path;
        return false;
    }
    bool b = false;
    int i = 0;
    switch (slot.type) {
    case TMemberType::Bool:
        if (!ParseBool(value, b))
            break;
        *static_cast<bool*>(slot.value) = b;
        return true;
    case TMemberType::Int:
        if (!ParseInt(value, i))
            break;
        *static_cast<int*>(slot.value) = i;
        return true;
    case TMemberType::Float:
        *static_cast<float*>(slot.value) = std::stof(value);
        return true;
    }
    why = value + " is no value of " + path;
    return false;
}

// ---------------------------------------------------------------------------
// Given lines

// A given state is the progress of the scene the segment enters: any other
// scene is not entered, and a bare element made for it would leave that
// scene without its targets.
::testing::AssertionResult WalkFixture::OwnScene(const WalkSegment& segment, const Context& at,
                                                 const std::string& scene)
{
    // Names are turned into state numbers before comparing. Both ApplyGivenState and CheckGiven
    // call this, so a segment that breaks the rule fails in either mode.
    if (GetStateOfSceneName(scene) == segment.enterState)
        return ::testing::AssertionSuccess();
    return Fail(at, "given state " + scene + " is not the segment's own scene " +
                        GetSceneNameOfState(segment.enterState));
}

::testing::AssertionResult WalkFixture::ApplyGivenBeforeEnter(const WalkSegment& segment)
{
    // Handles the givens that have to stand before the scene is entered, so that its entry already
    // sees them: the chronometer and plain members such as "a.b = 1". Items, states and earlier
    // segments pass through here untouched and are dealt with later by PlayIsolated.
    for (const WalkLine& given : segment.given) {
        const Context at{&segment, given.line};
        const std::vector<std::string>& w = given.words;
        if (w[0] == "chrono") {
            m_app->m_bSSPresent = true;
        } else if (w.size() == 3 && w[1] == "=") {
            std::string why;
            if (!SetMember(w[0], w[2], why))
                return Fail(at, why);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::ApplyGivenState(const WalkSegment& segment)
{
    // Works on a scene that is already built, so it has to come after the state was entered. The
    // state is put in by way of a save and a load, which lets the scene restore itself through its
    // own loading code instead of having members set behind its back.
    for (const WalkLine& given : segment.given) {
        const std::vector<std::string>& w = given.words;
        if (w[0] != "state")
            continue;
        const Context at{&segment, given.line};
        if (::testing::AssertionResult own = OwnScene(segment, at, w[1]); !own)
            return own;
        TScene* scene = SceneOfState(GetStateOfSceneName(w[1]));
        if (scene == nullptr)
            return Fail(at, "no built scene " + w[1]);
        // Saved as a real save would be, the attributes set in the scene's
        // element, the text loaded.
        const std::string path = m_home.String() + "/given_state.xml";
        (void)m_app->Save(path.c_str());
        // The changes go into the save document held in memory, which is printed and loaded below.
        // The file just written is not read back.
        TiXmlElement* root = GameApp::GetSaveRoot();
        TiXmlElement* outer = root != nullptr ? root->FirstChildElement(scene->Info().element) : nullptr;
        if (outer == nullptr) {
            // TinyXML's LinkEndChild hands the element to its parent, which deletes it with the
            // tree. It must not be deleted here.
            outer = new TiXmlElement(scene->Info().element);
            root->LinkEndChild(outer);
        }
        TiXmlElement* inner = outer->FirstChildElement(scene->Info().innerElement);
        if (inner == nullptr) {
            inner = new TiXmlElement(scene->Info().innerElement);
            outer->LinkEndChild(inner);
            // An inner element made here gets a version of its own. One that the save already
            // wrote keeps the version it has.
            inner->SetAttribute("version", "1");
        }
        // The first two words are "state" and the scene's name, and the rest are pairs. "a=1" is
        // split at its first equals sign, so a value may contain further ones.
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t equals = w[i].find('=');
            const std::string name = w[i].substr(0, equals);
            const std::string value = w[i].substr(equals + 1);
            TiXmlElement* target = inner;
            // This one attribute lives a level deeper, in the HiddenObjectGame element. CheckGiven
            // looks for it in the same place.
            if (name == "m_iCurState") {
                target = inner->FirstChildElement("HiddenObjectGame");
                if (target == nullptr) {
                    target = new TiXmlElement("HiddenObjectGame");
                    inner->LinkEndChild(target);
                }
            }
            target->SetAttribute(name, value);
        }
        TiXmlPrinter printer;
        m_app->m_SaveDocument.Accept(&printer);
        if (!m_app->LoadFromText(std::string(printer.CStr())))
            return Fail(at, "the save with the given state does not load");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::ApplyGivenItems(const WalkSegment& segment)
{
    for (const WalkLine& given : segment.given) {
        if (given.words[0] != "item")
            continue;
        m_app->m_Inventory.AddItem(hxGetItemName(given.words[1]), given.words[1], 0, false, false);
        // The record starts with the update count at the first item, followed by the names in the
        // order given. Items a and b added at update 120 give "120 a b", and later items are
        // appended without a new count.
        if (m_GivenItems.empty())
            m_GivenItems = std::to_string(m_app->m_iUpdateCount);
        m_GivenItems += " " + given.words[1];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::CheckGiven(const WalkSegment& segment)
{
    // The counterpart of the Apply methods for a chain. It changes nothing in the game and demands
    // that the earlier segments have already brought about what this one takes as given.
    for (const WalkLine& given : segment.given) {
        const Context at{&segment, given.line};
        const std::vector<std::string>& w = given.words;
        std::string why;
        if (w[0] == "chrono") {
            if (!m_app->m_bSSPresent)
                return Fail(at, "the chronometer is not owned");
        } else if (w[0] == "item") {
            if (!m_app->m_Inventory.HasItem(w[1]))
                return Fail(at, "no item " + w[1]);
        } else if (w[0] == "segment") {
            // m_Played gets a name after the segment's steps have passed, so a segment that failed
            // halfway does not count.
            if (m_Played.count(w[1]) == 0)
                return Fail(at, "segment " + w[1] + " was not played before");
        } else if (w[0] == "state") {
            if (::testing::AssertionResult own = OwnScene(segment, at, w[1]); !own)
                return own;
            TScene* scene = SceneOfState(GetStateOfSceneName(w[1]));
            if (scene == nullptr)
                return Fail(at, "no built scene " + w[1]);
            // Asks the scene for what it would save now, and so compares with the same attributes
            // that ApplyGivenState sets.
            TiXmlElement scratch("Scratch");
            scene->WriteState(&scratch);
            TiXmlElement* inner = scratch.FirstChildElement(scene->Info().innerElement);
            for (size_t i = 2; i < w.size() && inner != nullptr; ++i) {
                const size_t equals = w[i].find('=');
                const std::string name = w[i].substr(0, equals);
                const std::string value = w[i].substr(equals + 1);
                const TiXmlElement* holder =
                    name == "m_iCurState" ? inner->FirstChildElement("HiddenObjectGame") : inner;
                const char* actual = holder != nullptr ? holder->Attribute(name.c_str()) : nullptr;
                // Compared as text, not as numbers: "01" does not match a saved "1". A missing
                // attribute fails too and is reported as such.
                if (actual == nullptr || value != actual)
                    return Fail(at, w[1] + " " + name + " is " + (actual != nullptr ? actual : "missing"));
            }
        } else if (w.size() == 3 && !MemberEquals(w[0], w[2], why)) {
            return Fail(at, why);
        }
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Modes

::testing::AssertionResult WalkFixture::PlayIsolated(const std::string& name)
{
    // Plays one segment by itself. The order is fixed: the earlier segments, the givens the entry
    // needs, the entry, the scene's saved state, the items, then the steps.
    WalkSegment segment;
    if (::testing::AssertionResult loaded = Load(name, segment); !loaded)
        return loaded;
    if (!m_bStarted) {
        StartWalk(m_Options);
        if (HasFatalFailure())
            return ::testing::AssertionFailure() << "start-up failed";
    }
    // Calls itself for the segments this one builds on, and those do the same for theirs. Givens
    // must therefore not form a circle. m_Played is not asked, so a segment named by two others is
    // played twice.
    for (const WalkLine& given : segment.given) {
        if (given.words[0] == "segment") {
            if (::testing::AssertionResult earlier = PlayIsolated(given.words[1]); !earlier)
                return earlier;
        }
    }
    // Taken after the earlier segments have run, since those make their own entries in the report.
    const double gameStart = hxGameTime();
    const long framesStart = m_iFramesStepped;
    const double wallStart = WallSeconds();
    if (::testing::AssertionResult applied = ApplyGivenBeforeEnter(segment); !applied)
        return applied;
    // A state that is already current is not entered a second time, for example after an earlier
    // segment that ended there.
    if (GameApp::GetState() != segment.enterState) {
        m_app->SetState(segment.enterState, false);
        if (GameApp::GetState() != segment.enterState)
            return Fail({&segment, 0}, "state " + std::to_string(segment.enterState) + " was not entered");
    }
    if (::testing::AssertionResult applied = ApplyGivenState(segment); !applied)
        return applied;
    // Comes after the given state, because that ends with loading a whole save, and items added
    // before it would be at the mercy of that load.
    if (::testing::AssertionResult applied = ApplyGivenItems(segment); !applied)
        return applied;
    // One frame lets the game take up what was just set before the first step looks at it.
    Step(1);
    if (::testing::AssertionResult ran = RunSteps(segment); !ran)
        return ran;
    m_Played.insert(name);
    if (::testing::AssertionResult finished = Finish(name, gameStart, framesStart, wallStart); !finished)
        return finished;
    // Looks at the sounds recorded so far, which includes those of the start and of earlier
    // segments unless the record was emptied in between.
    return CheckSounds();
}

::testing::AssertionResult WalkFixture::PlayChain(const std::vector<std::string>& names)
{
    // Plays segments one after another in the same game, so each starts from what the ones before
    // it really left. The first failure ends the chain.
    if (!m_bStarted) {
        StartWalk(m_Options);
        if (HasFatalFailure())
            return ::testing::AssertionFailure() << "start-up failed";
    }
    std::string previous = "the start";
    for (const std::string& name : names) {
        WalkSegment segment;
        if (::testing::AssertionResult loaded = Load(name, segment); !loaded)
            return loaded;
        const Context at{&segment, 0};
        const double gameStart = hxGameTime();
        const long framesStart = m_iFramesStepped;
        const double wallStart = WallSeconds();
        // There are three ways to the next state. Once a segment has been played, the player's own
        // way is taken, by map and exits. Before that, a program start is waited for until it
        // arrives by itself, and otherwise the state is set directly.
        if (GameApp::GetState() != segment.enterState && !m_Played.empty()) {
            if (::testing::AssertionResult travelled = TravelTo(at, segment.enterState); !travelled)
                return ::testing::AssertionFailure()
                       << "from " << previous << " to " << name << ": " << travelled.message();
        } else if (GameApp::GetState() != segment.enterState && m_Options.programStart) {
            if (::testing::AssertionResult waited = WaitUntil(
                    at, [&] { return GameApp::GetState() == segment.enterState; },
                    "state " + std::to_string(segment.enterState));
                !waited)
                return waited;
        } else if (GameApp::GetState() != segment.enterState) {
            m_app->SetState(segment.enterState, false);
        }
        // The common check for all three ways. SetState reports nothing itself, so an entry that
        // did not happen shows up here.
        if (GameApp::GetState() != segment.enterState)
            return Fail(at, "not in state " + std::to_string(segment.enterState) + " after " + previous);
        if (::testing::AssertionResult checked = CheckGiven(segment); !checked)
            return checked;
        if (::testing::AssertionResult ran = RunSteps(segment); !ran)
            return ran;
        m_Played.insert(name);
        previous = name;
        if (::testing::AssertionResult finished = Finish(name, gameStart, framesStart, wallStart); !finished)
            return finished;
    }
    return CheckSounds();
}

::testing::AssertionResult WalkFixture::CheckSounds()
{
    // A recorded sound needs a row in the table and a file in the group store. The recorder plays
    // nothing, so a wrong name or a lost file would otherwise go unnoticed.
    for (const std::string& name : m_pSounds->Played()) {
        const auto rows = SoundEffectRows();
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const TSoundEffectRow& r) { return r.id == name; });
        if (row == rows.end())
            return ::testing::AssertionFailure() << "sound " << name << " is not in the sound-effect table";
        if (Glim::GroupFileStore::FindEntry("sounds\\" + std::string(row->path)) < 0)
            return ::testing::AssertionFailure() << "sound " << name << ": no file sounds\\" << row->path;
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Steps

::testing::AssertionResult WalkFixture::RunSteps(const WalkSegment& segment)
{
    (void)NewHintPaths();
    // The hint paths from before the first step have just been marked as seen, so what turns up in
    // the loop was caused by a step.
    for (const WalkLine& step : segment.steps) {
        const Context at{&segment, step.line};
        // With the check off the scene stays null, and the work query and the facts are not
        // computed. The empty name would also make CheckWorkReported pass at once.
        TScene* scene = m_bCheckEveryHint ? CurrentScene() : nullptr;
        std::vector<int> walk;
        // Asked before the step, together with the facts. Afterwards it can be told whether a step
        // made progress that the scene had not announced.
        const bool work = scene != nullptr && scene->HasSomethingToDo(walk, 0);
        const std::string facts = scene != nullptr ? WorkFacts(*scene) : "";
        const std::string name = scene != nullptr ? scene->SceneName() : "";
        if (::testing::AssertionResult done = RunStep(at, step.words); !done)
            return done;
        if (m_bCheckEveryHint) {
            if (::testing::AssertionResult pointed = CheckHintPaths(at, NewHintPaths()); !pointed)
                return pointed;
            if (::testing::AssertionResult reported = CheckWorkReported(at, step.words, name, work, facts);
                !reported)
                return reported;
        }
        // The hook gets the step as one line, its words joined by single spaces, so the spacing of
        // the script is not kept. It runs before the closing frame of the step.
        if (m_AfterStep) {
            std::string line;
            for (const std::string& word : step.words)
                line += (line.empty() ? "" : " ") + word;
            if (::testing::AssertionResult after = m_AfterStep(line); !after)
                return Fail(at, after.message());
        }
        // The game gets at least one frame between two steps, so a press is dealt with before the
        // next step looks at the result.
        Step(1);
    }
    return ::testing::AssertionSuccess();
}

// Finds paths shown since the last call by comparing start times: index 0 is the hint's path,
// index 1 its drag path. Finding one also marks it as seen, so a second call right after gives an
// empty list. Callers that ignore the result do so to discard old paths.
std::vector<WalkFixture::HintPath> WalkFixture::NewHintPaths()
{
    const THintManager& hints = m_app->m_HintManager;
    const double starts[2] = {hints.m_fHintStartTime, hints.m_fDragStartTime};
    const float* points[2] = {hints.m_HintTarget, hints.m_DragTarget};
    std::vector<HintPath> paths;
    for (int path = 0; path < 2; ++path) {
        if (starts[path] == m_fHintSeen[path])
            continue;
        m_fHintSeen[path] = starts[path];
        const int x = static_cast<int>(points[path][0]);
        const int y = static_cast<int>(points[path][1]);
        // The widgets are looked up now and kept with the path, since the layout may have changed
        // by the time somebody checks it.
        paths.push_back({x, y, ClickableAt(x, y)});
    }
    return paths;
}

::testing::AssertionResult WalkFixture::CheckHintPaths(const Context& at, const std::vector<HintPath>& paths)
{
    // Demands just that something at the point can be clicked. Whether it is the right widget is
    // decided in ExpectHint and PressHint. An empty list passes.
    for (const HintPath& path : paths) {
        if (path.widgets.empty())
            return Fail(at, "the hint points at " + std::to_string(path.x) + "," + std::to_string(path.y) +
                                ", where no shown widget answers a click");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::WaitClickable(const Context& at, const std::string& name)
{
    // The position is thrown away. ClickWidget looks it up again, as the widget may have moved by
    // then.
    int x = 0;
    int y = 0;
    return WaitUntil(at, [&] { return static_cast<bool>(CentreOf(name, x, y)); }, name + " to be clickable");
}

::testing::AssertionResult WalkFixture::SaveAndReload(const Context& at)
{
    // Remembered before leaving, because the step counts as done when the loaded save brings the
    // game back to this same state.
    const TGameState state = GameApp::GetState();
    // The fast menu's exit: the fade-out, the profile saved, the main menu.
    if (::testing::AssertionResult clicked = ClickWidget(at, "GAMEMENU_menu_button"); !clicked)
        return clicked;
    if (::testing::AssertionResult shown = WaitClickable(at, "FASTMENU_exit"); !shown)
        return shown;
    if (::testing::AssertionResult clicked = ClickWidget(at, "FASTMENU_exit"); !clicked)
        return clicked;
    if (::testing::AssertionResult menu =
            WaitUntil(at, [] { return GameApp::GetState() == STATE_MAIN_MENU; }, "the main menu");
        !menu)
        return menu;
    // Continue: Play loads the save. The menu ignores Play until its fade-in
    // is over; as a player does, Play is clicked again until it answers
    // (its fade-out to the game starts, or the state changes).
    const auto answered = [&] { return GameApp::GetState() != STATE_MAIN_MENU || Playing(kMenuToGame); };
    // The limit is counted in frames, 100 for each second: a limit of 30 allows 3000. Play is
    // clicked at frames 0, 25, 50 and so on, which gives the menu time to react before the next
    // press.
    for (int frame = 0; !answered(); ++frame) {
        if (frame >= static_cast<int>(m_fWaitLimit * 100.0))
            return Fail(at, "timed out waiting for Play to answer");
        if (frame % 25 == 0) {
            if (::testing::AssertionResult shown = WaitClickable(at, "BUTTON_Play"); !shown)
                return shown;
            if (::testing::AssertionResult clicked = ClickWidget(at, "BUTTON_Play"); !clicked)
                return clicked;
            // Asked again straight after the click, since the wait inside it may have run frames
            // in which an earlier press took effect.
            if (answered())
                break;
        }
        Step(1);
    }
    return WaitUntil(at, [&] { return GameApp::GetState() == state; }, "state " + std::to_string(state));
}

::testing::AssertionResult WalkFixture::ExpectWork(const Context& at, bool work, int flags)
{
    // Compares the scene's own work query with what the script expects. The flags are passed on as
    // they are, and RunStep uses 0 when the script gives none.
    TScene* scene = CurrentScene();
    if (scene == nullptr)
        return Fail(at, "no scene");
    std::vector<int> walk;
    if (scene->HasSomethingToDo(walk, flags) == work)
        return ::testing::AssertionSuccess();
    return Fail(at, scene->SceneName() + (work ? " reports no work" : " reports work"));
}

::testing::AssertionResult WalkFixture::ExpectHint(const Context& at, const std::string& widget)
{
    THintManager& hints = m_app->m_HintManager;
    // In this mode the button does something else than point, so an expectation about a path could
    // not be judged.
    if (hints.m_bSkipMode)
        return Fail(at, "the hint button skips the puzzle here");
    if (::testing::AssertionResult charged = WaitUntil(at, [&] { return hints.IsHintCharged(); }, "the hint");
        !charged)
        return charged;
    (void)NewHintPaths();
    // The window may still hold the text of an earlier press. Just a text that differs from it is
    // quoted in the failure message as what the hint said now.
    const std::string before = m_app->m_HintWindow.HintBoxText;
    std::vector<HintPath> paths;
    if (::testing::AssertionResult pressed = PressHint(at, paths); !pressed)
        return pressed;
    const std::string& text = m_app->m_HintWindow.HintBoxText;
    const std::string said = text.empty() || text == before ? "" : " (\"" + text + "\")";
    // Means that the press must show no path at all. A text in the hint window is allowed.
    if (widget == "none") {
        if (paths.empty())
            return ::testing::AssertionSuccess();
        return Fail(at, "the hint points at " + std::to_string(paths[0].x) + "," + std::to_string(paths[0].y) + " (" +
                            Listed(paths[0].widgets) + ")");
    }
    if (paths.empty())
        return Fail(at, "the hint points nowhere" + said);
    if (::testing::AssertionResult pointed = CheckHintPaths(at, paths); !pointed)
        return pointed;
    // The first path decides. That is the hint's own path if it is new, and the drag path if that
    // is the sole new one. Being among the widgets at the point is enough, as several may overlap
    // there.
    const std::vector<std::string>& found = paths[0].widgets;
    if (std::find(found.begin(), found.end(), widget) == found.end())
        return Fail(at, "the hint points at " + Listed(found) + ", not at " + widget);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::PressHint(const Context& at, std::vector<HintPath>& paths)
{
    // Presses the hint button and checks the answer against the scene's work query. Everything it
    // compares with is read before the click, because the press may change the facts, the text and
    // the layout.
    const THintManager& hints = m_app->m_HintManager;
    TScene* scene = CurrentScene();
    // If this is false the checks below fall away and the method is a plain click that also
    // returns the paths. An uncharged hint or one in skip mode is not expected to point anywhere.
    const bool charged = m_bCheckEveryHint && hints.IsHintCharged() && !hints.m_bSkipMode && scene != nullptr;
    std::vector<int> walk;
    const bool ownWork = charged && scene->HasSomethingToDo(walk, 0);
    // Emptied so that the second query starts from the same blank list as the first. The two
    // differ in their flag: 0 asks about the scene itself, 1 also about what lies behind its
    // entries.
    walk.clear();
    const bool workHere = charged && scene->HasSomethingToDo(walk, 1);
    const std::string facts = ownWork ? SceneFacts(*scene) : "";
    const bool travelOffered = Find(kTravelCode) != nullptr;
    const std::string said = m_app->m_HintWindow.HintBoxText;
    if (::testing::AssertionResult pressed = ClickWidget(at, THintManager::kButton); !pressed)
        return pressed;
    // Handed to the caller as well. As this marks them as seen, the caller cannot fetch them again
    // and has to use this list.
    paths = NewHintPaths();
    // Somewhere: a path to follow, or a step the hint took itself.
    if (ownWork && paths.empty() && SceneFacts(*scene) == facts)
        return Fail(at, scene->SceneName() + " reports work of its own, and the hint press leads nowhere");
    if (!workHere)
        return ::testing::AssertionSuccess();
    // Into the scene: its work is here or behind its own entries.
    if (!travelOffered && Find(kTravelCode) != nullptr)
        return Fail(at, scene->SceneName() + " reports work, and the hint offers to travel away");
    const std::string& text = m_app->m_HintWindow.HintBoxText;
    // The text must also be new: the same sentence left over from an earlier press is not taken
    // for the answer to this one.
    if (text != said && text == hxTranslate("Nothing to do here now..."))
        return Fail(at, scene->SceneName() + " reports work, and the hint says nothing is left here");
    for (const HintPath& path : paths)
        for (const std::string& widget : path.widgets)
            if (IsWayAway(*scene, widget))
                return Fail(at, scene->SceneName() + " reports work, and the hint points away at " + widget);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::CheckWorkReported(const Context& at, const std::vector<std::string>& w,
                                                          const std::string& sceneBefore, bool workBefore,
                                                          const std::string& factsBefore)
{
    // Catches a work query that misses something: it reported no work, yet a player's step changed
    // the facts. If work was reported there is nothing to prove. Steps that merely wait or check
    // are left out, and so is the hint button, whose press may take a step itself.
    static const std::set<std::string> kPlayerSteps = {"click", "click-target", "carry", "use", "chrono"};
    if (workBefore || sceneBefore.empty() || kPlayerSteps.count(w[0]) == 0 || w[1] == THintManager::kButton)
        return ::testing::AssertionSuccess();
    // After a change of scene the facts before and after belong to different scenes and cannot be
    // compared.
    TScene* scene = CurrentScene();
    if (scene == nullptr || scene->SceneName() != sceneBefore)
        return ::testing::AssertionSuccess();
    // A way out is no work there (its leave may start a cut-scene first).
    if (w[1] == "Target_Back")
        return ::testing::AssertionSuccess();
    // Clicking any exit of the scene is treated like going back: it may alter facts on the way out
    // without being work there.
    for (int state = kFirstSceneState; state <= kLastSceneState; ++state)
        if (const char* exit = scene->ExitWidgetTo(state); exit != nullptr && w[1] == exit)
            return ::testing::AssertionSuccess();
    const std::string facts = WorkFacts(*scene);
    if (facts == factsBefore)
        return ::testing::AssertionSuccess();
    return Fail(at, sceneBefore + " had work its work query did not report, so the hint pointed away: " +
                        factsBefore + "-> " + facts);
}

::testing::AssertionResult WalkFixture::Drop(const Context& at)
{
    if (m_app->m_Cursor.GetAttachedItem() == nullptr)
        return Fail(at, "nothing is held");
    // The pointer's position is in layout coordinates and the click wants window coordinates, so
    // the margin is added. This is the reverse of the subtraction in NothingAnswersBeneath.
    RightClickAt(TGameCursor::GetMouseX() + hxScreenMarginX(), TGameCursor::GetMouseY());
    return WaitUntil(at, [&] { return m_app->m_Cursor.GetAttachedItem() == nullptr; }, "the held item to go home");
}

::testing::AssertionResult WalkFixture::ClickWidget(const Context& at, const std::string& name)
{
    // Success means that the press was sent to a widget that answers, not that it had the effect
    // wanted. The effect is for a later wait or expect step to check.
    int x = 0;
    int y = 0;
    if (::testing::AssertionResult found = WaitAnswering(at, name, x, y); !found)
        return Fail(at, found.message());
    ClickAt(x, y);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkFixture::WaitAnswering(const Context& at, const std::string& name, int& x, int& y)
{
    // A player presses once the screen answers: a change of page or screen
    // (a search's end, a page's slide) holds the mouse until it has run.
    // The press is meant for the screen the step waited on: a change that
    // ends on another screen (a solved puzzle's return) fails the step
    // rather than pressing the next screen's widget of that name.
    const TGameScreen* screen = m_app->GetCurrentScreen();
    const int state = GameApp::GetState();
    // The wait also ends when no change of layout is running any more. A widget that is simply not
    // there therefore fails right away, with the reason from the last CentreOf, instead of using
    // up the time limit.
    if (::testing::AssertionResult waited = WaitUntil(
            at, [&] { return CentreOf(name, x, y) || !g_pLayoutManager->IsChanging(); }, name + " to answer");
        !waited)
        return waited;
    if (m_app->GetCurrentScreen() != screen || GameApp::GetState() != state)
        return Fail(at, "the screen changed from state " + std::to_string(state) + " to " +
                            std::to_string(GameApp::GetState()) + " while " + name + " was held");
    return CentreOf(name, x, y);
}

::testing::AssertionResult WalkFixture::WaitUntil(const Context& at, const std::function<bool()>& done,
                                                  const std::string& what)
{
    // The limit is turned into frames at 100 per second, so 5.0 gives 500. It does not depend on
    // how fast the machine runs.
    const int frames = static_cast<int>(m_fWaitLimit * 100.0);
    for (int i = 0; i < frames; ++i) {
        // Asked before stepping, so a condition that already holds costs no frame.
        if (done())
            return ::testing::AssertionSuccess();
        Step(1);
    }
    // The last frame of the loop was not looked at yet, so the condition gets one more chance.
    if (done())
        return ::testing::AssertionSuccess();
    return Fail(at, "timed out waiting for " + what);
}

std::string WalkFixture::TrailerSkipWidget()
{
    // Tries two widget names and returns the one that is visible and whose click callback is the
    // skip. A button that shows but has no such callback yet is passed over. An empty text means
    // there is none.
    for (const char* candidate : {"TrailerSkip", "TrailerSkipBtn"}) {
        if (hxWidget* widget = Find(candidate); widget != nullptr && Visible(widget)) {
            std::string callback;
            widget->GetProperty("OnClickCallback", callback);
            if (callback.rfind("TrailerSkipBtn", 0) == 0)
                return candidate;
        }
    }
    return {};
}

::testing::AssertionResult WalkFixture::TravelTo(const Context& at, int state)
{
    // Travels as a player does. The map is used to reach the main scene, and for a sub-screen the
    // way then leads through the parent scene's exit into it.
    if (::testing::AssertionResult shown = WaitSceneShown(at); !shown)
        return shown;
    TScene* target = SceneOfState(state);
    int mainState = state;
    if (target != nullptr && target->IsSubScreen())
        mainState = target->Info().parent;
    // In the right main scene already, the map is not opened, and just the way into a sub-screen
    // may remain.
    if (GameApp::GetState() != mainState) {
        int x = 0;
        int y = 0;
        if (::testing::AssertionResult map = WaitAnswering(at, kMapButton, x, y); !map)
            return Fail(at, "the map cannot reach state " + std::to_string(mainState) + " (" + map.message() + ")");
        ClickAt(x, y);
        Step(40);
        char name[32];
        // The number has two digits: map scene 2 gives "MAP_Target_Screen_02". It comes from
        // GetMapSceneOfState and need not equal the state's number.
        std::snprintf(name, sizeof name, "MAP_Target_Screen_%02d", GetMapSceneOfState(mainState));
        // Looks for the target first and turns to another floor just if it does not answer. The
        // loop ends without a look at the last floor, which the check after it makes up for.
        for (const char* floor : {"MAP_floor1_button", "MAP_floor2_button", "MAP_floorB_button"}) {
            if (CentreOf(name, x, y))
                break;
            if (CentreOf(floor, x, y)) {
                ClickAt(x, y);
                Step(40);
            }
        }
        if (::testing::AssertionResult shown = CentreOf(name, x, y); !shown)
            return Fail(at, "the map cannot reach state " + std::to_string(mainState) + " (" + shown.message() + ")");
        ClickAt(x, y);
        if (::testing::AssertionResult waited =
                WaitUntil(at, [&] { return GameApp::GetState() == mainState; }, "state " + std::to_string(mainState));
            !waited)
            return waited;
        Step(10);
    }
    if (mainState != state) {
        TScene* parent = SceneOfState(mainState);
        // The parent names the widget that leads into the sub-screen. Without a parent scene or
        // such a widget the step fails here, before anything is clicked.
        const char* exit = parent != nullptr ? parent->ExitWidgetTo(state) : nullptr;
        if (exit == nullptr)
            return Fail(at, "no way from state " + std::to_string(mainState) + " into " + std::to_string(state));
        if (::testing::AssertionResult shown = WaitSceneShown(at); !shown)
            return shown;
        if (::testing::AssertionResult clicked = ClickWidget(at, exit); !clicked)
            return clicked;
        return WaitUntil(at, [&] { return GameApp::GetState() == state; }, "state " + std::to_string(state));
    }
    return ::testing::AssertionSuccess();
}

void WalkFixture::ScrollBarTo(const std::string& item)
{
    // Left first, then right, a page at a time, until the item shows.
    int x = 0;
    int y = 0;
    // Turns 0 to 9 go left and 10 to 19 right, with 30 frames for the bar to move. An arrow that
    // does not answer just costs the wait. Giving up is silent, and the click that follows reports
    // the missing item.
    for (int turn = 0; turn < 20 && !CentreOf(item, x, y); ++turn) {
        const char* arrow = turn < 10 ? "GAMEMENU_LArrow" : "GAMEMENU_RArrow";
        if (CentreOf(arrow, x, y))
            ClickAt(x, y);
        Step(30);
    }
}

void WalkFixture::StepUntilFadedIn()
{
    // Stops after 1000 frames without a word, so a fade-in that hangs does not hang the test.
    // Steps use WaitSceneShown instead, which reports a failure.
    for (int frame = 0; frame < 1000 && Playing(TScene::kFadeIn); ++frame)
        Step(1);
}

::testing::AssertionResult WalkFixture::WaitSceneShown(const Context& at)
{
    return WaitUntil(at, [] { return !Playing(TScene::kFadeIn); }, "the scene to fade in");
}

::testing::AssertionResult WalkFixture::RunStep(const Context& at, const std::vector<std::string>& w)
{
    // The first word picks the step and the rest are its arguments, read by position. Words that
    // just make the line readable, such as the one between item and target, are skipped by index.
    const std::string& k = w[0];
    std::string why;
    // A player acts with the mouse on what has appeared: a scene fading in
    // holds it.
    const bool byMouse = k == "click" || k == "click-target" || k == "carry" || k == "use" || k == "chrono" ||
                         k == "close-zoom" || k == "save-reload" || k == "drop" ||
                         k == "find-all" || k == "skip-trailer" || (k == "expect" && w[1] == "hint");
    // Steps that do not use the mouse, such as wait or most expects, are let through during a
    // fade-in, so a script can look at it while it runs.
    if (byMouse) {
        if (::testing::AssertionResult shown = WaitSceneShown(at); !shown)
            return shown;
    }
    if (k == "click") {
        // An item in the bar is scrolled into sight first, as for "use".
        if (w[1].rfind("inventory_", 0) == 0)
            ScrollBarTo(w[1]);
        // The hint button is checked here as well as by RunSteps, because PressHint marks the
        // paths as seen and RunSteps would find none.
        if (w[1] == THintManager::kButton && m_bCheckEveryHint) {
            // Paths of earlier steps are checked first; the press's by RunSteps.
            if (::testing::AssertionResult pointed = CheckHintPaths(at, NewHintPaths()); !pointed)
                return pointed;
            std::vector<HintPath> paths;
            if (::testing::AssertionResult pressed = PressHint(at, paths); !pressed)
                return pressed;
            return CheckHintPaths(at, paths);
        }
        return ClickWidget(at, w[1]);
    }
    if (k == "click-target") {
        THiddenObjectGame* scene = m_app->GetCurrentScreen() != nullptr ? m_app->GetCurrentScreen()->GetHiddenObjectGame() : nullptr;
        // A widget no longer among the scene's targets makes the step pass without a click. The
        // same script thus works whether or not the target was dealt with before.
        const bool listed = scene != nullptr && std::any_of(scene->m_TargetObjects.begin(), scene->m_TargetObjects.end(),
                                                            [&](const t_target_object& t) { return t.widgetName == w[1]; });
        return listed ? ClickWidget(at, w[1]) : ::testing::AssertionSuccess();
    }
    if (k == "carry") {
        if (::testing::AssertionResult first = ClickWidget(at, w[1]); !first)
            return first;
        // The frame in between lets the game pick up the first widget before the second press
        // comes. "use" below does the same, after scrolling the bar to the item.
        Step(1);
        return ClickWidget(at, w[3]);
    }
    if (k == "use") {
        ScrollBarTo(w[1]);
        if (::testing::AssertionResult item = ClickWidget(at, w[1]); !item)
            return item;
        Step(1);
        return ClickWidget(at, w[3]);
    }
    if (k == "chrono") {
        if (::testing::AssertionResult button = ClickWidget(at, kChronoButton); !button)
            return button;
        Step(1);
        return ClickWidget(at, w[2]);
    }
    if (k == "close-zoom") {
        // A close-up opened at once (reopened on entry) has its close button
        // armed without an opening having ended: the button's callback says.
        for (TZoomScreenFrame* frame : {m_app->m_pMiniZoomFrame.get(), m_app->m_pZoomFrame.get()}) {
            hxWidget* button = Find(frame->m_sCloseButton.c_str());
            std::string callback;
            if (button != nullptr)
                button->GetProperty("OnClickCallback", callback);
            // All three have to hold: the frame is at rest, its button has a callback, and the
            // button shows. The mini frame is asked first, so it is the one closed when both are
            // open.
            if (!frame->IsAnimating() && !callback.empty() && Visible(button))
                return ClickWidget(at, frame->m_sCloseButton);
        }
        return Fail(at, "no close-up is open");
    }
    if (k == "travel") {
        return TravelTo(at, std::stoi(w[1]));
    }
    if (k == "save-reload")
        return SaveAndReload(at);
    if (k == "drop")
        return Drop(at);
    if (k == "type") {
        // Typed into the focused edit field, a character at a time.
        m_app->TestWindows().Text(m_app->MainWindow(), w[1]);
        Turns();
        return ::testing::AssertionSuccess();
    }
    if (k == "find-all") {
        THiddenObjectGame* scene = m_app->GetCurrentScreen() != nullptr ? m_app->GetCurrentScreen()->GetHiddenObjectGame() : nullptr;
        if (scene == nullptr)
            return Fail(at, "no scene");
        // The size is read anew each round, since finding an object may change the list while the
        // loop runs.
        for (size_t e = 0; e < scene->m_HiddenObjects.size(); ++e) {
            for (int i = 0; i < scene->m_HiddenObjects[e].count && i < t_hidden_object::kMaxInstances; ++i) {
                // A copy, so the widget's name stays valid if the click below changes the list it
                // came from.
                const t_hidden_object::Instance instance = scene->m_HiddenObjects[e].instances[i];
                if (!instance.bAccesible || !instance.bVisible || instance.bFound)
                    continue;
                if (::testing::AssertionResult clicked = ClickWidget(at, instance.widget); !clicked)
                    return clicked;
                // The next object is not clicked until the fly-out of this one is over.
                if (::testing::AssertionResult waited =
                        WaitUntil(at, [&] { return !scene->IsFoundAnimationPending(); }, "the fly-out");
                    !waited)
                    return waited;
                if (m_AfterFind) {
                    if (::testing::AssertionResult after = m_AfterFind(); !after)
                        return Fail(at, after.message());
                }
                // The list may have become shorter during the wait. The inner loop's condition
                // reads entry e again, so it has to be left before that entry is missing.
                if (e >= scene->m_HiddenObjects.size())
                    break;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (k == "skip-trailer") {
        const std::string skip = TrailerSkipWidget();
        if (skip.empty())
            return Fail(at, "no trailer skip button shows");
        return ClickWidget(at, skip);
    }
    if (k == "wait") {
        if (w[1] == "hint")
            return WaitUntil(at, [&] { return m_app->m_HintManager.IsHintCharged(); }, "the hint");
        if (w[1] == "anim")
            return WaitUntil(at, [&] { return !Playing(w[2]); }, "the end of " + w[2]);
        if (w[1] == "state") {
            const int state = std::stoi(w[2]);
            return WaitUntil(at, [&] { return GameApp::GetState() == state; }, "state " + w[2]);
        }
        // Advances the game by a fixed time, as in "wait 2 s", while "wait 5 frames" below counts
        // frames. Neither has a condition, so they cannot time out.
        if (w.size() == 3 && w[2] == "s") {
            AdvanceGameTime(std::stoi(w[1]));
            return ::testing::AssertionSuccess();
        }
        if (w.size() == 3 && w[2] == "frames") {
            Step(std::stoi(w[1]));
            return ::testing::AssertionSuccess();
        }
        // Checked once beforehand, so that a misspelt member fails at once instead of at the end
        // of the time limit. In "wait a.b == 1" word 1 is the path and word 3 the value.
        if (FindSceneMember(w[1]).value == nullptr)
            return Fail(at, "no member " + w[1]);
        return WaitUntil(at, [&] { return MemberEquals(w[1], w[3], why); }, w[1] + " == " + w[3]);
    }
    if (k == "expect") {
        if (w[1] == "chrono")
            return m_app->m_bSSPresent ? ::testing::AssertionSuccess() : Fail(at, "the chronometer is not owned");
        if (w[1] == "state")
            return GameApp::GetState() == std::stoi(w[2]) ? ::testing::AssertionSuccess()
                                                         : Fail(at, "expected state " + w[2]);
        // A third word gives the flags for the query: "expect work 1" asks with 1 and "expect
        // work" with 0.
        if (w[1] == "work" || w[1] == "no-work")
            return ExpectWork(at, w[1] == "work", w.size() == 3 ? std::stoi(w[2]) : 0);
        if (w[1] == "hint")
            return ExpectHint(at, w[2]);
        if (w[1] == "held") {
            hxWidget* held = m_app->m_Cursor.GetAttachedItem();
            const std::string name = held != nullptr ? held->GetName() : "nothing";
            return name == w[2] ? ::testing::AssertionSuccess() : Fail(at, name + " is held");
        }
        if (w[1] == "item" && w.size() == 5) {
            // A stacking item counts its pieces ("inventory_coin_cnt1", ...).
            int count = 0;
            // For "inventory_coin" this counts "inventory_coin" and "inventory_coin_cnt1" but not
            // "inventory_coins", as a longer name has to go on with "_cnt".
            for (const t_inventory_item& item : m_app->m_Inventory.GetItems())
                if (item.inventoryWidgetName == w[2] || item.inventoryWidgetName.rfind(w[2] + "_cnt", 0) == 0)
                    ++count;
            return count == std::stoi(w[4]) ? ::testing::AssertionSuccess()
                                            : Fail(at, "item " + w[2] + " counts " + std::to_string(count));
        }
        if (w[1] == "item") {
            // The number of words decides: three ask for the item to be there, and a fourth turns
            // the question round, whatever the word is.
            const bool absent = w.size() == 4;
            return m_app->m_Inventory.HasItem(w[2]) != absent
                       ? ::testing::AssertionSuccess()
                       : Fail(at, "item " + w[2] + (absent ? " is held" : " is not held"));
        }
        // What is left is a member comparison, with the path in word 1 and the value in word 3.
        // Unlike the wait on a member it looks once and does not step.
        return MemberEquals(w[1], w[3], why) ? ::testing::AssertionSuccess() : Fail(at, why);
    }
    return Fail(at, "unknown step " + k);
}

} // namespace SceneTest
