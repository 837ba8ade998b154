// Presenting a frame through the SDL2 display under the dummy video driver,
// as a player's frame ends, against memcpy of the presented frame's bytes
// (the memory-bandwidth limit), interleaved with it in the same run:
//
// - window: the blit of a 1024 x 768 draw surface onto the primary in each
//   desktop format, which goes straight into the window's framebuffer (the
//   path under X), 16- and 24-bit pixels widened to 32 bits on the way;
//   "scaled" shrinks it into an 800 x 600 client area (a window fitted to a
//   small work area). The 16- and 24-bit presents write more bytes than
//   they read: they are measured against a memcpy of the 32-bit bytes
//   they write too.
// - full screen: the display's Redraw with the full-screen presenter, in a
//   32- and a 16-bit mode of the 1024 x 768 desktop, with page flipping as
//   the game has it: the draw surface straight onto the front and into the
//   window's framebuffer; "scaled" draws a 768 x 576 frame filtered over
//   the whole screen into the presenter's render surface first (from the
//   frame itself at 32 bits, through the presenter's texture at 16). A
//   whole frame each time, or ("24 parts") only two dozen small parts of
//   it, as a scene at rest changes, against memcpy of the bytes those parts
//   cover on the screen; "every row new" changes a pixel in each row of the
//   frame before each present.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "graphics/DirtyRegion.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/surface/DDInterfaceBliter.h"
#include "platform/display/Display.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

using namespace Platform;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct FormatCase {
    const char* name;
    PixelFormat format;
};
const FormatCase kFormats[] = {
    { "XRGB8888", PixelFormatXrgb8888 }, { "XBGR8888", PixelFormatXbgr8888 }, { "RGB565", PixelFormatRgb565 },
    { "RGB555", PixelFormatRgb555 },     { "RGB888", PixelFormatRgb888 },
};

// One window system for the whole run; SDL allows one.
WindowSystem& Windows()
{
    static std::unique_ptr<WindowSystem> system = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return WindowSystem::CreateSdl();
    }();
    return *system;
}

// A picture with varied pixels in every channel.
void FillFrame(Surface& surface)
{
    SurfaceDesc locked;
    if (surface.Lock(nullptr, locked, DDLOCK_WAIT) != DD_OK)
        return;
    const uint32_t bpp = locked.pixelFormat.BytesPerPixel();
    for (uint32_t y = 0; y < locked.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
        for (uint32_t x = 0; x < locked.width; ++x)
            WriteArgbPixel(locked.pixelFormat, row + x * bpp, 0xFF000000u | (x * 2654435761u ^ y * 40503u));
    }
    (void)surface.Unlock();
}

class Stage {
public:
    virtual ~Stage() = default;
    virtual bool Present() = 0;
};

// A window of `client` size with a windowed display whose draw surface
// holds a 1024 x 768 frame.
class WindowStage final : public Stage {
public:
    WindowStage(const PixelFormat& format, Size client)
    {
        WindowDesc desc;
        desc.clientWidth = client.width;
        desc.clientHeight = client.height;
        m_window = Windows().CreateWindow(desc);
        SdlDisplayOptions options;
        options.desktopFormat = format;
        m_driver = DisplayDriver::CreateSdl(options);
        if (!m_window || !m_driver || m_driver->CreateDisplay(m_display) != DD_OK ||
            m_display->SetCooperativeLevel(m_window.get(), DDSCL_NORMAL) != DD_OK)
            return;
        SurfaceDesc primaryDesc;
        primaryDesc.flags = DDSD_CAPS;
        primaryDesc.caps = DDSCAPS_PRIMARYSURFACE;
        SurfaceDesc drawDesc;
        drawDesc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        drawDesc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        drawDesc.width = kWidth;
        drawDesc.height = kHeight;
        if (m_display->CreateSurface(primaryDesc, m_primary) != DD_OK ||
            m_display->CreateSurface(drawDesc, m_draw) != DD_OK)
            return;
        FillFrame(*m_draw);
        const Point origin = m_window->ClientToScreen(Point {});
        m_destination = Rect::FromSize(origin.x, origin.y, client.width, client.height);
    }
    bool Present() override
    {
        if (!m_primary || !m_draw ||
            m_primary->Blt(&m_destination, m_draw.get(), nullptr, DDBLT_WAIT, nullptr) != DD_OK)
            return false;
        Windows().PumpMessages();
        return true;
    }

private:
    std::unique_ptr<Window> m_window;
    std::unique_ptr<DisplayDriver> m_driver;
    std::unique_ptr<Display> m_display;
    std::shared_ptr<Surface> m_primary;
    std::shared_ptr<Surface> m_draw;
    Rect m_destination;
};

class FullScreenHost final : public Glim::DDInterfaceHost {
public:
    Glim::DDAppSettings GetDisplaySettings() override { return m_settings; }
    void SetVSyncPacingBroken() override {}
    Glim::ImageHost* GetImageHost() override { return nullptr; }
    Glim::DDAppSettings m_settings;
};

// Two dozen parts of a frame of `draw` size, 48 x 32 pixels each, spread
// over it.
Glim::DirtyRegion ScatteredParts(Size draw)
{
    Glim::DirtyRegion parts;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 6; ++column)
            parts.Add(Glim::Rect(column * draw.width / 6 + 7, row * draw.height / 4 + 5, 48, 32));
    }
    return parts;
}

// What the frame changes before each present: nothing (the whole frame is
// shown), a pixel in every row (the whole frame is shown), or two dozen
// parts (only they are shown).
enum class Change { None, EveryRow, Parts };

// The display in full screen on the desktop (1024 x 768 under the dummy
// driver) in a mode of `bits`, drawing a frame of `draw` size, which the
// presenter stretches over the screen.
class FullScreenStage final : public Stage {
public:
    FullScreenStage(int32_t bits, Size draw, Change change)
        : m_change(change)
        , m_parts(ScatteredParts(draw))
    {
        m_host.m_settings.m_iWidth = m_host.m_settings.m_iWindowWidth = draw.width;
        m_host.m_settings.m_iHeight = m_host.m_settings.m_iWindowHeight = draw.height;
        m_host.m_settings.m_iFullScreenBitDepth = bits;
        m_host.m_settings.m_bFullScreenDesktopAspect = true;
        m_host.m_settings.m_bAutoWidescreen = true;
        WindowDesc desc;
        desc.kind = WindowKind::FullScreen;
        m_window = Windows().CreateWindow(desc);
        m_driver = DisplayDriver::CreateSdl();
        if (!m_window || !m_driver)
            return;
        m_display = std::make_unique<Glim::DDInterface>(&m_host, m_driver.get());
        if (m_display->Init(m_window.get(), false) != Glim::RESULT_OK || !m_display->m_pBliter->m_bActive) {
            std::fprintf(stderr, "full-screen set-up failed: %s\n", m_display->m_sLastError.c_str());
            m_display.reset();
            return;
        }
        FillFrame(*m_display->m_pDrawSurface);
    }
    bool Present() override
    {
        if (!m_display)
            return false;
        if (m_change == Change::EveryRow && !TouchEveryRow())
            return false;
        if (!m_display->Redraw(m_change == Change::Parts ? &m_parts : nullptr))
            return false;
        Windows().PumpMessages();
        return true;
    }

private:
    // Changes the first pixel of every row of the frame.
    bool TouchEveryRow()
    {
        Surface& frame = *m_display->m_pDrawSurface;
        SurfaceDesc locked;
        if (frame.Lock(nullptr, locked, DDLOCK_WAIT) != DD_OK)
            return false;
        for (uint32_t y = 0; y < locked.height; ++y)
            static_cast<uint8_t*>(locked.surface)[static_cast<size_t>(y) * static_cast<size_t>(locked.pitch)] ^= 0x5A;
        return frame.Unlock() == DD_OK;
    }

    Change m_change;
    Glim::DirtyRegion m_parts;
    ScopedTraceCapture m_trace;   // keeps the set-up traces out of the report
    FullScreenHost m_host;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<DisplayDriver> m_driver;
    std::unique_ptr<Glim::DDInterface> m_display;
};

// The stage of the case running now; the next case's first (untimed) call
// replaces it, so one window is open at a time.
Bench::Stage<Stage> gStage;

// Adds a case presenting through the stage `make` builds, against memcpy of
// `frameBytes`.
template<class Make>
void AddCase(Bench::Pairs& pairs, int key, const std::string& name, size_t frameBytes, Make make,
             const char* reference = "memcpy")
{
    // The reference's buffers are made by its first (untimed) call.
    auto buffers = std::make_shared<std::vector<uint8_t>>();
    pairs.Add(name, reference, 1.5,
        [key, name, make] {
            if (!gStage.Use(key, make).Present()) {
                std::fprintf(stderr, "%s failed\n", name.c_str());
                std::exit(1);
            }
        },
        [buffers, frameBytes] {
            if (buffers->empty())
                Bench::Untimed([&] { buffers->assign(frameBytes * 2, 0x5A); });
            std::memcpy(buffers->data() + frameBytes, buffers->data(), frameBytes);
        });
}

} // namespace

int main(int argc, char** argv)
{
    Bench::Pairs pairs;
    int key = 0;
    for (const FormatCase& c : kFormats) {
        const PixelFormat format = c.format;
        const size_t bpp = format.BytesPerPixel();
        AddCase(pairs, ++key, std::string("present 1024x768 ") + c.name, kWidth * kHeight * bpp,
                [format] { return std::make_unique<WindowStage>(format, Size { kWidth, kHeight }); });
        if (bpp != 4) {
            AddCase(pairs, ++key, std::string("present 1024x768 ") + c.name + ", bytes written",
                    kWidth * kHeight * 4,
                    [format] { return std::make_unique<WindowStage>(format, Size { kWidth, kHeight }); },
                    "memcpy of 32-bit pixels");
        }
        AddCase(pairs, ++key, std::string("present scaled 800x600 ") + c.name, 800 * 600 * bpp,
                [format] { return std::make_unique<WindowStage>(format, Size { 800, 600 }); });
    }
    struct Mode {
        const char* name;
        int32_t bits;
    };
    for (const Mode& mode : { Mode { "32-bit", 32 }, Mode { "16-bit", 16 } }) {
        const int32_t bits = mode.bits;
        const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * static_cast<size_t>(bits / 8);
        AddCase(pairs, ++key, std::string("present full screen 1024x768 ") + mode.name, frameBytes,
                [bits] { return std::make_unique<FullScreenStage>(bits, Size { kWidth, kHeight }, Change::None); });
        AddCase(pairs, ++key, std::string("present full screen scaled 768x576 ") + mode.name, frameBytes,
                [bits] { return std::make_unique<FullScreenStage>(bits, Size { 768, 576 }, Change::None); });
        AddCase(pairs, ++key, std::string("present full screen scaled 768x576 every row new ") + mode.name,
                frameBytes, [bits] { return std::make_unique<FullScreenStage>(bits, Size { 768, 576 }, Change::EveryRow); });
        // The parts' bytes on the screen (as the frame's region joins them):
        // the scaled frame's parts grow with it.
        const size_t partBytes =
            static_cast<size_t>(ScatteredParts(Size { kWidth, kHeight }).Area()) * static_cast<size_t>(bits / 8);
        const size_t scaledPartBytes =
            static_cast<size_t>(ScatteredParts(Size { 768, 576 }).Area()) * static_cast<size_t>(bits / 8) * 16 / 9;
        AddCase(pairs, ++key, std::string("present full screen 1024x768 24 parts ") + mode.name, partBytes,
                [bits] { return std::make_unique<FullScreenStage>(bits, Size { kWidth, kHeight }, Change::Parts); });
        AddCase(pairs, ++key, std::string("present full screen scaled 768x576 24 parts ") + mode.name,
                scaledPartBytes,
                [bits] { return std::make_unique<FullScreenStage>(bits, Size { 768, 576 }, Change::Parts); });
    }
    const int result = pairs.Run(argc, argv);
    // The last stage's window goes before the window system does.
    gStage.Reset();
    return result;
}
