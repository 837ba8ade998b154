#include "platform/system/ProcessEnd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <mutex>
#include <new>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// What the program and a tied child both see: a page mapped shared before
// the child is forked. The signal handler and the child's fork handler use
// nothing but these atomics, kill and _exit.
struct SharedState {
    // The tied child forked last, 0 when none is known.
    std::atomic<pid_t> tiedChild{0};
    // An end signal arrived; a child tied from now on ends at once.
    std::atomic<bool> ending{false};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

std::atomic<SharedState*> g_shared{nullptr};
std::atomic<bool> g_requested{false};
std::atomic<bool> g_arrived{false};

std::mutex g_lock;
int g_installs = 0;  // under g_lock
struct sigaction g_previous[std::size(kEndSignals)];  // under g_lock

// The program's id while this thread holds a scope, else 0. A forked child
// starts as a copy of the forking thread, so its fork handlers read the
// forking thread's values: only that thread's forks are tied.
thread_local pid_t t_tieTo = 0;
// The forking thread's signal mask from before the fork.
thread_local sigset_t t_maskBeforeFork;

sigset_t EndSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndSignals)
        sigaddset(&set, signal);
    return set;
}

SharedState& Shared()
{
    static std::once_flag once;
    std::call_once(once, [] {
        void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        // Without a shared page a child still dies with the program; only an
        // end signal no longer reaches it at once.
        static SharedState fallback;
        g_shared = page == MAP_FAILED ? &fallback : new (page) SharedState();
    });
    return *g_shared.load();
}

void NoteEnd()
{
    g_arrived = true;
    g_requested = true;
    if (SharedState* shared = g_shared.load()) {
        // First the mark, then the look: a child that published itself
        // after the look sees the mark and ends by itself.
        shared->ending = true;
        if (const pid_t child = shared->tiedChild.load(); child > 0)
            (void)kill(child, SIGKILL);
    }
}

void OnEndSignal(int)
{
    const int savedErrno = errno;
    NoteEnd();
    errno = savedErrno;
}

// Around a tied fork the end signals wait: the child must not run the
// program's handler before it has its own default action.
void BeforeFork()
{
    if (t_tieTo == 0)
        return;
    const sigset_t endSignals = EndSignalSet();
    (void)pthread_sigmask(SIG_BLOCK, &endSignals, &t_maskBeforeFork);
}

void AfterForkInProgram()
{
    if (t_tieTo != 0)
        (void)pthread_sigmask(SIG_SETMASK, &t_maskBeforeFork, nullptr);
}

// Runs in every forked child, before fork returns there; only calls that
// are safe between fork and exec.
void AfterForkInChild()
{
    const pid_t parent = t_tieTo;
    if (parent == 0)
        return;
    t_tieTo = 0;
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have died before the line above: the child would
    // then never hear of it.
    if (getppid() != parent)
        _exit(1);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (const int signal : kEndSignals)
        (void)sigaction(signal, &byDefault, nullptr);
    SharedState& shared = *g_shared.load();
    shared.tiedChild = getpid();
    if (shared.ending)
        _exit(1);
    // An end signal sent meanwhile acts now, by its default action.
    sigset_t mask = t_maskBeforeFork;
    for (const int signal : kEndSignals)
        sigdelset(&mask, signal);
    (void)sigprocmask(SIG_SETMASK, &mask, nullptr);
}

} // namespace

void InstallEndSignalHandlers()
{
    (void)Shared();
    std::lock_guard guard(g_lock);
    if (g_installs++ > 0)
        return;
    g_requested = false;
    g_arrived = false;
    Shared().ending = false;
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    // The handler only sets flags: interrupted calls carry on.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        (void)sigaction(kEndSignals[i], &action, &g_previous[i]);
}

void RemoveEndSignalHandlers()
{
    std::lock_guard guard(g_lock);
    if (g_installs == 0 || --g_installs > 0)
        return;
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        (void)sigaction(kEndSignals[i], &g_previous[i], nullptr);
    g_requested = false;
    g_arrived = false;
    Shared().ending = false;
}

void RequestEnd()
{
    (void)Shared();
    NoteEnd();
}

bool IsEndRequested()
{
    return g_requested.load();
}

bool TakeEndRequest()
{
    return g_requested.exchange(false);
}

bool HasEndSignalArrived()
{
    return g_arrived.load();
}

TiedChildScope::TiedChildScope()
{
    static std::once_flag once;
    std::call_once(once, [] {
        (void)Shared();
        (void)pthread_atfork(&BeforeFork, &AfterForkInProgram, &AfterForkInChild);
    });
    t_tieTo = getpid();
}

TiedChildScope::~TiedChildScope()
{
    t_tieTo = 0;
    // The child was waited for by whoever forked it; its id may be given
    // to another process from now on.
    Shared().tiedChild = 0;
}

} // namespace Platform
