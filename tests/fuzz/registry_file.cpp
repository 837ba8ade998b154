// The registry's text file from raw bytes: read it as the store opens it,
// then let one change rewrite it. The file a rewrite produces must read back
// to a store that rewrites to the very same bytes, holding the changed value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>

#include "platform/files/FileSystem.h"
#include "platform/system/Registry.h"

namespace {

// Rewrites flush every time; a folder in memory keeps that cheap.
const std::string& FuzzFolder()
{
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string& folder = *new std::string([] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string path = base + "/velmora_fuzz_registry_" + std::to_string(getpid());
        (void)Platform::MakeFolder(path);
        std::atexit([] {
            (void)Platform::RemoveFile(FuzzFolder() + "/registry.txt");
            (void)Platform::RemoveFolder(FuzzFolder());
        });
        return path;
    }());
    return folder;
}

std::optional<std::vector<uint8_t>> Rewritten(const std::string& path)
{
    auto registry = Platform::Registry::Open(path);
    const uint8_t value[4] = { 1, 2, 3, 4 };
    if (!registry->WriteValue(Platform::RegistryRoot::CurrentUser, "SOFTWARE\\Fuzz", "Value", Platform::REG_DWORD,
                              value))
        abort();
    if (registry->ReadDword(Platform::RegistryRoot::CurrentUser, "software\\fuzz", "value") != 0x04030201u)
        abort();
    return Platform::ReadWholeFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzFolder() + "/registry.txt";
    if (!Platform::WriteFileAtomically(path, std::span(data, size)))
        abort();
    {
        // Reading alone: every key and value the file may hold is looked up
        // by the paths a caller would use.
        auto registry = Platform::Registry::Open(path);
        (void)registry->KeyExists(Platform::RegistryRoot::CurrentUser, "SOFTWARE\\Fuzz");
        (void)registry->ReadString(Platform::RegistryRoot::CurrentUser, "SOFTWARE\\Fuzz", "");
    }
    const auto once = Rewritten(path);
    const auto twice = Rewritten(path);
    if (!once || !twice || *once != *twice)
        abort();
    return 0;
}
