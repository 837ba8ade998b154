/*
 * Keeps a picture in step between its memory copies and a display surface. A draw or blit that
 * needs the surface reaches LockSurface or GetSurface, which build it through CreateSurface: the
 * pixels are analysed, converted to the surface's channel masks and, for transparent pictures,
 * given a colour key. GetPixels goes the other way and reads the surface back when no memory
 * pixels are left. Since read-back yields opaque pixels only, the transparency flags are worked
 * out before the memory copies go. The release and purge methods share one order: secure a copy
 * first, then drop the other one.
 */
#include "graphics/surface/DDImage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "graphics/surface/DDInterface.h"

namespace Glim {

namespace {

// Shifts right by a positive amount, left by a negative one.
constexpr uint32_t ShiftRight(uint32_t value, int32_t amount) {
    // C++ leaves a 32-bit shift by 32 or more undefined, so such amounts give 0 here. Callers may
    // then pass differences of channel widths without checking them.
    if (amount >= 32 || amount <= -32) {
        return 0;
    }
    return amount >= 0 ? value >> amount : value << -amount;
}

// One colour channel of a pixel format: its mask, the position of its lowest bit and its width.
// The green mask 0x07E0 gives shift 5 and 6 bits.
struct Channel {
    uint32_t mMask = 0;
    int32_t mShift = 0;
    int32_t mBits = 0;
};

// The channels of a surface's format. Surfaces of a display share the
// display's format, so these equal the display's shifts and widths.
struct ChannelLayout {
    Channel mRed;
    Channel mGreen;
    Channel mBlue;
    uint32_t mBitCount = 0;
};

// For 0xF800 there are 11 trailing and 16 leading zeros, so the width is 32 - 16 - 11 = 5. A zero
// mask returns early because its 32 trailing zeros would make the width negative.
Channel ChannelOf(uint32_t mask) {
    if (mask == 0) {
        return Channel{};
    }
    const int32_t shift = std::countr_zero(mask);
    return Channel{mask, shift, 32 - std::countl_zero(mask) - shift};
}

ChannelLayout LayoutOf(const Platform::PixelFormat& format) {
    return ChannelLayout{ChannelOf(format.redMask), ChannelOf(format.greenMask), ChannelOf(format.blueMask),
                         format.bitCount};
}

// 0xAARRGGBB to the surface's format: the top bits of each channel, alpha dropped.
uint32_t ToSurfacePixel(uint32_t pixel, const ChannelLayout& layout) {
    const Channel& r = layout.mRed;
    const Channel& g = layout.mGreen;
    const Channel& b = layout.mBlue;
    // The inner shift brings the top bits of a channel down to bit 0, the outer one lifts them to
    // the channel's place, and the mask cuts off neighbours that came along. In 5-6-5, 0xFFFF8040
    // becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08.
    return (ShiftRight(ShiftRight(pixel, 8 - b.mBits), -b.mShift) & b.mMask) |
           (ShiftRight(ShiftRight(pixel, 16 - g.mBits), -g.mShift) & g.mMask) |
           (ShiftRight(ShiftRight(pixel, 24 - r.mBits), -r.mShift) & r.mMask);
}

// The way back: opaque, the low bits of each channel zero (no replication),
// so a colour-keyed pixel comes back as the opaque key colour.
uint32_t FromSurfacePixel(uint32_t value, const ChannelLayout& layout) {
    // Higher channels are still in the word after the down shift; the final & 0xFF removes them,
    // so no mask is applied first. Read as 5-6-5, 0xFC08 returns 0xFFF88040: red has lost its low
    // three bits.
    auto channel = [value](const Channel& c) {
        return ShiftRight(value >> c.mShift, -(8 - c.mBits)) & 0xFFu;
    };
    return 0xFF000000u | (channel(layout.mRed) << 16) | (channel(layout.mGreen) << 8) | channel(layout.mBlue);
}

constexpr uint32_t Alpha(uint32_t pixel) {
    return pixel >> 24;
}

// A set of surface values, one bit each.
class UsedValues {
public:
    // The count must be a multiple of 32, or the last values would have no word. 65,536 values
    // take 2,048 words.
    explicit UsedValues(uint32_t valueCount) : mWords(valueCount / 32, 0u) {}
    // Value 70 sets bit 6 of word 2. The value must be below the count given to the constructor,
    // as nothing checks it here.
    void Add(uint32_t value) { mWords[value >> 5] |= 1u << (value & 31); }
    size_t WordCount() const { return mWords.size(); }
    uint32_t Word(size_t index) const { return mWords[index]; }

    // The preferred word has a clear bit and is neither full nor 0x0000FFFF;
    // when none is, any free value will do. False when every value is used.
    bool PickKey(bool fromTheEnd, uint32_t& key) const {
        // The search direction applies to words, not bits: within the chosen word the lowest clear
        // bit is taken, since countr_one counts the set bits below it. With 16-bit values and an
        // empty last word, searching from the end gives 2047 * 32 = 65504.
        const size_t count = mWords.size();
        for (size_t step = 0; step < count; ++step) {
            const size_t index = fromTheEnd ? count - 1 - step : step;
            const uint32_t word = mWords[index];
            if (word != 0x0000FFFFu && word != 0xFFFFFFFFu) {
                key = static_cast<uint32_t>(index * 32 + static_cast<size_t>(std::countr_one(word)));
                return true;
            }
        }
        // Second pass for the words passed over above: a word of 0x0000FFFF still offers its bit
        // 16.
        for (size_t index = 0; index < count; ++index) {
            if (mWords[index] != 0xFFFFFFFFu) {
                key = static_cast<uint32_t>(index * 32 + static_cast<size_t>(std::countr_one(mWords[index])));
                return true;
            }
        }
        return false;
    }

private:
    std::vector<uint32_t> mWords;
};

// The colour key of a picture with transparent pixels: the surface value of
// the first transparent pixel, unless an opaque pixel has that value too;
// then a value no visible pixel has. False when there is none (a 16-bit
// picture using all 65,536 values).
bool ChooseColorKey(const uint32_t* pixels, size_t count, const ChannelLayout& layout, uint32_t& key) {
    const bool sixteen = layout.mBitCount == 16;
    const uint32_t valueMask = sixteen ? 0xFFFFu : 0x00FFFFFFu;
    // The key stays 0 when no pixel has an alpha below 255.
    key = 0;
    for (size_t i = 0; i < count; ++i) {
        if (Alpha(pixels[i]) < 255) {
            key = ToSurfacePixel(pixels[i], layout);
            break;
        }
    }
    bool clash = false;
    for (size_t i = 0; i < count && !clash; ++i) {
        clash = Alpha(pixels[i]) == 255 && (ToSurfacePixel(pixels[i], layout) & valueMask) == key;
    }
    if (!clash) {
        return true;
    }
    // The table is built only after a clash, because it needs a bit for each possible value: 2 MB
    // for the 24-bit range. Pixels of alpha 0 are left out, as they will be stored as the key
    // themselves.
    UsedValues used(valueMask + 1);
    for (size_t i = 0; i < count; ++i) {
        if (Alpha(pixels[i]) > 0) {
            used.Add(ToSurfacePixel(pixels[i], layout) & valueMask);
        }
    }
    return used.PickKey(sixteen, key);
}

// memcpy writes the value without assuming that the byte row is aligned for it. Any bit count
// other than 16 is handled as four bytes.
void StorePixel(uint8_t* row, uint32_t x, uint32_t bitCount, uint32_t value) {
    if (bitCount == 16) {
        const uint16_t narrow = static_cast<uint16_t>(value);
        std::memcpy(row + x * 2, &narrow, sizeof narrow);
    } else {
        std::memcpy(row + x * 4, &value, sizeof value);
    }
}

uint32_t LoadPixel(const uint8_t* row, uint32_t x, uint32_t bitCount) {
    if (bitCount == 16) {
        uint16_t narrow = 0;
        std::memcpy(&narrow, row + x * 2, sizeof narrow);
        return narrow;
    }
    uint32_t value = 0;
    std::memcpy(&value, row + x * 4, sizeof value);
    return value;
}

}  // namespace

DDImage::DDImage(DDInterface* display)
    : MemoryImage(display != nullptr ? display->GetImageHost() : nullptr), m_pDDInterface(display) {
    // Registration lets the display find this image later; the destructor takes it back.
    if (m_pDDInterface != nullptr) {
        m_pDDInterface->AddImage(this);
    }
}

DDImage::~DDImage() {
    // The surface goes first and without a read-back, as the picture dies with the image.
    DropSurface();
    if (m_pDDInterface != nullptr) {
        m_pDDInterface->RemoveImage(this);
    }
}

bool DDImage::IsThe3DDrawSurface() const {
    // The test of m_pSurface matters: without it an image with no surface would match a display
    // with no draw surface, two null pointers being equal.
    return m_pDDInterface != nullptr && m_pDDInterface->m_bIs3D && m_pSurface &&
           m_pSurface == m_pDDInterface->m_pDrawSurface;
}

void DDImage::DropSurface() {
    // Nested locks took one real lock, so one Unlock settles any depth. It must come before the
    // reset, which may free the surface.
    if (m_pSurface && m_iLockDepth > 0) {
        m_pSurface->Unlock();
    }
    m_iLockDepth = 0;
    m_pSurface.reset();
}

bool DDImage::LockSurface() {
    if (IsThe3DDrawSurface()) {
        return false;
    }
    if (m_iLockDepth == 0) {
        m_SurfaceDesc = Platform::SurfaceDesc{};
        // CreateSurface locks and unlocks through this same method while the depth is 0, so the
        // surface comes back unlocked and the Lock below is still needed.
        if (!m_pSurface && !CreateSurface()) {
            return false;
        }
        if (!m_pSurface || Platform::Failed(m_pSurface->Lock(nullptr, m_SurfaceDesc, Platform::DDLOCK_WAIT))) {
            return false;
        }
    }
    // Counted after success only; a failed lock leaves nothing for UnlockSurface to undo.
    ++m_iLockDepth;
    return true;
}

bool DDImage::UnlockSurface() {
    if (IsThe3DDrawSurface()) {
        return false;
    }
    // At depth 2 this only counts down to 1 and the surface stays locked. At depth 0 it does
    // nothing and the method still returns true.
    if (m_iLockDepth > 0 && --m_iLockDepth == 0 && m_pSurface) {
        m_pSurface->Unlock();
    }
    return true;
}

SurfaceDrawScope::SurfaceDrawScope(Image* image) {
    DDImage* surface = AsSurface(image);
    // The surface must already exist: LockSurface would otherwise create one just because a scope
    // was opened.
    if (surface != nullptr && surface->m_pSurface && !surface->m_bLockDisabled && !surface->KeepsPictureInMemory() &&
        surface->LockSurface()) {
        mLocked = surface;
    }
}

SurfaceDrawScope::~SurfaceDrawScope() {
    if (mLocked != nullptr) {
        mLocked->UnlockSurface();
    }
}

Platform::HRESULT DDImage::AttachSurface(std::shared_ptr<Platform::Surface> surface) {
    // The former surface is dropped without reading its picture back.
    DropSurface();
    m_bSurfaceAttached = true;
    m_pSurface = std::move(surface);
    Platform::SurfaceDesc desc;
    desc.flags = Platform::DDSD_HEIGHT | Platform::DDSD_WIDTH;
    const Platform::HRESULT result =
        m_pSurface ? m_pSurface->GetSurfaceDesc(desc) : Platform::HRESULT{Platform::DDERR_INVALIDPARAMS};
    if (Platform::Succeeded(result)) {
        const int32_t width = static_cast<int32_t>(desc.width);
        const int32_t height = static_cast<int32_t>(desc.height);
        if (width != mWidth || height != mHeight) {
            // Memory copies of another size cannot describe this surface.
            mPixels.reset();
            mColorTable.reset();
            mColorIndices.reset();
            mNativeCopy.reset();
            mRunLengthAlpha.reset();
            mRunLengthAdditive.reset();
        }
        mWidth = width;
        mHeight = height;
    }
    m_bLockDisabled = false;
    return result;
}

Platform::Surface* DDImage::GetSurface() {
    if (!m_pSurface) {
        CreateSurface();
    }
    return m_pSurface.get();
}

bool DDImage::EnsureSurface() {
    return CreateSurface();
}

bool DDImage::CreateSurface() {
    if (m_pSurface) {
        return true;
    }
    // A failed key search is remembered, so later calls do not repeat it until PixelsChanged
    // clears the flag.
    if (m_pDDInterface == nullptr || m_bNoFreeColorKey) {
        return false;
    }
    AnalysePixels();
    if (mHasTranslucency) {
        return false;
    }
    m_bKeepOnSurface = true;
    // WritePixelsToSurface reads 32-bit pixels and nothing else, so a palettized picture is asked
    // for them first.
    if (mColorTable) {
        GetPixels();
    }

    Platform::SurfaceDesc desc;
    desc.flags = Platform::DDSD_CAPS | Platform::DDSD_HEIGHT | Platform::DDSD_WIDTH;
    desc.width = static_cast<uint32_t>(mWidth);
    desc.height = static_cast<uint32_t>(mHeight);
    desc.caps = m_bInVideoMemory ? Platform::DDSCAPS_VIDEOMEMORY : Platform::DDSCAPS_SYSTEMMEMORY;

    // Held until the method returns, which covers the conversion and the unlock as well as the
    // creation.
    std::lock_guard lock(m_pDDInterface->GetLock());
    if (Platform::Failed(m_pDDInterface->CreateSurface(desc, m_pSurface)) || !m_pSurface) {
        m_pSurface.reset();
        return false;
    }
    if (!LockSurface()) {
        m_pSurface.reset();
        return false;
    }
    const bool written = WritePixelsToSurface();
    UnlockSurface();
    if (!written) {
        // No colour key is free: the image is drawn from memory.
        m_bNoFreeColorKey = true;
        m_pSurface.reset();
        return false;
    }
    return true;
}

bool DDImage::WritePixelsToSurface() {
    const uint32_t* pixels = mPixels.get();
    // Without pixels there is nothing to convert; the new surface is accepted with the contents it
    // has.
    if (pixels == nullptr) {
        return true;
    }
    const ChannelLayout layout = LayoutOf(m_SurfaceDesc.pixelFormat);
    const uint32_t bitCount = layout.mBitCount;
    // The smaller of the two sizes bounds the loops, so neither the pixel array nor the surface is
    // overrun when they differ.
    const uint32_t width = std::min(static_cast<uint32_t>(mWidth), m_SurfaceDesc.width);
    const uint32_t height = std::min(static_cast<uint32_t>(mHeight), m_SurfaceDesc.height);
    const bool keyed = mHasTransparency;
    uint32_t key = 0;
    if (keyed && !ChooseColorKey(pixels, PixelCount(), layout, key)) {
        return false;
    }
    auto* row = static_cast<uint8_t*>(m_SurfaceDesc.surface);
    // The pitch is in bytes and may exceed the width of a row, so rows are stepped by it and not
    // by the pixel count.
    for (uint32_t y = 0; y < height; ++y, row += m_SurfaceDesc.pitch) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = source[x];
            StorePixel(row, x, bitCount, keyed && Alpha(pixel) < 255 ? key : ToSurfacePixel(pixel, layout));
        }
    }
    if (keyed) {
        // DirectDraw takes a key as a low and a high value; equal ends make it one single value.
        const Platform::ColorKey colorKey{key, key};
        m_pSurface->SetColorKey(Platform::DDCKEY_SRCBLT, &colorKey);
    }
    return true;
}

uint32_t* DDImage::GetPixels() {
    // The order decides which copy wins: existing memory pixels, then the memory image's own
    // sources when there is no surface, and last the surface.
    if (mPixels) {
        return mPixels.get();
    }
    if (!m_pSurface) {
        return MemoryImage::GetPixels();
    }
    if (m_bLockDisabled || !LockSurface()) {
        return nullptr;
    }
    if (!AllocatePixels()) {
        UnlockSurface();
        return nullptr;
    }
    const ChannelLayout layout = LayoutOf(m_SurfaceDesc.pixelFormat);
    const uint32_t width = std::min(static_cast<uint32_t>(mWidth), m_SurfaceDesc.width);
    const uint32_t height = std::min(static_cast<uint32_t>(mHeight), m_SurfaceDesc.height);
    const auto* row = static_cast<const uint8_t*>(m_SurfaceDesc.surface);
    for (uint32_t y = 0; y < height; ++y, row += m_SurfaceDesc.pitch) {
        uint32_t* dest = mPixels.get() + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        for (uint32_t x = 0; x < width; ++x) {
            dest[x] = FromSurfacePixel(LoadPixel(row, x, layout.mBitCount), layout);
        }
    }
    UnlockSurface();
    return mPixels.get();
}

void DDImage::ReleaseSurface() {
    if (!m_pSurface) {
        return;
    }
    // With a colour table, pixels or texture data at hand the slow read-back is skipped.
    if (!mColorTable && !mPixels && mTextureData == nullptr) {
        // The surface holds the only copy of the picture.
        GetPixels();
    }
    DropSurface();
}

void DDImage::DeletePixelCopies() {
    mPixels.reset();
    mNativeCopy.reset();
    mRunLengthAdditive.reset();
    mRunLengthAlpha.reset();
    mColorTable.reset();
    mColorIndices.reset();
}

void DDImage::PixelsChanged() {
    MemoryImage::PixelsChanged();
    // New pixels may leave a colour key free, so the next CreateSurface may search again.
    m_bNoFreeColorKey = false;
    DropSurface();
}

void DDImage::AnalysePixels() {
    // Pixels read back from a surface are all opaque. Analysing them would lose the transparency
    // that the colour key still stands for.
    if (!m_pSurface) {
        MemoryImage::AnalysePixels();
    }
}

void DDImage::Resize(int32_t width, int32_t height) {
    if (!IsValidSize(width, height)) {
        width = 0;
        height = 0;
    }
    mPixels.reset();
    // The palettized form belongs to the old size.
    mColorTable.reset();
    mColorIndices.reset();
    mWidth = width;
    mHeight = height;
    // Last, because it also drops the surface, which still has the old size.
    PixelsChanged();
}

void DDImage::SetVideoMemory(bool on) {
    if (on == m_bInVideoMemory) {
        return;
    }
    m_bInVideoMemory = on;
    // The picture must be in memory before the surface goes; the next CreateSurface then uses the
    // new memory kind.
    GetPixels();
    ReleaseSurface();
}

void DDImage::DeleteNativeCopy() {
    if (m_bSurfaceAttached) {
        return;
    }
    ReleaseDisplaySurface();
    mNativeCopy.reset();
    mRunLengthAdditive.reset();
}

void DDImage::ReleaseDisplaySurface() {
    if (m_bSurfaceAttached) {
        return;
    }
    // Stricter than the test in ReleaseSurface: texture data alone does not count as a remaining
    // copy here.
    if (!mPixels && !mColorIndices) {
        GetPixels();
    }
    ReleaseSurface();
}

void DDImage::DeleteExtraCopies() {
    if (m_bSurfaceAttached) {
        return;
    }
    DeleteSoftwareCopies();
    DeleteTexture();
    // Last, so that its test for a remaining copy sees what the two deletions left.
    ReleaseSurface();
}

void DDImage::ReapplyLoadFlags() {
    // Palettizing comes first because it releases the surface; one made before it would be lost
    // again.
    if (mWantPalette) {
        MakePalettized();
    }
    if (mPurgePixels) {
        PurgeBits();
    }
    if (m_bKeepOnSurface) {
        CreateSurface();
    }
}

void DDImage::PurgeBits() {
    if (m_bSurfaceAttached) {
        return;
    }
    mPurgePixels = true;
    // The flags are settled while the pixels still exist, since they cannot be worked out after
    // the purge.
    AnalysePixels();
    if (m_pDDInterface != nullptr && m_pDDInterface->m_bIs3D) {
        if (m_pSurface) {
            GetPixels();
            ReleaseSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    // A translucent picture, or one without a free key, fails here and falls through to the memory
    // image's purge.
    if (m_bKeepOnSurface && CreateSurface()) {
        // The surface alone holds the picture.
        mPixels.reset();
        mColorIndices.reset();
        mColorTable.reset();
        return;
    }
    MemoryImage::PurgeBits();
}

bool DDImage::MakePalettized() {
    if (!MemoryImage::MakePalettized()) {
        return false;
    }
    // The surface shows the picture from before the palette conversion, so it is dropped and made
    // anew on demand.
    ReleaseSurface();
    return true;
}

}  // namespace Glim
