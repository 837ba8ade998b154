// The present path and the software cursor of the display.

#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/surface/DDInterfaceBliter.h"
#include "platform/window/Window.h"

namespace Glim {

using Platform::HRESULT;

namespace {

Platform::Rect ToPlatformRect(const Rect& rect) {
    return Platform::Rect::FromSize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

Platform::Rect Offset(Platform::Rect rect, Platform::Point by) {
    return Platform::Rect{rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

}  // namespace

bool DDInterface::Redraw(const Rect* dirty) {
    std::lock_guard lock(m_CritSect);
    if (!m_bReady) {
        return false;
    }
    m_bPresenting = true;
    if (m_bIs3D && m_pD3DInterface) {
        // A Direct3D call failed during the frame: 3-D goes off and the
        // application rebuilds the display in 2-D.
        if (!m_pD3DInterface->GetErrorText().empty()) {
            m_bPresenting = false;
            m_bIs3D = false;
            return false;
        }
        if (m_pD3DInterface->IsInScene()) {
            m_pD3DInterface->CloseScene();
        }
    }
    const DDAppSettings app = m_pApp->GetDisplaySettings();

    Platform::Rect source;
    Platform::Rect dest;
    if (dirty != nullptr && !m_bFullScreenPresent) {
        source = ToPlatformRect(*dirty);
        dest = source;
    } else {
        source = Platform::Rect::FromSize(0, 0, m_iDrawWidth, m_iDrawHeight);
        dest = ToPlatformRect(m_ScreenRect);
    }
    if (Platform::Window* window = LiveWindow()) {
        dest = Offset(dest, window->ClientToScreen(Platform::Point{0, 0}));
    }

    // Waits for any drawing still pending on the draw surface.
    Platform::SurfaceDesc drawDesc;
    if (Platform::Succeeded(
            m_pDrawSurface->Lock(nullptr, drawDesc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY))) {
        m_pDrawSurface->Unlock();
    }

    bool failed = false;
    if (m_bWindowedSetup) {
        const Platform::BltFx noEffects{};
        const bool waitForBlank = app.m_bWaitForVSync && !app.m_bSoftVSyncWindowed;
        HRESULT result;
        if (!m_bVideoMemoryDraw) {
            m_iCursorDrawnX = m_iCursorX.load();
            m_iCursorDrawnY = m_iCursorY.load();
            DrawCursor(m_pDrawSurface.get(), false);
            if (waitForBlank) {
                m_pDD->WaitForVerticalBlank(Platform::DDWAITVB_BLOCKBEGIN);
            }
            result = m_pPrimarySurface->Blt(&dest, m_pDrawSurface.get(), &source, Platform::DDBLT_WAIT, &noEffects);
            if (m_bCursorAreaSaved) {
                // The old area now holds what lies under the cursor on screen.
                RestoreCursorArea(m_pDrawSurface.get());
                m_bCursorAreaSaved = true;
            }
        } else {
            if (waitForBlank) {
                m_pDD->WaitForVerticalBlank(Platform::DDWAITVB_BLOCKBEGIN);
            }
            m_iCursorDrawnX = m_iCursorX.load();
            m_iCursorDrawnY = m_iCursorY.load();
            DrawCursor(m_pSecondarySurface.get(), false);
            result =
                m_pPrimarySurface->Blt(&dest, m_pSecondarySurface.get(), &source, Platform::DDBLT_WAIT, &noEffects);
        }
        failed = CheckResult(result, "Redraw Windowed");
    } else if (app.m_bUsePageFlipping && !app.m_bGdiSurfaceShown) {
        // With video-memory drawing the frame is already in the back buffer.
        if (!m_bVideoMemoryDraw) {
            if (m_pBliter->m_bActive) {
                // Only a drawn cursor puts anything but frames into the flipped surfaces.
                m_pBliter->PresentFlipped(m_pDrawSurface.get(), *m_pSecondarySurface, dest,
                                          m_pSoftCursorImage == nullptr);
            } else {
                m_pSecondarySurface->Blt(&dest, m_pDrawSurface.get(), &source, Platform::DDBLT_WAIT, nullptr);
            }
        }
        m_iCursorDrawnX = m_iCursorX.load();
        m_iCursorDrawnY = m_iCursorY.load();
        DrawCursor(m_pSecondarySurface.get(), true);
        const HRESULT result = m_pPrimarySurface->Flip(nullptr, Platform::DDFLIP_WAIT);
        m_bPresenting = false;
        return !CheckResult(result, "Redraw FullScreen Flip");
    } else {
        Platform::Surface* frame = m_bVideoMemoryDraw ? m_pSecondarySurface.get() : m_pDrawSurface.get();
        HRESULT result;
        if (m_pBliter->m_bActive) {
            Platform::Surface* shown = m_pBliter->Present(frame);
            result = m_pPrimarySurface->Blt(&dest, shown, &dest, Platform::DDBLT_WAIT, nullptr);
        } else {
            result = m_pPrimarySurface->Blt(&dest, frame, &source, Platform::DDBLT_WAIT, nullptr);
        }
        failed = CheckResult(result, "Redraw FullScreen Blt");
    }
    m_bPresenting = false;
    return !failed;
}

void DDInterface::SetCursorPos(int32_t x, int32_t y) {
    m_iCursorX = x;
    m_iCursorY = y;
    // A present in progress draws the cursor itself.
    if (m_bPresenting) {
        return;
    }
    std::lock_guard lock(m_CritSect);
    if (m_bCursorAreaSaved) {
        MoveCursor(m_pPrimarySurface.get(), x, y);
    } else {
        m_iCursorDrawnX = x;
        m_iCursorDrawnY = y;
        DrawCursor(m_pPrimarySurface.get(), true);
    }
}

void DDInterface::DrawCursor(Platform::Surface* /*target*/, bool /*onPrimary*/) {
    std::lock_guard lock(m_CritSect);
    // Without a cursor image there is nothing to draw and nothing under it
    // to save.
    m_bCursorAreaSaved = false;
}

void DDInterface::RestoreCursorArea(Platform::Surface* /*target*/) {
    std::lock_guard lock(m_CritSect);
    // Only a drawn cursor saves an area, and none is ever drawn.
    m_bCursorAreaSaved = false;
}

void DDInterface::MoveCursor(Platform::Surface* /*primary*/, int32_t /*x*/, int32_t /*y*/) {
    std::lock_guard lock(m_CritSect);
    m_bCursorAreaSaved = false;
}

}  // namespace Glim
