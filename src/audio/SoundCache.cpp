/*
 * Keeps whole sounds in memory as a wave header followed by PCM, whichever of the two file formats
 * they came from. Load drops old entries while over budget, then reads a file, decodes it if it is
 * Ogg Vorbis and stores the result; Find hands out a pointer into the map, which holds until that
 * entry is erased. Both stamp entries with game time, and the oldest stamp decides which entry
 * goes first.
 */
#include "audio/SoundCache.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "audio/OggMemoryFile.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"

namespace Glim {

namespace {

std::unique_ptr<SoundCache> gCache;

constexpr size_t kMaxBaseName = 511;

} // namespace

std::string SoundCache::BaseName(std::string_view name)
{
    std::string base(name.substr(0, kMaxBaseName));
    for (char& c : base) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Scanning from the end stops at a backslash, so a dot in a folder name survives: "A.B\C" and
    // "A.B\C.WAV" both give "a.b\c".
    for (size_t i = base.size(); i-- > 0;) {
        if (base[i] == '\\')
            break;
        if (base[i] == '.') {
            base.resize(i);
            break;
        }
    }
    return base;
}

SoundCacheEntry* SoundCache::Find(std::string_view name)
{
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return nullptr;
    it->second.lastUse = static_cast<float>(hxGameTime());
    return &it->second;
}

int64_t SoundCache::TotalSize() const
{
    int64_t total = 0;
    for (const auto& [key, entry] : m_entries)
        total += entry.size;
    return total;
}

void SoundCache::Load(std::string_view name)
{
    const std::string base = BaseName(name);
    // Find renews the stamp on a hit, so asking again for a cached sound delays its eviction.
    if (Find(name) != nullptr)
        return;

    // The new sound's size is not counted yet, so the total can pass the budget by that one entry:
    // 60 MiB held under a 64 MiB budget plus 10 gives 70 until the next miss.
    while (TotalSize() > m_budget) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        m_entries.erase(oldest);
    }

    std::vector<uint8_t> data;
    if (auto wav = GroupFileStore::ReadAll(base + ".wav")) {
        if (wav->size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            return;
        data = std::move(*wav);
    } else {
        auto ogg = GroupFileStore::ReadAll(base + ".ogg");
        if (!ogg)
            return;
        const WaveHeader header = SoundEngine::ParseWaveHeader(ogg->data(), ogg->size());
        // The RIFF size comes from the file: near 2^32 a 32-bit sum would
        // wrap below the header it must hold.
        const uint64_t outputSize = uint64_t { header.riffSize } + kWaveHeaderSize;
        if (outputSize > static_cast<uint64_t>(m_budget))
            return;
        // Zero-filled because decoding may stop early and leaves the rest untouched.
        data.assign(static_cast<size_t>(outputSize), 0);
        SoundEngine::DecodeOggToMemory(data.size(), data.data(), ogg->data(), ogg->size());
    }

    SoundCacheEntry entry;
    entry.name = std::string(name);
    entry.size = static_cast<int32_t>(data.size());
    entry.header = SoundEngine::ParseWaveHeader(data.data(), data.size());
    entry.data = std::move(data);
    entry.lastUse = static_cast<float>(hxGameTime());
    // A separate copy, since the entry and its name are moved from in the same call.
    std::string key = entry.name;
    m_entries.insert_or_assign(std::move(key), std::move(entry));
}

namespace SoundEngine {

SoundCache* GetSoundCache()
{
    return gCache.get();
}

void ReplaceCacheMap(std::unique_ptr<SoundCache> cache)
{
    gCache = std::move(cache);
}

void FreeCacheMap()
{
    gCache.reset();
}

void DecodeOggToMemory(size_t outputSize, uint8_t* output, const uint8_t* file, size_t fileSize)
{
    if (output == nullptr || outputSize < kWaveHeaderSize)
        return;
    std::memset(output, 0, kWaveHeaderSize);
    if (file == nullptr)
        return;
    std::memcpy(output, file, std::min(fileSize, kWaveHeaderSize));
    if (fileSize < kWaveHeaderSize)
        return;
    auto decoder = OggMemoryFile::Open(file + kWaveHeaderSize, fileSize - kWaveHeaderSize);
    if (!decoder)
        return;
    OggMemoryFile::Read(outputSize - kWaveHeaderSize, output + kWaveHeaderSize, decoder.get());
}

} // namespace SoundEngine
} // namespace Glim
