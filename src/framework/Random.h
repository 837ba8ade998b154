#pragma once

// The framework's Mersenne Twister (MT19937). It is seeded with 4357 before
// any code runs (its state is constant-initialised); Init reseeds it with the
// application's start tick and recorded-input playback with the recorded one.
//
// Thread: main thread only.

#include <cstdint>

namespace Glim {

// Word 0 = seed (4357 when 0), the classic initialisation for the rest.
void RandomSeed(uint32_t seed);
// The next 32-bit output of the generator.
uint32_t RandomNext();

}  // namespace Glim
