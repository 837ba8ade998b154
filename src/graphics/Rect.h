#pragma once

// Shared value types of the graphics layer: an integer rectangle, a point and
// a colour. Plain structs; the drawing context and every image slot pass them.

#include <algorithm>
#include <cstdint>

namespace Glim {

struct Point {
    int32_t mX = 0;
    int32_t mY = 0;
};

// x, y, width, height. The layout (four 32-bit signed values in this order)
// is relied upon by the software rasteriser's clip argument.
struct Rect {
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;

    constexpr Rect() = default;
    constexpr Rect(int32_t x, int32_t y, int32_t width, int32_t height)
        : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // From the larger left to the smaller right edge and the larger top to the
    // smaller bottom edge; a negative extent gives (0, 0, 0, 0). An extent of
    // exactly 0 is kept. Edges are computed in 64 bits so that huge rectangles
    // cannot overflow.
    constexpr Rect Intersection(const Rect& other) const {
        const int64_t left = std::max<int64_t>(mX, other.mX);
        const int64_t top = std::max<int64_t>(mY, other.mY);
        const int64_t right = std::min<int64_t>(int64_t{mX} + mWidth, int64_t{other.mX} + other.mWidth);
        const int64_t bottom = std::min<int64_t>(int64_t{mY} + mHeight, int64_t{other.mY} + other.mHeight);
        if (right < left || bottom < top) {
            return Rect();
        }
        return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                    static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top));
    }

    constexpr bool operator==(const Rect&) const = default;
};

// Red, green, blue, alpha, each 0-255. The layout (four 32-bit signed values
// in this order) is relied upon by the software rasteriser's tint argument.
struct Color {
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mAlpha = 255;

    constexpr Color() = default;
    constexpr Color(int32_t red, int32_t green, int32_t blue, int32_t alpha = 255)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}

    // From a word 0xAARRGGBB.
    static constexpr Color FromArgb(uint32_t argb) {
        return Color(static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
                     static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>(argb >> 24));
    }

    // Packed 0xAARRGGBB (each channel masked to 8 bits).
    constexpr uint32_t ToArgb() const {
        return (static_cast<uint32_t>(mAlpha & 0xFF) << 24) | (static_cast<uint32_t>(mRed & 0xFF) << 16) |
               (static_cast<uint32_t>(mGreen & 0xFF) << 8) | static_cast<uint32_t>(mBlue & 0xFF);
    }

    // Exactly (255, 255, 255, 255): the neutral colour of image draws.
    constexpr bool IsWhite() const { return mRed == 255 && mGreen == 255 && mBlue == 255 && mAlpha == 255; }

    static constexpr Color White() { return Color(255, 255, 255, 255); }
    static constexpr Color Black() { return Color(0, 0, 0, 255); }

    constexpr bool operator==(const Color&) const = default;
};

}  // namespace Glim
