#pragma once

// Run-time modules: shared libraries loaded by absolute path, never through
// the loader's search path, so no folder the user controls can slip a
// library in. Absent modules are normal: callers go on without them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Platform {

class Module {
public:
    // Null when the path is not absolute or the library cannot be loaded.
    static std::unique_ptr<Module> Load(std::string_view absolutePath);
    ~Module();   // unloads

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The address of an exported symbol; null when the module has none.
    void* FindSymbol(const char* name) const;

    // Typed form: the caller states the symbol's function type.
    template<typename Function>
    Function* Find(const char* name) const
    {
        return reinterpret_cast<Function*>(FindSymbol(name));
    }

    const std::string& GetPath() const { return m_path; }

private:
    Module(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    void* m_handle;
    std::string m_path;
};

// The absolute path of a system library (a file name such as
// "libopenjp2.so.7") found in the system's library folders, the multiarch
// folder of this build's architecture first; nullopt when none holds it.
std::optional<std::string> FindSystemLibrary(std::string_view fileName);

} // namespace Platform
