#pragma once

// The abstract picture of the graphics layer: a size, a source path, a grid of
// equal cells with an optional animation record, and the fixed list of drawing
// slots through which every drawing request reaches a concrete image.
//
// The base class draws nothing. The drawing context is the regular caller of
// the slots; it translates and clips first, so every rectangle a slot receives
// is already in destination coordinates and inside the destination's clip,
// and every source rectangle lies inside its source image. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Rect.h"

namespace Glim {

class Matrix3;
class MemoryImage;
class DDImage;

// Draw modes of every image operation.
inline constexpr int kDrawModeNormal = 0;    // "over" the destination, respecting its alpha
inline constexpr int kDrawModeAdditive = 1;  // channels added and saturated, destination alpha kept

// A horizontal run: y, x, width (three 32-bit signed values in this order).
struct Span {
    int32_t mY = 0;
    int32_t mX = 0;
    int32_t mWidth = 0;
};

// One vertex of a textured triangle: position, texture position as a fraction
// of the texture's width and height, and a colour 0xAARRGGBB. The same layout
// as the software rasteriser's vertex.
struct TriVertex {
    float mX = 0;
    float mY = 0;
    float mU = 0;
    float mV = 0;
    uint32_t mColor = 0;
};
using TriVertexTriangle = TriVertex[3];

// Frame timing of an animated strip. Only the resource manager creates and
// sets up these records; nothing reads them after set-up.
class ImageAnimInfo {
public:
    enum Type : int32_t { kNone = 0, kOnce = 1, kPingPong = 2, kLoop = 3 };

    int32_t mAnimType = kNone;
    int32_t mFrameDelay = 1;        // delay of a step without a delay of its own; at least 1
    int32_t mNumFrames = 1;         // number of animation steps; at least 1
    std::vector<int32_t> mPerFrameDelay;  // a value <= 0 stands for mFrameDelay
    std::vector<int32_t> mFrameMap;       // cell shown at each step; empty means step i shows cell i
    int32_t mTotalAnimTime = 0;     // sum of the delays of all steps

    // Stores the frame count, builds the ping-pong map, places the begin and
    // end delays and computes the total time.
    void SetUp(int32_t frameCount, int32_t beginDelay, int32_t endDelay);
};

// The part of the display object that carries the screen's pixel format.
// Filled by the display when its draw surface is set up; the native copies of
// memory images are built from it.
class NativeDisplay {
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;

    int32_t m_iBitsPerPixel = 0;  // 16 or 32
    uint32_t m_iRedMask = 0;
    uint32_t m_iGreenMask = 0;
    uint32_t m_iBlueMask = 0;
    int32_t m_iRedWidth = 0;  // bits of the channel: highest set bit of the mask - shift + 1
    int32_t m_iGreenWidth = 0;
    int32_t m_iBlueWidth = 0;
    int32_t m_iRedShift = 0;  // lowest set bit of the mask
    int32_t m_iGreenShift = 0;
    int32_t m_iBlueShift = 0;

    // Fills masks, widths and shifts from three channel masks; a helper for
    // displays and tests (a zero mask gives width 0 and shift 0).
    void SetPixelFormat(int32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
};

class Image {
public:
    Image() = default;
    // Copies size and cell grid and makes a deep copy of the animation
    // record; the path stays empty and the drawn flag false.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // The 0 x 0 image that lives for the whole run: the destination of
    // contexts made without an image. Everything drawn into it is discarded.
    static Image& EmptyImage();

    // Takes row count, column count and a deep copy of the other image's
    // animation record, replacing its own.
    void CopyAnimInfo(const Image& other);

    // This image as a memory image or a surface image, else null: what a
    // dynamic_cast would give, without its cost on every draw.
    virtual MemoryImage* AsMemoryImage() { return nullptr; }
    virtual DDImage* AsDDImage() { return nullptr; }
    const MemoryImage* AsMemoryImage() const { return const_cast<Image*>(this)->AsMemoryImage(); }
    const DDImage* AsDDImage() const { return const_cast<Image*>(this)->AsDDImage(); }

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    int32_t GetCellWidth() const { return mNumCols > 0 ? mWidth / mNumCols : mWidth; }
    int32_t GetCellHeight() const { return mNumRows > 0 ? mHeight / mNumRows : mHeight; }

    // --- Drawing slots, in slot order. ---

    // Fills a polygon of (x, y) points when the image can do it in hardware;
    // false tells the caller to fall back. `clip` may be null.
    virtual bool TryFillPolygon(const Point* points, int32_t numPoints, const Rect* clip, const Color& color,
                                int32_t drawMode, int32_t offsetX, int32_t offsetY, int32_t reserved);
    virtual void FillRect(const Rect& rect, const Color& color, int32_t drawMode);
    // Outline covering width + 1 by height + 1 pixels, made of four FillRect fills.
    virtual void DrawRect(const Rect& rect, const Color& color, int32_t drawMode);
    // Sets every pixel of the rectangle to transparent black.
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode);
    // The same line walked whole from its ends, its pixels outside `clip`
    // left as they are: a line cut by any clip gives, inside it, the pixels
    // of the whole line. False (nothing drawn) where the image cannot draw
    // it so; the caller then cuts the line itself.
    virtual bool DrawLineWithin(double x1, double y1, double x2, double y2, const Rect& clip, const Color& color,
                                int32_t drawMode);
    virtual void DrawLineAntialiased(double x1, double y1, double x2, double y2, const Color& color,
                                     int32_t drawMode);
    // One FillRect fill of (x, y, width, 1) per span.
    virtual void FillSpans(const Span* spans, int32_t numSpans, const Color& color, int32_t drawMode);
    // Pixel x + j of span (y, x, width) is weighted by the coverage byte at
    // (y - coverTop) * coverRowWidth + (x + j - coverLeft).
    virtual void FillSpansWithCoverage(const Span* spans, int32_t numSpans, const Color& color, int32_t drawMode,
                                       const uint8_t* coverage, int32_t coverLeft, int32_t coverTop,
                                       int32_t coverRowWidth, int32_t reserved);
    // The source rectangle's top-left pixel lands at (x, y).
    virtual void DrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                           int32_t drawMode);
    virtual void DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int32_t drawMode);
    // Turned by `angle` radians about (x + centerX, y + centerY).
    virtual void DrawImageRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int32_t drawMode, double angle, float centerX,
                                  float centerY);
    virtual void DrawImageStretched(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                    const Color& color, int32_t drawMode, bool fastStretch);
    // The source rectangle centred on the origin, through the matrix, then offset by (x, y).
    virtual void DrawImageTransformed(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                                      const Color& color, int32_t drawMode, const Rect& srcRect, bool smooth);
    virtual void DrawTexturedTriangles(Image* image, const TriVertexTriangle* triangles, int32_t numTriangles,
                                       const Rect& clip, const Color& color, int32_t drawMode, float offsetX,
                                       float offsetY, bool smooth);
    virtual void DrawImageMirrored(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                                   int32_t drawMode);
    virtual void DrawImageStretchedMirrored(Image* image, const Rect& destRect, const Rect& srcRect,
                                            const Rect& clip, const Color& color, int32_t drawMode,
                                            bool fastStretch);

    bool mDrawn = false;    // set each time the image is the source of a draw
    std::string mFilePath;  // set by the image loaders
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mNumRows = 1;  // rows of equal cells
    int32_t mNumCols = 1;  // columns of equal cells
    std::unique_ptr<ImageAnimInfo> mAnimInfo;
};

// The same for a pointer that may be null.
inline MemoryImage* AsMemory(Image* image) {
    return image != nullptr ? image->AsMemoryImage() : nullptr;
}
inline const MemoryImage* AsMemory(const Image* image) {
    return image != nullptr ? image->AsMemoryImage() : nullptr;
}
inline DDImage* AsSurface(Image* image) {
    return image != nullptr ? image->AsDDImage() : nullptr;
}
inline const DDImage* AsSurface(const Image* image) {
    return image != nullptr ? image->AsDDImage() : nullptr;
}

}  // namespace Glim
