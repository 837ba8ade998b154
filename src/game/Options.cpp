/*
 * Keeps volumes, mute, window mode and cursor choice in step between the options dialog, the
 * running game and the player's profile. Show copies the current state into the widgets, and their
 * change callbacks lead to ApplyControls, which pushes the controls it finds to the sound engine
 * and the application. OnOK applies once more, writes the profile and closes the page. ReadProfile
 * goes from the profile straight to the running state and needs no dialog. Update advances the
 * fade and the credits loop from two clock start times, where 0 means idle.
 */
#include "game/Options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "audio/SoundEngine.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Slider.h"
#include "game/Difficulty.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "platform/system/GameClock.h"
#include "platform/window/Window.h"
#include "storage/IniStore.h"

namespace {

// The four sliders: widget, id, volume category, profile key, default
// percent and test sound.
struct TVolumeSlider {
    const char* widget;
    // Handed to the slider widget in Show and matched in SliderDragStarted. It is not the
    // category: voice has id 4 but category 2.
    int id;
    int category;
    const char* key;
    int defaultPercent;
    const char* testSound;
};

// In the order ApplyControls applies them: music, effects, voice, ambience.
constexpr TVolumeSlider kSliders[] = {
    {"options_music_slider", 1, 1, "Music Volume", 70, "SE_options_music"},
    {"options_sfx_slider", 2, 0, "Sound Volume", 90, "SE_options_sfx"},
    {"options_vo_slider", 4, 2, "VO Volume", 90, "SE_options_vo"},
    {"options_env_slider", 3, 3, "Ambient Volume", 90, "SE_options_env"},
};
// The order WriteProfile writes the volumes in.
constexpr int kWriteOrder[] = {0, 1, 2, 3};   // music, sound, VO, ambient
constexpr const char* kTestSounds[] = {"SE_options_music", "SE_options_sfx", "SE_options_env", "SE_options_vo"};

constexpr const char* kMuteBox = "options_checkbox_muteall";
constexpr const char* kFullScreenBox = "options_checkbox_fullscreen";
constexpr const char* kCursorBox = "options_checkbox_customcursor";
// The low four bits are the groups that mute-all switches; 0xFFF0 in the unmute branches is its
// complement, so the two must change together.
constexpr uint16_t kMuteMask = 0x000F;
constexpr float kFadeSeconds = 0.3f;

// Null when the widget is missing or holds another kind of control. With the page closed the
// lookups fail, so callers test the result.
Glim::Slider* FindSlider(const char* name)
{
    hxWidget* widget = Game::FindWidget(name);
    return widget != nullptr ? dynamic_cast<Glim::Slider*>(widget->GetGlimWidget()) : nullptr;
}

Glim::Checkbox* FindCheckbox(const char* name)
{
    hxWidget* widget = Game::FindWidget(name);
    return widget != nullptr ? dynamic_cast<Glim::Checkbox*>(widget->GetGlimWidget()) : nullptr;
}

void SetLayoutColor(const char* layout, const char* color)
{
    if (g_pLayoutManager != nullptr)
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(layout), "AnimColor", color, 0);
}

// A whole percent of a 0..1 value, rounded: n % read as n * 0.01 in a float
// comes back as n.
int ToPercent(double value)
{
    // Written as a negated comparison so that NaN also ends up as 0 and never reaches lround.
    if (!(value > 0.0))
        return 0;
    // Rounding matters here: 0.7 stored as a float is slightly below 0.7, and cutting instead of
    // rounding would turn 70 into 69.
    return static_cast<int>(std::lround(std::min(value, 1.0) * 100.0));
}

} // namespace

namespace Game {

// Empty when there is no application or menu yet. The readers then return their fallbacks and the
// writers write nothing.
std::string CurrentProfilePath()
{
    GameApp* app = GameApp::Get();
    std::string path;
    if (app != nullptr && app->GetMenu() != nullptr)
        app->GetMenu()->GetLogin().GetIniPath(path);
    return path;
}

bool WriteProfileKey(const char* key, const std::string& value)
{
    const std::string path = CurrentProfilePath();
    if (path.empty())
        return false;
    return Glim::IniStore::SetString("Game", key, value, path);
}

std::string FormatProfileTime(float seconds)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so 12.5 is written as "12.5" and
    // 30 as "30".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(seconds));
    return text;
}

float ReadProfileTime(const std::string& profile, const char* key, float fallback)
{
    if (profile.empty())
        return fallback;
    const float value = Glim::IniStore::GetFloat("Game", key, fallback, profile);
    // NaN passes a plain "less than 0" test, so finiteness is checked first. Infinity also gives
    // the fallback, while a large finite value is capped at kNever below.
    if (!std::isfinite(value) || value < 0.0f)
        return fallback;
    return std::min(value, TDifficulty::kNever);
}

int ReadProfileInt(const std::string& profile, const char* key, int fallback)
{
    if (profile.empty())
        return fallback;
    const int value = Glim::IniStore::GetInt("Game", key, fallback, profile);
    const std::string_view name = key;
    // The key decides the limits, so a hand-edited profile cannot push a setting out of range:
    // "Music Volume" of 250 is read as 100 and -5 as 0. A new volume row is covered by this loop
    // without further code.
    for (const TVolumeSlider& slider : kSliders) {
        if (name == slider.key)
            return std::clamp(value, 0, 100);
    }
    if (name == "Difficulty")
        return value & TDifficulty::kOptionBits;
    if (name.starts_with("m_iAchievement"))
        return std::clamp(value, 0, kMaxProfileCounter);
    return value;
}

} // namespace Game

TOptions::TOptions(TMenu* menu) : m_pMenu(menu)
{
    auto add = [this](const char* name, std::unique_ptr<ThxFunctorBase> functor) {
        hxRegisterCallback::Register(name, std::move(functor));
        // The name is remembered so that the destructor can unregister the functor, which points
        // at this object.
        m_RegisteredNames.emplace_back(name);
    };
    add("OptionsOK", hxMakeFunctor(this, &TOptions::OnOK));
    add("OptionsCredits", hxMakeFunctor(this, &TOptions::OnCredits));
    add("OptionsDifficulty", hxMakeFunctor(this, &TOptions::OnDifficulty));
    add("CreditsBackClicked", hxMakeFunctor(this, &TOptions::OnCreditsBack));
}

TOptions::~TOptions()
{
    for (const std::string& name : m_RegisteredNames)
        hxRegisterCallback::Unregister(name);
}

// The arguments are not used: one changed control makes ApplyControls read them all again from the
// widgets.
void TOptions::SliderValueChanged(int, double)
{
    ApplyControls();
}

void TOptions::CheckboxToggled(int, bool)
{
    ApplyControls();
}

void TOptions::SliderDragStarted(int id)
{
    for (const TVolumeSlider& slider : kSliders) {
        if (slider.id == id) {
            // The test sound is put into the slider's own category, so the player hears it at the
            // volume being dragged.
            Game::PlayLoopingSoundEffect(slider.testSound, slider.category);
            return;
        }
    }
}

// The id is ignored and all four test sounds are stopped, whichever slider was dragged.
void TOptions::SliderDragEnded(int)
{
    for (const char* sound : kTestSounds)
        Game::StopSoundEffect(sound);
}

void TOptions::Show()
{
    if (!hxOpenPage(kLayout, false, "12", {}, {"options_button_ok"}))
        return;
    m_fFadeStart = static_cast<float>(hxClockTime());
    GameApp* app = GameApp::Get();
    for (const TVolumeSlider& entry : kSliders) {
        if (Glim::Slider* slider = FindSlider(entry.widget)) {
            slider->m_pListener = this;
            slider->m_iId = entry.id;
            // The player's volumes, not where the fade after a focus return
            // has got to: OK writes what the sliders show.
            slider->SetValue(app != nullptr ? app->GetPlayerVolume(entry.category)
                                            : Glim::SoundEngine::GetUserVolume(entry.category));
        }
    }
    // Matched by index with the widget names in boxes below, so both lists must keep the same
    // order. The full-screen box shows the opposite of m_bWindowed.
    const bool checked[] = {
        (Glim::SoundEngine::GetMutedGroups() & 1u) != 0,
        app != nullptr && !app->m_bWindowed,
        app != nullptr && app->m_bCustomCursorSetting,
    };
    const char* boxes[] = {kMuteBox, kFullScreenBox, kCursorBox};
    for (size_t i = 0; i < 3; ++i) {
        if (Glim::Checkbox* box = FindCheckbox(boxes[i])) {
            box->m_pListener = this;
            box->SetChecked(checked[i], false);
        }
    }
    // Applies the first fade step at once, so the page starts out transparent instead of waiting
    // for the next update.
    Update();
    m_bShown = true;
}

// Pushes what the widgets show into the running game without touching the profile. A control that
// is not found leaves its setting as it was.
void TOptions::ApplyControls()
{
    for (const TVolumeSlider& entry : kSliders) {
        if (Glim::Slider* slider = FindSlider(entry.widget))
            Glim::SoundEngine::SetUserVolume(entry.category,
                                             std::clamp(static_cast<float>(slider->m_dValue), 0.0f, 1.0f));
    }
    Glim::Checkbox* mute = FindCheckbox(kMuteBox);
    Glim::Checkbox* fullScreen = FindCheckbox(kFullScreenBox);
    Glim::Checkbox* cursor = FindCheckbox(kCursorBox);
    if (mute != nullptr) {
        m_bMuteAll = mute->IsChecked();
        const uint16_t groups = Glim::SoundEngine::GetMutedGroups();
        // The bits above the low four survive both ways: groups 0x0010 become 0x001F when muted
        // and 0x0010 again afterwards.
        Glim::SoundEngine::SetMutedGroups(m_bMuteAll ? (groups | kMuteMask) : (groups & 0xFFF0));
    }
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    if (fullScreen != nullptr)
        app->SetWindowed(!fullScreen->IsChecked());
    if (cursor != nullptr)
        SetCustomCursor(cursor->IsChecked());
}

void TOptions::SetCustomCursor(bool custom)
{
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    app->m_bCustomCursorSetting = custom;
    app->m_bCustomCursors = custom;
    app->m_bCustomCursor = custom;
    // The system pointer is hidden while the custom cursor is on and returns as an arrow when it
    // is off.
    if (Platform::WindowSystem* windows = app->GetWindowSystem())
        windows->SetCursor(custom ? Platform::SystemCursor::None : Platform::SystemCursor::Arrow);
}

void TOptions::OnOK(hxWidgetEvent*)
{
    Game::PlaySoundEffect("SE_CLICK_MENU");
    ApplyControls();
    // Has to come before the layout is unloaded, because WriteProfile takes the volumes from the
    // slider widgets and skips them when they are gone.
    WriteProfile();
    Game::UnloadLayout(kLayout);
    // OK leaves the game's clock alone: a pause that opened the dialog
    // holds on and shows its menu again, and a lost focus thaws what it
    // froze on its own return.
    m_bShown = false;
    Game::StopSoundEffect("SE_options_music");
    Game::StopSoundEffect("SE_options_sfx");
}

void TOptions::OnDifficulty(hxWidgetEvent*)
{
    if (m_pMenu != nullptr)
        m_pMenu->m_Difficulty.Show(true);
}

void TOptions::OnCredits(hxWidgetEvent*)
{
    if (!hxOpenPage(kCreditsLayout, false, "12", {}, {"CREDITS_button_back"}))
        return;
    // A start time other than 0 is what makes Update drive the credits loop.
    m_fCreditsStart = static_cast<float>(hxClockTime());
}

void TOptions::OnCreditsBack(hxWidgetEvent*)
{
    Game::PlaySoundEffect("SE_CLICK_MENU");
    // The fast menu's credits run their loop on their own; it stops with them.
    if (g_pAnimationManager != nullptr)
        if (hxAnimationContainer* loop = g_pAnimationManager->Find(kCreditsLoop))
            loop->Stop();
    Game::UnloadLayout(kCreditsLayout);
    // Without this reset, Update would go on setting frames of the loop that was just stopped.
    m_fCreditsStart = 0.0f;
}

void TOptions::Update()
{
    // The credits loop below is driven only while the options layout is loaded too.
    if (!Game::IsLayoutLoaded(kLayout))
        return;
    const double now = hxClockTime();
    if (m_fCreditsStart != 0.0f && g_pAnimationManager != nullptr) {
        // The loop runs at 30 frames a second and wraps at kCreditsFrames. After 1.25 seconds the
        // position is 37.5, which, in a loop longer than that, is set as frame 37 and 500
        // thousandths.
        double frame = (now - static_cast<double>(m_fCreditsStart)) * 30.0;
        frame -= std::floor(frame / kCreditsFrames) * kCreditsFrames;
        if (hxAnimationContainer* loop = g_pAnimationManager->GetAnimation(kCreditsLoop)) {
            const double whole = std::floor(frame);
            loop->SetFrame(static_cast<int>(whole), static_cast<int>((frame - whole) * 1000.0), true);
        }
    }
    if (m_fFadeStart != 0.0f) {
        const double start = static_cast<double>(m_fFadeStart);
        if (now < start + kFadeSeconds) {
            // The factor is 1 / 0.3, so alpha reaches 1 as the fade ends; after 0.15 seconds it is
            // about 0.5, giving "0x7fFFFFFF". Storing the start as a float can round it past the
            // current time, hence the lower limit of 0.
            const double alpha = std::max(0.0, (now - start) * 3.3333333);
            char color[16];
            std::snprintf(color, sizeof color, "0x%02xFFFFFF", std::min(255, static_cast<int>(alpha * 255.0)));
            SetLayoutColor(kLayout, color);
        } else {
            SetLayoutColor(kLayout, "0xFFFFFFFF");
            m_fFadeStart = 0.0f;
        }
    }
}

// Brings the box in line with the window mode when that changes outside the dialog. With the
// dialog closed there is no box and nothing happens.
void TOptions::SyncFullScreenCheckbox()
{
    GameApp* app = GameApp::Get();
    if (Glim::Checkbox* box = FindCheckbox(kFullScreenBox); box != nullptr && app != nullptr) {
        box->m_pListener = this;
        box->SetChecked(!app->m_bWindowed, false);
    }
}

void TOptions::ReadProfile()
{
    const std::string profile = Game::CurrentProfilePath();
    auto readInt = [&profile](const char* key, int fallback) { return Game::ReadProfileInt(profile, key, fallback); };
    for (const TVolumeSlider& entry : kSliders) {
        // Profiles store whole percents and the sound engine takes 0 to 1, so the default of 70
        // becomes 0.7. ToPercent is the way back.
        const float volume = static_cast<float>(readInt(entry.key, entry.defaultPercent)) * 0.01f;
        Glim::SoundEngine::SetUserVolume(entry.category, std::clamp(volume, 0.0f, 1.0f));
    }
    if (m_pMenu != nullptr) {
        TDifficulty& difficulty = m_pMenu->m_Difficulty;
        difficulty.m_iOptions = readInt("Difficulty", 0);
        difficulty.m_fHintTime = Game::ReadProfileTime(profile, "HintTime", TDifficulty::kDefaultHintTime);
        difficulty.m_fSkipTime = Game::ReadProfileTime(profile, "SkipTime", TDifficulty::kDefaultSkipTime);
    }
    // Kept in the member as well as in the sound engine, because WriteProfile saves the flag from
    // here even when the dialog is closed.
    m_bMuteAll = readInt("Muteall", 0) != 0;
    GameApp* app = GameApp::Get();
    // Editor mode keeps its own window mode, and WriteProfile likewise leaves the profile alone
    // there.
    if (app != nullptr && !app->IsEditorMode())
        app->SetWindowed(readInt("Windowed", 0) != 0);
    SetCustomCursor(readInt("CustomCursor", 1) != 0);
    const uint16_t groups = Glim::SoundEngine::GetMutedGroups();
    Glim::SoundEngine::SetMutedGroups(m_bMuteAll ? (groups | kMuteMask) : (groups & 0xFFF0));
}

void TOptions::WriteProfile()
{
    GameApp* app = GameApp::Get();
    if (Game::CurrentProfilePath().empty() || (app != nullptr && app->IsEditorMode()))
        return;
    // The volumes are read from the sliders, so they are written only while the dialog is loaded.
    // Otherwise the values already in the profile stay, and just the three switches below are
    // written.
    if (g_pLayoutManager != nullptr && g_pLayoutManager->FindWidget("options_music_slider") != nullptr) {
        for (int index : kWriteOrder) {
            const TVolumeSlider& entry = kSliders[index];
            Glim::Slider* slider = FindSlider(entry.widget);
            (void)Game::WriteProfileKey(entry.key, std::to_string(ToPercent(slider != nullptr ? slider->m_dValue : 1.0)));
        }
    }
    (void)Game::WriteProfileKey("Muteall", m_bMuteAll ? "1" : "0");
    (void)Game::WriteProfileKey("Windowed", app != nullptr && app->m_bWindowed ? "1" : "0");
    (void)Game::WriteProfileKey("CustomCursor", app != nullptr && app->m_bCustomCursorSetting ? "1" : "0");
}
