/*
 * Sets up and tears down a DirectDraw display, windowed or full screen, and keeps the surfaces,
 * sizes and colour tables drawing depends on. Init first releases the previous setup, then creates
 * the display object, works out the sizes, builds the surfaces for the chosen mode and derives the
 * pixel-format tables; the ready flag goes up only when all of that has succeeded. Surfaces are
 * created through one wrapper, which also checks the depth of the primary. Methods that hold the
 * lock call others that take it again, so the mutex has to be recursive.
 */
#include "graphics/surface/DDInterface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/device3d/D3DInterface.h"
#include "graphics/surface/DDImage.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/surface/DDInterfaceBliter.h"
#include "platform/window/Window.h"
#include "storage/Common.h"

namespace Glim {

using Platform::HRESULT;

namespace {

// Written by CreateSurface on the main thread; the surface blitters read it.
std::atomic<bool> gUsualChannelOrder{true};

// Goes through uint32_t first so that a negative size prints as its 32-bit pattern: -1 gives
// 4294967295 even where unsigned long has 64 bits. The result type matches the %lu in the traces.
unsigned long TraceSize(int32_t value) {
    return static_cast<unsigned long>(static_cast<uint32_t>(value));
}

// Zeroes every row of a surface (the full-screen primary and back buffer).
void ClearSurface(Platform::Surface& surface) {
    Platform::SurfaceDesc desc;
    // If the lock fails the surface keeps its contents; clearing is cosmetic, so no error is
    // passed on.
    if (Platform::Failed(surface.Lock(nullptr, desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_WRITEONLY))) {
        return;
    }
    auto* row = static_cast<uint8_t*>(desc.surface);
    // The pitch can be larger than the visible row, so only width times pixel size is cleared
    // while the pointer advances by the pitch. A row of 640 pixels at 4 bytes clears 2560 bytes.
    const size_t rowBytes = static_cast<size_t>(desc.width) * desc.pixelFormat.BytesPerPixel();
    for (uint32_t y = 0; y < desc.height; ++y, row += desc.pitch) {
        std::memset(row, 0, rowBytes);
    }
    surface.Unlock();
}

// Builds a table that clamps the sum of two channel values without a branch. With 5 bits the
// largest value is 31 and the table has 63 entries: index 20 gives 20, while 40 and the last
// index, 62, both give 31. Zero bits give a single entry of 0. Indexes above twice the largest
// value are out of range.
std::vector<int32_t> MakeSaturationTable(int32_t bits) {
    const int32_t largest = bits > 0 ? (1 << bits) - 1 : 0;
    std::vector<int32_t> table(static_cast<size_t>(2 * largest + 1));
    for (int32_t i = 0; i <= 2 * largest; ++i) {
        table[static_cast<size_t>(i)] = std::min(i, largest);
    }
    return table;
}

// Maps an 8-bit level to its channel bits, already in place within the pixel. For mask 0xF800,
// level 255 gives 0xF800 and level 128 gives 31868 (0x7C7C), which the final AND cuts to 0x7800.
// The 32-bit product does not wrap for masks up to 0x01010101, which covers 0xFF0000.
void FillLookup(int32_t (&table)[256], uint32_t mask) {
    for (uint32_t i = 0; i < 256; ++i) {
        table[i] = static_cast<int32_t>((i * mask / 255u) & mask);
    }
}

}  // namespace

// Divides both values by their greatest common divisor, found with Euclid's algorithm. For 640 and
// 480 the remainders are 160 and then 0, so the divisor is 160 and the ratio 4:3. Signs are kept,
// and a single zero works: 0 and 480 give 0:1.
void ReduceRatio(int32_t out[2], int32_t a, int32_t b) {
    // With both values zero the divisor would be zero as well, so the ratio is fixed at 1:1.
    if (a == 0 && b == 0) {
        out[0] = 1;
        out[1] = 1;
        return;
    }
    // Widened to 64 bits because the absolute value of the smallest int32_t does not fit in 32.
    int64_t x = std::llabs(int64_t{a});
    int64_t y = std::llabs(int64_t{b});
    while (y != 0) {
        const int64_t rest = x % y;
        x = y;
        y = rest;
    }
    out[0] = static_cast<int32_t>(a / x);
    out[1] = static_cast<int32_t>(b / x);
}

DDInterface::DDInterface(DDInterfaceHost* app, Platform::DisplayDriver* driver)
    : m_pApp(app),
      m_pDriver(driver),
      m_pD3DInterface(std::make_unique<D3DInterface>(this)),
      m_pBliter(std::make_unique<hxBliter>()) {}

// The lock is a local, so it is released before the members, the mutex among them, are destroyed.
// ReleaseAll runs first because it still uses the 3-D layer and the blitter that are reset after
// it.
DDInterface::~DDInterface() {
    std::lock_guard lock(m_CritSect);
    ReleaseAll();
    m_pD3DTester.reset();
    m_pD3DInterface.reset();
    m_pBliter.reset();
    // Images the application still holds outlive their display: they keep
    // their surfaces but can make no new ones.
    for (DDImage* image : m_SurfaceImages) {
        image->m_pDDInterface = nullptr;
    }
    m_SurfaceImages.clear();
}

const char* DDInterface::ResultToString(int code) {
    switch (code) {
        case RESULT_OK: return "RESULT_OK";
        case RESULT_FAIL: return "RESULT_FAIL";
        case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
        case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
        case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
        case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
        case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
        default: return "RESULT_UNKNOWN";
    }
}

// Returns true on failure, so callers write the error path inside the if. Success leaves
// m_sLastError alone, which means it can still hold the text of an earlier failure.
bool DDInterface::CheckResult(HRESULT result, const char* operation) {
    if (!Platform::Failed(result)) {
        return false;
    }
    m_sLastError = FormatString("%s: %s", operation, DirectXErrorName(result).c_str());
    return true;
}

ImageHost* DDInterface::GetImageHost() const {
    return m_pApp != nullptr ? m_pApp->GetImageHost() : nullptr;
}

bool DDInterface::IsUsualChannelOrder() {
    // Relaxed order is enough because the flag stands alone; no other data is published through
    // it.
    return gUsualChannelOrder.load(std::memory_order_relaxed);
}

// m_hWnd is a plain pointer and may outlive its window, so the lifetime token decides whether it
// can be used. An empty token, as set for a null window, counts as expired too.
Platform::Window* DDInterface::LiveWindow() const {
    return m_WindowLifetime.expired() ? nullptr : m_hWnd;
}

// Can be called again at any time to rebuild the display. An early return leaves whatever was
// already made in place with m_bReady false; the next Init or the destructor releases it. The
// application pointer must not be null here, unlike in GetImageHost.
int DDInterface::Init(Platform::Window* window, bool windowed) {
    std::lock_guard lock(m_CritSect);
    m_bReady = false;
    ReleaseAll();
    m_hWnd = window;
    m_WindowLifetime = window != nullptr ? window->LifetimeToken() : std::weak_ptr<const void>();
    const DDAppSettings app = m_pApp->GetDisplaySettings();

    // The driver's display object serves as the version-7 object; its
    // version-1 interface is the same object, so that query cannot fail.
    HRESULT created = m_pDriver != nullptr ? m_pDriver->CreateDisplay(m_pDD7) : Platform::DDERR_NODIRECTDRAWHW;
    // A driver that reports success without delivering an object is treated as a failure, since
    // m_pDD is dereferenced from here on.
    if (Platform::Succeeded(created) && !m_pDD7) {
        created = Platform::DDERR_GENERIC;
    }
    if (CheckResult(created, "DirectDrawCreateEx")) {
        m_pDD7.reset();
        return RESULT_DD_CREATE_FAIL;
    }
    // A non-owning alias of the object held by m_pDD7; ReleaseAll clears the two together.
    m_pDD = m_pDD7.get();

    // The capability test runs once, and only with a 3-D layer to test for.
    if (!m_pD3DTester && m_pD3DInterface && (app.m_bTest3D || app.m_bForce3D)) {
        m_pD3DTester = m_pD3DInterface->CreateTester();
        if (m_pD3DTester) {
            m_pD3DTester->SetVideoMemoryThresholds(app.m_iMinVidMemory3D, app.m_iRecVidMemory3D);
            m_pD3DTester->Run(window, m_pDD7.get());
            // Has to be settled before any surface is made, because m_bIs3D selects the
            // capabilities of the primary and draw surfaces. A test without the force setting does
            // not change the flag here.
            if (app.m_bForce3D) {
                m_bIs3D = true;
            }
            if (m_pD3DTester->IsNewConfiguration()) {
                m_pApp->OnNew3DConfiguration();
            }
        }
    }

    m_iDrawWidth = app.m_iWidth;
    m_iDrawHeight = app.m_iHeight;
    ReduceRatio(m_DrawRatio, m_iDrawWidth, m_iDrawHeight);
    const Platform::Size desktop = m_pDD->GetDesktopSize();
    m_iDesktopWidth = desktop.width;
    m_iDesktopHeight = desktop.height;
    ReduceRatio(m_DesktopRatio, m_iDesktopWidth, m_iDesktopHeight);
    // Starting values only: both mode-specific setups replace the display size and the screen
    // rectangle, and the full-screen one also replaces the display ratio.
    m_iDisplayWidth = m_iDrawWidth;
    m_iDisplayHeight = m_iDrawHeight;
    m_DisplayRatio[0] = m_DrawRatio[0];
    m_DisplayRatio[1] = m_DrawRatio[1];
    m_ScreenRect = Rect(0, 0, m_iDrawWidth, m_iDrawHeight);
    m_iModeBits = app.m_iFullScreenBitDepth;
    m_bWindowedSetup = windowed;
    m_bCursorAreaSaved = false;
    m_FrontFrame = Platform::Rect{};
    DebugPrintf("Application requests %4lu x %4lu [%2d:%2d]\n", TraceSize(m_iDrawWidth), TraceSize(m_iDrawHeight),
                m_DrawRatio[0], m_DrawRatio[1]);

    // Both setups read the sizes, ratios and mode depth stored above, and the full-screen one may
    // still change the draw width, so the draw buffer is traced only afterwards.
    const int surfaces = windowed ? InitWindowed(app) : InitFullScreen(app);
    if (surfaces != RESULT_OK) {
        return surfaces;
    }
    DebugPrintf("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", TraceSize(m_iDrawWidth), TraceSize(m_iDrawHeight),
                m_DrawRatio[0], m_DrawRatio[1]);

    ReadRefreshRate();
    if (const int cursor = CreateCursorAreas(); cursor != RESULT_OK) {
        return cursor;
    }
    if (const int format = ReadScreenFormat(); format != RESULT_OK) {
        return format;
    }
    // Applies the flag kept from an earlier call and builds the screen image, which ReleaseAll had
    // dropped. It needs the draw surface to exist already.
    SetDrawToVideoMemory(m_bVideoMemoryDraw);

    if (m_bIs3D) {
        if (!m_pD3DInterface) {
            m_sLastError = "3D init error: no Direct3D layer";
            return RESULT_3D_INIT_FAIL;
        }
        if (!m_pD3DInterface->InitFromDisplay(*this)) {
            m_sLastError = "3D init error: " + m_pD3DInterface->GetErrorText();
            return RESULT_3D_INIT_FAIL;
        }
    }
    if (!windowed) {
        m_pBliter->Init(*this);
    }
    // Counts completed setups only; a failed Init does not change it.
    ++m_iSetupCount;
    m_bReady = true;
    return RESULT_OK;
}

// With 3-D on, the surface goes to video memory as a render target; otherwise it lives in system
// memory. The raw result is returned so that each caller can log it under its own operation name.
HRESULT DDInterface::CreateDrawSurface() {
    Platform::SurfaceDesc desc;
    desc.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT;
    desc.caps = m_bIs3D ? Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_VIDEOMEMORY | Platform::DDSCAPS_3DDEVICE
                        : Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_SYSTEMMEMORY;
    // Clamped at zero because a negative size would turn into a huge unsigned one.
    desc.width = static_cast<uint32_t>(std::max(m_iDrawWidth, 0));
    desc.height = static_cast<uint32_t>(std::max(m_iDrawHeight, 0));
    return CreateSurface(desc, m_pDrawSurface);
}

int DDInterface::InitWindowed(const DDAppSettings& app) {
    m_iDisplayWidth = app.m_iWindowWidth;
    m_iDisplayHeight = app.m_iWindowHeight;
    m_ScreenRect = Rect(0, 0, m_iDisplayWidth, m_iDisplayHeight);
    DebugPrintf("Window is            %4lu x %4lu [%2d:%2d]\n", TraceSize(m_iDisplayWidth),
                TraceSize(m_iDisplayHeight), m_DrawRatio[0], m_DrawRatio[1]);

    // A refused level shows in the surface creation that follows.
    m_pDD->SetCooperativeLevel(m_hWnd, Platform::DDSCL_NORMAL);

    Platform::SurfaceDesc primary;
    primary.flags = Platform::DDSD_CAPS;
    primary.caps = Platform::DDSCAPS_PRIMARYSURFACE | (m_bIs3D ? Platform::DDSCAPS_3DDEVICE : 0u);
    const HRESULT made = CreateSurface(primary, m_pPrimarySurface);
    // CreateSurface returns this code itself when the desktop is neither 16 nor 32 bits deep. It
    // is caught before CheckResult so the caller gets the specific colour-depth result.
    if (made == Platform::DDERR_INVALIDPIXELFORMAT) {
        return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckResult(made, "CreateSurface Windowed Primary")) {
        return RESULT_SURFACE_FAIL;
    }
    if (CheckResult(CreateDrawSurface(), "CreateSurface Windowed DrawSurface")) {
        return RESULT_SURFACE_FAIL;
    }

    std::shared_ptr<Platform::Clipper> clipper;
    if (CheckResult(m_pDD->CreateClipper(0, clipper), "CreateClipper Windowed")) {
        return RESULT_FAIL;
    }
    // The clipper confines output on the shared primary to the window's visible area. If it cannot
    // be bound to the window, setup carries on without one.
    if (Platform::Succeeded(clipper->SetHWnd(0, m_hWnd))) {
        m_pPrimarySurface->SetClipper(clipper);
    }
    return RESULT_OK;
}

int DDInterface::InitFullScreen(const DDAppSettings& app) {
    DebugPrintf("Desktop is           %4lu x %4lu [%2d:%2d]\n", TraceSize(m_iDesktopWidth),
                TraceSize(m_iDesktopHeight), m_DesktopRatio[0], m_DesktopRatio[1]);
    m_iDisplayWidth = m_iDesktopWidth;
    m_iDisplayHeight = m_iDesktopHeight;
    m_DisplayRatio[0] = m_DesktopRatio[0];
    m_DisplayRatio[1] = m_DesktopRatio[1];
    m_bFullScreenPresent = true;

    if (app.m_bFullScreenDesktopAspect) {
        // The draw surface fills the screen; unless the application widened
        // its logical width itself, the draw width follows the desktop aspect.
        m_DrawRatio[0] = m_DesktopRatio[0];
        m_DrawRatio[1] = m_DesktopRatio[1];
        if (!app.m_bAutoWidescreen && m_DrawRatio[1] != 0) {
            // On a 1920 x 1080 desktop the ratio is 16:9, so a 640 x 480 request becomes 16 * 480
            // / 9 = 853 wide. The height stays as requested.
            m_iDrawWidth = m_DrawRatio[0] * m_iDrawHeight / m_DrawRatio[1];
        }
        m_ScreenRect = Rect(0, 0, m_iDesktopWidth, m_iDesktopHeight);
    } else {
        // The picture keeps its aspect with equal bars left and right.
        const int32_t width =
            m_iDrawHeight != 0 ? static_cast<int32_t>(int64_t{m_iDesktopHeight} * m_iDrawWidth / m_iDrawHeight) : 0;
        // For a 640 x 480 request on 1920 x 1080 the width is 1080 * 640 / 480 = 1440, leaving
        // (1920 - 1440) / 2 = 240 pixels on each side.
        m_ScreenRect = Rect((m_iDesktopWidth - width) / 2, 0, width, m_iDesktopHeight);
    }
    DebugPrintf("Display is           %4lu x %4lu [%2d:%2d]\n", TraceSize(m_iDisplayWidth),
                TraceSize(m_iDisplayHeight), m_DisplayRatio[0], m_DisplayRatio[1]);

    // DirectDraw requires exclusive mode for the mode change and the flipping primary below, so
    // this comes first.
    if (CheckResult(m_pDD->SetCooperativeLevel(m_hWnd, Platform::DDSCL_FULLSCREEN | Platform::DDSCL_EXCLUSIVE),
                    "SetCooperativeLevel FullScreen")) {
        return RESULT_EXCLUSIVE_FAIL;
    }
    // No refresh rate is asked: the mode keeps the desktop's size and the
    // driver's default rate; only the depth may change.
    if (CheckResult(m_pDD->SetDisplayMode(static_cast<uint32_t>(m_iDesktopWidth),
                                          static_cast<uint32_t>(m_iDesktopHeight),
                                          static_cast<uint32_t>(m_iModeBits), 0, 0),
                    "SetDisplayMode FullScreen")) {
        return RESULT_DISPCHANGE_FAIL;
    }

    Platform::SurfaceDesc primary;
    primary.flags = Platform::DDSD_CAPS | Platform::DDSD_BACKBUFFERCOUNT;
    primary.backBufferCount = 1;
    primary.caps = Platform::DDSCAPS_PRIMARYSURFACE | Platform::DDSCAPS_FLIP | Platform::DDSCAPS_COMPLEX |
                   (m_bIs3D ? Platform::DDSCAPS_3DDEVICE : 0u);
    if (CheckResult(CreateSurface(primary, m_pPrimarySurface), "CreateSurface FullScreen Primary")) {
        return RESULT_SURFACE_FAIL;
    }
    // The back buffer was created as part of the flip chain, so it is fetched from the primary
    // rather than created separately.
    if (CheckResult(m_pPrimarySurface->GetAttachedSurface(Platform::DDSCAPS_BACKBUFFER, m_pSecondarySurface),
                    "GetAttachedSurface")) {
        m_pSecondarySurface.reset();
        return RESULT_SURFACE_FAIL;
    }
    // Both buffers are cleared so that neither shows leftover video memory, for instance in side
    // bars the picture does not cover.
    ClearSurface(*m_pPrimarySurface);
    ClearSurface(*m_pSecondarySurface);

    if (CheckResult(CreateDrawSurface(), "CreateSurface FullScreen DrawSurface")) {
        return RESULT_SURFACE_FAIL;
    }
    std::shared_ptr<Platform::Clipper> clipper;
    if (CheckResult(m_pDD->CreateClipper(0, clipper), "CreateClipper FullScreen")) {
        return RESULT_FAIL;
    }
    if (Platform::Succeeded(clipper->SetHWnd(0, m_hWnd))) {
        m_pPrimarySurface->SetClipper(clipper);
    }
    // Without page flipping, the surface GDI draws to has to be the visible one.
    if (!app.m_bUsePageFlipping) {
        m_pDD->FlipToGDISurface();
    }
    return RESULT_OK;
}

// Keeps the rate within 60 to 100 Hz and tells the application whenever it had to be replaced. 75
// Hz gives 13 ms a frame; 144 Hz becomes 100 Hz and 10 ms; a failed query or a rate of 0 becomes
// 60 Hz and 16 ms, which also keeps the division valid.
void DDInterface::ReadRefreshRate() {
    uint32_t hertz = 0;
    const HRESULT result = m_pDD->GetMonitorFrequency(hertz);
    // Capped before the cast, since a huge unsigned value would turn negative and be taken for a
    // slow rate.
    int32_t rate = static_cast<int32_t>(std::min<uint32_t>(hertz, 1000));
    if (Platform::Failed(result) || rate < 60) {
        rate = 60;
        m_pApp->SetVSyncPacingBroken();
    } else if (rate > 100) {
        rate = 100;
        m_pApp->SetVSyncPacingBroken();
    }
    m_iRefreshHz = rate;
    m_iFrameMillis = 1000 / rate;
}

std::unique_ptr<DDImage> DDInterface::MakeAttachedImage(const std::shared_ptr<Platform::Surface>& surface) {
    auto image = std::make_unique<DDImage>(this);
    image->AttachSurface(surface);
    image->SetAlphaFlags(false, false);
    return image;
}

int DDInterface::CreateCursorAreas() {
    Platform::SurfaceDesc desc;
    desc.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT;
    desc.caps = Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_SYSTEMMEMORY;
    desc.width = static_cast<uint32_t>(m_iCursorWidth);
    desc.height = static_cast<uint32_t>(m_iCursorHeight);
    if (CheckResult(CreateSurface(desc, m_pOldCursorArea), "CreateSurface OldCursorArea")) {
        return RESULT_SURFACE_FAIL;
    }
    if (CheckResult(CreateSurface(desc, m_pNewCursorArea), "CreateSurface NewCursorArea")) {
        return RESULT_SURFACE_FAIL;
    }
    m_pOldCursorAreaImage = MakeAttachedImage(m_pOldCursorArea);
    m_pNewCursorAreaImage = MakeAttachedImage(m_pNewCursorArea);
    return RESULT_OK;
}

int DDInterface::ReadScreenFormat() {
    if (!m_pPrimarySurface) {
        return RESULT_OK;
    }
    Platform::PixelFormat format;
    // Only 16 and 32 bits per pixel are supported; any other depth fails before the tables are
    // touched.
    if (Platform::Failed(m_pPrimarySurface->GetPixelFormat(format)) ||
        (format.bitCount != 16 && format.bitCount != 32)) {
        return RESULT_INVALID_COLORDEPTH;
    }
    SetPixelFormat(static_cast<int32_t>(format.bitCount), format.redMask, format.greenMask, format.blueMask);
    m_pRedSaturate = MakeSaturationTable(m_iRedWidth);
    m_pGreenSaturate = MakeSaturationTable(m_iGreenWidth);
    m_pBlueSaturate = MakeSaturationTable(m_iBlueWidth);
    FillLookup(m_iRedLookup, m_iRedMask);
    FillLookup(m_iGreenLookup, m_iGreenMask);
    FillLookup(m_iBlueLookup, m_iBlueMask);
    return RESULT_OK;
}

// Creates a surface and checks the primary's depth each time, so even an off-screen surface is
// refused when the primary is neither 16 nor 32 bits. On failure the output pointer is empty.
// Without a primary, the check is skipped and the channel-order flag keeps its value.
HRESULT DDInterface::CreateSurface(const Platform::SurfaceDesc& desc, std::shared_ptr<Platform::Surface>& out) {
    std::lock_guard lock(m_CritSect);
    out.reset();
    if (!m_pDD7) {
        return Platform::DDERR_NOTINITIALIZED;
    }
    const HRESULT result = m_pDD7->CreateSurface(desc, out);
    if (Platform::Failed(result)) {
        out.reset();
        return result;
    }
    // The primary being made counts as the primary.
    Platform::Surface* primary = m_pPrimarySurface.get();
    // Needed when the new primary is stored somewhere other than m_pPrimarySurface; when the
    // output is that member itself, the line above already sees it.
    if (primary == nullptr && (desc.caps & Platform::DDSCAPS_PRIMARYSURFACE) != 0) {
        primary = out.get();
    }
    Platform::PixelFormat format;
    if (primary != nullptr && Platform::Succeeded(primary->GetPixelFormat(format))) {
        // True when blue has the lowest bits and red the highest, as with masks 0x1F, 0x7E0 and
        // 0xF800.
        gUsualChannelOrder.store(format.blueMask < format.greenMask && format.greenMask < format.redMask,
                                 std::memory_order_relaxed);
        if (format.bitCount != 16 && format.bitCount != 32) {
            out.reset();
            return Platform::DDERR_INVALIDPIXELFORMAT;
        }
    }
    return result;
}

void DDInterface::SetDrawToVideoMemory(bool on) {
    std::lock_guard lock(m_CritSect);
    m_bVideoMemoryDraw = on;
    // The next frame comes from another surface: it is shown whole.
    m_FrontFrame = Platform::Rect{};
    if (!m_pDrawSurface) {
        // Not set up: the next Init applies the flag.
        return;
    }
    // Windowed mode has no back buffer, so one of draw size is made here, whichever way the flag
    // is set. In full screen the flip chain's back buffer is used instead.
    if (!m_pSecondarySurface) {
        Platform::SurfaceDesc desc;
        desc.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT;
        desc.caps = Platform::DDSCAPS_VIDEOMEMORY;
        desc.width = static_cast<uint32_t>(std::max(m_iDrawWidth, 0));
        desc.height = static_cast<uint32_t>(std::max(m_iDrawHeight, 0));
        if (Platform::Failed(CreateSurface(desc, m_pSecondarySurface))) {
            // Falls back to the draw surface, so the screen image below is not attached to an
            // empty pointer.
            m_bVideoMemoryDraw = false;
        }
    }
    m_pScreenImage.reset();
    m_pScreenImage = MakeAttachedImage(m_bVideoMemoryDraw ? m_pSecondarySurface : m_pDrawSurface);
    // Direct locking is turned off for the screen image exactly when it wraps the video-memory
    // surface.
    m_pScreenImage->m_bLockDisabled = m_bVideoMemoryDraw;
    m_pScreenImage->m_bInVideoMemory = m_bVideoMemoryDraw;
}

// Stores the bare pointer without owning the image. The destructor writes through each remaining
// entry, so an image must be removed before it is destroyed.
void DDInterface::AddImage(DDImage* image) {
    std::lock_guard lock(m_CritSect);
    m_SurfaceImages.insert(image);
}

void DDInterface::RemoveImage(DDImage* image) {
    std::lock_guard lock(m_CritSect);
    m_SurfaceImages.erase(image);
    // The image's textures go with it, whatever its image host does.
    if (m_pD3DInterface) {
        m_pD3DInterface->RemoveImage(image);
    }
}

// Releases in dependency order: the 3-D device, the images, the surfaces they wrap, the blitter
// and finally the display object. It can run repeatedly or after a partial Init, as empty pointers
// are skipped. The 3-D tester and the registered images are left alone, which is why the
// capability test is not repeated on the next Init.
void DDInterface::ReleaseAll() {
    std::lock_guard lock(m_CritSect);
    m_bReady = false;
    if (m_pD3DInterface) {
        m_pD3DInterface->ReleaseDevice();
    }
    m_pOldCursorAreaImage.reset();
    m_pNewCursorAreaImage.reset();
    m_pOldCursorArea.reset();
    m_pNewCursorArea.reset();
    m_pScreenImage.reset();
    m_pDrawSurface.reset();
    m_pSecondarySurface.reset();
    m_pPrimarySurface.reset();
    // The presenter's surfaces and device were made from the DirectDraw
    // object; they go before it.
    if (m_pBliter) {
        m_pBliter->Release();
    }
    if (m_pDD != nullptr) {
        // Leaves exclusive mode while the display object still exists. The window may already be
        // gone, so LiveWindow supplies null instead of a dangling pointer.
        m_pDD->SetCooperativeLevel(LiveWindow(), Platform::DDSCL_NORMAL);
    }
    m_pDD = nullptr;
    m_pDD7.reset();
}

}  // namespace Glim
