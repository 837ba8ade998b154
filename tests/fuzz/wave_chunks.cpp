// The WAV chunk walk from raw bytes: whatever it returns lies inside them.

#include "audio/WaveChunks.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto chunk = Glim::FindWaveDataChunk({ data, size });
    if (!chunk)
        return 0;
    if (chunk->pcmOffset != chunk->headerOffset + 8 || chunk->pcmOffset > size || chunk->pcmBytes > size - chunk->pcmOffset ||
        chunk->pcmBytes > chunk->declaredSize)
        __builtin_trap();
    // Touch every byte reported, so that the sanitizer checks the range.
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < chunk->pcmBytes; ++i)
        sum = static_cast<uint8_t>(sum + data[chunk->pcmOffset + i]);
    (void)sum;
    return 0;
}
