#pragma once

// Helpers of the rasteriser tests: a 32-bit destination with guard bands and
// records built from whole numbers.

#include <cstdint>
#include <vector>

#include "graphics/raster/TriRaster.h"

namespace RasterTest {

using Glim::TriRaster::FixedVertex;
using Glim::TriRaster::TextureInfo;
using Glim::TriRaster::Tint;

inline constexpr uint32_t kGuardWord = 0xDEADBEEF;

// A width x height destination whose rows are `pitchPixels` apart, inside
// `guard` rows and columns of kGuardWord on every side.
class Canvas {
public:
    Canvas(int width, int height, uint32_t fill, int pitchPixels = 0, int guard = 4)
        : m_width(width), m_height(height), m_pitch(pitchPixels > 0 ? pitchPixels : width), m_guard(guard),
          m_stride(m_pitch + 2 * guard), m_words(static_cast<size_t>(m_stride) * (height + 2 * guard), kGuardWord)
    {
        Fill(fill);
    }

    void Fill(uint32_t value)
    {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                At(x, y) = value;
            }
        }
    }

    uint32_t* Pixels() { return &m_words[Index(0, 0)]; }
    uint32_t PitchBytes() const { return static_cast<uint32_t>(m_stride * 4); }
    uint32_t& At(int x, int y) { return m_words[Index(x, y)]; }
    int Width() const { return m_width; }
    // Words from one row of the buffer to the next, and guard rows and columns.
    int Stride() const { return m_stride; }
    int Guard() const { return m_guard; }
    int Height() const { return m_height; }
    const std::vector<uint32_t>& Words() const { return m_words; }

    // Every word outside the width x height pixels, including the columns
    // between the rows' ends and the next rows, still holds kGuardWord.
    bool GuardIntact() const
    {
        for (size_t i = 0; i < m_words.size(); ++i) {
            const int x = static_cast<int>(i % m_stride) - m_guard;
            const int y = static_cast<int>(i / m_stride) - m_guard;
            const bool inside = x >= 0 && x < m_width && y >= 0 && y < m_height;
            if (!inside && m_words[i] != kGuardWord) {
                return false;
            }
        }
        return true;
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y + m_guard) * m_stride + (x + m_guard); }

    int m_width;
    int m_height;
    int m_pitch;
    int m_guard;
    int m_stride;
    std::vector<uint32_t> m_words;
};

// A record at pixel position (x, y) given in 16.16, texture position (u, v)
// in 16.16 texels and colour ARGB in 8.16 channels.
inline FixedVertex Record(int32_t x, int32_t y, int32_t u = 0, int32_t v = 0, uint32_t argb = 0xFFFFFFFF)
{
    FixedVertex vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.u = u;
    vertex.v = v;
    vertex.a = static_cast<int32_t>(((argb >> 24) & 0xFF) << 16);
    vertex.r = static_cast<int32_t>(argb & 0xFF0000);
    vertex.g = static_cast<int32_t>((argb & 0xFF00) << 8);
    vertex.b = static_cast<int32_t>((argb & 0xFF) << 16);
    return vertex;
}

inline constexpr int32_t kOne = 0x10000;

// Three records covering only pixel (0, 0), every attribute the same at all
// three, so the pixel sees exactly those values.
struct SinglePixel {
    FixedVertex records[3];

    SinglePixel(int32_t u, int32_t v, uint32_t argb)
        : records{Record(0, 0, u, v, argb), Record(kOne, 0, u, v, argb), Record(0, kOne, u, v, argb)}
    {
    }
};

}  // namespace RasterTest
