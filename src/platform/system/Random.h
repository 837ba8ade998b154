#pragma once

// The classic 15-bit linear congruential generator (values 0 to 32767) that
// every place of the program that draws a pseudo-random number uses, so that
// seeded sequences are the same everywhere.

#include <cstdint>

namespace Platform {

class Random {
public:
    explicit Random(uint32_t seed = 1) : m_state(seed) {}
    void Seed(uint32_t seed) { m_state = seed; }
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

// The process-wide generator (main thread).
void SeedRandom(uint32_t seed);
int NextRandom();

} // namespace Platform
