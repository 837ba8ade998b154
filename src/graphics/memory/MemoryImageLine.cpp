// Software drawing of the memory image: one-pixel and smoothed lines.

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/LineWalk.h"
#include "graphics/memory/MemoryImageLocal.h"

namespace Glim {

using namespace ImageDraw;
using namespace LineWalk;

// Draws straight lines into the image's 32-bit pixel buffer, either one pixel wide or smoothed
// over two neighbouring pixels. The plain entry point passes the whole image as the clip to the
// clipped routine, which turns horizontal and vertical lines into FillRect calls and walks sloped
// ones pixel by pixel. The smoothed routine hands axis-aligned lines back to the plain one and
// blends only sloped lines itself. Sloped drawing writes directly to the memory from GetPixels,
// gives up if that is null, and calls PixelsChanged once the writes are done.
void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) {
    (void)DrawLineWithin(x1, y1, x2, y2, Rect(0, 0, mWidth, mHeight), color, drawMode);
}

// The result is true even when nothing is drawn, so it does not tell a caller whether a pixel
// changed.
bool MemoryImage::DrawLineWithin(double x1, double y1, double x2, double y2, const Rect& clip, const Color& color,
                                 int32_t drawMode) {
    if (!LineIsWalkable(x1, y1, x2, y2)) {
        return true;
    }
    // Coordinates truncate to pixels and both ends are included, hence the + 1: x from 2.9 to 5.1
    // fills columns 2 to 5, a width of 4. This comes before the mode check, so FillRect receives
    // whatever draw mode was passed.
    if (y1 == y2) {
        const int32_t left = static_cast<int32_t>(std::min(x1, x2));
        const int32_t right = static_cast<int32_t>(std::max(x1, x2));
        FillRect(Rect(left, static_cast<int32_t>(y1), right - left + 1, 1).Intersection(clip), color, drawMode);
        return true;
    }
    if (x1 == x2) {
        const int32_t top = static_cast<int32_t>(std::min(y1, y2));
        const int32_t bottom = static_cast<int32_t>(std::max(y1, y2));
        FillRect(Rect(static_cast<int32_t>(x1), top, 1, bottom - top + 1).Intersection(clip), color, drawMode);
        return true;
    }
    if (drawMode != kDrawModeNormal && drawMode != kDrawModeAdditive) {
        return true;
    }
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return true;
    }
    // The clip may reach past the image, so it is cut to the image bounds first; pixelAt relies on
    // this to return only addresses inside the buffer.
    const Rect inside = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    const int64_t width = mWidth;
    const int64_t left = inside.mX;
    const int64_t top = inside.mY;
    const int64_t right = int64_t{inside.mX} + inside.mWidth;
    const int64_t bottom = int64_t{inside.mY} + inside.mHeight;
    auto pixelAt = [&](int64_t x, int64_t y) -> uint32_t* {
        if (x < left || y < top || x >= right || y >= bottom) {
            return nullptr;
        }
        return pixels + static_cast<size_t>(y * width + x);
    };
    const uint32_t a = static_cast<uint32_t>(ClampChannel(color.mAlpha));
    const uint32_t channels[3] = {static_cast<uint32_t>(ClampChannel(color.mRed)),
                                  static_cast<uint32_t>(ClampChannel(color.mGreen)),
                                  static_cast<uint32_t>(ClampChannel(color.mBlue))};
    if (drawMode == kDrawModeNormal) {
        // The line colour is scaled by 255/256 (and by the alpha) once.
        uint32_t lineColor[3];
        for (int c = 0; c < 3; ++c) {
            // At full alpha a channel of 255 becomes (65025 + 127) >> 8 = 254. At alpha 128 it
            // becomes 128 after the alpha step, then 127.
            lineColor[c] = a == 255 ? (channels[c] * 255 + 127) >> 8 : ((((channels[c] * a + 128) >> 8) * 255) + 127) >> 8;
        }
        const uint32_t opaque = 0xFF000000u | (lineColor[0] << 16) | (lineColor[1] << 8) | lineColor[2];
        WalkLine(x1, y1, x2, y2, true, [&](int64_t x, int64_t y) {
            uint32_t* p = pixelAt(x, y);
            if (p == nullptr) {
                return;
            }
            if (a == 255) {
                *p = opaque;
                return;
            }
            const uint32_t d = *p;
            uint32_t out = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const uint32_t shift = 16 - 8 * c;
                const uint32_t dc = (d >> shift) & 0xFF;
                // The colour already carries its alpha, so only the destination is weighted here:
                // 127 over 255 at alpha 128 gives 127 + 127 = 254. The cap keeps a sum from
                // carrying into the next channel.
                out |= std::min<uint32_t>(lineColor[c] + (((256 - a) * dc + 127) >> 8), 255) << shift;
            }
            *p = out;
        });
    } else {
        // Alpha is applied before packing, so 200 at alpha 128 adds 100.
        const uint32_t add = ((channels[0] * a / 255) << 16) | ((channels[1] * a / 255) << 8) | (channels[2] * a / 255);
        WalkLine(x1, y1, x2, y2, false, [&](int64_t x, int64_t y) {
            if (uint32_t* p = pixelAt(x, y)) {
                *p = AddSaturate(add, *p) | 0xFF000000u;
            }
        });
    }
    PixelsChanged();
    return true;
}

void MemoryImage::DrawLineAntialiased(double x1, double y1, double x2, double y2, const Color& color,
                                      int32_t drawMode) {
    if (!LineIsWalkable(x1, y1, x2, y2)) {
        return;
    }
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (drawMode != kDrawModeNormal) {
        return;
    }
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return;
    }
    // Ordering the ends top to bottom makes y2 - y1 positive, so only x needs a direction below.
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const OverTables& tables = GetOverTables();
    const uint32_t colorAlpha = static_cast<uint32_t>(ClampChannel(color.mAlpha));
    const uint32_t source = PackColor(color, 0);
    const int64_t width = mWidth;
    const int64_t height = mHeight;
    auto plot = [&](int64_t x, int64_t y, uint32_t coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        // Coverage is scaled by alpha: 100 at alpha 128 gives 12900 >> 8 = 50. Alpha 0 always
        // yields 0 and leaves the pixel untouched.
        const uint32_t sa = colorAlpha == 255 ? coverage : ((colorAlpha + 1) * coverage) >> 8;
        if (sa == 0) {
            return;
        }
        uint32_t& d = pixels[static_cast<size_t>(y * width + x)];
        d = BlendOverUnsplit(source, d, sa, tables);
    };

    const int64_t startX = static_cast<int64_t>(x1);
    const int64_t startY = static_cast<int64_t>(y1);
    const int64_t endX = static_cast<int64_t>(x2);
    const int64_t endY = static_cast<int64_t>(y2);
    const int64_t xDir = x2 >= x1 ? 1 : -1;
    const int64_t dx = std::llabs(endX - startX);
    const int64_t dy = endY - startY;
    const double fracX = x1 - std::trunc(x1);
    const double fracY = y1 - std::trunc(y1);
    // The low 16 bits hold the position between two pixels, and their top byte is the second
    // pixel's share. A start on whole coordinates gives 0, so the first pixel gets coverage 255.
    uint32_t accumulator = static_cast<uint32_t>(fracX * fracY * 65536.0) & 0xFFFF;
    uint32_t lastF = accumulator >> 8;
    plot(startX, startY, 255 - lastF);

    int64_t x = startX;
    int64_t y = startY;
    // The walk follows the longer axis, and equal distances take the else branch.
    if (dx < dy) {
        const uint32_t increment = static_cast<uint32_t>(std::fabs(x2 - x1) / (y2 - y1) * 65536.0);
        for (int64_t step = 0; step < dy - 1; ++step) {
            accumulator += increment;
            if (accumulator > 0xFFFF) {
                x += xDir;
                accumulator &= 0xFFFF;
            }
            ++y;
            lastF = accumulator >> 8;
            plot(x, y, 255 - lastF);
            plot(x + xDir, y, lastF);
        }
    } else {
        // From (0,0) to (4,2) the increment is 32768. Step one plots (1,0) with 127 and (1,1) with
        // 128; step two overflows, moves y to 1 and plots (2,1) with 255.
        const uint32_t increment = static_cast<uint32_t>((y2 - y1) / std::fabs(x2 - x1) * 65536.0);
        for (int64_t step = 0; step < dx - 1; ++step) {
            accumulator += increment;
            if (accumulator > 0xFFFF) {
                ++y;
                accumulator &= 0xFFFF;
            }
            x += xDir;
            lastF = accumulator >> 8;
            plot(x, y, 255 - lastF);
            plot(x, y + 1, lastF);
        }
    }
    // Both loops stop one pixel short, so the end is plotted here, using the fraction left by the
    // last step.
    plot(endX, endY, 255 - lastF);
    PixelsChanged();
}

}  // namespace Glim
