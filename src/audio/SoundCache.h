#pragma once

// The decoded PCM of file sounds (sounds created without flag 0x80), so that
// a voice can be given a static buffer holding the whole sound. Entries are
// keyed by name as the caches' one rule compares names (any letter case,
// either separator: one file is one entry), under the spelling first
// loaded; loading tries the lower-cased base name with ".wav", then ".ogg"
// (decoded whole). The total is kept near
// the budget by dropping the entry used least recently before a load.
//
// Threads: the engine lock guards the one global cache (UpdateGroup and the
// device's static buffers use it inside the tick).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/WaveHeader.h"
#include "storage/GroupFileStore.h"

namespace Glim {

struct SoundCacheEntry {
    std::string name;
    std::vector<uint8_t> data;   // the whole ".wav", or the ".ogg"'s header followed by its PCM
    int32_t size = 0;            // bytes counted against the budget
    WaveHeader header;           // of the data, as ParseWaveHeader gives it
    float lastUse = 0.0f;        // game time in seconds of the last Load or Find
};

class SoundCache {
public:
    static constexpr int64_t kDefaultBudget = 0x4000000;   // 64 MiB

    explicit SoundCache(int64_t budget = kDefaultBudget) : m_budget(budget) {}

    // Makes sure the sound's data is cached; a name with neither file leaves
    // nothing cached.
    void Load(std::string_view name);
    // The entry, or null; stamps its last use with the game time.
    SoundCacheEntry* Find(std::string_view name);
    int64_t TotalSize() const;
    size_t Count() const { return m_entries.size(); }

    // The file name Load looks for, without extension: lower case, cut at
    // the last '.' unless a '\' comes after it.
    static std::string BaseName(std::string_view name);

private:
    std::map<std::string, SoundCacheEntry, GroupFileStore::NameKeyLess> m_entries;
    int64_t m_budget;
};

namespace SoundEngine {

// The engine's cache: made by Init, freed by Restart and Shutdown. Null
// outside that span.
SoundCache* GetSoundCache();
void ReplaceCacheMap(std::unique_ptr<SoundCache> cache);
void FreeCacheMap();

// Decodes a sound ".ogg" file (44-byte header, then Ogg Vorbis) into
// `output`: the header, then PCM until `outputSize` bytes are filled or the
// stream ends. A stream that does not open leaves the PCM part unwritten.
void DecodeOggToMemory(size_t outputSize, uint8_t* output, const uint8_t* file, size_t fileSize);

} // namespace SoundEngine
} // namespace Glim
