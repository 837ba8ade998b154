// The hint point of a 1024 x 768 picture opaque only in its top-left corner
// (the worst a press on the hint button meets: the ring search walks out to
// the corner) beside a plain loop over the alpha bytes of every pixel.
// Options as in BenchSupport.h.

#include <cstdint>
#include <vector>

#include "BenchSupport.h"
#include "gameplay/HiddenObjectGame.h"

int main(int argc, char** argv)
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0x00FFFFFFu);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = 0xFF808080u;

    Bench::Pairs pairs;
    pairs.Add(
        "hint point, opaque corner", "alpha bytes of every pixel", Bench::kNoGoal,
        [&] {
            int x = kWidth / 2;
            int y = kHeight / 2;
            THiddenObjectGame::FindOpaquePoint(pixels.data(), kWidth, kHeight, kWidth, kWidth, kHeight, x, y);
            Bench::Keep(x + y);
        },
        [&] {
            int opaque = 0;
            for (uint32_t pixel : pixels)
                opaque += (pixel >> 24) >= 0xB0 ? 1 : 0;
            Bench::Keep(opaque);
        });
    return pairs.Run(argc, argv);
}
