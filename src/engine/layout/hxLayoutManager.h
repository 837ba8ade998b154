#pragma once

// The single object through which the game reaches every engine widget: the
// registry from widget name to widget, the class factories, the layout sets
// (the widgets one layout file or particle preset created) and the 14
// parallax layers.
//
// Ownership: the manager owns every registered widget; deletion goes to the
// application's deferred deletion, so a widget may delete itself (or any
// other) from inside its own event handling. A layout set only lists widgets.
// Names are kept by the registry and, as their own copy, by the widgets.
//
// Thread: main thread only; no lock.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/hxMessageHub.h"
#include "framework/widgets/Widget.h"
#include "graphics/Rect.h"
#include "storage/GroupFileStore.h"

class hxAnimationContainer;
class hxWidget;
struct hxEditorMessage;

class TiXmlDocument;
class TiXmlElement;

namespace Glim {
class GlimAppBase;
class WidgetManager;
}

namespace Platform {
class Module;
}

using hxLayoutSet = std::set<hxWidget*>;
using hxRect = Glim::Rect;

struct hxWidgetCreateInfo {
    const char* name;        // the name the widget is created under
    hxWidget* parent;        // parent engine widget, or null
    const char* className;   // the class table's own copy, valid for the run
    const char* layoutPath;  // "" when the widget comes from no file
};

// Makes a widget of one class; null when it cannot be made.
using hxWidgetFactory = std::unique_ptr<hxWidget> (*)(const hxWidgetCreateInfo* info);

// The first registration of a class name wins.
void hxRegisterWidgetClass(const char* className, hxWidgetFactory factory);
bool hxIsWidgetClass(const char* className);
// The registered class names in name order.
std::vector<std::string> hxListWidgetClasses();
// Forgets every class (the engine's shutdown); the next hxInitEngine
// registers them again.
void hxForgetWidgetClasses();

// SetProperty(property, text, flags) on every widget of the set; a null set
// does nothing.
void hxSetLayoutSetProperty(hxLayoutSet* set, const char* property, const char* text, int flags);

// (application width - content width) / 2, rounded toward zero: 0, 128 or 168
// for logical widths 1024, 1280 and 1360. 0 without an application.
int hxScreenMarginX();
// The widget manager's last mouse point, x in layout coordinates.
int hxMouseX();
int hxMouseY();

class hxScreen;

// Why a layout is not shown: it did not load (missing or damaged), it
// loaded with no widget, none of the buttons that leave it can be pressed
// on the screen, or the one a press reaches names a callback the game does
// not have (a press there runs nothing).
enum class hxUnshownCause { NotLoaded, Empty, NothingToPress, RunsNothing };

// How the player leaves a layout that takes the mouse, as its owner lays it.
struct hxWays {
    // Its own buttons that leave it (its close, OK, skip); a press at one
    // of them must reach one that answers.
    std::vector<std::string> waysOn;
    // Buttons of a layout beneath it that lead back from it (the main
    // menu's back button under the extras): they count as its own.
    std::vector<std::string> beneath;
    // The animations its opener plays as it appears, in order.
    std::vector<std::string> openings;
    // What its opener hides as it opens.
    std::vector<std::string> hidden;
    // "Layer" its opener gives every widget of it; empty for the file's own.
    std::string layer;
};

// The ways of every layout that takes the mouse, by layout path, set by the
// layout's owner (a dialog, a window, a menu) when it is made and removed
// when it goes. Every load of such a layout, whoever loads it, is judged by
// them (hxLayoutManager::LoadLayout). Main thread only.
namespace hxLayoutWays {
// `owner` the object that sets them: another's removal leaves them.
void Set(const std::string& path, hxWays ways, const void* owner);
void Remove(const std::string& path, const void* owner);
// Null when the layout has none.
const hxWays* Find(std::string_view path);
} // namespace hxLayoutWays

// A rectangle of `width` x `height` at (`left`, `top`) shares some area with
// the screen (0, 0, screenWidth, screenHeight); any size and place, however
// far out.
bool hxLiesOnScreen(double left, double top, double width, double height, int screenWidth, int screenHeight);

class hxLayoutManager {
public:
    static constexpr int kLayerCount = 14;
    static constexpr hxRect kDefaultLayerRect{-168, 0, 1360, 768};

    // `app` is borrowed (may be null in tests: widgets then attach to no
    // tree and are deleted at once).
    explicit hxLayoutManager(Glim::GlimAppBase* app);
    // Deletes every widget still registered.
    ~hxLayoutManager();
    hxLayoutManager(const hxLayoutManager&) = delete;
    hxLayoutManager& operator=(const hxLayoutManager&) = delete;

    // --- Registry. ---
    hxWidget* FindWidget(const char* name);
    // The widget "Screen" when it is the engine's screen widget, else null;
    // kept between changes of the registry, since every draw asks for it.
    hxScreen* GetScreenWidget();
    // The first widget in name order whose name contains `text`.
    hxWidget* FindWidgetContaining(const char* text);
    // Null, attaching nothing, for an unknown class, a factory that fails or
    // a name already taken. A null parent means the widget "Screen" (when it
    // exists); a widget without parent hangs from the widget manager.
    hxWidget* CreateWidget(const char* className, const char* name, hxWidget* parent, const char* layoutPath);
    // Takes the widget out of the tree, the registry and every layout set
    // and hands it to the deferred deletion; it keeps its name but no longer
    // has a parent. Registered widgets whose parent it was lose their parent
    // and leave the tree. Unknown names: nothing.
    void DeleteWidget(const char* name);
    // Nothing for an unknown old name or a taken new name.
    void RenameWidget(const char* oldName, const char* newName);
    // Removes the widget from every layout set; it stays registered.
    void DetachWidget(std::string name);
    // The key of the first layout set (key order) listing a widget of that
    // name; "" when none does.
    std::string FindLayoutOfWidget(std::string name);
    // RefreshVideoTexture on every widget, in name order.
    void PreloadAll();

    // --- Layout sets. A path names its file as the caches' one rule says
    // (Glim::GroupFileStore::NameKeyLess: any letter case, either
    // separator), so one file is one set however its callers spell it; the
    // key keeps the spelling the set was first opened with. ---
    hxLayoutSet* GetLayoutSet(const char* path);
    // The set stored under `path`, made empty when missing; the layout
    // loader and the particle presets fill it.
    hxLayoutSet& OpenLayoutSet(const std::string& path);
    void UnloadLayout(const char* path);
    // Grows with every successful LoadLayout of the path: of two loaded
    // layouts the one with the higher number was opened (or opened again)
    // last. 0 for a path never loaded.
    uint64_t GetLoadSerial(std::string_view path) const;
    // Deletes every widget but those of class "Screen", resets the layers,
    // tells the game, drops every set and every animation.
    void UnloadAll();

    // --- Layout files (hxLayoutFiles.cpp). Layout files are outside input:
    // a bad file changes nothing it did not create. ---

    // Creates the file's widgets (updating those that exist) and records the
    // ones it created in the file's layout set; a second load of a file adds
    // what it creates to the first set. A name held by a widget of another
    // layout set (an item of the bar named like a button) is the file's: that
    // widget is hidden and renamed "<name>~<n>", and the trace says so.
    // Widgets of no set ("Screen", ones made or detached by code) are updated. With overwriteScreen false, of the
    // widget "Screen" only properties whose names contain "OverlayColor" are
    // applied. False, with every widget this load created deleted again,
    // when the file cannot be read or parsed, has no root "WidgetLayout" or
    // no "version", or holds a bad "Widget" element. A layout that takes
    // the mouse (hxLayoutWays has its ways) is judged as it loads, outside
    // editor mode: one its player could not leave is unloaded, told once
    // (TellUnshown) and false, whoever loads it.
    bool LoadLayout(const char* path, bool overwriteScreen);
    // Creates or updates one widget from one "Widget" element; false for an
    // element without "name" or "class", with a class that is not
    // registered, a child without "value" or a raw-data index that is not
    // decimal digits up to 65535. What was applied before stays applied.
    bool LoadWidgetElement(const TiXmlElement* element, hxLayoutSet* set, bool overwriteScreen,
                           const char* layoutPath);
    // Creates the widget called `name` from a document the caller holds; it
    // belongs to no layout set. True also when no element has that name.
    bool LoadWidget(const TiXmlDocument& document, std::string name);
    // Appends the names of the file's widgets other than "Screen" ones.
    void ListLayoutWidgets(const char* path, std::vector<std::string>* names);
    // Writes every registered widget into one file, whole or not at all.
    bool SaveLayout(const char* path);

    // --- Pages (hxLayoutPages.cpp): dialogs, boxes and pages that take the
    // mouse from everything beneath them while they are loaded. Every
    // dialog and page the game opens is loaded through LoadPage, so a new
    // one is held the day it exists. ---

    // LoadLayout, then the set opens as a page: a modal layer of the widget
    // manager based just behind the page's rearmost widget in the tree.
    // `hidden` names what the opener hides as the page opens (the buttons
    // of another mode): the page is judged without them.
    // While it is open, presses, hover (enter, leave, glows and sounds) and
    // the pointer's kind reach only the page and what lies in front of it
    // (pages opened over it, the pointer) and the widgets named `wayOuts`:
    // widgets beneath, beside the page under the same parent, that stay
    // live on purpose (a menu's back button that leaves the page). A
    // missing way out is skipped. Loading an open page again keeps it one
    // page. Unloading the layout, or every
    // layout, closes it. `layer`, when given, is set as "Layer" on every
    // widget of the page before it is checked. False when the layout does
    // not load or cannot be used (Unusable, with the page's `openings`, the
    // animations its opener plays as it opens; where the opener names no
    // ways on, by the ways its owner gave, which LoadLayout judges): then
    // its widgets
    // are gone, no page opens (nothing takes the mouse with nothing to
    // press) and the file is told as TellUnshown does; the opener goes on
    // without it.
    bool LoadPage(const char* path, bool overwriteScreen, const std::vector<std::string>& wayOuts = {},
                  const std::vector<std::string>& waysOn = {}, const char* layer = nullptr,
                  const std::vector<std::string>& openings = {}, const std::vector<std::string>& hidden = {});
    // Of a loaded layout: Empty when it made no widget, NothingToPress when
    // `waysOn` names widgets and none of them IsPressable with the layout
    // laid as its player meets it: the layers open now (a change of screen
    // that ends soon, a page beneath) hold nothing from it, what lies in
    // front covers it, the animations `openings` (a looping one stands
    // where each round ends) have run to their end in that order and the
    // widgets `hidden` are hidden; all is undone before it answers.
    // RunsNothing when a press reaches a way on that names a click callback
    // the game does not have (RunsNothingOf says which). Nothing when it can
    // be used. A layout not loaded is NotLoaded. The one judge of every
    // page, of every layout whose owner gave its ways (hxLayoutWays), of
    // the main menu and of the start's screens.
    std::optional<hxUnshownCause> Unusable(const char* path, const std::vector<std::string>& waysOn,
                                           const std::vector<std::string>& openings = {},
                                           const std::vector<std::string>& hidden = {});
    // The same with the ways beneath the layout counted as its own and its
    // widgets given `ways.layer` while it is judged.
    std::optional<hxUnshownCause> Unusable(const char* path, const hxWays& ways);
    // A loaded layout judged by `ways`: one that cannot be used is unloaded
    // and told (TellUnshown); false then. True without ways on.
    bool KeepIfUsable(const char* path, const hxWays& ways);
    // A press can reach the widget (IsReachable) and it answers one: it is
    // clickable, a click callback it names being one the game has.
    bool IsPressable(hxWidget* widget) const;
    // At some point of its part on the screen (the application's whole
    // width, its margins included) the application's search for the widget
    // under a press, the one that routes presses, finds it.
    bool IsReachable(hxWidget* widget) const;
    // The way on and the callback name of the last judge of `path` that
    // found RunsNothing; empty strings when none.
    std::pair<std::string, std::string> RunsNothingOf(const char* path) const;
    // A layout that cannot be shown, told once a run on standard error with
    // its name (hxShownLayoutName) and why (hxUnshownReason); the cause is
    // kept for the reason asked later.
    void TellUnshown(const char* path, hxUnshownCause cause = hxUnshownCause::NotLoaded);
    // The cause told for `path`, or nothing when it was not told.
    std::optional<hxUnshownCause> ToldCause(const char* path) const;
    // --- Changes (hxLayoutPages.cpp): a change of page or screen (a scene
    // fading in or out, a page's slide, a close-up's flight, a cut-scene, a
    // search's end, the menu fading into the game) holds the mouse from the
    // press that starts it until the next screen is its own, as a page
    // does, though it has no layout of its own. Every animated change goes
    // through BeginChange, so a new page or screen holds without a call of
    // its own, and every hold ends by one rule: the first time `running`
    // answers false (UpdateChanges asks once a frame), when its owner ends
    // it by name, or when every layout is unloaded. ---
    using ChangeTest = std::function<bool()>;
    // The hold's layer is based among the screen's widgets at `zOrder`,
    // after those of that order: what lies in front answers (a page opened
    // over the change, the pointer), and the widgets named `live` behind it
    // (a cut-scene's skip button, the way out a scene fades out by). A
    // change begun again under a running one's name stays one change, its
    // first test kept. `running` must not outlive what it asks.
    void BeginChange(const std::string& name, int zOrder, ChangeTest running,
                     const std::vector<std::string>& live = {});
    void EndChange(const std::string& name);
    bool IsChanging(const std::string& name) const;
    bool IsChanging() const;
    // A change runs whose hold reaches `zOrder` (hxChangeOrder_Screen: a
    // change of the whole screen).
    bool IsChangingAt(int zOrder) const;
    // A page is open (a change of page or screen is none), wherever it lies
    // among the changes.
    bool IsPageOpen() const;
    // Ends every change whose test answers false; the game calls it once a
    // frame, after every update of the frame.
    void UpdateChanges();
    // While the window is away (`away`) the changes that play on the clock
    // time (the pause's Exit fading out) wait on the game time, which
    // stands then, as every other change does; back in front they go on
    // on the clock time from where they stood.
    void HoldChanges(bool away);
    // The path of the page opened last that is still open (a change's
    // name), or "".
    std::string GetTopPage() const;
    bool IsPage(const char* path) const;

    // --- Particle presets (hxParticlePresets.cpp): a layout file of
    // "Particle Source" widgets instantiated under fresh names as the set
    // "PARTICLE_<n>". The file is outside input like any layout file. ---

    // The preset number n (never reused in a run), or 0 with nothing
    // changed: the counter stays and the widgets this load made are deleted.
    int LoadParticlePreset(const char* path);
    // Deletes the widgets of preset n and its set; nothing for n <= 0 or an
    // unknown number.
    void UnloadParticlePreset(int n);
    // Every set whose key contains "PARTICLE_", with its widgets.
    void UnloadParticlePresets();
    // `property` = `value` at `frame` in `container` for every widget of
    // preset n, as an integer track with linear keys.
    void AddParticlePresetKey(const char* property, const char* value, int n, hxAnimationContainer* container,
                              int frame);

    // --- Messages. ---
    // The layout manager's own codes; 0 for every other code.
    int HandleMessage(hxEditorMessage* message);
    // The widgets' turn of the hub (last receivers).
    int DeliverToWidgets(hxEditorMessage* message, int flags, const char* widgetName);

    // --- Parallax layers. ---
    // 0 for an index outside 0..13.
    float GetLayerOffsetX(int i) const;
    float GetLayerOffsetY(int i) const;
    // -offset for 0..13, else 0.
    float GetLayerScrollX(unsigned i) const;
    // Outside 0..13 get gives the default rectangle and set does nothing:
    // "Layer" values outside that range are legal data.
    void GetLayerRect(hxRect* out, int i) const;
    void SetLayerRect(int i, const hxRect& rect);
    void ResetLayerRect(int i);
    void ResetLayers();
    void ResetLayerOffsets();
    // "Layer%dWidth" of the widget "Screen"; 0 when missing or negative.
    int GetLayerWidth(int i);
    int GetWidestLayer();
    // Widest layer width minus the content width, at least 0.
    int GetScrollRange();
    // Scrolls every layer to `position` of the range (clamped; NaN acts as 0).
    void ScrollLayers(float position);
    void ApplyAllPositions();

    const std::map<std::string, hxWidget*, std::less<>>& GetWidgets() const { return m_Widgets; }
    Glim::GlimAppBase* GetApp() const { return m_pApp; }

    // Fields.
    bool m_bLowSpec = false;
    int m_iNextPreset = 1;
    std::unique_ptr<Platform::Module> m_hEditorModule;  // editor mode only
    hxMessageCallback m_pfnEditorCallback = nullptr;
    std::map<std::string, hxWidget*, std::less<>> m_Widgets;
    // The same entries by hash for FindWidget, which the game calls many
    // times a frame; keys view the map's own (node keys stay put).
    std::unordered_map<std::string_view, hxWidget*> m_WidgetIndex;
    bool m_bEditorMode = false;
    std::map<std::string, hxLayoutSet, Glim::GroupFileStore::NameKeyLess> m_LayoutSets;
    std::map<std::string, uint64_t, Glim::GroupFileStore::NameKeyLess> m_LoadSerials;
    uint64_t m_iLastLoadSerial = 0;
    std::array<float, kLayerCount> m_fLayerX{};
    std::array<float, kLayerCount> m_fLayerY{};
    std::array<hxRect, kLayerCount> m_LayerRect{};
    Glim::GlimAppBase* m_pApp = nullptr;

private:
    // The registry's index changed: the screen widget is looked up again.
    void IndexChanged() { m_bScreenKnown = false; }

    hxScreen* m_pScreen = nullptr;
    bool m_bScreenKnown = false;

    struct Page {
        // The layout's set; null for a change.
        const hxLayoutSet* set = nullptr;
        std::string change;
        ChangeTest running;
        // The change's animation, moved off the clock time while the window
        // is away.
        bool held = false;
        // The layer's base: a widget of no size and no mouse of its own,
        // placed just behind the page's rearmost widget (a change's at its
        // order).
        std::unique_ptr<Glim::Widget> base;
    };
    void OpenPage(Page page, const std::vector<std::string>& wayOuts);
    // A layer's base placed just behind the set's rearmost widget; null
    // when none of the set hangs in the tree.
    std::unique_ptr<Glim::Widget> NewBaseBehind(Glim::WidgetManager& manager, const hxLayoutSet& set);
    void ClosePage(const hxLayoutSet* set);
    void ClosePageAt(size_t index);
    void ClosePages();
    // In the order they opened.
    std::vector<Page> m_Pages;
    // The layouts told as not shown, with why.
    std::map<std::string, hxUnshownCause, Glim::GroupFileStore::NameKeyLess> m_Unshown;
    // The way on and the unknown callback of each layout judged RunsNothing.
    std::map<std::string, std::pair<std::string, std::string>, Glim::GroupFileStore::NameKeyLess> m_RunsNothing;

    // Visits the registry in name order; after each call the walk goes on
    // at the first name above the visited one, so `visit` may create,
    // delete or rename any widget. A non-zero answer ends the walk. The name
    // given to `visit` is the registry's key: it dies with the entry.
    template <class Visit>
    int WalkWidgets(Visit visit);
    void DestroyWidget(hxWidget* widget);
    // A widget a layout load renamed out of its way: its name, the name it
    // got, its "Visible" before.
    struct MovedAside {
        std::string name;
        std::string aside;
        std::string visible;
    };
    // Before a layout file's widget is made: a holder of its name listed by
    // another set, and not by this file's, is hidden and renamed out of its
    // way; `moved` remembers it for a failed load to undo.
    void MoveStrangerAside(const char* name, const std::string& layoutPath, const hxLayoutSet& created,
                           std::vector<MovedAside>& moved);
    // Deletes the widgets of a set that are still registered.
    void DeleteSetWidgets(const hxLayoutSet& set);
    int ContentWidth() const;

    using WidgetMap = std::map<std::string, hxWidget*, std::less<>>;
    // The entry a running walk visits; a walk may run inside another.
    struct WalkFrame {
        WidgetMap::iterator current;
        bool erased = false;
        std::string erasedName;
    };
    // Called before an entry leaves the registry.
    void ForgetWalkPosition(WidgetMap::iterator entry);

    std::vector<WalkFrame*> m_WalkFrames;
};

// Made by hxInitEngine, destroyed by hxShutdownEngine.
extern hxLayoutManager* g_pLayoutManager;

// How far a change's hold reaches, by the orders the layouts keep: a change
// of the whole screen holds everything but the hint window (250) and the
// pointer (254); a change of a scene beneath its pages holds the scene, its
// close-ups, the heads-up display and the task and tutorial windows, and
// leaves the pages (200), the boxes (235), the hint window and the pointer
// in front of it.
enum hxChangeOrder : int {
    hxChangeOrder_Scene = 180,
    hxChangeOrder_Screen = 240,
};

// The change named after the animation, running while it plays.
void hxBeginChangeWhilePlaying(const std::string& animation, int zOrder, const std::vector<std::string>& live = {});

// Why a layout is not shown, as a message says it after the file's name
// (the one place of these words): for a layout that did not load "is
// missing", "cannot be read (<the system's reason>)", "is damaged"
// (GroupFileStore::FaultOf), or "is empty" when it holds no widget; "is
// empty" for one that made no widget; "has nothing to press on the screen"
// for one whose ways on cannot be pressed, followed by ": <way on> runs
// <callback>, which the game does not have" where the press reaches one
// whose callback is unknown.
std::string hxUnshownReason(const char* path, hxUnshownCause cause);
// The same for the cause told for `path` (NotLoaded when none was).
std::string hxUnshownReason(const char* path);
// A layout's name as messages show it: '/' between folders, spelled as the
// file lies in the data.
std::string hxShownLayoutName(const char* path);

// The way the game opens a dialog or page: hxLayoutManager::LoadPage with
// "Layer" = `layer` on every widget of it (dialogs lie on layer "12").
// `waysOn` names the page's buttons that leave it (its close, OK, Resume,
// Skip): a page none of which can be pressed is not opened; without them
// the ways its owner gave (hxLayoutWays) judge it as it loads. False
// without a layout manager or when the page is not opened.
// `openings` names the animations the opener plays as the page opens.
bool hxOpenPage(const char* path, bool overwriteScreen, const char* layer,
                const std::vector<std::string>& wayOuts = {}, const std::vector<std::string>& waysOn = {},
                const std::vector<std::string>& openings = {}, const std::vector<std::string>& hidden = {});
