/*
 * Checks a web link, then hands it to xdg-open as a separate process and returns without waiting
 * for it. OpenUrl filters the text through IsOpenableUrl, then calls the installed launcher, or
 * SpawnProgram when none is set. A successful spawn sweeps finished children out of a shared list
 * before adding its own. One lock covers both the launcher and that list, and it is not held while
 * a program is being started.
 */
#include "platform/system/Shell.h"

#include "platform/system/Trace.h"

#include <cerrno>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace Platform {

namespace {

std::mutex g_lock;
ProgramLauncher g_launcher;
std::vector<pid_t> g_children;  // started, not yet reaped; under g_lock

// The caller must hold g_lock. With WNOHANG a child still running gives 0 and stays listed. Asking
// by pid matters: waiting for any child would also collect those that other code started and means
// to wait for.
void ReapFinishedChildrenLocked()
{
    for (auto it = g_children.begin(); it != g_children.end();) {
        int status = 0;
        pid_t done = waitpid(*it, &status, WNOHANG);
        // A child that is gone for another reason (someone else reaped it)
        // is forgotten as well.
        if (done == *it || (done < 0 && errno == ECHILD))
            it = g_children.erase(it);
        else
            ++it;
    }
}

bool SpawnProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    // Borrows the characters of `arguments`, which must outlive the spawn call. Two arguments give
    // three entries, the last being the null that ends argv.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // The launcher gets no descriptors of ours beyond the standard three;
    // most are close-on-exec already, this covers the rest.
    (void)posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The game ignores SIGPIPE (a display gone must not end it unsaved);
    // the launcher and the browser it starts get the usual default.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t byDefault;
    sigemptyset(&byDefault);
    sigaddset(&byDefault, SIGPIPE);
    (void)posix_spawnattr_setsigdefault(&attributes, &byDefault);
    (void)posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    int result = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno.
    if (result != 0)
        return false;

    std::lock_guard guard(g_lock);
    ReapFinishedChildrenLocked();
    g_children.push_back(child);
    return true;
}

bool LowerPrefix(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool IsOpenableUrl(std::string_view url)
{
    size_t schemeLength = 0;
    if (LowerPrefix(url, "https://"))
        schemeLength = 8;
    else if (LowerPrefix(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url.size() == schemeLength)
        return false;
    // The unsigned cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative,
    // compare below 0x20 and be refused.
    for (char c : url) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool OpenUrl(std::string_view url)
{
    if (!IsOpenableUrl(url)) {
        std::string line = "OpenUrl: refused \"";
        for (char c : url) {
            unsigned char byte = static_cast<unsigned char>(c);
            line += byte < 0x20 || byte == 0x7F ? '?' : c;
        }
        line += "\"\n";
        WriteDebugOutput(line);
        return false;
    }
    std::vector<std::string> arguments { "xdg-open", std::string(url) };
    ProgramLauncher launcher;
    {
        // The copy lets the lock go before the call. SpawnProgram takes g_lock itself, and a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard guard(g_lock);
        launcher = g_launcher;
    }
    bool started = launcher ? launcher(arguments) : SpawnProgram(arguments);
    if (!started)
        WriteNotice("OpenUrl: xdg-open could not be started\n");
    return started;
}

ProgramLauncher SetProgramLauncher(ProgramLauncher launcher)
{
    std::lock_guard guard(g_lock);
    ProgramLauncher previous = std::move(g_launcher);
    g_launcher = std::move(launcher);
    return previous;
}

} // namespace Platform
