#pragma once

// The software image: an Image whose master copy of the picture is an array of
// 32-bit pixels 0xAARRGGBB (not premultiplied), rows of width words, top row
// first. Around it, copies derived on demand: a 256-entry colour table with
// one index byte per pixel, a copy in the screen's format (premultiplied by
// (alpha + 1) / 256, alpha kept in the top byte), two run-length class tables
// and the 3-D layer's texture. Any pixel change drops the derived copies;
// readers ask for the form they need and get it rebuilt.
//
// The two alpha flags (some pixel fully transparent, some translucent) are
// computed lazily by AnalysePixels and choose the fast paths of the blitters.
//
// Sizes are untrusted: a negative size or one whose pixel count is absurd
// gives an empty (0 x 0) image. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/Image.h"

namespace Glim {

class ImageHost;

// Parameters of the chroma-keyed video upload; the engine fills the first
// fields, the upload prepares the rest.
struct ChromaKey {
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mUnused = 0;
    float mThreshold = 0;
    float mAlphaAdjust = 0;
    int32_t mAlphaAtRight = 0;
    // Prepared by the upload.
    float mAngle = 0;            // acceptance angle in degrees
    int32_t mKeyLuma = 0;
    int32_t mKeyDirU = 0;        // unit chroma direction of the key colour x 128
    int32_t mKeyDirV = 0;
    int32_t mLumaSuppression = 0;
    int32_t mTanFactor = 0;      // tan(angle) x 256
    int32_t mInvTanFactor = 0;   // 256 / tan(angle)
    int32_t mGain = 0;           // alpha adjust x 588.8
};

// The sample range of the video frames an image is given. Both convert with
// the BT.601 matrix: full range takes luma and chroma as 0..255 (as JPEG
// does); studio range takes luma 16..235 and chroma 16..240, what video
// encoders write, and stretches them to 0..255.
enum class YuvRange : uint8_t { Full, Studio };

// Run-length classes of GetRunLengthAlpha.
inline constexpr uint8_t kRunTransparent = 0;
inline constexpr uint8_t kRunOpaque = 1;
inline constexpr uint8_t kRunTranslucent = 2;
// Run-length classes of GetRunLengthAdditive.
inline constexpr uint8_t kRunBlack = 0;
inline constexpr uint8_t kRunNotBlack = 1;

// The word written after the last pixel of every pixel array.
inline constexpr uint32_t kPixelGuardWord = 0x4BEEFADE;

// One pixel 0xAARRGGBB in the display's format (colour premultiplied by
// (alpha + 1) / 256, alpha kept in bits 24-31), and the way back.
uint32_t ToNativePixel(uint32_t pixel, const NativeDisplay& display);
uint32_t FromNativePixel(uint32_t word, const NativeDisplay& display);

class MemoryImage : public Image {
public:
    // An empty image of the process-wide host (GetImageHost).
    MemoryImage();
    // An empty image of the given host (may be null: no registration).
    explicit MemoryImage(ImageHost* host);
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    MemoryImage* AsMemoryImage() override { return this; }

    // Factory for a cleared image of the given size; the size rules of Resize.
    static std::unique_ptr<MemoryImage> Create(int32_t width, int32_t height, ImageHost* host = nullptr);

    // --- Overrides of the drawing slots (MemoryImageDraw.cpp, MemoryImageLine.cpp,
    // MemoryImageTransformDraw.cpp). Each clips to this image as well as to
    // the rectangles given, and ends with one PixelsChanged. The copies choose
    // their path by this image's alpha flags as they stand (no analysis of the
    // destination): an opaque destination such as the screen declares itself
    // with SetAlphaFlags(false, false). ---
    void FillRect(const Rect& rect, const Color& color, int32_t drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) override;
    bool DrawLineWithin(double x1, double y1, double x2, double y2, const Rect& clip, const Color& color,
                        int32_t drawMode) override;
    void DrawLineAntialiased(double x1, double y1, double x2, double y2, const Color& color,
                             int32_t drawMode) override;
    void FillSpansWithCoverage(const Span* spans, int32_t numSpans, const Color& color, int32_t drawMode,
                               const uint8_t* coverage, int32_t coverLeft, int32_t coverTop,
                               int32_t coverRowWidth, int32_t reserved) override;
    void DrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                   int32_t drawMode) override;
    void DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int32_t drawMode) override;
    void DrawImageRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          int32_t drawMode, double angle, float centerX, float centerY) override;
    void DrawImageStretched(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int32_t drawMode, bool fastStretch) override;
    void DrawImageTransformed(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                              const Color& color, int32_t drawMode, const Rect& srcRect, bool smooth) override;
    void DrawTexturedTriangles(Image* image, const TriVertexTriangle* triangles, int32_t numTriangles,
                               const Rect& clip, const Color& color, int32_t drawMode, float offsetX,
                               float offsetY, bool smooth) override;

    // --- Slots of the memory image, in slot order. ---

    // The picture in the display's format; built (and kept) when missing:
    // 256 words when palettized, else width x height. Null for an empty image.
    virtual uint32_t* GetNativeBits(const NativeDisplay& display);
    // One class byte per pixel (kRunTransparent / kRunOpaque / kRunTranslucent)
    // turned into run lengths: each byte counts the pixels from it to the end
    // of its run within the row, itself included, capped at 255.
    virtual uint8_t* GetRunLengthAlpha();
    // The same over kRunBlack / kRunNotBlack of the native words.
    virtual uint8_t* GetRunLengthAdditive(const NativeDisplay& display);
    // Lets derived copies stand in for the pixels where they can.
    virtual void PurgeBits();
    virtual void DeleteSoftwareCopies();
    virtual void DeleteTexture();
    virtual void DeleteExtraCopies();
    virtual void ReapplyLoadFlags();
    // One pixel change: raises the change count and drops the derived software copies.
    virtual void PixelsChanged();
    // Brings mHasTransparency and mHasTranslucency up to date after a pixel
    // change; leaves flags given through SetAlphaFlags alone.
    virtual void AnalysePixels();
    virtual void DeleteNativeCopy();
    // Lets go of what belongs to the display object (a surface), keeping
    // the pixels; copies in the screen's format stay. Before the display is
    // set up again.
    virtual void ReleaseDisplaySurface() {}
    // Every pixel to 0; null (and nothing changed) when no pixels can be made.
    virtual uint32_t* ClearPixels();
    // Copies width x height words; nothing when `pixels` is the image's own
    // array. An invalid size leaves an empty image.
    virtual void CopyPixelsFrom(const uint32_t* pixels, int32_t width, int32_t height, bool analyse);

    // Video frame uploads (planar YUV 4:2:0) in the range SetYuvRange gave
    // (full until then). The arguments: image width and height, luma plane
    // and stride, U plane and stride, V plane and stride. Every pixel is
    // written, the last column of an odd width too (its chroma sample covers
    // it alone).
    void SetYuvRange(YuvRange range) { mYuvRange = range; }
    virtual void SetFromYuv(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                            const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride);
    virtual void SetColorFromYuv(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                 const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride);
    virtual void SetFromYuvChromaKey(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                     const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane,
                                     int32_t vStride, ChromaKey* key);
    virtual void SetFromYuv2(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                             const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride);
    virtual void SetColorFromYuv2(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                  const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane,
                                  int32_t vStride);
    virtual void SetFromYuvChromaKey2(int32_t width, int32_t height, const uint8_t* lumaPlane,
                                      int32_t lumaStride, const uint8_t* uPlane, int32_t uStride,
                                      const uint8_t* vPlane, int32_t vStride, ChromaKey* key);

    // Frees the pixels, reports both alpha flags true and stores the size; the
    // pixels are made (cleared) by the next GetPixels. A negative or absurd
    // size gives 0 x 0.
    virtual void Resize(int32_t width, int32_t height);
    // The 32-bit pixels, width x height words row after row, owned by the
    // image and valid until the next resize or purge; made on demand from the
    // palette, the native copy or the texture. Null for an empty image.
    virtual uint32_t* GetPixels();
    virtual void SetAlphaFlags(bool hasTransparency, bool hasTranslucency);
    virtual void SetVolatile(bool isVolatile);
    // Exact palette of at most 256 colours; false (image unchanged) otherwise.
    virtual bool MakePalettized();

    // --- Shared geometry of the rotated and stretched draws. ---
    struct FloatRect {
        double mX = 0;
        double mY = 0;
        double mWidth = 0;
        double mHeight = 0;
    };
    static bool GetRotatedBounds(const Rect& srcRect, const Rect& clip, double angle, float x, float y,
                                 float centerX, float centerY, FloatRect& bounds);
    // The pixels of a turned draw, worked out as if nothing clipped it and
    // then cut by `clip`: positions along a row count from the uncut draw's
    // first column, so a draw cut by any clip gives, inside it, exactly the
    // pixels the uncut draw gives there. False when nothing is left.
    struct RotatedSpan {
        int64_t left = 0;         // the uncut draw's first column
        int64_t firstColumn = 0;  // of the cut draw, counted from `left`
        int64_t lastColumn = -1;
        int64_t firstRow = 0;     // of the cut draw, absolute
        int64_t lastRow = -1;
    };
    static bool GetRotatedSpan(const Rect& srcRect, const Rect& clip, double angle, float x, float y, float centerX,
                               float centerY, RotatedSpan& span);
    static bool GetStretchedSource(const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                   Rect& clippedDest, FloatRect& srcWindow);
    static bool GetMirroredStretchedSource(const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                           Rect& clippedDest, FloatRect& srcWindow);

    // Untrusted sizes: true when neither side is negative and width x height
    // stays within kMaxPixelCount (computed without overflow).
    static bool IsValidSize(int64_t width, int64_t height);
    static constexpr int64_t kMaxPixelCount = int64_t{1} << 28;
    // width x height of this image (its size is always valid).
    size_t PixelCount() const { return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight); }

    // Fields. The software rasteriser reads mWidth, mHeight (from Image),
    // mHasTransparency and mHasTranslucency directly.
    std::unique_ptr<uint32_t[]> mPixels;  // width x height + 1 words (guard word last), or null
    int32_t mChangeCount = 0;             // raised at every pixel change; the 3-D layer compares it
    void* mTextureData = nullptr;         // owned by the 3-D layer
    uint32_t mTextureFlags = 0;           // read by the 3-D layer
    std::unique_ptr<uint32_t[]> mColorTable;   // 256 words, present exactly when mColorIndices is
    std::unique_ptr<uint8_t[]> mColorIndices;  // width x height bytes
    bool mFlagsGiven = false;        // alpha flags set from outside; the analysis leaves them alone
    bool mHasTransparency = false;   // some pixel has alpha 0
    bool mHasTranslucency = false;   // some pixel has alpha strictly between 0 and 255
    bool mVolatile = false;
    bool mPurgePixels = false;       // drop the pixels once a derived copy can stand in
    bool mWantPalette = false;       // keep the picture palettized
    std::unique_ptr<uint32_t[]> mNativeCopy;        // 256 words when palettized, else width x height
    std::unique_ptr<uint8_t[]> mRunLengthAlpha;     // width x height bytes
    std::unique_ptr<uint8_t[]> mRunLengthAdditive;  // width x height bytes
    bool mPixelsChanged = false;     // changed since the last analysis
    YuvRange mYuvRange = YuvRange::Full;   // of the next video uploads
    ImageHost* mHost = nullptr;      // where the image is registered; may be null

protected:
    // Frees colour table and indices and, when the size differs or there are
    // no pixels, makes a new array of the checked size. False (and an empty
    // image) for an invalid size.
    bool PrepareUpload(int32_t width, int32_t height);
    // Makes width x height + 1 words with the guard word; returns false for an
    // empty image.
    bool AllocatePixels();
    void WriteGuardWord();
};

}  // namespace Glim
