// Video frame uploads: planar YUV 4:2:0 into the memory image's 32-bit
// pixels. Pixels are produced in pairs that share one chroma sample; an odd
// width leaves each row's last pixel unwritten.

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/MemoryImage.h"

namespace Glim {

namespace {

// Full-range conversion, coefficients 1.402, 0.344, 0.714 and 1.772 scaled
// by 256; each channel is (Y * 256 + term) >> 8 saturated to 0..255.
struct YuvTables {
    // Indexed by the raw chroma byte, whose zero point is 128. V = 228 gives c = 100 and a red
    // term of 35900, which adds 140 levels after the shift by 8.
    int32_t mRedFromV[256];
    int32_t mGreenFromU[256];
    int32_t mGreenFromV[256];
    int32_t mBlueFromU[256];
    // Saturation of (sum >> 8) for sums >> 8 in -256 .. 767.
    uint8_t mClamp[1024];

    YuvTables() {
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t c = i - 128;
            mRedFromV[i] = 359 * c;
            mGreenFromU[i] = -88 * c;
            mGreenFromV[i] = -183 * c;
            mBlueFromU[i] = 453 * c;
        }
        // The offset of 256 makes room for negative sums: entries 0..255 hold 0, 256..511 hold
        // 0..255 and the rest hold 255.
        for (int32_t i = 0; i < 1024; ++i) {
            mClamp[i] = static_cast<uint8_t>(std::clamp(i - 256, 0, 255));
        }
    }

    // Needs no range check for sums built from the tables. The widest channel is blue, whose
    // shifted sums run from -227 to 479, so the index stays within 29..735.
    uint32_t Clamp(int32_t sum) const { return mClamp[(sum >> 8) + 256]; }
};

const YuvTables& Tables() {
    // Built on the first call; the language makes the initialisation of a local static happen
    // once, even when several threads arrive together.
    static const YuvTables tables;
    return tables;
}

struct ChromaTerms {
    int32_t red;
    int32_t green;
    int32_t blue;
};

// Computed once per chroma sample and used for both pixels of the pair, so only luma differs
// between them.
inline ChromaTerms TermsOf(const YuvTables& t, uint32_t u, uint32_t v) {
    return {t.mRedFromV[v], t.mGreenFromU[u] + t.mGreenFromV[v], t.mBlueFromU[u]};
}

// Leaves the top byte zero so that the caller can OR in its alpha. Luma 100 with U = 128 and V =
// 228 gives red 61500 >> 8 = 240, green 7300 >> 8 = 28 and blue 100.
inline uint32_t ToRgb(const YuvTables& t, int32_t luma, const ChromaTerms& c) {
    const int32_t base = luma * 256;
    return (t.Clamp(base + c.red) << 16) | (t.Clamp(base + c.green) << 8) | t.Clamp(base + c.blue);
}

// The same conversion for arbitrary (already transformed) chroma values.
inline uint32_t ToRgbFromChroma(int32_t luma, int32_t cb, int32_t cr) {
    // Chroma here is centred on 0 and can lie outside -128..127 after the keying rotation, so it
    // cannot index the byte tables, and the sum is clamped directly instead.
    auto clamp = [](int32_t sum) { return static_cast<uint32_t>(std::clamp(sum >> 8, 0, 255)); };
    const int32_t base = luma * 256;
    return (clamp(base + 359 * cr) << 16) | (clamp(base - 88 * cb - 183 * cr) << 8) | clamp(base + 453 * cb);
}

// Opaque writes 0xFF. The two RightHalf modes read alpha from the same luma row, `width` bytes to
// the right of the colour pixel, so the luma plane must be twice as wide as the picture.
enum class AlphaSource { Opaque, RightHalfExpanded, RightHalfRaw };

// The alpha mode is a template argument, so each variant's inner loop carries no test for it. The
// chroma planes must supply width / 2 samples per row and a row for every two picture rows,
// rounded up for an odd height.
template <AlphaSource kAlpha>
void ConvertFrame(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* luma, int32_t lumaStride,
                  const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    const YuvTables& t = Tables();
    const int32_t pairs = width / 2;
    for (int32_t row = 0; row < height; ++row) {
        // Widened before multiplying, so a large plane does not overflow 32 bits and a negative
        // stride steps backwards through the plane.
        const uint8_t* y = luma + static_cast<ptrdiff_t>(row) * lumaStride;
        const uint8_t* u = uPlane + static_cast<ptrdiff_t>(row / 2) * uStride;
        const uint8_t* v = vPlane + static_cast<ptrdiff_t>(row / 2) * vStride;
        uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int32_t p = 0; p < pairs; ++p) {
            const ChromaTerms terms = TermsOf(t, u[p], v[p]);
            uint32_t alpha0 = 0xFF;
            uint32_t alpha1 = 0xFF;
            if constexpr (kAlpha == AlphaSource::RightHalfExpanded) {
                // Stretches video-range luma to full alpha: 16 and below give 0, 126 gives 110 *
                // 255 / 220 = 127, and 236 gives 255. The max stops darker values from wrapping
                // when cast to unsigned, and the min caps brighter ones.
                alpha0 = std::min<uint32_t>(255, static_cast<uint32_t>(std::max(y[2 * p + width] - 16, 0)) * 255 / 220);
                alpha1 = std::min<uint32_t>(255, static_cast<uint32_t>(std::max(y[2 * p + 1 + width] - 16, 0)) * 255 / 220);
            } else if constexpr (kAlpha == AlphaSource::RightHalfRaw) {
                alpha0 = y[2 * p + width];
                alpha1 = y[2 * p + 1 + width];
            }
            out[2 * p] = (alpha0 << 24) | ToRgb(t, y[2 * p], terms);
            out[2 * p + 1] = (alpha1 << 24) | ToRgb(t, y[2 * p + 1], terms);
        }
    }
}

// Turns the key's colour, threshold and alpha adjustment into the integer factors ConvertKeyed
// reads, storing them in the caller's key. It must run before ConvertKeyed whenever one of those
// inputs has changed.
void PrepareKey(ChromaKey& key) {
    const float luma = 0.299f * static_cast<float>(key.mRed) + 0.587f * static_cast<float>(key.mGreen) +
                       0.114f * static_cast<float>(key.mBlue);
    key.mKeyLuma = std::clamp(static_cast<int32_t>(luma), 0, 255);
    // Chroma of the key colour, scaled below to a direction about 128 long. Pure green has luma
    // 149, u = -84.2 and v = -106.2; the length is 1.059 in units of 128, so the direction becomes
    // (-79, -100).
    const float u = static_cast<float>(key.mBlue - key.mKeyLuma) * 0.565f;
    const float v = static_cast<float>(key.mRed - key.mKeyLuma) * 0.713f;
    const float length = std::sqrt((u * u + v * v) / 16384.0f);
    // A nearly grey key has almost no direction; dividing by its tiny length would blow up noise,
    // so a vector shorter than 0.1 is left unscaled.
    const float scale = length < 0.1f ? 1.0f : 1.0f / length;
    key.mKeyDirU = std::clamp(static_cast<int32_t>(scale * u), -128, 127);
    key.mKeyDirV = std::clamp(static_cast<int32_t>(scale * v), -128, 127);
    // Half-angle in degrees of the wedge around the key direction: threshold 0 gives 1, 0.5 gives
    // 43 and 1 gives 85. The negated comparison also catches NaN, which `angle < 1.0f` would let
    // through.
    float angle = key.mThreshold * 84.0f + 1.0f;
    if (!(angle >= 1.0f)) {
        angle = 1.0f;
    }
    key.mAngle = std::min(angle, 85.0f);
    // The factor converts degrees to radians. The limit of 85 degrees keeps the tangent finite;
    // both factors are 8-bit fixed point, so 43 degrees gives 238 and an inverse of 274.
    const float tangent = std::tan(key.mAngle * 0.017452778f);
    key.mTanFactor = static_cast<int32_t>(tangent * 256.0f);
    key.mInvTanFactor = static_cast<int32_t>(256.0f / std::max(tangent, 0.001f));
    key.mLumaSuppression = key.mKeyLuma;
    // Saturated so that an absurd adjustment from data cannot overflow.
    const float gain = key.mAlphaAdjust * 588.8f;
    // A NaN or infinite gain becomes 0, which leaves keyed pixels at alpha 255 in ConvertKeyed.
    // The clamp precedes the cast because converting an out-of-range float to an integer is
    // undefined.
    key.mGain = std::isfinite(gain) ? static_cast<int32_t>(std::clamp(gain, -1.0e6f, 1.0e6f)) : 0;
}

// Rotates each chroma pair into a part along the key direction and a part across it. Pairs outside
// the wedge are converted as opaque; pairs inside lose alpha, key chroma and luma in proportion to
// how far past the wedge's edge they lie.
void ConvertKeyed(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* luma, int32_t lumaStride,
                  const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride,
                  const ChromaKey& key) {
    const YuvTables& t = Tables();
    const int32_t pairs = width / 2;
    const int64_t dirU = key.mKeyDirU;
    const int64_t dirV = key.mKeyDirV;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* y = luma + static_cast<ptrdiff_t>(row) * lumaStride;
        const uint8_t* u = uPlane + static_cast<ptrdiff_t>(row / 2) * uStride;
        const uint8_t* v = vPlane + static_cast<ptrdiff_t>(row / 2) * vStride;
        uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int32_t p = 0; p < pairs; ++p) {
            const int64_t cb = int64_t{u[p]} - 128;
            const int64_t cr = int64_t{v[p]} - 128;
            // The direction is about 128 long, so the shift by 7 returns to chroma units. With key
            // direction (-79, -100), a pixel at (-84, -106) gives along = 17236 >> 7 = 134 and
            // across = -26 >> 7 = -1.
            const int64_t along = (dirU * cb + dirV * cr) >> 7;
            const int64_t across = (dirU * cr - dirV * cb) >> 7;
            const int64_t absAcross = across < 0 ? -across : across;
            // Outside the wedge when |across| exceeds along times the tangent. A negative `along`,
            // on the side opposite the key, fails this way too; a pure grey pair (0, 0) does not,
            // but its `inside` is 0, so it stays opaque and grey.
            if (((key.mTanFactor * along) >> 8) < absAcross) {
                const ChromaTerms terms = TermsOf(t, u[p], v[p]);
                out[2 * p] = 0xFF000000u | ToRgb(t, y[2 * p], terms);
                out[2 * p + 1] = 0xFF000000u | ToRgb(t, y[2 * p + 1], terms);
                continue;
            }
            // The `along` value at which this `across` meets the wedge's edge. `inside` is the
            // distance beyond it, held at 0 because rounding can put the edge slightly past the
            // pixel.
            const int64_t spread = std::llabs((across * key.mInvTanFactor) >> 8);
            const int64_t inside = std::max<int64_t>(along - spread, 0);
            const int64_t k = inside * key.mGain;
            // k is the alpha loss times 256, and 65280 is 255 * 256. With a gain of 588, inside =
            // 50 gives 29400 and alpha 255 - 114 = 141, while inside = 112 passes the limit and
            // clears both pixels, colour included.
            if (k >= 65280) {
                out[2 * p] = 0;
                out[2 * p + 1] = 0;
                continue;
            }
            // The upper clamp matters for a negative gain, where k falls below 0 and the
            // difference would exceed 255.
            const uint32_t alpha = static_cast<uint32_t>(std::clamp<int64_t>(255 - (k >> 8), 0, 255));
            // Rotates (spread, across) back to Cb and Cr, which moves the colour to the wedge's
            // edge and so removes the excess key tint. A pixel exactly on the key direction has
            // across = 0 and turns grey.
            const int32_t newCb = static_cast<int32_t>((spread * dirU - across * dirV) >> 7);
            const int32_t newCr = static_cast<int32_t>((spread * dirV + across * dirU) >> 7);
            // Takes out the key's share of brightness: inside = 64 with a key luma of 149 lowers
            // luma by 74. Luma is stopped at 0 below so that it cannot go negative.
            const int64_t lumaDrop = (inside * key.mLumaSuppression) >> 7;
            for (int k2 = 0; k2 < 2; ++k2) {
                const int32_t lowered = static_cast<int32_t>(std::max<int64_t>(y[2 * p + k2] - lumaDrop, 0));
                out[2 * p + k2] = (alpha << 24) | ToRgbFromChroma(lowered, newCb, newCr);
            }
        }
    }
}

// Alpha only ever decreases: each inner pixel takes the mean of itself and
// its two neighbours (as they were before the pass) when that is lower;
// first along the rows, then along the columns.
void ErodeKeyedEdges(uint32_t* pixels, int32_t width, int32_t height) {
    // Odd or very small pictures keep the alpha that ConvertKeyed gave them.
    if (width % 2 != 0 || height % 2 != 0 || width < 4 || height < 4) {
        return;
    }
    auto lower = [](uint32_t& pixel, uint32_t a0, uint32_t a1, uint32_t a2) {
        // 85 / 256 stands in for one third and rounds slightly low: three neighbours at 255 give
        // 254. An opaque interior pixel therefore ends at 254 after the row pass and 253 after the
        // column pass.
        const uint32_t mean = ((a0 + a1 + a2) * 85) >> 8;
        if (mean < (pixel >> 24)) {
            pixel = (pixel & 0x00FFFFFFu) | (mean << 24);
        }
    };
    for (int32_t row = 0; row < height; ++row) {
        uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        // Holds the left neighbour's alpha from before this pass, since line[x - 1] has already
        // been lowered when x is reached.
        uint32_t previous = line[0] >> 24;
        for (int32_t x = 1; x < width - 1; ++x) {
            const uint32_t current = line[x] >> 24;
            lower(line[x], previous, current, line[x + 1] >> 24);
            previous = current;
        }
    }
    // Does for columns what `previous` does for rows: one saved alpha per column from the row
    // above, taken after the row pass but before the column pass changed it.
    std::vector<uint8_t> above(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
        above[static_cast<size_t>(x)] = static_cast<uint8_t>(pixels[x] >> 24);
    }
    // The first and last rows are skipped so that `below` stays inside the picture; the row below
    // has not been lowered yet and can be read directly.
    for (int32_t row = 1; row < height - 1; ++row) {
        uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        const uint32_t* below = line + width;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t current = line[x] >> 24;
            lower(line[x], above[static_cast<size_t>(x)], current, below[x] >> 24);
            above[static_cast<size_t>(x)] = static_cast<uint8_t>(current);
        }
    }
}

}  // namespace

// Prepares the image even when a plane is null, because PrepareUpload is evaluated first. The
// guard word and the change notice follow whether or not any pixels were converted.
void MemoryImage::SetFromYuv(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                             const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    if (PrepareUpload(width, height) && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        ConvertFrame<AlphaSource::Opaque>(mPixels.get(), mWidth, mHeight, lumaPlane, lumaStride, uPlane, uStride,
                                          vPlane, vStride);
    }
    WriteGuardWord();
    PixelsChanged();
}

// The luma plane holds colour on the left and alpha in video range on the right; `width` is that
// of the colour half alone.
void MemoryImage::SetColorFromYuv(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                  const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    if (PrepareUpload(width, height) && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        ConvertFrame<AlphaSource::RightHalfExpanded>(mPixels.get(), mWidth, mHeight, lumaPlane, lumaStride, uPlane,
                                                     uStride, vPlane, vStride);
    }
    WriteGuardWord();
    PixelsChanged();
}

void MemoryImage::SetFromYuvChromaKey(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                      const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane,
                                      int32_t vStride, ChromaKey* key) {
    const bool ready = PrepareUpload(width, height);
    // Set even when the conversion below is skipped.
    mHasTransparency = true;
    // Unlike the other uploads, an odd width is not converted at all here. Erosion comes last
    // because it works on the alpha that ConvertKeyed has just written.
    if (ready && key != nullptr && mWidth % 2 == 0 && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        PrepareKey(*key);
        ConvertKeyed(mPixels.get(), mWidth, mHeight, lumaPlane, lumaStride, uPlane, uStride, vPlane, vStride, *key);
        ErodeKeyedEdges(mPixels.get(), mWidth, mHeight);
    }
    WriteGuardWord();
    PixelsChanged();
}

void MemoryImage::SetFromYuv2(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                              const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    SetFromYuv(width, height, lumaPlane, lumaStride, uPlane, uStride, vPlane, vStride);
}

// Differs from SetColorFromYuv only in taking the right half's luma as alpha unchanged, for
// sources whose alpha already spans 0..255.
void MemoryImage::SetColorFromYuv2(int32_t width, int32_t height, const uint8_t* lumaPlane, int32_t lumaStride,
                                   const uint8_t* uPlane, int32_t uStride, const uint8_t* vPlane, int32_t vStride) {
    if (PrepareUpload(width, height) && lumaPlane != nullptr && uPlane != nullptr && vPlane != nullptr) {
        ConvertFrame<AlphaSource::RightHalfRaw>(mPixels.get(), mWidth, mHeight, lumaPlane, lumaStride, uPlane,
                                                uStride, vPlane, vStride);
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
