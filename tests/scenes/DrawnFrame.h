#pragma once

// A frame of the whole widget tree drawn into memory, the frame the game
// shows, and the pixels a widget's own picture has, for tests of what lies
// over what.

#include <cstdint>
#include <string>
#include <vector>

#include "../replay/FrameHash.h"
#include "engine/images/hxImageCache.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameTestSupport.h"
#include "graphics/surface/DDImage.h"
#include "graphics/memory/MemoryImage.h"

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

} // namespace SceneTest
