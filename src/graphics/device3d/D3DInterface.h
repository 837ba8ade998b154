#pragma once

// Glim::D3DInterface, the Direct3D layer of the display. While 3-D is on,
// every draw whose destination is the display's draw surface comes here: the
// layer owns a device on the draw surface, opens and closes the scene, and
// keeps the textures of every image drawn through it (TextureSet), refilled
// when the image's pixels change and dropped when the image goes or the
// display is rebuilt.
//
// A failing Direct3D call records its text (GetErrorText, gDirect3DErrorText)
// and the operation carries on; the next present sees the text and switches
// 3-D off. Start failures return false with the text set.
//
// Main thread. The display lock guards m_TexturedImages: the layer takes it
// around insertions and erasures; ReleaseDevice runs under the display's
// ReleaseAll, which holds it.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/device3d/DDInterface3D.h"
#include "graphics/device3d/TextureSet.h"
#include "platform/device3d/Direct3D.h"

namespace Glim {

// Process-wide values, set by the device start. The image font reads the
// maximum texture height.
extern int32_t gTextureMinWidth;
extern int32_t gTextureMinHeight;
extern int32_t gTextureMaxWidth;   // at most 1024
extern int32_t gTextureMaxHeight;
extern int32_t gTextureMaxAspect;  // longer side / shorter side
// The texture format codes the device offers, OR-ed.
extern int32_t gTextureFormatsOffered;
// The filtering now set on the device.
extern bool gFilterIsLinear;
// Text of the last failed Direct3D call; empty when none.
extern std::string gDirect3DErrorText;
// The last BeginScene could not set its render target.
extern bool gRenderTargetLost;

// The texture format code of a pixel format: exact flags, bit count and
// masks of one of the four texture formats, else 0.
int32_t TextureFormatCode(const Platform::PixelFormat& format);
// The limits the texture code works with (from the globals above).
TextureLimits CurrentTextureLimits();

class D3DInterface final : public D3DLayer {
public:
    // `display` is the display that owns the layer (its lock guards the
    // image set); `driver` is the Direct3D runtime, the process's software
    // device when null. Neither is owned.
    explicit D3DInterface(DDInterface* display, Platform::Direct3DDriver* driver = nullptr);
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;
    ~D3DInterface() override;

    // --- D3DLayer. ---
    bool InitFromDisplay(DDInterface& display) override;
    void ReleaseDevice() override;
    bool IsInScene() const override { return m_bInScene; }
    void CloseScene() override;
    const std::string& GetErrorText() const override { return gDirect3DErrorText; }
    bool IsRenderTargetLost() const override { return gRenderTargetLost; }
    void ClearRenderTargetLost() override { gRenderTargetLost = false; }
    void SetApplicationLinks(const D3DApplicationLinks& links) override { m_Links = links; }
    void SetLowSpec(bool lowSpec) override { m_bLowSpec = lowSpec; }
    bool IsLowSpec() const override { return m_bLowSpec; }
    std::unique_ptr<D3DCapabilityTester> CreateTester() override;
    std::unique_ptr<D3DPresenterDevice> CreatePresenterDevice(Platform::Display& display,
                                                              Platform::Surface& renderSurface,
                                                              std::string& failure) override;
    bool PrepareTexture(MemoryImage* image) override;
    bool ReadTexturesBack(MemoryImage* image, uint32_t* pixels) override;
    void RemoveImage(MemoryImage* image) override;

    void DrawImage(MemoryImage* image, float x, float y, const Rect& src, const Color& color, int32_t drawMode,
                   bool linearFilter) override;
    void DrawImageAtFloatClipped(MemoryImage* image, float x, float y, const Rect& src, const Rect& clip,
                                 const Color& color, int32_t drawMode) override;
    void DrawImageMirrored(MemoryImage* image, float x, float y, const Rect& src, const Color& color,
                           int32_t drawMode) override;
    void DrawImageStretched(MemoryImage* image, const Rect& dest, const Rect& src, const Rect& clip,
                            const Color& color, int32_t drawMode, bool fastStretch, bool mirror) override;
    void DrawImageRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color,
                          int32_t drawMode, double angle, float centerX, float centerY, const Rect& src) override;
    void DrawImageMatrix(MemoryImage* image, const Rect* clip, const Color& color, int32_t drawMode,
                         const Rect& src, const Matrix3& matrix, bool linearFilter, float x, float y,
                         bool center) override;
    void DrawTexturedTriangles(MemoryImage* image, const TriVertexTriangle* triangles, int32_t count,
                               const Color& color, int32_t drawMode, float x, float y, bool linearFilter) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) override;
    void FillRect(const Rect& rect, const Color& color, int32_t drawMode) override;
    void FillPolygon(const Point* points, int32_t count, const Rect* clip, const Color& color, int32_t drawMode,
                     int32_t x, int32_t y) override;

    // --- The layer's own operations. ---

    // Makes sure a scene is open with the layer's fixed states; false when
    // nothing may be drawn (the window is minimised, or the render target
    // cannot be set, which sets gRenderTargetLost).
    bool BeginScene();
    // False when the result is not a failure; otherwise records
    // "<operation>: <result name>" as the error text (and, when the
    // application has a registry key, as its "Test3D\RuntimeError") and
    // returns true.
    bool CheckError(const char* operation, Platform::HRESULT result);
    // A texture of the given size and format code, or null (nothing
    // recorded when only the creation fails).
    std::shared_ptr<Platform::Texture> MakeTextureSurface(int32_t width, int32_t height, int32_t formatCode);

    Platform::Window* m_hWnd = nullptr;
    int32_t m_iDrawWidth = 640;
    int32_t m_iDrawHeight = 480;
    Platform::Display* m_pDD7 = nullptr;  // the display's object, not owned
    std::shared_ptr<Platform::Surface> m_pDrawSurface7;
    std::unique_ptr<Platform::Direct3D> m_pD3D;
    std::unique_ptr<Platform::Device> m_pDevice;
    Platform::Viewport m_Viewport;
    bool m_bInScene = false;
    bool m_bLowSpec = false;  // a weak machine (the engine's low-end machine check)
    std::set<MemoryImage*> m_TexturedImages;  // images owning a texture set, not owned

private:
    void SetDrawMode(int32_t drawMode);
    void SetLinearFilter(bool on);
    // Draws a polygon cut to the clip rectangle as one fan.
    void DrawClippedPolygon(const Rect& clip, std::vector<Platform::TLVertex>& polygon, const char* operation);
    bool IsWindowMinimized() const;
    void DeleteTextureSet(MemoryImage* image);

    DDInterface* m_pDisplay;
    Platform::Direct3DDriver& m_Driver;
    D3DApplicationLinks m_Links;
    std::weak_ptr<const void> m_WindowLifetime;
    // Scratch polygons of the clipped draws, kept to avoid allocations.
    std::vector<Platform::TLVertex> m_Polygon;
    std::vector<Platform::TLVertex> m_ClipScratch;
};

// Cuts a polygon to one plane of x, y, u or v: `atLeast` keeps the side at
// or above `limit`, else the side at or below it; a vertex on the limit is
// inside. New vertices interpolate position and texture; their colour is
// the previous vertex's when both are equal, else each channel
// interpolated and truncated toward zero; z, rhw and specular are the
// previous vertex's.
enum class ClipAxis { X, Y, U, V };
void ClipPolygonToPlane(const std::vector<Platform::TLVertex>& input, std::vector<Platform::TLVertex>& output,
                        ClipAxis axis, float limit, bool atLeast);

}  // namespace Glim
