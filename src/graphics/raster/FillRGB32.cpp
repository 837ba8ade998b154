// Textured fillers for 32-bit destinations without alpha. They compute what
// the ARGB fillers of the same mode compute up to the write, then mix the
// colour channels alone: no division, the destination's top byte never read,
// 0xFF written there.

#include <array>
#include <cstdint>
#include <utility>
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/memory/MemoryImageLocal.h"
#include "graphics/raster/Fillers.h"
#include "graphics/raster/Texel.h"
#include "graphics/raster/Walk.h"

namespace Glim::TriRaster::Detail {
namespace {

// Opaque modes with tint or vertex colours: the texture's alpha only weights
// a bilinear sample; the tint and vertex alpha decide the mix.
template <uint32_t kMode>
void FillRgb32Opaque(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                     const Tint* tint)
{
    // The mode bits are template constants, so each instantiation drops the work its mode does not
    // ask for, and the pixel loop tests none of them at run time.
    constexpr bool kBilinear = (kMode & FILL_BILINEAR) != 0;
    constexpr bool kTint = (kMode & FILL_TINT) != 0;
    constexpr bool kColours = (kMode & FILL_VERTEX_COLOURS) != 0;
    static_assert(kTint || kColours, "the plain modes are the ARGB fillers");
    constexpr unsigned kSet = kWalkTexture | (kColours ? kWalkColour : 0u);
    const Texels texels(*texture);
    // The tint pointer is read only in tint modes; without FILL_TINT it may be null here, and
    // FactorsOf then ignores the default copy.
    const Tint tintCopy = kTint ? *tint : Tint{};

    WalkTriangle<uint32_t, kSet, kBilinear>(
        vertices, pixels, pitch, [=](uint32_t* pixel, const Interpolants& at) {
            const Factors f = FactorsOf<kTint, kColours>(at, tintCopy);
            const uint32_t sample =
                kBilinear ? texels.Bilinear(at.u, at.v) : texels.Nearest(at.u, at.v);
            uint32_t c = MultiplyChannels(sample, f.red, f.green, f.blue);
            // A bilinear sample comes back already weighted by its own alpha, so the factor alpha
            // is folded in here and the mix below must not scale it again. A nearest colour stays
            // unscaled until the mix, because the store branch needs it at full strength.
            if constexpr (kBilinear) {
                c = MultiplyChannels(c, f.alpha, f.alpha, f.alpha);
            }
            // The factor is brought down slightly: 241 gives 61455 >> 8 = 240 and is stored
            // outright, while 240 gives 239 and is mixed. In a nearest mix with factor 128, level
            // is 127 and the destination keeps 128, so source 200 over 100 gives 99 + 50 = 149.
            const uint32_t level = (f.alpha * 255) >> 8;
            if (level >= 0xF0) {
                *pixel = c | 0xFF000000;
                return;
            }
            *pixel = MixOpaque(*pixel, 255 - level, kBilinear ? c : ScaleChannels(c, level));
        });
}

#if defined(__SSE2__) && defined(__x86_64__)
// The unfiltered blend eight pixels at a time (AVX2), untinted or with a
// tint whose channels are 0..255: the texels gathered, an index at or past
// the count read as 0 (unsigned compare by flipping the sign bits), the
// scalar loop's skip, tint, copy and mix per lane. The last 1..7 pixels go
// through masks. The texel count must stay below 2^31 (gather indices are
// signed).
template <bool kTint>
__attribute__((target("avx2"))) void BlendNearestSpanAvx2(uint32_t* pixel, int32_t count, uint32_t u, uint32_t v,
                                                          uint32_t stepU, uint32_t stepV, const Texels& texels,
                                                          const Tint& tint)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane n starts at u + n * stepU. The products wrap at 32 bits, just as repeated unsigned
    // additions would, so negative steps work too.
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(stepU))));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(stepV))));
    const __m256i stepU8 = _mm256_set1_epi32(static_cast<int>(stepU * 8));
    const __m256i stepV8 = _mm256_set1_epi32(static_cast<int>(stepV * 8));
    const __m256i width = _mm256_set1_epi32(static_cast<int>(texels.width));
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    // With a count of 4 the limit is 0x80000004. Index 3 flips to 0x80000003 and passes the signed
    // compare, while index 0xFFFFFFFF flips to 0x7FFFFFFF and fails.
    const __m256i limit = _mm256_set1_epi32(static_cast<int>(texels.count ^ 0x80000000u));
    const __m256i pairMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i skipLevel = _mm256_set1_epi32(8);
    // The compare is a strict greater-than, so 0xEF here selects the same alphas as the scalar
    // test for 0xF0 or more.
    const __m256i copyLevel = _mm256_set1_epi32(0xEF);
    const int* base = reinterpret_cast<const int*>(texels.texels);
    const __m256i tintAlpha = _mm256_set1_epi32(tint.alpha);
    // Blue sits in the low half and red in the high half, matching a sample masked with pairMask.
    // A channel outside 0..255 would break this packing or the 16-bit products, hence the range
    // check before this path is chosen.
    const __m256i tintRedBlue = _mm256_set1_epi32(tint.blue | tint.red << 16);
    const __m256i tintGreen = _mm256_set1_epi32(tint.green);
    for (int32_t done = 0; done < count; done += 8) {
        const int32_t left = count - done;
        // For a tail of 3 pixels, lanes 0, 1 and 2 are on and the rest off.
        const __m256i inside =
            left >= 8 ? _mm256_set1_epi32(-1) : _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane);
        const __m256i index =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(vs, 16), width), _mm256_srli_epi32(us, 16));
        // Lanes past the end of the span are excluded as well, so they never read the texture.
        const __m256i fetched = _mm256_and_si256(inside, _mm256_cmpgt_epi32(limit, _mm256_xor_si256(index, sign)));
        // The coordinates advance before the early continue below; otherwise a fully skipped block
        // would leave the next one sampling the same texels again.
        us = _mm256_add_epi32(us, stepU8);
        vs = _mm256_add_epi32(vs, stepV8);
        // Lanes switched off keep the zero source, so their alpha is 0 and the skip test drops
        // them.
        __m256i sample = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, fetched, 4);
        __m256i alpha = _mm256_srli_epi32(sample, 24);
        // Taken before the tint changes alpha, since the skip depends on the sample's own alpha.
        const __m256i drawn = _mm256_cmpgt_epi32(alpha, skipLevel);
        // When no lane is drawn, the destination is neither read nor written.
        if (_mm256_testz_si256(drawn, drawn)) {
            continue;
        }
        if constexpr (kTint) {
            // (f x channel) >> 8 for the alpha and each colour; every
            // product fits 16 bits.
            alpha = _mm256_srli_epi32(_mm256_mullo_epi16(alpha, tintAlpha), 8);
            const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(sample, pairMask), tintRedBlue), 8);
            const __m256i g = _mm256_srli_epi16(
                _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(sample, 8), byteMask), tintGreen), 8);
            sample = _mm256_or_si256(rb, _mm256_slli_epi32(g, 8));
        }
        __m256i* target = reinterpret_cast<__m256i*>(pixel + done);
        // The masked load keeps a short tail from reading beyond the span.
        const __m256i d = left >= 8 ? _mm256_loadu_si256(target)
                                    : _mm256_maskload_epi32(reinterpret_cast<const int*>(pixel + done), inside);
        // Per channel (c x alpha) >> 8 + (d x (255 - alpha)) >> 8; blue and
        // red share a product in 16-bit halves, every product below 2^16.
        const __m256i keep = _mm256_sub_epi32(byteMask, alpha);
        // Alpha is copied into both halves of the lane so that one multiply weights blue and red
        // together. For alpha 128, a channel of 200 over 100 gives 100 + 49 = 149.
        const __m256i alpha2 = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
        const __m256i keep2 = _mm256_or_si256(keep, _mm256_slli_epi32(keep, 16));
        const __m256i rb =
            _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(sample, pairMask), alpha2), 8),
                             _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, pairMask), keep2), 8));
        const __m256i g = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(sample, 8), byteMask), alpha), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), byteMask), keep), 8));
        const __m256i mixed = _mm256_or_si256(alphaByte, _mm256_or_si256(rb, _mm256_slli_epi32(g, 8)));
        const __m256i copied = _mm256_or_si256(sample, alphaByte);
        // The byte blend picks by the top bit of each mask byte; compare results are all ones or
        // all zeros, so whole pixels are chosen.
        __m256i result = _mm256_blendv_epi8(mixed, copied, _mm256_cmpgt_epi32(alpha, copyLevel));
        // Skipped lanes take back the destination value just loaded, so the full-width store
        // leaves them unchanged.
        result = _mm256_blendv_epi8(d, result, drawn);
        if (left >= 8) {
            _mm256_storeu_si256(target, result);
        } else {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(pixel + done), inside, result);
        }
    }
}

// The pixel operation of that blend with its span: FillSpan hands whole
// spans to Span.
template <bool kTint>
struct BlendNearestSpans {
    Texels texels;
    Tint tint;
    // Only the u and v parts of the start and step are used, as this blend has no vertex colours.
    void Span(uint32_t* pixel, int32_t count, const Interpolants& at, const Interpolants& step) const
    {
        BlendNearestSpanAvx2<kTint>(pixel, count, at.u, at.v, step.u, step.v, texels, tint);
    }
};

// Guards the 16-bit arithmetic of the AVX2 span; a tint with any channel outside the range goes
// through the scalar loop instead.
bool ChannelsInByteRange(const Tint& tint)
{
    const auto inRange = [](int32_t value) { return value >= 0 && value <= 255; };
    return inRange(tint.alpha) && inRange(tint.red) && inRange(tint.green) && inRange(tint.blue);
}
#endif

// Lays each sample over the destination by its alpha. The unfiltered modes without vertex colours
// pick the AVX2 span at run time when the processor, texel count and tint allow it; everything
// else runs the per-pixel loop, which gives the same results.
template <uint32_t kMode>
void FillRgb32Blend(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                    const Tint* tint)
{
    constexpr bool kBilinear = (kMode & FILL_BILINEAR) != 0;
    constexpr bool kTint = (kMode & FILL_TINT) != 0;
    constexpr bool kColours = (kMode & FILL_VERTEX_COLOURS) != 0;
    constexpr unsigned kSet = kWalkTexture | (kColours ? kWalkColour : 0u);
    const Texels texels(*texture);
    const Tint tintCopy = kTint ? *tint : Tint{};
#if defined(__SSE2__) && defined(__x86_64__)
    if constexpr (!kBilinear && !kColours) {
        // The span function is compiled for AVX2 whatever the build targets, so the run-time level
        // must be checked before it is called.
        if (ImageDraw::ActiveSimd() >= ImageDraw::SimdLevel::Avx2 && texels.count < 0x80000000u &&
            (!kTint || ChannelsInByteRange(tintCopy))) {
            WalkTriangle<uint32_t, kSet, false>(vertices, pixels, pitch, BlendNearestSpans<kTint>{texels, tintCopy});
            // The triangle is complete at this point; falling through would blend it a second
            // time.
            return;
        }
    }
#endif

    WalkTriangle<uint32_t, kSet, kBilinear>(
        vertices, pixels, pitch, [=](uint32_t* pixel, const Interpolants& at) {
            const uint32_t sample =
                kBilinear ? texels.Bilinear(at.u, at.v) : texels.Nearest(at.u, at.v);
            const uint32_t sampleAlpha = sample >> 24;
            if (sampleAlpha <= 8) {
                return;
            }
            uint32_t alpha = sampleAlpha;
            uint32_t c = sample & 0xFFFFFF;
            if constexpr (kTint || kColours) {
                const Factors f = FactorsOf<kTint, kColours>(at, tintCopy);
                // Tinted alpha can fall to 8 or less and is still mixed: sample alpha 9 with
                // factor 128 gives 4, and the destination keeps 251.
                alpha = (f.alpha * sampleAlpha) >> 8;
                c = MultiplyChannels(c, f.red, f.green, f.blue);
                if constexpr (kBilinear) {
                    // The sample's colour already carries its own alpha, so multiplying by the
                    // factor alpha brings it in line with the combined alpha used for the mix.
                    c = MultiplyChannels(c, f.alpha, f.alpha, f.alpha);
                }
            }
            if (alpha >= 0xF0) {
                *pixel = c | 0xFF000000;
                return;
            }
            // The destination keeps 255 - alpha (not 256), so a mixed channel
            // never reaches 255.
            *pixel = MixOpaque(*pixel, 255 - alpha, kBilinear ? c : ScaleChannels(c, alpha));
        });
}

// Picks the filler for one mode at compile time. Blending is tested first, so a tinted blend goes
// to the blend filler, and a null result marks a mode this group leaves to the ARGB fillers.
template <uint32_t kMode>
constexpr FillFunc Rgb32Filler()
{
    if constexpr ((kMode & FILL_BLEND) != 0) {
        return &FillRgb32Blend<kMode>;
    } else if constexpr ((kMode & (FILL_TINT | FILL_VERTEX_COLOURS)) != 0) {
        return &FillRgb32Opaque<kMode>;
    } else {
        return nullptr;  // answered by the ARGB fillers
    }
}

template <uint32_t... kOffsets>
constexpr auto MakeTable(std::integer_sequence<uint32_t, kOffsets...>)
{
    // Entry i holds the filler for FILL_TEXTURED | i, so offset 0 is the plain textured mode.
    return std::array<FillFunc, sizeof...(kOffsets)>{Rgb32Filler<FILL_TEXTURED | kOffsets>()...};
}

constexpr auto kTable = MakeTable(std::make_integer_sequence<uint32_t, FILL_TEXTURED>());

}  // namespace

FillFunc Rgb32TexturedFiller(uint32_t mode)
{
    if ((mode & FILL_TEXTURED) == 0) {
        return nullptr;
    }
    // The mask drops FILL_TEXTURED and any higher bits, which keeps the index inside the table.
    const FillFunc own = kTable[mode & (FILL_TEXTURED - 1)];
    return own != nullptr ? own : ArgbTexturedFiller(mode);
}

}  // namespace Glim::TriRaster::Detail
