#pragma once

// The asynchronous key state of the whole process (what the system's
// GetAsyncKeyState answers): which virtual keys are held right now, and
// which went down since they were last polled. Every window backend feeds it
// from the key events it translates, so scripted keys of the test backend
// count like real ones. Any thread.

namespace Platform {

// True while the virtual key (0..255) is held; false for other codes.
bool IsKeyHeld(int virtualKey);

// True while the virtual key is held, or when it went down since the
// previous poll of that key (by any caller), so a press released before the
// poll is still seen once. Each poll clears the "went down" part.
bool PollKeyPress(int virtualKey);

// Called by the window backends as keys go down and up; every key down,
// auto-repeat included, counts as a press. Tests may set a key directly.
void SetKeyHeld(int virtualKey, bool held);

// Every key up and no press waiting to be polled; for tests.
void ResetKeyStates();

} // namespace Platform
