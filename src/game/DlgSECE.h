#pragma once

// The campaign chooser: the main story's progress as a percentage and a
// bar, the bonus chapter locked or open, starting either campaign through
// the play road and resetting either. Slides in from the left and back out
// on the clock (which a pause does not stop). Owned by the menu. Main
// thread.

#include <string>
#include <vector>

class TMenu;
struct hxWidgetEvent;

class TDlgSECE {
public:
    static constexpr const char* kLayout = "screen\\DLG_SECE\\layout.xml";
    static constexpr const char* kHoverCE = "screen\\DLG_SECE\\hover_CE.xml";
    static constexpr const char* kToMenu = "screen\\mainmenu\\sece_to_menu.xml";

    // `menu` is borrowed. Registers the panel's five callback names.
    explicit TDlgSECE(TMenu* menu);
    // Unregisters them.
    virtual ~TDlgSECE();
    TDlgSECE(const TDlgSECE&) = delete;
    TDlgSECE& operator=(const TDlgSECE&) = delete;

    virtual void Show();
    // Starts the slide-out; nothing while one runs.
    void Close();
    void Refresh();
    // Per frame: the slides.
    void Update();

    // The main story's share done for a progress number: 0.0 to 1.0.
    static float ProgressFraction(int progress);

    void OnNormal(hxWidgetEvent* event);
    void OnBonus(hxWidgetEvent* event);
    void OnUnlockCE(hxWidgetEvent* event);
    void OnNormalReset(hxWidgetEvent* event);
    void OnBonusReset(hxWidgetEvent* event);
    void ResetMainStory(hxWidgetEvent* event);
    void ResetBonusChapter(hxWidgetEvent* event);

    // Fields, in order.
    float m_fSlideInStart = 0.0f;   // clock time; 0 when no slide-in runs
    float m_fSlideOutStart = 0.0f;  // clock time; 0 when no slide-out runs

private:
    TMenu* m_pMenu;
    std::vector<std::string> m_RegisteredNames;
};
