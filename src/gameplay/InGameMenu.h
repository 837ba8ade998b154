#pragma once

// The game menu over every scene: the heads-up layout
// "screen\GameMenu\layout.xml" with its buttons, the fast menu with the
// credits, the collectible counters, the chronometer button and the
// "InGameMenu" save element. Owned by the application for the whole run;
// widgets and animations are looked up by name at each use. Main thread.

#include <functional>
#include <string>
#include <vector>

class TGameScreen;
class TiXmlElement;
class TInGameMenuListener;
namespace Glim {
class Widget;
}
struct hxWidgetEvent;

class TInGameMenu {
public:
    static constexpr const char* kLayout = "screen\\GameMenu\\layout.xml";
    static constexpr const char* kFastLayout = "screen\\FastMenu\\layout.xml";
    static constexpr const char* kFastBegin = "screen\\FastMenu\\begin.xml";
    static constexpr const char* kCreditsLayout = "screen\\credits\\layout.xml";
    static constexpr const char* kCreditsLoop = "screen\\credits\\loop.xml";

    // Registers the menu's callbacks; the destructor removes them.
    TInGameMenu();
    virtual ~TInGameMenu();
    TInGameMenu(const TInGameMenu&) = delete;
    TInGameMenu& operator=(const TInGameMenu&) = delete;

    // Every frame, in every state.
    virtual void Update();

    void SetListener(TInGameMenuListener* listener) { m_pListener = listener; }
    TInGameMenuListener* GetListener() const { return m_pListener; }
    void LoadGameMenuLayout();
    void SetFinalAction(std::string text) { m_strFinalAction = std::move(text); }
    const std::string& GetFinalAction() const { return m_strFinalAction; }
    void Save(TiXmlElement* parent) const;
    // No "InGameMenu" element, or no text: the text is empty and the load
    // goes on.
    void Load(TiXmlElement* parent);

    // The pause: the game clock stands from here until Resume, a quit, or
    // the scene's leaving after Exit, through whatever the pause opens
    // (Options, the credits, and the pages and questions those open) and
    // through any number of focus losses. Nothing while the pause already
    // holds.
    void OpenFastMenu();
    // The scene the pause held is left (its Exit's way to the main menu
    // has saved it): the pause ends, quietly, and the clock thaws.
    void EndPause();
    // Whether a left press on `pressed` opens the fast menu. Such a press is
    // the menu's alone, as a lost focus is: it takes nothing from the scene.
    bool OpensFastMenu(Glim::Widget* pressed) const;
    void OnLayoutsCleared();
    void OpenCollectibles();
    // Journal and guide (InGameMenuPages.cpp). The page list is the found
    // tasks without "_p2" names; an empty list keeps the journal shut.
    void OpenJournal();
    void CloseJournal();
    void OnJournalClosed(hxWidgetEvent* event);
    void TurnJournalPage(int step);
    void UpdateJournalArrows();
    // The found-task name without its "_p1"/"_p2" part.
    static std::string GetJournalPageName(const std::string& foundTask);
    // "screen\Journal\<folder>\<file>" of a page name ("task_<folder>").
    static std::string GetJournalPageFile(const std::string& pageName, const char* file);
    void OpenGuide();
    void CloseGuide();
    // Pages above the bound are never shown.
    void ShowGuidePage(int n);
    void UnloadGuidePage(int n);
    // Zoom k (1..4) of the current guide page in the guide's frame; nothing
    // without the page's widget "guide_zoom<k>".
    void OpenGuideZoom(int k);
    void CloseGuideZoom(int k);
    static std::string GetGuidePageFile(int n);
    static std::string GetGuideZoomFile(int n, int k);
    // The page widgets after a page opened or changed.
    void RefreshPageWidgets();

    // --- The map (InGameMenuMap.cpp): three floor layouts over the scene,
    // markers for the locations 1..54 and travel to the locations 1..12,
    // the only ones with a game state and a scene. ---
    static constexpr const char* kMapLayout = "screen\\map\\layout.xml";
    static constexpr const char* kMapSecondFloorLayout = "screen\\map\\second_floor\\layout.xml";
    static constexpr const char* kMapBasementLayout = "screen\\map\\basement\\layout.xml";
    static constexpr const char* kMapClouds = "screen\\map\\map_loop_clouds.xml";
    // Floor 2: the second floor; any other: the main floor, with its fade-in.
    // Nothing while the found window shows.
    void OpenMap(int floor);
    void CloseMap();
    // The end of travel's fade-out: the selected location's state, unless it
    // has none.
    void TravelToSelectedScene(hxWidgetEvent* event);
    // Whether location n (1..12) or one of its close-ups has work, every
    // other location excluded; false for any other number.
    bool MapSceneHasWork(int n);
    // The game state of location n, 0 outside 1..12.
    static int GetMapSceneState(int n);
    // The scene object of location n, null outside 1..12.
    static TGameScreen* GetMapSceneObject(int n);
    // The location number a map target's name carries after
    // "MAP_Target_Screen_": its leading decimal digits, 0 when there are
    // none or the name is shorter.
    static int ParseMapLocation(const std::string& targetName);
    // The markers of the floor on screen, while the map is open over a
    // scene.
    void RefreshMapMarkers();
    void OnMapButtonClick(hxWidgetEvent* event);
    void OnMapButtonEnter(hxWidgetEvent* event);
    void OnMapButtonLeave(hxWidgetEvent* event);
    void OnMapCloseClick(hxWidgetEvent* event);
    void OnMapGotoClick(hxWidgetEvent* event);
    void OnMapFloor1(hxWidgetEvent* event);
    void OnMapFloor2(hxWidgetEvent* event);
    void OnMapFloorB(hxWidgetEvent* event);

    bool IsPaused() const { return m_bPaused; }
    bool IsJournalOpen() const { return m_bJournalOpen; }
    bool IsGuideOpen() const { return m_bGuideOpen; }
    bool IsMapOpen() const { return m_bMapOpen; }
    bool IsCollectiblesOpen() const;

    // Callbacks.
    void OnExitToMenu(hxWidgetEvent* event);
    void OnFastMenuOpened(hxWidgetEvent* event);
    void OnFastMenuResume(hxWidgetEvent* event);
    void OnFastMenuOptions(hxWidgetEvent* event);
    void OnFastMenuCredits(hxWidgetEvent* event);
    void OnFastMenuExit(hxWidgetEvent* event);
    void OnMenuTask(hxWidgetEvent* event);
    void OnHeartClick(hxWidgetEvent* event);
    void OnHeartEnter(hxWidgetEvent* event);
    void OnMorphingEnter(hxWidgetEvent* event);
    void OnCounterLeave(hxWidgetEvent* event);
    void OnAchievementClick(hxWidgetEvent* event);
    void OnChronometerClick(hxWidgetEvent* event);
    void OnChronometerEnter(hxWidgetEvent* event);
    void OnChronometerLeave(hxWidgetEvent* event);
    void OnNothing(hxWidgetEvent*) {}
    // Journal and guide callbacks.
    void OnBookClick(hxWidgetEvent* event);
    void OnBookCloseClick(hxWidgetEvent* event);
    void OnJournalRight(hxWidgetEvent* event);
    void OnJournalLeft(hxWidgetEvent* event);
    void OnBookRealEnter(hxWidgetEvent* event);
    void OnBookRealLeave(hxWidgetEvent* event);
    void OnPageButtonEnter(hxWidgetEvent* event);
    void OnPageButtonExit(hxWidgetEvent* event);
    void OnGuideClick(hxWidgetEvent* event);
    void OnGuideCloseClick(hxWidgetEvent* event);
    void OnGuideRight(hxWidgetEvent* event);
    void OnGuideLeft(hxWidgetEvent* event);

    // Only page 0 of the guide is ever shown.
    static constexpr int kGuidePageBound = 0;

    bool m_bPaused = false;  // the pause holds: the game clock freezes
    // The page the pause gave the screen to (Options, the credits); when it
    // has closed the pause's menu shows again. Empty while the menu shows.
    std::string m_sPausePage;
    bool m_bGuideOpen = false;
    bool m_bMapOpen = false;
    bool m_bJournalOpen = false;
    std::string m_strFinalAction;  // system code page
    TInGameMenuListener* m_pListener = nullptr;  // borrowed: the current scene
    int m_iJournalPage = 0;
    int m_iSelectedMapLocation = 0;
    bool m_bBookHighlight = false;
    bool m_bLensShown = false;
    std::string m_sJournalPageName;
    double m_fMapOpenTime = 0.0;  // clock seconds; 0 when no fade runs
    double m_fLastUpdateTime = 0.0;  // game seconds

    // The map button's hover: a critically damped spring towards its target
    // (1 while the mouse is over the button).
    struct Spring {
        double stiffness = 100.0;
        double damping = 20.0;
        double value = 0.0;
        double target = 0.0;
        double velocity = 0.0;
        // `dt` in seconds, advanced in steps of at most 10 ms.
        void Update(double dt);
    };
    Spring m_MapSpring;

private:
    void RegisterPageCallbacks();
    void UnregisterPageCallbacks();
    void RegisterMapCallbacks();
    void UnregisterMapCallbacks();
    // Replaces the floor on screen, without fade-in or clouds.
    void ChangeMapFloor(const char* layout);
    // Resume's end of the pause: EndPause, sounded.
    void Unpause();
    // The pause's menu page with its opening; false when it cannot show.
    bool ShowPauseMenu();
    // The menu gives its place to the page `open` opens, the pause holding
    // beneath; a page that does not open leaves the menu where it was.
    void OpenOverPause(const std::function<void()>& open);
    // Per frame: once the page the pause gave its place to has closed
    // (OK, Back, or however it closes), the pause's menu is back.
    void HoldPause();
    void ReturnToPause();
    // The menu's opening stopped where it stands, its flag not set later.
    void StopOpening();
    // The menu's opening shown whole and stopped, its flag not set later.
    void SettleOpening();
    void ShowCounter(const char* label, int count, int total);
    void UpdateMapFade();
    void UpdateMapButton();
    void UpdatePanels();
    void UpdateChronometer(const std::string& underMouse);
    // The name of the topmost widget under the mouse that takes input, empty
    // when none or disabled; copied only when another widget comes under it.
    const std::string& NameUnderMouse();
    std::string m_sScratch;  // property reads, reused every frame
    // While a page covers the heads-up strip: the "Visible" the widgets it
    // hides had when it opened, given back when the last page closes
    // (empty while no page covers it).
    std::vector<std::string> m_CoveredVisibility;
    Glim::Widget* m_pUnderMouse = nullptr;  // compared only, never followed
    std::string m_sUnderMouse;
};
