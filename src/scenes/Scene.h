#pragma once

// TScene: the shared base of every scene class (main scene, close-up
// screen, puzzle screen, hidden-object screen). A scene fills tables — its
// identity (TSceneInfo), close-ups, click targets, exits, pickables,
// usables, tester items, loops, trailers, the members it saves and the
// animations it saves — and overrides the hooks where its own rules are;
// the base runs the enter, update, leave, save and load sequences, the
// close-up protocol, the exits, the hint pattern, the work query, the
// puzzle frame and the leave to the main menu over them.
//
// Bases in this order, as the state machine, the hint manager, the
// inventory and the in-game menu expect: THiddenObjectGame, TGameScreen,
// TInGameMenuListener. The object is not copied or moved: the bound member
// and callback tables hold addresses into it.
//
// Data may be missing: widgets a scene acts on are looked up through
// SceneWidget, which records the miss and lets the caller skip; an
// animation that is missing runs its end action at once.
//
// Main thread only. See src/scenes/README.md for writing a scene.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "game/GameScreen.h"
#include "game/GameState.h"
#include "game/SceneMembers.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/InGameMenuListener.h"
#include "gameplay/RandomEventList.h"
#include "gameplay/Trailer.h"

class GameApp;
class TiXmlElement;
class TZoomScreenFrame;
class hxAnimationContainer;

enum class TSceneKind { Main, Puzzle, HiddenObject };

// Where the enter sequence starts the scene's looping animations: before
// the saved state is loaded (the first eight scenes) or after it.
enum class TEnterSteps { LoopsBeforeLoad, LoopsAfterLoad };

// What a scene is: one constexpr record per class.
struct TSceneInfo {
    TGameState state = 0;
    // The source file with its extension ("Screen_09.cpp"): the messages'
    // section is its base name + "_msg", the file strings' its base name.
    const char* sourceFile = "";
    TSceneKind kind = TSceneKind::Main;
    TEnterSteps steps = TEnterSteps::LoopsAfterLoad;
    // The save elements: outer and inner ("Screen_09State" twice; puzzles
    // "Screen_09P1_State" around "Screen_09P1"). Written as each scene
    // names them, never derived.
    const char* element = "";
    const char* innerElement = "";
    const char* layout = "";
    // Sub-screens: the parent scene's state (the way back, the work walk).
    TGameState parent = 0;
    // The scene whose object runs the hint's last resort; 0 for none.
    TGameState fallback = 0;
    // Tracks started on entry (0: none). Puzzles use 1 and 5 unless set.
    int ambience = 0;
    int music = 0;
    // Main scenes: the task text while m_iCurState is 1. Puzzles: the
    // instruction shown in the instruction stages.
    const char* task = nullptr;
    // LoopsAfterLoad main scenes: the tester's entry also hands over the
    // chronometer (false: it only starts the tutorial).
    bool testerChronometer = true;
    // The stages m_iCurState runs through, 0..lastStage: a save's stage is
    // clamped to them, as the members' ranges bound theirs. With
    // ownStageCheck the scene reads a stage outside them its own way.
    int lastStage = 0;
    bool ownStageCheck = false;
};

// A close-up: its layout, the zoom frame it opens in (1: GameApp's
// m_pZoomFrame on layer 10, 2: m_pMiniZoomFrame on layer 11), its appear
// origin and the animation that keeps it from opening or closing while it
// plays (none: null). Its items are the pickables and usables whose widget
// names begin with "z<k>_".
struct TCloseUp {
    const char* layout = "";
    int frame = 1;
    int originX = 0;
    int originY = 0;
    const char* busyAnimation = nullptr;
};

struct TTargetRow {
    const char* widget;
    int cursorKind;
};

// An exit: a click on the widget with nothing held fades out and enters
// the state. `passName`: the widget's own name goes to ChangeScreen.
struct TExitRow {
    const char* widget;
    TGameState state;
    bool passName = false;
};

struct TPickableRow {
    const char* inventoryId;
    const char* displayName;  // English key for hxGetItemName
    const char* widget;
    const char* particle;     // "" for none
};

struct TUsableRow {
    const char* target;
    const char* item;
    int cursorKind;
};

// A collectible: the widget the player finds, the widget that flies out,
// its number in the collection.
struct TCollectRow {
    const char* widget;
    const char* flyOut;
    int id;
};

// A target that only speaks: a click on the widget with the held condition
// of a click row (kAny, kNothing, kSomething or an item's widget name)
// shows the message, looked up under the scene's source file.
struct TMessageRow {
    const char* widget;
    const char* held;
    const char* text;  // English key
};

// A tester item: inventory id and display name key.
struct TItemRow {
    const char* inventoryId;
    const char* displayName;
};

// A trailer: its folder and id, and what its close brings: an effect, a
// music track (-1: none) and a voice (names "" for none).
struct TTrailerRow {
    const char* folder;  // "screen\Trailer_09_1"
    int id;
    const char* endSound = "";
    int endMusic = -1;
    const char* endVoice = "";
};

// A cut-scene a scene shows over itself with widgets of its own layout (a
// picture over the whole screen, a video): while its animation plays it
// holds the mouse where an embedded trailer's layout lies, so that nothing
// of the scene, its close-ups or the heads-up menu answers; `live` names its
// own widgets that do (its skip button).
struct TCutSceneRow {
    const char* animation;
    std::span<const char* const> live = {};
};

// The puzzle frame's settings: the skip callback, the stages in which the
// instruction shows and the skip button works (m_iCurState in
// instructionFrom..instructionTo), and the timed return.
struct TPuzzleInfo {
    const char* skipCallback = "";
    int instructionFrom = 1;
    int instructionTo = 1;
    float returnDelay = 0.0f;
    TGameState returnState = 0;  // 0: the parent
    bool returnForce = true;
    // The skip refreshes the widgets before it solves.
    bool refreshOnSkip = true;
};

// A scene's tables, all optional.
struct TSceneTables {
    std::span<const TCloseUp> closeUps = {};
    std::span<const TTargetRow> targets = {};
    std::span<const TExitRow> exits = {};
    std::span<const TPickableRow> pickables = {};
    std::span<const TUsableRow> usables = {};
    std::span<const TCollectRow> collects = {};
    std::span<const TMessageRow> messages = {};
    std::span<const TItemRow> testerItems = {};
    std::span<const char* const> loops = {};       // animations started looping
    std::span<const char* const> loopSounds = {};  // effects started looping
    std::span<const char* const> randomEvents = {};  // up to three effect names
    std::span<const TTrailerRow> trailers = {};
    std::span<const TCutSceneRow> cutScenes = {};
    // What a search's found box can show, numbered from 1 (ShowFoundBox).
    std::span<const TItemRow> rewards = {};
    const TPuzzleInfo* puzzle = nullptr;
};

// A member of a scene class for its table: saved rows are the save
// element's attributes in table order, named as the member; every row
// answers the checked lookup. Ints and floats read from a save are clamped
// to low..high when low < high; a float row with high kSkipRange is clamped
// to 0..the player's skip recharge time. Rows are made with the static
// makers, which take members of the scene's bases too:
//   using M = TMemberRow<TScreen_09>;
//   M::Bool("m_bZoom1", &TScreen_09::m_bZoom1), M::Int("m_iDaggerUsed", &TScreen_09::m_iDaggerUsed, 0, 2)
inline constexpr float kSkipRange = -1.0f;

template <class T>
struct TMemberRow {
    const char* name;
    TMemberType type;
    bool T::*b = nullptr;
    int T::*i = nullptr;
    float T::*f = nullptr;
    bool saved = true;
    float low = 0.0f;
    float high = 0.0f;

    static constexpr TMemberRow Bool(const char* name, bool T::*member, bool saved = true)
    {
        return {name, TMemberType::Bool, member, nullptr, nullptr, saved};
    }
    static constexpr TMemberRow Int(const char* name, int T::*member, int low = 0, int high = 0, bool saved = true)
    {
        return {name, TMemberType::Int, nullptr, member, nullptr, saved, static_cast<float>(low),
                static_cast<float>(high)};
    }
    static constexpr TMemberRow Float(const char* name, float T::*member, float low = 0.0f, float high = 0.0f,
                                      bool saved = true)
    {
        return {name, TMemberType::Float, nullptr, nullptr, member, saved, low, high};
    }
};

// A saved animation: its file, its element name, and the end action it is
// restored with (the one the scene plays it with; none: null). Rows save
// and restore in table order; a row with `restoreAfter` is restored right
// after the row of that element name instead.
template <class T>
struct TAnimationRow {
    const char* file;
    const char* element;
    void (T::*end)(hxWidgetEvent*) = nullptr;
    const char* restoreAfter = nullptr;
};

// A click table row: the first row whose widget matches (a trailing '*'
// matches a prefix) and whose held condition holds runs its handler.
// `held`: kAny whatever the cursor holds, kNothing with an empty cursor,
// kSomething with anything on it, else that widget's name held.
template <class T>
struct TClickRow {
    const char* widget;
    const char* held;
    void (T::*handler)(hxWidget* clicked);
};

inline constexpr const char* kAny = nullptr;
inline constexpr const char* kNothing = "";
inline constexpr const char* kSomething = "*";

// A member the scene saves: its attribute, type and the range a read bounds
// it to, as its row gives them (low < high; else none; a float row with
// high kSkipRange: 0..the skip recharge time).
struct TSavedMember {
    const char* name;
    TMemberType type;
    float low;
    float high;
};

class TScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    static constexpr int kMaxCloseUps = 5;
    static constexpr const char* kFadeIn = "screen\\fadeinfadeout\\fadein_animation.xml";
    static constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

    // Registers the close callbacks, the puzzle's skip callback and builds
    // the trailers. The tables must outlive the object (constexpr data).
    TScene(const TSceneInfo& info, const TSceneTables& tables);
    // Unregisters every callback name it registered.
    ~TScene() override;
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    const TSceneInfo& Info() const { return m_Info; }
    // The puzzle frame's settings; null for a scene that is no puzzle.
    const TPuzzleInfo* PuzzleInfo() const { return m_Tables.puzzle; }
    // "Screen_09" for "Screen_09.cpp".
    std::string SceneName() const;
    int SceneId() const { return GetSceneIdOfState(m_Info.state); }

    // --- TGameScreen ---
    void InitOnce() override {}
    void Enter() override;
    std::string UnshownLayout() const override { return m_sUnshownLayout; }
    // Every frame while current: base update, random events, trailers, the
    // timed return, then UpdateScene.
    void UpdateScreen() override;
    void PrepareSave() override { SaveScreenState(); }
    void SaveScreenState() override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    THiddenObjectGame* GetHiddenObjectGame() override { return this; }
    // Runs what the scene started and a screen change would cut off
    // (FinishCutEndings), then saves the scene as the frame does.
    void Leave() override;
    void GoBack() override;
    bool IsSubScreen() override { return m_Info.kind != TSceneKind::Main; }
    void OnFadeInFinished(int event) override;
    int GetScreenId() override { return m_Info.state; }
    TMemberSlot FindMember(std::string_view name) override;

    // --- THiddenObjectGame ---
    bool MakeHintSteps() override;
    void HintRecharged() override;
    void OnClick(hxWidgetEvent* event) override;
    void LoadSceneState(bool flagsOnly) override;
    // The click table, the messages, the exits, the way back and the
    // close-ups' entries, then a move that solved begins its ending.
    void TargetClicked(hxWidget* widget) override;
    void UsableItemApplied(t_usable_object record) override;
    bool HasSomethingToDo(std::vector<int>& visited, int flags) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void CloseAllZooms() override;
    void RefreshSceneWidgets() override { RefreshAll(); }
    // The base's refresh under the name scenes without widgets of their own
    // give as their refresher.
    void RefreshWidgetsDefault() { RefreshWidgets(); }
    void FinishHiddenObjectMode() override;
    void BeginEnding() override;

    // --- TInGameMenuListener: the fade-out, then the profile saved and the
    // main menu. ---
    void LeaveToMainMenu() override;

    // --- The close-up protocol. ---
    // Close-up k (1-based); ignored while its frame animates (animated
    // calls) or its busy animation plays.
    void ShowZoom(int k, bool open, bool animated) { SwitchZoom(k, open, animated, true); }
    bool IsZoomOpen(int k) const;
    // "S<NN>_ZOOM<k>_CLOSE".
    std::string CloseCallbackName(int k) const;
    void OnZoom1Close(hxWidgetEvent*) { ShowZoom(1, false, true); }
    void OnZoom2Close(hxWidgetEvent*) { ShowZoom(2, false, true); }
    void OnZoom3Close(hxWidgetEvent*) { ShowZoom(3, false, true); }
    void OnZoom4Close(hxWidgetEvent*) { ShowZoom(4, false, true); }
    void OnZoom5Close(hxWidgetEvent*) { ShowZoom(5, false, true); }

    // --- Exits. ---
    // The frame's exit: nothing while an item is held (unless `anyHeld`);
    // else the fade-out, then SetState(state). A second exit during the
    // fade-out is dropped unless forced.
    void Exit(TGameState state, const std::string& widget = "", bool force = false, bool anyHeld = false);

    // A screen change never cuts off an ending: a move under way ends
    // (FinishMoves), the end actions of the animations the scene played (the
    // base's echo searches and found objects' flights too) and the ends of
    // its running trailers run at once, and so do the ends
    // those start, until none is pending. The scene's exits do nothing
    // meanwhile (the player's change goes on).
    void FinishCutEndings();

    // --- The puzzle frame. ---
    void OnSkip(hxWidgetEvent* event);
    // The solved routine's shared part: empty task text, a success sound,
    // skip mode left, m_iCurState = `solvedStage`, the solved count; the
    // puzzle's ending begins.
    void PuzzleSolved(int solvedStage);
    // Arms the timed return (the puzzle's delay from now); the puzzle's
    // ending runs until it is due.
    void StartReturn();
    // The timed return `seconds` from now, an ending as StartReturn's, to
    // the puzzle's return state or the parent (`to` 0), or to `to`. It
    // waits while a page lies over the scene (the fast menu, a dialog),
    // while the scene appears and through the fast menu's exit (which saves
    // it): it fires once the scene is its own again.
    void ReturnIn(float seconds, TGameState to = 0);
    bool IsInstructionStage() const;

    // --- A search's found box. ---
    // The found box with reward `reward` (1-based, the tables' rewards)
    // over the running ending; OnFoundBoxClosed(reward) when the player
    // closes it. A save made while it is up shows it again.
    void ShowFoundBox(int reward);

    // --- Helpers for scenes. ---
    // The widget a scene acts on; null with the miss recorded when absent.
    static hxWidget* SceneWidget(const std::string& name);
    // SetProperty on the widget, skipped (miss recorded) when absent.
    static void SetWidget(const std::string& name, const char* property, const std::string& value);
    static void ShowWidget(const std::string& name, bool visible) { SetWidget(name, "Visible", visible ? "1" : "0"); }
    // The digits after `prefix` in `name` as a number in low..high; none
    // for another prefix, no digits, anything after them, or out of range.
    static std::optional<int> NumberAfter(std::string_view name, std::string_view prefix, int low, int high);
    std::string Msg(std::string_view english) const;
    std::string FileString(std::string_view english) const;
    // The message in the hint window, white. What an ending says belongs to
    // its scene: an ending run while the scene is left (FinishCutEndings)
    // shows its message and its open tasks' banner when the scene is back
    // (the end of its next fade-in), never over the next screen; its task
    // line is the scene's entry's to set. A message said while an ending
    // runs, or in the update it begins, is the ending's words: they stay
    // their time on screen (until a press of the player's closes them),
    // and a message of the scene's own meanwhile waits for them; a save
    // made by any way out of the scene but its own exits keeps them for
    // the time they have left.
    void ShowMessage(std::string_view english);
    void SetTask(std::string_view english) const;
    // The task window's banner with the newest open task, moved by dx, dy.
    void ShowNewTask(float dx, float dy);
    // Plays (missing: the end action runs at once). An end action still
    // pending when the scene is left runs then (FinishCutEndings). A saved
    // one-shot animation that the entry restored while it played, played
    // again before the entry's fade-in has ended, goes on from the frame it
    // was restored at, with this end action.
    static hxAnimationContainer* Play(const char* file, std::unique_ptr<ThxFunctorBase> end = nullptr,
                                      bool loop = false);
    static void Sound(const char* name, bool loop = false);
    // Once, `seconds` into the effect: one resumed with the cut-scene it
    // sounds over.
    static void SoundFrom(const char* name, double seconds);
    static void StopSoundEffect(const char* name);
    // Stops the animation when it is loaded (its end action is dropped);
    // never loads it.
    static void StopAnimation(const char* file);
    // One of the animations is loaded and playing.
    static bool AnyPlaying(std::span<const char* const> files);
    // "Visible", "AnimColor", ... on every widget of a loaded layout.
    static void SetLayoutProperty(const char* layout, const char* property, const char* value);
    // The music and ambience tracks (counted from 1; 0 does nothing).
    static void SetMusic(int track);
    static void SetAmbience(int track);
    // The held widget's name; "" with nothing held.
    std::string Held();
    TZoomScreenFrame* Frame(int k) const;
    TTrailer* Trailer(size_t index) const;
    // The widget of the exit to `state`; null when the scene has none.
    const char* ExitWidgetTo(TGameState state) const;
    // The widget is one of the scene's click targets now.
    bool IsTarget(std::string_view widget) const;
    // The m_iCurState of the scene object of another state (a sub-screen's
    // progress); 0 when the state has none.
    static int StageOf(TGameState state);
    // The achievements the scene of `state` earned and left pending are
    // announced, then cleared.
    static void AnnounceAchievements(TGameState state);
    // The scene's ambience track and its random ambient sounds (cleared,
    // added, scheduled): what the enter sequence starts when the phase
    // allows it, and what a scene starts again when its phase comes.
    void StartAmbience();
    // The last item of close-up k is gone: the frame's tail, and the main
    // view's entry "Target_zoom_<k>" is no target any more. Until the tail
    // has closed it, the close-up is saved as closed.
    void CloseUpEmptied(int k);
    // The frame's tail closes close-up k, its entry kept (work is left in
    // it for later); until the tail has closed it, it is saved as closed.
    void CloseUpTail(int k);
    // The hint particles to the widget's centre; a drag hint on from there.
    void PointHintAt(const std::string& widget) const;
    void DragHintTo(const std::string& widget) const;

    // The members its element holds, in their order there.
    std::vector<TSavedMember> SavedMembers() const;
    // The element writer and reader of the save sequence: the inner element
    // under `outer` (the runner writes into a scratch element too).
    virtual void WriteState(TiXmlElement* outer);
    virtual void ReadState(TiXmlElement* outer, bool flagsOnly);

    TRandomEventList m_RandomEvents;
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZoom4 = false;
    bool m_bZoom5 = false;
    float m_fSkipPassedTime = 0.0f;  // puzzles: saved, 0..skip recharge
    float m_fLeaveTime = 0.0f;       // puzzles: game time of the return, 0 none

protected:
    static GameApp& App();
    // Held in the application's bar: a neighbour's work query can ask a
    // scene never entered yet, which has no bar bound to it.
    static bool HasItem(const char* item);
    // A named callback of the scene; the destructor unregisters it.
    void RegisterCallback(const std::string& name, std::unique_ptr<ThxFunctorBase> functor);
    // A chronometer channel of `sounds.size()` echoes (sound n - 1 for echo
    // n) in `folder`; `allFound` runs after the last echo's animations, and
    // when the channel's end has played the chronometer is applied
    // (UseChronometer, then the channel closes). `closeUp`: the close-up the
    // search opens over and keeps open, 0 when it opens over the main view.
    void AddChronoChannel(const char* folder, std::vector<std::string> sounds,
                          std::unique_ptr<ThxFunctorBase> allFound, int closeUp = 0);

    // --- Hooks with empty defaults. ---
    // Records beyond the tables (collect and morphing objects, hidden
    // objects), in the enter sequence after the tables' records.
    virtual void AddEnterRecords() {}
    // After the load and the close-up reopened: flag-dependent HUD and
    // music decisions.
    virtual void OnEntered() {}
    // Last before the final refresh (tutorial steps).
    virtual void OnEnterEnd() {}
    // The scene's refresh table, after the base's; sparkles are hidden
    // after it when the option is off.
    virtual void RefreshScene() {}
    // First-frame actions after the fade-in (an arrival's cut-scene or
    // trailer among them: the fade-in has held the mouse until then).
    virtual void OnFadeIn() {}
    virtual void UpdateScene() {}
    // Restoring steps after a full load's animations.
    virtual void AfterLoad() {}
    // Whether the enter sequence starts the scene's ambience, music and
    // random ambient sounds (a phase such as an intro may not allow them).
    virtual bool AmbienceAllowed() const { return true; }
    virtual void OnZoomChanged(int /*k*/, bool /*open*/) {}
    // A move the scene drives frame by frame (not an animation) ends at
    // once: the scene is being left (FinishCutEndings).
    virtual void FinishMoves() {}
    // Click rows did not match and the widget is no exit or close-up entry.
    virtual void OnOtherTarget(hxWidget* /*clicked*/) {}
    // Puzzles: solve as the skip does (after the achievement flag and a
    // refresh).
    virtual void SolvePuzzle() {}
    // A puzzle whose solving move plays before the puzzle counts it: true
    // from the press that leaves its pieces standing solved until the
    // move's end has counted it. The press begins the ending, which holds
    // while it is true. A move a save cut is counted by the scene's
    // AfterLoad, or plays on as a saved animation with its end action.
    virtual bool MoveSolves() const { return false; }
    // The found box of ShowFoundBox was closed.
    virtual void OnFoundBoxClosed(int /*reward*/) {}
    // A player's press the scene has handled: a move that leaves a puzzle
    // solved begins its ending now. The click table, the usables and the
    // base's presses call it; a scene that takes presses of its own calls
    // it after them.
    void AfterMove();

    // The base's, a timed return pending, a trailer running, and the
    // one-shot animations played since the update the ending began in.
    bool EndingRuns() override;
    // The ending's words have time left / are on screen as they were said.
    bool EndWordsLeft() const;
    bool EndWordsShown() const;
    // The end's task banner has time left to show.
    bool EndBannerLeft() const;
    // The ending's words are over: the scene is left, or its return fired.
    void DropEndWords();
    // ShowMessage's words; `entry`: the entry says them.
    void Say(std::string_view english, bool entry);
    // The ending's words belong to the visit: the scene's own ways on end
    // them (the way to the main menu keeps them, to be saved).
    void OnWayOnBegins() override { DropEndWords(); }
    // The fast menu's Exit is leading the scene to the main menu.
    bool LeavingToMenu() const { return m_bLeavingToMenu; }

    // Hint pattern hooks: a value is the result (true: the charge used), no
    // value goes on. HintInZoom without a value closes the close-up
    // (animated) first. The pattern: an open composite item, BeforeHint,
    // a pickable (not while an echo search is open), the open close-up,
    // HintInScene, a composite ready to finish, the ways to work, the
    // fallback scene.
    virtual void BeforeHint() {}
    virtual std::optional<bool> HintInZoom(int /*k*/) { return std::nullopt; }
    virtual std::optional<bool> HintInScene() { return std::nullopt; }
    // Work query: the scene's own open work, and the sub-screens and
    // neighbours its progress has opened (in the order they are asked).
    virtual bool HasOwnWork() { return false; }
    virtual void OpenSubScreens(std::vector<TGameState>& /*states*/) {}
    virtual void OpenNeighbours(std::vector<TGameState>& /*states*/) {}
    // The reachable-scene walk of a scene that names its own ways: this
    // scene listed once, then the walk goes on through each way in order.
    void WalkReachable(std::vector<int>& sceneIds, const std::vector<TGameState>& ways);

    // The hint pattern's steps, for scenes that order them their own way.
    bool HintComplexItem();
    // The open close-up's chain: a value ends the hint.
    std::optional<bool> HintOpenCloseUp();
    bool HintReadyComplexItem();
    // The first open sub-screen or neighbour with work that an exit of this
    // scene leads to gets the hint on that exit (false, the charge kept);
    // false when none has.
    bool HintWayToWork();
    void HintFallback();

    // --- Table binding, called by the derived constructor. ---
    template <class T, size_t N>
    void BindMembers(T* self, const std::array<TMemberRow<T>, N>& rows)
    {
        for (const TMemberRow<T>& row : rows) {
            void* address = row.type == TMemberType::Bool  ? static_cast<void*>(&(self->*row.b))
                            : row.type == TMemberType::Int ? static_cast<void*>(&(self->*row.i))
                                                           : static_cast<void*>(&(self->*row.f));
            m_Members.push_back({row.name, row.type, row.saved, row.low, row.high, address});
        }
    }
    template <class T, size_t N>
    void BindAnimations(T* self, const std::array<TAnimationRow<T>, N>& rows)
    {
        for (const TAnimationRow<T>& row : rows) {
            std::function<std::unique_ptr<ThxFunctorBase>()> end;
            if (row.end != nullptr)
                end = [self, member = row.end] { return hxMakeFunctor(self, member); };
            m_Animations.push_back({row.file, row.element, row.restoreAfter, std::move(end)});
        }
    }
    template <class T, size_t N>
    void BindClicks(T* self, const std::array<TClickRow<T>, N>& rows)
    {
        for (const TClickRow<T>& row : rows)
            m_Clicks.push_back({row.widget, row.held, [self, member = row.handler](hxWidget* w) { (self->*member)(w); }});
    }

    // One bool outside the member table (an element of a member array),
    // bound under `name` after the rows bound so far: saved in that place
    // unless `saved` is false, and answering the member lookup. The name
    // must outlive the object (a literal).
    void BindBool(const char* name, bool* member, bool saved = true)
    {
        m_Members.push_back({name, TMemberType::Bool, saved, 0.0f, 0.0f, member});
    }
    // The same for an int (an element of a member array, `m_iCode[0]`),
    // clamped to low..high on a read when low < high.
    void BindInt(const char* name, int* member, int low = 0, int high = 0, bool saved = true)
    {
        m_Members.push_back({name, TMemberType::Int, saved, static_cast<float>(low), static_cast<float>(high), member});
    }

    const TSceneTables& Tables() const { return m_Tables; }

private:
    struct BoundMember {
        const char* name;
        TMemberType type;
        bool saved;
        float low;
        float high;
        void* address;
    };
    struct BoundAnimation {
        const char* file;
        const char* element;
        const char* restoreAfter;
        std::function<std::unique_ptr<ThxFunctorBase>()> end;
    };
    struct BoundClick {
        const char* widget;
        const char* held;
        std::function<void(hxWidget*)> handler;
    };

    void EnterMain();
    void EnterPuzzle();
    // Loads one of the scene's own layouts; false, with the file kept as
    // the unshown one, when it does not load.
    bool LoadOwnLayout(const char* path);
    void AddTableRecords();
    void StartLoops();
    void StartFadeIn();
    void StartSoundsAndEvents();
    void StartRandomEvents();
    void SetLayoutVisible(const char* layout, bool visible);
    // Each cut-scene of the table holds the mouse while its animation plays
    // and lets it go once it has stopped, however it ended; so does the
    // fade-in.
    void HoldMouseDuringCutScenes();
    // ShowZoom; `busyBlocks` false: the busy animation does not hold it (the
    // enter sequence reopens a close-up left while its animation played, so
    // that the animation ends in it and its end may close it).
    void SwitchZoom(int k, bool open, bool animated, bool busyBlocks);
    // Base refresh, the scene's table, sparkles off.
    void RefreshAll();
    bool* ZoomFlag(int k);
    // The member is the open flag of a close-up whose tail was started
    // (CloseUpTail) and that has not been switched since: the tail is
    // closing it, so the save writes it closed and the next entry does not
    // reopen it.
    bool IsClosingZoomFlag(const void* address);
    bool HeldMatches(const char* held);
    static bool WidgetMatches(const char* pattern, const std::string& name);
    void OnFadeInEnd(hxWidgetEvent* event);
    void OnLeaveFadeOutDone(hxWidgetEvent* event);
    void OnReturnFadeOutDone(hxWidgetEvent* event);
    void OnFoundBoxOk(hxWidgetEvent* event);
    void DispatchTarget(hxWidget* widget);
    // The running ending's record in the scene's element: what a load needs
    // to go on with it (its return, its found box, its words).
    void WriteEnding(TiXmlElement* inner) const;
    void ReadEnding(const TiXmlElement* inner);
    // The entry goes on with the ending a save was made in.
    void ResumeEnding();
    // The timed return may fire now: the scene is its own (no page over it,
    // not appearing, not on its way to the main menu).
    bool ReturnMayFire() const;
    TGameState ReturnState() const;
    // The way back or the main menu was taken: a timed return still
    // pending is dropped.
    void DropPendingReturn();

    TSceneInfo m_Info;
    TSceneTables m_Tables;
    std::vector<std::unique_ptr<TTrailer>> m_Trailers;
    // Per chronometer channel: the close-up it opens over, 0 the main view.
    std::vector<int> m_ChannelCloseUps;
    std::vector<std::string> m_Registered;
    std::vector<BoundMember> m_Members;
    std::vector<BoundAnimation> m_Animations;
    std::vector<BoundClick> m_Clicks;
    // Bit k: close-up k's tail was started (CloseUpTail) and the close-up
    // has not been switched since.
    unsigned m_ClosingZooms = 0;
    // FinishCutEndings is running.
    bool m_bFinishingEndings = false;
    // The update the running ending began in.
    int m_iEndingFrom = 0;
    // The update of the last skip; -1 when none.
    int m_iSkipFrom = -1;
    // The found box's reward while it is up; 0 when none.
    int m_iFoundBox = 0;
    // The timed return has fired and its fade-out runs: a save made now
    // keeps it, due at once.
    bool m_bReturning = false;
    // Where the return leads when not where ReturnState says; 0: there.
    TGameState m_iReturnTo = 0;
    // The scene is being left: its element keeps no ending.
    bool m_bBeingLeft = false;
    // The scene's own layout (its picture or a close-up's) that did not
    // load at the last entry; "" when it did.
    std::string m_sUnshownLayout;
    // The fast menu's exit fades out: a pending return waits, to be saved.
    bool m_bLeavingToMenu = false;
    // An ending read from the save, for the entry to go on with.
    struct SavedEnding {
        // Over but for its words.
        bool ended = false;
        std::optional<float> returnIn;
        TGameState returnTo = 0;
        int foundBox = 0;
        std::string words;
        double wordsShown = 0.0;
        // The task banner it showed: its offsets and seconds already up.
        std::optional<std::pair<float, float>> banner;
        double bannerShown = 0.0;
    };
    std::optional<SavedEnding> m_SavedEnding;
    // What endings run on the way out said, for the scene's return.
    std::string m_sHeldMessage;
    // A message of the scene, as the hint window shows it, and when.
    struct SaidWords {
        std::string text;
        double shownAt = 0.0;
        int update = 0;
        // Said by the scene's entry (its fade-in's end, what that starts).
        bool entry = false;
    };
    // The last message the scene said, and the ending's words.
    std::optional<SaidWords> m_LastWords;
    std::optional<SaidWords> m_EndWords;
    // A message of the scene's own that waits for the ending's words.
    std::string m_sWaitingMessage;
    bool m_bWaitingIsEntry = false;
    // The last task banner the scene showed, and the ending's.
    struct ShownBanner {
        float dx = 0.0f;
        float dy = 0.0f;
        double shownAt = 0.0;
        int update = 0;
    };
    std::optional<ShownBanner> m_LastBanner;
    std::optional<ShownBanner> m_EndBanner;
    bool m_bHeldNewTask = false;
    float m_fHeldNewTaskX = 0.0f;
    float m_fHeldNewTaskY = 0.0f;
};
