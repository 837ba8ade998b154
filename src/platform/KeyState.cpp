/*
 * Keeps one atomic flag per virtual key; relaxed order is enough because each flag stands alone
 * and orders no other data between threads.
 */
#include "platform/KeyState.h"

#include <atomic>

namespace Platform {

namespace {

std::atomic<bool> g_held[256];

} // namespace

bool IsKeyHeld(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return false;
    return g_held[virtualKey].load(std::memory_order_relaxed);
}

void SetKeyHeld(int virtualKey, bool held)
{
    if (virtualKey < 0 || virtualKey > 255)
        return;
    g_held[virtualKey].store(held, std::memory_order_relaxed);
}

} // namespace Platform
