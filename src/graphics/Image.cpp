/*
 * Gives the drawing slots their base behaviour and completes the data that images carry. Apart
 * from DrawRect and FillSpans, the slots do nothing or report false, so a concrete image overrides
 * them to produce pixels. Those two break their shape into rectangles for the virtual FillRect, so
 * one override serves all three. Animation records are completed in one set-up pass and copied
 * deeply between images.
 */
#include "graphics/Image.h"

#include <bit>

#include "graphics/Transform.h"

namespace Glim {

// Settles the step count first, because delays and the total go by step, not by cell. With no
// delays preset, four ping-pong cells with a default delay of 10, begin 50 and end 30 make six
// steps of 50, 10, 10, 10, 10, 30, a total of 120.
void ImageAnimInfo::SetUp(int32_t frameCount, int32_t beginDelay, int32_t endDelay) {
    mNumFrames = frameCount < 1 ? 1 : frameCount;
    if (mFrameDelay < 1) {
        mFrameDelay = 1;
    }
    if (mAnimType == kPingPong && mNumFrames > 1) {
        mFrameMap.clear();
        for (int32_t i = 0; i < mNumFrames; ++i) {
            mFrameMap.push_back(i);
        }
        // The way back leaves out both end cells, so neither shows twice in a row when the cycle
        // repeats: four cells give 0, 1, 2, 3, 2, 1.
        for (int32_t i = mNumFrames - 2; i >= 1; --i) {
            mFrameMap.push_back(i);
        }
    }
    // A map filled in beforehand also overrides the caller's frame count.
    if (!mFrameMap.empty()) {
        mNumFrames = static_cast<int32_t>(mFrameMap.size());
    }
    if (beginDelay > 0) {
        if (mPerFrameDelay.empty()) {
            mPerFrameDelay.resize(1);
        }
        mPerFrameDelay[0] = beginDelay;
    }
    if (endDelay > 0) {
        // Only a short list is resized here; a longer one is cut below. With a single step the end
        // delay replaces the begin delay.
        if (mPerFrameDelay.size() < static_cast<size_t>(mNumFrames)) {
            mPerFrameDelay.resize(static_cast<size_t>(mNumFrames));
        }
        mPerFrameDelay[static_cast<size_t>(mNumFrames) - 1] = endDelay;
    }
    if (!mPerFrameDelay.empty()) {
        mPerFrameDelay.resize(static_cast<size_t>(mNumFrames));
        int64_t total = 0;
        for (int32_t& delay : mPerFrameDelay) {
            if (delay <= 0) {
                delay = mFrameDelay;
            }
            total += delay;
        }
        mTotalAnimTime = static_cast<int32_t>(total);
    } else {
        mTotalAnimTime = static_cast<int32_t>(int64_t{mNumFrames} * mFrameDelay);
    }
    if (!mFrameMap.empty()) {
        mFrameMap.resize(static_cast<size_t>(mNumFrames));
    }
}

void NativeDisplay::SetPixelFormat(int32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    // Zero is handled apart because countr_zero gives 32 for it, which would make the width -32.
    // The mask 0x07E0 has 5 zero bits below and 21 above, so its shift is 5 and its width 32 - 21
    // - 5 = 6.
    auto shiftOf = [](uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); };
    auto widthOf = [](uint32_t mask) { return mask == 0 ? 0 : 32 - std::countl_zero(mask) - std::countr_zero(mask); };
    m_iBitsPerPixel = bitsPerPixel;
    m_iRedMask = redMask;
    m_iGreenMask = greenMask;
    m_iBlueMask = blueMask;
    m_iRedShift = shiftOf(redMask);
    m_iGreenShift = shiftOf(greenMask);
    m_iBlueShift = shiftOf(blueMask);
    m_iRedWidth = widthOf(redMask);
    m_iGreenWidth = widthOf(greenMask);
    m_iBlueWidth = widthOf(blueMask);
}

Image::Image(const Image& other)
    : mWidth(other.mWidth), mHeight(other.mHeight), mNumRows(other.mNumRows), mNumCols(other.mNumCols) {
    if (other.mAnimInfo) {
        mAnimInfo = std::make_unique<ImageAnimInfo>(*other.mAnimInfo);
    }
}

Image::~Image() = default;

Image& Image::EmptyImage() {
    static Image empty;
    return empty;
}

// The size stays as it is, so the new grid divides this image's own width and height.
void Image::CopyAnimInfo(const Image& other) {
    mNumRows = other.mNumRows;
    mNumCols = other.mNumCols;
    if (other.mAnimInfo) {
        mAnimInfo = std::make_unique<ImageAnimInfo>(*other.mAnimInfo);
    } else {
        mAnimInfo.reset();
    }
}

bool Image::TryFillPolygon(const Point*, int32_t, const Rect*, const Color&, int32_t, int32_t, int32_t, int32_t) {
    return false;
}

void Image::FillRect(const Rect&, const Color&, int32_t) {}

// For positive sizes the side fills skip the top and bottom rows, so no corner is filled twice.
// Rect(10, 20, 5, 3) fills rows 20 and 23 from x = 10 to 15, then columns 10 and 15 on rows 21 and
// 22.
void Image::DrawRect(const Rect& rect, const Color& color, int32_t drawMode) {
    const int32_t x = rect.mX;
    const int32_t y = rect.mY;
    const int32_t w = rect.mWidth;
    const int32_t h = rect.mHeight;
    FillRect(Rect(x, y, w + 1, 1), color, drawMode);
    FillRect(Rect(x, y + h, w + 1, 1), color, drawMode);
    FillRect(Rect(x, y + 1, 1, h - 1), color, drawMode);
    FillRect(Rect(x + w, y + 1, 1, h - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}

void Image::DrawLine(double, double, double, double, const Color&, int32_t) {}

bool Image::DrawLineWithin(double, double, double, double, const Rect&, const Color&, int32_t) { return false; }

void Image::DrawLineAntialiased(double, double, double, double, const Color&, int32_t) {}

void Image::FillSpans(const Span* spans, int32_t numSpans, const Color& color, int32_t drawMode) {
    for (int32_t i = 0; i < numSpans; ++i) {
        FillRect(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1), color, drawMode);
    }
}

void Image::FillSpansWithCoverage(const Span*, int32_t, const Color&, int32_t, const uint8_t*, int32_t, int32_t,
                                  int32_t, int32_t) {}

void Image::DrawImage(Image*, int32_t, int32_t, const Rect&, const Color&, int32_t) {}

void Image::DrawImageAtFloat(Image*, float, float, const Rect&, const Rect&, const Color&, int32_t) {}

void Image::DrawImageRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int32_t, double, float,
                             float) {}

void Image::DrawImageStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int32_t, bool) {}

void Image::DrawImageTransformed(Image*, float, float, const Matrix3&, const Rect&, const Color&, int32_t,
                                 const Rect&, bool) {}

void Image::DrawTexturedTriangles(Image*, const TriVertexTriangle*, int32_t, const Rect&, const Color&, int32_t,
                                  float, float, bool) {}

void Image::DrawImageMirrored(Image*, int32_t, int32_t, const Rect&, const Color&, int32_t) {}

void Image::DrawImageStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, int32_t, bool) {}

}  // namespace Glim
