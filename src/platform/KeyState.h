#pragma once

// The asynchronous key state of the whole process (what the system's
// GetAsyncKeyState answers): which virtual keys are held right now. Every
// window backend feeds it from the key events it translates, so scripted
// keys of the test backend count like real ones. Any thread.

namespace Platform {

// True while the virtual key (0..255) is held; false for other codes.
bool IsKeyHeld(int virtualKey);

// Called by the window backends as keys go down and up; tests may set a key
// directly.
void SetKeyHeld(int virtualKey, bool held);

} // namespace Platform
