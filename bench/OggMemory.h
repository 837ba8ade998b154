#pragma once

// vorbisfile over a sound ".ogg" held in memory (a 44-byte WAV header, then
// the Ogg Vorbis stream): the plain library decode the sound benchmarks
// measure the engine against.

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Bench {

// Read position in the Ogg stream of a file that outlives it.
struct OggMemory {
    const uint8_t* data;
    size_t size;
    size_t position;

    explicit OggMemory(const std::vector<uint8_t>& file)
        : data(file.data() + std::min<size_t>(44, file.size())), size(file.size() - std::min<size_t>(44, file.size())),
          position(0) {}

    // Opens vorbis over this stream; ov_open_callbacks' result.
    int Open(OggVorbis_File& vorbis) { return ov_open_callbacks(this, &vorbis, nullptr, 0, Callbacks()); }

private:
    static size_t Read(void* out, size_t size, size_t count, void* source) {
        auto* memory = static_cast<OggMemory*>(source);
        const size_t n = std::min(size * count, memory->size - memory->position);
        std::memcpy(out, memory->data + memory->position, n);
        memory->position += n;
        return n;
    }

    static int Seek(void* source, ogg_int64_t offset, int whence) {
        auto* memory = static_cast<OggMemory*>(source);
        const auto size = static_cast<ogg_int64_t>(memory->size);
        const ogg_int64_t base =
            whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory->position) : size;
        const ogg_int64_t target = base + offset;
        if (target < 0) {
            return -1;
        }
        memory->position = static_cast<size_t>(std::min(target, size));
        return 0;
    }

    static long Tell(void* source) { return static_cast<long>(static_cast<OggMemory*>(source)->position); }

    static ov_callbacks Callbacks() { return {Read, Seek, nullptr, Tell}; }
};

}  // namespace Bench
