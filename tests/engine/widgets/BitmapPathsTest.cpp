// One scene of bitmap widgets drawn on the software 3-D path (the display's
// screen image drawing through the 3-D layer on the software device) and on
// a memory image gives the same picture.
//
// Tolerance: the device blends with exact division by 255 and samples at
// pixel centres; the memory image blends in fixed point and its rasteriser
// weights a texel at a whole-pixel position by 254/256. A channel may differ
// by a few levels; a pixel drawn by one path and missed by the other, or a
// wrong frame, differs by far more. Edges of turned and distorted images may
// fall on either side of a pixel centre, so a few pixels may differ more.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/BitmapTestSupport.h"
#include "graphics/device3d/D3DTestSupport.h"
#include "graphics/surface/SurfaceTestSupport.h"

namespace BitmapTest {
namespace BitmapPathsCases {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kTolerance = 8;

std::vector<uint32_t> Gradient(int width, int height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                0xFF000000u | static_cast<uint32_t>(x * 255 / width) << 16 | static_cast<uint32_t>(y * 255 / height) << 8 | 0x60u;
    }
    return pixels;
}

// An opaque square with a translucent frame.
std::vector<uint32_t> Framed(int side, uint32_t rgb)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool edge = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
            pixels[static_cast<size_t>(y) * side + x] = (edge ? 0x80000000u : 0xFF000000u) | rgb;
        }
    }
    return pixels;
}

class BitmapPaths : public BitmapFixture {
protected:
    hxBitmapWidget* Add(const char* name, const char* image, int left, int top, int width, int height)
    {
        hxBitmapWidget* widget = Make(name);
        widget->SetProperty("Image", image, 0);
        widget->SetProperty("Left", std::to_string(left).c_str(), 0);
        widget->SetProperty("Top", std::to_string(top).c_str(), 0);
        widget->SetProperty("Width", std::to_string(width).c_str(), 0);
        widget->SetProperty("Height", std::to_string(height).c_str(), 0);
        m_widgets.push_back(widget);
        return widget;
    }
    void DrawAll(Glim::Image& target)
    {
        for (hxBitmapWidget* widget : m_widgets)
            Draw(*widget, target);
    }

    // The images belong to the rig's display: they go before it does.
    void TearDown() override
    {
        g_pImageCache = m_engineCache;
        m_cache.reset();
        m_rig.reset();
        m_plain.reset();
        BitmapFixture::TearDown();
    }

    std::vector<hxBitmapWidget*> m_widgets;
    std::unique_ptr<D3DTest::Rig> m_rig;
    std::unique_ptr<SurfaceTest::WindowedDisplay> m_plain;  // a screen image drawn without 3-D
};

TEST_F(BitmapPaths, ThreeDAndMemoryPathsAgree)
{
    m_rig = std::make_unique<D3DTest::Rig>(kWidth, kHeight);
    D3DTest::Rig& rig = *m_rig;
    ASSERT_EQ(rig.mInitResult, 0);
    m_loader->display = rig.mDisplay.get();
    m_loader->Add("back", kWidth, kHeight, Gradient(kWidth, kHeight));
    m_loader->Add("square", 24, 24, Framed(24, 0x3366CC));
    m_loader->Add("strip", 80, 10, Strip(10, 10, {FrameColour(0), FrameColour(1), FrameColour(2), FrameColour(3),
                                                 FrameColour(4), FrameColour(5), FrameColour(6), FrameColour(7)}));

    Add("background", "back", 0, 0, kWidth, kHeight);
    Add("plain", "square", 8, 8, 24, 24);
    Add("tinted", "square", 40, 8, 24, 24)->SetProperty("Color", "0xA0FF8040", 0);
    Add("rotated", "square", 72, 8, 24, 24)->SetProperty("Rotate", "30", 0);
    hxBitmapWidget* pivot = Add("pivot", "square", 8, 48, 24, 24);
    pivot->SetProperty("Rotate", "90", 0);
    pivot->SetProperty("RotateX", "6", 0);
    hxBitmapWidget* fade = Add("fade", "strip", 104, 8, 20, 20);
    fade->SetProperty("TileAnimFramesCount", "8", 0);
    fade->SetProperty("TileAnimFrameIndex", "2.5", 0);
    fade->SetProperty("GenerateTileFrames", "1", 0);
    hxBitmapWidget* distorted = Add("distorted", "square", 40, 48, 48, 48);
    distorted->SetProperty("Distortion1x", "0.2", 0);
    distorted->SetProperty("Distortion2y", "0.1", 0);
    distorted->SetProperty("AnimColor", "0xC0FFFFFF", 0);
    Add("scaled", "square", 104, 48, 24, 24)->SetProperty("Scale", "1.5", 0);

    // 3-D: the display's screen image.
    Glim::DDImage* screen = rig.mDisplay->m_pScreenImage.get();
    ASSERT_NE(screen, nullptr);
    DrawAll(*screen);
    const std::vector<uint32_t> threeD = rig.DrawSurfacePixels();

    // Memory: the same widgets, the same images.
    auto canvas = Canvas(kWidth, kHeight);
    DrawAll(*canvas);
    const uint32_t* memory = canvas->GetPixels();

    // Edges are left out of the comparison: the memory image's plain and
    // turned draws leave out the source's first and last columns and last
    // row and place texels half a pixel from where the device samples them,
    // so a one-pixel feature at an edge may land on either side. A turned,
    // scaled or distorted image is compared on its central part only.
    std::vector<bool> compared(static_cast<size_t>(kWidth) * kHeight, true);
    auto exclude = [&](int left, int top, int right, int bottom, bool borderOnly) {
        for (int y = std::max(0, top - 3); y < std::min(kHeight, bottom + 3); ++y) {
            for (int x = std::max(0, left - 3); x < std::min(kWidth, right + 3); ++x) {
                const bool border = x < left + 3 || x >= right - 3 || y < top + 3 || y >= bottom - 3;
                if (border || !borderOnly)
                    compared[static_cast<size_t>(y) * kWidth + x] = false;
            }
        }
    };
    for (hxBitmapWidget* widget : m_widgets) {
        const int left = static_cast<int>(widget->m_fX);
        const int top = static_cast<int>(widget->m_fY);
        const bool reshaped = widget->m_fRotate != 0 || widget->m_fScale != 1 || widget->HasDistortion() ||
                              widget->m_fRotateX != 0;
        if (reshaped) {
            // Room for the turn about the pivot and for the scale.
            const int grow = widget->GetWidth() / 4 + 2 * static_cast<int>(std::fabs(widget->m_fRotateX)) + 2;
            exclude(left - grow, top - grow, left + widget->GetWidth() + grow, top + widget->GetHeight() + grow, false);
            const int margin = 4;
            const int cx = left + widget->GetWidth() / 2 + static_cast<int>(widget->m_fRotateX);
            const int cy = top + widget->GetHeight() / 2;
            for (int y = cy - margin; y < cy + margin; ++y) {
                for (int x = cx - margin; x < cx + margin; ++x)
                    compared[static_cast<size_t>(y) * kWidth + x] = true;
            }
        } else {
            exclude(left, top, left + widget->GetWidth(), top + widget->GetHeight(), true);
        }
    }

    int checked = 0;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            if (!compared[i])
                continue;
            ++checked;
            const int difference = Distance(threeD[i], memory[i]);
            worst = std::max(worst, difference);
            ASSERT_LE(difference, kTolerance)
                << x << ", " << y << std::hex << ": 3-D " << threeD[i] << ", memory " << memory[i];
        }
    }
    RecordProperty("WorstChannelDifference", worst);
    EXPECT_GT(checked, kWidth * kHeight / 4);
    // The cross-fade and the distorted, tinted image inside.
    const std::pair<int, int> probes[] = {{114, 18}, {64, 72}};
    for (const auto& [x, y] : probes) {
        const size_t i = static_cast<size_t>(y) * kWidth + x;
        EXPECT_LE(Distance(threeD[i], memory[i]), kTolerance)
            << x << ", " << y << std::hex << ": 3-D " << threeD[i] << ", memory " << memory[i];
    }
}

// Black and white squares of one pixel, opaque.
std::vector<uint32_t> Checkerboard(int side)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            pixels[static_cast<size_t>(y) * side + x] = (x + y) % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
    }
    return pixels;
}

// Plain widgets at whole pixels show their pictures pixel for pixel on every
// destination; a widget between pixels is still sampled, so there black and
// white blend.
TEST_F(BitmapPaths, WholePixelWidgetsCopyTheirPicturesAndQuarterPixelsBlend)
{
    constexpr int kCanvasWidth = 64;
    constexpr int kCanvasHeight = 16;
    constexpr uint32_t kBackground = 0xFF3060A0u;
    struct Placed {
        int side;
        int left;
        int top;
    };
    const Placed sharp[] = {{5, 1, 2}, {6, 8, 3}, {7, 16, 1}, {8, 25, 4}};
    constexpr float kQuarterLeft = 36.25f;
    constexpr int kQuarterTop = 4;
    constexpr int kQuarterSide = 8;

    m_plain = std::make_unique<SurfaceTest::WindowedDisplay>(Platform::PixelFormatXrgb8888, kCanvasWidth, kCanvasHeight);
    ASSERT_EQ(m_plain->mInitResult, 0);
    m_rig = std::make_unique<D3DTest::Rig>(kCanvasWidth, kCanvasHeight);
    ASSERT_EQ(m_rig->mInitResult, 0);
    auto canvas = Canvas(kCanvasWidth, kCanvasHeight, kBackground);
    struct Target {
        const char* name;
        Glim::DDInterface* display;  // the pictures' display; null: memory images
        Glim::Image* image;
        std::function<std::vector<uint32_t>()> pixels;
    };
    const Target targets[] = {
        {"memory image", nullptr, canvas.get(),
         [&] { return std::vector<uint32_t>(canvas->GetPixels(), canvas->GetPixels() + kCanvasWidth * kCanvasHeight); }},
        {"screen image", m_plain->mDisplay.get(), m_plain->mDisplay->m_pScreenImage.get(),
         [&] {
             std::vector<uint32_t> raw = SurfaceTest::RawPixels(*m_plain->mDisplay->m_pScreenImage);
             for (uint32_t& pixel : raw)
                 pixel |= 0xFF000000u;
             return raw;
         }},
        {"3-D device", m_rig->mDisplay.get(), m_rig->mDisplay->m_pScreenImage.get(),
         [&] { return m_rig->DrawSurfacePixels(); }},
    };

    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        ASSERT_NE(target.image, nullptr);
        m_loader->display = target.display;
        const std::string suffix = std::string("_") + target.name;
        for (int side : {5, 6, 7, 8})
            m_loader->Add("check" + std::to_string(side) + suffix, side, side, Checkerboard(side));
        m_widgets.clear();
        for (const Placed& p : sharp) {
            const std::string name = "check" + std::to_string(p.side) + suffix;
            Add(name.c_str(), name.c_str(), p.left, p.top, p.side, p.side);
        }
        const std::string quarterName = "check" + std::to_string(kQuarterSide) + suffix;
        hxBitmapWidget* quarter = Add(("quarter" + suffix).c_str(), quarterName.c_str(), 0, kQuarterTop, kQuarterSide,
                                      kQuarterSide);
        quarter->SetProperty("Left", "36.25", 0);
        ASSERT_FLOAT_EQ(quarter->m_fX, kQuarterLeft);

        Glim::Graphics graphics(target.image);
        graphics.mColor = Glim::Color::FromArgb(kBackground);
        graphics.FillRect(0, 0, kCanvasWidth, kCanvasHeight);
        for (hxBitmapWidget* widget : m_widgets) {
            Glim::Graphics own(graphics);
            own.mTransX = widget->m_fX;
            own.mTransY = widget->m_fY;
            own.mLinearBlend = own.mIs3D;  // as the widget tree draws on the 3-D device
            widget->DrawContent(own);
        }
        const std::vector<uint32_t> pixels = target.pixels();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kCanvasWidth * kCanvasHeight));
        // The fill as this target makes it (surfaces keep the top bits of
        // each channel), from a corner no widget reaches.
        const uint32_t background = pixels.back();
        ASSERT_LE(Distance(background, kBackground), 1);

        for (const Placed& p : sharp) {
            const std::vector<uint32_t> board = Checkerboard(p.side);
            for (int y = p.top - 1; y <= p.top + p.side; ++y) {
                for (int x = p.left - 1; x <= p.left + p.side; ++x) {
                    const bool inside = x >= p.left && x < p.left + p.side && y >= p.top && y < p.top + p.side;
                    const uint32_t expected =
                        inside ? board[static_cast<size_t>(y - p.top) * p.side + (x - p.left)] : background;
                    ASSERT_EQ(pixels[static_cast<size_t>(y) * kCanvasWidth + x], expected)
                        << p.side << "x" << p.side << " at " << x << ", " << y;
                }
            }
        }
        // A quarter pixel to the right: every inner pixel mixes a black and a
        // white texel, neither of them wholly.
        for (int y = kQuarterTop; y < kQuarterTop + kQuarterSide - 1; ++y) {
            for (int x = 37; x < 36 + kQuarterSide - 1; ++x) {
                const uint32_t pixel = pixels[static_cast<size_t>(y) * kCanvasWidth + x];
                for (int shift : {16, 8, 0}) {
                    ASSERT_GT(Channel(pixel, shift), 16) << x << ", " << y << std::hex << ": " << pixel;
                    ASSERT_LT(Channel(pixel, shift), 239) << x << ", " << y << std::hex << ": " << pixel;
                }
            }
        }
    }
}

} // namespace
} // namespace BitmapTest
