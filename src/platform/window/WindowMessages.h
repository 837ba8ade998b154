#pragma once

// Window messages as the framework sees them: the Win32 numeric message
// codes, the wParam/lParam packing and the virtual-key codes, so that the
// framework's input queue, its key handling and the recorded-input files
// read them as the same numbers a Win32 program sees (recordings store them).
//
// This header is the one home of these numbers. src/framework/QueuedMessage.h
// once defined a few of them in namespace Glim; the framework includes this
// header instead and uses the Platform names (`using namespace Platform` or
// qualified names), so that no code ends up with two definitions of WM_*.
//
// Nothing here depends on SDL or on any other platform file.

#include <cstdint>

namespace Platform {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Window messages.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUERYENDSESSION = 0x0011,
    WM_QUERYOPEN = 0x0013,
    WM_ERASEBKGND = 0x0014,
    WM_SYSCOLORCHANGE = 0x0015,
    WM_ENDSESSION = 0x0016,
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021,
    WM_DISPLAYCHANGE = 0x007E,
    WM_NCACTIVATE = 0x0086,
    WM_NCHITTEST = 0x0084,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_MENUCHAR = 0x0120,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_MOUSELEAVE = 0x02A3,
    WM_DWMSENDICONICTHUMBNAIL = 0x0323,
    WM_DWMSENDICONICLIVEPREVIEWBITMAP = 0x0326,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};

// The range of codes handed out by WindowSystem::RegisterWindowMessage (as
// RegisterWindowMessage / RegisterClipboardFormat do).
inline constexpr uint32_t RegisteredMessageFirst = 0xC000;
inline constexpr uint32_t RegisteredMessageLast = 0xFFFF;

// wParam of WM_SIZE.
enum : uintptr_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// Low word of wParam of WM_ACTIVATE.
enum : uintptr_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// wParam of WM_SYSCOMMAND (the low four bits are the system's own).
enum : uintptr_t {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_NEXTWINDOW = 0xF040,
    SC_PREVWINDOW = 0xF050,
    SC_CLOSE = 0xF060,
    SC_KEYMENU = 0xF100,
    SC_RESTORE = 0xF120,
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};

// Button bits of the mouse messages' wParam.
enum : uintptr_t {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// One notch of the mouse wheel in the high word of WM_MOUSEWHEEL's wParam.
inline constexpr int WHEEL_DELTA = 120;

// Window.Show commands (ShowWindow's values).
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
};

// Virtual-key codes. Letters and digits are their upper-case ASCII codes
// ('A' = 0x41, '0' = 0x30).
enum : int {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,   // Alt
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,   // Page Up
    VK_NEXT = 0x22,    // Page Down
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SELECT = 0x29,
    VK_PRINT = 0x2A,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD1 = 0x61,
    VK_NUMPAD2 = 0x62,
    VK_NUMPAD3 = 0x63,
    VK_NUMPAD4 = 0x64,
    VK_NUMPAD5 = 0x65,
    VK_NUMPAD6 = 0x66,
    VK_NUMPAD7 = 0x67,
    VK_NUMPAD8 = 0x68,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA,        // ';:' on a US keyboard
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,        // '/?'
    VK_OEM_3 = 0xC0,        // '`~'
    VK_OEM_4 = 0xDB,        // '[{'
    VK_OEM_5 = 0xDC,        // '\|'
    VK_OEM_6 = 0xDD,        // ']}'
    VK_OEM_7 = 0xDE,        // quote
    VK_OEM_102 = 0xE2,      // the extra key of 102-key keyboards
};

// Packing helpers (the Win32 macros of the same meaning).
constexpr uint16_t LowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

// MAKELPARAM / MAKEWPARAM: low word first. The result is the 32-bit value,
// zero-extended (as Win32's DWORD-based macros produce).
constexpr LPARAM MakeLParam(uint32_t low, uint32_t high)
{
    return static_cast<LPARAM>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr WPARAM MakeWParam(uint32_t low, uint32_t high)
{
    return static_cast<WPARAM>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

// The point of a mouse message: x in the low word, y in the high word, each
// a signed 16-bit value (GET_X_LPARAM / GET_Y_LPARAM).
constexpr LPARAM MakePointLParam(int32_t x, int32_t y)
{
    return MakeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}
constexpr int32_t GetXLParam(LPARAM lParam) { return static_cast<int16_t>(LowWord(static_cast<uintptr_t>(lParam))); }
constexpr int32_t GetYLParam(LPARAM lParam) { return static_cast<int16_t>(HighWord(static_cast<uintptr_t>(lParam))); }

// WM_MOUSEWHEEL: the button bits in the low word, the signed distance in
// the high word (GET_WHEEL_DELTA_WPARAM); one notch is WHEEL_DELTA.
constexpr WPARAM MakeWheelWParam(int32_t delta, uint32_t buttons)
{
    return MakeWParam(buttons, static_cast<uint32_t>(delta));
}
constexpr int32_t GetWheelDeltaWParam(WPARAM wParam) { return static_cast<int16_t>(HighWord(wParam)); }

// lParam of key messages: repeat count (bits 0-15), scan code (16-23),
// extended key (24), context code = Alt held (29), previous key state (30),
// transition state = key being released (31).
constexpr LPARAM MakeKeyLParam(uint32_t repeatCount, uint32_t scanCode, bool extended, bool altDown,
                               bool wasDown, bool releasing)
{
    return static_cast<LPARAM>(static_cast<uint32_t>(
        (repeatCount & 0xFFFF) | ((scanCode & 0xFF) << 16) | (extended ? 1u << 24 : 0u) |
        (altDown ? 1u << 29 : 0u) | (wasDown ? 1u << 30 : 0u) | (releasing ? 1u << 31 : 0u)));
}
constexpr bool KeyLParamAltDown(LPARAM lParam) { return (static_cast<uintptr_t>(lParam) >> 29) & 1; }
constexpr bool KeyLParamWasDown(LPARAM lParam) { return (static_cast<uintptr_t>(lParam) >> 30) & 1; }
constexpr bool KeyLParamReleasing(LPARAM lParam) { return (static_cast<uintptr_t>(lParam) >> 31) & 1; }

// WM_SIZE's lParam: client width in the low word, height in the high word.
constexpr LPARAM MakeSizeLParam(int32_t width, int32_t height)
{
    return MakeLParam(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

} // namespace Platform
