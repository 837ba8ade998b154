#pragma once

// The one way into SDL2, for the platform's own .cpp files only: no header
// of the platform's public face includes it, and no other layer may.

#include <SDL2/SDL.h>

#include <cstdint>

namespace Platform::Sdl {

// Starts the SDL subsystems (SDL_INIT_VIDEO, SDL_INIT_AUDIO, ...) with a use
// count, so that the window system, the sound device and the tests can each
// start and stop what they use. False when SDL refused; the reason is
// written to standard error.
bool AcquireSubsystem(uint32_t flags);
void ReleaseSubsystem(uint32_t flags);

// Whether SDL's video is running now.
bool IsVideoRunning();

} // namespace Platform::Sdl
