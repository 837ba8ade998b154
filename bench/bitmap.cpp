// One frame of a 1024 x 768 scene of 300 bitmap widgets (a background, plain,
// turned, tinted and additive alpha images, and 20 distorted ones) drawn
// through the widgets' own DrawContent, on both display paths: a memory
// image (the software blitters and rasteriser) and the display's screen
// image on the software 3-D device. Beside them pixman composites the same
// images at the same places (OVER), interleaved in the same run. Images come
// from the image cache by name on every draw, as in the game. The same scene
// with every widget plain, at whole pixels, runs beside the target's own
// plain copies of the pictures at the same places.

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Display3D.h"
#include "engine/widgets/hxBitmapWidget.h"
#include "engine/hxEngine.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/GlimAppBase.h"
#include "graphics/device3d/D3DInterface.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"
#include "graphics/raster/TriRaster.h"
#include "platform/system/Clock.h"
#include "platform/files/FolderWatcher.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kBitmaps = 300;
constexpr int kDistorted = 20;
constexpr int kPictures = 12;

class Lcg {
public:
    int Next(int limit)
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<int>((m_state >> 16) & 0x7fff) % limit;
    }

private:
    uint32_t m_state = 11;
};

// An opaque disc with a soft rim on transparent texels.
std::vector<uint32_t> Sprite(int width, int height, uint32_t rgb)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double radius = std::min(width, height) * 0.45;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double a = std::clamp((radius - d) / 4.0, 0.0, 1.0);
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(a * 255) << 24 | (rgb & 0xffffff);
        }
    }
    return pixels;
}

std::vector<uint32_t> Background()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] = 0xff000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 |
                                                          static_cast<uint32_t>(y * 255 / kHeight) << 8 |
                                                          static_cast<uint32_t>((x ^ y) & 0xff);
    }
    return pixels;
}

struct Picture {
    std::string name;
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

enum class Kind { Background, Plain, Rotated, Tinted, Additive, Distorted };

struct Placed {
    int picture;
    int x;
    int y;
    Kind kind;
};

struct Scene {
    std::vector<Picture> pictures;
    std::vector<Placed> placed;

    Scene()
    {
        Lcg random;
        pictures.push_back({"scene\\background", kWidth, kHeight, Background()});
        for (int i = 0; i < kPictures; ++i) {
            const int w = 32 + random.Next(129);
            const int h = 32 + random.Next(129);
            pictures.push_back({"scene\\object_" + std::to_string(i), w, h,
                                Sprite(w, h, static_cast<uint32_t>(random.Next(0x7fff)) << 9 | 0x40)});
        }
        placed.push_back({0, 0, 0, Kind::Background});
        for (int i = 1; i < kBitmaps; ++i) {
            const int picture = 1 + random.Next(kPictures);
            const Picture& p = pictures[static_cast<size_t>(picture)];
            Kind kind = Kind::Plain;
            if (i <= kDistorted)
                kind = Kind::Distorted;
            else if (i % 5 == 1)
                kind = Kind::Rotated;
            else if (i % 5 == 2)
                kind = Kind::Tinted;
            else if (i % 5 == 3)
                kind = Kind::Additive;
            placed.push_back({picture, random.Next(kWidth - p.width), random.Next(kHeight - p.height), kind});
        }
    }
};

const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

// The scene's pictures as images of one display (null: memory images).
class SceneLoader final : public hxImageLoader {
public:
    explicit SceneLoader(Glim::DDInterface* display) : m_display(display) {}
    void LoadImageWithHitMask(const std::string& name, std::unique_ptr<Glim::DDImage>& image,
                              std::unique_ptr<Glim::HitMask>& hitMask) override
    {
        for (const Picture& picture : TheScene().pictures) {
            if (picture.name != name)
                continue;
            image = std::make_unique<Glim::DDImage>(m_display);
            image->CopyPixelsFrom(picture.pixels.data(), picture.width, picture.height, true);
            hitMask = std::make_unique<Glim::HitMask>(picture.width, picture.height, picture.pixels.data());
            return;
        }
    }
    std::unique_ptr<ImageLib::Image> ReadPixels(const std::string&) override { return nullptr; }
    std::unique_ptr<Glim::DDImage> CreateImage() override { return std::make_unique<Glim::DDImage>(m_display); }

private:
    Glim::DDInterface* m_display;
};

class BenchApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

// The engine on an application, the scene's 300 widgets (all of them plain
// with `plainOnly`), and a cache of the scene's pictures for `display`.
class Widgets {
public:
    explicit Widgets(Glim::DDInterface* display, bool plainOnly = false)
    {
        Glim::TriRaster::InitFillers();
        hxGameClock::Start();
        m_app.m_iWidth = kWidth;
        m_app.m_iHeight = kHeight;
        m_app.m_iContentWidth = kWidth;
        hxInitEngine(&m_app, false);
        m_cache = std::make_unique<hxImageCache>(nullptr, std::make_unique<SceneLoader>(display), nullptr);
        m_engineCache = g_pImageCache;
        g_pImageCache = m_cache.get();
        const Scene& scene = TheScene();
        for (size_t i = 0; i < scene.placed.size(); ++i) {
            const Placed& place = scene.placed[i];
            const Picture& picture = scene.pictures[static_cast<size_t>(place.picture)];
            auto* widget = dynamic_cast<hxBitmapWidget*>(
                g_pLayoutManager->CreateWidget("Bitmap", ("bitmap_" + std::to_string(i)).c_str(), nullptr, ""));
            widget->SetProperty("Image", picture.name.c_str(), 0);
            widget->SetProperty("Left", std::to_string(place.x).c_str(), 0);
            widget->SetProperty("Top", std::to_string(place.y).c_str(), 0);
            widget->SetProperty("Width", std::to_string(picture.width).c_str(), 0);
            widget->SetProperty("Height", std::to_string(picture.height).c_str(), 0);
            switch (plainOnly ? Kind::Plain : place.kind) {
            case Kind::Rotated: widget->SetProperty("Rotate", std::to_string(10 + i % 70).c_str(), 0); break;
            case Kind::Tinted: widget->SetProperty("Color", "0xC0FF9050", 0); break;
            case Kind::Additive: widget->SetProperty("AdditiveBlending", "1", 0); break;
            case Kind::Distorted:
                widget->SetProperty("Distortion1x", "0.15", 0);
                widget->SetProperty("Distortion3y", "0.1", 0);
                break;
            default: break;
            }
            m_widgets.push_back(widget);
        }
    }
    ~Widgets()
    {
        g_pImageCache = m_engineCache;
        m_cache.reset();
        hxShutdownEngine();
        m_app.ProcessDeferredDeletes();
    }

    // Each widget with its own copy of the context, translated to its place,
    // as the widget tree draws it.
    void Draw(Glim::Image& target)
    {
        Glim::Graphics graphics(&target);
        for (hxBitmapWidget* widget : m_widgets) {
            Glim::Graphics own(graphics);
            own.mTransX = widget->m_fX;
            own.mTransY = widget->m_fY;
            widget->DrawContent(own);
        }
    }

private:
    Platform::ScopedTraceCapture m_trace;
    BenchApp m_app;
    std::unique_ptr<hxImageCache> m_cache;
    hxImageCache* m_engineCache = nullptr;
    std::vector<hxBitmapWidget*> m_widgets;
};

// The scene's pictures drawn by the target's own plain copy at the widgets'
// places: what a plain widget at a whole pixel costs at least.
class PlainCopies {
public:
    explicit PlainCopies(Glim::DDInterface* display)
    {
        for (const Picture& picture : TheScene().pictures) {
            auto image = std::make_unique<Glim::DDImage>(display);
            image->CopyPixelsFrom(picture.pixels.data(), picture.width, picture.height, true);
            m_images.push_back(std::move(image));
        }
    }
    void Draw(Glim::Image& target)
    {
        for (const Placed& place : TheScene().placed) {
            Glim::DDImage* image = m_images[static_cast<size_t>(place.picture)].get();
            target.DrawImage(image, place.x, place.y, Glim::Rect(0, 0, image->mWidth, image->mHeight),
                             Glim::Color::White(), Glim::kDrawModeNormal);
        }
    }

private:
    std::vector<std::unique_ptr<Glim::DDImage>> m_images;
};

// pixman: the same images at the same places, OVER.
class PixmanScene {
public:
    PixmanScene()
    {
        const Scene& scene = TheScene();
        m_dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, m_destPixels.data(), kWidth * 4);
        m_premultiplied.reserve(scene.pictures.size());
        for (const Picture& picture : scene.pictures) {
            std::vector<uint32_t> pixels = picture.pixels;
            for (uint32_t& p : pixels) {
                const uint32_t a = p >> 24;
                auto channel = [&](int shift) { return ((p >> shift & 0xff) * a + 127) / 255 << shift; };
                p = a << 24 | channel(16) | channel(8) | channel(0);
            }
            m_premultiplied.push_back(std::move(pixels));
            m_images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.width, picture.height,
                                                        m_premultiplied.back().data(), picture.width * 4));
        }
    }
    ~PixmanScene()
    {
        for (pixman_image_t* image : m_images)
            pixman_image_unref(image);
        pixman_image_unref(m_dest);
    }
    void Draw()
    {
        const Scene& scene = TheScene();
        for (const Placed& place : scene.placed) {
            const Picture& picture = scene.pictures[static_cast<size_t>(place.picture)];
            pixman_image_composite32(PIXMAN_OP_OVER, m_images[static_cast<size_t>(place.picture)], nullptr, m_dest, 0,
                                     0, 0, 0, place.x, place.y, picture.width, picture.height);
        }
    }

private:
    std::vector<uint32_t> m_destPixels = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight, 0xff000000u);
    pixman_image_t* m_dest = nullptr;
    std::vector<std::vector<uint32_t>> m_premultiplied;
    std::vector<pixman_image_t*> m_images;
};

} // namespace

int main(int argc, char** argv)
{
    auto canvas = Glim::MemoryImage::Create(kWidth, kHeight, nullptr);
    canvas->FillRect(Glim::Rect(0, 0, kWidth, kHeight), Glim::Color(0, 0, 0, 255), 0);
    canvas->SetAlphaFlags(false, false);
    Bench::Display3D rig(kWidth, kHeight);
    Glim::DDImage& screen = rig.Screen();
    PixmanScene pixman;

    // One engine at a time: each case makes its widgets (and fills their
    // cache with one draw) when it starts. The widgets' images go before the
    // display.
    Bench::Stage<Widgets> stage;
    auto memoryWidgets = [&] {
        auto widgets = std::make_unique<Widgets>(nullptr);
        widgets->Draw(*canvas);
        return widgets;
    };
    auto threeDWidgets = [&] {
        auto widgets = std::make_unique<Widgets>(&rig.Display());
        widgets->Draw(screen);
        rig.Layer().CloseScene();
        return widgets;
    };
    auto plainMemoryWidgets = [&] {
        auto widgets = std::make_unique<Widgets>(nullptr, true);
        widgets->Draw(*canvas);
        return widgets;
    };
    auto plainThreeDWidgets = [&] {
        auto widgets = std::make_unique<Widgets>(&rig.Display(), true);
        widgets->Draw(screen);
        rig.Layer().CloseScene();
        return widgets;
    };
    PlainCopies memoryCopies(nullptr);
    PlainCopies threeDCopies(&rig.Display());
    threeDCopies.Draw(screen);  // textures are made once, outside the timing
    rig.Layer().CloseScene();
    Bench::Pairs pairs;
    // Plain widgets at whole pixels copy their pictures one to one; the goal
    // leaves room for the widget's own work on top of the copy (the picture
    // found by name in the cache, the game clock read, the context set up).
    pairs.Add("300 plain widgets, memory image", "plain copies", 1.4,
              [&] { stage.Use(2, plainMemoryWidgets).Draw(*canvas); }, [&] { memoryCopies.Draw(*canvas); });
    pairs.Add("300 plain widgets, 3-D device", "plain copies", 1.4,
              [&] {
                  stage.Use(3, plainThreeDWidgets).Draw(screen);
                  rig.Layer().CloseScene();
              },
              [&] {
                  threeDCopies.Draw(screen);
                  rig.Layer().CloseScene();
              });
    pairs.Add("300 bitmap widgets, memory image", "pixman OVER", Bench::kNoGoal,
              [&] { stage.Use(0, memoryWidgets).Draw(*canvas); },
              [&] { pixman.Draw(); });
    pairs.Add("300 bitmap widgets, 3-D device", "pixman OVER", Bench::kNoGoal,
              [&] {
                  stage.Use(1, threeDWidgets).Draw(screen);
                  rig.Layer().CloseScene();
              },
              [&] { pixman.Draw(); });
    const int code = pairs.Run(argc, argv);
    stage.Reset();
    return code;
}
