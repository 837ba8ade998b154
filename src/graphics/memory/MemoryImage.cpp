/*
 * Stores one picture in several interchangeable forms: 32-bit pixels, a 256-colour table with
 * indices, a premultiplied copy in screen format, and a texture held by the host. GetPixels
 * rebuilds the plain pixels from whichever form is left, which lets PurgeBits and MakePalettized
 * free them. The native copy and the run-length tables are caches built on first request. Code
 * that writes through the pixel pointer has to call PixelsChanged afterwards, or those caches and
 * the alpha flags keep describing the old picture.
 */
#include "graphics/memory/MemoryImage.h"

#include <algorithm>
#include <cstring>

#include "graphics/memory/ImageHost.h"

namespace Glim {

namespace {

// Shifts right by a positive amount, left by a negative one.
constexpr uint32_t ShiftRight(uint32_t value, int32_t shift) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such shifts give 0 here.
    if (shift >= 32 || shift <= -32) {
        return 0;
    }
    return shift >= 0 ? value >> shift : value << -shift;
}

// A 32-bit pixel in the screen format, premultiplied by (alpha + 1) / 256 and
// with the alpha byte kept in bits 24-31.
uint32_t ToNative(uint32_t pixel, const NativeDisplay& d) {
    const uint32_t a1 = (pixel >> 24) + 1;
    const uint32_t b = pixel & 0xFF;
    const uint32_t g = (pixel >> 8) & 0xFF;
    const uint32_t r = (pixel >> 16) & 0xFF;
    // Each channel is scaled, moved to its place and masked, which cuts the bits below the
    // channel. With an 8-bit red at shift 16, 0x80FF0000 has a1 = 129, and 255 * 129 / 256 leaves
    // 0x80, so the word is 0x80800000.
    const uint32_t blue = ShiftRight((b * a1) >> 8, 8 - d.m_iBlueWidth - d.m_iBlueShift) & d.m_iBlueMask;
    const uint32_t green = ShiftRight(((g << 8) * a1) >> 8, 16 - d.m_iGreenWidth - d.m_iGreenShift) & d.m_iGreenMask;
    const uint32_t red = ShiftRight(((r << 16) * a1) >> 8, 24 - d.m_iRedWidth - d.m_iRedShift) & d.m_iRedMask;
    return red | green | blue | (pixel & 0xFF000000u);
}

// The way back: undoes the premultiplication (losing precision at low alpha).
uint32_t FromNative(uint32_t word, const NativeDisplay& d) {
    const uint64_t a1 = (word >> 24) + 1;
    auto channel = [&](uint32_t mask, int32_t shift, int32_t bits) -> uint32_t {
        // The mask cuts the remainder of the division out of the bits below the channel. With an
        // 8-bit red at shift 16, 0x80800000 comes back as red 254, not 255. A full 5-bit channel
        // comes back as 248, because the low bits are not filled in.
        const uint64_t unpremultiplied = (uint64_t{word & mask} * 256) / a1;
        const uint64_t value = ((mask & unpremultiplied) * 256) >> (shift + bits);
        return static_cast<uint32_t>(value & 0xFF);
    };
    return (word & 0xFF000000u) | (channel(d.m_iRedMask, d.m_iRedShift, d.m_iRedWidth) << 16) |
           (channel(d.m_iGreenMask, d.m_iGreenShift, d.m_iGreenWidth) << 8) |
           channel(d.m_iBlueMask, d.m_iBlueShift, d.m_iBlueWidth);
}

// Turns one class byte per pixel into run lengths along each row: the number
// of pixels from each one to the end of its run, capped at 255.
void ClassesToRuns(uint8_t* bytes, int32_t width, int32_t height) {
    // Works in place from right to left, so each class is read before its byte is overwritten.
    // Classes A A B become 2 1 1; the classes themselves are lost. The width must be at least 1,
    // since the last byte of each row is touched first.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bytes + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t runClass = row[width - 1];
        uint32_t run = 1;
        row[width - 1] = 1;
        for (int32_t x = width - 2; x >= 0; --x) {
            const uint8_t pixelClass = row[x];
            run = pixelClass == runClass ? run + 1 : 1;
            runClass = pixelClass;
            // Only the stored byte is capped; run goes on counting. In a row of 300 equal pixels
            // the first 46 bytes are 255, then they fall from 254 to 1.
            row[x] = static_cast<uint8_t>(run < 255 ? run : 255);
        }
    }
}

constexpr uint8_t AlphaClass(uint32_t alpha) {
    return alpha == 0 ? kRunTransparent : (alpha == 255 ? kRunOpaque : kRunTranslucent);
}

// The flags of the alpha scan: bit 0 some alpha is 0, bit 1 some alpha is
// strictly between 0 and 255.
constexpr uint8_t kAlphaTransparentBit = 1;
constexpr uint8_t kAlphaTranslucentBit = 2;
constexpr uint8_t kAlphaBothBits = 3;

struct AlphaScanTable {
    uint8_t mBits[256];
    constexpr AlphaScanTable() : mBits() {
        for (int a = 0; a < 256; ++a) {
            mBits[a] = a == 0 ? kAlphaTransparentBit : (a == 255 ? 0 : kAlphaTranslucentBit);
        }
    }
};
constexpr AlphaScanTable kAlphaScan;

// ORs the table bits of the alpha bytes together. The result is 0 when all alphas are 255, and
// also when count is 0.
uint8_t ScanAlpha(const uint32_t* words, size_t count) {
    uint8_t found = 0;
    size_t i = 0;
    // Blocks of 32, stopping as soon as both flags are known.
    for (; i + 32 <= count && found != kAlphaBothBits; i += 32) {
        for (size_t k = 0; k < 32; ++k) {
            found |= kAlphaScan.mBits[words[i + k] >> 24];
        }
    }
    for (; i < count && found != kAlphaBothBits; ++i) {
        found |= kAlphaScan.mBits[words[i] >> 24];
    }
    return found;
}

// An absent array stays absent in the copy, so the copy holds the same forms as its source.
template <typename T>
std::unique_ptr<T[]> CopyArray(const std::unique_ptr<T[]>& from, size_t count) {
    if (!from) {
        return nullptr;
    }
    auto to = std::make_unique_for_overwrite<T[]>(count);
    std::memcpy(to.get(), from.get(), count * sizeof(T));
    return to;
}

}  // namespace

uint32_t ToNativePixel(uint32_t pixel, const NativeDisplay& display) {
    return ToNative(pixel, display);
}

uint32_t FromNativePixel(uint32_t word, const NativeDisplay& display) {
    return FromNative(word, display);
}

bool MemoryImage::IsValidSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > kMaxPixelCount || height > kMaxPixelCount) {
        return false;
    }
    // Dividing instead of multiplying keeps the test free of overflow, and the check for width 0
    // prevents a division by zero. A size with one side 0 is valid and has no pixels.
    return width == 0 || height <= kMaxPixelCount / width;
}

MemoryImage::MemoryImage() : MemoryImage(GetImageHost()) {}

// The host is kept in the image, so the destructor unregisters from the same host even if
// SetImageHost has been called since. A null host means no registration.
MemoryImage::MemoryImage(ImageHost* host) : mHost(host) {
    if (mHost != nullptr) {
        mHost->AddImage(this);
    }
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      mChangeCount(other.mChangeCount),
      mTextureFlags(other.mTextureFlags),
      mFlagsGiven(other.mFlagsGiven),
      mHasTransparency(other.mHasTransparency),
      mHasTranslucency(other.mHasTranslucency),
      mVolatile(other.mVolatile),
      mPurgePixels(other.mPurgePixels),
      mWantPalette(other.mWantPalette),
      mPixelsChanged(other.mPixelsChanged),
      mHost(other.mHost) {
    const size_t count = other.PixelCount();
    // A purged source gets its pixels back for the copy and loses them again
    // afterwards, so it ends in the form it had.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    // A palettized source needs no expansion: its table and indices are copied as they are, and
    // GetPixels would have thrown them away.
    const bool madePixels = !other.mPixels && !other.mColorTable;
    if (madePixels) {
        source.GetPixels();
    }
    if (other.mPixels) {
        // The extra word is the guard word behind the last pixel.
        mPixels = CopyArray(other.mPixels, count + 1);
    }
    if (madePixels) {
        source.mPixels.reset();
    }
    mColorTable = CopyArray(other.mColorTable, 256);
    mColorIndices = CopyArray(other.mColorIndices, count);
    // The native copy has one word per table entry for a palettized image and one per pixel
    // otherwise, so its length depends on the source's form.
    mNativeCopy = CopyArray(other.mNativeCopy, other.mColorTable ? 256 : count);
    mRunLengthAlpha = CopyArray(other.mRunLengthAlpha, count);
    mRunLengthAdditive = CopyArray(other.mRunLengthAdditive, count);
    if (mHost != nullptr) {
        // Registration comes last, when the arrays are already in place.
        mHost->AddImage(this);
    }
}

MemoryImage::~MemoryImage() {
    if (mHost != nullptr) {
        mHost->RemoveImage(this);
    }
}

// An invalid size gives a 0 x 0 image without pixels, not a null pointer.
std::unique_ptr<MemoryImage> MemoryImage::Create(int32_t width, int32_t height, ImageHost* host) {
    auto image = std::make_unique<MemoryImage>(host);
    image->Resize(width, height);
    image->GetPixels();
    return image;
}

// Replaces the buffer with a zeroed one that is one word longer than the picture and ends in the
// guard word. An empty picture gets no buffer and returns false.
bool MemoryImage::AllocatePixels() {
    const size_t count = PixelCount();
    if (count == 0) {
        mPixels.reset();
        return false;
    }
    // Cleared: pixels an upload leaves unwritten must not be indeterminate.
    mPixels = std::make_unique<uint32_t[]>(count + 1);
    mPixels[count] = kPixelGuardWord;
    return true;
}

void MemoryImage::WriteGuardWord() {
    if (mPixels) {
        mPixels[PixelCount()] = kPixelGuardWord;
    }
}

// Readies mPixels for a caller that fills it. A buffer of the right size is reused with its old
// contents. The native copy and run tables stay until PixelsChanged is called. False means there
// is nothing to write to.
bool MemoryImage::PrepareUpload(int32_t width, int32_t height) {
    mColorTable.reset();
    mColorIndices.reset();
    if (!IsValidSize(width, height)) {
        mWidth = 0;
        mHeight = 0;
        mPixels.reset();
        return false;
    }
    if (width != mWidth || height != mHeight || !mPixels) {
        mWidth = width;
        mHeight = height;
        AllocatePixels();
    }
    return mPixels != nullptr;
}

uint32_t* MemoryImage::GetNativeBits(const NativeDisplay& display) {
    // An existing copy is returned whatever display is passed, so a change of screen format takes
    // effect only after DeleteNativeCopy or another call that drops the copy.
    if (mNativeCopy) {
        return mNativeCopy.get();
    }
    AnalysePixels();
    // The palette has to be tested before GetPixels is called, because GetPixels expands the
    // palette and discards it. Only the 256 table entries are converted; readers still go through
    // mColorIndices.
    if (mColorTable) {
        mNativeCopy = std::make_unique_for_overwrite<uint32_t[]>(256);
        for (size_t i = 0; i < 256; ++i) {
            mNativeCopy[i] = ToNative(mColorTable[i], display);
        }
        return mNativeCopy.get();
    }
    const uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return nullptr;
    }
    const size_t count = PixelCount();
    mNativeCopy = std::make_unique_for_overwrite<uint32_t[]>(count);
    for (size_t i = 0; i < count; ++i) {
        mNativeCopy[i] = ToNative(pixels[i], display);
    }
    return mNativeCopy.get();
}

uint8_t* MemoryImage::GetRunLengthAlpha() {
    AnalysePixels();
    if (mRunLengthAlpha) {
        return mRunLengthAlpha.get();
    }
    const size_t count = PixelCount();
    if (count == 0) {
        return nullptr;
    }
    const uint32_t* words = nullptr;
    if (!mColorIndices) {
        // The native copy keeps the alpha byte unchanged, so it serves as well as the pixels and
        // spares a purged image the rebuild.
        words = mNativeCopy ? mNativeCopy.get() : GetPixels();
        if (words == nullptr) {
            return nullptr;
        }
    }
    auto table = std::make_unique_for_overwrite<uint8_t[]>(count);
    if (mColorIndices) {
        for (size_t i = 0; i < count; ++i) {
            table[i] = AlphaClass(mColorTable[mColorIndices[i]] >> 24);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            table[i] = AlphaClass(words[i] >> 24);
        }
    }
    ClassesToRuns(table.get(), mWidth, mHeight);
    mRunLengthAlpha = std::move(table);
    return mRunLengthAlpha.get();
}

uint8_t* MemoryImage::GetRunLengthAdditive(const NativeDisplay& display) {
    if (mRunLengthAdditive) {
        return mRunLengthAdditive.get();
    }
    const uint32_t* native = GetNativeBits(display);
    const size_t count = PixelCount();
    if (native == nullptr || count == 0) {
        return nullptr;
    }
    auto table = std::make_unique_for_overwrite<uint8_t[]>(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t word = mColorIndices ? native[mColorIndices[i]] : native[i];
        // Black is judged after premultiplication, so a coloured pixel with alpha 0 also counts as
        // black: in the default format 0x00FFFFFF becomes 0.
        table[i] = (word & 0x00FFFFFFu) == 0 ? kRunBlack : kRunNotBlack;
    }
    ClassesToRuns(table.get(), mWidth, mHeight);
    mRunLengthAdditive = std::move(table);
    return mRunLengthAdditive.get();
}

void MemoryImage::PurgeBits() {
    mPurgePixels = true;
    const bool threeD = mHost != nullptr && mHost->Is3DEnabled();
    if (!threeD) {
        if (!mPixels && !mColorIndices) {
            return;
        }
        // The native copy must exist before the pixels go, since GetPixels rebuilds them from it.
        GetNativeBits(GetHostDisplayFormat());
        mPixels.reset();
        if (mTextureData != nullptr) {
            mColorIndices.reset();
            mColorTable.reset();
        }
        return;
    }
    // With 3-D drawing the texture is what the pixels can be read back from, so without texture
    // data nothing is freed.
    if (mTextureData == nullptr) {
        return;
    }
    mPixels.reset();
    mColorIndices.reset();
    mColorTable.reset();
}

void MemoryImage::DeleteSoftwareCopies() {
    // The native copy may be the last form of a purged picture, so the pixels are restored before
    // it is dropped.
    if (!mPixels && !mColorIndices) {
        GetPixels();
    }
    mNativeCopy.reset();
    mRunLengthAlpha.reset();
    mRunLengthAdditive.reset();
}

void MemoryImage::DeleteTexture() {
    if (mHost != nullptr && mHost->GetDisplay() != nullptr) {
        mHost->RemoveTexture(this);
    }
}

void MemoryImage::DeleteExtraCopies() {
    // The order matters: a purged image may have to read its pixels back from the texture, which
    // must still exist then.
    DeleteSoftwareCopies();
    DeleteTexture();
}

void MemoryImage::ReapplyLoadFlags() {
    // The palette comes before the purge. The other way round, MakePalettized could have to
    // rebuild its pixels from the native copy, which has lost precision.
    if (mWantPalette) {
        MakePalettized();
    }
    if (mPurgePixels) {
        PurgeBits();
    }
}

// Drops everything derived from the pixels and makes the next AnalysePixels scan again. The native
// copy goes too, so the picture must already be held in another form.
void MemoryImage::PixelsChanged() {
    ++mChangeCount;
    mPixelsChanged = true;
    mNativeCopy.reset();
    mRunLengthAlpha.reset();
    mRunLengthAdditive.reset();
}

void MemoryImage::AnalysePixels() {
    // Scans once per change, and not at all once SetAlphaFlags has supplied the flags.
    if (!mPixelsChanged || mFlagsGiven) {
        return;
    }
    mHasTranslucency = false;
    if (mPixels) {
        const uint8_t found = ScanAlpha(mPixels.get(), PixelCount());
        mHasTransparency = (found & kAlphaTransparentBit) != 0;
        mHasTranslucency = (found & kAlphaTranslucentBit) != 0;
    } else if (mColorTable) {
        const uint8_t found = ScanAlpha(mColorTable.get(), 256);
        mHasTransparency = (found & kAlphaTransparentBit) != 0;
        mHasTranslucency = (found & kAlphaTranslucentBit) != 0;
    } else {
        // With neither pixels nor palette the image counts as transparent but not translucent,
        // matching the zeros GetPixels falls back to.
        mHasTransparency = true;
    }
    mPixelsChanged = false;
}

void MemoryImage::DeleteNativeCopy() {
    if (!mPixels && !mColorIndices) {
        GetPixels();
    }
    mNativeCopy.reset();
    // Blackness depends on the screen format, so the additive runs go as well. The alpha runs do
    // not depend on it and stay.
    mRunLengthAdditive.reset();
}

uint32_t* MemoryImage::ClearPixels() {
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return nullptr;
    }
    std::fill_n(pixels, PixelCount(), 0u);
    PixelsChanged();
    return pixels;
}

void MemoryImage::CopyPixelsFrom(const uint32_t* pixels, int32_t width, int32_t height, bool analyse) {
    // Copying the image's own buffer onto itself returns at once, without recording a change or
    // analysing.
    if (pixels != nullptr && pixels == mPixels.get()) {
        return;
    }
    mColorTable.reset();
    mColorIndices.reset();
    // A null source or an invalid size empties the image instead of failing.
    if (!IsValidSize(width, height) || pixels == nullptr) {
        width = 0;
        height = 0;
    }
    if (width != mWidth || height != mHeight || !mPixels) {
        mWidth = width;
        mHeight = height;
        AllocatePixels();
    }
    if (mPixels) {
        std::memcpy(mPixels.get(), pixels, PixelCount() * sizeof(uint32_t));
        WriteGuardWord();
    }
    PixelsChanged();
    if (analyse) {
        AnalysePixels();
    }
}

// Keeps nothing of the old picture and allocates nothing; GetPixels makes the buffer when it is
// first asked for. PixelsChanged drops the native copy, whose length fits the old size.
void MemoryImage::Resize(int32_t width, int32_t height) {
    if (!IsValidSize(width, height)) {
        width = 0;
        height = 0;
    }
    mPixels.reset();
    // The palettized form belongs to the old size; GetPixels must not expand it.
    mColorTable.reset();
    mColorIndices.reset();
    mHasTransparency = true;
    mHasTranslucency = true;
    mWidth = width;
    mHeight = height;
    PixelsChanged();
}

// Tries the sources in order: existing pixels, palette, native copy, texture, then zeros. Null is
// returned only for an empty picture.
uint32_t* MemoryImage::GetPixels() {
    if (mPixels) {
        return mPixels.get();
    }
    const size_t count = PixelCount();
    if (count == 0) {
        return nullptr;
    }
    AllocatePixels();
    uint32_t* pixels = mPixels.get();
    if (mColorTable && mColorIndices) {
        for (size_t i = 0; i < count; ++i) {
            pixels[i] = mColorTable[mColorIndices[i]];
        }
        // The image stops being palettized here. Its native copy holds table entries, not pixels,
        // so it has to go as well.
        mColorIndices.reset();
        mColorTable.reset();
        mNativeCopy.reset();
        return pixels;
    }
    if (mNativeCopy) {
        // The words are read in the host's current format, so the result is right only if the
        // native copy was made in that format.
        const NativeDisplay& display = GetHostDisplayFormat();
        for (size_t i = 0; i < count; ++i) {
            pixels[i] = FromNative(mNativeCopy[i], display);
        }
        return pixels;
    }
    if (mTextureData != nullptr && mHost != nullptr && mHost->ReadTexturePixels(this, pixels)) {
        return pixels;
    }
    // A failed read may have written part of the buffer, so it is cleared again.
    std::fill_n(pixels, count, 0u);
    return pixels;
}

void MemoryImage::SetAlphaFlags(bool hasTransparency, bool hasTranslucency) {
    mFlagsGiven = true;
    mHasTransparency = hasTransparency;
    mHasTranslucency = hasTranslucency;
}

void MemoryImage::SetVolatile(bool isVolatile) {
    mVolatile = isVolatile;
}

namespace {

// Exact palette: colours in order of first appearance, at most 256. False
// when the picture has more.
bool BuildExactPalette(const uint32_t* pixels, size_t count, uint32_t* table, uint8_t* indices) {
    struct Known {
        uint32_t mColor;
        uint8_t mIndex;
    };
    Known sorted[256];
    size_t known = 1;
    sorted[0] = {pixels[0], 0};
    table[0] = pixels[0];
    indices[0] = 0;
    uint32_t lastColor = pixels[0];
    uint8_t lastIndex = 0;
    for (size_t i = 1; i < count; ++i) {
        const uint32_t color = pixels[i];
        // Runs of one colour skip the search.
        if (color == lastColor) {
            indices[i] = lastIndex;
            continue;
        }
        const Known* place = std::lower_bound(sorted, sorted + known, color,
                                              [](const Known& k, uint32_t c) { return k.mColor < c; });
        const size_t at = static_cast<size_t>(place - sorted);
        if (at < known && sorted[at].mColor == color) {
            lastIndex = sorted[at].mIndex;
        } else {
            // A 257th colour would not fit a byte index. This test also keeps the move below
            // within the array.
            if (known == 256) {
                return false;
            }
            std::memmove(sorted + at + 1, sorted + at, (known - at) * sizeof(Known));
            lastIndex = static_cast<uint8_t>(known);
            sorted[at] = {color, lastIndex};
            table[known] = color;
            ++known;
        }
        lastColor = color;
        indices[i] = lastIndex;
    }
    // Entries after the last colour found repeat the first colour, so that
    // the alpha analysis, which reads all 256, sees only colours of the picture.
    std::fill(table + known, table + 256, pixels[0]);
    return true;
}

}  // namespace

// Returns true if the image is or becomes palettized. With too many colours it keeps its pixels
// and clears mWantPalette, so ReapplyLoadFlags does not try again.
bool MemoryImage::MakePalettized() {
    AnalysePixels();
    if (mColorTable) {
        return true;
    }
    const uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return false;
    }
    const size_t count = PixelCount();
    auto indices = std::make_unique_for_overwrite<uint8_t[]>(count);
    auto table = std::make_unique_for_overwrite<uint32_t[]>(256);
    if (!BuildExactPalette(pixels, count, table.get(), indices.get())) {
        mWantPalette = false;
        return false;
    }
    mColorIndices = std::move(indices);
    mColorTable = std::move(table);
    mPixels.reset();
    // A per-pixel native copy would be misread as a colour table from now on. The run tables stay,
    // because the picture itself is unchanged.
    mNativeCopy.reset();
    mWantPalette = true;
    return true;
}

}  // namespace Glim
