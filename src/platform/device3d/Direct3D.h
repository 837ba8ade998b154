#pragma once

// Our stand-in for Direct3D 7: a software device that draws pre-transformed,
// textured, coloured and blended primitives into the display's memory
// surfaces (Display.h). Calls, states and result codes mirror the Direct3D
// calls the 3-D layer makes:
//
//   IDirectDraw7 -> IDirect3D7      Direct3DDriver::CreateDirect3D
//   IDirect3D7::CreateDevice        Direct3D::CreateDevice
//   IDirectDraw7::CreateSurface     Direct3D::CreateTexture (DDSCAPS_TEXTURE)
//   IDirectDraw7::CreatePalette     Direct3D::CreatePalette
//   IDirectDraw7::GetDeviceIdentifier, the Direct3D 8 adapter probe
//                                   Direct3D::GetDeviceIdentifier,
//                                   Direct3DDriver::ProbeAdapter
//   IDirect3DDevice7::*             Device::*
//
// What the device draws: vertices in screen pixels with rhw (TLVertex; pixel
// centres at integer positions, a pixel is covered when its centre lies
// inside a triangle, centres on a left or top edge count); triangle lists,
// strips and fans, line lists and strips; the diffuse colour modulating one
// texture (A8R8G8B8, A4R4G4B4, R5G6B5 or 8-bit palettized with alpha in the
// palette, or a display surface); point or bilinear sampling, clamped,
// wrapped or mirrored addressing; alpha blending with the usual factors.
// Targets are 32-bit XRGB/XBGR and 16-bit 5-6-5/5-5-5 display surfaces.
//
// The render target is locked for each Clear and DrawPrimitive and unlocked
// before it returns, so the CPU may lock it between draws (and a draw fails
// with DDERR_SURFACEBUSY while someone else holds it locked). Textures are
// the device's own memory, "managed": they are never lost.
//
// Backends: Direct3DDriver::Software() is the process's device with default
// capabilities. SoftwareDirect3DDriver (tests) has settable capabilities and
// texture formats, failure injection, a blend fault and a recording of the
// primitive stream, with or without drawing.
//
// Threads: a device and its textures belong to one thread at a time; the
// render target's own lock serialises with other users of that surface.

#include "platform/display/Display.h"
#include "platform/ResultCodes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Pixel formats of textures beyond those of Display.h.
enum : uint32_t {
    DDPF_PALETTEINDEXED8 = 0x00000020,
};
inline constexpr PixelFormat PixelFormatPal8 { uint32_t { DDPF_RGB } | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0 };

enum : uint32_t {
    DDSCAPS2_D3DTEXTUREMANAGE = 0x00020000,
};

// Palette capabilities (DDPCAPS_*).
enum : uint32_t {
    DDPCAPS_8BIT = 0x00000004,
    DDPCAPS_ALLOW256 = 0x00000040,
    DDPCAPS_ALPHA = 0x00080000,
};

// One palette entry (PALETTEENTRY): red, green, blue and, with DDPCAPS_ALPHA,
// the alpha in `flags`.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
static_assert(sizeof(PaletteEntry) == 4);

// Vertex format flags (D3DFVF_*). The device takes exactly D3DFVF_TLVERTEX.
enum : uint32_t {
    D3DFVF_XYZRHW = 0x004,
    D3DFVF_DIFFUSE = 0x040,
    D3DFVF_SPECULAR = 0x080,
    D3DFVF_TEX1 = 0x100,
};
inline constexpr uint32_t D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// A pre-transformed vertex: screen position, z (unused), rhw (unused: no
// perspective), diffuse 0xAARRGGBB, specular (unused), texture position as a
// fraction of the texture's width and height.
struct TLVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float rhw = 1;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0;
    float v = 0;
    friend bool operator==(const TLVertex&, const TLVertex&) = default;
};
static_assert(sizeof(TLVertex) == 32);

// Primitive types (D3DPRIMITIVETYPE).
enum PrimitiveType : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// DrawPrimitive flags (D3DDP_*).
enum : uint32_t {
    D3DDP_WAIT = 0x00000001,
};

// Render states (D3DRENDERSTATETYPE). Values are DWORDs; float states carry
// the float's bits.
enum : uint32_t {
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_MIPMAPLODBIAS = 46,
    D3DRENDERSTATE_LIGHTING = 137,
};
inline constexpr uint32_t kRenderStateCount = 256;

// Blend factors (D3DBLEND_*).
enum : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

// Cull modes (D3DCULL_*): which winding, as seen on the screen, is dropped.
enum : uint32_t {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

// Texture stage states (D3DTEXTURESTAGESTATETYPE) and their values.
enum : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
};
inline constexpr uint32_t kTextureStageStateCount = 32;
enum : uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
};
enum : uint32_t {
    D3DTA_DIFFUSE = 0,
    D3DTA_CURRENT = 1,
    D3DTA_TEXTURE = 2,
};
enum : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
};
enum : uint32_t {
    D3DTFG_POINT = 1,   // magnification
    D3DTFG_LINEAR = 2,
    D3DTFN_POINT = 1,   // minification
    D3DTFN_LINEAR = 2,
    D3DTFP_NONE = 1,    // mip-map filter (the device has no mip-maps)
    D3DTFP_POINT = 2,
    D3DTFP_LINEAR = 3,
};

// Clear flags (D3DCLEAR_*). The device has no depth or stencil buffer; those
// flags are accepted and ignored.
enum : uint32_t {
    D3DCLEAR_TARGET = 1,
    D3DCLEAR_ZBUFFER = 2,
    D3DCLEAR_STENCIL = 4,
};

// Texture capabilities (D3DPTEXTURECAPS_*).
enum : uint32_t {
    D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001,
    D3DPTEXTURECAPS_POW2 = 0x00000002,          // sides must be powers of two ...
    D3DPTEXTURECAPS_ALPHA = 0x00000004,
    D3DPTEXTURECAPS_SQUAREONLY = 0x00000020,
    D3DPTEXTURECAPS_ALPHAPALETTE = 0x00000080,
    D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100,   // ... unless this is set too
};

// The part of the device description (D3DDEVICEDESC7) the program reads.
struct DeviceDesc {
    uint32_t textureCaps = 0;
    uint32_t minTextureWidth = 0;
    uint32_t minTextureHeight = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureAspectRatio = 0;   // 0: no limit
};

// A viewport (D3DVIEWPORT7): drawing is limited to it.
struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0;
    float maxZ = 1;
};

// The adapter's identity (the device identifier of DirectDraw and of the
// Direct3D 8 probe).
struct AdapterIdentifier {
    std::array<uint8_t, 16> deviceGuid {};
    std::string driver;
    std::string description;
};

class Palette {
public:
    virtual ~Palette() = default;
    // DDERR_INVALIDPARAMS when start + count passes 256.
    virtual HRESULT SetEntries(uint32_t start, uint32_t count, const PaletteEntry* entries) = 0;
    virtual HRESULT GetEntries(uint32_t start, uint32_t count, PaletteEntry* entries) const = 0;
};

// A texture surface. Lock describes the whole texture (width, height, pitch,
// pixel format, `surface` = the first texel); DDERR_SURFACEBUSY when already
// locked. A texture cannot be drawn while it is locked.
class Texture {
public:
    virtual ~Texture() = default;
    virtual HRESULT Lock(SurfaceDesc& desc, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetSurfaceDesc(SurfaceDesc& desc) const = 0;
    // Palettized textures only (else DDERR_NOTPALETTIZED); null removes it.
    // A palettized texture without a palette draws as opaque black.
    virtual HRESULT SetPalette(std::shared_ptr<Palette> palette) = 0;
    virtual std::shared_ptr<Palette> GetPalette() const = 0;
};

class Device {
public:
    virtual ~Device() = default;

    virtual HRESULT GetCaps(DeviceDesc& desc) const = 0;
    // The formats CreateTexture accepts, in the order offered.
    virtual HRESULT EnumTextureFormats(std::vector<PixelFormat>& formats) const = 0;

    // The surface drawn into; it must stay alive while it is the target.
    // DDERR_SURFACELOST for a lost surface, DDERR_INVALIDPIXELFORMAT for a
    // format the device cannot draw into. The viewport becomes the whole
    // surface.
    virtual HRESULT SetRenderTarget(Surface* target, uint32_t flags) = 0;
    virtual Surface* GetRenderTarget() const = 0;
    virtual HRESULT SetViewport(const Viewport& viewport) = 0;
    virtual HRESULT GetViewport(Viewport& viewport) const = 0;
    // Fills the rectangles (count 0: the viewport), limited to the viewport,
    // with `argb`.
    virtual HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                          uint32_t stencil) = 0;

    // D3DERR_SCENE_IN_SCENE / D3DERR_SCENE_NOT_IN_SCENE when unbalanced.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;

    // Unknown states: DDERR_INVALIDPARAMS. Defaults: blending off, source
    // blend ONE, destination blend ZERO, culling CCW; stage 0: colour op
    // MODULATE (texture x diffuse), alpha op SELECTARG1 (texture), wrap
    // addressing, point filters.
    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT GetRenderState(uint32_t state, uint32_t& value) const = 0;
    // Stage 0 only (else DDERR_INVALIDPARAMS).
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) const = 0;
    // Binds a texture to stage 0 (the device keeps it alive while bound);
    // null unbinds. Without a texture the texture argument is opaque white.
    virtual HRESULT SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) = 0;
    // Binds a display surface as the texture (the presenter's frame). The
    // surface must outlive the binding; it is locked read-only for each draw.
    virtual HRESULT SetTextureSurface(uint32_t stage, Surface* surface) = 0;

    // Only D3DFVF_TLVERTEX (else D3DERR_INVALIDVERTEXFORMAT), only inside a
    // scene. Fails with the render target's lock result when it cannot be
    // locked.
    virtual HRESULT DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count,
                                  uint32_t flags) = 0;
};

// The Direct3D object of one DirectDraw object.
class Direct3D {
public:
    virtual ~Direct3D() = default;
    // A device drawing into `renderTarget` (see SetRenderTarget).
    virtual HRESULT CreateDevice(Surface* renderTarget, std::unique_ptr<Device>& out) = 0;
    // A texture: caps DDSCAPS_TEXTURE, DDSD_WIDTH, DDSD_HEIGHT and
    // DDSD_PIXELFORMAT with one of the offered formats. Sizes outside the
    // device's limits (minimum, maximum, powers of two, square, aspect)
    // give D3DERR_TEXTURE_BADSIZE; other formats DDERR_INVALIDPIXELFORMAT.
    // The texels start zero.
    virtual HRESULT CreateTexture(const SurfaceDesc& desc, std::shared_ptr<Texture>& out) = 0;
    // `caps` must hold DDPCAPS_8BIT; DDPCAPS_ALPHA keeps the alpha in the
    // entries' flags (else every entry is opaque).
    virtual HRESULT CreatePalette(uint32_t caps, const PaletteEntry* entries256, std::shared_ptr<Palette>& out) = 0;
    virtual HRESULT GetDeviceIdentifier(AdapterIdentifier& out) const = 0;
};

class Direct3DDriver {
public:
    virtual ~Direct3DDriver() = default;

    // The process's software device with its default capabilities: textures
    // from 1 to 2048 texels a side, any size, alpha palettes, the four
    // texture formats.
    static Direct3DDriver& Software();
    // The fixed identity of the software adapter.
    static const AdapterIdentifier& SoftwareAdapter();

    // The Direct3D object of a DirectDraw object (QueryInterface).
    virtual HRESULT CreateDirect3D(Display& display, std::unique_ptr<Direct3D>& out) = 0;
    // The default adapter's identity, as the Direct3D 8 probe reads it;
    // false when the probe fails.
    virtual bool ProbeAdapter(AdapterIdentifier& out) = 0;
};

// Calls a SoftwareDirect3DDriver can make fail.
enum class Direct3DCall {
    CreateDirect3D,
    ProbeAdapter,
    GetDeviceIdentifier,
    CreateDevice,
    CreateTexture,
    CreatePalette,
    GetCaps,
    EnumTextureFormats,
    SetRenderTarget,
    SetViewport,
    Clear,
    BeginScene,
    EndScene,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    DrawPrimitive,
    TextureLock,
    TextureUnlock,
    Count
};

// What a SoftwareDirect3DDriver offers.
struct Direct3DCaps {
    DeviceDesc desc { D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_ALPHAPALETTE |
                          D3DPTEXTURECAPS_NONPOW2CONDITIONAL,
                      1, 1, 2048, 2048, 0 };
    std::vector<PixelFormat> textureFormats { PixelFormatArgb8888, PixelFormatArgb4444, PixelFormatRgb565,
                                              PixelFormatPal8 };
};

// One DrawPrimitive as the recording keeps it, with the states that shape
// its pixels.
struct RecordedPrimitive {
    PrimitiveType type = D3DPT_TRIANGLELIST;
    std::vector<TLVertex> vertices;
    const void* texture = nullptr;   // identity of the bound Texture or Surface; null when none
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    bool alphaBlend = false;
    uint32_t srcBlend = 0;
    uint32_t destBlend = 0;
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
};

// The test backend. Caps and faults apply to objects made afterwards as well
// as to existing ones. Main thread.
class SoftwareDirect3DDriver : public Direct3DDriver {
public:
    [[nodiscard]] static std::unique_ptr<SoftwareDirect3DDriver> Create(const Direct3DCaps& caps = {});

    virtual void SetCaps(const Direct3DCaps& caps) = 0;
    virtual void SetAdapter(const AdapterIdentifier& adapter) = 0;

    // The next `count` calls (after `skip` successful ones) fail with
    // `result` (count < 0: every one); a later rule for the call replaces it.
    virtual void SetFailure(Direct3DCall call, HRESULT result, int32_t count = -1, uint32_t skip = 0) = 0;
    virtual void ClearFailures() = 0;
    virtual uint32_t CallCount(Direct3DCall call) const = 0;

    // A broken card: every draw blends with these factors whatever the
    // states say (alpha blending on). 0, 0 restores correct blending.
    virtual void SetForcedBlend(uint32_t srcBlend, uint32_t destBlend) = 0;

    // Keeps every DrawPrimitive; with `draw` false nothing is drawn.
    virtual void SetRecording(bool record, bool draw) = 0;
    virtual const std::vector<RecordedPrimitive>& Recorded() const = 0;
    virtual void ClearRecorded() = 0;
};

} // namespace Platform
