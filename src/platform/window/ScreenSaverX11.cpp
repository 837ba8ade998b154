// The screen saver through the X screen-saver extension, and the answer for
// systems whose saver we cannot see. The X headers define names (None,
// Window, Status) that the rest of the platform uses, so nothing else is
// included after them.

#include "platform/window/ScreenSaver.h"

#include "platform/system/Clock.h"
#include "platform/system/Trace.h"
#include "platform/window/WindowX11.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace Platform {

namespace {

class InactiveScreenSaver final : public ScreenSaver {
public:
    Settings GetSettings() override { return {}; }
    bool IsRunning() override { return false; }
    std::optional<uint32_t> GetLastInputTick() override { return std::nullopt; }
};

// Our own connection to the display SDL uses: SDL keeps its own private,
// and the queries below need no window.
class X11ScreenSaver final : public ScreenSaver {
public:
    X11ScreenSaver(::Display* display, XScreenSaverInfo* info) : m_display(display), m_info(info) {}
    ~X11ScreenSaver() override
    {
        XFree(m_info);
        XCloseDisplay(m_display);
    }

    Settings GetSettings() override
    {
        if (X11::IsDisplayLost())
            return {};
        int timeout = 0;
        int interval = 0;
        int preferBlanking = 0;
        int allowExposures = 0;
        XGetScreenSaver(m_display, &timeout, &interval, &preferBlanking, &allowExposures);
        // A timeout of 0 switches the saver off.
        if (timeout <= 0)
            return {};
        return {static_cast<uint32_t>(timeout), true};
    }

    bool IsRunning() override { return Query() && m_info->state == ScreenSaverOn; }

    std::optional<uint32_t> GetLastInputTick() override
    {
        if (!Query())
            return std::nullopt;
        return TickCount() - static_cast<uint32_t>(m_info->idle);
    }

private:
    bool Query()
    {
        return !X11::IsDisplayLost() && XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), m_info) != 0;
    }

    ::Display* m_display;
    XScreenSaverInfo* m_info;
};

} // namespace

std::unique_ptr<ScreenSaver> ScreenSaver::CreateInactive()
{
    return std::make_unique<InactiveScreenSaver>();
}

std::unique_ptr<ScreenSaver> ScreenSaver::CreateX11()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    // Its loss is the display's: told, and the game ends as on a close.
    X11::SurviveLoss(display);
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo* info = nullptr;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        info = XScreenSaverAllocInfo();
    if (info == nullptr) {
        WriteDebugOutput("The X display has no screen-saver extension: the idle check stays off.\n");
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11ScreenSaver>(display, info);
}

} // namespace Platform
