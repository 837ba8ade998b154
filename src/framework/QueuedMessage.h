#pragma once

// The record the window procedure appends to the application's input queue
// and the main loop takes out one per turn. Message codes, wParam and lParam
// keep their Win32 values and packing (platform/window/WindowMessages.h), so
// recorded input and key handling read them as numbers.

#include <cstdint>

#include "framework/widgets/MouseMapping.h"
#include "platform/window/WindowMessages.h"

namespace Glim {

// A window as the framework stores and compares it (Platform::Window::Handle).
using WindowHandle = void*;

// Laid out like a Win32 MSG; the framework fills the first four fields and
// leaves time and point zero. A mouse message also keeps the window's
// mapping to the tree's points of the moment it came.
struct QueuedMessage {
    WindowHandle m_hWnd = nullptr;
    uint32_t m_iMessage = 0;
    uintptr_t m_wParam = 0;
    intptr_t m_lParam = 0;
    uint32_t m_iTime = 0;
    int32_t m_iPointX = 0;
    int32_t m_iPointY = 0;
    MouseMapping m_MouseMapping;
};

}  // namespace Glim
