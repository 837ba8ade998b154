#pragma once

// Private to the surface image's drawing files: the locked surface as the
// routines see it and the pixel arithmetic they share. All of it is unsigned
// 32-bit arithmetic: differences wrap and right shifts are logical.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "graphics/surface/DDImage.h"

namespace Glim {

// The first pixel, the pitch in bytes, the drawable size, the depth and, per
// channel (red, green, blue), the mask, shift and bit count.
struct DDImage::SurfaceView {
    uint8_t* mFirstRow = nullptr;
    int32_t mPitch = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mBitCount = 0;  // 16 or 32
    uint32_t mMask[3] = {};
    int32_t mShift[3] = {};
    int32_t mChannelBits[3] = {};
    bool mUsualOrder = false;  // blue below green below red

    // The fast layouts are told apart by the green mask alone.
    bool Is565() const { return mBitCount == 16 && mMask[1] == 0x07E0; }
    bool Is555() const { return mBitCount == 16 && mMask[1] == 0x03E0; }
    bool IsXrgb8888() const {
        return mBitCount == 32 && mMask[0] == 0xFF0000 && mMask[1] == 0xFF00 && mMask[2] == 0xFF;
    }
    Rect Bounds() const { return Rect(0, 0, mWidth, mHeight); }
};

namespace SurfaceDraw {

using SurfaceView = DDImage::SurfaceView;

// A 5-6-5 (or 5-5-5) pixel spread over 32 bits, green in the upper half-word
// and red and blue in the lower, so that one multiplication by a weight of
// at most 32 scales all three; Fold puts it back together.
inline constexpr uint32_t kSpread565 = 0x07E0F81Fu;
inline constexpr uint32_t kSpread555 = 0x03E07C1Fu;

inline uint32_t Spread(uint32_t pixel, uint32_t spreadMask) {
    return (pixel * 0x10001u) & spreadMask;
}

inline uint32_t Fold(uint32_t spread) {
    return (spread | (spread >> 16)) & 0xFFFFu;
}

// Shifts right by a positive amount, left by a negative one.
inline uint32_t ShiftRight(uint32_t value, int32_t amount) {
    if (amount >= 32 || amount <= -32) {
        return 0;
    }
    return amount >= 0 ? value >> amount : value << -amount;
}

template <typename Pixel>
inline Pixel* RowOf(const SurfaceView& view, int32_t y) {
    return reinterpret_cast<Pixel*>(view.mFirstRow + static_cast<ptrdiff_t>(y) * view.mPitch);
}

// (value & Xm) >> Xs.
inline uint32_t Field(const SurfaceView& view, int channel, uint32_t value) {
    return (value & view.mMask[channel]) >> view.mShift[channel];
}

// The display's saturating table of the channel, shifted into place:
// min(index, largest value of the channel) << Xs.
inline uint32_t Saturate(const SurfaceView& view, int channel, uint32_t index) {
    const int32_t bits = view.mChannelBits[channel];
    const uint32_t largest = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    return std::min(index, largest) << view.mShift[channel];
}

// A drawing colour cut to 0..255, with its levels alpha x channel / 255.
struct ColorParts {
    uint32_t mChannel[3];  // red, green, blue
    uint32_t mAlpha;
    uint32_t mLevel[3];
    bool mWhite;  // exactly (255, 255, 255, 255)
    bool mGrey;   // all three levels equal
};

inline ColorParts PartsOf(const Color& color) {
    ColorParts parts{};
    const int32_t channels[3] = {color.mRed, color.mGreen, color.mBlue};
    parts.mAlpha = static_cast<uint32_t>(std::clamp(color.mAlpha, 0, 255));
    for (int c = 0; c < 3; ++c) {
        parts.mChannel[c] = static_cast<uint32_t>(std::clamp(channels[c], 0, 255));
        parts.mLevel[c] = parts.mAlpha * parts.mChannel[c] / 255;
    }
    parts.mWhite = color.IsWhite();
    parts.mGrey = parts.mLevel[0] == parts.mLevel[1] && parts.mLevel[1] == parts.mLevel[2];
    return parts;
}

// Calls fn with a value of the surface's pixel type (uint16_t or uint32_t).
template <typename Fn>
void WithPixelType(const SurfaceView& view, Fn&& fn) {
    if (view.mBitCount == 16) {
        fn(uint16_t{});
    } else {
        fn(uint32_t{});
    }
}

}  // namespace SurfaceDraw
}  // namespace Glim
