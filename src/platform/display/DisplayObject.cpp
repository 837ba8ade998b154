// The display object (the DirectDraw object): co-operation, display modes
// and surface creation, common to both backends.

#include "platform/display/DisplayLocal.h"

#include "platform/system/Clock.h"
#include "platform/window/Window.h"

#include <algorithm>

namespace Platform {

namespace {

// The format of a display mode of `bitCount` bits on this desktop.
PixelFormat FormatForDepth(uint32_t bitCount, const PixelFormat& desktop)
{
    // A matching depth keeps the desktop's own channel layout, which may differ from the fixed
    // ones below. A 16-bit mode on a 32-bit desktop gets RGB565.
    if (desktop.bitCount == bitCount)
        return desktop;
    switch (bitCount) {
    case 16:
        return PixelFormatRgb565;
    case 24:
        return PixelFormatRgb888;
    default:
        return PixelFormatXrgb8888;
    }
}

// Longest side of an off-screen surface, in pixels; 16384 itself is still accepted.
constexpr uint32_t MaximumSurfaceSide = 16384;

} // namespace

PixelFormat DisplayCore::CurrentFormat() const
{
    const PixelFormat desktop = backend->DesktopFormat();
    // A mode stores only a bit count, so its channel layout is worked out from the desktop at each
    // call.
    return mode ? FormatForDepth(mode->bitCount, desktop) : desktop;
}

Size DisplayCore::CurrentSize() const
{
    if (mode)
        return Size { static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height) };
    return backend->DesktopSize();
}

DisplayImpl::DisplayImpl(std::shared_ptr<DisplayBackend> backend) : m_core(std::make_shared<DisplayCore>())
{
    m_core->backend = std::move(backend);
}

DisplayImpl::~DisplayImpl()
{
    std::lock_guard lock(m_core->mutex);
    // Runs under the core's mutex, as ChangeMode needs. If the mode differed from the desktop, the
    // surfaces lose their memory here too.
    ChangeMode(std::nullopt);
    ReleaseExclusive();
}

void DisplayImpl::ReleaseExclusive()
{
    DisplayBackend& backend = *m_core->backend;
    std::lock_guard lock(backend.exclusiveMutex);
    // Another display may own exclusive mode by now; its claim must stay. The backend's exclusive
    // mutex is taken inside the core's mutex, the same order as in SetCooperativeLevel.
    if (backend.exclusiveOwner == this)
        backend.exclusiveOwner = nullptr;
}

// The caller must hold the core's mutex. An empty mode means back to the desktop.
void DisplayImpl::ChangeMode(std::optional<DisplayMode> mode)
{
    // Size and format are read before the mode is replaced, since both are derived from it.
    // Comparing them instead of the modes means that a new refresh rate alone, or a mode equal to
    // the desktop, costs no surface its memory.
    const PixelFormat oldFormat = m_core->CurrentFormat();
    const Size oldSize = m_core->CurrentSize();
    m_core->mode = mode;
    if (m_core->CurrentFormat() != oldFormat || m_core->CurrentSize() != oldSize) {
        // As on the real thing, a mode change takes every surface's memory.
        ++m_core->modeGeneration;
        m_core->backend->LoseAll();
    }
}

HRESULT DisplayImpl::SetCooperativeLevel(Window* window, uint32_t flags)
{
    std::lock_guard lock(m_core->mutex);
    DisplayBackend& backend = *m_core->backend;
    if (HRESULT result = backend.Failures().Check(DisplayCall::SetCooperativeLevel); Failed(result))
        return result;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Two combinations pass: full screen with exclusive, or normal alone. With none of the three
    // flags, normal equals fullScreen (both false) and the call is refused.
    if (fullScreen != exclusive || normal == fullScreen)
        return DDERR_INVALIDPARAMS;
    if (exclusive) {
        if (!window)
            return DDERR_INVALIDPARAMS;
        std::lock_guard exclusiveLock(backend.exclusiveMutex);
        // Ownership is shared by the displays of one backend. The owner itself may call again, for
        // example with another window.
        if (backend.exclusiveOwner && backend.exclusiveOwner != this)
            return DDERR_EXCLUSIVEMODEALREADYSET;
        backend.exclusiveOwner = this;
    } else {
        // Going back to normal also drops the display mode, because SetDisplayMode grants one only
        // in full screen.
        ReleaseExclusive();
        ChangeMode(std::nullopt);
    }
    m_core->window = window;
    // The raw pointer cannot tell whether the window still exists; the weak token can, without
    // keeping it alive.
    m_core->windowToken = window ? window->LifetimeToken() : std::weak_ptr<const void> {};
    // CreateSurface takes zero here to mean that no level was ever set, so this is stored only
    // once the call has succeeded.
    m_core->cooperativeFlags = flags;
    return DD_OK;
}

HRESULT DisplayImpl::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount, uint32_t refreshRate,
                                    uint32_t)
{
    std::lock_guard lock(m_core->mutex);
    DisplayBackend& backend = *m_core->backend;
    if (HRESULT result = backend.Failures().Check(DisplayCall::SetDisplayMode); Failed(result))
        return result;
    if (!m_core->FullScreen())
        return DDERR_NOEXCLUSIVEMODE;
    const PixelFormat desktop = backend.DesktopFormat();
    // 24 bits are accepted only where the desktop itself has 24.
    if (bitCount != 16 && bitCount != 32 && !(bitCount == 24 && desktop.bitCount == 24))
        return DDERR_INVALIDMODE;
    const Size desktopSize = backend.DesktopSize();
    const std::vector<DisplayMode> modes = backend.Modes();
    const bool isDesktop = static_cast<int32_t>(width) == desktopSize.width &&
        static_cast<int32_t>(height) == desktopSize.height;
    bool listed = false;
    // Zero asks for no particular rate. Any other rate must belong to a listed mode of the same
    // size and depth, even at the desktop's size.
    bool rateListed = refreshRate == 0;
    for (const DisplayMode& mode : modes) {
        if (mode.width == width && mode.height == height && mode.bitCount == bitCount) {
            listed = true;
            if (mode.refreshRate == refreshRate)
                rateListed = true;
        }
    }
    // The desktop's size needs no listing, other sizes do. With only 1024x768 at 60 Hz listed, and
    // that being the desktop, 1024x768 at 0 or 60 passes, while 75 Hz or 640x480 is refused.
    if ((!isDesktop && !listed) || !rateListed)
        return DDERR_INVALIDMODE;
    ChangeMode(DisplayMode { width, height, bitCount, refreshRate });
    return DD_OK;
}

HRESULT DisplayImpl::RestoreDisplayMode()
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::RestoreDisplayMode); Failed(result))
        return result;
    // The co-operative level and exclusive ownership stay as they are; only the mode goes.
    ChangeMode(std::nullopt);
    return DD_OK;
}

HRESULT DisplayImpl::GetDisplayMode(SurfaceDesc& desc) const
{
    std::lock_guard lock(m_core->mutex);
    DisplayBackend& backend = *m_core->backend;
    if (HRESULT result = backend.Failures().Check(DisplayCall::GetDisplayMode); Failed(result))
        return result;
    const Size size = m_core->CurrentSize();
    const PixelFormat format = m_core->CurrentFormat();
    desc = SurfaceDesc {};
    desc.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.width = static_cast<uint32_t>(size.width);
    desc.height = static_cast<uint32_t>(size.height);
    const uint32_t rowBytes = desc.width * format.BytesPerPixel();
    // Rounds the row up to the alignment. If that were 8, a 1366-pixel row at 2 bytes would go
    // from 2732 to 2736 bytes.
    desc.pitch = static_cast<int32_t>((rowBytes + SurfacePitchAlignment - 1) / SurfacePitchAlignment *
                                      SurfacePitchAlignment);
    desc.pixelFormat = format;
    // A mode set with rate 0 reports the backend's rate instead.
    desc.refreshRate = (m_core->mode && m_core->mode->refreshRate) ? m_core->mode->refreshRate : backend.RefreshRate();
    return DD_OK;
}

HRESULT DisplayImpl::EnumDisplayModes(std::vector<DisplayMode>& modes) const
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::EnumDisplayModes); Failed(result))
        return result;
    modes = m_core->backend->Modes();
    return DD_OK;
}

HRESULT DisplayImpl::GetMonitorFrequency(uint32_t& hertz) const
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::GetMonitorFrequency); Failed(result))
        return result;
    hertz = m_core->backend->RefreshRate();
    return hertz == 0 ? DDERR_UNSUPPORTED : DD_OK;
}

// Gives the desktop even while another mode is set, unlike CurrentSize.
Size DisplayImpl::GetDesktopSize() const { return m_core->backend->DesktopSize(); }

HRESULT DisplayImpl::GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) const
{
    std::lock_guard lock(m_core->mutex);
    DisplayBackend& backend = *m_core->backend;
    // The caps only select a simulated failure; the figures below are the same for every kind of
    // memory.
    if (HRESULT result = backend.Failures().Check(DisplayCall::GetAvailableVidMem, caps); Failed(result))
        return result;
    total = backend.VideoMemoryTotal();
    const uint64_t used = backend.VideoMemoryUsed();
    // Usage can exceed the total, for instance after the total was lowered; free is then 0 instead
    // of a wrapped, huge number.
    free = used >= total ? 0 : static_cast<uint32_t>(total - used);
    return DD_OK;
}

HRESULT DisplayImpl::CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out)
{
    std::lock_guard lock(m_core->mutex);
    out.reset();
    DisplayBackend& backend = *m_core->backend;
    // Caps count only when the flags announce them. Without them the surface becomes a plain
    // off-screen one in system memory.
    uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps : 0;
    if (HRESULT result = backend.Failures().Check(DisplayCall::CreateSurface, caps); Failed(result))
        return result;
    if (m_core->cooperativeFlags == 0)
        return DDERR_NOCOOPERATIVELEVELSET;
    const uint32_t caps2 = (desc.flags & DDSD_CAPS) ? desc.caps2 : 0;

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // Only a weak reference is kept, so a new primary can be made once the last holder has let
        // go of the old one.
        if (!m_core->primary.expired())
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        // The primary takes its size and format from the current mode, so a caller may not name
        // them.
        if (desc.flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT))
            return DDERR_INVALIDPARAMS;
        const bool flipping = (caps & DDSCAPS_FLIP) != 0;
        if (flipping) {
            if (!m_core->FullScreen())
                return DDERR_NOEXCLUSIVEMODE;
            // A flipping primary is a complex surface with exactly one back buffer.
            if (!(caps & DDSCAPS_COMPLEX) || !(desc.flags & DDSD_BACKBUFFERCOUNT) || desc.backBufferCount != 1)
                return DDERR_INVALIDPARAMS;
        }
        const Size size = m_core->CurrentSize();
        const PixelFormat format = m_core->CurrentFormat();
        const uint32_t primaryCaps = caps | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM |
            (flipping ? DDSCAPS_FRONTBUFFER : 0u);
        // The final 0 is the reserved video memory: primary and back buffer are marked as video
        // memory but, unlike off-screen surfaces, are not charged for it.
        auto primary = std::make_shared<SurfaceImpl>(
            m_core, MakeSurfaceBits(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), format),
            primaryCaps, caps2, 0);
        if (flipping) {
            const uint32_t backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) |
                DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
            auto back = std::make_shared<SurfaceImpl>(
                m_core,
                MakeSurfaceBits(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), format),
                backCaps, caps2, 0);
            // Tracked before the move on the next line, which leaves this pointer empty.
            backend.Track(back);
            primary->AttachBackBuffer(std::move(back));
        }
        backend.Track(primary);
        m_core->primary = primary;
        out = std::move(primary);
        return DD_OK;
    }

    if (caps & (DDSCAPS_FLIP | DDSCAPS_BACKBUFFER))
        return DDERR_INVALIDCAPS;
    if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc.width == 0 ||
        desc.height == 0)
        return DDERR_INVALIDPARAMS;
    // Checked before any memory is allocated for the pixels.
    if (desc.width > MaximumSurfaceSide || desc.height > MaximumSurfaceSide)
        return DDERR_TOOBIGSIZE;
    PixelFormat format = m_core->CurrentFormat();
    if (desc.flags & DDSD_PIXELFORMAT) {
        if (!IsValidPixelFormat(desc.pixelFormat))
            return DDERR_INVALIDPIXELFORMAT;
        format = desc.pixelFormat;
    }
    if ((caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) == (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY))
        return DDERR_INVALIDCAPS;
    // Comes after the failure check, which therefore sees the caps as the caller gave them.
    if (!(caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER)))
        caps |= DDSCAPS_OFFSCREENPLAIN;
    std::shared_ptr<SurfaceBits> bits = MakeSurfaceBits(desc.width, desc.height, format);
    uint64_t videoBytes = 0;
    if (caps & DDSCAPS_VIDEOMEMORY) {
        // The pixels are allocated first because their real byte count is what gets reserved. If
        // the reservation fails, they are freed on return; there is no fallback to system memory.
        videoBytes = bits->bytes.size();
        if (!backend.ReserveVideoMemory(videoBytes))
            return DDERR_OUTOFVIDEOMEMORY;
        caps |= DDSCAPS_LOCALVIDMEM;
    } else {
        caps |= DDSCAPS_SYSTEMMEMORY;
    }
    auto surface = std::make_shared<SurfaceImpl>(m_core, std::move(bits), caps, caps2, videoBytes);
    if (desc.flags & DDSD_CKSRCBLT)
        surface->SetInitialColorKey(desc.srcBltColorKey);
    backend.Track(surface);
    out = std::move(surface);
    return DD_OK;
}

HRESULT DisplayImpl::CreateClipper(uint32_t, std::shared_ptr<Clipper>& out)
{
    std::lock_guard lock(m_core->mutex);
    out.reset();
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::CreateClipper); Failed(result))
        return result;
    out = std::make_shared<ClipperImpl>(m_core->backend);
    return DD_OK;
}

// Takes no core mutex, so other calls on this display are not held up during the sleep.
HRESULT DisplayImpl::WaitForVerticalBlank(uint32_t)
{
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::WaitForVerticalBlank); Failed(result))
        return result;
    uint32_t rate = m_core->backend->RefreshRate();
    // An unknown rate counts as 60 Hz, which also keeps the division below from dividing by zero.
    if (rate == 0)
        rate = 60;
    const uint64_t period = 1000000000u / rate;
    const uint64_t now = NowNanoseconds();
    // Blanks are taken to fall on multiples of the period on the clock. At 60 Hz the period is
    // 16666666 ns, so 10000000 ns into it the sleep lasts 6666666 ns; exactly on a multiple it
    // lasts a whole period.
    SleepNanoseconds(period - now % period);
    return DD_OK;
}

HRESULT DisplayImpl::FlipToGDISurface()
{
    std::lock_guard lock(m_core->mutex);
    // Nothing is flipped; the result is whatever the failure check gives.
    return m_core->backend->Failures().Check(DisplayCall::FlipToGDISurface);
}

} // namespace Platform
