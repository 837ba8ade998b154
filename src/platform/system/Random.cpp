/*
 * Holds the one shared generator, whose state is 1 until seeded.
 */
#include "platform/system/Random.h"

namespace Platform {

namespace {
Random g_random;
}

void SeedRandom(uint32_t seed)
{
    g_random.Seed(seed);
}

int NextRandom()
{
    return g_random.Next();
}

} // namespace Platform
