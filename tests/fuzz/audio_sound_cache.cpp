// The sound data cache loading a file from raw bytes, as ".wav" or (first
// byte odd) as a sound ".ogg" decoded whole.

#include "audio/SoundCache.h"
#include "storage/GroupFileStore.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path Folder()
{
    // The process id keeps fuzzing processes that run side by side out of each other's files.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("velmora_fuzz_cache_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path folder = Folder();
    // Both names go, as the last input may have been written under the other extension.
    std::filesystem::remove(folder / "s.wav");
    std::filesystem::remove(folder / "s.ogg");
    // Real files pick their own extension: "OggS" starts with 0x4F, odd, and "RIFF" with 0x52,
    // even. Empty input becomes an empty .wav.
    const bool asOgg = size > 0 && (data[0] & 1) != 0;
    {
        // The stream's block ends before the load, so the bytes are flushed by then.
        std::ofstream out(folder / (asOgg ? "s.ogg" : "s.wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Glim::GroupFileStore::Init(folder.string() + "\\");
    Glim::SoundCache cache(1 << 20);
    cache.Load("S");
    // Finding no entry is an accepted result; only an entry with inconsistent sizes traps.
    if (const Glim::SoundCacheEntry* entry = cache.Find("S")) {
        if (entry->size != static_cast<int32_t>(entry->data.size()) || entry->header.dataSize > entry->data.size())
            __builtin_trap();
    }
    return 0;
}
