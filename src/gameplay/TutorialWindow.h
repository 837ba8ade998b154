#pragma once

// One step of the tutorial: a frame with the step's text and a skip button,
// and up to two arrows bobbing towards their target widgets, the frame set
// beside them. Which step shows and when is the application's business.
//
// Positions are in the 1024 x 768 layout space; times are game seconds.
// Widgets and animations are looked up by name at each use. Main thread.

#include <memory>
#include <string>

#include "engine/core/ThxFunctor.h"

class TiXmlElement;
struct hxWidgetEvent;

class TTutorialWindow {
public:
    static constexpr const char* kLayout = "screen\\Tutorial\\layout.xml";
    static constexpr const char* kAnimBegin = "screen\\Tutorial\\begin.xml";
    static constexpr const char* kAnimEnd = "screen\\Tutorial\\end.xml";

    // Registers "TUT_SKIP"; the destructor removes it.
    TTutorialWindow();
    ~TTutorialWindow();
    TTutorialWindow(const TTutorialWindow&) = delete;
    TTutorialWindow& operator=(const TTutorialWindow&) = delete;

    // While disabled, only runs `onClose` at once. Otherwise `onClose`
    // (replacing, unrun, one still pending) runs once the window has closed.
    void ShowStep(std::unique_ptr<ThxFunctorBase> onClose, const std::string& text, const std::string& targetName1,
                  const std::string& targetName2, bool hideSkip);
    void Close();
    void OnCloseAnimationEnd(hxWidgetEvent* event);
    void OnSkip(hxWidgetEvent* event);
    void SetEnabled(bool enabled) { m_bDisabled = !enabled; }
    void Reset() { m_bDisabled = false; }
    // Every frame: arrows, frame, text and skip button.
    void Update();

    void Save(TiXmlElement* parent);
    // A missing element leaves the window as it is.
    void Load(TiXmlElement* parent);

    std::unique_ptr<ThxFunctorBase> m_pOnClose;
    bool m_bOpened = false;
    bool m_bDisabled = false;
    std::string m_TargetName1;
    std::string m_TargetName2;
    float m_fTextOffsetX = 0.0f;
    float m_fTextOffsetY = 0.0f;
    float m_fSkipOffsetX = 0.0f;
    float m_fSkipOffsetY = 0.0f;
    bool m_bTutorialVisible = false;
    // Closes asked so far; the step logic's checks read it.
    int m_iCloseCount = 0;
};
