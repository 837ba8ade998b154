// A window manager for the process tests: it frames windows as a desktop's
// window manager does, without drawing the frames. A new window's frame
// gets its corner where the window asked to be and the window lies inside
// it; a window asking to move asks for its frame's corner; a full-screen
// window covers the screen unframed, and one that leaves full screen is
// framed again where it was. It answers the frame a window will
// get before the window shows, and gives a window shown the keyboard.
//
//   velmora_test_wm LEFT RIGHT TOP BOTTOM
//
// Standard output, a line each: "ready" once it manages the screen, then
// "frame WINDOW X Y WIDTH HEIGHT" for every place it gives a framed
// window's frame and "full WINDOW X Y WIDTH HEIGHT" for a full-screen
// window (WINDOW the X window's number). It ends with the X server.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <vector>

namespace {

struct Frame {
    long left = 0;
    long right = 0;
    long top = 0;
    long bottom = 0;
};

struct Managed {
    bool full = false;
    bool mapped = false;
    // The window's place and size before it went full screen, given back
    // when it leaves full screen.
    bool hasNormal = false;
    XWindowAttributes normal{};
};

Display* g_display = nullptr;
Window g_root = 0;
Frame g_frame;
std::map<Window, Managed> g_windows;
bool g_otherManager = false;

Atom AtomOf(const char* name) { return XInternAtom(g_display, name, False); }

int OnError(Display*, XErrorEvent* error)
{
    // A second manager is refused the root; a window gone meanwhile is no
    // matter.
    if (error->request_code == 2 /* X_ChangeWindowAttributes */ && error->error_code == BadAccess)
        g_otherManager = true;
    return 0;
}

int OnServerGone(Display*) { std::exit(0); }

std::vector<long> Property(Window window, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(g_display, window, property, 0, 64, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        const long* words = reinterpret_cast<const long*>(data);
        values.assign(words, words + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

// Asked full screen, or asked to have no decorations (a borderless window).
bool WantsNoFrame(Window window)
{
    const Atom full = AtomOf("_NET_WM_STATE_FULLSCREEN");
    for (long state : Property(window, AtomOf("_NET_WM_STATE"), XA_ATOM))
        if (static_cast<Atom>(state) == full)
            return true;
    const Atom motif = AtomOf("_MOTIF_WM_HINTS");
    const std::vector<long> hints = Property(window, motif, motif);
    return hints.size() >= 3 && (hints[0] & 2) != 0 && hints[2] == 0;
}

void SetExtents(Window window, bool framed)
{
    const long sides[4] = {framed ? g_frame.left : 0, framed ? g_frame.right : 0, framed ? g_frame.top : 0,
                           framed ? g_frame.bottom : 0};
    XChangeProperty(g_display, window, AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(sides), 4);
}

void Report(Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(g_display, window, &attributes))
        return;
    if (g_windows[window].full) {
        std::printf("full %lu %d %d %d %d\n", window, attributes.x, attributes.y, attributes.width,
                    attributes.height);
    } else {
        std::printf("frame %lu %ld %ld %ld %ld\n", window, attributes.x - g_frame.left, attributes.y - g_frame.top,
                    attributes.width + g_frame.left + g_frame.right, attributes.height + g_frame.top + g_frame.bottom);
    }
    std::fflush(stdout);
}

void MakeFull(Window window)
{
    Screen* screen = DefaultScreenOfDisplay(g_display);
    Managed& managed = g_windows[window];
    if (!managed.full && managed.mapped)
        managed.hasNormal = XGetWindowAttributes(g_display, window, &managed.normal) != 0;
    managed.full = true;
    SetExtents(window, false);
    XMoveResizeWindow(g_display, window, 0, 0, static_cast<unsigned>(WidthOfScreen(screen)),
                      static_cast<unsigned>(HeightOfScreen(screen)));
}

// Back from full screen: framed again where it was.
void MakeFramed(Window window)
{
    Managed& managed = g_windows[window];
    managed.full = false;
    XDeleteProperty(g_display, window, AtomOf("_NET_WM_STATE"));
    SetExtents(window, true);
    if (managed.hasNormal)
        XMoveResizeWindow(g_display, window, managed.normal.x, managed.normal.y,
                          static_cast<unsigned>(managed.normal.width), static_cast<unsigned>(managed.normal.height));
}

void Focus(Window window)
{
    XRaiseWindow(g_display, window);
    XSetInputFocus(g_display, window, RevertToPointerRoot, CurrentTime);
    XChangeProperty(g_display, g_root, AtomOf("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
}

void OnMapRequest(const XMapRequestEvent& event)
{
    Managed& managed = g_windows[event.window];
    if (WantsNoFrame(event.window)) {
        MakeFull(event.window);
    } else {
        // The frame's corner where the window is, the window inside it.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(g_display, event.window, &attributes))
            XMoveWindow(g_display, event.window, attributes.x + static_cast<int>(g_frame.left),
                        attributes.y + static_cast<int>(g_frame.top));
        SetExtents(event.window, true);
    }
    XMapWindow(g_display, event.window);
    managed.mapped = true;
    Focus(event.window);
    XSync(g_display, False);
    Report(event.window);
}

void OnConfigureRequest(const XConfigureRequestEvent& event)
{
    XWindowChanges changes{};
    changes.x = event.x;
    changes.y = event.y;
    changes.width = event.width;
    changes.height = event.height;
    changes.border_width = event.border_width;
    changes.sibling = event.above;
    changes.stack_mode = event.detail;
    unsigned long mask = event.value_mask;
    const auto found = g_windows.find(event.window);
    const bool managed = found != g_windows.end() && found->second.mapped;
    if (managed && found->second.full) {
        mask &= ~static_cast<unsigned long>(CWX | CWY | CWWidth | CWHeight);
    } else if (managed) {
        // A managed window asks for its frame's corner.
        changes.x += static_cast<int>(g_frame.left);
        changes.y += static_cast<int>(g_frame.top);
    }
    XConfigureWindow(g_display, event.window, static_cast<unsigned>(mask), &changes);
    XSync(g_display, False);
    if (managed && (mask & (CWX | CWY | CWWidth | CWHeight)) != 0)
        Report(event.window);
}

void OnClientMessage(const XClientMessageEvent& event)
{
    if (event.message_type == AtomOf("_NET_REQUEST_FRAME_EXTENTS")) {
        SetExtents(event.window, !WantsNoFrame(event.window));
    } else if (event.message_type == AtomOf("_NET_WM_STATE")) {
        const Atom full = AtomOf("_NET_WM_STATE_FULLSCREEN");
        const bool aboutFull =
            static_cast<Atom>(event.data.l[1]) == full || static_cast<Atom>(event.data.l[2]) == full;
        // 0 removes the state, 1 adds it, 2 toggles it.
        const bool isFull = g_windows[event.window].full;
        const bool wantsFull = event.data.l[0] == 2 ? !isFull : event.data.l[0] != 0;
        if (aboutFull && wantsFull != isFull) {
            if (wantsFull) {
                XChangeProperty(g_display, event.window, AtomOf("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&full), 1);
                MakeFull(event.window);
            } else {
                MakeFramed(event.window);
            }
            XSync(g_display, False);
            Report(event.window);
        }
    } else if (event.message_type == AtomOf("_NET_ACTIVE_WINDOW")) {
        Focus(event.window);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: velmora_test_wm LEFT RIGHT TOP BOTTOM\n");
        return 2;
    }
    g_frame = Frame{std::atol(argv[1]), std::atol(argv[2]), std::atol(argv[3]), std::atol(argv[4])};
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) {
        std::fprintf(stderr, "velmora_test_wm: no X display\n");
        return 1;
    }
    XSetErrorHandler(&OnError);
    XSetIOErrorHandler(&OnServerGone);
    g_root = DefaultRootWindow(g_display);
    XSelectInput(g_display, g_root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(g_display, False);
    if (g_otherManager) {
        std::fprintf(stderr, "velmora_test_wm: another window manager runs\n");
        return 1;
    }
    // What desktop conventions say a window manager shows of itself.
    const Window check = XCreateSimpleWindow(g_display, g_root, -10, -10, 1, 1, 0, 0, 0);
    for (Window on : {g_root, check})
        XChangeProperty(g_display, on, AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    const Atom supported[] = {AtomOf("_NET_SUPPORTED"),          AtomOf("_NET_SUPPORTING_WM_CHECK"),
                              AtomOf("_NET_FRAME_EXTENTS"),      AtomOf("_NET_REQUEST_FRAME_EXTENTS"),
                              AtomOf("_NET_WM_STATE"),           AtomOf("_NET_WM_STATE_FULLSCREEN"),
                              AtomOf("_NET_ACTIVE_WINDOW")};
    XChangeProperty(g_display, g_root, AtomOf("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), static_cast<int>(std::size(supported)));
    XSync(g_display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(g_display, &event);
        switch (event.type) {
        case MapRequest:
            OnMapRequest(event.xmaprequest);
            break;
        case ConfigureRequest:
            OnConfigureRequest(event.xconfigurerequest);
            break;
        case ClientMessage:
            OnClientMessage(event.xclient);
            break;
        case UnmapNotify:
            if (auto found = g_windows.find(event.xunmap.window); found != g_windows.end())
                found->second.mapped = false;
            break;
        case DestroyNotify:
            g_windows.erase(event.xdestroywindow.window);
            break;
        default:
            break;
        }
    }
}
