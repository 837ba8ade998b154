/*
 * Keeps an option word and two recharge times in step with a page of check boxes and sliders. Show
 * takes a preset or recognises the mode from the values, opens the page and lets Refresh push the
 * values into the widgets. From then on the controls report by id to OnOptionToggled and
 * OnSliderChanged, which change the fields, write a profile key and call Refresh again. Update has
 * to run per frame until the fade-in is over.
 */
#include "game/Difficulty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxTextLabel.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Slider.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "game/Options.h"
#include "gameplay/HiddenObjectGame.h"
#include "platform/system/GameClock.h"

namespace {

// Times are in seconds. Bit n of options belongs to the box difficulty_checkbox_OPTION_(n + 5), so
// 47 (binary 101111) ticks boxes 5, 6, 7, 8 and 10 and leaves 9 empty.
struct TPreset {
    int options;
    float hintTime;
    float skipTime;
    const char* text;   // null: the custom mode, no text
};

// Modes 1 to 4; 4 (custom) is only the reference of the recognition.
constexpr TPreset kPresets[] = {
    {47, 30.0f, 30.0f,
     "The hint recharges quickly, there are sparkles on active zones and map shows all help signs."},
    {61, 60.0f, 90.0f,
     "The hint recharges at normal speed, there are no sparkles on active zones and map shows all help signs."},
    {24, TDifficulty::kNever, TDifficulty::kNever,
     "Hints disabled, mini-games can't be skipped, click penalty in HO present and there are no sparkles on active "
     "zones."},
    {15, 40.0f, 90.0f, nullptr},
};

// A mode outside 1 to 3 falls to the fourth entry, so the index stays inside the table whatever
// m_iMode holds.
const TPreset& PresetOf(int mode)
{
    return kPresets[mode >= 1 && mode <= 3 ? mode - 1 : 3];
}

constexpr const char* kCustomWidgets[] = {
    "difficulty_slider_HINT",       "difficulty_slider_HINT_back",  "difficulty_slider_HINT_text",
    "difficulty_slider_HINT_text1", "difficulty_slider_HINT_text2", "difficulty_slider_SKIP",
    "difficulty_slider_SKIP_back",  "difficulty_slider_SKIP_text",  "difficulty_slider_SKIP_text1",
    "difficulty_slider_SKIP_text2",
};

constexpr float kFadeSeconds = 0.3f;

// Null when the widget is missing or its control is of another type; Refresh then skips that
// control.
template <typename T> T* FindControl(const std::string& name)
{
    hxWidget* widget = Game::FindWidget(name.c_str());
    return widget != nullptr ? dynamic_cast<T*>(widget->GetGlimWidget()) : nullptr;
}

// Whole seconds, truncated and saturated to an int.
std::string SecondsText(float seconds)
{
    // The clamp runs in double because a float cannot hold 2147483647: it would round to
    // 2147483648, which overflows the cast to int.
    const double clamped = std::clamp(static_cast<double>(seconds), 0.0, 2147483647.0);
    return std::to_string(static_cast<int>(clamped));
}

} // namespace

TDifficulty::TDifficulty(TMenu* menu) : m_pMenu(menu)
{
    auto add = [this](const char* name, std::unique_ptr<ThxFunctorBase> functor) {
        // The functors are bound to this object, so the destructor must take out each name
        // recorded here; one left registered would call into a destroyed dialog.
        hxRegisterCallback::Register(name, std::move(functor));
        m_RegisteredNames.emplace_back(name);
    };
    add("DifficultyOnOK", hxMakeFunctor(this, &TDifficulty::OnOK));
    add("DifficultyOnBack", hxMakeFunctor(this, &TDifficulty::OnBack));
    add("Difficulty_MouseEnter", hxMakeFunctor(this, &TDifficulty::OnOKHoverEnter));
    add("Difficulty_MouseLeave", hxMakeFunctor(this, &TDifficulty::OnOKHoverLeave));
}

TDifficulty::~TDifficulty()
{
    for (const std::string& name : m_RegisteredNames)
        hxRegisterCallback::Unregister(name);
}

void TDifficulty::SetPreset(int mode)
{
    const TPreset& preset = PresetOf(mode);
    m_iMode = mode;
    m_iOptions = preset.options;
    m_fHintTime = preset.hintTime;
    m_fSkipTime = preset.skipTime;
}

// The option word picks a candidate, then both times must lie within 0.1 s of that preset. 47, 30
// and 30 give mode 1; the field defaults 47, 40 and 90 pick the same candidate, but 40 is 10 s off
// its 30, so they give 4.
int TDifficulty::RecognizeMode() const
{
    int mode = 4;
    for (int candidate = 1; candidate <= 3; ++candidate) {
        if (m_iOptions == PresetOf(candidate).options) {
            mode = candidate;
            break;
        }
    }
    const TPreset& preset = PresetOf(mode);
    // NaN never compares close, so it is custom too.
    if (!(std::fabs(preset.hintTime - m_fHintTime) <= 0.1f))
        mode = 4;
    if (!(std::fabs(preset.skipTime - m_fSkipTime) <= 0.1f))
        mode = 4;
    return mode;
}

void TDifficulty::Show(bool fromOptions)
{
    m_bFromOptions = fromOptions;
    // The reset and mode 1 come before the page is opened, so they hold even if it does not open.
    if (!fromOptions) {
        if (GameApp* app = GameApp::Get())
            app->ResetGame();
        SetPreset(1);
    } else {
        m_iMode = RecognizeMode();
    }
    if (!hxOpenPage(kLayout, false, "12", {}, {kOkButton, "difficulty_button_back"}))
        return;
    m_fFadeStart = static_cast<float>(hxClockTime());
    Refresh();
    Update();
}

void TDifficulty::Refresh()
{
    for (int mode = 1; mode <= 4; ++mode) {
        if (auto* box = FindControl<Glim::Checkbox>("difficulty_checkbox_" + std::to_string(mode))) {
            box->m_pListener = this;
            // Gives ids 20 to 23, which OnOptionToggled maps back with id - 19. The sliders use 21
            // and 22 too, but report through the separate SliderListener interface.
            box->m_iId = 19 + mode;
            // The state is inverted: the current mode's box is set to false and the other three to
            // true.
            box->SetChecked(m_iMode != mode, false);
        }
    }
    for (int k = 5; k <= 10; ++k) {
        if (auto* box = FindControl<Glim::Checkbox>("difficulty_checkbox_OPTION_" + std::to_string(k))) {
            box->m_pListener = this;
            box->m_iId = k;
            box->SetChecked((m_iOptions & (1 << (k - 5))) != 0, false);
        }
    }
    struct TSliderView {
        const char* slider;
        const char* label;
        int id;
        float seconds;
        double scale;
    };
    const TSliderView sliders[] = {
        {"difficulty_slider_HINT", "difficulty_slider_HINT_text", kHintSliderId, m_fHintTime, 0.01},
        {"difficulty_slider_SKIP", "difficulty_slider_SKIP_text", kSkipSliderId, m_fSkipTime, 0.005},
    };
    for (const TSliderView& view : sliders) {
        const bool never = view.seconds > kNeverAbove;
        if (auto* slider = FindControl<Glim::Slider>(view.slider)) {
            slider->m_pListener = this;
            slider->m_iId = view.id;
            // The scales undo the factors in OnSliderChanged: a hint time of 30 s stands at 0.3, a
            // skip time of 90 s at 0.45. The end position 1.0 is kept for kNever.
            slider->SetValue(never ? 1.0 : static_cast<double>(view.seconds) * view.scale);
        }
        const std::string text = never ? hxGetMsg("Difficulty.cpp", "inf") : SecondsText(view.seconds);
        Game::SetWidgetProperty(view.label, "Text", text.c_str());
    }
    const bool custom = m_iMode == 4;
    Game::SetWidgetProperty("difficulty_text", "Visible", custom ? "0" : "1");
    const char* customVisible = custom ? "1" : "0";
    for (int k = 5; k <= 10; ++k) {
        const std::string box = "difficulty_checkbox_OPTION_" + std::to_string(k);
        Game::SetWidgetProperty(box.c_str(), "Visible", customVisible);
        Game::SetWidgetProperty((box + "_text").c_str(), "Visible", customVisible);
    }
    for (const char* name : kCustomWidgets)
        Game::SetWidgetProperty(name, "Visible", customVisible);
    const TPreset& preset = PresetOf(m_iMode);
    const std::string text = preset.text != nullptr ? hxGetMsg("Difficulty.cpp", preset.text) : std::string();
    Game::SetWidgetProperty("difficulty_text", "Text", text.c_str());
}

// A preset box replaces all three values; the custom box changes the mode alone, so editing starts
// from the values in force. For the mode boxes checked is ignored, and Refresh sets their states
// anew.
void TDifficulty::OnOptionToggled(int id, bool checked)
{
    if (id >= 20 && id <= 22) {
        SetPreset(id - 19);
    } else if (id == 23) {
        m_iMode = 4;
    } else if (id >= 5 && id <= 10) {
        // Id 7 gives bit 4: unticking it turns 47 into 43. The mode becomes 4 even if the word
        // then equals a preset's; a later Show from the options may recognise that preset.
        const int bit = 1 << (id - 5);
        m_iOptions = checked ? (m_iOptions | bit) : (m_iOptions & ~bit);
        m_iMode = 4;
    } else {
        return;
    }
    (void)Game::WriteProfileKey("Difficulty", std::to_string(m_iOptions));
    Refresh();
}

void TDifficulty::OnSliderChanged(int id, double value)
{
    if (id == kHintSliderId) {
        // Position 1.0 stores kNever instead of 100 s. Below it, 0.25 means 25 s for the hint and,
        // with the factor 200, 50 s for the skip.
        m_fHintTime = value >= 1.0 ? kNever : static_cast<float>(value * 100.0);
        (void)Game::WriteProfileKey("HintTime", Game::FormatProfileTime(m_fHintTime));
    } else {
        m_fSkipTime = value >= 1.0 ? kNever : static_cast<float>(value * 200.0);
        (void)Game::WriteProfileKey("SkipTime", Game::FormatProfileTime(m_fSkipTime));
    }
    m_iMode = 4;
    Refresh();
}

// The fade is for the new-game road. The scene refresh goes by the application state instead:
// outside the main menu, a hidden-object scene on the current screen has its widgets refreshed
// once the page is gone.
void TDifficulty::OnOK(hxWidgetEvent*)
{
    Game::PlaySoundEffect("SE_CLICK_MENU");
    Game::UnloadLayout(kLayout);
    if (!m_bFromOptions && m_pMenu != nullptr)
        m_pMenu->FadeOutToGame();
    if (GameApp* app = GameApp::Get(); app != nullptr && GameApp::GetState() != STATE_MAIN_MENU) {
        if (TGameScreen* screen = app->GetCurrentScreen()) {
            if (THiddenObjectGame* scene = screen->GetHiddenObjectGame())
                scene->RefreshSceneWidgets();
        }
    }
    (void)Game::WriteProfileKey("Difficulty", std::to_string(m_iOptions));
}

// Closes without undoing anything: the values changed so far stay in the fields.
void TDifficulty::OnBack(hxWidgetEvent*)
{
    Game::PlaySoundEffect("SE_CLICK_MENU");
    Game::UnloadLayout(kLayout);
}

void TDifficulty::SetOKHover(bool hover)
{
    if (auto* label = dynamic_cast<hxTextLabel*>(Game::FindWidget("difficulty_OK")))
        label->m_bMouseOver = hover;
}

void TDifficulty::OnOKHoverEnter(hxWidgetEvent*)
{
    SetOKHover(true);
}

void TDifficulty::OnOKHoverLeave(hxWidgetEvent*)
{
    SetOKHover(false);
}

void TDifficulty::Update()
{
    if (m_fFadeStart == 0.0f || !Game::IsLayoutLoaded(kLayout) || g_pLayoutManager == nullptr)
        return;
    const double now = hxClockTime();
    const double start = static_cast<double>(m_fFadeStart);
    hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(kLayout);
    if (now < start + kFadeSeconds) {
        // 3.3333333 is 1 / kFadeSeconds, so the two must change together. At 0.15 s alpha is just
        // under 0.5 and the colour 0x7fFFFFFF. The start was rounded to float and may lie slightly
        // after now, hence the lower bound of 0.
        const double alpha = std::max(0.0, (now - start) * 3.3333333);
        char color[16];
        std::snprintf(color, sizeof color, "0x%02xFFFFFF", std::min(255, static_cast<int>(alpha * 255.0)));
        hxSetLayoutSetProperty(set, "AnimColor", color, 0);
    } else {
        hxSetLayoutSetProperty(set, "AnimColor", "0xFFFFFFFF", 0);
        m_fFadeStart = 0.0f;
    }
}
