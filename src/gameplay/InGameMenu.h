#pragma once

// The game menu over every scene: the heads-up layout
// "screen\GameMenu\layout.xml" with its buttons, the fast menu with the
// credits, the collectible counters, the chronometer button and the
// "InGameMenu" save element. Owned by the application for the whole run;
// widgets and animations are looked up by name at each use. Main thread.

#include <string>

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

    void OpenFastMenu();
    void OnLayoutsCleared();
    void OpenCollectibles();
    // The journal, guide and map pages' widgets; they come with their pages.
    void RefreshPageWidgets() {}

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

    bool m_bPaused = false;  // the fast menu is open: the game clock freezes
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
    // Leaves the fast menu: its opening shown whole and stopped, the clock
    // thawed.
    void Unpause();
    void ShowCounter(const char* label, int count, int total);
    void UpdateMapFade();
    void UpdateMapButton();
    void UpdatePanels();
    void UpdateChronometer(const std::string& underMouse);
    // The name of the topmost widget under the mouse that takes input, empty
    // when none or disabled; copied only when another widget comes under it.
    const std::string& NameUnderMouse();
    std::string m_sScratch;  // property reads, reused every frame
    Glim::Widget* m_pUnderMouse = nullptr;  // compared only, never followed
    std::string m_sUnderMouse;
};
