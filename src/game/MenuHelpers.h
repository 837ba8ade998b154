#pragma once

// Small helpers the menu side shares: dialog layouts on layer 12, widget
// properties by name with a missing widget skipped, the dialogs' fade-in,
// and the sound effects of menu buttons. Main thread.

#include <functional>
#include <string>
#include <string_view>

class hxWidget;

namespace Game {

// Loads `path` with the screen-overwrite flag set and puts its widgets on
// layer 12. False when the file does not load.
bool LoadDialogLayout(const char* path);
bool IsLayoutLoaded(const char* path);
void UnloadLayout(const char* path);
hxWidget* FindWidget(const char* name);
// SetProperty on the widget of that name; nothing when it does not exist.
void SetWidgetProperty(const char* name, const char* property, const char* text, int flags = 0);

// One frame of a dialog fade-in: while the game time is below start +
// `duration`, "AnimColor" "0x%02xFFFFFF" with alpha (t - start) / duration
// on every widget of the layout; afterwards "0xFFFFFFFF" once and start :=
// 0. Nothing while start is 0 or the layout is not loaded.
void UpdateLayoutFade(float& fadeStart, const char* layout, float duration);

// Plays or stops a sound effect by name through the application's
// sound-effect manager. Tests install a recorder instead.
void PlaySoundEffect(std::string_view name);
void StopSoundEffect(std::string_view name);
// Puts the effect into a volume category and plays it looping; a recorder
// receives it as "loop " + name.
void PlayLoopingSoundEffect(std::string_view name, int category);
using SoundRecorder = std::function<void(std::string_view name, bool play)>;
void SetSoundRecorder(SoundRecorder recorder);

} // namespace Game
