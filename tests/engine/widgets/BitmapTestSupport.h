/*
 * Builds the state a bitmap widget test runs in and takes it down again. SetUp starts the engine,
 * then puts a cache backed by the in-memory picture loader in the place of the engine's cache. A
 * test adds pictures through m_loader, makes widgets through the layout manager and either reads
 * properties back or draws to a canvas and compares pixels with the helpers. Several of these
 * pieces are globals (cache pointer, editor mode and callback, language), so TearDown puts them
 * back before the next test.
 */
#pragma once

// The bitmap widget's tests: an application with the engine started on it,
// the engine's image cache swapped for one that serves pictures made by the
// test, the game clock on a fake clock, change reports collected in editor
// mode, and small helpers for canvases and pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/hxBitmapWidget.h"
#include "engine/core/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/GlimAppBase.h"
#include "graphics/surface/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"
#include "graphics/raster/TriRaster.h"
#include "platform/system/Clock.h"
#include "platform/files/FolderWatcher.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/TextConversion.h"

namespace BitmapTest {

// Pictures by lower-case name, with ".png" tried as the real loader does.
// Images belong to `display` (null: memory images).
class PictureLoader final : public hxImageLoader {
public:
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };

    // `pixels` must hold width * height values, row by row, because the loader later passes on a
    // bare pointer and the two sizes. Adding a name again, in whatever case, replaces the earlier
    // picture.
    void Add(const std::string& name, int width, int height, std::vector<uint32_t> pixels)
    {
        m_files[Lower(name)] = Picture{width, height, std::move(pixels)};
    }

    // Both results are cleared first, so a name without a picture leaves the caller with two null
    // pointers.
    void LoadImageWithHitMask(const std::string& name, std::unique_ptr<Glim::DDImage>& image,
                              std::unique_ptr<Glim::HitMask>& hitMask) override
    {
        image.reset();
        hitMask.reset();
        const Picture* picture = Resolve(name);
        if (picture == nullptr)
            return;
        // `display` is read when a picture is loaded, not when it is added. Set it before the
        // first load of a name; an image already made keeps the display it was made for.
        image = std::make_unique<Glim::DDImage>(display);
        image->CopyPixelsFrom(picture->pixels.data(), picture->width, picture->height, true);
        hitMask = std::make_unique<Glim::HitMask>(picture->width, picture->height, picture->pixels.data());
    }
    std::unique_ptr<ImageLib::Image> ReadPixels(const std::string&) override { return nullptr; }
    std::unique_ptr<Glim::DDImage> CreateImage() override { return std::make_unique<Glim::DDImage>(display); }

    Glim::DDInterface* display = nullptr;

private:
    static std::string Lower(std::string text)
    {
        // The cast to unsigned char matters: tolower is undefined for a negative char.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // The exact name wins over the name with ".png", so "scenes\\bg" finds a picture added as
    // "scenes\\bg.png". The pointer leads into m_files and must not outlive the entry.
    const Picture* Resolve(const std::string& name) const
    {
        for (const char* suffix : {"", ".png"}) {
            auto found = m_files.find(Lower(name) + suffix);
            if (found != m_files.end())
                return &found->second;
        }
        return nullptr;
    }

    std::map<std::string, Picture> m_files;
};

inline std::vector<uint32_t> Solid(int width, int height, uint32_t argb)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, argb);
}

// `colours.size()` frames of cellWidth x cellHeight, one row.
inline std::vector<uint32_t> Strip(int cellWidth, int cellHeight, const std::vector<uint32_t>& colours)
{
    // The cell of a column is x / cellWidth: with cells 10 wide, x = 25 takes colour 2.
    const int width = cellWidth * static_cast<int>(colours.size());
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * cellHeight);
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = colours[static_cast<size_t>(x / cellWidth)];
    }
    return pixels;
}

// Frame k of the test strips: opaque, red 20 k + 10, green 255 - 20 k.
inline uint32_t FrameColour(int k)
{
    // Keep k within 0..12: at 12 red is 250 and green 15, while 13 would give 270 and -5 and spill
    // into the neighbouring channels.
    return 0xFF000000u | static_cast<uint32_t>(20 * k + 10) << 16 | static_cast<uint32_t>(255 - 20 * k) << 8 | 0x40u;
}

inline int Channel(uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

// `top` at `alpha` over an opaque `bottom`, per channel.
inline uint32_t Over(uint32_t bottom, uint32_t top, int alpha)
{
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        // The division truncates: 100 at alpha 128 over 50 is (12800 + 6350) / 255 = 75. The alpha
        // stored in `top` is ignored.
        const int value = (Channel(top, shift) * alpha + Channel(bottom, shift) * (255 - alpha)) / 255;
        out |= static_cast<uint32_t>(value) << shift;
    }
    return out;
}

// Largest channel difference of the colour channels.
inline int Distance(uint32_t a, uint32_t b)
{
    // Alpha takes no part, so two pixels that differ in alpha alone have distance 0.
    int worst = 0;
    for (int shift : {16, 8, 0})
        worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    return worst;
}

// An opaque canvas of one colour.
inline std::unique_ptr<Glim::MemoryImage> Canvas(int width, int height, uint32_t argb = 0xFF000000u)
{
    auto canvas = Glim::MemoryImage::Create(width, height, nullptr);
    canvas->FillRect(Glim::Rect(0, 0, width, height), Glim::Color::FromArgb(argb), Glim::kDrawModeNormal);
    canvas->SetAlphaFlags(false, false);
    return canvas;
}

inline uint32_t PixelAt(Glim::MemoryImage& image, int x, int y)
{
    // Neither coordinate is checked; both must lie inside the image.
    return image.GetPixels()[static_cast<size_t>(y) * image.mWidth + x];
}

class BitmapApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

class BitmapFixture : public ::testing::Test {
protected:
    // The rasteriser's fillers draw every turned, scaled and meshed image.
    static void SetUpTestSuite() { Glim::TriRaster::InitFillers(); }

    void SetUp() override
    {
        // The fixture's members exist before SetUp runs, so the fake clock is already in place
        // when the game clock starts.
        hxGameClock::Start();
        m_app = std::make_unique<BitmapApp>();
        m_app->m_iWidth = 1024;
        m_app->m_iHeight = 768;
        m_app->m_iContentWidth = 1024;
        hxInitEngine(m_app.get(), false);
        auto loader = std::make_unique<PictureLoader>();
        // The cache takes ownership of the loader on the next line, so this raw pointer is good
        // for as long as m_cache lives.
        m_loader = loader.get();
        m_cache = std::make_unique<hxImageCache>(nullptr, std::move(loader), nullptr);
        m_engineCache = g_pImageCache;
        g_pImageCache = m_cache.get();
        Platform::ClearRecordedMisses();
    }
    // The order matters: the engine shuts down with its own cache back in place, deferred deletes
    // run while the application still exists, and the test's cache goes after them. A derived
    // fixture may have reset m_cache already; the repeated steps then do nothing.
    void TearDown() override
    {
        g_pImageCache = m_engineCache;
        g_pLayoutManager->m_pfnEditorCallback = nullptr;
        g_pLayoutManager->m_bEditorMode = false;
        hxShutdownEngine();
        m_app->ProcessDeferredDeletes();
        m_app.reset();
        m_cache.reset();
        hxSetLanguage(0);
        g_reports = nullptr;
        Platform::ClearRecordedMisses();
    }

    hxBitmapWidget* Make(const char* name = "bitmap")
    {
        // The cast gives null when the manager returns no bitmap widget, so tests can check the
        // result.
        return dynamic_cast<hxBitmapWidget*>(g_pLayoutManager->CreateWidget("Bitmap", name, nullptr, ""));
    }

    void SetEditorMode(bool on) { g_pLayoutManager->m_bEditorMode = on; }

    // Editor mode with the change reports (message 15) collected.
    struct Report {
        std::string property;
        std::string oldText;
        std::string newText;
        int flags;
    };
    void CollectReports()
    {
        SetEditorMode(true);
        g_reports = &m_reports;
        // The callback is a lambda without captures and cannot see the fixture, so it reaches the
        // list through the static g_reports. Reports gathered earlier stay in the list until the
        // test clears it.
        g_pLayoutManager->m_pfnEditorCallback = [](hxEditorMessage* message, int, const char*) {
            if (message->code == hxMsg_PropertyChanged && g_reports != nullptr) {
                auto* change = static_cast<hxMsgPropertyChanged*>(message);
                g_reports->push_back({change->propertyName, change->oldText, change->newText, change->flags});
            }
            return 0;
        };
    }

    // DrawContent into `canvas` with the widget's own position as the
    // translation, as the widget tree would.
    void Draw(hxBitmapWidget& widget, Glim::Image& canvas)
    {
        Glim::Graphics graphics(&canvas);
        graphics.mTransX = widget.m_fX;
        graphics.mTransY = widget.m_fY;
        widget.DrawContent(graphics);
    }

    // Rounds to the nearest millisecond: 0.0336 s becomes 34 ms. Time cannot go backwards here, as
    // the value is cast to an unsigned type.
    void AdvanceSeconds(double seconds) { m_clock->AdvanceMilliseconds(static_cast<uint64_t>(seconds * 1000.0 + 0.5)); }

    static inline std::vector<Report>* g_reports = nullptr;
    std::vector<Report> m_reports;
    Platform::ScopedFakeClock m_clock{1'000'000'000u};
    Platform::ScopedTraceCapture m_trace;
    std::unique_ptr<BitmapApp> m_app;
    PictureLoader* m_loader = nullptr;
    std::unique_ptr<hxImageCache> m_cache;
    hxImageCache* m_engineCache = nullptr;
};

} // namespace BitmapTest
