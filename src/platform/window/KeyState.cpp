#include "platform/window/KeyState.h"

#include <atomic>

namespace Platform {

namespace {

std::atomic<bool> g_held[256];
// Set by every key down, cleared by PollKeyPress.
std::atomic<bool> g_pressed[256];

bool IsKeyCode(int virtualKey) { return virtualKey >= 0 && virtualKey <= 255; }

} // namespace

bool IsKeyHeld(int virtualKey)
{
    if (!IsKeyCode(virtualKey))
        return false;
    return g_held[virtualKey].load(std::memory_order_relaxed);
}

bool PollKeyPress(int virtualKey)
{
    if (!IsKeyCode(virtualKey))
        return false;
    // Cleared whether or not the key is held, so a held key's press is not
    // reported again after its release.
    const bool pressed = g_pressed[virtualKey].exchange(false, std::memory_order_relaxed);
    return pressed || g_held[virtualKey].load(std::memory_order_relaxed);
}

void SetKeyHeld(int virtualKey, bool held)
{
    if (!IsKeyCode(virtualKey))
        return;
    if (held)
        g_pressed[virtualKey].store(true, std::memory_order_relaxed);
    g_held[virtualKey].store(held, std::memory_order_relaxed);
}

void ResetKeyStates()
{
    for (int key = 0; key < 256; ++key) {
        g_held[key].store(false, std::memory_order_relaxed);
        g_pressed[key].store(false, std::memory_order_relaxed);
    }
}

} // namespace Platform
