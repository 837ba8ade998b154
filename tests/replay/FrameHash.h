#pragma once

// A frame drawn whole from the application's widgets, hashed: what a player
// would see at that moment, comparable between two processes.

#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"

namespace TestSupport {

// FNV-1a over the draw surface's pixels after every widget is drawn again;
// 0 without a display.
inline uint64_t DrawnFrameHash(Glim::GlimAppBase& app)
{
    Glim::DDInterface* display = app.GetDDInterface();
    if (display == nullptr || !display->m_pDrawSurface)
        return 0;
    app.m_pWidgetManager->MarkEverythingDirty();
    (void)app.m_pWidgetManager->DrawDirtyWidgets();
    std::lock_guard lock(display->GetLock());
    // With the display's pointer cleared the draw surface reads like any
    // other surface.
    std::shared_ptr<Platform::Surface> surface = display->m_pDrawSurface;
    display->m_pDrawSurface.reset();
    uint64_t hash = 1469598103934665603ull;
    {
        Glim::DDImage image(display);
        image.AttachSurface(surface);
        const uint32_t* pixels = image.GetPixels();
        image.ReleaseSurface();
        if (pixels != nullptr) {
            const size_t count = static_cast<size_t>(image.mWidth) * static_cast<size_t>(image.mHeight);
            for (size_t i = 0; i < count; ++i) {
                // The alpha byte of a screen pixel is not shown.
                uint32_t pixel = image.mPixels[i] & 0xFFFFFFu;
                for (int byte = 0; byte < 3; ++byte, pixel >>= 8)
                    hash = (hash ^ (pixel & 0xFFu)) * 1099511628211ull;
            }
        }
    }
    display->m_pDrawSurface = std::move(surface);
    return hash;
}

} // namespace TestSupport
