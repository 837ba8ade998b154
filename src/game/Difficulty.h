#pragma once

// The difficulty settings (option word, hint and skip recharge times) and
// the dialog that changes them: three preset modes and a custom mode with
// six option boxes and two sliders. Opened for a new game (which resets the
// game, and whose OK fades the menu out into it) or from the options.
// Owned by the menu for the whole run. Main thread.

#include <string>
#include <vector>

#include "framework/widgets/Listeners.h"

class TMenu;
struct hxWidgetEvent;

class TDifficulty : public Glim::SliderListener, public Glim::CheckboxListener {
public:
    static constexpr const char* kLayout = "screen\\Difficulty\\layout.xml";
    // The way on a new player takes into the game.
    static constexpr const char* kOkButton = "difficulty_button_ok";
    static constexpr int kDefaultOptions = 47;
    // The six option boxes, one bit each.
    static constexpr int kOptionBits = 0x3F;
    static constexpr float kDefaultHintTime = 40.0f;
    static constexpr float kDefaultSkipTime = 90.0f;
    // Stands for "never recharges"; anything above kNeverAbove shows so.
    static constexpr float kNever = 1e10f;
    static constexpr float kNeverAbove = 1e9f;
    static constexpr int kHintSliderId = 21;
    static constexpr int kSkipSliderId = 22;

    // `menu` is borrowed. Registers the dialog's four callback names.
    explicit TDifficulty(TMenu* menu);
    // Unregisters them.
    ~TDifficulty() override;
    TDifficulty(const TDifficulty&) = delete;
    TDifficulty& operator=(const TDifficulty&) = delete;

    void SliderValueChanged(int id, double value) override { OnSliderChanged(id, value); }
    void CheckboxToggled(int id, bool checked) override { OnOptionToggled(id, checked); }

    // false: a new game (the game is reset, mode 1); true: from the options
    // (the mode is recognised from the values).
    virtual void Show(bool fromOptions);
    void Refresh();
    // Per frame: the fade-in.
    void Update();
    // The mode the three values stand for (4 when they match no preset).
    int RecognizeMode() const;

    void OnSliderChanged(int id, double value);
    void OnOptionToggled(int id, bool checked);
    void OnOK(hxWidgetEvent* event);
    void OnBack(hxWidgetEvent* event);
    void OnOKHoverEnter(hxWidgetEvent* event);
    void OnOKHoverLeave(hxWidgetEvent* event);

    // Fields, in order.
    float m_fFadeStart = 0.0f;   // clock time of Show; 0 when no fade runs
    bool m_bFromOptions = false;
    int m_iMode = 1;
    int m_iOptions = kDefaultOptions;
    float m_fHintTime = kDefaultHintTime;
    float m_fSkipTime = kDefaultSkipTime;

private:
    void SetPreset(int mode);
    void SetOKHover(bool hover);

    TMenu* m_pMenu;
    std::vector<std::string> m_RegisteredNames;
};
