#pragma once

// The options dialog: four volume sliders, mute all, full screen, custom
// cursor, the difficulty and credits buttons and OK. It is also the reader
// and writer of the option keys of the current player's profile. Every
// control takes effect at once; OK writes the profile. Owned by the menu
// for the whole run. Main thread.

#include <string>
#include <vector>

#include "framework/widgets/Listeners.h"

class TMenu;
struct hxWidgetEvent;

namespace Game {

// The one writer of the player's profile keys (section "Game" of
// TLogin::GetIniPath): nothing without a current player. False when
// nothing was written.
bool WriteProfileKey(const char* key, const std::string& value);
// The profile path of the current player; "" without one.
std::string CurrentProfilePath();
// A time as the profile holds it ("%g": 1e10 reads "1e+10").
std::string FormatProfileTime(float seconds);
// A time key of the profile: a value that is missing, not finite or
// negative reads as `fallback`; one beyond "never" (TDifficulty::kNever)
// reads as never.
float ReadProfileTime(const std::string& profile, const char* key, float fallback);
// An integer key of the profile ("" reads `fallback`), brought into its
// range: a volume 0 to 100, the difficulty's six option bits, an
// achievement counter 0 to kMaxProfileCounter. Flags and bit words read as
// they stand.
inline constexpr int kMaxProfileCounter = 100000;
int ReadProfileInt(const std::string& profile, const char* key, int fallback);

} // namespace Game

class TOptions : public Glim::SliderListener, public Glim::CheckboxListener {
public:
    static constexpr const char* kLayout = "screen\\Options\\layout.xml";
    static constexpr const char* kCreditsLayout = "screen\\credits\\layout.xml";
    static constexpr const char* kCreditsLoop = "screen\\credits\\loop.xml";
    // Frames of the credits loop at 30 a second.
    static constexpr int kCreditsFrames = 730;

    // `menu` is borrowed. Registers the dialog's four callback names.
    explicit TOptions(TMenu* menu);
    // Unregisters them.
    ~TOptions() override;
    TOptions(const TOptions&) = delete;
    TOptions& operator=(const TOptions&) = delete;

    // Every slider movement and check-box toggle applies all controls.
    void SliderValueChanged(int id, double value) override;
    // Plays the slider's looping test sound.
    void SliderDragStarted(int id) override;
    // Stops all four test sounds.
    void SliderDragEnded(int id) override;
    void CheckboxToggled(int id, bool checked) override;

    virtual void Show();
    // Reads the option keys of the current player's profile and applies
    // them (defaults without a player).
    virtual void ReadProfile();
    // The volumes (only while the dialog's sliders exist, as whole
    // percents), "Muteall", "Windowed" and "CustomCursor". Nothing without
    // a player or in editor mode.
    void WriteProfile();
    void SyncFullScreenCheckbox();
    // Per frame in every state: the fade-in and the credits loop.
    void Update();
    void ApplyControls();

    void OnOK(hxWidgetEvent* event);
    void OnCredits(hxWidgetEvent* event);
    void OnDifficulty(hxWidgetEvent* event);
    void OnCreditsBack(hxWidgetEvent* event);

    // Fields, in order.
    bool m_bMuteAll = false;
    float m_fFadeStart = 0.0f;     // clock time of Show; 0 when no fade runs
    float m_fCreditsStart = 0.0f;  // clock time the credits opened; 0 when closed
    bool m_bShown = false;         // from Show until OK

private:
    void SetCustomCursor(bool custom);

    TMenu* m_pMenu;
    std::vector<std::string> m_RegisteredNames;
};
