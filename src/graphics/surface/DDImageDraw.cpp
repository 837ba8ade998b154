// Drawing of the surface image that places pixels one to one: fills, lines,
// coverage spans, plain and mirrored image draws. Each slot picks the 3-D
// device, the memory image's software drawing, a DirectDraw blit or one of
// the routines below that write into the locked surface. The routines keep
// one loop per pixel format with that format's own arithmetic: 5-6-5 and
// 5-5-5 pixels are spread so that one multiplication by a 5-bit weight
// blends all three channels, 32-bit pixels blend red and blue together, and
// every other layout goes channel by channel through its masks. All of it is
// unsigned 32-bit arithmetic: differences wrap and shifts are logical.

#include "graphics/surface/DDImage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "graphics/surface/DDImageLocal.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/memory/ImageHost.h"
#include "graphics/memory/LineWalk.h"
#include "graphics/memory/MemoryImageLocal.h"

namespace Glim {

using namespace SurfaceDraw;

using namespace LineWalk;

namespace {

// The sums are taken in 64 bits, so a clip reaching the end of the 32-bit range cannot wrap. The
// right and bottom edges are exclusive.
inline bool Within(const Rect& clip, int64_t x, int64_t y) {
    return x >= clip.mX && y >= clip.mY && x < int64_t{clip.mX} + clip.mWidth && y < int64_t{clip.mY} + clip.mHeight;
}

// Calls fn(pixel) for the pixel at (x, y) when it lies on the surface; fn
// maps the stored value to the new one.
template <typename Fn>
void UpdatePixel(const SurfaceView& view, int64_t x, int64_t y, Fn&& fn) {
    // Line walks rely on this test: they hand over positions off the surface and expect them to be
    // ignored. It also makes the casts of y to 32 bits below lossless.
    if (x < 0 || y < 0 || x >= view.mWidth || y >= view.mHeight) {
        return;
    }
    if (view.mBitCount == 16) {
        // The 16-bit value is widened for fn and narrowed afterwards, so anything fn leaves above
        // bit 15 is dropped.
        uint16_t& pixel = RowOf<uint16_t>(view, static_cast<int32_t>(y))[x];
        pixel = static_cast<uint16_t>(fn(uint32_t{pixel}));
    } else {
        uint32_t& pixel = RowOf<uint32_t>(view, static_cast<int32_t>(y))[x];
        pixel = fn(pixel);
    }
}

// Maps every pixel of the area (inside the surface) through fn.
template <typename Fn>
void UpdateArea(const SurfaceView& view, const Rect& area, Fn&& fn) {
    // The argument of this lambda serves only to carry the pixel type, giving each pixel size a
    // loop of its own with the size test outside it. An empty area runs no iteration. No bounds
    // are checked here, so callers pass a rectangle already cut to view.Bounds().
    auto rows = [&](auto pixelType) {
        using Pixel = decltype(pixelType);
        for (int32_t row = 0; row < area.mHeight; ++row) {
            Pixel* out = RowOf<Pixel>(view, area.mY + row) + area.mX;
            for (int32_t i = 0; i < area.mWidth; ++i) {
                out[i] = static_cast<Pixel>(fn(static_cast<uint32_t>(out[i])));
            }
        }
    };
    if (view.mBitCount == 16) {
        rows(uint16_t{});
    } else {
        rows(uint32_t{});
    }
}

// 32 bits a pixel, three channels of 8 bits filling the low 24 bits.
bool HasEightBitChannels(const SurfaceView& view) {
    // Three widths of 8 that together cover 24 bits cannot overlap, so each channel is one whole
    // byte, in whatever order. The byte-wise additive rule and the row routines chosen by this
    // test depend on that.
    return view.mBitCount == 32 && view.mChannelBits[0] == 8 && view.mChannelBits[1] == 8 &&
           view.mChannelBits[2] == 8 && (view.mMask[0] | view.mMask[1] | view.mMask[2]) == 0xFFFFFFu;
}

// Sets every pixel of the area to one value.
void FillArea(const SurfaceView& view, const Rect& area, uint32_t value) {
    // A negative width would turn into a huge count when converted to size_t, so it is raised to 0
    // first.
    const size_t count = static_cast<size_t>(std::max(area.mWidth, 0));
    for (int32_t row = 0; row < area.mHeight; ++row) {
        if (view.mBitCount == 16) {
            ImageDraw::FillWords(RowOf<uint16_t>(view, area.mY + row) + area.mX, count, static_cast<uint16_t>(value));
        } else {
            ImageDraw::FillWords(RowOf<uint32_t>(view, area.mY + row) + area.mX, count, value);
        }
    }
}

// The additive write of fills and lines: each channel adds the colour's
// level, cut to the channel's bits.
uint32_t AddLevels(const SurfaceView& view, const ColorParts& colour, uint32_t d) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        // The level is brought from 8 bits to the channel's width. ShiftRight also copes with a
        // channel wider than 8 bits, where the amount turns negative and the shift goes left. At 5
        // bits a level of 128 adds 16.
        const uint32_t add = ShiftRight(colour.mLevel[c], 8 - view.mChannelBits[c]);
        // The sum can outgrow the channel: 16 added to a stored 20 makes 36, while five bits hold
        // 31 at most. It therefore passes through Saturate before it joins the other channels.
        out |= Saturate(view, c, add + Field(view, c, d));
    }
    return out;
}

// --- One-to-one placement of a source rectangle. ---

// A one-to-one draw cut to the source image and to the surface: the first
// source pixel read, where it lands, and the extent. Mirrored draws land the
// first source column on the rightmost destination column and walk left.
struct Placement {
    int32_t mSrcX = 0;
    int32_t mSrcY = 0;
    int32_t mDestX = 0;
    int32_t mDestY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

// Works out the columns and rows of the source that land on the surface. A 10-pixel-wide source
// drawn at x = -3 keeps columns 3 to 9, landing on 0 to 6. Mirrored, the same draw keeps columns 0
// to 6, with column 0 landing on 6 and column 6 on 0. When nothing is left it returns false and
// does not touch `out`.
bool PlaceCopy(const Rect& srcRect, const MemoryImage& source, int32_t x, int32_t y, const Rect& surface, bool mirrored,
               Placement& out) {
    // Cutting to the source does not move the picture, because destinations are counted from
    // srcRect and not from this intersection. With srcRect.mX = -2 and x = 10, source column 0
    // lands on 12.
    const Rect inSource = srcRect.Intersection(Rect(0, 0, source.mWidth, source.mHeight));
    // Destination column of source column c: x + (c - src x), or mirrored
    // x + width - 1 - (c - src x). Keep the columns that land on the surface.
    int64_t firstColumn = inSource.mX;
    // Last columns and rows are inclusive. An empty intersection therefore has its last column
    // before its first, which the test further down catches.
    int64_t lastColumn = int64_t{inSource.mX} + inSource.mWidth - 1;
    const int64_t surfaceRight = int64_t{surface.mX} + surface.mWidth - 1;
    if (!mirrored) {
        firstColumn = std::max<int64_t>(firstColumn, int64_t{srcRect.mX} - x + surface.mX);
        lastColumn = std::min<int64_t>(lastColumn, int64_t{srcRect.mX} - x + surfaceRight);
    } else {
        // In a mirrored draw the source column and its destination column always add up to this
        // value, so a limit on one side turns into a limit on the other by subtraction. The right
        // edge of the surface bounds the first column, and the left edge bounds the last.
        const int64_t pivot = int64_t{x} + srcRect.mWidth - 1 + srcRect.mX;
        firstColumn = std::max<int64_t>(firstColumn, pivot - surfaceRight);
        lastColumn = std::min<int64_t>(lastColumn, pivot - surface.mX);
    }
    const int64_t firstRow = std::max<int64_t>(inSource.mY, int64_t{srcRect.mY} - y + surface.mY);
    const int64_t lastRow = std::min<int64_t>(int64_t{inSource.mY} + inSource.mHeight - 1,
                                              int64_t{srcRect.mY} - y + surface.mY + surface.mHeight - 1);
    if (lastColumn < firstColumn || lastRow < firstRow) {
        return false;
    }
    out.mSrcX = static_cast<int32_t>(firstColumn);
    out.mSrcY = static_cast<int32_t>(firstRow);
    // For mirrored draws this is the rightmost column written; the walkers step left from it.
    out.mDestX = static_cast<int32_t>(mirrored ? int64_t{x} + srcRect.mWidth - 1 - (firstColumn - srcRect.mX)
                                               : int64_t{x} + (firstColumn - srcRect.mX));
    out.mDestY = static_cast<int32_t>(int64_t{y} + (firstRow - srcRect.mY));
    out.mWidth = static_cast<int32_t>(lastColumn - firstColumn + 1);
    out.mHeight = static_cast<int32_t>(lastRow - firstRow + 1);
    return true;
}

// --- Writes of the native words (alpha path and additive path). ---

// The alpha path's per-pixel rules: Opaque for pixels of an opaque run,
// Partial(N, D, A) for the others (transparent runs are skipped). Rules
// whose Opaque is the native word itself say so with kCopiesOpaque.
struct WhiteOverSpread {
    static constexpr bool kCopiesOpaque = true;
    uint32_t mSpread;
    uint32_t Opaque(uint32_t n, uint32_t) const { return n; }
    // The native word is added without a weight, so its colours must already be scaled by its
    // alpha. The destination weight has five bits: alpha 0 gives 32, alpha 128 gives 16 and alpha
    // 255 gives 0. Spread moves green into the upper half of the word, so that one product serves
    // all three channels without one running into the next. The alpha byte in `n` goes away when
    // the caller narrows the sum to 16 bits.
    uint32_t Partial(uint32_t n, uint32_t d, uint32_t a) const {
        return Fold(((((256 - a) >> 3) * Spread(d, mSpread)) >> 5) & mSpread) + n;
    }
};

struct WhiteOverChannels {
    static constexpr bool kCopiesOpaque = true;
    const SurfaceView* mView;
    uint32_t Opaque(uint32_t n, uint32_t) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d, uint32_t a) const {
        uint32_t out = n;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mView->mMask[c];
            // The channel is weighted in place, without shifting it down first. The second mask
            // drops the fraction that slides into the channel below. For green 0x0400 under alpha
            // 128, 0x0400 * 128 >> 8 leaves 0x0200.
            out += (((d & m) * (256 - a)) >> 8) & m;
        }
        return out;
    }
};

struct WhiteOver32 {
    static constexpr bool kCopiesOpaque = true;
    uint32_t Opaque(uint32_t n, uint32_t) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d, uint32_t a) const {
        // Red and blue share one product: blue times 256 is at most 0xFF00 and stays below red's
        // bit 16, and red times 256 still fits 32 bits. Green needs its own product because its
        // byte lies between them.
        return n + ((((d & 0xFF00FFu) * (256 - a)) >> 8) & 0xFF00FFu) + ((((d & 0xFF00u) * (256 - a)) >> 8) & 0xFF00u);
    }
};

// A colour of alpha k: opaque pixels are only scaled when k is 255, else
// they blend like the others with W = 256 - A k / 255.
struct TintBase {
    static constexpr bool kCopiesOpaque = false;
    uint32_t mK;
    bool mScaleOpaque;
    // With a = 128 and mK = 128 this is 256 - 64 = 192. Even a = 255 with mK = 255 leaves 1 and
    // not 0, so a trace of the destination would remain; the mScaleOpaque branch of the rules
    // avoids that.
    uint32_t Weight(uint32_t a) const { return 256 - a * mK / 255; }
};

struct GreyOverSpread : TintBase {
    uint32_t mSpread;
    uint32_t mLow;    // the native word's red and blue bits
    uint32_t mLevel;  // the common level
    // Puts the native word in the layout Spread gives the destination: green from the shifted
    // copy, red and blue from the low half. The alpha byte is pushed out by the shift and masked
    // from the rest.
    uint32_t Packed(uint32_t n) const { return ((n << 16) | (n & mLow)) & mSpread; }
    uint32_t Opaque(uint32_t n, uint32_t d) const {
        if (mScaleOpaque) {
            return Fold(((Packed(n) * (mLevel >> 3)) >> 5) & mSpread);
        }
        return Partial(n, d, 255);
    }
    uint32_t Partial(uint32_t n, uint32_t d, uint32_t a) const {
        // Source and destination products are added before the common shift, so their fractions
        // are rounded together. Both factors are cut to five bits to stay inside the gaps of the
        // spread layout.
        return Fold((((Packed(n) * (mLevel >> 3)) + Spread(d, mSpread) * (Weight(a) >> 3)) >> 5) & mSpread);
    }
};

struct GreyOver32 : TintBase {
    uint32_t mLevel;
    uint32_t Opaque(uint32_t n, uint32_t d) const {
        if (mScaleOpaque) {
            // The same split as in WhiteOver32: red and blue in one product, green in another,
            // each masked after the shift to remove the fractions.
            return (((mLevel * (n & 0xFF00FFu)) >> 8) & 0xFF00FFu) | ((((n & 0xFF00u) * mLevel) >> 8) & 0xFF00u);
        }
        return Partial(n, d, 255);
    }
    uint32_t Partial(uint32_t n, uint32_t d, uint32_t a) const {
        const uint32_t w = Weight(a);
        return ((((d & 0xFF00FFu) * w + (n & 0xFF00FFu) * mLevel) >> 8) & 0xFF00FFu) |
               ((((d & 0xFF00u) * w + (n & 0xFF00u) * mLevel) >> 8) & 0xFF00u);
    }
};

// Fallback rule for layouts without a packed form and for colours whose three levels differ. It
// holds pointers to the view and to the level array, so both must outlive the walk;
// SurfaceDrawImageRuns keeps them as locals around it.
struct TintOverChannels : TintBase {
    const SurfaceView* mView;
    const uint32_t* mLevels;
    uint32_t Opaque(uint32_t n, uint32_t d) const {
        if (mScaleOpaque) {
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t m = mView->mMask[c];
                out += (((n & m) * mLevels[c]) >> 8) & m;
            }
            return out;
        }
        return Partial(n, d, 255);
    }
    uint32_t Partial(uint32_t n, uint32_t d, uint32_t a) const {
        const uint32_t w = Weight(a);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mView->mMask[c];
            // Both products are summed before the shift, so a channel is rounded once. The three
            // masked results have no bits in common, which makes the addition a plain merge.
            out += (((d & m) * w + (n & m) * mLevels[c]) >> 8) & m;
        }
        return out;
    }
};

// The additive path: Skip(N) for runs that add nothing, Add(N, D) otherwise.
struct AddWhite {
    const SurfaceView* mView;
    uint32_t Add(uint32_t n, uint32_t d) const {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mView->mMask[c];
            // The two fields are added in place and then shifted down together, so a carry above
            // the mask survives until Saturate sees it. Masking the sum first would wrap bright
            // pixels to dark ones.
            out |= Saturate(*mView, c, ((d & m) + (n & m)) >> mView->mShift[c]);
        }
        return out;
    }
};

// Red, green and blue of 32-bit pixels with 8-bit channels: min(d + n, 255)
// per byte, which is what the saturating table gives there.
struct AddWhite8888 {
    uint32_t Add(uint32_t n, uint32_t d) const {
        // Each byte has room above it for one carry bit: blue carries into bit 8, green into bit
        // 16, red into bit 24. That is why green is summed apart from the other two.
        const uint32_t rb = (d & 0xFF00FFu) + (n & 0xFF00FFu);
        const uint32_t g = (d & 0xFF00u) + (n & 0xFF00u);
        const uint32_t rbCarry = rb & 0x01000100u;
        const uint32_t gCarry = g & 0x00010000u;
        // A carry bit minus itself shifted down by 8 is 0xFF in the byte that overflowed. For
        // blue, 0xF0 + 0x20 = 0x110; the carry 0x100 becomes 0xFF, and OR-ing it in forces the
        // byte to 255. Without a carry the term is 0 and the sum stands.
        return ((rb | (rbCarry - (rbCarry >> 8))) & 0xFF00FFu) | ((g | (gCarry - (gCarry >> 8))) & 0xFF00u);
    }
};

struct AddTinted {
    const SurfaceView* mView;
    const uint32_t* mLevels;
    uint32_t Add(uint32_t n, uint32_t d) const {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            // The source field is scaled in the channel's own units, not in 8 bits: a five-bit 31
            // at level 128 adds 15. The sum can pass the channel's top and goes through Saturate.
            out |= Saturate(*mView, c, Field(*mView, c, d) + (mLevels[c] * Field(*mView, c, n)) / 256);
        }
        return out;
    }
};

// The source side of a native-word walk: native words (256 of them looked
// up through the colour indices for palettized sources) and a run table.
struct NativeSource {
    // The pointers are borrowed from the source image, so its copies must not be rebuilt or freed
    // during a walk. The stride counts pixels; colour indices and run entries use the same pixel
    // index as direct native words.
    const uint32_t* mNative = nullptr;
    const uint8_t* mIndices = nullptr;  // null: one native word per pixel
    const uint8_t* mRuns = nullptr;
    size_t mStride = 0;
};

// Reads the native word of a pixel, in either form; each form gets its own loops.
struct DirectWords {
    const uint32_t* mNative;
    uint32_t operator()(size_t index) const { return mNative[index]; }
};
struct PaletteWords {
    const uint32_t* mNative;
    const uint8_t* mIndices;
    uint32_t operator()(size_t index) const { return mNative[mIndices[index]]; }
};

// Copies count native words from index `at` on. Overloads, not a test of
// decltype(words) in the draw's nested lambdas: the compiler took that
// test as false and copied every opaque run a word at a time.
template <typename Pixel, typename Words>
void CopyRun(Pixel* out, const Words& words, size_t at, int32_t count) {
    // Narrowing to 16 bits drops the alpha byte. On 32-bit surfaces the whole native word is
    // stored, its alpha landing above the colour channels.
    for (int32_t k = 0; k < count; ++k) {
        out[k] = static_cast<Pixel>(words(at + static_cast<size_t>(k)));
    }
}
// Overload resolution prefers this plain function to the template when the pixels are 32 bits wide
// and the words are direct, the one case where source and destination have the same form.
void CopyRun(uint32_t* out, const DirectWords& words, size_t at, int32_t count) {
    ImageDraw::CopyWords(out, words.mNative + at, static_cast<size_t>(count));
}

template <typename Fn>
void WithWords(const NativeSource& source, Fn&& fn) {
    // The choice is made once per draw. Inside fn the kind of lookup is part of the type, so the
    // pixel loops carry no test for it.
    if (source.mIndices != nullptr) {
        fn(PaletteWords{source.mNative, source.mIndices});
    } else {
        fn(DirectWords{source.mNative});
    }
}

// Walks each row from the left along the runs: opaque runs through Opaque,
// transparent runs skipped, the rest through Partial. The destination moves
// by `step` (1, or -1 for mirrored draws).
template <typename Pixel, typename Words, typename Rules>
void WalkAlphaRuns(const SurfaceView& view, Words words, const NativeSource& source, const Placement& place,
                   int32_t step, const Rules& rules) {
    // A block copy needs rules that leave the source word unchanged, pixels as wide as that word,
    // and words lying side by side. Palette sources fail the last condition, as each pixel needs
    // its own lookup. The direction is known only at run time and is tested separately below.
    constexpr bool kBlockCopy =
        Rules::kCopiesOpaque && std::is_same_v<Pixel, uint32_t> && std::is_same_v<Words, DirectWords>;
    for (int32_t row = 0; row < place.mHeight; ++row) {
        const size_t rowStart =
            static_cast<size_t>(place.mSrcY + row) * source.mStride + static_cast<size_t>(place.mSrcX);
        Pixel* out = RowOf<Pixel>(view, place.mDestY + row) + place.mDestX;
        int32_t i = 0;
        while (i < place.mWidth) {
            const size_t at = rowStart + static_cast<size_t>(i);
            // A draw may start in the middle of a run, so each table entry has to give the length
            // from its own pixel on. An entry of 0 counts as 1, which keeps the loop moving, and
            // the rest of the row caps it: an entry of 20 at column 90 of 100 yields 10.
            const int32_t count = std::min<int32_t>(std::max<int32_t>(source.mRuns[at], 1), place.mWidth - i);
            // The first word decides for the whole run, so the table must not join opaque,
            // transparent and partial pixels in one run.
            const uint32_t alpha = words(at) >> 24;
            if (alpha == 255) {
                bool copied = false;
                if constexpr (kBlockCopy) {
                    if (step == 1) {
                        ImageDraw::CopyWords(out + i, words.mNative + at, static_cast<size_t>(count));
                        copied = true;
                    }
                }
                for (int32_t k = 0; !copied && k < count; ++k) {
                    // `out` already points at the column of the first source pixel. With step -1
                    // the index goes negative and the row is filled towards the left while the
                    // source is read forwards.
                    Pixel& d = out[(i + k) * step];
                    d = static_cast<Pixel>(rules.Opaque(words(at + static_cast<size_t>(k)), d));
                }
            } else if (alpha != 0) {
                for (int32_t k = 0; k < count; ++k) {
                    const uint32_t n = words(at + static_cast<size_t>(k));
                    Pixel& d = out[(i + k) * step];
                    // Alpha is taken from each word, since it may vary inside a run of partly
                    // transparent pixels.
                    d = static_cast<Pixel>(rules.Partial(n, d, n >> 24));
                }
            }
            i += count;
        }
    }
}

// Runs whose native colour is black add nothing and are skipped whole.
template <typename Pixel, typename Words, typename Rules>
void WalkAdditiveRuns(const SurfaceView& view, Words words, const NativeSource& source, const Placement& place,
                      int32_t step, const Rules& rules) {
    for (int32_t row = 0; row < place.mHeight; ++row) {
        const size_t rowStart =
            static_cast<size_t>(place.mSrcY + row) * source.mStride + static_cast<size_t>(place.mSrcX);
        Pixel* out = RowOf<Pixel>(view, place.mDestY + row) + place.mDestX;
        int32_t i = 0;
        while (i < place.mWidth) {
            const size_t at = rowStart + static_cast<size_t>(i);
            // The same reading of the table as in WalkAlphaRuns: at least one pixel, and no
            // further than the end of the row.
            const int32_t count = std::min<int32_t>(std::max<int32_t>(source.mRuns[at], 1), place.mWidth - i);
            // Alpha is masked off because an additive draw depends on colour alone. As only the
            // first word is looked at, black and coloured pixels must lie in separate runs of the
            // additive table; a black word inside a coloured run does no harm, it just adds
            // nothing.
            if ((words(at) & 0x00FFFFFFu) != 0) {
                for (int32_t k = 0; k < count; ++k) {
                    Pixel& d = out[(i + k) * step];
                    d = static_cast<Pixel>(rules.Add(words(at + static_cast<size_t>(k)), d));
                }
            }
            i += count;
        }
    }
}

// --- The volatile path: straight from the source's 32-bit pixels. ---

template <typename Pixel, typename Fetch, typename Blend>
void BlendStraight(const SurfaceView& view, Fetch fetch, size_t stride, const Placement& place, Blend&& blend) {
    // Visits each pixel of the placement, transparent ones too, and leaves it to the blend to make
    // alpha 0 a no-op. It has no step parameter, so it serves unmirrored placements only. The
    // stride is in source pixels, while the surface rows come from RowOf.
    for (int32_t row = 0; row < place.mHeight; ++row) {
        const size_t rowStart = static_cast<size_t>(place.mSrcY + row) * stride + static_cast<size_t>(place.mSrcX);
        Pixel* out = RowOf<Pixel>(view, place.mDestY + row) + place.mDestX;
        for (int32_t i = 0; i < place.mWidth; ++i) {
            out[i] = static_cast<Pixel>(blend(fetch(rowStart + static_cast<size_t>(i)), static_cast<uint32_t>(out[i])));
        }
    }
}

uint32_t Volatile565(uint32_t s, uint32_t d) {
    // Builds the source in the spread layout directly from 8-bit channels: green's top six bits go
    // to bits 21 to 26, blue's top five to bits 0 to 4, red's top five to bits 11 to 15.
    const uint32_t t = ((s & 0xFC00u) << 11) | ((s >> 3) & 0x1Fu) | ((s >> 8) & 0xF800u);
    uint32_t e = Spread(d, kSpread565);
    // The blend e + (t - e) * w / 32 runs on all channels at once. Differences may wrap below
    // zero; adding e back and masking restores the fields. The weight is the top five alpha bits,
    // 31 at most, so an opaque blue of 255 over black gives 31 * 31 >> 5 = 30.
    e = (e + (((t - e) * (s >> 27)) >> 5)) & kSpread565;
    return Fold(e);
}

uint32_t Volatile555(uint32_t s, uint32_t d) {
    // The 5-5-5 counterpart: green has five bits, placed at 21 to 25, and red sits at bits 10 to
    // 14. The blend below is the one of Volatile565 with the other mask.
    const uint32_t t = ((s >> 3) & 0x1Fu) | ((s >> 9) & 0x7C00u) | ((s & 0xF800u) << 10);
    uint32_t e = Spread(d, kSpread555);
    e = (e + (((t - e) * (s >> 27)) >> 5)) & kSpread555;
    return Fold(e);
}

uint32_t Volatile32(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    // When the source is darker the difference wraps, but after the logical shift the low 24 bits
    // are still right, and the mask keeps no others. Blue 255 under an opaque 0 comes out as 0.
    // Alpha 0 makes the product 0 and returns the old colour.
    const uint32_t rb = ((d & 0xFF00FFu) + ((((s & 0xFF00FFu) - (d & 0xFF00FFu)) * a) >> 8)) & 0xFF00FFu;
    const uint32_t g = ((d & 0xFF00u) + ((((s & 0xFF00u) - (d & 0xFF00u)) * a) >> 8)) & 0xFF00u;
    return rb | g;
}

// The 8-bit channel of an ARGB word that feeds surface channel c.
inline uint32_t SourceChannel(uint32_t s, int c) {
    return (s >> (16 - 8 * c)) & 0xFFu;
}

#if defined(__SSE2__) && defined(__x86_64__)
// The tinted "over" rules of 32-bit surfaces (GreyOver32 or
// TintOverChannels) eight pixels a step, AVX2 only, as the run walk applies
// them: alpha 0 keeps the pixel, alpha 255 takes Opaque, any other Partial.
// The products are the scalar rules' own 32-bit products, wrapping alike.
struct TintRowRules {
    bool mGrey;
    bool mScaleOpaque;
    uint32_t mK;         // the colour's alpha
    uint32_t mMask[3];   // red, green, blue (TintOverChannels)
    uint32_t mLevel[3];  // red, green, blue; all equal for GreyOver32
    // Filled by ByteLevels: TintOverChannels with each channel a whole byte
    // of the low three, the level of each byte in 16-bit lanes (0 for the
    // top byte) and the channels' bytes.
    bool mByteChannels = false;
    uint64_t mByteLevels = 0;
    uint32_t mChannelBytes = 0;
};

// Sets the byte-lane fields of `rules`.
void ByteLevels(TintRowRules& rules) {
    // Cleared first, so that each early return below leaves the record marked as unfit for the
    // byte-lane routines.
    rules.mByteChannels = false;
    if (rules.mGrey) {
        return;
    }
    uint64_t levels = 0;
    uint32_t bytes = 0;
    for (int c = 0; c < 3; ++c) {
        int byte = -1;
        for (int k = 0; k < 3; ++k) {
            // The mask has to be exactly one of the three low bytes; a five-bit or shifted mask
            // matches none and ends the search with -1.
            if (rules.mMask[c] == 0xFFu << (8 * k)) {
                byte = k;
            }
        }
        // Two channels on the same byte are refused too, because their levels would be merged in
        // one lane.
        if (byte < 0 || (bytes & rules.mMask[c]) != 0) {
            return;
        }
        bytes |= rules.mMask[c];
        // A pixel widened to 16-bit lanes has byte k in lane k, so the level goes to bit 16 * k. A
        // red mask of 0xFF0000 is byte 2 and its level lands in bits 32 to 47.
        levels |= uint64_t{rules.mLevel[c] & 0xFFFF} << (16 * byte);
    }
    rules.mByteChannels = true;
    rules.mByteLevels = levels;
    rules.mChannelBytes = bytes;
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i TintOver8(__m256i n, __m256i d, const TintRowRules& rules) {
    const __m256i a = _mm256_srli_epi32(n, 24);
    // 256 - a k / 255; a k fits 16 bits and (x + 1 + (x >> 8)) >> 8 is x / 255 there.
    const __m256i ak = _mm256_mullo_epi16(a, _mm256_set1_epi32(static_cast<int>(rules.mK)));
    // Division by 255 without a divide. For a = 128 and mK = 128, (16384 + 1 + 64) >> 8 = 64, so
    // the weight is 192, as TintBase::Weight gives.
    const __m256i w = _mm256_sub_epi32(
        _mm256_set1_epi32(256),
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(ak, _mm256_set1_epi32(1)), _mm256_srli_epi32(ak, 8)), 8));
    __m256i partial;
    __m256i scaled;
    // The grey branch uses the fixed byte masks of GreyOver32 and a single level; the other branch
    // follows TintOverChannels through the three masks. The two must stay in line with those
    // scalar rules, since which of them draws depends on the processor and the kind of source.
    if (rules.mGrey) {
        const __m256i level = _mm256_set1_epi32(static_cast<int>(rules.mLevel[0]));
        const __m256i rbMask = _mm256_set1_epi32(0xFF00FF);
        const __m256i gMask = _mm256_set1_epi32(0xFF00);
        const __m256i nRb = _mm256_and_si256(n, rbMask);
        const __m256i nG = _mm256_and_si256(n, gMask);
        partial = _mm256_or_si256(
            _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, rbMask), w),
                                                                _mm256_mullo_epi32(nRb, level)),
                                               8),
                             rbMask),
            _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, gMask), w),
                                                                _mm256_mullo_epi32(nG, level)),
                                               8),
                             gMask));
        scaled = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(nRb, level), 8), rbMask),
                                 _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(nG, level), 8), gMask));
    } else {
        partial = _mm256_setzero_si256();
        scaled = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            const __m256i m = _mm256_set1_epi32(static_cast<int>(rules.mMask[c]));
            const __m256i level = _mm256_set1_epi32(static_cast<int>(rules.mLevel[c]));
            // The source product is needed twice, added to the destination part for partial pixels
            // and alone for opaque ones, so it is computed once.
            const __m256i fromSource = _mm256_mullo_epi32(_mm256_and_si256(n, m), level);
            partial = _mm256_add_epi32(
                partial,
                _mm256_and_si256(
                    _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, m), w), fromSource), 8),
                    m));
            scaled = _mm256_add_epi32(scaled, _mm256_and_si256(_mm256_srli_epi32(fromSource, 8), m));
        }
    }
    __m256i result = partial;
    if (rules.mScaleOpaque) {
        // Lanes cannot branch one by one, so both results exist and the opaque lanes pick the
        // scaled one. This happens only for a colour of alpha 255; otherwise opaque pixels blend
        // like the others.
        result = _mm256_blendv_epi8(partial, scaled, _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255)));
    }
    // Lanes of alpha 0 get the old pixel back whole, its top byte included, matching the run walk
    // that skips them.
    return _mm256_blendv_epi8(result, d, _mm256_cmpeq_epi32(a, _mm256_setzero_si256()));
}

// The tinted rule with each channel a whole byte, four pixels in 16-bit
// lanes with their weights w16: bits 8..15 of d_c x w + n_c x level (the
// scalar rule's 32-bit products lose what lies above bit 15 alike).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i TintBytes16(__m256i n16, __m256i d16, __m256i w16,
                                                                                __m256i levels) {
    // With d = 200, weight 128, n = 100 and level 128, 25600 + 12800 = 38400, and its upper byte
    // is 150. After the shift no lane exceeds 255, so the later pack to bytes saturates nothing.
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d16, w16), _mm256_mullo_epi16(n16, levels)), 8);
}

// The weight 256 - a k / 255 in 16-bit lanes from alphas a in 16-bit lanes
// (a k and a k + 1 + (a k >> 8) fit there; a lane of 0 gives 256). With an opaque colour (k = 255)
// it is 256 - a, and 0 for a = 255: Opaque's scaled source is Partial with
// no destination part, so no second result and blend are needed.
template <bool kOpaqueColour>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i TintWeight16(__m256i a16, __m256i k16) {
    if constexpr (kOpaqueColour) {
        // The comparison yields -1 in lanes holding 255, turning the weight 256 - 255 = 1 into 0.
        // k16 is not needed in this branch.
        return _mm256_add_epi16(_mm256_sub_epi16(_mm256_set1_epi16(256), a16),
                                _mm256_cmpeq_epi16(a16, _mm256_set1_epi16(255)));
    } else {
        const __m256i ak = _mm256_mullo_epi16(a16, k16);
        return _mm256_sub_epi16(
            _mm256_set1_epi16(256),
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(ak, _mm256_set1_epi16(1)), _mm256_srli_epi16(ak, 8)), 8));
    }
}

// TintOver8 for byte channels, eight pixels. The weights are worked out
// once in 32-bit lanes and spread over each pixel's four 16-bit lanes.
template <bool kOpaqueColour>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i TintBytes8(__m256i n, __m256i d, __m256i levels,
                                                                               __m256i channels, __m256i k16) {
    const __m256i zero = _mm256_setzero_si256();
    // The weight of a pixel sits in the low two bytes of its 32-bit lane. This shuffle copies
    // those of pixels 0 and 1 of each 128-bit half over four 16-bit lanes apiece, the same pixels
    // that unpacklo widens; spreadHi does it for pixels 2 and 3. The upper half of each 32-bit
    // lane holds a meaningless 256 and is not picked.
    const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4,
                                              5, 4, 5, 4, 5, 4, 5);
    const __m256i spreadHi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9, 8, 9,
                                              8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    const __m256i a = _mm256_srli_epi32(n, 24);
    const __m256i w = TintWeight16<kOpaqueColour>(a, k16);
    const __m256i lo = TintBytes16(_mm256_unpacklo_epi8(n, zero), _mm256_unpacklo_epi8(d, zero),
                                   _mm256_shuffle_epi8(w, spreadLo), levels);
    const __m256i hi = TintBytes16(_mm256_unpackhi_epi8(n, zero), _mm256_unpackhi_epi8(d, zero),
                                   _mm256_shuffle_epi8(w, spreadHi), levels);
    // The pack works per 128-bit half just as the unpacks did, so the pixels are back in order.
    // The channel mask clears the top byte of blended pixels, and pixels of alpha 0 return to
    // their old value.
    return _mm256_blendv_epi8(_mm256_and_si256(_mm256_packus_epi16(lo, hi), channels), d, _mm256_cmpeq_epi32(a, zero));
}

// TintBytes8 for four pixels, all in one register of 16-bit lanes (a glyph
// row's last four cost half a block).
template <bool kOpaqueColour>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m128i TintBytes4(__m128i n, __m128i d, __m256i levels,
                                                                               __m128i channels, __m256i k16) {
    // Four pixels fill the register as sixteen 16-bit lanes, two pixels per 128-bit half. The
    // shuffle below copies each pixel's alpha lane over its four lanes before the weights are
    // worked out.
    const __m256i n16 = _mm256_cvtepu8_epi16(n);
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                            6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i mixed = TintBytes16(n16, _mm256_cvtepu8_epi16(d),
                                      TintWeight16<kOpaqueColour>(_mm256_shuffle_epi8(n16, spread), k16), levels);
    // Pixels 0-1 are in the low 64 bits of each 128-bit lane after the pack.
    const __m128i packed =
        _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(mixed, mixed), 0x08));
    const __m128i keep = _mm_cmpeq_epi32(_mm_srli_epi32(n, 24), _mm_setzero_si128());
    return _mm_blendv_epi8(_mm_and_si128(packed, channels), d, keep);
}

// The tinted rows of a rectangle with byte channels. Blocks whose alphas
// are all 0 keep their pixels and are not written.
template <bool kOpaqueColour>
__attribute__((target("avx2"))) void TintBytesAvx2(const uint32_t* native, size_t nativeStride, uint8_t* outRow,
                                                   ptrdiff_t outPitch, int32_t width, int32_t height,
                                                   const TintRowRules& rules) {
    const __m256i levels = _mm256_set1_epi64x(static_cast<long long>(rules.mByteLevels));
    const __m256i channels = _mm256_set1_epi32(static_cast<int>(rules.mChannelBytes));
    const __m256i k16 = _mm256_set1_epi16(static_cast<int16_t>(rules.mK));
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // The destination is passed in and not loaded here, because the overlapping group at the end
    // of a row must blend over the pixels as they were before the row's other blocks were stored.
    auto block = [&](const uint32_t* in, uint32_t* out, __m256i d) __attribute__((target("avx2"), always_inline)) {
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        if (!_mm256_testz_si256(n, alphaBits)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                TintBytes8<kOpaqueColour>(n, d, levels, channels, k16));
        }
    };
    // Short rows end in one group of eight or of four (past their blocks),
    // read before anything is written: shared pixels get the same values twice.
    const bool shortRows = width > 8 && width < 32 && width % 8 != 0;
    const bool endInFour = width % 8 <= 4;
    // The source advances in 32-bit words and the destination in bytes, so the two strides must
    // not be swapped or scaled alike.
    for (int32_t row = 0; row < height; ++row, native += nativeStride, outRow += outPitch) {
        uint32_t* out = reinterpret_cast<uint32_t*>(outRow);
        if (shortRows && endInFour) {
            // Loaded before the loop stores anything. Taken afterwards, it would hold pixels
            // already tinted, and the shared ones would be blended twice.
            const __m128i lastTarget = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + width - 4));
            const __m128i lastSource = _mm_loadu_si128(reinterpret_cast<const __m128i*>(native + width - 4));
            for (int32_t i = 0; i + 8 <= width; i += 8) {
                block(native + i, out + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i)));
            }
            if (!_mm_testz_si128(lastSource, _mm256_castsi256_si128(alphaBits))) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + width - 4),
                                 TintBytes4<kOpaqueColour>(lastSource, lastTarget, levels,
                                                           _mm256_castsi256_si128(channels), k16));
            }
            continue;
        }
        if (shortRows) {
            const __m256i lastTarget = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + width - 8));
            for (int32_t i = 0; i + 8 <= width; i += 8) {
                block(native + i, out + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i)));
            }
            // Blends over the saved target. Pixels shared with the block before it get the value
            // they already have.
            block(native + width - 8, out + width - 8, lastTarget);
            continue;
        }
        int32_t i = 0;
        for (; i + 8 <= width; i += 8) {
            block(native + i, out + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i)));
        }
        // The ending for widths below 8 and for long rows with a remainder. The mask keeps loads
        // and stores within the row, so nothing past its last pixel is read or written; unused
        // lanes load as 0 and count as transparent.
        if (i < width) {
            const __m256i lanes = ImageDraw::FirstLanes(width - i);
            const __m256i n = _mm256_maskload_epi32(reinterpret_cast<const int*>(native + i), lanes);
            if (!_mm256_testz_si256(n, alphaBits)) {
                int* target = reinterpret_cast<int*>(out + i);
                _mm256_maskstore_epi32(
                    target, lanes,
                    TintBytes8<kOpaqueColour>(n, _mm256_maskload_epi32(target, lanes), levels, channels, k16));
            }
        }
    }
}

// One row of a tint for grey colours and for layouts whose channels are not whole bytes. It splits
// the width as TintBytesAvx2 does, but stores its blocks even when their alphas are all 0, which
// writes the same pixels back.
__attribute__((target("avx2"))) void TintOverRowAvx2(const uint32_t* native, uint32_t* out, int32_t width,
                                                     const TintRowRules& rules) {
    int32_t i = 0;
    // These widths are left to the shared helper, which is handed the blend as a function of the
    // source and target blocks.
    if (width > 8 && width < 32 && width % 8 != 0) {
        auto tintOver = [&](__m256i n, __m256i d) __attribute__((target("avx2"), always_inline)) {
            return TintOver8(n, d, rules);
        };
        ImageDraw::ShortRowWithOverlappingEnd(native, out, width, tintOver);
        return;
    }
    for (; i + 8 <= width; i += 8) {
        __m256i* target = reinterpret_cast<__m256i*>(out + i);
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(native + i));
        _mm256_storeu_si256(target, TintOver8(n, _mm256_loadu_si256(target), rules));
    }
    if (i < width) {
        const __m256i lanes = ImageDraw::FirstLanes(width - i);
        int* target = reinterpret_cast<int*>(out + i);
        const __m256i n = _mm256_maskload_epi32(reinterpret_cast<const int*>(native + i), lanes);
        _mm256_maskstore_epi32(target, lanes, TintOver8(n, _mm256_maskload_epi32(target, lanes), rules));
    }
}
#endif

}  // namespace

// --- Shared helpers of the surface routines. ---

bool DDImage::LockForDrawing(SurfaceView& view) {
    // On success the surface stays locked and the caller owes one UnlockSurface on each path out.
    // On failure nothing is owed.
    if (!LockSurface()) {
        return false;
    }
    const Platform::PixelFormat& format = m_SurfaceDesc.pixelFormat;
    if ((format.bitCount != 16 && format.bitCount != 32) || m_SurfaceDesc.surface == nullptr) {
        // The lock was already counted, so it has to be given back before the format is refused.
        UnlockSurface();
        return false;
    }
    view = SurfaceView{};
    view.mFirstRow = static_cast<uint8_t*>(m_SurfaceDesc.surface);
    view.mPitch = m_SurfaceDesc.pitch;
    // The view is the smaller of image and surface, so clipping to its bounds keeps writes inside
    // both.
    view.mWidth = std::min(mWidth, static_cast<int32_t>(m_SurfaceDesc.width));
    view.mHeight = std::min(mHeight, static_cast<int32_t>(m_SurfaceDesc.height));
    view.mBitCount = format.bitCount;
    const uint32_t masks[3] = {format.redMask, format.greenMask, format.blueMask};
    for (int c = 0; c < 3; ++c) {
        view.mMask[c] = masks[c];
        // A missing channel keeps the defaults of a fresh view; the bit counts below would give a
        // shift of 32 for a zero mask.
        if (masks[c] != 0) {
            view.mShift[c] = std::countr_zero(masks[c]);
            view.mChannelBits[c] = 32 - std::countl_zero(masks[c]) - view.mShift[c];
        }
    }
    // True when blue is lowest and red highest. The volatile 16-bit routines have that order built
    // into their shifts and are chosen only when it holds.
    view.mUsualOrder = format.blueMask < format.greenMask && format.greenMask < format.redMask;
    return true;
}

const NativeDisplay& DDImage::NativeFormat() const {
    // A display whose bit count is still 0 has no format to offer, so the host's format is used in
    // its place.
    if (m_pDDInterface != nullptr && m_pDDInterface->m_iBitsPerPixel != 0) {
        return *m_pDDInterface;
    }
    return GetHostDisplayFormat();
}

bool DDImage::Is3DOn() const {
    return m_pDDInterface != nullptr && m_pDDInterface->m_bIs3D;
}

bool DDImage::KeepsPictureInMemory() const {
    // The null test stands first because an image without a display has no surface to draw into.
    // The two flags are read as the last analysis left them.
    return m_pDDInterface == nullptr || mHasTransparency || mHasTranslucency || Is3DOn();
}

D3DLayer* DDImage::Layer3D() const {
    // The display's layer pointer may itself be null, so a null result does not prove that this
    // image is not the 3-D draw surface. Callers test IsThe3DDrawSurface first and the layer after
    // it.
    return IsThe3DDrawSurface() ? m_pDDInterface->m_pD3DInterface.get() : nullptr;
}

bool DDImage::BlitSurface(DDImage& source, const Rect& srcRect, const Rect& destRect, const Rect* part) {
    // Both calls may create a surface from the pixels. A translucent picture gets none, and the
    // method then reports false with nothing copied.
    Platform::Surface* target = GetSurface();
    Platform::Surface* from = source.GetSurface();
    if (target == nullptr || from == nullptr) {
        return false;
    }
    const Platform::Rect to = Platform::Rect::FromSize(destRect.mX, destRect.mY, destRect.mWidth, destRect.mHeight);
    const Platform::Rect at = Platform::Rect::FromSize(srcRect.mX, srcRect.mY, srcRect.mWidth, srcRect.mHeight);
    // Transparent pixels are skipped by the source colour key that WritePixelsToSurface set on the
    // source's surface.
    const uint32_t flags = Platform::DDBLT_WAIT | (source.mHasTransparency ? Platform::DDBLT_KEYSRC : 0u);
    // DirectDraw refuses to blit to a locked surface. The depth is left as it is, because the
    // holders still count on their lock, which is taken again below.
    if (m_iLockDepth > 0) {
        target->Unlock();
    }
    bool blitted = false;
    if (part != nullptr) {
        const Platform::Rect parts[] = {Platform::Rect::FromSize(part->mX, part->mY, part->mWidth, part->mHeight)};
        blitted = Platform::Succeeded(target->BltParts(&to, from, &at, flags, parts));
    } else {
        blitted = Platform::Succeeded(target->Blt(&to, from, &at, flags, nullptr));
    }
    // Locking again also refreshes m_SurfaceDesc, as the surface memory may have a different
    // address after the blit.
    if (m_iLockDepth > 0 && Platform::Failed(target->Lock(nullptr, m_SurfaceDesc, Platform::DDLOCK_WAIT))) {
        // Held no longer: the holder's draws must lock again rather than
        // write through the old pointer, and its unlock finds nothing to do.
        m_iLockDepth = 0;
        return false;
    }
    return blitted;
}

// --- Slots. ---

bool DDImage::TryFillPolygon(const Point* points, int32_t numPoints, const Rect* clip, const Color& color,
                             int32_t drawMode, int32_t offsetX, int32_t offsetY, int32_t) {
    D3DLayer* layer = Layer3D();
    // False tells the caller that no polygon was drawn; only the 3-D layer fills polygons here.
    if (layer == nullptr) {
        return false;
    }
    layer->FillPolygon(points, numPoints, clip, color, drawMode, offsetX, offsetY);
    return true;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int32_t drawMode) {
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D()) {
            layer->FillRect(rect, color, drawMode);
        }
        return;
    }
    if (KeepsPictureInMemory()) {
        MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    AnalysePixels();
    // Stays false for a draw mode other than the two below, so the memory copies survive a call
    // that wrote nothing.
    bool drew = false;
    if (drawMode == kDrawModeNormal) {
        drew = SurfaceFillRect(rect, color);
    } else if (drawMode == kDrawModeAdditive) {
        drew = SurfaceFillRectAdditive(rect, color);
    }
    if (drew) {
        // The surface is now newer than the memory copies. If they stayed, GetPixels would return
        // the picture without this fill.
        DeletePixelCopies();
    }
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) {
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D()) {
            layer->DrawLine(x1, y1, x2, y2, color, drawMode);
        }
        return;
    }
    (void)DrawLineWithin(x1, y1, x2, y2, Rect(0, 0, mWidth, mHeight), color, drawMode);
}

bool DDImage::DrawLineWithin(double x1, double y1, double x2, double y2, const Rect& clip, const Color& color,
                             int32_t drawMode) {
    if (IsThe3DDrawSurface()) {
        return false;
    }
    if (KeepsPictureInMemory()) {
        return MemoryImage::DrawLineWithin(x1, y1, x2, y2, clip, color, drawMode);
    }
    // True means the line has been dealt with, including the case where it cannot be walked and
    // nothing is drawn.
    if (!LineIsWalkable(x1, y1, x2, y2)) {
        return true;
    }
    // Lines along an axis become one-pixel-thick rectangles. From (2.5, 4) to (7.2, 4) the left is
    // 2, the width 7 - 2 + 1 = 6 and the height 1, so columns 2 to 7 are filled. A line of a
    // single point passes as horizontal and gives one pixel.
    if (y1 == y2 || x1 == x2) {
        // From the smaller end; the other extent is (int)(difference + 1.0), which is 1 here.
        const bool horizontal = y1 == y2;
        const double fromX = std::min(x1, x2);
        const double fromY = std::min(y1, y2);
        const int32_t left = static_cast<int32_t>(fromX);
        const int32_t top = static_cast<int32_t>(fromY);
        const int32_t width = horizontal ? static_cast<int32_t>(std::max(x1, x2)) - left + 1
                                         : static_cast<int32_t>(std::fabs(x2 - x1) + 1.0);
        const int32_t height = horizontal ? static_cast<int32_t>(std::fabs(y2 - y1) + 1.0)
                                          : static_cast<int32_t>(std::max(y1, y2)) - top + 1;
        // FillRect picks the drawing path again and frees the memory copies itself, so nothing
        // remains to be done here.
        FillRect(Rect(left, top, width, height).Intersection(clip), color, drawMode);
        return true;
    }
    AnalysePixels();
    bool drew = false;
    if (drawMode == kDrawModeNormal) {
        drew = SurfaceDrawLine(x1, y1, x2, y2, clip, color);
    } else if (drawMode == kDrawModeAdditive) {
        drew = SurfaceDrawLineAdditive(x1, y1, x2, y2, clip, color);
    }
    if (drew) {
        DeletePixelCopies();
    }
    return true;
}

void DDImage::DrawLineAntialiased(double x1, double y1, double x2, double y2, const Color& color, int32_t drawMode) {
    if (IsThe3DDrawSurface()) {
        if (D3DLayer* layer = Layer3D()) {
            layer->DrawLine(x1, y1, x2, y2, color, drawMode);
        }
        return;
    }
    if (KeepsPictureInMemory()) {
        // In memory the smoothed line is drawn as a plain one.
        MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (!LineIsWalkable(x1, y1, x2, y2)) {
        return;
    }
    // A line along an axis has no steps to smooth, so it goes to the plain path. This also keeps
    // equal x or y coordinates away from the divisions in SurfaceDrawLineAntialiased.
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    AnalysePixels();
    bool drew = false;
    if (drawMode == kDrawModeNormal) {
        drew = SurfaceDrawLineAntialiased(x1, y1, x2, y2, color);
    } else if (drawMode == kDrawModeAdditive) {
        drew = SurfaceDrawLineAntialiasedAdditive(x1, y1, x2, y2, color);
    }
    if (drew) {
        DeletePixelCopies();
    }
}

void DDImage::FillSpansWithCoverage(const Span* spans, int32_t numSpans, const Color& color, int32_t drawMode,
                                    const uint8_t* coverage, int32_t coverLeft, int32_t coverTop, int32_t coverRowWidth,
                                    int32_t reserved) {
    if (spans == nullptr || coverage == nullptr || numSpans <= 0) {
        return;
    }
    // Without a display there is no surface to lock, so the memory image does the work.
    if (m_pDDInterface == nullptr) {
        MemoryImage::FillSpansWithCoverage(spans, numSpans, color, drawMode, coverage, coverLeft, coverTop,
                                           coverRowWidth, reserved);
        return;
    }
    if (IsThe3DDrawSurface()) {
        // The device has no coverage fill: the spans are drawn into a
        // picture of their bounding box, which is then drawn as an image.
        int64_t left = INT64_MAX;
        // The box starts inside out, so the first span sets all four sides. 64-bit sides keep a
        // span's start plus its width from overflowing; right and bottom are exclusive.
        int64_t top = INT64_MAX;
        int64_t right = INT64_MIN;
        int64_t bottom = INT64_MIN;
        for (int32_t i = 0; i < numSpans; ++i) {
            left = std::min<int64_t>(left, spans[i].mX);
            right = std::max<int64_t>(right, int64_t{spans[i].mX} + spans[i].mWidth);
            top = std::min<int64_t>(top, spans[i].mY);
            bottom = std::max<int64_t>(bottom, int64_t{spans[i].mY} + 1);
        }
        // Rejects an empty box, and one too large for an image, before any memory is taken for it.
        if (right <= left || bottom <= top || !IsValidSize(right - left, bottom - top)) {
            return;
        }
        std::vector<Span> moved(spans, spans + numSpans);
        // Spans and coverage origin move by the same amount, so each pixel meets the same coverage
        // byte. With left = 100 and coverLeft = 98, the span's x becomes 0 and the origin -2, and
        // 0 - (-2) is still column 2.
        for (Span& span : moved) {
            span.mX = static_cast<int32_t>(span.mX - left);
            span.mY = static_cast<int32_t>(span.mY - top);
        }
        const int32_t boxWidth = static_cast<int32_t>(right - left);
        const int32_t boxHeight = static_cast<int32_t>(bottom - top);
        std::unique_ptr<MemoryImage> box = MemoryImage::Create(boxWidth, boxHeight, mHost);
        box->SetAlphaFlags(true, true);
        // The qualified call goes straight to the software version, without virtual dispatch.
        box->MemoryImage::FillSpansWithCoverage(moved.data(), numSpans, color, drawMode, coverage,
                                                static_cast<int32_t>(coverLeft - left),
                                                static_cast<int32_t>(coverTop - top), coverRowWidth, reserved);
        // Drawn in white because the colour is already in the box's pixels; passing it again would
        // tint them twice.
        DrawImage(box.get(), static_cast<int32_t>(left), static_cast<int32_t>(top), Rect(0, 0, boxWidth, boxHeight),
                  Color::White(), drawMode);
        return;
    }
    if (m_bLockDisabled) {
        return;
    }
    SurfaceView view;
    if (!LockForDrawing(view)) {
        return;
    }
    const ColorParts colour = PartsOf(color);
    uint32_t converted[3];
    for (int c = 0; c < 3; ++c) {
        // Brings the 8-bit channel to its place in the surface format: 0xF800 * 128 >> 8 is
        // 0x7C00, and the mask leaves 0x7800.
        converted[c] = ((view.mMask[c] * colour.mChannel[c]) >> 8) & view.mMask[c];
    }
    for (int32_t n = 0; n < numSpans; ++n) {
        const Span& span = spans[n];
        if (span.mY < 0 || span.mY >= view.mHeight) {
            continue;
        }
        const int64_t first = std::max<int64_t>(span.mX, 0);
        const int64_t end = std::min<int64_t>(int64_t{span.mX} + span.mWidth, view.mWidth);
        // An offset such that adding x gives the index of the coverage byte. It may be negative on
        // its own. The array has to hold a byte for each on-surface pixel of the spans, since only
        // the surface bounds are checked here.
        const int64_t coverRow = (int64_t{span.mY} - coverTop) * coverRowWidth - coverLeft;
        for (int64_t x = first; x < end; ++x) {
            // Adding 1 to the coverage lets full coverage pass the alpha on unchanged: 256 * 255
            // >> 8 = 255. Coverage 0 gives weight 0, which keeps the pixel's colour.
            const uint32_t weight = ((coverage[coverRow + x] + 1u) * colour.mAlpha) >> 8;
            UpdatePixel(view, x, span.mY, [&](uint32_t d) {
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t m = view.mMask[c];
                    out |= ((converted[c] * weight + (d & m) * (256 - weight)) >> 8) & m;
                }
                return out;
            });
        }
    }
    UnlockSurface();
    DeletePixelCopies();
}

void DDImage::DrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color, int32_t drawMode) {
    if (image != nullptr) {
        image->mDrawn = true;
    }
    // Must precede the tests below, which choose the drawing path from the transparency flags.
    AnalysePixels();
    if (IsThe3DDrawSurface()) {
        auto* surfaceSource = AsSurface(image);
        // A copy between surfaces fits only an untinted normal draw. Translucent sources are kept
        // out because a colour key can show or hide a pixel but not blend it.
        if (surfaceSource != nullptr && surfaceSource->m_pSurface && drawMode == kDrawModeNormal && color.IsWhite()) {
            surfaceSource->AnalysePixels();
            if (!surfaceSource->mHasTranslucency) {
                BlitSurface(*surfaceSource, srcRect, Rect(x, y, srcRect.mWidth, srcRect.mHeight));
                return;
            }
        }
        auto* source = AsMemory(image);
        D3DLayer* layer = Layer3D();
        if (source != nullptr && layer != nullptr) {
            layer->DrawImage(source, static_cast<float>(x), static_cast<float>(y), srcRect, color, drawMode, false);
        }
        return;
    }
    const bool cursorArea = m_pDDInterface != nullptr && (this == m_pDDInterface->m_pOldCursorAreaImage.get() ||
                                                          this == m_pDDInterface->m_pNewCursorAreaImage.get());
    // The rule of KeepsPictureInMemory with one exception: the two cursor-area images draw into
    // their own surfaces even while the display uses the 3-D device.
    if (m_pDDInterface == nullptr || mHasTransparency || mHasTranslucency || (Is3DOn() && !cursorArea)) {
        MemoryImage::DrawImage(image, x, y, srcRect, color, drawMode);
        return;
    }
    bool drew = false;
    if (drawMode == kDrawModeNormal) {
        drew = SurfaceDrawImage(image, x, y, srcRect, color);
    } else if (drawMode == kDrawModeAdditive) {
        drew = SurfaceDrawImageAdditive(image, x, y, srcRect, color);
    }
    if (drew) {
        DeletePixelCopies();
    }
}

void DDImage::DrawImageMirrored(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                                int32_t drawMode) {
    if (image != nullptr) {
        image->mDrawn = true;
    }
    if (m_pDDInterface == nullptr) {
        return;  // A memory image draws no mirrored images.
    }
    AnalysePixels();
    if (IsThe3DDrawSurface()) {
        auto* source = AsMemory(image);
        D3DLayer* layer = Layer3D();
        if (source != nullptr && layer != nullptr) {
            layer->DrawImageMirrored(source, static_cast<float>(x), static_cast<float>(y), srcRect, color, drawMode);
        }
        return;
    }
    bool drew = false;
    if (drawMode == kDrawModeNormal) {
        drew = SurfaceDrawImageMirrored(image, x, y, srcRect, color);
    } else if (drawMode == kDrawModeAdditive) {
        drew = SurfaceDrawImageMirroredAdditive(image, x, y, srcRect, color);
    }
    if (drew) {
        DeletePixelCopies();
    }
}

// --- Surface routines. ---

bool DDImage::SurfaceFillRect(const Rect& rect, const Color& color) {
    SurfaceView view;
    if (m_bLockDisabled || !LockForDrawing(view)) {
        return false;
    }
    const Rect area = rect.Intersection(view.Bounds());
    const ColorParts colour = PartsOf(color);
    const uint32_t a = colour.mAlpha;
    const bool sixteen = view.mBitCount == 16;
    if (a == 255) {
        uint32_t value = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = view.mMask[c];
            // In 16-bit formats the channel is raised by 1, so 255 becomes 256 and 0xF800 * 256 >>
            // 8 yields the full 0xF800. The 32-bit case takes the channel as it is; merging the
            // two expressions would change the pixels of one format.
            value |= ((m * (sixteen ? colour.mChannel[c] + 1 : colour.mChannel[c])) >> 8) & m;
        }
        FillArea(view, area, value);
    } else {
        uint32_t solid = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = view.mMask[c];
            // The colour's share is worked out once, outside the pixel loop. For alpha 128 and
            // channel 200, (25600 + 128) >> 8 = 100; under the mask 0xF800 that becomes 0x6000, or
            // 12 of 31.
            const uint32_t scaled = (a * colour.mChannel[c] + (sixteen ? 128 : 127)) >> 8;
            solid += ((m * (scaled + 1)) >> 8) & m;
        }
        if (sixteen) {
            UpdateArea(view, area, [&](uint32_t d) {
                uint32_t out = solid;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t m = view.mMask[c];
                    // Adding m before the shift rounds the destination share up a little. At alpha
                    // 0 it falls below the channel and is masked away, so the pixel keeps its
                    // value.
                    out += (((d & m) * (256 - a) + m) >> 8) & m;
                }
                return out;
            });
        } else {
#if defined(__SSE2__) && defined(__x86_64__)
            // FadeRow is taken only for channels that are whole bytes and processors with AVX2;
            // other 32-bit surfaces use the loop below. This branch returns on its own and so
            // needs its own unlock.
            if (HasEightBitChannels(view) && ImageDraw::ActiveSimd() >= ImageDraw::SimdLevel::Avx2) {
                for (int32_t row = 0; row < area.mHeight; ++row) {
                    ImageDraw::FadeRow(RowOf<uint32_t>(view, area.mY + row) + area.mX, area.mWidth, solid, a);
                }
                UnlockSurface();
                return true;
            }
#endif
            UpdateArea(view, area, [&](uint32_t d) {
                uint32_t out = solid;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t m = view.mMask[c];
                    out += (((d & m) * (256 - a)) >> 8) & m;
                }
                return out;
            });
        }
    }
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceFillRectAdditive(const Rect& rect, const Color& color) {
    SurfaceView view;
    if (m_bLockDisabled || !LockForDrawing(view)) {
        return false;
    }
    const ColorParts colour = PartsOf(color);
    // The rectangle is cut to the view first, as UpdateArea does no checking.
    UpdateArea(view, rect.Intersection(view.Bounds()), [&](uint32_t d) { return AddLevels(view, colour, d); });
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceDrawLine(double x1, double y1, double x2, double y2, const Rect& clip, const Color& color) {
    SurfaceView view;
    if (!LineIsWalkable(x1, y1, x2, y2) || m_bLockDisabled || !LockForDrawing(view)) {
        return false;
    }
    const ColorParts colour = PartsOf(color);
    const uint32_t a = colour.mAlpha;
    uint32_t solid = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t m = view.mMask[c];
        const uint32_t value = a == 255 ? colour.mChannel[c] : (a * colour.mChannel[c] + 128) >> 8;
        // Half a mask is added before the shift to round to the nearest step. This is not the
        // rounding of SurfaceFillRect, so the two routines should not share one formula.
        solid += (((m >> 1) + m * value) >> 8) & m;
    }
    // The line is walked from end to end and tested against the clip pixel by pixel. Cutting its
    // ends beforehand would restart the fractional steps and could move the visible pixels.
    WalkLine(x1, y1, x2, y2, true, [&](int64_t x, int64_t y) {
        if (!Within(clip, x, y)) {
            return;
        }
        UpdatePixel(view, x, y, [&](uint32_t d) {
            if (a == 255) {
                return solid;
            }
            uint32_t out = solid;
            for (int c = 0; c < 3; ++c) {
                const uint32_t m = view.mMask[c];
                // The destination share uses the same half-mask rounding as the solid part, and
                // both are sums of masked fields, so they can simply be added.
                out += (((m >> 1) + (256 - a) * (d & m)) >> 8) & m;
            }
            return out;
        });
    });
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Rect& clip,
                                      const Color& color) {
    SurfaceView view;
    if (!LineIsWalkable(x1, y1, x2, y2) || m_bLockDisabled || !LockForDrawing(view)) {
        return false;
    }
    const ColorParts colour = PartsOf(color);
    // The 32-bit walk starts without the fractional part of the start point.
    WalkLine(x1, y1, x2, y2, view.mBitCount != 32, [&](int64_t x, int64_t y) {
        // Each walked pixel passes two tests: the caller's clip here and the surface bounds inside
        // UpdatePixel.
        if (Within(clip, x, y)) {
            UpdatePixel(view, x, y, [&](uint32_t d) { return AddLevels(view, colour, d); });
        }
    });
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceDrawLineAntialiased(double x1, double y1, double x2, double y2, const Color& color) {
    SurfaceView view;
    if (!LineIsWalkable(x1, y1, x2, y2) || !LockForDrawing(view)) {
        return false;
    }
    const ColorParts colour = PartsOf(color);
    uint32_t converted = 0;
    for (int c = 0; c < 3; ++c) {
        converted |= ((view.mMask[c] * colour.mChannel[c]) >> 8) & view.mMask[c];
    }
    // The mask matters only for 5-6-5 and 5-5-5 surfaces. Other layouts get the second value as
    // well, but plot does not use it there.
    const uint32_t spreadMask = view.Is565() ? kSpread565 : kSpread555;
    const uint32_t spreadColour = Spread(converted, spreadMask);
    auto plot = [&](int64_t x, int64_t y, uint32_t coverage) {
        // Combines the coverage with the colour's alpha: 255 at alpha 128 gives 129 * 255 >> 8 =
        // 128. An opaque colour uses the coverage directly.
        const uint32_t v = colour.mAlpha < 255 ? ((colour.mAlpha + 1) * coverage) >> 8 : coverage;
        UpdatePixel(view, x, y, [&](uint32_t d) -> uint32_t {
            if (view.mBitCount == 32) {
                return ((((converted & 0xFF00FFu) * v + (d & 0xFF00FFu) * (256 - v)) >> 8) & 0xFF00FFu) |
                       ((((converted & 0xFF00u) * v + (d & 0xFF00u) * (256 - v)) >> 8) & 0xFF00u);
            }
            if (view.Is565() || view.Is555()) {
                // The two five-bit weights add up to 32 at most, for example 16 and 16 for v = 128
                // or 12 and 19 for v = 100, so the folded halves can be added without one channel
                // spilling into the next.
                return Fold(((spreadColour * (v >> 3)) >> 5) & spreadMask) +
                       Fold(((Spread(d, spreadMask) * ((256 - v) >> 3)) >> 5) & spreadMask);
            }
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t m = view.mMask[c];
                out += (((converted & m) * v + (d & m) * (256 - v)) >> 8) & m;
            }
            return out;
        });
    };

    // Downwards, from the end with the smaller y.
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t startX = static_cast<int64_t>(x1);
    const int64_t startY = static_cast<int64_t>(y1);
    const int64_t endX = static_cast<int64_t>(x2);
    const int64_t endY = static_cast<int64_t>(y2);
    const int64_t xDir = x2 >= x1 ? 1 : -1;
    const int64_t dx = std::llabs(endX - startX);
    const int64_t dy = endY - startY;
    const double fracX = std::fabs(x1 - std::trunc(x1));
    const double fracY = std::fabs(y1 - std::trunc(y1));
    // The accumulator is the 16-bit fractional distance from the pixel being walked. Lines
    // starting on whole coordinates begin at 0, and their first pixel gets the full 255.
    uint32_t accumulator = static_cast<uint32_t>(fracY * fracX * 65536.0) & 0xFFFFu;
    plot(startX, startY, 255 - (accumulator >> 8));
    int64_t x = startX;
    int64_t y = startY;
    // Steep lines advance y at each step. From (0, 0) to (2, 8) the increment is 0.25 * 65536 =
    // 16384: row 1 gives 191 to column 0 and 64 to column 1, and on the fourth step the
    // accumulator overflows and x moves on. The loop makes dy - 1 steps, as both end pixels are
    // plotted apart.
    if (dx < dy) {
        const uint32_t increment = static_cast<uint32_t>(std::fabs(x2 - x1) / (y2 - y1) * 65536.0);
        for (int64_t step = 0; step < dy - 1; ++step) {
            accumulator += increment;
            if (accumulator > 0xFFFF) {
                x += xDir;
                accumulator &= 0xFFFF;
            }
            ++y;
            const uint32_t w = (accumulator >> 8) & 0xFF;
            plot(x, y, 255 - w);
            // The neighbour in the direction of travel gets the rest of the coverage, so the pair
            // shares 255. It may lie off the surface; UpdatePixel ignores it then.
            plot(x + xDir, y, w);
        }
    } else {
        // The mirror case of the steep branch, with x advancing and y following. The division
        // needs x1 and x2 to differ, which DrawLineAntialiased ensures before it calls.
        const uint32_t increment = static_cast<uint32_t>((y2 - y1) / std::fabs(x2 - x1) * 65536.0);
        for (int64_t step = 0; step < dx - 1; ++step) {
            accumulator += increment;
            if (accumulator > 0xFFFF) {
                ++y;
                accumulator &= 0xFFFF;
            }
            x += xDir;
            const uint32_t w = (accumulator >> 8) & 0xFF;
            plot(x, y, 255 - w);
            plot(x, y + 1, w);
        }
    }
    // The end pixel takes the coverage left in the accumulator after the last step.
    plot(endX, endY, 255 - ((accumulator >> 8) & 0xFF));
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceDrawLineAntialiasedAdditive(double, double, double, double, const Color&) {
    // Reporting false makes DrawLineAntialiased keep the memory copies, as the surface was not
    // written.
    return false;
}

bool DDImage::SurfaceDrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color) {
    auto* source = AsMemory(image);
    if (m_bLockDisabled || source == nullptr) {
        return false;
    }
    source->mDrawn = true;
    // The source's flags must be current before the choice between copying and blending below.
    source->AnalysePixels();
    const bool white = color.IsWhite();
    auto* surfaceSource = AsSurface(source);
    const bool sourceOnSurface = surfaceSource != nullptr && surfaceSource->m_pSurface;
    // A volatile picture changes every frame: it is blended straight from its
    // pixels rather than through copies that would be rebuilt each time.
    const bool volatileSource = source->mVolatile && !sourceOnSurface && white;
    // Tinted or translucent draws need blending and go through the run tables. What stays is
    // either a volatile source or a plain white copy.
    if (!volatileSource && (!white || source->mHasTranslucency)) {
        return SurfaceDrawImageRuns(image, x, y, srcRect, color, false, false);
    }
    if (volatileSource) {
        SurfaceView view;
        if (!LockForDrawing(view)) {
            return false;
        }
        Placement place;
        const ImageDraw::SourceView pixels = ImageDraw::ViewOf(*source);
        // If nothing lands on the surface the draw is skipped, yet the method unlocks and returns
        // true.
        if (!pixels.IsEmpty() && PlaceCopy(srcRect, *source, x, y, view.Bounds(), false, place)) {
            const size_t stride = static_cast<size_t>(source->mWidth);
            ImageDraw::WithFetch(pixels, [&](auto fetch) {
                // The two packed routines assume red on top and blue at the bottom, so unusual
                // channel orders take the general blend even at 5-6-5 or 5-5-5 widths.
                if (view.mBitCount == 16 && view.mUsualOrder && view.Is565()) {
                    BlendStraight<uint16_t>(view, fetch, stride, place, Volatile565);
                } else if (view.mBitCount == 16 && view.mUsualOrder && view.Is555()) {
                    BlendStraight<uint16_t>(view, fetch, stride, place, Volatile555);
                } else if (view.IsXrgb8888()) {
                    BlendStraight<uint32_t>(view, fetch, stride, place, Volatile32);
                } else {
                    const bool sixteen = view.mBitCount == 16;
                    auto blend = [&](uint32_t s, uint32_t d) {
                        const uint32_t a = s >> 24;
                        uint32_t out = 0;
                        for (int c = 0; c < 3; ++c) {
                            const uint32_t m = view.mMask[c];
                            const uint32_t xa = SourceChannel(s, c) * a;
                            // The order of operations avoids overflow. A 16-bit mask times 255 *
                            // 255 stays below 2^32, so it can be divided last and keep its
                            // precision. A mask such as 0xFF0000 would overflow, so there the
                            // product of channel and alpha is reduced first.
                            const uint32_t added = sixteen ? (m * xa) / 256 : m * (xa / 256);
                            out += (((d & m) * (256 - a) + added + (m >> 1)) >> 8) & m;
                        }
                        return out;
                    };
                    if (sixteen) {
                        BlendStraight<uint16_t>(view, fetch, stride, place, blend);
                    } else {
                        BlendStraight<uint32_t>(view, fetch, stride, place, blend);
                    }
                }
            });
        }
        UnlockSurface();
        return true;
    }

    // White and no translucent pixels: a copy.
    if (sourceOnSurface) {
        uint32_t ourCaps = 0;
        uint32_t theirCaps = 0;
        // Creates this image's surface when it is missing; a null result ends in the false return
        // below.
        Platform::Surface* ours = GetSurface();
        // A blit from video memory to a system-memory surface is passed over, and such a copy goes
        // through the native words further down.
        const bool downFromVideo = ours != nullptr && Platform::Succeeded(ours->GetCaps(ourCaps)) &&
                                   Platform::Succeeded(surfaceSource->m_pSurface->GetCaps(theirCaps)) &&
                                   (ourCaps & Platform::DDSCAPS_SYSTEMMEMORY) != 0 &&
                                   (theirCaps & Platform::DDSCAPS_VIDEOMEMORY) != 0;
        if (!downFromVideo) {
            // The blit needs rectangles inside both surfaces.
            Placement place;
            if (ours == nullptr || !PlaceCopy(srcRect, *source, x, y, Rect(0, 0, mWidth, mHeight), false, place)) {
                return false;
            }
            // Both rectangles have the same size after PlaceCopy, so nothing is stretched. False
            // from the blit keeps this image's memory copies.
            return BlitSurface(*surfaceSource, Rect(place.mSrcX, place.mSrcY, place.mWidth, place.mHeight),
                               Rect(place.mDestX, place.mDestY, place.mWidth, place.mHeight));
        }
    }

    SurfaceView view;
    if (!LockForDrawing(view)) {
        return false;
    }
    NativeSource native;
    native.mNative = source->GetNativeBits(NativeFormat());
    native.mRuns = source->GetRunLengthAlpha();
    native.mIndices = source->mColorIndices ? source->mColorIndices.get() : nullptr;
    native.mStride = static_cast<size_t>(source->mWidth);
    Placement place;
    // Missing native words or runs, or an empty placement, skip the copy, but the lock below is
    // still given back.
    if (native.mNative != nullptr && native.mRuns != nullptr &&
        PlaceCopy(srcRect, *source, x, y, view.Bounds(), false, place)) {
        const bool keyed = source->mHasTransparency;
        WithWords(native, [&](auto words) {
            WithPixelType(view, [&](auto pixelType) {
                using Pixel = decltype(pixelType);
                for (int32_t row = 0; row < place.mHeight; ++row) {
                    const size_t rowStart =
                        static_cast<size_t>(place.mSrcY + row) * native.mStride + static_cast<size_t>(place.mSrcX);
                    Pixel* out = RowOf<Pixel>(view, place.mDestY + row) + place.mDestX;
                    int32_t i = 0;
                    while (i < place.mWidth) {
                        // Without translucent pixels a run is wholly visible or wholly keyed out.
                        const size_t at = rowStart + static_cast<size_t>(i);
                        // Without transparent pixels the whole rest of the row is one run and the
                        // table is not consulted.
                        const int32_t count =
                            keyed ? std::min<int32_t>(std::max<int32_t>(native.mRuns[at], 1), place.mWidth - i)
                                  : place.mWidth - i;
                        // The first word speaks for its run. Keyed-out runs are stepped over,
                        // leaving the destination as it was.
                        if (!keyed || (words(at) >> 24) != 0) {
                            CopyRun(out + i, words, at, count);
                        }
                        i += count;
                    }
                }
            });
        });
    }
    UnlockSurface();
    return true;
}

bool DDImage::SurfaceDrawImageAdditive(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color) {
    return SurfaceDrawImageRuns(image, x, y, srcRect, color, true, false);
}

bool DDImage::SurfaceDrawImageMirrored(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color) {
    return SurfaceDrawImageRuns(image, x, y, srcRect, color, false, true);
}

bool DDImage::SurfaceDrawImageMirroredAdditive(Image* image, int32_t x, int32_t y, const Rect& srcRect,
                                               const Color& color) {
    return SurfaceDrawImageRuns(image, x, y, srcRect, color, true, true);
}

bool DDImage::SurfaceDrawImageRuns(Image* image, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                                   bool additive, bool mirrored) {
    auto* source = AsMemory(image);
    // Tested before the lock, so the refusal needs no unlock.
    if (m_bLockDisabled || source == nullptr) {
        return false;
    }
    source->mDrawn = true;
    source->AnalysePixels();
    SurfaceView view;
    if (!LockForDrawing(view)) {
        return false;
    }
    // The source's copies are read after the lock: making this image's
    // surface may rebuild them when the source is this image.
    NativeSource native;
    native.mNative = source->GetNativeBits(NativeFormat());
    native.mIndices = source->mColorIndices ? source->mColorIndices.get() : nullptr;
    native.mStride = static_cast<size_t>(source->mWidth);
#if defined(__SSE2__) && defined(__x86_64__)
    // The white and tinted draws of 32-bit pixels a row at a time: the same
    // per-pixel rules as the run walks below (the runs class the same
    // words), so no run table is looked at. Taken before anything else is
    // worked out: small glyphs pay for every step.
    const bool white = color.IsWhite();
    // The additive rows work on whole bytes and so demand 8-bit channels, whereas the plain white
    // rows ask for 32-bit pixels only. Tinted additive draws have no row version and go to the run
    // walk.
    const bool rowWhite = white && (additive ? HasEightBitChannels(view) : view.mBitCount == 32);
    const bool rowTinted = !white && !additive && view.mBitCount == 32;
    // The row routines read consecutive native words forwards, which rules out palettized sources
    // and mirrored draws.
    if (!mirrored && (rowWhite || rowTinted) && native.mIndices == nullptr && native.mNative != nullptr &&
        ImageDraw::ActiveSimd() >= ImageDraw::SimdLevel::Avx2) {
        Placement place;
        if (!PlaceCopy(srcRect, *source, x, y, view.Bounds(), false, place)) {
            UnlockSurface();
            return true;
        }
        // The pointers are moved to the first visible pixel here, so the row routines need no
        // offsets. The destination becomes a byte pointer because its pitch is in bytes.
        const uint32_t* in = native.mNative + static_cast<size_t>(place.mSrcY) * native.mStride +
                             static_cast<size_t>(place.mSrcX);
        uint8_t* out = reinterpret_cast<uint8_t*>(RowOf<uint32_t>(view, place.mDestY) + place.mDestX);
        const size_t inStride = native.mStride;
        const ptrdiff_t outPitch = view.mPitch;
        const int32_t width = place.mWidth;
        if (rowWhite) {
            const auto rows = additive ? ImageDraw::NativeAddRows : ImageDraw::NativeOverRows;
            rows(in, inStride, out, outPitch, width, place.mHeight);
            UnlockSurface();
            return true;
        }
        const ColorParts colour = PartsOf(color);
        // The two empty braces stand for the masks and levels, filled in by the loop below.
        // ByteLevels has to run after that loop, as it reads them.
        TintRowRules rules{colour.mGrey, colour.mAlpha == 255, colour.mAlpha, {}, {}};
        for (int c = 0; c < 3; ++c) {
            rules.mMask[c] = view.mMask[c];
            rules.mLevel[c] = colour.mLevel[c];
        }
        ByteLevels(rules);
        // Coloured text on byte channels (the common case) in one call; grey
        // and other layouts a row at a time.
        if (rules.mByteChannels) {
            // Fixing the opaque-colour case as a template argument lets the weights drop the
            // multiplication by alpha for the whole rectangle.
            const auto rows = rules.mScaleOpaque ? TintBytesAvx2<true> : TintBytesAvx2<false>;
            rows(in, inStride, out, outPitch, width, place.mHeight, rules);
            UnlockSurface();
            return true;
        }
        for (int32_t left = place.mHeight; left > 0; --left, in += inStride, out += outPitch) {
            TintOverRowAvx2(in, reinterpret_cast<uint32_t*>(out), width, rules);
        }
        UnlockSurface();
        return true;
    }
#endif
    // The run table is asked for only now, as the row routines above do without it. The additive
    // one depends on the display format, because it classes pixels by their native colour.
    native.mRuns = additive ? source->GetRunLengthAdditive(NativeFormat()) : source->GetRunLengthAlpha();
    Placement place;
    // Nothing to draw still counts as handled, but each way out after the lock has to release it.
    if (native.mNative == nullptr || native.mRuns == nullptr ||
        !PlaceCopy(srcRect, *source, x, y, view.Bounds(), mirrored, place)) {
        UnlockSurface();
        return true;
    }
    // A mirrored placement starts at its rightmost column, so the walk goes left.
    const int32_t step = mirrored ? -1 : 1;
    const ColorParts colour = PartsOf(color);
    const bool spread = view.Is565() || view.Is555();
    const uint32_t spreadMask = view.Is565() ? kSpread565 : kSpread555;
    const bool eightBitChannels = HasEightBitChannels(view);
    // The nested generic lambdas compile one walk for each pairing of word lookup, pixel type and
    // rule. All choices are settled before the first row, so the inner loops make none of them.
    WithWords(native, [&](auto words) {
        WithPixelType(view, [&](auto pixelType) {
            using Pixel = decltype(pixelType);
            auto add = [&](const auto& rules) { WalkAdditiveRuns<Pixel>(view, words, native, place, step, rules); };
            auto walk = [&](const auto& rules) { WalkAlphaRuns<Pixel>(view, words, native, place, step, rules); };
            if (additive) {
                // The tint is tested first because the two white rules ignore the colour's levels.
                // Byte channels then take the carry trick, and other layouts saturate channel by
                // channel.
                if (!colour.mWhite) {
                    add(AddTinted{&view, colour.mLevel});
                } else if (eightBitChannels) {
                    add(AddWhite8888{});
                } else {
                    add(AddWhite{&view});
                }
                return;
            }
            if (colour.mWhite) {
                // Any 32-bit layout takes this rule, whereas 16-bit layouts need a known spread
                // mask or go through their channel masks.
                if (view.mBitCount == 32) {
                    walk(WhiteOver32{});
                } else if (spread) {
                    walk(WhiteOverSpread{spreadMask});
                } else {
                    walk(WhiteOverChannels{&view});
                }
                return;
            }
            // The second field tells the rules to scale opaque pixels without any destination
            // share, which is right only when the colour itself is opaque.
            const TintBase tint{colour.mAlpha, colour.mAlpha == 255};
            if (colour.mGrey && spread) {
                // Red and blue bits of the native word, which stay in the lower half when the word
                // is spread: 0xF81F in 5-6-5, 0x7C1F in 5-5-5.
                const uint32_t low = view.Is565() ? 0xF81Fu : 0x7C1Fu;
                walk(GreyOverSpread{tint, spreadMask, low, colour.mLevel[0]});
            } else if (colour.mGrey && view.mBitCount == 32) {
                walk(GreyOver32{tint, colour.mLevel[0]});
            } else {
                // Takes the rest: colours with unequal levels in any layout, and grey ones on
                // 16-bit layouts other than the two packed kinds.
                walk(TintOverChannels{tint, &view, colour.mLevel});
            }
        });
    });
    UnlockSurface();
    return true;
}

}  // namespace Glim
