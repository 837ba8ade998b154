#pragma once

// Private to src/platform: the SDL2 presenter of message boxes, installed by
// the SDL window system while it runs.

namespace Platform {

// Installs the SDL2 presenter unless a handler is installed already (tests
// keep their scripted one); true when it was installed. Main thread.
bool InstallSdlMessageBoxPresenter();
// Removes the presenter when it is still the one installed.
void RemoveSdlMessageBoxPresenter();

} // namespace Platform
