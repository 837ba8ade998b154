// The parallax layers of the layout manager and the screen geometry that
// converts between window and layout coordinates.

#include "engine/layout/hxLayoutManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"

namespace {

// Valid indexes are 0 to 13. Test before the cast to size_t, which would turn -1 into a huge
// subscript.
bool IsLayer(int i)
{
    return i >= 0 && i < hxLayoutManager::kLayerCount;
}

} // namespace

int hxScreenMarginX()
{
    Glim::GlimAppBase* app = g_pLayoutManager != nullptr ? g_pLayoutManager->GetApp() : nullptr;
    if (app == nullptr)
        return 0;
    return (app->m_iWidth - app->m_iContentWidth) / 2;
}

int hxMouseX()
{
    Glim::GlimAppBase* app = g_pLayoutManager != nullptr ? g_pLayoutManager->GetApp() : nullptr;
    if (app == nullptr || app->GetWidgetManager() == nullptr)
        return 0;
    // With a margin of 168, window x 168 becomes layout x 0, and points in the left margin come
    // out negative.
    return app->GetWidgetManager()->m_iLastMouseX - hxScreenMarginX();
}

int hxMouseY()
{
    Glim::GlimAppBase* app = g_pLayoutManager != nullptr ? g_pLayoutManager->GetApp() : nullptr;
    if (app == nullptr || app->GetWidgetManager() == nullptr)
        return 0;
    return app->GetWidgetManager()->m_iLastMouseY;
}

float hxLayoutManager::GetLayerOffsetX(int i) const
{
    return IsLayer(i) ? m_fLayerX[static_cast<size_t>(i)] : 0.0f;
}

float hxLayoutManager::GetLayerOffsetY(int i) const
{
    return IsLayer(i) ? m_fLayerY[static_cast<size_t>(i)] : 0.0f;
}

float hxLayoutManager::GetLayerScrollX(unsigned i) const
{
    // One comparison covers both ends, since a negative int passed as unsigned becomes a very
    // large number.
    return i < static_cast<unsigned>(kLayerCount) ? -m_fLayerX[i] : 0.0f;
}

void hxLayoutManager::GetLayerRect(hxRect* out, int i) const
{
    if (out != nullptr)
        *out = IsLayer(i) ? m_LayerRect[static_cast<size_t>(i)] : kDefaultLayerRect;
}

void hxLayoutManager::SetLayerRect(int i, const hxRect& rect)
{
    if (!IsLayer(i))
        return;
    hxRect& layer = m_LayerRect[static_cast<size_t>(i)];
    // An unchanged rectangle returns before the dirty marking, so resetting layers already at
    // their default marks nothing.
    if (layer == rect)
        return;
    layer = rect;
    // Every widget of the layer is clipped anew.
    if (m_pApp != nullptr && m_pApp->GetWidgetManager() != nullptr)
        m_pApp->GetWidgetManager()->MarkEverythingDirty();
}

void hxLayoutManager::ResetLayerRect(int i)
{
    SetLayerRect(i, kDefaultLayerRect);
}

void hxLayoutManager::ResetLayers()
{
    for (int i = 0; i < kLayerCount; ++i)
        SetLayerRect(i, kDefaultLayerRect);
}

void hxLayoutManager::ResetLayerOffsets()
{
    // Only the stored numbers change here. Unlike ScrollLayers, this does not call
    // ApplyAllPositions.
    m_fLayerX.fill(0.0f);
    m_fLayerY.fill(0.0f);
}

int hxLayoutManager::GetLayerWidth(int i)
{
    hxWidget* screen = FindWidget("Screen");
    if (screen == nullptr)
        return 0;
    std::string name = "Layer" + std::to_string(i) + "Width";
    // Clamping at zero also keeps GetWidestLayer's cast to unsigned from turning a negative width
    // into the widest one.
    return std::max(screen->GetInt(name.c_str()), 0);
}

int hxLayoutManager::GetWidestLayer()
{
    int widest = 0;
    unsigned widestWidth = 0;
    for (int i = 0; i < kLayerCount; ++i) {
        unsigned width = static_cast<unsigned>(GetLayerWidth(i));
        // Strictly greater, so equal widths keep the lowest index, and layer 0 is the answer when
        // every width is 0.
        if (width > widestWidth) {
            widest = i;
            widestWidth = width;
        }
    }
    return widest;
}

int hxLayoutManager::ContentWidth() const
{
    return m_pApp != nullptr ? m_pApp->m_iContentWidth : 1024;
}

int hxLayoutManager::GetScrollRange()
{
    const int widest = GetLayerWidth(GetWidestLayer());
    const int content = ContentWidth();
    return widest > content ? widest - content : 0;
}

void hxLayoutManager::ScrollLayers(float position)
{
    const int range = GetScrollRange();
    // NaN needs its own test: it fails every ordered comparison, would pass through std::min and
    // could end up in the layer offsets.
    if (std::isnan(position) || position < 0.0f)
        position = 0.0f;
    const float fraction =
        range > 0 ? std::min(position, static_cast<float>(range)) / static_cast<float>(range) : 0.0f;
    const int content = ContentWidth();
    for (int i = 0; i < kLayerCount; ++i) {
        const int width = GetLayerWidth(i);
        // Each layer moves by the same fraction of its own spare width, so narrower layers move
        // slower. With content 1024, a widest layer of 2024 and position 500, the fraction is 0.5:
        // the widest shifts by -500, one of 1224 by -100, and one of 1024 or less stays at 0.
        m_fLayerX[static_cast<size_t>(i)] =
            content < width ? -static_cast<float>(width - content) * fraction : 0.0f;
    }
    ApplyAllPositions();
}
