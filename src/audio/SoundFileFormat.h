#pragma once

// Checks on the header of a sound file before anything is computed from it.
// Files are outside input: a zero or absurd rate would divide by zero or
// make the engine refuse the sound.

#include <cstddef>
#include <cstdint>

#include "audio/WaveHeader.h"

namespace Glim {

// Bytes of a voice's ring buffer: one second of 44,100 Hz 16-bit stereo.
inline constexpr double kSoundRingBytes = 176400.0;

// The header of a whole sound file of `size` bytes. A ".wav" file's data size
// is what its data chunk holds of the bytes present; a sound ".ogg" file's
// is the length of the PCM its stream decodes to, as the header declares it
// (the stream itself is shorter). Under 44 bytes gives a zero header.
WaveHeader ReadSoundHeader(const uint8_t* bytes, size_t size, bool isWave);

// True for 100..200,000 Hz, a non-zero byte rate, one or two channels and 8
// or 16 bits per sample: a format the engine and the device accept.
bool IsUsableSoundHeader(const WaveHeader& header);

}  // namespace Glim
