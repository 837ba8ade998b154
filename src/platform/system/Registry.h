#pragma once

// Our stand-in for the registry: a small key/value file (by default
// $XDG_CONFIG_HOME/Lanternfold/registry.txt) with the registry's key paths
// and value kinds. Keys are paths below a root such as "SOFTWARE\Test3D"
// ('\' or '/' between names, compared without regard to ASCII case, stored
// in the case first written); values have a name (empty for the default
// value), a type (REG_SZ, REG_DWORD, REG_BINARY, ...) and bytes, kept as
// given: a REG_SZ holds whatever bytes the caller wrote, terminator and all.
//
// Every change rewrites the file atomically (WriteFileAtomically). A file
// that is missing, unreadable or damaged reads as an empty registry; it is
// never a crash, and the next change replaces it.
//
// Threads: any thread; one lock guards the whole store.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Value types, with their Win32 numbers (stored in recordings).
enum : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

enum class RegistryRoot { CurrentUser, LocalMachine };

struct RegistryValue {
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
};

class Registry {
public:
    // Reads the store at `path` (empty: DefaultPath()). Never fails; a
    // damaged file gives an empty store.
    [[nodiscard]] static std::unique_ptr<Registry> Open(std::string path = {});
    // $XDG_CONFIG_HOME/Lanternfold/registry.txt.
    static std::string DefaultPath();

    const std::string& Path() const { return m_path; }

    // RegOpenKeyEx: whether the key exists.
    bool KeyExists(RegistryRoot root, std::string_view key) const;
    // RegCreateKeyEx: makes the key and its parents; false only when the
    // file cannot be written. Empty names in a path are skipped; an empty
    // path is the root itself.
    [[nodiscard]] bool CreateKey(RegistryRoot root, std::string_view key);
    // Removes the key with its values and sub-keys; false when it did not
    // exist or the file cannot be written.
    bool DeleteKey(RegistryRoot root, std::string_view key);

    // RegQueryValueEx: nullopt when the key or the value is missing.
    std::optional<RegistryValue> ReadValue(RegistryRoot root, std::string_view key, std::string_view name) const;
    // RegSetValueEx, creating the key when missing; false when the file
    // cannot be written (the store in memory is left as it was).
    [[nodiscard]] bool WriteValue(RegistryRoot root, std::string_view key, std::string_view name, uint32_t type,
                                  std::span<const uint8_t> data);
    // RegDeleteValue: false when it did not exist or the file cannot be
    // written.
    bool DeleteValue(RegistryRoot root, std::string_view key, std::string_view name);

    // Conveniences over ReadValue/WriteValue. A string is written with its
    // terminating zero (length + 1 bytes, as REG_SZ values are stored), and
    // read up to the first zero.
    std::optional<uint32_t> ReadDword(RegistryRoot root, std::string_view key, std::string_view name) const;
    [[nodiscard]] bool WriteDword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value);
    std::optional<std::string> ReadString(RegistryRoot root, std::string_view key, std::string_view name) const;
    [[nodiscard]] bool WriteString(RegistryRoot root, std::string_view key, std::string_view name,
                                   std::string_view value);

    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

private:
    struct Store;
    explicit Registry(std::string path);
    bool Save(const Store& store) const;

    std::string m_path;
    mutable std::mutex m_mutex;
    std::unique_ptr<Store> m_store;
};

} // namespace Platform
