#pragma once

// Shared by the stock-control tests: a font with fixed glyphs, pictures of
// memory images as rows of legend characters, and a manager fixture.
//
// Image and line draws of the memory image scale an opaque colour channel
// by 254/255 (255 becomes 254); fills keep it. The legends list the drawn
// values.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/fonts/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/memory/MemoryImage.h"

namespace ControlTest {

// Every byte from 32 up advances 4 pixels and is drawn as a 3 x 5 block
// standing on the baseline; control characters have no width and draw
// nothing. Ascent 6, height 8.
class BlockFont : public Glim::Font {
public:
    static constexpr int kAdvance = 4;

    BlockFont() {
        mAscent = 6;
        mHeight = 8;
    }
    int32_t StringWidth(std::string_view text) const override {
        int32_t width = 0;
        for (char c : text) {
            width += HasGlyph(c) ? kAdvance : 0;
        }
        return width;
    }
    void DrawString(Glim::Graphics& graphics, int32_t x, int32_t y, float, std::string_view text,
                    const Glim::Color& color, const Glim::Rect& clipRect) override {
        const int left = static_cast<int>(static_cast<float>(x) + graphics.mTransX);
        const int baseline = static_cast<int>(static_cast<float>(y) + graphics.mTransY);
        int advance = 0;
        for (char c : text) {
            if (!HasGlyph(c)) {
                continue;
            }
            const Glim::Rect glyph =
                Glim::Rect(left + advance, baseline - 5, 3, 5).Intersection(clipRect);
            if (glyph.mWidth > 0 && glyph.mHeight > 0) {
                graphics.mDestImage->FillRect(glyph, color, graphics.mDrawMode);
            }
            advance += kAdvance;
        }
    }
    std::unique_ptr<Glim::Font> Duplicate() const override { return std::make_unique<BlockFont>(*this); }

    static bool HasGlyph(char c) { return static_cast<unsigned char>(c) >= 32; }
};

using Legend = std::map<uint32_t, char>;

// The image as rows of characters, one per pixel, from the legend of
// 0xAARRGGBB words; a colour missing from the legend shows as '?'.
inline std::vector<std::string> Picture(Glim::MemoryImage& image, const Legend& legend) {
    std::vector<std::string> rows;
    const uint32_t* pixels = image.GetPixels();
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const auto it = legend.find(pixels[y * image.GetWidth() + x]);
            row += it != legend.end() ? it->second : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Draws the widget alone into a cleared image of its size, the way the
// manager would (context translated to the widget).
inline std::vector<std::string> Render(Glim::Widget& widget, const Legend& legend, uint32_t clear = 0xFF000000u) {
    std::unique_ptr<Glim::MemoryImage> image = Glim::MemoryImage::Create(widget.m_iWidth, widget.m_iHeight);
    std::fill_n(image->GetPixels(), image->PixelCount(), clear);
    image->PixelsChanged();
    Glim::Graphics graphics(image.get());
    widget.Draw(graphics);
    return Picture(*image, legend);
}

inline std::unique_ptr<Glim::MemoryImage> Filled(int width, int height, uint32_t pixel) {
    std::unique_ptr<Glim::MemoryImage> image = Glim::MemoryImage::Create(width, height);
    std::fill_n(image->GetPixels(), image->PixelCount(), pixel);
    image->PixelsChanged();
    return image;
}

inline void Place(Glim::Widget& widget, float x, float y, int width, int height) {
    widget.m_fX = x;
    widget.m_fY = y;
    widget.m_iWidth = width;
    widget.m_iHeight = height;
}

// Adds a widget to a manager for the lifetime of the object; declared after
// the widget, it takes the widget out again before the widget dies.
class Attach {
public:
    Attach(Glim::WidgetContainer& parent, Glim::Widget& widget) : mWidget(widget) { parent.AddChild(&widget); }
    ~Attach() {
        if (mWidget.m_pParent != nullptr) {
            mWidget.m_pParent->RemoveChild(&mWidget);
        }
    }
    Attach(const Attach&) = delete;
    Attach& operator=(const Attach&) = delete;

private:
    Glim::Widget& mWidget;
};

// A manager without an application on a 200 x 200 area.
class ManagerFixture : public ::testing::Test {
protected:
    ManagerFixture() { mManager.SetMouseRects(Glim::Rect(0, 0, 200, 200), Glim::Rect(0, 0, 200, 200)); }

    void Click(int x, int y, int clickCode = Glim::kClickLeft) {
        mManager.MouseMove(x, y);
        mManager.MouseDown(x, y, clickCode);
        mManager.MouseUp(x, y, clickCode);
    }

    Glim::WidgetManager mManager{nullptr};
};

}  // namespace ControlTest
