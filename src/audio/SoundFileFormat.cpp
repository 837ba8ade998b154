/*
 * Picks a parser for a sound file's header by the kind of file, and range-checks the parsed
 * fields.
 */
#include "audio/SoundFileFormat.h"

#include "audio/SoundEngine.h"

namespace Glim {

WaveHeader ReadSoundHeader(const uint8_t* bytes, size_t size, bool isWave)
{
    if (isWave)
        return SoundEngine::ParseWaveHeader(bytes, size);
    return WaveHeader::FromBytes({bytes, size});
}

bool IsUsableSoundHeader(const WaveHeader& header)
{
    // An all-zero header fails the rate test, so it is never usable.
    return header.sampleRate >= 100 && header.sampleRate <= 200000 && header.byteRate != 0 &&
           (header.channels == 1 || header.channels == 2) &&
           (header.bitsPerSample == 8 || header.bitsPerSample == 16);
}

}  // namespace Glim
