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

// The parts of the screen rectangle `dest` that the changed parts of the
// frame `source` land on: moved, or stretched and rounded outwards with a
// pixel more for the pixels that take a neighbour.
std::vector<Platform::Rect> ScreenParts(const DirtyRegion& changed, const Platform::Rect& source,
                                        const Platform::Rect& dest) {
    std::vector<Platform::Rect> parts;
    const bool same = source.Width() == dest.Width() && source.Height() == dest.Height();
    auto lower = [](int64_t value, int64_t to, int64_t from) {
        return static_cast<int32_t>((value * to) / from - 1);
    };
    auto upper = [](int64_t value, int64_t to, int64_t from) {
        return static_cast<int32_t>((value * to + from - 1) / from + 1);
    };
    for (const Rect& rect : changed.Rects()) {
        const Platform::Rect part = ToPlatformRect(rect);
        if (same) {
            parts.push_back(Offset(part, Platform::Point{dest.left - source.left, dest.top - source.top}));
            continue;
        }
        if (source.Width() <= 0 || source.Height() <= 0) {
            continue;
        }
        const Platform::Rect mapped{
            dest.left + lower(part.left - source.left, dest.Width(), source.Width()),
            dest.top + lower(part.top - source.top, dest.Height(), source.Height()),
            dest.left + upper(part.right - source.left, dest.Width(), source.Width()),
            dest.top + upper(part.bottom - source.top, dest.Height(), source.Height())};
        parts.push_back(mapped.Intersect(dest));
    }
    std::erase_if(parts, [](const Platform::Rect& part) { return part.IsEmpty(); });
    return parts;
}

// The same parts as rectangles of the frame, for the presenter.
std::vector<Platform::Rect> FrameParts(const DirtyRegion& changed) {
    std::vector<Platform::Rect> parts;
    for (const Rect& rect : changed.Rects()) {
        parts.push_back(ToPlatformRect(rect));
    }
    return parts;
}

}  // namespace

bool DDInterface::DrawsIntoFlippedBuffer() const {
    return m_bReady && m_bVideoMemoryDraw && !m_bWindowedSetup && m_pApp != nullptr &&
           m_pApp->GetDisplaySettings().m_bUsePageFlipping;
}

bool DDInterface::Redraw(const DirtyRegion* dirty) {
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

    const Platform::Rect source = Platform::Rect::FromSize(0, 0, m_iDrawWidth, m_iDrawHeight);
    Platform::Rect dest = ToPlatformRect(m_ScreenRect);
    if (Platform::Window* window = LiveWindow()) {
        dest = Offset(dest, window->ClientToScreen(Platform::Point{0, 0}));
    }
    // Only what changed is copied while the front still holds the last
    // frame where this one goes; otherwise all of it is.
    if (m_FrontFrame != dest) {
        dirty = nullptr;
    }
    // What changed of the frame, and where on the screen it lands.
    const Rect frame(0, 0, m_iDrawWidth, m_iDrawHeight);
    DirtyRegion changed;
    if (dirty != nullptr) {
        changed = *dirty;
        changed.ClipTo(frame);
    } else {
        changed.Add(frame);
    }
    const std::vector<Platform::Rect> framePartsList = FrameParts(changed);
    const std::vector<Platform::Rect>* frameParts = dirty != nullptr ? &framePartsList : nullptr;
    const std::vector<Platform::Rect> parts = ScreenParts(changed, source, dest);

    // Waits for any drawing still pending on the draw surface.
    Platform::SurfaceDesc drawDesc;
    if (Platform::Succeeded(
            m_pDrawSurface->Lock(nullptr, drawDesc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY))) {
        m_pDrawSurface->Unlock();
    }

    // The surface the screen rectangle takes the frame of `frameSurface`
    // from, its rectangle there and the parts of the screen that changed:
    // the presenter's render surface when it is active, else the frame.
    std::vector<Platform::Rect> shownParts;
    Platform::Rect shownFrom;
    auto shownSurface = [&](Platform::Surface* frameSurface) {
        if (m_pBliter->m_bActive) {
            shownFrom = dest;
            return m_pBliter->Present(frameSurface, frameParts, shownParts);
        }
        shownFrom = source;
        shownParts = parts;
        return frameSurface;
    };

    bool failed = false;
    const bool pageFlipping = !m_bWindowedSetup && app.m_bUsePageFlipping && !app.m_bGdiSurfaceShown;
    if (m_bWindowedSetup) {
        const bool waitForBlank = app.m_bWaitForVSync && !app.m_bSoftVSyncWindowed;
        HRESULT result;
        if (!m_bVideoMemoryDraw) {
            m_iCursorDrawnX = m_iCursorX.load();
            m_iCursorDrawnY = m_iCursorY.load();
            DrawCursor(m_pDrawSurface.get(), false);
            if (waitForBlank) {
                m_pDD->WaitForVerticalBlank(Platform::DDWAITVB_BLOCKBEGIN);
            }
            result = m_pPrimarySurface->BltParts(&dest, m_pDrawSurface.get(), &source, Platform::DDBLT_WAIT, parts);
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
                m_pPrimarySurface->BltParts(&dest, m_pSecondarySurface.get(), &source, Platform::DDBLT_WAIT, parts);
        }
        failed = CheckResult(result, "Redraw Windowed");
    } else if (pageFlipping && (m_bVideoMemoryDraw || m_pSoftCursorImage != nullptr)) {
        // The frame was drawn into the back buffer, or a cursor goes over it
        // there: the back buffer is flipped.
        std::vector<Platform::Rect> flipped = parts;
        if (!m_bVideoMemoryDraw) {
            // The back buffer holds the frame before the last one with the
            // cursor over it: all of it is replaced.
            Platform::Surface* from = shownSurface(m_pDrawSurface.get());
            flipped.assign(1, dest);
            m_pSecondarySurface->BltParts(&dest, from, &shownFrom, Platform::DDBLT_WAIT, flipped);
        }
        m_iCursorDrawnX = m_iCursorX.load();
        m_iCursorDrawnY = m_iCursorY.load();
        DrawCursor(m_pSecondarySurface.get(), true);
        const HRESULT result = m_pPrimarySurface->FlipChanged(nullptr, Platform::DDFLIP_WAIT, flipped);
        // The front now holds what the back buffer held.
        m_FrontFrame = Platform::Rect{};
        m_bPresenting = false;
        return !CheckResult(result, "Redraw FullScreen Flip");
    } else {
        // Frames go onto the front. With page flipping this stands for the
        // flip: ours exchanges two pictures in memory and shows the new
        // front, which keeps no picture from tearing, and while nothing but
        // frames goes into the flipped surfaces the front shows the same
        // picture when only what changed is copied onto it. The back buffer
        // would take each change twice (it holds the frame before the last
        // one) and the flip would copy it once more.
        Platform::Surface* frameSurface = m_bVideoMemoryDraw ? m_pSecondarySurface.get() : m_pDrawSurface.get();
        Platform::Surface* from = shownSurface(frameSurface);
        const HRESULT result = m_pPrimarySurface->BltParts(&dest, from, &shownFrom, Platform::DDBLT_WAIT, shownParts);
        failed = CheckResult(result, pageFlipping ? "Redraw FullScreen Flip" : "Redraw FullScreen Blt");
    }
    m_FrontFrame = failed ? Platform::Rect{} : dest;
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
