/*
 * Measures and draws text whose glyphs are pictures cut from the images of one or more layers. A
 * shared FontData supplies the layers; preparation picks those that fit the point size and tags,
 * and gives each an image and glyph rectangles for the current size and scale. Changing a setting
 * only marks that result stale, and the next measurement or text draw rebuilds it. A text draw
 * puts its glyphs into one process-wide queue, sorted by drawing order, and then draws the queue
 * under its lock. The language decides whether text is taken byte by byte or as UTF-8 decoded to
 * 16-bit codes.
 */
#include "graphics/fonts/ImageFont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "graphics/surface/DDImage.h"
#include "graphics/fonts/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/DescParser.h"
#include "storage/StringUtil.h"
#include "storage/TextConversion.h"

namespace Glim {

namespace {

// Narrows a 64-bit sum to 32 bits by pinning it to the nearest limit. Positions and widths are
// added up in 64 bits and pass through here last, so a huge value ends at the edge instead of
// wrapping to the other sign.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Toward zero, saturated to 32 bits.
int32_t Truncate(double value) {
    // NaN and values beyond the range are handled before the cast, because converting such a
    // double to int32_t is undefined in C++.
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value >= std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// trunc(value x factor).
int32_t Scaled(int64_t value, double factor) {
    // Negative results also lose their fraction toward zero: 7 x 0.5 gives 3, and -7 x 0.5 gives
    // -3.
    return Truncate(static_cast<double>(value) * factor);
}

// Changes the ASCII letters only, whatever the locale; other bytes stay as they are.
std::string ToLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The layer's tint of the text colour.
Color LayerColor(const FontLayer& layer, const Color& color) {
    // The product uses integer division before the addition: mult 128, text 200 and add 10 give
    // 25600 / 255 = 100, then 110. A mult of 255 with an add of 0 leaves the text colour as it
    // was. The clamp is needed because the addition can leave 0..255 on either side.
    const auto channel = [](int32_t mult, int32_t text, int32_t add) {
        const int64_t value = int64_t{mult} * text / 255 + add;
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 255));
    };
    return Color(channel(layer.mColorMult.mRed, color.mRed, layer.mColorAdd.mRed),
                 channel(layer.mColorMult.mGreen, color.mGreen, layer.mColorAdd.mGreen),
                 channel(layer.mColorMult.mBlue, color.mBlue, layer.mColorAdd.mBlue),
                 channel(layer.mColorMult.mAlpha, color.mAlpha, layer.mColorAdd.mAlpha));
}

// Maps a signed drawing order to one of 256 buckets, with 0 in bucket 128. Glyph order 5 on a
// layer base of -10 gives bucket 123. Sums below -128 or above 127 share the first or last bucket,
// where only the order of queuing still separates them.
int OrderBucket(const FontGlyph& glyph, const FontLayer& layer) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{glyph.mOrder} + layer.mBaseOrder + 128, 0, 255));
}

// One glyph draw waiting in the queue.
struct GlyphRecord {
    // Borrowed from the active layer; it may be null, and the record is then skipped when drawing.
    Image* mImage = nullptr;
    int32_t mX = 0;
    int32_t mY = 0;
    Rect mSrcRect;
    // -1 keeps the draw mode of the drawing context.
    int32_t mDrawMode = -1;
    Color mColor;
    // The next record of the same bucket, null at its end.
    GlyphRecord* mNext = nullptr;
};

// A singly linked list of records in queuing order. Keeping the last record makes appending
// constant time without disturbing that order; both pointers are null while the bucket is empty.
struct GlyphBucket {
    GlyphRecord* mFirst = nullptr;
    GlyphRecord* mLast = nullptr;
};

// The queue every image font draws through. Static so that drawing allocates
// nothing per glyph; mLock guards everything else in it for a whole text.
struct GlyphQueue {
    std::mutex mLock;
    // Storage for the records of all buckets, handed out from the front. The lists link records by
    // address, so the array must stay where it is while a text is queued.
    std::array<GlyphRecord, ImageFont::kMaxQueuedGlyphs> mRecords;
    std::array<GlyphBucket, 256> mBuckets;
    int mUsed = 0;

    // Resetting the list heads and the count is enough: old records keep their contents, but
    // nothing reaches them until Append hands them out again.
    void Clear() {
        mBuckets.fill(GlyphBucket());
        mUsed = 0;
    }

    bool IsFull() const { return mUsed >= ImageFont::kMaxQueuedGlyphs; }

    // The next record, appended to the end of its bucket. Not when full.
    GlyphRecord& Append(int bucket) {
        // A reused record still holds the values of an earlier text. Only the link is reset here,
        // so the caller must set every other field, as Queue does.
        GlyphRecord& record = mRecords[static_cast<size_t>(mUsed++)];
        record.mNext = nullptr;
        GlyphBucket& list = mBuckets[static_cast<size_t>(bucket)];
        if (list.mLast != nullptr) {
            list.mLast->mNext = &record;
        } else {
            list.mFirst = &record;
        }
        list.mLast = &record;
        return record;
    }

    // A draw of the glyph's picture in an active layer at (x, y). Not when full.
    void Queue(const ActiveFontLayer& active, const FontGlyph& glyph, int64_t x, int64_t y, const Rect& srcRect,
               const Color& color, std::vector<Rect>* rectangles) {
        const FontLayer& layer = *active.mBaseFontLayer;
        GlyphRecord& record = Append(OrderBucket(glyph, layer));
        record.mImage = active.mScaledImage;
        record.mX = Saturate(x);
        record.mY = Saturate(y);
        record.mSrcRect = srcRect;
        record.mDrawMode = layer.mDrawMode;
        record.mColor = LayerColor(layer, color);
        // The reported rectangle has the saturated position and the prepared glyph size, before
        // any rotation. Rectangles are added in queuing order, not in drawing order.
        if (rectangles != nullptr) {
            rectangles->push_back(Rect(record.mX, record.mY, srcRect.mWidth, srcRect.mHeight));
        }
    }

    // Lowest order first; within an order, in the order of queuing. A
    // surface is locked once for the whole text.
    void Draw(Graphics& graphics, float angle) const {
        const SurfaceDrawScope locked(graphics.mDestImage);
        for (const GlyphBucket& bucket : mBuckets) {
            for (const GlyphRecord* record = bucket.mFirst; record != nullptr; record = record->mNext) {
                // The mode is saved and put back around each record, so that one layer's mode does
                // not carry over to a following record whose mode is -1. The colour is not put
                // back here; the caller's TintSaver does that after the whole text.
                const int32_t drawMode = graphics.mDrawMode;
                if (record->mDrawMode != -1) {
                    graphics.mDrawMode = record->mDrawMode;
                }
                graphics.mColor = record->mColor;
                if (record->mImage != nullptr) {
                    DrawGlyph(graphics, *record, angle);
                }
                graphics.mDrawMode = drawMode;
            }
        }
    }

    static void DrawGlyph(Graphics& graphics, const GlyphRecord& record, float angle) {
        // Upright text goes straight to whole-pixel positions and needs no transform.
        if (angle == 0) {
            graphics.DrawImageRegion(record.mImage, record.mX, record.mY, record.mSrcRect);
            return;
        }
        // The glyph's centre turns about the context's origin, the glyph
        // about its centre.
        const double radians = static_cast<double>(angle) * 0.017453292;
        // The sum is made in 64 bits because mX may already sit at the 32-bit limit. Half the size
        // is an integer division, so a glyph 5 wide has its centre 2 from the left.
        const double centerX = static_cast<double>(int64_t{record.mX} + record.mSrcRect.mWidth / 2);
        const double centerY = static_cast<double>(int64_t{record.mY} + record.mSrcRect.mHeight / 2);
        // With an angle of 90 a centre at (10, 0) moves to (0, -10). The text's starting point has
        // no special role: it turns about the origin like every other point.
        const double turnedX = centerX * std::cos(radians) + centerY * std::sin(radians);
        const double turnedY = centerY * std::cos(radians) - centerX * std::sin(radians);
        if (record.mSrcRect.mWidth > 0 && record.mSrcRect.mHeight > 0) {
            Transform transform;
            transform.RotateDeg(angle);
            graphics.DrawImageTransform(record.mImage, transform, static_cast<float>(turnedX),
                                        static_cast<float>(turnedY), record.mSrcRect);
        }
    }
};

GlyphQueue& TheGlyphQueue() {
    // Built on the first call and kept until the program ends. Being static also keeps the large
    // record array off the stack.
    static GlyphQueue queue;
    return queue;
}

// Restores the context's colour and colourize switch that a text draw
// changes.
class TintSaver {
public:
    // Must be constructed before the draw changes the context, since it saves what it finds at
    // that moment. The destructor then restores on every way out of the function. It holds a
    // reference, so the context must outlive it.
    explicit TintSaver(Graphics& graphics)
        : mGraphics(graphics), mColor(graphics.mColor), mColorize(graphics.mColorizeImages) {}
    ~TintSaver() {
        mGraphics.mColor = mColor;
        mGraphics.mColorizeImages = mColorize;
    }
    TintSaver(const TintSaver&) = delete;
    TintSaver& operator=(const TintSaver&) = delete;

private:
    Graphics& mGraphics;
    Color mColor;
    bool mColorize;
};

// The description to read for `fileName` in a language: fonts come from the
// language's own folder.
std::string LanguageFontPath(const std::string& fileName, int language) {
    // Lowering the whole name first makes the folder test below ignore case. With language 3,
    // "Fonts\Title.txt" becomes "fonts\LANG3\title.txt"; a name that does not start with "fonts\"
    // is only lowered.
    std::string path = ToLower(fileName);
    static constexpr std::string_view kFontFolder = "fonts\\";
    if (path.compare(0, kFontFolder.size(), kFontFolder) == 0) {
        path = "fonts\\LANG" + std::to_string(language) + "\\" + path.substr(kFontFolder.size());
    }
    return path;
}

}  // namespace

// ---------------------------------------------------------------------------
// ActiveFontLayer

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer),
      mScaledImage(other.mScaledImage),
      mScaledCharImageRects(other.mScaledCharImageRects) {
    // An image owned by the other layer is copied, and mScaledImage must then point at the copy;
    // the pointer taken over in the initializer list would dangle once the other layer is gone.
    // Without an owned image it refers to the image of the shared layer and can stay.
    if (other.mOwnedImage) {
        mOwnedImage = std::make_unique<MemoryImage>(*other.mOwnedImage);
        mScaledImage = mOwnedImage.get();
    }
    // The rows are held by unique_ptr, so each existing one is copied by hand; absent rows stay
    // null.
    for (size_t high = 0; high < mWideScaledCharImageRects.size(); ++high) {
        if (other.mWideScaledCharImageRects[high]) {
            mWideScaledCharImageRects[high] = std::make_unique<FontRectRow>(*other.mWideScaledCharImageRects[high]);
        }
    }
}

ActiveFontLayer::~ActiveFontLayer() = default;

// ---------------------------------------------------------------------------
// ImageFont: life

ImageFont::ImageFont() : mFontData(std::make_shared<FontData>()) {}

// The result of Load is not looked at: data that did not load has IsLoaded() false, so no layer
// becomes active, and the font measures 0 and draws nothing. A missing file is only recorded by
// the lookup, and the load is tried all the same.
ImageFont::ImageFont(const std::string& fileName, FontHost* app) : ImageFont() {
    const std::string path = LanguageFontPath(fileName, hxGetLanguage());
    if (GroupFileStore::FindEntry(GroupFileStore::RelativeName(path)) < 0) {
        Platform::RecordMiss("font", path);
    }
    mFontData->Load(app, path);
    mPointSize = mFontData->GetDefaultPointSize();
    PrepareLayers();
    mActiveListValid = true;
}

// Unlike the constructor that takes a file name, this uses the layout name as given, without a
// language folder. The font refers to `image` without owning it, so the image must outlive the
// font and its copies. The result is never null, even when the layout could not be read.
std::unique_ptr<ImageFont> ImageFont::ImageFontFromImage(Image* image, const std::string& layoutFileName) {
    std::unique_ptr<ImageFont> font(new ImageFont());
    font->mFontData->LoadFromImage(image, layoutFileName);
    font->mPointSize = font->mFontData->GetDefaultPointSize();
    font->PrepareLayers();
    font->mActiveListValid = true;
    return font;
}

// Copies share the FontData and have their own settings and prepared layers. A current list is
// copied, which saves scaling the images again; a stale one is left out, and the copy prepares its
// own at first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid),
      mScale(other.mScale) {
    if (mActiveListValid) {
        for (const auto& active : other.mActiveLayerList) {
            mActiveLayerList.push_back(std::make_unique<ActiveFontLayer>(*active));
        }
    }
}

ImageFont::~ImageFont() = default;

std::unique_ptr<Font> ImageFont::Duplicate() const {
    return std::make_unique<ImageFont>(*this);
}

// ---------------------------------------------------------------------------
// ImageFont: settings

void ImageFont::SetPointSize(int32_t pointSize) {
    // Only marks the layers stale, so several settings changed in a row cost a single preparation.
    // Until then the metrics also keep their previous values.
    if (pointSize != mPointSize) {
        mPointSize = pointSize;
        mActiveListValid = false;
    }
}

void ImageFont::SetScale(double scale) {
    // The comparison is with the last accepted scale, so small steps still add up: from 1.0, a
    // call with 1.0006 is ignored and a following one with 1.0012 is taken.
    if (std::fabs(scale - mScale) < 0.001) {
        return;
    }
    mScale = scale;
    mActiveListValid = false;
}

int32_t ImageFont::GetDefaultPointSize() const {
    return mFontData->GetDefaultPointSize();
}

// Tags are stored in upper case, like those of the layers, so TakesPart can compare them directly.
// A tag is never stored twice, which is why RemoveTag needs to erase only one entry.
bool ImageFont::AddTag(std::string_view tag) {
    if (HasTag(tag)) {
        return false;
    }
    mTagVector.push_back(StringToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(std::string_view tag) {
    auto found = std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag));
    if (found == mTagVector.end()) {
        return false;
    }
    mTagVector.erase(found);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(std::string_view tag) const {
    return std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag)) != mTagVector.end();
}

// An unknown name gives an empty string, the same as a define whose text is empty.
std::string ImageFont::GetDefine(const std::string& name) {
    const DataElement* define = mFontData->FindDefine(name);
    return define != nullptr ? DescParser::ElementToString(*define) : std::string();
}

// Must run before mActiveLayerList or the metrics are used. The const measuring methods call it
// too, so even a measurement may write to the font. With unloaded data the list stays empty and
// still counts as valid, so it is not tried again at each call.
void ImageFont::EnsurePrepared() {
    if (!mActiveListValid) {
        PrepareLayers();
        mActiveListValid = true;
    }
}

// ---------------------------------------------------------------------------
// ImageFont: preparation

double ImageFont::SizeFactor(const FontLayer& layer) const {
    // A layer without a point size follows the scale alone. For the others the requested size is
    // set against the size the image was drawn for: point size 12 at scale 2 on a layer made for
    // 24 gives 1.0.
    if (layer.mPointSize == 0) {
        return mScale;
    }
    return static_cast<double>(mPointSize) * mScale / static_cast<double>(layer.mPointSize);
}

bool ImageFont::TakesPart(const FontLayer& layer) const {
    // Both bounds are inclusive: with 10 and 14, sizes 10 to 14 pass. The upper bound needs its
    // own test for -1, while a lower bound of -1 lets every size from 0 up through by the
    // comparison itself.
    if (mPointSize < layer.mMinPointSize || (layer.mMaxPointSize != -1 && mPointSize > layer.mMaxPointSize)) {
        return false;
    }
    // Every required tag must be set on the font, while a single excluded one is enough to drop
    // the layer. A layer without tags passes both loops.
    for (const std::string& tag : layer.mRequiredTags) {
        if (std::find(mTagVector.begin(), mTagVector.end(), tag) == mTagVector.end()) {
            return false;
        }
    }
    for (const std::string& tag : mTagVector) {
        if (std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), tag) != layer.mExcludedTags.end()) {
            return false;
        }
    }
    return true;
}

void ImageFont::PrepareLayers() {
    if (!mFontData->IsLoaded()) {
        return;
    }
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;

    const bool wide = hxIsWideLanguage(hxGetLanguage());
    // The list keeps the order of the FontData, and glyphs in the same order bucket are drawn in
    // that order. The active layers hold plain pointers into the FontData, which mFontData keeps
    // alive.
    for (const auto& layer : mFontData->GetLayers()) {
        if (!TakesPart(*layer)) {
            continue;
        }
        auto active = std::make_unique<ActiveFontLayer>();
        active->mBaseFontLayer = layer.get();
        PrepareLayer(*active, wide);

        const double factor = SizeFactor(*layer);
        // Taken before the layer is added to the list. The minimum and maximum below must start
        // from the first layer's value, not from 0: paddings of 3 and 5 give 3, and line spacings
        // of -4 and -2 give -2, where a start at 0 would win both times.
        const bool first = mActiveLayerList.empty();
        mAscent = std::max(mAscent, Scaled(layer->mAscent, factor));
        // A layer that sets no height counts with the height worked out from its glyphs.
        mHeight = std::max(mHeight, Scaled(layer->mHeight != 0 ? layer->mHeight : layer->mDefaultHeight, factor));
        const int32_t padding = Scaled(layer->mAscentPadding, factor);
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        const int32_t lineSpacing = Scaled(layer->mLineSpacingOffset, factor);
        mLineSpacingOffset = first ? lineSpacing : std::max(mLineSpacingOffset, lineSpacing);
        mActiveLayerList.push_back(std::move(active));
    }
}

void ImageFont::PrepareLayer(ActiveFontLayer& active, bool wide) {
    const FontLayer& layer = *active.mBaseFontLayer;
    Image* baseImage = layer.GetImage();

    // The scale is tested on its own as well as the point size, so a layer whose factor happens to
    // be 1.0 at another scale still takes the longer way below and gets its own image.
    if (mScale == 1.0 && (layer.mPointSize == 0 || layer.mPointSize == mPointSize)) {
        // Drawn straight from the layer's image.
        active.mScaledImage = baseImage;
        if (!wide) {
            for (size_t c = 0; c < 256; ++c) {
                active.mScaledCharImageRects[c] = layer.mCharData[c].mImageRect;
            }
            return;
        }
        for (size_t high = 0; high < 256; ++high) {
            // Row 0 is always the one-byte glyphs. A high byte without a row gets no rectangles,
            // and DrawStringWide passes over the layer for its codes.
            const FontGlyphRow* row = high == 0 ? &layer.mCharData : layer.GetWideRow(high);
            if (row == nullptr) {
                continue;
            }
            auto rects = std::make_unique<FontRectRow>();
            for (size_t low = 0; low < 256; ++low) {
                (*rects)[low] = (*row)[low].mImageRect;
            }
            active.mWideScaledCharImageRects[high] = std::move(rects);
        }
        return;
    }

    // Rescaled: every glyph gets its own place, side by side in one row of a
    // new image, in code order.
    const double factor = SizeFactor(layer);
    struct Placed {
        Rect mSrc;
        Rect mDest;
    };
    // Two passes are needed: the image's size is known only when all glyphs have a place, so the
    // places are collected first and the pictures drawn afterwards.
    std::vector<Placed> placed;
    int64_t x = 0;
    int32_t height = 0;
    // Gives the glyph the next free stretch of the row and notes source and target. At factor 0.5,
    // widths 7, 10 and 5 become 3, 5 and 2 and start at 0, 3 and 8, for an image 10 wide. A
    // negative width does not move x back, so a later glyph cannot land on an earlier one.
    const auto place = [&](const FontGlyph& glyph, Rect& dest) {
        const int32_t scaledWidth = Scaled(glyph.mImageRect.mWidth, factor);
        const int32_t scaledHeight = Scaled(glyph.mImageRect.mHeight, factor);
        dest = Rect(Saturate(x), 0, scaledWidth, scaledHeight);
        placed.push_back(Placed{glyph.mImageRect, dest});
        x += std::max(scaledWidth, 0);
        height = std::max(height, scaledHeight);
    };
    if (!wide) {
        for (size_t c = 0; c < 256; ++c) {
            place(layer.mCharData[c], active.mScaledCharImageRects[c]);
        }
    } else {
        for (size_t high = 0; high < 256; ++high) {
            const FontGlyphRow* row = high == 0 ? &layer.mCharData : layer.GetWideRow(high);
            if (row == nullptr) {
                continue;
            }
            auto rects = std::make_unique<FontRectRow>();
            for (size_t low = 0; low < 256; ++low) {
                // Codes without a picture are left out, which keeps the list short for sparsely
                // filled rows; their rectangles stay as constructed.
                if ((*row)[low].mImageRect.mWidth != 0) {
                    place((*row)[low], (*rects)[low]);
                }
            }
            active.mWideScaledCharImageRects[high] = std::move(rects);
        }
    }
    if (baseImage == nullptr) {
        return;  // measures, draws nothing
    }

    active.mOwnedImage = std::make_unique<MemoryImage>();
    active.mScaledImage = active.mOwnedImage.get();
    // An absurd size leaves an empty image; its glyphs then draw nothing.
    active.mOwnedImage->Resize(Saturate(x), height);
    Graphics graphics(active.mOwnedImage.get());
    for (const Placed& glyph : placed) {
        // Scaling can shrink a glyph to nothing, for example width 1 at factor 0.5, and there is
        // then nothing to stretch.
        if (glyph.mDest.mWidth > 0 && glyph.mDest.mHeight > 0 && glyph.mSrc.mWidth > 0 && glyph.mSrc.mHeight > 0) {
            graphics.DrawImageStretchedRegion(glyph.mDest, baseImage, glyph.mSrc);
        }
    }
    // Comes after the loop so that it works on the finished picture.
    active.mOwnedImage->MakePalettized();
}

// ---------------------------------------------------------------------------
// ImageFont: measuring

int32_t ImageFont::CharWidthKern(char c, char previous) const {
    // Preparation is a cache of the settings; the font itself is never const.
    const_cast<ImageFont*>(this)->EnsurePrepared();
    uint8_t code = static_cast<uint8_t>(c);
    uint8_t before = static_cast<uint8_t>(previous);
    // Callers pass raw bytes, and the character map is applied here to both characters, so that
    // kerning is looked up under the mapped codes. Wide languages skip the map.
    if (!hxIsWideLanguage(hxGetLanguage())) {
        code = mFontData->MapChar(code);
        before = mFontData->MapChar(before);
    }
    // Starting at the lowest value keeps a negative result, which strong kerning can produce;
    // starting at 0 would hide it. The start value itself is not returned, because an empty list
    // is answered with 0.
    int64_t widest = std::numeric_limits<int64_t>::min();
    for (const auto& active : mActiveLayerList) {
        const FontLayer& layer = *active->mBaseFontLayer;
        const double factor = SizeFactor(layer);
        int64_t advance = Scaled(layer.mCharData[code].mWidth, factor);
        // Kerning and the layer's spacing count only between two characters; a `previous` that
        // maps to 0 means there is none. At factor 1, width 10, kerning -2 and spacing 1 give 9.
        if (before != 0) {
            advance += Scaled(int64_t{layer.GetKerning(before, code)} + layer.mSpacing, factor);
        }
        widest = std::max(widest, advance);
    }
    return mActiveLayerList.empty() ? 0 : Saturate(widest);
}

int32_t ImageFont::CharWidth(char c) const {
    return CharWidthKern(c, '\0');
}

int32_t ImageFont::CharWidthWide(uint32_t code) const {
    const_cast<ImageFont*>(this)->EnsurePrepared();
    const uint32_t high = (code >> 8) & 0xFF;
    const uint32_t low = code & 0xFF;
    int64_t widest = std::numeric_limits<int64_t>::min();
    for (const auto& active : mActiveLayerList) {
        const FontLayer& layer = *active->mBaseFontLayer;
        const FontGlyphRow* row = high != 0 ? layer.GetWideRow(high) : nullptr;
        const FontGlyph& glyph = row != nullptr ? (*row)[low] : layer.mCharData[low];
        widest = std::max<int64_t>(widest, Scaled(glyph.mWidth, SizeFactor(layer)));
    }
    return mActiveLayerList.empty() ? 0 : Saturate(widest);
}

int32_t ImageFont::StringWidth(std::string_view text) const {
    int64_t width = 0;
    if (hxIsWideLanguage(hxGetLanguage())) {
        // The text is decoded first, so a character of several UTF-8 bytes is measured as one
        // code. Neither kerning nor spacing is added for wide text.
        for (char16_t code : hxUtf8ToWide(text)) {
            width += CharWidthWide(code);
        }
        return Saturate(width);
    }
    char previous = '\0';
    for (char c : text) {
        // Each step adds the character's advance and its kerning against the one before, so the
        // first character brings none. The sum is cut to 32 bits only at the end.
        width += CharWidthKern(c, previous);
        previous = c;
    }
    return Saturate(width);
}

// ---------------------------------------------------------------------------
// ImageFont: drawing

void ImageFont::DrawString(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                           const Color& color, const Rect& clipRect) {
    if (hxIsWideLanguage(hxGetLanguage())) {
        DrawStringWide(graphics, x, y, angle, text, color, clipRect, nullptr, nullptr);
    } else {
        DrawStringNarrow(graphics, x, y, angle, text, color, clipRect, nullptr, nullptr);
    }
}

// Draws text whose bytes are single characters. `rectangles` and `width` may be null; when given,
// they receive the rectangle of each queued glyph and the distance the cursor moved, both without
// regard to the angle.
void ImageFont::DrawStringNarrow(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                                 const Color& color, const Rect& /*clipRect*/, std::vector<Rect>* rectangles,
                                 int32_t* width) {
    GlyphQueue& queue = TheGlyphQueue();
    // Held until the function returns, drawing included, since all image fonts use the same queue.
    // std::mutex is not recursive, so nothing called from here may draw image-font text on the
    // same thread.
    std::lock_guard<std::mutex> lock(queue.mLock);
    queue.Clear();
    // The outputs are reset before the loaded check, so a caller never sees the results of an
    // earlier text.
    if (rectangles != nullptr) {
        rectangles->clear();
    }
    if (!mFontData->IsLoaded()) {
        if (width != nullptr) {
            *width = 0;
        }
        return;
    }
    EnsurePrepared();
    TintSaver tintSaver(graphics);
    graphics.mColorizeImages = true;

    int64_t cursor = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = mFontData->MapChar(static_cast<uint8_t>(text[i]));
        // The last character has next = 0 and so gets neither kerning nor spacing behind it.
        const uint8_t next = i + 1 < text.size() ? mFontData->MapChar(static_cast<uint8_t>(text[i + 1])) : 0;
        int64_t rightEdge = cursor;
        for (const auto& active : mActiveLayerList) {
            // Room is used per layer, so with three layers each character takes three records.
            // Once the queue is full, the remaining characters are not drawn and no longer move
            // the cursor, so the width covers only the queued part.
            if (queue.IsFull()) {
                break;
            }
            const FontLayer& layer = *active->mBaseFontLayer;
            const FontGlyph& glyph = layer.mCharData[c];
            const double factor = SizeFactor(layer);
            // The first character's own offset is not applied: the text starts at x.
            const int64_t offsetX = i > 0 ? glyph.mOffsetX : 0;
            const int64_t kerning = next != 0 ? int64_t{layer.GetKerning(c, next)} + layer.mSpacing : 0;
            int64_t glyphX;
            int64_t glyphY;
            int64_t advance;
            if (factor == 1.0) {
                glyphX = offsetX + layer.mOffsetX + cursor;
                // y is the baseline, and the glyph's top lies the layer's ascent above it, moved
                // by both offsets: y 100, ascent 20, glyph offset 3 and layer offset 0 give 83.
                glyphY = int64_t{glyph.mOffsetY} - layer.mAscent + layer.mOffsetY + y;
                advance = glyph.mWidth + kerning;
            } else {
                glyphX = int64_t{Truncate(static_cast<double>(offsetX) * factor + layer.mOffsetX)} + cursor;
                // The distance above the baseline is scaled as one value and so truncated once:
                // ascent 20, layer offset 1, glyph offset 3 and factor 0.5 give 16 x 0.5 = 8, and
                // the glyph starts at y - 8.
                glyphY = y - int64_t{Scaled(int64_t{layer.mAscent} - layer.mOffsetY - glyph.mOffsetY, factor)};
                advance = int64_t{Scaled(glyph.mWidth, factor)} + Scaled(kerning, factor);
            }
            queue.Queue(*active, glyph, glyphX, glyphY, active->mScaledCharImageRects[c], color, rectangles);
            // All layers start a character at the same cursor, and the widest advance decides
            // where the next one starts: advances of 8 and 10 move it by 10. Because rightEdge
            // starts at the cursor, a negative advance never moves it back.
            rightEdge = std::max(rightEdge, cursor + advance);
        }
        cursor = rightEdge;
    }
    if (width != nullptr) {
        *width = Saturate(cursor - x);
    }
    // Drawn only when the whole text is queued, because the order counts across characters: a
    // low-order layer of a later glyph must lie beneath a high-order layer of an earlier one.
    queue.Draw(graphics, angle);
}

// The counterpart of DrawStringNarrow for wide languages, under the same lock and with the same
// outputs. It applies no character map, kerning or spacing, and the first character's own offset
// counts like any other.
void ImageFont::DrawStringWide(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                               const Color& color, const Rect& /*clipRect*/, std::vector<Rect>* rectangles,
                               int32_t* width) {
    GlyphQueue& queue = TheGlyphQueue();
    std::lock_guard<std::mutex> lock(queue.mLock);
    queue.Clear();
    if (rectangles != nullptr) {
        rectangles->clear();
    }
    if (!mFontData->IsLoaded()) {
        if (width != nullptr) {
            *width = 0;
        }
        return;
    }
    EnsurePrepared();
    TintSaver tintSaver(graphics);
    graphics.mColorizeImages = true;

    int64_t cursor = x;
    for (char16_t code : hxUtf8ToWide(text)) {
        // The high byte picks the row and the low byte the glyph in it: 0x4E2D is glyph 0x2D of
        // row 0x4E. Codes below 256 use the one-byte glyphs.
        const uint32_t high = (code >> 8) & 0xFF;
        const uint32_t low = code & 0xFF;
        int64_t rightEdge = cursor;
        for (const auto& active : mActiveLayerList) {
            if (queue.IsFull()) {
                break;
            }
            const FontLayer& layer = *active->mBaseFontLayer;
            const FontGlyphRow* row = high != 0 ? layer.GetWideRow(high) : &layer.mCharData;
            if (row == nullptr) {
                continue;  // this layer has nothing for the code
            }
            const FontGlyph& glyph = (*row)[low];
            const double factor = SizeFactor(layer);
            int64_t glyphX;
            int64_t glyphY;
            int64_t advance;
            if (factor == 1.0) {
                glyphX = int64_t{glyph.mOffsetX} + layer.mOffsetX + cursor;
                glyphY = int64_t{glyph.mOffsetY} - layer.mAscent + layer.mOffsetY + y;
                advance = glyph.mWidth;
            } else {
                glyphX = int64_t{Scaled(int64_t{layer.mOffsetX} + glyph.mOffsetX, factor)} + cursor;
                glyphY = y - int64_t{Scaled(int64_t{layer.mAscent} - layer.mOffsetY - glyph.mOffsetY, factor)};
                advance = Scaled(glyph.mWidth, factor);
            }
            const FontRectRow* rects = active->mWideScaledCharImageRects[high].get();
            queue.Queue(*active, glyph, glyphX, glyphY, rects != nullptr ? (*rects)[low] : glyph.mImageRect, color,
                        rectangles);
            rightEdge = std::max(rightEdge, cursor + advance);
        }
        // If no layer has a row for the code, the cursor stays where it is and the character takes
        // no room.
        cursor = rightEdge;
    }
    if (width != nullptr) {
        *width = Saturate(cursor - x);
    }
    queue.Draw(graphics, angle);
}

}  // namespace Glim
