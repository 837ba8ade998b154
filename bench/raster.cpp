// Software rasteriser throughput: each textured filler group filling a whole
// destination (two triangles), the untextured vertex-colour fillers, and many
// small textured quads (set-up bound). Every figure is beside memcpy of the
// same destination bytes (two a pixel for the 16-bit groups, four for the
// others), interleaved in the same run.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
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

// A destination of one size shared by the cases, filled again with its first
// colour (outside the timing) when another case drew on it last.
class Destination {
public:
    explicit Destination(size_t words) : m_words(words) {}
    uint32_t* For(int caseId)
    {
        if (caseId != m_caseId) {
            Bench::Untimed([&] { m_words.assign(m_words.size(), 0xFF204060); });
            m_caseId = caseId;
        }
        return m_words.data();
    }

private:
    std::vector<uint32_t> m_words;
    int m_caseId = -1;
};

void Fill(uint32_t* destination, Size size, const Group& group, const Mode& mode, const TextureInfo& texture)
{
    const auto w = static_cast<float>(size.width);
    const auto h = static_cast<float>(size.height);
    // Vertex colours with alpha 255: the colour varies, the coverage does not.
    const Vertex quad[4] = {{0, 0, 0, 0, 0xFFFFFFFF}, {w, 0, 1, 0, 0xFFFF8040},
                            {0, h, 0, 1, 0xFF40FF80}, {w, h, 1, 1, 0xFF8040FF}};
    const std::array<int32_t, 4> clip = {0, 0, size.width, size.height};
    const std::array<int32_t, 4>& colour = mode.tint ? kTint : kWhite;
    DrawStrip(clip.data(), colour.data(), quad, 4, mode.textured ? &texture : nullptr, mode.textureHasAlpha,
              destination, static_cast<uint32_t>(size.width * group.pixelBytes), group.format, mode.bilinear,
              mode.vertexColours);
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

const std::vector<uint32_t>& Glyph()
{
    static const std::vector<uint32_t> glyph = [] {
        std::vector<uint32_t> words(kQuadSide * kQuadSide);
        for (int i = 0; i < kQuadSide * kQuadSide; ++i) {
            words[i] = (static_cast<uint32_t>(i * 4) << 24) | 0xFFFFFF;
        }
        return words;
    }();
    return glyph;
}

void SmallQuads(uint32_t* destination, const Group& group, const std::vector<QuadPosition>& positions,
                const TextureInfo& texture)
{
    const std::array<int32_t, 4> clip = {0, 0, kQuadArea.width, kQuadArea.height};
    const float c = std::cos(0.1f) * kQuadSide;
    const float s = std::sin(0.1f) * kQuadSide;
    for (const QuadPosition& p : positions) {
        const auto x = static_cast<float>(p.x) + 0.25f;
        const auto y = static_cast<float>(p.y) + 0.5f;
        const Vertex quad[4] = {{x, y, 0, 0, 0}, {x + c, y + s, 1, 0, 0},
                                {x - s, y + c, 0, 1, 0}, {x + c - s, y + s + c, 1, 1, 0}};
        DrawStrip(clip.data(), kWhite.data(), quad, 4, &texture, true, destination,
                  static_cast<uint32_t>(kQuadArea.width * group.pixelBytes), group.format, false, false);
    }
}

// The same destination rows the quads cover, copied with memcpy.
void SmallQuadsMemcpy(const uint32_t* source, uint32_t* destination, int pixelBytes,
                      const std::vector<QuadPosition>& positions)
{
    for (const QuadPosition& p : positions) {
        for (int row = 0; row < kQuadSide; ++row) {
            const size_t at = (static_cast<size_t>(p.y + row) * kQuadArea.width + p.x) * pixelBytes;
            std::memcpy(reinterpret_cast<char*>(destination) + at, reinterpret_cast<const char*>(source) + at,
                        kQuadSide * pixelBytes);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    InitFillers();
    const TextureInfo texture = MakeTextureInfo(Texels().data(), 256, 256);
    const TextureInfo glyph = MakeTextureInfo(Glyph().data(), kQuadSide, kQuadSide);
    const std::vector<QuadPosition> positions = QuadPositions();
    // Sized for 32-bit pixels; a 16-bit group uses the first half.
    const size_t largest = static_cast<size_t>(kSizes[1].width) * kSizes[1].height;
    Destination destination(largest);
    const std::vector<uint32_t> copySource(largest, 0x80402010);
    std::vector<uint32_t> copyDestination(largest);
    int caseId = 0;
    Bench::Pairs pairs;
    for (const Size& size : kSizes) {
        for (const Group& group : kGroups) {
            const size_t bytes = static_cast<size_t>(size.width) * size.height * group.pixelBytes;
            for (const Mode& mode : kModes) {
                pairs.Add(std::string("fill ") + group.name + " " + mode.name + " " + SizeName(size),
                          "memcpy " + std::to_string(group.pixelBytes * 8) + "-bit " + SizeName(size), Bench::kNoGoal,
                          [&, size, group, mode, id = caseId++] {
                              Fill(destination.For(id), size, group, mode, texture);
                          },
                          [&, bytes] { std::memcpy(copyDestination.data(), copySource.data(), bytes); });
            }
        }
    }
    for (const Group& group : kGroups) {
        pairs.Add(std::string("4,096 small quads ") + group.name + " TX BL",
                  "memcpy of their " + std::to_string(group.pixelBytes * 8) + "-bit rows", Bench::kNoGoal,
                  [&, group, id = caseId++] { SmallQuads(destination.For(id), group, positions, glyph); },
                  [&, group] { SmallQuadsMemcpy(copySource.data(), copyDestination.data(), group.pixelBytes, positions); });
    }
    return pairs.Run(argc, argv);
}
