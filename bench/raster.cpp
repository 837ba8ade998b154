// Software rasteriser throughput: each textured filler group filling a whole
// destination (two triangles), the untextured vertex-colour fillers, and many
// small textured quads (set-up bound). Every figure is printed beside memcpy
// of the same destination bytes (two a pixel for the 16-bit groups, four for
// the others), measured in the same run.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/raster/TriRaster.h"

namespace {

using namespace Glim::TriRaster;

struct Size {
    int width;
    int height;
};

constexpr Size kSizes[] = {{256, 256}, {1360, 768}};

std::string SizeName(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// A 256 x 256 texture whose alpha runs through every value, so blended draws
// meet the skip, blend and store paths.
const std::vector<uint32_t>& Texels()
{
    static const std::vector<uint32_t> texels = [] {
        std::vector<uint32_t> words(256 * 256);
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                words[y * 256 + x] = (((x + y) & 0xFF) << 24) | (x << 16) | (y << 8) | ((x ^ y) & 0xFF);
            }
        }
        return words;
    }();
    return texels;
}

struct Mode {
    const char* name;
    bool textured;
    bool textureHasAlpha;
    bool bilinear;
    bool tint;
    bool vertexColours;
};

struct Group {
    const char* name;
    int32_t format;
    int pixelBytes;
};

constexpr Group kGroups[] = {{"ARGB", 0x8888, 4}, {"RGB32", 0x888, 4}, {"RGB565", 0x565, 2}, {"RGB555", 0x555, 2}};

// The same modes for every group.
constexpr Mode kModes[] = {
    {"TX", true, false, false, false, false},
    {"TX TI", true, false, false, true, false},
    {"TX VC", true, false, false, false, true},
    {"TX TI VC", true, false, false, true, true},
    {"TX BL", true, true, false, false, false},
    {"TX BI BL", true, true, true, false, false},
    {"TX TI BL", true, true, false, true, false},
    {"TX VC BL", true, true, false, false, true},
    {"TX BI TI VC BL", true, true, true, true, true},
    {"VC (Gouraud)", false, false, false, false, true},
};

// Translucent tint: the opaque-mode fillers composite every pixel.
constexpr std::array<int32_t, 4> kTint = {230, 200, 170, 220};
constexpr std::array<int32_t, 4> kWhite = {255, 255, 255, 255};

std::string MemcpyName(int pixelBytes, const Size& size)
{
    return "Memcpy/" + std::to_string(pixelBytes * 8) + "bit/" + SizeName(size);
}

void BM_Memcpy(benchmark::State& state, Size size, int pixelBytes)
{
    const size_t bytes = static_cast<size_t>(size.width) * size.height * pixelBytes;
    std::vector<uint32_t> source(bytes / 4, 0x80402010), destination(bytes / 4);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Fill(benchmark::State& state, Size size, Group group, Mode mode)
{
    InitFillers();
    const size_t bytes = static_cast<size_t>(size.width) * size.height * group.pixelBytes;
    std::vector<uint32_t> destination(bytes / 4, 0xFF204060);
    const TextureInfo texture = MakeTextureInfo(Texels().data(), 256, 256);
    const auto w = static_cast<float>(size.width);
    const auto h = static_cast<float>(size.height);
    // Vertex colours with alpha 255: the colour varies, the coverage does not.
    const Vertex quad[4] = {{0, 0, 0, 0, 0xFFFFFFFF}, {w, 0, 1, 0, 0xFFFF8040},
                            {0, h, 0, 1, 0xFF40FF80}, {w, h, 1, 1, 0xFF8040FF}};
    const std::array<int32_t, 4> clip = {0, 0, size.width, size.height};
    const std::array<int32_t, 4>& colour = mode.tint ? kTint : kWhite;
    for (auto _ : state) {
        DrawStrip(clip.data(), colour.data(), quad, 4, mode.textured ? &texture : nullptr, mode.textureHasAlpha,
                  destination.data(), static_cast<uint32_t>(size.width * group.pixelBytes), group.format,
                  mode.bilinear, mode.vertexColours);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Small quads as image-font glyphs draw them: 8 x 8 pixels, turned a little,
// from an 8 x 8 texture with alpha.
constexpr int kQuadCount = 4096;
constexpr int kQuadSide = 8;
constexpr Size kQuadArea = {1360, 768};

struct QuadPosition {
    int x;
    int y;
};

std::vector<QuadPosition> QuadPositions()
{
    std::vector<QuadPosition> positions;
    uint32_t seed = 12345;
    for (int i = 0; i < kQuadCount; ++i) {
        seed = seed * 214013 + 2531011;
        const int x = static_cast<int>((seed >> 16) % (kQuadArea.width - 2 * kQuadSide));
        seed = seed * 214013 + 2531011;
        const int y = static_cast<int>((seed >> 16) % (kQuadArea.height - 2 * kQuadSide));
        positions.push_back({x, y});
    }
    return positions;
}

void BM_SmallQuads(benchmark::State& state, Group group)
{
    InitFillers();
    // Sized for 32-bit pixels; a 16-bit group uses the first half of it.
    std::vector<uint32_t> destination(static_cast<size_t>(kQuadArea.width) * kQuadArea.height, 0xFF204060);
    std::vector<uint32_t> glyph(kQuadSide * kQuadSide);
    for (int i = 0; i < kQuadSide * kQuadSide; ++i) {
        glyph[i] = (static_cast<uint32_t>(i * 4) << 24) | 0xFFFFFF;
    }
    const TextureInfo texture = MakeTextureInfo(glyph.data(), kQuadSide, kQuadSide);
    const std::vector<QuadPosition> positions = QuadPositions();
    const std::array<int32_t, 4> clip = {0, 0, kQuadArea.width, kQuadArea.height};
    const float c = std::cos(0.1f) * kQuadSide;
    const float s = std::sin(0.1f) * kQuadSide;
    for (auto _ : state) {
        for (const QuadPosition& p : positions) {
            const auto x = static_cast<float>(p.x) + 0.25f;
            const auto y = static_cast<float>(p.y) + 0.5f;
            const Vertex quad[4] = {{x, y, 0, 0, 0}, {x + c, y + s, 1, 0, 0},
                                    {x - s, y + c, 0, 1, 0}, {x + c - s, y + s + c, 1, 1, 0}};
            DrawStrip(clip.data(), kWhite.data(), quad, 4, &texture, true, destination.data(),
                      static_cast<uint32_t>(kQuadArea.width * group.pixelBytes), group.format, false, false);
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kQuadCount * 2));
}

// The same destination rows the quads cover, copied with memcpy.
void BM_SmallQuadsMemcpy(benchmark::State& state, int pixelBytes)
{
    std::vector<uint32_t> source(static_cast<size_t>(kQuadArea.width) * kQuadArea.height, 0x80402010);
    std::vector<uint32_t> destination(source.size());
    const std::vector<QuadPosition> positions = QuadPositions();
    for (auto _ : state) {
        for (const QuadPosition& p : positions) {
            for (int row = 0; row < kQuadSide; ++row) {
                const size_t at = (static_cast<size_t>(p.y + row) * kQuadArea.width + p.x) * pixelBytes;
                std::memcpy(reinterpret_cast<char*>(destination.data()) + at,
                            reinterpret_cast<const char*>(source.data()) + at, kQuadSide * pixelBytes);
            }
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kQuadCount * 2));
}

// Prints as usual and keeps each benchmark's time per iteration for the
// ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                // Without the "/min_time:..." suffix the registration adds.
                std::string name = run.benchmark_name();
                name = name.substr(0, name.find("/min_time:"));
                m_times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double Time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found != m_times.end() ? found->second : 0.0;
    }

private:
    std::map<std::string, double> m_times;
};

std::string FillName(const Group& group, const Mode& mode, const Size& size)
{
    return std::string("Fill/") + group.name + "/" + mode.name + "/" + SizeName(size);
}

std::string QuadsName(const Group& group) { return std::string("SmallQuads/") + group.name + "/TX BL"; }

std::string QuadsMemcpyName(int pixelBytes) { return "SmallQuads/Memcpy/" + std::to_string(pixelBytes * 8) + "bit"; }

}  // namespace

int main(int argc, char** argv)
{
    for (const Size& size : kSizes) {
        for (int pixelBytes : {4, 2}) {
            benchmark::RegisterBenchmark(MemcpyName(pixelBytes, size).c_str(), BM_Memcpy, size, pixelBytes)
                ->MinTime(0.2);
        }
        for (const Group& group : kGroups) {
            for (const Mode& mode : kModes) {
                benchmark::RegisterBenchmark(FillName(group, mode, size).c_str(), BM_Fill, size, group, mode)
                    ->MinTime(0.2);
            }
        }
    }
    for (int pixelBytes : {4, 2}) {
        benchmark::RegisterBenchmark(QuadsMemcpyName(pixelBytes).c_str(), BM_SmallQuadsMemcpy, pixelBytes)
            ->MinTime(0.2);
    }
    for (const Group& group : kGroups) {
        benchmark::RegisterBenchmark(QuadsName(group).c_str(), BM_SmallQuads, group)->MinTime(0.2);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nTime relative to memcpy of the same destination bytes (lower is better):\n");
    for (const Size& size : kSizes) {
        for (const Group& group : kGroups) {
            const double reference = reporter.Time(MemcpyName(group.pixelBytes, size));
            for (const Mode& mode : kModes) {
                const std::string name = FillName(group, mode, size);
                const double time = reporter.Time(name);
                if (reference > 0 && time > 0) {
                    std::printf("  %-40s %7.2f x memcpy  (%6.0f Mpixel/s)\n", name.c_str(), time / reference,
                                static_cast<double>(size.width) * size.height / time * 1e3);
                }
            }
        }
    }
    for (const Group& group : kGroups) {
        const double reference = reporter.Time(QuadsMemcpyName(group.pixelBytes));
        const std::string name = QuadsName(group);
        const double time = reporter.Time(name);
        if (reference > 0 && time > 0) {
            std::printf("  %-40s %7.2f x memcpy  (%6.2f M triangles/s)\n", name.c_str(), time / reference,
                        kQuadCount * 2 / time * 1e3);
        }
    }
    benchmark::Shutdown();
    return 0;
}
