#pragma once

// The hint box at the top of the screen (one line of text that closes
// itself after 10 s of game time, or at a press once 0.1 s old) and the
// window of scenery objects found (one item's picture and name, fading in on
// the clock time, closed by its button "SOF_OK").
//
// Both are owned by the application for the whole run; their widgets and
// animations are looked up by name at each use. Main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ThxFunctor.h"

class TiXmlElement;
struct hxWidgetEvent;

class THintWindow {
public:
    static constexpr const char* kLayout = "screen\\HintWindow\\layout.xml";
    static constexpr const char* kAnimTop = "screen\\hintwindow\\hint_top.xml";
    static constexpr const char* kAnimTopB = "screen\\hintwindow\\hint_topb.xml";
    // Seconds of game time a text stays up unless a press closes it.
    static constexpr double kShowSeconds = 10.0;

    // Registers "TutorialBackCallback" and "OnHintMapClick" as do-nothing
    // handlers; the destructor removes them.
    THintWindow();
    virtual ~THintWindow();
    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;

    void LoadLayout();
    // `color`: "0xAARRGGBB". An empty text hides the box at once.
    // `shownFor`: seconds the text has already been up (a text shown again
    // after a load stays only its remaining time).
    void ShowText(const std::string& text, const std::string& color, double shownFor = 0.0);
    void ApplyVisibility();
    // Every frame: the 10 s limit, and the box hidden once closed.
    virtual void UpdateFrame();
    // A mouse press.
    void Update();
    void Close();
    // No text any more, at once and without the closing: the screen it
    // stood over is left.
    void Clear();
    void OnCloseAnimationEnd(hxWidgetEvent* event);
    // Game time the current text was shown; 0 when none is up.
    double GetShowTime() const { return HintBoxText.empty() ? 0.0 : HintBoxTime; }

    // The element "HintWindow" with its version: nothing of the box, which
    // a load leaves as it is.
    void Save(TiXmlElement* parent);
    // A missing element leaves the window as it is.
    void Load(TiXmlElement* parent);

    bool bHintBoxVisible = false;
    std::string HintBoxText;
    double HintBoxTime = 0.0;  // game seconds, below 0 for a text shown before the clock began; 0 when nothing is pending
};

class THOFoundWindow {
public:
    static constexpr const char* kLayout = "screen\\SceneryObjectsFound\\layout.xml";
    // The picture widget's name and the text under it.
    using Item = std::pair<std::string, std::string>;

    // Registers "SOF_OK"; the destructor removes it.
    THOFoundWindow();
    ~THOFoundWindow();
    THOFoundWindow(const THOFoundWindow&) = delete;
    THOFoundWindow& operator=(const THOFoundWindow&) = delete;

    // Shows the first of `items` (none: no picture). `onClose` runs once
    // when the window is closed; a callback of an earlier Show still
    // pending is dropped unrun.
    void Show(const std::vector<Item>& items, std::unique_ptr<ThxFunctorBase> onClose);
    bool IsShown() const { return m_bVisible; }
    // Every frame: the fade-in over 0.5 s of clock time.
    void Update();
    void OnOk(hxWidgetEvent* event);

    std::unique_ptr<ThxFunctorBase> m_pOnClose;
    bool m_bVisible = false;
    double m_fShowTime = 0.0;  // clock seconds; 0 once the fade is done
};
