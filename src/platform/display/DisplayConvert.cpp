// Row conversions between pixel formats: rows of a surface into 0xFFRRGGBB
// words for the backends (XrgbRowConverter) and rows of one surface format
// into another for blits (PixelRowConverter). Each chooses its loop once for
// a whole frame of rows; every loop gives the pixels FormatInfo's per-pixel
// arithmetic gives.

#include "platform/display/DisplayLocal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace Platform {

namespace {

// One switch for the whole process. XrgbRowConverter reads it once, in its constructor, so
// changing it affects only converters made afterwards. Relaxed ordering is enough because no other
// data is published through the flag.
std::atomic<bool> gAvx2RowsAllowed { true };

// Both conditions must hold: the switch can forbid the AVX2 loops but cannot turn them on where
// the processor lacks the instructions.
bool UseAvx2Rows()
{
#if defined(__x86_64__)
    return gAvx2RowsAllowed.load(std::memory_order_relaxed) && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// One table per 16-bit format, made on first use and kept for the run: the
// 0xAARRGGBB word of every value (alpha 255 when the format has none or
// `opaque` drops it).
const uint32_t* TableOf16(const FormatInfo& info, bool opaque)
{
    // Held during both the lookup and the fill, so a second thread asking for the same format
    // waits for the finished table instead of seeing a half-filled one.
    static std::mutex tableMutex;
    // The key is the four masks after `opaque` has cleared alpha, so a format with alpha can have
    // two tables while one without alpha shares a single table for both requests. Entries are not
    // removed, which lets converters keep the raw pointer after the lock is gone.
    static std::map<std::array<uint32_t, 4>, std::unique_ptr<uint32_t[]>> tables;
    FormatInfo format = info;
    if (opaque) {
        format.mask[3] = 0;
        format.width[3] = 0;
    }
    std::lock_guard lock(tableMutex);
    auto& entry = tables[{ format.mask[0], format.mask[1], format.mask[2], format.mask[3] }];
    if (!entry) {
        // One word for every possible 16-bit value, 256 KB per format, so the loops can index with
        // any pixel they read and need no bounds check.
        entry = std::make_unique<uint32_t[]>(65536);
        for (uint32_t value = 0; value < 65536; ++value)
            entry[value] = format.ToArgb(value);
    }
    return entry.get();
}

#if defined(__SSE2__) && defined(__x86_64__)
// Eight 16-bit pixels of the two common layouts (blue in bits 0-4, green
// above it in `GreenWidth` bits, red on top) widened to 0xFFRRGGBB. Each
// channel is widened by repeating its top bits, as WidenChannel does: for a
// 5-bit channel c that is (c * 33) >> 2, for a 6-bit one (c * 65) >> 4,
// made with one high-half multiply of the channel left in place.
template<int GreenWidth>
inline void Widen16x8(__m128i pixels, __m128i& low, __m128i& high)
{
    // 11 for 5-6-5 and 10 for 5-5-5. The red multiplier shrinks by the same shift, so both layouts
    // end in the same (c * 33) >> 2.
    constexpr int RedShift = 5 + GreenWidth;
    // Example for 5-6-5 with red 31: the masked pixel is 0xF800 = 63488, the multiplier is 33 << 3
    // = 264, and the high half of 16760832 is 255, the same as (31 * 33) >> 2.
    constexpr int RedMask = 31 << RedShift;
    // ((c << shift) * k) >> 16 == (c * 33) >> 2 for k = 33 << (14 - shift).
    const __m128i r = _mm_mulhi_epu16(_mm_and_si128(pixels, _mm_set1_epi16(static_cast<short>(RedMask))),
                                      _mm_set1_epi16(static_cast<short>(33 << (14 - RedShift))));
    __m128i g;
    // Green starts at bit 5, so the scales are 65 << 7 for six bits, leaving (c * 65) >> 4, and 33
    // << 9 for five bits, leaving (c * 33) >> 2. A full channel gives 255 in both cases.
    if constexpr (GreenWidth == 6)
        g = _mm_mulhi_epu16(_mm_and_si128(pixels, _mm_set1_epi16(0x07E0)), _mm_set1_epi16(static_cast<short>(65 << 7)));
    else
        g = _mm_mulhi_epu16(_mm_and_si128(pixels, _mm_set1_epi16(0x03E0)), _mm_set1_epi16(static_cast<short>(33 << 9)));
    // The left shift by 11 pushes red and green out of the 16-bit lane, so blue needs no mask. It
    // now sits where 5-6-5 red does and takes the same multiplier.
    const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(pixels, 11), _mm_set1_epi16(33 << 3));
    // Each 16-bit lane now holds green over blue, and the next one 0xFF over red. Interleaving
    // them with greenBlue first puts it in the low half of each 32-bit word, which reads as
    // 0xFFRRGGBB.
    const __m128i greenBlue = _mm_or_si128(_mm_slli_epi16(g, 8), b);
    const __m128i alphaRed = _mm_or_si128(r, _mm_set1_epi16(static_cast<short>(0xFF00)));
    low = _mm_unpacklo_epi16(greenBlue, alphaRed);
    high = _mm_unpackhi_epi16(greenBlue, alphaRed);
}
#endif

// The vector part writes alpha 255 whatever the table says, and the table serves only the last
// pixels. The table must therefore belong to the same layout and give alpha 255 too, or the end of
// a row would differ from its start.
template<int GreenWidth>
void Convert16(const uint8_t* source, uint32_t* target, uint32_t width, const uint32_t* table)
{
    uint32_t x = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // Takes only whole groups of eight, so nothing past the row is read or written. A width of 19
    // makes two passes and leaves three pixels to the table.
    for (; x + 8 <= width; x += 8) {
        __m128i low, high;
        Widen16x8<GreenWidth>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 2)), low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x + 4), high);
    }
#endif
    const uint16_t* from = reinterpret_cast<const uint16_t*>(source);
    for (; x < width; ++x)
        target[x] = table[from[x]];
}

// 32-bit pixels with red in the low byte to 0xFFRRGGBB.
void ConvertXbgr(const uint8_t* source, uint32_t* target, uint32_t width)
{
    // Swaps the red and blue bytes, keeps green in place and replaces the top byte by 255:
    // 0x00112233 becomes 0xFF332211. The vector loop and the scalar tail must do the same
    // arithmetic.
    uint32_t x = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i low = _mm_set1_epi32(0x000000FF);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 4));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(value, low), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(value, 16), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x),
                         _mm_or_si128(_mm_or_si128(alpha, _mm_and_si128(value, green)), _mm_or_si128(red, blue)));
    }
#endif
    const uint32_t* from = reinterpret_cast<const uint32_t*>(source);
    for (; x < width; ++x) {
        const uint32_t value = from[x];
        target[x] = 0xFF000000u | (value & 0x0000FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
    }
}

// 24-bit pixels (blue first in memory) to 0xFFRRGGBB.
void ConvertRgb888(const uint8_t* source, uint32_t* target, uint32_t width)
{
    // Reads single bytes, so a row may start at any address and nothing beyond its 3 * width bytes
    // is touched. The SSSE3 loop relies on that for its tail. Bytes 0x10, 0x20, 0x30 give
    // 0xFF302010.
    for (uint32_t x = 0; x < width; ++x, source += 3) {
        target[x] = 0xFF000000u | static_cast<uint32_t>(source[0]) | (static_cast<uint32_t>(source[1]) << 8) |
            (static_cast<uint32_t>(source[2]) << 16);
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// The same four pixels at a time with a byte shuffle; reads whole 16-byte
// groups only while they lie inside the row.
__attribute__((target("ssse3"))) void ConvertRgb888Ssse3(const uint8_t* source, uint32_t* target, uint32_t width)
{
    // An index of -1 makes the shuffle write a zero byte, which leaves the top byte of each word
    // free for the alpha OR.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t x = 0;
    // 16 bytes read for 12 used: stop while 6 pixels remain.
    for (; x + 6 <= width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), alpha));
    }
    // Six pixels hold 18 bytes but five only 15, too few for a 16-byte load, so between two and
    // five pixels are left over from a longer row. A width of 10 makes passes at 0 and 4 and
    // leaves two.
    ConvertRgb888(source + x * 3, target + x, width - x);
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
// The rows above, 16 or 8 pixels at a time where the processor has AVX2;
// the tails go through the loops above. Each lane of a 256-bit register
// works as the 128-bit loops do, so the pixels they give are the same.

template<int GreenWidth>
__attribute__((target("avx2"))) void Convert16Avx2(const uint8_t* source, uint32_t* target, uint32_t width,
                                                   const uint32_t* table)
{
    // These constants repeat those of Widen16x8, and the two must stay in step: the tail of the
    // same row goes through Convert16, so a difference would show near the right edge.
    constexpr int RedShift = 5 + GreenWidth;
    const __m256i redMask = _mm256_set1_epi16(static_cast<short>(31 << RedShift));
    const __m256i redScale = _mm256_set1_epi16(static_cast<short>(33 << (14 - RedShift)));
    const __m256i greenMask = _mm256_set1_epi16(GreenWidth == 6 ? 0x07E0 : 0x03E0);
    const __m256i greenScale = _mm256_set1_epi16(static_cast<short>(GreenWidth == 6 ? 65 << 7 : 33 << 9));
    const __m256i blueScale = _mm256_set1_epi16(33 << 3);
    const __m256i alpha = _mm256_set1_epi16(static_cast<short>(0xFF00));
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x * 2));
        const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(pixels, redMask), redScale);
        const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(pixels, greenMask), greenScale);
        const __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(pixels, 11), blueScale);
        const __m256i greenBlue = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
        const __m256i alphaRed = _mm256_or_si256(r, alpha);
        // Pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(greenBlue, alphaRed);
        const __m256i high = _mm256_unpackhi_epi16(greenBlue, alphaRed);
        // The unpack works within each 128-bit lane, so the results are out of order. Selector
        // 0x20 joins the two lower lanes (pixels 0-7) and 0x31 the two upper ones (pixels 8-15).
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x + 8), _mm256_permute2x128_si256(low, high, 0x31));
    }
    Convert16<GreenWidth>(source + x * 2, target + x, width - x, table);
}

__attribute__((target("avx2"))) void ConvertXbgrAvx2(const uint8_t* source, uint32_t* target, uint32_t width)
{
    // The 256-bit shuffle cannot move bytes between its two lanes, so the 16-byte pattern is given
    // twice with indices relative to the lane.
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1, 2, 1, 0, -1, 6, 5,
                                          4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), _mm256_or_si256(_mm256_shuffle_epi8(value, swap), alpha));
    }
    ConvertXbgr(source + x * 4, target + x, width - x);
}

__attribute__((target("avx2"))) void ConvertRgb888Avx2(const uint8_t* source, uint32_t* target, uint32_t width)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                            5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t x = 0;
    // Eight pixels from two 16-byte reads, at their bytes 0 and 12: 28
    // bytes read for 24 used, so stop while 10 pixels remain.
    for (; x + 10 <= width; x += 8) {
        // The second load starts at byte 12 so that pixel 4 lands at the start of the upper lane.
        // One shuffle pattern then serves both lanes, though the loads overlap by four bytes.
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 3));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 3 + 12));
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread), alpha));
    }
    // Up to nine pixels remain, and the SSSE3 loop may still take some. A width of 17 is done as
    // eight here, four there and five in the scalar loop.
    ConvertRgb888Ssse3(source + x * 3, target + x, width - x);
}
#endif

} // namespace

// Call this before constructing the converters it is meant to affect. PixelRowConverter does not
// consult the switch, as it uses no AVX2 loops.
void AllowAvx2Rows(bool allowed) { gAvx2RowsAllowed.store(allowed, std::memory_order_relaxed); }

XrgbRowConverter::XrgbRowConverter(const FormatInfo& info) : m_info(info)
{
    // The alpha mask is left out of every test below because the output's alpha is 255 in any
    // case, so a 32-bit format with alpha takes the same loop as one without. A format that
    // matches no branch keeps the initial m_kind.
    const uint32_t red = info.mask[0], green = info.mask[1], blue = info.mask[2];
    if (info.bytesPerPixel == 4 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF) {
        m_kind = Kind::Xrgb;
    } else if (info.bytesPerPixel == 4 && red == 0x000000FF && green == 0x0000FF00 && blue == 0x00FF0000) {
        m_kind = Kind::Xbgr;
    } else if (info.bytesPerPixel == 2) {
        // Needed for 5-6-5 and 5-5-5 as well, since their vector loops finish the row from the
        // table. The opaque table matches the 255 those loops write.
        m_table = TableOf16(info, true);
        if (red == 0xF800 && green == 0x07E0 && blue == 0x001F)
            m_kind = Kind::Rgb565;
        else if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F)
            m_kind = Kind::Rgb555;
        else
            m_kind = Kind::Table16;
    } else if (info.bytesPerPixel == 3 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF) {
        m_kind = Kind::Rgb888;
#if defined(__SSE2__) && defined(__x86_64__)
        m_shuffle = __builtin_cpu_supports("ssse3");
#endif
    }
#if defined(__SSE2__) && defined(__x86_64__)
    m_avx2 = UseAvx2Rows();
#endif
}

// Handles one row; `target` needs room for `width` words. The kind, table and processor flags were
// fixed by the constructor, so no detection is repeated per row.
void XrgbRowConverter::Convert(const uint8_t* source, uint32_t* target, uint32_t width) const
{
    switch (m_kind) {
    case Kind::Xrgb: {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(source);
        // The OR overwrites whatever the source keeps in its top byte, be it alpha or unused bits.
        for (uint32_t x = 0; x < width; ++x)
            target[x] = from[x] | 0xFF000000u;
        return;
    }
    case Kind::Xbgr:
#if defined(__SSE2__) && defined(__x86_64__)
        if (m_avx2) {
            ConvertXbgrAvx2(source, target, width);
            return;
        }
#endif
        ConvertXbgr(source, target, width);
        return;
    case Kind::Rgb565:
#if defined(__SSE2__) && defined(__x86_64__)
        if (m_avx2) {
            Convert16Avx2<6>(source, target, width, m_table);
            return;
        }
#endif
        Convert16<6>(source, target, width, m_table);
        return;
    case Kind::Rgb555:
#if defined(__SSE2__) && defined(__x86_64__)
        if (m_avx2) {
            Convert16Avx2<5>(source, target, width, m_table);
            return;
        }
#endif
        Convert16<5>(source, target, width, m_table);
        return;
    case Kind::Table16: {
        const uint16_t* from = reinterpret_cast<const uint16_t*>(source);
        for (uint32_t x = 0; x < width; ++x)
            target[x] = m_table[from[x]];
        return;
    }
    case Kind::Rgb888:
#if defined(__SSE2__) && defined(__x86_64__)
        if (m_avx2) {
            ConvertRgb888Avx2(source, target, width);
            return;
        }
        if (m_shuffle) {
            ConvertRgb888Ssse3(source, target, width);
            return;
        }
#endif
        ConvertRgb888(source, target, width);
        return;
    // ToArgb passes on an alpha channel the format has, so the OR is needed to make the result
    // opaque like that of the other loops.
    case Kind::Generic:
        for (uint32_t x = 0; x < width; ++x)
            target[x] = m_info.ToArgb(m_info.Read(source + x * m_info.bytesPerPixel)) | 0xFF000000u;
        return;
    }
}

// ---------------------------------------------------------------------------
// PixelRowConverter

namespace {

// Where the channels (red, green, blue, alpha) of a 32-bit format with
// whole-byte channels lie: the byte of each, -1 for an absent alpha.
using ByteLayout = std::array<int8_t, 4>;

// The 0xAARRGGBB word itself.
constexpr ByteLayout kArgbLayout { 2, 1, 0, 3 };

// Gives {2, 1, 0, 3} for PixelFormatArgb8888 and {0, 1, 2, -1} for PixelFormatXbgr8888. Only alpha
// may be absent; a missing colour, or a channel that is not a whole aligned byte, returns nullopt
// and the caller takes a slower path.
std::optional<ByteLayout> ByteLayoutOf(const FormatInfo& info)
{
    if (info.bytesPerPixel != 4)
        return std::nullopt;
    ByteLayout layout {};
    for (int c = 0; c < 4; ++c) {
        if (info.mask[c] == 0 && c == 3) {
            layout[c] = -1;
        } else if (info.mask[c] == 0xFFu << info.shift[c] && info.shift[c] % 8 == 0) {
            layout[c] = static_cast<int8_t>(info.shift[c] / 8);
        } else {
            return std::nullopt;
        }
    }
    return layout;
}

// Each channel of `to` from the same channel of `from`; an alpha `from`
// lacks reads 255 (as ToArgb gives it), bytes of no channel in `to` are 0.
void ComposeByteMap(const ByteLayout& from, const ByteLayout& to, int8_t (&source)[4], uint32_t& set)
{
    // source[j] names the input byte that goes to output byte j, -1 for none, and `set` holds the
    // bytes forced to 255. From {0, 1, 2, -1} to {2, 1, 0, 3} this gives source {2, 1, 0, -1} and
    // set 0xFF000000.
    for (int j = 0; j < 4; ++j)
        source[j] = -1;
    set = 0;
    for (int c = 0; c < 4; ++c) {
        const int j = to[c];
        // The destination has no such channel, so the source's alpha is dropped and no byte is
        // assigned.
        if (j < 0)
            continue;
        if (from[c] >= 0)
            source[j] = from[c];
        else
            set |= 0xFFu << (8 * j);
    }
}

// The memcpy calls allow rows of any alignment. Output bytes without a source keep their value
// from `set`, either 0 or 255.
void MapBytesScalar(const uint8_t* from, uint8_t* to, uint32_t width, const int8_t (&source)[4], uint32_t set)
{
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 4) {
        uint32_t value;
        std::memcpy(&value, from, 4);
        uint32_t out = set;
        for (int j = 0; j < 4; ++j) {
            if (source[j] >= 0)
                out |= ((value >> (8 * source[j])) & 0xFFu) << (8 * j);
        }
        std::memcpy(to, &out, 4);
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// `shuffle` and `source` must describe the same map: the first drives the groups of four pixels,
// the second the up to three pixels left over.
__attribute__((target("ssse3"))) void MapBytesSsse3(const uint8_t* from, uint8_t* to, uint32_t width,
                                                     const uint8_t (&shuffle)[16], uint32_t set,
                                                     const int8_t (&source)[4])
{
    const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle));
    const __m128i constant = _mm_set1_epi32(static_cast<int>(set));
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 4), _mm_or_si128(_mm_shuffle_epi8(value, order), constant));
    }
    MapBytesScalar(from + x * 4, to + x * 4, width - x, source, set);
}
#endif

// Formats whose channels are at most 8 bits wide, anywhere in a 16-, 24- or
// 32-bit pixel: each channel's top bits, put in place.
template<uint32_t Bytes>
void NarrowFromArgb(const uint32_t* from, uint8_t* to, uint32_t width, const FormatInfo& info)
{
    for (uint32_t x = 0; x < width; ++x, to += Bytes) {
        const uint32_t argb = from[x];
        uint32_t raw = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t bits = info.width[c];
            // A channel the destination lacks, usually alpha, is dropped; its bits in the pixel
            // stay 0.
            if (bits == 0)
                continue;
            static constexpr uint32_t kArgbShift[4] = { 16, 8, 0, 24 };
            // Example for 5-6-5 with 0xFF8040C0: red 0x80 keeps 16, green 0x40 keeps 16 and blue
            // 0xC0 keeps 24, giving 0x8000 | 0x0200 | 0x0018 = 0x8218. Low bits are cut off, not
            // rounded.
            raw |= (((argb >> (kArgbShift[c] + 8 - bits)) & ((1u << bits) - 1)) << info.shift[c]) & info.mask[c];
        }
        if constexpr (Bytes == 2) {
            const uint16_t value = static_cast<uint16_t>(raw);
            std::memcpy(to, &value, 2);
        } else if constexpr (Bytes == 3) {
            to[0] = static_cast<uint8_t>(raw);
            to[1] = static_cast<uint8_t>(raw >> 8);
            to[2] = static_cast<uint8_t>(raw >> 16);
        } else {
            std::memcpy(to, &raw, 4);
        }
    }
}

// Guards NarrowFromArgb, whose shift of kArgbShift + 8 - bits would fall below zero for a blue
// channel wider than 8 bits.
bool ChannelsFitInBytes(const FormatInfo& info)
{
    for (int c = 0; c < 4; ++c) {
        if (info.width[c] > 8)
            return false;
    }
    return true;
}

// Pixels per pass of a conversion that goes through 0xAARRGGBB words (or
// gathers pixels of a stretch first): small enough to stay in the first-level
// cache.
constexpr uint32_t kChunk = 256;

} // namespace

PixelRowConverter::PixelRowConverter(const FormatInfo& source, const FormatInfo& dest)
    : m_source(source)
    , m_dest(dest)
{
    // The reading and writing halves are chosen separately, so any source can meet any destination
    // through 0xAARRGGBB words. The shortcuts set further down only skip a half that would have
    // nothing to do.
    const std::optional<ByteLayout> from = ByteLayoutOf(source);
    const std::optional<ByteLayout> to = ByteLayoutOf(dest);
#if defined(__SSE2__) && defined(__x86_64__)
    m_ssse3 = __builtin_cpu_supports("ssse3");
#endif

    // Reading: the source into 0xAARRGGBB words.
    const uint32_t red = source.mask[0], green = source.mask[1], blue = source.mask[2], alpha = source.mask[3];
    if (from) {
        m_read = Read::Bytes;
        ComposeByteMap(*from, kArgbLayout, m_readSource, m_readSet);
    } else if (source.bytesPerPixel == 2) {
        // Not opaque here, since a blit must carry the source's alpha over. The two vector layouts
        // also require an alpha mask of 0, because their loops write 255; a 16-bit format with
        // alpha goes through the table.
        m_table = TableOf16(source, false);
        if (red == 0xF800 && green == 0x07E0 && blue == 0x001F && alpha == 0)
            m_read = Read::Rgb565;
        else if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F && alpha == 0)
            m_read = Read::Rgb555;
        else
            m_read = Read::Table16;
    } else if (source.bytesPerPixel == 3 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF) {
        m_read = Read::Rgb888;
    }

    // Writing: 0xAARRGGBB words into the destination.
    if (to) {
        m_write = Write::Bytes;
        ComposeByteMap(kArgbLayout, *to, m_writeSource, m_writeSet);
    } else if (ChannelsFitInBytes(dest) && dest.bytesPerPixel >= 2) {
        m_write = Write::Narrow;
    }

    if (from && to) {
        // Byte to byte in one pass.
        m_direct = true;
        // Replaces the source-to-words map stored above, so from here on ReadWords must not be
        // used when m_direct is set. Convert therefore tests m_direct first.
        ComposeByteMap(*from, *to, m_readSource, m_readSet);
    }
    // True only when the source's pixels already are 0xAARRGGBB words. PixelFormatXrgb8888 does
    // not qualify: its readSet is 0xFF000000, as its unused top byte has to be read as 255.
    m_readIsWords = !m_direct && m_read == Read::Bytes && m_readSet == 0 && m_readSource[0] == 0 &&
        m_readSource[1] == 1 && m_readSource[2] == 2 && m_readSource[3] == 3;
    m_writeIsWords = m_write == Write::Bytes && m_writeSet == 0 && m_writeSource[0] == 0 && m_writeSource[1] == 1 &&
        m_writeSource[2] == 2 && m_writeSource[3] == 3;
    // Spreads the four-byte maps over four pixels: with source {2, 1, 0, -1}, entry 4 becomes 4 +
    // 2 = 6. An entry of 0x80 makes the shuffle write zero. This has to follow the direct map's
    // ComposeByteMap, or the shuffle and the scalar tail would disagree.
    for (int j = 0; j < 16; ++j) {
        const int8_t byte = m_readSource[j % 4];
        m_readShuffle[j] = byte < 0 ? 0x80 : static_cast<uint8_t>(j / 4 * 4 + byte);
        const int8_t written = m_writeSource[j % 4];
        m_writeShuffle[j] = written < 0 ? 0x80 : static_cast<uint8_t>(j / 4 * 4 + written);
    }
}

// Takes the map in both forms because the SSSE3 loop needs `source` for its tail and the scalar
// loop uses nothing else.
void PixelRowConverter::MapBytes(const uint8_t* from, uint8_t* to, uint32_t width, const uint8_t (&shuffle)[16],
                                 const int8_t (&source)[4], uint32_t set) const
{
#if defined(__SSE2__) && defined(__x86_64__)
    if (m_ssse3) {
        MapBytesSsse3(from, to, width, shuffle, set, source);
        return;
    }
#endif
    (void)shuffle;
    MapBytesScalar(from, to, width, source, set);
}

void PixelRowConverter::ReadWords(const uint8_t* source, uint32_t* words, uint32_t width) const
{
    switch (m_read) {
    case Read::Bytes:
        MapBytes(source, reinterpret_cast<uint8_t*>(words), width, m_readShuffle, m_readSource, m_readSet);
        return;
    case Read::Rgb565:
        Convert16<6>(source, words, width, m_table);
        return;
    case Read::Rgb555:
        Convert16<5>(source, words, width, m_table);
        return;
    case Read::Table16: {
        const uint16_t* from = reinterpret_cast<const uint16_t*>(source);
        for (uint32_t x = 0; x < width; ++x)
            words[x] = m_table[from[x]];
        return;
    }
    case Read::Rgb888:
#if defined(__SSE2__) && defined(__x86_64__)
        if (m_ssse3) {
            ConvertRgb888Ssse3(source, words, width);
            return;
        }
#endif
        ConvertRgb888(source, words, width);
        return;
    // Unlike XrgbRowConverter's generic case this does not force alpha to 255, so the source's
    // alpha reaches the destination.
    case Read::Generic:
        for (uint32_t x = 0; x < width; ++x)
            words[x] = m_source.ToArgb(m_source.Read(source + x * m_source.bytesPerPixel));
        return;
    }
}

void PixelRowConverter::WriteWords(const uint32_t* words, uint8_t* dest, uint32_t width) const
{
    switch (m_write) {
    case Write::Bytes:
        MapBytes(reinterpret_cast<const uint8_t*>(words), dest, width, m_writeShuffle, m_writeSource, m_writeSet);
        return;
    case Write::Narrow:
        if (m_dest.bytesPerPixel == 2)
            NarrowFromArgb<2>(words, dest, width, m_dest);
        else if (m_dest.bytesPerPixel == 3)
            NarrowFromArgb<3>(words, dest, width, m_dest);
        else
            NarrowFromArgb<4>(words, dest, width, m_dest);
        return;
    // Reached by destinations with a channel wider than 8 bits or with pixels of one byte.
    case Write::Generic:
        for (uint32_t x = 0; x < width; ++x)
            m_dest.Write(dest + x * m_dest.bytesPerPixel, m_dest.FromArgb(words[x]));
        return;
    }
}

void PixelRowConverter::Convert(const uint8_t* source, uint8_t* dest, uint32_t width) const
{
    // The order of the tests matters: a direct converter holds a source-to-destination map in its
    // read fields, and the branches below would misuse it.
    if (m_direct) {
        MapBytes(source, dest, width, m_readShuffle, m_readSource, m_readSet);
        return;
    }
    // The destination's own format is the word format, so reading straight into it saves the
    // buffer. For example, 5-6-5 to PixelFormatArgb8888 ends here, and the reverse takes the next
    // branch.
    if (m_writeIsWords) {
        ReadWords(source, reinterpret_cast<uint32_t*>(dest), width);
        return;
    }
    if (m_readIsWords) {
        WriteWords(reinterpret_cast<const uint32_t*>(source), dest, width);
        return;
    }
    alignas(16) uint32_t words[kChunk];
    // A row of 600 pixels runs as 256, 256 and 88; a width of 0 does nothing. Offsets are computed
    // in size_t so that a long row cannot wrap in 32 bits.
    for (uint32_t done = 0; done < width;) {
        const uint32_t n = std::min(kChunk, width - done);
        ReadWords(source + static_cast<size_t>(done) * m_source.bytesPerPixel, words, n);
        WriteWords(words, dest + static_cast<size_t>(done) * m_dest.bytesPerPixel, n);
        done += n;
    }
}

// columns[x] is the source pixel for output pixel x, so {0, 0, 1, 1} doubles two pixels. Entries
// may repeat or skip but must lie within the source row, since they are used unchecked as offsets.
void PixelRowConverter::Gather(const uint8_t* sourceRow, const int32_t* columns, uint8_t* dest, uint32_t width) const
{
    const uint32_t bpp = m_source.bytesPerPixel;
    // Sized for the widest pixel, four bytes. As a pass holds at most kChunk pixels, Convert needs
    // no more than one pass of its own buffer for it.
    alignas(16) uint8_t pixels[kChunk * 4];
    for (uint32_t done = 0; done < width;) {
        const uint32_t n = std::min(kChunk, width - done);
        const int32_t* column = columns + done;
        // The constant copy sizes let the compiler turn each memcpy into a plain load and store,
        // still without assuming the row is aligned; the last branch copies other pixel sizes.
        if (bpp == 4) {
            uint32_t* to = reinterpret_cast<uint32_t*>(pixels);
            for (uint32_t x = 0; x < n; ++x)
                std::memcpy(to + x, sourceRow + static_cast<size_t>(column[x]) * 4, 4);
        } else if (bpp == 2) {
            uint16_t* to = reinterpret_cast<uint16_t*>(pixels);
            for (uint32_t x = 0; x < n; ++x)
                std::memcpy(to + x, sourceRow + static_cast<size_t>(column[x]) * 2, 2);
        } else {
            for (uint32_t x = 0; x < n; ++x)
                std::memcpy(pixels + x * bpp, sourceRow + static_cast<size_t>(column[x]) * bpp, bpp);
        }
        Convert(pixels, dest + static_cast<size_t>(done) * m_dest.bytesPerPixel, n);
        done += n;
    }
}

} // namespace Platform
