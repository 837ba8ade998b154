#pragma once

// The Direct3D side of the display as the display and the surface image drive
// it. Glim::D3DInterface (D3DInterface.h) implements D3DLayer; the display
// makes one in its constructor. Code that only draws through the layer
// includes this header, not D3DInterface.h.
//
// Drawing: every operation opens the scene when needed and draws nothing when
// the scene cannot open (the window is minimised, the render target cannot be
// set) or the source image has no valid textures. A failing Direct3D call
// leaves its text in GetErrorText() and the operation carries on; the next
// present then switches 3-D off. Positions are draw-surface pixels.
//
// Everything here runs on the main thread; the layer takes the display lock
// itself where it needs it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "platform/Geometry.h"

namespace Platform {
class Display;
class Registry;
class Surface;
class Window;
}  // namespace Platform

namespace Glim {

class DDInterface;
class Matrix3;
class MemoryImage;

// The start-up capability test. Made once, by the first Init that asks for it.
class D3DCapabilityTester {
public:
    virtual ~D3DCapabilityTester() = default;

    // Video memory thresholds in megabytes, set before Run.
    virtual void SetVideoMemoryThresholds(int32_t minimumMegabytes, int32_t recommendedMegabytes) = 0;
    virtual void Run(Platform::Window* window, Platform::Display* display) = 0;
    // No valid stored result existed for this adapter and these thresholds.
    virtual bool IsNewConfiguration() const = 0;
};

// The device of the full-screen presenter: draws a texture stretched, with
// bilinear filtering, over the whole render surface it was made on.
class D3DPresenterDevice {
public:
    virtual ~D3DPresenterDevice() = default;

    // Textures of any size are allowed (else sides must be powers of two).
    virtual bool HasNonPow2Textures() const = 0;
    virtual void SetViewport(int32_t width, int32_t height) = 0;
    virtual void Clear(uint32_t argb) = 0;
    // One scene with one quad covering (0, 0, width, height) of the render
    // surface, texture coordinates from (u0, v0) to (u1, v1). `texture` may
    // be any surface the device samples, a frame of 32-bit XRGB pixels too.
    // `changedTexels` lists the parts of the texture that changed since the
    // last quad (null: any texel may have); the device may then leave the
    // pixels made only from unchanged texels as they are. Returns the parts
    // of the render surface the quad wrote, none overlapping another (valid
    // until the next call), or null when it may have written every pixel.
    virtual const std::vector<Platform::Rect>* DrawTexturedQuad(Platform::Surface* texture, float width,
                                                                float height, float u0, float v0, float u1,
                                                                float v1,
                                                                const std::vector<Platform::Rect>* changedTexels) = 0;
};

// What the capability test exchanges with recorded input: while a recording
// plays back the test touches no device and takes its results from the
// recording; while one is made the results are written to it.
class D3DTestRecording {
public:
    virtual ~D3DTestRecording() = default;

    virtual bool IsPlayingBack() = 0;
    // Records the three results, or replaces them by the recorded ones.
    virtual void PassResults(std::string& failureReason, std::string& warning, bool& newConfiguration) = 0;
};

// The application's services the layer uses; all may be absent. Without a
// registry the capability test keeps no cache and run-time errors are not
// written anywhere.
struct D3DApplicationLinks {
    Platform::Registry* mRegistry = nullptr;   // not owned; outlives the layer
    std::string mRegistryKey;                  // the application's key below SOFTWARE; empty in this game
    D3DTestRecording* mRecording = nullptr;    // not owned
};

class D3DLayer {
public:
    virtual ~D3DLayer() = default;

    // Starts the device on the display's current objects; false with
    // GetErrorText() describing the failure.
    virtual bool InitFromDisplay(DDInterface& display) = 0;
    // Closes the scene, drops every texture, releases the device.
    virtual void ReleaseDevice() = 0;
    virtual bool IsInScene() const = 0;
    // Ends an open scene and clears the run-time error text. Called before
    // anything draws on the draw surface without the device.
    virtual void CloseScene() = 0;
    // Text of the last failed Direct3D call; empty when none. A non-empty
    // text makes the next present switch 3-D off.
    virtual const std::string& GetErrorText() const = 0;
    // The last scene could not set its render target; the application clears
    // the note after a failed present.
    virtual bool IsRenderTargetLost() const = 0;
    virtual void ClearRenderTargetLost() = 0;

    virtual void SetApplicationLinks(const D3DApplicationLinks& links) = 0;
    // The engine's verdict on a weak machine, given once at start-up.
    virtual void SetLowSpec(bool lowSpec) = 0;
    virtual bool IsLowSpec() const = 0;
    virtual std::unique_ptr<D3DCapabilityTester> CreateTester() = 0;
    // Null, with `failure` set to the presenter's trace text, when no device
    // can render into `renderSurface`. The surface must outlive the device.
    virtual std::unique_ptr<D3DPresenterDevice> CreatePresenterDevice(Platform::Display& display,
                                                                      Platform::Surface& renderSurface,
                                                                      std::string& failure) = 0;

    // --- Textures of images. ---

    // Makes or refreshes the image's textures; true when valid ones exist.
    virtual bool PrepareTexture(MemoryImage* image) = 0;
    // Copies the textures back into `pixels` (the image's width x height
    // words); false when they are stale or cannot be read. For the image
    // host's ReadTexturePixels.
    virtual bool ReadTexturesBack(MemoryImage* image, uint32_t* pixels) = 0;
    // Deletes the image's textures; for the image host's RemoveTexture and
    // for an image that goes away. Takes the display lock.
    virtual void RemoveImage(MemoryImage* image) = 0;

    // --- Drawing. `drawMode` 0 is normal (source alpha over the target),
    // anything else additive. `color` modulates the image; opaque white
    // leaves it as it is. A null clip means none. ---

    // The source rectangle with its top-left pixel at (x, y), unscaled.
    virtual void DrawImage(MemoryImage* image, float x, float y, const Rect& src, const Color& color,
                           int32_t drawMode, bool linearFilter) = 0;
    // The same at a fractional position cut by `clip`, filtered.
    virtual void DrawImageAtFloatClipped(MemoryImage* image, float x, float y, const Rect& src, const Rect& clip,
                                         const Color& color, int32_t drawMode) = 0;
    // Mirrored left to right, unclipped, point sampled.
    virtual void DrawImageMirrored(MemoryImage* image, float x, float y, const Rect& src, const Color& color,
                                   int32_t drawMode) = 0;
    // `src` onto `dest`; `fastStretch` samples the nearest texel, else
    // filtered; `mirror` maps the source's left edge to the right edge.
    virtual void DrawImageStretched(MemoryImage* image, const Rect& dest, const Rect& src, const Rect& clip,
                                    const Color& color, int32_t drawMode, bool fastStretch, bool mirror) = 0;
    // Turned by `angle` radians about (x + centerX, y + centerY), filtered.
    virtual void DrawImageRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color,
                                  int32_t drawMode, double angle, float centerX, float centerY,
                                  const Rect& src) = 0;
    // Through the matrix, then offset by (x, y); with `center` the source is
    // centred on the origin first.
    virtual void DrawImageMatrix(MemoryImage* image, const Rect* clip, const Color& color, int32_t drawMode,
                                 const Rect& src, const Matrix3& matrix, bool linearFilter, float x, float y,
                                 bool center) = 0;
    // Three vertices per triangle, offset by (x, y); texture positions are
    // fractions of the whole image; a vertex colour of 0 stands for `color`.
    virtual void DrawTexturedTriangles(MemoryImage* image, const TriVertexTriangle* triangles, int32_t count,
                                       const Color& color, int32_t drawMode, float x, float y,
                                       bool linearFilter) = 0;
    // Both end points included.
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) = 0;
    virtual void FillRect(const Rect& rect, const Color& color, int32_t drawMode) = 0;
    // Points offset by (x, y); nothing for fewer than three.
    virtual void FillPolygon(const Point* points, int32_t count, const Rect* clip, const Color& color,
                             int32_t drawMode, int32_t x, int32_t y) = 0;
};

}  // namespace Glim
