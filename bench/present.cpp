// Presenting a 1024 x 768 frame through the SDL2 display under the dummy
// video driver, in each desktop pixel format: the blit of the draw surface to
// the primary, the widening of 16- and 24-bit pixels to 32 bits, the upload
// into the streaming texture and the renderer's copy. The reference is
// memcpy of the frame's bytes in the same format (the memory-bandwidth
// limit); the figures to quote are the ratios printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

void BM_Present(benchmark::State& state, PixelFormat format)
{
    Stage stage(format);
    if (!stage.Ready()) {
        state.SkipWithError("the SDL display could not be set up");
        return;
    }
    for (auto _ : state) {
        if (stage.primary->Blt(&stage.destination, stage.draw.get(), nullptr, DDBLT_WAIT, nullptr) != DD_OK) {
            state.SkipWithError("Blt failed");
            break;
        }
        Windows().PumpMessages();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * format.BytesPerPixel());
}

void BM_Memcpy(benchmark::State& state, PixelFormat format)
{
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * format.BytesPerPixel();
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Prints the table as usual and keeps each benchmark's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& what, const std::string& measured, const std::string& reference) const
    {
        auto a = m_times.find(measured);
        auto b = m_times.find(reference);
        if (a != m_times.end() && b != m_times.end() && b->second > 0)
            std::printf("%-44s %7.2fx  (%s / %s)\n", what.c_str(), a->second / b->second, measured.c_str(),
                        reference.c_str());
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    for (const FormatCase& c : kFormats) {
        benchmark::RegisterBenchmark((std::string("BM_Present/") + c.name).c_str(), BM_Present, c.format)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_Memcpy/") + c.name).c_str(), BM_Memcpy, c.format)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const FormatCase& c : kFormats) {
        reporter.PrintRatio(std::string("1024x768 present, ") + c.name + ", against memcpy:",
                            std::string("BM_Present/") + c.name, std::string("BM_Memcpy/") + c.name);
    }
    benchmark::Shutdown();
    return 0;
}
