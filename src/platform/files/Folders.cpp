/*
 * Works out the user's standard folders from environment variables, with fallbacks below the home
 * folder, and finds the running program through /proc. Each call reads them afresh; nothing is
 * cached or created.
 */
#include "platform/files/Folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace Platform {

namespace {

std::string HomeFolder()
{
    // An empty HOME counts as unset; the password database is asked next, and "/tmp" is the last
    // resort.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An XDG variable counts only when it holds an absolute path.
std::string FromEnvironment(const char* name, const char* fallbackBelowHome)
{
    // With HOME at "/home/u", an unset, empty or relative XDG_CONFIG_HOME gives "/home/u/.config".
    if (const char* value = std::getenv(name); value && value[0] == '/')
        return WithoutTrailingSlash(value);
    return HomeFolder() + "/" + fallbackBelowHome;
}

} // namespace

std::string GetDataHomeFolder()
{
    return FromEnvironment("XDG_DATA_HOME", ".local/share");
}

std::string GetConfigHomeFolder()
{
    return FromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::string GetDocumentsFolder()
{
    return FromEnvironment("XDG_DOCUMENTS_DIR", "Documents");
}

std::string GetRuntimeFolder()
{
    if (const char* value = std::getenv("XDG_RUNTIME_DIR"); value && value[0] == '/')
        return WithoutTrailingSlash(value);
    // There is no fallback here, so callers must handle an empty result.
    return {};
}

std::string GetProgramFile()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    // readlink adds no final NUL, so the length sets the end.
    return std::string(buffer, static_cast<size_t>(length));
}

std::string GetProgramFolder()
{
    std::string path = GetProgramFile();
    if (path.empty())
        return ".";
    size_t slash = path.find_last_of('/');
    // For "/prog" the slash is at 0 and substr would give an empty string, hence "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace Platform
