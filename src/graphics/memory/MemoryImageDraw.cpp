// Software drawing of the memory image: fills, coverage spans and the plain
// copies. Every operation clips to the image itself as well, so a slot
// called with a rectangle outside the picture never writes outside it.

#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#include <type_traits>
#include <utility>

#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/MemoryImageLocal.h"

namespace Glim {

namespace ImageDraw {

namespace {

SimdLevel ProcessorSimd() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        return SimdLevel::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return SimdLevel::Avx2;
    }
#endif
#if defined(__SSE2__)
    return SimdLevel::Sse2;
#else
    return SimdLevel::Scalar;
#endif
}

std::atomic<int> gSimdLimit{static_cast<int>(SimdLevel::Avx512)};

#if defined(__SSE2__) && defined(__x86_64__)
__attribute__((target("avx2"))) size_t FillWordsAvx2(uint32_t* out, size_t count, uint32_t value) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 24), v);
    }
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
    return i;
}
#endif

}  // namespace

SimdLevel ActiveSimd() {
    static const SimdLevel processor = ProcessorSimd();
    return std::min(processor, static_cast<SimdLevel>(gSimdLimit.load(std::memory_order_relaxed)));
}

void SetSimdLimit(SimdLevel limit) {
    gSimdLimit.store(static_cast<int>(limit), std::memory_order_relaxed);
}

// Explicit stores: the compiler at -O2 leaves std::fill_n a one-word loop.
void FillWords(uint32_t* out, size_t count, uint32_t value) {
    size_t i = 0;
    const SimdLevel simd = ActiveSimd();
#if defined(__SSE2__) && defined(__x86_64__)
    if (simd >= SimdLevel::Avx2) {
        i = FillWordsAvx2(out, count, value);
    }
#endif
#if defined(__SSE2__)
    if (simd >= SimdLevel::Sse2) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(value));
        for (; i + 4 <= count; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
    }
#endif
    for (; i < count; ++i) {
        out[i] = value;
    }
}

void CopyWords(uint32_t* out, const uint32_t* from, size_t count) {
    std::memcpy(out, from, count * sizeof(uint32_t));
}

void FillWords(uint16_t* out, size_t count, uint16_t value) {
    // The vector stores may alias anything; the scalar ones stay 16-bit.
    size_t i = 0;
#if defined(__SSE2__)
    if (ActiveSimd() >= SimdLevel::Sse2) {
        const __m128i v = _mm_set1_epi16(static_cast<int16_t>(value));
        for (; i + 8 <= count; i += 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
    }
#endif
    for (; i < count; ++i) {
        out[i] = value;
    }
}

OverTables::OverTables() {
    for (uint32_t sa = 0; sa < 256; ++sa) {
        for (uint32_t da = 0; da < 256; ++da) {
            const uint32_t outAlpha = da + ((255 - da) * sa) / 255;
            mAlpha[OverIndex(sa, da)] = static_cast<uint8_t>(outAlpha);
            mWeight[OverIndex(sa, da)] = static_cast<uint16_t>(outAlpha == 0 ? 0 : (255 * sa) / outAlpha);
        }
    }
}

const OverTables& GetOverTables() {
    static const OverTables tables;
    return tables;
}

}  // namespace ImageDraw

using namespace ImageDraw;

namespace {

Rect BoundsOf(const Image& image) {
    return Rect(0, 0, image.mWidth, image.mHeight);
}

// --- Normal copy paths. `src` and `dst` point at the first pixel of the
// clipped rectangle; strides are in pixels. ---

// Opaque destination, white colour: whole runs of the source's run-length
// alpha table are copied, skipped or blended.
template <typename Fetch>
void CopyRunsOntoOpaque(Fetch fetch, const uint8_t* runs, size_t srcFirst, size_t srcStride, uint32_t* dst,
                        size_t dstStride, int32_t width, int32_t height) {
    const bool simd = ActiveSimd() >= SimdLevel::Sse2;
    for (int32_t row = 0; row < height; ++row) {
        const size_t rowStart = srcFirst + static_cast<size_t>(row) * srcStride;
        uint32_t* out = dst + static_cast<size_t>(row) * dstStride;
        int32_t i = 0;
        while (i < width) {
            const size_t at = rowStart + static_cast<size_t>(i);
            const int32_t count = std::min<int32_t>(runs[at], width - i);
            const uint32_t alpha = fetch(at) >> 24;
            if (alpha == 255) {
                if constexpr (std::is_same_v<Fetch, DirectFetch>) {
                    ImageDraw::CopyWords(out + i, fetch.mPixels + at, static_cast<size_t>(count));
                } else {
                    for (int32_t k = 0; k < count; ++k) {
                        out[i + k] = fetch(at + static_cast<size_t>(k));
                    }
                }
            } else if (alpha != 0) {
                int32_t k = 0;
#if defined(__SSE2__)
                if constexpr (std::is_same_v<Fetch, DirectFetch>) {
                    for (; simd && k + 4 <= count; k += 4) {
                        const __m128i s = Load4(fetch.mPixels + at + k);
                        const __m128i mixed = Mix4<Split::All>(s, Load4(out + i + k), _mm_srli_epi32(s, 24));
                        Store4(out + i + k, _mm_or_si128(mixed, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
                    }
                }
#endif
                for (; k < count; ++k) {
                    const uint32_t s = fetch(at + static_cast<size_t>(k));
                    out[i + k] = 0xFF000000u | MixSplit(s, out[i + k], s >> 24);
                }
            }
            i += count;
        }
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// The "over" rule's out alpha A = da + ((255 - da) * sa) / 255 and weight
// w = (255 * sa) / A of eight pixels, each in its own 32-bit lane: the
// tables' values, worked out. The weight is a division in float: one
// division for eight pixels costs less than a gather of eight table
// entries. It is exact: both values are whole numbers below 2^16, so the
// quotient is off by less than 2^-16, and a quotient that is not whole lies
// at least 1/255 from the next whole number, so truncation gives the integer
// division's result.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void OverAlphaAndWeight8(__m256i sa, __m256i da,
                                                                                      __m256i& outAlpha,
                                                                                      __m256i& weight) {
    const __m256i k255 = _mm256_set1_epi32(255);
    // x / 255 for x below 2^16 is (x * 0x8081) >> 23; x fills the low half
    // of its lane, so the high half's product is 0.
    const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi32(k255, da), sa);
    outAlpha = _mm256_add_epi32(da, _mm256_srli_epi32(_mm256_mulhi_epu16(x, _mm256_set1_epi32(0x8081)), 7));
    // A is 0 only where sa is: 0 / 1 gives such a pixel the weight 0.
    const __m256 denominator = _mm256_cvtepi32_ps(_mm256_max_epi16(outAlpha, _mm256_set1_epi32(1)));
    weight = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi16(sa, k255)), denominator));
}

// The "over" rule of a white draw (OverWhite) on eight pixels with their
// weights w and out alphas A: red and blue ((d * (256 - w)) >> 8) +
// ((s * w) >> 8), green (s * w + d * (256 - w)) >> 8, as MixSplitRedBlue,
// alpha A. Red and blue go a word each in one product (at most 0xFF00 x 256
// per channel, no carry between them), green in its own.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i MixOver8(__m256i s, __m256i d, __m256i w,
                                                                             __m256i outAlpha) {
    const __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(256), w);
    const __m256i redBlue = _mm256_set1_epi32(0x00FF00FF);
    const __m256i green = _mm256_set1_epi32(0x0000FF00);
    const __m256i fromDest =
        _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, redBlue), inv), 8), redBlue);
    const __m256i fromSource =
        _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(s, redBlue), w), 8), redBlue);
    const __m256i greenSum = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(s, green), w),
                                              _mm256_mullo_epi32(_mm256_and_si256(d, green), inv));
    const __m256i greenOut = _mm256_and_si256(_mm256_srli_epi32(greenSum, 8), green);
    return _mm256_or_si256(_mm256_or_si256(_mm256_add_epi32(fromDest, fromSource), greenOut),
                           _mm256_slli_epi32(outAlpha, 24));
}

// MixOver8 with the weights worked out. Alpha 0 comes out as the
// destination (w = 0, A = da) and 255 as OverOpaqueSource (w = 255,
// A = 255).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i OverWhite8(__m256i s, __m256i d) {
    __m256i outAlpha;
    __m256i w;
    OverAlphaAndWeight8(_mm256_srli_epi32(s, 24), _mm256_srli_epi32(d, 24), outAlpha, w);
    return MixOver8(s, d, w, outAlpha);
}

// Pixels a long row works on at a time (OverWhiteRowAvx2, FillOverRowAvx2).
constexpr int32_t kOverPiece = 256;

// Eight pixels a step where the processor has AVX2 (the per-frame sprite
// path); returns how many leading pixels of the row it has done. Long rows
// go in two passes over pieces of the row. The first skips transparent
// blocks, draws opaque ones in OverOpaqueSource's byte-wise form and works
// out the weights and out alphas of the others, whose divisions then follow
// one another without waiting on the mixing; the second mixes those.
__attribute__((target("avx2"))) int32_t CopyOverRowAvx2(const uint32_t* in, uint32_t* out, int32_t width) {
    if (width >= 8 && width < 32) {
        // Short rows (glyphs) mix their kinds of pixels unpredictably: no
        // tests of the source's blocks, and no masked tail.
        auto over = [&](__m256i s, __m256i d) __attribute__((target("avx2"), always_inline)) {
            return OverWhite8(s, d);
        };
        if (width % 8 != 0) {
            ShortRowWithOverlappingEnd(in, out, width, over);
            return width;
        }
        for (int32_t i = 0; i < width; i += 8) {
            __m256i* target = reinterpret_cast<__m256i*>(out + i);
            _mm256_storeu_si256(target, over(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)),
                                             _mm256_loadu_si256(target)));
        }
        return width;
    }
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    alignas(32) uint32_t weights[kOverPiece];
    alignas(32) uint32_t alphas[kOverPiece];
    int32_t blended[kOverPiece / 8];  // the blocks left to mix, by their first pixel
    int32_t i = 0;
    while (width - i >= 8) {
        const int32_t piece = std::min(width - i, kOverPiece) / 8 * 8;
        int32_t count = 0;
        for (int32_t k = 0; k < piece; k += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + k));
            if (_mm256_testz_si256(s, alphaBits)) {
                continue;
            }
            __m256i* target = reinterpret_cast<__m256i*>(out + i + k);
            const __m256i d = _mm256_loadu_si256(target);
            if (_mm256_testc_si256(s, alphaBits)) {
                const __m256i destAtLeastSource = _mm256_cmpeq_epi8(_mm256_max_epu8(d, s), d);
                const __m256i decrement = _mm256_or_si256(
                    _mm256_set1_epi32(0x00010001), _mm256_andnot_si256(destAtLeastSource, _mm256_set1_epi32(0x100)));
                _mm256_storeu_si256(target, _mm256_or_si256(_mm256_subs_epu8(s, decrement), alphaBits));
                continue;
            }
            __m256i outAlpha;
            __m256i w;
            OverAlphaAndWeight8(_mm256_srli_epi32(s, 24), _mm256_srli_epi32(d, 24), outAlpha, w);
            _mm256_store_si256(reinterpret_cast<__m256i*>(weights + count * 8), w);
            _mm256_store_si256(reinterpret_cast<__m256i*>(alphas + count * 8), outAlpha);
            blended[count++] = i + k;
        }
        for (int32_t n = 0; n < count; ++n) {
            const int32_t at = blended[n];
            __m256i* target = reinterpret_cast<__m256i*>(out + at);
            _mm256_storeu_si256(target,
                                MixOver8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at)),
                                         _mm256_loadu_si256(target),
                                         _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + n * 8)),
                                         _mm256_load_si256(reinterpret_cast<const __m256i*>(alphas + n * 8))));
        }
        i += piece;
    }
    // The row's end (a glyph's whole row, often): OverWhite8 is exact for
    // alpha 0 and 255 as well.
    if (i < width) {
        const __m256i lanes = FirstLanes(width - i);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(in + i), lanes);
        const __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_setzero_si256());
        const __m256i write = _mm256_andnot_si256(transparent, lanes);
        if (_mm256_testz_si256(write, write) == 0) {
            int* target = reinterpret_cast<int*>(out + i);
            _mm256_maskstore_epi32(target, write, OverWhite8(s, _mm256_maskload_epi32(target, write)));
        }
        i = width;
    }
    return i;
}


// Blocks of glyph-sized rows (8..31 pixels) CopyOverShortRowsAvx2 keeps at a time.
constexpr int32_t kShortRowBlocks = 32;

// The rows of a glyph-sized rectangle in the two passes of the long rows:
// the first reads every block, a row's overlapping last block too, and works
// out the weights, the second mixes, so that each block's division does not
// wait on the mixing before it. Source and destination must not overlap (a
// row is read after the rows before it were written).
__attribute__((target("avx2"))) void CopyOverShortRowsAvx2(const uint32_t* in, size_t inStride, uint32_t* out,
                                                           size_t outStride, int32_t width, int32_t height) {
    // Whole groups from the row's start, then the eight pixels before its
    // end, which give the pixels they share with the group before the same
    // values again.
    int32_t offsets[4];
    int32_t perRow = 0;
    for (int32_t i = 0; i + 8 <= width; i += 8) {
        offsets[perRow++] = i;
    }
    if (width % 8 != 0) {
        offsets[perRow++] = width - 8;
    }
    __m256i sources[kShortRowBlocks];
    __m256i dests[kShortRowBlocks];
    __m256i weights[kShortRowBlocks];
    __m256i alphas[kShortRowBlocks];
    uint32_t* targets[kShortRowBlocks];
    int32_t row = 0;
    while (row < height) {
        int32_t count = 0;
        for (; row < height && count + perRow <= kShortRowBlocks; ++row) {
            const uint32_t* rowIn = in + static_cast<size_t>(row) * inStride;
            uint32_t* rowOut = out + static_cast<size_t>(row) * outStride;
            for (int32_t b = 0; b < perRow; ++b, ++count) {
                const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowIn + offsets[b]));
                const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowOut + offsets[b]));
                OverAlphaAndWeight8(_mm256_srli_epi32(s, 24), _mm256_srli_epi32(d, 24), alphas[count], weights[count]);
                sources[count] = s;
                dests[count] = d;
                targets[count] = rowOut + offsets[b];
            }
        }
        for (int32_t n = 0; n < count; ++n) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(targets[n]),
                                MixOver8(sources[n], dests[n], weights[n], alphas[n]));
        }
    }
}

// Whole-register shifts and maximum of 32-bit lanes in their zero-masking
// form, which is the same instruction: the plain intrinsics of this
// compiler's headers start from an undefined register and warn.
[[gnu::always_inline]] __attribute__((target("avx512f"))) inline __m512i SrliAll(__m512i v, unsigned int n) {
    return _mm512_maskz_srli_epi32(0xFFFF, v, n);
}
[[gnu::always_inline]] __attribute__((target("avx512f"))) inline __m512i SlliAll(__m512i v, unsigned int n) {
    return _mm512_maskz_slli_epi32(0xFFFF, v, n);
}
[[gnu::always_inline]] __attribute__((target("avx512f"))) inline __m512i MaxAll(__m512i a, __m512i b) {
    return _mm512_maskz_max_epi32(0xFFFF, a, b);
}

// OverAlphaAndWeight8 and MixOver8 (OverWhite8's arithmetic) on sixteen
// pixels, AVX-512.
[[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) inline __m512i OverWhite16(__m512i s, __m512i d) {
    const __m512i k255 = _mm512_set1_epi32(255);
    const __m512i sa = SrliAll(s, 24);
    const __m512i da = SrliAll(d, 24);
    const __m512i x = _mm512_mullo_epi16(_mm512_sub_epi32(k255, da), sa);
    const __m512i outAlpha =
        _mm512_add_epi32(da, SrliAll(_mm512_mulhi_epu16(x, _mm512_set1_epi32(0x8081)), 7));
    const __m512 denominator =
        _mm512_maskz_cvtepi32_ps(0xFFFF, MaxAll(outAlpha, _mm512_set1_epi32(1)));
    const __m512i w = _mm512_maskz_cvttps_epi32(
        0xFFFF, _mm512_div_ps(_mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_mullo_epi16(sa, k255)), denominator));
    const __m512i inv = _mm512_sub_epi32(_mm512_set1_epi32(256), w);
    const __m512i redBlue = _mm512_set1_epi32(0x00FF00FF);
    const __m512i green = _mm512_set1_epi32(0x0000FF00);
    const __m512i fromDest =
        _mm512_and_si512(SrliAll(_mm512_mullo_epi32(_mm512_and_si512(d, redBlue), inv), 8), redBlue);
    const __m512i fromSource =
        _mm512_and_si512(SrliAll(_mm512_mullo_epi32(_mm512_and_si512(s, redBlue), w), 8), redBlue);
    const __m512i greenSum = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_and_si512(s, green), w),
                                              _mm512_mullo_epi32(_mm512_and_si512(d, green), inv));
    const __m512i greenOut = _mm512_and_si512(SrliAll(greenSum, 8), green);
    return _mm512_or_si512(_mm512_or_si512(_mm512_add_epi32(fromDest, fromSource), greenOut),
                           SlliAll(outAlpha, 24));
}

// CopyOverShortRowsAvx2 sixteen pixels a step: a row of a glyph is one
// block or two, the last one masked to the row's end. Source and
// destination must not overlap.
__attribute__((target("avx512f,avx512bw"))) void CopyOverShortRowsAvx512(const uint32_t* in, size_t inStride,
                                                                        uint32_t* out, size_t outStride,
                                                                        int32_t width, int32_t height) {
    const int32_t perRow = (width + 15) / 16;
    const __mmask16 lastMask = static_cast<__mmask16>(width % 16 == 0 ? 0xFFFFu : (1u << (width % 16)) - 1);
    __m512i sources[kShortRowBlocks];
    __m512i dests[kShortRowBlocks];
    uint32_t* targets[kShortRowBlocks];
    __mmask16 masks[kShortRowBlocks];
    int32_t row = 0;
    while (row < height) {
        int32_t count = 0;
        for (; row < height && count + perRow <= kShortRowBlocks; ++row) {
            const uint32_t* rowIn = in + static_cast<size_t>(row) * inStride;
            uint32_t* rowOut = out + static_cast<size_t>(row) * outStride;
            for (int32_t b = 0; b < perRow; ++b, ++count) {
                const __mmask16 mask = b + 1 == perRow ? lastMask : static_cast<__mmask16>(0xFFFFu);
                sources[count] = _mm512_maskz_loadu_epi32(mask, rowIn + 16 * b);
                dests[count] = _mm512_maskz_loadu_epi32(mask, rowOut + 16 * b);
                targets[count] = rowOut + 16 * b;
                masks[count] = mask;
            }
        }
        for (int32_t n = 0; n < count; ++n) {
            _mm512_mask_storeu_epi32(targets[n], masks[n], OverWhite16(sources[n], dests[n]));
        }
    }
}

// Each pixel's weight (0..256, low 16 bits of its 32-bit lane) on its three
// colour lanes of 16 bits, alpha lane 0: pixels 0, 1 of each 128-bit half
// (lo) and pixels 2, 3 (hi).
__attribute__((target("avx2"))) inline void SpreadWeights16(__m256i weight, __m256i& lo, __m256i& hi) {
    const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, -128, -128, 4, 5, 4, 5, 4, 5, -128, -128, 0, 1, 0, 1,
                                              0, 1, -128, -128, 4, 5, 4, 5, 4, 5, -128, -128);
    const __m256i spreadHi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, -128, -128, 12, 13, 12, 13, 12, 13, -128, -128, 8, 9,
                                              8, 9, 8, 9, -128, -128, 12, 13, 12, 13, 12, 13, -128, -128);
    lo = _mm256_shuffle_epi8(weight, spreadLo);
    hi = _mm256_shuffle_epi8(weight, spreadHi);
}

// Eight pixels of a fill of one colour with their weights w and out alphas
// A: each colour channel (s * w + d * (256 - w)) >> 8, alpha A. redBlue and
// green: the colour's red and blue (0x00FF00FF) and green (0x0000FF00)
// parts.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i FillMix8(__m256i d, __m256i redBlue,
                                                                             __m256i green, __m256i w,
                                                                             __m256i outAlpha) {
    const __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(256), w);
    const __m256i redBlueMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i greenMask = _mm256_set1_epi32(0x0000FF00);
    const __m256i rb = _mm256_add_epi32(_mm256_mullo_epi32(redBlue, w),
                                        _mm256_mullo_epi32(_mm256_and_si256(d, redBlueMask), inv));
    const __m256i g =
        _mm256_add_epi32(_mm256_mullo_epi32(green, w), _mm256_mullo_epi32(_mm256_and_si256(d, greenMask), inv));
    const __m256i channels = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 8), redBlueMask),
                                             _mm256_and_si256(_mm256_srli_epi32(g, 8), greenMask));
    return _mm256_or_si256(channels, _mm256_slli_epi32(outAlpha, 24));
}

// The "over" out alpha and weight of a fill of alpha sa (1..254) onto eight
// destination alphas da, as OverAlphaAndWeight8 works them out: the out
// alpha is at least sa, never 0. numerator: 255 * sa.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void FillAlphaAndWeight8(__m256i da, __m256i sa,
                                                                                      __m256 numerator,
                                                                                      __m256i& outAlpha,
                                                                                      __m256i& weight) {
    const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi32(_mm256_set1_epi32(255), da), sa);
    outAlpha = _mm256_add_epi32(da, _mm256_srli_epi32(_mm256_mulhi_epu16(x, _mm256_set1_epi32(0x8081)), 7));
    weight = _mm256_cvttps_epi32(_mm256_div_ps(numerator, _mm256_cvtepi32_ps(outAlpha)));
}

// A fill of one colour with alpha (1..254) over a row. Blocks whose
// destination alpha is all `commonAlpha` (an opaque picture's 255) use
// products made once from `common`, the "over" table's entry
// (out alpha << 24) | weight for that alpha. The others go in two passes
// over pieces of the row, as CopyOverRowAvx2's: the first works out their
// weights and out alphas, the second mixes. In one pass each block's chain
// of products, conversions and the division waited on the one before, and
// the fill took a third longer than pixman's premultiplied rule.
__attribute__((target("avx2"))) void FillOverRowAvx2(uint32_t* out, int32_t width, uint32_t source, uint32_t common,
                                                     uint32_t commonAlpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sLo = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(source)), zero);
    const __m256i k256 = _mm256_set_epi16(0, 256, 256, 256, 0, 256, 256, 256, 0, 256, 256, 256, 0, 256, 256, 256);
    const __m256i commonW = _mm256_and_si256(_mm256_set1_epi16(static_cast<int16_t>(common & 0xFFFF)),
                                             _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1));
    const __m256i fromSource = _mm256_mullo_epi16(sLo, commonW);
    const __m256i inverse = _mm256_sub_epi16(k256, commonW);
    const __m256i commonOut = _mm256_set1_epi32(static_cast<int>(common & 0xFF000000u));
    const __m256i commonDa = _mm256_set1_epi32(static_cast<int>(commonAlpha));
    const __m256i sa = _mm256_set1_epi32(static_cast<int>(source >> 24));
    const __m256i redBlue = _mm256_set1_epi32(static_cast<int>(source & 0x00FF00FFu));
    const __m256i green = _mm256_set1_epi32(static_cast<int>(source & 0x0000FF00u));
    const __m256 numerator = _mm256_set1_ps(static_cast<float>(255 * (source >> 24)));
    alignas(32) uint32_t weights[kOverPiece];
    alignas(32) uint32_t alphas[kOverPiece];
    int32_t blended[kOverPiece / 8];  // the blocks left to mix, by their first pixel
    int32_t i = 0;
    while (width - i >= 8) {
        const int32_t piece = std::min(width - i, kOverPiece) / 8 * 8;
        int32_t count = 0;
        for (int32_t k = 0; k < piece; k += 8) {
            __m256i* target = reinterpret_cast<__m256i*>(out + i + k);
            const __m256i d = _mm256_loadu_si256(target);
            const __m256i da = _mm256_srli_epi32(d, 24);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(da, commonDa)) == -1) {
                const __m256i lo = _mm256_srli_epi16(
                    _mm256_add_epi16(fromSource, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverse)), 8);
                const __m256i hi = _mm256_srli_epi16(
                    _mm256_add_epi16(fromSource, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverse)), 8);
                _mm256_storeu_si256(target, _mm256_or_si256(_mm256_packus_epi16(lo, hi), commonOut));
                continue;
            }
            __m256i outAlpha;
            __m256i w;
            FillAlphaAndWeight8(da, sa, numerator, outAlpha, w);
            _mm256_store_si256(reinterpret_cast<__m256i*>(weights + count * 8), w);
            _mm256_store_si256(reinterpret_cast<__m256i*>(alphas + count * 8), outAlpha);
            blended[count++] = i + k;
        }
        for (int32_t n = 0; n < count; ++n) {
            __m256i* target = reinterpret_cast<__m256i*>(out + blended[n]);
            _mm256_storeu_si256(target, FillMix8(_mm256_loadu_si256(target), redBlue, green,
                                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + n * 8)),
                                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(alphas + n * 8))));
        }
        i += piece;
    }
    if (i < width) {
        const __m256i lanes = FirstLanes(width - i);
        int* target = reinterpret_cast<int*>(out + i);
        const __m256i d = _mm256_maskload_epi32(target, lanes);
        __m256i outAlpha;
        __m256i w;
        FillAlphaAndWeight8(_mm256_srli_epi32(d, 24), sa, numerator, outAlpha, w);
        _mm256_maskstore_epi32(target, lanes, FillMix8(d, redBlue, green, w, outAlpha));
    }
}

// A fill of one colour with alpha (1..254) over a rectangle, sixteen pixels
// a step, AVX-512: the "over" weight and out alpha of each destination alpha
// are the tables' row for the colour's alpha, held in registers and looked
// up by byte permutes (the weight is at most 255 there: A >= sa), so no
// pixel divides. Each colour channel (s * w + d * (256 - w)) >> 8 in 16-bit
// lanes, where the sum stays below 2^16; alpha A.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void FillOverRectAvx512(uint32_t* first, size_t stride,
                                                                              int32_t width, int32_t height,
                                                                              uint32_t source) {
    const OverTables& tables = GetOverTables();
    const uint16_t* weightRow = tables.mWeight + OverIndex(source >> 24, 0);
    const uint8_t* alphaRow = tables.mAlpha + OverIndex(source >> 24, 0);
    alignas(64) uint8_t weightBytes[256];
    for (int j = 0; j < 8; ++j) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(weightBytes + 32 * j),
                           _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, _mm512_loadu_si512(weightRow + 32 * j)));
    }
    __m512i weights[4];
    __m512i alphas[4];
    for (int q = 0; q < 4; ++q) {
        weights[q] = _mm512_load_si512(weightBytes + 64 * q);
        alphas[q] = _mm512_loadu_si512(alphaRow + 64 * q);
    }
    const __m512i zero = _mm512_setzero_si512();
    // The colour in 16-bit lanes; 256 on the colour lanes, 0 on alpha's.
    const __m512i s16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(static_cast<int>(source & 0x00FFFFFFu)), zero);
    const __m512i k256 = _mm512_set1_epi64(0x0000010001000100LL);
    // Each pixel's alpha byte over its three colour lanes, 0 on alpha's, in
    // every 128-bit lane: pixels 0 and 1 (lo), 2 and 3 (hi).
    const long long lo0 = static_cast<long long>(0x8080800380038003ULL);
    const long long lo1 = static_cast<long long>(0x8080800780078007ULL);
    const long long hi0 = static_cast<long long>(0x8080800B800B800BULL);
    const long long hi1 = static_cast<long long>(0x8080800F800F800FULL);
    const __m512i spreadLo = _mm512_set_epi64(lo1, lo0, lo1, lo0, lo1, lo0, lo1, lo0);
    const __m512i spreadHi = _mm512_set_epi64(hi1, hi0, hi1, hi0, hi1, hi0, hi1, hi0);
    const __mmask64 alphaBytes = 0x8888888888888888ULL;
    auto fill16 = [&](__m512i d) __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
        // Bytes 0..127 of a table from the first pair, 128..255 from the
        // second, by each byte's top bit; only the alpha bytes are used.
        const __mmask64 upper = _mm512_movepi8_mask(d);
        const __m512i w = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(weights[0], d, weights[1]),
                                                 _mm512_permutex2var_epi8(weights[2], d, weights[3]));
        const __m512i a = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(alphas[0], d, alphas[1]),
                                                 _mm512_permutex2var_epi8(alphas[2], d, alphas[3]));
        const __m512i wLo = _mm512_shuffle_epi8(w, spreadLo);
        const __m512i wHi = _mm512_shuffle_epi8(w, spreadHi);
        const __m512i lo = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(s16, wLo),
                             _mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), _mm512_sub_epi16(k256, wLo))),
            8);
        const __m512i hi = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(s16, wHi),
                             _mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), _mm512_sub_epi16(k256, wHi))),
            8);
        return _mm512_mask_blend_epi8(alphaBytes, _mm512_packus_epi16(lo, hi), a);
    };
    const __mmask16 tail = static_cast<__mmask16>((1u << (width % 16)) - 1);
    for (int32_t row = 0; row < height; ++row) {
        uint32_t* out = first + static_cast<size_t>(row) * stride;
        int32_t i = 0;
        for (; i + 16 <= width; i += 16) {
            _mm512_storeu_si512(out + i, fill16(_mm512_loadu_si512(out + i)));
        }
        if (i < width) {
            _mm512_mask_storeu_epi32(out + i, tail, fill16(_mm512_maskz_loadu_epi32(tail, out + i)));
        }
    }
}

// One pixel of a white draw onto an opaque destination, eight at a time:
// alpha 0 keeps the destination, 255 copies the source, any other alpha a
// mixes all three channels split with weight a and sets alpha 255.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i OntoOpaque8(__m256i s, __m256i d, __m256i a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k256 = _mm256_set_epi16(0, 256, 256, 256, 0, 256, 256, 256, 0, 256, 256, 256, 0, 256, 256, 256);
    const __m256i spreadLo = _mm256_setr_epi8(0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128, -128,
                                              -128, 0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128,
                                              -128, -128);
    const __m256i spreadHi = _mm256_setr_epi8(8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12, -128,
                                              -128, -128, 8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12,
                                              -128, -128, -128);
    const __m256i wLo = _mm256_shuffle_epi8(a, spreadLo);
    const __m256i wHi = _mm256_shuffle_epi8(a, spreadHi);
    // (x * w) >> 8 as the high half of (x << 8) * w: the bytes go to the
    // upper half of their 16-bit lanes.
    const __m256i lo =
        _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), _mm256_sub_epi16(k256, wLo)),
                         _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), wLo));
    const __m256i hi =
        _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), _mm256_sub_epi16(k256, wHi)),
                         _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), wHi));
    const __m256i mixed =
        _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    const __m256i isFull = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
    const __m256i isZero = _mm256_cmpeq_epi32(a, zero);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, s, isFull), d, isZero);
}

// A white draw onto an opaque destination (OntoOpaque8) over a row. Short
// rows (glyphs) and row ends go through masked loads and stores.
__attribute__((target("avx2"))) void CopyOntoOpaqueRowAvx2(const uint32_t* in, uint32_t* out, int32_t width) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    int32_t i = 0;
    if (width < 32) {
        // Short rows (glyphs) mix their kinds of pixels unpredictably: no
        // branches, and no masked tail for a row of 9 or more.
        auto draw = [&](__m256i s, __m256i d) __attribute__((target("avx2"), always_inline)) {
            return OntoOpaque8(s, d, _mm256_srli_epi32(s, 24));
        };
        if (width > 8 && width % 8 != 0) {
            ShortRowWithOverlappingEnd(in, out, width, draw);
            return;
        }
        for (; i + 8 <= width; i += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            __m256i* target = reinterpret_cast<__m256i*>(out + i);
            _mm256_storeu_si256(target, draw(s, _mm256_loadu_si256(target)));
        }
    }
    for (; i + 8 <= width; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i a = _mm256_srli_epi32(s, 24);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, zero))) == 0xFF) {
            continue;
        }
        __m256i* target = reinterpret_cast<__m256i*>(out + i);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, full))) == 0xFF) {
            _mm256_storeu_si256(target, s);
            continue;
        }
        _mm256_storeu_si256(target, OntoOpaque8(s, _mm256_loadu_si256(target), a));
    }
    if (i < width) {
        const __m256i lanes = FirstLanes(width - i);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(in + i), lanes);
        const __m256i a = _mm256_srli_epi32(s, 24);
        // Only lanes that change are written.
        const __m256i write = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), lanes);
        if (_mm256_testz_si256(write, write) == 0) {
            int* target = reinterpret_cast<int*>(out + i);
            _mm256_maskstore_epi32(target, write, OntoOpaque8(s, _mm256_maskload_epi32(target, write), a));
        }
    }
}

// A tinted "over" of eight pixels (CopyOverTinted's arithmetic, alphas in
// 32-bit lanes, channels in 16-bit lanes): effective alpha sa = colour alpha
// x a / 255, out alpha and weight from the "over" rule (OverAlphaAndWeight8),
// channels clamped at 255; sa = 0 keeps the destination. Blocks over opaque
// pixels only take TintOntoOpaque8.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i OverTinted8(__m256i s, __m256i d, __m256i tint, __m256i colorAlpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    // Products of two values below 2^16 whose product also stays below 2^16
    // are 16-bit multiplies on the 32-bit lanes (the upper halves are 0).
    const __m256i x = _mm256_mullo_epi16(colorAlpha, _mm256_srli_epi32(s, 24));
    const __m256i sa = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, one), _mm256_srli_epi32(x, 8)), 8);
    __m256i outAlpha;
    __m256i w;
    OverAlphaAndWeight8(sa, _mm256_srli_epi32(d, 24), outAlpha, w);
    const __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(256), w);
    // The channels in 16-bit lanes, four pixels a half. With P = s_c x w
    // (below 2^16) and P x t = H x 2^16 + L, red and green are
    // (P x t + 256 d_c x inv) >> 16 and ((P x t) >> 8 + d_c x inv) >> 8,
    // both H + ((L >> 8) + d_c x inv) >> 8; blue is H + (d_c x inv) >> 8.
    // Every sum fits 16 bits.
    const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const __m256i inv2 = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
    const __m256i redGreen = _mm256_set1_epi64x(0x0000FFFFFFFF0000LL);
    auto half = [&](__m256i s16, __m256i d16, __m256i w16, __m256i inv16) __attribute__((target("avx2"), always_inline)) {
        const __m256i p = _mm256_mullo_epi16(s16, w16);
        const __m256i high = _mm256_mulhi_epu16(p, tint);
        const __m256i low = _mm256_and_si256(_mm256_srli_epi16(_mm256_mullo_epi16(p, tint), 8), redGreen);
        const __m256i kept = _mm256_srli_epi16(_mm256_add_epi16(low, _mm256_mullo_epi16(d16, inv16)), 8);
        return _mm256_min_epu16(_mm256_add_epi16(high, kept), _mm256_set1_epi16(255));
    };
    const __m256i lo = half(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero),
                            _mm256_unpacklo_epi32(w2, w2), _mm256_unpacklo_epi32(inv2, inv2));
    const __m256i hi = half(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero),
                            _mm256_unpackhi_epi32(w2, w2), _mm256_unpackhi_epi32(inv2, inv2));
    const __m256i out = _mm256_or_si256(_mm256_slli_epi32(outAlpha, 24),
                                        _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF)));
    return _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(sa, zero));
}

// OverTinted8's channel arithmetic over opaque pixels, four pixels in 16-bit
// lanes with their weights w16 (the weight is sa itself). Clearing blue's
// lane of the tint for the low product stands for masking that product.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i TintOntoOpaque16(__m256i s16, __m256i d16,
                                                                                     __m256i w16, __m256i tint) {
    const __m256i redGreenTint = _mm256_and_si256(tint, _mm256_set1_epi64x(0x0000FFFFFFFF0000LL));
    const __m256i p = _mm256_mullo_epi16(s16, w16);
    const __m256i high = _mm256_mulhi_epu16(p, tint);
    const __m256i low = _mm256_srli_epi16(_mm256_mullo_epi16(p, redGreenTint), 8);
    const __m256i kept = _mm256_srli_epi16(
        _mm256_add_epi16(low, _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(256), w16))), 8);
    return _mm256_min_epu16(_mm256_add_epi16(high, kept), _mm256_set1_epi16(255));
}

// OverTinted8 when every destination alpha is 255: the out alpha is 255 and
// a pixel with sa = 0 comes out as the destination (no source part,
// inv = 256), so it needs no blend.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i TintOntoOpaque8(__m256i s, __m256i d, __m256i tint,
                                                                                    __m256i sa) {
    const __m256i zero = _mm256_setzero_si256();
    // sa (below 256) spread over the four 16-bit lanes of its pixel.
    const __m256i spreadLo = _mm256_setr_epi8(0, -128, 0, -128, 0, -128, 0, -128, 4, -128, 4, -128, 4, -128, 4, -128,
                                              0, -128, 0, -128, 0, -128, 0, -128, 4, -128, 4, -128, 4, -128, 4, -128);
    const __m256i spreadHi = _mm256_setr_epi8(8, -128, 8, -128, 8, -128, 8, -128, 12, -128, 12, -128, 12, -128, 12,
                                              -128, 8, -128, 8, -128, 8, -128, 8, -128, 12, -128, 12, -128, 12, -128,
                                              12, -128);
    const __m256i lo = TintOntoOpaque16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero),
                                        _mm256_shuffle_epi8(sa, spreadLo), tint);
    const __m256i hi = TintOntoOpaque16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero),
                                        _mm256_shuffle_epi8(sa, spreadHi), tint);
    // Every lane is at most 255 after the clamp, so the alpha byte can be
    // set without clearing it first.
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// TintOntoOpaque8 for four pixels, all in one register of 16-bit lanes
// (a glyph row's last four costs half a block); sa in 16-bit arithmetic,
// where colour alpha x a + 1 + (x >> 8) still fits. colorAlpha16 is the
// colour alpha in every 16-bit lane.
template <bool kOpaqueColour>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m128i TintOntoOpaque4(__m128i s, __m128i d, __m256i tint,
                                                                                    __m256i colorAlpha16) {
    const __m256i s16 = _mm256_cvtepu8_epi16(s);
    // Each pixel's alpha (its fourth 16-bit lane) over all four lanes.
    const __m256i spread = _mm256_setr_epi8(6, -128, 6, -128, 6, -128, 6, -128, 14, -128, 14, -128, 14, -128, 14,
                                            -128, 6, -128, 6, -128, 6, -128, 6, -128, 14, -128, 14, -128, 14, -128,
                                            14, -128);
    __m256i sa = _mm256_shuffle_epi8(s16, spread);
    if constexpr (!kOpaqueColour) {
        const __m256i x = _mm256_mullo_epi16(colorAlpha16, sa);
        sa = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)),
                               8);
    }
    const __m256i mixed = TintOntoOpaque16(s16, _mm256_cvtepu8_epi16(d), sa, tint);
    // Pixels 0-1 are in the low 64 bits of each 128-bit lane after the pack.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(mixed, mixed), 0x08);
    return _mm_or_si128(_mm256_castsi256_si128(packed), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// A tinted "over" of a rectangle. Blocks over opaque pixels take
// TintOntoOpaque8; with an opaque colour sa is the source alpha itself
// (255 x a / 255 rounds to a).
template <bool kOpaqueColour>
__attribute__((target("avx2"))) void CopyOverTintedAvx2(const uint32_t* in, size_t inStride, uint32_t* out,
                                                        size_t outStride, int32_t width, int32_t height, uint32_t red,
                                                        uint32_t green, uint32_t blue, uint32_t colorAlpha) {
    // Per pixel blue, green, red (and 0 for alpha) in 16-bit lanes.
    const __m256i tint = _mm256_set1_epi64x(static_cast<long long>(blue | green << 16 | uint64_t{red} << 32));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(colorAlpha));
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    auto overTinted = [&](__m256i s, __m256i d) __attribute__((target("avx2"), always_inline)) {
        if (!_mm256_testc_si256(d, alphaBits)) {
            return OverTinted8(s, d, tint, alpha);
        }
        __m256i sa = _mm256_srli_epi32(s, 24);
        if constexpr (!kOpaqueColour) {
            const __m256i x = _mm256_mullo_epi16(alpha, sa);
            sa = _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, 8)), 8);
        }
        return TintOntoOpaque8(s, d, tint, sa);
    };
    const bool shortRows = width > 8 && width < 32 && width % 8 != 0;
    // Rows ending in four pixels or fewer past their blocks end in one
    // group of four when those are over opaque pixels.
    const bool endInFour = width % 8 <= 4;
    const __m256i alpha16 = _mm256_set1_epi16(static_cast<int16_t>(colorAlpha));
    for (int32_t row = 0; row < height; ++row, in += inStride, out += outStride) {
        if (shortRows) {
            const __m128i lastTarget = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + width - 4));
            if (!endInFour || !_mm_testc_si128(lastTarget, _mm256_castsi256_si128(alphaBits))) {
                ShortRowWithOverlappingEnd(in, out, width, overTinted);
                continue;
            }
            const __m128i lastSource = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + width - 4));
            for (int32_t i = 0; i + 8 <= width; i += 8) {
                const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
                __m256i* target = reinterpret_cast<__m256i*>(out + i);
                _mm256_storeu_si256(target, overTinted(s, _mm256_loadu_si256(target)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + width - 4),
                             TintOntoOpaque4<kOpaqueColour>(lastSource, lastTarget, tint, alpha16));
            continue;
        }
        int32_t i = 0;
        for (; i + 8 <= width; i += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            if (_mm256_testz_si256(s, alphaBits)) {
                continue;
            }
            __m256i* target = reinterpret_cast<__m256i*>(out + i);
            _mm256_storeu_si256(target, overTinted(s, _mm256_loadu_si256(target)));
        }
        if (i < width) {
            const __m256i lanes = FirstLanes(width - i);
            const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(in + i), lanes);
            int* target = reinterpret_cast<int*>(out + i);
            // Lanes past the row read as opaque black, so that a row over
            // opaque pixels stays on the opaque path.
            const __m256i d =
                _mm256_or_si256(_mm256_maskload_epi32(target, lanes), _mm256_andnot_si256(lanes, alphaBits));
            _mm256_maskstore_epi32(target, lanes, overTinted(s, d));
        }
    }
}

// Additive white draw of a row: per colour channel min(d + s, 255), the
// source first scaled by its own alpha ((s_c * sa) >> 8) when translucent;
// the destination's alpha is kept.
__attribute__((target("avx2"))) inline __m256i Additive8(__m256i s, __m256i d, bool translucent) {
    if (translucent) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i alphaLo = _mm256_setr_epi8(3, -128, 3, -128, 3, -128, 3, -128, 7, -128, 7, -128, 7, -128, 7,
                                                 -128, 3, -128, 3, -128, 3, -128, 3, -128, 7, -128, 7, -128, 7, -128,
                                                 7, -128);
        const __m256i alphaHi = _mm256_setr_epi8(11, -128, 11, -128, 11, -128, 11, -128, 15, -128, 15, -128, 15, -128,
                                                 15, -128, 11, -128, 11, -128, 11, -128, 11, -128, 15, -128, 15, -128,
                                                 15, -128, 15, -128);
        const __m256i lo = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_shuffle_epi8(s, alphaLo)), 8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_shuffle_epi8(s, alphaHi)), 8);
        s = _mm256_packus_epi16(lo, hi);
    }
    return _mm256_adds_epu8(d, _mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF)));
}

__attribute__((target("avx2"))) void AdditiveRowAvx2(const uint32_t* in, uint32_t* out, int32_t width,
                                                     bool translucent) {
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        __m256i* target = reinterpret_cast<__m256i*>(out + i);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm256_storeu_si256(target, Additive8(s, _mm256_loadu_si256(target), translucent));
    }
    if (i < width) {
        const __m256i lanes = FirstLanes(width - i);
        int* target = reinterpret_cast<int*>(out + i);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(in + i), lanes);
        _mm256_maskstore_epi32(target, lanes, Additive8(s, _mm256_maskload_epi32(target, lanes), translucent));
    }
}

}  // namespace

// --- Rows of a 32-bit surface with 8-bit channels in any order, from the
// source's native (premultiplied) words. ---

namespace ImageDraw {

// n + per channel (d * (256 - a)) >> 8 as one word sum, like the scalar
// rule; a = 255 copies n, a = 0 keeps d.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i NativeOver8(__m256i n, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_srli_epi32(n, 24);
    // 256 - a on the colour lanes, 0 on the alpha lane.
    const __m256i inverse = _mm256_sub_epi32(_mm256_set1_epi32(256), a);
    __m256i wLo;
    __m256i wHi;
    SpreadWeights16(inverse, wLo, wHi);
    // (d * w) >> 8 as the high half of (d << 8) * w.
    const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), wLo);
    const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), wHi);
    const __m256i mixed = _mm256_add_epi32(n, _mm256_packus_epi16(lo, hi));
    const __m256i isFull = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
    const __m256i isZero = _mm256_cmpeq_epi32(a, zero);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, n, isFull), d, isZero);
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline void NativeOverRow(const uint32_t* native, uint32_t* out,
                                                                              int32_t width) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    int32_t i = 0;
    if (width < 32) {
        // Short rows (glyphs) mix their kinds of pixels unpredictably: no
        // branches, and no masked tail for a row of 9 or more.
        if (width > 8 && width % 8 != 0) {
            auto over = [&](__m256i n, __m256i d) __attribute__((target("avx2"), always_inline)) {
                return NativeOver8(n, d);
            };
            ShortRowWithOverlappingEnd(native, out, width, over);
            return;
        }
        for (; i + 8 <= width; i += 8) {
            const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(native + i));
            __m256i* target = reinterpret_cast<__m256i*>(out + i);
            _mm256_storeu_si256(target, NativeOver8(n, _mm256_loadu_si256(target)));
        }
    }
    for (; i + 8 <= width; i += 8) {
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(native + i));
        const __m256i a = _mm256_srli_epi32(n, 24);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, zero))) == 0xFF) {
            continue;
        }
        __m256i* target = reinterpret_cast<__m256i*>(out + i);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, full))) == 0xFF) {
            _mm256_storeu_si256(target, n);
            continue;
        }
        _mm256_storeu_si256(target, NativeOver8(n, _mm256_loadu_si256(target)));
    }
    if (i < width) {
        const __m256i lanes = FirstLanes(width - i);
        const __m256i n = _mm256_maskload_epi32(reinterpret_cast<const int*>(native + i), lanes);
        const __m256i write = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(n, 24), zero), lanes);
        if (_mm256_testz_si256(write, write) == 0) {
            int* target = reinterpret_cast<int*>(out + i);
            _mm256_maskstore_epi32(target, write, NativeOver8(n, _mm256_maskload_epi32(target, write)));
        }
    }
}

// Black words add nothing and leave the pixel alone; the others add per
// channel with saturation and clear the top byte.
__attribute__((target("avx2"))) inline __m256i NativeAdd8(__m256i n, __m256i d) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i added = _mm256_and_si256(_mm256_adds_epu8(d, _mm256_and_si256(n, colour)), colour);
    const __m256i black = _mm256_cmpeq_epi32(_mm256_and_si256(n, colour), _mm256_setzero_si256());
    return _mm256_blendv_epi8(added, d, black);
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline void NativeAddRow(const uint32_t* native, uint32_t* out,
                                                                             int32_t width) {
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        __m256i* target = reinterpret_cast<__m256i*>(out + i);
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(native + i));
        _mm256_storeu_si256(target, NativeAdd8(n, _mm256_loadu_si256(target)));
    }
    if (i < width) {
        const __m256i lanes = FirstLanes(width - i);
        int* target = reinterpret_cast<int*>(out + i);
        const __m256i n = _mm256_maskload_epi32(reinterpret_cast<const int*>(native + i), lanes);
        _mm256_maskstore_epi32(target, lanes, NativeAdd8(n, _mm256_maskload_epi32(target, lanes)));
    }
}

// One call per draw rather than per row: a glyph is a dozen short rows.
__attribute__((target("avx2"))) void NativeOverRows(const uint32_t* native, size_t nativeStride, uint8_t* out,
                                                    ptrdiff_t outPitch, int32_t width, int32_t height) {
    for (; height > 0; --height, native += nativeStride, out += outPitch) {
        NativeOverRow(native, reinterpret_cast<uint32_t*>(out), width);
    }
}

__attribute__((target("avx2"))) void NativeAddRows(const uint32_t* native, size_t nativeStride, uint8_t* out,
                                                   ptrdiff_t outPitch, int32_t width, int32_t height) {
    for (; height > 0; --height, native += nativeStride, out += outPitch) {
        NativeAddRow(native, reinterpret_cast<uint32_t*>(out), width);
    }
}

// solid + per channel (d * (256 - a)) >> 8; the top byte comes from solid.
__attribute__((target("avx2"))) inline __m256i Fade8(__m256i d, __m256i solid, __m256i inverse) {
    const __m256i zero = _mm256_setzero_si256();
    d = _mm256_and_si256(d, _mm256_set1_epi32(0x00FFFFFF));
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverse), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverse), 8);
    return _mm256_add_epi32(solid, _mm256_packus_epi16(lo, hi));
}

__attribute__((target("avx2"))) void FadeRow(uint32_t* out, int32_t width, uint32_t solid, uint32_t alpha) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(solid));
    const __m256i inverse = _mm256_set1_epi16(static_cast<int16_t>(256 - alpha));
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        __m256i* target = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(target, Fade8(_mm256_loadu_si256(target), s, inverse));
    }
    if (i < width) {
        const __m256i lanes = FirstLanes(width - i);
        int* target = reinterpret_cast<int*>(out + i);
        _mm256_maskstore_epi32(target, lanes, Fade8(_mm256_maskload_epi32(target, lanes), s, inverse));
    }
}

}  // namespace ImageDraw

namespace {

bool HasAvx2() {
    return ActiveSimd() >= SimdLevel::Avx2;
}
#endif

// White colour, destination with alpha: "over" with red and blue split.
template <typename Fetch>
void CopyOver(Fetch fetch, size_t srcFirst, size_t srcStride, uint32_t* dst, size_t dstStride, int32_t width,
              int32_t height) {
    const OverTables& tables = GetOverTables();
    const bool simd = ActiveSimd() >= SimdLevel::Sse2;
#if defined(__SSE2__) && defined(__x86_64__)
    const bool avx2 = HasAvx2();
#endif
#if defined(__SSE2__) && defined(__x86_64__)
    if constexpr (std::is_same_v<Fetch, DirectFetch>) {
        const uint32_t* in = fetch.mPixels + srcFirst;
        const uint32_t* inEnd = in + static_cast<size_t>(height - 1) * srcStride + static_cast<size_t>(width);
        const uint32_t* outEnd = dst + static_cast<size_t>(height - 1) * dstStride + static_cast<size_t>(width);
        // Pointers into two pictures compare through their addresses.
        const auto address = [](const uint32_t* p) { return reinterpret_cast<uintptr_t>(p); };
        const bool apart = address(inEnd) <= address(dst) || address(outEnd) <= address(in);
        if (avx2 && width >= 8 && width < 32 && apart) {
            if (ActiveSimd() >= SimdLevel::Avx512) {
                CopyOverShortRowsAvx512(in, srcStride, dst, dstStride, width, height);
            } else {
                CopyOverShortRowsAvx2(in, srcStride, dst, dstStride, width, height);
            }
            return;
        }
    }
#endif
    for (int32_t row = 0; row < height; ++row) {
        const size_t rowStart = srcFirst + static_cast<size_t>(row) * srcStride;
        uint32_t* out = dst + static_cast<size_t>(row) * dstStride;
        int32_t i = 0;
#if defined(__SSE2__)
        if (!simd) {
        } else if constexpr (std::is_same_v<Fetch, DirectFetch>) {
            // Blocks of four that are all transparent or all opaque skip the
            // tables; mixed blocks go pixel by pixel.
            const uint32_t* in = fetch.mPixels + rowStart;
#if defined(__x86_64__)
            if (avx2) {
                i = CopyOverRowAvx2(in, out, width);
            }
#endif
            for (; i + 4 <= width; i += 4) {
                const __m128i s = Load4(in + i);
                if (AlphaZeroMask4(s) == 0xF) {
                    continue;
                }
                if (AlphaFullMask4(s) == 0xF) {
                    Store4(out + i, OverOpaqueSource4(s, Load4(out + i)));
                    continue;
                }
                Store4(out + i, OverWhite4(s, Load4(out + i)));
            }
        }
#endif
        for (; i < width; ++i) {
            out[i] = OverWhite(fetch(rowStart + static_cast<size_t>(i)), out[i], tables);
        }
    }
}

// Grey colour (red = green = blue = grey, any alpha).
template <typename Fetch>
void CopyOverGrey(Fetch fetch, size_t srcFirst, size_t srcStride, uint32_t* dst, size_t dstStride, int32_t width,
                  int32_t height, uint32_t grey, uint32_t colorAlpha) {
    const OverTables& tables = GetOverTables();
    for (int32_t row = 0; row < height; ++row) {
        const size_t rowStart = srcFirst + static_cast<size_t>(row) * srcStride;
        uint32_t* out = dst + static_cast<size_t>(row) * dstStride;
        for (int32_t i = 0; i < width; ++i) {
            const uint32_t s = fetch(rowStart + static_cast<size_t>(i));
            const uint32_t sa = colorAlpha * (s >> 24) / 255;
            if (sa == 0) {
                continue;
            }
            const uint32_t d = out[i];
            const uint32_t index = OverIndex(sa, d >> 24);
            const uint32_t w = tables.mWeight[index];
            const uint32_t inv = 256 - w;
            const uint32_t scaledRb = (((s & 0xFF00FFu) * grey) >> 8) & 0xFF00FFu;
            const uint32_t rb = ((((d & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu) + (((scaledRb * w) >> 8) & 0xFF00FFu);
            const uint32_t sg = (s >> 8) & 0xFF;
            const uint32_t dg = (d >> 8) & 0xFF;
            const uint32_t g = (((sg * w * grey) >> 8) + dg * inv) >> 8;
            out[i] = (static_cast<uint32_t>(tables.mAlpha[index]) << 24) | rb | (g << 8);
        }
    }
}

// Any other colour.
template <typename Fetch>
void CopyOverTinted(Fetch fetch, size_t srcFirst, size_t srcStride, uint32_t* dst, size_t dstStride, int32_t width,
                    int32_t height, uint32_t red, uint32_t green, uint32_t blue, uint32_t colorAlpha) {
    const OverTables& tables = GetOverTables();
#if defined(__SSE2__) && defined(__x86_64__)
    const bool avx2 = HasAvx2();
#endif
#if defined(__SSE2__) && defined(__x86_64__)
    if constexpr (std::is_same_v<Fetch, DirectFetch>) {
        if (avx2) {
            const auto copy = colorAlpha == 255 ? CopyOverTintedAvx2<true> : CopyOverTintedAvx2<false>;
            copy(fetch.mPixels + srcFirst, srcStride, dst, dstStride, width, height, red, green, blue, colorAlpha);
            return;
        }
    }
#endif
    for (int32_t row = 0; row < height; ++row) {
        const size_t rowStart = srcFirst + static_cast<size_t>(row) * srcStride;
        uint32_t* out = dst + static_cast<size_t>(row) * dstStride;
        for (int32_t i = 0; i < width; ++i) {
            const uint32_t s = fetch(rowStart + static_cast<size_t>(i));
            const uint32_t sa = colorAlpha * (s >> 24) / 255;
            if (sa == 0) {
                continue;
            }
            const uint32_t d = out[i];
            const uint32_t index = OverIndex(sa, d >> 24);
            const uint32_t w = tables.mWeight[index];
            const uint32_t inv = 256 - w;
            const uint32_t r = ((s >> 16) & 0xFF) * w * red + 256 * ((d >> 16) & 0xFF) * inv;
            const uint32_t g = ((((s >> 8) & 0xFF) * w * green) >> 8) + ((d >> 8) & 0xFF) * inv;
            const uint32_t b = (((s & 0xFF) * w * blue) >> 16) + (((d & 0xFF) * inv) >> 8);
            out[i] = (static_cast<uint32_t>(tables.mAlpha[index]) << 24) | (std::min<uint32_t>(r >> 16, 255) << 16) |
                     (std::min<uint32_t>(g >> 8, 255) << 8) | std::min<uint32_t>(b, 255);
        }
    }
}

// Additive copy; the destination's alpha never changes.
template <typename Fetch>
void CopyAdditive(Fetch fetch, size_t srcFirst, size_t srcStride, uint32_t* dst, size_t dstStride, int32_t width,
                  int32_t height, const Color& color, bool sourceTranslucent) {
    const bool white = color.IsWhite();
    const uint32_t colorAlpha = static_cast<uint32_t>(ClampChannel(color.mAlpha));
    const uint32_t tr = static_cast<uint32_t>(ClampChannel(color.mRed)) * colorAlpha / 255;
    const uint32_t tg = static_cast<uint32_t>(ClampChannel(color.mGreen)) * colorAlpha / 255;
    const uint32_t tb = static_cast<uint32_t>(ClampChannel(color.mBlue)) * colorAlpha / 255;
    const bool simd = ActiveSimd() >= SimdLevel::Sse2;
#if defined(__SSE2__) && defined(__x86_64__)
    const bool avx2 = HasAvx2();
#endif
    for (int32_t row = 0; row < height; ++row) {
        const size_t rowStart = srcFirst + static_cast<size_t>(row) * srcStride;
        uint32_t* out = dst + static_cast<size_t>(row) * dstStride;
        if (white) {
            int32_t i = 0;
#if defined(__SSE2__)
            if (!simd) {
            } else if constexpr (std::is_same_v<Fetch, DirectFetch>) {
                const uint32_t* in = fetch.mPixels + rowStart;
#if defined(__x86_64__)
                if (avx2) {
                    AdditiveRowAvx2(in, out, width, sourceTranslucent);
                    continue;
                }
#endif
                if (!sourceTranslucent) {
                    for (; i + 4 <= width; i += 4) {
                        Store4(out + i, AddSaturate4(Load4(in + i), Load4(out + i)));
                    }
                } else {
                    for (; i + 4 <= width; i += 4) {
                        Store4(out + i, AddSaturate4(ScaleByOwnAlpha4(Load4(in + i)), Load4(out + i)));
                    }
                }
            }
#endif
            for (; i < width; ++i) {
                const uint32_t s = fetch(rowStart + static_cast<size_t>(i));
                out[i] = AddSaturate(sourceTranslucent ? ScaleRgb(s, s >> 24) : s, out[i]);
            }
        } else if (!sourceTranslucent) {
            for (int32_t i = 0; i < width; ++i) {
                const uint32_t s = fetch(rowStart + static_cast<size_t>(i));
                const uint32_t add = ((((s >> 16) & 0xFF) * tr) >> 8) << 16 | ((((s >> 8) & 0xFF) * tg) >> 8) << 8 |
                                     (((s & 0xFF) * tb) >> 8);
                out[i] = AddSaturate(add, out[i]);
            }
        } else {
            for (int32_t i = 0; i < width; ++i) {
                const uint32_t s = fetch(rowStart + static_cast<size_t>(i));
                const uint32_t sa = s >> 24;
                const uint32_t add = ((((s >> 16) & 0xFF) * tr * sa) >> 16) << 16 |
                                     ((((s >> 8) & 0xFF) * tg * sa) >> 16) << 8 | (((((s & 0xFF) * tb) >> 8) * sa) >> 8);
                out[i] = AddSaturate(add, out[i]);
            }
        }
    }
}

}  // namespace

void MemoryImage::FillRect(const Rect& rect, const Color& color, int32_t) {
    const uint32_t alpha = static_cast<uint32_t>(ClampChannel(color.mAlpha));
    if (alpha == 0) {
        return;  // The drawing context never sends a fill of alpha 0.
    }
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return;
    }
    const Rect area = rect.Intersection(BoundsOf(*this));
    const size_t stride = static_cast<size_t>(mWidth);
    if (alpha == 255 && area.mWidth > 0 && area.mHeight > 0) {
        uint32_t* first = pixels + static_cast<size_t>(area.mY) * stride + static_cast<size_t>(area.mX);
        const uint32_t value = PackColor(color, 255);
        if (static_cast<size_t>(area.mWidth) == stride) {
            FillWords(first, stride * static_cast<size_t>(area.mHeight), value);
        } else {
            for (int32_t row = 0; row < area.mHeight; ++row) {
                FillWords(first + static_cast<size_t>(row) * stride, static_cast<size_t>(area.mWidth), value);
            }
        }
        PixelsChanged();
        return;
    }
    const bool simd = ActiveSimd() >= SimdLevel::Sse2;
#if defined(__SSE2__) && defined(__x86_64__)
    const bool avx2 = HasAvx2();
    if (ActiveSimd() >= SimdLevel::Avx512) {
        if (area.mWidth > 0 && area.mHeight > 0) {
            FillOverRectAvx512(pixels + static_cast<size_t>(area.mY) * stride + static_cast<size_t>(area.mX), stride,
                               area.mWidth, area.mHeight, PackColor(color, alpha));
        }
        PixelsChanged();
        return;
    }
#endif
    for (int32_t row = 0; row < area.mHeight; ++row) {
        uint32_t* out = pixels + static_cast<size_t>(area.mY + row) * stride + static_cast<size_t>(area.mX);
        const OverTables& tables = GetOverTables();
        const uint32_t source = PackColor(color, alpha);
        int32_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        if (avx2) {
            const uint32_t commonAlpha = out[0] >> 24;
            const uint32_t index = OverIndex(alpha, commonAlpha);
            FillOverRowAvx2(out, area.mWidth, source,
                            static_cast<uint32_t>(tables.mAlpha[index]) << 24 | tables.mWeight[index], commonAlpha);
            continue;
        }
#endif
#if defined(__SSE2__)
        const __m128i sourceBlock = _mm_set1_epi32(static_cast<int>(source));
        const __m128i sourceAlpha = _mm_set1_epi32(static_cast<int>(alpha));
        for (; simd && i + 4 <= area.mWidth; i += 4) {
            const __m128i d = Load4(out + i);
            __m128i outAlpha;
            __m128i weight;
            OverWeights4(sourceAlpha, _mm_srli_epi32(d, 24), outAlpha, weight);
            Store4(out + i, _mm_or_si128(Mix4<Split::None>(sourceBlock, d, weight), _mm_slli_epi32(outAlpha, 24)));
        }
#endif
        for (; i < area.mWidth; ++i) {
            out[i] = BlendOverUnsplit(source, out[i], alpha, tables);
        }
    }
    PixelsChanged();
}

void MemoryImage::ClearRect(const Rect& rect) {
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return;
    }
    const Rect area = rect.Intersection(BoundsOf(*this));
    for (int32_t row = 0; row < area.mHeight; ++row) {
        std::fill_n(pixels + static_cast<size_t>(area.mY + row) * static_cast<size_t>(mWidth) + static_cast<size_t>(area.mX),
                    area.mWidth, 0u);
    }
    PixelsChanged();
}

void MemoryImage::FillSpansWithCoverage(const Span* spans, int32_t numSpans, const Color& color, int32_t,
                                        const uint8_t* coverage, int32_t coverLeft, int32_t coverTop,
                                        int32_t coverRowWidth, int32_t) {
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr || spans == nullptr || coverage == nullptr) {
        return;
    }
    const OverTables& tables = GetOverTables();
    const uint32_t colorAlpha = static_cast<uint32_t>(ClampChannel(color.mAlpha));
    const uint32_t source = PackColor(color, 0);
    for (int32_t n = 0; n < numSpans; ++n) {
        const Span& span = spans[n];
        if (span.mY < 0 || span.mY >= mHeight) {
            continue;
        }
        // Only the part inside the image is drawn; each pixel reads the
        // coverage byte of its own position.
        const int64_t first = std::max<int64_t>(span.mX, 0);
        const int64_t end = std::min<int64_t>(int64_t{span.mX} + span.mWidth, mWidth);
        uint32_t* row = pixels + static_cast<size_t>(span.mY) * static_cast<size_t>(mWidth);
        const int64_t coverRow = (int64_t{span.mY} - coverTop) * coverRowWidth - coverLeft;
        for (int64_t x = first; x < end; ++x) {
            const uint32_t sa = (colorAlpha * (coverage[coverRow + x] + 1u)) >> 8;
            if (sa != 0) {
                row[x] = BlendOverUnsplit(source, row[x], sa, tables);
            }
        }
    }
    PixelsChanged();
}

void MemoryImage::DrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                            int32_t drawMode) {
    auto* source = AsMemory(image);
    if (source == nullptr) {
        return;
    }
    source->mDrawn = true;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return;
    }
    // Clip the source rectangle to the source, then the destination
    // rectangle to this image, moving the other side along.
    const Rect inSource = srcRect.Intersection(BoundsOf(*source));
    const int64_t destX = int64_t{x} + inSource.mX - srcRect.mX;
    const int64_t destY = int64_t{y} + inSource.mY - srcRect.mY;
    const int64_t left = std::max<int64_t>(destX, 0);
    const int64_t top = std::max<int64_t>(destY, 0);
    const int64_t right = std::min<int64_t>(destX + inSource.mWidth, mWidth);
    const int64_t bottom = std::min<int64_t>(destY + inSource.mHeight, mHeight);
    const bool knownMode = drawMode == kDrawModeNormal || drawMode == kDrawModeAdditive;
    if (right > left && bottom > top && knownMode) {
        const int32_t width = static_cast<int32_t>(right - left);
        int32_t height = static_cast<int32_t>(bottom - top);
        const size_t srcStride = static_cast<size_t>(source->mWidth);
        const size_t srcFirst = static_cast<size_t>(inSource.mY + (top - destY)) * srcStride +
                                static_cast<size_t>(inSource.mX + (left - destX));
        const size_t dstStride = static_cast<size_t>(mWidth);
        uint32_t* dst = pixels + static_cast<size_t>(top) * dstStride + static_cast<size_t>(left);

        if (drawMode == kDrawModeAdditive) {
            source->AnalysePixels();
            const bool translucent = source->mHasTranslucency;
            const SourceView view = ViewOf(*source);
            if (!view.IsEmpty()) {
                WithFetch(view, [&](auto fetch) {
                    CopyAdditive(fetch, srcFirst, srcStride, dst, dstStride, width, height, color, translucent);
                });
            }
        } else if (color.IsWhite() && !mHasTransparency && !mHasTranslucency) {
            const uint8_t* runs = source->GetRunLengthAlpha();
            const SourceView view = ViewOf(*source);
            if (runs != nullptr && !view.IsEmpty()) {
                if (!source->mHasTransparency && !source->mHasTranslucency && view.mPixels != nullptr) {
                    if (static_cast<size_t>(width) == srcStride && srcStride == dstStride) {
                        // Whole rows of equal width: one block.
                        std::memcpy(dst, view.mPixels + srcFirst, static_cast<size_t>(width) * height * sizeof(uint32_t));
                        height = 0;
                    }
                    for (int32_t row = 0; row < height; ++row) {
                        std::memcpy(dst + static_cast<size_t>(row) * dstStride,
                                    view.mPixels + srcFirst + static_cast<size_t>(row) * srcStride,
                                    static_cast<size_t>(width) * sizeof(uint32_t));
                    }
                } else {
#if defined(__SSE2__) && defined(__x86_64__)
                    // Pixel by pixel from the alpha itself: the run table
                    // classes the same alpha bytes (native words keep them).
                    if (HasAvx2() && view.mPixels != nullptr) {
                        for (int32_t row = 0; row < height; ++row) {
                            CopyOntoOpaqueRowAvx2(view.mPixels + srcFirst + static_cast<size_t>(row) * srcStride,
                                                  dst + static_cast<size_t>(row) * dstStride, width);
                        }
                        height = 0;
                    }
#endif
                    WithFetch(view, [&](auto fetch) {
                        CopyRunsOntoOpaque(fetch, runs, srcFirst, srcStride, dst, dstStride, width, height);
                    });
                }
            }
        } else {
            const SourceView view = ViewOf(*source);
            const uint32_t red = static_cast<uint32_t>(ClampChannel(color.mRed));
            const uint32_t green = static_cast<uint32_t>(ClampChannel(color.mGreen));
            const uint32_t blue = static_cast<uint32_t>(ClampChannel(color.mBlue));
            const uint32_t alpha = static_cast<uint32_t>(ClampChannel(color.mAlpha));
            if (!view.IsEmpty()) {
                WithFetch(view, [&](auto fetch) {
                    if (color.IsWhite()) {
                        CopyOver(fetch, srcFirst, srcStride, dst, dstStride, width, height);
                    } else if (red == green && green == blue) {
                        CopyOverGrey(fetch, srcFirst, srcStride, dst, dstStride, width, height, red, alpha);
                    } else {
                        CopyOverTinted(fetch, srcFirst, srcStride, dst, dstStride, width, height, red, green, blue,
                                       alpha);
                    }
                });
            }
        }
    }
    PixelsChanged();
}

}  // namespace Glim
