/*
 * Runs the full-screen path that scales the game's frame to the back buffer's size through a
 * textured quad. Init measures the display's secondary and draw surfaces, then builds a render
 * surface, a device that draws into it and a texture, in that order because each step needs
 * results of earlier ones. For each frame, Present either hands the frame straight back or has
 * Render refresh the texture and draw the quad, and reports which parts of the returned surface
 * are new. Fail and Release undo a set-up at whatever stage it has reached.
 */
#include "graphics/surface/DDInterfaceBliter.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "storage/Common.h"

namespace Glim {

namespace {

// The %lu in the traces needs an unsigned long, which need not be the same type as uint32_t, and
// variadic arguments are not converted to match.
unsigned long TraceSize(uint32_t value) {
    return static_cast<unsigned long>(value);
}

// A side of 600 or 800 gives 1024, and 1024 stays 1024. Zero or a negative side gives 1. The
// loop's limit also keeps the doubling far from overflow.
int32_t PowerOfTwoAtLeast(int32_t side) {
    for (int32_t power = 1; power <= 32768; power *= 2) {
        if (power >= side) {
            return power;
        }
    }
    return side;
}

}  // namespace

hxBliter::hxBliter() = default;

hxBliter::~hxBliter() {
    Release();
}

Platform::Size hxBliter::TextureSizeFor(int32_t width, int32_t height, bool nonPow2Textures) {
    if (nonPow2Textures) {
        return Platform::Size{width, height};
    }
    return Platform::Size{PowerOfTwoAtLeast(width), PowerOfTwoAtLeast(height)};
}

// The trace is printed before Release, and through "%s" so that a percent sign in a device's
// message is not read as a format.
void hxBliter::Fail(const char* trace) {
    DebugPrintf("%s", trace);
    Release();
}

// Starting with Release lets Init be called again on a presenter already in use. Without a
// DirectDraw object it ends silently, inactive and with no trace.
void hxBliter::Init(DDInterface& display) {
    Release();
    m_pDD7 = display.m_pDD7.get();
    if (m_pDD7 == nullptr) {
        return;
    }

    Platform::SurfaceDesc secondary;
    if (!display.m_pSecondarySurface || Platform::Failed(display.m_pSecondarySurface->GetSurfaceDesc(secondary))) {
        Fail("hxBliter: Unable to query size of secondary surface.\n");
        return;
    }
    m_iSecondaryWidth = static_cast<int32_t>(secondary.width);
    m_iSecondaryHeight = static_cast<int32_t>(secondary.height);
    DebugPrintf("hxBliter: Secondary draw surface is %4lu x %4lu\n", TraceSize(secondary.width),
                TraceSize(secondary.height));

    Platform::SurfaceDesc draw;
    if (!display.m_pDrawSurface || Platform::Failed(display.m_pDrawSurface->GetSurfaceDesc(draw))) {
        Fail("hxBliter: Unable to query size of game drawsurface surface.\n");
        return;
    }
    m_iRenderWidth = static_cast<int32_t>(draw.width);
    m_iRenderHeight = static_cast<int32_t>(draw.height);
    DebugPrintf("hxBliter: Render surface is %4lu x %4lu\n", TraceSize(draw.width), TraceSize(draw.height));

    Platform::SurfaceDesc render;
    render.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT;
    render.caps = Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_VIDEOMEMORY | Platform::DDSCAPS_3DDEVICE;
    render.width = secondary.width;
    render.height = secondary.height;
    if (Platform::Failed(m_pDD7->CreateSurface(render, m_pSurface)) || !m_pSurface) {
        Fail("hxBliter: Unable to create drawSurface");
        return;
    }
    // The size read back serves only the trace, yet a failed query still abandons the set-up.
    Platform::SurfaceDesc actual;
    if (Platform::Failed(m_pSurface->GetSurfaceDesc(actual))) {
        Fail("hxBliter: Unable to query size of secondary surface.\n");
        return;
    }
    DebugPrintf("hxBliter: actual drawsurface is %4lu x %4lu\n", TraceSize(actual.width), TraceSize(actual.height));

    // The rest is Direct3D: without the 3-D layer the presenter stays off.
    if (!display.m_pD3DInterface) {
        Fail("hxBliter: Unable to query D3D interface");
        return;
    }
    std::string failure;
    m_pDevice = display.m_pD3DInterface->CreatePresenterDevice(*m_pDD7, *m_pSurface, failure);
    if (!m_pDevice) {
        Fail(failure.c_str());
        return;
    }

    // The device must exist by now, since it decides whether sizes are rounded: an 800 x 600 frame
    // gets a texture of that size or one of 1024 x 1024.
    const Platform::Size texture =
        TextureSizeFor(m_iRenderWidth, m_iRenderHeight, m_pDevice->HasNonPow2Textures());
    m_iTextureWidth = texture.width;
    m_iTextureHeight = texture.height;
    DebugPrintf("hxBliter: Texture is %4lu x %4lu\n", TraceSize(static_cast<uint32_t>(texture.width)),
                TraceSize(static_cast<uint32_t>(texture.height)));

    Platform::SurfaceDesc textureDesc;
    textureDesc.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT | Platform::DDSD_PIXELFORMAT;
    textureDesc.caps = Platform::DDSCAPS_TEXTURE | Platform::DDSCAPS_VIDEOMEMORY;
    textureDesc.caps2 = Platform::DDSCAPS2_HINTDYNAMIC;
    textureDesc.width = static_cast<uint32_t>(texture.width);
    textureDesc.height = static_cast<uint32_t>(texture.height);
    textureDesc.pixelFormat = Platform::PixelFormatArgb8888;
    if (Platform::Failed(m_pDD7->CreateSurface(textureDesc, m_pTexture)) || !m_pTexture) {
        Fail("hxBliter: Unable to create texture surface.\n");
        return;
    }

    SetViewport(m_iSecondaryWidth, m_iSecondaryHeight);
    m_pDevice->Clear(0xff000070u);
    // Set last, so Render draws nothing until every surface and the device exist.
    m_bActive = true;
}

void hxBliter::SetViewport(int32_t width, int32_t height) {
    if (m_pDevice) {
        m_pDevice->SetViewport(width, height);
    }
}

// The parts are cleared first, so an early return reports nothing drawn instead of the previous
// frame's list.
void hxBliter::Render(Platform::Surface* drawSurface, const std::vector<Platform::Rect>* changed) {
    m_drawnParts.clear();
    if (!m_bActive || drawSurface == nullptr) {
        return;
    }
    Platform::Surface* texels = m_pTexture.get();
    if (SamplesFrame(*drawSurface)) {
        // Copying the frame into the texture would only set its alpha.
        texels = drawSurface;
        // The texture misses this frame, so a later frame that goes through it must be copied
        // whole.
        m_bTextureFilled = false;
    } else {
        // Changes the texture has not seen count as everything.
        if (!m_bTextureFilled) {
            // This also reaches the draw call below, so the whole quad is redrawn and not just the
            // listed parts.
            changed = nullptr;
        }
        UpdateTexture(*drawSurface, changed);
    }
    SetViewport(m_iSecondaryWidth, m_iSecondaryHeight);
    // The half-texel offsets line texel centres up with the device's pixel
    // centres.
    const float textureWidth = static_cast<float>(m_iTextureWidth);
    const float textureHeight = static_cast<float>(m_iTextureHeight);
    // For an 800 x 600 frame in a 1024 x 1024 texture, u runs from 0.5/1024 to 800.5/1024 and v
    // from 0.5/1024 to 600.5/1024. The span is exactly the frame's share of the texture, so the
    // unused texels beyond it are not stretched onto the screen.
    const std::vector<Platform::Rect>* drawn = m_pDevice->DrawTexturedQuad(
        texels, static_cast<float>(m_iSecondaryWidth), static_cast<float>(m_iSecondaryHeight),
        0.5f / textureWidth, 0.5f / textureHeight, (static_cast<float>(m_iRenderWidth) + 0.5f) / textureWidth,
        (static_cast<float>(m_iRenderHeight) + 0.5f) / textureHeight, changed);
    if (drawn != nullptr) {
        m_drawnParts = *drawn;
    } else {
        m_drawnParts.assign(1, Platform::Rect::FromSize(0, 0, m_iSecondaryWidth, m_iSecondaryHeight));
    }
}

// The quad's coordinates are computed from the texture's size, so the frame can stand in only if
// both sizes agree. A texture rounded up to powers of two therefore rules this out unless the
// frame already has such sides. A failed description query falls back to copying.
bool hxBliter::SamplesFrame(Platform::Surface& frame) const {
    Platform::SurfaceDesc desc;
    return m_iTextureWidth == m_iRenderWidth && m_iTextureHeight == m_iRenderHeight &&
           Platform::Succeeded(frame.GetSurfaceDesc(desc)) && desc.pixelFormat == Platform::PixelFormatXrgb8888 &&
           static_cast<int32_t>(desc.width) == m_iRenderWidth && static_cast<int32_t>(desc.height) == m_iRenderHeight;
}

void hxBliter::UpdateTexture(Platform::Surface& drawSurface, const std::vector<Platform::Rect>* changed) {
    const Platform::Rect frame = Platform::Rect::FromSize(0, 0, m_iRenderWidth, m_iRenderHeight);
    const Platform::Rect whole[] = {frame};
    // Null and an empty list differ: null selects the whole frame, an empty list selects no parts.
    // The span only borrows its rectangles, which live until the blit returns.
    const std::span<const Platform::Rect> parts =
        changed != nullptr ? std::span<const Platform::Rect>(*changed) : std::span<const Platform::Rect>(whole);
    // Converted as the whole frame is; a failed copy leaves the texture
    // behind the frame, and the next present copies all of it.
    m_bTextureFilled =
        Platform::Succeeded(m_pTexture->BltParts(&frame, &drawSurface, &frame, Platform::DDBLT_WAIT, parts));
}

Platform::Surface* hxBliter::Present(Platform::Surface* frame, const std::vector<Platform::Rect>* changed,
                                     std::vector<Platform::Rect>& shown) {
    // With both at 800 x 600 the frame itself is returned and no device is needed. With an 800 x
    // 600 frame and a 1024 x 768 back buffer, the quad is drawn and the parts are given in
    // render-surface pixels.
    if (m_iSecondaryWidth == m_iRenderWidth && m_iSecondaryHeight == m_iRenderHeight) {
        if (changed != nullptr) {
            shown = *changed;
        } else {
            shown.assign(1, Platform::Rect::FromSize(0, 0, m_iRenderWidth, m_iRenderHeight));
        }
        return frame;
    }
    Render(frame, changed);
    shown = m_drawnParts;
    // Null if the presenter is inactive, in which case the list of shown parts is empty too.
    return GetSurface();
}

// Can run at any stage of set-up and more than once, as resetting an empty pointer does nothing.
// The device goes before the surface it draws into. The measured sizes are kept until the next
// Init overwrites them.
void hxBliter::Release() {
    m_bTextureFilled = false;
    m_drawnParts.clear();
    m_pDevice.reset();
    m_pTexture.reset();
    m_pSurface.reset();
    m_pDD7 = nullptr;
    m_bActive = false;
}

}  // namespace Glim
