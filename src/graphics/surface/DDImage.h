#pragma once

// The display's image: a MemoryImage that can also hold its picture in a
// surface of its DDInterface. Every loaded image, the screen image and the two
// cursor-area images are of this class.
//
// The picture lives in the 32-bit pixels, in the colour table, in the surface,
// or in several of them. Changing the memory pixels releases the surface;
// drawing into the surface frees every memory copy (DeletePixelCopies), and
// asking for the pixels of a surface-only image reads the surface back. An
// image with translucent pixels never gets a surface; one with transparent
// pixels gets a source colour key no opaque pixel uses. A 16-bit image that
// uses every colour has no free key and stays in memory.
//
// Threads: main thread, except that the cursor thread draws into the
// cursor-area images under the display lock. Surface creation, registration
// and removal take the display lock. The lock depth is not guarded: one image
// is locked from one thread at a time.

#include <cstdint>
#include <memory>

#include "graphics/memory/MemoryImage.h"
#include "platform/display/Display.h"

namespace Glim {

class D3DLayer;
class DDInterface;
namespace TriRaster {
struct Vertex;
}  // namespace TriRaster

class DDImage : public MemoryImage {
public:
    // Registers with the display (and, through the memory image, with the
    // display's image host). `display` may be null: the image then never
    // gets a surface.
    explicit DDImage(DDInterface* display);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    DDImage* AsDDImage() override { return this; }

    // --- Overrides of the memory image. ---
    void PurgeBits() override;
    void DeleteExtraCopies() override;
    void ReapplyLoadFlags() override;
    // Also releases the surface, without reading it back.
    void PixelsChanged() override;
    // Nothing while a surface exists: the flags keep the values they had when
    // the surface was made.
    void AnalysePixels() override;
    void DeleteNativeCopy() override;
    void ReleaseDisplaySurface() override;
    // Unlike the memory image's, leaves the two alpha flags as they are.
    void Resize(int32_t width, int32_t height) override;
    // With a surface and no pixels: reads the surface back (every pixel
    // opaque, the low bits of each channel zero); null when locking is
    // disabled or fails. The surface remains.
    uint32_t* GetPixels() override;
    bool MakePalettized() override;

    // --- Overrides of the drawing slots (DDImageDraw.cpp,
    // DDImageTransformDraw.cpp). Each picks where the drawing happens: the
    // 3-D device when this image is the draw surface of a display drawing
    // with it; the memory image's software drawing when the picture must stay
    // in memory (this image has transparent or translucent pixels, or 3-D is
    // on); else a DirectDraw blit or a routine that writes into the locked
    // surface in its own pixel format. A draw into the surface leaves the
    // surface as the only copy of the picture (DeletePixelCopies); a draw
    // that writes nothing leaves the memory copies alone. An image without a
    // display has no surface and draws as a memory image. ---
    bool TryFillPolygon(const Point* points, int32_t numPoints, const Rect* clip, const Color& color,
                        int32_t drawMode, int32_t offsetX, int32_t offsetY, int32_t reserved) override;
    void FillRect(const Rect& rect, const Color& color, int32_t drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) override;
    // Not on the 3-D draw surface, whose lines the 3-D layer draws uncut.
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
    void DrawImageMirrored(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                           int32_t drawMode) override;
    void DrawImageStretchedMirrored(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                    const Color& color, int32_t drawMode, bool fastStretch) override;

    // --- Slots of the surface image. ---

    // Makes the next surface in video memory (on) or system memory; the
    // picture is read back and the present surface released.
    virtual void SetVideoMemory(bool on);
    virtual bool EnsureSurface();

    // The routines that write into the surface, in its own pixel format.
    // They make the surface when missing and lock it; rectangles and
    // positions arrive clipped (they are cut to the surface all the same).
    // Each returns true when it drew into the surface and false when it
    // could not (locking disabled or failing, a source that is not a memory
    // image); the additive antialiased line never draws.
    virtual bool SurfaceFillRect(const Rect& rect, const Color& color);
    virtual bool SurfaceFillRectAdditive(const Rect& rect, const Color& color);
    virtual bool SurfaceDrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color);
    virtual bool SurfaceDrawImageAdditive(Image* image, int32_t x, int32_t y, const Rect& srcRect,
                                          const Color& color);
    // Lines stop at the box of their end points and skip pixels off the surface.
    // Lines walked whole, drawn where `clip` lets them.
    virtual bool SurfaceDrawLine(double x1, double y1, double x2, double y2, const Rect& clip, const Color& color);
    virtual bool SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Rect& clip,
                                         const Color& color);
    // Draws even while locking is disabled.
    virtual bool SurfaceDrawLineAntialiased(double x1, double y1, double x2, double y2, const Color& color);
    virtual bool SurfaceDrawLineAntialiasedAdditive(double x1, double y1, double x2, double y2,
                                                    const Color& color);
    // The source rectangle mirrored left to right, its first column landing
    // at x + width - 1.
    virtual bool SurfaceDrawImageMirrored(Image* image, int32_t x, int32_t y, const Rect& srcRect,
                                          const Color& color);
    virtual bool SurfaceDrawImageMirroredAdditive(Image* image, int32_t x, int32_t y, const Rect& srcRect,
                                                  const Color& color);
    // Nested: only the outermost call locks the surface (making it first
    // when missing) and fills m_SurfaceDesc. False, without counting, when
    // the surface cannot be made or locked, or when it is the draw surface of
    // a display drawing with the 3-D device.
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    // Takes a surface the display owns (screen and cursor areas, screenshots):
    // the image's size becomes the surface's; purging leaves such an image
    // alone. Returns the result of describing the surface.
    virtual Platform::HRESULT AttachSurface(std::shared_ptr<Platform::Surface> surface);

    // Makes the surface from the pixels, with a colour key when the image
    // has transparent pixels. False for translucent images, when the display
    // refuses the surface, when it cannot be locked, and when no colour key is
    // free; the image then stays in memory.
    bool CreateSurface();
    // Reads the picture back first when the surface holds its only copy.
    void ReleaseSurface();
    // Frees pixels, native copy, both run-length tables, colour table and
    // indices; called last by every drawing operation that wrote into the
    // surface. The change count is not touched.
    void DeletePixelCopies();
    // The surface, made when missing; null when it cannot be made.
    Platform::Surface* GetSurface();

    // The display draws with the 3-D device and this image's surface is its
    // draw surface.
    bool IsThe3DDrawSurface() const;

    DDInterface* m_pDDInterface;  // cleared when the display goes first
    std::shared_ptr<Platform::Surface> m_pSurface;
    bool m_bSurfaceAttached = false;
    bool m_bLockDisabled = false;     // software access to the surface is forbidden
    bool m_bInVideoMemory = false;
    bool m_bKeepOnSurface = false;    // restore and purge re-make the surface
    int32_t m_iLockDepth = 0;
    Platform::SurfaceDesc m_SurfaceDesc;  // filled by the outermost lock

    // The locked surface as the surface routines see it (DDImageLocal.h).
    struct SurfaceView;

private:
    // LockSurface, then describes the surface. False, with nothing locked,
    // when the lock fails or the depth is neither 16 nor 32 bits.
    bool LockForDrawing(SurfaceView& view);
    // The screen format the native words of sources are built in.
    const NativeDisplay& NativeFormat() const;
    // The display draws with the 3-D device.
    bool Is3DOn() const;
    // The rule that keeps a drawing in the memory pixels: the image has
    // transparent or translucent pixels, 3-D is on, or there is no display.
    bool KeepsPictureInMemory() const;
    // The 3-D layer when this image is its draw surface, else null.
    D3DLayer* Layer3D() const;
    // DirectDraw copy of a rectangle of the source's surface onto this
    // image's surface (made when missing), stretching when the sizes differ;
    // this surface is unlocked around the call. With `part`, only that part
    // of `destRect` is written (stretched as the whole is). False when
    // nothing was blitted.
    bool BlitSurface(DDImage& source, const Rect& srcRect, const Rect& destRect, const Rect* part = nullptr);
    // The routines behind the plain, mirrored and additive draws
    // (DDImageDraw.cpp) and behind the rotated and stretched draws
    // (DDImageTransformDraw.cpp); true when they drew into the surface.
    bool SurfaceDrawImageRuns(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                              bool additive, bool mirrored);
    bool SurfaceDrawImageRotated(MemoryImage& source, float x, float y, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int32_t drawMode, double angle, float centerX, float centerY);
    // `srcRect` stretched over `destRect`, written where `clipped` (a part
    // of it) lies; each pixel takes its source pixel from its place in the
    // whole of `destRect`.
    bool SurfaceStretchNearest(MemoryImage& source, const Rect& destRect, const Rect& srcRect, const Rect& clipped,
                               const Color& color, int32_t drawMode, bool mirrored);
    // Hands vertices to the software rasteriser over the locked surface: one
    // strip without vertex colours, or (triangleList) each three on their own
    // with vertex colours when any of the three is not 0.
    bool SurfaceRasterise(MemoryImage& source, const Rect& clip, const Color& color,
                          const TriRaster::Vertex* vertices, int32_t vertexCount, bool triangleList, bool smooth);

    // Converts the pixels into the locked surface and picks the colour key.
    // False when the image needs a key and none is free.
    bool WritePixelsToSurface();
    // Drops the surface without reading it back.
    void DropSurface();

    // CreateSurface found no free colour key; cleared by the next pixel change.
    bool m_bNoFreeColorKey = false;

    friend class SurfaceDrawScope;
};

// Keeps a surface image's surface locked over a run of draws into it (a
// text's glyphs, each a draw of its own), so that they lock and unlock a
// counter rather than the surface. Does nothing for other images, for the
// 3-D device's draw surface and where the draws go to the memory pixels.
// Draws that blit between surfaces unlock around the blit as always.
class SurfaceDrawScope {
public:
    explicit SurfaceDrawScope(Image* image);
    ~SurfaceDrawScope();
    SurfaceDrawScope(const SurfaceDrawScope&) = delete;
    SurfaceDrawScope& operator=(const SurfaceDrawScope&) = delete;

private:
    DDImage* mLocked = nullptr;
};

}  // namespace Glim
