// Video frame uploads: planar YUV 4:2:0 into the memory image's 32-bit
// pixels. Pixels are produced in pairs that share one chroma sample; the
// last pixel of an odd width takes the chroma sample that covers it alone.

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/MemoryImageLocal.h"

namespace Glim {

namespace {

// BT.601 in integer arithmetic, one set of factors k per range, C = U - 128
// or V - 128:
// full range: each channel clamp(Y + (sum of k x C) >> 8) with k = 1.402,
// 0.344, 0.714, 1.772 x 256;
// studio range: each channel clamp(L(Y) + sum of ((k x C + 128) >> 8)) with
// L(Y) = ((Y - 16) x 298 + 128) >> 8 (1.164 x 256) and k = 1.596, 0.391,
// 0.813, 2.018 x 256: every term rounded on its own, within one of the
// exact value.
struct RangeFactors {
    int32_t redFromV;
    int32_t greenFromU;
    int32_t greenFromV;
    int32_t blueFromU;
};

constexpr RangeFactors kFullFactors{359, -88, -183, 453};
constexpr RangeFactors kStudioFactors{409, -100, -208, 516};

int32_t StudioLuma(int32_t y) {
    return ((y - 16) * 298 + 128) >> 8;
}

// Tables of one range: the luma term and the chroma terms, the red and blue
// ones shifted; the two green terms are shifted after they are added in
// full range, each on its own in studio range.
struct YuvTables {
    int32_t mLuma[256];
    int32_t mRed[256];
    int32_t mGreenFromU[256];
    int32_t mGreenFromV[256];
    int32_t mBlue[256];
    int32_t mGreenShift;

    YuvTables(const RangeFactors& f, bool studio) : mGreenShift(studio ? 0 : 8) {
        const int32_t rounding = studio ? 128 : 0;
        const int32_t greenShift = studio ? 8 : 0;
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t c = i - 128;
            mLuma[i] = studio ? StudioLuma(i) : i;
            mRed[i] = (f.redFromV * c + rounding) >> 8;
            mGreenFromU[i] = (f.greenFromU * c + rounding) >> greenShift;
            mGreenFromV[i] = (f.greenFromV * c + rounding) >> greenShift;
            mBlue[i] = (f.blueFromU * c + rounding) >> 8;
        }
    }
};

// Saturation of luma + chroma term, both ranges: -512 .. 767.
struct ClampTable {
    uint8_t mValues[1280];
    ClampTable() {
        for (int32_t i = 0; i < 1280; ++i) {
            mValues[i] = static_cast<uint8_t>(std::clamp(i - 512, 0, 255));
        }
    }
    uint32_t operator()(int32_t sum) const { return mValues[sum + 512]; }
};

const ClampTable& Clamp() {
    static const ClampTable table;
    return table;
}

const YuvTables& Tables(YuvRange range) {
    static const YuvTables full(kFullFactors, false);
    static const YuvTables studio(kStudioFactors, true);
    return range == YuvRange::Studio ? studio : full;
}

struct ChromaTerms {
    int32_t red;
    int32_t green;
    int32_t blue;
};

inline ChromaTerms TermsOf(const YuvTables& t, uint32_t u, uint32_t v) {
    return {t.mRed[v], (t.mGreenFromU[u] + t.mGreenFromV[v]) >> t.mGreenShift, t.mBlue[u]};
}

inline uint32_t ToRgb(const YuvTables& t, int32_t luma, const ChromaTerms& c) {
    const ClampTable& clamp = Clamp();
    const int32_t base = t.mLuma[luma];
    return (clamp(base + c.red) << 16) | (clamp(base + c.green) << 8) | clamp(base + c.blue);
}

// The full-range conversion for arbitrary (already transformed) chroma values.
inline uint32_t ToRgbFromChroma(int32_t luma, int32_t cb, int32_t cr) {
    auto clamp = [](int32_t sum) { return static_cast<uint32_t>(std::clamp(sum >> 8, 0, 255)); };
    const int32_t base = luma * 256;
    return (clamp(base + 359 * cr) << 16) | (clamp(base - 88 * cb - 183 * cr) << 8) | clamp(base + 453 * cb);
}

enum class AlphaSource { Opaque, RightHalfExpanded, RightHalfRaw };

template <AlphaSource kAlpha>
inline uint32_t AlphaOf(const uint8_t* alphaRow, int32_t x) {
    if constexpr (kAlpha == AlphaSource::RightHalfExpanded) {
        return std::min<uint32_t>(255, static_cast<uint32_t>(std::max(alphaRow[x] - 16, 0)) * 255 / 220);
    } else if constexpr (kAlpha == AlphaSource::RightHalfRaw) {
        return alphaRow[x];
    } else {
        return 0xFF;
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// (c x k) >> 8 of 16 (u, v) pairs as 16-bit values, from the pairs in
// 32-bit lanes (`low` the unpacked low halves, `high` the high ones) and the
// factors (k for u, k for v). Back in pair order, as unpack and pack both
// work within 128-bit lanes, then ordered pairs 0-3 8-11 | 4-7 12-15, so
// that doubling the low and the high halves gives pixels 0-15 and 16-31.
__attribute__((target("avx2"))) inline __m256i ChromaTerm8(__m256i low, __m256i high, __m256i factors) {
    const __m256i packed = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(low, factors), 8),
                                              _mm256_srai_epi32(_mm256_madd_epi16(high, factors), 8));
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

// min(255, x x 255 / 220) for 16-bit lanes x in 0..239 (before saturation).
__attribute__((target("avx2"))) inline __m256i ExpandAlpha(__m256i x) {
    const __m256i n = _mm256_mullo_epi16(x, _mm256_set1_epi16(255));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<int16_t>(9533))), 5);
}

// (d x k + 128) >> 8 of 16-bit lanes d with |d| < 256: the rounding multiply
// takes (d x 128 x k + 2^14) >> 15, the same number.
__attribute__((target("avx2"))) inline __m256i ScaleRounded(__m256i d, int16_t k) {
    return _mm256_mulhrs_epi16(_mm256_slli_epi16(d, 7), _mm256_set1_epi16(k));
}

// The luma term of 16 samples widened to 16 bits: the sample itself in full
// range, ((Y - 16) x 298 + 128) >> 8 in studio range.
template <bool kStudio>
__attribute__((target("avx2"))) inline __m256i LumaTerm16(const uint8_t* y) {
    const __m256i luma = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
    if constexpr (kStudio) {
        return ScaleRounded(_mm256_sub_epi16(luma, _mm256_set1_epi16(16)), 298);
    } else {
        return luma;
    }
}

// ConvertFrame's row, 16 pairs (32 pixels) a step, AVX2 only; returns the
// pairs done. Each chroma term is the table's exactly (full range: taken in
// 32 bits; studio range: the rounding multiply) and fits 16 bits, and so
// does the sum with the luma term (studio -19 .. 278); the pack saturates
// that to a byte as the table does. The expanded alpha
// divides by 220 through a multiply: ((n x 9533) >> 21) equals n / 220 for
// every n = 255 x (0 .. 239).
template <AlphaSource kAlpha, bool kStudio>
__attribute__((target("avx2"))) int32_t ConvertRowAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                       const uint8_t* alphaRow, uint32_t* out, int32_t pairs) {
    constexpr RangeFactors f = kStudio ? kStudioFactors : kFullFactors;
    auto pack = [](int32_t low, int32_t high) {
        return static_cast<int>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFFu));
    };
    const __m256i bias = _mm256_set1_epi16(128);
    // Factors of the (u, v) pairs: (0, red), (green u, green v), (blue, 0).
    const __m256i redFromV = _mm256_set1_epi32(pack(0, f.redFromV));
    const __m256i greenFromUv = _mm256_set1_epi32(pack(f.greenFromU, f.greenFromV));
    const __m256i blueFromU = _mm256_set1_epi32(pack(f.blueFromU, 0));
    int32_t p = 0;
    for (; p + 16 <= pairs; p += 16) {
        const __m256i cu = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + p))), bias);
        const __m256i cv = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + p))), bias);
        __m256i terms[3];
        if constexpr (kStudio) {
            // Each term rounded on its own by the rounding multiply, the
            // pairs put in the order the doubling below wants.
            const __m256i su = _mm256_permute4x64_epi64(cu, 0xD8);
            const __m256i sv = _mm256_permute4x64_epi64(cv, 0xD8);
            terms[0] = ScaleRounded(sv, static_cast<int16_t>(f.redFromV));
            terms[1] = _mm256_add_epi16(ScaleRounded(su, static_cast<int16_t>(f.greenFromU)),
                                        ScaleRounded(sv, static_cast<int16_t>(f.greenFromV)));
            terms[2] = ScaleRounded(su, static_cast<int16_t>(f.blueFromU));
        } else {
            const __m256i uvLow = _mm256_unpacklo_epi16(cu, cv);
            const __m256i uvHigh = _mm256_unpackhi_epi16(cu, cv);
            terms[0] = ChromaTerm8(uvLow, uvHigh, redFromV);
            terms[1] = ChromaTerm8(uvLow, uvHigh, greenFromUv);
            terms[2] = ChromaTerm8(uvLow, uvHigh, blueFromU);
        }
        const __m256i lumaFirst = LumaTerm16<kStudio>(y + 2 * p);
        const __m256i lumaSecond = LumaTerm16<kStudio>(y + 2 * p + 16);
        // Bytes of pixels 0-7 16-23 | 8-15 24-31 per channel (red, green, blue).
        __m256i channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = _mm256_packus_epi16(_mm256_add_epi16(lumaFirst, _mm256_unpacklo_epi16(terms[c], terms[c])),
                                             _mm256_add_epi16(lumaSecond, _mm256_unpackhi_epi16(terms[c], terms[c])));
        }
        __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
        if constexpr (kAlpha != AlphaSource::Opaque) {
            const __m256i raw = _mm256_permute4x64_epi64(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alphaRow + 2 * p)), 0xD8);
            if constexpr (kAlpha == AlphaSource::RightHalfRaw) {
                alpha = raw;
            } else {
                const __m256i above = _mm256_subs_epu8(raw, _mm256_set1_epi8(16));
                const __m256i zero = _mm256_setzero_si256();
                alpha = _mm256_packus_epi16(ExpandAlpha(_mm256_unpacklo_epi8(above, zero)),
                                            ExpandAlpha(_mm256_unpackhi_epi8(above, zero)));
            }
        }
        const __m256i blueGreenLow = _mm256_unpacklo_epi8(channel[2], channel[1]);   // pixels 0-7 | 8-15
        const __m256i blueGreenHigh = _mm256_unpackhi_epi8(channel[2], channel[1]);  // pixels 16-23 | 24-31
        const __m256i redAlphaLow = _mm256_unpacklo_epi8(channel[0], alpha);
        const __m256i redAlphaHigh = _mm256_unpackhi_epi8(channel[0], alpha);
        const __m256i p0 = _mm256_unpacklo_epi16(blueGreenLow, redAlphaLow);    // pixels 0-3 | 8-11
        const __m256i p1 = _mm256_unpackhi_epi16(blueGreenLow, redAlphaLow);    // pixels 4-7 | 12-15
        const __m256i p2 = _mm256_unpacklo_epi16(blueGreenHigh, redAlphaHigh);  // pixels 16-19 | 24-27
        const __m256i p3 = _mm256_unpackhi_epi16(blueGreenHigh, redAlphaHigh);  // pixels 20-23 | 28-31
        __m256i* target = reinterpret_cast<__m256i*>(out + 2 * p);
        _mm256_storeu_si256(target, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(target + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    return p;
}
#endif

template <AlphaSource kAlpha, bool kStudio>
void ConvertFrame(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* luma, int32_t lumaStride,
                  const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    const YuvTables& t = Tables(kStudio ? YuvRange::Studio : YuvRange::Full);
    const int32_t pairs = width / 2;
    const bool vector = ImageDraw::ActiveSimd() >= ImageDraw::SimdLevel::Avx2;
    (void)vector;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* y = luma + static_cast<ptrdiff_t>(row) * lumaStride;
        const uint8_t* u = uPlane + static_cast<ptrdiff_t>(row / 2) * uStride;
        const uint8_t* v = vPlane + static_cast<ptrdiff_t>(row / 2) * vStride;
        // The alpha picture of the alpha uploads: the right half of the row.
        const uint8_t* alphaRow = y + width;
        uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        int32_t p = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        if (vector) {
            p = ConvertRowAvx2<kAlpha, kStudio>(y, u, v, alphaRow, out, pairs);
        }
#endif
        for (; p < pairs; ++p) {
            const ChromaTerms terms = TermsOf(t, u[p], v[p]);
            out[2 * p] = (AlphaOf<kAlpha>(alphaRow, 2 * p) << 24) | ToRgb(t, y[2 * p], terms);
            out[2 * p + 1] = (AlphaOf<kAlpha>(alphaRow, 2 * p + 1) << 24) | ToRgb(t, y[2 * p + 1], terms);
        }
        if (width % 2 != 0) {
            const int32_t last = width - 1;
            out[last] = (AlphaOf<kAlpha>(alphaRow, last) << 24) | ToRgb(t, y[last], TermsOf(t, u[pairs], v[pairs]));
        }
    }
}

template <AlphaSource kAlpha>
void ConvertFrameIn(YuvRange range, uint32_t* pixels, int32_t width, int32_t height, const uint8_t* luma,
                    int32_t lumaStride, const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane,
                    int32_t vStride) {
    if (range == YuvRange::Studio) {
        ConvertFrame<kAlpha, true>(pixels, width, height, luma, lumaStride, uPlane, uStride, vPlane, vStride);
    } else {
        ConvertFrame<kAlpha, false>(pixels, width, height, luma, lumaStride, uPlane, uStride, vPlane, vStride);
    }
}

void PrepareKey(ChromaKey& key) {
    const float luma = 0.299f * static_cast<float>(key.mRed) + 0.587f * static_cast<float>(key.mGreen) +
                       0.114f * static_cast<float>(key.mBlue);
    key.mKeyLuma = std::clamp(static_cast<int32_t>(luma), 0, 255);
    const float u = static_cast<float>(key.mBlue - key.mKeyLuma) * 0.565f;
    const float v = static_cast<float>(key.mRed - key.mKeyLuma) * 0.713f;
    const float length = std::sqrt((u * u + v * v) / 16384.0f);
    const float scale = length < 0.1f ? 1.0f : 1.0f / length;
    key.mKeyDirU = std::clamp(static_cast<int32_t>(scale * u), -128, 127);
    key.mKeyDirV = std::clamp(static_cast<int32_t>(scale * v), -128, 127);
    float angle = key.mThreshold * 84.0f + 1.0f;
    if (!(angle >= 1.0f)) {
        angle = 1.0f;
    }
    key.mAngle = std::min(angle, 85.0f);
    const float tangent = std::tan(key.mAngle * 0.017452778f);
    key.mTanFactor = static_cast<int32_t>(tangent * 256.0f);
    key.mInvTanFactor = static_cast<int32_t>(256.0f / std::max(tangent, 0.001f));
    key.mLumaSuppression = key.mKeyLuma;
    // Saturated so that an absurd adjustment from data cannot overflow.
    const float gain = key.mAlphaAdjust * 588.8f;
    key.mGain = std::isfinite(gain) ? static_cast<int32_t>(std::clamp(gain, -1.0e6f, 1.0e6f)) : 0;
}

#if defined(__SSE2__) && defined(__x86_64__)
// clamp((base + term) >> 8, 0, 255) per 32-bit lane.
__attribute__((target("avx2"))) inline __m256i KeyedChannel(__m256i base, __m256i term) {
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(base, term), 8), _mm256_setzero_si256()),
                            _mm256_set1_epi32(255));
}

// ConvertKeyed's row, 8 pairs (16 pixels) a step, AVX2 only; returns the
// pairs done. The scalar loop's 64-bit products all fit 32 bits here: the
// prepared key keeps |direction| <= 128, tangent x 256 <= 2926, 256 /
// tangent <= 14670 and |gain| <= 10^6, so |along|, |across| <= 256, spread
// <= 14670 and |k| < 2^28. A pair outside the wedge converts as the plain
// upload does, which is the same sum with the key's terms left out.
__attribute__((target("avx2"))) int32_t ConvertKeyedRowAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                            uint32_t* out, int32_t pairs, const ChromaKey& key) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi32(128);
    const __m256i byteMax = _mm256_set1_epi32(255);
    // Products of two values within 16 bits signed as multiply-adds: a lane
    // holding one such value (its sign in the high half) times a constant
    // whose high half is 0 gives the exact product; a lane holding two values
    // (low, high) times two constants gives the exact sum of both products.
    auto pack = [](int32_t low, int32_t high) {
        return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFF) | static_cast<uint32_t>(high) << 16);
    };
    const __m256i alongFactors = _mm256_set1_epi32(pack(key.mKeyDirU, key.mKeyDirV));     // (cb, cr)
    const __m256i acrossFactors = _mm256_set1_epi32(pack(key.mKeyDirU, -key.mKeyDirV));   // (cr, cb)
    const __m256i newCbFactors = _mm256_set1_epi32(pack(key.mKeyDirU, -key.mKeyDirV));    // (spread, across)
    const __m256i newCrFactors = _mm256_set1_epi32(pack(key.mKeyDirV, key.mKeyDirU));     // (spread, across)
    const __m256i tanFactor = _mm256_set1_epi32(pack(key.mTanFactor, 0));
    const __m256i invTanFactor = _mm256_set1_epi32(pack(key.mInvTanFactor, 0));
    const __m256i suppression = _mm256_set1_epi32(pack(key.mLumaSuppression, 0));
    const __m256i redFactor = _mm256_set1_epi32(pack(359, 0));
    const __m256i greenFactors = _mm256_set1_epi32(pack(-88, -183));  // (chroma blue, chroma red)
    const __m256i blueFactor = _mm256_set1_epi32(pack(453, 0));
    const __m256i gain = _mm256_set1_epi32(key.mGain);
    int32_t p = 0;
    for (; p + 8 <= pairs; p += 8) {
        const __m256i cb =
            _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + p))), bias);
        const __m256i cr =
            _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + p))), bias);
        const __m256i along =
            _mm256_srai_epi32(_mm256_madd_epi16(_mm256_blend_epi16(cb, _mm256_slli_epi32(cr, 16), 0xAA), alongFactors), 7);
        const __m256i across =
            _mm256_srai_epi32(_mm256_madd_epi16(_mm256_blend_epi16(cr, _mm256_slli_epi32(cb, 16), 0xAA), acrossFactors), 7);
        const __m256i outside =
            _mm256_cmpgt_epi32(_mm256_abs_epi32(across), _mm256_srai_epi32(_mm256_madd_epi16(along, tanFactor), 8));
        const __m256i spread = _mm256_abs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(across, invTanFactor), 8));
        const __m256i inside = _mm256_max_epi32(_mm256_sub_epi32(along, spread), zero);
        const __m256i k = _mm256_mullo_epi32(inside, gain);
        // Pairs inside the wedge that the key clears: k >= 65280.
        const __m256i cleared = _mm256_andnot_si256(outside, _mm256_cmpgt_epi32(k, _mm256_set1_epi32(65279)));
        const __m256i keyedAlpha = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_sub_epi32(byteMax, _mm256_srai_epi32(k, 8)), zero), byteMax);
        const __m256i spreadAcross = _mm256_blend_epi16(spread, _mm256_slli_epi32(across, 16), 0xAA);
        const __m256i newCb = _mm256_srai_epi32(_mm256_madd_epi16(spreadAcross, newCbFactors), 7);
        const __m256i newCr = _mm256_srai_epi32(_mm256_madd_epi16(spreadAcross, newCrFactors), 7);
        const __m256i alpha = _mm256_blendv_epi8(keyedAlpha, byteMax, outside);
        const __m256i chromaB = _mm256_blendv_epi8(newCb, cb, outside);
        const __m256i chromaR = _mm256_blendv_epi8(newCr, cr, outside);
        const __m256i drop = _mm256_andnot_si256(outside, _mm256_srai_epi32(_mm256_madd_epi16(inside, suppression), 7));
        const __m256i redTerm = _mm256_madd_epi16(chromaR, redFactor);
        const __m256i greenTerm =
            _mm256_madd_epi16(_mm256_blend_epi16(chromaB, _mm256_slli_epi32(chromaR, 16), 0xAA), greenFactors);
        const __m256i blueTerm = _mm256_madd_epi16(chromaB, blueFactor);
        // Luma of the pair's first pixel in the low, second in the high 16 bits.
        const __m256i luma = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * p)));
        __m256i pixel[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i own = half == 0 ? _mm256_and_si256(luma, _mm256_set1_epi32(0xFFFF))
                                          : _mm256_srli_epi32(luma, 16);
            const __m256i base = _mm256_slli_epi32(_mm256_max_epi32(_mm256_sub_epi32(own, drop), zero), 8);
            const __m256i word = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi32(alpha, 24), _mm256_slli_epi32(KeyedChannel(base, redTerm), 16)),
                _mm256_or_si256(_mm256_slli_epi32(KeyedChannel(base, greenTerm), 8), KeyedChannel(base, blueTerm)));
            pixel[half] = _mm256_andnot_si256(cleared, word);
        }
        const __m256i low = _mm256_unpacklo_epi32(pixel[0], pixel[1]);   // pairs 0-1 | 4-5
        const __m256i high = _mm256_unpackhi_epi32(pixel[0], pixel[1]);  // pairs 2-3 | 6-7
        __m256i* target = reinterpret_cast<__m256i*>(out + 2 * p);
        _mm256_storeu_si256(target, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
    return p;
}
#endif

// Keys one pair (or the lone last pixel of an odd width, count 1) sharing
// the chroma sample (u, v).
inline void KeyPixels(const YuvTables& t, const ChromaKey& key, const uint8_t* y, uint32_t u, uint32_t v,
                      uint32_t* out, int32_t count) {
    const int64_t dirU = key.mKeyDirU;
    const int64_t dirV = key.mKeyDirV;
    const int64_t cb = int64_t{u} - 128;
    const int64_t cr = int64_t{v} - 128;
    const int64_t along = (dirU * cb + dirV * cr) >> 7;
    const int64_t across = (dirU * cr - dirV * cb) >> 7;
    const int64_t absAcross = across < 0 ? -across : across;
    if (((key.mTanFactor * along) >> 8) < absAcross) {
        const ChromaTerms terms = TermsOf(t, u, v);
        for (int32_t i = 0; i < count; ++i) {
            out[i] = 0xFF000000u | ToRgb(t, y[i], terms);
        }
        return;
    }
    const int64_t spread = std::llabs((across * key.mInvTanFactor) >> 8);
    const int64_t inside = std::max<int64_t>(along - spread, 0);
    const int64_t k = inside * key.mGain;
    if (k >= 65280) {
        std::fill(out, out + count, 0u);
        return;
    }
    const uint32_t alpha = static_cast<uint32_t>(std::clamp<int64_t>(255 - (k >> 8), 0, 255));
    const int32_t newCb = static_cast<int32_t>((spread * dirU - across * dirV) >> 7);
    const int32_t newCr = static_cast<int32_t>((spread * dirV + across * dirU) >> 7);
    const int64_t lumaDrop = (inside * key.mLumaSuppression) >> 7;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t lowered = static_cast<int32_t>(std::max<int64_t>(y[i] - lumaDrop, 0));
        out[i] = (alpha << 24) | ToRgbFromChroma(lowered, newCb, newCr);
    }
}

// Studio-range samples stretched to full range, for the keyer, whose key
// direction and gains are defined on full-range chroma.
struct StudioToFull {
    uint8_t mLuma[256];
    uint8_t mChroma[256];
    StudioToFull() {
        for (int32_t i = 0; i < 256; ++i) {
            mLuma[i] = static_cast<uint8_t>(std::clamp(StudioLuma(i), 0, 255));
            // 255 / 224 x 256 = 291
            mChroma[i] = static_cast<uint8_t>(std::clamp(128 + (((i - 128) * 291 + 128) >> 8), 0, 255));
        }
    }
};

const StudioToFull& StudioStretch() {
    static const StudioToFull table;
    return table;
}

#if defined(__SSE2__) && defined(__x86_64__)
// 16 samples stretched into 16-bit lanes; the rounding multiply gives the
// tables' values exactly.
__attribute__((target("avx2"))) inline __m256i Stretch16(const uint8_t* from, bool chroma) {
    const __m256i samples = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    return chroma ? _mm256_add_epi16(ScaleRounded(_mm256_sub_epi16(samples, _mm256_set1_epi16(128)), 291),
                                     _mm256_set1_epi16(128))
                  : ScaleRounded(_mm256_sub_epi16(samples, _mm256_set1_epi16(16)), 298);
}

// StretchRow 32 samples a step, AVX2 only; returns the samples done.
__attribute__((target("avx2"))) int32_t StretchRowAvx2(const uint8_t* from, uint8_t* to, int32_t count,
                                                       bool chroma) {
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i bytes = _mm256_packus_epi16(Stretch16(from + i, chroma), Stretch16(from + i + 16, chroma));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute4x64_epi64(bytes, 0xD8));
    }
    return i;
}
#endif

// One row of luma or chroma samples from studio to full range.
void StretchRow(const uint8_t* from, uint8_t* to, int32_t count, bool chroma, bool vector) {
    int32_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    if (vector) {
        i = StretchRowAvx2(from, to, count, chroma);
    }
#endif
    (void)vector;
    const uint8_t* table = chroma ? StudioStretch().mChroma : StudioStretch().mLuma;
    for (; i < count; ++i) {
        to[i] = table[from[i]];
    }
}

void ConvertKeyed(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* luma, int32_t lumaStride,
                  const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride,
                  const ChromaKey& key, YuvRange range) {
    const YuvTables& t = Tables(YuvRange::Full);
    const int32_t pairs = width / 2;
    const int32_t chromaWidth = (width + 1) / 2;
    const bool vector = ImageDraw::ActiveSimd() >= ImageDraw::SimdLevel::Avx2;
    (void)vector;
    // Studio range: each row and chroma row stretched once into these, kept
    // from upload to upload.
    const bool studio = range == YuvRange::Studio;
    thread_local std::vector<uint8_t> stretched;
    if (studio) {
        stretched.resize(static_cast<size_t>(width) + 2 * static_cast<size_t>(chromaWidth));
    }
    int32_t chromaRowDone = -1;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* y = luma + static_cast<ptrdiff_t>(row) * lumaStride;
        const uint8_t* u = uPlane + static_cast<ptrdiff_t>(row / 2) * uStride;
        const uint8_t* v = vPlane + static_cast<ptrdiff_t>(row / 2) * vStride;
        if (studio) {
            uint8_t* yFull = stretched.data();
            uint8_t* uFull = yFull + width;
            uint8_t* vFull = uFull + chromaWidth;
            StretchRow(y, yFull, width, false, vector);
            if (chromaRowDone != row / 2) {
                StretchRow(u, uFull, chromaWidth, true, vector);
                StretchRow(v, vFull, chromaWidth, true, vector);
                chromaRowDone = row / 2;
            }
            y = yFull;
            u = uFull;
            v = vFull;
        }
        uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        int32_t p = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        if (vector) {
            p = ConvertKeyedRowAvx2(y, u, v, out, pairs, key);
        }
#endif
        for (; p < pairs; ++p) {
            KeyPixels(t, key, y + 2 * p, u[p], v[p], out + 2 * p, 2);
        }
        if (width % 2 != 0) {
            KeyPixels(t, key, y + width - 1, u[pairs], v[pairs], out + width - 1, 1);
        }
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// min(a, ((left + a + right) x 85) >> 8) on the alpha byte of 8 words; every
// sum fits the low 16 bits of its lane.
__attribute__((target("avx2"))) inline __m256i LowerAlpha8(__m256i words, __m256i a, __m256i left, __m256i right) {
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(left, a), right);
    const __m256i mean = _mm256_srli_epi32(_mm256_mullo_epi16(sum, _mm256_set1_epi32(85)), 8);
    return _mm256_or_si256(_mm256_and_si256(words, _mm256_set1_epi32(0x00FFFFFF)),
                           _mm256_slli_epi32(_mm256_min_epu32(mean, a), 24));
}

// The row step of ErodeKeyedEdges on pixels x.. of a line, 8 at a time while
// x + 8 < width; `previous` is the alpha pixel x - 1 had before the pass
// and comes back as the one of the first pixel left. Returns that pixel.
__attribute__((target("avx2"))) int32_t ErodeRowAvx2(uint32_t* line, int32_t x, int32_t width, uint32_t& previous) {
    const __m256i shiftUp = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    __m256i before = _mm256_set1_epi32(static_cast<int>(previous));
    for (; x + 8 < width; x += 8) {
        __m256i* target = reinterpret_cast<__m256i*>(line + x);
        const __m256i words = _mm256_loadu_si256(target);
        const __m256i a = _mm256_srli_epi32(words, 24);
        const __m256i right =
            _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + x + 1)), 24);
        const __m256i left = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, shiftUp), before, 0x01);
        _mm256_storeu_si256(target, LowerAlpha8(words, a, left, right));
        before = _mm256_permutevar8x32_epi32(a, _mm256_set1_epi32(7));
    }
    previous = static_cast<uint32_t>(_mm256_cvtsi256_si32(before));
    return x;
}

// The column step on pixels 0.. of a line, 8 at a time: `above` holds the
// alphas of the line above as they were before the pass and takes this
// line's. Returns the first pixel left.
__attribute__((target("avx2"))) int32_t ErodeColumnsAvx2(uint32_t* line, const uint32_t* below, uint8_t* above,
                                                         int32_t width) {
    // Byte 3 of each word to the lane's low bytes, then both lanes' four together.
    const __m256i alphaBytes = _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7,
                                                11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i gather = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i* target = reinterpret_cast<__m256i*>(line + x);
        const __m256i words = _mm256_loadu_si256(target);
        const __m256i a = _mm256_srli_epi32(words, 24);
        const __m256i up = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above + x)));
        const __m256i down =
            _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x)), 24);
        _mm256_storeu_si256(target, LowerAlpha8(words, a, up, down));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, alphaBytes), gather);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(above + x), _mm256_castsi256_si128(packed));
    }
    return x;
}
#endif

// Alpha only ever decreases: each inner pixel takes the mean of itself and
// its two neighbours (as they were before the pass) when that is lower;
// first along the rows, then along the columns.
void ErodeKeyedEdges(uint32_t* pixels, int32_t width, int32_t height) {
    if (width % 2 != 0 || height % 2 != 0 || width < 4 || height < 4) {
        return;
    }
    auto lower = [](uint32_t& pixel, uint32_t a0, uint32_t a1, uint32_t a2) {
        const uint32_t mean = ((a0 + a1 + a2) * 85) >> 8;
        if (mean < (pixel >> 24)) {
            pixel = (pixel & 0x00FFFFFFu) | (mean << 24);
        }
    };
    const bool vector = ImageDraw::ActiveSimd() >= ImageDraw::SimdLevel::Avx2;
    (void)vector;
    for (int32_t row = 0; row < height; ++row) {
        uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        uint32_t previous = line[0] >> 24;
        int32_t x = 1;
#if defined(__SSE2__) && defined(__x86_64__)
        if (vector) {
            x = ErodeRowAvx2(line, x, width, previous);
        }
#endif
        for (; x < width - 1; ++x) {
            const uint32_t current = line[x] >> 24;
            lower(line[x], previous, current, line[x + 1] >> 24);
            previous = current;
        }
    }
    std::vector<uint8_t> above(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
        above[static_cast<size_t>(x)] = static_cast<uint8_t>(pixels[x] >> 24);
    }
    for (int32_t row = 1; row < height - 1; ++row) {
        uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        const uint32_t* below = line + width;
        int32_t x = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        if (vector) {
            x = ErodeColumnsAvx2(line, below, above.data(), width);
        }
#endif
        for (; x < width; ++x) {
            const uint32_t current = line[x] >> 24;
            lower(line[x], above[static_cast<size_t>(x)], current, below[x] >> 24);
            above[static_cast<size_t>(x)] = static_cast<uint8_t>(current);
        }
    }
}

}  // namespace

void MemoryImage::SetFromYuv(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                             const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    if (PrepareUpload(width, height) && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        ConvertFrameIn<AlphaSource::Opaque>(mYuvRange, mPixels.get(), mWidth, mHeight, lumaPlane, lumaStride,
                                            uPlane, uStride, vPlane, vStride);
    }
    WriteGuardWord();
    PixelsChanged();
}

void MemoryImage::SetColorFromYuv(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                  const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    if (PrepareUpload(width, height) && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        ConvertFrameIn<AlphaSource::RightHalfExpanded>(mYuvRange, mPixels.get(), mWidth, mHeight, lumaPlane,
                                                       lumaStride, uPlane, uStride, vPlane, vStride);
    }
    WriteGuardWord();
    PixelsChanged();
}

void MemoryImage::SetFromYuvChromaKey(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                      const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane,
                                      int32_t vStride, ChromaKey* key) {
    const bool ready = PrepareUpload(width, height);
    mHasTransparency = true;
    if (ready && key != nullptr && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        PrepareKey(*key);
        ConvertKeyed(mPixels.get(), mWidth, mHeight, lumaPlane, lumaStride, uPlane, uStride, vPlane, vStride, *key,
                     mYuvRange);
        ErodeKeyedEdges(mPixels.get(), mWidth, mHeight);
    }
    WriteGuardWord();
    PixelsChanged();
}

void MemoryImage::SetFromYuv2(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                              const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    SetFromYuv(width, height, lumaPlane, lumaStride, uPlane, uStride, vPlane, vStride);
}

void MemoryImage::SetColorFromYuv2(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                   const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    if (PrepareUpload(width, height) && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        ConvertFrameIn<AlphaSource::RightHalfRaw>(mYuvRange, mPixels.get(), mWidth, mHeight, lumaPlane,
                                                  lumaStride, uPlane, uStride, vPlane, vStride);
    }
    WriteGuardWord();
    PixelsChanged();
}

void MemoryImage::SetFromYuvChromaKey2(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                       const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane,
                                       int32_t vStride, ChromaKey* key) {
    SetFromYuvChromaKey(width, height, lumaPlane, lumaStride, uPlane, uStride, vPlane, vStride, key);
}

}  // namespace Glim
