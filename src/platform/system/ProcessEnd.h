#pragma once

// How the program ends, where the system has a say.
//
// End signals. SIGTERM, SIGHUP (the terminal or the session going away) and
// SIGINT ask the program to end; none ends it on the spot. The handler only
// notes the request (and ends a tied child, below): the window system turns
// it into the user's close of every window at its next pump, so the game
// saves first, as it does on Alt+F4. The SDL window system installs the
// handlers while it runs; SDL installs none of its own.
//
// Tied children. A process forked by a thread while that thread holds a
// TiedChildScope (the process SDL starts to show a message box) ends with
// the program however the program ends, SIGKILL included: the kernel sends
// it SIGKILL when its parent dies, and a child whose parent died before the
// tie held ends at once. It takes the end signals with their default
// action, and an end signal to the program ends it at once, so that a box
// never holds up the end. Nothing else the program starts is tied: a web
// link's launcher hands the page to the user's browser, which is the
// user's and outlives the game, and the launcher may still be at it when
// the game ends (Shell.h).

namespace Platform {

// Counted: the first call installs the handlers, and the Remove that
// matches the last Install puts back what was there before and forgets a
// request nobody took. Any thread.
void InstallEndSignalHandlers();
void RemoveEndSignalHandlers();

// Asks for the end as an end signal does, from any thread (not from a
// signal handler): the display lost is such an end (window/WindowX11.h).
void RequestEnd();

// Whether an end signal arrived that nobody took yet; Take also clears it.
// Any thread.
bool IsEndRequested();
bool TakeEndRequest();

// Whether an end signal arrived since the handlers were installed, taken
// or not: once it has, every close of a window is the program's end, and
// goes before whatever else waits. Any thread.
bool HasEndSignalArrived();

// While it lives, the processes its thread forks are tied to the program.
// It must live until they were waited for: an end signal reaches them
// only meanwhile. One at a time in the program (the message box's thread).
class TiedChildScope {
public:
    TiedChildScope();
    ~TiedChildScope();
    TiedChildScope(const TiedChildScope&) = delete;
    TiedChildScope& operator=(const TiedChildScope&) = delete;
};

} // namespace Platform
