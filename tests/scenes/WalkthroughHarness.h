#pragma once

// The walkthrough runner: a fixture over the scene harness that plays
// segment scripts (tests/scenes/walkthrough/README.md) on the real scene
// classes and the whole demo data, generated once per test binary
// (support/DemoDataCache.h). A segment plays alone (isolation: its `given` lines
// applied, its state entered) or in story order (chain: from a new ordinary
// profile, travelling between segments, `given` lines only checked).
// Frames are not drawn. A failure names the segment, the line and the
// state; after a segment every sound played must be in the sound-effect
// table with its file in the data.

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "WalkthroughScript.h"
#include "gameplay/SceneHarness.h"
#include "support/DemoDataCache.h"

class TScene;

namespace SceneTest {

struct WalkOptions {
    uint32_t seed = 1;
    int width = 1024;
    // Not empty: the run is recorded into this file ("-record -demofile=").
    std::string recordFile = {};
    // The current player; "" for a new profile (the menu asks for a name).
    std::string player = "Bob";
    // More command-line switches ("-screen", "118").
    std::vector<std::string> arguments = {};
    // The program's own start, as a replay goes through it: the loading
    // step's end at the first update, the logos, the menu's preload and its
    // press, the sound-device check; the first segment waits for its state
    // instead of entering it.
    bool programStart = false;
    // The test window system's desktop, when not its own 1024 x 768, and
    // the game full screen on it rather than in a window.
    std::optional<Platform::Size> desktop = {};
    bool fullScreen = false;
};

// What a segment took: game time, frames stepped, wall time.
struct WalkReport {
    std::string name;
    double gameSeconds = 0.0;
    long frames = 0;
    double wallSeconds = 0.0;
};

// The facts a player's work changes: the scene's story facts as its save
// element writes them, without the open close-ups, the running search's and
// the skip's clocks and the version.
std::string WorkFacts(TScene& scene);

class WalkFixture : public SceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up over the laid demo data with the built scene classes (and
    // whatever the test registered in RegisterClasses), player "Bob"; no
    // state entered.
    void StartWalk(const WalkOptions& options = {});
    // The classes registered before the application builds its scenes.
    virtual void RegisterClasses();
    // A new game, no state entered: the first call starts up (StartWalk)
    // with recording music and ambience players; later calls reset the game
    // and its save document as the menu's new game does and forget the
    // sounds played so far.
    void NewGame();
    // What the recording players were last asked for; every music track.
    int Music();
    int Ambience();
    std::vector<int>& Tracks();

    // Segment loading: from the walkthrough folder, unless the test put a
    // text under the name into m_Scripts.
    ::testing::AssertionResult Load(const std::string& name, WalkSegment& segment);
    // One segment alone: `given segment` first, members and chrono before
    // the enter, the enter with its `given state`, items, then the steps.
    ::testing::AssertionResult PlayIsolated(const std::string& name);
    // The segments in order from where the game is; between segments a
    // travel to the next one's state when it is not current.
    ::testing::AssertionResult PlayChain(const std::vector<std::string>& names);
    // Every sound played so far is in the table with its file in the data.
    ::testing::AssertionResult CheckSounds();

    // A fresh run: the game stopped and its classes cleared, the next
    // start on a new, empty save folder.
    void Restart();
    // The street (state 12) of the current game as a player first meets
    // it, the tutorial off: its fade-in, its trailer skipped, its task
    // banner closed.
    void EnterTheStreet();
    // The lines of a walkthrough segment's file before the last one that
    // reads `step` (`line` > 0: before that line, which must read it); none
    // when no line does.
    static std::optional<std::string> SegmentBefore(const std::string& segment, const std::string& step,
                                                    int line = 0);
    // Steps until the current scene has faded in: it holds the mouse until
    // then.
    void StepUntilFadedIn();
    // The widget's ancestor that hangs under the screen widget (or under
    // the tree, for one outside it).
    Glim::Widget* TopLevel(Glim::Widget* widget);
    // The start (game time) of the scene's fade-out while it plays: a press
    // that starts one, or starts it again, changes it.
    static std::optional<double> FadeOutStart();
    // What a player tries on whatever lies beneath something that holds the
    // mouse: game time standing still, the mouse moved onto the centre of
    // every shown widget inside the picture that `beneath` picks and that
    // would answer the mouse (MouseProbes.h), and pressed there where no
    // widget in front of them takes the press. Nothing may answer: no
    // hover, no change of the pointer, no change of state or fade-out
    // begun, of the scene's
    // story facts or open close-ups, no layout loaded or unloaded, no
    // sound, nothing on the pointer. `tried` counts the points.
    ::testing::AssertionResult NothingAnswersBeneath(const std::function<bool(Glim::Widget*)>& beneath, int& tried);

    // Once the loop has ended (the menu's exit), what the program does
    // after it: the loop's end, then the settings written. Returns the hash
    // of a frame drawn whole at the loop's end, as the replay program
    // prints it.
    std::string EndProgram();

    std::map<std::string, std::string> m_Scripts;
    std::set<std::string> m_Played;
    // One line a segment played, in order.
    std::vector<WalkReport> m_Report;
    // Asked after every segment played (chain or isolation); a failure
    // stops the play.
    std::function<::testing::AssertionResult(const std::string&)> m_AfterSegment;
    // Asked after every step played, with the step's line as written; a
    // failure stops the play.
    std::function<::testing::AssertionResult(const std::string&)> m_AfterStep;
    // Asked after each object `find-all` found, once its flight has landed.
    std::function<::testing::AssertionResult()> m_AfterFind;
    WalkOptions m_Options;
    // The items an isolation run was given, as a replay adds them: "<update
    // after which> <item>...", "" when none.
    std::string m_GivenItems;
    // The wait limit in game seconds.
    double m_fWaitLimit = 120.0;
    // After every step, a hint the step started must point at a shown
    // widget that answers a click (`expect hint` always checks); a hint
    // pressed while the scene reports work of its own must point somewhere,
    // and while it or its sub-screens report work, into the scene: never at
    // a way to a neighbour, never the travel offer or the word that nothing
    // is left here. A player's step that does work in the current scene
    // (changes its story facts) must find the scene's own work query
    // reporting work before it: the hint follows that query.
    bool m_bCheckEveryHint = false;

    // The inventory bar scrolled until the item's widget shows (if it can).
    void ScrollBarTo(const std::string& item);

private:
    struct Context {
        const WalkSegment* segment;
        int line;
    };
    ::testing::AssertionResult Fail(const Context& at, const std::string& why);
    ::testing::AssertionResult OwnScene(const WalkSegment& segment, const Context& at, const std::string& scene);
    ::testing::AssertionResult ApplyGivenBeforeEnter(const WalkSegment& segment);
    ::testing::AssertionResult ApplyGivenState(const WalkSegment& segment);
    ::testing::AssertionResult ApplyGivenItems(const WalkSegment& segment);
    ::testing::AssertionResult CheckGiven(const WalkSegment& segment);
    ::testing::AssertionResult RunSteps(const WalkSegment& segment);
    ::testing::AssertionResult RunStep(const Context& at, const std::vector<std::string>& w);
    ::testing::AssertionResult TravelTo(const Context& at, int state);
    ::testing::AssertionResult WaitUntil(const Context& at, const std::function<bool()>& done, const std::string& what);
    ::testing::AssertionResult ClickWidget(const Context& at, const std::string& name);
    // Waits while a change holds the mouse from the widget; then whether it
    // is shown and topmost at its centre (x, y).
    ::testing::AssertionResult WaitAnswering(const Context& at, const std::string& name, int& x, int& y);
    // Waits until the current scene has faded in: until then it holds the
    // mouse.
    ::testing::AssertionResult WaitSceneShown(const Context& at);
    // Waits until the widget is shown and topmost at its centre.
    ::testing::AssertionResult WaitClickable(const Context& at, const std::string& name);
    // The fast menu's exit to the main menu (the profile saved), then its
    // Play, which loads the save back into the state the exit left.
    ::testing::AssertionResult SaveAndReload(const Context& at);
    // The current scene's work query with `flags`.
    ::testing::AssertionResult ExpectWork(const Context& at, bool work, int flags);
    // The hint button pressed once charged; the first path it starts (the
    // point, else the drag) lies on `widget`, or none starts ("none").
    ::testing::AssertionResult ExpectHint(const Context& at, const std::string& widget);
    // The right click at the pointer, and the held item gone home.
    ::testing::AssertionResult Drop(const Context& at);
    // A hint path started since the last look: its point and the widgets a
    // player can click there (shown, not deaf, a click callback set).
    struct HintPath {
        int x;
        int y;
        std::vector<std::string> widgets;
    };
    std::vector<HintPath> NewHintPaths();
    ::testing::AssertionResult CheckHintPaths(const Context& at, const std::vector<HintPath>& paths);
    // The hint button clicked; `paths` the paths the press started. With
    // m_bCheckEveryHint, a charged press (no puzzle's skip) while the scene
    // reports work of its own must start one or take a step itself (the
    // scene's saved facts change).
    ::testing::AssertionResult PressHint(const Context& at, std::vector<HintPath>& paths);
    // The step did work the current scene's work query did not report
    // before it (m_bCheckEveryHint).
    ::testing::AssertionResult CheckWorkReported(const Context& at, const std::vector<std::string>& w,
                                                 const std::string& sceneBefore, bool workBefore,
                                                 const std::string& factsBefore);
    // "Scene.member" compared with a value text of its type; `why` set when
    // the member is missing or the text is no value of its type.
    bool MemberEquals(const std::string& path, const std::string& value, std::string& why);
    bool SetMember(const std::string& path, const std::string& value, std::string& why);
    // The widget name of the running trailer's skip button; "" when none.
    std::string TrailerSkipWidget();
    ::testing::AssertionResult Finish(const std::string& name, double gameStart, long framesStart,
                                      double wallStart);
    bool m_bStarted = false;
    int m_iRestarts = 0;
    // The start times of the hint's two paths at the last look.
    double m_fHintSeen[2] = {0.0, 0.0};
};

} // namespace SceneTest
