/*
 * Produces pseudo-random 32-bit numbers from one shared block of 624 state words. RandomSeed
 * refills the block, Twist renews it once every word has been handed out, and RandomNext takes the
 * next word and scrambles its bits. The same seed therefore repeats the same sequence.
 */
#include "framework/Random.h"

#include <array>

namespace Glim {

namespace {

constexpr int kStateWords = 624;
constexpr int kShiftWords = 397;

struct TwisterState {
    std::array<uint32_t, kStateWords> m_aWords{};
    int m_iIndex = kStateWords;
};

constexpr TwisterState MakeSeeded(uint32_t seed)
{
    TwisterState state;
    state.m_aWords[0] = seed != 0 ? seed : 4357u;
    for (int i = 1; i < kStateWords; ++i) {
        uint32_t previous = state.m_aWords[i - 1];
        state.m_aWords[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    // An index at the end marks the block as used up, so the first RandomNext twists before it
    // reads.
    state.m_iIndex = kStateWords;
    return state;
}

// Computed at compile time: no static constructor, so the generator is seeded
// whatever order the other initialisers run in.
constinit TwisterState gTwister = MakeSeeded(4357);

void Twist(TwisterState& state)
{
    // Renewed in place and in ascending order: from word 227 on, the word 397 places ahead wraps
    // round to one already renewed in this pass.
    for (int i = 0; i < kStateWords; ++i) {
        uint32_t bits = (state.m_aWords[i] & 0x80000000u) | (state.m_aWords[(i + 1) % kStateWords] & 0x7FFFFFFFu);
        uint32_t next = state.m_aWords[(i + kShiftWords) % kStateWords] ^ (bits >> 1);
        if (bits & 1u)
            next ^= 0x9908B0DFu;
        state.m_aWords[i] = next;
    }
    state.m_iIndex = 0;
}

}  // namespace

void RandomSeed(uint32_t seed)
{
    gTwister = MakeSeeded(seed);
}

uint32_t RandomNext()
{
    if (gTwister.m_iIndex >= kStateWords)
        Twist(gTwister);
    uint32_t value = gTwister.m_aWords[gTwister.m_iIndex++];
    value ^= value >> 11;
    value ^= (value << 7) & 0x9D2C5680u;
    value ^= (value << 15) & 0xEFC60000u;
    value ^= value >> 18;
    return value;
}

}  // namespace Glim
