#pragma once

// The one way into SDL2, for the platform's own .cpp files only: no header
// of the platform's public face includes it, and no other layer may.

#include <SDL2/SDL.h>

#include <cstdint>

namespace Platform::Sdl {

// Starts the SDL subsystems (SDL_INIT_VIDEO, SDL_INIT_AUDIO, ...) with a use
// count, so that the window system, the sound device and the tests can each
// start and stop what they use. False when SDL refused; SDL's reason is
// written to standard error, or only to the trace when the caller says the
// failure in its own words.
bool AcquireSubsystem(uint32_t flags, bool noticeOnFailure = true);
void ReleaseSubsystem(uint32_t flags);

// Whether SDL's video is running now.
bool IsVideoRunning();

} // namespace Platform::Sdl
