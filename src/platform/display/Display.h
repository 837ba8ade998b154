#pragma once

// The display service: our stand-in for DirectDraw 7. Surfaces are memory
// surfaces with lock, pitch and pixel-format masks; the primary surface is
// what the user sees. Calls, flags and result codes mirror the DirectDraw
// calls the display code makes, so Glim::DDInterface and Glim::DDImage keep
// the shape of code written against DirectDraw:
//
//   DirectDrawCreate          DisplayDriver::CreateDisplay
//   IDirectDraw7::*           Display::* (SetCooperativeLevel, SetDisplayMode,
//                             CreateSurface, CreateClipper, GetMonitorFrequency, ...)
//   IDirectDrawSurface7::*    Surface::* (Lock, Unlock, Blt, BltFast, Flip,
//                             GetAttachedSurface, SetColorKey, IsLost, Restore, ...)
//   IDirectDrawClipper::*     Clipper::SetHWnd
//   Release                   dropping the shared_ptr (surfaces are shared as
//                             COM references are; attached back buffers keep
//                             their primary's memory alive)
//
// Backends: DisplayDriver::CreateSdl presents the primary surface in the
// window of the co-operative level, through the window's own framebuffer
// (under X and headless) or an SDL2 streaming texture, with linear scaling
// where full screen stretches; MemoryDisplayDriver (the test backend) keeps the presented
// frames for inspection, has a settable desktop and injects failures.
//
// Co-operation: SetCooperativeLevel(window, DDSCL_NORMAL) makes a windowed
// display: the primary surface has the desktop's size and format, a clipper
// with the window limits blits to the window's client area, and presenting
// shows that area in the window. DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE with
// SetDisplayMode makes a full-screen display: the primary has the mode's
// size and depth (16 bits is 5-6-5, 32 bits the desktop's 32-bit format) and
// is shown scaled over the whole (full-screen) window.
//
// Presenting happens by itself: every Blt or BltFast onto the primary and
// every Flip of it shows the changed part (a lock of the primary shows on
// Unlock). Called from another thread than the one that made the driver, a
// change is only noted and shown by the next present on that thread.
//
// Threads: a Display and its surfaces may be used from several threads when
// the caller serialises the calls (the display lock of Glim::DDInterface
// does); a surface's pixels under Lock belong to the locker until Unlock.

#include "platform/Geometry.h"
#include "platform/ResultCodes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Platform {

class Window;

// Surface description flags (DDSD_*): which fields of SurfaceDesc are valid.
enum : uint32_t {
    DDSD_CAPS = 0x00000001,
    DDSD_HEIGHT = 0x00000002,
    DDSD_WIDTH = 0x00000004,
    DDSD_PITCH = 0x00000008,
    DDSD_BACKBUFFERCOUNT = 0x00000020,
    DDSD_LPSURFACE = 0x00000800,
    DDSD_PIXELFORMAT = 0x00001000,
    DDSD_CKSRCBLT = 0x00010000,
    DDSD_REFRESHRATE = 0x00040000,
};

// Surface capabilities (DDSCAPS_*, DDSCAPS2_*).
enum : uint32_t {
    DDSCAPS_BACKBUFFER = 0x00000004,
    DDSCAPS_COMPLEX = 0x00000008,
    DDSCAPS_FLIP = 0x00000010,
    DDSCAPS_FRONTBUFFER = 0x00000020,
    DDSCAPS_OFFSCREENPLAIN = 0x00000040,
    DDSCAPS_PRIMARYSURFACE = 0x00000200,
    DDSCAPS_SYSTEMMEMORY = 0x00000800,
    DDSCAPS_TEXTURE = 0x00001000,
    DDSCAPS_3DDEVICE = 0x00002000,
    DDSCAPS_VIDEOMEMORY = 0x00004000,
    DDSCAPS_ZBUFFER = 0x00020000,
    DDSCAPS_LOCALVIDMEM = 0x10000000,
};
enum : uint32_t {
    DDSCAPS2_HINTDYNAMIC = 0x00000004,
    DDSCAPS2_TEXTUREMANAGE = 0x00000010,
};

// Pixel-format flags (DDPF_*).
enum : uint32_t {
    DDPF_ALPHAPIXELS = 0x00000001,
    DDPF_RGB = 0x00000040,
};

// Co-operative levels (DDSCL_*).
enum : uint32_t {
    DDSCL_FULLSCREEN = 0x00000001,
    DDSCL_ALLOWREBOOT = 0x00000002,
    DDSCL_NORMAL = 0x00000008,
    DDSCL_EXCLUSIVE = 0x00000010,
};

// Lock flags (DDLOCK_*).
enum : uint32_t {
    DDLOCK_WAIT = 0x00000001,
    DDLOCK_READONLY = 0x00000010,
    DDLOCK_WRITEONLY = 0x00000020,
    DDLOCK_NOSYSLOCK = 0x00000800,
};

// Blt flags (DDBLT_*); BltFast flags (DDBLTFAST_*); Flip flags (DDFLIP_*).
enum : uint32_t {
    DDBLT_ASYNC = 0x00000200,
    DDBLT_COLORFILL = 0x00000400,
    DDBLT_KEYSRC = 0x00008000,
    DDBLT_KEYSRCOVERRIDE = 0x00010000,
    DDBLT_WAIT = 0x01000000,
};
enum : uint32_t {
    DDBLTFAST_NOCOLORKEY = 0x00000000,
    DDBLTFAST_SRCCOLORKEY = 0x00000001,
    DDBLTFAST_WAIT = 0x00000010,
};
enum : uint32_t {
    DDFLIP_WAIT = 0x00000001,
};

// Colour-key kinds (DDCKEY_*); vertical-blank waits (DDWAITVB_*).
enum : uint32_t {
    DDCKEY_SRCBLT = 0x00000008,
};
enum : uint32_t {
    DDWAITVB_BLOCKBEGIN = 0x00000001,
};

// A pixel format (DDPIXELFORMAT): bits per pixel and the channel masks.
struct PixelFormat {
    uint32_t flags = 0;       // DDPF_RGB, plus DDPF_ALPHAPIXELS when alphaMask is set
    uint32_t bitCount = 0;    // 16, 24 or 32
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;

    uint32_t BytesPerPixel() const { return bitCount / 8; }
};

// The formats the service knows. The desktop may be any of the first five;
// the 24-bit one is made and presented, and refused by the display code.
inline constexpr PixelFormat PixelFormatXrgb8888 { DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0 };
inline constexpr PixelFormat PixelFormatXbgr8888 { DDPF_RGB, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0 };
inline constexpr PixelFormat PixelFormatRgb565 { DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0 };
inline constexpr PixelFormat PixelFormatRgb555 { DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0 };
inline constexpr PixelFormat PixelFormatRgb888 { DDPF_RGB, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0 };
// Texture formats.
inline constexpr PixelFormat PixelFormatArgb8888 { DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x00FF0000, 0x0000FF00,
                                                   0x000000FF, 0xFF000000 };
inline constexpr PixelFormat PixelFormatArgb4444 { DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000 };

// A source colour key (DDCOLORKEY): pixels from low to high (inclusive, as
// raw values of the surface's format) are transparent.
struct ColorKey {
    uint32_t low = 0;
    uint32_t high = 0;
    friend bool operator==(const ColorKey&, const ColorKey&) = default;
};

// A surface description (DDSURFACEDESC2), filled in by the caller for
// CreateSurface and by the service for Lock, GetSurfaceDesc, GetDisplayMode.
struct SurfaceDesc {
    uint32_t flags = 0;             // DDSD_*
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;              // bytes from one row to the next
    uint32_t backBufferCount = 0;
    uint32_t refreshRate = 0;       // GetDisplayMode only; 0 = unknown
    void* surface = nullptr;        // Lock: the first pixel of the locked rectangle
    ColorKey srcBltColorKey;        // DDSD_CKSRCBLT
    PixelFormat pixelFormat;        // DDSD_PIXELFORMAT; else the display's format
    uint32_t caps = 0;              // DDSCAPS_*
    uint32_t caps2 = 0;             // DDSCAPS2_*
};

// Blt's effects record (DDBLTFX).
struct BltFx {
    uint32_t fillColor = 0;         // DDBLT_COLORFILL: raw value of the destination's format
    ColorKey srcColorKey;           // DDBLT_KEYSRCOVERRIDE
};

// One display mode (EnumDisplayModes).
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitCount = 0;
    uint32_t refreshRate = 0;       // 0 = the driver's default / unknown
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// The window a primary surface's blits are clipped to (IDirectDrawClipper).
class Clipper {
public:
    virtual ~Clipper() = default;
    virtual HRESULT SetHWnd(uint32_t flags, Window* window) = 0;
    // The window, or null when none was set or it is gone.
    virtual Window* GetHWnd() const = 0;
};

class Surface {
public:
    virtual ~Surface() = default;

    // Locks the rectangle (null: the whole surface) and describes it in
    // `desc`: size, pitch, format, caps and `surface` = its first pixel.
    // DDERR_SURFACEBUSY when already locked, DDERR_INVALIDRECT for a
    // rectangle outside the surface, DDERR_SURFACELOST when lost.
    virtual HRESULT Lock(const Rect* rect, SurfaceDesc& desc, uint32_t flags) = 0;
    // DDERR_NOTLOCKED when not locked.
    virtual HRESULT Unlock() = 0;

    virtual HRESULT GetSurfaceDesc(SurfaceDesc& desc) const = 0;
    virtual HRESULT GetPixelFormat(PixelFormat& format) const = 0;
    virtual HRESULT GetCaps(uint32_t& caps) const = 0;

    // DDCKEY_SRCBLT only; a null key removes it. GetColorKey answers
    // DDERR_NOCOLORKEY when none is set.
    virtual HRESULT SetColorKey(uint32_t flags, const ColorKey* key) = 0;
    virtual HRESULT GetColorKey(uint32_t flags, ColorKey& key) const = 0;

    // Copies `source`'s rectangle (null: all of it) to this surface's
    // rectangle (null: all of it), stretching (nearest pixel) when the
    // sizes differ and converting between formats. DDBLT_KEYSRC skips
    // source pixels within the source's colour key, DDBLT_KEYSRCOVERRIDE
    // within fx->srcColorKey; DDBLT_COLORFILL fills the rectangle with
    // fx->fillColor and takes no source. A clipper limits the destination
    // (the source shrinks in step); without one a rectangle reaching outside
    // either surface is DDERR_INVALIDRECT. DDERR_SURFACEBUSY when either
    // surface is locked.
    virtual HRESULT Blt(const Rect* destRect, Surface* source, const Rect* sourceRect, uint32_t flags,
                        const BltFx* fx) = 0;
    // Blt without DDBLT_COLORFILL, writing only the parts of this surface
    // listed in `parts` (the source maps onto the whole destination
    // rectangle as in Blt, which may reach past the surface; parts outside
    // it, the surface or the clipper are cut). A
    // primary shows all the parts with one present, which with no part has
    // nothing to copy.
    virtual HRESULT BltParts(const Rect* destRect, Surface* source, const Rect* sourceRect, uint32_t flags,
                             std::span<const Rect> parts) = 0;
    // Copies without stretching or clipping to (x, y); DDBLTFAST_SRCCOLORKEY
    // uses the source's key. DDERR_INVALIDRECT when it does not fit.
    virtual HRESULT BltFast(uint32_t x, uint32_t y, Surface* source, const Rect* sourceRect, uint32_t flags) = 0;

    // Primary of a flipping chain: exchanges the pictures of the primary
    // and its back buffer and shows the new front. `target` must be null or
    // the back buffer. DDERR_NOTFLIPPABLE on other surfaces.
    virtual HRESULT Flip(Surface* target, uint32_t flags) = 0;
    // Flip, told that the new front differs from the front shown only
    // within `changed`: only that is shown again.
    virtual HRESULT FlipChanged(Surface* target, uint32_t flags, std::span<const Rect> changed) = 0;
    // The back buffer of a flipping chain (caps DDSCAPS_BACKBUFFER);
    // DDERR_NOTFOUND when there is none.
    virtual HRESULT GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out) = 0;

    // DD_OK, or DDERR_SURFACELOST when the surface lost its memory (a
    // display-mode change or MemoryDisplayDriver::LoseSurfaces). Restore
    // gives it memory again; the picture is undefined (zero) afterwards.
    virtual HRESULT IsLost() const = 0;
    virtual HRESULT Restore() = 0;

    // Primary surfaces only; null removes it.
    virtual HRESULT SetClipper(std::shared_ptr<Clipper> clipper) = 0;
};

// One DirectDraw object.
class Display {
public:
    virtual ~Display() = default;

    // DDSCL_NORMAL (windowed) or DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE with the
    // window. Going back to DDSCL_NORMAL restores the desktop mode.
    virtual HRESULT SetCooperativeLevel(Window* window, uint32_t flags) = 0;
    // Needs the exclusive level (else DDERR_NOEXCLUSIVEMODE); the size must
    // be the desktop's or one of EnumDisplayModes (else DDERR_INVALIDMODE),
    // depth 16 or 32 (24 when the desktop is 24-bit). Loses every surface.
    virtual HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount, uint32_t refreshRate,
                                   uint32_t flags) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    // The current mode: size, pitch, pixel format, refresh rate.
    virtual HRESULT GetDisplayMode(SurfaceDesc& desc) const = 0;
    virtual HRESULT EnumDisplayModes(std::vector<DisplayMode>& modes) const = 0;
    // The monitor's refresh rate in Hz; DDERR_UNSUPPORTED when it is not
    // known (a rate of 0).
    virtual HRESULT GetMonitorFrequency(uint32_t& hertz) const = 0;
    // Primary screen size in pixels (the system metrics).
    virtual Size GetDesktopSize() const = 0;
    // Video memory for surfaces of the caps, in bytes.
    virtual HRESULT GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) const = 0;

    // Primary (DDSCAPS_PRIMARYSURFACE, with DDSCAPS_FLIP | DDSCAPS_COMPLEX
    // and a back-buffer count for a flipping chain in full screen) or an
    // off-screen, texture or back-buffer-free surface of the given size and
    // format (the display's format when DDSD_PIXELFORMAT is absent). Before
    // a co-operative level: DDERR_NOCOOPERATIVELEVELSET. A second primary:
    // DDERR_PRIMARYSURFACEALREADYEXISTS. Bad sizes or formats:
    // DDERR_INVALIDPARAMS / DDERR_INVALIDPIXELFORMAT.
    virtual HRESULT CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out) = 0;
    virtual HRESULT CreateClipper(uint32_t flags, std::shared_ptr<Clipper>& out) = 0;

    // Waits for the start of the next refresh (a refresh period on the
    // platform clock, at most).
    virtual HRESULT WaitForVerticalBlank(uint32_t flags) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
};

// Which call a MemoryDisplayDriver failure applies to.
enum class DisplayCall {
    CreateDisplay,
    SetCooperativeLevel,
    SetDisplayMode,
    RestoreDisplayMode,
    GetDisplayMode,
    EnumDisplayModes,
    GetMonitorFrequency,
    GetAvailableVidMem,
    CreateSurface,
    CreateClipper,
    ClipperSetHWnd,
    SetClipper,
    WaitForVerticalBlank,
    FlipToGDISurface,
    Lock,
    Unlock,
    GetSurfaceDesc,
    GetPixelFormat,
    SetColorKey,
    Blt,
    BltFast,
    Flip,
    GetAttachedSurface,
    Restore,
    Count
};

// The options of the real display.
struct SdlDisplayOptions {
    // The desktop's format as the program sees it (16-bit formats for tests
    // and for users who want them); the real desktop is left alone.
    PixelFormat desktopFormat = PixelFormatXrgb8888;
    // Present with the renderer's vertical sync (and so through the
    // renderer, whatever the video driver).
    bool vsync = false;
};

// The "ddraw.dll" of the program: makes display objects.
class DisplayDriver {
public:
    virtual ~DisplayDriver() = default;

    // The SDL2 display; needs the SDL window system (WindowSystem::CreateSdl)
    // to live longer than every display it makes. Null when SDL's video is
    // not running.
    [[nodiscard]] static std::unique_ptr<DisplayDriver> CreateSdl(const SdlDisplayOptions& options = {});

    // DirectDrawCreate.
    virtual HRESULT CreateDisplay(std::unique_ptr<Display>& out) = 0;
};

// The test backend: a memory display with a settable desktop and failure
// injection; it keeps the last presented frame. Main thread, except that
// the presented-frame readers may run while no present runs.
class MemoryDisplayDriver : public DisplayDriver {
public:
    [[nodiscard]] static std::unique_ptr<MemoryDisplayDriver> Create();

    // Defaults: 1024 x 768, PixelFormatXrgb8888, 60 Hz, modes of the
    // desktop's size at 16 and 32 bits, 256 MB of video memory. A refresh
    // rate of 0 makes GetMonitorFrequency fail with DDERR_UNSUPPORTED.
    virtual void SetDesktopSize(Size size) = 0;
    virtual void SetDesktopFormat(const PixelFormat& format) = 0;
    virtual void SetRefreshRate(uint32_t hertz) = 0;
    virtual void SetDisplayModes(std::vector<DisplayMode> modes) = 0;
    virtual void SetVideoMemory(uint32_t total, uint32_t free) = 0;

    // The next `count` calls (after `skip` successful ones) of the call fail
    // with `result` (count < 0: every one). A later SetFailure of the same
    // call replaces the rule. Calls that carry caps (CreateSurface) may be
    // limited to requests whose caps include all of `requiredCaps`.
    virtual void SetFailure(DisplayCall call, HRESULT result, int32_t count = -1, uint32_t skip = 0,
                            uint32_t requiredCaps = 0) = 0;
    virtual void ClearFailure(DisplayCall call) = 0;
    virtual void ClearFailures() = 0;
    // How often the call was made (failed or not).
    virtual uint32_t CallCount(DisplayCall call) const = 0;

    // Marks every surface of every display lost (as a mode change by another
    // program does).
    virtual void LoseSurfaces() = 0;

    // Presents so far, and the last presented picture: the shown rectangle
    // of the primary (the client area in a window, the whole primary in full
    // screen) as 0xFFRRGGBB words, row after row.
    virtual uint32_t PresentCount() const = 0;
    // Pixels the presents so far wrote into the shown picture.
    virtual uint64_t PresentedPixelCount() const = 0;
    virtual Size PresentedSize() const = 0;
    virtual std::vector<uint32_t> PresentedPixels() const = 0;
};

// Reads the pixel at `pixel` in the format as 0xFFRRGGBB (the top bits of
// each channel, low bits repeated from the top, so 5-bit 31 becomes 255) and
// writes 0xAARRGGBB into the format (the top bits of each channel). Shared
// by the backends and handy for tests.
uint32_t ReadPixelAsArgb(const PixelFormat& format, const uint8_t* pixel);
void WriteArgbPixel(const PixelFormat& format, uint8_t* pixel, uint32_t argb);

} // namespace Platform
