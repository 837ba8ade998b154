#pragma once

// A frame drawn whole from the application's widgets, hashed: what a player
// would see at that moment, comparable between two processes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "game/GameCursor.h"

namespace TestSupport {

// The display's draw surface as it stands, one pixel a 32-bit word, rows
// top down; empty without a display.
struct SurfacePixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

inline SurfacePixels ReadDrawSurface(Glim::GlimAppBase& app)
{
    SurfacePixels read;
    Glim::DDInterface* display = app.GetDDInterface();
    if (display == nullptr || !display->m_pDrawSurface)
        return read;
    std::lock_guard lock(display->GetLock());
    // With the display's pointer cleared the draw surface reads like any
    // other surface.
    std::shared_ptr<Platform::Surface> surface = display->m_pDrawSurface;
    display->m_pDrawSurface.reset();
    {
        Glim::DDImage image(display);
        image.AttachSurface(surface);
        const uint32_t* pixels = image.GetPixels();
        image.ReleaseSurface();
        if (pixels != nullptr) {
            read.width = image.mWidth;
            read.height = image.mHeight;
            read.pixels.assign(image.mPixels.get(), image.mPixels.get() + static_cast<size_t>(read.width) * read.height);
        }
    }
    display->m_pDrawSurface = std::move(surface);
    return read;
}

// FNV-1a over the draw surface's pixels after every widget is drawn again;
// 0 without a display.
inline uint64_t DrawnFrameHash(Glim::GlimAppBase& app)
{
    Glim::DDInterface* display = app.GetDDInterface();
    if (display == nullptr || !display->m_pDrawSurface)
        return 0;
    // The pointer stands at the mouse and shows only while the window has
    // the focus: no part of the state a run reached.
    std::vector<std::pair<hxWidget*, int>> pointers;
    for (int kind = 1; kind < TGameCursor::kKindCount && g_pLayoutManager != nullptr; ++kind) {
        if (hxWidget* pointer = g_pLayoutManager->FindWidget(GetPointerWidgetName(kind))) {
            pointers.emplace_back(pointer, pointer->GetInt("Visible"));
            pointer->SetInt("Visible", 0, 0);
        }
    }
    app.m_pWidgetManager->MarkEverythingDirty();
    (void)app.m_pWidgetManager->DrawDirtyWidgets();
    for (const auto& [pointer, visible] : pointers)
        pointer->SetInt("Visible", visible, 0);
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t pixel : ReadDrawSurface(app).pixels) {
        // The alpha byte of a screen pixel is not shown.
        pixel &= 0xFFFFFFu;
        for (int byte = 0; byte < 3; ++byte, pixel >>= 8)
            hash = (hash ^ (pixel & 0xFFu)) * 1099511628211ull;
    }
    return hash;
}

} // namespace TestSupport
