#pragma once

// The task window: the list of up to three open tasks and the one-line
// banner of a new task. Each closes itself after 10 s of game time, at a
// press from 1 s after opening, or when the fast menu opens. Owned by the
// application for the whole run. Main thread.

#include <string>
#include <vector>

struct hxWidgetEvent;

class TTaskWindow {
public:
    static constexpr const char* kListLayout = "screen\\dlg_tasks\\layout.xml";
    static constexpr const char* kBannerLayout = "screen\\dlg_tasks\\layout_newtask.xml";
    // Seconds of game time the list or banner stays unless a press closes it.
    static constexpr double kShowSeconds = 10.0;

    // Registers "OnTaskBackClick"; the destructor removes it.
    TTaskWindow();
    virtual ~TTaskWindow();
    TTaskWindow(const TTaskWindow&) = delete;
    TTaskWindow& operator=(const TTaskWindow&) = delete;

    // `showAll`: the list; else the last task as a banner moved by (dx, dy).
    // An empty list does nothing. `shownFor`: seconds the banner has
    // already been up (one shown again after a load stays its time left).
    void ShowNewTask(const std::vector<std::string>& tasks, bool showAll, float dx, float dy,
                     double shownFor = 0.0);
    bool IsOpen() const { return m_bOpen; }
    void Close();
    // Gone at once, without its closing: the screen it stood on is left.
    void Clear();
    // A mouse press.
    void AutoClose();
    // Every frame: the 10 s limit.
    virtual void Update();
    void OnClosed(hxWidgetEvent* event);

    bool m_bOpen = false;
    std::string m_sShownText;
    double m_fOpenTime = 0.0;  // game seconds; 0 when no close is pending
    int m_iShownCount = 1;
};
