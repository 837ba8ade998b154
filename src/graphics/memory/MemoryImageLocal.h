#pragma once

// Private to the memory image's drawing files: pixel access to a source image
// in either of its forms, the saturation table and the "over" blend tables.
// The rasteriser, which draws into memory images, takes its instruction-set
// level from here too.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "graphics/memory/MemoryImage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Glim {
class Matrix3;
}
namespace Glim::TriRaster {
struct Vertex;
}

namespace Glim::ImageDraw {

// The four corners of `srcRect` of `source` drawn through `matrix` and moved
// by (x, y), the rectangle centred on the origin, as the rasteriser takes
// them: pixel centres on whole coordinates, texture coordinates as fractions
// of the source, vertex colour white; a strip (top left, top right, bottom
// left, bottom right) into the four `vertices`. Drawn unsmoothed at one
// texel a pixel along an axis, neither turned nor slanted, the picture is
// placed so that each pixel it covers takes its texel at the texel's centre:
// at a half-pixel place every pixel centre would lie where two texels meet,
// and the rasteriser, whose steps fall a 65536th of a texel short, would
// take the texel before each time (a picture's top row twice, its bottom
// row never).
void MatrixDrawCorners(const Matrix3& matrix, float x, float y, const Rect& srcRect, const MemoryImage& source,
                       bool smooth, TriRaster::Vertex* vertices);

// The widest instruction set the drawing loops use: what the processor has,
// lowered to the limit set by SetSimdLimit. Every vector loop has a scalar
// loop that writes the same pixels; tests lower the limit to compare them.
// Avx512 stands for AVX-512 with byte and word lanes and byte permutes
// (BW, VBMI); alpha fills and glyph-sized rows drawn onto pictures with
// alpha use it.
enum class SimdLevel : int { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };
SimdLevel ActiveSimd();
void SetSimdLimit(SimdLevel limit);

// n / d rounded toward zero, as the operator divides, d non-zero. Every row
// of a turned or moved draw divides by its 16.16 step: a step of one texel
// is a shift, and values that fit 32 bits take the shorter division.
inline int64_t StepQuotient(int64_t n, int64_t d) {
    if (d == 65536) {
        return (n + ((n >> 63) & 0xFFFF)) >> 16;
    }
    if (n > INT32_MIN && n <= INT32_MAX && d >= INT32_MIN && d <= INT32_MAX) {
        return static_cast<int32_t>(n) / static_cast<int32_t>(d);
    }
    return n / d;
}

// Sets count words (16 or 32 bits) from out on to value.
void FillWords(uint32_t* out, size_t count, uint32_t value);
void FillWords(uint16_t* out, size_t count, uint16_t value);
// Copies count words through the library's memcpy, out of line so that a
// run the compiler knows is short (a run table's byte) is not copied a
// word at a time.
void CopyWords(uint32_t* out, const uint32_t* from, size_t count);

#if defined(__SSE2__) && defined(__x86_64__)
// Rows of a 32-bit surface whose channels are 8 bits each, in any order; AVX2
// only (call when ActiveSimd() is Avx2). From the source's native words
// (rows nativeStride words apart; the surface's rows outPitch bytes apart): a
// white "over" (n + d * (256 - a) >> 8 per channel, alpha 255 copies, 0
// skips) and an additive draw (black skips, else saturated sums, top byte
// 0). A fill with alpha: solid + d * (256 - alpha) >> 8 per channel.
void NativeOverRows(const uint32_t* native, size_t nativeStride, uint8_t* out, ptrdiff_t outPitch, int32_t width,
                    int32_t height);
void NativeAddRows(const uint32_t* native, size_t nativeStride, uint8_t* out, ptrdiff_t outPitch, int32_t width,
                   int32_t height);
void FadeRow(uint32_t* out, int32_t width, uint32_t solid, uint32_t alpha);

// Eight bilinear samples of 32-bit pixels at once, AVX2 only, with the
// scalar loops' arithmetic: per lane the four texels (top-left, top-right,
// bottom-left, bottom-right) and a 16.16 position (px, py), f = (position &
// 0xFFFE) | 1 on each axis, the four weights products of (1 - f) or f >> 16,
// alpha a_t = (alpha_t x weight_t) >> 16, then (a_t x colorAlpha) >> 8 when
// scaleAlpha. Out: alphaSum = sum of a_t; rbSum the sums of blue x a_t (low
// 16 bits) and red x a_t (high 16 bits); gSum the sum of green x a_t. Every
// sum fits its 16 bits. The bilinear rows (BilinearRows.h) fetch the texels.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void SampleBilinearTexels8(
    const __m256i texels[4], __m256i px, __m256i py, bool scaleAlpha, __m256i colorAlpha, __m256i& alphaSum,
    __m256i& rbSum, __m256i& gSum) {
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i one = _mm256_set1_epi32(0x10000);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i pairMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i fx = _mm256_or_si256(_mm256_and_si256(px, _mm256_set1_epi32(0xFFFE)), _mm256_set1_epi32(1));
    const __m256i fy = _mm256_or_si256(_mm256_and_si256(py, _mm256_set1_epi32(0xFFFE)), _mm256_set1_epi32(1));
    const __m256i ix = _mm256_and_si256(_mm256_sub_epi32(one, fx), low16);
    const __m256i iy = _mm256_and_si256(_mm256_sub_epi32(one, fy), low16);
    const __m256i weights[4] = {_mm256_mulhi_epu16(ix, iy), _mm256_mulhi_epu16(fx, iy), _mm256_mulhi_epu16(ix, fy),
                                _mm256_mulhi_epu16(fx, fy)};
    alphaSum = _mm256_setzero_si256();
    rbSum = _mm256_setzero_si256();
    gSum = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
        __m256i a = _mm256_mulhi_epu16(_mm256_srli_epi32(texels[t], 24), weights[t]);
        if (scaleAlpha) {
            a = _mm256_srli_epi32(_mm256_mullo_epi16(a, colorAlpha), 8);
        }
        alphaSum = _mm256_add_epi32(alphaSum, a);
        const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        rbSum = _mm256_add_epi16(rbSum, _mm256_mullo_epi16(_mm256_and_si256(texels[t], pairMask), a2));
        gSum = _mm256_add_epi16(gSum,
                                _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(texels[t], 8), byteMask), a));
    }
}

// Lanes 0..n-1 set (n 0..8), for the masked loads and stores of row ends.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i FirstLanes(int32_t n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// A short row (a glyph's) of `width` >= 8 pixels through op(source, target),
// eight pixels at a time, with no masked tail: whole groups from the start,
// then the eight pixels before the end, read before anything is written, so
// the pixels they share with the group before get the same values twice.
template <typename Op>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void ShortRowWithOverlappingEnd(const uint32_t* in,
                                                                                             uint32_t* out,
                                                                                             int32_t width, Op op) {
    const __m256i lastSource = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + width - 8));
    const __m256i lastTarget = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + width - 8));
    for (int32_t i = 0; i + 8 <= width; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        __m256i* target = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(target, op(s, _mm256_loadu_si256(target)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + width - 8), op(lastSource, lastTarget));
}
#endif

// A source picture as 32-bit words or as colour table + indices. Fetch
// functors are passed to templated loops so that each form gets its own loop.
struct DirectFetch {
    const uint32_t* mPixels;
    uint32_t operator()(size_t index) const { return mPixels[index]; }
};
struct PaletteFetch {
    const uint32_t* mTable;
    const uint8_t* mIndices;
    uint32_t operator()(size_t index) const { return mTable[mIndices[index]]; }
};

struct SourceView {
    const uint32_t* mPixels = nullptr;
    const uint32_t* mTable = nullptr;
    const uint8_t* mIndices = nullptr;
    bool IsEmpty() const { return mPixels == nullptr && mIndices == nullptr; }
};

// The palettized form when the image has one, else its 32-bit pixels (made
// on demand).
inline SourceView ViewOf(MemoryImage& image) {
    SourceView view;
    if (image.mColorTable && image.mColorIndices) {
        view.mTable = image.mColorTable.get();
        view.mIndices = image.mColorIndices.get();
    } else {
        view.mPixels = image.GetPixels();
    }
    return view;
}

// Calls fn(fetch) with the fetch functor of the view's form.
template <typename Fn>
void WithFetch(const SourceView& view, Fn&& fn) {
    if (view.mIndices != nullptr) {
        fn(PaletteFetch{view.mTable, view.mIndices});
    } else {
        fn(DirectFetch{view.mPixels});
    }
}

// min(i, 255) for i in 0..511: the saturation of the additive operations.
struct ClampTable {
    uint8_t mValues[512];
    constexpr ClampTable() : mValues() {
        for (int i = 0; i < 512; ++i) {
            mValues[i] = static_cast<uint8_t>(i < 255 ? i : 255);
        }
    }
    uint32_t operator[](uint32_t i) const { return mValues[i]; }
};
inline constexpr ClampTable kClamp;

// The "over" blend of a source alpha sa (1..255) onto a destination alpha da:
// out alpha A = da + ((255 - da) * sa) / 255 and weight w = (255 * sa) / A,
// tabulated by (sa << 8) | da.
struct OverTables {
    OverTables();
    uint8_t mAlpha[65536];
    uint16_t mWeight[65536];
};
const OverTables& GetOverTables();

inline uint32_t OverIndex(uint32_t sa, uint32_t da) {
    return (sa << 8) | da;
}

inline int32_t ClampChannel(int32_t value) {
    return std::clamp(value, 0, 255);
}

// Per channel (s * w + d * (256 - w)) >> 8, red and blue in one word.
inline uint32_t MixUnsplit(uint32_t s, uint32_t d, uint32_t w) {
    const uint32_t inv = 256 - w;
    const uint32_t rb = (((s & 0xFF00FFu) * w + (d & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu;
    const uint32_t g = (((s & 0xFF00u) * w + (d & 0xFF00u) * inv) >> 8) & 0xFF00u;
    return rb | g;
}

// Red and blue as ((d * (256 - w)) >> 8) + ((s * w) >> 8), green unsplit.
inline uint32_t MixSplitRedBlue(uint32_t s, uint32_t d, uint32_t w) {
    const uint32_t inv = 256 - w;
    const uint32_t rb = ((((d & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu) + ((((s & 0xFF00FFu) * w) >> 8) & 0xFF00FFu);
    const uint32_t g = (((s & 0xFF00u) * w + (d & 0xFF00u) * inv) >> 8) & 0xFF00u;
    return rb | g;
}

// All three channels split.
inline uint32_t MixSplit(uint32_t s, uint32_t d, uint32_t w) {
    const uint32_t inv = 256 - w;
    const uint32_t rb = ((((d & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu) + ((((s & 0xFF00FFu) * w) >> 8) & 0xFF00FFu);
    const uint32_t g = ((((d & 0xFF00u) * inv) >> 8) & 0xFF00u) + ((((s & 0xFF00u) * w) >> 8) & 0xFF00u);
    return rb | g;
}

// Per channel min(d + s, 255) on the low 24 bits; the top byte of d is kept.
inline uint32_t AddSaturate(uint32_t s, uint32_t d) {
    uint32_t rb = (d & 0xFF00FFu) + (s & 0xFF00FFu);
    uint32_t g = (d & 0xFF00u) + (s & 0xFF00u);
    const uint32_t rbCarry = rb & 0x01000100u;
    const uint32_t gCarry = g & 0x00010000u;
    rb = (rb | (rbCarry - (rbCarry >> 8))) & 0xFF00FFu;
    g = (g | (gCarry - (gCarry >> 8))) & 0xFF00u;
    return (d & 0xFF000000u) | rb | g;
}

// Colour channels (s_c * k) >> 8 for a common factor k <= 256.
inline uint32_t ScaleRgb(uint32_t s, uint32_t k) {
    return ((((s & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) | ((((s & 0xFF00u) * k) >> 8) & 0xFF00u);
}

// The colour as a word 0xAARRGGBB with the given alpha, channels clamped.
inline uint32_t PackColor(const Color& color, uint32_t alpha) {
    return (alpha << 24) | (static_cast<uint32_t>(ClampChannel(color.mRed)) << 16) |
           (static_cast<uint32_t>(ClampChannel(color.mGreen)) << 8) | static_cast<uint32_t>(ClampChannel(color.mBlue));
}

// "Over" with effective alpha sa, all channels unsplit.
inline uint32_t BlendOverUnsplit(uint32_t source, uint32_t dest, uint32_t sa, const OverTables& tables) {
    const uint32_t index = OverIndex(sa, dest >> 24);
    return (static_cast<uint32_t>(tables.mAlpha[index]) << 24) | MixUnsplit(source, dest, tables.mWeight[index]);
}

// "Over" of an opaque source pixel (sa = 255, so A = 255 and w = 255): red
// and blue (s * 255) >> 8, green (s * 255 + d) >> 8, alpha 255.
inline uint32_t OverOpaqueSource(uint32_t s, uint32_t d) {
    const uint32_t rb = (((s & 0xFF00FFu) * 255) >> 8) & 0xFF00FFu;
    const uint32_t g = (((s & 0xFF00u) * 255 + (d & 0xFF00u)) >> 8) & 0xFF00u;
    return 0xFF000000u | rb | g;
}

// "Over" of a white-drawn source pixel with its own alpha: red and blue
// split, green unsplit; alpha 0 leaves the destination alone.
inline uint32_t OverWhite(uint32_t s, uint32_t d, const OverTables& tables) {
    const uint32_t sa = s >> 24;
    if (sa == 0) {
        return d;
    }
    if (sa == 255) {
        return OverOpaqueSource(s, d);
    }
    const uint32_t index = OverIndex(sa, d >> 24);
    return (static_cast<uint32_t>(tables.mAlpha[index]) << 24) | MixSplitRedBlue(s, d, tables.mWeight[index]);
}

#if defined(__SSE2__)
// Four pixels at once. Only uniform blocks use these; the formulas are the
// scalar ones lane by lane, and 16-bit lanes hold every intermediate exactly.

inline __m128i Load4(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store4(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Bit i set when pixel i's alpha is 0 (bits 0-3), and likewise for 255.
inline int AlphaZeroMask4(__m128i s) {
    const __m128i alpha = _mm_srli_epi32(s, 24);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())));
}

inline int AlphaFullMask4(__m128i s) {
    const __m128i alpha = _mm_srli_epi32(s, 24);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))));
}

// Byte-wise: (s * 255) >> 8 is s - 1 for s > 0 (red, blue), and
// (s * 255 + d) >> 8 is s - 1 exactly when d < s (green).
inline __m128i OverOpaqueSource4(__m128i s, __m128i d) {
    const __m128i redBlueOnes = _mm_set1_epi32(0x00010001);
    const __m128i greenOnes = _mm_set1_epi32(0x00000100);
    const __m128i destAtLeastSource = _mm_cmpeq_epi8(_mm_max_epu8(d, s), d);
    const __m128i decrement = _mm_or_si128(redBlueOnes, _mm_andnot_si128(destAtLeastSource, greenOnes));
    return _mm_or_si128(_mm_subs_epu8(s, decrement), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Which channels a mix splits into two separately truncated terms.
enum class Split { None, RedBlue, All };

// Per colour channel of four pixels: split lanes
// ((d * (256 - w)) >> 8) + ((s * w) >> 8), the others (s * w + d * (256 - w)) >> 8,
// each pixel with its own weight w (0..256, 32-bit lanes). Alpha bytes come out 0.
template <Split kSplit>
inline __m128i Mix4(__m128i s, __m128i d, __m128i weight) {
    const __m128i zero = _mm_setzero_si128();
    // 16-bit lanes b, g, r, a per pixel: the weight on the colour lanes only.
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i packed = _mm_packs_epi32(weight, weight);  // w0 w1 w2 w3 w0 w1 w2 w3
    const __m128i pairs = _mm_unpacklo_epi16(packed, packed);  // w0 w0 w1 w1 w2 w2 w3 w3
    const __m128i wLo = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), colourLanes);
    const __m128i wHi = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), colourLanes);
    const __m128i k256 = _mm_and_si128(_mm_set1_epi16(256), colourLanes);
    auto half = [&](__m128i s16, __m128i d16, __m128i w16) {
        const __m128i fromDest = _mm_mullo_epi16(d16, _mm_sub_epi16(k256, w16));
        const __m128i fromSource = _mm_mullo_epi16(s16, w16);
        const __m128i whole = _mm_srli_epi16(_mm_add_epi16(fromDest, fromSource), 8);
        const __m128i split = _mm_add_epi16(_mm_srli_epi16(fromDest, 8), _mm_srli_epi16(fromSource, 8));
        if constexpr (kSplit == Split::None) {
            return whole;
        } else if constexpr (kSplit == Split::All) {
            return split;
        } else {
            const __m128i greenLanes = _mm_set_epi16(0, 0, -1, 0, 0, 0, -1, 0);
            return _mm_or_si128(_mm_and_si128(greenLanes, whole), _mm_andnot_si128(greenLanes, split));
        }
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), wLo);
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), wHi);
    return _mm_packus_epi16(lo, hi);
}

// The "over" alpha and weight of four source alphas sa over destination
// alphas da (32-bit lanes): A = da + ((255 - da) * sa) / 255 and
// w = (255 * sa) / A, exact (the division by 255 by shifts, the other in
// float, whose quotient never lands on the wrong side of an integer here);
// sa = 0 gives w = 0 and A = da.
inline void OverWeights4(__m128i sa, __m128i da, __m128i& outAlpha, __m128i& weight) {
    const __m128i k255 = _mm_set1_epi32(255);
    const __m128i x = _mm_mullo_epi16(_mm_sub_epi32(k255, da), sa);  // < 65536: the 16-bit product is exact
    const __m128i div255 = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
    outAlpha = _mm_add_epi32(da, div255);
    const __m128i numerator = _mm_mullo_epi16(sa, k255);
    const __m128 denominator = _mm_cvtepi32_ps(_mm_max_epi16(outAlpha, _mm_set1_epi32(1)));
    weight = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(numerator), denominator));
}

// The general white "over" of four pixels (red and blue split).
inline __m128i OverWhite4(__m128i s, __m128i d) {
    __m128i outAlpha;
    __m128i weight;
    OverWeights4(_mm_srli_epi32(s, 24), _mm_srli_epi32(d, 24), outAlpha, weight);
    return _mm_or_si128(Mix4<Split::RedBlue>(s, d, weight), _mm_slli_epi32(outAlpha, 24));
}

// Per colour channel min(d + s, 255); d's alpha byte is kept.
inline __m128i AddSaturate4(__m128i s, __m128i d) {
    return _mm_adds_epu8(d, _mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)));
}

// Colour channels (s_c * sa) >> 8 with each pixel's own alpha; alpha byte 0.
inline __m128i ScaleByOwnAlpha4(__m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(s, zero);
    const __m128i hi = _mm_unpackhi_epi8(s, zero);
    const __m128i alphaLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
    const __m128i alphaHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
    const __m128i scaled = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(lo, alphaLo), 8),
                                            _mm_srli_epi16(_mm_mullo_epi16(hi, alphaHi), 8));
    return _mm_and_si128(scaled, _mm_set1_epi32(0x00FFFFFF));
}
#endif

}  // namespace Glim::ImageDraw
