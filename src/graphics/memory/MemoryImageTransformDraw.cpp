// Software drawing of the memory image through geometry: the rotated
// (bilinear) copy, the nearest and smooth stretches, and the matrix and
// triangle draws handed to the rasteriser.

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>
#include <type_traits>
#include <vector>

#include "graphics/memory/BilinearRows.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/MemoryImageLocal.h"
#include "graphics/Transform.h"
#include "graphics/raster/TriRaster.h"

namespace Glim {

using namespace ImageDraw;

namespace {

Rect BoundsOf(const Image& image) {
    return Rect(0, 0, image.mWidth, image.mHeight);
}

// The right and bottom edges are summed in 64 bits, so a rectangle placed near the largest int32_t
// cannot wrap round and pass as inside. Negative sizes are refused, while an empty inner rectangle
// passes if its place lies within outer. For an outer rectangle 10 wide, an inner one at 8 with
// width 2 ends at 10 and is still inside.
bool Contains(const Rect& outer, const Rect& inner) {
    return inner.mWidth >= 0 && inner.mHeight >= 0 && inner.mX >= outer.mX && inner.mY >= outer.mY &&
           int64_t{inner.mX} + inner.mWidth <= int64_t{outer.mX} + outer.mWidth &&
           int64_t{inner.mY} + inner.mHeight <= int64_t{outer.mY} + outer.mHeight;
}

// A double converted to 64-bit integer by truncation, saturated so that
// out-of-range values cannot be undefined.
int64_t TruncSaturated(double value) {
    // The limit stays well under the largest int64_t (about 9.2e18), so that NarrowSpan can still
    // subtract a saturated position from the source's 16.16 size without overflow.
    constexpr double kLimit = 4.0e18;
    // The test is written negated so that NaN, for which every ordered comparison is false, enters
    // this branch too. There value != value picks NaN out and gives 0, and the rest, negative
    // infinity included, gives the lower limit.
    if (!(value > -kLimit)) {
        return value != value ? 0 : static_cast<int64_t>(-kLimit);
    }
    if (value > kLimit) {
        return static_cast<int64_t>(kLimit);
    }
    return static_cast<int64_t>(value);
}

// Narrows [first, last] so that the 2 x 2 neighbourhood of every sample
// position s + i * step (16.16) lies inside 0 .. limit - 1. False when the
// row has no such sample.
bool NarrowSpan(int64_t s, int64_t step, int64_t limit, int64_t& first, int64_t& last) {
    // Forward steps. The quotients truncate, and the constants allow for that with steps of at
    // most one texel. For a source 10 wide, s = 0x8000 and step 65536, first is (65536 - 32768) /
    // 65536 = 0 and last is (655360 - 32768 - 98303) / 65536 = 8. Column 8 samples at 8.5 and
    // reads texels 8 and 9, the last pair there is.
    if (step >= 1) {
        if ((s >> 16) >= limit - 1) {
            return false;
        }
        first = std::max(first, StepQuotient(65536 - s, step));
        last = std::min(last, StepQuotient(limit * 65536 - s - 0x17FFF, step));
    } else if (step <= -1) {
        // Backward steps start at the high end, so a negative start can only move further out. For
        // a source 10 wide, s = 9.5 texels and step -65536, first is -131071 / -65536 = 1 and last
        // is -589825 / -65536 = 9, which gives positions 8.5 down to 0.5. The constant for first
        // is one whole texel larger than in the forward case, because truncation there rounds
        // toward an earlier column, whose position is higher.
        if (s < 0) {
            return false;
        }
        first = std::max(first, StepQuotient(limit * 65536 - s - 0x27FFF, step));
        last = std::min(last, StepQuotient(0x7FFF - s, step));
    } else if (s < 0 || s >= (limit - 1) * 65536) {
        // With no step along this axis the whole row shares one position, so it is either usable
        // for all columns or for none. The position must lie before the last texel, since the
        // sample also reads the texel after it.
        return false;
    }
    return true;
}

// What stays the same for all rows of one rotated draw; DrawImageRotated fills it and both the
// scalar and the vector loops read it. The source rectangle must already lie inside the source
// image, because the loops check positions against srcWidth and srcHeight and nothing else.
struct RotateSetup {
    uint32_t* dst;
    size_t dstStride;
    size_t srcStride;
    size_t srcOrigin;  // index of the source rectangle's top-left pixel
    int64_t srcWidth;
    int64_t srcHeight;
    bool normal;
    bool white;
    uint32_t colorAlpha;
    // One is added so that a full channel multiplies by 256 and the shift by 8 gives the value
    // back unchanged: 200 * 256 >> 8 is 200, where 200 * 255 >> 8 would be 199.
    uint32_t colorPlusOne[3];  // red, green, blue + 1 (normal mode tint)
    // The additive draw does not scale its samples by the colour's alpha, so the alpha is folded
    // in here. Red 200 at alpha 128 gives 200 * 128 / 255 = 100.
    uint32_t tint[3];          // red, green, blue x alpha / 255 (additive tint)
};

#if defined(__SSE2__)
// The four-texel sample in 16-bit lanes: every weight (1 - f) or f fits 16
// bits (f is odd), a weight product >> 16 is a high multiply, and the colour
// sums stay within 255 x 255.
inline void SampleBilinear4(const uint32_t* top, const uint32_t* bottom, uint32_t fx, uint32_t fy, bool scaleAlpha,
                            uint32_t colorAlpha, uint32_t& alphaSum, uint32_t sums[3]) {
    // Each load takes exactly two texels, eight bytes, so nothing beyond the 2 x 2 neighbourhood
    // is read, even at the end of the source's pixels.
    const __m128i zero = _mm_setzero_si128();
    const __m128i texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    const __m128i topPair = _mm_unpacklo_epi8(texels, zero);     // texels (x, y), (x + 1, y)
    const __m128i bottomPair = _mm_unpackhi_epi8(texels, zero);  // texels (x, y + 1), (x + 1, y + 1)
    // fx is odd and lies in 1..0xFFFF, so 0x10000 - fx lies there too. The casts to int16_t only
    // keep the bits; the high multiply below reads them as unsigned, so 0xFFFF counts as 65535 and
    // not as -1.
    const int16_t inverseX = static_cast<int16_t>(0x10000 - fx);
    const int16_t fractionX = static_cast<int16_t>(fx);
    const __m128i across = _mm_set_epi16(fractionX, fractionX, fractionX, fractionX, inverseX, inverseX, inverseX,
                                         inverseX);
    const __m128i topWeights = _mm_mulhi_epu16(across, _mm_set1_epi16(static_cast<int16_t>(0x10000 - fy)));
    const __m128i bottomWeights = _mm_mulhi_epu16(across, _mm_set1_epi16(static_cast<int16_t>(fy)));
    auto alphas = [&](__m128i pair, __m128i weights) {
        // The two shuffles copy each texel's alpha into all four of its lanes. One multiply then
        // gives the weighted alpha in every lane, ready to multiply the colour channels beside it.
        __m128i a = _mm_mulhi_epu16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, 0xFF), 0xFF), weights);
        if (scaleAlpha) {
            a = _mm_srli_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(static_cast<int16_t>(colorAlpha))), 8);
        }
        return a;
    };
    const __m128i topAlphas = alphas(topPair, topWeights);
    const __m128i bottomAlphas = alphas(bottomPair, bottomWeights);
    __m128i products = _mm_add_epi16(_mm_mullo_epi16(topPair, topAlphas), _mm_mullo_epi16(bottomPair, bottomAlphas));
    // Folds the right-hand column of texels onto the left, so the low four lanes hold the sums
    // over all four texels.
    products = _mm_add_epi16(products, _mm_srli_si128(products, 8));
    __m128i alphaTotal = _mm_add_epi16(topAlphas, bottomAlphas);
    alphaTotal = _mm_add_epi16(alphaTotal, _mm_srli_si128(alphaTotal, 8));
    alphaSum = static_cast<uint32_t>(_mm_extract_epi16(alphaTotal, 0));
    // The lanes follow the pixel's bytes, blue first, while sums is ordered red, green, blue like
    // the setup's tint arrays, hence lanes 2, 1, 0.
    sums[0] = static_cast<uint32_t>(_mm_extract_epi16(products, 2));
    sums[1] = static_cast<uint32_t>(_mm_extract_epi16(products, 1));
    sums[2] = static_cast<uint32_t>(_mm_extract_epi16(products, 0));
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
// (256 v + ((dc * da) >> 8) * inv) / divisor per lane, at most 255, moved
// to the channel's place (dc: the destination's byte at `shift`).
__attribute__((target("avx2"))) inline __m256i ChannelQuotient(__m256i v, __m256i d, __m256i da, __m256i inv,
                                                              __m256 divisor, int shift) {
    const __m256i dc = _mm256_and_si256(_mm256_srl_epi32(d, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(0xFF));
    // The largest numerator is about 255 * 256 + 254 * 255 = 130050, far below 2^24, so the
    // conversion to float is exact.
    const __m256i numerator =
        _mm256_add_epi32(_mm256_slli_epi32(v, 8), _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(dc, da), 8), inv));
    const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(numerator), divisor));
    return _mm256_sll_epi32(_mm256_min_epi32(q, _mm256_set1_epi32(0xFF)), _mm_cvtsi32_si128(shift));
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
// Composes eight samples onto `out` as the scalar loop does: weights and
// alphas as there (every product below fits its lane exactly), the
// compositing division in float, which truncates to the exact quotient for
// numerators below 2^24. Where every destination alpha is 255 the divisor is
// 256 for each sample that is not skipped or opaque, and the quotient a shift.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void ComposeRotated8(const RotateSetup& setup,
                                                                                 const Samples8& samples,
                                                                                 uint32_t* out) {
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i pairMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaSum = samples.mAlpha;
    const __m256i empty = _mm256_cmpeq_epi32(alphaSum, zero);
    // When all eight samples are transparent the target is neither read nor written. This must
    // come before the normal path, where an alpha sum of 0 over a transparent destination would
    // make the divisor 0.
    if (_mm256_movemask_epi8(empty) == -1) {
        return;
    }
    __m256i rb = samples.mRedBlue;  // blue low, red high
    __m256i g = samples.mGreen;
    // The tint is applied to colours already multiplied by alpha. Values stay below 256 and
    // factors are at most 256, so the products fit the 16-bit halves and red and blue can share a
    // word.
    if (setup.normal && !setup.white) {
        // Tint factors on the 16-bit halves: blue low, red high; green low.
        const __m256i tintRb = _mm256_set1_epi32(static_cast<int>(setup.colorPlusOne[2] | setup.colorPlusOne[0] << 16));
        const __m256i tintG = _mm256_set1_epi32(static_cast<int>(setup.colorPlusOne[1]));
        rb = _mm256_srli_epi16(_mm256_mullo_epi16(rb, tintRb), 8);
        g = _mm256_srli_epi32(_mm256_mullo_epi16(g, tintG), 8);
    }
    __m256i* target = reinterpret_cast<__m256i*>(out);
    __m256i d;
    __m256i result;
    if (!setup.normal) {
        d = _mm256_loadu_si256(target);
        if (!setup.white) {
            const __m256i addRb = _mm256_set1_epi32(static_cast<int>(setup.tint[2] | setup.tint[0] << 16));
            const __m256i addG = _mm256_set1_epi32(static_cast<int>(setup.tint[1]));
            rb = _mm256_and_si256(_mm256_srli_epi16(_mm256_mullo_epi16(rb, addRb), 8), pairMask);
            g = _mm256_srli_epi32(_mm256_mullo_epi16(g, addG), 8);
        }
        // Bytes saturate one by one, so no carry passes between channels. The top byte of the
        // added word is 0, which keeps the destination's alpha.
        result = _mm256_adds_epu8(d, _mm256_or_si256(rb, _mm256_slli_epi32(g, 8)));
    } else {
        const __m256i opaque = _mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0xFF000000u)),
                                               _mm256_or_si256(rb, _mm256_slli_epi32(g, 8)));
        // The same threshold as the scalar loop's alphaSum >= 251. The two have to change
        // together, or pixels would depend on the instruction set in use.
        const __m256i solid = _mm256_cmpgt_epi32(alphaSum, _mm256_set1_epi32(250));
        if (_mm256_movemask_epi8(solid) == -1) {
            _mm256_storeu_si256(target, opaque);  // the destination is not read
            return;
        }
        d = _mm256_loadu_si256(target);
        const __m256i da = _mm256_srli_epi32(d, 24);
        const __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(256), alphaSum);
        __m256i blended;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(da, _mm256_set1_epi32(0xFF))) == -1) {
            // Per channel (256 v + ((dc x 255) >> 8) x inv) >> 8, alpha 255,
            // which is v + ((dc - (dc > 0)) x inv >> 8): every term fits 16
            // bits, so blue and red go as a pair.
            const __m256i one = _mm256_set1_epi16(1);
            const __m256i limit = _mm256_set1_epi16(0xFF);
            const __m256i inv2 = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
            // Subtracting 1 with saturation stands for (dc * 255) >> 8: 200 becomes 199, as 51000
            // >> 8 is, and 0 stays 0. With an alpha sum of 100 the destination then gives 199 *
            // 156 >> 8 = 121, which is added to the sample's own value.
            const __m256i keepRb = _mm256_subs_epu16(_mm256_and_si256(d, pairMask), one);
            const __m256i keepG =
                _mm256_subs_epu16(_mm256_and_si256(_mm256_srli_epi32(d, 8), _mm256_set1_epi32(0xFF)), one);
            const __m256i outRb =
                _mm256_min_epu16(_mm256_add_epi16(rb, _mm256_srli_epi16(_mm256_mullo_epi16(keepRb, inv2), 8)), limit);
            const __m256i outG =
                _mm256_min_epu16(_mm256_add_epi16(g, _mm256_srli_epi16(_mm256_mullo_epi16(keepG, inv), 8)), limit);
            blended = _mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0xFF000000u)),
                                      _mm256_or_si256(outRb, _mm256_slli_epi32(outG, 8)));
        } else {
            // Translucent samples: alpha 256 - ((256 - da) * inv >> 8) - 1 and
            // per channel (256 v + ((dc * da) >> 8) * inv) / outAlpha.
            const __m256i outAlpha = _mm256_sub_epi32(
                _mm256_set1_epi32(256),
                _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), da), inv), 8));
            const __m256 divisor = _mm256_cvtepi32_ps(outAlpha);
            // Red, green and blue share one divisor, converted to float once. Red sits in the
            // upper half of each lane and blue in the lower, so red is shifted down and blue
            // masked before the division.
            const __m256i red = ChannelQuotient(_mm256_srli_epi32(rb, 16), d, da, inv, divisor, 16);
            const __m256i green = ChannelQuotient(g, d, da, inv, divisor, 8);
            const __m256i blue = ChannelQuotient(_mm256_and_si256(rb, low16), d, da, inv, divisor, 0);
            // The alpha written is outAlpha - 1, since outAlpha runs to 256 and would not fit its
            // byte.
            blended = _mm256_or_si256(_mm256_slli_epi32(_mm256_sub_epi32(outAlpha, _mm256_set1_epi32(1)), 24),
                                      _mm256_or_si256(red, _mm256_or_si256(green, blue)));
        }
        // The blend was computed for all lanes; where the alpha sum passed the threshold it is
        // replaced by the opaque colour, as the scalar loop's separate branch does.
        result = _mm256_blendv_epi8(blended, opaque, solid);
    }
    // Lanes with an empty sample write back the word just read. Their computed result may come
    // from a division by 0 and must not reach the picture.
    _mm256_storeu_si256(target, _mm256_blendv_epi8(result, d, empty));
}

// The last 1..7 samples of a row: `draw(scratch)` composes eight samples
// onto a scratch row holding the row's `count` pixels and opaque black after
// them (lanes there are per-lane independent and thrown away; opaque, they
// keep the shortcut for opaque destinations).
template <typename Draw>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void ComposeTail(int count, uint32_t* out, Draw draw) {
    // Memory outside the row's count pixels is neither read nor written: the load and the final
    // store are both masked. Without the mask on the store, the black filler would land on the
    // pixels after the row, which may belong to the next row or lie past the image.
    const __m256i inside = FirstLanes(count);
    alignas(32) uint32_t scratch[8];
    __m256i* row = reinterpret_cast<__m256i*>(scratch);
    _mm256_store_si256(row, _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(0xFF000000u)),
                                                _mm256_maskload_epi32(reinterpret_cast<const int*>(out), inside),
                                                inside));
    draw(scratch);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out), inside, _mm256_load_si256(row));
}

// The bilinear rows' sink onto a memory image's pixels.
struct ComposeSink {
    using Pixel = uint32_t;
    // Held by reference, so the setup has to outlive the sink; RotateRows makes a fresh sink on
    // its stack for each row.
    const RotateSetup& mSetup;
    uint32_t mOpaqueAlpha = 0;
    bool mSolid = false;  // opaque samples are written as they are

    // Has to run before Opaque, which gives its pixels this alpha sum. Until then the sum is 0,
    // and Opaque would compose eight empty samples and leave the target as it was. The test for
    // writing colours unblended is made here once, so that Opaque only looks at a flag.
    [[gnu::always_inline]] __attribute__((target("avx2"))) void SetOpaqueAlpha(uint32_t alphaSum) {
        mOpaqueAlpha = alphaSum;
        mSolid = mSetup.normal && mSetup.white && alphaSum > 250;
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Transparent(uint32_t*) {}
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Opaque(__m256i colour, uint32_t* target) {
        if (mSolid) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target),
                                _mm256_or_si256(colour, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
            return;
        }
        // The colour word is split into the layout ComposeRotated8 expects, blue and red in the
        // two halves of a lane and green in a lane of its own.
        const Samples8 samples{_mm256_set1_epi32(static_cast<int>(mOpaqueAlpha)), _mm256_and_si256(colour, _mm256_set1_epi32(0x00FF00FF)),
                               _mm256_and_si256(_mm256_srli_epi32(colour, 8), _mm256_set1_epi32(0xFF))};
        ComposeRotated8(mSetup, samples, target);
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Blend(const Samples8& samples, uint32_t* target) {
        ComposeRotated8(mSetup, samples, target);
    }
    template <typename Draw>
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Tail(int count, uint32_t* target, Draw draw) {
        ComposeTail(count, target, draw);
    }
};
#endif

// Goes over the destination and maps each pixel back into the source, which leaves no holes
// whatever the angle. The mapping is the inverse of the one in GetRotatedBounds: a step of one
// column moves the source position by (cosine, sine). Each row's start is computed afresh in
// double precision, so the truncated 16.16 steps gather error along one row but not from row to
// row.
template <typename Fetch>
void RotateRows(Fetch fetch, const RotateSetup& setup, const MemoryImage::RotatedSpan& span, double angle, double x,
                double y, double centerX, double centerY) {
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const int64_t stepX = static_cast<int64_t>(cosine * 65536);
    const int64_t stepY = static_cast<int64_t>(sine * 65536);
    const int64_t left = span.left;
    // The lanes take 16.16 positions, and gathers (for groups whose texels
    // are not neighbours) 32-bit indices.
    const bool vector = ActiveSimd() >= SimdLevel::Avx2 && setup.srcWidth < 32768 && setup.srcHeight < 32768 &&
                        setup.srcOrigin + (static_cast<size_t>(setup.srcHeight) + 1) * setup.srcStride < (size_t{1} << 31);
    // An unturned draw (at a fractional position, say) loads its texels.
    const bool translation = ActiveSimd() >= SimdLevel::Avx2 && stepX == 65536 && stepY == 0;
    (void)vector;
    (void)translation;
    for (int64_t rowY = span.firstRow; rowY <= span.lastRow; ++rowY) {
        // Measured from the uncut picture's first column and not from the clip's edge, so a
        // clipped draw samples the same positions as the whole draw and gives the same pixels.
        const double dx = static_cast<double>(left) - x - centerX;
        const double dy = static_cast<double>(rowY) - y - centerY;
        const int64_t sx = TruncSaturated((cosine * dx - sine * dy + centerX) * 65536);
        const int64_t sy = TruncSaturated((sine * dx + cosine * dy + centerY) * 65536);
        int64_t first = span.firstColumn;
        int64_t last = span.lastColumn;
        // Both axes narrow the same column range in turn. Afterwards first may be greater than
        // last, and the scalar loop then does nothing.
        if (!NarrowSpan(sx, stepX, setup.srcWidth, first, last) ||
            !NarrowSpan(sy, stepY, setup.srcHeight, first, last)) {
            continue;
        }
        // Columns count from `left`, which may lie left of the image: the
        // pointer is made for a column inside it only.
        uint32_t* const row = setup.dst + static_cast<size_t>(rowY) * setup.dstStride;
        const auto out = [row, left](int64_t i) { return row + (left + i); };
        int64_t i = first;
#if defined(__SSE2__) && defined(__x86_64__)
        // Only 32-bit sources take the vector rows; palettized ones fall through to the scalar
        // loop, which looks their texels up one at a time.
        if constexpr (std::is_same_v<Fetch, DirectFetch>) {
            const BilinearSource source{fetch.mPixels + setup.srcOrigin, setup.srcStride, setup.srcWidth,
                                        setup.normal && !setup.white, setup.colorAlpha};
            ComposeSink sink{setup};
            if (translation) {
                // Sample i's texels; its column is never negative.
                const uint32_t* top = source.mOrigin + static_cast<size_t>(sy >> 16) * setup.srcStride +
                                      static_cast<size_t>((sx >> 16) + i);
                TranslateRowAvx2(source, top, top + setup.srcStride, static_cast<uint32_t>(sx),
                                 static_cast<uint32_t>(sy), last + 1 - i, out(i), sink);
                // The vector row covers the whole span, tail included, so the scalar loop below
                // has nothing left to do.
                i = last + 1;
            } else if (vector) {
                RotateRowAvx2(source, sx + i * stepX, sy + i * stepY, stepX, stepY, last + 1 - i, out(i), sink);
                i = last + 1;
            }
        }
#endif
        for (; i <= last; ++i) {
            const int64_t px = sx + i * stepX;
            const int64_t py = sy + i * stepY;
            // The shift by 16 rounds down to the top-left texel of the neighbourhood. NarrowSpan
            // has kept both positions from being negative, so the conversion to size_t is sound.
            const size_t base = setup.srcOrigin + static_cast<size_t>(py >> 16) * setup.srcStride +
                                static_cast<size_t>(px >> 16);
            // The lowest bit is forced on, so f and 0x10000 - f both lie in 1..65535 and fit the
            // vector loops' 16-bit lanes. At a whole position f is 1: the top-left weight is 65535
            // * 65535 >> 16 = 65534 and the other three are 0.
            const uint32_t fx = (static_cast<uint32_t>(px) & 0xFFFE) | 1;
            const uint32_t fy = (static_cast<uint32_t>(py) & 0xFFFE) | 1;
            const bool scaleAlpha = setup.normal && !setup.white;
            uint32_t alphaSum = 0;
            uint32_t sums[3] = {0, 0, 0};  // red, green, blue
#if defined(__SSE2__)
            if constexpr (std::is_same_v<Fetch, DirectFetch>) {
                SampleBilinear4(fetch.mPixels + base, fetch.mPixels + base + setup.srcStride, fx, fy, scaleAlpha,
                                setup.colorAlpha, alphaSum, sums);
            } else
#endif
            {
                const uint32_t texels[4] = {fetch(base), fetch(base + 1), fetch(base + setup.srcStride),
                                            fetch(base + setup.srcStride + 1)};
                // The largest product, 65535 * 65535, still fits 32 unsigned bits. Each weight is
                // truncated, so together they come to a little less than 65536.
                const uint32_t weights[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                                             ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
                for (int t = 0; t < 4; ++t) {
                    uint32_t a = ((texels[t] >> 24) * weights[t]) >> 16;
                    if (scaleAlpha) {
                        a = (a * setup.colorAlpha) >> 8;
                    }
                    alphaSum += a;
                    sums[0] += ((texels[t] >> 16) & 0xFF) * a;
                    sums[1] += ((texels[t] >> 8) & 0xFF) * a;
                    sums[2] += (texels[t] & 0xFF) * a;
                }
            }
            // More than a shortcut: with a sum of 0 over a transparent destination, inv would be
            // 256 and outAlpha 0, and the division below would fail. From a sum of 1 on, outAlpha
            // is at least 1.
            if (alphaSum == 0) {
                continue;
            }
            uint32_t value[3];
            for (int c = 0; c < 3; ++c) {
                // The sums hold colour times alpha, so the values here are already weighted by the
                // sample's alpha. The blend below must not multiply by alpha again.
                value[c] = sums[c] >> 8;
                if (setup.normal && !setup.white) {
                    value[c] = (value[c] * setup.colorPlusOne[c]) >> 8;
                }
            }
            uint32_t& d = *out(i);
            if (!setup.normal) {
                const uint32_t add = setup.white ? (value[0] << 16) | (value[1] << 8) | value[2]
                                                 : (((value[0] * setup.tint[0]) >> 8) << 16) |
                                                       (((value[1] * setup.tint[1]) >> 8) << 8) |
                                                       ((value[2] * setup.tint[2]) >> 8);
                d = AddSaturate(add, d);
            } else if (alphaSum >= 251) {
                d = 0xFF000000u | (std::min<uint32_t>(value[0], 255) << 16) | (std::min<uint32_t>(value[1], 255) << 8) |
                    std::min<uint32_t>(value[2], 255);
            } else {
                const uint32_t da = d >> 24;
                const uint32_t inv = 256 - alphaSum;
                // Alpha on a scale of 256. An alpha sum of 100 over a transparent destination
                // gives inv = 156 and outAlpha = 256 - (256 * 156 >> 8) = 100, stored as 99. Over
                // destination alpha 128 it gives 256 - (128 * 156 >> 8) = 178, stored as 177.
                const uint32_t outAlpha = 256 - (((256 - da) * inv) >> 8);
                uint32_t result = (outAlpha - 1) << 24;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t shift = 16 - 8 * c;
                    const uint32_t dc = (d >> shift) & 0xFF;
                    // Dividing by outAlpha takes the alpha weighting out again, as the destination
                    // holds plain colours. White at an alpha sum of 100 has the value 255 * 100 >>
                    // 8 = 99, and over a transparent pixel 256 * 99 / 100 = 253.
                    const uint32_t channel = (256 * value[c] + ((dc * da) >> 8) * inv) / outAlpha;
                    result |= std::min<uint32_t>(channel, 255) << shift;
                }
                d = result;
            }
        }
    }
}

// --- Smooth stretch: a separable two-pass filter. Each output cell of an
// axis is a weighted sum of a few inputs; the weights are planned once per
// axis. Horizontal sums (channel x at most 257) fit 16 bits; vertical sums
// (channel x 257 x 256 at most) fit 32 bits, so the upper 16 bits are the
// filtered 8-bit value. ---

struct Tap {
    int32_t mInput;    // input index, counted from the first widened input
    uint32_t mWeight;  // at most `unit`
};

// The taps of all cells lie in one array, and mFirstTap has one entry more than there are cells,
// so that the last cell's end can be read like the others. A cell whose two entries are equal has
// no taps.
struct AxisPlan {
    std::vector<uint32_t> mFirstTap;  // cell j uses taps mFirstTap[j] .. mFirstTap[j + 1] - 1
    std::vector<Tap> mTaps;
    // The taps again in slots for the vector filter: slot k of cell j reads
    // input mSlotInput[k * cells + j] with the weight repeated four times at
    // mSlotWeight[(k * cells + j) * 4]; a cell with fewer taps fills its
    // remaining slots with weight 0 on input 0. mSlots is 0 when slots were
    // not asked for or some cell has more than kMaxSlots taps.
    int32_t mSlots = 0;
    std::vector<int32_t> mSlotInput;
    std::vector<uint16_t> mSlotWeight;
};

// Shrinking 100 inputs to 25 cells gives four taps a cell and still fits. Shrinking them to 20
// gives five, and the row is then filtered tap by tap from mTaps.
constexpr uint32_t kMaxSlots = 4;

// `first` is the absolute position of input 0, `window` the source window
// along the axis, `outCount` the destination extent, `unit` 257 or 256.
// Enlarging positions are absolute along x and relative to the first input
// row along y.
AxisPlan PlanAxis(int64_t first, int64_t inputCount, double windowStart, double windowSize, int64_t outCount,
                  uint32_t unit, bool relativeEnlarge, bool withSlots) {
    // The taps come from one walk made twice: first counting the taps of
    // each cell, then storing them in walk order behind each cell's start.
    auto walk = [&](auto&& add) {
        // Shrinking, or the same size: each input covers m of a cell, and an input that crosses a
        // cell boundary is divided between the two cells. For 3 inputs on 2 cells with unit 256, m
        // is 2/3: input 0 gives 170 to cell 0, input 1 gives 85 to each cell, and input 2 gives
        // 170 to cell 1. Both cells come to 255, as the weights are truncated.
        if (windowSize >= static_cast<double>(outCount)) {
            const double m = static_cast<double>(outCount) / windowSize;
            const uint32_t whole = static_cast<uint32_t>(m * unit);
            for (int64_t i = 0; i < inputCount; ++i) {
                const double t = (static_cast<double>(first + i) - windowStart) * m;
                const double column = std::floor(t);
                const int64_t cell = static_cast<int64_t>(column);
                if (t + m <= column + 1) {
                    add(cell, i, whole);
                } else {
                    const double boundary = column + 1;
                    add(cell, i, static_cast<uint32_t>((boundary - t) * unit));
                    add(cell + 1, i, static_cast<uint32_t>((t + m - boundary) * unit));
                }
            }
        } else {
            // Enlarging spreads the cells so that the first and last fall on the first and last
            // inputs. For 3 inputs on 5 cells the step is 2 / 4 = 0.5, and cell 1, at 0.5, takes
            // half of input 0 and half of input 1. A single cell has its own case, since outCount
            // - 1 would be 0.
            const double step = outCount == 1 ? windowSize / static_cast<double>(outCount)
                                              : (windowSize - 1) / static_cast<double>(outCount - 1);
            const double origin = relativeEnlarge ? windowStart - std::floor(windowStart) : windowStart;
            const int64_t base = relativeEnlarge ? 0 : first;
            for (int64_t j = 0; j < outCount; ++j) {
                const double a = origin + static_cast<double>(j) * step;
                const double whole = std::floor(a);
                const uint32_t t = static_cast<uint32_t>((1 - (a - whole)) * unit);
                // The clamp keeps the index inside the inputs even where the window starts before
                // the image or rounding carries a position past the end.
                const int64_t left = std::clamp<int64_t>(static_cast<int64_t>(whole) - base, 0, inputCount - 1);
                add(j, left, t);
                // A cell exactly on an input needs one tap. Otherwise the second weight is what
                // remains of unit, so the pair adds up exactly and enlarging a flat area does not
                // darken it.
                if (t != unit) {
                    // The neighbour past the last input is the last input itself.
                    add(j, std::min<int64_t>(left + 1, inputCount - 1), unit - t);
                }
            }
        }
    };
    const size_t cells = static_cast<size_t>(outCount);
    AxisPlan plan;
    plan.mFirstTap.assign(cells + 1, 0);
    walk([&](int64_t cell, int64_t, uint32_t) {
        // An input that ends on or just past the last boundary can name a cell beyond the range.
        // Both walks must drop the same taps, or the stored taps would not match the counted
        // places.
        if (cell >= 0 && cell < outCount) {
            ++plan.mFirstTap[static_cast<size_t>(cell) + 1];
        }
    });
    uint32_t widest = 0;
    for (size_t j = 0; j < cells; ++j) {
        // At this point the entry is still cell j's own count; the next statement turns it into
        // the end of the cell's range. Counts of 2 and 1 are held as 0, 2, 1 and become 0, 2, 3.
        widest = std::max(widest, plan.mFirstTap[j + 1]);
        plan.mFirstTap[j + 1] += plan.mFirstTap[j];
    }
    plan.mTaps.resize(plan.mFirstTap[cells]);
    // One write position per cell, starting at the cell's first tap. A separate copy is needed
    // because mFirstTap itself has to keep the starts.
    std::vector<uint32_t> next(plan.mFirstTap.begin(), plan.mFirstTap.end() - 1);
    walk([&](int64_t cell, int64_t input, uint32_t weight) {
        if (cell >= 0 && cell < outCount) {
            plan.mTaps[next[static_cast<size_t>(cell)]++] = Tap{static_cast<int32_t>(input), weight};
        }
    });
    if (withSlots && widest <= kMaxSlots) {
        // At least one slot, even if no cell has a tap, because mSlots = 0 means that the plan has
        // no slots.
        plan.mSlots = static_cast<int32_t>(std::max<uint32_t>(widest, 1));
        plan.mSlotInput.assign(static_cast<size_t>(plan.mSlots) * cells, 0);
        plan.mSlotWeight.assign(static_cast<size_t>(plan.mSlots) * cells * 4, 0);
        for (size_t j = 0; j < cells; ++j) {
            for (uint32_t k = plan.mFirstTap[j]; k < plan.mFirstTap[j + 1]; ++k) {
                // One slot of neighbouring cells lies side by side, so the vector filter loads the
                // inputs of four cells with a single load.
                const size_t at = (k - plan.mFirstTap[j]) * cells + j;
                plan.mSlotInput[at] = plan.mTaps[k].mInput;
                std::fill_n(plan.mSlotWeight.begin() + static_cast<ptrdiff_t>(at * 4), 4,
                            static_cast<uint16_t>(plan.mTaps[k].mWeight));
            }
        }
    }
    return plan;
}

// The last plan made for each axis, kept for the next draw of the same
// stretch (a picture drawn at one size frame after frame). Per thread.
struct PlanKey {
    // The callers fill this as an aggregate, so the order of the fields is part of its use:
    // several neighbours share a type, and a swap would compile without complaint.
    int64_t mFirst = 0;
    int64_t mInputCount = 0;
    double mWindowStart = 0;
    double mWindowSize = 0;
    int64_t mOutCount = 0;
    uint32_t mUnit = 0;
    bool mRelativeEnlarge = false;
    // Compares all fields, the doubles exactly. Whatever else comes to influence PlanAxis has to
    // join the key, or a draw could be given the plan of a different stretch. The slots need no
    // field, as they follow from the axis.
    bool operator==(const PlanKey&) const = default;
};

// The reference stays good until the same thread asks for another stretch on the same axis. The
// two axes have separate entries, so SmoothStretch can hold its column and row plans together.
const AxisPlan& CachedPlan(int axis, const PlanKey& key) {
    struct Entry {
        bool mValid = false;
        PlanKey mKey;
        AxisPlan mPlan;
    };
    thread_local Entry entries[2];
    Entry& entry = entries[axis];
    if (!entry.mValid || !(entry.mKey == key)) {
        // Marked invalid first: if planning throws for lack of memory, the entry must not go on
        // offering a half-replaced plan under its old key.
        entry.mValid = false;
        // Only the horizontal plan (axis 0) gets slots; the vertical pass reads mTaps directly.
        entry.mPlan = PlanAxis(key.mFirst, key.mInputCount, key.mWindowStart, key.mWindowSize, key.mOutCount,
                               key.mUnit, key.mRelativeEnlarge, axis == 0);
        entry.mKey = key;
        entry.mValid = true;
    }
    return entry.mPlan;
}

#if defined(__SSE2__) && defined(__x86_64__)
// FilterRow's vector step, four cells at a time, from the row's pixels (`in`
// is input 0); returns the cells done. The 16-bit sums wrap as the scalar
// ones do.
__attribute__((target("avx2"))) int64_t FilterRowAvx2(const uint32_t* in, const AxisPlan& plan, int64_t outWidth,
                                                      int64_t from, int64_t to, uint16_t* out) {
    const size_t cells = static_cast<size_t>(outWidth);
    int64_t j = from;
    for (; j + 4 <= to; j += 4) {
        __m256i sums = _mm256_setzero_si256();
        for (int32_t k = 0; k < plan.mSlots; ++k) {
            const size_t at = static_cast<size_t>(k) * cells + static_cast<size_t>(j);
            const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.mSlotInput.data() + at));
            // The indices count 32-bit pixels from `in`. An unused slot fetches input 0, which
            // exists because SmoothStretch returns early when there are no inputs, and its weight
            // of 0 cancels it.
            const __m128i pixels = _mm_i32gather_epi32(reinterpret_cast<const int*>(in), index, 4);
            const __m256i weights =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.mSlotWeight.data() + at * 4));
            sums = _mm256_add_epi16(sums, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(pixels), weights));
        }
        // Cells are stored at their place in the full row, four 16-bit values each, blue first, so
        // the part filtered here and the rest done by FilterRow fit together.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j * 4), sums);
    }
    return j;
}
#endif

// Writes four 16-bit sums a cell, still scaled by the horizontal unit of 257. That is the largest
// unit that fits: 255 * 257 is exactly 65535. When there are slots and AVX2, whole groups of four
// cells go through FilterRowAvx2 and the loop below finishes the rest; otherwise it does them all.
template <typename Fetch>
// Cells [from, to) of a row of `outWidth` cells.
void FilterRow(Fetch fetch, size_t rowStart, const AxisPlan& columns, int64_t outWidth, int64_t from, int64_t to,
               uint16_t* out) {
    int64_t first = from;
#if defined(__SSE2__) && defined(__x86_64__)
    if constexpr (std::is_same_v<Fetch, DirectFetch>) {
        if (columns.mSlots > 0 && ActiveSimd() >= SimdLevel::Avx2) {
            first = FilterRowAvx2(fetch.mPixels + rowStart, columns, outWidth, from, to, out);
        }
    }
#endif
    for (int64_t j = first; j < to; ++j) {
        const uint32_t tapBegin = columns.mFirstTap[static_cast<size_t>(j)];
        const uint32_t tapEnd = columns.mFirstTap[static_cast<size_t>(j) + 1];
#if defined(__SSE2__)
        // Four 16-bit channel sums in one register; they never pass 65535.
        __m128i sums = _mm_setzero_si128();
        for (uint32_t k = tapBegin; k < tapEnd; ++k) {
            const Tap& tap = columns.mTaps[k];
            const __m128i pixel = _mm_unpacklo_epi8(
                _mm_cvtsi32_si128(static_cast<int>(fetch(rowStart + static_cast<size_t>(tap.mInput)))),
                _mm_setzero_si128());
            sums = _mm_add_epi16(sums, _mm_mullo_epi16(pixel, _mm_set1_epi16(static_cast<int16_t>(tap.mWeight))));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j * 4), sums);
#else
        uint32_t sums[4] = {0, 0, 0, 0};
        for (uint32_t k = tapBegin; k < tapEnd; ++k) {
            const Tap& tap = columns.mTaps[k];
            const uint32_t pixel = fetch(rowStart + static_cast<size_t>(tap.mInput));
            sums[0] += (pixel & 0xFF) * tap.mWeight;
            sums[1] += ((pixel >> 8) & 0xFF) * tap.mWeight;
            sums[2] += ((pixel >> 16) & 0xFF) * tap.mWeight;
            sums[3] += (pixel >> 24) * tap.mWeight;
        }
        for (int c = 0; c < 4; ++c) {
            out[j * 4 + c] = static_cast<uint16_t>(sums[c]);
        }
#endif
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// Multiplies sixteen values at a time and returns how many were done, a multiple of 16, leaving
// the rest to AccumulateRow. With kFirst the old sums are not read, so whatever the previous
// output row left there does not matter.
template <bool kFirst>
__attribute__((target("avx2"))) size_t AccumulateRowAvx2(uint32_t* sums, const uint16_t* in, uint32_t weight,
                                                         size_t count) {
    const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weight));
    size_t v = 0;
    for (; v + 16 <= count; v += 16) {
        const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + v));
        // The low and high halves of each 16 x 16 bit product are made separately and interleaved
        // into full 32-bit products.
        const __m256i low = _mm256_mullo_epi16(values, w);
        const __m256i high = _mm256_mulhi_epu16(values, w);
        const __m256i a = _mm256_unpacklo_epi16(low, high);  // values 0-3 and 8-11
        const __m256i b = _mm256_unpackhi_epi16(low, high);  // values 4-7 and 12-15
        __m256i* target = reinterpret_cast<__m256i*>(sums + v);
        // The interleaving works inside each 128-bit half, so the results come out of order.
        // Selector 0x20 joins the two low halves (values 0-7) and 0x31 the two high halves (values
        // 8-15).
        __m256i first = _mm256_permute2x128_si256(a, b, 0x20);
        __m256i second = _mm256_permute2x128_si256(a, b, 0x31);
        if constexpr (!kFirst) {
            first = _mm256_add_epi32(_mm256_loadu_si256(target), first);
            second = _mm256_add_epi32(_mm256_loadu_si256(target + 1), second);
        }
        _mm256_storeu_si256(target, first);
        _mm256_storeu_si256(target + 1, second);
    }
    return v;
}

// ComposeRow's vector step on eight pixels; returns the pixels done.
__attribute__((target("avx2"))) int64_t ComposeRowAvx2(const uint32_t* sums, uint32_t* out, int64_t width) {
    const __m256i zero = _mm256_setzero_si256();
    // The alpha lanes hold 0 here and in the weights, so the mix leaves the alpha bytes at 0 and
    // the separately computed alpha can be put in with an OR.
    const __m256i k256 = _mm256_set_epi16(0, 256, 256, 256, 0, 256, 256, 256, 0, 256, 256, 256, 0, 256, 256, 256);
    // Copies each pixel's alpha into its three 16-bit colour lanes. An index of -128 writes a zero
    // byte, which clears the upper half of those lanes and the whole alpha lane.
    const __m256i spreadLo = _mm256_setr_epi8(0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128, -128,
                                              -128, 0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128,
                                              -128, -128);
    const __m256i spreadHi = _mm256_setr_epi8(8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12, -128,
                                              -128, -128, 8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12,
                                              -128, -128, -128);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int64_t j = 0;
    for (; j + 8 <= width; j += 8) {
        const __m256i* in = reinterpret_cast<const __m256i*>(sums + j * 4);
        const __m256i p01 = _mm256_srli_epi32(_mm256_loadu_si256(in), 16);
        const __m256i p23 = _mm256_srli_epi32(_mm256_loadu_si256(in + 1), 16);
        const __m256i p45 = _mm256_srli_epi32(_mm256_loadu_si256(in + 2), 16);
        const __m256i p67 = _mm256_srli_epi32(_mm256_loadu_si256(in + 3), 16);
        // Within 128-bit lanes: pixels 0 2 4 6 | 1 3 5 7, put back in order.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(p01, p23), _mm256_packs_epi32(p45, p67));
        const __m256i filtered = _mm256_permutevar8x32_epi32(packed, order);
        const __m256i a = _mm256_srli_epi32(filtered, 24);
        // Purely a shortcut. In a mixed group a pixel with alpha 0 also comes out unchanged, since
        // d * 256 >> 8 is d and nothing is added to its alpha.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) {
            continue;
        }
        __m256i* target = reinterpret_cast<__m256i*>(out + j);
        const __m256i d = _mm256_loadu_si256(target);
        const __m256i da = _mm256_srli_epi32(d, 24);
        const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi32(_mm256_set1_epi32(255), da), a);
        // Exact division by 255 for products up to 255 * 255. With da = 100 and a = 128, x is 155
        // * 128 = 19840, and (19840 + 1 + 77) >> 8 = 77, as 19840 / 255 truncates to 77.
        const __m256i div255 = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, 8)), 8);
        const __m256i outAlpha = _mm256_slli_epi32(_mm256_add_epi32(da, div255), 24);
        const __m256i wLo = _mm256_shuffle_epi8(a, spreadLo);
        const __m256i wHi = _mm256_shuffle_epi8(a, spreadHi);
        const __m256i lo = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(k256, wLo)), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(filtered, zero), wLo), 8));
        const __m256i hi = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(k256, wHi)), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(filtered, zero), wHi), 8));
        _mm256_storeu_si256(target, _mm256_or_si256(_mm256_packus_epi16(lo, hi), outAlpha));
    }
    return j;
}
#endif

// sums[v] += in[v] * weight for `count` values (count a multiple of 4);
// the first tap of a row sets the sums instead.
template <bool kFirst>
inline void AccumulateRow(uint32_t* sums, const uint16_t* in, uint32_t weight, size_t count) {
    // The count of values done is carried from one loop to the next, so each narrower loop takes
    // up where the wider one stopped. All of them form the same full 32-bit products, so where the
    // row is divided does not show in the sums.
    size_t v = 0;
    if constexpr (kFirst) {
#if defined(__SSE2__) && defined(__x86_64__)
        if (ActiveSimd() >= SimdLevel::Avx2) {
            v = AccumulateRowAvx2<true>(sums, in, weight, count);
        }
#endif
        for (; v < count; ++v) {
            sums[v] = in[v] * weight;
        }
        return;
    }
#if defined(__SSE2__) && defined(__x86_64__)
    if (ActiveSimd() >= SimdLevel::Avx2) {
        v = AccumulateRowAvx2<false>(sums, in, weight, count);
    }
#endif
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
    for (; ActiveSimd() >= SimdLevel::Sse2 && v + 8 <= count; v += 8) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + v));
        const __m128i low = _mm_mullo_epi16(values, w);
        const __m128i high = _mm_mulhi_epu16(values, w);
        __m128i* target = reinterpret_cast<__m128i*>(sums + v);
        _mm_storeu_si128(target, _mm_add_epi32(_mm_loadu_si128(target), _mm_unpacklo_epi16(low, high)));
        _mm_storeu_si128(target + 1, _mm_add_epi32(_mm_loadu_si128(target + 1), _mm_unpackhi_epi16(low, high)));
    }
#endif
    for (; v < count; ++v) {
        sums[v] += in[v] * weight;
    }
}

// The filtered pixel (upper 16 bits of each sum) over the destination:
// ((d * (256 - a)) >> 8) + ((a * c) >> 8) per channel, alpha
// da + ((255 - da) * a) / 255; alpha 0 leaves the pixel as it is.
inline uint32_t ComposeFiltered(const uint32_t* value, uint32_t d) {
    // Summing with units 257 and 256 and dropping 16 bits gives back an opaque alpha: 255 * 257 *
    // 256 >> 16 is 255.
    const uint32_t a = std::min<uint32_t>(value[3] >> 16, 255);
    if (a == 0) {
        return d;
    }
    const uint32_t da = d >> 24;
    uint32_t result = (da + ((255 - da) * a) / 255) << 24;
    for (int c = 0; c < 3; ++c) {
        const uint32_t shift = 8 * c;
        const uint32_t channel = std::min<uint32_t>(value[c] >> 16, 255);
        const uint32_t dc = (d >> shift) & 0xFF;
        // The two terms are truncated separately, as the vector loops do it; adding before the
        // shift would give other pixels. At a = 255 the destination term is 0 and a channel of 200
        // becomes 255 * 200 >> 8 = 199.
        result |= std::min<uint32_t>(((dc * (256 - a)) >> 8) + ((a * channel) >> 8), 255) << shift;
    }
    return result;
}

// Turns a row of vertical sums into pixels over `out`, eight at a time, then four, then one, each
// loop going on from the previous one's j. The loops have to keep the same rounding, otherwise the
// right end of a row would differ from the rest.
inline void ComposeRow(const uint32_t* sums, uint32_t* out, int64_t width) {
    int64_t j = 0;
    const SimdLevel simd = ActiveSimd();
#if defined(__SSE2__) && defined(__x86_64__)
    if (simd >= SimdLevel::Avx2) {
        j = ComposeRowAvx2(sums, out, width);
    }
#endif
#if defined(__SSE2__)
    for (; simd >= SimdLevel::Sse2 && j + 4 <= width; j += 4) {
        const __m128i* in = reinterpret_cast<const __m128i*>(sums + j * 4);
        const __m128i low = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(in), 16),
                                            _mm_srli_epi32(_mm_loadu_si128(in + 1), 16));
        const __m128i high = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(in + 2), 16),
                                             _mm_srli_epi32(_mm_loadu_si128(in + 3), 16));
        const __m128i filtered = _mm_packus_epi16(low, high);
        const __m128i a = _mm_srli_epi32(filtered, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) {
            continue;  // nothing of the picture here
        }
        const __m128i d = Load4(out + j);
        const __m128i da = _mm_srli_epi32(d, 24);
        const __m128i x = _mm_mullo_epi16(_mm_sub_epi32(_mm_set1_epi32(255), da), a);
        const __m128i div255 =
            _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
        const __m128i outAlpha = _mm_slli_epi32(_mm_add_epi32(da, div255), 24);
        Store4(out + j, _mm_or_si128(Mix4<Split::All>(filtered, d, a), outAlpha));
    }
#endif
    for (; j < width; ++j) {
        out[j] = ComposeFiltered(sums + j * 4, out[j]);
    }
}

// `window` of the source smoothed over `dest`, written where `clipped` (a
// part of `dest`) lies: every pixel is made from its place in the whole of
// `dest`, so a part gives the pixels the whole draw gives there.
template <typename Fetch>
void SmoothStretch(Fetch fetch, int32_t srcImageWidth, int32_t srcImageHeight, const MemoryImage::FloatRect& window,
                   uint32_t* dst, size_t dstStride, const Rect& dest, const Rect& clipped) {
    const int64_t colFirst = static_cast<int64_t>(std::floor(window.mX));
    const int64_t rowFirst = static_cast<int64_t>(std::floor(window.mY));
    const int64_t colStart = std::max<int64_t>(colFirst, 0);
    const int64_t rowStart = std::max<int64_t>(rowFirst, 0);
    // The fraction of the start is added before rounding up, so that pixels only partly under the
    // window count as well. A window from 2.5 with width 3 gives ceil(0.5 + 3) = 4 columns, 2 to
    // 5.
    const int64_t colEnd = std::min<int64_t>(
        colFirst + static_cast<int64_t>(std::ceil(window.mX - std::floor(window.mX) + window.mWidth)), srcImageWidth);
    const int64_t rowEnd = std::min<int64_t>(
        rowFirst + static_cast<int64_t>(std::ceil(window.mY - std::floor(window.mY) + window.mHeight)), srcImageHeight);
    const int64_t cols = colEnd - colStart;
    const int64_t rows = rowEnd - rowStart;
    if (cols <= 0 || rows <= 0) {
        return;
    }
    const int64_t outWidth = dest.mWidth;
    const int64_t outHeight = dest.mHeight;
    const AxisPlan& columnPlan =
        CachedPlan(0, PlanKey{colStart, cols, window.mX, window.mWidth, outWidth, 257, false});
    // The units 257 and 256 multiply to just over 65536, so the filtered value is the upper half
    // of the sum: 200 * 257 * 256 = 13158400, and shifted by 16 that is 200. The horizontal 257
    // makes up for what truncation would otherwise take away.
    const AxisPlan& rowPlan = CachedPlan(1, PlanKey{rowStart, rows, window.mY, window.mHeight, outHeight, 256, true});
    // The cells of `dest` that `clipped` covers.
    const int64_t cellFrom = int64_t{clipped.mX} - dest.mX;
    const int64_t cellTo = cellFrom + clipped.mWidth;
    const int64_t rowFrom = int64_t{clipped.mY} - dest.mY;
    const int64_t rowTo = rowFrom + clipped.mHeight;

    // Horizontally filtered source rows, made when first needed and dropped
    // once no later output row can use them (rows are used in order).
    const size_t rowValues = static_cast<size_t>(outWidth) * 4;
    const size_t partFrom = static_cast<size_t>(cellFrom) * 4;
    const size_t partValues = static_cast<size_t>(clipped.mWidth) * 4;
    // One entry per source row. An empty vector means that the row is not filtered yet or has been
    // dropped, so the emptiness test below is also the test for work still to do.
    std::vector<std::vector<uint16_t>> filtered(static_cast<size_t>(rows));
    std::vector<std::vector<uint16_t>> spare;  // dropped rows' buffers, reused without clearing
    int64_t oldestKept = 0;
    std::vector<uint32_t> sums(rowValues);
    for (int64_t i = rowFrom; i < rowTo; ++i) {
        const uint32_t tapBegin = rowPlan.mFirstTap[static_cast<size_t>(i)];
        const uint32_t tapEnd = rowPlan.mFirstTap[static_cast<size_t>(i) + 1];
        // An output row without taps must not show the sums of the row before. Zeroed sums have
        // alpha 0, which ComposeRow leaves undrawn.
        if (tapBegin == tapEnd) {
            std::fill(sums.begin(), sums.end(), 0u);
        }
        for (uint32_t k = tapBegin; k < tapEnd; ++k) {
            const Tap& tap = rowPlan.mTaps[k];
            std::vector<uint16_t>& source = filtered[static_cast<size_t>(tap.mInput)];
            if (source.empty()) {
                if (!spare.empty()) {
                    // A reused buffer still holds another row's values. That does no harm, because
                    // FilterRow overwrites exactly the cells that the accumulation reads.
                    source.swap(spare.back());
                    spare.pop_back();
                } else {
                    source.resize(rowValues);
                }
                FilterRow(fetch, static_cast<size_t>(rowStart + tap.mInput) * static_cast<size_t>(srcImageWidth) +
                                     static_cast<size_t>(colStart),
                          columnPlan, outWidth, cellFrom, cellTo, source.data());
            }
            if (k == tapBegin) {
                AccumulateRow<true>(sums.data() + partFrom, source.data() + partFrom, tap.mWeight, partValues);
            } else {
                AccumulateRow<false>(sums.data() + partFrom, source.data() + partFrom, tap.mWeight, partValues);
            }
        }
        if (tapBegin < tapEnd) {
            // The inputs in a row plan rise with the output row, so nothing below this row's first
            // input is needed again. While enlarging, this keeps just a few filtered rows alive;
            // going through the output rows in another order would break it.
            for (; oldestKept < rowPlan.mTaps[tapBegin].mInput; ++oldestKept) {
                std::vector<uint16_t>& dropped = filtered[static_cast<size_t>(oldestKept)];
                if (!dropped.empty()) {
                    spare.push_back(std::move(dropped));
                    // A moved-from vector is not guaranteed to be empty, and an empty one is what
                    // marks the row as dropped.
                    dropped = std::vector<uint16_t>();
                }
            }
        }
        ComposeRow(sums.data() + partFrom,
                   dst + static_cast<size_t>(dest.mY + i) * dstStride + static_cast<size_t>(clipped.mX),
                   clipped.mWidth);
    }
}

}  // namespace

// Turns the rectangle's corners about (centerX, centerY), counted from its top-left corner, and
// moves them by (x, y). With y pointing down, a positive angle turns the picture counterclockwise:
// at a quarter turn the offset (1, 0) becomes (0, -1). The result is cut to the clip, and false
// means that nothing is left.
bool MemoryImage::GetRotatedBounds(const Rect& srcRect, const Rect& clip, double angle, float x, float y,
                                   float centerX, float centerY, FloatRect& bounds) {
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const double w = srcRect.mWidth;
    const double h = srcRect.mHeight;
    const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    double minX = 10000000.0;
    double minY = 10000000.0;
    double maxX = -10000000.0;
    double maxY = -10000000.0;
    for (const auto& corner : corners) {
        const double px = corner[0] - centerX;
        const double py = corner[1] - centerY;
        const double mappedX = x + centerX + px * cosine + py * sine;
        const double mappedY = y + centerY - px * sine + py * cosine;
        minX = std::min(minX, mappedX);
        maxX = std::max(maxX, mappedX);
        minY = std::min(minY, mappedY);
        maxY = std::max(maxY, mappedY);
    }
    const double left = std::max(minX, static_cast<double>(clip.mX));
    const double top = std::max(minY, static_cast<double>(clip.mY));
    // The clip's edges are added in double, so a clip such as the very wide one from
    // GetRotatedSpan cannot overflow an int32_t.
    const double right = std::min(maxX, static_cast<double>(clip.mX) + clip.mWidth);
    const double bottom = std::min(maxY, static_cast<double>(clip.mY) + clip.mHeight);
    bounds = FloatRect{left, top, right - left, bottom - top};
    return bounds.mWidth > 0 && bounds.mHeight > 0;
}

// Finds the rows and columns to visit from the uncut picture first and applies the clip
// afterwards, so that `left` and the sampling positions do not depend on the clip. Columns are
// counted from span.left, rows are absolute.
bool MemoryImage::GetRotatedSpan(const Rect& srcRect, const Rect& clip, double angle, float x, float y,
                                 float centerX, float centerY, RotatedSpan& span) {
    constexpr int32_t kFar = 1 << 30;
    FloatRect whole;
    // The widest clip whose size fits an int32_t: kFar + (kFar - 1) is 2^31 - 1, while twice kFar
    // would overflow. It also bounds the values before they are converted to integers.
    if (!GetRotatedBounds(srcRect, Rect(-kFar, -kFar, kFar + (kFar - 1), kFar + (kFar - 1)), angle, x, y, centerX, centerY,
                          whole)) {
        return false;
    }
    // As the uncut draw walks it: columns left .. left + trunc(width - 1),
    // rows top while below top + height.
    span.left = static_cast<int64_t>(whole.mX);
    const int64_t top = static_cast<int64_t>(whole.mY);
    // A picture 10 wide at x = 2.5, unturned, has left = 2 and lastColumn = 9. RotateRows then
    // starts at source position -0.5, and NarrowSpan keeps columns 1 to 9, which are pixels 3 to
    // 11 at positions 0.5 to 8.5.
    const int64_t lastColumn = static_cast<int64_t>(whole.mWidth - 1);
    const int64_t rows = static_cast<int64_t>(std::ceil(whole.mHeight));
    span.firstColumn = std::max<int64_t>(0, int64_t{clip.mX} - span.left);
    span.lastColumn = std::min<int64_t>(lastColumn, int64_t{clip.mX} + clip.mWidth - 1 - span.left);
    span.firstRow = std::max<int64_t>(top, clip.mY);
    span.lastRow = std::min<int64_t>(top + rows - 1, int64_t{clip.mY} + clip.mHeight - 1);
    return span.firstColumn <= span.lastColumn && span.firstRow <= span.lastRow;
}

// Finds which part of the source the clipped part of the destination shows, in fractions of a
// pixel. A source 100 wide drawn 200 wide has kx = 0.5; clipped to 100 pixels from pixel 50, the
// window starts at 25 and is (100 - 200) * 0.5 + 100 = 50 wide. clippedDest is set even when the
// result is false.
bool MemoryImage::GetStretchedSource(const Rect& destRect, const Rect& srcRect, const Rect& clip, Rect& clippedDest,
                                     FloatRect& srcWindow) {
    clippedDest = destRect.Intersection(clip);
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0) {
        return false;
    }
    const double kx = static_cast<double>(srcRect.mWidth) / destRect.mWidth;
    const double ky = static_cast<double>(srcRect.mHeight) / destRect.mHeight;
    srcWindow.mX = (static_cast<double>(clippedDest.mX) - destRect.mX) * kx + srcRect.mX;
    srcWindow.mY = (static_cast<double>(clippedDest.mY) - destRect.mY) * ky + srcRect.mY;
    srcWindow.mWidth = (static_cast<double>(clippedDest.mWidth) - destRect.mWidth) * kx + srcRect.mWidth;
    srcWindow.mHeight = (static_cast<double>(clippedDest.mHeight) - destRect.mHeight) * ky + srcRect.mHeight;
    return srcWindow.mWidth > 0 && srcWindow.mHeight > 0;
}

bool MemoryImage::GetMirroredStretchedSource(const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                             Rect& clippedDest, FloatRect& srcWindow) {
    if (!GetStretchedSource(destRect, srcRect, clip, clippedDest, srcWindow)) {
        return false;
    }
    const double kx = static_cast<double>(srcRect.mWidth) / destRect.mWidth;
    // Only the window's horizontal start differs from the plain stretch: it is measured from the
    // destination's right edge. With 100 source pixels over 200, the leftmost 50 pixels show the
    // window from (200 - 50) * 0.5 = 75, the source's right quarter. Reversing the columns is left
    // to whoever draws the window.
    srcWindow.mX = (static_cast<double>(destRect.mX) + destRect.mWidth - clippedDest.mX - clippedDest.mWidth) * kx +
                   srcRect.mX;
    return true;
}

void MemoryImage::DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                                   const Color& color, int32_t drawMode) {
    // At angle 0 the steps are exactly 65536 and 0, so RotateRows can take its unturned path on
    // AVX2 and the picture is still sampled between texels at fractional places.
    DrawImageRotated(image, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

// Checks everything the row loops rely on, then hands them one setup. RotateRows tests neither the
// destination's edges nor the source image's, so the span has to come from a clip inside this
// image and srcRect has to lie inside the source.
void MemoryImage::DrawImageRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                                   const Color& color, int32_t drawMode, double angle, float centerX,
                                   float centerY) {
    auto* source = AsMemory(image);
    if (source == nullptr) {
        return;
    }
    // Set before any of the checks below, so the source counts as drawn even if the clip leaves
    // nothing of it.
    source->mDrawn = true;
    uint32_t* pixels = GetPixels();
    // Infinite or NaN arguments are turned away here, because the bounds made from them would
    // later be converted to integers, which is undefined for such values.
    if (pixels == nullptr || !Contains(BoundsOf(*source), srcRect) || !std::isfinite(angle) || !std::isfinite(x) ||
        !std::isfinite(y) || !std::isfinite(centerX) || !std::isfinite(centerY)) {
        return;
    }
    RotatedSpan span;
    if (!GetRotatedSpan(srcRect, clip.Intersection(BoundsOf(*this)), angle, x, y, centerX, centerY, span)) {
        return;
    }
    const SourceView view = ViewOf(*source);
    if (!view.IsEmpty()) {
        RotateSetup setup{};
        setup.dst = pixels;
        setup.dstStride = static_cast<size_t>(mWidth);
        setup.srcStride = static_cast<size_t>(source->mWidth);
        setup.srcOrigin = static_cast<size_t>(srcRect.mY) * setup.srcStride + static_cast<size_t>(srcRect.mX);
        setup.srcWidth = srcRect.mWidth;
        setup.srcHeight = srcRect.mHeight;
        setup.normal = drawMode == kDrawModeNormal;
        setup.white = color.IsWhite();
        setup.colorAlpha = static_cast<uint32_t>(ClampChannel(color.mAlpha));
        const int32_t channels[3] = {ClampChannel(color.mRed), ClampChannel(color.mGreen), ClampChannel(color.mBlue)};
        for (int c = 0; c < 3; ++c) {
            setup.colorPlusOne[c] = static_cast<uint32_t>(channels[c]) + 1;
            setup.tint[c] = static_cast<uint32_t>(channels[c]) * setup.colorAlpha / 255;
        }
        WithFetch(view, [&](auto fetch) { RotateRows(fetch, setup, span, angle, x, y, centerX, centerY); });
    }
    PixelsChanged();
}

// Two ways to draw one stretch: the fast one picks a single source pixel for each destination
// pixel, the other runs the two-pass filter. Both work out positions from the whole of destRect,
// so moving the clip does not shift the picture's pixels.
void MemoryImage::DrawImageStretched(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                     const Color& color, int32_t, bool fastStretch) {
    auto* source = AsMemory(image);
    if (source == nullptr) {
        return;
    }
    source->mDrawn = true;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr || !Contains(BoundsOf(*source), srcRect)) {
        return;
    }
    Rect clipped;
    FloatRect window;
    if (!GetStretchedSource(destRect, srcRect, clip.Intersection(BoundsOf(*this)), clipped, window)) {
        return;
    }
    const size_t dstStride = static_cast<size_t>(mWidth);
    if (fastStretch) {
        const uint32_t* sourcePixels = source->GetPixels();
        if (color.IsWhite() && sourcePixels != nullptr) {
            const double kx = static_cast<double>(srcRect.mWidth) / destRect.mWidth;
            const double ky = static_cast<double>(srcRect.mHeight) / destRect.mHeight;
            const int64_t srcRight = int64_t{srcRect.mX} + srcRect.mWidth - 1;
            const int64_t srcBottom = int64_t{srcRect.mY} + srcRect.mHeight - 1;
            // Each pixel's source pixel from its place in the whole stretch,
            // whatever part of it the clip leaves.
            const int64_t columnOffset = int64_t{clipped.mX} - destRect.mX;
            const int64_t rowOffset = int64_t{clipped.mY} - destRect.mY;
            // The source column of each destination column is worked out once and used for all
            // rows, which keeps floating-point work out of the inner loop.
            std::vector<uint32_t> columns(static_cast<size_t>(clipped.mWidth));
            for (int32_t j = 0; j < clipped.mWidth; ++j) {
                // Truncates to the source pixel under the destination pixel's left edge. With
                // srcRect.mX = 10 and kx = 0.5, the fourth column takes 10 + 1.5 = 11. The clamp
                // stops rounding from stepping over the rectangle's edge into neighbouring
                // pictures of the same image.
                columns[static_cast<size_t>(j)] = static_cast<uint32_t>(std::clamp<int64_t>(
                    static_cast<int64_t>(srcRect.mX + static_cast<double>(columnOffset + j) * kx), srcRect.mX, srcRight));
            }
            const OverTables& tables = GetOverTables();
            const size_t srcStride = static_cast<size_t>(source->mWidth);
            for (int32_t i = 0; i < clipped.mHeight; ++i) {
                const int64_t sy = std::clamp<int64_t>(
                    static_cast<int64_t>(srcRect.mY + static_cast<double>(rowOffset + i) * ky), srcRect.mY, srcBottom);
                const uint32_t* in = sourcePixels + static_cast<size_t>(sy) * srcStride;
                uint32_t* out = pixels + static_cast<size_t>(clipped.mY + i) * dstStride + static_cast<size_t>(clipped.mX);
                int32_t j = 0;
#if defined(__SSE2__)
                for (; j + 4 <= clipped.mWidth; j += 4) {
                    const uint32_t* column = columns.data() + j;
                    // The intrinsic takes its highest lane first, hence the order 3, 2, 1, 0. The
                    // four source pixels need not be neighbours, so they are read singly.
                    const __m128i s = _mm_set_epi32(static_cast<int>(in[column[3]]), static_cast<int>(in[column[2]]),
                                                    static_cast<int>(in[column[1]]), static_cast<int>(in[column[0]]));
                    if (AlphaZeroMask4(s) == 0xF) {
                        continue;
                    }
                    // With four opaque pixels the result's alpha is 255 whatever lies below, so
                    // the weights need not be computed. Mixed groups go through the general blend,
                    // which treats each pixel by its own alpha.
                    if (AlphaFullMask4(s) == 0xF) {
                        Store4(out + j, OverOpaqueSource4(s, Load4(out + j)));
                        continue;
                    }
                    Store4(out + j, OverWhite4(s, Load4(out + j)));
                }
#endif
                for (; j < clipped.mWidth; ++j) {
                    out[j] = OverWhite(in[columns[static_cast<size_t>(j)]], out[j], tables);
                }
            }
        }
    } else {
        const SourceView view = ViewOf(*source);
        if (!view.IsEmpty()) {
            // Planned over the whole stretch, so that a part of it gives what
            // the whole gives there; a stretch too large to plan whole is
            // planned over its part.
            constexpr int32_t kLargestPlanned = 1 << 14;
            // Planning over the whole stretch also keeps the plan's key the same while only the
            // clip changes, so CachedPlan can go on serving it. Beyond 16384 in either direction
            // the plan covers just the clipped part, which keeps the tables and row buffers to the
            // size of what is visible.
            const bool whole = destRect.mWidth <= kLargestPlanned && destRect.mHeight <= kLargestPlanned;
            const FloatRect all{static_cast<double>(srcRect.mX), static_cast<double>(srcRect.mY),
                                static_cast<double>(srcRect.mWidth), static_cast<double>(srcRect.mHeight)};
            WithFetch(view, [&](auto fetch) {
                SmoothStretch(fetch, source->mWidth, source->mHeight, whole ? all : window, pixels, dstStride,
                              whole ? destRect : clipped, clipped);
            });
        }
    }
    PixelsChanged();
}

namespace {

// 0x888 when the destination was declared opaque, else 0x8888.
int32_t RasterFormatOf(const MemoryImage& dest) {
    // The two transparency flags count only if mFlagsGiven is set; otherwise the destination is
    // taken to have alpha.
    return dest.mFlagsGiven && !dest.mHasTransparency && !dest.mHasTranslucency ? 0x888 : 0x8888;
}

}  // namespace

namespace ImageDraw {

// Builds the strip in the order top left, top right, bottom left, bottom right, which the texture
// array has to follow index by index. Lengths are halved in float, so a picture of odd width is
// still centred exactly.
void MatrixDrawCorners(const Matrix3& matrix, float x, float y, const Rect& srcRect, const MemoryImage& source,
                       bool smooth, TriRaster::Vertex* vertices) {
    const float halfWidth = static_cast<float>(srcRect.mWidth) / 2;
    const float halfHeight = static_cast<float>(srcRect.mHeight) / 2;
    const float corners[4][2] = {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {-halfWidth, halfHeight},
                                 {halfWidth, halfHeight}};
    const float imageWidth = static_cast<float>(source.mWidth);
    const float imageHeight = static_cast<float>(source.mHeight);
    const float u0 = static_cast<float>(srcRect.mX) / imageWidth;
    const float u1 = static_cast<float>(srcRect.mX + srcRect.mWidth) / imageWidth;
    const float v0 = static_cast<float>(srcRect.mY) / imageHeight;
    const float v1 = static_cast<float>(srcRect.mY + srcRect.mHeight) / imageHeight;
    const float texture[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    const auto& m = matrix.m;
    for (int i = 0; i < 4; ++i) {
        const float px = corners[i][0];
        const float py = corners[i][1];
        // Half a pixel is taken off because pixel centres lie on whole coordinates here. A picture
        // 4 wide drawn unscaled at x = 10 runs from 8 to 12, which becomes 7.5 to 11.5 and covers
        // pixels 8 to 11.
        vertices[i].x = m[0][0] * px + m[0][1] * py + m[0][2] + x - 0.5f;
        vertices[i].y = m[1][0] * px + m[1][1] * py + m[1][2] + y - 0.5f;
        vertices[i].u = texture[i][0];
        vertices[i].v = texture[i][1];
        vertices[i].colour = 0xFFFFFFFFu;
    }
    if (smooth || m[0][1] != 0 || m[1][0] != 0) {
        return;
    }
    // The first pixel the picture covers keeps its first texel, and so on:
    // the edge half a pixel before that pixel's centre covers the same
    // pixels and takes each texel at its centre. Far or non-finite places
    // are left to the rasteriser's own checks.
    auto onCovered = [](float edge) {
        // An edge at 8.0 moves to 7.5 and one at 7.25 also to 7.5, and in both cases pixel 8 is
        // still the first one covered. An edge already at 7.5 stays where it is.
        const float moved = std::ceil(edge) - 0.5f;
        return std::isfinite(moved) && std::fabs(moved - edge) <= 0.5f ? moved - edge : 0.0f;
    };
    // The scale is compared exactly, since the correction only holds at one texel a pixel. Each
    // axis is judged alone, so a picture stretched in height can still be aligned across. All
    // corners get the same shift, which keeps the size and the texture coordinates.
    const float dx = m[0][0] == 1.0f ? onCovered(vertices[0].x) : 0.0f;
    const float dy = m[1][1] == 1.0f ? onCovered(vertices[0].y) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        vertices[i].x += dx;
        vertices[i].y += dy;
    }
}

}  // namespace ImageDraw

void MemoryImage::DrawImageTransformed(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                                       const Color& color, int32_t, const Rect& srcRect, bool smooth) {
    auto* source = AsMemory(image);
    if (source == nullptr) {
        return;
    }
    source->mDrawn = true;
    uint32_t* pixels = GetPixels();
    // Both images must have 32-bit pixels before anything is handed to the rasteriser; if either
    // has none, nothing is drawn.
    if (pixels == nullptr || source->GetPixels() == nullptr) {
        return;
    }
    TriRaster::Vertex vertices[4];
    ImageDraw::MatrixDrawCorners(matrix, x, y, srcRect, *source, smooth, vertices);
    // The clip is cut to this image, because the rasteriser writes straight into its pixels. The
    // row length goes along in bytes, four for each pixel.
    const Rect safeClip = clip.Intersection(BoundsOf(*this));
    const int32_t clipValues[4] = {safeClip.mX, safeClip.mY, safeClip.mWidth, safeClip.mHeight};
    const int32_t colorValues[4] = {color.mRed, color.mGreen, color.mBlue, color.mAlpha};
    const int32_t boundsValues[4] = {0, 0, mWidth, mHeight};
    TriRaster::DrawTrianglesWithin(clipValues, boundsValues, colorValues, vertices, 4, source, pixels,
                                   static_cast<uint32_t>(mWidth) * 4, RasterFormatOf(*this), smooth, false);
    PixelsChanged();
}

// Draws the triangles one after another in the order given, so later ones lie over earlier ones.
// The offset is added to copies of the vertices and the caller's array is left alone. A count of 0
// or less draws nothing.
void MemoryImage::DrawTexturedTriangles(Image* image, const TriVertexTriangle* triangles, int32_t numTriangles,
                                        const Rect& clip, const Color& color, int32_t, float offsetX, float offsetY,
                                        bool smooth) {
    auto* source = AsMemory(image);
    if (source == nullptr) {
        return;
    }
    source->mDrawn = true;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr || triangles == nullptr || source->GetPixels() == nullptr) {
        return;
    }
    const Rect safeClip = clip.Intersection(BoundsOf(*this));
    const int32_t clipValues[4] = {safeClip.mX, safeClip.mY, safeClip.mWidth, safeClip.mHeight};
    const int32_t colorValues[4] = {color.mRed, color.mGreen, color.mBlue, color.mAlpha};
    const int32_t boundsValues[4] = {0, 0, mWidth, mHeight};
    const int32_t format = RasterFormatOf(*this);
    for (int32_t t = 0; t < numTriangles; ++t) {
        TriRaster::Vertex vertices[3];
        bool vertexColours = false;
        for (int i = 0; i < 3; ++i) {
            const TriVertex& in = triangles[t][i];
            vertices[i] = TriRaster::Vertex{in.mX + offsetX, in.mY + offsetY, in.mU, in.mV, in.mColor};
            // Decided for each triangle by itself: if a single corner has a colour other than 0,
            // the colours of all three are used. Only a triangle whose corners are all 0 is drawn
            // without vertex colours.
            vertexColours = vertexColours || in.mColor != 0;
        }
        TriRaster::DrawTrianglesWithin(clipValues, boundsValues, colorValues, vertices, 3, source, pixels,
                                       static_cast<uint32_t>(mWidth) * 4, format, smooth, vertexColours);
    }
    PixelsChanged();
}

}  // namespace Glim
