#include "graphics/device3d/D3DPresenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/memory/MemoryImageLocal.h"
#include "platform/device3d/Direct3D.h"

namespace Glim {

namespace {

// The presenter's quad is always the same draw: the frame's texels filtered
// bilinearly (clamped, no blending, opaque white) over the whole render
// surface. FilteredStretch draws it without the device, with the device's own
// fixed-point positions and weights, so the pixels are the device's. It can
// do so row by row: every pixel of a row mixes the same two texel rows with
// the same weight, and the texel columns and weights are the same in every
// row, so each texel row is filtered across once (and kept while the next
// rows need it) and two filtered rows are mixed down, instead of four texels
// fetched and mixed for every pixel.
class FilteredStretch {
public:
    // The render-surface layouts it writes.
    enum class Store { Xrgb, Xbgr, Rgb565, Rgb555 };

    // False (and nothing drawn) when the draw is not one it knows: the
    // device draws it then. `changedTexels` lists the parts of the texture
    // that changed since the last draw (null: all may have); while the draw
    // is the same as the last one, onto the same pixels, only the pixels
    // made from changed texels are drawn again.
    bool Draw(Platform::Surface& texture, Platform::Surface& target, float width, float height, float u0, float v0,
              float u1, float v1, const std::vector<Platform::Rect>* changedTexels);
    // The target was drawn by other means: the next draw is whole.
    void Forget() { m_bDrawn = false; }
    // The parts of the target the last Draw wrote; null when it wrote all.
    const std::vector<Platform::Rect>* DrawnParts() const { return m_bDrawnAll ? nullptr : &m_drawnParts; }

private:
    // What makes two draws the same, pixel for pixel, where no texel
    // changed.
    struct Key {
        const void* texture = nullptr;
        const void* texels = nullptr;
        const void* target = nullptr;
        const void* pixels = nullptr;
        int32_t texturePitch = 0;
        int32_t targetPitch = 0;
        float quad[6] = {};
        bool operator==(const Key&) const = default;
    };
    // Eight pixels of a row whose texels lie within nine neighbours: both
    // texels of every pixel come from two loads of eight at `base` and
    // `base` + 1. `base` < 0: the pixels take the texel pairs one by one.
    struct Window {
        int32_t base = -1;
        uint8_t index[8] = {};
        uint16_t low[16] = {};   // f of pixels 0, 1, 4 and 5, four lanes each
        uint16_t high[16] = {};  // f of pixels 2, 3, 6 and 7
    };

    // The texel columns and weights of every pixel of a row.
    void PlanColumns(int32_t start, int32_t step, int32_t count, int32_t textureWidth);
    // The texel rows and weight of every pixel row.
    void PlanRows(double origin, double step, int32_t count, int32_t textureHeight);
    // The pixels made from texels of `texels` (a part of the texture).
    Platform::Rect PixelsOf(const Platform::Rect& texels) const;
    // Draws the pixels of `part` (and perhaps a few more to its left, made
    // as they were) into the target's pixels `out` (`pitch` bytes a row).
    void DrawPart(Store store, const uint8_t* texels, int32_t texturePitch, uint8_t* out, int32_t pitch,
                  const Platform::Rect& part);
    // Pixels [from, to) of texel row `row` filtered across into one of the
    // two kept rows (the others left as they were).
    const uint32_t* FilteredRow(const uint8_t* texels, int32_t pitch, int32_t row, int32_t from, int32_t to);
    void StoreRow(Store store, const uint32_t* top, const uint32_t* bottom, uint32_t weight, uint8_t* to,
                  int32_t from, int32_t end) const;

    int32_t m_width = 0;
    std::vector<int32_t> m_left;      // per pixel: the left one of the two texels it mixes
    std::vector<uint16_t> m_weights;  // per pixel: 256 - f four times, f four times (f the right texel's)
    std::vector<Window> m_windows;    // per eight pixels
    int32_t m_planStart = 0;
    int32_t m_planStep = 0;
    int32_t m_planTextureWidth = 0;
    std::vector<uint32_t> m_rows[2];
    std::vector<int32_t> m_above;     // per pixel row: the upper of the two texel rows it mixes
    std::vector<int32_t> m_below;
    std::vector<uint32_t> m_rowWeight;
    ImageDraw::SimdLevel m_simd = ImageDraw::SimdLevel::Scalar;
    int32_t m_rowOf[2] = {-1, -1};
    int m_older = 0;
    Key m_last;
    bool m_bDrawn = false;
    bool m_bDrawnAll = true;
    std::vector<Platform::Rect> m_drawnParts;
};

// Rounded to the nearest integer, ties to even, within the 32-bit range: the
// device's rounding of its 16.16 positions.
int32_t ToFixed(double value) {
    value = std::clamp(value, -2147483647.0, 2147483647.0);
    return static_cast<int32_t>(std::nearbyint(value));
}

// Texel steps within 1/65536 texel of one texel per pixel are taken as
// exactly one, as the device takes them.
double SnapStep(double step) {
    return std::fabs(step - 65536.0) < 1.0 ? 65536.0 : step;
}

// (a * (256 - f) + b * f) / 256 on all four channels.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = ((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8 & 0x00FF00FF;
    const uint32_t ag = ((a >> 8 & 0x00FF00FF) * g + (b >> 8 & 0x00FF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

inline uint32_t ToTarget32(uint32_t argb, bool swap) {
    if (swap) {
        argb = (argb & 0xFF00FF00u) | (argb >> 16 & 0xFF) | (argb & 0xFF) << 16;
    }
    return argb | 0xFF000000u;
}

inline uint16_t ToTarget16(uint32_t argb, bool green6) {
    if (green6) {
        return static_cast<uint16_t>((argb >> 8 & 0xF800) | (argb >> 5 & 0x07E0) | (argb >> 3 & 0x001F));
    }
    return static_cast<uint16_t>((argb >> 9 & 0x7C00) | (argb >> 6 & 0x03E0) | (argb >> 3 & 0x001F));
}

// The layouts the device draws into, told apart as the device does.
std::optional<FilteredStretch::Store> StoreOf(const Platform::PixelFormat& format) {
    if (format.bitCount == 32 && format.redMask == 0x00FF0000 && format.greenMask == 0x0000FF00 &&
        format.blueMask == 0x000000FF) {
        return FilteredStretch::Store::Xrgb;
    }
    if (format.bitCount == 32 && format.redMask == 0x000000FF && format.greenMask == 0x0000FF00 &&
        format.blueMask == 0x00FF0000) {
        return FilteredStretch::Store::Xbgr;
    }
    if (format == Platform::PixelFormatRgb565) {
        return FilteredStretch::Store::Rgb565;
    }
    if (format == Platform::PixelFormatRgb555) {
        return FilteredStretch::Store::Rgb555;
    }
    return std::nullopt;
}

// Holds a surface locked for the length of a draw.
class Locked {
public:
    Locked(Platform::Surface& surface, uint32_t flags) : m_Surface(surface) {
        m_bLocked = Platform::Succeeded(surface.Lock(nullptr, m_Desc, Platform::DDLOCK_WAIT | flags));
    }
    ~Locked() {
        if (m_bLocked) {
            m_Surface.Unlock();
        }
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    bool IsLocked() const { return m_bLocked; }
    const Platform::SurfaceDesc& Desc() const { return m_Desc; }

private:
    Platform::Surface& m_Surface;
    Platform::SurfaceDesc m_Desc;
    bool m_bLocked = false;
};

bool FilteredStretch::Draw(Platform::Surface& texture, Platform::Surface& target, float width, float height,
                           float u0, float v0, float u1, float v1,
                           const std::vector<Platform::Rect>* changedTexels) {
    // Whatever happens below, the target holds this draw's pixels only
    // once it is done.
    const bool drawn = m_bDrawn;
    m_bDrawn = false;
    Locked to(target, Platform::DDLOCK_WRITEONLY);
    if (!to.IsLocked()) {
        return false;
    }
    Locked from(texture, Platform::DDLOCK_READONLY);
    if (!from.IsLocked()) {
        return false;
    }
    const Platform::SurfaceDesc& targetDesc = to.Desc();
    const Platform::SurfaceDesc& textureDesc = from.Desc();
    const std::optional<Store> store = StoreOf(targetDesc.pixelFormat);
    if (!(width >= 1.0f && width <= 65536.0f && height >= 1.0f && height <= 65536.0f)) {
        return false;
    }
    const int32_t columns = static_cast<int32_t>(width);
    const int32_t rows = static_cast<int32_t>(height);
    const int32_t textureWidth = static_cast<int32_t>(textureDesc.width);
    const int32_t textureHeight = static_cast<int32_t>(textureDesc.height);
    // The quad covers the render surface exactly, from whole pixel to whole
    // pixel; texel positions stay far inside the 16.16 range.
    // A frame of 32-bit XRGB pixels serves as well as its texture: the two
    // differ in alpha only, which the opaque quad never shows (every channel
    // is filtered on its own).
    const bool knownTexels = textureDesc.pixelFormat == Platform::PixelFormatArgb8888 ||
                        textureDesc.pixelFormat == Platform::PixelFormatXrgb8888;
    if (!store || !knownTexels || static_cast<float>(columns) != width || static_cast<float>(rows) != height ||
        columns != static_cast<int32_t>(targetDesc.width) || rows != static_cast<int32_t>(targetDesc.height) ||
        textureWidth <= 0 || textureHeight <= 0 || textureWidth > 8192 || textureHeight > 8192 ||
        !std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1) ||
        std::fabs(u0) > 2.0f || std::fabs(u1) > 2.0f || std::fabs(v0) > 2.0f || std::fabs(v1) > 2.0f) {
        return false;
    }

    // The device's planes: texel positions in 16.16 at the pixel centres,
    // the pixel (x, y) having its centre at the integer point.
    const double w = textureWidth * 65536.0;
    const double h = textureHeight * 65536.0;
    const double stepS = SnapStep((static_cast<double>(u1) - u0) * w / columns);
    const double stepT = SnapStep((static_cast<double>(v1) - v0) * h / rows);
    m_simd = ImageDraw::ActiveSimd();
    PlanColumns(ToFixed(u0 * w), ToFixed(stepS), columns, textureWidth);
    PlanRows(v0 * h, stepT, rows, textureHeight);

    Key key;
    key.texture = &texture;
    key.texels = textureDesc.surface;
    key.target = &target;
    key.pixels = targetDesc.surface;
    key.texturePitch = textureDesc.pitch;
    key.targetPitch = targetDesc.pitch;
    const float quad[6] = {width, height, u0, v0, u1, v1};
    std::copy(std::begin(quad), std::end(quad), key.quad);
    const bool onlyChanged = drawn && key == m_last && changedTexels != nullptr;
    m_last = key;
    m_drawnParts.clear();
    m_bDrawnAll = !onlyChanged;
    if (onlyChanged) {
        // Parts that overlap are drawn once, as the part around them.
        for (const Platform::Rect& changed : *changedTexels) {
            Platform::Rect part = PixelsOf(changed);
            for (size_t i = 0; i < m_drawnParts.size();) {
                if (part.IsEmpty() || m_drawnParts[i].Intersect(part).IsEmpty()) {
                    ++i;
                    continue;
                }
                const Platform::Rect& other = m_drawnParts[i];
                part = Platform::Rect{std::min(part.left, other.left), std::min(part.top, other.top),
                                      std::max(part.right, other.right), std::max(part.bottom, other.bottom)};
                m_drawnParts.erase(m_drawnParts.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
            }
            if (!part.IsEmpty()) {
                m_drawnParts.push_back(part);
            }
        }
    } else {
        m_drawnParts.push_back(Platform::Rect{0, 0, columns, rows});
    }

    const auto* texels = static_cast<const uint8_t*>(textureDesc.surface);
    auto* out = static_cast<uint8_t*>(targetDesc.surface);
    for (const Platform::Rect& part : m_drawnParts) {
        DrawPart(*store, texels, textureDesc.pitch, out, targetDesc.pitch, part);
    }
    m_bDrawn = true;
    return true;
}

void FilteredStretch::PlanRows(double origin, double step, int32_t count, int32_t textureHeight) {
    m_above.resize(static_cast<size_t>(count));
    m_below.resize(static_cast<size_t>(count));
    m_rowWeight.resize(static_cast<size_t>(count));
    for (int32_t y = 0; y < count; ++y) {
        const int32_t t = ToFixed(origin + y * step) - 0x8000;
        const int32_t row = t >> 16;
        const size_t at = static_cast<size_t>(y);
        m_rowWeight[at] = static_cast<uint32_t>(t >> 8) & 0xFF;
        m_above[at] = std::clamp(row, 0, textureHeight - 1);
        m_below[at] = std::clamp(row + 1, 0, textureHeight - 1);
    }
}

Platform::Rect FilteredStretch::PixelsOf(const Platform::Rect& texels) const {
    // Every pixel mixes a texel with its right (lower) neighbour, and both
    // lists only grow along the row (column): the pixels whose first texel
    // lies from one before the part to its last.
    const auto columns = [&](const std::vector<int32_t>& first, int32_t from, int32_t to) {
        const auto begin = std::lower_bound(first.begin(), first.end(), from - 1);
        const auto end = std::upper_bound(begin, first.end(), to - 1);
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(begin - first.begin()),
                                           static_cast<int32_t>(end - first.begin())};
    };
    if (texels.IsEmpty()) {
        return Platform::Rect{};
    }
    const auto [left, right] = columns(m_left, texels.left, texels.right);
    const auto [top, bottom] = columns(m_above, texels.top, texels.bottom);
    if (left >= right || top >= bottom) {
        return Platform::Rect{};
    }
    return Platform::Rect{left, top, right, bottom};
}

void FilteredStretch::DrawPart(Store store, const uint8_t* texels, int32_t texturePitch, uint8_t* out, int32_t pitch,
                               const Platform::Rect& part) {
    // The vector loop of a texel row takes eight pixels at a time from a
    // multiple of eight.
    const int32_t from = part.left & ~7;
    const int32_t to = part.right;
    m_rowOf[0] = m_rowOf[1] = -1;
    uint8_t* row = out + static_cast<ptrdiff_t>(part.top) * pitch;
    for (int32_t y = part.top; y < part.bottom; ++y, row += pitch) {
        const size_t at = static_cast<size_t>(y);
        const uint32_t weight = m_rowWeight[at];
        // Two rows are kept, the older replaced first: the row above stays.
        const uint32_t* top = FilteredRow(texels, texturePitch, m_above[at], from, to);
        const uint32_t* bottom = weight != 0 ? FilteredRow(texels, texturePitch, m_below[at], from, to) : top;
        StoreRow(store, top, bottom, weight, row, from, to);
    }
}

void FilteredStretch::PlanColumns(int32_t start, int32_t step, int32_t count, int32_t textureWidth) {
    if (count == m_width && start == m_planStart && step == m_planStep && textureWidth == m_planTextureWidth) {
        return;
    }
    m_width = count;
    m_planStart = start;
    m_planStep = step;
    m_planTextureWidth = textureWidth;
    m_left.resize(static_cast<size_t>(count));
    m_weights.resize(static_cast<size_t>(count) * 8);
    for (auto& row : m_rows) {
        row.resize(static_cast<size_t>(count));
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t s = static_cast<int32_t>(static_cast<int64_t>(start) + static_cast<int64_t>(i) * step) - 0x8000;
        int32_t column = s >> 16;
        uint16_t f = static_cast<uint16_t>(static_cast<uint32_t>(s >> 8) & 0xFF);
        // Every pixel mixes a texel with the one right of it. Where clamping
        // makes both the same edge texel, that texel alone is weighted in.
        if (column < 0) {
            column = 0;
            f = 0;
        } else if (column >= textureWidth - 1) {
            column = std::max(textureWidth - 2, 0);
            f = textureWidth > 1 ? 256 : 0;
        }
        m_left[static_cast<size_t>(i)] = column;
        uint16_t* lanes = &m_weights[static_cast<size_t>(i) * 8];
        std::fill(lanes, lanes + 4, static_cast<uint16_t>(256 - f));
        std::fill(lanes + 4, lanes + 8, f);
    }

    // Where a row grows or shrinks little, eight pixels reach at most nine
    // neighbouring texels (both loads of eight inside the row).
    m_windows.assign(static_cast<size_t>(count / 8), Window{});
    for (size_t group = 0; group < m_windows.size(); ++group) {
        const int32_t* left = &m_left[group * 8];
        const auto [low, high] = std::minmax_element(left, left + 8);
        if (*high - *low > 7 || *low + 9 > textureWidth) {
            continue;
        }
        Window& window = m_windows[group];
        window.base = *low;
        for (size_t k = 0; k < 8; ++k) {
            window.index[k] = static_cast<uint8_t>(left[k] - *low);
            // The unpacked halves hold pixels 0 1 | 4 5 and 2 3 | 6 7.
            const uint16_t f = m_weights[(group * 8 + k) * 8 + 4];
            uint16_t* lanes = (k & 2) != 0 ? window.high : window.low;
            const size_t at = (k & 4) / 4 * 8 + (k & 1) * 4;
            std::fill(lanes + at, lanes + at + 4, f);
        }
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// Four pixels of a texel row filtered across (see FilteredRow): pixels 0
// and 1 in the low lane, 2 and 3 in the high one, as 16-bit channels.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i FilterFourAvx2(const uint32_t* line,
                                                                                  const int32_t* left,
                                                                                  const uint16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m128i pair0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + left[0]));
    const __m128i pair1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + left[1]));
    const __m128i pair2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + left[2]));
    const __m128i pair3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + left[3]));
    const __m256i texels = _mm256_set_m128i(_mm_unpacklo_epi64(pair2, pair3), _mm_unpacklo_epi64(pair0, pair1));
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16));
    const __m256i even = _mm256_mullo_epi16(_mm256_unpacklo_epi8(texels, zero),
                                            _mm256_permute2x128_si256(first, second, 0x20));
    const __m256i odd = _mm256_mullo_epi16(_mm256_unpackhi_epi8(texels, zero),
                                           _mm256_permute2x128_si256(first, second, 0x31));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(even, odd), _mm256_unpackhi_epi64(even, odd)), 8);
}

// Pixels of a texel row filtered across, eight at a time from the first on;
// returns how many it did. `windows` has one entry per eight pixels.
template <class Window>
__attribute__((target("avx2"))) int32_t FilterRowAvx2(const uint32_t* line, const int32_t* left,
                                                      const uint16_t* weights, const Window* windows,
                                                      uint32_t* out, int32_t count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i whole = _mm256_set1_epi16(256);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Window& window = windows[i / 8];
        if (window.base < 0) {
            const __m256i packed = _mm256_packus_epi16(FilterFourAvx2(line, left + i, weights + i * 8),
                                                       FilterFourAvx2(line, left + i + 4, weights + (i + 4) * 8));
            // Lanes hold pixels 0 1 4 5 | 2 3 6 7: put in order.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
            continue;
        }
        // Every pixel's left texel from the first eight, its right one
        // from the eight after the first.
        const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window.index)));
        const __m256i lefts = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + window.base)), index);
        const __m256i rights = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + window.base + 1)), index);
        const __m256i fLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window.low));
        const __m256i fHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window.high));
        // a * (256 - f) + b * f stays below 65536: the 16-bit lanes keep it.
        const __m256i low =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(lefts, zero), _mm256_sub_epi16(whole, fLow)),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(rights, zero), fLow));
        const __m256i high =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(lefts, zero), _mm256_sub_epi16(whole, fHigh)),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(rights, zero), fHigh));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)));
    }
    return i;
}
#endif

const uint32_t* FilteredStretch::FilteredRow(const uint8_t* texels, int32_t pitch, int32_t row, int32_t from,
                                             int32_t to) {
    for (int k = 0; k < 2; ++k) {
        if (m_rowOf[k] == row) {
            m_older = 1 - k;
            return m_rows[k].data();
        }
    }
    const int k = m_older;
    m_older = 1 - k;
    m_rowOf[k] = row;
    uint32_t* whole = m_rows[k].data();
    const auto* line = reinterpret_cast<const uint32_t*>(texels + static_cast<ptrdiff_t>(row) * pitch);
    if (m_planTextureWidth == 1) {
        std::fill(whole + from, whole + to, line[0]);
        return whole;
    }
    // The loops below run over the part from its first pixel on.
    uint32_t* out = whole + from;
    const int32_t count = to - from;
    const int32_t* left = m_left.data() + from;
    const uint16_t* weightsOfPart = m_weights.data() + static_cast<size_t>(from) * 8;
    int32_t i = 0;
#if defined(__SSE2__)
    // Per pixel both texels in one load, widened to 16-bit lanes and
    // weighted; the two halves added make the mix, as Lerp does it channel
    // by channel.
    const __m128i zero = _mm_setzero_si128();
    const auto* weights = reinterpret_cast<const __m128i*>(weightsOfPart);
    auto mix2 = [&](int32_t at) {
        const size_t a = static_cast<size_t>(at);
        const __m128i first = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + left[a])), zero),
            _mm_loadu_si128(weights + a));
        const __m128i second = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + left[a + 1])), zero),
            _mm_loadu_si128(weights + a + 1));
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second)), 8);
    };
#if defined(__x86_64__)
    if (m_simd >= ImageDraw::SimdLevel::Avx2) {
        i = FilterRowAvx2(line, left, weightsOfPart, m_windows.data() + from / 8, out, count);
    }
#endif
    if (m_simd >= ImageDraw::SimdLevel::Sse2) {
        for (; i + 4 <= count; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(mix2(i), mix2(i + 2)));
        }
    }
#endif
    for (; i < count; ++i) {
        const size_t a = static_cast<size_t>(i);
        out[i] = Lerp(line[left[a]], line[left[a] + 1], weightsOfPart[a * 8 + 4]);
    }
    return whole;
}

#if defined(__SSE2__)
// Four colours of the target's layout, as ToTarget32 and ToTarget16 make
// them; 16-bit layouts fill the low half.
template <FilteredStretch::Store S>
inline __m128i ToTarget4(__m128i c) {
    if constexpr (S == FilteredStretch::Store::Xrgb) {
        return _mm_or_si128(c, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    } else if constexpr (S == FilteredStretch::Store::Xbgr) {
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128i swapped = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 16), low),
                                             _mm_slli_epi32(_mm_and_si128(c, low), 16));
        return _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(static_cast<int>(0xFF00FF00u))),
                            _mm_or_si128(swapped, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
    } else {
        constexpr bool kGreen6 = S == FilteredStretch::Store::Rgb565;
        const __m128i r = _mm_and_si128(_mm_srli_epi32(c, kGreen6 ? 8 : 9), _mm_set1_epi32(kGreen6 ? 0xF800 : 0x7C00));
        const __m128i g = _mm_and_si128(_mm_srli_epi32(c, kGreen6 ? 5 : 6), _mm_set1_epi32(kGreen6 ? 0x07E0 : 0x03E0));
        const __m128i b = _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F));
        // Packed with signed saturation, so moved into the signed range and back.
        const __m128i bias32 = _mm_set1_epi32(0x8000);
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(_mm_or_si128(_mm_or_si128(r, g), b), bias32), bias32);
        return _mm_add_epi16(packed, _mm_set1_epi16(static_cast<short>(0x8000)));
    }
}

// Four colours mixed from two rows, as Lerp does it channel by channel.
inline __m128i Mix4(__m128i a, __m128i b, __m128i g, __m128i f) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), g),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), f));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), g),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), f));
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
// MixRow's vector loop, eight pixels at a time; returns how many it did.
template <FilteredStretch::Store S>
__attribute__((target("avx2"))) int32_t MixRowAvx2(const uint32_t* top, const uint32_t* bottom, uint32_t weight,
                                                   uint8_t* to, int32_t count) {
    constexpr int32_t kBytes = S == FilteredStretch::Store::Xrgb || S == FilteredStretch::Store::Xbgr ? 4 : 2;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i f = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i g = _mm256_set1_epi16(static_cast<short>(256 - weight));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        if (weight != 0) {
            const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
            const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(colors, zero), g),
                                                 _mm256_mullo_epi16(_mm256_unpacklo_epi8(below, zero), f));
            const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(colors, zero), g),
                                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(below, zero), f));
            colors = _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
        }
        const __m128i first = ToTarget4<S>(_mm256_castsi256_si128(colors));
        const __m128i second = ToTarget4<S>(_mm256_extracti128_si256(colors, 1));
        if constexpr (kBytes == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * kBytes), first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (i + 4) * kBytes), second);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * kBytes), _mm_unpacklo_epi64(first, second));
        }
    }
    return i;
}
#endif

template <FilteredStretch::Store S>
void MixRow(const uint32_t* top, const uint32_t* bottom, uint32_t weight, uint8_t* to, int32_t count,
            [[maybe_unused]] ImageDraw::SimdLevel simd) {
    constexpr bool kWide = S == FilteredStretch::Store::Xrgb || S == FilteredStretch::Store::Xbgr;
    constexpr int32_t kBytes = kWide ? 4 : 2;
    int32_t i = 0;
#if defined(__SSE2__)
#if defined(__x86_64__)
    if (simd >= ImageDraw::SimdLevel::Avx2) {
        i = MixRowAvx2<S>(top, bottom, weight, to, count);
    }
#endif
    const __m128i f = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i g = _mm_set1_epi16(static_cast<short>(256 - weight));
    for (; simd >= ImageDraw::SimdLevel::Sse2 && i + 4 <= count; i += 4) {
        __m128i colors = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        if (weight != 0) {
            colors = Mix4(colors, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)), g, f);
        }
        if constexpr (kWide) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * kBytes), ToTarget4<S>(colors));
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i * kBytes), ToTarget4<S>(colors));
        }
    }
#endif
    for (; i < count; ++i) {
        const uint32_t color = weight != 0 ? Lerp(top[i], bottom[i], weight) : top[i];
        if constexpr (kWide) {
            const uint32_t pixel = ToTarget32(color, S == FilteredStretch::Store::Xbgr);
            std::memcpy(to + i * kBytes, &pixel, sizeof pixel);
        } else {
            const uint16_t pixel = ToTarget16(color, S == FilteredStretch::Store::Rgb565);
            std::memcpy(to + i * kBytes, &pixel, sizeof pixel);
        }
    }
}

void FilteredStretch::StoreRow(Store store, const uint32_t* top, const uint32_t* bottom, uint32_t weight,
                               uint8_t* to, int32_t from, int32_t end) const {
    const int32_t count = end - from;
    top += from;
    bottom += from;
    switch (store) {
        case Store::Xrgb: MixRow<Store::Xrgb>(top, bottom, weight, to + from * 4, count, m_simd); return;
        case Store::Xbgr: MixRow<Store::Xbgr>(top, bottom, weight, to + from * 4, count, m_simd); return;
        case Store::Rgb565: MixRow<Store::Rgb565>(top, bottom, weight, to + from * 2, count, m_simd); return;
        case Store::Rgb555: MixRow<Store::Rgb555>(top, bottom, weight, to + from * 2, count, m_simd); return;
    }
}

class D3DPresenter final : public D3DPresenterDevice {
public:
    D3DPresenter(std::unique_ptr<Platform::Direct3D> d3d, std::unique_ptr<Platform::Device> device,
                 Platform::Surface& renderSurface, bool nonPow2)
        : m_pD3D(std::move(d3d)), m_pDevice(std::move(device)), m_RenderSurface(renderSurface), m_bNonPow2(nonPow2) {}

    bool HasNonPow2Textures() const override { return m_bNonPow2; }

    void SetViewport(int32_t width, int32_t height) override {
        m_Viewport = Platform::Viewport{0, 0, static_cast<uint32_t>(std::max(width, 0)),
                                        static_cast<uint32_t>(std::max(height, 0)), 0.0f, 1.0f};
        m_pDevice->SetViewport(m_Viewport);
    }

    void Clear(uint32_t argb) override {
        m_Stretch.Forget();
        m_pDevice->Clear(0, nullptr, Platform::D3DCLEAR_TARGET, argb, 1.0f, 0);
    }

    const std::vector<Platform::Rect>* DrawTexturedQuad(Platform::Surface* texture, float width, float height,
                                                        float u0, float v0, float u1, float v1,
                                                        const std::vector<Platform::Rect>* changedTexels) override {
        using namespace Platform;
        // The viewport is the render surface's whole size in every present.
        if (texture != nullptr && m_Viewport.x == 0 && m_Viewport.y == 0 &&
            static_cast<float>(m_Viewport.width) == width && static_cast<float>(m_Viewport.height) == height &&
            m_Stretch.Draw(*texture, m_RenderSurface, width, height, u0, v0, u1, v1, changedTexels)) {
            return m_Stretch.DrawnParts();
        }
        m_Stretch.Forget();
        if (Failed(m_pDevice->SetRenderTarget(&m_RenderSurface, 0))) {
            return nullptr;
        }
        m_pDevice->SetViewport(m_Viewport);
        m_pDevice->BeginScene();
        m_pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_pDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        m_pDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        m_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        m_pDevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        const TLVertex quad[4] = {
            {0, 0, 0, 1, 0xffffffffu, 0, u0, v0},
            {0, height, 0, 1, 0xffffffffu, 0, u0, v1},
            {width, 0, 0, 1, 0xffffffffu, 0, u1, v0},
            {width, height, 0, 1, 0xffffffffu, 0, u1, v1},
        };
        m_pDevice->SetTextureSurface(0, texture);
        m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, D3DDP_WAIT);
        // The frame surface is not the device's to keep.
        m_pDevice->SetTexture(0, nullptr);
        m_pDevice->EndScene();
        return nullptr;
    }

private:
    std::unique_ptr<Platform::Direct3D> m_pD3D;
    std::unique_ptr<Platform::Device> m_pDevice;
    Platform::Surface& m_RenderSurface;
    bool m_bNonPow2;
    Platform::Viewport m_Viewport;
    FilteredStretch m_Stretch;
};

}  // namespace

std::unique_ptr<D3DPresenterDevice> MakeD3DPresenter(Platform::Direct3DDriver& driver, Platform::Display& display,
                                                     Platform::Surface& renderSurface, std::string& failure) {
    std::unique_ptr<Platform::Direct3D> d3d;
    if (Platform::Failed(driver.CreateDirect3D(display, d3d)) || !d3d) {
        failure = "hxBliter: Unable to query D3D interface";
        return nullptr;
    }
    std::unique_ptr<Platform::Device> device;
    if (Platform::Failed(d3d->CreateDevice(&renderSurface, device)) || !device) {
        failure = "hxBliter: Unable to create 3D device for drawSurface surface.\n";
        return nullptr;
    }
    Platform::DeviceDesc caps;
    if (Platform::Failed(device->GetCaps(caps))) {
        failure = "hxBliter: Unable to request caps for 3D Device.\n";
        return nullptr;
    }
    const bool nonPow2 = (caps.textureCaps & Platform::D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
    return std::make_unique<D3DPresenter>(std::move(d3d), std::move(device), renderSurface, nonPow2);
}

}  // namespace Glim
