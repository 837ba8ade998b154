#pragma once

// Helpers shared by the stock controls' sources; not for other folders.

#include <memory>

#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/fonts/SysFont.h"

namespace Glim::StockControls {

// The face the stock controls ask for; the platform substitutes its default
// face when it is not installed.
inline constexpr const char* kDefaultFace = "Arial Unicode MS";

// The application of the widget's tree, else the process-wide one; may be null.
inline GlimAppBase* AppOf(const Widget& widget) {
    if (widget.m_pManager != nullptr && widget.m_pManager->m_pApp != nullptr) {
        return widget.m_pManager->m_pApp;
    }
    return gGlimAppBase;
}

inline std::unique_ptr<Font> MakeDefaultFont(const Widget& widget, int pointSize, int charSet) {
    return std::make_unique<SysFont>(AppOf(widget), kDefaultFace, pointSize, charSet);
}

// Whether the application window has input focus; true outside a tree.
inline bool AppHasFocus(const Widget& widget) {
    return widget.m_pManager == nullptr || widget.m_pManager->m_bHasFocus;
}

}  // namespace Glim::StockControls
