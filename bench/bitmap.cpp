// One frame of a 1024 x 768 scene of 300 bitmap widgets (a background, plain,
// turned, tinted and additive alpha images, and 20 distorted ones) drawn
// through the widgets' own DrawContent, on both display paths: a memory
// image (the software blitters and rasteriser) and the display's screen
// image on the software 3-D device. Beside them pixman composites the same
// images at the same places (OVER) in the same run; the ratios (our time /
// pixman's) are printed at the end. Images come from the image cache by name
// on every draw, as in the game.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/hxBitmapWidget.h"
#include "engine/hxEngine.h"
#include "engine/hxImageCache.h"
#include "engine/hxLayoutManager.h"
#include "framework/GlimAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "graphics/Transform.h"
#include "graphics/raster/TriRaster.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/FolderWatcher.h"
#include "platform/GameClock.h"
#include "platform/Trace.h"
#include "platform/Window.h"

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

// The engine on an application, the scene's 300 widgets, and a cache of
// the scene's pictures for `display`.
class Widgets {
public:
    explicit Widgets(Glim::DDInterface* display)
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
            switch (place.kind) {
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

void BM_BitmapsMemory(benchmark::State& state)
{
    auto canvas = Glim::MemoryImage::Create(kWidth, kHeight, nullptr);
    canvas->FillRect(Glim::Rect(0, 0, kWidth, kHeight), Glim::Color(0, 0, 0, 255), 0);
    canvas->SetAlphaFlags(false, false);
    Widgets widgets(nullptr);
    widgets.Draw(*canvas);  // the cache fills outside the timing
    for (auto _ : state) {
        widgets.Draw(*canvas);
        benchmark::ClobberMemory();
    }
}

// --- The 3-D path: a windowed display drawing with the software device. ---

class BenchImageHost : public Glim::ImageHost {
public:
    void AddImage(Glim::MemoryImage*) override {}
    void RemoveImage(Glim::MemoryImage* image) override
    {
        if (layer != nullptr)
            layer->RemoveImage(image);
    }
    Glim::NativeDisplay* GetDisplay() override { return display; }
    bool Is3DEnabled() override { return true; }
    void RemoveTexture(Glim::MemoryImage* image) override { RemoveImage(image); }
    bool ReadTexturePixels(Glim::MemoryImage* image, uint32_t* pixels) override
    {
        return layer != nullptr && layer->ReadTexturesBack(image, pixels);
    }
    void RequestSharedImagePurge() override {}
    Glim::D3DLayer* layer = nullptr;
    Glim::NativeDisplay* display = nullptr;
};

class BenchDisplayHost : public Glim::DDInterfaceHost {
public:
    Glim::DDAppSettings GetDisplaySettings() override
    {
        Glim::DDAppSettings settings;
        settings.m_iWidth = settings.m_iWindowWidth = kWidth;
        settings.m_iHeight = settings.m_iWindowHeight = kHeight;
        return settings;
    }
    void SetVSyncPacingBroken() override {}
    Glim::ImageHost* GetImageHost() override { return &images; }
    BenchImageHost images;
};

class ThreeDRig {
public:
    ThreeDRig()
    {
        m_displayDriver->SetDesktopSize(Platform::Size{kWidth * 2, kHeight * 2});
        m_windows->SetDesktopSize(Platform::Size{kWidth * 2, kHeight * 2});
        m_windows->SetWorkArea(Platform::Rect{0, 0, kWidth * 2, kHeight * 2});
        display = std::make_unique<Glim::DDInterface>(&m_host, m_displayDriver.get());
        m_host.images.layer = display->m_pD3DInterface.get();
        m_host.images.display = display.get();
        Platform::WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        m_window = m_windows->CreateWindow(desc);
        display->m_bIs3D = true;
        if (display->Init(m_window.get(), true) != Glim::RESULT_OK) {
            std::fprintf(stderr, "display set-up failed: %s\n", display->m_sLastError.c_str());
            std::abort();
        }
    }

    Platform::ScopedTraceCapture m_trace;
    std::unique_ptr<Platform::TestWindowSystem> m_windows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> m_displayDriver = Platform::MemoryDisplayDriver::Create();
    BenchDisplayHost m_host;
    std::unique_ptr<Platform::Window> m_window;
    std::unique_ptr<Glim::DDInterface> display;
};

void BM_Bitmaps3D(benchmark::State& state)
{
    ThreeDRig rig;
    Glim::DDImage& screen = *rig.display->m_pScreenImage;
    {
        Widgets widgets(rig.display.get());  // images go before the display
        widgets.Draw(screen);  // textures are made outside the timing
        rig.display->m_pD3DInterface->CloseScene();
        for (auto _ : state) {
            widgets.Draw(screen);
            rig.display->m_pD3DInterface->CloseScene();
            benchmark::ClobberMemory();
        }
    }
}

// --- pixman: the same images at the same places, OVER. ---

void BM_PixmanOver(benchmark::State& state)
{
    const Scene& scene = TheScene();
    std::vector<uint32_t> destPixels(static_cast<size_t>(kWidth) * kHeight, 0xff000000u);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, destPixels.data(), kWidth * 4);
    std::vector<std::vector<uint32_t>> premultiplied;
    std::vector<pixman_image_t*> images;
    premultiplied.reserve(scene.pictures.size());
    for (const Picture& picture : scene.pictures) {
        std::vector<uint32_t> pixels = picture.pixels;
        for (uint32_t& p : pixels) {
            const uint32_t a = p >> 24;
            auto channel = [&](int shift) { return ((p >> shift & 0xff) * a + 127) / 255 << shift; };
            p = a << 24 | channel(16) | channel(8) | channel(0);
        }
        premultiplied.push_back(std::move(pixels));
        images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.width, picture.height,
                                                  premultiplied.back().data(), picture.width * 4));
    }
    for (auto _ : state) {
        for (const Placed& place : scene.placed) {
            const Picture& picture = scene.pictures[static_cast<size_t>(place.picture)];
            pixman_image_composite32(PIXMAN_OP_OVER, images[static_cast<size_t>(place.picture)], nullptr, dest, 0, 0,
                                     0, 0, place.x, place.y, picture.width, picture.height);
        }
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* image : images)
        pixman_image_unref(image);
    pixman_image_unref(dest);
}

BENCHMARK(BM_BitmapsMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bitmaps3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto reference = m_times.find("BM_PixmanOver");
        if (reference == m_times.end() || reference->second <= 0)
            return;
        for (const char* name : {"BM_BitmapsMemory", "BM_Bitmaps3D"}) {
            const auto ours = m_times.find(name);
            if (ours != m_times.end())
                GetOutputStream() << name << ": " << ours->second / reference->second
                                  << "x pixman compositing the same images at the same places (OVER)\n";
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
