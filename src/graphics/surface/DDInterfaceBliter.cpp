#include "graphics/surface/DDInterfaceBliter.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "storage/Common.h"

namespace Glim {

namespace {

unsigned long TraceSize(uint32_t value) {
    return static_cast<unsigned long>(value);
}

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

void hxBliter::Fail(const char* trace) {
    DebugPrintf("%s", trace);
    Release();
}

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
    m_bActive = true;
}

void hxBliter::SetViewport(int32_t width, int32_t height) {
    if (m_pDevice) {
        m_pDevice->SetViewport(width, height);
    }
}

void hxBliter::Render(Platform::Surface* drawSurface) {
    m_drawnBefore.swap(m_drawnRows);
    m_drawnRows.clear();
    if (!m_bActive || drawSurface == nullptr) {
        return;
    }
    UpdateTexture(*drawSurface);
    SetViewport(m_iSecondaryWidth, m_iSecondaryHeight);
    // The half-texel offsets line texel centres up with the device's pixel
    // centres.
    const float textureWidth = static_cast<float>(m_iTextureWidth);
    const float textureHeight = static_cast<float>(m_iTextureHeight);
    const std::span<const uint8_t> drawn = m_pDevice->DrawTexturedQuad(
        m_pTexture.get(), static_cast<float>(m_iSecondaryWidth), static_cast<float>(m_iSecondaryHeight),
        0.5f / textureWidth, 0.5f / textureHeight, (static_cast<float>(m_iRenderWidth) + 0.5f) / textureWidth,
        (static_cast<float>(m_iRenderHeight) + 0.5f) / textureHeight, m_changedRows);
    m_drawnRows.assign(drawn.begin(), drawn.end());
}

void hxBliter::UpdateTexture(Platform::Surface& drawSurface) {
    const Platform::Rect frame = Platform::Rect::FromSize(0, 0, m_iRenderWidth, m_iRenderHeight);
    m_changedRows.clear();
    Platform::SurfaceDesc desc;
    if (Platform::Failed(drawSurface.Lock(&frame, desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY))) {
        m_previousFrame.clear();
        m_pTexture->Blt(&frame, &drawSurface, &frame, Platform::DDBLT_WAIT, nullptr);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(m_iRenderWidth) * desc.pixelFormat.BytesPerPixel();
    const size_t rows = static_cast<size_t>(m_iRenderHeight);
    const auto* pixels = static_cast<const uint8_t*>(desc.surface);
    const bool whole = m_previousFrame.size() != rowBytes * rows;
    if (whole) {
        m_previousFrame.resize(rowBytes * rows);
    } else {
        m_changedRows.assign(static_cast<size_t>(m_iTextureHeight), 0);
    }
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t* row = pixels + y * static_cast<size_t>(desc.pitch);
        uint8_t* kept = m_previousFrame.data() + y * rowBytes;
        if (whole || std::memcmp(row, kept, rowBytes) != 0) {
            std::memcpy(kept, row, rowBytes);
            if (!whole) {
                m_changedRows[y] = 1;
            }
        }
    }
    drawSurface.Unlock();

    if (whole) {
        if (Platform::Failed(m_pTexture->Blt(&frame, &drawSurface, &frame, Platform::DDBLT_WAIT, nullptr))) {
            m_previousFrame.clear();
        }
        return;
    }
    // Each run of changed rows is one blit, converted as the whole frame is.
    for (int32_t top = 0; top < m_iRenderHeight;) {
        if (m_changedRows[static_cast<size_t>(top)] == 0) {
            ++top;
            continue;
        }
        int32_t bottom = top + 1;
        while (bottom < m_iRenderHeight && m_changedRows[static_cast<size_t>(bottom)] != 0) {
            ++bottom;
        }
        const Platform::Rect band{0, top, m_iRenderWidth, bottom};
        if (Platform::Failed(m_pTexture->Blt(&band, &drawSurface, &band, Platform::DDBLT_WAIT, nullptr))) {
            // The texture no longer follows the kept frame.
            m_previousFrame.clear();
            m_changedRows.clear();
            return;
        }
        top = bottom;
    }
}

Platform::Surface* hxBliter::Present(Platform::Surface* frame) {
    m_iFlipsInARow = 0;
    if (m_iSecondaryWidth == m_iRenderWidth && m_iSecondaryHeight == m_iRenderHeight) {
        return frame;
    }
    Render(frame);
    return GetSurface();
}

void hxBliter::PresentFlipped(Platform::Surface* frame, Platform::Surface& backBuffer, const Platform::Rect& dest,
                              bool onlyFramesFlipped) {
    const int32_t flips = m_iFlipsInARow;
    Platform::Surface* shown = Present(frame);
    const size_t rows = static_cast<size_t>(m_iSecondaryHeight);
    const bool partial = onlyFramesFlipped && flips >= 2 && shown == GetSurface() && m_drawnRows.size() == rows &&
                         m_drawnBefore.size() == rows;
    if (!partial) {
        if (Platform::Failed(backBuffer.Blt(&dest, shown, &dest, Platform::DDBLT_WAIT, nullptr))) {
            return;
        }
        m_iFlipsInARow = onlyFramesFlipped && shown == GetSurface() ? flips + 1 : 0;
        return;
    }
    // Runs of rows drawn by this present or the one before, within dest.
    const int32_t top = std::clamp(dest.top, 0, m_iSecondaryHeight);
    const int32_t bottom = std::clamp(dest.bottom, 0, m_iSecondaryHeight);
    auto drawn = [&](int32_t y) {
        return m_drawnRows[static_cast<size_t>(y)] != 0 || m_drawnBefore[static_cast<size_t>(y)] != 0;
    };
    for (int32_t y = top; y < bottom;) {
        if (!drawn(y)) {
            ++y;
            continue;
        }
        int32_t end = y + 1;
        while (end < bottom && drawn(end)) {
            ++end;
        }
        const Platform::Rect band{dest.left, y, dest.right, end};
        if (Platform::Failed(backBuffer.Blt(&band, shown, &band, Platform::DDBLT_WAIT, nullptr))) {
            return;
        }
        y = end;
    }
    m_iFlipsInARow = flips + 1;
}

void hxBliter::Release() {
    m_previousFrame.clear();
    m_changedRows.clear();
    m_drawnRows.clear();
    m_drawnBefore.clear();
    m_iFlipsInARow = 0;
    m_pDevice.reset();
    m_pTexture.reset();
    m_pSurface.reset();
    m_pDD7 = nullptr;
    m_bActive = false;
}

}  // namespace Glim
