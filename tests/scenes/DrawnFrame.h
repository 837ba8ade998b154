#pragma once

// A frame of the whole widget tree drawn into memory, the frame the game
// shows, and the pixels a widget's own picture has, for tests of what lies
// over what.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../replay/FrameHash.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/images/hxImageCache.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/display/Display.h"

namespace SceneTest {

// The whole tree drawn once into memory, window coordinates.
class DrawnFrame {
public:
    explicit DrawnFrame(Glim::WidgetManager& manager) : m_Canvas(nullptr)
    {
        m_Canvas.Resize(manager.m_iWidth, manager.m_iHeight);
        Glim::Image* screen = manager.GetDrawImage();
        manager.SetDrawImage(&m_Canvas);
        manager.MarkEverythingDirty();
        (void)manager.DrawDirtyWidgets();
        manager.SetDrawImage(screen);
    }
    uint32_t At(int x, int y) { return m_Canvas.GetPixels()[static_cast<size_t>(y) * m_Canvas.mWidth + x] | 0xFF000000u; }
    // Every pixel, row by row, opaque.
    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(m_Canvas.mWidth) * m_Canvas.mHeight);
        for (int y = 0; y < m_Canvas.mHeight; ++y)
            for (int x = 0; x < m_Canvas.mWidth; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    }

private:
    Glim::MemoryImage m_Canvas;
};

// The frame as the player sees it: the whole tree drawn by the game's own
// frame and its present, whose hook paints over the tree, read back from the
// display's draw surface.
class ShownFrame {
public:
    explicit ShownFrame(GameTest::TestGameApp& app)
    {
        const bool draw = app.m_bDraw;
        app.m_bDraw = true;
        app.m_pWidgetManager->MarkEverythingDirty();
        app.m_bForcePresent = true;
        m_bDrawn = app.DrawFrame();
        app.m_bDraw = draw;
        m_Surface = TestSupport::ReadDrawSurface(app);
    }
    bool Drawn() const { return m_bDrawn && !m_Surface.pixels.empty(); }
    int Width() const { return m_Surface.width; }
    int Height() const { return m_Surface.height; }
    uint32_t At(int x, int y) const
    {
        return m_Surface.pixels[static_cast<size_t>(y) * m_Surface.width + x] | 0xFF000000u;
    }

private:
    bool m_bDrawn = false;
    TestSupport::SurfacePixels m_Surface;
};

// Colours a few steps apart at most: drawing may round a channel.
inline bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (d < -8 || d > 8)
            return false;
    }
    return true;
}

// The pixel the widget's own picture has at a layout point, opaque; 0 when
// it has no picture or the point lies outside it.
inline uint32_t OwnPixel(hxWidget* widget, int x, int y)
{
    std::string image;
    if (widget != nullptr)
        widget->GetProperty("Image", image);
    if (image.empty())
        return 0;
    Glim::DDImage* picture = g_pImageCache->GetImage(image);
    const int u = x - static_cast<int>(widget->GetLeft());
    const int v = y - static_cast<int>(widget->GetTop());
    if (picture == nullptr || u < 0 || v < 0 || u >= picture->mWidth || v >= picture->mHeight)
        return 0;
    return picture->GetPixels()[static_cast<size_t>(v) * picture->mWidth + u] | 0xFF000000u;
}

// How many pixels of `box`'s rectangle in `frame` are not the plain colour
// `ground`'s picture has at the box's corner: 0 when nothing but the plain
// ground lies under the box (no other widget, no drawn label).
template <class Frame>
int PixelsOffPlainGround(const Frame& frame, hxWidget* box, hxWidget* ground)
{
    const int left = static_cast<int>(box->GetLeft());
    const int top = static_cast<int>(box->GetTop());
    const uint32_t plain = OwnPixel(ground, left, top);
    int off = 0;
    for (int y = top; y < top + box->GetHeight(); ++y)
        for (int x = left; x < left + box->GetWidth(); ++x)
            off += plain != 0 && Near(frame.At(x, y), plain) ? 0 : 1;
    return off;
}

// The frame that reaches the window: the game's own frame drawn and
// presented, read back from the test display. Points are the widget tree's:
// the game runs 1024 wide in a window of its own size.
class PresentedFrame {
public:
    explicit PresentedFrame(GameTest::TestGameApp& app)
    {
        ShownFrame drawn(app);
        if (!drawn.Drawn() || app.m_pMemoryDriver == nullptr)
            return;
        const Platform::Size size = app.m_pMemoryDriver->PresentedSize();
        if (size.width != 1024 || size.height != 768)
            return;
        m_Pixels = app.m_pMemoryDriver->PresentedPixels();
    }
    bool Drawn() const { return !m_Pixels.empty(); }
    uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= 1024 || y >= 768 || m_Pixels.empty())
            return 0;
        return m_Pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)] | 0xFF000000u;
    }

private:
    std::vector<uint32_t> m_Pixels;
};

struct FrameBox {
    int left;
    int top;
    int width;
    int height;
};

// The box a widget's framework rectangle covers on the window.
inline FrameBox BoxOf(hxWidget* widget)
{
    if (widget == nullptr)
        return {0, 0, 0, 0};
    Glim::Widget* glim = widget->GetGlimWidget();
    float left = 0.0f;
    float top = 0.0f;
    for (Glim::WidgetContainer* node = glim; node != nullptr; node = node->m_pParent) {
        left += node->m_fX;
        top += node->m_fY;
    }
    return {static_cast<int>(left), static_cast<int>(top), glim->m_iWidth, glim->m_iHeight};
}

// How many of 25 points spread over the widget's box (a 5 x 5 grid inside
// it) show its own picture, stretched to the box, in the frame: about all
// where the picture is drawn plainly, about none where it is not drawn.
inline int PicturePoints(const PresentedFrame& frame, hxWidget* widget)
{
    std::string image;
    if (widget != nullptr)
        widget->GetProperty("Image", image);
    Glim::DDImage* picture = image.empty() || g_pImageCache == nullptr ? nullptr : g_pImageCache->GetImage(image);
    if (picture == nullptr || picture->mWidth <= 0 || picture->mHeight <= 0)
        return 0;
    const FrameBox box = BoxOf(widget);
    int shown = 0;
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 5; ++i) {
            const int u = (2 * i + 1) * picture->mWidth / 10;
            const int v = (2 * j + 1) * picture->mHeight / 10;
            const int x = box.left + (2 * i + 1) * box.width / 10;
            const int y = box.top + (2 * j + 1) * box.height / 10;
            const uint32_t own =
                picture->GetPixels()[static_cast<size_t>(v) * static_cast<size_t>(picture->mWidth) + static_cast<size_t>(u)] |
                0xFF000000u;
            shown += Near(frame.At(x, y), own) ? 1 : 0;
        }
    }
    return shown;
}

// The pixels of `box` (those outside `skip`) that two frames show
// differently, beyond rounding.
inline int PixelsChanged(const PresentedFrame& before, const PresentedFrame& after, const FrameBox& box,
                         const FrameBox& skip = {0, 0, 0, 0})
{
    int changed = 0;
    for (int y = box.top; y < box.top + box.height; ++y) {
        for (int x = box.left; x < box.left + box.width; ++x) {
            if (x >= skip.left && x < skip.left + skip.width && y >= skip.top && y < skip.top + skip.height)
                continue;
            changed += Near(before.At(x, y), after.At(x, y)) ? 0 : 1;
        }
    }
    return changed;
}

// While it lives, every looping animation stands on its first frame, so
// that two frames taken apart show the same wherever nothing but loops
// moved; then they run on.
class LoopsHeldStill {
public:
    LoopsHeldStill()
    {
        if (g_pAnimationManager == nullptr)
            return;
        for (const auto& [name, container] : g_pAnimationManager->GetRegistry()) {
            if (container != nullptr && container->IsPlaying() && container->loop) {
                m_Held.emplace_back(name, container->speed);
                container->speed = 0.0f;
            }
        }
    }
    ~LoopsHeldStill()
    {
        if (g_pAnimationManager == nullptr)
            return;
        for (const auto& [name, speed] : m_Held)
            if (hxAnimationContainer* container = g_pAnimationManager->Find(name.c_str()))
                container->speed = speed;
    }
    LoopsHeldStill(const LoopsHeldStill&) = delete;
    LoopsHeldStill& operator=(const LoopsHeldStill&) = delete;

private:
    std::vector<std::pair<std::string, float>> m_Held;
};

} // namespace SceneTest
