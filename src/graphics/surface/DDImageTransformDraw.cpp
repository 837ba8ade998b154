// Drawing of the surface image that places the source other than one to
// one: at a fractional position, rotated, stretched (also mirrored), through
// a matrix and as textured triangles. The routines here write into the
// locked surface with the pixel arithmetic of DDImageDraw.cpp: the rotated
// draw samples bilinearly in 16.16 fixed point over a span narrowed per row
// so that every sample's 2 x 2 neighbourhood lies inside the source, the
// stretches sample the nearest native word, and matrix and triangle draws go
// to the software rasteriser with the surface's own pixels.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDImageLocal.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/memory/BilinearRows.h"
#include "graphics/memory/MemoryImageLocal.h"
#include "graphics/Transform.h"
#include "graphics/raster/TriRaster.h"

namespace Glim {

using namespace SurfaceDraw;

namespace {

// An empty inner rectangle counts as inside, one with a negative size does not. The far edges are
// summed in 64 bits, since an origin plus a size can pass the 32-bit range.
bool Contains(const Rect& outer, const Rect& inner) {
    return inner.mWidth >= 0 && inner.mHeight >= 0 && inner.mX >= outer.mX && inner.mY >= outer.mY &&
           int64_t{inner.mX} + inner.mWidth <= int64_t{outer.mX} + outer.mWidth &&
           int64_t{inner.mY} + inner.mHeight <= int64_t{outer.mY} + outer.mHeight;
}

// A double to a 32-bit integer by truncation; NaN and values outside the
// range give 0x80000000, as the processor's own conversion does.
int32_t ToInt32(double value) {
    // Written as a negated range test so that NaN, for which both comparisons are false, takes
    // this branch as well. The lower bound is one below the smallest integer because -2147483648.5
    // still truncates to a value that fits.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// --- Rotated draw. ---

// Narrows [first, last] so that the 2 x 2 neighbourhood of every sample
// s + i * step (16.16) lies inside 0 .. limit - 1; false when the row has no
// such sample. With a negative step the vertical axis ends its span at
// -(s / step) rather than (0x7FFF - s) / step.
bool NarrowSpan(int64_t s, int64_t step, int64_t limit, bool verticalAxis, int64_t& first, int64_t& last) {
    // Positions grow along the row, so a start already in the last texel or beyond can only move
    // further out. The divisions below rely on steps of at most 65536, which a cosine or sine in
    // 16.16 keeps to.
    if (step > 0) {
        if ((s >> 16) >= limit - 1) {
            return false;
        }
        // A row starting half a texel before the source, s = -0x8000 with step 0x10000, gives
        // 0x18000 / 0x10000 = 1, so the first sample lies at 0x8000.
        first = std::max(first, (0x10000 - s) / step);
        // Leaves room for the right or lower neighbour: with limit 4, s = 0 and step 0x10000 the
        // quotient is 0x28001 / 0x10000 = 2, and sample 2 reads texels 2 and 3.
        last = std::min(last, (limit * 65536 - s - 0x17FFF) / step);
    } else if (step < 0) {
        // Positions fall along the row, so a negative start can never come back into the source.
        if (s < 0) {
            return false;
        }
        // Dividing two negative numbers gives the count of samples to pass over until the position
        // has fallen below the last texel. When the start is already low enough the quotient is
        // zero or negative and the caller's bound stands.
        first = std::max(first, (limit * 65536 - s - 0x27FFF) / step);
        // The two axes differ in how near to zero they go. From s = 0x24000 with step -0x10000 the
        // vertical rule gives 2 and ends at 0x4000, while the horizontal rule gives 0x1C001 /
        // 0x10000 = 1 and ends at 0x14000.
        last = std::min(last, verticalAxis ? -(s / step) : (0x7FFF - s) / step);
    } else if (s < 0 || s >= (limit - 1) * 65536) {
        // With no movement along the row the one position decides for all its samples, so either
        // the whole span stands or the row is dropped.
        return false;
    }
    return true;
}

// One bilinear sample: the summed alpha weights and, per channel (red,
// green, blue), the texel values multiplied by their weights.
struct Sample {
    // The sums are already multiplied by alpha, so a writer adds them to D scaled by 256 - mAlpha
    // without another multiplication. Each weight is rounded down, which keeps the total for four
    // opaque texels below 255.
    uint32_t mAlpha;
    uint32_t mSum[3];
};

// The ways a sample is written. Write(sample, D) gives the new D.
struct RotateWhite565 {
    uint32_t Write(const Sample& s, uint32_t d) const {
        // The spread form puts green in the upper half at bit 21 and leaves red and blue in the
        // lower half, so every field has free bits above it for the product with D's scale.
        const uint32_t packed =
            (((s.mSum[1] >> 8) >> 2) << 21) | (((s.mSum[0] >> 8) >> 3) << 11) | ((s.mSum[2] >> 8) >> 3);
        // The scale runs from 0 to 32, and 32, for a sample without alpha, gives D back unchanged.
        // With alpha 128 it is 16, and a red field of 20 becomes 20 x 16 >> 5 = 10. Green's 63 x
        // 32 at bit 21 still fits in 32 bits.
        return Fold(packed + (((((256 - s.mAlpha) >> 3) * Spread(d, kSpread565)) >> 5) & kSpread565));
    }
};

struct RotateWhite555 {
    uint32_t Write(const Sample& s, uint32_t d) const {
        // As in the 5-6-5 writer, but green has five bits and red starts at bit 10. Green stays at
        // bit 21 of the spread form, which is bit 5 once folded down.
        const uint32_t packed =
            (((s.mSum[1] >> 8) >> 3) << 21) | (((s.mSum[0] >> 8) >> 3) << 10) | ((s.mSum[2] >> 8) >> 3);
        return Fold(packed + (((((256 - s.mAlpha) >> 3) * Spread(d, kSpread555)) >> 5) & kSpread555));
    }
};

struct RotateWhiteXrgb {
    uint32_t Write(const Sample& s, uint32_t d) const {
        // Red and blue are worked in one multiplication with 16 bits each, green in another. With
        // alpha 128, D's red 200 and sampled red 100 this is (200 x 128 + 100 x 128) >> 8 = 150.
        // Masking each sum with 0xFF00 stops its low byte from carrying.
        const uint32_t keep = 256 - s.mAlpha;
        const uint32_t rb =
            (((d & 0xFF00FFu) * keep + ((s.mSum[0] & 0xFF00u) << 16) + (s.mSum[2] & 0xFF00u)) >> 8) & 0xFF00FFu;
        const uint32_t g = (((d & 0xFF00u) * keep + ((s.mSum[1] & 0xFF00u) << 8)) >> 8) & 0xFF00u;
        return rb | g;
    }
};

// Every other layout, and every layout with a colour: channel by channel.
// With a colour the sums were taken with scaled weights and each channel is
// multiplied by colour + 1 first.
struct RotateChannels {
    // Borrowed, so the view has to outlive the writer.
    const SurfaceView* mView;
    bool mTinted;
    uint32_t mColorPlusOne[3];
    uint32_t Write(const Sample& s, uint32_t d) const {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            // A tinted value is an 8-bit sample times at most 256, so it has the same 16-bit scale
            // as an untinted sum and the one shift below serves both.
            const uint32_t value = mTinted ? (s.mSum[c] >> 8) * mColorPlusOne[c] : s.mSum[c];
            const uint32_t m = mView->mMask[c];
            out += ShiftRight(value, 16 - mView->mChannelBits[c]) << mView->mShift[c];
            // D's share is computed in place, without moving the field down, and masked again
            // because the division by 256 leaves fraction bits below the field.
            out += (((d & m) * (256 - s.mAlpha)) >> 8) & m;
        }
        return out;
    }
};

// Additive: each sampled channel scaled by the colour's level (255 for
// white, so even white adds 255/256 of the sample) and saturated.
struct RotateAdditive {
    // Both pointers are borrowed from the caller and have to stay valid for the whole draw. The
    // sample's mAlpha is not read, since the channel sums already carry the alpha weighting.
    const SurfaceView* mView;
    const uint32_t* mLevels;
    uint32_t Write(const Sample& s, uint32_t d) const {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            // For a 5-bit channel a sum of 0x8000 becomes 0x8000 >> 11 = 16, and at level 255 it
            // adds 16 x 255 >> 8 = 15.
            const uint32_t added = (ShiftRight(s.mSum[c], 16 - mView->mChannelBits[c]) * mLevels[c]) >> 8;
            out |= Saturate(*mView, c, added + Field(*mView, c, d));
        }
        return out;
    }
};

// What stays constant over all rows of one rotated draw. Source positions are relative to the
// source rectangle, and mSrcOrigin turns them into indices of the whole image.
struct RotateGeometry {
    // Rows are surface rows, while firstColumn and lastColumn count from the span's left, as the
    // row loop adds left to reach the pixel.
    MemoryImage::RotatedSpan mSpan;
    double mX;
    double mY;
    double mCenterX;
    double mCenterY;
    double mCos;
    double mSin;
    size_t mSrcStride;
    size_t mSrcOrigin;  // index of the source rectangle's top-left pixel
    // Held in 64 bits because the span arithmetic multiplies the size by 65536.
    int64_t mSrcWidth;
    int64_t mSrcHeight;
    bool mScaleAlpha;  // normal mode with a colour: weights times (colour alpha + 1) / 256
    uint32_t mColorAlphaPlusOne;
};

// The four texels' alpha weights a_i = (alpha_i x weight_i) >> 16 (scaled
// by (colour alpha + 1) / 256 when asked), their sum, and per channel the
// sum of the texel values times their weights.
template <typename Fetch>
[[gnu::always_inline]] inline Sample SampleAt(Fetch fetch, size_t base, size_t stride, uint32_t fu, uint32_t fv,
                                              bool scaleAlpha, uint32_t alphaScale) {
    Sample sample{0, {0, 0, 0}};
#if defined(__SSE2__)
    // Only texels that lie in memory as plain 32-bit words can be loaded as pairs; every other
    // fetch takes the scalar path below, which gives the same sums.
    if constexpr (std::is_same_v<Fetch, ImageDraw::DirectFetch>) {
        // In 16-bit lanes: every weight (1 - f) or f fits (f is odd), a
        // product >> 16 is a high multiply, and each sum stays within 255 x 255.
        const __m128i zero = _mm_setzero_si128();
        // One 64-bit load takes a texel and its right neighbour. The upper row ends up in the low
        // half and the row one stride further in the high half.
        const __m128i texels =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fetch.mPixels + base)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(fetch.mPixels + base + stride)));
        const __m128i topPair = _mm_unpacklo_epi8(texels, zero);
        const __m128i bottomPair = _mm_unpackhi_epi8(texels, zero);
        // Since the fraction is odd, both it and its complement lie in 1 .. 0xFFFF. The signed
        // cast only carries the bits; the multiplications that use them are unsigned.
        const int16_t left = static_cast<int16_t>(0x10000u - fu);
        const int16_t right = static_cast<int16_t>(fu);
        const __m128i across = _mm_set_epi16(right, right, right, right, left, left, left, left);
        const __m128i topWeights = _mm_mulhi_epu16(across, _mm_set1_epi16(static_cast<int16_t>(0x10000u - fv)));
        const __m128i bottomWeights = _mm_mulhi_epu16(across, _mm_set1_epi16(static_cast<int16_t>(fv)));
        auto alphas = [&](__m128i pair, __m128i weights) {
            // The shuffles copy each texel's alpha, its fourth lane, over all four of its lanes,
            // so one multiplication gives the weight for every channel at once.
            __m128i a = _mm_mulhi_epu16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, 0xFF), 0xFF), weights);
            if (scaleAlpha) {
                // The product of an alpha weight of at most 255 and a scale of at most 256 fits
                // the 16-bit lane, so the low half of the multiplication is the whole result.
                a = _mm_srli_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(static_cast<int16_t>(alphaScale))), 8);
            }
            return a;
        };
        const __m128i topAlphas = alphas(topPair, topWeights);
        const __m128i bottomAlphas = alphas(bottomPair, bottomWeights);
        __m128i products =
            _mm_add_epi16(_mm_mullo_epi16(topPair, topAlphas), _mm_mullo_epi16(bottomPair, bottomAlphas));
        // Adds the right texel's lanes onto the left one's, so the low four lanes hold the sums
        // over all four texels.
        products = _mm_add_epi16(products, _mm_srli_si128(products, 8));
        __m128i alphaTotal = _mm_add_epi16(topAlphas, bottomAlphas);
        alphaTotal = _mm_add_epi16(alphaTotal, _mm_srli_si128(alphaTotal, 8));
        sample.mAlpha = static_cast<uint32_t>(_mm_extract_epi16(alphaTotal, 0));
        // A texel is 0xAARRGGBB in a little-endian word, so its lanes run blue, green, red, alpha
        // from the lowest.
        sample.mSum[0] = static_cast<uint32_t>(_mm_extract_epi16(products, 2));
        sample.mSum[1] = static_cast<uint32_t>(_mm_extract_epi16(products, 1));
        sample.mSum[2] = static_cast<uint32_t>(_mm_extract_epi16(products, 0));
        return sample;
    }
#endif
    const uint32_t texels[4] = {fetch(base), fetch(base + 1), fetch(base + stride), fetch(base + stride + 1)};
    // The products need fractions in 1 .. 0xFFFF: a fraction of 0 would give 0x10000 x 0x10000,
    // which wraps to 0 in 32 bits. With both at 0x8001 the weights are 16383, 16383, 16383 and
    // 16385.
    const uint32_t weights[4] = {((0x10000u - fu) * (0x10000u - fv)) / 65536, (fu * (0x10000u - fv)) / 65536,
                                 ((0x10000u - fu) * fv) / 65536, (fu * fv) / 65536};
    for (int t = 0; t < 4; ++t) {
        // Each weight is rounded down on its own. Opaque texels with weights near 16384 give 63
        // each, 252 in total, so the writer still lets 4/256 of D through.
        uint32_t a = ((texels[t] >> 24) * weights[t]) >> 16;
        if (scaleAlpha) {
            // Scaling the weight rather than the finished sums keeps alpha and colour in step,
            // since the sums below use the scaled value.
            a = (a * alphaScale) >> 8;
        }
        sample.mAlpha += a;
        sample.mSum[0] += ((texels[t] >> 16) & 0xFFu) * a;
        sample.mSum[1] += ((texels[t] >> 8) & 0xFFu) * a;
        sample.mSum[2] += (texels[t] & 0xFFu) * a;
    }
    return sample;
}

#if defined(__SSE2__) && defined(__x86_64__)
// --- The writers eight samples a step, as sinks of the bilinear rows
// (BilinearRows.h); each writes the pixels its scalar writer writes. ---

using ImageDraw::Samples8;

// Samples of opaque texels: the row's alpha sum, the colour's channels.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline Samples8 OpaqueSamples(uint32_t alphaSum,
                                                                                   __m256i colour) {
    // The texel is taken apart into the layout Samples8 uses: red in the upper 16 bits of
    // mRedBlue, blue in the lower, and green alone. The texel's own alpha is masked away.
    return Samples8{_mm256_set1_epi32(static_cast<int>(alphaSum)),
                    _mm256_and_si256(colour, _mm256_set1_epi32(0x00FF00FF)),
                    _mm256_and_si256(_mm256_srli_epi32(colour, 8), _mm256_set1_epi32(0xFF))};
}

// RotateWhiteXrgb. Per channel d x (256 - A) + (value << 8) stays within
// 255 x 256, so each channel is worked in its own 16-bit lane.
struct WhiteXrgbSink {
    using Pixel = uint32_t;
    // Read by Opaque to find how much of D remains, so it has to be set before the opaque texels
    // of a row are written.
    uint32_t mOpaqueAlpha = 0;

    [[gnu::always_inline]] __attribute__((target("avx2"))) void SetOpaqueAlpha(uint32_t alphaSum) {
        mOpaqueAlpha = alphaSum;
    }
    // With no alpha D keeps its channels and loses its top byte.
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Transparent(uint32_t* target) {
        ImageDraw::StorePixels8(target,
                                _mm256_and_si256(ImageDraw::LoadPixels8(target), _mm256_set1_epi32(0x00FFFFFF)));
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Opaque(__m256i colour, uint32_t* target) {
        // The eight colours are brought to the value x 256 form that Write adds: red and blue move
        // up a byte, and green already sits a byte up in the word.
        Write(_mm256_set1_epi32(static_cast<int>(256 - mOpaqueAlpha)),
              _mm256_and_si256(_mm256_slli_epi32(colour, 8), _mm256_set1_epi32(static_cast<int>(0xFF00FF00u))),
              _mm256_and_si256(colour, _mm256_set1_epi32(0xFF00)), target);
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Blend(const Samples8& samples, uint32_t* target) {
        Write(_mm256_sub_epi32(_mm256_set1_epi32(256), samples.mAlpha), _mm256_slli_epi16(samples.mRedBlue, 8),
              _mm256_slli_epi32(samples.mGreen, 8), target);
    }
    template <typename Draw>
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Tail(int count, uint32_t* target, Draw draw) {
        ImageDraw::ScratchTail(count, target, draw);
    }
    // keep = 256 - A; the values << 8, red and blue in their 16-bit lanes,
    // green in the low one.
    [[gnu::always_inline]] __attribute__((target("avx2"))) static void Write(__m256i keep, __m256i redBlue,
                                                                             __m256i green, uint32_t* target) {
        const __m256i pairMask = _mm256_set1_epi32(0x00FF00FF);
        // The factor is at most 256 and fits 16 bits, so a copy in the upper half lets one 16-bit
        // multiplication scale red and blue together.
        const __m256i keepPair = _mm256_or_si256(keep, _mm256_slli_epi32(keep, 16));
        const __m256i d = ImageDraw::LoadPixels8(target);
        // Shifting within 16-bit lanes drops each channel's fraction without letting red's low
        // byte run into blue, so no mask is needed afterwards.
        const __m256i rb = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, pairMask), keepPair), redBlue), 8);
        const __m256i g = _mm256_srli_epi32(
            _mm256_add_epi32(
                _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), _mm256_set1_epi32(0xFF)), keep), green),
            8);
        ImageDraw::StorePixels8(target, _mm256_or_si256(rb, _mm256_slli_epi32(g, 8)));
    }
};

// RotateWhite565 and RotateWhite555: the 8-bit colour packed at the top of
// each field of the spread form, D spread and scaled by (256 - A) >> 3.
template <bool k565>
struct WhiteSpreadSink {
    using Pixel = uint16_t;
    uint32_t mOpaqueAlpha = 0;

    [[gnu::always_inline]] __attribute__((target("avx2"))) void SetOpaqueAlpha(uint32_t alphaSum) {
        mOpaqueAlpha = alphaSum;
    }
    // With no alpha D stays, but for the top bit of a 5-5-5 word.
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Transparent(uint16_t* target) {
        if constexpr (!k565) {
            ImageDraw::StorePixels8(target,
                                    _mm256_and_si256(ImageDraw::LoadPixels8(target), _mm256_set1_epi32(0x7FFF)));
        }
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Opaque(__m256i colour, uint16_t* target) {
        // Unlike the 32-bit sink, this one has no shorter route for opaque texels; they become
        // samples that share the row's alpha sum and are blended as usual.
        Blend(OpaqueSamples(mOpaqueAlpha, colour), target);
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Blend(const Samples8& samples, uint16_t* target) {
        const __m256i red = _mm256_srli_epi32(samples.mRedBlue, 16);
        const __m256i blue = _mm256_and_si256(samples.mRedBlue, _mm256_set1_epi32(0xFFFF));
        const __m256i green = samples.mGreen;
        const __m256i spreadMask = _mm256_set1_epi32(static_cast<int>(k565 ? kSpread565 : kSpread555));
        // The sums arrive already divided by 256, so only the drop to the field's width remains:
        // green loses 2 or 3 bits, red and blue 3.
        const __m256i packed = _mm256_or_si256(
            _mm256_slli_epi32(_mm256_srli_epi32(green, k565 ? 2 : 3), 21),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(red, 3), k565 ? 11 : 10), _mm256_srli_epi32(blue, 3)));
        const __m256i d = ImageDraw::LoadPixels8(target);
        // D is doubled into both halves of the lane, then the mask keeps green from the upper copy
        // and red and blue from the lower one.
        const __m256i spread = _mm256_and_si256(_mm256_or_si256(d, _mm256_slli_epi32(d, 16)), spreadMask);
        const __m256i scale = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), samples.mAlpha), 3);
        const __m256i kept = _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(scale, spread), 5), spreadMask);
        // Fields cannot carry into each other. A 5-bit field holds at most 255 x A / 2048 from the
        // sample and 31 x (256 - A) / 256 from D, together below 32; green stays below 64 in the
        // same way.
        const __m256i sum = _mm256_add_epi32(packed, kept);
        // Brings green from the upper half back between red and blue.
        ImageDraw::StorePixels8(target, _mm256_or_si256(sum, _mm256_srli_epi32(sum, 16)));
    }
    template <typename Draw>
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Tail(int count, uint16_t* target, Draw draw) {
        ImageDraw::ScratchTail(count, target, draw);
    }
};

// The channel values of eight samples (sums >> 8): red, green, blue.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void ChannelValues(const Samples8& samples,
                                                                                __m256i (&values)[3]) {
    // The values are spread into separate 32-bit lanes because the layouts served here may need
    // shifts and products that do not fit a 16-bit lane.
    values[0] = _mm256_srli_epi32(samples.mRedBlue, 16);
    values[1] = samples.mGreen;
    values[2] = _mm256_and_si256(samples.mRedBlue, _mm256_set1_epi32(0xFFFF));
}

// Whether every channel of the layout has at most 8 bits: then a channel
// sum >> (16 - bits) is the value (sum >> 8) >> (8 - bits), which the sinks
// below take.
bool NarrowChannels(const SurfaceView& view) {
    // For a 5-bit channel the sum 0xC8FF gives 25 both as >> 11 and as 0xC8 >> 3. A 10-bit channel
    // would need bits of the low byte, which the vector samples no longer have.
    return view.mChannelBits[0] <= 8 && view.mChannelBits[1] <= 8 && view.mChannelBits[2] <= 8;
}

// RotateChannels, for layouts of narrow channels.
template <typename PixelType>
struct ChannelsSink {
    using Pixel = PixelType;
    // The layout is copied out of the view and writer, so the row loop reads plain members and the
    // sink keeps no pointer to either.
    uint32_t mMask[3];
    uint32_t mShift[3];
    uint32_t mDown[3];  // from the value (times colour + 1 when tinted) to the field
    uint32_t mColorPlusOne[3];
    bool mTinted;
    uint32_t mOpaqueAlpha = 0;

    ChannelsSink(const SurfaceView& view, const RotateChannels& writer) : mTinted(writer.mTinted) {
        for (int c = 0; c < 3; ++c) {
            mMask[c] = view.mMask[c];
            mShift[c] = static_cast<uint32_t>(view.mShift[c]);
            // An untinted value has 8 bits, a tinted one 16 after the product with colour + 1. A
            // 5-bit field is therefore reached by a shift of 3 or of 11.
            mDown[c] = static_cast<uint32_t>((mTinted ? 16 : 8) - view.mChannelBits[c]);
            mColorPlusOne[c] = writer.mColorPlusOne[c];
        }
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void SetOpaqueAlpha(uint32_t alphaSum) {
        mOpaqueAlpha = alphaSum;
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Transparent(Pixel* target) {
        // With no alpha the factor is 256 and nothing is added, so D keeps its channels, but bits
        // outside the three masks are cleared, as the scalar writer does.
        Blend(Samples8{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()}, target);
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Opaque(__m256i colour, Pixel* target) {
        Blend(OpaqueSamples(mOpaqueAlpha, colour), target);
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Blend(const Samples8& samples, Pixel* target) {
        __m256i values[3];
        ChannelValues(samples, values);
        const __m256i keep = _mm256_sub_epi32(_mm256_set1_epi32(256), samples.mAlpha);
        const __m256i d = ImageDraw::LoadPixels8(target);
        __m256i out = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            __m256i value = values[c];
            if (mTinted) {
                // The colour is applied before the value is narrowed to its field; narrowing first
                // would lose precision in channels of few bits.
                value = _mm256_mullo_epi32(value, _mm256_set1_epi32(static_cast<int>(mColorPlusOne[c])));
            }
            value = _mm256_srl_epi32(value, _mm_cvtsi32_si128(static_cast<int>(mDown[c])));
            // The sample's share is placed first and D's share added to it in the same field; the
            // alpha weighting of the sums is what leaves room for both.
            out = _mm256_add_epi32(out, _mm256_sll_epi32(value, _mm_cvtsi32_si128(static_cast<int>(mShift[c]))));
            const __m256i mask = _mm256_set1_epi32(static_cast<int>(mMask[c]));
            out = _mm256_add_epi32(
                out, _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, mask), keep), 8), mask));
        }
        ImageDraw::StorePixels8(target, out);
    }
    template <typename Draw>
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Tail(int count, Pixel* target, Draw draw) {
        ImageDraw::ScratchTail(count, target, draw);
    }
};

// RotateAdditive, for layouts of narrow channels.
template <typename PixelType>
struct AdditiveSink {
    using Pixel = PixelType;
    uint32_t mMask[3];
    uint32_t mShift[3];
    uint32_t mDown[3];  // from the value to the field
    // The highest value each field can hold, used as the limit for saturation.
    uint32_t mLargest[3];
    uint32_t mLevel[3];

    AdditiveSink(const SurfaceView& view, const RotateAdditive& writer) {
        for (int c = 0; c < 3; ++c) {
            mMask[c] = view.mMask[c];
            mShift[c] = static_cast<uint32_t>(view.mShift[c]);
            // The level is multiplied after the narrowing, unlike the colour in ChannelsSink, so
            // the shift is the same with and without a colour.
            mDown[c] = static_cast<uint32_t>(8 - view.mChannelBits[c]);
            mLargest[c] = (1u << view.mChannelBits[c]) - 1u;
            mLevel[c] = writer.mLevels[c];
        }
    }
    // Adding light does not depend on how much of D is covered, so there is nothing to remember;
    // the method exists because the row routines treat every sink alike.
    [[gnu::always_inline]] __attribute__((target("avx2"))) void SetOpaqueAlpha(uint32_t) {}
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Transparent(Pixel* target) {
        // Adding zero leaves the channels as they are but still rewrites the pixel without the
        // bits outside its masks, as the scalar writer would.
        Blend(Samples8{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()}, target);
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Opaque(__m256i colour, Pixel* target) {
        Blend(OpaqueSamples(0, colour), target);  // the alpha sum is not used
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Blend(const Samples8& samples, Pixel* target) {
        __m256i values[3];
        ChannelValues(samples, values);
        const __m256i d = ImageDraw::LoadPixels8(target);
        __m256i out = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(mShift[c]));
            const __m256i value = _mm256_srl_epi32(values[c], _mm_cvtsi32_si128(static_cast<int>(mDown[c])));
            const __m256i added =
                _mm256_srli_epi32(_mm256_mullo_epi32(value, _mm256_set1_epi32(static_cast<int>(mLevel[c]))), 8);
            const __m256i field =
                _mm256_srl_epi32(_mm256_and_si256(d, _mm256_set1_epi32(static_cast<int>(mMask[c]))), shift);
            // Saturates before the field is moved back into place: for a 5-bit field 20 + 15 = 35
            // becomes 31, where an unclamped sum would spill into the next channel.
            const __m256i sum =
                _mm256_min_epu32(_mm256_add_epi32(added, field), _mm256_set1_epi32(static_cast<int>(mLargest[c])));
            out = _mm256_or_si256(out, _mm256_sll_epi32(sum, shift));
        }
        ImageDraw::StorePixels8(target, out);
    }
    template <typename Draw>
    [[gnu::always_inline]] __attribute__((target("avx2"))) void Tail(int count, Pixel* target, Draw draw) {
        ImageDraw::ScratchTail(count, target, draw);
    }
};

// Calls fn(sink) with the vector form of the writer for this pixel type and
// returns true; false when it has none.
template <typename Pixel, typename Writer, typename Fn>
bool WithSink(const SurfaceView& view, const Writer& writer, Fn&& fn) {
    // The choice is made at compile time for each pair of writer and pixel type, so the row loop
    // inside fn is built for one concrete sink. When the result is false, fn has not been called
    // and the caller still has to draw the row.
    if constexpr (std::is_same_v<Writer, RotateWhiteXrgb> && std::is_same_v<Pixel, uint32_t>) {
        WhiteXrgbSink sink;
        fn(sink);
        return true;
    } else if constexpr (std::is_same_v<Writer, RotateWhite565> && std::is_same_v<Pixel, uint16_t>) {
        WhiteSpreadSink<true> sink;
        fn(sink);
        return true;
    } else if constexpr (std::is_same_v<Writer, RotateWhite555> && std::is_same_v<Pixel, uint16_t>) {
        WhiteSpreadSink<false> sink;
        fn(sink);
        return true;
    } else if constexpr (std::is_same_v<Writer, RotateChannels>) {
        // Whether the channels are narrow is known only from the surface at run time, so this
        // writer can still turn the vector path down.
        if (!NarrowChannels(view)) {
            return false;
        }
        ChannelsSink<Pixel> sink(view, writer);
        fn(sink);
        return true;
    } else if constexpr (std::is_same_v<Writer, RotateAdditive>) {
        if (!NarrowChannels(view)) {
            return false;
        }
        AdditiveSink<Pixel> sink(view, writer);
        fn(sink);
        return true;
    } else {
        return false;
    }
}
#endif

// Walks the destination rows of the span and maps each back into the source. Every row computes
// its start afresh from doubles, so rounding in the fixed-point steps adds up along one row at
// most and not down the picture.
template <typename Pixel, typename Fetch, typename Writer>
void RotateRows(const SurfaceView& view, Fetch fetch, const RotateGeometry& g, const Writer& writer) {
    // One column to the right moves the source position by (cos, sin). An angle of 0 gives du =
    // 65536 and dv = 0, the case of a fractional position without a turn.
    const int64_t du = ToInt32(g.mCos * 65536);
    const int64_t dv = ToInt32(g.mSin * 65536);
    const int64_t left = g.mSpan.left;
    const bool avx2 = ImageDraw::ActiveSimd() >= ImageDraw::SimdLevel::Avx2;
    // An unturned draw (at a fractional position, say) loads its texels.
    const bool translation = avx2 && du == 65536 && dv == 0;
    // The lanes take 16.16 positions, and gathers (for groups whose texels
    // are not neighbours) 32-bit indices.
    const bool vector = avx2 && g.mSrcWidth < 32768 && g.mSrcHeight < 32768 &&
                        g.mSrcOrigin + (static_cast<size_t>(g.mSrcHeight) + 1) * g.mSrcStride < (size_t{1} << 31);
    (void)translation;
    (void)vector;
    for (int64_t row = g.mSpan.firstRow; row <= g.mSpan.lastRow; ++row) {
        // Rows only increase, so the first one below the surface ends the draw.
        if (row >= view.mHeight) {
            break;
        }
        const double across = static_cast<double>(left) - g.mCenterX - g.mX;
        const double down = static_cast<double>(row) - g.mCenterY - g.mY;
        // The inverse rotation of the destination pixel about the centre, which gives a position
        // in the source rectangle. It belongs to column index 0 at the span's left edge, before
        // any narrowing.
        int64_t u = ToInt32((across * g.mCos - down * g.mSin + g.mCenterX) * 65536);
        int64_t v = ToInt32((down * g.mCos + g.mCenterY + across * g.mSin) * 65536);
        int64_t first = g.mSpan.firstColumn;
        int64_t last = g.mSpan.lastColumn;
        // Both calls narrow the same first and last, so what remains is the run where the
        // horizontal and the vertical neighbourhoods are inside at once.
        if (!NarrowSpan(u, du, g.mSrcWidth, false, first, last) ||
            !NarrowSpan(v, dv, g.mSrcHeight, true, first, last)) {
            continue;
        }
        // Columns count from left, so the surface's last column is the index mWidth - 1 - left.
        last = std::min<int64_t>(last, view.mWidth - 1 - left);
        if (last < first) {
            continue;
        }
        // The positions still refer to index 0 and have to be moved to the first column that
        // survived the narrowing.
        u += du * first;
        v += dv * first;
        Pixel* out = RowOf<Pixel>(view, static_cast<int32_t>(row)) + left;
        int64_t i = first;
#if defined(__SSE2__) && defined(__x86_64__)
        if constexpr (std::is_same_v<Fetch, ImageDraw::DirectFetch>) {
            if (translation || vector) {
                const ImageDraw::BilinearSource source{fetch.mPixels + g.mSrcOrigin, g.mSrcStride, g.mSrcWidth,
                                                       g.mScaleAlpha, g.mColorAlphaPlusOne};
                const bool drawn = WithSink<Pixel>(view, writer, [&](auto& sink) {
                    if (translation) {
                        // Without a turn the source advances by exactly one texel per pixel, so
                        // the whole row reads two fixed source rows and a single pair of fractions
                        // holds for all of it.
                        const uint32_t* top = source.mOrigin + static_cast<size_t>(v >> 16) * g.mSrcStride +
                                              static_cast<size_t>(u >> 16);
                        ImageDraw::TranslateRowAvx2(source, top, top + g.mSrcStride, static_cast<uint32_t>(u),
                                                    static_cast<uint32_t>(v), last + 1 - first, out + first, sink);
                    } else {
                        ImageDraw::RotateRowAvx2(source, u, v, du, dv, last + 1 - first, out + first, sink);
                    }
                });
                // The vector routines get the positions by value, so if no sink took the row, u, v
                // and i still stand at its first column for the loop below.
                if (drawn) {
                    continue;
                }
            }
        }
#endif
        for (; i <= last; ++i, u += du, v += dv) {
            // The span guarantees non-negative positions with a right and a lower neighbour inside
            // the rectangle, which is what permits the unsigned casts and the reads at base + 1
            // and base + stride.
            const size_t base =
                g.mSrcOrigin + static_cast<size_t>(v >> 16) * g.mSrcStride + static_cast<size_t>(u >> 16);
            // Clearing the lowest bit and setting it again makes the fraction odd, in 1 .. 0xFFFF,
            // so neither the fraction nor its complement can reach 0x10000. The cost is at most
            // 1/65536 of a texel.
            const uint32_t fu = (static_cast<uint32_t>(u) & 0xFFFEu) | 1u;
            const uint32_t fv = (static_cast<uint32_t>(v) & 0xFFFEu) | 1u;
            const Sample sample = SampleAt(fetch, base, g.mSrcStride, fu, fv, g.mScaleAlpha, g.mColorAlphaPlusOne);
            out[i] = static_cast<Pixel>(writer.Write(sample, static_cast<uint32_t>(out[i])));
        }
    }
}

// --- Nearest-neighbour stretch. Each rule answers Skip(N) and Write(N, D). ---

struct StretchWhite {
    // The native word carries alpha in its top byte and is added to D unscaled, so its channels
    // have to be multiplied by alpha already.
    const SurfaceView* mView;
    bool Skip(uint32_t n) const { return (n >> 24) == 0; }
    uint32_t Write(uint32_t n, uint32_t d) const {
        const uint32_t a = n >> 24;
        // Starting from the whole word keeps its three fields in place without taking them apart.
        // The alpha in the top byte goes along and is cut off when the pixel type has 16 bits.
        uint32_t out = n;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mView->mMask[c];
            out += (((d & m) * (256 - a)) >> 8) & m;
        }
        return out;
    }
};

struct StretchTinted {
    const SurfaceView* mView;
    uint32_t mK;
    const uint32_t* mLevels;
    // Texel alpha and colour alpha combine to one effective alpha: 128 with 128 gives 128 x 128 /
    // 255 = 64. A product that rounds to 0 leaves D untouched.
    bool Skip(uint32_t n) const { return (n >> 24) * mK / 255 == 0; }
    uint32_t Write(uint32_t n, uint32_t d) const {
        const uint32_t w = 256 - (n >> 24) * mK / 255;
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mView->mMask[c];
            // Both shares are added before the division by 256, so only one rounding happens, and
            // the mask removes the fraction that lands in the bits below the field.
            out += (((d & m) * w + (n & m) * mLevels[c]) >> 8) & m;
        }
        return out;
    }
};

struct StretchAddWhite {
    const SurfaceView* mView;
    bool Skip(uint32_t n) const { return n == 0; }
    uint32_t Write(uint32_t n, uint32_t d) const {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mView->mMask[c];
            // The fields are added where they lie and moved down afterwards, so an overflowing sum
            // is still visible to Saturate: 20 + 20 = 40 in a 5-bit field becomes 31.
            out |= Saturate(*mView, c, ((d & m) + (n & m)) >> mView->mShift[c]);
        }
        return out;
    }
};

struct StretchAddTinted {
    const SurfaceView* mView;
    const uint32_t* mLevels;
    bool Skip(uint32_t n) const { return n == 0; }
    uint32_t Write(uint32_t n, uint32_t d) const {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            // The level is applied to the value already moved to the bottom of the word, so the
            // product cannot run into a neighbouring channel.
            out |= Saturate(*mView, c, Field(*mView, c, n) * mLevels[c] / 256 + Field(*mView, c, d));
        }
        return out;
    }
};

struct StretchGrid {
    // The source columns are worked out once and reused for every row, which leaves the inner loop
    // without position arithmetic or range checks.
    std::vector<size_t> mColumns;  // source column per destination column, in walking order
    int32_t mDestX = 0;            // destination column of the first sample
    int32_t mStep = 1;             // -1 when mirrored
};

// The caller has to supply rows and columns that are already inside both images; nothing is
// checked here. With indices, native is a table of converted palette colours, otherwise it holds
// one word per source pixel.
template <typename Pixel, typename Rules>
void StretchRows(const SurfaceView& view, const uint32_t* native, const uint8_t* indices, size_t stride,
                 const StretchGrid& grid, const std::vector<size_t>& rows, int32_t destY, const Rules& rules) {
    for (size_t i = 0; i < rows.size(); ++i) {
        Pixel* out = RowOf<Pixel>(view, destY + static_cast<int32_t>(i)) + grid.mDestX;
        const size_t rowStart = rows[i] * stride;
        for (size_t j = 0; j < grid.mColumns.size(); ++j) {
            const size_t at = rowStart + grid.mColumns[j];
            const uint32_t n = indices != nullptr ? native[indices[at]] : native[at];
            if (rules.Skip(n)) {
                continue;
            }
            // The offset is signed because a mirrored grid steps to the left from its first
            // column, which is the rightmost one.
            Pixel& d = out[static_cast<ptrdiff_t>(j) * grid.mStep];
            d = static_cast<Pixel>(rules.Write(n, d));
        }
    }
}

// --- Rasteriser hand-off for layouts the rasteriser cannot write. ---

uint32_t ToXrgb(const SurfaceView& view, uint32_t raw) {
    // The top byte is set for every pixel, so two converted pixels differ only when their channels
    // do, which SurfaceRasterise relies on when it looks for changes.
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        // The shift is negative for channels of fewer than 8 bits and then moves the value up: a
        // 5-bit 31 becomes 248, with the low bits left at 0.
        out |= (ShiftRight(Field(view, c, raw), view.mChannelBits[c] - 8) & 0xFFu) << (16 - 8 * c);
    }
    return out;
}

uint32_t FromXrgb(const SurfaceView& view, uint32_t argb) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t channel = (argb >> (16 - 8 * c)) & 0xFFu;
        // The reverse of ToXrgb: the channel is cut to its width and then moved up, the negated
        // shift standing for a move to the left. A channel of at most 8 bits survives the way
        // there and back unchanged.
        out |= ShiftRight(ShiftRight(channel, 8 - view.mChannelBits[c]), -view.mShift[c]) & view.mMask[c];
    }
    return out;
}

// The rasteriser's code for the surface's layout; 0 when it has none.
int32_t RasterFormatOf(const SurfaceView& view) {
    // The masks have to match exactly. A 16-bit layout with red and blue exchanged gets 0 and is
    // drawn through the XRGB copy in SurfaceRasterise.
    if (view.IsXrgb8888()) {
        return 0x888;
    }
    if (view.mBitCount == 16 && view.mMask[0] == 0xF800 && view.mMask[1] == 0x07E0 && view.mMask[2] == 0x001F) {
        return 0x565;
    }
    if (view.mBitCount == 16 && view.mMask[0] == 0x7C00 && view.mMask[1] == 0x03E0 && view.mMask[2] == 0x001F) {
        return 0x555;
    }
    return 0;
}

// The smoothed pictures of the last stretches drawn on this thread, each
// with what it was made from: the source's pixels and size, the source
// rectangle, where the stretch lies in the picture, the picture's size and
// the display format its native copies are in. A picture drawn at one size
// frame after frame (a particle) is then smoothed, converted and classed
// once. Sources are compared by content, so a changed picture never draws
// from a stale copy; palettized and large sources and large pictures are not
// kept. A stretch has one slot, chosen by its geometry, so particles of many
// sizes keep one picture per size (at most 32 x 56 KiB a thread).
constexpr size_t kKeptSmoothed = 32;
// Measured against the whole source image, not the source rectangle, because the whole image is
// copied into the slot and compared on every lookup.
constexpr size_t kMaxKeptSourcePixels = 64 * 64;
constexpr int64_t kMaxKeptPicturePixels = 64 * 64;

// A slot counts as filled only when mPicture is set. The other members are the key of that picture
// and have to be replaced together with it.
struct SmoothedEntry {
    std::vector<uint32_t> mSourcePixels;
    int32_t mSourceWidth = 0;
    int32_t mSourceHeight = 0;
    Rect mSrcRect;
    // Relative to the picture's corner, so its origin is negative when the stretch begins left of
    // or above the part that is kept.
    Rect mPlaced;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mFormat[10] = {};
    // Owned by the slot and destroyed as soon as another stretch takes the slot.
    std::unique_ptr<MemoryImage> mPicture;
};

struct SmoothedEntries {
    SmoothedEntry mEntries[kKeptSmoothed];
};

SmoothedEntries& KeptSmoothed() {
    // Each thread has its own slots, so no lock is needed, and pointers handed out from them are
    // to be used on the same thread only.
    thread_local SmoothedEntries entries;
    return entries;
}

void FormatWords(const NativeDisplay& display, uint32_t (&words)[10]) {
    // The order of the fields is part of the key. Entries are stored and compared through this
    // function alone, so both sides see the same order.
    const int32_t fields[10] = {display.m_iBitsPerPixel,
                                static_cast<int32_t>(display.m_iRedMask),
                                static_cast<int32_t>(display.m_iGreenMask),
                                static_cast<int32_t>(display.m_iBlueMask),
                                display.m_iRedWidth,
                                display.m_iGreenWidth,
                                display.m_iBlueWidth,
                                display.m_iRedShift,
                                display.m_iGreenShift,
                                display.m_iBlueShift};
    for (int i = 0; i < 10; ++i) {
        words[i] = static_cast<uint32_t>(fields[i]);
    }
}

// The source's 32-bit pixels when its picture of `size` can be kept, else null.
const uint32_t* KeepablePixels(MemoryImage& source, const Rect& size) {
    // The limits are checked before the pixels are asked for, and the picture's area is multiplied
    // in 64 bits since its sides come from the destination and can be large.
    if (source.mColorIndices || source.PixelCount() == 0 || source.PixelCount() > kMaxKeptSourcePixels ||
        int64_t{size.mWidth} * size.mHeight > kMaxKeptPicturePixels) {
        return nullptr;
    }
    // May be null, which the callers take as the picture not being keepable.
    return source.GetPixels();
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.mX == b.mX && a.mY == b.mY && a.mWidth == b.mWidth && a.mHeight == b.mHeight;
}

// The slot of a stretch's geometry.
SmoothedEntry& SlotOf(const Rect& srcRect, const Rect& placed, const Rect& size) {
    // The origin of size is left out because the pictures always start at 0, 0.
    const int32_t parts[] = {srcRect.mX,      srcRect.mY,     srcRect.mWidth, srcRect.mHeight, placed.mX,
                             placed.mY,       placed.mWidth,  placed.mHeight, size.mWidth,     size.mHeight};
    uint32_t hash = 2166136261u;
    for (int32_t part : parts) {
        hash = (hash ^ static_cast<uint32_t>(part)) * 16777619u;
    }
    // The modulus by 32 looks at the lowest five bits only, so the upper half is folded in first.
    // Different geometries can still share a slot; the full comparison in FindSmoothed then misses
    // and the newer picture replaces the older.
    return KeptSmoothed().mEntries[(hash ^ (hash >> 16)) % kKeptSmoothed];
}

MemoryImage* FindSmoothed(MemoryImage& source, const Rect& srcRect, const Rect& placed, const Rect& size,
                          const NativeDisplay& display) {
    const uint32_t* pixels = KeepablePixels(source, size);
    if (pixels == nullptr) {
        return nullptr;
    }
    uint32_t format[10];
    FormatWords(display, format);
    SmoothedEntry& entry = SlotOf(srcRect, placed, size);
    // The cheap comparisons come first and the pixels last. The order also matters for the pixel
    // comparison: it reads as many words as the entry holds, which the source has only because
    // width and height were found equal before.
    if (entry.mPicture != nullptr && entry.mWidth == size.mWidth && entry.mHeight == size.mHeight &&
        entry.mSourceWidth == source.mWidth && entry.mSourceHeight == source.mHeight &&
        SameRect(entry.mSrcRect, srcRect) && SameRect(entry.mPlaced, placed) &&
        std::equal(std::begin(format), std::end(format), entry.mFormat) &&
        std::equal(entry.mSourcePixels.begin(), entry.mSourcePixels.end(), pixels)) {
        return entry.mPicture.get();
    }
    return nullptr;
}

// Keeps `picture` (just made from `source`, with no host) when the source can
// be kept; returns the picture either way.
MemoryImage* KeepSmoothed(MemoryImage& source, const Rect& srcRect, const Rect& placed, const Rect& size,
                          const NativeDisplay& display, std::unique_ptr<MemoryImage>& picture) {
    const uint32_t* pixels = KeepablePixels(source, size);
    if (pixels == nullptr) {
        // The picture remains with the caller here, so the returned pointer is good only as long
        // as the caller's own pointer.
        return picture.get();
    }
    SmoothedEntry& entry = SlotOf(srcRect, placed, size);
    // A copy of the contents rather than a pointer to the source, so later changes to the source
    // show up as a difference and its destruction does no harm.
    entry.mSourcePixels.assign(pixels, pixels + source.PixelCount());
    entry.mSourceWidth = source.mWidth;
    entry.mSourceHeight = source.mHeight;
    entry.mSrcRect = srcRect;
    entry.mPlaced = placed;
    entry.mWidth = size.mWidth;
    entry.mHeight = size.mHeight;
    FormatWords(display, entry.mFormat);
    // Destroys the picture the slot held before and empties the caller's pointer. From here on the
    // returned address depends on the slot.
    entry.mPicture = std::move(picture);
    return entry.mPicture.get();
}

}  // namespace

// --- Slots. ---

void DDImage::DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                               const Color& color, int32_t drawMode) {
    if (!IsThe3DDrawSurface()) {
        // A turn of 0 about the corner is how the software path draws at a fractional position:
        // the bilinear sampling does the shifting.
        DrawImageRotated(image, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
        return;
    }
    if (image != nullptr) {
        image->mDrawn = true;
    }
    auto* source = AsMemory(image);
    D3DLayer* layer = Layer3D();
    if (source == nullptr || layer == nullptr) {
        return;
    }
    // The terms are converted before the addition, so a very large clip rectangle cannot overflow
    // an integer.
    const float clipRight = static_cast<float>(clip.mX) + static_cast<float>(clip.mWidth);
    const float clipBottom = static_cast<float>(clip.mY) + static_cast<float>(clip.mHeight);
    // The overlap of the image with the clip in floats. An image 10 wide at x = -0.5 with the clip
    // starting at 0 has 9.5 visible columns.
    float visibleWidth =
        std::min(clipRight, x + static_cast<float>(srcRect.mWidth)) - std::max(x, static_cast<float>(clip.mX));
    float visibleHeight =
        std::min(clipBottom, y + static_cast<float>(srcRect.mHeight)) - std::max(y, static_cast<float>(clip.mY));
    // When either direction misses the clip, both are set to 0; a negative extent would otherwise
    // pass the test for a partly visible image below.
    if (visibleWidth < 0 || visibleHeight < 0) {
        visibleWidth = 0;
        visibleHeight = 0;
    }
    // A wholly visible image needs no clip and goes to the simpler call, which is not given the
    // rectangle at all.
    if (visibleWidth == static_cast<float>(srcRect.mWidth) && visibleHeight == static_cast<float>(srcRect.mHeight)) {
        layer->DrawImage(source, x, y, srcRect, color, drawMode, true);
    } else if (visibleWidth != 0 && visibleHeight != 0) {
        layer->DrawImageAtFloatClipped(source, x, y, srcRect, clip, color, drawMode);
    }
}

void DDImage::DrawImageRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                               const Color& color, int32_t drawMode, double angle, float centerX, float centerY) {
    if (image != nullptr) {
        image->mDrawn = true;
    }
    AnalysePixels();
    auto* source = AsMemory(image);
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D(); layer != nullptr && source != nullptr) {
            layer->DrawImageRotated(source, x, y, clip, color, drawMode, angle, centerX, centerY, srcRect);
        }
        return;
    }
    if (KeepsPictureInMemory()) {
        MemoryImage::DrawImageRotated(image, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    // The copies derived from the surface's pixels are dropped only when the draw reports that it
    // wrote, so a refused draw leaves them in use.
    if (source != nullptr &&
        SurfaceDrawImageRotated(*source, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY)) {
        DeletePixelCopies();
    }
}

void DDImage::DrawImageStretched(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int32_t drawMode, bool fastStretch) {
    if (image != nullptr) {
        image->mDrawn = true;
    }
    AnalysePixels();
    auto* source = AsMemory(image);
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D(); layer != nullptr && source != nullptr) {
            layer->DrawImageStretched(source, destRect, srcRect, clip, color, drawMode, fastStretch, false);
        }
        return;
    }
    // A smoothed stretch onto a picture kept in memory is left to the base class, while a fast one
    // goes on to the surface routines below.
    if (m_pDDInterface == nullptr || (!fastStretch && KeepsPictureInMemory())) {
        MemoryImage::DrawImageStretched(image, destRect, srcRect, clip, color, drawMode, fastStretch);
        return;
    }
    if (source == nullptr || !Contains(Rect(0, 0, source->mWidth, source->mHeight), srcRect)) {
        return;
    }
    Rect clipped;
    FloatRect window;
    // Only the clipped destination is used further on. The source positions are derived again from
    // the unclipped rectangles, so that clipping does not change which texel a pixel gets.
    if (!GetStretchedSource(destRect, srcRect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), clipped, window)) {
        return;
    }
    if (!fastStretch) {
        // Smoothed once into a picture of the part on this image, whatever
        // the clip (so that any part of it gives what the whole gives, and
        // the picture serves every clip), then drawn as an image.
        const Rect visible = destRect.Intersection(Rect(0, 0, mWidth, mHeight));
        Rect size(0, 0, visible.mWidth, visible.mHeight);
        // For a destination at x = -10 with width 100 on a wide surface, the visible part starts
        // at 0 and is 90 wide, and the whole stretch lies at -10 within that picture.
        Rect placed(destRect.mX - visible.mX, destRect.mY - visible.mY, destRect.mWidth, destRect.mHeight);
        Rect part(clipped.mX - visible.mX, clipped.mY - visible.mY, clipped.mWidth, clipped.mHeight);
        const Rect whole(0, 0, destRect.mWidth, destRect.mHeight);
        // The second condition keeps this to pictures small enough for a slot; a large one would
        // be smoothed in full for each draw, even if only a corner is visible.
        if (destRect.mWidth == srcRect.mWidth && destRect.mHeight == srcRect.mHeight &&
            KeepablePixels(*source, whole) != nullptr) {
            // At its own size each smoothed pixel comes from its source pixel
            // alone, so a clipped draw takes its part of the whole picture: a
            // particle crossing the edge of the screen makes no new picture.
            size = whole;
            placed = whole;
            part = Rect(clipped.mX - destRect.mX, clipped.mY - destRect.mY, clipped.mWidth, clipped.mHeight);
        }
        MemoryImage* smoothed = FindSmoothed(*source, srcRect, placed, size, NativeFormat());
        std::unique_ptr<MemoryImage> fresh;
        if (smoothed == nullptr) {
            // A picture that may be kept outlives the host the display lends.
            fresh = MemoryImage::Create(size.mWidth, size.mHeight,
                                        KeepablePixels(*source, size) != nullptr ? nullptr : mHost);
            // The qualified call runs the memory image's own stretch on the new picture. White and
            // the normal mode leave the pixels neutral, since colour and mode are applied once, by
            // the DrawImage below.
            fresh->MemoryImage::DrawImageStretched(source, placed, srcRect, size, Color::White(), kDrawModeNormal,
                                                   false);
            // When the picture is not kept, fresh still owns it and holds it until after the draw
            // below.
            smoothed = KeepSmoothed(*source, srcRect, placed, size, NativeFormat(), fresh);
        }
        DrawImage(smoothed, clipped.mX, clipped.mY, part, color, drawMode);
        return;
    }
    // A blit from surface to surface serves only where no colour, no blend mode and no alpha has
    // to be applied.
    if (auto* surfaceSource = AsSurface(source);
        surfaceSource != nullptr && color.IsWhite() && drawMode == kDrawModeNormal) {
        // Has to run before mHasTranslucency is read, which describes the pixels as last analysed.
        surfaceSource->AnalysePixels();
        if (!surfaceSource->mHasTranslucency && surfaceSource->GetSurface() != nullptr) {
            // The whole stretch, of which the blit writes the clipped part.
            if (BlitSurface(*surfaceSource, srcRect, destRect, &clipped)) {
                DeletePixelCopies();
            }
            return;
        }
    }
    if (SurfaceStretchNearest(*source, destRect, srcRect, clipped, color, drawMode, false)) {
        DeletePixelCopies();
    }
}

void DDImage::DrawImageStretchedMirrored(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                         const Color& color, int32_t drawMode, bool fastStretch) {
    if (image != nullptr) {
        image->mDrawn = true;
    }
    if (m_pDDInterface == nullptr) {
        return;  // A memory image draws no mirrored images.
    }
    AnalysePixels();
    auto* source = AsMemory(image);
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D(); layer != nullptr && source != nullptr) {
            layer->DrawImageStretched(source, destRect, srcRect, clip, color, drawMode, fastStretch, true);
        }
        return;
    }
    if (source == nullptr || !Contains(Rect(0, 0, source->mWidth, source->mHeight), srcRect)) {
        return;
    }
    Rect clipped;
    FloatRect window;
    // The software path always takes the nearest texel here, so fastStretch makes a difference
    // only to the 3D layer.
    if (GetMirroredStretchedSource(destRect, srcRect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), clipped,
                                   window) &&
        SurfaceStretchNearest(*source, destRect, srcRect, clipped, color, drawMode, true)) {
        DeletePixelCopies();
    }
}

void DDImage::DrawImageTransformed(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                                   const Color& color, int32_t drawMode, const Rect& srcRect, bool smooth) {
    if (image != nullptr) {
        image->mDrawn = true;
    }
    auto* source = AsMemory(image);
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D(); layer != nullptr && source != nullptr) {
            layer->DrawImageMatrix(source, &clip, color, drawMode, srcRect, matrix, smooth, x, y, true);
        }
        return;
    }
    if (m_pDDInterface == nullptr) {
        MemoryImage::DrawImageTransformed(image, x, y, matrix, clip, color, drawMode, srcRect, smooth);
        return;
    }
    if (source == nullptr || source->GetPixels() == nullptr) {
        return;
    }
    TriRaster::Vertex vertices[4];
    // Works out where the matrix places the source rectangle's four corners and fills the
    // vertices, so that the rasteriser sees an ordinary textured shape.
    ImageDraw::MatrixDrawCorners(matrix, x, y, srcRect, *source, smooth, vertices);
    if (SurfaceRasterise(*source, clip, color, vertices, 4, false, smooth)) {
        DeletePixelCopies();
    }
}

void DDImage::DrawTexturedTriangles(Image* image, const TriVertexTriangle* triangles, int32_t numTriangles,
                                    const Rect& clip, const Color& color, int32_t drawMode, float offsetX,
                                    float offsetY, bool smooth) {
    if (image != nullptr) {
        image->mDrawn = true;
    }
    auto* source = AsMemory(image);
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D(); layer != nullptr && source != nullptr) {
            layer->DrawTexturedTriangles(source, triangles, numTriangles, color, drawMode, offsetX, offsetY, smooth);
        }
        return;
    }
    if (m_pDDInterface == nullptr) {
        MemoryImage::DrawTexturedTriangles(image, triangles, numTriangles, clip, color, drawMode, offsetX, offsetY,
                                           smooth);
        return;
    }
    if (source == nullptr || triangles == nullptr || numTriangles <= 0 || source->GetPixels() == nullptr) {
        return;
    }
    std::vector<TriRaster::Vertex> vertices;
    // Widened before the multiplication so that a large triangle count cannot overflow 32 bits.
    vertices.reserve(static_cast<size_t>(numTriangles) * 3);
    for (int32_t t = 0; t < numTriangles; ++t) {
        for (int i = 0; i < 3; ++i) {
            const TriVertex& in = triangles[t][i];
            // The offset is added to the positions here because the rasteriser call has no
            // parameter for it; the texture coordinates and colours pass through unchanged.
            vertices.push_back(TriRaster::Vertex{in.mX + offsetX, in.mY + offsetY, in.mU, in.mV, in.mColor});
        }
    }
    if (SurfaceRasterise(*source, clip, color, vertices.data(), static_cast<int32_t>(vertices.size()), true, smooth)) {
        DeletePixelCopies();
    }
}

// --- Surface routines. ---

bool DDImage::SurfaceDrawImageRotated(MemoryImage& source, float x, float y, const Rect& srcRect, const Rect& clip,
                                      const Color& color, int32_t drawMode, double angle, float centerX,
                                      float centerY) {
    if (m_bLockDisabled) {
        return false;
    }
    source.AnalysePixels();
    // An infinite or NaN input would reach the span and the fixed-point conversion as a
    // meaningless position, so it is refused before anything is locked.
    if (!Contains(Rect(0, 0, source.mWidth, source.mHeight), srcRect) || !std::isfinite(angle) || !std::isfinite(x) ||
        !std::isfinite(y) || !std::isfinite(centerX) || !std::isfinite(centerY)) {
        return false;
    }
    RotatedSpan span;
    if (!GetRotatedSpan(srcRect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), angle, x, y, centerX, centerY,
                        span)) {
        return false;
    }
    SurfaceView view;
    // From here on every way out has to unlock the surface, including the one for an empty source.
    if (!LockForDrawing(view)) {
        return false;
    }
    const ImageDraw::SourceView texels = ImageDraw::ViewOf(source);
    if (texels.IsEmpty()) {
        UnlockSurface();
        return false;
    }
    const ColorParts colour = PartsOf(color);
    const bool normal = drawMode == kDrawModeNormal;
    RotateGeometry geometry{};
    geometry.mSpan = span;
    geometry.mX = x;
    geometry.mY = y;
    geometry.mCenterX = centerX;
    geometry.mCenterY = centerY;
    geometry.mCos = std::cos(angle);
    geometry.mSin = std::sin(angle);
    geometry.mSrcStride = static_cast<size_t>(source.mWidth);
    // Adding the rectangle's corner once lets the row loop work with positions relative to the
    // rectangle.
    geometry.mSrcOrigin = static_cast<size_t>(srcRect.mY) * geometry.mSrcStride + static_cast<size_t>(srcRect.mX);
    geometry.mSrcWidth = srcRect.mWidth;
    geometry.mSrcHeight = srcRect.mHeight;
    // Only the normal mode uses the alpha sum to hold D back, so only there does the colour's
    // alpha go into the weights; the additive writer works with the colour's levels.
    geometry.mScaleAlpha = normal && !colour.mWhite;
    // One more than the alpha, so that 255 becomes 256 and the division by 256 leaves the weights
    // unchanged.
    geometry.mColorAlphaPlusOne = colour.mAlpha + 1;

    RotateChannels channels{&view, !colour.mWhite, {}};
    for (int c = 0; c < 3; ++c) {
        channels.mColorPlusOne[c] = colour.mChannel[c] + 1;
    }
    const RotateAdditive additive{&view, colour.mLevel};
    // The nested calls settle source format and pixel type before the loop starts, so each
    // combination with a writer gets a row loop of its own without tests per pixel.
    ImageDraw::WithFetch(texels, [&](auto fetch) {
        WithPixelType(view, [&](auto pixelType) {
            using Pixel = decltype(pixelType);
            // The additive mode comes first because one writer serves every layout. After that the
            // layouts with packed arithmetic apply only to white, and the writer that works
            // channel by channel takes all that is left.
            if (!normal) {
                RotateRows<Pixel>(view, fetch, geometry, additive);
            } else if (colour.mWhite && view.mUsualOrder && view.Is565()) {
                RotateRows<Pixel>(view, fetch, geometry, RotateWhite565{});
            } else if (colour.mWhite && view.mUsualOrder && view.Is555()) {
                RotateRows<Pixel>(view, fetch, geometry, RotateWhite555{});
            } else if (colour.mWhite && view.IsXrgb8888()) {
                RotateRows<Pixel>(view, fetch, geometry, RotateWhiteXrgb{});
            } else {
                RotateRows<Pixel>(view, fetch, geometry, channels);
            }
        });
    });
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceStretchNearest(MemoryImage& source, const Rect& destRect, const Rect& srcRect,
                                    const Rect& clipped, const Color& color, int32_t drawMode, bool mirrored) {
    // A clipped part that is not empty also implies a destination of positive size, so the
    // divisions for the steps below do not divide by zero.
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0 || source.mWidth <= 0 || source.mHeight <= 0) {
        return false;
    }
    source.AnalysePixels();
    SurfaceView view;
    if (!LockForDrawing(view)) {
        return false;
    }
    const uint32_t* native = source.GetNativeBits(NativeFormat());
    // A palettized source gives one native word per palette entry, and the indices select among
    // them; for the others the words follow the pixels directly.
    const uint8_t* indices = source.mColorIndices ? source.mColorIndices.get() : nullptr;
    if (native == nullptr) {
        UnlockSurface();
        return false;
    }
    // 16.16 walks over the whole stretch, from its left (right, mirrored)
    // and top edges: a clipped part takes the pixels the whole takes there.
    const int64_t uStart = ToInt32(srcRect.mX * 65536.0);
    // Source texels per destination pixel: 100 columns drawn 40 wide give 2.5, or 163840, so
    // destination column 3 reads texel 491520 >> 16 = 7.
    const int64_t uStep = ToInt32(static_cast<double>(srcRect.mWidth) * 65536 / destRect.mWidth);
    const int64_t vStart = ToInt32(srcRect.mY * 65536.0);
    const int64_t vStep = ToInt32(static_cast<double>(srcRect.mHeight) * 65536 / destRect.mHeight);
    // The distance from the edge where the walk begins. For a destination from 10 to 110 clipped
    // to 30 .. 70 it is 20, or mirrored, counted from the right edge, 110 - 70 = 40.
    const int64_t columnOffset = mirrored ? (int64_t{destRect.mX} + destRect.mWidth) - (int64_t{clipped.mX} + clipped.mWidth)
                                          : int64_t{clipped.mX} - destRect.mX;
    const int64_t rowOffset = int64_t{clipped.mY} - destRect.mY;
    StretchGrid grid;
    grid.mStep = mirrored ? -1 : 1;
    // The mirrored walk starts at the rightmost clipped column and goes left while the source
    // position still increases.
    grid.mDestX = mirrored ? clipped.mX + clipped.mWidth - 1 : clipped.mX;
    for (int64_t j = 0; j < clipped.mWidth; ++j) {
        const int64_t destX = int64_t{grid.mDestX} + j * grid.mStep;
        // Stopping rather than skipping keeps entry j of the list at column mDestX + j x mStep,
        // which StretchRows depends on.
        if (destX < 0 || destX >= view.mWidth) {
            break;
        }
        // The clamp is to the whole source image. Rounding in the step can carry the last
        // positions past the edge, and StretchRows reads without a check.
        grid.mColumns.push_back(static_cast<size_t>(
            std::clamp<int64_t>((uStart + (columnOffset + j) * uStep) >> 16, 0, source.mWidth - 1)));
    }
    std::vector<size_t> rows;
    for (int64_t i = 0; i < clipped.mHeight && clipped.mY + i < view.mHeight; ++i) {
        rows.push_back(static_cast<size_t>(
            std::clamp<int64_t>((vStart + (rowOffset + i) * vStep) >> 16, 0, source.mHeight - 1)));
    }
    const size_t stride = static_cast<size_t>(source.mWidth);
    const ColorParts colour = PartsOf(color);
    WithPixelType(view, [&](auto pixelType) {
        using Pixel = decltype(pixelType);
        if (drawMode == kDrawModeNormal && colour.mWhite) {
            StretchRows<Pixel>(view, native, indices, stride, grid, rows, clipped.mY, StretchWhite{&view});
        } else if (drawMode == kDrawModeNormal) {
            // The levels already stand for the colour's share of each channel, while the alpha is
            // passed on its own to work out how much of D remains.
            StretchRows<Pixel>(view, native, indices, stride, grid, rows, clipped.mY,
                               StretchTinted{&view, colour.mAlpha, colour.mLevel});
        } else if (colour.mWhite) {
            StretchRows<Pixel>(view, native, indices, stride, grid, rows, clipped.mY, StretchAddWhite{&view});
        } else {
            StretchRows<Pixel>(view, native, indices, stride, grid, rows, clipped.mY,
                               StretchAddTinted{&view, colour.mLevel});
        }
    });
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceRasterise(MemoryImage& source, const Rect& clip, const Color& color,
                               const TriRaster::Vertex* vertices, int32_t vertexCount, bool triangleList, bool smooth) {
    SurfaceView view;
    if (!LockForDrawing(view)) {
        return false;
    }
    // Limited to the surface as well as the clip, because the copy loops below address pixels by
    // these coordinates directly.
    const Rect area = clip.Intersection(view.Bounds());
    if (area.mWidth <= 0 || area.mHeight <= 0) {
        UnlockSurface();
        return false;
    }
    const int32_t clipValues[4] = {area.mX, area.mY, area.mWidth, area.mHeight};
    const int32_t colorValues[4] = {color.mRed, color.mGreen, color.mBlue, color.mAlpha};
    int32_t format = RasterFormatOf(view);
    void* pixels = view.mFirstRow;
    uint32_t pitch = static_cast<uint32_t>(view.mPitch);
    // A layout the rasteriser cannot write is drawn over an XRGB copy of the
    // clipped area; the pixels the rasteriser changed are converted back.
    // It writes, and reads what it blends with, only inside the clip, so
    // the copy keeps the surface's rows but fills only the clipped area.
    std::unique_ptr<uint32_t[]> scratch;
    const size_t scratchStride = static_cast<size_t>(view.mWidth);
    if (format == 0) {
        // Left uninitialised on purpose: the clipped area is filled right below, and nothing
        // outside it is read. The full size lets surface coordinates index it unchanged.
        scratch = std::make_unique_for_overwrite<uint32_t[]>(scratchStride * static_cast<size_t>(view.mHeight));
        WithPixelType(view, [&](auto pixelType) {
            using Pixel = decltype(pixelType);
            for (int32_t row = area.mY; row < area.mY + area.mHeight; ++row) {
                const Pixel* in = RowOf<Pixel>(view, row);
                for (int32_t col = area.mX; col < area.mX + area.mWidth; ++col) {
                    scratch[static_cast<size_t>(row) * scratchStride + static_cast<size_t>(col)] =
                        ToXrgb(view, in[col]);
                }
            }
        });
        format = 0x888;
        pixels = scratch.get();
        pitch = static_cast<uint32_t>(scratchStride * sizeof(uint32_t));
    }
    const Rect whole = view.Bounds();
    // The bounds describe the whole surface and are passed beside the clip, which has already been
    // cut down to it.
    const int32_t boundsValues[4] = {whole.mX, whole.mY, whole.mWidth, whole.mHeight};
    if (triangleList) {
        // Vertices left over after the last full group of three are ignored.
        for (int32_t first = 0; first + 3 <= vertexCount; first += 3) {
            // Decided for each triangle on its own. Three colours of 0 mean that the triangle has
            // none, so the draw colour alone applies to it.
            const bool vertexColours =
                vertices[first].colour != 0 || vertices[first + 1].colour != 0 || vertices[first + 2].colour != 0;
            TriRaster::DrawTrianglesWithin(clipValues, boundsValues, colorValues, vertices + first, 3, &source, pixels,
                                           pitch, format, smooth, vertexColours);
        }
    } else {
        // All vertices go in one call as a connected shape, as with the four corners of a matrix
        // draw, and carry no colours of their own.
        TriRaster::DrawTrianglesWithin(clipValues, boundsValues, colorValues, vertices, vertexCount, &source, pixels,
                                       pitch, format, smooth, false);
    }
    if (scratch) {
        WithPixelType(view, [&](auto pixelType) {
            using Pixel = decltype(pixelType);
            for (int32_t row = area.mY; row < area.mY + area.mHeight; ++row) {
                Pixel* out = RowOf<Pixel>(view, row);
                for (int32_t col = area.mX; col < area.mX + area.mWidth; ++col) {
                    const uint32_t drawn = scratch[static_cast<size_t>(row) * scratchStride + static_cast<size_t>(col)];
                    // The surface still holds its old pixels, so converting them again shows which
                    // ones the rasteriser changed. The others are left alone, as the way through 8
                    // bits a channel would lose the low bits of wider channels and bits outside
                    // the masks.
                    if (drawn != ToXrgb(view, out[col])) {
                        out[col] = static_cast<Pixel>(FromXrgb(view, drawn));
                    }
                }
            }
        });
    }
    // Only now, since the conversion back still reads and writes through the locked rows.
    UnlockSurface();
    return true;
}

}  // namespace Glim
