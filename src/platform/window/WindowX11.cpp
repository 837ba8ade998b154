// Lost windows on X. The X headers define names (None, Window, Status) that
// the rest of the platform uses, so nothing else is included after them.

#include "platform/window/WindowX11.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/Sdl.h"
#include "platform/system/ProcessEnd.h"
#include "platform/system/Trace.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Platform::X11 {

namespace {

struct Watched {
    ::Window xWindow = 0;
    uint32_t sdlWindow = 0;
    bool lost = false;
    bool reported = false;
};

// The error handler runs inside whatever X call met the error, so it only
// looks at this list and takes nothing but its lock.
std::mutex g_lock;
std::vector<Watched> g_watched;
// Windows of ours already destroyed: X may still answer requests made before.
std::vector<::Window> g_gone;
XErrorHandler g_previous = nullptr;
// The connection of the windows removed, for SettleRemoved.
::Display* g_display = nullptr;

// The connection SDL made for our windows, once one was made on it.
std::atomic<::Display*> g_ours{nullptr};
std::atomic<bool> g_displayLost{false};
// The program's own process: a process forked from it (a box's) meets the
// loss of its own connection too.
std::atomic<pid_t> g_process{0};

void TellDisplayLost(::Display* display)
{
    if (g_displayLost.exchange(true))
        return;
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    WriteNotice(std::string("The X display ") + (name != nullptr && name[0] != '\0' ? name : "") +
                " went away (its server ended or cut the game's connection): the game ends as on a close.\n");
    RequestEnd();
}

int OnIoError(::Display* display)
{
    // A box's process: its box went with the display, and it ends at once,
    // past the program's own end and without a word.
    if (getpid() != g_process.load())
        _exit(1);
    TellDisplayLost(display);
    return 0;
}

// X then gives the connection up and returns from the call that met the
// loss; later calls on it do nothing.
void OnIoExit(::Display*, void*) {}

// The connection of a window SDL made; from now on its loss is survived.
void Adopt(::Display* display)
{
    if (display == nullptr || g_ours.exchange(display) == display)
        return;
    XSetIOErrorExitHandler(display, &OnIoExit, nullptr);
}

::Window XWindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// True when the error is about a window of ours; marks it lost.
bool IsAboutOurWindow(const XErrorEvent& error)
{
    // A graphics context made on a window already destroyed was never made
    // at all: freeing it later fails with BadGC.
    const bool goneKind = error.error_code == BadWindow || error.error_code == BadDrawable ||
        error.error_code == BadGC || error.error_code >= 128;
    if (!goneKind)
        return false;
    std::lock_guard guard(g_lock);
    for (Watched& watched : g_watched) {
        if (watched.xWindow == error.resourceid) {
            watched.lost = true;
            return true;
        }
    }
    if (std::find(g_gone.begin(), g_gone.end(), error.resourceid) != g_gone.end())
        return true;
    // Once a window of ours is gone, SDL may still ask X about it through a
    // record it has already freed, naming an id that was never a window, and
    // free what it made for it.
    if (error.error_code != BadWindow && error.error_code != BadDrawable && error.error_code != BadGC)
        return false;
    return !g_gone.empty() || std::any_of(g_watched.begin(), g_watched.end(), [](const Watched& w) { return w.lost; });
}

int OnError(::Display* display, XErrorEvent* error)
{
    if (error != nullptr && IsAboutOurWindow(*error))
        return 0;
    return g_previous != nullptr ? g_previous(display, error) : 0;
}

} // namespace

bool IsDisplayLost()
{
    return g_displayLost.load();
}

void SurviveLoss(void* display)
{
    if (display != nullptr)
        XSetIOErrorExitHandler(static_cast<::Display*>(display), &OnIoExit, nullptr);
}

struct LossWatch::Watcher {
    ~Watcher()
    {
        for (const int end : wake)
            if (end >= 0)
                close(end);
    }
    std::thread thread;
    int wake[2] = {-1, -1};
};

LossWatch::LossWatch()
{
    ::Display* display = g_ours.load();
    if (display == nullptr || IsDisplayLost())
        return;
    auto watcher = std::make_unique<Watcher>();
    if (pipe2(watcher->wake, O_CLOEXEC) != 0)
        return;
    // Only the hang-up is asked for: what X sends meanwhile waits for the
    // main thread, unread.
    const int connection = ConnectionNumber(display);
    watcher->thread = std::thread([display, connection, wake = watcher->wake[0]] {
        pollfd descriptors[2] = {{connection, POLLRDHUP, 0}, {wake, POLLIN, 0}};
        for (;;) {
            descriptors[0].revents = descriptors[1].revents = 0;
            if (poll(descriptors, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (descriptors[1].revents != 0)
                return;
            if ((descriptors[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
                TellDisplayLost(display);
                return;
            }
        }
    });
    m_watcher = std::move(watcher);
}

LossWatch::~LossWatch()
{
    if (m_watcher == nullptr)
        return;
    const char byte = 0;
    (void)write(m_watcher->wake[1], &byte, 1);
    m_watcher->thread.join();
}

void WatchForLostWindows()
{
    if (g_process.exchange(getpid()) == 0) {
        (void)XSetIOErrorHandler(&OnIoError);
        // A write to a server that has just gone would end the process by
        // SIGPIPE before X could tell its loss; ignored, the write fails
        // and the loss is told like any other.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        (void)sigaction(SIGPIPE, &ignore, nullptr);
    }
    // SDL puts back the handler it found when its video ends; a later start
    // installs ours again.
    if (const XErrorHandler previous = XSetErrorHandler(&OnError); previous != &OnError)
        g_previous = previous;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void AddWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Adopt(info.info.x11.display);
    const ::Window xWindow = info.info.x11.window;
    std::lock_guard guard(g_lock);
    g_watched.push_back({xWindow, SDL_GetWindowID(window), false, false});
}

void RemoveWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        g_display = info.info.x11.display;
    const uint32_t id = SDL_GetWindowID(window);
    std::lock_guard guard(g_lock);
    for (auto it = g_watched.begin(); it != g_watched.end(); ++it) {
        if (it->sdlWindow == id) {
            g_gone.push_back(it->xWindow);
            g_watched.erase(it);
            return;
        }
    }
}

void SettleRemoved()
{
    if (g_display == nullptr || IsDisplayLost())
        return;
    const XErrorHandler current = XSetErrorHandler(&OnError);
    XSync(g_display, False);
    XSetErrorHandler(current);
    g_display = nullptr;
}

void NoteEvent(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& xEvent = event.syswm.msg->msg.x11.event;
    if (xEvent.type != DestroyNotify)
        return;
    std::lock_guard guard(g_lock);
    for (Watched& watched : g_watched) {
        if (watched.xWindow == xEvent.xdestroywindow.window)
            watched.lost = true;
    }
}

namespace {

bool KnownLost(uint32_t id)
{
    std::lock_guard guard(g_lock);
    for (const Watched& watched : g_watched) {
        if (watched.sdlWindow == id)
            return watched.lost;
    }
    return false;
}

} // namespace

uint32_t ConfiguredWindow(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& xEvent = event.syswm.msg->msg.x11.event;
    if (xEvent.type != ConfigureNotify)
        return 0;
    std::lock_guard guard(g_lock);
    for (const Watched& watched : g_watched) {
        if (watched.xWindow == xEvent.xconfigure.window)
            return watched.sdlWindow;
    }
    return 0;
}

bool IsLost(SDL_Window* window)
{
    if (IsDisplayLost())
        return true;
    const uint32_t id = SDL_GetWindowID(window);
    if (KnownLost(id))
        return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // A round trip: a window destroyed by now answers BadWindow, which marks
    // it lost.
    XWindowAttributes attributes;
    const XErrorHandler current = XSetErrorHandler(&OnError);
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
    XSetErrorHandler(current);
    return KnownLost(id);
}

bool IsX11(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

std::optional<PointerPlace> PointerIn(SDL_Window* window)
{
    if (IsDisplayLost())
        return std::nullopt;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int buttons = 0;
    const XErrorHandler current = XSetErrorHandler(&OnError);
    const Bool sameScreen = XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY,
                                          &x, &y, &buttons);
    XSetErrorHandler(current);
    if (!sameScreen || KnownLost(SDL_GetWindowID(window)))
        return std::nullopt;
    return PointerPlace{Point{x, y}, Point{rootX, rootY}};
}

void PutPointerBack(SDL_Window* window, Point root)
{
    const std::optional<PointerPlace> now = PointerIn(window);
    if (!now || (now->root.x == root.x && now->root.y == root.y))
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* display = info.info.x11.display;
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, root.x, root.y);
    XFlush(display);
}

bool SetBordered(SDL_Window* window, bool bordered)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    if (IsDisplayLost())
        return true;
    ::Display* display = info.info.x11.display;
    // The hints every window manager of today reads for decorations: the
    // decorations flag, and all of them or none.
    struct {
        unsigned long flags;
        unsigned long functions;
        unsigned long decorations;
        long inputMode;
        unsigned long status;
    } hints = {1ul << 1, 0, bordered ? 1ul : 0ul, 0, 0};
    const Atom property = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, property, property, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), sizeof hints / sizeof(long));
    XFlush(display);
    return true;
}

void AnswerForLost(SDL_Window* window)
{
    if (IsDisplayLost())
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !IsLost(window) || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    XEvent unmapped{};
    unmapped.type = UnmapNotify;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = info.info.x11.window;
    unmapped.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmapped);
}

std::vector<uint32_t> TakeLostWindows()
{
    std::vector<Watched> candidates;
    {
        std::lock_guard guard(g_lock);
        for (const Watched& watched : g_watched) {
            if (watched.lost && !watched.reported)
                candidates.push_back(watched);
        }
    }
    // SDL itself replaces a window's X window at times (a renderer that needs
    // another kind of window): the old one is gone, the window is not.
    std::vector<uint32_t> lost;
    for (const Watched& candidate : candidates) {
        const ::Window now = XWindowOf(SDL_GetWindowFromID(candidate.sdlWindow));
        std::lock_guard guard(g_lock);
        for (Watched& watched : g_watched) {
            if (watched.sdlWindow != candidate.sdlWindow)
                continue;
            if (now != 0 && now != watched.xWindow) {
                g_gone.push_back(watched.xWindow);
                watched.xWindow = now;
                watched.lost = false;
            } else {
                watched.reported = true;
                lost.push_back(watched.sdlWindow);
            }
        }
    }
    return lost;
}

namespace {

// The first `count` 32-bit values of a property of the window; empty when
// it has fewer or another form.
std::vector<long> PropertyValues(::Display* display, ::Window window, Atom property, Atom type, long count)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, property, 0, count, False, type, &actualType, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && actualType == type && format == 32 && items >= static_cast<unsigned long>(count)) {
        const long* words = reinterpret_cast<const long*>(data);
        values.assign(words, words + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

// A window manager that follows the desktop conventions names its own
// window on the root, and that window names itself.
bool WindowManagerRunsOn(::Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const std::vector<long> named = PropertyValues(display, DefaultRootWindow(display), check, XA_WINDOW, 1);
    if (named.empty())
        return false;
    const std::vector<long> itself =
        PropertyValues(display, static_cast<::Window>(named.front()), check, XA_WINDOW, 1);
    return !itself.empty() && itself.front() == named.front();
}

} // namespace

bool WindowManagerRuns(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (IsDisplayLost() || window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    return WindowManagerRunsOn(info.info.x11.display);
}

std::optional<FrameExtents> AskFrameExtents(SDL_Window* window, int timeoutMilliseconds)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (IsDisplayLost() || window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    ::Display* display = info.info.x11.display;
    Adopt(display);
    const ::Window xWindow = info.info.x11.window;
    if (!WindowManagerRunsOn(display))
        return FrameExtents{};
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xWindow;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(display);
    // The answer is a property set on the window; its change event goes to
    // SDL's queue, which only reads it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        const std::vector<long> sides = PropertyValues(display, xWindow, extents, XA_CARDINAL, 4);
        if (!sides.empty() && std::all_of(sides.begin(), sides.end(), [](long side) { return side >= 0 && side < 4096; }))
            return FrameExtents{static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
                                static_cast<int>(sides[3])};
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace Platform::X11
