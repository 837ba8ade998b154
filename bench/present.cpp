// Presenting a 1024 x 768 frame through the SDL2 display under the dummy
// video driver, in each desktop pixel format: the blit of the draw surface to
// the primary, the widening of 16- and 24-bit pixels to 32 bits, the upload
// into the streaming texture and the renderer's copy. The reference is
// memcpy of the frame's bytes in the same format (the memory-bandwidth
// limit), interleaved with it in the same run.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/Display.h"
#include "platform/Window.h"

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

// A window with a windowed display whose draw surface holds a frame.
struct Stage {
    std::unique_ptr<Window> window;
    std::unique_ptr<DisplayDriver> driver;
    std::unique_ptr<Display> display;
    std::shared_ptr<Surface> primary;
    std::shared_ptr<Surface> draw;
    Rect destination;

    explicit Stage(const PixelFormat& format)
    {
        WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        window = Windows().CreateWindow(desc);
        SdlDisplayOptions options;
        options.desktopFormat = format;
        driver = DisplayDriver::CreateSdl(options);
        if (!window || !driver || driver->CreateDisplay(display) != DD_OK ||
            display->SetCooperativeLevel(window.get(), DDSCL_NORMAL) != DD_OK)
            return;
        SurfaceDesc primaryDesc;
        primaryDesc.flags = DDSD_CAPS;
        primaryDesc.caps = DDSCAPS_PRIMARYSURFACE;
        SurfaceDesc drawDesc;
        drawDesc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        drawDesc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        drawDesc.width = kWidth;
        drawDesc.height = kHeight;
        if (display->CreateSurface(primaryDesc, primary) != DD_OK || display->CreateSurface(drawDesc, draw) != DD_OK)
            return;
        SurfaceDesc locked;
        if (draw->Lock(nullptr, locked, DDLOCK_WAIT) != DD_OK)
            return;
        const uint32_t bpp = locked.pixelFormat.BytesPerPixel();
        for (uint32_t y = 0; y < locked.height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
            for (uint32_t x = 0; x < locked.width; ++x)
                WriteArgbPixel(locked.pixelFormat, row + x * bpp, 0xFF000000u | (x * 2654435761u ^ y * 40503u));
        }
        (void)draw->Unlock();
        const Point origin = window->ClientToScreen(Point {});
        destination = Rect::FromSize(origin.x, origin.y, kWidth, kHeight);
    }
    bool Ready() const { return primary && draw; }
};

// The stage of the case running now; the next case's first (untimed) call
// replaces it, so one window is open at a time.
Stage& StageFor(const PixelFormat& format, const char* name)
{
    static std::unique_ptr<Stage> stage;
    static const char* stageName = nullptr;
    if (stageName != name) {
        stage.reset();
        stage = std::make_unique<Stage>(format);
        stageName = name;
    }
    return *stage;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::Pairs pairs;
    for (const FormatCase& c : kFormats) {
        const size_t bytes = static_cast<size_t>(kWidth) * kHeight * c.format.BytesPerPixel();
        auto from = std::make_shared<std::vector<uint8_t>>(bytes, 0x5A);
        auto to = std::make_shared<std::vector<uint8_t>>(bytes);
        const bool wide = c.format.BytesPerPixel() == 4;
        pairs.Add(std::string("present 1024x768 ") + c.name, "memcpy", wide ? 1.5 : 4.0,
            [c] {
                Stage& stage = StageFor(c.format, c.name);
                if (!stage.Ready() ||
                    stage.primary->Blt(&stage.destination, stage.draw.get(), nullptr, DDBLT_WAIT, nullptr) != DD_OK) {
                    std::fprintf(stderr, "present %s failed\n", c.name);
                    std::exit(1);
                }
                Windows().PumpMessages();
            },
            [from, to] { std::memcpy(to->data(), from->data(), from->size()); });
    }
    return pairs.Run(argc, argv);
}
