// The bitmap widget's drawing, probed on memory images: colours, frames and
// cross-fades, the rotation pivot, the distortion mesh, motion-blur ghosts,
// hostile values; and its hit tests against masks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/widgets/BitmapTestSupport.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/device3d/D3DTestSupport.h"
#include "graphics/surface/SurfaceTestSupport.h"

namespace BitmapTest {
namespace BitmapDrawCases {

// Scaled, turned and meshed draws go through the rasteriser, which samples a
// texel at a whole-pixel position with a weight of 254/256 and blends in
// fixed point: a channel may be off by a few levels, never by a frame.
constexpr int kTolerance = 8;

// A memory image that counts the textured triangles drawn into it.
class TriangleRecorder final : public Glim::MemoryImage {
public:
    TriangleRecorder(int width, int height) { Resize(width, height); }
    void DrawTexturedTriangles(Glim::Image* image, const Glim::TriVertexTriangle* triangles, int32_t count,
                               const Glim::Rect& clip, const Glim::Color& color, int32_t drawMode, float offsetX,
                               float offsetY, bool smooth) override
    {
        batches.push_back(count);
        for (int32_t t = 0; t < count; ++t) {
            for (int i = 0; i < 3; ++i)
                vertices.push_back(triangles[t][i]);
        }
        Glim::MemoryImage::DrawTexturedTriangles(image, triangles, count, clip, color, drawMode, offsetX, offsetY,
                                                 smooth);
    }
    int Triangles() const
    {
        int total = 0;
        for (int count : batches)
            total += count;
        return total;
    }

    std::vector<int> batches;
    std::vector<Glim::TriVertex> vertices;
};

class BitmapDraw : public BitmapFixture {
protected:
    // A strip of 8 frames of 10 x 10 in FrameColour(k), on a 10 x 10 widget.
    hxBitmapWidget* StripWidget()
    {
        std::vector<uint32_t> colours;
        for (int k = 0; k < 8; ++k)
            colours.push_back(FrameColour(k));
        m_loader->Add("strip", 80, 10, Strip(10, 10, colours));
        hxBitmapWidget* widget = Make("strip");
        widget->SetProperty("Image", "strip", 0);
        widget->SetProperty("Width", "10", 0);
        widget->SetProperty("Height", "10", 0);
        widget->SetProperty("TileAnimFramesCount", "8", 0);
        return widget;
    }
};

TEST_F(BitmapDraw, ColourAndAnimationColourMultiply)
{
    m_loader->Add("white", 8, 8, Solid(8, 8, 0xFFFFFFFF));
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "white", 0);
    widget->SetProperty("Width", "8", 0);
    widget->SetProperty("Height", "8", 0);
    widget->SetProperty("Color", "0x80FFFFFF", 0);
    widget->SetProperty("AnimColor", "0x80FFFFFF", 0);
    auto canvas = Canvas(16, 16);
    Draw(*widget, *canvas);
    // 128 · 128 / 255 = 64 over black.
    EXPECT_LE(Distance(PixelAt(*canvas, 4, 4), 0xFF404040u), kTolerance) << std::hex << PixelAt(*canvas, 4, 4);
    EXPECT_EQ(PixelAt(*canvas, 12, 12), 0xFF000000u);

    // A tint multiplies the channels.
    widget->SetProperty("Color", "0xFFFF8000", 0);
    widget->SetProperty("AnimColor", "0xFFFFFFFF", 0);
    canvas = Canvas(16, 16);
    Draw(*widget, *canvas);
    EXPECT_LE(Distance(PixelAt(*canvas, 4, 4), 0xFFFF8000u), kTolerance);
}

TEST_F(BitmapDraw, WithoutAnImageTheRectangleIsFilled)
{
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Color", "0xFF000000", 0);
    widget->SetProperty("Width", "20", 0);
    widget->SetProperty("Height", "10", 0);
    auto canvas = Canvas(32, 32, 0xFFFFFFFF);
    Draw(*widget, *canvas);
    EXPECT_EQ(PixelAt(*canvas, 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(*canvas, 19, 9), 0xFF000000u);
    EXPECT_EQ(PixelAt(*canvas, 20, 9), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(*canvas, 5, 10), 0xFFFFFFFFu);
    // Alpha 0 draws nothing.
    widget->SetProperty("Color", "0x00FF0000", 0);
    Draw(*widget, *canvas);
    EXPECT_EQ(PixelAt(*canvas, 0, 0), 0xFF000000u);
}

TEST_F(BitmapDraw, FramesAndCrossFades)
{
    struct Case {
        const char* label;
        const char* index;
        const char* generate;
        const char* list;
        int current;
        int next;
        int firstAlpha;  // -1: opaque
        int secondAlpha; // 0: no second pass
    };
    const Case cases[] = {
        {"2.5 cross-fade", "2.5", "1", "", 2, 3, 127, 127},
        {"2.5 fade in over opaque", "2.5", "2", "", 2, 3, -1, 127},
        {"7.9 wraps to frame 0", "7.9", "2", "", 7, 0, -1, 229},
        {"list 5-7 at 4", "4.5", "2", "5-7", 6, 7, -1, 127},
        {"no blend", "3.75", "0", "", 3, 0, -1, 0},
        {"negative index: frame 0, no fraction", "-2.5", "1", "", 0, 1, -1, 0},
        {"list clamped to the frames", "0", "0", "12", 7, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hxBitmapWidget* widget = StripWidget();
        widget->SetProperty("TileAnimFrameIndex", c.index, 0);
        widget->SetProperty("GenerateTileFrames", c.generate, 0);
        widget->SetProperty("TileAnimFramesList", c.list, 0);
        auto canvas = Canvas(10, 10);
        Draw(*widget, *canvas);
        uint32_t expected = c.firstAlpha < 0 ? FrameColour(c.current) : Over(0xFF000000u, FrameColour(c.current), c.firstAlpha);
        if (c.secondAlpha > 0)
            expected = Over(expected, FrameColour(c.next), c.secondAlpha);
        EXPECT_LE(Distance(PixelAt(*canvas, 5, 5), expected), kTolerance)
            << std::hex << PixelAt(*canvas, 5, 5) << " " << expected;
        g_pLayoutManager->DeleteWidget("strip");
        m_app->ProcessDeferredDeletes();
    }
}

TEST_F(BitmapDraw, EasedCrossFadesKeepTheirEnds)
{
    // Frame 1 black, frame 2 white, over a white canvas, at fraction 0.25:
    // there each curve has a value of its own (at 0.5 all of them give 0.5).
    m_loader->Add("pair", 30, 10, Strip(10, 10, {0xFF808080u, 0xFF000000u, 0xFFFFFFFFu}));
    const float curves[] = {
        0.25f,          // 1, 2: straight
        0.18261719f,    // 3, 4: the fifth-degree polynomial
        0.14644661f,    // 5, 6: the sine
        0.10351563f,    // 7, 8: smootherstep
    };
    // Odd curves fade frame 1 out while frame 2 fades in; even ones lay
    // frame 2 over an opaque frame 1.
    auto expected = [](int generate, float eased) {
        const int second = static_cast<int>(255.0f * eased);
        const uint32_t first =
            generate % 2 == 1 ? Over(0xFFFFFFFFu, 0xFF000000u, static_cast<int>((1.0f - eased) * 255.0f)) : 0xFF000000u;
        return Over(first, 0xFFFFFFFFu, second);
    };
    for (int generate = 1; generate <= 8; ++generate) {
        SCOPED_TRACE(generate);
        hxBitmapWidget* widget = Make("pair");
        widget->SetProperty("Image", "pair", 0);
        widget->SetProperty("Width", "10", 0);
        widget->SetProperty("Height", "10", 0);
        widget->SetProperty("TileAnimFramesCount", "3", 0);
        widget->SetProperty("TileAnimFrameIndex", "1.25", 0);
        widget->SetProperty("GenerateTileFrames", std::to_string(generate).c_str(), 0);
        auto canvas = Canvas(10, 10, 0xFFFFFFFFu);
        Draw(*widget, *canvas);
        const uint32_t drawn = PixelAt(*canvas, 5, 5);
        const int own = (generate - 1) / 2;
        EXPECT_LE(Distance(drawn, expected(generate, curves[own])), kTolerance) << std::hex << drawn;
        // Nearer its own curve than any other.
        for (int other = 0; other < 4; ++other) {
            if (other == own)
                continue;
            EXPECT_LT(Distance(drawn, expected(generate, curves[own])),
                      Distance(drawn, expected(generate, curves[other])))
                << "curve " << other;
        }
        g_pLayoutManager->DeleteWidget("pair");
        m_app->ProcessDeferredDeletes();
    }
}

TEST_F(BitmapDraw, GridAndTurnedFrames)
{
    // 2 x 2 grid of 10 x 10 cells: frame 3 is the bottom right cell.
    std::vector<uint32_t> grid(20 * 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            grid[static_cast<size_t>(y) * 20 + x] = FrameColour((y / 10) * 2 + x / 10);
    }
    m_loader->Add("grid", 20, 20, grid);
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "grid", 0);
    widget->SetProperty("Width", "10", 0);
    widget->SetProperty("Height", "10", 0);
    widget->SetProperty("TileAnimFramesCount", "4", 0);
    widget->SetProperty("TileAnimFramesLineCount", "2", 0);
    widget->SetProperty("TileAnimFrameIndex", "3", 0);
    auto canvas = Canvas(10, 10);
    Draw(*widget, *canvas);
    EXPECT_LE(Distance(PixelAt(*canvas, 5, 5), FrameColour(3)), kTolerance);

    // A negative count: the frames of a 2-frame strip (20 x 10) turned a
    // quarter turn into a 10 x 10 widget.
    m_loader->Add("turned", 20, 10, Strip(10, 10, {FrameColour(0), FrameColour(1)}));
    widget->SetProperty("Image", "turned", 0);
    widget->SetProperty("TileAnimFramesCount", "-2", 0);
    widget->SetProperty("TileAnimFramesLineCount", "0", 0);
    widget->SetProperty("TileAnimFrameIndex", "1", 0);
    canvas = Canvas(10, 10);
    Draw(*widget, *canvas);
    EXPECT_LE(Distance(PixelAt(*canvas, 5, 5), FrameColour(1)), kTolerance);

    // Turned frames on a grid have no row count: the whole image, plain.
    widget->SetProperty("TileAnimFramesLineCount", "2", 0);
    widget->SetProperty("Width", "20", 0);
    canvas = Canvas(20, 10);
    Draw(*widget, *canvas);
    EXPECT_LE(Distance(PixelAt(*canvas, 5, 5), FrameColour(0)), kTolerance);
    EXPECT_LE(Distance(PixelAt(*canvas, 15, 5), FrameColour(1)), kTolerance);
}

TEST_F(BitmapDraw, RotationTurnsAboutThePivot)
{
    // Left half red, right half blue.
    std::vector<uint32_t> halves(20 * 20);
    for (int i = 0; i < 400; ++i)
        halves[static_cast<size_t>(i)] = (i % 20) < 10 ? 0xFFFF0000u : 0xFF0000FFu;
    m_loader->Add("halves", 20, 20, halves);
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "halves", 0);
    widget->SetProperty("Width", "20", 0);
    widget->SetProperty("Height", "20", 0);
    widget->SetProperty("Rotate", "90", 0);

    struct Probe {
        int x;
        int y;
        uint32_t argb;
    };
    struct Case {
        const char* rotateX;
        std::vector<Probe> probes;
    };
    // A quarter turn puts the right half on top, about the centre (10, 10)
    // or about (60, 10), which moves the centre to (60, 60).
    const Case cases[] = {
        {"0", {{10, 4, 0xFF0000FFu}, {10, 15, 0xFFFF0000u}, {4, 4, 0xFF0000FFu}, {15, 15, 0xFFFF0000u}}},
        {"50",
         {{60, 54, 0xFF0000FFu}, {60, 65, 0xFFFF0000u}, {10, 10, 0xFF000000u}, {60, 10, 0xFF000000u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotateX);
        widget->SetProperty("RotateX", c.rotateX, 0);
        auto canvas = Canvas(100, 100);
        Draw(*widget, *canvas);
        for (const Probe& probe : c.probes)
            EXPECT_LE(Distance(PixelAt(*canvas, probe.x, probe.y), probe.argb), kTolerance) << probe.x << ", " << probe.y;
    }
}

TEST_F(BitmapDraw, DistortionMeshCellsAndBatches)
{
    m_loader->Add("white", 16, 16, Solid(16, 16, 0xFFFFFFFF));
    struct Case {
        const char* label;
        int width;
        int height;
        std::vector<int> batches;
    };
    const Case cases[] = {
        // Every edge between 64 and 128 pixels: 2 x 2 cells.
        {"100 x 100", 100, 100, {8}},
        // 11 x 11 cells, 242 triangles, in batches of 100.
        {"700 x 700", 700, 700, {100, 100, 42}},
        // Capped at 50 x 50 cells.
        {"huge", 5000, 5000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hxBitmapWidget* widget = Make("mesh");
        widget->SetProperty("Image", "white", 0);
        widget->SetProperty("Width", std::to_string(c.width).c_str(), 0);
        widget->SetProperty("Height", std::to_string(c.height).c_str(), 0);
        widget->SetProperty("NoClipping", "1", 0);
        widget->SetProperty("Distortion1x", "0.1", 0);
        widget->SetProperty("Distortion1y", "0.1", 0);
        TriangleRecorder canvas(128, 128);
        Draw(*widget, canvas);
        if (!c.batches.empty()) {
            EXPECT_EQ(canvas.batches, c.batches);
        } else {
            EXPECT_EQ(canvas.Triangles(), 50 * 50 * 2);
            EXPECT_EQ(canvas.batches.size(), 50u);
        }
        g_pLayoutManager->DeleteWidget("mesh");
        m_app->ProcessDeferredDeletes();
    }
}

TEST_F(BitmapDraw, MeshVerticesAreHeldInTheClip)
{
    // 300 x 100, five columns of 60 and two rows; the left 200 pixels lie
    // left of the canvas. The first three columns lie wholly outside and
    // are dropped; vertices of the fourth are pulled in to x = 200.
    m_loader->Add("white", 16, 16, Solid(16, 16, 0xFFFFFFFF));
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "white", 0);
    widget->SetProperty("Width", "300", 0);
    widget->SetProperty("Height", "100", 0);
    widget->SetProperty("Left", "-200", 0);
    widget->SetProperty("Distortion3x", "0.01", 0);
    TriangleRecorder canvas(200, 100);
    Draw(*widget, canvas);
    EXPECT_EQ(canvas.Triangles(), 8);
    for (const Glim::TriVertex& vertex : canvas.vertices) {
        EXPECT_GE(vertex.mX, 200.0f);
        EXPECT_LE(vertex.mX, 300.0f);
    }
    // The mesh covers the visible part: white at the canvas's left edge.
    EXPECT_EQ(PixelAt(canvas, 1, 50), 0xFFFFFFFFu);
}

// A card drawn inside a panel lands on the same pixels as the same card drawn
// on its own at the same window place: the drawing clip, the layer rectangle
// and the mesh clip are all taken in window coordinates at any depth.
TEST_F(BitmapDraw, NestedCardsDrawAsTopLevelCardsAtTheSameWindowPlace)
{
    m_loader->Add("white", 16, 16, Solid(16, 16, 0xFFFFFFFFu));
    const hxRect defaultLayer = hxLayoutManager::kDefaultLayerRect;
    struct Case {
        const char* label;
        int panelX, panelY;    // the panel's window place (500 x 400, drawing nothing)
        int cardX, cardY;      // the card's place in the panel (100 x 80)
        bool distorted;
        bool noClipping;
        hxRect layer;          // layer 0's rectangle
        int probeX, probeY;    // a window pixel the card must cover
    };
    const Case cases[] = {
        {"mesh, panel at the origin", 0, 0, 310, 210, true, false, defaultLayer, 360, 250},
        {"mesh, panel away from the origin", 300, 200, 10, 10, true, false, defaultLayer, 312, 212},
        {"mesh, panel right of the origin", 60, 0, 250, 210, true, false, defaultLayer, 312, 250},
        {"narrowed layer", 300, 200, 10, 10, false, false, hxRect(250, 150, 400, 300), 312, 212},
        {"narrowed layer, mesh", 300, 200, 10, 10, true, false, hxRect(250, 150, 400, 300), 312, 212},
        {"NoClipping above its parent", 300, 200, 10, -50, false, true, defaultLayer, 360, 152},
        {"NoClipping above its parent, mesh", 300, 200, 10, -50, true, true, defaultLayer, 360, 152},
    };
    auto canvas = Canvas(1024, 768);
    m_app->GetWidgetManager()->SetDrawImage(canvas.get());
    auto set = [](hxWidget* widget, const char* name, int value) {
        widget->SetProperty(name, std::to_string(value).c_str(), 0);
    };
    // Draws the card (in `panel` when given) through the widget tree onto a
    // black canvas and gives back the pixels.
    auto drawCard = [&](const Case& c, bool nested) {
        canvas->FillRect(Glim::Rect(0, 0, 1024, 768), Glim::Color(0, 0, 0, 255), Glim::kDrawModeNormal);
        hxWidget* panel = nullptr;
        if (nested) {
            panel = Make("panel");
            panel->SetProperty("Color", "0x00000000", 0);
            set(panel, "Width", 500);
            set(panel, "Height", 400);
            set(panel, "Left", c.panelX);
            set(panel, "Top", c.panelY);
        }
        hxWidget* card = g_pLayoutManager->CreateWidget("Bitmap", "card", panel, "");
        card->SetProperty("Image", "white", 0);
        set(card, "Width", 100);
        set(card, "Height", 80);
        set(card, "Left", nested ? c.cardX : c.panelX + c.cardX);
        set(card, "Top", nested ? c.cardY : c.panelY + c.cardY);
        set(card, "NoClipping", c.noClipping ? 1 : 0);
        if (c.distorted)
            card->SetProperty("Distortion3x", "0.01", 0);
        (panel != nullptr ? panel : card)->GetGlimWidget()->MarkDirty();
        m_app->GetWidgetManager()->DrawDirtyWidgets();
        g_pLayoutManager->DeleteWidget("card");
        if (panel != nullptr)
            g_pLayoutManager->DeleteWidget("panel");
        m_app->ProcessDeferredDeletes();
        return std::vector<uint32_t>(canvas->GetPixels(), canvas->GetPixels() + 1024 * 768);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_pLayoutManager->SetLayerRect(0, c.layer);
        const std::vector<uint32_t> alone = drawCard(c, false);
        const std::vector<uint32_t> nested = drawCard(c, true);
        const size_t probe = static_cast<size_t>(c.probeY) * 1024 + static_cast<size_t>(c.probeX);
        EXPECT_LE(Distance(alone[probe], 0xFFFFFFFFu), kTolerance) << std::hex << alone[probe];
        EXPECT_LE(Distance(nested[probe], 0xFFFFFFFFu), kTolerance) << std::hex << nested[probe];
        size_t differing = 0;
        for (size_t i = 0; i < alone.size(); ++i)
            differing += alone[i] != nested[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
    m_app->GetWidgetManager()->SetDrawImage(nullptr);
}

// A turned or enlarged picture is drawn whole by the widget tree, whatever
// it draws into: a memory image, a display surface, the 3-D draw surface.
// Its corners lie outside the widget's own box, and just past them nothing
// is drawn.
TEST_F(BitmapDraw, ATurnedPictureIsDrawnWholeOnEveryTarget)
{
    constexpr uint32_t kGreen = 0xFF20C040u;
    static constexpr int kSize = 200;
    m_loader->Add("green", 40, 80, Solid(40, 80, kGreen));
    // Where the tree draws, and the pixels it drew as 0xFFRRGGBB.
    struct Target {
        std::unique_ptr<Glim::MemoryImage> memory;
        std::unique_ptr<SurfaceTest::WindowedDisplay> display;
        std::unique_ptr<Glim::DDImage> surface;
        std::unique_ptr<D3DTest::Rig> rig;
        Glim::Image* image = nullptr;
        std::function<std::vector<uint32_t>()> read;
    };
    struct Kind {
        const char* name;
        std::function<void(Target&)> make;
    };
    const Kind kinds[] = {
        {"memory image",
         [&](Target& t) {
             t.memory = Canvas(kSize, kSize);
             t.image = t.memory.get();
             t.read = [&t] {
                 return std::vector<uint32_t>(t.memory->GetPixels(), t.memory->GetPixels() + kSize * kSize);
             };
         }},
        {"display surface",
         [&](Target& t) {
             t.display = std::make_unique<SurfaceTest::WindowedDisplay>(Platform::PixelFormatXrgb8888);
             t.surface = t.display->MakeTarget(kSize, kSize, 0);
             t.image = t.surface.get();
             t.read = [&t] { return SurfaceTest::RawPixels(*t.surface); };
         }},
        {"3-D draw surface",
         [&](Target& t) {
             t.rig = std::make_unique<D3DTest::Rig>(kSize, kSize);
             ASSERT_EQ(t.rig->mInitResult, 0);
             m_loader->display = t.rig->mDisplay.get();
             t.image = t.rig->mDisplay->m_pScreenImage.get();
             t.read = [&t] { return t.rig->DrawSurfacePixels(); };
         }},
    };
    // The picture's centre lands on (100, 100); each probe lies 4 pixels in
    // from a corner, or 4 pixels out past it, along both edges.
    const struct {
        const char* rotate;
        const char* scale;
    } poses[] = {{"30", "1"}, {"-210", "1"}, {"90", "1"}, {"0", "1.5"}};
    for (const Kind& kind : kinds) {
        for (const auto& [rotate, scale] : poses) {
            SCOPED_TRACE(std::string(kind.name) + ", turned " + rotate + ", scaled " + scale);
            Target target;
            kind.make(target);
            ASSERT_FALSE(HasFatalFailure());
            hxBitmapWidget* widget = Make();
            widget->SetProperty("Image", "green", 0);
            widget->SetProperty("Width", "40", 0);
            widget->SetProperty("Height", "80", 0);
            widget->SetProperty("Left", "80", 0);
            widget->SetProperty("Top", "60", 0);
            widget->SetProperty("Rotate", rotate, 0);
            widget->SetProperty("Scale", scale, 0);
            widget->GetGlimWidget()->MarkDirty();
            m_app->GetWidgetManager()->SetDrawImage(target.image);
            m_app->GetWidgetManager()->DrawDirtyWidgets();
            m_app->GetWidgetManager()->SetDrawImage(nullptr);
            const std::vector<uint32_t> pixels = target.read();
            ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
            const double a = std::stod(rotate) * 0.017453292;
            const double k = std::stod(scale);
            int outsideTheBox = 0;
            for (int corner = 0; corner < 4; ++corner) {
                const double sx = corner == 0 || corner == 3 ? -1 : 1;
                const double sy = corner < 2 ? -1 : 1;
                for (const int inset : {4, -4}) {
                    const double px = sx * (20 * k - inset);
                    const double py = sy * (40 * k - inset);
                    const int x = static_cast<int>(std::lround(100 + px * std::cos(a) + py * std::sin(a)));
                    const int y = static_cast<int>(std::lround(100 - px * std::sin(a) + py * std::cos(a)));
                    const uint32_t pixel = pixels[static_cast<size_t>(y) * kSize + x] | 0xFF000000u;
                    if (inset > 0) {
                        outsideTheBox += x < 80 || x >= 120 || y < 60 || y >= 140 ? 1 : 0;
                        EXPECT_LE(Distance(pixel, kGreen), kTolerance) << "corner " << corner << " at " << x << ", " << y;
                    } else {
                        EXPECT_EQ(pixel, 0xFF000000u) << "past corner " << corner << " at " << x << ", " << y;
                    }
                }
            }
            EXPECT_GE(outsideTheBox, 2);
            g_pLayoutManager->DeleteWidget("bitmap");
            m_app->ProcessDeferredDeletes();
            g_pImageCache->Unload("green");
            m_loader->display = nullptr;
        }
    }
}

TEST_F(BitmapDraw, MotionBlurGhostsFollowTheGameTime)
{
    m_loader->Add("white", 10, 10, Solid(10, 10, 0xFFFFFFFF));
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "white", 0);
    widget->SetProperty("Width", "10", 0);
    widget->SetProperty("Height", "10", 0);
    widget->SetProperty("MotionBlur", "0.3", 0);
    auto canvas = Canvas(128, 10);
    Draw(*widget, *canvas);
    AdvanceSeconds(0.3);
    widget->SetProperty("Left", "100", 0);
    canvas = Canvas(128, 10);
    Draw(*widget, *canvas);
    // Ghosts at d = 0.24 (alpha 0: not seen), 0.179, 0.118 and 0.057: at
    // left 40.3, 60.7 and 81 with alphas (1 - d / 0.3)^4 · 255.
    struct Probe {
        int x;
        int alpha;
    };
    const Probe probes[] = {{30, 0}, {45, 6}, {66, 34}, {86, 109}, {95, 0}, {105, 255}};
    for (const Probe& probe : probes)
        EXPECT_LE(Distance(PixelAt(*canvas, probe.x, 5), Over(0xFF000000u, 0xFFFFFFFFu, probe.alpha)), kTolerance)
            << probe.x << " " << std::hex << PixelAt(*canvas, probe.x, 5);

    // At rest long enough, no ghost.
    AdvanceSeconds(1.0);
    canvas = Canvas(128, 10);
    Draw(*widget, *canvas);
    EXPECT_EQ(PixelAt(*canvas, 86, 5), 0xFF000000u);
    EXPECT_LE(Distance(PixelAt(*canvas, 105, 5), 0xFFFFFFFFu), kTolerance);
}

TEST_F(BitmapDraw, SamplesOfOneInstantInterpolateToTheFirst)
{
    hxMotionSample first;
    first.left = 10;
    first.colour = Glim::Color(10, 20, 30, 40);
    first.time = 5;
    hxMotionSample second = first;
    second.left = 90;
    second.colour = Glim::Color(200, 200, 200, 200);
    const hxMotionSample out = hxBitmapWidget::Interpolate(first, second, 5);
    EXPECT_EQ(out.left, 10.0f);
    EXPECT_EQ(out.colour, first.colour);

    // A paused game: every draw at the same game time while the widget
    // moves, then the game goes on. No ghost has a NaN position.
    m_loader->Add("white", 10, 10, Solid(10, 10, 0xFFFFFFFF));
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "white", 0);
    widget->SetProperty("Width", "10", 0);
    widget->SetProperty("Height", "10", 0);
    widget->SetProperty("MotionBlur", "0.3", 0);
    auto canvas = Canvas(128, 10);
    AdvanceSeconds(1.0);
    hxPauseGameTime();
    for (int left = 0; left <= 100; left += 25) {
        widget->SetProperty("Left", std::to_string(left).c_str(), 0);
        AdvanceSeconds(0.02);
        Draw(*widget, *canvas);
    }
    hxResumeGameTime();
    for (int i = 0; i < 20; ++i) {
        AdvanceSeconds(0.02);
        Draw(*widget, *canvas);
    }
    EXPECT_LE(widget->m_MotionHistory.size(), hxBitmapWidget::kMaxMotionSamples);
}

TEST_F(BitmapDraw, MotionHistoryAndGhostsAreBounded)
{
    m_loader->Add("white", 4, 4, Solid(4, 4, 0xFFFFFFFF));
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "white", 0);
    widget->SetProperty("MotionBlur", "1000", 0);
    TriangleRecorder canvas(8, 8);
    hxPauseGameTime();
    for (int i = 0; i < 1500; ++i) {
        widget->SetProperty("Left", std::to_string(i % 7).c_str(), 0);
        Draw(*widget, canvas);
    }
    hxResumeGameTime();
    EXPECT_EQ(widget->m_MotionHistory.size(), hxBitmapWidget::kMaxMotionSamples);
}

TEST_F(BitmapDraw, HostileValuesDrawAndHitSafely)
{
    m_loader->Add("strip", 40, 10, Solid(40, 10, 0xFFFFFFFF));
    m_loader->Add("mask", 10, 10, Solid(10, 10, 0xFFFFFFFF));
    m_loader->Add("empty", 0, 0, {});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 3e38f;
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, const char*>> properties;
        float rawValue;  // written into the float fields directly when not 0
        bool drawsNothing = false;
    };
    const Case cases[] = {
        {"huge texts",
         {{"Rotate", "1e38"}, {"Scale", "-3e38"}, {"TileAnimFrameIndex", "3e38"}, {"AnimScale", "1e30"},
          {"RotateX", "1e38"}, {"Distortion1x", "1e30"}, {"Distortion3y", "-1e30"}, {"MotionBlur", "1e30"},
          {"GenerateTileFrames", "1"}, {"TileAnimFramesCount", "-2147483648"}}, 0},
        {"NaN texts", {{"Rotate", "nan"}, {"TileAnimFrameIndex", "-nan"}, {"Distortion2x", "inf"}}, 0},
        {"NaN fields", {{"TileAnimFramesCount", "4"}, {"GenerateTileFrames", "3"}}, nan},
        {"huge fields", {{"TileAnimFramesCount", "2147483647"}, {"TileAnimFramesLineCount", "3"}}, huge},
        {"negative index", {{"TileAnimFrameIndex", "-2147483648.5"}, {"GenerateTileFrames", "1"},
                            {"TileAnimFramesCount", "4"}}, 0},
        {"grid of zero cells", {{"TileAnimFramesCount", "100"}, {"TileAnimFramesLineCount", "100"}}, 0, true},
        {"strip of zero cells", {{"TileAnimFramesCount", "1000"}}, 0, true},
        {"turned strip of zero cells", {{"TileAnimFramesCount", "-1000"}, {"Rotate", "3"}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hxBitmapWidget* widget = Make("hostile");
        widget->SetProperty("Image", "strip", 0);
        widget->SetProperty("MaskImage", "mask", 0);
        widget->SetProperty("Width", "10", 0);
        widget->SetProperty("Height", "10", 0);
        widget->SetProperty("TileAnimFramesList", "0-3", 0);
        for (const auto& [name, text] : c.properties)
            widget->SetProperty(name, text, 0);
        if (c.rawValue != 0) {
            for (float* field : {&widget->m_fRotate, &widget->m_fScale, &widget->m_fAnimScale,
                                 &widget->m_fTileAnimFrameIndex, &widget->m_fRotateX, &widget->m_fMotionBlur,
                                 &widget->m_fDistortion[0], &widget->m_fDistortion[5]})
                *field = c.rawValue;
        }
        auto canvas = Canvas(16, 16);
        for (int i = 0; i < 3; ++i) {
            AdvanceSeconds(0.05);
            Draw(*widget, *canvas);
        }
        if (c.drawsNothing) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(PixelAt(*canvas, x, y), 0xFF000000u) << x << ", " << y;
            }
        }
        for (int y = -1; y <= 10; y += 3) {
            for (int x = -1; x <= 10; x += 3)
                (void)widget->HitTest(x, y);
        }
        widget->RefreshImage(8);
        widget->RefreshTexture();
        hxMsgDragDistortion drag;
        drag.x = 3;
        drag.y = 3;
        widget->HandleEditorCommand(&drag, 0, nullptr);
        EXPECT_LE(widget->m_MotionHistory.size(), hxBitmapWidget::kMaxMotionSamples);
        g_pLayoutManager->DeleteWidget("hostile");
        m_app->ProcessDeferredDeletes();
    }
}

TEST_F(BitmapDraw, HoverImageWhileTheMouseIsOver)
{
    m_loader->Add("blue", 8, 8, Solid(8, 8, 0xFF0000FFu));
    m_loader->Add("red_L3", 8, 8, Solid(8, 8, 0xFFFF0000u));
    hxSetLanguage(3);
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "blue", 0);
    widget->SetProperty("HoverImage", "red", 0);
    widget->SetProperty("LangDependent", "1", 0);
    widget->SetProperty("Width", "8", 0);
    widget->SetProperty("Height", "8", 0);
    struct Case {
        bool hovered;
        uint32_t argb;
    };
    // The language variant of the image is missing: the colour fill.
    for (const Case& c : {Case{true, 0xFFFF0000u}, Case{false, 0xFFFFFFFFu}}) {
        if (c.hovered)
            widget->MouseEnter();
        else
            widget->MouseLeave();
        auto canvas = Canvas(8, 8);
        Draw(*widget, *canvas);
        EXPECT_LE(Distance(PixelAt(*canvas, 4, 4), c.argb), kTolerance) << c.hovered;
    }
}

TEST_F(BitmapDraw, EditorMarkers)
{
    m_loader->Add("black", 40, 40, Solid(40, 40, 0xFF000000u));
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "black", 0);
    widget->SetProperty("Width", "40", 0);
    widget->SetProperty("Height", "40", 0);
    widget->SetProperty("PointerX", "10", 0);
    widget->SetProperty("PointerY", "12", 0);
    widget->SetProperty("RotateX", "8", 0);
    widget->SetProperty("Distortion2x", "0.25", 0);
    struct Case {
        bool editor;
        bool selected;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.editor << c.selected);
        SetEditorMode(c.editor);
        widget->SetEditorSelection(c.selected ? 1 : 0);
        auto canvas = Canvas(40, 40);
        Draw(*widget, *canvas);
        // Pointer: a green cross about (10, 12); pivot: a yellow one about
        // (28, 20); the distorted edge Q1-Q2 along the top in green.
        EXPECT_LE(Distance(PixelAt(*canvas, 10, 12), c.editor ? 0xFF00FF00u : 0xFF000000u), kTolerance);
        EXPECT_LE(Distance(PixelAt(*canvas, 28, 20), c.editor ? 0xFFFFFF00u : 0xFF000000u), kTolerance);
        EXPECT_LE(Distance(PixelAt(*canvas, 15, 0), c.selected ? 0xFF00FF00u : 0xFF000000u), kTolerance);
    }
}

// --- Hit tests. ---

class BitmapHit : public BitmapFixture {
protected:
    // A 20 x 20 widget whose mask is opaque where `solid` says.
    hxBitmapWidget* MaskedWidget(bool (*solid)(int x, int y))
    {
        std::vector<uint32_t> mask(20 * 20);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x)
                mask[static_cast<size_t>(y) * 20 + x] = solid(x, y) ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
        m_loader->Add("mask", 20, 20, mask);
        hxBitmapWidget* widget = Make();
        widget->SetProperty("MaskImage", "mask", 0);
        widget->SetProperty("Width", "20", 0);
        widget->SetProperty("Height", "20", 0);
        return widget;
    }
};

struct HitCase {
    int x;
    int y;
    bool hit;
};

void ExpectHits(hxBitmapWidget& widget, const std::vector<HitCase>& cases)
{
    for (const HitCase& c : cases)
        EXPECT_EQ(widget.HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST_F(BitmapHit, WithoutAMaskEveryPointHits)
{
    hxBitmapWidget* widget = Make();
    ExpectHits(*widget, {{0, 0, true}, {99, 99, true}, {-5, 500, true}});
    widget->SetProperty("MaskImage", "absent", 0);
    ExpectHits(*widget, {{0, 0, true}});
}

TEST_F(BitmapHit, MaskUnderRotation)
{
    hxBitmapWidget* widget = MaskedWidget([](int x, int) { return x < 10; });
    ExpectHits(*widget, {{5, 5, true}, {15, 5, false}, {25, 5, false}, {-1, 5, false}});
    widget->SetProperty("Rotate", "180", 0);
    ExpectHits(*widget, {{5, 5, false}, {15, 5, true}});
    // A quarter turn: the left half of the mask is looked up above or
    // below the centre.
    widget->SetProperty("Rotate", "90", 0);
    const bool top = widget->HitTest(10, 3);
    EXPECT_NE(top, widget->HitTest(10, 16));
}

TEST_F(BitmapHit, MaskUnderTrapezoidDistortion)
{
    // Top edge inset by 5 on both sides: at y = 2 the quad spans 4.5 .. 15.5.
    hxBitmapWidget* widget = MaskedWidget([](int x, int) { return x < 10; });
    widget->SetProperty("Distortion1x", "0.25", 0);
    widget->SetProperty("Distortion2x", "0.25", 0);
    ExpectHits(*widget, {{3, 2, false}, {7, 2, true}, {12, 10, false}, {4, 18, true}, {1, 18, true}});
}

TEST_F(BitmapHit, ParallelogramDistortionSolvesTheLinearCase)
{
    // Only the left corners move in: the sides stay parallel and the
    // quadratic has no leading term.
    hxBitmapWidget* widget = MaskedWidget([](int x, int) { return x < 10; });
    widget->SetProperty("Distortion1x", "0.25", 0);
    widget->SetProperty("Distortion4x", "0.25", 0);
    ExpectHits(*widget, {{6, 10, true}, {4, 10, false}, {16, 10, false}});
    // A slanted parallelogram.
    widget->SetProperty("Distortion4x", "0", 0);
    widget->SetProperty("Distortion2x", "0", 0);
    widget->SetProperty("Distortion3x", "0.25", 0);
    ExpectHits(*widget, {{6, 1, true}, {2, 1, false}, {1, 18, true}});
}

TEST_F(BitmapHit, EdgeOfTheQuadTestsTheLastColumnAndRow)
{
    // Everything solid but the last column and the last row.
    hxBitmapWidget* widget = MaskedWidget([](int x, int y) { return x < 19 && y < 19; });
    // The right side moved in to x = 15 and the bottom up to y = 15: u = 1
    // at x = 15 and v = 1 at y = 15 look at column 19 and row 19.
    widget->SetProperty("Distortion2x", "0.25", 0);
    widget->SetProperty("Distortion3x", "0.25", 0);
    ExpectHits(*widget, {{15, 10, false}, {13, 10, true}, {5, 10, true}});
    widget->SetProperty("Distortion2x", "0", 0);
    widget->SetProperty("Distortion3x", "0", 0);
    widget->SetProperty("Distortion3y", "0.25", 0);
    widget->SetProperty("Distortion4y", "0.25", 0);
    ExpectHits(*widget, {{10, 15, false}, {10, 13, true}});
}

} // namespace
} // namespace BitmapTest
