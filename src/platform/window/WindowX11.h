#pragma once

// Private to src/platform: the SDL window system's dealings with X itself.
// Another program may destroy our window (a window manager's kill, a tool's
// windowclose); X then answers what we draw into it with errors, which by
// default end the process. Here such a window counts as lost instead, and
// the window system ends the game as a close request does. And the window
// manager is asked what frame it will put around a window, which SDL does
// not tell before the window shows. The X headers stay in WindowX11.cpp.

#include "platform/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace Platform::X11 {

// Once SDL's video runs on X: errors about a window of ours (BadWindow,
// BadDrawable, an extension's error on the window) mark it lost rather than
// end the process, and SDL passes X's events on, so that NoteEvent sees a
// window destroyed. Any other error goes to the handler that was there
// before. Main thread, like every call below.
void WatchForLostWindows();

// The connection to the X server lost: the server ended, or it cut ours
// (a kill of the game's client, xkill). X's own answer prints and ends the
// process from inside the X library, past the game's save. Here the loss
// is told once on standard error and asks for the end as an end signal
// does, so the game saves and ends as on a close; a process of ours forked
// for a box ends quietly with its own connection. From the loss on,
// nothing of SDL's video may run: it would write to the connection or wait
// for ever for answers. Installed by WatchForLostWindows; any thread.
bool IsDisplayLost();

// While it lives, a thread watches the connection of our windows for its
// loss, for when the main thread waits on something else than X (a box's
// process, which has a connection of its own and may outlive ours).
class LossWatch {
public:
    LossWatch();
    ~LossWatch();
    LossWatch(const LossWatch&) = delete;
    LossWatch& operator=(const LossWatch&) = delete;

private:
    struct Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

// For a connection of our own to the display SDL uses: its loss too is told
// and ends the game, and X returns from the call that met it.
void SurviveLoss(void* display);

// A window of ours is watched from its creation to its destruction; errors
// about it after that are ours too (destroying a lost window fails).
void AddWindow(SDL_Window* window);
void RemoveWindow(SDL_Window* window);
// After SDL destroyed removed windows: X's answers about them are taken
// now, while errors about them still mark them lost. SDL puts back the
// handler it found when its video ends, and an error still pending then
// (destroying a window another program destroyed) would end the process.
void SettleRemoved();

// Looks at one of SDL's window-system events for the destruction of a window
// of ours.
void NoteEvent(const SDL_Event& event);

// The SDL id of our window whose place or size X reports changed by the
// event, else 0. SDL tells such a change only when it differs from what
// it asked for itself, which a window manager carries out later.
uint32_t ConfiguredWindow(const SDL_Event& event);

// Whether a window manager runs on the X display of `window`, which then
// carries out a request for full screen; false off X.
bool WindowManagerRuns(SDL_Window* window);

// Whether X destroyed the window under us: SDL then waits for ever for the
// answer to a request to show, hide or change it. Asks the server when the
// news has not come yet, so that a window destroyed a moment ago counts.
bool IsLost(SDL_Window* window);

// Whether SDL runs the window on X.
bool IsX11(SDL_Window* window);

// Where the pointer is in the window's client area as X has the window now,
// and on the screen; none off X, on another screen, or when the window is
// gone.
struct PointerPlace {
    Point window;
    Point root;
};
std::optional<PointerPlace> PointerIn(SDL_Window* window);

// Puts the pointer back at a place of the screen, when something moved it
// (SDL moves it when a window turns full screen or back, to keep its place
// in the window). Off X, nothing.
void PutPointerBack(SDL_Window* window, Point root);

// Asks the window manager to frame the window or not, as SDL does, but
// without SDL's wait for the window to be shown again, which never ends
// for a window destroyed meanwhile. False off X (SDL's own call then).
bool SetBordered(SDL_Window* window, bool bordered);

// SDL hides a window before it destroys it and waits for X to tell it is
// unmapped, which for a lost window never comes: for such a window the
// news is put in front of X's queue. Just before SDL_DestroyWindow.
void AnswerForLost(SDL_Window* window);

// The SDL ids of the windows lost since the last call, each once. A window
// whose X window SDL replaced itself is not lost.
std::vector<uint32_t> TakeLostWindows();

// The frame around a window, in pixels on each side.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The frame the window manager will put around `window`, a window SDL made
// hidden, asked of it before the window shows: all zero when no window
// manager runs (nothing frames the window); none when SDL does not run on
// X or the window manager did not answer within the time.
std::optional<FrameExtents> AskFrameExtents(SDL_Window* window, int timeoutMilliseconds);

} // namespace Platform::X11
