/*
 * Sets up a Direct3D 7 device on the display's draw surface, opens and closes scenes on it, and
 * keeps each image's textures in step with its pixels. InitFromDisplay must succeed before scenes
 * or textures can be made; it also publishes the device's texture limits and formats in the
 * globals below. PrepareTexture hangs a TextureSet on the image and records the image in
 * m_TexturedImages, so that ReleaseDevice can delete the sets before the device goes. Failures
 * passed to CheckError leave their text in gDirect3DErrorText and, when configured, in the
 * registry.
 */
#include "graphics/device3d/D3DInterface.h"

#include <bit>
#include <mutex>

#include "graphics/device3d/D3DPresenter.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/device3d/Test3D.h"
#include "platform/system/Registry.h"
#include "platform/window/Window.h"
#include "storage/Common.h"

namespace Glim {

// These limits describe the device most recently set up by InitFromDisplay; until then they hold
// the values given here.
int32_t gTextureMinWidth = 64;
int32_t gTextureMinHeight = 64;
int32_t gTextureMaxWidth = 64;
int32_t gTextureMaxHeight = 64;
int32_t gTextureMaxAspect = 0;
// Format codes combined with |, filled in by InitFromDisplay.
int32_t gTextureFormatsOffered = 0;
bool gFilterIsLinear = false;
std::string gDirect3DErrorText;
// Set when BeginScene has no device or cannot select its render target, and cleared by the next
// successful selection.
bool gRenderTargetLost = false;

namespace {

// The texture formats, their codes and their pixel formats.
struct FormatEntry {
    int32_t mCode;
    Platform::PixelFormat mFormat;
};
// Read in both directions: TextureFormatCode looks up the code for a format, MakeTextureSurface
// the format for a code.
constexpr FormatEntry kFormats[] = {
    {kTextureFormatA8R8G8B8, Platform::PixelFormatArgb8888},
    {kTextureFormatA4R4G4B4, Platform::PixelFormatArgb4444},
    {kTextureFormatR5G6B5, Platform::PixelFormatRgb565},
    {kTextureFormatPalettized, Platform::PixelFormatPal8},
};

}  // namespace

int32_t TextureFormatCode(const Platform::PixelFormat& format) {
    for (const FormatEntry& entry : kFormats) {
        if (entry.mFormat == format) {
            return entry.mCode;
        }
    }
    return kTextureFormatNone;
}

TextureLimits CurrentTextureLimits() {
    return TextureLimits{gTextureMinWidth, gTextureMinHeight, gTextureMaxWidth, gTextureMaxHeight, gTextureMaxAspect};
}

// A null driver selects the software one.
D3DInterface::D3DInterface(DDInterface* display, Platform::Direct3DDriver* driver)
    : m_pDisplay(display), m_Driver(driver != nullptr ? *driver : Platform::Direct3DDriver::Software()) {}

D3DInterface::~D3DInterface() {
    ReleaseDevice();
}

// Returns true on failure, so callers can leave with "if (CheckError(...)) return false". On
// success it leaves an earlier error text in place.
bool D3DInterface::CheckError(const char* operation, Platform::HRESULT result) {
    if (!Platform::Failed(result)) {
        return false;
    }
    gDirect3DErrorText = std::string(operation) + ": " + DirectXErrorName(result);
    // The application's registry writer writes nothing while its key is empty.
    if (m_Links.mRegistry != nullptr && !m_Links.mRegistryKey.empty()) {
        std::string key = m_Links.mRegistryKey;
        // Trailing separators would double the one added below: "Game\" gives
        // "SOFTWARE\Game\Test3D".
        while (!key.empty() && (key.back() == '\\' || key.back() == '/')) {
            key.pop_back();
        }
        (void)m_Links.mRegistry->WriteString(Platform::RegistryRoot::CurrentUser, "SOFTWARE\\" + key + "\\Test3D",
                                             "RuntimeError", gDirect3DErrorText);
    }
    return true;
}

bool D3DInterface::InitFromDisplay(DDInterface& display) {
    gDirect3DErrorText.clear();
    m_pDisplay = &display;
    m_pDD7 = display.m_pDD7.get();
    m_hWnd = display.m_hWnd;
    // Lets IsWindowMinimized find out that the window has gone before it follows m_hWnd.
    m_WindowLifetime = m_hWnd != nullptr ? m_hWnd->LifetimeToken() : std::weak_ptr<const void>();
    m_iDrawWidth = display.m_iDrawWidth;
    m_iDrawHeight = display.m_iDrawHeight;

    m_pDrawSurface7 = display.m_pDrawSurface;
    // No call is made here; a missing surface or DirectDraw object is turned into an error code so
    // that it is reported like the failures below.
    if (CheckError("Query DrawSurface",
                   m_pDrawSurface7 && m_pDD7 != nullptr ? Platform::DD_OK : Platform::DDERR_INVALIDOBJECT)) {
        return false;
    }
    Platform::SurfaceDesc surface;
    m_pDrawSurface7->GetSurfaceDesc(surface);
    DebugPrintf("D3D draw surface is %4lu x %4lu\n", static_cast<unsigned long>(surface.width),
                static_cast<unsigned long>(surface.height));

    if (CheckError("QueryInterface IID_IDirect3D7", m_Driver.CreateDirect3D(*m_pDD7, m_pD3D))) {
        return false;
    }
    if (CheckError("CreateDevice IID_IDirect3DHALDevice", m_pD3D->CreateDevice(m_pDrawSurface7.get(), m_pDevice))) {
        return false;
    }
    Platform::DeviceDesc caps;
    if (CheckError("", m_pDevice->GetCaps(caps))) {
        return false;
    }

    // A device that reports no maximum width gets fixed 64 x 64 textures with an aspect limit of
    // 1.
    if (caps.maxTextureWidth == 0) {
        gTextureMinWidth = gTextureMinHeight = gTextureMaxWidth = gTextureMaxHeight = 64;
        gTextureMaxAspect = 1;
    } else {
        // A reported minimum of 0 becomes 1, and maxima are capped at 1024, so 2048 is used as
        // 1024. An aspect ratio of 0 is taken as 65536, the same value as the cap.
        gTextureMinWidth = std::max<int32_t>(static_cast<int32_t>(caps.minTextureWidth), 1);
        gTextureMinHeight = std::max<int32_t>(static_cast<int32_t>(caps.minTextureHeight), 1);
        gTextureMaxWidth = static_cast<int32_t>(std::min<uint32_t>(caps.maxTextureWidth, 1024));
        gTextureMaxHeight = static_cast<int32_t>(std::min<uint32_t>(caps.maxTextureHeight, 1024));
        gTextureMaxAspect = caps.maxTextureAspectRatio == 0
                                ? 65536
                                : static_cast<int32_t>(std::min<uint32_t>(caps.maxTextureAspectRatio, 65536));
    }
    gFilterIsLinear = false;

    // If the enumeration fails the mask stays 0, which means no format is offered.
    gTextureFormatsOffered = 0;
    std::vector<Platform::PixelFormat> formats;
    if (Platform::Succeeded(m_pDevice->EnumTextureFormats(formats))) {
        for (const Platform::PixelFormat& format : formats) {
            gTextureFormatsOffered |= TextureFormatCode(format);
        }
    }
    // Palettized textures are used only where palette entries can carry alpha.
    if (!(caps.textureCaps & Platform::D3DPTEXTURECAPS_ALPHAPALETTE)) {
        gTextureFormatsOffered &= ~kTextureFormatPalettized;
    }

    // Negative sizes are raised to 0 before the cast; -1 would otherwise become 4294967295.
    m_Viewport = Platform::Viewport{0, 0, static_cast<uint32_t>(std::max(m_iDrawWidth, 0)),
                                    static_cast<uint32_t>(std::max(m_iDrawHeight, 0)), 0.0f, 1.0f};
    m_pDevice->SetViewport(m_Viewport);
    // Only the colour target is cleared, to opaque black; the depth and stencil arguments have no
    // effect without their flags.
    m_pDevice->Clear(0, nullptr, Platform::D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    return true;
}

bool D3DInterface::IsWindowMinimized() const {
    return m_hWnd != nullptr && !m_WindowLifetime.expired() && m_hWnd->IsMinimized();
}

// Opens a scene with a known render state. A minimized window is refused even while a scene is
// open, and that scene stays open. With a scene already open it returns true at once and leaves
// the current states alone.
bool D3DInterface::BeginScene() {
    if (IsWindowMinimized()) {
        return false;
    }
    if (m_bInScene) {
        return true;
    }
    if (!m_pDevice || Platform::Failed(m_pDevice->SetRenderTarget(m_pDrawSurface7.get(), 0))) {
        gRenderTargetLost = true;
        return false;
    }
    gRenderTargetLost = false;
    m_pDevice->SetViewport(m_Viewport);

    using namespace Platform;
    m_pDevice->BeginScene();
    // Ordinary alpha blending: a source with alpha 0.25 contributes a quarter of its colour and
    // leaves three quarters of what was there.
    m_pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    m_pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    // The state takes a DWORD holding the float's bits, here 0xBF000000; a numeric cast would pass
    // a different value.
    m_pDevice->SetRenderState(D3DRENDERSTATE_MIPMAPLODBIAS, std::bit_cast<uint32_t>(-0.5f));
    // Point sampling here has to agree with gFilterIsLinear, which is set to false below.
    m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    m_pDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    m_pDevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    m_pDevice->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    // With depth testing and writing off, later drawing simply covers earlier drawing.
    m_pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    m_pDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    m_pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);

    m_bInScene = true;
    gFilterIsLinear = false;
    return true;
}

// Does nothing when no scene is open, which lets ReleaseDevice call it unconditionally. Closing a
// scene also clears the last error text.
void D3DInterface::CloseScene() {
    if (!m_bInScene) {
        return;
    }
    if (m_pDevice) {
        m_pDevice->EndScene();
    }
    m_bInScene = false;
    gDirect3DErrorText.clear();
}

// The cast restores the real type so that the destructor runs. The image stays in
// m_TexturedImages; callers remove it themselves.
void D3DInterface::DeleteTextureSet(MemoryImage* image) {
    auto* set = static_cast<TextureSet*>(image->mTextureData);
    delete set;
    image->mTextureData = nullptr;
}

// The order matters: the scene is ended while the device exists, then the texture sets go, then
// the device, Direct3D and the surface. m_pDD7 is only borrowed from the display, so it is just
// forgotten.
void D3DInterface::ReleaseDevice() {
    CloseScene();
    for (MemoryImage* image : m_TexturedImages) {
        DeleteTextureSet(image);
    }
    m_TexturedImages.clear();
    m_pDevice.reset();
    m_pD3D.reset();
    m_pDrawSurface7.reset();
    m_pDD7 = nullptr;
}

// Returns null on any failure. Stage 0 is unbound first, so no earlier texture stays selected
// while the new one is created.
std::shared_ptr<Platform::Texture> D3DInterface::MakeTextureSurface(int32_t width, int32_t height,
                                                                    int32_t formatCode) {
    if (!m_pDevice || !m_pD3D || CheckError("SetTexture NULL", m_pDevice->SetTexture(0, nullptr))) {
        return nullptr;
    }
    Platform::SurfaceDesc desc;
    desc.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT | Platform::DDSD_PIXELFORMAT;
    desc.caps = Platform::DDSCAPS_TEXTURE;
    desc.caps2 = Platform::DDSCAPS2_D3DTEXTUREMANAGE;
    desc.width = static_cast<uint32_t>(std::max(width, 0));
    desc.height = static_cast<uint32_t>(std::max(height, 0));
    for (const FormatEntry& entry : kFormats) {
        if (entry.mCode == formatCode) {
            desc.pixelFormat = entry.mFormat;
        }
    }
    std::shared_ptr<Platform::Texture> texture;
    if (Platform::Failed(m_pD3D->CreateTexture(desc, texture))) {
        return nullptr;
    }
    return texture;
}

// Makes sure the image has textures matching its current pixels, building them on first use or
// after a change. Returns false if there is no device or no usable format resulted.
bool D3DInterface::PrepareTexture(MemoryImage* image) {
    if (image == nullptr || !m_pDevice) {
        return false;
    }
    auto* set = static_cast<TextureSet*>(image->mTextureData);
    const bool made = set == nullptr;
    const bool wantsPurge = image->mPurgePixels;
    if (made) {
        auto owned = std::make_unique<TextureSet>();
        set = owned.get();
        image->mTextureData = owned.release();
        // The display's lock guards m_TexturedImages; without a display there is no lock to take.
        if (m_pDisplay != nullptr) {
            std::lock_guard lock(m_pDisplay->GetLock());
            m_TexturedImages.insert(image);
        } else {
            m_TexturedImages.insert(image);
        }
    }
    // Any difference in size, change count or flags makes the tiles stale: a set built at change
    // count 3 is rebuilt once the image reaches 4.
    if (set->m_iFormatCode == kTextureFormatNone || set->m_iImageWidth != image->mWidth ||
        set->m_iImageHeight != image->mHeight || set->m_iChangeCount != image->mChangeCount ||
        set->m_iTileFlags != image->mTextureFlags) {
        set->BuildTiles(*image, *this);
    }
    // The pixels are dropped only after the first build has succeeded; after a failed one they are
    // still needed for another try.
    if (made && wantsPurge && set->m_iFormatCode != kTextureFormatNone) {
        image->PurgeBits();
    }
    return set->m_iFormatCode != kTextureFormatNone;
}

// Refuses textures that no longer match the image's size or change count, because they would
// return outdated pixels.
bool D3DInterface::ReadTexturesBack(MemoryImage* image, uint32_t* pixels) {
    if (image == nullptr || pixels == nullptr) {
        return false;
    }
    const auto* set = static_cast<const TextureSet*>(image->mTextureData);
    if (set == nullptr || set->m_iFormatCode == kTextureFormatNone || set->m_iChangeCount != image->mChangeCount ||
        set->m_iImageWidth != image->mWidth || set->m_iImageHeight != image->mHeight) {
        return false;
    }
    return set->ReadBack(*this, pixels);
}

// Must be called before a textured image is destroyed: m_TexturedImages holds plain pointers, and
// ReleaseDevice follows each of them. Erasing an image that was never recorded does nothing.
void D3DInterface::RemoveImage(MemoryImage* image) {
    if (image == nullptr) {
        return;
    }
    if (image->mTextureData != nullptr) {
        DeleteTextureSet(image);
    }
    if (m_pDisplay != nullptr) {
        std::lock_guard lock(m_pDisplay->GetLock());
        m_TexturedImages.erase(image);
    } else {
        m_TexturedImages.erase(image);
    }
}

// The tester gets the same driver and links as this object, so it probes the driver that will be
// used for drawing.
std::unique_ptr<D3DCapabilityTester> D3DInterface::CreateTester() {
    return std::make_unique<D3DTester>(m_Driver, m_Links);
}

std::unique_ptr<D3DPresenterDevice> D3DInterface::CreatePresenterDevice(Platform::Display& display,
                                                                        Platform::Surface& renderSurface,
                                                                        std::string& failure) {
    return MakeD3DPresenter(m_Driver, display, renderSurface, failure);
}

}  // namespace Glim
