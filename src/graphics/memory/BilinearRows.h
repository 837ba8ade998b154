#pragma once

// Private to the drawing files of the memory and surface images: the rows of
// their bilinear draws (turned, or moved to a fractional place), eight
// samples a step, AVX2 only (call when ActiveSimd() is Avx2). A row decides
// where the texels come from and which groups need no sampling; a sink
// writes the samples in its own pixel format and rule, with the arithmetic
// of its scalar loop.
//
// A sink has:
//   using Pixel = uint32_t or uint16_t;          the target's words
//   void SetOpaqueAlpha(uint32_t alphaSum);      before a moved row's groups: the
//                                                alpha sum of a sample of four opaque
//                                                texels, the same all along the row
//   void Transparent(Pixel* target);             eight samples of four texels of alpha 0
//   void Opaque(__m256i colour, Pixel* target);  eight samples of four opaque texels in a
//                                                moved row: the row's alpha sum, channel
//                                                sums >> 8 as 0x00RRGGBB
//   void Blend(const Samples8& samples, Pixel* target);
//   void Tail(int count, Pixel* target, Draw draw);  the last 1..7 samples of a row:
//                                                draw(scratch) writes eight samples onto a
//                                                scratch row holding the count pixels first

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/memory/MemoryImageLocal.h"

#if defined(__SSE2__) && defined(__x86_64__)

namespace Glim::ImageDraw {

// Eight samples: the alpha sums, and the channel sums >> 8 (blue in the low
// and red in the high 16 bits of mRedBlue, green in mGreen).
struct Samples8 {
    __m256i mAlpha;
    __m256i mRedBlue;
    __m256i mGreen;
};

// The source of a draw: the source rectangle's top-left texel, the distance
// between rows, the rectangle's width, and the weights' scale (alpha x
// colorAlpha >> 8 per texel when scaleAlpha).
struct BilinearSource {
    const uint32_t* mOrigin;
    size_t mStride;
    int64_t mWidth;
    bool mScaleAlpha;
    uint32_t mColorAlpha;
};

// Eight samples from their four texels each (SampleBilinearTexels8).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline Samples8 SampleTexels8(const __m256i texels[4], __m256i px,
                                                                                   __m256i py,
                                                                                   const BilinearSource& source) {
    __m256i alphaSum;
    __m256i rbSum;
    __m256i gSum;
    SampleBilinearTexels8(texels, px, py, source.mScaleAlpha,
                          _mm256_set1_epi32(static_cast<int>(source.mColorAlpha)), alphaSum, rbSum, gSum);
    return Samples8{alphaSum, _mm256_srli_epi16(rbSum, 8), _mm256_srli_epi32(gSum, 8)};
}

// Whether all four texels of every lane have alpha 0.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline bool AllTransparent(const __m256i texels[4]) {
    const __m256i any = _mm256_or_si256(_mm256_or_si256(texels[0], texels[1]), _mm256_or_si256(texels[2], texels[3]));
    return _mm256_testz_si256(any, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Whether all four texels of every lane have alpha 255.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline bool AllOpaque(const __m256i texels[4]) {
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(texels[0], texels[1]), _mm256_and_si256(texels[2], texels[3]));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_or_si256(all, _mm256_set1_epi32(0x00FFFFFF)),
                                                   _mm256_set1_epi32(-1))) == -1;
}

// Eight target words as 32-bit lanes, and back (16-bit words are cut to
// their 16 bits, as a scalar store does).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i LoadPixels8(const uint32_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i LoadPixels8(const uint16_t* from) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline void StorePixels8(uint32_t* to, __m256i words) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), words);
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline void StorePixels8(uint16_t* to, __m256i words) {
    const __m256i low = _mm256_and_si256(words, _mm256_set1_epi32(0xFFFF));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, low), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
}

// A sink's Tail through a scratch row: the count pixels copied in, eight
// samples drawn, the count pixels copied back.
template <typename Pixel, typename Draw>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void ScratchTail(int count, Pixel* target, Draw draw) {
    alignas(32) Pixel scratch[8] = {};
    std::memcpy(scratch, target, static_cast<size_t>(count) * sizeof(Pixel));
    draw(scratch);
    std::memcpy(target, scratch, static_cast<size_t>(count) * sizeof(Pixel));
}

// The four texels (top-left, top-right, bottom-left, bottom-right) of eight
// samples at px, py (16.16 from the source's origin) whose positions step
// evenly across the lanes from (u0, v0) in lane 0 to (u7, v7) in lane 7.
// Where the lanes' left columns lie within eight neighbours and their rows
// in one or two neighbouring rows, the texels are loaded, nine of each row
// (two loads of eight), and put in their lanes by a permute; a group that
// straddles two rows takes its top or bottom texels lane by lane from the
// three rows it touches. Other groups are gathered (their indices must fit
// 32 bits). The loads never leave the rectangle's rows: the nine texels end
// at its right edge at the latest.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void FetchTexels8(const BilinearSource& source,
                                                                               __m256i px, __m256i py, int64_t u0,
                                                                               int64_t v0, int64_t u7, int64_t v7,
                                                                               __m256i texels[4]) {
    const int64_t left = std::min(u0, u7) >> 16;
    const int64_t right = std::max(u0, u7) >> 16;
    const int64_t upper = std::min(v0, v7) >> 16;
    const int64_t lower = std::max(v0, v7) >> 16;
    const __m256i column = _mm256_srli_epi32(px, 16);
    const __m256i row = _mm256_srli_epi32(py, 16);
    if (right - left <= 7 && lower - upper <= 1 && source.mWidth >= 9) {
        const int64_t start = std::min(left, source.mWidth - 9);
        const __m256i at = _mm256_sub_epi32(column, _mm256_set1_epi32(static_cast<int>(start)));
        const uint32_t* first = source.mOrigin + static_cast<size_t>(upper) * source.mStride + static_cast<size_t>(start);
        auto pick = [&](const uint32_t* from) __attribute__((target("avx2"), always_inline)) {
            return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), at);
        };
        const __m256i upperLeft = pick(first);
        const __m256i upperRight = pick(first + 1);
        const __m256i middleLeft = pick(first + source.mStride);
        const __m256i middleRight = pick(first + source.mStride + 1);
        if (lower == upper) {
            texels[0] = upperLeft;
            texels[1] = upperRight;
            texels[2] = middleLeft;
            texels[3] = middleRight;
            return;
        }
        // Lanes on the lower row read the middle row as their top row.
        const __m256i below = _mm256_cmpgt_epi32(row, _mm256_set1_epi32(static_cast<int>(upper)));
        const __m256i lowerLeft = pick(first + 2 * source.mStride);
        const __m256i lowerRight = pick(first + 2 * source.mStride + 1);
        texels[0] = _mm256_blendv_epi8(upperLeft, middleLeft, below);
        texels[1] = _mm256_blendv_epi8(upperRight, middleRight, below);
        texels[2] = _mm256_blendv_epi8(middleLeft, lowerLeft, below);
        texels[3] = _mm256_blendv_epi8(middleRight, lowerRight, below);
        return;
    }
    const int* base = reinterpret_cast<const int*>(source.mOrigin);
    const int stride = static_cast<int>(source.mStride);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, _mm256_set1_epi32(stride)), column);
    texels[0] = _mm256_i32gather_epi32(base, index, 4);
    texels[1] = _mm256_i32gather_epi32(base + 1, index, 4);
    texels[2] = _mm256_i32gather_epi32(base + stride, index, 4);
    texels[3] = _mm256_i32gather_epi32(base + stride + 1, index, 4);
}

// `count` samples of a turned row from (u, v) (16.16 from the source's
// origin, every sample's 2 x 2 neighbourhood inside the rectangle) in steps
// of (du, dv), onto out[0 .. count - 1]. Positions must fit 32 bits and
// texel indices 31 bits (for the gathers).
template <typename Sink>
__attribute__((target("avx2"))) void RotateRowAvx2(const BilinearSource& source, int64_t u, int64_t v, int64_t du,
                                                   int64_t dv, int64_t count, typename Sink::Pixel* out, Sink& sink) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i laneU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(du)));
    const __m256i laneV = _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dv)));
    // Lanes at and past n sample where lane 0 does, inside the span.
    auto group = [&](int64_t at, int n, typename Sink::Pixel* target) __attribute__((target("avx2"), always_inline)) {
        const int64_t u0 = u + at * du;
        const int64_t v0 = v + at * dv;
        const __m256i startU = _mm256_set1_epi32(static_cast<int>(u0));
        const __m256i startV = _mm256_set1_epi32(static_cast<int>(v0));
        __m256i px = _mm256_add_epi32(startU, laneU);
        __m256i py = _mm256_add_epi32(startV, laneV);
        if (n < 8) {
            const __m256i inside = FirstLanes(n);
            px = _mm256_blendv_epi8(startU, px, inside);
            py = _mm256_blendv_epi8(startV, py, inside);
        }
        __m256i texels[4];
        FetchTexels8(source, px, py, u0, v0, u0 + (n - 1) * du, v0 + (n - 1) * dv, texels);
        if (AllTransparent(texels)) {
            sink.Transparent(target);
            return;
        }
        sink.Blend(SampleTexels8(texels, px, py, source), target);
    };
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        group(i, 8, out + i);
    }
    if (i < count) {
        const int n = static_cast<int>(count - i);
        sink.Tail(n, out + i, [&](typename Sink::Pixel* scratch) __attribute__((target("avx2"), always_inline)) {
            group(i, n, scratch);
        });
    }
}

// `count` samples of a row that only moves the picture (a step of one texel
// along, none down), onto out[0 .. count - 1]: `top` and `bottom` are the
// first sample's top-left and bottom-left texels, and every sample has the
// fractions of (fx, fy) (16.16, their low 16 bits). Neighbouring samples
// read neighbouring texels, so each group loads them. The caller's span keeps
// every texel, the last sample's right neighbours too, inside the rectangle.
template <typename Sink>
__attribute__((target("avx2"))) void TranslateRowAvx2(const BilinearSource& source, const uint32_t* top,
                                                      const uint32_t* bottom, uint32_t fx, uint32_t fy, int64_t count,
                                                      typename Sink::Pixel* out, Sink& sink) {
    const bool scaleAlpha = source.mScaleAlpha;
    const __m256i colorAlpha = _mm256_set1_epi32(static_cast<int>(source.mColorAlpha));
    const __m256i px = _mm256_set1_epi32(static_cast<int>(fx & 0xFFFF));
    const __m256i py = _mm256_set1_epi32(static_cast<int>(fy & 0xFFFF));
    // The sample of four opaque texels: its alphas are the same everywhere.
    __m256i opaqueAlphas[4];
    __m256i opaqueAlphaSum;
    {
        const __m256i white = _mm256_set1_epi32(-1);
        const __m256i texels[4] = {white, white, white, white};
        __m256i rbSum;
        __m256i gSum;
        SampleBilinearTexels8(texels, px, py, scaleAlpha, colorAlpha, opaqueAlphaSum, rbSum, gSum);
        for (int t = 0; t < 4; ++t) {
            const __m256i one[4] = {t == 0 ? white : _mm256_setzero_si256(), t == 1 ? white : _mm256_setzero_si256(),
                                    t == 2 ? white : _mm256_setzero_si256(), t == 3 ? white : _mm256_setzero_si256()};
            SampleBilinearTexels8(one, px, py, scaleAlpha, colorAlpha, opaqueAlphas[t], rbSum, gSum);
        }
    }
    sink.SetOpaqueAlpha(static_cast<uint32_t>(_mm256_cvtsi256_si32(opaqueAlphaSum)));
    __m256i opaquePairAlphas[4];  // the alpha in both 16-bit halves
    for (int t = 0; t < 4; ++t) {
        opaquePairAlphas[t] = _mm256_or_si256(opaqueAlphas[t], _mm256_slli_epi32(opaqueAlphas[t], 16));
    }
    // When each texel's alpha fits a signed byte and each row's pair of
    // alphas sums to at most 128 (a draw at half a pixel gives 63 each), a
    // pair's sum c0 x a0 + c1 x a1 is one byte multiply-add below 2^15, and
    // the two pairs add to the sum below 2^16 that the 16-bit products give.
    const int pairAlpha[4] = {_mm256_cvtsi256_si32(opaqueAlphas[0]), _mm256_cvtsi256_si32(opaqueAlphas[1]),
                              _mm256_cvtsi256_si32(opaqueAlphas[2]), _mm256_cvtsi256_si32(opaqueAlphas[3])};
    const bool pairSums = pairAlpha[0] + pairAlpha[1] <= 128 && pairAlpha[2] + pairAlpha[3] <= 128 &&
                          std::max({pairAlpha[0], pairAlpha[1], pairAlpha[2], pairAlpha[3]}) <= 127;
    const __m256i topPair = _mm256_set1_epi16(static_cast<int16_t>(pairAlpha[0] | pairAlpha[1] << 8));
    const __m256i bottomPair = _mm256_set1_epi16(static_cast<int16_t>(pairAlpha[2] | pairAlpha[3] << 8));
    const __m256i pairMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    auto group = [&](const __m256i (&texels)[4], typename Sink::Pixel* target)
                     __attribute__((target("avx2"), always_inline)) {
        if (AllTransparent(texels)) {
            sink.Transparent(target);
            return;
        }
        if (!AllOpaque(texels)) {
            sink.Blend(SampleTexels8(texels, px, py, source), target);
            return;
        }
        // Opaque texels: the alphas are known, only the colours are summed.
        if (pairSums) {
            // Channel sums in 16-bit lanes, each pixel's four in a row;
            // packed as bytes they are the sums >> 8 in their places.
            auto sums = [&](__m256i topTexels, __m256i bottomTexels) __attribute__((target("avx2"), always_inline)) {
                return _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(topTexels, topPair),
                                                          _mm256_maddubs_epi16(bottomTexels, bottomPair)),
                                         8);
            };
            const __m256i packed = _mm256_packus_epi16(
                sums(_mm256_unpacklo_epi8(texels[0], texels[1]), _mm256_unpacklo_epi8(texels[2], texels[3])),
                sums(_mm256_unpackhi_epi8(texels[0], texels[1]), _mm256_unpackhi_epi8(texels[2], texels[3])));
            sink.Opaque(_mm256_and_si256(packed, _mm256_set1_epi32(0x00FFFFFF)), target);
            return;
        }
        __m256i rbSum = _mm256_setzero_si256();
        __m256i gSum = _mm256_setzero_si256();
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t) {
            rbSum = _mm256_add_epi16(rbSum,
                                     _mm256_mullo_epi16(_mm256_and_si256(texels[t], pairMask), opaquePairAlphas[t]));
            gSum = _mm256_add_epi16(
                gSum, _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(texels[t], 8), byteMask), opaqueAlphas[t]));
        }
        sink.Opaque(_mm256_or_si256(_mm256_srli_epi16(rbSum, 8), _mm256_and_si256(gSum, _mm256_set1_epi32(0xFF00))),
                    target);
    };
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i texels[4] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i + 1)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i + 1))};
        group(texels, out + i);
    }
    if (i < count) {
        // Lanes past the row read transparent texels.
        const int n = static_cast<int>(count - i);
        const __m256i inside = FirstLanes(n);
        auto load = [&](const uint32_t* from) __attribute__((target("avx2"), always_inline)) {
            return _mm256_maskload_epi32(reinterpret_cast<const int*>(from), inside);
        };
        const __m256i texels[4] = {load(top + i), load(top + i + 1), load(bottom + i), load(bottom + i + 1)};
        sink.Tail(n, out + i, [&](typename Sink::Pixel* scratch) __attribute__((target("avx2"), always_inline)) {
            group(texels, scratch);
        });
    }
}

}  // namespace Glim::ImageDraw

#endif
