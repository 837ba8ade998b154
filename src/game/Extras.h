#pragma once

// The extras menu of the main menu: a home page with six buttons and six
// content pages (wallpapers, music, concept art, achievements, collectibles,
// story). A page change cross-fades two "change" animations over 0.3 s of
// clock time; the page left is unloaded when the change ends. A page change
// and a slide of a page's pictures hold the mouse while they run. Saving copies
// files of the store into "Velmora" in the user's Documents folder, each
// file whole or not at all. Owned by the menu for the whole run. Main
// thread.

#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "framework/widgets/Listeners.h"

struct hxWidgetEvent;

class TExtras : public Glim::SliderListener, public Glim::CheckboxListener {
public:
    static constexpr const char* kHomeLayout = "screen\\dlg_extras\\layout.xml";
    static constexpr float kChangeSeconds = 0.3f;

    // Registers every name of the pages and of the tooltips.
    TExtras();
    ~TExtras() override;
    TExtras(const TExtras&) = delete;
    TExtras& operator=(const TExtras&) = delete;

    // False, with nothing shown, when the home page's layout does not load.
    virtual bool Show();
    // Refused while a change runs.
    void Back();
    // Per frame: tooltip placement and the page change.
    void Update();
    // A change to the page shown does nothing; a change still running is
    // finished first (its final frames and its end). False, with the page
    // shown kept, when the new page's layout does not load.
    bool SetPage(int page);
    // The achievements and collectibles pages carry the close buttons of
    // the in-game dialogs that share their layouts. While the extras hold
    // `page` (shown, or being left by a change still running), its close
    // is the menu's Back: true, and the extras handle it. False when they
    // do not hold it.
    bool ClosePage(int page);

    // The layout of a page (1..7); null for any other.
    static const char* PageLayout(int page);
    // "<Documents>/Velmora", made with its parents when missing; "" when it
    // cannot be made.
    static std::string ExtrasFolder();
    // Copies a file of the store to `destination` in the extras folder,
    // whole or not at all. False when anything failed.
    static bool CopyToExtras(const std::string& source, const std::string& destination);

    void SaveConceptArt(hxWidgetEvent* event);
    void SaveWallpaper(int n);
    void SaveMusic(int k);
    void PlayMusic(int k);
    void PageButton(int page);
    void ConceptStep(bool forward);
    void ConceptArrow(int forward);
    void WallpaperPage(int page);

    // Fields, in order.
    float m_fChangeTime = 0.0f;   // clock time of the last change; 0 when none runs
    int m_iPage = 0;              // 0: closed
    int m_iPrevPage = 0;
    int m_iConceptIndex = 1;      // 1..7
    int m_iWallpaperPage = 1;     // 1 or 2

private:
    // Sets the change animations for progress p (0..1); `final` sets the
    // final frames and runs the end of the change.
    void Transition(double p, bool final);
    // Shows the saved message when every file was written, else the failure
    // message and a trace line.
    // `key` is the data's key of the message of success; a table without
    // it shows `english`.
    static void ReportSave(bool written, const char* key, const char* english);
    void OnAchievementEnter(hxWidgetEvent* event);
    void OnAnimalEnter(hxWidgetEvent* event);
    void OnMorphEnter(hxWidgetEvent* event);
    void OnStatueEnter(hxWidgetEvent* event);
    void OnDescriptionLeave(hxWidgetEvent* event);
    void OnStatueLeave(hxWidgetEvent* event);
    void Register(const std::string& name, std::unique_ptr<ThxFunctorBase> functor);

    std::vector<std::string> m_RegisteredNames;
};
