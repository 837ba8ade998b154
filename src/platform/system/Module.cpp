/*
 * Finds a system library by bare file name in a fixed list of folders and wraps a loaded library
 * in an object that owns its handle. FindSystemLibrary yields an absolute path, the only kind Load
 * accepts.
 */
#include "platform/system/Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace Platform {

namespace {

// The Debian multiarch triplet of this build.
constexpr const char* kMultiarch =
#if defined(__x86_64__)
    "x86_64-linux-gnu";
#elif defined(__aarch64__)
    "aarch64-linux-gnu";
#elif defined(__i386__)
    "i386-linux-gnu";
#elif defined(__arm__)
    "arm-linux-gnueabihf";
#else
    "";
#endif

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::unique_ptr<Module> Module::Load(std::string_view absolutePath)
{
    if (absolutePath.empty() || absolutePath.front() != '/')
        return nullptr;
    std::string path(absolutePath);
    // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails the
    // load and not a later call. RTLD_LOCAL keeps its symbols out of the lookup of libraries
    // loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return std::unique_ptr<Module>(new Module(handle, std::move(path)));
}

Module::~Module()
{
    // Addresses got from FindSymbol must not be used after this.
    dlclose(m_handle);
}

void* Module::FindSymbol(const char* name) const
{
    return name ? dlsym(m_handle, name) : nullptr;
}

std::optional<std::string> FindSystemLibrary(std::string_view fileName)
{
    // A bare file name only: anything with a separator could leave the folders.
    if (fileName.empty() || fileName.find('/') != std::string_view::npos || fileName == "." || fileName == "..")
        return std::nullopt;
    const std::string multiarch = kMultiarch;
    std::string folders[] = {
        multiarch.empty() ? std::string() : "/usr/lib/" + multiarch,
        multiarch.empty() ? std::string() : "/lib/" + multiarch,
        "/usr/lib64",
        "/usr/lib",
        "/lib",
    };
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        std::string path = folder + "/" + std::string(fileName);
        // stat follows symbolic links, so a versioned name that links to the real library file
        // counts.
        if (IsRegularFile(path))
            return path;
    }
    return std::nullopt;
}

} // namespace Platform
